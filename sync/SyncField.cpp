/*
 * Turns the fields of a record into text for messages and traces, and compares and copies them
 * between two records. Comparing and copying first ask SameClass whether both fields have the same
 * dynamic class; if not, they count as unequal and the copy does nothing. Copies go through
 * SetValue, and Assign then lays the other field's flags over the result.
 */
#include "SyncField.h"

#include "Keywords.h"
#include "OleDate.h"
#include "StringTable.h"

#include <cinttypes>
#include <cstdio>
#include <typeinfo>

namespace {

// The two fields of a pair are of the same class (records of one kind); anything else is a mismatch.
// A type compare is far cheaper than a cast search, and the merge compares every field of every record.
template <class Field>
const Field* SameClass(const CSyncField& self, const CSyncField& other)
{
    // typeid sees the dynamic class, so the match is exact: a percentage field and a plain numeric
    // field that both hold 50 do not match. The cast needs Field to be that class or a base of it.
    return typeid(self) == typeid(other) ? static_cast<const Field*>(&other) : nullptr;
}

// The C library's "%c" text of a date held as the platform's floating-point date, in local time.
std::string FormatDateValue(double value)
{
    COleDateTime date(value);
    std::tm tm{};
    // Dates before 1900 show as the zero calendar time, as the calendar conversion cannot hold them.
    if (date.GetYear() < 1900 || !date.ToTm(tm)) {
        // Zero calendar time is the start of 1970 in UTC, so zones west of it show 31 December
        // 1969.
        std::time_t zero = 0;
        if (!localtime_r(&zero, &tm))
            return std::string();
    }
    char buffer[128];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &tm);
    return std::string(buffer, n);
}

}  // namespace

std::string CSyncField::GetName() const
{
    std::string text = LoadString(static_cast<unsigned>(type));
    // The field's type doubles as its string id. Only the part after the first semicolon is the
    // name: "a;b" gives "b", and a text without one is used whole.
    std::size_t semicolon = text.find(';');
    return semicolon == std::string::npos ? text : text.substr(semicolon + 1);
}

void CSyncField::Assign(const CSyncField& other)
{
    // The value comes first because CopyFrom calls SetValue; the flags taken afterwards hold
    // whatever SetValue did to them. Both fields must be of the same class, as the value stays
    // behind otherwise.
    CopyFrom(other);
    modified = other.modified;
    dirty = other.dirty;
    type = other.type;
    quiet = other.quiet;
    settled = other.settled;
}

// Numeric fields.

std::string CSyncNumericField::GetNumericText() const
{
    char buffer[32];
    // hex wins over decimals, and the cast shows the bit pattern, so -1 reads 0xFFFFFFFF.
    if (hex) {
        std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, static_cast<std::uint32_t>(value));
        return buffer;
    }
    if (decimals <= 0) {
        std::snprintf(buffer, sizeof buffer, "%" PRId32, value);
        return buffer;
    }
    // The digits without the sign get the implied decimal point, so -5 with 2 decimals reads -.05.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // The value was widened before its sign was dropped, so even -2147483648 has a magnitude that
    // fits.
    std::snprintf(buffer, sizeof buffer, "%" PRId64, magnitude);
    std::string text = buffer;
    std::size_t places = static_cast<std::size_t>(decimals);
    // Short numbers are filled up with zeros so that the point has its place: with 2 decimals, 5
    // becomes 05 and then .05, while 1234 becomes 12.34.
    if (text.size() < places)
        text.insert(0, places - text.size(), '0');
    text.insert(text.size() - places, 1, '.');
    if (value < 0)
        text.insert(text.begin(), '-');
    return text;
}

std::string CSyncNumericField::GetText() const
{
    return GetNumericText();
}

std::ostream& CSyncNumericField::WriteTrace(std::ostream& stream) const
{
    // The trace shows the raw number: 1234 with 2 decimals stays 1234.
    return stream << value;
}

bool CSyncNumericField::Equals(const CSyncField& other) const
{
    const auto* o = SameClass<CSyncNumericField>(*this, other);
    return o && value == o->value;
}

