/*
 * Runs export, XML export and import jobs inside the test process and checks their exit codes, the
 * files they leave and the messages they print. SetUp puts a small outline and a template in a
 * temporary home; Run parses an argument list and passes the result to RunCommandLineJob with the
 * shared options. The tests then read the results back from disk, and SavedOutlineList shows what
 * an import recorded for the user. The tests expect code 0 for success, 1 for an unusable outline
 * or unknown user, 2 for a missing template, 3 for an unwritable output and 4 for an unusable
 * import source.
 */
#include "CommandLineJobs.h"

#include "AppTestSupport.h"
#include "CodePage.h"
#include "CommandLineInfo.h"
#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlineItem.h"
#include "PalmUserSource.h"
#include "RegistryStore.h"
#include "TarvikUserConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reports no Palm folder and no users, so the tests do not depend on what is installed on the
// machine and a name such as "Nobody" cannot match by chance.
class CNoPalmUsers : public IPalmUserSource {
public:
    std::string GetCoreFolder() override { return {}; }
    std::vector<CPalmDesktopUser> GetUsers() override { return {}; }
};

// A failed read is not reported here; the text searches in the calling test have to catch it.
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps control bytes and line ends exactly as given. The temporary stream is
    // closed at the end of this statement, so the file is complete before a job opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A private home and registry store per test, as a new process would have; jobs run in-process.
class CommandLineJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbers are depths: Beta at 1 lies under Alpha at 0, which makes Alpha a branch and
        // leaves Beta and Gamma as leaves.
        WriteTestOutline(home.File("plan.otl"), {{0, "Alpha", "first note"}, {1, "Beta", ""}, {0, "Gamma", ""}});
        WriteAll(home.File("simple.oxt"),
                 "[OPTIONS]\nOUTPUT=" + home.File("elsewhere.txt") +
                     "\n[HEADER]\ntitle=#TITLE#\n[LEAF_BEGIN]\nleaf #TEXT#\n[BRANCH_BEGIN]\nbranch #TEXT#\n");
        options.programFolder = home.File("program");
        // The options hold only a pointer, so palmUsers has to live as long as any job that uses
        // them.
        options.palmUsers = &palmUsers;
    }

    // May be called several times in one test; later jobs then see the files and the outline list
    // that earlier ones left.
    int Run(const std::vector<std::string>& arguments)
    {
        CTarvikCommandLineInfo info;
        info.ParseCommandLine(arguments);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void; the job
        // therefore runs even when this check fails.
        EXPECT_TRUE(info.IsJob());
        return RunCommandLineJob(info, options);
    }

    // The desktop user's outline list as the job left it on disk.
    COutlineEntries SavedOutlineList()
    {
        // Takes the first ".dat" file that loads. Directory order is not defined, so the result is
        // clear only while a single user's file is there. A missing folder throws and fails the
        // test; an empty list means that no file loaded or that the loaded one lists nothing.
        CTarvikUserConfig config;
        for (const auto& entry : std::filesystem::directory_iterator(home.DataHome() + "/Kelsim"))
            if (entry.path().extension() == ".dat" && config.LoadFile(entry.path().string()))
                return config.outlines;
        return COutlineEntries();
    }

    // Members are built from top to bottom and destroyed in reverse: storeScope is built from
    // store and ends before it, and palmUsers outlives the options that point to it.
    CTestHome home;
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CNoPalmUsers palmUsers;
    CJobOptions options;
};

