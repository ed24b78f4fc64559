/*
 * Edits the named categories of a private copy. SetCategories takes the copy and fills the list;
 * each button passes the selected slot or the name prompt to a shared slot helper, and when that
 * reports success the list is rebuilt from the copy. OK and Cancel only close the dialog, so the
 * caller has to fetch the copy afterwards.
 */
#include "OutlineCategoriesDlg.h"

#include "CategorySlotList.h"
#include "DialogHelp.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

COutlineCategoriesDlg::COutlineCategoriesDlg(QWidget* parent) : QDialog(parent), list(new QListWidget(this))
{
    setObjectName("outlineCategoriesDlg");
    setWindowTitle(tr("Outline Categories"));
    InstallHelpKey(*this, kDialogId);
    list->setObjectName("categories");
    // Sorting separates row numbers from slot numbers, so the slot has to be read through
    // SelectedSlot and not from the row.
    list->setSortingEnabled(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    auto* side = new QVBoxLayout;
    const auto addButton = [this, side](const char* name, const QString& text, void (COutlineCategoriesDlg::*slot)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        // Push buttons in a dialog are auto-default, so without this Enter could open a name
        // prompt instead of pressing OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        side->addWidget(button);
    };
    addButton("new", tr("&New..."), &COutlineCategoriesDlg::OnNew);
    addButton("rename", tr("&Rename..."), &COutlineCategoriesDlg::OnRename);
    addButton("delete", tr("&Delete..."), &COutlineCategoriesDlg::OnDelete);
    side->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    layout->addLayout(side);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnRename(); });
}

void COutlineCategoriesDlg::SetCategories(const CCategoryList& source)
{
    categories = source;
    FillList();
}

bool COutlineCategoriesDlg::IsNameTaken(const std::string& name, int skipSlot) const
{
    return categories.FindByName(name, skipSlot) != -1;
}

void COutlineCategoriesDlg::FillList(int selectSlot)
{
    FillCategorySlotList(*list, categories, selectSlot, true);
}

int COutlineCategoriesDlg::SelectedSlot() const
{
    return SelectedCategorySlot(*list);
}

bool COutlineCategoriesDlg::AskName(std::string& name)
{
    if (nameAsker)
        return nameAsker(this, name);
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Category Name"), tr("&Name:"), QLineEdit::Normal,
                                               QString::fromStdString(name), &ok);
    // A cancelled prompt returns a null string, so name is emptied here as well. Callers must test
    // the result before using the name.
    name = text.toStdString();
    return ok;
}

void COutlineCategoriesDlg::OnNew()
{
    // Slot 0 stands for "no category" and is never handed out.
    const int slot = NewCategorySlot(categories, [this](std::string& name) { return AskName(name) && !name.empty(); });
    if (slot >= 0)
        FillList(slot);
}

void COutlineCategoriesDlg::OnRename()
{
    const int slot = SelectedSlot();
    // Refilling with the same slot keeps the renamed category selected even when its new name
    // sorts to another row.
    if (RenameCategorySlot(categories, slot, [this](std::string& name) { return AskName(name) && !name.empty(); }))
        FillList(slot);
}

void COutlineCategoriesDlg::OnDelete()
{
    if (DeleteCategorySlot(categories, SelectedSlot()))
        FillList();
}
