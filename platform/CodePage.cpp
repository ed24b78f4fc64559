/*
 * Converts text between code pages by way of code points: Decode turns bytes into UTF-32 and
 * Encode turns that into the target, and the public conversions are thin pairings of the two.
 * UTF-8 and UTF-16 are handled by hand, while other code pages go through iconv descriptors that
 * are cached per thread. A single process-wide ANSI code page is kept in an atomic and set from
 * the user's locale at start. The remaining functions map encoding names to code page numbers and
 * find character boundaries, so that text can be cut without splitting a character.
 */
#include "CodePage.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace {

// Atomic because one thread may set it while others read it. No other data is published along with
// it, so relaxed access is enough.
std::atomic<unsigned> g_ansiCodePage{CP_UTF8};

constexpr unsigned CP_UTF16LE = 1200;
constexpr unsigned CP_UTF16BE = 1201;
constexpr char32_t kReplacement = 0xFFFD;

struct CodePageName {
    unsigned codePage;
    const char* iconvName;
};

// A number missing here has no converter, and Decode and Encode then keep only the ASCII part of
// the text. The UTF-8 and UTF-16 rows serve name lookups; those two are converted here without
// iconv.
const CodePageName kCodePages[] = {
    {65001, "UTF-8"},        {1200, "UTF-16LE"},      {1201, "UTF-16BE"},     {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},     {437, "CP437"},          {850, "CP850"},         {852, "CP852"},
    {866, "CP866"},          {874, "CP874"},          {932, "CP932"},         {936, "CP936"},
    {949, "CP949"},          {950, "CP950"},          {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},        {1253, "CP1253"},        {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},        {1257, "CP1257"},        {1258, "CP1258"},       {10000, "MACINTOSH"},
    {20127, "ASCII"},        {20866, "KOI8-R"},       {21866, "KOI8-U"},      {20932, "EUC-JP"},
    {50220, "ISO-2022-JP"},  {51932, "EUC-JP"},       {51949, "EUC-KR"},      {54936, "GB18030"},
    {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
};

// Encoding names as XML declarations spell them, compared after dropping case, '-', '_' and blanks.
struct EncodingAlias {
    const char* name;
    unsigned codePage;
};

// Keys have to be stored already folded, because the lookup folds only the caller's name.
// "iso885911" must be listed, since the numeric rule for ISO 8859 does not accept part 11.
const EncodingAlias kAliases[] = {
    {"utf8", 65001},        {"utf16", 1200},        {"utf16le", 1200},      {"ucs2", 1200},
    {"unicode", 1200},      {"utf16be", 1201},      {"unicodefffe", 1201},  {"windows874", 874},
    {"cp874", 874},         {"tis620", 874},        {"iso885911", 874},     {"shiftjis", 932},
    {"sjis", 932},          {"xsjis", 932},         {"mskanji", 932},       {"cp932", 932},
    {"windows31j", 932},    {"csshiftjis", 932},    {"windows932", 932},    {"gb2312", 936},
    {"gbk", 936},           {"cp936", 936},         {"xgbk", 936},          {"euccn", 936},
    {"csgb2312", 936},      {"windows936", 936},    {"gb18030", 54936},     {"euckr", 949},
    {"ksc56011987", 949},   {"ksc5601", 949},       {"cp949", 949},         {"uhc", 949},
    {"windows949", 949},    {"big5", 950},          {"cp950", 950},         {"csbig5", 950},
    {"xxbig5", 950},        {"windows950", 950},    {"latin1", 28591},      {"l1", 28591},
    {"latin2", 28592},      {"latin9", 28605},      {"usascii", 20127},     {"ascii", 20127},
    {"ibm437", 437},        {"cp437", 437},         {"ibm850", 850},        {"cp850", 850},
    {"ibm852", 852},        {"cp852", 852},         {"ibm866", 866},        {"cp866", 866},
    {"koi8r", 20866},       {"koi8u", 21866},       {"eucjp", 20932},       {"iso2022jp", 50220},
    {"macintosh", 10000},   {"macroman", 10000},    {"xmacroman", 10000},
};

bool IsUtf16(unsigned cp) { return cp == CP_UTF16LE || cp == CP_UTF16BE; }

// Code pages in which bytes below 0x80 are ASCII, so pure ASCII text converts to itself.
bool IsAsciiCompatible(unsigned cp)
{
    return !IsUtf16(cp) && cp != 12000 && cp != 12001 && IconvCodePageName(cp) != nullptr;
}

bool IsAscii(std::string_view text)
{
    // The unsigned loop variable matters: where char is signed, bytes from 0x80 up would be
    // negative and pass as ASCII. Empty text counts as ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Length of a well-formed UTF-8 sequence at p (at most avail bytes), or 0 when malformed or truncated.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t avail)
{
    unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so no
    // branch accepts them as lead bytes.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;  // overlong
        else if (c == 0xED)
            hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // After F0 a second byte below 90 would be an overlong form of a value under U+10000;
        // after F4 one above 8F would pass U+10FFFF.
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // Has to precede the look at p[1], which may lie beyond the end of the text.
    if (avail < n)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

// True when p starts a UTF-8 sequence that is well-formed so far but cut off by the end of the text.
bool IsTruncatedUtf8(const unsigned char* p, std::size_t avail)
{
    unsigned char c = p[0];
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // A complete sequence, valid or not, is not a truncated one; only missing bytes count here.
    if (n == 0 || avail >= n)
        return false;
    // The same second-byte limits as in Utf8SequenceLength; keep the two in step. E2 82 at the end
    // is a cut character, but E0 80 is not, as no third byte could make it valid.
    if (avail >= 2) {
        unsigned char lo = 0x80, hi = 0xBF;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
        else if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
        if (p[1] < lo || p[1] > hi)
            return false;
    }
    for (std::size_t i = 2; i < avail; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

// 54936 is included although it also has four-byte characters; CharByteLength tells those apart by
// the second byte.
bool IsDbcs(unsigned cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 54936; }

bool IsDbcsLead(unsigned char b, unsigned cp)
{
    // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, which must not be taken
    // for lead bytes.
    if (cp == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (IsDbcs(cp))
        return b >= 0x81 && b <= 0xFE;
    return false;
}

// One iconv descriptor per direction and thread, reset before each use; iconv_open is too slow to repeat
// for every short string.
class IconvCache {
public:
    ~IconvCache()
    {
        // The cache is thread-local, so this runs as its thread ends and closes the descriptors
        // that thread opened.
        for (Entry& e : entries)
            iconv_close(e.cd);
    }
    // toUtf32: from codePage to UTF-32LE, else from UTF-32LE to codePage. Null when iconv lacks it.
    iconv_t Get(unsigned codePage, bool toUtf32)
    {
        for (Entry& e : entries)
            if (e.codePage == codePage && e.toUtf32 == toUtf32) {
                // Clears any shift state the last user left behind, which would otherwise carry
                // over into the next text.
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        const char* name = IconvCodePageName(codePage);
        if (!name)
            return nullptr;
        iconv_t cd = toUtf32 ? iconv_open("UTF-32LE", name) : iconv_open(name, "UTF-32LE");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        // Only successful opens are kept. The descriptor stays owned by the cache, so callers must
        // not close it, and two conversions with the same code page and direction must not overlap
        // within a thread.
        entries.push_back({codePage, toUtf32, cd});
        return cd;
    }

private:
    struct Entry {
        unsigned codePage;
        bool toUtf32;
        iconv_t cd;
    };
    std::vector<Entry> entries;
};

IconvCache& Cache()
{
    // An iconv descriptor carries conversion state and cannot be used by two threads at once; one
    // cache per thread needs no lock.
    thread_local IconvCache cache;
    return cache;
}

char32_t ReadLe32(const unsigned char* p)
{
    return static_cast<char32_t>(p[0]) | static_cast<char32_t>(p[1]) << 8 | static_cast<char32_t>(p[2]) << 16 |
           static_cast<char32_t>(p[3]) << 24;
}

// The Windows code pages 1250-1258 map their undefined bytes 0x80-0x9F to the C1 controls of the same
// number; doing the same keeps such bytes through a round trip instead of turning them into U+FFFD.
bool IsWindowsCodePage(unsigned cp) { return cp >= 1250 && cp <= 1258; }

bool DecodeUtf16(std::string_view text, bool bigEndian, std::u32string& out, std::size_t* errorOffset)
{
    // Reads the two bytes at i and i + 1; the caller has to make sure both exist.
    auto unit = [&](std::size_t i) {
        auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    bool ok = true;
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2) {
        char16_t u = unit(i);
        // A high surrogate needs a whole unit after it. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600. A high surrogate without its partner falls through and is replaced
        // alone, so the unit after it is still decoded.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < text.size()) {
            char16_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            // ok is still true only at the first error, so later ones do not overwrite the offset.
            if (ok && errorOffset)
                *errorOffset = i;
            ok = false;
            out.push_back(kReplacement);
        } else
            out.push_back(u);
    }
    if (i < text.size()) {  // an odd byte at the end
        if (ok && errorOffset)
            *errorOffset = i;
        ok = false;
        out.push_back(kReplacement);
    }
    return ok;
}

// Decodes text of a code page into code points. Malformed input becomes U+FFFD; the result is false and
// errorOffset (when given) names the first bad byte.
bool Decode(std::string_view text, unsigned cp, std::u32string& out, std::size_t* errorOffset = nullptr)
{
    // A guess of one code point per byte, which is exact for ASCII and more than multi-byte text
    // needs.
    out.reserve(out.size() + text.size());
    if (cp == CP_UTF8) {
        bool ok = true;
        std::size_t i = 0;
        while (i < text.size()) {
            char32_t c;
            // On success i has moved past the character; on failure it is unchanged and the code
            // below steps one byte. E2 82 41 therefore gives two U+FFFD and then "A".
            if (DecodeUtf8At(text, i, c)) {
                out.push_back(c);
                continue;
            }
            if (ok && errorOffset)
                *errorOffset = i;
            ok = false;
            out.push_back(kReplacement);
            ++i;
        }
        return ok;
    }
    if (IsUtf16(cp))
        return DecodeUtf16(text, cp == CP_UTF16BE, out, errorOffset);
    if (IsAscii(text) && IsAsciiCompatible(cp)) {
        for (unsigned char c : text)
            out.push_back(c);
        return true;
    }
    iconv_t cd = Cache().Get(cp, true);
    // Bytes cannot be interpreted without a converter, so the whole text is reported as bad from
    // offset 0.
    if (!cd) {
        // An unknown code page: keep ASCII, replace the rest.
        for (unsigned char c : text)
            out.push_back(c < 0x80 ? c : kReplacement);
        if (errorOffset)
            *errorOffset = 0;
        return false;
    }
    bool ok = true;
    // Room for one four-byte code point per input byte. Should a decoder need more, the E2BIG
    // round below empties the buffer and goes on.
    std::vector<char> buffer(4 * text.size() + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (true) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the push_back calls below may allocate and change errno.
        int err = errno;
        auto* produced = reinterpret_cast<const unsigned char*>(buffer.data());
        // Runs before the result is examined, since iconv also leaves valid output behind when it
        // stops at an error.
        for (std::size_t k = 0; k + 4 <= static_cast<std::size_t>(outPtr - buffer.data()); k += 4)
            out.push_back(ReadLe32(produced + k));
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Flush a stateful decoder.
                outPtr = buffer.data();
                outLeft = buffer.size();
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                for (std::size_t k = 0; k + 4 <= static_cast<std::size_t>(outPtr - buffer.data()); k += 4)
                    out.push_back(ReadLe32(produced + k));
                break;
            }
            continue;
        }
        if (err == E2BIG)
            continue;
        // EILSEQ or EINVAL: one bad byte.
        auto bad = static_cast<unsigned char>(*in);
        // Byte 0x81 has no character in 1252, so it becomes U+0081 and does not count as an error;
        // Encode turns it back into 0x81.
        if (IsWindowsCodePage(cp) && bad >= 0x80 && bad <= 0x9F)
            out.push_back(bad);
        else {
            if (ok && errorOffset)
                *errorOffset = static_cast<std::size_t>(in - text.data());
            ok = false;
            out.push_back(kReplacement);
        }
        // Skipping a single byte lets decoding pick up again at the very next one, so a valid
        // character right after a bad byte is not lost.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0)
            break;
    }
    return ok;
}

bool IsUndefinedByte(unsigned char b, unsigned cp)
{
    char c = static_cast<char>(b);
    // Takes the decoding descriptor, a different one from the encoding descriptor Encode is using
    // when it calls this, so the running conversion is not disturbed.
    iconv_t cd = Cache().Get(cp, true);
    if (!cd)
        return false;
    char* in = &c;
    std::size_t inLeft = 1;
    char outBuf[16];
    char* outPtr = outBuf;
    std::size_t outLeft = sizeof outBuf;
    return iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
}

// Encodes code points into a code page; characters it lacks become '?'.
void Encode(std::u32string_view text, unsigned cp, std::string& out)
{
    out.reserve(out.size() + text.size());
    if (cp == CP_UTF8) {
        for (char32_t c : text)
            AppendUtf8(out, c);
        return;
    }
    if (IsUtf16(cp)) {
        auto put = [&](char16_t u) {
            // Both bytes are split off by value, so the result does not depend on the host's byte
            // order.
            char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out.push_back(cp == CP_UTF16BE ? hi : lo);
            out.push_back(cp == CP_UTF16BE ? lo : hi);
        };
        for (char32_t c : text) {
            // The reverse of the sum in DecodeUtf16: U+1F600 less 0x10000 is 0xF600, whose upper
            // part 0x3D gives D83D and whose low ten bits 0x200 give DE00.
            if (c >= 0x10000 && c <= 0x10FFFF) {
                put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else
                put(c >= 0xD800 && (c <= 0xDFFF || c > 0xFFFF) ? char16_t(0xFFFD) : static_cast<char16_t>(c));
        }
        return;
    }
    bool ascii = IsAsciiCompatible(cp);
    if (ascii) {
        bool allAscii = true;
        for (char32_t c : text)
            if (c >= 0x80) {
                allAscii = false;
                break;
            }
        if (allAscii) {
            for (char32_t c : text)
                out.push_back(static_cast<char>(c));
            return;
        }
    }
    iconv_t cd = Cache().Get(cp, false);
    if (!cd) {
        for (char32_t c : text)
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return;
    }
    std::string input;
    // iconv is opened for UTF-32LE by name, so the code points are laid out low byte first by
    // hand, whatever the host's order.
    input.resize(text.size() * 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        input[4 * i] = static_cast<char>(c & 0xFF);
        input[4 * i + 1] = static_cast<char>((c >> 8) & 0xFF);
        input[4 * i + 2] = static_cast<char>((c >> 16) & 0xFF);
        input[4 * i + 3] = static_cast<char>((c >> 24) & 0xFF);
    }
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::vector<char> buffer(2 * text.size() + 64);
    while (true) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        // Saved before the append, which may allocate and change errno.
        int err = errno;
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                outPtr = buffer.data();
                outLeft = buffer.size();
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // back to the initial shift state
                out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
                break;
            }
            continue;
        }
        // The full buffer has already been appended to out, and in and inLeft have moved on, so
        // the next round resumes where this one stopped.
        if (err == E2BIG)
            continue;
        // A character the code page lacks (or a malformed code point).
        char32_t c = ReadLe32(reinterpret_cast<const unsigned char*>(in));
        // iconv stops at the character it refused, so c is that character. U+0081 in 1252 goes
        // back to byte 0x81, which is undefined there; U+0080 becomes '?', because byte 0x80 is
        // taken by the euro sign and would read back as that.
        if (IsWindowsCodePage(cp) && c >= 0x80 && c <= 0x9F && IsUndefinedByte(static_cast<unsigned char>(c), cp))
            out.push_back(static_cast<char>(c));
        else
            out.push_back('?');
        in += 4;
        inLeft -= 4;
        if (inLeft == 0)
            break;
    }
}

std::u32string Utf16ToUtf32(std::u16string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF)
            out.push_back(0xD800);  // a lone surrogate: unmappable in every target
        else
            out.push_back(u);
    }
    return out;
}

}  // namespace

