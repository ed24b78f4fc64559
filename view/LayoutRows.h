#pragma once
// The rows of a grid layout, in display order, held in blocks of a few hundred rows. Inserting or erasing
// a run of rows moves only the rows of the block it falls in; the blocks' row counts, line counts and
// heights are kept in running sums over the blocks, and each block keeps the first line and the top of
// each of its rows, so finding a row by index, line or y stays logarithmic. Moving the item index of every
// row after a place (items inserted or removed before them) is recorded per block and applied when a
// block is next read.
//
// A row may be laid out lazily: until it is first read it holds a guess of its line count and height and
// no lines. Reading it through Exact wraps it then (through the layout that made it), and the sums follow;
// Guessed reads it as it stands, guess or not.

#include "HyperLinks.h"
#include "RunningSums.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// One wrapped line. Tops and heights are 64-bit: one long text in a narrow column may stand taller than
// 2^31 pixels.
struct LayoutLine {
    std::uint32_t start = 0;   // byte offset into the text (part 0) or the note (part 1)
    std::uint32_t length = 0;  // bytes shown
    int width = 0;             // pixel extent of the shown characters; 0 for an empty line
    std::uint8_t part = 0;     // 0 item text, 1 note
    std::int64_t y = 0;        // top of the line from the top of its row

    bool operator==(const LayoutLine&) const = default;
};

// One laid-out item. Where it stands (its first line, its top) the rows keep apart: CLayoutRows::LinesBefore
// and TopBefore.
struct LayoutRow {
    std::uint32_t item = 0;       // index in the outline's item vector
    int numberAtLevel = 0;        // ordinal among the shown children of its parent (1-based)
    std::uint32_t lineCount = 0;
    std::int64_t height = 0;
    std::vector<LayoutLine> lines;  // text lines first, then note lines
    int numberChars = 0;            // estimated characters of the number (0 when numbers are hidden)
    int numberParts = 0;
    CHyperLinkLocations links;      // the links of the item's text
    // What the lines were wrapped from: the text's left edge and a hash of the text (and of the note when
    // notes are laid out). A rebuild takes the lines of an unchanged item as they are.
    int textLeft = 0;
    // The item's level as laid out (every change of levels lays the changed rows out again).
    std::uint32_t level = 0;
    std::size_t textHash = 0;
    // The text was edited and its lines followed the edit without a new hash: a rebuild wraps it whole.
    bool textHashStale = false;
    // Not wrapped yet: lineCount and height are a guess and lines is empty.
    bool estimated = false;
};

// Wraps an estimated row when it is first read.
class IRowMeasurer {
public:
    virtual void MeasureRow(LayoutRow& row) = 0;

protected:
    ~IRowMeasurer() = default;
};

class CLayoutRows {
public:
    // The rows a block holds after a split; a block grows to twice that before it splits, and merges with
    // a neighbour when both fit in one. Tests make it small to cross block boundaries often.
    static std::size_t BlockRows() { return blockTarget; }
    static void SetBlockRows(std::size_t rows) { blockTarget = rows < 2 ? 2 : rows; }

    CLayoutRows() { clear(); }
    // Moving takes the rows, not the measurer nor the spare blocks: a layout's old rows moved aside while
    // it builds new ones are only peeked at.
    CLayoutRows(CLayoutRows&& other) noexcept { *this = std::move(other); }
    CLayoutRows& operator=(CLayoutRows&& other) noexcept;
    CLayoutRows(const CLayoutRows&) = delete;
    CLayoutRows& operator=(const CLayoutRows&) = delete;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The two reads of a row say which they are. Exact: the row at r wrapped first when it held a guess,
    // for its lines or anything drawn from them. Guessed: the row as it stands, wrapping nothing: its item,
    // level and number are exact, its lines, line count and height a guess while it is estimated (the
    // sums count those), so a walk over many rows costs no wrapping.
    const LayoutRow& Exact(std::size_t r) const { return Locate(r, true); }
    LayoutRow& Exact(std::size_t r) { return Locate(r, true); }
    const LayoutRow& Guessed(std::size_t r) const { return Locate(r, false); }
    LayoutRow& Guessed(std::size_t r) { return Locate(r, false); }
    // Who wraps estimated rows; none leaves them as they are.
    void SetMeasurer(IRowMeasurer* rowMeasurer) { measurer = rowMeasurer; }

