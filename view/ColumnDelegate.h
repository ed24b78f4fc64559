#pragma once
// One delegate per column kind of the grid, in the manner of item delegates: what a column of the kind
// shows in its header, in its cells and on paper; whether its cell may be edited for an item, the editor
// a press or the Tab walk opens there, its edit-mode codes and how the editor's value goes back through
// the document; what a press, a double click and hovering do; which context menu, details page and
// filter page stand for it. The view, the painter, printing and the toolbars ask the kind's delegate
// instead of switching over kinds.
//
// A new kind touches these places, and no others:
// - its number in model/ColumnKinds.h, which raises ColumnKind::count (and with it the columns a view holds);
// - its XML name in g_xmlColumnKind (model/XmlNode.cpp), which the outline file and the profile write;
// - its key on the handheld in kColumnKeys (formats/TarvikAppInfo.cpp), 0 when the handheld has none;
// - its sort key in COutlinerDoc::ColumnToSortKey (document/OutlinerDocStructure.cpp), -1 when it does not
//   sort;
// - its delegate in kDelegates (ColumnDelegate.cpp), with its caption in resources/strings/view.inc and,
//   when it opens an editor or a popup of a new sort, that one's edit-mode code (EditModes.h).
// Each of the four tables is checked against ColumnKind::count where it is compiled, so a kind left out of
// one does not build. The columns page lists every kind by itself.
// This header stays free of Qt: the painter includes it.

#include "GridColumns.h"
#include "PaintSurface.h"

#include <string>

class CGridPainter;
class COleDateTime;
class COutline;
class COutlineItem;
class COutlineItemSet;
class COutlinerDoc;
class COutlinerView;
struct CGridHit;
class CDateColumn;

// Where a column's caption stands on paper; none for the kinds whose header shows an image on screen.
enum class PaperCaption { none, left, right, centred };

// Who may edit a kind's cell for an item: the one rule of the presses, the Tab walk, the menus and the
// toolbars.
enum class EditRule {
    never,
    always,      // any item
    dates,       // not a simple item, nor dates rolled up from to-do children
    status,      // not a simple item, nor a status rolled up from to-do children
    taskStatus,  // a task whose status may be edited
    custom,      // not a value rolled up from children
};

// The context menu of a right press on a cell of the kind.
enum class CellMenu {
    none,
    dates,     // the kind's date commands
    type,      // the item types
    priority,  // the priorities
    category,  // Edit Categories and the categories
    link,      // the links
    contact,   // Clear and the contacts
    keywords,  // Insert, Remove and the keywords
    items,     // the edit commands while items are selected, else the item's attributes
    item,      // the item's attributes
    text,      // the text's edit commands
};

// A left press at a viewport point with the modifier keys held (Qt's bits, so that this header needs no
// Qt).
struct CGridPress {
    int x = 0;
    int y = 0;
    unsigned modifiers = 0;
};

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
    EditRule editRule = EditRule::never;
    // Edit-mode codes (EditModes.h) of what the kind opens, -1 for none: its in-place cell (the painter
    // leaves the cell empty while it is open), the calendar of its date menu, its hover popup, and the
    // status gesture whose value the kind holds.
    int cellCode = -1;
    int calendarCode = -1;
    int popupCode = -1;
    int dragCode = -1;
    // A press on the cell: clears the item selection first, even where nothing opens; makes the pressed
    // row current before the cell opens (otherwise the selection is cleared and the cell makes its row
    // current itself).
    bool pressClearsSelection = false;
    bool pressMakesCurrent = false;
    CellMenu menu = CellMenu::none;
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
    // Whether the item's cell may be edited (the item exists and the kind's rule allows it).
    bool CanEdit(const COutlinerDoc& doc, int item) const;
    // Whether code is one the kind opens.
    bool HasCode(int code) const;

    // ---- the cell's editor and the pointer (ColumnDelegateCells.cpp) ----
    // Opens the kind's editor over the cell of the current item (the caret, for the text); false when
    // the kind has none.
    virtual bool OpenCell(COutlinerView& view, const COutlineItem& item, const CGridRect& cell) const;
    // Ends the kind's open editor or popup (code): parks it and writes its value to the item it was
    // opened on (-1: that item is gone). The view is back in caret mode when this runs.
    virtual void CommitCell(COutlinerView& view, int code, int item) const;
    // A left press on the kind's cell (any open cell already committed).
    virtual void Press(COutlinerView& view, const CGridHit& hit, const CGridPress& press) const;
    // A double click on the kind's cell that no popup took: by default the details sheet's page.
    virtual void DoubleClick(COutlinerView& view, const CGridHit& hit) const;
    // The text of the kind's hover popup over the item; false: no popup.
    virtual bool PopupText(const COutlinerView& view, const COutlineItem& item, int rowLine, std::string& text) const;
    // The context menu for a right press on the kind's cell.
    virtual CellMenu ContextMenu(const CGridHit& hit) const;

    // The date kinds' own interface; null for the others.
    virtual const CDateColumn* AsDates() const { return nullptr; }
};

// A date kind: the item's date it shows, and how the cell, the calendar and the Dates toolbar write it.
class CDateColumn : public CColumnDelegate {
public:
    struct CDateMenu {
        const unsigned* ids;  // "&Select Date..." first
        int count;
        const char* name;
    };
    CDateColumn(int kind, const CColumnTraits& traits, const CDateMenu& dateMenu)
        : CColumnDelegate(kind, traits), dateMenu(dateMenu)
    {
    }
    const CDateMenu dateMenu;

    const CDateColumn* AsDates() const override { return this; }
    virtual const COleDateTime& DateOf(const COutlineItem& item) const = 0;
    // The cell's write to one item.
    virtual void SetDate(COutlinerDoc& doc, int item, const COleDateTime& date) const = 0;
    // The calendar's write to every selected item.
    virtual void SetDateForItems(COutlinerDoc& doc, const COutlineItemSet& selected, const COleDateTime& date) const = 0;
    // The calendar's write: to every selected item when items are selected, else to the item.
    void SetPickedDate(COutlinerDoc& doc, const COutlineItemSet& selected, int item, const COleDateTime& date) const;
    // The Dates toolbar's write to one item.
    virtual void SetBarDate(COutlinerDoc& doc, int item, const COleDateTime& date) const { SetDate(doc, item, date); }

    std::string CellText(const COutline& outline, const COutlineItem& item, const COleDateTime& today) const override;
    bool OpenCell(COutlinerView& view, const COutlineItem& item, const CGridRect& cell) const override;
    void CommitCell(COutlinerView& view, int code, int item) const override;
};

// The delegate of a kind; a kind outside the table (no column under a point) gets one that shows and
// opens nothing.
const CColumnDelegate& GetColumnDelegate(int kind);
// The delegate of the kind that opens an edit-mode code; null for the codes of no kind (caret editing,
// the presses and drags of the text, the spelling editor).
const CColumnDelegate* FindColumnDelegateOfCode(int code);
// Whether the code is an in-place cell or calendar (the cells take the keys), or a hover popup.
bool IsCellCode(int code);
bool IsPopupCode(int code);
