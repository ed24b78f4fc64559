/*
 * Checks the saved outline view definitions: the column list of a view, the list of views with its
 * current name, and their XML form. The helpers turn columns into plain id and width pairs, so a
 * test can state the whole expected list and gtest can print it on a mismatch. TwoViews supplies a
 * filled list that the writing, deleting, lookup, comparison and round-trip tests start from.
 * Reading goes from text through CXmlDocument and a root CXmlNode into ReadXml, while ToXmlString
 * and LoadXmlString cover the same path in one call each.
 */
#include "OutlineViewDef.h"

#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Columns = std::vector<std::pair<int, int>>;  // id, width

Columns ColumnsOf(const COutlineColumns& columns)
{
    // An entry's position matters as much as its values, so the pairs keep the order of the list
    // and equality also checks the order.
    Columns result;
    for (int i = 0; i < columns.GetCount(); ++i)
        result.emplace_back(columns.GetColumnId(i), columns.GetColumnWidth(i));
    return result;
}

COutlineColumns MakeColumns(const Columns& entries)
{
    // Entry 0 is removed first so the list is built from the given entries. They are then set by
    // rising index, each SetColumn landing directly after the entry before it.
    COutlineColumns columns;
    columns.RemoveColumn(0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        columns.SetColumn(static_cast<int>(i), entries[i].first, entries[i].second);
    return columns;
}

// Reads the columns of a "columns" element given as text.
Columns ReadColumns(const std::string& xml)
{
    CXmlDocument document;
    // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile in
    // a function that returns one. After a failed load the helper still runs on and returns what
    // ReadXml makes of the root.
    EXPECT_TRUE(document.LoadBytes(xml));
    COutlineColumns columns;
    columns.ReadXml(CXmlNode::Root(document));
    return ColumnsOf(columns);
}

COutlineViewDefs ReadViews(const std::string& xml)
{
    CXmlDocument document;
    EXPECT_TRUE(document.LoadBytes(xml));
    COutlineViewDefs views;
    views.ReadXml(CXmlNode::Root(document));
    return views;
}

COutlineViewDefs TwoViews()
{
    // A new list already holds one view, so front() is valid at once; that view is the one named
    // "Default". The second view has both flags set and characters that XML must escape in its
    // name and filter, and it is made the current one.
    COutlineViewDefs views;
    views.front().columns = MakeColumns({{10, 250}, {5, 40}});
    COutlineViewDef tasks;
    tasks.name = "Tasks & \"more\"";
    tasks.hasFilter = true;
    tasks.filterName = "Due <soon>";
    tasks.hasColorBy = true;
    tasks.colorBy = 4;
    tasks.columns = MakeColumns({{1, 80}, {10, 300}, {17, 60}});
    views.push_back(tasks);
    views.currentName = tasks.name;
    return views;
}

}  // namespace

TEST(ViewDefsTest, ColumnEditingKeepsEntriesInRange)
{
    // Ids 10, 5 and 1 are the text, priority and due-date columns.
    const Columns three = {{10, 300}, {5, 40}, {1, 80}};
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*edit)(COutlineColumns&);
        Columns expected;
    };
    // An index outside the list must leave it unchanged, as must a move past either end. Index 18
    // is the first one past the 18 possible places (0 to 17). Reset doesn't empty the list but
    // leaves the text column at width 300.
    const Case cases[] = {
        {"move left of the first", [](COutlineColumns& c) { c.MoveColumnLeft(0); }, three},
        {"move right of the last", [](COutlineColumns& c) { c.MoveColumnRight(2); }, three},
        {"move right", [](COutlineColumns& c) { c.MoveColumnRight(0); }, {{5, 40}, {10, 300}, {1, 80}}},
        {"move left", [](COutlineColumns& c) { c.MoveColumnLeft(2); }, {{10, 300}, {1, 80}, {5, 40}}},
        {"remove middle", [](COutlineColumns& c) { c.RemoveColumn(1); }, {{10, 300}, {1, 80}}},
        {"remove beyond", [](COutlineColumns& c) { c.RemoveColumn(3); }, three},
        {"remove negative", [](COutlineColumns& c) { c.RemoveColumn(-1); }, three},
        {"width", [](COutlineColumns& c) { c.SetColumnWidth(2, 99); }, {{10, 300}, {5, 40}, {1, 99}}},
        {"width beyond", [](COutlineColumns& c) { c.SetColumnWidth(3, 99); }, three},
        {"set beyond the 18", [](COutlineColumns& c) { c.SetColumn(18, 3, 10); }, three},
        {"reset", [](COutlineColumns& c) { c.Reset(); }, {{10, 300}}},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy, so the result of one edit never reaches the next.
        COutlineColumns columns = MakeColumns(three);
        c.edit(columns);
        EXPECT_EQ(ColumnsOf(columns), c.expected) << c.what;
    }
}

