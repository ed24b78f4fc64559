/*
 * Edits the numbering and display settings either of one document or, without a document, of the
 * defaults for outlines. Read loads the values from that source into prefs and format, and
 * DoDataExchange moves them between those fields and the controls in both directions. OnOK reads
 * the source afresh, lays the controls' values over it and writes the result back.
 */
#include "GeneralPropPage.h"

#include "OutlineDefaults.h"
#include "OutlinePrefs.h"
#include "OutlinerDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kDefaultStyle = 1;  // "1, 2, 3"

}  // namespace

CGeneralPropPage::CGeneralPropPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent)
    : CPropertyPage(kDialogId, tr("General"), parent), doc(doc), defaults(defaults)
{
    setObjectName("generalPage");
    auto* numbering = new QGroupBox(tr("Numbering"), this);
    auto* grid = new QGridLayout(numbering);
    // kDefaultStyle counts into this list from 0, so a changed order would change what it stands
    // for.
    const QStringList styles{tr("None"), tr("1, 2, 3"), tr("A, B, C"), tr("a, b, c"), tr("I, II, III"), tr("i, ii, iii")};
    for (int level = 0; level < 8; ++level) {
        auto* combo = new QComboBox(numbering);
        combo->setObjectName(QStringLiteral("level%1").arg(level + 1));
        combo->addItems(styles);
        auto* label = new QLabel(tr("Level %1:").arg(level + 1), numbering);
        label->setBuddy(combo);
        // Fills two blocks of four rows, each a label column and a combo column. Index 5, shown as
        // "Level 6:", gets row 5 % 4 = 1, label column (5 / 4) * 2 = 2 and combo column 3.
        grid->addWidget(label, level % 4, (level / 4) * 2);
        grid->addWidget(combo, level % 4, (level / 4) * 2 + 1);
        levelCombos[static_cast<std::size_t>(level)] = combo;
        // activated comes only from a choice by the user, so filling the combo does not mark the
        // page as modified.
        connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
    }
    fullNumberTo = new QComboBox(this);
    fullNumberTo->setObjectName("fullNumberTo");
    fullNumberTo->addItems({"1", "2", "3", "4"});
    connect(fullNumberTo, &QComboBox::activated, this, [this] { SetModified(); });
    auto* depth = new QFormLayout;
    depth->addRow(tr("S&how All Numbers To Level:"), fullNumberTo);

    showCompletion = new QCheckBox(tr("Show &Completion Status (checkboxes, progress bars)"), this);
    showPriority = new QCheckBox(tr("Show &Priority"), this);
    showGutter = new QCheckBox(tr("Show &Item Selection Gutter"), this);
    showNumbers = new QCheckBox(tr("Show &Numbers"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(numbering);
    layout->addLayout(depth);
    for (QCheckBox* box : {showCompletion, showPriority, showGutter, showNumbers}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
    }
    layout->addStretch(1);
}

// The document wins when there is one. Without it, defaults is dereferenced unchecked and must not
// be null.
void CGeneralPropPage::Read()
{
    if (doc != nullptr) {
        prefs = OutlineDisplayPrefs::From(doc->GetOutline());
        format = GetNumberingFormat(doc->GetOutline());
    } else {
        prefs = OutlineDisplayPrefs::From(*defaults);
        format = GetNumberingFormat(*defaults);
    }
}

void CGeneralPropPage::OnInitDialog()
{
    Read();
    UpdateData(false);
}

void CGeneralPropPage::DoDataExchange(CDataExchange& dx)
{
    // The loop runs over format but also indexes levelCombos, so format may not have more levels
    // than the eight combos.
    for (std::size_t i = 0; i < format.size(); ++i)
        dx.Combo(levelCombos[i], format[i], kDefaultStyle);
    dx.Combo(fullNumberTo, prefs.fullNumberTo);
    dx.Check(showCompletion, prefs.showCompletionStatus);
    dx.Check(showPriority, prefs.showPriority);
    dx.Check(showGutter, prefs.showSelectionGutter);
    // The setting is stored the other way round: numbersHidden true shows as an unchecked box.
    dx.CheckInverted(showNumbers, prefs.numbersHidden);
}

void CGeneralPropPage::OnOK()
{
    // Show notes and show dates are not on this page and pass through as they are.
    Read();
    // Must follow Read, which would otherwise overwrite the user's choices with the stored values.
    UpdateData(true);
    if (doc != nullptr) {
        doc->SetDisplayPrefs(prefs);
        doc->SetNumberingFormat(format);
        return;
    }
    // The defaults have to be saved explicitly; the document branch has returned by now.
    prefs.ApplyTo(*defaults);
    ApplyNumberingFormat(*defaults, format);
    defaults->SaveDefaults();
}
