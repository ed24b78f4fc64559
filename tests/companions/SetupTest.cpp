// The setup library, called as an installer calls it, against fake Palm Desktop users in a private home.

#include "CompanionTestSupport.h"

#include "File.h"
#include "OutlineFile.h"
#include "PathMacros.h"
#include "Profile.h"
#include "PalmUserSource.h"
#include "SetupTarvikApp.h"
#include "ShellLink.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kSetupLibrary = "setup/libSetupTarvik.so";
const std::string kUsersKey = "Software\\Kelsim Software\\Kelsim Tarvik\\Users";

std::string LegacyCategoriesFile(const std::vector<std::string>& labels)
{
    // One skipped byte, the 16-bit mask of changed categories, then sixteen labels of 16 bytes.
    std::string bytes(1 + kHandheldCategoryBlockSize, '\0');
    for (std::size_t i = 0; i < labels.size(); ++i)
        bytes.replace(1 + 2 + 16 * i, labels[i].size(), labels[i]);
    return bytes;
}

// The configuration of a user as the program would load it.
struct LoadedConfig {
    bool loaded = false;
    std::vector<std::string> categories;
    std::vector<std::string> outlines;
};
LoadedConfig LoadConfig(const std::string& displayName, const std::string& folder)
{
    CTarvikUser user;
    user.SetDisplayName(displayName);
    user.SetDataFolder(folder);
    CTarvikUserConfig config;
    LoadedConfig result;
    result.loaded = config.LoadForUser(user);
    for (int i = 0; i < config.categories.GetCount(); ++i)
        if (!config.categories.GetName(i).empty())
            result.categories.push_back(config.categories.GetName(i));
    for (const COutlineEntry& e : config.outlines)
        result.outlines.push_back(e.path);
    return result;
}

std::string ConfigFile(const std::string& folder, const std::string& name)
{
    return folder + "/Tarvik config for " + name + ".dat";
}

void WriteConfig(const std::string& folder, const std::string& name, const std::vector<std::string>& outlines,
                 const std::vector<std::string>& categories)
{
    CTarvikUserConfig config;
    for (const std::string& o : outlines)
        config.outlines.AddOutline(o, false, false);
    for (std::size_t i = 0; i < categories.size(); ++i)
        config.categories.SetName(static_cast<int>(i), categories[i], false);
    fs::create_directories(folder);
    config.SetFilePath(ConfigFile(folder, name));
    ASSERT_TRUE(config.Save()) << config.GetErrorText();
}

// A Palm Desktop whose core folder the registry names, with the program's settings and users.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = home.File("Palm");
        for (const char* user : {"Ann", "Bob", "Cid", "Dee", ".hidden"})
            fs::create_directories(core + "/" + user);
        desk = home.File("desk");
        CTestRegistry registry;
        CTestRegistry::SetString("Software\\Kelsim Software\\Kelsim Tarvik\\Settings", "PalmDesktopFolder", core);
        // The desktop user the program registered at an earlier start.
        const std::string desktop = kUsersKey + "\\<desktop>";
        CTestRegistry::SetString(desktop, "DataDir", desk);
        CTestRegistry::SetString(desktop, "DisplayName", "<Desktop Only Registration>");
        CTestRegistry::SetString(desktop, "OwnerName", "");
        CTestRegistry::SetString(desktop, "Type", "Windows");
        ASSERT_TRUE(registry.Save());
    }

    std::string Data(const std::string& user) const { return core + "/" + user + "/KelsimTarvik"; }

    CTestHome home;
    std::string core;
    std::string desk;
};

}  // namespace

