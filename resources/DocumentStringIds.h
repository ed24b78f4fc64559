#pragma once
// The string-table ids the document layer uses, by name: each
// line of resources/strings/document.inc gives one name its number and its text.

namespace DocumentStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/document.inc"
#undef TARVIK_STRING

}  // namespace DocumentStringId
