/*
 * Holds the font descriptions in memory and mirrors them in the profile as fixed-size binary
 * records. Load fills them in a set order, because a record that is absent or of the wrong size
 * falls back to a font settled earlier. The setters change the member first, then write the record
 * and refresh any underlined copy, which is derived and not stored. The screen font setters
 * broadcast last, so a document that asks for the font during the update gets the new one.
 */
#include "AppFonts.h"

#include "AppServices.h"
#include "CodePage.h"
#include "Profile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* section = "Defaults";

void PutInt(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // Shifting the unsigned value is well defined for negative numbers too: -12 becomes 0xFFFFFFF4
    // and is written as F4 FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Four bytes must exist from the offset on; there is no check here, FromBytes tests the whole size
// first.
std::int32_t GetInt(const std::vector<std::uint8_t>& in, std::size_t offset)
{
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | in[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(u);
}

// The stored description, when there is one of the right size.
bool ReadFont(const char* key, CLogFont& font)
{
    std::vector<std::uint8_t> bytes;
    // A failed read leaves the font as it was, so Load can then assign the fallback.
    return GetProfileBinary(section, key, bytes) && font.FromBytes(bytes);
}

void WriteFont(const char* key, const CLogFont& font)
{
    const std::vector<std::uint8_t> bytes = font.ToBytes();
    WriteProfileBinary(section, key, bytes.data(), bytes.size());
}

CLogFont Underlined(CLogFont font)
{
    font.underline = 1;
    return font;
}

}  // namespace

std::string CLogFont::GetFaceName() const
{
    // The length is bounded because a name taken from a stored record may fill all 32 bytes
    // without a NUL.
    return std::string(faceName.data(), strnlen(faceName.data(), faceName.size()));
}

void CLogFont::SetFaceName(std::string_view face)
{
    // Clearing the whole array supplies the final NUL and makes the unused tail equal, which
    // matters to operator==.
    faceName.fill('\0');
    const std::string cut = CutOnCharBoundary(face, faceSize - 1);
    std::copy(cut.begin(), cut.end(), faceName.begin());
}

std::vector<std::uint8_t> CLogFont::ToBytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(storedSize);
    PutInt(out, height);
    PutInt(out, width);
    PutInt(out, escapement);
    PutInt(out, orientation);
    PutInt(out, weight);
    // This order must match offsets 20 to 27 in FromBytes; 5 * 4 + 8 + 32 gives the 60 bytes.
    for (std::uint8_t b : {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily})
        out.push_back(b);
    out.insert(out.end(), faceName.begin(), faceName.end());
    return out;
}

bool CLogFont::FromBytes(const std::vector<std::uint8_t>& in)
{
    if (in.size() != storedSize)
        return false;
    height = GetInt(in, 0);
    width = GetInt(in, 4);
    escapement = GetInt(in, 8);
    orientation = GetInt(in, 12);
    weight = GetInt(in, 16);
    italic = in[20];
    underline = in[21];
    strikeOut = in[22];
    charSet = in[23];
    outPrecision = in[24];
    clipPrecision = in[25];
    quality = in[26];
    pitchAndFamily = in[27];
    std::copy(in.begin() + 28, in.end(), reinterpret_cast<std::uint8_t*>(faceName.data()));
    return true;
}

bool CLogFont::operator==(const CLogFont& other) const
{
    // Bytes after the NUL in the face name count as well.
    return ToBytes() == other.ToBytes();
}

CLogFont CLogFont::DefaultOutlineFont()
{
    CLogFont font;
    font.weight = 400;          // normal
    font.charSet = 0;           // ANSI
    font.outPrecision = 4;      // TrueType
    font.clipPrecision = 1;     // character clipping
    font.quality = 0;           // default
    font.pitchAndFamily = 0x30; // modern family
    font.SetFaceName("Arial");
    return font;
}

CTarvikAppFonts& GetAppFonts()
{
    static CTarvikAppFonts instance;
    return instance;
}

void CTarvikAppFonts::Load()
{
    if (!ReadFont("Font", outlineFont))
        outlineFont = CLogFont::DefaultOutlineFont();
    underlinedOutlineFont = Underlined(outlineFont);
    if (!ReadFont("PrinterFont", printerFont))
        printerFont = outlineFont;
    underlinedPrinterFont = Underlined(printerFont);
    // With only "Font" stored, this takes the printer font, which was itself copied from the
    // outline font.
    if (!ReadFont("PrinterNotesFont", printerNotesFont))
        printerNotesFont = printerFont;
    if (!ReadFont("NotesFont", notesFont))
        notesFont = outlineFont;
}

const CLogFont& CTarvikAppFonts::GetFont(bool printer, bool notes) const
{
    if (printer)
        return notes ? printerNotesFont : printerFont;
    return notes ? notesFont : outlineFont;
}

void CTarvikAppFonts::SetOutlineFont(const CLogFont& font)
{
    outlineFont = font;
    WriteFont("Font", outlineFont);
    underlinedOutlineFont = Underlined(outlineFont);
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppFonts::SetNotesFont(const CLogFont& font)
{
    notesFont = font;
    WriteFont("NotesFont", notesFont);
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppFonts::SetPrinterFonts(const CLogFont& printer, const CLogFont& printerNotes)
{
    printerFont = printer;
    WriteFont("PrinterFont", printerFont);
    underlinedPrinterFont = Underlined(printerFont);
    printerNotesFont = printerNotes;
    WriteFont("PrinterNotesFont", printerNotesFont);
}
