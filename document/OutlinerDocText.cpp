// Item text and notes edits. Typing and backspacing extend the newest action, so that an undo step holds
// a word rather than a keystroke; the notes pane passes its whole text after each keystroke and gets the
// same word-sized steps. Offsets and lengths count bytes of the ANSI code page.

#include "OutlinerDoc.h"

#include "UpdateHints.h"
#include "ValueRollback.h"

#include <algorithm>

namespace {

// Item texts hold no tabs: each becomes one blank.
std::string TabsToBlanks(const std::string& text)
{
    std::string out = text;
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

std::size_t ClampOffset(int offset, std::size_t size)
{
    return offset <= 0 ? 0 : std::min(static_cast<std::size_t>(offset), size);
}

bool IsNoteWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool COutlinerDoc::InsertItemText(int index, int offset, const std::string& text, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return false;
    // Undo puts back what was in the item before, tabs and length included.
    const bool restoring = IsRestoring();
    const std::string typed = restoring ? text : TabsToBlanks(text);
    const std::size_t at = ClampOffset(offset, item->GetText().size());
    if (!restoring && item->GetText().size() + typed.size() >= kTypingLimit)
        return false;

    auto* top = MayExtendTopAction() ? static_cast<CActionDeleteFromName*>(undoStack.TopIfKind(kActionInsertText)) : nullptr;
    if (top == nullptr || !top->TryMergeTyping(index, static_cast<int>(at), typed))
        AddAction(std::make_unique<CActionDeleteFromName>(index, static_cast<int>(at), typed));

    COutlineItem* changed = GetItemForChange(index);
    changed->ReplaceText(at, 0, typed);
    outline.currentItem = index;
    outline.cursor = static_cast<int>(at + typed.size());
    BroadcastTextChange(sender, changed, {index, at, {}, typed.size()});
    return true;
}

void COutlinerDoc::DeleteItemText(int index, int offset, int count, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    const std::string& old = item->GetText();
    const std::size_t at = ClampOffset(offset, old.size());
    const std::size_t n = ClampOffset(count, old.size() - at);
    const std::string deleted = old.substr(at, n);

    auto* top = MayExtendTopAction() ? static_cast<CActionInsertInName*>(undoStack.TopIfKind(kActionDeleteText)) : nullptr;
    if (top == nullptr || !top->TryMergeDeletion(index, static_cast<int>(at), deleted))
        AddAction(std::make_unique<CActionInsertInName>(index, static_cast<int>(at), deleted));

    COutlineItem* changed = GetItemForChange(index);
    changed->ReplaceText(at, n, {});
    outline.currentItem = index;
    outline.cursor = static_cast<int>(at);
    BroadcastTextChange(sender, changed, {index, at, deleted, 0});
}

bool COutlinerDoc::ReplaceItemText(int index, int offset, int count, const std::string& text, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return false;
    const bool restoring = IsRestoring();
    const std::string& old = item->GetText();
    const std::size_t at = ClampOffset(offset, old.size());
    const std::size_t n = ClampOffset(count, old.size() - at);
    const std::string replacing = restoring ? text : TabsToBlanks(text);
    if (!restoring && old.size() - n + replacing.size() > kReplaceLimit)
        return false;

    const std::string replaced = old.substr(at, n);
    AddAction(std::make_unique<CActionReplaceInName>(index, static_cast<int>(at), static_cast<int>(replacing.size()), replaced));
    COutlineItem* changed = GetItemForChange(index);
    changed->ReplaceText(at, n, replacing);
    outline.currentItem = index;
    outline.cursor = static_cast<int>(at + replacing.size());
    BroadcastTextChange(sender, changed, {index, {at, replaced, replacing.size()}});
    return true;
}

void COutlinerDoc::BroadcastTextChange(CView* sender, const COutlineItem* item, const CTextChange& change)
{
    // The change holds only while its hint is out: a view that throws must not leave it naming bytes that
    // are gone. An edit a view makes while it is out names its own and gives this one back.
    const CValueRollback<CTextChange> scope(textChange, change);
    UpdateAllViews(sender, UpdateHint::itemText, item);
}

bool COutlinerDoc::SetItemText(int index, const std::string& text, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return false;
    return ReplaceItemText(index, 0, static_cast<int>(item->GetText().size()), text, sender);
}

void COutlinerDoc::SetItemNotes(int index, const std::string& note, int caret, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    const std::string old = item->GetNote();
    const std::size_t difference = old.size() > note.size() ? old.size() - note.size() : note.size() - old.size();
    bool newStep;
    if (difference == 0) {
        if (note == old)
            return;
        newStep = true;  // a same-length change (overtyping) always starts a step
    } else {
        newStep = difference >= 2;  // only a one-character insertion or deletion continues one
    }

    const std::size_t at = ClampOffset(caret, note.size());
    const bool blankBeforeCaret = at != 0 && IsNoteWhiteSpace(static_cast<unsigned char>(note[at - 1]));

    const auto* top = MayExtendTopAction() ? static_cast<const CActionSetItemNotes*>(undoStack.TopIfKind(kActionEditNotes))
                                           : nullptr;
    if (top == nullptr || top->item != index || newStep || blankBeforeCaret)
        AddAction(std::make_unique<CActionSetItemNotes>(index, old, notesCaret));

    COutlineItem* changed = GetItemForChange(index);
    changed->SetNote(note);
    notesCaret = static_cast<int>(at);
    const bool presenceChanged = old.empty() != note.empty();
    UpdateAllViews(sender, presenceChanged ? UpdateHint::itemNoteShown : UpdateHint::itemNote, changed);
}
