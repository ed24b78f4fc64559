/*
 * Steps through 8-bit text one character at a time, forwards or backwards, and builds on that the
 * search for the start of the previous word and the splitting of a text into words. The current
 * ANSI code page decides how bytes become code points: UTF-8 is decoded directly, other code pages
 * go by character byte length. The scans take each next position from the decoder's output offset,
 * so they stay on character boundaries. Nothing is kept between calls.
 */
#include "WordBreaks.h"

#include "CodePage.h"
#include "Locales.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

bool IsApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019';
}

}  // namespace

bool IsLetterOrDigitChar(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const locale_t locale = GetUtf8Locale();
    // Without the locale, characters from 0x80 up count as neither letter nor digit; ASCII has
    // already been answered above.
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    return ::iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

bool IsBlankOrInvisibleChar(char32_t c)
{
    // Line breaks are not in the list, so a text holding just a newline does not count as showing
    // nothing.
    switch (c) {
    case U' ':
    case U'\t':
    case U'\u00A0':
    case U'\u1680':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
    case U'\u200B':
    case U'\u200C':
    case U'\u200D':
    case U'\u2060':
    case U'\uFEFF':
        return true;
    default:
        return c >= U'\u2000' && c <= U'\u200A';
    }
}

bool ShowsNothing(std::string_view text)
{
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        if (!IsBlankOrInvisibleChar(CharAt(text, at, next)))
            return false;
    return true;
}

char32_t CharAt(std::string_view text, std::size_t offset, std::size_t& next)
{
    // At or past the end, next is set to the text size and the result is 0, which is no letter and
    // so ends a run.
    if (offset >= text.size()) {
        next = text.size();
        return 0;
    }
    if (GetAnsiCodePage() == CP_UTF8) {
        std::size_t at = offset;
        char32_t c = 0;
        if (DecodeUtf8At(text, at, c)) {
            next = at;
            return c;
        }
        next = offset + 1;
        // The high bit keeps a stray byte apart from real code points: a lone 0xE9 gives
        // 0x800000E9, not U+00E9, which is a letter.
        return static_cast<unsigned char>(text[offset]) | 0x80000000u;  // malformed: no letter
    }
    next = offset + CharByteLength(text, offset);
    if (next == offset + 1)
        return static_cast<unsigned char>(text[offset]);
    const std::u32string wide = AnsiToUtf32(text.substr(offset, next - offset));
    return wide.empty() ? 0 : wide[0];
}

char32_t CharBefore(std::string_view text, std::size_t offset, std::size_t& start)
{
    if (offset == 0 || text.empty()) {
        start = 0;
        return 0;
    }
    offset = std::min(offset, text.size());
    // Back over UTF-8 continuation bytes (at most three), then decode forwards.
    std::size_t candidate = offset - 1;
    if (GetAnsiCodePage() == CP_UTF8) {
        while (candidate > 0 && offset - candidate < 4 && (static_cast<unsigned char>(text[candidate]) & 0xC0) == 0x80)
            --candidate;
        std::size_t next = 0;
        const char32_t c = CharAt(text, candidate, next);
        // The decoded character must end exactly at offset. In "a" followed by a stray 0x80, with
        // offset 2, the walk back reaches "a", which ends at 1, so the stray byte is returned
        // alone with start 1.
        if (next == offset) {
            start = candidate;
            return c;
        }
        start = offset - 1;
        return static_cast<unsigned char>(text[offset - 1]) | 0x80000000u;
    }
    // Other code pages: step from the start (double-byte lead bytes are only known going forwards).
    std::size_t at = 0;
    std::size_t previous = 0;
    while (at < offset) {
        previous = at;
        at += CharByteLength(text, at);
    }
    start = previous;
    std::size_t next = 0;
    return CharAt(text, previous, next);
}

std::size_t PreviousWordStart(std::string_view text, std::size_t caret)
{
    caret = std::min(caret, text.size());
    if (caret == 0)
        return 0;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    if (isBreak(text[caret - 1])) {
        std::size_t p = caret;
        while (p > 0 && isBreak(text[p - 1]))
            --p;
        return p;
    }
    // With "foo bar" and two spaces, caret 9, the blanks take p to 7, the "r" to 6 and the rest of
    // the run to 4, which is returned.
    std::size_t p = caret;
    while (p > 0 && text[p - 1] == ' ')
        --p;
    if (p == 0)
        return 0;
    // The first character that is not a blank goes whatever it is ...
    std::size_t start = 0;
    CharBefore(text, p, start);
    // Taking this character unconditionally means punctuation goes together with its word: "foo, "
    // with the caret at 5 is cut back to 0.
    p = start;
    // ... with the run of letters and digits before it.
    while (p > 0) {
        const char32_t c = CharBefore(text, p, start);
        if (!IsLetterOrDigitChar(c))
            break;
        p = start;
    }
    return p;
}

std::vector<CTextWord> SplitTextWords(std::string_view text)
{
    std::vector<CTextWord> words;
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain ASCII that is no letter or digit goes fast.
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80 && !IsLetterOrDigitChar(byte)) {
            ++at;
            continue;
        }
        std::size_t next = 0;
        const char32_t c = CharAt(text, at, next);
        if (!IsLetterOrDigitChar(c)) {
            at = next;
            continue;
        }
        const std::size_t start = at;
        std::size_t end = next;
        at = next;
        while (at < text.size()) {
            const char32_t d = CharAt(text, at, next);
            if (IsLetterOrDigitChar(d)) {
                end = at = next;
                continue;
            }
            // An apostrophe joins only when a letter or digit directly follows: "don't" is one
            // word of 5 bytes, while "dogs'" ends after the "s" and two apostrophes in a row split
            // the word.
            if (IsApostrophe(d) && next < text.size()) {
                std::size_t after = 0;
                if (IsLetterOrDigitChar(CharAt(text, next, after))) {
                    end = at = after;
                    continue;
                }
            }
            break;
        }
        words.push_back({start, end - start});
        at = end;
    }
    return words;
}
