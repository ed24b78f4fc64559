/*
 * Turns a printer's page and the saved settings into logical units and divides an outline's lines
 * into pages. The saved setup goes into the printer before the dialog; GetPrinterPage reads the
 * resulting page and ComputePrintFrame places the text frame on it. SetPrintTransform scales
 * logical units to device pixels, which is why printer fonts carry pixel sizes in those same
 * units. CountPrintPages and GetPrintPageLines must get the same page height to agree on the
 * breaks.
 */
#include "PrintGeometry.h"

#include "OleDate.h"
#include "OutlineLayout.h"
#include "Services.h"
#include "StringTable.h"
#include "ViewFonts.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rounds to the nearest unit: 612 points at 72 to the inch become 850.
int ToUnits(double value, double unitsPerInchSource)
{
    return static_cast<int>(std::lround(value * kPrintUnitsPerInch / unitsPerInchSource));
}

constexpr short kPortrait = 1;
constexpr short kLandscape = 2;

}  // namespace

void ShowPrintMessage(unsigned id)
{
    GetPrompt().Ask(id, LoadString(id), {PromptButtons::ok, PromptIcon::warning, 0});
}

bool RunPrintDialog(QPrintDialog& dialog)
{
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // An empty name means the output goes to no file, so the check applies only to printing
        // into one.
        const QString file = dialog.printer()->outputFileName();
        if (file.isEmpty() || !GetOutlinerApp().RefuseFileOfOpenOutline(QStringToAnsi(file)))
            return true;
    }
}

bool MayPrintTo(QPrinter& printer)
{
    // The preview paints into pictures of its own.
    if (const QPaintEngine* engine = printer.paintEngine(); engine != nullptr && engine->type() == QPaintEngine::Picture)
        return true;
    const QString file = printer.outputFileName();
    return file.isEmpty() || !GetOutlinerApp().RefuseFileOfOpenOutline(QStringToAnsi(file));
}

CPrinterPage GetPrinterPage(const QPrinter& printer)
{
    // Points are 1/72 inch; the layout already holds the orientation.
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    CPrinterPage page;
    page.paperWidth = ToUnits(paper.width(), 72.0);
    page.paperHeight = ToUnits(paper.height(), 72.0);
    page.printable = {ToUnits(paint.left(), 72.0), ToUnits(paint.top(), 72.0), ToUnits(paint.right(), 72.0),
                      ToUnits(paint.bottom(), 72.0)};
    return page;
}

// With 100 units of margin and 25 of unprintable border on the left, the frame starts at 75. A
// margin smaller than the border gives a negative offset, so the frame can begin outside the
// printable area.
CGridRect ComputePrintFrame(const CPrinterPage& page, const CPrintMargins* margins)
{
    if (margins == nullptr)
        return {0, 0, page.printable.Width(), page.printable.Height()};
    // The frame lies the margins inside the physical page; its offsets from the printable origin are the
    // margins less the unprintable border on that side.
    return {margins->left - page.printable.left, margins->top - page.printable.top,
            page.paperWidth - margins->right - page.printable.left,
            page.paperHeight - margins->bottom - page.printable.top};
}

QPageSize::PageSizeId PaperCodeToPageSize(int code)
{
    if (code <= 0)
        return QPageSize::Custom;
    return QPageSize::id(code);
}

int PageSizeToPaperCode(QPageSize::PageSizeId id)
{
    if (id == QPageSize::Custom)
        return 0;
    return QPageSize::windowsId(id);
}

