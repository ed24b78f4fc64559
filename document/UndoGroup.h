#pragma once
// An edit group that cannot be left open. The guard takes the undo stack's size when it is made and,
// when it closes (Close, or its destructor on any way out of the scope: return or exception), makes the
// actions recorded since one step described by the string id: two or more become a bracket, one stays
// as it is, none leaves no step at all. Groups nest; an inner group becomes one action of the outer.
//
//     CUndoGroup group(doc, idDeleteItems);
//     ... setters ...
//     // closes here
//
// A dialog whose Apply stores while it stays open keeps a CUndoTrail for its visit: each apply is a
// group of its own, closed before the dialog takes input again, and a later apply that finds the stack
// as the last one left it joins that step, so the whole visit still undoes as one step.

#include <cstdint>

class COutlinerDoc;

struct CUndoTrail {
    int mark = -1;  // stack size before the trail's first group; -1 before any
    int end = -1;   // stack size after its last group closed
    std::uint64_t clears = 0;
};

class CUndoGroup {
public:
    CUndoGroup(COutlinerDoc& doc, unsigned stringId);
    CUndoGroup(COutlinerDoc& doc, unsigned stringId, CUndoTrail& trail);
    CUndoGroup(const CUndoGroup&) = delete;
    CUndoGroup& operator=(const CUndoGroup&) = delete;
    ~CUndoGroup();

    // Closes the group before the scope ends (where later work, such as a roll-up refresh, belongs
    // to the step rather than inside it). Closing twice does nothing.
    void Close();

private:
    COutlinerDoc& doc;
    unsigned stringId;
    int mark;
    // A clear of the stack while the group is open makes the mark meaningless: the group then closes
    // without grouping, leaving what was recorded after the clear as separate steps.
    std::uint64_t clears;
    CUndoTrail* trail = nullptr;
    bool open = true;
};
