// Saving and opening native outline files of 1,000, 100,000 and 1,000,000 items shaped like a real
// outline (seeded: nesting that wanders up to twelve levels deep, texts of varied length with some
// markup and accented letters, notes of one to six lines on about a third of the items, dates spread
// over years with their times of day, categories, keywords, contacts, links and collapsed branches).
// Each ratio is taken against its baseline measured in the same run, from the same file:
//
//   save/write     a save (sort, write, fsync, rename) over writing the same bytes through the same
//                  atomic file (fsync and rename as well)                          goal: <= 2
//   docsave/write  a document's whole File > Save (the numbered backup, the write, the read-back check
//                  of the saved file, the backup removed again) over the same write of the same bytes
//                                                                                  goal: <= 4
//   autosave/write the document's auto-save copy over the same write              goal: <= 2
//   open/parse     opening the file in this process over pugixml's bare parse of the same file, read
//                  the way the loader reads it (the same kind of buffer, parsed in place), taking
//                  turns on a heap that keeps its memory                             goal: <= 2.5
//   proc/bare      a whole process that opens the file as the command-line export job does (load
//                  only, then exit) over a whole process that parses it with bare pugixml, read the
//                  same way
//                                                                                  goal: <= 1.5
//   peak/file      peak memory a process adds while opening the file, over the file's size
//                                                                                  goal: <= 6
//   open/open100k  open time over the open time of 100,000 items, both taken in the same rounds
//                  (parse/parse100k: the same for the bare parse)                  goal: <= 11 at 1M
//
// The *_faults counters are the minor page faults of the best round of each side (in-process) or of the
// whole child process: on a virtual machine a fault costs microseconds, so they tell how much of a time
// is the kernel handing out fresh memory rather than work.
//
// Times are the best of kRounds runs: the first run in a process also pays for fresh memory, which on
// a virtual machine can cost more than the work itself.
//
// The program also runs as its own child process for the whole-process ratio:
//   bench_NativeFileBench --open-only FILE    opens FILE as the export job does and exits
//   bench_NativeFileBench --bare-parse FILE   parses FILE with bare pugixml (read as the loader reads) and exits
// and writes the generated outline of N items for a profiler: bench_NativeFileBench --write N FILE

#include "BareParse.h"
#include "DocumentFiles.h"
#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlinerDoc.h"
#include "SlotPool.h"
#include "XmlExporter.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kRounds = 3;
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

// ---- a realistic outline -------------------------------------------------------------------------

const char* const kWords[] = {
    "plan",    "review",  "budget", "call",     "draft",   "meeting", "notes",  "project", "release", "follow",
    "up",      "with",    "the",    "team",     "about",   "next",    "quarter", "report", "design",  "check",
    "caf\xC3\xA9", "na\xC3\xAFve", "Gr\xC3\xB6\xC3\x9F" "e", "\xE2\x82\xAC" "50", "r\xC3\xA9sum\xC3\xA9", "order",
    "supplies", "garden", "invoice", "travel",  "Q3",      "2024",    "v1.2",   "A&B",     "<draft>", "\"final\"",
    "it's",    "ideas",   "errands", "reading", "list",    "for",     "home",   "office"};
const char* const kCategories[] = {"Business", "Personal", "Urgent", "Ideas", "Waiting", "Home & Garden"};
const char* const kKeywords[] = {"alpha", "beta", "gamma", "phone", "email", "errand", "later", "focus"};
const char* const kContacts[] = {"Ann Smith", "Bj\xC3\xB6rn", "Carla O'Neil", "D. Lee <dlee>"};

std::string Words(std::mt19937& rng, int minWords, int maxWords)
{
    std::uniform_int_distribution<int> count(minWords, maxWords);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::string text;
    for (int n = count(rng); n > 0; --n) {
        if (!text.empty())
            text += ' ';
        text += kWords[word(rng)];
    }
    return text;
}

// Minutes of a day as a date fraction.
double Minutes(std::mt19937& rng) { return std::uniform_int_distribution<int>(0, 1439)(rng) / 1440.0; }

