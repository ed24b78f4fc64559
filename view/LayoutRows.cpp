/*
 * Maps between a row's position, its line, its pixel top and its item over a list of row blocks.
 * Lookups by position go through BlockOf, which finds the block in the running row counts,
 * remembers its range and settles its pending item shift. Edits move rows within or between
 * blocks, then ResumBlock rebuilds the per-row starts and the block's entry in the three running
 * sums, which must stay parallel to the block list. An edit that moves block boundaries also
 * empties the remembered range. Bulk appending leaves the sums behind until EndAppend makes them
 * in one pass.
 */
#include "LayoutRows.h"

#include <algorithm>
#include <iterator>

namespace {

// Levels past 255 are stored as 255, so a row at level 300 reads as 255 in the compact list while
// row.level stays exact.
std::uint8_t LevelByte(const LayoutRow& row)
{
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(row.level, 255));
}

}  // namespace

CLayoutRows& CLayoutRows::operator=(CLayoutRows&& other) noexcept
{
    if (this == &other)
        return *this;
    blocks = std::move(other.blocks);
    blockRows = std::move(other.blockRows);
    blockLines = std::move(other.blockLines);
    blockHeights = std::move(other.blockHeights);
    count = other.count;
    lastBlock = other.lastBlock;
    lastStart = other.lastStart;
    lastEnd = other.lastEnd;
    // Emptied before other.clear(), which would otherwise put the moved-from blocks, without their
    // storage, among other's spare ones.
    other.blocks.clear();
    other.clear();
    return *this;
}

// A spare block was emptied by clear(), its item shift included, so it can be used like a new one.
CLayoutRows::Block CLayoutRows::NewBlock()
{
    if (!spare.empty()) {
        Block block = std::move(spare.back());
        spare.pop_back();
        return block;
    }
    Block block;
    block.rows.reserve(blockTarget);
    block.lineBefore.reserve(blockTarget);
    block.topBefore.reserve(blockTarget);
    block.levels.reserve(blockTarget);
    return block;
}

// Clearing other first turns its filled blocks into spare ones, so its rows are dropped and both
// kinds are taken over.
void CLayoutRows::Recycle(CLayoutRows& other)
{
    other.clear();
    spare.reserve(spare.size() + other.spare.size());
    for (Block& block : other.spare)
        spare.push_back(std::move(block));
    other.spare.clear();
}

void CLayoutRows::Append(LayoutRow&& row)
{
    AppendNew() = std::move(row);
}

// Touches only the block and the count, so BlockOf cannot find the row yet. The reference holds
// until the next append, which may move the rows of the block.
LayoutRow& CLayoutRows::AppendNew()
{
    if (blocks.empty() || blocks.back().rows.size() >= blockTarget)
        blocks.push_back(NewBlock());
    ++count;
    return blocks.back().rows.emplace_back();
}

// Each start is the sum of the rows before it in the block: heights 20, 35, 20 give tops 0, 20, 55
// and a block height of 75.
void CLayoutRows::EndAppend()
{
    const std::size_t n = blocks.size();
    std::vector<std::int64_t> rowCounts(n);
    std::vector<std::int64_t> lineCounts(n);
    std::vector<std::int64_t> heights(n);
    for (std::size_t b = 0; b < n; ++b) {
        Block& block = blocks[b];
        const std::size_t size = block.rows.size();
        block.lineBefore.resize(size);
        block.topBefore.resize(size);
        block.levels.resize(size);
        int lines = 0;
        std::int64_t top = 0;
        for (std::size_t i = 0; i < size; ++i) {
            block.lineBefore[i] = lines;
            block.topBefore[i] = top;
            block.levels[i] = LevelByte(block.rows[i]);
            lines += static_cast<int>(block.rows[i].lineCount);
            top += block.rows[i].height;
        }
        rowCounts[b] = static_cast<int>(size);
        lineCounts[b] = lines;
        heights[b] = top;
    }
    blockRows.Assign(std::move(rowCounts));
    blockLines.Assign(std::move(lineCounts));
    blockHeights.Assign(std::move(heights));
    // An empty range matches no position, so the next BlockOf searches the new sums.
    lastStart = lastEnd = 0;
}

