// Structural edits: new items and their defaults, deleting, indenting, moving, splitting, pasting text,
// copying, sorting and resetting tasks; each with its undo step and Undo giving back the exact outline.

#include "DocTestDoubles.h"
#include "OleDate.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace UpdateHint;

using Strings = std::vector<std::string>;
using LevelList = std::vector<std::uint32_t>;

// Lists the ids in row order, so two lists are equal only if the same items stand in the same
// order.
std::vector<std::uint32_t> ItemIds(const COutlinerDoc& doc)
{
    std::vector<std::uint32_t> ids;
    doc.GetOutline().items.GetItemIds(ids);
    return ids;
}

// Ids, levels, texts and task fields of every item.
std::string Dump(const COutlinerDoc& doc)
{
    // Category, priority and link are not part of the text. A test that depends on those has to
    // check them itself, because equal dumps say nothing about them.
    std::string out;
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const COutlineItem& it = *doc.GetItem(i);
        out += std::to_string(it.GetId()) + "/" + std::to_string(it.GetLevel()) + "/" + it.GetText() + "/" +
               std::to_string(it.GetType()) + "/" + std::to_string(it.GetPercentComplete()) + "/" +
               std::to_string(it.GetStartDate().GetValue()) + "/" + std::to_string(it.GetDueDate().GetValue()) + "/" +
               std::to_string(it.GetCompletedDate().GetValue()) + "/" + std::to_string(it.GetPosition()) + "\n";
    }
    return out;
}

class StructureEditsTest : public ::testing::Test {
protected:
    // With the clock held at kNow, dates taken from the current time can be compared exactly.
    StructureEditsTest() : clock(kNow) {}
    COutlinerDoc& doc() { return d.doc; }

    // Members are built in this order and destroyed in reverse, so the clock is already fixed when
    // the document is made and stays fixed until the document is gone.
    CFixedClockScope clock;
    DocWithViews d;
};

// ---- new items ----

TEST_F(StructureEditsTest, NewItemDefaultsFromParentAndSibling)
{
    FillDoc(doc(), {{0, "A", kItemTask}, {0, "B", kItemTodo}, {1, "B1", kItemSimple}});
    doc().GetItem(1)->SetStartDate(kDay);
    doc().GetItem(0)->SetCategory(2);
    COutline& outline = DocState::Outline(doc());
    outline.defaultType = 3;        // as the parent, else the sibling
    outline.defaultStartDate = 3;   // as the sibling, else the parent
    outline.defaultCategory = 2;    // as the sibling
    outline.defaultPriority = 7;    // as the sibling
    doc().GetItem(0)->SetPriority(4);

    // Between two top-level items: no parent, the previous sibling A.
    const int top = doc().InsertNewItem(1, "new", 0);
    EXPECT_EQ(top, 1);
    // A new top-level item has no parent to follow, so the type falls back to the sibling A, which
    // is a task.
    EXPECT_EQ(doc().GetItem(1)->GetType(), kItemTask);
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 2);
    EXPECT_EQ(doc().GetItem(1)->GetPriority(), 4);
    EXPECT_EQ(doc().GetOutline().currentItem, 1);

    // First child of B (now at 2), before B1: the type comes from the parent B, the start date from
    // the following sibling B1 (none) rather than from B.
    const int child = doc().InsertNewItem(3, "child", 1);
    EXPECT_EQ(doc().GetItem(child)->GetType(), kItemTodo);
    // B has a start date and B1 has none. A sibling without a date still counts as the sibling, so
    // the parent's date is not used in its place.
    EXPECT_TRUE(doc().GetItem(child)->GetStartDate().IsZero());
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
}

TEST_F(StructureEditsTest, NewItemTypeFromParentWithStartDateFromParentWithoutSibling)
{
    FillDoc(doc(), {{0, "P", kItemTask}});
    doc().GetItem(0)->SetStartDate(kDay);
    DocState::Outline(doc()).defaultType = 3;
    DocState::Outline(doc()).defaultStartDate = 3;
    DocState::Outline(doc()).defaultDueDate = 2;  // now
    // Row -1 appends. At level 1 the new item is the first child of P, so there is no sibling and
    // the start date falls through to P's.
    const int child = doc().InsertNewItem(-1, "c", 1);
    EXPECT_EQ(doc().GetItem(child)->GetLevel(), 1u);
    EXPECT_EQ(doc().GetItem(child)->GetType(), kItemTask);
    EXPECT_EQ(doc().GetItem(child)->GetStartDate(), kDay);
    EXPECT_EQ(doc().GetItem(child)->GetDueDate(), kNow);
}

