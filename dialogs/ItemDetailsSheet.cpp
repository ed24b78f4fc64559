/*
 * Runs a tabbed sheet that edits the outline's current item: type and status, dates, links and
 * keywords, text and note. Each page loads its controls and members from the item in OnInitDialog,
 * works on those copies while the user edits, and writes the differences through the document's
 * setters in OnOK; the sheet wraps the storing in one undo group. Pages that depend on one another
 * hold pointers set in AddPages. The completed date and the percent follow each other between
 * General and Dates, either at once or when the other page is shown, and the kind of link chosen
 * on Links decides how long the note may be.
 */
#include "ItemDetailsSheet.h"

#include "CategoryMenu.h"
#include "CellEditors.h"
#include "CommandKeys.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "GridColumns.h"
#include "HyperEdit.h"
#include "IconListBox.h"
#include "NotesEditView.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "PreferencesSheet.h"
#include "Services.h"
#include "SpellChecker.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TextCase.h"
#include "UndoGroup.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr unsigned kEditItemDetailsString = DocumentStringId::idEditItemDetails;
constexpr unsigned kEditCategoriesString = DialogsStringId::idEditCategoriesEntry;
constexpr unsigned kToDoNoteTooLongString = ViewStringId::idToDoNoteTooLong;
constexpr unsigned kNoCalendarLinkString = DialogsStringId::idNoCalendarLink;
// Entry data of the category combo beside the slots.
constexpr int kNoCategoryEntry = -1;
// Negative like the entry above it, so a test for data >= 0 is enough to tell a real slot from
// these two.
constexpr int kEditCategoriesEntry = -2;
// Seven digits keep the result well inside 32 bits: 9999999.999 rounds to 1,000,000,000
// hundredths. Leading zeros count too, so "00000001" is refused.
constexpr int kMaxCustomIntegerDigits = 7;

QString LoadQText(unsigned id)
{
    return AnsiToQString(LoadString(id));
}

// Shows the text with just an OK button; the answer is dropped because there is nothing to choose.
void Warn(unsigned id)
{
    GetPrompt().Ask(id, LoadString(id), PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
}

// Pages keep the item's index and look the item up again when they need it, instead of holding a
// pointer across edits. Null means the index has no item.
const COutlineItem* ItemOf(const COutlinerDoc& doc, int index)
{
    return doc.GetItemOrNull(index);
}

}  // namespace

// ---- the custom value ----

bool ParseCustomValue(const std::string& text, std::int32_t& hundredths)
{
    // Takes an optional minus, up to seven digits and an optional point with more digits, and has
    // to use up the whole text. "-12.345" gives 12 and the digits 3, 4, 5, so 1200 + 34 + 1 =
    // 1235, then -1235. An empty text, "-" and "." all read as 0. On false the output is left
    // untouched.
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++at;
    std::int64_t whole = 0;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        whole = whole * 10 + (text[at] - '0');
        ++at;
        if (++digits > kMaxCustomIntegerDigits)
            return false;
    }
    int fraction[3] = {0, 0, 0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        // Digits after the third are read past but have no effect: 1.2349 keeps 2, 3, 4 and gives
        // 123.
        for (int i = 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++i)
            if (i < 3)
                fraction[i] = text[at] - '0';
    }
    // Anything left over, such as a letter, a comma or a second point, refuses the text.
    if (at != text.size())
        return false;
    // Half away from zero on the typed digits: the third fractional digit decides.
    std::int64_t value = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
    // The sign goes on after rounding, which is what makes the rounding symmetric: 0.005 gives 1
    // and -0.005 gives -1.
    if (negative)
        value = -value;
    // The digit limit already holds the value to a billion either way, so the clamp changes
    // nothing today; it would matter if that limit were raised.
    hundredths = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// The sign is printed apart from the digits because whole units alone would lose it: -50 has 0
// whole units and must read "-0.50". 1205 gives "12.05".
std::string FormatCustomValue(std::int32_t hundredths)
{
    const std::int64_t value = hundredths;
    // Negated in 64 bits, since the magnitude of INT32_MIN does not fit in 32.
    const std::int64_t magnitude = value < 0 ? -value : value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return buffer;
}

// ---- pages ----

CItemDetailsPage::CItemDetailsPage(COutlinerDoc& doc, int dialogId, const QString& caption)
    : CPropertyPage(dialogId, caption), doc(doc)
{
}

// ---- General ----

std::function<bool(COutlinerDoc& doc, QWidget* parent)> CItemDetailsDlg::editCategories =
    [](COutlinerDoc& doc, QWidget* parent) {
        CPreferencesSheet sheet(&doc, CPreferencesSheet::kOutlineCaption, parent, 3);
        // True makes OnCategoryActivated refill the category combo, since names and slots may have
        // changed.
        return sheet.DoModal() != 0;
    };

