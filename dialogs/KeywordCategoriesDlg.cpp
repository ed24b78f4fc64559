#include "KeywordCategoriesDlg.h"

#include "CategoryNameDlg.h"
#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "Keywords.h"
#include "ModalRunner.h"
#include "Services.h"
#include "StringTable.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned kDeleteQuestion = DialogsStringId::idAskDeleteCategory;
constexpr unsigned kTooManyCategories = DialogsStringId::idTooManyCategories;
constexpr unsigned kNameInUse = DialogsStringId::idCategoryNameInUse;

PromptAnswer Tell(unsigned id, const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    return GetPrompt().Ask(id, text, PromptStyle{buttons, icon, 0});
}

}  // namespace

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
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnRename(); });
    InstallHelpKey(*this, kDialogId);
}

void CKeywordCategoriesDlg::OnInitDialog()
{
    initialised = true;
    changed = false;
    working = db.GetCategories();
    FillList();
}

int CKeywordCategoriesDlg::exec()
{
    if (!initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CKeywordCategoriesDlg::FillList(int selectSlot)
{
    list->clear();
    for (int slot = 1; slot < working.GetCount(); ++slot) {
        if (working.GetName(slot).empty())
            continue;
        // Plain text: a name is shown as it is, "&" and all.
        auto* row = new QListWidgetItem(QString::fromStdString(working.GetName(slot)), list);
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

void CKeywordCategoriesDlg::SelectSlot(int slot)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == slot)
            list->setCurrentRow(row);
}

int CKeywordCategoriesDlg::SelectedSlot() const
{
    const QListWidgetItem* row = list->currentItem();
    return row == nullptr ? -1 : row->data(Qt::UserRole).toInt();
}

bool CKeywordCategoriesDlg::IsNameTaken(const std::string& name, int skipSlot) const
{
    return working.FindByName(name, skipSlot) != -1;
}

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
    const int slot = working.FindFreeSlot(1);
    if (slot < 0) {
        Tell(kTooManyCategories, LoadString(kTooManyCategories), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    std::string name;
    if (!AskName(name))
        return;
    if (IsNameTaken(name, -1)) {
        Tell(kNameInUse, FormatStringId(kNameInUse, name.c_str()), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    working.SetName(slot, name, true);
    changed = true;
    FillList(slot);
}

void CKeywordCategoriesDlg::OnRename()
{
    const int slot = SelectedSlot();
    if (slot < 1)
        return;
    std::string name = working.GetName(slot);
    if (!AskName(name))
        return;
    if (IsNameTaken(name, slot)) {
        Tell(kNameInUse, FormatStringId(kNameInUse, name.c_str()), PromptButtons::ok, PromptIcon::warning);
        return;
    }
    working.SetName(slot, name, true);
    changed = true;
    FillList(slot);
}

void CKeywordCategoriesDlg::OnDelete()
{
    const int slot = SelectedSlot();
    if (slot < 1)
        return;
    const std::string name = working.GetName(slot);
    if (Tell(kDeleteQuestion, FormatStringId(kDeleteQuestion, name.c_str()), PromptButtons::okCancel,
             PromptIcon::question) != PromptAnswer::ok)
        return;
    working.SetName(slot, "", true);
    changed = true;
    FillList();
}

void CKeywordCategoriesDlg::OnOK()
{
    if (changed)
        db.SetCategories(working);
    accept();
}
