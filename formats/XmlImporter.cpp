#include "XmlImporter.h"

#include "CodePage.h"
#include "File.h"
#include "ForeignDialects.h"
#include "FormatsStringIds.h"
#include "Locales.h"
#include "Outline.h"
#include "OutlineState.h"
#include "StringTable.h"
#include "TextLines.h"
#include "XmlDeclaration.h"
#include "XmlNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <locale.h>
#include <pugixml.hpp>
#include <vector>

namespace {

using namespace FormatsStringId;

// ---- attribute values read straight from the parsed document ----------------------------------------
// The item tree is by far the largest part of a file, so its reader walks the parser's nodes directly
// and reads every attribute once. The value rules are those of CXmlNode: "#" and hexadecimal, or decimal
// with 32-bit results; dates in the writer's form, else the general date parser.

bool PlainDecimal(const char* v, std::uint32_t& out);
bool PlainHex(const char* v, std::uint32_t& out);

std::int32_t ValueInt(const char* v, std::int32_t defaultValue)
{
    if (!v || !*v)
        return defaultValue;
    if (std::uint32_t plain; PlainDecimal(v, plain))
        return static_cast<std::int32_t>(plain);
    if (*v == '#') {
        if (std::uint32_t plain; PlainHex(v + 1, plain))
            return static_cast<std::int32_t>(plain);
        return static_cast<std::int32_t>(XmlParseUnsigned32(v + 1, 16));
    }
    return XmlParseSigned32(v);
}

// The usual value, up to nine plain decimal digits and nothing else, read directly; false for any other
// form, which the general rules read.
bool PlainDecimal(const char* v, std::uint32_t& out)
{
    std::uint32_t value = 0;
    int digits = 0;
    for (; *v >= '0' && *v <= '9'; ++v) {
        if (++digits > 9)
            return false;
        value = value * 10 + static_cast<std::uint32_t>(*v - '0');
    }
    if (digits == 0 || *v != '\0')
        return false;
    out = value;
    return true;
}

// The same for the text after "#": up to eight hexadecimal digits in either case and nothing else.
bool PlainHex(const char* v, std::uint32_t& out)
{
    std::uint32_t value = 0;
    int digits = 0;
    for (;; ++v) {
        const unsigned c = static_cast<unsigned char>(*v);
        unsigned digit;
        if (c - '0' <= 9)
            digit = c - '0';
        else if ((c | 0x20) - 'a' <= 5)
            digit = (c | 0x20) - 'a' + 10;
        else
            break;
        if (++digits > 8)
            return false;
        value = value << 4 | digit;
    }
    if (digits == 0 || *v != '\0')
        return false;
    out = value;
    return true;
}

std::uint32_t ValueULong(const char* v, std::uint32_t defaultValue)
{
    if (!v || !*v)
        return defaultValue;
    if (std::uint32_t plain; PlainDecimal(v, plain))
        return plain;
    if (*v == '#') {
        if (std::uint32_t plain; PlainHex(v + 1, plain))
            return plain;
        return XmlParseUnsigned32(v + 1, 16);
    }
    return XmlParseUnsigned32(v, 10);
}

double ValueDouble(const char* v, double defaultValue)
{
    if (!v || !*v)
        return defaultValue;
    return strtod_l(v, nullptr, GetCLocale());
}

// Text from the parser (UTF-8) in the ANSI code page.
std::string ToAnsi(std::string_view utf8)
{
    if (GetAnsiCodePage() == CP_UTF8)
        return std::string(utf8);
    return Utf8ToAnsi(utf8);
}

// Three lower-case letters as one number, and its slot in the month table below: the multiplier sends
// the twelve month names to twelve different slots.
constexpr std::uint32_t MonthKey(unsigned char a, unsigned char b, unsigned char c)
{
    return std::uint32_t{a} << 16 | std::uint32_t{b} << 8 | std::uint32_t{c};
}
constexpr std::uint32_t MonthSlot(std::uint32_t key) { return static_cast<std::uint32_t>(key * 0x2C4A3699u) >> 28; }

struct CMonthSlot {
    std::uint32_t key = 0;
    int month = 0;
};

constexpr std::array<CMonthSlot, 16> MonthTable()
{
    constexpr const char* names = "janfebmaraprmayjunjulaugsepoctnovdec";
    std::array<CMonthSlot, 16> table{};
    for (int m = 0; m < 12; ++m) {
        const auto at = [names](int i) { return static_cast<unsigned char>(names[i]); };
        const std::uint32_t key = MonthKey(at(3 * m), at(3 * m + 1), at(3 * m + 2));
        table[MonthSlot(key)] = {key, m + 1};
    }
    return table;
}

constexpr std::array<CMonthSlot, 16> kMonthTable = MonthTable();
static_assert([] {
    int filled = 0;
    for (const CMonthSlot& slot : kMonthTable)
        filled += slot.month != 0;
    return filled == 12;
}());

// The month of an English abbreviation in any case ("Jan", "JAN"), or 0, by one probe of the table.
int MonthFromAbbreviation(const char* p)
{
    // Setting bit 5 lowers ASCII letters; it cannot turn anything else into a lower-case month name.
    const auto lower = [p](int i) { return static_cast<unsigned char>(static_cast<unsigned char>(p[i]) | 0x20); };
    const std::uint32_t key = MonthKey(lower(0), lower(1), lower(2));
    const CMonthSlot& slot = kMonthTable[MonthSlot(key)];
    return slot.key == key ? slot.month : 0;
}

// Whether the bytes of w that mask selects are all decimal digits: each has the high nibble 3, and its
// low nibble plus 6 does not carry into the high one.
constexpr bool AllDigits(std::uint64_t w, std::uint64_t mask)
{
    const std::uint64_t high = mask & 0xF0F0F0F0F0F0F0F0ull;
    return (w & high) == (mask & 0x3030303030303030ull) &&
           (((w & mask & 0x0F0F0F0F0F0F0F0Full) + (mask & 0x0606060606060606ull)) & high) == 0;
}

// The digit in byte i of w.
constexpr int DigitAt(std::uint64_t w, int i) { return static_cast<int>((w >> (8 * i)) & 0x0F); }

// The writer's form "05 Jan 2007 09:30" or "05 Jan 2007 09:30:15", composed by the calendar itself.
bool ParseWriterDate(const char* v, COleDateTime& out)
{
    // 17 or 20 bytes; memchr stops at the first NUL, so nothing past the text is read.
    const void* nul = std::memchr(v, '\0', 21);
    if (!nul)
        return false;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(nul) - v);
    const bool seconds = length == 20;
    if (length != 17 && !seconds)
        return false;
    // "05 Jan 2" and "007 09:3" as two words, byte i of each at bits 8i; the separators and digits are
    // tested together, so a date either is in this form or goes to the general reading.
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, v, 8);
    std::memcpy(&b, v + 8, 8);
    constexpr std::uint64_t kDigitsA = 0xFF0000000000FFFFull, kSpacesA = 0x00FF000000FF0000ull;
    constexpr std::uint64_t kDigitsB = 0xFF00FFFF00FFFFFFull, kSeparatorsB = 0x00FF0000FF000000ull;
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
    if (!AllDigits(a, kDigitsA) || (a & kSpacesA) != 0x0020000000200000ull || !AllDigits(b, kDigitsB) ||
        (b & kSeparatorsB) != 0x003A000020000000ull || digit(v[16]) > 9)
        return false;
    int second = 0;
    if (seconds) {
        if (v[17] != ':' || digit(v[18]) > 9 || digit(v[19]) > 9)
            return false;
        second = static_cast<int>(digit(v[18]) * 10 + digit(v[19]));
    }
    const int month = MonthFromAbbreviation(v + 3);
    const int year = DigitAt(a, 7) * 1000 + DigitAt(b, 0) * 100 + DigitAt(b, 1) * 10 + DigitAt(b, 2);
    const int day = DigitAt(a, 0) * 10 + DigitAt(a, 1);
    const int hour = DigitAt(b, 4) * 10 + DigitAt(b, 5);
    const int minute = DigitAt(b, 7) * 10 + static_cast<int>(digit(v[16]));
    double value = 0.0;
    if (month == 0 || !OleCalendar::ComposeDateValue(year, month, day, hour, minute, second, value))
        return false;
    out = COleDateTime(value);
    return true;
}

