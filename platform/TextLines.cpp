#include "TextLines.h"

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
