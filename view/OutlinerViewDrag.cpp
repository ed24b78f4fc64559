// Dragging an item by its bullet: up or down moves its branch (copies it with Ctrl) to the place between
// rows the pointer shows; sideways indents or outdents it. A marker shows the drop place while the drag
// runs; beyond the top or bottom of the window the grid scrolls every 100 ms.

#include "OutlinerView.h"

#include "GridColumns.h"
#include "OutlineGeometry.h"
#include "OutlinerDoc.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// Draws the drop place over the grid; it lets every mouse event through.
class CDropIndicator : public QWidget {
public:
    explicit CDropIndicator(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
    }
    // The view fills in these fields before each repaint. All positions are in viewport pixels,
    // with scrolling already taken off, because the widget covers exactly the viewport.
    bool vertical = true;
    int x = 0;
    int y = 0;
    int rowMiddle = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        if (vertical) {
            painter.drawLine(0, y, width(), y);
            painter.drawRect(x - 4, y - 4, 8, 8);
            painter.drawRect(x - 3, y - 3, 6, 6);
        } else {
            painter.drawLine(x, 0, x, height());
            painter.drawLine(x, rowMiddle, x + 5, rowMiddle);
            painter.drawRect(x - 17, rowMiddle - 5, 15, 10);
        }
    }
};

}  // namespace

void COutlinerView::BeginItemDrag(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const COutlineItem* item = doc.GetItemOrNull(pressedItem);
    if (item == nullptr || IsFlatList(doc.GetOutline()))
        return;
    // The direction is chosen once and holds for the whole drag. The larger distance wins and a
    // tie goes sideways: 3 right and 5 down is vertical, 4 and 4 is sideways.
    dragVertical = std::abs(point.y() - pressY) > std::abs(point.x() - pressX);
    dragCopying = dragVertical && (modifiers & Qt::ControlModifier);
    dragAutoScrolling = false;
    editMode = EditMode::itemDrag;
    dragItem = pressedItem;
    dragLine = pressedLine;
    dragLevel = static_cast<int>(item->GetLevel());
    // -1 stands for no drop place, so a release before a valid place is found changes nothing.
    dropLine = -1;
    dropLevel = -1;
    hoverZone = HitZone::firstLine;
    RepaintRow(pressedLine);
    // Run the first move at once so that cursor and marker appear without waiting for the next
    // mouse event. It needs editMode and dragItem, so it comes after them.
    OnDragMove(point, modifiers);
}

