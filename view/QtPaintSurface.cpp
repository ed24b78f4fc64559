/*
 * Carries out the grid's drawing calls on a borrowed QPainter and builds its glyphs from lines and
 * polygons. Colours given to the fills, lines, texts, badges and triangles pass through Colour(),
 * which turns them grey in black-and-white mode. Badges, triangles, focus frames, glyphs and
 * clipped texts restore the painter's state afterwards, while lines and unclipped texts leave
 * their pen or font set. Glyph codes go through DrawGlyph to the static PaintGlyph, which can also
 * draw on other painters.
 */
#include "QtPaintSurface.h"

#include "PalmBitmap.h"
#include "ViewFonts.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>

namespace {

const QColor kBlue(0, 0, 220);
const QColor kHoverBlue(70, 110, 255);
const QColor kRed(220, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kShadow(80, 80, 80);
const QColor kCheck(0, 105, 0);

// Without a pen the outline adds no pixels of its own. The painter keeps the changed pen and
// brush, so FillTriangle and DrawGlyph save its state around this.
void Triangle(QPainter& p, const QPoint& a, const QPoint& b, const QPoint& c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygon({a, b, c}));
}

// The 10 by 10 box of a to-do with its shadow.
void TodoBox(QPainter& p, int cx, int cy, bool pressed)
{
    // With the centre at 10 the box covers pixels 5 to 14; right() and bottom() are the last
    // pixels inside, so the shadow falls on 15.
    const QRect box(cx - 5, cy - 5, 10, 10);
    p.setPen(QPen(kShadow, 1));
    p.drawLine(box.left() + 1, box.bottom() + 1, box.right() + 1, box.bottom() + 1);
    p.drawLine(box.right() + 1, box.top() + 1, box.right() + 1, box.bottom() + 1);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(pressed ? QColor(192, 192, 192) : QColor(Qt::white));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced to stay within the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

void CheckMark(QPainter& p, int cx, int cy, const QColor& colour)
{
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygon({QPoint(cx - 4, cy - 1), QPoint(cx - 1, cy + 3), QPoint(cx + 6, cy - 6)}));
}

void NotePage(QPainter& p, int cx, int cy)
{
    const QRect page(cx - 4, cy - 6, 8, 12);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 160));
    p.drawRect(page.adjusted(0, 0, -1, -1));
    p.setPen(QPen(kGrey, 1));
    for (int i = 0; i < 4; ++i)
        p.drawLine(page.left() + 2, page.top() + 3 + 2 * i, page.right() - 2, page.top() + 3 + 2 * i);
}

void SmallBox(QPainter& p, int cx, int cy)
{
    const QRect box(cx - 4, cy - 4, 8, 8);
    p.setPen(QPen(kShadow, 1));
    p.drawLine(box.left() + 1, box.bottom() + 1, box.right() + 1, box.bottom() + 1);
    p.drawLine(box.right() + 1, box.top() + 1, box.right() + 1, box.bottom() + 1);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace

QColor ToQColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& colour)
{
    return MakeColour(colour.red(), colour.green(), colour.blue());
}

// The painter is held by reference and must outlive the surface, while the fonts are copied. Until
// SetPrinterFonts is called, notes and bold text use the outline font and its ascent.
CQtPaintSurface::CQtPaintSurface(QPainter& painter, const QFont& outlineFont, const QFont& linkFont, int ascent)
    : painter(painter),
      outlineFont(outlineFont),
      linkFont(linkFont),
      ascent(ascent),
      notesFont(outlineFont),
      boldFont(outlineFont),
      notesAscent(ascent),
      boldAscent(ascent)
{
}

void CQtPaintSurface::SetPrinterFonts(const QFont& notes, int notesAscentValue, const QFont& bold, int boldAscentValue)
{
    notesFont = notes;
    notesAscent = notesAscentValue;
    boldFont = bold;
    boldAscent = boldAscentValue;
}

QColor CQtPaintSurface::Colour(std::uint32_t colour) const
{
    const QColor value = ToQColor(colour);
    if (!blackAndWhite)
        return value;
    // qGray weighs green most and blue least: pure red at 255 becomes grey 87.
    const int grey = qGray(value.rgb());
    return QColor(grey, grey, grey);
}

void CQtPaintSurface::FillRect(const CGridRect& rect, std::uint32_t colour)
{
    if (!rect.IsEmpty())
        painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), Colour(colour));
}

// From x 10 to 20 a horizontal line paints 10 to 19. The max keeps a line of no length as one
// pixel; the ends of horizontal and vertical lines must come in ascending order, or only the start
// is painted. Slanted lines are not shortened.
void CQtPaintSurface::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    painter.setPen(QPen(Colour(colour), 1));
    // End points excluded, as the line drawing of the grid's painters expects.
    if (x1 == x2)
        painter.drawLine(x1, y1, x2, std::max(y1, y2 - 1));
    else if (y1 == y2)
        painter.drawLine(x1, y1, std::max(x1, x2 - 1), y2);
    else
        painter.drawLine(x1, y1, x2, y2);
}

