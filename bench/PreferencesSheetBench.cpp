// The outline preferences sheet on 1,000 and 100,000 items, offscreen, with the grid showing the outline:
// opening it on the General page (events processed, so it is drawn), and OK after a new numbering style
// for level 1 with the grid's renumber and repaint. The baseline is the document's own setter calls for
// the same change followed by the same repaint.

#include "BenchSupport.h"
#include "DocTestAccess.h"
#include "GeneralPropPage.h"
#include "OutlinePrefs.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PreferencesSheet.h"
#include "RegistryStore.h"
#include "TaskOutline.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

struct Grid {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;

    explicit Grid(int count)
    {
        App();
        UseBenchOutlineFont();
        FillTaskOutline(DocState::Outline(doc), count, false);
        view = std::make_unique<COutlinerView>(doc);
        view->resize(900, 700);
        view->show();
        view->OnInitialUpdate();
        view->OnActivateView(true);
        doc.SetCurrentItem(count / 2, 0, nullptr);
        QCoreApplication::processEvents();
    }
    ~Grid() { view.reset(); }
};

void BM_OpenPreferencesSheet(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CPreferencesSheet sheet(&grid.doc, CPreferencesSheet::kOutlineCaption, nullptr, 0);
        sheet.BeginModal();
        sheet.show();
        QCoreApplication::processEvents();
        sheet.EndModal(QDialog::Rejected);
    }
}
BENCHMARK(BM_OpenPreferencesSheet)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only OK and what follows it is timed; the sheet is opened outside the timing.
void BM_OkAfterNumberingChange(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    int style = 1;
    for (auto _ : state) {
        state.PauseTiming();
        CPreferencesSheet sheet(&grid.doc, CPreferencesSheet::kOutlineCaption, nullptr, 0);
        sheet.BeginModal();
        style = style == 1 ? 3 : 1;
        QComboBox* level1 = static_cast<CGeneralPropPage*>(sheet.GetActivePage())->levelCombos[0];
        level1->setCurrentIndex(style);
        emit level1->activated(style);
        state.ResumeTiming();
        sheet.OnOK();
        sheet.EndModal(sheet.result());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OkAfterNumberingChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the setters the General page calls, then the same repaint.
void BM_NumberingSetterCalls(benchmark::State& state)
{
    Grid grid(static_cast<int>(state.range(0)));
    int style = 1;
    for (auto _ : state) {
        style = style == 1 ? 3 : 1;
        {
            CUndoGroup group(grid.doc, 350);
            grid.doc.SetDisplayPrefs(OutlineDisplayPrefs::From(grid.doc.GetOutline()));
            OutlineNumberingFormat format = GetNumberingFormat(grid.doc.GetOutline());
            format[0] = static_cast<std::uint8_t>(style);
            grid.doc.SetNumberingFormat(format);
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_NumberingSetterCalls)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
