#include "XmlWriter.h"

#include "CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr const char* kDateFormat = "%d %b %Y %H:%M";
constexpr const char* kDateFormatSeconds = "%d %b %Y %H:%M:%S";

// Bytes that escaping touches: the five markup characters and every control byte (line breaks become
// references, CR goes, a tab stays in text, and the rest cannot be held by XML 1.0 at all).
constexpr bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; }

// What each byte that needs escaping becomes, padded to eight bytes so that it is copied with one fixed
// store and the length decides how much of it stays.
struct CEscapes {
    bool needs[256] = {};
    char text[256][8] = {};
    unsigned char length[256] = {};

    constexpr explicit CEscapes(bool inAttribute)
    {
        for (int c = 0; c < 256; ++c)
            needs[c] = NeedsEscape(static_cast<unsigned char>(c));
        Set('&', "&amp;");
        Set('<', "&lt;");
        Set('>', "&gt;");
        Set('"', "&quot;");
        Set('\'', "&apos;");
        Set('\n', "&#x0a;");
        // A literal tab would read back as a blank in an attribute value. CR and the control bytes XML 1.0
        // cannot hold even as references go (length 0).
        Set('\t', inAttribute ? "&#x09;" : "\t");
    }
    constexpr void Set(unsigned char c, const char* to)
    {
        unsigned char n = 0;
        for (; to[n] != '\0'; ++n)
            text[c][n] = to[n];
        length[c] = n;
    }
};
constexpr CEscapes kTextEscapes(false);
constexpr CEscapes kAttributeEscapes(true);

// The most one input byte becomes ("&#x0a;"), and what the fixed stores below may write past the end.
constexpr std::size_t kMaxEscapeLength = 6;
constexpr std::size_t kEscapeSlack = 16;

// Writes text escaped to out, which has room for kMaxEscapeLength bytes per input byte plus kEscapeSlack;
// returns the end of what it wrote. Most text is one plain run from end to end, so it is scanned and
// copied sixteen bytes at a time: each block is stored whole, and the output end then moves only past
// its plain bytes.
char* EscapeInto(char* out, const char* p, std::size_t n, const CEscapes& escapes)
{
    const char* const end = p + n;
    for (;;) {
        bool found = false;
#ifdef __SSE2__
        const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
        const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), control = _mm_set1_epi8(0x1F);
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt));
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, apos));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));  // v <= 0x1F, unsigned
            if (const int mask = _mm_movemask_epi8(hit)) {
                const unsigned plain = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
                p += plain;
                out += plain;
                found = true;
                break;
            }
            p += 16;
            out += 16;
        }
#endif
        if (!found) {
            while (p != end && !escapes.needs[static_cast<unsigned char>(*p)])
                *out++ = *p++;
            if (p == end)
                return out;
        }
        const auto c = static_cast<unsigned char>(*p++);
        std::memcpy(out, escapes.text[c], sizeof escapes.text[c]);
        out += escapes.length[c];
    }
}

// How much of the escaped text that ends at its length to keep: all of it, or without a trailing
// partial character when asked to drop one.
std::size_t KeptLength(std::string_view escaped, bool drop)
{
    // A last byte below 0x80 ends a character in every code page: it is never a lead byte.
    if (!drop || escaped.empty() || static_cast<unsigned char>(escaped.back()) < 0x80 ||
        CXmlWriter::EndsOnCharacterBoundary(escaped))
        return escaped.size();
    if (GetAnsiCodePage() != CP_UTF8)
        return escaped.size() - 1;
    // The whole cut sequence goes: one byte of it alone would still be malformed.
    do
        escaped.remove_suffix(1);
    while (!escaped.empty() && !CXmlWriter::EndsOnCharacterBoundary(escaped));
    return escaped.size();
}

char* Put(char* p, std::string_view s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

void AppendTwoDigits(char*& at, int value)
{
    *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
}

}  // namespace

