/*
 * Feeds XML text to CXMLImporter and checks the outline it fills, the result code and the error
 * text. Most tests build a document with Wrap, read it with Import into a fresh COutline and then
 * look at single fields. The round trip goes further: BuildFullOutline fills an outline, Write
 * exports it, Import reads the text back, and a second Write must give the same bytes. Tests of
 * refused input build two equal outlines with BuildBystander, run the importer on one and compare
 * it with the other, because a failed read must change nothing.
 */
#include "XmlImporter.h"

#include "CodePage.h"
#include "File.h"
#include "NativeFileFixture.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "XmlExporter.h"
#include "XmlNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace native_test;

namespace {

// An outline with every field of every item and every head section set away from its default.
void BuildFullOutline(COutline& o)
{
    // The clock stays fixed until the function returns, so whatever is stamped from it while the
    // outline is built does not depend on when the test runs.
    CFixedClockScope clock(At(2009, 3, 14, 15, 9));
    o.outlineId = 0xABCDEF;
    CCategoryList& categories = o.items.GetCategories();
    categories.Clear();
    // Slots 0, 1, 2 and 4 are set and slot 3 is left out, so the list has a gap that the file must
    // carry without moving slot 4 down.
    categories.SetName(0, "Inbox", false);
    categories.SetName(1, "Work", true);
    categories.SetName(2, "", true);  // emptied, still marked
    categories.SetName(4, "Caf\xC3\xA9", false);
    categories.SetIcon(1, 12, true);
    categories.SetIcon(4, 3, false);

    // Quotes, ampersand and angle brackets have a meaning in XML, and an XML parser may turn a raw
    // CR LF into LF. This text comes back whole only if writer and reader agree on how to escape
    // all of these.
    COutlineItem& a = AddItem(o, 1001, 0, "Top \"one\" & <two>\r\nsecond line\twith tab");
    a.SetType(kItemTask);
    a.SetPercentComplete(100);
    a.SetStartDate(At(2009, 3, 1));
    a.SetDueDate(At(2009, 3, 20));
    a.SetCompletedDate(At(2009, 3, 14));
    a.SetCategory(4);
    a.SetPriority(5);
    a.SetNextActionParent(true);
    a.SetCustom1(1234567);
    a.SetContact("Ann O'Neil");
    a.SetKeywords("alpha|Beta|gamma");
    // The top byte tells the kind of link and the low 24 bits the record. The three links in this
    // outline use the top bytes 0x01, 0x00 and 0x02, so the kinds are told apart on the way back.
    a.SetLink(0x01123456);
    a.SetNote("Note \xE2\x82\xAC\r\n\r\n  indented");
    // 0x80000000 is 2147483648, one more than a signed 32-bit number holds, so the hint has to be
    // written and read as unsigned.
    a.SetPosHint(0x80000000u);
    // The reference a is not used again after this call, so it does not matter if adding an item
    // moves the ones already stored. Keep that order when adding fields.
    COutlineItem& b = AddItem(o, 1002, 1, "Child");
    // The value counts hundredths: elsewhere in these tests "2.5" is read as 250. So -5 stands for
    // -0.05, a negative number whose whole part is zero and whose sign is easily lost.
    b.SetCustom1(-5);
    b.SetLink(0x00000005);
    b.SetCategory(1);
    COutlineItem& c = AddItem(o, 1003, 2, "Grandchild");
    c.SetType(kItemSimple);
    c.SetLink(0x02000007);
    c.SetPriority(0);
    AddItem(o, 1004, 2, "Grandchild 2").SetCustom1(150);
    AddItem(o, 1005, 1, "Child 2").SetPosHint(1002);
    AddItem(o, 1006, 0, "Second top");
    AddItem(o, 1007, 1, "   ");  // blank text survives
    // Runs after the other item setters, so its values are the final ones. Mask and minute depend
    // on the index: item 0 gets 0x80100008 and 08:00, item 6 gets 0x8010000E and 08:06. Values
    // that land on the wrong item therefore differ.
    for (int i = 0; i < o.GetItemCount(); ++i) {
        o.GetItem(i)->SetModifiedMask(0x80100008u + static_cast<std::uint32_t>(i));
        o.GetItem(i)->SetLastModified(At(2009, 3, 15, 8, i));
    }
    // Three items have children: 1001, 1002 and 1006. The last stays open, so the outline holds
    // both collapsed and expanded parents.
    o.collapsedIds = {1001, 1002};

    o.defaultType = 4;
    o.defaultPriority = 7;
    o.defaultStartDate = 2;
    o.defaultDueDate = 3;
    o.defaultCategory = 2;
    o.defaultKeywords = 1;
    o.autoTodoLink = true;
    o.fullNumberTo = 2;
    o.numbersHidden = true;
    o.showCompletionStatus = false;
    o.showPriority = true;
    o.showSelectionGutter = false;
    // Five levels have a style of their own and the last three stay 0, so a style read into a
    // neighbouring level changes the array.
    const std::uint8_t styles[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    std::copy(std::begin(styles), std::end(styles), o.numberingStyles);
    o.rollupStatus = false;
    o.rollupStatusModified = true;
    o.rollupDates = false;
    o.rollupDatesModified = true;
    // This is an index, here that of item 1005, while the file names the current item by its id.
    // The reader has to turn the id back into the index once the items are there. The same goes
    // for zoomItem below, index 1, which is item 1002.
    o.currentItem = 4;
    o.cursor = 3;
    o.outlineCategory = "Projects & more";
    o.categoryModified = true;
    o.syncGeneration = 42;
    o.syncModified = false;
    o.linksModified = true;
    o.zoomItem = 1;
    o.notePanePercent = 35;
    o.customLabel = "Hours";
    o.customLabelModified = true;
    o.rollupCustom = true;
    o.rollupCustomModified = true;
    o.rollupCustomOperation = 4;
    o.rollupCustomInclude = 4;
    o.colorBy = kColorByPriority;
    o.colorCompleted = true;
    o.completedColor = 0x00336699;
    o.textColorsModified = true;
    // Sets 0, 1 and 3 get colors and differing generations, while set 2 is left alone, so the sets
    // must come back by their own number and not by their order in the file.
    o.colorSets.sets[0].SetColor(4, 0x0000FF);
    o.colorSets.sets[0].SetGeneration(3);
    o.colorSets.sets[1].SetColor(1, 0x112233);
    o.colorSets.sets[1].SetColor(5, 0x445566);
    o.colorSets.sets[1].SetGeneration(9);
    o.colorSets.sets[3].SetColor(10, 0x808080);
    o.colorSets.sets[3].SetGeneration(1);

    // This filter has a name that differs from its original name, as after a rename; the second
    // filter below has the same text in both.
    CItemFilter late;
    late.name = "Late work";
    late.originalName = "Late";
    late.generation = 6;
    late.isNew = false;
    late.SetStatus(6);
    late.SetPriority(7);
    late.SetLinkCondition(4);
    late.SetTaskType(4);
    late.SetContact("*");
    late.SetText("report");
    late.searchNotes = true;
    CCategorySet work;
    // The set is sized first, one entry for each of the slots 0 to 4 named above, and then entry
    // 1, "Work", is chosen.
    work.SetCount(5);
    work[1] = 1;
    late.SetCategories(work);
    // The two date conditions take different forms: the due date is relative, within a number of
    // days, and the start date is compared with a fixed calendar date.
    CDateCondition due;
    due.comparison = kDateWithin;
    due.dayCount = 3;
    late.SetDueDateCondition(due);
    CDateCondition start;
    start.comparison = kDateBy;
    start.date = At(2009, 4, 1);
    late.SetStartDateCondition(start);
    late.SetKeywords("alpha|Beta");
    late.SetKeywordComparison(1);
    late.flat = true;
    late.sortKey = 3;
    late.sortDescending = true;
    late.hidesBranch = true;
    late.scopeLevel = 2;
    late.reverse = true;
    late.nextAction = true;
    late.nextActionAttribute = 2;
    o.filters.AddFilter(late);
    CItemFilter open;
    open.name = "Open";
    open.SetStatus(2);
    open.shallow = true;
    open.scopeLevel = 1;
    open.originalName = "Open";  // a filter read back always has one
    o.filters.AddFilter(open);
    // Selection is by name, so the filter has to be in the list by now. ASSERT_TRUE needs a
    // function that returns void, which is why the outline comes in as a parameter. A failure
    // leaves this function at once, before the views and known ids are set.
    ASSERT_TRUE(o.SelectFilterByName("Open"));

    OutlineColumnLayout layout;
    COutlineViewDef planning("Planning", layout);
    planning.columns.SetColumn(0, kTextColumnId, 250);
    planning.columns.SetColumn(1, 1, 80);
    planning.columns.SetColumn(2, 17, 60);
    // The view names "Late work" while the active filter is "Open", so a reader that mixed up the
    // view's filter and the outline's own would be noticed.
    planning.hasFilter = true;
    planning.filterName = "Late work";
    planning.hasColorBy = true;
    planning.colorBy = 4;
    o.viewDefs.push_back(planning);
    o.viewDefs.currentName = "Planning";

    // 999 and 12 belong to no item, so this list cannot be rebuilt from the seven items alone and
    // has to come from the file.
    o.knownIds = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 999, 12};
    o.deletedLinks.MarkLink(0x00000009, true);
    o.deletedLinks.MarkLink(0x02000001, true);
}

// Exports into memory and returns the bytes as a string of their own, which outlives the CMemFile.
// The exporter takes the category as a separate argument, so the outline's own is passed on for
// the round trip to keep it.
std::string Write(COutline& o)
{
    CMemFile file;
    CXmlExporter exporter(&o, true);
    exporter.Write(file, {}, {}, o.outlineCategory);
    return file.GetData();
}

// Reads the bytes under the fixed name "test.otl" and returns the importer's result code. Both
// pointers may be null; error is filled after a success as well as after a failure. Tests that
// need the error line or a file name of their own create a CXMLImporter themselves.
int Import(COutline& o, std::string_view bytes, std::string* error = nullptr, bool* isNative = nullptr)
{
    CXMLImporter importer(&o);
    const int result = importer.ImportBytes(bytes, "test.otl", isNative);
    if (error)
        *error = importer.GetErrorText();
    return result;
}

std::string Wrap(std::string_view head, std::string_view items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<tarvik-outline version=\"4.1\">\r\n" + std::string(head) +
           "<items xml:space=\"preserve\">\r\n" + std::string(items) + "</items>\r\n</tarvik-outline>\r\n";
}

// An outline that a failed read must leave exactly as it was.
void BuildBystander(COutline& o)
{
    // Tests build this outline twice and compare the two, so no time stamp may depend on the
    // moment of the call.
    CFixedClockScope clock(At(2010, 1, 1));
    AddItem(o, 77, 0, "keep me");
    AddItem(o, 78, 1, "and me");
    o.outlineCategory = "Bystander";
    o.customLabel = "Cost";
    // Both positions differ from 0, so a reset that takes place, or one that must not, can be
    // seen.
    o.currentItem = 1;
    o.cursor = 2;
}

}  // namespace

