// Typing through the document: each keystroke extends the newest undo action instead of adding one, in
// the item grid and in the notes pane (which hands over its whole text every time).

#include "OutlinerDoc.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void MakeOutline(COutlinerDoc& doc)
{
    doc.outline.InsertNewItem(-1, 1);
    doc.outline.currentItem = 0;
    doc.outline.cursor = 0;
}

// Types words of eight letters and a blank into one item until the typing limit refuses, then undoes all.
void BM_TypeItemTextAndUndo(benchmark::State& state)
{
    for (auto _ : state) {
        COutlinerDoc doc;
        MakeOutline(doc);
        for (int i = 0;; ++i) {
            const char c = i % 9 == 8 ? ' ' : static_cast<char>('a' + i % 9);
            if (!doc.InsertItemText(0, doc.outline.cursor, std::string(1, c), nullptr))
                break;
        }
        doc.UndoSteps(doc.GetUndoMark());
        benchmark::DoNotOptimize(doc.GetItem(0)->GetText());
    }
}
BENCHMARK(BM_TypeItemTextAndUndo);

// The notes pane typing a note of state.range(0) bytes, one keystroke at a time.
void BM_TypeNote(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    for (auto _ : state) {
        COutlinerDoc doc;
        MakeOutline(doc);
        std::string note;
        note.reserve(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) {
            note += i % 9 == 8 ? ' ' : static_cast<char>('a' + i % 9);
            doc.SetItemNotes(0, note, i + 1, nullptr);
        }
        benchmark::DoNotOptimize(doc.GetUndoMark());
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_TypeNote)->Arg(4096)->Arg(32767);

}  // namespace
