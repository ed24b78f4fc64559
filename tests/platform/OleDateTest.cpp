/*
 * Checks conversion between a day count held in a double and calendar parts, both ways, then
 * parsing, formatting, C time conversions, the replaceable clock and arithmetic. Most tests build
 * a date from one form and pass it to ExpectParts, which compares the six parts and prints the
 * label of the row that failed. The tests are independent, except that the locale is process-wide
 * and is put back by the test that changes it.
 */
#include "OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

struct Parts {
    int year, month, day, hour, minute, second;
};

// Uses EXPECT rather than ASSERT, so one wrong part hides neither the others nor the later rows of
// the calling loop.
void ExpectParts(const COleDateTime& d, const Parts& p, const std::string& label)
{
    EXPECT_EQ(d.GetYear(), p.year) << label;
    EXPECT_EQ(d.GetMonth(), p.month) << label;
    EXPECT_EQ(d.GetDay(), p.day) << label;
    EXPECT_EQ(d.GetHour(), p.hour) << label;
    EXPECT_EQ(d.GetMinute(), p.minute) << label;
    EXPECT_EQ(d.GetSecond(), p.second) << label;
}

constexpr double kSecond = 1.0 / 86400.0;

TEST(OleDate, ValueToParts)
{
    // The whole part picks the day and the size of the fraction picks the time, also for negative
    // values. So -1.25 is day -1 (29 December) plus a quarter day, 06:00, and not 18:00 on the
    // 28th. It follows that 0.5 and -0.5 name the same moment.
    const std::pair<double, Parts> cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0}},
        {2.0, {1900, 1, 1, 0, 0, 0}},
        {60.0, {1900, 2, 28, 0, 0, 0}},
        {61.0, {1900, 3, 1, 0, 0, 0}},  // no 29 February 1900
        {0.5, {1899, 12, 30, 12, 0, 0}},
        {-0.5, {1899, 12, 30, 12, 0, 0}},   // before the epoch the fraction still counts from midnight
        {-1.0, {1899, 12, 29, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {-1.75, {1899, 12, 29, 18, 0, 0}},
        {-36522.0, {1800, 1, 1, 0, 0, 0}},
        {39087.0 + 9.5 / 24, {2007, 1, 5, 9, 30, 0}},
        {36526.0, {2000, 1, 1, 0, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0}},
        {-657434.0, {100, 1, 1, 0, 0, 0}},
        // Rounding to the nearest second.
        {1.0 + 10.4 * kSecond, {1899, 12, 31, 0, 0, 10}},
        {1.0 + 10.6 * kSecond, {1899, 12, 31, 0, 0, 11}},
        {1.0 - 0.4 * kSecond, {1899, 12, 31, 0, 0, 0}},
        {2.0 - 0.2 * kSecond, {1900, 1, 1, 0, 0, 0}},  // 23:59:59.8 is the next midnight
        {-1.0 - (86399.7 * kSecond), {1899, 12, 30, 0, 0, 0}},  // same, before the epoch
        {-2.0 - 0.2 * kSecond, {1899, 12, 28, 0, 0, 0}},
    };
    for (auto& [value, parts] : cases)
        ExpectParts(COleDateTime(value), parts, std::to_string(value));
}

TEST(OleDate, PartsToValue)
{
    // Before day zero the time is subtracted from the day number: 18:00 on 1 January 1800 is
    // -36522 - 0.75 = -36522.75.
    const std::pair<Parts, double> cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 0, 0, 0}, 2.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1800, 1, 1, 18, 0, 0}, -36522.75},
        {{2007, 1, 5, 9, 30, 0}, 39087.0 + 9.5 / 24},
        {{9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399 * kSecond},
        {{100, 1, 1, 0, 0, 0}, -657434.0},
    };
    for (auto& [p, value] : cases) {
        COleDateTime d(p.year, p.month, p.day, p.hour, p.minute, p.second);
        EXPECT_TRUE(d.IsValid());
        // Times such as 23:59:59 have no exact binary fraction. Near day 2958465 neighbouring
        // doubles are about 4.7e-10 apart, so 1e-9 allows about two steps, still far below a
        // second.
        EXPECT_NEAR(d.GetValue(), value, 1e-9) << p.year << "-" << p.month << "-" << p.day;
        ExpectParts(d, p, "round trip");
    }
}

