// Printing the grid: a print job lays the outline out with the printer fonts in logical units (a hundredth
// of an inch) in a layout of its own, cuts it into pages of whole lines and paints each page with the grid
// painter in its printer variant, under a header (title, date, column captions) and above a footer (page
// number, filter name). Pages are painted one at a time from the job's layout, so a long outline never
// holds more than one page's drawing.
#include "OutlinerView.h"

#include "AppFonts.h"
#include "AppSettings.h"
#include "ColumnDelegate.h"
#include "CommandIds.h"
#include "CommandTarget.h"
#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "PrintGeometry.h"
#include "QtPaintSurface.h"
#include "Services.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// The last page the print dialog offers before the pages are counted.
constexpr int kMaxPrintDialogPage = 0xFFFF;
// A caption on paper stands this far in from its column's edge (left- or right-aligned).
constexpr int kPaperCaptionInset = 10;

}  // namespace

struct CGridPrintJob {
    CGridPrintJob(const CTarvikAppFonts& fonts)
        : measurer(MakePrinterQFont(fonts.GetPrinterFont())),
          notesMeasurer(MakePrinterQFont(fonts.GetPrinterNotesFont())),
          boldMeasurer(MakeBoldFont(MakePrinterQFont(fonts.GetPrinterFont()))),
          linkFont(MakePrinterQFont(fonts.GetUnderlinedPrinterFont()))
    {
        linkFont.setUnderline(true);
    }

    // A row too wide for the paper is printed smaller: every printer font shrinks by the factor (never
    // past it, so that the text still fits the shrunk columns).
    void ScaleFonts(double factor)
    {
        const auto scaled = [factor](QFont font) {
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor)));
            else
                font.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
            return font;
        };
        measurer.SetFont(scaled(measurer.GetFont()));
        notesMeasurer.SetFont(scaled(notesMeasurer.GetFont()));
        boldMeasurer.SetFont(scaled(boldMeasurer.GetFont()));
        linkFont = scaled(linkFont);
        scale = factor;
    }

    CQtTextMeasurer measurer;       // the printer font
    CQtTextMeasurer notesMeasurer;  // the printer notes font
    CQtTextMeasurer boldMeasurer;   // the header's bold copy of the printer font
    QFont linkFont;
    COutlineLayout layout;
    CGridColumns columns;
    CPrinterPage page;
    CGridRect frame;  // relative to the printable origin
    double scale = 1.0;  // below 1: the columns and fonts were shrunk to fit the paper's width
    bool monochromePrinter = false;
    bool blackAndWhite = false;
    bool onlyOutlineColumn = false;
    bool pageNumbers = true;
    bool filterName = true;
    bool printNotes = true;
    bool printLayoutDirty = true;
    bool roomToPrint = false;
    int lineHeight = 0;
    int avgCharWidth = 0;
    int pageHeight = 0;
    int headerY = 0;
    int headerSpace = 0;
    int pageCount = 1;
    CPrintPageLines lines;
};

void COutlinerView::OnPreparePrinting(QPrinter& printer)
{
    ApplySavedPageSetup(printer, GetAppSettings());
}

void COutlinerView::OnBeginPrinting(const CPrinterPage& page, bool monochromePrinter)
{
    CommitCell();
    const CTarvikAppSettings& settings = GetAppSettings();
    printJob = std::make_shared<CGridPrintJob>(GetAppFonts());
    CGridPrintJob& job = *printJob;
    job.page = page;
    job.monochromePrinter = monochromePrinter;
    job.blackAndWhite = settings.GetBWPrinter() || (monochromePrinter && !settings.GetForceColorPrinting());
    job.onlyOutlineColumn = settings.GetOnlyPrintOutlineColumn();
    job.pageNumbers = settings.GetPrintPageNumbers();
    job.filterName = settings.GetPrintFilterName();
    job.printNotes = settings.GetPrintNotes();
    job.printLayoutDirty = true;
}