TEST_F(StructureEditsTest, NewItemTodoLinkOnlyForTodoItems)
{
    DocState::Outline(doc()).autoTodoLink = true;
    DocState::Outline(doc()).defaultType = 3;  // no relatives: to-do
    doc().InsertNewItemAndUpdate(-1, "first", -1, &d.grid);
    EXPECT_EQ(doc().GetItem(0)->GetType(), kItemTodo);
    // The link is set only because both conditions hold: autoTodoLink is on and the new item
    // turned out to be a to-do. The simple item below gets none under the same setting.
    EXPECT_EQ(doc().GetItem(0)->GetLink(), kPendingTodoLink);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemsInserted}));
    // The grid was passed in as the source of the edit, so it is not told about its own insertion;
    // the other view is.
    EXPECT_TRUE(d.grid.heard.empty());
    DocState::Outline(doc()).defaultType = 0;
    doc().InsertNewItem(-1, "simple", -1);
    EXPECT_EQ(doc().GetItem(1)->GetLink(), kNoLink);
    doc().Undo();
    doc().Undo();
    EXPECT_EQ(doc().GetItemCount(), 0);
    EXPECT_FALSE(doc().IsModified());
}

// ---- deleting ----

TEST_F(StructureEditsTest, DeletingTheOnlyItemLeavesAnEmptyOneInTheSameStep)
{
    FillDoc(doc(), {{0, "only"}});
    const std::string before = Dump(doc());
    doc().DeleteItems(0, true, nullptr);
    // The outline is not left without items. The checks below read row 0, so this one has to stop
    // the test if it fails.
    ASSERT_EQ(doc().GetItemCount(), 1);
    EXPECT_EQ(doc().GetItem(0)->GetText(), "");
    // The deletion and the empty item that fills the gap share one step. Undo has to take the
    // empty item away again as well as bring back the old one.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Delete branch");
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, DeletingWithoutTheBranchMovesChildrenUp)
{
    FillDoc(doc(), {{0, "A"}, {1, "A1"}, {2, "A11"}, {1, "A2"}, {0, "B"}});
    const std::string before = Dump(doc());
    doc().DeleteItems(0, false, &d.grid);
    EXPECT_EQ(Texts(doc()), (Strings{"A1", "A11", "A2", "B"}));
    // Everything below A rises by one level: A1 and A2 from 1 to 0, and A11 from 2 to 1, so A11 is
    // still a child of A1.
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 0, 0}));
    EXPECT_EQ(d.other.Count(itemsDeleted), 1u);
    EXPECT_TRUE(d.grid.heard.empty() || d.grid.Count(itemsDeleted) == 0);
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, DeletingASelectionTakesWholeBranchesOrSingleItems)
{
    FillDoc(doc(), {{0, "P"}, {1, "C1"}, {1, "C2"}, {0, "Q"}, {1, "Q1"}, {0, "R"}});
    const std::string before = Dump(doc());
    // P and only one of its children: P goes alone, then C1; Q's whole branch goes with it.
    doc().DeleteSelectedBranches({1, 2, 4, 5}, nullptr);
    EXPECT_EQ(Texts(doc()), (Strings{"C2", "R"}));
    EXPECT_EQ(Levels(doc()), (LevelList{0, 0}));
    EXPECT_EQ(doc().GetUndoDescription(0), "Delete items");
    // P, C1 and Q's branch make three deletions. Q1 was selected too, but it is already gone with
    // Q and must not be deleted a second time.
    EXPECT_EQ(static_cast<const CActionBracket*>(doc().GetUndoStack().Top())->GetActions().GetSize(), 3);
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, DeletingCompletedItems)
{
    FillDoc(doc(), {{0, "done", kItemTodo, 100}, {1, "open child"}, {0, "note", kItemSimple, 100},
                    {0, "open"}, {1, "done child", kItemTodo, 100}});
    // Status rollup is off, so the outcome turns on the percentages filled in above and not on any
    // worked out from children.
    DocState::Outline(doc()).rollupStatus = false;
    const std::string before = Dump(doc());
    doc().DeleteCompletedItems(nullptr);
    // A finished item takes its branch along, even the child that is still open. The simple item
    // stays although its percentage is 100, and an open parent loses only its finished child.
    EXPECT_EQ(Texts(doc()), (Strings{"note", "open"}));
    EXPECT_EQ(doc().GetUndoDescription(0), "Delete completed");
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

// ---- indenting and moving ----

TEST_F(StructureEditsTest, IndentingUnderASiblingKeepsItsTaskState)
{
    FillDoc(doc(), {{0, "A", kItemTodo, 30}, {0, "B", kItemTodo, 100}, {1, "B1", kItemTodo, 100}});
    const std::string before = Dump(doc());
    EXPECT_TRUE(doc().CanIndentItem(1));
    // B goes from level 0 to 1 and becomes A's child, with B1 following from 1 to 2.
    doc().IndentItem(1, true, 1);
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 2}));
    EXPECT_EQ(doc().GetUndoDescription(0), "Indent Item");
    // Only the first hint is checked, since the rollup into A may send more after it.
    EXPECT_EQ(d.other.Hints().front(), itemsIndented);
    // A's percentage rolled up from B.
    EXPECT_EQ(doc().GetItem(0)->GetPercentComplete(), 100);
    doc().Undo();
    // The dump holds percentages, so this also needs A to be back at 30. Undoing the levels alone
    // would leave it at 100.
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, IndentWithoutBranchAndRefusedIndents)
{
    FillDoc(doc(), {{0, "A"}, {0, "B"}, {1, "B1"}});
    DocState::Outline(doc()).rollupStatus = false;
    const std::string before = Dump(doc());
    doc().IndentItem(1, false, 1);
    // B1 stays at level 1, so it stops being B's child and becomes its sibling under A.
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 1}));
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);

    // The first item has nothing above it; an item at the deepest level cannot go deeper.
    EXPECT_FALSE(doc().CanIndentItem(0));
    EXPECT_FALSE(doc().IndentItem(0, true, 1));
    // The level is set on the item directly to put it at the deepest one. The indent then has to
    // leave it there and add no step.
    doc().GetItem(2)->SetLevel(29);
    doc().IndentItem(2, true, 1);
    EXPECT_EQ(doc().GetItem(2)->GetLevel(), 29u);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
}

