#include "OutlineLayout.h"

#include "AppSettings.h"
#include "ItemFilter.h"
#include "LineWrap.h"
#include "Outline.h"
#include "TextMeasurer.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

int ZoomDepth(const COutline& outline)
{
    return static_cast<int>(std::min<std::uint32_t>(outline.GetZoomDepth(), COutlineLayout::kLevelCounters - 1));
}

int LevelOf(const COutline& outline, int item)
{
    return static_cast<int>(std::min<std::uint32_t>(outline.GetItem(item)->GetLevel(), COutlineLayout::kLevelCounters - 1));
}

// The parent of an item; a top-level item has none, without a walk back through the whole list.
int ParentOf(const COutline& outline, int item)
{
    return outline.GetItem(item)->GetLevel() == 0 ? -1 : outline.items.FindParent(item);
}

// Steps the outline numbers from the previous shown item, at depth d, to the next one at level: deeper
// levels start afresh and the item counts one more at its own level.
void StepCounters(int* counters, int& d, int level)
{
    while (d < level)
        counters[++d] = 0;
    if (level < d)
        d = level;
    counters[d] += 1;
}

}  // namespace

// ---- building ----

void COutlineLayout::Clear()
{
    rows.clear();
    itemMap.clear();
    lineCount = 0;
    widest = 0;
    totalHeight = 0;
    nextLine = 0;
    nextY = 0;
    sorted = false;
    stamps.clear();
    levelJumps = 0;
}

void COutlineLayout::RebuildLayout(const COutline& outline, const CLayoutContext& context, int width)
{
    Remember(outline, context);
    lineHeight = context.measurer->LineHeight();
    const WrapKey key{context.measurer, context.notesMeasurer, lineHeight, width, layOutNotes};
    Reusable previous;
    if (wrapsValid && key == wrapKey && stamps.size() == itemMap.size() && !rows.empty()) {
        previous.rows = std::move(rows);
        previous.stamps = std::move(stamps);
        previous.itemMap = std::move(itemMap);
        reusable = &previous;
    }
    const bool reusing = reusable != nullptr;
    Clear();
    this->width = width;
    // The stamps are taken as the walk below reads the items; the old ones, still read, leave their
    // storage for the next rebuild.
    if (reusing)
        stamps = std::move(spareStamps);
    const int count = outline.GetItemCount();
    stamps.resize(static_cast<std::size_t>(count));

    // A fresh map: kept ancestors are those of this state of the filter, not of an earlier one.
    itemMap = CItemMap();
    itemMap.Build(outline, outline.collapsedIds);

    int counters[kLevelCounters] = {};
    // Levels above a zoomed branch take no part in the numbers.
    const int zoomDepth = ZoomDepth(outline);
    for (int i = 0; i < zoomDepth; ++i)
        counters[i] = -1;
    int d = zoomDepth;
    const int end = std::min(itemMap.GetEndIndex(), count);
    const int first = std::clamp(itemMap.GetFirstIndex(), 0, end);
    for (int i = 0; i < first; ++i)
        stamps[static_cast<std::size_t>(i)] = StampOf(outline, i);
    for (int i = first; i < end; ++i) {
        stamps[static_cast<std::size_t>(i)] = StampOf(outline, i);
        if (itemMap[static_cast<std::size_t>(i)] != CItemMap::kShown)
            continue;
        const int level = std::max(LevelOf(outline, i), zoomDepth);
        StepCounters(counters, d, level);
        AddRow(outline, context, i, counters, d);
    }
    for (int i = end; i < count; ++i)
        stamps[static_cast<std::size_t>(i)] = StampOf(outline, i);
    levelJumps = stamps.empty() ? 0 : JumpsIn(0, stamps.size() - 1);
    rows.EndAppend();
    totalHeight = nextY;
    reusable = nullptr;
    wrapKey = key;
    wrapsValid = true;
    if (IsFlatList(outline))
        SortRows(outline);
    if (reusing)
        spareStamps = std::move(previous.stamps);
    // The old rows' blocks hold the next build's rows.
    rows.Recycle(previous.rows);
    MeasureLast();
}

void COutlineLayout::BuildRowList(const COutline& outline, const COutlineItemSet& collapsed)
{
    Clear();
    itemMap = CItemMap();
    itemMap.Build(outline, collapsed);
    const int end = std::min(itemMap.GetEndIndex(), outline.GetItemCount());
    for (int i = std::max(itemMap.GetFirstIndex(), 0); i < end; ++i) {
        if (itemMap[static_cast<std::size_t>(i)] != CItemMap::kShown)
            continue;
        itemMap[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rows.size());
        LayoutRow row;
        row.item = static_cast<std::uint32_t>(i);
        row.level = outline.GetItem(i)->GetLevel();
        rows.Append(std::move(row));
    }
    rows.EndAppend();
    if (IsFlatList(outline))
        SortRows(outline);
}

void COutlineLayout::AddRow(const COutline& outline, const CLayoutContext& context, int item, const int* counters, int d)
{
    itemMap[static_cast<std::size_t>(item)] = static_cast<std::int32_t>(rows.size());
    LayoutRow& row = rows.AppendNew();
    MakeRow(outline, context, item, counters, d, row);
    nextLine += static_cast<int>(row.lineCount);
    lineCount += row.lineCount;
    nextY += row.height;
}

void COutlineLayout::MakeRow(const COutline& outline, const CLayoutContext& context, int item, const int* counters, int d,
                             LayoutRow& row)
{
    outline.MeasureItemNumber(counters, d + 1, &row.numberParts, &row.numberChars);
    row.item = static_cast<std::uint32_t>(item);
    row.level = outline.GetItem(item)->GetLevel();
    row.numberAtLevel = counters[d];
    if (TakeWrap(outline, context, row))
        return;
    if (lazy) {
        EstimateRow(outline, context, row);
        return;
    }
    row.links.ScanLinks(outline.GetItem(item)->GetText());
    LayoutItem(outline, context, row);
}

void COutlineLayout::EstimateRow(const COutline& outline, const CLayoutContext& context, LayoutRow& row) const
{
    // Only the lengths: the guess reads no text, so that showing many rows costs no more than their count.
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));
    const int x = ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft();
    const int charWidth = std::max(context.metrics.avgCharWidth, 1);
    const auto linesOf = [charWidth](std::size_t bytes, int extent) {
        const std::size_t perLine = std::max<std::size_t>(static_cast<std::size_t>(extent / charWidth), 1);
        return static_cast<std::uint32_t>(std::min<std::size_t>(bytes / perLine + 1, 1u << 16));
    };
    row.lines.clear();
    row.links.clear();
    row.textLeft = x;
    row.textHash = 0;
    row.textHashStale = false;
    row.lineCount = linesOf(item.GetText().size(), WrapExtent(width, x));
    row.height = static_cast<std::int64_t>(row.lineCount) * lineHeight;
    if (layOutNotes && !item.GetNote().empty() && context.notesMeasurer != nullptr) {
        const int noteX = x + 4 * context.metrics.avgCharWidth;
        const std::uint32_t noteLines = linesOf(item.GetNote().size(), WrapExtent(width, noteX));
        row.lineCount += noteLines;
        row.height += static_cast<std::int64_t>(noteLines) * context.notesMeasurer->LineHeight();
    }
    row.estimated = true;
}

