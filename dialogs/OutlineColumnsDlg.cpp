/*
 * Edits an outline's named views on a working copy. OnInitDialog copies the definitions and fills
 * the controls; the handlers then change the copy's current view, which is chosen by name, and
 * refill the controls that depend on it. Displayed rows match the view's column indices, and the
 * handlers rely on that. OnOK hands the whole copy and the custom label to the document, and until
 * then the document is untouched.
 */
#include "OutlineColumnsDlg.h"

#include "ColumnDelegate.h"
#include "DialogsStringIds.h"
#include "GridColumns.h"
#include "NewViewDlg.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "StringTable.h"
#include "ViewFonts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

using namespace DialogsStringId;

// One callback shared by all pages. The function-local static is built on first use, so it can be
// set at any point of start-up; it begins empty and must be tested before it is called.
std::function<void()>& Refresher()
{
    static std::function<void()> refresher;
    return refresher;
}

// Shared in the same way; while it is empty, OnNewView runs the dialog itself.
COutlineColumnsDlg::NewViewRunner& NewViewRunnerSlot()
{
    static COutlineColumnsDlg::NewViewRunner runner;
    return runner;
}

// Stored as item data beside the filter indices, which start at 0, so negative values cannot
// collide with one.
constexpr int filterUnchanged = -1;
constexpr int filterOff = -2;

void Tell(unsigned id, PromptIcon icon, PromptButtons buttons = PromptButtons::ok)
{
    PromptStyle style;
    style.icon = icon;
    style.buttons = buttons;
    GetPrompt().Ask(id, LoadString(id), style);
}

}  // namespace

void COutlineColumnsDlg::SetViewComboRefresher(std::function<void()> refresher)
{
    Refresher() = std::move(refresher);
}

void COutlineColumnsDlg::SetNewViewRunner(NewViewRunner runner)
{
    NewViewRunnerSlot() = std::move(runner);
}

