/*
 * Paints the visible lines of the outline grid, on the screen or on paper, from the layout, the
 * columns and a state that it only reads. Paint draws the column lines, then line after line, then
 * the focus frame. For each line the column delegates paint the cells, calling back into the
 * painter for shared parts, and the wrapped text goes on top. Positions stay in layout coordinates
 * until the scroll offsets are subtracted just before drawing.
 */
#include "GridPainter.h"

#include "EditModes.h"
#include "Outline.h"
#include "OutlineLayout.h"
#include "PalmBitmap.h"
#include "TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <string>

// The outline column is looked up once here. The index is -1 when the view has none, so it has to
// be checked before it is used on the columns.
CGridPainter::CGridPainter(const COutline& outline, const COutlineItemSet& selection, const COutlineLayout& layout,
                           const CGridColumns& columns, const ITextMeasurer& measurer, const CGridColours& colours,
                           const CGridPaintState& state)
    : outline(outline),
      selection(selection),
      layout(layout),
      columns(columns),
      measurer(measurer),
      colours(colours),
      state(state),
      outlineColumn(columns.FindKind(ColumnKind::outline))
{
}

// ---- colours and geometry ----

bool CGridPainter::IsSelected(const COutlineItem& item) const
{
    // Nothing counts as selected on paper, so the row, text and gutter colours that ask here need
    // no printing check of their own for the highlight.
    return !state.metrics.printing && selection.ContainsItem(item);
}

// The stripe follows the row, not the line, so all wrapped lines of an item share one background.
// The selection overrides the stripe.
std::uint32_t CGridPainter::RowBackground(int row) const
{
    if (state.metrics.printing)
        return CGridColours::printBackground;
    const LayoutRow& r = layout.rows.Guessed(static_cast<std::size_t>(row));
    if (IsSelected(*outline.GetItem(static_cast<int>(r.item))))
        return colours.highlight;
    return row % 2 == 0 ? colours.background1 : colours.background2;
}

std::uint32_t CGridPainter::PlainTextColour(const COutlineItem& item) const
{
    return IsSelected(item) ? colours.highlightText : colours.windowText;
}

// The first rule that applies wins: selection or black and white printing, completed, colour by
// attribute, kept by the item map, plain. A finished item therefore takes completedColor even when
// colorBy would give it another colour, and with colorBy on the parent colour is never reached.
std::uint32_t CGridPainter::ItemTextColour(const COutlineItem& item) const
{
    const std::uint32_t plain = PlainTextColour(item);
    if (IsSelected(item) || (state.metrics.printing && state.blackAndWhite))
        return plain;
    if (outline.colorCompleted && item.GetPercentComplete() == 100)
        return outline.completedColor;
    if (outline.colorBy != kColorByNone) {
        const std::uint32_t colour = outline.GetItemColor(item);
        // A colour of 0 stands for no colour of its own.
        return colour != 0 ? colour : plain;
    }
    if (layout.itemMap.IsKept(item))
        return colours.parent;
    return plain;
}

int CGridPainter::OutlineColumnLeft() const
{
    return outlineColumn >= 0 ? columns[static_cast<std::size_t>(outlineColumn)].left : 0;
}

COutlinePieces CGridPainter::Pieces(const LayoutRow& row) const
{
    return ComputeOutlinePieces(outline, *outline.GetItem(static_cast<int>(row.item)), &row, OutlineColumnLeft(),
                                state.metrics);
}

// Negative once the due date has passed. Due at 06:00 on the 10th and now 18:00 on the 8th gives
// 2, where the raw difference is 1.5. Rounding absorbs floating-point error in the day values.
long CGridPainter::DaysUntilDue(const COleDateTime& due, const COleDateTime& today)
{
    // Both dates cut to midnight, so the time of day of either never makes a day more or less.
    return std::lround(due.DatePart().GetValue() - today.DatePart().GetValue());
}

std::string CGridPainter::CellText(int kind, const COutlineItem& item) const
{
    return GetColumnDelegate(kind).CellText(outline, item, state.today);
}

