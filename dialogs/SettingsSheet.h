#pragma once
// The application-wide settings, a modal sheet of six pages: General, Color, Fonts, Export, Printing and
// Synchronization. Each page stores through the settings objects, which write the profile at once and
// repaint what they change; nothing here is undoable.

#include "DialogsStringIds.h"
#include "PropertySheet.h"

#include <string>

class CColorSettingsPage;
class CExportOptionsDlg;
class CFontSettingsDlg;
class CPrintOptionsDlg;
class CSettingsDlg;
class CSyncOptionsDlg;

class CSettingsSheet : public CPropertySheet {
    Q_OBJECT
public:
    static constexpr unsigned kCaptionId = DialogsStringId::idSettingsCaption;
    enum Page { generalPage, colorPage, fontsPage, exportPage, printingPage, syncPage, pageCount };

    CSettingsSheet(unsigned captionId, QWidget* parent = nullptr, int startPage = 0);
    CSettingsSheet(const std::string& caption, QWidget* parent = nullptr, int startPage = 0);

    CSettingsDlg* general = nullptr;
    CColorSettingsPage* color = nullptr;
    CFontSettingsDlg* fonts = nullptr;
    CExportOptionsDlg* exportOptions = nullptr;
    CPrintOptionsDlg* printing = nullptr;
    CSyncOptionsDlg* sync = nullptr;

protected:
    void AddPages() override;
};
