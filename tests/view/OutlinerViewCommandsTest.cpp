// The grid's commands on a real document (offscreen): keys of the grid's table, update rules, the item
// attribute and date commands, the sort and quick filter bookkeeping, the clipboard between outlines and
// the item drag by the bullet.

#include "AppSettings.h"
#include "CommandIds.h"
#include "ItemFilter.h"
#include "Keywords.h"
#include "OutlineGeometry.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "Profile.h"
#include "QtClipboard.h"
#include "StringTable.h"
#include "support/DocTestAccess.h"
#include "support/StatusRecorder.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// String table id of the undo name that a paste of items over a selection is expected to leave.
constexpr unsigned kInsertItems = 418;

// Runs commands on shown grids, by key or by id, and reads the result from the document. The
// helpers without a view argument act on the first opened view, so a second outline has to be
// driven through the reference Open returns.
class ViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application has to exist before the Qt clipboard is used below.
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
        SetClipboard(&clipboard);
        // The branch buffer and the system clipboard outlive a test, and what an earlier one
        // copied would change what pasting does and which commands are enabled.
        GetBranchBuffer().DeleteAllItems();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The views go first, while the clipboard and doc still exist. The clipboard is a member
        // of this fixture, so the global pointer has to be cleared before the fixture is
        // destroyed.
        views.clear();
        SetClipboard(nullptr);
        GetBranchBuffer().DeleteAllItems();
    }

    // Fills the outline and sets the caret before the grid is made, so the grid opens on a
    // finished state. The returned reference stays good when more views are opened, since the
    // vector holds pointers and only these are moved.
    COutlinerView& Open(COutlinerDoc& document, std::initializer_list<const char*> lines)
    {
        FillOutline(DocState::Outline(document), lines);
        DocState::Outline(document).currentItem = 0;
        DocState::Outline(document).cursor = 0;
        views.push_back(ShowTestGrid(document));
        return *views.back();
    }
    COutlinerView& Open(std::initializer_list<const char*> lines) { return Open(doc, lines); }
    COutlinerView& View() { return *views.front(); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&View(), key, modifiers); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
    // refused command still run.
    void Run(unsigned id) { ASSERT_TRUE(View().ExecuteCommand(id)) << id; }
    // False has two causes: the view does not know the command, or it knows it and has it
    // disabled.
    bool Enabled(COutlinerView& view, unsigned id)
    {
        CCmdUI ui(id);
        return view.UpdateCommand(ui) && ui.IsEnabled();
    }
    bool Enabled(unsigned id) { return Enabled(View(), id); }
    void SetCurrent(int item, int caret = 0) { doc.SetCurrentItem(item, caret, nullptr); }
    void Select(std::initializer_list<int> items, COutlinerDoc* document = nullptr)
    {
        // The document keeps its selection by item id, so the indexes the tests use are translated
        // here, as they stand at the time of the call.
        COutlinerDoc& d = document != nullptr ? *document : doc;
        COutlineItemSet ids;
        for (int i : items)
            ids.insert(d.GetItem(i)->GetId());
        d.SelectItems(ids, nullptr);
    }
    std::vector<int> Levels(const COutlinerDoc& d) const
    {
        std::vector<int> levels;
        for (int i = 0; i < d.GetItemCount(); ++i)
            levels.push_back(static_cast<int>(d.GetItem(i)->GetLevel()));
        return levels;
    }
    int AddFilter(CItemFilter filter)
    {
        // The name given by the caller is overwritten. The result is the index that
        // SetActiveFilter expects.
        filter.name = "f";
        return doc.AddFilter(filter);
    }

    COutlinePieces Pieces(COutlinerView& view, int item)
    {
        // Computes the positions in the item's row from the view's own columns and line metrics,
        // so the mouse tests do not depend on the font. The items come from the fixture's doc, so
        // the view has to be one opened on it.
        const int column = view.GetColumns().FindKind(ColumnKind::outline);
        return ComputeOutlinePieces(doc.GetOutline(), *doc.GetItem(item), view.GetLayout().RowOfItem(item),
                                    view.GetColumns()[static_cast<std::size_t>(column)].left,
                                    {view.GetLineHeight(), view.GetAvgCharWidth(), false});
    }
    // A point at a fraction of the item's first line (0 top, 1 bottom).
    int RowY(int item, double fraction)
    {
        COutlinerView& view = View();
        // Line tops count from the start of the outline; taking off the scroll position gives the
        // point in the window. With a line height of 20, a fraction of 0.8 lies 16 pixels below
        // the row's top.
        const int top = view.GetLayout().LineTop(view.GetLayout().FirstLineOfItem(item)) - view.ScrollY();
        return top + static_cast<int>(view.GetLineHeight() * fraction);
    }
    // Holds only for the present layout. After a move the same index may be another item at
    // another indent, so take the point anew before each drag.
    QPoint MarkerPoint(int item) { return {Pieces(View(), item).MarkerLeft() + 12, RowY(item, 0.5)}; }
    QPoint TextPoint(int item) { return {Pieces(View(), item).TextLeft() + 2, RowY(item, 0.5)}; }
    // Presses the item's bullet and drags it to the point.
    void Drag(int item, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        COutlinerView& view = View();
        // The modifiers go with the moves only. The press is sent without them and the release
        // passes just a point, so a copying drag has to be recognised while moving.
        const QPoint from = MarkerPoint(item);
        view.OnLButtonDown(from, Qt::NoModifier);
        view.OnMouseMove(to, modifiers);
        view.OnMouseMove(to, modifiers);
        view.OnLButtonUp(to);
    }

    // Each scope stands after the object it is given, so it ends before that object goes. The
    // views come last because they work on doc.
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CPromptScript prompt;
    CPromptScope promptScope{prompt};
    CQtClipboard clipboard;
    COutlinerDoc doc;
    std::vector<std::unique_ptr<COutlinerView>> views;
};

