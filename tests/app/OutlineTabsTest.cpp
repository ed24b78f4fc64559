// The outline tabs over the MDI area and the stored workspace: tab order, the tab menu, closing the other
// outlines, and the windows, tabs and splitters coming back after a restart.

#include "AppTestSupport.h"

#include "AppSettings.h"
#include "ChildFrame.h"
#include "ChildFrameState.h"
#include "CommandIds.h"
#include "MainFrame.h"
#include "OutlineTabWnd.h"
#include "OutlinerDoc.h"
#include "Profile.h"

#include <QDataStream>
#include <QIODevice>
#include <QMdiArea>
#include <QSplitter>

#include <filesystem>

namespace {

class OutlineTabs : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        for (const std::string& path : paths)
            WriteTestOutline(path, {{0, "First of " + path, ""}, {0, "Second", ""}});
    }
    void OpenAll()
    {
        for (const std::string& path : paths)
            ASSERT_NE(app->OpenDocumentFile(path), nullptr);
        PumpEvents(20);
        Frame().IdleUpdateBars();
    }
    std::string ActivePath() { return Frame().GetActiveChildFrame()->GetDocument()->GetPathName(); }
    std::vector<std::string> OpenPaths()
    {
        std::vector<std::string> result;
        for (CChildFrame* frame : Frames())
            result.push_back(frame->GetDocument()->GetPathName());
        return result;
    }

    std::vector<std::string> paths = {home.File("a.otl"), home.File("b.otl"), home.File("c.otl")};
};

}  // namespace

TEST_F(OutlineTabs, NextAndPreviousFollowTheTabOrder)
{
    ASSERT_TRUE(StartApp());
    GetAppSettings().SetDisplayTabs(true);
    // The start-up's new outline goes, so only the three remain.
    for (CChildFrame* frame : Frames())
        frame->RunCommand(Cmd::fileClose);
    PumpEvents(20);
    ASSERT_NE(app->OpenDocumentFile(paths[0]), nullptr);
    PumpEvents(20);
    Frame().ActivateNextTab(true);  // one tab: nothing happens
    EXPECT_EQ(paths[0], ActivePath());

    ASSERT_NE(app->OpenDocumentFile(paths[1]), nullptr);
    ASSERT_NE(app->OpenDocumentFile(paths[2]), nullptr);
    PumpEvents(20);
    Frame().IdleUpdateBars();
    COutlineTabWnd* tabs = Frame().GetTabWnd();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisibleTo(&Frame()));
    ASSERT_EQ(3, tabs->count());
    EXPECT_EQ(2, tabs->currentIndex());

    Frame().ActivateNextTab(true);
    EXPECT_EQ(paths[0], ActivePath());
    Frame().ActivateNextTab(false);
    EXPECT_EQ(paths[2], ActivePath());
    Frame().ActivateNextTab(false);
    EXPECT_EQ(paths[1], ActivePath());

    // Clicking a tab activates its window.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(paths[0], ActivePath());

    GetAppSettings().SetDisplayTabs(false);
    EXPECT_FALSE(tabs->isVisibleTo(&Frame()));
}

