/*
 * Runs the user list, single users and the registry key wrapper against a CRegistryStore owned by
 * the running test, so nothing carries over from one test to the next. A scope object installs the
 * store before the test body starts. User tests change entries through CTarvikUsers or
 * CTarvikUser, then read the keys directly or call Load again, which tells what was stored from
 * what is only in memory. The later tests cover the wrapper itself: size limits, lists,
 * enumeration and handles.
 */
#include "TarvikUsers.h"

#include "PathMacros.h"
#include "Profile.h"
#include "RegistryKey.h"

#include <gtest/gtest.h>

namespace {

const char* const usersPath = "Software\\Kelsim Software\\Tarvik\\Users";

// The AppData folder is plain text here and need not exist; it only has to be a prefix of the data
// folder for the path to collapse.
class TarvikUsersTest : public ::testing::Test {
protected:
    CRegistryStore store;
    // Declared after the store and therefore destroyed first, so the installed store is still
    // alive when the scope ends.
    CRegistryStoreScope scope{store};

    void SetUp() override { SetAppDataFolder("/home/u/.local/share"); }
    void TearDown() override { SetAppDataFolder(""); }

    static std::string Stored(const std::string& keyName, const char* value)
    {
        // Opens its own read-only key and does not ask the user objects. The default "<absent>"
        // separates a missing value from one that is stored empty.
        CRegistryKey key(HKEY_CURRENT_USER, std::string(usersPath) + "\\" + keyName, KEY_READ);
        std::string text;
        key.ReadString(value, text, "<absent>");
        return text;
    }
};

TEST_F(TarvikUsersTest, AddUserCreatesTheKeyWithCollapsedFolder)
{
    CTarvikUsers users;
    EXPECT_TRUE(users.AddUser("Ann", "Ann B", "/home/u/.local/share/Kelsim/Ann", "Palm", ""));
    EXPECT_EQ(Stored("Ann", "DataDir"), "%APPDATA%/Kelsim/Ann");
    EXPECT_EQ(Stored("Ann", "DisplayName"), "Ann B");
    EXPECT_EQ(Stored("Ann", "Type"), "Palm");
    EXPECT_EQ(Stored("Ann", "OwnerName"), "<absent>");  // an empty owner is not written

    // Reading back expands "%APPDATA%" again, so callers see the full path while the registry
    // keeps the movable one.
    users.Load();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].GetDataFolder(), "/home/u/.local/share/Kelsim/Ann");
    EXPECT_EQ(users[0].GetOwnerName(), "");
}

TEST_F(TarvikUsersTest, AddUserOfAnExistingUserOnlyMovesItsDataFolder)
{
    CTarvikUsers users;
    ASSERT_TRUE(users.AddUser("Ann", "Ann B", "/data/ann", "Palm", ""));
    // The counter reveals a write even if it stores the same value again, which comparing values
    // would not.
    const std::uint64_t before = store.GetChangeCount();
    // False means that no user was created, not that the call failed: the next call also returns
    // false, yet stores the new folder.
    EXPECT_FALSE(users.AddUser("Ann", "Other name", "/data/ann", "Windows", "Owner"));
    EXPECT_EQ(store.GetChangeCount(), before);  // nothing written

    EXPECT_FALSE(users.AddUser("Ann", "Other name", "/data/ann2", "Windows", "Owner"));
    EXPECT_EQ(Stored("Ann", "DataDir"), "/data/ann2");
    EXPECT_EQ(Stored("Ann", "DisplayName"), "Ann B");
    EXPECT_EQ(Stored("Ann", "Type"), "Palm");
    EXPECT_EQ(Stored("Ann", "OwnerName"), "<absent>");
}

TEST_F(TarvikUsersTest, LoadOrdersByKeyNameBytes)
{
    CTarvikUsers users;
    for (const char* name : {"bob", "<desktop>", "Zed", "amy"})
        users.AddUser(name, name, "/d", "Palm", "");
    users.Load();
    std::vector<std::string> names;
    for (const CTarvikUser& u : users)
        names.push_back(u.GetKeyName());
    // Byte order puts '<' (0x3C) before 'Z' (0x5A) and both before the small letters, whatever
    // order the users were added in.
    EXPECT_EQ(names, (std::vector<std::string>{"<desktop>", "Zed", "amy", "bob"}));
    EXPECT_EQ(users.FindByName("Zed"), 1);
    EXPECT_EQ(users.FindByName("zed"), -1);  // key names compare exactly
    ASSERT_NE(users.GetUserByName("amy"), nullptr);
    EXPECT_EQ(users.GetUserByName("amy")->GetKeyName(), "amy");
    EXPECT_EQ(users.GetUserByName("nobody"), nullptr);

    CTarvikUsers none;
    CRegistryStore empty;
    // Installs a second, empty store over that of the fixture. Without a Users key, Load gives an
    // empty list.
    CRegistryStoreScope emptyScope(empty);
    none.Load();
    EXPECT_TRUE(none.empty());
}

