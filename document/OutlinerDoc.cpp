#include "OutlinerDoc.h"

#include "Services.h"
#include "UpdateHints.h"

#include <algorithm>
#include <functional>

COutlinerDoc::COutlinerDoc() = default;

COutlinerDoc::~COutlinerDoc()
{
    ClearUndo();
}

void COutlinerDoc::AddToRecentFileList(const std::string& path)
{
    GetOutlinerApp().AddToRecentFileList(path);
}

// ---- item access ----

COutlineItem* COutlinerDoc::GetItemOrNull(int index) const
{
    if (index < 0 || index >= outline.GetItemCount())
        return nullptr;
    return outline.GetItem(index);
}

COutlineItem* COutlinerDoc::GetItemForChange(int index)
{
    SetModifiedFlag(true);
    return GetItemOrNull(index);
}

void COutlinerDoc::ClampCurrentItem()
{
    const int count = outline.GetItemCount();
    if (outline.currentItem >= count || outline.currentItem < 0) {
        outline.currentItem = count > 0 ? count - 1 : 0;
        outline.cursor = 0;
    }
}

// ---- undo ----

void COutlinerDoc::AddAction(std::unique_ptr<CActionOnOutline> action)
{
    undoStack.Push(std::move(action));
}

std::unique_ptr<CActionOnOutline> COutlinerDoc::PopAction()
{
    return undoStack.Pop();
}

void COutlinerDoc::ClearUndo()
{
    undoStack.Clear();
    ++undoClears;
}

void COutlinerDoc::EndBracket(int mark, unsigned stringId)
{
    if (mark < 0 || undoStack.GetSize() < static_cast<std::int64_t>(mark) + 2)
        return;
    undoStack.Push(std::make_unique<CActionBracket>(undoStack, mark, stringId));
}

void COutlinerDoc::Undo()
{
    std::unique_ptr<CActionOnOutline> action = undoStack.Pop();
    if (!action)
        return;
    const int floor = undoStack.GetSize();

    struct RestoreScope {
        int& floorRef;
        RestoreScope(int& ref, int value) : floorRef(ref) { floorRef = value; }
        ~RestoreScope() { floorRef = -1; }
    };
    {
        RestoreScope scope(restoreFloor, floor);
        action->RestoreStep(*this);
    }
    action.reset();
    // What the restore recorded is the inverse of this step; without redo it is dropped.
    while (undoStack.GetSize() > floor)
        undoStack.Pop();

    if (undoStack.IsEmpty()) {
        // Every recorded change is undone; one that recorded nothing keeps the document modified.
        if (!unrecordedChange)
            SetModifiedFlag(false);
        changedSinceAutoSave = 1;
    }
}

void COutlinerDoc::UndoSteps(int count)
{
    for (int i = 0; i < count && CanUndo(); ++i)
        Undo();
}

std::string COutlinerDoc::GetUndoDescription(int n) const
{
    if (n < 0 || n >= undoStack.GetSize())
        return {};
    return undoStack.GetAt(undoStack.GetSize() - 1 - n)->GetDescription();
}

void COutlinerDoc::MarkModifiedWithoutUndo()
{
    SetModifiedFlag(true);
    unrecordedChange = true;
}

// ---- roll-up refresh ----

bool COutlinerDoc::UpdateParentRollups(int index, CView* sender)
{
    // Undo gives back what the roll-ups of the step changed (rolledUp) instead of recomputing: an item
    // that has no to-do children keeps what it had, which a recompute in between would overwrite.
    if (IsRestoring())
        return false;
    if (!outline.rollupStatus && !outline.rollupDates && !outline.rollupCustom)
        return false;
    if (GetItemOrNull(index) == nullptr)
        return false;
    int parent = outline.items.FindParent(index);
    if (parent == -1)
        return false;
    while (parent != -1) {
        if (!RollUpAndKeep(parent, sender))
            return false;
        parent = outline.items.FindParent(parent);
    }
    return true;
}

bool COutlinerDoc::RollUpAndKeep(int index, CView* sender)
{
    const COutlineItem& item = *outline.GetItem(index);
    const RolledUpState before{index,           item.GetPercentComplete(), item.GetStartDate(),
                               item.GetDueDate(), item.GetCompletedDate(),   item.GetCustom1()};
    if (!outline.RollUpItem(index))
        return false;
    // Kept with the step that caused it.
    if (!undoStack.IsEmpty())
        undoStack.Top()->rolledUp.push_back(before);
    UpdateAllViews(sender, UpdateHint::itemPercent, &item);
    return true;
}

bool COutlinerDoc::RefreshRollupsAround(std::initializer_list<int> points, CView* sender)
{
    return RefreshRollupsAround(std::vector<int>(points), sender);
}

bool COutlinerDoc::RefreshRollupsAround(const std::vector<int>& points, CView* sender)
{
    if (IsRestoring() || (!outline.rollupStatus && !outline.rollupDates && !outline.rollupCustom))
        return false;
    const int count = outline.GetItemCount();
    std::vector<int> dirty;
    for (int point : points) {
        if (point < 0 || point >= count)
            continue;
        if (outline.items.HasChildren(point))
            dirty.push_back(point);
        for (int p = outline.items.FindParent(point); p != -1; p = outline.items.FindParent(p))
            dirty.push_back(p);
    }
    // A descendant stands after its ancestors: from the back, children are done before their parents.
    std::sort(dirty.begin(), dirty.end(), std::greater<>());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    bool changed = false;
    for (int index : dirty)
        changed = RollUpAndKeep(index, sender) || changed;
    return changed;
}

void COutlinerDoc::UpdateAllRollups(CView* sender)
{
    if (IsRestoring() || (!outline.rollupStatus && !outline.rollupDates && !outline.rollupCustom))
        return;
    // One pass from the back: every child is done before its parent, and no parent is searched for.
    for (int i = outline.GetItemCount() - 2; i >= 0; --i)
        if (outline.items.HasChildren(i))
            RollUpAndKeep(i, sender);
}