CItemDetailsDlg::CItemDetailsDlg(COutlinerDoc& doc) : CItemDetailsPage(doc, kDialogId, QObject::tr("General"))
{
    // The type is read here as well as in OnInitDialog, because the Dates page lays itself out by
    // this page's type and may be the first one shown.
    const COutlineItem* current = ItemOf(doc, doc.GetOutline().currentItem);
    type = current != nullptr ? current->GetType() : kItemSimple;

    auto* layout = new QVBoxLayout(this);
    auto* typeBox = new QGroupBox(tr("Type"), this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeGroup = new QButtonGroup(this);
    const char* typeNames[] = {"&Simple", "To &Do", "&Task"};
    // The button id is used as the item type without translation, both to check a button and to
    // store the type, so the order of the names has to match the values of kItemSimple, kItemTodo
    // and kItemTask.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(typeNames[i]), typeBox);
        typeGroup->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    layout->addWidget(typeBox);

    auto* grid = new QGridLayout;
    auto* priorityLabel = new QLabel(tr("&Priority:"), this);
    priorityCombo = new QComboBox(this);
    priorityCombo->addItems({tr("None"), "1", "2", "3", "4", "5"});
    priorityLabel->setBuddy(priorityCombo);
    grid->addWidget(priorityLabel, 0, 0);
    priorityCombo->setMinimumWidth(180);
    grid->addWidget(priorityCombo, 0, 1);

    auto* categoryLabel = new QLabel(tr("C&ategory:"), this);
    categoryCombo = new QComboBox(this);
    categoryLabel->setBuddy(categoryCombo);
    grid->addWidget(categoryLabel, 1, 0);
    categoryCombo->setMinimumWidth(180);
    grid->addWidget(categoryCombo, 1, 1);

    percentLabel = new QLabel(tr("% &Complete:"), this);
    percentEdit = new QLineEdit(this);
    // Lets through up to three digits or nothing at all; OnPercentEdited brings 101 to 999 down to
    // 100.
    percentEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), percentEdit));
    percentEdit->setMaximumWidth(60);
    KeepCommandKeysFromTyping(percentEdit);
    percentLabel->setBuddy(percentEdit);
    percentSlider = new QSlider(Qt::Horizontal, this);
    percentSlider->setRange(0, 100);
    percentSlider->setTickInterval(10);
    percentSlider->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(percentLabel, 2, 0);
    auto* percentRow = new QHBoxLayout;
    percentRow->addWidget(percentEdit);
    percentRow->addWidget(percentSlider, 1);
    grid->addLayout(percentRow, 2, 1, 1, 2);
    completedBox = new QCheckBox(tr("Completed:"), this);
    grid->addWidget(completedBox, 3, 0, 1, 2);

    customLabel = new QLabel(AnsiToQString(GetColumnCaption(ColumnKind::custom, doc.GetOutline()) + ":"), this);
    customEdit = new QLineEdit(this);
    // Admits the same form as ParseCustomValue, including unfinished input such as "-" or "5.", so
    // the user can pass through those states while typing.
    customEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,7}(\\.[0-9]*)?"), customEdit));
    customEdit->setMaximumWidth(180);
    KeepCommandKeysFromTyping(customEdit);
    customLabel->setBuddy(customEdit);
    grid->addWidget(customLabel, 4, 0);
    grid->addWidget(customEdit, 4, 1);
    // The controls keep their widths; the room to the right stays empty.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    nextActionBox = new QCheckBox(tr("Parent of &Next Action items"), this);
    layout->addWidget(nextActionBox);
    layout->addStretch(1);

    // These signals (idClicked, activated, clicked, textEdited) come from the user's actions and
    // not from setters such as setChecked or setText. That is why OnInitDialog can fill the
    // controls without marking the page modified.
    connect(typeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        type = id;
        ShowControls();
        SetModified();
    });
    connect(priorityCombo, &QComboBox::activated, this, [this] { SetModified(); });
    connect(percentEdit, &QLineEdit::textEdited, this, &CItemDetailsDlg::OnPercentEdited);
    // Unlike its neighbours, valueChanged also fires for setValue, so code that moves the slider
    // blocks its signals first.
    connect(percentSlider, &QSlider::valueChanged, this, &CItemDetailsDlg::OnSliderMoved);
    connect(completedBox, &QCheckBox::clicked, this, &CItemDetailsDlg::OnCompletedClicked);
    connect(categoryCombo, &QComboBox::activated, this, &CItemDetailsDlg::OnCategoryActivated);
    connect(nextActionBox, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(customEdit, &QLineEdit::textEdited, this, [this] {
        customEdit->setModified(true);
        SetModified();
    });
}

void CItemDetailsDlg::OnInitDialog()
{
    // Stored before anything else: FillCategories and ShowControls find the item through this
    // index.
    item = doc.GetOutline().currentItem;
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr) {
        // With no current item the page stays visible but disabled, and OnOK finds no item and
        // writes nothing.
        setEnabled(false);
        return;
    }
    type = current->GetType();
    // A type with no button of its own leaves the radios as they are; the member still holds it,
    // so OnOK sees no change unless the user picks another.
    if (QAbstractButton* radio = typeGroup->button(type))
        radio->setChecked(true);
    // A priority the list does not cover is kept unless the user picks one.
    SetComboValue(priorityCombo, current->GetPriority(), -1);
    percent = std::clamp(current->GetPercentComplete(), 0, 100);
    nextActionBox->setChecked(current->IsNextActionParent());
    customEdit->setText(QString::fromStdString(FormatCustomValue(current->GetCustom1())));
    // OnOK reads the custom edit only when this flag is set, so a value that was just displayed is
    // not parsed and written back.
    customEdit->setModified(false);
    // Has to come before FillCategories, which selects the row for the remembered slot.
    rememberedSlot = current->GetCategory();
    FillCategories();
    ShowPercent();
    ShowControls();
}

void CItemDetailsDlg::OnSetActive()
{
    // The Dates page's completed date leads: a date means done, no date means not done.
    if (datesPage != nullptr && datesPage->IsCreated() && datesPage->IsCompletedChanged()) {
        // Only crossing the 100 mark changes the percent. With no completed date, 40 stays 40
        // while 100 drops to 0; with a date, 40 rises to 100.
        if (!datesPage->IsCompletedNone() && percent < 100)
            SetPercent(100);
        else if (datesPage->IsCompletedNone() && percent >= 100)
            SetPercent(0);
    }
}