TEST_F(TarvikUsersTest, SaveClearsButNeverCreatesTheOwnerName)
{
    CTarvikUsers users;
    ASSERT_TRUE(users.AddUser("Ann", "Ann", "/d", "Palm", ""));
    CTarvikUser ann("Ann", true);
    ASSERT_TRUE(ann.Save());
    // An empty owner is not written while the value does not exist yet.
    EXPECT_EQ(Stored("Ann", "OwnerName"), "<absent>");
    ann.SetOwnerName("Owner");
    ASSERT_TRUE(ann.Save());
    EXPECT_EQ(Stored("Ann", "OwnerName"), "Owner");
    ann.SetOwnerName("");
    ASSERT_TRUE(ann.Save());
    // Now the value exists, so it is overwritten with an empty string; skipping the write would
    // leave the old owner in place.
    EXPECT_EQ(Stored("Ann", "OwnerName"), "");

    CTarvikUser missing("Nobody", false);
    // Save changes existing users only. The key opened below shows that it did not create one on
    // failing.
    EXPECT_FALSE(missing.Save());
    EXPECT_FALSE(missing.Read());
    CRegistryKey key(HKEY_CURRENT_USER, std::string(usersPath) + "\\Nobody", KEY_READ);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(TarvikUsersTest, KeyNamesNeverReachOtherKeys)
{
    CTarvikUsers users;
    ASSERT_TRUE(users.AddUser("Ann", "Ann", "/d", "Palm", ""));
    // The backslash separates registry keys, so a name containing it would address another key,
    // and an empty name would address the Users key itself.
    for (const char* bad : {"", "a\\b", "..\\..\\Evil", "Ann\\Sub"})
        EXPECT_FALSE(users.AddUser(bad, "x", "/d", "Palm", "")) << bad;
    CRegistryKey program(HKEY_CURRENT_USER, "Software\\Kelsim Software\\Tarvik", KEY_READ);
    std::set<std::string> names;
    program.EnumSubkeys(names);
    EXPECT_EQ(names, (std::set<std::string>{"Users"}));
    CRegistryKey usersKey(HKEY_CURRENT_USER, usersPath, KEY_READ);
    // EnumSubkeys replaces the content of the set: "Users" from the call before is not in the
    // expected result.
    usersKey.EnumSubkeys(names);
    EXPECT_EQ(names, (std::set<std::string>{"Ann"}));
    CRegistryKey ann(HKEY_CURRENT_USER, std::string(usersPath) + "\\Ann", KEY_READ);
    ann.EnumSubkeys(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(CTarvikUser("a\\b", true).Save());

    // '/' and ".." are ordinary characters in a key name.
    EXPECT_TRUE(users.AddUser("../x/y", "Slash", "/d", "Palm", ""));
    users.Load();
    ASSERT_EQ(users.size(), 2u);
    // '.' (0x2E) sorts before 'A' (0x41), so the new user comes first.
    EXPECT_EQ(users[0].GetDisplayName(), "Slash");
}

TEST_F(TarvikUsersTest, RemoveUserDeletesTheKey)
{
    CTarvikUsers users;
    users.AddUser("Ann", "Ann", "/d", "Palm", "");
    users.AddUser("Bob", "Bob", "/d", "Palm", "");
    users.Load();
    // With two users the valid indexes are 0 and 1; others are refused and change nothing.
    EXPECT_FALSE(users.RemoveUser(2));
    EXPECT_FALSE(users.RemoveUser(-1));
    ASSERT_TRUE(users.RemoveUser(0));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].GetKeyName(), "Bob");
    // The list in memory has already shrunk; loading again shows that the key is gone from the
    // registry too.
    users.Load();
    ASSERT_EQ(users.size(), 1u);
}

TEST(TarvikUser, SafeFileNames)
{
    // Angle brackets are removed, while each separator or wildcard becomes its own '_'. In
    // "C:\Users/Ann" the colon and the backslash give two, hence "C__Users_Ann".
    struct Case {
        const char* display;
        const char* safe;
    } cases[] = {
        {"<<>>", ""},
        {"Ann B", "Ann B"},
        {"C:\\Users/Ann", "C__Users_Ann"},
        {"a*b?c\"d|e<f>", "a_b_c_d_ef"},
        {"../../etc", ".._.._etc"},
        {"<a/>", "a_"},
    };
    for (const Case& c : cases) {
        CTarvikUser user;
        user.SetDisplayName(c.display);
        EXPECT_EQ(user.GetSafeFileName(), c.safe) << c.display;
    }
}

// Does without the AppData folder, as these tests use the key wrapper alone.
class RegistryKeyTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
};