// ---- keys and structure ----

TEST_F(ViewCommandsTest, PriorityKeysSetEverySelectedItemInOneStep)
{
    Open({"a", "b", "c", "d"});
    Select({0, 1, 2});
    const int depth = doc.GetUndoMark();
    // Ctrl with a digit sets the priority of the whole selection as one undo step. Item 3 is not
    // selected and stays at 0.
    Key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetPriority(), 2);
    EXPECT_EQ(doc.GetItem(2)->GetPriority(), 2);
    EXPECT_EQ(doc.GetItem(3)->GetPriority(), 0);
    EXPECT_EQ(doc.GetUndoMark(), depth + 1);
    EXPECT_TRUE(doc.GetItem(0)->GetText() == "a");  // nothing typed
    // Without a selection the keys act on the current item.
    doc.ClearSelection(nullptr);
    SetCurrent(3);
    Key(Qt::Key_5, Qt::ControlModifier);
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(3)->GetPriority(), 0);
    // Three steps are taken back, newest first: the 0 and the 5 on item 3, then the 2 on the three
    // selected items. Moving the caret in between has made no step of its own.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(1)->GetPriority(), 0);
}

TEST_F(ViewCommandsTest, TabIndentsShiftTabOutdentsAndCtrlArrowsMove)
{
    Open({"a", "b", "\tb1", "c"});
    SetCurrent(1);
    // b goes under a, and its child goes along from level 1 to 2; only moving the whole branch
    // keeps the child below its parent.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 1, 2, 0}));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 0, 1, 0}));
    Key(Qt::Key_Down, Qt::ControlModifier);  // after c, with its child
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "c", "b", "b1"}));
    EXPECT_EQ(doc.GetOutline().currentItem, 2);
    // The first press brings b and its child back before c, the second before a.
    Key(Qt::Key_Up, Qt::ControlModifier);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b", "b1", "a", "c"}));
    Key(Qt::Key_Up, Qt::ControlModifier);  // first sibling: nothing
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b", "b1", "a", "c"}));
}

TEST_F(ViewCommandsTest, UnderAFilterIndentAndMoveSkipHiddenSiblings)
{
    COutlinerView& view = Open({"keep 1", "hidden", "keep 2"});
    CItemFilter filter;
    filter.SetText("keep");
    // With this filter only the two keep items have rows, so the shown sibling above keep 2 is
    // keep 1, although "hidden" lies between them in the outline.
    view.SetActiveFilter(AddFilter(filter));
    ASSERT_FALSE(view.GetLayout().IsLaidOut(1));
    SetCurrent(2);
    EXPECT_FALSE(Enabled(Cmd::indent));  // any filter
    EXPECT_TRUE(Enabled(Cmd::indentBranch));
    Run(Cmd::indentBranch);
    // Under the nearest shown sibling, as its last child.
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"keep 1", "keep 2", "hidden"}));
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 1, 0}));
    Run(Cmd::outdent);
    // The index of keep 2 has changed with the commands above, but its id has not. Ids were given
    // in the order of filling, so the third line has id 3.
    SetCurrent(doc.GetOutline().items.FindIndexById(3));
    Run(Cmd::moveUp);  // past the hidden one
    EXPECT_EQ(doc.GetItem(0)->GetText(), "keep 2");
}

// One outline is taken through several states, and the same commands are asked again after each
// change, so the order of the steps counts.
TEST_F(ViewCommandsTest, UpdateRules)
{
    COutlinerView& view = Open({"only", "\tchild", "\t\tleaf"});
    SetCurrent(0);
    EXPECT_FALSE(Enabled(Cmd::deleteItem));  // the one top item stays
    EXPECT_FALSE(Enabled(Cmd::cutBranch));
    EXPECT_TRUE(Enabled(Cmd::deleteChar));
    EXPECT_TRUE(Enabled(Cmd::collapseOne));  // has children, expanded
    EXPECT_FALSE(Enabled(Cmd::expandOne));
    EXPECT_FALSE(Enabled(Cmd::zoomOut));
    EXPECT_FALSE(Enabled(Cmd::editUndo));
    EXPECT_FALSE(Enabled(Cmd::editCopy));
    EXPECT_FALSE(Enabled(Cmd::pasteBranch));
    EXPECT_FALSE(Enabled(Cmd::sort));  // no sort dialog yet
    EXPECT_FALSE(Enabled(Cmd::itemDetails));
    SetCurrent(1);
    EXPECT_TRUE(Enabled(Cmd::deleteItem));
    EXPECT_TRUE(Enabled(Cmd::outdent));
    // Gives the undo command something to undo and the priority command something to show as
    // checked.
    doc.SetItemPriority(1, 3, nullptr);
    EXPECT_TRUE(Enabled(Cmd::editUndo));
    // The priority commands have consecutive ids, so priority 3 is two after the first.
    CCmdUI three(Cmd::priority1 + 2);
    view.UpdateCommand(three);
    EXPECT_TRUE(three.IsChecked());

    // A flat list shows items without their structure, so commands that would change it are off.
    // Deleting a branch stays possible for an item without children, because nothing unseen goes
    // with it.
    CItemFilter flat;
    flat.flat = true;
    view.SetActiveFilter(AddFilter(flat));
    SetCurrent(1);
    EXPECT_FALSE(Enabled(Cmd::indentBranch));
    EXPECT_FALSE(Enabled(Cmd::moveUp));
    EXPECT_FALSE(Enabled(Cmd::deleteBranch));  // has children in a flat list
    SetCurrent(2);
    EXPECT_TRUE(Enabled(Cmd::deleteBranch));
}