void COutlineLayout::MeasureRow(LayoutRow& row)
{
    if (!row.estimated)
        return;
    const std::uint32_t oldLines = row.lineCount;
    const std::int64_t oldHeight = row.height;
    row.estimated = false;
    if (laidOutline != nullptr && laidContext.measurer != nullptr && row.item < static_cast<std::uint32_t>(laidOutline->GetItemCount())) {
        row.links.ScanLinks(laidOutline->GetItem(static_cast<int>(row.item))->GetText());
        LayoutItem(*laidOutline, laidContext, row);
    } else {
        // Read while the outline changed under the layout: one empty line keeps every reader in bounds
        // until the update that must follow.
        row.lines.assign(1, LayoutLine{0, 0, 0, 0, 0});
        row.lineCount = 1;
        row.height = lineHeight;
    }
    const auto lineDelta = static_cast<std::int64_t>(row.lineCount) - static_cast<std::int64_t>(oldLines);
    lineCount = static_cast<std::uint32_t>(lineCount + lineDelta);
    nextLine = static_cast<int>(nextLine + lineDelta);
    nextY += row.height - oldHeight;
    totalHeight = nextY;
}

std::int64_t COutlineLayout::MeasureAround(std::int64_t top, int height, int margin) const
{
    if (!lazy || rows.empty())
        return 0;
    const std::size_t anchor = rows.FindTop(std::max<std::int64_t>(top, 0));
    const std::int64_t anchorTop = RowTop(anchor);
    // Down from the row at top: each wrap moves only the rows below it.
    std::int64_t y = anchorTop;
    const std::int64_t bottom = std::max<std::int64_t>(top, 0) + std::max(height, 0) + std::max(margin, 0);
    for (std::size_t r = anchor; r < rows.size() && y < bottom; ++r)
        y += rows.Exact(r).height;
    // Up from it: these move the row at top.
    std::int64_t above = 0;
    for (std::size_t r = anchor; r > 0 && above < margin;)
        above += rows.Exact(--r).height;
    return RowTop(anchor) - anchorTop;
}

void COutlineLayout::MeasureNear(int item, int above, int below) const
{
    const int r = RowIndexOfItem(item);
    if (!lazy || r < 0)
        return;
    const auto at = static_cast<std::size_t>(r);
    std::int64_t covered = 0;
    for (std::size_t k = at; k < rows.size() && covered <= below; ++k)
        covered += rows.Exact(k).height;
    covered = 0;
    for (std::size_t k = at; k > 0 && covered < above;)
        covered += rows.Exact(--k).height;
}

void COutlineLayout::MeasureAll() const
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        static_cast<void>(rows.Exact(r));
}

void COutlineLayout::LayoutItem(const COutline& outline, const CLayoutContext& context, LayoutRow& row)
{
    row.lines.clear();
    row.lineCount = 0;
    row.height = 0;
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));
    const int x = ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft();
    row.textLeft = x;
    row.textHash = HashOf(item);
    row.textHashStale = false;
    WrapItemText(*context.measurer, lineHeight, WrapExtent(width, x), item.GetText(), row, 0);
    if (layOutNotes && !item.GetNote().empty() && context.notesMeasurer != nullptr) {
        const int noteX = x + 4 * context.metrics.avgCharWidth;
        WrapItemText(*context.notesMeasurer, context.notesMeasurer->LineHeight(),
                     WrapExtent(width, noteX), item.GetNote(), row, 1);
    }
    UpdateWidest(outline, context, row);
}

std::size_t COutlineLayout::HashOf(const COutlineItem& item) const
{
    const std::size_t text = std::hash<std::string_view>{}(item.GetText());
    return layOutNotes ? text ^ (std::hash<std::string_view>{}(item.GetNote()) * 31 + 1) : text;
}

bool COutlineLayout::TakeWrap(const COutline& outline, const CLayoutContext& context, LayoutRow& row)
{
    if (reusable == nullptr)
        return false;
    Reusable& old = *reusable;
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));
    // Most items stand where they stood, or a fixed distance away after an insertion or deletion.
    const auto isAt = [&](std::ptrdiff_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < old.stamps.size() &&
               old.stamps[static_cast<std::size_t>(index)].item == &item;
    };
    std::ptrdiff_t index = static_cast<std::ptrdiff_t>(row.item) + old.offset;
    if (!isAt(index)) {
        if (old.byItem.empty()) {
            old.byItem.reserve(old.stamps.size());
            for (std::size_t i = 0; i < old.stamps.size(); ++i)
                old.byItem.emplace(old.stamps[i].item, i);
        }
        const auto found = old.byItem.find(&item);
        if (found == old.byItem.end())
            return false;
        index = static_cast<std::ptrdiff_t>(found->second);
        old.offset = index - static_cast<std::ptrdiff_t>(row.item);
    }
    // The map first: most items of a newly shown branch had no row, and their own fields need no read.
    const auto oldIndex = static_cast<std::size_t>(index);
    if (oldIndex >= old.itemMap.size() || old.itemMap[oldIndex] < 0 || old.stamps[oldIndex].id != item.GetId())
        return false;
    LayoutRow& source = old.rows.Guessed(static_cast<std::size_t>(old.itemMap[oldIndex]));
    if (source.estimated) {
        if (!lazy)
            return false;
        // Never wrapped: its guess stands (made for the same width and fonts).
        row.lines.clear();
        row.links.clear();
        row.lineCount = source.lineCount;
        row.height = source.height;
        row.textLeft = source.textLeft;
        row.textHash = 0;
        row.estimated = true;
        return true;
    }
    if ((source.lines.empty() && source.lineCount != 0) || source.textHashStale)
        return false;  // taken already, or edited since its hash was taken
    const int x = ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft();
    if (x != source.textLeft || HashOf(item) != source.textHash)
        return false;
    AdoptWrap(outline, context, row, source, x);
    return true;
}

void COutlineLayout::AdoptWrap(const COutline& outline, const CLayoutContext& context, LayoutRow& row,
                               LayoutRow& source, int textLeft)
{
    row.lines = std::move(source.lines);
    source.lines.clear();
    row.lineCount = source.lineCount;
    row.height = source.height;
    row.links = std::move(source.links);
    row.textLeft = textLeft;
    row.textHash = source.textHash;
    row.textHashStale = false;
    UpdateWidest(outline, context, row);
}

void COutlineLayout::UpdateWidest(const COutline& outline, const CLayoutContext& context, const LayoutRow& row)
{
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));
    const int x = ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft();
    for (const LayoutLine& line : row.lines) {
        const int left = line.part == 0 ? x : x + 4 * context.metrics.avgCharWidth;
        widest = std::max(widest, static_cast<std::uint32_t>(std::max(0, left + line.width)));
    }
}

void COutlineLayout::SortRows(const COutline& outline)
{
    const CItemFilter* filter = outline.GetActiveFilter();
    if (filter == nullptr)
        return;
    ItemSortSpec spec;
    spec.firstKey = static_cast<std::uint8_t>(filter->sortKey);
    spec.firstDescending = filter->sortDescending;
    spec.secondKey = kSortText;
    spec.secondDescending = false;
    spec.undatedLast = GetAppSettings().GetSortNoDateToEnd();
    const CItemComparator order(spec, &outline.items.GetCategories());
    const COutlineItems& items = outline.items;
    std::vector<LayoutRow> all = rows.TakeAll();
    std::sort(all.begin(), all.end(), [&items, &order](const LayoutRow& a, const LayoutRow& b) {
        return order(items.GetItem(static_cast<int>(a.item)), items.GetItem(static_cast<int>(b.item)));
    });
    sorted = true;
    for (std::size_t r = 0; r < all.size(); ++r)
        itemMap[all[r].item] = static_cast<std::int32_t>(r);
    rows.Assign(all);
}

void COutlineLayout::ShiftRowIndexes(std::size_t firstItem, std::ptrdiff_t delta)
{
    if (delta == 0)
        return;
    // Rows are in item order here: every shown item from firstItem on has its row moved by delta.
    // A plain select over the entries, which the compiler turns into vector code.
    std::int32_t* map = itemMap.data();
    const std::size_t n = itemMap.size();
    const auto by = static_cast<std::int32_t>(delta);
    for (std::size_t i = firstItem; i < n; ++i) {
        const std::int32_t row = map[i];
        map[i] = row >= 0 ? row + by : row;
    }
}

