#pragma once
// The grid's paint surface over a QPainter, with the glyphs of the glyph table drawn as small vector
// shapes.

#include "PaintSurface.h"

#include <QColor>
#include <QFont>

class QPainter;

QColor ToQColor(std::uint32_t colour);
std::uint32_t FromQColor(const QColor& colour);

class CQtPaintSurface : public IPaintSurface {
public:
    // outlineFont and linkFont: the item text font and its underlined copy; ascent places the text.
    CQtPaintSurface(QPainter& painter, const QFont& outlineFont, const QFont& linkFont, int ascent);

    void FillRect(const CGridRect& rect, std::uint32_t colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour) override;
    void DrawText(int x, int y, std::string_view text, std::uint32_t colour, TextFont font, const CGridRect& clip) override;
    void DrawGlyph(int code, int cx, int cy) override;
    void DrawBadge(const CGridRect& rect, std::uint32_t colour) override;
    void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour) override;
    void DrawFocusFrame(const CGridRect& rect) override;
    int DrawIcon(int iconId, const CIconResource& icon, std::uint32_t background, const CGridRect& rect,
                 bool stretch) override;

    // The printer variant: the notes and bold header fonts, and every colour drawn as a grey level when
    // printing in black and white. Coordinates stay logical: the caller's painter transform maps them.
    void SetPrinterFonts(const QFont& notes, int notesAscent, const QFont& bold, int boldAscent);
    void SetBlackAndWhite(bool on) { blackAndWhite = on; }

    // One glyph onto any painter (also the header's images).
    static void PaintGlyph(QPainter& painter, int code, int cx, int cy);

private:
    QPainter& painter;
    QFont outlineFont;
    QFont linkFont;
    int ascent;
    QFont notesFont;
    QFont boldFont;
    int notesAscent;
    int boldAscent;
    bool blackAndWhite = false;

    QColor Colour(std::uint32_t colour) const;
};
