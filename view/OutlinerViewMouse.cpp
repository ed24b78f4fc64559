// The mouse in the grid: what lies under the pointer, the cursor shapes, hovering over links, the presses
// that start a text selection, an item selection, a status toggle or a percent drag, what the release
// completes, and the item and text selection operations that other parts call.

#include "OutlinerView.h"

#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "TextOffsets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace {

// The cursor over the selection gutter: an arrow pointing right, up and to the right.
const QCursor& GutterCursor()
{
    // Built on the first call, not at start-up, because a QPixmap needs the application object to
    // exist. Later calls return the same cursor.
    static const QCursor cursor = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::black);
        painter.drawPolygon(QPolygon({QPoint(15, 0), QPoint(15, 11), QPoint(11, 7), QPoint(5, 13), QPoint(2, 10),
                                      QPoint(8, 4), QPoint(4, 0)}));
        // The hot spot (15, 0) is the polygon's first point, so the tip of the arrow is what does
        // the pointing.
        return QCursor(pixmap, 15, 0);
    }();
    return cursor;
}

// Bytes from 0x80 up count as word bytes, so accented and non-Latin letters don't break a word.
// The apostrophe keeps "don't" whole, while spaces, hyphens and underscores end a word.
bool IsWordByte(unsigned char c)
{
    return c >= 0x80 || c == '\'' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Returns false, leaving the hit untouched, while the layout's item count differs from the
// document's. Row and line numbers from such a layout could name items that no longer exist, so
// callers treat false as a pointer over nothing.
bool COutlinerView::HitTest(int x, int y, CGridHit& hit) const
{
    if (!layout.MatchesItemCount(doc.GetItemCount()))
        return false;
    return HitTestGrid(doc.GetOutline(), layout, columns, measurer, {lineHeight, avgCharWidth, printing},
                       {ScrollX(), ScrollY(), 0}, x, y, hit);
}

// The index of the link of the row under the pointer, -1 when none: the character under the pointer
// belongs to a link.
static int LinkAtHit(const COutlinerView& view, const CGridHit& hit, int x)
{
    if (hit.zone != HitZone::text || hit.kind != ColumnKind::outline)
        return -1;
    const LayoutRow* row = view.GetLayout().RowOfItem(hit.item);
    if (row == nullptr || row->links.empty())
        return -1;
    const LayoutLine& line = row->lines[static_cast<std::size_t>(hit.line - view.GetLayout().FirstLineOfItem(hit.item))];
    const int outline = view.GetColumns().FindKind(ColumnKind::outline);
    const COutlinePieces pieces = ComputeOutlinePieces(
        view.GetDoc().GetOutline(), *view.GetDoc().GetItem(hit.item), row,
        view.GetColumns()[static_cast<std::size_t>(outline)].left,
        {view.GetLineHeight(), view.GetAvgCharWidth(), false});
    // The pointer's x is relative to the viewport, so the scroll offset is added before it is
    // compared with the text's right end. Blank space past that end is no link, nor is a line
    // whose part is not 0.
    if (x + view.ScrollX() >= pieces.TextLeft() + line.width || line.part != 0)
        return -1;
    return row->links.FindByByteOffset(hit.charPos);
}

// ---- Qt events ----

void COutlinerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void COutlinerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

// Qt delivers a double click as press, release, double click, release. The second press therefore
// arrives here and not in OnLButtonDown, and OnLButtonUp still runs once more afterwards.
void COutlinerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

void COutlinerView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->modifiers());
}

// ---- presses ----

