#include "HyperLinks.h"

#include "TextOffsets.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 8> kLinkPrefixes = {
    "http://", "https://", "ftp://", "mailto:", "outlook:", "evernote://", "file:/", "file:\\",
};

// A fixed table for the ASCII range.
constexpr std::array<bool, 128> MakeLinkCharTable()
{
    std::array<bool, 128> table{};
    for (int c = 0x21; c < 0x7F; ++c)
        table[static_cast<std::size_t>(c)] = c != '"' && c != '<' && c != '>' && c != '{' && c != '}';
    return table;
}
constexpr std::array<bool, 128> kLinkChars = MakeLinkCharTable();

char AsciiLowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithPrefix(std::string_view text, std::size_t pos)
{
    // Every prefix starts with one of these letters: most places are ruled out by their first byte.
    const char first = AsciiLowerChar(text[pos]);
    if (first != 'h' && first != 'f' && first != 'm' && first != 'o' && first != 'e')
        return false;
    for (const std::string_view prefix : kLinkPrefixes) {
        const std::size_t n = prefix.size();
        if (text.size() - pos < n || prefix[0] != first)
            continue;
        bool equal = true;
        for (std::size_t i = 1; i < n && equal; ++i)
            equal = AsciiLowerChar(text[pos + i]) == prefix[i];
        if (equal)
            return true;
    }
    return false;
}

}  // namespace

bool IsLinkChar(unsigned char c)
{
    return c >= 0x80 || kLinkChars[c];
}

void CHyperLinkLocations::ScanLinks(std::string_view text, int firstChar, int lastChar)
{
    clear();
    if (firstChar < 0)
        return;
    std::size_t pos = CharIndexToByte(text, static_cast<std::size_t>(firstChar));
    int charIndex = firstChar;
    while (charIndex <= lastChar && pos < text.size()) {
        if (!StartsWithPrefix(text, pos)) {
            pos = NextCharOffset(text, pos);
            ++charIndex;
            continue;
        }
        const std::size_t start = pos;
        const int startChar = charIndex;
        pos = NextCharOffset(text, pos);
        ++charIndex;
        while (pos < text.size() && IsLinkChar(static_cast<unsigned char>(text[pos]))) {
            pos = NextCharOffset(text, pos);
            ++charIndex;
        }
        // A sentence's full stop after a link is not part of it; it is read again as ordinary text.
        if (text[pos - 1] == '.') {
            --pos;
            --charIndex;
        }
        push_back({startChar, static_cast<int>(start), static_cast<int>(pos - start),
                   std::string(text.substr(start, pos - start))});
    }
}

void CHyperLinkLocations::ScanLinks(std::string_view text)
{
    ScanLinks(text, 0, static_cast<int>(CharCount(text)));
}

int CHyperLinkLocations::FindByByteOffset(int offset) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        const CHyperLinkPosition& link = (*this)[i];
        if (offset >= link.byteOffset && offset < link.byteOffset + link.byteLength)
            return static_cast<int>(i);
    }
    return -1;
}

int CHyperLinkLocations::FindByCharIndex(int index) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        const CHyperLinkPosition& link = (*this)[i];
        if (index >= link.charIndex && index < link.charIndex + link.byteLength)
            return static_cast<int>(i);
    }
    return -1;
}

bool CHyperLinkLocations::IntersectsByteRange(int a, int b) const
{
    for (const CHyperLinkPosition& link : *this)
        if (!(link.byteOffset + link.byteLength < a || b < link.byteOffset))
            return true;
    return false;
}