TEST_F(ViewCommandsTest, CollapseGoesToTheParentButNeverTheZoomRoot)
{
    Open({"a", "\tb", "\t\tc", "d"});
    SetCurrent(2);
    Run(Cmd::collapseOne);  // a leaf: its parent collapses and becomes current
    EXPECT_TRUE(doc.GetOutline().IsCollapsedAt(1));
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
    Run(Cmd::expandOne);
    // With b as the zoom root, collapsing from its child c would hide all there is to see, so the
    // command leaves b expanded.
    doc.SetZoom(1, nullptr);
    SetCurrent(2);
    Run(Cmd::collapseOne);
    EXPECT_FALSE(doc.GetOutline().IsCollapsedAt(1));
    SetCurrent(3);
    doc.SetZoom(-1, nullptr);
    SetCurrent(3);
    EXPECT_FALSE(Enabled(Cmd::collapseOne));  // a top-level leaf
}

TEST_F(ViewCommandsTest, ZoomInOutAndOff)
{
    Open({"a", "\tb", "\t\tc", "d"});
    DocState::Outline(doc).zoomItem = 1;  // as an outline saved zoomed opens
    // The zoom was written into the state past the document's methods, so the view has to be told
    // to lay out again.
    View().RelayoutAll();
    EXPECT_TRUE(Enabled(Cmd::zoomOff));
    Key(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    // A zoomItem of -1 means that there is no zoom.
    EXPECT_EQ(doc.GetOutline().zoomItem, -1);
    SetCurrent(2);
    Run(Cmd::zoomIn);  // a leaf: its parent
    EXPECT_EQ(doc.GetOutline().zoomItem, 1);
    // Each step out goes to the root's parent: from b at index 1 to a at 0, and from there to no
    // zoom.
    Run(Cmd::zoomOut);
    EXPECT_EQ(doc.GetOutline().zoomItem, 0);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);  // the old zoom root
    Run(Cmd::zoomOut);  // from a top-level root: off
    EXPECT_EQ(doc.GetOutline().zoomItem, -1);
    EXPECT_FALSE(Enabled(Cmd::zoomOut));
}

TEST_F(ViewCommandsTest, DeleteBranchKeepsTheRowsAboveTheWindowInPlace)
{
    std::vector<std::string> texts;
    COutlinerView& view = Open({"x"});
    // These items are added behind the view's back. Both the layout and the scroll range have to
    // be renewed by hand, or the view could not scroll as far as item 40.
    for (int i = 1; i < 60; ++i)
        AddItem(DocState::Outline(doc), "item " + std::to_string(i), 0);
    view.RelayoutAll();
    view.UpdateScrollSizes();
    SetCurrent(40);  // scrolls it into view
    // Item 30 becomes the current one because it is not among the items deleted, so it must still
    // be current afterwards.
    SetCurrent(30);
    const int scroll = view.ScrollY();
    // Makes sure that items 2 and 3 lie above the window; the scroll position checked below
    // depends on it.
    ASSERT_GT(scroll, 5 * view.GetLineHeight());
    Select({2, 3, 40});
    // The first row in the window is remembered by id, since its index drops by two when items 2
    // and 3 go.
    const std::uint32_t firstShown = doc.GetItem(view.GetLayout().ItemAtLine(view.GetLayout().LineAtY(scroll, true)))->GetId();
    Run(Cmd::deleteBranch);
    EXPECT_EQ(doc.GetItemCount(), 57);
    // Only the two deleted rows above the window move the scroll position. Item 40 lies further
    // down and counts for nothing here.
    EXPECT_EQ(view.ScrollY(), scroll - 2 * view.GetLineHeight());
    EXPECT_EQ(doc.GetItem(view.GetLayout().ItemAtLine(view.GetLayout().LineAtY(view.ScrollY(), true)))->GetId(), firstShown);
    EXPECT_EQ(doc.GetCurrentItem()->GetText(), "item 30");
    EXPECT_TRUE(doc.GetSelection().empty());
}

// ---- item attributes ----

