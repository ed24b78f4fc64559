/*
 * Keeps a date as a count of days from 30 December 1899, with the time of day as the fraction, and
 * a status beside it. Setting goes through SetDateTime or SetTime; the getters, Format, DatePart
 * and ToTm all go back through Decompose, so they agree on rounding and range. ParseDateTime
 * splits the text into tokens, takes the time out of them first and reads the date from what is
 * left. The clock behind GetCurrentTime is shared by the whole process and guarded by a mutex.
 */
#include "OleDate.h"

#include "Locales.h"

#include <cmath>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <vector>

namespace {

constexpr long kMinDay = -657434;  // 1 January 100
constexpr long kMaxDay = 2958465;  // 31 December 9999
constexpr long kOleEpochUnixDays = -25569;  // 30 December 1899 counted from 1 January 1970

using OleCalendar::DaysFromCivil;

// Days since 1 January 1970 back to the calendar date.
void CivilFromDays(long z, int& year, int& month, int& day)
{
    // Moves day 0 to 1 March of year 0. With years that begin in March the leap day comes last, so
    // the month lengths before it follow one formula.
    z += 719468;
    // An era is 400 years, or 146097 days. Division rounds toward zero, so a negative count is
    // lowered first to reach the era below it.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day within the era before dividing by 365. For 1 January 1970
    // the day is 135080 and the year of the era 369, which gives 1969 as the year that began in
    // March.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 of that year gives month 10, which is January, and day
    // 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year: 1969 becomes 1970 in the example.
    year = static_cast<int>(y + (month <= 2));
}

// Guards g_clock, which may be set on one thread and read on another.
std::mutex g_clockMutex;
DateClock g_clock;

// ---- parsing ------------------------------------------------------------------------------------

const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};
const char* const kWeekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// 1..12 for an English month name or its abbreviation of at least three letters; 0 otherwise.
int MonthFromName(std::string_view word)
{
    // Any beginning of a name counts, so "sept" gives 9. Three letters are enough to tell all
    // twelve months apart, as in "jun" and "jul".
    std::string w = Lower(word);
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        std::string_view full = kMonths[i];
        if (w.size() <= full.size() && full.compare(0, w.size(), w) == 0)
            return i + 1;
    }
    return 0;
}

bool IsWeekdayName(std::string_view word)
{
    std::string w = Lower(word);
    if (w.size() < 3)
        return false;
    for (std::string_view full : kWeekdays)
        if (w.size() <= full.size() && full.compare(0, w.size(), w) == 0)
            return true;
    return false;
}

// The text is a view into the string being parsed, which must outlive the tokens. Its length
// matters as well as the value: it tells "07" from "2007".
struct Token {
    enum Kind { number, word, separator } kind;
    std::string_view text;
    long value = 0;  // numbers
};

bool Tokenize(std::string_view s, std::vector<Token>& tokens)
{
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c >= '0' && c <= '9') {
            std::size_t j = i;
            long v = 0;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
                // Digits are added only below 100000000, so the value ends at 999999999 at most
                // and cannot overflow even a 32-bit long. The text keeps all digits, and the later
                // length checks use it.
                if (v < 100000000)
                    v = v * 10 + (s[j] - '0');
                ++j;
            }
            tokens.push_back({Token::number, s.substr(i, j - i), v});
            i = j;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            std::size_t j = i;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z')))
                ++j;
            tokens.push_back({Token::word, s.substr(i, j - i)});
            i = j;
        } else if (c == ':' || c == '/' || c == '-' || c == '.' || c == ',') {
            tokens.push_back({Token::separator, s.substr(i, 1)});
            ++i;
        } else {
            // One other character, such as a byte of an accented letter, makes the whole text
            // unreadable.
            return false;
        }
    }
    return true;
}

bool IsSep(const Token& t, char c) { return t.kind == Token::separator && t.text[0] == c; }