void COutlinerView::OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    pressX = point.x();
    pressY = point.y();
    // Reset before the early return below, so that a press on empty space leaves no item, line or
    // link from an earlier press for the move and release handlers to act on.
    pressedItem = -1;
    pressedLine = -1;
    pressedLink = -1;
    // Read before CommitCell, which ends an open popup and with it the mode tested here.
    linkPopupPressLine = editMode == EditMode::linkPopup ? popupLine : -1;
    CommitCell();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // Tested after the commit, so that the hit describes the grid as the finished edit left it.
    CGridHit hit;
    if (!HitTest(point.x(), point.y(), hit))
        return;
    // Kept for the rest of the gesture: the move handler compares the pointer with the pressed
    // line, and the release acts on the pressed item.
    pressedItem = hit.item;
    pressedLine = hit.line;
    pressedZone = hit.zone;
    pressedKind = hit.kind;
    GetColumnDelegate(hit.kind).Press(*this, hit, {point.x(), point.y(), static_cast<unsigned>(modifiers.toInt())});
}

void COutlinerView::PressOutline(const CGridHit& hit, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    switch (hit.zone) {
    case HitZone::gutter:
        PressGutter(hit.item, hit.line, modifiers);
        break;
    case HitZone::expandBox:
        // Nothing expands yet. OnLButtonUp toggles the item if the button goes up over it, and
        // OnMouseMove turns the press into an item drag once the pointer leaves the box.
        ClearTextSelection();
        doc.ClearSelection(nullptr);
        editMode = EditMode::pressExpand;
        hoverItem = hit.item;
        hoverZone = HitZone::expandBox;
        RepaintRow(hit.line);
        break;
    case HitZone::priority:
        // The item becomes current before its menu opens; if it already is, the caret stays where
        // it was.
        if (hit.item != CurrentItemIndex())
            SetCurrentItemAtLine(hit.line, 1000);
        ShowContextMenu(hit, point);
        break;
    case HitZone::status:
        PressStatus(hit.item);
        break;
    case HitZone::text:
        // Must come before PressText, which reads pressedLink to tell a link press from the start
        // of a text selection.
        pressedLink = LinkAtHit(*this, hit, point.x());
        PressText(hit.item, hit.charPos, hit.line, modifiers);
        break;
    default:
        editMode = EditMode::caret;
        break;
    }
}

// A to-do is only armed here and changes on release; a task starts a percent drag; other item
// types fall back to the plain caret mode.
void COutlinerView::PressStatus(int item)
{
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr)
        return;
    const bool editable = GetColumnDelegate(ColumnKind::status).CanEdit(doc, item);
    if (it->GetType() == kItemTodo) {
        // For a to-do that can't be edited the mode stays as it is, so the release finds no status
        // press to complete.
        if (editable) {
            editMode = EditMode::pressStatus;
            hoverItem = item;
        }
    } else if (it->GetType() == kItemTask) {
        editMode = EditMode::percentDrag;
        hoverItem = item;
        // percentStart stays fixed as the base of the drag, while percentDrag follows the pointer.
        // The release compares the two to see whether there is anything to write.
        percentStart = percentDrag = it->GetPercentComplete();
        // A task that can't be edited still shows its percentage in the popup, but moves don't
        // change the value and the release doesn't store it.
        percentEditable = editable;
        // The popup opens one and a half lines above the press: with a line height of 20, 30
        // pixels higher.
        OpenPercentPopup(pressX, pressY - lineHeight * 3 / 2, percentDrag);
    } else {
        editMode = EditMode::caret;
    }
    RepaintRow(layout.FirstLineOfItem(item));
}