TEST_F(ViewCommandsTest, DateCommandsGiveTheirDates)
{
    const auto date = [](int y, int m, int d) {
        COleDateTime value;
        value.SetDate(y, m, d);
        return value.GetValue();
    };
    // The day and the first day of the week are passed in, 0 for Sunday and 1 for Monday, so the
    // results depend on neither the clock nor the settings.
    struct Case {
        unsigned id;
        double today;
        int firstDay;
        double expected;
    };
    // The days are chosen at the edges: a leap day, the turn of the year, the last day of a month
    // and of a week. 6 March 2024 is a Wednesday; its week ends on Saturday the 9th when it starts
    // on Sunday, and on Sunday the 10th when it starts on Monday.
    const Case cases[] = {
        {32925, date(2024, 3, 1), 0, date(2024, 2, 29)},   // start: yesterday
        {32941, date(2024, 3, 1), 0, date(2024, 3, 1)},    // due: today
        {32937, date(2024, 12, 31), 0, date(2025, 1, 1)},  // completed: tomorrow
        {32929, date(2024, 1, 31), 0, date(2024, 1, 31)},  // end of month on its last day
        {32944, date(2024, 12, 15), 0, date(2024, 12, 31)},
        {32945, date(2024, 12, 15), 0, date(2025, 1, 1)},  // next month
        {32943, date(2024, 3, 6), 0, date(2024, 3, 9)},    // Wednesday, weeks from Sunday: Saturday
        {32928, date(2024, 3, 6), 1, date(2024, 3, 10)},   // weeks from Monday: Sunday
        {32928, date(2024, 3, 10), 1, date(2024, 3, 10)},  // on the Sunday itself
        {32939, date(2024, 3, 6), 0, 0.0},                 // no date
    };
    for (const Case& c : cases) {
        COleDateTime result;
        ASSERT_TRUE(COutlinerView::DateForCommand(c.id, COleDateTime(c.today), c.firstDay, result)) << c.id;
        EXPECT_EQ(result.GetValue(), c.expected) << c.id << " from " << c.today;
    }
    COleDateTime unused;
    // This command has no date of its own to give, so the function returns false and the result is
    // not looked at.
    EXPECT_FALSE(COutlinerView::DateForCommand(32930, COleDateTime(), 0, unused));  // the calendar
}

TEST_F(ViewCommandsTest, CompletedDateOnASelectionIsOneStep)
{
    // The clock stands at half past nine, while the date expected below has no time of day: the
    // command has to drop it.
    CFixedClockScope clock(COleDateTime(2024, 5, 10, 9, 30, 0));
    Open({"a", "b", "c"});
    for (int i = 0; i < 3; ++i)
        doc.SetItemTaskType(i, kItemTask, nullptr);
    Select({0, 2});
    // Read after the items were made tasks, since those calls are undo steps as well.
    const int depth = doc.GetUndoMark();
    Run(32936);  // completed today
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 100);
    EXPECT_EQ(doc.GetItem(2)->GetCompletedDate().GetValue(), COleDateTime(2024, 5, 10, 0, 0, 0).GetValue());
    EXPECT_EQ(doc.GetItem(1)->GetPercentComplete(), 0);
    EXPECT_EQ(doc.GetUndoMark(), depth + 1);
    // The one step holds both the percentage and the date of each item, so a single undo clears
    // the two together.
    doc.Undo();
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 0);
    EXPECT_EQ(doc.GetItem(0)->GetCompletedDate().GetValue(), 0.0);
}

TEST_F(ViewCommandsTest, CompletedTogglesByTheCurrentItem)
{
    Open({"a", "b"});
    doc.SetItemTaskType(0, kItemTask, nullptr);
    doc.SetItemTaskType(1, kItemTask, nullptr);
    doc.SetItemCompleted(0, true, nullptr);
    SetCurrent(0);
    Key(Qt::Key_F5);
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 0);
    Select({0, 1});
    SetCurrent(1);
    // The new state is taken from the current item and given to the whole selection, instead of
    // each item being toggled by itself.
    Key(Qt::Key_F5);  // the current item is incomplete: all become complete
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 100);
    EXPECT_EQ(doc.GetItem(1)->GetPercentComplete(), 100);
}

TEST_F(ViewCommandsTest, ToDoLinksRefuseNotesTooLongForTheHandheld)
{
    Open({"long", "short", "other"});
    // The two lengths lie on either side of the limit: a note of 4095 characters can still be
    // linked, one of 4096 cannot.
    doc.GetItem(0)->SetNote(std::string(4096, 'n'));
    doc.GetItem(2)->SetNote(std::string(4095, 'n'));
    SetCurrent(0);
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetLink(), kNoLink);
    ASSERT_EQ(prompt.asked, std::vector<unsigned>{243});

    // The refused item does not hold up the others. Items 1 and 2 are linked, and a single message
    // speaks for the whole selection.
    Select({0, 1, 2});
    Run(Cmd::linkWithToDo);
    EXPECT_EQ(doc.GetItem(0)->GetLink(), kNoLink);
    EXPECT_EQ(doc.GetItem(1)->GetLink(), 0xFFFFFEu);
    EXPECT_EQ(doc.GetItem(2)->GetLink(), 0xFFFFFEu);
    ASSERT_EQ(prompt.asked.size(), 2u);  // once for the selection
    EXPECT_NE(prompt.texts.back().find("1"), std::string::npos);
}

TEST_F(ViewCommandsTest, KeywordsRemoveAndTypeCommands)
{
    Open({"a", "b"});
    doc.SetItemKeywords(0, "x|y", nullptr);
    SetCurrent(0);
    // Removes all keywords of the item at once; the bar in "x|y" separates two of them.
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "");
    Select({0, 1});
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetType(), kItemTask);
    EXPECT_EQ(doc.GetItem(1)->GetType(), kItemTask);
}

