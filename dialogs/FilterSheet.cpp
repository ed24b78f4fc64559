/*
 * Lets the user edit one item filter on a sheet of five tabbed pages. The sheet owns the filter
 * and hands every page a reference to it, so the pages share one object and the caller must fill
 * it before the pages are initialised. Text, dates, contact, categories and keywords go into the
 * filter as soon as they change; the name, the other General choices and the Options page are
 * written in OnOK. The dates, categories and keywords pages read the filter again each time they
 * become active, while the other two read it once in OnInitDialog.
 */
#include "FilterSheet.h"

#include "CategoryMenu.h"
#include "CellEditors.h"
#include "DialogHelp.h"
#include "DialogsStringIds.h"
#include "IconListBox.h"
#include "ModalRunner.h"
#include "Outline.h"
#include "PickKeywordsDlg.h"
#include "PropertyPage.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// The spaces at both ends belong to the name: CheckName compares the whole string, so the same
// words without them count as a different name.
constexpr const char* kQuickFilterName = " <Quick Filter> ";

// Reads the bytes as UTF-8. The pages go back with toStdString, which writes UTF-8, so names with
// accents survive the round trip.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString S(unsigned id)
{
    return Q(LoadString(id));
}

// The text is passed besides the id because some messages already have a filter name formatted
// into them. There is only an OK button, so the answer is dropped.
void Message(unsigned id, const std::string& text)
{
    GetPrompt().Ask(id, text, PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
}

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> texts)
{
    auto* combo = new QComboBox(parent);
    for (const char* text : texts)
        combo->addItem(QString::fromUtf8(text));
    return combo;
}

// A value out of range becomes 0, the first row, and not the nearest end as with std::clamp:
// Clamp(7, 7) and Clamp(-1, 7) both give 0. An empty list also gives 0.
int Clamp(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

// The keyword database of the current user, for the keyword icons; null when none is loaded.
const CKeywordDb* UserKeywords()
{
    // The result points into the configuration object, so it is fetched anew for each fill of the
    // list and not kept.
    const CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    return config != nullptr ? &config->keywords : nullptr;
}

}  // namespace

// ---- General ----

CFilterDlg::CFilterDlg(CItemFilter& filter, const COutline& outline, int ownIndex, QWidget* parent)
    : CFilterPage(filter, outline, kDialogId, tr("General"), parent), ownIndex(ownIndex)
{
    auto* form = new QFormLayout(this);
    nameEdit = new QLineEdit(this);
    // In these four lists the row index is the value exchanged with the filter: status 3 shows "In
    // Progress", and OnOK passes 3 back. Inserting or moving an entry would change the meaning of
    // existing filters.
    statusCombo = Combo(this, {"Any Status", "Completed", "Incomplete", "In Progress", "Not Started", "Late Start",
                               "Late Finish"});
    typeCombo = Combo(this, {"All Types", "Simple", "To Do", "Task", "To Do or Task"});
    priorityCombo = Combo(this, {"All Priorities", "1", "2", "3", "4", "5", "2 or higher", "3 or higher",
                                 "4 or higher", "No Priority", "Has Priority"});
    linkCombo = Combo(this, {"Link Filter (Off)", "Linked", "Not Linked", "To Do Link", "Outline Link",
                             "Calendar Link"});
    textEdit = new QLineEdit(this);
    notesBox = new QCheckBox(tr("&Also search notes"), this);
    form->addRow(tr("&Name:"), nameEdit);
    form->addRow(tr("&Status:"), statusCombo);
    form->addRow(tr("&Type:"), typeCombo);
    form->addRow(tr("&Priority:"), priorityCombo);
    form->addRow(tr("&Link:"), linkCombo);
    form->addRow(tr("Te&xt:"), textEdit);
    form->addRow(QString(), notesBox);
    // The text and the notes box go into the filter at once, which is why OnOK does not mention
    // them. "this->" is needed because the constructor's parameter of the same name hides the
    // member and is not captured.
    connect(textEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->filter.SetText(text.toStdString()); });
    // clicked comes from the user's action and not from setChecked, so filling the page in
    // OnInitDialog does not run this.
    connect(notesBox, &QCheckBox::clicked, this, [this](bool checked) { this->filter.searchNotes = checked; });
}

