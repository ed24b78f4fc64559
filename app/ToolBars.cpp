/*
 * Builds the main frame's bars and keeps their controls in step with the active outline. Create
 * must run first: it makes the bars, puts the combos and pickers on them, then sets the images and
 * registers commands. After that IdleUpdate compares what each control last showed with the
 * document and changes what differs. User choices go the other way, from a control's signal to the
 * document, followed by a request for another idle pass. The Undo list is filled when its menu
 * opens, and its mouse events come back to CFrameBars, which holds the selection count.
 */
#include "ToolBars.h"

#include "AppStringIds.h"
#include "ButtonImages.h"
#include "ChildFrame.h"
#include "ColumnDelegate.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "StringTable.h"
#include "TextCase.h"
#include "ViewFonts.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <array>

namespace {

struct BarSpec {
    const char* objectName;
    unsigned titleId;
    Qt::ToolBarArea area;
};

// Indexed by CFrameBars::Bar, so the rows must stay in the order of that enum. Create also adds
// the bars to the frame in this order.
constexpr BarSpec kBarSpecs[CFrameBars::barCount] = {
    {"standardBar", AppStringId::idStandardBarTitle, Qt::TopToolBarArea},
    {"editBar", AppStringId::idEditBarTitle, Qt::TopToolBarArea},
    {"outlineBar", AppStringId::idOutlineBarTitle, Qt::TopToolBarArea},
    {"expandBar", AppStringId::idExpandBarTitle, Qt::TopToolBarArea},
    {"filtersBar", AppStringId::idFiltersBarTitle, Qt::BottomToolBarArea},
    {"datesBar", AppStringId::idDatesBarTitle, Qt::BottomToolBarArea},
    {"viewsBar", AppStringId::idViewsBarTitle, Qt::BottomToolBarArea},
};

// The tooltip of a button whose command has no menu text of its own.
QString ButtonName(unsigned id)
{
    const CCommandInfo* command = FindCommand(id);
    return command != nullptr ? QCoreApplication::translate("Command", command->buttonText) : QString();
}

COleDateTime FromQDate(const QDate& date, const QDate& empty)
{
    // Value 0 stands for "no date" in the items, so both an invalid date and the picker's empty
    // date become 0.0.
    if (!date.isValid() || date == empty)
        return COleDateTime(0.0);
    COleDateTime result;
    result.SetDate(date.year(), date.month(), date.day());
    return result;
}

// The date column each picker stands for, in the order of the pickers.
const CDateColumn& PickerColumn(CFrameBars::DateKind kind)
{
    // Indexed by DateKind: startDate is 0, dueDate 1 and completedDate 2. A change to the enum's
    // order needs the same change here.
    static const std::array<int, 3> kinds = {ColumnKind::startDate, ColumnKind::dueDate, ColumnKind::completedDate};
    return *GetColumnDelegate(kinds[static_cast<std::size_t>(kind)]).AsDates();
}

const COleDateTime& ItemDate(const COutlineItem& item, CFrameBars::DateKind kind)
{
    return PickerColumn(kind).DateOf(item);
}

// The pickers' "no date": the date of value 0, shown as " - ".
const QDate kEmptyDate(1899, 12, 30);

}  // namespace

// ---- CColorToolBar ----

CColorToolBar::CColorToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

bool CColorToolBar::SetImageLists(int size)
{
    imageSize = size;
    setIconSize(QSize(size, size));
    for (QAction* action : actions()) {
        const unsigned id = action->data().toUInt();
        // Separators and the actions that carry combos, labels or pickers have no command image.
        // The command id is read from the action's data, where 0 means none.
        if (id != 0 && !action->isSeparator() && qobject_cast<QWidgetAction*>(action) == nullptr)
            action->setIcon(MakeButtonIcon(id, size));
    }
    return true;
}

// ---- CTransparentStatic ----

CTransparentStatic::CTransparentStatic(const QString& text, int width, QWidget* parent) : QWidget(parent), text(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);
    setMinimumHeight(24);
}

void CTransparentStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics metrics(font());
    // Leaves 2 pixels free at the right: a 30 pixel text in a 40 pixel label starts at 8. A text
    // wider than the label starts at 0, so its beginning stays readable and its end is cut.
    const int x = width() - metrics.horizontalAdvance(text) - 2;
    painter.drawText(QRect(std::max(0, x), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- CUndoList ----

CUndoList::CUndoList(CFrameBars& bars, QWidget* parent) : QListWidget(parent), bars(bars)
{
    setObjectName("undoList");
    // Without tracking, move events would arrive only while a button is held, and the rows could
    // not follow the pointer.
    setMouseTracking(true);
    // HoverUndoList selects several rows from code, which a single-selection list would reduce to
    // one. The mouse handlers below do not call the base class, so a click does not toggle rows by
    // itself.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CUndoList::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    bars.HoverUndoList(index.isValid() ? index.row() : -1);
}

void CUndoList::mousePressEvent(QMouseEvent* event)
{
    // The press acts at once, on the rows chosen by the last hover and not on the row under the
    // pointer. The footer lies inside the list too, so a press on it undoes the selected rows.
    bars.ClickUndoList(rect().contains(event->position().toPoint()));
}

// The press has already done the work. The empty override keeps the base class from handling the
// release as well.
void CUndoList::mouseReleaseEvent(QMouseEvent*)
{
}

// ---- CFrameBars ----

CFrameBars::CFrameBars(CMainFrame& frame, COutlinerApp& app) : QObject(&frame), frame(frame), app(app)
{
}

CFrameBars::~CFrameBars() = default;

unsigned CFrameBars::ToggleCommand(Bar bar)
{
    // In the order of Bar, which is the index; barCount itself is not a valid argument.
    static constexpr unsigned ids[barCount] = {Cmd::viewToolbar,  Cmd::viewEditBar,    Cmd::viewOutlineBar,
                                               Cmd::viewExpandBar, Cmd::viewFiltersBar, Cmd::viewDatesBar,
                                               Cmd::viewViewsBar};
    return ids[bar];
}

std::vector<unsigned> CFrameBars::ButtonIds(Bar bar, bool large)
{
    switch (bar) {
    case standard:
        return {Cmd::fileNew,        Cmd::fileOpen,    Cmd::fileSave, Cmd::saveAll,         Cmd::closeAll,
                Cmd::globalSettings, Cmd::preferences, 0,             Cmd::filePrint,       Cmd::filePrintPreview,
                0,                   Cmd::help};
    case edit:
        return {Cmd::editCut, Cmd::editCopy, Cmd::editPaste, Cmd::editUndo, 0, Cmd::insertDate, Cmd::insertTime};
    case outline:
        return {Cmd::itemDetails, Cmd::find,        Cmd::enableFilter, Cmd::editFilters, Cmd::sort,
                0,                Cmd::outdent,     Cmd::indent,       Cmd::indentBranch, 0,
                Cmd::moveUp,      Cmd::moveDown,    0,                 Cmd::cutBranch,   Cmd::copyBranch,
                Cmd::pasteBranch, Cmd::deleteBranch};
    case expand:
        return {Cmd::expandOne,  Cmd::collapseOne, Cmd::expandBranch, Cmd::collapseBranch, 0,
                Cmd::collapseAll, Cmd::showLevel2, Cmd::showLevel3,   Cmd::showLevel4,     Cmd::expandAll,
                0,               Cmd::zoomIn,      Cmd::zoomOut,      Cmd::zoomOff};
    case filters:
        // With large images the Filters bar goes without the quick filter button.
        if (large)
            return {Cmd::enableFilter, Cmd::editFilters};
        return {Cmd::enableFilter, Cmd::quickFilter, Cmd::editFilters};
    case dates:
        // Buttons and separators alternate, which puts the three clearing buttons at positions 0,
        // 2 and 4. CreateControls relies on this to place the pickers.
        return {Cmd::clearStartDate, 0, Cmd::clearDueDate, 0, Cmd::clearCompletedDate};
    case views:
        return {Cmd::editViews};
    default:
        return {};
    }
}

bool CFrameBars::Create(bool large)
{
    largeImages = large;
    for (int b = 0; b < barCount; ++b) {
        const BarSpec& spec = kBarSpecs[b];
        auto* bar = new CColorToolBar(LoadQString(spec.titleId), &frame);
        bar->setObjectName(spec.objectName);
        for (unsigned id : ButtonIds(static_cast<Bar>(b), large)) {
            if (id == 0) {
                bar->addSeparator();
                continue;
            }
            // The action belongs to the frame and may stand on more than one bar, as enableFilter
            // does on Outline and Filters. Text and icon set here therefore show wherever that
            // action is used.
            QAction* action = frame.GetCommandAction(id);
            if (action->text().isEmpty())
                action->setText(ButtonName(id));
            // The images belong to the bars; menus stay text only.
            action->setIconVisibleInMenu(false);
            bar->addAction(action);
        }
        bars[b] = bar;
        frame.addToolBar(spec.area, bar);
    }
    // Needs all bars with their buttons in place, because it inserts the date pickers before
    // existing buttons.
    CreateControls();
    for (CColorToolBar* bar : bars)
        if (!bar->SetImageLists(large ? 24 : 16))
            return false;

    // The Undo button's arrow opens the list of recent actions.
    undoButton = qobject_cast<QToolButton*>(bars[edit]->widgetForAction(frame.GetCommandAction(Cmd::editUndo)));
    undoMenu = new QMenu(&frame);
    undoMenu->setObjectName("undoMenu");
    undoList = new CUndoList(*this, undoMenu);
    auto* listAction = new QWidgetAction(undoMenu);
    // The widget action takes ownership of the list, and the menu owns the action.
    listAction->setDefaultWidget(undoList);
    undoMenu->addAction(listAction);
    // Filling on aboutToShow gives the menu the list's final size before it appears. Hiding the
    // menu by whatever means clears undoListOpen, so late mouse moves change nothing.
    connect(undoMenu, &QMenu::aboutToShow, this, &CFrameBars::OpenUndoList);
    connect(undoMenu, &QMenu::aboutToHide, this, [this] { undoListOpen = false; });
    if (undoButton != nullptr) {
        undoButton->setMenu(undoMenu);
        // The button's main part still runs the Undo command; just the arrow opens the menu.
        undoButton->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // Showing and hiding the bars.
    for (int b = 0; b < barCount; ++b) {
        CColorToolBar* bar = bars[b];
        // The check mark asks isHidden, which concerns the bar itself. isVisible is also false
        // while the frame is not shown, and would then report a bar as switched off.
        frame.OnCommand(
            ToggleCommand(static_cast<Bar>(b)), [bar](unsigned) { bar->setVisible(!bar->isVisible()); },
            [bar](CCmdUI& ui) { ui.SetCheck(!bar->isHidden()); });
    }

    // Clearing the current item's dates.
    const std::array<std::pair<unsigned, DateKind>, 3> clears = {
        {{Cmd::clearStartDate, startDate}, {Cmd::clearDueDate, dueDate}, {Cmd::clearCompletedDate, completedDate}}};
    // The init-capture copies kind into each handler; a structured binding cannot be captured
    // directly before C++20, and a reference would outlive the loop.
    for (const auto& [id, kind] : clears)
        frame.OnCommand(
            id, [this, kind = kind](unsigned) { ClearDate(kind); },
            [this, kind = kind](CCmdUI& ui) { ui.Enable(CanClearDate(kind)); });
    return true;
}

void CFrameBars::CreateControls()
{
    filterCombo = new QComboBox(bars[filters]);
    filterCombo->setObjectName("filterCombo");
    filterCombo->setFixedWidth(180);
    filterCombo->setMaxVisibleItems(12);
    bars[filters]->addWidget(filterCombo);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the idle
    // pass can move the combo without applying a filter again. The view combo depends on the same
    // rule.
    connect(filterCombo, &QComboBox::activated, this, &CFrameBars::OnFilterSelected);

    bars[views]->addWidget(new CTransparentStatic(tr("View:"), 40, bars[views]));
    viewCombo = new QComboBox(bars[views]);
    viewCombo->setObjectName("viewCombo");
    viewCombo->setFixedWidth(180);
    viewCombo->setMaxVisibleItems(12);
    bars[views]->addWidget(viewCombo);
    connect(viewCombo, &QComboBox::activated, this, &CFrameBars::OnViewSelected);

    // Dates: a label and a picker before each clearing button.
    const QList<QAction*> buttons = bars[dates]->actions();
    const std::array<std::pair<QString, int>, 3> labels = {
        {{tr("Start:"), 50}, {tr("Due:"), 38}, {tr("Completed:"), 90}}};
    const std::array<const char*, 3> names = {"startPicker", "duePicker", "completedPicker"};
    for (int k = 0; k < 3; ++k) {
        // Positions 0, 2 and 4 are the clearing buttons. The list was taken before the loop, so
        // the widgets inserted for one picker do not shift the positions for the next.
        QAction* before = buttons.value(k * 2);
        bars[dates]->insertWidget(before, new CTransparentStatic(labels[k].first, labels[k].second, bars[dates]));
        auto* edit = new QDateEdit(bars[dates]);
        edit->setObjectName(names[k]);
        edit->setFixedWidth(120);
        edit->setCalendarPopup(true);
        // QDateEdit shows the special text when its date equals the minimum. Minimum and empty
        // date must therefore stay the same day, or " - " would not appear.
        edit->setMinimumDate(kEmptyDate);
        edit->setSpecialValueText(QStringLiteral(" - "));
        edit->setDate(kEmptyDate);
        // Stays disabled until an idle pass finds a single current item whose date can be edited.
        edit->setEnabled(false);
        bars[dates]->insertWidget(before, edit);
        pickers[k].edit = edit;
        // An empty picker opens its calendar on today's month, not on the empty date's.
        edit->calendarWidget()->installEventFilter(this);
        // Connected after the initial setDate, so setting up the picker does not count as a pick.
        // Choosing the empty date arrives in OnPickerChanged as value 0, which clears the item's
        // date.
        const auto kind = static_cast<DateKind>(k);
        connect(edit, &QDateEdit::dateChanged, this,
                [this, kind](const QDate& date) { OnPickerChanged(kind, FromQDate(date, kEmptyDate)); });
    }
}

CChildFrame* CFrameBars::ActiveFrame() const
{
    return frame.GetActiveChildFrame();
}

// Runs often, so each part compares first and touches its control only on a difference. The active
// window is fetched once and handed to all parts, so they agree on the document.
void CFrameBars::IdleUpdate()
{
    CChildFrame* active = ActiveFrame();
    UpdateFilterCombo(active);
    UpdateViewCombo(active);
    for (int k = 0; k < 3; ++k)
        UpdatePicker(static_cast<DateKind>(k), active);
}

bool CFrameBars::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        for (const Picker& picker : pickers)
            if (picker.edit != nullptr && picker.edit->calendarWidget() == watched && picker.edit->date() == kEmptyDate) {
                const QDate today = QDate::currentDate();
                // Moves the shown page only. The selected date stays the empty one, so opening the
                // calendar writes nothing to the item.
                picker.edit->calendarWidget()->setCurrentPage(today.year(), today.month());
            }
    return QObject::eventFilter(watched, event);
}

// ---- filter combo ----

void CFrameBars::UpdateFilterCombo(CChildFrame* active)
{
    filterCombo->setEnabled(active != nullptr);
    if (active == nullptr) {
        // The QPointer turns null by itself when its window is destroyed, so the row count is
        // checked as well; otherwise the closed outline's filters would stay listed. Once the
        // combo is empty, later passes skip this.
        if (filterComboFrame != nullptr || filterCombo->count() > 0) {
            filterComboFrame = nullptr;
            FillFilterCombo();
        }
        return;
    }
    // Comparing the sorted names and indexes catches a rename, an addition or a removal without
    // any notice from the document.
    if (filterComboFrame != active || SortedFilters(active->GetDocument()->GetOutline()) != shownFilters) {
        filterComboFrame = active;
        FillFilterCombo();
    }
    const int index = active->GetDocument()->GetOutline().activeFilter;
    if (index == shownFilter)
        return;
    shownFilter = index;
    if (index == -1) {
        filterCombo->setCurrentIndex(0);
        return;
    }
    // Rows are sorted by name, so the outline's index has to be looked up. With filters "work" (0)
    // and "Home" (1) the rows are "not filtered", "Home", "work", and active filter 0 is found at
    // row 2.
    const int row = filterCombo->findData(index);
    if (row >= 0)
        filterCombo->setCurrentIndex(row);
}

void CFrameBars::FillFilterCombo()
{
    filterCombo->clear();
    // Differs from -1 (not filtered) and from each real index, so UpdateFilterCombo sets the
    // current row again after a refill.
    shownFilter = -2;
    shownFilters.clear();
    if (filterComboFrame == nullptr)
        return;
    shownFilters = SortedFilters(filterComboFrame->GetDocument()->GetOutline());
    filterCombo->addItem(LoadQString(AppStringId::idNotFiltered), -1);
    for (const auto& [name, index] : shownFilters)
        filterCombo->addItem(QString::fromStdString(name), index);
}

std::vector<std::pair<std::string, int>> CFrameBars::SortedFilters(const COutline& outline)
{
    // Sorted by name without case, as the list shows them; each carries its index in the outline.
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < outline.filters.GetCount(); ++i)
        entries.emplace_back(outline.filters[i].name, i);
    // A stable sort keeps names that differ only in case in the outline's own order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    return entries;
}

void CFrameBars::OnFilterSelected(int row)
{
    if (filterComboFrame == nullptr || row < 0)
        return;
    // Goes to the window whose filters are listed, since the row's index has a meaning only in
    // that outline. Row 0 carries -1, which stands for no filter.
    filterComboFrame->GetDocument()->ApplyFilter(filterCombo->itemData(row).toInt());
    frame.RequestIdleUpdate();
}

// ---- view combo ----

int CFrameBars::FindViewRow(const std::vector<std::string>& rows, const std::string& name)
{
    // An exact match anywhere wins over an earlier one that differs in case. For rows "WORK" and
    // "work", the name "work" gives 1, while "Work" matches neither exactly and gives 0.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == name)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (CompareNoCase(rows[i], name) == 0)
            return static_cast<int>(i);
    return -1;
}

void CFrameBars::UpdateViewCombo(CChildFrame* active)
{
    viewCombo->setEnabled(active != nullptr);
    if (active == nullptr) {
        // As in the filter combo, the row count catches a window that was destroyed and so already
        // reads as null.
        if (viewComboFrame != nullptr || viewCombo->count() > 0) {
            viewComboFrame = nullptr;
            FillViewCombo();
        }
        return;
    }
    if (viewComboFrame != active) {
        viewComboFrame = active;
        FillViewCombo();
    }
    const COutlineViewDefs& views = active->GetDocument()->GetOutline().viewDefs;
    // A changed list of views (edited, or new after a synchronisation) is shown afresh.
    bool same = static_cast<int>(views.size()) == viewCombo->count();
    // Row i shows view i, unsorted, so a changed order counts as a difference too. The loop ends
    // at the first mismatch and does not run when the counts differ, which keeps the index into
    // views in range.
    for (int i = 0; same && i < viewCombo->count(); ++i)
        same = viewCombo->itemText(i).toStdString() == views[static_cast<std::size_t>(i)].name;
    if (!same)
        FillViewCombo();
    if (views.GetCurrentViewConst().name == shownView)
        return;
    shownView = views.GetCurrentViewConst().name;
    std::vector<std::string> rows;
    for (int i = 0; i < viewCombo->count(); ++i)
        rows.push_back(viewCombo->itemText(i).toStdString());
    const int row = FindViewRow(rows, shownView);
    if (row >= 0)
        viewCombo->setCurrentIndex(row);
}

void CFrameBars::FillViewCombo()
{
    viewCombo->clear();
    // Forgetting the shown name makes UpdateViewCombo pick the current row again after the refill.
    shownView.clear();
    if (viewComboFrame == nullptr)
        return;
    for (const COutlineViewDef& view : viewComboFrame->GetDocument()->GetOutline().viewDefs)
        viewCombo->addItem(QString::fromStdString(view.name));
}

void CFrameBars::OnViewSelected(int row)
{
    if (viewComboFrame == nullptr || row < 0)
        return;
    const std::string name = viewCombo->itemText(row).toStdString();
    COutlinerDoc* doc = viewComboFrame->GetDocument();
    // Has to come before SetView, while the view being left is still the current one. A document
    // without an outline view skips this step.
    if (IOutlineView* view = doc->GetOutlineView())
        view->StoreColumnLayout();
    doc->SetView(name, nullptr);
    frame.RequestIdleUpdate();
}

// ---- date pickers ----

void CFrameBars::ShowPickerDate(DateKind kind, const COleDateTime& date)
{
    QDateEdit* edit = pickers[kind].edit;
    // Showing the item's date is not a pick.
    const QSignalBlocker blocker(edit);
    // Zero and invalid dates both show as " - ". Signals stay blocked until the method returns;
    // without that, dateChanged would reach OnPickerChanged and write the shown date back to an
    // item.
    if (date.IsZero() || !date.IsValid())
        edit->setDate(kEmptyDate);
    else
        edit->setDate(QDate(date.GetYear(), date.GetMonth(), date.GetDay()));
}

void CFrameBars::UpdatePicker(DateKind kind, CChildFrame* active)
{
    Picker& picker = pickers[kind];
    COutlinerDoc* doc = active != nullptr ? active->GetDocument() : nullptr;
    const COutlineItem* item = doc != nullptr ? doc->GetCurrentItem() : nullptr;
    // With no current item, or with two or more selected, the picker has no single item to stand
    // for. Clearing frame and id makes OnPickerChanged refuse, and dropping the cache makes the
    // date show afresh once one item is current again.
    if (item == nullptr || doc->GetSelection().size() >= 2) {
        picker.edit->setEnabled(false);
        picker.itemIndex = -1;
        picker.itemId = 0;
        picker.frame = nullptr;
        picker.cacheValid = false;
        return;
    }
    const COleDateTime& date = ItemDate(*item, kind);
    // The picker is rewritten only when the stored date or the window changed, so an idle pass
    // does not disturb a date being typed. Moving to another item with the same date needs no
    // redraw, but the item is still recorded below.
    if (!picker.cacheValid || picker.cached != date || picker.frame != active) {
        picker.cached = date;
        picker.cacheValid = true;
        ShowPickerDate(kind, date);
    }
    picker.itemIndex = doc->GetOutline().currentItem;
    picker.itemId = item->GetId();
    picker.frame = active;
    picker.edit->setEnabled(PickerColumn(kind).CanEdit(*doc, picker.itemIndex));
}

bool CFrameBars::OnPickerChanged(DateKind kind, const COleDateTime& picked)
{
    Picker& picker = pickers[kind];
    if (picker.frame == nullptr || picker.itemId == 0)
        return false;
    COutlinerDoc* doc = picker.frame->GetDocument();
    // The item the picker showed, wherever it stands now; a deleted item is not written.
    int index = picker.itemIndex;
    const COutlineItem* item = doc->GetItemOrNull(index);
    // The index alone is not enough, since items may have moved after the last idle pass. If item
    // 7 was shown at index 3 and a new item now stands above it, index 3 holds another id and the
    // search returns 4.
    if (item == nullptr || item->GetId() != picker.itemId) {
        index = doc->GetOutline().items.FindIndexById(picker.itemId);
        if (index < 0)
            return false;
    }
    // The time of day is dropped, and zero is passed on as plain "no date".
    const COleDateTime date = picked.IsZero() ? COleDateTime(0.0) : picked.DatePart();
    PickerColumn(kind).SetBarDate(*doc, index, date);
    // The next idle pass shows the item's date as stored.
    frame.RequestIdleUpdate();
    return true;
}

bool CFrameBars::CanClearDate(DateKind kind) const
{
    CChildFrame* active = ActiveFrame();
    if (active == nullptr)
        return false;
    COutlinerDoc* doc = active->GetDocument();
    const COutlineItem* item = doc->GetCurrentItem();
    // The same conditions under which the picker is enabled, plus a date to clear, so the button
    // is grey when the date is already empty.
    return item != nullptr && doc->GetSelection().size() < 2 && !ItemDate(*item, kind).IsZero() &&
           PickerColumn(kind).CanEdit(*doc, doc->GetOutline().currentItem);
}

void CFrameBars::ClearDate(DateKind kind)
{
    CChildFrame* active = ActiveFrame();
    if (active == nullptr)
        return;
    COutlinerDoc* doc = active->GetDocument();
    // Works on the active outline's current item, not on the one the picker recorded. Selection
    // and edit rights are judged in CanClearDate, which the command's update handler asks.
    const int index = doc->GetOutline().currentItem;
    if (doc->GetItemOrNull(index) == nullptr)
        return;
    PickerColumn(kind).SetBarDate(*doc, index, COleDateTime(0.0));
}

// ---- the Undo drop-down ----

void CFrameBars::OpenUndoList()
{
    // Rebuilt at each opening, because the undo stack may have changed since the last one.
    undoList->clear();
    CChildFrame* active = ActiveFrame();
    COutlinerDoc* doc = active != nullptr ? active->GetDocument() : nullptr;
    const QFontMetrics metrics(undoList->font());
    // The footer's widest form counts too, so that it never needs cutting.
    int widest = std::max(metrics.horizontalAdvance(LoadQString(AppStringId::idUndoOneAction)),
                          metrics.horizontalAdvance(QString::fromStdString(FormatStringId(AppStringId::idUndoActions, kMaxUndoRows))));
    // Ends after kMaxUndoRows rows or at the end of the undo stack, whichever comes first. With no
    // active outline the list holds the footer alone.
    for (int n = 0; doc != nullptr && n < kMaxUndoRows; ++n) {
        const std::string description = doc->GetUndoDescription(n);
        if (n >= doc->GetUndoStack().GetSize())
            break;
        const QString text = QString::fromStdString(description);
        widest = std::max(widest, metrics.horizontalAdvance(text));
        undoList->addItem(text);
    }
    // The footer must stay the last row: HoverUndoList takes count() - 1 as the number of actions
    // and writes its text to that row.
    undoList->addItem(LoadQString(AppStringId::idUndoOneAction));
    QListWidgetItem* footer = undoList->item(undoList->count() - 1);
    footer->setFlags(footer->flags() & ~Qt::ItemIsSelectable);
    footer->setTextAlignment(Qt::AlignHCenter);
    const int rowHeight = std::max(1, undoList->sizeHintForRow(0));
    // The scroll bars are off, so the fixed size has to hold all rows. Three actions and the
    // footer at 18 pixels with a frame of 1 give 4 * 18 + 2 = 74 pixels in height.
    undoList->setFixedSize(widest + 12 + 2 * undoList->frameWidth(),
                           rowHeight * undoList->count() + 2 * undoList->frameWidth());
    // Both fields are set before the call to HoverUndoList, which returns at once while the list
    // is not open or when the count is unchanged. The call then preselects the first action.
    undoRowsSelected = 0;
    undoListOpen = true;
    HoverUndoList(0);
}

void CFrameBars::HoverUndoList(int row)
{
    if (!undoListOpen || row < 0)
        return;
    const int actions = undoList->count() - 1;
    // Row 0 selects one action. With three actions the footer is row 3, and min(4, 3) selects all
    // three; with none the result is 0 and nothing is selected. A pointer outside the list
    // returned earlier, so the last selection stays.
    const int n = std::min(row + 1, actions);
    if (n == undoRowsSelected || n < 1)
        return;
    undoRowsSelected = n;
    for (int i = 0; i < actions; ++i)
        undoList->item(i)->setSelected(i < n);
    undoList->item(actions)->setText(n == 1 ? LoadQString(AppStringId::idUndoOneAction)
                                            : QString::fromStdString(FormatStringId(AppStringId::idUndoActions, n)));
}

void CFrameBars::ClickUndoList(bool inside)
{
    // Both values are copied before the menu closes, because closing it runs the aboutToHide
    // handler, which clears undoListOpen. The reset also keeps a second press from undoing the
    // same rows again.
    const bool wasOpen = undoListOpen;
    const int count = undoRowsSelected;
    undoListOpen = false;
    undoRowsSelected = 0;
    if (undoMenu->isVisible())
        undoMenu->close();
    if (!wasOpen || !inside || count < 1)
        return;
    // The undo runs after the menu has closed, on the window active at that moment. Selected rows
    // always start at the top, so their count is all UndoSteps needs.
    if (CChildFrame* active = ActiveFrame()) {
        active->GetDocument()->UndoSteps(count);
        frame.RequestIdleUpdate();
    }
}
