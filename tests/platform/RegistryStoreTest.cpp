/*
 * Tests an in-memory registry through Win32-style calls, and then the profile functions that keep
 * settings in it. The fixture installs its own store for as long as a test runs, and
 * HKEY_CURRENT_USER leads to whichever store is installed. Keys are reached through handles that
 * carry their own access rights, may outlive the key they name and have to be closed by the test.
 * The profile tests share the fixture, so they can check the same data through both layers.
 */
#include "RegistryStore.h"

#include "Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every test works on its own empty store.
class RegistryStoreTest : public ::testing::Test {
protected:
    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // scope is gone before the store it refers to.
    CRegistryStore store;
    CRegistryStoreScope scope{store};

    // Creates the missing levels of the path too, and the caller closes the handle. It uses EXPECT
    // because ASSERT can't be used in a function that returns a value; on failure the handle may
    // be null.
    HKEY Create(const std::string& path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, access, &key), ERROR_SUCCESS) << path;
        return key;
    }

    // Stops at the first result other than success, so a handle without read access gives an empty
    // list, just like a key without subkeys.
    std::vector<std::string> SubkeyNames(HKEY key)
    {
        std::vector<std::string> names;
        std::string name;
        for (DWORD i = 0; RegEnumKey(key, i, name) == ERROR_SUCCESS; ++i)
            names.push_back(name);
        return names;
    }
};

void SetString(HKEY key, const std::string& name, const std::string& text)
{
    // The size counts the closing NUL, as Win32 expects for REG_SZ. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)), ERROR_SUCCESS);
}

