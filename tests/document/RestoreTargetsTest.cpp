// The structural and outline-wide setters that undo restores through: what they record, and that undoing
// them gives back the outline as it was.

#include "DocTestDoubles.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace UpdateHint;

// The range constructor turns each literal into a std::string, so a comparison with Texts(doc)
// goes by content and not by pointer.
std::vector<std::string> StringList(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Finds the move inside the newest undo step, which is either the move itself or a bracket around
// it. The casts are unchecked, so call this only when the stack is not empty and its top step came
// from MoveItem.
const CActionMoveItem* InnerMove(const COutlinerDoc& doc)
{
    const CActionOnOutline* top = doc.GetUndoStack().Top();
    if (top->GetKind() == kActionMoveBranch)
        return static_cast<const CActionMoveItem*>(top);
    const auto& grouped = static_cast<const CActionBracket*>(top)->GetActions();
    // The move is taken from the end of the group, so whatever is kept along with it, such as a
    // task state, has to be recorded before it.
    return static_cast<const CActionMoveItem*>(grouped.GetAt(grouped.GetSize() - 1));
}

TEST(RestoreTargets, MovingABranchDownRecordsTheWayBack)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "A"}, {0, "B"}, {0, "C"}, {1, "C1"}, {1, "C2"}, {0, "D"}, {0, "E"}, {0, "F"}});
    // The target is a row of the list as it stands before the move, so 7 means before F. C's
    // branch takes up three rows, and once those are taken out C lands on row 7 - 3 = 4.
    doc.MoveItem(2, 7, -1);
    EXPECT_EQ(Texts(doc), StringList({"A", "B", "D", "E", "C", "C1", "C2", "F"}));
    EXPECT_EQ(doc.GetOutline().currentItem, 4);
    // E might become the branch's parent: its task state is kept in the same step.
    EXPECT_EQ(doc.GetUndoDescription(0), "Move Branch");
    // The step holds the opposite move. The branch now starts at row 4, and moving it up to row 2
    // puts it before D again; an upward target needs no correction for the branch's own length.
    EXPECT_EQ(InnerMove(doc)->index, 4);
    EXPECT_EQ(InnerMove(doc)->target, 2);
    doc.Undo();
    EXPECT_EQ(Texts(doc), StringList({"A", "B", "C", "C1", "C2", "D", "E", "F"}));
    EXPECT_EQ(Levels(doc), (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 0, 0, 0}));
}

// A move is one kind of step to the user, whether or not a task state was kept with it.
TEST(RestoreTargets, EveryMoveReadsMoveBranchInTheUndoList)
{
    struct Case {
        int index;
        int target;
        // Whether the newest undo step should be a group rather than a bare move. The description
        // has to read the same in both cases.
        bool bracketed;
    };
    for (const Case& c : {Case{2, 7, true},    // before F, after E: E may become a parent
                          Case{5, 0, false},   // to the top
                          Case{0, -1, false},  // to the end
                          Case{6, 3, false}}) {  // right after C, which has children already
        COutlinerDoc doc;
        FillDoc(doc, {{0, "A"}, {0, "B"}, {0, "C"}, {1, "C1"}, {1, "C2"}, {0, "D"}, {0, "E"}, {0, "F"}});
        doc.MoveItem(c.index, c.target, -1);
        // This has to stop the test on failure, because the next line dereferences the top of the
        // stack.
        ASSERT_FALSE(doc.GetUndoStack().IsEmpty()) << c.index << " to " << c.target;
        EXPECT_EQ(doc.GetUndoStack().Top()->GetKind() == kActionBracket, c.bracketed) << c.index << " to " << c.target;
        EXPECT_EQ(doc.GetUndoDescription(0), "Move Branch") << c.index << " to " << c.target;
    }
}