void CLayoutRows::clear()
{
    // The blocks keep their storage for the rows that come next.
    for (Block& block : blocks) {
        block.rows.clear();
        block.lineBefore.clear();
        block.topBefore.clear();
        block.levels.clear();
        // A shift left here would be added to the items of whatever rows the block holds next.
        block.itemDelta = 0;
        spare.push_back(std::move(block));
    }
    blocks.clear();
    blockRows.Clear();
    blockLines.Clear();
    blockHeights.Clear();
    count = 0;
    lastBlock = lastStart = lastEnd = 0;
}

// The cast wraps modulo 2^32, so a negative shift works on the unsigned index: item 10 with a
// shift of -3 becomes 7. Zeroing the shift keeps it from being applied twice.
void CLayoutRows::ApplyItemDelta(Block& block)
{
    if (block.itemDelta == 0)
        return;
    for (LayoutRow& row : block.rows)
        row.item = static_cast<std::uint32_t>(row.item + block.itemDelta);
    block.itemDelta = 0;
}

// Needs r < size(). With two full blocks of 256 rows, r = 300 gives block 1, start 256 and k = 44.
// Walking in order searches only when it leaves the remembered block.
std::size_t CLayoutRows::BlockOf(std::size_t r, std::size_t& k) const
{
    if (r < lastStart || r >= lastEnd) {
        lastBlock = blockRows.Find(static_cast<std::int64_t>(r));
        lastStart = BlockStart(lastBlock);
        lastEnd = lastStart + blocks[lastBlock].rows.size();
    }
    k = r - lastStart;
    ApplyItemDelta(blocks[lastBlock]);
    return lastBlock;
}

LayoutRow& CLayoutRows::Locate(std::size_t r, bool measure) const
{
    std::size_t k = 0;
    const std::size_t b = BlockOf(r, k);
    LayoutRow& row = blocks[b].rows[k];
    // Without a measurer the guess stays, and the row is returned as it is.
    if (measure && row.estimated && measurer != nullptr) {
        measurer->MeasureRow(row);
        // The new height moves the rows below it, so the starts from k on are made again. Row
        // counts do not change, so the remembered range still holds.
        ResumBlock(b, k);
    }
    return row;
}

// The starts before k must be right already, as the sums continue from row k - 1. k may equal the
// row count, as after erasing a block's tail: no start is written then, but the totals still
// shrink.
void CLayoutRows::ResumBlock(std::size_t b, std::size_t k) const
{
    Block& block = blocks[b];
    const std::size_t n = block.rows.size();
    block.lineBefore.resize(n);
    block.topBefore.resize(n);
    block.levels.resize(n);
    int lines = k == 0 ? 0 : block.lineBefore[k - 1] + static_cast<int>(block.rows[k - 1].lineCount);
    std::int64_t top = k == 0 ? 0 : block.topBefore[k - 1] + block.rows[k - 1].height;
    for (std::size_t i = k; i < n; ++i) {
        block.lineBefore[i] = lines;
        block.topBefore[i] = top;
        block.levels[i] = LevelByte(block.rows[i]);
        lines += static_cast<int>(block.rows[i].lineCount);
        top += block.rows[i].height;
    }
    blockRows.Set(b, static_cast<int>(n));
    blockLines.Set(b, lines);
    blockHeights.Set(b, top);
}

// The sums get zero entries first, because ResumBlock sets entries that must already exist at the
// blocks' indexes.
void CLayoutRows::InsertBlocks(std::size_t at, std::vector<Block>& added)
{
    if (added.empty())
        return;
    const std::vector<int> zeros(added.size(), 0);
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    blockRows.Insert(at, zeros);
    blockLines.Insert(at, zeros);
    blockHeights.Insert(at, zeros);
    for (std::size_t b = at; b < at + added.size(); ++b)
        ResumBlock(b, 0);
    lastStart = lastEnd = 0;
}

