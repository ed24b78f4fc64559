/*
 * Drives the outline list through its public methods and compares the result with tables worked
 * out by hand. The list is flat: an item's level alone says where it hangs, its parent being the
 * nearest earlier item with a lower level, so edits that take items out or shift them may have to
 * re-level what follows. Most tests build a list with Fill, run one operation and read ids, levels
 * and positions back through IdsOf, LevelsOf and ExpectPositionsMatchIndexes. Others feed
 * hand-written archive bytes to Serialize, or run the same random edits twice and compare the
 * outcomes.
 */
#include "OutlineItems.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "ItemPositionBits.h"
#include "OutlineItemSet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Levels = std::vector<std::uint32_t>;
using Ids = std::vector<std::uint32_t>;

// Items with ids 1..n, texts "i<id>" and the given levels, positions renumbered.
void Fill(COutlineItems& items, std::initializer_list<std::uint32_t> levels)
{
    // After Fill the id is the index plus 1; the expected id lists in the tests count on this.
    std::uint32_t id = 1;
    for (std::uint32_t level : levels) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(id);
        item->SetText("i" + std::to_string(id));
        item->SetLevel(level);
        items.AppendItem(std::move(item));
        ++id;
    }
    items.RenumberPositions(0);
}

Levels LevelsOf(const COutlineItems& items)
{
    Levels levels;
    for (const COutlineItem* item : items)
        levels.push_back(item->GetLevel());
    return levels;
}

Ids IdsOf(const COutlineItems& items)
{
    Ids ids;
    items.GetItemIds(ids);
    return ids;
}

// The position is a field stored in the item, apart from its index in the list, so an edit that
// shifts items must also rewrite it. This finds items that were shifted without that.
void ExpectPositionsMatchIndexes(const COutlineItems& items)
{
    for (int i = 0; i < items.GetCount(); ++i)
        EXPECT_EQ(items.GetItem(i)->GetPosition(), i);
}

// ---- tree queries ----

TEST(OutlineItemsTree, Queries)
{
    COutlineItems items;
    // As a tree: item 1 has children 2 and 5, item 2 has children 3 and 4, and item 6 has child 7.
    Fill(items, {0, 1, 2, 2, 1, 0, 1});
    // The "Stop" columns pass true: where there is no sibling, the search then gives the index of
    // the lower-level item that ended it, not -1. Index 3 (level 2) is followed by index 4 (level
    // 1), so next is -1 and nextStop is 4. At index 5 the list ends first, so both are -1. The
    // branch size counts the item itself, and so does the sibling count, which looks only forward:
    // index 1 gives 2, index 4 gives 1.
    const struct {
        int index;
        bool hasChildren;
        int parent, next, nextStop, prev, prevStop, branch, siblings;
    } rows[] = {
        // index children parent next nextStop prev prevStop branch siblings
        {0, true, -1, 5, 5, -1, -1, 5, 2},
        {1, true, 0, 4, 4, -1, 0, 3, 2},
        {2, false, 1, 3, 3, -1, 1, 1, 2},
        {3, false, 1, -1, 4, 2, 2, 1, 1},
        {4, false, 0, -1, 5, 1, 1, 1, 1},
        {5, true, -1, -1, -1, 0, 0, 2, 1},
        {6, false, 5, -1, -1, -1, 5, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(items.HasChildren(r.index), r.hasChildren);
        EXPECT_EQ(items.FindParent(r.index), r.parent);
        EXPECT_EQ(items.FindParentOfItem(*items.GetItem(r.index)), r.parent);
        EXPECT_EQ(items.FindNextSibling(r.index, false), r.next);
        EXPECT_EQ(items.FindNextSibling(r.index, true), r.nextStop);
        EXPECT_EQ(items.FindPrevSibling(r.index, false), r.prev);
        EXPECT_EQ(items.FindPrevSibling(r.index, true), r.prevStop);
        EXPECT_EQ(items.GetBranchSize(r.index), r.branch);
        EXPECT_EQ(items.CountSiblingsFrom(r.index), r.siblings);
    }
    // Indexes 1 and 4 are the siblings; the two level 2 items between them belong to index 1 and
    // are passed over.
    const auto siblings = items.GetSiblingArray(1);
    ASSERT_EQ(siblings.size(), 2u);
    EXPECT_EQ(siblings[0]->GetId(), 2u);
    EXPECT_EQ(siblings[1]->GetId(), 5u);
}

TEST(OutlineItemsTree, LookupsById)
{
    COutlineItems items;
    Fill(items, {0, 0, 0});
    items.GetItem(2)->SetId(0x80000005u);  // negative when read as signed: not counted
    EXPECT_EQ(items.GetMaxId(), 2u);
    EXPECT_EQ(items.FindIndexById(2), 1);
    EXPECT_EQ(items.FindIndexById(99), -1);
    EXPECT_EQ(items.FindItemById(1), items.GetItem(0));
    EXPECT_EQ(items.FindItemById(99), nullptr);
    EXPECT_EQ(COutlineItems().GetMaxId(), 0u);

    COutlineItemSet set;
    // The 77 goes in first to show that AssignItemIds replaces the content of the set and does not
    // add to it.
    set.insert(77);
    set.AssignItemIds(items);
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.ContainsItem(*items.GetItem(2)));
    EXPECT_FALSE(set.Contains(77));
}

// ---- structure ----

