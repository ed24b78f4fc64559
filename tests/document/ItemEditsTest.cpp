// Item property edits: the completed state and percentage, links, keywords, the category list, the
// many-items setters and the edit permissions. Each scripted edit is checked for its result, its undo
// step (count and description), its hints, and for Undo giving back the exact previous state.

#include "DocTestDoubles.h"
#include "OleDate.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace UpdateHint;

// The tests edit a small outline through the document's setters and read back the items, the undo
// stack and the hints that two attached views record. A fixed clock makes completion dates exact,
// and rollups start switched off, so an edit of a child leaves its parent alone until a test turns
// them on. Setters for one item take a zero-based index, while the ForItems setters take ids,
// which here are the index plus one. Setting a field directly on an item bypasses the document and
// leaves no undo step, so tests prepare their data that way.
class ItemEditsTest : public ::testing::Test {
protected:
    ItemEditsTest() : clock(kNow)
    {
        // P at index 0 is the parent of A (to-do, 40 percent) and B; Q is a simple item at the top
        // level. Tests refer to them as indexes 0 to 3 or ids 1 to 4.
        FillDoc(d.doc, {{0, "P"}, {1, "A", kItemTodo, 40}, {1, "B"}, {0, "Q", kItemSimple}});
        // With rollups on, changing A or B would also refresh P and add hints, which would upset
        // the exact hint lists and state comparisons below.
        DocState::Outline(d.doc).rollupStatus = false;
        DocState::Outline(d.doc).rollupDates = false;
        DocState::Outline(d.doc).rollupCustom = false;
    }
    COutlinerDoc& doc() { return d.doc; }

    // Declared before the document so that time is already fixed while the document is built and
    // stays fixed until it is destroyed.
    CFixedClockScope clock;
    DocWithViews d;
};

TEST_F(ItemEditsTest, CompletingAnItemRecordsDateAndPercentInOneStep)
{
    const auto before = ItemStates(doc());
    doc().SetItemPercentComplete(1, 100, &d.grid);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(doc().GetItem(1)->GetCompletedDate(), kNow);
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Mark completed");
    // The cast is valid only because completing an item changes two fields, which are grouped in a
    // bracket; a plain percentage edit puts its action on the stack directly.
    const auto& grouped = static_cast<const CActionBracket*>(doc().GetUndoStack().Top())->GetActions();
    ASSERT_EQ(grouped.GetSize(), 2);
    EXPECT_EQ(grouped.GetAt(0)->GetKind(), kActionSetCompletedDate);
    // An action holds the value to go back to, so it shows the old 40 and not the new 100.
    EXPECT_EQ(static_cast<const CActionSetPercentComplete*>(grouped.GetAt(1))->percent, 40);
    // The sender hears nothing; the other view hears the date, then the percentage.
    EXPECT_TRUE(d.grid.heard.empty());
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemCompletedDate, itemPercent}));
    doc().Undo();
    EXPECT_EQ(ItemStates(doc()), before);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(ItemEditsTest, PercentBelowHundredAndOutOfRange)
{
    doc().SetItemPercentComplete(1, 60, nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set percent complete");
    // Below 100 no date changes, so the top of the stack is the percentage action itself, with no
    // bracket around it.
    EXPECT_EQ(static_cast<const CActionSetPercentComplete*>(doc().GetUndoStack().Top())->percent, 40);
    doc().SetItemPercentComplete(2, 250, nullptr);  // taken as 100
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 100);
    doc().SetItemPercentComplete(2, 100, nullptr);  // equal: nothing
    // The steps are the change to 60 and the one clamped to 100; the repeated 100 adds none.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
}