TEST_F(RegistryKeyTest, StringsLongerThanTheBufferReadAsMissing)
{
    CRegistryKey key(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    DWORD disposition = 0;
    ASSERT_TRUE(key.Create("K", &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // 1023 characters and the final NUL just fill a buffer of 1024 bytes. One more character can
    // still be written, but no longer read.
    ASSERT_TRUE(key.WriteString("fits", std::string(1023, 'a')));
    ASSERT_TRUE(key.WriteString("long", std::string(1024, 'a')));
    std::string text;
    EXPECT_TRUE(key.ReadString("fits", text));
    EXPECT_EQ(text.size(), 1023u);
    // Too long looks the same to the caller as missing: false, with the default in text.
    EXPECT_FALSE(key.ReadString("long", text, "dflt"));
    EXPECT_EQ(text, "dflt");
    EXPECT_FALSE(key.ReadString("missing", text));
    EXPECT_EQ(text, "");
}

TEST_F(RegistryKeyTest, NumbersBooleansAndLists)
{
    CRegistryKey key(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.Create("K"));
    ASSERT_TRUE(key.WriteBool("on", true));
    DWORD raw = 0;
    ASSERT_TRUE(key.ReadDWord("on", raw));
    // True is stored with all 32 bits set, not as 1.
    EXPECT_EQ(raw, 0xFFFFFFFFu);
    bool flag = false;
    EXPECT_TRUE(key.ReadBool("on", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(key.ReadBool("off", flag, true));
    EXPECT_TRUE(flag);

    ASSERT_TRUE(key.WriteStringList("list", {"one", "", "three"}));
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(RegQueryValue(key.GetKey(), "list", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    // The empty string is just its NUL. After the NUL of "one" that makes two in a row, which is
    // also the mark for the end of a list, so reading stops there. The size is 4 + 1 + 6 + 1 = 12
    // bytes.
    EXPECT_EQ(data, std::string("one\0\0three\0\0", 12));
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(key.ReadStringList("list", list));
    EXPECT_EQ(list, std::vector<std::string>{"one"});  // an empty string ends the list
    EXPECT_FALSE(key.ReadStringList("missing", list, "dflt"));
    EXPECT_EQ(list, std::vector<std::string>{"dflt"});
    // A list without its final NULs still gives its strings.
    ASSERT_EQ(RegSetValueEx(key.GetKey(), "raw", REG_MULTI_SZ, "ab\0cd", 5), ERROR_SUCCESS);
    EXPECT_TRUE(key.ReadStringList("raw", list));
    EXPECT_EQ(list, (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(RegistryKeyTest, EnumerationDeletionAndHandles)
{
    CRegistryKey parent(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(parent.Create("P"));
    CRegistryKey child(parent.GetKey(), KEY_ALL_ACCESS);
    ASSERT_TRUE(child.Create("b"));
    // The second Create moves the same object from "b" to "A", still below the parent.
    ASSERT_TRUE(child.Create("A"));
    EXPECT_EQ(child.GetSubkeyName(), "A");
    child.WriteString("x", "1");
    child.WriteString("y", std::string(300, 'z'));

    std::set<std::string> names;
    EXPECT_TRUE(parent.EnumSubkeys(names));
    EXPECT_EQ(names, (std::set<std::string>{"A", "b"}));
    std::vector<std::string> valueNames, data;
    // Asking for data makes the 300 characters of "y" end the enumeration. What was collected
    // before remains, but false says it is incomplete.
    EXPECT_FALSE(child.EnumValues(valueNames, &data));  // the second value does not fit 260 bytes
    EXPECT_EQ(valueNames, std::vector<std::string>{"x"});
    EXPECT_EQ(data, std::vector<std::string>{"1"});
    EXPECT_TRUE(child.EnumValues(valueNames));
    EXPECT_EQ(valueNames, (std::vector<std::string>{"x", "y"}));

    // Value names ignore case: "X" deletes "x".
    EXPECT_TRUE(child.DeleteValue("X"));
    EXPECT_FALSE(child.HasValue("x"));
    // child stands on "A", so "b" is its sibling: with true the name is looked up below the
    // parent. This and the Delete after it leave the parent empty.
    EXPECT_TRUE(child.DeleteSubkey("b", true));
    EXPECT_TRUE(child.Delete());
    EXPECT_FALSE(child.IsOpen());
    parent.EnumSubkeys(names);
    EXPECT_TRUE(names.empty());

    // Detach hands over the open handle, so the old object no longer owns it and the one attaching
    // it must.
    HKEY detached = parent.Detach();
    EXPECT_FALSE(parent.IsOpen());
    CRegistryKey other(HKEY_CURRENT_USER, KEY_READ);
    other.Attach(detached);
    EXPECT_TRUE(other.IsOpen());
    // A bare handle carries no name, so an attached key cannot tell its own.
    EXPECT_EQ(other.GetSubkeyName(), "");

    CRegistryKey readOnly(HKEY_CURRENT_USER, "P", KEY_READ);
    EXPECT_FALSE(readOnly.WriteString("v", "x"));
}

}  // namespace
