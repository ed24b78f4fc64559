#include "TextLines.h"

#include "CodePage.h"
#include "HexDigits.h"

std::string_view NthLine(std::string_view text, int line)
{
    if (line <= 0)
        return {};
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.find('\n', start);
        if (start == std::string_view::npos)
            return {};
        ++start;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view result = text.substr(start, end - start);
    while (!result.empty() && result.back() == '\r')
        result.remove_suffix(1);
    return result;
}

namespace {

void AppendEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    out += LowerHexDigit(c >> 4);
    out += LowerHexDigit(c);
}

std::string Escape(std::string_view text, bool keepLines)
{
    const unsigned codePage = GetAnsiCodePage();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A character of several bytes stays whole, unless it is a C1 control (U+0080-U+009F in UTF-8).
            // A byte 0x80-0x9F on its own is escaped in every code page: in UTF-8 text it is a broken
            // sequence, and 1252 text, where it is a printable character, comes from the ISO-8859 locales,
            // whose terminals take it for C1.
            std::size_t n = CharByteLength(text, i, codePage);
            // A double-byte code page's lead byte takes any byte after it; a control character never
            // hides behind one.
            for (std::size_t k = i + 1; k < i + n; ++k) {
                const auto next = static_cast<unsigned char>(text[k]);
                if (next < 0x20 || next == 0x7F)
                    n = 1;
            }
            const bool control = n == 1 ? c <= 0x9F
                                        : codePage == CP_UTF8 && n == 2 && c == 0xC2 &&
                                              static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            for (std::size_t k = i; k < i + n; ++k) {
                if (control)
                    AppendEscape(out, static_cast<unsigned char>(text[k]));
                else
                    out += text[k];
            }
            i += n;
            continue;
        }
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((c >= 0x20 && c != 0x7F) || c == '\t' || (keepLines && lineEnd))
            out += static_cast<char>(c);
        else
            AppendEscape(out, c);
        ++i;
    }
    return out;
}

}  // namespace

std::string EscapeControlChars(std::string_view text)
{
    return Escape(text, false);
}

std::string EscapeControlCharsKeepingLines(std::string_view text)
{
    return Escape(text, true);
}
