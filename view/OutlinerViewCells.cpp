// The in-place cells of the grid: the controls placed over a cell, the walk between cells with Tab, Enter
// and Alt+Left/Right, and the commit, which hands the open cell to its column kind's delegate to write the
// value back through the document. A cell always writes to the item it was opened on (found again by
// id): when another view deleted that item meanwhile, the value is dropped.

#include "OutlinerView.h"

#include "AppSettings.h"
#include "CellEditors.h"
#include "CommandIds.h"
#include "CommandKeys.h"
#include "GridHost.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "TextCase.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <filesystem>

namespace {

// Setting 0 starts the week on Sunday and any other value starts it on Monday, so an unexpected
// setting still gives a valid day.
Qt::DayOfWeek FirstDayOfWeek()
{
    return GetAppSettings().GetFirstDayOfWeek() == 0 ? Qt::Sunday : Qt::Monday;
}

}  // namespace

// ---- the controls ----

CCellEditors& COutlinerView::GetCellEditors()
{
    // The controls are built on first use and kept, so the filters and connections below are made
    // only once.
    if (cells)
        return *cells;
    cells = std::make_unique<CCellEditors>(*this);
    cellKeys = std::make_unique<CCellKeyFilter>(*this);
    for (QWidget* widget : cells->All()) {
        widget->installEventFilter(cellKeys.get());
        // Qt sends a key to the widget that holds the focus, which may be an inner one such as the
        // calendar's table, so the filter must sit on the children too.
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(cellKeys.get());
    }
    // Immediate writes of the lists and the calendar.
    connect(cells->priority, &QComboBox::activated, this, [this](int index) {
        // Looked up by id at the moment of the write, because an index may have shifted since the
        // cell opened. A negative result means the item is gone and nothing is written. The signal
        // comes from a user's choice only, so setCurrentIndex in ShowPriorityList does not write.
        const int item = doc.GetOutline().items.FindIndexById(cellItemId);
        if (editMode == EditMode::priorityList && item >= 0 && index >= 0)
            doc.SetItemPriority(item, index, nullptr);
    });
    connect(cells->category, &QComboBox::activated, this, [this](int index) {
        const int item = doc.GetOutline().items.FindIndexById(cellItemId);
        // The position in the list is not the category slot, as ShowCategoryList sorts by name;
        // the slot travels as the entry's data.
        if (editMode == EditMode::categoryList && item >= 0 && index >= 0)
            doc.SetItemCategory(item, cells->category->itemData(index).toInt(), nullptr);
    });
    connect(cells->contact, &QComboBox::activated, this, [this](int) {
        const int item = doc.GetOutline().items.FindIndexById(cellItemId);
        // Takes the text and not the index, because the box can hold a typed name that is not in
        // the list.
        if (editMode == EditMode::contactList && item >= 0)
            doc.SetItemContact(item, QStringToAnsi(cells->contact->currentText()), nullptr);
    });
    const auto pick = [this](QDate day) {
        COleDateTime date;
        if (day.isValid() && date.SetDate(day.year(), day.month(), day.day()) == 0)
            OnCalendarPick(date);
    };
    connect(cells->calendar, &QCalendarWidget::clicked, this, pick);
    // One gesture can raise both signals. The first pick ends in CommitCell, which leaves the
    // calendar's mode, so OnCalendarPick ignores the second.
    connect(cells->calendar, &QCalendarWidget::activated, this, pick);
    // Focus leaving the view (not into one of its popups) ends the cell.
    cellFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        // A null widget means that the application itself lost the focus; the cell then stays open
        // with its unsaved text.
        if (!IsCellOpen() || now == nullptr || now == this || isAncestorOf(now))
            return;
        // A drop-down list is a popup window of its own, and opening it must not commit the cell
        // it belongs to.
        if (now->window()->windowType() == Qt::Popup)
            return;
        CommitCell();
    });
    return *cells;
}

bool COutlinerView::IsCellOpen() const
{
    return IsCellCode(editMode);
}

int COutlinerView::GetEditColumn() const
{
    // Caret editing and the presses and drags of the text belong to the " Outline" column.
    const CColumnDelegate* owner = FindColumnDelegateOfCode(editMode);
    // Gives a position in the present column order, not a kind. MoveToAdjacentCell treats a
    // negative position as no column.
    return columns.FindKind(owner != nullptr ? owner->kind : ColumnKind::outline);
}