bool COutlineLayout::RelayoutItem(const COutline& outline, const CLayoutContext& context, int item, int width,
                                  const CTextSplice* splice)
{
    const int r = RowIndexOfItem(item);
    if (r < 0 || item >= outline.GetItemCount())
        return false;
    // Lines wrapped for another width cannot follow an edit.
    if (width != this->width)
        splice = nullptr;
    this->width = width;
    Remember(outline, context);
    return RelayoutRow(outline, context, static_cast<std::size_t>(r), splice);
}

bool COutlineLayout::RelayoutRow(const COutline& outline, const CLayoutContext& context, std::size_t r,
                                 const CTextSplice* splice)
{
    LayoutRow& row = rows.Guessed(r);
    if (row.estimated)
        return false;  // wrapped as it stands when it is read
    const std::uint32_t oldLines = row.lineCount;
    const std::int64_t oldHeight = row.height;
    if (splice == nullptr || !RewrapRow(outline, context, row, *splice)) {
        row.links.ScanLinks(outline.GetItem(static_cast<int>(row.item))->GetText());
        LayoutItem(outline, context, row);
    }
    if (row.lineCount == oldLines && row.height == oldHeight)
        return false;
    const auto lineDelta = static_cast<std::int64_t>(row.lineCount) - static_cast<std::int64_t>(oldLines);
    const std::int64_t heightDelta = row.height - oldHeight;
    lineCount = static_cast<std::uint32_t>(lineCount + lineDelta);
    nextLine = static_cast<int>(nextLine + lineDelta);
    nextY += heightDelta;
    totalHeight = nextY;
    rows.Resum(r);
    return true;
}

// ---- wrapping ----

void COutlineLayout::WrapItemText(const ITextMeasurer& measurer, int rowLineHeight, int extent, std::string_view text,
                                  LayoutRow& row, std::uint8_t part)
{
    CLineWrapper wrapper(measurer, text, extent, measureChunk, extents, pieceExtents);
    for (std::size_t start = 0; start != CLineWrapper::kNoLine;) {
        const WrappedLine line = wrapper.LineAt(start);
        row.lines.push_back({static_cast<std::uint32_t>(line.start), static_cast<std::uint32_t>(line.shown), line.width, part, row.height});
        row.lineCount += 1;
        row.height += rowLineHeight;
        start = line.next;
    }
    ReleaseLongBuffers();
}

void COutlineLayout::ReleaseLongBuffers()
{
    // A very long text leaves no buffer of its size behind.
    constexpr std::size_t kKeptExtents = 1 << 16;
    if (extents.capacity() > kKeptExtents)
        std::vector<int>().swap(extents);
    if (pieceExtents.capacity() > kKeptExtents)
        std::vector<int>().swap(pieceExtents);
}

bool COutlineLayout::RewrapRow(const COutline& outline, const CLayoutContext& context, LayoutRow& row,
                               const CTextSplice& splice)
{
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));
    const std::string& text = item.GetText();
    std::vector<LayoutLine>& lines = row.lines;
    // Only text lines, wrapped for the room the row still has.
    if (layOutNotes || lines.empty() || lines.back().part != 0 || lineHeight <= 0 || lineHeight != context.measurer->LineHeight() ||
        ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft() != row.textLeft)
        return false;
    const std::size_t removed = splice.removed.size();
    if (splice.inserted > text.size() || splice.offset > text.size() - splice.inserted)
        return false;
    const std::size_t oldSize = text.size() - splice.inserted + removed;
    if (static_cast<std::size_t>(lines.back().start) + lines.back().length > oldSize)
        return false;
    const std::size_t offset = splice.offset;
    const std::size_t newEnd = offset + splice.inserted;
    const auto delta = static_cast<std::int64_t>(splice.inserted) - static_cast<std::int64_t>(removed);
    const int extent = WrapExtent(width, row.textLeft);

    // The lines before the change stay, except those whose breaks read the text at the change: a line
    // reads from its start to the first character that does not fit, within its segment; a line that ends
    // where the change begins reads whether its segment ends there, even one cut after its first character
    // where nothing fits (a line never starts at the end of a segment but its first); the last line of a
    // segment reads its line break and the byte after it (a CR LF pair or a lone CR).
    std::size_t j = static_cast<std::size_t>(LineInRow(row, static_cast<std::uint32_t>(offset)));
    while (j > 0) {
        const std::size_t start = lines[j - 1].start;
        const std::string_view before = std::string_view(text).substr(start, offset - start);
        const std::size_t cr = before.find('\r');
        if (cr != std::string_view::npos) {
            if (cr + 1 == before.size())
                --j;
            break;
        }
        if (lines[j].start != offset && context.measurer->TextWidth(before) > extent)
            break;
        --j;
    }

    // Wrap from there until a line starts where an old line started, behind the change (shifted by it):
    // from there on the text is the old one, and so are its lines.
    CLineWrapper wrapper(*context.measurer, text, extent, measureChunk, extents, pieceExtents);
    std::vector<LayoutLine> fresh;
    std::size_t resume = lines.size();  // the first old line kept
    std::size_t search = j + 1;
    const std::int64_t top = lines[j].y;
    for (std::size_t start = lines[j].start;;) {
        const WrappedLine line = wrapper.LineAt(start);
        fresh.push_back({static_cast<std::uint32_t>(line.start), static_cast<std::uint32_t>(line.shown), line.width, 0,
                         top + static_cast<std::int64_t>(fresh.size()) * lineHeight});
        start = line.next;
        if (start == CLineWrapper::kNoLine)
            break;
        if (start < newEnd)
            continue;
        const auto old = static_cast<std::uint32_t>(static_cast<std::int64_t>(start) - delta);
        const auto found = std::lower_bound(lines.begin() + static_cast<std::ptrdiff_t>(search), lines.end(), old,
                                            [](const LayoutLine& kept, std::uint32_t value) { return kept.start < value; });
        search = static_cast<std::size_t>(found - lines.begin());
        if (found != lines.end() && found->start == old) {
            resume = search;
            break;
        }
    }
    ReleaseLongBuffers();

    // The old lines [j, resume) give way to the fresh ones; those after them move with the text.
    const std::int64_t dy = top + static_cast<std::int64_t>(fresh.size()) * lineHeight - (resume < lines.size() ? lines[resume].y : 0);
    for (std::size_t k = resume; k < lines.size(); ++k) {
        lines[k].start = static_cast<std::uint32_t>(lines[k].start + delta);
        lines[k].y += dy;
    }
    const std::size_t replaced = resume - j;
    if (fresh.size() <= replaced) {
        std::copy(fresh.begin(), fresh.end(), lines.begin() + static_cast<std::ptrdiff_t>(j));
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j + fresh.size()), lines.begin() + static_cast<std::ptrdiff_t>(resume));
    } else {
        std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(replaced), lines.begin() + static_cast<std::ptrdiff_t>(j));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(resume), fresh.begin() + static_cast<std::ptrdiff_t>(replaced), fresh.end());
    }
    row.lineCount = static_cast<std::uint32_t>(lines.size());
    row.height = lines.back().y + lineHeight;
    // Only the links around the change are found again; the text's hash is taken again by the next
    // rebuild, which wraps the row whole.
    row.links.FollowEdit(text, offset, splice.removed, splice.inserted);
    row.textHashStale = true;
    const int x = row.textLeft;
    for (const LayoutLine& line : fresh)
        widest = std::max(widest, static_cast<std::uint32_t>(std::max(0, x + line.width)));
    return true;
}

