// Structural edits on a large outline against the same edits on a small one: one insert, one indent, one
// move of a branch, one priority change with roll-ups on and one sort of siblings, each followed by its
// Undo, which brings the outline back to where the next iteration starts. The aim is work proportional
// to what changed: the 100,000-item runs should take at most about twice the 1,000-item ones.

#include "OutlinerDoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kBranchSize = 1000;
constexpr int kGroup = 10;  // siblings under each parent

// Top-level parents, each with kGroup children; first one branch of (up to) kBranchSize items.
void MakeOutline(COutlinerDoc& doc, int count)
{
    doc.outline.ReserveItems(count);
    const int branch = std::min(kBranchSize, count / 2);
    std::uint32_t id = 1;
    for (int i = 0; i < count; ++i) {
        // Appended with their ids, so building the outline does not search it for free ids.
        auto* created = new COutlineItem;
        created->SetId(id++);
        doc.outline.AppendItem(created);
        COutlineItem& item = *doc.outline.GetItem(i);
        std::uint32_t level = 0;
        if (i > 0 && i < branch)
            level = 1;
        else if (i >= branch && (i - branch) % (kGroup + 1) != 0)
            level = 1;
        item.SetLevel(level);
        item.SetText("item " + std::to_string((i * 7919) % count));
        item.SetType(kItemTodo);
    }
    doc.outline.rollupStatus = true;
    doc.outline.rollupDates = true;
    doc.outline.currentItem = 0;
}

// An item in the middle: a child with a previous sibling.
int Middle(const COutlinerDoc& doc)
{
    int index = doc.GetItemCount() / 2;
    while (doc.GetItem(index)->GetLevel() != 1 || doc.GetItem(index - 1)->GetLevel() != 1)
        ++index;
    return index;
}

template <typename Edit>
void RunEdit(benchmark::State& state, Edit edit)
{
    COutlinerDoc doc;
    MakeOutline(doc, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        edit(doc);
        doc.Undo();
        benchmark::DoNotOptimize(doc.GetItemCount());
    }
}

void BM_InsertItem(benchmark::State& state)
{
    RunEdit(state, [](COutlinerDoc& doc) { doc.InsertNewItemAndUpdate(Middle(doc), "new", -1, nullptr); });
}

void BM_IndentItem(benchmark::State& state)
{
    RunEdit(state, [](COutlinerDoc& doc) { doc.IndentItem(Middle(doc), true, 1); });
}

void BM_MoveBranch(benchmark::State& state)
{
    RunEdit(state, [](COutlinerDoc& doc) { doc.MoveItem(0, Middle(doc) - 1, -1); });
}

void BM_SetPriority(benchmark::State& state)
{
    RunEdit(state, [](COutlinerDoc& doc) { doc.SetItemPriority(Middle(doc), 3, nullptr); });
}

void BM_SortSiblings(benchmark::State& state)
{
    RunEdit(state, [](COutlinerDoc& doc) {
        doc.outline.currentItem = Middle(doc);
        doc.SortItems(ItemSortSpec{}, false);
    });
}

}  // namespace

BENCHMARK(BM_InsertItem)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IndentItem)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MoveBranch)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SetPriority)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SortSiblings)->Arg(1000)->Arg(100000);
