/*
 * Finds and replaces text over the item texts and notes of an outline. The entry points work out a
 * start position, store the options in the object and hand over to Search, which builds one
 * matcher per call and lets Walk go from text to text until the host accepts a hit. All of them
 * share searchActive: it must be true before Walk does anything, and it turns false once a step
 * leaves the branch. ReplaceAll drives the same path in a loop without the wrap question, taking
 * each place from lastHit.
 */
#include "OutlineSearch.h"

#include "CodePage.h"
#include "Services.h"
#include "StringTable.h"
#include "TextCase.h"
#include "TextOffsets.h"
#include "ViewStringIds.h"

#include <algorithm>

namespace {

using namespace ViewStringId;

// The character at offset (a malformed byte stands for itself), and the offset after it.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& next, bool utf8)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        next = at + 1;
        return byte;
    }
    if (utf8) {
        std::size_t end = at;
        char32_t c = 0;
        if (DecodeUtf8At(text, end, c)) {
            next = end;
            return c;
        }
        next = at + 1;
        // Byte 0xE9 gives 0xDCE9, a surrogate value that no well-formed UTF-8 sequence decodes to.
        // A broken byte can therefore match the same broken byte in another text, but not the
        // letter with that number.
        return 0xDC00 + byte;  // a lone byte never equals a real character
    }
    // In a double-byte code page the character may take two bytes, so both are converted together.
    // If the conversion gives nothing, the first byte stands in, and next has still moved on.
    next = at + CharByteLength(text, at);
    const std::u32string wide = AnsiToUtf32(text.substr(at, next - at));
    return wide.empty() ? byte : wide[0];
}

bool OnBoundary(std::string_view text, std::size_t at, bool utf8)
{
    // UTF-8 continuation bytes have the form 10xxxxxx. In the bytes C3 A9 offset 1 is refused,
    // because A9 & C0 is 80, while offsets 0 and 2 pass; the end of the text counts as a boundary.
    if (utf8)
        return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    return IsCharBoundary(text, at);
}

}  // namespace

// ---- CTextMatcher ----

CTextMatcher::CTextMatcher(std::string_view text, bool matchCase) : pattern(text), matchCase(matchCase)
{
    utf8 = GetAnsiCodePage() == CP_UTF8;
    if (pattern.empty())
        return;
    // With match case the bytes are compared directly, so folded stays empty and a single first
    // byte is possible.
    if (matchCase) {
        first[static_cast<unsigned char>(pattern[0])] = true;
        return;
    }
    for (std::size_t at = 0; at < pattern.size();) {
        std::size_t next = 0;
        folded.push_back(FoldChar(Decode(pattern, at, next, utf8)));
        at = next;
    }
    const char32_t c = folded.front();
    // The table must admit both cases of an ASCII letter, since the scans test raw bytes before
    // folding: for 'a' (97) it also sets 97 - 32 = 65, 'A'. A byte missing here would make the
    // scans skip real matches.
    if (c < 0x80) {
        first[c] = true;
        if (c >= 'a' && c <= 'z')
            first[c - ('a' - 'A')] = true;
    }
    // Characters beyond ASCII (a few of which fold to ASCII letters, such as the Kelvin sign) start with
    // a byte of 0x80 or above.
    const bool wide = c >= 0x80 || c == 'i' || c == 'k' || c == 's' || !utf8;
    if (wide)
        for (int b = 0x80; b < 0x100; ++b)
            first[static_cast<std::size_t>(b)] = true;
}

bool CTextMatcher::MatchAt(std::string_view text, std::size_t at, std::size_t& length) const
{
    if (pattern.empty() || at >= text.size())
        return false;
    if (matchCase) {
        // compare takes at most the bytes left in the text, so a text that is too short is simply
        // unequal. Both ends are then tested, because equal bytes may begin or end in the middle
        // of a character.
        if (text.compare(at, pattern.size(), pattern) != 0 || !OnBoundary(text, at, utf8) ||
            !OnBoundary(text, at + pattern.size(), utf8))
            return false;
        length = pattern.size();
        return true;
    }
    std::size_t p = at;
    for (char32_t want : folded) {
        if (p >= text.size())
            return false;
        std::size_t next = 0;
        if (FoldChar(Decode(text, p, next, utf8)) != want)
            return false;
        p = next;
    }
    // The length is measured in the searched text and can differ from the pattern's: "k" matching
    // the Kelvin sign in UTF-8 gives 3 bytes, not 1. Callers must select and replace by this
    // length.
    length = p - at;
    return true;
}

