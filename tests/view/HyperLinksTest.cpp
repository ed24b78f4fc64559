// Finding links in item texts, and opening them and the program's own addresses and files without a
// shell.

#include "DesktopOpen.h"
#include "HyperLinks.h"
#include "LinkOpener.h"
#include "ViewStringIds.h"
#include "ViewTestSupport.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The scanning tests run the link finder over short texts and check which links it finds, where
// they lie in characters and in bytes, and which range queries hit them. The opening tests go
// through a fixture that puts a recorder in place of the desktop's URL opener and scripts the
// answers to prompts, so no browser or program starts. Each such test calls an opening function,
// then compares its result, the recorded URLs and the prompts asked. A refusal before the desktop
// is reached therefore shows as an empty `opened`, while a desktop failure leaves a URL there.
std::vector<std::string> LinkTexts(const std::string& text)
{
    CHyperLinkLocations links;
    links.ScanLinks(text);
    std::vector<std::string> found;
    for (const CHyperLinkPosition& link : links)
        found.push_back(link.text);
    return found;
}

}  // namespace

TEST(HyperLinksTest, ScansLinksByPrefixAndLinkCharacters)
{
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    // Scheme case is ignored when matching but kept in the result. Quotes, angle brackets, braces,
    // tabs, spaces and line ends stop a link, as the rows below show.
    const Case cases[] = {
        {"see http://example.com/a.", {"http://example.com/a"}},            // a sentence's full stop stays outside
        {"see http://example.com/a..", {"http://example.com/a."}},          // only one full stop is dropped
        {"HTTPS://X.org and Mailto:me@x.org", {"HTTPS://X.org", "Mailto:me@x.org"}},
        {"www.example.com has no prefix", {}},
        {"a\"http://q\"<ftp://r>{file:/s}", {"http://q", "ftp://r", "file:/s"}},
        {"tab\thttp://a\tb http://c\r\nd", {"http://a", "http://c"}},
        {"evernote:/x evernote://y", {"evernote://y"}},
        {"wordhttp://z", {"http://z"}},                                     // a prefix inside a word starts a link
        {"mailto: x", {"mailto:"}},                                         // a bare prefix is a link of itself
        {"file:\\\\server\\share", {"file:\\\\server\\share"}},
        {"outlook:inbox/\xC3\xA9t\xC3\xA9 ok", {"outlook:inbox/\xC3\xA9t\xC3\xA9"}},  // bytes >= 0x80 continue a link
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkTexts(c.text), c.links) << c.text;
}

TEST(HyperLinksTest, PositionsCountCharactersAndBytes)
{
    CHyperLinkLocations links;
    // Each of the two accented letters is one character but two bytes, so the link starts at
    // character 2 + 1 = 3 and at byte 4 + 1 = 5. Its ten ASCII bytes fill offsets 5 to 14.
    const std::string text = "\xC3\xA9\xC3\xA9 http://a.b x";
    links.ScanLinks(text);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].charIndex, 3);
    EXPECT_EQ(links[0].byteOffset, 5);
    EXPECT_EQ(links[0].byteLength, 10);

    // A lookup by offset treats the link as half-open: byte 14 is its last, and 15 already misses.
    EXPECT_EQ(links.FindByByteOffset(4), -1);
    EXPECT_EQ(links.FindByByteOffset(5), 0);
    EXPECT_EQ(links.FindByByteOffset(14), 0);
    EXPECT_EQ(links.FindByByteOffset(15), -1);
    EXPECT_EQ(links.FindByCharIndex(3), 0);
    EXPECT_EQ(links.FindByCharIndex(2), -1);
    EXPECT_TRUE(links.IntersectsByteRange(0, 5));
    EXPECT_TRUE(links.IntersectsByteRange(15, 20));  // ends touch
    EXPECT_FALSE(links.IntersectsByteRange(16, 20));

    // Only links that start inside the character range are found; their end may lie beyond it.
    links.ScanLinks(text, 0, 3);
    // The link starts at character 3, so the upper bound 3 is included. The count stays at one
    // because a scan replaces the earlier results.
    EXPECT_EQ(links.size(), 1u);
    links.ScanLinks(text, 4, 20);
    EXPECT_TRUE(links.empty());
    // A negative start finds nothing, although the link lies below the upper bound.
    links.ScanLinks(text, -1, 20);
    EXPECT_TRUE(links.empty());
}

class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("tarvik-links-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The callback captures the fixture and reads `openResult` at each call, so a test can
        // change the desktop's answer midway.
        SetDesktopUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openResult;
        });
    }
    void TearDown() override
    {
        // The callback must go before the fixture does, or it would hold a dangling `this`.
        SetDesktopUrlOpener({});
        std::filesystem::remove_all(folder);
    }
    std::string MakeFile(const std::string& name, bool executable)
    {
        const std::filesystem::path path = folder / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its permissions change or a test opens it.
        std::ofstream(path) << "x";
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        return path.string();
    }

    std::filesystem::path folder;
    std::vector<QUrl> opened;
    bool openResult = true;
    CPromptScript prompt;
    // Declared after `prompt`, so it is destroyed first and never outlives the script it refers
    // to.
    CPromptScope promptScope{prompt};
};

