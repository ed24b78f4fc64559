#include "ColumnDelegate.h"

#include "EditModes.h"
#include "GridPainter.h"
#include "Keywords.h"
#include "Outline.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

bool HasStatus(const COutlineItem& item)
{
    return item.GetType() == kItemTodo || item.GetType() == kItemTask;
}

std::string FormatInt(long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    return buffer;
}

// The centre of a cell's first line, where glyphs stand.
int CentreX(const CCellToPaint& cell)
{
    return (cell.rect.left + cell.rect.right) / 2;
}

int CentreY(const CGridPainter& painter, const CCellToPaint& cell)
{
    return cell.rect.top + painter.GetState().metrics.lineHeight / 2;
}

}  // namespace

// ---- the base: what every kind does unless it says otherwise ----

std::string CColumnDelegate::Caption(const COutline& /*outline*/) const
{
    return LoadString(captionId);
}

int CColumnDelegate::ShownWidth(int width) const
{
    return headerImage >= 0 || keepsMinWidth ? std::max(width, minWidth) : width;
}

std::string CColumnDelegate::PaperText(const COutline& outline) const
{
    return paperText != nullptr ? std::string(paperText) : Caption(outline);
}

std::string CColumnDelegate::CellText(const COutline& /*outline*/, const COutlineItem& /*item*/,
                                      const COleDateTime& /*today*/) const
{
    return {};
}

void CColumnDelegate::PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const
{
    if (cell.lineInRow != 0 || painter.IsCellOpen(cellCode, cell.item))
        return;
    const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
    painter.DrawTextCell(surface, cell.rect, CellText(painter.GetOutline(), item, painter.GetState().today),
                         painter.ItemTextColour(item), textRight);
}

// ---- dates ----

std::string CDateColumn::CellText(const COutline& /*outline*/, const COutlineItem& item,
                                  const COleDateTime& /*today*/) const
{
    std::string text;
    if (HasStatus(item))
        FormatItemDate(DateOf(item), text, "--   ");
    return text;
}

namespace {

// ---- the kinds ----

class CStartDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetStartDate(); }
};

class CDueDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetDueDate(); }
};

class CCompletedDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetCompletedDate(); }
};

class CCreatedColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        std::string text;
        FormatItemDate(item.GetCreateDate(), text, "--   ");
        return text;
    }
};

class CDaysUntilDueColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& today) const override
    {
        if (!HasStatus(item) || item.GetDueDate().IsZero())
            return {};
        return FormatInt(CGridPainter::DaysUntilDue(item.GetDueDate(), today));
    }
};

class CStatusColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0)
            return;
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        painter.PaintStatus(surface, item, CentreX(cell), CentreY(painter, cell), painter.ItemTextColour(item));
    }
};

class CPercentColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return HasStatus(item) ? FormatInt(item.GetPercentComplete()) + "%" : std::string();
    }
};

class CPriorityColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return item.GetPriority() != 0 ? FormatInt(item.GetPriority()) : std::string();
    }
};

class CCategoryColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& outline, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return outline.GetCategoryName(item.GetCategory());
    }
};

class CNoteColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0 || painter.GetOutline().GetItem(cell.item)->GetNote().empty())
            return;
        const bool printing = painter.GetState().metrics.printing;
        surface.DrawGlyph(printing ? Glyph::notePrinted : Glyph::note, CentreX(cell), CentreY(painter, cell));
    }
};

class CLinkedColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        if (cell.lineInRow != 0 || !item.HasLink())
            return;
        const bool printing = painter.GetState().metrics.printing;
        const int linkKind = GetLinkKind(item.GetLink());
        int glyph = printing ? Glyph::todoLinkPrinted : Glyph::todoLink;
        if (linkKind == kLinkOutline)
            glyph = printing ? Glyph::outlineLinkPrinted : Glyph::outlineLink;
        else if (linkKind == kLinkEvent)
            glyph = printing ? Glyph::eventLinkPrinted : Glyph::eventLink;
        surface.DrawGlyph(glyph, CentreX(cell), CentreY(painter, cell));
    }
};

class CItemNumberColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        painter.PaintGutterCell(surface, cell.rect, cell.row, cell.lineInRow, true);
    }
};

