#pragma once
// Steps through item texts. The document's strings hold bytes of the ANSI code page (UTF-8 by default) and
// every offset the view hands to the document is a byte offset; these helpers keep such offsets on
// character boundaries, so that no caret move, deletion or selection ever splits a multi-byte character.

#include <cstddef>
#include <string_view>

// The offset after the character that starts at offset; the text's size at or past the end.
std::size_t NextCharOffset(std::string_view text, std::size_t offset);
// The start of the character that ends at offset; 0 at or before the start.
std::size_t PrevCharOffset(std::string_view text, std::size_t offset);
// offset itself when it lies on a character boundary, else the boundary after the character it is in;
// clamped to the text's size.
std::size_t SnapToCharBoundary(std::string_view text, std::size_t offset);
bool IsCharBoundary(std::string_view text, std::size_t offset);

// True when every byte below 0x80 is a character of its own: in UTF-8 and the single-byte code pages, not
// in the double-byte ones, whose second bytes may look like ASCII.
bool AsciiBytesAreCharacters();

// Characters of the text (a malformed byte counts as one).
std::size_t CharCount(std::string_view text);
// The byte offset of character charIndex (the size when the text has fewer characters).
std::size_t CharIndexToByte(std::string_view text, std::size_t charIndex);
// The number of characters before the byte offset.
std::size_t ByteToCharIndex(std::string_view text, std::size_t byteOffset);