// Compares twice: first the two outlines, then the two texts. The second comparison also catches a
// value that is read into a form the writer puts out differently.
TEST(XmlImporter, RoundTripKeepsEveryField)
{
    COutline original;
    BuildFullOutline(original);
    const std::string text = Write(original);

    COutline back;
    std::string error;
    bool native = false;
    ASSERT_EQ(Import(back, text, &error, &native), CXMLImporter::kImported) << error;
    EXPECT_TRUE(native);
    ExpectSameOutline(original, back);
    // Checked by its literal text as well, so the CR LF and the tab are confirmed without relying
    // on the comparison helper.
    EXPECT_EQ(back.GetItem(0)->GetText(), "Top \"one\" & <two>\r\nsecond line\twith tab");
    // activeFilter is an index into the filter list; following it to the name shows that the
    // selection still points at the filter chosen by BuildFullOutline.
    EXPECT_EQ(back.filters[back.activeFilter].name, "Open");

    // Writing what was read gives the same bytes.
    EXPECT_EQ(Write(back), text);
}

// An older version, the current one and a missing attribute all take the same path: the root
// element's name alone makes the file native.
TEST(XmlImporter, FileTypeAndVersionAreNotChecked)
{
    for (const char* root : {"<tarvik-outline version=\"1.0\">", "<tarvik-outline version=\"4.1\">", "<tarvik-outline>"}) {
        COutline o;
        const std::string text = std::string("<?xml version=\"1.0\"?>") + root +
                                 "<items><item id=\"5\"><text>x</text></item></items></tarvik-outline>";
        CXMLImporter importer(&o);
        bool native = false;
        ASSERT_EQ(importer.ImportBytes(text, "v.otl", &native), CXMLImporter::kImported) << root;
        EXPECT_TRUE(native);
        // A fatal check, because GetItem(0) in the next line needs an item to be there.
        ASSERT_EQ(o.GetItemCount(), 1) << root;
        EXPECT_EQ(o.GetItem(0)->GetText(), "x");
    }
}

