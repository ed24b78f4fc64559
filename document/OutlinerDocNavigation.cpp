// Where the user is (current item, caret), which items are selected, the find position that walks
// through item texts and notes, going to an item by id or link, and the clipboard. Nothing here is
// undoable and nothing marks the document modified; the views follow through the update hints.

#include "OutlinerDoc.h"

#include "CodePage.h"
#include "OutlineReports.h"
#include "Services.h"
#include "UpdateHints.h"

#include <algorithm>

namespace {

// Counts bytes, as caret offsets do, and gives 0 for null so that callers can clamp a caret
// without checking the item first.
int TextLength(const COutlineItem* item)
{
    return item != nullptr ? static_cast<int>(item->GetText().size()) : 0;
}

// Tells double-byte code pages from single-byte ones by probing the range where lead bytes can
// lie; one hit is enough.
bool HasLeadBytes(unsigned codePage)
{
    for (unsigned b = 0x81; b <= 0xFE; ++b)
        if (IsLeadByte(static_cast<unsigned char>(b), codePage))
            return true;
    return false;
}

// The start of the character that ends at offset (offset > 0), so that a step back never lands inside a
// multi-byte character.
int PreviousCharStart(const std::string& text, int offset)
{
    // An offset past the end counts as the end of the text, so the steps below never read beyond
    // it.
    const std::size_t end = std::min(static_cast<std::size_t>(offset), text.size());
    if (end == 0)
        return 0;
    const unsigned codePage = GetAnsiCodePage();
    if (codePage == CP_UTF8) {
        // Tries starts 2, 3 and 4 bytes back and takes the one whose character fills the gap
        // exactly. With a three-byte character at 2 to 4 and end 5, the try at 3 meets a
        // continuation byte and the try at 2 matches. When none fits, the step is a single byte,
        // which covers ASCII and malformed text.
        for (std::size_t k = 2; k <= 4 && k <= end; ++k)
            if (CharByteLength(text, end - k, codePage) == k)
                return static_cast<int>(end - k);
        return static_cast<int>(end - 1);
    }
    if (!HasLeadBytes(codePage))
        return static_cast<int>(end - 1);
    // Double-byte code pages: trail bytes can look like lead bytes, so walk from the start.
    std::size_t i = 0;
    std::size_t last = 0;
    // Keeps the start of the last character begun before end. With a two-byte character at 0 and a
    // single byte at 2, end 3 gives 2. The minimum step of 1 keeps the loop moving should a length
    // come back as 0.
    while (i < end) {
        last = i;
        i += std::max<std::size_t>(1, CharByteLength(text, i, codePage));
    }
    return static_cast<int>(last);
}

}  // namespace

// ---- current item and caret ----

void COutlinerDoc::SetCurrentItem(int index, int caret, CView* sender)
{
    // An index outside the outline is ignored without a hint, so the current item stays valid.
    if (outline.GetItemCount() == 0 || index < 0 || index >= outline.GetItemCount())
        return;
    const int old = outline.currentItem;
    outline.currentItem = index;
    const int length = TextLength(GetItem(index));
    // A caret of -1 keeps the present offset as far as the new text allows: offset 12 becomes 5 in
    // an item of 5 bytes.
    const int wanted = caret == -1 ? outline.cursor : caret;
    outline.cursor = std::clamp(wanted, 0, length);
    // The old notes caret is an offset into another item's note.
    notesCaret = 0;
    // The item being left is announced first, then the new one, both after the state has changed.
    // The old index may no longer exist, hence the lookup that allows null.
    UpdateAllViews(sender, UpdateHint::currentItemChanged, GetItemOrNull(old));
    UpdateAllViews(sender, UpdateHint::currentItemChanged, GetItem(index));
}

void COutlinerDoc::SetCaret(int offset, CView* sender)
{
    if (offset == outline.cursor)
        return;
    outline.cursor = std::clamp(offset, 0, TextLength(GetCurrentItem()));
    UpdateAllViews(sender, UpdateHint::caretMoved, nullptr);
}

