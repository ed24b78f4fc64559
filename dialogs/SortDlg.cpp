/*
 * Lets the user pick two sort keys, their directions and a scope, and hands the choice back
 * through public fields. The caller fills the fields, runs exec, which copies them into the
 * controls, and reads them again after an accepted result. Cancel goes straight to reject, so the
 * fields then still hold what the caller put in. No translation table lies between: a combo box
 * position is the key number and a radio button's id is the scope number.
 */
#include "SortDlg.h"

#include "DialogHelp.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The order is the key numbering, since both combo boxes are filled from this list and their index
// is stored as the key; moving a name would change which key it selects.
const char* const kKeyNames[CSortDlg::kKeyCount] = {
    "Text", "Priority", "Start Date", "Due Date", "% Complete", "Category",
    "Completed Date", "Keyword", "Contact", "Create Date", "Custom",
};

int InRange(int value, int count, int fallback)
{
    // With 11 keys, 10 passes, while 11 or -1, Qt's index for no selection, gives the fallback.
    return value >= 0 && value < count ? value : fallback;
}

}  // namespace

CSortDlg::CSortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Sort"));
    InstallHelpKey(*this, kDialogId);
    auto* layout = new QVBoxLayout(this);
    auto* keys = new QGridLayout;
    firstCombo = new QComboBox(this);
    secondCombo = new QComboBox(this);
    for (const char* name : kKeyNames) {
        firstCombo->addItem(QString::fromUtf8(name));
        secondCombo->addItem(QString::fromUtf8(name));
    }
    auto* firstLabel = new QLabel(tr("&First Sort By:"), this);
    firstLabel->setBuddy(firstCombo);
    auto* secondLabel = new QLabel(tr("&Then Sort By:"), this);
    secondLabel->setBuddy(secondCombo);
    firstDescBox = new QCheckBox(tr("&Descending"), this);
    secondDescBox = new QCheckBox(tr("D&escending"), this);
    keys->addWidget(firstLabel, 0, 0);
    keys->addWidget(firstCombo, 1, 0);
    keys->addWidget(firstDescBox, 1, 1);
    keys->addWidget(secondLabel, 2, 0);
    keys->addWidget(secondCombo, 3, 0);
    keys->addWidget(secondDescBox, 3, 1);
    layout->addLayout(keys);

    auto* scopeBox = new QGroupBox(tr("Scope of Sort"), this);
    auto* scopeLayout = new QVBoxLayout(scopeBox);
    scopeGroup = new QButtonGroup(this);
    const QString scopeNames[] = {tr("&Sort current level only"), tr("Sort current level and &below"),
                                  tr("Sort entire &outline")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(scopeNames[i], scopeBox);
        // The explicit ids 0 to 2 let checkedId be stored as the scope without conversion.
        scopeGroup->addButton(button, i);
        scopeLayout->addWidget(button);
    }
    layout->addWidget(scopeBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSortDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSortDlg::OnInitDialog()
{
    firstCombo->setCurrentIndex(InRange(firstKey, kKeyCount, 0));
    firstDescBox->setChecked(firstDescending);
    secondCombo->setCurrentIndex(InRange(secondKey, kKeyCount, 1));
    secondDescBox->setChecked(secondDescending);
    scopeGroup->button(InRange(scope, 3, 0))->setChecked(true);
}

void CSortDlg::OnOK()
{
    firstKey = InRange(firstCombo->currentIndex(), kKeyCount, 0);
    firstDescending = firstDescBox->isChecked();
    secondKey = InRange(secondCombo->currentIndex(), kKeyCount, 1);
    secondDescending = secondDescBox->isChecked();
    scope = InRange(scopeGroup->checkedId(), 3, 0);
    accept();
}

int CSortDlg::exec()
{
    // Loading at each run lets fields set after construction reach the controls before they are
    // shown.
    OnInitDialog();
    return QDialog::exec();
}
