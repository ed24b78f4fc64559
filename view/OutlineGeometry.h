#pragma once
// The pieces of the " Outline" column for one item, from the column's left edge: the selection gutter,
// the level indent, the expand marker, the priority badge, the status box, the number and then the text.
// The layout wraps from the text's left edge, the painter draws the pieces, the hit test maps them to
// zones and the caret starts at the text's left edge; all of them ask here.

#include <cstdint>

class COutline;
class COutlineItem;
struct LayoutRow;

// The selection gutter at the left of the " Outline" column, where the outline shows one (never on paper).
constexpr int kSelectionGutterWidth = 20;

struct CGridMetrics {
    int lineHeight = 0;
    int avgCharWidth = 0;
    bool printing = false;
};

// Pixel widths of the pieces; each is 0 when the piece is not shown.
struct COutlinePieces {
    int columnLeft = 0;
    int gutter = 0;
    int indent = 0;
    int marker = 0;
    int badge = 0;
    int status = 0;
    int number = 0;

    int GutterRight() const { return columnLeft + gutter; }
    int MarkerLeft() const { return GutterRight() + indent; }
    int BadgeLeft() const { return MarkerLeft() + marker; }
    int StatusLeft() const { return BadgeLeft() + badge; }
    int NumberLeft() const { return StatusLeft() + status; }
    int TextLeft() const { return NumberLeft() + number; }
};

// True while the active filter shows a flat, sorted list.
bool IsFlatList(const COutline& outline);

// row: the item's layout row, or null when the item is not laid out (it then has no number width).
COutlinePieces ComputeOutlinePieces(const COutline& outline, const COutlineItem& item, const LayoutRow* row,
                                    int columnLeft, const CGridMetrics& metrics);
// The number's width for a row's estimated characters and parts (0 when the outline does not number the
// item's level).
int NumberWidth(const COutline& outline, const COutlineItem& item, int numberChars, int numberParts,
                const CGridMetrics& metrics);
