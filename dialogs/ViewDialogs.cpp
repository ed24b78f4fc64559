/*
 * Registers two callbacks on a view, one opening the sort dialog and one the filter sheet. Each
 * copies the caller's value into a dialog, runs it modally, and writes the result back and returns
 * true only on acceptance; otherwise the value stays untouched. The callbacks keep plain pointers,
 * so the view and the document must both outlive their use.
 */
#include "ViewDialogs.h"

#include "DialogsStringIds.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "FilterSheet.h"
#include "SortDlg.h"

void InstallViewDialogs(COutlinerView& view, COutlinerDoc& doc)
{
    COutlinerView* owner = &view;
    COutlinerDoc* document = &doc;
    view.SetSortDialog([owner](COutlinerView::SortChoice& choice) {
        CSortDlg dialog(owner);
        dialog.firstKey = choice.firstKey;
        dialog.firstDescending = choice.firstDescending;
        dialog.secondKey = choice.secondKey;
        dialog.secondDescending = choice.secondDescending;
        dialog.scope = choice.scope;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.firstKey = dialog.firstKey;
        choice.firstDescending = dialog.firstDescending;
        choice.secondKey = dialog.secondKey;
        choice.secondDescending = dialog.secondDescending;
        choice.scope = dialog.scope;
        return true;
    });
    // The quick filter: the view prepares the working filter and keeps its name.
    view.SetFilterSheet([owner, document](CItemFilter& filter, int startPage) {
        // Fetched on each call, so the sheet and the lookup by name use the outline's present
        // filters.
        const COutline& outline = document->GetOutline();
        CFilterSheet sheet(DialogsStringId::idEditFilterCaption, outline, owner, startPage,
                           outline.filters.FindByName(filter.name));
        sheet.filter = filter;
        if (sheet.exec() != QDialog::Accepted)
            return false;
        filter = sheet.filter;
        return true;
    });
}
