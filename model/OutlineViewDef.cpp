/*
 * Keeps named grid views, each a column layout with an optional filter name and colouring, and
 * stores them as XML. COutlineViewDefs is a vector of views plus the name of the current one; the
 * name is looked up when the view is needed, and one that matches nothing falls back to the first
 * view. Reading descends from the list to each view and its columns, and ends in Normalize, which
 * keeps the column count within the array and above zero.
 */
#include "OutlineViewDef.h"

#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <utility>

namespace {

const char* const kDefaultViewName = "Default";

// Tests against the size of the array, not the number of columns in use, so SetColumn can also
// address slots beyond the current count.
bool IsColumnIndex(int index)
{
    return index >= 0 && index < kMaxOutlineColumns;
}

}  // namespace

// ---- COutlineColumns ----

COutlineColumns::COutlineColumns()
{
    Reset();
}

int COutlineColumns::GetColumnId(int index) const
{
    return IsColumnIndex(index) ? layout.columns[index].id : 0;
}

int COutlineColumns::GetColumnWidth(int index) const
{
    return IsColumnIndex(index) ? layout.columns[index].width : 0;
}

void COutlineColumns::Reset()
{
    layout = OutlineColumnLayout();
    // SetColumn raises the count from 0 to 1, so a reset layout consists of the text column alone.
    SetColumn(0, kTextColumnId, kDefaultTextColumnWidth);
}

// Makes a layout from a caller or a file usable. Columns with an id above kLastColumnId are
// dropped and the others move up in their order: valid, invalid, valid becomes two columns, with
// the third now in slot 1.
void COutlineColumns::Normalize()
{
    // Must come before the loop, which would otherwise read past the array.
    if (layout.count > kMaxOutlineColumns)
        layout.count = kMaxOutlineColumns;
    int kept = 0;
    for (int i = 0; i < layout.count; ++i) {
        if (layout.columns[i].id > kLastColumnId)
            continue;
        layout.columns[kept++] = layout.columns[i];
    }
    layout.count = static_cast<std::uint16_t>(kept);
    // A layout that lost all its columns, or had none, gets the default text column.
    if (layout.count == 0)
        Reset();
}

// Overwrites a column or extends the layout: with 2 columns, index 2 appends one and makes the
// count 3. An index outside the array is ignored. The casts keep just the low bits, so columnId
// must fit in 8 bits and width in 16.
void COutlineColumns::SetColumn(int index, int columnId, int width)
{
    if (!IsColumnIndex(index))
        return;
    if (index >= layout.count)
        layout.count = static_cast<std::uint16_t>(index + 1);
    layout.columns[index].id = static_cast<std::uint8_t>(columnId);
    layout.columns[index].width = static_cast<std::uint16_t>(width);
}

// Unlike SetColumn, this does not add a column: an index at or beyond the count is ignored.
void COutlineColumns::SetColumnWidth(int index, int width)
{
    if (index >= 0 && index < std::min<int>(layout.count, kMaxOutlineColumns))
        layout.columns[index].width = static_cast<std::uint16_t>(width);
}

void COutlineColumns::RemoveColumn(int index)
{
    const int count = std::min<int>(layout.count, kMaxOutlineColumns);
    if (index < 0 || index >= count)
        return;
    // Closes the gap by moving later columns one slot left. Removing index 1 of 4 moves slots 2
    // and 3 to 1 and 2; slot 3 keeps its old values but no longer counts.
    for (int i = index; i + 1 < count; ++i)
        layout.columns[i] = layout.columns[i + 1];
    layout.count = static_cast<std::uint16_t>(count - 1);
}

// The last column stays where it is, as there is no wrapping round; MoveColumnLeft treats the
// first one the same way.
void COutlineColumns::MoveColumnRight(int index)
{
    if (index >= 0 && index + 1 < std::min<int>(layout.count, kMaxOutlineColumns))
        std::swap(layout.columns[index], layout.columns[index + 1]);
}

void COutlineColumns::MoveColumnLeft(int index)
{
    if (index > 0 && index < std::min<int>(layout.count, kMaxOutlineColumns))
        std::swap(layout.columns[index], layout.columns[index - 1]);
}