std::size_t CTextMatcher::FindForward(std::string_view text, std::size_t from, std::size_t& length) const
{
    if (pattern.empty())
        return npos;
    const std::size_t n = text.size();
    if (matchCase) {
        // After a hit off a character boundary the search resumes one byte later, not a whole
        // pattern later, so an overlapping match is still found.
        for (std::size_t at = text.find(pattern, from); at != std::string_view::npos; at = text.find(pattern, at + 1))
            if (OnBoundary(text, at, utf8) && OnBoundary(text, at + pattern.size(), utf8)) {
                length = pattern.size();
                return at;
            }
        return npos;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = from; at < n; ++at) {
        if (!first[bytes[at]])
            continue;
        if (OnBoundary(text, at, utf8) && MatchAt(text, at, length))
            return at;
    }
    return npos;
}

std::size_t CTextMatcher::FindBackward(std::string_view text, std::size_t from, std::size_t& length) const
{
    if (pattern.empty() || text.empty())
        return npos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The loop tests offsets from down to 0: at starts one too high because it is decremented
    // before use. With from 9 in a text of 4 bytes it begins at 3. Only the start of a match is
    // bound by from; its end may lie beyond.
    for (std::size_t at = std::min(from, text.size() - 1) + 1; at-- > 0;) {
        if (!first[bytes[at]])
            continue;
        if (OnBoundary(text, at, utf8) && MatchAt(text, at, length))
            return at;
    }
    return npos;
}

// ---- COutlineSearch ----

const std::string& COutlineSearch::TextAt(const FindPosition& position) const
{
    // The item is used without a null test, so callers have to check the position first.
    const COutlineItem* item = doc.GetItem(static_cast<int>(position.item));
    return position.inNotes ? item->GetNote() : item->GetText();
}

void COutlineSearch::StepOneForward(FindPosition& position)
{
    const std::string& text = TextAt(position);
    const auto at = static_cast<std::size_t>(std::max(position.offset, 0));
    // At or past the end there is no character to measure, so the step is 1, enough to push the
    // position out of this text.
    const int step = at < text.size() ? static_cast<int>(NextCharOffset(text, at) - at) : 1;
    if (doc.StepSearchForward(position, step))
        searchActive = false;
}

bool COutlineSearch::Walk(FindPosition& position, const CTextMatcher& matcher)
{
    // The test and the one-character step of the search, done a whole text or note at a time: the
    // first hit at or after (before, going backwards) the position is the one the steps would meet.
    int hiddenItem = -1;
    bool hidden = false;
    while (searchActive) {
        // Tested on every round, since both the steps and the host's ShowHit may have changed what
        // the position refers to.
        if (doc.GetItemOrNull(static_cast<int>(position.item)) == nullptr) {
            searchActive = false;
            break;
        }
        const int index = static_cast<int>(position.item);
        // An item's text and its note share one answer from the filter, so it is asked again only
        // when the index changes.
        if (index != hiddenItem) {
            hiddenItem = index;
            hidden = doc.IsHiddenByFilter(index);
        }
        const std::string& text = TextAt(position);
        const auto from = static_cast<std::size_t>(std::max(position.offset, 0));
        std::size_t length = 0;
        std::size_t at = CTextMatcher::npos;
        if (!hidden)
            at = forward ? matcher.FindForward(text, from, length) : matcher.FindBackward(text, from, length);
        if (at != CTextMatcher::npos) {
            position.offset = static_cast<int>(at);
            // Set before the host is called, so that GetLastHit already gives this hit during
            // ShowHit; a refusal clears it again.
            lastHit = {index, position.inNotes, static_cast<int>(at), static_cast<int>(length)};
            if (host.ShowHit(index, position.inNotes, static_cast<int>(at), static_cast<int>(length)))
                return true;
            lastHit = {};
            // Not shown (the item stays out of sight): on from the next character.
            if (forward)
                StepOneForward(position);
            else if (doc.StepSearchBackward(position))
                searchActive = false;
            continue;
        }
        // Nothing more in this text: on to the next (previous) text or note.
        if (forward) {
            // With 10 bytes and offset 4 the step is 6, which skips the rest of the text at once.
            // At the end the rest is 0, and a step of at least 1 keeps the loop moving.
            const int rest = static_cast<int>(text.size()) - position.offset;
            if (doc.StepSearchForward(position, std::max(rest, 1)))
                searchActive = false;
        } else {
            // From offset 0 a single step back leaves this text, whatever its length.
            position.offset = 0;
            if (doc.StepSearchBackward(position))
                searchActive = false;
        }
    }
    return false;
}

