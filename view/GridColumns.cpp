#include "GridColumns.h"

#include "ColumnDelegate.h"
#include "Outline.h"

std::string GetColumnCaption(int kind, const COutline& outline)
{
    return GetColumnDelegate(kind).Caption(outline);
}

int GetColumnShownWidth(int kind, int width)
{
    return GetColumnDelegate(kind).ShownWidth(width);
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
