// How the grid follows the document's update broadcast: hints about the caret, the current item and one
// item's fields take the light path (one row laid out again and repainted); everything else rebuilds the
// layout, except that a collapse or expand of one item, insertions and removals of whole branches in one
// place, indents, outdents and moves update the layout incrementally, so their cost follows the changed
// branch rather than the whole outline.

#include "OutlinerView.h"

#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "StringTable.h"
#include "UpdateHints.h"
#include "ViewStringIds.h"

#include <QScrollBar>

#include <climits>

namespace {

using namespace ViewStringId;

// The field hint that moves an item in a flat list sorted by the key; 0 for keys that no field edit moves.
std::uint32_t SortKeyHintCode(int sortKey)
{
    switch (sortKey) {
    case kSortPriority: return UpdateHint::fieldPriority;
    case kSortStartDate: return UpdateHint::fieldStartDate;
    case kSortDueDate: return UpdateHint::fieldDueDate;
    case kSortPercent: return UpdateHint::fieldPercent;
    case kSortCategory: return UpdateHint::fieldCategory;
    case kSortCompletedDate: return UpdateHint::fieldCompletedDate;
    case kSortKeywords: return UpdateHint::fieldKeywords;
    case kSortContact: return UpdateHint::fieldContact;
    case kSortCustom1: return UpdateHint::fieldCustom;
    default: return 0;
    }
}

bool IsLightClass(std::uint32_t cls)
{
    return cls == UpdateHint::classCaret || cls == UpdateHint::classCurrentItem || cls == UpdateHint::classItem;
}

}  // namespace

void COutlinerView::OnUpdate(CView* /*sender*/, std::uint32_t hint, const COutlineItem* object)
{
    const std::uint32_t cls = UpdateHint::ClassOf(hint);
    const std::uint32_t code = UpdateHint::CodeOf(hint);
    if (hint == UpdateHint::itemNote)
        return;  // the note pane's business; the grid shows only whether there is a note
    if (!initialUpdateDone && hint != 0)
        return;  // the first update lays everything out

    // An item the hint names must still be an item of this outline.
    int index = -1;
    if (object != nullptr) {
        index = object->GetPosition();
        if (doc.GetItemOrNull(index) != object) {
            object = nullptr;
            index = -1;
        }
    }

    // The item vector changed under the layout: the view's own insertion follows incrementally, any
    // other change rebuilds before anything reads the layout.
    const int count = doc.GetItemCount();
    if (!layout.MatchesItemCount(count)) {
        bool applied = false;
        if (pendingInsertCount > 0 && layout.itemMap.size() + static_cast<std::size_t>(pendingInsertCount) ==
                                          static_cast<std::size_t>(count)) {
            applied = layout.InsertItems(doc.GetOutline(), MakeLayoutContext(), pendingInsertIndex, pendingInsertCount);
            pendingInsertCount = 0;
            insertApplied = applied && hint != UpdateHint::itemsInserted;
        }
        // Another view's or the undo's insertion or deletion of whole branches in one place (one restored
        // branch of an undone deletion, say) changes only those rows.
        bool followed = false;
        if (!applied && lineHeight > 0 && hint != UpdateHint::reloaded) {
            applied = followed = layout.FollowItemChange(doc.GetOutline(), MakeLayoutContext());
            // A field hint sent during the change came first: the change's own hint then finds it done.
            structureFollowed = followed && IsLightClass(cls);
        }
        if (!applied) {
            RebuildForHint(IsLightClass(cls) ? UpdateHint::itemsInserted : hint, object);
            return;
        }
        extentsStale = true;
        if (followed)
            KeepCurrentLaidOut();
        UpdateScrollSizes();
        viewport()->update();
        if (followed && !IsLightClass(cls)) {
            CommitCell();
            EnsureCaretVisible();
            UpdateCaret(true);
            return;
        }
        if (hint == UpdateHint::itemsInserted) {
            EnsureCaretVisible();
            UpdateCaret(true);
            return;
        }
    } else if (structureFollowed && (hint == UpdateHint::itemsInserted || hint == UpdateHint::itemsDeleted)) {
        structureFollowed = false;
        EnsureCaretVisible();
        UpdateCaret(true);
        return;
    } else if (hint == UpdateHint::itemsInserted && pendingInsertCount == 0) {
        // The view's own insertion, applied at an earlier hint: the layout already shows it.
        if (insertApplied) {
            insertApplied = false;
            EnsureCaretVisible();
            UpdateCaret(true);
            return;
        }
    }

    if (!IsLightClass(cls))
        structureFollowed = false;
    if (cls == UpdateHint::classCurrentItem && selStart >= 0 && selItem != CurrentItemIndex())
        selStart = selEnd = -1;

    if (IsLightClass(cls)) {
        if (object != nullptr && LightPathNeedsRebuild(code, object)) {
            RebuildForHint(UpdateHint::filtersChanged, object);
            return;
        }
        if (code == UpdateHint::fieldText && object != nullptr) {
            const COutlinerDoc::CTextChange& change = doc.GetTextChange();
            RelayoutItemRow(index, change.item == index ? &change.splice : nullptr);
        }
        if (code != UpdateHint::fieldNoteShown)
            UpdateCaret(cls != UpdateHint::classCaret);
        if (object != nullptr)
            RepaintRow(layout.FirstLineOfItem(index));
        if (!(cls == UpdateHint::classItem && code != UpdateHint::fieldText))
            EnsureCaretVisible();
        return;
    }
    RebuildForHint(hint, object);
}

