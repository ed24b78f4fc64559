/*
 * Exercises COutline through its public methods and fields: ids, levels, moves, import, filters,
 * collapse and zoom state, synchronisation marks, the repair after a load, copying and sorting.
 * Each test builds its own outline, so no state passes between tests and their order does not
 * matter. Outlines filled from {level, text} rows get ids 1, 2, 3 in row order, so index i holds
 * id i + 1. Keep the two apart when editing: the collapsed, known and linked sets hold ids, while
 * zoomItem, currentItem and the tree calls use indexes. Expected dates come from a fixed clock,
 * but generated ids are compared with the real time.
 */
#include "Outline.h"

#include "OutlineTestFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

// Gives the current time as an item id: seconds since COutline::kItemIdEpoch, cut to 32 bits.
// Tests use it as the base for ids that must lie below or above those the outline generates.
std::uint32_t ClockId()
{
    return static_cast<std::uint32_t>(std::time(nullptr) - COutline::kItemIdEpoch);
}

// Collects the levels in list order, so that one comparison checks the shape of the whole tree and
// a failure prints every level.
std::vector<std::uint32_t> OutlineLevels(const COutline& outline)
{
    std::vector<std::uint32_t> levels;
    for (int i = 0; i < outline.GetItemCount(); ++i)
        levels.push_back(outline.GetItem(i)->GetLevel());
    return levels;
}

// Collects the texts in list order. Together with OutlineLevels it describes a tree fully enough
// to check moves, cuts and imports.
std::vector<std::string> OutlineTexts(const COutline& outline)
{
    std::vector<std::string> texts;
    for (int i = 0; i < outline.GetItemCount(); ++i)
        texts.push_back(outline.GetItem(i)->GetText());
    return texts;
}

// Checks the invariant that each item stores its own list index as its position. Inserting,
// moving, importing and validating must all leave it true; an empty outline passes.
bool PositionsMatchIndexes(const COutline& outline)
{
    for (int i = 0; i < outline.GetItemCount(); ++i)
        if (outline.GetItem(i)->GetPosition() != i)
            return false;
    return true;
}

// A temporary file that goes away with the test.
class CTempFile {
public:
    explicit CTempFile(const std::string& bytes)
    {
        // mkstemp replaces the X characters in place, so the name has to be a writable array, and
        // the path can be copied only after the call.
        char name[] = "/tmp/tarvik-outline-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        if (fd != -1) {
            // The length comes from the string and not from a terminator, so the file holds
            // exactly the given bytes, without an added line end.
            [[maybe_unused]] const auto written = write(fd, bytes.data(), bytes.size());
            close(fd);
        }
    }
    ~CTempFile() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

TEST(Outline, NewOutlineHasTheDefaults)
{
    // The outline takes its id from the clock while it is constructed. Reading the low 24 bits of
    // the time before and after gives the range the id must fall in.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr)) & 0xFFFFFF;
    COutline outline;
    const auto after = static_cast<std::uint32_t>(std::time(nullptr)) & 0xFFFFFF;

    EXPECT_EQ(outline.GetItemCount(), 0);
    EXPECT_EQ(outline.GetCategoryName(0), "Unfiled");
    EXPECT_EQ(outline.GetCategoryName(1), "Business");
    EXPECT_EQ(outline.GetCategoryName(2), "Personal");
    EXPECT_EQ(outline.activeFilter, -1);
    EXPECT_EQ(outline.previousFilter, -1);
    EXPECT_EQ(outline.zoomItem, -1);
    EXPECT_EQ(outline.notePanePercent, 20u);
    EXPECT_EQ(outline.completedColor, 0x8C8C8Cu);
    EXPECT_EQ(outline.syncGeneration, 1u);
    EXPECT_TRUE(outline.syncModified);
    EXPECT_EQ(outline.defaultType, 1u);
    EXPECT_EQ(outline.defaultPriority, 1u);
    EXPECT_TRUE(outline.rollupStatus);
    EXPECT_TRUE(outline.rollupDates);
    EXPECT_TRUE(outline.rollupCustom);
    EXPECT_TRUE(outline.showCompletionStatus);
    EXPECT_TRUE(outline.showSelectionGutter);
    ASSERT_EQ(outline.viewDefs.size(), 1u);
    EXPECT_EQ(outline.viewDefs[0].name, "Default");
    EXPECT_TRUE(outline.outlineId >= before && outline.outlineId <= after);
}

TEST(Outline, NewItemIdFollowsTheClockAndNeverReusesKnownIds)
{
    COutline outline;
    // The real clock may tick during the test, so the id is checked against a range: one above the
    // time read before the call up to one above the time read after it.
    const std::uint32_t low = ClockId() + 1;
    const std::uint32_t first = outline.NewItemId();
    EXPECT_GE(first, low);
    EXPECT_LE(first, ClockId() + 1);

    // An id at or above the clock wins; the next id then lies a random step above it, so that two
    // copies of one outline seldom give their next items the same id.
    const std::uint32_t ahead = ClockId() + 100000;
    outline.InsertNewItem(-1, ahead);
    std::set<std::uint32_t> seen;
    // None of the 50 ids is inserted, so every draw starts from the same highest id. More than 10
    // distinct results show that the step varies; a fixed step would give just one.
    for (int i = 0; i < 50; ++i) {
        const std::uint32_t next = outline.NewItemId();
        EXPECT_GT(next, ahead);
        EXPECT_LE(next, ahead + 1024);
        seen.insert(next);
    }
    EXPECT_GT(seen.size(), 10u);

    // Deleting the newest item does not free its id while it is known.
    outline.SetKnownItemIdsFromItems();
    COutlineItems removed;
    int followers = 0;
    outline.CutItems(0, 1, removed, &followers);
    EXPECT_GT(outline.NewItemId(), ahead);
    // With neither an item nor a known id that high, the clock decides again, and the new id falls
    // back below the one used before.
    outline.knownIds.clear();
    EXPECT_LT(outline.NewItemId(), ahead);
}

