#pragma once
// The string-table ids the shell uses (main window, outline windows, bars, command-line jobs), by
// name: each line of resources/strings/app.inc gives one name its number and its text.

namespace AppStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/app.inc"
#undef TARVIK_STRING

}  // namespace AppStringId