TEST(OutlineItemsStructure, InsertIndentAndPromote)
{
    COutlineItems items;
    Fill(items, {0, 1, 2, 1});
    auto item = std::make_unique<COutlineItem>();
    item->SetId(9);
    item->SetLevel(1);
    // The new item lands at index 1 with level 1, so it becomes a sibling ahead of item 2, and the
    // three items behind it each need a new position.
    items.InsertItem(1, std::move(item));
    EXPECT_EQ(IdsOf(items), (Ids{1, 9, 2, 3, 4}));
    ExpectPositionsMatchIndexes(items);

    items.IndentItem(2, true);  // item 2 and its child 3, not the sibling 4
    EXPECT_EQ(LevelsOf(items), (Levels{0, 1, 2, 3, 1}));
    items.IndentItem(4, false);
    EXPECT_EQ(LevelsOf(items), (Levels{0, 1, 2, 3, 2}));

    // The count covers the whole branch, not just direct children: below item 9 (level 1) stand
    // levels 2, 3 and 2, which become 1, 2 and 1, so the result is 3.
    EXPECT_EQ(items.PromoteChildren(1), 3);
    EXPECT_EQ(LevelsOf(items), (Levels{0, 1, 1, 2, 1}));
    // The last item has nothing below it, so nothing changes and the count is 0.
    EXPECT_EQ(items.PromoteChildren(4), 0);
}

TEST(OutlineItemsStructure, RepairLevels)
{
    // Levels are valid when the first is 0 and each later one is at most one more than the level
    // before it. In the first row the 3 may be at most 1 and drops by 2; the 2 behind it drops by
    // the same 2 to 0, and the last 1 already fits and stays. In {0, 5, 2} the 5 drops by 4, and
    // the 2 stops at 0.
    const struct {
        std::initializer_list<std::uint32_t> before;
        Levels after;
        bool validBefore;
    } cases[] = {
        {{0, 3, 2, 1}, {0, 1, 0, 1}, false},
        {{0, 5, 2}, {0, 1, 0}, false},
        {{2, 3}, {0, 1}, false},
        {{0, 1, 2, 1, 0}, {0, 1, 2, 1, 0}, true},
        {{0, 2, 4, 6, 1}, {0, 1, 2, 3, 1}, false},
    };
    for (const auto& c : cases) {
        COutlineItems items;
        Fill(items, c.before);
        EXPECT_EQ(items.AreLevelsValid(), c.validBefore);
        items.RepairLevels();
        EXPECT_EQ(LevelsOf(items), c.after);
        EXPECT_TRUE(items.AreLevelsValid());
    }
    // An empty list has no first item at level 0 and counts as not valid.
    EXPECT_FALSE(COutlineItems().AreLevelsValid());
}

TEST(OutlineItemsStructure, RepairLevelsOfArchiveLevels)
{
    // Levels of 30 and more only come from old archives; lowering an item below 0 stores 0 (not a
    // wrapped-around level).
    std::string bytes;
    // The first level must fall by 0xFFFFFFFF to reach 0. Taking the same amount from the 1 behind
    // it in unsigned arithmetic would wrap around to 2, so the expected result of three zeros
    // shows that the drop is held at 0.
    for (std::uint32_t level : {0xFFFFFFFFu, 1u, 40u}) {
        CArchive ar;
        // The writes follow the order in which the item's Serialize reads its fields. One left out
        // or swapped would shift the fields behind it, and the level would be read from the wrong
        // bytes.
        ar.WriteDWord(0);
        ar.WriteDWord(1);
        ar.WriteInt(1);
        ar.WriteInt(0);
        ar.WriteDWord(0);
        for (int i = 0; i < 4; ++i)
            ar.WriteDate(COleDateTime());
        ar.WriteInt(0);
        ar.WriteDWord(level);
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteDate(COleDateTime());
        ar.WriteString("");
        ar.WriteString("");
        bytes += ar.GetBuffer();
    }
    // The three buffers were joined end to end, so each Serialize call must stop exactly where the
    // next item starts.
    CArchive in(bytes);
    COutlineItems old;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->Serialize(in);
        old.AppendItem(std::move(item));
    }
    old.RepairLevels();
    EXPECT_EQ(LevelsOf(old), (Levels{0, 0, 0}));
    EXPECT_TRUE(old.AreLevelsValid());
}

