// Importing a generated OPML file of 100,000 outline nodes (text on every node, notes on half, the OPML
// attributes the reader takes, depth up to 8), against loading the native outline file of an outline
// with the same items.
//
// Counters:
//   opml_MB, native_MB   sizes of the two files
//   import/load          OPML import time over the native load time (goal: at most 2)

#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "XmlExporter.h"
#include "XmlImporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 100000;
// Used for both the import iterations and the native load loop, so each best time is the best of
// the same number of runs.
constexpr int kRounds = 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-opml-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, which is why it gets a writable string; afterwards
        // pattern holds the path of the folder it created.
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return pattern;
    }();
    return folder;
}

// Makes text fit for a double-quoted XML attribute. Line breaks become character references
// because a parser turns raw ones in an attribute into spaces, which would join the lines of a
// note. A plain > is legal there and stays: "Item 5 & its <title>" becomes "Item 5 &amp; its
// &lt;title>".
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Item i's level: deeper, the same, or back up, never deeper than 7.
std::uint32_t NextLevel(std::uint32_t level, int i)
{
    // The unsigned product wraps, giving a scattered but repeatable step from 0 to 3, so every run
    // builds the same tree. From level 0, items 0, 1 and 2 get levels 0, 1 and 0.
    const int step = static_cast<int>((static_cast<unsigned>(i) * 2654435761u >> 13) % 4);
    if (step == 0 && level < 7)
        return level + 1;
    if (step == 3 && level > 0)
        return level - 1 - (i % 3 == 0 && level > 1);
    return level;
}

const std::string kNote = "First line of the note with <markup> & \"quotes\"\r\nSecond line \xC3\xA9\xE2\x82\xAC\r\n"
                          "A longer third line that makes the note a realistic size.";

std::string Text(int i) { return "Item " + std::to_string(i) + " & its <title>"; }

// The OPML file and the native file of the same items.
void MakeFiles(std::string& opmlPath, std::string& nativePath)
{
    opmlPath = Folder() + "/outline.opml";
    nativePath = Folder() + "/outline.otl";

    std::string opml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n<head><title>Bench</title></head>\n<body>\n";
    COutline o;
    o.ReserveItems(kItems);
    std::uint32_t level = 0;
    std::uint32_t open = 0;  // outline elements open in the OPML text
    for (int i = 0; i < kItems; ++i) {
        // Each element is left open so that the next item can nest in it. Before an item at level
        // n, elements are closed until n remain: after levels 0 and 1 two are open, and an item at
        // level 0 closes both. This relies on the level rising by at most one per item.
        while (open > level) {
            opml += std::string(open, ' ') + "</outline>\n";
            --open;
        }
        opml += std::string(level + 1, ' ') + "<outline text=\"" + Escape(Text(i)) + "\"";
        if (i % 2)
            opml += " _note=\"" + Escape(kNote) + "\"";
        if (i % 3 == 0)
            opml += " _category=\"Business\"";
        if (i % 4)
            opml += " contact=\"Ann Smith\"";
        opml += " _value=\"" + std::to_string(i % 100) + "\"";
        if (i % 5 == 0)
            opml += " _status=\"checked\"";
        opml += " _date=\"05 Jan 2007 09:30\">\n";
        open = level + 1;

        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i) + 1000);
        item->SetNewFlag(1);
        item->SetLevel(level);
        item->SetText(Text(i));
        if (i % 2)
            item->SetNote(kNote);
        item->SetType(kItemTask);
        item->SetCategory(i % 3 == 0 ? 1 : 0);
        item->SetContact(i % 4 ? "Ann Smith" : "");
        // The item holds a hundred times the _value written above: item 142 has 42 in the OPML and
        // 4200 here.
        item->SetCustom1((i % 100) * 100);
        item->SetPercentComplete(i % 5 == 0 ? 100 : 0);
        item->SetDueDate(COleDateTime(2007, 1, 5, 0, 0, 0));
        o.AppendItem(std::move(item));
        // Advanced only after the element and the item have both used the level, so the two files
        // share one tree shape.
        level = NextLevel(level, i);
    }
    // The last item and its ancestors are still open here.
    while (open > 0) {
        opml += std::string(open, ' ') + "</outline>\n";
        --open;
    }
    opml += "</body>\n</opml>\n";
    if (!WriteFileAtomically(opmlPath, opml))
        std::abort();
    o.SetKnownItemIdsFromItems();
    CXmlExporter exporter(&o, true);
    if (!exporter.WriteFile(nativePath, {}, {}, "Bench"))
        std::abort();
}

void BM_OpmlImport(benchmark::State& state)
{
    std::string opmlPath, nativePath;
    MakeFiles(opmlPath, nativePath);
    double importBest = 1e100;
    for (auto _ : state) {
        auto o = std::make_unique<COutline>();
        const auto start = Clock::now();
        CXMLImporter importer(o.get());
        // The count check keeps an import that lost nodes from passing as a fast one.
        if (importer.ImportFile(opmlPath, nullptr) != CXMLImporter::kImported || o->GetItemCount() != kItems)
            state.SkipWithError("import failed");
        importBest = std::min(importBest, Seconds(Clock::now() - start));
        // Freeing 100,000 items is kept out of the reported time; importBest was already taken.
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    double loadBest = 1e100;
    for (int r = 0; r < kRounds; ++r) {
        auto o = std::make_unique<COutline>();
        const auto start = Clock::now();
        // Timed by hand after the benchmark loop, so it adds nothing to the reported time. Each
        // outline is freed at the end of its round, after the clock was read.
        if (!LoadOutlineFile(*o, nativePath, nullptr))
            state.SkipWithError("native load failed");
        loadBest = std::min(loadBest, Seconds(Clock::now() - start));
    }
    state.counters["opml_MB"] = static_cast<double>(std::filesystem::file_size(opmlPath)) / 1e6;
    state.counters["native_MB"] = static_cast<double>(std::filesystem::file_size(nativePath)) / 1e6;
    state.counters["import_s"] = importBest;
    state.counters["load_s"] = loadBest;
    state.counters["import/load"] = importBest / loadBest;
}

}  // namespace

// With a fixed iteration count the library does not rerun the function to find one, which would
// generate both files again.
BENCHMARK(BM_OpmlImport)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
