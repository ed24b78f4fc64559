// The in-place cells on a real view and document (offscreen): presses open the cell of the column, keys
// walk a row, values go back through the document as undo steps, and a cell never writes to an item it
// was not opened on.

#include "AppSettings.h"
#include "CellEditors.h"
#include "CommandIds.h"
#include "CommandTarget.h"
#include "ColumnDelegate.h"
#include "GridHost.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "support/DocTestAccess.h"
#include "ViewTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include <memory>

namespace {

// A command of the frame around the grid, as the shell offers it: an action named after the command in the
// grid's window, counting its runs.
struct FrameCommand {
    FrameCommand(QWidget& grid, unsigned id) : action(grid.window())
    {
        action.setObjectName(QStringLiteral("command%1").arg(id));
        QObject::connect(&action, &QAction::triggered, [this] { ++runs; });
    }
    QAction action;
    int runs = 0;
};

class CellEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
        CCategoryList categories;
        categories.SetName(0, "Unfiled", false);
        categories.SetName(1, "personal", false);
        categories.SetName(2, "Business", false);
        categories.SetName(3, "Alpha", false);
        DocState::Outline(doc).items.SetCategories(categories);
    }
    void TearDown() override { view.reset(); }

    // Items as tasks, and the columns by kind (widths fixed).
    COutlinerView& Open(std::initializer_list<const char*> lines, std::initializer_list<int> kinds)
    {
        view = OpenTaskGrid(doc, lines, kinds, 90);
        return *view;
    }
    QPoint CellPoint(int item, int kind)
    {
        const int column = view->GetColumns().FindKind(kind);
        const CGridRect cell = view->CellRect(item, column);
        return {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2};
    }
    void Press(int item, int kind) { QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(item, kind)); }
    void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    CCellEditors& Cells() { return view->GetCellEditors(); }
    static COleDateTime Day(int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); }

    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

TEST_F(CellEditorsTest, RowWalkWritesEachCellAsOneUndoStep)
{
    Open({"first", "second"}, {ColumnKind::outline, ColumnKind::dueDate, ColumnKind::priority, ColumnKind::category});
    Press(1, ColumnKind::dueDate);
    ASSERT_EQ(view->GetEditMode(), EditMode::dueDateCell);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
    EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(GetGridHost().lastTable, 164u);
    EXPECT_FALSE(Cells().date->check->isChecked());  // no date yet
    Cells().date->check->setChecked(true);
    Cells().date->edit->setDate(QDate(2026, 3, 14));

    KeyToFocus(Qt::Key_Tab);
    EXPECT_EQ(doc.GetItem(1)->GetDueDate(), Day(2026, 3, 14));
    ASSERT_EQ(view->GetEditMode(), EditMode::priorityList);
    for (int i = 0; i < 3; ++i)
        KeyToFocus(Qt::Key_Down);  // a closed list writes each choice at once
    EXPECT_EQ(doc.GetItem(1)->GetPriority(), 3);

    KeyToFocus(Qt::Key_Tab);
    ASSERT_EQ(view->GetEditMode(), EditMode::categoryList);
    // Sorted without regard to case, the unnamed slot 0 last.
    QComboBox* list = Cells().category;
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "Alpha");
    EXPECT_EQ(list->itemText(1), "Business");
    EXPECT_EQ(list->itemText(2), "personal");
    EXPECT_EQ(list->itemText(3), "Unfiled");
    KeyToFocus(Qt::Key_Up);  // from "Unfiled" (slot 0) up to "personal"
    KeyToFocus(Qt::Key_Up);
    EXPECT_EQ(doc.GetItem(1)->GetCategory(), 2);

    // Past the last cell the walk reaches the text: caret editing again, keys back to the grid.
    KeyToFocus(Qt::Key_Tab);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    EXPECT_EQ(GetGridHost().lastTable, 128u);
    EXPECT_EQ(doc.GetItem(1)->GetPriority(), 3);
    // Every choice is its own undo step: the date, priorities 1, 2, 3, categories "personal", "Business".
    EXPECT_EQ(doc.GetUndoStack().GetSize(), 6);
    doc.Undo();
    EXPECT_EQ(doc.GetItem(1)->GetCategory(), 1);
}

