/*
 * Lists the outline's filters and lets the user edit, add, duplicate, delete and import them or
 * choose one to use. There is no working copy: each confirmed change goes straight to the
 * document, and closing the dialog does not take it back. Rows are sorted by name and carry the
 * filter's index in the outline, which SelectedIndex reads. Changes can shift those indexes, so
 * each handler that alters the filters calls FillList afterwards. The result is left in
 * chosenIndex.
 */
#include "EditFiltersDlg.h"

#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "FilterSheet.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "StringTable.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int kIndexRole = Qt::UserRole;

std::string ChooseOutline(QWidget* parent, const std::string& folder)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString::fromStdString(LoadString(DialogsStringId::idImportFiltersCaption)),
                                                      QString::fromStdString(folder),
                                                      QObject::tr("Tarvik Outlines (*.otl *.OTL)"));
    // A cancelled file dialog gives an empty string, which OnImport takes as nothing to do.
    return path.toStdString();
}

}  // namespace

CEditFiltersDlg::CEditFiltersDlg(COutlinerDoc& doc, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle(tr("Filters"));
    InstallHelpKey(*this, kDialogId);
    auto* layout = new QHBoxLayout(this);
    list = new QListWidget(this);
    layout->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    useButton = new QPushButton(tr("&Use Filter"), this);
    useButton->setDefault(true);
    doneButton = new QPushButton(tr("D&one"), this);
    editButton = new QPushButton(tr("&Edit..."), this);
    duplicateButton = new QPushButton(tr("Dupli&cate..."), this);
    deleteButton = new QPushButton(tr("&Delete"), this);
    newButton = new QPushButton(tr("&New..."), this);
    importButton = new QPushButton(tr("&Import..."), this);
    for (QPushButton* button :
         {useButton, doneButton, editButton, duplicateButton, deleteButton, newButton, importButton})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(list, &QListWidget::itemDoubleClicked, this, &CEditFiltersDlg::OnUseFilter);
    connect(useButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnUseFilter);
    connect(doneButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnDone);
    connect(editButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnEdit);
    connect(duplicateButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnDuplicate);
    connect(deleteButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnDelete);
    connect(newButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnNew);
    connect(importButton, &QPushButton::clicked, this, &CEditFiltersDlg::OnImport);
}

void CEditFiltersDlg::OnInitDialog()
{
    FillList(doc.GetActiveFilterName());
}

int CEditFiltersDlg::exec()
{
    // The list is filled before the modal loop starts, so each run shows the filters the document
    // has at that moment.
    OnInitDialog();
    return QDialog::exec();
}

void CEditFiltersDlg::FillList(const std::string& select)
{
    list->clear();
    const CItemFilterList& filters = doc.GetOutline().filters;
    int selectRow = -1;
    // Sorted by name like the outline's list, which a rename in place leaves out of order until the
    // next insertion.
    std::vector<int> order(static_cast<std::size_t>(filters.GetCount()));
    std::iota(order.begin(), order.end(), 0);
    // Only the index list is sorted, the outline's own order stays. Filters Work (0) and Home (1)
    // give the order 1, 0, so row 0 carries index 1. Equal names keep the order of their indexes.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return filters[a].name < filters[b].name; });
    for (int i : order) {
        // Names are shown as stored, never as markup.
        auto* item = new QListWidgetItem(QString::fromStdString(filters[i].name));
        item->setData(kIndexRole, i);
        list->addItem(item);
    }
    for (int row = 0; row < list->count(); ++row) {
        const int index = list->item(row)->data(kIndexRole).toInt();
        // An empty name selects the first row. Otherwise the first row with that name wins, and if
        // there is none, or the list is empty, selectRow stays -1 and nothing is selected.
        if (select.empty() ? row == 0 : filters[index].name == select) {
            selectRow = row;
            break;
        }
    }
    list->setCurrentRow(selectRow);
    if (selectRow < 0)
        list->clearSelection();
}

