// Synchronising two outlines of 1,000, 10,000 and 100,000 items, each with a tenth of its items changed
// since the last synchronisation (edited, moved, new and deleted items), through libtarviksync.so as the
// program calls it, against the cost of the bytes: reading both files, parsing them with pugixml alone
// and writing the same bytes back (flushed to the disk and renamed into place, as any save here is).
// Goal: at most three times that ("x_bytes"). A second case has one side gain a tenth new items
// scattered through the outline (a large paste synchronised at once) and the other side unchanged.
//
// Both sides work under the same conditions: the same two files, freshly written before each run; the
// bytes read into fresh memory as the project's loader takes it (heap below 2 MB, else a new mapping in
// huge pages) and parsed in place with the loader's options; every file written flushed and renamed.
// The two take turns in one loop, so the ratio compares runs under the same load of the machine.

#include "CreatedPositions.h"
#include "Outline.h"
#include "OutlineFile.h"

#include "BareParse.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t firstId = 100000;

using SyncFn = int (*)(const char16_t*, const char16_t*);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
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
void BuildBase(COutline& outline, int itemCount)
{
    outline.ReserveItems(itemCount);
    std::uint32_t previous = 0x80000000u;
    for (int i = 0; i < itemCount; ++i) {
        int j = i % 10;
        int index = outline.InsertNewItem(-1, firstId + static_cast<std::uint32_t>(i));
        COutlineItem& item = *outline.GetItem(index);
        item.SetText("Item " + std::to_string(i) + " of the generated outline");
        // Notes and dates vary as in an outline in use.
        if (i % 3 == 0)
            item.SetNote("Note of item " + std::to_string(i) + "\r\nwith a second line");
        if (i % 4 == 0)
            item.SetDueDate(COleDateTime(2024 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0));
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
void ChangeSide(COutline& outline, int itemCount, int parity, unsigned seed)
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
        int index = outline.InsertNewItem(at, parity == 0 ? 0 : 5000000 + static_cast<std::uint32_t>(n));
        outline.GetItem(index)->SetText("New item " + std::to_string(n) + " on side " + std::to_string(parity));
    }
    for (int n = 0; n < itemCount * 15 / 1000; ++n) {
        COutlineItem* item = outline.GetItem(pick(true));
        outline.RemoveItemById(item->GetId());
    }
    outline.RenumberPositions();
    outline.syncModified = true;
}

// A tenth of the outline's count in new items on one side, each at a random place (at the level of
// the item before it or one deeper), numbered one after another as a handheld numbers them.
void AddScatteredItems(COutline& outline, int itemCount, unsigned seed)
{
    std::mt19937 random(seed);
    for (int n = 0; n < itemCount / 10; ++n) {
        int at = static_cast<int>(random() % static_cast<unsigned>(outline.GetItemCount() + 1));
        int index = outline.InsertNewItem(at, 6000000 + static_cast<std::uint32_t>(n));
        COutlineItem& item = *outline.GetItem(index);
        if (index > 0 && random() % 3 == 0)
            item.SetLevel(outline.GetItem(index - 1)->GetLevel() + 1);
        item.SetText("Pasted item " + std::to_string(n));
    }
    outline.RenumberPositions();
    outline.syncModified = true;
}

enum class SyncCase { changedBothSides, scatteredNewItems };

class CSyncBenchFiles {
public:
    CSyncBenchFiles(int itemCount, SyncCase which)
    {
        // The library first: without it there is nothing to time, and no folder to leave behind.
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

        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-syncbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            dlclose(handle);
            throw std::runtime_error("mkdtemp failed");
        }
        folder = pattern;
        try {
            MakeFiles(itemCount, which);
        } catch (...) {
            // The destructor does not run for an object that was never made.
            dlclose(handle);
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
            throw;
        }
    }
    ~CSyncBenchFiles()
    {
        if (handle)
            dlclose(handle);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void MakeFiles(int itemCount, SyncCase which)
    {
        COutline base;
        BuildBase(base, itemCount);
        COutline desktop(base);
        COutline handheld(base);
        if (which == SyncCase::changedBothSides) {
            ChangeSide(desktop, itemCount, 0, 1);
            ChangeSide(handheld, itemCount, 1, 2);
        } else {
            AddScatteredItems(handheld, itemCount, 3);
        }
        std::string error;
        if (!SaveOutlineFile(desktop, Path("pristine-desktop.otl"), &error) ||
            !SaveOutlineFile(handheld, Path("pristine-handheld.otl"), &error))
            throw std::runtime_error(error);
        desktopBytes = ReadAll(Path("pristine-desktop.otl"));
        handheldBytes = ReadAll(Path("pristine-handheld.otl"));
    }
    void Reset() const
    {
        WriteAll(Path("Plan.otl"), desktopBytes);
        WriteAll(Path("Plan.pdb_import.otl"), handheldBytes);
    }
    // The cost of the bytes of both files: read, parsed by pugixml alone, written back with a flush
    // and a rename, as the synchronisation must do at the least. Both files are read and parsed first
    // and written after, as the synchronisation holds both outlines before it writes either.
    void ReadParseWriteBoth() const
    {
        const std::string names[] = {Path("Plan.otl"), Path("Plan.pdb_import.otl")};
        CXmlSource read[2];
        pugi::xml_document documents[2];
        for (int i = 0; i < 2; ++i)
            if (!BareParseFile(names[i], read[i], documents[i]))
                throw std::runtime_error("cannot read or parse " + names[i]);
        for (int i = 0; i < 2; ++i) {
            // The bytes as they were read: the parse in place has changed the buffer.
            const std::string& bytes = i == 0 ? desktopBytes : handheldBytes;
            std::string temporary = names[i] + ".tmp";
            int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
                ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), names[i].c_str()) != 0)
                throw std::runtime_error("write failed");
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