bool COutlineSearch::Search(FindPosition position, bool askToWrap)
{
    if (findText.empty() || doc.GetItemCount() == 0)
        return false;
    const CTextMatcher matcher(findText, matchCase);
    position.searchNotes = searchNotes;
    // A position without an item, such as one from an empty selection, starts over at the first
    // item's text.
    if (doc.GetItemOrNull(static_cast<int>(position.item)) == nullptr)
        position = {0, 0, false, searchNotes};
    // When notes are not searched, a caret in a note is moved to the last character of the same
    // item's text, so a backward search still covers that whole text.
    if (position.inNotes && !searchNotes) {
        const std::string& text = doc.GetItem(static_cast<int>(position.item))->GetText();
        position.inNotes = false;
        position.offset = text.empty() ? 0 : static_cast<int>(PrevCharOffset(text, text.size()));
    }
    bool wrapped = false;
    for (;;) {
        if (Walk(position, matcher))
            return true;
        if (!askToWrap)
            return false;
        // The second failure comes after a pass over the whole branch from its edge, so nothing is
        // left to try and the user is told instead of asked again.
        if (wrapped) {
            PromptStyle style;
            style.icon = PromptIcon::warning;
            GetPrompt().Ask(idNotFound, FormatStringId(idNotFound, findText.c_str()), style);
            return false;
        }
        const unsigned question = forward ? idBottomReached : idTopReached;
        PromptStyle style;
        style.buttons = PromptButtons::yesNo;
        style.icon = PromptIcon::question;
        if (GetPrompt().Ask(question, FormatStringId(question, findText.c_str()), style) != PromptAnswer::yes)
            return false;
        wrapped = true;
        searchActive = true;
        // In a zoomed outline the pass begins below the zoomed item: zoomItem 4 gives 5. The limit
        // to the last index further down covers a zoomed item with nothing after it.
        const int firstItem = doc.GetOutline().zoomItem >= 0 ? doc.GetOutline().zoomItem + 1 : 0;
        if (forward) {
            position = {static_cast<std::uint32_t>(std::min(firstItem, doc.GetItemCount() - 1)), 0, false, searchNotes};
        } else {
            // Going backwards the pass begins at the very end: the note of the last item when
            // notes are searched, else its text. The position is set before TextAt, which reads it
            // to choose between them.
            const int last = std::max(doc.GetOutline().GetZoomEndIndex(), 0);
            position = {static_cast<std::uint32_t>(last), 0, searchNotes, searchNotes};
            const std::string& text = TextAt(position);
            position.offset = text.empty() ? 0 : static_cast<int>(PrevCharOffset(text, text.size()));
        }
    }
}

bool COutlineSearch::FindFirst(const std::string& text, bool caseOn, bool notesOn, bool forwardOn, bool askToWrap)
{
    FindPosition position;
    host.GetEditPosition(position);
    position.searchNotes = notesOn;
    // The hit already selected in the notes is not found again.
    const int selected = host.GetNotesSelectionLength();
    // findText still holds the previous search's text here, which is what the selection's length
    // is compared with; the fields must be overwritten after this test. If the step runs off the
    // branch, searchActive is set again below.
    if (position.inNotes && selected >= 0 && selected == static_cast<int>(findText.size()) && selected > 0 &&
        doc.GetItemOrNull(static_cast<int>(position.item)) != nullptr) {
        StepOneForward(position);
    }
    findText = text;
    matchCase = caseOn;
    searchNotes = notesOn;
    forward = forwardOn;
    searchActive = true;
    return Search(position, askToWrap);
}

