// Current item, caret, selection, search stepping, going to an item, found-text display and the clipboard.

#include "CodePage.h"
#include "DocTestDoubles.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace UpdateHint;

// Ids run one above the zero-based indexes: gamma is index 2 and id 3, delta index 4 and id 5. The
// tests use both, so check which of the two a call takes.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gamma and the empty item 3 are beta's children; the other three are at the top level.
        // The search walks depend on these lengths: gamma has five letters and a two-byte note,
        // item 3 has neither text nor note.
        FillDoc(d.doc, {{0, "alpha", kItemTodo, 0, "n0"},
                        {0, "beta", kItemTodo, 0, ""},
                        {1, "gamma", kItemTodo, 0, "n2"},
                        {1, "", kItemTodo, 0, ""},
                        {0, "delta", kItemTodo, 0, "n4"}});
    }
    COutlinerDoc& doc() { return d.doc; }

    DocWithViews d;
};

TEST_F(NavigationTest, CurrentItemClampsTheCaretAndHintsTheOldThenTheNewItem)
{
    // A notes caret other than 0 is needed here to see that changing the item resets it.
    DocState::NotesCaret(doc()) = 5;
    doc().SetCurrentItem(1, 99, &d.grid);
    EXPECT_EQ(doc().GetOutline().currentItem, 1);
    EXPECT_EQ(doc().GetOutline().cursor, 4);
    EXPECT_EQ(doc().GetNotesCaret(), 0);
    const std::vector<HeardUpdate> expected = {{&d.grid, currentItemChanged, doc().GetItem(0)},
                                               {&d.grid, currentItemChanged, doc().GetItem(1)}};
    EXPECT_EQ(d.other.heard, expected);

    // -1 keeps the caret only where it fits.
    doc().SetCurrentItem(2, -1, nullptr);
    EXPECT_EQ(doc().GetOutline().cursor, 4);
    doc().SetCurrentItem(3, -1, nullptr);
    EXPECT_EQ(doc().GetOutline().cursor, 0);

    d.ClearHeard();
    // The count is one past the last index. Such a call is ignored as a whole: the current item
    // stays at 3 and no view is told.
    doc().SetCurrentItem(doc().GetItemCount(), 0, nullptr);
    EXPECT_EQ(doc().GetOutline().currentItem, 3);
    EXPECT_TRUE(d.other.heard.empty());
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(NavigationTest, CaretMovesOnlyWhenItChanges)
{
    doc().SetCaret(0, nullptr);
    EXPECT_TRUE(d.other.heard.empty());
    doc().SetCaret(50, &d.grid);
    EXPECT_EQ(doc().GetOutline().cursor, 5);
    EXPECT_EQ(d.other.heard, (std::vector<HeardUpdate>{{&d.grid, caretMoved, nullptr}}));
}

// A set of n ids of items that exist (ids 1..n).
COutlineItemSet FirstIds(COutlinerDoc& doc, int n)
{
    // The fixture's five items count towards n; FillDoc adds to what is there, so the loop ends
    // once the count reaches n.
    while (doc.GetItemCount() < n)
        FillDoc(doc, {{0, "more"}});
    COutlineItemSet ids;
    for (int i = 1; i <= n; ++i)
        ids.insert(static_cast<std::uint32_t>(i));
    return ids;
}

TEST_F(NavigationTest, FortyNineItemsHintOneByOneFiftyHintTheSelectionOnce)
{
    doc().SelectItems(FirstIds(doc(), 49), nullptr);
    EXPECT_EQ(d.other.Count(itemSelection), 49u);
    EXPECT_EQ(d.other.Count(selectionChanged), 0u);
    d.ClearHeard();
    doc().ClearSelection(nullptr);
    EXPECT_EQ(d.other.Count(itemSelection), 49u);
    EXPECT_TRUE(doc().GetSelection().empty());

    // Fifty, some of them already selected: one whole-selection hint.
    doc().SelectItem(doc().GetItem(0), nullptr);
    d.ClearHeard();
    // Id 1 is already selected, so just 49 ids are new. The single hint shows that the limit of 50
    // does not count newly selected items.
    doc().SelectItems(FirstIds(doc(), 50), nullptr);
    EXPECT_EQ(d.other.Hints(), std::vector<std::uint32_t>{selectionChanged});
    EXPECT_EQ(doc().GetSelection().size(), 50u);
    d.ClearHeard();
    doc().ClearSelection(nullptr);
    EXPECT_EQ(d.other.Hints(), std::vector<std::uint32_t>{selectionChanged});
}

TEST_F(NavigationTest, SingleSelectionChanges)
{
    doc().SelectItem(doc().GetItem(2), &d.grid);
    EXPECT_TRUE(doc().GetSelection().Contains(3));
    doc().DeselectItemById(99, nullptr);   // not selected: nothing
    doc().DeselectItemById(3, nullptr);
    doc().DeselectItem(doc().GetItem(2), nullptr);  // not selected: removed anyway, hinted anyway
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemSelection, itemSelection, itemSelection}));
    EXPECT_EQ(d.other.heard[1].object, doc().GetItem(2));

    // Deselect all goes through the grid, which clears the document's selection.
    doc().SelectItem(doc().GetItem(0), nullptr);
    d.ClearHeard();
    doc().DeselectAll();
    EXPECT_EQ(d.grid.calls.back(), "DeselectAll");
    EXPECT_TRUE(doc().GetSelection().empty());
    // The one selected item is hinted first, as clearing fewer than 50 does, and selectionCleared
    // follows.
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemSelection, selectionCleared}));

    COutlinerDoc lonely;
    FillDoc(lonely, {{0, "a"}});
    lonely.SelectItem(lonely.GetItem(0), nullptr);
    lonely.DeselectAll();  // without a grid nothing happens
    EXPECT_EQ(lonely.GetSelection().size(), 1u);
}