TEST_F(StructureEditsTest, MovingABranchIntoItselfIsRefused)
{
    FillDoc(doc(), {{0, "A"}, {1, "A1"}, {1, "A2"}, {0, "B"}});
    const std::string before = Dump(doc());
    // A's branch covers rows 0 to 2, so target 2 lies inside the branch being moved. The refusal
    // has to come before anything is recorded, or an empty step would be left on the stack.
    doc().MoveItem(0, 2, 2);
    EXPECT_EQ(Dump(doc()), before);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(StructureEditsTest, OutdentingMovesTheBranchAfterItsParent)
{
    FillDoc(doc(), {{0, "A"}, {1, "A1"}, {2, "A11"}, {1, "A2"}, {0, "B"}});
    DocState::Outline(doc()).rollupStatus = false;
    const std::string before = Dump(doc());
    doc().OutdentItem(1, false, 1);
    // A1 goes behind the rest of A's branch instead of keeping its row. Left where it was at level
    // 0, it would be followed by A2 at level 1, which would turn A2 into its child.
    EXPECT_EQ(Texts(doc()), (Strings{"A", "A2", "A1", "A11", "B"}));
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 0, 1, 0}));
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

// Hears every broadcast of a move, an indent or a reorder, and checks the span the document names then
// against the items as they stood at the broadcast before.
class CSpanWatcher : public CView {
public:
    using Items = std::vector<std::pair<const COutlineItem*, std::uint32_t>>;
    static Items ItemsOf(const COutlinerDoc& doc)
    {
        Items items;
        for (int i = 0; i < doc.GetItemCount(); ++i)
            items.emplace_back(doc.GetItem(i), doc.GetItem(i)->GetLevel());
        return items;
    }
    // Checks that every row outside the half-open range from first to end is the same as at the
    // last broadcast. Rows inside the range may be unchanged too; the span has to cover the
    // changes but need not be tight.
    void OnUpdate(CView*, std::uint32_t hint, const COutlineItem*) override
    {
        const auto& doc = static_cast<const COutlinerDoc&>(*GetDocument());
        const COutlinerDoc::CRearrangedSpan span = doc.GetRearrangedSpan();
        const Items now = ItemsOf(doc);
        if (hint != itemsMoved && hint != itemsIndented) {
            // An empty span, with first equal to end, is how the document says that no rearranging
            // is under way.
            EXPECT_EQ(span.first, span.end) << "a span outside a rearranging edit, hint " << hint;
            return;
        }
        ++heard;
        // A failed ASSERT only leaves this method, not the test that set off the edit. The test's
        // loop has to ask HasFatalFailure itself.
        ASSERT_EQ(now.size(), last.size());
        ASSERT_LE(0, span.first);
        ASSERT_LE(span.first, span.end);
        ASSERT_LE(span.end, static_cast<int>(now.size()));
        for (int i = 0; i < static_cast<int>(now.size()); ++i) {
            if (i < span.first || i >= span.end) {
                ASSERT_EQ(now[static_cast<std::size_t>(i)], last[static_cast<std::size_t>(i)])
                    << "item " << i << " outside the span [" << span.first << ", " << span.end << ")";
            }
        }
        // One edit can send several broadcasts, each naming its own span, so the next one is
        // compared with this state and not with the start of the edit.
        last = now;
    }
    // The test has to fill this in before the first edit, as the watcher has nothing to compare
    // with until then.
    Items last;
    int heard = 0;
};