TEST_F(ViewCommandsTest, InsertKeywordsAddsOrReplacesOnTheCurrentItemOrTheSelectionInOneStep)
{
    Open({"a", "b", "c"});
    EXPECT_FALSE(Enabled(Cmd::insertKeywords));  // no picker yet
    struct Answer {
        bool ok;
        std::vector<std::string> picked;
        bool replace;
    };
    Answer answer;
    int runs = 0;
    // The picker is set for the class, not for one view, and this one refers to local variables.
    // It has to be taken away again at the end of the test. Each run reads answer as it is then,
    // so the test changes the reply by assigning to it.
    COutlinerView::SetKeywordPicker([&](CKeywordSet& picked, bool& replace, QWidget*) {
        ++runs;
        picked.assign(answer.picked.begin(), answer.picked.end());
        replace = answer.replace;
        return answer.ok;
    });
    doc.SetItemKeywords(0, "mail", nullptr);
    doc.SetItemKeywords(1, "zeta", nullptr);
    SetCurrent(0);
    EXPECT_TRUE(Enabled(Cmd::insertKeywords));

    answer = {true, {"call", "Idea"}, false};
    Run(Cmd::insertKeywords);
    // The picked keywords join the one already there, in an order that ignores case: with plain
    // byte order "Idea" would come before "call".
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "call|Idea|mail");
    // The picker fills in its results and still reports a cancel, so the command must go by the
    // return value and leave both the item and the undo list alone.
    answer = {false, {"x"}, true};
    const int depth = doc.GetUndoMark();
    Run(Cmd::insertKeywords);
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "call|Idea|mail");
    EXPECT_EQ(doc.GetUndoMark(), depth);

    // With replace set, the keywords "zeta" and the list on item 0 are dropped, not added to. Item
    // 2 is not selected and keeps its empty list.
    answer = {true, {"home"}, true};
    Select({0, 1});
    Run(Cmd::insertKeywords);
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "home");
    EXPECT_EQ(doc.GetItem(1)->GetKeywords(), "home");
    EXPECT_EQ(doc.GetItem(2)->GetKeywords(), "");
    EXPECT_EQ(doc.GetUndoMark(), depth + 1);
    Run(Cmd::editUndo);
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "call|Idea|mail");
    EXPECT_EQ(doc.GetItem(1)->GetKeywords(), "zeta");
    EXPECT_EQ(runs, 3);
    COutlinerView::SetKeywordPicker({});
}

// ---- sort and quick filter ----

TEST_F(ViewCommandsTest, SortReadsCheckedProfileValuesAndWritesThemBack)
{
    COutlinerView& view = Open({"c", "a", "b"});
    // None of the three stored values is usable. The dialog has to see the defaults in their
    // place: key 0, second key 1 and scope 0.
    WriteProfileInt("Sort", "FirstSort", 42);  // not a key
    WriteProfileInt("Sort", "SecondSort", -3);
    WriteProfileInt("Sort", "SortScope", 7);
    COutlinerView::SortChoice seen;
    view.SetSortDialog([&](COutlinerView::SortChoice& choice) {
        // Keeps what the dialog was given before the choices are overwritten, so both directions
        // can be checked.
        seen = choice;
        choice.firstKey = 0;
        choice.firstDescending = true;
        choice.scope = 2;
        return true;
    });
    ASSERT_TRUE(Enabled(Cmd::sort));
    Run(Cmd::sort);
    EXPECT_EQ(seen.firstKey, 0);
    EXPECT_EQ(seen.secondKey, 1);
    EXPECT_EQ(seen.scope, 0);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"c", "b", "a"}));
    // The fallbacks passed here differ from the values expected, so an entry that was never
    // written fails the check too.
    EXPECT_EQ(GetProfileInt("Sort", "FirstSortDesc", 0), 1);
    EXPECT_EQ(GetProfileInt("Sort", "SortScope", 0), 2);
    EXPECT_EQ(GetProfileInt("Sort", "FirstSort", -1), 0);
}

TEST_F(ViewCommandsTest, QuickFilterIsAddedOnceThenReplaced)
{
    COutlinerView& view = Open({"apple", "pear", "apricot"});
    EXPECT_FALSE(Enabled(Cmd::quickFilter));  // no filter sheet yet
    std::vector<int> pages;
    std::vector<std::string> startTexts;
    std::string next = "ap";
    // The sheet gets the filter to edit and the page to open. It reads next at the time of the
    // call, so changing that variable changes what is typed on the following run.
    view.SetFilterSheet([&](CItemFilter& filter, int page) {
        pages.push_back(page);
        startTexts.push_back(filter.text);
        EXPECT_TRUE(filter.transient);
        filter.SetText(next);
        return true;
    });
    Key(Qt::Key_Q, Qt::AltModifier);
    // The filter is found by its fixed name, blanks included. The second run looks for that name
    // and replaces the filter, which is why the count stays at 1.
    const int index = doc.GetOutline().filters.FindByName(" <Quick Filter> ");
    ASSERT_GE(index, 0);
    EXPECT_EQ(doc.GetOutline().activeFilter, index);
    EXPECT_TRUE(doc.GetOutline().filters[index].transient);
    // "ap" is in apple and apricot but not in pear.
    EXPECT_EQ(view.GetLayout().rows.size(), 2u);

    next = "pear";
    // The header command works on the column its menu was opened for, which is set here in place
    // of a click.
    view.headerMenuColumn = 0;
    Run(Cmd::headerFilter);
    EXPECT_EQ(doc.GetOutline().filters.GetCount(), 1);
    EXPECT_EQ(startTexts.back(), "");  // without Shift the sheet starts empty
    EXPECT_EQ(view.GetLayout().rows.size(), 1u);
    EXPECT_EQ(pages, (std::vector<int>{0, 0}));
    EXPECT_EQ(COutlinerView::FilterPageForColumnKind(ColumnKind::keywords), 4);
    EXPECT_EQ(COutlinerView::FilterPageForColumnKind(ColumnKind::categoryIcon), 3);
    EXPECT_EQ(COutlinerView::FilterPageForColumnKind(ColumnKind::dueDate), 2);
}

