// The global settings sheet: what each page stores under which profile key, when the sheet refuses its
// values, and that pages never shown store nothing.

#include "AppFonts.h"
#include "AppServices.h"
#include "AppSettings.h"
#include "ColorButton.h"
#include "ColorSettingsPage.h"
#include "DialogsTestSupport.h"
#include "ExportOptionsDlg.h"
#include "FontSettingsDlg.h"
#include "ModelSettings.h"
#include "PalmBitmap.h"
#include "Profile.h"
#include "RegistryStore.h"
#include "Services.h"
#include "SettingsDlg.h"
#include "SettingsSheet.h"
#include "SyncOptionsDlg.h"
#include "TarvikUserConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Answers every question with ok and keeps the message id, so no test waits for a user. The
// message text is dropped; tests can check only which message was asked and how often.
class CSettingsPrompt : public IPrompt {
public:
    std::vector<unsigned> ids;
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        ids.push_back(messageId);
        return PromptAnswer::ok;
    }
};

// Stands in for the application. Tests switch desktopUser before they build a sheet to choose
// between an editable and a read-only icon path. The config handed out is this object's own
// member, so it lives as long as the fixture.
class CSettingsApp : public IOutlinerApp {
public:
    bool desktopUser = true;
    CTarvikUserConfig config;
    bool IsDesktopUser() override { return desktopUser; }
    CTarvikUserConfig* GetUserConfig() override { return &config; }
};

class CRecordingServices : public IAppServices {
public:
    std::vector<std::uint32_t> hints;
    void UpdateAllDocuments(std::uint32_t hint) override { hints.push_back(hint); }
};

// Member order matters: scope is built from store, so store must be declared first, and it is
// destroyed after scope. Each test gets a new store and therefore starts with an empty profile.
class SettingsSheetTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CSettingsPrompt prompt;
    CSettingsApp app;
    CRecordingServices services;
    QTemporaryDir folder;

    // The settings, fonts and model settings are global and still hold what the previous test
    // left. They are loaded here, after the scope has put the empty store in place, so they return
    // to their defaults.
    void SetUp() override
    {
        App();
        SetPrompt(&prompt);
        SetOutlinerApp(&app);
        SetAppServices(&services);
        GetModelSettings() = CModelSettings{};
        GetAppSettings().Load();
        GetAppFonts().Load();
        // The config file lives in the temporary folder and is not created here. Its existence
        // after OnOK therefore shows whether the configuration was saved.
        app.config.SetFilePath(folder.filePath("config.dat").toStdString());
    }
    // The global pointers refer to members of this fixture, and the choosers and the sink may hold
    // references to a test's local variables. All are cleared here so nothing dangling is left for
    // the next test.
    void TearDown() override
    {
        SetPrompt(nullptr);
        SetOutlinerApp(nullptr);
        SetAppServices(nullptr);
        SetColorChooser({});
        CFontSettingsDlg::SetFontChooser({});
        CSettingsDlg::SetIconDbSink({});
        GetModelSettings() = CModelSettings{};
    }
    static void Show(CSettingsSheet& sheet, int page) { sheet.GetTabs()->setCurrentIndex(page); }
};