void CLayoutRows::EraseBlock(std::size_t b)
{
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
    blockRows.Erase(b, 1);
    blockLines.Erase(b, 1);
    blockHeights.Erase(b, 1);
    lastStart = lastEnd = 0;
}

// Keeps the sums right after each row, so rows can be read between calls, unlike with Append.
void CLayoutRows::push_back(LayoutRow&& row)
{
    if (blocks.empty() || blocks.back().rows.size() >= blockTarget) {
        std::vector<Block> added;
        added.push_back(NewBlock());
        InsertBlocks(blocks.size(), added);
    }
    const std::size_t b = blocks.size() - 1;
    Block& block = blocks[b];
    // A shift still pending would later be added to the new row too, whose item is already right.
    ApplyItemDelta(block);
    const int lines = static_cast<int>(blockLines.At(b));
    const std::int64_t top = blockHeights.At(b);
    block.lineBefore.push_back(lines);
    block.topBefore.push_back(top);
    block.levels.push_back(LevelByte(row));
    // One more than the size, since the row itself is moved in below, after its line count and
    // height have been read.
    blockRows.Set(b, static_cast<int>(block.rows.size() + 1));
    blockLines.Set(b, lines + static_cast<int>(row.lineCount));
    blockHeights.Set(b, top + row.height);
    block.rows.push_back(std::move(row));
    ++count;
    // An emptied range can leave lastBlock stale, so only a range in use is extended to cover the
    // new row.
    if (lastEnd > lastStart && lastBlock == b)
        lastEnd = lastStart + block.rows.size();
}

void CLayoutRows::SplitIfLarge(std::size_t b)
{
    Block& block = blocks[b];
    if (block.rows.size() <= 2 * blockTarget)
        return;
    // The new blocks start with no shift, so the rows must carry their true items before they
    // move.
    ApplyItemDelta(block);
    // Block b keeps the first blockTarget rows; the rest go into new blocks of that size (the last one
    // takes what is left, up to twice that).
    std::vector<Block> added;
    std::size_t from = blockTarget;
    while (from < block.rows.size()) {
        std::size_t to = std::min(block.rows.size(), from + blockTarget);
        // A remainder too small for its own block joins this piece. With a target of 256, 700 rows
        // split into 256 and 444, not 256, 256 and 188.
        if (block.rows.size() - to < blockTarget)
            to = block.rows.size();
        Block& piece = added.emplace_back();
        piece.rows.reserve(std::max(to - from, blockTarget));
        piece.rows.insert(piece.rows.end(), std::make_move_iterator(block.rows.begin() + static_cast<std::ptrdiff_t>(from)),
                          std::make_move_iterator(block.rows.begin() + static_cast<std::ptrdiff_t>(to)));
        from = to;
    }
    // Drops the moved-from rows left at the end.
    block.rows.resize(blockTarget);
    ResumBlock(b, 0);
    // Comes last: inserting into the block list may move its storage and leave the block reference
    // dangling.
    InsertBlocks(b + 1, added);
}

// Tries the next block first, so b still names the merged block when the previous one is tried.
// With a target of 256 and sizes 100, 80, 60, b = 1 gives 140 and then a single block of 240.
void CLayoutRows::MergeAround(std::size_t b)
{
    if (b >= blocks.size())
        return;
    const auto merge = [this](std::size_t into) {
        Block& target = blocks[into];
        Block& next = blocks[into + 1];
        // The joined block has a single shift, so both parts must be settled before their rows
        // mix.
        ApplyItemDelta(target);
        ApplyItemDelta(next);
        const std::size_t k = target.rows.size();
        target.rows.insert(target.rows.end(), std::make_move_iterator(next.rows.begin()), std::make_move_iterator(next.rows.end()));
        // The target's own starts stay valid; only those of the rows just added are made.
        ResumBlock(into, k);
        EraseBlock(into + 1);
    };
    if (b + 1 < blocks.size() && blocks[b].rows.size() + blocks[b + 1].rows.size() <= blockTarget)
        merge(b);
    if (b > 0 && b < blocks.size() && blocks[b - 1].rows.size() + blocks[b].rows.size() <= blockTarget)
        merge(b - 1);
}

