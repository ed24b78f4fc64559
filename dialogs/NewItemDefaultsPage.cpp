/*
 * Shows and stores the attributes that new items start with, for one open outline or for the
 * application's defaults. The constructor's document pointer decides which: OnInitDialog loads
 * values from that source, DoDataExchange moves them between the struct and the controls in either
 * direction, and OnOK writes them back to the same place. In between, edits live only in the
 * controls.
 */
#include "NewItemDefaultsPage.h"

#include "OutlineDefaults.h"
#include "OutlinePrefs.h"
#include "OutlinerDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The entry a stored code outside a combo's entries is shown as: the codes of a fresh outline.
constexpr std::array<int, CNewItemDefaultsPage::kCombos> kShownInstead{1, 1, 0, 0, 0, 0};

}  // namespace

CNewItemDefaultsPage::CNewItemDefaultsPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent)
    : CPropertyPage(kDialogId, tr("New Items"), parent), doc(doc), defaults(defaults)
{
    setObjectName("newItemsPage");
    const QString parents = tr("Parent's");
    const QString siblings = tr("Sibling's");
    // The position of an entry is the code that gets stored, so reordering or inserting entries
    // changes the meaning of saved settings. "Parent's" is 3 for the type but 6 for the priority
    // and 1 for the dates.
    const std::array<QStringList, kCombos> entries{
        QStringList{tr("Simple"), tr("To Do"), tr("Task"), parents, siblings},
        QStringList{tr("None"), "1", "2", "3", "4", "5", parents, siblings},
        QStringList{tr("None"), parents, tr("Today"), siblings},
        QStringList{tr("None"), parents, tr("Today"), siblings},
        QStringList{parents, tr("Unfiled"), siblings},
        QStringList{tr("None"), parents, siblings},
    };
    const std::array<QString, kCombos> labels{tr("&Type:"),     tr("&Priority:"), tr("&Start Date:"),
                                              tr("&Due Date:"), tr("&Category:"), tr("&Keywords:")};
    const std::array<const char*, kCombos> names{"type", "priority", "startDate", "dueDate", "category", "keywords"};
    auto* form = new QFormLayout;
    for (int i = 0; i < kCombos; ++i) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(names[i]);
        combo->addItems(entries[i]);
        form->addRow(labels[i], combo);
        combos[i] = combo;
        // activated is emitted only for a user's choice, so filling the combos from values does
        // not mark the page modified.
        connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
    }
    autoLink = new QCheckBox(this);
    form->addRow(tr("&Auto-link To Do:"), autoLink);
    connect(autoLink, &QCheckBox::toggled, this, [this] { SetModified(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Default attributes for new items"), this));
    layout->addLayout(form);
    layout->addStretch(1);
}

void CNewItemDefaultsPage::OnInitDialog()
{
    // defaults is read only without a document, so it must not be null in that case.
    values = doc != nullptr ? OutlineNewItemDefaults::From(doc->GetOutline()) : OutlineNewItemDefaults::From(*defaults);
    UpdateData(false);
}

void CNewItemDefaultsPage::DoDataExchange(CDataExchange& dx)
{
    // The order must follow the Combo enum, as must the entries, labels and names in the
    // constructor; a swapped pair would store one setting's code in another. A type code of 9,
    // beyond the five entries, is shown as entry 1, "To Do".
    std::uint32_t* const codes[kCombos] = {&values.defaultType,    &values.defaultPriority, &values.defaultStartDate,
                                           &values.defaultDueDate, &values.defaultCategory, &values.defaultKeywords};
    for (int i = 0; i < kCombos; ++i)
        dx.Combo(combos[i], *codes[i], kShownInstead[i]);
    dx.Check(autoLink, values.autoTodoLink);
}

void CNewItemDefaultsPage::OnOK()
{
    // Reads the controls into values first; both branches below store from there.
    UpdateData(true);
    if (doc != nullptr) {
        doc->SetNewItemDefaults(values);
        return;
    }
    // ApplyTo has to come before SaveDefaults, which takes no values of its own.
    values.ApplyTo(*defaults);
    defaults->SaveDefaults();
}