TEST_F(SettingsSheetTest, GeneralPageStoresItsKeysOnOK)
{
    CSettingsSheet sheet(CSettingsSheet::kCaptionId);
    EXPECT_EQ(sheet.windowTitle(), "Tarvik Settings");
    CSettingsDlg& page = *sheet.general;
    // The sheet opens on the General page, so that page has its controls as soon as the sheet is
    // constructed. The other tests name a start page or switch tabs before they use another page's
    // controls.
    ASSERT_TRUE(page.IsCreated());
    EXPECT_FALSE(sheet.GetApplyButton()->isEnabled());
    EXPECT_TRUE(page.autoSave->isChecked());
    EXPECT_EQ(page.autoSaveMinutes->value(), 10);

    page.enterSplitsText->setChecked(true);
    EXPECT_TRUE(sheet.GetApplyButton()->isEnabled());
    page.sortNoDateToEnd->setChecked(true);
    page.firstDayOfWeek->setCurrentIndex(1);
    page.autoSaveMinutes->setValue(99999);  // beyond what the shell would use
    // Turning auto save off disables the minutes box, but its value is still stored on OK, as the
    // AutoSaveFrequency check below shows.
    page.autoSave->setChecked(false);
    EXPECT_FALSE(page.autoSaveMinutes->isEnabled());
    sheet.OnOK();

    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The default of -1 is no value these pages write here, so a key that was not stored at all
    // fails the comparison instead of passing as 0.
    EXPECT_EQ(GetProfileInt("Defaults", "EnterSplitsText", -1), 1);
    EXPECT_EQ(GetProfileInt("Defaults", "SortNoDateToEnd", -1), 1);
    EXPECT_EQ(GetProfileInt("Settings", "FirstDayOfWeek", -1), 1);
    EXPECT_EQ(GetProfileInt("Settings", "AutoSave", -1), 0);
    // The 99999 entered above is stored as the page's maximum.
    EXPECT_EQ(GetProfileInt("Settings", "AutoSaveFrequency", -1), CSettingsDlg::kMaxAutoSaveMinutes);
    // OK has to update the live objects as well as the profile. The first day of the week also
    // reaches the model settings.
    EXPECT_TRUE(GetAppSettings().GetEnterSplitsText());
    EXPECT_EQ(GetModelSettings().firstDayOfWeek, 1);
}

TEST_F(SettingsSheetTest, CancelAndUnshownPagesStoreNothing)
{
    WriteProfileInt("Defaults", "ExportLevel", 12);  // not an entry of the level combo
    GetAppSettings().Load();
    {
        // The inner block ends the cancelled sheet before the next one is built, so the second
        // sheet starts from the settings and not from the abandoned check box.
        CSettingsSheet sheet(CSettingsSheet::kCaptionId);
        sheet.general->enterSplitsText->setChecked(true);
        sheet.reject();
    }
    EXPECT_EQ(GetProfileInt("Defaults", "EnterSplitsText", -1), -1);

    CSettingsSheet sheet(CSettingsSheet::kCaptionId, nullptr, CSettingsSheet::exportPage);
    EXPECT_FALSE(sheet.general->IsCreated());
    // Level 12 has no entry, so the combo falls back to its first one. Storing that index would
    // turn the 12 into 0 without the user having changed anything.
    EXPECT_EQ(sheet.exportOptions->level->currentIndex(), 0);
    sheet.OnOK();
    // The unknown level is written back as it was; the General page was never shown.
    EXPECT_EQ(GetProfileInt("Defaults", "ExportLevel", -1), 12);
    EXPECT_EQ(GetProfileInt("Defaults", "EnterSplitsText", -1), -1);
    EXPECT_EQ(GetProfileInt("Defaults", "ParentColor", -1), -1);
}

TEST_F(SettingsSheetTest, LargeToolbarsNoticeOncePerRun)
{
    // Each pass builds a new sheet and clicks the box twice, but leaves only one id. The second
    // sheet asks again, so the notice is limited per sheet and not per process.
    for (int run = 0; run < 2; ++run) {
        CSettingsSheet sheet(CSettingsSheet::kCaptionId);
        sheet.general->largeToolbars->click();
        sheet.general->largeToolbars->click();
    }
    EXPECT_EQ(prompt.ids, (std::vector<unsigned>{297, 297}));
}

