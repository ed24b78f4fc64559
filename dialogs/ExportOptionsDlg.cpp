/*
 * Builds the property page with the export choices and moves their values between the controls and
 * the application settings. The constructor only creates, arranges and connects the controls.
 * OnInitDialog then loads the settings, and OnOK stores them; both go through DoDataExchange, so
 * one list of control and setting pairs serves both directions. Between the two, the signal
 * handlers keep the modified mark and the visibility of the XSLT name up to date.
 */
#include "ExportOptionsDlg.h"

#include "AppSettings.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CExportOptionsDlg::CExportOptionsDlg(QWidget* parent) : CPropertyPage(kDialogId, tr("Export"), parent)
{
    auto* fields = new QGroupBox(tr("Include these fields in the exported file:"), this);
    auto* fieldGrid = new QGridLayout(fields);
    numbers = new QCheckBox(tr("N&umbers"), fields);
    completionStatus = new QCheckBox(tr("Co&mpletion Status"), fields);
    priority = new QCheckBox(tr("&Priority"), fields);
    category = new QCheckBox(tr("Cate&gory"), fields);
    notes = new QCheckBox(tr("&Notes"), fields);
    notesAtBottom = new QCheckBox(tr("Put notes at &bottom"), fields);
    fieldGrid->addWidget(numbers, 0, 0);
    fieldGrid->addWidget(completionStatus, 1, 0);
    fieldGrid->addWidget(priority, 2, 0);
    fieldGrid->addWidget(category, 3, 0);
    fieldGrid->addWidget(notes, 4, 0);
    fieldGrid->addWidget(notesAtBottom, 5, 0);

    auto* dates = new QGroupBox(tr("Dates"), fields);
    auto* dateLayout = new QVBoxLayout(dates);
    startDate = new QCheckBox(tr("&Start"), dates);
    dueDate = new QCheckBox(tr("&Due"), dates);
    completedDate = new QCheckBox(tr("&Completed"), dates);
    dateLayout->addWidget(startDate);
    dateLayout->addWidget(dueDate);
    dateLayout->addWidget(completedDate);
    // The dates group sits inside the fields group, in a second column that spans the six rows of
    // check boxes.
    fieldGrid->addWidget(dates, 0, 1, 6, 1);

    level = new QComboBox(this);
    level->addItem(tr("All"));
    // "All" takes row 0, so each later row has the index of the level it shows: row 3 reads "3".
    for (int n = 1; n <= 9; ++n)
        level->addItem(QString::number(n));
    auto* levelLabel = new QLabel(tr("Include this outline &level and above"), this);
    // The buddy makes the label's mnemonic (Alt+L) move the focus to the combo box.
    levelLabel->setBuddy(level);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(level);
    levelRow->addStretch(1);
    filter = new QCheckBox(tr("&Apply current filter to export"), this);

    auto* xml = new QGroupBox(tr("XML Export"), this);
    auto* xmlLayout = new QVBoxLayout(xml);
    dtd = new QCheckBox(tr("&Include DTD reference"), xml);
    xslt = new QCheckBox(tr("Include &XSLT reference"), xml);
    xsltName = new QLineEdit(xml);
    xsltName->setObjectName("xsltName1137");
    xmlLayout->addWidget(dtd);
    xmlLayout->addWidget(xslt);
    xmlLayout->addWidget(xsltName);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addLayout(levelRow);
    layout->addWidget(filter);
    layout->addWidget(xml);
    layout->addStretch(1);

    for (QCheckBox* box : {numbers, completionStatus, priority, category, notes, notesAtBottom, startDate, dueDate,
                           completedDate, filter, dtd, xslt})
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
    // A second connection on the same box: the loop above marks the page modified, this one shows
    // or hides the name field.
    connect(xslt, &QCheckBox::toggled, this, [this] { ShowXsltName(); });
    connect(level, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    // Typing a name alone does not mark the page modified; OK stores it all the same.
}

void CExportOptionsDlg::OnInitDialog()
{
    UpdateData(false);
    // Needed besides the toggled signal: when the stored value is off, the box does not change
    // while loading, no signal comes, and the name field would stay visible.
    ShowXsltName();
}

// Each line ties a control to the getter and setter of one setting, so a new option needs one line
// here for both loading and storing.
void CExportOptionsDlg::DoDataExchange(CDataExchange& dx)
{
    using Settings = CTarvikAppSettings;
    Settings& settings = GetAppSettings();
    dx.Check(numbers, settings, &Settings::GetExportNumbers, &Settings::SetExportNumbers);
    dx.Check(category, settings, &Settings::GetExportCategory, &Settings::SetExportCategory);
    dx.Check(completedDate, settings, &Settings::GetExportCompletedDate, &Settings::SetExportCompletedDate);
    dx.Check(completionStatus, settings, &Settings::GetExportCompletionStatus, &Settings::SetExportCompletionStatus);
    dx.Check(dueDate, settings, &Settings::GetExportDueDate, &Settings::SetExportDueDate);
    dx.Check(notes, settings, &Settings::GetExportNotes, &Settings::SetExportNotes);
    dx.Check(notesAtBottom, settings, &Settings::GetExportNotesAtBottom, &Settings::SetExportNotesAtBottom);
    dx.Check(priority, settings, &Settings::GetExportPriority, &Settings::SetExportPriority);
    dx.Check(startDate, settings, &Settings::GetExportStartDate, &Settings::SetExportStartDate);
    dx.Combo(level, settings, &Settings::GetExportLevel, &Settings::SetExportLevel);
    dx.Check(filter, settings, &Settings::GetExportFilter, &Settings::SetExportFilter);
    dx.Check(dtd, settings, &Settings::GetExportDTD, &Settings::SetExportDTD);
    dx.Check(xslt, settings, &Settings::GetExportXSLT, &Settings::SetExportXSLT);
    dx.Text(xsltName, settings, &Settings::GetXsltName, &Settings::SetXsltName);
}

void CExportOptionsDlg::ShowXsltName()
{
    // The field is hidden but not emptied: its text is kept and still exchanged with the settings
    // while the box is off.
    xsltName->setVisible(xslt->isChecked());
}

void CExportOptionsDlg::OnOK()
{
    UpdateData(true);
    // Cleared after storing, when the controls and the settings agree again.
    SetModified(false);
}