// The shared files of each size, made on first use; null (with the reason reported) when they cannot
// be, for instance when libtarviksync.so has not been built.
const CSyncBenchFiles* Files(benchmark::State& state, int itemCount, SyncCase which = SyncCase::changedBothSides)
{
    static std::map<std::pair<int, SyncCase>, std::unique_ptr<CSyncBenchFiles>> made;
    static std::string error;
    auto found = made.find({itemCount, which});
    if (found == made.end()) {
        std::unique_ptr<CSyncBenchFiles> files;
        try {
            files = std::make_unique<CSyncBenchFiles>(itemCount, which);
        } catch (const std::exception& e) {
            error = e.what();
        }
        found = made.emplace(std::make_pair(itemCount, which), std::move(files)).first;
    }
    if (!found->second)
        state.SkipWithError(error.c_str());
    return found->second.get();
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

void BM_ReadParseWriteBothFiles(benchmark::State& state)
{
    const CSyncBenchFiles* shared = Files(state, static_cast<int>(state.range(0)));
    if (!shared)
        return;
    const CSyncBenchFiles& files = *shared;
    for (auto _ : state) {
        state.PauseTiming();
        files.Reset();
        state.ResumeTiming();
        files.ReadParseWriteBoth();
    }
}
BENCHMARK(BM_ReadParseWriteBothFiles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each iteration times its baseline too, so the ratio compares runs under the same load.
void SyncAgainstTheBytes(benchmark::State& state, SyncCase which)
{
    const CSyncBenchFiles* shared = Files(state, static_cast<int>(state.range(0)), which);
    if (!shared)
        return;
    const CSyncBenchFiles& files = *shared;
    double syncSeconds = 0;
    double bytesSeconds = 0;
    double syncCpu = 0;
    double bytesCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.Reset();
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        files.ReadParseWriteBoth();
        bytesCpu += CpuSeconds() - cpu;
        bytesSeconds += Seconds(std::chrono::steady_clock::now() - start);
        files.Reset();
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        if (files.Sync() != 0)
            state.SkipWithError("DoSync failed");
        syncCpu += CpuSeconds() - cpu;
        syncSeconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    // The goal: a synchronisation costs at most three times the bytes of the two files.
    state.counters["x_bytes"] = bytesSeconds > 0 ? syncSeconds / bytesSeconds : 0;
    state.counters["x_bytes_cpu"] = bytesCpu > 0 ? syncCpu / bytesCpu : 0;
    double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bytes_ms"] = 1000 * bytesSeconds / iterations;
    state.counters["sync_ms"] = 1000 * syncSeconds / iterations;
}

void BM_SyncTwoChangedOutlines(benchmark::State& state)
{
    SyncAgainstTheBytes(state, SyncCase::changedBothSides);
}
BENCHMARK(BM_SyncTwoChangedOutlines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The handheld gains a tenth new items scattered through the outline; the desktop creates them all.
void BM_SyncScatteredNewItems(benchmark::State& state)
{
    SyncAgainstTheBytes(state, SyncCase::scatteredNewItems);
}
BENCHMARK(BM_SyncScatteredNewItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The positions of the items one merge creates, on their own: as many creations as the argument, each
// at a random place of an outline ten times that size, each read back once (as the next creation reads
// its neighbour's). Against the plain rule in the same run, which moves every earlier creation at or
// behind the new one by one ("x_plain": the blocks' time over the plain rule's).
void BM_CreatedItemPositions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<int> places;
    std::mt19937 random(7);
    for (int n = 0; n < count; ++n)
        places.push_back(static_cast<int>(random() % static_cast<unsigned>(10 * count + n)));
    double blocksSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        std::vector<int> plain;
        plain.reserve(places.size());
        long long plainSum = 0;
        for (int at : places) {
            for (int& position : plain)
                position += position >= at ? 1 : 0;
            plain.push_back(at);
            plainSum += plain[static_cast<std::size_t>(at) % plain.size()];
        }
        benchmark::DoNotOptimize(plainSum);
        plainSeconds += Seconds(std::chrono::steady_clock::now() - start);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        CCreatedPositions positions;
        long long sum = 0;
        for (int at : places) {
            positions.Insert(at);
            sum += positions.Get(static_cast<std::size_t>(at) % positions.Size());
        }
        benchmark::DoNotOptimize(sum);
        blocksSeconds += Seconds(std::chrono::steady_clock::now() - start);
        if (sum != plainSum)
            state.SkipWithError("the blocks and the plain rule disagree");
    }
    state.counters["x_plain"] = plainSeconds > 0 ? blocksSeconds / plainSeconds : 0;
    double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["plain_ms"] = 1000 * plainSeconds / iterations;
    state.counters["blocks_ms"] = 1000 * blocksSeconds / iterations;
}
BENCHMARK(BM_CreatedItemPositions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
