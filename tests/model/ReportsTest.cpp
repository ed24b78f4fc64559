/*
 * Compares the text, HTML and clipboard forms of a small outline with literal expected output,
 * down to tabs, padding and line ends. The fixture builds a fresh four-item outline for each
 * report test; the test then changes notes, categories, zoom or options and calls Text or Html,
 * which write through a CTextSink into a CMemFile and return what was collected. The expectations
 * depend on the fixture's item order, levels and numbering styles, so changing those affects many
 * tests at once. The clipboard test builds its own outline and needs no sink.
 */
#include "OutlineReports.h"

#include "File.h"
#include "OutlineTestFixture.h"

#include <gtest/gtest.h>

namespace {

// Plan            (to-do, note of two lines)
//   Buy <milk> & "eggs"   (to-do at 100 %, Business, priority 2)
//   Call          (task at 40 %)
// Notes           (simple)
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The items get the indexes 0 to 3 in this order, and the tests address them by index.
        FillOutline(outline, {{0, "Plan"}, {1, "Buy <milk> & \"eggs\"", kItemTodo, 100}, {1, "Call", kItemTask, 40},
                              {0, "Notes", kItemSimple}});
        outline.GetItem(0)->SetNote("First line\r\nSecond line");
        outline.GetItem(0)->SetPriority(0);
        outline.GetItem(1)->SetPriority(2);
        outline.GetItem(1)->SetCategory(1);
        outline.GetItem(2)->SetPriority(0);
        outline.GetItem(3)->SetPriority(0);
        // The index is an item's level: style 1 numbers the top level "1.", "2." and style 3
        // numbers the children "a.", "b.".
        outline.numberingStyles[0] = 1;
        outline.numberingStyles[1] = 3;
    }

    std::string Text(unsigned options, const COutlineItemSet& excluded = {})
    {
        CMemFile file;
        CTextSink sink(file);
        outline.WriteTextReport(sink, options, excluded);
        return file.GetData();
    }

    std::string Html(unsigned options, const std::string& title = "T")
    {
        CMemFile file;
        CTextSink sink(file);
        outline.WriteHtmlReport(sink, title, options, COutlineItemSet());
        return file.GetData();
    }

    COutline outline;
};

const unsigned kDefaultOptions = kReportNumbers | kReportCompletionStatus | kReportNotes;

}  // namespace

TEST_F(ReportTest, TextReportBytes)
{
    // The status column keeps its tab even when it is empty, as for the simple item Notes, and one
    // tab per depth follows it. Note lines get a tab for the status column, the depth of their
    // item and one more: 1 + 0 + 1 = 2 under Plan.
    EXPECT_EQ(Text(kDefaultOptions),
              "[ ]\t1. Plan\r\n"
              "\t\tFirst line\r\n"
              "\t\tSecond line\r\n"
              "\r\n"
              "\r\n"
              "[X]\t\ta. Buy <milk> & \"eggs\"\r\n"
              "40%\t\tb. Call\r\n"
              "\t2. Notes\r\n"
              "\r\n"
              "\r\n");
}

// The values 1 and 2 in the set take out the items at indexes 0 and 1, so they are not GetItem
// indexes. Call keeps its depth of one tab although its parent is gone.
TEST_F(ReportTest, TextReportWithFootnotesAndExcludedItems)
{
    // The bare line feed must come out as CR LF, like the CR LF of the fixture's own note.
    outline.GetItem(2)->SetNote("Ask\nabout it");
    outline.GetItem(3)->SetNote("Last");
    // The excluded item's note is neither referenced nor written, and the numbers close the gap.
    EXPECT_EQ(Text(kReportNumbers | kReportNotes | kReportNotesAtBottom, COutlineItemSet{1, 2}),
              "\ta. Call  (note #1)\r\n"
              "1. Notes  (note #2)\r\n"
              "\r\n"
              "\r\n"
              "Note #1:\r\n"
              "Ask\r\n"
              "about it\r\n"
              "\r\n"
              "Note #2:\r\n"
              "Last\r\n"
              "\r\n");
}