int CEditFiltersDlg::SelectedIndex() const
{
    const QListWidgetItem* item = list->currentItem();
    // The current item need not be selected, so both are checked before a handler acts on it.
    if (item == nullptr || !item->isSelected())
        return -1;
    const int index = item->data(kIndexRole).toInt();
    // The index is checked against the document's present count, since a row keeps the number it
    // got when the list was filled.
    return index >= 0 && index < doc.GetOutline().filters.GetCount() ? index : -1;
}

// A sheetRunner, when set, replaces the modal sheet; true means the sheet's filter is to be taken
// over.
bool CEditFiltersDlg::RunSheet(CFilterSheet& sheet)
{
    if (sheetRunner)
        return sheetRunner(sheet);
    return sheet.exec() == QDialog::Accepted;
}

void CEditFiltersDlg::OnUseFilter()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // Both this and OnDone close with accept, so the caller tells them apart by chosenIndex: an
    // index here, -1 there. It is set before accept, which ends the dialog.
    chosenIndex = index;
    accept();
}

void CEditFiltersDlg::OnDone()
{
    chosenIndex = -1;
    accept();
}

void CEditFiltersDlg::OnEdit()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    CFilterSheet sheet(DialogsStringId::idEditFilterCaption, doc.GetOutline(), this, 0, index);
    // The sheet edits a copy, so cancelling leaves the document's filter as it was.
    sheet.filter = doc.GetOutline().filters[index];
    if (!RunSheet(sheet))
        return;
    // Each accepted edit raises the generation by one, say from 3 to 4, before the filter is
    // stored.
    sheet.filter.generation += 1;
    doc.SetFilter(index, sheet.filter);
    // A rename can move the row, so the filter is found again by its new name.
    FillList(sheet.filter.name);
}

void CEditFiltersDlg::OnNew()
{
    // Nothing is assigned to the sheet's filter, so it starts from the sheet's own initial one.
    CFilterSheet sheet(DialogsStringId::idDefineFilterCaption, doc.GetOutline(), this);
    if (!RunSheet(sheet))
        return;
    doc.AddFilter(sheet.filter);
    FillList(sheet.filter.name);
}

void CEditFiltersDlg::OnDuplicate()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    CFilterSheet sheet(DialogsStringId::idDefineFilterCaption, doc.GetOutline(), this);
    sheet.filter = doc.GetOutline().filters[index];
    // A filter named Open is offered as "Open - Copy"; the user can still change the name in the
    // sheet.
    sheet.filter.name += " - Copy";
    // The copy starts its own life: the generation begins at 1 again, the original name is dropped
    // and the filter is marked new, so it does not pass for the one it was copied from.
    sheet.filter.generation = 1;
    sheet.filter.originalName.clear();
    sheet.filter.isNew = true;
    if (!RunSheet(sheet))
        return;
    doc.AddFilter(sheet.filter);
    FillList(sheet.filter.name);
}

void CEditFiltersDlg::OnDelete()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const PromptStyle style{PromptButtons::yesNo, PromptIcon::question, 0};
    // Any answer other than yes keeps the filter.
    if (GetPrompt().Ask(DialogsStringId::idAskDeleteFilter, LoadString(DialogsStringId::idAskDeleteFilter), style) != PromptAnswer::yes)
        return;
    doc.DeleteFilter(index);
    // The deleted name is gone, so the empty name selects the first remaining row, if there is
    // one.
    FillList(std::string());
}

void CEditFiltersDlg::OnImport()
{
    const std::string& own = doc.GetPathName();
    const std::size_t slash = own.rfind('/');
    // The file dialog starts in the outline's own folder: docs/plan.otl gives docs. A path without
    // a slash gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : own.substr(0, slash);
    const std::string path = fileChooser ? fileChooser(this, folder) : ChooseOutline(this, folder);
    if (path.empty())
        return;
    std::string error;
    // On failure the reason is shown and the list is not rebuilt, so the selection stays.
    if (!doc.ImportFiltersFromFile(path, &error)) {
        GetPrompt().Ask(DialogsStringId::idImportFiltersFailed, FormatStringId(DialogsStringId::idImportFiltersFailed, path.c_str(), error.c_str()),
                        PromptStyle{PromptButtons::ok, PromptIcon::error, 0});
        return;
    }
    FillList(std::string());
}
