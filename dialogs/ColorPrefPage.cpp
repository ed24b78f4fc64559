/*
 * Edits a working copy of the colour sets, one list row per value of the chosen attribute, and
 * stores it on OK. OnInitDialog loads the copy and sets mode, from which FillList builds the rows.
 * rowTexts and rowValues run parallel to the list rows, and the list and the row swatch both find
 * a row's colour through GetRowColor. Edits touch only the copy and raise flags, which OnOK reads
 * to decide what a document gets and whether a set's generation goes up. OnInitDialog has to run
 * before OnOK, or sets that were never loaded would overwrite the defaults.
 */
#include "ColorPrefPage.h"

#include "AppFonts.h"
#include "ColorButton.h"
#include "DialogsStringIds.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "QtPaintSurface.h"
#include "StringTable.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

using namespace DialogsStringId;

// Each row in its own colour, selected rows on light blue, the focused row framed in grey.
class CColorRowDelegate : public QStyledItemDelegate {
public:
    CColorRowDelegate(const CColorPrefPage& page, QObject* parent) : QStyledItemDelegate(parent), page(page) {}

    // Draws the whole row without the base class, so selection and focus are painted here too. The
    // list items carry no text; it comes from the page by row number.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(option.rect, selected ? QColor(230, 230, 255) : option.palette.base().color());
        if ((option.state & QStyle::State_HasFocus) != 0) {
            painter->setPen(QColor(128, 128, 128));
            // A one pixel pen draws past the right and bottom of the rectangle it is given, so the
            // frame is made one pixel smaller to stay inside the row.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        const int row = index.row();
        const auto& texts = page.GetRowTexts();
        // AddRow puts the item into the list before it stores the text, so a row past the end of
        // the texts is drawn blank instead of being read.
        const QString text = row < static_cast<int>(texts.size()) ? AnsiToQString(texts[static_cast<std::size_t>(row)])
                                                                   : QString();
        painter->setFont(option.font);
        painter->setPen(ToQColor(page.GetRowColor(row)));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          text);
        painter->restore();
    }

private:
    const CColorPrefPage& page;
};

}  // namespace

CColorPrefPage::CColorPrefPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent)
    : CPropertyPage(kDialogId, tr("Colors"), parent), doc(doc), defaults(defaults)
{
    colorBy = new QComboBox(this);
    // The position of an entry is the mode that FillList switches on and the number that gets
    // stored, so the order of the entries must stay as it is.
    colorBy->addItems({tr("Do not color"), tr("Category"), tr("Priority"), tr("Outline Level"), tr("Due Date")});
    list = new QListWidget(this);
    list->setObjectName("list1158");
    // A view does not take ownership of its delegate; the list is passed as parent so that it is
    // deleted with the list.
    list->setItemDelegate(new CColorRowDelegate(*this, list));
    rowSwatch = new CColorButton([this](int row) { return GetRowColor(row); }, this);
    rowSwatch->setMinimumSize(48, 24);
    completedItems = new QCheckBox(tr("Completed &items"), this);
    completedSwatch = new CPickColorButton(this);
    completedSwatch->setMinimumSize(48, 24);

    auto* grid = new QGridLayout(this);
    auto* byLabel = new QLabel(tr("Color &by:"), this);
    byLabel->setBuddy(colorBy);
    grid->addWidget(byLabel, 0, 0);
    grid->addWidget(colorBy, 0, 1);
    grid->addWidget(list, 1, 0, 1, 2);
    auto* selectLabel = new QLabel(tr("&Select color:"), this);
    selectLabel->setBuddy(rowSwatch);
    grid->addWidget(selectLabel, 2, 0);
    grid->addWidget(rowSwatch, 2, 1, Qt::AlignLeft);
    grid->addWidget(completedItems, 3, 0);
    grid->addWidget(completedSwatch, 3, 1, Qt::AlignLeft);

    // activated comes only from a pick by the user, so setting the combo in OnInitDialog does not
    // run OnColorByChanged and does not count as a change.
    connect(colorBy, &QComboBox::activated, this, &CColorPrefPage::OnColorByChanged);
    connect(list, &QListWidget::currentRowChanged, this, &CColorPrefPage::OnRowSelected);
    connect(list, &QListWidget::itemDoubleClicked, this, &CColorPrefPage::OnEditRowColor);
    connect(rowSwatch, &QPushButton::clicked, this, &CColorPrefPage::OnEditRowColor);
    connect(completedSwatch, &QPushButton::clicked, this, &CColorPrefPage::OnEditCompletedColor);
    connect(completedItems, &QCheckBox::toggled, this, [this] { SetModified(); });
}

