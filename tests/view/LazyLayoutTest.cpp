// The lazy layout, which wraps rows only as they are read, against an eager layout built from scratch
// after every step: rows once wrapped, the positions of rows with every row above them wrapped, hit
// tests in a window of wrapped rows, and everything once every row is wrapped. And in the grid: the row
// at the top of the window keeps its place as the rows above it are wrapped, and Page Down reaches the
// end of an outline whose rows were guessed.

#include "CommandIds.h"
#include "GridColumns.h"
#include "ItemFilter.h"
#include "support/DocTestAccess.h"
#include "OutlineLayout.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "TextMeasurer.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace lazylayout {

// The first difference between the lazy layout and the eager one, or an empty string.
std::string Difference(const COutlineLayout& lazy, const COutlineLayout& eager)
{
    std::ostringstream out;
    if (lazy.rows.size() != eager.rows.size()) {
        out << "rows " << lazy.rows.size() << " against " << eager.rows.size();
        return out.str();
    }
    if (lazy.itemMap.size() != eager.itemMap.size())
        return "item map sizes differ";
    for (std::size_t i = 0; i < lazy.itemMap.size(); ++i)
        if ((lazy.itemMap[i] >= 0 ? lazy.itemMap[i] : -1) != (eager.itemMap[i] >= 0 ? eager.itemMap[i] : -1)) {
            out << "item map at " << i;
            return out.str();
        }
    bool allAboveWrapped = true;
    std::int64_t height = 0;
    std::int64_t lines = 0;
    for (std::size_t r = 0; r < lazy.rows.size(); ++r) {
        const LayoutRow& l = lazy.rows.Guessed(r);
        const LayoutRow& e = eager.rows.Guessed(r);
        out << "row " << r << " (item " << e.item << "): ";
        if (l.item != e.item || l.numberAtLevel != e.numberAtLevel || l.numberChars != e.numberChars ||
            l.numberParts != e.numberParts || l.level != e.level)
            return out.str() + "item, number or level";
        if (!l.estimated && (l.lines != e.lines || l.lineCount != e.lineCount || l.height != e.height))
            return out.str() + "wrapped lines";
        if (l.estimated && (!l.lines.empty() || l.lineCount == 0 || l.height <= 0))
            return out.str() + "a guess without a line";
        if (allAboveWrapped && (lazy.RowTop(r) != eager.RowTop(r) || lazy.RowFirstLine(r) != eager.RowFirstLine(r)))
            return out.str() + "top or first line";
        allAboveWrapped = allAboveWrapped && !l.estimated;
        height += l.height;
        lines += l.lineCount;
        out.str("");
    }
    if (height != lazy.Height() || lines != lazy.lineCount || height != lazy.rows.TotalHeight())
        return "the totals do not add up the rows";
    if (!lazy.rows.empty() && lazy.rows.Guessed(lazy.rows.size() - 1).estimated)
        return "the last row is a guess";
    if (allAboveWrapped && (lazy.Height() != eager.Height() || lazy.lineCount != eager.lineCount))
        return "totals once every row is wrapped";
    return {};
}

// Points in the window [top, top + height) of a lazy layout wrapped there hit the row and the line the
// eager layout has at the same place in that row.
std::string HitDifference(const COutlineLayout& lazy, const COutlineLayout& eager, int top, int height, std::mt19937& random)
{
    std::ostringstream out;
    for (int k = 0; k < 8; ++k) {
        const int y = top + static_cast<int>(random() % static_cast<unsigned>(std::max(height, 1)));
        if (y >= lazy.Height())
            continue;
        const int line = lazy.LineAtY(y, true);
        const int r = lazy.RowAtLine(line);
        out << "y " << y << " line " << line << " row " << r << ": ";
        if (r < 0)
            return out.str() + "no row";
        const auto index = static_cast<std::size_t>(r);
        const LayoutRow& row = lazy.rows.Guessed(index);
        if (row.estimated || y < lazy.RowTop(index) || y >= lazy.RowTop(index) + row.height)
            return out.str() + "not the wrapped row that holds y";
        const int eagerLine = eager.LineAtY(eager.RowTop(index) + (y - lazy.RowTop(index)), true);
        if (eager.RowAtLine(eagerLine) != r ||
            eagerLine - static_cast<int>(eager.RowFirstLine(index)) != line - static_cast<int>(lazy.RowFirstLine(index)))
            return out.str() + "another line than the eager layout's";
        out.str("");
    }
    // Every row of the window is wrapped.
    for (std::size_t r = lazy.rows.FindTop(top); r < lazy.rows.size() && lazy.RowTop(r) < top + height; ++r)
        if (lazy.rows.Guessed(r).estimated)
            return "a row in the window is a guess";
    return {};
}