CGridRect COutlinerView::CellRect(int item, int column) const
{
    // Returned as it stands when the item has no line or the column is out of range, so callers
    // test IsEmpty and fall back to the rectangle they were given.
    CGridRect rect;
    const int line = layout.FirstLineOfItem(item);
    if (line < 0 || column < 0 || column >= static_cast<int>(columns.size()))
        return rect;
    const CGridColumn& c = columns[static_cast<std::size_t>(column)];
    // Layout positions become client positions by taking off the scroll: a column at 200 in a view
    // scrolled by 50 starts at 150.
    rect.left = c.left - ScrollX();
    rect.right = c.Right() - ScrollX();
    rect.top = ClientY(layout.LineTop(line));
    // One line high, even for an item that spans several lines.
    rect.bottom = rect.top + lineHeight;
    return rect;
}

// Opens a control for the current item, so the caller must have made the wanted row current before
// this call.
void COutlinerView::PlaceCell(QWidget* widget, const CGridRect& rect, int heightExtra, int code)
{
    // The accelerators are swapped while a cell is open; CommitCell loads the grid's set again.
    GetGridHost().LoadAccelerators(Accel::notes);
    widget->setFont(measurer.GetFont());
    // In a narrow column the control keeps its smallest usable width and overlaps the next column:
    // a 20 pixel cell with a hint of 60 gives 60.
    const int width = std::max(rect.Width(), widget->minimumSizeHint().width());
    // With a heightExtra of 4 the control reaches 2 pixels past the cell on both sides: a cell
    // from 100 to 118 gets a control from 98 to 120.
    widget->setGeometry(rect.left, rect.top - 2, width, rect.Height() + heightExtra);
    const COutlineItem* current = doc.GetCurrentItem();
    cellItemId = current != nullptr ? current->GetId() : 0;
    // Set before the control is shown and focused, so that handlers run by those steps already
    // find the cell open.
    editMode = code;
    widget->show();
    widget->raise();
    widget->setFocus(Qt::OtherFocusReason);
    UpdateCaret(false);  // no caret in the text while a cell has the keys
}

void COutlinerView::HideCells()
{
    // Tests the pointer instead of calling GetCellEditors, so that hiding does not build the
    // controls.
    if (!cells)
        return;
    for (QWidget* widget : cells->All())
        if (widget->isVisible())
            CCellEditors::Park(widget);
}

// The priority list, the percent box and the custom box make their row current themselves.
static void MakeRowCurrent(COutlinerView& view, COutlinerDoc& doc, int line)
{
    const int item = view.GetLayout().ItemAtLine(line);
    // Below the last item there is no row to choose; the selection and the current item stay as
    // they are.
    if (item < 0)
        return;
    view.ClearTextSelection();
    doc.ClearSelection(nullptr);
    if (item != doc.GetOutline().currentItem)
        view.SetCurrentItemAtLine(line, 1000);
}

void COutlinerView::ShowDateCell(const COleDateTime& date, const CGridRect& cell, int code)
{
    CCellEditors& editors = GetCellEditors();
    editors.date->SetDate(date);
    // Set at each opening, so a changed setting shows without rebuilding the control.
    editors.date->SetFirstDayOfWeek(FirstDayOfWeek());
    CGridRect rect = cell;
    rect.right += 1;
    PlaceCell(editors.date, rect, 4, code);
}

void COutlinerView::ShowCalendar(const COleDateTime& date, int code)
{
    CCellEditors& editors = GetCellEditors();
    QCalendarWidget* calendar = editors.calendar;
    calendar->setFirstDayOfWeek(FirstDayOfWeek());
    // An empty or invalid date opens the calendar on today, since it needs a real day to select.
    const COleDateTime shown = date.IsZero() || !date.IsValid() ? GetToday() : date;
    calendar->setSelectedDate(QDate(shown.GetYear(), shown.GetMonth(), shown.GetDay()));
    const QSize size = calendar->sizeHint();
    // Moved left or up so that it stays inside the client area.
    const int x = std::max(0, std::min(calendarPoint.x(), viewport()->width() - size.width()));
    // With a view 400 high and a calendar 180 high, a point at 300 moves up to 220. When the view
    // is smaller than the calendar the outer max gives 0, so the top left corner stays visible.
    const int y = std::max(0, std::min(calendarPoint.y(), viewport()->height() - size.height()));
    const COutlineItem* current = doc.GetCurrentItem();
    // The same opening steps as in PlaceCell, repeated here because the calendar takes its own
    // size and place, not those of a cell.
    cellItemId = current != nullptr ? current->GetId() : 0;
    GetGridHost().LoadAccelerators(Accel::notes);
    calendar->setGeometry(x, y, size.width(), size.height());
    editMode = code;
    calendar->show();
    calendar->raise();
    calendar->setFocus(Qt::OtherFocusReason);
    UpdateCaret(false);
}

