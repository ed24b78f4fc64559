#pragma once
// A realistic outline for the document benchmarks: top-level branches of varied size and depth, to-dos,
// tasks and simple items, varied dates, percentages, notes and keywords, roll-ups on and computed as after
// loading. Plus the same-run comparison of a large outline with a small one.

#include "DocTestAccess.h"
#include "OutlinerDoc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

inline void MakeBenchOutline(COutlinerDoc& doc, int count, std::uint32_t seed = 7)
{
    std::mt19937 rng(seed);
    COutline& outline = DocState::Outline(doc);
    outline.ReserveItems(count);
    std::uint32_t level = 0;
    for (int i = 0; i < count; ++i) {
        // Appended with their ids, so building the outline does not search it for free ids.
        auto created = std::make_unique<COutlineItem>();
        created->SetId(static_cast<std::uint32_t>(i + 1));
        outline.AppendItem(std::move(created));
        COutlineItem& item = *outline.GetItem(i);
        const auto r = static_cast<std::uint32_t>(rng());
        // Deeper by one, the same, or back up; branches of some tens of items, at most six deep.
        if (i == 0 || r % 29 == 0)
            level = 0;
        else if (r % 3 == 0 && level < 5)
            ++level;
        else if (r % 3 == 1 && level > 1)
            level = 1 + (r >> 8) % level;
        item.SetLevel(level);
        item.SetText("item " + std::to_string(i) + " of the plan, with some words");
        item.SetType(static_cast<int>((r >> 4) % 3));
        item.SetPercentComplete(static_cast<int>((r >> 6) % 5) * 25);
        item.SetStartDate(COleDateTime(45000.0 + (r >> 9) % 700));
        item.SetDueDate(COleDateTime(45100.0 + (r >> 11) % 700 + ((r >> 3) % 24) / 24.0));
        item.SetPriority(static_cast<int>((r >> 13) % 6));
        if ((r >> 16) % 3 == 0)
            item.SetNote("A note of item " + std::to_string(i) + ",\r\nover two lines.");
        if ((r >> 18) % 4 == 0)
            item.SetKeywords("home|work");
    }
    outline.rollupStatus = true;
    outline.rollupDates = true;
    outline.RollUpAll();
    outline.currentItem = 0;
}

// A child in the middle of the outline that has a previous sibling without children (so an indent is
// possible and lands under a leaf).
inline int MiddleChild(const COutlinerDoc& doc)
{
    int index = doc.GetItemCount() / 2;
    while (index + 1 < doc.GetItemCount() &&
           (doc.GetItem(index)->GetLevel() == 0 || doc.GetOutline().items.FindPrevSibling(index, false) == -1))
        ++index;
    return index;
}

// Times `step` (an edit and its undo, returning false when the edit did not happen) on an outline of
// state.range(0) items, and in the same run on one of 1,000; reports the ratio of the two as "vs_1k".
template <typename Step>
void RunAgainstSmall(benchmark::State& state, Step step)
{
    COutlinerDoc large;
    MakeBenchOutline(large, static_cast<int>(state.range(0)));
    COutlinerDoc small;
    MakeBenchOutline(small, 1000);
    using Clock = std::chrono::steady_clock;
    double largeSeconds = 0;
    double smallSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool done = step(large);
        const auto t1 = Clock::now();
        const bool doneSmall = step(small);
        const auto t2 = Clock::now();
        if (!done || !doneSmall) {
            state.SkipWithError("the edit did not happen");
            break;
        }
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        largeSeconds += seconds;
        smallSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    if (smallSeconds > 0)
        state.counters["vs_1k"] = largeSeconds / smallSeconds;
}
