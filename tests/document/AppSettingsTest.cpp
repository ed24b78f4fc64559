/*
 * Checks the application settings against a profile store of their own: the defaults, the section
 * and key each setter writes, and what a second settings object reads back. Some values are held
 * in memory after Load, while others are read from the profile at each request. A stub of the
 * application services supplies fallback folders and colours and records the broadcasts, so the
 * tests can tell a real change from a repeated value. The model settings and the documents folder
 * are global, so the fixture resets them around the tests.
 */
#include "AppSettings.h"

#include "ModelSettings.h"
#include "PathMacros.h"
#include "Profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the settings ask of the application.
class CRecordingServices : public IAppServices {
public:
    std::vector<std::string> calls;
    // All requests go into one list as text, so a test can compare their kinds, arguments and
    // order in one step.
    void UpdateAllDocuments(std::uint32_t hint) override { calls.push_back("update " + std::to_string(hint)); }
    void ShowMdiTabs(bool show) override { calls.push_back(show ? "tabs on" : "tabs off"); }
    void RelayoutChildFrames() override { calls.push_back("relayout"); }
    void SwitchSkin(const std::string& name) override { calls.push_back("skin " + name); }
    // These three fixed answers are what the settings fall back to for the start folder and the
    // background colours. They differ from the values used without services, so the source of a
    // default can be recognised.
    std::string GetProgramFolder() override { return "/opt/tarvik"; }
    std::uint32_t GetWindowColor() override { return 0xF0F0F0; }
    std::uint32_t GetInfoBackgroundColor() override { return 0xE1FFFF; }
};

class AppSettingsTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CRecordingServices services;
    CTarvikAppSettings settings;

    // The services must be in place before Load, which asks them for the default folder and
    // colours.
    void SetUp() override
    {
        SetAppServices(&services);
        GetModelSettings() = CModelSettings{};
    }
    void TearDown() override
    {
        // The pointer refers to a fixture member and must not outlive it. The last test in this
        // file also relies on no services being set.
        SetAppServices(nullptr);
        GetModelSettings() = CModelSettings{};
        SetDocumentsFolder("");
    }
};