TEST_F(ItemEditsTest, SettingTheCompletedDateRecordsThePercentageItChanges)
{
    const auto before = ItemStates(doc());
    doc().SetItemCompletedDate(1, kDay, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set completed date");
    doc().Undo();
    // One undo gives back 40 percent, not 0.
    EXPECT_EQ(ItemStates(doc()), before);

    // Clearing the date of a completed item sets 0 in the same step; of an item at 70 it leaves 70.
    doc().SetItemPercentComplete(2, 100, nullptr);
    // A default COleDateTime is the zero date, which stands for no completion date.
    doc().SetItemCompletedDate(2, COleDateTime(), nullptr);
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 0);
    // One undo must bring back both the percentage and the date, because clearing the date changed
    // both in a single step.
    doc().Undo();
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 100);
    EXPECT_EQ(doc().GetItem(2)->GetCompletedDate(), kNow);
}

TEST_F(ItemEditsTest, EqualValuesRecordNothingButPriorityAlwaysRecords)
{
    // These three values match what the item already holds: no due date, category 0 and an empty
    // contact.
    doc().SetItemDueDate(1, COleDateTime(), nullptr);
    doc().SetItemCategory(1, 0, nullptr);
    doc().SetItemContact(1, "", nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
    EXPECT_FALSE(doc().IsModified());
    EXPECT_TRUE(d.other.heard.empty());
    // Passing the item's own priority back still records a step and marks the document modified,
    // unlike the setters above.
    doc().SetItemPriority(1, doc().GetItem(1)->GetPriority(), nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(ItemEditsTest, PendingTodoLink)
{
    doc().GetItem(1)->SetLink(MakeLink(kLinkTodo, 5));
    doc().GetItem(2)->SetLink(MakeLink(kLinkOutline, 9));
    // An item that already has a to-do link keeps it, so asking for a pending one changes and
    // records nothing.
    doc().SetItemLink(1, kPendingTodoLink, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetLink(), MakeLink(kLinkTodo, 5));
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
    doc().SetItemLink(2, kPendingTodoLink, nullptr);
    EXPECT_EQ(doc().GetItem(2)->GetLink(), kPendingTodoLink);
    // Replacing a link of another kind puts the old one on the outline's list of deleted links.
    EXPECT_TRUE(doc().GetOutline().deletedLinks.Contains(MakeLink(kLinkOutline, 9)));
    doc().Undo();
    EXPECT_EQ(doc().GetItem(2)->GetLink(), MakeLink(kLinkOutline, 9));
}

TEST_F(ItemEditsTest, LinksOfASet)
{
    doc().GetItem(0)->SetNote(std::string(5000, 'n'));
    doc().SetLinkForItems({1, 2, 3, 99}, kPendingTodoLink, &d.grid);
    // The long note keeps item 1 unlinked; id 99 is no item.
    EXPECT_EQ(doc().GetItem(0)->GetLink(), kNoLink);
    EXPECT_EQ(doc().GetItem(1)->GetLink(), kPendingTodoLink);
    EXPECT_EQ(doc().GetUndoDescription(0), "Insert link");
    // A set sends a single hint for all its items, not one for each.
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemsLink}));
    EXPECT_TRUE(d.grid.heard.empty());
    doc().SetLinkForItems({2, 3, 4}, kNoLink, nullptr);
    EXPECT_EQ(doc().GetUndoDescription(0), "Remove link");
    doc().Undo();
    EXPECT_EQ(doc().GetItem(2)->GetLink(), kPendingTodoLink);
}

TEST_F(ItemEditsTest, Keywords)
{
    doc().GetItem(1)->SetKeywords("b|a");
    // With true the given keywords replace the old ones, so b is dropped; with false they are
    // merged, and the result comes out sorted.
    doc().AddItemKeywords(1, {"a", "c"}, true, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetKeywords(), "a|c");
    doc().GetItem(2)->SetKeywords("b");
    doc().AddItemKeywords(2, {"c", "a"}, false, nullptr);
    EXPECT_EQ(doc().GetItem(2)->GetKeywords(), "a|b|c");
    doc().AddItemKeywords(2, {"a"}, false, nullptr);  // nothing new
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);

    // Ids 2 and 3 are A and B. Both gain z in one step, so a single undo takes it from both.
    doc().AddKeywordsForItems({2, 3}, {"z"}, false, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetKeywords(), "a|c|z");
    EXPECT_EQ(doc().GetUndoDescription(0), "Add keywords");
    doc().Undo();
    EXPECT_EQ(doc().GetItem(1)->GetKeywords(), "a|c");
    EXPECT_EQ(doc().GetItem(2)->GetKeywords(), "a|b|c");
}

