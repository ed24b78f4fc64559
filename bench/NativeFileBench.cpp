// Saving and loading native outline files of 10,000, 100,000 and 1,000,000 items (text on every item,
// notes on half, most attributes set, depth up to 8), against writing the same bytes and against
// pugixml's bare parse of the same file.
//
// Counters:
//   file_MB          size of the file
//   save/write       save time over the time to write the same bytes (goal: at most 2)
//   load/parse       load time over pugixml's bare parse of the file (goal: at most 3 at 100,000 items)
//   load/load100k    load time over the load time of 100,000 items (goal: at most 11 at 1,000,000)
//   (times are the best of a few runs; see kRounds)
//   peak/file        peak memory added by one load, over the file size (goal: at most 10)

#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "XmlExporter.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A private folder for the files, removed with them when the program ends.
struct CScratchFolder {
    std::string path;
    CScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~CScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& Folder()
{
    static const CScratchFolder folder;
    return folder.path;
}

std::string PathFor(int items) { return Folder() + "/outline-" + std::to_string(items) + ".otl"; }

// A generated outline: levels wander between 0 and 7, every item has text, every other one a note.
std::unique_ptr<COutline> Generate(int count)
{
    auto o = std::make_unique<COutline>();
    o->ReserveItems(count);
    const COleDateTime base(2007, 1, 5, 9, 30, 0);
    const std::string note = "First line of the note with <markup> & \"quotes\"\r\nSecond line \xC3\xA9\xE2\x82\xAC\r\n"
                             "A longer third line that makes the note a realistic size.";
    std::uint32_t level = 0;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i) + 1000);
        item->SetNewFlag(1);
        item->SetLevel(level);
        item->SetText("Item " + std::to_string(i) + " & its <title>");
        if (i % 2)
            item->SetNote(note);
        item->SetType(i % 5 == 0 ? kItemSimple : (i % 2 ? kItemTodo : kItemTask));
        item->SetPriority(i % 6);
        item->SetCategory(i % 3);
        item->SetCreateDate(base - (i % 50));
        item->SetStartDate(base.DatePart() + (i % 30));
        item->SetDueDate(base.DatePart() + (i % 400));
        item->SetPercentComplete((i * 7) % 101);
        item->SetContact(i % 4 ? "Ann Smith" : "");
        item->SetKeywords(i % 3 ? "alpha|beta" : "");
        item->SetCustom1(i % 1000);
        item->SetLink(i % 10 == 0 ? MakeLink(kLinkTodo, static_cast<std::uint32_t>(i)) : kNoLink);
        item->SetPosHint(static_cast<std::uint32_t>(i) + 999);
        item->SetLastModified(base);
        o->AppendItem(item.release());
        // Next level: deeper, the same, or back up, never deeper than 7.
        const int step = (i * 2654435761u >> 13) % 4;
        if (step == 0 && level < 7)
            ++level;
        else if (step == 3 && level > 0)
            level -= 1 + (i % 3 == 0 && level > 1);
    }
    o->SetKnownItemIdsFromItems();
    return o;
}

std::map<int, std::unique_ptr<COutline>>& Outlines()
{
    static std::map<int, std::unique_ptr<COutline>> outlines;
    return outlines;
}

COutline& Outline(int count)
{
    auto& slot = Outlines()[count];
    if (!slot)
        slot = Generate(count);
    return *slot;
}

// Writes the file of count items once; returns its size.
std::size_t FileSize(int count)
{
    static std::map<int, std::size_t> sizes;
    auto& size = sizes[count];
    if (size == 0) {
        CXmlExporter exporter(&Outline(count), true);
        if (!exporter.WriteFile(PathFor(count), {}, {}, "Bench"))
            std::abort();
        size = std::filesystem::file_size(PathFor(count));
    }
    return size;
}

long ProcStatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Starts a new peak-memory measurement (resets the high-water mark); false where the kernel cannot.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

std::map<int, double>& LoadSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

double TimeBareParse(const std::string& path, int rounds)
{
    double best = 1e100;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        benchmark::DoNotOptimize(result);
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// Each benchmark runs a few iterations and takes the best one, against the best of as many runs of the
// thing it is compared with: the first run in a process also pays for fresh memory (page faults), which
// on a virtual machine can cost more than the work itself.
constexpr int kRounds = 3;

void BM_Save(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    COutline& o = Outline(count);
    FileSize(count);
    std::string bytes;
    ReadFileBytes(PathFor(count), bytes);
    const std::string path = PathFor(count) + ".save";
    double saveBest = 1e100;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!SaveOutlineFile(o, path))
            state.SkipWithError("save failed");
        saveBest = std::min(saveBest, Seconds(Clock::now() - start));
    }
    // The same bytes written through the same atomic file, for comparison.
    double writeBest = 1e100;
    for (int r = 0; r < kRounds; ++r) {
        const auto start = Clock::now();
        WriteFileAtomically(path, bytes);
        writeBest = std::min(writeBest, Seconds(Clock::now() - start));
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["save_s"] = saveBest;
    state.counters["write_s"] = writeBest;
    state.counters["save/write"] = saveBest / writeBest;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Load(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = FileSize(count);
    // The generated outlines are not needed any more; loads should not run beside them.
    Outlines().clear();
    malloc_trim(0);
    const std::string path = PathFor(count);
    double loadBest = 1e100;
    for (auto _ : state) {
        auto o = std::make_unique<COutline>();
        const auto start = Clock::now();
        std::string error;
        if (!LoadOutlineFile(*o, path, &error))
            state.SkipWithError(error.c_str());
        loadBest = std::min(loadBest, Seconds(Clock::now() - start));
        // Freeing the outline is not part of loading it.
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    LoadSeconds()[count] = loadBest;

    const double parse = TimeBareParse(path, kRounds);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["load_s"] = loadBest;
    state.counters["parse_s"] = parse;
    state.counters["load/parse"] = loadBest / parse;
    if (count != 100000 && LoadSeconds().count(100000))
        state.counters["load/load100k"] = loadBest / LoadSeconds()[100000];

    // Peak memory of one more load, over what the process held before it (freed memory given back
    // first, so that the load cannot hide in it).
    malloc_trim(0);
    const long before = ProcStatusKb("VmRSS");
    if (ResetPeak() && before > 0) {
        {
            COutline o;
            LoadOutlineFile(o, path, nullptr);
        }
        const long peak = ProcStatusKb("VmHWM");
        state.counters["peak_MB"] = static_cast<double>(peak - before) / 1024.0;
        state.counters["peak/file"] = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
