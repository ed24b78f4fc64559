#pragma once
// The few drawing operations the grid painter uses. The view paints through a QPainter behind this
// interface; tests record the calls to check what was painted where and in which colour. Colours are
// platform colour values (0x00BBGGRR, red in the low byte).

#include <cstdint>
#include <string_view>

class CIconResource;

struct CGridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const CGridRect&) const = default;
};

constexpr std::uint32_t MakeColour(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
           static_cast<std::uint32_t>(blue & 0xFF) << 16;
}

// The fonts of item text; printing adds the notes font and the bold header font.
enum class TextFont { outline, link, notes, bold };

class IPaintSurface {
public:
    virtual ~IPaintSurface() = default;
    virtual void FillRect(const CGridRect& rect, std::uint32_t colour) = 0;
    // A one-pixel line from (x1, y1) to (x2, y2), end point excluded.
    virtual void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour) = 0;
    // Text whose line top is y; clip, when not empty, limits it.
    virtual void DrawText(int x, int y, std::string_view text, std::uint32_t colour, TextFont font,
                          const CGridRect& clip) = 0;
    // A glyph of the glyph table, 16 by 16, centred on (cx, cy).
    virtual void DrawGlyph(int code, int cx, int cy) = 0;
    // The priority badge: a rounded rectangle filled and outlined in one colour.
    virtual void DrawBadge(const CGridRect& rect, std::uint32_t colour) = 0;
    // A filled triangle.
    virtual void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour) = 0;
    // The dotted focus frame around the current item of an inactive view.
    virtual void DrawFocusFrame(const CGridRect& rect) = 0;
    // An icon of the icon database in the rectangle, its transparent colour replaced by the background;
    // returns the icon's width (0 when nothing was drawn).
    virtual int DrawIcon(int iconId, const CIconResource& icon, std::uint32_t background, const CGridRect& rect,
                         bool stretch) = 0;
};
