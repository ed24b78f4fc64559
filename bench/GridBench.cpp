// The outline grid, offscreen and shown: the first layout and paint, and the edits a user makes all day
// (a keystroke into an item with children and, as a key press, into a leaf item; Expand All and Collapse
// All; Enter inside a branch and after a top-level item, indent, outdent of a last child and its undo,
// outdent past siblings, move up, delete a branch, undo of Enter; deleting a branch of 500 items, undoing
// that, pasting such a branch), scrolling to the end and Shift+click selecting every row from the first
// to the last, in the outline's order and in a flat list, each timed from the command through the repaint
// it causes (the event loop runs until no event is left). Opening an outline of one long text (10 KB and
// 400 KB) is timed against opening 100,000 items; Backspace in the middle of one long text (2 MB) and its
// undo against the same in a text of 10 KB.
// Outlines of 1,000 and 100,000 items with varied nesting, text lengths, notes and dates. Each case at
// 100k also reports its ratio against the same case at 1k measured in the same run (counter "x1k"; the
// goal is <= 2, and <= 10 for Expand All and Collapse All), the same ratio of the main thread's CPU time
// ("cpu_x1k", steadier on a loaded machine) and the share of the grid the last round repainted
// ("painted"); every case checks that it did its work (the outline changed, or the view scrolled) and
// that the grid painted.
//
// This program needs the grid's library (tarvik_view, which brings Qt). Until the benchmark build links
// it, the grid's headers are not on the include path and the program measures nothing.

#if __has_include("OutlinerView.h")

#include "BenchSupport.h"
#include "AppSettings.h"
#include "CommandIds.h"
#include "DocTestAccess.h"
#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "RegistryStore.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kBranch = 10000;
// The large branch that is deleted, restored and pasted whole: 500 items from a quarter of the outline.
constexpr int kBigBranch = 500;

// The words of the benchmark outlines' texts.
const char* const kWords[] = {"plan", "review", "the", "quarterly", "budget", "call", "supplier", "about", "delivery",
                              "dates", "and", "draft", "notes", "for", "meeting", "with", "team"};

// An outline as people keep them: nesting up to five levels, texts from a word to a wrapping paragraph,
// notes on some items, start and due dates on others. Item 1 heads a branch of kBranch items (or a tenth
// of a smaller outline); with bigBranch, the top-level item at a quarter of the outline heads one of
// kBigBranch items. Seeded: every run lays out the same outline.
void Fill(COutline& outline, int count, bool bigBranch)
{
    std::mt19937 random(12345);
    outline.ReserveItems(count);
    const int branch = std::min(kBranch, count / 10);
    const int bigHead = bigBranch ? count / 4 : -1;
    const auto inBigBranch = [bigHead](int i) { return bigHead >= 0 && i > bigHead && i < bigHead + kBigBranch; };
    int level = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || i == 1 || i == 2 + branch || i == bigHead || (bigHead >= 0 && i == bigHead + kBigBranch))
            level = 0;
        else if (i == 2 || i == bigHead + 1)
            level = 1;
        else
            level = std::clamp(level + static_cast<int>(random() % 3) - 1, (i > 1 && i < 2 + branch) || inBigBranch(i) ? 1 : 0, 4);
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(static_cast<std::uint32_t>(level));
        std::string text = "item " + std::to_string(i);
        const int length = random() % 8 == 0 ? 40 : 2 + static_cast<int>(random() % 8);
        for (int w = 0; w < length; ++w)
            text += std::string(" ") + kWords[random() % std::size(kWords)];
        item->SetText(text);
        if (random() % 5 == 0)
            item->SetNote("a note of item " + std::to_string(i) + "\nwith a second line");
        if (random() % 3 == 0) {
            item->SetStartDate(COleDateTime(2026, 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28), 9, 0, 0));
            item->SetDueDate(COleDateTime(2027, 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28), 17, 0, 0));
        }
        outline.AppendItem(std::move(item));
    }
}

// Counts the grid's paint events, so a benchmark can check that a repaint was timed.
// Also adds up the painted area, which tells a repaint of the changed rows from one of the whole grid.
class PaintCounter : public QObject {
public:
    int paints = 0;
    double area = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += static_cast<double>(rect.width()) * rect.height();
        }
        return false;
    }
};

struct Grid {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
    PaintCounter counter;
    int count = 0;
    bool bigBranch = false;

    Grid(int items, bool withView, bool withBigBranch = false, bool flatList = false)
    {
        App();
        UseBenchOutlineFont();
        count = items;
        bigBranch = withBigBranch;
        Fill(DocState::Outline(doc), items, withBigBranch);
        // The gutter the range selection is clicked in.
        DocState::Outline(doc).showSelectionGutter = true;
        if (flatList) {
            // Every item, as a flat list sorted by text.
            CItemFilter filter;
            filter.name = "flat";
            filter.flat = true;
            filter.sortKey = kSortText;
            doc.SetActiveFilter(doc.AddFilter(filter), nullptr);
        }
        if (withView)
            MakeView();
    }
    ~Grid() { view.reset(); }

    void MakeView()
    {
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->show();
        view->OnInitialUpdate();
        view->OnActivateView(true);
        view->viewport()->installEventFilter(&counter);
        Settle();
    }
    static void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    // The edited item: one in the middle with an earlier sibling and children of its own.
    int EditedItem() const
    {
        for (int i = count / 2; i < count - 2; ++i) {
            const COutlineItem* item = doc.GetItem(i);
            if (item->GetLevel() >= 1 && doc.GetOutline().items.FindPrevSibling(i, false) >= 0 &&
                doc.GetItem(i + 1)->GetLevel() > item->GetLevel())
                return i;
        }
        return count / 2;
    }
    // The last child of its parent in the middle, with children of its own: its outdent changes levels
    // only, in place.
    int LastChildItem() const
    {
        for (int i = count / 2; i < count - 2; ++i)
            if (doc.GetItem(i)->GetLevel() >= 1 && doc.GetOutline().items.FindNextSibling(i, false) < 0 &&
                doc.GetItem(i + 1)->GetLevel() > doc.GetItem(i)->GetLevel())
                return i;
        return count / 2;
    }
    // A leaf in the middle: the item typed into most of the time.
    int LeafItem() const
    {
        for (int i = count / 2; i < count - 2; ++i)
            if (doc.GetItem(i)->GetLevel() >= 1 && doc.GetItem(i + 1)->GetLevel() <= doc.GetItem(i)->GetLevel())
                return i;
        return count / 2;
    }
    // A top-level item in the middle: a new item after it renumbers every top-level item below it.
    int TopLevelItem() const
    {
        for (int i = count / 2; i < count - 2; ++i)
            if (doc.GetItem(i)->GetLevel() == 0)
                return i;
        return count / 2;
    }
    // The head of the large branch (an outline filled with it).
    int BigBranchHead() const { return count / 4; }
    // Where the large branch is pasted: after the top-level item at three quarters of the outline, so that
    // the top-level items below it are numbered again.
    int PasteTarget() const
    {
        for (int i = count * 3 / 4; i < count - 2; ++i)
            if (doc.GetItem(i)->GetLevel() == 0)
                return i;
        return count * 3 / 4;
    }
};

// The outline a benchmark edits: as made, with the large branch, or shown as a flat list.
enum class GridKind { plain, bigBranch, flatList };

Grid& CachedGrid(int items, GridKind kind = GridKind::plain)
{
    // Kept to the end of the program: laying out 100k items once per benchmark would dominate the run.
    static std::map<std::pair<int, GridKind>, Grid*> grids;
    Grid*& grid = grids[{items, kind}];
    if (grid == nullptr)
        grid = new Grid(items, true, kind == GridKind::bigBranch, kind == GridKind::flatList);
    return *grid;
}

// What an edit is checked against: the outline just before it.
struct Before {
    int count = 0;
    int current = 0;
    std::uint32_t level = 0;
    std::string text;
};

// One edit: set up (untimed), the timed command, a check that it did its work, and the way back (untimed).
struct Edit {
    void (*prepare)(Grid&);
    void (*run)(Grid&);
    bool (*changed)(const Grid&, const Before&);
    void (*restore)(Grid&);
};