bool COutlinerView::OnPrepareDC(int page)
{
    if (printJob == nullptr)
        return false;
    CGridPrintJob& job = *printJob;
    if (job.printLayoutDirty) {
        job.printLayoutDirty = false;
        CPrintMargins margins;
        const bool hasMargins = GetAppSettings().GetPrintMargins(margins);
        job.frame = ComputePrintFrame(job.page, hasMargins ? &margins : nullptr);
        // The frame must hold one character of the printer font as chosen, however small a row prints.
        const bool roomForCharacter = job.frame.Width() >= std::max(1, job.measurer.AverageCharWidth());

        // Paper never loses a column: the outline column starts from the user's width and gives up what
        // the others need (its text wraps); when the others are still too wide, they and the fonts shrink.
        const int outlineColumn = columns.FindKind(ColumnKind::outline);
        if (job.onlyOutlineColumn || outlineColumn < 0) {
            // The outline column alone, from the frame's left edge across the frame.
            job.columns.clear();
            job.columns.push_back({ColumnKind::outline, 0, std::max(0, job.frame.Width())});
        } else {
            job.columns = columns;
            // Each column holds its caption as the page header prints it, in the bold printer font.
            job.columns.HoldCaptions([&](std::size_t i) {
                const CColumnDelegate& kind = GetColumnDelegate(job.columns[i].kind);
                if (kind.paperCaption == PaperCaption::none)
                    return 0;
                const int text = job.boldMeasurer.TextWidth(kind.PaperText(doc.GetOutline()));
                return text + (kind.paperCaption == PaperCaption::centred ? 0 : 2 * kPaperCaptionInset);
            });
            const int userWidth = outlineUserWidth > 0 ? outlineUserWidth : columns[static_cast<std::size_t>(outlineColumn)].width;
            job.columns.FitOutlineColumn(userWidth, job.frame.Width());
            if (roomForCharacter) {
                // The outline column keeps the floor it was fitted to, so that its text wraps inside it.
                const double factor = job.columns.ScaleToFit(job.frame.Width(), job.columns.FindKind(ColumnKind::outline));
                if (factor < 1.0)
                    job.ScaleFonts(factor);
            }
        }
        job.lineHeight = std::max(1, job.measurer.LineHeight());
        job.avgCharWidth = std::max(1, job.measurer.AverageCharWidth());
        job.headerY = job.frame.top + job.lineHeight;
        job.headerSpace = 4 * job.lineHeight;
        job.pageHeight = job.frame.Height() - job.headerSpace - (job.pageNumbers ? job.lineHeight : 0);
        // A page must hold a whole line of either font, and the frame one character.
        const int tallest = std::max(job.lineHeight, job.printNotes ? job.notesMeasurer.LineHeight() : 0);
        job.roomToPrint = job.pageHeight >= tallest && roomForCharacter;
        if (!job.roomToPrint)
            return false;

        CLayoutContext context;
        context.measurer = &job.measurer;
        context.notesMeasurer = job.printNotes ? &job.notesMeasurer : nullptr;
        context.metrics = {job.lineHeight, job.avgCharWidth, true};
        const int column = job.columns.FindKind(ColumnKind::outline);
        context.columnLeft = job.columns[static_cast<std::size_t>(column)].left;
        job.layout.layOutNotes = job.printNotes;
        job.layout.RebuildLayout(doc.GetOutline(), context, job.columns[static_cast<std::size_t>(column)].Right());
        job.pageCount = CountPrintPages(job.layout, job.pageHeight);
    }
    if (!job.roomToPrint)
        return false;
    job.lines = GetPrintPageLines(job.layout, job.pageHeight, page);
    return page >= 1 && page <= job.pageCount;
}

