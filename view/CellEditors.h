#pragma once
// The small controls the grid places over one cell for one edit: a date with a "no date" box, a month
// calendar, the priority, category and contact lists, the percent box with its arrows and the custom
// value box. They are children of the grid's viewport, created once per view and hidden (parked outside
// the window) while no cell is open. Tab, Shift+Tab, Enter and Alt+Left/Right inside a cell go to the
// view first (COutlinerView::HandleCellKey); Escape neither closes nor cancels a cell. A command key (Ctrl,
// Alt or Meta) never types into a cell: a key the grid or the frame has a command for commits the cell and
// runs it; the control keeps only what it does with any other key itself.

#include "OleDate.h"

#include <QDate>
#include <QObject>
#include <QWidget>

class COutlinerView;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QKeyEvent;
class QSpinBox;

// A date value's day as a QDate, and a day as a date value at 00:00:00.
QDate ToQDate(const COleDateTime& date);
COleDateTime FromQDate(const QDate& date);

// A date that may be "no date": the check box clears it.
class CDateTimeCell : public QWidget {
    Q_OBJECT
public:
    explicit CDateTimeCell(QWidget* parent);
    // 0.0 shows as no date.
    void SetDate(const COleDateTime& date);
    // 0.0 for no date; a date without its time of day.
    COleDateTime GetDate() const;
    void SetFirstDayOfWeek(Qt::DayOfWeek day);
    QCheckBox* check = nullptr;
    QDateEdit* edit = nullptr;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// The controls of one view.
struct CCellEditors {
    explicit CCellEditors(COutlinerView& view);

    CDateTimeCell* date = nullptr;         // codes 7, 8, 9
    QCalendarWidget* calendar = nullptr;   // codes 10, 11, 12
    QComboBox* priority = nullptr;         // 13: "-", "1" .. "5"
    QComboBox* category = nullptr;         // 14: item data = slot
    QComboBox* contact = nullptr;          // 15: editable
    QSpinBox* percent = nullptr;           // 16: 0..100, at most three digits
    QDoubleSpinBox* custom = nullptr;      // 21: two fractional digits, at most 7 integer digits

    // Every control above, for hiding and the key filter.
    std::vector<QWidget*> All() const;
    // Hides a control and parks it outside the window.
    static void Park(QWidget* widget);
};

// Hands the cell keys of a control to its view; swallows Escape; runs the view's or the frame's command of a
// command key before the control, whatever editing binding the platform gives the control for it (Ctrl+U
// and Ctrl+K delete text in an X11 line edit); strips the character of any other command key.
class CCellKeyFilter : public QObject {
public:
    explicit CCellKeyFilter(COutlinerView& view) : QObject(nullptr), view(view) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    COutlinerView& view;
};
