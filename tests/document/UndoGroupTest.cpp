// Edit groups: whatever way a command leaves its group (the end of the scope, an early return, an
// exception), the stack holds one step or none, and undoing it gives back exactly what was there.

#include "DocTestDoubles.h"
#include "DialogsStringIds.h"
#include "DocumentStringIds.h"
#include "OleDate.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using DialogsStringId::idEditPreferences;
using DocumentStringId::idSetCategory;

class UndoGroupTest : public ::testing::Test {
protected:
    // The category, percentage and contact are read from these four rows: Parent at 0, its
    // children A at 1 and B at 2, and Other at 3. The snapshot in `before` is taken after the
    // roll-up, so the parent's computed percentage belongs to the state that undo has to give
    // back.
    void SetUp() override
    {
        // Roll-ups on: the parent's percentage follows its children and is given back by undo.
        FillDoc(d.doc, {{0, "Parent", kItemTodo, 0}, {1, "A", kItemTodo, 0}, {1, "B", kItemTodo, 50}, {0, "Other"}});
        DocState::Outline(doc()).RollUpAll();
        before = ItemStates(doc());
    }
    COutlinerDoc& doc() { return d.doc; }

    // Three edits, leaving after the given number of them.
    void EditAndLeaveAfter(int edits)
    {
        CUndoGroup group(doc(), idSetCategory);
        doc().SetItemCategory(1, 2, nullptr);
        if (edits == 1)
            return;
        doc().SetItemPercentComplete(2, 100, nullptr);
        if (edits == 2)
            return;
        doc().SetItemContact(3, "Bob", nullptr);
    }

    DocWithViews d;
    // Members are built before SetUp runs, so the time already stands still when the document is
    // filled and stays so through every edit of the test.
    CFixedClockScope clock{COleDateTime(2024, 3, 1, 10, 0, 0)};
    std::vector<ItemState> before;
};

TEST_F(UndoGroupTest, AnExceptionInsideAGroupLeavesOneStepThatUndoesExactly)
{
    // Unwinding destroys the group before the exception reaches the macro's handler, so the checks
    // below already see a closed group.
    EXPECT_THROW(
        {
            CUndoGroup group(doc(), idSetCategory);
            doc().SetItemCategory(1, 2, nullptr);
            doc().SetItemPercentComplete(1, 100, nullptr);
            throw std::runtime_error("failed half way");
        },
        std::runtime_error);
    ASSERT_EQ(doc().GetUndoMark(), 1);
    EXPECT_EQ(doc().GetUndoStack().Top()->GetKind(), kActionBracket);
    // The roll-up also ran inside the interrupted group: A at 100 and B at 50 give the parent 75.
    EXPECT_EQ(doc().GetItem(0)->GetPercentComplete(), 75);

    // The group is closed: the next edit is a step of its own.
    doc().SetItemContact(3, "Bob", nullptr);
    ASSERT_EQ(doc().GetUndoMark(), 2);
    doc().Undo();
    EXPECT_EQ(doc().GetItem(3)->GetContact(), "");
    // The first undo takes back the contact alone; the category from the interrupted group stays
    // until the second undo.
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 2);
    doc().Undo();
    EXPECT_EQ(ItemStates(doc()), before);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(UndoGroupTest, AnEarlyReturnClosesTheGroupWithOneStep)
{
    struct Case {
        int edits;
        int kind;
        const char* description;
    } cases[] = {
        {1, kActionSetCategory, "Set category"},  // one action keeps its own description
        {2, kActionBracket, "Set category"},
        {3, kActionBracket, "Set category"},
    };
    // All rows share one document, so each has to end with an empty stack and the starting state,
    // or the next row would count the steps of the one before.
    for (const Case& c : cases) {
        EditAndLeaveAfter(c.edits);
        ASSERT_EQ(doc().GetUndoMark(), 1) << c.edits;
        EXPECT_EQ(doc().GetUndoStack().Top()->GetKind(), c.kind) << c.edits;
        EXPECT_EQ(doc().GetUndoDescription(0), c.description) << c.edits;
        doc().Undo();
        EXPECT_EQ(ItemStates(doc()), before) << c.edits;
        EXPECT_EQ(doc().GetUndoMark(), 0) << c.edits;
    }
}

