/*
 * Checks how CSV bytes and files turn into outline items and, in the last test, how text outlines
 * do. A table of small inputs is run through an importer bound to an outline, and the resulting
 * items, each written as one line of text, are compared with the expected rows. Separate tests
 * cover what those lines leave out, such as ids and dates, and also the ANSI code page and the
 * replacing of earlier items. The two corpus tests read sample files and are skipped where these
 * are absent.
 */
#include "CsvImport.h"

#include "CodePage.h"
#include "File.h"
#include "ImportTestSupport.h"
#include "NativeFileFixture.h"
#include "Outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace import_test;

namespace {

// One item as a line: text, level, type, priority, percent, custom, category, contact, keywords, note.
std::string DescribeItem(const COutline& o, const COutlineItem& item)
{
    // The separator is not escaped, so keywords "a|b" look like two fields; the expected rows are
    // written the same way. The category is resolved to its name through the outline, since the
    // item holds only a number.
    return item.GetText() + "|L" + std::to_string(item.GetLevel()) + "|t" + std::to_string(item.GetType()) + "|p" +
           std::to_string(item.GetPriority()) + "|" + std::to_string(item.GetPercentComplete()) + "%|c" +
           std::to_string(item.GetCustom1()) + "|" + o.GetCategoryName(item.GetCategory()) + "|" + item.GetContact() +
           "|" + item.GetKeywords() + "|" + item.GetNote();
}

std::vector<std::string> ImportCsv(COutline& o, const std::string& bytes)
{
    // The importer writes into the caller's outline, which can therefore be examined further after
    // the call. A second import into the same outline replaces the items of the first.
    CCsvImporter importer(&o);
    importer.ImportBytes(bytes);
    std::vector<std::string> rows;
    for (int i = 0; i < o.GetItemCount(); ++i)
        rows.push_back(DescribeItem(o, *o.GetItem(i)));
    return rows;
}

// New items have the outline's defaults: to-do (t1), priority 1, no percentage, category "Unfiled"; a
// column that is there but empty reads as 0.
TEST(CsvImport, RowsAndFields)
{
    struct Case {
        const char* name;
        // Raw input, not yet decoded. Bytes that are no UTF-8 are converted one by one, not for
        // the whole file: in the "Caf\xE9" case E9 and 80 are taken as Windows-1252, while the
        // valid pairs C3 A9 on the same line stay as they are.
        std::string bytes;
        // One DescribeItem line for each item, in outline order. Custom values appear in
        // hundredths: 12.50 gives 1250, -0.05 gives -5, and 7.125 is rounded to 713.
        std::vector<std::string> rows;
    };
    // A header decides which columns exist. With "text,priority", the 3 of "Buy milk,3" is the
    // priority, and the type keeps its default 1. Without a header the order is text, id, type,
    // level, percent, priority, custom, four dates, category, keywords, contact, note. The same 3
    // then stands in the id column, and the columns the short line lacks read as empty, so type
    // and priority become 0 instead of keeping their defaults.
    const Case cases[] = {
        {"a first field that names a column makes a header line",
         "text,priority\r\nBuy milk,3\r\n",
         {"Buy milk|L0|t1|p3|0%|c0|Unfiled|||"}},
        {"names count with their case: no header",
         "Text,priority\r\nBuy milk,3\r\n",
         {"Text|L0|t0|p0|0%|c0|Unfiled|||", "Buy milk|L0|t0|p0|0%|c0|Unfiled|||"}},
        {"an unknown name ends the header",
         "text,priority,foo,percent\r\nA,2,x,50\r\n",
         {"A|L0|t1|p2|0%|c0|Unfiled|||"}},
        {"the export's column order without a header; an empty id keeps the new id, empty numbers are 0",
         "\"Buy milk\",,2\r\n",
         {"Buy milk|L0|t2|p0|0%|c0|Unfiled|||"}},
        {"all fifteen columns of an exported line",
         "\"Call \"\"Bob\"\"\",\"1234\",\"2\",\"0\",\"40\",\"5\",\"1.50\",\"\",\"\",\"\",\"\",\"Business\",\"a|b\",\"Ann\",\"n1\nn2\"\n",
         {"Call \"Bob\"|L0|t2|p5|40%|c150|Business|Ann|a|b|n1\r\nn2"}},
        {"a quoted note closes three lines later; the row goes on there",
         "text,notes,priority\r\nA,\"one\r\ntwo\r\nthree\r\nfour\",4\r\nB,,2\r\n",
         {"A|L0|t1|p4|0%|c0|Unfiled|||one\r\ntwo\r\nthree\r\nfour", "B|L0|t1|p2|0%|c0|Unfiled|||"}},
        {"blanks before a field are skipped, after an unquoted one kept",
         "text,contact,keywords\r\n  A  ,  \"Bob\"  ,  x\r\n",
         {"A  |L0|t1|p1|0%|c0|Unfiled|Bob|x|"}},
        {"an empty line is an item with an empty text",
         "A\r\n\r\nB\r\n",
         {"A|L0|t0|p0|0%|c0|Unfiled|||", "|L0|t0|p0|0%|c0|Unfiled|||", "B|L0|t0|p0|0%|c0|Unfiled|||"}},
        {"custom values in units, read without the locale",
         "text,custom\r\nA,12.50\r\nB,3\r\nC,-0.05\r\nD,x\r\nE, 7.125\r\n",
         {"A|L0|t1|p1|0%|c1250|Unfiled|||", "B|L0|t1|p1|0%|c300|Unfiled|||", "C|L0|t1|p1|0%|c-5|Unfiled|||",
          "D|L0|t1|p1|0%|c0|Unfiled|||", "E|L0|t1|p1|0%|c713|Unfiled|||"}},
        {"an empty category keeps the item's; a name is found or added",
         "text,category\r\nA,\r\nB,Work\r\nC,Work\r\nD,Personal\r\n",
         {"A|L0|t1|p1|0%|c0|Unfiled|||", "B|L0|t1|p1|0%|c0|Work|||", "C|L0|t1|p1|0%|c0|Work|||",
          "D|L0|t1|p1|0%|c0|Personal|||"}},
        {"a one-line field left open ends at its line, without the line's break",
         "text,contact\r\nA,\"Bob\r\nB,x\r\n",
         {"A|L0|t1|p1|0%|c0|Unfiled|Bob||", "B|L0|t1|p1|0%|c0|Unfiled|x||"}},
        {"a text left open at the end of the file ends there, without the last line's break",
         "text\r\n\"open\r\nmore\r\n",
         {"open\r\nmore|L0|t1|p1|0%|c0|Unfiled|||"}},
        {"a CR of its own inside quotes is a line break",
         "text\r\n\"a\rb\"\r\n",
         {"a\r\nb|L0|t1|p1|0%|c0|Unfiled|||"}},
        {"types other than 0, 1 and 2 keep the new item's",
         "text,type\r\nA,0\r\nB,2\r\nC,7\r\nD,-1\r\n",
         {"A|L0|t0|p1|0%|c0|Unfiled|||", "B|L0|t2|p1|0%|c0|Unfiled|||", "C|L0|t1|p1|0%|c0|Unfiled|||",
          "D|L0|t1|p1|0%|c0|Unfiled|||"}},
        {"levels that break the tree are repaired",
         "text,level\r\nA,2\r\nB,0\r\nC,3\r\nD,-4\r\nE,99\r\n",
         {"A|L0|t1|p1|0%|c0|Unfiled|||", "B|L0|t1|p1|0%|c0|Unfiled|||", "C|L1|t1|p1|0%|c0|Unfiled|||",
          "D|L0|t1|p1|0%|c0|Unfiled|||", "E|L0|t1|p1|0%|c0|Unfiled|||"}},
        {"a byte-order mark is not part of the first name",
         "\xEF\xBB\xBFtext,priority\r\nA,2\r\n",
         {"A|L0|t1|p2|0%|c0|Unfiled|||"}},
        {"bytes that are no UTF-8 are Windows-1252",
         "text\r\nCaf\xE9 \x80 \xC3\xA9t\xC3\xA9\r\n",
         {"Caf\xC3\xA9 \xE2\x82\xAC \xC3\xA9t\xC3\xA9|L0|t1|p1|0%|c0|Unfiled|||"}},
        {"LF line ends and a last line without one",
         "text,priority\nA,2\nB,3",
         {"A|L0|t1|p2|0%|c0|Unfiled|||", "B|L0|t1|p3|0%|c0|Unfiled|||"}},
        {"a header only", "text,notes\r\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        // A new outline for each case keeps categories added by one, such as "Work", out of the
        // next.
        COutline o;
        EXPECT_EQ(ImportCsv(o, c.bytes), c.rows) << c.name;
        // The level case depends on this repair: 2, 0, 3, -4, 99 become 0, 0, 1, 0, 0. The first
        // item has no parent, 3 is cut to one below the item before it, and -4 and 99 fall back to
        // 0.
        ExpectSoundOutline(o);
    }
}

TEST(CsvImport, IdsFromTheFileAreKeptUnlessTakenOrInvalid)
{
    COutline o;
    // B repeats an id, C has none, D's is negative and E's does not fit in 32 bits. F comes last
    // on purpose, with a valid id higher than the first.
    ImportCsv(o, "text,id\r\nA,5000\r\nB,5000\r\nC,\r\nD,-3\r\nE,99999999999\r\nF,6000\r\n");
    ASSERT_EQ(o.GetItemCount(), 6);
    ExpectSoundOutline(o);
    EXPECT_EQ(o.GetItem(0)->GetId(), 5000u);
    EXPECT_NE(o.GetItem(1)->GetId(), 5000u);  // the first holder keeps a repeated id
    EXPECT_EQ(o.GetItem(5)->GetId(), 6000u);
    // C, D and E stand before F and still get ids above 6000, so new ids have to be chosen with
    // the whole file in view. Numbering them row by row could take an id that a later row brings
    // along.
    for (int i = 2; i < 5; ++i)
        EXPECT_GT(o.GetItem(i)->GetId(), 6000u) << i;
}

TEST(CsvImport, DatesInTheExportsShortFormRoundTrip)
{
    COutline source;
    const int index = source.InsertNewItem(-1, 0);
    COutlineItem& item = *source.GetItem(index);
    item.SetText("dated");
    item.SetType(kItemTask);
    item.SetStartDate(COleDateTime(2007, 1, 5, 0, 0, 0));
    item.SetDueDate(COleDateTime(2007, 12, 31, 0, 0, 0));
    item.SetCreateDate(COleDateTime(2006, 11, 30, 0, 0, 0));
    std::string line;
    // Writes the row with the program's own export, so this test fails if the export and the
    // import stop agreeing on column order or date form.
    item.FormatCsvLine(line, ",", source);

    COutline o;
    // Neither row is a header, as "dated" is no column name, so both are read by position. The
    // second has text where a date belongs, which has to give an unset date, 0.0, and not an
    // error.
    ImportCsv(o, line + "\"undated\",\"\",\"2\",\"0\",\"0\",\"0\",\"0\",\"not a date\",\"\",\"\",\"\"\n");
    ASSERT_EQ(o.GetItemCount(), 2);
    EXPECT_EQ(o.GetItem(0)->GetStartDate().GetValue(), COleDateTime(2007, 1, 5, 0, 0, 0).GetValue());
    EXPECT_EQ(o.GetItem(0)->GetDueDate().GetValue(), COleDateTime(2007, 12, 31, 0, 0, 0).GetValue());
    EXPECT_EQ(o.GetItem(0)->GetCreateDate().GetValue(), COleDateTime(2006, 11, 30, 0, 0, 0).GetValue());
    EXPECT_EQ(o.GetItem(0)->GetCompletedDate().GetValue(), 0.0);
    EXPECT_EQ(o.GetItem(1)->GetCreateDate().GetValue(), 0.0);
    EXPECT_EQ(o.GetItem(0)->GetId(), item.GetId());
}

TEST(CsvImport, TheAnsiCodePageHoldsTheText)
{
    // Imported text is converted to the code page in force. Under this one é is the single byte
    // E9, whereas the table above expects the UTF-8 pair C3 A9.
    CCodePageScope ansi(CP_WINDOWS_1252);
    COutline o;
    EXPECT_EQ(ImportCsv(o, "text\r\nCaf\xE9\r\n"), std::vector<std::string>{"Caf\xE9|L0|t1|p1|0%|c0|Unfiled|||"});
    // A UTF-8 file marked as one is converted.
    EXPECT_EQ(ImportCsv(o, "\xEF\xBB\xBFtext\r\nCaf\xC3\xA9\r\n"), std::vector<std::string>{"Caf\xE9|L0|t1|p1|0%|c0|Unfiled|||"});
}

TEST(CsvImport, AFileThatCannotBeReadLeavesTheOutlineAndOtherwiseItemsAreReplaced)
{
    COutline o;
    o.InsertNewItem(-1, 0);
    o.GetItem(0)->SetText("kept");
    // Gives category 6 a name of its own, so that the import below can show whether names are
    // looked up in the existing list.
    o.items.GetCategories().SetName(6, "Mine", true);
    CCsvImporter importer(&o);
    // The failure has to be noticed before the old items are removed, or a mistyped path would
    // empty the outline.
    EXPECT_FALSE(importer.ImportFile(DataPath("no such file.csv")));
    ASSERT_EQ(o.GetItemCount(), 1);
    EXPECT_EQ(o.GetItem(0)->GetText(), "kept");

    native_test::ScratchFolder folder;
    const std::string path = folder.File("rows.csv");
    ASSERT_TRUE(WriteFileAtomically(path, "text,category\r\nnew,Mine\r\n"));
    EXPECT_TRUE(importer.ImportFile(path));
    ASSERT_EQ(o.GetItemCount(), 1);
    EXPECT_EQ(o.GetItem(0)->GetText(), "new");
    // "Mine" was found at 6 and not added anew: an import replaces the items but keeps the
    // category list.
    EXPECT_EQ(o.GetItem(0)->GetCategory(), 6);  // the outline's categories stay
}

TEST(CsvImport, CorpusFilesOfOtherProgramsImportWithoutError)
{
    // These are exports of another program with its own column names (in capitals, not ours), so they
    // are read in the export's column order: each line an item whose text is the line's first field.
    struct Case {
        const char* file;
        // Counts the line with the column names too, since it is read as an item; its first field
        // is the "TYPE" among the texts. Our own "type" is a column name only in small letters.
        int items;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"csv/basic-test.csv", 10, {"TYPE", "task", "note"}},
        {"csv/full-todoist-project.csv", 35, {"TYPE", "task", "note"}},
        {"csv/unicode-and-quotes.csv", 9, {"TYPE", "task", "note"}},
    };
    for (const Case& c : cases) {
        const std::string path = CorpusPath(c.file);
        // The skip leaves the whole test, so the files after a missing one are not tried either.
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no CSV corpus at " << path;
        SCOPED_TRACE(path);
        COutline o;
        CCsvImporter importer(&o);
        ASSERT_TRUE(importer.ImportFile(path));
        EXPECT_EQ(o.GetItemCount(), c.items) << Dump(o);
        ExpectSoundOutline(o);
        // Only a few texts are looked up, at whatever position they have; the count above guards
        // against rows that were split or lost.
        for (const char* text : c.texts)
            EXPECT_NE(FindText(o, text), -1) << text << "\n" << Dump(o);
    }
}

TEST(TextImport, CorpusTextOutlinesImportWithTheirNesting)
{
    struct Case {
        const char* file;
        // Each text goes with its expected level, counted from 0 at the top. Markers such as "- [
        // ]" stay part of the text.
        std::vector<std::pair<const char*, std::uint32_t>> texts;
    };
    const Case cases[] = {
        {"text/todo.taskpaper",
         {{"todoist-converter:", 0}, {"known problems:", 1}, {"Files Tab:", 2}, {"- [ ] Collect to one file", 4}, {"other:", 0}}},
        {"text/full-todoist-project--result.taskpaper",
         {{"full-todoist-project:", 0}, {"- task level one", 1}, {"note for level one task", 2}, {"- task level four", 4}}},
    };
    for (const Case& c : cases) {
        const std::string path = CorpusPath(c.file);
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no text corpus at " << path;
        SCOPED_TRACE(path);
        COutline o;
        ASSERT_TRUE(o.ImportTextFile(path));
        // Runs before the checks, so the levels compared below are those left after validation.
        o.ValidateAfterLoad(14);
        ExpectSoundOutline(o);
        for (const auto& [text, level] : c.texts)
            ExpectItem(o, text, level);
    }
}

}  // namespace