void COutlinerView::ShowPriorityList(const CGridRect& cell)
{
    // The cell's top is a client position; adding the scroll turns it back into the layout
    // position that LineAtY expects.
    MakeRowCurrent(*this, doc, layout.LineAtY(cell.top + ScrollY(), true));
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    QComboBox* list = GetCellEditors().priority;
    // The index is the priority itself, and the handler in GetCellEditors writes it back as such,
    // so the entries must stay in priority order.
    list->setCurrentIndex(std::clamp(item->GetPriority(), 0, 5));
    list->setMaxVisibleItems(7);
    // Measured again, because making the row current may have moved it since the caller took its
    // rectangle.
    CGridRect rect = CellRect(doc.GetOutline().currentItem, columns.FindKind(ColumnKind::priority));
    if (rect.IsEmpty())
        rect = cell;
    rect.right += 1;
    PlaceCell(list, rect, 4, EditMode::priorityList);
}

void COutlinerView::ShowCategoryList(int slot, const CGridRect& cell)
{
    QComboBox* list = GetCellEditors().category;
    list->clear();
    const CCategoryList& categories = doc.GetOutline().items.GetCategories();
    std::vector<std::pair<std::string, int>> named;
    // Slot 0 is left out of the sort and added last. Slots without a name are not offered.
    for (int s = 1; s < categories.GetCount(); ++s)
        if (!categories.GetName(s).empty())
            named.emplace_back(categories.GetName(s), s);
    // Sorted as a sorted list sorts: without regard to case.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    for (const auto& [name, s] : named)
        list->addItem(AnsiToQString(name), s);
    list->addItem(AnsiToQString(categories.GetName(0)), 0);
    // Finds the entry by its slot: with "Work" in slot 1 and "errands" in slot 2 the order is
    // errands, Work, slot 0, so slot 1 selects index 1. A slot not in the list selects the first
    // entry.
    const int found = list->findData(slot);
    list->setCurrentIndex(found >= 0 ? found : 0);
    list->setMaxVisibleItems(list->count() + 2);
    CGridRect rect = cell;
    rect.right += 1;
    PlaceCell(list, rect, 4, EditMode::categoryList);
}

void COutlinerView::ShowContactList(const std::string& contact, const CGridRect& cell)
{
    QComboBox* list = GetCellEditors().contact;
    list->clear();
    // The blank entry lets the user clear the contact.
    list->addItem(QString());
    std::vector<std::string> names;
    doc.GetOutline().GetContactNames(names);
    for (const std::string& name : names)
        list->addItem(AnsiToQString(name));
    // Must follow the filling, since the first entry added to an empty box becomes current and
    // replaces the text. It also shows a contact that is not among the names.
    list->setEditText(AnsiToQString(contact));
    // Long lists are capped: 31 entries give 16 visible rows, 3 entries give 5.
    list->setMaxVisibleItems(std::min(list->count(), 14) + 2);
    CGridRect rect = cell;
    rect.right += 4;
    PlaceCell(list, rect, 4, EditMode::contactList);
    if (list->lineEdit() != nullptr)
        list->lineEdit()->selectAll();
}

void COutlinerView::ShowPercentBox(const CGridRect& cell)
{
    MakeRowCurrent(*this, doc, layout.LineAtY(cell.top + ScrollY(), true));
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    QSpinBox* box = GetCellEditors().percent;
    box->setValue(std::clamp(item->GetPercentComplete(), 0, 100));
    CGridRect rect = CellRect(doc.GetOutline().currentItem, columns.FindKind(ColumnKind::percent));
    PlaceCell(box, rect.IsEmpty() ? cell : rect, 4, EditMode::percentBox);
    box->selectAll();
}

