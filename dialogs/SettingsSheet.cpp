#include "SettingsSheet.h"

#include "ColorSettingsPage.h"
#include "ExportOptionsDlg.h"
#include "FontSettingsDlg.h"
#include "PrintOptionsDlg.h"
#include "SettingsDlg.h"
#include "StringTable.h"
#include "SyncOptionsDlg.h"
#include "ViewFonts.h"

#include <QTabWidget>

CSettingsSheet::CSettingsSheet(unsigned captionId, QWidget* parent, int startPage)
    : CSettingsSheet(LoadString(captionId), parent, startPage)
{
}

CSettingsSheet::CSettingsSheet(const std::string& caption, QWidget* parent, int startPage)
    : CPropertySheet(AnsiToQString(caption), true, parent)
{
    CreateTabs();
    // Every page caption stays in sight: the sheet widens to its tabs.
    GetTabs()->setUsesScrollButtons(false);
    general = new CSettingsDlg(GetTabs());
    color = new CColorSettingsPage(GetTabs());
    fonts = new CFontSettingsDlg(GetTabs());
    exportOptions = new CExportOptionsDlg(GetTabs());
    printing = new CPrintOptionsDlg(GetTabs());
    sync = new CSyncOptionsDlg(GetTabs());
    CreateButtons();
    SetStartPage(startPage);
    // The pages are there for whoever holds the sheet, before and without its modal loop.
    BeginModal();
}

void CSettingsSheet::AddPages()
{
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{general, color, fonts, exportOptions, printing, sync})
        AddPage(page);
}