// The kind of window decides where a search starts: the outline's caret, the start of the notes
// selection, or the start of the item's text for other windows. searchNotes is left as the caller
// set it.
void COutlinerDoc::GetEditPosition(FindPosition& position, CView* window) const
{
    // The position's index is unsigned, so a current item of -1 has to become 0 before the cast.
    position.item = static_cast<std::uint32_t>(std::max(outline.currentItem, 0));
    if (dynamic_cast<IOutlineView*>(window) != nullptr) {
        position.offset = outline.cursor;
        position.inNotes = false;
    } else if (const auto* notes = dynamic_cast<const INotesView*>(window)) {
        position.offset = notes->GetSelectionStart();
        position.inNotes = true;
    } else {
        position.offset = 0;
        position.inNotes = false;
    }
}

void COutlinerDoc::RevealItem(int index, CView* sender)
{
    if (GetItemOrNull(index) == nullptr)
        return;
    // The hint goes out only when a collapsed ancestor was really opened.
    if (outline.ExpandAncestors(index))
        UpdateAllViews(sender, UpdateHint::collapseChanged, nullptr);
}

// Makes the item reachable before making it current: its collapsed ancestors are opened, then a
// zoom and a filter that hide it are dropped. The hint for that precedes SetCurrentItem, so views
// have the item in their rows when they hear it is current.
void COutlinerDoc::GoToIndex(int index, int caret, CView* sender)
{
    // The lookups by id and by link pass their result straight in, so a negative index ends here
    // with the zoom and the filter untouched.
    if (index < 0)
        return;
    RevealItem(index, nullptr);
    bool left = false;
    if (outline.IsOutsideZoom(index)) {
        outline.zoomItem = -1;
        UpdateTitle();
        left = true;
    }
    // Leaving the filter is not an edit: no undo action, and the previous filter stays as it was.
    if (outline.IsHiddenByActiveFilter(index)) {
        outline.activeFilter = -1;
        left = true;
    }
    // One hint serves for leaving the zoom, the filter or both.
    if (left)
        UpdateAllViews(sender, UpdateHint::zoomChanged, nullptr);
    SetCurrentItem(index, caret, sender);
}

void COutlinerDoc::GoToItemById(std::uint32_t id, int caret, CView* sender)
{
    GoToIndex(outline.items.FindIndexById(id), caret, sender);
}

void COutlinerDoc::GoToItemByLink(std::uint32_t link, int caret, CView* sender)
{
    GoToIndex(outline.FindItemByLink(link), caret, sender);
}

// ---- selection ----

void COutlinerDoc::SelectItem(const COutlineItem* item, CView* sender)
{
    if (item == nullptr)
        return;
    // The selection holds ids, not indexes, so inserting or sorting items does not shift it to
    // other items.
    selection.insert(item->GetId());
    UpdateAllViews(sender, UpdateHint::itemSelection, item);
}

void COutlinerDoc::DeselectItem(const COutlineItem* item, CView* sender)
{
    if (item == nullptr)
        return;
    selection.erase(item->GetId());
    UpdateAllViews(sender, UpdateHint::itemSelection, item);
}

void COutlinerDoc::DeselectItemById(std::uint32_t id, CView* sender)
{
    if (selection.erase(id) == 0)
        return;
    // The id may belong to an item that has left the outline; it is then dropped from the set
    // without a hint.
    if (const COutlineItem* item = outline.items.FindItemById(id))
        UpdateAllViews(sender, UpdateHint::itemSelection, item);
}

void COutlinerDoc::SelectItems(const COutlineItemSet& ids, CView* sender)
{
    // Small sets send one hint per item, sets of kItemHintThreshold or more a single hint at the
    // end. The size of the given set decides, not the number of items newly selected.
    const bool perItem = ids.size() < kItemHintThreshold;
    for (std::uint32_t id : ids) {
        if (!selection.insert(id).second)
            continue;
        if (!perItem)
            continue;
        if (const COutlineItem* item = outline.items.FindItemById(id))
            UpdateAllViews(sender, UpdateHint::itemSelection, item);
    }
    if (!perItem)
        UpdateAllViews(sender, UpdateHint::selectionChanged, nullptr);
}

