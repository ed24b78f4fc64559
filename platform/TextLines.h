#pragma once
// Lines of a text held in memory.

#include <string_view>

// The 1-based line of text without its line end (LF, or CR LF; further CRs before the LF go too); empty
// when the text has fewer lines.
std::string_view NthLine(std::string_view text, int line);