COleDateTime ValueDate(const char* v, const COleDateTime& defaultValue)
{
    if (!v || !*v)
        return defaultValue;
    COleDateTime date;
    if (ParseWriterDate(v, date))
        return date;
    return ParseXmlDate(ToAnsi(v), defaultValue);
}

// All character data and CDATA of an element, joined (normally one text node), in the ANSI code page.
// out is reused from item to item, so reading a text allocates nothing once it is large enough.
void ElementText(const pugi::xml_node& element, std::string& out)
{
    out.clear();
    if (!element)
        return;
    const pugi::xml_node first = element.first_child();
    if (!first)
        return;
    if (!first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
        out += first.value();
    } else {
        pugi::xml_node cur = first;
        while (cur) {
            if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata)
                out += cur.value();
            if (cur.first_child()) {
                cur = cur.first_child();
                continue;
            }
            while (cur && cur != element && !cur.next_sibling())
                cur = cur.parent();
            if (!cur || cur == element)
                break;
            cur = cur.next_sibling();
        }
    }
    if (GetAnsiCodePage() != CP_UTF8)
        out = Utf8ToAnsi(out);
}

// Line breaks come from the parser as LF; the model keeps CR LF. A text that already holds a CR LF (from
// character references) is taken as it is. spare is a reusable buffer.
void ToCrLf(std::string& text, std::string& spare)
{
    std::size_t lf = text.find('\n');
    if (lf == std::string::npos || text.find("\r\n") != std::string::npos)
        return;
    spare.clear();
    std::size_t from = 0;
    while (lf != std::string::npos) {
        spare.append(text, from, lf - from);
        spare += "\r\n";
        from = lf + 1;
        lf = text.find('\n', from);
    }
    spare.append(text, from, std::string::npos);
    text.swap(spare);
}

// The text of an item's text or note element as the model keeps it: in the ANSI code page, its line
// breaks CR LF (ToCrLf). The usual case, one run of UTF-8 character data (that holds no CR of its own
// where it breaks lines), is copied once into a string of its final size. Each call into the parser's library costs about as much as a short text,
// so the usual case asks it as little as it can (an empty node answers every question with "none").
void ItemText(const pugi::xml_node& element, std::string& out, std::string& spare, bool utf8)
{
    out.clear();
    const pugi::xml_node first = element.first_child();
    if (utf8 && first.type() == pugi::node_pcdata && !first.next_sibling()) {
        const char* text = first.value();
        const std::size_t length = std::strlen(text);
        const char* end = text + length;
        const char* lf = static_cast<const char*>(std::memchr(text, '\n', length));
        // Without a line break the text is kept as it is, whatever CRs it holds.
        if (!lf) {
            out.assign(text, length);
            return;
        }
        // A text with a CR of its own goes the general way below.
        if (!std::memchr(text, '\r', length)) {
            std::size_t breaks = 0;
            for (const char* p = lf; p; p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<std::size_t>(end - p - 1))))
                ++breaks;
            out.reserve(length + breaks);
            const char* from = text;
            for (; lf; lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)))) {
                out.append(from, lf);
                out += "\r\n";
                from = lf + 1;
            }
            out.append(from, end);
            return;
        }
    }
    ElementText(element, out);
    ToCrLf(out, spare);
}

// Names compared in place: most differ in their first byte.
inline bool NameIs(const char* name, const char* literal)
{
    for (; *name == *literal; ++name, ++literal)
        if (!*name)
            return true;
    return false;
}

// The same for a name whose first byte is known to match: the literal's length is known, and a shorter
// name stops the comparison at its NUL, so nothing past it is read.
template <std::size_t N>
inline bool RestIs(const char* name, const char (&literal)[N])
{
    for (std::size_t i = 1; i + 1 < N; ++i)
        if (name[i] != literal[i])
            return false;
    return name[N - 1] == '\0';
}

// A category name as a slot keeps it: cut to the slot's length on a character boundary, so that every
// item naming a long category (a Windows-1252 name can grow in UTF-8) finds the one slot it went to.
std::string SlotName(const COutline& o, const std::string& name)
{
    const auto limit = static_cast<std::size_t>(o.items.GetCategories().GetMaxNameLength());
    return name.size() <= limit ? name : CutOnCharBoundary(name, limit);
}

bool IsPugiElementNamed(const pugi::xml_node& n, const char* name)
{
    return n.type() == pugi::node_element && NameIs(n.name(), name);
}

pugi::xml_node ChildElement(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (IsPugiElementNamed(c, name))
            return c;
    return {};
}

// Copied where an empty node is needed: a copy is inline, the library's constructor is a call.
const pugi::xml_node kNoNode;

// The attributes of an item element, each found once.
struct ItemAttributes {
    const char* id = nullptr;
    const char* type = nullptr;
    const char* category = nullptr;
    const char* priority = nullptr;
    const char* naParent = nullptr;
    const char* custom1 = nullptr;
    const char* percentComplete = nullptr;
    const char* createDate = nullptr;
    const char* startDate = nullptr;
    const char* dueDate = nullptr;
    const char* completedDate = nullptr;
    const char* contact = nullptr;
    const char* collapsed = nullptr;
    const char* posHint = nullptr;
    const char* modified = nullptr;
    const char* lastModified = nullptr;

    explicit ItemAttributes(const pugi::xml_node& item)
    {
        // An attribute has a name; the empty attribute past the last one answers "".
        for (pugi::xml_attribute a = item.first_attribute();; a = a.next_attribute()) {
            const char* name = a.name();
            // The candidate is told by its first letters, so each attribute costs one comparison. The
            // first attribute of a name counts, as in a lookup by name.
            const auto take = [&](const char*& field, const auto& fieldName) {
                if (!field && RestIs(name, fieldName))
                    field = a.value();
            };
            switch (name[0]) {
            case '\0':
                return;
            case 'c':
                switch (name[1]) {
                case 'a':
                    take(category, "category");
                    break;
                case 'u':
                    take(custom1, "custom1");
                    break;
                case 'r':
                    take(createDate, "create-date");
                    break;
                case 'o':
                    if (name[2] == 'm')
                        take(completedDate, "completed-date");
                    else if (name[2] == 'n')
                        take(contact, "contact");
                    else if (name[2] == 'l')
                        take(collapsed, "collapsed");
                    break;
                default:
                    break;
                }
                break;
            case 'd':
                take(dueDate, "due-date");
                break;
            case 'i':
                take(id, "id");
                break;
            case 'l':
                take(lastModified, "last-modified");
                break;
            case 'm':
                take(modified, "modified");
                break;
            case 'n':
                take(naParent, "na-parent");
                break;
            case 'p':
                if (name[1] == 'r')
                    take(priority, "priority");
                else if (name[1] == 'e')
                    take(percentComplete, "percent-complete");
                else if (name[1] == 'o')
                    take(posHint, "pos-hint");
                break;
            case 's':
                take(startDate, "start-date");
                break;
            case 't':
                take(type, "type");
                break;
            default:
                break;
            }
        }
    }
};

// The custom value in hundredths as the item's setter rounds it: half away from zero, within 32 bits.
std::int32_t CustomHundredths(double value);

// The custom attribute in hundredths. The writer's form (an optional minus, digits, at most two decimals)
// is read exactly; anything else goes through the general number reading and the setter's rounding.
std::int32_t CustomValue(const char* v)
{
    if (!v || !*v)
        return 0;
    const char* p = v;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::int64_t whole = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits)
        whole = whole * 10 + (*p - '0');
    int fraction = 0, decimals = 0;
    if (digits > 0 && *p == '.') {
        for (++p; *p >= '0' && *p <= '9' && decimals < 3; ++p, ++decimals)
            fraction = fraction * 10 + (*p - '0');
    }
    if (digits > 0 && digits < 10 && decimals <= 2 && *p == '\0') {
        const std::int64_t hundredths = whole * 100 + (decimals == 1 ? fraction * 10 : fraction);
        const std::int64_t signed_ = negative ? -hundredths : hundredths;
        if (signed_ >= std::numeric_limits<std::int32_t>::min() && signed_ <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(signed_);
    }
    return CustomHundredths(ValueDouble(v, 0.0));
}