TEST(Outline, InsertNewItemAppliesTheDefaults)
{
    const COleDateTime now = Day(2024, 5, 6, 7, 8);
    // Holds the clock at one moment, so that the creation and modification dates can be compared
    // for equality.
    CFixedClockScope clock(now);
    COutline outline;
    outline.defaultPriority = 6;  // as the parent: applied by the document, not here
    outline.defaultType = 3;
    const int index = outline.InsertNewItem(-1, 77);
    const COutlineItem& item = *outline.GetItem(index);
    EXPECT_EQ(item.GetId(), 77u);
    // The default priority of 6 is not taken over and the item gets 1, whereas the 4 set further
    // down is used as it stands.
    EXPECT_EQ(item.GetPriority(), 1);
    EXPECT_EQ(item.GetType(), kItemTodo);
    // A new item carries no field marks. The new flag and the position hint say that it is new
    // instead.
    EXPECT_EQ(item.GetModifiedMask(), 0u);
    EXPECT_EQ(item.GetNewFlag(), 1);
    EXPECT_EQ(item.GetPosHint(), kPosHintNew);
    EXPECT_EQ(item.GetLink(), kNoLink);
    EXPECT_EQ(item.GetCreateDate(), now);
    EXPECT_EQ(item.GetLastModified(), now);
    EXPECT_EQ(item.GetCategory(), 0);

    outline.defaultPriority = 4;
    outline.defaultType = 2;
    // Asks for id 77 a second time. The request is only a wish: ids must stay unique, so the
    // outline picks another one.
    const COutlineItem& second = *outline.GetItem(outline.InsertNewItem(-1, 77));
    EXPECT_NE(second.GetId(), 77u) << "a taken id is replaced";
    EXPECT_EQ(second.GetPriority(), 4);
    EXPECT_EQ(second.GetType(), kItemTask);
}

TEST(Outline, InsertNewItemTakesTheLevelOfTheItemBefore)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}});
    // Nothing stands before index 0, so the item becomes top level. The list is now new, a, b, c,
    // which puts "b" at index 2 for the next call.
    EXPECT_EQ(outline.GetItem(outline.InsertNewItem(0, 0))->GetLevel(), 0u);
    EXPECT_EQ(outline.GetItem(outline.InsertNewItem(3, 0))->GetLevel(), 1u);  // after "b"
    // An index beyond the end appends. The five items present take indexes 0 to 4, so the new one
    // lands at 5, at the top level and not at level 2 of "c" before it.
    EXPECT_EQ(outline.InsertNewItem(99, 0), 5);
    EXPECT_EQ(outline.GetItem(5)->GetLevel(), 0u);
    EXPECT_TRUE(PositionsMatchIndexes(outline));
}

TEST(Outline, InsertItemCopiesGivesFreshIdsAndKeepsCollapseState)
{
    CFixedClockScope clock(Day(2024, 1, 2, 3, 4));
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "a1"}, {0, "b"}});
    // Collapse state is kept by id. The copy of "a" gets a new id, so its state must be carried
    // over to that id explicitly.
    outline.SetCollapsed(*outline.GetItem(0), true);
    outline.GetItem(0)->SetLink(MakeLink(kLinkTodo, 5));

    // Copy "a" and its child, as the clipboard would, with a category the outline lacks.
    COutlineItems clip;
    outline.items.CopyItemsTo(0, 2, clip);
    // The names travel with the copied items, because a category number means something only
    // together with the names of its own list.
    clip.GetCategories().SetName(5, "Errands", true);
    clip.GetItem(1)->SetCategory(5);
    clip.GetItem(0)->SetCategory(12);  // beyond the source's names: slot 0
    // Marks the link as deleted beforehand, to show that inserting an item which carries it takes
    // the mark away again.
    outline.deletedLinks.MarkLink(MakeLink(kLinkTodo, 5), true);

    const std::uint32_t last = outline.InsertItemCopies(3, clip, 0);
    ASSERT_EQ(outline.GetItemCount(), 5);
    const COutlineItem& copyA = *outline.GetItem(3);
    const COutlineItem& copyA1 = *outline.GetItem(4);
    // The originals are still in the outline with ids 1 and 2, so both copies need new ids, which
    // must also differ from each other.
    EXPECT_NE(copyA.GetId(), 1u);
    EXPECT_NE(copyA1.GetId(), 2u);
    EXPECT_NE(copyA.GetId(), copyA1.GetId());
    // The call returns the id of the last copy inserted, here that of the child.
    EXPECT_EQ(last, copyA1.GetId());
    EXPECT_TRUE(outline.IsCollapsed(copyA));
    EXPECT_TRUE(outline.IsCollapsed(*outline.GetItem(0)));
    // The original "a" still holds the link, and the copy comes in without one.
    EXPECT_EQ(copyA.GetLink(), kNoLink);
    EXPECT_EQ(copyA.GetCreateDate(), Day(2024, 1, 2, 3, 4));
    EXPECT_EQ(copyA.GetCategory(), 0);
    // Compares by name, since the outline may store "Errands" under another number than the 5 used
    // in the source.
    EXPECT_EQ(outline.GetCategoryName(copyA1.GetCategory()), "Errands");
    EXPECT_FALSE(outline.deletedLinks.Contains(MakeLink(kLinkTodo, 5)));
    EXPECT_TRUE(PositionsMatchIndexes(outline));
}