void CFilterDlg::OnInitDialog()
{
    nameEdit->setText(Q(filter.name));
    // The name of a transient filter is shown but locked; CheckName and OnOK skip it as well.
    nameEdit->setEnabled(!filter.transient);
    statusCombo->setCurrentIndex(Clamp(static_cast<int>(filter.status), statusCombo->count()));
    typeCombo->setCurrentIndex(Clamp(static_cast<int>(filter.taskType), typeCombo->count()));
    // The priority number counts only while priorityOn is set: with the flag off and a priority of
    // 3, the list still shows "All Priorities".
    priorityCombo->setCurrentIndex(filter.priorityOn ? Clamp(filter.priority, priorityCombo->count()) : 0);
    linkCombo->setCurrentIndex(Clamp(filter.link, linkCombo->count()));
    textEdit->setText(Q(filter.text));
    notesBox->setChecked(filter.searchNotes);
}

// Tests the name in the field, not the one in the filter, since the filter gets it only in OnOK.
// Each failure shows a message, puts the focus back in the field and returns false.
bool CFilterDlg::CheckName()
{
    // The quick filter's name is the view's own and cannot be edited.
    if (filter.transient)
        return true;
    const std::string name = nameEdit->text().toStdString();
    if (name.empty()) {
        Message(DialogsStringId::idFilterNameMissing, LoadString(DialogsStringId::idFilterNameMissing));
        nameEdit->setFocus();
        return false;
    }
    // Filters are found by name: a second filter of the same name, or one named like the quick filter,
    // could never be told apart.
    if (name == kQuickFilterName) {
        Message(DialogsStringId::idFilterNameReserved, FormatStringId(DialogsStringId::idFilterNameReserved, name.c_str()));
        nameEdit->setFocus();
        return false;
    }
    // ownIndex is the place of the edited filter in the outline, so it may keep its own name. An
    // index that matches no entry, such as -1, compares the name with all filters. The comparison
    // is exact: "Today" and "today" are two names.
    for (int i = 0; i < outline.filters.GetCount(); ++i) {
        if (i != ownIndex && outline.filters[i].name == name) {
            Message(DialogsStringId::idFilterNameInUse, FormatStringId(DialogsStringId::idFilterNameInUse, name.c_str()));
            nameEdit->setFocus();
            return false;
        }
    }
    return true;
}

// A false answer refuses to leave the page, so a bad name has to be corrected before another tab
// can be opened.
bool CFilterDlg::OnKillActive()
{
    return CheckName();
}

// OnOK writes the name without a test of its own and relies on this answer.
bool CFilterDlg::OnApply()
{
    return CheckName();
}

void CFilterDlg::OnOK()
{
    if (!filter.transient)
        filter.name = nameEdit->text().toStdString();
    // The row indexes go to the setters unchanged, matching the way OnInitDialog turns the stored
    // values into rows.
    filter.SetStatus(statusCombo->currentIndex());
    filter.SetTaskType(typeCombo->currentIndex());
    filter.SetPriority(priorityCombo->currentIndex());
    filter.SetLinkCondition(linkCombo->currentIndex());
}

// ---- Options ----

