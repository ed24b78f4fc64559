// Where the keys go when an outline window comes forward: to the pane of that outline the user last
// worked in, whichever way the window came forward, so that typing, Ctrl+S and the menus act there.

#include "AppTestSupport.h"

#include "AppSettings.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "MainFrame.h"
#include "NotesEditView.h"
#include "OutlineTabWnd.h"
#include "OutlineTree.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "OutlinesBar.h"
#include "TarvikUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives the real main window with synthetic input. Press and Type send keys to the window rather
// than to a pane, so a test can only pass if the focus is where the program put it. Each input
// helper pumps events afterwards, so queued activation and focus changes have settled before the
// next check.
class ActivationFocus : public CAppFixture {
protected:
    // The program with its main window active and the outlines open, each in its own maximized window.
    void StartWith(const std::vector<std::string>& paths)
    {
        // Three top-level items, with a note on the first only: tests count on index 2 being
        // reachable by two Down presses, and on "One" being the item under Click.
        for (const std::string& path : paths)
            WriteTestOutline(path, {{0, "One", "first note"}, {0, "Two", ""}, {0, "Three", ""}});
        ASSERT_TRUE(StartApp());
        GetAppSettings().SetDisplayTabs(true);
        Frame().resize(900, 700);
        Frame().activateWindow();
        // Qt reports no focus widget while no window of the application is active, so every later
        // focus check depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        // Opened in order, so the last path ends up in front; with {alpha, gamma} a test starts in
        // gamma.
        for (const std::string& path : paths)
            ASSERT_NE(app->OpenDocumentFile(path), nullptr);
        PumpEvents(30);
    }
    CChildFrame* FrameOf(const std::string& path)
    {
        for (CChildFrame* frame : Frames())
            if (frame->GetDocument()->GetPathName() == path)
                return frame;
        return nullptr;
    }
    static COutlinerView* Grid(CChildFrame* frame) { return dynamic_cast<COutlinerView*>(frame->FindView(false)); }
    static CNotesEditView* Notes(CChildFrame* frame) { return dynamic_cast<CNotesEditView*>(frame->FindView(true)); }

    // Keys as the user presses them: to whatever widget of the main window has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(Frame().windowHandle(), key, modifiers);
        PumpEvents(10);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            QTest::keyClick(Frame().windowHandle(), c);
        PumpEvents(10);
    }
    void Click(QAbstractScrollArea* pane)
    {
        // A scroll area takes its mouse events on the viewport. The point lies near the top edge,
        // so in the grid it hits the first row and makes item 0 current.
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        PumpEvents(10);
    }
    void Trigger(unsigned command)
    {
        // A disabled QAction ignores trigger(), so the enabled states are brought up to date
        // first.
        Frame().UpdateCommandActions();
        Frame().GetCommandAction(command)->trigger();
        PumpEvents(30);
    }

    // What the user sees of the keys: where they go, the table in force, Print, and Ctrl+S in the menu.
    void ExpectKeysIn(QWidget* pane, unsigned table)
    {
        EXPECT_EQ(QApplication::focusWidget(), pane);
        EXPECT_EQ(Frame().GetAcceleratorTableId(), table);
        Frame().UpdateCommandActions();
        if (table == Accel::grid) {
            EXPECT_TRUE(Frame().GetCommandAction(Cmd::filePrint)->isEnabled());
            EXPECT_TRUE(Frame().GetCommandAction(Cmd::filePrintPreview)->isEnabled());
        }
        // Ctrl+S is expected on the menu action exactly when the grid table is in force. With the
        // notes table both sides are true: no shortcut, and a table other than grid.
        EXPECT_EQ(Frame().GetCommandAction(Cmd::fileSave)->shortcuts().isEmpty(), table != Accel::grid);
    }

    CGridAndNotesPanes panes;
    std::string alpha = home.File("alpha.otl");
    std::string gamma = home.File("gamma.otl");
};

// Reads in binary, so line ends stay as saved. A file that cannot be opened gives an empty string,
// which fails a search for typed text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(ActivationFocus, KeysAfterClosingAnotherWindowReachTheGridNotTheNote)
{
    StartWith({alpha});
    CChildFrame* first = FrameOf(alpha);
    ASSERT_NE(first, nullptr);
    COutlinerDoc* doc = first->GetDocument();
    Click(Grid(first));
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(Frames().size(), 2u);
    // Closes the window Ctrl+N has just opened. Nothing was typed in it, and alpha's document,
    // held in doc, stays open.
    Trigger(Cmd::fileClose);
    ASSERT_EQ(Frames().size(), 1u);

    ExpectKeysIn(Grid(first), Accel::grid);
    // From item 0, two presses reach item 2. Had the keys gone to the note, the current item would
    // not move and "zz" would turn up in a note below.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Type("zz");
    EXPECT_EQ(doc->GetOutline().currentItem, 2);
    EXPECT_NE(doc->GetOutline().items[2]->GetText().find("zz"), std::string::npos);
    for (std::size_t i = 0; i < doc->GetOutline().items.size(); ++i)
        EXPECT_EQ(doc->GetOutline().items[i]->GetNote().find("zz"), std::string::npos) << "item " << i;
    EXPECT_EQ(doc->GetOutline().items[0]->GetNote(), "first note");
}