bool COutlinerView::LightPathNeedsRebuild(std::uint32_t code, const COutlineItem* object)
{
    const CItemFilter* filter = doc.GetOutline().GetActiveFilter();
    if (filter == nullptr || layout.itemMap.IsKept(*object))
        return false;
    const int index = object->GetPosition();
    // The change may have moved the item into or out of the filter.
    const bool matches = filter->MatchesInScope(*object, layout.ParentIsKeptAncestor(doc.GetOutline(), index));
    if (matches != layout.IsLaidOut(index))
        return true;
    if (filter->nextAction &&
        (code == UpdateHint::fieldPercent || code == UpdateHint::fieldStartDate || code == UpdateHint::fieldDueDate ||
         code == UpdateHint::fieldPriority) &&
        object->GetLevel() >= filter->scopeLevel)
        return true;
    // In a flat list sorted by the changed field the item moves.
    return filter->flat && code != 0 && code == SortKeyHintCode(filter->sortKey);
}

void COutlinerView::RelayoutItemRow(int item, const CTextSplice* splice)
{
    if (lineHeight == 0)
        MeasureMetrics();
    const bool changed = layout.RelayoutItem(doc.GetOutline(), MakeLayoutContext(), item, GetOutlineRight(), splice);
    if (item == CurrentItemIndex())
        extentsStale = true;
    if (changed) {
        UpdateScrollSizes();
        viewport()->update();
    }
}

void COutlinerView::KeepCurrentLaidOut()
{
    caretRow = -1;
    const int current = CurrentItemIndex();
    if (!layout.rows.empty() && !layout.IsLaidOut(current)) {
        selStart = selEnd = -1;
        const int target = layout.NearestLaidOutItem(current);
        if (doc.GetItemOrNull(target) != nullptr)
            SetCurrentItem(target, -1);
    }
}