TEST_F(StructureEditsTest, RearrangingEditsNameTheItemsTheyChanged)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seed decides the whole run, so a failing seed named in the trace can be repeated in
        // the same build.
        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        COutlinerDoc doc;
        CSpanWatcher watcher;
        doc.AddView(&watcher);
        int level = 0;
        for (int i = 0; i < 40; ++i) {
            // Each level differs from the one before by at most one step and never drops below 0,
            // and the first is 0, so no item is filled in more than one level below the row above
            // it.
            level = i == 0 ? 0 : std::max(0, level + pick(3) - 1);
            FillDoc(doc, {{static_cast<std::uint32_t>(level), "item"}});
        }
        watcher.last = CSpanWatcher::ItemsOf(doc);
        for (int step = 0; step < 150 && !HasFatalFailure(); ++step) {
            const int count = doc.GetItemCount();
            const int at = pick(count);
            // Values 4 and 5 both reach the default, so about a third of the steps undo an earlier
            // edit and spans are checked in that direction too.
            switch (pick(6)) {
            case 0:
                // The target is -1, the end of the list, once in count + 1 draws, and otherwise
                // any row. It can fall inside the branch itself, in which case the move is refused
                // and nothing is broadcast.
                doc.MoveItem(at, pick(count + 1) == count ? -1 : pick(count), pick(3) - 1);
                break;
            case 1:
                doc.OutdentItem(at, true, 1);
                break;
            case 2:
                doc.IndentItem(at, pick(2) == 0, 1);
                break;
            case 3:
                // Unless the whole outline is sorted, the sort takes the siblings of the current
                // item, so a random current item varies which group is reordered.
                DocState::Outline(doc).currentItem = at;
                doc.SortItems(ItemSortSpec{}, pick(4) == 0);
                break;
            default:
                if (doc.CanUndo())
                    doc.Undo();
                break;
            }
            // Between edits no span is named.
            EXPECT_EQ(doc.GetRearrangedSpan().first, doc.GetRearrangedSpan().end);
            // Taken afresh after each step, so that the next edit is compared with its true
            // starting state even if this one ended without a broadcast.
            watcher.last = CSpanWatcher::ItemsOf(doc);
        }
        // Without this the test could pass with hardly any span checked, because edits that change
        // nothing send no broadcast.
        EXPECT_GT(watcher.heard, 50);
        // The watcher was declared after the document and is destroyed before it, so it has to be
        // taken off the list of views first.
        doc.RemoveView(&watcher);
    }
}