TEST(Outline, CutAndReinsertRestoresTheTree)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {2, "d"}, {0, "e"}});
    outline.GetItem(1)->SetLink(MakeLink(kLinkEvent, 9));

    // Delete "b" alone: its children move up a level.
    COutlineItems removed;
    int followers = -1;
    // With false only the item itself is cut. The count of 2 covers "c" and "d", its former
    // descendants, which the undo must move down again.
    outline.CutBranch(1, false, removed, &followers);
    EXPECT_EQ(followers, 2);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 1, 1, 0}));
    // Cutting a linked item records its link as deleted, so that a synchronisation can learn of
    // it. The undo below must withdraw that record.
    EXPECT_TRUE(outline.deletedLinks.Contains(MakeLink(kLinkEvent, 9)));

    // Undo: the ids are free again, so the copies keep them; the followers go back down.
    const std::uint32_t id = outline.InsertItemCopies(1, removed, followers);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 1, 2, 2, 0}));
    EXPECT_FALSE(outline.deletedLinks.Contains(MakeLink(kLinkEvent, 9)));

    COutlineItems branch;
    // Cuts the whole branch of "a", four items. The next item, "e", is top level and not a
    // descendant, so no followers are reported.
    outline.CutItems(0, 4, branch, &followers);
    EXPECT_EQ(followers, 0);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"e"}));
    EXPECT_EQ(branch.GetCount(), 4);
}

TEST(Outline, MoveItemsCountsTargetsBeforeTheRemoval)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "a1"}, {0, "b"}, {0, "c"}});
    // "a" with its child to before "c" (index 3 before the removal).
    outline.MoveItems(0, true, 3, -1);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"b", "a", "a1", "c"}));
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 0, 1, 0}));

    // "c" to the front; then "a" with its child one level deeper, under "b".
    outline.MoveItems(3, true, 0, -1);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"c", "b", "a", "a1"}));
    // Source and target are the same, so only the level changes: "a" goes to 1 and its child moves
    // along from 1 to 2.
    outline.MoveItems(2, true, 2, 1);
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 0, 1, 2}));
    EXPECT_TRUE(PositionsMatchIndexes(outline));
}

TEST(Outline, RemoveItemByIdHandsTheItemOver)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {0, "b"}});
    // The outline gives up ownership to the caller. The item stays usable after it has left the
    // list, and a second request for the same id finds nothing.
    const std::unique_ptr<COutlineItem> taken = outline.RemoveItemById(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(outline.RemoveItemById(1), nullptr);
    EXPECT_EQ(outline.GetItemCount(), 1);
    EXPECT_EQ(taken->GetText(), "a");
}

TEST(Outline, ImportTextFileReadsLevelsAndRepairsThem)
{
    const std::string longLine(1005, 'x');
    // Mixes both kinds of line end, a level jump, an overlong line, an empty line and a last line
    // without a line end. Leading tabs give the level, and each line becomes one item.
    CTempFile file("top\r\n\t\tdeep\r\n\tchild\n" + longLine + "\n\n\tlast");
    COutline outline;
    FillOutline(outline, {{0, "old"}});
    // Import replaces the old content, so known ids from before must not survive and make the old
    // items look deleted.
    outline.knownIds.insert(5);
    ASSERT_TRUE(outline.ImportTextFile(file.path));

    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"top", "deep", "child", std::string(1000, 'x'), "", "last"}));
    // Two tabs under a top-level item are lowered to a valid child.
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 1, 1, 0, 0, 1}));
    // The text holds at most 1000 bytes and the rest goes to the note: of the 1005 bytes, 5 are
    // left.
    EXPECT_EQ(outline.GetItem(3)->GetNote(), "xxxxx");
    EXPECT_TRUE(outline.knownIds.empty());
    EXPECT_TRUE(outline.items.AreLevelsValid());
    EXPECT_TRUE(PositionsMatchIndexes(outline));
    // A set drops duplicates, so six entries for six items prove that no id was given twice.
    COutlineItemSet ids;
    ids.AssignItemIds(outline.items);
    EXPECT_EQ(ids.size(), 6u) << "ids are unique";
}

TEST(Outline, ImportTextFileCutsOnACharacterBoundary)
{
    // 999 bytes and then a two-byte character: the text stops before it.
    const std::string line = std::string(999, 'a') + "\xC3\xA9" + "tail";
    CTempFile file(line);
    COutline outline;
    ASSERT_TRUE(outline.ImportTextFile(file.path));
    ASSERT_EQ(outline.GetItemCount(), 1);
    // A plain cut at 1000 bytes would split the character, which fills bytes 1000 and 1001.
    // Stopping at 999 keeps it whole at the start of the note.
    EXPECT_EQ(outline.GetItem(0)->GetText(), std::string(999, 'a'));
    EXPECT_EQ(outline.GetItem(0)->GetNote(), "\xC3\xA9tail");
}

TEST(Outline, ImportTextFileOfAMissingFileChangesNothing)
{
    COutline outline;
    FillOutline(outline, {{0, "keep"}});
    EXPECT_FALSE(outline.ImportTextFile("/nonexistent/tarvik/outline.txt"));
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"keep"}));
}

