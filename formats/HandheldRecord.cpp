/*
 * Converts outline items to and from the byte records of a handheld database: a fixed part of
 * big-endian numbers, followed by four zero-terminated strings. Encode turns an item into such
 * bytes. In the other direction Parse checks the bytes and fills a CHandheldRecord with the raw
 * values, and ApplyTo then converts these and sets them on an item. The category is not in the
 * bytes but travels in the separate attribute that GetAttribute makes and ApplyTo takes. The order
 * of the strings, the offsets and the text conversions must stay mirrored between the two
 * directions.
 */
#include "HandheldRecord.h"

#include "OutlineItem.h"
#include "PrcFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets of the fixed part.
enum RecordOffset : std::size_t {
    kOffMask = 0,
    kOffId = 4,
    kOffCreatedDate = 8,
    kOffCreatedTime = 10,
    kOffStartDate = 12,
    kOffDueDate = 16,
    kOffCompletedDate = 20,
    kOffPosition = 24,
    kOffPosHint = 28,
    kOffLink = 32,
    kOffLevel = 36,
    kOffPercent = 37,
    kOffPriority = 38,
    kOffType = 39,
    kOffCustom = 48,
};

// Shares the type byte with the item type, which takes the low two bits: type 1 with this flag is
// stored as 0x81.
constexpr std::uint8_t kNextActionParentBit = 0x80;

// A date word that stands for no date.
bool IsNoDate(std::uint16_t word)
{
    return word == 0 || word == 0xFFFF;
}

std::uint16_t PackItemDate(const COleDateTime& date)
{
    return date.IsZero() ? 0 : PackPalmDate(date, false);
}

// The handheld text of a desktop string: Windows-1252, and only what stands before a zero byte, which
// would end the string early and shift the fields after it.
std::string ToRecordString(const std::string& text)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    return AnsiToPalmText(std::string_view(text).substr(0, text.find('\0')));
}

// The bytes from `at` up to the next zero byte, moving `at` past the zero; false when none is left.
bool TakeString(const std::uint8_t* data, std::size_t size, std::size_t& at, std::string& out)
{
    if (at >= size)
        return false;
    // The search stops at size, so an unterminated string is refused rather than read past the
    // record. On failure neither at nor out changes.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
    if (!zero)
        return false;
    const auto length = static_cast<std::size_t>(zero - (data + at));
    out.assign(reinterpret_cast<const char*>(data + at), length);
    at += length + 1;
    return true;
}

}  // namespace

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". The input should have bare LFs: an
// existing CR LF would come out with two CRs.
std::string HandheldLineBreaksToDesktop(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Drops a CR only when an LF follows directly; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
std::string DesktopLineBreaksToHandheld(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// The position comes from the caller, not from the item.
std::vector<std::uint8_t> CHandheldRecord::Encode(const COutlineItem& item, std::uint32_t position)
{
    // The array order is the order in the record, and Parse takes the strings in the same order.
    // The trimming below relies on it too, as it runs from the last entry to the first.
    std::string strings[4] = {
        ToRecordString(item.GetContact()),
        ToRecordString(item.GetKeywords()),
        ToRecordString(DesktopLineBreaksToHandheld(item.GetText())),
        ToRecordString(DesktopLineBreaksToHandheld(item.GetNote())),
    };
    // A record the reader would refuse makes the whole database unreadable, so the longest parts give
    // way: the note first, then the text, the keywords and the contact. Windows-1252 has one byte per
    // character, so any cut falls between characters.
    std::size_t total = minSize;
    for (const std::string& s : strings)
        total += s.size();
    for (int i = 3; i >= 0 && total >= sizeLimit; --i) {
        // The largest size allowed is sizeLimit - 1. With 10 bytes too many and a note of 4, the
        // note becomes empty and the text loses the other 6.
        const std::size_t excess = total - (sizeLimit - 1);
        const std::size_t cut = std::min(excess, strings[i].size());
        strings[i].resize(strings[i].size() - cut);
        total -= cut;
    }

    // The zero fill gives a defined value to the bytes that no store below touches, such as those
    // after each of the start, due and completed date words and those from 40 to 47.
    std::vector<std::uint8_t> record(fixedSize, 0);
    std::uint8_t* p = record.data();
    StoreBigEndian32(p + kOffMask, item.GetModifiedMask());
    StoreBigEndian32(p + kOffId, item.GetId());
    StoreBigEndian16(p + kOffCreatedDate, PackPalmDate(item.GetCreateDate(), false));
    StoreBigEndian16(p + kOffCreatedTime, PackPalmTime(item.GetCreateDate(), false));
    StoreBigEndian16(p + kOffStartDate, PackItemDate(item.GetStartDate()));
    StoreBigEndian16(p + kOffDueDate, PackItemDate(item.GetDueDate()));
    StoreBigEndian16(p + kOffCompletedDate, PackItemDate(item.GetCompletedDate()));
    StoreBigEndian32(p + kOffPosition, position);
    StoreBigEndian32(p + kOffPosHint, item.GetPosHint());
    StoreBigEndian32(p + kOffLink, item.GetLink());
    p[kOffLevel] = static_cast<std::uint8_t>(item.GetLevel());
    p[kOffPercent] = static_cast<std::uint8_t>(item.GetPercentComplete());
    p[kOffPriority] = static_cast<std::uint8_t>(item.GetPriority());
    p[kOffType] = static_cast<std::uint8_t>((item.GetType() & 3) | (item.IsNextActionParent() ? kNextActionParentBit : 0));
    StoreBigEndian32(p + kOffCustom, static_cast<std::uint32_t>(item.GetCustom1()));

    // The reserve may move the buffer, so p must not be used from here on.
    record.reserve(total);
    for (const std::string& s : strings) {
        record.insert(record.end(), s.begin(), s.end());
        record.push_back(0);
    }
    return record;
}

// Only the low four bits hold the category, giving 0 to 15.
std::uint8_t CHandheldRecord::GetAttribute(const COutlineItem& item)
{
    return static_cast<std::uint8_t>(item.GetCategory() & 15);
}

// Reads the position alone, without checking the strings, so 28 bytes are enough. On false, value
// is left as it was.
bool CHandheldRecord::GetPosition(const std::uint8_t* data, std::size_t size, std::uint32_t& value)
{
    if (!data || size < kOffPosition + 4)
        return false;
    value = LoadBigEndian32(data + kOffPosition);
    return true;
}

bool CHandheldRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < minSize)
        return false;
    // Everything is read into a scratch record and moved over at the end, so a refused record
    // leaves this object unchanged. Bytes after the fourth string are ignored.
    CHandheldRecord parsed;
    std::size_t at = fixedSize;
    if (!TakeString(data, size, at, parsed.contact) || !TakeString(data, size, at, parsed.keywords) ||
        !TakeString(data, size, at, parsed.text) || !TakeString(data, size, at, parsed.note))
        return false;

    parsed.modifiedMask = LoadBigEndian32(data + kOffMask);
    parsed.id = LoadBigEndian32(data + kOffId);
    parsed.createdDate = LoadBigEndian16(data + kOffCreatedDate);
    parsed.createdTime = LoadBigEndian16(data + kOffCreatedTime);
    parsed.startDate = LoadBigEndian16(data + kOffStartDate);
    parsed.dueDate = LoadBigEndian16(data + kOffDueDate);
    parsed.completedDate = LoadBigEndian16(data + kOffCompletedDate);
    parsed.position = LoadBigEndian32(data + kOffPosition);
    parsed.posHint = LoadBigEndian32(data + kOffPosHint);
    parsed.link = LoadBigEndian32(data + kOffLink);
    parsed.level = data[kOffLevel];
    parsed.percentComplete = data[kOffPercent];
    parsed.priority = data[kOffPriority];
    parsed.typeAndFlags = data[kOffType];
    parsed.custom1 = static_cast<std::int32_t>(LoadBigEndian32(data + kOffCustom));
    *this = std::move(parsed);
    return true;
}

