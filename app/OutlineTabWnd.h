#pragma once
// The strip of tabs over or under the MDI area, one per open outline window in the order the windows
// were opened. Clicking a tab activates its window; its context menu closes, saves or shows the
// properties of the tab's outline, closes all outlines or the other ones, or makes a new outline.

#include <QPointer>
#include <QTabBar>

#include <vector>

class CChildFrame;
class CMainFrame;
class QMdiArea;
class QMenu;

class COutlineTabWnd : public QTabBar {
    Q_OBJECT
public:
    COutlineTabWnd(CMainFrame& frame, QMdiArea& area, QWidget* parent = nullptr);

    // The tabs follow the area's windows (opening order), their titles and the active window.
    void Sync();
    CChildFrame* GetTabFrame(int index) const;
    // The frame of the tab last right-clicked; null once that window has closed.
    CChildFrame* GetMenuTabFrame() const;
    void SetMenuTab(int index);
    // The context menu (menu 196) for the tab.
    QMenu* BuildContextMenu();
    // Runs one command of the context menu on the remembered tab's frame.
    void RunMenuCommand(unsigned id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMainFrame& frame;
    QMdiArea& area;
    std::vector<QPointer<CChildFrame>> frames;
    QPointer<CChildFrame> menuFrame;
};
