#include "LineWrap.h"

#include "OutlineLayout.h"
#include "Outline.h"
#include "TextMeasurer.h"
#include "TextOffsets.h"

#include <algorithm>
#include <string_view>
#include <vector>

int WrapExtent(int width, int left)
{
    return std::max(width - left - 5, 1);
}

namespace {

bool IsWrapSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The extents of a stretch of one segment of a text, measured a piece at a time as the wrap reads on:
// entry i is the width of the characters from the stretch's start through byte from + i. The widths add
// up (no kerning), so the width of a line is the difference of two entries wherever the stretch begins,
// and wrapping a few lines of a long text measures those lines only. What lies behind the line being
// wrapped is let go, so the entries stay small and the buffer short.
class CExtentWindow {
public:
    CExtentWindow(const ITextMeasurer& measurer, std::string_view text, std::size_t chunk, std::vector<int>& extents,
                  std::vector<int>& piece)
        : measurer(measurer), text(text), chunk(chunk), extents(extents), piece(piece)
    {
        extents.clear();
    }

    // For a line starting at start, inside the segment that ends at segEnd: how many bytes from start have
    // their whole extent within limit. The window then holds them and the byte after them.
    std::size_t Fit(std::size_t start, std::size_t segEnd, int limit)
    {
        if (start < from || start > from + extents.size()) {
            from = start;
            extents.clear();
        }
        for (;;) {
            const int base = Base(start);
            const auto first = extents.begin() + static_cast<std::ptrdiff_t>(start - from);
            // The extents never fall and every byte of a character holds the character's, so the first
            // byte past the limit starts a character.
            const auto past = std::upper_bound(first, extents.end(), base + limit);
            if (past != extents.end() || from + extents.size() >= segEnd)
                return static_cast<std::size_t>(past - first);
            Extend(start, segEnd);
        }
    }
    // The width of the bytes from start (held by the window) through offset.
    int Width(std::size_t start, std::size_t offset) const { return extents[offset - from] - Base(start); }

private:
    int Base(std::size_t start) const { return start > from ? extents[start - from - 1] : 0; }
    void Extend(std::size_t start, std::size_t segEnd)
    {
        if (start > from && start - from >= extents.size() / 2) {
            const int base = Base(start);
            extents.erase(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(start - from));
            for (int& e : extents)
                e -= base;
            from = start;
        }
        // A line that needs more than a piece (characters of no width) doubles what is read next.
        const std::size_t end = from + extents.size();
        const std::size_t want = std::max(chunk, 2 * (end - start));
        std::size_t cut = segEnd;
        if (segEnd - end > want)
            cut = end + SnapToCharBoundary(text.substr(end, segEnd - end), want);
        measurer.MeasureExtents(text.substr(end, cut - end), piece);
        const int base = extents.empty() ? 0 : extents.back();
        extents.reserve(extents.size() + piece.size());
        for (const int e : piece)
            extents.push_back(base + e);
    }

    const ITextMeasurer& measurer;
    std::string_view text;
    std::size_t chunk;
    std::vector<int>& extents;
    std::vector<int>& piece;
    std::size_t from = 0;
};

constexpr std::size_t kNoLine = std::string_view::npos;

// Wraps text into lines from pos, where a line starts, on. For each line addLine(start, shown, width, next)
// is called, next being where the line after it starts (kNoLine after the last line); it returns false to
// stop. A line's breaks depend only on where it starts and the text from there on.
template <typename AddLine>
void WrapLines(CExtentWindow& window, int extent, std::string_view text, std::size_t pos, AddLine addLine)
{
    const std::size_t size = text.size();
    for (;;) {
        // One segment: the text up to the next line break.
        const std::size_t cr = text.find('\r', pos);
        const std::size_t segEnd = cr == std::string_view::npos ? size : cr;
        // Past the line break (CR LF, or a lone CR); a text ending in one shows an empty last line there.
        const std::size_t after = segEnd >= size ? kNoLine : segEnd + (segEnd + 1 < size && text[segEnd + 1] == '\n' ? 2 : 1);
        if (pos == segEnd && !addLine(pos, std::size_t{0}, 0, after))
            return;
        for (std::size_t start = pos; start < segEnd;) {
            const std::string_view rest = text.substr(start, segEnd - start);
            const std::size_t fit = window.Fit(start, segEnd, extent);
            std::size_t shown = 0;
            std::size_t consumed = 0;
            if (fit >= rest.size()) {
                shown = consumed = rest.size();
            } else {
                // Break at the last blank or '-' among the characters that fit; never before the first.
                std::size_t breakAt = 0;
                for (std::size_t c = fit > 0 ? PrevCharOffset(rest, fit) : 0; c > 0; c = PrevCharOffset(rest, c)) {
                    if (IsWrapSpace(rest[c]) || rest[c] == '-') {
                        breakAt = c;
                        break;
                    }
                }
                if (breakAt > 0 && rest[breakAt] == '-') {
                    shown = consumed = breakAt + 1;
                } else if (breakAt > 0) {
                    shown = breakAt;
                    consumed = breakAt + 1;  // the one blank is swallowed
                } else {
                    shown = consumed = std::max(fit, NextCharOffset(rest, 0));
                }
            }
            const int width = shown > 0 ? window.Width(start, start + shown - 1) : 0;
            start += consumed;
            if (!addLine(start - consumed, shown, width, start < segEnd ? start : after))
                return;
        }
        if (after == kNoLine)
            return;
        pos = after;
    }
}

}  // namespace

void COutlineLayout::WrapItemText(const ITextMeasurer& measurer, int rowLineHeight, int extent, std::string_view text,
                                  LayoutRow& row, std::uint8_t part)
{
    CExtentWindow window(measurer, text, measureChunk, extents, pieceExtents);
    WrapLines(window, extent, text, 0, [&](std::size_t start, std::size_t shown, int lineWidth, std::size_t /*next*/) {
        row.lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(shown), lineWidth, part, row.height});
        row.lineCount += 1;
        row.height += rowLineHeight;
        return true;
    });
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
    CExtentWindow window(*context.measurer, text, measureChunk, extents, pieceExtents);
    std::vector<LayoutLine> fresh;
    std::size_t resume = lines.size();  // the first old line kept
    std::size_t search = j + 1;
    const std::int64_t top = lines[j].y;
    WrapLines(window, extent, text, lines[j].start, [&](std::size_t start, std::size_t shown, int lineWidth, std::size_t next) {
        fresh.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(shown), lineWidth, 0,
                         top + static_cast<std::int64_t>(fresh.size()) * lineHeight});
        if (next == kNoLine)
            return false;
        if (next < newEnd)
            return true;
        const auto old = static_cast<std::uint32_t>(static_cast<std::int64_t>(next) - delta);
        const auto found = std::lower_bound(lines.begin() + static_cast<std::ptrdiff_t>(search), lines.end(), old,
                                            [](const LayoutLine& line, std::uint32_t value) { return line.start < value; });
        search = static_cast<std::size_t>(found - lines.begin());
        if (found != lines.end() && found->start == old) {
            resume = search;
            return false;
        }
        return true;
    });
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