CFilterOptionsDlg::CFilterOptionsDlg(CItemFilter& filter, const COutline& outline, QWidget* parent)
    : CFilterPage(filter, outline, kDialogId, tr("Options"), parent)
{
    auto* layout = new QVBoxLayout(this);

    auto* nextBox = new QGroupBox(tr("Next Action Parents"), this);
    auto* nextLayout = new QGridLayout(nextBox);
    nextActionBox = new QCheckBox(tr("&Limit view to Next Action item for Next Action branches"), nextBox);
    nextActionLabel = new QLabel(tr("B&ased on:"), nextBox);
    nextActionCombo = new QComboBox(nextBox);
    nextActionLabel->setBuddy(nextActionCombo);
    nextLayout->addWidget(nextActionBox, 0, 0, 1, 2);
    nextLayout->addWidget(nextActionLabel, 1, 0);
    nextLayout->addWidget(nextActionCombo, 1, 1);
    layout->addWidget(nextBox);

    auto* flatGroup = new QGroupBox(tr("Flat"), this);
    auto* flatLayout = new QGridLayout(flatGroup);
    flatBox = new QCheckBox(tr("Display results as a &flat list"), flatGroup);
    sortLabel = new QLabel(tr("Sorted &by:"), flatGroup);
    sortCombo = new QComboBox(flatGroup);
    sortLabel->setBuddy(sortCombo);
    descendingBox = new QCheckBox(tr("&Descending"), flatGroup);
    flatLayout->addWidget(flatBox, 0, 0, 1, 3);
    flatLayout->addWidget(sortLabel, 1, 0);
    flatLayout->addWidget(sortCombo, 1, 1);
    flatLayout->addWidget(descendingBox, 1, 2);
    layout->addWidget(flatGroup);

    auto* scopeBox = new QGroupBox(tr("Scope"), this);
    auto* scopeLayout = new QGridLayout(scopeBox);
    scopeGroup = new QButtonGroup(this);
    const QString scopes[] = {tr("Apply filter to &every item in the outline"),
                              tr("&Hide entire branch when a parent does not match filter"),
                              tr("Include entire &branch when parent matches filter")};
    // The button ids 0, 1 and 2 are the scope numbers that OnInitDialog, UpdateEnabling and OnOK
    // work with, so the order of the texts matters.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(scopes[i], scopeBox);
        scopeGroup->addButton(button, i);
        scopeLayout->addWidget(button, i, 0, 1, 2);
    }
    levelLabel = new QLabel(tr("Starting at le&vel:"), scopeBox);
    levelCombo = new QComboBox(scopeBox);
    // The filter holds the row, which is one less than the level shown: a scopeLevel of 2 appears
    // as "3".
    for (int level = 1; level <= CItemFilter::maxScopeLevel; ++level)
        levelCombo->addItem(QString::number(level));
    levelLabel->setBuddy(levelCombo);
    scopeLayout->addWidget(levelLabel, 3, 0);
    scopeLayout->addWidget(levelCombo, 3, 1);
    layout->addWidget(scopeBox);

    reverseBox = new QCheckBox(tr("&Reverse Filter Action"), this);
    layout->addWidget(reverseBox);
    layout->addStretch();

    // These signals report only user actions, not changes made by code, so OnInitDialog has to
    // call UpdateEnabling itself after setting the controls.
    connect(flatBox, &QCheckBox::clicked, this, &CFilterOptionsDlg::UpdateEnabling);
    connect(nextActionBox, &QCheckBox::clicked, this, &CFilterOptionsDlg::UpdateEnabling);
    connect(scopeGroup, &QButtonGroup::idClicked, this, &CFilterOptionsDlg::UpdateEnabling);
}

// The two lists must be filled before their rows are chosen, because Clamp measures the stored
// values against the number of entries. The entries are appended, so a second call would double
// them.
void CFilterOptionsDlg::OnInitDialog()
{
    // The position in this sequence, not the string id, is the sort key: sortKey 2 selects the
    // third entry. Reordering the ids would change how existing filters sort.
    for (unsigned id : {370u, 190u, 185u, 186u, 189u, 191u, 187u, 245u, 244u, 368u, 372u, 369u})
        sortCombo->addItem(S(id));
    // Here too the position is the stored attribute. OnOK limits it to the same four entries, so a
    // fifth needs a change in both places.
    for (unsigned id : {385u, 384u, 190u, 371u})
        nextActionCombo->addItem(S(id));
    nextActionBox->setChecked(filter.nextAction);
    nextActionCombo->setCurrentIndex(Clamp(static_cast<int>(filter.nextActionAttribute), nextActionCombo->count()));
    flatBox->setChecked(filter.flat);
    sortCombo->setCurrentIndex(Clamp(filter.sortKey, sortCombo->count()));
    descendingBox->setChecked(filter.sortDescending);
    // Two flags become one choice of three. If both are set, hiding the branch wins; if neither
    // is, the filter applies to every item.
    const int scope = filter.hidesBranch ? 1 : filter.shallow ? 2 : 0;
    scopeGroup->button(scope)->setChecked(true);
    levelCombo->setCurrentIndex(Clamp(filter.scopeLevel, levelCombo->count()));
    reverseBox->setChecked(filter.reverse);
    UpdateEnabling();
}

