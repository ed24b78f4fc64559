/*
 * Holds the behaviour of a single outline item: changing its fields, loading it, writing it out as
 * XML or CSV, ordering it against another item and allocating its memory. Setters store a value,
 * then set that field's bit in a change mask and stamp the time through MarkModified. The two bulk
 * loaders assign fields directly and take the mask from their source instead. An item's position
 * is kept lazily: list changes wait in a shared log of shifts, and the item replays the ones it
 * missed. Code that touches the position, the mask or the modification time must therefore catch
 * up first.
 */
#include "OutlineItem.h"

#include "Archive.h"
#include "CategoryList.h"
#include "CodePage.h"
#include "Keywords.h"
#include "OutlineItemSet.h"
#include "OutlineItems.h"
#include "SlotPool.h"
#include "TextCase.h"
#include "Locales.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <limits>
#include <locale.h>

// ---- position tracking ----

void CTrackedPosition::Renumber(int x, const COleDateTime& time) const
{
    // An item already at x keeps its mask and time, so renumbering a whole list marks only the
    // items whose number really changes.
    if (position == x)
        return;
    position = x;
    modifiedMask |= FieldBit(kFieldPosition);
    lastModified = time;
}

// Replays the logged shifts from entry `from` onward. Each shift can move the item by d1 or by d2,
// depending on which of two half-open ranges holds its index, and may then renumber it. For
// example, with index 5, a shift of -1 over [3, 10) and renumbering over [2, 9), x becomes 4; a
// stored position of 5 then becomes 4 and is marked as changed.
void CTrackedPosition::CatchUpFrom(std::uint32_t from) const
{
    const std::vector<CPositionShift>& shifts = log->shifts;
    int x = index;
    for (std::size_t k = from; k < shifts.size(); ++k) {
        const CPositionShift& s = shifts[k];
        // The second range is tested only when the first does not match, so one shift moves an
        // item once at most, even if its new index falls into the other range.
        if (x >= s.lo1 && x < s.hi1)
            x += s.d1;
        else if (x >= s.lo2 && x < s.hi2)
            x += s.d2;
        // The renumbering range is tested against the index after the move, so its bounds are in
        // terms of the list as it stands once the shift is done.
        if (x >= s.renumberFrom && x < s.renumberTo && position != x) {
            position = x;
            modifiedMask |= FieldBit(kFieldPosition);
            // The time comes from the shift, not from the clock, so an item that catches up late
            // carries the time at which the list changed.
            lastModified = s.time;
        }
    }
    index = x;
    // Remembering the log's length keeps these entries from being applied a second time.
    epoch = static_cast<std::uint32_t>(shifts.size());
}

// ---- setters ----

void COutlineItem::MarkModified(std::uint32_t bits)
{
    // Pending shifts must be replayed before the stamp. Replayed later, they would overwrite the
    // new modification time with the older time of a shift.
    tracked.CatchUp();
    tracked.modifiedMask |= bits;
    tracked.lastModified = COleDateTime::GetCurrentTime();
}

// Two null dates are equal and two valid ones compare by value, but two invalid dates count as
// different. Setting an invalid date over an invalid one therefore marks the item as modified.
bool COutlineItem::DatesEqual(const COleDateTime& a, const COleDateTime& b)
{
    if (a.GetStatus() != b.GetStatus())
        return false;
    if (a.GetStatus() == COleDateTime::valid)
        return a.GetValue() == b.GetValue();
    return a.GetStatus() == COleDateTime::null;
}

namespace {

// Stores value into field and marks bit, unless equal.
template <class T>
void SetCompared(COutlineItem& item, T& field, const T& value, int bit)
{
    if (field == value)
        return;
    field = value;
    item.MarkModified(FieldBit(bit));
}

}  // namespace

// The return has to leave the setter itself, which a helper function could not do. Each use must
// be the whole body of a void setter.
#define TARVIK_SET_DATE(field, date, bit)      \
    do {                                       \
        if (DatesEqual(field, date))           \
            return;                            \
        field = date;                          \
        MarkModified(FieldBit(bit));           \
    } while (false)

