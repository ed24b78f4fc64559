/*
 * Folds and compares text without regard to case, one character at a time. Text in a code page
 * other than UTF-8 is converted to UTF-32 first, while UTF-8 is decoded in place; both ways end in
 * FoldChar. The Ascii functions and HasExtension work on bytes and touch only A to Z.
 */
#include "TextCase.h"

#include "CodePage.h"
#include "Locales.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

// Bytes of malformed UTF-8 are kept as they are: they sort after every character and fold to themselves.
constexpr char32_t kRawByteBase = 0x110000;

// Needs i below the text's size. Where decoding fails one byte is consumed, so callers always move
// on: 0xFF comes back as 0x1100FF.
char32_t NextUnit(std::string_view text, std::size_t& i)
{
    char32_t c;
    if (DecodeUtf8At(text, i, c))
        return c;
    return kRawByteBase + static_cast<unsigned char>(text[i++]);
}

}  // namespace

// Maps one character to one, so text that differs in its number of characters never matches.
// Without the locale only ASCII is folded.
char32_t FoldChar(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    // The built-in C.UTF-8 locale, so that folding never depends on the user's locale settings.
    const locale_t l = GetUtf8Locale();
    if (!l)
        return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
}

std::string FoldCase(std::string_view text)
{
    unsigned cp = GetAnsiCodePage();
    if (cp != CP_UTF8) {
        std::u32string cps = AnsiToUtf32(text, cp);
        for (char32_t& c : cps)
            c = FoldChar(c);
        return Utf32ToAnsi(cps, cp);
    }
    std::string out;
    // Only a first guess, as a folded character can take more or fewer bytes than the original.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = NextUnit(text, i);
        if (c >= kRawByteBase)
            out.push_back(static_cast<char>(c - kRawByteBase));
        else
            AppendUtf8(out, FoldChar(c));
    }
    return out;
}

// Orders by the code points of the lower-case forms, not by a language's rules: "Zeta" comes after
// "apple", and '_' (0x5F) before 'a' (0x61).
int CompareNoCase(std::string_view a, std::string_view b)
{
    unsigned cp = GetAnsiCodePage();
    if (cp != CP_UTF8) {
        std::u32string x = AnsiToUtf32(a, cp), y = AnsiToUtf32(b, cp);
        std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            char32_t p = FoldChar(x[i]), q = FoldChar(y[i]);
            if (p != q)
                return p < q ? -1 : 1;
        }
        // When one text begins the other, the shorter sorts first.
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t p = NextUnit(a, i), q = NextUnit(b, j);
        // Raw byte units lie beyond Unicode and must not reach the locale's case mapping.
        if (p < kRawByteBase)
            p = FoldChar(p);
        if (q < kRawByteBase)
            q = FoldChar(q);
        if (p != q)
            return p < q ? -1 : 1;
    }
    // The loop ends only when a text is used up; what remains in the other makes it the greater.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Compares the end of the path, so the dot counts only if extension includes it: "Notes.XML" with
// ".xml" compares its last 4 bytes. The size check comes first to keep the subtraction from
// wrapping.
bool HasExtension(std::string_view path, std::string_view extension)
{
    return path.size() >= extension.size() &&
           AsciiLower(path.substr(path.size() - extension.size())) == AsciiLower(extension);
}
