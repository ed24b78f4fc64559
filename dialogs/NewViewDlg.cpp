/*
 * Shows a small form that takes a view's name and the view to base it on, and copies both answers
 * into plain strings on OK. It checks nothing and creates no view; the caller judges the name.
 */
#include "NewViewDlg.h"

#include "DialogsStringIds.h"
#include "OutlineViewDef.h"
#include "StringTable.h"
#include "ViewFonts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CNewViewDlg::CNewViewDlg(const COutlineViewDefs& views, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("New View"));
    name = new QLineEdit(this);
    basedOn = new QComboBox(this);
    // Added before the views, so index 0 preselects it; the caller gets its text back as the base
    // name.
    basedOn->addItem(AnsiToQString(LoadString(DialogsStringId::idTarvikDefaultView)));
    for (const COutlineViewDef& view : views)
        basedOn->addItem(AnsiToQString(view.name));
    basedOn->setCurrentIndex(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewViewDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), name);
    form->addRow(tr("&Based on:"), basedOn);
    form->addRow(buttons);
}

void CNewViewDlg::accept()
{
    baseName = QStringToAnsi(basedOn->currentText());
    viewName = QStringToAnsi(name->text());
    QDialog::accept();
}
