#pragma once
// Word rules on the program's 8-bit text (the ANSI code page, UTF-8 by default): which characters are
// letters or digits, where a word before the caret starts, and the words of a text. Every offset is a
// byte offset on a character boundary: a multi-byte character is never split.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A letter or digit of any script (decoded UTF-8, the C.UTF-8 locale's classification). A malformed
// byte is neither.
bool IsLetterOrDigitChar(char32_t codePoint);
// A character that shows nothing: a blank of any kind (the no-break ones too) or a character of no width
// (U+200B and its kin, the byte-order mark).
bool IsBlankOrInvisibleChar(char32_t codePoint);
// Whether a text holds only such characters (an empty one does).
bool ShowsNothing(std::string_view text);
// The code point of the character that starts at offset, and the offset after it (a malformed byte
// decodes as itself, one byte long).
char32_t CharAt(std::string_view text, std::size_t offset, std::size_t& next);
// The code point of the character that ends at offset, and its start.
char32_t CharBefore(std::string_view text, std::size_t offset, std::size_t& start);

// The start of the range that cutting the previous word removes, with the caret at caret:
// line breaks before the caret go together; otherwise blanks are skipped backwards, the character
// before them goes whatever it is, with the run of letters and digits directly before it.
std::size_t PreviousWordStart(std::string_view text, std::size_t caret);

// One word of a text: byte offset, byte length.
struct CTextWord {
    std::size_t start = 0;
    std::size_t length = 0;
};
// The words of a text: runs of letters and digits, with apostrophes (' and U+2019) inside them.
std::vector<CTextWord> SplitTextWords(std::string_view text);