std::int32_t CustomHundredths(double value)
{
    double product = value * 100.0;
    if (std::isnan(product))
        product = 0.0;
    product = std::trunc(product > 0.0 ? product + 0.5 : product - 0.5);
    product = std::clamp<double>(product, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(product);
}

// ---- error texts ---------------------------------------------------------------------------------

// The text of a 1-based line of the file, in the ANSI code page, cut to a readable length, with its control
// characters shown as escapes.
std::string SourceLine(std::string_view bytes, int line)
{
    if (line <= 0)
        return {};
    unsigned codePage = CP_UTF8;
    std::string converted;
    auto b = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0)) {
        converted = ConvertCodePage(bytes.substr(b(0) == 0xFF ? 2 : 0), 1200, CP_UTF8);
        bytes = converted;
    } else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<')) {
        converted = ConvertCodePage(bytes.substr(b(0) == 0xFE ? 2 : 0), 1201, CP_UTF8);
        bytes = converted;
    } else {
        if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
            bytes.remove_prefix(3);
        const unsigned declared = CodePageFromEncodingName(DeclaredXmlEncoding(bytes));
        if (declared != 0 && declared != 1200 && declared != 1201)
            codePage = declared;
    }
    const std::string_view text = NthLine(bytes, line);
    constexpr std::size_t kMaxShown = 200;
    const bool cut = text.size() > kMaxShown;
    std::string shown = CutOnCharBoundary(text, kMaxShown, codePage);
    shown = EscapeControlChars(ConvertCodePage(shown, codePage, GetAnsiCodePage()));
    if (cut)
        shown += "...";
    return shown;
}

// The 1-based line of an entity declaration in the document type declaration before the root element,
// or 0 when there is none. Such a file is refused: its entities are never expanded (no DTD and no
// external entity is ever processed), so its text could not be read as written.
int EntityDeclarationLine(std::string_view bytes)
{
    std::size_t p = 0;
    while (true) {
        p = bytes.find('<', p);
        if (p == std::string_view::npos || p + 1 >= bytes.size())
            return 0;
        const std::string_view rest = bytes.substr(p);
        std::size_t end;
        if (rest.substr(0, 2) == "<?") {
            end = bytes.find("?>", p);
        } else if (rest.substr(0, 4) == "<!--") {
            end = bytes.find("-->", p);
        } else if (rest.substr(0, 9) == "<!DOCTYPE") {
            // The internal subset, between "[" and "]", holds the declarations.
            std::size_t open = std::string_view::npos;
            char quote = 0;
            for (std::size_t i = p + 9; i < bytes.size(); ++i) {
                const char c = bytes[i];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    open = i;
                    break;
                } else if (c == '>') {
                    break;
                }
            }
            if (open == std::string_view::npos)
                return 0;
            const std::size_t close = bytes.find(']', open);
            const std::size_t entity = bytes.substr(0, close).find("<!ENTITY", open);
            if (entity == std::string_view::npos)
                return 0;
            return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(entity), '\n'));
        } else {
            return 0;  // the root element: the prolog is over
        }
        if (end == std::string_view::npos)
            return 0;
        p = end;
    }
}

// The format number the file's first four bytes give (little-endian), as the loader of older files reads
// it; every XML file gives 256 or more.
std::uint32_t FormatNumberOf(std::string_view bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return std::max<std::uint32_t>(v, 256);
}

}  // namespace

CXMLImporter::CXMLImporter(COutline* outline) : outline(outline) {}

CXMLImporter::~CXMLImporter() = default;

int CXMLImporter::ImportFile(const std::string& path, bool* isNative)
{
    if (isNative)
        *isNative = false;
    errorText.clear();
    errorLine = 0;
    CXmlSource source;
    std::string reason;
    if (!source.ReadFile(path, &reason)) {
        errorText = path + "\r\n" + reason;
        return kParseError;
    }
    return Import(source.GetBytes(), &source, path, isNative);
}

int CXMLImporter::ImportBytes(std::string_view bytes, const std::string& fileName, bool* isNative)
{
    if (isNative)
        *isNative = false;
    errorText.clear();
    errorLine = 0;
    return Import(bytes, nullptr, fileName, isNative);
}

int CXMLImporter::ImportSource(CXmlSource& source, const std::string& fileName, bool* isNative)
{
    if (isNative)
        *isNative = false;
    errorText.clear();
    errorLine = 0;
    return Import(source.GetBytes(), &source, fileName, isNative);
}

int CXMLImporter::Import(std::string_view bytes, CXmlSource* source, const std::string& fileName, bool* isNative)
{
    version.clear();
    inputSize = bytes.size();
    // Taken before the parse, which may work in the bytes' own memory.
    const std::uint32_t format = FormatNumberOf(bytes);
    try {
        if (const int line = EntityDeclarationLine(bytes)) {
            SetParseError(bytes, fileName, line, LoadString(kIdsEntityDeclaration));
            return kParseError;
        }
        CXmlDocument document;
        CXmlParseError error;
        const bool parsed = source ? document.LoadSource(*source, &error, fileName) : document.LoadBytes(bytes, &error, fileName);
        if (!parsed) {
            SetParseError(source ? source->GetBytes() : bytes, fileName, error.line, error.reason);
            return kParseError;
        }
        bytes = {};
        // The readers fill a scratch outline that starts with the target's settings; the target takes it
        // over only after a complete read.
        COutline scratch;
        CopyOutlineSettings(scratch, *outline);
        bool native = false;
        const int result = Dispatch(document, scratch, &native);
        if (result != kImported)
            return result;
        scratch.ValidateAfterLoad(format);
        SwapOutlines(*outline, scratch);
        if (isNative)
            *isNative = native;
        return kImported;
    } catch (const std::exception& e) {
        errorText = fileName.empty() ? std::string(e.what()) : fileName + "\r\n" + e.what();
        return kException;
    }
}