void COutlineItem::SetId(std::uint32_t value)
{
    if (id == value)
        return;
    id = value;
    MarkModified(FieldBit(kFieldId));
}
void COutlineItem::SetCreateDate(const COleDateTime& date) { TARVIK_SET_DATE(createDate, date, kFieldCreated); }
void COutlineItem::SetStartDate(const COleDateTime& date) { TARVIK_SET_DATE(startDate, date, kFieldStart); }
void COutlineItem::SetDueDate(const COleDateTime& date) { TARVIK_SET_DATE(dueDate, date, kFieldDue); }
void COutlineItem::SetCompletedDate(const COleDateTime& date) { TARVIK_SET_DATE(completedDate, date, kFieldCompleted); }
void COutlineItem::SetResvDate(const COleDateTime& date) { TARVIK_SET_DATE(resvDate, date, kFieldResv); }
void COutlineItem::SetPosition(int value)
{
    // The comparison needs the current position, and SetCompared stores the value before
    // MarkModified catches up. Without this call, a waiting shift could renumber the item over the
    // value just set.
    tracked.CatchUp();
    SetCompared(*this, tracked.position, value, kFieldPosition);
}

void COutlineItem::SetPosHint(std::uint32_t value) { SetCompared(*this, posHint, value, kFieldPrevious); }
void COutlineItem::SetPercentComplete(int value) { SetCompared(*this, percentComplete, value, kFieldPercent); }
void COutlineItem::SetPriority(int value) { SetCompared(*this, priority, value, kFieldPriority); }
// This flag has no bit of its own: a change to it is recorded as a change of the type.
void COutlineItem::SetNextActionParent(bool value) { SetCompared(*this, nextActionParent, value, kFieldType); }
void COutlineItem::SetResv2(int value) { SetCompared(*this, resv2, value, kFieldResv2); }
void COutlineItem::SetCustom1(std::int32_t hundredths) { SetCompared(*this, custom1, hundredths, kFieldCustom); }
void COutlineItem::SetResv3(int value) { SetCompared(*this, resv3, value, kFieldResv3); }
void COutlineItem::SetContact(const std::string& value) { SetCompared(*this, contact, value, kFieldContact); }
void COutlineItem::SetKeywords(const std::string& value) { SetCompared(*this, keywords, value, kFieldKeywords); }
void COutlineItem::SetCategory(int slot) { SetCompared(*this, category, slot, kFieldCategory); }

#undef TARVIK_SET_DATE

// There is no comparison here, so setting the same link again still marks the field and renews the
// time. SetText, ReplaceText and SetNote work the same way.
void COutlineItem::SetLink(std::uint32_t value)
{
    link = value;
    MarkModified(FieldBit(kFieldLink));
}

void COutlineItem::SetLevel(std::uint32_t value)
{
    // Compared with the value given, so an old archive's level of 30 or more set again is no change.
    if (value == level)
        return;
    // A level outside the range becomes 0 rather than the deepest level allowed.
    level = value >= kMaxLevels ? 0 : value;
    // Only an item attached to a shift log reports the level change. Serialize and StoreFields
    // report one too, without checking whether the level differs.
    if (tracked.Log() != nullptr)
        CItemLevelChanges::Add();
    MarkModified(FieldBit(kFieldLevel));
}

void COutlineItem::SetType(int value)
{
    if (value == type)
        return;
    type = value;
    MarkModified(FieldBit(kFieldType));
    // A simple item carries no dates or progress. Clearing them through the setters marks just the
    // fields that held something, and the early return above means this happens only on an actual
    // change of type.
    if (value == kItemSimple) {
        SetStartDate(COleDateTime());
        SetDueDate(COleDateTime());
        SetCompletedDate(COleDateTime());
        SetPercentComplete(0);
    }
}