TEST(Outline, ResetContentEmptiesTheContentAndTheFilterIndexes)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}});
    outline.filters.AddFilter(TextFilter("f", "a"));
    outline.filters.AddFilter(TextFilter("g", "b"));
    // Two changes are needed: the first sets the active filter to 0, the second moves that 0 to
    // the previous one. Both indexes are then in use and the reset has something to clear.
    outline.SetActiveFilter(0);
    outline.SetActiveFilter(1);
    outline.items.GetCategories().SetName(5, "Extra", true);
    outline.knownIds.insert(1);
    outline.collapsedIds.insert(1);
    outline.linkedIds.insert(2);
    outline.deletedLinks.MarkLink(3, true);
    outline.customLabel = "Cost";
    outline.customLabelModified = true;
    outline.outlineCategory = "Home";
    outline.categoryModified = true;
    outline.zoomItem = 0;
    outline.convertedFromLegacy = true;
    outline.defaultPriority = 3;

    outline.ResetContent();
    EXPECT_EQ(outline.GetItemCount(), 0);
    // "Extra" is gone and the three default names are back, so the outline is never left without
    // category names.
    EXPECT_EQ(outline.items.GetCategories().GetCount(), 3);
    EXPECT_TRUE(outline.knownIds.empty());
    EXPECT_TRUE(outline.collapsedIds.empty());
    EXPECT_TRUE(outline.deletedLinks.IsEmpty());
    EXPECT_EQ(outline.GetFilterCount(), 0);
    // The filters have gone, so both indexes must become -1 or they would point into an empty
    // list.
    EXPECT_EQ(outline.activeFilter, -1);
    EXPECT_EQ(outline.previousFilter, -1);
    EXPECT_EQ(outline.GetActiveFilter(), nullptr);
    EXPECT_TRUE(outline.customLabel.empty());
    EXPECT_FALSE(outline.customLabelModified);
    EXPECT_TRUE(outline.outlineCategory.empty());
    EXPECT_EQ(outline.zoomItem, -1);
    EXPECT_FALSE(outline.convertedFromLegacy);
    // Kept across a reset.
    EXPECT_TRUE(outline.linkedIds.Contains(2));
    EXPECT_TRUE(outline.categoryModified);
    EXPECT_EQ(outline.defaultPriority, 3u);
}

TEST(Outline, TreeQueries)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {0, "e"}});
    EXPECT_TRUE(outline.IsDescendantOf(2, 0));
    EXPECT_TRUE(outline.IsDescendantOf(2, 1));
    EXPECT_FALSE(outline.IsDescendantOf(3, 1));
    // An item is not its own descendant.
    EXPECT_FALSE(outline.IsDescendantOf(1, 1));
    EXPECT_FALSE(outline.IsDescendantOf(4, 0));

    // The first sibling is the first child of the same parent: "d" leads to "b" at index 1, and
    // top-level "e" leads to "a" at index 0.
    EXPECT_EQ(outline.GetFirstSiblingIndex(3), 1);
    EXPECT_EQ(outline.GetFirstSiblingIndex(4), 0);
    EXPECT_EQ(outline.GetFirstSiblingIndex(2), 2);

    // The level comes first and the index second. A level deeper than the item, such as 5 for "c"
    // at level 2, gives the item itself.
    EXPECT_EQ(outline.GetAncestorAtLevel(0, 2), 0);
    EXPECT_EQ(outline.GetAncestorAtLevel(1, 2), 1);
    EXPECT_EQ(outline.GetAncestorAtLevel(5, 2), 2);

    EXPECT_EQ(outline.FindFirstTopLevelItem(), 0);
    outline.GetItem(3)->SetLink(MakeLink(kLinkOutline, 0x123456));
    EXPECT_EQ(outline.FindItemByLink(0x01123456), 3);
    EXPECT_EQ(outline.FindItemByLink(0x01123457), -1);

    std::string path;
    // The path starts with the separator and adds each ancestor's text followed by another one,
    // without the item itself. A top-level item therefore gives just the separator, and the old
    // content of the string is replaced.
    outline.GetAncestorPath(2, "/", path);
    EXPECT_EQ(path, "/a/b/");
    outline.GetAncestorPath(0, " > ", path);
    EXPECT_EQ(path, " > ");
}

TEST(Outline, ContactNamesAreDistinctAndSortedWithoutCase)
{
    COutline outline;
    FillOutline(outline, {{0, "1"}, {0, "2"}, {0, "3"}, {0, "4"}, {0, "5"}, {0, "6"}});
    const char* contacts[] = {"bob", "", "Alice", "bob", "Bob", "carol"};
    for (int i = 0; i < 6; ++i)
        outline.GetItem(i)->SetContact(contacts[i]);
    std::vector<std::string> names;
    // The empty contact is skipped and the second "bob" dropped. "bob" and "Bob" count as
    // different names, though sorting ignores case and puts them side by side, which leaves four.
    EXPECT_EQ(outline.GetContactNames(names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"Alice", "bob", "Bob", "carol"}));
}

TEST(Outline, CollapseOperations)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {0, "e"}});
    // Takes in "b" and its descendant "c", even though "c" has no children. The sibling "d" lies
    // outside the branch.
    outline.CollapseBranch(1);
    EXPECT_TRUE(outline.IsCollapsedAt(1));
    EXPECT_TRUE(outline.IsCollapsedAt(2));
    EXPECT_FALSE(outline.IsCollapsedAt(3));
    outline.ExpandBranch(1);
    EXPECT_TRUE(outline.collapsedIds.empty());

    outline.SetCollapsed(*outline.GetItem(0), true);
    outline.SetCollapsed(*outline.GetItem(1), true);
    // Expands "b" and "a" above "c" and returns true because something changed. The second call
    // finds nothing to expand and returns false.
    EXPECT_TRUE(outline.ExpandAncestors(2));
    EXPECT_TRUE(outline.collapsedIds.empty());
    EXPECT_FALSE(outline.ExpandAncestors(2));
}