TEST(ViewDefsTest, NormalizeDropsUnknownIdsAndFallsBackToTheTextColumn)
{
    // The count claims more entries than the array has, so the constructor must cap it before
    // reading. Odd places get the unknown id 200 and are dropped, even ones stay: place 2 gives id
    // 2 with width 12, place 3 vanishes. The survivors close up in their old order.
    OutlineColumnLayout layout;
    layout.count = 40;  // as an older file may claim
    for (int i = 0; i < kMaxOutlineColumns; ++i)
        layout.columns[i] = {static_cast<std::uint8_t>(i % 2 ? 200 : i), static_cast<std::uint16_t>(10 + i)};
    COutlineViewDef view("Old", layout);
    Columns expected;
    for (int i = 0; i < kMaxOutlineColumns; i += 2)
        expected.emplace_back(i, 10 + i);
    EXPECT_EQ(ColumnsOf(view.columns), expected);

    // Known ids end at 17, so both 18 and 255 are dropped. With nothing left the view gets the
    // text column at width 300, since a view must not end up without columns.
    OutlineColumnLayout none;
    none.count = 2;
    none.columns[0] = {18, 50};
    none.columns[1] = {255, 60};
    EXPECT_EQ(ColumnsOf(COutlineViewDef("Old", none).columns), (Columns{{10, 300}}));

    COutlineViewDefs views;
    views.ResetToDefault(none);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views.front().name, "Default");
    EXPECT_EQ(views.currentName, "Default");
}

TEST(ViewDefsTest, ReadsColumnsWithDefaultsAndLimits)
{
    // An unknown name doesn't drop the column: it becomes id 0 and keeps its width. Names compare
    // with case, so "Text" is unknown too.
    EXPECT_EQ(ReadColumns("<columns><column name=\"bogus\" width=\"70\"/><column name=\"Text\" width=\"20\"/></columns>"),
              (Columns{{0, 70}, {0, 20}}));
    // A column without a width gets 100, and elements other than "column" are skipped.
    EXPECT_EQ(ReadColumns("<columns><column name=\"due-date\"/><other name=\"text\"/></columns>"), (Columns{{1, 100}}));
    EXPECT_EQ(ReadColumns("<columns/>"), (Columns{{10, 300}}));
    // Widths go through the integer attribute reader, where a leading # means hexadecimal: #20 is
    // 32.
    EXPECT_EQ(ReadColumns("<columns><column name=\"priority\" width=\"#20\"/></columns>"), (Columns{{5, 32}}));

    // Widths run from 1 to 20, so the width of the last entry shows which columns were kept. The
    // first 18 stay and the rest are ignored, which makes the last one custom1 (17) with width 18.
    std::string twenty = "<columns>";
    for (int i = 0; i < 20; ++i)
        twenty += "<column name=\"custom1\" width=\"" + std::to_string(i + 1) + "\"/>";
    twenty += "</columns>";
    const Columns read = ReadColumns(twenty);
    ASSERT_EQ(read.size(), 18u);
    EXPECT_EQ(read.back(), std::make_pair(17, 18));

    // Reading from a null node resets the list instead of keeping the column set just before.
    COutlineColumns missing;
    missing.SetColumn(3, 4, 4);
    missing.ReadXml(CXmlNode());
    EXPECT_EQ(ColumnsOf(missing), (Columns{{10, 300}}));
}

TEST(ViewDefsTest, WritesTheExactViewList)
{
    CMemFile file;
    {
        // The inner block ends the writer's life before the buffer is compared.
        CXmlWriter writer(&file, false);
        TwoViews().WriteXml(writer);
    }
    // The first view has neither flag set, so its filter and color-by attributes are left out
    // altogether. Colour value 4 is written by its name, due-date. Lines end in CR LF and are
    // indented by tabs, and no XML declaration comes first.
    EXPECT_EQ(file.GetData(),
              "<views current=\"Tasks &amp; &quot;more&quot;\">\r\n"
              "\t<view name=\"Default\">\r\n"
              "\t\t<columns>\r\n"
              "\t\t\t<column name=\"text\" width=\"250\"/>\r\n"
              "\t\t\t<column name=\"priority\" width=\"40\"/>\r\n"
              "\t\t</columns>\r\n"
              "\t</view>\r\n"
              "\t<view name=\"Tasks &amp; &quot;more&quot;\" filter=\"Due &lt;soon&gt;\" color-by=\"due-date\">\r\n"
              "\t\t<columns>\r\n"
              "\t\t\t<column name=\"due-date\" width=\"80\"/>\r\n"
              "\t\t\t<column name=\"text\" width=\"300\"/>\r\n"
              "\t\t\t<column name=\"custom1\" width=\"60\"/>\r\n"
              "\t\t</columns>\r\n"
              "\t</view>\r\n"
              "</views>\r\n");
}

