/*
 * Asks for a link tag number in a field that starts out with a number taken from the clipboard.
 * The constructor and GetTag share one parser, ProposeTag, so clipboard text and typed text obey
 * the same rules. A result of 0 means no usable tag: no digits at all, a number out of range, or a
 * plain 0.
 */
#include "JumpToLinkDlg.h"

#include "DialogHelp.h"
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <limits>

CJumpToLinkDlg::CJumpToLinkDlg(QWidget* parent) : QDialog(parent), tagEdit(new QLineEdit(this))
{
    setObjectName("jumpToLinkDlg");
    setWindowTitle(tr("Jump to Link"));
    InstallHelpKey(*this, kDialogId);
    tagEdit->setObjectName("tag");
    // Ten digits is the length of the largest tag, 2147483647, but 9999999999 also passes here;
    // GetTag turns it into 0.
    tagEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), tagEdit));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Link  tag number:"), tagEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    const QClipboard* clipboard = QApplication::clipboard();
    SetTag(clipboard == nullptr ? 0 : ProposeTag(clipboard->text().toStdString()));
}

unsigned CJumpToLinkDlg::GetTag() const
{
    return ProposeTag(tagEdit->text().toStdString());
}

void CJumpToLinkDlg::SetTag(unsigned tag)
{
    tagEdit->setText(QString::number(tag));
    tagEdit->selectAll();
}

unsigned CJumpToLinkDlg::ProposeTag(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] < '0' || text[i] > '9'))
        ++i;
    // Tags are signed 32-bit numbers in the link table: anything above that is no tag.
    constexpr unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<int>::max());
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Before this step value is at most 2147483647, so the product fits 64 bits however long
        // the digit run is. "id -42/7" gives 42, "2147483648" gives 0.
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > limit)
            return 0;
    }
    return static_cast<unsigned>(value);
}