TEST_F(CommandLineJobs, TemplateExportWritesOnlyTheOutputOfTheCommandLine)
{
    const std::string output = home.File("report.txt");
    // An unknown filter name does not fail the job: it ends with 0 and all three items are still
    // written.
    EXPECT_EQ(Run({"-export", home.File("plan.otl"), home.File("simple.oxt"), output, "-filter:No such filter"}), 0);
    const std::string text = ReadAll(output);
    // The template's lines end in a bare \n, the output's in \r\n.
    EXPECT_NE(text.find("title=plan\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("branch Alpha"), std::string::npos) << text;
    EXPECT_NE(text.find("leaf Beta"), std::string::npos) << text;
    EXPECT_NE(text.find("leaf Gamma"), std::string::npos) << text;
    // The template's OUTPUT is only a suggestion for a dialog; a job never writes there.
    EXPECT_FALSE(Exists(home.File("elsewhere.txt")));
}

// Each case has one fault and valid other arguments, so the code can come only from that fault.
// Each also has its own output name, so a file left by one case cannot be blamed on another.
TEST_F(CommandLineJobs, ExportFailuresGiveTheirExitCodes)
{
    WriteAll(home.File("broken.otl"), "<?xml version=\"1.0\"?>\n<tarvik-outline><head><title>x</ti");
    // The length 9 is needed because of the zero bytes; without it the string would end after the
    // first byte.
    WriteAll(home.File("broken-archive.otl"), std::string("\x05\x00\x00\x00\xff\xff\xff\xff\x7f", 9));
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string output;  // must not exist afterwards
    };
    const std::string plan = home.File("plan.otl");
    const std::string oxt = home.File("simple.oxt");
    const Case cases[] = {
        {{"-export", home.File("missing.otl"), oxt, home.File("a.txt")}, 1, home.File("a.txt")},
        {{"-export", home.File("broken.otl"), oxt, home.File("b.txt")}, 1, home.File("b.txt")},
        {{"-export", home.File("broken-archive.otl"), oxt, home.File("c.txt")}, 1, home.File("c.txt")},
        {{"-export", plan, home.File("missing.oxt"), home.File("d.txt")}, 2, home.File("d.txt")},
        {{"-export", plan, oxt, home.File("no/such/folder/e.txt")}, 3, home.File("no/such/folder/e.txt")},
        {{"-xmlexport", home.File("missing.otl"), home.File("f.xml")}, 1, home.File("f.xml")},
        {{"-xmlexport", home.File("broken.otl"), home.File("g.xml")}, 1, home.File("g.xml")},
        {{"-xmlexport", plan, home.File("no/such/folder/h.xml")}, 3, home.File("no/such/folder/h.xml")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.code) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_FALSE(Exists(c.output)) << c.output;
    }
}

// All three kinds of job are tried, since each reports a damaged input through its own call.
TEST_F(CommandLineJobs, MessagesShowTheControlCharactersOfADamagedFileAsEscapes)
{
    // The line a parse error quotes sets the terminal's title and clears its screen.
    const std::string hostile = "<?xml version=\"1.0\"?>\n<tarvik-outline>\x1b]0;owned\x07\x1b[2J<head><title>x</ti";
    // The same bytes are stored under two extensions because an import refuses ".otl" before it
    // would get to the parse error.
    WriteAll(home.File("hostile.otl"), hostile);
    WriteAll(home.File("hostile.xml"), hostile);
    const std::vector<std::string> jobs[] = {
        {"-xmlexport", home.File("hostile.otl"), home.File("out.xml")},
        {"-export", home.File("hostile.otl"), home.File("simple.oxt"), home.File("out.txt")},
        {"-import", home.File("hostile.xml"), home.File("target.otl")},
    };
    for (const std::vector<std::string>& job : jobs) {
        // Only one capture of standard error can be active, so each iteration must fetch the text
        // before the next one starts. The check in between is an EXPECT, which does not leave the
        // loop.
        testing::internal::CaptureStderr();
        EXPECT_NE(Run(job), 0) << job[0];
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << job[0] << ": " << printed;
        // Finds the first control byte that is not a tab or line end. The parameter is unsigned
        // because, with a signed char, bytes from 0x80 up would be negative and count as below
        // 0x20.
        const auto raw = std::find_if(printed.begin(), printed.end(), [](unsigned char c) {
            return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
        });
        EXPECT_EQ(raw, printed.end()) << job[0] << ": " << printed;
    }
}

// C1 controls as UTF-8 (U+009B, CSI) and as bare bytes (CSI, OSC ... ST) in the quoted line, beside text
// that must stay readable; in the 1252 code page, a bare byte in the name of a file given on the command line.
TEST_F(CommandLineJobs, MessagesShowC1ControlsOfADamagedFileAsEscapes)
{
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x9B2" would be read as one number too large for a char.
    const std::string hostile = "<?xml version=\"1.0\"?>\n<tarvik-outline>caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 "
                                "\xC2\x9B" "2J \x9B" "2J \x9D" "0;owned\x9C<head><title>x</ti";
    WriteAll(home.File("c1.otl"), hostile);
    WriteAll(home.File("c1.xml"), hostile);
    const std::string missing = home.File("gone\x9B" "2J.otl");
    // A C1 control that is valid UTF-8 is shown as one escape for each of its bytes, \xc2\x9b, and
    // a bare byte as a single \x9b, while the printable multi-byte characters around them stay
    // unchanged.
    const struct {
        unsigned codePage;
        std::vector<std::string> job;
        const char* shown;  // in the message as it is
    } cases[] = {
        {CP_UTF8,
         {"-xmlexport", home.File("c1.otl"), home.File("out.xml")},
         "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \\xc2\\x9b2J \\x9b2J \\x9d0;owned\\x9c"},
        {CP_UTF8,
         {"-import", home.File("c1.xml"), home.File("target.otl")},
         "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \\xc2\\x9b2J \\x9b2J \\x9d0;owned\\x9c"},
        {CP_WINDOWS_1252, {"-xmlexport", missing, home.File("out.xml")}, "gone\\x9b2J.otl"},
    };
    for (const auto& c : cases) {
        CCodePageScope codePage(c.codePage);
        testing::internal::CaptureStderr();
        EXPECT_NE(Run(c.job), 0) << c.job[0];
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.shown), std::string::npos) << c.job[0] << ": " << printed;
        // No byte 0x80-0x9F is left outside a UTF-8 character, and no such character is a C1 control.
        for (std::size_t i = 0; i < printed.size();) {
            // The loop header has no increment: DecodeUtf8At has to move i past the character it
            // decodes. ASSERT ends the test at bytes that are not UTF-8, where the loop might
            // otherwise never finish.
            char32_t character = 0;
            ASSERT_TRUE(DecodeUtf8At(printed, i, character)) << c.job[0] << ": " << printed;
            EXPECT_FALSE(character >= 0x80 && character <= 0x9F) << c.job[0] << ": " << printed;
        }
    }
}