TEST(RestoreTargets, MovingABranchUpRecordsTheWayBack)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "0"}, {0, "1"}, {0, "2"}, {0, "3"}, {0, "4"}, {0, "5"}, {0, "6"}, {0, "X"}, {1, "X1"}, {1, "X2"},
                  {0, "Y"}});
    doc.MoveItem(7, 2, 1);  // under item 1, one level deeper
    EXPECT_EQ(Texts(doc), StringList({"0", "1", "X", "X1", "X2", "2", "3", "4", "5", "6", "Y"}));
    // The branch keeps its shape: X goes from level 0 to 1, and X1 and X2 follow from 1 to 2.
    EXPECT_EQ(Levels(doc), (std::vector<std::uint32_t>{0, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(InnerMove(doc)->index, 2);
    // On the way back down the target has to count the branch's own three rows. X returns from row
    // 2 to row 7, so the recorded target is 7 + 3 = 10, the row where Y stands now.
    EXPECT_EQ(InnerMove(doc)->target, 10);
    // This is the level X had before the move, not the level 1 that it was given.
    EXPECT_EQ(InnerMove(doc)->level, 0);
    doc.Undo();
    EXPECT_EQ(Texts(doc), StringList({"0", "1", "2", "3", "4", "5", "6", "X", "X1", "X2", "Y"}));
    EXPECT_EQ(Levels(doc), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
}

TEST(RestoreTargets, UndoingAnIndentGivesTheItemItsChildrenBack)
{
    for (bool withBranch : {false, true}) {
        COutlinerDoc doc;
        FillDoc(doc, {{0, "P"}, {0, "I"}, {1, "c1"}, {1, "c2"}, {0, "Q"}});
        // What an indent records and does.
        doc.AddAction(std::make_unique<CActionOutdentItem>(1, withBranch, 1));
        // The items are changed directly, past the document's own indent, so the action added
        // above is the only undo step and the test covers that action alone.
        DocState::Outline(doc).items.IndentItem(1, withBranch);
        doc.Undo();
        EXPECT_EQ(Texts(doc), StringList({"P", "I", "c1", "c2", "Q"})) << withBranch;
        EXPECT_EQ(Levels(doc), (std::vector<std::uint32_t>{0, 0, 1, 1, 0})) << withBranch;
        EXPECT_TRUE(doc.GetUndoStack().IsEmpty());
    }
}

TEST(RestoreTargets, RemovedItemsComeBackWithTheirIdsLinksAndChildren)
{
    DocWithViews d;
    FillDoc(d.doc, {{0, "A"}, {0, "B"}, {1, "B1"}, {1, "B2"}, {0, "C"}});
    const std::uint32_t link = MakeLink(kLinkTodo, 12);
    // The link is set on the item itself and leaves no undo step, so the Undo below takes back the
    // removal and nothing earlier.
    d.doc.GetItem(1)->SetLink(link);
    d.doc.SetCurrentItem(4, 1, nullptr);

    d.doc.RemoveItems(1, 1, &d.grid);  // B alone: its children move up
    EXPECT_EQ(Texts(d.doc), StringList({"A", "B1", "B2", "C"}));
    EXPECT_EQ(Levels(d.doc), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(d.doc.GetOutline().deletedLinks.Contains(link));
    // The current item was row 4, but only rows 0 to 3 are left.
    EXPECT_EQ(d.doc.GetOutline().currentItem, 3);  // kept inside the list
    EXPECT_EQ(d.doc.GetUndoDescription(0), "Delete items");
    EXPECT_EQ(d.other.Count(itemsDeleted), 1u);

    d.doc.Undo();
    EXPECT_EQ(Texts(d.doc), StringList({"A", "B", "B1", "B2", "C"}));
    EXPECT_EQ(Levels(d.doc), (std::vector<std::uint32_t>{0, 0, 1, 1, 0}));
    // B is the second item filled in and had id 2. Undo has to bring back that same id, not hand
    // out a new one.
    EXPECT_EQ(d.doc.GetItem(1)->GetId(), 2u);
    EXPECT_EQ(d.doc.GetItem(1)->GetLink(), link);
    // A removed item's link is listed as deleted, so bringing the item back has to take the link
    // off that list again.
    EXPECT_FALSE(d.doc.GetOutline().deletedLinks.Contains(link));
    EXPECT_EQ(d.doc.GetOutline().currentItem, 4);
    EXPECT_EQ(d.doc.GetOutline().cursor, 1);

    // An insertion undoes by removal, with the current item back where it was.
    COutlineItems list;
    d.doc.GetOutline().items.CopyItemsTo(0, 1, list);
    // Row 5 is one past the last of the five rows, so the copy of A goes to the end.
    d.doc.InsertItems(5, list, 0);
    EXPECT_EQ(d.doc.GetItemCount(), 6);
    EXPECT_EQ(d.doc.GetUndoDescription(0), "Insert items");
    d.doc.Undo();
    EXPECT_EQ(Texts(d.doc), StringList({"A", "B", "B1", "B2", "C"}));
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(RestoreTargets, ViewSwitchIsOneStepThroughTheGrid)
{
    DocWithViews d;
    FillDoc(d.doc, {{0, "A"}});
    CItemFilter filter;
    filter.name = "Urgent";
    // The filter and the view are put straight into the outline, so they leave no undo steps and
    // SetView's step can be counted alone.
    DocState::Outline(d.doc).filters.AddFilter(filter);
    COutlineViewDef view;
    view.name = "Planning";
    view.hasFilter = true;
    view.filterName = "Urgent";
    view.hasColorBy = true;
    view.colorBy = kColorByPriority;
    DocState::Outline(d.doc).viewDefs.push_back(view);
    const std::string firstView = d.doc.GetOutline().viewDefs.currentName;

    d.doc.SetView("Planning", &d.grid);
    EXPECT_EQ(d.doc.GetOutline().activeFilter, 0);
    EXPECT_EQ(d.doc.GetOutline().colorBy, static_cast<std::uint32_t>(kColorByPriority));
    // The switch changes the view, the active filter and the colouring, yet a single Undo has to
    // take back all three.
    EXPECT_EQ(d.doc.GetUndoStack().GetSize(), 1);
    EXPECT_EQ(d.doc.GetUndoDescription(0), "Set View");
    EXPECT_EQ(d.other.Hints().back(), viewsChanged);
    EXPECT_EQ(d.grid.calls, std::vector<std::string>{"SetActiveFilter(0)"});

    d.doc.Undo();
    EXPECT_EQ(d.doc.GetOutline().viewDefs.currentName, firstView);
    EXPECT_EQ(d.doc.GetOutline().activeFilter, -1);
    EXPECT_EQ(d.doc.GetOutline().colorBy, static_cast<std::uint32_t>(kColorByNone));
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(RestoreTargets, FiltersKeepTheActiveOneAcrossAdditionsAndDeletions)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "A"}});
    CItemFilter m;
    m.name = "M";
    DocState::Outline(doc).filters.AddFilter(m);
    DocState::Outline(doc).activeFilter = 0;

    CItemFilter a;
    a.name = "A";
    EXPECT_EQ(doc.AddFilter(a), 0);  // sorts in before "M"
    // The active filter is held as an index. "A" takes index 0 and pushes "M" to 1, so the index
    // has to move along; looking up the name shows that it still means the same filter.
    EXPECT_EQ(doc.GetOutline().filters[doc.GetOutline().activeFilter].name, "M");
    EXPECT_EQ(doc.GetUndoDescription(0), "Define filter");
    doc.Undo();
    EXPECT_EQ(doc.GetOutline().filters.GetCount(), 1);
    EXPECT_EQ(doc.GetOutline().activeFilter, 0);

    // The quick filter is not a change of the outline.
    CItemFilter quick;
    quick.name = " <Quick Filter> ";
    quick.transient = true;
    doc.AddFilter(quick);
    EXPECT_FALSE(doc.IsModified());

    // The quick filter is in the list as well by now, so "M" is found by name rather than by an
    // assumed index.
    doc.DeleteFilter(doc.GetOutline().filters.FindByName("M"));
    EXPECT_EQ(doc.GetOutline().activeFilter, -1);
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_NE(doc.GetOutline().filters.FindByName("M"), -1);
}

TEST(RestoreTargets, ZoomCollapseAndHiddenNumbersAreUndoableButNoChange)
{
    DocWithViews d;
    FillDoc(d.doc, {{0, "Top"}, {1, "abcdefghijklmnopqrstuvwxyz0123"}, {2, "leaf"}});
    d.doc.SetPathName("/home/u/Plan.otl", false);
    EXPECT_EQ(d.doc.GetTitle(), "Plan");

    d.doc.SetZoom(1, nullptr);
    d.doc.SetZoom(1, nullptr);  // pushes even when nothing changes
    d.doc.SetHideNumbers(true);
    d.doc.SetItemCollapsed(d.doc.GetItem(1), true);
    d.doc.SetItemCollapsed(d.doc.GetItem(1), true);  // equal: nothing
    // Two zooms, the hidden numbers and one collapse make four steps; the repeated collapse adds
    // none.
    EXPECT_EQ(d.doc.GetUndoStack().GetSize(), 4);
    EXPECT_FALSE(d.doc.IsModified());
    // The zoomed item's text has 30 characters, of which the title shows the first 25 followed by
    // dots.
    EXPECT_EQ(d.doc.GetTitle(), "Plan:abcdefghijklmnopqrstuvwxy...");
    EXPECT_EQ(d.doc.GetUndoDescription(0), "Collapse branch");
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{zoomChanged, zoomChanged, displayChanged, collapseChanged}));

    d.doc.SetItemCategory(2, 1, nullptr);
    // A category is a change of the outline, unlike the four steps before it, and the star in the
    // title shows that.
    EXPECT_EQ(d.doc.GetTitle(), "Plan:abcdefghijklmnopqrstuvwxy...*");

    // The four display steps and the category make five.
    d.doc.UndoSteps(5);
    EXPECT_EQ(d.doc.GetOutline().zoomItem, -1);
    EXPECT_FALSE(d.doc.GetOutline().numbersHidden);
    EXPECT_FALSE(d.doc.GetOutline().IsCollapsed(*d.doc.GetItem(1)));
    EXPECT_EQ(d.doc.GetTitle(), "Plan");
}

