/*
 * Exports outlines to XML and compares the text, as a whole for one small outline and by fragments
 * in most other tests. The usual path is to fill a COutline, pass it to ExportToMemory, which runs
 * CXmlExporter::Write into a CMemFile, and search the string it returns. Two tests feed the text
 * back through CXMLImporter to show that it can be read again. The last test writes to a scratch
 * folder instead, to check how files are replaced and how failures are reported.
 */
#include "XmlExporter.h"

#include "CodePage.h"
#include "File.h"
#include "NativeFileFixture.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace native_test;

namespace {

// A small outline with fixed ids, dates and identity: items at levels 0, 1, 2, 0.
void BuildSmallOutline(COutline& o)
{
    // The expected text below has this time, 05 Jan 2007 09:30, in its create and last-modified
    // dates, so the clock is fixed before items are added and stays so until the function returns.
    CFixedClockScope clock(At(2007, 1, 5, 9, 30));
    o.outlineId = 1193046;
    AddItem(o, 101, 0, "First & <best>");
    AddItem(o, 102, 1, "Child");
    COutlineItem& grandchild = AddItem(o, 103, 2, "Grandchild");
    grandchild.SetNote("line one\r\nline \"two\"");
    grandchild.SetDueDate(At(2007, 2, 1));
    grandchild.SetPercentComplete(40);
    COutlineItem& second = AddItem(o, 104, 0, "Second");
    second.SetType(kItemSimple);
    second.SetCategory(1);
    // The masks are cleared after the fields have been set, so that building the outline leaves no
    // modified attribute in the export. The one bit then set on the second item is the only mark
    // left, and it comes out as modified="#100".
    for (int i = 0; i < o.GetItemCount(); ++i)
        o.GetItem(i)->SetModifiedMask(0);
    second.SetModifiedMask(FieldBit(kFieldLink));
    o.collapsedIds.insert(101);
    // This is an index, not an id: the item at index 2 has id 103, and the file names it by id as
    // current-item="103".
    o.currentItem = 2;
    o.cursor = 3;
}

// Runs one complete export and returns its bytes. Each call makes a new exporter, so a test can
// change the outline and export it again. With the names left empty, the DOCTYPE and stylesheet
// lines are left out.
std::string ExportToMemory(COutline& o, const std::string& dtd = {}, const std::string& stylesheet = {},
                          const std::string& category = {})
{
    CMemFile file;
    CXmlExporter exporter(&o, true);
    exporter.Write(file, dtd, stylesheet, category);
    return file.GetData();
}

}  // namespace

