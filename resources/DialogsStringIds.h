#pragma once
// The string-table ids the dialogs and property sheets use, by name: each
// line of resources/strings/dialogs.inc gives one name its number and its text.

namespace DialogsStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/dialogs.inc"
#undef TARVIK_STRING

}  // namespace DialogsStringId
