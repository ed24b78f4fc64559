// The outline window of the whole program (the grid and the notes pane in their frame, the main window
// with its bars), on a 100,000-item outline against a 1,000-item one in the same run (counter "x1k"),
// offscreen unless a platform is chosen, driven as the user drives it: a key press typing into a leaf
// item until every event it caused is processed (the repaint and the main window's idle pass), Edit
// Filters... then New... until the filter sheet is shown and painted, and File > Print... until the print
// dialog is shown and painted. Each dialog is closed as soon as its first paint is through; a case fails
// when nothing was typed or painted.

#if __has_include("ChildFrame.h")

#include "ChildFrame.h"
#include "CommandIds.h"
#include "FilterSheet.h"
#include "MainFrame.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "Services.h"
#include "ShellBenchSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Hands every dialog to `shown` once it is on the screen and its event loop runs, and counts paints.
class CDialogWatcher : public QObject {
public:
    std::function<void(QDialog&)> shown;
    int paints = 0;
    QWidget* grid = nullptr;
    int gridPaints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && event->type() == QEvent::Show && dialog->isWindow())
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (shown)
                    shown(*dialog);
            });
        if (event->type() == QEvent::Paint && watched == grid)
            ++gridPaints;
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window()) != nullptr)
            ++paints;
        return false;
    }
};

struct Session : CBenchOutlineWindows {
    CDialogWatcher watcher;

    Session() { qApp->installEventFilter(&watcher); }
};

Session& GetSession()
{
    static Session* session = new Session;
    return *session;
}

CChildFrame* Activate(Session& session, int count)
{
    CChildFrame* frame = session.frames[count];
    ActivateBenchFrame(*session.app, frame);
    return frame;
}

// Runs the command on the outline of `count` items; `shown` gets each dialog it opens and returns true
// once the dialog timed is painted. The seconds from the command to that paint, or a negative value when
// the dialog was never shown or painted.
double TimeDialog(int count, unsigned command, const std::function<bool(QDialog&)>& shown)
{
    Session& session = GetSession();
    CChildFrame* frame = Activate(session, count);
    if (frame == nullptr)
        return -1;
    Clock::time_point end{};
    bool done = false;
    session.watcher.shown = [&](QDialog& dialog) {
        const int paints = session.watcher.paints;
        if (shown(dialog)) {
            QCoreApplication::processEvents();
            if (session.watcher.paints > paints || done) {
                end = Clock::now();
                done = true;
            }
        }
        dialog.reject();
    };
    const auto start = Clock::now();
    frame->RunCommand(command);
    session.watcher.shown = {};
    QApplication::processEvents();
    return done ? std::chrono::duration<double>(end - start).count() : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A leaf in the middle of the outline, made current with the grid focused.
COutlinerView* FocusLeaf(CChildFrame& frame)
{
    auto* grid = dynamic_cast<COutlinerView*>(frame.FindView(false));
    COutlinerDoc* doc = frame.GetDocument();
    if (grid == nullptr || doc == nullptr)
        return nullptr;
    int leaf = doc->GetItemCount() / 2;
    while (leaf + 1 < doc->GetItemCount() &&
           (doc->GetItem(leaf)->GetLevel() == 0 || doc->GetItem(leaf + 1)->GetLevel() > doc->GetItem(leaf)->GetLevel()))
        ++leaf;
    frame.ActivateView(false);
    doc->SetCurrentItem(leaf, static_cast<int>(doc->GetItem(leaf)->GetText().size()), nullptr);
    QApplication::processEvents();
    return grid;
}

void SendKey(QWidget& target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// One character typed into the leaf and every event it causes processed; a Backspace (untimed) takes it
// back. Negative when nothing was typed or the grid was not repainted.
double TimeLeafKeyPress(int count)
{
    Session& session = GetSession();
    CChildFrame* frame = Activate(session, count);
    COutlinerView* grid = frame != nullptr ? FocusLeaf(*frame) : nullptr;
    if (grid == nullptr)
        return -1;
    const COutlineItem* item = frame->GetDocument()->GetCurrentItem();
    const std::string before = item->GetText();
    const int paints = session.watcher.gridPaints;
    session.watcher.grid = grid->viewport();
    const auto start = Clock::now();
    SendKey(*grid, Qt::Key_X, QStringLiteral("x"));
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool typed = item->GetText() == before + "x" && session.watcher.gridPaints > paints;
    SendKey(*grid, Qt::Key_Backspace, QString());
    QApplication::processEvents();
    session.watcher.grid = nullptr;
    return typed && item->GetText() == before ? seconds : -1;
}

template <typename Time>
void RunAgainstSmall(benchmark::State& state, Time time, const char* failure)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = time(count);
        if (seconds < 0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    state.counters["median_ms"] = Median(times) * 1000;
    if (count > 1000) {
        std::vector<double> baseline;
        for (int i = 0; i < 9; ++i)
            if (const double seconds = time(1000); seconds >= 0)
                baseline.push_back(seconds);
        if (const double base = Median(baseline); base > 0)
            state.counters["x1k"] = Median(times) / base;
    }
}

void BM_LeafKeyPress(benchmark::State& state)
{
    RunAgainstSmall(state, TimeLeafKeyPress, "nothing was typed or the grid was not repainted");
}
BENCHMARK(BM_LeafKeyPress)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void RunDialog(benchmark::State& state, unsigned command, const std::function<bool(QDialog&)>& shown)
{
    RunAgainstSmall(state, [&](int count) { return TimeDialog(count, command, shown); },
                    "the dialog was not shown and painted");
}

// The filter list: New... opens the sheet (the click returns when the sheet is closed), then the list
// closes. The sheet is the dialog timed.
bool FilterSheetShown(QDialog& dialog)
{
    if (qobject_cast<CFilterSheet*>(&dialog) != nullptr)
        return true;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&New...")) {
            button->click();
            break;
        }
    return false;
}

void BM_EditFiltersNewSheet(benchmark::State& state) { RunDialog(state, Cmd::editFilters, FilterSheetShown); }
BENCHMARK(BM_EditFiltersNewSheet)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

bool PrintDialogShown(QDialog& dialog) { return qobject_cast<QPrintDialog*>(&dialog) != nullptr; }

void BM_FilePrintDialog(benchmark::State& state) { RunDialog(state, Cmd::filePrint, PrintDialogShown); }
BENCHMARK(BM_FilePrintDialog)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

void BM_OutlineWindowNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_OutlineWindowNotLinked);

}  // namespace

#endif