// The items' text: the view edits it with its caret.
class COutlineColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        painter.PaintOutlineCell(surface, cell);
    }
};

class CContactColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return item.GetContact();
    }
};

class CKeywordsColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return item.GetKeywords();
    }
};

class CCategoryIconColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0)
            return;
        const COutline& outline = painter.GetOutline();
        const int iconId = outline.items.GetCategories().GetIcon(outline.GetItem(cell.item)->GetCategory());
        if (iconId == -1)
            return;
        const bool printing = painter.GetState().metrics.printing;
        CGridRect rect = cell.rect;
        if (printing)
            rect.right = std::min(rect.right, rect.left + painter.GetState().metrics.lineHeight);
        painter.DrawDbIcon(surface, iconId, painter.RowBackground(cell.row), rect, printing);
    }
};

class CKeywordIconsColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    // As many of the item's keyword icons as fit, one line high and square.
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        const CGridPaintState& state = painter.GetState();
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        const int side = state.metrics.lineHeight;
        if (cell.lineInRow != 0 || state.keywords == nullptr || side <= 0 || item.GetKeywords().empty())
            return;
        const CGridRect& rect = cell.rect;
        const int room = rect.Width() / side;
        int used = 0;
        const CKeywordSet keywords(item.GetKeywords(), '|');
        for (const std::string& keyword : keywords) {
            if (used >= room)
                break;
            const int k = state.keywords->FindKeyword(keyword);
            if (k < 0 || state.keywords->GetKeyword(k).icon == -1)
                continue;
            const CGridRect square{rect.left + used * side, rect.top, rect.left + (used + 1) * side, rect.top + side};
            if (painter.DrawDbIcon(surface, state.keywords->GetKeyword(k).icon, painter.RowBackground(cell.row), square,
                                   false) > 0)
                ++used;
        }
    }
};

class CCustomColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    // The outline names its custom column itself; without a label it is named by its kind, so that no
    // header, list row or field label is left blank.
    std::string Caption(const COutline& outline) const override
    {
        return outline.customLabel.empty() ? CColumnDelegate::Caption(outline) : outline.customLabel;
    }
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.10g", item.GetCustom1() / 100.0);
        return buffer;
    }
    // A rolled-up value (a parent while the custom roll-up is on) has its own colour.
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0 || painter.IsCellOpen(cellCode, cell.item))
            return;
        const COutline& outline = painter.GetOutline();
        const COutlineItem& item = *outline.GetItem(cell.item);
        const bool ownValue = !(outline.rollupCustom && outline.items.HasChildren(cell.item));
        painter.DrawTextCell(surface, cell.rect, CellText(outline, item, painter.GetState().today),
                             ownValue ? painter.ItemTextColour(item) : painter.GetColours().custom, true);
    }
};

// ---- the table ----

const CStartDateColumn kStartDate(ColumnKind::startDate, {.captionId = ViewStringId::idStartCaption,
                                                          .minWidth = 70,
                                                          .detailsPage = 1,
                                                          .filterPage = 2,
                                                          .cellCode = EditMode::startDateCell});
const CDueDateColumn kDueDate(ColumnKind::dueDate, {.captionId = ViewStringId::idDueCaption,
                                                    .minWidth = 70,
                                                    .detailsPage = 1,
                                                    .filterPage = 2,
                                                    .cellCode = EditMode::dueDateCell});
const CCompletedDateColumn kCompletedDate(ColumnKind::completedDate, {.captionId = ViewStringId::idCompletedCaption,
                                                                      .minWidth = 70,
                                                                      .detailsPage = 1,
                                                                      .filterPage = 2,
                                                                      .cellCode = EditMode::completedDateCell});
const CStatusColumn kStatus(ColumnKind::status, {.captionId = ViewStringId::idStatusCaption,
                                                 .minWidth = 30,
                                                 .headerImage = 3,
                                                 .paperCaption = PaperCaption::none});
const CPercentColumn kPercent(ColumnKind::percent, {.captionId = ViewStringId::idPercentCaption,
                                                    .minWidth = 48,
                                                    .paperCaption = PaperCaption::left,
                                                    .cellCode = EditMode::percentBox});