// ---- incremental updates ----

bool COutlineLayout::CanUpdateIncrementally(const COutline& outline) const
{
    return !sorted && outline.GetActiveFilter() == nullptr && lineHeight > 0;
}

void COutlineLayout::CountersOfRow(const COutline& outline, std::size_t r, int* counters) const
{
    std::fill(counters, counters + kLevelCounters, 0);
    const int zoomDepth = ZoomDepth(outline);
    for (int i = 0; i < zoomDepth; ++i)
        counters[i] = -1;
    const int item = static_cast<int>(rows.Guessed(r).item);
    counters[LevelOf(outline, item)] = rows.Guessed(r).numberAtLevel;
    for (int p = ParentOf(outline, item); p != -1; p = ParentOf(outline, p)) {
        const int level = LevelOf(outline, p);
        if (level < zoomDepth)
            break;
        const int pr = RowIndexOfItem(p);
        counters[level] = pr >= 0 ? rows.Guessed(static_cast<std::size_t>(pr)).numberAtLevel : -1;
    }
}

bool COutlineLayout::ExpandItem(const COutline& outline, const CLayoutContext& context, int item)
{
    if (!CanUpdateIncrementally(outline) || !MatchesItemCount(outline.GetItemCount()))
        return false;
    const int r = RowIndexOfItem(item);
    if (r < 0 || outline.IsCollapsedAt(item))
        return false;
    Remember(outline, context);
    const std::size_t at = static_cast<std::size_t>(r) + 1;
    const int branchEnd = item + outline.items.GetBranchSize(item);
    if (branchEnd == item + 1 || (at < rows.size() && static_cast<int>(rows.Guessed(at).item) < branchEnd))
        return true;  // no children, or already shown

    // The new rows are built apart and inserted in one move.
    int counters[kLevelCounters];
    CountersOfRow(outline, static_cast<std::size_t>(r), counters);
    int d = LevelOf(outline, item);
    std::vector<LayoutRow> fresh;
    for (int i = item + 1; i < branchEnd;) {
        const int level = LevelOf(outline, i);
        StepCounters(counters, d, level);
        MakeCountedRow(outline, context, i, counters, d, fresh);
        i = outline.IsCollapsedAt(i) ? i + outline.items.GetBranchSize(i) : i + 1;
    }
    const std::size_t added = fresh.size();
    for (std::size_t k = 0; k < added; ++k)
        itemMap[fresh[k].item] = static_cast<std::int32_t>(at + k);
    rows.Insert(at, fresh);
    ShiftRowIndexes(static_cast<std::size_t>(branchEnd), static_cast<std::ptrdiff_t>(added));
    totalHeight = nextY;
    MeasureLast();
    return true;
}

bool COutlineLayout::CollapseItem(const COutline& outline, int item)
{
    if (!CanUpdateIncrementally(outline) || !MatchesItemCount(outline.GetItemCount()))
        return false;
    const int r = RowIndexOfItem(item);
    if (r < 0)
        return false;
    laidOutline = &outline;
    const int branchEnd = item + outline.items.GetBranchSize(item);
    const std::size_t from = static_cast<std::size_t>(r) + 1;
    std::size_t to = from;
    std::int64_t removedHeight = 0;
    std::uint32_t removedLines = 0;
    while (to < rows.size() && static_cast<int>(rows.Guessed(to).item) < branchEnd) {
        itemMap[rows.Guessed(to).item] = CItemMap::kHidden;
        removedHeight += rows.Guessed(to).height;
        removedLines += rows.Guessed(to).lineCount;
        ++to;
    }
    if (to == from)
        return true;
    rows.Erase(from, to);
    lineCount -= removedLines;
    nextLine -= static_cast<int>(removedLines);
    nextY -= removedHeight;
    totalHeight = nextY;
    ShiftRowIndexes(static_cast<std::size_t>(branchEnd), -static_cast<std::ptrdiff_t>(to - from));
    MeasureLast();
    return true;
}

void COutlineLayout::MakeCountedRow(const COutline& outline, const CLayoutContext& context, int item,
                                    const int* counters, int d, std::vector<LayoutRow>& fresh)
{
    LayoutRow& row = fresh.emplace_back();
    MakeRow(outline, context, item, counters, d, row);
    nextLine += static_cast<int>(row.lineCount);
    lineCount += row.lineCount;
    nextY += row.height;
}

bool COutlineLayout::StepShown(const COutline& outline, std::vector<OpenLevel>& chain, int item,
                               std::uint32_t level, int before) const
{
    while (!chain.empty() && chain.back().level >= level)
        chain.pop_back();
    bool shown = true;
    if (!chain.empty()) {
        shown = chain.back().open;
    } else {
        const int parent = ParentOf(outline, item);
        shown = parent < before || (RowIndexOfItem(parent) >= 0 && !outline.IsCollapsedAt(parent));
    }
    chain.push_back({level, shown && !outline.IsCollapsedAt(item)});
    return shown;
}

bool COutlineLayout::InsertItems(const COutline& outline, const CLayoutContext& context, int index, int count)
{
    const int total = outline.GetItemCount();
    if (!CanUpdateIncrementally(outline) || count <= 0 || index < 0 || index + count > total ||
        itemMap.size() + static_cast<std::size_t>(count) != static_cast<std::size_t>(total))
        return false;
    // Items after the insertion may have become the children of an inserted one. Their rows stay as they
    // are only when they were shown and no inserted item above them is collapsed; otherwise they appear
    // or go, which a rebuild follows.
    const int insertEnd = index + count;
    if (insertEnd < total) {
        const std::uint32_t after = outline.GetItem(insertEnd)->GetLevel();
        bool takenIn = false;
        for (int i = index; i < insertEnd; ++i) {
            if (outline.GetItem(i)->GetLevel() < after) {
                takenIn = true;
                if (outline.IsCollapsedAt(i))
                    return false;
            }
        }
        // The map still has the item's old place.
        if (takenIn && RowIndexOfItem(index) < 0)
            return false;
    }

    Remember(outline, context);
    // The items behind the insertion moved up by count. Rows are in item order: every inserted row goes
    // in one place, before the first row of those items.
    itemMap.insert(itemMap.begin() + index, static_cast<std::size_t>(count), CItemMap::kHidden);
    const std::size_t at = rows.LowerBoundItem(static_cast<std::uint32_t>(index));
    rows.ShiftItems(at, count);

    // The shown range: the zoomed branch, or everything.
    int rangeFirst = 0;
    int rangeEnd = total;
    if (outline.zoomItem >= 0 && outline.zoomItem < total) {
        rangeFirst = outline.zoomItem + 1;
        rangeEnd = outline.zoomItem + outline.items.GetBranchSize(outline.zoomItem);
    }

    // The inserted items in order, each shown when its parent is shown and expanded. An item shallower
    // than every inserted item before it has its parent before the insertion.
    std::vector<OpenLevel> chain;
    std::vector<LayoutRow> fresh;
    int counters[kLevelCounters] = {};
    int d = 0;
    // The last new row at the shallowest level: the rows after the insertion count on from it.
    std::size_t top = 0;
    int topLevel = INT_MAX;
    for (int i = std::max(index, rangeFirst); i < std::min(insertEnd, rangeEnd); ++i) {
        const std::uint32_t itemLevel = outline.GetItem(i)->GetLevel();
        if (!StepShown(outline, chain, i, itemLevel, rangeFirst))
            continue;
        const int level = LevelOf(outline, i);
        if (fresh.empty()) {
            // Its ancestors and its previous sibling stand before the insertion, laid out.
            CountersOfItem(outline, i, counters);
            d = level;
        } else {
            StepCounters(counters, d, level);
        }
        MakeCountedRow(outline, context, i, counters, d, fresh);
        if (level <= topLevel) {
            topLevel = level;
            top = fresh.size() - 1;
        }
    }
    const std::size_t added = fresh.size();
    for (std::size_t k = 0; k < added; ++k)
        itemMap[fresh[k].item] = static_cast<std::int32_t>(at + k);
    rows.Insert(at, fresh);
    ShiftRowIndexes(static_cast<std::size_t>(insertEnd), static_cast<std::ptrdiff_t>(added));
    // The siblings after the shallowest new row (and the items it took in as children) number on.
    if (added > 0)
        RenumberAfter(outline, context, at + top);
    totalHeight = nextY;
    if (stamps.size() + static_cast<std::size_t>(count) == static_cast<std::size_t>(total)) {
        std::vector<ItemStamp> stamped;
        stamped.reserve(static_cast<std::size_t>(count));
        for (int i = index; i < insertEnd; ++i)
            stamped.push_back(StampOf(outline, i));
        const auto stampAt = static_cast<std::size_t>(index);
        levelJumps -= JumpsIn(stampAt, stampAt);
        stamps.insert(stampAt, stamped.begin(), stamped.end());
        levelJumps += JumpsIn(stampAt, stampAt + stamped.size());
    } else {
        stamps.clear();
    }
    MeasureLast();
    return true;
}

