// Typing through the document into an item in the middle of a realistic outline, against the same on
// an outline of 1,000 items in the same run ("vs_1k"): each keystroke extends the newest undo action
// instead of adding one, in the item grid and in the notes pane (which hands over its whole text every
// time). Typing must not cost more on a larger outline.

#include "DocumentBenchOutline.h"

#include <string>

namespace {

// One word of eight letters and a blank typed into the middle item, then undone (two undo steps).
void BM_TypeWordAndUndo(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const std::string before = doc.GetItem(i)->GetText();
        int offset = static_cast<int>(before.size());
        for (int k = 0; k < 9; ++k) {
            const char c = k == 0 ? ' ' : static_cast<char>('a' + k);
            if (!doc.InsertItemText(i, offset++, std::string(1, c), nullptr))
                return false;
        }
        const bool typed = doc.GetItem(i)->GetText().size() == before.size() + 9;
        doc.Undo();
        return typed && doc.GetItem(i)->GetText() == before;
    });
}

// Backspacing the last word of the middle item, then undone.
void BM_BackspaceWordAndUndo(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const std::string before = doc.GetItem(i)->GetText();
        for (int k = 0; k < 5; ++k)
            doc.DeleteItemText(i, static_cast<int>(before.size()) - 1 - k, 1, nullptr);
        const bool deleted = doc.GetItem(i)->GetText().size() == before.size() - 5;
        doc.Undo();
        return deleted && doc.GetItem(i)->GetText() == before;
    });
}

// The notes pane typing a word into the middle item's note, then undone.
void BM_TypeNoteWordAndUndo(benchmark::State& state)
{
    RunAgainstSmall(state, [](COutlinerDoc& doc) {
        const int i = MiddleChild(doc);
        const std::string before = doc.GetItem(i)->GetNote();
        std::string note = before;
        for (int k = 0; k < 9; ++k) {
            note += k == 0 ? ' ' : static_cast<char>('a' + k);
            doc.SetItemNotes(i, note, static_cast<int>(note.size()), nullptr);
        }
        const bool typed = doc.GetItem(i)->GetNote() == note;
        while (doc.CanUndo())
            doc.Undo();
        return typed && doc.GetItem(i)->GetNote() == before;
    });
}

}  // namespace

BENCHMARK(BM_TypeWordAndUndo)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_BackspaceWordAndUndo)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(BM_TypeNoteWordAndUndo)->Arg(1000)->Arg(100000)->UseManualTime();
