// A recorded paint of a small outline: cell texts, glyphs and colours per column; and the hit test over
// the same grid.

#include "GridHitTest.h"
#include "GridPainter.h"
#include "OutlineLayout.h"
#include "TextMeasurer.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class GridPainterTest : public ::testing::Test {
protected:
    GridPainterTest()
    {
        // Columns: Item, Outline, Priority, Start, Days Until Due, Custom, Status, Note, Linked, Category,
        // Created.
        COutlineColumns& view = outline.viewDefs.GetCurrentView().columns;
        const int kinds[][2] = {{9, 40}, {10, 400}, {5, 40}, {0, 120}, {12, 50}, {17, 80},
                                {3, 30}, {7, 30}, {8, 30}, {6, 80}, {11, 120}};
        int i = 0;
        for (const auto& kind : kinds)
            view.SetColumn(i++, kind[0], kind[1]);

        FillOutline(outline, {"Task one", "\tchild http://x.org end", "Todo", "Plain"});
        outline.items.GetCategories().SetName(1, "Work", false);
        COutlineItem& task = *outline.GetItem(0);
        task.SetType(kItemTask);
        task.SetPercentComplete(50);
        task.SetPriority(3);
        task.SetStartDate(COleDateTime(2024, 1, 10, 0, 0, 0));
        task.SetDueDate(COleDateTime(2024, 1, 20, 18, 0, 0));
        task.SetCustom1(150);
        task.SetNote("a note");
        task.SetLink(MakeLink(kLinkOutline, 7));
        task.SetCategory(1);
        COutlineItem& todo = *outline.GetItem(2);
        todo.SetType(kItemTodo);
        todo.SetPercentComplete(100);
        todo.SetDueDate(COleDateTime(2024, 1, 14, 23, 0, 0));
        outline.GetItem(1)->SetCreateDate(COleDateTime(2023, 5, 6, 7, 8, 9));

        colours.background1 = MakeColour(250, 250, 250);
        colours.background2 = MakeColour(230, 230, 230);
        state.metrics = {kLineHeight, kCharWidth, false};
        state.clientWidth = 1200;
        state.clientHeight = 200;
        state.currentItem = 1;
        state.today = COleDateTime(2024, 1, 15, 0, 0, 0);
    }

    void Lay()
    {
        columns.BuildFromView(outline);
        CLayoutContext context;
        context.measurer = &measurer;
        context.metrics = state.metrics;
        context.columnLeft = columns[1].left;
        layout.RebuildLayout(outline, context, columns[1].Right());
    }

    CRecordingSurface Paint()
    {
        Lay();
        CGridPainter painter(outline, selection, layout, columns, measurer, colours, state);
        CRecordingSurface surface;
        painter.Paint(surface);
        return surface;
    }

    // The texts drawn in a column on the line with that top: clipped to its cell, or starting inside it.
    std::vector<PaintCall> TextsInColumn(const CRecordingSurface& surface, int column, int top)
    {
        std::vector<PaintCall> found;
        const CGridColumn& c = columns[static_cast<std::size_t>(column)];
        for (const PaintCall& call : surface.Texts()) {
            const bool inside = call.rect.IsEmpty() ? call.x >= c.left && call.x < c.Right()
                                                    : call.rect.left == c.left + 1 && call.rect.right == c.Right() - 1;
            if (call.y == top && inside)
                found.push_back(call);
        }
        return found;
    }
    std::string TextInColumn(const CRecordingSurface& surface, int column, int top)
    {
        std::string text;
        for (const PaintCall& call : TextsInColumn(surface, column, top))
            text += call.text;
        return text;
    }
    std::vector<int> GlyphsInColumn(const CRecordingSurface& surface, int column, int top)
    {
        std::vector<int> codes;
        const CGridColumn& c = columns[static_cast<std::size_t>(column)];
        for (const PaintCall& call : surface.Glyphs())
            if (call.x >= c.left && call.x < c.Right() && call.y >= top && call.y < top + kLineHeight)
                codes.push_back(call.code);
        return codes;
    }
    static std::string Date(const COleDateTime& date)
    {
        std::string text;
        FormatItemDate(date, text, "--   ");
        return text;
    }

    COutline outline;
    COutlineItemSet selection;
    CGridColumns columns;
    CFixedWidthMeasurer measurer{kCharWidth, kLineHeight};
    COutlineLayout layout;
    CGridColours colours;
    CGridPaintState state;
};

