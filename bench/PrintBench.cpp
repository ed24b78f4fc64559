// Printing the grid, offscreen: a generated outline (varied nesting, dates, notes) printed to a PDF file
// through QPrinter, against the baseline of painting the same pages' lines to an offscreen image, and
// the print layout alone. Each run reports its page count and the process's peak resident memory, so
// that runs of different sizes show whether memory grows with the page count.

#if __has_include("OutlinerView.h")

#include "BenchSupport.h"
#include "AppFonts.h"
#include "AppSettings.h"
#include "DocTestAccess.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PrintGeometry.h"
#include "QtPaintSurface.h"
#include "RegistryStore.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

namespace {

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Items nested up to four levels, every third with a note of one to four lines, to-dos and tasks with
// start and due dates spread over a year.
void Fill(COutline& outline, int count)
{
    outline.ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(i == 0 ? 0 : (i * 7 % 11) % 4);
        std::string text = "item " + std::to_string(i) + " of the printed outline";
        for (int w = 0; w < i % 9; ++w)
            text += " with some more words";
        item->SetText(text);
        if (i % 3 == 0) {
            std::string note = "A note for item " + std::to_string(i);
            for (int line = 0; line < i % 4; ++line)
                note += "\r\nanother line of the note that runs on for a while to wrap on paper";
            item->SetNote(note);
        }
        if (i % 4 != 0) {
            item->SetType(i % 2 == 0 ? kItemTodo : kItemTask);
            item->SetStartDate(COleDateTime(2024, 1 + i % 12, 1 + i % 28, 0, 0, 0));
            item->SetDueDate(COleDateTime(2025, 1 + (i * 5) % 12, 1 + (i * 3) % 28, 0, 0, 0));
            item->SetPercentComplete((i * 13) % 101);
            item->SetPriority(i % 6);
        }
        outline.AppendItem(std::move(item));
    }
}

struct Printed {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;

    explicit Printed(int count)
    {
        App();
        const CLogFont font = UseBenchOutlineFont();
        GetAppFonts().SetPrinterFonts(font, font);
        GetAppSettings().SetPrintNotes(true);
        GetAppSettings().SetPrintPageNumbers(true);
        Fill(DocState::Outline(doc), count);
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->OnInitialUpdate();
    }
};

const CPrinterPage kLetter{850, 1100, {25, 25, 825, 1075}};

void BM_PrintGridToPdf(benchmark::State& state)
{
    Printed printed(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("grid.pdf"));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        benchmark::DoNotOptimize(printed.view->PrintDocument(printer));
        state.PauseTiming();
        printed.view->OnBeginPrinting(GetPrinterPage(printer), false);
        printed.view->OnPrepareDC(1);
        pages = printed.view->GetPrintPageCount();
        printed.view->OnEndPrinting();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["peakRssMB"] = PeakRssMb();
}
BENCHMARK(BM_PrintGridToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The baseline: the same pages painted to an offscreen image of a page at a hundred dots per inch.
void BM_PaintLinesToImage(benchmark::State& state)
{
    Printed printed(static_cast<int>(state.range(0)));
    QImage image(850, 1100, QImage::Format_RGB32);
    const CTarvikAppFonts& fonts = GetAppFonts();
    const QFont font = MakePrinterQFont(fonts.GetPrinterFont());
    const CQtTextMeasurer measurer(font);
    int pages = 0;
    for (auto _ : state) {
        printed.view->OnBeginPrinting(kLetter, false);
        printed.view->OnPrepareDC(1);
        pages = printed.view->GetPrintPageCount();
        QPainter painter(&image);
        CQtPaintSurface surface(painter, font, font, measurer.Ascent());
        for (int page = 1; page <= pages; ++page) {
            image.fill(Qt::white);
            printed.view->OnPrepareDC(page);
            printed.view->OnPrint(surface, page);
        }
        painter.end();
        printed.view->OnEndPrinting();
    }
    state.counters["pages"] = pages;
    state.counters["peakRssMB"] = PeakRssMb();
}
BENCHMARK(BM_PaintLinesToImage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PrintLayout(benchmark::State& state)
{
    Printed printed(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        printed.view->OnBeginPrinting(kLetter, false);
        benchmark::DoNotOptimize(printed.view->OnPrepareDC(1));
        printed.view->OnEndPrinting();
    }
}
BENCHMARK(BM_PrintLayout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

void BM_PrintNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_PrintNotLinked);

}  // namespace

#endif
