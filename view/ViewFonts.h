#pragma once
// Fonts of the grid: the stored logical-font descriptions made into QFonts, and the measurer that the
// layout, the hit test and the painter use with them. Kerning is off and hinting full, so that the width
// of a text is the sum of its characters' widths, as the layout assumes when it wraps and places the
// caret; the painter draws with the same fonts.

#include "AppFonts.h"
#include "TextMeasurer.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>

// A QFont from a stored description: the face name, the pixel height (a height of 0 keeps the
// application's default size), weight, italic, underline and strike-out.
QFont MakeQFont(const CLogFont& description);
// The stored description of a screen font chosen by the user: the inverse of MakeQFont, with the
// character height in pixels (negative) and no escapement or orientation.
CLogFont MakeLogFont(const QFont& font);
// The text of an 8-bit string of the ANSI code page as a QString, and back.
QString AnsiToQString(std::string_view text);
std::string QStringToAnsi(const QString& text);
// A text of the string table (which is UTF-8) as a QString.
QString LoadQString(unsigned id);
// A stored colour value (0x00BBGGRR) as a QColor.
QColor FromColorRef(std::uint32_t color);

class CQtTextMeasurer : public ITextMeasurer {
public:
    CQtTextMeasurer();
    explicit CQtTextMeasurer(const QFont& font);

    void SetFont(const QFont& font);
    const QFont& GetFont() const { return font; }
    int Ascent() const { return ascent; }

    int LineHeight() const override { return lineHeight; }
    int AverageCharWidth() const override { return averageWidth; }
    void MeasureExtents(std::string_view text, std::vector<int>& extents) const override;
    int TextWidth(std::string_view text) const override;

private:
    int CharWidth(char32_t codePoint) const;
    // The code point of the character at offset and the offset after it.
    static char32_t DecodeAt(std::string_view text, std::size_t offset, std::size_t& next);

    QFont font;
    QFontMetrics metrics;
    int lineHeight = 0;
    int averageWidth = 0;
    int ascent = 0;
    std::array<int, 128> asciiWidths{};
    mutable std::unordered_map<char32_t, int> widths;
};
