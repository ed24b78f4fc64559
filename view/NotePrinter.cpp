/*
 * Prints one note with a header line on each page, directly, through the print dialog or in a
 * preview. PrintNote chooses the route and each route ends in CNotePrinter::Print. There
 * OnBeginPrinting stores the page, OnPrepareDC lays the note out with WrapNoteForPrint, and
 * OnPrint draws single pages from the stored lines. That order matters, because the fonts, the
 * frame and the page count exist only after OnPrepareDC.
 */
#include "NotePrinter.h"

#include "AppFonts.h"
#include "AppSettings.h"
#include "CommandIds.h"
#include "CommandTarget.h"
#include "QtPaintSurface.h"
#include "TextMeasurer.h"
#include "TextOffsets.h"
#include "ViewStringIds.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

// Returns offsets into the note, not copies of the text. A note that ends in a line break gets no
// extra empty line after it, and an empty note gives no lines.
std::vector<CNoteLine> WrapNoteForPrint(std::string_view note, const ITextMeasurer& measurer, int width)
{
    std::vector<CNoteLine> lines;
    std::vector<int> extents;
    std::size_t pos = 0;
    while (pos < note.size()) {
        // One paragraph at a time: the measured widths are additive (no kerning), so a line's width is
        // the difference of two extents.
        std::size_t end = note.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = note.size();
        const std::string_view paragraph = note.substr(pos, end - pos);
        measurer.MeasureExtents(paragraph, extents);
        std::size_t start = 0;
        while (start < paragraph.size()) {
            const int base = start > 0 ? extents[start - 1] : 0;
            std::size_t i = start;
            std::size_t lineEnd = paragraph.size();
            while (i < paragraph.size()) {
                const std::size_t next = NextCharOffset(paragraph, i);
                // A character must end short of the width, not on it. With characters 10 wide and
                // a width of 50, "aa bbbb" stops at the third 'b', which ends at 50, and is cut
                // after the blank into "aa " and "bbbb".
                if (extents[next - 1] - base < width) {
                    i = next;
                    continue;
                }
                // Taking the character even when it is the first on the line keeps lineEnd beyond
                // start, so the loop always moves on.
                if (paragraph[i] == ' ' || i == start) {
                    lineEnd = next;  // a blank that reached the width, or a lone character wider than it
                } else {
                    const std::size_t blank = paragraph.find_last_of(' ', i - 1);
                    // A blank before start belongs to an earlier line and doesn't count; without a
                    // usable one the word is cut before the character that did not fit.
                    lineEnd = blank != std::string_view::npos && blank >= start ? blank + 1 : i;
                }
                break;
            }
            lines.push_back({pos + start, lineEnd - start});
            start = lineEnd;
        }
        // The inner loop adds nothing for an empty paragraph, so this entry keeps its blank line
        // on the page.
        if (paragraph.empty())
            lines.push_back({pos, 0});
        pos = end;
        if (pos < note.size()) {
            // CR LF, a lone CR or a lone LF: consumed, not printed.
            if (note[pos] == '\r' && pos + 1 < note.size() && note[pos + 1] == '\n')
                pos += 2;
            else
                ++pos;
        }
    }
    return lines;
}

CNotePrinter::CNotePrinter(std::string itemText, std::string note, const ITextMeasurer* measurer)
    : itemText(std::move(itemText)), note(std::move(note)), testMeasurer(measurer)
{
}

CNotePrinter::~CNotePrinter() = default;

// Without a test measurer this needs fontMeasurer, which OnPrepareDC creates.
const ITextMeasurer& CNotePrinter::Measurer() const
{
    return testMeasurer != nullptr ? *testMeasurer : *fontMeasurer;
}

void CNotePrinter::OnBeginPrinting(const CPrinterPage& value)
{
    page = value;
    armed = true;
}

bool CNotePrinter::OnPrepareDC()
{
    // The layout is made once per OnBeginPrinting; further calls return the stored answer.
    if (!armed)
        return roomToPrint;
    armed = false;
    const QFont font = MakePrinterQFont(GetAppFonts().GetPrinterNotesFont());
    fontMeasurer = std::make_unique<CQtTextMeasurer>(font);
    boldMeasurer = std::make_unique<CQtTextMeasurer>(MakeBoldFont(font));
    const ITextMeasurer& measurer = Measurer();
    // At least 1, since linesPerPage is found by dividing by it.
    lineHeight = std::max(1, measurer.LineHeight());
    CPrintMargins margins;
    const bool hasMargins = GetAppSettings().GetPrintMargins(margins);
    frame = ComputePrintFrame(page, hasMargins ? &margins : nullptr);
    pageNumbers = GetAppSettings().GetPrintPageNumbers();
    headerY = frame.top + lineHeight;
    // Two line heights go to the top of the page and the header, and one more to the page number.
    // A frame 1000 high with lines of 40 and page numbers leaves 880, which is 22 lines.
    const int usable = frame.Height() - 2 * lineHeight - (pageNumbers ? lineHeight : 0);
    linesPerPage = usable > 0 ? usable / lineHeight : 0;
    roomToPrint = linesPerPage >= 1 && frame.Width() >= std::max(1, measurer.AverageCharWidth());
    // Cleared before the room test, so a failed layout leaves no lines or pages of an earlier one
    // behind.
    lines.clear();
    pageCount = 0;
    if (!roomToPrint)
        return false;
    lines = WrapNoteForPrint(note, measurer, frame.Width());
    // Rounds up: 45 lines at 22 a page give (45 + 21) / 22 = 3 pages.
    pageCount = static_cast<int>((lines.size() + static_cast<std::size_t>(linesPerPage) - 1) /
                                 static_cast<std::size_t>(linesPerPage));
    return true;
}

