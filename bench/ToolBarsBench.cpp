// The main frame's idle pass over its toolbars and status panes with a 1,000-item and a 100,000-item
// outline active in the outline windows the program makes (the grid and the notes pane), offscreen: the
// combos, the date pickers and the panes following the document, and the whole pass with the command
// enabling of every toolbar button, which asks the active pane first. Each iteration moves the current
// item and the selection through the document, as the grid does, so the pickers, the item pane and the
// grid really change and are repainted (events processed).

#if __has_include("ChildFrame.h")

#include "ChildFrame.h"
#include "MainFrame.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "Services.h"
#include "ShellBenchSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Session = CBenchOutlineWindows;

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
    doc.SetCurrentItem(index, -1, nullptr);
    doc.ClearSelection(nullptr);
    if (step % 2 == 1)
        doc.SelectItem(doc.GetItem(index), nullptr);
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
