// Opening the item details sheet, offscreen and drawn (events processed), on an item in the middle of an
// outline of 1,000 and 100,000 items whose contacts hold up to 5,000 distinct names: on the General page,
// and on the Links page, which lists every contact of the outline. The 1,000-item runs are the baseline.

#include "BenchSupport.h"
#include "ItemDetailsSheet.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kDistinctContacts = 5000;

// Nested to four levels, every third a task with dates, some with notes, most with a contact.
void Fill(COutline& outline, int count)
{
    static const char* const firstNames[] = {"Anna", "Bert", "Chloé", "Dieter", "Eva", "Farid", "Greta", "Hugo"};
    outline.ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto* item = new COutlineItem;
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(i == 0 ? 0 : static_cast<std::uint32_t>((i * 7) % 4));
        item->SetText("item " + std::to_string(i) + (i % 5 == 0 ? " with a somewhat longer text" : " of the outline"));
        if (i % 3 == 0) {
            item->SetType(kItemTask);
            item->SetDueDate(COleDateTime(2026, 1 + i % 12, 1 + i % 28, 0, 0, 0));
            item->SetPercentComplete(i % 101);
        }
        if (i % 7 == 0)
            item->SetNote("A note of item " + std::to_string(i) + "\r\nwith a second line.");
        if (i % 4 != 0) {
            const int who = (i * 7919) % kDistinctContacts;
            item->SetContact(std::string(firstNames[who % 8]) + " " + std::to_string(who));
        }
        item->SetKeywords(i % 2 == 0 ? "call|email" : "");
        outline.AppendItem(item);
    }
}

struct Outline {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;

    explicit Outline(int count)
    {
        App();
        Fill(doc.outline, count);
        doc.outline.currentItem = count / 2;
    }
};

void BM_OpenItemDetailsSheet(benchmark::State& state)
{
    Outline outline(static_cast<int>(state.range(0)));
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
