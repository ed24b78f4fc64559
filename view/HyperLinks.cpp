#include "HyperLinks.h"

#include "TextOffsets.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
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
    Scan(text, CharIndexToByte(text, static_cast<std::size_t>(firstChar)), text.size(), firstChar, lastChar);
}

void CHyperLinkLocations::ScanLinks(std::string_view text)
{
    clear();
    Scan(text, 0, text.size(), 0, INT_MAX);
}

void CHyperLinkLocations::Scan(std::string_view text, std::size_t pos, std::size_t end, int charIndex, int lastChar)
{
    while (charIndex <= lastChar && pos < end) {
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

void CHyperLinkLocations::FollowEdit(std::string_view text, std::size_t offset, std::string_view removed, std::size_t inserted)
{
    // Where ASCII bytes may be parts of characters, the run around the change is not found by its bytes.
    if (!AsciiBytesAreCharacters() || offset > text.size() || inserted > text.size() - offset) {
        ScanLinks(text);
        return;
    }
    // A link runs over link characters only, and a byte that is not one (an ASCII character) ends any
    // link before it: only the run of link characters around the change can hold links that changed.
    // The links before it stay as they are; those after it move with the text.
    const std::size_t textSize = text.size();
    std::size_t from = offset;
    while (from > 0 && IsLinkChar(static_cast<unsigned char>(text[from - 1])))
        --from;
    std::size_t to = offset + inserted;
    while (to < textSize && IsLinkChar(static_cast<unsigned char>(text[to])))
        ++to;
    const auto byteDelta = static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed.size());
    const std::int64_t oldTo = static_cast<std::int64_t>(to) - byteDelta;
    const auto kept = static_cast<std::size_t>(
        std::find_if(begin(), end(), [from](const CHyperLinkPosition& link) { return static_cast<std::size_t>(link.byteOffset) >= from; }) -
        begin());
    const auto after = static_cast<std::size_t>(
        std::find_if(begin() + static_cast<std::ptrdiff_t>(kept), end(),
                     [oldTo](const CHyperLinkPosition& link) { return link.byteOffset >= oldTo; }) -
        begin());
    int charDelta = 0;
    if (after < size())
        charDelta = static_cast<int>(CharCount(text.substr(offset, inserted))) - static_cast<int>(CharCount(removed));
    for (std::size_t k = after; k < this->size(); ++k) {
        (*this)[k].byteOffset = static_cast<int>((*this)[k].byteOffset + byteDelta);
        (*this)[k].charIndex += charDelta;
    }

    CHyperLinkLocations found;
    found.Scan(text, from, to, 0, INT_MAX);
    if (!found.empty()) {
        // The character index of from, counted from the nearest place whose index is known.
        std::size_t anchor = 0;
        int anchorChar = 0;
        if (kept > 0) {
            anchor = static_cast<std::size_t>((*this)[kept - 1].byteOffset);
            anchorChar = (*this)[kept - 1].charIndex;
        }
        int fromChar = anchorChar + static_cast<int>(CharCount(text.substr(anchor, from - anchor)));
        if (after < this->size() && static_cast<std::size_t>((*this)[after].byteOffset) - from < from - anchor) {
            const CHyperLinkPosition& next = (*this)[after];
            fromChar = next.charIndex - static_cast<int>(CharCount(text.substr(from, static_cast<std::size_t>(next.byteOffset) - from)));
        }
        for (CHyperLinkPosition& link : found)
            link.charIndex += fromChar;
    }
    erase(begin() + static_cast<std::ptrdiff_t>(kept), begin() + static_cast<std::ptrdiff_t>(after));
    insert(begin() + static_cast<std::ptrdiff_t>(kept), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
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