// Checks the export by loading it again as an outline. The upper-case switch also shows that case
// does not matter in switch names.
TEST_F(CommandLineJobs, XmlExportWritesTheOutlineWithItsCategory)
{
    const std::string output = home.File("plan.xml");
    EXPECT_EQ(Run({"-XMLEXPORT", home.File("plan.otl"), output}), 0);
    const std::string text = ReadAll(output);
    EXPECT_NE(text.find("<tarvik-outline"), std::string::npos);
    COutline copy;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(copy, output, &error)) << error;
    // ASSERT, because GetItem(2) below needs the third item to exist.
    ASSERT_EQ(copy.GetItemCount(), 3);
    EXPECT_EQ(copy.GetItem(2)->GetText(), "Gamma");
    // The outline's category index 0 names the user's first category.
    EXPECT_FALSE(copy.outlineCategory.empty());
}

TEST_F(CommandLineJobs, ImportWritesTheTargetAndListsItOnce)
{
    // The upper-case extension must still be recognised as CSV.
    WriteAll(home.File("list.CSV"), "level,text\r\n1,First\r\n2,Second\r\n");
    const std::string target = home.File("imported.otl");
    EXPECT_EQ(Run({"-import", home.File("list.CSV"), target, "-category:Work", "-sync:0"}), 0);

    COutline imported;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(imported, target, &error)) << error;
    ASSERT_EQ(imported.GetItemCount(), 2);
    EXPECT_EQ(imported.GetItem(0)->GetText(), "First");
    EXPECT_EQ(imported.GetItem(1)->GetText(), "Second");
    EXPECT_EQ(imported.outlineCategory, "Work");

    COutlineEntries list = SavedOutlineList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, target);
    // "-sync:0" on the command line is stored the other way round, as noSync set to true.
    EXPECT_TRUE(list[0].noSync);
    const CGuid identity = list[0].outlineId;

    // Importing again (XML this time, over the same target) keeps the one entry and its identity.
    EXPECT_EQ(Run({"-import", target, target}), 4);  // an ".otl" file is no import source
    // Import goes by the extension, so the same bytes that would be refused as ".otl" are accepted
    // under ".xml".
    std::filesystem::copy_file(home.File("plan.otl"), home.File("plan.xml"));
    // "<desktop>" must select the same user as leaving out "-user" did in the first import;
    // otherwise the entry and its identity would not be found again.
    EXPECT_EQ(Run({"-import", home.File("plan.xml"), target, "-user:<desktop>"}), 0);
    ASSERT_TRUE(LoadOutlineFile(imported, target, &error)) << error;
    // Three items and not five: the second import replaced the two CSV items, and loading into a
    // used COutline replaces its content too.
    EXPECT_EQ(imported.GetItemCount(), 3);
    list = SavedOutlineList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].outlineId == identity);
}

// An import must fail as a whole: neither the target nor an entry in the outline list may remain.
TEST_F(CommandLineJobs, ImportFailuresWriteNothing)
{
    WriteAll(home.File("list.csv"), "text\nOne\n");
    WriteAll(home.File("notes.txt"), "One\n");
    WriteAll(home.File("bad.xml"), "<tarvik-outline><item");
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    const std::string target = home.File("target.otl");
    // The first three sources fail by extension, by absence and by content, all with 4. The last
    // two use a good CSV file, so the unknown user and the missing folder give their own codes.
    const Case cases[] = {
        {{"-import", home.File("notes.txt"), target}, 4},
        {{"-import", home.File("missing.csv"), target}, 4},
        {{"-import", home.File("bad.xml"), target}, 4},
        {{"-import", home.File("list.csv"), target, "-user:Nobody"}, 1},
        {{"-import", home.File("list.csv"), home.File("no/such/folder/t.otl")}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.code) << c.arguments[1] << " -> " << c.arguments[2];
        EXPECT_FALSE(Exists(target));
        EXPECT_FALSE(Exists(home.File("no/such/folder/t.otl")));
    }
    // This also covers the case with code 3, where the source was good and only writing failed:
    // the target must not be listed before it exists.
    EXPECT_TRUE(SavedOutlineList().empty());
}

}  // namespace
