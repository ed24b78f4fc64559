/*
 * Checks how the program picks its folders from two flags, its own location and the environment.
 * ChooseFolderLayout gets the environment as a lookup function, so the tests feed it from a map
 * and the process's real variables play no part. One group of tests compares complete layouts,
 * another feeds in folders and a serial that must be turned down or altered. The last takes
 * layouts filled in by hand and checks the data and outline folders derived from them.
 */
#include "FolderLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

// The map is captured by value, so the lookup stays valid after the argument is gone. A name not
// in the map gives nullopt, which differs from a variable that is set but empty.
EnvironmentLookup Env(std::map<std::string, std::string> values)
{
    return [values](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// A complete, usable set. Tests that need a bad value copy it and change one entry, so the outcome
// can be traced to that entry.
const std::map<std::string, std::string> kU3 = {
    {"U3_APP_DATA_PATH", "/media/u3/System/Apps/Tarvik/Data"},
    {"U3_DEVICE_DOCUMENT_PATH", "/media/u3/Documents"},
    {"U3_HOST_EXEC_PATH", "/tmp/u3host/Tarvik"},
    {"U3_DEVICE_EXEC_PATH", "/media/u3/System/Apps/Tarvik/Exec"},
    {"U3_DEVICE_SERIAL", "0001A"},
};

TEST(FolderLayout, TheThreeLayouts)
{
    // The first two flags and the environment are the input; the fields from kind on are what must
    // come out. The label goes into the failure message.
    struct Case {
        const char* label;
        bool u3;
        bool carrowin;
        std::map<std::string, std::string> environment;
        FolderLayoutKind kind;
        const char* appData;
        const char* documents;
        const char* installPath;
        const char* installAuxPath;
        const char* profileName;
        bool portable;
    };
    const Case cases[] = {
        {"normal", false, false, {}, FolderLayoutKind::normal, "/home/me/.local/share", "/home/me/Documents",
         "/opt/tarvik/bin", "", "Kelsim Tarvik", false},
        {"carrowin", false, true, {}, FolderLayoutKind::carrowin, "/opt/tarvik/bin", "/opt/tarvik/bin",
         "/opt/tarvik/bin", "", "Kelsim Tarvik Carrowin", true},
        {"u3", true, false, kU3, FolderLayoutKind::u3, "/media/u3/System/Apps/Tarvik/Data", "/media/u3/Documents",
         "/tmp/u3host/Tarvik", "/media/u3/System/Apps/Tarvik/Exec", "Kelsim Tarvik 0001A", true},
        // "U3" is tested before "Carrowin".
        {"u3 and carrowin", true, true, kU3, FolderLayoutKind::u3, "/media/u3/System/Apps/Tarvik/Data",
         "/media/u3/Documents", "/tmp/u3host/Tarvik", "/media/u3/System/Apps/Tarvik/Exec", "Kelsim Tarvik 0001A",
         true},
        // Without its environment "U3" falls back to the normal layout...
        {"u3 without environment", true, false, {}, FolderLayoutKind::normal, "/home/me/.local/share",
         "/home/me/Documents", "/opt/tarvik/bin", "", "Kelsim Tarvik", false},
        // ...and to Carrowin when that was asked for too.
        {"u3 without environment, carrowin", true, true, {}, FolderLayoutKind::carrowin, "/opt/tarvik/bin",
         "/opt/tarvik/bin", "/opt/tarvik/bin", "", "Kelsim Tarvik Carrowin", true},
    };
    for (const Case& c : cases) {
        // The three folders passed are the same in every row, so any difference in the result
        // comes from the flags and the environment.
        const CFolderLayout layout = ChooseFolderLayout(c.u3, c.carrowin, "/opt/tarvik/bin", "/home/me/.local/share",
                                                        "/home/me/Documents", Env(c.environment));
        EXPECT_EQ(layout.kind, c.kind) << c.label;
        EXPECT_EQ(layout.appData, c.appData) << c.label;
        EXPECT_EQ(layout.documents, c.documents) << c.label;
        EXPECT_EQ(layout.installPath, c.installPath) << c.label;
        EXPECT_EQ(layout.installAuxPath, c.installAuxPath) << c.label;
        EXPECT_EQ(layout.profileName, c.profileName) << c.label;
        EXPECT_EQ(layout.portable, c.portable) << c.label;
        // This field tells the layout chosen, not the flag passed in: a row that asks for u3
        // without its environment expects false here.
        EXPECT_EQ(layout.u3, c.kind == FolderLayoutKind::u3) << c.label;
    }
}

TEST(FolderLayout, EnvironmentFoldersStayInsideWhatWasGiven)
{
    // Every one of these leaves the U3 layout out.
    const std::pair<const char*, const char*> unusable[] = {
        {"U3_APP_DATA_PATH", ""},
        {"U3_APP_DATA_PATH", "relative/Data"},
        {"U3_APP_DATA_PATH", "/media/u3/../../etc"},
        {"U3_DEVICE_DOCUMENT_PATH", "/media/u3/./Documents"},
        {"U3_HOST_EXEC_PATH", "/tmp/u3\nhost"},
    };
    for (const auto& [name, value] : unusable) {
        // A fresh copy each time, so the bad value of one row doesn't carry over to the next.
        auto environment = kU3;
        environment[name] = value;
        const CFolderLayout layout =
            ChooseFolderLayout(true, false, "/opt/tarvik/bin", "/home/me/.local/share", "/home/me/Documents", Env(environment));
        EXPECT_EQ(layout.kind, FolderLayoutKind::normal) << name << "=" << value;
    }

    // The serial becomes one registry key name, never a path into another key.
    auto environment = kU3;
    // Backslashes and slashes become underscores while the dots stay, so "..\..\Software/Other"
    // turns into ".._.._Software_Other". Without a separator the dots lead nowhere.
    environment["U3_DEVICE_SERIAL"] = "..\\..\\Software/Other";
    const CFolderLayout layout =
        ChooseFolderLayout(true, false, "/opt", "/home/me/.local/share", "/home/me/Documents", Env(environment));
    EXPECT_EQ(layout.profileName, "Kelsim Tarvik .._.._Software_Other");

    // Repeated slashes shrink to one and a trailing slash goes, but the root below keeps its
    // single slash instead of becoming empty.
    EXPECT_EQ(NormalizeEnvironmentFolder("//media//u3/"), std::optional<std::string>("/media/u3"));
    EXPECT_EQ(NormalizeEnvironmentFolder("/"), std::optional<std::string>("/"));
    // Turned down rather than resolved to "/". The next line shows that the rule looks at whole
    // parts of the path: "..b" is an ordinary name.
    EXPECT_EQ(NormalizeEnvironmentFolder("/a/.."), std::nullopt);
    EXPECT_EQ(NormalizeEnvironmentFolder("/a/..b"), std::optional<std::string>("/a/..b"));
}

TEST(FolderLayout, DataAndOutlineFolders)
{
    struct Case {
        FolderLayoutKind kind;
        bool portable;
        const char* appData;
        const char* outlines;
    };
    // The normal layout adds subfolders to both paths. The portable ones use the data folder as it
    // is and add a single folder for outlines.
    const Case cases[] = {
        {FolderLayoutKind::normal, false, "/d/Kelsim", "/docs/Kelsim/Tarvik"},
        {FolderLayoutKind::carrowin, true, "/d", "/docs/Outlines"},
        {FolderLayoutKind::u3, true, "/d", "/docs/Tarvik"},
    };
    for (const Case& c : cases) {
        CFolderLayout layout;
        layout.kind = c.kind;
        layout.portable = c.portable;
        layout.appData = "/d";
        layout.documents = "/docs";
        EXPECT_EQ(GetLayoutAppDataFolder(layout), c.appData);
        EXPECT_EQ(GetLayoutOutlinesFolder(layout), c.outlines);
    }
    // Without a documents folder there is no outline folder either.
    CFolderLayout empty;
    // With no base folder the result must stay empty; a subfolder added to nothing would give a
    // path starting at the root.
    EXPECT_EQ(GetLayoutOutlinesFolder(empty), "");
    EXPECT_EQ(GetLayoutAppDataFolder(empty), "");
}

}  // namespace
