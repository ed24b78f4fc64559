// The document's undo: the edit pattern of the setters (compare, record, change, hint), the modified
// flag, one step per command, the roll-up chain and the exact hints of representative setters.

#include "DocTestDoubles.h"
#include "OleDate.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdateHint;

// Each test starts with a fresh document of four items, addressed below by position: 0 is the
// parent, 1 and 2 are its children, 3 is a second top-level item. The views grid and other note
// the hints they receive. An edit passed &d.grid counts as made by the grid, one passed nullptr
// has no sender.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillDoc(d.doc, {{0, "Parent"}, {1, "Child A", kItemTodo, 40}, {1, "Child B"}, {0, "Other"}});
        // The average of the children, (40 + 0) / 2 = 20. The roll-up tests count on this start
        // value, as a parent hint goes out only when the parent's value changes.
        DocState::Outline(d.doc).RollUpAll();  // the parent at 20 %
    }
    COutlinerDoc& doc() { return d.doc; }

    DocWithViews d;
};

TEST_F(UndoTest, AnEqualValueRecordsNothingSendsNothingAndLeavesTheFlag)
{
    // These values equal what the items already hold: category 0, no due date, no contact. The
    // setters have to notice that before they record, or an undo step without effect would appear.
    doc().SetItemCategory(1, 0, &d.grid);
    doc().SetItemDueDate(1, COleDateTime(), &d.grid);
    doc().SetItemContact(1, "", nullptr);
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
    EXPECT_FALSE(doc().IsModified());
    EXPECT_TRUE(d.other.heard.empty());

    // Priority does not compare: the same value is still an edit.
    doc().SetItemPriority(1, doc().GetItem(1)->GetPriority(), nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(UndoTest, TheSenderHearsNothingTheOtherViewsHearTheItem)
{
    doc().SetItemCategory(1, 2, &d.grid);
    EXPECT_TRUE(d.grid.heard.empty());
    ASSERT_EQ(d.other.heard.size(), 1u);
    EXPECT_EQ(d.other.heard[0], (HeardUpdate{&d.grid, itemCategory, doc().GetItem(1)}));

    // Undo restores with no sender, so every view follows.
    d.ClearHeard();
    // With the lists cleared, the single hint in each view below can come only from the undo.
    doc().Undo();
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 0);
    EXPECT_EQ(d.grid.Hints(), std::vector<std::uint32_t>{itemCategory});
    EXPECT_EQ(d.other.Hints(), std::vector<std::uint32_t>{itemCategory});
}

TEST_F(UndoTest, UndoingTheOnlyActionClearsModifiedAndAsksForAnAutoSave)
{
    doc().SetItemCategory(1, 2, nullptr);
    EXPECT_TRUE(doc().IsModified());
    // Zeroing the counter after the edit lets the 1 below prove that the undo itself counts as a
    // change: the auto-saved state still has category 2, although the document is unmodified
    // again.
    DocState::ChangedSinceAutoSave(doc()) = 0;  // as after an auto-save
    doc().Undo();
    EXPECT_FALSE(doc().IsModified());
    EXPECT_EQ(doc().GetChangedSinceAutoSave(), 1);
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
}

TEST_F(UndoTest, UndoOnAnEmptyStackChangesNothing)
{
    // The flag is set with no action behind it, so an undo that cleared it merely because the
    // stack is empty would fail here.
    doc().SetModifiedFlag(true);
    DocState::ChangedSinceAutoSave(doc()) = 0;
    doc().Undo();
    doc().UndoSteps(3);
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(doc().GetChangedSinceAutoSave(), 0);
}

TEST_F(UndoTest, AChangeWithoutActionKeepsTheDocumentModifiedUntilSaved)
{
    // Undo cannot take this change back, so an empty stack no longer means that the document
    // equals the saved one.
    doc().MarkModifiedWithoutUndo();  // say, the custom label
    doc().SetItemCategory(1, 2, nullptr);
    doc().Undo();
    EXPECT_TRUE(doc().IsModified());

    // Saving ends that state. The undo above put the category back to 0, so setting 2 again is a
    // real edit, and undoing it may clear the flag.
    doc().SetModifiedFlag(false);  // saved
    doc().SetItemCategory(1, 2, nullptr);
    doc().Undo();
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(UndoTest, OneUndoIsOneStepWhateverTheRestoreRecords)
{
    // The completed date is taken from the clock, which is pinned to allow an exact comparison.
    CFixedClockScope clock(COleDateTime(2024, 3, 1, 10, 0, 0));
    doc().SetItemCategory(3, 1, nullptr);
    // Reaching 100 also sets the completed date, yet the stack grows by one step only.
    doc().SetItemPercentComplete(1, 100, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetCompletedDate(), COleDateTime(2024, 3, 1, 10, 0, 0));
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 2);
    // Index 0 is the newest step; an index past either end gives an empty text.
    EXPECT_EQ(doc().GetUndoDescription(0), "Mark completed");
    EXPECT_EQ(doc().GetUndoDescription(1), "Set category");
    EXPECT_EQ(doc().GetUndoDescription(2), "");
    EXPECT_EQ(doc().GetUndoDescription(-1), "");

    doc().Undo();
    // The one undo restores the percentage, from 100 to 40, and the date. Nothing the restore
    // records on its way may stay on the stack, so only the category step is left.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 40);
    EXPECT_TRUE(doc().GetItem(1)->GetCompletedDate().IsZero());
    EXPECT_EQ(doc().GetUndoDescription(0), "Set category");
}

TEST_F(UndoTest, PercentBelowHundredOnAnUndatedItemIsOneAction)
{
    doc().SetItemPercentComplete(1, 60, nullptr);
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoStack().Top()->GetKind(), kActionSetPercentComplete);
    // The action keeps the value from before the edit, 40 and not 60, because that is what undo
    // writes back.
    EXPECT_EQ(static_cast<CActionSetPercentComplete*>(doc().GetUndoStack().Top())->percent, 40);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set percent complete");
    // A percentage above the range is cut to 100 rather than refused.
    doc().SetItemPercentComplete(2, 250, nullptr);
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 100);
}

