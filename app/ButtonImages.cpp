#include "ButtonImages.h"

#include "CommandIds.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

enum class Glyph {
    page, folder, disk, disks, closeAll, gear, preferences, printer, preview, help, scissors, copy, paste, undo,
    calendar, clock, details, find, filter, editFilter, sort, left, right, rightDouble, up, down, branchCut,
    branchCopy, branchPaste, branchDelete, plus, minus, plusBranch, minusBranch, collapseAll, level, expandAll,
    zoomIn, zoomOut, zoomOff, quickFilter, views, clearDate, letter
};

struct GlyphSpec {
    Glyph glyph;
    QColor color;
    int level = 0;
};

GlyphSpec SpecOf(unsigned id)
{
    const QColor blue(40, 90, 180), green(40, 140, 60), red(190, 50, 40), amber(200, 130, 20), grey(90, 90, 90);
    switch (id) {
    case Cmd::fileNew: return {Glyph::page, blue};
    case Cmd::fileOpen: return {Glyph::folder, amber};
    case Cmd::fileSave: return {Glyph::disk, blue};
    case Cmd::saveAll: return {Glyph::disks, blue};
    case Cmd::closeAll: return {Glyph::closeAll, red};
    case Cmd::globalSettings: return {Glyph::gear, grey};
    case Cmd::preferences: return {Glyph::preferences, green};
    case Cmd::filePrint: return {Glyph::printer, grey};
    case Cmd::filePrintPreview: return {Glyph::preview, grey};
    case Cmd::help: return {Glyph::help, blue};
    case Cmd::editCut: return {Glyph::scissors, grey};
    case Cmd::editCopy: return {Glyph::copy, blue};
    case Cmd::editPaste: return {Glyph::paste, amber};
    case Cmd::editUndo: return {Glyph::undo, blue};
    case Cmd::insertDate: return {Glyph::calendar, red};
    case Cmd::insertTime: return {Glyph::clock, blue};
    case Cmd::itemDetails: return {Glyph::details, blue};
    case Cmd::find: return {Glyph::find, grey};
    case Cmd::enableFilter: return {Glyph::filter, green};
    case Cmd::editFilters: return {Glyph::editFilter, green};
    case Cmd::sort: return {Glyph::sort, blue};
    case Cmd::outdent: return {Glyph::left, green};
    case Cmd::indent: return {Glyph::right, green};
    case Cmd::indentBranch: return {Glyph::rightDouble, green};
    case Cmd::moveUp: return {Glyph::up, blue};
    case Cmd::moveDown: return {Glyph::down, blue};
    case Cmd::cutBranch: return {Glyph::branchCut, grey};
    case Cmd::copyBranch: return {Glyph::branchCopy, blue};
    case Cmd::pasteBranch: return {Glyph::branchPaste, amber};
    case Cmd::deleteBranch: return {Glyph::branchDelete, red};
    case Cmd::expandOne: return {Glyph::plus, green};
    case Cmd::collapseOne: return {Glyph::minus, red};
    case Cmd::expandBranch: return {Glyph::plusBranch, green};
    case Cmd::collapseBranch: return {Glyph::minusBranch, red};
    case Cmd::collapseAll: return {Glyph::collapseAll, red};
    case Cmd::showLevel2: return {Glyph::level, blue, 2};
    case Cmd::showLevel3: return {Glyph::level, blue, 3};
    case Cmd::showLevel4: return {Glyph::level, blue, 4};
    case Cmd::expandAll: return {Glyph::expandAll, green};
    case Cmd::zoomIn: return {Glyph::zoomIn, grey};
    case Cmd::zoomOut: return {Glyph::zoomOut, grey};
    case Cmd::zoomOff: return {Glyph::zoomOff, grey};
    case Cmd::quickFilter: return {Glyph::quickFilter, amber};
    case Cmd::editViews: return {Glyph::views, blue};
    case Cmd::clearStartDate:
    case Cmd::clearDueDate:
    case Cmd::clearCompletedDate: return {Glyph::clearDate, red};
    default: return {Glyph::letter, grey};
    }
}

