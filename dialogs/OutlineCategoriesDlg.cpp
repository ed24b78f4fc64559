#include "OutlineCategoriesDlg.h"

#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "Services.h"
#include "StringTable.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace DialogsStringId;

PromptAnswer Tell(unsigned id, const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    PromptStyle style;
    style.buttons = buttons;
    style.icon = icon;
    return GetPrompt().Ask(id, text, style);
}
}  // namespace

COutlineCategoriesDlg::COutlineCategoriesDlg(QWidget* parent) : QDialog(parent), list(new QListWidget(this))
{
    setObjectName("outlineCategoriesDlg");
    setWindowTitle(tr("Outline Categories"));
    InstallHelpKey(*this, kDialogId);
    list->setObjectName("categories");
    list->setSortingEnabled(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    auto* side = new QVBoxLayout;
    const auto addButton = [this, side](const char* name, const QString& text, void (COutlineCategoriesDlg::*slot)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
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
    for (int slot = 0; slot < categories.GetCount(); ++slot)
        if (slot != skipSlot && categories.GetName(slot) == name)
            return true;
    return false;
}

void COutlineCategoriesDlg::FillList(int selectSlot)
{
    list->clear();
    int last = 0;
    for (int slot = 1; slot < categories.GetCount(); ++slot)
        if (!categories.GetName(slot).empty())
            last = slot;
    for (int slot = 1; slot <= last; ++slot) {
        auto* row = new QListWidgetItem(QString::fromStdString(categories.GetName(slot)), list);
        row->setData(Qt::UserRole, slot);
    }
    list->sortItems();
    QListWidgetItem* chosen = list->count() > 0 ? list->item(0) : nullptr;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == selectSlot)
            chosen = list->item(row);
    if (chosen != nullptr)
        list->setCurrentItem(chosen);
}

int COutlineCategoriesDlg::SelectedSlot() const
{
    const QListWidgetItem* row = list->currentItem();
    return row == nullptr ? -1 : row->data(Qt::UserRole).toInt();
}

bool COutlineCategoriesDlg::AskName(std::string& name)
{
    if (nameAsker)
        return nameAsker(this, name);
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Category Name"), tr("&Name:"), QLineEdit::Normal,
                                               QString::fromStdString(name), &ok);
    name = text.toStdString();
    return ok;
}

void COutlineCategoriesDlg::OnNew()
{
    // Slot 0 stands for "no category" and is never handed out.
    const int slot = categories.FindFreeSlot(1);
    if (slot < 0) {
        Tell(idTooManyCategories, LoadString(idTooManyCategories), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    std::string name;
    if (!AskName(name) || name.empty())
        return;
    if (IsNameTaken(name, -1)) {
        Tell(idCategoryNameInUse, FormatStringId(idCategoryNameInUse, name.c_str()), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    categories.SetName(slot, name, true);
    FillList(slot);
}

void COutlineCategoriesDlg::OnRename()
{
    const int slot = SelectedSlot();
    if (slot < 1)
        return;
    std::string name = categories.GetName(slot);
    if (!AskName(name) || name.empty())
        return;
    if (IsNameTaken(name, slot)) {
        Tell(idCategoryNameInUse, FormatStringId(idCategoryNameInUse, name.c_str()), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    categories.SetName(slot, name, true);
    FillList(slot);
}

void COutlineCategoriesDlg::OnDelete()
{
    const int slot = SelectedSlot();
    if (slot < 1)
        return;
    const std::string name = categories.GetName(slot);
    if (Tell(idAskDeleteCategory, FormatStringId(idAskDeleteCategory, name.c_str()), PromptButtons::okCancel, PromptIcon::question) !=
        PromptAnswer::ok)
        return;
    categories.SetName(slot, "", true);
    FillList();
}