void CHandheldRecord::ApplyTo(COutlineItem& item, std::uint8_t attribute) const
{
    // An id of 0 names no item; the item keeps the id the outline gave it.
    if (id != 0)
        item.SetId(id);
    item.SetPosition(static_cast<int>(position));
    item.SetLink(link);
    item.SetLevel(level);
    item.SetPercentComplete(percentComplete);
    item.SetPriority(priority);
    item.SetType(typeAndFlags & 3);
    item.SetNextActionParent((typeAndFlags & kNextActionParentBit) != 0);
    item.SetCustom1(custom1);
    item.SetPosHint(posHint);
    item.SetCategory(attribute & 15);

    // A word for no date skips the setter, so the item keeps the date it already had.
    if (!IsNoDate(createdDate))
        item.SetCreateDate(UnpackPalmDateTime(createdDate, createdTime));
    if (!IsNoDate(startDate))
        item.SetStartDate(UnpackPalmDateTime(startDate, 0));
    if (!IsNoDate(dueDate))
        item.SetDueDate(UnpackPalmDateTime(dueDate, 0));
    if (!IsNoDate(completedDate))
        item.SetCompletedDate(UnpackPalmDateTime(completedDate, 0));

    // Date words that name no calendar day.
    const COleDateTime today = COleDateTime::GetCurrentTime().DatePart();
    // These checks need the dates set above. An invalid creation date becomes today, while invalid
    // start and due dates become default ones. For the completed date, the item is asked whether
    // it is completed only after its percentage and type are set.
    if (!item.GetCreateDate().IsValid())
        item.SetCreateDate(today);
    if (!item.GetStartDate().IsValid())
        item.SetStartDate(COleDateTime());
    if (!item.GetDueDate().IsValid())
        item.SetDueDate(COleDateTime());
    if (!item.GetCompletedDate().IsValid())
        item.SetCompletedDate(item.IsCompleted() ? today : COleDateTime());

    // The reverse of Encode's order: the character set is converted first, then the line breaks.
    item.SetText(HandheldLineBreaksToDesktop(PalmTextToAnsi(text)));
    item.SetNote(HandheldLineBreaksToDesktop(PalmTextToAnsi(note)));
    item.SetContact(PalmTextToAnsi(contact));
    item.SetKeywords(PalmTextToAnsi(keywords));

    // Stays after all other setters, so that the item ends up with the record's mask even if a
    // setter marks a change.
    item.SetModifiedMask(modifiedMask);
}
