/*
 * Adds a hand-made drag of outline items to a two-column tree widget. A left press on an item that
 * is not a folder stores it in pressItem; enough movement turns it into dragItem, and the release
 * reports the drop by a signal. SetDropItem keeps the highlight on one item at a time, and EndDrag
 * clears the whole state after a drop, Escape or a cancel alike. The item pointers are plain ones,
 * so a drag has to end before its items are deleted.
 */
#include "OutlineTree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

COutlineTree::COutlineTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("outlineTree");
    setColumnCount(2);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool COutlineTree::IsFolder(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, kFolderRole).toBool();
}

void COutlineTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    pressItem = nullptr;
    if (event->button() == Qt::LeftButton) {
        pressPos = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(pressPos);
        if (item != nullptr && !IsFolder(item))
            pressItem = item;
    }
}

void COutlineTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!dragging) {
        // With a drag distance of 10, a move of 6 across and 4 down starts the drag, as the two
        // are added.
        if (pressItem != nullptr && dragAllowed && (event->buttons() & Qt::LeftButton) &&
            (pos - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            dragging = true;
            dragItem = pressItem;
            emit DragStarted(dragItem);
            QApplication::setOverrideCursor(Qt::DragLinkCursor);
        } else {
            QTreeWidget::mouseMoveEvent(event);
        }
        return;
    }
    // While dragging only the drop highlight follows the pointer; the selection stays as it is.
    if (rect().contains(mapFromGlobal(event->globalPosition().toPoint())))
        SetDropItem(itemAt(viewport()->mapFromGlobal(event->globalPosition().toPoint())));
    else
        SetDropItem(nullptr);
}

void COutlineTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging) {
        pressItem = nullptr;
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    QTreeWidgetItem* dragged = dragItem;
    QTreeWidgetItem* target = dropItem;
    const bool overTree = rect().contains(mapFromGlobal(global));
    // The items were copied above because this clears the members. The state is reset before the
    // signals, so a slot that refills the tree finds no drag under way.
    EndDrag();
    if (overTree) {
        if (target != nullptr)
            emit DroppedOnItem(target);
    } else {
        emit DroppedOutside(dragged, global);
    }
}

void COutlineTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        item = itemAt(viewport()->mapFromGlobal(global));
    } else if (QTreeWidgetItem* current = currentItem()) {
        item = current;
        global = viewport()->mapToGlobal(visualItemRect(current).center());
    }
    // An outline item is reported as null, just like empty space.
    emit ContextMenuAt(IsFolder(item) ? item : nullptr, global);
}

void COutlineTree::keyPressEvent(QKeyEvent* event)
{
    if (dragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void COutlineTree::SetDropItem(QTreeWidgetItem* item)
{
    if (item == dropItem)
        return;
    const QBrush none;
    if (dropItem != nullptr)
        for (int column = 0; column < columnCount(); ++column)
            dropItem->setBackground(column, none);
    dropItem = item;
    if (dropItem != nullptr)
        for (int column = 0; column < columnCount(); ++column)
            dropItem->setBackground(column, palette().brush(QPalette::Highlight).color().lighter(160));
}

void COutlineTree::EndDrag()
{
    SetDropItem(nullptr);
    // Override cursors form a stack: popping one when no drag is on could take away a cursor set
    // elsewhere.
    if (dragging)
        QApplication::restoreOverrideCursor();
    dragging = false;
    dragItem = nullptr;
    pressItem = nullptr;
}