std::unique_ptr<COutline> Generate(int count)
{
    std::mt19937 rng(20240917u + static_cast<unsigned>(count));
    auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    auto o = std::make_unique<COutline>();
    o->ReserveItems(count);
    for (const char* name : kCategories)
        o->items.FindOrAddCategory(name);
    const double today = COleDateTime(2024, 9, 17, 0, 0, 0).GetValue();
    std::uint32_t level = 0;
    std::uint32_t id = 5000;
    std::vector<std::uint32_t> deleted;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        id += static_cast<std::uint32_t>(chance(5) ? pick(2, 40) : 1);
        if (chance(1))
            deleted.push_back(id - 1);
        item->SetId(id);
        item->SetNewFlag(0);
        item->SetLevel(level);
        item->SetText(Words(rng, 1, 14));
        if (chance(33)) {
            std::string note;
            for (int line = pick(1, 6); line > 0; --line) {
                if (!note.empty())
                    note += "\r\n";
                note += Words(rng, 2, 24);
            }
            item->SetNote(note);
        }
        const int type = chance(30) ? kItemSimple : (chance(60) ? kItemTodo : kItemTask);
        item->SetType(type);
        item->SetPriority(chance(50) ? 0 : pick(1, 5));
        item->SetCategory(chance(55) ? 0 : o->items.FindCategory(kCategories[pick(0, static_cast<int>(std::size(kCategories)) - 1)]));
        const double created = today - pick(0, 2500) + Minutes(rng);
        item->SetCreateDate(COleDateTime(created));
        if (type != kItemSimple) {
            if (chance(40))
                item->SetStartDate(COleDateTime(std::floor(created) + pick(0, 60)));
            if (chance(50))
                item->SetDueDate(COleDateTime(std::floor(created) + pick(0, 400)));
            static const int percents[] = {0, 0, 0, 10, 25, 50, 75, 100, 100};
            const int percent = percents[pick(0, static_cast<int>(std::size(percents)) - 1)];
            item->SetPercentComplete(percent);
            if (percent == 100)
                item->SetCompletedDate(COleDateTime(std::floor(created) + pick(0, 200)));
        }
        if (chance(15))
            item->SetContact(kContacts[pick(0, static_cast<int>(std::size(kContacts)) - 1)]);
        if (chance(25)) {
            std::string keywords;
            for (int k = pick(1, 3); k > 0; --k)
            {
                if (!keywords.empty())
                    keywords += '|';
                keywords += kKeywords[pick(0, static_cast<int>(std::size(kKeywords)) - 1)];
            }
            item->SetKeywords(keywords);
        }
        if (chance(20))
            item->SetCustom1(pick(-5000, 250000));
        if (chance(5))
            item->SetLink(MakeLink(pick(0, 2), static_cast<std::uint32_t>(pick(1, 0xFFFFFF))));
        item->SetPosHint(i == 0 ? kPosHintFirst : id - 1);
        if (chance(10))
            o->SetCollapsed(*item, true);
        // The append stamps the position; the mask and the last change come last.
        COutlineItem& added = *item;
        o->AppendItem(std::move(item));
        added.SetModifiedMask(chance(30) ? static_cast<std::uint32_t>(pick(1, 0x3FFFFF)) : 0);
        added.SetLastModified(COleDateTime(created + pick(0, 300) + Minutes(rng)));
        // The next level: one deeper, the same, or a few back up.
        const int step = pick(0, 99);
        if (step < 30 && level < 12)
            ++level;
        else if (step >= 75 && level > 0)
            level -= static_cast<std::uint32_t>(std::min<int>(static_cast<int>(level), pick(1, 3)));
    }
    o->SetKnownItemIdsFromItems();
    o->knownIds.insert(deleted.begin(), deleted.end());
    o->SetOutlineCategory("Bench");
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
        if (!SaveOutlineFile(Outline(count), PathFor(count)))
            std::abort();
        size = std::filesystem::file_size(PathFor(count));
    }
    return size;
}