int ExpandYear(const Token& t)
{
    // The number of digits decides, not the value: "29" is 2029, "30" is 1930, and "0029" stays
    // 29.
    if (t.text.size() <= 2)
        return static_cast<int>(t.value < 30 ? 2000 + t.value : 1900 + t.value);
    return static_cast<int>(t.value);
}

// Takes a time "H:MM", "H:MM:SS" or "H:MM:SS.fff", optionally followed by AM or PM, or "H AM", out of the
// tokens. Returns false when a time is malformed.
bool ExtractTime(std::vector<Token>& tokens, bool& found, int& hour, int& minute, int& second)
{
    // The first number that begins a time is used, and its tokens are removed. Text without a time
    // is no error: the result is true with found left false, and the tokens stay as they were.
    found = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::number)
            continue;
        std::size_t end = i + 1;
        long h = tokens[i].value, m = 0, sec = 0;
        bool colon = end + 1 < tokens.size() && IsSep(tokens[end], ':') && tokens[end + 1].kind == Token::number;
        if (colon) {
            m = tokens[end + 1].value;
            // Minutes need exactly two digits, so "9:5" is malformed and fails the whole parse.
            if (tokens[end + 1].text.size() != 2)
                return false;
            end += 2;
            if (end + 1 < tokens.size() && IsSep(tokens[end], ':') && tokens[end + 1].kind == Token::number) {
                sec = tokens[end + 1].value;
                if (tokens[end + 1].text.size() != 2)
                    return false;
                end += 2;
                if (end + 1 < tokens.size() && IsSep(tokens[end], '.') && tokens[end + 1].kind == Token::number)
                    end += 2;  // fractions of a second are dropped
            }
        }
        int ampm = 0;
        if (end < tokens.size() && tokens[end].kind == Token::word) {
            std::string w = Lower(tokens[end].text);
            if (w == "am")
                ampm = 1;
            else if (w == "pm")
                ampm = 2;
        }
        // A bare number may be part of the date, so it is left for ParseDatePart.
        if (!colon && !ampm)
            continue;
        if (ampm) {
            if (h < 1 || h > 12)
                return false;
            // 12 AM is hour 0, 12 PM stays 12, and 3 PM becomes 15.
            h = ampm == 1 ? (h == 12 ? 0 : h) : (h == 12 ? 12 : h + 12);
            ++end;
        }
        // The length test refuses an hour such as "009", whose value alone would pass.
        if (h > 23 || m > 59 || sec > 59 || tokens[i].text.size() > 2)
            return false;
        hour = static_cast<int>(h);
        minute = static_cast<int>(m);
        second = static_cast<int>(sec);
        found = true;
        // A time directly after the date may be joined by "T" (ISO) or a comma.
        std::size_t begin = i;
        // In "Jan 5, 2007, 09:30" the comma before 09 goes with the time.
        if (begin > 0 && (IsSep(tokens[begin - 1], ',')))
            --begin;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(begin), tokens.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    }
    return true;
}

