#include "ViewDialogs.h"

#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "SortDlg.h"

void InstallViewDialogs(COutlinerView& view, COutlinerDoc& doc)
{
    (void)doc;
    COutlinerView* owner = &view;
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
}