void COutlinerView::OnDragMove(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (editMode != EditMode::itemDrag || doc.GetItemOrNull(dragItem) == nullptr)
        return;
    dragModifiers = modifiers;
    const bool inside = point.y() >= 0 && point.y() < viewport()->height();
    if (dragVertical && !inside) {
        // Beyond the window: no drop place, and the grid scrolls that way.
        if (!dragAutoScrolling) {
            // Without a drop line the marker hides, and a release out here drops nothing.
            dropLine = -1;
            UpdateDropIndicator();
            dragAutoScrolling = true;
            // The direction is taken when scrolling starts and is kept until a move back inside
            // stops it.
            dragScrollUp = point.y() < 0;
            dragScrollTimer.start();
        }
        return;
    }
    if (dragAutoScrolling)
        StopDragAutoScroll();
    const COutlineItems& items = doc.GetOutline().items;
    const int zoomDepth = static_cast<int>(doc.GetOutline().GetZoomDepth());
    if (dragVertical) {
        dragCopying = modifiers & Qt::ControlModifier;
        viewport()->setCursor(dragCopying ? Qt::DragCopyCursor : Qt::DragMoveCursor);
        const int lines = static_cast<int>(layout.lineCount);
        const std::int64_t y = point.y() + ScrollY();
        // Below the last row, line equals lines, the place after everything shown.
        int line = y >= layout.Height() ? lines : std::max(layout.LineAtY(y, true), 0);
        const int percent = line < lines && lineHeight > 0 ? static_cast<int>((y - layout.LineTop(line)) * 100 / lineHeight) : 0;
        bool asSibling = true;
        int target = line;
        // The upper third of a line means before it, the middle third means as a child under it,
        // the lower third means after it as a sibling. With 20 pixel lines, offset 6 gives 30
        // percent (before), 7 gives 35 (child) and 14 gives 70 (after).
        if (percent > 33) {
            target = line < lines ? line + 1 : line;
            asSibling = percent > 66;
        }
        if (target < lines)
            target = layout.FirstLineOfItem(layout.ItemAtLine(target));
        int level = zoomDepth;
        if (target > 0) {
            const int above = layout.ItemAtLine(target - 1);
            // Right under an item whose children show below it, a sibling would land after its whole
            // branch, far from the line: the drop there makes the first child, where the line is.
            if (asSibling && target < lines &&
                doc.GetItem(layout.ItemAtLine(target))->GetLevel() > doc.GetItem(above)->GetLevel())
                asSibling = false;
            level = static_cast<int>(doc.GetItem(above)->GetLevel()) + (asSibling ? 0 : 1);
            // A drop under an item of the dragged branch would put the branch into itself.
            const int size = items.GetBranchSize(dragItem);
            // With dragItem 4 and a branch of 3, items 5 and 6 are refused here whatever asSibling
            // says. Item 4 is refused only as a parent.
            if (above >= dragItem && above < dragItem + size && !(above == dragItem && asSibling))
                target = -1;
        }
        if (target >= 0 && target < lines) {
            // Places in front of the branch's own descendants, or of the item right after it, are
            // refused too: for the branch 4 to 6 these are 5, 6 and 7. The place directly above
            // item 4 stays allowed.
            const int below = layout.ItemAtLine(target);
            const int size = items.GetBranchSize(dragItem);
            if (below == dragItem + 1 || (below - 1 >= dragItem && below - 1 < dragItem + size))
                target = -1;
        }
        // The level shown is the level the drop gives.
        if (target >= 0)
            level = doc.GetMoveLevel(dragItem, DropTargetIndex(target, asSibling), level);
        if (target != dropLine || level != dropLevel || asSibling != dropAsSibling) {
            dropLine = target;
            dropLevel = target >= 0 ? level : -1;
            dropAsSibling = asSibling;
            UpdateDropIndicator();
        }
        return;
    }
    viewport()->setCursor(Qt::SizeHorCursor);
    const int column = columns.FindKind(ColumnKind::outline);
    // Left of the outline column the level stays -1, which hides the marker and makes a release do
    // nothing.
    int level = -1;
    if (column >= 0 && avgCharWidth > 0) {
        const int left = columns[static_cast<std::size_t>(column)].left;
        const int x = point.x() + ScrollX();
        if (x >= left) {
            // Levels are counted from where the bullets start, right of the selection gutter.
            const int gutter = doc.GetOutline().showSelectionGutter ? 20 : 0;
            // One level is four average characters wide. With left 100, a gutter of 20, characters
            // 7 wide and x 180, 60 / 28 gives 2 levels below the zoom depth.
            level = zoomDepth + std::max(x - left - gutter, 0) / (4 * avgCharWidth);
            // Indenting goes one level at most, so from level 2 a pointer at level 6 gives 3, or 2
            // if the item cannot be indented. Outdenting may cross several levels, down to the
            // zoom depth.
            if (level > dragLevel)
                level = doc.CanIndentItem(dragItem) ? dragLevel + 1 : dragLevel;
        }
    }
    if (level != dropLevel) {
        dropLevel = level;
        UpdateDropIndicator();
    }
}

void COutlinerView::OnDragAutoScroll()
{
    // A tick that comes after the drag has ended stops the timer instead of scrolling.
    if (!dragAutoScrolling || editMode != EditMode::itemDrag) {
        StopDragAutoScroll();
        return;
    }
    OnScrollBy(0, dragScrollUp ? -lineHeight : lineHeight);
}

void COutlinerView::StopDragAutoScroll()
{
    dragAutoScrolling = false;
    dragScrollTimer.stop();
}