bool ParseDatePart(std::vector<Token>& tokens, int& year, int& month, int& day)
{
    // Weekday names and commas carry nothing.
    std::vector<Token> t;
    // Only the shape of the date is judged in this function. Month 13 or day 40 gets through and
    // is left to SetDateTime.
    for (const Token& tok : tokens) {
        if (tok.kind == Token::word && IsWeekdayName(tok.text))
            continue;
        if (IsSep(tok, ','))
            continue;
        t.push_back(tok);
    }
    // Numbers and at most one month name; separators between them must be alike.
    std::vector<const Token*> parts;
    char sep = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Token::separator) {
            // A separator must stand between two parts, so a leading, trailing or doubled one is
            // refused.
            if (i == 0 || i + 1 == t.size() || t[i - 1].kind == Token::separator)
                return false;
            char c = t[i].text[0];
            // "1/5-2007" mixes separators and fails. A colon left here belongs to no time that
            // ExtractTime took, so it fails too. Blanks make no token, and sep stays 0 for "5 Jan
            // 2007".
            if (c == ':' || (sep && sep != c))
                return false;
            sep = c;
        } else
            parts.push_back(&t[i]);
    }
    if (parts.size() != 3)
        return false;
    int monthWord = -1;
    for (int i = 0; i < 3; ++i)
        if (parts[i]->kind == Token::word) {
            // A second word, or one that is no month name, makes the date unreadable.
            if (monthWord >= 0 || MonthFromName(parts[i]->text) == 0)
                return false;
            monthWord = i;
        }
    if (monthWord == 1) {  // "05 Jan 2007", or "2007 Jan 05"
        month = MonthFromName(parts[1]->text);
        // Three or more digits in front can only be a year; otherwise the day comes first.
        if (parts[0]->text.size() >= 3) {
            year = ExpandYear(*parts[0]);
            day = static_cast<int>(parts[2]->value);
        } else {
            day = static_cast<int>(parts[0]->value);
            year = ExpandYear(*parts[2]);
        }
        return parts[0]->text.size() <= 4 && parts[2]->text.size() <= 4;
    }
    if (monthWord == 0) {  // "Jan 5, 2007"
        month = MonthFromName(parts[0]->text);
        day = static_cast<int>(parts[1]->value);
        year = ExpandYear(*parts[2]);
        return parts[1]->text.size() <= 2 && parts[2]->text.size() <= 4;
    }
    if (monthWord == 2)
        return false;
    // Three bare numbers such as "1 5 2007" are refused: without a separator nothing tells their
    // order.
    if (sep != '/' && sep != '-' && sep != '.')
        return false;
    for (const Token* p : parts)
        if (p->text.size() > 4)
            return false;
    // The order is chosen from the first part's length, then from the separator: "05.01.2007" is 5
    // January, but "05/01/2007" is 1 May.
    if (parts[0]->text.size() >= 3) {  // "2007-01-05", "2007/1/5"
        year = ExpandYear(*parts[0]);
        month = static_cast<int>(parts[1]->value);
        day = static_cast<int>(parts[2]->value);
    } else if (sep == '.') {  // "05.01.2007"
        day = static_cast<int>(parts[0]->value);
        month = static_cast<int>(parts[1]->value);
        year = ExpandYear(*parts[2]);
    } else {  // English order, month first: "1/5/2007"
        month = static_cast<int>(parts[0]->value);
        day = static_cast<int>(parts[1]->value);
        year = ExpandYear(*parts[2]);
    }
    return true;
}

}  // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Returns 0 for success and 1 for failure. A refused date does not keep the old value: it
    // becomes 0 with the status invalid.
    if (!OleCalendar::ComposeDateValue(year, month, day, hour, minute, second, value)) {
        value = 0.0;
        status = invalid;
        return 1;
    }
    status = valid;
    return 0;
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        value = 0.0;
        status = invalid;
        return 1;
    }
    // A time alone has day 0, so 18:00 is 0.75 and its date part reads as 30 December 1899.
    value = (hour * 3600 + minute * 60 + second) / 86400.0;
    status = valid;
    return 0;
}

bool COleDateTime::Decompose(int& year, int& month, int& day, int& hour, int& minute, int& second, int& dayOfWeek,
                             int& dayOfYear) const
{
    // The range is one day wider here because the fraction reaches past the last whole day on
    // either side. The test also keeps NaN and huge values from the cast to long; the exact limits
    // are tested after rounding.
    if (status != valid || !std::isfinite(value) || value < kMinDay - 1.0 || value > kMaxDay + 1.0)
        return false;
    // The whole days count toward zero; the fraction is the time of day in either direction.
    double whole = std::trunc(value);
    long days = static_cast<long>(whole);
    // Rounds to the nearest second, since most times have no exact binary fraction. For -1.25 the
    // day is -1 and the fraction 0.25, so it means 29 December 1899 at 06:00.
    long secs = static_cast<long>(std::floor(std::fabs(value - whole) * 86400.0 + 0.5));
    if (secs >= 86400) {  // rounded up to the next midnight
        // For 1.999999 the rounding gives 86400 seconds, which becomes day 2 at 0:00. Without the
        // carry the hour would be 24.
        secs -= 86400;
        ++days;
    }
    if (days < kMinDay || days > kMaxDay)
        return false;
    long unixDays = days + kOleEpochUnixDays;
    CivilFromDays(unixDays, year, month, day);
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
    long wd = (unixDays + 4) % 7;  // 1 January 1970 was a Thursday
    // The remainder of a negative day is negative: day -5 gives -1, then 6, which is Saturday when
    // Sunday counts as 1.
    if (wd < 0)
        wd += 7;
    dayOfWeek = static_cast<int>(wd) + 1;
    dayOfYear = static_cast<int>(unixDays - DaysFromCivil(year, 1, 1)) + 1;
    return true;
}

