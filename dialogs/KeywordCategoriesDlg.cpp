/*
 * Edits a copy of the keyword database's categories and writes it back only on OK. OnInitDialog
 * takes the copy and fills the list; New, Rename and Delete each change the copy through a slot
 * helper, set the changed flag and refill the list from the copy. The list rows are therefore only
 * a view, and the selected row's slot number is what links a row to its category.
 */
#include "KeywordCategoriesDlg.h"

#include "CategoryNameDlg.h"
#include "CategorySlotList.h"
#include "DialogHelp.h"
#include "Keywords.h"
#include "ModalRunner.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CKeywordCategoriesDlg::CKeywordCategoriesDlg(CKeywordDb& db, QWidget* parent) : QDialog(parent), db(db)
{
    setObjectName("keywordCategoriesDlg");
    setWindowTitle(tr("Keyword Categories"));
    list = new QListWidget(this);
    list->setObjectName("categories");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    auto* side = new QVBoxLayout;
    const auto addButton = [this, side](const char* name, const QString& text, void (CKeywordCategoriesDlg::*slot)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        // Push buttons in a dialog are auto-default otherwise, and Enter could then trigger one of
        // these instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        side->addWidget(button);
        return button;
    };
    newButton = addButton("new", tr("&New..."), &CKeywordCategoriesDlg::OnNew);
    renameButton = addButton("rename", tr("&Rename..."), &CKeywordCategoriesDlg::OnRename);
    deleteButton = addButton("delete", tr("&Delete..."), &CKeywordCategoriesDlg::OnDelete);
    side->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKeywordCategoriesDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    layout->addLayout(side);
    // The clicked item is not passed on: OnRename works on the selected row, which the double
    // click has already selected.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnRename(); });
    InstallHelpKey(*this, kDialogId);
}

// A second call discards unsaved edits, since it copies the database again and clears the changed
// flag.
void CKeywordCategoriesDlg::OnInitDialog()
{
    initialised = true;
    changed = false;
    working = db.GetCategories();
    FillList();
}

int CKeywordCategoriesDlg::exec()
{
    // A caller may have run OnInitDialog itself, as CNewKeywordDlg does before RunModal; the list
    // is then not filled twice.
    if (!initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CKeywordCategoriesDlg::FillList(int selectSlot)
{
    FillCategorySlotList(*list, working, selectSlot, false);
}

void CKeywordCategoriesDlg::SelectSlot(int slot)
{
    SelectCategorySlot(*list, slot);
}

int CKeywordCategoriesDlg::SelectedSlot() const
{
    return SelectedCategorySlot(*list);
}

// The name passed in is what the dialog starts with. It may be overwritten even when the result is
// false, as with an accepted but unusable name, so callers must use it only after true.
bool CKeywordCategoriesDlg::AskName(std::string& name)
{
    CCategoryNameDlg dialog(this, name);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    name = dialog.name;
    return CCategoryNameDlg::IsUsableName(name);
}

void CKeywordCategoriesDlg::OnNew()
{
    // Slot 0 stands for "no category" and is never handed out.
    const int slot = NewCategorySlot(working, [this](std::string& name) { return AskName(name); });
    if (slot < 0)
        return;
    changed = true;
    FillList(slot);
}

void CKeywordCategoriesDlg::OnRename()
{
    const int slot = SelectedSlot();
    if (!RenameCategorySlot(working, slot, [this](std::string& name) { return AskName(name); }))
        return;
    changed = true;
    FillList(slot);
}

void CKeywordCategoriesDlg::OnDelete()
{
    if (!DeleteCategorySlot(working, SelectedSlot()))
        return;
    changed = true;
    // The deleted slot has no row to return to, so no slot is asked for here, unlike after New and
    // Rename.
    FillList();
}

void CKeywordCategoriesDlg::OnOK()
{
    // An untouched copy is not written back, so OK without edits leaves the database alone.
    if (changed)
        db.SetCategories(working);
    accept();
}
