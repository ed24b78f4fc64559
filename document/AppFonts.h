#pragma once
// The application-wide fonts: item texts and notes on screen and on the printer, plus underlined copies
// of the two item-text fonts for links. Kept in the profile section "Defaults" as 60-byte logical-font
// descriptions ("Font", "NotesFont", "PrinterFont", "PrinterNotesFont"). The view turns a description
// into a real font.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The logical-font description in its stored form: five little-endian 32-bit integers, eight bytes and
// a 32-byte face name (NUL-terminated in the ANSI code page).
struct CLogFont {
    static constexpr std::size_t storedSize = 60;
    static constexpr std::size_t faceSize = 32;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, faceSize> faceName{};

    std::string GetFaceName() const;
    // Cut to 31 bytes on a character boundary.
    void SetFaceName(std::string_view face);

    std::vector<std::uint8_t> ToBytes() const;
    // False (and nothing changed) unless exactly 60 bytes are given.
    bool FromBytes(const std::vector<std::uint8_t>& bytes);

    bool operator==(const CLogFont& other) const;
    bool operator!=(const CLogFont& other) const { return !(*this == other); }

    // Arial, normal weight, the default height.
    static CLogFont DefaultOutlineFont();
};

class CTarvikAppFonts {
public:
    CTarvikAppFonts() = default;
    virtual ~CTarvikAppFonts() = default;

    void Load();
    // Outline (false, false), notes (false, true), printer (true, false), printer notes (true, true).
    const CLogFont& GetFont(bool printer, bool notes) const;
    const CLogFont& GetOutlineFont() const { return outlineFont; }
    const CLogFont& GetUnderlinedOutlineFont() const { return underlinedOutlineFont; }
    const CLogFont& GetNotesFont() const { return notesFont; }
    const CLogFont& GetPrinterFont() const { return printerFont; }
    const CLogFont& GetUnderlinedPrinterFont() const { return underlinedPrinterFont; }
    const CLogFont& GetPrinterNotesFont() const { return printerNotesFont; }

    // Each stores its description and updates the underlined copy; the screen fonts then broadcast the
    // appearance change.
    void SetOutlineFont(const CLogFont& font);
    void SetNotesFont(const CLogFont& font);
    void SetPrinterFonts(const CLogFont& printer, const CLogFont& printerNotes);

private:
    CLogFont outlineFont;
    CLogFont underlinedOutlineFont;
    CLogFont notesFont;
    CLogFont printerFont;
    CLogFont underlinedPrinterFont;
    CLogFont printerNotesFont;
};

// The one instance of the application.
CTarvikAppFonts& GetAppFonts();