// Disabling leaves the values in place, and OnOK stores them regardless, so a sort order survives
// switching the flat list off and on again.
void CFilterOptionsDlg::UpdateEnabling()
{
    const bool flat = flatBox->isChecked();
    sortCombo->setEnabled(flat);
    sortLabel->setEnabled(flat);
    descendingBox->setEnabled(flat);
    const bool next = nextActionBox->isChecked();
    nextActionCombo->setEnabled(next);
    nextActionLabel->setEnabled(next);
    // The level has a meaning only for scopes 1 and 2. Scope 0 disables it, and so does -1, which
    // the group returns when no button is checked.
    const bool scoped = scopeGroup->checkedId() > 0;
    levelCombo->setEnabled(scoped);
    levelLabel->setEnabled(scoped);
}

void CFilterOptionsDlg::OnOK()
{
    const int scope = scopeGroup->checkedId();
    filter.SetReverse(reverseBox->isChecked());
    filter.flat = flatBox->isChecked();
    filter.sortKey = Clamp(sortCombo->currentIndex(), sortCombo->count());
    filter.sortDescending = descendingBox->isChecked();
    filter.SetNextAction(nextActionBox->isChecked());
    filter.nextActionAttribute = static_cast<std::uint32_t>(Clamp(nextActionCombo->currentIndex(), 4));
    // The reverse of the mapping in OnInitDialog. Scope 2 passes false here and sets shallow,
    // scope 1 does the opposite, and scope 0 turns both off.
    filter.SetFilterHidesBranch(scope == 1);
    filter.shallow = scope == 2;
    filter.scopeLevel = static_cast<std::uint8_t>(Clamp(levelCombo->currentIndex(), CItemFilter::maxScopeLevel));
}

// ---- Dates ----

CFilterDatesDlg::CFilterDatesDlg(CItemFilter& filter, const COutline& outline, QWidget* parent)
    : CFilterPage(filter, outline, kDialogId, tr("Dates"), parent)
{
    auto* grid = new QGridLayout(this);
    const QString labels[] = {tr("&Start date:"), tr("&Due date:"), tr("&Completed Date:")};
    // Codes 1 to 4 and 11, 12 name the line; 0 and 5 to 10 are shared.
    using namespace DialogsStringId;
    // One row per date line. The first four texts become codes 1 to 4; the last two follow the
    // shared week entries, so own[1][4] is code 11 of the due date line.
    const unsigned own[3][6] = {{idStartBy, idStartOn, idStartAfter, idStartWithin, idNoStartDate, idHasStartDate},
                                {idDueBy, idDueOn, idDueAfter, idDueWithin, kFirstDueDateColorString, idHasDueDate},
                                {idCompletedBy, idCompletedOn, idCompletedAfter, idCompletedWithin, idNoCompletedDate,
                                 idHasCompletedDate}};
    for (int i = 0; i < 3; ++i) {
        Line& line = lines[static_cast<std::size_t>(i)];
        auto* label = new QLabel(labels[i], this);
        line.comparison = new QComboBox(this);
        label->setBuddy(line.comparison);
        line.comparison->addItem(S(DialogsStringId::idAllDates));
        for (int k = 0; k < 4; ++k)
            line.comparison->addItem(S(own[i][k]));
        // This relies on the ids from idLastWeek to idNextWeek being consecutive and six in
        // number. Otherwise the two entries added after the loop would not land on codes 11 and
        // 12.
        for (unsigned id = idLastWeek; id <= idNextWeek; ++id)
            line.comparison->addItem(S(id));
        line.comparison->addItem(S(own[i][4]));
        line.comparison->addItem(S(own[i][5]));
        line.date = new QDateEdit(this);
        line.date->setCalendarPopup(true);
        line.days = new QSpinBox(this);
        line.days->setRange(0, kMaxDayCount);
        line.daysLabel = new QLabel(tr("day(s)"), this);
        grid->addWidget(label, i, 0);
        grid->addWidget(line.comparison, i, 1);
        grid->addWidget(line.date, i, 2);
        grid->addWidget(line.days, i, 3);
        grid->addWidget(line.daysLabel, i, 4);
        // Connected only after the list is filled and the date and day controls exist. The first
        // entry added to an empty combo box changes its index from -1 to 0, and with the
        // connection in place that would run ShowLine on controls not yet created and store into
        // the filter.
        connect(line.comparison, &QComboBox::currentIndexChanged, this, [this, i] {
            ShowLine(i);
            StoreLine(i);
        });
        connect(line.date, &QDateEdit::dateChanged, this, [this, i] { StoreLine(i); });
        connect(line.days, &QSpinBox::valueChanged, this, [this, i] { StoreLine(i); });
    }
    auto* contactLabel = new QLabel(tr("Con&tact:"), this);
    contactCombo = new QComboBox(this);
    contactCombo->setEditable(true);
    // Keeps Enter from adding typed text to the list, which holds only the outline's contacts. The
    // typed text still reaches the filter through the signal below.
    contactCombo->setInsertPolicy(QComboBox::NoInsert);
    contactLabel->setBuddy(contactCombo);
    anyContactBox = new QCheckBox(tr("&Match any contact name"), this);
    grid->addWidget(contactLabel, 3, 0);
    grid->addWidget(contactCombo, 3, 1, 1, 2);
    grid->addWidget(anyContactBox, 4, 1, 1, 3);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(5, 1);
    // While any contact matches, the filter holds "*", and a change of the text must not overwrite
    // it.
    connect(contactCombo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!anyContactBox->isChecked())
            this->filter.SetContact(text.toStdString());
    });
    connect(anyContactBox, &QCheckBox::clicked, this, &CFilterDatesDlg::OnAnyContact);
}