int CXMLImporter::Dispatch(const CXmlDocument& document, COutline& target, bool* isNative)
{
    const CXmlNode root = CXmlNode::Root(document);
    const std::string rootName = root.GetName();
    if (rootName == "tarvik-outline") {
        ReadNativeRoot(target, document);
        *isNative = true;
        return kImported;
    }
    DialectResult (*reader)(COutline&, const CXmlNode&) = nullptr;
    if (rootName == "ShadowPlanFile")
        reader = ImportShadowPlan;
    else if (rootName == "opml")
        reader = ImportOpml;
    else if (rootName == "map")
        reader = ImportFreeMind;
    else if (rootName == "ap:Map")
        reader = ImportMindManager;
    if (reader && reader(target, root) == DialectResult::imported)
        return kImported;
    errorText = FormatStringId(reader ? kIdsUnsupportedDialect : kIdsUnknownRoot, EscapeControlChars(rootName).c_str());
    return kUnknownRoot;
}

void CXMLImporter::SetParseError(std::string_view bytes, const std::string& fileName, int line,
                                 const std::string& reason)
{
    errorLine = line;
    errorText.clear();
    if (!fileName.empty())
        errorText = fileName + "\r\n";
    errorText += reason + "\r\n";
    if (line > 0) {
        errorText += "Line #" + std::to_string(line) + "\r\n";
        errorText += SourceLine(bytes, line);
    }
}

// ---- the native file ------------------------------------------------------------------------------

void CXMLImporter::ReadNativeRoot(COutline& o, const CXmlDocument& document)
{
    zoomItemId = 0;
    currentItemId = 0xFFFFFFFFu;
    cursorPosition = -1;
    deletedItemIds.clear();

    o.ResetContent();
    CCategoryList& categories = o.items.GetCategories();
    categories.SetName(1, std::string(), true);
    categories.SetName(2, std::string(), true);

    const CXmlNode root = CXmlNode::Root(document);
    // Files of every version are read the same way.
    version = root.GetAttribute("version");
    const CXmlNode head = root.SelectNode("head");
    if (head.IsValid())
        ReadHead(o, head);
    const pugi::xml_node items = ChildElement(document.GetImpl()->document_element(), "items");
    if (items)
        ReadItems(o, items);

    const int current = o.items.FindIndexById(currentItemId);
    if (current != -1)
        o.currentItem = current;
    o.cursor = cursorPosition;
    if (zoomItemId != 0)
        o.zoomItem = o.items.FindIndexById(static_cast<std::uint32_t>(zoomItemId));
    o.SetKnownItemIds(deletedItemIds);
}

void CXMLImporter::ReadHead(COutline& o, const CXmlNode& head)
{
    o.SetOutlineCategory(head.GetAttribute("category"));
    o.outlineId = static_cast<std::uint32_t>(head.GetAttributeInt("outline-id", 0));
    // Room for the items the head announces, but never more than the file could hold: an item element
    // takes at least "<item/>".
    const std::int32_t announced = head.GetAttributeInt("item-count", 0);
    if (announced > 0)
        o.ReserveItems(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(announced), inputSize / 7)));

    if (CXmlNode n = head.SelectNode("categories"); n.IsValid())
        ReadCategories(o, n);
    if (CXmlNode n = head.SelectNode("item-defaults"); n.IsValid())
        ReadItemDefaults(o, n);
    if (CXmlNode n = head.SelectNode("display"); n.IsValid())
        ReadDisplay(o, n);
    if (CXmlNode n = head.SelectNode("filters"); n.IsValid())
        ReadFilters(o, n);
    if (CXmlNode n = head.SelectNode("sync-info"); n.IsValid())
        ReadSyncInfo(o, n);
    if (CXmlNode n = head.SelectNode("rollup"); n.IsValid())
        ReadRollup(o, n);
}

void CXMLImporter::ReadCategories(COutline& o, const CXmlNode& categories)
{
    CCategoryList& list = o.items.GetCategories();
    for (CXmlNode c = categories.GetFirstChild(); c.IsValid(); c.MoveToNextSibling()) {
        const std::string name = c.GetAttribute("name");
        const std::int32_t id = c.GetAttributeInt("id", 0);
        const bool modified = c.GetAttributeInt("modified", 0) != 0;
        if (id >= 0 && static_cast<unsigned>(id) < list.GetMaxCount())
            list.SetName(id, name, modified);
    }
}

void CXMLImporter::ReadItemDefaults(COutline& o, const CXmlNode& d)
{
    auto read = [&d](const char* name, const XmlEnumEntry* table, std::uint32_t current) {
        return static_cast<std::uint32_t>(XmlNameToEnum(table, d.GetAttribute(name), static_cast<std::int32_t>(current)));
    };
    o.defaultType = read("type", g_xmlDefaultType, o.defaultType);
    o.defaultCategory = read("category", g_xmlDefaultCategory, o.defaultCategory);
    o.defaultPriority = read("priority", g_xmlDefaultPriority, o.defaultPriority);
    o.defaultKeywords = read("keywords", g_xmlDefaultKeywords, o.defaultKeywords);
    o.defaultStartDate = read("start-date", g_xmlDefaultStartDate, o.defaultStartDate);
    o.defaultDueDate = read("due-date", g_xmlDefaultDueDate, o.defaultDueDate);
    o.autoTodoLink = d.GetAttributeInt("auto-todo-link", 0) != 0;
}