unsigned GetAnsiCodePage() { return g_ansiCodePage.load(std::memory_order_relaxed); }

// The number is stored unchecked; CodePageFromCharacterSet is what limits a locale's choice to
// numbers with a converter.
void SetAnsiCodePage(unsigned codePage) { g_ansiCodePage.store(codePage, std::memory_order_relaxed); }

unsigned CodePageFromCharacterSet(std::string_view characterSet)
{
    const unsigned codePage = CodePageFromEncodingName(characterSet);
    switch (codePage) {
    // Names without an alias land here too. glibc calls the character set of the "C" locale
    // ANSI_X3.4-1968, which folds to no known key and so gives UTF-8.
    case 0:
    case 20127:  // ASCII: the "C" locale
    case CP_UTF16LE:
    case CP_UTF16BE:
        return CP_UTF8;
    case 28591:  // Latin-1 and Latin-9: what Windows calls its Western code page
    case 28605:
        return CP_WINDOWS_1252;
    default:
        // Keeps an alias whose number has no row in kCodePages from becoming the ANSI code page.
        return IconvCodePageName(codePage) != nullptr ? codePage : CP_UTF8;
    }
}

std::string GetLocaleCharacterSet()
{
    // The empty name selects the locale from the environment. A separate locale object is used so
    // that the global locale, and with it the number and date formatting of the whole process,
    // stays as it is.
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return {};
    // Copied into a string before freelocale, because the returned pointer belongs to the locale
    // object.
    std::string set = ::nl_langinfo_l(CODESET, user);
    ::freelocale(user);
    return set;
}

