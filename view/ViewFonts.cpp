/*
 * Converts fonts, colours and strings between the document's forms and Qt's, and measures text
 * with a Qt font. The measurer adds up the widths of single characters, which is why kerning is
 * switched off both in MakeQFont and in SetFont. SetFont fills a table for the low code points and
 * empties the map for the others, which CharWidth refills on demand. Both caches are valid for one
 * font only, so a font change has to go through SetFont.
 */
#include "ViewFonts.h"

#include "CodePage.h"
#include "StringTable.h"
#include "TextOffsets.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

// Starts from the application font, so an empty face name, a height of 0 or a weight of 0 keeps
// what that font has. The sign of the height is dropped: -16 and 16 both give 16 pixels.
QFont MakeQFont(const CLogFont& description)
{
    QFont font = QGuiApplication::font();
    const std::string face = description.GetFaceName();
    if (!face.empty())
        font.setFamily(AnsiToQString(face));
    if (description.height != 0)
        font.setPixelSize(std::max(1, std::abs(description.height)));
    if (description.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic != 0);
    font.setUnderline(description.underline != 0);
    font.setStrikeOut(description.strikeOut != 0);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

CLogFont MakeLogFont(const QFont& font)
{
    CLogFont description = CLogFont::DefaultOutlineFont();
    description.SetFaceName(QStringToAnsi(font.family()));
    // A size given in points is taken at the 96 pixels per inch the grid is laid out with.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                            : static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    // A 12 point font gives 12 * 96 / 72 = 16 and is stored as -16. MakeQFont takes the absolute
    // value, so the pixel size survives the round trip.
    description.height = -std::max(1, pixels);
    description.width = 0;
    description.escapement = 0;
    description.orientation = 0;
    description.weight = font.weight();
    description.italic = font.italic() ? 1 : 0;
    description.underline = font.underline() ? 1 : 0;
    description.strikeOut = font.strikeOut() ? 1 : 0;
    return description;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
// ignored.
QColor FromColorRef(std::uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QString AnsiToQString(std::string_view text)
{
    if (GetAnsiCodePage() == CP_UTF8)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromStdU16String(AnsiToWide(text));
}

// Takes the loaded string as UTF-8 whatever the ANSI code page is, unlike AnsiToQString.
QString LoadQString(unsigned id)
{
    return QString::fromStdString(LoadString(id));
}

std::string QStringToAnsi(const QString& text)
{
    if (GetAnsiCodePage() == CP_UTF8)
        return text.toStdString();
    return WideToAnsi(text.toStdU16String());
}

CQtTextMeasurer::CQtTextMeasurer() : CQtTextMeasurer(QGuiApplication::font()) {}

CQtTextMeasurer::CQtTextMeasurer(const QFont& font) : font(font), metrics(font)
{
    SetFont(font);
}

void CQtTextMeasurer::SetFont(const QFont& value)
{
    font = value;
    font.setKerning(false);
    metrics = QFontMetrics(font);
    lineHeight = metrics.height();
    averageWidth = std::max(1, metrics.averageCharWidth());
    ascent = metrics.ascent();
    // These widths were measured with the previous font.
    widths.clear();
    // Control characters get no width, so a tab or line break does not move the text after it.
    for (std::size_t c = 0; c < asciiWidths.size(); ++c)
        asciiWidths[c] = c < 0x20 ? 0 : metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
}

// Needs an offset inside the text, at the start of a character. Bytes that cannot be decoded give
// U+FFFD, and next is set in any case, so callers can go on.
char32_t CQtTextMeasurer::DecodeAt(std::string_view text, std::size_t offset, std::size_t& next)
{
    const auto first = static_cast<unsigned char>(text[offset]);
    if (first < 0x80) {
        next = offset + 1;
        return first;
    }
    next = NextCharOffset(text, offset);
    if (GetAnsiCodePage() == CP_UTF8) {
        std::size_t at = offset;
        char32_t codePoint = 0;
        if (DecodeUtf8At(text, at, codePoint)) {
            next = at;
            return codePoint;
        }
        return 0xFFFD;
    }
    const std::u32string decoded = AnsiToUtf32(text.substr(offset, next - offset));
    return decoded.empty() ? 0xFFFD : decoded.front();
}

// Looks in the table, then in the map, and asks the font only for a character not met before. The
// map is thus written to even though the method is const.
int CQtTextMeasurer::CharWidth(char32_t codePoint) const
{
    if (codePoint < asciiWidths.size())
        return asciiWidths[codePoint];
    const auto found = widths.find(codePoint);
    if (found != widths.end())
        return found->second;
    const int width = metrics.horizontalAdvance(QString::fromUcs4(&codePoint, 1));
    widths.emplace(codePoint, width);
    return width;
}

void CQtTextMeasurer::MeasureExtents(std::string_view text, std::vector<int>& extents) const
{
    extents.resize(text.size());
    int x = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A byte below 0x80 that starts a character is the whole character: the common case, a table
        // look-up (a long text is measured in one pass).
        if (const auto byte = static_cast<unsigned char>(text[i]); byte < 0x80) {
            x += asciiWidths[byte];
            extents[i++] = x;
            continue;
        }
        std::size_t next = i + 1;
        x += CharWidth(DecodeAt(text, i, next));
        next = std::max(next, i + 1);
        // Consuming all bytes of the character leaves i at the next start. The shortcut above
        // relies on that, since in double-byte code pages a second byte may also be below 0x80.
        for (; i < next && i < text.size(); ++i)
            extents[i] = x;
    }
}

// Takes the same steps as MeasureExtents without storing them, so the two have to be changed
// together.
int CQtTextMeasurer::TextWidth(std::string_view text) const
{
    int x = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        x += CharWidth(DecodeAt(text, i, next));
        i = std::max(next, i + 1);
    }
    return x;
}