TEST(LazyLayoutTest, RandomStepsMatchAnEagerLayout)
{
    TestApp();
    const unsigned seed = LayoutSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LAYOUT_SEED replays it)");
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const CSmallLayoutBlocks blocks(static_cast<std::size_t>(2 + pick(6)));

    COutline outline;
    outline.showSelectionGutter = false;
    CFixedWidthMeasurer measurer{kCharWidth, kLineHeight};
    CFixedWidthMeasurer notesMeasurer{8, 12};
    CLayoutContext context;
    context.measurer = &measurer;
    context.notesMeasurer = &notesMeasurer;
    context.metrics = {kLineHeight, kCharWidth, false};
    const bool notes = pick(2) == 0;
    if (pick(2) == 0) {
        // Numbers, whose widths move the text.
        for (std::uint8_t& style : outline.numberingStyles)
            style = 1;
        outline.fullNumberTo = static_cast<std::uint32_t>(pick(4));
    }
    const char* const texts[] = {"a", "", "a longer item text that wraps over more than one line of a narrow column",
                                 "two\r\nlines", "see http://example.com/x and more words after the link", "word"};
    std::uint32_t nextId = 1;
    const auto makeItem = [&](int level) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(nextId++);
        item->SetLevel(static_cast<std::uint32_t>(level));
        item->SetText(texts[pick(6)]);
        if (pick(4) == 0)
            item->SetNote(pick(2) == 0 ? "a note" : "a note long enough to wrap over more than one line of it");
        return item;
    };
    int level = 0;
    for (int i = 0; i < 80; ++i) {
        level = i == 0 ? 0 : std::max(0, std::min(level + pick(3) - 1, 4));
        outline.AppendItem(makeItem(level));
    }

    COutlineLayout lazy;
    lazy.lazy = true;
    lazy.layOutNotes = notes;
    int width = 300;
    lazy.RebuildLayout(outline, context, width);

    for (int step = 0; step < 150; ++step) {
        const int count = outline.GetItemCount();
        const int at = pick(count);
        std::string what;
        int windowTop = -1;
        int windowHeight = 0;
        switch (pick(8)) {
        case 0: {
            what = "collapse toggle at " + std::to_string(at);
            const bool collapse = !outline.IsCollapsedAt(at);
            outline.SetCollapsed(*outline.GetItem(at), collapse);
            const bool done = collapse ? lazy.CollapseItem(outline, at) : lazy.ExpandItem(outline, context, at);
            if (!done)
                lazy.RebuildLayout(outline, context, width);
            break;
        }
        case 1: {
            const bool collapse = pick(2) == 0;
            what = collapse ? "collapse all" : "expand all";
            for (int i = 0; i < count; ++i)
                if (outline.items.HasChildren(i))
                    outline.SetCollapsed(*outline.GetItem(i), collapse);
            lazy.RebuildLayout(outline, context, width);
            break;
        }
        case 2:
            what = "edit text at " + std::to_string(at);
            outline.GetItem(at)->SetText(texts[pick(6)]);
            lazy.RelayoutItem(outline, context, at, width);
            break;
        case 3:
            width = 50 + pick(500);
            what = "width " + std::to_string(width);
            lazy.RebuildLayout(outline, context, width);
            break;
        case 4:
        case 5:
            windowTop = pick(static_cast<int>(std::max<std::int64_t>(lazy.Height(), 1)));
            windowHeight = 20 + pick(200);
            what = "window at " + std::to_string(windowTop) + " of " + std::to_string(windowHeight);
            {
                const std::size_t anchor = lazy.rows.FindTop(windowTop);
                const int anchorTop = lazy.RowTop(anchor);
                const int moved = lazy.MeasureAround(windowTop, windowHeight, windowHeight);
                ASSERT_EQ(lazy.RowTop(anchor) - anchorTop, moved) << what;
                windowTop += moved;
            }
            break;
        case 6: {
            // A new leaf after the item at, at its level or one below.
            const int newLevel = static_cast<int>(outline.GetItem(at)->GetLevel()) + (outline.items.HasChildren(at) ? 1 : pick(2));
            what = "insert after " + std::to_string(at);
            outline.items.InsertItem(at + 1, makeItem(newLevel));
            if (!lazy.InsertItems(outline, context, at + 1, 1))
                lazy.RebuildLayout(outline, context, width);
            break;
        }
        default:
            if (count < 10 || outline.items.HasChildren(at) || at == 0)
                continue;
            what = "remove leaf " + std::to_string(at);
            outline.items.TakeItemAt(at);
            if (!lazy.FollowItemChange(outline, context))
                lazy.RebuildLayout(outline, context, width);
            break;
        }
        COutlineLayout eager;
        eager.layOutNotes = notes;
        eager.RebuildLayout(outline, context, width);
        const std::string difference = Difference(lazy, eager);
        ASSERT_EQ(difference, "") << "step " << step << ": " << what;
        if (windowTop >= 0) {
            const std::string hit = HitDifference(lazy, eager, windowTop, windowHeight, random);
            ASSERT_EQ(hit, "") << "step " << step << ": " << what;
        }
        if (pick(25) == 0) {
            lazy.MeasureAll();
            ASSERT_EQ(Difference(lazy, eager), "") << "step " << step << ": " << what << ", every row wrapped";
            ASSERT_EQ(lazy.Height(), eager.Height());
        }
    }
    lazy.MeasureAll();
    COutlineLayout eager;
    eager.layOutNotes = notes;
    eager.RebuildLayout(outline, context, width);
    ASSERT_EQ(Difference(lazy, eager), "");
    EXPECT_EQ(lazy.Height(), eager.Height());
    EXPECT_EQ(lazy.lineCount, eager.lineCount);
}

class LazyGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Items of three wrapped lines or one, in branches under every tenth item.
        for (int i = 0; i < 400; ++i)
            AddItem(DocState::Outline(doc),
                    i % 3 == 0 ? "an item with a text long enough to wrap over several lines in this narrow window"
                               : "item " + std::to_string(i),
                    i % 10 == 0 ? 0 : 1);
        view = ShowTestGrid(doc);
        view->resize(300, 240);
        QApplication::processEvents();
    }
    void TearDown() override { view.reset(); }
    // The same outline in a grid of the same size that wraps every row at once.
    void ShowEager(COutlinerView& eager)
    {
        eager.layout.lazy = false;
        eager.resize(view->size());
        eager.show();
        eager.OnInitialUpdate();
        QApplication::processEvents();
    }
    int TopOf(int item) const
    {
        return view->GetLayout().LineTop(view->GetLayout().FirstLineOfItem(item)) - view->ScrollY();
    }

    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

TEST_F(LazyGridTest, TheRowAtTheTopKeepsItsPlaceAsRowsAboveItAreWrapped)
{
    QScrollBar* vertical = view->verticalScrollBar();
    // Far down, among rows never wrapped: the row there stays where the scroll put it.
    const int target = vertical->maximum() * 2 / 3;
    const COutlineLayout& layout = view->GetLayout();
    const int item = layout.ItemAtLine(layout.LineAtY(target, true));
    const int offset = layout.LineTop(layout.FirstLineOfItem(item)) - target;
    vertical->setValue(target);
    QApplication::processEvents();
    EXPECT_EQ(TopOf(item), offset);
    // Scrolling up by a line moves it down by a line, the rows above it having been wrapped.
    const int step = vertical->singleStep();
    vertical->setValue(vertical->value() - step);
    QApplication::processEvents();
    EXPECT_EQ(TopOf(item), offset + step);
}

// Presses Page Down until two presses in a row move nothing (rows wrapped as they come into sight may
// lengthen the range after a press).
void PageDownToTheEnd(COutlinerView& grid)
{
    QScrollBar* vertical = grid.verticalScrollBar();
    for (int i = 0, still = 0; i < 400 && still < 2; ++i) {
        const int previous = vertical->value();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
        QApplication::processEvents();
        still = vertical->value() == previous ? still + 1 : 0;
    }
}

