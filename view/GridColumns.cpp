/*
 * Keeps a view's columns as an unbroken strip, each starting where the one before it ends. The
 * functions that change widths call Relayout afterwards, because TotalWidth, ColumnAt and the
 * painting code read the left edges it computes. Only widths are adjusted here; the order stays
 * that of the view definition.
 */
#include "GridColumns.h"

#include "ColumnDelegate.h"
#include "Outline.h"

#include <algorithm>
#include <cmath>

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

void CGridColumns::HoldCaptions(const std::function<int(std::size_t index)>& captionWidth)
{
    for (std::size_t i = 0; i < size(); ++i)
        (*this)[i].width = std::max((*this)[i].width, captionWidth(i));
    Relayout();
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
    // The right edge is exclusive, so an edge shared by two columns belongs to the right one, and
    // a column of zero width is never found.
    for (std::size_t i = 0; i < size(); ++i)
        if (x >= (*this)[i].left && x < (*this)[i].Right())
            return static_cast<int>(i);
    return -1;
}

bool CGridColumns::FitOutlineColumn(int userWidth, int room)
{
    const int index = FindKind(ColumnKind::outline);
    if (index < 0)
        return false;
    CGridColumn& outline = (*this)[static_cast<std::size_t>(index)];
    const int others = TotalWidth() - outline.width;
    const int floor = std::min(userWidth, kOutlineFloorWidth);
    // With userWidth 400, room 600 and 300 taken by the others, the result is 300 before the
    // shown-width minimum. With 500 taken, only 100 would be left, so the floor of 250 wins and
    // the columns together exceed the room.
    const int width = GetColumnShownWidth(ColumnKind::outline, std::max(floor, std::min(userWidth, room - others)));
    if (width == outline.width)
        return false;
    outline.width = width;
    Relayout();
    return true;
}

double CGridColumns::ScaleToFit(int room, int keep)
{
    const int total = TotalWidth();
    if (total <= room || total <= 0)
        return 1.0;
    const int kept = keep >= 0 && keep < static_cast<int>(size()) ? (*this)[static_cast<std::size_t>(keep)].width : 0;
    double factor = 0;
    // The kept width comes off both sides: room 500, total 900 and a kept column of 100 give 400 /
    // 800 = 0.5. When that column alone fills the room, it is scaled with the rest.
    if (kept > 0 && room > kept && total > kept) {
        factor = (room - kept) / static_cast<double>(total - kept);
    } else {
        factor = std::max(0, room) / static_cast<double>(total);
        keep = -1;
    }
    // Rounding down keeps the sum of the scaled widths from creeping past the room.
    for (std::size_t i = 0; i < size(); ++i)
        if (static_cast<int>(i) != keep)
            (*this)[i].width = static_cast<int>(std::floor((*this)[i].width * factor));
    Relayout();
    return factor;
}
