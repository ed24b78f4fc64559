/*
 * Reads the encoding value by one forward scan that returns empty at the first piece that does not
 * match.
 */
#include "XmlDeclaration.h"

#include <algorithm>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string DeclaredXmlEncoding(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // The blank required after "<?xml" keeps out "<?xml-stylesheet". The length is tested before
    // text[i + 5] is read.
    if (text.compare(i, 5, "<?xml") != 0 || i + 5 >= text.size() || !IsSpace(text[i + 5]))
        return {};
    std::size_t end = text.find("?>", i);
    if (end == std::string_view::npos)
        end = std::min(text.size(), i + 1024);
    std::string_view decl = text.substr(i, end - i);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    std::size_t p = at + 8;
    while (p < decl.size() && IsSpace(decl[p]))
        ++p;
    if (p >= decl.size() || decl[p] != '=')
        return {};
    ++p;
    while (p < decl.size() && IsSpace(decl[p]))
        ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\''))
        return {};
    char quote = decl[p++];
    // The closing quote must be the same character as the opening one and lie inside decl, so a
    // value cut off by the 1,024-byte limit counts as none.
    std::size_t close = decl.find(quote, p);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(p, close - p));
}
