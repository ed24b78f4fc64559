#include "OutlinerDoc.h"

#include "Services.h"
#include "UpdateHints.h"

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
        action->Restore(*this);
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
    if (!outline.rollupStatus && !outline.rollupDates && !outline.rollupCustom)
        return false;
    if (GetItemOrNull(index) == nullptr)
        return false;
    int parent = outline.items.FindParent(index);
    if (parent == -1)
        return false;
    while (parent != -1) {
        if (!outline.RollUpItem(parent))
            return false;
        UpdateAllViews(sender, UpdateHint::itemPercent, outline.GetItem(parent));
        parent = outline.items.FindParent(parent);
    }
    return true;
}

void COutlinerDoc::UpdateAllRollups(CView* sender)
{
    // The chain starts once at the first item of every run of equal level below the top.
    std::uint32_t previous = 0;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const std::uint32_t level = outline.GetItem(i)->GetLevel();
        if (level != 0 && level != previous)
            UpdateParentRollups(i, sender);
        previous = level;
    }
}