// A negative cellCode never matches, so a column can pass one to say that it has no cell to open.
bool CGridPainter::IsCellOpen(int cellCode, int item) const
{
    return cellCode >= 0 && cellCode == state.editMode && item == state.currentItem;
}

// ---- painting ----

void CGridPainter::Paint(IPaintSurface& surface)
{
    // The column lines are drawn even when the line height is not positive; only the painting of
    // lines depends on it.
    DrawGridLines(surface);
    if (state.metrics.lineHeight <= 0)
        return;
    const std::int64_t top = state.viewport.scrollY;
    const int first = std::max(layout.LineAtY(top, true), 0);
    // One line more than the one at the bottom edge is asked for; PaintLines stops at the layout's
    // line count, so overshooting does no harm. With clientHeight 300, originY 20 and scrollY
    // 1000, the range is layout y 1000 to 1280.
    const int last = layout.LineAtY(top + std::max(state.clientHeight - state.viewport.originY, 0), true) + 1;
    PaintLines(surface, first, last);
    DrawFocusFrame(surface);
}

void CGridPainter::PaintLines(IPaintSurface& surface, int first, int last)
{
    int row = layout.RowAtLine(first);
    if (row < 0)
        return;
    std::uint32_t rowEnd = layout.RowFirstLine(static_cast<std::size_t>(row)) + layout.rows.Exact(static_cast<std::size_t>(row)).lineCount;
    for (int line = first; line <= last && static_cast<std::uint32_t>(line) < layout.lineCount; ++line) {
        // A loop rather than a single step, so that a row without lines would be passed over.
        while (static_cast<std::uint32_t>(line) >= rowEnd) {
            ++row;
            if (static_cast<std::size_t>(row) >= layout.rows.size())
                return;
            rowEnd += layout.rows.Exact(static_cast<std::size_t>(row)).lineCount;
        }
        PaintLine(surface, line, row);
    }
}

void CGridPainter::DrawGridLines(IPaintSurface& surface)
{
    const int top = state.viewport.originY;
    // The bottom is never above the top, even when the window is shorter than the header.
    const int bottom = std::max(state.clientHeight, top);
    for (const CGridColumn& column : columns) {
        const int x = column.Right() - 1 - state.viewport.scrollX;
        surface.DrawLine(x, top, x, bottom, CGridColours::gridLine);
    }
}

void CGridPainter::PaintLine(IPaintSurface& surface, int line, int rowIndex)
{
    // A painted line is on the screen: its top is a screen coordinate.
    const int top = static_cast<int>(state.viewport.originY + layout.LineTop(line) - state.viewport.scrollY);
    const int lineInRow = line - static_cast<int>(layout.RowFirstLine(static_cast<std::size_t>(rowIndex)));
    const std::uint32_t background = RowBackground(rowIndex);
    const int sx = state.viewport.scrollX;
    const int lineHeight = state.metrics.lineHeight;

    // Only the item index is taken from Guessed here, as in RowBackground; where line counts,
    // wrapped lines or links are needed, the painter asks for Exact.
    const int item = static_cast<int>(layout.rows.Guessed(static_cast<std::size_t>(rowIndex)).item);
    for (const CGridColumn& column : columns) {
        // The cell's right edge is the x at which DrawGridLines put this column's line. Those
        // lines are already drawn, so a wider background fill would cover them.
        const CGridRect cell{column.left - sx + 1, top, column.Right() - sx - 1, top + lineHeight};
        if (!state.metrics.printing)
            surface.FillRect(cell, background);
        GetColumnDelegate(column.kind).PaintCell(*this, surface, {cell, column.left - sx, rowIndex, lineInRow, item});
    }
    // This has to follow the loop: the background fill of the outline cell would otherwise cover
    // the text.
    PaintTextLine(surface, line, rowIndex, top);
    if (!state.metrics.printing) {
        const int right = columns.TotalWidth() - sx;
        // Carries the row's background on from the last column to the window's edge, so a selected
        // row is highlighted across the full width.
        if (right < state.clientWidth)
            surface.FillRect({right, top, state.clientWidth, top + lineHeight}, background);
    }
}