TEST(OleDate, ImpossibleDatesAreInvalid)
{
    // Each row breaks a single rule: 2007 is no leap year, April has 30 days, years run from 100
    // to 9999, and hour 24, minute 60 and day 0 are refused, not carried over.
    const Parts cases[] = {
        {2007, 2, 29, 0, 0, 0}, {2007, 13, 1, 0, 0, 0}, {2007, 4, 31, 0, 0, 0}, {99, 1, 1, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0}, {2007, 1, 1, 24, 0, 0}, {2007, 1, 1, 0, 60, 0}, {2007, 1, 0, 0, 0, 0},
    };
    for (const Parts& p : cases) {
        COleDateTime d;
        // SetDateTime returns 1 for failure and 0 for success. After a failure the getters give -1
        // and Format gives an empty string.
        EXPECT_EQ(d.SetDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second), 1);
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(d.GetYear(), -1);
        EXPECT_EQ(d.Format("%d %b %Y"), "");
    }
    // 2000 divides by 400 and so is a leap year, unlike 1900, where day 60 is 28 February and day
    // 61 is 1 March.
    COleDateTime leap;
    EXPECT_EQ(leap.SetDate(2000, 2, 29), 0);
    // Values outside the calendar and NaN have no parts.
    EXPECT_EQ(COleDateTime(3e6).GetYear(), -1);
    // The lowest valid day is -657434, so -700000 lies before year 100, just as 3000000 lies past
    // the last day, 2958465.
    EXPECT_EQ(COleDateTime(-7e5).GetYear(), -1);
    EXPECT_EQ(COleDateTime(std::nan("")).GetYear(), -1);
    // Converting a double this large to an integer is undefined in C++, so the range has to be
    // tested before any such conversion.
    EXPECT_EQ(COleDateTime(1e300).Format("%Y"), "");
}