// The generated outlines are not needed for opening; opens should not run beside them.
void DropOutlines()
{
    Outlines().clear();
    malloc_trim(0);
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

// Runs this program again with mode and path; its wall time and the peak resident size it reports (the
// kernel's figure for a spawned child would count the parent's memory from before the exec).
bool RunChild(const char* mode, const std::string& path, double& seconds, double& peakBytes, long& faults)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string report = Folder() + "/child-report";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(mode),
                               const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    seconds = Seconds(Clock::now() - start);
    faults = usage.ru_minflt;
    std::ifstream in(report);
    long peakKb = 0;
    in >> peakKb;
    peakBytes = static_cast<double>(peakKb) * 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// pugixml's bare parse of the file, read as the loader reads it: into the same kind of buffer (heap for
// a small file, a mapping of its own for a large one), parsed in place.
bool BareParse(const std::string& path)
{
    CXmlSource source;
    pugi::xml_document doc;
    return BareParseFile(path, source, doc);
}

// The best time of open and parse over the rounds, with the page faults of that round.
struct COpenTimes {
    double openBest = 1e100, parseBest = 1e100;
    long openFaults = 0, parseFaults = 0;

    bool Round(const std::string& path, std::string& error)
    {
        auto o = std::make_unique<COutline>();
        long faults = ThreadFaults();
        auto start = Clock::now();
        if (!LoadOutlineFile(*o, path, &error))
            return false;
        if (const double seconds = Seconds(Clock::now() - start); seconds < openBest) {
            openBest = seconds;
            openFaults = ThreadFaults() - faults;
        }
        // Freeing the outline is not part of opening it.
        o.reset();
        faults = ThreadFaults();
        start = Clock::now();
        const bool parsed = BareParse(path);
        if (const double seconds = Seconds(Clock::now() - start); seconds < parseBest) {
            parseBest = seconds;
            parseFaults = ThreadFaults() - faults;
        }
        if (!parsed)
            error = "the bare parse failed";
        return parsed;
    }
};

void BM_Save(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    COutline& o = Outline(count);
    FileSize(count);
    std::string bytes;
    ReadFileBytes(PathFor(count), bytes);
    const std::string path = PathFor(count) + ".save";
    double saveBest = 1e100, writeBest = 1e100;
    for (auto _ : state) {
        // The save and its baseline take turns, so both meet the same machine.
        auto start = Clock::now();
        if (!SaveOutlineFile(o, path))
            state.SkipWithError("save failed");
        saveBest = std::min(saveBest, Seconds(Clock::now() - start));
        state.PauseTiming();
        start = Clock::now();
        if (!WriteFileAtomically(path, bytes))
            state.SkipWithError("write failed");
        writeBest = std::min(writeBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
    }
    // The save must have written the very bytes the baseline wrote.
    std::string saved;
    SaveOutlineFile(o, path);
    ReadFileBytes(path, saved);
    if (saved != bytes)
        state.SkipWithError("a second save wrote other bytes");
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["save_ms"] = saveBest * 1e3;
    state.counters["write_ms"] = writeBest * 1e3;
    state.counters["save/write"] = saveBest / writeBest;
}

// The document as the user has it: opened from its file, changed, saved with Ctrl+S; the auto-save copy
// of the same change; and the baseline, the same bytes written through the atomic file. All three take
// turns, so they meet the same machine.
void BM_DocumentSave(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    FileSize(count);
    const std::string path = PathFor(count) + ".doc.otl";
    std::error_code ec;
    std::filesystem::copy_file(PathFor(count), path, std::filesystem::copy_options::overwrite_existing, ec);
    COutlinerDoc doc;
    if (ec || !doc.OnOpenDocument(path)) {
        state.SkipWithError("the outline did not open");
        return;
    }
    // The baseline writes what the document's save writes.
    doc.SetModifiedFlag(true);
    std::string bytes;
    if (!doc.OnSaveDocument(path) || !ReadFileBytes(path, bytes)) {
        state.SkipWithError("the first save failed");
        return;
    }
    const std::string rawPath = path + ".raw";
    double saveBest = 1e100, autoSaveBest = 1e100, writeBest = 1e100;
    for (auto _ : state) {
        doc.SetModifiedFlag(true);
        auto start = Clock::now();
        if (!doc.OnSaveDocument(path) || doc.IsModified())
            state.SkipWithError("save failed");
        saveBest = std::min(saveBest, Seconds(Clock::now() - start));
        state.PauseTiming();
        doc.SetModifiedFlag(true);
        start = Clock::now();
        doc.WriteRecoveryCopy();
        autoSaveBest = std::min(autoSaveBest, Seconds(Clock::now() - start));
        if (!doc.IsRecoveryCopyWritten())
            state.SkipWithError("auto-save failed");
        start = Clock::now();
        if (!WriteFileAtomically(rawPath, bytes))
            state.SkipWithError("write failed");
        writeBest = std::min(writeBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
    }
    doc.OnCloseDocument();
    std::string saved;
    ReadFileBytes(path, saved);
    if (saved != bytes)
        state.SkipWithError("a later save wrote other bytes");
    if (std::filesystem::exists(GetNumberedBackupPath(path, 1)))
        state.SkipWithError("a numbered backup was left");
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["docsave_ms"] = saveBest * 1e3;
    state.counters["autosave_ms"] = autoSaveBest * 1e3;
    state.counters["write_ms"] = writeBest * 1e3;
    state.counters["docsave/write"] = saveBest / writeBest;
    state.counters["autosave/write"] = autoSaveBest / writeBest;
}

void BM_Open(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = FileSize(count);
    // A million items are compared with 100,000 opened in the same rounds, on the same heap.
    const bool withTenth = count >= 1000000;
    if (withTenth)
        FileSize(count / 10);
    DropOutlines();
    // Both sides run on a heap that keeps what it was given, the items' slot pool included: otherwise
    // the allocator hands freed memory back after one side and not after the other, and the comparison
    // measures the kernel's page faults. (The whole-process benchmark below measures opening in fresh
    // memory.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    CSlotPoolCore::SetKeptEmptyBlocks(std::numeric_limits<std::size_t>::max());
    const std::string path = PathFor(count);
    COpenTimes times, tenth;
    for (auto _ : state) {
        std::string error;
        if (!times.Round(path, error) || (withTenth && !tenth.Round(PathFor(count / 10), error)))
            state.SkipWithError(error.c_str());
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["open_ms"] = times.openBest * 1e3;
    state.counters["parse_ms"] = times.parseBest * 1e3;
    state.counters["open/parse"] = times.openBest / times.parseBest;
    state.counters["open_faults"] = static_cast<double>(times.openFaults);
    state.counters["parse_faults"] = static_cast<double>(times.parseFaults);
    if (withTenth) {
        state.counters["open/open100k"] = times.openBest / tenth.openBest;
        state.counters["parse/parse100k"] = times.parseBest / tenth.parseBest;
    }

    // Peak memory of one more open, over what the process held before it (freed memory given back
    // first, so that the open cannot hide in it).
    CSlotPoolCore::SetKeptEmptyBlocks(1);
    malloc_trim(0);
    const long before = ProcStatusKb("VmRSS");
    if (ResetPeak() && before > 0) {
        {
            COutline o;
            LoadOutlineFile(o, path, nullptr);
        }
        const long peak = ProcStatusKb("VmHWM");
        state.counters["peak/file"] = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(size);
    }
}

// Whole processes: this program opening the file as the export job does, against this program parsing
// it with bare pugixml. Both start and end the same way, so the difference is the open and its teardown.
void BM_OpenProcess(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = FileSize(count);
    DropOutlines();
    const std::string path = PathFor(count);
    double openBest = 1e100, bareBest = 1e100, openPeak = 0, barePeak = 0, idlePeak = 0, seconds = 0;
    long openFaults = 0, bareFaults = 0, idleFaults = 0, faults = 0;
    for (auto _ : state) {
        if (!RunChild("--open-only", path, seconds, openPeak, faults))
            state.SkipWithError("the opening process failed");
        if (seconds < openBest) {
            openBest = seconds;
            openFaults = faults;
        }
        state.PauseTiming();
        if (!RunChild("--bare-parse", path, seconds, barePeak, faults))
            state.SkipWithError("the parsing process failed");
        if (seconds < bareBest) {
            bareBest = seconds;
            bareFaults = faults;
        }
        state.ResumeTiming();
    }
    RunChild("--idle", path, seconds, idlePeak, idleFaults);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["proc_ms"] = openBest * 1e3;
    state.counters["bare_ms"] = bareBest * 1e3;
    state.counters["proc/bare"] = openBest / bareBest;
    state.counters["proc_faults"] = static_cast<double>(openFaults - idleFaults);
    state.counters["bare_faults"] = static_cast<double>(bareFaults - idleFaults);
    state.counters["proc_peak/file"] = (openPeak - idlePeak) / static_cast<double>(size);
    state.counters["bare_peak/file"] = (barePeak - idlePeak) / static_cast<double>(size);
}

int RunChildMode(const std::string& mode, const char* path)
{
    int result = 2;
    if (mode == "--open-only") {
        COutline outline;
        result = LoadOutlineFile(outline, path) ? 0 : 1;
    } else if (mode == "--bare-parse") {
        result = BareParse(path) ? 0 : 1;
    } else if (mode == "--idle") {
        result = 0;
    }
    std::printf("%ld\n", ProcStatusKb("VmHWM"));
    return result;
}

}  // namespace

// Small files take more rounds: a millisecond on a busy machine is mostly noise. 100,000 items take a
// few more than the rest, as the best of three on a shared machine still moves by a fifth.
BENCHMARK(BM_Save)->Arg(1000)->Iterations(10 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Arg(100000)->Iterations(3 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentSave)->Arg(1000)->Iterations(10 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentSave)->Arg(100000)->Iterations(3 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Arg(1000)->Iterations(10 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Arg(100000)->Iterations(3 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Arg(1000000)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProcess)->Arg(1000)->Iterations(3 * kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProcess)->Arg(100000)->Arg(1000000)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return SaveOutlineFile(*Generate(std::atoi(argv[2])), argv[3]) ? 0 : 1;
    if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0 && std::strncmp(argv[1], "--benchmark", 11) != 0)
        return RunChildMode(argv[1], argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