// Text keeps two pixels from the cell's edge on its aligned side: right-aligned text 30 wide in a
// cell ending at 100 starts at 68. Printing passes an empty rectangle instead of the cell as the
// clip.
void CGridPainter::DrawTextCell(IPaintSurface& surface, const CGridRect& cell, const std::string& text,
                                std::uint32_t colour, bool rightAligned) const
{
    if (text.empty())
        return;
    const int x = rightAligned ? cell.right - 2 - measurer.TextWidth(text) : cell.left + 2;
    surface.DrawText(x, cell.top, text, colour, TextFont::outline, state.metrics.printing ? CGridRect() : cell);
}

// The marker, badge, status and number belong to the item's first line only, while the gutter is
// painted on every line so that it runs the full height of the row. It comes after the pieces and
// so lies over anything that reaches into it.
void CGridPainter::PaintOutlineCell(IPaintSurface& surface, const CCellToPaint& cell) const
{
    if (cell.lineInRow == 0)
        PaintOutlinePieces(surface, cell.rect, cell.row, cell.rect.top);
    if (outline.showSelectionGutter && !state.metrics.printing) {
        const int right = cell.columnLeft + kSelectionGutterWidth;
        const CGridRect gutter{cell.rect.left, cell.rect.top, right, cell.rect.bottom};
        PaintGutterCell(surface, gutter, cell.row, cell.lineInRow, false);
    }
}

// Returns 0 with nothing drawn when there is no icon set, the id is unknown or the icon has no
// pixels; otherwise the result is the surface's own.
int CGridPainter::DrawDbIcon(IPaintSurface& surface, int iconId, std::uint32_t background, const CGridRect& rect,
                             bool stretch) const
{
    if (state.icons == nullptr)
        return 0;
    const CIconResource* icon = state.icons->FindIcon(iconId);
    if (icon == nullptr || !icon->HasPixels())
        return 0;
    return surface.DrawIcon(iconId, *icon, background, rect, stretch);
}

// Draws the status centred on cx, cy according to the item's type: a check box for a to-do, a bar
// for a task, a short dash in the text colour for other types. On paper the printed glyphs take
// precedence over the pressed one.
void CGridPainter::PaintStatus(IPaintSurface& surface, const COutlineItem& item, int cx, int cy, std::uint32_t textColour) const
{
    const bool printing = state.metrics.printing;
    switch (item.GetType()) {
    case kItemTodo: {
        int glyph = item.GetPercentComplete() == 100 ? Glyph::todoDone : Glyph::todo;
        if (printing)
            glyph = item.GetPercentComplete() == 100 ? Glyph::todoDonePrinted : Glyph::todoPrinted;
        else if (state.editMode == EditMode::pressStatus && state.hoverItem == item.GetPosition())
            glyph = Glyph::todoPressed;
        surface.DrawGlyph(glyph, cx, cy);
        break;
    }
    case kItemTask: {
        // While the bar is being dragged it shows the value from the state; the item's own
        // percentage is not touched here.
        const bool dragged = state.editMode == EditMode::percentDrag && state.hoverItem == item.GetPosition();
        PaintProgressBar(surface, dragged ? state.percentDrag : item.GetPercentComplete(), cx, cy);
        break;
    }
    default:
        surface.DrawLine(cx - 3, cy, cx + 3, cy, textColour);
        break;
    }
}

// One pixel stands for 5 percent, rounded down: 47 gives 9 pixels, anything below 5 leaves the bar
// empty, and values above 100 stop at 20. The 20 pixels sit inside the frame of 22 with one to
// spare on each side.
void CGridPainter::PaintProgressBar(IPaintSurface& surface, int percent, int cx, int cy) const
{
    const CGridRect frame{cx - 11, cy - 4, cx + 11, cy + 4};
    surface.FillRect(frame, colours.window);
    const int length = std::clamp(percent / 5, 0, 20);
    if (length == 0)
        return;
    // The colour changes only at 100 percent. Black and white printing replaces both colours with
    // one grey, leaving the length to tell the progress.
    std::uint32_t colour = percent < 100 ? MakeColour(250, 0, 0) : MakeColour(51, 153, 51);
    if (state.metrics.printing && state.blackAndWhite)
        colour = MakeColour(64, 64, 64);
    surface.FillRect({frame.left + 1, cy - 3, frame.left + 1 + length, cy + 3}, colour);
}

