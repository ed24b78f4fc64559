// Rebuilding the Outline Manager's tree from a 2,000-outline list in each grouping, offscreen, with the
// rebuild's events processed. Baseline: the same rebuild of an empty list.

#include "BenchSupport.h"
#include "OutlineTree.h"
#include "OutlinesBar.h"
#include "TarvikUserConfig.h"

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class CBenchHost : public IOutlinesBarHost {
public:
    bool IsDesktopUser() override { return false; }
    bool GetOpenOutlineCategory(const COutlineEntry&, std::string&) override { return false; }
    void OpenOutline(const std::string&) override {}
    QAction* GetCommandAction(unsigned) override { return &action; }
    void UpdateCommandActions() override {}
    void ExecuteCommand(unsigned) override {}
    void OnFolderDrop(int, int, const std::string&, const std::string&) override {}
    void OnDropOutside(int, const QPoint&) override {}
    QAction action;
};

// Outlines spread over 12 categories and 40 folders, a mix of synchronised, local and missing ones.
std::unique_ptr<CTarvikUserConfig> MakeConfig(int count)
{
    auto config = std::make_unique<CTarvikUserConfig>();
    config->categories.SetName(0, "Unfiled", false);
    for (int slot = 1; slot <= 12; ++slot)
        config->categories.SetName(slot, "Category " + std::to_string(slot), false);
    for (int i = 0; i < count; ++i) {
        const std::string path = "/home/user/Outlines/Project " + std::to_string(i % 40) + "/Notes " +
                                 std::to_string((i * 7919) % 100000) + ".otl";
        const int index = config->outlines.AddOutline(path, i % 3 != 0, false);
        COutlineEntry& entry = config->outlines[static_cast<std::size_t>(index)];
        entry.noSync = i % 3 == 0;
        entry.missing = i % 17 == 0;
        entry.category = i % 13 == 0 ? "" : "Category " + std::to_string(i % 13);
    }
    return config;
}

void BM_OutlinesBarRebuild(benchmark::State& state)
{
    App();
    const auto config = MakeConfig(static_cast<int>(state.range(1)));
    CBenchHost host;
    COutlinesBar bar(host, config.get());
    bar.resize(400, 800);
    bar.show();
    bar.SetGrouping(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bar.Rebuild();
        QApplication::processEvents();
    }
    state.SetLabel(std::to_string(bar.GetTree()->topLevelItemCount()) + " top-level rows");
}
// Groupings: 0 category, 1 status, 2 flat, 3 desktop folder; 0 outlines is the baseline.
BENCHMARK(BM_OutlinesBarRebuild)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 2000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
