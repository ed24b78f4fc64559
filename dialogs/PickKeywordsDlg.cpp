/*
 * Fills a list box from a keyword database, optionally narrowed to one category, and lets the user
 * pick, add, edit and delete keywords there. Rows carry their record's index in the database, and
 * the handlers turn selected rows back into records through it. Such indexes go stale when records
 * come or go, so the add, edit and delete handlers refill the list after a change. Both OnOK and
 * reject pass through SaveIfChanged, which compares the database's generation with the one noted
 * at construction. OnInitDialog must run before the rows are used; exec calls it if nobody has.
 */
#include "PickKeywordsDlg.h"

#include "CategoryMenu.h"
#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "IconListBox.h"
#include "Markup.h"
#include "ModalRunner.h"
#include "NewKeywordDlg.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "UpdateHints.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned kAll = DialogsStringId::idAllCategories;
constexpr unsigned kEditKeywordCaption = DialogsStringId::idEditKeywordCaption;
constexpr unsigned kDeleteQuestion = DialogsStringId::idAskDeleteKeywords;
constexpr unsigned kCannotSave = DialogsStringId::idKeywordListNotSaved;

}  // namespace

// The database is held by reference, so it must outlive the dialog.
CPickKeywordsDlg::CPickKeywordsDlg(CKeywordDb& db, QWidget* parent)
    : QDialog(parent), db(db), openedGeneration(db.GetGeneration())
{
    setObjectName("pickKeywordsDlg");
    setWindowTitle(tr("Select Keywords"));
    auto* categoryLabel = new QLabel(tr("&Category:"), this);
    categoryCombo = new QComboBox(this);
    categoryCombo->setObjectName("category");
    categoryLabel->setBuddy(categoryCombo);
    list = new CIconListBox(this);
    list->setObjectName("keywords");
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    replaceBox = new QCheckBox(tr("&Replace current keywords with selection"), this);
    replaceBox->setObjectName("replace");
    const auto addButton = [this](const char* name, const QString& text, void (CPickKeywordsDlg::*slot)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // these instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    newButton = addButton("newKeyword", tr("&New Keyword"), &CPickKeywordsDlg::OnNewKeyword);
    editButton = addButton("editKeyword", tr("&Edit Keyword"), &CPickKeywordsDlg::OnEditKeyword);
    deleteButton = addButton("deleteKeywords", tr("&Delete Keyword(s)"), &CPickKeywordsDlg::OnDeleteKeywords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    cancelButton = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPickKeywordsDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPickKeywordsDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(categoryLabel, 0, 0);
    layout->addWidget(categoryCombo, 1, 0);
    layout->addWidget(list, 2, 0, 5, 1);
    layout->addWidget(replaceBox, 7, 0);
    layout->addWidget(buttons, 1, 1, 2, 1);
    layout->addWidget(newButton, 3, 1);
    layout->addWidget(editButton, 4, 1);
    layout->addWidget(deleteButton, 5, 1);
    layout->setRowStretch(6, 1);
    resize(420, 380);

    // activated fires for the user's choice only, not for setCurrentIndex, so code that sets the
    // index has to refill the list itself.
    connect(categoryCombo, &QComboBox::activated, this, [this] { OnCategoryChanged(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    InstallHelpKey(*this, kDialogId);
}

void CPickKeywordsDlg::OnInitDialog()
{
    // Keeps exec from filling the controls again, which would drop a category or selection set
    // after a direct call.
    initialised = true;
    if (!caption.isEmpty())
        setWindowTitle(caption);
    cancelButton->setVisible(!listEditor);
    replaceBox->setVisible(!listEditor);
    replaceBox->setChecked(replace);
    FillCategories();
    categoryCombo->setCurrentIndex(0);
    FillList();
}

int CPickKeywordsDlg::exec()
{
    if (!initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CPickKeywordsDlg::FillCategories()
{
    categoryCombo->clear();
    AddCategoryEntries(*categoryCombo, db.GetCategories());
    // Placed in front so that index 0 is "All", which OnInitDialog and Refill rely on; its data -1
    // is what FillList takes as no filter.
    categoryCombo->insertItem(0, QString::fromStdString(LoadString(kAll)), -1);
}

int CPickKeywordsDlg::ChosenSlot() const
{
    const int index = categoryCombo->currentIndex();
    // With no current entry itemData would be invalid and toInt would give 0, a slot of its own,
    // hence the explicit -1.
    return index < 0 ? -1 : categoryCombo->itemData(index).toInt();
}

bool CPickKeywordsDlg::ChooseCategory(int slot)
{
    const int index = categoryCombo->findData(slot);
    if (index < 0)
        return false;
    categoryCombo->setCurrentIndex(index);
    OnCategoryChanged();
    return true;
}

// Rebuilds the rows for the chosen slot. With slot 2 chosen only records of category 2 appear, by
// bare name; under "All" a record "Budget" in a category "Work" reads "Budget : Work", while one
// in slot 0 gets no suffix.
void CPickKeywordsDlg::FillList(int selectRecord)
{
    const int chosen = ChosenSlot();
    const CCategoryList& categories = db.GetCategories();
    list->setUpdatesEnabled(false);
    list->ResetContent();
    for (int i = 0; i < db.GetKeywordCount(); ++i) {
        const CKeywordRec& record = db.GetKeyword(i);
        if (chosen != -1 && record.category != chosen)
            continue;
        std::string text = DoubleAmpersands(record.name);
        if (chosen == -1 && record.category != 0) {
            // A slot beyond the list reads as slot 0's name.
            const std::string& category = categories.GetName(record.category);
            if (!category.empty())
                text += " : " + DoubleAmpersands(category);
        }
        const int row = list->AppendString(text, record.icon, i);
        // The default -1 matches no record, and a record the filter skipped never gets here, so in
        // both cases no row is selected.
        if (i == selectRecord) {
            list->setCurrentRow(row);
            list->item(row)->setSelected(true);
        }
    }
    list->setUpdatesEnabled(true);
}

void CPickKeywordsDlg::OnCategoryChanged()
{
    FillList();
}

std::vector<int> CPickKeywordsDlg::SelectedRecords() const
{
    std::vector<int> records;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            records.push_back(list->GetItemData(row));
    return records;
}

void CPickKeywordsDlg::SelectRecords(const std::vector<int>& records)
{
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row)
        if (std::find(records.begin(), records.end(), list->GetItemData(row)) != records.end())
            list->item(row)->setSelected(true);
}

void CPickKeywordsDlg::Refill(const QString& categoryText, int selectRecord)
{
    FillCategories();
    // Looked up by text, since the combo has just been rebuilt and the old index may point at
    // another entry. The index must be set before FillList, which reads the chosen slot from it.
    const int index = categoryCombo->findText(categoryText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    categoryCombo->setCurrentIndex(index < 0 ? 0 : index);
    FillList(selectRecord);
}

void CPickKeywordsDlg::OnNewKeyword()
{
    const QString categoryText = categoryCombo->currentText();
    CNewKeywordDlg dialog(db, this);
    // The category the list shows, as a slot ("All": none).
    dialog.category = std::max(ChosenSlot(), 0);
    dialog.OnInitDialog();
    // Stays -1 after Cancel or an empty name, so the refill then selects nothing.
    int added = -1;
    if (RunModal(dialog) == QDialog::Accepted && !dialog.text.empty()) {
        const CKeywordRec record(dialog.text, static_cast<std::uint16_t>(dialog.category), dialog.iconId);
        // The same name in the same category is there already: it is not listed twice.
        if (db.FindRecord(record) == -1)
            db.InsertSorted(record);
        // Searched again after the insertion, because sorting decides where the record lands; for
        // a duplicate this finds the existing one, and its row is selected instead.
        added = db.FindRecord(record);
    }
    Refill(categoryText, added);
}

void CPickKeywordsDlg::OnEditKeyword()
{
    const std::vector<int> selected = SelectedRecords();
    if (selected.empty())
        return;
    // Only the topmost selected row is edited, however many are selected.
    const int index = selected.front();
    if (index < 0 || index >= db.GetKeywordCount())
        return;
    const QString categoryText = categoryCombo->currentText();
    // A copy, so that the old icon can still be compared once SetKeyword has replaced the record.
    const CKeywordRec before = db.GetKeyword(index);
    CNewKeywordDlg dialog(db, this);
    dialog.text = before.name;
    dialog.category = before.category;
    dialog.iconId = before.icon;
    dialog.caption = QString::fromStdString(LoadString(kEditKeywordCaption));
    dialog.OnInitDialog();
    if (RunModal(dialog) == QDialog::Accepted) {
        db.SetKeyword(index, CKeywordRec(dialog.text, static_cast<std::uint16_t>(dialog.category), dialog.iconId));
        // Keyword icons are drawn in every open outline.
        if (dialog.iconId != before.icon)
            GetOutlinerApp().UpdateAllDocuments(UpdateHint::keywordDbChanged);
    }
    Refill(categoryText, index);
}

void CPickKeywordsDlg::OnDeleteKeywords()
{
    const std::vector<int> selected = SelectedRecords();
    if (selected.empty())
        return;
    if (GetPrompt().Ask(kDeleteQuestion, LoadString(kDeleteQuestion),
                        PromptStyle{PromptButtons::yesNo, PromptIcon::question, 0}) != PromptAnswer::yes)
        return;
    // The records are copied out before any is removed, because indexes shift: with 3 and 5
    // selected, removing 3 would turn 5 into 4.
    std::vector<CKeywordRec> records;
    for (int index : selected)
        if (index >= 0 && index < db.GetKeywordCount())
            records.push_back(db.GetKeyword(index));
    db.RemoveKeywords(records);
    // The remaining rows need fresh indexes; the combo is left alone, so the chosen category
    // stays.
    FillList();
}

void CPickKeywordsDlg::OnOK()
{
    picked.clear();
    for (int index : SelectedRecords())
        if (index >= 0 && index < db.GetKeywordCount())
            picked.Add(db.GetKeyword(index).name);
    // In the list editor the hidden box may still be checked from the value set before exec, so
    // the result is forced to false there.
    replace = !listEditor && replaceBox->isChecked();
    SaveIfChanged();
    accept();
}

// Esc and the window's close button arrive here too, so record changes are also written when the
// list editor, which hides Cancel, is closed that way. picked and replace keep their earlier
// values.
void CPickKeywordsDlg::reject()
{
    SaveIfChanged();
    QDialog::reject();
}

void CPickKeywordsDlg::SaveIfChanged()
{
    if (db.GetGeneration() == openedGeneration)
        return;
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    // Only the user's own database lives in a file.
    if (config == nullptr || &config->keywords != &db)
        return;
    if (config->Save()) {
        // Moves the mark so that another call without new changes writes nothing. After a failed
        // write the mark stays, and a later call tries again; the dialog closes either way.
        openedGeneration = db.GetGeneration();
        return;
    }
    GetPrompt().Ask(kCannotSave, FormatStringId(kCannotSave, config->GetFilePath().c_str(), config->GetErrorText().c_str()),
                    PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
}