TEST(OutlineItemsStructure, MoveItemsToLeavesAValidTree)
{
    // What stays behind must again be a valid tree, and promoted counts the remaining items whose
    // level was lowered. In "two levels too deep" the levels 1, 2 and 3 leave; the 4 now follows
    // the 0 and becomes 1, while the last 1 already fits, so promoted is 1. In "run past the end"
    // a count of 99 is cut to the two items there are.
    const struct {
        const char* name;
        std::initializer_list<std::uint32_t> levels;
        int start, count;
        Levels sourceAfter;
        Ids moved;
        int promoted;
    } cases[] = {
        {"item with two children", {0, 1, 2, 2, 0}, 1, 1, {0, 1, 1, 0}, {2}, 2},
        {"whole branch", {0, 1, 1, 0}, 0, 3, {0}, {1, 2, 3}, 0},
        {"run past the end", {0, 1, 0}, 1, 99, {0}, {2, 3}, 0},
        {"nothing", {0, 1}, 1, 0, {0, 1}, {}, 0},
        // Runs that end deeper than they start: the items after the gap are re-levelled.
        {"child of deeper last item", {0, 1, 2, 3}, 1, 2, {0, 1}, {2, 3}, 1},
        {"sibling of deeper last item", {0, 1, 2, 2}, 1, 2, {0, 1}, {2, 3}, 1},
        {"run at the front", {0, 1, 2, 0}, 0, 2, {0, 0}, {1, 2}, 1},
        {"two levels too deep", {0, 1, 2, 3, 4, 1}, 1, 3, {0, 1, 1}, {2, 3, 4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COutlineItems source, target;
        Fill(source, c.levels);
        // Starting from -1 shows that the call writes the count even when nothing was promoted; a
        // start of 0 would hide a missing write.
        int promoted = -1;
        source.MoveItemsTo(c.start, c.count, target, &promoted);
        EXPECT_EQ(LevelsOf(source), c.sourceAfter);
        EXPECT_EQ(IdsOf(target), c.moved);
        EXPECT_EQ(promoted, c.promoted);
        EXPECT_TRUE(source.AreLevelsValid());
        ExpectPositionsMatchIndexes(source);
    }
}

TEST(OutlineItemsStructure, MoveBranchTo)
{
    COutlineItems source, target;
    Fill(source, {0, 1, 2, 0});
    int promoted = -1;
    // With true the item takes everything below it along: ids 1, 2 and 3 go, and nothing remains
    // to be promoted.
    source.MoveBranchTo(0, true, target, &promoted);
    EXPECT_EQ(IdsOf(target), (Ids{1, 2, 3}));
    EXPECT_EQ(IdsOf(source), (Ids{4}));
    EXPECT_EQ(promoted, 0);
    // Item 4 has moved up to index 0. It is added behind the three items already in the target,
    // and the source ends up empty.
    source.MoveBranchTo(0, false, target, &promoted);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(target.GetCount(), 4);
}

TEST(OutlineItemsStructure, CopyItemsInSetStartsNewBranchesAtUnselectedParents)
{
    // A copied item goes one level below its parent's copy, or to level 0 when the parent was not
    // selected. With {2, 3, 5} selected, item 2 starts a branch at 0, item 3 goes below it at 1,
    // and item 5 starts again at 0 because its parent 4 is left out. In the fifth row item 5
    // belongs to the selected item 2, but at level 1 it would read as a child of item 4, copied
    // just before it, so it gets 0.
    const struct {
        std::initializer_list<std::uint32_t> levels;
        Ids selected;
        Levels copied;
    } cases[] = {
        {{0, 1, 2}, {3}, {0}},
        {{0, 1, 2}, {1, 2}, {0, 1}},
        {{0, 1, 2}, {1, 3}, {0, 0}},
        {{0, 1, 2, 1, 2}, {2, 3, 5}, {0, 1, 0}},
        // A child of a selected parent after another new branch keeps a valid level.
        {{0, 1, 2, 3, 2}, {2, 4, 5}, {0, 0, 0}},
        {{0, 1, 2, 0}, {1, 2, 3, 4}, {0, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        COutlineItems source, target;
        Fill(source, c.levels);
        COutlineItemSet ids;
        for (auto id : c.selected)
            ids.insert(id);
        ids.insert(99);  // an id no item has
        source.CopyItemsInSet(ids, target);
        // The selected ids are written in ascending order, which is also their order in the
        // source, so they serve as the expected ids as well.
        EXPECT_EQ(IdsOf(target), c.selected);
        EXPECT_EQ(LevelsOf(target), c.copied);
        EXPECT_TRUE(target.AreLevelsValid());
        EXPECT_EQ(source.GetCount(), static_cast<int>(c.levels.size()));  // copies, not moves
    }
}

// ---- categories between lists ----

class OutlineItemsCategories : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so tests that empty or change the source do
    // not affect each other. The default list has three names, with "Business" in slot 1; naming
    // slot 3 makes it four.
    void SetUp() override
    {
        Fill(source, {0, 0, 0});
        source.SetDefaultCategories();
        source.GetCategories().SetName(3, "Travel", false);
        source.GetItem(0)->SetCategory(3);
        source.GetItem(1)->SetCategory(1);
        source.GetItem(2)->SetCategory(12);  // beyond the names: filed under slot 0's name
    }
    COutlineItems source;
};

TEST_F(OutlineItemsCategories, EmptyTargetTakesTheSourceCategories)
{
    COutlineItems target;
    // The target has a name of its own but no items. With no item filed under it, the whole list
    // of names can be replaced, and the slots 3 and 1 keep their numbers.
    target.GetCategories().SetName(0, "Other", false);
    source.CopyItemsTo(0, 3, target);
    EXPECT_EQ(target.GetCategories(), source.GetCategories());
    EXPECT_EQ(target.GetItem(0)->GetCategory(), 3);
    EXPECT_EQ(target.GetItem(1)->GetCategory(), 1);
    EXPECT_EQ(target.GetItem(2)->GetCategory(), 0);
}

TEST_F(OutlineItemsCategories, NamesMissingFromTheTargetTakeItsFirstFreeSlot)
{
    COutlineItems target;
    Fill(target, {0});
    target.GetCategories().SetName(0, "Unfiled", false);
    target.GetCategories().SetName(1, "", false);
    target.GetCategories().SetName(2, "Business", false);
    // The target already has an item, so its own names stay and slots are matched by name.
    // "Travel" is unknown there and takes slot 1, the first with an empty name, so category 3
    // becomes 1; "Business" is found in slot 2, so category 1 becomes 2.
    source.CopyItemsTo(0, 2, target);
    EXPECT_EQ(target.GetItem(1)->GetCategory(), 1);
    EXPECT_EQ(target.GetCategories().GetName(1), "Travel");
    EXPECT_TRUE(target.GetCategories().IsModified(1));
    EXPECT_EQ(target.GetItem(2)->GetCategory(), 2);
    // The slot number stored in the item changed with the move, so the item is marked as having a
    // modified category.
    EXPECT_TRUE(target.GetItem(2)->GetModifiedMask() & FieldBit(kFieldCategory));
}

TEST_F(OutlineItemsCategories, AFullTargetFilesUnderSlotZero)
{
    COutlineItems target;
    Fill(target, {0});
    // All 16 slots get a name, so "Travel" finds neither a match nor a free slot. The item falls
    // back to slot 0 and the target's names stay untouched.
    for (int i = 0; i < 16; ++i)
        target.GetCategories().SetName(i, "c" + std::to_string(i), false);
    int promoted = 0;
    source.MoveItemsTo(0, 1, target, &promoted);
    EXPECT_EQ(target.GetItem(1)->GetCategory(), 0);
    EXPECT_EQ(target.GetCategories().FindByName("Travel", -1), -1);
}

TEST_F(OutlineItemsCategories, InsertItemsFromHandsItemsOver)
{
    COutlineItems target;
    Fill(target, {0, 0});
    target.SetDefaultCategories();
    // The pointer is kept to show that the same object changes lists: the insert hands items over
    // and makes no copies.
    COutlineItem* first = source.GetItem(0);
    target.InsertItemsFrom(1, source);
    EXPECT_TRUE(source.empty());
    // Ids are not made unique on the way in: both lists had items 1 and 2, and the target now
    // holds each of them twice.
    EXPECT_EQ(IdsOf(target), (Ids{1, 1, 2, 3, 2}));
    EXPECT_EQ(target.GetItem(1), first);
    EXPECT_EQ(first->GetCategory(), 3);
    EXPECT_EQ(target.GetCategories().GetName(3), "Travel");
    ExpectPositionsMatchIndexes(target);
}

TEST_F(OutlineItemsCategories, FindOrAddCategoryFindsLongNamesAgain)
{
    const int slot = source.FindOrAddCategory("A category name longer than fifteen bytes");
    // Slots 0 to 3 are taken, so the new name gets 4.
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(source.GetCategories().GetName(slot), "A category name");
    // The stored name is cut to 15 bytes, so the lookup has to cut the name it is given in the
    // same way. Comparing the full text would miss the stored one and take a further slot on each
    // call.
    EXPECT_EQ(source.FindOrAddCategory("A category name longer than fifteen bytes"), slot);
    EXPECT_EQ(source.FindCategory("Travel"), 3);
    EXPECT_EQ(source.FindCategory("travel"), -1);
}

TEST_F(OutlineItemsCategories, Icons)
{
    source.SetCategoryIcon(1, 5, true);
    EXPECT_EQ(source.GetCategories().GetIcon(1), 5);
    EXPECT_TRUE(source.GetCategories().IsIconModified(1));
    source.SetCategoryIcon(1, 5, false);  // same icon: the flag stays
    EXPECT_TRUE(source.GetCategories().IsIconModified(1));
    source.SetCategoryIcon(10, 5, true);  // beyond the list: ignored
    // The count of 4 is the three default names and the "Travel" from SetUp; an ignored slot
    // number does not make the list longer.
    EXPECT_EQ(source.GetCategories().GetCount(), 4);
    source.ResetCategoryIcons();
    EXPECT_FALSE(source.GetCategories().HasIcons());
    EXPECT_FALSE(source.GetCategories().IsIconModified(1));
}

// ---- order ----

TEST(OutlineItemsOrder, SortSiblingsTakesBranchesAlong)
{
    COutlineItems items;
    Fill(items, {0, 1, 0, 1, 2, 0});
    items.GetItem(0)->SetText("c");
    items.GetItem(2)->SetText("a");
    items.GetItem(5)->SetText("b");
    std::vector<std::uint32_t> before;
    items.GetItemIds(before);

    ItemSortSpec spec;
    // The root items are sorted by text and each brings its branch: "a" (3, with 4 and 5), "b"
    // (6), "c" (1, with 2). Levels travel with their items, so the tree stays valid.
    items.SortSiblings(spec, 0);
    EXPECT_EQ(IdsOf(items), (Ids{3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(LevelsOf(items), (Levels{0, 1, 2, 0, 0, 1}));
    ExpectPositionsMatchIndexes(items);

    // Putting the old id order back is enough to undo the sort, because the sort changed no
    // levels.
    items.RestoreOrder(before);
    EXPECT_EQ(IdsOf(items), before);
    ExpectPositionsMatchIndexes(items);
}

TEST(OutlineItemsOrder, SortBranchWithChildren)
{
    COutlineItems items;
    Fill(items, {0, 1, 1, 0, 1, 1});
    const char* texts[] = {"b", "y", "x", "a", "q", "p"};
    for (int i = 0; i < 6; ++i)
        items.GetItem(i)->SetText(texts[i]);
    ItemSortSpec spec;
    spec.sortChildren = false;
    // Sorting works in place, so the run without children uses a copy and leaves the original
    // order for the second run.
    COutlineItems flat(items);
    flat.SortBranch(spec, 0);
    EXPECT_EQ(IdsOf(flat), (Ids{4, 5, 6, 1, 2, 3}));
    spec.sortChildren = true;
    items.SortBranch(spec, 0);
    // Now the children are ordered too: under "a" the "p" (6) comes before "q" (5), and under "b"
    // the "x" (3) before "y" (2).
    EXPECT_EQ(IdsOf(items), (Ids{4, 6, 5, 1, 3, 2}));
    ExpectPositionsMatchIndexes(items);
}

TEST(OutlineItemsOrder, RestoreOrderChangesNothingUnlessEveryIdIsThere)
{
    // The order is restored completely or not at all. The third list has the right length and only
    // known ids, so checking the count and each id is not enough; the repeated 3 must be noticed
    // as well.
    const std::vector<Ids> bad = {
        {3, 2},        // too few
        {3, 2, 9},     // an unknown id
        {3, 3, 1},     // an id twice, another missing
    };
    for (const auto& ids : bad) {
        COutlineItems items;
        Fill(items, {0, 0, 0});
        // The marks are cleared first, so that even a change made and then undone would leave a
        // trace in the mask.
        for (COutlineItem* item : items)
            item->SetModifiedMask(0);
        items.RestoreOrder(ids);
        EXPECT_EQ(IdsOf(items), (Ids{1, 2, 3}));
        for (COutlineItem* item : items)
            EXPECT_EQ(item->GetModifiedMask(), 0u);
    }
    COutlineItems items;
    Fill(items, {0, 0, 0});
    items.RestoreOrder({3, 1, 2});
    EXPECT_EQ(IdsOf(items), (Ids{3, 1, 2}));
    ExpectPositionsMatchIndexes(items);
}

TEST(OutlineItemsOrder, CopyAndMoveSemantics)
{
    COutlineItems items;
    Fill(items, {0, 1});
    items.SetDefaultCategories();
    COutlineItems copy(items);
    ASSERT_EQ(copy.GetCount(), 2);
    // A copy holds items of its own; with shared pointers an edit in one list would show in the
    // other.
    EXPECT_NE(copy.GetItem(0), items.GetItem(0));
    EXPECT_EQ(copy.GetCategories(), items.GetCategories());
    copy = items;
    EXPECT_EQ(copy.GetCount(), 2);
    COutlineItems moved(std::move(copy));
    EXPECT_EQ(moved.GetCount(), 2);
    // A list that was moved from can be assigned to and used again.
    copy = std::move(moved);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.DeleteAllItems();
    EXPECT_TRUE(copy.empty());
    // Deleting the items leaves the categories in place, here the three default names.
    EXPECT_EQ(copy.GetCategories().GetCount(), 3);
}

// ---- legacy list block ----

std::string LegacyItem(std::uint32_t id, std::uint32_t level)
{
    // Both texts are fixed, so each item takes the same number of bytes whatever its id and level;
    // the test that cuts the third item short counts on this.
    CArchive ar;
    ar.WriteDWord(0);  // schema
    ar.WriteDWord(id);
    ar.WriteInt(1);
    ar.WriteInt(0);
    ar.WriteDWord(0);
    for (int i = 0; i < 4; ++i)
        ar.WriteDate(COleDateTime());
    ar.WriteInt(0);
    ar.WriteDWord(level);
    ar.WriteInt(77);  // a stale position: renumbered after the block
    ar.WriteInt(0);
    ar.WriteInt(0);
    ar.WriteInt(0);
    ar.WriteDate(COleDateTime());
    ar.WriteString("t");
    ar.WriteString("");
    return ar.GetBuffer();
}

// Builds version, count and items, followed from version 2 on by the category names and their
// modified flags, from version 3 on by the icons, and in version 4 by one more word. The first
// item has level 0 and the others level 1, so the levels are valid as read.
std::string LegacyBlock(std::uint32_t version, std::uint32_t count)
{
    CArchive ar;
    ar.WriteDWord(version);
    ar.WriteDWord(count);
    std::string bytes = ar.GetBuffer();
    for (std::uint32_t i = 0; i < count; ++i)
        bytes += LegacyItem(i + 1, i == 0 ? 0 : 1);
    if (version >= 2) {
        std::string block(kHandheldCategoryBlockSize, '\0');
        // The names start at byte 2 in fields of 16 bytes, so slot 2 covers bytes 34 to 49.
        // Replacing as many bytes as the text has keeps the block at its fixed size, and the zeros
        // left over end the shorter names.
        auto label = [&](int slot, const std::string& text) { block.replace(2 + 16 * slot, text.size(), text); };
        label(0, "Unfiled");
        label(1, "Caf\xe9");                // Windows-1252
        label(2, "Sixteen bytes!!!");       // no NUL: stops at the field's end, then cut to 15
        bytes += block;
        CArchive flags;
        for (int i = 0; i < 16; ++i)
            flags.WriteDWord(i == 1 ? 1 : 0);
        if (version >= 3)
            for (int i = 0; i < 16; ++i)
                flags.WriteWord(i == 2 ? 7 : 0xFFFF);
        if (version >= 4)
            flags.WriteWord(0);
        bytes += flags.GetBuffer();
    }
    return bytes;
}

// Positions follow the list as renumbering after each change did: an item moved and moved back keeps
// its position bit with the time of the move back, one taken out leaves the others' positions alone, and
// an item carried to another list arrives with what it had.
TEST(OutlineItemsPositions, ShiftsMarkEachItemWithTheTimeOfItsLastMove)
{
    const COleDateTime t1(45000.25), t2(45001.5), t3(45002.75);  // t3 marks nothing
    COutlineItems items;
    Fill(items, {0, 0, 0, 0});
    for (COutlineItem* item : items) {
        // Empty masks and an old time make each mark set by the following steps visible.
        item->SetModifiedMask(0);
        item->SetLastModified(COleDateTime(44000.0));
    }
    {
        CFixedClockScope clock(t1);
        // The new item gets position 1 and, like the three items pushed to 2, 3 and 4, is marked
        // with t1.
        items.InsertItem(1, std::make_unique<COutlineItem>());  // 2, 3, 4 move down
    }
    COutlineItems target;
    {
        CFixedClockScope clock(t2);
        // Items 2, 3 and 4 return to positions 1, 2 and 3. That is where they began, but the
        // position bit stays set and the time becomes t2.
        items.TakeItemsTo(1, 1, target);  // and back up
    }
    {
        CFixedClockScope clock(t3);
        // Items 2, 3 and 4 now stand at indexes 0, 1 and 2 but still carry positions 1, 2 and 3.
        // Inserted at index 1 of the target they fit these again, which is why t3 appears nowhere.
        const std::unique_ptr<COutlineItem> first = items.TakeItemAt(0);  // no renumbering
        target.InsertItemsFrom(1, items);  // already at their new indexes: no new mark
    }
    struct Case {
        std::uint32_t id;
        int position;
        std::uint32_t mask;
        COleDateTime lastModified;
    };
    const std::uint32_t bit = FieldBit(kFieldPosition);
    // The first item stands before the renumbered stretch and keeps the position it was given.
    const Case expected[] = {{0, 1, bit, t1}, {2, 1, bit, t2}, {3, 2, bit, t2}, {4, 3, bit, t2}};
    // Stops the test when the count is wrong, since the loop below reads four items without
    // checking.
    ASSERT_EQ(target.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const COutlineItem& item = *target.GetItem(i);
        EXPECT_EQ(item.GetId(), expected[i].id);
        EXPECT_EQ(item.GetPosition(), expected[i].position);
        EXPECT_EQ(item.GetModifiedMask(), expected[i].mask);
        EXPECT_EQ(item.GetLastModified(), expected[i].lastModified);
    }
}

TEST(OutlineItemsArchive, ReadsTheListBlockOfEachVersion)
{
    // The names are stored in Windows-1252 and converted to the current code page on reading, so
    // it is set to UTF-8 here: the byte E9 becomes C3 A9.
    CCodePageScope utf8(CP_UTF8);
    for (std::uint32_t version : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(version);
        const std::string bytes = LegacyBlock(version, 2);
        CArchive ar(bytes);
        COutlineItems items;
        // Gives the list categories before reading, so that version 1, which stores none, can be
        // seen to leave them alone.
        items.SetDefaultCategories();
        items.Serialize(ar);
        // Nothing may be left over: a version whose last part was not read would put whatever
        // follows the list in an archive out of step.
        EXPECT_EQ(ar.Remaining(), 0u);
        EXPECT_EQ(IdsOf(items), (Ids{1, 2}));
        ExpectPositionsMatchIndexes(items);
        const CCategoryList& c = items.GetCategories();
        if (version == 1) {
            EXPECT_EQ(c.GetCount(), 3);  // the categories stay as they were
            EXPECT_EQ(c.GetName(1), "Business");
            continue;
        }
        EXPECT_EQ(c.GetCount(), 16);
        EXPECT_EQ(c.GetName(1), "Caf\xc3\xa9");
        EXPECT_EQ(c.GetName(2), "Sixteen bytes!!");
        EXPECT_EQ(c.GetName(3), "");
        EXPECT_TRUE(c.IsModified(1));
        EXPECT_FALSE(c.IsModified(0));
        EXPECT_EQ(c.GetIcon(2), version >= 3 ? 7 : -1);
        // From version 3 on reading marks the icons as modified, also for slot 0, which was not
        // given the icon 7.
        EXPECT_EQ(c.IsIconModified(0), version >= 3);
    }
}

TEST(OutlineItemsArchive, ShortOrOversizedInputThrowsAndKeepsWhatWasRead)
{
    const std::string bytes = LegacyBlock(4, 3);
    // A count far beyond the bytes is refused before anything is allocated.
    {
        std::string huge = bytes;
        // Bytes 4 to 7 hold the count, right after the version; with the low byte first they now
        // say 0x0FFFFFFF, about 268 million items.
        huge[4] = '\xff';
        huge[5] = '\xff';
        huge[6] = '\xff';
        huge[7] = '\x0f';
        CArchive ar(huge);
        COutlineItems items;
        EXPECT_THROW(items.Serialize(ar), CArchiveException);
        EXPECT_TRUE(items.empty());
    }
    // Cut at the end of the third item (the count still fits the bytes): the first two stay.
    {
        // The 8 is the version and the count, and the cut takes the last two bytes of the third
        // item. An item that fails while being read is not added, so two remain.
        const std::size_t cut = 8 + 3 * LegacyItem(1, 0).size() - 2;
        const std::string shortBytes = bytes.substr(0, cut);
        CArchive ar(shortBytes);
        COutlineItems items;
        EXPECT_THROW(items.Serialize(ar), CArchiveException);
        EXPECT_EQ(items.GetCount(), 2);
    }
    // Cut inside the category block.
    {
        // Behind the names come 16 * 4 bytes of flags, 16 * 2 of icons and 2 more, 98 in all, so
        // cutting 40 ends the data among the flags. The items come first in the block and have all
        // been read by then.
        const std::string shortBytes = bytes.substr(0, bytes.size() - 40);
        CArchive ar(shortBytes);
        COutlineItems items;
        EXPECT_THROW(items.Serialize(ar), CArchiveException);
        EXPECT_EQ(items.GetCount(), 3);
    }
}

// ---- CSV ----

TEST(OutlineItemsCsv, WritesOneLinePerItemNotExcludedWithCrLf)
{
    COutlineItems items;
    Fill(items, {0, 1, 0});
    items.SetDefaultCategories();
    items.GetItem(2)->SetNote("a\r\nb");
    COutlineItemSet excluded;
    excluded.insert(2);
    CMemFile file;
    CTextSink sink(file);
    items.WriteCsv(sink, ",", excluded);
    // Each field is quoted, empty ones too, so the line break inside the note of item 3 is written
    // as it is and does not end the row.
    EXPECT_EQ(file.GetData(),
              "\"i1\",\"1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"Unfiled\",\"\",\"\",\"\"\r\n"
              "\"i3\",\"3\",\"0\",\"0\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"Unfiled\",\"\",\"\",\"a\r\nb\"\r\n");
}

// ---- position bits ----

TEST(ItemPositionBitsTest, FromSetAndRemovals)
{
    COutlineItems items;
    Fill(items, {0, 1, 2, 0, 1});
    COutlineItemSet ids;
    ids.insert(2);
    ids.insert(4);
    ids.insert(42);  // no item has it
    // Ids become indexes: items 2 and 4 set bits 1 and 3, and the unknown 42 sets none.
    CItemPositionBits bits(items, ids);
    ASSERT_EQ(bits.GetCount(), 5);
    std::vector<bool> set;
    for (int i = 0; i < bits.GetCount(); ++i)
        set.push_back(bits.IsSet(i));
    EXPECT_EQ(set, (std::vector<bool>{false, true, false, true, false}));

    bits.RemoveAt(1, true);  // the branch of item 2: two bits
    // Bits 1 and 2 are gone and the later ones move down, so the bit of item 4 goes from index 3
    // to index 1.
    EXPECT_EQ(bits.GetCount(), 3);
    EXPECT_FALSE(bits.IsSet(0));
    EXPECT_TRUE(bits.IsSet(1));
    bits.RemoveAt(1, false);
    EXPECT_EQ(bits.GetCount(), 2);
    EXPECT_FALSE(bits.IsSet(1));
    bits.RemoveAt(9, false);  // out of range: ignored
    bits.RemoveAt(-1, true);
    EXPECT_EQ(bits.GetCount(), 2);
    // Asking for an index out of range gives false, as for a bit that is not set.
    EXPECT_FALSE(bits.IsSet(-1));

    // Made without a set of ids, the object has one bit per item, all of them clear.
    CItemPositionBits empty(items);
    EXPECT_EQ(empty.GetCount(), 5);
    EXPECT_FALSE(empty.IsSet(1));
}

// A list that knows its levels are valid re-levels after a gap only as far as anything changes. The same
// random edits, with level changes made behind the list's back now and then, run once as they come and
// once with the list never trusting its levels (every edit scans to the end), give the same levels and
// promoted counts after every edit.
std::vector<std::string> RunLevelEdits(std::uint32_t seed, bool neverTrusted)
{
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, and 0 without drawing a number when n is 0. The edits draw from this one
    // generator only, so two runs with the same seed make the same choices as long as their lists
    // have the same lengths.
    const auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    COutlineItems items;
    std::uint32_t nextId = 1;
    const auto make = [&](std::uint32_t level) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(nextId++);
        item->SetLevel(level);
        return item;
    };
    // Each level is picked from 0 to one more than the level before it, so the starting tree is
    // valid.
    for (int i = 0; i < 30; ++i)
        items.AppendItem(make(i == 0 ? 0 : static_cast<std::uint32_t>(below(static_cast<int>(items.back()->GetLevel()) + 2))));
    // Called for its effect, not its answer: the check lets the list know that its levels are
    // valid, which the shorter re-levelling relies on.
    items.AreLevelsValid();
    // Takes the items that edits remove, until case 3 puts them back.
    COutlineItems aside;
    std::vector<std::string> looks;
    for (int step = 0; step < 400; ++step) {
        // Reports a level change although none was made, so the list cannot rely on an earlier
        // check. It has to come before the edit, which would otherwise still take the short way.
        if (neverTrusted)
            CItemLevelChanges::Add();
        const int n = items.GetCount();
        const int i = below(n);
        // Stays -1 for the edits that report no promoted count, and goes into the comparison like
        // that.
        int promoted = -1;
        switch (below(9)) {
        case 0:
            items.MoveBranchTo(i, below(2) == 0, aside, &promoted);
            break;
        case 1:
            items.MoveItemsTo(i, 1 + below(4), aside, &promoted);
            break;
        case 2:
            items.TakeItemsTo(i, 1 + below(3), aside);
            break;
        case 3:
            if (!aside.empty())
                items.InsertItemsFrom(below(n + 1), aside);
            break;
        case 4:
            items.IndentItem(i, below(2) == 0);
            break;
        case 5:
            items.InsertItem(below(n + 1), make(static_cast<std::uint32_t>(below(4))));
            break;
        case 6:
            // The count may run past the end of the list and the target index may lie inside the
            // run itself, so these edge cases are met as well.
            items.MoveRun(i, 1 + below(3), below(n + 1), below(3) - 1);
            break;
        case 7:
            // The second index can be up to two past the first, beyond the end of the list when i
            // is near it.
            items.ShiftLevels(i, i + below(3), below(2) == 0 ? 1 : -1);
            break;
        default:  // behind the list's back
            // The level is set on the item directly, from 0 to 4 whatever stands before it, so the
            // tree can become invalid. The trusting run must notice this as well, or the two runs
            // would part at a later edit.
            if (n > 0)
                items.GetItem(i)->SetLevel(static_cast<std::uint32_t>(below(5)));
            break;
        }
        // Keeps the list from staying empty, so that i names an existing item in the next step.
        if (items.empty())
            items.AppendItem(make(0));
        // Each step is recorded as the promoted count and then id/level pairs, as in "2:1/0 3/1 ",
        // so comparing two strings compares order, levels and count at once.
        std::string look = std::to_string(promoted) + ":";
        for (const COutlineItem* item : items)
            look += std::to_string(item->GetId()) + "/" + std::to_string(item->GetLevel()) + " ";
        looks.push_back(look);
        // Now and then the list learns again that its levels are valid.
        if (below(5) == 0)
            items.AreLevelsValid();
    }
    return looks;
}

TEST(OutlineItemsStructure, RelevellingStopsWhereNothingChangesWithTheSameOutcome)
{
    // The fixed seeds repeat the same edits in each test run, while the last one tries new edits.
    // The failure message names the seed, so a failure can be repeated.
    for (std::uint32_t seed : {1u, 2u, 3u, std::random_device{}()}) {
        const std::vector<std::string> full = RunLevelEdits(seed, true);
        const std::vector<std::string> trusted = RunLevelEdits(seed, false);
        ASSERT_EQ(full.size(), trusted.size());
        // Stops at the first step that differs, since the later ones would differ only as a result
        // of it.
        for (std::size_t k = 0; k < full.size(); ++k)
            ASSERT_EQ(full[k], trusted[k]) << "seed " << seed << ", step " << k;
    }
}

// ---- large outlines stay linear ----

TEST(OutlineItemsLarge, OperationsOnAHundredThousandItems)
{
    constexpr int n = 100000;
    COutlineItems items;
    items.SetDefaultCategories();
    for (int i = 0; i < n; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        // One root, then level 2 at each index divisible by 3 and level 1 elsewhere. A level 2
        // item thus follows a level 1 item, and the tree is valid.
        item->SetLevel(i == 0 ? 0 : 1 + static_cast<std::uint32_t>(i % 3 == 0));
        // 7919 and 100000 share no factor, so each number from 0 to 99999 comes up exactly once,
        // in a scattered order. The largest product, 99999 * 7919, is about 792 million and fits
        // an int.
        item->SetText(std::to_string((i * 7919) % n));
        items.AppendItem(std::move(item));
    }
    items.RenumberPositions(0);
    ASSERT_TRUE(items.AreLevelsValid());

    std::vector<std::uint32_t> before;
    items.GetItemIds(before);
    ItemSortSpec spec;
    spec.sortChildren = true;
    // Index 1 is the first child of the only root, so the sort has the 66666 items of level 1 to
    // order, each with at most one child.
    items.SortBranch(spec, 1);
    EXPECT_TRUE(items.AreLevelsValid());
    items.RestoreOrder(before);
    EXPECT_EQ(IdsOf(items), before);

    COutlineItemSet all;
    all.AssignItemIds(items);
    COutlineItems copy;
    // Each item's parent is selected too, so the copy keeps the shape of the whole tree.
    items.CopyItemsInSet(all, copy);
    EXPECT_EQ(copy.GetCount(), n);
    EXPECT_TRUE(copy.AreLevelsValid());

    COutlineItems moved;
    int promoted = 0;
    items.MoveItemsTo(0, 1, moved, &promoted);
    // Everything hangs below the root, so taking it out lifts all the others by one level: 99999
    // items.
    EXPECT_EQ(promoted, n - 1);
    EXPECT_TRUE(items.AreLevelsValid());
    ExpectPositionsMatchIndexes(items);
}

}  // namespace

// Sorting by a key read once per item orders the items as the stable sort by the same key does, for
// keys close together (placed by counting), repeated and far apart, and leaves the ids findable.
TEST(OutlineItemsStructure, SortByKeyAgreesWithTheStableSort)
{
    struct Case {
        const char* name;
        int low;
        int high;
    };
    // "repeated" has just 7 keys for 300 items, so many are equal and must keep the order in which
    // they were added. "far apart" spans 4000000000, more than a 32-bit int holds, so a key range
    // worked out in int would overflow.
    const Case cases[] = {{"positions", 0, 299}, {"repeated", 3, 9}, {"far apart", -2000000000, 2000000000}};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> pick(c.low, c.high);
        COutlineItems byKey;
        COutlineItems reference;
        for (std::uint32_t id = 1; id <= 300; ++id) {
            const int key = pick(random);
            // Both lists get the same key for the same id, so any difference in the end comes from
            // the sorting.
            for (COutlineItems* items : {&byKey, &reference}) {
                auto item = std::make_unique<COutlineItem>();
                item->SetId(id);
                item->SetPriority(key);
                items->AppendItem(std::move(item));
            }
        }
        byKey.StableSortByKey([](const COutlineItem& item) { return item.GetPriority(); });
        reference.StableSort([](const COutlineItem* a, const COutlineItem* b) { return a->GetPriority() < b->GetPriority(); });
        Ids sorted, expected;
        for (std::size_t i = 0; i < byKey.size(); ++i) {
            sorted.push_back(byKey[i]->GetId());
            expected.push_back(reference[i]->GetId());
        }
        EXPECT_EQ(sorted, expected) << c.name << ", seed " << seed;
        // The sort moves items to other indexes, so a lookup by id must give the new index: the id
        // sorted last is found at 299.
        EXPECT_EQ(byKey.FindIndexById(expected.back()), 299) << c.name;
    }
}
