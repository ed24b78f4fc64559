// The visible-item map and the numbering of everything it shows, for a generated outline under a text
// filter. Both must grow linearly with the item count: the scaling benchmark reports the best
// times for 10,000 and 100,000 items and their ratio (goal: at most 12).

#include "ItemMap.h"
#include "ItemNumbering.h"
#include "Outline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// A tree of realistic shape (a random walk over levels 0-7, a next-action parent now and then), one
// item in eight carrying the filter's word.
std::unique_ptr<COutline> MakeOutline(int count)
{
    auto outline = std::make_unique<COutline>();
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> step(-2, 1);
    std::uint32_t level = 0;
    outline->ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetType(i % 3 == 0 ? kItemSimple : kItemTodo);
        item->SetText((i % 8 == 0 ? "review the needle " : "plain item ") + std::to_string(i));
        item->SetNextActionParent(i % 50 == 0);
        item->SetLevel(level);
        item->SetPosition(i);
        outline->items.AppendItem(std::move(item));
        const int next = static_cast<int>(level) + step(random);
        level = static_cast<std::uint32_t>(std::clamp(next, 0, std::min(7, static_cast<int>(level) + 1)));
    }
    CItemFilter filter;
    filter.name = "needle";
    filter.SetText("needle");
    filter.SetNextAction(true);
    outline->SetActiveFilter(outline->filters.AddFilter(filter));
    outline->numberingStyles[0] = 1;
    outline->numberingStyles[1] = 2;
    outline->numberingStyles[2] = 4;
    outline->fullNumberTo = 2;
    return outline;
}

const COutline& OutlineOf(int count)
{
    static std::map<int, std::unique_ptr<COutline>> outlines;
    auto& slot = outlines[count];
    if (!slot)
        slot = MakeOutline(count);
    return *slot;
}

// One layout's worth of work: the map and the number of every shown item.
std::size_t MapAndNumber(const COutline& outline)
{
    CItemMap map;
    map.Build(outline, outline.collapsedIds);
    CItemNumberer numberer(outline, map);
    std::string number;
    std::size_t total = 0;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        if (!map.IsShown(i))
            continue;
        numberer.GetNumber(i, number);
        total += number.size();
    }
    return total;
}

// The best of several runs: the machine's other work only ever adds time.
double SecondsFor(const COutline& outline, int repetitions)
{
    double best = 0;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(MapAndNumber(outline));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

void BM_MapAndNumbering(benchmark::State& state)
{
    const COutline& outline = OutlineOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MapAndNumber(outline));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapAndNumbering)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapAndNumberingScaling(benchmark::State& state)
{
    const COutline& small = OutlineOf(10000);
    const COutline& large = OutlineOf(100000);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += SecondsFor(small, 20);
        largeSeconds += SecondsFor(large, 5);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_10k"] = smallSeconds / n * 1000.0;
    state.counters["ms_100k"] = largeSeconds / n * 1000.0;
    state.counters["ratio"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_MapAndNumberingScaling)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
