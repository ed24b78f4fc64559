#pragma once
// The string-table ids the synchronisation library uses, by name: each
// line of resources/strings/sync.inc gives one name its number and its text.

namespace SyncStringId {

#define TARVIK_STRING(name, number, text) constexpr unsigned name = number;
#include "strings/sync.inc"
#undef TARVIK_STRING

}  // namespace SyncStringId