void CSyncNumericField::CopyFrom(const CSyncField& other)
{
    if (const auto* o = SameClass<CSyncNumericField>(*this, other)) {
        hex = o->hex;
        SetValue(o->value);
    }
}

std::string CSyncPercentageField::GetText() const
{
    return GetNumericText() + "%";
}

std::ostream& CSyncPercentageField::WriteTrace(std::ostream& stream) const
{
    return stream << GetText();
}

std::string CTaskTypeField::GetText() const
{
    static const char* const names[] = {"Simple", "To Do", "Task"};
    int type = GetItemType();
    // A type outside 0 to 2 shows as "?" instead of reading past the table. The parent mark
    // follows whichever name was chosen, as in "Task(NA Parent)".
    std::string text(type >= 0 && type <= 2 ? names[type] : "?");
    if (IsNextActionParent())
        text.append("(NA Parent)");
    return text;
}

std::ostream& CTaskTypeField::WriteTrace(std::ostream& stream) const
{
    return stream << GetText();
}

// Date fields.

CSyncDateField::CSyncDateField(int type, std::time_t time) : CSyncField(type)
{
    // Time 0 stands for no date and is held as 0.0, which GetText shows as "na"; converting it
    // would give a date in 1970.
    value = time == 0 ? 0.0 : COleDateTime::FromTimeT(time).GetValue();
}

void CSyncDateField::SetTime(std::time_t time)
{
    SetValue(time == 0 ? 0.0 : COleDateTime::FromTimeT(time).GetValue());
}

std::string CSyncDateField::GetText() const
{
    if (value == 0.0)
        return "na";
    return FormatDateValue(value);
}

std::ostream& CSyncDateField::WriteTrace(std::ostream& stream) const
{
    return stream << GetText();
}

bool CSyncDateField::Equals(const CSyncField& other) const
{
    const auto* o = SameClass<CSyncDateField>(*this, other);
    // An exact comparison: dates a fraction of a second apart differ, though their texts may
    // agree.
    return o && value == o->value;
}

void CSyncDateField::CopyFrom(const CSyncField& other)
{
    if (const auto* o = SameClass<CSyncDateField>(*this, other))
        SetValue(o->value);
}

// String fields.

std::string CSyncStringField::GetText() const
{
    const std::string& own = GetValue();
    std::string text;
    text.reserve(own.size() + 2);
    text += '"';
    // The value goes in as it is; quotes inside it are not escaped.
    text += own;
    text += '"';
    return text;
}

std::ostream& CSyncStringField::WriteTrace(std::ostream& stream) const
{
    return stream << GetText();
}

bool CSyncStringField::Equals(const CSyncField& other) const
{
    const auto* o = SameClass<CSyncStringField>(*this, other);
    return o && GetValue() == o->GetValue();
}

void CSyncStringField::CopyFrom(const CSyncField& other)
{
    if (const auto* o = SameClass<CSyncStringField>(*this, other))
        SetValue(o->GetValue());
}

std::string CKeywordSetField::GetText() const
{
    const std::string& own = GetValue();
    std::string text;
    text.reserve(own.size() + 2);
    text += '(';
    text += own;
    text += ')';
    return text;
}

std::ostream& CKeywordSetField::WriteTrace(std::ostream& stream) const
{
    return stream << GetText();
}

bool CKeywordSetField::Equals(const CSyncField& other) const
{
    // The template argument only sets the type of the result. The classes must still match, so a
    // plain string field never equals a keyword set.
    const auto* o = SameClass<CSyncStringField>(*this, other);
    if (!o)
        return false;
    const std::string& mine = GetValue();
    const std::string& theirs = o->GetValue();
    if (mine == theirs)
        return true;
    // The same keywords in another order take the same number of bytes, so a different length
    // settles it without parsing.
    if (mine.size() != theirs.size())
        return false;
    // Reached only by differing texts of equal length, such as "red|blue" and "blue|red", which
    // are compared as sets instead of byte by byte.
    return CKeywordSet(mine, '|') == CKeywordSet(theirs, '|');
}
