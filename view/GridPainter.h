#pragma once
// Paints the grid line by line from the layout and the columns: every wrapped line across all columns,
// the cell contents on the first line of an item's row, and the markers, number and text of the
// " Outline" column. It draws through IPaintSurface and measures through ITextMeasurer, so the same code
// paints the widget and a test's recording surface.

#include "ColumnDelegate.h"
#include "GridColumns.h"
#include "GridHitTest.h"
#include "OleDate.h"
#include "OutlineGeometry.h"
#include "PaintSurface.h"

#include <cstdint>
#include <string>

class CIconDb;
class CKeywordDb;
class COutline;
class COutlineItem;
class COutlineItemSet;
class COutlineLayout;
class ITextMeasurer;
struct LayoutRow;

// Glyph codes (indexes of the glyph table).
namespace Glyph {
constexpr int moveDrag = 0;
constexpr int horizontalDrag = 1;
constexpr int copyDrag = 22;
constexpr int leaf = 3;
constexpr int collapsed = 4;
constexpr int expanded = 5;
constexpr int collapsedHover = 6;
constexpr int expandedHover = 7;
constexpr int todo = 8;
constexpr int todoDone = 9;
constexpr int todoPressed = 10;
constexpr int expandedPrinted = 11;
constexpr int todoDonePrinted = 12;
constexpr int note = 13;
constexpr int todoLink = 14;
constexpr int outlineLink = 15;
constexpr int todoLinkPrinted = 16;
constexpr int outlineLinkPrinted = 17;
constexpr int notePrinted = 18;
constexpr int todoPrinted = 19;
constexpr int eventLink = 20;
constexpr int eventLinkPrinted = 21;
constexpr int nextActionCollapsed = 23;
constexpr int nextActionExpanded = 24;
}  // namespace Glyph

// The colours the grid paints with (platform colour values).
struct CGridColours {
    std::uint32_t background1 = MakeColour(255, 255, 255);   // even rows
    std::uint32_t background2 = MakeColour(255, 255, 255);   // odd rows
    std::uint32_t window = MakeColour(255, 255, 255);
    std::uint32_t windowText = MakeColour(0, 0, 0);
    std::uint32_t highlight = MakeColour(0, 120, 215);
    std::uint32_t highlightText = MakeColour(255, 255, 255);
    std::uint32_t buttonFace = MakeColour(240, 240, 240);
    std::uint32_t light3d = MakeColour(227, 227, 227);
    std::uint32_t buttonShadow = MakeColour(160, 160, 160);
    std::uint32_t parent = MakeColour(21, 21, 100);
    std::uint32_t custom = MakeColour(128, 128, 128);
    std::uint32_t url = MakeColour(0, 0, 255);
    std::uint32_t urlHover = MakeColour(168, 0, 255);

    static constexpr std::uint32_t gridLine = MakeColour(200, 200, 200);
    static constexpr std::uint32_t badge = MakeColour(0, 0, 180);
    static constexpr std::uint32_t printBackground = MakeColour(255, 255, 255);
};

// The view's state that painting reads.
struct CGridPaintState {
    CGridMetrics metrics;
    CGridViewport viewport;
    int clientWidth = 0;
    int clientHeight = 0;
    int currentItem = -1;
    int selStart = -1;  // selected byte range of the current item's text
    int selEnd = -1;
    int editMode = 0;
    int hoverItem = -1;
    int hoverZone = HitZone::firstLine;
    int hoverLinkItem = -1;
    int hoverLink = -1;
    int percentDrag = 0;
    bool active = false;  // an active view shows the caret instead of the focus frame
    bool blackAndWhite = false;
    COleDateTime today;   // midnight of the current day
    const CKeywordDb* keywords = nullptr;
    const CIconDb* icons = nullptr;
};

class CGridPainter {
public:
    CGridPainter(const COutline& outline, const COutlineItemSet& selection, const COutlineLayout& layout,
                 const CGridColumns& columns, const ITextMeasurer& measurer, const CGridColours& colours,
                 const CGridPaintState& state);

    // The grid lines, every line inside the client area, the focus frame.
    void Paint(IPaintSurface& surface);
    // Lines first to last (inclusive) while they exist.
    void PaintLines(IPaintSurface& surface, int first, int last);
    void PaintLine(IPaintSurface& surface, int line, int row);
    void DrawGridLines(IPaintSurface& surface);
    // Around the current item's row while the view is inactive.
    void DrawFocusFrame(IPaintSurface& surface);

    // ---- colours and geometry ----
    bool IsSelected(const COutlineItem& item) const;
    std::uint32_t RowBackground(int row) const;
    std::uint32_t PlainTextColour(const COutlineItem& item) const;
    std::uint32_t ItemTextColour(const COutlineItem& item) const;
    COutlinePieces Pieces(const LayoutRow& row) const;
    int OutlineColumnLeft() const;

    // The text of a cell of the first line (empty for glyph and icon cells); exposed for tests.
    std::string CellText(int kind, const COutlineItem& item) const;
    // Whole days from today to the item's due date.
    static long DaysUntilDue(const COleDateTime& due, const COleDateTime& today);

    // ---- what the column kinds paint their cells with (ColumnDelegate.h) ----
    const COutline& GetOutline() const { return outline; }
    const CGridPaintState& GetState() const { return state; }
    const CGridColours& GetColours() const { return colours; }
    // The in-place cell of that code is open over the item's cell (the cell shows nothing beneath it).
    bool IsCellOpen(int cellCode, int item) const;
    void DrawTextCell(IPaintSurface& surface, const CGridRect& cell, const std::string& text, std::uint32_t colour,
                      bool rightAligned) const;
    void PaintStatus(IPaintSurface& surface, const COutlineItem& item, int cx, int cy, std::uint32_t textColour) const;
    void PaintGutterCell(IPaintSurface& surface, const CGridRect& cell, int row, int lineInRow, bool withNumber) const;
    // The " Outline" column's line: the markers, number and status on the row's first line, the selection
    // gutter on every line (the text is painted across the row afterwards).
    void PaintOutlineCell(IPaintSurface& surface, const CCellToPaint& cell) const;
    // The pixels drawn wide (0 when the icon has none).
    int DrawDbIcon(IPaintSurface& surface, int iconId, std::uint32_t background, const CGridRect& rect, bool stretch) const;

private:
    void PaintOutlinePieces(IPaintSurface& surface, const CGridRect& cell, int row, int top) const;
    void PaintTextLine(IPaintSurface& surface, int line, int row, int top);
    void PaintProgressBar(IPaintSurface& surface, int percent, int cx, int cy) const;

    const COutline& outline;
    const COutlineItemSet& selection;
    const COutlineLayout& layout;
    const CGridColumns& columns;
    const ITextMeasurer& measurer;
    const CGridColours& colours;
    const CGridPaintState& state;
    int outlineColumn;  // display index of the " Outline" column, -1 when the view has none
};