TEST_F(LazyGridTest, PageDownReachesTheEndOfTheOutlineAsAnEagerLayoutDoes)
{
    doc.SetCurrentItem(0, 0, nullptr);
    PageDownToTheEnd(*view);
    const int current = doc.GetOutline().currentItem;
    const int scroll = view->ScrollY();
    const int maximum = view->verticalScrollBar()->maximum();
    const int last = doc.GetItemCount() - 1;
    const auto topIn = [last](const COutlinerView& grid) {
        return grid.GetLayout().LineTop(grid.GetLayout().FirstLineOfItem(last)) - grid.ScrollY();
    };
    const int lastTop = topIn(*view);

    // The same outline in a grid that wraps every row at once (the document's current item is shared).
    COutlinerView eager(doc);
    ShowEager(eager);
    doc.SetCurrentItem(0, 0, nullptr);
    PageDownToTheEnd(eager);
    EXPECT_EQ(current, doc.GetOutline().currentItem);
    EXPECT_EQ(scroll, eager.ScrollY());
    EXPECT_EQ(maximum, eager.verticalScrollBar()->maximum());
    EXPECT_GT(scroll, 0);
    // The last row shows where it does in the eager grid.
    EXPECT_EQ(lastTop, topIn(eager));
}

TEST_F(LazyGridTest, ExpandAllShowsTheCurrentItemWhereAnEagerGridDoes)
{
    COutlinerView eager(doc);
    ShowEager(eager);
    view->ExecuteCommand(Cmd::collapseAll);
    QApplication::processEvents();
    // A top-level item far down, among rows never wrapped once all is expanded.
    const int item = 300;
    doc.SetCurrentItem(item, 0, nullptr);
    QApplication::processEvents();
    view->ExecuteCommand(Cmd::expandAll);
    QApplication::processEvents();
    const auto topIn = [item](const COutlinerView& grid) {
        return grid.GetLayout().LineTop(grid.GetLayout().FirstLineOfItem(item)) - grid.ScrollY();
    };
    EXPECT_EQ(topIn(*view), topIn(eager));
    EXPECT_GE(topIn(*view), 0);
    EXPECT_LT(topIn(*view), view->viewport()->height());
}

TEST_F(LazyGridTest, ShiftClickInAFlatListWrapsOnlyTheRowsItShows)
{
    CItemFilter flat;
    flat.name = "flat";
    flat.flat = true;
    flat.sortKey = kSortText;
    doc.SetActiveFilter(doc.AddFilter(flat), nullptr);
    QApplication::processEvents();
    const COutlineLayout& layout = view->GetLayout();
    const auto guessed = [&layout] {
        std::size_t rows = 0;
        for (const LayoutRow& row : layout.rows)
            rows += row.estimated ? 1 : 0;
        return rows;
    };
    const auto itemOfRow = [&layout](std::size_t r) { return static_cast<int>(layout.rows.Guessed(r).item); };
    const auto shiftClick = [&](int item) {
        const QPoint gutter(view->GetColumns()[static_cast<std::size_t>(view->GetColumns().FindKind(ColumnKind::outline))].left + 5,
                            layout.LineTop(layout.FirstLineOfItem(item)) - view->ScrollY() + view->GetLineHeight() / 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, gutter);
        QApplication::processEvents();
    };
    // The rows from the current item's to the clicked one, in the list's order (not the outline's).
    doc.SetCurrentItem(itemOfRow(3), 0, nullptr);
    shiftClick(itemOfRow(1));
    COutlineItemSet rows;
    for (std::size_t r = 1; r <= 3; ++r)
        rows.insert(doc.GetItem(itemOfRow(r))->GetId());
    EXPECT_EQ(doc.GetSelection(), rows);

    // From the first row to the last, Shift+clicked in the gutter at the end of the list.
    doc.SetCurrentItem(itemOfRow(0), 0, nullptr);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const std::size_t before = guessed();
    ASSERT_GT(before, layout.rows.size() / 2);
    shiftClick(itemOfRow(layout.rows.size() - 1));
    EXPECT_EQ(doc.GetSelection().size(), layout.rows.size());
    EXPECT_EQ(guessed(), before);
}

}  // namespace lazylayout