TEST(ViewDefsTest, ReadsViewsFilterAndColourFlags)
{
    // The second view shows that the presence of an attribute sets the flag, whatever its value:
    // an empty filter still counts as a filter, and the unknown colour name gives value 0 with the
    // flag on. It has no columns element and so gets the default columns. The note element is
    // skipped.
    const COutlineViewDefs views = ReadViews(
        "<views current=\"\">"
        "<view name=\"A\"><columns><column name=\"text\" width=\"10\"/></columns></view>"
        "<note/>"
        "<view name=\"a\" filter=\"\" color-by=\"sparkly\"/>"
        "</views>");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views.currentName, "A");  // empty "current" takes the first view
    EXPECT_FALSE(views[0].hasFilter);
    EXPECT_FALSE(views[0].hasColorBy);
    EXPECT_EQ(ColumnsOf(views[0].columns), (Columns{{10, 10}}));
    EXPECT_EQ(views[1].name, "a");
    EXPECT_TRUE(views[1].hasFilter);
    EXPECT_EQ(views[1].filterName, "");
    EXPECT_TRUE(views[1].hasColorBy);
    EXPECT_EQ(views[1].colorBy, 0);
    EXPECT_EQ(ColumnsOf(views[1].columns), (Columns{{10, 300}}));
    EXPECT_EQ(views.FindViewIndex("a"), 1);  // names compare with case
    EXPECT_EQ(views.FindView("B"), nullptr);
}

TEST(ViewDefsTest, NeverLeftWithoutAView)
{
    // Without a single view element the list falls back to one default view, and a current name
    // that matches nothing is replaced by that view's name.
    for (const char* xml : {"<views current=\"Gone\"/>", "<views><other/></views>"}) {
        const COutlineViewDefs views = ReadViews(xml);
        ASSERT_EQ(views.size(), 1u) << xml;
        EXPECT_EQ(views.front(), COutlineViewDef()) << xml;
        EXPECT_EQ(views.currentName, "Default") << xml;
    }
    // A null node also replaces the views that were there before.
    COutlineViewDefs missing = TwoViews();
    missing.ReadXml(CXmlNode());
    ASSERT_EQ(missing.size(), 1u);

    // DeleteView reports whether it removed something. An unknown name is refused, and so is the
    // last remaining view, since callers such as front() rely on the list never being empty.
    COutlineViewDefs views = TwoViews();
    EXPECT_FALSE(views.DeleteView("Nothing"));
    EXPECT_TRUE(views.DeleteView("Default"));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views.currentName, "Tasks & \"more\"");
    EXPECT_FALSE(views.DeleteView("Tasks & \"more\""));
    EXPECT_EQ(views.size(), 1u);
}

TEST(ViewDefsTest, CurrentViewLookupRenamesOnlyWhenAsked)
{
    COutlineViewDefs views = TwoViews();
    // Addresses are compared to prove that the lookup returns the element in the list and not a
    // copy.
    EXPECT_EQ(&views.GetCurrentView(), &views[1]);
    // The changed case makes the name match no view. Both lookups then fall back to the first
    // view, but only the non-const one also writes that view's name into currentName.
    views.currentName = "tasks & \"more\"";
    EXPECT_EQ(&views.GetCurrentViewConst(), &views[0]);
    EXPECT_EQ(views.currentName, "tasks & \"more\"");
    EXPECT_EQ(&views.GetCurrentView(), &views[0]);
    EXPECT_EQ(views.currentName, "Default");

    // A new list has a view but no current name yet, so the const lookup reaches "Default" by the
    // same fallback.
    COutlineViewDefs fresh;
    EXPECT_EQ(fresh.currentName, "");
    EXPECT_EQ(fresh.GetCurrentViewConst().name, "Default");
}

