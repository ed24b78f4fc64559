#pragma once
// The application-wide settings, a modal sheet of six pages: General, Color, Fonts, Export, Printing and
// Synchronization. Each page stores through the settings objects, which write the profile at once and
// repaint what they change; nothing here is undoable.

#include "DialogsStringIds.h"

#include <QDialog>

#include <string>

class CColorSettingsPage;
class CExportOptionsDlg;
class CFontSettingsDlg;
class CPrintOptionsDlg;
class CSettingsDlg;
class CSyncOptionsDlg;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CSettingsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kCaptionId = DialogsStringId::idSettingsCaption;
    enum Page { generalPage, colorPage, fontsPage, exportPage, printingPage, syncPage, pageCount };

    CSettingsSheet(unsigned captionId, QWidget* parent = nullptr, int startPage = 0);
    CSettingsSheet(const std::string& caption, QWidget* parent = nullptr, int startPage = 0);

    // Runs the sheet; QDialog::Accepted after OK.
    int DoModal();

    // Stores every page that has been shown; false (nothing stored) when a page refuses its values.
    bool Apply();
    void OnOK();
    void OnHelp();

    QTabWidget* GetTabs() const { return tabs; }
    QPushButton* GetApplyButton() const { return applyButton; }
    CSettingsDlg* general = nullptr;
    CColorSettingsPage* color = nullptr;
    CFontSettingsDlg* fonts = nullptr;
    CExportOptionsDlg* exportOptions = nullptr;
    CPrintOptionsDlg* printing = nullptr;
    CSyncOptionsDlg* sync = nullptr;

private:
    void Build(const QString& caption, int startPage);
    void PageShown(int index);

    QTabWidget* tabs = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* applyButton = nullptr;
    bool shown[pageCount] = {};
};