TEST_F(CellEditorsTest, AltArrowsLeaveTheTextForTheRowsCellsAndComeBack)
{
    Open({"first", "second"}, {ColumnKind::outline, ColumnKind::note, ColumnKind::priority, ColumnKind::dueDate});
    Press(1, ColumnKind::outline);
    ASSERT_EQ(view->GetEditMode(), EditMode::caret);
    view->SetTextSelection(0, 3);

    // Alt+Right from the text: the next editable cell of the row (the note column opens nothing).
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(view->GetEditMode(), EditMode::priorityList);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
    EXPECT_EQ(view->GetSelStart(), -1);  // the text selection went with the caret
    KeyToFocus(Qt::Key_Down);
    KeyToFocus(Qt::Key_Down);
    EXPECT_EQ(doc.GetItem(1)->GetPriority(), 2);

    // Alt+Left from the cell goes back to the text, keeping the choice.
    KeyToFocus(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    EXPECT_EQ(doc.GetItem(1)->GetPriority(), 2);
    EXPECT_EQ(doc.GetItem(1)->GetText(), "second");  // the keys typed nothing

    // Alt+Left from the text walks backward and wraps to the row's last cell.
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::dueDateCell);
    // Past the last cell the walk ends in the text again.
    KeyToFocus(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
}

struct WalkCase {
    std::vector<int> kinds;
    int startKind;   // the cell that is open
    bool backward;
    bool simpleItem;  // the item became simple while its cell was open
    int expectedMode;
};

TEST_F(CellEditorsTest, TabWalkOverColumnLayouts)
{
    using K = std::vector<int>;
    const WalkCase cases[] = {
        {K{ColumnKind::outline, ColumnKind::dueDate, ColumnKind::priority}, ColumnKind::dueDate, false, false, EditMode::priorityList},
        {K{ColumnKind::outline, ColumnKind::dueDate, ColumnKind::priority}, ColumnKind::priority, false, false, EditMode::caret},
        // Backward from the first cell wraps to the last column.
        {K{ColumnKind::dueDate, ColumnKind::outline, ColumnKind::note, ColumnKind::priority}, ColumnKind::dueDate, true, false, EditMode::priorityList},
        // Columns that open nothing are stepped over.
        {K{ColumnKind::outline, ColumnKind::note, ColumnKind::created, ColumnKind::startDate}, ColumnKind::startDate, true, false, EditMode::caret},
        {K{ColumnKind::priority, ColumnKind::note, ColumnKind::percent, ColumnKind::outline}, ColumnKind::priority, false, false, EditMode::percentBox},
        // No editable cell left and no outline column: the walk stops after one turn.
        {K{ColumnKind::dueDate, ColumnKind::note, ColumnKind::created}, ColumnKind::dueDate, false, true, EditMode::caret},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start kind " << c.startKind << " backward " << c.backward);
        view.reset();
        DocState::Outline(doc).items.DeleteAllItems();
        COutlinerView& v = Open({"item"}, {});
        COutlineColumns columns;
        int n = 0;
        for (int kind : c.kinds)
            columns.SetColumn(n++, kind, 90);
        DocState::Outline(doc).viewDefs.GetCurrentView().columns = columns;
        v.BuildHeaderColumns();
        v.RelayoutAll();
        Press(0, c.startKind);
        ASSERT_NE(v.GetEditMode(), EditMode::caret);
        if (c.simpleItem)
            doc.GetItem(0)->SetType(kItemSimple);
        v.MoveToAdjacentCell(!c.backward);
        EXPECT_EQ(v.GetEditMode(), c.expectedMode);
        v.CommitCell();
    }
}

// Every kind in one table: whether its cell may be edited for a task and for a simple item, what a press
// on the cell starts while the button is down, and what one step of the walk from the task's text opens.
struct KindCase {
    int kind;
    bool editsTask;
    bool editsSimple;
    int pressTask;
    int pressSimple;
    int walkTask;
};

TEST_F(CellEditorsTest, EditRulePressAndWalkOfEveryKind)
{
    using namespace EditMode;
    const KindCase cases[] = {
        {ColumnKind::startDate, true, false, startDateCell, caret, startDateCell},
        {ColumnKind::dueDate, true, false, dueDateCell, caret, dueDateCell},
        {ColumnKind::completedDate, true, false, completedDateCell, caret, completedDateCell},
        {ColumnKind::status, true, false, percentDrag, caret, caret},
        {ColumnKind::percent, true, false, percentBox, caret, percentBox},
        {ColumnKind::priority, true, true, priorityList, priorityList, priorityList},
        {ColumnKind::category, true, true, categoryList, categoryList, categoryList},
        {ColumnKind::note, false, false, caret, caret, caret},
        {ColumnKind::linked, false, false, caret, caret, caret},
        {ColumnKind::itemNumber, false, false, gutterDrag, gutterDrag, caret},
        {ColumnKind::outline, true, true, textDrag, textDrag, caret},
        {ColumnKind::created, false, false, caret, caret, caret},
        {ColumnKind::daysUntilDue, false, false, caret, caret, caret},
        {ColumnKind::contact, true, true, contactList, contactList, contactList},
        {ColumnKind::keywords, false, false, caret, caret, caret},
        {ColumnKind::categoryIcon, false, false, caret, caret, caret},
        {ColumnKind::keywordIcons, false, false, caret, caret, caret},
        {ColumnKind::custom, true, true, customBox, customBox, customBox},
    };
    for (int kind = 0; kind < ColumnKind::count; ++kind) {
        ASSERT_LT(static_cast<std::size_t>(kind), std::size(cases)) << "no row for kind " << kind;
        const KindCase& c = cases[kind];
        ASSERT_EQ(c.kind, kind);
        SCOPED_TRACE(::testing::Message() << "kind " << kind);
        view.reset();
        DocState::Outline(doc).items.DeleteAllItems();
        COutlinerView& v = Open({"task", "simple"}, {});
        COutlineColumns columns;
        columns.SetColumn(0, ColumnKind::outline, 300);
        if (kind != ColumnKind::outline)
            columns.SetColumn(1, kind, 90);
        DocState::Outline(doc).viewDefs.GetCurrentView().columns = columns;
        doc.GetItem(1)->SetType(kItemSimple);
        v.BuildHeaderColumns();
        v.RelayoutAll();

        const CColumnDelegate& column = GetColumnDelegate(kind);
        ASSERT_EQ(column.kind, kind);  // the table of delegates goes in the kinds' order
        EXPECT_EQ(column.CanEdit(doc, 0), c.editsTask);
        EXPECT_EQ(column.CanEdit(doc, 1), c.editsSimple);
        for (int item : {0, 1}) {
            const QPoint point = CellPoint(item, kind);
            QTest::mousePress(v.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            EXPECT_EQ(v.GetEditMode(), item == 0 ? c.pressTask : c.pressSimple) << "press on item " << item;
            QTest::mouseRelease(v.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            v.CommitCell();
        }

        Press(0, ColumnKind::outline);
        ASSERT_EQ(v.GetEditMode(), caret);
        ASSERT_EQ(doc.GetOutline().currentItem, 0);
        v.MoveToAdjacentCell(true);
        EXPECT_EQ(v.GetEditMode(), c.walkTask);
        v.CommitCell();
    }
}

TEST_F(CellEditorsTest, CellWritesOnlyToTheItemItWasOpenedOn)
{
    Open({"a", "b", "c"}, {ColumnKind::outline, ColumnKind::dueDate, ColumnKind::priority});
    // A date cell whose item is gone by the time it commits drops its value.
    Press(1, ColumnKind::dueDate);
    ASSERT_EQ(view->GetEditMode(), EditMode::dueDateCell);
    Cells().date->check->setChecked(true);
    Cells().date->edit->setDate(QDate(2026, 1, 2));
    doc.DeleteItems(1, false, nullptr);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    for (int i = 0; i < doc.GetItemCount(); ++i)
        EXPECT_TRUE(doc.GetItem(i)->GetDueDate().IsZero()) << i;
}

TEST_F(CellEditorsTest, PercentAndCustomBoxesClampAndRound)
{
    Open({"task"}, {ColumnKind::outline, ColumnKind::percent, ColumnKind::custom});
    Press(0, ColumnKind::percent);
    ASSERT_EQ(view->GetEditMode(), EditMode::percentBox);
    QTest::keyClicks(QApplication::focusWidget(), "999");
    KeyToFocus(Qt::Key_Return);  // Enter moves on to the custom box
    EXPECT_LE(doc.GetItem(0)->GetPercentComplete(), 100);
    EXPECT_GT(doc.GetItem(0)->GetPercentComplete(), 0);
    ASSERT_EQ(view->GetEditMode(), EditMode::customBox);

    const struct {
        double value;
        std::int32_t hundredths;
    } values[] = {{12.34, 1234}, {-0.5, -50}, {0.01, 1}, {-7.25, -725}};
    for (const auto& v : values) {
        Cells().custom->setValue(v.value);
        view->CommitCell();
        EXPECT_EQ(doc.GetItem(0)->GetCustom1(), v.hundredths) << v.value;
        Press(0, ColumnKind::custom);
    }
}

TEST_F(CellEditorsTest, EscapeLeavesTheCellOpenAndThePressElsewhereCommits)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::priority, ColumnKind::completedDate});
    Press(0, ColumnKind::priority);
    KeyToFocus(Qt::Key_Down);
    KeyToFocus(Qt::Key_Escape);
    EXPECT_EQ(view->GetEditMode(), EditMode::priorityList);
    EXPECT_EQ(doc.GetItem(0)->GetPriority(), 1);
    Press(1, ColumnKind::outline);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);

    // A completed date set to the day it already has records nothing.
    doc.SetItemCompletedDate(1, Day(2025, 5, 6), nullptr);
    const int depth = doc.GetUndoStack().GetSize();
    Press(1, ColumnKind::completedDate);
    ASSERT_EQ(view->GetEditMode(), EditMode::completedDateCell);
    EXPECT_TRUE(Cells().date->check->isChecked());
    view->CommitCell();
    EXPECT_EQ(doc.GetUndoStack().GetSize(), depth);
    // Clearing the box stores "no date".
    Press(1, ColumnKind::completedDate);
    Cells().date->check->setChecked(false);
    view->CommitCell();
    EXPECT_TRUE(doc.GetItem(1)->GetCompletedDate().IsZero());
}

