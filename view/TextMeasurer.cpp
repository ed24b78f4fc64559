/*
 * Measures text by counting characters, with both methods stepping through NextCharOffset, so the
 * last extent equals TextWidth. At charWidth 8, a two-byte character and an "a" give 8, 8, 16.
 */
#include "TextMeasurer.h"

#include "TextOffsets.h"

void CFixedWidthMeasurer::MeasureExtents(std::string_view text, std::vector<int>& extents) const
{
    extents.resize(text.size());
    int x = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = NextCharOffset(text, i);
        x += charWidth;
        for (; i < next; ++i)
            extents[i] = x;
    }
}

int CFixedWidthMeasurer::TextWidth(std::string_view text) const
{
    return static_cast<int>(CharCount(text)) * charWidth;
}