void COutlinerView::OnPrint(IPaintSurface& surface, int page)
{
    if (printJob == nullptr || !printJob->roomToPrint)
        return;
    CGridPrintJob& job = *printJob;
    PrintPageHeader(surface);
    PrintPageFooter(surface, page);
    if (job.lines.lastLine < job.lines.firstLine)
        return;

    // The printer variant of the colours: white paper, black text, no system colours.
    CGridColours colours;
    colours.background1 = colours.background2 = colours.window = CGridColours::printBackground;
    colours.buttonFace = CGridColours::printBackground;
    colours.windowText = MakeColour(0, 0, 0);
    const CTarvikAppSettings& settings = GetAppSettings();
    if (settings.GetParentColor() != 0)
        colours.parent = settings.GetParentColor();
    if (settings.GetCustomColor() != 0)
        colours.custom = settings.GetCustomColor();
    if (settings.GetUrlColor() != 0 || settings.GetUrlHoverColor() != 0)
        colours.url = colours.urlHover = settings.GetUrlColor();

    CGridPaintState state;
    state.metrics = {job.lineHeight, job.avgCharWidth, true};
    // Layout y of the page's top lands under the header; x moves by the frame's left offset.
    state.viewport = {-job.frame.left, job.lines.top, job.frame.top + job.headerSpace};
    state.clientWidth = job.frame.right;
    state.clientHeight = job.frame.bottom;
    state.active = true;
    state.blackAndWhite = job.blackAndWhite;
    state.today = GetToday();
    state.keywords = keywordDb;
    state.icons = iconDb;
    const COutlineItemSet noSelection;  // paper shows no selection
    CGridPainter painter(doc.GetOutline(), noSelection, job.layout, job.columns, job.measurer, colours, state);
    painter.PaintLines(surface, job.lines.firstLine, job.lines.lastLine);
}

void COutlinerView::PrintPageHeader(IPaintSurface& surface)
{
    if (printJob == nullptr)
        return;
    CGridPrintJob& job = *printJob;
    const std::uint32_t black = MakeColour(0, 0, 0);
    std::string title = doc.GetTitle();
    if (!title.empty() && title.back() == '*')
        title.pop_back();
    surface.DrawText(job.frame.left + 5, job.headerY, title, black, TextFont::bold, CGridRect());
    const std::string date = FormatPrintDate();
    surface.DrawText(job.frame.right - job.boldMeasurer.TextWidth(date), job.headerY, date, black, TextFont::bold,
                     CGridRect());
    const int rule = job.headerY + job.lineHeight;
    surface.DrawLine(job.frame.left + 5, rule, job.frame.right, rule, black);
    if (job.onlyOutlineColumn)
        return;
    const int top = job.headerY + 2 * job.lineHeight - 3;
    // Shrunk with the columns and fonts when the row was too wide for the paper.
    const int inset = static_cast<int>(kPaperCaptionInset * job.scale);
    for (const CGridColumn& column : job.columns) {
        const CColumnDelegate& kind = GetColumnDelegate(column.kind);
        if (kind.paperCaption == PaperCaption::none)
            continue;
        const std::string caption = kind.PaperText(doc.GetOutline());
        const int left = column.left + job.frame.left;
        const int right = column.Right() + job.frame.left;
        const int width = job.boldMeasurer.TextWidth(caption);
        int x = right - inset - width;
        if (kind.paperCaption == PaperCaption::left)
            x = left + inset;
        else if (kind.paperCaption == PaperCaption::centred)
            x = (left + right - width) / 2;
        surface.DrawText(x, top, caption, black, TextFont::bold, {left, top, right, top + job.lineHeight});
    }
}

void COutlinerView::PrintPageFooter(IPaintSurface& surface, int page)
{
    if (printJob == nullptr)
        return;
    CGridPrintJob& job = *printJob;
    const std::uint32_t black = MakeColour(0, 0, 0);
    const int y = job.frame.bottom - job.lineHeight;
    if (job.pageNumbers)
        surface.DrawText((job.frame.left + job.frame.right) / 2, y, std::to_string(page), black, TextFont::outline,
                         CGridRect());
    if (job.filterName && doc.IsFilterActive())
        surface.DrawText(job.frame.left, y, LoadString(ViewStringId::idFilterCaption) + doc.GetActiveFilterName(), black,
                         TextFont::outline, CGridRect());
}