TEST(Outline, SetCollapseLevelOverTheWholeOutline)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {1, "done", kItemTodo, 100}, {0, "e"}});
    outline.SetCollapsed(*outline.GetItem(4), true);  // no children: forgotten

    // Level 0 collapses every item with children, ids 1 and 2. The true flag adds the completed
    // item, id 4, though it has no children; id 5 is dropped as a leaf. An end of -1 means up to
    // the last item.
    outline.SetCollapseLevel(0, true, 0, -1);
    EXPECT_EQ(outline.collapsedIds, (COutlineItemSet{1, 2, 4}));

    // Level 1 opens "a" at level 0 and keeps "b" at level 1 collapsed. Without the flag, the
    // completed item is dropped as well.
    outline.SetCollapseLevel(1, false, 0, -1);
    EXPECT_EQ(outline.collapsedIds, (COutlineItemSet{2}));

    // A part of the outline leaves the rest alone.
    outline.SetCollapsed(*outline.GetItem(0), true);
    // No item reaches level 5, so "b" inside the range is expanded. "a" at index 0 lies before the
    // range and stays collapsed.
    outline.SetCollapseLevel(5, false, 1, 3);
    EXPECT_EQ(outline.collapsedIds, (COutlineItemSet{1}));
}

TEST(Outline, Zoom)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {0, "e"}});
    // Without a zoom item the id is 0, the depth is 0 and the last index of the outline ends the
    // zoom.
    EXPECT_EQ(outline.GetZoomItemId(), 0u);
    EXPECT_EQ(outline.GetZoomDepth(), 0u);
    EXPECT_EQ(outline.GetZoomEndIndex(), 4);
    EXPECT_FALSE(outline.IsOutsideZoom(4));

    outline.zoomItem = 1;
    EXPECT_EQ(outline.GetZoomItemId(), 2u);
    // The depth is the level of the zoom item plus one: "b" is at level 1, which gives 2. The end
    // index is inclusive and names the last descendant, "c".
    EXPECT_EQ(outline.GetZoomDepth(), 2u);
    EXPECT_EQ(outline.GetZoomEndIndex(), 2);
    EXPECT_TRUE(outline.IsOutsideZoom(0));
    EXPECT_FALSE(outline.IsOutsideZoom(1));
    EXPECT_FALSE(outline.IsOutsideZoom(2));
    EXPECT_TRUE(outline.IsOutsideZoom(3));

    outline.zoomItem = 0;
    EXPECT_EQ(outline.GetZoomEndIndex(), 3);
}

TEST(Outline, ActiveFilterAndPreviousFilter)
{
    COutline outline;
    for (const char* name : {"a", "b", "c"})
        outline.filters.AddFilter(TextFilter(name, name));
    outline.filters[0].originalName = "orig";

    outline.SetActiveFilter(2);
    EXPECT_EQ(outline.activeFilter, 2);
    EXPECT_EQ(outline.previousFilter, -1);
    outline.SetActiveFilter(0);
    // The previous filter is the one active just before the change, here 2.
    EXPECT_EQ(outline.previousFilter, 2);
    outline.SetActiveFilter(0);
    EXPECT_EQ(outline.previousFilter, 2) << "the same value changes nothing";
    outline.SetActiveFilter(7);
    EXPECT_EQ(outline.activeFilter, 0) << "an invalid index is ignored";
    outline.SetActiveFilter(0x10000 + 1);  // taken as 16 bits: 1
    EXPECT_EQ(outline.activeFilter, 1);
    ASSERT_NE(outline.GetActiveFilter(), nullptr);
    EXPECT_EQ(outline.GetActiveFilter()->name, "b");

    EXPECT_TRUE(outline.SelectFilterByName("c"));
    EXPECT_EQ(outline.activeFilter, 2);
    // Names are compared with case, so "C" does not find "c".
    EXPECT_FALSE(outline.SelectFilterByName("C"));
    EXPECT_EQ(outline.FindFilterByOriginalName("orig"), 0);
    // Only the original name is searched: "a" is the current name of the first filter and is not
    // found.
    EXPECT_EQ(outline.FindFilterByOriginalName("a"), -1);

    outline.RemoveAllFilters();
    EXPECT_EQ(outline.activeFilter, -1);
    EXPECT_EQ(outline.GetFilterCount(), 0);
}

TEST(Outline, IsHiddenByFilter)
{
    COutline outline;
    FillOutline(outline, {{0, "parent"}, {1, "match"}, {1, "other"}, {0, "top"}, {1, "below"}});
    CItemFilter filter = TextFilter("f", "match");
    EXPECT_FALSE(outline.IsHiddenByFilter(0, filter)) << "context for a matching child";
    EXPECT_FALSE(outline.IsHiddenByFilter(1, filter));
    // "other" fails although its sibling matches, since only a matching descendant keeps a failing
    // item visible.
    EXPECT_TRUE(outline.IsHiddenByFilter(2, filter));
    EXPECT_TRUE(outline.IsHiddenByFilter(3, filter));

    filter.SetFilterHidesBranch(true);
    // With this option a failing item is hidden together with its branch, so the matching child no
    // longer keeps the parent visible.
    EXPECT_TRUE(outline.IsHiddenByFilter(0, filter));

    // Shallow from level 0: the branch of a matching top-level item stays.
    CItemFilter shallow = TextFilter("s", "top");
    shallow.shallow = true;
    EXPECT_FALSE(outline.IsHiddenByFilter(4, shallow));
    // From level 1 on "below" is judged by its own text, which does not match, so the match of its
    // parent no longer helps.
    shallow.scopeLevel = 1;
    EXPECT_TRUE(outline.IsHiddenByFilter(4, shallow));

    // Without an active filter nothing is hidden.
    EXPECT_FALSE(outline.IsHiddenByActiveFilter(2));
    outline.filters.AddFilter(TextFilter("f", "match"));
    outline.SetActiveFilter(0);
    EXPECT_TRUE(outline.IsHiddenByActiveFilter(2));
}