void CItemDetailsDlg::FillCategories()
{
    // Rebuilds the combo from the outline's current categories. Rows are in name order, so each
    // carries its slot as data, and callers go by that data rather than by row number.
    const CCategoryList& categories = doc.GetOutline().items.GetCategories();
    struct Entry {
        std::string name;
        int slot;
    };
    std::vector<Entry> entries;
    // A slot with an empty name is left out of the list.
    for (int slot = 0; slot < categories.GetCount(); ++slot)
        if (!categories.GetName(slot).empty())
            entries.push_back({categories.GetName(slot), slot});
    // Slot 0 first, the others by name (equal names keep their slot order).
    if (!entries.empty() && entries.front().slot == 0)
        std::stable_sort(entries.begin() + 1, entries.end(),
                         [](const Entry& a, const Entry& b) { return CompareNoCase(a.name, b.name) < 0; });
    else
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return CompareNoCase(a.name, b.name) < 0; });

    const QSignalBlocker blocker(categoryCombo);
    categoryCombo->clear();
    const COutlineItem* current = ItemOf(doc, item);
    const int own = current != nullptr ? current->GetCategory() : 0;
    const auto named = [&](int slot) {
        return std::any_of(entries.begin(), entries.end(), [slot](const Entry& e) { return e.slot == slot; });
    };
    // Example: the item has slot 5 and its name is gone. If 5 was remembered, it becomes -1,
    // "(none)" is shown and OnOK leaves the item at 5. If the user had picked 7 and that is gone,
    // the choice becomes 0, or -1 when slot 0 has no name either.
    if (rememberedSlot >= 0 && !named(rememberedSlot)) {
        // The remembered category is gone: the item's own slot stays when that is what was remembered,
        // any other choice falls back to slot 0.
        rememberedSlot = rememberedSlot == own || !named(0) ? -1 : 0;
    }
    // Offered just while no slot is remembered; once a real category has been picked, the next
    // refill drops this row.
    if (rememberedSlot < 0)
        categoryCombo->addItem(tr("(none)"), kNoCategoryEntry);
    for (const Entry& entry : entries)
        categoryCombo->addItem(AnsiToQString(entry.name), entry.slot);
    categoryCombo->addItem(LoadQText(kEditCategoriesString), kEditCategoriesEntry);
    // findData gives -1 for no match, and the max turns that into the first row so that something
    // is selected.
    categoryCombo->setCurrentIndex(std::max(categoryCombo->findData(rememberedSlot < 0 ? kNoCategoryEntry : rememberedSlot), 0));
}

void CItemDetailsDlg::OnCategoryActivated(int index)
{
    const int data = categoryCombo->itemData(index).toInt();
    if (data == kEditCategoriesEntry) {
        // This row is a command and not a category. After the dialog the combo must go back to the
        // remembered choice, or OnOK would read the command's data as the selection.
        if (editCategories && editCategories(doc, this))
            FillCategories();
        // Searched by data and not by the old row, because a refill may have moved the category.
        const int back = categoryCombo->findData(rememberedSlot < 0 ? kNoCategoryEntry : rememberedSlot);
        categoryCombo->setCurrentIndex(std::max(back, 0));
        return;
    }
    // Picking "(none)" leaves the remembered slot as it was.
    if (data >= 0)
        rememberedSlot = data;
    SetModified();
}

void CItemDetailsDlg::ShowControls()
{
    // With status roll-up on and a to-do child present, the status controls are shown but locked.
    const bool statusEditable = !(doc.GetOutline().rollupStatus && doc.HasTodoChild(item));
    const bool isTask = type == kItemTask;
    const bool isToDo = type == kItemTodo;
    // The percent controls and the Completed box show the same percent, so a change of type swaps
    // what is visible and keeps the value. A task at 40 made a to-do shows an unchecked box and
    // still holds 40.
    percentLabel->setVisible(isTask);
    percentEdit->setVisible(isTask);
    percentSlider->setVisible(isTask);
    percentEdit->setEnabled(statusEditable);
    percentSlider->setEnabled(statusEditable);
    completedBox->setVisible(isToDo);
    completedBox->setEnabled(statusEditable);
    customEdit->setEnabled(doc.CanEditItemCustom(ItemOf(doc, item)));
}

void CItemDetailsDlg::ShowPercent()
{
    // The slider follows; it reports no move of its own.
    const QSignalBlocker blocker(percentSlider);
    // Compared first because setText moves the caret to the end and clears the edit's undo
    // history, even for equal text.
    if (percentEdit->text() != QString::number(percent))
        percentEdit->setText(QString::number(percent));
    percentSlider->setValue(percent);
    completedBox->setChecked(percent >= 100);
}

// The common way in for the slider, the Completed box and the Dates page, which calls it when a
// completed date is picked or cleared.
void CItemDetailsDlg::SetPercent(int value)
{
    percent = std::clamp(value, 0, 100);
    // Tells the Dates page, when it is next shown, that its completed date has to be brought in
    // line.
    percentChanged = true;
    ShowPercent();
    SetModified();
}

// Does the work of SetPercent without calling it, since ShowPercent would rewrite the text being
// typed: clearing the edit would at once put a "0" back, and "05" would turn into "5".
void CItemDetailsDlg::OnPercentEdited(const QString& text)
{
    // An empty edit reads as 0; more than 100 is shown as 100.
    int value = text.toInt();
    if (value > 100) {
        value = 100;
        percentEdit->setText("100");
    }
    percent = value;
    percentChanged = true;
    {
        const QSignalBlocker blocker(percentSlider);
        percentSlider->setValue(percent);
    }
    completedBox->setChecked(percent == 100);
    SetModified();
}