TEST_F(RegistryStoreTest, NamesKeepTheirCaseAndAreFoundWithoutIt)
{
    HKEY created = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kelsim\\Émile", KEY_ALL_ACCESS, &created, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    SetString(created, "DataDir", "/home/e");

    HKEY again = nullptr;
    // The same path in other case, including the accented letter, must open the existing key.
    // Folding only ASCII letters would create a second one.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\kelsim\\éMILE", KEY_ALL_ACCESS, &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(RegQueryValue(again, "datadir", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Seven characters and the stored NUL make 8 bytes; RegQueryValue does not strip the NUL.
    EXPECT_EQ(data, std::string("/home/e", 8));

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(software), std::vector<std::string>{"Kelsim"});
    std::string valueName;
    DWORD valueType = 0;
    ASSERT_EQ(RegEnumValue(again, 0, valueName, valueType, data), ERROR_SUCCESS);
    EXPECT_EQ(valueName, "DataDir");  // the case it was first set with

    for (HKEY k : {created, again, software})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryStoreTest, SubkeysEnumerateByNameWithoutCaseValuesInSettingOrder)
{
    HKEY root = Create("Root");
    for (const char* name : {"b", "C", "a", "B2"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(root, name, KEY_READ, &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // Plain byte order would put B2 and C before a, and creation order would start with b.
    EXPECT_EQ(SubkeyNames(root), (std::vector<std::string>{"a", "b", "B2", "C"}));

    for (const char* name : {"zeta", "Alpha", "mid"})
        SetString(root, name, name);
    SetString(root, "ALPHA", "again");  // replaces, keeps its place
    std::vector<std::string> names;
    std::string name, data;
    DWORD type = 0;
    for (DWORD i = 0; RegEnumValue(root, i, name, type, data) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    // With three values, index 3 is the first one past the end.
    EXPECT_EQ(RegEnumValue(root, 3, name, type, data), ERROR_NO_MORE_ITEMS);
    RegCloseKey(root);
}

TEST_F(RegistryStoreTest, CallerBuffersFollowTheWin32Rules)
{
    HKEY key = Create("K");
    SetString(key, "Name", "12345");  // 6 bytes with the NUL

    DWORD size = 0;
    DWORD type = 0;
    // A null buffer asks only for the size and counts as success.
    ASSERT_EQ(RegQueryValueEx(key, "Name", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    // One byte short of the 6 needed. The call fails, yet size still reports 6, so a caller can
    // allocate and try again.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, "Name", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small[0], 'x');  // nothing copied
    char exact[6];
    size = sizeof exact;
    ASSERT_EQ(RegQueryValueEx(key, "Name", &type, exact, &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "12345");
    EXPECT_EQ(RegQueryValueEx(key, "Missing", &type, exact, &size), ERROR_FILE_NOT_FOUND);

    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, "Subkey", KEY_READ, &sub), ERROR_SUCCESS);
    char name[7];
    // The length counts the NUL on the way in but not on the way out: 7 goes in and 6 comes back.
    // Passing that 6 in again is too small, so it has to be reset before each call.
    DWORD length = sizeof name;  // "Subkey" needs 7 with its NUL
    ASSERT_EQ(RegEnumKeyEx(key, 0, name, &length), ERROR_SUCCESS);
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(name, "Subkey");
    length = 6;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length), ERROR_MORE_DATA);
    length = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 1, name, &length), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
    // The longest names are counted without a NUL (Subkey 6, Name 4), but the longest data is
    // counted in stored bytes, so 12345 gives 6.
    ASSERT_EQ(RegQueryInfoKey(key, &subKeys, &maxKey, &values, &maxName, &maxData), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(maxKey, 6u);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(maxName, 4u);
    EXPECT_EQ(maxData, 6u);
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, ValueTypesAndTheirChecks)
{
    HKEY key = Create("K");
    // All bits set gives the same four bytes in either byte order, so the comparison below holds
    // on any machine.
    const std::uint32_t number = 0xFFFFFFFF;
    EXPECT_EQ(RegSetValueEx(key, "n", REG_DWORD, &number, 4), ERROR_SUCCESS);
    // A REG_DWORD must be exactly 4 bytes. The refused write leaves the earlier value in place, as
    // the query below shows.
    EXPECT_EQ(RegSetValueEx(key, "n", REG_DWORD, &number, 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "bin", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // The five bytes are a, NUL, b, NUL and the NUL that ends the list.
    EXPECT_EQ(RegSetValueEx(key, "list", REG_MULTI_SZ, "a\0b\0\0", 5), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "expand", 2 /* REG_EXPAND_SZ */, "x", 2), ERROR_INVALID_PARAMETER);
    // A null pointer is accepted with size 0, as for bin above, but not with a size that promises
    // data.
    EXPECT_EQ(RegSetValueEx(key, "bad", REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, std::string(REG_MAX_VALUE_NAME + 1, 'v'), REG_BINARY, "", 0), ERROR_INVALID_PARAMETER);

    DWORD type = 0;
    std::string data;
    ASSERT_EQ(RegQueryValue(key, "N", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, std::string(4, '\xFF'));
    ASSERT_EQ(RegQueryValue(key, "bin", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(data.empty());

    EXPECT_EQ(RegDeleteValue(key, "BIN"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "bin"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, BadPathsAreRefused)
{
    HKEY key = nullptr;
    // A leading, doubled or trailing backslash leaves an empty name in the path, and the last path
    // is a single name of 256 characters.
    for (const std::string& path : {std::string("\\Lead"), std::string("a\\\\b"), std::string("trail\\"), std::string(256, 'k')})
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key), ERROR_INVALID_PARAMETER) << path;
    // A refused call leaves the caller's handle variable untouched.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Missing", KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // The depth is bounded, as on Windows.
    std::string deep = "d";
    // The string already holds one level, so counting from 1 gives exactly REG_MAX_DEPTH levels.
    for (int i = 1; i < REG_MAX_DEPTH; ++i)
        deep += "\\d";
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, deep, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    HKEY deeper = nullptr;
    // One level below an open handle is refused too, so depth is measured from the root and not
    // from the handle passed in.
    EXPECT_EQ(RegCreateKeyEx(key, "d", KEY_ALL_ACCESS, &deeper), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, AccessRightsOfTheHandleAreChecked)
{
    HKEY writable = Create("K");
    SetString(writable, "v", "x");
    HKEY readOnly = nullptr;
    // Rights belong to the handle, not the key: K is open for writing and for reading only at the
    // same time.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(readOnly, "v", REG_SZ, "y", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(readOnly, "v"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(readOnly, "New", KEY_READ, &sub), ERROR_ACCESS_DENIED);

    HKEY writeOnly = nullptr;
    // KEY_WRITE does not include reading, so both querying a value and listing subkeys fail.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", KEY_WRITE, &writeOnly), ERROR_SUCCESS);
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(RegQueryValue(writeOnly, "v", type, data), ERROR_ACCESS_DENIED);
    std::string name;
    EXPECT_EQ(RegEnumKey(writeOnly, 0, name), ERROR_ACCESS_DENIED);
    for (HKEY k : {writable, readOnly, writeOnly})
        RegCloseKey(k);
}

TEST_F(RegistryStoreTest, StaleHandlesGiveErrorsNotCrashes)
{
    HKEY parent = Create("P");
    HKEY child = Create("P\\C\\D");
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "P\\C"), ERROR_ACCESS_DENIED);  // still has a subkey
    // Unlike RegDeleteKey, this removes C together with D, even though child is still open on D.
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "p\\c"), ERROR_SUCCESS);

    // The handle outlives its key: until it is closed, calls report a deleted key, and after that
    // an invalid handle. It still has to be closed once.
    EXPECT_EQ(RegSetValueEx(child, "v", REG_SZ, "x", 2), ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(child, "E", KEY_ALL_ACCESS, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(RegQueryValue(child, "v", type, data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValue(nullptr, "v", type, data), ERROR_INVALID_HANDLE);
    // Closing the predefined root succeeds, unlike closing an ordinary handle twice.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    EXPECT_TRUE(SubkeyNames(parent).empty());
    RegCloseKey(parent);
}

TEST_F(RegistryStoreTest, WipingAKeyKeepsIt)
{
    HKEY key = Create("K\\Sub");
    SetString(key, "v", "x");
    HKEY parent = Create("K");
    SetString(parent, "w", "y");
    const std::uint64_t before = store.GetChangeCount();
    // An empty path means the key itself: its subkeys and values go, but the key and the handle
    // stay usable.
    ASSERT_EQ(RegDeleteTree(parent, ""), ERROR_SUCCESS);
    EXPECT_GT(store.GetChangeCount(), before);
    // Both start at 1, so the zeros below must have been written by the call. Counts that aren't
    // wanted may be passed as null.
    DWORD subKeys = 1, values = 1;
    ASSERT_EQ(RegQueryInfoKey(parent, &subKeys, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    // RegDeleteKey takes no empty path, so a key can't be removed through its own handle this way.
    EXPECT_EQ(RegDeleteKey(parent, ""), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    RegCloseKey(parent);
}

TEST_F(RegistryStoreTest, ScopesSwitchTheStoreThatTheRootNames)
{
    HKEY key = Create("Outer");
    RegCloseKey(key);
    {
        CRegistryStore inner;
        // Declared after inner, so it is destroyed first and the outer store is back before the
        // inner one is gone.
        CRegistryStoreScope innerScope(inner);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Outer", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Outer", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RegistryStorePath, FollowsXdgConfigHome)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. The optional keeps an unset
    // variable apart from an empty one.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    // The trailing slash must not be doubled in the result.
    setenv("XDG_CONFIG_HOME", "/tmp/cfg/", 1);
    EXPECT_EQ(GetRegistryStorePath(), "/tmp/cfg/Kelsim/Tarvik/registry.xml");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(GetRegistryStorePath(), home + "/.config/Kelsim/Tarvik/registry.xml");
    }
    // The environment belongs to the whole process, so the old state is put back for the tests
    // that follow.
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The profile on top of the store.
class ProfileTest : public RegistryStoreTest {};

TEST_F(ProfileTest, ReadsGiveDefaultsAndLeaveTheStoreAlone)
{
    EXPECT_EQ(GetProfileInt("Settings", "AutoSaveFrequency", 10), 10);
    EXPECT_EQ(GetProfileString("Settings", "PalmUserName", "none"), "none");
    // Holds a byte beforehand to show that a failed read clears the vector.
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(GetProfileBinary("Defaults", "Font", bytes));
    EXPECT_TRUE(bytes.empty());
    // Reading a missing entry must not create its section; a count of zero shows that nothing was
    // written.
    EXPECT_EQ(store.GetChangeCount(), 0u);
}

TEST_F(ProfileTest, ValuesRoundTripUnderTheProgramKeyWithoutRegardToCase)
{
    ASSERT_TRUE(WriteProfileInt("Settings", "AutoSaveFrequency", -5));
    ASSERT_TRUE(WriteProfileString("Settings", "PalmUserName", "Ann <B>"));
    // The zero byte at the front would cut the data short if it were handled as a C string.
    const std::uint8_t raw[] = {0, 1, 2, 255};
    ASSERT_TRUE(WriteProfileBinary("Defaults", "Font", raw, sizeof raw));

    EXPECT_EQ(GetProfileInt("SETTINGS", "autosavefrequency", 0), -5);
    EXPECT_EQ(GetProfileString("settings", "PALMUSERNAME"), "Ann <B>");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(GetProfileBinary("defaults", "font", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(raw, raw + 4));

    // Stored where the program's key is, with the string's NUL.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kelsim Software\\Tarvik\\Settings", KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(RegQueryValue(key, "PalmUserName", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Seven characters and the NUL make 8 bytes. The explicit length is needed because the
    // constructor would otherwise stop at the NUL.
    EXPECT_EQ(data, std::string("Ann <B>\0", 8));
    RegCloseKey(key);
}

TEST_F(ProfileTest, AValueOfAnotherTypeReadsAsMissing)
{
    ASSERT_TRUE(WriteProfileString("Settings", "Number", "12"));
    // The text 12 is not converted to a number; the default 7 comes back.
    EXPECT_EQ(GetProfileInt("Settings", "Number", 7), 7);
    ASSERT_TRUE(WriteProfileInt("Settings", "Text", 12));
    EXPECT_EQ(GetProfileString("Settings", "Text", "dflt"), "dflt");
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(GetProfileBinary("Settings", "Text", bytes));
}

TEST_F(ProfileTest, DeletingEntriesAndSections)
{
    WriteProfileInt("Find", "a", 1);
    WriteProfileInt("Find", "b", 2);
    EXPECT_TRUE(DeleteProfileEntry("Find", "A"));
    EXPECT_EQ(GetProfileInt("Find", "a", 0), 0);
    EXPECT_EQ(GetProfileInt("Find", "b", 0), 2);
    // An empty section name must not be taken as the program key, which would wipe all sections; b
    // still reading 2 shows that it isn't.
    EXPECT_FALSE(DeleteProfileSection(""));
    EXPECT_EQ(GetProfileInt("Find", "b", 0), 2);
    EXPECT_TRUE(DeleteProfileSection("find"));
    EXPECT_EQ(GetProfileInt("Find", "b", 0), 0);
}

TEST_F(ProfileTest, TheProgramKeyCanBeRenamed)
{
    SetProfileKey("Other Co", "Prog");
    WriteProfileInt("S", "k", 3);
    EXPECT_EQ(GetAppRegistryKeyPath(), "Software\\Other Co\\Prog");
    // Renaming only changes where later calls look. The value stays under the old key, so it reads
    // as the default here and is still found by its full path. Setting the usual names again also
    // keeps this test from affecting later ones.
    SetProfileKey("Kelsim Software", "Tarvik");
    EXPECT_EQ(GetProfileInt("S", "k", 0), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Other Co\\Prog\\S", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace
