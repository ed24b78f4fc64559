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

struct CEscapeTable {
    bool needs[256] = {};
    constexpr CEscapeTable()
    {
        for (int c = 0; c < 256; ++c)
            needs[c] = NeedsEscape(static_cast<unsigned char>(c));
    }
};
constexpr CEscapeTable kEscape;

// The length of the leading run of text that escaping leaves as it is. Most text is such a run from
// end to end, so it is scanned sixteen bytes at a time.
std::size_t PlainRun(const char* p, std::size_t n)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
    const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), control = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, apos));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));  // v <= 0x1F, unsigned
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && !kEscape.needs[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// Appends text escaped as the writer escapes element text (inAttribute false) and attribute values
// (true: a literal tab would read back as a blank there, so it goes out as a reference).
void AppendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    const char* p = text.data();
    std::size_t n = text.size();
    while (n > 0) {
        const std::size_t run = PlainRun(p, n);
        out.append(p, run);
        if (run == n)
            break;
        p += run;
        n -= run;
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\n':
            out += "&#x0a;";
            break;
        case '\t':
            if (inAttribute)
                out += "&#x09;";
            else
                out += '\t';
            break;
        default:
            break;  // CR, and the control bytes XML 1.0 cannot hold even as references
        }
        ++p;
        --n;
    }
}

// Drops a trailing partial character from the escaped text that starts at start.
void CutPartialCharacter(std::string& out, std::size_t start, bool drop)
{
    // A last byte below 0x80 ends a character in every code page: it is never a lead byte.
    if (!drop || out.size() <= start || static_cast<unsigned char>(out.back()) < 0x80)
        return;
    auto escaped = [&] { return std::string_view(out).substr(start); };
    if (CXmlWriter::EndsOnCharacterBoundary(escaped()))
        return;
    if (GetAnsiCodePage() == CP_UTF8) {
        // The whole cut sequence goes: one byte of it alone would still be malformed.
        while (out.size() > start && !CXmlWriter::EndsOnCharacterBoundary(escaped()))
            out.pop_back();
    } else
        out.pop_back();
}

template <class Int>
std::string_view FormatNumber(Int value, char (&buffer)[24])
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

void AppendTwoDigits(char*& at, int value)
{
    *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
}

// "%d %b %Y %H:%M" (with ":%S" when asked) of a date from 1 January 1900 on, formatted by hand with the
// rules of COleDateTime::Format: time rounded to the nearest second, English month names. Returns the
// length, or 0 for a date outside that range, which the general formatter handles.
std::size_t FormatFixedDate(const COleDateTime& date, bool withSeconds, char (&text)[24])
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

}  // namespace

CXmlWriter::CXmlWriter(CFile* file, bool dropPartialCharacters) : file(file), dropPartialCharacters(dropPartialCharacters) {}

CXmlWriter::~CXmlWriter()
{
    // Output still collected goes out; a file that failed before has already reported it.
    try {
        Flush();
    } catch (...) {
    }
}

void CXmlWriter::EnableUtf8() { utf8 = true; }

void CXmlWriter::SetBufferSize(std::size_t bytes)
{
    bufferSize = bytes;
    out.reserve(bytes + bytes / 8);
}

void CXmlWriter::Flush()
{
    if (!out.empty()) {
        file->Write(out.data(), out.size());
        out.clear();
    }
}

void CXmlWriter::Emit()
{
    if (out.size() >= bufferSize && !out.empty()) {
        file->Write(out.data(), out.size());
        out.clear();
    }
}

void CXmlWriter::ConvertFrom(std::size_t start)
{
    // UTF-8 output from another code page: each piece is converted by itself, as it always was.
    if (!utf8 || start >= out.size() || GetAnsiCodePage() == CP_UTF8)
        return;
    std::string converted = ConvertCodePage(std::string_view(out).substr(start), GetAnsiCodePage(), CP_UTF8);
    out.replace(start, std::string::npos, converted);
}

void CXmlWriter::AppendRaw(std::string_view s)
{
    const std::size_t start = out.size();
    out.append(s);
    ConvertFrom(start);
}

void CXmlWriter::AppendIndent(std::size_t depth) { out.append(depth, '\t'); }

void CXmlWriter::WriteRaw(std::string_view s)
{
    AppendRaw(s);
    Emit();
}