// ---- clipboard ----

TEST_F(ViewCommandsTest, CopiedItemsPasteIntoAnotherOutlineWithTheirAttributes)
{
    Open({"a", "\ta1", "b"});
    doc.GetItem(1)->SetNote("note of a1");
    doc.SetItemDueDate(1, COleDateTime(45000.0), nullptr);
    Select({0, 1});
    Key(Qt::Key_C, Qt::ControlModifier);
    // The text has one line for each item, a tab for each level and CRLF at the end. Notes and
    // dates have no place in it and travel in the branch buffer.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\r\n\ta1\r\n");
    EXPECT_EQ(GetBranchBuffer().size(), 2u);

    COutlinerDoc other;
    COutlinerView& target = Open(other, {"x", "y"});
    other.SetCurrentItem(0, 0, nullptr);
    ASSERT_TRUE(Enabled(target, Cmd::editPaste));
    // Called on the view itself, because Run and Key would reach the first outline.
    target.ExecuteCommand(Cmd::editPaste);
    // The items go in after the current one, and a1 stays below a. The first of them becomes the
    // current item, and one undo takes back the whole paste.
    ASSERT_EQ(ItemTexts(other.GetOutline()), (std::vector<std::string>{"x", "a", "a1", "y"}));
    EXPECT_EQ(Levels(other), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(other.GetItem(2)->GetNote(), "note of a1");
    EXPECT_EQ(other.GetItem(2)->GetDueDate().GetValue(), 45000.0);
    EXPECT_EQ(other.GetOutline().currentItem, 1);
    other.Undo();
    EXPECT_EQ(other.GetItemCount(), 2);
}

TEST_F(ViewCommandsTest, ForeignTextPastesAsItemsAndAStaleMarkerIsNotTrusted)
{
    COutlinerView& view = Open({"first"});
    // Serves only to fill the branch buffer with something that differs from the text pasted
    // later.
    AddItem(DocState::Outline(doc), "buffer item", 0);
    view.RelayoutAll();
    Select({1});
    Run(Cmd::editCopy);
    doc.ClearSelection(nullptr);
    // Another program (or an older copy) leaves the marker beside text of its own.
    auto* data = new QMimeData;
    // The marker claims that the buffer belongs to this text, but the lines do not match what the
    // buffer holds. The paste must take the text, and without asking. The line break at the end
    // makes no fourth item.
    data->setText("one\ntwo\nthree\n");
    data->setData(ClipboardMimeType(kBranchClipboardFormat), QByteArray(2, '\0'));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    SetCurrent(0, 5);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"first", "one", "two", "three", "buffer item"}));
    EXPECT_TRUE(prompt.asked.empty());

    // Plain text into the text.
    QGuiApplication::clipboard()->setText("XY");
    // A text without a line break goes in at the caret: "fi", then "XY", then "rst".
    SetCurrent(0, 2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetText(), "fiXYrst");
}

TEST_F(ViewCommandsTest, AnInsertionRefusedAtTheTextLimitSaysWhyInTheStatusBar)
{
    CStatusRecorder status;
    Open({"short"});
    const auto typeText = [this](const char* text) {
        // Sends two characters in one key event, as an input method may do; keyClick sends a
        // single key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(&View(), &press);
    };
    struct Case {
        const char* what;
        std::size_t length;   // the item's text before
        int selected;         // characters selected at the start, 0 for none (the caret is at the end)
        std::function<void()> insert;
    };
    // Each insertion is one that does not fit. Two characters typed over one selected in a text of
    // 1000 would make 1001, three pasted would make 1002. A single key is refused at 999 already,
    // although pasted lines may come to exactly 1000.
    const Case cases[] = {
        {"a typed key", 999, 0, [&] { Key(Qt::Key_A); }},
        {"typing over a selection", 1000, 1, [&] { typeText("ab"); }},
        {"a pasted line", 999, 0, [&] { QGuiApplication::clipboard()->setText("yy"); Run(Cmd::editPaste); }},
        {"a line pasted over a selection", 1000, 1,
         [&] { QGuiApplication::clipboard()->setText("yyy"); Run(Cmd::editPaste); }},
        {"the date", 999, 0, [&] { Run(Cmd::insertDate); }},
        {"a line break", 999, 0, [&] { Run(Cmd::lineBreak); }},
    };
    for (const Case& c : cases) {
        const std::string full(c.length, 'x');
        // Written past the document's commands, so the view is laid out again before the caret is
        // placed.
        doc.GetItem(0)->SetText(full);
        View().RelayoutAll();
        SetCurrent(0, static_cast<int>(c.length));
        View().ClearTextSelection();
        if (c.selected > 0)
            View().SetTextSelection(0, c.selected);
        // Has to be emptied after the caret is set, so that only messages of the insertion itself
        // are compared.
        status.shown.clear();
        c.insert();
        // With a selection this shows more than the limit: the selected characters must not be
        // deleted when what should replace them is refused.
        EXPECT_EQ(doc.GetItem(0)->GetText(), full) << c.what;
        EXPECT_EQ(status.shown, (std::vector<std::string>{"Maximum text length reached."})) << c.what;
    }
    // An insertion that fits says nothing.
    doc.GetItem(0)->SetText("short");
    View().RelayoutAll();
    SetCurrent(0, 5);
    status.shown.clear();
    Key(Qt::Key_A);
    EXPECT_EQ(doc.GetItem(0)->GetText(), "shorta");
    EXPECT_TRUE(status.shown.empty());
}

