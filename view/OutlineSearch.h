#pragma once
// Finding and replacing text in an outline: the matcher that compares a find text with item texts and
// notes (bytes with match case, else per character with case folded, never inside a multi-byte
// character), and the search engine of an outline window, which walks the item texts and notes of the
// zoomed branch from the caret, skips what the filter hides, asks before wrapping around, and shows each
// hit through its host (the outline window, which owns the grid and the notes pane).

#include "OutlinerDoc.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class CTextMatcher {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    CTextMatcher(std::string_view pattern, bool matchCase);

    bool IsEmpty() const { return pattern.empty(); }
    // The first match starting at or after from, its byte length in text; npos when none.
    std::size_t FindForward(std::string_view text, std::size_t from, std::size_t& length) const;
    // The last match starting at or before from; npos when none.
    std::size_t FindBackward(std::string_view text, std::size_t from, std::size_t& length) const;
    // Whether a match starts at the offset, and its length.
    bool MatchAt(std::string_view text, std::size_t at, std::size_t& length) const;

private:
    std::string pattern;
    bool matchCase;
    bool utf8 = true;
    std::u32string folded;          // the pattern's characters, case folded
    std::array<bool, 256> first{};  // bytes that may start a match
};

// What the engine needs of the outline window.
class ISearchHost {
public:
    virtual ~ISearchHost() = default;
    // The active pane's caret (COutlinerDoc::GetEditPosition).
    virtual void GetEditPosition(FindPosition& position) = 0;
    // Where typing in the Find box searches from: the start of the active pane's selection (the grid:
    // 0 when nothing is selected).
    virtual void GetSelectionStartPosition(FindPosition& position) = 0;
    // The byte length of the notes pane's selection while it is the active pane; -1 otherwise.
    virtual int GetNotesSelectionLength() = 0;
    // Shows a hit (COutlinerDoc::ShowFoundText); when the hit's item is now current, activates the pane
    // of the hit and returns true.
    virtual bool ShowHit(int item, bool inNotes, int offset, int length) = 0;
    // Replaces the shown match in the active pane (COutlinerDoc::ReplaceFoundText).
    virtual void ReplaceSelection(const std::string& found, const std::string& replacement) = 0;
    // Replace All: remembers the active pane and its place, makes the branch's first item current at
    // caret 0 in the grid; and puts everything back afterwards.
    virtual void BeginReplaceAll() = 0;
    virtual void EndReplaceAll() = 0;
};

class COutlineSearch {
public:
    COutlineSearch(COutlinerDoc& doc, ISearchHost& host) : doc(doc), host(host) {}

    // ---- state kept while the window lives ----
    std::string findText;
    std::string replaceText;
    bool matchCase = false;
    bool forward = true;
    bool searchNotes = true;
    bool searchActive = false;

    bool Search(FindPosition position, bool askToWrap);
    bool FindFirst(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap);
    bool FindIncremental(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap);
    bool FindNext(bool askToWrap);
    // The number of replacements made (and reported).
    int ReplaceAll(const std::string& text, const std::string& replacement, bool matchCase, bool searchNotes);

    // The last hit shown (item -1: none).
    struct Hit {
        int item = -1;
        bool inNotes = false;
        int offset = 0;
        int length = 0;
        bool operator==(const Hit&) const = default;
    };
    const Hit& GetLastHit() const { return lastHit; }

private:
    // Walks from the position to the next hit the host can show; false when it ran off the branch.
    bool Walk(FindPosition& position, const CTextMatcher& matcher);
    const std::string& TextAt(const FindPosition& position) const;
    void StepOneForward(FindPosition& position);

    COutlinerDoc& doc;
    ISearchHost& host;
    Hit lastHit;
};