// "%d %b %Y %H:%M" (with ":%S" when asked) of a date from 1 January 1900 on, formatted by hand with the
// rules of COleDateTime::Format: time rounded to the nearest second, English month names. A date outside
// that range is left to the general formatter.
std::size_t CXmlWriter::FormatFixedDate(const COleDateTime& date, bool withSeconds, char* text)
{
    constexpr double kFirstDay = 2.0;     // 1 January 1900
    constexpr double kLastDay = 2958465;  // 31 December 9999
    const double value = date.GetValue();
    if (date.GetStatus() != COleDateTime::valid || !(value >= kFirstDay && value < kLastDay))
        return 0;
    const double whole = std::trunc(value);
    long days = static_cast<long>(whole);
    long secs = static_cast<long>(std::floor((value - whole) * 86400.0 + 0.5));
    if (secs >= 86400) {
        secs -= 86400;
        ++days;
    }
    // The day's text, "05 Jan 2007", from a small cache: an outline's dates share their days a lot.
    struct CDayText {
        long day = -1;
        char text[11];
    };
    thread_local CDayText cache[4096];
    CDayText& slot = cache[static_cast<std::size_t>(days) & 4095];
    if (slot.day != days) {
        // Civil date from the day count (days from 1 March of year 0, in eras of 400 years).
        const long z = days - 25569 + 719468;  // 30 December 1899 is 25,569 days before 1 January 1970
        const long era = z / 146097;
        const long doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
        static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
        char* at = slot.text;
        AppendTwoDigits(at, day);
        *at++ = ' ';
        const char* name = kMonths + 3 * (month - 1);
        *at++ = name[0];
        *at++ = name[1];
        *at++ = name[2];
        *at++ = ' ';
        AppendTwoDigits(at, year / 100);
        AppendTwoDigits(at, year % 100);
        slot.day = days;
    }
    char* at = text;
    std::memcpy(at, slot.text, sizeof slot.text);
    at += sizeof slot.text;
    *at++ = ' ';
    AppendTwoDigits(at, static_cast<int>(secs / 3600));
    *at++ = ':';
    AppendTwoDigits(at, static_cast<int>(secs / 60 % 60));
    if (withSeconds) {
        *at++ = ':';
        AppendTwoDigits(at, static_cast<int>(secs % 60));
    }
    return static_cast<std::size_t>(at - text);
}

CXmlWriter::CXmlWriter(CFile* file, bool dropPartialCharacters) : file(file), dropPartialCharacters(dropPartialCharacters)
{
    Grow(0);
}

CXmlWriter::~CXmlWriter()
{
    // Output still collected goes out; a file that failed before has already reported it.
    try {
        Flush();
    } catch (...) {
    }
}

void CXmlWriter::EnableUtf8() { utf8 = true; }

void CXmlWriter::Grow(std::size_t n)
{
    const std::size_t wanted = std::max({used + n, 2 * capacity, std::size_t{256}});
    auto larger = std::make_unique_for_overwrite<char[]>(wanted);
    if (used > 0)
        std::memcpy(larger.get(), buffer.get(), used);
    buffer = std::move(larger);
    capacity = wanted;
}

void CXmlWriter::SetBufferSize(std::size_t bytes)
{
    bufferSize = bytes;
    // A piece that starts just below the size still fits without a move.
    const std::size_t wanted = bytes + bytes / 8;
    if (capacity < wanted)
        Grow(wanted - used);
}

void CXmlWriter::Flush()
{
    if (used > 0)
        WritePending();
}

void CXmlWriter::WritePending()
{
    file->Write(buffer.get(), used);
    used = 0;
}

void CXmlWriter::Emit()
{
    if (used >= bufferSize && used > 0)
        WritePending();
}

char* CXmlWriter::Room(std::size_t n)
{
    if (capacity - used < n)
        Grow(n);
    return buffer.get() + used;
}