TEST_F(ViewCommandsTest, LinesPastedPastTheTextLimitKeepWhatFitsAndSayWhy)
{
    CStatusRecorder status;
    Open({"first", "last"});
    const std::string fits(1000, 'f');
    struct Case {
        const char* what;
        std::string pasted;
        std::vector<std::string> items;  // the outline afterwards
        bool cut;
    };
    // Here a line too long is cut, not refused. 1200 characters become 1000, and the tab before a
    // line gives its level and does not count. é needs two bytes, so after 999 characters it would
    // end at 1001; it is left out whole and 999 remain.
    const Case cases[] = {
        {"a long line among others", "one\r\n" + std::string(1200, 'y') + "\r\n\t" + fits,
         {"first", "one", std::string(1000, 'y'), fits, "last"}, true},
        // A multibyte character that would straddle the limit goes whole.
        {"a cut inside a character", std::string(999, 'a') + "\xc3\xa9\nz", {"first", std::string(999, 'a'), "z", "last"},
         true},
        {"lines of exactly the limit", fits + "\r\n" + fits, {"first", fits, fits, "last"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outline is filled anew for each case, since the items pasted by the one before would
        // be in the comparison.
        DocState::Outline(doc).items.DeleteAllItems();
        FillOutline(DocState::Outline(doc), {"first", "last"});
        View().RelayoutAll();
        SetCurrent(0, 5);
        status.shown.clear();
        QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
        Run(Cmd::editPaste);
        EXPECT_EQ(ItemTexts(doc.GetOutline()), c.items);
        // One message however many lines were pasted, and none when they all fit exactly.
        EXPECT_EQ(status.shown, c.cut ? std::vector<std::string>{"Maximum text length reached."} : std::vector<std::string>{});
    }
}

TEST_F(ViewCommandsTest, TextMatchingTheBufferAsksBeforeDroppingTheAttributes)
{
    Open({"a", "b"});
    SetCurrent(0);
    Run(Cmd::copyBranch);  // text without the marker
    ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\r\n");
    SetCurrent(1);
    // The text equals what the buffer would give, but without the marker it is not known which is
    // meant, so the user is asked. The answers are used in turn: Cancel changes nothing, No takes
    // the branch and Yes the plain text.
    prompt.answers = {PromptAnswer::cancel, PromptAnswer::no, PromptAnswer::yes};
    Run(Cmd::editPaste);
    EXPECT_EQ(doc.GetItemCount(), 2);
    Run(Cmd::editPaste);  // No: the branch
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "a"}));
    SetCurrent(1, 1);
    Run(Cmd::editPaste);  // Yes: the text, one item per line
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "a", "a"}));
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{393, 393, 393}));
}

TEST_F(ViewCommandsTest, PasteOverSelectedBranchesIsOneInsertItemsStep)
{
    Open({"a", "b", "\tb1", "c"});
    SetCurrent(3);
    // With neither items nor text selected there is nothing to copy, so the buffer is filled by
    // the second call.
    Run(Cmd::editCopy);  // nothing selected, no text selected: nothing
    Select({3});
    Run(Cmd::editCopy);
    doc.ClearSelection(nullptr);
    Select({1, 2});
    // Deleting b with its child and inserting c must come to a single step; with two, one undo
    // would leave the outline without either.
    const int depth = doc.GetUndoMark();
    Run(Cmd::editPaste);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "c", "c"}));
    EXPECT_EQ(doc.GetUndoMark(), depth + 1);
    EXPECT_EQ(doc.GetUndoDescription(0), LoadString(kInsertItems));
    doc.Undo();
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "b1", "c"}));
}

TEST_F(ViewCommandsTest, PasteBranchNormalisesTheBufferLevels)
{
    Open({"a", "\tb", "\t\tc", "d"});
    // A buffer as copied from items at levels 2 and 0.
    Select({2, 3});
    // The buffer then holds c from level 2 and d from level 0. Pasted with those levels after a's
    // branch, c would have no parent directly above it.
    Run(Cmd::copyBranch);
    ASSERT_EQ(GetBranchBuffer().size(), 2u);
    doc.ClearSelection(nullptr);
    SetCurrent(0);
    Key(Qt::Key_Y, Qt::ControlModifier);
    const std::vector<int> levels = Levels(doc);
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_LE(levels[i], levels[i - 1] + 1) << i;
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "c", "c", "d", "d"}));
    // The pasted c stands behind the whole branch of a, at a's level 0, not at the 2 it was copied
    // from.
    EXPECT_EQ(levels[3], 0);
    // A second paste starts at the level of the then current item.
    SetCurrent(1);
    Run(Cmd::pasteBranch);
    // b is at level 1 and its branch ends at index 2, so the pasted c comes at index 3 with b's
    // level.
    EXPECT_EQ(doc.GetItem(3)->GetLevel(), 1u);
    EXPECT_EQ(doc.GetItem(3)->GetText(), "c");
}