void COutlinerView::UpdateDropIndicator()
{
    // A vertical drag needs a line to show, a sideways drag only a level.
    const bool show = editMode == EditMode::itemDrag && (dragVertical ? dropLine >= 0 : dropLevel >= 0);
    if (!show) {
        if (dropIndicator != nullptr)
            dropIndicator->hide();
        return;
    }
    // Created on first use, then only hidden and reused; the viewport owns it as its Qt parent.
    if (dropIndicator == nullptr)
        dropIndicator = new CDropIndicator(viewport());
    auto* indicator = static_cast<CDropIndicator*>(dropIndicator);
    const int column = columns.FindKind(ColumnKind::outline);
    const int left = column >= 0 ? columns[static_cast<std::size_t>(column)].left : 0;
    const int gutter = doc.GetOutline().showSelectionGutter ? 20 : 0;
    // Inside a zoomed branch indentation starts at the zoom depth, so the marker counts from
    // there: level 5 at zoom depth 3 is drawn at depth 2.
    const int depth = std::max(dropLevel - static_cast<int>(doc.GetOutline().GetZoomDepth()), 0);
    indicator->vertical = dragVertical;
    indicator->x = left + gutter + 4 * avgCharWidth * depth + 25 - ScrollX();
    if (dragVertical) {
        const int lines = static_cast<int>(layout.lineCount);
        indicator->y = ClientY(dropLine < lines ? layout.LineTop(dropLine) : layout.Height());
    } else {
        const int line = layout.FirstLineOfItem(dragItem);
        indicator->rowMiddle = ClientY(line >= 0 ? layout.LineTop(line) : 0) + lineHeight / 2;
    }
    // The size is taken again each time, since the viewport may have been resized since the last
    // showing.
    indicator->setGeometry(viewport()->rect());
    indicator->show();
    indicator->raise();
    indicator->update();
}

void COutlinerView::EndItemDrag(const QPoint& /*point*/, Qt::KeyboardModifiers modifiers)
{
    StopDragAutoScroll();
    // Leaving drag mode first is what makes UpdateDropIndicator hide the marker.
    editMode = EditMode::caret;
    UpdateDropIndicator();
    viewport()->setCursor(Qt::IBeamCursor);
    const COutlineItem* dragged = doc.GetItemOrNull(dragItem);
    const COutlineItems& items = doc.GetOutline().items;
    // The item to follow is kept by id, because moving or copying shifts indexes; 0 means nothing
    // was dropped.
    std::uint32_t follow = 0;
    if (dragged != nullptr && dragVertical && dropLine >= 0) {
        // Worked out before the document changes, while the layout still matches the line that was
        // shown.
        const int target = DropTargetIndex(dropLine, dropAsSibling);
        const std::uint32_t draggedId = dragged->GetId();
        DeselectAll();
        if (dragCopying) {
            follow = doc.CopyBranchTo(dragItem, target, dropLevel);
        } else {
            doc.MoveItem(dragItem, target, dropLevel);
            follow = draggedId;
        }
    } else if (dragged != nullptr && !dragVertical && dropLevel >= 0 && dropLevel != dragLevel) {
        follow = dragged->GetId();
        // In a sideways drag Ctrl means something else: the item changes level without its branch.
        const bool withBranch = !(modifiers & Qt::ControlModifier);
        DeselectAll();
        if (dropLevel > dragLevel)
            doc.IndentItem(dragItem, withBranch, dropLevel - dragLevel);
        else
            doc.OutdentItem(dragItem, withBranch, dragLevel - dropLevel);
        const int index = items.FindIndexById(follow);
        if (index >= 0)
            doc.RevealItem(index, nullptr);
    }
    if (follow != 0) {
        int index = items.FindIndexById(follow);
        // A drop can end inside a collapsed branch. The cursor then climbs to the nearest ancestor
        // that is not hidden in one.
        while (index >= 0 && doc.IsInCollapsedBranch(index))
            index = items.FindParent(index);
        if (index >= 0)
            SetCurrentItem(index, 1000);
    }
    dragItem = -1;
    dropLine = -1;
    dropLevel = -1;
    UpdateCaret(true);
}

// Turns a place between shown lines into the item index to insert at. OnDragMove and EndItemDrag
// both use it, so the level shown and the actual drop rest on the same index.
int COutlinerView::DropTargetIndex(int line, bool asSibling) const
{
    const int lines = static_cast<int>(layout.lineCount);
    if (line == 0) {
        // Inside a zoomed branch the top is its first shown item, not the top of the outline.
        return doc.GetOutline().zoomItem >= 0 && lines > 0 ? layout.ItemAtLine(0) : 0;
    }
    const int above = layout.ItemAtLine(std::min(line, lines) - 1);
    // The first child goes directly behind its parent: under item 5 that is index 6, even when the
    // children of 5 are collapsed.
    if (!asSibling)
        return above + 1;
    // A sibling has to pass the whole branch of the item above, hidden rows included. If the next
    // sibling of 5 is 9, the result is 9; with none, it is the end of the outline.
    const int next = doc.GetOutline().items.FindNextSibling(above, true);
    return next == -1 ? doc.GetItemCount() : next;
}
