#pragma once
// The line layout of one outline view: which items the grid shows and in which order, their numbers, the
// wrapping of each item's text into lines no wider than the " Outline" column, and the vertical position
// of every line. The painter, the hit test, the mouse and caret code and printing ask the layout where
// lines are; none of them wraps text.
//
// Offsets into texts are byte offsets of the ANSI code page and always lie on character boundaries.
// Between a structural change of the outline and the next rebuild (or incremental update) no query may be
// made: the item map's row indexes belong to the item vector the layout was built for.
//
// A lazy layout wraps only the rows someone reads: the others hold a guess of their height (from their
// text's length) until a query or an exact read of the row (`rows.Exact(r)`) needs their lines. Wrapping a row
// moves the rows below it and nothing above it, so a view that wraps the rows it shows from the top down
// (MeasureAround) keeps the row at its top in place. The last row is always wrapped, so that the last line
// stays the last line. Positions that are guesses agree with one another: every query answers for the
// layout as it stands.
//
// Heights and vertical positions are 64-bit: a long text with little room (deep levels, a narrow column)
// may stand taller than 2^31 pixels, and so may the rows together.

#include "GapArray.h"
#include "ItemMap.h"
#include "LayoutRows.h"
#include "OutlineGeometry.h"
#include "TextSplice.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class COutline;
class COutlineItemSet;
class ITextMeasurer;

// What laying out needs of the view: its fonts and metrics and where the " Outline" column starts.
struct CLayoutContext {
    const ITextMeasurer* measurer = nullptr;       // the outline font
    const ITextMeasurer* notesMeasurer = nullptr;  // the notes font, when notes are laid out
    CGridMetrics metrics;
    int columnLeft = 0;  // left edge of the " Outline" column
};

class COutlineLayout : private IRowMeasurer {
public:
    static constexpr int kLevelCounters = 50;

    COutlineLayout() { rows.SetMeasurer(this); }
    // The rows call back into their layout: it stays where it was made.
    COutlineLayout(const COutlineLayout&) = delete;
    COutlineLayout& operator=(const COutlineLayout&) = delete;

    // ---- building ----
    // Lays out every shown item from scratch; width is the right edge of the " Outline" column.
    void RebuildLayout(const COutline& outline, const CLayoutContext& context, int width);
    // Lays out one item again; true when its line count (or height) changed, the following rows having
    // been moved by the difference. Given the edit that changed the text, only the lines around it are
    // wrapped again, so that an edit of a long text costs the length of the change.
    bool RelayoutItem(const COutline& outline, const CLayoutContext& context, int item, int width,
                      const CTextSplice* splice = nullptr);
    // Rows in display order without lines, numbers or links (the spell check's walk).
    void BuildRowList(const COutline& outline, const COutlineItemSet& collapsed);
    void Clear();
    // The fonts changed: the next rebuild wraps every item again.
    void ForgetWraps() { wrapsValid = false; }
    // Wraps the rows that cover the pixels [top, top + height) and margin pixels above and below them;
    // returns how far that wrapping moved the row at top (by the rows wrapped above it), which a view
    // adds to its scroll position to keep that row where it was on the screen.
    std::int64_t MeasureAround(std::int64_t top, int height, int margin) const;
    // Wraps the item's row and the rows within above pixels over it and below pixels under it: a view
    // about to scroll to the item places it among rows of their real heights.
    void MeasureNear(int item, int above, int below) const;
    // Wraps every row: the layout is then the one an eager build makes.
    void MeasureAll() const;
    // How many bytes of a text are measured at a time while wrapping. Tests make it small to cross the
    // pieces' ends often.
    static std::size_t MeasureChunk() { return measureChunk; }
    static void SetMeasureChunk(std::size_t bytes) { measureChunk = bytes < 1 ? 1 : bytes; }