void CNotePrinter::OnPrint(IPaintSurface& surface, int pageNumber)
{
    if (!roomToPrint)
        return;
    const std::uint32_t black = MakeColour(0, 0, 0);
    // Header: the item's text in the left half, the date on the right, a rule a line below.
    const int half = frame.left + frame.Width() / 2;
    surface.DrawText(frame.left + 5, headerY, itemText, black, TextFont::bold,
                     {frame.left, headerY, half, headerY + lineHeight});
    const std::string date = FormatPrintDate();
    // Measured in bold because it is drawn in bold; otherwise its right edge would miss the
    // frame's.
    const int dateWidth = testMeasurer != nullptr ? testMeasurer->TextWidth(date) : boldMeasurer->TextWidth(date);
    surface.DrawText(frame.right - dateWidth, headerY, date, black, TextFont::bold, CGridRect());
    surface.DrawLine(frame.left + 5, headerY + lineHeight, frame.right, headerY + lineHeight, black);
    if (pageNumbers)
        surface.DrawText(frame.left + frame.Width() / 2, frame.bottom - lineHeight, std::to_string(pageNumber), black,
                         TextFont::notes, CGridRect());
    // Pages count from 1, so with 22 lines a page, page 3 starts at line index 44.
    const std::size_t first = static_cast<std::size_t>(std::max(pageNumber - 1, 0)) * static_cast<std::size_t>(linesPerPage);
    int y = frame.top + 2 * lineHeight;
    for (std::size_t k = first; k < lines.size() && k < first + static_cast<std::size_t>(linesPerPage); ++k) {
        const std::string_view text = std::string_view(note).substr(lines[k].start, lines[k].length);
        surface.DrawText(frame.left, y, text, black, TextFont::notes, CGridRect());
        y += lineHeight;
    }
}

bool CNotePrinter::Print(QPrinter& printer)
{
    if (!MayPrintTo(printer))
        return false;
    OnBeginPrinting(GetPrinterPage(printer));
    if (!OnPrepareDC()) {
        ShowPrintMessage(ViewStringId::idNoRoomToPrint);
        return false;
    }
    int first = 1;
    int last = pageCount;
    // The chosen range is cut to the pages there are: 2 to 9 of a 3-page note prints 2 and 3,
    // while 5 to 9 leaves nothing and returns false below. A toPage of 0 means no upper limit was
    // given.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowPrintMessage(ViewStringId::idPrinterFailed);
        return false;
    }
    SetPrintTransform(painter, printer);
    CQtPaintSurface surface(painter, fontMeasurer->GetFont(), fontMeasurer->GetFont(), fontMeasurer->Ascent());
    surface.SetPrinterFonts(fontMeasurer->GetFont(), fontMeasurer->Ascent(), boldMeasurer->GetFont(),
                            boldMeasurer->Ascent());
    for (int p = first; p <= last; ++p) {
        // The painter starts on a fresh page, so a new one is asked for only between pages; asking
        // before the first would put out a blank sheet.
        if (p > first && !printer.newPage())
            break;
        OnPrint(surface, p);
    }
    return painter.end();
}

bool CanPrintNote(const std::string& note)
{
    return !note.empty();
}

bool PrintNote(QWidget* parent, const std::string& itemText, const std::string& note, unsigned command)
{
    if (!CanPrintNote(note))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    ApplySavedPageSetup(printer, GetAppSettings());
    CNotePrinter job(itemText, note);
    if (command == Cmd::filePrintPreview) {
        QPrintPreviewDialog dialog(&printer, parent);
        bool printed = false;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* target) { printed = job.Print(*target) || printed; });
        dialog.exec();
        return printed;
    }
    // With no default printer the direct command goes on to the dialog, where one can be chosen.
    if (command == Cmd::filePrintDirect && !QPrinterInfo::defaultPrinter().isNull())
        return job.Print(printer);
    // The page count for the dialog's range.
    job.OnBeginPrinting(GetPrinterPage(printer));
    // This layout serves only the page count. Print makes its own afterwards, as the printer or
    // paper may have changed in the dialog. If there is no room here the dialog still opens, with
    // one page.
    const int pages = job.OnPrepareDC() ? job.GetPageCount() : 1;
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, pages));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (!RunPrintDialog(dialog))
        return false;
    return job.Print(printer);
}

// Both handlers hold a copy of source and call it each time they run, so they work on the note as
// it is then, not as it was at registration. The parent pointer is kept as well and must stay
// valid as long as the commands can run.
void RegisterNotePrintCommands(CCommandTarget& target, QWidget* parent, NotePrintSource source)
{
    auto run = [parent, source](unsigned id) {
        std::string itemText;
        std::string note;
        source(itemText, note);
        PrintNote(parent, itemText, note, id);
    };
    auto update = [source](CCmdUI& ui) {
        std::string itemText;
        std::string note;
        source(itemText, note);
        ui.Enable(CanPrintNote(note));
    };
    for (unsigned id : {Cmd::filePrint, Cmd::filePrintDirect, Cmd::filePrintPreview})
        target.OnCommand(id, run, update);
}