void COutlinerView::PressText(int item, int character, int /*line*/, Qt::KeyboardModifiers modifiers)
{
    // The mode is deliberately not set to textDrag here: OnLButtonUp opens a link only in caret
    // mode, and a drag from a link must not select text.
    if (pressedLink >= 0) {
        // The release opens the link.
        pressedLinkItem = item;
        DeselectAll();
        return;
    }
    // Selection ends and caret are byte offsets, so the position is moved to a character boundary
    // before use; otherwise a selection could cut a multi-byte character in two.
    character = SnapToCharBoundary(item, character);
    // Shift extends a selection only inside the current item, since a text selection lies within
    // one item's text.
    if (item == CurrentItemIndex() && (modifiers & Qt::ShiftModifier)) {
        // With no selection yet, the caret is the fixed end. With the caret at 4, Shift and a
        // press at 9 select 4 to 9 with the right end moving; a press at 2 selects 2 to 4 with the
        // left end moving.
        if (selStart < 0) {
            const int caret = CaretOffset();
            SetTextSelection(std::min(caret, character), std::max(caret, character));
            selMovingEnd = character >= caret;
        } else if (selStart < character) {
            // A press right of the start moves the end, even inward: 3 to 10 with a press at 6
            // becomes 3 to 6. A press at or before the start moves the start instead, so a press
            // at 1 gives 1 to 10.
            SetTextSelection(selStart, character);
            selMovingEnd = true;
        } else {
            SetTextSelection(character, selEnd);
            selMovingEnd = false;
        }
    } else {
        DeselectAll();
    }
    editMode = EditMode::textDrag;
    if (item == CurrentItemIndex())
        SetCaret(character);
    else
        SetCurrentItem(item, character);
    UpdateCaret(false);
}

// Without Shift the press picks one item or collapsed branch and starts a drag. With Shift it
// replaces the selection by the range from the current item to the pressed line, starts no drag
// and leaves the current item in place, so a further Shift press measures from the same item.
void COutlinerView::PressGutter(int item, int line, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    ClearTextSelection();
    if (!shift && !control)
        doc.ClearSelection(nullptr);
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr)
        return;
    if (!shift) {
        // A collapsed item stands for its whole branch, as its hidden children can't be picked by
        // themselves. This case comes before the toggle, so Ctrl on a collapsed item selects the
        // branch even if it was already selected. A flat list has no branches to bring along.
        if (doc.GetOutline().IsCollapsed(*it) && !IsFlatList(doc.GetOutline())) {
            COutlineItemSet ids;
            // The branch size counts the item itself: item 5 with size 3 covers 5, 6 and 7.
            const int end = item + doc.GetOutline().items.GetBranchSize(item);
            for (int i = item; i < end; ++i)
                ids.insert(doc.GetItem(i)->GetId());
            doc.SelectItems(ids, nullptr);
        } else if (doc.GetSelection().ContainsItem(*it)) {
            doc.DeselectItem(it, nullptr);
        } else {
            doc.SelectItem(it, nullptr);
        }
        // The current item is the fixed end of the gutter drag and of later Shift presses, so it
        // is set before the drag begins.
        SetCurrentItem(item, static_cast<int>(it->GetText().size()));
        // Holds the range the drag last applied. Each move compares its new range with it, so it
        // must start empty or the first move would deselect items of an earlier drag.
        dragSelected.clear();
        editMode = EditMode::gutterDrag;
        return;
    }
    COutlineItemSet range;
    SelectItemRange(CurrentItemIndex(), layout.ItemAtLine(line), range);
    // The ids are gathered first and deselected afterwards, so that the selection doesn't change
    // while it is being walked.
    std::vector<std::uint32_t> outside;
    for (std::uint32_t id : doc.GetSelection())
        if (!range.Contains(id))
            outside.push_back(id);
    for (std::uint32_t id : outside)
        doc.DeselectItemById(id, nullptr);
    COutlineItemSet added;
    for (std::uint32_t id : range)
        if (!doc.GetSelection().Contains(id))
            added.insert(id);
    if (!added.empty())
        doc.SelectItems(added, nullptr);
}