// y is the top of the text, not its baseline. An empty clip means unclipped rather than nothing to
// draw.
void CQtPaintSurface::DrawText(int x, int y, std::string_view text, std::uint32_t colour, TextFont font,
                               const CGridRect& clip)
{
    if (text.empty())
        return;
    // Saving the painter's state costs most on a printer: only a clipped text needs it.
    const bool clipped = !clip.IsEmpty();
    if (clipped) {
        painter.save();
        painter.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()), Qt::IntersectClip);
    }
    int baseline = ascent;
    switch (font) {
    case TextFont::link:
        // Keeps the outline ascent, the link font being the same font underlined.
        painter.setFont(linkFont);
        break;
    case TextFont::notes:
        painter.setFont(notesFont);
        baseline = notesAscent;
        break;
    case TextFont::bold:
        painter.setFont(boldFont);
        baseline = boldAscent;
        break;
    default:
        painter.setFont(outlineFont);
        break;
    }
    painter.setPen(Colour(colour));
    painter.drawText(QPoint(x, y + baseline), AnsiToQString(text));
    if (clipped)
        painter.restore();
}

void CQtPaintSurface::DrawBadge(const CGridRect& rect, std::uint32_t colour)
{
    if (rect.IsEmpty())
        return;
    painter.save();
    painter.setPen(QPen(Colour(colour), 1));
    painter.setBrush(Colour(colour));
    painter.drawRoundedRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1), 1.5, 1.5);
    painter.restore();
}

void CQtPaintSurface::FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour)
{
    painter.save();
    Triangle(painter, QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, y3), Colour(colour));
    painter.restore();
}

void CQtPaintSurface::DrawFocusFrame(const CGridRect& rect)
{
    if (rect.IsEmpty())
        return;
    painter.save();
    painter.setPen(QPen(QColor(100, 100, 100), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    painter.restore();
}

// Returns the icon's own width, even when it is drawn scaled, or 0 when nothing was drawn.
int CQtPaintSurface::DrawIcon(int /*iconId*/, const CIconResource& icon, std::uint32_t background,
                              const CGridRect& rect, bool stretch)
{
    const int w = icon.GetWidth();
    const int h = icon.GetHeight();
    const std::vector<std::uint32_t> bits = icon.GetBits(background, true);
    // The row copies below read w * h values, so a shorter buffer must stop here.
    if (w <= 0 || h <= 0 || bits.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return 0;
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    // A 32 by 32 icon in a 20 by 20 cell is scaled to 18 by 18 at an offset of 1; a 16 by 16 one
    // keeps its size and is centred at an offset of 2, unless stretch asks for scaling.
    if (w > rect.Width() || h > rect.Height() || stretch) {
        // No wider than high, one pixel in from every edge.
        const int side = std::min(rect.Width(), rect.Height());
        painter.drawImage(QRect(rect.left + 1, rect.top + 1, std::max(side - 2, 1), std::max(rect.Height() - 2, 1)), image);
    } else {
        painter.drawImage(QPoint(rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2), image);
    }
    return w;
}

void CQtPaintSurface::DrawGlyph(int code, int cx, int cy)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintGlyph(painter, code, cx, cy);
    painter.restore();
}

// Changes the painter's pen and brush and leaves them so; a caller that needs them must save the
// state, as DrawGlyph does. An unlisted code draws nothing.
void CQtPaintSurface::PaintGlyph(QPainter& p, int code, int cx, int cy)
{
    switch (code) {
    case 3:  // no children: a grey diamond
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(kGrey);
        p.drawPolygon(QPolygon({QPoint(cx, cy - 3), QPoint(cx + 3, cy), QPoint(cx, cy + 3), QPoint(cx - 3, cy)}));
        break;
    case 4:   // collapsed
    case 6:   // collapsed, pointer over it
    case 23:  // collapsed parent of next actions
        Triangle(p, QPoint(cx - 3, cy - 7), QPoint(cx + 3, cy), QPoint(cx - 3, cy + 7),
                 code == 23 ? kRed : code == 6 ? kHoverBlue : kBlue);
        break;
    case 5:   // expanded
    case 7:
    case 11:
    case 24:
        // Points down, 14 wide and 6 high; codes 5 and 11 share the plain blue.
        Triangle(p, QPoint(cx - 7, cy - 3), QPoint(cx + 7, cy - 3), QPoint(cx, cy + 3),
                 code == 24 ? kRed : code == 7 ? kHoverBlue : kBlue);
        break;
    case 8:   // to-do not done
    case 19:
        TodoBox(p, cx, cy, false);
        break;
    case 9:   // to-do done
    case 12:
        // The box goes first, since the mark crosses its top and right edges.
        TodoBox(p, cx, cy, false);
        CheckMark(p, cx, cy, kCheck);
        break;
    case 10:  // to-do being pressed
        TodoBox(p, cx, cy, true);
        break;
    case 13:  // note
    case 18:
        NotePage(p, cx, cy);
        break;
    case 14:  // link to a handheld to-do
    case 16:
        SmallBox(p, cx, cy);
        CheckMark(p, cx, cy, Qt::black);
        break;
    case 15:  // link to another outline
    case 17:
        p.setPen(QPen(Qt::black, 1));
        // Five rules two pixels apart; the second and fourth start 2 further right, so with cx 10
        // they run from 8 to 14 and the others from 6.
        for (int i = 0; i < 5; ++i)
            p.drawLine(cx - 4 + (i % 2) * 2, cy - 4 + 2 * i, cx + 4, cy - 4 + 2 * i);
        break;
    case 20:  // link to a calendar record
    case 21:
        SmallBox(p, cx, cy);
        break;
    case 0:   // move drag
    case 1:   // horizontal drag
    case 22:  // copy drag
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cx - 6, cy - 4, 12, 8);
        // The copy adds a plus sign to the outline that the other two drags share.
        if (code == 22) {
            p.drawLine(cx - 2, cy, cx + 2, cy);
            p.drawLine(cx, cy - 2, cx, cy + 2);
        }
        break;
    default:
        break;
    }
}