void Undo(Grid& grid) { grid.view->ExecuteCommand(Cmd::editUndo); }
void SelectEdited(Grid& grid) { grid.doc.SetCurrentItem(grid.EditedItem(), 0, nullptr); }
void SelectTopLevel(Grid& grid) { grid.doc.SetCurrentItem(grid.TopLevelItem(), 0, nullptr); }

const Edit kKeystroke{SelectEdited, [](Grid& g) { g.view->OnChar("x"); },
                      [](const Grid& g, const Before& b) { return g.doc.GetCurrentItem()->GetText() != b.text; },
                      [](Grid& g) { g.view->OnCommand(Cmd::backspace); }};
// A key press into a leaf, as the keyboard sends it, and a Backspace key press to take it back.
void PressKey(Grid& grid, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(grid.view.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(grid.view.get(), &release);
}
const Edit kLeafKeyPress{[](Grid& g) { g.doc.SetCurrentItem(g.LeafItem(), 0, nullptr); },
                         [](Grid& g) { PressKey(g, Qt::Key_X, QStringLiteral("x")); },
                         [](const Grid& g, const Before& b) { return g.doc.GetCurrentItem()->GetText() != b.text; },
                         [](Grid& g) { PressKey(g, Qt::Key_Backspace, QString()); }};
// Expand All from an outline collapsed to its top-level items, and Collapse All from one fully expanded.
const Edit kExpandAll{[](Grid& g) { g.view->ExecuteCommand(Cmd::collapseAll); },
                      [](Grid& g) { g.view->ExecuteCommand(Cmd::expandAll); },
                      [](const Grid& g, const Before&) { return g.doc.GetOutline().collapsedIds.empty(); },
                      [](Grid&) {}};
const Edit kCollapseAll{[](Grid& g) { g.view->ExecuteCommand(Cmd::expandAll); },
                        [](Grid& g) { g.view->ExecuteCommand(Cmd::collapseAll); },
                        [](const Grid& g, const Before&) { return !g.doc.GetOutline().collapsedIds.empty(); },
                        [](Grid& g) { g.view->ExecuteCommand(Cmd::expandAll); }};
const Edit kEnter{SelectEdited, [](Grid& g) { g.view->OnCommand(Cmd::newItem); },
                  [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count + 1; }, Undo};
const Edit kEnterTopLevel{SelectTopLevel, [](Grid& g) { g.view->OnCommand(Cmd::newItem); },
                          [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count + 1; }, Undo};
const Edit kIndent{SelectEdited, [](Grid& g) { g.view->ExecuteCommand(Cmd::indent); },
                   [](const Grid& g, const Before& b) { return g.doc.GetItem(b.current)->GetLevel() == b.level + 1; }, Undo};
// Outdent of a last child (its branch stays where it is, a level up) and its undo; outdent of an item with
// siblings after it, whose branch moves past them.
void SelectLastChild(Grid& grid) { grid.doc.SetCurrentItem(grid.LastChildItem(), 0, nullptr); }
bool OutdentedCurrent(const Grid& g, const Before& b)
{
    return g.doc.GetCurrentItem()->GetLevel() + 1 == b.level && g.doc.GetCurrentItem()->GetText() == b.text;
}
void Outdent(Grid& grid) { grid.view->ExecuteCommand(Cmd::outdent); }
const Edit kOutdent{SelectLastChild, Outdent, OutdentedCurrent, Undo};
const Edit kUndoOutdent{[](Grid& g) {
                            SelectLastChild(g);
                            Outdent(g);
                        },
                        Undo,
                        [](const Grid& g, const Before& b) {
                            return g.doc.GetCurrentItem()->GetLevel() == b.level + 1 && g.doc.GetCurrentItem()->GetText() == b.text;
                        },
                        [](Grid&) {}};
const Edit kOutdentPastSiblings{SelectEdited, Outdent, OutdentedCurrent, Undo};
const Edit kMoveUp{SelectEdited, [](Grid& g) { g.view->ExecuteCommand(Cmd::moveUp); },
                   [](const Grid& g, const Before& b) {
                       return g.doc.GetOutline().currentItem < b.current && g.doc.GetCurrentItem()->GetText() == b.text;
                   },
                   Undo};
const Edit kDeleteBranch{SelectEdited, [](Grid& g) { g.view->ExecuteCommand(Cmd::deleteBranch); },
                         [](const Grid& g, const Before& b) { return g.doc.GetItemCount() < b.count - 1; }, Undo};
// Scrolling from the top to the end of the outline: the rows there are found by their tops, with no edit.
const Edit kScrollToEnd{[](Grid&) {},
                        [](Grid& g) { g.view->verticalScrollBar()->setValue(g.view->verticalScrollBar()->maximum()); },
                        [](const Grid& g, const Before&) { return g.view->verticalScrollBar()->value() > 0; },
                        [](Grid& g) { g.view->verticalScrollBar()->setValue(0); }};
const Edit kUndoEnter{[](Grid& g) {
                          SelectEdited(g);
                          g.view->OnCommand(Cmd::newItem);
                      },
                      Undo, [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count - 1; },
                      [](Grid&) {}};

// A left click in the selection gutter of an item's first line, as the mouse sends it.
void ClickGutter(Grid& grid, int item, Qt::KeyboardModifiers modifiers)
{
    const COutlineLayout& layout = grid.view->GetLayout();
    const CGridColumns& columns = grid.view->GetColumns();
    const int column = columns.FindKind(ColumnKind::outline);
    const QPointF point(columns[static_cast<std::size_t>(column)].left + 5 - grid.view->ScrollX(),
                        layout.LineTop(layout.FirstLineOfItem(item)) - grid.view->ScrollY() + grid.view->GetLineHeight() / 2);
    const QPointF global = grid.view->viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(grid.view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(grid.view->viewport(), &release);
}
int FirstRowItem(const Grid& grid) { return static_cast<int>(grid.view->GetLayout().rows.Guessed(0).item); }
int LastRowItem(const Grid& grid)
{
    const CLayoutRows& rows = grid.view->GetLayout().rows;
    return static_cast<int>(rows.Guessed(rows.size() - 1).item);
}
// From the first row, current at the top, to the last, Shift+clicked in the gutter at the end of the list.
const Edit kSelectAllRows{[](Grid& g) {
                              g.doc.ClearSelection(nullptr);
                              g.view->verticalScrollBar()->setValue(0);
                              g.doc.SetCurrentItem(FirstRowItem(g), 0, nullptr);
                              g.view->verticalScrollBar()->setValue(g.view->verticalScrollBar()->maximum());
                          },
                          [](Grid& g) { ClickGutter(g, LastRowItem(g), Qt::ShiftModifier); },
                          [](const Grid& g, const Before&) { return g.doc.GetSelection().size() == g.view->GetLayout().rows.size(); },
                          [](Grid& g) {
                              g.doc.ClearSelection(nullptr);
                              g.view->verticalScrollBar()->setValue(0);
                          }};
// The rows that still hold a guess of their height.
std::size_t GuessedRows(const Grid& grid)
{
    std::size_t guessed = 0;
    for (const LayoutRow& row : grid.view->GetLayout().rows)
        guessed += row.estimated ? 1 : 0;
    return guessed;
}

void SelectBigBranch(Grid& grid) { grid.doc.SetCurrentItem(grid.BigBranchHead(), 0, nullptr); }
const Edit kDeleteBigBranch{SelectBigBranch, [](Grid& g) { g.view->ExecuteCommand(Cmd::deleteBranch); },
                            [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count - kBigBranch; },
                            Undo};
const Edit kUndoDeleteBigBranch{[](Grid& g) {
                                    SelectBigBranch(g);
                                    g.view->ExecuteCommand(Cmd::deleteBranch);
                                },
                                Undo,
                                [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count + kBigBranch; },
                                [](Grid&) {}};
const Edit kPasteBigBranch{[](Grid& g) {
                               SelectBigBranch(g);
                               g.view->ExecuteCommand(Cmd::copyBranch);
                               g.doc.SetCurrentItem(g.PasteTarget(), 0, nullptr);
                           },
                           [](Grid& g) { g.view->ExecuteCommand(Cmd::pasteBranch); },
                           [](const Grid& g, const Before& b) { return g.doc.GetItemCount() == b.count + kBigBranch; },
                           Undo};

// Times one edit on the grid through its repaint; false when the edit did nothing or nothing was painted.
// The main thread's CPU time: on a loaded machine it tells the work apart from the waits.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool TimeEdit(Grid& grid, const Edit& edit, double& seconds, double* painted = nullptr, double* cpu = nullptr)
{
    const int initial = grid.doc.GetItemCount();
    edit.prepare(grid);
    Grid::Settle();
    const Before before{grid.doc.GetItemCount(), grid.doc.GetOutline().currentItem,
                        grid.doc.GetCurrentItem()->GetLevel(), grid.doc.GetCurrentItem()->GetText()};
    const int paints = grid.counter.paints;
    const double area = grid.counter.area;
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    edit.run(grid);
    Grid::Settle();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpu != nullptr)
        *cpu = ThreadCpuSeconds() - cpuStart;
    if (painted != nullptr)
        *painted = grid.counter.area - area;
    const bool ok = edit.changed(grid, before) && grid.counter.paints > paints;
    edit.restore(grid);
    Grid::Settle();
    // The way back must restore the outline, or later rounds would time something else.
    return ok && grid.doc.GetItemCount() == initial;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The edit timed once a round in the grid, through its repaint; with a baseline grid, the same edit's
// median there in this run gives the ratios named ratio and "cpu_" ratio.
void TimeEditRounds(benchmark::State& state, Grid& grid, const Edit& edit, double* painted, Grid* baselineGrid,
                    const std::string& ratio)
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (auto _ : state) {
        double seconds = 0;
        double cpu = 0;
        if (!TimeEdit(grid, edit, seconds, painted, &cpu)) {
            state.SkipWithError("the edit changed nothing or did not repaint");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        cpuTimes.push_back(cpu);
    }
    state.counters["median_ms"] = Median(times) * 1000;
    state.counters["cpu_ms"] = Median(cpuTimes) * 1000;
    if (baselineGrid == nullptr)
        return;
    std::vector<double> baseline;
    std::vector<double> cpuBaseline;
    for (int i = 0; i < 15; ++i) {
        double seconds = 0;
        double cpu = 0;
        if (TimeEdit(*baselineGrid, edit, seconds, nullptr, &cpu)) {
            baseline.push_back(seconds);
            cpuBaseline.push_back(cpu);
        }
    }
    if (const double base = Median(baseline); base > 0)
        state.counters[ratio] = Median(times) / base;
    if (const double cpuBase = Median(cpuBaseline); cpuBase > 0)
        state.counters["cpu_" + ratio] = Median(cpuTimes) / cpuBase;
}

void RunEdit(benchmark::State& state, const Edit& edit, GridKind kind = GridKind::plain)
{
    const int items = static_cast<int>(state.range(0));
    Grid& grid = CachedGrid(items, kind);
    double painted = 0;
    // The baseline: the same edit on the 1k outline.
    TimeEditRounds(state, grid, edit, &painted, items > 1000 ? &CachedGrid(1000, kind) : nullptr, "x1k");
    // The share of the grid the last round repainted.
    state.counters["painted"] = painted / (static_cast<double>(grid.view->viewport()->width()) * grid.view->viewport()->height());
}

void BM_Keystroke(benchmark::State& state) { RunEdit(state, kKeystroke); }
void BM_LeafKeyPress(benchmark::State& state) { RunEdit(state, kLeafKeyPress); }
void BM_ExpandAll(benchmark::State& state) { RunEdit(state, kExpandAll); }
void BM_CollapseAll(benchmark::State& state) { RunEdit(state, kCollapseAll); }
void BM_Enter(benchmark::State& state) { RunEdit(state, kEnter); }
void BM_EnterTopLevel(benchmark::State& state) { RunEdit(state, kEnterTopLevel); }
void BM_Indent(benchmark::State& state) { RunEdit(state, kIndent); }
void BM_MoveUp(benchmark::State& state) { RunEdit(state, kMoveUp); }
void BM_DeleteBranch(benchmark::State& state) { RunEdit(state, kDeleteBranch); }
void BM_UndoEnter(benchmark::State& state) { RunEdit(state, kUndoEnter); }
void BM_ScrollToEnd(benchmark::State& state) { RunEdit(state, kScrollToEnd); }
void BM_Outdent(benchmark::State& state) { RunEdit(state, kOutdent); }
void BM_UndoOutdent(benchmark::State& state) { RunEdit(state, kUndoOutdent); }
void BM_OutdentPastSiblings(benchmark::State& state) { RunEdit(state, kOutdentPastSiblings); }
void BM_DeleteBigBranch(benchmark::State& state) { RunEdit(state, kDeleteBigBranch, GridKind::bigBranch); }
void BM_UndoDeleteBigBranch(benchmark::State& state) { RunEdit(state, kUndoDeleteBigBranch, GridKind::bigBranch); }
void BM_PasteBigBranch(benchmark::State& state) { RunEdit(state, kPasteBigBranch, GridKind::bigBranch); }
void BM_SelectAllRowsInOrder(benchmark::State& state) { RunEdit(state, kSelectAllRows); }
// The same range selection in a flat list. Besides the ratio against 1k it reports the ratio against the
// selection in the outline's order at the same size ("x_order", the goal is <= 2) and how many rows the
// click wrapped ("wrapped": only the rows it shows).
void BM_SelectAllRowsFlatList(benchmark::State& state)
{
    RunEdit(state, kSelectAllRows, GridKind::flatList);
    if (state.error_occurred())
        return;
    const int items = static_cast<int>(state.range(0));
    Grid& flat = CachedGrid(items, GridKind::flatList);
    Grid& inOrder = CachedGrid(items);
    std::vector<double> flatTimes;
    std::vector<double> orderTimes;
    for (int i = 0; i < 9; ++i) {
        double seconds = 0;
        if (TimeEdit(flat, kSelectAllRows, seconds))
            flatTimes.push_back(seconds);
        if (TimeEdit(inOrder, kSelectAllRows, seconds))
            orderTimes.push_back(seconds);
    }
    if (const double order = Median(orderTimes); order > 0)
        state.counters["x_order"] = Median(flatTimes) / order;
    // One more round, counting the rows it wrapped.
    kSelectAllRows.prepare(flat);
    Grid::Settle();
    const std::size_t before = GuessedRows(flat);
    kSelectAllRows.run(flat);
    Grid::Settle();
    state.counters["wrapped"] = static_cast<double>(before - GuessedRows(flat));
    kSelectAllRows.restore(flat);
    Grid::Settle();
}

#define GRID_EDIT(name) BENCHMARK(name)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)
GRID_EDIT(BM_Keystroke);
GRID_EDIT(BM_LeafKeyPress);
GRID_EDIT(BM_ExpandAll);
GRID_EDIT(BM_CollapseAll);
GRID_EDIT(BM_Enter);
GRID_EDIT(BM_EnterTopLevel);
GRID_EDIT(BM_Indent);
GRID_EDIT(BM_Outdent);
GRID_EDIT(BM_UndoOutdent);
GRID_EDIT(BM_OutdentPastSiblings);
GRID_EDIT(BM_MoveUp);
GRID_EDIT(BM_DeleteBranch);
GRID_EDIT(BM_UndoEnter);
GRID_EDIT(BM_ScrollToEnd);
GRID_EDIT(BM_DeleteBigBranch);
GRID_EDIT(BM_UndoDeleteBigBranch);
GRID_EDIT(BM_PasteBigBranch);
GRID_EDIT(BM_SelectAllRowsInOrder);
GRID_EDIT(BM_SelectAllRowsFlatList);

void BM_FirstLayoutAndPaint(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        grid.MakeView();
        state.PauseTiming();
        grid.view.reset();
        Grid::Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutAndPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time from making the view to its first paint.
double OpenSeconds(Grid& grid)
{
    const auto start = std::chrono::steady_clock::now();
    grid.MakeView();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    grid.view.reset();
    Grid::Settle();
    return seconds;
}

// The grid's one item: a text of that many bytes of words.
void AddLongTextItem(Grid& grid, std::size_t bytes)
{
    std::mt19937 random(12345);
    std::string text;
    while (text.size() < bytes)
        text += std::string(kWords[random() % std::size(kWords)]) + " ";
    text.resize(bytes);
    auto item = std::make_unique<COutlineItem>();
    item->SetId(1);
    item->SetText(text);
    DocState::Outline(grid.doc).AppendItem(std::move(item));
    grid.count = 1;
}

// An outline of one item whose text is that many bytes of words, opened: its first layout and paint. The
// counter "x100k" is its time against opening 100,000 ordinary items in the same run (the goal is <= 1).
void BM_OpenLongText(benchmark::State& state)
{
    Grid grid(0, false);
    AddLongTextItem(grid, static_cast<std::size_t>(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = OpenSeconds(grid);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    Grid many(100000, false);
    std::vector<double> baseline;
    for (int i = 0; i < 5; ++i)
        baseline.push_back(OpenSeconds(many));
    state.counters["median_ms"] = Median(times) * 1000;
    state.counters["x100k"] = Median(times) / Median(baseline);
}
BENCHMARK(BM_OpenLongText)->Arg(10000)->Arg(400000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// An outline of one item holding that many bytes of words, shown, with the caret in the middle of the text.
Grid& LongTextGrid(std::size_t bytes)
{
    static std::map<std::size_t, Grid*> grids;
    Grid*& grid = grids[bytes];
    if (grid != nullptr)
        return *grid;
    grid = new Grid(0, false);
    AddLongTextItem(*grid, bytes);
    grid->MakeView();
    return *grid;
}
void CaretToMiddle(Grid& grid) { grid.doc.SetCurrentItem(0, static_cast<int>(grid.doc.GetItem(0)->GetText().size() / 2), nullptr); }
// Backspace as a key press in the middle of the long text; its undo puts the character back.
const Edit kBackspaceInLongText{CaretToMiddle, [](Grid& g) { PressKey(g, Qt::Key_Backspace, QString()); },
                                [](const Grid& g, const Before& b) { return g.doc.GetCurrentItem()->GetText().size() + 1 == b.text.size(); },
                                Undo};
// The same undo timed: the character typed back in.
const Edit kUndoBackspaceInLongText{[](Grid& g) {
                                        CaretToMiddle(g);
                                        PressKey(g, Qt::Key_Backspace, QString());
                                    },
                                    Undo,
                                    [](const Grid& g, const Before& b) { return g.doc.GetCurrentItem()->GetText().size() == b.text.size() + 1; },
                                    [](Grid&) {}};

// An edit in one long text (10 KB and 2 MB) through its repaint. Besides the time it reports the ratio
// against the same edit in the 10 KB text in this run ("x10k"; the goal is <= 2 at 2 MB, and under 16 ms).
void RunLongTextEdit(benchmark::State& state, const Edit& edit)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    TimeEditRounds(state, LongTextGrid(bytes), edit, nullptr, bytes > 10000 ? &LongTextGrid(10000) : nullptr, "x10k");
}
void BM_BackspaceInLongText(benchmark::State& state) { RunLongTextEdit(state, kBackspaceInLongText); }
void BM_UndoBackspaceInLongText(benchmark::State& state) { RunLongTextEdit(state, kUndoBackspaceInLongText); }
BENCHMARK(BM_BackspaceInLongText)->Arg(10000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_UndoBackspaceInLongText)->Arg(10000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_CollapseExpandBranch(benchmark::State& state)
{
    Grid& grid = CachedGrid(100000);
    const COutlineItem* head = grid.doc.GetItem(1);
    bool collapse = true;
    for (auto _ : state) {
        grid.doc.SetItemCollapsed(head, collapse);
        Grid::Settle();
        collapse = !collapse;
    }
}
BENCHMARK(BM_CollapseExpandBranch)->Unit(benchmark::kMillisecond);

}  // namespace

#else

#include <benchmark/benchmark.h>

namespace {

void BM_GridNotLinked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_GridNotLinked);

}  // namespace

#endif
