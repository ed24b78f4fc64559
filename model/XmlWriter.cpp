#include "XmlWriter.h"

#include "CodePage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDateFormat = "%d %b %Y %H:%M";
constexpr const char* kDateFormatSeconds = "%d %b %Y %H:%M:%S";

// Bytes XML 1.0 cannot hold, even as references; a file holding them cannot be read back.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Appends text escaped as the writer escapes element text and attribute values: one pass, runs of
// plain bytes copied whole.
void AppendEscaped(std::string& out, std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
                break;
            ++p;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end)
            break;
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
        case '\r':
            break;
        default:
            if (!IsForbiddenControl(static_cast<unsigned char>(*p)))
                out.push_back(*p);
        }
        ++p;
    }
}

// Drops a trailing partial character from the escaped text that starts at start.
void CutPartialCharacter(std::string& out, std::size_t start, bool drop)
{
    if (!drop)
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

// Scratch space for building one line, kept between calls to spare an allocation per piece.
std::string& Scratch()
{
    thread_local std::string scratch;
    scratch.clear();
    return scratch;
}

}  // namespace

CXmlWriter::CXmlWriter(CFile* file, bool dropPartialCharacters) : file(file), dropPartialCharacters(dropPartialCharacters) {}

CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::EnableUtf8() { utf8 = true; }

void CXmlWriter::WriteRaw(std::string_view s)
{
    if (utf8)
        WriteUtf8(s);
    else
        file->Write(s);
}

void CXmlWriter::WriteLine(std::string_view s)
{
    WriteRaw(s);
    WriteRaw("\r\n");
}

void CXmlWriter::WriteXmlDeclaration()
{
    std::string line = "<?xml version=\"1.0\" encoding=\"" + GetXmlEncodingName(GetAnsiCodePage(), nullptr) + "\" ?>";
    WriteLine(line);
}

void CXmlWriter::StartElement(const char* name)
{
    Indent();
    WriteRaw("<");
    WriteRaw(name);
    elements.emplace_back(name);
}

void CXmlWriter::CloseStartTag(bool empty, bool textFollows)
{
    if (empty) {
        WriteRaw("/>\r\n");
        if (!elements.empty())
            elements.pop_back();
    } else
        WriteRaw(textFollows ? ">" : ">\r\n");
}

void CXmlWriter::EndElement()
{
    if (elements.empty())
        return;
    std::string name = std::move(elements.back());
    elements.pop_back();
    if (!textInline)
        Indent();
    WriteRaw("</" + name + ">\r\n");
    textInline = false;
}

void CXmlWriter::OpenElement(const char* name, bool textFollows)
{
    StartElement(name);
    CloseStartTag(false, textFollows);
}

void CXmlWriter::OpenElementWithAttribute(const char* name, const char* attrName, std::string_view value,
                                          bool textFollows)
{
    StartElement(name);
    WriteAttribute(attrName, value);
    CloseStartTag(false, textFollows);
}

void CXmlWriter::OpenElementWithAttributes(const char* name, const char* attrName1, std::string_view value1,
                                           const char* attrName2, std::string_view value2, bool textFollows)
{
    StartElement(name);
    WriteAttribute(attrName1, value1);
    WriteAttribute(attrName2, value2);
    CloseStartTag(false, textFollows);
}

void CXmlWriter::WriteAttribute(const char* name, std::string_view value)
{
    std::string& out = Scratch();
    out.push_back(' ');
    out += name;
    out += "=\"";
    const std::size_t start = out.size();
    AppendEscaped(out, value);
    CutPartialCharacter(out, start, dropPartialCharacters);
    // A literal tab in an attribute value reads back as a blank (attribute value normalisation), so it
    // goes out as a reference; in element text it stays as it is.
    const std::size_t tab = out.find('\t', start);
    if (tab != std::string::npos) {
        std::string text = out.substr(tab);
        out.resize(tab);
        for (char c : text) {
            if (c == '\t')
                out += "&#x09;";
            else
                out.push_back(c);
        }
    }
    out.push_back('"');
    WriteRaw(out);
}