TEST(Outline, FindNextActionByEachAttribute)
{
    COutline outline;
    FillOutline(outline, {{0, "parent"},
                          {1, "simple", kItemSimple},
                          {1, "done", kItemTodo, 100},
                          {1, "x"},
                          {1, "y"},
                          {2, "y1"},
                          {1, "z"}});
    // Indexes are looked up by text, so rows can be added above without changing the expected
    // values. The simple item and the completed one before "x" are there to be passed over.
    const int x = IndexOf(outline, "x"), y = IndexOf(outline, "y"), z = IndexOf(outline, "z");
    outline.GetItem(x)->SetPriority(0);
    outline.GetItem(y)->SetPriority(3);
    outline.GetItem(z)->SetPriority(3);
    outline.GetItem(y)->SetStartDate(Day(2024, 3, 5));
    outline.GetItem(z)->SetStartDate(Day(2024, 3, 1));
    outline.GetItem(x)->SetDueDate(Day(2024, 4, 1));

    CItemFilter filter;
    struct Case {
        std::uint32_t attribute;
        int expected;
    } cases[] = {
        {0, z},  // earliest start; "x" has none and is dropped once a dated one turns up
        {1, x},  // earliest due: only "x" has one
        {2, y},  // best priority: the first of equal priorities; none counts last
        {3, x},  // first candidate
        {9, -1},
    };
    for (const Case& c : cases) {
        filter.nextActionAttribute = c.attribute;
        // Starts out true, so that the check below proves the call writes false and does not leave
        // the flag untouched.
        bool isParent = true;
        EXPECT_EQ(outline.FindNextAction(1, filter, false, &isParent), c.expected) << c.attribute;
        EXPECT_FALSE(isParent);
    }
    // A start of -1 means there are no children to search, and a null flag pointer is accepted.
    EXPECT_EQ(outline.FindNextAction(-1, filter, false, nullptr), -1);

    // Picking without the filter: a pick the filter rejects comes back only as a next-action parent.
    filter.nextActionAttribute = 2;
    filter.SetText("nothing");
    bool isParent = false;
    // Priority picks "y" first and the filter is asked afterwards. It rejects "y", which is not
    // yet a next-action parent, so there is no result.
    EXPECT_EQ(outline.FindNextAction(1, filter, true, &isParent), -1);
    outline.GetItem(y)->SetNextActionParent(true);
    EXPECT_EQ(outline.FindNextAction(1, filter, true, &isParent), y);
    EXPECT_TRUE(isParent);
    EXPECT_EQ(outline.FindNextAction(1, filter, false, &isParent), -1) << "the filter rejects every candidate";
    filter.SetText("y");
    // The filter now accepts "y", so it comes back as an ordinary next action and the parent flag
    // is false, although the item is still marked as a next-action parent.
    EXPECT_EQ(outline.FindNextAction(1, filter, true, &isParent), y);
    EXPECT_FALSE(isParent);
}

TEST(Outline, SettersSetTheirSynchronisationMarks)
{
    COutline outline;
    // True is already the default. A setter marks a change only if the value differs, so that an
    // unchanged setting is not synchronised for nothing.
    outline.SetRollupStatus(true);
    EXPECT_FALSE(outline.rollupStatusModified);
    outline.SetRollupStatus(false);
    EXPECT_TRUE(outline.rollupStatusModified);
    outline.SetRollupDates(false);
    EXPECT_TRUE(outline.rollupDatesModified);

    outline.SetRollupFlags({1, 0, 0, 1});
    EXPECT_EQ(outline.GetRollupFlags(), (OutlineRollupFlags{1, 0, 0, 1}));
    // The third and fourth values are the operation, 4, and the include setting, 3.
    outline.SetRollupCustom({1, 1, 4, 3});
    EXPECT_TRUE(outline.rollupCustom);
    EXPECT_TRUE(outline.rollupCustomModified);
    EXPECT_EQ(outline.rollupCustomOperation, 4);
    EXPECT_EQ(outline.rollupCustomInclude, 3);

    outline.SetCompletedColor(false, 0x8C8C8C);
    EXPECT_FALSE(outline.textColorsModified);
    // The colour equals the default in both calls, so it is the changed flag alone that sets the
    // mark.
    outline.SetCompletedColor(true, 0x8C8C8C);
    EXPECT_TRUE(outline.textColorsModified);

    outline.SetCustomLabel("Cost", true);
    EXPECT_EQ(outline.customLabel, "Cost");
    EXPECT_TRUE(outline.customLabelModified);
    outline.SetCustomLabel("Cost", false);
    EXPECT_FALSE(outline.customLabelModified) << "a false flag always stores";
    outline.SetCustomLabel("Cost", true);
    EXPECT_FALSE(outline.customLabelModified) << "the same label with a true flag changes nothing";

    // The category is empty at the start, so setting it to empty is no change.
    outline.SetOutlineCategory("");
    EXPECT_FALSE(outline.categoryModified);
    outline.SetOutlineCategory("Work");
    EXPECT_TRUE(outline.categoryModified);

    COutlineViewDefs views;
    views.currentName = "Other";
    outline.SetViewDefs(views);
    EXPECT_EQ(outline.viewDefs.currentName, "Other");
}

