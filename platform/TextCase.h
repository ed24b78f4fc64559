#pragma once
// Text comparison "without regard to case": per character (UTF-8 decoded in the built-in C.UTF-8
// locale, towlower), so that "É" equals "é". Text in another ANSI code page is converted first.
// Byte comparison is plain std::string comparison.

#include <string>
#include <string_view>

std::string FoldCase(std::string_view text);
// One character folded (a decoded code point; others come back as they are).
char32_t FoldChar(char32_t c);
// <0, 0, >0 like strcmp, comparing the case-folded characters.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// ASCII-only upper/lower case (for keywords, switches and other ASCII protocol text).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
// Whether the path ends with the extension (".csv"), ASCII letters compared without case.
bool HasExtension(std::string_view path, std::string_view extension);