// An empty root is a successful read, so the earlier content is replaced and not kept as after a
// failure. Starting from a filled outline makes the reset visible.
TEST(XmlImporter, RootAloneGivesTheResetOutline)
{
    COutline o;
    BuildBystander(o);
    ASSERT_EQ(Import(o, "<tarvik-outline/>"), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), 0);
    EXPECT_EQ(o.currentItem, 0);
    EXPECT_TRUE(o.outlineCategory.empty());
    EXPECT_TRUE(o.customLabel.empty());
    // Slots 1 and 2 are emptied for the file's own categories; "Unfiled" stays.
    const CCategoryList& categories = o.items.GetCategories();
    EXPECT_EQ(categories.GetName(0), "Unfiled");
    EXPECT_EQ(categories.GetName(1), "");
    // Emptying a slot counts as a change, so slot 2 reports itself as modified although the file
    // says nothing about categories.
    EXPECT_TRUE(categories.IsModified(2));
}

TEST(XmlImporter, DisplayAndRollupReadingRules)
{
    struct Case {
        const char* include;
        const char* weighted;
        int expected;
    };
    // The two attributes give one number. "completed" is 1 and becomes 3 when weighted;
    // "incomplete" and "all" both come out as 4 when weighted; an unknown word with an empty
    // weight falls back to 0.
    const Case cases[] = {
        {"completed", "1", 3}, {"incomplete", "1", 4}, {"all", "1", 4}, {"completed", "0", 1}, {"bogus", "", 0},
    };
    for (const Case& c : cases) {
        COutline o;
        const std::string head = std::string("<head><display numbering=\"1.\"/><rollup><rollup-custom enable=\"1\" include=\"") +
                                 c.include + "\" weighted=\"" + c.weighted + "\"/></rollup></head>";
        ASSERT_EQ(Import(o, Wrap(head, "")), CXMLImporter::kImported);
        EXPECT_EQ(o.rollupCustomInclude, c.expected) << c.include << " weighted " << c.weighted;
        // The text "1." describes one level, so level 0 gets style 1 and the seven levels after it
        // are expected to be 0.
        EXPECT_EQ(o.numberingStyles[0], 1);
        for (int level = 1; level < 8; ++level)
            EXPECT_EQ(o.numberingStyles[level], 0);
    }
    // A missing custom roll-up element turns it off.
    COutline o;
    ASSERT_EQ(Import(o, Wrap("<head><rollup status=\"0\"/></head>", "")), CXMLImporter::kImported);
    EXPECT_FALSE(o.rollupCustom);
    EXPECT_FALSE(o.rollupStatus);
    // The file turns the status roll-up off but says nothing of a modified flag, and reading the
    // value must not set that flag by itself.
    EXPECT_TRUE(o.rollupStatusModified == false);
}

// One document collects the special cases. It must give four items: the first with id 10, its
// child with the same id, the one without an id, and item 11. The unknown element between them is
// skipped without an error.
TEST(XmlImporter, ItemRules)
{
    COutline o;
    const std::string items =
        "<item id=\"10\"><text>a</text><note>a\nb</note>"
        "<link type=\"outline\" id=\"33554437\"/>"  // an id wider than 24 bits
        "<items><item id=\"10\"><text>duplicate</text></item></items></item>"
        "<item><text>no id</text><note>x&#13;&#10;y\nz</note></item>"
        "<unknown-element/>"
        "<item id=\"11\" type=\"todo\" completed-date=\"\" due-date=\"nonsense\" modified=\"#100\" "
        "last-modified=\"\" create-date=\"05 Jan 2007 09:30\"><link/></item>";
    ASSERT_EQ(Import(o, Wrap("<head><display current-item=\"4000\"/></head>", items)), CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), 4);
    // The note in the file has a bare line feed and no CR LF, so its line break is turned into CR
    // LF on reading.
    EXPECT_EQ(o.GetItem(0)->GetNote(), "a\r\nb");
    // 33554437 is 0x02000005. Only the low 24 bits, 5, are kept, and the type "outline" supplies
    // the top byte 0x01, which gives 0x01000005. Without the cut the id would spill into the kind
    // of the link.
    EXPECT_EQ(o.GetItem(0)->GetLink(), 0x01000005u);
    EXPECT_EQ(o.GetItem(1)->GetLevel(), 1u);
    // The second holder of an id gets a new one, above every id in the outline.
    EXPECT_EQ(o.GetItem(0)->GetId(), 10u);
    // Item 11 stands after the duplicate in the file. Taking the next number after 10 would
    // collide with it, so the new id has to take later items into account.
    EXPECT_GT(o.GetItem(1)->GetId(), 11u);
    EXPECT_NE(o.GetItem(2)->GetId(), 0u);
    EXPECT_NE(o.GetItem(2)->GetId(), o.GetItem(1)->GetId());
    // A note that already holds a CR LF stays byte for byte.
    EXPECT_EQ(o.GetItem(2)->GetNote(), "x\r\ny\nz");
    EXPECT_EQ(o.GetItem(3)->GetLink(), 0u);  // a link element without attributes: to-do record 0
    EXPECT_EQ(o.GetItem(3)->GetModifiedMask(), 0x100u);
    // A date that cannot be read leaves the field at zero and does not fail the import.
    EXPECT_TRUE(o.GetItem(3)->GetDueDate().IsZero());
    // An empty last-modified attribute is treated like a missing one: the create date takes its
    // place.
    EXPECT_TRUE(COutlineItem::DatesEqual(o.GetItem(3)->GetLastModified(), At(2007, 1, 5, 9, 30)));
    // An item without a link element has kNoLink, which is not the same as the 0 that an empty
    // link element gives.
    EXPECT_EQ(o.GetItem(2)->GetLink(), kNoLink);
    // A current item no item carries leaves the current item alone.
    EXPECT_EQ(o.currentItem, 0);
    // The ids the file carried are known; the repaired duplicate's new id is not (it is new to the
    // handheld as well).
    EXPECT_EQ(o.knownIds.size(), 3u);
    EXPECT_FALSE(o.knownIds.Contains(o.GetItem(1)->GetId()));
}