// Turns a number into hundredths, rounding halves away from zero: 0.125 gives 12.5, then 13.0, and
// is stored as 13, while -0.125 is stored as -13.
void COutlineItem::SetCustom1Value(double value)
{
    double product = value * 100.0;
    // NaN has to go before the range checks below. It compares false with both limits and would
    // reach the integer cast, which is undefined for it.
    if (std::isnan(product))
        product = 0.0;
    product = product > 0.0 ? product + 0.5 : product - 0.5;
    product = std::trunc(product);
    // Outside values (files, imports) may not fit the 32-bit field.
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Both limits are exact as doubles, so the clamped value always fits the cast. Infinities end
    // up at the limits as well.
    if (product < lo)
        product = lo;
    else if (product > hi)
        product = hi;
    SetCustom1(static_cast<std::int32_t>(product));
}

void COutlineItem::SetText(const std::string& value)
{
    text = value;
    MarkModified(FieldBit(kFieldText));
}

void COutlineItem::ReplaceText(std::size_t offset, std::size_t count, std::string_view value)
{
    // Clamping the offset first keeps the subtraction below from wrapping. An offset past the end
    // appends, and an overlong count stops at the end: on "abcdef", offset 4 with count 10
    // replaces "ef".
    offset = std::min(offset, text.size());
    text.replace(offset, std::min(count, text.size() - offset), value);
    MarkModified(FieldBit(kFieldText));
}

void COutlineItem::SetNote(const std::string& value)
{
    note = value;
    MarkModified(FieldBit(kFieldNotes));
}

// ---- legacy archive ----

void COutlineItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;  // the older format is never written
    const std::uint32_t schema = ar.ReadDWord();
    // The check comes before any field is assigned, so an unknown schema throws with the item
    // unchanged.
    if (schema > 5)
        throw CArchiveException(CArchiveException::badSchema, "outline item schema " + std::to_string(schema));
    // The reads follow the order of the data in the archive. Moving one, even between fields of
    // the same type, would shift every value after it.
    id = ar.ReadDWord();
    newFlag = ar.ReadInt();
    deletedFlag = ar.ReadInt();
    // Catching up here uses up the waiting shifts. Left for later, they would be replayed over the
    // position and mask read below.
    tracked.CatchUp();
    if (tracked.Log() != nullptr)
        CItemLevelChanges::Add();
    tracked.modifiedMask = ar.ReadDWord();
    createDate = ar.ReadDate();
    startDate = ar.ReadDate();
    dueDate = ar.ReadDate();
    completedDate = ar.ReadDate();
    percentComplete = ar.ReadInt();
    level = ar.ReadDWord();
    tracked.position = ar.ReadInt();
    // Values that an older schema lacks are set to defaults, not skipped, so an item that already
    // held data keeps nothing stale from it.
    if (schema >= 2) {
        posHint = ar.ReadDWord();
        link = ar.ReadDWord();
        category = ar.ReadInt();
    } else {
        posHint = 0;
        link = kNoLink;
        category = 0;
    }
    priority = ar.ReadInt();
    type = ar.ReadInt();
    resv2 = ar.ReadInt();
    resvDate = ar.ReadDate();
    text = ar.ReadString();
    note = ar.ReadString();
    if (schema >= 4) {
        contact = ar.ReadString();
        keywords = ar.ReadString();
        resv3 = ar.ReadInt();
        custom1 = ar.ReadInt();
    } else {
        contact.clear();
        keywords.clear();
        resv3 = 0;
        custom1 = 0;
    }
    // Schema 5 is the highest that passes the check above, so it alone carries this flag.
    nextActionParent = schema == 5 ? ar.ReadInt() != 0 : false;
    if (schema == 2) {
        // Links of that schema are not trusted: drop them and let the next synchronisation know.
        link = kNoLink;
        // The bit is added to the mask read from the archive, so this has to come after that read.
        tracked.modifiedMask |= FieldBit(kFieldLink);
    }
}

