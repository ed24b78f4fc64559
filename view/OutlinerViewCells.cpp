// The in-place cells of the grid: what a press and a double click open in each column, how each control
// is placed over its cell, the walk between cells with Tab, Enter and Alt+Left/Right, and the commit
// that writes a cell's value back through the document. A cell always writes to the item it was opened
// on (found again by id): when another view deleted that item meanwhile, the value is dropped.

#include "OutlinerView.h"

#include "AppSettings.h"
#include "CellEditors.h"
#include "CommandIds.h"
#include "GridHost.h"
#include "MenuIds.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "TextCase.h"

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
#include <cmath>
#include <chrono>
#include <filesystem>

namespace {

bool IsCellCode(int code)
{
    return (code >= EditMode::startDateCell && code <= EditMode::percentBox) || code == EditMode::customBox;
}

int KindOfCode(int code)
{
    switch (code) {
    case EditMode::startDateCell:
    case EditMode::startCalendar:
        return ColumnKind::startDate;
    case EditMode::dueDateCell:
    case EditMode::dueCalendar:
        return ColumnKind::dueDate;
    case EditMode::completedDateCell:
    case EditMode::completedCalendar:
        return ColumnKind::completedDate;
    case EditMode::percentDrag:
    case EditMode::percentBox:
        return ColumnKind::percent;
    case EditMode::priorityList:
        return ColumnKind::priority;
    case EditMode::categoryList:
        return ColumnKind::category;
    case EditMode::contactList:
        return ColumnKind::contact;
    case EditMode::linkPopup:
        return ColumnKind::linked;
    case EditMode::notePopup:
        return ColumnKind::note;
    case EditMode::categoryPopup:
        return ColumnKind::categoryIcon;
    case EditMode::keywordsPopup:
        return ColumnKind::keywordIcons;
    case EditMode::customBox:
        return ColumnKind::custom;
    default:
        return ColumnKind::outline;
    }
}

const COleDateTime& DateOfKind(const COutlineItem& item, int kind)
{
    return kind == ColumnKind::startDate ? item.GetStartDate()
           : kind == ColumnKind::dueDate ? item.GetDueDate()
                                         : item.GetCompletedDate();
}

Qt::DayOfWeek FirstDayOfWeek()
{
    return GetAppSettings().GetFirstDayOfWeek() == 0 ? Qt::Sunday : Qt::Monday;
}

// The value of the custom box in hundredths, rounded half away from zero.
std::int32_t ToHundredths(double value)
{
    const double scaled = value * 100.0;
    return static_cast<std::int32_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

}  // namespace

// ---- the controls ----

CCellEditors& COutlinerView::GetCellEditors()
{
    if (cells)
        return *cells;
    cells = std::make_unique<CCellEditors>(*this);
    cellKeys = std::make_unique<CCellKeyFilter>(*this);
    for (QWidget* widget : cells->All()) {
        widget->installEventFilter(cellKeys.get());
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(cellKeys.get());
    }
    // Immediate writes of the lists and the calendar.
    connect(cells->priority, &QComboBox::activated, this, [this](int index) {
        const int item = doc.outline.items.FindIndexById(cellItemId);
        if (editMode == EditMode::priorityList && item >= 0 && index >= 0)
            doc.SetItemPriority(item, index, nullptr);
    });
    connect(cells->category, &QComboBox::activated, this, [this](int index) {
        const int item = doc.outline.items.FindIndexById(cellItemId);
        if (editMode == EditMode::categoryList && item >= 0 && index >= 0)
            doc.SetItemCategory(item, cells->category->itemData(index).toInt(), nullptr);
    });
    connect(cells->contact, &QComboBox::activated, this, [this](int) {
        const int item = doc.outline.items.FindIndexById(cellItemId);
        if (editMode == EditMode::contactList && item >= 0)
            doc.SetItemContact(item, QStringToAnsi(cells->contact->currentText()), nullptr);
    });
    const auto pick = [this](QDate day) {
        COleDateTime date;
        if (day.isValid() && date.SetDate(day.year(), day.month(), day.day()) == 0)
            OnCalendarPick(date);
    };
    connect(cells->calendar, &QCalendarWidget::clicked, this, pick);
    connect(cells->calendar, &QCalendarWidget::activated, this, pick);
    // Focus leaving the view (not into one of its popups) ends the cell.
    cellFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        if (!IsCellOpen() || now == nullptr || now == this || isAncestorOf(now))
            return;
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
    return columns.FindKind(KindOfCode(editMode));
}

CGridRect COutlinerView::CellRect(int item, int column) const
{
    CGridRect rect;
    const int line = layout.FirstLineOfItem(item);
    if (line < 0 || column < 0 || column >= static_cast<int>(columns.size()))
        return rect;
    const CGridColumn& c = columns[static_cast<std::size_t>(column)];
    rect.left = c.left - ScrollX();
    rect.right = c.Right() - ScrollX();
    rect.top = layout.LineTop(line) - ScrollY();
    rect.bottom = rect.top + lineHeight;
    return rect;
}

void COutlinerView::PlaceCell(QWidget* widget, const CGridRect& rect, int heightExtra, int code)
{
    GetGridHost().LoadAccelerators(Accel::notes);
    widget->setFont(measurer.GetFont());
    const int width = std::max(rect.Width(), widget->minimumSizeHint().width());
    widget->setGeometry(rect.left, rect.top - 2, width, rect.Height() + heightExtra);
    const COutlineItem* current = doc.GetCurrentItem();
    cellItemId = current != nullptr ? current->GetId() : 0;
    editMode = code;
    widget->show();
    widget->raise();
    widget->setFocus(Qt::OtherFocusReason);
    UpdateCaret(false);  // no caret in the text while a cell has the keys
}

void COutlinerView::HideCells()
{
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
    if (item < 0)
        return;
    view.ClearTextSelection();
    doc.ClearSelection(nullptr);
    if (item != doc.outline.currentItem)
        view.SetCurrentItemAtLine(line, 1000);
}

void COutlinerView::ShowDateCell(const COleDateTime& date, const CGridRect& cell, int code)
{
    CCellEditors& editors = GetCellEditors();
    editors.date->SetDate(date);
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
    const COleDateTime shown = date.IsZero() || !date.IsValid() ? GetToday() : date;
    calendar->setSelectedDate(QDate(shown.GetYear(), shown.GetMonth(), shown.GetDay()));
    const QSize size = calendar->sizeHint();
    // Moved left or up so that it stays inside the client area.
    const int x = std::max(0, std::min(calendarPoint.x(), viewport()->width() - size.width()));
    const int y = std::max(0, std::min(calendarPoint.y(), viewport()->height() - size.height()));
    const COutlineItem* current = doc.GetCurrentItem();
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
    MakeRowCurrent(*this, doc, layout.LineAtY(cell.top + ScrollY(), true));
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    QComboBox* list = GetCellEditors().priority;
    list->setCurrentIndex(std::clamp(item->GetPriority(), 0, 5));
    list->setMaxVisibleItems(7);
    CGridRect rect = CellRect(doc.outline.currentItem, columns.FindKind(ColumnKind::priority));
    if (rect.IsEmpty())
        rect = cell;
    rect.right += 1;
    PlaceCell(list, rect, 4, EditMode::priorityList);
}

void COutlinerView::ShowCategoryList(int slot, const CGridRect& cell)
{
    QComboBox* list = GetCellEditors().category;
    list->clear();
    const CCategoryList& categories = doc.outline.items.GetCategories();
    std::vector<std::pair<std::string, int>> named;
    for (int s = 1; s < categories.GetCount(); ++s)
        if (!categories.GetName(s).empty())
            named.emplace_back(categories.GetName(s), s);
    // Sorted as a sorted list sorts: without regard to case.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    for (const auto& [name, s] : named)
        list->addItem(AnsiToQString(name), s);
    list->addItem(AnsiToQString(categories.GetName(0)), 0);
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
    list->addItem(QString());
    std::vector<std::string> names;
    doc.outline.GetContactNames(names);
    for (const std::string& name : names)
        list->addItem(AnsiToQString(name));
    list->setEditText(AnsiToQString(contact));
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
    CGridRect rect = CellRect(doc.outline.currentItem, columns.FindKind(ColumnKind::percent));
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
    box->setValue(item->GetCustom1() / 100.0);
    CGridRect rect = CellRect(doc.outline.currentItem, columns.FindKind(ColumnKind::custom));
    PlaceCell(box, rect.IsEmpty() ? cell : rect, 4, EditMode::customBox);
    box->selectAll();
}

// ---- commit ----

void COutlinerView::CommitCell()
{
    const int code = editMode;
    const bool cellHadFocus = IsCellCode(code) && cells && QApplication::focusWidget() != nullptr &&
                              isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this;
    if (IsCellCode(code))
        GetGridHost().LoadAccelerators(Accel::grid);
    const int item = IsCellCode(code) ? doc.outline.items.FindIndexById(cellItemId) : -1;
    const COutlineItem* target = doc.GetItemOrNull(item);
    switch (code) {
    case EditMode::spellEditor:
        editMode = EditMode::caret;
        break;
    case EditMode::percentDrag:
        ClosePercentPopup();
        break;
    case EditMode::startDateCell:
    case EditMode::dueDateCell:
    case EditMode::completedDateCell: {
        editMode = EditMode::caret;
        const COleDateTime date = cells->date->GetDate();
        CCellEditors::Park(cells->date);
        if (target == nullptr)
            break;
        const int kind = KindOfCode(code);
        if (date == DateOfKind(*target, kind))
            break;
        if (kind == ColumnKind::startDate)
            doc.SetItemStartDate(item, date, nullptr);
        else if (kind == ColumnKind::dueDate)
            doc.SetItemDueDate(item, date, nullptr);
        else
            doc.SetItemCompletedDate(item, date, nullptr);
        break;
    }
    case EditMode::startCalendar:
    case EditMode::dueCalendar:
    case EditMode::completedCalendar:
        cells->calendar->hide();
        cells->calendar->move(-400, -400);
        editMode = EditMode::caret;
        break;
    case EditMode::priorityList:
    case EditMode::categoryList:
        editMode = EditMode::caret;
        CCellEditors::Park(code == EditMode::priorityList ? cells->priority : cells->category);
        break;
    case EditMode::contactList: {
        editMode = EditMode::caret;
        const std::string contact = QStringToAnsi(cells->contact->currentText());
        cells->contact->hidePopup();
        CCellEditors::Park(cells->contact);
        if (target != nullptr && target->GetContact() != contact)
            doc.SetItemContact(item, contact, nullptr);
        RepaintRow(layout.FirstLineOfItem(item));
        break;
    }
    case EditMode::percentBox: {
        editMode = EditMode::caret;
        cells->percent->interpretText();
        // At most 100, whatever was typed.
        const int percent = std::clamp(cells->percent->value(), 0, 100);
        CCellEditors::Park(cells->percent);
        if (target != nullptr && target->GetPercentComplete() != percent)
            doc.SetItemPercentComplete(item, percent, nullptr);
        break;
    }
    case EditMode::customBox: {
        editMode = EditMode::caret;
        cells->custom->interpretText();
        const std::int32_t value = ToHundredths(cells->custom->value());
        CCellEditors::Park(cells->custom);
        if (target != nullptr && target->GetCustom1() != value)
            doc.SetItemCustom1(item, value, nullptr);
        break;
    }
    case EditMode::linkPopup:
    case EditMode::categoryPopup:
    case EditMode::keywordsPopup:
        HideHoverPopups();
        editMode = EditMode::caret;
        break;
    case EditMode::notePopup:
        HideHoverPopups();
        noteQuietUntil = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count() +
                         1000;
        editMode = EditMode::caret;
        break;
    default:
        return;
    }
    cellItemId = 0;
    if (cellHadFocus)
        setFocus(Qt::OtherFocusReason);
    if (IsCellCode(code))
        UpdateCaret(false);
}

// ---- keys and the walk ----

bool COutlinerView::HandleCellKey(const QKeyEvent& key)
{
    if (!IsCellOpen())
        return false;
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
        (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right)) {
        MoveToAdjacentCell(key.key() == Qt::Key_Right);
        return true;
    }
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

void COutlinerView::MoveToAdjacentCell(bool forward)
{
    int n = GetEditColumn();
    CommitCell();
    const int count = static_cast<int>(columns.size());
    const int item = CurrentItemIndex();
    if (n < 0 || count == 0 || item < 0)
        return;
    // One full turn at most: a view without an editable cell and without the outline column stops.
    for (int step = 0; step < count; ++step) {
        n = forward ? (n + 1 >= count ? 0 : n + 1) : (n == 0 ? count - 1 : n - 1);
        const int kind = columns[static_cast<std::size_t>(n)].kind;
        const COutlineItem* it = doc.GetItem(item);
        const CGridRect cell = CellRect(item, n);
        switch (kind) {
        case ColumnKind::startDate:
        case ColumnKind::dueDate:
        case ColumnKind::completedDate:
            if (doc.CanEditItemDates(item)) {
                ShowDateCell(DateOfKind(*it, kind), cell, EditMode::startDateCell + kind);
                return;
            }
            break;
        case ColumnKind::percent:
            if (it->GetType() == kItemTask && doc.CanEditItemStatus(item)) {
                ShowPercentBox(cell);
                return;
            }
            break;
        case ColumnKind::priority:
            ShowPriorityList(cell);
            return;
        case ColumnKind::category:
            ShowCategoryList(it->GetCategory(), cell);
            return;
        case ColumnKind::contact:
            ShowContactList(it->GetContact(), cell);
            return;
        case ColumnKind::custom:
            if (doc.CanEditItemCustom(it)) {
                ShowCustomBox(cell);
                return;
            }
            break;
        case ColumnKind::outline:
            editMode = EditMode::caret;
            UpdateCaret(false);
            return;
        default:
            break;
        }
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

bool COutlinerView::PressCell(const CGridHit& hit)
{
    const bool continuation = hit.zone == HitZone::continuation;
    const COutlineItem* item = doc.GetItemOrNull(hit.item);
    if (item == nullptr)
        return false;
    switch (hit.kind) {
    case ColumnKind::startDate:
    case ColumnKind::dueDate:
    case ColumnKind::completedDate:
        if (!continuation && doc.CanEditItemDates(hit.item)) {
            MakePressedCurrent(hit);
            ShowDateCell(DateOfKind(*item, hit.kind), CellRect(hit.item, hit.column), EditMode::startDateCell + hit.kind);
        }
        return true;
    case ColumnKind::percent:
        if (!continuation && item->GetType() == kItemTask && doc.CanEditItemStatus(hit.item)) {
            doc.ClearSelection(nullptr);
            ShowPercentBox(CellRect(hit.item, hit.column));
        }
        return true;
    case ColumnKind::priority:
        doc.ClearSelection(nullptr);
        if (!continuation)
            ShowPriorityList(CellRect(hit.item, hit.column));
        return true;
    case ColumnKind::category:
        doc.ClearSelection(nullptr);
        if (!continuation) {
            MakePressedCurrent(hit);
            ShowCategoryList(item->GetCategory(), CellRect(hit.item, hit.column));
        }
        return true;
    case ColumnKind::contact:
        doc.ClearSelection(nullptr);
        if (!continuation) {
            MakePressedCurrent(hit);
            ShowContactList(item->GetContact(), CellRect(hit.item, hit.column));
        }
        return true;
    case ColumnKind::custom:
        if (!continuation && doc.CanEditItemCustom(item)) {
            doc.ClearSelection(nullptr);
            ShowCustomBox(CellRect(hit.item, hit.column));
        }
        return true;
    default:
        return false;
    }
}

void COutlinerView::OnCalendarPick(const COleDateTime& date)
{
    const int code = editMode;
    if (code < EditMode::startCalendar || code > EditMode::completedCalendar)
        return;
    const int item = doc.outline.items.FindIndexById(cellItemId);
    const COutlineItemSet selected = doc.selection;
    if (code == EditMode::completedCalendar) {
        if (!selected.empty()) {
            const int mark = doc.GetUndoMark();
            doc.SetCompletedForItems(selected, !date.IsZero(), nullptr);
            doc.SetCompletedDateForItems(selected, date, nullptr);
            doc.EndBracket(mark, 0);
        } else if (item >= 0) {
            doc.SetItemCompletedDate(item, date, nullptr);
        }
    } else if (!selected.empty()) {
        if (code == EditMode::startCalendar)
            doc.SetStartDateForItems(selected, date, nullptr);
        else
            doc.SetDueDateForItems(selected, date, nullptr);
    } else if (item >= 0) {
        if (code == EditMode::startCalendar)
            doc.SetItemStartDate(item, date, nullptr);
        else
            doc.SetItemDueDate(item, date, nullptr);
    }
    CommitCell();
}

void COutlinerView::OnSelectDateCommand(unsigned id)
{
    const COutlineItem* item = doc.GetCurrentItem();
    const int code = id == MenuCmd::startDates[0]       ? EditMode::startCalendar
                     : id == MenuCmd::dueDates[0]       ? EditMode::dueCalendar
                     : id == MenuCmd::completedDates[0] ? EditMode::completedCalendar
                                                        : EditMode::caret;
    if (item == nullptr || code == EditMode::caret)
        return;
    CommitCell();
    ShowCalendar(DateOfKind(*item, KindOfCode(code)), code);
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
    linkPopupPressLine = -1;
    if (line < 0)
        return false;
    // Open the linked outline when it is an outline file that exists.
    std::string path;
    const COutlineItem* item = doc.GetItemOrNull(layout.ItemAtLine(line));
    if (item != nullptr && GetLinkKind(item->GetLink()) == 1)
        path = GetOutlinerApp().GetOutlineInfo().GetNameById(GetLinkId(item->GetLink()), true);
    CommitCell();
    if (path.empty())
        return true;
    // Only an outline file: a missing one is reported by the ordinary open path, nothing else is run.
    std::error_code error;
    const std::filesystem::path file(path);
    if (file.extension() != ".otl" || (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)))
        return true;
    GetGridHost().OpenDocumentFile(path);
    return true;
}
