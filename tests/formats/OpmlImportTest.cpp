/*
 * Checks how OPML text is turned into a COutline: which items, levels and attributes come out, and
 * what is left when the input has no body, is malformed or has another root. The tests start from
 * a bare outline or from one holding two old items, import a file or an in-memory string, check
 * the result code first and only then look at items by index. The last test walks a corpus folder
 * and matches its files against a table keyed by file name, so the folder and the table have to
 * grow together.
 */
#include "ImportTestSupport.h"

#include "CodePage.h"
#include "Outline.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace import_test;

namespace {

// An outline that already holds something, so that a replaced or untouched content shows.
void FillWithOldContent(COutline& o)
{
    // Later checks rely on this count and order: after a refused import there must still be two
    // items, with "old one" at index 0.
    for (const char* text : {"old one", "old two"}) {
        const int index = o.InsertNewItem(-1, 0);
        o.GetItem(index)->SetText(text);
    }
}

TEST(OpmlImport, NestedOutlinesBecomeLevelsInDocumentOrderWithTheirAttributes)
{
    COutline o;
    FillWithOldContent(o);
    // ASSERT rather than EXPECT here and on the count, because the checks below index items 0 to 6
    // directly.
    ASSERT_EQ(ImportXml(o, DataPath("opml/nested.opml")), CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), 7) << Dump(o);
    ExpectSoundOutline(o);

    // Texts are expected as UTF-8 with XML entities resolved. The last entry shows that an item
    // without any text is kept.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"Project \xC3\xA9t\xC3\xA9", 0}, {"Dig", 1}, {"Buy spade", 2}, {"Find gloves", 2}, {"Plant", 1},
        {"Second <top> & more", 0},       {"", 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(o.GetItem(static_cast<int>(i))->GetText(), expected[i].first) << i;
        EXPECT_EQ(o.GetItem(static_cast<int>(i))->GetLevel(), expected[i].second) << i;
    }

    const COutlineItem& project = *o.GetItem(0);
    EXPECT_EQ(o.GetCategoryName(project.GetCategory()), "Garden");
    // Items hold a category number, not a name; equal numbers show that both items share one
    // category entry.
    EXPECT_EQ(o.GetItem(4)->GetCategory(), project.GetCategory());
    EXPECT_EQ(project.GetContact(), "Ann");

    // Outlines with children are tasks rolled up from them; leaves keep the new-item type.
    const COutlineItem& dig = *o.GetItem(1);
    EXPECT_EQ(project.GetType(), kItemTask);
    EXPECT_EQ(dig.GetType(), kItemTask);
    EXPECT_EQ(dig.GetPercentComplete(), 50);
    // One finished leaf of two gives "Dig" 50. The 25 here fits the mean of that 50 and a "Plant"
    // at 0, not a count of leaves, where 1 of 3 would give 33.
    EXPECT_EQ(project.GetPercentComplete(), 25);
    EXPECT_EQ(o.GetItem(2)->GetType(), o.defaultType);
    EXPECT_EQ(o.GetItem(4)->GetCustom1(), 300);

    EXPECT_TRUE(o.GetItem(2)->IsCompleted());   // "checked"
    EXPECT_FALSE(o.GetItem(3)->IsCompleted());  // "done" is not
    EXPECT_TRUE(o.GetItem(5)->IsCompleted());   // case does not matter
    EXPECT_EQ(o.GetItem(5)->GetCustom1(), -200);
    EXPECT_EQ(o.GetItem(2)->GetNote(), "First line\r\nsecond line\r\nthird line");
}

TEST(OpmlImport, DueDateComesFromTheDateAttribute)
{
    COutline o;
    ASSERT_EQ(ImportXmlBytes(o, "<opml><body><outline text='a' _date='05 Jan 2007 09:30'/>"
                                "<outline text='b' _date='not a date'/></body></opml>"),
              CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), 2);
    // Due dates carry no time of day once the outline is normalised.
    EXPECT_EQ(o.GetItem(0)->GetDueDate().GetValue(), COleDateTime(2007, 1, 5, 0, 0, 0).GetValue());
    // An unreadable date is no import error: the item is kept and its due date has the value 0.0.
    EXPECT_EQ(o.GetItem(1)->GetDueDate().GetValue(), 0.0);
}

TEST(OpmlImport, WithoutBodyTheOutlineIsEmptied)
{
    COutline o;
    FillWithOldContent(o);
    // A missing body counts as success, so the old items go. Parse errors and foreign roots,
    // tested further down, keep them.
    EXPECT_EQ(ImportXml(o, DataPath("opml/nobody.opml")), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), 0);
}

TEST(OpmlImport, DeclaredEncodingAndCarriageReturnLinesAreRead)
{
    {
        COutline o;
        ASSERT_EQ(ImportXml(o, DataPath("opml/latin1.opml")), CXMLImporter::kImported);
        ASSERT_EQ(o.GetItemCount(), 1);
        // With no code page scope the text comes out as UTF-8, so the accented e is the two bytes
        // C3 A9.
        EXPECT_EQ(o.GetItem(0)->GetText(), "Caf\xC3\xA9 cr\xC3\xA8me");
    }
    {
        // Declared before the import so that it is in force while the texts are converted; the
        // same letter then comes out as the single byte E9.
        CCodePageScope ansi(CP_WINDOWS_1252);
        COutline o;
        ASSERT_EQ(ImportXml(o, DataPath("opml/latin1.opml")), CXMLImporter::kImported);
        ASSERT_EQ(o.GetItemCount(), 1);
        EXPECT_EQ(o.GetItem(0)->GetText(), "Caf\xE9 cr\xE8me");
    }
}