TEST(XmlExporter, WritesSmallOutlineByteForByte)
{
    COutline o;
    BuildSmallOutline(o);
    // The whole file is compared, so a change in attribute order, tabs or CR LF line ends fails
    // here. Levels turn into nesting: 102 sits in an items element inside 101, and 103 in one
    // inside 102, and all of these close before 104 at level 0. The CR LF in the note becomes the
    // single reference &#x0a;, the category number 1 becomes the name Business, and the simple
    // item has no percent-complete.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<tarvik-outline version=\"4.1\">\r\n"
        "\t<head outline-id=\"1193046\" category=\"Home\" item-count=\"4\">\r\n"
        "\t\t<categories>\r\n"
        "\t\t\t<category name=\"Unfiled\" id=\"0\" modified=\"1\"/>\r\n"
        "\t\t\t<category name=\"Business\" id=\"1\" modified=\"1\"/>\r\n"
        "\t\t\t<category name=\"Personal\" id=\"2\" modified=\"1\"/>\r\n"
        "\t\t</categories>\r\n"
        "\t\t<item-defaults type=\"todo\" category=\"parent\" priority=\"1\" start-date=\"none\" due-date=\"none\" "
        "keywords=\"none\" auto-todo-link=\"0\"/>\r\n"
        "\t\t<display show-completion-status=\"1\" show-priority=\"0\" show-selection-gutter=\"1\" show-numbers=\"1\" "
        "note-pane-percent=\"20\" current-item=\"103\" cursor=\"3\">\r\n"
        "\t\t\t<views current=\"\">\r\n"
        "\t\t\t\t<view name=\"Default\">\r\n"
        "\t\t\t\t\t<columns>\r\n"
        "\t\t\t\t\t\t<column name=\"text\" width=\"300\"/>\r\n"
        "\t\t\t\t\t</columns>\r\n"
        "\t\t\t\t</view>\r\n"
        "\t\t\t</views>\r\n"
        "\t\t\t<custom-labels>\r\n"
        "\t\t\t\t<custom-label name=\"\"/>\r\n"
        "\t\t\t</custom-labels>\r\n"
        "\t\t\t<item-text-color current-color-set=\"none\" color-completed=\"0\" completed=\"#8C8C8C\">\r\n"
        "\t\t\t</item-text-color>\r\n"
        "\t\t</display>\r\n"
        "\t\t<rollup dates=\"1\" status=\"1\">\r\n"
        "\t\t\t<rollup-custom enable=\"1\" operation=\"sum\" include=\"all\" modified=\"0\"/>\r\n"
        "\t\t</rollup>\r\n"
        "\t\t<sync-info generation=\"1\" modified=\"1\">\r\n"
        "\t\t</sync-info>\r\n"
        "\t</head>\r\n"
        "\t<items xml:space=\"preserve\">\r\n"
        "\t\t<item id=\"101\" type=\"todo\" priority=\"1\" create-date=\"05 Jan 2007 09:30\" "
        "last-modified=\"05 Jan 2007 09:30\" percent-complete=\"0\" pos-hint=\"2147483649\" collapsed=\"1\">\r\n"
        "\t\t\t<text>First &amp; &lt;best&gt;</text>\r\n"
        "\t\t\t<items>\r\n"
        "\t\t\t\t<item id=\"102\" type=\"todo\" priority=\"1\" create-date=\"05 Jan 2007 09:30\" "
        "last-modified=\"05 Jan 2007 09:30\" percent-complete=\"0\" pos-hint=\"2147483649\">\r\n"
        "\t\t\t\t\t<text>Child</text>\r\n"
        "\t\t\t\t\t<items>\r\n"
        "\t\t\t\t\t\t<item id=\"103\" type=\"todo\" priority=\"1\" create-date=\"05 Jan 2007 09:30\" "
        "last-modified=\"05 Jan 2007 09:30\" percent-complete=\"40\" due-date=\"01 Feb 2007 00:00\" "
        "pos-hint=\"2147483649\">\r\n"
        "\t\t\t\t\t\t\t<text>Grandchild</text>\r\n"
        "\t\t\t\t\t\t\t<note>line one&#x0a;line &quot;two&quot;</note>\r\n"
        "\t\t\t\t\t\t</item>\r\n"
        "\t\t\t\t\t</items>\r\n"
        "\t\t\t\t</item>\r\n"
        "\t\t\t</items>\r\n"
        "\t\t</item>\r\n"
        "\t\t<item id=\"104\" type=\"simple\" category=\"Business\" priority=\"1\" create-date=\"05 Jan 2007 09:30\" "
        "last-modified=\"05 Jan 2007 09:30\" pos-hint=\"2147483649\" modified=\"#100\">\r\n"
        "\t\t\t<text>Second</text>\r\n"
        "\t\t</item>\r\n"
        "\t</items>\r\n"
        "</tarvik-outline>\r\n";
    EXPECT_EQ(ExportToMemory(o, {}, {}, "Home"), expected);
}

TEST(XmlExporter, NumberingAttributeDropsTrailingUnnumberedLevels)
{
    struct Case {
        unsigned char styles[8];
        const char* numbering;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{1, 3, 0, 0, 0, 0, 0, 0}, "1.a."},
        {{0, 1, 0, 0, 0, 0, 0, 0}, "-.1."},
        {{1, 2, 3, 4, 5, 1, 2, 3}, "1.A.a.I.i.1.A.a."},
        // A style the table lacks keeps the later levels in their places.
        {{9, 1, 0, 0, 0, 0, 0, 0}, "-.1."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumberingStyles(c.styles), c.numbering);

    COutline o;
    o.numberingStyles[0] = 1;
    o.numberingStyles[1] = 3;
    // The outline counts this level from 0 and the file counts from 1, so 2 is written as 3.
    o.fullNumberTo = 2;
    const std::string text = ExportToMemory(o);
    EXPECT_NE(text.find(" numbering=\"1.a.\" full-number-to=\"3\""), std::string::npos);

    // A new outline numbers no level, and both attributes are then left out instead of being
    // written empty.
    COutline plain;
    const std::string none = ExportToMemory(plain);
    EXPECT_EQ(none.find("numbering="), std::string::npos);
    EXPECT_EQ(none.find("full-number-to="), std::string::npos);
}

TEST(XmlExporter, EmptyOutlineWritesEmptyItemsAndNoCurrentItem)
{
    COutline o;
    const std::string text = ExportToMemory(o);
    EXPECT_NE(text.find("item-count=\"0\""), std::string::npos);
    // The items element stays as an opening and closing pair even with nothing in it, while the
    // parts checked below are left out altogether.
    EXPECT_NE(text.find("\t<items xml:space=\"preserve\">\r\n\t</items>\r\n</tarvik-outline>\r\n"), std::string::npos);
    EXPECT_EQ(text.find("current-item="), std::string::npos);
    EXPECT_EQ(text.find("zoom-on="), std::string::npos);
    EXPECT_EQ(text.find("<filters"), std::string::npos);
}

