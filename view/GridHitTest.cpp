/*
 * Resolves a point from coarse to fine: y gives the line and its row, x gives the column, and
 * inside the outline column the pieces give the zone and then the character. The hit is reset
 * first and filled along the way, so column and kind stay -1 for a point beside the columns even
 * though the result is true. The piece edges come from ComputeOutlinePieces, which the painter
 * also uses, so the zones match what is drawn.
 */
#include "GridHitTest.h"

#include "Outline.h"
#include "OutlineLayout.h"
#include "TextMeasurer.h"
#include "TextOffsets.h"

#include <vector>

// Steps by whole characters and compares the width up to each one's last byte. With extents 7, 14,
// 21 and x = 15, two characters fit and the result is 2; a point in the right half of a character
// still gives that character's start.
std::uint32_t CharAtX(const ITextMeasurer& measurer, std::string_view lineText, int x)
{
    if (lineText.empty() || x <= 0)
        return 0;
    std::vector<int> extents;
    measurer.MeasureExtents(lineText, extents);
    std::size_t fit = 0;
    for (std::size_t i = 0; i < lineText.size();) {
        const std::size_t next = NextCharOffset(lineText, i);
        if (extents[next - 1] > x)
            break;
        fit = next;
        i = next;
    }
    return static_cast<std::uint32_t>(fit);
}

bool HitTestGrid(const COutline& outline, const COutlineLayout& layout, const CGridColumns& columns,
                 const ITextMeasurer& measurer, const CGridMetrics& metrics, const CGridViewport& viewport, int x,
                 int y, CGridHit& hit)
{
    hit = CGridHit();
    if (y < viewport.originY)
        return false;
    // With the header 20 high and scrollY 1000, a y of 50 is layout y 1030.
    const std::int64_t layoutY = y - viewport.originY + viewport.scrollY;
    if (layoutY < 0 || layoutY >= layout.Height())
        return false;
    const int line = layout.LineAtY(layoutY, true);
    const int r = layout.RowAtLine(line);
    if (r < 0)
        return false;
    const LayoutRow& row = layout.rows.Exact(static_cast<std::size_t>(r));
    if (static_cast<int>(row.item) >= outline.GetItemCount())
        return false;
    const COutlineItem& item = *outline.GetItem(static_cast<int>(row.item));

    hit.item = static_cast<int>(row.item);
    hit.line = line;
    const std::uint32_t rowFirstLine = layout.RowFirstLine(static_cast<std::size_t>(r));
    hit.firstLineOfRow = static_cast<std::uint32_t>(line) == rowFirstLine;
    const int layoutX = x + viewport.scrollX;
    hit.column = columns.ColumnAt(layoutX);
    // The line is on the screen: its top is a screen coordinate.
    const int top = static_cast<int>(viewport.originY + layout.LineTop(line) - viewport.scrollY);
    if (hit.column >= 0) {
        const CGridColumn& column = columns[static_cast<std::size_t>(hit.column)];
        hit.kind = column.kind;
        hit.cell = {column.left - viewport.scrollX, top, column.Right() - viewport.scrollX, top + metrics.lineHeight};
    } else {
        // Right of the last column the cell runs from the columns' edge to just past the point, so
        // it contains the point.
        hit.cell = {columns.TotalWidth() - viewport.scrollX, top, x + 1, top + metrics.lineHeight};
    }

    // Points beside the columns, with kind -1, take this way out too.
    if (hit.kind != ColumnKind::outline) {
        hit.zone = hit.firstLineOfRow ? HitZone::firstLine : HitZone::continuation;
        return true;
    }
    const CGridColumn& column = columns[static_cast<std::size_t>(hit.column)];
    const COutlinePieces pieces = ComputeOutlinePieces(outline, item, &row, column.left, metrics);
    // The tests rely on the edges ascending from left to right. A piece whose left edge equals
    // that of the next one can never be hit.
    if (layoutX < pieces.GutterRight())
        hit.zone = HitZone::gutter;
    else if (layoutX < pieces.MarkerLeft())
        hit.zone = HitZone::firstLine;
    else if (layoutX < pieces.BadgeLeft())
        hit.zone = HitZone::expandBox;
    else if (layoutX < pieces.StatusLeft())
        hit.zone = HitZone::priority;
    else if (layoutX < pieces.NumberLeft())
        hit.zone = HitZone::status;
    else if (layoutX < pieces.TextLeft())
        hit.zone = HitZone::number;
    else
        hit.zone = HitZone::text;
    // Relies on the numeric order of the zones: expandBox to number are 1 to 4, so the gutter (0)
    // and the text (5) keep their zones on wrapped lines.
    if (hit.zone >= HitZone::expandBox && hit.zone <= HitZone::number && !hit.firstLineOfRow)
        hit.zone = HitZone::continuation;
    if (hit.zone == HitZone::text) {
        const LayoutLine& wrapped = row.lines[static_cast<std::size_t>(line) - rowFirstLine];
        if (wrapped.part == 0) {
            const std::string& text = item.GetText();
            // The clamp keeps substr from throwing if the line starts past the end of the text.
            // The result counts from the start of the whole text: a line starting at byte 40 with
            // three one-byte characters before the point gives 43.
            const std::size_t start = std::min<std::size_t>(wrapped.start, text.size());
            const std::string_view shown = std::string_view(text).substr(start, wrapped.length);
            hit.charPos = static_cast<int>(start + CharAtX(measurer, shown, layoutX - pieces.TextLeft()));
        } else {
            hit.charPos = 0;
        }
    }
    return true;
}