// Attributes and child elements of an item are told apart by their first letters: a name that shares
// them, or is a letter shorter or longer, is not the field, and only the first of each name counts.
TEST(XmlImporter, ItemFieldsAreMatchedByTheirWholeNames)
{
    // Every real name stands among near misses with other values, so a wrong match shows up as a
    // wrong value. The second id attribute is not well-formed XML, yet the file must be read and
    // the first one kept; a parser that enforces this rule would fail the test.
    const std::string items =
        "<item i=\"5\" idx=\"6\" id=\"7\" id=\"8\" typ=\"todo\" types=\"todo\" type=\"task\" prio=\"3\" "
        "priority2=\"3\" priority=\"4\" categor=\"X\" category=\"Work\" categoryx=\"Y\" custom=\"1\" "
        "custom12=\"2\" custom1=\"2.5\" create-dat=\"01 Jan 2001 10:00\" create-date=\"02 Feb 2002 11:00\" "
        "create-dates=\"09 Sep 2009 10:00\" completed=\"03 Mar 2003 12:00\" con=\"z\" contacts=\"y\" contact=\"Ann\" "
        "col=\"1\" collapse=\"1\" collapsedx=\"1\" due=\"05 May 2005 14:00\" due-date-x=\"06 Jun 2006 15:00\" "
        "last-modified-x=\"07 Jul 2007 16:00\" modifie=\"#7\" modified=\"#9\" na-parentx=\"1\" percent=\"50\" "
        "percent-complete=\"75\" pos-hin=\"3\" pos-hint=\"4\" start=\"08 Aug 2008 17:00\" c=\"1\">"
        "<tex>wrong</tex><texts>wrong</texts><text>right</text><text>second</text><notes>wrong</notes><note>n</note>"
        "<keyword name=\"k0\"/><keywords><keyword name=\"k1\"/><keywordx name=\"k2\"/></keywords>"
        "<lin id=\"1\" type=\"event\"/><links id=\"1\" type=\"event\"/><item id=\"99\"/><itemsx><item id=\"98\"/></itemsx>"
        "<items><item id=\"9\"/></items></item>";
    COutline o;
    ASSERT_EQ(Import(o, Wrap("", items)), CXMLImporter::kImported);
    // Two items, not four: an item element directly inside another item, or inside an element that
    // merely resembles items, is not read as an item. Ids 99 and 98 therefore do not appear.
    ASSERT_EQ(o.GetItemCount(), 2);
    const COutlineItem& item = *o.GetItem(0);
    EXPECT_EQ(item.GetId(), 7u);
    EXPECT_EQ(item.GetType(), kItemTask);
    EXPECT_EQ(item.GetPriority(), 4);
    EXPECT_EQ(o.items.GetCategories().GetName(item.GetCategory()), "Work");
    EXPECT_EQ(item.GetCustom1(), 250);
    EXPECT_EQ(item.GetCreateDate(), At(2002, 2, 2, 11, 0));
    // The file has "completed" but not "completed-date". The same holds for the due and start
    // dates below, so all three stay unset.
    EXPECT_TRUE(item.GetCompletedDate().IsZero());
    EXPECT_TRUE(item.GetDueDate().IsZero());
    EXPECT_TRUE(item.GetStartDate().IsZero());
    EXPECT_EQ(item.GetLastModified(), At(2002, 2, 2, 11, 0));  // none given: the create date
    EXPECT_EQ(item.GetContact(), "Ann");
    EXPECT_EQ(item.GetModifiedMask(), 9u);
    EXPECT_FALSE(item.IsNextActionParent());
    EXPECT_EQ(item.GetPercentComplete(), 75);
    EXPECT_EQ(item.GetPosHint(), 4u);
    EXPECT_FALSE(o.IsCollapsed(item));
    EXPECT_EQ(item.GetText(), "right");
    EXPECT_EQ(item.GetNote(), "n");
    // "k0" stands outside the keywords element and "k2" in an element with a longer name, so "k1"
    // is the one keyword left.
    EXPECT_EQ(item.GetKeywords(), "k1");
    EXPECT_EQ(item.GetLink(), kNoLink);
    EXPECT_EQ(o.GetItem(1)->GetId(), 9u);
    EXPECT_EQ(o.GetItem(1)->GetLevel(), 1u);
}

// Items come in any order of their ids (an outline sorted by hand): every item is found by its id, and
// the current item, the zoomed item and a repeated id are settled as for ids in order.
TEST(XmlImporter, ItemsInAnyOrderOfIdsAreFoundById)
{
    // In document order the ids are 50, 40, 45, 10, 40, 30, 2000000000 and 20, at indexes 0 to 7.
    // They neither rise nor fall steadily, so a search that relies on sorted ids without an index
    // would miss some.
    const std::string items =
        "<item id=\"50\"><items><item id=\"40\"/><item id=\"45\"><items><item id=\"10\"/></items></item></items></item>"
        "<item id=\"40\"/><item id=\"30\"/><item id=\"2000000000\"/><item id=\"20\"/>";
    COutline o;
    ASSERT_EQ(Import(o, Wrap("<head><display current-item=\"10\" zoom-on=\"45\"/></head>", items)),
              CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), 8);
    // The head comes before the items, so its ids can be resolved only after those have been read:
    // id 10 ends up at index 3 and id 45 at index 2.
    EXPECT_EQ(o.currentItem, 3);
    EXPECT_EQ(o.zoomItem, 2);
    // The second holder of 40 gets a new id, above every id in the outline.
    const std::uint32_t repaired = o.GetItem(4)->GetId();
    EXPECT_GT(repaired, 2000000000u);
    // The repaired item keeps its place at index 4; only its id changes. Looking up 40 must still
    // give the first holder, at index 1.
    const std::uint32_t expected[] = {50, 40, 45, 10, repaired, 30, 2000000000, 20};
    for (int index = 0; index < o.GetItemCount(); ++index) {
        EXPECT_EQ(o.GetItem(index)->GetId(), expected[index]);
        EXPECT_EQ(o.items.FindIndexById(expected[index]), index) << expected[index];
    }
    // 41 lies between ids that exist, so a lookup that returned the nearest entry instead of -1
    // would fail here.
    EXPECT_EQ(o.items.FindIndexById(41), -1);
    EXPECT_EQ(o.items.GetMaxIdIndexed(), repaired);
}