TEST(XmlExporter, FiltersLeaveOutTransientOnes)
{
    COutline o;
    CItemFilter quick;
    quick.name = " <Quick Filter> ";
    quick.transient = true;
    quick.SetText("x");
    // The list now has one filter, and it is the active one, but it is transient. The filters
    // element is therefore written, unlike for an outline without filters, but it is empty and has
    // no active attribute.
    o.filters.AddFilter(quick);
    o.activeFilter = 0;
    std::string text = ExportToMemory(o);
    EXPECT_NE(text.find("\t\t<filters>\r\n\t\t</filters>\r\n"), std::string::npos) << text;

    CItemFilter kept;
    kept.name = "Late";
    kept.SetStatus(6);
    o.filters.AddFilter(kept);
    // The outline holds the active filter as an index, so it is looked up once the filter has been
    // added. The file holds the name instead, which does not shift when transient filters are left
    // out.
    o.activeFilter = static_cast<std::int16_t>(o.filters.FindByName("Late"));
    text = ExportToMemory(o);
    EXPECT_NE(text.find("<filters active=\"Late\">"), std::string::npos);
    EXPECT_NE(text.find("<filter name=\"Late\""), std::string::npos);
    EXPECT_EQ(text.find("Quick Filter"), std::string::npos);
}

TEST(XmlExporter, RollupAndCompletedColourForms)
{
    COutline o;
    o.rollupCustom = false;
    o.rollupDatesModified = true;
    o.completedColor = 255;  // pure red, red in the low byte
    o.colorCompleted = true;
    o.textColorsModified = true;
    std::string text = ExportToMemory(o);
    // The dates-modified attribute appears only when its flag is set. The modified attribute of
    // rollup-custom is written either way, as 0 or 1.
    EXPECT_NE(text.find("<rollup dates=\"1\" dates-modified=\"1\" status=\"1\">"), std::string::npos);
    // With the custom rollup off, the operation and include attributes are dropped and only enable
    // and modified remain.
    EXPECT_NE(text.find("<rollup-custom enable=\"0\" modified=\"0\"/>"), std::string::npos);
    EXPECT_NE(text.find("color-completed=\"1\" completed=\"#FF0000\" modified=\"1\">"), std::string::npos);

    o.rollupCustom = true;
    // The file has words for these numbers: operation 2 comes out as an average with weighted="1",
    // and include 3 as "completed".
    o.rollupCustomOperation = 2;
    o.rollupCustomInclude = 3;
    o.rollupCustomModified = true;
    text = ExportToMemory(o);
    EXPECT_NE(text.find("<rollup-custom enable=\"1\" operation=\"average\" weighted=\"1\" include=\"completed\" "
                        "modified=\"1\"/>"),
              std::string::npos);
}

TEST(XmlExporter, SyncInfoListsDeletedItemsAndLinks)
{
    COutline o;
    AddItem(o, 7, 0, "kept");
    // An id that is known but belongs to no item counts as deleted. Of 5, 7 and 9 only 7 has an
    // item, so 5 and 9 are listed.
    o.knownIds = {5, 7, 9};
    // The link id is written in decimal: 0x01000005 is 16777216 + 5 = 16777221.
    o.deletedLinks.MarkLink(0x01000005, true);
    o.linksModified = true;
    o.categoryModified = true;
    const std::string text = ExportToMemory(o);
    EXPECT_NE(text.find("\t\t<sync-info generation=\"1\" modified=\"1\" links-modified=\"1\" category-modified=\"1\">\r\n"
                        "\t\t\t<deleted-items>\r\n"
                        "\t\t\t\t<deleted-item id=\"5\"/>\r\n"
                        "\t\t\t\t<deleted-item id=\"9\"/>\r\n"
                        "\t\t\t</deleted-items>\r\n"
                        "\t\t\t<deleted-links>\r\n"
                        "\t\t\t\t<deleted-link id=\"16777221\"/>\r\n"
                        "\t\t\t</deleted-links>\r\n"
                        "\t\t</sync-info>\r\n"),
              std::string::npos)
        << text;
}