void COutlinerView::RebuildForHint(std::uint32_t hint, const COutlineItem* object)
{
    // A collapsed or expanded item keeps its place on the screen.
    int savedOffset = INT_MIN;
    std::uint32_t savedId = 0;
    if (hint == UpdateHint::collapseChanged && object != nullptr && layout.MatchesItemCount(doc.GetItemCount())) {
        const int line = layout.FirstLineOfItem(object->GetPosition());
        if (line >= 0) {
            savedOffset = ClientY(layout.LineTop(line));
            savedId = object->GetId();
        }
    }

    if (hint == UpdateHint::appearanceChanged)
        ResetFonts();
    // Columns or views set by the user (here or in another window) are the user's from now on.
    if (hint == UpdateHint::columnWidthChanged || hint == UpdateHint::viewsChanged)
        fillingFirstColumn = false;
    if (hint == UpdateHint::columnWidthChanged) {
        // Another view's header changed the columns: take the stored layout. The outline column is
        // compared at the user's width, as it is stored.
        CGridColumns stored;
        stored.BuildFromView(doc.GetOutline());
        stored.HoldCaptions([this](std::size_t i) { return CaptionWidthAt(i); });
        const int outline = columns.FindKind(ColumnKind::outline);
        bool same = stored.size() == columns.size();
        for (std::size_t i = 0; same && i < stored.size(); ++i)
            same = stored[i].kind == columns[i].kind &&
                   stored[i].width == (static_cast<int>(i) == outline ? outlineUserWidth : columns[i].width);
        if (!same)
            BuildHeaderColumns();
    }
    if (hint == UpdateHint::viewsChanged)
        BuildHeaderColumns();

    if (doc.GetItemCount() == 0) {
        layout.Clear();
        caretRect = QRect();
        UpdateScrollSizes();
        viewport()->update();
        return;
    }
    if (hint == UpdateHint::selectionChanged && layout.MatchesItemCount(doc.GetItemCount())) {
        viewport()->update();
        return;
    }

    CommitCell();
    // Zoomed into an item without children: it gets an empty first child, inserted through the document
    // so that every view of the outline hears of it.
    const int zoom = doc.GetOutline().zoomItem;
    if (zoom >= 0 && zoom < doc.GetItemCount() && !doc.GetOutline().items.HasChildren(zoom)) {
        const int level = static_cast<int>(doc.GetItem(zoom)->GetLevel()) + 1;
        doc.InsertNewItemAndUpdate(zoom + 1, std::string(), level, nullptr);
    }

    // Collapsing or expanding one item changes only its branch's rows.
    bool done = false;
    if (hint == UpdateHint::collapseChanged && object != nullptr) {
        const int index = object->GetPosition();
        if (doc.GetItemOrNull(index) == object) {
            if (lineHeight == 0)
                MeasureMetrics();
            const COutline& outline = doc.GetOutline();
            done = outline.IsCollapsed(*object) ? layout.CollapseItem(outline, index)
                                                : layout.ExpandItem(outline, MakeLayoutContext(), index);
            if (done && !layout.IsLaidOut(CurrentItemIndex()))
                SetCurrentItem(index, -1);
        }
    }
    // An indent, outdent or move (or its undo) changes only the rows of the items it rearranged, which
    // the document names.
    if (!done && (hint == UpdateHint::itemsIndented || hint == UpdateHint::itemsMoved) && lineHeight > 0 &&
        layout.MatchesItemCount(doc.GetItemCount())) {
        const COutlinerDoc::CRearrangedSpan span = doc.GetRearrangedSpan();
        done = layout.FollowItemChange(doc.GetOutline(), MakeLayoutContext(), span.first, span.end);
        if (done)
            KeepCurrentLaidOut();
    }
    if (!done) {
        const int current = CurrentItemIndex();
        RelayoutAll();
        const CItemFilter* filter = doc.GetOutline().GetActiveFilter();
        if (hint == UpdateHint::filtersChanged && filter != nullptr && filter->flat && filter->sortKey != kSortItemIndex &&
            current != CurrentItemIndex() && !layout.rows.empty()) {
            ClearTextSelection();
            SetCurrentItem(static_cast<int>(layout.rows.Guessed(0).item), 0);
        }
        emit LayoutRebuilt();
    }
    extentsStale = true;
    UpdateScrollSizes();
    EnsureCaretVisible();
    UpdateCaret(true);
    viewport()->update();
    if (savedOffset != INT_MIN)
        ScrollItemToOffset(savedId, savedOffset);
}

void COutlinerView::RelayoutAll()
{
    int remembered = -1;
    const int current = CurrentItemIndex();
    if (layout.rows.size() > 1 && layout.MatchesItemCount(doc.GetItemCount()))
        remembered = layout.NearestLaidOutItem(current);
    MeasureMetrics();
    layout.RebuildLayout(doc.GetOutline(), MakeLayoutContext(), GetOutlineRight());
    extentsStale = true;
    caretRow = -1;

    if (layout.rows.empty() && doc.GetOutline().GetActiveFilter() != nullptr) {
        GetPrompt().Ask(idFilterMatchesNothing, LoadString(idFilterMatchesNothing), PromptStyle{});
        SetActiveFilter(-1);
        return;
    }
    if (!layout.rows.empty() && !layout.IsLaidOut(current)) {
        const int target = layout.IsLaidOut(remembered) ? remembered : layout.NearestLaidOutItem(current);
        selStart = selEnd = -1;
        if (doc.GetItemOrNull(target) != nullptr)
            SetCurrentItem(target, -1);
    }
}

void COutlinerView::ItemsInsertedHere(int index, int count)
{
    pendingInsertCount = 0;
    if (layout.MatchesItemCount(doc.GetItemCount()))
        return;  // the broadcast has been followed already
    if (layout.InsertItems(doc.GetOutline(), MakeLayoutContext(), index, count)) {
        extentsStale = true;
        UpdateScrollSizes();
        EnsureCaretVisible();
        UpdateCaret(true);
        viewport()->update();
        return;
    }
    RebuildForHint(UpdateHint::itemsInserted, nullptr);
}

void COutlinerView::ScrollItemToOffset(std::uint32_t id, int offset)
{
    const int index = doc.GetOutline().items.FindIndexById(id);
    layout.MeasureNear(index, std::max(offset, 0), viewport()->height());
    const int line = layout.FirstLineOfItem(index);
    if (line < 0)
        return;
    SetScrollY(layout.LineTop(line) - offset);
}
