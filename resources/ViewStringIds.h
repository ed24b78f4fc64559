#pragma once
// The string-table ids the grid, the notes pane and their commands use, by name: each
// line of resources/strings/view.inc gives one name its number and its text.

namespace ViewStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/view.inc"
#undef TARVIK_STRING

}  // namespace ViewStringId