bool COutlineLayout::RemoveItems(const COutline& outline, const CLayoutContext& context, int index, int count)
{
    const auto total = static_cast<std::size_t>(outline.GetItemCount());
    if (!CanUpdateIncrementally(outline) || outline.zoomItem >= 0 || count <= 0 || index < 0 ||
        itemMap.size() != total + static_cast<std::size_t>(count) || stamps.size() != itemMap.size() ||
        static_cast<std::size_t>(index) > total)
        return false;
    const auto first = static_cast<std::size_t>(index);
    const auto end = first + static_cast<std::size_t>(count);
    const int level = static_cast<int>(std::min<std::uint32_t>(stamps[first].level, kLevelCounters - 1));
    Remember(outline, context);

    const std::size_t from = rows.LowerBoundItem(static_cast<std::uint32_t>(first));
    const std::size_t to = rows.LowerBoundItem(static_cast<std::uint32_t>(end), from);
    std::int64_t removedHeight = 0;
    std::uint32_t removedLines = 0;
    for (std::size_t r = from; r < to; ++r) {
        removedHeight += rows.Guessed(r).height;
        removedLines += rows.Guessed(r).lineCount;
    }
    rows.Erase(from, to);
    rows.ShiftItems(from, -static_cast<std::int64_t>(count));
    itemMap.erase(itemMap.begin() + static_cast<std::ptrdiff_t>(first), itemMap.begin() + static_cast<std::ptrdiff_t>(end));
    levelJumps -= JumpsIn(first, end);
    stamps.erase(first, end);
    levelJumps += JumpsIn(first, first);
    lineCount -= removedLines;
    nextLine -= static_cast<int>(removedLines);
    nextY -= removedHeight;
    totalHeight = nextY;
    ShiftRowIndexes(first, -static_cast<std::ptrdiff_t>(to - from));
    if (to > from) {
        // The row before may have lost its last child, which changes how it is drawn.
        if (from > 0)
            RelayoutRow(outline, context, from - 1);
        RenumberFrom(outline, context, from, level);
    }
    totalHeight = nextY;
    MeasureLast();
    return true;
}

void COutlineLayout::RenumberFrom(const COutline& outline, const CLayoutContext& context, std::size_t from, int level)
{
    if (from >= rows.size())
        return;
    const int item = static_cast<int>(rows.Guessed(from).item);
    if (LevelOf(outline, item) != level)
        return;  // no sibling followed the removed rows
    const int sibling = outline.items.FindPrevSibling(item, false);
    const int siblingRow = sibling >= 0 ? RowIndexOfItem(sibling) : -1;
    const int ordinal = (siblingRow >= 0 ? rows.Guessed(static_cast<std::size_t>(siblingRow)).numberAtLevel : 0) + 1;
    if (ordinal == rows.Guessed(from).numberAtLevel)
        return;
    rows.Guessed(from).numberAtLevel = ordinal;
    int counters[kLevelCounters];
    CountersOfRow(outline, from, counters);
    int parts = 0;
    int chars = 0;
    outline.MeasureItemNumber(counters, level + 1, &parts, &chars);
    if (parts != rows.Guessed(from).numberParts || chars != rows.Guessed(from).numberChars) {
        rows.Guessed(from).numberParts = parts;
        rows.Guessed(from).numberChars = chars;
        RelayoutRow(outline, context, from);
    }
    RenumberAfter(outline, context, from);
}

COutlineLayout::ItemStamp COutlineLayout::StampOf(const COutline& outline, int item)
{
    const COutlineItem* entry = outline.GetItem(item);
    return {entry, entry->GetId(), entry->GetLevel()};
}

std::size_t COutlineLayout::JumpsIn(std::size_t from, std::size_t last) const
{
    std::size_t jumps = 0;
    for (std::size_t i = from; i <= last && i < stamps.size(); ++i)
        jumps += stamps[i].level > (i == 0 ? 0 : stamps[i - 1].level + 1) ? 1 : 0;
    return jumps;
}

std::size_t COutlineLayout::MatchingRun(const COutline& outline, std::size_t index, std::size_t stamp, std::size_t n) const
{
    // The scan crosses the outline's items in memory order: read a few ahead so that it waits on memory
    // once per batch rather than once per item.
    constexpr std::size_t kAhead = 16;
    const COutlineItems& items = outline.items;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            __builtin_prefetch(items[index + k + kAhead]);
        const COutlineItem* item = items[index + k];
        const ItemStamp& was = stamps[stamp + k];
        if (item != was.item || item->GetLevel() != was.level || item->GetId() != was.id)
            return k;
    }
    return n;
}

std::size_t COutlineLayout::MatchingRunBack(const COutline& outline, std::size_t end, std::size_t n) const
{
    constexpr std::size_t kAhead = 16;
    const COutlineItems& items = outline.items;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            __builtin_prefetch(items[end - 1 - k - kAhead]);
        const COutlineItem* item = items[end - 1 - k];
        const ItemStamp& was = stamps[end - 1 - k];
        if (item != was.item || item->GetLevel() != was.level || item->GetId() != was.id)
            return k;
    }
    return n;
}

bool COutlineLayout::SameAt(const COutline& outline, std::size_t index, std::size_t stamp) const
{
    const COutlineItem* item = outline.items[index];
    const ItemStamp& was = stamps[stamp];
    return item == was.item && item->GetLevel() == was.level && item->GetId() == was.id;
}

std::size_t COutlineLayout::PointerRun(const COutline& outline, std::size_t index, std::size_t stamp, std::size_t n) const
{
    const COutlineItem* const* items = outline.items.data() + index;
    for (std::size_t k = 0; k < n;) {
        std::size_t length = 0;
        const ItemStamp* was = stamps.Run(stamp + k, length);
        const std::size_t stop = std::min(n - k, length);
        for (std::size_t j = 0; j < stop; ++j)
            if (items[k + j] != was[j].item)
                return k + j;
        k += stop;
    }
    return n;
}

std::size_t COutlineLayout::PointerRunBack(const COutline& outline, std::size_t end, std::size_t n) const
{
    const COutlineItem* const* items = outline.items.data();
    for (std::size_t k = 0; k < n;) {
        // was holds the stamps [end - k - length, end - k).
        std::size_t length = 0;
        const ItemStamp* was = stamps.RunBefore(end - k, length);
        const std::size_t stop = std::min(n - k, length);
        for (std::size_t j = 0; j < stop; ++j)
            if (items[end - 1 - k - j] != was[length - 1 - j].item)
                return k + j;
        k += stop;
    }
    return n;
}