void CFilterDatesDlg::OnSetActive()
{
    // Showing the filter's conditions stores nothing back into it.
    const QSignalBlocker contactBlocker(contactCombo);
    // The blockers last until the end of the function. Without them, setting the comparison would
    // run StoreLine at once and overwrite the very condition being read with the date and days
    // still shown from before.
    std::vector<QSignalBlocker> lineBlockers;
    lineBlockers.reserve(lines.size() * 3);
    for (const Line& line : lines)
        for (QObject* control : std::initializer_list<QObject*>{line.comparison, line.date, line.days})
            lineBlockers.emplace_back(control);
    // The order start, due, completed is the same as in the labels, the lines and the index tests
    // of StoreLine.
    const CDateCondition* conditions[3] = {&filter.startCondition, &filter.dueCondition, &filter.completedCondition};
    const COleDateTime today = GetToday();
    for (std::size_t i = 0; i < 3; ++i) {
        const CDateCondition& condition = *conditions[i];
        Line& line = lines[i];
        line.comparison->setCurrentIndex(Clamp(condition.comparison, line.comparison->count()));
        // A date never set is shown as today; nothing is stored until the line changes.
        const bool hasDate = condition.date.IsValid() && !condition.date.IsZero();
        line.date->setDate(ToQDate(hasDate ? condition.date : today));
        // Unlike Clamp, this goes to the nearest end: -5 becomes 0, and a count that is too large
        // becomes kMaxDayCount.
        line.days->setValue(std::clamp<int>(condition.dayCount, 0, kMaxDayCount));
        // The signal that normally does this is blocked here, so the controls are shown or hidden
        // by a direct call.
        ShowLine(static_cast<int>(i));
    }
    // The contacts come from every item: collected once per run of the sheet.
    if (contactCombo->count() == 0) {
        std::vector<std::string> names;
        outline.GetContactNames(names);
        QStringList list;
        list.reserve(static_cast<qsizetype>(names.size()));
        for (const std::string& name : names)
            list << Q(name);
        contactCombo->addItems(list);
    }
    const bool any = filter.contact == "*";
    anyContactBox->setChecked(any);
    contactCombo->setEnabled(!any);
    // Filling an empty combo box selects its first entry. Clearing the selection keeps that
    // contact from appearing as if the filter asked for it.
    contactCombo->setCurrentIndex(-1);
    contactCombo->setEditText(any ? QString() : Q(filter.contact));
}