TEST_F(OutlineTabs, ClosingTheOutlineInFrontBringsForwardTheOneUsedBeforeIt)
{
    ASSERT_TRUE(StartApp());
    GetAppSettings().SetDisplayTabs(true);
    OpenAll();
    ASSERT_EQ(OpenPaths(), paths);
    COutlineTabWnd* tabs = Frame().GetTabWnd();
    const auto closeFront = [this] {
        Frame().ExecuteCommand(Cmd::fileClose);
        PumpEvents(30);
        Frame().IdleUpdateBars();
    };

    // Opened a, b, c: closing c brings b, not the first window.
    closeFront();
    EXPECT_EQ(paths[1], ActivePath());

    // Through the tabs: c, then a. Closing a brings c, not its neighbour b.
    ASSERT_NE(app->OpenDocumentFile(paths[2]), nullptr);
    PumpEvents(20);
    Frame().IdleUpdateBars();
    ASSERT_EQ(3, tabs->count());
    tabs->setCurrentIndex(2);
    tabs->setCurrentIndex(0);
    ASSERT_EQ(paths[0], ActivePath());
    closeFront();
    EXPECT_EQ(paths[2], ActivePath());
    closeFront();
    EXPECT_EQ(paths[1], ActivePath());

    // Only the choice after a close changed: the tabs, the Window menu and the next-window commands keep
    // the order the windows were opened in.
    EXPECT_EQ(QMdiArea::CreationOrder, Frame().GetMdiArea()->activationOrder());
    for (const std::string& path : {paths[0], paths[2]})
        ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    PumpEvents(20);
    Frame().IdleUpdateBars();
    EXPECT_EQ((std::vector<std::string>{paths[1], paths[0], paths[2]}), OpenPaths());
    // Used a, then b: the next window after b is a, the one opened after it, not c.
    Frame().GetMdiArea()->setActiveSubWindow(Frames()[1]);
    Frame().GetMdiArea()->setActiveSubWindow(Frames()[0]);
    GetAppSettings().SetDisplayTabs(false);
    Frame().ActivateNextTab(true);
    EXPECT_EQ(paths[0], ActivePath());
}

TEST_F(OutlineTabs, AnOpenOutlineOpenedThroughALinkComesForwardInsteadOfASecondWindow)
{
    ASSERT_TRUE(StartApp());
    OpenAll();
    COutlinerDoc* first = app->FindDocumentOfFile(paths[0]);
    ASSERT_NE(first, nullptr);
    const std::size_t before = Frames().size();
    const std::string link = home.File("link.otl");
    std::filesystem::create_symlink(paths[0], link);
    EXPECT_EQ(app->OpenDocumentFile(link), first);
    PumpEvents(20);
    Frame().IdleUpdateBars();
    EXPECT_EQ(Frames().size(), before);
    EXPECT_EQ(paths[0], ActivePath());
}

TEST_F(OutlineTabs, TheTabMenuActsOnlyOnAWindowThatStillExists)
{
    ASSERT_TRUE(StartApp());
    GetAppSettings().SetDisplayTabs(true);
    OpenAll();
    COutlineTabWnd* tabs = Frame().GetTabWnd();
    const std::size_t before = Frames().size();

    // The right-clicked window closes before its menu command arrives: the command is dropped.
    const int tab = tabs->count() - 1;
    tabs->SetMenuTab(tab);
    CChildFrame* target = tabs->GetTabFrame(tab);
    ASSERT_NE(target, nullptr);
    target->RunCommand(Cmd::fileClose);
    PumpEvents(30);
    EXPECT_EQ(before - 1, Frames().size());
    EXPECT_EQ(nullptr, tabs->GetMenuTabFrame());
    tabs->RunMenuCommand(Cmd::tabClose);
    tabs->RunMenuCommand(Cmd::closeOtherTabs);
    PumpEvents(30);
    EXPECT_EQ(before - 1, Frames().size());

    // Close Other Tabs keeps only the tab's outline.
    Frame().IdleUpdateBars();
    tabs->SetMenuTab(0);
    CChildFrame* kept = tabs->GetTabFrame(0);
    tabs->RunMenuCommand(Cmd::closeOtherTabs);
    PumpUntil([&] { return Frames().size() == 1; });
    ASSERT_EQ(1u, Frames().size());
    EXPECT_EQ(kept, Frames()[0]);
}