TEST_F(SettingsSheetTest, IconDatabasePath)
{
    std::ofstream(folder.filePath("bad.prc").toStdString()) << "not a resource database";
    int replaced = 0;
    // Counts how often a newly read icon database is handed over. It must stay 0 in this test,
    // because no readable file is ever given.
    CSettingsDlg::SetIconDbSink([&](CIconDb&) { ++replaced; });

    // A handheld user's icons come from the handheld: shown, not editable, never saved.
    app.desktopUser = false;
    app.config.SetIconPath("/icons/handheld.prc");
    {
        CSettingsSheet sheet(CSettingsSheet::kCaptionId);
        EXPECT_TRUE(sheet.general->iconPath->isReadOnly());
        EXPECT_TRUE(sheet.general->browseIcons->isHidden());
        EXPECT_EQ(sheet.general->iconPath->text(), "/icons/handheld.prc");
        sheet.OnOK();
    }
    // OnOK on a read-only path must not write the configuration.
    EXPECT_FALSE(QFile::exists(folder.filePath("config.dat")));

    // A file that does not read is reported and the icons in use stay.
    app.desktopUser = true;
    CSettingsSheet sheet(CSettingsSheet::kCaptionId);
    EXPECT_FALSE(sheet.general->iconPath->isReadOnly());
    sheet.general->iconPath->setText(folder.filePath("bad.prc"));
    sheet.OnOK();
    // The one prompt comes from the failed read of bad.prc; the handheld sheet before it asked
    // nothing.
    EXPECT_EQ(prompt.ids, (std::vector<unsigned>{0}));
    // The path is replaced only after a successful read, so the earlier one is still in the
    // configuration.
    EXPECT_EQ(app.config.GetIconPath(), "/icons/handheld.prc");
    EXPECT_EQ(replaced, 0);
    EXPECT_FALSE(QFile::exists(folder.filePath("config.dat")));
}

TEST_F(SettingsSheetTest, ExportPageStoresEveryField)
{
    CSettingsSheet sheet(CSettingsSheet::kCaptionId, nullptr, CSettingsSheet::exportPage);
    CExportOptionsDlg& page = *sheet.exportOptions;
    EXPECT_TRUE(page.numbers->isChecked());
    EXPECT_TRUE(page.dtd->isChecked());
    EXPECT_FALSE(page.xslt->isChecked());
    EXPECT_TRUE(page.xsltName->isHidden());

    // Typing the name alone does not enable Apply, yet OK stores it.
    page.xsltName->setText("report.xsl");
    EXPECT_FALSE(sheet.GetApplyButton()->isEnabled());

    // Every value in this table is the opposite of the field's default, for example numbers from
    // on to off and priority from off to on. A box that was not saved, or was saved under another
    // key, therefore shows up.
    const struct {
        QCheckBox* box;
        const char* key;
        bool on;
    } fields[] = {
        {page.numbers, "ExportNumbers", false},         {page.completionStatus, "ExportCompletionStatus", false},
        {page.priority, "ExportPriority", true},        {page.category, "ExportCategory", true},
        {page.notes, "ExportNotes", false},             {page.notesAtBottom, "ExportNotesAtBottom", true},
        {page.startDate, "ExportStartDate", true},      {page.dueDate, "ExportDueDate", true},
        {page.completedDate, "ExportCompletedDate", true}, {page.filter, "ExportFilter", false},
        {page.dtd, "ExportDTD", false},
    };
    for (const auto& field : fields)
        field.box->setChecked(field.on);
    page.level->setCurrentIndex(3);
    sheet.OnOK();

    // The key is added to the failure message because all fields share this one line.
    for (const auto& field : fields)
        EXPECT_EQ(GetProfileInt("Defaults", field.key, -1), field.on ? 1 : 0) << field.key;
    EXPECT_EQ(GetProfileInt("Defaults", "ExportLevel", -1), 3);
    EXPECT_EQ(GetProfileInt("Defaults", "ExportXSLT", -1), 0);
    EXPECT_EQ(GetProfileString("Defaults", "XSLTName"), "report.xsl");
    // The name is stored, but with ExportXSLT at 0 it is not in force, so the active name stays
    // empty.
    EXPECT_EQ(GetAppSettings().GetActiveXsltName(), "");
}