// Numbers in the writer's forms (plain decimal, "#" and hexadecimal) are read by a short path; every
// other form as the general number reading gives it (leading blanks, signs, "0x", saturation at 32 bits).
TEST(XmlImporter, ItemNumbersInEveryForm)
{
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // Decimal 4294967295 is the largest value that fits, and 4294967296 is held at the same
    // number. Hexadecimal with nine digits is held there too. Reading stops at the first character
    // that is not a digit, so "#1g" gives 1, and a "#" with nothing after it gives 0.
    const Case cases[] = {
        {"#100", 0x100u},          {"#ffffffff", 0xFFFFFFFFu}, {"#DeadBeef", 0xDEADBEEFu}, {"#100000000", 0xFFFFFFFFu},
        {"#0x1F", 0x1Fu},          {"#1g", 1u},                {"#", 0u},                  {"123", 123u},
        {"999999999", 999999999u}, {"4294967295", 0xFFFFFFFFu}, {"4294967296", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu},
        {" 7", 7u},                {"7 ", 7u},                 {"#-1", 0xFFFFFFFFu},
    };
    std::string items;
    // Ids count up from 1 so that none repeats, and items keep the order of the cases, which lets
    // the loop below use one index for both.
    std::uint32_t id = 1;
    for (const Case& c : cases)
        items += "<item id=\"" + std::to_string(id++) + "\" modified=\"" + c.text + "\" pos-hint=\"" + c.text + "\"/>";
    COutline o;
    ASSERT_EQ(Import(o, Wrap("", items)), CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), static_cast<int>(std::size(cases)));
    for (int index = 0; index < o.GetItemCount(); ++index) {
        SCOPED_TRACE(cases[index].text);
        // Both fields got the same text, so they are held to the same rules for reading numbers.
        EXPECT_EQ(o.GetItem(index)->GetModifiedMask(), cases[index].value);
        EXPECT_EQ(o.GetItem(index)->GetPosHint(), cases[index].value);
    }
}

TEST(XmlImporter, CategoriesOfItemsAreFoundOrAdded)
{
    COutline o;
    const std::string head = "<head><categories><category name=\"Home\" id=\"3\"/><category name=\"Far\" id=\"20\"/>"
                             "</categories></head>";
    const std::string items = "<item id=\"1\" category=\"Home\"/><item id=\"2\" category=\"New one\"/><item id=\"3\"/>";
    ASSERT_EQ(Import(o, Wrap(head, items)), CXMLImporter::kImported);
    const CCategoryList& categories = o.items.GetCategories();
    // The item names its category by text, and the number comes from the id in the head: "Home"
    // was put into slot 3.
    EXPECT_EQ(o.GetItem(0)->GetCategory(), 3);
    EXPECT_EQ(categories.GetName(o.GetItem(1)->GetCategory()), "New one");
    EXPECT_EQ(o.GetItem(2)->GetCategory(), 0);
    // The category with id 20 is left out of the list altogether, not moved to a free slot, and
    // the import still succeeds.
    EXPECT_EQ(categories.FindByName("Far", -1), -1);
}