bool COutlineColumns::operator==(const COutlineColumns& other) const
{
    if (layout.count != other.layout.count)
        return false;
    // Compares just the slots in use, so values left behind by RemoveColumn do not make equal
    // layouts differ.
    for (int i = 0; i < std::min<int>(layout.count, kMaxOutlineColumns); ++i) {
        if (layout.columns[i].id != other.layout.columns[i].id || layout.columns[i].width != other.layout.columns[i].width)
            return false;
    }
    return true;
}

void COutlineColumns::WriteXml(CXmlWriter& writer) const
{
    writer.OpenElement("columns");
    for (int i = 0; i < std::min<int>(layout.count, kMaxOutlineColumns); ++i) {
        writer.StartElement("column");
        writer.WriteAttribute("name", XmlEnumToName(g_xmlColumnKind, layout.columns[i].id));
        writer.WriteIntAttribute("width", layout.columns[i].width);
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

void COutlineColumns::ReadXml(const CXmlNode& columns)
{
    // Starts from an empty layout and not from Reset, because each column read is appended at
    // layout.count and would otherwise follow a default text column.
    layout = OutlineColumnLayout();
    if (columns.IsValid()) {
        for (CXmlNode child = columns.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
            // Further columns are ignored once the array is full.
            if (layout.count >= kMaxOutlineColumns)
                break;
            if (!child.IsElement() || child.GetName() != "column")
                continue;
            const int id = XmlNameToEnum(g_xmlColumnKind, child.GetAttribute("name"), 0);
            const int width = child.GetAttributeInt("width", 100);
            SetColumn(layout.count, id, width);
        }
    }
    // Also covers an invalid node or one without columns, which ends up with the default text
    // column.
    Normalize();
}

// ---- COutlineViewDef ----

COutlineViewDef::COutlineViewDef() : name(kDefaultViewName)
{
}

COutlineViewDef::COutlineViewDef(const std::string& name, const OutlineColumnLayout& layout)
    : name(name), columns(layout)
{
    columns.Normalize();
}

bool COutlineViewDef::operator==(const COutlineViewDef& other) const
{
    return name == other.name && hasFilter == other.hasFilter && filterName == other.filterName &&
           hasColorBy == other.hasColorBy && colorBy == other.colorBy && columns == other.columns;
}

void COutlineViewDef::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("view");
    writer.WriteAttribute("name", name);
    // Filter and colouring are written only when set, since ReadXml takes each flag from the
    // presence of its attribute.
    if (hasFilter)
        writer.WriteAttribute("filter", filterName);
    if (hasColorBy)
        writer.WriteAttribute("color-by", XmlEnumToName(g_xmlColorBy, colorBy));
    writer.CloseStartTag(false, false);
    columns.WriteXml(writer);
    writer.EndElement();
}

void COutlineViewDef::ReadXml(const CXmlNode& view)
{
    name = view.GetAttribute("name");
    hasFilter = view.HasAttribute("filter");
    // Values without their attribute are reset, because operator== compares filterName and colorBy
    // even when the flags are off.
    filterName = hasFilter ? view.GetAttribute("filter") : std::string();
    hasColorBy = view.HasAttribute("color-by");
    colorBy = hasColorBy ? XmlNameToEnum(g_xmlColorBy, view.GetAttribute("color-by"), 0) : 0;
    columns.ReadXml(view.SelectNode("columns"));
}

// ---- COutlineViewDefs ----

COutlineViewDefs::COutlineViewDefs()
{
    emplace_back();
}

void COutlineViewDefs::EnsureOneView()
{
    if (!empty())
        return;
    emplace_back();
    currentName = front().name;
}

// Can change the object: it adds a view to an empty list and replaces a current name that matches
// nothing with the first view's. The reference is valid until views are added or removed, as for
// any vector element.
COutlineViewDef& COutlineViewDefs::GetCurrentView()
{
    EnsureOneView();
    for (COutlineViewDef& view : *this) {
        if (view.name == currentName)
            return view;
    }
    currentName = front().name;
    return front();
}

const COutlineViewDef& COutlineViewDefs::GetCurrentViewConst() const
{
    // A const list cannot be repaired, so an empty one answers with this shared default, which
    // lives until the program ends. An unknown current name gives the first view, and currentName
    // stays as it is.
    static const COutlineViewDef defaultView;
    if (empty())
        return defaultView;
    const COutlineViewDef* view = FindView(currentName);
    return view ? *view : front();
}

// Names are compared exactly, and with duplicates the first match wins.
int COutlineViewDefs::FindViewIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

COutlineViewDef* COutlineViewDefs::FindView(const std::string& name)
{
    const int index = FindViewIndex(name);
    return index < 0 ? nullptr : &(*this)[static_cast<std::size_t>(index)];
}

const COutlineViewDef* COutlineViewDefs::FindView(const std::string& name) const
{
    const int index = FindViewIndex(name);
    return index < 0 ? nullptr : &(*this)[static_cast<std::size_t>(index)];
}

bool COutlineViewDefs::DeleteView(const std::string& name)
{
    const int index = FindViewIndex(name);
    // The grid always needs a current view, so the last one stays.
    if (index < 0 || size() <= 1)
        return false;
    erase(begin() + index);
    // After a deletion the first remaining view is current, whichever view was deleted.
    currentName = front().name;
    return true;
}

// layout must not refer to a view of this list, because clear destroys the views before layout is
// used.
void COutlineViewDefs::ResetToDefault(const OutlineColumnLayout& layout)
{
    clear();
    emplace_back(kDefaultViewName, layout);
    currentName = front().name;
}

bool COutlineViewDefs::operator==(const COutlineViewDefs& other) const
{
    // The casts select the vector's own comparison; without them this operator would call itself.
    // The order of the views counts too.
    return currentName == other.currentName &&
           static_cast<const std::vector<COutlineViewDef>&>(*this) == static_cast<const std::vector<COutlineViewDef>&>(other);
}

void COutlineViewDefs::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("views");
    writer.WriteAttribute("current", currentName);
    writer.CloseStartTag(false, false);
    for (const COutlineViewDef& view : *this)
        view.WriteXml(writer);
    writer.EndElement();
}

