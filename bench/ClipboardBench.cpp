// Branch copy and paste and the deletion of selected branches in the grid, offscreen, on outlines of 1,000
// and 100,000 items with notes, dates and nesting: Copy Branch plus Paste Branch of a branch of a tenth of
// the outline (10,000 items in the large one) beside the document's own InsertItems of the same items,
// and Delete Branch of 1,000 selected items.

#if __has_include("OutlinerView.h")

#include "BenchSupport.h"
#include "DocTestAccess.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "QtClipboard.h"
#include "RegistryStore.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Item 1 heads a branch of a tenth of the items, nested up to four levels; every item has a text, every
// third a note, every fifth a start and due date.
void Fill(COutline& outline, int count)
{
    const int branch = count / 10;
    outline.ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        const bool inBranch = i >= 2 && i < 2 + branch;
        item->SetLevel(inBranch ? 1 + static_cast<std::uint32_t>((i - 2) % 3) : (i > 1 && i % 4 == 1 ? 1 : 0));
        item->SetText("item number " + std::to_string(i) + " of the benchmark outline");
        if (i % 3 == 0)
            item->SetNote("a note of a few words for item " + std::to_string(i) + "\r\nand a second line");
        if (i % 5 == 0) {
            item->SetStartDate(COleDateTime(45000.0 + i % 400));
            item->SetDueDate(COleDateTime(45010.0 + i % 500));
        }
        outline.AppendItem(std::move(item));
    }
}

struct Grid {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CQtClipboard clipboard;
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;

    explicit Grid(int count)
    {
        App();
        SetClipboard(&clipboard);
        UseBenchOutlineFont();
        Fill(DocState::Outline(doc), count);
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->OnInitialUpdate();
        view->OnActivateView(true);
    }
    ~Grid()
    {
        view.reset();
        SetClipboard(nullptr);
        GetBranchBuffer().DeleteAllItems();
    }
};

void BM_CopyAndPasteBranch(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        grid.doc.SetCurrentItem(1, 0, nullptr);
        grid.view->OnCopyBranch();
        grid.view->OnPasteBranch();
        state.PauseTiming();
        grid.doc.Undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(GetBranchBuffer().size());
}
BENCHMARK(BM_CopyAndPasteBranch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The baseline: the document inserting the same items, with the grid following.
void BM_DocumentInsertItems(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    COutlineItems list;
    grid.doc.CopyItems(1, true, list);
    const int position = grid.doc.GetOutline().items.FindNextSibling(1, true);
    for (auto _ : state) {
        grid.doc.InsertItems(position, list, 0);
        state.PauseTiming();
        grid.doc.Undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(list.size());
}
BENCHMARK(BM_DocumentInsertItems)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A fresh outline for every run: undoing a thousand deletions is not what is measured.
void DeleteSelected(benchmark::State& state, bool throughGrid)
{
    const int count = static_cast<int>(state.range(0));
    // 1,000 items spread over the outline (every hundredth of the large one, all but the first of the small one).
    const int step = std::max(count / 1000, 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<Grid>(count);
        COutlineItemSet ids;
        for (int i = 1; i < grid->doc.GetItemCount() && ids.size() < 1000; i += step)
            ids.insert(grid->doc.GetItem(i)->GetId());
        grid->doc.SelectItems(ids, nullptr);
        grid->doc.SetCurrentItem(grid->doc.GetItemCount() / 2, 0, nullptr);
        QApplication::processEvents();
        state.ResumeTiming();
        if (throughGrid)
            grid->view->OnDeleteBranch();
        else
            grid->doc.DeleteSelectedBranches(ids, nullptr);
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteSelectedBranches(benchmark::State& state)
{
    DeleteSelected(state, true);
}
BENCHMARK(BM_DeleteSelectedBranches)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the document deleting the same branches, with the grid following.
void BM_DocumentDeleteSelectedBranches(benchmark::State& state)
{
    DeleteSelected(state, false);
}
BENCHMARK(BM_DocumentDeleteSelectedBranches)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

void BM_ClipboardNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_ClipboardNotLinked);

}  // namespace

#endif
