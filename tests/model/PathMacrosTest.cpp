/*
 * Checks how a leading folder of a path is replaced by a token such as %APPDATA% and turned back,
 * and how the path helpers split, join and create folders. The macro tests share a fixture that
 * sets four folders and resets them after each test, since the setters store them outside the
 * fixture object. Case tables run through wrappers that return the changed path. The helper tests
 * need no fixture. Where they touch the disk they work in a scratch folder, and the last one
 * redirects HOME and the XDG variables for the whole process while it runs.
 */
#include "PathMacros.h"

#include "model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Sets the four folders for a test and clears them afterwards.
class PathMacrosTest : public ::testing::Test {
protected:
    // The folders outlive the test object, so without this reset one test's folders would still be
    // in force in the next.
    void TearDown() override { SetFolders("", "", "", ""); }
    static void SetFolders(const char* appData, const char* documents, const char* install, const char* aux)
    {
        SetAppDataFolder(appData);
        SetDocumentsFolder(documents);
        SetInstallPathFolder(install);
        SetInstallAuxPathFolder(aux);
    }
    // CollapsePathMacros edits its argument in place. Taking the path by value gives it a copy to
    // change, so a case table can pass literals and compare the result.
    static std::string Collapsed(std::string path)
    {
        CollapsePathMacros(path);
        return path;
    }
    static std::string Expanded(std::string path)
    {
        ExpandPathMacros(path);
        return path;
    }
};

