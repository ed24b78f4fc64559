/*
 * Edits a working copy of the categories and hands it back whole on OK. The button handlers change
 * the copy through the slot helpers and, when something really changed, call Changed, which sets
 * the flag OnOK checks and rebuilds the list. Rows stand for named slots only, so each handler
 * goes from the selected row to its slot through GetSelectedSlot. The name and icon dialogs sit
 * behind two hooks shared by all instances of the page.
 */
#include "EditCategoriesDlg.h"

#include "CategoryNameDlg.h"
#include "CategorySlotList.h"
#include "IconListBox.h"
#include "Markup.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "SelectIconDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The static is created on first use and shared by the whole program, so a replacement stays in
// force until it is set again.
CEditCategoriesDlg::NameAsker& NameAskerHook()
{
    static CEditCategoriesDlg::NameAsker asker;
    return asker;
}

CEditCategoriesDlg::IconPicker& IconPickerHook()
{
    static CEditCategoriesDlg::IconPicker picker;
    return picker;
}

bool AskName(QWidget* parent, std::string& name)
{
    if (NameAskerHook())
        return NameAskerHook()(parent, name);
    CCategoryNameDlg dialog(parent, name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's name is written only after OK; cancelling leaves it untouched.
    name = dialog.name;
    return true;
}

// A blank name would empty the slot and silently send its items to "Unfiled".
bool AskUsableName(QWidget* parent, std::string& name)
{
    // A blank name accepted in the dialog gives false too, so callers treat it like a cancel.
    return AskName(parent, name) && CCategoryNameDlg::IsUsableName(name);
}

bool PickIcon(QWidget* parent, int& iconId)
{
    if (IconPickerHook())
        return IconPickerHook()(parent, iconId);
    CSelectIconDlg dialog(parent);
    dialog.iconId = iconId;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    iconId = dialog.iconId;
    return true;
}

}  // namespace

void CEditCategoriesDlg::SetNameAsker(NameAsker asker)
{
    NameAskerHook() = std::move(asker);
}

void CEditCategoriesDlg::SetIconPicker(IconPicker picker)
{
    IconPickerHook() = std::move(picker);
}

CEditCategoriesDlg::CEditCategoriesDlg(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent)
    : CPropertyPage(kDialogId, tr("Categories"), parent), doc(doc), defaults(defaults)
{
    setObjectName("categoriesPage");
    list = new CIconListBox(this);
    list->setObjectName("categories");
    newButton = new QPushButton(tr("&New..."), this);
    deleteButton = new QPushButton(tr("&Delete..."), this);
    renameButton = new QPushButton(tr("&Rename..."), this);
    iconButton = new QPushButton(tr("&Icon..."), this);
    auto* side = new QVBoxLayout;
    for (QPushButton* button : {newButton, renameButton, deleteButton, iconButton})
        side->addWidget(button);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(side);
    connect(newButton, &QPushButton::clicked, this, &CEditCategoriesDlg::OnNew);
    connect(deleteButton, &QPushButton::clicked, this, &CEditCategoriesDlg::OnDelete);
    connect(renameButton, &QPushButton::clicked, this, &CEditCategoriesDlg::OnRename);
    connect(iconButton, &QPushButton::clicked, this, &CEditCategoriesDlg::OnIcon);
    connect(list, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        // A double click can also hit slot 0, for which Rename is disabled, so the button's state
        // is checked here as well.
        if (renameButton->isEnabled())
            OnRename();
    });
}

void CEditCategoriesDlg::OnInitDialog()
{
    working = CCategoryList(16);
    if (doc != nullptr) {
        const CCategoryList& categories = doc->GetOutline().items.GetCategories();
        for (int slot = 0; slot < categories.GetCount(); ++slot) {
            working.SetName(slot, categories.GetName(slot), true);
            // The icon's modified mark is carried over with the icon, so loading alone marks no
            // icon as changed.
            working.SetIcon(slot, categories.GetIcon(slot), categories.IsIconModified(slot));
        }
    } else {
        // Without a document, defaults must not be null, here and in OnOK.
        working = defaults->categories;
    }
    FillList(-1);
}

void CEditCategoriesDlg::FillList(int selectSlot)
{
    list->ResetContent();
    for (int slot = 0; slot < working.GetCount(); ++slot) {
        if (working.GetName(slot).empty())
            continue;
        const int row = list->AddString(DoubleAmpersands(working.GetName(slot)));
        // The slot travels with the row because empty slots are skipped: with slots 0, 2 and 5
        // named, row 1 stands for slot 2.
        list->SetItemData(row, slot);
        list->SetIconId(row, working.GetIcon(slot));
    }
    // The edited category stays selected; otherwise the first row.
    if (selectSlot >= 0)
        SelectSlot(selectSlot);
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);
    // Called directly as well, since currentRowChanged does not come when the current row stays
    // the same.
    EnableButtons();
}

void CEditCategoriesDlg::SelectSlot(int slot)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->GetItemData(row) == slot) {
            list->setCurrentRow(row);
            return;
        }
}

// Gives -1 for no row and also for row data outside the working list, so a result of 0 or more can
// be used as an index.
int CEditCategoriesDlg::GetSelectedSlot() const
{
    const int row = list->currentRow();
    if (row < 0 || row >= list->count())
        return -1;
    const int slot = list->GetItemData(row);
    return slot >= 0 && slot < working.GetCount() ? slot : -1;
}

void CEditCategoriesDlg::EnableButtons()
{
    const int slot = GetSelectedSlot();
    // Slot 0 and no selection (-1) both fail this test; the icon button alone accepts slot 0.
    deleteButton->setEnabled(slot > 0);
    renameButton->setEnabled(slot > 0);
    iconButton->setEnabled(slot >= 0);
}

// The common end of every successful edit. The row of selectSlot is selected again after the
// rebuild; -1 leads to the first row.
void CEditCategoriesDlg::Changed(int selectSlot)
{
    changed = true;
    SetModified();
    FillList(selectSlot);
}

void CEditCategoriesDlg::OnNew()
{
    const int slot = NewCategorySlot(working, [this](std::string& name) { return AskUsableName(this, name); }, 0);
    // A negative slot means that no category was made, so nothing is marked as changed.
    if (slot >= 0)
        Changed(slot);
}

void CEditCategoriesDlg::OnRename()
{
    const int slot = GetSelectedSlot();
    if (RenameCategorySlot(working, slot, [this](std::string& name) { return AskUsableName(this, name); }))
        Changed(slot);
}

void CEditCategoriesDlg::OnDelete()
{
    if (DeleteCategorySlot(working, GetSelectedSlot()))
        Changed(-1);
}

void CEditCategoriesDlg::OnIcon()
{
    const int slot = GetSelectedSlot();
    if (slot < 0)
        return;
    // Without an icon database there is nothing to pick from, so the picker is not opened.
    if (GetPickableDialogIconDb() == nullptr)
        return;
    int iconId = working.GetIcon(slot);
    // Picking the icon the slot already has counts as no change.
    if (!PickIcon(this, iconId) || iconId == working.GetIcon(slot))
        return;
    // The last argument marks the icon as modified, the state OnInitDialog reads back with
    // IsIconModified.
    working.SetIcon(slot, iconId, true);
    Changed(slot);
}

void CEditCategoriesDlg::OnOK()
{
    if (!changed)
        return;
    if (doc != nullptr) {
        doc->SetCategories(working);
    } else {
        defaults->categories = working;
        defaults->SaveDefaults();
    }
    // Applied: a later OK or Apply of the same visit has nothing more to hand back.
    changed = false;
}