TEST_F(ViewCommandsTest, CutTextAndCutBranch)
{
    Open({"hello", "b", "\tb1", "c"});
    SetCurrent(0, 0);
    // A selection inside the text makes the cut take characters and not the item.
    View().SetTextSelection(0, 2);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(doc.GetItem(0)->GetText(), "llo");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "he");
    SetCurrent(1);
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"llo", "c"}));
    // The item after the removed branch becomes the current one.
    EXPECT_EQ(doc.GetCurrentItem()->GetText(), "c");
    EXPECT_EQ(GetBranchBuffer().size(), 2u);
}

TEST_F(ViewCommandsTest, DroppedTextBecomesItemsAndMissesAreIgnored)
{
    COutlinerView& view = Open({"a", "b"});
    // The length is given because a string literal with a zero in it would otherwise end there.
    // The zero is dropped and the rest of the line kept, so "y" and "z" come together.
    EXPECT_TRUE(view.DropText(TextPoint(1), std::string("x\ny\0z", 5)));
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "x", "yz"}));
    // A point below the last row belongs to no item, so nothing is inserted. A text that is empty
    // once its zeros are dropped is refused in the same way.
    EXPECT_FALSE(view.DropText(QPoint(5, view.viewport()->height() - 2), "far below"));
    EXPECT_FALSE(view.DropText(TextPoint(0), std::string("\0", 1)));
    EXPECT_EQ(doc.GetItemCount(), 4);
}

// ---- dragging by the bullet ----

TEST_F(ViewCommandsTest, DraggingTheBulletMovesCopiesAndIndents)
{
    Open({"a", "\ta1", "b", "c"});
    // Into the lower third of b's row: after b, as its sibling.
    Drag(0, {MarkerPoint(0).x(), RowY(2, 0.8)});
    // a1 goes along with a, and the insertion point is reckoned so that both end up between b and
    // c.
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b", "a", "a1", "c"}));
    EXPECT_EQ(doc.GetCurrentItem()->GetText(), "a");
    EXPECT_EQ(View().GetEditMode(), EditMode::caret);

    // With Ctrl, into the middle of c's row: a copy as c's child.
    Drag(0, {MarkerPoint(0).x(), RowY(3, 0.5)}, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b", "a", "a1", "c", "b"}));
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 0, 1, 0, 1}));

    // Into its own branch: refused.
    Drag(1, {MarkerPoint(1).x(), RowY(2, 0.5)});
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b", "a", "a1", "c", "b"}));

    // Sideways by several levels: one level in.
    const int step = 4 * View().GetAvgCharWidth();
    Drag(3, {MarkerPoint(3).x() + 3 * step, RowY(3, 0.5)});
    // Three levels were asked for, but c can only go under its sibling a, which makes it level 1
    // next to a1. Its own child follows from 1 to 2.
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 0, 1, 1, 2}));
    // Back out by one level, with the branch.
    Drag(3, {MarkerPoint(3).x() - step, RowY(3, 0.5)});
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 0, 1, 0, 1}));
}

TEST_F(ViewCommandsTest, ADropLandsWhereItsLineIs)
{
    // The line under a whose child shows below it stands between a and a1: the drop goes there, as
    // a's first child, not after a's branch.
    Open({"a", "\ta1", "b", "c"});
    Drag(3, {MarkerPoint(3).x(), RowY(0, 0.8)});
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "c", "a1", "b"}));
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 1, 1, 0}));
    // Sideways drift while dragging down changes nothing of where it lands.
    Drag(3, {MarkerPoint(3).x() + 4 * View().GetAvgCharWidth(), RowY(1, 0.2)});
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", "c", "a1"}));
    EXPECT_EQ(Levels(doc), (std::vector<int>{0, 1, 1, 1}));
}

}  // namespace

TEST_F(ViewCommandsTest, PreferenceCommandsOpenTheSheetOnTheirPageOnceItIsSet)
{
    COutlinerView& view = Open({"a", "b"});
    // Without an opener there is nothing the commands could show, so they are disabled.
    for (unsigned id : {Cmd::editColors, Cmd::editCategories, Cmd::editViews})
        EXPECT_FALSE(Enabled(id)) << id;
    std::vector<int> pages;
    // Set for the class and referring to local variables, so it is taken away again before they
    // go. It is given the view as the parent for the sheet, and the document that view shows.
    COutlinerView::SetPreferencesOpener([&](COutlinerDoc& opened, int page, QWidget* parent) {
        EXPECT_EQ(&opened, &doc);
        EXPECT_EQ(parent, &view);
        pages.push_back(page);
    });
    for (unsigned id : {Cmd::editColors, Cmd::editCategories, Cmd::editViews}) {
        EXPECT_TRUE(Enabled(id)) << id;
        Run(id);
    }
    COutlinerView::SetPreferencesOpener({});
    // In the order the commands were run: colors on page 5, categories on 3 and views on 4.
    EXPECT_EQ(pages, (std::vector<int>{5, 3, 4}));
}