// Draws the pieces left of the text in their order on the line, each from its edge in
// COutlinePieces less the scroll. Badge, status and number are skipped when their width is 0, and
// a flat list has neither marker nor number.
void CGridPainter::PaintOutlinePieces(IPaintSurface& surface, const CGridRect& cell, int rowIndex, int top) const
{
    const LayoutRow& row = layout.rows.Exact(static_cast<std::size_t>(rowIndex));
    const int index = static_cast<int>(row.item);
    const COutlineItem& item = *outline.GetItem(index);
    const COutlinePieces pieces = Pieces(row);
    const int sx = state.viewport.scrollX;
    const int lineHeight = state.metrics.lineHeight;
    const int cy = top + lineHeight / 2;
    const bool printing = state.metrics.printing;
    const bool flat = IsFlatList(outline);
    (void)cell;

    if (!flat) {
        int glyph = Glyph::leaf;
        const bool hover = state.hoverItem == index && state.hoverZone == HitZone::expandBox;
        // Items without children keep the leaf glyph. A next-action parent has its own pair of
        // glyphs that ignore hovering and printing; for other parents printing changes only the
        // expanded glyph.
        if (outline.items.HasChildren(index)) {
            if (outline.IsCollapsed(item))
                glyph = item.IsNextActionParent() ? Glyph::nextActionCollapsed : hover ? Glyph::collapsedHover : Glyph::collapsed;
            else if (item.IsNextActionParent())
                glyph = Glyph::nextActionExpanded;
            else
                glyph = printing ? Glyph::expandedPrinted : hover ? Glyph::expandedHover : Glyph::expanded;
        }
        surface.DrawGlyph(glyph, pieces.MarkerLeft() - sx + pieces.marker / 2, cy);
    }
    if (pieces.badge > 0) {
        const int left = pieces.BadgeLeft() - sx;
        surface.DrawBadge({left, top + 1, left + pieces.badge - 2, top + lineHeight - 2}, CGridColours::badge);
        // Priority 0 still gets its badge when the column reserves room for one, but without a
        // figure.
        if (item.GetPriority() != 0)
            surface.DrawText(left + 3, top, std::to_string(item.GetPriority()), MakeColour(255, 255, 255),
                             TextFont::outline, CGridRect());
    }
    // The centre lies 14 pixels into the piece, so the progress bar, 11 pixels to either side,
    // covers 3 to 25.
    if (pieces.status > 0)
        PaintStatus(surface, item, pieces.StatusLeft() - sx + 14, cy, ItemTextColour(item));
    if (!flat && pieces.number > 0) {
        std::string number;
        layout.ItemNumberText(index, outline, number);
        if (!number.empty())
            surface.DrawText(pieces.NumberLeft() - sx, top, number, PlainTextColour(item), TextFont::outline, CGridRect());
    }
}