TEST(XmlImporter, MalformedFilesGiveTheirResultAndLeaveTheOutline)
{
    // In this table a line of 0 means that the case has no line to check, not that the importer
    // must report 0.
    struct Case {
        const char* name;
        std::string text;
        int result;
        int line;
    };
    // The results fall into three groups: text the parser refuses, well-formed XML with a foreign
    // root, and a native root whose content breaks a rule. In the truncated case 103 characters
    // precede the items and the item tag takes 13, so the cut at 120 falls inside the text tag.
    const Case cases[] = {
        {"mismatched tag",
         "<?xml version=\"1.0\"?>\n<tarvik-outline>\n<head>\n</heat>\n</tarvik-outline>\n", CXMLImporter::kParseError, 4},
        {"truncated", Wrap("", "<item id=\"1\"><text>cut").substr(0, 120), CXMLImporter::kParseError, 0},
        {"not xml", std::string("\x89PNG\r\n\x1a\n", 8), CXMLImporter::kParseError, 0},
        {"empty", "", CXMLImporter::kParseError, 0},
        {"xhtml page", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>",
         CXMLImporter::kUnknownRoot, 0},
        {"filter without conditions", Wrap("<head><filters><filter name=\"f\"/></filters></head>", "<item id=\"1\"/>"),
         CXMLImporter::kException, 0},
        {"text among categories", Wrap("<head><categories>stray<category name=\"a\" id=\"0\"/></categories></head>", ""),
         CXMLImporter::kException, 0},
        {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><tarvik-outline/>", CXMLImporter::kParseError,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COutline o, reference;
        BuildBystander(o);
        BuildBystander(reference);
        CXMLImporter importer(&o);
        // Starts as true, so the check below passes only if the importer clears the flag itself on
        // a failure.
        bool native = true;
        EXPECT_EQ(importer.ImportBytes(c.text, "bad.otl", &native), c.result);
        EXPECT_FALSE(native);
        EXPECT_FALSE(importer.GetErrorText().empty());
        if (c.line > 0) {
            EXPECT_EQ(importer.GetErrorLine(), c.line);
            EXPECT_NE(importer.GetErrorText().find("Line #" + std::to_string(c.line)), std::string::npos)
                << importer.GetErrorText();
        }
        // The kException cases are refused after the root has been accepted and part of the head
        // reached, and even then nothing may have arrived in the outline.
        ExpectSameOutline(reference, o);
    }
}

TEST(XmlImporter, ParseErrorNamesFileLineAndSource)
{
    COutline o;
    CXMLImporter importer(&o);
    // The wrong closing tag is on the fourth line, and the message is expected to quote that whole
    // line.
    const std::string text = "<?xml version=\"1.0\"?>\r\n<tarvik-outline>\r\n<items>\r\n<item id=\"1\"><text>a</txt>\r\n";
    ASSERT_EQ(importer.ImportBytes(text, "/home/u/broken.otl", nullptr), CXMLImporter::kParseError);
    const std::string& error = importer.GetErrorText();
    // A position of 0 means that the message begins with the path exactly as it was passed in.
    EXPECT_EQ(error.find("/home/u/broken.otl"), 0u) << error;
    EXPECT_NE(error.find("Line #4"), std::string::npos) << error;
    EXPECT_NE(error.find("<item id=\"1\"><text>a</txt>"), std::string::npos) << error;
}

TEST(XmlImporter, ErrorTextsShowTheControlCharactersOfTheFileAsEscapes)
{
    struct Case {
        const char* name;
        std::string text;
        // The form expected in the message: a doubled backslash here is a single one in the text,
        // so an escape character shows as the four characters \x1b.
        const char* shown;
    };
    const Case cases[] = {
        // The line a parse error quotes, and a filter name read from the file (a character reference).
        {"parse error", "<?xml version=\"1.0\"?>\n<tarvik-outline>\x1b]0;owned\x07\x1b[2J<head>\x7f</heat>",
         "<tarvik-outline>\\x1b]0;owned\\x07\\x1b[2J<head>\\x7f</heat>"},
        {"filter name", Wrap("<head><filters><filter name=\"f&#27;[2J\"/></filters></head>", "<item id=\"1\"/>"),
         "\"f\\x1b[2J\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COutline o;
        CXMLImporter importer(&o);
        EXPECT_NE(importer.ImportBytes(c.text, "bad.otl", nullptr), CXMLImporter::kImported);
        // The count below takes its characters as unsigned char. With a signed char, bytes from
        // 0x80 up would be negative and be counted as control characters.
        const std::string& error = importer.GetErrorText();
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        // Only the text's own line breaks are left.
        EXPECT_EQ(std::count_if(error.begin(), error.end(),
                                [](unsigned char ch) { return (ch < 0x20 && ch != '\r' && ch != '\n') || ch == 0x7F; }),
                  0)
            << error;
    }
}

TEST(XmlImporter, DoctypeWithEntitiesIsRefused)
{
    // The file really exists and has content, so the later check that this content is missing from
    // the message has something to detect.
    ScratchFolder folder;
    const std::string secret = folder.File("secret.txt");
    ScratchFolder::Write(secret, "TOP-SECRET");
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE tarvik-outline [\n"
                             "  <!ENTITY xxe SYSTEM \"file://" + secret + "\">\n"
                             "  <!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                             "]>\n"
                             "<tarvik-outline><items><item id=\"1\"><text>&xxe;&lol2;</text></item></items></tarvik-outline>\n";
    COutline o, reference;
    BuildBystander(o);
    BuildBystander(reference);
    CXMLImporter importer(&o);
    EXPECT_EQ(importer.ImportBytes(text, "hostile.otl", nullptr), CXMLImporter::kParseError);
    EXPECT_EQ(importer.GetErrorLine(), 3);
    EXPECT_NE(importer.GetErrorText().find("Line #3"), std::string::npos) << importer.GetErrorText();
    EXPECT_EQ(importer.GetErrorText().find("TOP-SECRET"), std::string::npos);
    ExpectSameOutline(reference, o);

    // The document type line the writer itself may write is read as usual.
    const std::string own = "<?xml version=\"1.0\"?>\n<!-- a comment [ <!ENTITY x 'y'> ] -->\n"
                            "<!DOCTYPE tarvik-outline SYSTEM \"/opt/tarvik/tarvik.dtd\">\n"
                            "<tarvik-outline><items><item id=\"1\"><text>a &amp; b</text></item></items></tarvik-outline>\n";
    // This document has a comment that looks like an entity declaration and a document type
    // without declarations of its own. Neither may lead to a refusal, and the predefined entity
    // for the ampersand still works.
    COutline plain;
    ASSERT_EQ(Import(plain, own), CXMLImporter::kImported);
    EXPECT_EQ(plain.GetItem(0)->GetText(), "a & b");
}

TEST(XmlImporter, HostileCountsAndNesting)
{
    // An item count far beyond what the file holds reserves nothing unreasonable.
    COutline o;
    ASSERT_EQ(Import(o, Wrap("<head item-count=\"2147483647\"/>", "<item id=\"1\"/>")), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), 1);
    // The count in the head is 2147483647, but the item list must stay below 1000 places, so that
    // number may serve as no more than a limited hint.
    EXPECT_LT(o.items.capacity(), 1000u);

    // Deep nesting neither exhausts the stack nor keeps levels the tree cannot have.
    constexpr int kDepth = 20000;
    std::string items;
    // This loop only opens elements and the next one closes them all, so every item but the first
    // is a child of the one before it.
    for (int i = 0; i < kDepth; ++i)
        items += "<item id=\"" + std::to_string(i + 1) + "\"><items>";
    for (int i = 0; i < kDepth; ++i)
        items += "</items></item>";
    COutline deep;
    ASSERT_EQ(Import(deep, Wrap("", items)), CXMLImporter::kImported);
    // No item is dropped for being too deep; what the next check demands is that the levels they
    // end up with form a valid tree.
    ASSERT_EQ(deep.GetItemCount(), kDepth);
    EXPECT_TRUE(deep.items.AreLevelsValid());
}

TEST(XmlImporter, Windows1252FileReadsIntoEitherCodePage)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n"
                             "<tarvik-outline version=\"4.1\"><head category=\"R\xE9sum\xE9\"/><items>"
                             "<item id=\"1\" contact=\"Fran\xE7ois\"><text>Caf\xE9 \x80 5</text>"
                             "<keywords><keyword name=\"\xFC\"/></keywords></item></items></tarvik-outline>";
    {
        // No code page is chosen in this block, and the text is expected in UTF-8. Single bytes of
        // the file therefore grow to two or three bytes in memory.
        COutline o;
        ASSERT_EQ(Import(o, text), CXMLImporter::kImported);
        EXPECT_EQ(o.outlineCategory, "R\xC3\xA9sum\xC3\xA9");
        EXPECT_EQ(o.GetItem(0)->GetText(), "Caf\xC3\xA9 \xE2\x82\xAC 5");
        EXPECT_EQ(o.GetItem(0)->GetContact(), "Fran\xC3\xA7ois");
        EXPECT_EQ(o.GetItem(0)->GetKeywords(), "\xC3\xBC");
    }
    {
        // The scope must be in place before the import and last until after the export, since both
        // convert text according to the current code page.
        CCodePageScope cp(CP_WINDOWS_1252);
        COutline o;
        ASSERT_EQ(Import(o, text), CXMLImporter::kImported);
        EXPECT_EQ(o.outlineCategory, "R\xE9sum\xE9");
        EXPECT_EQ(o.GetItem(0)->GetText(), "Caf\xE9 \x80 5");
        // Written back under the same code page, the bytes are the file's own.
        CMemFile file;
        CXmlExporter(&o, true).Write(file, {}, {}, o.outlineCategory);
        EXPECT_NE(file.GetData().find("<text>Caf\xE9 \x80 5</text>"), std::string::npos);
        EXPECT_NE(file.GetData().find("category=\"R\xE9sum\xE9\""), std::string::npos);
    }
}

