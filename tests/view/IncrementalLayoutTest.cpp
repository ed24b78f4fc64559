// The grid's layout as it follows edits made through the document (undo, another view), with rows taken
// over from the previous layout, against a layout built from scratch; and that an undone deletion of many
// branches does not rebuild.

#include "AppSettings.h"
#include "CommandIds.h"
#include "GridColumns.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "support/DocTestAccess.h"
#include "UpdateHints.h"
#include "ViewTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <utility>

namespace {

struct RowState {
    std::uint32_t item;
    int number;
    std::uint32_t firstLine;
    std::int64_t y;
    std::uint32_t lineCount;
    std::int64_t height;
    std::vector<LayoutLine> lines;
    int numberChars;
    int numberParts;
    std::uint32_t level;
    bool operator==(const RowState&) const = default;
};

struct LayoutState {
    std::vector<RowState> rows;
    std::vector<std::int32_t> map;
    std::uint32_t lineCount;
    std::int64_t height;
    bool operator==(const LayoutState&) const = default;
};

LayoutState StateOf(const COutlineLayout& layout)
{
    // Compared as an eager build lays it out: every row wrapped.
    layout.MeasureAll();
    LayoutState state{{}, {layout.itemMap.begin(), layout.itemMap.end()}, layout.lineCount, layout.Height()};
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const LayoutRow& row = layout.rows.Exact(r);
        state.rows.push_back({row.item, row.numberAtLevel, layout.RowFirstLine(r), layout.RowTop(r), row.lineCount,
                              row.height, row.lines, row.numberChars, row.numberParts, row.level});
    }
    return state;
}

std::string Describe(const LayoutState& state)
{
    std::ostringstream out;
    out << "lines " << state.lineCount << " height " << state.height << "\nmap";
    for (const std::int32_t entry : state.map)
        out << " " << entry;
    out << "\n";
    for (const RowState& row : state.rows) {
        out << " item " << row.item << " #" << row.number << " line " << row.firstLine << " y " << row.y << " lines "
            << row.lineCount << " h " << row.height << " chars " << row.numberChars << " parts " << row.numberParts
            << " level " << row.level;
        for (const LayoutLine& line : row.lines)
            out << " [" << line.start << "+" << line.length << " w" << line.width << " y" << line.y << "]";
        out << "\n";
    }
    return out.str();
}

class IncrementalLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
    }
    void TearDown() override
    {
        view.reset();
        GetAppFonts().SetOutlineFont(TestFont());
    }
    void MakeView()
    {
        view = std::make_unique<COutlinerView>(doc);
        view->resize(500, 300);
        view->show();
        view->OnInitialUpdate();
        view->OnActivateView(true);
    }
    // The followed layout must equal the one a new view builds from scratch.
    void ExpectSameAsRebuilt(const std::string& step)
    {
        const LayoutState followed = StateOf(view->GetLayout());
        COutlinerView fresh(doc);
        fresh.resize(500, 300);
        fresh.OnInitialUpdate();
        const LayoutState rebuilt = StateOf(fresh.GetLayout());
        ASSERT_TRUE(followed == rebuilt) << step << "\nfollowed:\n" << Describe(followed) << "rebuilt:\n" << Describe(rebuilt);
    }

    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