TEST(ViewDefsTest, ComparesEveryMember)
{
    const COutlineViewDefs base = TwoViews();
    // Each edit changes one thing in a copy. A filter name must count even while its flag is off,
    // as for view 0 here, so equality can't skip fields that aren't in use.
    std::vector<std::pair<const char*, void (*)(COutlineViewDefs&)>> edits = {
        {"current", [](COutlineViewDefs& v) { v.currentName = "Default"; }},
        {"name", [](COutlineViewDefs& v) { v[0].name = "default"; }},
        {"filter flag", [](COutlineViewDefs& v) { v[1].hasFilter = false; }},
        {"filter name without flag", [](COutlineViewDefs& v) { v[0].filterName = "x"; }},
        {"colour flag", [](COutlineViewDefs& v) { v[1].hasColorBy = false; }},
        {"colour", [](COutlineViewDefs& v) { v[1].colorBy = 3; }},
        {"width", [](COutlineViewDefs& v) { v[1].columns.SetColumnWidth(2, 61); }},
        {"order", [](COutlineViewDefs& v) { v[1].columns.MoveColumnLeft(1); }},
        {"count", [](COutlineViewDefs& v) { v.pop_back(); }},
    };
    for (const auto& [what, edit] : edits) {
        // The copy must own its data: if it shared views with base, the edit would change both and
        // they would still compare equal.
        COutlineViewDefs changed(base);
        EXPECT_EQ(changed, base);
        edit(changed);
        EXPECT_NE(changed, base) << what;
    }
}

TEST(ViewDefsTest, XmlStringRoundTrip)
{
    const COutlineViewDefs views = TwoViews();
    const std::string text = views.ToXmlString();
    // rfind with position 0 only tests the start of the text, so the string must begin with the
    // views element itself.
    EXPECT_EQ(text.rfind("<views ", 0), 0u);
    COutlineViewDefs loaded;
    EXPECT_TRUE(loaded.LoadXmlString(text));
    EXPECT_EQ(loaded, views);

    // The profile holds the text in the ANSI code page.
    CCodePageScope cp(CP_WINDOWS_1252);
    // In Windows-1252 the byte E9 is an accented e. It must survive being written to XML text and
    // read back while the scope is active.
    COutlineViewDefs accented;
    accented.front().name = "Vue \xE9t\xE9";
    accented.currentName = accented.front().name;
    COutlineViewDefs back;
    EXPECT_TRUE(back.LoadXmlString(accented.ToXmlString()));
    EXPECT_EQ(back, accented);
}

TEST(ViewDefsTest, EveryColumnKindIsSavedUnderItsOwnNameAndReadBack)
{
    // A view can show every kind at once; each is written with a name of its own and read back as itself.
    Columns all;
    // Id and width both follow the position (kind 0 has width 20, kind 1 has 21), so a swapped or
    // lost column shows up in the comparison.
    for (int kind = 0; kind < ColumnKind::count; ++kind)
        all.emplace_back(kind, 20 + kind);
    COutlineViewDefs views;
    views.front().columns = MakeColumns(all);
    // Stops here if the kinds no longer fit into one list, as the name checks below would then be
    // misleading.
    ASSERT_EQ(ColumnsOf(views.front().columns), all);
    const std::string text = views.ToXmlString();
    std::vector<std::string> names;
    for (std::size_t at = text.find("<column name=\""); at != std::string::npos; at = text.find("<column name=\"", at + 1)) {
        // 14 is the length of the searched text up to and including the opening quote, so start is
        // the first character of the name, which runs to the next quote.
        const std::size_t start = at + 14;
        names.push_back(text.substr(start, text.find('"', start) - start));
    }
    ASSERT_EQ(names.size(), all.size()) << text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].empty()) << "kind " << i;
        // Two kinds sharing a name would both be read back as the same id, so each name may occur
        // once only.
        EXPECT_EQ(std::count(names.begin(), names.end(), names[i]), 1) << names[i];
    }
    COutlineViewDefs back;
    ASSERT_TRUE(back.LoadXmlString(text));
    EXPECT_EQ(ColumnsOf(back.front().columns), all);
}

TEST(ViewDefsTest, BadXmlStringLeavesTheListAlone)
{
    const COutlineViewDefs views = TwoViews();
    // The texts cover input that is cut off, isn't XML, or has a wrong end tag, and one that is
    // well-formed but has another root element. The target is filled beforehand, so a load that
    // cleared or partly replaced it before failing would be noticed.
    for (const char* text : {"", "<views current=\"x\"><view name=\"y\">", "not xml at all", "<display><views/></display>",
                             "<views current=\"x\"></wrong>"}) {
        COutlineViewDefs target = views;
        EXPECT_FALSE(target.LoadXmlString(text)) << text;
        EXPECT_EQ(target, views) << text;
    }
}