void COutlinerView::ShowCustomBox(const CGridRect& cell)
{
    MakeRowCurrent(*this, doc, layout.LineAtY(cell.top + ScrollY(), true));
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    QDoubleSpinBox* box = GetCellEditors().custom;
    // The value is stored in hundredths, so 1250 is shown as 12.5.
    box->setValue(item->GetCustom1() / 100.0);
    CGridRect rect = CellRect(doc.GetOutline().currentItem, columns.FindKind(ColumnKind::custom));
    PlaceCell(box, rect.IsEmpty() ? cell : rect, 4, EditMode::customBox);
    box->selectAll();
}

// ---- commit ----

void COutlinerView::CommitCell()
{
    // Kept in a local because editMode changes below, while the later steps still depend on what
    // was open.
    const int code = editMode;
    // Read before the write, as hiding the control takes the focus away from it.
    const bool cellHadFocus = IsCellCode(code) && cells && QApplication::focusWidget() != nullptr &&
                              isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this;
    if (IsCellCode(code))
        GetGridHost().LoadAccelerators(Accel::grid);
    const int item = IsCellCode(code) ? doc.GetOutline().items.FindIndexById(cellItemId) : -1;
    if (code == EditMode::spellEditor) {
        // Only the mode is reset here; no column delegate is asked to write.
        editMode = EditMode::caret;
    } else if (code == EditMode::percentDrag) {
        ClosePercentPopup();  // the button's release ends the drag
    } else if (const CColumnDelegate* owner = FindColumnDelegateOfCode(code)) {
        // Caret editing first, so that a broadcast of the write finds no cell open.
        editMode = EditMode::caret;
        // The item is -1 when the row was deleted meanwhile. With the mode already reset, focus
        // changes caused by closing the control do not start a second commit.
        owner->CommitCell(*this, code, item);
    } else {
        // With nothing open this does nothing, so callers can commit without asking first.
        return;
    }
    cellItemId = 0;
    // The view takes the focus back only from its own cell; when the user has moved to another
    // window's control, it stays there.
    if (cellHadFocus)
        setFocus(Qt::OtherFocusReason);
    if (IsCellCode(code))
        UpdateCaret(false);
}

// ---- keys and the walk ----

bool COutlinerView::HandleCellKey(const QKeyEvent& key)
{
    // True means the key is used up; false leaves it to the control or to the command lookup.
    if (!IsCellOpen())
        return false;
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
        (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right)) {
        MoveToAdjacentCell(key.key() == Qt::Key_Right);
        return true;
    }
    // Comes after the Alt+arrow test, which would otherwise never be reached.
    if (modifiers & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An open drop-down takes Enter for its choice.
        if (auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget()); list != nullptr && list->view()->isVisible())
            return false;
        MoveToAdjacentCell(true);
        return true;
    case Qt::Key_Tab:
        MoveToAdjacentCell(!(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        MoveToAdjacentCell(false);
        return true;
    default:
        return false;
    }
}

unsigned COutlinerView::CellCommandOfKey(const QKeyEvent& key) const
{
    // Zero means that the key is no command for the cell and goes on to the control.
    if (!IsCellOpen() || !IsCommandKey(key))
        return 0;
    const unsigned id = GridCommandOfKey(key, false);
    switch (id) {
    case Cmd::editCopy:
    case Cmd::editCut:
    case Cmd::editPaste:
    case Cmd::editSelectAll:
    case Cmd::editUndo:
        // In a cell these act on the cell's own text, as they do on the grid's text.
        return 0;
    default:
        return id;
    }
}

void COutlinerView::RunCellCommand(unsigned id)
{
    if (HandlesCommand(id)) {
        CCmdUI ui(id);
        UpdateCommand(ui);
        // Checked before the commit, so a disabled command leaves the cell open and its text
        // untouched.
        if (!ui.IsEnabled())
            return;
        // Committed first, so that the command works on the value just typed.
        CommitCell();
        ExecuteCommand(id);
        return;
    }
    IGridHost& host = GetGridHost();
    // A command without an action is still passed to the host; only a disabled action stops it.
    if (const QAction* action = host.FindCommandAction(this, id); action != nullptr && !action->isEnabled())
        return;
    CommitCell();
    host.ExecuteCommand(*this, id);
}