    // ---- incremental updates (work proportional to the changed branch; the following rows only move) ----
    // Each returns false, changing nothing, when it cannot apply (a filter is active, rows are sorted, the
    // item is not laid out, the layout does not match the outline); the caller then rebuilds.
    // The item was expanded: lay out its newly shown branch.
    bool ExpandItem(const COutline& outline, const CLayoutContext& context, int item);
    // The item was collapsed: drop the rows of its branch.
    bool CollapseItem(const COutline& outline, int item);
    // count items were inserted at index in the outline since the layout was built.
    bool InsertItems(const COutline& outline, const CLayoutContext& context, int index, int count);
    // count items were removed at index from the outline since the layout was built.
    bool RemoveItems(const COutline& outline, const CLayoutContext& context, int index, int count);
    // Follows a structural change the layout was not told the details of: when the item list differs from
    // the one laid out by whole branches inserted or removed in one place, only their rows change; when
    // it holds as many items as before (an indent, outdent or move, or its undo), only the rows of the
    // items between the first and the last that changed (with the branches below them) are laid out
    // again, and the siblings after them renumbered.
    // [changedFirst, changedEnd): the items an edit that kept the item count gave new places or levels,
    // when the caller knows (every item outside kept its place and level); the rest of the outline is
    // then not compared.
    bool FollowItemChange(const COutline& outline, const CLayoutContext& context, int changedFirst = -1,
                          int changedEnd = -1);

    // ---- queries (item: index into the outline's items; line: index among all lines) ----
    // True when the layout was built for an outline of that many items (no structural change since).
    bool MatchesItemCount(int count) const { return itemMap.size() == static_cast<std::size_t>(count); }
    bool IsLaidOut(int item) const { return RowIndexOfItem(item) >= 0; }
    int RowIndexOfItem(int item) const;
    const LayoutRow* RowOfItem(int item) const;
    int FirstLineOfItem(int item) const;
    // The first line and the top of the row at index r (found in logarithmic time).
    std::uint32_t RowFirstLine(std::size_t r) const { return static_cast<std::uint32_t>(rows.LinesBefore(r)); }
    std::int64_t RowTop(std::size_t r) const { return rows.TopBefore(r); }
    // The row line that holds a byte offset of the item's text.
    static int LineInRow(const LayoutRow& row, std::uint32_t offset);
    int LineOfOffset(int item, std::uint32_t offset) const;
    int RowAtLine(int line) const;
    int ItemAtLine(int line) const;
    // row.y + line.y; the bottom of the last row for a line at or past lineCount.
    std::int64_t LineTop(int line) const;
    std::int64_t OffsetTop(int item, std::uint32_t offset) const;
    // With floor: the last line whose top is at or above y (the line that holds y; -1 above the first).
    // Without: the first line whose top is at or below y (lineCount when none).
    int LineAtY(std::int64_t y, bool floor) const;
    bool IsLastRow(int item) const;
    int NextRowItem(int item) const;
    int PrevRowItem(int item) const;
    bool ParentIsKeptAncestor(const COutline& outline, int item) const;
    int RowWidth(int item) const;
    // The layout's height in pixels (kept current by every update).
    std::int64_t Height() const { return nextY; }

    // ---- caret helpers (offsets in bytes; callers snap them to character boundaries) ----
    bool LineDown(int& item, std::uint32_t& offset) const;
    bool LineUp(int& item, std::uint32_t& offset) const;
    void LineStart(int item, std::uint32_t& offset) const;
    void LineEnd(int item, std::uint32_t& offset) const;
    // An item to make current when this one is no longer shown.
    int NearestLaidOutItem(int item) const;
    // The number shown in front of an item.
    void ItemNumberText(int item, const COutline& outline, std::string& out) const;