TEST(OleDate, WeekdayYearDayAndDatePart)
{
    COleDateTime d(2007, 1, 5, 9, 30, 0);
    // Weekdays count from Sunday as 1 to Saturday as 7, one more than tm_wday.
    EXPECT_EQ(d.GetDayOfWeek(), 6);  // Friday
    EXPECT_EQ(COleDateTime(0.0).GetDayOfWeek(), 7);  // 30 December 1899 was a Saturday
    EXPECT_EQ(COleDateTime(-1.0).GetDayOfWeek(), 6);
    EXPECT_EQ(COleDateTime(2008, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    EXPECT_EQ(d.DatePart(), COleDateTime(2007, 1, 5, 0, 0, 0));
    // The fraction is cut toward zero. Rounding down would give -2.0, which is the day before.
    EXPECT_EQ(COleDateTime(-1.75).DatePart().GetValue(), -1.0);
    COleDateTime t;
    EXPECT_EQ(t.SetTime(13, 5, 0), 0);
    // A time alone sits on day zero: 13:05 is 785 of 1440 minutes, about 0.545.
    EXPECT_NEAR(t.GetValue(), (13 * 60 + 5) / 1440.0, 1e-12);
}

TEST(OleDate, FormatsWithEnglishNames)
{
    COleDateTime d(2007, 1, 5, 9, 30, 7);
    EXPECT_EQ(d.Format("%d %b %Y %H:%M"), "05 Jan 2007 09:30");
    EXPECT_EQ(d.Format("%d %b %Y %H:%M:%S"), "05 Jan 2007 09:30:07");
    EXPECT_EQ(d.Format("%A %B %j %I %p %y %m %%"), "Friday January 005 09 AM 07 01 %");
    EXPECT_EQ(COleDateTime(2007, 12, 25, 21, 0, 0).Format("%a %b %I%p"), "Tue Dec 09PM");
    EXPECT_EQ(d.Format(""), "");
}

TEST(OleDate, ParsesTheFormsFilesHold)
{
    struct Case {
        const char* text;
        Parts parts;
    };
    // Slashed dates put the month first, as 12/31/2007 shows. 12 AM becomes hour 0 and 12 PM stays
    // 12, a fraction of a second is dropped, the year 07 is read as 2007, and a time without a
    // date falls on day zero.
    const Case cases[] = {
        {"05 Jan 2007 09:30", {2007, 1, 5, 9, 30, 0}},
        {"05 Jan 2007 09:30:15", {2007, 1, 5, 9, 30, 15}},
        {"5 January 2007", {2007, 1, 5, 0, 0, 0}},
        {"05 jan 2007", {2007, 1, 5, 0, 0, 0}},
        {"31 Dec 1899 23:59", {1899, 12, 31, 23, 59, 0}},
        {"2007-01-05", {2007, 1, 5, 0, 0, 0}},
        {"2007-01-05T09:30:00", {2007, 1, 5, 9, 30, 0}},
        {"2007-01-05T09:30:00.250", {2007, 1, 5, 9, 30, 0}},
        {"2007-01-05 09:30", {2007, 1, 5, 9, 30, 0}},
        {"1/5/2007 9:30 AM", {2007, 1, 5, 9, 30, 0}},
        {"1/5/2007 12:15 AM", {2007, 1, 5, 0, 15, 0}},
        {"12/31/2007 12:15 pm", {2007, 12, 31, 12, 15, 0}},
        {"1/5/2007 9:30 PM", {2007, 1, 5, 21, 30, 0}},
        {"Jan 5, 2007", {2007, 1, 5, 0, 0, 0}},
        {"Fri, 05 Jan 2007 09:30:00", {2007, 1, 5, 9, 30, 0}},
        {"  05 Jan 2007 09:30  ", {2007, 1, 5, 9, 30, 0}},
        {"1/5/07", {2007, 1, 5, 0, 0, 0}},
        {"09:30", {1899, 12, 30, 9, 30, 0}},
    };
    for (const Case& c : cases) {
        COleDateTime d;
        EXPECT_TRUE(d.ParseDateTime(c.text)) << c.text;
        ExpectParts(d, c.parts, c.text);
    }
    COleDateTime timeOnly;
    ASSERT_TRUE(timeOnly.ParseDateTime("09:30"));
    EXPECT_LT(timeOnly.GetValue(), 1.0);

    for (const char* bad : {"", "nonsense", "32 Jan 2007", "29 Feb 2007", "2007-13-01", "05 Foo 2007 09:30",
                            "05 Jan 2007 25:00", "05 Jan 2007 09:75", "1/5", "05 Jan 2007 09:30 xyz", "2007-01-05T",
                            "13:00 PM", "\xC3\xA9"}) {
        // Starts from a valid date, so the invalid status seen below must come from the failed
        // parse.
        COleDateTime d(5.0);
        EXPECT_FALSE(d.ParseDateTime(bad)) << bad;
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid) << bad;
    }
}

TEST(OleDate, ParsingAndFormattingIgnoreTheLocale)
{
    // A locale with a decimal comma and other month names must change nothing; skip when none exists.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name))
            break;
    }
    COleDateTime d;
    EXPECT_TRUE(d.ParseDateTime("05 Jan 2007 09:30"));
    EXPECT_EQ(d.Format("%d %b %Y %H:%M"), "05 Jan 2007 09:30");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(OleDate, TimeConversionsRoundTrip)
{
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 107 and 0 mean January 2007.
    tm.tm_year = 107;
    tm.tm_mon = 0;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 30;
    COleDateTime d = COleDateTime::FromTm(tm);
    ExpectParts(d, {2007, 1, 5, 9, 30, 0}, "FromTm");
    std::tm back{};
    ASSERT_TRUE(d.ToTm(back));
    // Friday is 5 here because tm_wday starts at Sunday as 0. tm_yday also starts at 0, so 5
    // January is 4.
    EXPECT_EQ(back.tm_wday, 5);
    EXPECT_EQ(back.tm_yday, 4);
    std::time_t t = d.ToTimeT();
    EXPECT_EQ(COleDateTime::FromTimeT(t), d);
}

TEST(OleDate, InjectableClock)
{
    COleDateTime fixed(2007, 1, 5, 9, 30, 0);
    {
        // The fixed time holds until this block ends. The year check afterwards tells the real
        // clock from the fixed 2007.
        CFixedClockScope scope(fixed);
        EXPECT_EQ(COleDateTime::GetCurrentTime(), fixed);
    }
    COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_TRUE(now.IsValid());
    EXPECT_GE(now.GetYear(), 2020);
}

TEST(OleDate, EqualityLooksAtStatusFirst)
{
    // Two invalid dates are equal although their values differ, while the same value 5.0 with
    // different statuses is unequal.
    COleDateTime a(5.0), b(6.0);
    a.SetStatus(COleDateTime::invalid);
    b.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(a, b);
    EXPECT_NE(COleDateTime(5.0), a);
    EXPECT_TRUE(COleDateTime().IsZero());
}

}  // namespace

namespace {

TEST(OleDate, AddsWholeDaysOfAnyNumberType)
{
    COleDateTime d(2007, 1, 5, 0, 0, 0);
    unsigned u = 2;
    EXPECT_EQ(d + 1, COleDateTime(2007, 1, 6, 0, 0, 0));
    // Negating an unsigned 2 before widening it would give 4294967294, so this catches a
    // subtraction written as adding the negated count.
    EXPECT_EQ(d - u, COleDateTime(2007, 1, 3, 0, 0, 0));
    EXPECT_EQ(d + 0.5, COleDateTime(2007, 1, 5, 12, 0, 0));
    EXPECT_DOUBLE_EQ(COleDateTime(d + 3L) - d, 3.0);
}

}  // namespace
