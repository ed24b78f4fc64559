// Writing and reading back a large outline-like XML document through CXmlWriter and CXmlNode, against
// pugixml parsing the same bytes with nothing on top. "s_per_MB" is the time per megabyte of XML.

#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>

namespace {

constexpr std::size_t kTargetBytes = 20u << 20;

void WriteDocument(CXmlWriter& w, const CMemFile& file, std::size_t targetBytes)
{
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
        w.WriteDateAttribute("due-date", due + (i % 400), false);
        w.WriteDateAttribute("created", due - (i % 50), true);
        w.WriteHexAttribute("color", 0x8C8C8C + i, 6);
        w.CloseStartTag(false, false);
        w.WriteTextElement("text", "Item " + std::to_string(i) + " & its <title>", false);
        if (i % 2)
            w.WriteTextElement("note", note, true);
        w.EndElement();
    }
    w.EndElement();
    w.EndElement();
}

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
        writer.EnableUtf8();
        WriteDocument(writer, file, kTargetBytes);
        bytes = file.GetData().size();
        benchmark::DoNotOptimize(file.GetData().data());
    }
    SetThroughput(state, bytes);
}

void BM_XmlLoad(benchmark::State& state)
{
    const std::string& bytes = Document();
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.LoadBytes(bytes))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetImpl().get());
    }
    SetThroughput(state, bytes.size());
}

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
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(textBytes);
    }
    SetThroughput(state, bytes.size());
}

void BM_PugiBareParse(benchmark::State& state)
{
    const std::string& bytes = Document();
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(),
                                                   pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                   pugi::encoding_utf8);
        if (!r)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child().internal_object());
    }
    SetThroughput(state, bytes.size());
}

}  // namespace

BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteUtf8From1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReadBack)->Unit(benchmark::kMillisecond);