void ApplySavedPageSetup(QPrinter& printer, const CTarvikAppSettings& settings)
{
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    const short orientation = settings.GetPrintPaperOrientation(landscape ? kLandscape : kPortrait);
    if (orientation == kPortrait || orientation == kLandscape)
        printer.setPageOrientation(orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A page size without a code goes in as 0. Should 0 come back, it maps to Custom and the
    // printer keeps its size.
    const int current = PageSizeToPaperCode(printer.pageLayout().pageSize().id());
    const QPageSize::PageSizeId size = PaperCodeToPageSize(settings.GetPrintPaperSize(static_cast<short>(current)));
    if (size != QPageSize::Custom)
        printer.setPageSize(QPageSize(size));
}

bool IsMonochromePrinter(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return false;
    const QPrinterInfo info(printer);
    if (info.isNull())
        return false;
    const QList<QPrinter::ColorMode> modes = info.supportedColorModes();
    // An empty list says nothing about the printer, so it counts as colour.
    return !modes.isEmpty() && !modes.contains(QPrinter::Color);
}

QFont MakePrinterQFont(const CLogFont& description)
{
    QFont font = MakeQFont(description);
    if (description.height == 0) {
        // pointSizeF() is negative for a font sized in pixels, hence the fallback to 10 points,
        // which gives 14 units.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kPrintUnitsPerInch / 72.0))));
    }
    return font;
}

QFont MakeBoldFont(const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

QFont PrinterFontForDialog(const CLogFont& description)
{
    QFont font = MakePrinterQFont(description);
    font.setPointSizeF(std::max(1, font.pixelSize()) * 72.0 / kPrintUnitsPerInch);
    return font;
}

CLogFont MakePrinterLogFont(const QFont& chosen)
{
    CLogFont description = CLogFont::DefaultOutlineFont();
    description.SetFaceName(QStringToAnsi(chosen.family()));
    // A font sized in pixels is read at 96 to the inch: 16 pixels are 12 points, stored as -17.
    // The lower bound of 1 keeps the height from becoming 0, which MakePrinterQFont takes as no
    // height given.
    const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 72.0 / 96.0;
    // Negative: the height of the characters, not of the cell.
    description.height = -std::max(1, static_cast<int>(std::lround(points * kPrintUnitsPerInch / 72.0)));
    description.weight = chosen.weight();
    description.italic = chosen.italic() ? 1 : 0;
    description.underline = chosen.underline() ? 1 : 0;
    description.strikeOut = chosen.strikeOut() ? 1 : 0;
    return description;
}

void SetPrintTransform(QPainter& painter, const QPrinter& printer)
{
    const double x = printer.logicalDpiX() / static_cast<double>(kPrintUnitsPerInch);
    const double y = printer.logicalDpiY() / static_cast<double>(kPrintUnitsPerInch);
    // Starts from the identity so that repeated calls do not multiply their scales; 600 dots per
    // inch give a factor of 6.
    painter.resetTransform();
    painter.scale(x, y);
}

int CountPrintPages(const COutlineLayout& layout, int pageHeight)
{
    if (pageHeight <= 0 || layout.lineCount == 0)
        return 1;
    // A last line starting at 1800 with pages 900 high belongs to page 3. The cap applies before
    // the cast, so a huge layout cannot overflow the int.
    return static_cast<int>(std::min<std::int64_t>(layout.LineTop(static_cast<int>(layout.lineCount) - 1) / pageHeight + 1, INT_MAX));
}

CPrintPageLines GetPrintPageLines(const COutlineLayout& layout, int pageHeight, int page)
{
    CPrintPageLines lines;
    lines.top = static_cast<std::int64_t>(std::max(0, page - 1)) * std::max(pageHeight, 1);
    // Past the end the defaults stay, first 0 and last -1, an empty range for a loop over the
    // lines.
    if (layout.lineCount == 0 || lines.top >= layout.Height())
        return lines;
    lines.firstLine = layout.LineAtY(lines.top, false);
    // Subtracting 1 keeps the next page's first unit out: page 3 at height 900 covers 1800 to
    // 2699.
    lines.lastLine = std::min(layout.LineAtY(lines.top + std::max(pageHeight, 1) - 1, true),
                              static_cast<int>(layout.lineCount) - 1);
    return lines;
}

std::string FormatPrintDate()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const QDate date(now.GetYear(), now.GetMonth(), now.GetDay());
    return QStringToAnsi(QLocale().toString(date, QLocale::LongFormat));
}
