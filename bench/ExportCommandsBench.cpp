// The export commands of the outline window on a 100,000-item outline, offscreen: the CSV and template
// exports run as the user runs them (the command, its save dialog answered at once, the messages) against
// the document's writers called directly.

#if __has_include("ChildFrame.h")

#include "ChildFrame.h"
#include "CommandIds.h"
#include "OutlineFile.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"
#include "Services.h"
#include "ShellBenchSupport.h"
#include "TemplateExport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr int kItems = 100000;

// Replaces files when asked, declines to show them.
class CExportBenchPrompt : public IPrompt {
public:
    // Both export commands write to the same path on each pass, so from the second pass on the
    // target already exists. Message 3111 gets yes and any other question gets no, so no pass
    // waits for a user.
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        return messageId == 3111 ? PromptAnswer::yes : PromptAnswer::no;
    }
};

// The setup the four export benchmarks share. The order in the constructor matters: the settings
// scope and the prompt are in place before the application starts, and the outline and the
// template are on disk before the document is opened.
struct Session {
    std::string home;
    CRegistryStore store;
    std::unique_ptr<CRegistryStoreScope> scope;
    CExportBenchPrompt prompt;
    std::unique_ptr<CBenchApp> app;
    COutlinerDoc* doc = nullptr;
    CChildFrame* frame = nullptr;

    Session()
    {
        home = MakeBenchHome();
        scope = std::make_unique<CRegistryStoreScope>(store);
        SetPrompt(&prompt);

        COutline outline;
        for (int i = 0; i < kItems; ++i) {
            const int index = outline.InsertNewItem(i, 0);
            COutlineItem* item = outline.GetItem(index);
            // The first item is at level 0, and the levels of the others repeat every 11 items
            // within 0 to 3. For example, i = 1 gives 7 % 11 = 7 and 7 % 4 = 3, while i = 3 gives
            // 21 % 11 = 10 and 10 % 4 = 2.
            item->SetLevel(static_cast<std::uint32_t>(i == 0 ? 0 : (i * 7 % 11) % 4));
            item->SetText("item " + std::to_string(i) + " of the exported outline");
            if (i % 3 == 0)
                item->SetNote("note of item " + std::to_string(i) + "\r\nsecond line");
        }
        const std::string path = home + "/work/big.otl";
        SaveOutlineFile(outline, path);
        // The stream is a temporary, so the template is flushed and closed at the end of this
        // statement, before the application starts.
        std::ofstream(home + "/program/Report.oxt") << "[OPTIONS]\nEXTENSION=txt\n[ITEM_BEGIN]\n#LEVEL(\"  \")##TEXT#\n";

        app = StartBenchApp(home);
        doc = app->OpenDocumentFile(path);
        // A failed open leaves both pointers null; the benchmarks test the one they use and skip
        // with an error.
        frame = doc != nullptr ? app->GetDocumentFrame(doc) : nullptr;
        // The callback holds this session's address, so the destructor replaces it with an empty
        // one before the home folder goes.
        CChildFrame::SetSaveDialog([this](QWidget*, const CChildFrame::SaveDialogRequest& request) {
            return home + "/work/out." + request.extension;
        });
    }
    ~Session()
    {
        CChildFrame::SetSaveDialog({});
        EndBenchHome(home);
    }
};

Session& GetSession()
{
    // Built on the first call, which each benchmark makes ahead of its loop, so creating and
    // loading the outline is not timed.
    static Session* session = new Session;
    return *session;
}

void BM_CsvExportCommand(benchmark::State& state)
{
    Session& session = GetSession();
    if (session.frame == nullptr) {
        state.SkipWithError("no outline window");
        return;
    }
    for (auto _ : state)
        session.frame->RunCommand(Cmd::exportCsv);
}
// The fixed count makes it five passes, however long one takes.
BENCHMARK(BM_CsvExportCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CsvWriter(benchmark::State& state)
{
    Session& session = GetSession();
    if (session.doc == nullptr) {
        state.SkipWithError("no outline");
        return;
    }
    for (auto _ : state)
        session.doc->ExportCsvFile(session.home + "/work/out.CSV", ",");
}
BENCHMARK(BM_CsvWriter)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TemplateExportCommand(benchmark::State& state)
{
    Session& session = GetSession();
    if (session.frame == nullptr) {
        state.SkipWithError("no outline window");
        return;
    }
    // Done once before the loop, so the menu's cost stays out of the timing; its first command id
    // is the one run below.
    session.frame->BuildTemplateMenu(session.frame->GetExportMenu(), Cmd::templateExportFirst, 5, true);
    for (auto _ : state)
        session.frame->RunCommand(Cmd::templateExportFirst);
}
BENCHMARK(BM_TemplateExportCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TemplateWriter(benchmark::State& state)
{
    Session& session = GetSession();
    if (session.doc == nullptr) {
        state.SkipWithError("no outline");
        return;
    }
    for (auto _ : state) {
        // A new exporter reads the template on each pass, so the time covers parsing it as well as
        // writing.
        CTemplateExporter exporter(&session.doc->GetOutline(), session.doc->GetPathName(), "big", nullptr, false, "");
        exporter.ReadTemplateFile(session.home + "/program/Report.oxt");
        session.doc->ExportTemplateFile(session.home + "/work/out.txt", exporter);
    }
}
BENCHMARK(BM_TemplateWriter)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

// Stands in when ChildFrame.h is not on the include path, so the program still builds and
// registers a benchmark.
void BM_ExportCommandsNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_ExportCommandsNotLinked);

}  // namespace

#endif