// Takes over a complete set of loaded values and moves the strings out of f, whose texts must not
// be relied on afterwards. The setters are bypassed, so nothing is marked as modified beyond the
// mask supplied, and the level is stored without the range check of SetLevel.
void COutlineItem::StoreFields(CStoredFields&& f)
{
    id = f.id;
    newFlag = f.newFlag;
    deletedFlag = f.deletedFlag;
    // This must precede the mask, time and position below, since replaying a shift can write all
    // three.
    tracked.CatchUp();
    if (tracked.Log() != nullptr)
        CItemLevelChanges::Add();
    tracked.modifiedMask = f.modifiedMask;
    createDate = f.createDate;
    tracked.lastModified = f.lastModified;
    startDate = f.startDate;
    dueDate = f.dueDate;
    completedDate = f.completedDate;
    percentComplete = f.percentComplete;
    level = f.level;
    tracked.position = f.position;
    posHint = f.posHint;
    link = f.link;
    category = f.category;
    priority = f.priority;
    type = f.type;
    // This field and the other two reserved ones are reset rather than taken from f.
    resv2 = 0;
    resvDate = COleDateTime();
    text = std::move(f.text);
    note = std::move(f.note);
    contact = std::move(f.contact);
    keywords = std::move(f.keywords);
    resv3 = 0;
    custom1 = f.custom1;
    nextActionParent = f.nextActionParent;
}

// ---- number forms ----

namespace {

// The custom number's XML form into buffer (at least 32 bytes), without a string per item: "%g" (six
// significant digits) where that is exact, so files stay as they were; else every digit.
std::string_view FormatCustom1XmlTo(std::int32_t hundredths, char* buffer)
{
    constexpr std::size_t kSize = 32;
    // Below a million "%g" writes plain decimals without trailing zeros, which is every digit whenever
    // it is exact; where it is not, every digit is written anyway. So only larger values need "%g".
    constexpr std::int32_t kPlainBelow = 100000000;
    // The short form is kept only if it reads back to the same hundredths. 100000000 becomes
    // "1e+06", which parses back exactly, so it is used. 123456789 becomes "1.23457e+06", which
    // reads back as 123457000, so the code below writes "1234567.89".
    if (hundredths <= -kPlainBelow || hundredths >= kPlainBelow) {
        const double value = hundredths / 100.0;
        auto result = std::to_chars(buffer, buffer + kSize, value, std::chars_format::general, 6);
        double parsed = 0.0;
        std::from_chars(buffer, result.ptr, parsed);
        if (std::llround(parsed * 100.0) == hundredths)
            return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
    }

    const std::int64_t v = hundredths;
    // Negating in 64 bits keeps the lowest 32-bit value from overflowing.
    const std::int64_t a = v < 0 ? -v : v;
    char* p = buffer;
    if (v < 0)
        *p++ = '-';
    p = std::to_chars(p, buffer + kSize, a / 100).ptr;
    const int rem = static_cast<int>(a % 100);
    // Trailing zeros are left out: 200 gives "2", 150 gives "1.5" and 105 gives "1.05".
    if (rem != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + rem / 10);
        if (rem % 10 != 0)
            *p++ = static_cast<char>('0' + rem % 10);
    }
    return {buffer, static_cast<std::size_t>(p - buffer)};
}

}  // namespace

std::string COutlineItem::FormatCustom1Xml(std::int32_t hundredths)
{
    char buffer[32];
    // The view points into the local buffer, so the characters have to be copied before returning.
    return std::string(FormatCustom1XmlTo(hundredths, buffer));
}

// Unlike the XML form, a fraction always gets two digits: 1250 gives "12.50" and 1200 gives "12".
std::string COutlineItem::FormatCustom1Csv(std::int32_t hundredths)
{
    // 64 bits, so the most negative value has an absolute value.
    const std::int64_t v = hundredths;
    if (v % 100 == 0)
        return std::to_string(v / 100);
    const std::int64_t a = v < 0 ? -v : v;
    // The sign is written separately because the whole part can be zero: -5 has to give "-0.05",
    // and 0 alone would lose the minus.
    std::string out = v < 0 ? "-" : "";
    out += std::to_string(a / 100);
    const int rem = static_cast<int>(a % 100);
    out += '.';
    out += static_cast<char>('0' + rem / 10);
    out += static_cast<char>('0' + rem % 10);
    return out;
}

// ---- XML ----

