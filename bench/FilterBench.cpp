// Opening an outline file that holds many saved filters (and a few items), at 1,000 and 30,000 filters,
// against pugixml parsing the same bytes with nothing on top. Reading must stay linear in the number of
// filters: "us_per_filter" should be about the same at both sizes, and so should "x_bare_parse".

#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlineItem.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <chrono>
#include <map>
#include <random>
#include <string>

namespace {

// Filters with varied names (some shared), conditions and generations, as a long-used outline has them.
const std::string& FileWithFilters(int count)
{
    static std::map<int, std::string> files;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    COutline outline;
    for (int i = 0; i < 50; ++i) {
        const int index = outline.InsertNewItem(-1, 0);
        outline.GetItem(index)->SetText("Item " + std::to_string(i));
    }
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        CItemFilter filter;
        filter.name = "Filter " + std::to_string(random() % static_cast<unsigned>(count)) + " of " +
                      (i % 3 ? "work" : "home");
        filter.originalName = filter.name;
        filter.generation = static_cast<int>(random() % 50);
        filter.SetText("word" + std::to_string(i % 97));
        if (i % 4 == 0)
            filter.SetStatus(static_cast<int>(1 + i % 6));
        outline.filters.AddFilter(filter);
    }
    CMemFile file;
    SaveOutline(outline, file);
    return files.emplace(count, file.TakeData()).first->second;
}

void BM_OpenFilters(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string& bytes = FileWithFilters(count);
    double bare = 0;
    double open = 0;
    for (auto _ : state) {
        // The baseline in the same iteration, under the same memory conditions.
        auto t0 = std::chrono::steady_clock::now();
        {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            COutline outline;
            std::string error;
            if (!LoadOutlineBytes(outline, bytes, "filters.otl", &error) || outline.filters.GetCount() != count)
                state.SkipWithError(("the file did not open: " + error).c_str());
        }
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        open += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double opens = static_cast<double>(state.iterations());
    state.counters["us_per_filter"] = opens > 0 ? open * 1e6 / (opens * count) : 0;
    state.counters["x_bare_parse"] = bare > 0 ? open / bare : 0;
}

}  // namespace

BENCHMARK(BM_OpenFilters)->Arg(1000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);