void CXMLImporter::ReadDisplay(COutline& o, const CXmlNode& display)
{
    // A display element without views still resets them to the one default view.
    o.viewDefs.ReadXml(display.SelectNode("views"));
    if (CXmlNode n = display.SelectNode("columns"); n.IsValid())
        ReadLegacyColumns(o, n);
    if (CXmlNode n = display.SelectNode("custom-labels"); n.IsValid())
        ReadCustomLabels(o, n);
    if (CXmlNode n = display.SelectNode("item-text-color"); n.IsValid())
        ReadItemTextColor(o, n);
    if (CXmlNode n = display.SelectNode("category-icons"); n.IsValid())
        ReadCategoryIcons(o, n);

    o.SetShowCompletionStatus(display.GetAttributeInt("show-completion-status", 0) != 0);
    o.SetShowPriority(display.GetAttributeInt("show-priority", 0) != 0);
    o.showSelectionGutter = display.GetAttributeInt("show-selection-gutter", 1) != 0;
    o.numbersHidden = display.GetAttributeInt("show-numbers", 1) == 0;
    o.fullNumberTo = static_cast<std::uint32_t>(display.GetAttributeInt("full-number-to", 1) - 1);
    o.notePanePercent = static_cast<std::uint32_t>(display.GetAttributeInt("note-pane-percent", 20));
    currentItemId = display.GetAttributeULong("current-item", 0xFFFFFFFFu);
    cursorPosition = display.GetAttributeInt("cursor", -1);
    zoomItemId = display.GetAttributeInt("zoom-on", 0);

    const std::string numbering = display.GetAttribute("numbering");
    if (!numbering.empty()) {
        for (std::size_t level = 0; level < 8; ++level) {
            const std::size_t at = level * 2;
            std::int32_t style = 0;
            if (at < numbering.size())
                style = XmlNameToEnum(g_xmlNumberingStyle, std::string_view(numbering).substr(at, 2), 0);
            o.numberingStyles[level] = static_cast<std::uint8_t>(style);
        }
    }
}

void CXMLImporter::ReadLegacyColumns(COutline& o, const CXmlNode& columns)
{
    OutlineColumnLayout layout;
    for (CXmlNode c = columns.GetFirstChild(); c.IsValid() && layout.count < kMaxOutlineColumns; c.MoveToNextSibling()) {
        OutlineColumn& column = layout.columns[layout.count++];
        column.id = static_cast<std::uint8_t>(XmlNameToEnum(g_xmlColumnKind, c.GetAttribute("name"), 0));
        column.width = static_cast<std::uint16_t>(c.GetAttributeInt("width", 0));
    }
    o.viewDefs.ResetToDefault(layout);
}

void CXMLImporter::ReadCustomLabels(COutline& o, const CXmlNode& labels)
{
    const CXmlNode label = labels.GetFirstChild();
    if (label.IsValid())
        o.SetCustomLabel(label.GetAttribute("name"), label.GetAttributeInt("modified", 0) != 0);
}

void CXMLImporter::ReadItemTextColor(COutline& o, const CXmlNode& colors)
{
    const auto colorBy = static_cast<std::uint32_t>(
        XmlNameToEnum(g_xmlColorBy, colors.GetAttribute("current-color-set"), static_cast<std::int32_t>(o.colorBy)));
    if (colorBy != o.colorBy) {
        o.colorBy = colorBy;
        o.textColorsModified = true;
    }
    // Written red first; the platform colour keeps red in the low byte.
    const auto rgb = static_cast<std::uint32_t>(colors.GetAttributeInt("completed", 12632256));
    const std::uint32_t completed = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    o.SetCompletedColor(colors.GetAttributeInt("color-completed", 0) != 0, completed);
    o.textColorsModified = colors.GetAttributeInt("modified", 0) != 0;

    for (CXmlNode set = colors.GetFirstChild(); set.IsValid(); set.MoveToNextSibling()) {
        CColorSet* target = o.colorSets.GetSetForColorBy(XmlNameToEnum(g_xmlColorBy, set.GetAttribute("color-by"), 0));
        if (!target)
            continue;
        target->SetGeneration(static_cast<std::uint32_t>(set.GetAttributeInt("generation", 0)));
        for (CXmlNode color = set.GetFirstChild(); color.IsValid(); color.MoveToNextSibling())
            target->SetColor(color.GetAttributeInt("index", 0), static_cast<std::uint32_t>(color.GetAttributeInt("rgb", 0)));
    }
}

void CXMLImporter::ReadCategoryIcons(COutline& o, const CXmlNode& icons)
{
    for (CXmlNode icon = icons.GetFirstChild(); icon.IsValid(); icon.MoveToNextSibling()) {
        const int slot = o.items.FindOrAddCategory(SlotName(o, icon.GetAttribute("name")));
        o.items.SetCategoryIcon(slot, icon.GetAttributeInt("id", 0), icon.GetAttributeInt("modified", 0) != 0);
    }
}