TEST_F(IncrementalLayoutTest, RandomEditsMatchAFullRebuild)
{
    const unsigned seed = LayoutSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LAYOUT_SEED replays it)");
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const CSmallLayoutBlocks blocks(static_cast<std::size_t>(2 + pick(6)));
    const char* const words[] = {"alpha", "a longer item text that wraps over more than one line of this narrow grid column",
                                 "", "see http://example.com/x", "b"};

    // Half the runs start with a few items two levels below the one before, which edits repair anywhere
    // after the place they change.
    const bool jumps = pick(2) == 0;
    int level = 0;
    for (int i = 0; i < 60; ++i) {
        level = i == 0 ? 0 : std::max(0, level + pick(3) - 1 + (jumps && pick(10) == 0 ? 2 : 0));
        AddItem(DocState::Outline(doc), words[pick(5)], level);
    }
    // Half the runs show numbers, whose widths move the text of the rows after a change.
    if (pick(2) == 0) {
        for (std::uint8_t& style : DocState::Outline(doc).numberingStyles)
            style = 1;
        DocState::Outline(doc).fullNumberTo = static_cast<std::uint32_t>(pick(4));
    }
    MakeView();
    for (int i = 0; i < 6; ++i)
        doc.SetItemCollapsed(doc.GetItem(pick(doc.GetItemCount())), true);

    for (int step = 0; step < 120; ++step) {
        const int count = doc.GetItemCount();
        const int at = pick(count);
        std::string what;
        // Indents, outdents and moves change only the rows they touch.
        QSignalSpy rebuilt(view.get(), &COutlinerView::LayoutRebuilt);
        bool followed = false;
        switch (pick(13)) {
        case 0:
            what = "delete branch at " + std::to_string(at);
            doc.DeleteItems(at, true, nullptr);
            break;
        case 1:
            what = "delete item at " + std::to_string(at);
            doc.DeleteItems(at, false, nullptr);
            break;
        case 2: {
            COutlineItemSet ids;
            for (int k = 0; k < 3; ++k)
                ids.insert(doc.GetItem(pick(count))->GetId());
            what = "delete selected branches";
            doc.DeleteSelectedBranches(ids, nullptr);
            break;
        }
        case 3: {
            // Now and then shallower than the item before, in the middle of its siblings, which makes
            // the siblings after it the new item's children, numbered afresh.
            const int before = at == 0 ? 0 : static_cast<int>(doc.GetItem(at - 1)->GetLevel());
            const int newLevel = at == 0 ? 0 : pick(4) == 0 ? pick(before + 1) : before + pick(2);
            what = "insert at " + std::to_string(at);
            doc.InsertNewItemAndUpdate(at, words[pick(5)], newLevel, nullptr);
            break;
        }
        case 4:
            what = "collapse toggle at " + std::to_string(at);
            doc.SetItemCollapsed(doc.GetItem(at), !doc.GetOutline().IsCollapsedAt(at));
            break;
        case 5:
            what = "indent at " + std::to_string(at);
            if (pick(2) == 0) {
                // Through the view (an item going under a collapsed one is revealed, which expands it).
                what += " in the view";
                doc.SetCurrentItem(at, 0, nullptr);
                const int sibling = doc.GetOutline().items.FindPrevSibling(at, false);
                followed = view->GetLayout().itemMap.IsShown(at - 1) && (sibling < 0 || !doc.GetOutline().IsCollapsedAt(sibling));
                view->ExecuteCommand(pick(2) == 0 ? Cmd::indent : Cmd::indentBranch);
            } else {
                doc.IndentItem(at, pick(2) == 0, 1);
                followed = true;
            }
            break;
        case 6:
            what = "outdent at " + std::to_string(at);
            doc.OutdentItem(at, pick(2) == 0, 1);
            followed = true;
            break;
        case 7:
            what = "move " + std::to_string(at);
            doc.MoveItem(at, pick(count + 1) == count ? -1 : pick(count), -1);
            followed = true;
            break;
        case 8:
            what = "text of " + std::to_string(at);
            doc.SetItemText(at, words[pick(5)], nullptr);
            break;
        case 10: {
            // A paste through the view after another item's branch: one branch, or a run of items copied
            // with a selection, often many more than a few.
            COutlineItems& buffer = GetBranchBuffer();
            buffer.DeleteAllItems();
            if (pick(2) == 0) {
                doc.CopyItems(at, true, buffer);
            } else {
                COutlineItemSet ids;
                const int length = 1 + pick(pick(3) == 0 ? 200 : 30);
                for (int i = std::max(0, std::min(at, count - length)); i < std::min(count, at + length); ++i)
                    ids.insert(doc.GetItem(i)->GetId());
                doc.CopySelectedItems(ids, buffer);
            }
            const int target = pick(count);
            what = "paste " + std::to_string(buffer.size()) + " items after " + std::to_string(target);
            doc.SetCurrentItem(target, 0, nullptr);
            view->ExecuteCommand(Cmd::pasteBranch);
            followed = !jumps;
            break;
        }
        case 11: {
            // Deleting a run of branches (many items in one place) and undoing it puts them back in one
            // insertion.
            COutlineItemSet ids;
            const int length = 1 + pick(pick(3) == 0 ? 200 : 30);
            for (int i = std::max(0, std::min(at, count - 1 - length)); i < std::min(count - 1, at + length); ++i)
                ids.insert(doc.GetItem(i)->GetId());
            what = "delete and restore " + std::to_string(ids.size()) + " items from " + std::to_string(at);
            doc.DeleteSelectedBranches(ids, nullptr);
            ExpectSameAsRebuilt("step " + std::to_string(step) + ": " + what + " (deleted)");
            if (HasFatalFailure())
                return;
            doc.Undo();
            break;
        }
        case 9:
            if (pick(8) == 0) {
                what = "font";
                CLogFont font = TestFont();
                font.height = font.height == -13 ? -16 : -13;
                GetAppFonts().SetOutlineFont(font);
                doc.UpdateAllViews(nullptr, UpdateHint::appearanceChanged, nullptr);
                break;
            }
            if (pick(8) == 0) {
                // Another width of the " Outline" column wraps every row again.
                COutlineColumns& columns = DocState::Outline(doc).viewDefs.GetCurrentView().columns;
                for (int i = 0; i < columns.GetCount(); ++i)
                    if (columns.GetColumnId(i) == ColumnKind::outline)
                        columns.SetColumnWidth(i, 150 + 100 * pick(4));
                what = "column width";
                doc.UpdateAllViews(nullptr, UpdateHint::columnWidthChanged, nullptr);
                break;
            }
            [[fallthrough]];
        default:
            what = "undo";
            if (doc.CanUndo())
                doc.Undo();
            break;
        }
        ExpectSameAsRebuilt("step " + std::to_string(step) + ": " + what);
        if (HasFatalFailure())
            return;
        if (followed) {
            EXPECT_EQ(rebuilt.count(), 0) << "step " << step << ": " << what;
        }
    }
}

