#pragma once
// One delegate per column kind of the grid, in the manner of item delegates: what a column of the kind
// shows in its header and on paper, and which pages of the item details and filter sheets stand for it.
// The header, printing and the sheets' openers ask the kind's delegate instead of switching over kinds,
// so a new kind is one new delegate in the table.

#include "GridColumns.h"

#include <string>

class COutline;

// Where a column's caption stands on paper; none for the kinds whose header shows an image on screen.
enum class PaperCaption { none, left, right, centred };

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
};

// The delegate of a kind; a kind outside the table (no column under a point) gets one that shows and
// opens nothing.
const CColumnDelegate& GetColumnDelegate(int kind);