void CXmlWriter::ConvertFrom(std::size_t start)
{
    // UTF-8 output from another code page: each piece is converted by itself, as it always was.
    if (!utf8 || start >= used || GetAnsiCodePage() == CP_UTF8)
        return;
    const std::string converted = ConvertCodePage(Pending(start), GetAnsiCodePage(), CP_UTF8);
    used = start;
    Append(converted);
}

void CXmlWriter::Append(std::string_view s)
{
    if (s.empty())
        return;
    char* p = Room(s.size());
    std::memcpy(p, s.data(), s.size());
    used += s.size();
}

void CXmlWriter::AppendEscaped(std::string_view text, bool inAttribute)
{
    const CEscapes& escapes = inAttribute ? kAttributeEscapes : kTextEscapes;
    // A long text is escaped in blocks, so that the room set aside for its worst case stays small.
    constexpr std::size_t kBlock = 4096;
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), kBlock);
        Advance(EscapeInto(Room(n * kMaxEscapeLength + kEscapeSlack), text.data(), n, escapes));
        text.remove_prefix(n);
    }
}

void CXmlWriter::CutPartialCharacter(std::size_t start)
{
    if (dropPartialCharacters)
        used = start + KeptLength(Pending(start), true);
}

void CXmlWriter::AppendIndent(std::size_t depth)
{
    std::memset(Room(depth), '\t', depth);
    used += depth;
}

void CXmlWriter::WriteRaw(std::string_view s)
{
    const std::size_t start = used;
    Append(s);
    ConvertFrom(start);
    Emit();
}

void CXmlWriter::WriteLine(std::string_view s)
{
    const std::size_t start = used;
    Append(s);
    ConvertFrom(start);
    Append("\r\n");
    Emit();
}

void CXmlWriter::WriteXmlDeclaration()
{
    std::string line = "<?xml version=\"1.0\" encoding=\"" + GetXmlEncodingName(GetAnsiCodePage(), nullptr) + "\" ?>";
    WriteLine(line);
}

void CXmlWriter::StartElement(std::string_view name)
{
    const std::size_t depth = elements.size();
    char* p = Room(depth + 1 + name.size());
    std::memset(p, '\t', depth);
    p += depth;
    *p++ = '<';
    const std::size_t at = used + depth + 1;
    Advance(Put(p, name));
    ConvertFrom(at);
    elements.emplace_back(name);
    Emit();
}

void CXmlWriter::CloseStartTag(bool empty, bool textFollows)
{
    char* p = Room(4);
    if (empty) {
        p = Put(p, "/>\r\n");
        if (!elements.empty())
            elements.pop_back();
    } else
        p = Put(p, textFollows ? std::string_view(">") : std::string_view(">\r\n"));
    Advance(p);
    Emit();
}

void CXmlWriter::EndElement()
{
    if (elements.empty())
        return;
    const std::string& name = elements.back();
    const std::size_t indent = textInline ? 0 : elements.size() - 1;
    char* p = Room(indent + name.size() + 5);
    std::memset(p, '\t', indent);
    p += indent;
    const std::size_t at = used + indent;
    *p++ = '<';
    *p++ = '/';
    p = Put(p, name);
    Advance(Put(p, ">\r\n"));
    ConvertFrom(at);
    elements.pop_back();
    textInline = false;
    Emit();
}

void CXmlWriter::OpenElement(std::string_view name, bool textFollows)
{
    StartElement(name);
    CloseStartTag(false, textFollows);
}

void CXmlWriter::OpenElementWithAttribute(std::string_view name, std::string_view attrName, std::string_view value,
                                          bool textFollows)
{
    StartElement(name);
    WriteAttribute(attrName, value);
    CloseStartTag(false, textFollows);
}

void CXmlWriter::OpenElementWithAttributes(std::string_view name, std::string_view attrName1, std::string_view value1,
                                           std::string_view attrName2, std::string_view value2, bool textFollows)
{
    StartElement(name);
    WriteAttribute(attrName1, value1);
    WriteAttribute(attrName2, value2);
    CloseStartTag(false, textFollows);
}