// Gives the ids from one item to the other, both included, in either order. The set comes back
// empty when an index is out of range or, in a flat list, when either item has no row.
void COutlinerView::SelectItemRange(int from, int to, COutlineItemSet& ids) const
{
    ids.clear();
    const int count = doc.GetItemCount();
    if (from < 0 || to < 0 || from >= count || to >= count)
        return;
    // In a flat list the rows may stand in another order than the items, so the range runs over
    // rows. If the rows show items 7, 2, 5, the range from 7 to 2 holds just those two, not items
    // 2 to 7.
    if (IsFlatList(doc.GetOutline())) {
        int a = layout.RowIndexOfItem(from);
        int b = layout.RowIndexOfItem(to);
        if (a < 0 || b < 0)
            return;
        if (a > b)
            std::swap(a, b);
        // The rows' items only: the rows are not wrapped for it. The items are marked and their ids taken
        // in the outline's order, as for a range in that order, rather than sorted from the list's.
        std::vector<char> inRange(static_cast<std::size_t>(count), 0);
        for (int r = a; r <= b; ++r)
            inRange[layout.rows.Guessed(static_cast<std::size_t>(r)).item] = 1;
        for (int i = 0; i < count; ++i)
            if (inRange[static_cast<std::size_t>(i)] != 0)
                ids.insert(doc.GetItem(i)->GetId());
        return;
    }
    const int lo = std::min(from, to);
    int hi = std::max(from, to);
    // A collapsed last item brings its branch along.
    if (doc.GetOutline().IsCollapsedAt(hi))
        hi += doc.GetOutline().items.GetBranchSize(hi) - 1;
    // Items hidden by the filter are left out; those hidden inside collapsed branches stay in.
    for (int i = lo; i <= hi && i < count; ++i)
        if (!doc.IsHiddenByFilter(i))
            ids.insert(doc.GetItem(i)->GetId());
}

// ---- moves ----