TEST(RestoreTargets, RestoringAnOrderKeepsTheZoomOnItsItem)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "A"}, {0, "B"}, {1, "B1"}, {0, "C"}});
    DocState::Outline(doc).zoomItem = 1;
    // The order is given as item ids, here 1 to 4 as filled in, and not as rows. B has id 2 and
    // happens to stay on row 1, so this call alone would not show that the zoom follows its item;
    // the next one moves B to row 0.
    doc.SetItemOrder({4, 2, 3, 1});
    EXPECT_EQ(Texts(doc), StringList({"C", "B", "B1", "A"}));
    EXPECT_EQ(doc.GetItem(doc.GetOutline().zoomItem)->GetText(), "B");
    doc.SetItemOrder({2, 3, 1, 4});
    EXPECT_EQ(doc.GetOutline().zoomItem, 0);
    doc.UndoSteps(2);
    EXPECT_EQ(Texts(doc), StringList({"A", "B", "B1", "C"}));
    EXPECT_EQ(doc.GetOutline().zoomItem, 1);
    EXPECT_EQ(doc.GetUndoDescription(0), "");
}

TEST(RestoreTargets, EmptyingACategorySendsItsItemsToSlotZeroInOneStep)
{
    DocWithViews d;
    FillDoc(d.doc, {{0, "a"}, {0, "b"}, {0, "c"}});
    // This is a copy, so the names set below reach the document only through SetCategories.
    CCategoryList categories = d.doc.GetOutline().items.GetCategories();
    categories.SetName(3, "Three", true);
    categories.SetName(4, "Four", true);
    DocState::Outline(d.doc).items.SetCategories(categories);
    d.doc.GetItem(0)->SetCategory(3);
    d.doc.GetItem(1)->SetCategory(4);
    d.doc.GetItem(2)->SetCategory(4);

    CCategoryList edited = categories;
    edited.SetName(3, "Renamed", true);
    edited.SetName(4, "", true);
    d.doc.SetCategories(edited);
    // A renamed slot keeps its items. Only the items of the emptied slot 4 are sent to slot 0.
    EXPECT_EQ(d.doc.GetItem(0)->GetCategory(), 3);
    EXPECT_EQ(d.doc.GetItem(1)->GetCategory(), 0);
    EXPECT_EQ(d.doc.GetItem(2)->GetCategory(), 0);
    EXPECT_EQ(d.doc.GetUndoStack().GetSize(), 1);
    EXPECT_EQ(d.doc.GetUndoDescription(0), "Edit categories");
    // Two items changed their category, but the views are told once.
    EXPECT_EQ(d.other.Hints(), std::vector<std::uint32_t>{itemsCategory});

    d.doc.SetCategories(edited);  // equal: nothing
    EXPECT_EQ(d.doc.GetUndoStack().GetSize(), 1);
    d.doc.Undo();
    EXPECT_EQ(d.doc.GetOutline().items.GetCategories().GetName(4), "Four");
    EXPECT_EQ(d.doc.GetItem(1)->GetCategory(), 4);
    EXPECT_EQ(d.doc.GetItem(2)->GetCategory(), 4);
}