TEST_F(LinkOpenerTest, FileLinksNameLocalPaths)
{
    // Percent escapes are decoded once: `%20` becomes a space and `%25` a plain `%`.
    EXPECT_EQ(LinkLocalPath("file:///home/a%20b/c%25d.txt"), "/home/a b/c%d.txt");
    EXPECT_EQ(LinkLocalPath("FILE:/tmp/x"), "/tmp/x");
    EXPECT_EQ(LinkLocalPath("file:\\dir\\name"), "/dir/name");
    EXPECT_EQ(LinkLocalPath("http://example.com"), "");
}

TEST_F(LinkOpenerTest, OpensUrlsAndDocumentsAsOneArgument)
{
    // The semicolon and spaces would split a shell command; the recorded URL must give back the
    // whole path.
    const std::string document = MakeFile("notes; rm -rf x.txt", false);
    EXPECT_TRUE(OpenLinkTarget("http://example.com/?q=a;b"));
    EXPECT_TRUE(OpenLinkTarget("file://" + document));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "http://example.com/?q=a;b");
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), document);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(LinkOpenerTest, ProgramsRunOnlyWhenConfirmed)
{
    const std::string program = MakeFile("tool", true);
    // This file has no execute bit, so its name alone must mark it as a program, while `tool` has
    // only the bit.
    const std::string script = MakeFile("setup.sh", false);
    EXPECT_TRUE(IsProgramFile(program));
    EXPECT_TRUE(IsProgramFile(script));
    EXPECT_FALSE(IsProgramFile(MakeFile("plain.txt", false)));
    // A directory usually carries execute bits too, yet must not count as a program.
    EXPECT_FALSE(IsProgramFile(folder.string()));

    EXPECT_FALSE(OpenLinkTarget("file://" + program));  // the default answer is No
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(prompt.asked, std::vector<unsigned>{4101});
    EXPECT_NE(prompt.texts[0].find(program), std::string::npos);

    prompt.answers.push_back(PromptAnswer::yes);
    EXPECT_TRUE(OpenLinkTarget("file://" + script));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LinkOpenerTest, FailuresAreReported)
{
    EXPECT_FALSE(OpenLinkTarget("file://" + (folder / "missing.txt").string()));
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0], "Windows was not able to open the requested link.\nThe specified file was not found.");
    EXPECT_TRUE(opened.empty());

    openResult = false;
    EXPECT_FALSE(OpenLinkTarget("mailto:someone@example.com"));
    ASSERT_EQ(prompt.texts.size(), 2u);
    EXPECT_EQ(prompt.texts[1], "Windows was not able to open the requested link.\n");

    CHyperLinkLocations links;
    // Nothing was scanned, so index 0 is out of range and the call must return false.
    EXPECT_FALSE(links.OpenLink(0));
}

// The program's own addresses and files: what cannot be opened is said, with the address or the path.
TEST_F(LinkOpenerTest, AddressesAndFilesThatCannotBeOpenedAreNamed)
{
    const std::string page = "https://example.com/tarvik/support";
    const std::string log = MakeFile("SyncDiagLog.txt", false);
    const std::string missing = (folder / "never written.txt").string();
    struct Case {
        // The call is deferred so that it runs after the loop has set the desktop's answer and
        // cleared the records.
        std::function<bool()> open;
        bool started;        // what the desktop answers
        std::size_t tried;   // URLs handed to the desktop
        unsigned message;    // 0: none
        std::string named;   // the address or path the message names
    };
    const Case cases[] = {
        {[&] { return OpenWebAddressOrTell(page, "The page"); }, true, 1, 0, ""},
        {[&] { return OpenWebAddressOrTell(page, "The page"); }, false, 1, ViewStringId::idNoBrowser, page},
        {[&] { return OpenWebAddressOrTell("file:///bin/sh", "The page"); }, true, 0, ViewStringId::idNotWebAddress, "file:///bin/sh"},
        {[&] { return OpenWebAddressOrTell("javascript:alert(1)", "The page"); }, true, 0, ViewStringId::idNotWebAddress, "javascript:alert(1)"},
        {[&] { return OpenFileOrTell(log, "The log"); }, true, 1, 0, ""},
        {[&] { return OpenFileOrTell(log, "The log"); }, false, 1, ViewStringId::idNoFileViewer, log},
        {[&] { return OpenFileOrTell(missing, "The log"); }, true, 0, ViewStringId::idNoSuchFile, missing},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        openResult = c.started;
        opened.clear();
        prompt.asked.clear();
        prompt.texts.clear();
        EXPECT_EQ(c.open(), c.message == 0) << i;
        EXPECT_EQ(opened.size(), c.tried) << i;
        if (c.message == 0) {
            EXPECT_TRUE(prompt.asked.empty()) << i;
            // Without a message `prompt.texts` is empty, so the checks below must not index it.
            continue;
        }
        ASSERT_EQ(prompt.asked, std::vector<unsigned>{c.message}) << i;
        EXPECT_NE(prompt.texts[0].find(c.named), std::string::npos) << prompt.texts[0];
        // `rfind` from position 0 matches only at the start of the text. The first four rows are
        // web addresses and the rest files, so adding or moving rows means adjusting the 4.
        EXPECT_EQ(prompt.texts[0].rfind(i < 4 ? "The page could not be opened" : "The log could not be opened", 0), 0u)
            << prompt.texts[0];
    }

    // A file that would run is shown only when the user says so (the default answer is No).
    opened.clear();
    prompt.asked.clear();
    // The last row left `openResult` true, so false here comes from the unanswered prompt and not
    // from the desktop.
    EXPECT_FALSE(OpenFileOrTell(MakeFile("report.sh", false), "The exported file"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{4101});
}