    template <typename Rows, typename Row>
    class Iterator {
    public:
        using value_type = LayoutRow;
        using difference_type = std::ptrdiff_t;
        using reference = Row&;
        using pointer = Row*;
        using iterator_category = std::forward_iterator_tag;
        Iterator() = default;
        Iterator(Rows* rows, std::size_t r) : rows(rows), r(r) {}
        Row& operator*() const { return rows->Guessed(r); }
        Row* operator->() const { return &rows->Guessed(r); }
        Iterator& operator++()
        {
            ++r;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++r;
            return before;
        }
        bool operator==(const Iterator& other) const { return r == other.r; }

    private:
        Rows* rows = nullptr;
        std::size_t r = 0;
    };
    // The iterators read as Guessed does: a walk over many rows wraps none of them.
    using iterator = Iterator<CLayoutRows, LayoutRow>;
    using const_iterator = Iterator<const CLayoutRows, const LayoutRow>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

    // Empties the rows; their blocks are kept for the next rows.
    void clear();
    // Appends a row (the build, in display order).
    void push_back(LayoutRow&& row);
    // The same for a build of many rows from empty: the sums are made once, by EndAppend, and nothing
    // reads the rows before that.
    void Append(LayoutRow&& row);
    // The same, the row made in place (default) for the caller to fill.
    LayoutRow& AppendNew();
    void EndAppend();
    // Takes other's blocks (emptied) as spare ones: a rebuild frees nothing that the next one fills.
    void Recycle(CLayoutRows& other);
    // Inserts the rows before position at, moving them out of added.
    void Insert(std::size_t at, std::vector<LayoutRow>& added);
    // Erases the rows [from, to).
    void Erase(std::size_t from, std::size_t to);
    // All rows, moved out; the rows are empty after.
    std::vector<LayoutRow> TakeAll();
    // Replaces every row by those of all (moved out of it).
    void Assign(std::vector<LayoutRow>& all);

    // Calls f(level, row, position) for the rows from position from on, in order: a walk over much of the
    // layout without a search per row, where the row's level (up to 255) comes from a compact list and the
    // row itself is read only when f reads it. f returns the deepest level it is to be called for next
    // (the rows deeper than that are passed over, several levels at a time), or -1 to stop. The rows' item
    // indexes may lag behind a shift not yet applied to their block: f reads anything but row.item (it may
    // look rows up by position).
    template <typename F>
    void VisitFrom(std::size_t from, F f)
    {
        if (from >= count)
            return;
        std::size_t k = 0;
        std::size_t position = from;
        int limit = 255;
        for (std::size_t b = BlockOf(from, k); b < blocks.size(); ++b, k = 0) {
            Block& block = blocks[b];
            const std::size_t n = block.rows.size();
            while (k < n) {
                if (limit < 255) {
                    const std::size_t next = NextAtOrAbove(block.levels.data(), k, n, limit);
                    position += next - k;
                    k = next;
                    if (k == n)
                        break;
                }
                limit = f(static_cast<std::uint32_t>(block.levels[k]), block.rows[k], position);
                if (limit < 0)
                    return;
                ++k;
                ++position;
            }
        }
    }

    // The item index of every row from position from on moves by delta.
    void ShiftItems(std::size_t from, std::int64_t delta);
    // Rows in item order: the first position at or after from whose item is at or after item.
    std::size_t LowerBoundItem(std::uint32_t item, std::size_t from = 0) const;