COutlineColumnsDlg::COutlineColumnsDlg(COutlinerDoc& doc, QWidget* parent)
    : CPropertyPage(kDialogId, tr("Views"), parent), doc(doc)
{
    viewCombo = new QComboBox(this);
    newButton = new QPushButton(tr("&New"), this);
    deleteButton = new QPushButton(tr("Dele&te"), this);
    filterCombo = new QComboBox(this);
    colorCombo = new QComboBox(this);
    colorCombo->addItems({tr("<Color Unchanged>"), tr("Do not color"), tr("Category"), tr("Priority"),
                          tr("Outline Level"), tr("Due Date")});
    available = new QListWidget(this);
    displayed = new QListWidget(this);
    addButton = new QPushButton(tr("&Add ->"), this);
    removeButton = new QPushButton(tr("<- &Remove"), this);
    upButton = new QPushButton(tr("Move &Up"), this);
    downButton = new QPushButton(tr("Move &Down"), this);
    customLabel = new QLineEdit(this);

    auto* top = new QFormLayout;
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(viewCombo, 1);
    viewRow->addWidget(newButton);
    viewRow->addWidget(deleteButton);
    auto* viewLabel = new QLabel(tr("&View:"), this);
    viewLabel->setBuddy(viewCombo);
    top->addRow(viewLabel, viewRow);
    top->addRow(tr("Initial &Filter:"), filterCombo);
    top->addRow(tr("Initial C&olor:"), colorCombo);

    auto* lists = new QGridLayout;
    auto* availableLabel = new QLabel(tr("Avai&lable Columns"), this);
    availableLabel->setBuddy(available);
    auto* displayedLabel = new QLabel(tr("Dis&played Columns"), this);
    displayedLabel->setBuddy(displayed);
    lists->addWidget(availableLabel, 0, 0);
    lists->addWidget(displayedLabel, 0, 2);
    lists->addWidget(available, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(addButton);
    middle->addWidget(removeButton);
    middle->addStretch(1);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(displayed, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(upButton);
    moves->addWidget(downButton);
    moves->addStretch(1);
    lists->addLayout(moves, 1, 3);

    auto* bottom = new QFormLayout;
    bottom->addRow(tr("&Custom label:"), customLabel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    // currentIndexChanged also fires when code changes the index, which is why FillViewCombo
    // blocks signals. The filter and colour combos use activated, which only a user's choice
    // sends, so SelectFilterAndColor can set them without marking the page modified.
    connect(viewCombo, &QComboBox::currentIndexChanged, this, &COutlineColumnsDlg::OnViewChanged);
    connect(filterCombo, &QComboBox::activated, this, &COutlineColumnsDlg::OnFilterChanged);
    connect(colorCombo, &QComboBox::activated, this, &COutlineColumnsDlg::OnColorChanged);
    connect(newButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnNewView);
    connect(deleteButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnDeleteView);
    connect(addButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnAdd);
    connect(removeButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnRemove);
    connect(upButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnMoveUp);
    connect(downButton, &QPushButton::clicked, this, &COutlineColumnsDlg::OnMoveDown);
    connect(available, &QListWidget::itemDoubleClicked, this, &COutlineColumnsDlg::OnAdd);
    connect(displayed, &QListWidget::itemDoubleClicked, this, &COutlineColumnsDlg::OnRemove);
    connect(displayed, &QListWidget::currentRowChanged, this, &COutlineColumnsDlg::EnableMoveButtons);
    connect(customLabel, &QLineEdit::textChanged, this, [this] { SetModified(); });
}

void COutlineColumnsDlg::OnInitDialog()
{
    customLabel->setText(AnsiToQString(doc.GetOutline().customLabel));
    views.CopyFrom(doc.GetOutline().viewDefs);
    // A list read empty from a file still edits one view.
    if (views.empty())
        views.ResetToDefault(COutlineColumns().GetLayout());
    FillAll();
}

// The order matters: the filter entries must exist before SelectFilterAndColor can select one. The
// parts that show a view read the current one, so views.currentName has to be right before this
// runs.
void COutlineColumnsDlg::FillAll()
{
    FillViewCombo();
    FillFilterCombo();
    FillColumnLists();
    SelectFilterAndColor();
}

void COutlineColumnsDlg::FillViewCombo()
{
    // Refilling the combo is not a choice of view.
    const QSignalBlocker blocker(viewCombo);
    viewCombo->clear();
    std::vector<std::string> names;
    for (const COutlineViewDef& view : views)
        names.push_back(view.name);
    // Plain byte order, so capitals come before small letters: "Zoo" precedes "apple".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        viewCombo->addItem(AnsiToQString(name));
    viewCombo->setCurrentIndex(viewCombo->findText(AnsiToQString(views.GetCurrentView().name)));
}

// Entry 0 is always "unchanged" and entry 1 "off", with the named filters sorted after them.
// SelectFilterAndColor and OnFilterChanged go by these positions, so a new fixed entry would have
// to be reflected in both.
void COutlineColumnsDlg::FillFilterCombo()
{
    filterCombo->clear();
    filterCombo->addItem(AnsiToQString(LoadString(idFilterUnchanged)), filterUnchanged);
    filterCombo->addItem(AnsiToQString(LoadString(idFilterOff)), filterOff);
    const CItemFilterList& filters = doc.GetOutline().filters;
    std::vector<std::pair<std::string, int>> names;
    for (int index = 0; index < filters.GetCount(); ++index)
        names.emplace_back(filters[index].name, index);
    // Pairs compare by name and then by index, so filters with equal names keep their list order.
    std::sort(names.begin(), names.end());
    for (const auto& [name, index] : names)
        filterCombo->addItem(AnsiToQString(name), index);
}

// A view's filter has three states: hasFilter false leaves the filter unchanged, hasFilter with an
// empty name turns it off, and hasFilter with a name applies that filter. OnFilterChanged writes
// the same three.
void COutlineColumnsDlg::SelectFilterAndColor()
{
    const COutlineViewDef& view = views.GetCurrentView();
    if (!view.hasFilter) {
        filterCombo->setCurrentIndex(0);
    } else if (view.filterName.empty()) {
        filterCombo->setCurrentIndex(1);
    } else {
        int found = -1;
        const QString name = AnsiToQString(view.filterName);
        // The search starts past the two fixed entries and takes the first text that begins with
        // the name. Because the names are sorted, an exact match comes before longer ones: "Due"
        // is met before "Due today". If nothing matches, found stays -1 and the combo shows no
        // selection.
        for (int entry = 2; entry < filterCombo->count() && found < 0; ++entry) {
            if (filterCombo->itemText(entry).startsWith(name))
                found = entry;
        }
        filterCombo->setCurrentIndex(found);
    }
    // Entry 0 means unchanged, so stored values are shifted by one: colorBy 2 selects entry 3,
    // "Priority". A value beyond the list, such as 5 giving entry 6, falls back to entry 0.
    const int color = view.hasColorBy ? view.colorBy + 1 : 0;
    colorCombo->setCurrentIndex(color >= 0 && color < colorCombo->count() ? color : 0);
}

// Rebuilds both lists from the current view: its columns in order on the right, and the remaining
// kinds sorted by caption on the left. Pass displayedRow to select a row again after a move; with
// -1 no row is selected here.
void COutlineColumnsDlg::FillColumnLists(int displayedRow)
{
    const COutlineColumns& columns = views.GetCurrentView().columns;
    displayed->clear();
    available->clear();
    std::vector<bool> shown(ColumnKind::count, false);
    for (int index = 0; index < columns.GetCount(); ++index) {
        const int kind = columns.GetColumnId(index);
        const std::string caption =
            kind == kTextColumnId ? LoadString(idOutlineTextColumn) : GetColumnCaption(kind, doc.GetOutline());
        // Constructing the item with the list as parent appends it and gives the list ownership,
        // so clear() deletes it on the next fill.
        auto* item = new QListWidgetItem(AnsiToQString(caption), displayed);
        item->setData(Qt::UserRole, kind);
        // Guards the vector index: a column id outside the known kinds is still displayed but has
        // no flag to set.
        if (kind >= 0 && kind < ColumnKind::count)
            shown[static_cast<std::size_t>(kind)] = true;
    }
    for (int kind = 0; kind < ColumnKind::count; ++kind) {
        if (shown[static_cast<std::size_t>(kind)])
            continue;
        auto* item = new QListWidgetItem(AnsiToQString(GetColumnCaption(kind, doc.GetOutline())), available);
        // The kind travels with the item, so sorting the list by caption does not lose it.
        item->setData(Qt::UserRole, kind);
    }
    available->sortItems();
    if (displayedRow >= 0 && displayedRow < displayed->count())
        displayed->setCurrentRow(displayedRow);
    // Called directly because the signal comes only when the current row changes, while the
    // buttons also depend on the number of rows.
    EnableMoveButtons();
}

// With four rows, row 0 enables only Move Down, row 3 only Move Up, and no selection (-1) disables
// both.
void COutlineColumnsDlg::EnableMoveButtons()
{
    const int row = displayed->currentRow();
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row >= 0 && row + 1 < displayed->count());
}

void COutlineColumnsDlg::OnViewChanged()
{
    // The name must change before the refills, since they read whatever GetCurrentView finds by
    // it.
    views.currentName = QStringToAnsi(viewCombo->currentText());
    FillColumnLists();
    SelectFilterAndColor();
}

void COutlineColumnsDlg::OnFilterChanged()
{
    COutlineViewDef& view = views.GetCurrentView();
    const int entry = filterCombo->currentIndex();
    if (entry <= 0) {
        view.hasFilter = false;
        view.filterName.clear();
    } else if (entry == 1) {
        view.hasFilter = true;
        view.filterName.clear();
    } else {
        view.hasFilter = true;
        // The filter is stored by name and not by index, which is how SelectFilterAndColor looks
        // it up again.
        view.filterName = QStringToAnsi(filterCombo->currentText());
    }
    SetModified();
}

void COutlineColumnsDlg::OnColorChanged()
{
    COutlineViewDef& view = views.GetCurrentView();
    const int entry = colorCombo->currentIndex();
    view.hasColorBy = entry > 0;
    // Undoes the shift of SelectFilterAndColor: entry 3 stores 2. Under "unchanged" the old value
    // stays, but hasColorBy makes it count for nothing here.
    view.colorBy = entry > 0 ? entry - 1 : view.colorBy;
    SetModified();
}

void COutlineColumnsDlg::OnAdd()
{
    QListWidgetItem* item = available->currentItem();
    if (item == nullptr)
        return;
    COutlineColumns& columns = views.GetCurrentView().columns;
    if (columns.GetCount() >= kMaxOutlineColumns) {
        Tell(idTooManyColumns, PromptIcon::error);
        return;
    }
    const int kind = item->data(Qt::UserRole).toInt();
    // The index equal to the count appends: with three columns this writes column 3. The new
    // column starts at its kind's minimum width.
    columns.SetColumn(columns.GetCount(), kind, GetColumnDelegate(kind).minWidth);
    SetModified();
    FillColumnLists();
}

void COutlineColumnsDlg::OnRemove()
{
    const int row = displayed->currentRow();
    COutlineColumns& columns = views.GetCurrentView().columns;
    if (row < 0 || row >= columns.GetCount())
        return;
    // The text column must stay in every view, so its removal is refused with a message.
    if (columns.GetColumnId(row) == kTextColumnId) {
        Tell(idColumnRequired, PromptIcon::warning);
        return;
    }
    columns.RemoveColumn(row);
    SetModified();
    FillColumnLists();
}

void COutlineColumnsDlg::OnMoveUp()
{
    const int row = displayed->currentRow();
    COutlineColumns& columns = views.GetCurrentView().columns;
    if (row <= 0 || row >= columns.GetCount())
        return;
    columns.MoveColumnLeft(row);
    SetModified();
    // Selecting the new position lets repeated clicks carry the same column on: from row 2 to 1,
    // then to 0, where the button is disabled.
    FillColumnLists(row - 1);
}

void COutlineColumnsDlg::OnMoveDown()
{
    const int row = displayed->currentRow();
    COutlineColumns& columns = views.GetCurrentView().columns;
    // The last row has nothing to its right; with three columns, row 2 stops here.
    if (row < 0 || row + 1 >= columns.GetCount())
        return;
    columns.MoveColumnRight(row);
    SetModified();
    FillColumnLists(row + 1);
}

void COutlineColumnsDlg::OnNewView()
{
    CNewViewDlg dialog(views, this);
    const bool ok = NewViewRunnerSlot() ? NewViewRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok || dialog.viewName.empty())
        return;
    // Names differing only in case are different views.
    if (views.FindView(dialog.viewName) != nullptr) {
        Tell(idViewNameInUse, PromptIcon::none);
        return;
    }
    COutlineViewDef view;
    // A base that matches a view is copied whole, with its filter, colouring and columns. The
    // default entry's text normally matches none, which leads to the single text column below.
    // Working on a local copy also means that no pointer into the list is used once it grows.
    if (const COutlineViewDef* base = views.FindView(dialog.baseName)) {
        view = *base;
    } else {
        view.columns.Reset();
        view.columns.SetColumn(0, kTextColumnId, kDefaultTextColumnWidth);
    }
    view.name = dialog.viewName;
    views.push_back(view);
    // Makes the new view current before FillAll, so the page opens on it.
    views.currentName = dialog.viewName;
    SetModified();
    FillAll();
}

void COutlineColumnsDlg::OnDeleteView()
{
    if (views.size() < 2) {
        Tell(idOneViewNeeded, PromptIcon::none);
        return;
    }
    PromptStyle style;
    style.icon = PromptIcon::question;
    style.buttons = PromptButtons::yesNo;
    if (GetPrompt().Ask(idAskDeleteView, LoadString(idAskDeleteView), style) != PromptAnswer::yes)
        return;
    // A copy and not a reference, since the view that holds the name is about to be deleted.
    const std::string name = views.GetCurrentView().name;
    // Removes every view of that name, should the list hold duplicates. The loop also ends when
    // DeleteView refuses, so it cannot spin on a view that stays.
    while (views.FindView(name) != nullptr && views.DeleteView(name)) {
    }
    SetModified();
    FillAll();
}

// The document takes the views before the refresher runs, so that a combo refilled from it shows
// the new list. The modified mark is cleared last, once everything has been handed over.
void COutlineColumnsDlg::OnOK()
{
    doc.SetViewDefs(views, nullptr);
    doc.SetCustomLabel(QStringToAnsi(customLabel->text()));
    if (Refresher())
        Refresher()();
    SetModified(false);
}
