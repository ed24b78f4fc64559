// The users of the program: Palm Desktop discovery, the desktop-only user, the chooser and the
// configuration of the current user.

#include "AppTestSupport.h"

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "HotSyncUserNameDlg.h"
#include "OutlinerDoc.h"
#include "PalmUserSource.h"
#include "Profile.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"

#include <QComboBox>

#include <filesystem>
#include <fstream>

namespace {

class CFakePalmSource : public IPalmUserSource {
public:
    std::string GetCoreFolder() override { return core; }
    std::vector<CPalmDesktopUser> GetUsers() override { return users; }
    std::string core;
    std::vector<CPalmDesktopUser> users;
};

class Users : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        palm.core = home.File("Palm");
        // The program gets the address of the fake, so users that a test adds after SetUp are
        // still seen by StartApp.
        options.palmUsers = &palm;
    }
    // Keys come back in list order, so comparing with a vector checks the order of the users as
    // well as who they are.
    std::vector<std::string> KeyNames()
    {
        std::vector<std::string> names;
        for (const CTarvikUser& user : app->GetUsers())
            names.push_back(user.GetKeyName());
        return names;
    }
    CFakePalmSource palm;
};

TEST_F(Users, OnlyTheDesktopUser)
{
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"<desktop>"}));
    EXPECT_TRUE(app->IsDesktopUser());
    // The setting stores the key of the current user; a later start uses it to skip the chooser.
    EXPECT_EQ(GetAppSettings().GetPalmUserName(), "<desktop>");
    EXPECT_EQ(app->GetCurrentUser()->GetDataFolder(), home.DataHome() + "/Kelsim");
    EXPECT_EQ(app->GetCurrentUser()->GetType(), "Windows");

    // Select User explains that there is nobody else.
    app->OnSelectUser();
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idNoHandheldUsers));
    // An entry is recorded each time the chooser opens, so an empty list shows that only the
    // message came up.
    EXPECT_TRUE(app->userDialogPreselections.empty());
    EXPECT_TRUE(app->IsDesktopUser());
}

TEST_F(Users, PalmUsersAreOfferedOnceAndRemembered)
{
    palm.users = {{"Jo Smith", "SmithJ"}, {std::string(90, 'x'), "TooLong"}};
    userDialogAnswer = "Jo Smith";
    ASSERT_TRUE(StartApp());
    // The name that does not fit the Palm Desktop buffers is left out.
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"<desktop>", "Jo Smith"}));
    // Nobody was remembered: the chooser came up with the desktop user's entry preselected.
    EXPECT_EQ(app->userDialogPreselections, (std::vector<std::string>{""}));
    ASSERT_NE(app->GetCurrentUser(), nullptr);
    EXPECT_EQ(app->GetCurrentUser()->GetKeyName(), "Jo Smith");
    // The folder is built from the user's directory, SmithJ, not from the display name Jo Smith.
    EXPECT_EQ(app->GetCurrentUser()->GetDataFolder(), palm.core + "/SmithJ/KelsimTarvik");
    EXPECT_EQ(app->GetCurrentUser()->GetType(), "Palm");

    // The next start takes the remembered user without asking.
    userDialogAnswer.reset();
    // With the scripted answer cleared, Jo Smith can only come from the remembered setting.
    ASSERT_TRUE(RestartApp());
    EXPECT_TRUE(app->userDialogPreselections.empty());
    EXPECT_EQ(app->GetCurrentUser()->GetKeyName(), "Jo Smith");
}

TEST_F(Users, ChooserPreselection)
{
    // Qt needs an application object before the dialog and its combo box can be built.
    TestQApp();
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    CTarvikUsers users;
    users.AddUser("<desktop>", "<Desktop Only Registration>", "/d", "Windows", "");
    users.AddUser("Jo", "Jo", "/p/Jo", "Palm", "");
    users.Load();
    // Index 0 is the fallback both for an empty key and for a key that is no longer listed; only a
    // match such as Jo moves the preselection to 1.
    EXPECT_EQ(CHotSyncUserNameDlg::FindPreselection(users, ""), 0);
    EXPECT_EQ(CHotSyncUserNameDlg::FindPreselection(users, "Jo"), 1);
    EXPECT_EQ(CHotSyncUserNameDlg::FindPreselection(users, "Gone"), 0);

    CHotSyncUserNameDlg dialog(users, "Jo");
    EXPECT_EQ(dialog.GetComboBox()->count(), 2);
    EXPECT_EQ(dialog.GetComboBox()->currentText().toStdString(), "Jo");
    dialog.accept();
    EXPECT_EQ(dialog.GetChosenKeyName(), "Jo");
}

TEST_F(Users, TheCurrentUserIsFoundAgainByItsKeyAfterTheListChanged)
{
    palm.users = {{"Jo", "Jo"}};
    userDialogAnswer = "Jo";
    ASSERT_TRUE(StartApp());
    // The desktop user holds index 0, so the single Palm user is at 1.
    ASSERT_EQ(app->GetCurrentUserIndex(), 1);

    // Another user appears before Jo in the list; the chooser is then closed without OK.
    app->GetUsers().AddUser("Al", "Al", home.File("Palm/Al/KelsimTarvik"), "Palm", "");
    app->userDialogAnswer.reset();
    app->OnSelectUser();
    // Jo has moved from index 1 to 2, where the old index would now name Al. The last recorded
    // preselection must therefore have been found by key.
    EXPECT_EQ(app->userDialogPreselections.back(), "Jo");
    EXPECT_EQ(KeyNames(), (std::vector<std::string>{"<desktop>", "Al", "Jo"}));
    ASSERT_NE(app->GetCurrentUser(), nullptr);
    EXPECT_EQ(app->GetCurrentUser()->GetKeyName(), "Jo");
    EXPECT_EQ(GetAppSettings().GetPalmUserName(), "Jo");
}

