// Columns that fit: the outline column gives up width so that every column fits the window (down to its
// floor) and takes it back up to the user's width, the horizontal scroll range ends a little right of
// the last column, and the user's own width is what the view stores.

#include "ColumnDelegate.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "support/DocTestAccess.h"
#include "UpdateHints.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CGridColumns MakeColumns(const std::vector<CGridColumn>& kindsAndWidths)
{
    CGridColumns columns;
    for (const CGridColumn& column : kindsAndWidths)
        columns.push_back(column);
    columns.Relayout();
    return columns;
}

TEST(GridColumnsFitTest, OutlineColumnGivesUpWidthDownToItsFloor)
{
    using namespace ColumnKind;
    struct Case {
        const char* name;
        std::vector<CGridColumn> columns;  // the outline column at its shown width
        int userWidth;
        int room;
        int expected;  // the outline column's width afterwards
    };
    const Case cases[] = {
        {"all fit", {{outline, 0, 300}, {priority, 0, 32}, {dueDate, 0, 80}}, 300, 693, 300},
        {"exactly fits", {{outline, 0, 581}, {priority, 0, 32}, {dueDate, 0, 80}}, 581, 693, 581},
        {"narrows for the others", {{outline, 0, 690}, {priority, 0, 32}, {dueDate, 0, 80}}, 690, 693, 581},
        {"not first", {{priority, 0, 32}, {outline, 0, 500}, {dueDate, 0, 80}}, 500, 400, 288},
        {"others leave less than the floor", {{outline, 0, 400}, {contact, 0, 300}, {keywords, 0, 200}}, 400, 693, 250},
        {"room gone", {{outline, 0, 400}}, 400, -50, 250},
        {"the user's own narrower width", {{outline, 0, 120}, {contact, 0, 600}}, 120, 693, 120},
        {"widens back to the user's width", {{outline, 0, 200}, {dueDate, 0, 80}}, 600, 993, 600},
        {"widens only as far as the room", {{outline, 0, 200}, {dueDate, 0, 80}}, 600, 500, 420},
    };
    for (const Case& c : cases) {
        CGridColumns columns = MakeColumns(c.columns);
        const int index = columns.FindKind(outline);
        const int before = columns[static_cast<std::size_t>(index)].width;
        EXPECT_EQ(columns.FitOutlineColumn(c.userWidth, c.room), before != c.expected) << c.name;
        EXPECT_EQ(columns[static_cast<std::size_t>(index)].width, c.expected) << c.name;
        // The others keep their widths and the edges follow.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (static_cast<int>(i) != index) {
                EXPECT_EQ(columns[i].width, c.columns[i].width) << c.name;
            }
            if (i > 0) {
                EXPECT_EQ(columns[i].left, columns[i - 1].Right()) << c.name;
            }
        }
    }
    CGridColumns none = MakeColumns({{ColumnKind::dueDate, 0, 900}});
    EXPECT_FALSE(none.FitOutlineColumn(300, 500));
    EXPECT_EQ(none[0].width, 900);
}

TEST(GridColumnsFitTest, ScaleToFitShrinksEveryColumnByOneFactor)
{
    using namespace ColumnKind;
    CGridColumns fits = MakeColumns({{outline, 0, 300}, {dueDate, 0, 80}});
    EXPECT_EQ(fits.ScaleToFit(380), 1.0);
    EXPECT_EQ(fits.TotalWidth(), 380);

    CGridColumns wide = MakeColumns({{outline, 0, 600}, {dueDate, 0, 200}, {contact, 0, 199}});
    const double factor = wide.ScaleToFit(800);
    EXPECT_NEAR(factor, 0.8, 0.001);
    EXPECT_LE(wide.TotalWidth(), 800);
    EXPECT_EQ(wide[0].width, 480);
    EXPECT_EQ(wide[1].width, 160);
    EXPECT_EQ(wide[2].left, 640);

    // The kept column keeps its width while the others can make room for it.
    CGridColumns kept = MakeColumns({{outline, 0, 250}, {dueDate, 0, 400}, {contact, 0, 350}});
    EXPECT_NEAR(kept.ScaleToFit(800, 0), 0.733, 0.001);
    EXPECT_EQ(kept[0].width, 250);
    EXPECT_LE(kept.TotalWidth(), 800);
    EXPECT_EQ(kept[1].width, 293);
    CGridColumns tooNarrow = MakeColumns({{outline, 0, 250}, {dueDate, 0, 400}});
    EXPECT_NEAR(tooNarrow.ScaleToFit(200, 0), 200.0 / 650, 0.001);
    EXPECT_LE(tooNarrow.TotalWidth(), 200);
}

class ColumnFitViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
    }
    // A shown grid over a few items with the columns (kind, stored width) in the window.
    COutlinerView& Open(const std::vector<CGridColumn>& kindsAndWidths, int windowWidth)
    {
        FillOutline(DocState::Outline(doc), {"Plan the garden beds along the south fence before the frost", "\tBuy seeds",
                                             "\tDig", "Paint the shed"});
        DocState::Outline(doc).currentItem = 0;
        SetStoredColumns(kindsAndWidths);
        view = std::make_unique<COutlinerView>(doc);
        view->resize(windowWidth, 300);
        view->show();
        view->OnInitialUpdate();
        return *view;
    }
    void SetStoredColumns(const std::vector<CGridColumn>& kindsAndWidths)
    {
        COutlineColumns columns;
        int i = 0;
        for (const CGridColumn& column : kindsAndWidths)
            columns.SetColumn(i++, column.kind, column.width);
        DocState::Outline(doc).viewDefs.GetCurrentView().columns = columns;
    }
    int OutlineWidth() const
    {
        const CGridColumns& columns = view->GetColumns();
        return columns[static_cast<std::size_t>(columns.FindKind(ColumnKind::outline))].width;
    }
    int StoredOutlineWidth()
    {
        const COutlineColumns& stored = DocState::Outline(doc).viewDefs.GetCurrentView().columns;
        for (int i = 0; i < stored.GetCount(); ++i)
            if (stored.GetColumnId(i) == ColumnKind::outline)
                return stored.GetColumnWidth(i);
        return -1;
    }
    // Every column shows without horizontal scrolling.
    void ExpectAllVisible(const char* what)
    {
        EXPECT_LE(view->GetColumns().TotalWidth() + 7, view->viewport()->width()) << what;
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << what;
    }

    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

TEST_F(ColumnFitViewTest, WindowSizesNarrowTheOutlineColumnAndWidenItBackToTheUsersWidth)
{
    using namespace ColumnKind;
    COutlinerView& grid = Open({{outline, 0, 500}, {priority, 0, 32}, {dueDate, 0, 80}, {category, 0, 80}}, 900);
    const int others = 32 + 80 + 80;
    struct Step {
        int windowWidth;
        bool fits;  // every column fits at some outline width
    };
    for (const Step& step : {Step{900, true}, Step{600, true}, Step{470, true}, Step{300, false}, Step{1200, true},
                             Step{700, true}}) {
        grid.resize(step.windowWidth, 300);
        const int room = grid.viewport()->width() - 7;
        EXPECT_EQ(OutlineWidth(), std::clamp(room - others, 250, 500)) << step.windowWidth;
        // The scroll range ends 7 pixels right of the last column.
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(),
                  std::max(0, grid.GetColumns().TotalWidth() + 7 - grid.viewport()->width()))
            << step.windowWidth;
        if (step.fits)
            ExpectAllVisible("fits");
        // The header shows the same widths, and the user's width is what the view stores.
        auto* header = grid.findChild<QHeaderView*>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->sectionSize(header->logicalIndex(0)), OutlineWidth()) << step.windowWidth;
        grid.StoreColumnLayout();
        EXPECT_EQ(StoredOutlineWidth(), 500) << step.windowWidth;
    }
    // The text follows the narrower column.
    grid.resize(470, 300);
    const std::uint32_t narrowLines = grid.GetLayout().lineCount;
    grid.resize(900, 300);
    EXPECT_LT(grid.GetLayout().lineCount, narrowLines);
}

