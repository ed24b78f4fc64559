#pragma once
// What lies under a point of the grid: the item, the column kind, the zone of the " Outline" column, the
// cell, the wrapped line and the character. Built from the layout and the columns only, so it runs
// without a window.

#include "GridColumns.h"
#include "OutlineGeometry.h"
#include "PaintSurface.h"

#include <cstdint>

class COutline;
class COutlineLayout;
class ITextMeasurer;

// Zones of a cell.
namespace HitZone {
constexpr int gutter = 0;
constexpr int expandBox = 1;
constexpr int priority = 2;
constexpr int status = 3;
constexpr int number = 4;
constexpr int text = 5;
constexpr int continuation = 7;  // a line after the first of a non-text piece
constexpr int firstLine = 8;     // the first line of a non-text column, or the indent
}  // namespace HitZone

struct CGridHit {
    int item = -1;
    int column = -1;  // display index, -1 right of every column
    int kind = -1;
    int zone = HitZone::firstLine;
    CGridRect cell;
    int line = -1;
    int charPos = 0;  // byte offset in the item's text (zone 5)
    bool firstLineOfRow = false;
};

// Where the grid's content sits in the coordinates of the point.
struct CGridViewport {
    int scrollX = 0;
    std::int64_t scrollY = 0;  // the layout is 64-bit tall
    int originY = 0;  // y of layout y 0 before scrolling (the header's height when it shares the space)
};

// False when the point is not on a laid-out line (in the header or below the last line).
bool HitTestGrid(const COutline& outline, const COutlineLayout& layout, const CGridColumns& columns,
                 const ITextMeasurer& measurer, const CGridMetrics& metrics, const CGridViewport& viewport, int x,
                 int y, CGridHit& hit);

// The byte offset in a line of text that a point x (from the text's left edge) falls on: the characters
// that fit wholly before x.
std::uint32_t CharAtX(const ITextMeasurer& measurer, std::string_view lineText, int x);