void CItemDetailsDlg::OnSliderMoved(int value)
{
    // Equal values are dropped so that the page is not marked modified for nothing.
    if (value == percent)
        return;
    SetPercent(value);
}

void CItemDetailsDlg::OnCompletedClicked(bool checked)
{
    // A partial percent is not remembered: 40, then checked, then unchecked, ends at 0.
    SetPercent(checked ? 100 : 0);
}

void CItemDetailsDlg::OnOK()
{
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr)
        return;
    // From here on each value is compared with the stored one, so fields the user left alone call
    // no setter.
    const int priority = GetComboValue(priorityCombo);
    if (priority != current->GetPriority())
        doc.SetItemPriority(item, priority, nullptr);
    if (percent != current->GetPercentComplete())
        doc.SetItemPercentComplete(item, percent, nullptr);
    if (type != current->GetType())
        doc.SetItemTaskType(item, type, nullptr);
    if (nextActionBox->isChecked() != current->IsNextActionParent())
        doc.SetItemNextActionParent(item, nextActionBox->isChecked(), nullptr);
    const int slot = categoryCombo->currentData().toInt();
    // The "(none)" row carries a negative value and so leaves the item's category alone.
    if (slot >= 0 && slot != current->GetCategory())
        doc.SetItemCategory(item, slot, nullptr);
    std::int32_t hundredths = 0;
    // The order of the tests matters: hundredths means something only after a successful parse,
    // and an untouched edit is not parsed at all.
    if (customEdit->isModified() && ParseCustomValue(customEdit->text().toStdString(), hundredths) &&
        hundredths != current->GetCustom1())
        doc.SetItemCustom1(item, hundredths, nullptr);
}

// ---- the date picker ----

CDatePicker::CDatePicker(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    // SetNone depends on this minimum, because QDateEdit shows its special text only at the
    // minimum date. The day itself can therefore not be shown as an ordinary date while "none" is
    // on.
    setMinimumDate(QDate(1752, 9, 14));
    // Must follow setCalendarPopup(true); until then there is no calendar widget to filter.
    calendarWidget()->installEventFilter(this);
    // Only the user's choices get here: the picker's own settings are made with its signals blocked.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // Any date the user picks ends the "none" state before listeners hear of it.
        SetNone(false);
        emit Picked();
    });
}

void CDatePicker::SetNone(bool on)
{
    if (none == on)
        return;
    none = on;
    // Without this, setDate would reach the dateChanged handler, which would clear "none" again
    // and report a pick the user did not make.
    const QSignalBlocker blocker(this);
    if (on) {
        // The lowest date stands for "none" and shows as " - ".
        setSpecialValueText(" - ");
        setDate(minimumDate());
    } else {
        setSpecialValueText(QString());
        // Leaving "none" with no real date chosen starts at today; a date the user has just picked
        // is kept.
        if (date() == minimumDate())
            setDate(QDate::currentDate());
    }
}

// Shows a date without emitting Picked. An invalid date becomes today, and the "none" state is
// always cleared.
void CDatePicker::ShowDate(const QDate& value)
{
    const QSignalBlocker blocker(this);
    none = false;
    setSpecialValueText(QString());
    setDate(value.isValid() ? value : QDate::currentDate());
}

void CDatePicker::stepBy(int steps)
{
    if (none) {
        // Stepping from "none" starts at today.
        ShowDate(QDate::currentDate());
        // Emitted by hand, because ShowDate blocks the signal that normally leads to it. Other
        // steps go through the base class and its dateChanged.
        emit Picked();
        return;
    }
    QDateEdit::stepBy(steps);
}

bool CDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The calendar of a date-less picker opens on this month, not on the lowest date.
    if (watched == calendarWidget() && event->type() == QEvent::Show && none) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    // The event is passed on, so the calendar still handles its own showing.
    return QDateEdit::eventFilter(watched, event);
}

// ---- Dates ----

CItemDatesDlg::CItemDatesDlg(COutlinerDoc& doc) : CItemDetailsPage(doc, kDialogId, QObject::tr("Dates"))
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The row number is also the index into none and changed and is compared with kStart, kDue and
    // kCompleted, so all of them have to keep this order.
    const char* names[] = {"&Start:", "&Due:", "&Completed:"};
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(tr(names[i]), this);
        pickers[i] = new CDatePicker(this);
        labels[i]->setBuddy(pickers[i]);
        noneButtons[i] = new QPushButton(tr("None"), this);
        grid->addWidget(labels[i], i, 0);
        grid->addWidget(pickers[i], i, 1);
        grid->addWidget(noneButtons[i], i, 2);
        connect(pickers[i], &CDatePicker::Picked, this, [this, i] { OnPicked(i); });
        connect(noneButtons[i], &QPushButton::clicked, this, [this, i] { OnNone(i); });
    }
    auto* createdLabel = new QLabel(tr("Created:"), this);
    createdEdit = new QLineEdit(this);
    createdEdit->setReadOnly(true);
    grid->addWidget(createdLabel, 3, 0);
    grid->addWidget(createdEdit, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    simpleStatic = new QLabel(tr("Simple items do not have dates."), this);
    rolledUpStatic = new QLabel(tr("The dates for this item are computed from its children."), this);
    rolledUpStatic->setWordWrap(true);
    layout->addWidget(simpleStatic);
    layout->addWidget(rolledUpStatic);
    layout->addStretch(1);
    simpleStatic->hide();
    rolledUpStatic->hide();
}

