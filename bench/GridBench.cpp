// The outline grid on a 100,000-item outline, offscreen: the first layout and paint, one keystroke,
// Enter, and collapsing and expanding a 10,000-item branch.
//
// This program needs the grid's library (tarvik_view, which brings Qt). Until the benchmark build links
// it, the grid's headers are not on the include path and the program measures nothing.

#if __has_include("OutlinerView.h")

#include "AppFonts.h"
#include "AppSettings.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "RegistryStore.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kItems = 100000;
constexpr int kBranch = 10000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_GridBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Items of a few words each; item 1 heads a branch of kBranch items, the rest are top-level.
void Fill(COutline& outline)
{
    outline.ReserveItems(kItems);
    for (int i = 0; i < kItems; ++i) {
        auto* item = new COutlineItem;
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(i >= 2 && i < 2 + kBranch ? 1 : 0);
        item->SetText("item number " + std::to_string(i) + " of the benchmark outline");
        outline.AppendItem(item);
    }
}

struct Grid {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;

    explicit Grid(bool withView = true)
    {
        App();
        CLogFont font = CLogFont::DefaultOutlineFont();
        font.SetFaceName("DejaVu Sans");
        font.height = -13;
        GetAppFonts().SetOutlineFont(font);
        Fill(doc.outline);
        if (withView)
            MakeView();
    }
    ~Grid() { view.reset(); }

    void MakeView()
    {
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->OnInitialUpdate();
        view->OnActivateView(true);
    }
};

void BM_FirstLayoutAndPaint(benchmark::State& state)
{
    Grid grid(false);
    for (auto _ : state) {
        grid.MakeView();
        benchmark::DoNotOptimize(grid.view->viewport()->grab());
        state.PauseTiming();
        grid.view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Keystroke(benchmark::State& state)
{
    Grid grid;
    grid.doc.SetCurrentItem(kItems / 2, 0, nullptr);
    bool type = true;
    for (auto _ : state) {
        if (type)
            grid.view->OnChar("x");
        else
            grid.view->OnCommand(ViewCommand::backspace);
        type = !type;
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

void BM_Enter(benchmark::State& state)
{
    Grid grid;
    grid.doc.SetCurrentItem(kItems / 2, 0, nullptr);
    for (auto _ : state)
        grid.view->OnCommand(ViewCommand::newItem);
}
BENCHMARK(BM_Enter)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_CollapseExpandBranch(benchmark::State& state)
{
    Grid grid;
    const COutlineItem* head = grid.doc.GetItem(1);
    bool collapse = true;
    for (auto _ : state) {
        grid.doc.SetItemCollapsed(head, collapse);
        collapse = !collapse;
    }
}
BENCHMARK(BM_CollapseExpandBranch)->Unit(benchmark::kMillisecond);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

void BM_GridNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_GridNotLinked);

}  // namespace

#endif