bool COutlineLayout::FollowItemChange(const COutline& outline, const CLayoutContext& context, int changedFirst,
                                     int changedEnd)
{
    const auto total = static_cast<std::size_t>(outline.GetItemCount());
    const std::size_t old = stamps.size();
    if (!CanUpdateIncrementally(outline) || outline.zoomItem >= 0 || old != itemMap.size() || total == 0)
        return false;
    if (total == old && changedFirst >= 0 && changedFirst < changedEnd && static_cast<std::size_t>(changedEnd) <= total) {
        // Told which items changed: nothing outside them is compared, but for an edge that differs after
        // all, which widens the span.
        auto first = static_cast<std::size_t>(changedFirst);
        auto end = static_cast<std::size_t>(changedEnd);
        while (first > 0 && !SameAt(outline, first - 1, first - 1))
            --first;
        while (end < total && !SameAt(outline, end, end))
            ++end;
        return ReplaceChangedBranches(outline, context, first, end);
    }
    // The item vector is compared by address first, a compact scan; the items' own fields (id, level) are
    // read only at the edges of what changed, where an item may have been replaced by another at the
    // same address or taken another level. No edit changes levels away from the items it moved,
    // inserted or removed, except an indent or outdent, which moves nothing.
    // An outline with level jumps (a child deeper than one below its parent) has them repaired by the
    // edits, anywhere after the change: there every item is read.
    const bool addressesOnly = levelJumps == 0;
    const auto run = [&](std::size_t index, std::size_t stamp, std::size_t n) {
        return addressesOnly ? PointerRun(outline, index, stamp, n) : MatchingRun(outline, index, stamp, n);
    };
    const std::size_t shorter = std::min(total, old);
    std::size_t first = run(0, 0, shorter);
    while (first > 0 && !SameAt(outline, first - 1, first - 1))
        --first;
    if (total == old) {
        std::size_t end = total;
        if (first == total) {
            // Only levels changed, or nothing: every item is read.
            first = MatchingRun(outline, 0, 0, total);
            if (first == total)
                return true;  // nothing moved
            end = total - MatchingRunBack(outline, total, total - first);
        } else {
            end = total - (addressesOnly ? PointerRunBack(outline, total, total - first)
                                         : MatchingRunBack(outline, total, total - first));
            while (end < total && !SameAt(outline, end, end))
                ++end;
        }
        return ReplaceChangedBranches(outline, context, first, end);
    }
    if (total > old) {
        const std::size_t count = total - old;
        std::vector<ItemStamp> changed;
        changed.reserve(count + 1);
        for (std::size_t i = first; i < first + count + 1 && i < total; ++i)
            changed.push_back(StampOf(outline, static_cast<int>(i)));
        if (!IsWholeBranches(changed, 0, count))
            return false;
        if (run(first + count, first, old - first) != old - first ||
            (first < old && !SameAt(outline, first + count, first)))
            return false;
        return InsertItems(outline, context, static_cast<int>(first), static_cast<int>(count));
    }
    const std::size_t count = old - total;
    if (!IsWholeBranches(stamps, first, count))
        return false;
    if (run(first, first + count, total - first) != total - first ||
        (first < total && !SameAt(outline, first, first + count)))
        return false;
    return RemoveItems(outline, context, static_cast<int>(first), static_cast<int>(count));
}

bool COutlineLayout::ReplaceChangedBranches(const COutline& outline, const CLayoutContext& context, std::size_t first,
                                           std::size_t end)
{
    // Items below a changed one may have changed parents (an item indented without its children): the
    // window takes in the rest of every changed item's branch, before and after.
    const auto total = static_cast<std::size_t>(outline.GetItemCount());
    std::uint32_t minLevel = UINT32_MAX;
    for (std::size_t i = first; i < end; ++i)
        minLevel = std::min({minLevel, stamps[i].level, outline.GetItem(static_cast<int>(i))->GetLevel()});
    while (end < total && outline.GetItem(static_cast<int>(end))->GetLevel() > minLevel)
        ++end;
    return ReplaceItems(outline, context, first, end);
}

void COutlineLayout::CountersOfItem(const COutline& outline, int item, int* counters) const
{
    std::fill(counters, counters + kLevelCounters, 0);
    const int zoomDepth = ZoomDepth(outline);
    for (int i = 0; i < zoomDepth; ++i)
        counters[i] = -1;
    for (int p = ParentOf(outline, item); p != -1; p = ParentOf(outline, p)) {
        const int level = LevelOf(outline, p);
        if (level < zoomDepth)
            break;
        const int pr = RowIndexOfItem(p);
        counters[level] = pr >= 0 ? rows.Guessed(static_cast<std::size_t>(pr)).numberAtLevel : -1;
    }
    const int sibling = outline.items.FindPrevSibling(item, false);
    const int siblingRow = sibling >= 0 ? RowIndexOfItem(sibling) : -1;
    counters[LevelOf(outline, item)] = (siblingRow >= 0 ? rows.Guessed(static_cast<std::size_t>(siblingRow)).numberAtLevel : 0) + 1;
}