TEST_F(ReportTest, TextReportNoteLinesFollowTheColumns)
{
    // Category column (2) + depth 1 + 1: the note lines get four tabs.
    outline.GetItem(1)->SetNote("one\r\ntwo");
    const std::string report = Text(kReportCategory | kReportNotes);
    // The category is padded to 16 characters, 8 spaces after "Business" and 9 after "Unfiled";
    // the tab that follows here is the item's depth, not part of the column.
    EXPECT_NE(report.find("Business        \tBuy <milk> & \"eggs\"\r\n\t\t\t\tone\r\n\t\t\t\ttwo\r\n\r\n\r\n"),
              std::string::npos)
        << report;
    // A backward search from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(report.rfind("Unfiled         Plan\r\n", 0), 0u) << report;
}

TEST_F(ReportTest, TextReportDateColumnsKeepTheirWidth)
{
    std::string today;
    FormatItemDate(COleDateTime::GetCurrentTime(), today);
    // Only the length of today's date is used. Measuring a formatted date avoids tying the test to
    // one date format.
    const std::string blank(today.size(), ' ');
    std::string due;
    outline.GetItem(2)->SetDueDate(Day(2024, 3, 4));
    FormatItemDate(Day(2024, 3, 4), due);

    const std::string report = Text(kReportStartDate | kReportDueDate | kReportCompletedDate);
    EXPECT_NE(report.find(blank + " " + blank + " " + blank + " Plan\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(blank + " " + due + " " + blank + " \tCall\r\n"), std::string::npos) << report;
    // A simple item leaves its date cells empty instead of blank-filled, so just the three
    // separating spaces remain.
    EXPECT_NE(report.find("\r\n   Notes\r\n"), std::string::npos) << "a simple item has no dates: " << report;
}

// Indentation is relative to the zoomed item, but numbering is not: the children still use the
// style of level 1, "a." and "b.". The zoomed item itself and the items outside its branch are
// left out.
TEST_F(ReportTest, ReportsOfAZoomedBranchStartAtDepthZero)
{
    outline.zoomItem = 0;
    EXPECT_EQ(Text(kReportNumbers), "a. Buy <milk> & \"eggs\"\r\nb. Call\r\n\r\n\r\n");
    const std::string html = Html(0);
    EXPECT_NE(html.find("margin-left:0pt"), std::string::npos);
    EXPECT_EQ(html.find("margin-left:12pt"), std::string::npos);
    EXPECT_EQ(html.find("Plan"), std::string::npos);
}

TEST_F(ReportTest, ALevelLimitLeavesDeeperItemsAndTheirNotesOut)
{
    outline.GetItem(1)->SetNote("hidden note");
    // The limit counts levels, so 1 keeps depth 0 alone. The note of the dropped item takes no
    // footnote number and is missing from the bottom.
    EXPECT_EQ(Text(kReportNotes | kReportNotesAtBottom | ReportMaxLevelBits(1)),
              "Plan  (note #1)\r\nNotes\r\n\r\n\r\nNote #1:\r\nFirst line\r\nSecond line\r\n\r\n");
    // With two levels the whole fixture fits, since its deepest item is at depth 1.
    EXPECT_EQ(Text(ReportMaxLevelBits(2)), "Plan\r\n\tBuy <milk> & \"eggs\"\r\n\tCall\r\nNotes\r\n\r\n\r\n");
}

// Each depth adds 12pt of margin. The status cell of a simple item is written but empty, which
// keeps the columns aligned. In the footnote only the line feed becomes <BR>, so the CR of a CR LF
// pair stays in front of it.
TEST_F(ReportTest, HtmlReportBytes)
{
    const std::string cellR = "<td valign=\"top\" align=\"right\">";
    const std::string cellC = "<td valign=\"top\" align=\"center\">";
    const std::string inner = "<table cellspacing=\"0\"><tr><td valign=\"top\">";
    EXPECT_EQ(Html(kReportCategory | kReportPriority | kReportCompletionStatus | kReportNumbers | kReportNotes |
                       kReportNotesAtBottom,
                   "Plans & <\"Co\">"),
              "<html>\r\n<head>\r\n<title>Plans &amp; &lt;&quot;Co&quot;&gt;</title>\r\n</head>\r\n<body>\r\n"
              "<div align=\"center\"><h1>Plans &amp; &lt;&quot;Co&quot;&gt;</h1></div>\r\n"
              "<table width=100% cellpadding=\"1\">\r\n<tr bgcolor=\"#FF8888\" align=\"center\">"
              "<td width=10%><b>Category</b></td><td width=10%><b>Priority</b></td>"
              "<td width=10%><b>Status</b></td><td></td></tr>\r\n" +
                  ("<tr>" + cellR + "Unfiled</td>" + cellC + "0</td>" + cellC + "[&nbsp;]</td>" +
                   "<td><div style=\"margin-left:0pt\">" + inner + "1.&nbsp;</td><td>Plan" +
                   " <small><i><a href=\"#note1\">note 1</a></i></small></td></tr></table>\r\n</tr>\r\n") +
                  ("<tr>" + cellR + "Business</td>" + cellC + "2</td>" + cellC + "[X]</td>" +
                   "<td><div style=\"margin-left:12pt\">" + inner +
                   "a.&nbsp;</td><td>Buy &lt;milk&gt; &amp; &quot;eggs&quot;</td></tr></table>\r\n</tr>\r\n") +
                  ("<tr>" + cellR + "Unfiled</td>" + cellC + "0</td>" + cellC + "40%</td>" +
                   "<td><div style=\"margin-left:12pt\">" + inner + "b.&nbsp;</td><td>Call</td></tr></table>\r\n</tr>\r\n") +
                  ("<tr>" + cellR + "Unfiled</td>" + cellC + "0</td>" + cellC + "</td>" +
                   "<td><div style=\"margin-left:0pt\">" + inner + "2.&nbsp;</td><td>Notes</td></tr></table>\r\n</tr>\r\n") +
                  "</table>\r\n"
                  "<br><br><A NAME=\"note1\"><b>Note 1:</b></A><br><small><i>First line\r<BR>Second line</i></small>\r\n"
                  "</body>\r\n</html>\r\n");
}

TEST_F(ReportTest, HtmlNotesUnderTheirItemsAreEscaped)
{
    outline.GetItem(3)->SetNote("a < b\nc & d");
    // Category 0 is the one that items without a chosen category show, so renaming it reaches the
    // row of Notes and proves that category names are escaped too.
    outline.items.GetCategories().SetName(0, "R&D", true);
    const std::string html = Html(kReportCategory | kReportNotes);
    EXPECT_NE(html.find("<td>Notes<div style=\"background-color:silver;\"><small>a &lt; b<BR>c &amp; d</small></div>"
                        "</td></tr></table>\r\n</tr>\r\n"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(">R&amp;D</td>"), std::string::npos) << html;
}

TEST(OutlineText, ClipboardTextOfItemsAndBranches)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {1, "e"}});
    // A line break inside an item's text is copied as it is, and the second line gets no
    // indentation.
    outline.GetItem(4)->SetText("two\r\nlines");
    std::string text;
    GetOutlineText(outline.items, text);
    EXPECT_EQ(text, "a\r\n\tb\r\n\t\tc\r\n\t\t\td\r\n\ttwo\r\nlines\r\n");
    // The same string is reused on purpose: the result replaces its old contents. Tabs count from
    // the branch's root, so c, at level 2 in the outline, starts at the margin.
    GetBranchText(outline.items, text, 2, true);
    EXPECT_EQ(text, "c\r\n\td\r\n");
    GetBranchText(outline.items, text, 2, false);
    EXPECT_EQ(text, "c\r\n");
}
