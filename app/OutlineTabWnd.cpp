/*
 * Keeps a strip of tabs in step with the outline windows of the main frame and passes tab clicks
 * and menu choices on to them. Sync copies the window list into frames and adjusts the tabs to
 * match, so tab i belongs to frames[i]. A click goes through GetTabFrame to the MDI area; a right
 * click stores its window in menuFrame, and RunMenuCommand acts on that window later. Both members
 * hold QPointers, which turn null when a window is deleted.
 */
#include "OutlineTabWnd.h"

#include "ChildFrame.h"
#include "CommandIds.h"
#include "MainFrame.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>

COutlineTabWnd::COutlineTabWnd(CMainFrame& frame, QMdiArea& area, QWidget* parent)
    : QTabBar(parent), frame(frame), area(area)
{
    setObjectName("outlineTabs");
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setAttribute(Qt::WA_Hover);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (CChildFrame* target = GetTabFrame(index))
            this->area.setActiveSubWindow(target);
    });
}

void COutlineTabWnd::Sync()
{
    std::vector<QPointer<CChildFrame>> now;
    for (CChildFrame* child : frame.GetChildFrames())
        now.emplace_back(child);
    // Following the windows is not a choice of the user's.
    const QSignalBlocker blocker(this);
    // A deleted window's QPointer reads null, so a closed window makes the lists differ too. Tabs
    // are added or removed at the end, whichever window went; the loop below then sets the titles
    // right. Closing the first of three windows removes the third tab and retitles the other two.
    if (now != frames) {
        frames = now;
        while (count() > static_cast<int>(frames.size()))
            removeTab(count() - 1);
        while (count() < static_cast<int>(frames.size()))
            addTab(QString());
    }
    CChildFrame* active = frame.GetActiveChildFrame();
    for (int i = 0; i < count(); ++i) {
        CChildFrame* child = frames[static_cast<std::size_t>(i)];
        const QString title = child != nullptr ? child->windowTitle() : QString();
        if (tabText(i) != title)
            setTabText(i, title);
        // Under the blocker this moves the mark without activating the window a second time.
        if (child == active && currentIndex() != i)
            setCurrentIndex(i);
    }
}

CChildFrame* COutlineTabWnd::GetTabFrame(int index) const
{
    if (index < 0 || index >= static_cast<int>(frames.size()))
        return nullptr;
    CChildFrame* child = frames[static_cast<std::size_t>(index)];
    // A window can count as closed before it is deleted, so the null test alone is not enough.
    return child != nullptr && !child->IsClosed() ? child : nullptr;
}

CChildFrame* COutlineTabWnd::GetMenuTabFrame() const
{
    CChildFrame* child = menuFrame;
    return child != nullptr && !child->IsClosed() ? child : nullptr;
}

void COutlineTabWnd::SetMenuTab(int index)
{
    menuFrame = GetTabFrame(index);
}

QMenu* COutlineTabWnd::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("tabMenu");
    const auto add = [this, menu](unsigned id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    };
    add(Cmd::tabClose, tr("&Close"));
    add(Cmd::tabSave, tr("&Save"));
    add(Cmd::tabProperties, tr("&Properties"));
    menu->addSeparator();
    add(Cmd::closeAll, tr("Close &All"));
    add(Cmd::closeOtherTabs, tr("Close &Other Tabs"));
    menu->addSeparator();
    add(Cmd::fileNew, tr("&New"));
    return menu;
}

void COutlineTabWnd::contextMenuEvent(QContextMenuEvent* event)
{
    const int index = tabAt(event->pos());
    if (index < 0)
        return;
    SetMenuTab(index);
    QMenu* menu = BuildContextMenu();
    // popup returns at once, while the menu is still open, so the menu deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void COutlineTabWnd::RunMenuCommand(unsigned id)
{
    // The tab's window may have closed while the menu was open: its commands are then dropped.
    CChildFrame* target = GetMenuTabFrame();
    switch (id) {
    case Cmd::tabClose:
        if (target != nullptr)
            target->PostCommand(Cmd::fileClose);
        break;
    case Cmd::tabSave:
        if (target != nullptr)
            target->PostCommand(Cmd::fileSave);
        break;
    case Cmd::tabProperties:
        if (target != nullptr)
            target->PostCommand(Cmd::outlineDetails);
        break;
    case Cmd::closeOtherTabs:
        if (target != nullptr)
            frame.CloseOtherOutlines(target);
        break;
    case Cmd::closeAll:
    case Cmd::fileNew:
        frame.ExecuteCommand(id);
        break;
    default:
        break;
    }
}
