#pragma once
// Printing one item's note on its own, as the notes pane offers it: the note wrapped to the page frame in
// the printer notes font, under a header with the item's text, the date and a rule, with optional page
// numbers. The same wrapping counts the pages and draws them. Positions are logical units of a hundredth
// of an inch from the printable origin, y growing down the page (PrintGeometry.h).

#include "PaintSurface.h"
#include "PrintGeometry.h"
#include "ViewFonts.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCommandTarget;
class ITextMeasurer;
class QPrinter;
class QWidget;

// One printed line of a note: a byte range of the note (line ends not included).
struct CNoteLine {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const CNoteLine&) const = default;
};

// Wraps a note for print. CR LF, a lone CR or a lone LF ends a line. A line grows one character at a time
// while its width stays below width; at the width it ends after a blank that reached it, else after its
// last blank, else before its last character. Every line takes at least one character, so a character
// wider than the frame still makes progress. An empty note has no lines.
std::vector<CNoteLine> WrapNoteForPrint(std::string_view note, const ITextMeasurer& measurer, int width);

class CNotePrinter {
public:
    // The measurer (tests) stands in for the printer notes font; null: the font itself.
    CNotePrinter(std::string itemText, std::string note, const ITextMeasurer* measurer = nullptr);
    ~CNotePrinter();

    // Arms the measurement for a page of that geometry.
    void OnBeginPrinting(const CPrinterPage& page);
    // Measures at its first call after OnBeginPrinting; false when the frame holds no line or character.
    bool OnPrepareDC();
    int GetPageCount() const { return pageCount; }
    int GetLinesPerPage() const { return linesPerPage; }
    const std::vector<CNoteLine>& GetLines() const { return lines; }
    // Header, page number and the page's lines (page is 1-based).
    void OnPrint(IPaintSurface& surface, int page);
    // The whole job onto a printer; false, with a message, when nothing was printed.
    bool Print(QPrinter& printer);

private:
    const ITextMeasurer& Measurer() const;

    std::string itemText;
    std::string note;
    const ITextMeasurer* testMeasurer = nullptr;
    std::unique_ptr<CQtTextMeasurer> fontMeasurer;
    std::unique_ptr<CQtTextMeasurer> boldMeasurer;
    CPrinterPage page;
    bool armed = false;
    bool roomToPrint = false;
    bool pageNumbers = true;
    CGridRect frame;
    int lineHeight = 0;
    int headerY = 0;
    int linesPerPage = 0;
    int pageCount = 0;
    std::vector<CNoteLine> lines;
};

// The notes pane's print commands: print (57607, with the print dialog), print direct (57608) and print
// preview (57609) of an item's note. Nothing happens for an empty note (the commands are disabled then).
bool CanPrintNote(const std::string& note);
bool PrintNote(QWidget* parent, const std::string& itemText, const std::string& note, unsigned command);
// The three commands on a pane's command target: source gives the current item's text and note when a
// command runs or is updated; print and print preview are enabled only for a non-empty note.
using NotePrintSource = std::function<void(std::string& itemText, std::string& note)>;
void RegisterNotePrintCommands(CCommandTarget& target, QWidget* parent, NotePrintSource source);