void CXMLImporter::ReadFilters(COutline& o, const CXmlNode& filters)
{
    // Sorted once at the end: one sort per filter made a file of thousands of filters take minutes.
    std::vector<CItemFilter> read;
    for (CXmlNode element = filters.GetFirstChild(); element.IsValid(); element.MoveToNextSibling()) {
        CItemFilter& filter = read.emplace_back();
        if (!filter.ReadXml(element, o.items.GetCategories()))
            throw std::runtime_error(
                FormatStringId(kIdsFilterWithoutConditions, EscapeControlChars(element.GetAttribute("name")).c_str()));
    }
    o.filters.AddFilters(std::move(read));
    const std::string active = filters.GetAttribute("active");
    if (!active.empty())
        o.SelectFilterByName(active);
}

void CXMLImporter::ReadSyncInfo(COutline& o, const CXmlNode& syncInfo)
{
    o.syncGeneration = static_cast<std::uint32_t>(syncInfo.GetAttributeInt("generation", 0));
    o.syncModified = syncInfo.GetAttributeInt("modified", 0) != 0;
    o.linksModified = syncInfo.GetAttributeInt("links-modified", 0) != 0;
    o.categoryModified = syncInfo.GetAttributeInt("category-modified", 0) != 0;
    if (CXmlNode items = syncInfo.SelectNode("deleted-items"); items.IsValid()) {
        deletedItemIds.clear();
        for (CXmlNode item = items.GetFirstChild(); item.IsValid(); item.MoveToNextSibling())
            deletedItemIds.insert(item.GetAttributeULong("id", 0));
    }
    if (CXmlNode links = syncInfo.SelectNode("deleted-links"); links.IsValid())
        for (CXmlNode link = links.GetFirstChild(); link.IsValid(); link.MoveToNextSibling())
            o.deletedLinks.MarkLink(static_cast<std::uint32_t>(link.GetAttributeInt("id", 0)), true);
}

void CXMLImporter::ReadRollup(COutline& o, const CXmlNode& rollup)
{
    o.SetRollupStatus(rollup.GetAttributeInt("status", o.rollupStatus ? 1 : 0) != 0);
    o.SetRollupStatusModified(rollup.GetAttributeInt("status-modified", 0) != 0);
    o.SetRollupDates(rollup.GetAttributeInt("dates", o.rollupDates ? 1 : 0) != 0);
    o.SetRollupDatesModified(rollup.GetAttributeInt("dates-modified", 0) != 0);

    OutlineRollupCustom custom{0, 0, 0, 0};
    const CXmlNode c = rollup.SelectNode("rollup-custom");
    if (c.IsValid()) {
        custom.enabled = c.GetAttributeInt("enable", 0) != 0;
        custom.operation = static_cast<std::uint8_t>(XmlNameToEnum(g_xmlRollupOperation, c.GetAttribute("operation"), 0));
        custom.include = static_cast<std::uint8_t>(XmlNameToEnum(g_xmlRollupInclude, c.GetAttribute("include"), 0));
        custom.modified = c.GetAttributeInt("modified", 0) != 0;
        if (c.GetAttributeInt("weighted", 0) != 0)
            custom.include = custom.include == 1 ? 3 : 4;
    }
    o.SetRollupCustom(custom);
}