namespace {

// The next '|'-separated piece from p, split as the keyword set splits it: empty pieces kept, a separator at
// the very end adding nothing.
bool NextKeyword(std::string_view text, std::size_t& p, std::string_view& piece)
{
    // For "a||b|" the pieces are "a", an empty one and "b"; p is then 5, the length of the text,
    // and the walk ends. After a last piece without a separator, p is one past the length, hence
    // the comparison with >=.
    if (p >= text.size())
        return false;
    std::size_t e = text.find('|', p);
    if (e == std::string_view::npos)
        e = text.size();
    piece = text.substr(p, e - p);
    p = e + 1;
    return true;
}

// Calls write for each keyword in the order the keyword set keeps them (sorted without regard to case,
// equal ones in their order), without building the set: a few keywords are placed in a small array the
// way the set places them.
template <typename Write>
void ForEachKeywordInSetOrder(const std::string& keywords, Write write)
{
    // In UTF-8 and single-byte code pages a '|' byte is always a separator; in a double-byte one it can be
    // the second byte of a character, which only the set's own split steps over.
    const unsigned codePage = GetAnsiCodePage();
    bool ownSplit = true;
    // Only a lead byte of a double-byte code page rules out the simple split, so pure ASCII
    // keywords take the fast path under any code page.
    if (codePage != CP_UTF8)
        for (const char c : keywords)
            if (static_cast<unsigned char>(c) >= 0x80 && IsLeadByte(static_cast<unsigned char>(c), codePage)) {
                ownSplit = false;
                break;
            }
    if (ownSplit) {
        constexpr std::size_t kMost = 16;
        std::array<std::string_view, kMost> sorted;
        std::size_t count = 0, p = 0;
        std::string_view piece;
        while (count < kMost && NextKeyword(keywords, p, piece)) {
            // The upper bound lies behind any equal keywords, which keeps equal ones in their
            // original order.
            auto* at = std::upper_bound(sorted.data(), sorted.data() + count, piece,
                                        [](std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; });
            // Opens a gap of one place. The loop condition count < kMost guarantees that there is
            // room for it.
            std::move_backward(at, sorted.data() + count, sorted.data() + count + 1);
            *at = piece;
            ++count;
        }
        // If the array filled up with text still left, nothing has been written yet, so falling
        // through to the full set produces no duplicates. Exactly 16 keywords still pass this
        // test.
        if (p >= keywords.size()) {  // all of them placed
            for (std::size_t i = 0; i < count; ++i)
                write(sorted[i]);
            return;
        }
    }
    const CKeywordSet set(keywords, '|');
    for (const std::string& keyword : set)
        write(std::string_view(keyword));
}

}  // namespace

// Works out the collapsed flag and leaves the rest to the other overload. The flag is written only
// for an item with children, that is, when the next item is deeper. The stored position serves as
// the item's index in items, so positions must be up to date.
void COutlineItem::WriteXml(CXmlWriter& writer, const COutlineItems& items, const COutlineItemSet& collapsed) const
{
    tracked.CatchUp();
    const int position = tracked.position;
    // The sum is made in 64 bits, so the largest possible position does not overflow; the count
    // check then rejects it.
    const std::int64_t next = std::int64_t{position} + 1;
    const bool isCollapsed = position >= 0 && next < items.GetCount() &&
                             items.GetItem(static_cast<int>(next))->GetLevel() > level && collapsed.Contains(id);
    WriteXml(writer, items.GetCategories(), isCollapsed);
}