// Steps a position forward by one byte until the end, noting each (item, in notes, offset).
std::vector<std::string> WalkForward(const COutlinerDoc& doc, FindPosition position)
{
    // The position is a copy, so the caller's stays put. It is noted before the step, which puts
    // the start in the list; "2t3" is item 2, text, offset 3. The limit of 100 ends the walk if a
    // step never reports the end.
    std::vector<std::string> steps;
    do
        steps.push_back(std::to_string(position.item) + (position.inNotes ? "n" : "t") + std::to_string(position.offset));
    while (!doc.StepSearchForward(position, 1) && steps.size() < 100);
    return steps;
}

TEST_F(NavigationTest, ForwardSearchWalksTextThenNotesAndStopsAtTheZoomEnd)
{
    FindPosition position;
    position.item = 2;
    position.offset = 3;
    position.searchNotes = true;
    DocState::Outline(doc()).zoomItem = 1;  // beta's branch: items 1 to 3
    // Gamma's text ends with offset 4 and its note with offset 1. The empty item 3 still gets one
    // stop in its text and one in its notes, both at 0. The walk ends there because delta lies
    // outside the branch.
    EXPECT_EQ(WalkForward(doc(), position),
              (std::vector<std::string>{"2t3", "2t4", "2n0", "2n1", "3t0", "3n0"}));

    position.searchNotes = false;
    EXPECT_EQ(WalkForward(doc(), position), (std::vector<std::string>{"2t3", "2t4", "3t0"}));

    // A match length moves past the whole match.
    position = FindPosition{};
    DocState::Outline(doc()).zoomItem = -1;
    EXPECT_FALSE(doc().StepSearchForward(position, 3));
    EXPECT_EQ(position.offset, 3);
}

TEST_F(NavigationTest, BackwardSearchWalksNotesEndToTextStartAndStopsAtTheFirstItem)
{
    FindPosition position;
    position.item = 2;
    position.offset = 1;
    position.inNotes = true;
    position.searchNotes = true;
    // Going back, a text or note is entered at its last byte, not past it: "n0" at offset 1 and
    // "alpha" at offset 4. The step from the first item's text start then reports the start.
    std::vector<std::string> steps;
    do
        steps.push_back(std::to_string(position.item) + (position.inNotes ? "n" : "t") + std::to_string(position.offset));
    while (!doc().StepSearchBackward(position) && steps.size() < 100);
    // Item 1 has an empty note: from gamma's text start straight to the end of beta's text.
    EXPECT_EQ(steps, (std::vector<std::string>{"2n1", "2n0", "2t4", "2t3", "2t2", "2t1", "2t0", "1t3", "1t2", "1t1",
                                               "1t0", "0n1", "0n0", "0t4", "0t3", "0t2", "0t1", "0t0"}));

    // Zoomed into beta: gamma (its first child) is the start.
    DocState::Outline(doc()).zoomItem = 1;
    position = FindPosition{2, 0, false, true};
    // The step would reach beta, the zoomed item itself, which is outside the backward range.
    EXPECT_TRUE(doc().StepSearchBackward(position));
}