unsigned SetAnsiCodePageFromLocale(std::string_view characterSet)
{
    const unsigned codePage = CodePageFromCharacterSet(characterSet);
    SetAnsiCodePage(codePage);
    return codePage;
}

const char* IconvCodePageName(unsigned codePage)
{
    for (const CodePageName& c : kCodePages)
        if (c.codePage == codePage)
            return c.iconvName;
    return nullptr;
}

unsigned CodePageFromEncodingName(std::string_view name)
{
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ' || c == '\t')
            continue;
        // Folds by ASCII range and not with tolower, whose result depends on the current locale.
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (key.empty())
        return 0;
    // The exact aliases come before the numeric rules, so "iso885911" gives 874 and never reaches
    // the rule for ISO 8859.
    for (const EncodingAlias& a : kAliases)
        if (key == a.name)
            return a.codePage;
    // Returns the decimal number after prefix, or 0 when the prefix does not match, nothing
    // follows it or something other than digits does.
    auto number = [&](std::string_view prefix) -> unsigned {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
            return 0;
        unsigned n = 0;
        for (std::size_t i = prefix.size(); i < key.size(); ++i) {
            // The limit on n stops long digit strings before the multiplication can overflow.
            if (key[i] < '0' || key[i] > '9' || n > 100000)
                return 0;
            n = n * 10 + static_cast<unsigned>(key[i] - '0');
        }
        return n;
    };
    for (std::string_view prefix : {"windows", "cp", "xcp", "ms"}) {
        unsigned n = number(prefix);
        // "Windows-1252" folds to "windows1252" and gives 1252. Other numbers are not accepted by
        // this rule; those supported under such a prefix are aliases.
        if (n >= 1250 && n <= 1258)
            return n;
    }
    unsigned iso = number("iso8859");
    // The code page numbers follow the part number: "ISO-8859-2" gives 28590 + 2 = 28592, and part
    // 15 gives 28605.
    if (iso >= 1 && iso <= 9)
        return 28590 + iso;
    if (iso == 13 || iso == 15)
        return 28590 + iso;
    return 0;
}

