#include "ColumnDelegate.h"

#include "Outline.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <algorithm>
#include <array>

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

namespace {

// ---- the kinds ----

class CCustomColumn : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    // The outline names its custom column itself; without a label it is named by its kind, so that no
    // header, list row or field label is left blank.
    std::string Caption(const COutline& outline) const override
    {
        return outline.customLabel.empty() ? CColumnDelegate::Caption(outline) : outline.customLabel;
    }
};

const CColumnDelegate kStartDate(ColumnKind::startDate, {.captionId = ViewStringId::idStartCaption, .minWidth = 70, .detailsPage = 1, .filterPage = 2});
const CColumnDelegate kDueDate(ColumnKind::dueDate, {.captionId = ViewStringId::idDueCaption, .minWidth = 70, .detailsPage = 1, .filterPage = 2});
const CColumnDelegate kCompletedDate(ColumnKind::completedDate,
                                     {.captionId = ViewStringId::idCompletedCaption, .minWidth = 70, .detailsPage = 1, .filterPage = 2});
const CColumnDelegate kStatus(ColumnKind::status,
                              {.captionId = ViewStringId::idStatusCaption, .minWidth = 30, .headerImage = 3, .paperCaption = PaperCaption::none});
const CColumnDelegate kPercent(ColumnKind::percent, {.captionId = ViewStringId::idPercentCaption, .minWidth = 48, .paperCaption = PaperCaption::left});
const CColumnDelegate kPriority(ColumnKind::priority, {.captionId = ViewStringId::idPriorityCaption, .minWidth = 32, .headerImage = 1,
                                                        .paperCaption = PaperCaption::centred, .paperText = "!"});
const CColumnDelegate kCategory(ColumnKind::category,
                                {.captionId = ViewStringId::idCategoryCaption, .minWidth = 50, .paperCaption = PaperCaption::left, .filterPage = 3});
const CColumnDelegate kNote(ColumnKind::note, {.captionId = ViewStringId::idNoteCaption, .minWidth = 26, .headerImage = 0,
                                                .paperCaption = PaperCaption::none, .detailsPage = 4});
const CColumnDelegate kLinked(ColumnKind::linked, {.captionId = ViewStringId::idLinkedCaption, .minWidth = 26, .headerImage = 2,
                                                    .paperCaption = PaperCaption::none, .detailsPage = 2});
const CColumnDelegate kItemNumber(ColumnKind::itemNumber, {.captionId = ViewStringId::idItemCaption, .minWidth = 40, .paperCaption = PaperCaption::left});
const CColumnDelegate kOutline(ColumnKind::outline,
                               {.captionId = ViewStringId::idOutlineCaption, .minWidth = 99, .keepsMinWidth = true, .paperCaption = PaperCaption::none});
const CColumnDelegate kCreated(ColumnKind::created, {.captionId = ViewStringId::idCreatedCaption, .minWidth = 70, .detailsPage = 1, .filterPage = 2});
const CColumnDelegate kDaysUntilDue(ColumnKind::daysUntilDue,
                                    {.captionId = ViewStringId::idDaysUntilDueCaption, .minWidth = 40, .detailsPage = 1, .filterPage = 2});
const CColumnDelegate kContact(ColumnKind::contact, {.captionId = ViewStringId::idContactCaption, .minWidth = 90, .paperCaption = PaperCaption::left,
                                                      .detailsPage = 2, .filterPage = 2});
const CColumnDelegate kKeywords(ColumnKind::keywords,
                                {.captionId = ViewStringId::idKeywordsCaption, .minWidth = 90, .paperCaption = PaperCaption::left, .filterPage = 4});
const CColumnDelegate kCategoryIcon(ColumnKind::categoryIcon, {.captionId = ViewStringId::idCategoryIconCaption, .minWidth = 32, .paperCaption = PaperCaption::none,
                                                                .detailsPage = 0, .filterPage = 3});
const CColumnDelegate kKeywordIcons(ColumnKind::keywordIcons,
                                    {.captionId = ViewStringId::idKeywordIconsCaption, .minWidth = 60, .paperCaption = PaperCaption::none, .filterPage = 4});
const CCustomColumn kCustom(ColumnKind::custom, {.captionId = ViewStringId::idCustomCaption, .minWidth = 80});

// No column: a point right of every column.
const CColumnDelegate kNoColumn(-1, {});

// In the order of the kinds' numbers.
const std::array<const CColumnDelegate*, ColumnKind::count> kDelegates = {
    &kStartDate, &kDueDate, &kCompletedDate, &kStatus,   &kPercent,      &kPriority,     &kCategory, &kNote,     &kLinked,
    &kItemNumber, &kOutline, &kCreated,      &kDaysUntilDue, &kContact, &kKeywords, &kCategoryIcon, &kKeywordIcons, &kCustom,
};

}  // namespace

const CColumnDelegate& GetColumnDelegate(int kind)
{
    if (kind < 0 || kind >= ColumnKind::count)
        return kNoColumn;
    return *kDelegates[static_cast<std::size_t>(kind)];
}