void CItemDatesDlg::OnInitDialog()
{
    item = doc.GetOutline().currentItem;
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr) {
        setEnabled(false);
        return;
    }
    std::string created;
    FormatItemDate(current->GetCreateDate(), created);
    createdEdit->setText(AnsiToQString(created));
    const COleDateTime* dates[] = {&current->GetStartDate(), &current->GetDueDate(), &current->GetCompletedDate()};
    for (int i = 0; i < 3; ++i) {
        // A zero date and an invalid one both count as no date.
        if (dates[i]->IsZero() || !dates[i]->IsValid()) {
            none[i] = true;
            // ShowDate first clears the picker's "none" state, so the SetNone after it takes full
            // effect instead of returning early.
            pickers[i]->ShowDate(QDate::currentDate());
            pickers[i]->SetNone(true);
        } else {
            pickers[i]->ShowDate(ToQDate(*dates[i]));
        }
    }
    ShowControls();
}

void CItemDatesDlg::ShowControls()
{
    // Asks the General page for the type as chosen in this visit, not as stored in the item.
    // Without that page the item is treated as simple.
    const int type = generalPage != nullptr ? generalPage->GetType() : kItemSimple;
    const bool simple = type == kItemSimple;
    for (int i = 0; i < 3; ++i) {
        labels[i]->setVisible(!simple);
        pickers[i]->setVisible(!simple);
        noneButtons[i]->setVisible(!simple);
    }
    simpleStatic->setVisible(simple);
    // Rolled-up dates: the item's own type does not matter here, the General page may have changed it.
    const bool rolledUp = !simple && doc.GetOutline().rollupDates && doc.HasTodoChild(item);
    rolledUpStatic->setVisible(rolledUp);
    for (int i = 0; i < 3; ++i) {
        pickers[i]->setEnabled(!rolledUp);
        noneButtons[i]->setEnabled(!rolledUp);
    }
}

// Runs for the user's picks only, since filling the pickers from code blocks their signals.
void CItemDatesDlg::OnPicked(int which)
{
    changed[which] = true;
    none[which] = false;
    if (which == kCompleted && generalPage != nullptr)
        generalPage->SetPercent(100);
    SetModified();
}

// Shared by the None button and OnSetActive. It leaves the percent alone, because in OnSetActive
// the percent is what caused the call.
void CItemDatesDlg::MarkNone(int which)
{
    changed[which] = true;
    none[which] = true;
    pickers[which]->ShowDate(QDate::currentDate());
    pickers[which]->SetNone(true);
}

void CItemDatesDlg::OnNone(int which)
{
    MarkNone(which);
    if (which == kCompleted && generalPage != nullptr)
        generalPage->SetPercent(0);
    SetModified();
}

void CItemDatesDlg::OnSetActive()
{
    // The General page's percent leads: below 100 there is no completed date, at 100 there is one.
    if (generalPage != nullptr && generalPage->IsPercentChanged()) {
        if (generalPage->GetPercent() < 100 && !none[kCompleted]) {
            MarkNone(kCompleted);
        } else if (generalPage->GetPercent() >= 100 && none[kCompleted]) {
            // Marked as changed so that OnOK stores the new date. A completed date that is already
            // there is kept, even when the percent is set to 100 again.
            changed[kCompleted] = true;
            none[kCompleted] = false;
            pickers[kCompleted]->ShowDate(QDate::currentDate());
        }
    }
    // Repeated at each activation because the type may have been changed on the General page since
    // the last one.
    ShowControls();
}

void CItemDatesDlg::OnOK()
{
    const COutlineItem* current = ItemOf(doc, item);
    // An item made simple on the General page keeps no dates.
    if (current == nullptr || (generalPage != nullptr && generalPage->GetType() == kItemSimple))
        return;
    for (int i = 0; i < 3; ++i) {
        // Looked up again on each pass, since the setter called in the pass before has changed the
        // document.
        current = ItemOf(doc, item);
        if (!changed[i] || current == nullptr)
            continue;
        // "None" is stored as an empty date, which OnInitDialog reads back as none through IsZero.
        const COleDateTime value = none[i] ? COleDateTime() : FromQDate(pickers[i]->date());
        if (i == kStart && !COutlineItem::DatesEqual(value, current->GetStartDate()))
            doc.SetItemStartDate(item, value, nullptr);
        else if (i == kDue && !COutlineItem::DatesEqual(value, current->GetDueDate()))
            doc.SetItemDueDate(item, value, nullptr);
        else if (i == kCompleted && !COutlineItem::DatesEqual(value, current->GetCompletedDate()))
            doc.SetItemCompletedDate(item, value, nullptr);
    }
}

// ---- Links ----

std::function<bool(QWidget* parent, CKeywordSet& picked, bool& replace)> CItemLinksDlg::pickKeywords;

