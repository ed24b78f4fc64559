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
    const QStringList styles{tr("None"), tr("1, 2, 3"), tr("A, B, C"), tr("a, b, c"), tr("I, II, III"), tr("i, ii, iii")};
    for (int level = 0; level < 8; ++level) {
        auto* combo = new QComboBox(numbering);
        combo->setObjectName(QStringLiteral("level%1").arg(level + 1));
        combo->addItems(styles);
        auto* label = new QLabel(tr("Level %1:").arg(level + 1), numbering);
        label->setBuddy(combo);
        grid->addWidget(label, level % 4, (level / 4) * 2);
        grid->addWidget(combo, level % 4, (level / 4) * 2 + 1);
        levelCombos[static_cast<std::size_t>(level)] = combo;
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

void CGeneralPropPage::OnInitDialog()
{
    OutlineDisplayPrefs prefs;
    OutlineNumberingFormat format{};
    if (doc != nullptr) {
        prefs = OutlineDisplayPrefs::From(doc->GetOutline());
        format = GetNumberingFormat(doc->GetOutline());
    } else {
        prefs = OutlineDisplayPrefs::From(*defaults);
        format = GetNumberingFormat(*defaults);
    }
    for (std::size_t i = 0; i < format.size(); ++i)
        SetComboValue(levelCombos[i], format[i], kDefaultStyle);
    SetComboValue(fullNumberTo, static_cast<int>(prefs.fullNumberTo), 0);
    showCompletion->setChecked(prefs.showCompletionStatus);
    showPriority->setChecked(prefs.showPriority);
    showGutter->setChecked(prefs.showSelectionGutter);
    showNumbers->setChecked(!prefs.numbersHidden);
}

void CGeneralPropPage::OnOK()
{
    OutlineNumberingFormat format{};
    for (std::size_t i = 0; i < format.size(); ++i)
        format[i] = static_cast<std::uint8_t>(GetComboValue(levelCombos[i]));
    const auto depth = static_cast<std::uint32_t>(GetComboValue(fullNumberTo));
    if (doc != nullptr) {
        // Show notes and show dates are not on this page and pass through as they are.
        OutlineDisplayPrefs prefs = OutlineDisplayPrefs::From(doc->GetOutline());
        prefs.fullNumberTo = depth;
        prefs.numbersHidden = !showNumbers->isChecked();
        prefs.showCompletionStatus = showCompletion->isChecked();
        prefs.showPriority = showPriority->isChecked();
        prefs.showSelectionGutter = showGutter->isChecked();
        doc->SetDisplayPrefs(prefs);
        doc->SetNumberingFormat(format);
        return;
    }
    defaults->fullNumberTo = depth;
    defaults->numbersHidden = !showNumbers->isChecked();
    defaults->showCompletionStatus = showCompletion->isChecked();
    defaults->showPriority = showPriority->isChecked();
    defaults->showSelectionGutter = showGutter->isChecked();
    ApplyNumberingFormat(*defaults, format);
    defaults->SaveDefaults();
}
