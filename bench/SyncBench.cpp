// Synchronising two 10,000-item outlines, each with a tenth of its items changed since the last
// synchronisation (edited, moved, new and deleted items), through libtarviksync.so as the program calls
// it, against the time it takes to read and write the same two files. Goal: at most three times that.

#include "Outline.h"
#include "OutlineFile.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int itemCount = 10000;
constexpr std::uint32_t firstId = 100000;

using SyncFn = int (*)(const char16_t*, const char16_t*);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The state both sides had at the last synchronisation: top-level items each with nine children and
// grandchildren, every item's Previous hint naming the item before it.
void BuildBase(COutline& outline)
{
    outline.ReserveItems(itemCount);
    std::uint32_t previous = 0x80000000u;
    for (int i = 0; i < itemCount; ++i) {
        int j = i % 10;
        int index = outline.InsertNewItem(-1, firstId + static_cast<std::uint32_t>(i));
        COutlineItem& item = *outline.GetItem(index);
        item.SetText("Item " + std::to_string(i) + " of the generated outline");
        item.SetLevel(j == 0 ? 0 : (j % 2 == 1 ? 1 : 2));
        item.SetPosHint(previous);
        item.SetNewFlag(0);
        item.SetModifiedMask(0);
        previous = item.GetId();
    }
    outline.SetKnownItemIdsFromItems();
    outline.syncGeneration = 10;
    outline.syncModified = false;
}

// A tenth of the items changed on one side: 5% edited, 2% moved, 1.5% new, 1.5% deleted. The two sides
// pick from different items (parity) so that they do not conflict.
void ChangeSide(COutline& outline, int parity, unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](bool leafOnly) {
        for (;;) {
            int index = static_cast<int>(random() % static_cast<unsigned>(outline.GetItemCount()));
            COutlineItem& item = *outline.GetItem(index);
            if (item.GetId() < firstId || item.GetId() >= firstId + itemCount ||
                static_cast<int>(item.GetId() % 2) != parity)
                continue;
            if (leafOnly && (item.GetLevel() == 0 || outline.items.HasChildren(index)))
                continue;
            return index;
        }
    };
    for (int n = 0; n < itemCount * 5 / 100; ++n) {
        COutlineItem& item = *outline.GetItem(pick(false));
        item.SetText(item.GetText() + " (edited)");
    }
    for (int n = 0; n < itemCount * 2 / 100; ++n) {
        int from = pick(true);
        int top = static_cast<int>(random() % (itemCount / 10)) * 10;
        top = std::min(top, outline.GetItemCount() - 1);
        while (top > 0 && outline.GetItem(top)->GetLevel() != 0)
            --top;
        outline.MoveItems(from, false, top + 1, 1);
    }
    for (int n = 0; n < itemCount * 15 / 1000; ++n) {
        int at = pick(true);
        // The other side numbers its new items apart, as a handheld does.
        int index = outline.InsertNewItem(at, parity == 0 ? 0 : 500000 + static_cast<std::uint32_t>(n));
        outline.GetItem(index)->SetText("New item " + std::to_string(n) + " on side " + std::to_string(parity));
    }
    for (int n = 0; n < itemCount * 15 / 1000; ++n) {
        COutlineItem* item = outline.GetItem(pick(true));
        outline.RemoveItemById(item->GetId());
        delete item;
    }
    outline.RenumberPositions();
    outline.syncModified = true;
}

class CSyncBenchFiles {
public:
    CSyncBenchFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-syncbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        COutline base;
        BuildBase(base);
        COutline desktop(base);
        COutline handheld(base);
        ChangeSide(desktop, 0, 1);
        ChangeSide(handheld, 1, 2);
        std::string error;
        if (!SaveOutlineFile(desktop, Path("pristine-desktop.otl"), &error) ||
            !SaveOutlineFile(handheld, Path("pristine-handheld.otl"), &error))
            throw std::runtime_error(error);
        desktopBytes = ReadAll(Path("pristine-desktop.otl"));
        handheldBytes = ReadAll(Path("pristine-handheld.otl"));

        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            throw std::runtime_error("no /proc/self/exe");
        self[n] = 0;
        std::string library = (std::filesystem::path(self).parent_path().parent_path() / "sync/libtarviksync.so").string();
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        doSync = reinterpret_cast<SyncFn>(dlsym(handle, "DoSync"));
    }
    ~CSyncBenchFiles()
    {
        if (handle)
            dlclose(handle);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void Reset() const
    {
        WriteAll(Path("Plan.otl"), desktopBytes);
        WriteAll(Path("Plan.pdb_import.otl"), handheldBytes);
    }
    // Reads and writes both files as the synchronisation does at least.
    void ReadWriteBoth() const
    {
        for (const char* name : {"Plan.otl", "Plan.pdb_import.otl"}) {
            COutline outline;
            std::string error;
            if (!LoadOutlineFile(outline, Path(name), &error) || !SaveOutlineFile(outline, Path(name), &error))
                throw std::runtime_error(error);
        }
    }
    int Sync() const { return doSync(Wide(Path("Plan.otl")).c_str(), Wide(Path("Plan.pdb_import.otl")).c_str()); }

private:
    std::filesystem::path folder;
    std::string desktopBytes;
    std::string handheldBytes;
    void* handle = nullptr;
    SyncFn doSync = nullptr;
};

// The shared files, made on first use; null (with the reason reported) when they cannot be, for
// instance when libtarviksync.so has not been built.
const CSyncBenchFiles* Files(benchmark::State& state)
{
    static std::string error;
    static std::unique_ptr<CSyncBenchFiles> files = [] {
        try {
            return std::make_unique<CSyncBenchFiles>();
        } catch (const std::exception& e) {
            error = e.what();
            return std::unique_ptr<CSyncBenchFiles>();
        }
    }();
    if (!files)
        state.SkipWithError(error.c_str());
    return files.get();
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// CPU time of the process: the disk's flushes, which wall time includes, vary far more than the work.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ReadWriteBothFiles(benchmark::State& state)
{
    const CSyncBenchFiles* shared = Files(state);
    if (!shared)
        return;
    const CSyncBenchFiles& files = *shared;
    for (auto _ : state) {
        state.PauseTiming();
        files.Reset();
        state.ResumeTiming();
        files.ReadWriteBoth();
    }
}
BENCHMARK(BM_ReadWriteBothFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SyncTwoChangedOutlines(benchmark::State& state)
{
    const CSyncBenchFiles* shared = Files(state);
    if (!shared)
        return;
    const CSyncBenchFiles& files = *shared;
    double syncSeconds = 0;
    double readWriteSeconds = 0;
    double syncCpu = 0;
    double readWriteCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.Reset();
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        files.ReadWriteBoth();
        readWriteCpu += CpuSeconds() - cpu;
        readWriteSeconds += Seconds(std::chrono::steady_clock::now() - start);
        files.Reset();
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        if (files.Sync() != 0)
            state.SkipWithError("DoSync failed");
        syncCpu += CpuSeconds() - cpu;
        syncSeconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    // The goal: a synchronisation costs at most three times reading and writing the two files.
    state.counters["x_read_write"] = readWriteSeconds > 0 ? syncSeconds / readWriteSeconds : 0;
    state.counters["x_read_write_cpu"] = readWriteCpu > 0 ? syncCpu / readWriteCpu : 0;
}
BENCHMARK(BM_SyncTwoChangedOutlines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