void CGridPainter::PaintGutterCell(IPaintSurface& surface, const CGridRect& cell, int rowIndex, int lineInRow,
                                   bool withNumber) const
{
    const LayoutRow& row = layout.rows.Exact(static_cast<std::size_t>(rowIndex));
    const int index = static_cast<int>(row.item);
    const COutlineItem& item = *outline.GetItem(index);
    const bool selected = IsSelected(item);
    const std::uint32_t background = selected ? colours.highlight : colours.buttonFace;
    const bool first = lineInRow == 0;
    const bool last = static_cast<std::uint32_t>(lineInRow) + 1 == row.lineCount;

    if (first) {
        surface.FillRect({cell.left, cell.top + 1, cell.right, cell.bottom - 1}, background);
        // The number is the item's index counted from 1. The current-item arrow is drawn only in a
        // gutter without numbers.
        if (withNumber) {
            const std::string number = std::to_string(index + 1);
            surface.DrawText(cell.right - 3 - measurer.TextWidth(number), cell.top, number, PlainTextColour(item),
                             TextFont::outline, cell);
        } else if (index == state.currentItem) {
            const int cx = (cell.left + cell.right) / 2;
            const int cy = (cell.top + cell.bottom) / 2;
            surface.FillTriangle(cx - 2, cy - 5, cx + 2, cy, cx - 2, cy + 5, PlainTextColour(item));
        }
    } else {
        surface.FillRect(cell, background);
    }
    // A selected item shows a plain highlighted block without edges.
    if (selected)
        return;
    if (lineInRow <= 1)
        surface.DrawLine(cell.left, cell.top + 1, cell.right, cell.top + 1, colours.light3d);
    if (first || last)
        surface.DrawLine(cell.left, cell.bottom - 1, cell.right, cell.bottom - 1, colours.buttonShadow);
    surface.DrawLine(cell.right, cell.top, cell.right, cell.bottom, colours.buttonShadow);
}

// Draws one wrapped line of the item's text or note. Text is drawn whole when neither the
// selection nor a link touches the line; otherwise it is cut into pieces that each have a single
// look.
void CGridPainter::PaintTextLine(IPaintSurface& surface, int line, int rowIndex, int top)
{
    const LayoutRow& row = layout.rows.Exact(static_cast<std::size_t>(rowIndex));
    const int index = static_cast<int>(row.item);
    if (state.editMode == EditMode::spellEditor && index == state.currentItem)
        return;  // the spelling editor covers the text
    const COutlineItem& item = *outline.GetItem(index);
    // The row's lines count from 0, so the row's first line is taken off the line number.
    const LayoutLine& wrapped = row.lines[static_cast<std::size_t>(line) - layout.RowFirstLine(static_cast<std::size_t>(rowIndex))];
    const COutlinePieces pieces = Pieces(row);
    const int sx = state.viewport.scrollX;
    int x = pieces.TextLeft() - sx;
    const std::uint32_t colour = ItemTextColour(item);
    // The clip stays empty on paper and when the view has no outline column.
    CGridRect clip;
    if (outlineColumn >= 0 && !state.metrics.printing) {
        const CGridColumn& column = columns[static_cast<std::size_t>(outlineColumn)];
        clip = {column.left - sx + 1, top, column.Right() - sx - 1, top + state.metrics.lineHeight};
    }

    const std::string& source = wrapped.part == 0 ? item.GetText() : item.GetNote();
    // Both ends are held within the source string, so a line reaching past the text draws less or
    // nothing and substr cannot throw.
    const std::size_t start = std::min<std::size_t>(wrapped.start, source.size());
    const std::size_t end = std::min<std::size_t>(start + wrapped.length, source.size());
    const std::string_view text(source);
    if (wrapped.part != 0) {
        // Note lines are indented by four average characters and drawn whole, without selection or
        // links.
        surface.DrawText(x + 4 * state.metrics.avgCharWidth, top, text.substr(start, end - start), colour,
                         TextFont::notes, clip);
        return;
    }

    // The selection and the links cut the line into pieces.
    std::size_t selFrom = 0;
    std::size_t selTo = 0;
    // The selection is cut to this line. For a line of bytes 40 to 60 and a selection of 50 to 75
    // that leaves 50 to 60, and the next line, 60 to 80, takes 60 to 75. A selection lying wholly
    // on other lines collapses to an empty range.
    if (index == state.currentItem && state.selStart >= 0 && state.selEnd > state.selStart) {
        selFrom = std::clamp<std::size_t>(static_cast<std::size_t>(state.selStart), start, end);
        selTo = std::clamp<std::size_t>(static_cast<std::size_t>(state.selEnd), start, end);
    }
    bool hasLinks = false;
    for (const CHyperLinkPosition& link : row.links)
        if (static_cast<std::size_t>(link.byteOffset) < end &&
            static_cast<std::size_t>(link.byteOffset + link.byteLength) > start)
            hasLinks = true;
    if (selFrom == selTo && !hasLinks) {
        surface.DrawText(x, top, text.substr(start, end - start), colour, TextFont::outline, clip);
        return;
    }

    std::size_t pos = start;
    // Each round draws up to the nearest boundary past pos, so pos grows every time and the loop
    // ends. For a line of 0 to 20, a selection of 5 to 12 and a link of 8 to 15, the pieces are
    // 0-5 plain, 5-8 selected, 8-12 selected link, 12-15 link and 15-20 plain.
    while (pos < end) {
        std::size_t next = end;
        const bool selected = pos >= selFrom && pos < selTo;
        if (selFrom != selTo) {
            if (pos < selFrom)
                next = std::min(next, selFrom);
            else if (pos < selTo)
                next = std::min(next, selTo);
        }
        int linkIndex = -1;
        // Links need not be sorted, since every one is checked for each piece. Where two overlap,
        // the later entry decides linkIndex.
        for (std::size_t k = 0; k < row.links.size(); ++k) {
            const CHyperLinkPosition& link = row.links[k];
            const auto from = static_cast<std::size_t>(link.byteOffset);
            const auto to = from + static_cast<std::size_t>(link.byteLength);
            if (pos >= from && pos < to) {
                linkIndex = static_cast<int>(k);
                next = std::min(next, to);
            } else if (from > pos) {
                next = std::min(next, from);
            }
        }
        const std::string_view piece = text.substr(pos, next - pos);
        const int w = measurer.TextWidth(piece);
        // The selection colours win over the link colours, hovered or not, but a selected link
        // keeps the link font.
        if (selected) {
            surface.FillRect({x, top, x + w, top + state.metrics.lineHeight}, colours.highlight);
            surface.DrawText(x, top, piece, colours.highlightText, linkIndex >= 0 ? TextFont::link : TextFont::outline, clip);
        } else if (linkIndex >= 0) {
            const bool hovered = state.hoverLinkItem == index && state.hoverLink == linkIndex;
            surface.DrawText(x, top, piece, hovered ? colours.urlHover : colours.url, TextFont::link, clip);
        } else {
            surface.DrawText(x, top, piece, colour, TextFont::outline, clip);
        }
        // The next piece starts where the measured width of this one ends, so the pieces join up
        // into one line.
        x += w;
        pos = next;
    }
}