TEST_F(CellEditorsTest, CalendarPickSetsEverySelectedItemInOneStep)
{
    Open({"a", "b", "c", "d"}, {ColumnKind::outline, ColumnKind::startDate});
    COutlineItemSet ids;
    for (int i : {0, 2, 3})
        ids.insert(doc.GetItem(i)->GetId());
    doc.SelectItems(ids, nullptr);
    const int depth = doc.GetUndoStack().GetSize();
    view->calendarPoint = QPoint(850, 250);  // near the corner: moved inside the client area
    view->ShowCalendar(COleDateTime(0.0), EditMode::startCalendar);
    ASSERT_EQ(view->GetEditMode(), EditMode::startCalendar);
    const QRect shown = Cells().calendar->geometry();
    EXPECT_TRUE(view->viewport()->rect().contains(shown) || shown.left() == 0 || shown.top() == 0);
    emit Cells().calendar->clicked(QDate(2026, 7, 1));
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    for (int i : {0, 2, 3})
        EXPECT_EQ(doc.GetItem(i)->GetStartDate(), Day(2026, 7, 1)) << i;
    EXPECT_TRUE(doc.GetItem(1)->GetStartDate().IsZero());
    EXPECT_EQ(doc.GetUndoStack().GetSize(), depth + 1);
}

