// Writing and reading back a large outline-like XML document through CXmlWriter and CXmlNode, against
// pugixml parsing the same bytes with nothing on top. "s_per_MB" is the time per megabyte of XML.
//
// load/parse compares the project's loader with pugixml's bare parse of the same text under the same
// memory conditions: both parse a fresh copy of the text in memory mapped and advised the way the loader
// maps it (the parser's own node pages come from the same allocator in both), taking turns in one loop,
// best of kRounds each. From a file, both read the file into such memory first.

#include "BareParse.h"
#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This is 20,971,520 bytes. WriteDocument tests the size before each item, so the last item and
// the two closing tags can take the text past it.
constexpr std::size_t kTargetBytes = 20u << 20;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Memory as the loader takes it for a text of this size: a fresh anonymous mapping, in huge pages from
// 2 MB on.
struct CFreshMemory {
    char* data = nullptr;
    std::size_t length = 0;
    // Rounds the size up to whole units: 5,000 bytes take two 4 KB pages (8,192 bytes), 3 MB takes
    // two huge pages (4 MB). A size of 0 still gets one unit, because mmap refuses a length of 0.
    explicit CFreshMemory(std::size_t size)
    {
        constexpr std::size_t kHugePage = 2u << 20, kPage = 4096;
        const std::size_t unit = size >= kHugePage ? kHugePage : kPage;
        length = std::max<std::size_t>(1, (size + unit - 1) / unit) * unit;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            std::abort();
        // The result is ignored because this is only advice: where the kernel declines it, the
        // mapping works the same with ordinary pages.
        if (unit == kHugePage)
            madvise(p, length, MADV_HUGEPAGE);
        data = static_cast<char*>(p);
    }
    ~CFreshMemory() { munmap(data, length); }
    // The destructor unmaps the range, so a copy would unmap the same addresses a second time.
    CFreshMemory(const CFreshMemory&) = delete;
    CFreshMemory& operator=(const CFreshMemory&) = delete;
};

// pugixml alone over a fresh copy of the text.
bool BareParseOfBytes(const std::string& bytes)
{
    // The in-place parse writes into its buffer and leaves the nodes pointing there. Hence the
    // copy, which keeps the shared text intact for the next round, and hence the order: declared
    // before doc, the memory is released after it.
    CFreshMemory memory(bytes.size());
    std::memcpy(memory.data, bytes.data(), bytes.size());
    pugi::xml_document doc;
    // The length is that of the text, not of the rounded mapping, whose zero bytes behind the text
    // must not be parsed. The result converts to true only when the whole parse succeeded.
    return static_cast<bool>(doc.load_buffer_inplace(memory.data, bytes.size(), kLoaderParseOptions, pugi::encoding_utf8));
}

// pugixml alone over the file read as the loader reads it.
bool BareParseOfFile(const std::string& path)
{
    CXmlSource source;
    pugi::xml_document doc;
    return BareParseFile(path, source, doc);
}

// The file must be the one the writer writes to: its growing size is what ends the loop.
void WriteDocument(CXmlWriter& w, const CMemFile& file, std::size_t targetBytes)
{
    // The note mixes characters that need escaping, CR LF line ends and non-ASCII bytes. As UTF-8
    // those bytes are a two-byte and a three-byte character; read as code page 1252 the same five
    // bytes are five characters.
    const std::string note = "First line of the note with <markup> & \"quotes\"\r\nSecond line \xC3\xA9\xE2\x82\xAC\r\n"
                             "A longer third line that makes the note a realistic size for an outline item.";
    w.WriteXmlDeclaration();
    w.OpenElementWithAttribute("tarvik-outline", "version", "4.1");
    w.OpenElementWithAttribute("items", "xml:space", "preserve");
    COleDateTime due(2007, 1, 5, 9, 30, 0);
    for (std::uint32_t i = 1; file.GetData().size() < targetBytes; ++i) {
        w.StartElement("item");
        w.WriteUIntAttribute("id", i);
        w.WriteIntAttribute("level", static_cast<std::int32_t>(i % 6));
        w.WriteAttribute("type", i % 3 ? "todo" : "simple");
        w.WriteIntAttribute("priority", static_cast<std::int32_t>(i % 6));
        // Whole days are added, so the due dates run from 5 January 2007 (i = 400) to 8 February
        // 2008 (i = 399) and then repeat. The creation dates below go back at most 49 days.
        w.WriteDateAttribute("due-date", due + (i % 400), false);
        w.WriteDateAttribute("created", due - (i % 50), true);
        // Each item gets its own colour: item 1 has 8C8C8D, item 116 has 8C8D00. Six digits
        // suffice up to an i of about 7.5 million, far more items than the target size holds.
        w.WriteHexAttribute("color", 0x8C8C8C + i, 6);
        w.CloseStartTag(false, false);
        w.WriteTextElement("text", "Item " + std::to_string(i) + " & its <title>", false);
        // Only odd items carry a note, so a reader meets items with one child and items with two.
        if (i % 2)
            w.WriteTextElement("note", note, true);
        w.EndElement();
    }
    w.EndElement();
    w.EndElement();
}

// Built on the first call and shared from then on. The benchmarks call it before their loops, so
// building it is not timed.
const std::string& Document()
{
    static const std::string bytes = [] {
        CMemFile file;
        CXmlWriter writer(&file, true);
        WriteDocument(writer, file, kTargetBytes);
        return file.TakeData();
    }();
    return bytes;
}