TEST_F(IncrementalLayoutTest, UndoingADeletionOfManyBranchesDoesNotRebuild)
{
    for (int i = 0; i < 40; ++i) {
        AddItem(DocState::Outline(doc), "parent " + std::to_string(i), 0);
        AddItem(DocState::Outline(doc), "child", 1);
    }
    MakeView();
    COutlineItemSet ids;
    for (int i = 0; i < 80; i += 4) {
        ids.insert(doc.GetItem(i)->GetId());
        ids.insert(doc.GetItem(i + 1)->GetId());
    }
    doc.DeleteSelectedBranches(ids, nullptr);
    ASSERT_EQ(doc.GetItemCount(), 40);
    ExpectSameAsRebuilt("deleted");

    QSignalSpy rebuilt(view.get(), &COutlinerView::LayoutRebuilt);
    doc.Undo();
    EXPECT_EQ(doc.GetItemCount(), 80);
    EXPECT_EQ(rebuilt.count(), 0);
    ExpectSameAsRebuilt("undone");
}

// A branch of many items restored by undo, or pasted, is laid out in one insertion: with its collapsed
// sub-branch hidden, the numbers after it moved on, and no rebuild.
TEST_F(IncrementalLayoutTest, LargeBranchesInsertedInOnePlaceDoNotRebuild)
{
    COutline& outline = DocState::Outline(doc);
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    outline.fullNumberTo = 2;
    AddItem(outline, "first", 0);
    AddItem(outline, "large", 0);
    for (int i = 0; i < 150; ++i)
        AddItem(outline, i % 7 == 0 ? "a longer item text that wraps over more than one line of this narrow grid column"
                                    : "child " + std::to_string(i),
                1 + i % 3);
    for (int i = 0; i < 12; ++i)
        AddItem(outline, "after " + std::to_string(i), i % 2);
    outline.SetCollapsed(*doc.GetItem(5), true);
    MakeView();

    QSignalSpy rebuilt(view.get(), &COutlinerView::LayoutRebuilt);
    doc.DeleteItems(1, true, nullptr);
    ASSERT_EQ(doc.GetItemCount(), 13);
    ExpectSameAsRebuilt("deleted");
    doc.Undo();
    ASSERT_EQ(doc.GetItemCount(), 164);
    ExpectSameAsRebuilt("undone");

    doc.SetCurrentItem(1, 0, nullptr);
    view->ExecuteCommand(Cmd::copyBranch);
    doc.SetCurrentItem(0, 0, nullptr);
    view->ExecuteCommand(Cmd::pasteBranch);
    ASSERT_EQ(doc.GetItemCount(), 315);
    ExpectSameAsRebuilt("pasted");
    EXPECT_EQ(doc.GetOutline().currentItem, 1);
    EXPECT_EQ(rebuilt.count(), 0);
}