TEST(Outline, SynchronisationBookkeeping)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {0, "b"}, {0, "c"}});
    // Known ids become the given set joined with the ids of the present items: 40 plus 1, 2 and 3.
    outline.SetKnownItemIds(COutlineItemSet{40});
    EXPECT_EQ(outline.knownIds, (COutlineItemSet{1, 2, 3, 40}));
    COutlineItems removed;
    int followers = 0;
    outline.CutItems(1, 1, removed, &followers);
    COutlineItemSet deleted{99};
    outline.GetDeletedItemIds(deleted);
    // Deleted ids are the known ones that no item holds: 2 was just cut and 40 never had an item.
    // The 99 put in beforehand is gone, so the result replaces the set and does not add to it.
    EXPECT_EQ(deleted, (COutlineItemSet{2, 40}));

    outline.GetItem(0)->SetLink(MakeLink(kLinkTodo, 1));
    COutlineItemSet linked;
    EXPECT_EQ(outline.GetLinkedItemIds(linked), 1);
    EXPECT_FALSE(outline.GetLinksModified());
    // Compares the items that hold a link now with the stored linkedIds, which are still empty.
    // Setting a link does not raise the flag by itself; this call does.
    outline.DetectLinkChanges();
    EXPECT_TRUE(outline.GetLinksModified());

    outline.deletedLinks.MarkLink(7, true);
    // Takes the present links as the new baseline and drops the deleted ones, so a check straight
    // afterwards finds no change.
    outline.ResetLinkSyncState();
    EXPECT_FALSE(outline.GetLinksModified());
    EXPECT_EQ(outline.linkedIds, (COutlineItemSet{1}));
    EXPECT_TRUE(outline.deletedLinks.IsEmpty());
    outline.DetectLinkChanges();
    EXPECT_FALSE(outline.GetLinksModified());
    // After the cut, index 1 is "c". Its id is not in the baseline of id 1, so the next check
    // reports a change.
    outline.GetItem(1)->SetLink(MakeLink(kLinkTodo, 2));
    outline.DetectLinkChanges();
    EXPECT_TRUE(outline.GetLinksModified());
}

TEST(Outline, ValidateAfterLoadRestoresTheInvariants)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {3, "b"}, {1, "c"}, {0, "d"}});
    outline.GetItem(2)->SetId(1);  // a duplicate of "a"
    // Makes the highest known id lie above the clock, so that the replacement for the duplicate id
    // can be predicted.
    outline.knownIds.insert(ClockId() + 5000);
    outline.GetItem(0)->SetDueDate(Day(2024, 2, 3, 14, 30));
    outline.GetItem(0)->SetStartDate(Day(2024, 2, 1));
    outline.GetItem(0)->SetCustom1(150);
    // Clears the marks left by the setters above, so that the mask checked later holds only what
    // the validation changed.
    outline.GetItem(0)->SetModifiedMask(0);
    outline.GetItem(3)->SetPosition(17);
    outline.filters.AddFilter(TextFilter("f", "a"));
    outline.activeFilter = 3;
    outline.currentItem = 9;
    outline.cursor = 4;
    outline.notePanePercent = 101;
    outline.zoomItem = 3;  // no children

    outline.ValidateAfterLoad(256);
    // One filter is present, so index 3 is out of range and becomes -1. The current item 9 falls
    // back to the first item, with the cursor at 0.
    EXPECT_EQ(outline.activeFilter, -1);
    EXPECT_EQ(outline.currentItem, 0);
    EXPECT_EQ(outline.cursor, 0);
    EXPECT_EQ(outline.notePanePercent, 90u);
    EXPECT_EQ(outline.zoomItem, -1);
    EXPECT_TRUE(PositionsMatchIndexes(outline));
    // "b" at level 3 directly under a top-level item is lowered to 1, as a child may be only one
    // level deeper than the item before it.
    EXPECT_EQ(OutlineLevels(outline), (std::vector<std::uint32_t>{0, 1, 1, 0}));
    EXPECT_EQ(outline.GetItem(0)->GetId(), 1u) << "the first holder keeps the id";
    // Renumbering goes exactly one above the highest known id, so 5000 ahead of the clock gives
    // 5001, without the random step that NewItemId may take.
    EXPECT_EQ(outline.GetItem(2)->GetId(), ClockId() + 5001);
    EXPECT_EQ(outline.GetItem(0)->GetDueDate(), Day(2024, 2, 3));
    EXPECT_EQ(outline.GetItem(0)->GetStartDate(), Day(2024, 2, 1));
    // Only the due date lost a time of day, 14:30, and so only its field is marked. The start date
    // had none and stays unmarked.
    EXPECT_EQ(outline.GetItem(0)->GetModifiedMask(), FieldBit(kFieldDue));
    EXPECT_EQ(outline.GetItem(0)->GetCustom1(), 150) << "XML files keep their custom values";

    outline.ValidateAfterLoad(12);
    EXPECT_EQ(outline.GetItem(0)->GetCustom1(), 0) << "old archives below 13 carry no custom values";
}

