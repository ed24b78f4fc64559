#include "TextOffsets.h"

#include "CodePage.h"

#include <algorithm>

namespace {

bool HasLeadBytes(unsigned codePage)
{
    if (codePage == CP_UTF8)
        return true;
    for (unsigned b = 0x81; b <= 0xFE; ++b)
        if (IsLeadByte(static_cast<unsigned char>(b), codePage))
            return true;
    return false;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that holds the byte at offset (offset < size).
std::size_t CharStartAt(std::string_view text, std::size_t offset)
{
    const unsigned codePage = GetAnsiCodePage();
    if (codePage == CP_UTF8) {
        // A lead byte at most three bytes back whose sequence reaches the offset; a stray continuation
        // byte is a character of its own.
        const std::size_t lowest = offset >= 3 ? offset - 3 : 0;
        std::size_t s = offset;
        while (s > lowest && IsContinuationByte(text[s]))
            --s;
        if (s != offset && CharByteLength(text, s, codePage) > offset - s)
            return s;
        return offset;
    }
    if (!HasLeadBytes(codePage))
        return offset;
    // Double-byte code pages: trail bytes can look like lead bytes, so walk from the start.
    std::size_t i = 0;
    while (i < offset) {
        const std::size_t next = i + std::max<std::size_t>(1, CharByteLength(text, i, codePage));
        if (next > offset)
            return i;
        i = next;
    }
    return offset;
}

}  // namespace

std::size_t NextCharOffset(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    // An ASCII byte is a whole character in UTF-8 (in double-byte code pages it may be a trail byte).
    if (static_cast<unsigned char>(text[offset]) < 0x80 && GetAnsiCodePage() == CP_UTF8)
        return offset + 1;
    const std::size_t start = CharStartAt(text, offset);
    return std::min(text.size(), start + std::max<std::size_t>(1, CharByteLength(text, start)));
}

std::size_t PrevCharOffset(std::string_view text, std::size_t offset)
{
    if (offset == 0 || text.empty())
        return 0;
    offset = std::min(offset, text.size());
    return CharStartAt(text, offset - 1);
}

bool IsCharBoundary(std::string_view text, std::size_t offset)
{
    return offset == 0 || offset >= text.size() || CharStartAt(text, offset) == offset;
}

std::size_t SnapToCharBoundary(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    const std::size_t start = CharStartAt(text, offset);
    return start == offset ? offset : NextCharOffset(text, start);
}

bool AsciiBytesAreCharacters()
{
    const unsigned codePage = GetAnsiCodePage();
    return codePage == CP_UTF8 || !HasLeadBytes(codePage);
}

std::size_t CharCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = NextCharOffset(text, i))
        ++count;
    return count;
}

std::size_t CharIndexToByte(std::string_view text, std::size_t charIndex)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < charIndex && i < text.size(); ++n)
        i = NextCharOffset(text, i);
    return i;
}

std::size_t ByteToCharIndex(std::string_view text, std::size_t byteOffset)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && i < byteOffset; i = NextCharOffset(text, i))
        ++count;
    return count;
}
