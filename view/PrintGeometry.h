#pragma once
// What the grid's and the notes pane's printing share: the page frame from the saved margins, the stored
// paper codes, page breaking over the line layout, the printer fonts in logical units, and the printer
// set-up before the print dialog. All page positions are logical units of a hundredth of an inch, measured
// from the printable area's top-left corner with y growing down the page; the painter's transform maps
// them to printer pixels.

#include "AppFonts.h"
#include "AppSettings.h"
#include "PaintSurface.h"

#include <QFont>
#include <QPageSize>

#include <cstdint>
#include <string>

class COutlineLayout;
class QPainter;
class QPrintDialog;
class QPrinter;
class QWidget;

constexpr int kPrintUnitsPerInch = 100;

// A printing message (ViewStringIds.h) as a warning.
void ShowPrintMessage(unsigned id);

// The page as the printer describes it, in logical units: the physical page's size and the printable
// area's rectangle on it.
struct CPrinterPage {
    int paperWidth = 0;
    int paperHeight = 0;
    CGridRect printable;  // on the physical page
    bool operator==(const CPrinterPage&) const = default;
};

// The page as a QPrinter describes it.
CPrinterPage GetPrinterPage(const QPrinter& printer);

// The text frame relative to the printable area's origin: the margins inside the physical page when
// margins are saved, else the whole printable area.
CGridRect ComputePrintFrame(const CPrinterPage& page, const CPrintMargins* margins);

// Stored paper codes (the old program's numbering: letter 1, legal 5, A4 9, A5 11, ...) and Qt's page
// sizes. An unknown code gives QPageSize::Custom; a page size without a code gives 0.
QPageSize::PageSizeId PaperCodeToPageSize(int code);
int PageSizeToPaperCode(QPageSize::PageSizeId id);

// Puts the saved orientation (1 portrait, 2 landscape) and paper size into the printer before its dialog
// opens; unknown or invalid values leave the printer's own.
void ApplySavedPageSetup(QPrinter& printer, const CTarvikAppSettings& settings);

// Runs a print dialog until the file it prints to, when it prints to one, is no open outline's file (the
// dialog comes back after saying so); true when the user chose to print.
bool RunPrintDialog(QPrintDialog& dialog);

// False, after saying which outline has it open, when the printer would write its output over the file of
// an open outline. Printing checks it before the first page, for the files that dialogs of Qt's own choose
// (the print preview's print button); painting the preview itself writes no file.
bool MayPrintTo(QPrinter& printer);

// True when the printer can only print in shades of grey (a PDF file counts as colour).
bool IsMonochromePrinter(const QPrinter& printer);

// A printer font with its height in logical units (a description without a height takes the
// application font's point size).
QFont MakePrinterQFont(const CLogFont& description);
QFont MakeBoldFont(const QFont& font);
// A printer font description as a font dialog shows it (in points), and the dialog's choice back as a
// description with its height in logical units.
QFont PrinterFontForDialog(const CLogFont& description);
CLogFont MakePrinterLogFont(const QFont& chosen);

// The painter's transform from logical units to the printer's pixels.
void SetPrintTransform(QPainter& painter, const QPrinter& printer);

// Pages of whole lines: pages are pageHeight apart from the top of the layout; a page shows every line
// that starts on it, the last one drawn whole even where it reaches below the page.
struct CPrintPageLines {
    std::int64_t top = 0;  // layout y of the page's top
    int firstLine = 0;     // the first line starting at or below top
    int lastLine = -1;     // the line holding the page's last unit (at most the layout's last line)
};
// The number of pages: up to the one the last line starts on (at least one: an empty outline prints its
// header). With no line taller than a page, every page holds a line.
int CountPrintPages(const COutlineLayout& layout, int pageHeight);
// The lines of page (1-based).
CPrintPageLines GetPrintPageLines(const COutlineLayout& layout, int pageHeight, int page);

// The current date as the locale writes it in full, for page headers.
std::string FormatPrintDate();