void CLayoutRows::Insert(std::size_t at, std::vector<LayoutRow>& added)
{
    if (added.empty())
        return;
    at = std::min(at, count);
    // Gives the insertion below a block to work in; the new rows then go in at place 0.
    if (blocks.empty()) {
        std::vector<Block> first(1);
        InsertBlocks(0, first);
    }
    std::size_t b = 0;
    std::size_t k = 0;
    // BlockOf needs an existing row, so the end is handled apart, with the last block's shift
    // settled here as BlockOf would do.
    if (at == count) {
        b = blocks.size() - 1;
        ApplyItemDelta(blocks[b]);
        k = blocks[b].rows.size();
    } else {
        b = BlockOf(at, k);
    }
    Block& block = blocks[b];
    block.rows.insert(block.rows.begin() + static_cast<std::ptrdiff_t>(k), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
    count += added.size();
    added.clear();
    ResumBlock(b, k);
    lastStart = lastEnd = 0;
    // The whole run went into one block, however long, and is cut to size only now.
    SplitIfLarge(b);
}

// With blocks of 256 rows, erasing [200, 600) takes 56 rows from block 0, all of block 1 and 88
// from block 2. The remembered range is out of date inside the loop, so the loop steps by block
// index and does not call BlockOf.
void CLayoutRows::Erase(std::size_t from, std::size_t to)
{
    to = std::min(to, count);
    if (from >= to)
        return;
    std::size_t left = to - from;
    std::size_t k = 0;
    std::size_t b = BlockOf(from, k);
    while (left > 0) {
        Block& block = blocks[b];
        ApplyItemDelta(block);
        const std::size_t n = std::min(left, block.rows.size() - k);
        block.rows.erase(block.rows.begin() + static_cast<std::ptrdiff_t>(k),
                         block.rows.begin() + static_cast<std::ptrdiff_t>(k + n));
        left -= n;
        count -= n;
        if (block.rows.empty()) {
            // b stays, because the following block slides into this index.
            EraseBlock(b);
        } else {
            ResumBlock(b, k);
            ++b;
        }
        k = 0;
    }
    lastStart = lastEnd = 0;
    // b is now the block after the erased rows; the one holding the row before them may have shrunk too.
    if (b > 0)
        MergeAround(b - 1);
    else
        MergeAround(0);
}

// Settles each block's shift first, so the rows leave with their true items.
std::vector<LayoutRow> CLayoutRows::TakeAll()
{
    std::vector<LayoutRow> all;
    all.reserve(count);
    for (Block& block : blocks) {
        ApplyItemDelta(block);
        all.insert(all.end(), std::make_move_iterator(block.rows.begin()), std::make_move_iterator(block.rows.end()));
    }
    clear();
    return all;
}

// Goes through push_back, so the rows can be read at once without EndAppend.
void CLayoutRows::Assign(std::vector<LayoutRow>& all)
{
    clear();
    for (LayoutRow& row : all)
        push_back(std::move(row));
    all.clear();
}

// Only the block holding from is changed row by row; BlockOf has settled its older shift. With
// blocks of 256, a shift from row 300 rewrites block 1 from place 44 on, and later blocks just add
// delta to what they have pending.
void CLayoutRows::ShiftItems(std::size_t from, std::int64_t delta)
{
    if (from >= count || delta == 0)
        return;
    std::size_t k = 0;
    const std::size_t b = BlockOf(from, k);
    Block& block = blocks[b];
    for (std::size_t i = k; i < block.rows.size(); ++i)
        block.rows[i].item = static_cast<std::uint32_t>(block.rows[i].item + delta);
    for (std::size_t next = b + 1; next < blocks.size(); ++next)
        blocks[next].itemDelta += delta;
}

// Needs items in ascending order and no empty block, since each block's first row is read.
std::size_t CLayoutRows::LowerBoundItem(std::uint32_t item, std::size_t from) const
{
    if (count == 0)
        return 0;
    // The first block whose first row comes at or after item: the position falls in the block before it.
    const auto firstItem = [this](std::size_t b) {
        const Block& block = blocks[b];
        // Adds the pending shift without applying it, so the search leaves the blocks it probes
        // untouched.
        return static_cast<std::uint32_t>(block.rows.front().item + block.itemDelta);
    };
    std::size_t lo = 0;
    std::size_t hi = blocks.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (firstItem(mid) < item)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t found = 0;
    if (lo == 0) {
        found = 0;
    } else {
        const std::size_t b = lo - 1;
        Block& block = blocks[b];
        ApplyItemDelta(block);
        const auto at = std::lower_bound(block.rows.begin(), block.rows.end(), item,
                                         [](const LayoutRow& row, std::uint32_t value) { return row.item < value; });
        // When the whole block lies below item, this is the position just past it, the first row
        // of the next block or the end.
        found = BlockStart(b) + static_cast<std::size_t>(at - block.rows.begin());
    }
    return std::max(found, std::min(from, count));
}

// The row counts must be unchanged, as BlockOf relies on them. Each block is summed once, to its
// end even when to falls inside it, because the rows after a changed one move as well.
void CLayoutRows::Resum(std::size_t from, std::size_t to)
{
    to = std::min(to, count);
    while (from < to) {
        std::size_t k = 0;
        const std::size_t b = BlockOf(from, k);
        ResumBlock(b, k);
        from += blocks[b].rows.size() - k;
    }
}

template <typename Value>
std::int64_t CLayoutRows::SumBefore(std::size_t r, const CRunningSums& sums, std::vector<Value> Block::*before) const
{
    if (r >= count)
        return sums.Total();
    std::size_t k = 0;
    const std::size_t b = BlockOf(r, k);
    // For r = 300 and blocks of 256 this is the total of block 0 plus the start kept at place 44
    // of block 1.
    return sums.SumBefore(b) + (blocks[b].*before)[k];
}

std::int64_t CLayoutRows::LinesBefore(std::size_t r) const { return SumBefore(r, blockLines, &Block::lineBefore); }

std::int64_t CLayoutRows::TopBefore(std::size_t r) const { return SumBefore(r, blockHeights, &Block::topBefore); }

template <typename Value>
std::size_t CLayoutRows::Find(const CRunningSums& sums, std::vector<Value> Block::*before, std::int64_t value) const
{
    if (count == 0 || value < 0)
        return 0;
    // The block: the last one whose sum before it is at or below value (blocks whose rows have no lines
    // are passed over when something follows them); then the row in it the same way.
    const std::size_t b = sums.Find(value);
    const Block& block = blocks[b];
    const std::int64_t rest = value - sums.SumBefore(b);
    const std::vector<Value>& starts = block.*before;
    // The first start is 0, so a rest of 0 or more finds at least one start. Heights 20, 0, 30
    // give starts 0, 20, 20: a rest of 19 finds row 0, and 20 finds row 2, passing over the row
    // without height.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), rest) - starts.begin()) - 1;
    // Rows of count zero at the end of the block hold no value; the value lies past them.
    if (sums.At(b) <= rest)
        k = block.rows.size();
    // One past the block's rows is the first row of the next block; past the last block it is held
    // to the last row.
    return std::min(BlockStart(b) + k, count - 1);
}

// FindLine and FindTop are inline in the header while the template's body is here, so both forms
// are instantiated for other sources to link to.
template std::size_t CLayoutRows::Find<int>(const CRunningSums&, std::vector<int> Block::*, std::int64_t) const;
template std::size_t CLayoutRows::Find<std::int64_t>(const CRunningSums&, std::vector<std::int64_t> Block::*, std::int64_t) const;
