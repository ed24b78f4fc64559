// Structural edits on a large outline against the same edits on one of 1,000 items, in the same run:
// each edit is followed by its Undo, which brings the outline back to where the next iteration starts,
// and each iteration checks that the edit really happened and that undo really gave the outline back.
// The aim is work proportional to what changed: "vs_1k" (100,000 items against 1,000) near 1.

#include "DocTestAccess.h"
#include "DocumentBenchOutline.h"

#include <algorithm>

namespace {

// The id at index, or 0 past the end.
std::uint32_t IdAt(const COutlinerDoc& doc, int index)
{
    return index >= 0 && index < doc.GetItemCount() ? doc.GetItem(index)->GetId() : 0;
}

// The edit, then undo; true when the edit changed the outline as `changed` says and undo brought back
// the count and the item at the index.
template <typename Edit, typename Changed>
bool EditAndUndo(COutlinerDoc& doc, int index, Edit edit, Changed changed)
{
    const int count = doc.GetItemCount();
    const std::uint32_t id = IdAt(doc, index);
    const std::uint32_t level = doc.GetItem(index)->GetLevel();
    edit(doc);
    const bool happened = changed(doc);
    doc.Undo();
    return happened && doc.GetItemCount() == count && IdAt(doc, index) == id && doc.GetItem(index)->GetLevel() == level;
}

void BM_NewItemAfterBranch(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const int count = doc.GetItemCount();
        return EditAndUndo(
            doc, i,
            [&](COutlinerDoc& d) {
                d.InsertNewItemAndUpdate(i + d.GetOutline().items.GetBranchSize(i), "", static_cast<int>(d.GetItem(i)->GetLevel()), nullptr);
            },
            [&](COutlinerDoc& d) { return d.GetItemCount() == count + 1; });
    });
}

void BM_Indent(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const std::uint32_t level = doc.GetItem(i)->GetLevel();
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.IndentItem(i, true, 1); },
            [&](COutlinerDoc& d) { return d.GetItem(i)->GetLevel() == level + 1; });
    });
}

void BM_MoveUp(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const int previous = doc.GetOutline().items.FindPrevSibling(i, false);
        const std::uint32_t id = IdAt(doc, i);
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.MoveItem(i, previous, -1); },
            [&](COutlinerDoc& d) { return IdAt(d, previous) == id; });
    });
}

void BM_MoveTopLevelBranch(benchmark::State& state)
{
    // A top-level branch from the middle to the front of the outline.
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        int i = doc.GetItemCount() / 2;
        while (doc.GetItem(i)->GetLevel() != 0)
            ++i;
        const std::uint32_t id = IdAt(doc, i);
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.MoveItem(i, 0, -1); }, [&](COutlinerDoc& d) { return IdAt(d, 0) == id; });
    });
}

void BM_DeleteBranch(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const int count = doc.GetItemCount();
        const int size = doc.GetOutline().items.GetBranchSize(i);
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.DeleteItems(i, true, nullptr); },
            [&](COutlinerDoc& d) { return d.GetItemCount() == count - size; });
    });
}

void BM_SetPercentWithRollups(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        int i = MiddleChild(doc);
        while (doc.GetItem(i)->GetType() == kItemSimple)
            ++i;
        const int percent = doc.GetItem(i)->GetPercentComplete() == 50 ? 75 : 50;
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.SetItemPercentComplete(i, percent, nullptr); },
            [&](COutlinerDoc& d) { return d.GetItem(i)->GetPercentComplete() == percent; });
    });
}

void BM_SetPriority(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const int priority = doc.GetItem(i)->GetPriority() == 3 ? 4 : 3;
        return EditAndUndo(
            doc, i, [&](COutlinerDoc& d) { d.SetItemPriority(i, priority, nullptr); },
            [&](COutlinerDoc& d) { return d.GetItem(i)->GetPriority() == priority; });
    });
}

void BM_SortSiblings(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        ItemSortSpec spec;
        spec.firstKey = kSortDueDate;
        return EditAndUndo(
            doc, i,
            [&](COutlinerDoc& d) {
                DocState::Outline(d).currentItem = i;
                d.SortItems(spec, false);
            },
            [&](COutlinerDoc& d) { return d.CanUndo(); });
    });
}

}  // namespace

BENCHMARK(BM_NewItemAfterBranch)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_Indent)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_MoveUp)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_MoveTopLevelBranch)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_DeleteBranch)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_SetPercentWithRollups)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_SetPriority)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_SortSiblings)->Arg(1000)->Arg(100000)->UseManualTime();
