/*
 * Feeds argument lists to CTarvikCommandLineInfo and checks the fields it fills, without running a
 * job. Parse uses a new object for each list, so no switch carries over from one case to the next.
 * Job switches decide which field a positional argument goes to; without a job, the first plain
 * argument becomes the file to open. SplitArgument and the decimal parsers are also called
 * directly, for cases that depend on existing files or on number limits.
 */
#include "CommandLineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list starts with the first real argument; no program name is expected in front.
CTarvikCommandLineInfo Parse(const std::vector<std::string>& arguments)
{
    CTarvikCommandLineInfo info;
    info.ParseCommandLine(arguments);
    return info;
}

// Switches may stand before, between or after the positional arguments and are not counted among
// them.
TEST(CommandLine, JobsTakeTheirPositionalArgumentsInOrder)
{
    const CTarvikCommandLineInfo exportJob =
        Parse({"-filter:Open items", "-export", "in.otl", "report.oxt", "out.txt", "extra.txt"});
    EXPECT_TRUE(exportJob.exportJob);
    EXPECT_FALSE(exportJob.xmlExport);
    EXPECT_EQ(exportJob.outlineFile, "in.otl");
    EXPECT_EQ(exportJob.templateFile, "report.oxt");
    EXPECT_EQ(exportJob.outputFile, "out.txt");  // a fourth positional argument is ignored
    EXPECT_EQ(exportJob.filterName, "Open items");
    // A job's outline is input for the job and not a file to open at start-up, unlike the one
    // given with "-uid".
    EXPECT_FALSE(exportJob.HasShellCommand());

    // XML export sets both flags and uses no template, so its second positional argument is
    // already the output.
    const CTarvikCommandLineInfo xml = Parse({"--XMLEXPORT", "in.otl", "out.xml", "more"});
    EXPECT_TRUE(xml.exportJob);
    EXPECT_TRUE(xml.xmlExport);
    EXPECT_EQ(xml.outlineFile, "in.otl");
    EXPECT_EQ(xml.outputFile, "out.xml");

    // For an import the source comes first, and outlineFile holds the target to be written.
    const CTarvikCommandLineInfo import =
        Parse({"-import", "list.csv", "-user:Jo", "target.otl", "-category:Work", "-sync:0", "ignored"});
    EXPECT_TRUE(import.importJob);
    EXPECT_EQ(import.importSource, "list.csv");
    EXPECT_EQ(import.outlineFile, "target.otl");
    EXPECT_EQ(import.userName, "Jo");
    EXPECT_EQ(import.category, "Work");
    EXPECT_FALSE(import.sync);
    EXPECT_TRUE(import.IsJob());
}

TEST(CommandLine, SwitchValuesAndPrefixes)
{
    struct Case {
        std::vector<std::string> arguments;
        bool sync;
        bool linkTagGiven;
        int linkTag;
        bool stop;
        bool u3;
        bool carrowin;
    };
    // The first row gives the defaults; in the others only the fields of the switch under test may
    // differ. linkTagGiven tells "-linktag:abc", which yields 0, from no link tag at all.
    const Case cases[] = {
        {{}, true, false, 0, false, false, false},
        {{"-sync:1"}, true, false, 0, false, false, false},
        {{"-SYNC:1"}, true, false, 0, false, false, false},
        {{"-sync:yes"}, false, false, 0, false, false, false},  // anything but the digit 1 turns it off
        {{"-linktag:42"}, true, true, 42, false, false, false},
        {{"-linktag:abc"}, true, true, 0, false, false, false},   // letters give tag 0
        {{"-LinkTag:12x"}, true, true, 12, false, false, false},  // the leading digits count
        {{"-stopping"}, true, false, 0, true, false, false},      // a prefix match
        {{"-u3"}, true, false, 0, false, true, false},
        {{"/Carrowin"}, true, false, 0, false, false, true},      // "/" still marks a switch
    };
    for (const Case& c : cases) {
        const CTarvikCommandLineInfo info = Parse(c.arguments);
        // The row without arguments has no first element to use as a label.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(info.sync, c.sync) << label;
        EXPECT_EQ(info.linkTag, c.linkTag) << label;
        EXPECT_EQ(info.linkTagGiven, c.linkTagGiven) << label;
        EXPECT_EQ(info.stop, c.stop) << label;
        EXPECT_EQ(info.u3, c.u3) << label;
        EXPECT_EQ(info.carrowin, c.carrowin) << label;
    }
}

TEST(CommandLine, ItemIdTakesTheOutlineAndOpensIt)
{
    const CTarvikCommandLineInfo info = Parse({"-uid:12345", "/home/me/a.otl"});
    EXPECT_TRUE(info.itemIdGiven);
    EXPECT_EQ(info.itemId, 12345u);
    EXPECT_EQ(info.outlineFile, "/home/me/a.otl");
    // The outline is also the file the framework opens at start-up.
    EXPECT_EQ(info.fileName, "/home/me/a.otl");
    EXPECT_TRUE(info.HasShellCommand());

    // "=" separates the value just as ":" does.
    EXPECT_EQ(Parse({"-uid=7"}).itemId, 7u);
    // Keeping only the low 32 bits would give 1215752191, which could be the id of another item.
    EXPECT_EQ(Parse({"-uid:99999999999"}).itemId, 0xFFFFFFFFu);  // clamped, never wrapped
}

TEST(CommandLine, PlainArgumentsAndPaths)
{
    // The first plain argument is the file to open; an absolute path is never a switch.
    const CTarvikCommandLineInfo info = Parse({"/home/me/outlines/first.otl", "second.otl"});
    // The second plain argument does not replace the first.
    EXPECT_EQ(info.fileName, "/home/me/outlines/first.otl");
    EXPECT_TRUE(info.HasShellCommand());
    EXPECT_FALSE(info.stop);

    // Unknown switches are the framework's and change nothing; a lone "-" is a plain argument.
    const CTarvikCommandLineInfo unknown = Parse({"-pt", "-"});
    EXPECT_EQ(unknown.fileName, "-");

    // The last parameter answers whether a path exists, so both readings of "/stop" can be tested
    // without a file in the root folder.
    std::string text;
    bool isFlag = false;
    CTarvikCommandLineInfo::SplitArgument("/stop", text, isFlag, [](const std::string&) { return false; });
    EXPECT_TRUE(isFlag);
    EXPECT_EQ(text, "stop");
    // An existing root-level file named like a switch is a file.
    CTarvikCommandLineInfo::SplitArgument("/stop", text, isFlag, [](const std::string&) { return true; });
    EXPECT_FALSE(isFlag);
    // Both dashes are removed, while the value stays attached to the name. isFlag is false from
    // the call before, so the check shows that it was set again.
    CTarvikCommandLineInfo::SplitArgument("--linktag:5", text, isFlag);
    EXPECT_TRUE(isFlag);
    EXPECT_EQ(text, "linktag:5");
}

// Leading spaces and a sign are accepted, text without leading digits gives 0, and too large a
// value stops at the limit of int. 4294967295 is the largest unsigned value and passes unchanged.
TEST(CommandLine, DecimalParsing)
{
    EXPECT_EQ(ParseDecimalInt(" 17"), 17);
    EXPECT_EQ(ParseDecimalInt("-3"), -3);
    EXPECT_EQ(ParseDecimalInt("x1"), 0);
    EXPECT_EQ(ParseDecimalInt("99999999999999"), 2147483647);
    EXPECT_EQ(ParseDecimalUInt("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseDecimalUInt(""), 0u);
}

}  // namespace