// Expects the bytes of one iteration, not of the whole run. The flags turn megabytes per iteration
// into a rate and then invert it: 20 MB in 0.1 s is 200 MB/s, shown as 0.005. A megabyte here is
// 1,000,000 bytes.
void SetThroughput(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["s_per_MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_XmlWrite(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new file and writer in each iteration, so the growth of the output buffer is timed
        // every time.
        CMemFile file;
        CXmlWriter writer(&file, true);
        WriteDocument(writer, file, kTargetBytes);
        bytes = file.GetData().size();
        benchmark::DoNotOptimize(file.GetData().data());
    }
    SetThroughput(state, bytes);
}

void BM_XmlWriteUtf8From1252(benchmark::State& state)
{
    CCodePageScope scope(1252);
    std::size_t bytes = 0;
    for (auto _ : state) {
        CMemFile file;
        CXmlWriter writer(&file, false);
        // Must come before WriteDocument, which starts with the XML declaration.
        writer.EnableUtf8();
        WriteDocument(writer, file, kTargetBytes);
        // Measured on this output rather than taken from Document(), as another encoding can give
        // another length.
        bytes = file.GetData().size();
        benchmark::DoNotOptimize(file.GetData().data());
    }
    SetThroughput(state, bytes);
}

const std::string& DocumentFile()
{
    static const std::string path = [] {
        // The process id keeps two runs at the same time from using one file.
        const std::string file = (std::filesystem::temp_directory_path() / ("tarvik-xmlbench-" + std::to_string(getpid()) + ".xml")).string();
        if (!WriteFileAtomically(file, Document()))
            std::abort();
        std::atexit([] { std::remove(DocumentFile().c_str()); });
        return file;
    }();
    return path;
}

void BM_XmlLoadBytes(benchmark::State& state)
{
    const std::string& bytes = Document();
    // Larger than any real time, so the first round replaces it. Keeping the minimum drops rounds
    // slowed by other load.
    double loadBest = 1e100, parseBest = 1e100;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            // The inner block destroys the document before the clock is read, so freeing it counts
            // as loading, just as BareParseOfBytes frees its document and memory within its own
            // time.
            CXmlDocument doc;
            if (!doc.LoadBytes(bytes))
                state.SkipWithError("parse failed");
        }
        loadBest = std::min(loadBest, Seconds(Clock::now() - start));
        // Keeps the bare parse out of the library's time and so out of s_per_MB; the two minimums
        // come from the separate clock.
        state.PauseTiming();
        start = Clock::now();
        if (!BareParseOfBytes(bytes))
            state.SkipWithError("bare parse failed");
        parseBest = std::min(parseBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
    }
    SetThroughput(state, bytes.size());
    state.counters["load_ms"] = loadBest * 1e3;
    state.counters["parse_ms"] = parseBest * 1e3;
    state.counters["load/parse"] = loadBest / parseBest;
}

void BM_XmlLoadFile(benchmark::State& state)
{
    // Fetched before the loop, so that creating the file is not timed. Both sides then open and
    // read it anew in each round.
    const std::string& path = DocumentFile();
    double loadBest = 1e100, parseBest = 1e100;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CXmlDocument doc;
            if (!doc.LoadFile(path))
                state.SkipWithError("parse failed");
        }
        loadBest = std::min(loadBest, Seconds(Clock::now() - start));
        state.PauseTiming();
        start = Clock::now();
        if (!BareParseOfFile(path))
            state.SkipWithError("bare parse failed");
        parseBest = std::min(parseBest, Seconds(Clock::now() - start));
        state.ResumeTiming();
    }
    SetThroughput(state, Document().size());
    state.counters["load_ms"] = loadBest * 1e3;
    state.counters["parse_ms"] = parseBest * 1e3;
    state.counters["load/parse"] = loadBest / parseBest;
}

// Loading is inside the timed loop, so the result is the parse plus a walk that converts every
// attribute written except none by name alone: numbers, colour and dates go into sum, string
// lengths into textBytes.
void BM_XmlReadBack(benchmark::State& state)
{
    const std::string& bytes = Document();
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.LoadBytes(bytes))
            state.SkipWithError("parse failed");
        std::size_t items = 0, textBytes = 0;
        std::int64_t sum = 0;
        CXmlNode items_ = CXmlNode::Root(doc).SelectNode("items");
        for (CXmlNode item = items_.GetFirstChild(); item.IsValid(); item.MoveToNextSibling()) {
            ++items;
            sum += item.GetAttributeULong("id", 0) + item.GetAttributeInt("level", 0) +
                   item.GetAttributeInt("priority", 0) + item.GetAttributeColor("color", 0);
            sum += static_cast<std::int64_t>(item.GetAttributeDate("due-date", COleDateTime()).GetValue());
            sum += static_cast<std::int64_t>(item.GetAttributeDate("created", COleDateTime()).GetValue());
            textBytes += item.GetAttribute("type").size();
            for (CXmlNode child = item.GetFirstChild(); child.IsValid(); child.MoveToNextSibling())
                textBytes += child.GetText().size();
        }
        // Without these uses the compiler could drop the totals and with them part of the reading.
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(textBytes);
    }
    SetThroughput(state, bytes.size());
}

}  // namespace

BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteUtf8From1252)->Unit(benchmark::kMillisecond);
// The fixed count gives exactly kRounds rounds to take the best from, where the library would
// otherwise choose. With real time, s_per_MB rests on wall time, as load_ms and parse_ms do.
BENCHMARK(BM_XmlLoadBytes)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlLoadFile)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlReadBack)->Unit(benchmark::kMillisecond);
