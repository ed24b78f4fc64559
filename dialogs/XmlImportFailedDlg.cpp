/*
 * Reports a failed import with a one-line message, a larger box for the details and OK as the only
 * button. The texts are kept nowhere but in the two edit controls, so the getters read back what
 * the controls hold. Strings are converted as UTF-8 in both directions.
 */
#include "XmlImportFailedDlg.h"

#include "DialogHelp.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CXmlImportFailedDlg::CXmlImportFailedDlg(QWidget* parent)
    : QDialog(parent), messageEdit(new QLineEdit(this)), detailsEdit(new QPlainTextEdit(this))
{
    setObjectName("xmlImportFailedDlg");
    setWindowTitle(tr("XML Import Failed"));
    InstallHelpKey(*this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("An error was detected when importing from an XML file. Correcting this problem may "
                                "required editing the text of the XML file."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    messageEdit->setObjectName("message");
    // Read-only rather than disabled, so the text can still be selected and copied.
    messageEdit->setReadOnly(true);
    layout->addWidget(messageEdit);
    detailsEdit->setObjectName("details");
    detailsEdit->setReadOnly(true);
    layout->addWidget(detailsEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(480, 300);
}

void CXmlImportFailedDlg::SetMessage(const std::string& message)
{
    messageEdit->setText(QString::fromStdString(message));
}

void CXmlImportFailedDlg::SetDetails(const std::string& details)
{
    // Plain text keeps angle brackets in the details as they are; they would otherwise be open to
    // being read as markup.
    detailsEdit->setPlainText(QString::fromStdString(details));
}

std::string CXmlImportFailedDlg::GetMessage() const
{
    return messageEdit->text().toStdString();
}

std::string CXmlImportFailedDlg::GetDetails() const
{
    return detailsEdit->toPlainText().toStdString();
}