// Each getter breaks the whole value down again and returns -1 when there is no valid date. The
// field argument names one of the local variables, so the two must match. Code that needs several
// parts can call Decompose once.
#define TARVIK_DATE_PART(getter, field)                          \
    int COleDateTime::getter() const                             \
    {                                                            \
        int y, mo, d, h, mi, s, wd, yd;                          \
        return Decompose(y, mo, d, h, mi, s, wd, yd) ? field : -1; \
    }
TARVIK_DATE_PART(GetYear, y)
TARVIK_DATE_PART(GetMonth, mo)
TARVIK_DATE_PART(GetDay, d)
TARVIK_DATE_PART(GetHour, h)
TARVIK_DATE_PART(GetMinute, mi)
TARVIK_DATE_PART(GetSecond, s)
TARVIK_DATE_PART(GetDayOfWeek, wd)
TARVIK_DATE_PART(GetDayOfYear, yd)
#undef TARVIK_DATE_PART

COleDateTime COleDateTime::DatePart() const
{
    int y, mo, d, h, mi, s, wd, yd;
    COleDateTime result;
    if (!Decompose(y, mo, d, h, mi, s, wd, yd)) {
        // The raw value is kept, and so is a status that was not valid; a valid status with a
        // value out of range turns invalid.
        result.value = value;
        result.status = status == valid ? invalid : status;
        return result;
    }
    result.SetDate(y, mo, d);
    return result;
}

