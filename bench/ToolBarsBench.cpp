// The main frame's idle pass over its toolbars and status panes with a 1,000-item and a 100,000-item
// outline active, offscreen: the combos, the date pickers and the panes following the document, and the
// whole pass with the command enabling of every toolbar button. Each iteration moves the current item
// and the selection, so the pickers and the item pane really change and are repainted (events processed).

#if __has_include("ChildFrame.h")

#include "ChildFrame.h"
#include "DocTestAccess.h"
#include "MainFrame.h"
#include "OutlineFile.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"
#include "Services.h"
#include "ShellBenchSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace {

class CBenchPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned, const std::string&, const PromptStyle&) override { return PromptAnswer::no; }
};

// Varied nesting, dates, notes and priorities.
void WriteOutline(const std::string& path, int count)
{
    COutline outline;
    for (int i = 0; i < count; ++i) {
        const int index = outline.InsertNewItem(i, 0);
        COutlineItem* item = outline.GetItem(index);
        item->SetLevel(static_cast<std::uint32_t>(i == 0 ? 0 : (i * 7 % 11) % 4));
        item->SetText("item " + std::to_string(i) + " of the outline");
        if (i % 3 == 0)
            item->SetNote("note of item " + std::to_string(i) + "\r\nsecond line");
        if (i % 4 == 0) {
            COleDateTime due;
            due.SetDate(2026, 1 + i % 12, 1 + i % 28);
            item->SetDueDate(due);
        }
        if (i % 5 == 0) {
            COleDateTime start;
            start.SetDate(2025, 1 + i % 12, 1 + i % 27);
            item->SetStartDate(start);
        }
    }
    SaveOutlineFile(outline, path);
}

struct Session {
    std::string home;
    CRegistryStore store;
    std::unique_ptr<CRegistryStoreScope> scope;
    CBenchPrompt prompt;
    std::unique_ptr<CBenchApp> app;
    std::map<int, CChildFrame*> frames;

    Session()
    {
        home = MakeBenchHome();
        scope = std::make_unique<CRegistryStoreScope>(store);
        SetPrompt(&prompt);

        app = StartBenchApp(home);
        for (int count : {1000, 100000}) {
            const std::string path = home + "/work/outline" + std::to_string(count) + ".otl";
            WriteOutline(path, count);
            COutlinerDoc* doc = app->OpenDocumentFile(path);
            frames[count] = doc != nullptr ? app->GetDocumentFrame(doc) : nullptr;
        }
    }
    ~Session()
    {
        EndBenchHome(home);
    }
};

Session& GetSession()
{
    static Session* session = new Session;
    return *session;
}

CMainFrame* Activate(Session& session, int count)
{
    return ActivateBenchFrame(*session.app, session.frames[count]);
}

// Moves the current item and the selection a little, as a user does between idle passes.
void Step(COutlinerDoc& doc, int& step)
{
    const int index = (step * 37) % doc.GetItemCount();
    DocState::Outline(doc).currentItem = index;
    DocState::Selection(doc).clear();
    if (step % 2 == 1)
        DocState::Selection(doc).insert(doc.GetItem(index)->GetId());
    ++step;
}

// Idle passes over the bars of the outline of state.range(0) items, after the command enabling where asked.
void RunIdlePasses(benchmark::State& state, bool withCommands)
{
    Session& session = GetSession();
    CMainFrame* main = Activate(session, static_cast<int>(state.range(0)));
    if (main == nullptr) {
        state.SkipWithError("no outline window");
        return;
    }
    COutlinerDoc& doc = *session.frames[static_cast<int>(state.range(0))]->GetDocument();
    int step = 0;
    for (auto _ : state) {
        Step(doc, step);
        if (withCommands)
            main->UpdateCommandActions();
        main->IdleUpdateBars();
        QApplication::processEvents();
    }
}

void BM_BarsIdleUpdate(benchmark::State& state) { RunIdlePasses(state, false); }
BENCHMARK(BM_BarsIdleUpdate)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_WholeIdlePass(benchmark::State& state) { RunIdlePasses(state, true); }
BENCHMARK(BM_WholeIdlePass)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