bool COutlineSearch::FindIncremental(const std::string& text, bool caseOn, bool notesOn, bool forwardOn, bool askToWrap)
{
    findText = text;
    matchCase = caseOn;
    searchNotes = notesOn;
    forward = forwardOn;
    searchActive = true;
    FindPosition position;
    // Starting at the selection's start rather than the caret lets a growing find text stay on its
    // hit: after "ca" is selected, typing "cat" can match at the same place.
    host.GetSelectionStartPosition(position);
    return Search(position, askToWrap);
}

bool COutlineSearch::FindNext(bool askToWrap)
{
    FindPosition position;
    host.GetEditPosition(position);
    position.searchNotes = searchNotes;
    if (doc.GetItemOrNull(static_cast<int>(position.item)) != nullptr) {
        // If the last search had already run off the branch, the flag ends up false again. Walk
        // then gives up at once and Search goes straight to the wrap question, when asking is
        // allowed.
        const bool active = searchActive;
        searchActive = true;  // the steps below clear it when they run off the branch
        if (forward) {
            if (position.inNotes) {
                const int selected = host.GetNotesSelectionLength();
                if (selected > 0) {
                    if (doc.StepSearchForward(position, selected))
                        searchActive = false;
                } else {
                    StepOneForward(position);
                }
            }
        } else if (position.inNotes) {
            if (doc.StepSearchBackward(position))
                searchActive = false;
        } else {
            // One step more than the find text has characters: for "ab" three steps, from the
            // caret behind the hit to the character before it. The loop stops early when a step
            // leaves the branch.
            const std::size_t characters = CharCount(findText);
            for (std::size_t i = 0; i <= characters && searchActive; ++i)
                if (doc.StepSearchBackward(position))
                    searchActive = false;
        }
        searchActive = searchActive && active;
    }
    return Search(position, askToWrap);
}

int COutlineSearch::ReplaceAll(const std::string& text, const std::string& replacement, bool caseOn, bool notesOn)
{
    if (text.empty())
        return 0;
    CUndoGroup group(doc, idReplaceAll);
    // Must come before FindFirst, which starts from the host's edit position; this call puts that
    // at the start of the branch.
    host.BeginReplaceAll();
    int count = 0;
    bool found = FindFirst(text, caseOn, notesOn, true, false);
    replaceText = replacement;
    while (found) {
        // Copies are needed: the next Search overwrites lastHit, and the replacement changes the
        // text that before is compared with.
        const Hit hit = lastHit;
        const std::string before = hit.inNotes ? doc.GetItem(hit.item)->GetNote() : doc.GetItem(hit.item)->GetText();
        const std::string match = before.substr(static_cast<std::size_t>(hit.offset), static_cast<std::size_t>(hit.length));
        host.ReplaceSelection(match, replacement);
        const COutlineItem* item = doc.GetItemOrNull(hit.item);
        // Success is read off the text itself. Replacing a match by an identical string changes
        // nothing, so that case is counted separately below.
        const bool replaced = item != nullptr && (hit.inNotes ? item->GetNote() : item->GetText()) != before;
        if (replaced || match == replacement)
            ++count;
        // On right after the replacement (or after the match a refused replacement left), never back over
        // it: "a" by "aa" in "banana" makes three replacements, and the loop ends at the branch's end.
        FindPosition next{static_cast<std::uint32_t>(hit.item), hit.offset + (replaced ? static_cast<int>(replacement.size()) : hit.length),
                          hit.inNotes, notesOn};
        if (item == nullptr)
            break;
        const std::string& now = hit.inNotes ? item->GetNote() : item->GetText();
        // The previous search may have cleared the flag, and Walk would then find nothing.
        searchActive = true;
        if (next.offset >= static_cast<int>(now.size()) && doc.StepSearchForward(next, 0)) {
            found = false;
            break;
        }
        found = Search(next, false);
    }
    searchActive = false;
    host.EndReplaceAll();
    // The undo group ends after the host has put its state back and before the message box opens,
    // so nothing done while the message is up joins it.
    group.Close();
    PromptStyle style;
    if (count > 0) {
        style.icon = PromptIcon::information;
        GetPrompt().Ask(idReplaced, FormatStringId(idReplaced, count), style);
    } else {
        style.icon = PromptIcon::warning;
        GetPrompt().Ask(idNotFound, FormatStringId(idNotFound, text.c_str()), style);
    }
    return count;
}