// By, On and After show the date picker and Within shows the day count. All dates, the week
// entries and the two entries for a missing or present date need neither.
void CFilterDatesDlg::ShowLine(int index)
{
    Line& line = lines[static_cast<std::size_t>(index)];
    const int code = line.comparison->currentIndex();
    const bool picker = code >= kDateBy && code <= kDateAfter;
    const bool within = code == kDateWithin;
    line.date->setVisible(picker);
    line.days->setVisible(within);
    line.daysLabel->setVisible(within);
}

// Reads all three controls, hidden ones included, so the date and day count are kept when the user
// switches to a comparison that does not use them.
void CFilterDatesDlg::StoreLine(int index)
{
    const Line& line = lines[static_cast<std::size_t>(index)];
    CDateCondition condition;
    condition.comparison = line.comparison->currentIndex();
    condition.date = FromQDate(line.date->date());
    // Limited before the cast, so the value is in range when it is narrowed to 16 bits.
    condition.dayCount = static_cast<std::int16_t>(std::clamp(line.days->value(), 0, kMaxDayCount));
    if (index == 0)
        filter.SetStartDateCondition(condition);
    else if (index == 1)
        filter.SetDueDateCondition(condition);
    else
        filter.SetCompletedDateCondition(condition);
}

void CFilterDatesDlg::OnAnyContact()
{
    const bool any = anyContactBox->isChecked();
    // Clearing the box leaves the filter without a contact; a name entered earlier is not brought
    // back.
    filter.SetContact(any ? "*" : "");
    if (!any) {
        // The filter already has the empty contact, so emptying the field need not store it a
        // second time.
        const QSignalBlocker blocker(contactCombo);
        contactCombo->setEditText(QString());
    }
    contactCombo->setEnabled(!any);
}

// ---- Categories ----

CFilterCategoriesDlg::CFilterCategoriesDlg(CItemFilter& filter, const COutline& outline, QWidget* parent)
    : CFilterPage(filter, outline, kDialogId, tr("Categories"), parent)
{
    auto* layout = new QHBoxLayout(this);
    list = new CIconListBox(this);
    // In this mode a click switches a single row on or off and leaves the others as they are.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* buttons = new QVBoxLayout;
    allButton = new QPushButton(tr("&All"), this);
    noneButton = new QPushButton(tr("&None"), this);
    buttons->addWidget(allButton);
    buttons->addWidget(noneButton);
    buttons->addStretch();
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    connect(list, &QListWidget::itemSelectionChanged, this, &CFilterCategoriesDlg::OnSelectionChange);
    // selectAll sends a signal only if the selection changes. The direct call stores the choice in
    // either case, and running OnSelectionChange twice gives the same set.
    connect(allButton, &QPushButton::clicked, this, [this] {
        list->selectAll();
        OnSelectionChange();
    });
    connect(noneButton, &QPushButton::clicked, this, [this] {
        list->clearSelection();
        OnSelectionChange();
    });
}

void CFilterCategoriesDlg::OnInitDialog()
{
    const QSignalBlocker blocker(list);
    const CCategoryList& categories = outline.items.GetCategories();
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        if (name.empty())
            continue;
        // The list draws "&" as a mnemonic: doubled, the name shows as stored.
        const int row = list->AddString(MenuText(name).toStdString());
        // Rows and slots differ as soon as a slot without a name is skipped: with the names "A",
        // "" and "B", rows 0 and 1 carry slots 0 and 2. The other methods therefore go from row to
        // slot through this data.
        list->SetItemData(row, slot);
        list->SetIconId(row, categories.GetIcon(slot));
    }
}

