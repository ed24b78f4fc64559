#pragma once
// Named views of an outline: which columns the grid shows and how wide, and optionally the filter and
// the colour-by mode the view turns on. The outline keeps a list of them and the name of the current one;
// the list writes itself into the outline file and, as an XML string, into the profile.

#include "ColumnKinds.h"

#include <cstdint>
#include <string>
#include <vector>

class CXmlWriter;
class CXmlNode;

// A view shows each kind at most once.
constexpr int kMaxOutlineColumns = ColumnKind::count;
// The column ids are the kinds; the text column is the one every default view shows.
constexpr int kLastColumnId = ColumnKind::count - 1;
constexpr int kTextColumnId = ColumnKind::outline;
constexpr int kDefaultTextColumnWidth = 300;

struct OutlineColumn {
    std::uint8_t id = 0;
    std::uint16_t width = 0;
};

// The plain column record that older files and the profile hand over: a count and eighteen entries
// (entries at or beyond the count carry no meaning).
struct OutlineColumnLayout {
    std::uint16_t count = 0;
    OutlineColumn columns[kMaxOutlineColumns] = {};
};

class COutlineColumns {
public:
    COutlineColumns();
    explicit COutlineColumns(const OutlineColumnLayout& layout) : layout(layout) {}
    COutlineColumns(const COutlineColumns&) = default;
    COutlineColumns& operator=(const COutlineColumns&) = default;
    virtual ~COutlineColumns() = default;

    int GetCount() const { return layout.count; }
    // 0 for an index outside the eighteen entries.
    int GetColumnId(int index) const;
    int GetColumnWidth(int index) const;
    const OutlineColumnLayout& GetLayout() const { return layout; }

    void Reset();
    void Normalize();
    // index must be below kMaxOutlineColumns (other indexes are ignored); the count grows to index + 1.
    void SetColumn(int index, int columnId, int width);
    void SetColumnWidth(int index, int width);
    void RemoveColumn(int index);
    void MoveColumnRight(int index);
    void MoveColumnLeft(int index);

    bool operator==(const COutlineColumns& other) const;
    bool operator!=(const COutlineColumns& other) const { return !(*this == other); }

    void WriteXml(CXmlWriter& writer) const;
    void ReadXml(const CXmlNode& columns);

private:
    OutlineColumnLayout layout;
};

class COutlineViewDef {
public:
    COutlineViewDef();
    COutlineViewDef(const std::string& name, const OutlineColumnLayout& layout);
    COutlineViewDef(const COutlineViewDef&) = default;
    COutlineViewDef& operator=(const COutlineViewDef&) = default;
    virtual ~COutlineViewDef() = default;

    bool operator==(const COutlineViewDef& other) const;
    bool operator!=(const COutlineViewDef& other) const { return !(*this == other); }

    void WriteXml(CXmlWriter& writer) const;
    void ReadXml(const CXmlNode& view);

    std::string name;
    bool hasFilter = false;
    std::string filterName;
    bool hasColorBy = false;
    std::int32_t colorBy = 0;  // 0 none, 1 category, 2 priority, 3 level, 4 due date
    COutlineColumns columns;
};

// Never empty: every operation that would leave it without a view puts the default view back.
class COutlineViewDefs : public std::vector<COutlineViewDef> {
public:
    COutlineViewDefs();
    COutlineViewDefs(const COutlineViewDefs&) = default;
    COutlineViewDefs& operator=(const COutlineViewDefs&) = default;
    virtual ~COutlineViewDefs() = default;

    void CopyFrom(const COutlineViewDefs& other) { *this = other; }

    COutlineViewDef& GetCurrentView();
    const COutlineViewDef& GetCurrentViewConst() const;
    int FindViewIndex(const std::string& name) const;
    COutlineViewDef* FindView(const std::string& name);
    const COutlineViewDef* FindView(const std::string& name) const;
    // Removes the first view of that name; the only view left is never removed (false).
    bool DeleteView(const std::string& name);
    void ResetToDefault(const OutlineColumnLayout& layout);

    bool operator==(const COutlineViewDefs& other) const;
    bool operator!=(const COutlineViewDefs& other) const { return !(*this == other); }

    void WriteXml(CXmlWriter& writer) const;
    void ReadXml(const CXmlNode& views);
    std::string ToXmlString() const;
    // False, with the list unchanged, when the text does not parse or has no "views" root.
    bool LoadXmlString(const std::string& text);

    std::string currentName;

private:
    void EnsureOneView();
};