CItemLinksDlg::CItemLinksDlg(COutlinerDoc& doc) : CItemDetailsPage(doc, kDialogId, QObject::tr("Links"))
{
    auto* layout = new QVBoxLayout(this);
    auto* linkBox = new QGroupBox(tr("Link"), this);
    auto* linkLayout = new QGridLayout(linkBox);
    typeGroup = new QButtonGroup(this);
    // Button ids follow this order and are used directly as kNone, kToDo, kCalendar and kOutline.
    const char* names[] = {"&None", "&To Do", "Ca&lendar", "&Outline"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(tr(names[i]), linkBox);
        typeGroup->addButton(radio, i);
        linkLayout->addWidget(radio, 0, i);
    }
    targetCombo = new QComboBox(linkBox);
    linkLayout->addWidget(targetCombo, 1, 0, 1, 4);
    layout->addWidget(linkBox);

    auto* contactLabel = new QLabel(tr("C&ontact:"), this);
    contactCombo = new QComboBox(this);
    contactCombo->setEditable(true);
    contactCombo->setInsertPolicy(QComboBox::NoInsert);
    KeepCommandKeysFromTyping(contactCombo);
    // Thousands of names: the width is not measured from them.
    contactCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    contactCombo->setMinimumContentsLength(24);
    contactLabel->setBuddy(contactCombo);
    layout->addWidget(contactLabel);
    layout->addWidget(contactCombo);

    auto* keywordLabel = new QLabel(tr("&Keywords:"), this);
    keywordList = new CIconListBox(this);
    keywordLabel->setBuddy(keywordList);
    addButton = new QPushButton(tr("A&dd"), this);
    deleteButton = new QPushButton(tr("D&elete"), this);
    auto* keywordRow = new QGridLayout;
    keywordRow->addWidget(keywordLabel, 0, 0);
    keywordRow->addWidget(keywordList, 1, 0, 3, 1);
    keywordRow->addWidget(addButton, 1, 1);
    keywordRow->addWidget(deleteButton, 2, 1);
    keywordRow->setRowStretch(3, 1);
    layout->addLayout(keywordRow, 1);

    connect(typeGroup, &QButtonGroup::idClicked, this, &CItemLinksDlg::OnLinkType);
    connect(targetCombo, &QComboBox::activated, this, [this] {
        linkTouched = true;
        SetModified();
    });
    connect(contactCombo, &QComboBox::editTextChanged, this, [this] { SetModified(); });
    connect(addButton, &QPushButton::clicked, this, &CItemLinksDlg::OnAdd);
    connect(deleteButton, &QPushButton::clicked, this, &CItemLinksDlg::OnDelete);
}

void CItemLinksDlg::OnInitDialog()
{
    item = doc.GetOutline().currentItem;
    const COutlineItem* current = ItemOf(doc, item);
    // Without a keyword picker installed there is nothing for Add to open.
    addButton->setEnabled(static_cast<bool>(pickKeywords));
    if (current == nullptr) {
        setEnabled(false);
        return;
    }
    // The user's other outlines that carry an id.
    const COutlineInfo& info = GetOutlinerApp().GetOutlineInfo();
    if (const CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig())
        for (const COutlineEntry& entry : config->outlines) {
            if (IsSameFile(entry.path, doc.GetPathName()))
                continue;  // never the outline itself, under whichever name it is open
            // An outline with no known id is left out, as a link could not name it. The id is
            // masked so that it can be matched with GetLinkId(link) further down.
            if (const OutlineInfo_t* known = info.FindByPath(entry.path))
                targetCombo->addItem(AnsiToQString(entry.GetTitle()), static_cast<uint>(known->id & COutlineInfo::idMask));
        }

    const std::uint32_t link = current->GetLink();
    int type = kNone;
    if (link != kNoLink) {
        // A kind not listed here is shown as None; as long as linkTouched stays false, OnOK leaves
        // such a link in place.
        switch (GetLinkKind(link)) {
        case kLinkTodo: type = kToDo; break;
        case kLinkOutline: type = kOutline; break;
        case kLinkEvent: type = kCalendar; break;
        default: break;
        }
    }
    targetCombo->setCurrentIndex(targetCombo->count() > 0 ? 0 : -1);
    if (type == kOutline) {
        const std::uint32_t id = GetLinkId(link);
        int found = targetCombo->findData(static_cast<uint>(id));
        if (found < 0) {
            // An outline no longer in the list: shown by the name it had, kept unless the user changes it.
            std::string name = info.GetNameById(id, false);
            // With no name known either, the id itself is shown: id 17 reads "#17".
            if (name.empty())
                name = FormatString("#%u", static_cast<unsigned>(id));
            targetCombo->insertItem(0, AnsiToQString(name), static_cast<uint>(id));
            found = 0;
        }
        targetCombo->setCurrentIndex(found);
    }
    SelectType(type);

    std::vector<std::string> contacts;
    doc.GetOutline().GetContactNames(contacts);
    QStringList names;
    names.reserve(static_cast<int>(contacts.size()) + 1);
    // A blank first row lets the user choose no contact from the list.
    names.push_back(QString());
    for (const std::string& name : contacts)
        names.push_back(AnsiToQString(name));
    contactCombo->addItems(names);
    // Set as text and not as a selection, so a contact missing from the list is still shown.
    contactCombo->setEditText(AnsiToQString(current->GetContact()));

    // Split on the same character that OnOK joins with.
    keywords.Parse(current->GetKeywords(), '|');
    FillKeywordList();
}

void CItemLinksDlg::SelectType(int type)
{
    // Sets member, radio and target list together. Checking the button from code does not emit
    // idClicked, so OnLinkType is not entered again.
    linkType = type;
    if (QAbstractButton* radio = typeGroup->button(type))
        radio->setChecked(true);
    targetCombo->setVisible(type == kOutline);
}