bool COutlineLayout::ReplaceItems(const COutline& outline, const CLayoutContext& context, std::size_t first,
                                  std::size_t end)
{
    if (!wrapsValid || end > stamps.size() || first >= end)
        return false;
    Remember(outline, context);
    const std::size_t from = rows.LowerBoundItem(static_cast<std::uint32_t>(first));
    const std::size_t to = rows.LowerBoundItem(static_cast<std::uint32_t>(end), from);

    // The window's rows as they were, by item, to take their wrapped lines again.
    std::unordered_map<const void*, LayoutRow> previous;
    previous.reserve(to - from);
    std::int64_t removedHeight = 0;
    std::uint32_t removedLines = 0;
    std::uint32_t minLevel = UINT32_MAX;
    for (std::size_t i = first; i < end; ++i) {
        minLevel = std::min({minLevel, stamps[i].level, outline.GetItem(static_cast<int>(i))->GetLevel()});
        itemMap[i] = CItemMap::kHidden;
    }
    for (std::size_t r = from; r < to; ++r) {
        removedHeight += rows.Guessed(r).height;
        removedLines += rows.Guessed(r).lineCount;
        previous.emplace(stamps[rows.Guessed(r).item].item, std::move(rows.Guessed(r)));
    }
    const int stopLevel = static_cast<int>(std::min<std::uint32_t>(minLevel, kLevelCounters - 1));

    // The window's items in their new order: shown when their parent is shown and expanded.
    std::vector<OpenLevel> chain;
    std::vector<LayoutRow> fresh;
    int counters[kLevelCounters];
    bool counting = false;
    int d = 0;
    const auto count = [&](int item) {
        const int level = LevelOf(outline, item);
        if (!counting) {
            CountersOfItem(outline, item, counters);
            d = level;
            counting = true;
            return;
        }
        StepCounters(counters, d, level);
    };
    std::int64_t addedHeight = 0;
    std::uint32_t addedLines = 0;
    for (std::size_t i = first; i < end; ++i) {
        const int index = static_cast<int>(i);
        const COutlineItem& item = *outline.GetItem(index);
        const std::uint32_t level = item.GetLevel();
        if (!StepShown(outline, chain, index, level, 0))
            continue;
        count(index);
        LayoutRow& row = fresh.emplace_back();
        row.item = static_cast<std::uint32_t>(i);
        row.level = level;
        row.numberAtLevel = counters[d];
        outline.MeasureItemNumber(counters, d + 1, &row.numberParts, &row.numberChars);
        const int x = ComputeOutlinePieces(outline, item, &row, context.columnLeft, context.metrics).TextLeft();
        const auto found = previous.find(&item);
        if (found != previous.end() && !found->second.estimated && !found->second.textHashStale &&
            found->second.textLeft == x && found->second.textHash == HashOf(item)) {
            AdoptWrap(outline, context, row, found->second, x);
        } else if (lazy) {
            EstimateRow(outline, context, row);
        } else {
            row.links.ScanLinks(item.GetText());
            LayoutItem(outline, context, row);
        }
        addedHeight += row.height;
        addedLines += row.lineCount;
    }

    // The new rows take the old rows' places.
    const std::size_t freshRows = fresh.size();
    for (std::size_t k = 0; k < freshRows; ++k)
        itemMap[fresh[k].item] = static_cast<std::int32_t>(from + k);
    if (freshRows == to - from) {
        for (std::size_t k = 0; k < freshRows; ++k)
            rows.Guessed(from + k) = std::move(fresh[k]);
        rows.Resum(from, to);
    } else {
        rows.Erase(from, to);
        rows.Insert(from, fresh);
        ShiftRowIndexes(end, static_cast<std::ptrdiff_t>(freshRows) - static_cast<std::ptrdiff_t>(to - from));
    }
    lineCount = lineCount - removedLines + addedLines;
    nextLine = nextLine - static_cast<int>(removedLines) + static_cast<int>(addedLines);
    nextY = nextY - removedHeight + addedHeight;
    totalHeight = nextY;
    levelJumps -= JumpsIn(first, end);
    for (std::size_t i = first; i < end; ++i)
        stamps[i] = StampOf(outline, static_cast<int>(i));
    levelJumps += JumpsIn(first, end);

    // The siblings after the window (and their branches) count on from the window's last number, up to the
    // end of the enclosing branch or the first sibling whose number stays.
    for (std::size_t k = from + freshRows; k < rows.size(); ++k) {
        const int item = static_cast<int>(rows.Guessed(k).item);
        const int level = LevelOf(outline, item);
        if (level < stopLevel)
            break;
        count(item);
        if (level == stopLevel && counters[d] == rows.Guessed(k).numberAtLevel)
            break;
        rows.Guessed(k).numberAtLevel = counters[d];
        int parts = 0;
        int chars = 0;
        outline.MeasureItemNumber(counters, d + 1, &parts, &chars);
        if (parts == rows.Guessed(k).numberParts && chars == rows.Guessed(k).numberChars)
            continue;
        rows.Guessed(k).numberParts = parts;
        rows.Guessed(k).numberChars = chars;
        RelayoutRow(outline, context, k);
    }
    // The row before may have gained or lost children, which changes how it is drawn.
    if (from > 0)
        RelayoutRow(outline, context, from - 1);
    MeasureLast();
    return true;
}

void COutlineLayout::RenumberAfter(const COutline& outline, const CLayoutContext& context, std::size_t r)
{
    int counters[kLevelCounters];
    CountersOfRow(outline, r, counters);
    const int baseLevel = LevelOf(outline, static_cast<int>(rows.Guessed(r).item));
    // Once past the first sibling that follows, the rows below the siblings keep their ordinals: their
    // numbers change only where they are written in full, with their ancestors' ordinals. (The rows
    // before that sibling may have become the children of the inserted item and count afresh.)
    const bool fullBelow = !outline.numbersHidden && static_cast<std::uint32_t>(baseLevel) + 1 <= outline.fullNumberTo;
    bool pastSibling = false;
    int d = baseLevel;
    // Past the first sibling the walk asks only for the siblings (and the end of the parent's branch);
    // levels beyond the counters count as the deepest, so below that it asks for every row.
    constexpr int kEveryRow = 255;
    const int siblingsOnly = fullBelow || baseLevel >= kLevelCounters - 1 ? kEveryRow : baseLevel;
    // The rows' own levels, without reading the items (or the rows passed over): the walk may cover much
    // of the outline.
    rows.VisitFrom(r + 1, [&](std::uint32_t rowLevel, LayoutRow& row, std::size_t k) {
        const int level = static_cast<int>(std::min<std::uint32_t>(rowLevel, kLevelCounters - 1));
        // Numbers beyond the parent's branch do not depend on the inserted item.
        if (level < baseLevel)
            return -1;
        if (level == baseLevel)
            pastSibling = true;
        else if (pastSibling && !fullBelow)
            return siblingsOnly;
        StepCounters(counters, d, level);
        row.numberAtLevel = counters[d];
        int parts = 0;
        int chars = 0;
        outline.MeasureItemNumber(counters, d + 1, &parts, &chars);
        if (parts != row.numberParts || chars != row.numberChars) {
            row.numberParts = parts;
            row.numberChars = chars;
            // A wider or narrower number moves the text: wrap the row again.
            RelayoutRow(outline, context, k);
        }
        return pastSibling ? siblingsOnly : kEveryRow;
    });
}

// ---- queries ----

int COutlineLayout::RowIndexOfItem(int item) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= itemMap.size())
        return -1;
    const std::int32_t r = itemMap[static_cast<std::size_t>(item)];
    return r >= 0 && static_cast<std::size_t>(r) < rows.size() ? r : -1;
}

const LayoutRow* COutlineLayout::RowOfItem(int item) const
{
    const int r = RowIndexOfItem(item);
    return r >= 0 ? &rows.Exact(static_cast<std::size_t>(r)) : nullptr;
}

int COutlineLayout::FirstLineOfItem(int item) const
{
    const int r = RowIndexOfItem(item);
    return r >= 0 ? static_cast<int>(RowFirstLine(static_cast<std::size_t>(r))) : -1;
}

int COutlineLayout::LineInRow(const LayoutRow& row, std::uint32_t offset)
{
    // The text lines come first; their ends never fall, so the line is found by halving.
    const auto textEnd = std::partition_point(row.lines.begin(), row.lines.end(), [](const LayoutLine& line) { return line.part == 0; });
    const auto found = std::partition_point(row.lines.begin(), textEnd,
                                            [offset](const LayoutLine& line) { return line.start + line.length <= offset; });
    if (found == textEnd)
        return textEnd == row.lines.begin() ? 0 : static_cast<int>(textEnd - row.lines.begin()) - 1;
    const int k = static_cast<int>(found - row.lines.begin());
    // An offset in the blank swallowed before this line belongs to the line before.
    return offset < found->start && k > 0 ? k - 1 : k;
}

int COutlineLayout::LineOfOffset(int item, std::uint32_t offset) const
{
    const int r = RowIndexOfItem(item);
    if (r < 0)
        return -1;
    const auto index = static_cast<std::size_t>(r);
    return static_cast<int>(RowFirstLine(index)) + LineInRow(rows.Exact(index), offset);
}

int COutlineLayout::RowAtLine(int line) const
{
    if (line < 0 || static_cast<std::uint32_t>(line) >= lineCount || rows.empty())
        return -1;
    // Wrapping the row found may shorten it: the line then lies in a row further down.
    while (static_cast<std::uint32_t>(line) < lineCount) {
        const std::size_t r = rows.FindLine(line);
        if (static_cast<std::uint32_t>(line) < RowFirstLine(r) + rows.Exact(r).lineCount)
            return static_cast<int>(r);
    }
    return -1;
}

int COutlineLayout::ItemAtLine(int line) const
{
    const int r = RowAtLine(line);
    return r >= 0 ? static_cast<int>(rows.Guessed(static_cast<std::size_t>(r)).item) : -1;
}

std::int64_t COutlineLayout::LineTop(int line) const
{
    if (line < 0)
        return 0;
    const int r = RowAtLine(line);
    if (r < 0)
        return rows.empty() ? 0 : rows.TotalHeight();
    const auto index = static_cast<std::size_t>(r);
    return RowTop(index) + rows.Exact(index).lines[static_cast<std::size_t>(line) - RowFirstLine(index)].y;
}

