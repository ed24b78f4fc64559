/*
 * Feeds MindManager map XML to ImportXml or ImportXmlBytes and checks the COutline that comes out:
 * item count, levels, fields, categories, notes, result code and error text. Every outline is
 * local to its test, and items are looked up by index for the small documents or by text for the
 * corpus maps. Documents under DataPath and the inline strings pin single mapping rules, while the
 * tests on files under CorpusPath skip when those files are absent.
 */
#include "ImportTestSupport.h"

#include "Outline.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace import_test;

namespace {

// Midnight of the day, so GetValue() is a whole number and can be compared exactly: 1 March 2009
// is 39873.0, with no fraction for a time.
COleDateTime Day(int year, int month, int day) { return COleDateTime(year, month, day, 0, 0, 0); }

TEST(MindManagerImport, SubtopicsOfTheCentralTopicBecomeTheTopLevel)
{
    COutline o;
    ASSERT_EQ(ImportXml(o, DataPath("mindmanager/Document.xml")), CXMLImporter::kImported);
    ExpectSoundOutline(o);
    // An ASSERT, because the items at 0 to 3 are dereferenced below and a shorter outline has to
    // end the test here.
    ASSERT_EQ(o.GetItemCount(), 4) << Dump(o);

    const COutlineItem& work = *o.GetItem(0);
    EXPECT_EQ(work.GetText(), "Work item");
    EXPECT_EQ(work.GetLevel(), 0u);
    EXPECT_EQ(work.GetType(), kItemTask);
    EXPECT_EQ(work.GetPercentComplete(), 40);
    EXPECT_EQ(work.GetPriority(), 3);
    EXPECT_EQ(o.GetCategoryName(work.GetCategory()), "Work");
    EXPECT_EQ(work.GetContact(), "Ann; Bob");
    EXPECT_EQ(work.GetStartDate().GetValue(), Day(2009, 3, 1).GetValue());
    EXPECT_EQ(work.GetDueDate().GetValue(), Day(2009, 3, 5).GetValue());
    // The preview's "<br>" is a line break and its "<<" a "<".
    EXPECT_EQ(work.GetNote(), "first\r\nsecond <b>");

    const COutlineItem& sub = *o.GetItem(1);
    EXPECT_EQ(sub.GetText(), "Sub");
    EXPECT_EQ(sub.GetLevel(), 1u);
    EXPECT_EQ(o.GetCategoryName(sub.GetCategory()), "Home");
    EXPECT_EQ(sub.GetPriority(), 0);  // the priority's last character is no digit

    // A note saved without a preview is read from its XHTML, lines and indentation kept.
    const COutlineItem& code = *o.GetItem(2);
    // A topic with empty text still takes its place in the outline, which is why the dates topic
    // below sits at index 3.
    EXPECT_EQ(code.GetText(), "");
    EXPECT_EQ(code.GetNote(), "code {\r\n    indented <b>;\r\n}");
    EXPECT_EQ(code.GetType(), static_cast<int>(o.defaultType));

    // A date without "T" is read whole; an unreadable one is no date.
    const COutlineItem& dates = *o.GetItem(3);
    EXPECT_EQ(dates.GetStartDate().GetValue(), Day(2009, 3, 2).GetValue());
    // An unset date has the value 0.0, so the unreadable text must leave the field as if it had
    // never been given.
    EXPECT_EQ(dates.GetDueDate().GetValue(), 0.0);

    // The outline starts afresh as for a native file: categories 1 and 2 were emptied, then filled.
    EXPECT_EQ(o.GetCategoryName(0), "Unfiled");
    // Slot 0 stays "Unfiled" and the map's names fill the slots after it in the order the items
    // bring them: "Work" from item 0 gets 1, "Home" from item 1 gets 2.
    EXPECT_EQ(work.GetCategory(), 1);
    EXPECT_EQ(sub.GetCategory(), 2);
}

TEST(MindManagerImport, MissingTopicElementsGiveAnEmptyOutline)
{
    // The three maps stop one step further each time: no OneTopic, a OneTopic with no Topic, and a
    // central topic with no subtopics. The last also shows that the central topic "c" itself does
    // not become an item.
    for (const char* bytes : {"<ap:Map xmlns:ap='x'/>", "<ap:Map xmlns:ap='x'><ap:OneTopic/></ap:Map>",
                              "<ap:Map xmlns:ap='x'><ap:OneTopic><ap:Topic><ap:Text PlainText='c'/></ap:Topic></ap:OneTopic></ap:Map>"}) {
        COutline o;
        // Without an item already there, a count of 0 would not show that a successful import
        // clears the outline.
        o.InsertNewItem(-1, 0);
        EXPECT_EQ(ImportXmlBytes(o, bytes), CXMLImporter::kImported) << bytes;
        EXPECT_EQ(o.GetItemCount(), 0) << bytes;
    }
}

TEST(MindManagerImport, ANotesGroupWithoutNotesStopsTheImportAndKeepsTheOutline)
{
    COutline o;
    const int index = o.InsertNewItem(-1, 0);
    o.GetItem(index)->SetText("kept");
    std::string error;
    EXPECT_EQ(ImportXml(o, DataPath("mindmanager/NotesWithoutData.xml"), &error), CXMLImporter::kException);
    // Only the element's name has to appear; the rest of the message may change without breaking
    // the test.
    EXPECT_NE(error.find("ap:NotesXhtmlData"), std::string::npos) << error;
    ASSERT_EQ(o.GetItemCount(), 1);
    EXPECT_EQ(o.GetItem(0)->GetText(), "kept");
}

TEST(MindManagerImport, EveryCorpusDocumentReadsAsAPersonWouldExpect)
{
    struct Case {
        const char* file;
        int items;
        // Item text paired with its expected level, where 0 is a direct subtopic of the central
        // topic.
        std::vector<std::pair<const char*, std::uint32_t>> texts;
        // Text of the item whose whole note must equal the next field, line breaks included.
        const char* noteOf;
        const char* note;
    };
    // Non-ASCII text is spelled as UTF-8 bytes. A hex escape swallows every hex digit after it, so
    // a literal must be split where a digit or a letter from a to f would follow one.
    const Case cases[] = {
        {"mindmanager/Document.xml",
         508,
         {{"\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB4\xD0\xBE\xD0\xBB\xD0\xB6\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C\xD1\x80\xD0\xBE"
           "\xD1\x81\xD1\x82\xD1\x8C", 0},
          {"Code", 4},
          {"creatCaterpillar", 5}},
         "Code",
         "int dv=5;\r\nfor(i=1;i<=7;i++){\r\n   int t=printInt();\r\n    If(t>=30){\r\n        dv--;\r\n    }\r\n\r\n}\r\n"
         "if(dv>0){\r\n    println( \"\xD0\xB4\xD0\xBB\xD1\x8F \xD0\xBF\xD0\xBE\xD0\xB4\xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xB0"
         "\xD0\xBD\xD0\xB8\xD1\x8F \xD0\xB7\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2\xD1\x8C\xD1\x8F \xD0\xBD\xD0\xB5 "
         "\xD1\x85\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB0\xD0\xB5\xD1\x82 \"+dv+\" \xD0\xB4\xD0\xBD\xD0\xB5\xD0\xB9\");"},
        {"mindmanager/\xD0\x9A\xD0\xB0\xD0\xBB\xD1\x8C\xD0\xBA\xD1\x83\xD0\xBB\xD1\x8F\xD1\x82\xD0\xBE\xD1\x80.mmap-extracted/Document.xml",
         83,
         {{"\xD0\xBE\xD0\xBF\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C \xD0\xBF\xD1\x80\xD0\xB8\xD0\xBE"
           "\xD1\x80\xD0\xB8\xD1\x82\xD0\xB5\xD1\x82 \xD0\xBE\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80\xD0\xB0"
           "\r\nint priorityOperator(char ch)", 0}},
         "//\xD0\x9E\xD0\xBF\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8F\xD0\xB5\xD0\xBC \xD0\xB5\xD0\xB3\xD0\xBE "
         "\xD0\xB7\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xB8 \xD1\x82\xD0\xB8\xD0\xBF",
         "string carrentToken = scanner.nextToken();\r\n\r\nTokenType carrentTokenType = scanner.getTokenType(carrentToken);"},
    };
    for (const Case& c : cases) {
        // GTEST_SKIP returns from the whole test, not just this round of the loop, so one absent
        // file also drops the check after the loop.
        const std::string path = CorpusPath(c.file);
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no MindManager corpus at " << path;
        SCOPED_TRACE(path);
        COutline o;
        std::string error;
        ASSERT_EQ(ImportXml(o, path, &error), CXMLImporter::kImported) << error;
        EXPECT_EQ(o.GetItemCount(), c.items);
        ExpectSoundOutline(o);
        for (const auto& [text, level] : c.texts)
            ExpectItem(o, text, level);
        // An index of -1 means no item has the text, so it must be ruled out before GetItem uses
        // it.
        const int index = FindText(o, c.noteOf);
        ASSERT_NE(index, -1) << Dump(o);
        EXPECT_EQ(o.GetItem(index)->GetNote(), c.note);
    }
    // The note "creatCaterpillar" keeps its "<" (written "<<" in the preview).
    COutline o;
    // Needs no existence check of its own: the loop has already been through this file, or the
    // test was skipped.
    ASSERT_EQ(ImportXml(o, CorpusPath("mindmanager/Document.xml")), CXMLImporter::kImported);
    const int index = FindText(o, "creatCaterpillar");
    ASSERT_NE(index, -1);
    EXPECT_NE(o.GetItem(index)->GetNote().find("ArrayList <GOval> caterpillar"), std::string::npos)
        << o.GetItem(index)->GetNote();
}

TEST(MindManagerImport, PackagedMapsAreRejectedWithAClearError)
{
    // The zip package is not read: only its Document.xml is a map.
    const std::string path = CorpusPath("mindmanager/WordWalk.mmap");
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no MindManager corpus at " << path;
    COutline o;
    std::string error;
    // Expected to fail while parsing, unlike the notes group without data, which is well-formed
    // XML and ends in kException.
    EXPECT_EQ(ImportXml(o, path, &error), CXMLImporter::kParseError);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(o.GetItemCount(), 0);
}

}  // namespace