void CItemLinksDlg::OnLinkType(int type)
{
    const COutlineItem* current = ItemOf(doc, item);
    // A click on the kind already chosen changes nothing and must not set linkTouched.
    if (current == nullptr || type == linkType)
        return;
    if (type == kToDo) {
        // The note as the Note page has it now, when that page was opened.
        const std::size_t noteLength = notePage != nullptr && notePage->IsCreated() ? notePage->GetText().size()
                                                                                     : current->GetNote().size();
        if (noteLength > static_cast<std::size_t>(CNotesEditView::kToDoNoteLimit)) {
            Warn(kToDoNoteTooLongString);
            // The click has already moved the radio button, so a refusal has to put the old one
            // back.
            SelectType(linkType);
            return;
        }
    } else if (type == kCalendar) {
        // A calendar link cannot be made here, only returned to: the item must already have one
        // stored.
        if (!current->HasLink() || GetLinkKind(current->GetLink()) != kLinkEvent) {
            Warn(kNoCalendarLinkString);
            SelectType(linkType);
            return;
        }
    }
    SelectType(type);
    // From now on OnOK applies the chosen kind and target; before this it leaves the link alone.
    linkTouched = true;
    SetModified();
}

void CItemLinksDlg::FillKeywordList()
{
    keywordList->ResetContent();
    const CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    const CKeywordDb* db = config != nullptr ? &config->keywords : nullptr;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        // The list draws "&" as a mnemonic prefix; a keyword shows as typed.
        const int row = keywordList->AddString(QStringToAnsi(MenuText(keywords[i])));
        // The row data is the index into keywords, needed because the list sorts its rows. With
        // "b" then "a", "b" enters at row 0 with data 0, "a" is put above it with data 1, and "b"
        // moves to row 1 still holding 0.
        keywordList->SetItemData(row, static_cast<int>(i));
        // Without a user configuration there is no keyword database, and each row goes without an
        // icon.
        const int found = db != nullptr ? db->FindKeyword(keywords[i]) : -1;
        keywordList->SetIconId(row, found >= 0 ? db->GetKeyword(found).icon : -1);
    }
}

void CItemLinksDlg::OnAdd()
{
    if (!pickKeywords)
        return;
    CKeywordSet picked;
    bool replace = false;
    if (!pickKeywords(this, picked, replace))
        return;
    if (replace) {
        keywords = picked;
    } else if (!keywords.ContainsAll(picked)) {
        for (const std::string& keyword : picked)
            keywords.Add(keyword);
    } else {
        // All picked keywords are present already, so the page is not marked modified.
        return;
    }
    FillKeywordList();
    SetModified();
}

void CItemLinksDlg::OnDelete()
{
    const int row = keywordList->GetCurSel();
    // A list can have a current row that is not selected; Delete acts only on a row the user can
    // see as selected.
    if (row < 0 || row >= keywordList->count() || !keywordList->item(row)->isSelected())
        return;
    const int index = keywordList->GetItemData(row);
    if (index < 0 || static_cast<std::size_t>(index) >= keywords.size())
        return;
    keywords.erase(keywords.begin() + index);
    // Erasing shifts the later keywords down by one, which makes the indexes held in the rows
    // stale, so the whole list is rebuilt.
    FillKeywordList();
    SetModified();
}

void CItemLinksDlg::OnOK()
{
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr)
        return;
    const std::uint32_t link = current->GetLink();
    // A link the user left alone stays as it is, whatever the target list now holds.
    if (linkTouched) {
        switch (linkType) {
        case kNone:
            if (link != kNoLink)
                doc.SetItemLink(item, kNoLink, nullptr);
            break;
        case kToDo:
            // An existing To Do link is kept as it is; the pending value is stored only when the
            // item had none or another kind.
            if (link == kNoLink || GetLinkKind(link) != kLinkTodo)
                doc.SetItemLink(item, kPendingTodoLink, nullptr);
            break;
        case kOutline: {
            const int index = targetCombo->currentIndex();
            // Outline chosen with no target in the list is stored as no link.
            const std::uint32_t target = index >= 0 ? MakeLink(kLinkOutline, targetCombo->itemData(index).toUInt()) : kNoLink;
            if (target != link)
                doc.SetItemLink(item, target, nullptr);
            break;
        }
        default:  // the calendar link stays
            break;
        }
    }
    doc.SetItemContact(item, QStringToAnsi(contactCombo->currentText()), nullptr);
    doc.SetItemKeywords(item, keywords.Join('|'), nullptr);
}

// ---- Text and Note ----

CItemTextPage::CItemTextPage(COutlinerDoc& doc, int dialogId, const QString& caption)
    : CItemDetailsPage(doc, dialogId, caption)
{
    auto* layout = new QVBoxLayout(this);
    edit = new CHyperEdit(this);
    layout->addWidget(edit);
    connect(edit, &CHyperEdit::Changed, this, [this] {
        changed = true;
        SetModified();
    });
}

CItemTextPage::~CItemTextPage()
{
    // The spell checker must let go of the edit before it is destroyed. The test leaves a link to
    // another control alone.
    if (GetSpellChecker().GetLinkedControl() == edit)
        GetSpellChecker().UnlinkTextControl();
}

void CItemTextPage::OnSetActive()
{
    // The spell checker follows whichever text page is shown; OnKillActive undoes this when the
    // page is left.
    GetSpellChecker().LinkTextControl(edit, false);
    edit->setFocus(Qt::TabFocusReason);
}

bool CItemTextPage::OnKillActive()
{
    if (GetSpellChecker().GetLinkedControl() == edit)
        GetSpellChecker().UnlinkTextControl();
    return true;
}

// The Links page also uses this to measure the note as typed before it allows a To Do link.
std::string CItemTextPage::GetText() const
{
    return edit->GetText();
}

