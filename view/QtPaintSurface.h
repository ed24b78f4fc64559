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

    // One glyph onto any painter (also the header's images).
    static void PaintGlyph(QPainter& painter, int code, int cx, int cy);

private:
    QPainter& painter;
    QFont outlineFont;
    QFont linkFont;
    int ascent;
};
