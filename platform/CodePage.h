#pragma once
// The process-wide "ANSI code page" in which every std::string of the program holds its text, and
// conversions between code pages through iconv. On Linux the default is UTF-8 (65001); tests may
// switch it (for example to 1252) where exact bytes depend on it.

#include <cstddef>
#include <string>
#include <string_view>

constexpr unsigned CP_UTF8 = 65001;
constexpr unsigned CP_WINDOWS_1252 = 1252;

unsigned GetAnsiCodePage();
void SetAnsiCodePage(unsigned codePage);

// The process code page follows the user's locale: it is set from the locale's character set when the
// program, or a library a host loads, starts (before main, so jobs have it too).
// The code page of a C library character set name (as nl_langinfo(CODESET) gives it): "UTF-8" gives
// 65001; "ISO-8859-1", "ISO-8859-15" and "CP1252" give 1252; other sets the conversions know give their
// own code page; the "C" locale's ASCII, UTF-16/32 and anything unknown give UTF-8.
unsigned CodePageFromCharacterSet(std::string_view characterSet);
// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), without touching the process's
// locale; empty when that locale is not installed.
std::string GetLocaleCharacterSet();
// SetAnsiCodePage(CodePageFromCharacterSet(characterSet)); the code page set.
unsigned SetAnsiCodePageFromLocale(std::string_view characterSet);
inline unsigned SetAnsiCodePageFromLocale() { return SetAnsiCodePageFromLocale(GetLocaleCharacterSet()); }

// RAII switch of the ANSI code page for a scope (tests).
class CCodePageScope {
public:
    explicit CCodePageScope(unsigned codePage) : previous(GetAnsiCodePage()) { SetAnsiCodePage(codePage); }
    ~CCodePageScope() { SetAnsiCodePage(previous); }
    CCodePageScope(const CCodePageScope&) = delete;
    CCodePageScope& operator=(const CCodePageScope&) = delete;

private:
    unsigned previous;
};

// The iconv name of a Windows code page ("UTF-8", "CP1252", "CP932", ...); nullptr when unknown.
const char* IconvCodePageName(unsigned codePage);
// The code page of an encoding name as it appears in an XML declaration ("windows-1252", "Shift-JIS",
// "ISO-8859-1", "GB2312", ...), matched without case; 0 when unknown.
unsigned CodePageFromEncodingName(std::string_view name);

// Conversions. Characters the target lacks become '?' (the default character); bytes that are not valid
// in the source code page become U+FFFD (to UTF-16) or '?' (to another 8-bit code page).
std::u16string AnsiToWide(std::string_view text, unsigned codePage = GetAnsiCodePage());
std::string WideToAnsi(std::u16string_view text, unsigned codePage = GetAnsiCodePage());
std::string ConvertCodePage(std::string_view text, unsigned fromCodePage, unsigned toCodePage);
// The same conversion that also says whether the input was well-formed in fromCodePage: false (with the
// offset of the first bad byte) when some bytes had to be replaced.
bool ConvertCodePageChecked(std::string_view text, unsigned fromCodePage, unsigned toCodePage, std::string& out,
                            std::size_t* errorOffset = nullptr);
inline std::string AnsiToUtf8(std::string_view text) { return ConvertCodePage(text, GetAnsiCodePage(), CP_UTF8); }
inline std::string Utf8ToAnsi(std::string_view text) { return ConvertCodePage(text, CP_UTF8, GetAnsiCodePage()); }

// True when text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// Decodes the UTF-8 character at offset: on success stores it, advances offset past it and returns true;
// on a malformed or truncated sequence returns false and leaves offset alone.
bool DecodeUtf8At(std::string_view text, std::size_t& offset, char32_t& codePoint);
// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Text as Unicode code points and back, with the same replacement rules as the conversions above.
std::u32string AnsiToUtf32(std::string_view text, unsigned codePage = GetAnsiCodePage());
std::string Utf32ToAnsi(std::u32string_view text, unsigned codePage = GetAnsiCodePage());

// Character boundaries in an 8-bit string of the given code page: the byte length of the character
// starting at offset (at least 1, never past the end), whether byte is a lead byte of a multi-byte
// character, and the longest prefix of at most maxBytes bytes that ends on a character boundary.
std::size_t CharByteLength(std::string_view text, std::size_t offset, unsigned codePage = GetAnsiCodePage());
bool IsLeadByte(unsigned char byte, unsigned codePage = GetAnsiCodePage());
std::size_t PrefixOnCharBoundary(std::string_view text, std::size_t maxBytes, unsigned codePage = GetAnsiCodePage());
// text cut to at most maxBytes bytes on a character boundary.
std::string CutOnCharBoundary(std::string_view text, std::size_t maxBytes, unsigned codePage = GetAnsiCodePage());
// True when stepping through text character by character ends exactly at its end.
bool EndsOnCharBoundary(std::string_view text, unsigned codePage = GetAnsiCodePage());
