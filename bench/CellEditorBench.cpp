// The grid's in-place cells and context menus, offscreen: a press that opens the priority list of an item
// in the middle of the outline, a choice and the commit (events processed, so the repaint is counted), on
// 1,000 and 100,000 items; and the keywords context menu with 4,000 keywords in the user's database.

#include "BenchSupport.h"
#include "CellEditors.h"
#include "DocTestAccess.h"
#include "Keywords.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "RegistryStore.h"
#include "TaskOutline.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// A shown grid view over an outline of count items, with its own registry store and keyword
// database. The members are declared in order of dependence: scope needs store, and view works on
// doc and holds a pointer to keywords.
struct Grid {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    CKeywordDb keywords;
    std::unique_ptr<COutlinerView> view;

    explicit Grid(int count)
    {
        // Qt needs the application object before the first widget is made.
        App();
        UseBenchOutlineFont();
        FillTaskOutline(DocState::Outline(doc), count, true);
        COutlineColumns columns;
        columns.SetColumn(0, ColumnKind::outline, 300);
        columns.SetColumn(1, ColumnKind::dueDate, 90);
        columns.SetColumn(2, ColumnKind::priority, 40);
        columns.SetColumn(3, ColumnKind::category, 90);
        columns.SetColumn(4, ColumnKind::keywords, 120);
        DocState::Outline(doc).viewDefs.GetCurrentView().columns = columns;
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->show();
        view->OnInitialUpdate();
        view->OnActivateView(true);
        view->SetIconSources(nullptr, &keywords);
        doc.SetCurrentItem(count / 2, 0, nullptr);
        // Handles the events left from the setup, so that the first timed iteration does not pay
        // for them.
        QCoreApplication::processEvents();
    }
    // The view goes while the document and keywords it works on still exist.
    ~Grid() { view.reset(); }

    QPoint Cell(int item, int kind) const
    {
        // The column is looked up by kind, so the point does not depend on the column order. A
        // cell with left 390 and width 40 gives x = 410.
        const CGridRect cell = view->CellRect(item, view->GetColumns().FindKind(kind));
        return {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2};
    }
};

void BM_OpenAndCommitCell(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    const int item = static_cast<int>(state.range(0)) / 2;
    int priority = 0;
    for (auto _ : state) {
        grid.view->OnLButtonDown(grid.Cell(item, ColumnKind::priority), Qt::NoModifier);
        QCoreApplication::processEvents();
        // Reports an error if the press opened nothing, so that no meaningless time is recorded.
        if (grid.view->GetEditMode() != EditMode::priorityList)
            state.SkipWithError("the priority list did not open");
        // Runs 1, 2, 3, 4, 5, 0 and round again, so each choice differs from the one before.
        priority = (priority + 1) % 6;
        // Emitting the signal runs the connected slots as a user's choice would, without a popup.
        emit grid.view->GetCellEditors().priority->activated(priority);
        grid.view->CommitCell();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenAndCommitCell)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KeywordsContextMenu(benchmark::State& state)
{
    Grid grid(1000);
    CCategoryList groups;
    // Names run against the slots, from "Group 15" in slot 0 to "Group 0" in slot 15, so slot
    // order is not name order.
    for (int slot = 0; slot < 16; ++slot)
        groups.SetName(slot, "Group " + std::to_string(15 - slot), false);
    grid.keywords.SetCategories(groups);
    // k % 16 spreads the keywords evenly, 250 to each group.
    for (int k = 0; k < 4000; ++k)
        grid.keywords.InsertSorted(CKeywordRec("keyword " + std::to_string(k), static_cast<std::uint16_t>(k % 16), -1));
    // These three fall in different groups: slots 7, 11 and 15.
    grid.doc.GetItem(500)->SetKeywords("keyword 7|keyword 123|keyword 3999");
    // The hit is filled in by hand, so no mouse handling is timed; column and line are asked of
    // the view because they depend on its layout.
    CGridHit hit;
    hit.item = 500;
    hit.kind = ColumnKind::keywords;
    hit.column = grid.view->GetColumns().FindKind(ColumnKind::keywords);
    hit.zone = HitZone::firstLine;
    hit.line = grid.view->GetLayout().FirstLineOfItem(500);
    hit.firstLineOfRow = true;
    for (auto _ : state) {
        // The menu is built but never shown, and its deletion at the end of each iteration is part
        // of the measured time.
        std::unique_ptr<QMenu> menu(grid.view->BuildContextMenu(hit));
        benchmark::DoNotOptimize(menu.get());
    }
}
BENCHMARK(BM_KeywordsContextMenu)->Unit(benchmark::kMillisecond);

}  // namespace