void CColorPrefPage::OnInitDialog()
{
    if (doc != nullptr) {
        const COutline& outline = doc->GetOutline();
        sets = outline.colorSets;
        storedColorBy = outline.colorBy;
        loadedCompletedFlag = outline.colorCompleted;
        loadedCompletedColor = outline.completedColor;
    } else if (defaults != nullptr) {
        sets = defaults->colorSets;
        storedColorBy = defaults->colorBy;
        loadedCompletedFlag = defaults->colorCompleted;
        loadedCompletedColor = defaults->completedColor;
    }
    // A mode the combo does not know is shown as "Do not color" and kept unless the user picks another.
    SetComboValue(colorBy, static_cast<int>(storedColorBy), 0);
    // mode follows the entry shown, not the stored number: a stored 9 shows entry 0 and gives mode
    // 0, while GetComboValue still returns 9 for OnOK.
    mode = colorBy->currentIndex();
    completedItems->setChecked(loadedCompletedFlag);
    completedSwatch->SetColor(loadedCompletedColor);

    const QFont font = MakeQFont(GetAppFonts().GetOutlineFont());
    // The font must be set before FillList, because AddRow measures the list's font for the row
    // height.
    list->setFont(font);
    list->setUniformItemSizes(true);
    FillList();
    anythingChanged = false;
    modeColorsChanged = false;
}

int CColorPrefPage::CurrentMode() const
{
    return mode;
}

void CColorPrefPage::AddRow(const std::string& text, int value)
{
    // The list draws the stored text itself; an ampersand is shown as it stands.
    auto* item = new QListWidgetItem(list);
    // The item has no text to measure, so the height is fixed here: a font 15 pixels high gives a
    // row of 17.
    const int height = QFontMetrics(list->font()).height() + 2;
    item->setSizeHint(QSize(10, height));
    item->setData(Qt::UserRole, value);
    // Text and value are added together, so one index names the same row in the list and in both
    // vectors.
    rowTexts.push_back(text);
    rowValues.push_back(value);
}

// Rebuilds the rows for the current mode. No row is selected here, so the swatch stays without one
// until a row becomes current; mode 0 leaves the list empty and hides the swatch.
void CColorPrefPage::FillList()
{
    rowSwatch->setVisible(mode != 0);
    rowSwatch->SetRow(-1);
    list->clear();
    rowTexts.clear();
    rowValues.clear();
    switch (mode) {
    case 1: {
        const CCategoryList* categories = nullptr;
        if (doc != nullptr)
            categories = &doc->GetOutline().items.GetCategories();
        else if (defaults != nullptr)
            categories = &defaults->categories;
        if (categories != nullptr) {
            for (int slot = 0; slot < categories->GetCount(); ++slot) {
                // Empty slots get no row, so row and slot can differ: with slots 0 and 2 named and
                // slot 1 empty, row 1 holds value 2.
                if (!categories->GetName(slot).empty())
                    AddRow(categories->GetName(slot), slot);
            }
        }
        break;
    }
    case 2:
        AddRow(LoadString(idNoPriority), 0);
        for (int priority = 1; priority <= 5; ++priority)
            AddRow(FormatStringId(idPriorityNumber, priority), priority);
        break;
    case 3:
        // Levels are shown from 1 but stored from 0: the row for level 1 has value 0, the one for
        // level 16 has value 15.
        for (int level = 1; level <= 16; ++level)
            AddRow(FormatStringId(idLevelNumber, level), level - 1);
        break;
    case 4:
        // The eleven texts are found by counting up from the first id, so their string ids must
        // stay consecutive and in the order of the values.
        for (int value = 0; value <= 10; ++value)
            AddRow(LoadString(kFirstDueDateColorString + static_cast<unsigned>(value)), value);
        break;
    default:
        break;
    }
}