TEST_F(NavigationTest, BackwardSearchNeverStopsInsideACharacter)
{
    // The scope makes the bytes count as UTF-8. The text has six: a at 0, é from 1 to 2, € from 3
    // to 5. From the end, 6, the steps are 3, 1 and 0; going back by single bytes would land on 5,
    // inside the €.
    CCodePageScope utf8(CP_UTF8);
    doc().GetItem(0)->SetText("a\xC3\xA9\xE2\x82\xAC");  // a, é (2 bytes), € (3 bytes)
    FindPosition position{0, 6, false, false};
    std::vector<int> offsets;
    while (!doc().StepSearchBackward(position))
        offsets.push_back(position.offset);
    EXPECT_EQ(offsets, (std::vector<int>{3, 1, 0}));
}

TEST_F(NavigationTest, GoingToAHiddenItemLeavesFilterAndZoomWithoutUndo)
{
    CItemFilter onlyGamma;
    onlyGamma.name = "Gamma";
    onlyGamma.SetText("gamma");
    COutline& outline = DocState::Outline(doc());
    outline.filters.AddFilter(onlyGamma);
    outline.activeFilter = 0;
    outline.previousFilter = -1;
    outline.zoomItem = 1;
    doc().SetPathName("/outlines/Plan.otl", false);
    DocState::Outline(doc()).SetCollapsed(*doc().GetItem(1), true);

    doc().GoToItemById(5, 2, &d.grid);  // delta: outside the zoom, hidden by the filter
    EXPECT_EQ(doc().GetOutline().zoomItem, -1);
    EXPECT_EQ(doc().GetOutline().activeFilter, -1);
    // The filter being left is not remembered as the previous one, as SetActiveFilter(-1) would
    // do.
    EXPECT_EQ(doc().GetOutline().previousFilter, -1);
    EXPECT_EQ(doc().GetTitle(), "Plan");
    EXPECT_EQ(doc().GetOutline().currentItem, 4);
    EXPECT_EQ(doc().GetOutline().cursor, 2);
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
    // Leaving the filter has no hint of its own here: zoomChanged comes once, then the pair for
    // the old and the new current item.
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{zoomChanged, currentItemChanged, currentItemChanged}));

    // Going to gamma reveals it: its collapsed parent opens.
    d.ClearHeard();
    doc().GoToItemByLink(MakeLink(kLinkTodo, 77), 0, nullptr);  // no item has that link: nothing
    EXPECT_TRUE(d.other.heard.empty());
    // Beta was collapsed in the setup, and going to delta left it so. Gamma lies under beta, so
    // beta is expanded first and its hint comes before the current-item pair.
    doc().GoToItemById(3, -1, nullptr);
    EXPECT_FALSE(doc().GetOutline().IsCollapsed(*doc().GetItem(1)));
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{collapseChanged, currentItemChanged, currentItemChanged}));
}

TEST_F(NavigationTest, EditPositionComesFromTheWindowsCaret)
{
    CFakeNotesView notes;
    doc().AddView(&notes);
    notes.selectionStart = 1;
    doc().SetCurrentItem(2, 3, nullptr);
    FindPosition position;
    // The asking view decides the source: the grid gives the outline's cursor, 3, and the notes
    // pane its own selection start, 1.
    doc().GetEditPosition(position, &d.grid);
    EXPECT_EQ(position.item, 2u);
    EXPECT_EQ(position.offset, 3);
    EXPECT_FALSE(position.inNotes);
    doc().GetEditPosition(position, &notes);
    EXPECT_EQ(position.offset, 1);
    EXPECT_TRUE(position.inNotes);
    // For another view the start of the item's text is used. The position still holds offset 1 in
    // the notes from the call before, so both fields must be overwritten.
    doc().GetEditPosition(position, &d.other);
    EXPECT_EQ(position.offset, 0);
    EXPECT_FALSE(position.inNotes);
}