    // ---- members ----
    bool layOutNotes = false;
    // Builds and updates guess the heights of new rows instead of wrapping them (see above).
    bool lazy = false;
    CLayoutRows rows;
    CItemMap itemMap;
    std::uint32_t lineCount = 0;
    std::uint32_t widest = 0;
    std::int64_t totalHeight = 0;
    int nextLine = 0;
    int width = 0;
    int lineHeight = 0;
    std::int64_t nextY = 0;

private:
    // Wraps an estimated row with the outline and context of the last build or update.
    void MeasureRow(LayoutRow& row) override;
    // Gives a row a guess of its lines and height from its text's length, without wrapping it.
    void EstimateRow(const COutline& outline, const CLayoutContext& context, LayoutRow& row) const;
    // What MeasureRow wraps with: set by every build and update.
    void Remember(const COutline& outline, const CLayoutContext& context)
    {
        laidOutline = &outline;
        laidContext = context;
    }
    // A lazy layout keeps its last row wrapped.
    void MeasureLast() const
    {
        if (lazy && !rows.empty())
            static_cast<void>(rows.Exact(rows.size() - 1));
    }
    const COutline* laidOutline = nullptr;
    CLayoutContext laidContext;

    struct OpenLevel {
        std::uint32_t level;
        bool open;  // shown and expanded
    };
    // Walking items in order: whether item is shown, its parent shown and expanded. chain holds the walk's
    // items not yet closed by a shallower one; a parent outside it and before `before` counts as shown,
    // any other is asked of the rows.
    bool StepShown(const COutline& outline, std::vector<OpenLevel>& chain, int item, std::uint32_t level,
                   int before) const;
    void AddRow(const COutline& outline, const CLayoutContext& context, int item, const int* counters, int d);
    // RelayoutItem of the row at r.
    bool RelayoutRow(const COutline& outline, const CLayoutContext& context, std::size_t r, const CTextSplice* splice = nullptr);
    // Wraps again the lines of a wrapped row around an edit of its text; false (nothing changed) when the
    // row's lines cannot follow it (notes laid out, the text moved, the edit does not match).
    bool RewrapRow(const COutline& outline, const CLayoutContext& context, LayoutRow& row, const CTextSplice& splice);
    // Numbers and lays out one row without placing it.
    void MakeRow(const COutline& outline, const CLayoutContext& context, int item, const int* counters, int d, LayoutRow& row);
    // MakeRow of a row appended to fresh, its lines and height counted into the totals.
    void MakeCountedRow(const COutline& outline, const CLayoutContext& context, int item, const int* counters, int d,
                        std::vector<LayoutRow>& fresh);
    void LayoutItem(const COutline& outline, const CLayoutContext& context, LayoutRow& row);
    // Appends the lines of a text (part 0) or a note (part 1) to the row, wrapped by CLineWrapper.
    void WrapItemText(const ITextMeasurer& measurer, int rowLineHeight, int extent, std::string_view text,
                      LayoutRow& row, std::uint8_t part);
    void SortRows(const COutline& outline);
    // The rows of the items from firstItem on moved by delta places.
    void ShiftRowIndexes(std::size_t firstItem, std::ptrdiff_t delta);
    // The number counters of a laid-out row: its own ordinal and its ancestors' (-1 above the zoom).
    void CountersOfRow(const COutline& outline, std::size_t row, int* counters) const;
    // After a row was inserted at `row`: renumbers the following rows of its parent's branch and lays
    // out again those whose number width changed.
    void RenumberAfter(const COutline& outline, const CLayoutContext& context, std::size_t row);
    bool CanUpdateIncrementally(const COutline& outline) const;
    void UpdateWidest(const COutline& outline, const CLayoutContext& context, const LayoutRow& row);
    // Gives row the wrapped lines, height and links source was laid out with (its text and left edge are
    // unchanged); source keeps no lines.
    void AdoptWrap(const COutline& outline, const CLayoutContext& context, LayoutRow& row, LayoutRow& source, int textLeft);