std::uint32_t CColorPrefPage::GetRowColor(int row) const
{
    if (row < 0 || mode == 0 || row >= static_cast<int>(rowValues.size()))
        return 0;
    // The row is turned into its value before the set is asked. A result of 0 is also black, so
    // callers cannot tell a missing row from a black one.
    const CColorSet* set = sets.GetSetForColorBy(mode);
    return set != nullptr ? set->GetColor(rowValues[static_cast<std::size_t>(row)]) : 0;
}

void CColorPrefPage::OnRowSelected()
{
    rowSwatch->SetRow(list->currentRow());
}

// Reached by a double click in the list and by a click on the swatch; the latter can happen while
// no row is current.
void CColorPrefPage::OnEditRowColor()
{
    const int row = list->currentRow();
    CColorSet* set = sets.GetSetForColorBy(mode);
    if (row < 0 || row >= static_cast<int>(rowValues.size()) || set == nullptr)
        return;
    std::uint32_t color = GetRowColor(row);
    // Cancelling or picking the same colour ends here, with no flag raised.
    if (!EditColor(this, color))
        return;
    set->SetColor(rowValues[static_cast<std::size_t>(row)], color);
    anythingChanged = true;
    modeColorsChanged = true;
    SetModified();
    // The colour is not part of the item's data, so the list does not notice the change; list and
    // swatch are repainted explicitly.
    list->viewport()->update();
    rowSwatch->update();
}

void CColorPrefPage::OnColorByChanged()
{
    // The flag belongs to the set of the old mode, so its generation is raised before mode
    // changes. It goes up once however many colours were edited: three edits at generation 4 give
    // 5.
    if (modeColorsChanged) {
        if (CColorSet* old = sets.GetSetForColorBy(mode))
            old->SetGeneration(old->GetGeneration() + 1);
    }
    mode = colorBy->currentIndex();
    FillList();
    rowSwatch->update();
    SetModified();
    // Picking the entry already shown also arrives here and counts as a change.
    anythingChanged = true;
    modeColorsChanged = false;
}

void CColorPrefPage::OnEditCompletedColor()
{
    std::uint32_t color = completedSwatch->GetColor();
    if (!EditColor(this, color))
        return;
    // The swatch is the only holder of the new colour; OnOK finds the change by comparing it with
    // the loaded one, so anythingChanged is not needed.
    completedSwatch->SetColor(color);
    SetModified();
}

void CColorPrefPage::OnOK()
{
    if (modeColorsChanged) {
        if (CColorSet* set = sets.GetSetForColorBy(mode))
            set->SetGeneration(set->GetGeneration() + 1);
        // Cleared so that a second OK without further edits does not raise the generation again.
        modeColorsChanged = false;
    }
    // Read from the combo rather than from mode, so a stored number without an entry survives.
    const std::uint32_t by = static_cast<std::uint32_t>(GetComboValue(colorBy));
    const bool completedFlag = completedItems->isChecked();
    const std::uint32_t completedColor = completedSwatch->GetColor();
    if (doc != nullptr) {
        if (anythingChanged) {
            doc->SetColors(sets);
            doc->SetColorBy(by);
        }
        // Passed only when changed, so OK on an untouched page leaves the outline unmodified.
        if (completedFlag != loadedCompletedFlag || completedColor != loadedCompletedColor)
            doc->SetCompletedColor(completedFlag, completedColor);
    } else if (defaults != nullptr) {
        // Without a document everything is written and saved, changed or not.
        defaults->colorSets = sets;
        defaults->colorBy = by;
        defaults->completedColor = completedColor;
        defaults->colorCompleted = completedFlag;
        defaults->SaveDefaults();
    }
    // What was just stored becomes the new basis for comparison, so a later OK passes on only
    // later changes.
    loadedCompletedFlag = completedFlag;
    loadedCompletedColor = completedColor;
    anythingChanged = false;
    SetModified(false);
}