TEST_F(UndoTest, ABracketFormsOnlyFromTwoActions)
{
    {
        // The group closes when its block ends, so the checks have to follow the brace. A single
        // recorded action is left unwrapped and keeps its own description.
        CUndoGroup group(doc(), 334);
        doc().SetItemCategory(1, 0, nullptr);      // equal: nothing
        doc().SetItemContact(3, "Bob", nullptr);   // recorded
        doc().SetItemContact(2, "", nullptr);      // equal: nothing
    }
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set contact");

    {
        // Both edits are real, so they are joined into one bracket: the stack goes from 1 to 2,
        // not to 3.
        CUndoGroup group(doc(), 334);
        doc().SetItemCategory(1, 3, nullptr);
        doc().SetItemCategory(2, 3, nullptr);
    }
    {
        CUndoGroup empty(doc(), 334);
    }
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    EXPECT_EQ(doc().GetUndoStack().Top()->GetKind(), kActionBracket);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set category");
    // One undo reverses both category edits and stops at the bracket's edge, which leaves the
    // contact of the earlier step in place.
    doc().Undo();
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 0);
    EXPECT_EQ(doc().GetItem(2)->GetCategory(), 0);
    EXPECT_EQ(doc().GetItem(3)->GetContact(), "Bob");
}

TEST_F(UndoTest, MarkCompletedSendsTheParentsRollupThenTheDateThenThePercent)
{
    doc().SetItemPercentComplete(1, 100, &d.grid);
    EXPECT_TRUE(d.grid.heard.empty());
    // The comparison includes the order. The parent's new value is (100 + 0) / 2 = 50, and its
    // hint names the grid as sender too, which is why the grid hears nothing at all.
    const std::vector<HeardUpdate> expected = {
        {&d.grid, itemPercent, doc().GetItem(0)},        // the parent rolls up from 20 to 50
        {&d.grid, itemCompletedDate, doc().GetItem(1)},
        {&d.grid, itemPercent, doc().GetItem(1)},
    };
    EXPECT_EQ(d.other.heard, expected);
    EXPECT_EQ(doc().GetItem(0)->GetPercentComplete(), 50);
}

