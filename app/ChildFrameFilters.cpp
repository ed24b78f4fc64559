// The outline window's filter commands: the active filter in the filter sheet, and the filter list.

#include "ChildFrame.h"

#include "CommandIds.h"
#include "DialogsStringIds.h"
#include "EditFiltersDlg.h"
#include "FilterSheet.h"
#include "OutlinerDoc.h"
#include "Services.h"

namespace {

CChildFrame::FilterDialogRunner& Runner()
{
    // One runner is shared by every outline window. While it is empty, Run shows the dialog itself
    // with exec.
    static CChildFrame::FilterDialogRunner runner;
    return runner;
}

bool Run(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void CChildFrame::SetFilterDialogRunner(FilterDialogRunner runner)
{
    Runner() = std::move(runner);
}

void CChildFrame::RegisterFilterCommands()
{
    // The command is disabled without an active filter, and the handler checks again before it
    // uses the pointer.
    OnCommand(Cmd::editActiveFilter, [this](unsigned) { OnEditActiveFilter(); },
              [this](CCmdUI& ui) { ui.Enable(doc->GetActiveFilter() != nullptr); });
    OnCommand(Cmd::editFilters, [this](unsigned) { OnEditFilters(); });
}

void CChildFrame::OnEditActiveFilter()
{
    const int index = doc->GetOutline().activeFilter;
    const CItemFilter* active = doc->GetActiveFilter();
    if (active == nullptr)
        return;
    // The sheet edits its own copy of the filter, so a cancelled dialog leaves the document's
    // filter as it was.
    CFilterSheet sheet(DialogsStringId::idEditFilterCaption, doc->GetOutline(), this, 0, index);
    sheet.filter = *active;
    SetDialogOpen(true);
    const bool ok = Run(sheet);
    SetDialogOpen(false);
    if (!ok)
        return;
    // The generation goes up only after OK and before SetFilter, so the stored filter carries a
    // number one above the copy it came from, for example 3 becomes 4.
    sheet.filter.generation += 1;
    doc->SetFilter(index, sheet.filter);
    // A new name shows in the toolbar's combo at once.
    GetMainFrame().FillFilterCombo();
}

void CChildFrame::OnEditFilters()
{
    CEditFiltersDlg dialog(*doc, this);
    dialog.OnInitDialog();
    SetDialogOpen(true);
    const bool ok = Run(dialog);
    SetDialogOpen(false);
    if (!ok)
        return;
    GetMainFrame().FillFilterCombo();
    // A negative index means no filter was chosen, so only the combo is refilled.
    if (dialog.GetChosenIndex() >= 0)
        doc->ApplyFilter(dialog.GetChosenIndex());
}