// ---- splitting and pasting ----

TEST_F(StructureEditsTest, AViewThatThrowsOnAMoveLeavesNoRearrangedSpan)
{
    class CThrowingView : public CView {
    public:
        void OnUpdate(CView*, std::uint32_t hint, const COutlineItem*) override
        {
            if (hint == itemsMoved)
                throw std::runtime_error("the view failed");
        }
    } view;
    FillDoc(doc(), {{0, "A"}, {0, "B"}, {0, "C"}});
    doc().AddView(&view);
    // The exception leaves MoveItem in the middle of its broadcast, while the span is still set.
    // The span must be cleared on that path too, or later hints would find a stale one.
    EXPECT_THROW(doc().MoveItem(0, -1, -1), std::runtime_error);
    EXPECT_EQ(doc().GetRearrangedSpan().first, doc().GetRearrangedSpan().end);
    // The document belongs to the fixture and outlives this local view, so the view has to be
    // taken off before the test returns.
    doc().RemoveView(&view);
}

TEST_F(StructureEditsTest, SplittingAtTheCaret)
{
    FillDoc(doc(), {{0, "abcdef"}, {1, "child"}, {0, "next"}});
    const std::string before = Dump(doc());
    DocState::Outline(doc()).cursor = 2;
    doc().SplitItem(nullptr);
    // The front part keeps the row and the children, and the tail goes after the whole branch.
    // Placed directly below "ab", the tail would take over its child.
    EXPECT_EQ(Texts(doc()), (Strings{"ab", "child", "cdef", "next"}));
    EXPECT_EQ(doc().GetOutline().currentItem, 2);
    EXPECT_EQ(doc().GetOutline().cursor, 0);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Split item into two");
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);

    DocState::Outline(doc()).currentItem = 0;
    DocState::Outline(doc()).cursor = 0;
    doc().SplitItem(nullptr);
    // At the start of the text there is no front part to keep, so an empty item appears above and
    // the text keeps its child. The current item stays on row 0, the new empty one.
    EXPECT_EQ(Texts(doc()), (Strings{"", "abcdef", "child", "next"}));
    EXPECT_EQ(doc().GetOutline().currentItem, 0);
}

TEST_F(StructureEditsTest, SplitRightAfterADeletionUndoesAsOneStep)
{
    FillDoc(doc(), {{0, "abcdefg"}});
    doc().DeleteItemText(0, 6, 1, nullptr);  // "abcdef"
    const std::string afterDelete = Dump(doc());
    DocState::Outline(doc()).cursor = 2;
    doc().SplitItem(nullptr);
    // The split shortens the text right after another deletion in the same item. If the two were
    // joined into one step, Undo would bring back the "g" as well.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    doc().Undo();
    EXPECT_EQ(Dump(doc()), afterDelete);
}

TEST_F(StructureEditsTest, PastingTextLevelsAndLines)
{
    FillDoc(doc(), {{0, "top"}});
    DocState::Outline(doc()).rollupStatus = false;
    const std::string before = Dump(doc());
    const std::string text = "one\r\n\ttwo\tb\r\n\t\t\tthree\r\n\r\nfive\r\n";
    doc().PasteText(text, 1, 0);
    // Leading tabs set the level, while a tab inside the text becomes a space. The blank line
    // gives an empty item, but the line break at the very end gives none.
    EXPECT_EQ(Texts(doc()), (Strings{"top", "one", "two b", "three", "", "five"}));
    // "three" has three tabs, but the item above it is at level 1, so it gets level 2.
    EXPECT_EQ(Levels(doc()), (LevelList{0, 0, 1, 2, 0, 0}));
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Paste text");
    EXPECT_EQ(d.other.Count(itemsInserted), 1u);
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, PastingATabbedLineAtTheTopKeepsTheFirstItemAtLevelZero)
{
    FillDoc(doc(), {{0, "top"}});
    doc().PasteText("\tone\r\n\ttwo", 0, 0);
    EXPECT_EQ(Texts(doc()), (Strings{"one", "two", "top"}));
    // Both lines have one tab. The first row of an outline must be at level 0, so "one" loses its
    // tab's level, and "two" can then keep level 1 as its child.
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 0}));
    EXPECT_TRUE(doc().GetOutline().items.AreLevelsValid());
}