TEST_F(OutlineTabs, WindowsTabsAndSplittersComeBackAfterARestart)
{
    ASSERT_TRUE(StartApp());
    GetAppSettings().SetDisplayTabs(true);
    OpenAll();
    // A window that is not maximized, with its own splitter sizes, is the active one.
    CChildFrame* b = app->GetDocumentFrame(app->FindDocumentOfFile(paths[1]));
    ASSERT_NE(b, nullptr);
    Frame().GetMdiArea()->setActiveSubWindow(b);
    b->showNormal();
    b->setGeometry(20, 30, 400, 300);
    PumpEvents(20);
    QSplitter* splitter = b->GetSplitter();
    ASSERT_NE(splitter, nullptr);
    QList<int> sizes = splitter->sizes();
    ASSERT_EQ(2, sizes.size());
    const int total = sizes[0] + sizes[1];
    splitter->setSizes({total / 3, total - total / 3});
    const QList<int> wanted = splitter->sizes();
    PumpEvents(20);

    ASSERT_TRUE(RestartApp());
    PumpEvents(50);
    Frame().IdleUpdateBars();
    EXPECT_EQ(paths, OpenPaths());
    EXPECT_EQ(paths[1], ActivePath());
    CChildFrame* restored = Frame().GetActiveChildFrame();
    EXPECT_EQ(QRect(20, 30, 400, 300), restored->geometry());
    EXPECT_EQ(wanted, restored->GetSplitter()->sizes());
    ASSERT_NE(Frame().GetTabWnd(), nullptr);
    EXPECT_EQ(static_cast<int>(Frames().size()), Frame().GetTabWnd()->count());
}

TEST_F(OutlineTabs, TheInterimWorkspaceIsReadOnceAndABadRecordCostsOnlyItsWindow)
{
    ASSERT_TRUE(StartApp());
    // The workspace as earlier versions wrote it.
    QByteArray interim;
    {
        QDataStream out(&interim, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x54564B57) << qint32(1) << Frame().saveGeometry() << Frame().saveState() << quint32(2);
        out << QString::fromStdString(paths[0]) << false << false;
        out << QString::fromStdString(paths[2]) << false << true;
    }
    for (CChildFrame* frame : Frames())
        frame->RunCommand(Cmd::fileClose);
    PumpEvents(20);
    ASSERT_TRUE(Frame().RestoreWorkspaceState(interim, true));
    EXPECT_EQ((std::vector<std::string>{paths[0], paths[2]}), OpenPaths());
    EXPECT_EQ(paths[2], ActivePath());

    // What is written now is the new store; damaging one window's record skips that window.
    QByteArray stored = Frame().SaveWorkspaceState();
    EXPECT_TRUE(stored.startsWith("TVKS"));
    const QByteArray firstClass = QByteArray("COutlinerDoc");
    const qsizetype at = stored.indexOf(firstClass);
    ASSERT_GT(at, 0);
    stored[at] = 'X';  // the first window's document class no longer matches
    for (CChildFrame* frame : Frames())
        frame->RunCommand(Cmd::fileClose);
    PumpEvents(20);
    ASSERT_TRUE(Frame().RestoreWorkspaceState(stored, true));
    EXPECT_EQ((std::vector<std::string>{paths[2]}), OpenPaths());

    // Truncated anywhere: refused as a whole or without the damaged windows, never a crash.
    const QByteArray good = Frame().SaveWorkspaceState();
    for (qsizetype length = 0; length < good.size(); length += 7)
        Frame().RestoreWorkspaceState(good.left(length), false);
}

TEST(ChildFrameStateClamp, ARestoredWindowLiesInsideTheArea)
{
    const QRect area(0, 0, 800, 600);
    struct Case {
        QRect stored, expected;
    };
    const Case cases[] = {
        {QRect(10, 10, 300, 200), QRect(10, 10, 300, 200)},
        {QRect(5000, 4000, 300, 200), QRect(500, 400, 300, 200)},
        {QRect(-900, -50, 300, 200), QRect(0, 0, 300, 200)},
        {QRect(100, 100, 3000, 2000), QRect(0, 0, 800, 600)},
        {QRect(100, 100, 1, 1), QRect(100, 100, 120, 80)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, COXChildFrameState::ClampToArea(c.stored, area)) << c.stored.x() << "," << c.stored.y();
}