void COutlinerView::MoveToAdjacentCell(bool forward)
{
    // Must be read before the commit, which resets editMode; afterwards the answer would be the
    // outline column.
    int n = GetEditColumn();
    CommitCell();
    const int count = static_cast<int>(columns.size());
    // Read after the commit, because writing the value may move or remove rows.
    const int item = CurrentItemIndex();
    if (n < 0 || count == 0 || item < 0)
        return;
    // One full turn at most: a view without an editable cell and without the outline column stops.
    for (int step = 0; step < count; ++step) {
        // Wraps at both ends: with 5 columns, forward from 4 goes to 0 and backward from 0 goes to
        // 4. The last step returns to the starting column, so a sole editable column opens again.
        n = forward ? (n + 1 >= count ? 0 : n + 1) : (n == 0 ? count - 1 : n - 1);
        const CColumnDelegate& column = GetColumnDelegate(columns[static_cast<std::size_t>(n)].kind);
        // A column that refuses to open is passed over like one that cannot be edited.
        if (column.CanEdit(doc, item) && column.OpenCell(*this, *doc.GetItem(item), CellRect(item, n)))
            return;
    }
}

// ---- presses ----

void COutlinerView::MakePressedCurrent(const CGridHit& hit)
{
    ClearTextSelection();
    doc.ClearSelection(nullptr);
    if (hit.item != CurrentItemIndex())
        SetCurrentItemAtLine(hit.line, 1000);
}

void COutlinerView::OnCalendarPick(const COleDateTime& date)
{
    const int code = editMode;
    const CColumnDelegate* owner = FindColumnDelegateOfCode(code);
    const CDateColumn* dates = owner != nullptr ? owner->AsDates() : nullptr;
    // A date kind has other modes besides its calendar, so finding the owner is not enough; a pick
    // counts only in the calendar's own mode.
    if (dates == nullptr || code != dates->calendarCode)
        return;
    const int item = doc.GetOutline().items.FindIndexById(cellItemId);
    const COutlineItemSet selected = doc.GetSelection();
    dates->SetPickedDate(doc, selected, item, date);
    // The date is already written at this point; the commit closes the calendar and resets the
    // mode.
    CommitCell();
}

void COutlinerView::OnSelectDateCommand(unsigned id)
{
    // The date kind whose menu starts with the command.
    const CDateColumn* dates = nullptr;
    // The loop ends at the first match. Kinds that hold no dates return null from AsDates and are
    // skipped.
    for (int kind = 0; kind < ColumnKind::count && dates == nullptr; ++kind) {
        const CDateColumn* candidate = GetColumnDelegate(kind).AsDates();
        if (candidate != nullptr && candidate->dateMenu.ids[0] == id)
            dates = candidate;
    }
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr || dates == nullptr)
        return;
    // Ends an open cell first, since ShowCalendar overwrites cellItemId and editMode and the
    // commit could no longer find where to write.
    CommitCell();
    ShowCalendar(dates->DateOf(*item), dates->calendarCode);
}

// ---- double clicks ----

bool COutlinerView::DoubleClickCell(const CGridHit& hit)
{
    if (editMode == EditMode::notePopup) {
        CommitCell();
        return false;
    }
    // The link popup is open, or was until the double click's first press ended it.
    int line = -1;
    if (editMode == EditMode::linkPopup)
        line = popupLine;
    else if (linkPopupPressLine >= 0 && hit.kind == ColumnKind::linked && layout.FirstLineOfItem(hit.item) == linkPopupPressLine)
        line = linkPopupPressLine;
    // Used up by one double click, so that a later one on the same line does not count as
    // following this press.
    linkPopupPressLine = -1;
    if (line < 0)
        return false;
    // Open the linked outline when it is an outline file that exists.
    std::string path;
    const COutlineItem* item = doc.GetItemOrNull(layout.ItemAtLine(line));
    if (item != nullptr && GetLinkKind(item->GetLink()) == 1)
        path = GetOutlinerApp().GetOutlineInfo().GetNameById(GetLinkId(item->GetLink()), true);
    CommitCell();
    // The double click still counts as handled, because it has closed the popup.
    if (path.empty())
        return true;
    // Only an outline file: a missing one is reported by the ordinary open path, nothing else is run.
    std::error_code error;
    const std::filesystem::path file(path);
    // A file such as plan.txt stops here, and so does a folder named plan.otl, while a missing
    // plan.otl goes on. The error argument keeps the checks from throwing.
    if (file.extension() != ".otl" || (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)))
        return true;
    GetGridHost().OpenDocumentFile(path);
    return true;
}
