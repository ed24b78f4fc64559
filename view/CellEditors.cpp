#include "CellEditors.h"

#include "CommandKeys.h"
#include "OutlineItem.h"
#include "OutlinerView.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

constexpr int kParkedAt = -100;

// The grid's date format as a display format of the date control: a probe date formatted the grid's way,
// its numbers turned back into fields.
QString GridDateFormat()
{
    std::string probe;
    FormatItemDate(COleDateTime(2033, 11, 22, 0, 0, 0), probe);
    QString text = QString::fromUtf8(probe.c_str());
    if (text.isEmpty())
        return QStringLiteral("MM/dd/yyyy");
    const QLocale locale;
    const std::pair<QString, QString> fields[] = {{QStringLiteral("2033"), QStringLiteral("\x01")},
                                                  {QStringLiteral("22"), QStringLiteral("\x02")},
                                                  {QStringLiteral("11"), QStringLiteral("\x03")},
                                                  {locale.monthName(11, QLocale::LongFormat), QStringLiteral("\x04")},
                                                  {locale.monthName(11, QLocale::ShortFormat), QStringLiteral("\x05")}};
    for (const auto& [from, to] : fields)
        if (!from.isEmpty())
            text.replace(from, to);
    QString format;
    bool quoted = false;
    static const char* const names[] = {"", "yyyy", "dd", "MM", "MMMM", "MMM"};
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool field = code >= 1 && code <= 5;
        // Letters of the locale's own (not fields) are quoted so they stay text.
        if (field || c.isLetter() != quoted) {
            if (quoted || c.isLetter()) {
                format += QLatin1Char('\'');
                quoted = !quoted;
            }
        }
        format += field ? QString::fromLatin1(names[code]) : QString(c);
    }
    if (quoted)
        format += QLatin1Char('\'');
    return format;
}

}  // namespace

QDate ToQDate(const COleDateTime& date)
{
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

COleDateTime FromQDate(const QDate& date)
{
    COleDateTime value;
    value.SetDate(date.year(), date.month(), date.day());
    return value;
}

// ---- the date cell ----

CDateTimeCell::CDateTimeCell(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    check = new QCheckBox(this);
    check->setObjectName("dateCheck");
    edit = new QDateEdit(this);
    edit->setObjectName("dateEdit");
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(GridDateFormat());
    row->addWidget(check);
    row->addWidget(edit, 1);
    setFocusProxy(edit);
    // Picking or typing a date gives the item one.
    connect(edit, &QDateEdit::dateChanged, check, [this] { check->setChecked(true); });
}

void CDateTimeCell::SetDate(const COleDateTime& date)
{
    const bool has = !date.IsZero() && date.IsValid() && ToQDate(date).isValid();
    const QSignalBlocker blocker(edit);
    edit->setDate(has ? ToQDate(date) : QDate::currentDate());
    check->setChecked(has);
}

COleDateTime CDateTimeCell::GetDate() const
{
    if (!check->isChecked())
        return COleDateTime(0.0);
    const QDate day = edit->date();
    COleDateTime date;
    if (date.SetDate(day.year(), day.month(), day.day()) != 0)
        return COleDateTime(0.0);
    return date;
}

void CDateTimeCell::SetFirstDayOfWeek(Qt::DayOfWeek day)
{
    if (QCalendarWidget* calendar = edit->calendarWidget())
        calendar->setFirstDayOfWeek(day);
}

void CDateTimeCell::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    (check->isChecked() ? static_cast<QWidget*>(edit) : check)->setFocus();
}

// ---- the controls of a view ----

CCellEditors::CCellEditors(COutlinerView& view)
{
    QWidget* parent = view.viewport();
    date = new CDateTimeCell(parent);
    date->setObjectName("dateCell");
    calendar = new QCalendarWidget(parent);
    calendar->setObjectName("calendarCell");
    calendar->setAutoFillBackground(true);
    priority = new QComboBox(parent);
    priority->setObjectName("priorityCell");
    for (const char* text : {"-", "1", "2", "3", "4", "5"})
        priority->addItem(QString::fromLatin1(text));
    category = new QComboBox(parent);
    category->setObjectName("categoryCell");
    contact = new QComboBox(parent);
    contact->setObjectName("contactCell");
    contact->setEditable(true);
    contact->setInsertPolicy(QComboBox::NoInsert);
    percent = new QSpinBox(parent);
    percent->setObjectName("percentCell");
    percent->setRange(0, 100);
    percent->setAlignment(Qt::AlignRight);
    custom = new QDoubleSpinBox(parent);
    custom->setObjectName("customCell");
    custom->setDecimals(2);
    custom->setRange(-9999999.99, 9999999.99);
    custom->setAlignment(Qt::AlignRight);
    custom->setButtonSymbols(QAbstractSpinBox::NoButtons);
    for (QWidget* widget : All())
        Park(widget);
}

std::vector<QWidget*> CCellEditors::All() const
{
    return {date, calendar, priority, category, contact, percent, custom};
}

void CCellEditors::Park(QWidget* widget)
{
    widget->hide();
    widget->move(kParkedAt, kParkedAt);
}

// ---- keys ----

bool CCellKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        // No cancel key: a cell stays open and keeps what was chosen.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The walk keys belong to the cell, not to a shortcut of the frame.
        const bool walkKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                             key->key() == Qt::Key_Enter ||
                             ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right));
        if (walkKey)
            event->accept();
        // A command's key is claimed before the control can bind it to an edit of its own or a shortcut of the
        // frame runs it over the open cell: its press commits the cell and runs it.
        if (!walkKey && view.CellCommandOfKey(*key) != 0) {
            event->accept();
            return true;
        }
        return false;
    }
    if (view.HandleCellKey(*key))
        return true;
    if (const unsigned id = view.CellCommandOfKey(*key)) {
        event->accept();
        view.RunCellCommand(id);
        return true;
    }
    if (IsCommandKeyWithCharacter(*key)) {
        // The control still gets the key for what it does with it (copy, paste, Alt+Down, ...), but never as a
        // character. One it has no use for goes on to the view, which commits the cell and runs the key's command.
        const std::unique_ptr<QKeyEvent> bare = WithoutCharacter(*key);
        QCoreApplication::sendEvent(watched, bare.get());
        // Taken here either way: the key with its character must not travel on.
        event->accept();
        return true;
    }
    return false;
}