void COutlinerView::OnMouseMove(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    // Remembered for OnAutoScroll, which replays the position when the grid scrolls under a
    // pointer that doesn't move.
    lastMousePos = point;
    if (editMode == EditMode::itemDrag) {
        OnDragMove(point, modifiers);
        return;
    }
    if (editMode == EditMode::pressExpand && pressedItem >= 0) {
        // Leaving the pressed bullet turns the press into an item drag.
        CGridHit pressHit;
        // A pointer outside the grid's rows also counts as having left, since the hit test fails
        // there.
        if (!HitTest(point.x(), point.y(), pressHit) || pressHit.line != pressedLine || pressHit.zone != HitZone::expandBox)
            BeginItemDrag(point, modifiers);
        return;
    }
    if (editMode == EditMode::gutterDrag) {
        const bool above = point.y() < 0;
        const bool below = point.y() >= viewport()->height();
        if (above || below) {
            // Started once per excursion: starting a running timer again restarts its interval, so
            // steady mouse movement would hold the scrolling back.
            if (!autoScrolling)
                StartAutoScroll(above);
        } else if (autoScrolling) {
            StopAutoScroll();
        }
        // A pointer outside the viewport counts as on its nearest edge: at height 300, y 340
        // becomes 299. The inner max keeps the upper bound from falling below 0, which std::clamp
        // does not allow.
        const int y = std::clamp(point.y(), 0, std::max(viewport()->height() - 1, 0));
        CGridHit hit;
        // With no row under the pointer, the space below the rows stands for the last line, so the
        // range reaches the end. At the very top there is no line to take.
        const int line = HitTest(point.x(), y, hit) ? hit.line : (y > 0 ? static_cast<int>(layout.lineCount) - 1 : -1);
        const int item = layout.ItemAtLine(line);
        if (item < 0)
            return;
        COutlineItemSet range;
        // The range is computed afresh from the fixed current item, and only the difference from
        // the last one is applied. If the drag went from item 5 to 9 and comes back to 7, items 8
        // and 9 are dropped and nothing is added.
        SelectItemRange(CurrentItemIndex(), item, range);
        std::vector<std::uint32_t> dropped;
        for (std::uint32_t id : dragSelected)
            if (!range.Contains(id))
                dropped.push_back(id);
        for (std::uint32_t id : dropped)
            doc.DeselectItemById(id, nullptr);
        COutlineItemSet added;
        for (std::uint32_t id : range)
            if (!dragSelected.Contains(id))
                added.insert(id);
        if (!added.empty())
            doc.SelectItems(added, nullptr);
        dragSelected = range;
        return;
    }
    if (editMode == EditMode::percentDrag) {
        if (percentEditable) {
            const int steps = (point.x() - pressX) / 2;  // rounded toward zero
            // Every two pixels make a step of five percent. From 40, moving 7 pixels right gives 3
            // steps and 55, and 7 pixels left gives 25. The document isn't touched until the
            // release.
            percentDrag = std::clamp(percentStart + steps * 5, 0, 100);
            RepaintRow(layout.FirstLineOfItem(hoverItem));
            if (percentPopup != nullptr)
                percentPopup->SetValue(percentDrag);
        }
        return;
    }

    CGridHit hit;
    if (!HitTest(point.x(), point.y(), hit)) {
        viewport()->setCursor(Qt::ArrowCursor);
        SetHoverLink(-1, -1);
        if (IsPopupCode(editMode))
            CommitCell();
        // The pointer has left the rows, so an expand marker still drawn highlighted is returned
        // to normal.
        if (editMode == EditMode::caret && hoverZone == HitZone::expandBox) {
            const int old = hoverItem;
            hoverZone = HitZone::firstLine;
            RepaintRow(layout.FirstLineOfItem(old));
        }
        return;
    }
    // This call can only keep or close the open popup. If it closes it and the mode is back to
    // caret, the later call for other columns can open the next popup within the same move.
    if (IsPopupCode(editMode))
        UpdateHoverPopup(hit, point);
    if (hit.kind != ColumnKind::outline) {
        viewport()->setCursor(Qt::ArrowCursor);
        SetHoverLink(-1, -1);
        if (editMode == EditMode::caret)
            UpdateHoverPopup(hit, point);
        return;
    }

    // While text is being dragged links are ignored, so the pointer stays an I-beam and no link
    // lights up.
    const int link = editMode == EditMode::textDrag ? -1 : LinkAtHit(*this, hit, point.x());
    UpdateCursorForHit(hit, link >= 0);
    SetHoverLink(link >= 0 ? hit.item : -1, link);

    if (editMode == EditMode::caret) {
        // The expand marker under the pointer is drawn highlighted.
        const bool overBox = hit.zone == HitZone::expandBox;
        const int oldItem = hoverItem;
        const bool oldOverBox = hoverZone == HitZone::expandBox;
        // Rows are repainted only when the pointer enters or leaves a marker or passes from one
        // item's marker to another's, not on every move.
        if (overBox != oldOverBox || (overBox && oldItem != hit.item)) {
            hoverItem = overBox ? hit.item : -1;
            hoverZone = overBox ? HitZone::expandBox : HitZone::firstLine;
            if (oldOverBox)
                RepaintRow(layout.FirstLineOfItem(oldItem));
            RepaintRow(hit.line);
        }
        return;
    }
    // Over another item the drag is ignored and the selection keeps its last extent.
    if (editMode == EditMode::textDrag && hit.item == CurrentItemIndex()) {
        int character = hit.charPos;
        // Beside the text, for example in the gutter, the position is the start of the line under
        // the pointer, so a drag off the left side takes in that line from its first character.
        if (hit.zone != HitZone::text) {
            const LayoutRow* row = layout.RowOfItem(hit.item);
            character = row != nullptr ? static_cast<int>(row->lines[static_cast<std::size_t>(hit.line - layout.FirstLineOfItem(hit.item))].start) : 0;
        }
        character = SnapToCharBoundary(hit.item, std::max(character, 0));
        int start = selStart;
        int end = selEnd;
        // The press only placed the caret, which now becomes the fixed end. Until the pointer
        // reaches another character there is no selection, so a plain click makes none.
        if (start < 0) {
            const int caret = CaretOffset();
            if (character == caret)
                return;
            selMovingEnd = character > caret;
            start = std::min(caret, character);
            end = std::max(caret, character);
        } else if (selMovingEnd) {
            // The pointer has crossed the fixed end, so the ends swap roles: 4 to 8 with the right
            // end moving, dragged to 2, becomes 2 to 4 with the left end moving. The branch for
            // the left end mirrors this.
            if (character < start) {
                end = start;
                start = character;
                selMovingEnd = false;
            } else {
                end = character;
            }
        } else {
            if (character > end) {
                start = end;
                end = character;
                selMovingEnd = true;
            } else {
                start = character;
            }
        }
        if (start != selStart || end != selEnd)
            SetTextSelection(start, end);
        SetCaret(character);
    }
}