TEST_F(SetupTest, ConfigureTarvikPreparesEveryUser)
{
    // Bob is configured already; Cid still has the older release's files beside his configuration;
    // Dee's configuration cannot be read.
    WriteConfig(Data("Bob"), "Bob", {"/docs/Bob.otl"}, {"Unfiled", "Mine"});
    std::string bobBytes;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Bob"), "Bob"), bobBytes));

    WriteConfig(Data("Cid"), "Cid", {"/docs/Old.otl"}, {"Unfiled"});
    std::string cidBytes;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Cid"), "Cid"), cidBytes));
    const std::string outline = home.File("Plan.otl");
    ASSERT_TRUE(WriteFileAtomically(outline, "<tarvik-outline/>"));
    ASSERT_EQ(CreateShortcut(outline, Data("Cid") + "/Plan.lnk", "Tarvik outline"), S_OK);
    ASSERT_TRUE(WriteFileAtomically(Data("Cid") + "/TarvikCategories.DAT", LegacyCategoriesFile({"Work", "Home"})));

    fs::create_directories(Data("Dee"));
    ASSERT_TRUE(WriteFileAtomically(ConfigFile(Data("Dee"), "Dee"), "<Tarvik-config><outlines>"));

    CTestLibrary library(TestLibraryPath(kSetupLibrary));
    ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
    auto configure = library.Symbol<int (*)()>("ConfigureTarvik");
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(library.Symbol<void*>("DllGetClassObject"), nullptr);  // nothing but its export leaves it
    EXPECT_EQ(configure(), 1);

    // Every Palm Desktop user is in the program's list.
    {
        CTestRegistry registry;
        for (const char* user : {"Ann", "Bob", "Cid", "Dee"}) {
            SCOPED_TRACE(user);
            const std::string key = kUsersKey + "\\" + user;
            EXPECT_EQ(CTestRegistry::Value(key, "DataDir"), Data(user));
            EXPECT_EQ(CTestRegistry::Value(key, "DisplayName"), user);
            EXPECT_EQ(CTestRegistry::Value(key, "Type"), "Palm");
        }
        EXPECT_FALSE(CTestRegistry::KeyExists(kUsersKey + "\\.hidden"));
    }

    // A user without any configuration gets the three default categories; so does the desktop user.
    EXPECT_EQ(LoadConfig("Ann", Data("Ann")).categories, (std::vector<std::string>{"Unfiled", "Personal", "Business"}));
    EXPECT_EQ(LoadConfig("<Desktop Only Registration>", desk).categories,
              (std::vector<std::string>{"Unfiled", "Personal", "Business"}));
    // A valid configuration without shortcuts is not touched.
    std::string bobAfter;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Bob"), "Bob"), bobAfter));
    EXPECT_EQ(bobAfter, bobBytes);
    EXPECT_FALSE(fs::exists(ConfigFile(Data("Bob"), "Bob") + ".bak"));
    // Shortcuts beside a configuration: rebuilt from the older files, the older category names kept, and
    // the configuration that was there kept as a backup.
    const LoadedConfig cid = LoadConfig("Cid", Data("Cid"));
    EXPECT_EQ(cid.categories, (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(cid.outlines, std::vector<std::string>{outline});
    std::string cidBackup;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Cid"), "Cid") + ".bak", cidBackup));
    EXPECT_EQ(cidBackup, cidBytes);
    // A configuration that cannot be read is rebuilt, and kept.
    EXPECT_TRUE(LoadConfig("Dee", Data("Dee")).loaded);
    std::string deeBackup;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Dee"), "Dee") + ".bak", deeBackup));
    EXPECT_EQ(deeBackup, "<Tarvik-config><outlines>");
}

TEST_F(SetupTest, ARebuildNeverOverwritesAnEarlierBackup)
{
    WriteConfig(Data("Ann"), "Ann", {"/docs/First.otl"}, {"Unfiled"});
    ASSERT_TRUE(WriteFileAtomically(ConfigFile(Data("Ann"), "Ann") + ".bak", "earlier backup"));
    // An unreadable shortcut stays, so every run rebuilds.
    ASSERT_TRUE(WriteFileAtomically(Data("Ann") + "/Broken.lnk", "not a shortcut"));
    std::string first;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Ann"), "Ann"), first));

    CTestLibrary library(TestLibraryPath(kSetupLibrary));
    ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
    auto configure = library.Symbol<int (*)()>("ConfigureTarvik");
    ASSERT_NE(configure, nullptr);
    configure();
    configure();

    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Ann"), "Ann") + ".bak", bytes));
    EXPECT_EQ(bytes, "earlier backup");
    ASSERT_TRUE(ReadFileBytes(ConfigFile(Data("Ann"), "Ann") + ".bak2", bytes));
    EXPECT_EQ(bytes, first);
    EXPECT_TRUE(fs::exists(ConfigFile(Data("Ann"), "Ann") + ".bak3"));
}

namespace {

class CFakePalmDesktop : public IPalmUserSource {
public:
    std::string GetCoreFolder() override { return core; }
    std::vector<CPalmDesktopUser> GetUsers() override { return users; }
    std::string core;
    std::vector<CPalmDesktopUser> users;
};

}  // namespace

TEST_F(SetupTest, PalmUsersThatCannotBeServedSafelyAreLeftOut)
{
    CFakePalmDesktop palm;
    palm.core = core;
    palm.users = {
        {"Ann", "Ann"},
        {"Up", ".."},
        {"Deep", "Ann/../../x"},
        {"Back", "a\\b"},
        {"Dot", "."},
        {"Empty", ""},
        {"Bad\\Key", "Bad"},
        {std::string(79, 'n'), "Long"},
        {std::string(80, 'n'), "TooLong"},
        {"LongFolder", std::string(100, 'f')},
        {"../../Escape", "Esc"},
    };
    CTestRegistry registry;
    CTarvikUsers users;
    SetProfileKey("Kelsim Software", "Kelsim Tarvik");
    EXPECT_EQ(LoadPalmDesktopUsers(palm, users), 11);
    users.Load();
    SetProfileKey("Kelsim Software", "Tarvik");
    std::vector<std::string> names;
    for (const CTarvikUser& u : users)
        if (u.GetType() == "Palm")
            names.push_back(u.GetKeyName());
    EXPECT_EQ(names, (std::vector<std::string>{"../../Escape", "Ann", std::string(79, 'n')}));

    // A user name that looks like a path still names a file inside the user's data folder.
    fs::create_directories(core + "/Esc");
    CSetupTarvikApp app;
    for (const CTarvikUser& u : users)
        if (u.GetKeyName() == "../../Escape")
            app.ConfigureUser(u);
    EXPECT_TRUE(fs::exists(Data("Esc") + "/Tarvik config for .._.._Escape.dat"));
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
        if (entry.path().filename().string().find("Tarvik config") != std::string::npos)
            written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{Data("Esc") + "/Tarvik config for .._.._Escape.dat"});
}

TEST_F(SetupTest, ConfigureAllUsersUsesTheProgramsKeyAndRestoresTheProfileKey)
{
    CFakePalmDesktop palm;  // no Palm Desktop
    CTestRegistry registry;
    SetProfileKey("Other Company", "Other Program");
    CSetupTarvikApp app;
    EXPECT_EQ(app.ConfigureAllUsers(palm), 0);
    EXPECT_EQ(GetAppRegistryKeyPath(), "Software\\Other Company\\Other Program");
    SetProfileKey("Kelsim Software", "Tarvik");
    // The desktop user under the program's key was configured, and the path macros name this machine.
    EXPECT_EQ(LoadConfig("<Desktop Only Registration>", desk).categories.size(), 3u);
    EXPECT_EQ(GetAppDataFolder(), home.File("data"));
    EXPECT_EQ(GetInstallAuxPathFolder(), "");
    SetAppDataFolder("");
    SetDocumentsFolder("");
    SetInstallPathFolder("");
}
