/*
 * Asks for one category name, keeping it within the byte limit and offering OK only while it is
 * usable. Each text change goes through OnTextEdited, which trims the text and updates the button.
 * The public name changes only in accept, so after a cancel it still holds the initial value.
 */
#include "CategoryNameDlg.h"

#include "CodePage.h"
#include "ViewFonts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CCategoryNameDlg::CCategoryNameDlg(QWidget* parent, const std::string& initial) : QDialog(parent), name(initial)
{
    setWindowTitle(tr("Enter Category Name"));
    setObjectName("categoryNameDlg");
    edit = new QLineEdit(this);
    edit->setObjectName("name");
    edit->setText(AnsiToQString(CutOnCharBoundary(initial, kMaxLength)));
    edit->selectAll();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCategoryNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QLineEdit::textChanged, this, &CCategoryNameDlg::OnTextEdited);
    // The signal was connected after the initial text was set, so the OK button's first state has
    // to be worked out here.
    OnTextEdited();
}

bool CCategoryNameDlg::IsUsableName(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
}

void CCategoryNameDlg::OnTextEdited()
{
    // The limit counts bytes of the stored text; what is typed or pasted past it is cut at a whole character.
    const std::string typed = QStringToAnsi(edit->text());
    if (typed.size() > kMaxLength) {
        // Without the blocker setText would emit textChanged and enter this method again. setText
        // also moves the caret to the end, so its position is saved and limited to the new length:
        // 18 becomes 15 for single-byte text.
        const QSignalBlocker block(edit);
        const int caret = edit->cursorPosition();
        edit->setText(AnsiToQString(CutOnCharBoundary(typed, kMaxLength)));
        edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
    }
    buttons->button(QDialogButtonBox::Ok)->setEnabled(CanAccept());
}

bool CCategoryNameDlg::CanAccept() const
{
    return IsUsableName(QStringToAnsi(edit->text()));
}

void CCategoryNameDlg::accept()
{
    // accept can be called without the button, whose disabled state stops clicks only.
    if (!CanAccept())
        return;
    name = QStringToAnsi(edit->text());
    QDialog::accept();
}