// Zones not named here, the priority icon among them, keep whatever cursor is already set.
void COutlinerView::UpdateCursorForHit(const CGridHit& hit, bool overLink)
{
    switch (hit.zone) {
    case HitZone::gutter:
        viewport()->setCursor(GutterCursor());
        break;
    case HitZone::expandBox:
    case HitZone::status:
    case HitZone::number:
    case HitZone::firstLine:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case HitZone::text:
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        break;
    default:
        break;
    }
}

// Passing -1 for both means no link. Moving between two links of one row repaints that row once;
// moving to another row repaints both.
void COutlinerView::SetHoverLink(int item, int link)
{
    if (item == hoverLinkItem && link == hoverLink)
        return;
    const int oldItem = hoverLinkItem;
    hoverLinkItem = item;
    hoverLink = link;
    if (oldItem >= 0)
        RepaintRow(layout.FirstLineOfItem(oldItem));
    if (item >= 0 && item != oldItem)
        RepaintRow(layout.FirstLineOfItem(item));
}

// ---- releases ----

void COutlinerView::OnLButtonUp(const QPoint& point)
{
    CGridHit hit;
    const bool onLine = HitTest(point.x(), point.y(), hit);
    const int pressed = pressedItem;
    switch (editMode) {
    case EditMode::caret:
        // A link opens when the button goes up over the link it went down on.
        if (onLine && pressedLink >= 0 && hit.item == pressedLinkItem && LinkAtHit(*this, hit, point.x()) == pressedLink) {
            const LayoutRow* row = layout.RowOfItem(hit.item);
            const int link = pressedLink;
            // Cleared before the link opens, so nothing that runs meanwhile finds the press still
            // pending.
            pressedLink = -1;
            if (row != nullptr) {
                // A copy, so that opening the link doesn't depend on the row staying in the
                // layout.
                const CHyperLinkLocations links = row->links;
                links.OpenLink(link);
            }
        }
        break;
    case EditMode::pressExpand:
        // The mode goes back to caret before the item is toggled, so code that runs on the change
        // no longer sees a press in progress. The status and percent cases do the same.
        editMode = EditMode::caret;
        if (pressedZone == HitZone::expandBox && onLine && hit.item == pressed) {
            if (pressed != CurrentItemIndex())
                SetCurrentItem(pressed, -1);
            ToggleExpand(pressed);
        }
        break;
    case EditMode::pressStatus:
        editMode = EditMode::caret;
        // The release must be over the pressed item's status, so sliding off cancels the press. A
        // to-do at 0 percent becomes completed; at any other percentage it becomes not completed.
        if (onLine && hit.item == pressed && (hit.zone == HitZone::status || hit.kind == ColumnKind::status) &&
            doc.GetItemOrNull(pressed) != nullptr)
            doc.SetItemCompleted(pressed, doc.GetItem(pressed)->GetPercentComplete() == 0, nullptr);
        break;
    case EditMode::itemDrag:
        EndItemDrag(point, dragModifiers);
        break;
    case EditMode::percentDrag:
        editMode = EditMode::caret;
        ClosePercentPopup();
        // The one place where the drag is stored: a drag that ends back at its starting value
        // writes nothing.
        if (percentEditable && percentDrag != percentStart && doc.GetItemOrNull(pressed) != nullptr)
            doc.SetItemPercentComplete(pressed, percentDrag, nullptr);
        break;
    case EditMode::textDrag:
        editMode = EditMode::caret;
        break;
    case EditMode::gutterDrag:
        editMode = EditMode::caret;
        StopAutoScroll();
        break;
    default:
        // The cells keep the button's release; only the hover popups end with it.
        if (IsPopupCode(editMode))
            CommitCell();
        break;
    }
    // Done for every mode, so no link press or marker highlight outlives the button.
    pressedLink = -1;
    hoverZone = HitZone::firstLine;
    RepaintRow(layout.FirstLineOfItem(hoverItem));
    UpdateCaret(false);
}