std::u16string AnsiToWide(std::string_view text, unsigned codePage)
{
    std::u32string cps;
    // The result of Decode is ignored: malformed input is not reported, only replaced by U+FFFD.
    Decode(text, codePage, cps);
    std::u16string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        // UTF-16 needs a surrogate pair from here up, so the result can have more units than there
        // were code points.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text, unsigned codePage)
{
    std::string out;
    // Surrogate pairs are joined first, so a character outside the basic plane reaches Encode as
    // one code point and costs at most one '?', not two.
    Encode(Utf16ToUtf32(text), codePage, out);
    return out;
}

std::u32string AnsiToUtf32(std::string_view text, unsigned codePage)
{
    std::u32string out;
    Decode(text, codePage, out);
    return out;
}

std::string Utf32ToAnsi(std::u32string_view text, unsigned codePage)
{
    std::string out;
    Encode(text, codePage, out);
    return out;
}

std::string ConvertCodePage(std::string_view text, unsigned fromCodePage, unsigned toCodePage)
{
    // The same code page (in particular UTF-8 to UTF-8) keeps the bytes as they are.
    if (fromCodePage == toCodePage)
        return std::string(text);
    // Plain ASCII needs neither the code point detour nor a descriptor: "Total 5" from 1252 to
    // UTF-8 is simply copied.
    if (IsAscii(text) && IsAsciiCompatible(fromCodePage) && IsAsciiCompatible(toCodePage))
        return std::string(text);
    std::u32string cps;
    Decode(text, fromCodePage, cps);
    std::string out;
    Encode(cps, toCodePage, out);
    return out;
}

bool ConvertCodePageChecked(std::string_view text, unsigned fromCodePage, unsigned toCodePage, std::string& out,
                            std::size_t* errorOffset)
{
    // Unlike ConvertCodePage this has no shortcut for equal code pages, so converting UTF-8 to
    // UTF-8 still finds malformed bytes and replaces them. errorOffset is written only when the
    // result is false.
    std::u32string cps;
    bool ok = Decode(text, fromCodePage, cps, errorOffset);
    // Cleared only after Decode has read everything, so text may be a view of out itself.
    out.clear();
    Encode(cps, toCodePage, out);
    return ok;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    char32_t c;
    // DecodeUtf8At moves i by at least one on success, so the loop ends. Empty text is valid.
    while (i < text.size())
        if (!DecodeUtf8At(text, i, c))
            return false;
    return true;
}

bool DecodeUtf8At(std::string_view text, std::size_t& offset, char32_t& codePoint)
{
    if (offset >= text.size())
        return false;
    auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    // Checks the whole sequence first, so the cases below can combine the bits without testing. E2
    // 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
    std::size_t n = Utf8SequenceLength(p, text.size() - offset);
    switch (n) {
    case 1:
        codePoint = p[0];
        break;
    case 2:
        codePoint = static_cast<char32_t>(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
        break;
    case 3:
        codePoint = static_cast<char32_t>(p[0] & 0x0F) << 12 | static_cast<char32_t>(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        break;
    case 4:
        codePoint = static_cast<char32_t>(p[0] & 0x07) << 18 | static_cast<char32_t>(p[1] & 0x3F) << 12 |
                    static_cast<char32_t>(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        break;
    default:
        return false;
    }
    // Moved only on success; on failure offset and codePoint keep their values and the caller
    // decides how far to skip.
    offset += n;
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the output stays well-formed for
    // any input value.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC gives E0 | 2, 80 | 02 and 80 | 2C, which is E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t CharByteLength(std::string_view text, std::size_t offset, unsigned codePage)
{
    // Zero is returned only at or past the end, so a loop that adds the result to its offset
    // always advances inside the text.
    if (offset >= text.size())
        return 0;
    std::size_t avail = text.size() - offset;
    auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    if (codePage == CP_UTF8) {
        std::size_t n = Utf8SequenceLength(p, avail);
        return n ? n : 1;  // a malformed byte counts as one character
    }
    // A lead byte that is the last byte of the text has no partner and counts as one byte, so the
    // length never reaches past the end.
    if (IsDbcs(codePage) && IsDbcsLead(p[0], codePage) && avail >= 2) {
        // In GB 18030 a second byte from 0x30 to 0x39, the ASCII digits, marks the four-byte form;
        // two-byte characters have none there.
        if (codePage == 54936 && avail >= 4 && p[1] >= 0x30 && p[1] <= 0x39)
            return 4;
        return 2;
    }
    return 1;
}

bool IsLeadByte(unsigned char byte, unsigned codePage)
{
    // Judges the byte by itself. In double-byte code pages a trail byte can fall in the same
    // range, so the caller has to know that the byte starts a character.
    if (codePage == CP_UTF8)
        return byte >= 0xC2 && byte <= 0xF4;
    return IsDbcsLead(byte, codePage);
}

std::size_t PrefixOnCharBoundary(std::string_view text, std::size_t maxBytes, unsigned codePage)
{
    if (maxBytes >= text.size() && EndsOnCharBoundary(text, codePage))
        return text.size();
    // Walks from the start, because in double-byte code pages the bytes just before the limit do
    // not tell whether they are lead or trail bytes.
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = CharByteLength(text, i, codePage);
        // Stops before a character that would cross the limit. "a€" in UTF-8 is 1 + 3 bytes, so a
        // limit of 3 gives 1.
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return i;
}

std::string CutOnCharBoundary(std::string_view text, std::size_t maxBytes, unsigned codePage)
{
    return std::string(text.substr(0, PrefixOnCharBoundary(text, maxBytes, codePage)));
}

bool EndsOnCharBoundary(std::string_view text, unsigned codePage)
{
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (codePage == CP_UTF8) {
        // Only the last (at most four) bytes can hold a cut sequence; look back to its lead byte.
        std::size_t size = text.size();
        std::size_t start = size > 4 ? size - 4 : 0;
        for (std::size_t i = size; i > start; --i) {
            unsigned char c = p[i - 1];
            // Bytes of the form 10xxxxxx are continuation bytes and are passed over; the first
            // other byte decides. For 61 E2 82 that is E2 with two bytes available where three are
            // needed, so the text ends inside a character.
            if ((c & 0xC0) != 0x80)
                return !IsTruncatedUtf8(p + i - 1, size - (i - 1));
        }
        // Reached for empty text, or when the last four bytes are all continuation bytes; no
        // sequence is that long after its lead, so nothing is being cut.
        return true;
    }
    // Single-byte code pages have a boundary after every byte.
    if (!IsDbcs(codePage))
        return true;
    std::size_t i = 0;
    while (i < text.size()) {
        // Goes forward from the start, since the last byte alone can mislead: in 932 the bytes 83
        // 83 are one whole character although the second looks like a lead byte, while a third 83
        // after them would be a cut one.
        if (IsDbcsLead(p[i], codePage)) {
            if (i + 1 >= text.size())
                return false;
            std::size_t n = CharByteLength(text, i, codePage);
            i += n;
        } else
            ++i;
    }
    return i == text.size();
}

namespace {

// Whatever runs this code (the program, its jobs, a library a host loads) takes the user's code page as
// it starts. Later static initialisers of other files see it; earlier ones see UTF-8.
[[maybe_unused]] const unsigned g_codePageAtStart = SetAnsiCodePageFromLocale();

}  // namespace