TEST_F(AppSettingsTest, AnEmptyProfileGivesTheDefaults)
{
    // Both values differ from the defaults on purpose. Load has to overwrite them even though the
    // profile is empty, which the checks for 0 and false below prove.
    GetModelSettings().firstDayOfWeek = 1;
    GetModelSettings().showSimpleOnStatusFilter = true;
    settings.Load();
    EXPECT_TRUE(settings.GetViewFlag());
    // The second value of each pair is true when the setting is wrong. Settings that are on by
    // default are therefore negated, such as PrintNotes, and those that are off are taken as they
    // are, such as BWPrinter.
    const std::vector<std::pair<const char*, bool>> flags = {
        {"EnterSplitsText", settings.GetEnterSplitsText()},   {"SortNoDateToEnd", settings.GetSortNoDateToEnd()},
        {"NotesLocation", settings.GetNotesLocation()},       {"BWPrinter", settings.GetBWPrinter()},
        {"OnlyPrintOutlineColumn", settings.GetOnlyPrintOutlineColumn()},
        {"PrintPageNumbers", !settings.GetPrintPageNumbers()}, {"PrintFilterName", !settings.GetPrintFilterName()},
        {"DisplayTabs", !settings.GetDisplayTabs()},           {"LargeToolbars", settings.GetLargeToolbars()},
        {"ShowIconTooltips", !settings.GetShowIconTooltips()}, {"SpaceAfterTime", !settings.GetSpaceAfterTime()},
        {"PrintNotes", !settings.GetPrintNotes()},             {"ExportFilter", !settings.GetExportFilter()},
        {"AutoSave", !settings.GetAutoSave()},                 {"ShowSimpleOnStatusFilter", settings.GetShowSimpleOnStatusFilter()},
        {"ExportNumbers", !settings.GetExportNumbers()},       {"ExportCategory", settings.GetExportCategory()},
        {"ExportCompletedDate", settings.GetExportCompletedDate()},
        {"ExportCompletionStatus", !settings.GetExportCompletionStatus()},
        {"ExportDueDate", settings.GetExportDueDate()},       {"ExportNotes", !settings.GetExportNotes()},
        {"ExportNotesAtBottom", settings.GetExportNotesAtBottom()}, {"ExportPriority", settings.GetExportPriority()},
        {"ExportStartDate", settings.GetExportStartDate()},   {"ExportDTD", !settings.GetExportDTD()},
        {"ExportXSLT", settings.GetExportXSLT()},
    };
    // The loop reports the name of each wrong setting and goes on, so one run shows all of them.
    for (const auto& [name, wrong] : flags)
        EXPECT_FALSE(wrong) << name;
    EXPECT_EQ(settings.GetAutoSaveFrequency(), 10);
    EXPECT_EQ(settings.GetParentColor(), 0x641515u);
    EXPECT_EQ(settings.GetCustomColor(), 0x808080u);
    EXPECT_EQ(settings.GetUrlColor(), 0xFF0000u);
    EXPECT_EQ(settings.GetUrlHoverColor(), 0xFF00A8u);
    EXPECT_EQ(settings.GetFirstDayOfWeek(), 0);
    // The notes background comes from the information colour of the services, the two outline
    // backgrounds from the window colour.
    EXPECT_EQ(settings.GetNotesBkgColor(), 0xE1FFFFu);
    EXPECT_EQ(settings.GetBkgColor1(), 0xF0F0F0u);
    EXPECT_EQ(settings.GetBkgColor2(), 0xF0F0F0u);
    // With neither a last folder nor an outline folder stored, the program folder is the last
    // fallback.
    EXPECT_EQ(settings.GetLastOpenDir(), "/opt/tarvik");
    EXPECT_EQ(settings.GetLastLinkPath(), "");
    EXPECT_EQ(settings.GetExportLevel(), 0);
    EXPECT_EQ(settings.GetXsltName(), "");
    EXPECT_EQ(settings.GetExportFlags(), 0x200440u);
    EXPECT_EQ(settings.GetDtdPath(), "/opt/tarvik/tarvik.dtd");
    EXPECT_EQ(settings.GetActiveXsltName(), "");

    EXPECT_EQ(settings.GetMRULength(), 4);
    EXPECT_FALSE(settings.GetOffice2003Theme());
    // The argument is the caller's own default and comes back unchanged as long as nothing is
    // stored.
    EXPECT_EQ(settings.GetPrintPaperOrientation(2), 2);
    EXPECT_EQ(settings.GetPrintPaperSize(9), 9);
    CPrintMargins margins;
    EXPECT_FALSE(settings.GetPrintMargins(margins));
    int x = 0, y = 0;
    settings.GetSelectIconSize(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_TRUE(settings.GetShowProgress());
    EXPECT_EQ(settings.GetLogging(), 1);
    EXPECT_TRUE(settings.GetAlwaysCheckToDoDb());
    EXPECT_FALSE(settings.GetForceColorPrinting());
    EXPECT_EQ(settings.GetPalmUserName(), "");
    EXPECT_EQ(settings.GetPostSyncCommand(), "");
    EXPECT_EQ(settings.GetOutlineLocation(), "");
    // Loading is not a change, so it must not cause a repaint or a new layout.
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(store.GetChangeCount(), 0u);  // reading writes nothing
}

TEST_F(AppSettingsTest, SettersWriteTheirSectionsAndLoadReadsThemBack)
{
    settings.Load();
    settings.SetEnterSplitsText(true);
    settings.SetSpaceAfterTime(false);
    settings.SetAutoSaveFrequency(3);
    settings.SetExportLevel(5);
    settings.SetExportStartDate(true);
    settings.SetParentColor(0x123456);
    settings.SetShowSimpleOnStatusFilter(true);
    settings.SetFirstDayOfWeek(1);
    settings.SetXsltName("style.xsl");
    settings.SetExportXSLT(true);
    settings.SetLastLinkPath("/l");

    // The keys are read directly with their sections, because the settings are spread over
    // "Defaults" and "Settings". A setter and a Load that agreed on the wrong section would still
    // pass the round trip below.
    EXPECT_EQ(GetProfileInt("Defaults", "EnterSplitsText", -1), 1);
    EXPECT_EQ(GetProfileInt("Settings", "SpaceAfterTime", -1), 0);
    EXPECT_EQ(GetProfileInt("Settings", "AutoSaveFrequency", -1), 3);
    EXPECT_EQ(GetProfileInt("Settings", "FirstDayOfWeek", -1), 1);
    EXPECT_EQ(GetProfileInt("Settings", "ParentColor", -1), 0x123456);

    // The setters also changed the global model settings. Clearing them first makes sure that the
    // values checked below come from the profile.
    GetModelSettings() = CModelSettings{};
    CTarvikAppSettings again;
    again.Load();
    EXPECT_TRUE(again.GetEnterSplitsText());
    EXPECT_FALSE(again.GetSpaceAfterTime());
    EXPECT_EQ(again.GetAutoSaveFrequency(), 3);
    EXPECT_EQ(again.GetParentColor(), 0x123456u);
    EXPECT_TRUE(GetModelSettings().showSimpleOnStatusFilter);
    EXPECT_EQ(GetModelSettings().firstDayOfWeek, 1);
    // The level sits in the top four bits, so 5 becomes 0x50000000. Together with the default
    // flags and the added 0x8 the result is 0x50200448.
    EXPECT_EQ(again.GetExportFlags(), 0x200440u | 0x8u | (5u << 28));
    // The name becomes active because ExportXSLT is now on as well; with the defaults it was
    // empty.
    EXPECT_EQ(again.GetActiveXsltName(), "style.xsl");
    EXPECT_EQ(again.GetLastLinkPath(), "/l");
}

TEST_F(AppSettingsTest, ExportLevelIsMaskedToItsFourBits)
{
    // A stored -1 has all bits set, and the mask leaves 0xF. For 0x13 only the 3 remains. Without
    // the mask such values would not stay within the four bits of the level.
    WriteProfileInt("Defaults", "ExportLevel", -1);
    settings.Load();
    EXPECT_EQ(settings.GetExportFlags() >> 28, 0xFu);
    settings.SetExportLevel(0x13);
    EXPECT_EQ(settings.GetExportFlags() >> 28, 0x3u);
    // The 28 bits below the level must keep their defaults whatever level was given.
    EXPECT_EQ(settings.GetExportFlags() & 0x0FFFFFFFu, 0x200440u);
}

TEST_F(AppSettingsTest, AppearanceSettersBroadcastOnlyOnChange)
{
    settings.Load();
    // Every call in this block repeats the value already in force. None may write to the profile
    // or disturb the open documents.
    settings.SetBkgColors(0xF0F0F0, 0xF0F0F0);
    settings.SetCustomColor(0x808080);
    settings.SetNotesBkgColor(0xE1FFFF);
    settings.SetUrlColors(0xFF0000, 0xFF00A8);
    settings.SetDisplayTabs(true);
    settings.SetNotesLocation(false);
    settings.SetOffice2003Theme(false);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(store.GetChangeCount(), 0u);

    // Only the second colour differs here. One changed value of the pair is enough to broadcast,
    // and the pair causes one update, not two.
    settings.SetBkgColors(0xF0F0F0, 0xFFFFFF);
    settings.SetCustomColor(1);
    settings.SetNotesBkgColor(2);
    settings.SetUrlColors(0xFF0000, 3);
    settings.SetDisplayTabs(false);
    settings.SetNotesLocation(true);
    settings.SetOffice2003Theme(true);
    // The theme is already on, so this repeat adds nothing. That is why the nine calls in this
    // block leave eight entries.
    settings.SetOffice2003Theme(true);
    settings.SetOffice2003Theme(false);
    const std::string update = "update " + std::to_string(0x4002A);
    EXPECT_EQ(services.calls, (std::vector<std::string>{update, update, update, update, "tabs off", "relayout",
                                                         "skin Office 2003", "skin Office XP"}));
    EXPECT_EQ(GetProfileInt("Defaults", "BkgColor2", 0), 0xFFFFFF);
    EXPECT_EQ(GetProfileInt("Defaults", "UrlHoverColor", 0), 3);
    // Switching back stores a 0 and does not remove the key, since the default of -1 would show a
    // missing one.
    EXPECT_EQ(GetProfileInt("App", "Office2003Theme", -1), 0);
}

TEST_F(AppSettingsTest, FoldersAreStoredWithPathMacros)
{
    SetDocumentsFolder("/home/u/Documents");
    settings.SetOutlineLocation("/home/u/Documents/Outlines");
    // The documents folder at the start of the path is replaced by its macro in the profile, while
    // the getter returns the full path. A stored location thus follows the documents folder if
    // that moves.
    EXPECT_EQ(GetProfileString("Defaults", "OutlineLocation"), "%DOCUMENTS%/Outlines");
    EXPECT_EQ(settings.GetOutlineLocation(), "/home/u/Documents/Outlines");

    // Without a stored last folder, the outline folder is the start.
    settings.Load();
    EXPECT_EQ(settings.GetLastOpenDir(), "/home/u/Documents/Outlines");
    settings.SetLastOpenDir("/home/u/Documents/Imports");
    EXPECT_EQ(settings.GetLastOpenDir(), "/home/u/Documents/Imports");
    EXPECT_EQ(GetProfileString("Defaults", "LastOpenDir"), "%DOCUMENTS%/Imports");
    // The first object may still hold the full path in memory. A new one has to expand the macro
    // it reads from the profile.
    CTarvikAppSettings again;
    again.Load();
    EXPECT_EQ(again.GetLastOpenDir(), "/home/u/Documents/Imports");
}

TEST_F(AppSettingsTest, ProfileOnlySettingsComeBackAtTheNextRequest)
{
    // Three of the four margins are stored and only the top one is absent. That alone makes the
    // whole set count as not stored.
    WriteProfileInt("Defaults", "PrintMarginLeft", 100);
    WriteProfileInt("Defaults", "PrintMarginRight", 100);
    WriteProfileInt("Defaults", "PrintMarginBottom", 100);
    CPrintMargins margins;
    EXPECT_FALSE(settings.GetPrintMargins(margins));  // the top margin decides
    // Four different numbers, in the order left, top, right, bottom, so two exchanged sides would
    // be noticed.
    settings.SetPrintMargins(CPrintMargins{10, 20, 30, 40});
    ASSERT_TRUE(settings.GetPrintMargins(margins));
    EXPECT_EQ(margins.left, 10);
    EXPECT_EQ(margins.top, 20);
    EXPECT_EQ(margins.right, 30);
    EXPECT_EQ(margins.bottom, 40);

    settings.SetSelectIconSize(320, 240);
    int x = 0, y = 0;
    settings.GetSelectIconSize(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(GetProfileInt("Settings", "SelectIconSizeX", 0), 320);

    // This test does not call Load on the settings object. The values set here are found because
    // the getters read the profile when they are asked.
    settings.SetPrintPaperOrientation(2);
    settings.SetPrintPaperSize(9);
    settings.SetShowProgress(false);
    settings.SetLogging(3);
    settings.SetAlwaysCheckToDoDb(false);
    settings.SetPalmUserName("Ann");
    settings.SetPostSyncCommand("sync-done");
    // The default passed in is 1, so the 2 can only be the stored value.
    EXPECT_EQ(settings.GetPrintPaperOrientation(1), 2);
    EXPECT_EQ(settings.GetPrintPaperSize(1), 9);
    EXPECT_FALSE(settings.GetShowProgress());
    EXPECT_EQ(settings.GetLogging(), 3);
    EXPECT_FALSE(settings.GetAlwaysCheckToDoDb());
    EXPECT_EQ(settings.GetPalmUserName(), "Ann");
    EXPECT_EQ(settings.GetPostSyncCommand(), "sync-done");
}

// This test has no fixture and sets no services. The scope is still needed, so that the settings
// read an empty store and not one left in place by other code.
TEST(AppServices, WithoutTheShellNothingHappensAndTheProgramFolderIsTheExecutables)
{
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    CTarvikAppSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetLastOpenDir(), GetModuleFolder());
    // Without services there is no window colour to ask for, and the background is plain white,
    // unlike the 0xF0F0F0 in the tests above.
    EXPECT_EQ(settings.GetBkgColor1(), 0xFFFFFFu);
    settings.SetBkgColors(1, 2);  // no services: no crash
    // The new colour is kept even though there was nobody to send the update to.
    EXPECT_EQ(settings.GetBkgColor1(), 1u);
}

}  // namespace