void CXMLImporter::ReadItems(COutline& o, const pugi::xml_node& itemsElement)
{
    // Ids for items that carry none, issued as the outline's new-id rule would issue them one after the
    // other, without rescanning the list or asking the clock for each.
    std::uint32_t highestId = std::max(o.items.GetMaxId(), o.knownIds.GetMaxId());
    const auto clockId = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) - COutline::kItemIdEpoch);
    const bool utf8 = GetAnsiCodePage() == CP_UTF8;

    // Category slots by the attribute's text as the file holds it: an outline has few categories and
    // many items naming them.
    std::vector<std::pair<std::string, int>> categorySlots;
    auto categorySlot = [&](const char* name) {
        for (const auto& [text, slot] : categorySlots)
            if (NameIs(name, text.c_str()))
                return slot;
        const int slot = o.items.FindOrAddCategory(SlotName(o, ToAnsi(name)));
        categorySlots.emplace_back(name, slot);
        return slot;
    };

    // The nesting is walked with an explicit stack, so a deeply nested file cannot exhaust the call stack.
    struct Frame {
        pugi::xml_node next;
        std::uint32_t depth;
        pugi::xml_node read;  // the item read last at this depth, its branch not yet done
    };
    // An item's element leaves the document as soon as its branch is read. The parse made the elements in
    // file order, so the document's memory comes free a page at a time as the reading goes on, and the
    // items' texts take those pages rather than memory the process has never touched.
    // A small document's pages are few and soon reused, so it is left whole: freeing costs time there.
    constexpr std::size_t kFreeAsReadFrom = 8192;
    bool freeAsRead = false;
    const auto drop = [&freeAsRead](pugi::xml_node& element) {
        if (element && freeAsRead)
            element.parent().remove_child(element);
        element = pugi::xml_node();
    };
    std::vector<Frame> stack;
    stack.push_back({itemsElement.first_child(), 0, {}});
    std::string spare;
    // Collapsed ids go into their set at the end, in order, rather than by a tree search each.
    std::vector<std::uint32_t> collapsed;
    // The items join the outline in one run at the end (one id-index merge, whatever the order of their
    // ids); until then they belong to the run, which has the room the head announced.
    std::vector<std::unique_ptr<COutlineItem>> run;
    run.reserve(o.items.capacity() - o.items.size());
    freeAsRead = run.capacity() >= kFreeAsReadFrom;
    const int firstPosition = o.GetItemCount();
    while (!stack.empty()) {
        // The next item element among the siblings. Character data has no name, nor has the empty node
        // past the last sibling.
        pugi::xml_node node = stack.back().next;
        bool found = false;
        for (;; node = node.next_sibling()) {
            const char* name = node.name();
            if (name[0] == 'i' && RestIs(name, "item") && node.type() == pugi::node_element) {
                found = true;
                break;
            }
            if (!*name && !node)
                break;
        }
        drop(stack.back().read);
        if (!found) {
            stack.pop_back();
            continue;
        }
        stack.back().next = node.next_sibling();
        stack.back().read = node;
        const std::uint32_t depth = stack.back().depth;

        const ItemAttributes a(node);
        pugi::xml_node textElement = kNoNode, noteElement = kNoNode, keywords = kNoNode, link = kNoNode;
        pugi::xml_node children = kNoNode;
        bool hasText = false, hasNote = false, hasKeywords = false, hasLink = false, hasChildren = false;
        // The first element of each name counts.
        const auto take = [](const pugi::xml_node& c, pugi::xml_node& element, bool& has) {
            if (!has && c.type() == pugi::node_element) {
                element = c;
                has = true;
            }
        };
        for (pugi::xml_node c = node.first_child();; c = c.next_sibling()) {
            const char* name = c.name();
            switch (name[0]) {
            case '\0':
                break;
            case 't':
                if (RestIs(name, "text"))
                    take(c, textElement, hasText);
                continue;
            case 'n':
                if (RestIs(name, "note"))
                    take(c, noteElement, hasNote);
                continue;
            case 'k':
                if (RestIs(name, "keywords"))
                    take(c, keywords, hasKeywords);
                continue;
            case 'l':
                if (RestIs(name, "link"))
                    take(c, link, hasLink);
                continue;
            case 'i':
                if (RestIs(name, "items"))
                    take(c, children, hasChildren);
                continue;
            default:
                continue;
            }
            // Character data between the elements, or the end.
            if (!c)
                break;
        }

        // A new item as the reader makes it: new, not deleted, reserved values and completed date 0,
        // category 0, its level the nesting depth (30 and deeper stored as 0, as the level setter does).
        // The fields go straight into the item: each setter would stamp its field with the current time,
        // and the file's mask and last-modified date replace those marks anyway.
        COutlineItem::CStoredFields v;
        v.newFlag = 1;
        v.level = depth >= kMaxLevels ? 0 : depth;
        v.position = firstPosition + static_cast<int>(run.size());
        if (hasText)
            ItemText(textElement, v.text, spare, utf8);
        if (hasNote)
            ItemText(noteElement, v.note, spare, utf8);
        v.id = ValueULong(a.id, 0);
        v.type = XmlNameToEnum(g_xmlItemType, a.type ? a.type : "", 0);
        if (a.category && *a.category)
            v.category = categorySlot(a.category);
        v.priority = ValueInt(a.priority, 0);
        v.nextActionParent = ValueInt(a.naParent, 0) != 0;
        v.custom1 = CustomValue(a.custom1);
        v.percentComplete = ValueInt(a.percentComplete, 0);
        v.createDate = ValueDate(a.createDate, COleDateTime(0.0));
        v.startDate = ValueDate(a.startDate, COleDateTime(0.0));
        v.dueDate = ValueDate(a.dueDate, COleDateTime(0.0));
        if (a.completedDate && *a.completedDate)
            v.completedDate = ValueDate(a.completedDate, COleDateTime(0.0));
        if (a.contact)
            v.contact = utf8 ? std::string(a.contact) : ToAnsi(a.contact);
        if (hasKeywords) {
            bool first = true;
            for (pugi::xml_node k = keywords.first_child(); k; k = k.next_sibling()) {
                if (!IsPugiElementNamed(k, "keyword"))
                    continue;
                if (!first)
                    v.keywords += '|';
                v.keywords += k.attribute("name").value();
                first = false;
            }
            if (!utf8)
                v.keywords = ToAnsi(v.keywords);
        }
        if (hasLink) {
            // The kind goes into the top byte; an id wider than 24 bits must not overwrite it.
            const auto linkId = static_cast<std::uint32_t>(ValueInt(link.attribute("id").value(), 0)) & 0xFFFFFFu;
            const auto kind = static_cast<std::uint32_t>(XmlNameToEnum(g_xmlLinkKind, link.attribute("type").value(), 0));
            v.link = linkId | kind;
        }
        v.posHint = ValueULong(a.posHint, 0);
        if (v.id == 0)
            v.id = clockId > highestId ? clockId + 1 : highestId + 1;
        if (static_cast<std::int32_t>(v.id) >= 0)
            highestId = std::max(highestId, v.id);
        v.modifiedMask = ValueULong(a.modified, 0);
        v.lastModified = ValueDate(a.lastModified, v.createDate);

        // Default-initialised: every member has its initialiser, so the item is not zeroed first.
        std::unique_ptr<COutlineItem> item(new COutlineItem);
        item->StoreFields(std::move(v));
        if (ValueInt(a.collapsed, 0) != 0)
            collapsed.push_back(item->GetId());
        run.push_back(std::move(item));

        if (hasChildren)
            stack.push_back({children.first_child(), depth + 1, {}});
    }
    o.items.AppendItems(run);
    if (!std::is_sorted(collapsed.begin(), collapsed.end()))
        std::sort(collapsed.begin(), collapsed.end());
    for (std::uint32_t id : collapsed)
        o.collapsedIds.insert(o.collapsedIds.end(), id);
}