void CXmlWriter::WriteIntAttribute(const char* name, std::int32_t value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteAttribute(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void CXmlWriter::WriteUIntAttribute(const char* name, std::uint32_t value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteAttribute(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void CXmlWriter::WriteDoubleAttribute(const char* name, double value)
{
    // "%g" without the locale's decimal separator.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    WriteAttribute(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void CXmlWriter::WriteBoolAttribute(const char* name, bool value) { WriteAttribute(name, value ? "1" : "0"); }

void CXmlWriter::WriteHexAttribute(const char* name, std::uint32_t value, int digits)
{
    char buffer[32];
    if (digits < 0)
        digits = 0;
    if (digits > 16)
        digits = 16;
    if (digits)
        std::snprintf(buffer, sizeof buffer, "#%0*X", digits, static_cast<unsigned>(value));
    else
        std::snprintf(buffer, sizeof buffer, "#%X", static_cast<unsigned>(value));
    WriteAttribute(name, buffer);
}

void CXmlWriter::WriteDateAttribute(const char* name, const COleDateTime& date, bool withSeconds)
{
    if (date.IsZero())
        return;
    // Items share their dates more often than not; formatting is a pure function of the date, so a
    // small cache of recent texts spares most of the work.
    struct CachedDate {
        std::uint64_t bits = 0;
        int status = -1;
        bool withSeconds = false;
        std::string text;
    };
    thread_local CachedDate cache[16];
    const double value = date.GetValue();
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int status = static_cast<int>(date.GetStatus());
    CachedDate& slot = cache[(bits ^ (bits >> 29) ^ (bits >> 41) ^ (withSeconds ? 7u : 0u)) & 15u];
    if (slot.status != status || slot.bits != bits || slot.withSeconds != withSeconds) {
        slot.text = date.Format(withSeconds ? kDateFormatSeconds : kDateFormat);
        slot.bits = bits;
        slot.status = status;
        slot.withSeconds = withSeconds;
    }
    if (slot.text.empty())  // a date outside the calendar has no text form; it reads back as missing
        return;
    WriteAttribute(name, slot.text);
}

void CXmlWriter::WriteTextElement(const char* name, std::string_view text, bool skipEmpty)
{
    if (text.empty() && skipEmpty)
        return;
    std::string& line = Scratch();
    if (!elements.empty())
        line.append(elements.size(), '\t');
    line += '<';
    line += name;
    line += '>';
    const std::size_t start = line.size();
    AppendEscaped(line, text);
    CutPartialCharacter(line, start, dropPartialCharacters);
    line += "</";
    line += name;
    line += ">\r\n";
    WriteRaw(line);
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
    std::string& escaped = Scratch();
    AppendEscaped(escaped, text);
    CutPartialCharacter(escaped, 0, dropPartialCharacters);
    WriteRaw(escaped);
    textInline = true;
}

void CXmlWriter::WriteDateText(const COleDateTime& date) { WriteText(date.Format(kDateFormat)); }

void CXmlWriter::Indent()
{
    static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    std::size_t depth = elements.size();
    while (depth > 0) {
        const std::size_t n = std::min(depth, kTabs.size());
        WriteRaw(kTabs.substr(0, n));
        depth -= n;
    }
}

void CXmlWriter::EscapeText(std::string& text) const
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscaped(out, text);
    CutPartialCharacter(out, 0, dropPartialCharacters);
    text = std::move(out);
}

bool CXmlWriter::EndsOnCharacterBoundary(std::string_view text) { return EndsOnCharBoundary(text, GetAnsiCodePage()); }

void CXmlWriter::WriteUtf8(std::string_view s)
{
    // Whole strings are converted, so no length limit applies and no sequence is ever cut.
    unsigned cp = GetAnsiCodePage();
    if (cp == CP_UTF8)
        file->Write(s);
    else
        file->Write(ConvertCodePage(s, cp, CP_UTF8));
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
