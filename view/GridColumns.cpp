#include "GridColumns.h"

#include "Outline.h"
#include "StringTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ColumnKindInfo, ColumnKind::count> kKinds = {{
    {185, 70, -1},   // 0 "Start"
    {186, 70, -1},   // 1 "Due"
    {187, 70, -1},   // 2 "Completed"
    {188, 30, 3},    // 3 "Status"
    {189, 48, -1},   // 4 "% Complete"
    {190, 32, 1},    // 5 "Priority"
    {191, 50, -1},   // 6 "Category"
    {192, 26, 0},    // 7 "Note"
    {193, 26, 2},    // 8 "Linked"
    {194, 40, -1},   // 9 "Item"
    {195, 99, -1},   // 10 " Outline"
    {144, 70, -1},   // 11 "Created"
    {237, 40, -1},   // 12 "Days Until Due"
    {244, 90, -1},   // 13 "Contact"
    {245, 90, -1},   // 14 "Keywords"
    {321, 32, -1},   // 15 "Category Icon"
    {322, 60, -1},   // 16 "Keyword Icons"
    {372, 80, -1},   // 17 "Custom"
}};

}  // namespace

const ColumnKindInfo& GetColumnKindInfo(int kind)
{
    if (kind < 0 || kind >= ColumnKind::count)
        kind = ColumnKind::outline;
    return kKinds[static_cast<std::size_t>(kind)];
}

std::string GetColumnCaption(int kind, const COutline& outline)
{
    if (kind == ColumnKind::custom)
        return outline.customLabel;
    return LoadString(GetColumnKindInfo(kind).captionId);
}

int GetColumnShownWidth(int kind, int width)
{
    const ColumnKindInfo& info = GetColumnKindInfo(kind);
    if (info.headerImage >= 0 || kind == ColumnKind::outline)
        return std::max(width, info.minWidth);
    return width;
}

void CGridColumns::BuildFromView(const COutline& outline)
{
    clear();
    const COutlineColumns& columns = outline.viewDefs.GetCurrentViewConst().columns;
    for (int i = 0; i < columns.GetCount(); ++i) {
        const int kind = columns.GetColumnId(i);
        push_back({kind, 0, GetColumnShownWidth(kind, columns.GetColumnWidth(i))});
    }
    Relayout();
}

void CGridColumns::Relayout()
{
    int x = 0;
    for (CGridColumn& column : *this) {
        column.left = x;
        x += column.width;
    }
}

int CGridColumns::FindKind(int kind) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

int CGridColumns::ColumnAt(int x) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if (x >= (*this)[i].left && x < (*this)[i].Right())
            return static_cast<int>(i);
    return -1;
}
