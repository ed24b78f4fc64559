#pragma once
// The older binary outline file, read only: a 32-bit header version (0 to 14), the outline header, the
// item list block and the known-id set, little-endian, with Windows-1252 text. Newer files are XML;
// saving never writes this form.

#include <cstdint>
#include <string>

class CArchive;
class COutline;

// The newest header version this reader knows.
constexpr std::uint32_t kLegacyOutlineVersion = 14;

// Reads the outline header of the given version (the version word already read) into the outline and
// gives the members an older header lacks their defaults. Throws CArchiveException when the header is cut
// short or the version is newer than this reader knows.
void ReadLegacyOutlineHeader(COutline& outline, CArchive& ar, std::uint32_t version);

// Reads a whole older file after its version word: the header, the item list block and the known-id
// set. The outline is expected to be empty. Throws CArchiveException on short or malformed input.
void ReadLegacyOutlineBody(COutline& outline, CArchive& ar, std::uint32_t version);