TEST_F(Users, OpenOutlinesFollowTheNewUser)
{
    palm.users = {{"Jo", "Jo"}};
    // Jo is on offer too, but the desktop user is picked so that the outline first opens under a
    // list without synchronisation.
    userDialogAnswer = "<desktop>";
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    ASSERT_TRUE(StartApp());
    COutlinerDoc* doc = app->OpenDocumentFile(alpha);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsSyncEnabled());  // on the desktop user's list without synchronisation

    // Jo synchronises the same outline.
    std::filesystem::create_directories(palm.core + "/Jo/KelsimTarvik");
    CTarvikUser jo("Jo", true);
    CTarvikUserConfig joConfig;
    joConfig.LoadForUser(jo);
    joConfig.outlines.AddOutline(alpha, true, false);
    // joConfig is separate from the program's own configuration, so it must be on disk before the
    // switch for OnSelectUser to find it.
    ASSERT_TRUE(joConfig.Save()) << joConfig.GetErrorText();

    app->userDialogAnswer = "Jo";
    app->OnSelectUser();
    EXPECT_EQ(app->GetCurrentUser()->GetKeyName(), "Jo");
    // This is the same document object as before, not reopened: the switch alone turns its flag
    // from false to true.
    EXPECT_TRUE(doc->IsSyncEnabled());
}

TEST_F(Users, ADamagedConfigurationIsReportedAndTheProgramGoesOn)
{
    std::filesystem::create_directories(home.DataHome() + "/Kelsim");
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the program reads it at start.
    std::ofstream(home.DataHome() + "/Kelsim/Tarvik config for Desktop Only Registration.dat") << "<Tarvik-config><oops";
    ASSERT_TRUE(StartApp());
    // This has to be an assertion: without a matching record the loop below would check nothing
    // and still pass.
    ASSERT_TRUE(prompt.WasAsked(AppStringId::idUserConfigCorrupted));
    for (const CPromptRecord& record : prompt.asked) {
        if (record.id == AppStringId::idUserConfigCorrupted) {
            EXPECT_NE(record.text.find("Tarvik config for Desktop Only Registration.dat"), std::string::npos);
        }
    }
    // Defaults stand in for what could not be read.
    EXPECT_EQ(app->GetUserConfig()->categories.GetName(0), "Unfiled");
    EXPECT_EQ(app->GetOutlineCategoryNames().size(), 3u);

    // What could not be read is kept aside (and said so), never replaced by the next save.
    const std::string path = home.DataHome() + "/Kelsim/Tarvik config for Desktop Only Registration.dat";
    for (const CPromptRecord& record : prompt.asked) {
        if (record.id == AppStringId::idUserConfigCorrupted) {
            EXPECT_NE(record.text.find("kept as " + path + ".damaged"), std::string::npos) << record.text;
        }
    }
    // Saving over the original path first makes the later read of the .damaged copy a proof that
    // the save left it alone.
    ASSERT_TRUE(app->GetUserConfig()->Save());
    StopApp();
    std::ifstream aside(path + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()), "<Tarvik-config><oops");
    // Prompts of the first run are still recorded, so they are cleared to let the last check speak
    // for the second start only.
    prompt.asked.clear();
    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(prompt.WasAsked(AppStringId::idUserConfigCorrupted));
}

TEST(PalmDesktopFolder, SubfoldersAreUsers)
{
    CTempFolder folder;
    // The names are created out of order so that DoeA coming first shows the sorting; the hidden
    // folder and the plain file below must not count as users.
    for (const char* sub : {"SmithJ", ".hidden", "DoeA"})
        std::filesystem::create_directories(folder / sub);
    std::ofstream(folder / "users.dat") << "x";
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    SetProfileKey("Kelsim Software", "Palm Test");
    CPalmDesktopFolderSource source;
    EXPECT_TRUE(source.GetUsers().empty());  // no folder named yet
    // The entry is written with a trailing slash, which GetCoreFolder must drop; the data folder
    // checked at the end therefore has a single slash before SmithJ.
    WriteProfileString(CPalmDesktopFolderSource::kSection, CPalmDesktopFolderSource::kEntry, folder.Path() + "/");
    EXPECT_EQ(source.GetCoreFolder(), folder.Path());
    const std::vector<CPalmDesktopUser> users = source.GetUsers();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "DoeA");
    EXPECT_EQ(users[1].directory, "SmithJ");

    CTarvikUsers registered;
    EXPECT_EQ(LoadPalmDesktopUsers(source, registered), 2);
    registered.Load();
    ASSERT_EQ(registered.size(), 2u);
    // No desktop user is added here, so DoeA is at 0 and SmithJ at 1.
    EXPECT_EQ(registered[1].GetDataFolder(), folder.Path() + "/SmithJ/KelsimTarvik");
}

}  // namespace
