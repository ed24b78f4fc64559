// Opening the filter sheet, offscreen and drawn (events processed), on its Dates page, whose contact list is
// collected from every item of an outline of 1,000 and 100,000 items with up to 5,000 distinct contacts.
// The 1,000-item run is the baseline.

#include "ContactsOutline.h"
#include "DialogsStringIds.h"
#include "FilterSheet.h"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDatesPage = 2;

void BM_OpenFilterSheetDatesPage(benchmark::State& state)
{
    bench::ContactsDocument outline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CFilterSheet sheet(DialogsStringId::idDefineFilterCaption, outline.doc.GetOutline(), nullptr, kDatesPage);
        // The sheet builds its pages when it runs: close it once its first paint is through.
        QTimer::singleShot(0, &sheet, [&sheet] {
            QCoreApplication::processEvents();
            sheet.reject();
        });
        sheet.exec();
        if (sheet.GetActiveIndex() != kDatesPage)
            state.SkipWithError("the sheet did not open on its Dates page");
    }
}
BENCHMARK(BM_OpenFilterSheetDatesPage)->ArgName("items")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
