/*
 * Turns the outline's display options, an item's level and the average character width into the
 * pixel widths that stand before the item's text; their sum, TextLeft(), sets where wrapping
 * starts, so a change to one width moves the text.
 */
#include "OutlineGeometry.h"

#include "ItemFilter.h"
#include "ItemNumbering.h"
#include "Outline.h"
#include "OutlineLayout.h"

#include <algorithm>

namespace {

constexpr int kMarkerWidth = 25;
constexpr int kStatusWidth = 28;
constexpr int kFlatIndent = 2;

}  // namespace

bool IsFlatList(const COutline& outline)
{
    const CItemFilter* filter = outline.GetActiveFilter();
    return filter != nullptr && filter->flat;
}

int NumberWidth(const COutline& outline, const COutlineItem& item, int numberChars, int numberParts,
                const CGridMetrics& metrics)
{
    if (IsFlatList(outline))
        return 0;
    // Levels 8 and deeper share the style of the last entry, index 7.
    if (item.GetLevel() >= 8 && outline.numberingStyles[7] == kNumberNone)
        return 0;
    // With avgCharWidth 6, 5 characters give 6 * 5 * 4 / 3 = 40; one part counts as two and adds
    // 12, so 52.
    const int n = metrics.avgCharWidth * numberChars * 4 / 3;
    if (n <= 0)
        return 0;
    return n + metrics.avgCharWidth * std::max(numberParts, 2);
}

COutlinePieces ComputeOutlinePieces(const COutline& outline, const COutlineItem& item, const LayoutRow* row,
                                    int columnLeft, const CGridMetrics& metrics)
{
    COutlinePieces pieces;
    pieces.columnLeft = columnLeft;
    const bool flat = IsFlatList(outline);
    pieces.gutter = outline.showSelectionGutter && !metrics.printing ? kSelectionGutterWidth : 0;
    if (flat) {
        pieces.indent = kFlatIndent;
    } else {
        // Signed 64-bit, as unsigned levels would wrap: level 1 at zoom depth 2 gives -1, raised
        // to 0 below.
        const std::int64_t depth = std::int64_t{item.GetLevel()} - std::int64_t{outline.GetZoomDepth()};
        pieces.indent = static_cast<int>(std::max<std::int64_t>(depth, 0)) * 4 * metrics.avgCharWidth;
        pieces.marker = kMarkerWidth;
    }
    pieces.badge = outline.showPriority ? 2 * metrics.avgCharWidth + 3 : 0;
    pieces.status = outline.showCompletionStatus ? kStatusWidth : 0;
    pieces.number = row != nullptr ? NumberWidth(outline, item, row->numberChars, row->numberParts, metrics) : 0;
    return pieces;
}