TEST_F(PathMacrosTest, CollapseReplacesOnlyAWholeLeadingFolder)
{
    // The fourth folder lies inside the third, so /opt/tarvik/share/t.oxt matches both. The table
    // expects the install token with "/share" kept behind it.
    SetFolders("/home/u/.local/share", "/home/u/Documents", "/opt/tarvik", "/opt/tarvik/share");
    struct Case {
        const char* path;
        const char* collapsed;
    } cases[] = {
        {"/home/u/.local/share/x/a.otl", "%APPDATA%/x/a.otl"},
        {"/home/u/.local/share", "%APPDATA%"},
        {"/home/u/Documents/Plan.otl", "%DOCUMENTS%/Plan.otl"},
        {"/opt/tarvik/share/t.oxt", "%INSTALLPATH%/share/t.oxt"},  // the earlier folder wins
        {"/home/u/Documents2/Plan.otl", "/home/u/Documents2/Plan.otl"},  // a longer folder name
        {"/home/u/documents/Plan.otl", "/home/u/documents/Plan.otl"},    // case counts
        {"/backup/home/u/Documents/Plan.otl", "/backup/home/u/Documents/Plan.otl"},  // not leading
        {"relative/a.otl", "relative/a.otl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collapsed(c.path), c.collapsed) << c.path;
}

TEST_F(PathMacrosTest, ExpandReplacesOnlyALeadingTokenOfASetFolder)
{
    SetFolders("/home/u/.local/share/", "", "/opt/tarvik", "");  // a trailing '/' is not part of the folder
    struct Case {
        const char* path;
        const char* expanded;
    } cases[] = {
        {"%APPDATA%/x/a.otl", "/home/u/.local/share/x/a.otl"},
        {"%APPDATA%", "/home/u/.local/share"},
        {"%DOCUMENTS%/a.otl", "%DOCUMENTS%/a.otl"},  // unset folder: the token stays
        {"%INSTALLPATH%/t.oxt", "/opt/tarvik/t.oxt"},
        {"/tmp/%APPDATA%/a.otl", "/tmp/%APPDATA%/a.otl"},  // inside a path: a file name, not a token
        {"%APPDATA%x/a.otl", "%APPDATA%x/a.otl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expanded(c.path), c.expanded) << c.path;
}

TEST_F(PathMacrosTest, EqualFoldersCollapseToTheFirstAndAllExpandToIt)
{
    SetFolders("/data", "/data", "/data", "");
    // Three folders match here and the first one supplies the token. Expanding %DOCUMENTS%/a.otl
    // and collapsing the result would therefore give %APPDATA%/a.otl, not the token it began with.
    EXPECT_EQ(Collapsed("/data/a.otl"), "%APPDATA%/a.otl");
    EXPECT_EQ(Expanded("%DOCUMENTS%/a.otl"), "/data/a.otl");
    EXPECT_EQ(Expanded("%INSTALLPATH%/a.otl"), "/data/a.otl");

    SetFolders("", "", "", "");
    EXPECT_EQ(Collapsed("/data/a.otl"), "/data/a.otl");
    EXPECT_EQ(Expanded("%APPDATA%/a.otl"), "%APPDATA%/a.otl");

    // Only the round trip is checked, not the collapsed text, because for "/" the folder and the
    // separator after it are the same character.
    SetFolders("/", "", "", "");  // the root folder still round-trips
    EXPECT_EQ(Expanded(Collapsed("/a.otl")), "/a.otl");
}

TEST(PathHelpers, AppendAndCombinePutOneSeparatorAtTheJoint)
{
    struct Case {
        const char* path;
        const char* part;
        const char* joined;
    } cases[] = {
        {"/a", "b.otl", "/a/b.otl"},
        {"/a/", "b.otl", "/a/b.otl"},
        {"/a", "/b.otl", "/a/b.otl"},
        {"/a//", "/b.otl", "/a/b.otl"},
    };
    // The last case has three slashes at the joint, two from the path and one from the part, and
    // still ends up with one.
    for (const Case& c : cases)
        EXPECT_EQ(CombinePath(c.path, c.part), c.joined) << c.path << " + " << c.part;
    // An empty path is refused with an exception instead of yielding "x" or "/x".
    std::string empty;
    EXPECT_THROW(AppendPath(empty, "x"), std::invalid_argument);
}

TEST(PathHelpers, FoldersAndFileNames)
{
    // The flag decides whether the closing '/' stays. A bare file name has no folder, so even true
    // yields an empty string and not "/".
    EXPECT_EQ(GetPathFolder("/a/b/c.otl", true), "/a/b/");
    EXPECT_EQ(GetPathFolder("/a/b/c.otl", false), "/a/b");
    EXPECT_EQ(GetPathFolder("c.otl", true), "");
    EXPECT_EQ(GetFolderOfFile("/a/b/c.otl"), "/a/b");
    EXPECT_EQ(GetFileNameOfPath("/a/b/c.otl"), "c.otl");
    EXPECT_EQ(GetFileNameOfPath("c.otl"), "c.otl");

    // Two parts are cut from the end: "/a/b/c.otl" loses c.otl, then b, and keeps the '/' before
    // it.
    EXPECT_EQ(GetGrandparentFolder("/a/b/c.otl"), "/a/");
    EXPECT_EQ(GetGrandparentFolder("a/b/c.otl"), "a/");
    EXPECT_EQ(GetGrandparentFolder("b/c.otl"), "b");  // the folder itself, no '/' added
    EXPECT_EQ(GetGrandparentFolder("c.otl"), "");
}

TEST(PathHelpers, CreateFolderTreeReportsTheLastCreation)
{
    CScratchFolder scratch;
    const std::string deep = scratch.File("a/b/c");
    // The result tells whether the last step made a new folder, not whether the tree exists. A
    // false is therefore no failure, and the folder itself is checked separately.
    EXPECT_TRUE(CreateFolderTree(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_FALSE(CreateFolderTree(deep));  // already there
    EXPECT_FALSE(CreateFolderTree(scratch.File("x/y/")));  // the trailing '/' names the folder again
    EXPECT_TRUE(std::filesystem::is_directory(scratch.File("x/y")));
}

TEST(PathHelpers, SystemFolders)
{
    const std::string program = GetModuleFolder();
    ASSERT_FALSE(program.empty());
    // This ties the test to the name of its own program, tests_model, which has to lie in the
    // folder returned.
    EXPECT_TRUE(std::filesystem::exists(program + "/tests_model"));
    EXPECT_EQ(GetModuleFolder("no-such-library.so"), "");

    CScratchFolder scratch;
    // The old values are copied because a later setenv or unsetenv may invalidate what getenv
    // returned. Afterwards the pointers serve only to tell set from unset.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("HOME", scratch.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // With the XDG variables gone, both paths fall back to defaults below HOME. The test creates
    // neither folder, so the answer does not depend on their existence.
    EXPECT_EQ(GetShellAppDataPath(), scratch.Path() + "/.local/share");
    EXPECT_EQ(GetShellDocumentsPath(), scratch.Path() + "/Documents");
    std::filesystem::create_directories(scratch.File(".config"));
    // The reader has to pass over a comment and another folder's entry, and replace $HOME inside
    // the quoted value.
    ASSERT_TRUE(CScratchFolder::Write(scratch.File(".config/user-dirs.dirs"),
                                      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n"));
    EXPECT_EQ(GetShellDocumentsPath(), scratch.Path() + "/Papiere");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(GetShellAppDataPath(), "/srv/data");

    setenv("HOME", oldHome.c_str(), 1);
    // No else is needed here: the variable was unset above and not set since. XDG_DATA_HOME was
    // set to /srv/data, so it needs one.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