// Keys with Alt or Ctrl are commands, never characters: in no cell do they change the value. A key the
// grid has a command for commits the cell and runs it; any other does nothing and leaves the cell open.
TEST_F(CellEditorsTest, CommandKeysNeverTypeIntoACell)
{
    struct CellCase {
        const char* what;
        int kind;
        std::function<std::string(const COutlineItem&)> value;
    };
    const auto date = [](const COleDateTime& d) { return std::to_string(static_cast<double>(d)); };
    const CellCase cells[] = {
        {"no due date", ColumnKind::dueDate, [&](const COutlineItem& i) { return date(i.GetDueDate()); }},
        {"a start date", ColumnKind::startDate, [&](const COutlineItem& i) { return date(i.GetStartDate()); }},
        {"percent", ColumnKind::percent, [](const COutlineItem& i) { return std::to_string(i.GetPercentComplete()); }},
        {"custom", ColumnKind::custom, [](const COutlineItem& i) { return std::to_string(i.GetCustom1()); }},
        {"priority", ColumnKind::priority, [](const COutlineItem& i) { return std::to_string(i.GetPriority()); }},
        {"category", ColumnKind::category, [](const COutlineItem& i) { return std::to_string(i.GetCategory()); }},
        {"contact", ColumnKind::contact, [](const COutlineItem& i) { return i.GetContact(); }},
    };
    struct KeyCase {
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        bool command;  // the grid has a command for the first key
    };
    // Alt+1 and Alt+0 are Collapse All and Expand All, and "10" a month; Ctrl+U is Replace, a command the
    // frame answers, and "u" would pick "Unfiled" in the category list; Ctrl+Alt+3 is no command at all.
    const KeyCase keys[] = {{{{Qt::Key_1, Qt::AltModifier}, {Qt::Key_0, Qt::AltModifier}}, true},
                            {{{Qt::Key_U, Qt::ControlModifier}}, true},
                            {{{Qt::Key_3, Qt::ControlModifier | Qt::AltModifier}}, false}};
    Open({"task", "other"}, {ColumnKind::outline, ColumnKind::startDate, ColumnKind::dueDate, ColumnKind::percent,
                             ColumnKind::custom, ColumnKind::priority, ColumnKind::category, ColumnKind::contact});
    const FrameCommand replace(*view, Cmd::replace);
    for (const CellCase& cell : cells) {
        for (const KeyCase& key : keys) {
            SCOPED_TRACE(::testing::Message() << cell.what << ", key " << key.keys[0].first << " modifiers "
                                              << key.keys[0].second);
            COutlineItem& item = *doc.GetItem(0);
            item.SetStartDate(Day(2026, 3, 14));
            item.SetDueDate(COleDateTime(0.0));
            item.SetPercentComplete(40);
            item.SetCustom1(1234);
            item.SetPriority(2);
            item.SetCategory(1);
            item.SetContact("Zoe");
            view->RelayoutAll();
            const std::string before = cell.value(item);
            Press(1, ColumnKind::outline);
            Press(0, cell.kind);
            ASSERT_NE(view->GetEditMode(), EditMode::caret);
            const int depth = doc.GetUndoStack().GetSize();
            KeyToFocus(key.keys[0].first, key.keys[0].second);
            EXPECT_EQ(view->GetEditMode() == EditMode::caret, key.command);
            for (std::size_t k = 1; k < key.keys.size(); ++k)
                KeyToFocus(key.keys[k].first, key.keys[k].second);
            view->CommitCell();
            EXPECT_EQ(cell.value(*doc.GetItem(0)), before);
            if (!key.command) {
                EXPECT_EQ(doc.GetUndoStack().GetSize(), depth);  // the commands record steps of their own
            }
            EXPECT_EQ(doc.GetItem(0)->GetText(), "task");
        }
    }

    EXPECT_EQ(replace.runs, static_cast<int>(std::size(cells)));

    // What the control does with a key itself stays: select all and paste in the custom box.
    QGuiApplication::clipboard()->setText("56.78");
    Press(0, ColumnKind::custom);
    KeyToFocus(Qt::Key_A, Qt::ControlModifier);
    KeyToFocus(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::customBox);
    // A command commits what the cell holds before it runs (Ctrl+4: priority 4).
    KeyToFocus(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_EQ(doc.GetItem(0)->GetCustom1(), 5678);
    EXPECT_EQ(doc.GetItem(0)->GetPriority(), 4);
}

// The keys this platform binds to editing in a line edit that are also commands of the grid (X11 binds
// Ctrl+U to deleting the line and Ctrl+K to deleting to its end; the Windows scheme binds Ctrl+Y to redo),
// and Ctrl+U and Ctrl+K whatever the platform does with them. In the contact list and the percent box, with
// an edit to redo and the caret inside the text, none of them changes what the cell stores; the grid's edit
// keys (copy, cut, paste, select all, undo) stay the cell's own.
TEST_F(CellEditorsTest, APlatformEditingKeyOfAGridCommandNeverEditsACell)
{
    std::vector<QKeyCombination> own;
    for (unsigned id : {Cmd::editCopy, Cmd::editCut, Cmd::editPaste, Cmd::editSelectAll, Cmd::editUndo})
        for (const std::string& text : GetAcceleratorTable(Accel::grid).KeysOf(id))
            own.push_back(QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText)[0]);
    std::vector<QKeyCombination> commands;
    for (const auto& [text, id] : GetAcceleratorTable(Accel::grid).keys) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
        if (sequence.count() == 1 && std::find(own.begin(), own.end(), sequence[0]) == own.end())
            commands.push_back(sequence[0]);
    }
    std::vector<QKeyCombination> keys = {QKeyCombination(Qt::ControlModifier, Qt::Key_U),
                                         QKeyCombination(Qt::ControlModifier, Qt::Key_K)};
    for (QKeySequence::StandardKey editing :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        for (const QKeySequence& binding : QKeySequence::keyBindings(editing)) {
            const QKeyCombination key = binding[0];
            const bool command = (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
            if (binding.count() == 1 && command && std::find(commands.begin(), commands.end(), key) != commands.end() &&
                std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    }

    Open({"task", "other"}, {ColumnKind::outline, ColumnKind::percent, ColumnKind::contact});
    const FrameCommand replace(*view, Cmd::replace);
    struct CellCase {
        int kind;
        const char* typed;
        std::function<std::string(const COutlineItem&)> value;
    };
    const CellCase cells[] = {
        {ColumnKind::contact, "x", [](const COutlineItem& i) { return i.GetContact(); }},
        {ColumnKind::percent, "7", [](const COutlineItem& i) { return std::to_string(i.GetPercentComplete()); }},
    };
    for (const QKeyCombination key : keys) {
        for (const CellCase& cell : cells) {
            SCOPED_TRACE(::testing::Message() << QKeySequence(key).toString().toStdString() << " in kind " << cell.kind);
            COutlineItem& item = *doc.GetItem(0);
            item.SetContact("Zoe");
            item.SetPercentComplete(40);
            const std::string before = cell.value(item);
            Press(1, ColumnKind::outline);
            Press(0, cell.kind);
            ASSERT_NE(view->GetEditMode(), EditMode::caret);
            // The cell's own edit and its own undo leave something to redo; the caret goes inside the text.
            QTest::keyClicks(QApplication::focusWidget(), cell.typed);
            KeyToFocus(Qt::Key_Z, Qt::ControlModifier);
            KeyToFocus(Qt::Key_End);
            KeyToFocus(Qt::Key_Left);
            const int runs = replace.runs;
            KeyToFocus(key.key(), key.keyboardModifiers());
            if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_U)) {
                EXPECT_EQ(replace.runs, runs + 1);
                EXPECT_EQ(view->GetEditMode(), EditMode::caret);  // committed before the command ran
            }
            if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
                EXPECT_EQ(view->GetEditMode(), EditMode::caret);
            }
            view->CommitCell();
            EXPECT_EQ(cell.value(*doc.GetItem(0)), before);
        }
    }
}

TEST_F(CellEditorsTest, PressesOpenNothingWhereTheFieldIsNotEditable)
{
    Open({"simple", "task"}, {ColumnKind::outline, ColumnKind::dueDate, ColumnKind::percent, ColumnKind::custom});
    doc.GetItem(0)->SetType(kItemSimple);
    view->RelayoutAll();
    Press(0, ColumnKind::dueDate);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    Press(0, ColumnKind::percent);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    Press(1, ColumnKind::percent);
    EXPECT_EQ(view->GetEditMode(), EditMode::percentBox);
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
}

}  // namespace