char* CXmlWriter::StartAttribute(std::string_view name, std::size_t valueRoom)
{
    char* p = Room(name.size() + 3 + valueRoom);
    *p++ = ' ';
    p = Put(p, name);
    *p++ = '=';
    *p++ = '"';
    return p;
}

void CXmlWriter::EndPlainAttribute(char* end)
{
    *end++ = '"';
    Advance(end);
    Emit();
}

void CXmlWriter::AppendAttribute(std::string_view name, std::string_view plainValue)
{
    // ' name="value"' for a value that needs no escaping.
    char* p = StartAttribute(name, plainValue.size() + 1);
    p = Put(p, plainValue);
    *p++ = '"';
    Advance(p);
}

void CXmlWriter::WriteAttribute(std::string_view name, std::string_view value)
{
    const std::size_t start = used;
    Advance(StartAttribute(name, 0));
    const std::size_t valueStart = used;
    AppendEscaped(value, true);
    CutPartialCharacter(valueStart);
    *Room(1) = '"';
    ++used;
    ConvertFrom(start);
    Emit();
}

// Numbers, flags and dates are plain ASCII: they are written in place, without the escaping scan.

void CXmlWriter::WriteIntAttribute(std::string_view name, std::int32_t value)
{
    char* p = StartAttribute(name, 12);
    EndPlainAttribute(std::to_chars(p, p + 11, value).ptr);
}

void CXmlWriter::WriteUIntAttribute(std::string_view name, std::uint32_t value)
{
    char* p = StartAttribute(name, 11);
    EndPlainAttribute(std::to_chars(p, p + 10, value).ptr);
}

void CXmlWriter::WriteBoolAttribute(std::string_view name, bool value)
{
    char* p = StartAttribute(name, 2);
    *p++ = value ? '1' : '0';
    EndPlainAttribute(p);
}

void CXmlWriter::WriteDoubleAttribute(std::string_view name, double value)
{
    // "%g" without the locale's decimal separator.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    AppendAttribute(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    Emit();
}

void CXmlWriter::WriteHexAttribute(std::string_view name, std::uint32_t value, int digits)
{
    // "#%0*X" with the digit count, or "#%X" for 0.
    digits = std::clamp(digits, 0, 16);
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    static const char kHex[] = "0123456789ABCDEF";
    do {
        *--p = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (end - p < digits)
        *--p = '0';
    *--p = '#';
    AppendAttribute(name, std::string_view(p, static_cast<std::size_t>(end - p)));
    Emit();
}

void CXmlWriter::WriteDateAttribute(std::string_view name, const COleDateTime& date, bool withSeconds)
{
    if (date.IsZero())
        return;
    char* p = StartAttribute(name, kFixedDateLength + 1);
    if (const std::size_t length = FormatFixedDate(date, withSeconds, p)) {
        EndPlainAttribute(p + length);
        return;
    }
    const std::string formatted = date.Format(withSeconds ? kDateFormatSeconds : kDateFormat);
    if (formatted.empty())  // a date outside the calendar has no text form; it reads back as missing
        return;
    WriteAttribute(name, formatted);
}

void CXmlWriter::WriteTextElement(std::string_view name, std::string_view text, bool skipEmpty)
{
    if (text.empty() && skipEmpty)
        return;
    const std::size_t start = used;
    const std::size_t depth = elements.size();
    char* p = Room(depth + name.size() + 2);
    std::memset(p, '\t', depth);
    p += depth;
    *p++ = '<';
    p = Put(p, name);
    *p++ = '>';
    Advance(p);
    const std::size_t textStart = used;
    AppendEscaped(text, false);
    CutPartialCharacter(textStart);
    p = Room(name.size() + 5);
    *p++ = '<';
    *p++ = '/';
    p = Put(p, name);
    Advance(Put(p, ">\r\n"));
    ConvertFrom(start);
    Emit();
}

void CXmlWriter::WriteIntElement(const char* name, std::int32_t value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteTextElement(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), true);
}