void CFilterCategoriesDlg::OnSetActive()
{
    // Showing the filter's categories stores nothing back into it.
    const QSignalBlocker blocker(list);
    // An empty set means any category and is shown with every row selected. It is not the same as
    // a set of zeros, which selects none.
    const bool any = filter.categories.empty();
    for (int row = 0; row < list->count(); ++row) {
        const int slot = list->GetItemData(row);
        // The set can be shorter than the category list; a slot beyond its end counts as not
        // chosen.
        const bool flagged = slot >= 0 && static_cast<std::size_t>(slot) < filter.categories.size() &&
                             filter.categories[static_cast<std::size_t>(slot)] != 0;
        list->item(row)->setSelected(any || flagged);
    }
}

void CFilterCategoriesDlg::OnSelectionChange()
{
    CCategorySet flags;
    int selected = 0;
    for (int row = 0; row < list->count(); ++row)
        selected += list->item(row)->isSelected() ? 1 : 0;
    // With every row selected the set stays empty, meaning any category. Otherwise it gets one
    // flag per slot, unnamed slots included: with rows for slots 0 and 2 of three and only the
    // second selected, the flags are 0, 0, 1. A list without rows also ends up with the empty set.
    if (selected != list->count()) {
        flags.assign(static_cast<std::size_t>(outline.items.GetCategories().GetCount()), 0);
        for (int row = 0; row < list->count(); ++row) {
            const int slot = list->GetItemData(row);
            if (list->item(row)->isSelected() && slot >= 0 && static_cast<std::size_t>(slot) < flags.size())
                flags[static_cast<std::size_t>(slot)] = 1;
        }
    }
    filter.SetCategories(flags);
}

bool CFilterCategoriesDlg::OnKillActive()
{
    // Without any named category there is nothing to select, and the filter keeps "any category".
    if (list->count() == 0 || !list->selectedItems().isEmpty())
        return true;
    // By now OnSelectionChange has stored a set without a single flag, so the page is not left
    // until something is selected.
    Message(DialogsStringId::idNoCategorySelected, LoadString(DialogsStringId::idNoCategorySelected));
    return false;
}

// ---- Keywords ----

CFilterKeywordDlg::CFilterKeywordDlg(CItemFilter& filter, const COutline& outline, QWidget* parent)
    : CFilterPage(filter, outline, kDialogId, tr("Keywords"), parent)
{
    auto* layout = new QGridLayout(this);
    auto* listLabel = new QLabel(tr("Selected &keywords:"), this);
    list = new CIconListBox(this);
    listLabel->setBuddy(list);
    addButton = new QPushButton(tr("&Add"), this);
    deleteButton = new QPushButton(tr("&Delete"), this);
    auto* comboLabel = new QLabel(tr("&Show items that have:"), this);
    comparisonCombo = new QComboBox(this);
    comboLabel->setBuddy(comparisonCombo);
    layout->addWidget(listLabel, 0, 0);
    layout->addWidget(list, 1, 0, 3, 1);
    layout->addWidget(addButton, 1, 1);
    layout->addWidget(deleteButton, 2, 1);
    layout->addWidget(comboLabel, 4, 0);
    layout->addWidget(comparisonCombo, 5, 0);
    layout->setRowStretch(3, 1);
    connect(addButton, &QPushButton::clicked, this, &CFilterKeywordDlg::OnAdd);
    connect(deleteButton, &QPushButton::clicked, this, &CFilterKeywordDlg::OnDelete);
    // activated is sent only when the user picks an entry, so OnSetActive can set the index
    // without storing it back.
    connect(comparisonCombo, &QComboBox::activated, this,
            [this](int index) { this->filter.SetKeywordComparison(index); });
}

void CFilterKeywordDlg::OnInitDialog()
{
    // The position of an entry is the comparison value kept in the filter, so the order of these
    // ids must stay.
    for (unsigned id : {246u, 247u, 248u, 249u, 378u})
        comparisonCombo->addItem(S(id));
}

void CFilterKeywordDlg::OnSetActive()
{
    // The page works on a parsed copy of the keyword string. Store joins it with the same
    // separator, and the two must agree.
    working.Parse(filter.keywords, '|');
    FillList();
    comparisonCombo->setCurrentIndex(Clamp(static_cast<int>(filter.keywordComparison), comparisonCombo->count()));
}