TEST(XmlExporter, DeletedItemsAreTheKnownIdsNoItemHasWhateverTheSpreadOfIds)
{
    // Dense ids, ids on either side of a 64-bit word, id 0, known ids above every item's, and ids spread
    // so far apart that the items' ids cannot be held in a small bitmap.
    const struct {
        std::vector<std::uint32_t> items;
        std::vector<std::uint32_t> known;
    } cases[] = {
        {{1, 2, 3, 5}, {1, 2, 3, 4, 5, 6, 7}},
        {{1, 63, 64, 127}, {0, 1, 62, 63, 64, 65, 127, 128, 4000000000u}},
        {{}, {0, 1, 2}},
        {{4000000000u, 7}, {6, 7, 8, 3999999999u, 4000000000u, 4294967295u}},
        {{4294967295u, 1, 2}, {0, 1, 2, 3, 4294967294u, 4294967295u}},
    };
    // The expected list is worked out by plain search, independently of the exporter. In the first
    // case the items are 1, 2, 3 and 5 and the known ids 1 to 7, which leaves 4, 6 and 7. In the
    // case without items every known id is left.
    for (const auto& c : cases) {
        COutline o;
        for (std::uint32_t id : c.items)
            AddItem(o, id, 0, "x");
        std::string expected;
        for (std::uint32_t id : c.known) {
            // The known ids of each case are in ascending order, so the end is the right place for
            // each one, and the expected text is in the same order.
            o.knownIds.insert(o.knownIds.end(), id);
            if (std::find(c.items.begin(), c.items.end(), id) == c.items.end())
                expected += "<deleted-item id=\"" + std::to_string(id) + "\"/>";
        }
        const std::string text = ExportToMemory(o);
        std::string written;
        // The blank at the end of the search text keeps it from matching the enclosing
        // deleted-items tag. Only the tags are joined, so tabs and line ends between them do not
        // count.
        for (std::size_t at = text.find("<deleted-item "); at != std::string::npos; at = text.find("<deleted-item ", at + 1))
            written += text.substr(at, text.find('>', at) + 1 - at);
        EXPECT_EQ(written, expected) << c.items.size() << " items";
    }
}

TEST(XmlExporter, CollapsedIsWrittenOnItemsWithChildrenInTheCollapsedSetWhateverItsSpread)
{
    // Items 1 (children 2, 3) and 64 (child 65) have children; 3 and 65 end their branches.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> items = {{1, 0}, {2, 1}, {3, 1}, {64, 0}, {65, 1}};
    const struct {
        std::vector<std::uint32_t> collapsed;
        std::string expected;  // the ids written with collapsed="1"
    } cases[] = {
        {{1, 64}, "1 64 "},
        {{2, 3, 65}, ""},  // no children to hide
        {{64, 4000000000u}, "64 "},
        {{1, 63, 65, 4294967295u}, "1 "},
    };
    // An id in the set has an effect only if an item has it and that item has children. With 1,
    // 63, 65 and 4294967295 collapsed, 63 and 4294967295 belong to no item and 65 has no child, so
    // only 1 is written as collapsed.
    for (const auto& c : cases) {
        COutline o;
        for (const auto& [id, level] : items)
            AddItem(o, id, level, "x");
        for (std::uint32_t id : c.collapsed)
            o.collapsedIds.insert(o.collapsedIds.end(), id);
        const std::string text = ExportToMemory(o);
        std::string written;
        for (std::size_t at = text.find("<item id=\""); at != std::string::npos; at = text.find("<item id=\"", at + 1)) {
            const std::size_t end = text.find('>', at);
            // The search ends at the item's own start tag. Without that limit, the attribute of a
            // later item would be counted for this one.
            if (text.substr(at, end - at).find(" collapsed=\"1\"") != std::string::npos)
                written += text.substr(at + 10, text.find('"', at + 10) - at - 10) + " ";
        }
        EXPECT_EQ(written, c.expected) << c.expected;
    }
}