TEST_F(SettingsSheetTest, SyncLocationIsCheckedBeforeAnythingIsStored)
{
    CSettingsSheet sheet(CSettingsSheet::kCaptionId, nullptr, CSettingsSheet::syncPage);
    CSyncOptionsDlg& page = *sheet.sync;
    EXPECT_EQ(page.logging->currentIndex(), 1);
    page.logging->setCurrentIndex(3);
    page.postSyncCommand->setText("notify-send done");
    // Moves away from the sync page before OK. The return to the sync tab checked below can then
    // only come from the sheet itself, which shows the page whose value it refused.
    Show(sheet, CSettingsSheet::exportPage);
    sheet.exportOptions->priority->setChecked(true);

    page.location->setText(folder.filePath("missing"));
    sheet.OnOK();
    EXPECT_EQ(prompt.ids, (std::vector<unsigned>{165}));
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetTabs()->currentIndex(), CSettingsSheet::syncPage);
    // The sheet checks its pages before it stores any of them. Neither the sync page's own logging
    // value nor the valid change on the export page may reach the profile.
    EXPECT_EQ(GetProfileInt("Defaults", "Logging", -1), -1);
    EXPECT_EQ(GetProfileInt("Defaults", "ExportPriority", -1), -1);

    // The same sheet is used again after the refusal. An existing folder is accepted, and so is an
    // empty location, which needs no folder on disk.
    for (const QString& location : {folder.path(), QString()}) {
        page.location->setText(location);
        sheet.OnOK();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(GetAppSettings().GetOutlineLocation(), location.toStdString());
    }
    // Still the single prompt from the missing folder.
    EXPECT_EQ(prompt.ids.size(), 1u);
    EXPECT_EQ(GetProfileInt("Defaults", "Logging", -1), 3);
    EXPECT_EQ(GetProfileString("Settings", "PostSyncCommand"), "notify-send done");
    // The edits made before the refused OK were kept in the controls and are stored by the later
    // one.
    EXPECT_EQ(GetProfileInt("Defaults", "ExportPriority", -1), 1);
}

TEST_F(SettingsSheetTest, FontsAndColoursRepaintTheOutlines)
{
    CFontSettingsDlg::SetFontChooser([](QWidget*, QFont& font) {
        font = QFont("DejaVu Serif");
        font.setPixelSize(21);
        return true;
    });
    // The colour chooser captures this variable by reference, so assigning to it changes what the
    // next click picks.
    std::uint32_t next = 0x123456;
    SetColorChooser([&](QWidget*, std::uint32_t& color) {
        color = next;
        return true;
    });
    CSettingsSheet sheet(CSettingsSheet::kCaptionId, nullptr, CSettingsSheet::fontsPage);
    sheet.fonts->OnFont();
    EXPECT_EQ(sheet.fonts->sample1->font().family(), "DejaVu Serif");
    sheet.fonts->bkgColor2Button->click();
    Show(sheet, CSettingsSheet::colorPage);
    sheet.color->urlColor->click();
    // The same colour again is no change.
    next = sheet.color->customColor->GetColor();
    sheet.color->customColor->click();
    EXPECT_EQ(sheet.color->customColor->GetColor(), next);
    sheet.OnOK();

    EXPECT_EQ(GetAppFonts().GetOutlineFont().GetFaceName(), "DejaVu Serif");
    // A pixel size of 21 becomes a height of -21, the negative form for character height.
    EXPECT_EQ(GetAppFonts().GetOutlineFont().height, -21);
    // A second font object that reads only the profile shows that the font was stored and not just
    // set in memory.
    CTarvikAppFonts reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.GetOutlineFont(), GetAppFonts().GetOutlineFont());
    // Colours are unsigned, but the profile returns an int, so the value is cast before it is
    // compared.
    EXPECT_EQ(static_cast<std::uint32_t>(GetProfileInt("Defaults", "BkgColor2", -1)), 0x123456u);
    EXPECT_EQ(static_cast<std::uint32_t>(GetProfileInt("Defaults", "UrlColor", -1)), 0x123456u);
    EXPECT_EQ(GetAppSettings().GetUrlColor(), 0x123456u);
    // Only the fact of a repaint is checked. How many broadcasts the pages cause together is left
    // open.
    EXPECT_NE(std::count(services.hints.begin(), services.hints.end(), hintAppearanceChanged), 0);
}

}  // namespace
