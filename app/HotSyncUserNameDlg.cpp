/*
 * Lets the user pick one entry from the user list and keeps both its index and its key name. The
 * dialog holds a reference to the list, not a copy, and each combo entry carries an index into it,
 * so the list must outlive the dialog and keep its order while it is open.
 */
#include "HotSyncUserNameDlg.h"

#include "AppMessages.h"
#include "AppStringIds.h"
#include "StringTable.h"
#include "TarvikUsers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>

CHotSyncUserNameDlg::CHotSyncUserNameDlg(const CTarvikUsers& users, const std::string& preselect, QWidget* parent)
    : QDialog(parent), users(users)
{
    setWindowTitle(QString::fromStdString(LoadString(AppStringId::idSelectUserCaption)));
    combo = new QComboBox(this);
    combo->setObjectName("userCombo");
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (std::size_t i = 0; i < users.size(); ++i)
        combo->addItem(QString::fromStdString(users[i].GetDisplayName()), static_cast<int>(i));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Naming the base method still reaches the accept override below, because the call is virtual.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(combo, 1);
    layout->addWidget(buttons);
    // Until OK is pressed the index is only the preselection, and the key name is still empty.
    chosenIndex = FindPreselection(users, preselect);
    if (chosenIndex >= 0)
        combo->setCurrentIndex(chosenIndex);
}

int CHotSyncUserNameDlg::FindPreselection(const CTarvikUsers& users, const std::string& preselect)
{
    if (users.empty())
        return -1;
    const std::string wanted = preselect.empty() ? std::string(kDesktopDisplayName) : preselect;
    // With equal display names the first one in the list wins.
    for (std::size_t i = 0; i < users.size(); ++i)
        if (users[i].GetDisplayName() == wanted)
            return static_cast<int>(i);
    return 0;
}

void CHotSyncUserNameDlg::accept()
{
    const QVariant data = combo->currentData();
    // An empty combo gives an invalid value whose toInt would be 0, the first user's index, so it
    // is mapped to -1. The dialog then closes with the key name left empty.
    const int index = data.isValid() ? data.toInt() : -1;
    if (index >= 0 && static_cast<std::size_t>(index) < users.size()) {
        chosenIndex = index;
        chosenKeyName = users[static_cast<std::size_t>(index)].GetKeyName();
    }
    QDialog::accept();
}
