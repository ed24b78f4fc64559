#pragma once
// The string-table ids the file-format layer uses, by name: each
// line of resources/strings/formats.inc gives one name its number and its text.

namespace FormatsStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/formats.inc"
#undef TARVIK_STRING

}  // namespace FormatsStringId