std::int64_t COutlineLayout::OffsetTop(int item, std::uint32_t offset) const
{
    return LineTop(LineOfOffset(item, offset));
}

int COutlineLayout::LineAtY(std::int64_t y, bool floor) const
{
    if (rows.empty() || y < 0)
        return floor ? -1 : 0;  // above the first line
    // The last row whose top is at or above y, wrapped (which may shorten it: y then lies further down).
    std::size_t r = rows.FindTop(y);
    while (r + 1 < rows.size() && rows.Exact(r).height > 0 && RowTop(r) + rows.Exact(r).height <= y)
        r = rows.FindTop(y);
    const LayoutRow& row = rows.Exact(r);
    const std::int64_t top = RowTop(r);
    // The last line of the row whose top is at or above y.
    std::size_t k = 0;
    if (row.lines.size() > 1) {
        const auto after = std::upper_bound(row.lines.begin() + 1, row.lines.end(), y - top,
                                            [](std::int64_t value, const LayoutLine& line) { return value < line.y; });
        k = static_cast<std::size_t>(after - row.lines.begin()) - 1;
    }
    const int line = static_cast<int>(RowFirstLine(r) + k);
    if (floor || top + row.lines[k].y == y)
        return line;
    return line + 1;  // the next line, lineCount below every top
}

bool COutlineLayout::IsLastRow(int item) const
{
    const int r = RowIndexOfItem(item);
    return r >= 0 && static_cast<std::size_t>(r) + 1 == rows.size();
}

int COutlineLayout::NextRowItem(int item) const
{
    const int r = RowIndexOfItem(item);
    if (r < 0 || static_cast<std::size_t>(r) + 1 >= rows.size())
        return -1;
    return static_cast<int>(rows.Guessed(static_cast<std::size_t>(r) + 1).item);
}

int COutlineLayout::PrevRowItem(int item) const
{
    const int r = RowIndexOfItem(item);
    if (r <= 0)
        return -1;
    return static_cast<int>(rows.Guessed(static_cast<std::size_t>(r) - 1).item);
}

bool COutlineLayout::ParentIsKeptAncestor(const COutline& outline, int item) const
{
    if (item < 0 || item >= outline.GetItemCount())
        return false;
    const int parent = ParentOf(outline, item);
    return parent >= 0 && itemMap.IsKept(*outline.GetItem(parent));
}

int COutlineLayout::RowWidth(int item) const
{
    const LayoutRow* row = RowOfItem(item);
    if (row == nullptr)
        return 0;
    int w = 0;
    for (const LayoutLine& line : row->lines)
        w = std::max(w, line.width);
    return w;
}

// ---- caret helpers ----

bool COutlineLayout::LineDown(int& item, std::uint32_t& offset) const
{
    const int r = RowIndexOfItem(item);
    if (r < 0)
        return false;
    const LayoutRow& row = rows.Exact(static_cast<std::size_t>(r));
    const int k = LineInRow(row, offset);
    const LayoutLine& line = row.lines[static_cast<std::size_t>(k)];
    const std::uint32_t column = offset > line.start ? offset - line.start : 0;
    if (static_cast<std::size_t>(k) + 1 < row.lines.size() && row.lines[static_cast<std::size_t>(k) + 1].part == 0) {
        const LayoutLine& next = row.lines[static_cast<std::size_t>(k) + 1];
        offset = next.start + std::min(column, next.length);
        return true;
    }
    if (static_cast<std::size_t>(r) + 1 >= rows.size())
        return false;
    const LayoutRow& nextRow = rows.Exact(static_cast<std::size_t>(r) + 1);
    item = static_cast<int>(nextRow.item);
    offset = std::min(column, nextRow.lines.empty() ? 0u : nextRow.lines.front().length);
    return true;
}

bool COutlineLayout::LineUp(int& item, std::uint32_t& offset) const
{
    const int r = RowIndexOfItem(item);
    if (r < 0)
        return false;
    const LayoutRow& row = rows.Exact(static_cast<std::size_t>(r));
    const int k = LineInRow(row, offset);
    const LayoutLine& line = row.lines[static_cast<std::size_t>(k)];
    const std::uint32_t column = offset > line.start ? offset - line.start : 0;
    if (k > 0) {
        const LayoutLine& previous = row.lines[static_cast<std::size_t>(k) - 1];
        offset = previous.start + std::min(column, previous.length);
        return true;
    }
    if (r == 0)
        return false;
    const LayoutRow& previousRow = rows.Exact(static_cast<std::size_t>(r) - 1);
    item = static_cast<int>(previousRow.item);
    // The last text line of the row above.
    std::size_t last = 0;
    for (std::size_t i = 0; i < previousRow.lines.size() && previousRow.lines[i].part == 0; ++i)
        last = i;
    const LayoutLine& target = previousRow.lines[last];
    offset = target.start + std::min(column, target.length);
    return true;
}

void COutlineLayout::LineStart(int item, std::uint32_t& offset) const
{
    const LayoutRow* row = RowOfItem(item);
    if (row == nullptr)
        return;
    offset = row->lines[static_cast<std::size_t>(LineInRow(*row, offset))].start;
}

void COutlineLayout::LineEnd(int item, std::uint32_t& offset) const
{
    const LayoutRow* row = RowOfItem(item);
    if (row == nullptr)
        return;
    const LayoutLine& line = row->lines[static_cast<std::size_t>(LineInRow(*row, offset))];
    offset = line.start + line.length;
}

int COutlineLayout::NearestLaidOutItem(int item) const
{
    const int r = RowIndexOfItem(item);
    if (r > 0)
        return static_cast<int>(rows.Guessed(static_cast<std::size_t>(r) - 1).item);
    if (r == 0 && rows.size() > 1)
        return static_cast<int>(rows.Guessed(1).item);
    const int count = static_cast<int>(itemMap.size());
    for (int i = std::min(item, count) - 1; i >= 0; --i)
        if (itemMap[static_cast<std::size_t>(i)] != CItemMap::kHidden)
            return i;
    for (int i = std::max(item + 1, 0); i < count; ++i)
        if (itemMap[static_cast<std::size_t>(i)] != CItemMap::kHidden)
            return i;
    return 0;
}

void COutlineLayout::ItemNumberText(int item, const COutline& outline, std::string& out) const
{
    out.clear();
    if (item < 0 || item >= outline.GetItemCount())
        return;
    const int level = LevelOf(outline, item);
    if (level <= 7 && outline.numberingStyles[level] == 0)
        return;
    int counters[kLevelCounters + 1] = {};
    // The numbers only: no row need be wrapped for them.
    const auto rowOf = [this](int i) {
        const int r = RowIndexOfItem(i);
        return r >= 0 ? &rows.Guessed(static_cast<std::size_t>(r)) : nullptr;
    };
    const LayoutRow* row = rowOf(item);
    counters[level + 1] = row != nullptr ? row->numberAtLevel : -1;
    // Only numbers written in full need the ancestors' ordinals.
    if (static_cast<std::uint32_t>(level) <= outline.fullNumberTo && level > 0) {
        bool above = false;
        for (int p = ParentOf(outline, item); p != -1; p = ParentOf(outline, p)) {
            const int pl = LevelOf(outline, p);
            const LayoutRow* pr = rowOf(p);
            if (pr == nullptr)
                above = true;  // above a zoomed branch: that level and every one above it have no part
            counters[pl + 1] = above ? -1 : pr->numberAtLevel;
        }
    }
    outline.FormatCounterNumber(counters + 1, level + 1, out);
}