TEST_F(StructureEditsTest, PastingAcceptsBareLineFeedsAndCutsLongLinesAndDeepLevels)
{
    FillDoc(doc(), {{0, "top"}});
    const std::string text = "a\nb\r\n" + std::string(1500, 'x') + "\n";
    doc().PasteText(text, -1, 0);
    // Both kinds of line end split the text, and the line of 1500 characters is cut to 1000.
    EXPECT_EQ(Texts(doc()), (Strings{"top", "a", "b", std::string(1000, 'x')}));

    // Levels are held below the model's limit, one step at a time.
    std::string stairs;
    for (int i = 0; i < 35; ++i)
        stairs += std::string(static_cast<std::size_t>(i), '\t') + "s\r\n";
    doc().PasteText(stairs, -1, 0);
    // Line i has i tabs, from 0 to 34. The levels follow them up to 29, and the last five lines
    // stay at 29 too.
    EXPECT_EQ(doc().GetItem(doc().GetItemCount() - 1)->GetLevel(), 29u);
    EXPECT_TRUE(doc().GetOutline().items.AreLevelsValid());
}

TEST_F(StructureEditsTest, CopyBranchToInsertsCopiesWithNewIds)
{
    FillDoc(doc(), {{0, "A"}, {1, "A1"}, {0, "B"}});
    // Row 3 is one past the end. The copied head gets level 1 and its child keeps its distance,
    // going from 1 to 2; the value returned is the id of the copied head, not its row.
    const std::uint32_t head = doc().CopyBranchTo(0, 3, 1);
    EXPECT_EQ(Texts(doc()), (Strings{"A", "A1", "B", "A", "A1"}));
    EXPECT_EQ(Levels(doc()), (LevelList{0, 1, 0, 1, 2}));
    EXPECT_EQ(head, doc().GetItem(3)->GetId());
    EXPECT_NE(head, doc().GetItem(0)->GetId());
    doc().Undo();
    EXPECT_EQ(doc().GetItemCount(), 3);
}

// ---- sorting ----

TEST_F(StructureEditsTest, SortingKeepsZoomAndCurrentItemOnTheirItems)
{
    FillDoc(doc(), {{0, "c"}, {1, "c1"}, {0, "a"}, {0, "b"}, {1, "b2"}, {1, "b1"}});
    const std::vector<std::uint32_t> ids = ItemIds(doc());
    DocState::Outline(doc()).zoomItem = 3;       // b
    DocState::Outline(doc()).currentItem = 4;    // b2
    ItemSortSpec spec;
    spec.sortChildren = true;
    doc().SortItems(spec, true);
    EXPECT_EQ(Texts(doc()), (Strings{"a", "b", "b1", "b2", "c", "c1"}));
    // The zoom and the current item are held as rows, so a sort has to renumber them: b goes from
    // row 3 to 1, and b2 from row 4 to 3 because b1 now comes before it.
    EXPECT_EQ(doc().GetOutline().zoomItem, 1);
    EXPECT_EQ(doc().GetOutline().currentItem, 3);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemsMoved}));
    doc().Undo();
    EXPECT_EQ(ItemIds(doc()), ids);
    EXPECT_EQ(doc().GetOutline().zoomItem, 3);
    EXPECT_EQ(doc().GetOutline().currentItem, 4);

    // Siblings only: the current item's.
    DocState::Outline(doc()).zoomItem = -1;
    doc().SortItems(ItemSortSpec{}, false);
    // The current item is b2 again after the Undo, so only b1 and b2 change places. The top-level
    // items stay unsorted as c, a, b.
    EXPECT_EQ(Texts(doc()), (Strings{"c", "c1", "a", "b", "b1", "b2"}));
    EXPECT_EQ(doc().GetItem(doc().GetOutline().currentItem)->GetText(), "b2");
}

