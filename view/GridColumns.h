#pragma once
// The columns one view shows, in display order with their pixel extents (the kinds are the model's,
// ColumnKinds.h; what each kind shows and does is its delegate's, ColumnDelegate.h). The current view
// definition of the outline names the columns; the header control shows them and the painter, the hit test
// and the layout read their positions from here.

#include "ColumnKinds.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class COutline;

// The header caption: the kind's string, or for the custom column the outline's label when it has one.
std::string GetColumnCaption(int kind, const COutline& outline);
// The width shown for a stored width: raised to the minimum for kinds with a header image and the outline
// column. Every column is widened further to hold its caption (CGridColumns::HoldCaptions), which only
// the surface showing it can measure.
int GetColumnShownWidth(int kind, int width);

// Neither the user's drag nor fitting the window or the paper leaves the outline column narrower than
// this (unless the user's own width is narrower): below it the text has no room to wrap.
constexpr int kOutlineFloorWidth = 250;

// One column as the grid shows it.
struct CGridColumn {
    int kind = 0;
    int left = 0;   // in layout coordinates (before the horizontal scroll)
    int width = 0;
    int Right() const { return left + width; }
};

class CGridColumns : public std::vector<CGridColumn> {
public:
    // The columns of the outline's current view, with the shown widths, laid out from x = 0.
    void BuildFromView(const COutline& outline);
    // Left edges from the widths, in order.
    void Relayout();
    // Widens every column to what its caption needs, captionWidth(i) for column i (on screen or paper, in
    // that surface's font), so that no caption is cut inside its own column.
    void HoldCaptions(const std::function<int(std::size_t index)>& captionWidth);
    // The display index of the first column of the kind, -1 when the view has none.
    int FindKind(int kind) const;
    // The column holding layout x, -1 right of every column (or left of the first).
    int ColumnAt(int x) const;
    int TotalWidth() const { return empty() ? 0 : back().Right(); }
    // The outline column gives up width so that every column fits in room: it shows userWidth when all
    // fit, else what the others leave, never less than the floor width. False when nothing changed.
    bool FitOutlineColumn(int userWidth, int room);
    // Shrinks the columns by one factor so that together they fit in room; returns the factor (1 when
    // they fit already). The column keep (-1: none) keeps its width while the others can make room.
    double ScaleToFit(int room, int keep = -1);
};