TEST_F(UndoGroupTest, AGroupThatRecordsNothingLeavesNoStep)
{
    {
        CUndoGroup group(doc(), idSetCategory);
        doc().SetItemCategory(1, 0, nullptr);  // the value it has: nothing recorded
    }
    EXPECT_EQ(doc().GetUndoMark(), 0);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(UndoGroupTest, NestedGroupsAreOneStepOfTheOuter)
{
    {
        CUndoGroup outer(doc(), idEditPreferences);
        doc().SetItemContact(3, "Bob", nullptr);
        {
            CUndoGroup inner(doc(), idSetCategory);
            doc().SetItemCategory(1, 2, nullptr);
            doc().SetItemCategory(2, 3, nullptr);
        }
        // While the outer group is open its content is still separate on the stack: the contact
        // edit and the closed inner group, which already folded its two categories into one.
        // Closing the outer group folds these two into one step.
        EXPECT_EQ(doc().GetUndoMark(), 2);
    }
    ASSERT_EQ(doc().GetUndoMark(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Edit preferences");
    doc().Undo();
    EXPECT_EQ(ItemStates(doc()), before);
}

TEST_F(UndoGroupTest, AClearWhileOpenLeavesTheLaterActionsAsTheirOwnSteps)
{
    doc().SetItemContact(3, "Bob", nullptr);
    doc().SetItemContact(3, "Ann", nullptr);
    {
        // Two contact edits stand on the stack here, so the group opens at mark 2. The clear
        // empties the stack, and the three edits after it bring the count to 3.
        CUndoGroup group(doc(), idSetCategory);
        doc().SetItemCategory(1, 2, nullptr);
        doc().ClearUndo();  // say, a reload
        doc().SetItemCategory(1, 3, nullptr);
        doc().SetItemCategory(2, 3, nullptr);
        doc().SetItemCategory(3, 3, nullptr);
    }
    // The mark (2) would have grouped only the last action; nothing is grouped instead.
    EXPECT_EQ(doc().GetUndoMark(), 3);
    doc().UndoSteps(3);
    // The edit to category 2 lost its undo record in the clear, so undoing the three later steps
    // goes back to 2 and not to the original 0.
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 2);
    EXPECT_EQ(doc().GetItem(3)->GetCategory(), 0);
}

TEST_F(UndoGroupTest, ATrailJoinsItsGroupsUntilAnotherStepComesBetween)
{
    // The trail outlives the groups that take it, which is how a later group finds the step an
    // earlier one left. Two applies in a row give one step; the edit outside and the apply after
    // it add one each, which makes three.
    CUndoTrail trail;
    {
        CUndoGroup apply(doc(), idEditPreferences, trail);
        doc().SetItemCategory(1, 2, nullptr);
    }
    EXPECT_EQ(doc().GetUndoDescription(0), "Set category");
    {
        CUndoGroup apply(doc(), idEditPreferences, trail);
        doc().SetItemContact(3, "Bob", nullptr);
    }
    ASSERT_EQ(doc().GetUndoMark(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Edit preferences");

    // A step made elsewhere ends the trail's step.
    doc().SetItemCategory(2, 1, nullptr);
    {
        CUndoGroup apply(doc(), idEditPreferences, trail);
        doc().SetItemCategory(0, 3, nullptr);
    }
    ASSERT_EQ(doc().GetUndoMark(), 3);
    doc().UndoSteps(3);
    EXPECT_EQ(ItemStates(doc()), before);
}

TEST_F(UndoGroupTest, CompletionOfSeveralItemsIsOneStep)
{
    const COleDateTime day(45000.0);
    const COutlineItemSet ids{doc().GetItem(1)->GetId(), doc().GetItem(2)->GetId()};
    doc().SetCompletionForItems(ids, day, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(doc().GetItem(2)->GetCompletedDate(), day);
    ASSERT_EQ(doc().GetUndoMark(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set completed date");

    // A zero date takes the completion back and sets the percentage to 0, though B started at 50.
    // Only undoing both steps brings the 50 back.
    doc().SetCompletionForItems(ids, COleDateTime(0.0), nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 0);
    EXPECT_TRUE(doc().GetItem(2)->GetCompletedDate().IsZero());
    doc().UndoSteps(2);
    EXPECT_EQ(ItemStates(doc()), before);
}

}  // namespace
