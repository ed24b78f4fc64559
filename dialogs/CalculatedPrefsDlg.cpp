/*
 * Edits the rollup settings of an open document or, when doc is null, the program's defaults.
 * OnInitDialog copies the settings into the controls and OnOK writes them back to the same place,
 * so until then the controls alone hold the edits. The defaults pointer is used without a check
 * when there is no document, so one of the two must be given.
 */
#include "CalculatedPrefsDlg.h"

#include "OutlineDefaults.h"
#include "OutlinerDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CCalculatedPrefsDlg::CCalculatedPrefsDlg(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent)
    : CPropertyPage(kDialogId, tr("Calculated"), parent), doc(doc), defaults(defaults)
{
    setObjectName("calculatedPage");
    auto* group = new QGroupBox(tr("Calculate Parent Values from Children:"), this);
    status = new QCheckBox(tr("C&ompletion Status (checkmark or percentage) "), group);
    dates = new QCheckBox(tr("&Start, Due and Complete dates"), group);
    custom = new QCheckBox(tr("C&ustom numeric field"), group);
    operation = new QComboBox(group);
    operation->setObjectName("operation");
    // The rows of both combos are added without item data, so their order is what ties a row to
    // the stored number. Inserting or reordering entries would change the meaning of settings
    // already saved.
    operation->addItems({tr("Sum"), tr("Count"), tr("Average"), tr("Minimum"), tr("Maximum")});
    children = new QComboBox(group);
    children->setObjectName("children");
    children->addItems({tr("All children"), tr("Completed children"), tr("Incomplete children"),
                        tr("Weighted % complete"), tr("Weighted % incomplete")});
    auto* grid = new QGridLayout(group);
    grid->addWidget(status, 0, 0, 1, 3);
    grid->addWidget(dates, 1, 0, 1, 3);
    grid->addWidget(custom, 2, 0);
    grid->addWidget(operation, 2, 1);
    grid->addWidget(children, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(status, &QCheckBox::toggled, this, [this] { SetModified(); });
    connect(dates, &QCheckBox::toggled, this, [this] { SetModified(); });
    // clicked fires for the user's action but not for setChecked, so loading the page does not run
    // this handler.
    connect(custom, &QCheckBox::clicked, this, &CCalculatedPrefsDlg::OnCustomClicked);
    connect(operation, &QComboBox::activated, this, [this] { SetModified(); });
    connect(children, &QComboBox::activated, this, [this] { SetModified(); });
}

void CCalculatedPrefsDlg::OnInitDialog()
{
    if (doc != nullptr) {
        const OutlineRollupFlags flags = doc->GetOutline().GetRollupFlags();
        const OutlineRollupCustom options = doc->GetOutline().GetRollupCustom();
        status->setChecked(flags.status != 0);
        dates->setChecked(flags.dates != 0);
        custom->setChecked(options.enabled != 0);
        SetComboValue(operation, options.operation, 0);
        SetComboValue(children, options.include, 0);
    } else {
        status->setChecked(defaults->rollupStatus);
        dates->setChecked(defaults->rollupDates);
        custom->setChecked(defaults->rollupCustom);
        SetComboValue(operation, defaults->rollupCustomOperation, 0);
        SetComboValue(children, defaults->rollupCustomInclude, 0);
    }
    // Needed here because setting the check box from code does not reach OnCustomClicked; without
    // it the combos could be enabled while the box is off.
    EnableCombos();
}

void CCalculatedPrefsDlg::OnCustomClicked()
{
    SetModified();
    EnableCombos();
}

// Disabling a combo keeps its selection, and OnOK stores that selection even while the custom
// calculation is off, so the choice is still there when it is turned on again.
void CCalculatedPrefsDlg::EnableCombos()
{
    operation->setEnabled(custom->isChecked());
    children->setEnabled(custom->isChecked());
}

void CCalculatedPrefsDlg::OnOK()
{
    const auto op = static_cast<std::uint8_t>(GetComboValue(operation));
    const auto include = static_cast<std::uint8_t>(GetComboValue(children));
    if (doc != nullptr) {
        // The old flags are read before SetRollupPrefs replaces them, since the marks come from
        // comparing the two. If status was 1 and the box is now off, status becomes 0 and
        // statusModified 1; a later OK with no change keeps the mark at 1.
        const OutlineRollupFlags old = doc->GetOutline().GetRollupFlags();
        OutlineRollupFlags flags;
        flags.status = status->isChecked() ? 1 : 0;
        flags.dates = dates->isChecked() ? 1 : 0;
        // A mark once set stays set.
        flags.statusModified = (old.statusModified != 0 || flags.status != old.status) ? 1 : 0;
        flags.datesModified = (old.datesModified != 0 || flags.dates != old.dates) ? 1 : 0;
        doc->SetRollupPrefs(flags);

        const OutlineRollupCustom oldCustom = doc->GetOutline().GetRollupCustom();
        OutlineRollupCustom options;
        options.enabled = custom->isChecked() ? 1 : 0;
        options.operation = op;
        options.include = include;
        // The three custom values share a single mark, so changing only the operation, say from 0
        // to 2, marks the whole group as modified.
        const bool differs = options.enabled != oldCustom.enabled || op != oldCustom.operation ||
                             include != oldCustom.include;
        options.modified = (oldCustom.modified != 0 || differs) ? 1 : 0;
        doc->SetCustomOptions(options);
        return;
    }
    // The defaults carry no changed marks, so the values are simply overwritten; SaveDefaults has
    // to come after the last assignment to include them all.
    defaults->rollupStatus = status->isChecked();
    defaults->rollupDates = dates->isChecked();
    defaults->rollupCustom = custom->isChecked();
    defaults->rollupCustomOperation = op;
    defaults->rollupCustomInclude = include;
    defaults->SaveDefaults();
}
