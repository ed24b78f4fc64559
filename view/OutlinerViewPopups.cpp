// The grid's popups: hovering over the Linked, Note, Category Icon and Keyword Icons columns shows the
// link's target, the note, the category name or the keywords; dragging a task's status shows the
// percent being set. A note popup stays away from its row for a second after it closed.

#include "OutlinerView.h"

#include "AppFonts.h"
#include "AppSettings.h"
#include "GridHost.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "ViewStringIds.h"

#include <QCursor>

#include <chrono>

namespace {

using namespace ViewStringId;

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int32_t LinkTagOf(std::uint32_t linkId)
{
    const CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    return config != nullptr ? config->linkTags.FindTagIdByTarget(linkId) : -1;
}

}  // namespace

std::string COutlinerView::LinkPopupText(std::uint32_t link)
{
    const std::uint32_t id = GetLinkId(link);
    switch (GetLinkKind(link)) {
    case 0: {
        if (id == kPendingTodoLink)
            return LoadString(idTodoLinkNew);
        const std::int32_t tag = LinkTagOf(id);
        return tag != -1 ? FormatStringId(idTodoLinkTag, tag) : LoadString(idTodoLink);
    }
    case 1: {
        const std::string name = GetOutlinerApp().GetOutlineInfo().GetNameById(id, false);
        return name.empty() ? LoadString(idUnknownOutline) : name;
    }
    case 2: {
        const std::int32_t tag = LinkTagOf(id);
        return tag != -1 ? FormatStringId(idCalendarLinkTag, tag) : LoadString(idCalendarLink);
    }
    default:
        return {};
    }
}

void COutlinerView::UpdateHoverPopup(const CGridHit& hit, const QPoint& point)
{
    const int rowLine = layout.FirstLineOfItem(hit.item);
    // An open popup ends when the pointer leaves its row or its column kind.
    if (editMode >= EditMode::linkPopup && editMode <= EditMode::keywordsPopup) {
        const int kinds[] = {ColumnKind::linked, ColumnKind::note, ColumnKind::categoryIcon, ColumnKind::keywordIcons};
        const int kind = kinds[editMode - EditMode::linkPopup];
        const int line = editMode == EditMode::notePopup ? noteLine : popupLine;
        if (hit.kind == kind && rowLine == line)
            return;
        CommitCell();
        return;
    }
    if (editMode != EditMode::caret || !active || hit.zone == HitZone::continuation || !hit.firstLineOfRow)
        return;
    const COutlineItem* item = doc.GetItemOrNull(hit.item);
    if (item == nullptr)
        return;
    const bool iconTips = GetAppSettings().GetShowIconTooltips();
    std::string text;
    int code = EditMode::caret;
    switch (hit.kind) {
    case ColumnKind::linked:
        if (item->GetLink() != kNoLink) {
            text = LinkPopupText(item->GetLink());
            code = EditMode::linkPopup;
        }
        break;
    case ColumnKind::note:
        if (!item->GetNote().empty() && !modalOpen && !(rowLine == noteLine && NowMs() <= noteQuietUntil)) {
            text = LoadString(idNotePrefix) + item->GetNote();
            code = EditMode::notePopup;
        }
        break;
    case ColumnKind::categoryIcon:
        if (iconTips) {
            const CCategoryList& categories = doc.outline.items.GetCategories();
            const int slot = item->GetCategory() >= 0 && item->GetCategory() < categories.GetCount() ? item->GetCategory() : 0;
            text = categories.GetName(slot);
            code = EditMode::categoryPopup;
        }
        break;
    case ColumnKind::keywordIcons:
        if (iconTips && !item->GetKeywords().empty()) {
            text = item->GetKeywords();
            code = EditMode::keywordsPopup;
        }
        break;
    default:
        break;
    }
    if (code == EditMode::caret)
        return;
    // Below the pointer by half a cursor's height.
    const QPoint global = viewport()->mapToGlobal(point + QPoint(0, 16));
    if (code == EditMode::notePopup) {
        CPopupNote& popup = GetPopupNote(GetGridHost().PopupParent(this));
        QPoint at = global;
        if (QWidget* parent = popup.parentWidget()) {
            const QPoint local = parent->mapFromGlobal(global);
            if (local.x() + CPopupNote::maxWidth >= parent->width())
                at.rx() -= CPopupNote::maxWidth;
        }
        popup.ShowAt(text, MakeQFont(GetAppFonts().GetNotesFont()), at);
        noteLine = rowLine;
    } else {
        GetPopupName(GetGridHost().PopupParent(this)).ShowAt(text, measurer.GetFont(), global);
        popupLine = rowLine;
    }
    editMode = code;
}

void COutlinerView::OpenPercentPopup(int x, int y, int percent)
{
    ClosePercentPopup();
    percentPopup = new CPercentagePopupDlg();
    percentPopup->position = QPoint(x, y);
    percentPopup->SetValue(percent);
    percentPopup->Open(viewport());
}

void COutlinerView::ClosePercentPopup()
{
    delete percentPopup;
    percentPopup = nullptr;
}