TEST_F(NavigationTest, FoundTextIsShownInTheGridOrInTheNotes)
{
    CFakeNotesView notes;
    doc().AddView(&notes);
    doc().ShowFoundText(2, false, 1, 3);
    EXPECT_EQ(d.grid.calls, std::vector<std::string>{"SelectTextInItem(2,1,3)"});
    EXPECT_TRUE(notes.calls.empty());

    d.grid.calls.clear();
    doc().ShowFoundText(4, true, 0, 2);
    EXPECT_EQ(d.grid.calls, (std::vector<std::string>{"ClearTextSelection", "GoToItem(4)"}));
    EXPECT_EQ(notes.calls, std::vector<std::string>{"SelectText(0,2)"});
    EXPECT_EQ(doc().GetOutline().currentItem, 4);
}

TEST_F(NavigationTest, ReplacingTheFoundTextSelectsTheReplacement)
{
    // In the grid the match ends at the caret.
    doc().SetCurrentItem(0, 4, nullptr);  // "alph|a": match "lph"
    // With the caret at 4 and a match of 3 bytes, the match starts at 1. The replacement is five
    // long, so start 1 and length 5 are selected afterwards.
    doc().ReplaceFoundText(&d.grid, "lph", "LLLPH");
    EXPECT_EQ(doc().GetItem(0)->GetText(), "aLLLPHa");
    EXPECT_EQ(d.grid.calls, (std::vector<std::string>{"ClearTextSelection", "SelectTextInItem(0,1,5)"}));

    // In the notes pane the match starts at its selection.
    CFakeNotesView notes;
    doc().AddView(&notes);
    doc().SetCurrentItem(2, 0, nullptr);
    notes.selectionStart = 1;
    // The match starts at 1, so "n2" becomes "ntwo" and the notes caret ends behind the
    // replacement, at 1 + 3 = 4.
    doc().ReplaceFoundText(&notes, "2", "two");
    EXPECT_EQ(doc().GetItem(2)->GetNote(), "ntwo");
    EXPECT_EQ(doc().GetNotesCaret(), 4);
    EXPECT_EQ(notes.calls, std::vector<std::string>{"SelectText(1,3)"});
    // One action per replacement; the moves to items 0 and 2 add none.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
}

TEST_F(NavigationTest, ClipboardGetsUnicodeTextAndTheBranchMarkerBesideIt)
{
    CCodePageScope utf8(CP_UTF8);
    CFakeClipboard clipboard;
    CServicesScope services(nullptr, nullptr, &clipboard);

    EXPECT_TRUE(doc().SetClipboardText("caf\xC3\xA9", false));
    EXPECT_EQ(clipboard.unicodeText, u"caf\u00E9");
    EXPECT_TRUE(clipboard.formats.empty());

    EXPECT_TRUE(doc().SetClipboardText("x", true));
    ASSERT_EQ(clipboard.formats.size(), 1u);
    EXPECT_EQ(clipboard.formats[0].first, "TvkBranchCBFormat");
    EXPECT_EQ(clipboard.formats[0].second, std::string(2, '\0'));
    EXPECT_EQ(clipboard.unicodeText, u"x");

    // Indentation is relative to beta: its children get one tab, and the child without text still
    // gives a line. The marker from the call before is gone, since the new copy replaces it.
    doc().CopyItemsToClipboard(1, true);
    EXPECT_EQ(clipboard.unicodeText, u"beta\r\n\tgamma\r\n\t\r\n");
    EXPECT_TRUE(clipboard.formats.empty());

    // If the clipboard cannot be opened, the call fails and leaves the earlier contents in place.
    clipboard.canOpen = false;
    EXPECT_FALSE(doc().SetClipboardText("y", false));
    EXPECT_EQ(clipboard.unicodeText, u"beta\r\n\tgamma\r\n\t\r\n");
}

}  // namespace