void COutlineItem::WriteXml(CXmlWriter& writer, const CCategoryList& categories, bool collapsed) const
{
    writer.StartElement("item");
    writer.WriteUIntAttribute("id", id);
    writer.WriteAttribute("type", XmlEnumName(g_xmlItemType, type));
    // From here on, several attributes are left out when they hold their default, so a reader has
    // to take a missing one as that default.
    if (category != 0)
        writer.WriteAttribute("category", categories.GetName(category));
    if (priority != 0)
        writer.WriteIntAttribute("priority", priority);
    if (nextActionParent)
        writer.WriteAttribute("na-parent", "1");
    if (custom1 != 0) {
        char buffer[32];
        writer.WriteAttribute("custom1", FormatCustom1XmlTo(custom1, buffer));
    }
    writer.WriteDateAttribute("create-date", createDate, false);
    // The other overload has already caught up, but this one can be called directly. A waiting
    // shift may change both the time written next and the mask written further down.
    tracked.CatchUp();
    writer.WriteDateAttribute("last-modified", tracked.lastModified, false);
    if (type != kItemSimple) {
        writer.WriteIntAttribute("percent-complete", percentComplete);
        writer.WriteDateAttribute("start-date", startDate, false);
        writer.WriteDateAttribute("due-date", dueDate, false);
        writer.WriteDateAttribute("completed-date", completedDate, false);
    }
    if (!contact.empty())
        writer.WriteAttribute("contact", contact);
    writer.WriteUIntAttribute("pos-hint", posHint);
    if (tracked.modifiedMask != 0)
        writer.WriteHexAttribute("modified", tracked.modifiedMask, 0);
    if (collapsed)
        writer.WriteAttribute("collapsed", "1");
    writer.CloseStartTag(false, false);

    writer.WriteTextElement("text", text, true);
    writer.WriteTextElement("note", note, true);
    if (!keywords.empty()) {
        writer.OpenElement("keywords");
        ForEachKeywordInSetOrder(keywords, [&writer](std::string_view keyword) {
            writer.StartElement("keyword");
            writer.WriteAttribute("name", keyword);
            writer.CloseStartTag(true, false);
        });
        writer.EndElement();
    }
    // The top byte of the link selects its kind: for 0x02000007, the value looked up is
    // 0x02000000.
    if (link != kNoLink) {
        writer.StartElement("link");
        writer.WriteAttribute("type", XmlEnumName(g_xmlLinkKind, static_cast<std::int32_t>(link & 0xFF000000u)));
        writer.WriteUIntAttribute("id", GetLinkId(link));
        writer.CloseStartTag(true, false);
    }
}

// ---- CSV ----