TEST_F(UndoTest, WithoutRollupOptionsADateEditSendsNoParentHint)
{
    COutline& outline = DocState::Outline(doc());
    // With all three options off, the due date cannot reach the parent, so the item's own hint is
    // the only one.
    outline.rollupStatus = outline.rollupDates = outline.rollupCustom = false;
    doc().SetItemDueDate(1, COleDateTime(2024, 5, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(d.other.Hints(), std::vector<std::uint32_t>{itemDueDate});
}

TEST(UndoRollups, TheChainStopsAtTheFirstAncestorThatDoesNotChange)
{
    DocWithViews d;
    // P averages C and D to (40 + 0) / 2 = 20, and G, whose only child is P, gets 20 as well.
    FillDoc(d.doc, {{0, "G"}, {1, "P"}, {2, "C", kItemTodo, 40}, {2, "D"}});
    DocState::Outline(d.doc).RollUpAll();
    d.doc.GetItem(0)->SetPercentComplete(77);  // stale on purpose: recomputing G would change it

    // C is still at 40, so P comes out as 20 again and the walk ends there, returning false.
    EXPECT_FALSE(d.doc.UpdateParentRollups(2, nullptr));  // P unchanged: G is not looked at
    EXPECT_EQ(d.doc.GetItem(0)->GetPercentComplete(), 77);
    EXPECT_TRUE(d.other.heard.empty());

    // Now P becomes (100 + 0) / 2 = 50. That is a change, so the walk goes on to G, and the hints
    // run from the nearest ancestor upwards.
    d.doc.GetItem(2)->SetPercentComplete(100);
    EXPECT_TRUE(d.doc.UpdateParentRollups(2, &d.grid));
    EXPECT_EQ(d.doc.GetItem(1)->GetPercentComplete(), 50);
    EXPECT_EQ(d.doc.GetItem(0)->GetPercentComplete(), 50);
    const std::vector<HeardUpdate> expected = {{&d.grid, itemPercent, d.doc.GetItem(1)},
                                               {&d.grid, itemPercent, d.doc.GetItem(0)}};
    EXPECT_EQ(d.other.heard, expected);
}

TEST_F(UndoTest, TaskTypeRecordsTheWholeTaskStateAndUndoBringsItBack)
{
    CFixedClockScope clock(COleDateTime(2024, 3, 1, 10, 0, 0));
    const COleDateTime start(2024, 2, 1, 0, 0, 0);
    doc().GetItem(2)->SetStartDate(start);
    doc().GetItem(2)->SetCustom1(150);
    // Becoming a simple item clears the start date, so the old type alone could not undo this: the
    // action has to keep the task fields before they are lost.
    doc().SetItemTaskType(2, kItemSimple, nullptr);
    EXPECT_TRUE(doc().GetItem(2)->GetStartDate().IsZero());
    EXPECT_EQ(doc().GetUndoDescription(0), "Set task status");
    doc().Undo();
    EXPECT_EQ(doc().GetItem(2)->GetType(), kItemTodo);
    EXPECT_EQ(doc().GetItem(2)->GetStartDate(), start);
    EXPECT_EQ(doc().GetItem(2)->GetCustom1(), 150);
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 0);
}

TEST_F(UndoTest, APendingToDoLinkLeavesAToDoLinkAloneAndDeletedLinksFollowTheEdits)
{
    const std::uint32_t todo = MakeLink(kLinkTodo, 5);
    const std::uint32_t other = MakeLink(kLinkOutline, 9);
    doc().GetItem(1)->SetLink(todo);
    // The item already has a to-do link, which a pending one must not replace.
    doc().SetItemLink(1, kPendingTodoLink, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetLink(), todo);
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());

    doc().GetItem(2)->SetLink(other);
    // An outline link does give way and is listed as deleted. Undo has to take it off that list,
    // or a link in use would still count as deleted.
    doc().SetItemLink(2, kPendingTodoLink, nullptr);
    EXPECT_EQ(doc().GetItem(2)->GetLink(), kPendingTodoLink);
    EXPECT_TRUE(doc().GetOutline().deletedLinks.Contains(other));
    EXPECT_EQ(doc().GetUndoDescription(0), "Remove link");
    doc().Undo();
    EXPECT_EQ(doc().GetItem(2)->GetLink(), other);
    EXPECT_FALSE(doc().GetOutline().deletedLinks.Contains(other));
}

TEST_F(UndoTest, NextActionParentHintDependsOnTheActiveFilter)
{
    doc().SetItemNextActionParent(0, true, nullptr);
    CItemFilter filter;
    filter.name = "Next";
    filter.nextAction = true;
    DocState::Outline(doc()).filters.AddFilter(filter);
    DocState::Outline(doc()).activeFilter = 0;
    // Going back to false makes this a real change again. With a next-action filter active, the
    // plural hint is sent in place of the single item's.
    doc().SetItemNextActionParent(0, false, nullptr);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemNextActionParent, itemsNextActionParent}));
}

}  // namespace
