/*
 * Builds visibility maps over small outlines and checks which items are shown under collapsing,
 * zoom and an active filter. A test fills an outline, sets the filter, zoom and collapsed items,
 * and then builds a map from that state. The usual check compares the texts of the shown items in
 * list order; others read the kept ids, which are ancestors retained for a match below them, or
 * the ids hidden from exports. The expected id sets rest on the filled items being numbered from 1
 * in list order, so the item at index 0 has id 1.
 */
#include "ItemMap.h"

#include "OutlineTestFixture.h"

#include "Archive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The texts of the shown items, in order.
std::vector<std::string> Shown(const COutline& outline, const COutlineItemSet& collapsed)
{
    // A new map is built on each call, so a test can change the outline and ask again. The map
    // needs one entry per item, hidden ones included, because it is indexed by position in the
    // list.
    CItemMap map;
    map.Build(outline, collapsed);
    EXPECT_EQ(map.size(), static_cast<std::size_t>(outline.GetItemCount()));
    std::vector<std::string> shown;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        EXPECT_TRUE(map[i] == CItemMap::kShown || map[i] == CItemMap::kHidden);
        if (map.IsShown(i))
            shown.push_back(outline.GetItem(i)->GetText());
    }
    return shown;
}

std::vector<std::string> Shown(const COutline& outline)
{
    return Shown(outline, outline.collapsedIds);
}

// Clears the earlier filters first, so a test can change its filter object and call this again
// without the previous one staying in the outline.
void Activate(COutline& outline, const CItemFilter& filter)
{
    outline.filters.RemoveAll();
    outline.SetActiveFilter(outline.filters.AddFilter(filter));
}

using Texts = std::vector<std::string>;

// grand
//   parent
//     child-match
//     sibling
//   aunt
// other
//   other-child
class ItemMapTree : public ::testing::Test {
protected:
    // GoogleTest creates a new fixture object for each test, so zoom, filters and collapsed items
    // never carry over. The seven items get the ids 1 to 7.
    void SetUp() override
    {
        FillOutline(outline, {{0, "grand"}, {1, "parent"}, {2, "child-match"}, {2, "sibling"}, {1, "aunt"},
                              {0, "other"}, {1, "other-child"}});
    }
    void Collapse(const char* text) { outline.SetCollapsed(*outline.GetItem(IndexOf(outline, text)), true); }

    COutline outline;
};

}  // namespace

TEST_F(ItemMapTree, WithoutFilterEverythingOutsideCollapsedBranchesIsShown)
{
    EXPECT_EQ(Shown(outline).size(), 7u);
    Collapse("parent");
    EXPECT_EQ(Shown(outline), (Texts{"grand", "parent", "aunt", "other", "other-child"}));
    EXPECT_EQ(Shown(outline, COutlineItemSet()).size(), 7u) << "an empty set ignores collapsing";
}

TEST_F(ItemMapTree, ZoomShowsOnlyTheDescendantsOfTheZoomedItem)
{
    // The zoom is given as an index: 0 is "grand", whose descendants sit at 1 to 4. The end index
    // is one past the last of them, hence 5.
    outline.zoomItem = 0;
    CItemMap map;
    map.Build(outline, outline.collapsedIds);
    EXPECT_EQ(map.GetFirstIndex(), 1);
    EXPECT_EQ(map.GetEndIndex(), 5);
    EXPECT_EQ(Shown(outline), (Texts{"parent", "child-match", "sibling", "aunt"}));

    COutlineItemSet hidden;
    outline.GetHiddenItemIds(hidden);
    // The zoomed item counts as hidden too: id 1 is "grand", while 6 and 7 are the branch outside
    // the zoom.
    EXPECT_EQ(hidden, (COutlineItemSet{1, 6, 7}));
}

TEST_F(ItemMapTree, AncestorsOfAMatchAreKept)
{
    Activate(outline, TextFilter("f", "match"));
    EXPECT_EQ(Shown(outline), (Texts{"grand", "parent", "child-match"}));
    CItemMap map;
    map.Build(outline, outline.collapsedIds);
    EXPECT_TRUE(map.IsKept(*outline.GetItem(0)));
    EXPECT_TRUE(map.IsKept(*outline.GetItem(1)));
    // The match passes the filter by itself, so it is shown without being kept. Kept ids hold the
    // two ancestors that fail the filter but lead to it.
    EXPECT_FALSE(map.IsKept(*outline.GetItem(2)));
    EXPECT_EQ(map.GetKeptIds().size(), 2u);

    COutlineItemSet hidden;
    map.CollectHiddenIds(hidden, outline.items);
    EXPECT_EQ(hidden, (COutlineItemSet{4, 5, 6, 7}));
}