TEST_F(GridPainterTest, CellTextsPerColumn)
{
    const CRecordingSurface surface = Paint();
    const int row0 = 0;
    const int row1 = kLineHeight;  // the child fits one line
    const int row2 = 2 * kLineHeight;
    const int row3 = 3 * kLineHeight;

    struct CellCase {
        int column;
        int top;
        std::string text;
    };
    const CellCase cases[] = {
        {0, row0, "1"}, {0, row2, "3"},
        {2, row0, "3"}, {2, row1, ""},                                        // priority 0 shows nothing
        {3, row0, Date(COleDateTime(2024, 1, 10, 0, 0, 0))}, {3, row2, "--   "},  // a to-do without a start date
        {3, row1, ""},                                                        // a simple item has no dates
        {4, row0, "5"},                                                       // whole days, whatever the due time
        {4, row2, "-1"},                                                      // one day late
        {4, row3, ""},
        {5, row0, "1.5"},
        {9, row0, "Work"}, {9, row1, "Unfiled"},
        {10, row1, Date(COleDateTime(2023, 5, 6, 7, 8, 9))},                  // created: every item
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(TextInColumn(surface, c.column, c.top), c.text) << "column " << c.column << " top " << c.top;

    // Right-aligned cells end 2 pixels before the cell's right edge (the cell is 1 pixel in).
    const auto priority = TextsInColumn(surface, 2, row0);
    ASSERT_EQ(priority.size(), 1u);
    EXPECT_EQ(priority[0].x + kCharWidth, columns[2].Right() - 1 - 2);
    // Left-aligned ones start 2 pixels in.
    const auto category = TextsInColumn(surface, 9, row0);
    ASSERT_EQ(category.size(), 1u);
    EXPECT_EQ(category[0].x, columns[9].left + 1 + 2);
}

TEST_F(GridPainterTest, GlyphsAndBars)
{
    const CRecordingSurface surface = Paint();
    EXPECT_EQ(GlyphsInColumn(surface, 7, 0), std::vector<int>{Glyph::note});
    EXPECT_EQ(GlyphsInColumn(surface, 8, 0), std::vector<int>{Glyph::outlineLink});
    EXPECT_EQ(GlyphsInColumn(surface, 6, 2 * kLineHeight), std::vector<int>{Glyph::todoDone});
    // The outline column: the parent's expand marker, the leaf's diamond, and in the status box the
    // to-do glyph.
    EXPECT_EQ(GlyphsInColumn(surface, 1, 0), std::vector<int>{Glyph::expanded});
    EXPECT_EQ(GlyphsInColumn(surface, 1, 2 * kLineHeight), (std::vector<int>{Glyph::leaf, Glyph::todoDone}));

    // A task at 50 percent: a red bar 10 pixels long in the status column.
    const CGridColumn& status = columns[6];
    bool found = false;
    for (const PaintCall& call : surface.calls)
        if (call.kind == "fill" && call.colour == MakeColour(250, 0, 0) && call.rect.left > status.left &&
            call.rect.right <= status.Right()) {
            EXPECT_EQ(call.rect.Width(), 10);
            EXPECT_EQ(call.rect.Height(), 6);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(GridPainterTest, ProgressBarLengthAndColour)
{
    struct BarCase {
        int percent;
        int length;
        std::uint32_t colour;
    };
    const BarCase cases[] = {{100, 20, MakeColour(51, 153, 51)}, {99, 19, MakeColour(250, 0, 0)}, {4, 0, 0}};
    for (const BarCase& c : cases) {
        outline.GetItem(0)->SetPercentComplete(c.percent);
        const CRecordingSurface surface = Paint();
        const CGridColumn& status = columns[6];
        int length = 0;
        std::uint32_t colour = 0;
        for (const PaintCall& call : surface.calls)
            if (call.kind == "fill" && call.rect.top == kLineHeight / 2 - 3 && call.rect.left > status.left &&
                call.rect.right <= status.Right()) {
                length = call.rect.Width();
                colour = call.colour;
            }
        EXPECT_EQ(length, c.length) << c.percent;
        EXPECT_EQ(colour, c.colour) << c.percent;
    }
}

TEST_F(GridPainterTest, TextPiecesLinksAndSelection)
{
    state.selStart = 2;  // "ild h" of "child http://x.org end"
    state.selEnd = 7;
    state.hoverLinkItem = 1;
    state.hoverLink = 0;
    const CRecordingSurface surface = Paint();
    const auto pieces = TextsInColumn(surface, 1, kLineHeight);
    std::vector<std::pair<std::string, int>> got;  // text, link font
    for (const PaintCall& call : pieces)
        got.emplace_back(call.text, call.code);
    const std::vector<std::pair<std::string, int>> expected = {
        {"ch", 0}, {"ild ", 0}, {"h", 1}, {"ttp://x.org", 1}, {" end", 0}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pieces[1].colour, colours.highlightText);
    EXPECT_EQ(pieces[2].colour, colours.highlightText);  // selected part of the link: selection colours
    EXPECT_EQ(pieces[3].colour, colours.urlHover);       // the hovered link
    // The pieces follow each other.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i].x, pieces[i - 1].x + kCharWidth * static_cast<int>(pieces[i - 1].text.size()));
}

TEST_F(GridPainterTest, RowColours)
{
    selection.insert(3);  // "Todo"
    outline.colorBy = kColorByPriority;
    outline.colorSets.sets[1].SetColor(3, MakeColour(10, 20, 30));
    const CRecordingSurface surface = Paint();

    const auto fillAt = [&](int column, int top) {
        for (const PaintCall& call : surface.calls)
            if (call.kind == "fill" && call.rect.top == top && call.rect.left == columns[static_cast<std::size_t>(column)].left + 1)
                return call.colour;
        return 0xFFFFFFFFu;
    };
    // Rows alternate by row index; a selected row is highlighted in every column.
    EXPECT_EQ(fillAt(2, 0), colours.background1);
    EXPECT_EQ(fillAt(2, kLineHeight), colours.background2);
    EXPECT_EQ(fillAt(2, 2 * kLineHeight), colours.highlight);
    EXPECT_EQ(fillAt(9, 2 * kLineHeight), colours.highlight);

    // Priority 3 has a colour of its own; priority 0 none; the selected item is in highlight text colour.
    EXPECT_EQ(TextsInColumn(surface, 1, 0).back().colour, MakeColour(10, 20, 30));
    EXPECT_EQ(TextsInColumn(surface, 1, 3 * kLineHeight).back().colour, colours.windowText);
    EXPECT_EQ(TextsInColumn(surface, 1, 2 * kLineHeight).back().colour, colours.highlightText);
    // The gutter of a selected item loses its light top edge.
    int lightEdges = 0;
    for (const PaintCall& call : surface.calls)
        if (call.kind == "line" && call.colour == colours.light3d && call.rect.top == 2 * kLineHeight + 1)
            ++lightEdges;
    EXPECT_EQ(lightEdges, 0);

    // A rolled-up custom value (a parent, roll-up on) has the custom colour.
    EXPECT_EQ(TextsInColumn(surface, 5, 0).back().colour, colours.custom);
}

TEST_F(GridPainterTest, FlatListHasNoMarkersOrNumbers)
{
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    CRecordingSurface tree = Paint();
    EXPECT_EQ(TextInColumn(tree, 1, 0).substr(0, 2), "1.");

    CItemFilter filter;
    filter.name = "flat";
    filter.flat = true;
    outline.SetActiveFilter(outline.filters.AddFilter(filter));
    const CRecordingSurface flat = Paint();
    for (const PaintCall& glyph : flat.Glyphs())
        EXPECT_NE(glyph.code, Glyph::leaf);
    const auto texts = TextsInColumn(flat, 1, 0);
    ASSERT_FALSE(texts.empty());
    // No number; the text 2 pixels right of the gutter (and the status box).
    EXPECT_EQ(texts.front().x, columns[1].left + 20 + 2 + 28);
}

TEST_F(GridPainterTest, FocusFrameOnlyWhileInactive)
{
    state.active = false;
    CRecordingSurface inactive = Paint();
    EXPECT_EQ(std::count_if(inactive.calls.begin(), inactive.calls.end(), [](const PaintCall& c) { return c.kind == "focus"; }), 1);
    state.active = true;
    CRecordingSurface active = Paint();
    EXPECT_EQ(std::count_if(active.calls.begin(), active.calls.end(), [](const PaintCall& c) { return c.kind == "focus"; }), 0);
}

TEST_F(GridPainterTest, DaysUntilDueAreWholeDays)
{
    const COleDateTime today(2024, 3, 10, 0, 0, 0);
    EXPECT_EQ(CGridPainter::DaysUntilDue(COleDateTime(2024, 3, 10, 23, 59, 0), today), 0);
    EXPECT_EQ(CGridPainter::DaysUntilDue(COleDateTime(2024, 3, 11, 0, 1, 0), today), 1);
    EXPECT_EQ(CGridPainter::DaysUntilDue(COleDateTime(2024, 3, 9, 12, 0, 0), today), -1);
    EXPECT_EQ(CGridPainter::DaysUntilDue(COleDateTime(2024, 3, 10, 0, 0, 0), COleDateTime(2024, 3, 8, 22, 0, 0)), 2);
}

TEST_F(GridPainterTest, HitTestZonesAndCharacters)
{
    outline.showPriority = true;  // badge 2 x 10 + 3 = 23 pixels
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    Lay();
    const CGridMetrics metrics{kLineHeight, kCharWidth, false};
    const int left = columns[1].left;  // 40
    // Top-level item: gutter 20, marker 25, badge 23, status 28, number "1." (one character: 10 x 4 / 3
    // + 2 x 10 = 33).
    struct ZoneCase {
        int x;
        int y;
        int kind;
        int zone;
    };
    const ZoneCase cases[] = {
        {left + 5, 5, 10, HitZone::gutter},
        {left + 30, 5, 10, HitZone::expandBox},
        {left + 50, 5, 10, HitZone::priority},
        {left + 80, 5, 10, HitZone::status},
        {left + 110, 5, 10, HitZone::number},
        {left + 150, 5, 10, HitZone::text},
        {left + 30, kLineHeight + 5, 10, HitZone::firstLine},  // the child's indent
        {5, 5, 9, HitZone::firstLine},
        {columns[2].left + 3, 5, 5, HitZone::firstLine},
    };
    for (const ZoneCase& c : cases) {
        CGridHit hit;
        ASSERT_TRUE(HitTestGrid(outline, layout, columns, measurer, metrics, {}, c.x, c.y, hit)) << c.x;
        EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(hit.zone, c.zone) << c.x << "," << c.y;
    }

    // In the text, the characters wholly left of the point.
    const int textLeft = left + 20 + 25 + 23 + 28 + 33;
    CGridHit hit;
    ASSERT_TRUE(HitTestGrid(outline, layout, columns, measurer, metrics, {}, textLeft + 25, 3, hit));
    EXPECT_EQ(hit.item, 0);
    EXPECT_EQ(hit.charPos, 2);
    EXPECT_EQ(hit.cell.top, 0);
    EXPECT_EQ(hit.cell.Height(), kLineHeight);

    // Scrolled: the same point lies one line lower in the layout.
    ASSERT_TRUE(HitTestGrid(outline, layout, columns, measurer, metrics, {0, kLineHeight, 0}, textLeft + 25, 3, hit));
    EXPECT_EQ(hit.item, 1);
    // Below the last line and above the origin nothing is hit.
    EXPECT_FALSE(HitTestGrid(outline, layout, columns, measurer, metrics, {}, textLeft, 4 * kLineHeight, hit));
    EXPECT_FALSE(HitTestGrid(outline, layout, columns, measurer, metrics, {0, 0, 20}, textLeft, 10, hit));
    // Right of every column: no kind.
    ASSERT_TRUE(HitTestGrid(outline, layout, columns, measurer, metrics, {}, columns.TotalWidth() + 5, 3, hit));
    EXPECT_EQ(hit.kind, -1);
}

}  // namespace
