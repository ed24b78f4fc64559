#pragma once
// The platform's floating-point date value: days since 30 December 1899 (the fraction is the time of
// day, measured from midnight of that day also for negative values) plus a status. The value 0 with
// status valid is "no date" throughout the outline model.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(double dateValue) : value(dateValue) {}  // NOLINT: implicit like the platform type
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    double GetValue() const { return value; }
    operator double() const { return value; }  // NOLINT
    DateTimeStatus GetStatus() const { return status; }
    void SetStatus(DateTimeStatus s) { status = s; }
    bool IsValid() const { return status == valid; }
    // An item "has" a date when the value is not 0.
    bool IsZero() const { return value == 0.0; }

    // 0 on success; 1 (and status invalid) for an impossible date. Years 100..9999.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second);

    // Parts of the date, rounded to the nearest second; -1 when the status is not valid.
    int GetYear() const;
    int GetMonth() const;      // 1..12
    int GetDay() const;        // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    int GetDayOfYear() const;  // 1..366

    // The date part only (midnight of the same day).
    COleDateTime DatePart() const;

    // strftime-like formatting with the classic "C" locale: English month and day names for %b %B %a %A,
    // %d %m %Y %y %H %I %M %S %p %j %% with the usual widths. An invalid date formats as "".
    std::string Format(std::string_view format) const;

    // Parses the forms the files hold: "05 Jan 2007 09:30", "05 Jan 2007 09:30:15", "5 January 2007",
    // "2007-01-05", "2007-01-05T09:30:00", "2007-01-05 09:30", "1/5/2007 9:30 AM" (month first),
    // optionally only a time "09:30". Month names in English, matched without case. On failure returns
    // false and sets the status invalid.
    bool ParseDateTime(std::string_view text);

    // Conversions to and from calendar time: broken-down local wall-clock time (no time zone applied).
    static COleDateTime FromTm(const std::tm& tm);
    bool ToTm(std::tm& tm) const;
    // Seconds since the Unix epoch, converted to local time of the process.
    static COleDateTime FromTimeT(std::time_t t);
    std::time_t ToTimeT() const;

    // "Now" as local wall-clock time, through the injectable clock.
    static COleDateTime GetCurrentTime();

    bool operator==(const COleDateTime& other) const { return status == other.status && (status != valid || value == other.value); }
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& o) const { return value < o.value; }
    bool operator>(const COleDateTime& o) const { return value > o.value; }
    bool operator<=(const COleDateTime& o) const { return value <= o.value; }
    bool operator>=(const COleDateTime& o) const { return value >= o.value; }
    COleDateTime operator+(double days) const { return COleDateTime(value + days); }
    COleDateTime operator-(double days) const { return COleDateTime(value - days); }
    // Whole days of any number type, without the ambiguity with the built-in double arithmetic.
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    COleDateTime operator+(T days) const { return COleDateTime(value + static_cast<double>(days)); }
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    COleDateTime operator-(T days) const { return COleDateTime(value - static_cast<double>(days)); }
    double operator-(const COleDateTime& other) const { return value - other.value; }

private:
    bool Decompose(int& year, int& month, int& day, int& hour, int& minute, int& second, int& dayOfWeek, int& dayOfYear) const;

    double value = 0.0;
    DateTimeStatus status = valid;
};

// The proleptic Gregorian calendar as COleDateTime counts it, for readers that compose many dates.
namespace OleCalendar {

inline bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int DaysInMonth(int y, int m)  // m 1..12
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1 January 1970.
inline long DaysFromCivil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The date value SetDateTime gives, or false where it refuses the date (a day that does not exist, a
// year outside 100..9999, a time out of range).
inline bool ComposeDateValue(int year, int month, int day, int hour, int minute, int second, double& value)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    constexpr long kOleEpochUnixDays = -25569;  // 30 December 1899 counted from 1 January 1970
    const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpochUnixDays;
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the fraction still runs forward from midnight, so it is subtracted.
    value = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

}  // namespace OleCalendar

// The clock behind COleDateTime::GetCurrentTime. Tests fix "now" with SetDateClock; an empty function
// restores the system clock.
using DateClock = std::function<COleDateTime()>;
void SetDateClock(DateClock clock);

// Fixes "now" for the life of a scope.
class CFixedClockScope {
public:
    explicit CFixedClockScope(COleDateTime now) { SetDateClock([now] { return now; }); }
    ~CFixedClockScope() { SetDateClock({}); }
    CFixedClockScope(const CFixedClockScope&) = delete;
    CFixedClockScope& operator=(const CFixedClockScope&) = delete;
};