void COutlinerView::OnLButtonDblClk(const QPoint& point)
{
    CGridHit hit;
    const bool onLine = HitTest(point.x(), point.y(), hit);
    // The open cell is offered the double click first, even outside the rows; the hit's column is
    // used only once a row is known to be there.
    if (DoubleClickCell(hit) || !onLine)
        return;
    GetColumnDelegate(hit.kind).DoubleClick(*this, hit);
}

void COutlinerView::OnRButtonDown(const QPoint& point)
{
    ClosePercentPopup();
    CommitCell();
    CGridHit hit;
    if (!HitTest(point.x(), point.y(), hit))
        return;
    ShowContextMenu(hit, point);
}

// ---- auto-scroll of a gutter drag ----

void COutlinerView::StartAutoScroll(bool up)
{
    autoScrolling = true;
    autoScrollUp = up;
    autoScrollTimer.start();
}

void COutlinerView::StopAutoScroll()
{
    autoScrolling = false;
    autoScrollTimer.stop();
}

void COutlinerView::OnAutoScroll()
{
    // The timer stops itself if the drag ended in some way other than the button's release.
    if (!autoScrolling || editMode != EditMode::gutterDrag) {
        StopAutoScroll();
        return;
    }
    OnScrollBy(0, autoScrollUp ? -lineHeight : lineHeight);
    // After the scroll another line lies at the edge. Replaying the last position extends the
    // range to it, and the move handler goes on deciding when to stop.
    OnMouseMove(lastMousePos, Qt::NoModifier);
}

// ---- expanding and collapsing ----

void COutlinerView::ToggleExpand(int item)
{
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr || !doc.GetOutline().items.HasChildren(item))
        return;
    // Expanding can't hide the current item, but collapsing can, so that goes through
    // CollapseItem.
    if (doc.GetOutline().IsCollapsed(*it))
        doc.SetItemCollapsed(it, false);
    else
        CollapseItem(item);
}

void COutlinerView::CollapseItem(int item)
{
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr)
        return;
    doc.SetItemCollapsed(it, true);
    const int current = CurrentItemIndex();
    // If the current item was inside the branch, the collapsed item takes over: with 5 and 6 under
    // 4 and 6 current, collapsing 4 makes 4 current. The text selection goes first, as its offsets
    // belong to the old item's text.
    if (!layout.IsLaidOut(current) || doc.GetOutline().IsDescendantOf(current, item)) {
        ClearTextSelection();
        SetCurrentItem(item, -1);
    }
}

// ---- selection operations ----

void COutlinerView::ExtendSelectionRight(int oldStart, int oldEnd, int oldCaret)
{
    // The caret has already moved; the arguments describe the state before. The end the caret was
    // not on stays fixed: 3 to 8 with the caret going from 8 to 10 gives 3 to 10, and going from 3
    // to 5 gives 5 to 8. Min and max cover a caret that jumps past the fixed end.
    const int caret = CaretOffset();
    if (oldStart < 0)
        SetTextSelection(std::min(oldCaret, caret), std::max(oldCaret, caret));
    else if (oldCaret == oldEnd)
        SetTextSelection(std::min(oldStart, caret), std::max(oldStart, caret));
    else
        SetTextSelection(std::min(oldEnd, caret), std::max(oldEnd, caret));
}

