/*
 * Tests reading, creating and editing Windows shortcut files. CLinkBuilder assembles link bytes
 * part by part, so ParseShellLink can be checked against input that CreateShortcut did not write,
 * including truncated and damaged forms. The file-based tests put links in a CScratchFolder and go
 * through CreateShortcut, ReadShortcut and SetShortcutDescription. Parts must be appended in file
 * order, and the header flags must match them, because the format has no tags that tell which
 * strings follow.
 */
#include "ShellLink.h"

#include "CodePage.h"
#include "model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds link files the way the Windows shell writes them.
class CLinkBuilder {
public:
    std::string bytes;

    // Numbers are stored low byte first, whatever the byte order of the machine running the test.
    void Word(std::uint16_t v)
    {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    void DWord(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Writes the fixed 0x4C bytes that start a link: size, 16-byte class id, flags and the
    // remaining fields. The class id therefore starts at offset 4, and the next part at 0x4C.
    void Header(std::uint32_t flags)
    {
        DWord(0x4C);
        bytes.append("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
        DWord(flags);
        DWord(0x20);             // attributes
        bytes.append(24, '\x11');  // times
        DWord(1234);             // size
        DWord(0);
        DWord(1);
        bytes.append(12, '\0');
    }
    void IdList()
    {
        // The list size counts the item and the terminal word, 20 + 2; the item size counts its
        // own two bytes, 2 + 18.
        Word(22);
        Word(20);  // one item of 20 bytes
        bytes.append(18, '\x5A');
        Word(0);  // terminal
    }
    // LinkInfo with an 8-bit local base path (1252) and, when given, a network share.
    void LinkInfo(const std::string& localBase, const std::string& netName, const std::string& suffix)
    {
        // The block starts with its 0x1C-byte header, filled with zeros. The offsets put into it
        // count from the start of the block, so each is taken from info.size() just before its
        // part is appended.
        std::string info(0x1C, '\0');
        auto put = [&info](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                info[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        std::uint32_t flags = 0;
        if (!localBase.empty()) {
            flags |= 1;
            put(12, static_cast<std::uint32_t>(info.size()));
            info.append("\x11\x00\x00\x00\x03\x00\x00\x00\x78\x56\x34\x12\x10\x00\x00\x00\x00", 17);
            put(16, static_cast<std::uint32_t>(info.size()));
            info += localBase;
            info.push_back('\0');
        }
        if (!netName.empty()) {
            flags |= 2;
            put(20, static_cast<std::uint32_t>(info.size()));
            std::string net(0x14, '\0');
            net[8] = 0x14;  // net name offset
            net += netName;
            net.push_back('\0');
            // Only the low byte of the size is set, so the network block must stay below 256
            // bytes.
            net[0] = static_cast<char>(net.size());
            info += net;
        }
        // The suffix and its NUL are written even when the suffix is empty, so its offset always
        // points inside the block.
        put(24, static_cast<std::uint32_t>(info.size()));
        info += suffix;
        info.push_back('\0');
        put(0, static_cast<std::uint32_t>(info.size()));
        put(4, 0x1C);
        put(8, flags);
        bytes += info;
    }
    // The count is in UTF-16 units, not bytes, and no NUL follows; "Plan" takes 2 + 2 * 4 = 10
    // bytes.
    void String(const std::u16string& text)
    {
        Word(static_cast<std::uint16_t>(text.size()));
        for (char16_t c : text)
            Word(static_cast<std::uint16_t>(c));
    }
    void AnsiString(const std::string& text)
    {
        Word(static_cast<std::uint16_t>(text.size()));
        bytes += text;
    }
    void ExtraData()
    {
        // The size counts itself: four values of 4 bytes make 16. With the terminal block the part
        // is 20 bytes long, a number the tests below subtract.
        DWord(16);
        DWord(0xA0000009);  // a property block the reader does not need
        DWord(0xDEADBEEF);
        DWord(0xCAFEF00D);
        DWord(0);  // terminal block
    }
};

// A shortcut like the ones older versions left in a data folder: item ids, an 8-bit local path,
// Unicode description, relative path and working folder, and extra data.
std::string WindowsShortcut(const std::u16string& description)
{
    CLinkBuilder b;
    // Bits 0x1 and 0x2 announce the id list and LinkInfo, 0x4, 0x8 and 0x10 the description,
    // relative path and working folder, and 0x80 makes these strings UTF-16. The path in LinkInfo
    // stays 8-bit regardless.
    b.Header(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x80);
    b.IdList();
    b.LinkInfo("C:\\Outlines\\Caf\xE9.otl", "", "");
    b.String(description);
    b.String(u".\\Caf\u00e9.otl");
    b.String(u"C:\\Outlines");
    b.ExtraData();
    return b.bytes;
}

TEST(ShellLink, ReadsWhatTheWindowsShellWrites)
{
    CShellLinkData data;
    ASSERT_EQ(ParseShellLink(WindowsShortcut(u"Plan <<no sync>> \u2713"), data), S_OK);
    EXPECT_EQ(data.target, "C:\\Outlines\\Café.otl");
    EXPECT_EQ(data.description, "Plan <<no sync>> ✓");

    // 8-bit strings (no Unicode flag) are in the Windows code page.
    CLinkBuilder ansi;
    ansi.Header(0x2 | 0x4);
    ansi.LinkInfo("C:\\a.otl", "", "");
    ansi.AnsiString("Caf\xE9 <<delete from palm>>");
    ansi.DWord(0);
    ASSERT_EQ(ParseShellLink(ansi.bytes, data), S_OK);
    EXPECT_EQ(data.target, "C:\\a.otl");
    EXPECT_EQ(data.description, "Café <<delete from palm>>");
}

TEST(ShellLink, PrefersTheNetworkForm)
{
    CLinkBuilder b;
    b.Header(0x2);
    // Both forms are present, so the result shows which one wins. The share has no trailing
    // backslash and the suffix no leading one; the reader has to add it.
    b.LinkInfo("Z:\\Outlines\\Plan.otl", "\\\\server\\share", "Outlines\\Plan.otl");
    b.DWord(0);
    CShellLinkData data;
    ASSERT_EQ(ParseShellLink(b.bytes, data), S_OK);
    EXPECT_EQ(data.target, "\\\\server\\share\\Outlines\\Plan.otl");
    EXPECT_EQ(data.description, "");
}

TEST(ShellLink, EveryTruncationIsRejectedWithoutReadingPastTheBytes)
{
    const std::string whole = WindowsShortcut(u"Plan");
    // Everything up to the end of the description is needed; what follows is optional to the reader.
    const std::size_t needed = whole.size() - (2 + 2 * 10) - (2 + 2 * 11) - 20;
    for (std::size_t n = 0; n < needed; ++n) {
        // A copy of exactly n bytes, so that ASan sees any read past them.
        std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        CShellLinkData data;
        EXPECT_EQ(ParseShellLink(std::string_view(cut.data(), cut.size()), data), SHELLLINK_E_BAD_FORMAT) << n;
    }
}

TEST(ShellLink, DamagedFieldsAreRejected)
{
    CShellLinkData data;
    std::string wrongClass = WindowsShortcut(u"x");
    // Offset 4 is the first byte of the class id.
    wrongClass[4] = '\x02';
    EXPECT_EQ(ParseShellLink(wrongClass, data), SHELLLINK_E_BAD_FORMAT);

    // Offsets and sizes that point outside their block.
    CLinkBuilder b;
    b.Header(0x2);
    b.LinkInfo("C:\\a.otl", "", "");
    b.DWord(0);
    // There is no id list here, so LinkInfo directly follows the header. The fields are the block
    // size, the header size and the offsets of the local path and the suffix.
    const std::size_t info = 0x4C;
    for (std::size_t field : {info + 0, info + 4, info + 16, info + 24}) {
        std::string bad = b.bytes;
        // The low two bytes become 0xFFF0, or 65520, far beyond a block of 55 bytes.
        bad[field] = '\xF0';
        bad[field + 1] = '\xFF';
        EXPECT_EQ(ParseShellLink(bad, data), SHELLLINK_E_BAD_FORMAT) << field;
    }
    // A local path without its terminating NUL inside the block.
    std::string unterminated = b.bytes;
    // The explicit length of 9 keeps the NUL in the search string. The position found is the start
    // of the path, so its NUL is 8 bytes further on.
    const std::size_t nul = unterminated.find(std::string("C:\\a.otl\0", 9));
    ASSERT_NE(nul, std::string::npos);
    unterminated[nul + 8] = 'x';
    // The zero bytes of the terminal block still follow, so a reader that searches past the end of
    // LinkInfo would find a NUL and wrongly accept the path.
    unterminated[nul + 9] = 'y';  // the suffix's NUL too
    EXPECT_EQ(ParseShellLink(unterminated, data), SHELLLINK_E_BAD_FORMAT);
}

TEST(ShellLink, CreateWritesALinkThatReadsBack)
{
    CScratchFolder folder;
    const std::string link = folder.File("Plan.lnk");
    const std::string target = "/home/u/Documents/Grüße.otl";
    ASSERT_EQ(CreateShortcut(target, link, "Grüße <<no sync>>"), S_OK);
    std::string readTarget = "unchanged", description = "unchanged";
    ASSERT_EQ(ReadShortcut(link, readTarget, description), S_OK);
    EXPECT_EQ(readTarget, target);
    EXPECT_EQ(description, "Grüße <<no sync>>");

    // Writing over an existing link must also replace the old description with an empty one.
    ASSERT_EQ(CreateShortcut(target, link, ""), S_OK);
    ASSERT_EQ(ReadShortcut(link, readTarget, description), S_OK);
    EXPECT_EQ(description, "");

    // A failed read has to leave both output strings as they were.
    readTarget = description = "unchanged";
    EXPECT_EQ(ReadShortcut(folder.File("missing.lnk"), readTarget, description), SHELLLINK_E_FILE_NOT_FOUND);
    EXPECT_EQ(readTarget, "unchanged");
    EXPECT_EQ(description, "unchanged");
}

TEST(ShellLink, SetDescriptionChangesOnlyTheDescriptionAndKeepsTheTime)
{
    CScratchFolder folder;
    const std::string link = folder.File("Plan.lnk");
    const std::string original = WindowsShortcut(u"Plan");
    ASSERT_TRUE(CScratchFolder::Write(link, original));
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to a value that
    // a fresh write could not produce.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, 0), 0);

    ASSERT_EQ(SetShortcutDescription(link, "Plan <<no sync>>"), S_OK);
    const std::string updated = CScratchFolder::Read(link);
    const std::u16string newDescription = u"Plan <<no sync>>";
    // This is where the description's count word begins. The text before it and the text after it
    // are compared separately, since the new description of 16 characters shifts the rest by 24
    // bytes.
    const std::size_t at = original.size() - (2 + 2 * 10) - (2 + 2 * 11) - 20 - (2 + 2 * 4);
    EXPECT_EQ(updated.substr(0, at), original.substr(0, at));
    EXPECT_EQ(updated.substr(at + 2 + 2 * newDescription.size()), original.substr(at + 2 + 2 * 4));
    std::string target, description;
    ASSERT_EQ(ReadShortcut(link, target, description), S_OK);
    EXPECT_EQ(description, "Plan <<no sync>>");
    struct stat st;
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // Removing the description clears its flag.
    ASSERT_EQ(SetShortcutDescription(link, ""), S_OK);
    ASSERT_EQ(ReadShortcut(link, target, description), S_OK);
    EXPECT_EQ(description, "");
    EXPECT_EQ(target, "C:\\Outlines\\Café.otl");
}

TEST(ShellLink, FailuresAreShownWithTheirCodes)
{
    std::vector<std::string> messages;
    // The handler refers to the local vector, so it has to be replaced before the vector goes out
    // of scope.
    SetShellLinkMessageHandler([&](const std::string& m) { messages.push_back(m); });
    CScratchFolder folder;
    const std::string missing = folder.File("missing.lnk");
    EXPECT_EQ(SetShortcutDescription(missing, "x"), SHELLLINK_E_FILE_NOT_FOUND);
    EXPECT_EQ(CreateShortcut("", folder.File("a.lnk"), "x"), E_INVALIDARG);
    const std::string noFolder = folder.File("no/such/folder/a.lnk");
    // Missing parent folders are not created; saving fails instead.
    EXPECT_EQ(CreateShortcut("/t.otl", noFolder, "x"), E_FAIL);
    const std::string notALink = folder.File("text.lnk");
    ASSERT_TRUE(CScratchFolder::Write(notALink, "not a link"));
    EXPECT_EQ(SetShortcutDescription(notALink, "x"), SHELLLINK_E_BAD_FORMAT);
    // A file that cannot be parsed as a link must not be rewritten.
    EXPECT_EQ(CScratchFolder::Read(notALink), "not a link");
    SetShellLinkMessageHandler({});

    // One message per failed call, in call order, each with the returned code in hexadecimal.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Failed to load shortcut (80070002): '" + missing + "'");
    EXPECT_EQ(messages[1], "Unable to set path (80070057) ''");
    EXPECT_EQ(messages[2], "Failed to save shortcut (80004005): '" + noFolder + "', '/t.otl'");
    EXPECT_EQ(messages[3], "Failed to load shortcut (8007000B): '" + notALink + "'");
}

}  // namespace
