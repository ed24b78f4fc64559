#include "UndoGroup.h"

#include "OutlinerDoc.h"

CUndoGroup::CUndoGroup(COutlinerDoc& doc, unsigned stringId)
    : doc(doc), stringId(stringId), mark(doc.GetUndoMark()), clears(doc.undoClears)
{
}

CUndoGroup::CUndoGroup(COutlinerDoc& doc, unsigned stringId, CUndoTrail& trail) : CUndoGroup(doc, stringId)
{
    this->trail = &trail;
    // Joins the trail's step only while nothing else has touched the stack since it was made.
    if (trail.mark >= 0 && trail.end == mark && trail.clears == clears)
        mark = trail.mark;
}

CUndoGroup::~CUndoGroup()
{
    try {
        Close();
    } catch (...) {
        // Out of memory while grouping: the actions stay on the stack as separate steps, each of
        // which still undoes exactly.
    }
}

void CUndoGroup::Close()
{
    if (!open)
        return;
    open = false;
    if (doc.undoClears != clears) {
        if (trail != nullptr)
            *trail = CUndoTrail{};
        return;
    }
    doc.EndBracket(mark, stringId);
    if (trail != nullptr) {
        trail->mark = mark;
        trail->end = doc.GetUndoMark();
        trail->clears = clears;
    }
}