TEST(XmlExporter, DoctypeAndStylesheetLines)
{
    COutline o;
    std::string text = ExportToMemory(o, "/opt/tarvik/tarvik.dtd", "outline.xsl");
    // Everything before the root element is compared, which also fixes the order: XML declaration,
    // DOCTYPE, stylesheet.
    EXPECT_EQ(text.substr(0, text.find("<tarvik-outline")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
              "<!DOCTYPE tarvik-outline SYSTEM \"/opt/tarvik/tarvik.dtd\">\r\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"outline.xsl\"?>\r\n");

    // Quotes in the names cannot end the lines early; the file stays readable.
    text = ExportToMemory(o, "/opt/a\"b/tarvik.dtd", "x\"?><evil/>.xsl");
    // A system name in a DOCTYPE has no escapes in XML, so a name with a double quote is put in
    // single quotes instead.
    EXPECT_NE(text.find("<!DOCTYPE tarvik-outline SYSTEM '/opt/a\"b/tarvik.dtd'>"), std::string::npos);
    // Here the name is escaped. Turning > into &gt; matters as much as the quote, because a plain
    // ?> would end the processing instruction.
    EXPECT_NE(text.find("href=\"x&quot;?&gt;&lt;evil/&gt;.xsl\"?>"), std::string::npos);
    COutline back;
    CXMLImporter importer(&back);
    EXPECT_EQ(importer.ImportBytes(text, "quoted.otl", nullptr), CXMLImporter::kImported) << importer.GetErrorText();
}

TEST(XmlExporter, EncodingFollowsTheAnsiCodePage)
{
    {
        CCodePageScope cp(CP_WINDOWS_1252);
        COutline o;
        AddItem(o, 1, 0, "Caf\xE9 \x80");
        // In Windows-1252 the bytes E9 and 80 are é and the euro sign. The file declares that
        // encoding, so both are written unchanged.
        const std::string text = ExportToMemory(o);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the text begins with the declaration.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n", 0), 0u);
        EXPECT_NE(text.find("<text>Caf\xE9 \x80</text>"), std::string::npos);
        CXmlExporter exporter(&o, false);
        EXPECT_EQ(exporter.GetEncodingName(), "Windows-1252");
    }
    {
        // A code page without an XML name of its own is written as UTF-8.
        CCodePageScope cp(437);
        COutline o;
        // In code page 437 the byte 82 is é, which is C3 A9 in UTF-8. The text has to be converted
        // here, not just given another declaration.
        AddItem(o, 1, 0, "Caf\x82");
        const std::string text = ExportToMemory(o);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n", 0), 0u);
        EXPECT_NE(text.find("<text>Caf\xC3\xA9</text>"), std::string::npos);
    }
}

TEST(XmlExporter, LevelsThatSkipStillNestProperly)
{
    COutline o;
    AddItem(o, 1, 0, "a");
    // Level 3 directly after level 0 skips two levels. The levels 0, 3, 1, 0 come back as 0, 1, 1,
    // 0: b is nested just one step below a, and c becomes its sibling.
    AddItem(o, 2, 3, "b");
    AddItem(o, 3, 1, "c");
    AddItem(o, 4, 0, "d");
    const std::string text = ExportToMemory(o);
    COutline back;
    CXMLImporter importer(&back);
    ASSERT_EQ(importer.ImportBytes(text, "levels.otl", nullptr), CXMLImporter::kImported) << importer.GetErrorText();
    ASSERT_EQ(back.GetItemCount(), 4);
    const std::uint32_t levels[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.GetItem(i)->GetLevel(), levels[i]) << i;
}

TEST(XmlExporter, WriteFileReplacesTheFileOnlyWhenComplete)
{
    ScratchFolder folder;
    const std::string path = folder.File("outline.otl");
    // The old content is there first, so that the export has to replace an existing file and not
    // just create one.
    ScratchFolder::Write(path, "old content");
    COutline o;
    AddItem(o, 1, 0, "new");
    CXmlExporter exporter(&o, true);
    ASSERT_TRUE(exporter.WriteFile(path, {}, {}, "cat"));
    EXPECT_NE(ScratchFolder::Read(path).find("<text>new</text>"), std::string::npos);

    // A folder in the way: nothing is created and the reason is given.
    std::string error;
    EXPECT_FALSE(exporter.WriteFile(folder.File("missing/outline.otl"), {}, {}, "cat", &error));
    EXPECT_FALSE(error.empty());

    // A failing write raises the file error out of Write.
    class CFullFile : public CFile {
    public:
        // This override would hide the other Write overloads of CFile, so the using declaration
        // below brings them back.
        void Write(const void*, std::size_t) override { throw CFileException("full", "no space left on device"); }
        using CFile::Write;
    } full;
    // Write lets the exception through to its caller, whereas WriteFile reports its failures by
    // returning false and filling the error text.
    EXPECT_THROW(exporter.Write(full, {}, {}, "cat"), CFileException);

    // A target that cannot be replaced stays as it was, and no temporary file is left behind.
    const std::string dir = folder.File("dir.otl");
    // A folder that has the target's name cannot be replaced by a file, so this WriteFile has to
    // fail.
    std::filesystem::create_directory(dir);
    EXPECT_FALSE(exporter.WriteFile(dir, {}, {}, "cat", &error));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Counting the entries finds leftovers under whatever name: a temporary file from any of the
    // WriteFile calls, if left in this folder, would make the count more than 2.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.File("")))
        ++entries;
    EXPECT_EQ(entries, 2);  // outline.otl and dir.otl
}