// Enter inside a zoomed branch adds one row numbered within the branch; the items outside it stay out.
TEST_F(IncrementalLayoutTest, NewItemsInAZoomedBranchMatchAFullRebuild)
{
    for (std::uint8_t& style : DocState::Outline(doc).numberingStyles)
        style = 1;
    DocState::Outline(doc).fullNumberTo = 8;
    const std::pair<const char*, int> items[] = {{"top", 0},   {"zoomed", 0}, {"a", 1},     {"b", 2},
                                                 {"c", 2},     {"d", 1},      {"e", 1},     {"after", 0},
                                                 {"child", 1}};
    for (const auto& [text, level] : items)
        AddItem(DocState::Outline(doc), text, level);
    DocState::Outline(doc).zoomItem = 1;  // as an outline saved zoomed opens
    MakeView();
    QSignalSpy rebuilt(view.get(), &COutlinerView::LayoutRebuilt);
    // The current item's text, and whether the new item is its child.
    const std::pair<const char*, bool> steps[] = {{"a", false}, {"b", false}, {"e", false}, {"d", true}, {"c", true}};
    for (const auto& [text, asChild] : steps) {
        int index = -1;
        for (int i = 0; i < doc.GetItemCount() && index < 0; ++i)
            if (doc.GetItem(i)->GetText() == text)
                index = i;
        ASSERT_GE(index, 0);
        doc.SetCurrentItem(index, 0, nullptr);
        view->OnCommand(asChild ? Cmd::newChildItem : Cmd::newItem);
        ExpectSameAsRebuilt(std::string("new item at ") + text + (asChild ? " as a child" : ""));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(doc.GetOutline().zoomItem, 1);
    EXPECT_EQ(rebuilt.count(), 0);
}

}  // namespace

namespace {

// Deleting an item repairs levels that jump by more than one anywhere after it: the items two places
// away change level without moving.
TEST_F(IncrementalLayoutTest, LevelsRepairedAwayFromADeletionAreFollowed)
{
    COutline& outline = DocState::Outline(doc);
    const std::string wrapping = "a longer item text that wraps over more than one line of this narrow grid column";
    AddItem(outline, "top", 0);
    AddItem(outline, "deleted", 1);
    AddItem(outline, "next", 0);
    AddItem(outline, wrapping, 3);
    AddItem(outline, wrapping, 4);
    AddItem(outline, "last", 0);
    // Numbers written in full show the depth.
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    outline.fullNumberTo = 8;
    MakeView();
    doc.DeleteItems(1, false, nullptr);
    ASSERT_EQ(doc.GetItem(2)->GetLevel(), 1u);
    ExpectSameAsRebuilt("deleted");
}

}  // namespace