TEST_F(ItemMapTree, ACollapsedKeptParentHidesItsMatchingChild)
{
    Activate(outline, TextFilter("f", "match"));
    Collapse("parent");
    // Being kept for a match does not open a collapsed item: "parent" stays as the way to
    // "child-match", which is hidden.
    EXPECT_EQ(Shown(outline), (Texts{"grand", "parent"}));
}

TEST_F(ItemMapTree, AFlatFilterShowsOnlyMatchesAndIgnoresCollapsing)
{
    CItemFilter filter = TextFilter("f", "match");
    filter.flat = true;
    Activate(outline, filter);
    // Both ancestors of the match are collapsed. In a flat list neither is shown, so collapsing
    // them must not take the match away.
    Collapse("grand");
    Collapse("parent");
    EXPECT_EQ(Shown(outline), (Texts{"child-match"}));
}

TEST_F(ItemMapTree, HidesBranchSkipsTheBranchOfAFailingItem)
{
    CItemFilter filter = TextFilter("f", "match");
    filter.SetFilterHidesBranch(true);
    Activate(outline, filter);
    EXPECT_TRUE(Shown(outline).empty()) << "the top-level items fail, so nothing below them is looked at";

    // From scope level 1 the top-level items are tested, so a match below one keeps it; the failing
    // level-1 items have their branches skipped. "other", failing at the end of the list, has no next
    // sibling to skip to.
    CItemFilter child = TextFilter("f", "child");
    child.SetFilterHidesBranch(true);
    child.scopeLevel = 1;
    Activate(outline, child);
    // "child-match" contains the text as well, but its parent fails at level 1 and takes the
    // branch with it. "other-child" is itself at level 1 and passes, which keeps "other".
    EXPECT_EQ(Shown(outline), (Texts{"other", "other-child"}));
    // Now "other" is tested at level 0 and fails, so its matching child is skipped with the
    // branch.
    child.scopeLevel = 0;
    Activate(outline, child);
    EXPECT_TRUE(Shown(outline).empty());
}

TEST_F(ItemMapTree, AShallowFilterShowsTheWholeBranchOfAMatch)
{
    CItemFilter filter = TextFilter("f", "parent");
    filter.shallow = true;
    filter.scopeLevel = 1;
    Activate(outline, filter);
    // "grand" is kept as the ancestor of the match. "child-match" and "sibling" do not contain
    // "parent"; they appear because their parent matches.
    EXPECT_EQ(Shown(outline), (Texts{"grand", "parent", "child-match", "sibling"}));
    Collapse("parent");
    EXPECT_EQ(Shown(outline), (Texts{"grand", "parent"}));
}

TEST(ItemMap, NextActionGroupsShowOnlyTheirNextAction)
{
    COutline outline;
    FillOutline(outline, {{0, "project"}, {1, "a"}, {1, "b"}, {2, "b1"}, {1, "c"}, {0, "other"}});
    outline.GetItem(0)->SetNextActionParent(true);
    CItemFilter filter;
    filter.name = "next";
    filter.SetNextAction(true);
    filter.nextActionAttribute = 2;  // best priority
    // The priorities are a = 3, b = 1 and c = 2, so b is the group's next action and brings its
    // child b1 along. "other" belongs to no group and is shown as usual.
    outline.GetItem(1)->SetPriority(3);
    outline.GetItem(2)->SetPriority(1);
    outline.GetItem(4)->SetPriority(2);
    Activate(outline, filter);
    EXPECT_EQ(Shown(outline), (Texts{"project", "b", "b1", "other"}));
}

TEST(ItemMap, ANextActionGroupAtTheEndOfTheList)
{
    COutline outline;
    // The group's last child is also the last item, so the group ends with the list and not at a
    // following item. Its two children are otherwise alike, and the first one is chosen.
    FillOutline(outline, {{0, "first"}, {0, "project"}, {1, "a"}, {1, "b"}});
    outline.GetItem(1)->SetNextActionParent(true);
    CItemFilter filter;
    filter.name = "next";
    filter.SetNextAction(true);
    filter.nextActionAttribute = 3;
    Activate(outline, filter);
    EXPECT_EQ(Shown(outline), (Texts{"first", "project", "a"}));
}