// Draws on a 16-unit square; the painter is scaled to the image size.
void DrawGlyph(QPainter& p, const GlyphSpec& spec)
{
    const QColor ink = spec.color;
    const QColor paper(250, 250, 245);
    QPen pen(ink, 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const auto page = [&](QRectF r) {
        p.setBrush(paper);
        p.drawRect(r);
    };
    const auto lines = [&](QRectF r, int n) {
        for (int i = 0; i < n; ++i) {
            const double y = r.top() + 2.5 + i * 2.5;
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
        }
    };
    const auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        const QPointF d = to - from;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = d / len, n(-u.y(), u.x());
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({to + u * 1.0, to - u * 3.5 + n * 3.0, to - u * 3.5 - n * 3.0}));
    };
    const auto magnifier = [&] {
        p.setBrush(paper);
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(pen);
    };
    const auto tree = [&] {
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 1.5, 5, 4));
        p.drawRect(QRectF(6.5, 9.5, 5, 4));
        p.drawLine(QPointF(4, 5.5), QPointF(4, 11.5));
        p.drawLine(QPointF(4, 11.5), QPointF(6.5, 11.5));
    };
    const auto funnel = [&] {
        p.setBrush(ink.lighter(150));
        p.drawPolygon(QPolygonF({QPointF(1.5, 2), QPointF(14.5, 2), QPointF(9.5, 8), QPointF(9.5, 14),
                                 QPointF(6.5, 12.5), QPointF(6.5, 8)}));
    };
    switch (spec.glyph) {
    case Glyph::page:
        page(QRectF(3.5, 1.5, 9, 13));
        lines(QRectF(3.5, 2.5, 9, 12), 4);
        break;
    case Glyph::folder:
        p.setBrush(ink.lighter(140));
        p.drawPolygon(QPolygonF({QPointF(1.5, 4), QPointF(6, 4), QPointF(7.5, 5.5), QPointF(14.5, 5.5),
                                 QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
        break;
    case Glyph::disks:
        p.setBrush(ink.lighter(160));
        p.drawRect(QRectF(4.5, 0.5, 11, 11));
        [[fallthrough]];
    case Glyph::disk:
        p.setBrush(ink);
        p.drawRect(QRectF(1.5, 3.5, 11, 11));
        p.setBrush(paper);
        p.drawRect(QRectF(3.5, 3.5, 7, 4));
        p.drawRect(QRectF(4.5, 10.5, 5, 4));
        break;
    case Glyph::closeAll:
        page(QRectF(1.5, 1.5, 9, 10));
        page(QRectF(4.5, 4.5, 9, 10));
        p.setPen(QPen(ink, 1.8));
        p.drawLine(QPointF(7, 7), QPointF(11, 12));
        p.drawLine(QPointF(11, 7), QPointF(7, 12));
        break;
    case Glyph::gear:
        p.setBrush(ink.lighter(150));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(8 + 4 * std::cos(a), 8 + 4 * std::sin(a)), QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a)));
        }
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        p.setBrush(paper);
        p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
        break;
    case Glyph::preferences:
        page(QRectF(2.5, 1.5, 11, 13));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(4.5, 4.5 + i * 3.5), QPointF(11.5, 4.5 + i * 3.5));
            p.setBrush(ink);
            p.drawEllipse(QPointF(6 + i * 2.5, 4.5 + i * 3.5), 1.2, 1.2);
        }
        break;
    case Glyph::printer:
        page(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(ink.lighter(150));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        page(QRectF(4.5, 10.5, 7, 4));
        break;
    case Glyph::preview:
        page(QRectF(1.5, 1.5, 10, 13));
        p.save();
        p.translate(4, 4);
        p.scale(0.75, 0.75);
        magnifier();
        p.restore();
        break;
    case Glyph::help: {
        p.setBrush(ink);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::scissors:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 10.5, 4, 4));
        p.drawEllipse(QRectF(10.5, 10.5, 4, 4));
        p.drawLine(QPointF(5, 11), QPointF(11, 1.5));
        p.drawLine(QPointF(11, 11), QPointF(5, 1.5));
        break;
    case Glyph::copy:
        page(QRectF(1.5, 1.5, 8, 10));
        page(QRectF(6.5, 4.5, 8, 10));
        lines(QRectF(6.5, 5, 8, 9), 3);
        break;
    case Glyph::paste:
        p.setBrush(ink.lighter(140));
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(ink);
        p.drawRect(QRectF(4.5, 1.5, 4, 2.5));
        page(QRectF(7.5, 6.5, 7, 8));
        break;
    case Glyph::undo: {
        QPainterPath path;
        path.moveTo(4, 7);
        path.cubicTo(7, 3, 14, 4, 13, 10);
        path.cubicTo(12.5, 13, 10, 14, 8, 14);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
        p.setPen(pen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(7.5, 7.5), QPointF(1.5, 10)}));
        break;
    }
    case Glyph::clearDate:
    case Glyph::calendar:
        page(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(ink);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        if (spec.glyph == Glyph::clearDate) {
            p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 8), QPointF(11, 13));
            p.drawLine(QPointF(11, 8), QPointF(5, 13));
        } else {
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    p.drawRect(QRectF(3.5 + c * 3.5, 7.5 + r * 3.2, 1.5, 1.5));
        }
        break;
    case Glyph::clock:
        p.setBrush(paper);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case Glyph::details:
        page(QRectF(2.5, 1.5, 11, 13));
        lines(QRectF(2.5, 2.5, 11, 12), 4);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    case Glyph::find:
        magnifier();
        break;
    case Glyph::filter:
        funnel();
        break;
    case Glyph::editFilter:
        funnel();
        p.setPen(QPen(QColor(60, 60, 60), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 14.5), QPointF(15, 9.5));
        break;
    case Glyph::quickFilter:
        funnel();
        p.setBrush(QColor(230, 180, 20));
        p.setPen(QPen(QColor(150, 100, 0), 0.8));
        p.drawPolygon(QPolygonF({QPointF(12, 8), QPointF(10, 12), QPointF(12, 12), QPointF(11, 15.5), QPointF(15, 10.5),
                                 QPointF(13, 10.5), QPointF(14.5, 8)}));
        break;
    case Glyph::sort:
        arrow(QPointF(4, 2), QPointF(4, 13));
        p.setPen(pen);
        lines(QRectF(6, 1.5, 10, 12), 4);
        break;
    case Glyph::left:
        arrow(QPointF(14, 8), QPointF(3, 8));
        break;
    case Glyph::right:
        arrow(QPointF(2, 8), QPointF(13, 8));
        break;
    case Glyph::rightDouble:
        arrow(QPointF(2, 5), QPointF(13, 5));
        p.setPen(pen);
        arrow(QPointF(2, 11), QPointF(13, 11));
        break;
    case Glyph::up:
        arrow(QPointF(8, 14), QPointF(8, 3));
        break;
    case Glyph::down:
        arrow(QPointF(8, 2), QPointF(8, 13));
        break;
    case Glyph::branchCut:
    case Glyph::branchCopy:
    case Glyph::branchPaste:
    case Glyph::branchDelete:
        tree();
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        if (spec.glyph == Glyph::branchDelete) {
            p.drawLine(QPointF(10, 2), QPointF(15, 7));
            p.drawLine(QPointF(15, 2), QPointF(10, 7));
        } else if (spec.glyph == Glyph::branchCut) {
            p.drawLine(QPointF(10, 2), QPointF(14.5, 7));
            p.drawLine(QPointF(14.5, 2), QPointF(10, 7));
            p.drawEllipse(QPointF(10, 7), 1, 1);
        } else if (spec.glyph == Glyph::branchCopy) {
            p.setBrush(paper);
            p.setPen(pen);
            p.drawRect(QRectF(9.5, 1.5, 5, 4));
        } else {
            p.setBrush(ink.lighter(140));
            p.setPen(pen);
            p.drawRect(QRectF(9.5, 1.5, 5, 6));
        }
        break;
    case Glyph::plus:
    case Glyph::minus:
    case Glyph::plusBranch:
    case Glyph::minusBranch: {
        const bool branch = spec.glyph == Glyph::plusBranch || spec.glyph == Glyph::minusBranch;
        const QRectF box = branch ? QRectF(1.5, 1.5, 9, 9) : QRectF(2.5, 2.5, 11, 11);
        p.setBrush(paper);
        p.drawRect(box);
        p.setPen(QPen(ink, 1.8));
        p.drawLine(QPointF(box.left() + 2.5, box.center().y()), QPointF(box.right() - 2.5, box.center().y()));
        if (spec.glyph == Glyph::plus || spec.glyph == Glyph::plusBranch)
            p.drawLine(QPointF(box.center().x(), box.top() + 2.5), QPointF(box.center().x(), box.bottom() - 2.5));
        if (branch) {
            p.setPen(pen);
            p.drawLine(QPointF(6, 10.5), QPointF(6, 14));
            p.drawLine(QPointF(6, 14), QPointF(14, 14));
            p.drawLine(QPointF(9, 12), QPointF(14, 12));
        }
        break;
    }
    case Glyph::collapseAll:
    case Glyph::expandAll:
    case Glyph::level: {
        const int rows = spec.glyph == Glyph::collapseAll ? 1 : spec.glyph == Glyph::expandAll ? 5 : spec.level;
        p.setPen(QPen(ink, 1.5));
        for (int i = 0; i < 5; ++i) {
            const int depth = i == 0 ? 0 : std::min(i, rows - 1);
            if (i >= rows && !(spec.glyph == Glyph::collapseAll && i < 3))
                break;
            const double y = 2.5 + i * 2.8;
            const double x = 1.5 + (spec.glyph == Glyph::collapseAll ? 0 : depth * 2.5);
            p.drawLine(QPointF(x, y), QPointF(x + 8, y));
        }
        break;
    }
    case Glyph::zoomIn:
    case Glyph::zoomOut:
    case Glyph::zoomOff:
        magnifier();
        p.setPen(QPen(ink, 1.5));
        if (spec.glyph != Glyph::zoomOff)
            p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        if (spec.glyph == Glyph::zoomIn)
            p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        if (spec.glyph == Glyph::zoomOff)
            p.drawEllipse(QPointF(6.5, 6.5), 1.2, 1.2);
        break;
    case Glyph::views:
        page(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
        break;
    case Glyph::letter:
        p.setBrush(ink.lighter(170));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
}

QPixmap Render(const GlyphSpec& spec, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    DrawGlyph(painter, spec);
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon MakeButtonIcon(unsigned commandId, int size)
{
    GlyphSpec spec = SpecOf(commandId);
    QIcon icon;
    icon.addPixmap(Render(spec, size), QIcon::Normal);
    // Hot: the same glyph in a brighter ink.
    GlyphSpec hot = spec;
    hot.color = spec.color.lighter(125);
    icon.addPixmap(Render(hot, size), QIcon::Active);
    // Disabled: grey and faint.
    QImage disabled = Render(spec, size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < disabled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(disabled.scanLine(y));
        for (int x = 0; x < disabled.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