// Rebuilds the whole list from the working set, so that row numbers and row data match the set's
// positions again after a change.
void CFilterKeywordDlg::FillList()
{
    list->ResetContent();
    const CKeywordDb* db = UserKeywords();
    for (std::size_t i = 0; i < working.size(); ++i) {
        const std::string& keyword = working[i];
        const int row = list->AddString(MenuText(keyword).toStdString());
        list->SetItemData(row, static_cast<int>(i));
        // A keyword missing from the user's database, or the lack of a database, gives -1. The
        // keyword keeps its row and can still be deleted.
        const int found = db != nullptr ? db->FindKeyword(keyword) : -1;
        list->SetIconId(row, found >= 0 ? db->GetKeyword(found).icon : -1);
    }
}

void CFilterKeywordDlg::OnAdd()
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    if (config == nullptr)
        return;
    CPickKeywordsDlg picker(config->keywords, this);
    // The picker is initialised by hand before it is run.
    picker.OnInitDialog();
    // On cancel, neither the working set nor the filter has been touched.
    if (RunModal(picker) != QDialog::Accepted)
        return;
    // The picked keywords either take the place of the set or are added to it. If all of them are
    // already there, nothing has changed and both the refill and the store are skipped.
    if (picker.replace)
        working = picker.picked;
    else if (!working.ContainsAll(picker.picked))
        working.AddAll(picker.picked);
    else
        return;
    FillList();
    Store();
}

void CFilterKeywordDlg::OnDelete()
{
    const int row = list->GetCurSel();
    // A list can have a current row that is not selected; deleting then does nothing.
    if (row < 0 || row >= list->count() || !list->item(row)->isSelected())
        return;
    // Rows and the set are in the same order, and the row data is the entry's position in the set.
    const int index = list->GetItemData(row);
    if (index < 0 || static_cast<std::size_t>(index) >= working.size())
        return;
    // The entries behind the erased one move up by one, so the old row data is wrong from here on.
    // FillList must run before another deletion uses it.
    working.erase(working.begin() + index);
    FillList();
    Store();
}

void CFilterKeywordDlg::Store()
{
    // Called after each change, because OnSetActive parses the filter's string again and would
    // lose anything left only in the working set.
    filter.SetKeywords(working.Join('|'));
}

// ---- the sheet ----

CFilterSheet::CFilterSheet(unsigned captionId, const COutline& outline, QWidget* parent, int startPage, int ownIndex)
    : CPropertySheet(S(captionId), false, parent), outline(outline), ownIndex(ownIndex)
{
    // The tabs must exist before AddPages runs, since the pages take them as their parent. The
    // pages are not added here, which leaves the caller time to fill the filter first.
    CreateTabs();
    CreateButtons();
    SetStartPage(startPage);
}

CFilterSheet::~CFilterSheet() = default;

// The order decides the page numbers used by startPage and GetPage: 0 is General, 4 is Keywords.
// Only General gets ownIndex, as it alone compares the filter with the others of the outline.
void CFilterSheet::AddPages()
{
    AddPage(new CFilterDlg(filter, outline, ownIndex, GetTabs()));
    AddPage(new CFilterOptionsDlg(filter, outline, GetTabs()));
    AddPage(new CFilterDatesDlg(filter, outline, GetTabs()));
    AddPage(new CFilterCategoriesDlg(filter, outline, GetTabs()));
    AddPage(new CFilterKeywordDlg(filter, outline, GetTabs()));
}

void CFilterSheet::OnStarted()
{
    // Typing starts in the name, which every new filter needs first.
    auto* general = dynamic_cast<CFilterDlg*>(GetActivePage());
    // The cast gives null when the sheet starts on another page, and the name of a transient
    // filter is disabled; in both cases the focus stays where it is.
    if (general != nullptr && general->nameEdit->isEnabled())
        general->nameEdit->setFocus();
}

CFilterPage* CFilterSheet::GetPage(int index) const
{
    // The unchecked cast is valid because AddPages adds only pages derived from CFilterPage; a
    // page of another kind would break it.
    return static_cast<CFilterPage*>(CPropertySheet::GetPage(index));
}
