// Opening the item details sheet, offscreen and drawn (events processed), on an item in the middle of an
// outline of 1,000 and 100,000 items whose contacts hold up to 5,000 distinct names: on the General page,
// and on the Links page, which lists every contact of the outline. The 1,000-item runs are the baseline.

#include "ContactsOutline.h"
#include "ItemDetailsSheet.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_OpenItemDetailsSheet(benchmark::State& state)
{
    bench::ContactsDocument outline(static_cast<int>(state.range(0)));
    const int page = static_cast<int>(state.range(1));
    for (auto _ : state) {
        CItemDetailsSheet sheet(CItemDetailsSheet::kCaption, outline.doc, nullptr, page);
        sheet.BeginModal();
        sheet.show();
        QCoreApplication::processEvents();
        sheet.EndModal(QDialog::Rejected);
    }
}
BENCHMARK(BM_OpenItemDetailsSheet)
    ->ArgNames({"items", "page"})
    ->Args({1000, CItemDetailsSheet::kGeneralPage})
    ->Args({100000, CItemDetailsSheet::kGeneralPage})
    ->Args({1000, CItemDetailsSheet::kLinksPage})
    ->Args({100000, CItemDetailsSheet::kLinksPage})
    ->Unit(benchmark::kMillisecond);

}  // namespace