namespace {

// Doubles each quote inside the field, so a"b becomes "a""b". Separators and line breaks need no
// treatment of their own, being inside the quotes.
void AppendQuoted(std::string& line, std::string_view field)
{
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

// Replaces the contents of line with one record. The column order is fixed by the sequence of
// appends below, and each field is quoted, numbers included.
void COutlineItem::FormatCsvLine(std::string& line, const std::string& separator, const CCategoryList& categories) const
{
    std::string noteLf;
    noteLf.reserve(note.size());
    for (std::size_t i = 0; i < note.size(); ++i) {
        // Drops a carriage return only when a line feed follows, so a note's line breaks match the
        // plain line feed that ends the record. A lone carriage return is kept.
        if (note[i] == '\r' && i + 1 < note.size() && note[i + 1] == '\n')
            continue;
        noteLf += note[i];
    }
    std::string date;
    line.clear();
    AppendQuoted(line, text);
    line += separator;
    AppendQuoted(line, std::to_string(id));
    line += separator;
    AppendQuoted(line, std::to_string(type));
    line += separator;
    AppendQuoted(line, std::to_string(level));
    line += separator;
    AppendQuoted(line, std::to_string(percentComplete));
    line += separator;
    AppendQuoted(line, std::to_string(priority));
    line += separator;
    AppendQuoted(line, FormatCustom1Csv(custom1));
    // The string `date` is reused for the four columns; FormatItemDate clears it first, so an
    // unset date gives an empty quoted field, not the previous date.
    for (const COleDateTime* d : {&createDate, &startDate, &dueDate, &completedDate}) {
        line += separator;
        FormatItemDate(*d, date);
        AppendQuoted(line, date);
    }
    line += separator;
    AppendQuoted(line, categories.GetName(category));
    line += separator;
    AppendQuoted(line, keywords);
    line += separator;
    AppendQuoted(line, contact);
    line += separator;
    AppendQuoted(line, noteLf);
    line += '\n';
}

// ---- sorting ----

namespace {

template <class T>
int Order(const T& a, const T& b)
{
    // Uses only <, so a NaN would seem equal to everything. Dates are screened by Orderable before
    // they get here.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A date value that orders: valid and not NaN.
bool Orderable(const COleDateTime& d)
{
    return d.IsValid() && !std::isnan(d.GetValue());
}

// Two dates that both are set. Dates that are not valid come before valid ones and are equal among
// themselves, so the comparison stays a strict weak ordering.
int CompareSetDates(const COleDateTime& a, const COleDateTime& b)
{
    const bool aOk = Orderable(a);
    const bool bOk = Orderable(b);
    if (aOk && bOk)
        return Order(a.GetValue(), b.GetValue());
    if (aOk == bOk)
        return 0;
    return aOk ? 1 : -1;
}

// Classes: no date (the value 0, whatever its status), set but not valid, valid by value. The date rule's
// "two invalid dates differ" is not used here: an order needs equal things to compare equal.
int CompareDateKey(const COleDateTime& a, const COleDateTime& b, bool undatedLast)
{
    const bool aNone = a.GetValue() == 0.0;
    const bool bNone = b.GetValue() == 0.0;
    if (aNone && bNone)
        return 0;
    if (aNone)
        return undatedLast ? 1 : -1;
    if (bNone)
        return undatedLast ? -1 : 1;
    return CompareSetDates(a, b);
}

// Keywords and contact: an empty value goes after a filled one.
int CompareTextEmptyLast(const std::string& a, const std::string& b)
{
    const int c = CompareNoCase(a, b);
    // Two empty values end here, so at most one of them is empty in the tests below.
    if (c == 0)
        return 0;
    if (b.empty())
        return -1;
    if (a.empty())
        return 1;
    return Sign(c);
}

}  // namespace

int CItemComparator::CompareByKey(int key, bool descending, const COutlineItem* a, const COutlineItem* b) const
{
    int r = 0;
    switch (key) {
    case kSortPriority: {
        // Priority 0 ranks behind the others, so ascending order runs 1, 2, 3 and then 0.
        const int pa = a->GetPriority();
        const int pb = b->GetPriority();
        if (pa == pb)
            r = 0;
        else if (pa == 0)
            r = 1;
        else if (pb == 0)
            r = -1;
        else
            r = pa < pb ? -1 : 1;
        break;
    }
    case kSortStartDate:
        r = CompareDateKey(a->GetStartDate(), b->GetStartDate(), spec.undatedLast);
        break;
    case kSortDueDate:
        r = CompareDateKey(a->GetDueDate(), b->GetDueDate(), spec.undatedLast);
        break;
    case kSortCompletedDate:
        r = CompareDateKey(a->GetCompletedDate(), b->GetCompletedDate(), spec.undatedLast);
        break;
    case kSortPercent:
        // Compared as unsigned, a negative percentage sorts above every non-negative one.
        r = Order(static_cast<unsigned>(a->GetPercentComplete()), static_cast<unsigned>(b->GetPercentComplete()));
        break;
    case kSortCategory:
        // Sorting is by category name, not slot number, and the comparison is case-sensitive,
        // unlike that of the texts. Without a category list this key ties for all items.
        if (a->GetCategory() == b->GetCategory() || categories == nullptr)
            r = 0;
        else
            r = Sign(categories->GetName(a->GetCategory()).compare(categories->GetName(b->GetCategory())));
        break;
    case kSortKeywords:
        r = CompareTextEmptyLast(a->GetKeywords(), b->GetKeywords());
        break;
    case kSortContact:
        r = CompareTextEmptyLast(a->GetContact(), b->GetContact());
        break;
    case kSortCreateDate:
        // Creation dates ignore undatedLast.
        r = CompareSetDates(a->GetCreateDate(), b->GetCreateDate());
        break;
    case kSortCustom1:
        r = Order(a->GetCustom1(), b->GetCustom1());
        break;
    case kSortItemIndex:
        r = Order(a->GetPosition(), b->GetPosition());
        break;
    case kSortText:
    default:
        r = Sign(CompareNoCase(a->GetText(), b->GetText()));
        break;
    }
    // The whole result is negated, which also flips where empty values go: priority 0 comes last
    // in ascending order and first in descending order.
    return descending ? -r : r;
}

// Items that tie on both keys are ordered by id, ascending even when the keys are descending. Two
// items with different ids thus never compare equal, and the result does not depend on the sort
// being stable.
int CItemComparator::Compare(const COutlineItem* a, const COutlineItem* b) const
{
    int r = CompareByKey(spec.firstKey, spec.firstDescending, a, b);
    if (r == 0)
        r = CompareByKey(spec.secondKey, spec.secondDescending, a, b);
    if (r == 0)
        r = Order(a->GetId(), b->GetId());
    return r;
}

// ---- report dates ----

namespace {

// The locale's date format with the year in four digits: exports are read back, and a two-digit year
// cannot be.
const std::string& ShortDateFormat()
{
    // Built once, on first use, so a locale change after that does not alter the format.
    static const std::string format = [] {
        std::string f = nl_langinfo_l(D_FMT, GetUserTimeLocaleOrC());
        if (f.empty())
            f = "%m/%d/%Y";
        // Steps over each conversion as a pair, so the y in "%%y" stays literal text. "%d.%m.%y"
        // becomes "%d.%m.%Y".
        for (std::size_t i = 0; i + 1 < f.size(); ++i) {
            if (f[i] != '%')
                continue;
            if (f[i + 1] == 'y')
                f[i + 1] = 'Y';
            ++i;
        }
        return f;
    }();
    return format;
}

}  // namespace

// Leaves out empty when the date cannot be converted; whenNone is used only for the value 0, which
// stands for no date.
void FormatItemDate(const COleDateTime& date, std::string& out, const char* whenNone)
{
    out.clear();
    if (date.GetValue() == 0.0) {
        if (whenNone != nullptr)
            out = whenNone;
        return;
    }
    std::tm tm{};
    if (!date.ToTm(tm))
        return;
    char buffer[128];
    const std::size_t n = strftime_l(buffer, sizeof buffer, ShortDateFormat().c_str(), &tm, GetUserTimeLocaleOrC());
    // strftime_l returns 0 when the result does not fit, and the buffer's contents are then
    // unspecified. Assigning by length gives an empty string in that case.
    out.assign(buffer, n);
}

// ---- memory ----

// Built with AddressSanitizer, items take the general allocator, whose checks see every item on its own.
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_ITEMS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested, not joined with &&, because a preprocessor without __has_feature could not
// parse the combined condition.
#define TARVIK_ITEMS_FROM_HEAP 1
#endif
#endif

void* COutlineItem::operator new(std::size_t size)
{
#ifndef TARVIK_ITEMS_FROM_HEAP
    // A derived class, larger than a slot, takes the general allocator.
    if (size == sizeof(COutlineItem))
        return CSlotPool<sizeof(COutlineItem), alignof(COutlineItem)>::Instance().Allocate();
#endif
    return ::operator new(size);
}

// Passes the number of items about to be created on to the pool. Without the pool it does nothing,
// so callers need no condition of their own.
void COutlineItem::ExpectMore(std::size_t count)
{
#ifndef TARVIK_ITEMS_FROM_HEAP
    CSlotPool<sizeof(COutlineItem), alignof(COutlineItem)>::Instance().ExpectMore(count);
#else
    (void)count;
#endif
}

void COutlineItem::operator delete(void* memory, [[maybe_unused]] std::size_t size) noexcept
{
    if (!memory)
        return;
#ifndef TARVIK_ITEMS_FROM_HEAP
    // This has to mirror the test in operator new. If the two differed, a pool slot would go to
    // the general allocator, or a heap block to the pool.
    if (size == sizeof(COutlineItem)) {
        CSlotPool<sizeof(COutlineItem), alignof(COutlineItem)>::Instance().Release(memory);
        return;
    }
#endif
    // The unsized form: compilers that leave sized deallocation off by default do not declare the other.
    ::operator delete(memory);
}
