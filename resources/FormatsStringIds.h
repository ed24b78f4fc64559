#pragma once
// The string-table ids the file-format layer uses, by name (texts in resources/strings/formats.inc).

namespace FormatsStringId {

constexpr unsigned kIdsFileTooShort = 2101;
constexpr unsigned kIdsArchiveDamaged = 2102;
constexpr unsigned kIdsArchiveTooNew = 2103;
constexpr unsigned kIdsUnknownRoot = 2104;
constexpr unsigned kIdsUnsupportedDialect = 2105;
constexpr unsigned kIdsFilterWithoutConditions = 2106;
constexpr unsigned kIdsEntityDeclaration = 2107;
constexpr unsigned kIdsNotesWithoutData = 2170;

}  // namespace FormatsStringId
