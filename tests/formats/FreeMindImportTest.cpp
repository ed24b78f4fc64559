/*
 * Imports FreeMind maps into an outline and compares the items that come out with tables written
 * by hand. A small prepared map is checked item by item in order, and the HTML-to-text conversion
 * is tried on its own with short strings. The corpus test looks up its expectations by file name
 * and searches each outline for a few telling items. Each import goes into an outline that must
 * also pass ExpectSoundOutline, except for the map without nodes, where only the item count
 * matters.
 */
#include "ImportSupport.h"
#include "ImportTestSupport.h"

#include "Outline.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace import_test;

namespace {

TEST(FreeMindImport, NodesBecomeItemsWithTheirTextsAndNotes)
{
    COutline o;
    ASSERT_EQ(ImportXml(o, DataPath("freemind/map.mm")), CXMLImporter::kImported);
    ExpectSoundOutline(o);
    struct Expected {
        const char* text;
        std::uint32_t level;
        const char* note;
    };
    // Rows stand in outline order, since the loop below pairs row i with item i. The accented text
    // is split into several literals because a hex escape takes in every hex digit after it: the
    // "c" after \xAF would become part of the escape.
    const Expected expected[] = {
        {"Root & centre", 0, ""},
        {"Line one\r\nline two", 1, "http://example.com/a?b=1&c=2"},
        // Only a link: no text, the link as the note.
        {"", 1, "only a link"},
        // Formatted texts are read as the plain text a reader sees.
        {"Favor composition over\r\ninheritance", 1, "A note\r\nsecond <para>\r\nthird"},
        {"deep", 2, ""},
        {"Old & rich\r\ntext small", 1, ""},
        {"\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87", 1, ""},
        {"Second root", 0, ""},
    };
    // Fatal on purpose: with more items than rows, the loop would index past the end of the table.
    ASSERT_EQ(o.GetItemCount(), static_cast<int>(std::size(expected))) << Dump(o);
    for (int i = 0; i < o.GetItemCount(); ++i) {
        EXPECT_EQ(o.GetItem(i)->GetText(), expected[i].text) << i;
        EXPECT_EQ(o.GetItem(i)->GetLevel(), expected[i].level) << i;
        EXPECT_EQ(o.GetItem(i)->GetNote(), expected[i].note) << i;
        // New items with the outline's defaults.
        EXPECT_EQ(o.GetItem(i)->GetType(), static_cast<int>(o.defaultType)) << i;
    }
}

TEST(FreeMindImport, HtmlTextsAreReadAsTheTextAReaderSees)
{
    const struct {
        // Owned strings, because the last case is put together at run time. A null text marks that
        // case, whose expected value is built in the loop.
        std::string html;
        const char* text;
    } cases[] = {
        {"<html><head><title>t</title><style>p {}</style></head><body><p>a &amp; b</p><p>c<br>d</p></body></html>",
         "a & b\r\nc\r\nd"},
        {"<html>x < y &unknown; &#65;&#x42;&nbsp;z</html>", "x < y &unknown; AB z"},
        {"  <HTML><BODY><P>Up</P><!-- <p>hidden</p> --><P ALIGN=center>  case\n  kept  </P>", "Up\r\ncase kept"},
        {"<html><script>never closed", ""},
        {"<html>" + std::string(20000, '&') + "</html>", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(LooksLikeHtml(c.html)) << c.html;
        // In the second case &#65; and &#x42; give "A" and "B" and &nbsp; a plain space, while the
        // lone "<" and the unknown entity stay as written. In the last, 20000 ampersands that
        // begin no entity come back unchanged.
        if (c.text) {
            EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
        } else {
            EXPECT_EQ(HtmlToText(c.html), std::string(20000, '&'));
        }
    }
    EXPECT_FALSE(LooksLikeHtml("plain <html> later"));
}

TEST(FreeMindImport, AMapWithoutNodesGivesAnEmptyOutline)
{
    COutline o;
    // The item put in first shows that the import replaces the old content; without it, an import
    // that did nothing would pass too.
    o.InsertNewItem(-1, 0);
    ASSERT_EQ(ImportXmlBytes(o, "<map version=\"0.9.0\"><!-- nothing --></map>"), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), 0);
}

// One item a corpus map must contain, found by text and level and not by position. An empty note
// demands an empty note.
struct CorpusExpectation {
    const char* text;
    std::uint32_t level;
    const char* note;  // nullptr: not checked
};

const std::map<std::string, std::vector<CorpusExpectation>>& FreeMindCorpus()
{
    // Built on the first call and shared afterwards, so iterators from separate calls belong to
    // one map and can be compared.
    static const std::map<std::string, std::vector<CorpusExpectation>> table = {
        {"DesignPatterns.mm",
         {{"design Principles", 1, nullptr},
          {"Favor composition over inheritance.", 2, nullptr},
          {"HAS-A can be better than IS-A.", 4, nullptr},
          {"abstract factory pattern", 3, nullptr}}},
        {"SQLServerTip-version-0.8.0.mm", {{"SQL Server 2005\r\n  Tips and Tricks", 0, ""}, {"PIVOT and UNPIVOT", 1, nullptr}}},
        {"cdata-note.mm",
         {{"CDATA in notes", 0, ""}, {"Code sample", 1, "Guard: if (a < b && c) { run(); }\r\n<script>alert(1)</script>"}}},
        {"enc.mm",
         {{"Artigos GF coment\xC3\xA1rios interessantes", 0, nullptr},
          {"We suggest that, in these studies,\r\nthe investment in complete sampling may be worthwhile\r\nfor at least some traits.", 2,
           "Falar que isso corrobora nossa sugest\xC3\xA3o de utilizar poucas medidas, mas que elas sejam confi\xC3\xA1veis."},
          {"Poorter 1999. Functional Ecology. 13:396-410", 1, nullptr}}},
        {"freemind.mm", {{"FreeMind \xE4\xBB\x8B\xE7\xBB\x8D", 1, nullptr}}},
        {"freemind_manual.mm",
         {{"FreeMind\r\n- free mind mapping software -", 0, nullptr},
          {"Home page of FreeMind", 1, "http://freemind.sourceforge.net"},
          {"Installation", 1, nullptr}}},
        {"java.mm", {{"java", 0, nullptr}, {"primitive types", 3, nullptr}}},
        {"postscript.mm", {{"postscript", 0, nullptr}, {"Device Space", 2, nullptr}}},
        {"\xE5\xAD\x99\xE5\xAD\x90\xE5\x85\xB5\xE6\xB3\x95.mm",
         {{"\xE5\xAD\x99\xE5\xAD\x90\xE5\x85\xB5\xE6\xB3\x95", 0, nullptr}, {"\xE4\xBA\x94\xE4\xBA\x8B", 2, nullptr}}},
    };
    return table;
}

TEST(FreeMindImport, EveryCorpusMapReadsAsAPersonWouldExpect)
{
    const std::vector<std::string> files = CorpusFiles("freemind", ".mm");
    if (files.empty())
        GTEST_SKIP() << "no FreeMind corpus at " << CorpusPath("freemind");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        COutline o;
        std::string error;
        ASSERT_EQ(ImportXml(o, path, &error), CXMLImporter::kImported) << error;
        EXPECT_GT(o.GetItemCount(), 0);
        ExpectSoundOutline(o);
        const auto found = FreeMindCorpus().find(std::filesystem::path(path).filename().string());
        if (found == FreeMindCorpus().end()) {
            // A map without a table entry fails but does not stop the loop, and the dump shows the
            // items from which an entry can be written.
            ADD_FAILURE() << "no expectations for this corpus file:\n" << Dump(o);
            continue;
        }
        for (const CorpusExpectation& e : found->second) {
            const int index = ExpectItem(o, e.text, e.level);
            // An index of -1 means there is no item to ask for its note.
            if (index != -1 && e.note) {
                EXPECT_EQ(o.GetItem(index)->GetNote(), e.note);
            }
        }
    }
}

}  // namespace