void COutlinerView::OnEndPrinting()
{
    // The screen's layout was never touched; only the job goes.
    printJob.reset();
    viewport()->update();
}

int COutlinerView::GetPrintPageCount() const
{
    return printJob != nullptr ? printJob->pageCount : 0;
}

const COutlineLayout* COutlinerView::GetPrintLayout() const
{
    return printJob != nullptr ? &printJob->layout : nullptr;
}

const CGridColumns* COutlinerView::GetPrintColumns() const
{
    return printJob != nullptr ? &printJob->columns : nullptr;
}

bool COutlinerView::PrintDocument(QPrinter& printer)
{
    if (!MayPrintTo(printer))
        return false;
    // A job laid out for the print dialog's page range goes on when the dialog kept the page as it was.
    const CPrinterPage page = GetPrinterPage(printer);
    const bool monochrome = IsMonochromePrinter(printer);
    if (printJob == nullptr || !(printJob->page == page) || printJob->monochromePrinter != monochrome)
        OnBeginPrinting(page, monochrome);
    // The job ends however the printing ends.
    struct EndGuard {
        COutlinerView& view;
        ~EndGuard() { view.OnEndPrinting(); }
    } guard{*this};
    if (!OnPrepareDC(1)) {
        ShowPrintMessage(ViewStringId::idNoRoomToPrint);
        return false;
    }
    CGridPrintJob& job = *printJob;
    int first = 1;
    int last = job.pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    if (first > last) {
        // The dialog offers pages before they are counted: a range past the end is said, not dropped.
        GetPrompt().Ask(ViewStringId::idPagesPastEnd, FormatStringId(ViewStringId::idPagesPastEnd, job.pageCount),
                        {PromptButtons::ok, PromptIcon::warning, 0});
        return false;
    }
    if (job.blackAndWhite)
        printer.setColorMode(QPrinter::GrayScale);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowPrintMessage(ViewStringId::idPrinterFailed);
        return false;
    }
    SetPrintTransform(painter, printer);
    CQtPaintSurface surface(painter, job.measurer.GetFont(), job.linkFont, job.measurer.Ascent());
    surface.SetPrinterFonts(job.notesMeasurer.GetFont(), job.notesMeasurer.Ascent(), job.boldMeasurer.GetFont(),
                            job.boldMeasurer.Ascent());
    surface.SetBlackAndWhite(job.blackAndWhite);
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage())
            break;
        OnPrepareDC(page);
        OnPrint(surface, page);
    }
    return painter.end();
}

void COutlinerView::RegisterPrintCommands(CCommandTarget& target)
{
    target.OnCommand(Cmd::filePrint, [this](unsigned) { OnFilePrint(); });
    target.OnCommand(Cmd::filePrintDirect, [this](unsigned) { OnFilePrintDirect(); });
    target.OnCommand(Cmd::filePrintPreview, [this](unsigned) { OnFilePrintPreview(); });
}

void COutlinerView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting(printer);
    // The pages are laid out once the dialog has chosen the printer and paper: counting them first would
    // lay out the whole outline before the dialog shows. A range past the last page prints up to it.
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, kMaxPrintDialogPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    SetModalOpen(true);
    const bool accepted = RunPrintDialog(dialog);
    SetModalOpen(false);
    if (accepted)
        PrintDocument(printer);
}

void COutlinerView::OnFilePrintDirect()
{
    // Straight to the default printer; without one the print dialog lets the user choose a file.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        OnFilePrint();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting(printer);
    PrintDocument(printer);
}

void COutlinerView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting(printer);
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintDocument(*target); });
    SetModalOpen(true);
    dialog.exec();
    SetModalOpen(false);
}