TEST(RestoreTargets, OutlineWideBlocksCompareWhole)
{
    COutlinerDoc doc;
    OutlineRollupCustom custom = doc.GetOutline().GetRollupCustom();
    custom.modified = 1;  // the mark alone is no change
    // Each of these four setters gets back what the outline already holds, apart from the mark,
    // and so must neither add a step nor mark the document as modified.
    doc.SetCustomOptions(custom);
    OutlineDisplayPrefs prefs = OutlineDisplayPrefs::From(doc.GetOutline());
    doc.SetDisplayPrefs(prefs);
    doc.SetNewItemDefaults(OutlineNewItemDefaults::From(doc.GetOutline()));
    doc.SetNumberingFormat(GetNumberingFormat(doc.GetOutline()));
    EXPECT_TRUE(doc.GetUndoStack().IsEmpty());
    EXPECT_FALSE(doc.IsModified());

    prefs.showNotes = true;
    doc.SetDisplayPrefs(prefs);
    OutlineNumberingFormat format = GetNumberingFormat(doc.GetOutline());
    format[2] = 4;
    doc.SetNumberingFormat(format);
    doc.SetColorBy(kColorByLevel);
    EXPECT_TRUE(doc.GetOutline().textColorsModified);
    // Preferences, numbering and colouring are separate blocks, and each setter adds its own step.
    EXPECT_EQ(doc.GetUndoStack().GetSize(), 3);
    doc.UndoSteps(3);
    EXPECT_FALSE(doc.GetOutline().showNotes);
    EXPECT_EQ(doc.GetOutline().numberingStyles[2], 0);
    EXPECT_EQ(doc.GetOutline().colorBy, static_cast<std::uint32_t>(kColorByNone));
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