void COutlinerView::ExtendSelectionLeft(int oldStart, int oldEnd, int oldCaret)
{
    // The mirror case. The first two branches need no min or max because the caret must have moved
    // left, to oldCaret or before it. In the last one it may pass the start: 3 to 8 with the caret
    // going from 8 to 2 gives 2 to 3.
    const int caret = CaretOffset();
    if (oldStart < 0)
        SetTextSelection(caret, oldCaret);
    else if (oldCaret == oldStart)
        SetTextSelection(caret, oldEnd);
    else
        SetTextSelection(std::min(oldStart, caret), std::max(oldStart, caret));
}

void COutlinerView::SelectWordAtCaret()
{
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    const std::string& text = doc.GetItem(item)->GetText();
    const int caret = CaretOffset();
    std::size_t from = static_cast<std::size_t>(caret);
    // Both walks test a byte but step by whole characters, so the ends stay on character
    // boundaries. In "don't go" a caret at 2, or at 5 just after the word, selects 0 to 5.
    while (from > 0 && IsWordByte(static_cast<unsigned char>(text[from - 1])))
        from = PrevCharOffset(text, from);
    std::size_t to = static_cast<std::size_t>(caret);
    while (to < text.size() && IsWordByte(static_cast<unsigned char>(text[to])))
        to = NextCharOffset(text, to);
    // No word touches the caret on either side, so caret and selection stay as they are.
    if (to <= from)
        return;
    SetCaret(static_cast<int>(to));
    SetTextSelection(static_cast<int>(from), static_cast<int>(to));
}

void COutlinerView::SelectAll()
{
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    const int length = static_cast<int>(doc.GetItem(item)->GetText().size());
    // The command works in two stages: first the current item's whole text, then, when that is
    // already selected, the items. An empty text or an existing item selection goes straight to
    // the items.
    const bool wholeText = length == 0 || (selStart == 0 && selEnd == length);
    if (doc.GetSelection().empty() && !wholeText) {
        SetCaret(length);
        SetTextSelection(0, length);
        return;
    }
    // Every item the filter shows in the zoomed branch, collapsed branches included.
    CItemMap shown;
    shown.Build(doc.GetOutline(), COutlineItemSet());
    COutlineItemSet ids;
    // The map's bounds are held within the document's item range before they are used as indices.
    const int end = std::min(shown.GetEndIndex(), doc.GetItemCount());
    for (int i = std::max(shown.GetFirstIndex(), 0); i < end; ++i)
        if (shown[static_cast<std::size_t>(i)] != CItemMap::kHidden)
            ids.insert(doc.GetItem(i)->GetId());
    ClearTextSelection();
    doc.SelectItems(ids, nullptr);
}

void COutlinerView::SelectAllSiblings()
{
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    int first = 0;
    int end = doc.GetItemCount();
    const int parent = doc.GetOutline().items.FindParent(item);
    // Without a parent, or in a flat list, the range is the whole list. Otherwise it is the
    // parent's branch without the parent: parent 3 with a branch of 5 gives items 4 to 7, deeper
    // levels included where the map shows them.
    if (parent >= 0 && !IsFlatList(doc.GetOutline())) {
        first = parent + 1;
        end = parent + doc.GetOutline().items.GetBranchSize(parent);
    }
    CItemMap shown;
    shown.Build(doc.GetOutline(), COutlineItemSet());
    COutlineItemSet ids;
    for (int i = first; i < end; ++i)
        if (shown.IsShown(i))
            ids.insert(doc.GetItem(i)->GetId());
    ClearTextSelection();
    doc.SelectItems(ids, nullptr);
}