TEST_F(ItemEditsTest, CategoryList)
{
    DocState::Outline(doc()).items.SetDefaultCategories();
    CCategoryList categories = doc().GetOutline().items.GetCategories();
    // The test edits entry 2, which needs at least three entries.
    ASSERT_GE(categories.GetCount(), 3);
    doc().GetItem(1)->SetCategory(2);
    doc().GetItem(2)->SetCategory(2);
    CCategoryList renamed = categories;
    // Items refer to a category by index, so a rename leaves their value at 2.
    renamed.SetName(2, "Renamed", true);
    doc().SetCategories(renamed);
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 2);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);

    CCategoryList emptied = renamed;
    // An entry left without a name can no longer be used, so items that pointed to it fall back to
    // category 0.
    emptied.SetName(2, "", true);
    // Taken after the rename, so the undo below must restore the items and the name Renamed, not
    // the default name.
    const auto before = ItemStates(doc());
    doc().SetCategories(emptied);
    EXPECT_EQ(doc().GetItem(1)->GetCategory(), 0);
    EXPECT_EQ(doc().GetItem(2)->GetCategory(), 0);
    EXPECT_EQ(doc().GetUndoDescription(0), "Edit categories");
    doc().Undo();
    EXPECT_EQ(ItemStates(doc()), before);
    EXPECT_EQ(doc().GetOutline().items.GetCategories().GetName(2), "Renamed");
}

TEST_F(ItemEditsTest, ManyItemsSettersRecordOneStepWithoutComparing)
{
    struct Case {
        const char* label;
        std::uint32_t hint;
        void (*apply)(COutlinerDoc&);
    };
    // Category 0 and the empty contact equal what the items already hold, yet each id must still
    // get its own action.
    const Case cases[] = {
        {"Set category", itemsCategory, [](COutlinerDoc& doc) { doc.SetCategoryForItems({1, 2, 3}, 0, nullptr); }},
        {"Set contact", itemsContact, [](COutlinerDoc& doc) { doc.SetContactForItems({1, 2, 3}, "", nullptr); }},
        {"Set priority", itemsPriority, [](COutlinerDoc& doc) { doc.SetPriorityForItems({1, 2, 3}, 5, nullptr); }},
        {"Set task type", itemsPercent, [](COutlinerDoc& doc) { doc.SetTaskTypeForItems({1, 2, 3}, 0, nullptr); }},
        {"Set start date", itemsStartDate,
         [](COutlinerDoc& doc) { doc.SetStartDateForItems({1, 2, 3}, kDay, nullptr); }},
        {"Set due date", itemsDueDate, [](COutlinerDoc& doc) { doc.SetDueDateForItems({1, 2, 3}, kDay, nullptr); }},
        {"Set completed date", itemsCompletedDate,
         [](COutlinerDoc& doc) { doc.SetCompletedDateForItems({1, 2, 3}, kDay, nullptr); }},
    };
    // A fresh document and view for each case keep the undo count and the hints from carrying
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        COutlinerDoc doc;
        CRecordingView view;
        doc.AddView(&view);
        FillDoc(doc, {{0, "P"}, {1, "A", kItemTodo, 40}, {1, "B"}, {0, "Q", kItemSimple}});
        COutline& outline = DocState::Outline(doc);
        outline.rollupStatus = false;
        outline.rollupDates = false;
        outline.rollupCustom = false;
        const auto before = ItemStates(doc);
        c.apply(doc);
        EXPECT_EQ(doc.GetUndoStack().GetSize(), 1);
        EXPECT_EQ(doc.GetUndoDescription(0), c.label);
        EXPECT_EQ(static_cast<const CActionBracket*>(doc.GetUndoStack().Top())->GetActions().GetSize(), 3);
        EXPECT_EQ(view.Hints(), (std::vector<std::uint32_t>{c.hint}));
        doc.Undo();
        EXPECT_EQ(ItemStates(doc), before);
        // The view is destroyed before the document, so it must be detached first.
        doc.RemoveView(&view);
    }
}

