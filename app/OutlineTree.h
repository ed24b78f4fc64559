#pragma once
// The Outline Manager's tree: two columns ("Outline Name", "Location"), several outlines selected at
// once, folders as top-level items that are never selected. Dragging an outline is done here by hand
// (press, move past the drag distance, release) so that a drop can land on a folder of this tree or on
// an outline view anywhere in the main window; the bar decides what a drop does.

#include <QPoint>
#include <QTreeWidget>

class COutlineTree : public QTreeWidget {
    Q_OBJECT
public:
    // Item data roles.
    static constexpr int kDataRole = Qt::UserRole;        // outline-list index or folder data
    static constexpr int kFolderRole = Qt::UserRole + 1;  // true on folders

    explicit COutlineTree(QWidget* parent = nullptr);

    static bool IsFolder(const QTreeWidgetItem* item);
    bool IsDragging() const { return dragging; }
    QTreeWidgetItem* GetDropItem() const { return dropItem; }
    // Ends a drag without a drop (the tree is about to be refilled).
    void CancelDrag() { EndDrag(); }

signals:
    // An outline item left its place under the pointer; the bar may make it the selection.
    void DragStarted(QTreeWidgetItem* item);
    // The drag ended over this tree on target (a folder, or an outline item whose folder is meant).
    void DroppedOnItem(QTreeWidgetItem* target);
    // The drag ended outside the tree at a global point.
    void DroppedOutside(QTreeWidgetItem* dragged, const QPoint& globalPos);
    // A right click or the menu key: on a folder (folder non-null) or elsewhere.
    void ContextMenuAt(QTreeWidgetItem* folder, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetDropItem(QTreeWidgetItem* item);
    void EndDrag();

    QPoint pressPos;
    QTreeWidgetItem* pressItem = nullptr;
    QTreeWidgetItem* dragItem = nullptr;
    QTreeWidgetItem* dropItem = nullptr;
    bool dragging = false;
    // Set when the grouping allows dragging (not flat).
    bool dragAllowed = true;

public:
    void SetDragAllowed(bool allowed) { dragAllowed = allowed; }
};