void COutlinerDoc::ClearSelection(CView* sender)
{
    const bool perItem = selection.size() < kItemHintThreshold;
    const bool any = !selection.empty();
    // Each id is taken out before its hint, so a view that asks sees the item as deselected. The
    // loop starts again from begin() each time, so no iterator is held while the views run.
    while (!selection.empty()) {
        const std::uint32_t id = *selection.begin();
        selection.erase(selection.begin());
        if (!perItem)
            continue;
        if (const COutlineItem* item = outline.items.FindItemById(id))
            UpdateAllViews(sender, UpdateHint::itemSelection, item);
    }
    if (any && !perItem)
        UpdateAllViews(sender, UpdateHint::selectionChanged, nullptr);
}

void COutlinerDoc::DeselectAll()
{
    IOutlineView* view = GetOutlineView();
    if (view == nullptr)
        return;
    view->DeselectAll();
    UpdateAllViews(nullptr, UpdateHint::selectionCleared, nullptr);
}

// ---- search stepping ----

bool COutlinerDoc::StepSearchForward(FindPosition& position, int length) const
{
    // True means there is nowhere further to go; false means position holds the next place to
    // look.
    const COutlineItem* item = GetItemOrNull(static_cast<int>(position.item));
    if (item == nullptr)
        return true;
    const std::string& current = position.inNotes ? item->GetNote() : item->GetText();
    // The sum is made in 64 bits so that it cannot overflow. From offset 3 a length of 4 gives 7,
    // which stays in a text of 10 bytes but leaves one of 7. A length of 0 does not move within
    // remaining text, so the caller must pass at least 1 to advance.
    const std::int64_t next = std::int64_t{position.offset} + std::max(length, 0);
    if (next < static_cast<std::int64_t>(current.size())) {
        position.offset = static_cast<int>(next);
        return false;
    }
    // The notes become the next place even when empty; the following call then moves on from them.
    if (!position.inNotes && position.searchNotes) {
        position.inNotes = true;
        position.offset = 0;
        return false;
    }
    if (static_cast<std::int64_t>(position.item) >= outline.GetZoomEndIndex())
        return true;
    ++position.item;
    position.offset = 0;
    position.inNotes = false;
    return false;
}

bool COutlinerDoc::StepSearchBackward(FindPosition& position) const
{
    const COutlineItem* item = GetItemOrNull(static_cast<int>(position.item));
    if (item == nullptr)
        return true;
    if (position.offset > 0) {
        position.offset = PreviousCharStart(position.inNotes ? item->GetNote() : item->GetText(), position.offset);
        return false;
    }
    // The first item in range: index 0, or the zoom item's first child.
    const int first = outline.zoomItem >= 0 ? outline.zoomItem + 1 : 0;
    // Passes over empty texts and notes until there is a character to stand on. From the start of
    // item 4 with notes searched, an empty note and the text "abc" in item 3 take two rounds and
    // end at offset 2, the start of the last character.
    for (;;) {
        if (position.inNotes) {
            // From the start of the notes to the end of the same item's text.
            position.inNotes = false;
            const std::string& text = item->GetText();
            if (!text.empty()) {
                position.offset = PreviousCharStart(text, static_cast<int>(text.size()));
                return false;
            }
            position.offset = 0;
        }
        // At the start of the text: on to the end of the previous item's notes or text.
        if (static_cast<int>(position.item) <= first)
            return true;
        // The check against first, which is at least 0, keeps this unsigned index from wrapping.
        --position.item;
        item = GetItem(static_cast<int>(position.item));
        position.inNotes = position.searchNotes;
        const std::string& previous = position.inNotes ? item->GetNote() : item->GetText();
        if (!previous.empty()) {
            position.offset = PreviousCharStart(previous, static_cast<int>(previous.size()));
            return false;
        }
        position.offset = 0;
    }
}

