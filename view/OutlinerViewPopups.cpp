// The grid's popups: hovering over a column whose kind has a popup (Linked, Note, Category Icon, Keyword
// Icons) shows the text its delegate gives (the link's target, the note, the category name or the
// keywords); dragging a task's status shows the percent being set.

#include "OutlinerView.h"

#include "AppFonts.h"
#include "GridHost.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "ViewStringIds.h"

#include <QCursor>

namespace {

using namespace ViewStringId;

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
    if (IsPopupCode(editMode)) {
        const CColumnDelegate* owner = FindColumnDelegateOfCode(editMode);
        const int line = editMode == EditMode::notePopup ? noteLine : popupLine;
        if (owner != nullptr && hit.kind == owner->kind && rowLine == line)
            return;
        CommitCell();
        return;
    }
    if (editMode != EditMode::caret || !active || hit.zone == HitZone::continuation || !hit.firstLineOfRow)
        return;
    const COutlineItem* item = doc.GetItemOrNull(hit.item);
    if (item == nullptr)
        return;
    const CColumnDelegate& column = GetColumnDelegate(hit.kind);
    std::string text;
    if (column.popupCode < 0 || !column.PopupText(*this, *item, rowLine, text))
        return;
    const int code = column.popupCode;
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