void CXmlWriter::WriteUIntElement(const char* name, std::uint32_t value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteTextElement(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), true);
}

void CXmlWriter::WriteBoolElement(const char* name, bool value) { WriteTextElement(name, value ? "1" : "0", true); }

void CXmlWriter::WriteHexElement(const char* name, const void* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[p[i] >> 4]);
        text.push_back(digits[p[i] & 0x0F]);
    }
    WriteTextElement(name, text, true);
}

void CXmlWriter::WriteDateElement(const char* name, const COleDateTime& date, bool skipZero)
{
    if (skipZero && date.IsZero())
        return;
    WriteTextElement(name, date.Format(kDateFormat), true);
}

void CXmlWriter::WriteTimeElement(const char* name, const COleDateTime& date)
{
    if (date.IsZero())
        return;
    WriteTextElement(name, date.Format("%H:%M"), true);
}

void CXmlWriter::WriteText(std::string_view text)
{
    const std::size_t start = used;
    AppendEscaped(text, false);
    CutPartialCharacter(start);
    ConvertFrom(start);
    textInline = true;
    Emit();
}

void CXmlWriter::WriteDateText(const COleDateTime& date) { WriteText(date.Format(kDateFormat)); }

void CXmlWriter::Indent()
{
    AppendIndent(elements.size());
    Emit();
}

void CXmlWriter::EscapeText(std::string& text) const
{
    std::string escaped(text.size() * kMaxEscapeLength + kEscapeSlack, '\0');
    const char* end = EscapeInto(escaped.data(), text.data(), text.size(), kTextEscapes);
    escaped.resize(static_cast<std::size_t>(end - escaped.data()));
    escaped.resize(KeptLength(escaped, dropPartialCharacters));
    text = std::move(escaped);
}

bool CXmlWriter::EndsOnCharacterBoundary(std::string_view text) { return EndsOnCharBoundary(text, GetAnsiCodePage()); }

void CXmlWriter::WriteUtf8(std::string_view s)
{
    // Whole strings are converted, so no length limit applies and no sequence is ever cut.
    unsigned cp = GetAnsiCodePage();
    if (cp == CP_UTF8)
        Append(s);
    else
        Append(ConvertCodePage(s, cp, CP_UTF8));
    Emit();
}

std::string GetXmlEncodingName(unsigned codePage, bool* dropPartialCharacters)
{
    bool drop = false;
    std::string name;
    switch (codePage) {
    case 874:
        name = "windows-874";
        break;
    case 932:
        name = "Shift-JIS";
        break;
    case 936:
        name = "GB2312";
        drop = true;
        break;
    case 949:
        name = "euc-kr";
        drop = true;
        break;
    case 950:
        name = "Big5";
        drop = true;
        break;
    default:
        if (codePage >= 1250 && codePage <= 1258)
            name = "Windows-" + std::to_string(codePage);
        else {
            name = "UTF-8";
            drop = true;
        }
    }
    if (dropPartialCharacters)
        *dropPartialCharacters = drop;
    return name;
}

void UnescapeXml(std::string& text)
{
    // One pass gives the same result as replacing each reference in turn with "&amp;" last: no
    // replacement produces the start of another reference.
    static const struct {
        std::string_view from;
        std::string_view to;
    } references[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#x0a;", "\r\n"}, {"&#x09;", "\t"}, {"&amp;", "&"},
    };
    if (text.find('&') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::string_view in(text);
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '&') {
            bool replaced = false;
            for (const auto& r : references)
                if (in.compare(i, r.from.size(), r.from) == 0) {
                    out += r.to;
                    i += r.from.size();
                    replaced = true;
                    break;
                }
            if (replaced)
                continue;
        }
        out.push_back(in[i++]);
    }
    text = std::move(out);
}