namespace {

// The forms files and lists use most, built without strftime: only %d %b %Y %H %M %S and plain
// characters, and four-digit years. False leaves the general path to do it.
bool FormatCommon(std::string_view format, int y, int mo, int d, int h, int mi, int s, std::string& out)
{
    // The same English abbreviations that the "C" locale gives for %b, so both ways of formatting
    // agree.
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (y < 1000 || y > 9999 || mo < 1 || mo > 12)
        return false;
    auto two = [&out](int v) {
        out.push_back(static_cast<char>('0' + v / 10 % 10));
        out.push_back(static_cast<char>('0' + v % 10));
    };
    // On false, out may hold a part of the text; the caller drops it and starts again.
    out.clear();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (++i == format.size())
            return false;
        switch (format[i]) {
        case 'd': two(d); break;
        case 'H': two(h); break;
        case 'M': two(mi); break;
        case 'S': two(s); break;
        case 'b': out.append(kMonths[mo - 1], 3); break;
        case 'Y':
            // 2007 is written as 20 and then 07, which keeps the zero.
            two(y / 100);
            two(y % 100);
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

std::string COleDateTime::Format(std::string_view format) const
{
    int y, mo, d, h, mi, s, wd, yd;
    if (!Decompose(y, mo, d, h, mi, s, wd, yd))
        return {};
    std::string quick;
    if (FormatCommon(format, y, mo, d, h, mi, s, quick))
        return quick;
    std::tm tm{};
    // Reached for any other format code, such as %A or %j, and for years below 1000.
    if (!ToTm(tm))
        return {};
    // A trailing blank tells an empty result apart from a buffer that was too small.
    std::string fmt(format);
    fmt.push_back(' ');
    std::vector<char> buffer(fmt.size() * 4 + 64);
    for (;;) {
        std::size_t n = strftime_l(buffer.data(), buffer.size(), fmt.c_str(), &tm, GetCLocale());
        // The added blank is cut off again, so a format that yields nothing returns an empty
        // string at once.
        if (n > 0)
            return std::string(buffer.data(), n - 1);
        // A zero result now means the buffer was too small. It doubles until it has passed 65536
        // bytes; after that the result is empty.
        if (buffer.size() > 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool COleDateTime::ParseDateTime(std::string_view text)
{
    // Every failure ends here, so a failed parse overwrites the date the object held before.
    auto fail = [this] {
        value = 0.0;
        status = invalid;
        return false;
    };
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens) || tokens.empty())
        return fail();
    // The ISO form joins date and time with "T": "2007-01-05T09:30:00".
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i)
        if (tokens[i].kind == Token::word && (tokens[i].text == "T" || tokens[i].text == "t") &&
            tokens[i - 1].kind == Token::number && tokens[i + 1].kind == Token::number) {
            // With the "T" gone, 05 and 09 are neighbouring numbers; ExtractTime passes over 05,
            // which no colon follows, and starts at 09.
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Numbers glued to the time ("2007-01-05T09" as a word boundary) are already split by the tokenizer.
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    // Must run before the date is read, because ParseDatePart refuses colons and accepts just
    // three parts.
    if (!ExtractTime(tokens, hasTime, hour, minute, second))
        return fail();
    bool hasDate = false;
    for (const Token& t : tokens)
        if (t.kind != Token::separator && !(t.kind == Token::word && IsWeekdayName(t.text)))
            hasDate = true;
    // Nothing but a time may be left over with weekday names and commas, so "Friday 09:30" is read
    // as 09:30 alone. A weekday without a time fails.
    if (!hasDate) {
        if (!hasTime)
            return fail();
        for (const Token& t : tokens)
            if (!(t.kind == Token::word && IsWeekdayName(t.text)) && !IsSep(t, ','))
                return fail();
        return SetTime(hour, minute, second) == 0 ? true : fail();
    }
    int year = 0, month = 0, day = 0;
    if (!ParseDatePart(tokens, year, month, day))
        return fail();
    // A date without a time gets midnight. The weekday in the text is not compared with the date.
    return SetDateTime(year, month, day, hour, minute, second) == 0 ? true : fail();
}

COleDateTime COleDateTime::FromTm(const std::tm& tm)
{
    // A tm counts years from 1900 and months from 0. Its seconds may be 60 for a leap second,
    // which is taken as 59.
    return COleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

bool COleDateTime::ToTm(std::tm& tm) const
{
    int y, mo, d, h, mi, s, wd, yd;
    // On failure the caller's tm is left untouched.
    if (!Decompose(y, mo, d, h, mi, s, wd, yd))
        return false;
    tm = std::tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Decompose counts weekdays and days of the year from 1, a tm from 0.
    tm.tm_wday = wd - 1;
    tm.tm_yday = yd - 1;
    // Lets mktime work out whether summer time was in force.
    tm.tm_isdst = -1;
    return true;
}

COleDateTime COleDateTime::FromTimeT(std::time_t t)
{
    std::tm tm{};
    // Converts to local time, into a buffer of its own, so that threads do not share one.
    if (!localtime_r(&t, &tm)) {
        COleDateTime bad;
        bad.SetStatus(invalid);
        return bad;
    }
    return FromTm(tm);
}

std::time_t COleDateTime::ToTimeT() const
{
    std::tm tm{};
    if (!ToTm(tm))
        return static_cast<std::time_t>(-1);
    // Takes the parts as local time, the counterpart of FromTimeT. Where mktime fails it gives -1,
    // as above.
    return std::mktime(&tm);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    DateClock clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // Copied under the lock and called after it is released, so a clock that itself calls
        // SetDateClock does not deadlock.
        clock = g_clock;
    }
    if (clock)
        return clock();
    return FromTimeT(std::time(nullptr));
}

void SetDateClock(DateClock clock)
{
    // An empty clock brings GetCurrentTime back to the system time.
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}