    // The line count or height of the row at r changed.
    void Resum(std::size_t r) { Resum(r, r + 1); }
    // The same for the rows [from, to).
    void Resum(std::size_t from, std::size_t to);
    // The lines and the pixels above the row at r (the totals for r at or past the end).
    std::int64_t LinesBefore(std::size_t r) const;
    std::int64_t TopBefore(std::size_t r) const;
    std::int64_t TotalLines() const { return blockLines.Total(); }
    std::int64_t TotalHeight() const { return blockHeights.Total(); }
    // The last position whose lines (or pixels) before it are at or below value: the row holding that line
    // (or y) when it has any. 0 for a value below the first row's; Size() - 1 past the end; 0 when empty.
    std::size_t FindLine(std::int64_t line) const { return Find(blockLines, &Block::lineBefore, line); }
    std::size_t FindTop(std::int64_t y) const { return Find(blockHeights, &Block::topBefore, y); }

private:
    struct Block {
        std::vector<LayoutRow> rows;
        // Per row: the lines and the pixels of the rows before it in this block.
        std::vector<int> lineBefore;
        std::vector<std::int64_t> topBefore;
        // Per row: its level, up to 255.
        std::vector<std::uint8_t> levels;
        // Added to every row's item when the block is next read.
        std::int64_t itemDelta = 0;
    };

    // The first place from k on (n when none) whose level is limit or shallower.
    static std::size_t NextAtOrAbove(const std::uint8_t* levels, std::size_t k, std::size_t n, int limit)
    {
        if (limit < 128) {
            // Eight levels at a time: a word holds a level below limit + 1 when one of its bytes borrows
            // in the subtraction while its own top bit was clear (the levels before it do not borrow).
            constexpr std::uint64_t ones = 0x0101010101010101ULL;
            constexpr std::uint64_t tops = 0x8080808080808080ULL;
            const std::uint64_t bound = ones * static_cast<std::uint64_t>(limit + 1);
            for (; k + 8 <= n; k += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, levels + k, sizeof word);
                if (((word - bound) & ~word & tops) != 0)
                    break;
            }
        }
        while (k < n && levels[k] > limit)
            ++k;
        return k;
    }
    LayoutRow& Locate(std::size_t r, bool measure) const;
    // The block holding position r and r's place in it; the item shift of the block applied.
    std::size_t BlockOf(std::size_t r, std::size_t& k) const;
    std::size_t BlockStart(std::size_t b) const { return static_cast<std::size_t>(blockRows.SumBefore(b)); }
    static void ApplyItemDelta(Block& block);
    // The sums of block b from its row k on changed (const: a row wrapped as it is read changes them).
    void ResumBlock(std::size_t b, std::size_t k) const;
    // Splits block b into blocks of the target size when it grew past twice that.
    void SplitIfLarge(std::size_t b);
    // Merges block b with a neighbour when the two fit in one block.
    void MergeAround(std::size_t b);
    void InsertBlocks(std::size_t at, std::vector<Block>& added);
    // An empty block, spare or new, with room for a block's rows.
    Block NewBlock();
    void EraseBlock(std::size_t b);
    template <typename Value>
    std::int64_t SumBefore(std::size_t r, const CRunningSums& sums, std::vector<Value> Block::*before) const;
    template <typename Value>
    std::size_t Find(const CRunningSums& sums, std::vector<Value> Block::*before, std::int64_t value) const;

    static inline std::size_t blockTarget = 256;

    mutable std::vector<Block> blocks;
    mutable CRunningSums blockRows;
    mutable CRunningSums blockLines;
    mutable CRunningSums blockHeights;
    IRowMeasurer* measurer = nullptr;
    // Emptied blocks that keep their storage.
    std::vector<Block> spare;
    std::size_t count = 0;
    // The block last found by position, to walk rows in order without a search each.
    mutable std::size_t lastBlock = 0;
    mutable std::size_t lastStart = 0;
    mutable std::size_t lastEnd = 0;
};
