/*
 * Edits one keyword's name, category and icon in fields that the caller fills in before the dialog
 * runs and reads after it is accepted. OnInitDialog copies text and category into the controls,
 * and OnOK checks the name and copies them back. The icon takes another path: OnChangeIcon writes
 * iconId at once and the preview paints straight from it. Category edits go to the keyword
 * database through a nested dialog, so cancelling this one does not undo them.
 */
#include "NewKeywordDlg.h"

#include "CategoryMenu.h"
#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "IconListBox.h"
#include "KeywordCategoriesDlg.h"
#include "Keywords.h"
#include "ModalRunner.h"
#include "PalmBitmap.h"
#include "SelectIconDlg.h"
#include "Services.h"
#include "StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kBadName = DialogsStringId::idBadKeywordName;

// The icon preview: the window colour, the icon and a sunken edge.
class CIconPreview : public QFrame {
public:
    // Keeps a reference, not a copy: after a change of the dialog's iconId an update() is enough
    // to show the new icon. The int must outlive the preview, so a temporary must not be passed.
    CIconPreview(QWidget* parent, const int& iconId) : QFrame(parent), iconId(iconId)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QFrame::paintEvent opens its own; Qt allows
            // only one active painter on a widget at a time.
            QPainter painter(this);
            const QColor window = palette().color(QPalette::Base);
            painter.fillRect(contentsRect(), window);
            PaintDbIcon(painter, GetDialogIconDb(), iconId, window, contentsRect());
        }
        QFrame::paintEvent(event);
    }

private:
    const int& iconId;
};

}  // namespace

// Scans the UTF-8 bytes and refuses the '|' character, control characters and names without
// anything but spaces. The empty name fails too, because blank is never cleared. "to do" passes,
// "a|b" and "  " do not.
bool CNewKeywordDlg::IsValidName(const std::string& name)
{
    bool blank = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Past the end 0 stands in for the missing byte, which matches none of the sequences
        // tested below, so a name cut off after 0xC2 is not read beyond its end.
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        const auto third = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 2]) : 0;
        if (name[i] == '|' || byte < 0x20 || byte == 0x7F)
            return false;
        // The C1 controls (U+0080 to U+009F) and the line and paragraph separators (U+2028, U+2029).
        if ((byte == 0xC2 && next >= 0x80 && next <= 0x9F) || (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)))
            return false;
        if (name[i] != ' ')
            blank = false;
    }
    return !blank;
}

CNewKeywordDlg::CNewKeywordDlg(CKeywordDb& db, QWidget* parent) : QDialog(parent), db(db)
{
    setObjectName("newKeywordDlg");
    setWindowTitle(tr("New Keyword"));
    textEdit = new QLineEdit(this);
    textEdit->setObjectName("keyword");
    categoryCombo = new QComboBox(this);
    categoryCombo->setObjectName("category");
    categoryCombo->setMinimumContentsLength(15);
    categoriesButton = new QPushButton(tr("&Edit Categories"), this);
    categoriesButton->setObjectName("editCategories");
    categoriesButton->setAutoDefault(false);
    iconPreview = new CIconPreview(this, iconId);
    iconPreview->setObjectName("iconPreview");
    iconButton = new QPushButton(tr("Change Icon"), this);
    iconButton->setObjectName("changeIcon");
    iconButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(tr("&Keyword:"), textEdit);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(categoryCombo, 1);
    categoryRow->addWidget(categoriesButton);
    // A label of its own: a row given as a layout gets no buddy, and its "&" would show.
    auto* categoryLabel = new QLabel(tr("&Category:"), this);
    categoryLabel->setBuddy(categoryCombo);
    form->addRow(categoryLabel, categoryRow);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(iconPreview);
    iconRow->addWidget(iconButton);
    iconRow->addStretch(1);
    form->addRow(tr("Icon:"), iconRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewKeywordDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(iconButton, &QPushButton::clicked, this, &CNewKeywordDlg::OnChangeIcon);
    connect(categoriesButton, &QPushButton::clicked, this, &CNewKeywordDlg::OnEditCategories);
    InstallHelpKey(*this, kDialogId);
}

// The caller's text, category and caption must be set before this runs; exec does not run it
// again, so later changes to them would not reach the controls.
void CNewKeywordDlg::OnInitDialog()
{
    initialised = true;
    if (!caption.isEmpty())
        setWindowTitle(caption);
    FillCategories(category);
    textEdit->setText(QString::fromStdString(text));
    iconPreview->update();
}

int CNewKeywordDlg::exec()
{
    if (!initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CNewKeywordDlg::FillCategories(int selectSlot)
{
    categoryCombo->clear();
    AddCategoryEntries(*categoryCombo, db.GetCategories());
    // findData gives -1 for a slot that has no entry, which leaves the combo without a selection;
    // SelectedSlot then reports 0.
    categoryCombo->setCurrentIndex(categoryCombo->findData(selectSlot));
}

int CNewKeywordDlg::SelectedSlot() const
{
    // No entry selected (the keyword's category is not listed, or the list is empty): no category.
    const int index = categoryCombo->currentIndex();
    return index < 0 ? 0 : categoryCombo->itemData(index).toInt();
}

void CNewKeywordDlg::OnChangeIcon()
{
    const CIconDb* icons = GetPickableDialogIconDb();
    if (icons == nullptr)
        return;
    CSelectIconDlg dialog(this, icons);
    // The picker starts on the current icon, and iconId is replaced only after it was accepted.
    dialog.iconId = iconId;
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    iconId = dialog.iconId;
    iconPreview->update();
}

// With nothing selected, the keyword's own category is remembered rather than 0. If category 5 was
// not listed and the nested dialog adds it, the refill selects it.
void CNewKeywordDlg::OnEditCategories()
{
    // What the user typed and chose so far survives the categories' refill.
    const int slot = categoryCombo->currentIndex() < 0 ? category : SelectedSlot();
    CKeywordCategoriesDlg dialog(db, this);
    // Filled here because an installed modal runner may answer without calling exec, which would
    // otherwise do it.
    dialog.OnInitDialog();
    // The result is not needed: OK has already updated the database and Cancel has left it as it
    // was, so the refill is right either way.
    RunModal(dialog);
    FillCategories(slot);
}

void CNewKeywordDlg::OnOK()
{
    // The name is checked before any field is written. A bad one leaves text and category as they
    // were and keeps the dialog open with the focus back in the edit.
    const std::string typed = textEdit->text().toStdString();
    if (!IsValidName(typed)) {
        GetPrompt().Ask(kBadName, LoadString(kBadName), PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
        textEdit->setFocus();
        return;
    }
    text = typed;
    category = SelectedSlot();
    accept();
}