TEST(OpmlImport, BrokenOrForeignFilesLeaveTheOutlineAsItWas)
{
    struct Case {
        const char* bytes;
        int result;
    };
    // The first case has already opened an outline element when the mismatched end tag stops the
    // parser, so it shows that nothing read before an error reaches the outline.
    const Case cases[] = {
        {"<opml><body><outline text='x'></body></opml>", CXMLImporter::kParseError},
        {"<OPML><body><outline text='x'/></body></OPML>", CXMLImporter::kUnknownRoot},  // names count with case
        {"<html><body><p>page</p></body></html>", CXMLImporter::kUnknownRoot},
        {"", CXMLImporter::kParseError},
    };
    for (const Case& c : cases) {
        COutline o;
        FillWithOldContent(o);
        std::string error;
        EXPECT_EQ(ImportXmlBytes(o, c.bytes, &error), c.result) << c.bytes;
        EXPECT_FALSE(error.empty()) << c.bytes;
        ASSERT_EQ(o.GetItemCount(), 2) << c.bytes;
        EXPECT_EQ(o.GetItem(0)->GetText(), "old one");
    }
}

TEST(OpmlImport, DeepNestingIsReadWithoutRecursion)
{
    // Far deeper than any level: the reader must neither overflow its stack nor leave a broken tree.
    std::string bytes = "<opml><body>";
    // One chain of 20000 elements, each the only child of the one before. The item count must
    // still equal the depth, so no item may be dropped for being too deep.
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        bytes += "<outline text='n'>";
    for (int i = 0; i < depth; ++i)
        bytes += "</outline>";
    bytes += "</body></opml>";
    COutline o;
    ASSERT_EQ(ImportXmlBytes(o, bytes), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), depth);
    ExpectSoundOutline(o);
}

// Texts a person sees on opening each file of the corpus, with their levels.
struct OpmlCorpusExpectation {
    const char* text;
    std::uint32_t level;
    const char* note;  // nullptr: not checked
};

const std::map<std::string, std::vector<OpmlCorpusExpectation>>& OpmlCorpus()
{
    // Built once, on the first call. Some literals are split after a hex escape because an escape
    // takes in every hex digit that follows: unsplit, the "be" of "ber-nice" would be read as part
    // of \xBC.
    static const std::map<std::string, std::vector<OpmlCorpusExpectation>> table = {
        {"basic-opml-test.opml", {{"Level 1", 0, "this is the level 1 note"}, {"Level 2", 1, "level 2 note"}, {"level 3", 2, ""}}},
        {"category.opml", {{"The Mets are the best team in baseball.", 0, nullptr}}},
        {"directory.opml", {{"Scripting News sites", 0, nullptr}, {"DaveNet archive", 0, nullptr}}},
        {"feedly.opml", {{"Programming", 0, nullptr}, {"Elixir Lang", 1, nullptr}, {"Vintage Story", 1, nullptr}}},
        {"newsblur.opml", {{"Security", 0, nullptr}, {"Schneier on Security", 1, nullptr}, {"Cryptography", 0, nullptr}}},
        {"placesLived.opml", {{"Places I've lived", 0, nullptr}, {"Boston", 1, nullptr}, {"Cambridge", 2, nullptr}}},
        {"simpleScript.opml", {{"Changes", 0, nullptr}, {"Change \"playlist\" to \"radio\".", 2, nullptr}}},
        {"smoketest.opml", {{"Hello how are you", 0, "Some note here"}, {"Good", 1, nullptr}, {"Todo3", 0, nullptr}}},
        {"states.opml", {{"United States", 0, nullptr}, {"Far West", 1, nullptr}, {"Nevada", 2, nullptr}, {"Reno", 3, nullptr}}},
        {"subscriptionList.opml", {{"CNET News.com", 0, nullptr}}},
        {"unicode-opml.opml",
         {{"this is \xC3\xBC" "ber-nice", 0,
           "also, some commas, \xE2\x80\x9Cquotes\xE2\x80\x9D and \xE2\x9A\x81\xE2\x99\xA8\xEF\xB8\x8E\xF0\x9F\x83\x83"
           "\xF0\x9F\x81\x85\xF0\x9F\x80\x90 in a note"},
          {"actually, what happens to a \xE2\x80\x9C" "comma\"?", 0, nullptr}}},
        {"workflowy.opml",
         {{"Hello", 0, nullptr},
          {"The <b>bold</b>, the <u>underlined</u> and the <i>italic</i>", 2, nullptr},
          {"Completed task 1", 3, nullptr}}},
    };
    return table;
}

TEST(OpmlImport, EveryCorpusFileReadsAsAPersonWouldExpect)
{
    const std::vector<std::string> files = CorpusFiles("opml", ".opml");
    // Skipping instead of passing keeps an absent corpus visible in the test report.
    if (files.empty())
        GTEST_SKIP() << "no OPML corpus at " << CorpusPath("opml");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        COutline o;
        std::string error;
        // A failed import ends the whole test, whereas a file without a table entry is only
        // recorded below and the loop goes on.
        ASSERT_EQ(ImportXml(o, path, &error), CXMLImporter::kImported) << error;
        EXPECT_GT(o.GetItemCount(), 0);
        ExpectSoundOutline(o);
        const auto found = OpmlCorpus().find(std::filesystem::path(path).filename().string());
        if (found == OpmlCorpus().end()) {
            ADD_FAILURE() << "no expectations for this corpus file:\n" << Dump(o);
            continue;
        }
        for (const OpmlCorpusExpectation& e : found->second) {
            // Items are looked up by text and level, so the table need not cover a whole file. An
            // index of -1 means there is no item to read a note from.
            const int index = ExpectItem(o, e.text, e.level);
            if (index != -1 && e.note) {
                EXPECT_EQ(o.GetItem(index)->GetNote(), e.note);
            }
        }
    }
}

}  // namespace