TEST(XmlImporter, ForeignDialectsAreDispatchedByRoot)
{
    for (const char* root : {"opml", "map", "ShadowPlanFile", "ap:Map"}) {
        COutline o;
        BuildBystander(o);
        // A root with a prefix needs a declaration of that prefix to be correct XML with
        // namespaces, so "ap:Map" gets one and the others do not.
        const std::string text = std::string("<") + root + (std::string(root) == "ap:Map" ? " xmlns:ap=\"urn:x\"" : "") + "/>";
        std::string error;
        bool native = true;
        const int result = Import(o, text, &error, &native);
        // Checked whatever the result is: a file of another dialect does not count as native even
        // if it was imported.
        EXPECT_FALSE(native);
        // Until a dialect has its reader, it is reported as a kind this version cannot read.
        if (result != CXMLImporter::kImported) {
            EXPECT_EQ(result, CXMLImporter::kUnknownRoot) << root;
            EXPECT_NE(error.find(root), std::string::npos) << error;
            EXPECT_EQ(o.GetItemCount(), 2);
        }
    }
}

TEST(XmlImporter, ImportFileReportsAMissingFile)
{
    COutline o;
    CXMLImporter importer(&o);
    // A file that cannot be opened gives the same code as malformed XML, so the path in the
    // message is what points to the cause.
    EXPECT_EQ(importer.ImportFile("/nonexistent/folder/outline.otl", nullptr), CXMLImporter::kParseError);
    EXPECT_NE(importer.GetErrorText().find("/nonexistent/folder/outline.otl"), std::string::npos);
}

