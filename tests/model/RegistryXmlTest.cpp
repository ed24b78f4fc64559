/*
 * Checks that a registry tree comes back unchanged from its XML form, and what remains in the
 * store and on disk when loading or saving fails. The tests fill keys through the registry calls
 * in a store of their own, write them to memory or into a scratch folder, load them again and
 * compare types and raw bytes. Loading replaces what the key held before, so leftovers and failed
 * loads are checked as well. The later tests cover the store file itself: its permissions, its
 * lock, the copy kept of a damaged file, and the rule that a failed save leaves the old target
 * intact.
 */
#include "RegistryXml.h"

#include "CodePage.h"
#include "File.h"
#include "Profile.h"
#include "RegistryKey.h"
#include "model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

class RegistryXmlTest : public ::testing::Test {
protected:
    // The order of these members matters. The scope refers to the store, so the store has to be
    // constructed before it and destroyed after it. Together they give each test an empty registry
    // of its own.
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CScratchFolder folder;

    // Writes into a memory file, so the exact text can be compared without going through the disk.
    static std::string Xml(HKEY key)
    {
        CMemFile file;
        WriteSettingsXml(key, file);
        return file.GetData();
    }

    static void SetString(HKEY key, const char* name, const std::string& text)
    {
        // The length counts the closing null, so an empty text is stored as one byte and differs
        // from a value with no bytes at all. ASSERT_EQ returns from this helper only, not from the
        // test that called it, and needs the void return type.
        ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)), ERROR_SUCCESS);
    }

    // Returns the stored bytes as they are, so the expected text of a REG_SZ value must include
    // its closing null. The checks are EXPECT_EQ because the ASSERT forms cannot be used in a
    // function that returns a value.
    static std::string Query(HKEY parent, const std::string& path, const char* name, DWORD expectedType)
    {
        CRegistryKey key(parent, path, KEY_READ);
        DWORD type = 0;
        std::string data;
        EXPECT_EQ(RegQueryValue(key.GetKey(), name, type, data), ERROR_SUCCESS) << path << " " << name;
        EXPECT_EQ(type, expectedType) << name;
        return data;
    }

    // The program's key with one value of each kind the file form has edge cases for.
    void FillProgramKey()
    {
        CRegistryKey settings(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(settings.Create("Software\\Kelsim Software\\Tarvik\\Settings"));
        SetString(settings.GetKey(), "Quote", "a<b&c\"d'e>");
        SetString(settings.GetKey(), "Empty", "");
        SetString(settings.GetKey(), "Umlaut", "Grüße €");
        // The largest DWORD, with all 32 bits set; a reader that went through a signed 32-bit
        // number would not get it back.
        const std::uint32_t max = 4294967295u;
        ASSERT_EQ(RegSetValueEx(settings.GetKey(), "Max", REG_DWORD, &max, 4), ERROR_SUCCESS);
        // Zero bytes of data: the value must still exist after a round trip, with its type.
        ASSERT_EQ(RegSetValueEx(settings.GetKey(), "NoBytes", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
        // 0x0a needs its leading zero in hex and 0xff has the top bit set, so the file must hold
        // "0aff", not "aff" or a sign-extended number.
        ASSERT_EQ(RegSetValueEx(settings.GetKey(), "Bytes", REG_BINARY, "\x0a\xff", 2), ERROR_SUCCESS);
        CRegistryKey deep(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(deep.Create("Software\\Kelsim Software\\Tarvik\\A\\B\\C"));
        // An empty name addresses the default value of the key. A and B hold no values themselves
        // and exist only as the way to C.
        SetString(deep.GetKey(), "", "default value");
    }
};

TEST_F(RegistryXmlTest, WritesTheExactPortableForm)
{
    FillProgramKey();
    CRegistryKey program(HKEY_CURRENT_USER, "Software\\Kelsim Software\\Tarvik", KEY_READ);
    // Subkeys come out by name, A before Settings although Settings was created first, while
    // values keep the order in which they were set. Empty and NoBytes have no data element, and
    // the type attribute alone tells them apart. Indentation and the CR LF line ends are part of
    // the comparison, so a change to the writer's layout shows up here.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<tarvik-settings version=\"1\">\r\n"
        "\t<key name=\"A\">\r\n"
        "\t\t<key name=\"B\">\r\n"
        "\t\t\t<key name=\"C\">\r\n"
        "\t\t\t\t<value name=\"\" type=\"1\">\r\n"
        "\t\t\t\t\t<data>default value</data>\r\n"
        "\t\t\t\t</value>\r\n"
        "\t\t\t</key>\r\n"
        "\t\t</key>\r\n"
        "\t</key>\r\n"
        "\t<key name=\"Settings\">\r\n"
        "\t\t<value name=\"Quote\" type=\"1\">\r\n"
        "\t\t\t<data>a&lt;b&amp;c&quot;d&apos;e&gt;</data>\r\n"
        "\t\t</value>\r\n"
        "\t\t<value name=\"Empty\" type=\"1\">\r\n"
        "\t\t</value>\r\n"
        "\t\t<value name=\"Umlaut\" type=\"1\">\r\n"
        "\t\t\t<data>Grüße €</data>\r\n"
        "\t\t</value>\r\n"
        "\t\t<value name=\"Max\" type=\"4\">\r\n"
        "\t\t\t<data>4294967295</data>\r\n"
        "\t\t</value>\r\n"
        "\t\t<value name=\"NoBytes\" type=\"3\">\r\n"
        "\t\t</value>\r\n"
        "\t\t<value name=\"Bytes\" type=\"3\">\r\n"
        "\t\t\t<data>0aff</data>\r\n"
        "\t\t</value>\r\n"
        "\t</key>\r\n"
        "</tarvik-settings>\r\n";
    EXPECT_EQ(Xml(program.GetKey()), expected);
}

TEST_F(RegistryXmlTest, TheFileIsUtf8WhateverTheAnsiCodePage)
{
    CCodePageScope cp(CP_WINDOWS_1252);
    CRegistryKey key(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.Create("K"));
    SetString(key.GetKey(), "v", "\xE9\x80");  // é and the euro sign in 1252
    const std::string xml = Xml(HKEY_CURRENT_USER);
    // The two input bytes become two and three bytes: E9 turns into C3 A9, and 80 turns into E2 82
    // AC.
    EXPECT_NE(xml.find("<data>\xC3\xA9\xE2\x82\xAC</data>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Windows-1252"), std::string::npos);

    const std::string path = folder.File("Tarvik-Settings.xml");
    ASSERT_TRUE(SaveSettingsToXml(HKEY_CURRENT_USER, path));
    ASSERT_TRUE(LoadSettingsFromXml(HKEY_CURRENT_USER, path));
    // Loading converts back to the code page in force, which gives two bytes and the null. The
    // explicit length 3 is needed because a string built from the literal alone would stop at the
    // null.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "K", "v", REG_SZ), std::string("\xE9\x80\0", 3));
}

TEST_F(RegistryXmlTest, EveryValueComesBackUnchanged)
{
    FillProgramKey();
    CRegistryKey list(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(list.Create("Software\\Kelsim Software\\Tarvik\\Lists"));
    ASSERT_TRUE(list.WriteStringList("Recent", {"one", "two"}));
    // Outer spaces are easily lost when an XML reader trims text, so this value has some on both
    // sides.
    SetString(list.GetKey(), "Spaces", "  padded  ");
    const std::string path = folder.File("Tarvik-Settings.xml");
    // This handle stays open across the load, which empties and refills the key behind it, and is
    // closed at the end of the test.
    HKEY program = GetAppRegistryKey();
    ASSERT_TRUE(SaveSettingsToXml(program, path));

    // A leftover of an earlier run is wiped before the load.
    SetString(program, "Leftover", "x");
    ASSERT_TRUE(LoadSettingsFromXml(program, path));
    const std::string base = "Software\\Kelsim Software\\Tarvik";
    // Ten characters and the closing null make 11. The umlaut line uses sizeof instead, which
    // counts the UTF-8 bytes and one null.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "Quote", REG_SZ), std::string("a<b&c\"d'e>\0", 11));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "Empty", REG_SZ), std::string("\0", 1));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "Umlaut", REG_SZ), std::string("Grüße €\0", sizeof "Grüße €"));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "Max", REG_DWORD), std::string(4, '\xFF'));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "NoBytes", REG_BINARY), "");
    // Binary data gets no closing null, so exactly the two bytes return.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Settings", "Bytes", REG_BINARY), "\x0a\xff");
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\A\\B\\C", "", REG_SZ), std::string("default value\0", 14));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, base + "\\Lists", "Spaces", REG_SZ), std::string("  padded  \0", 11));
    std::vector<std::string> recent;
    CRegistryKey lists(HKEY_CURRENT_USER, base + "\\Lists", KEY_READ);
    EXPECT_TRUE(lists.ReadStringList("Recent", recent));
    EXPECT_EQ(recent, (std::vector<std::string>{"one", "two"}));
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(RegQueryValue(program, "Leftover", type, data), ERROR_FILE_NOT_FOUND);
    RegCloseKey(program);
}

TEST_F(RegistryXmlTest, ReadingIsLenientWithForeignFiles)
{
    const std::string path = folder.File("Tarvik-Settings.xml");
    // Declared in Windows-1252, with elements and types the reader skips and damaged values it drops.
    ASSERT_TRUE(CScratchFolder::Write(path,
        "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
        "<tarvik-settings version=\"7\">\n"
        "<!-- a comment --><other><value name=\"Hidden\" type=\"1\"><data>no</data></value></other>\n"
        "<key name=\"S\">\n"
        "  <value name=\"Name\" type=\"1\"><data>Caf\xE9</data></value>\n"
        "  <value name=\"Odd\" type=\"3\"><data>0a1</data></value>\n"
        "  <value name=\"NotHex\" type=\"3\"><data>zz</data></value>\n"
        "  <value name=\"Neg\" type=\"4\"><data>-1</data></value>\n"
        "  <value name=\"Junk\" type=\"4\"><data>12abc</data></value>\n"
        "  <value name=\"Expand\" type=\"2\"><data>%PATH%</data></value>\n"
        "  <value name=\"NoData\" type=\"1\"/>\n"
        "  <key name=\"a\\b\"/>\n"
        "</key>\n"
        "</tarvik-settings>\n"));
    // Version 7 in the root element does not stop the load.
    ASSERT_TRUE(LoadSettingsFromXml(HKEY_CURRENT_USER, path));
    // The byte E9 is read by the encoding the file declares and stored as the two UTF-8 bytes of
    // é.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "S", "Name", REG_SZ), std::string("Café\0", sizeof "Café"));
    // Hex digits are taken in pairs: "0a1" gives the byte 0a, and the single digit left over is
    // dropped.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "S", "Odd", REG_BINARY), "\x0a");
    // A minus sign is accepted and wraps around, so -1 becomes 4294967295, four bytes of FF.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "S", "Neg", REG_DWORD), std::string(4, '\xFF'));
    // A string value without a data element loads as an empty text, which is how the writer saves
    // one.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "S", "NoData", REG_SZ), std::string("\0", 1));
    CRegistryKey s(HKEY_CURRENT_USER, "S", KEY_READ);
    // These are left out altogether, not stored as empty or zero: "zz" has no hex digits, "12abc"
    // has text after the number, and type 2 is not among the types read.
    for (const char* dropped : {"NotHex", "Junk", "Expand"})
        EXPECT_FALSE(s.HasValue(dropped)) << dropped;
    CRegistryKey hidden(HKEY_CURRENT_USER, KEY_READ);
    EXPECT_FALSE(hidden.Open("Hidden"));
    std::set<std::string> names;
    // Only S may appear at the top, so the element named other has left no key behind.
    ASSERT_TRUE(CRegistryKey(HKEY_CURRENT_USER, "", KEY_READ).EnumSubkeys(names));
    EXPECT_EQ(names, (std::set<std::string>{"S"}));
}

TEST_F(RegistryXmlTest, AMissingOrBrokenFileLeavesTheKeyEmpty)
{
    CRegistryKey key(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    // The key exists before the load, so an empty result shows that the old content is removed
    // even if the file cannot be opened.
    ASSERT_TRUE(key.Create("K"));
    std::string error;
    EXPECT_FALSE(LoadSettingsFromXml(HKEY_CURRENT_USER, folder.File("none.xml"), &error));
    EXPECT_FALSE(error.empty());
    // Starts at 1 so that a query which never filled it in would fail the check below.
    DWORD subKeys = 1;
    RegQueryInfoKey(HKEY_CURRENT_USER, &subKeys, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(subKeys, 0u);

    const std::string broken = folder.File("broken.xml");
    // The elements are never closed, so parsing fails at the end of the file, and the message has
    // to name that file.
    ASSERT_TRUE(CScratchFolder::Write(broken, "<tarvik-settings><key name=\"x\">"));
    error.clear();
    EXPECT_FALSE(LoadSettingsFromXml(HKEY_CURRENT_USER, broken, &error));
    EXPECT_NE(error.find("broken.xml"), std::string::npos) << error;
    const std::string wrongRoot = folder.File("wrong.xml");
    // Well-formed XML is not enough; the root element must have the expected name.
    ASSERT_TRUE(CScratchFolder::Write(wrongRoot, "<settings><key name=\"x\"/></settings>"));
    EXPECT_FALSE(LoadSettingsFromXml(HKEY_CURRENT_USER, wrongRoot, &error));
}

TEST_F(RegistryXmlTest, TheStoreFileRoundTripsThroughItsFolder)
{
    FillProgramKey();
    // None of the folders below the scratch folder exist yet, so the save has to create them. Both
    // the folder and the file must end up open to their owner alone.
    const std::string path = folder.Path() + "/config/Kelsim/Tarvik/registry.xml";
    std::string error;
    ASSERT_TRUE(SaveRegistryStore(path, &error)) << error;
    EXPECT_EQ(std::filesystem::status(folder.Path() + "/config/Kelsim").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string saved = CScratchFolder::Read(path);

    CRegistryStore fresh;
    // From here on HKEY_CURRENT_USER refers to the fresh store, so the values found below can only
    // have come from the file.
    CRegistryStoreScope freshScope(fresh);
    ASSERT_TRUE(LoadRegistryStore(path, &error)) << error;
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Kelsim Software\\Tarvik\\Settings", "Max", REG_DWORD), std::string(4, '\xFF'));
    // The store file is exactly the XML form of HKEY_CURRENT_USER, so writing the loaded tree
    // again must give the same bytes.
    EXPECT_EQ(Xml(HKEY_CURRENT_USER), saved);

    // First run: no folder, no file, an empty store and no error.
    CRegistryStore empty;
    CRegistryStoreScope emptyScope(empty);
    // A missing file counts as success here, unlike in LoadSettingsFromXml, and loading must not
    // create the folder.
    EXPECT_TRUE(LoadRegistryStore(folder.Path() + "/nowhere/registry.xml", &error));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/nowhere"));
}

TEST_F(RegistryXmlTest, SavingWaitsForTheLockOfAnotherInstance)
{
    FillProgramKey();
    const std::string path = folder.File("registry.xml");
    // Another instance's lock: a separate open of the lock file, which flock treats as another owner.
    const int other = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // A plain bool is enough because it is read only after join, which orders the thread's write
    // before that read.
    bool saved = false;
    // The save blocks until the lock is free, so it needs a thread of its own while this one holds
    // the lock.
    std::thread saver([&] { saved = SaveRegistryStore(path); });
    // Gives the saver time to reach the lock. If the thread starts late, the file is still
    // missing, so a slow machine cannot make the next check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(path));  // cannot have been written while the lock is held
    ::close(other);
    // Closing the descriptor released the lock, since no other descriptor shares that open; the
    // saver can now finish.
    saver.join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(RegistryXmlTest, ADamagedStoreFileIsKeptAside)
{
    const std::string path = folder.File("registry.xml");
    // Cut off inside an attribute, as a half-written file would be.
    const std::string damaged = "<tarvik-settings><key name=\"half";
    ASSERT_TRUE(CScratchFolder::Write(path, damaged));
    std::string error;
    EXPECT_FALSE(LoadRegistryStore(path, &error));
    EXPECT_NE(error.find("registry.xml.damaged"), std::string::npos) << error;
    // The bytes are kept unchanged under the new name, so the settings could still be recovered by
    // hand, and the error message tells where they are.
    EXPECT_EQ(CScratchFolder::Read(path + ".damaged"), damaged);
    // The next save writes a new file and leaves the damaged one alone.
    ASSERT_TRUE(SaveRegistryStore(path, &error)) << error;
    EXPECT_EQ(CScratchFolder::Read(path + ".damaged"), damaged);
}

TEST_F(RegistryXmlTest, AFailedRenameLeavesTheTargetAsItWas)
{
    FillProgramKey();
    // The target is a folder that is not empty, so the rename over it fails even for root.
    const std::string target = folder.File("registry.xml");
    std::filesystem::create_directory(target);
    ASSERT_TRUE(CScratchFolder::Write(target + "/inside", "keep"));
    std::string error;
    // The new content is complete before the rename, so a failure at that last step must leave the
    // target and its content alone.
    EXPECT_FALSE(SaveSettingsToXml(HKEY_CURRENT_USER, target, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(CScratchFolder::Read(target + "/inside"), "keep");
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    // The one entry is the target folder. A temporary file beside it would make two, and so would
    // a lock file, so SaveSettingsToXml must leave neither.
    EXPECT_EQ(entries, 1);
}

TEST_F(RegistryXmlTest, AFailedWriteLeavesTheOldFileByteIdentical)
{
    FillProgramKey();
    const std::string path = folder.File("registry.xml");
    // These 74 bytes are written before the limit is set and differ from what the save would
    // produce, so a partly replaced file would be noticed.
    const std::string old = "<?xml version=\"1.0\"?>\r\n<tarvik-settings version=\"1\">\r\n</tarvik-settings>\r\n";
    ASSERT_TRUE(CScratchFolder::Write(path, old));

    // A file-size limit below the new file's size makes the write itself fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the save can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    // The filled tree needs far more than 200 bytes.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is kept and checked later, so the limit and the signal handler are restored
    // first. Otherwise the limit would also apply to files the test program writes afterwards.
    const bool saved_ok = SaveRegistryStore(path, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(CScratchFolder::Read(path), old);
}

}  // namespace
