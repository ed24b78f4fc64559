#pragma once
// One delegate per column kind of the grid, in the manner of item delegates: what a column of the kind
// shows in its header, in its cells and on paper, and which pages of the item details and filter sheets
// stand for it. The header, the painter, printing and the sheets' openers ask the kind's delegate instead
// of switching over kinds, so a new kind is one new delegate in the table (ColumnDelegate.cpp). This
// header stays free of Qt: the painter includes it.

#include "GridColumns.h"
#include "PaintSurface.h"

#include <string>

class CGridPainter;
class COleDateTime;
class COutline;
class COutlineItem;
class CDateColumn;

// Where a column's caption stands on paper; none for the kinds whose header shows an image on screen.
enum class PaperCaption { none, left, right, centred };

// A cell to paint: one line of an item's row in one column.
struct CCellToPaint {
    CGridRect rect;      // inside the grid lines, in surface coordinates
    int columnLeft = 0;  // the column's left edge, in surface coordinates
    int row = 0;         // index in the layout's rows
    int lineInRow = 0;   // 0 for the row's first line
    int item = 0;        // item index
};

// What a kind's table row holds.
struct CColumnTraits {
    unsigned captionId = 0;
    int minWidth = 0;
    int headerImage = -1;        // -1: the header shows the caption
    bool keepsMinWidth = false;  // the minimum binds (kinds with a header image do so anyway)
    PaperCaption paperCaption = PaperCaption::right;
    const char* paperText = nullptr;  // the caption on paper when it differs from the header's
    int detailsPage = -1;             // the details sheet's page a double click opens, -1 none
    int filterPage = 0;               // the filter sheet's start page from the header menu
    bool textRight = true;            // cell text stands at the cell's right
    // The edit-mode code (EditModes.h) of the kind's in-place cell, -1 for none: the painter leaves the
    // cell empty while it is open.
    int cellCode = -1;
};

class CColumnDelegate : public CColumnTraits {
public:
    CColumnDelegate(int kind, const CColumnTraits& traits) : CColumnTraits(traits), kind(kind) {}
    virtual ~CColumnDelegate() = default;
    CColumnDelegate(const CColumnDelegate&) = delete;
    CColumnDelegate& operator=(const CColumnDelegate&) = delete;

    const int kind;

    // ---- header and paper ----
    virtual std::string Caption(const COutline& outline) const;
    // The width shown for a stored width: raised to the minimum where the minimum binds.
    int ShownWidth(int width) const;
    std::string PaperText(const COutline& outline) const;

    // ---- cells ----
    // The text of the item's cell (empty for glyph and icon cells); today counts the days until due.
    virtual std::string CellText(const COutline& outline, const COutlineItem& item, const COleDateTime& today) const;
    // Paints one line of a cell: by default the cell text on the row's first line, nothing while the
    // kind's cell is open over it.
    virtual void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const;

    // The date kinds' own interface; null for the others.
    virtual const CDateColumn* AsDates() const { return nullptr; }
};

// A date kind: the item's date it shows.
class CDateColumn : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;

    const CDateColumn* AsDates() const override { return this; }
    virtual const COleDateTime& DateOf(const COutlineItem& item) const = 0;

    std::string CellText(const COutline& outline, const COutlineItem& item, const COleDateTime& today) const override;
};

// The delegate of a kind; a kind outside the table (no column under a point) gets one that shows and
// opens nothing.
const CColumnDelegate& GetColumnDelegate(int kind);