// Drawn only while state.active is false, and never on paper. A current item without a laid-out
// row, or with a row that has no lines, gets no frame.
void CGridPainter::DrawFocusFrame(IPaintSurface& surface)
{
    if (state.active || state.metrics.printing)
        return;
    const LayoutRow* row = layout.RowOfItem(state.currentItem);
    if (row == nullptr || row->lines.empty())
        return;
    const COutlinePieces pieces = Pieces(*row);
    const int sx = state.viewport.scrollX;
    // Folding the header into the scroll lets one subtraction turn layout y into screen y: with
    // scrollY 1000 and originY 20, sy is 980 and a row top of 1030 lands at 50.
    const std::int64_t sy = state.viewport.scrollY - state.viewport.originY;
    const int textRight = pieces.TextLeft() + layout.RowWidth(state.currentItem);
    const std::int64_t top = layout.RowTop(static_cast<std::size_t>(layout.RowIndexOfItem(state.currentItem)));
    // A frame much taller than the window is drawn as far as a little past it.
    const auto screen = [this](std::int64_t y) {
        // Clamping happens in 64 bits, before the cast, so a far-off edge cannot overflow int.
        // Edges outside the window end up at -1 or one past its height, where they stay out of
        // sight.
        return static_cast<int>(std::clamp<std::int64_t>(y, -1, std::max(state.clientHeight, 0) + 1));
    };
    // The frame starts at the status piece and ends just past the row's text width, leaving the
    // marker and badge outside.
    surface.DrawFocusFrame({pieces.StatusLeft() + 1 - sx, screen(top - sy), textRight + 5 - sx, screen(top + row->height - 1 - sy)});
}