const CPriorityColumn kPriority(ColumnKind::priority, {.captionId = ViewStringId::idPriorityCaption,
                                                       .minWidth = 32,
                                                       .headerImage = 1,
                                                       .paperCaption = PaperCaption::centred,
                                                       .paperText = "!",
                                                       .cellCode = EditMode::priorityList});
const CCategoryColumn kCategory(ColumnKind::category, {.captionId = ViewStringId::idCategoryCaption,
                                                       .minWidth = 50,
                                                       .paperCaption = PaperCaption::left,
                                                       .filterPage = 3,
                                                       .textRight = false,
                                                       .cellCode = EditMode::categoryList});
const CNoteColumn kNote(ColumnKind::note, {.captionId = ViewStringId::idNoteCaption,
                                           .minWidth = 26,
                                           .headerImage = 0,
                                           .paperCaption = PaperCaption::none,
                                           .detailsPage = 4});
const CLinkedColumn kLinked(ColumnKind::linked, {.captionId = ViewStringId::idLinkedCaption,
                                                 .minWidth = 26,
                                                 .headerImage = 2,
                                                 .paperCaption = PaperCaption::none,
                                                 .detailsPage = 2});
const CItemNumberColumn kItemNumber(ColumnKind::itemNumber, {.captionId = ViewStringId::idItemCaption,
                                                             .minWidth = 40,
                                                             .paperCaption = PaperCaption::left});
const COutlineColumn kOutline(ColumnKind::outline, {.captionId = ViewStringId::idOutlineCaption,
                                                    .minWidth = 99,
                                                    .keepsMinWidth = true,
                                                    .paperCaption = PaperCaption::none});
const CCreatedColumn kCreated(ColumnKind::created, {.captionId = ViewStringId::idCreatedCaption,
                                                    .minWidth = 70,
                                                    .detailsPage = 1,
                                                    .filterPage = 2});
const CDaysUntilDueColumn kDaysUntilDue(ColumnKind::daysUntilDue, {.captionId = ViewStringId::idDaysUntilDueCaption,
                                                                   .minWidth = 40,
                                                                   .detailsPage = 1,
                                                                   .filterPage = 2});
const CContactColumn kContact(ColumnKind::contact, {.captionId = ViewStringId::idContactCaption,
                                                    .minWidth = 90,
                                                    .paperCaption = PaperCaption::left,
                                                    .detailsPage = 2,
                                                    .filterPage = 2,
                                                    .textRight = false,
                                                    .cellCode = EditMode::contactList});
const CKeywordsColumn kKeywords(ColumnKind::keywords, {.captionId = ViewStringId::idKeywordsCaption,
                                                       .minWidth = 90,
                                                       .paperCaption = PaperCaption::left,
                                                       .filterPage = 4,
                                                       .textRight = false});
const CCategoryIconColumn kCategoryIcon(ColumnKind::categoryIcon, {.captionId = ViewStringId::idCategoryIconCaption,
                                                                   .minWidth = 32,
                                                                   .paperCaption = PaperCaption::none,
                                                                   .detailsPage = 0,
                                                                   .filterPage = 3});
const CKeywordIconsColumn kKeywordIcons(ColumnKind::keywordIcons, {.captionId = ViewStringId::idKeywordIconsCaption,
                                                                   .minWidth = 60,
                                                                   .paperCaption = PaperCaption::none,
                                                                   .filterPage = 4});
const CCustomColumn kCustom(ColumnKind::custom, {.captionId = ViewStringId::idCustomCaption,
                                                 .minWidth = 80,
                                                 .cellCode = EditMode::customBox});

// No column: a point right of every column.
const CColumnDelegate kNoColumn(-1, {});

// In the order of the kinds' numbers.
const std::array<const CColumnDelegate*, ColumnKind::count> kDelegates = {
    &kStartDate,    &kDueDate, &kCompletedDate, &kStatus,       &kPercent,      &kPriority,
    &kCategory,     &kNote,    &kLinked,        &kItemNumber,   &kOutline,      &kCreated,
    &kDaysUntilDue, &kContact, &kKeywords,      &kCategoryIcon, &kKeywordIcons, &kCustom,
};

}  // namespace

const CColumnDelegate& GetColumnDelegate(int kind)
{
    if (kind < 0 || kind >= ColumnKind::count)
        return kNoColumn;
    return *kDelegates[static_cast<std::size_t>(kind)];
}