TEST(Outline, ValidateAfterLoadRenumbersDuplicateIdsInAnyOrderAndOnlyPositionsThatMoved)
{
    // Ids in list order; the positions of the items before the check; the ids after it.
    const struct {
        const char* name;
        std::vector<std::uint32_t> ids;
        std::vector<int> positions;
        // Whether the validation is expected to mark the position field of each item.
        std::vector<bool> positionMarked;
    } cases[] = {
        {"ascending", {1, 2, 3}, {0, 1, 2}, {false, false, false}},
        {"descending", {9, 5, 1}, {0, 1, 2}, {false, false, false}},
        {"neighbours equal", {1, 2, 2, 3}, {0, 1, 2, 3}, {false, false, false, false}},
        {"apart equal", {4, 7, 4}, {0, 1, 2}, {false, false, false}},
        {"one position off", {1, 2, 3}, {0, 5, 2}, {false, true, false}},
    };
    for (const auto& c : cases) {
        COutline outline;
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            auto item = std::make_unique<COutlineItem>();
            item->SetId(c.ids[i]);
            outline.AppendItem(std::move(item));
        }
        // Runs after all items are appended, so that the wrong positions are not overwritten. The
        // mask is cleared last, so marks made while building are not taken for marks of the
        // validation.
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            outline.GetItem(static_cast<int>(i))->SetPosition(c.positions[i]);
            outline.GetItem(static_cast<int>(i))->SetModifiedMask(0);
        }
        outline.ValidateAfterLoad(14);
        std::set<std::uint32_t> distinct;
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const COutlineItem* item = outline.GetItem(static_cast<int>(i));
            distinct.insert(item->GetId());
            // The first holder of an id keeps it.
            const auto before = c.ids.begin() + static_cast<std::ptrdiff_t>(i);
            // Searches only the ids before item i and finds none if the item is the first holder.
            // With 4, 7, 4 the first two items must keep their ids, while the third is left to the
            // check for distinct ids.
            if (std::find(c.ids.begin(), before, c.ids[i]) == before) {
                EXPECT_EQ(item->GetId(), c.ids[i]) << c.name << " item " << i;
            }
            EXPECT_EQ((item->GetModifiedMask() & FieldBit(kFieldPosition)) != 0, c.positionMarked[i]) << c.name << " item " << i;
        }
        EXPECT_EQ(distinct.size(), c.ids.size()) << c.name;
        EXPECT_TRUE(PositionsMatchIndexes(outline)) << c.name;
    }
}

TEST(Outline, DeletedIdsAreFoundWhateverTheItemsOrder)
{
    COutline outline;
    // The ids are unsorted and one appears twice, so a comparison with the sorted known ids must
    // not rely on list order or on uniqueness.
    for (std::uint32_t id : {7u, 3u, 9u, 3u}) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(id);
        outline.AppendItem(std::move(item));
    }
    outline.knownIds = COutlineItemSet{1, 3, 5, 7, 9, 11};
    COutlineItemSet deleted{2};
    outline.GetDeletedItemIds(deleted);
    EXPECT_EQ(deleted, (COutlineItemSet{1, 5, 11}));
    outline.SetKnownItemIds(COutlineItemSet{4});
    // The former known ids 1, 5 and 11 are gone: the set is built anew from the given 4 and the
    // ids of the items, with 3 counted once.
    EXPECT_EQ(outline.knownIds, (COutlineItemSet{3, 4, 7, 9}));
}

TEST(Outline, ValidateAfterLoadKeepsAValidState)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}});
    outline.filters.AddFilter(TextFilter("f", "a"));
    outline.activeFilter = 0;
    outline.currentItem = 1;
    outline.cursor = 2;
    // "a" has a child, so it is a valid zoom item and must be kept, unlike the childless one in
    // the test above.
    outline.zoomItem = 0;
    outline.ValidateAfterLoad(14);
    EXPECT_EQ(outline.activeFilter, 0);
    EXPECT_EQ(outline.currentItem, 1);
    EXPECT_EQ(outline.cursor, 2);
    EXPECT_EQ(outline.zoomItem, 0);

    COutline empty;
    // An empty outline has no first item to fall back to, yet the validation must cope with it and
    // add nothing.
    empty.ValidateAfterLoad(14);
    EXPECT_EQ(empty.GetItemCount(), 0);
}

TEST(Outline, CopyIsDeep)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}});
    outline.currentItem = 1;
    outline.cursor = 3;
    outline.numberingStyles[2] = 4;
    outline.colorSets.sets[1].SetColor(2, 0xFF);
    outline.filters.AddFilter(TextFilter("f", "a"));
    outline.collapsedIds.insert(1);
    outline.customLabel = "Cost";

    COutline copy(outline);
    outline.GetItem(0)->SetText("changed");
    EXPECT_EQ(copy.GetItem(0)->GetText(), "a");
    EXPECT_NE(copy.GetItem(0), outline.GetItem(0));
    // The current item and the cursor belong to one view of the outline, so a copy starts at 0
    // while its content and settings are carried over.
    EXPECT_EQ(copy.currentItem, 0);
    EXPECT_EQ(copy.cursor, 0);
    EXPECT_EQ(copy.numberingStyles[2], 4);
    EXPECT_EQ(copy.colorSets.sets[1].GetColor(2), 0xFFu);
    EXPECT_EQ(copy.GetFilterCount(), 1);
    EXPECT_TRUE(copy.collapsedIds.Contains(1));
    EXPECT_EQ(copy.customLabel, "Cost");
    // The copy keeps the outline id and so still counts as the same outline.
    EXPECT_EQ(copy.outlineId, outline.outlineId);
}

TEST(Outline, SortItemsSortsTheSiblingsOfTheCurrentItem)
{
    COutline outline;
    FillOutline(outline, {{0, "b"}, {1, "y"}, {1, "x"}, {0, "a"}});
    ItemSortSpec spec;
    outline.currentItem = 1;
    // The current item is "y", so only the children of "b" are sorted. The top level keeps "b"
    // before "a".
    outline.SortItems(spec, false);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"b", "x", "y", "a"}));
    // With true the sort is not limited to the siblings of the current item: "a" moves ahead of
    // "b", and "b" takes its children along.
    outline.SortItems(spec, true);
    EXPECT_EQ(OutlineTexts(outline), (std::vector<std::string>{"a", "b", "x", "y"}));
}