TEST_F(ColumnFitViewTest, AddedColumnsAllShowWithoutScrolling)
{
    using namespace ColumnKind;
    // A new outline's column fills the window; then three columns come in through the views page.
    Open({{outline, 0, 795}}, 800);
    ExpectAllVisible("one column");
    SetStoredColumns({{outline, 0, 795}, {priority, 0, 32}, {category, 0, 50}, {dueDate, 0, 70}});
    doc.UpdateAllViews(nullptr, UpdateHint::viewsChanged, nullptr);
    ASSERT_EQ(view->GetColumns().size(), 4u);
    ExpectAllVisible("three added");
    // The outline column takes what the others leave (each as wide as its caption at least).
    EXPECT_EQ(view->GetColumns().TotalWidth() + 7, view->viewport()->width());
    // The last column's right edge is inside the window.
    EXPECT_LE(view->GetColumns().back().Right(), view->viewport()->width());
}

// No caption is cut inside its own column: a stored width narrower than its caption shows the caption's
// width, and a drag stops there.
TEST_F(ColumnFitViewTest, EveryColumnHoldsItsCaption)
{
    using namespace ColumnKind;
    std::vector<CGridColumn> all{{outline, 0, 300}};
    for (int kind = 0; kind < count; ++kind)
        if (kind != outline)
            all.push_back({kind, 0, 1});
    DocState::Outline(doc).customLabel = "Hours spent";
    COutlinerView& grid = Open(all, 900);
    auto* header = grid.findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->count(), count);
    const QFontMetrics metrics(header->font());
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const auto expectCaptionWhole = [&](const char* when) {
        for (int visual = 0; visual < count; ++visual) {
            const int kind = grid.GetColumns()[static_cast<std::size_t>(visual)].kind;
            const int logical = header->logicalIndex(visual);
            const QString caption = QString::fromStdString(GetColumnCaption(kind, doc.GetOutline()));
            // The kinds with a header image show a 16-pixel picture instead.
            const int needed = (GetColumnDelegate(kind).headerImage >= 0 ? 16 : metrics.horizontalAdvance(caption)) + margins;
            EXPECT_GE(header->sectionSize(logical), needed) << when << ": " << caption.toStdString();
            EXPECT_EQ(grid.GetColumns()[static_cast<std::size_t>(visual)].width, header->sectionSize(logical)) << when;
        }
    };
    expectCaptionWhole("stored 1 pixel wide");
    for (int visual = 1; visual < count; ++visual)
        header->resizeSection(header->logicalIndex(visual), 2);
    grid.OnHeaderResizeEnded();
    expectCaptionWhole("dragged to 2 pixels");
}

TEST_F(ColumnFitViewTest, UserResizesKeepTheirWidths)
{
    using namespace ColumnKind;
    COutlinerView& grid = Open({{outline, 0, 500}, {dueDate, 0, 80}, {contact, 0, 90}}, 600);
    auto* header = grid.findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    const int fitted = OutlineWidth();
    ASSERT_LT(fitted, 500);

    // Widening another column does not take the outline column's fitted width away for good, nor does
    // the outline column's 250-pixel floor apply to it.
    header->resizeSection(header->logicalIndex(2), 200);
    grid.OnHeaderResizeEnded();
    EXPECT_EQ(OutlineWidth(), fitted);
    EXPECT_EQ(StoredOutlineWidth(), 500);
    EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);  // the user's wide column: scroll to reach it

    // The user drags the outline column wider than the window: it stays so, and is stored.
    header->resizeSection(header->logicalIndex(0), 700);
    grid.OnHeaderResizeEnded();
    EXPECT_EQ(OutlineWidth(), 700);
    EXPECT_EQ(StoredOutlineWidth(), 700);
    // A second window on the outline fits the stored width to its own size.
    auto second = ShowTestGrid(doc);
    EXPECT_EQ(second->GetColumns()[0].width, second->viewport()->width() - 7 - 80 - 200);
    // Resizing the window fits again, from the user's new width.
    grid.resize(1200, 300);
    EXPECT_EQ(OutlineWidth(), 700);
    grid.resize(800, 300);
    EXPECT_EQ(OutlineWidth(), grid.viewport()->width() - 7 - 80 - 200);
    EXPECT_EQ(StoredOutlineWidth(), 700);
}

}  // namespace