void CXmlWriter::WriteLine(std::string_view s)
{
    AppendRaw(s);
    out += "\r\n";
    Emit();
}

void CXmlWriter::WriteXmlDeclaration()
{
    std::string line = "<?xml version=\"1.0\" encoding=\"" + GetXmlEncodingName(GetAnsiCodePage(), nullptr) + "\" ?>";
    WriteLine(line);
}

void CXmlWriter::StartElement(std::string_view name)
{
    AppendIndent(elements.size());
    out += '<';
    const std::size_t at = out.size();
    out.append(name);
    ConvertFrom(at);
    elements.emplace_back(name);
    Emit();
}

void CXmlWriter::CloseStartTag(bool empty, bool textFollows)
{
    if (empty) {
        out += "/>\r\n";
        if (!elements.empty())
            elements.pop_back();
    } else
        out += textFollows ? ">" : ">\r\n";
    Emit();
}

void CXmlWriter::EndElement()
{
    if (elements.empty())
        return;
    if (!textInline)
        AppendIndent(elements.size() - 1);
    const std::size_t at = out.size();
    out += "</";
    out += elements.back();
    out += ">\r\n";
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

void CXmlWriter::AppendAttribute(std::string_view name, std::string_view plainValue)
{
    // ' name="value"' put together on the stack and appended at once: one capacity check and copy
    // rather than one per piece. The value is one that needs no escaping (a number, flag or date).
    char buffer[128];
    const std::size_t length = name.size() + plainValue.size() + 4;
    if (length > sizeof buffer) {
        out += ' ';
        out.append(name);
        out += "=\"";
        out.append(plainValue);
        out += '"';
        return;
    }
    char* p = buffer;
    *p++ = ' ';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '=';
    *p++ = '"';
    std::memcpy(p, plainValue.data(), plainValue.size());
    p += plainValue.size();
    *p = '"';
    out.append(buffer, length);
}

void CXmlWriter::WriteAttribute(std::string_view name, std::string_view value)
{
    const std::size_t start = out.size();
    out += ' ';
    out.append(name);
    out += "=\"";
    const std::size_t valueStart = out.size();
    AppendEscaped(out, value, true);
    CutPartialCharacter(out, valueStart, dropPartialCharacters);
    out += '"';
    ConvertFrom(start);
    Emit();
}

// Numbers, flags and dates are plain ASCII: they go out without the escaping scan.

void CXmlWriter::WriteIntAttribute(std::string_view name, std::int32_t value)
{
    char buffer[24];
    AppendAttribute(name, FormatNumber(value, buffer));
    Emit();
}

void CXmlWriter::WriteUIntAttribute(std::string_view name, std::uint32_t value)
{
    char buffer[24];
    AppendAttribute(name, FormatNumber(value, buffer));
    Emit();
}

void CXmlWriter::WriteDoubleAttribute(std::string_view name, double value)
{
    // "%g" without the locale's decimal separator.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    AppendAttribute(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    Emit();
}

void CXmlWriter::WriteBoolAttribute(std::string_view name, bool value)
{
    AppendAttribute(name, value ? "1" : "0");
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
    char text[24];
    const std::size_t length = FormatFixedDate(date, withSeconds, text);
    if (length > 0) {
        AppendAttribute(name, std::string_view(text, length));
        Emit();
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
    const std::size_t start = out.size();
    AppendIndent(elements.size());
    out += '<';
    out.append(name);
    out += '>';
    const std::size_t textStart = out.size();
    AppendEscaped(out, text, false);
    CutPartialCharacter(out, textStart, dropPartialCharacters);
    out += "</";
    out.append(name);
    out += ">\r\n";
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
    const std::size_t start = out.size();
    AppendEscaped(out, text, false);
    CutPartialCharacter(out, start, dropPartialCharacters);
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
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    AppendEscaped(escaped, text, false);
    CutPartialCharacter(escaped, 0, dropPartialCharacters);
    text = std::move(escaped);
}

bool CXmlWriter::EndsOnCharacterBoundary(std::string_view text) { return EndsOnCharBoundary(text, GetAnsiCodePage()); }

void CXmlWriter::WriteUtf8(std::string_view s)
{
    // Whole strings are converted, so no length limit applies and no sequence is ever cut.
    unsigned cp = GetAnsiCodePage();
    if (cp == CP_UTF8)
        out.append(s);
    else
        out += ConvertCodePage(s, cp, CP_UTF8);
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
