#include "LineWrap.h"

#include "TextMeasurer.h"
#include "TextOffsets.h"

#include <algorithm>

int WrapExtent(int width, int left)
{
    return std::max(width - left - 5, 1);
}

namespace {

bool IsWrapSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

CLineWrapper::CLineWrapper(const ITextMeasurer& measurer, std::string_view text, int extent, std::size_t chunk,
                           std::vector<int>& extents, std::vector<int>& piece)
    : measurer(measurer), text(text), extent(extent), chunk(chunk), extents(extents), piece(piece)
{
    extents.clear();
}

WrappedLine CLineWrapper::LineAt(std::size_t start)
{
    const std::size_t size = text.size();
    // The paragraph: the text up to the next line break.
    const std::size_t cr = text.find('\r', start);
    const std::size_t segEnd = cr == std::string_view::npos ? size : cr;
    // Past the line break (CR LF, or a lone CR); a text ending in one shows an empty last line there.
    const std::size_t after = segEnd >= size ? kNoLine : segEnd + (segEnd + 1 < size && text[segEnd + 1] == '\n' ? 2 : 1);
    if (start >= segEnd)
        return {start, 0, 0, after};
    const std::string_view rest = text.substr(start, segEnd - start);
    const std::size_t fit = Fit(start, segEnd);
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
    const int width = shown > 0 ? Width(start, start + shown - 1) : 0;
    const std::size_t end = start + consumed;
    return {start, shown, width, end < segEnd ? end : after};
}

std::size_t CLineWrapper::Fit(std::size_t start, std::size_t segEnd)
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
        const auto past = std::upper_bound(first, extents.end(), base + extent);
        if (past != extents.end() || from + extents.size() >= segEnd)
            return static_cast<std::size_t>(past - first);
        Extend(start, segEnd);
    }
}

int CLineWrapper::Width(std::size_t start, std::size_t offset) const
{
    return extents[offset - from] - Base(start);
}

int CLineWrapper::Base(std::size_t start) const
{
    return start > from ? extents[start - from - 1] : 0;
}

void CLineWrapper::Extend(std::size_t start, std::size_t segEnd)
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