TEST(XmlImporter, FilesOfOtherProgramsGiveAResultAndNoCrash)
{
    // Every file of the real-world corpus, of any kind: read as an outline, it is imported or refused
    // with a result and a reason, and a refused file leaves the outline as it was.
    const std::filesystem::path corpus = TARVIK_CORPUS_DIR;
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        // The shift binds tighter than the comparison, so the limit is 20 times 1048576, or
        // 20971520 bytes. Larger files and anything that is not a regular file are passed over and
        // not counted.
        if (!entry.is_regular_file() || entry.file_size() > 20u << 20)
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        COutline o, reference;
        BuildBystander(o);
        BuildBystander(reference);
        CXMLImporter importer(&o);
        const int result = importer.ImportFile(entry.path().string(), nullptr);
        // Any of the four results will do, since the corpus holds files of many kinds; the test
        // asks only that the call returns with a known code.
        EXPECT_TRUE(result == CXMLImporter::kImported || result == CXMLImporter::kParseError ||
                    result == CXMLImporter::kUnknownRoot || result == CXMLImporter::kException)
            << result;
        if (result != CXMLImporter::kImported) {
            EXPECT_FALSE(importer.GetErrorText().empty());
            ExpectSameOutline(reference, o);
        }
        // The same file goes through LoadOutlineFile too, into a new outline. Success is not
        // examined further, but a failure has to come with a reason.
        COutline loaded;
        std::string error;
        if (!LoadOutlineFile(loaded, entry.path().string(), &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
    // Without this check a corpus folder that exists but is nearly empty would let the test pass
    // after checking next to nothing.
    EXPECT_GT(files, 10);
}

TEST(XmlImporter, Windows1252FixtureFile)
{
    const std::string path = std::string(TARVIK_TEST_DATA_DIR) + "/native/windows-1252.otl";
    COutline o;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(o, path, &error)) << error;
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows it, and the "a" of the next word part is one. The "e" in the item text below is set
    // apart for the same reason.
    EXPECT_EQ(o.outlineCategory, "Cuisine fran\xC3\xA7" "aise");
    ASSERT_EQ(o.GetItemCount(), 3);
    EXPECT_EQ(o.GetItem(0)->GetText(), "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");
    EXPECT_EQ(o.GetItem(0)->GetNote(), "Prix : 5 \xE2\x82\xAC\r\nSucre \xC2\xBD tasse");
    EXPECT_EQ(o.GetItem(1)->GetLevel(), 1u);
    EXPECT_EQ(o.items.GetCategories().GetName(o.GetItem(1)->GetCategory()), "D\xC3\xA9sserts");
    EXPECT_EQ(o.GetItem(2)->GetKeywords(), "caf\xC3\xA9|th\xC3\xA9");
    EXPECT_EQ(o.GetItem(2)->GetContact(), "Fran\xC3\xA7ois");
}

// Dates in the writer's form are read by a short path of their own; every date must come out as
// the calendar gives it, and any text that path refuses as the general date reading gives it. Each date
// is read twice, in two orders, so no date depends on the one read before it.
TEST(XmlImporter, ItemDatesComeOutAsTheCalendarGivesThem)
{
    struct Case {
        const char* text;
        int year, month, day, hour, minute, second;  // year 0: read as the general date reading reads it
    };
    // Day 0 of the date value is 30 Dec 1899, so 06:00 on that day is 0.25. One day earlier it is
    // -1.25, not -0.75, as the fraction counts the time forward even in negative values. Years run
    // from 100 to 9999, with 0099 just outside, and 1900 is no leap year while 2000 is.
    const Case cases[] = {
        {"05 Jan 2007 09:30", 2007, 1, 5, 9, 30, 0},
        {"05 Jan 2007 23:59:59", 2007, 1, 5, 23, 59, 59},
        {"05 jan 2007 00:00", 2007, 1, 5, 0, 0, 0},
        {"29 Feb 2024 10:00", 2024, 2, 29, 10, 0, 0},
        {"31 Dec 9999 12:00", 9999, 12, 31, 12, 0, 0},
        {"30 Dec 1899 06:00", 1899, 12, 30, 6, 0, 0},
        {"29 Dec 1899 06:00", 1899, 12, 29, 6, 0, 0},  // before the epoch the time runs the other way
        {"01 Mar 1700 18:00", 1700, 3, 1, 18, 0, 0},
        {"29 Feb 2023 10:00", 0, 0, 0, 0, 0, 0},
        {"31 Apr 2024 10:00", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 24:00", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:60", 0, 0, 0, 0, 0, 0},
        {"05 Xyz 2007 09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 0099 09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:30:", 0, 0, 0, 0, 0, 0},
        {"5 Jan 2007 09:30", 0, 0, 0, 0, 0, 0},
        {"29 Feb 2000 08:15", 2000, 2, 29, 8, 15, 0},
        {"29 Feb 1900 08:15", 0, 0, 0, 0, 0, 0},
        {"01 Jan 0100 00:00", 100, 1, 1, 0, 0, 0},
        {"31 DEC 1999 23:59", 1999, 12, 31, 23, 59, 0},
        {"00 Jan 2007 09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:30:60", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2O07 09:30", 0, 0, 0, 0, 0, 0},
        {"05 J@n 2007 09:30", 0, 0, 0, 0, 0, 0},
        {"0: Jan 2007 09:30", 0, 0, 0, 0, 0, 0},  // ':' and '/' border on the digits
        {"05 Jan 2/07 09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:3:", 0, 0, 0, 0, 0, 0},
        {"05-Jan-2007 09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007T09:30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09.30", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:30 15", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:30:1x", 0, 0, 0, 0, 0, 0},
        {"05 Jan 2007 09:30:15:", 0, 0, 0, 0, 0, 0},
    };
    std::string items;
    std::uint32_t id = 1;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // The second round runs backwards, so each case comes after a different neighbour than
            // in the first. Case 0 is both the first and the last item of the file.
            const Case& c = cases[round == 0 ? i : std::size(cases) - 1 - i];
            items += "<item id=\"" + std::to_string(id++) + "\" create-date=\"" + c.text + "\"/>";
        }
    COutline o;
    ASSERT_EQ(Import(o, Wrap("", items)), CXMLImporter::kImported);
    ASSERT_EQ(o.GetItemCount(), static_cast<int>(2 * std::size(cases)));
    for (int index = 0; index < o.GetItemCount(); ++index) {
        const std::size_t i = static_cast<std::size_t>(index) % std::size(cases);
        // Repeats the order used to build the items: with N cases, index N belongs to case N - 1
        // and index 2N - 1 to case 0. Both places must change together.
        const Case& c = cases[index < static_cast<int>(std::size(cases)) ? i : std::size(cases) - 1 - i];
        SCOPED_TRACE(c.text);
        const COleDateTime expected = c.year != 0 ? COleDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second)
                                                  : ParseXmlDate(c.text, COleDateTime(0.0));
        const COleDateTime& read = o.GetItem(index)->GetCreateDate();
        // The status is compared along with the value, because the number by itself does not tell
        // a valid date from an invalid one.
        EXPECT_EQ(read.GetStatus(), expected.GetStatus());
        EXPECT_EQ(read.GetValue(), expected.GetValue());
    }
}

TEST(XmlImporter, LongCategoryNamesOfItemsShareOneSlot)
{
    // Fifteen characters in Windows-1252 are seventeen bytes in UTF-8: the slot keeps fifteen of them,
    // and every item naming the category must still land in that one slot.
    const std::string text = "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n"
                             "<tarvik-outline><head><categories><category name=\"R\xE9unions \xE9quipe\" id=\"3\"/></categories>"
                             "</head><items><item id=\"1\" category=\"R\xE9unions \xE9quipe\"/><item id=\"2\" category=\"R\xE9unions \xE9quipe\"/>"
                             "<item id=\"3\" category=\"Tr\xE8s longue cat\xE9gorie\"/><item id=\"4\" category=\"Tr\xE8s longue cat\xE9gorie\"/>"
                             "</items></tarvik-outline>";
    COutline o;
    ASSERT_EQ(Import(o, text), CXMLImporter::kImported);
    // The items give the full name while the slot holds a shortened one, so the name has to be
    // shortened in the same way before it is looked up. Otherwise each item would add a new
    // category.
    EXPECT_EQ(o.GetItem(0)->GetCategory(), 3);
    EXPECT_EQ(o.GetItem(1)->GetCategory(), 3);
    // This name is not declared in the head. The first item adds it in shortened form, and the
    // second must find that entry again.
    EXPECT_EQ(o.GetItem(2)->GetCategory(), o.GetItem(3)->GetCategory());
    // What is left is 15 bytes: eleven characters of one byte each and two accented letters of two
    // bytes each. The cut counts bytes, not characters.
    EXPECT_EQ(o.items.GetCategories().GetName(3), "R\xC3\xA9unions \xC3\xA9qui");
}
