#pragma once
// The stored record of one outline window in the workspace: its placement, the document path (with the
// path macros collapsed), the class names of document, frame and view, and the sizes of its splitter's
// rows and columns. The record is written and read through CArchive; it carries a schema number, and a
// record of a newer schema than this program's is refused. Every count and length is checked against the
// bytes left before anything is allocated.

#include "Archive.h"

#include <cstdint>
#include <string>
#include <vector>

// The platform's window placement: 44 bytes with its length.
struct CWindowPlacement {
    static constexpr std::uint32_t kLength = 44;
    enum ShowCommand : std::uint32_t { hide = 0, normal = 1, minimized = 2, maximized = 3 };
    std::uint32_t length = kLength;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = normal;
    std::int32_t minX = 0, minY = 0;
    std::int32_t maxX = 0, maxY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool operator==(const CWindowPlacement&) const = default;
};

// One row or column of a splitter: its size and its smallest size.
struct CSplitterColRowState {
    bool isRow = true;
    std::int32_t index = 0;
    std::int32_t size = 0;
    std::int32_t minSize = 0;

    bool operator==(const CSplitterColRowState&) const = default;
};

class CFrameStateRecord {
public:
    static constexpr std::uint32_t kSchema = 1;

    virtual ~CFrameStateRecord() = default;

    // Schema first, then the record; loading refuses a schema above kSchema (CArchiveException badSchema).
    void Serialize(CArchive& ar);
    // The record alone, in storing or loading order; the wrong direction throws badFormat.
    void StoreProperties(CArchive& ar) const;
    void LoadProperties(CArchive& ar);

    CWindowPlacement placement;
    std::string documentPath;
    std::string documentClass;
    std::string frameClass;
    std::string viewClass;
    bool saveSplitterState = true;
    std::vector<CSplitterColRowState> splitterStates;
    int schema = -1;  // as read from the archive
};
