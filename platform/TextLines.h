#pragma once
// Lines of a text held in memory, and text made safe to show.

#include <string>
#include <string_view>

// The 1-based line of text without its line end (LF, or CR LF; further CRs before the LF go too); empty
// when the text has fewer lines.
std::string_view NthLine(std::string_view text, int line);

// The text (in the ANSI code page) with every control character but tab written as an escape of its bytes
// such as "\x1b", so that bytes of a file quoted in a message cannot drive the terminal, the log or the box
// that shows it: C0, DEL and C1 (U+0080-U+009F, and any byte 0x80-0x9F that is not part of a character of
// several bytes, as an 8-bit terminal takes it for C1 too). Other text, UTF-8 included, stays as it is.
std::string EscapeControlChars(std::string_view text);
// The same for a message of several lines: its line ends (LF, CR LF) stay, a lone CR is escaped.
std::string EscapeControlCharsKeepingLines(std::string_view text);