CItemTextDlg::CItemTextDlg(COutlinerDoc& doc) : CItemTextPage(doc, kDialogId, QObject::tr("Text"))
{
    edit->setObjectName("itemText");
}

void CItemTextDlg::OnInitDialog()
{
    item = doc.GetOutline().currentItem;
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr) {
        setEnabled(false);
        return;
    }
    edit->SetText(current->GetText());
    edit->SetLimitText(kTextLimit);
}

void CItemTextDlg::OnOK()
{
    const COutlineItem* current = ItemOf(doc, item);
    if (!changed || current == nullptr)
        return;
    const std::string text = edit->GetText();
    // Success ends here; false means the document refused the text, and the deletion below is
    // tried.
    if (doc.SetItemText(item, text, nullptr))
        return;
    // The document takes no whole text over its length limit; a text that was loaded longer than that
    // and was only shortened is stored as the deletion it is.
    const std::string& old = current->GetText();
    if (text.size() >= old.size())
        return;
    // Finds the one stretch that was cut. Old "abcdef" and new "abef" share the prefix "ab" and
    // the suffix "ef"; 2 + 2 is the new length, so 6 - 4 = 2 characters are deleted at position 2.
    std::size_t prefix = 0;
    while (prefix < text.size() && text[prefix] == old[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The bound stops prefix and suffix from counting the same character twice. Old "aaa" and new
    // "aa" give prefix 2 and suffix 0, so one character is deleted at position 2.
    while (prefix + suffix < text.size() && text[text.size() - 1 - suffix] == old[old.size() - 1 - suffix])
        ++suffix;
    // The sum reaches the new length exactly when the new text is the old one with a single
    // stretch removed; other edits do not pass as a deletion.
    if (prefix + suffix == text.size())
        doc.DeleteItemText(item, static_cast<int>(prefix), static_cast<int>(old.size() - text.size()), nullptr);
}

CItemNoteDlg::CItemNoteDlg(COutlinerDoc& doc) : CItemTextPage(doc, kDialogId, QObject::tr("Note"))
{
    edit->setObjectName("itemNote");
}

void CItemNoteDlg::OnInitDialog()
{
    item = doc.GetOutline().currentItem;
    const COutlineItem* current = ItemOf(doc, item);
    if (current == nullptr) {
        setEnabled(false);
        return;
    }
    edit->SetText(current->GetNote());
    // The starting limit follows the stored link; OnSetActive replaces it once the Links page has
    // been opened.
    edit->SetLimitText(CNotesEditView::NoteLimitForLink(current->GetLink()));
}

void CItemNoteDlg::OnSetActive()
{
    // A To Do link chosen on the Links page in this visit limits the note as the stored one would.
    if (linksPage != nullptr && linksPage->IsCreated())
        edit->SetLimitText(linksPage->GetLinkType() == CItemLinksDlg::kToDo ? CNotesEditView::kToDoNoteLimit
                                                                            : CNotesEditView::kNoteLimit);
    CItemTextPage::OnSetActive();
}

void CItemNoteDlg::OnOK()
{
    // An untouched note is not written back.
    if (changed && ItemOf(doc, item) != nullptr)
        doc.SetItemNotes(item, edit->GetText(), 0, nullptr);
}

// ---- the sheet ----

CItemDetailsSheet::CItemDetailsSheet(unsigned captionId, COutlinerDoc& doc, QWidget* parent, int firstPage)
    : CPropertySheet(LoadQText(captionId), false, parent), doc(doc)
{
    setObjectName("itemDetailsSheet");
    setMinimumSize(460, 420);
    CreateTabs();
    CreateButtons();
    SetStartPage(firstPage);
}

CItemDetailsSheet::~CItemDetailsSheet()
{
    // Called while the pages still exist, so that a text page can unlink its edit from the spell
    // checker. Doing it again after EndModal has no further effect on those pages, as they check
    // the link first.
    if (CItemDetailsPage* page = GetActivePage())
        page->OnKillActive();
}

void CItemDetailsSheet::AddPages()
{
    // Made here, not with the sheet: each page edits the item that is current when the sheet opens.
    auto* general = new CItemDetailsDlg(doc);
    auto* dates = new CItemDatesDlg(doc);
    auto* links = new CItemLinksDlg(doc);
    auto* text = new CItemTextDlg(doc);
    auto* note = new CItemNoteDlg(doc);
    // The pages are introduced to each other before any is added, so the pointers are in place by
    // the time a page is set up or shown. Users of these pointers test them for null.
    general->SetDatesPage(dates);
    dates->SetGeneralPage(general);
    links->SetNotePage(note);
    note->SetLinksPage(links);
    // This order is both the tab order and the numbering that GetPage uses.
    pages = {general, dates, links, text, note};
    for (CItemDetailsPage* page : pages)
        AddPage(page);
}

int CItemDetailsSheet::EndModal(int result)
{
    // Lets the shown page release the spell checker whichever way the sheet closes; the result
    // passes through unchanged.
    if (CItemDetailsPage* page = GetActivePage())
        page->OnKillActive();
    return result;
}

CItemDetailsPage* CItemDetailsSheet::GetPage(int index) const
{
    // An index outside the pages gives null instead of reading past the array.
    return index >= 0 && index < kPageCount ? pages[static_cast<std::size_t>(index)] : nullptr;
}

void CItemDetailsSheet::StorePages()
{
    // The setters run with no sender, so every view follows.
    CUndoGroup group(doc, kEditItemDetailsString);
    // Runs while the group is in scope, so the separate setter calls made by the pages are undone
    // as one step.
    CPropertySheet::StorePages();
}