TEST_F(StructureEditsTest, SortByColumnTogglesTheFlatFilter)
{
    FillDoc(doc(), {{0, "a"}});
    CItemFilter flat;
    flat.name = "Flat";
    flat.flat = true;
    DocState::Outline(doc()).filters.AddFilter(flat);
    DocState::Outline(doc()).activeFilter = 0;
    doc().SortByColumn(5);  // priority
    EXPECT_EQ(doc().GetOutline().filters[0].sortKey, kSortPriority);
    EXPECT_FALSE(doc().GetOutline().filters[0].sortDescending);
    // The same column again turns the direction round instead of setting the key anew, and this is
    // a step of its own.
    doc().SortByColumn(5);
    EXPECT_TRUE(doc().GetOutline().filters[0].sortDescending);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    // The note column has no sort key, so the click changes nothing and adds no step.
    doc().SortByColumn(7);  // the note column
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    DocState::Outline(doc()).filters[0].flat = false;
    // Column 6 does have a sort key, so it is the missing flat flag on the active filter that
    // stops this one.
    doc().SortByColumn(6);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
}

TEST(ColumnSortKeys, Table)
{
    // The position in the array is the column kind, and -1 marks a kind that cannot be sorted by.
    // Several kinds share a key, as 3 and 4 do, so a key does not lead back to one column.
    const int expected[] = {2, 3, 6, 4, 4, 1, 5, -1, -1, 11, 0, 9, 3, 8, 7, 5, 7, 10};
    for (int kind = 0; kind < 18; ++kind)
        EXPECT_EQ(COutlinerDoc::ColumnToSortKey(kind), expected[kind]) << kind;
    // Kinds just outside the range on either side must give -1 rather than read past a table.
    EXPECT_EQ(COutlinerDoc::ColumnToSortKey(18), -1);
    EXPECT_EQ(COutlinerDoc::ColumnToSortKey(-1), -1);
}

// ---- resetting ----

TEST_F(StructureEditsTest, ResettingTasksLeavesSimpleItemsAndSendsNoRollups)
{
    FillDoc(doc(), {{0, "P", kItemTodo, 50}, {1, "done", kItemTodo, 100}, {1, "note", kItemSimple}});
    // The dates are set on the items directly, before the dump is taken, so Undo has to bring them
    // back together with the percentage.
    doc().GetItem(1)->SetCompletedDate(kDay);
    doc().GetItem(1)->SetDueDate(kDay);
    doc().GetItem(2)->SetStartDate(kDay);  // kept: simple
    DocState::Outline(doc()).rollupDates = false;
    DocState::Outline(doc()).rollupStatus = false;
    const std::string before = Dump(doc());
    doc().ResetTasks();
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 0);
    EXPECT_TRUE(doc().GetItem(1)->GetCompletedDate().IsZero());
    EXPECT_EQ(doc().GetItem(2)->GetStartDate(), kDay);
    EXPECT_EQ(doc().GetUndoDescription(0), "Reset outline");
    // The list is compared whole: one hint for the entire reset, and nothing more for single items
    // or parents.
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemsPercent}));
    doc().Undo();
    EXPECT_EQ(Dump(doc()), before);
}

TEST_F(StructureEditsTest, MoveQueries)
{
    FillDoc(doc(), {{0, "A"}, {1, "A1"}, {0, "B"}});
    DocState::Outline(doc()).currentItem = 1;
    // A1 is an only child, so it has no sibling to trade places with, and none above it to be
    // indented under; its parent does not count.
    EXPECT_FALSE(doc().CanMoveCurrentItemUp());
    EXPECT_FALSE(doc().CanMoveCurrentItemDown());
    EXPECT_FALSE(doc().CanIndentCurrentItem());
    DocState::Outline(doc()).currentItem = 2;
    EXPECT_TRUE(doc().CanMoveCurrentItemUp());
    // B has the sibling A above it, so it can move before A's branch or become A's child.
    EXPECT_TRUE(doc().CanIndentCurrentItem());
}

}  // namespace