void COutlineViewDefs::ReadXml(const CXmlNode& views)
{
    clear();
    currentName.clear();
    if (views.IsValid()) {
        for (CXmlNode child = views.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
            if (!child.IsElement() || child.GetName() != "view")
                continue;
            COutlineViewDef view;
            view.ReadXml(child);
            push_back(std::move(view));
        }
        currentName = views.GetAttribute("current");
    }
    // A file without any view still needs one to lay out the grid.
    EnsureOneView();
    // A current name that is present but matches no view is kept here; GetCurrentView settles it
    // on first use.
    if (currentName.empty())
        currentName = front().name;
}

std::string COutlineViewDefs::ToXmlString() const
{
    CMemFile file;
    {
        // The inner scope destroys the writer before the data is taken from the file it writes to.
        CXmlWriter writer(&file, false);
        WriteXml(writer);
    }
    return file.TakeData();
}

bool COutlineViewDefs::LoadXmlString(const std::string& text)
{
    // The text is in the ANSI code page; without a declaration of its own the parser takes UTF-8.
    const bool declared = text.compare(0, 5, "<?xml") == 0;
    // The condition is (declared or UTF-8 code page), so text is converted only when both fail.
    // Text with a declaration goes to the parser unchanged, as its declaration states the
    // encoding.
    const std::string bytes = declared || GetAnsiCodePage() == CP_UTF8 ? text : AnsiToUtf8(text);
    CXmlDocument document;
    if (!document.LoadBytes(bytes))
        return false;
    CXmlNode views;
    if (!views.SelectFromDocument(document, "/views"))
        return false;
    // Reading into a separate list keeps the present views intact if an exception ends the read
    // halfway.
    COutlineViewDefs loaded;
    try {
        loaded.ReadXml(views);
    } catch (const CXmlNodeError&) {
        return false;
    }
    *this = std::move(loaded);
    return true;
}