TEST_F(ActivationFocus, EveryWayAnOutlineComesForwardGivesTheKeysToItsGrid)
{
    StartWith({alpha, gamma});
    const auto byTab = [this](const std::string& path) {
        COutlineTabWnd* tabs = Frame().GetTabWnd();
        Frame().IdleUpdateBars();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->GetTabFrame(i) == FrameOf(path))
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    };
    const auto byWindowMenu = [this](const std::string& path) {
        QMenu* window = Frame().GetMenu("window");
        // The menu is never really opened, so the signal that has its window entries brought up to
        // date is sent by hand.
        emit window->aboutToShow();
        // Contains, not equals: an entry puts a number before the title, as in "&2 gamma*".
        for (QAction* action : window->actions())
            if (action->property("windowEntry").toBool() && action->text().contains(FrameOf(path)->windowTitle()))
                action->trigger();
    };
    const auto byRecentFile = [this](const std::string& path) {
        const std::vector<std::string>& recent = app->GetRecentFiles().GetEntries();
        const auto found = std::find(recent.begin(), recent.end(), path);
        // A failed ASSERT leaves only this lambda; the test goes on and then stops at its check of
        // the active frame.
        ASSERT_NE(found, recent.end());
        // The command is worked out from the position before the opening can reorder the list: an
        // entry at index 1 gives fileMruFirst + 1.
        Trigger(Cmd::fileMruFirst + static_cast<unsigned>(found - recent.begin()));
    };
    const auto byOutlineManager = [this](const std::string& path) {
        COutlineTree* tree = Frame().GetOutlinesBar()->GetTree();
        const int index = app->GetUserConfig()->outlines.FindByPath(path);
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            if (!COutlineTree::IsFolder(*it) && (*it)->data(0, COutlineTree::kDataRole).toInt() == index) {
                // The focus goes into the tree first, as with a real double-click, so the outline
                // has to take the keys away from another pane.
                tree->setFocus(Qt::MouseFocusReason);
                emit tree->itemDoubleClicked(*it, 0);
            }
    };
    const auto byFileOpen = [this](const std::string& path) {
        app->openFileAnswer = path;
        Trigger(Cmd::fileOpen);
    };
    // Each way is used twice a round, to alpha and back to gamma. The two Ctrl+F6 entries ignore
    // the path because, with two windows open, next and previous are both the other one.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> bringForward;
    } ways[] = {
        {"tab", byTab},
        {"Ctrl+F6", [this](const std::string&) { Press(Qt::Key_F6, Qt::ControlModifier); }},
        {"Ctrl+Shift+F6", [this](const std::string&) { Press(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Window menu", byWindowMenu},
        {"recent files", byRecentFile},
        {"Outline Manager", byOutlineManager},
        {"File Open", byFileOpen},
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Holds in every round: gamma is opened last, and each round ends by bringing it forward
        // again.
        CChildFrame* front = FrameOf(gamma);
        ASSERT_EQ(Frame().GetActiveChildFrame(), front);
        Click(Grid(front));
        // A new text per round ("typed1", "typed2"), so what an earlier round saved cannot satisfy
        // the file check below.
        const std::string typed = "typed" + std::to_string(++round);
        Type(typed);
        ASSERT_TRUE(front->GetDocument()->IsModified());

        way.bringForward(alpha);
        PumpEvents(30);
        ASSERT_EQ(Frame().GetActiveChildFrame(), FrameOf(alpha));
        ExpectKeysIn(Grid(FrameOf(alpha)), Accel::grid);
        way.bringForward(gamma);
        PumpEvents(30);
        ASSERT_EQ(Frame().GetActiveChildFrame(), front);
        ExpectKeysIn(Grid(front), Accel::grid);

        // Ctrl+S saves the outline in front.
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(front->GetDocument()->IsModified());
        EXPECT_NE(ReadFile(gamma).find(typed), std::string::npos);
        EXPECT_EQ(front->windowTitle().toStdString().find('*'), std::string::npos);
    }
}

TEST_F(ActivationFocus, AnOutlineLeftInItsNotesPaneGetsTheKeysBackThere)
{
    StartWith({alpha, gamma});
    CChildFrame* left = FrameOf(gamma);
    COutlinerDoc* doc = left->GetDocument();
    Click(Notes(left));
    ExpectKeysIn(Notes(left), Accel::notes);
    Type("n1");

    Press(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_EQ(Frame().GetActiveChildFrame(), FrameOf(alpha));
    ExpectKeysIn(Grid(FrameOf(alpha)), Accel::grid);
    Press(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_EQ(Frame().GetActiveChildFrame(), left);
    ExpectKeysIn(Notes(left), Accel::notes);
    Type("n2");
    // Finding "n1n2" unbroken shows that the caret, as well as the focus, came back to where
    // typing stopped.
    EXPECT_NE(doc->GetCurrentItem()->GetNote().find("n1n2"), std::string::npos);
    EXPECT_EQ(doc->GetCurrentItem()->GetText(), "One");

    // The other window closes: this one comes forward with the keys in its notes again.
    Press(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_EQ(Frame().GetActiveChildFrame(), FrameOf(alpha));
    // Closes alpha, which was never edited, so gamma comes forward without the user choosing it.
    Trigger(Cmd::fileClose);
    ASSERT_EQ(Frames().size(), 1u);
    ExpectKeysIn(Notes(left), Accel::notes);
}