TEST(ItemMap, NextActionParentsOnTheChainToAMatchAreKept)
{
    // project is a next-action parent whose next action is the next-action parent "sub"; the filter
    // matches only the next action under "sub".
    COutline outline;
    // "note" comes first in the group but is a simple item, so the next action of "project" is
    // "sub", and that of "sub" is "target".
    FillOutline(outline, {{0, "project"}, {1, "note", kItemSimple}, {1, "sub"}, {2, "target"}, {2, "later"}});
    outline.GetItem(0)->SetNextActionParent(true);
    outline.GetItem(2)->SetNextActionParent(true);
    CItemFilter filter = TextFilter("f", "target");
    filter.SetNextAction(true);
    filter.nextActionAttribute = 3;
    Activate(outline, filter);

    CItemMap map;
    map.Build(outline, outline.collapsedIds);
    EXPECT_TRUE(map.IsKept(*outline.GetItem(0)));
    EXPECT_TRUE(map.IsKept(*outline.GetItem(2)));
    EXPECT_FALSE(map.IsKept(*outline.GetItem(1))) << "the group's first child is not on the chain";
    EXPECT_EQ(Shown(outline), (Texts{"project", "sub", "target"}));

    // Collapsed, the kept parent still shows as the way to its next action.
    outline.SetCollapsed(*outline.GetItem(2), true);
    EXPECT_EQ(Shown(outline), (Texts{"project", "sub"}));
}

TEST(ItemMap, HiddenIdsMatchTheFilterAndZoomOnly)
{
    COutline outline;
    FillOutline(outline, {{0, "keep"}, {1, "drop"}, {1, "keep too"}, {0, "drop"}});
    outline.SetCollapsed(*outline.GetItem(0), true);
    Activate(outline, TextFilter("f", "keep"));
    COutlineItemSet hidden;
    outline.GetHiddenItemIds(hidden);
    // Id 3, "keep too", lies under the collapsed item and would be missing from the view, yet it
    // is absent from this set. Ids 2 and 4 fail the filter.
    EXPECT_EQ(hidden, (COutlineItemSet{2, 4})) << "collapsing hides nothing from exports";
}

TEST(ItemMap, DeepLevelsNeedNoDeepRecursion)
{
    // An old archive keeps levels as stored, far beyond the editor's limit: a chain of items each one
    // level deeper than the one before. Neither pass may recurse per level.
    const int depth = 100000;
    // Matches are looked for down to level 9999.
    const int leaf = 9998;
    COutline outline;
    for (int i = 0; i < depth; ++i) {
        // The levels go in through serialized records, so the fields have to be written in exactly
        // the order and widths that Serialize reads them.
        CArchive record;
        record.WriteDWord(0);  // schema
        record.WriteDWord(static_cast<std::uint32_t>(i + 1));
        record.WriteInt(1);
        record.WriteInt(0);
        record.WriteDWord(0);
        for (int d = 0; d < 4; ++d)
            record.WriteDate(COleDateTime());
        record.WriteInt(0);
        record.WriteDWord(static_cast<std::uint32_t>(i));  // level
        record.WriteInt(i);
        record.WriteInt(0);
        record.WriteInt(kItemTodo);
        record.WriteInt(0);
        record.WriteDate(COleDateTime());
        record.WriteString(i == leaf ? "leaf" : "node");
        record.WriteString("");
        CArchive reader(record.GetBuffer());
        auto item = std::make_unique<COutlineItem>();
        item->Serialize(reader);
        outline.items.AppendItem(std::move(item));
    }
    // If loading capped the levels, the list would be shallow and the rest of the test would prove
    // nothing about depth.
    ASSERT_EQ(outline.GetItem(depth - 1)->GetLevel(), static_cast<std::uint32_t>(depth - 1));

    Activate(outline, TextFilter("f", "leaf"));
    CItemMap map;
    map.Build(outline, outline.collapsedIds);
    // The leaf has index and level 9998, so its ancestors are the items 0 to 9997: 9998 kept ids.
    EXPECT_EQ(map.GetKeptIds().size(), static_cast<std::size_t>(leaf));
    EXPECT_TRUE(map.IsShown(0));
    EXPECT_TRUE(map.IsShown(leaf));
    EXPECT_FALSE(map.IsShown(leaf + 1));

    COutlineItemSet hidden;
    outline.GetHiddenItemIds(hidden);
    // Everything after the leaf is hidden: 100000 - 9998 - 1 = 90001 items.
    EXPECT_EQ(hidden.size(), static_cast<std::size_t>(depth - leaf - 1));
}