// Setting the date of one item also sets it to 100 percent; the setter for a set writes only the
// date, so A stays at 40.
TEST_F(ItemEditsTest, CompletedDateOfASetLeavesPercentages)
{
    doc().SetCompletedDateForItems({2}, kDay, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 40);
}

TEST_F(ItemEditsTest, CompletedForItemsSkipsSimpleAndRolledUpItems)
{
    DocState::Outline(doc()).rollupStatus = true;
    // P has to-do children and rolls up; Q is simple; A and B change.
    doc().SetCompletedForItems({1, 2, 3, 4}, true, nullptr);
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(doc().GetItem(2)->GetCompletedDate(), kNow);
    EXPECT_EQ(doc().GetItem(3)->GetPercentComplete(), 0);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set completed");
    doc().Undo();
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 40);
    EXPECT_TRUE(doc().GetItem(1)->GetCompletedDate().IsZero());
    EXPECT_EQ(doc().GetItem(2)->GetPercentComplete(), 0);
}

TEST_F(ItemEditsTest, EditPermissions)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "P", kItemTodo}, {1, "S", kItemSimple}, {2, "G", kItemTodo}, {0, "T", kItemSimple}});
    // Only direct children count.
    EXPECT_FALSE(doc.HasTodoChild(0));
    EXPECT_TRUE(doc.HasTodoChild(1));
    DocState::Outline(doc).rollupDates = true;
    DocState::Outline(doc).rollupStatus = true;
    // Rollup locks only items whose values come from to-do children, and P has none yet.
    EXPECT_TRUE(doc.CanEditItemDates(0));
    EXPECT_FALSE(doc.CanEditItemDates(1));  // simple
    // T has no children, so its simple type alone rules out the edit.
    EXPECT_FALSE(doc.CanEditItemStatus(3));
    // Once S is a to-do item, P has a to-do child and its dates and status are computed.
    doc.GetItem(1)->SetType(kItemTodo);
    EXPECT_FALSE(doc.CanEditItemDates(0));
    EXPECT_FALSE(doc.CanEditItemStatus(0));
    // Each rollup flag governs its own fields, so dates open up again while status rollup stays
    // on.
    DocState::Outline(doc).rollupDates = false;
    EXPECT_TRUE(doc.CanEditItemDates(0));
    DocState::Outline(doc).rollupCustom = true;
    EXPECT_FALSE(doc.CanEditItemCustom(doc.GetItem(0)));
    EXPECT_TRUE(doc.CanEditItemCustom(doc.GetItem(2)));
}

TEST_F(ItemEditsTest, RollupsRefreshTheParentAfterTheHint)
{
    DocState::Outline(doc()).rollupStatus = true;
    doc().SetItemPercentComplete(1, 100, nullptr);
    doc().SetItemPercentComplete(2, 100, nullptr);
    EXPECT_EQ(doc().GetItem(0)->GetPercentComplete(), 100);
    // Two hints come from the edits and at least one from refreshing P; the exact number of
    // refreshes is left open.
    EXPECT_GE(d.other.Count(itemPercent), 3u);
    // Two undos reach back to A's 40 percent, so refreshing P adds no undo step of its own, and P
    // is recalculated as its children change back.
    doc().Undo();
    doc().Undo();
    EXPECT_EQ(doc().GetItem(1)->GetPercentComplete(), 40);
    EXPECT_NE(doc().GetItem(0)->GetPercentComplete(), 100);
}

}  // namespace
