/*
 * Asks for a name in a single edit and hands it back as UTF-8, leaving the check to
 * IsValidOutlineName, which the dialog itself does not call.
 */
#include "RenameOutlineDlg.h"

#include "DialogHelp.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CRenameOutlineDlg::CRenameOutlineDlg(QWidget* parent) : QDialog(parent), nameEdit(new QLineEdit(this))
{
    setObjectName("renameOutlineDlg");
    setWindowTitle(tr("Rename Outline"));
    InstallHelpKey(*this, kDialogId);
    nameEdit->setObjectName("name");
    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), nameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setMinimumWidth(320);
}

void CRenameOutlineDlg::SetName(const std::string& name)
{
    nameEdit->setText(QString::fromStdString(name));
    nameEdit->selectAll();
}

std::string CRenameOutlineDlg::GetName() const
{
    return nameEdit->text().toStdString();
}

bool IsValidOutlineName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Where char is signed, bytes of 0x80 and up are negative and would count as control
        // characters: the UTF-8 "é", 0xC3 0xA9, would be refused without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}
