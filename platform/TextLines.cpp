#include "TextLines.h"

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

std::string Escape(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((c >= 0x20 && c != 0x7F) || c == '\t' || (keepLines && lineEnd)) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += LowerHexDigit(c >> 4);
            out += LowerHexDigit(c);
        }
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