    // Each laid-out item as it stood at the last update, to find what a later change inserted or removed.
    struct ItemStamp {
        const void* item = nullptr;
        std::uint32_t id = 0;
        std::uint32_t level = 0;
        bool operator==(const ItemStamp&) const = default;
    };
    static ItemStamp StampOf(const COutline& outline, int item);
    // How many of the n items from index match the stamps from stamp on; how many of the n items before
    // end match the stamps before end.
    std::size_t MatchingRun(const COutline& outline, std::size_t index, std::size_t stamp, std::size_t n) const;
    std::size_t MatchingRunBack(const COutline& outline, std::size_t end, std::size_t n) const;
    // The same by address only.
    std::size_t PointerRun(const COutline& outline, std::size_t index, std::size_t stamp, std::size_t n) const;
    std::size_t PointerRunBack(const COutline& outline, std::size_t end, std::size_t n) const;
    // The item at index is the one stamped at stamp, at the same level.
    bool SameAt(const COutline& outline, std::size_t index, std::size_t stamp) const;
    // Whether [index, index + count) of the outline holds whole branches, the item after it included.
    template <typename Stamps>
    static bool IsWholeBranches(const Stamps& list, std::size_t index, std::size_t count)
    {
        const std::uint32_t level = list[index].level;
        for (std::size_t i = index + 1; i < index + count; ++i)
            if (list[i].level < level)
                return false;
        // The item after the range must not have been a child of the range's last item.
        return index + count >= list.size() || list[index + count].level <= level;
    }
    // After the rows of removed items went: numbers the siblings that followed them, from row `from`.
    void RenumberFrom(const COutline& outline, const CLayoutContext& context, std::size_t from, int level);
    // ReplaceItems of [first, end) and of the rest of the branches its items stand in.
    bool ReplaceChangedBranches(const COutline& outline, const CLayoutContext& context, std::size_t first, std::size_t end);
    // Lays out again the items [first, end) of an outline whose other items kept their places and levels.
    bool ReplaceItems(const COutline& outline, const CLayoutContext& context, std::size_t first, std::size_t end);
    // The number counters of a shown item from its ancestors' rows and its previous sibling's row.
    void CountersOfItem(const COutline& outline, int item, int* counters) const;
    // Kept with a gap at the last change: an edit and its undo move only the stamps between them.
    CGapArray<ItemStamp> stamps;
    // The storage of the stamps before the last rebuild, for the next one.
    CGapArray<ItemStamp> spareStamps;
    // How many stamped items stand deeper than one level below the item before them (or than the top, for
    // the first), and the count among the stamps from..last (inclusive, within the list).
    std::size_t levelJumps = 0;
    std::size_t JumpsIn(std::size_t from, std::size_t last) const;

    // The rows of the previous build while a rebuild runs, to take the wrapped lines of unchanged items.
    struct Reusable {
        CLayoutRows rows;
        CGapArray<ItemStamp> stamps;
        CItemMap itemMap;
        std::ptrdiff_t offset = 0;  // old index - new index of the last item found
        std::unordered_map<const void*, std::size_t> byItem;  // built at the first item not found by offset
    };
    // What the rows were wrapped with; a rebuild with another font, width or note setting wraps them all.
    struct WrapKey {
        const ITextMeasurer* measurer = nullptr;
        const ITextMeasurer* notesMeasurer = nullptr;
        int lineHeight = 0;
        int width = 0;
        bool notes = false;
        bool operator==(const WrapKey&) const = default;
    };
    bool TakeWrap(const COutline& outline, const CLayoutContext& context, LayoutRow& row);
    std::size_t HashOf(const COutlineItem& item) const;
    Reusable* reusable = nullptr;
    WrapKey wrapKey;
    bool wrapsValid = false;

    // Whether the rows are sorted (a flat-list filter): they are then not in item order.
    bool sorted = false;
    // The extents of the stretch of text being wrapped, and of the piece measured last; they let go of
    // buffers that grew very long.
    std::vector<int> extents;
    std::vector<int> pieceExtents;
    void ReleaseLongBuffers();
    static inline std::size_t measureChunk = 4096;
};
