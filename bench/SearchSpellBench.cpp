// Finding, replacing and spell checking on a generated 100,000-item outline with notes (varied texts,
// notes of several lines on about half the items, nesting to four levels), offscreen: a Find that finds
// nothing (notes included, with and without match case) beside a plain case-folded scan of the same bytes;
// one keystroke of the incremental search; Replace All of a text in 1,000 and 10,000 items (linear in the
// hits); the silent spell check of 10,000 rows; loading a 32,767-character note into the notes pane
// beside a bare editor loading the same text.

#if __has_include("OutlineSearch.h")

#include "BenchSupport.h"
#include "DocTestAccess.h"
#include "NotesEditView.h"
#include "OutlineSearch.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"
#include "Services.h"
#include "SpellChecker.h"
#include "TextCase.h"
#include "ViewFonts.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int kItems = 100000;

const char* const kWords[] = {"project", "meeting", "review", "budget", "Quarterly", "report", "call", "Anna",
                              "draft", "schedule", "für", "Größe", "invoice", "follow", "up", "with", "the",
                              "team", "notes", "plan", "release", "Zürich", "office", "travel", "ideas"};

std::string Words(std::mt19937& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    return text;
}

// The outline: the marker word "needle" in exactly `hits` items (spread evenly), never elsewhere.
void Fill(COutlinerDoc& doc, int hits = 0)
{
    std::mt19937 random(42);
    COutline& outline = DocState::Outline(doc);
    outline.ReserveItems(kItems);
    int level = 0;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        level = std::max(0, std::min(level + static_cast<int>(random() % 3) - 1, 3));
        item->SetLevel(i == 0 ? 0 : level);
        std::string text = Words(random, 3 + static_cast<int>(random() % 8));
        if (hits > 0 && i % (kItems / hits) == 0)
            text += " needle";
        item->SetText(text);
        if (random() % 2 == 0)
            item->SetNote(Words(random, 10 + static_cast<int>(random() % 40)) + "\r\n" + Words(random, 5 + static_cast<int>(random() % 20)));
        outline.AppendItem(std::move(item));
    }
    outline.currentItem = 0;
}

// Shows hits by making the item current, replaces in the item text: the document's part of the work.
class CDocHost : public ISearchHost {
public:
    explicit CDocHost(COutlinerDoc& doc) : doc(doc) {}
    void GetEditPosition(FindPosition& p) override { p = {static_cast<std::uint32_t>(doc.GetOutline().currentItem), doc.GetOutline().cursor, false, true}; }
    void GetSelectionStartPosition(FindPosition& p) override { GetEditPosition(p); }
    int GetNotesSelectionLength() override { return -1; }
    bool ShowHit(int item, bool, int offset, int length) override
    {
        doc.SetCurrentItem(item, offset + length, nullptr);
        return true;
    }
    void ReplaceSelection(const std::string& found, const std::string& replacement) override
    {
        const int start = doc.GetOutline().cursor - static_cast<int>(found.size());
        if (doc.ReplaceItemText(doc.GetOutline().currentItem, start, static_cast<int>(found.size()), replacement, nullptr))
            doc.SetCurrentItem(doc.GetOutline().currentItem, start + static_cast<int>(replacement.size()), nullptr);
    }
    void BeginReplaceAll() override { doc.SetCurrentItem(0, 0, nullptr); }
    void EndReplaceAll() override {}
    COutlinerDoc& doc;
};

class CSilentPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned, const std::string&, const PromptStyle&) override { return PromptAnswer::no; }
};

struct Outline {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CSilentPrompt prompt;
    COutlinerDoc doc;
    CDocHost host{doc};
    COutlineSearch search{doc, host};
    explicit Outline(int hits = 0)
    {
        SetPrompt(&prompt);
        Fill(doc, hits);
    }
    ~Outline() { SetPrompt(nullptr); }
};

void BM_FindNotFound(benchmark::State& state)
{
    Outline o;
    const bool matchCase = state.range(0) != 0;
    for (auto _ : state) {
        DocState::Outline(o.doc).currentItem = 0;
        DocState::Outline(o.doc).cursor = 0;
        benchmark::DoNotOptimize(o.search.FindFirst("Xylophone", matchCase, true, true, false));
    }
}
BENCHMARK(BM_FindNotFound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: every text and note folded and searched once.
void BM_CaseFoldedScanBaseline(benchmark::State& state)
{
    Outline o;
    const std::string pattern = FoldCase("Xylophone");
    for (auto _ : state) {
        bool found = false;
        for (int i = 0; i < kItems; ++i) {
            const COutlineItem* item = o.doc.GetItem(i);
            found |= FoldCase(item->GetText()).find(pattern) != std::string::npos;
            found |= FoldCase(item->GetNote()).find(pattern) != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CaseFoldedScanBaseline)->Unit(benchmark::kMillisecond);

// One keystroke in the Find box: the search from the caret for the typed text, here found near the end.
void BM_IncrementalKeystroke(benchmark::State& state)
{
    Outline o(1);
    o.doc.GetItem(kItems - 5)->SetText("the last needle");
    for (auto _ : state) {
        DocState::Outline(o.doc).currentItem = 1;
        DocState::Outline(o.doc).cursor = 0;
        benchmark::DoNotOptimize(o.search.FindIncremental("needle", false, true, true, false));
    }
}
BENCHMARK(BM_IncrementalKeystroke)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state)
{
    const int hits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Outline>(hits);
        state.ResumeTiming();
        state.counters["replaced"] = o->search.ReplaceAll("needle", "thread", true, true);
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SilentSpellCheck10kRows(benchmark::State& state)
{
    Outline o;
    CSpellChecker checker;
    checker.Initialize();
    if (!checker.HasDictionaries()) {
        state.SkipWithError("the en_US dictionary is not installed");
        return;
    }
    for (auto _ : state) {
        int total = 0;
        for (int i = 0; i < 10000; ++i) {
            int words = 0;
            checker.CheckText(o.doc.GetItem(i)->GetText(), words, nullptr);
            total += words;
            checker.CheckText(o.doc.GetItem(i)->GetNote(), words, nullptr);
            total += words;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SilentSpellCheck10kRows)->Unit(benchmark::kMillisecond);

std::string LongNote(int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::string note;
    while (note.size() < 32767)
        note += Words(random, 12) + ".\r\n";
    note.resize(32767);
    return note;
}

// Moving between two items whose notes are 32,767 characters: the pane loads each.
void BM_LoadLongNoteIntoPane(benchmark::State& state)
{
    App();
    Outline o;
    o.doc.GetItem(0)->SetNote(LongNote(1));
    o.doc.GetItem(1)->SetNote(LongNote(2));
    CNotesEditView pane(o.doc);
    pane.resize(600, 400);
    pane.show();
    int item = 0;
    for (auto _ : state) {
        item = 1 - item;
        o.doc.SetCurrentItem(item, 0, nullptr);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadLongNoteIntoPane)->Unit(benchmark::kMillisecond);

// The baseline: a bare editor given the same two texts.
void BM_LoadLongNoteBareEditor(benchmark::State& state)
{
    App();
    const QString notes[] = {AnsiToQString(LongNote(1)), AnsiToQString(LongNote(2))};
    QPlainTextEdit edit;
    edit.resize(600, 400);
    edit.show();
    int item = 0;
    for (auto _ : state) {
        item = 1 - item;
        edit.setPlainText(notes[item]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadLongNoteBareEditor)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