void COutlinerDoc::ShowFoundText(int index, bool inNotes, int start, int length)
{
    // A copy: going to an item may make a view leave or join.
    const std::vector<CView*> views = GetViews();
    for (CView* view : views) {
        if (auto* grid = dynamic_cast<IOutlineView*>(view)) {
            if (inNotes) {
                // The match is in the notes, so the grid drops its own text selection and only
                // moves to the item.
                grid->ClearTextSelection();
                grid->GoToItem(index);
            } else {
                grid->SelectTextInItem(index, start, length);
            }
        } else if (auto* notes = dynamic_cast<INotesView*>(view)) {
            if (!inNotes)
                continue;
            // A notes match is selected in the current item's note, so the item must be current
            // first. A grid handled earlier in the loop may already have seen to that.
            if (index != outline.currentItem)
                SetCurrentItem(index, -1, nullptr);
            notes->SelectText(start, length);
        }
    }
}

void COutlinerDoc::ReplaceFoundText(CView* window, const std::string& found, const std::string& replacement)
{
    const int foundLength = static_cast<int>(found.size());
    const int replacementLength = static_cast<int>(replacement.size());
    if (auto* grid = dynamic_cast<IOutlineView*>(window)) {
        // The match is selected and ends at the caret.
        const int start = outline.cursor - foundLength;
        // Caret 9 and a match of 4 bytes give start 5; a negative start means the caret cannot be
        // at the end of such a match.
        if (start < 0 || GetCurrentItem() == nullptr)
            return;
        grid->ClearTextSelection();
        const int item = outline.currentItem;
        if (ReplaceItemText(item, start, foundLength, replacement, nullptr))
            grid->SelectTextInItem(item, start, replacementLength);
        else
            grid->SelectTextInItem(item, start, foundLength);  // refused: the match stays as it was
    } else if (auto* notes = dynamic_cast<INotesView*>(window)) {
        const COutlineItem* item = GetCurrentItem();
        if (item == nullptr)
            return;
        const std::string& note = item->GetNote();
        const int start = notes->GetSelectionStart();
        if (start < 0 || static_cast<std::size_t>(start) > note.size())
            return;
        // Cuts the match at the end of the note, since substr throws for a start beyond it. For "a
        // cat sat" with "cat" at 2 the tail starts at 5, and "dog" gives "a dog sat".
        const std::size_t tail = std::min(note.size(), static_cast<std::size_t>(start) + found.size());
        const std::string updated = note.substr(0, static_cast<std::size_t>(start)) + replacement + note.substr(tail);
        // The caret goes behind the replacement, so a search going on from there does not find the
        // new text again.
        SetItemNotes(outline.currentItem, updated, start + replacementLength, nullptr);
        notes->SelectText(start, replacementLength);
    }
}

// ---- clipboard ----

bool COutlinerDoc::SetClipboardText(const std::string& text, bool branchMarker)
{
    IClipboard& clipboard = GetClipboard();
    if (!clipboard.Open())
        return false;
    if (!clipboard.Empty()) {
        // An open clipboard is closed to other programs, so the failure path must release it too.
        clipboard.Close();
        return false;
    }
    // The marker goes in during the same open session as the text, after emptying, which would
    // have removed it.
    if (branchMarker)
        clipboard.SetFormatData(kBranchClipboardFormat, std::string(2, '\0'));
    clipboard.SetUnicodeText(AnsiToWide(text));
    return clipboard.Close();
}

std::string COutlinerDoc::GetItemsText(int index, bool withBranch) const
{
    std::string text;
    // An index without an item gives an empty string.
    if (GetItemOrNull(index) != nullptr)
        GetBranchText(outline.items, text, index, withBranch);
    return text;
}

void COutlinerDoc::CopyItemsToClipboard(int index, bool withBranch)
{
    SetClipboardText(GetItemsText(index, withBranch), false);
}
