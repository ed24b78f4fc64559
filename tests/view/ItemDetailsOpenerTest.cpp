// How the grid opens the item details sheet: the Details command and Alt+Enter on the first page, and the
// double clicks on the columns the sheet edits on their own page, for the clicked row.

#include "CommandIds.h"
#include "CommandTarget.h"
#include "GridColumns.h"
#include "Keywords.h"
#include "OutlineLayout.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "support/DocTestAccess.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a real grid over a document and checks which sheet page it asks for and for which item.
// Record installs a callback that stands in for the sheet and logs each request in opens; a test
// opens the grid, calls Record, sends commands, keys or clicks, then compares the log.
class ItemDetailsOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
    }
    void TearDown() override
    {
        // The opener is static and its lambda captures this fixture, so it must be cleared before
        // the fixture goes away.
        COutlinerView::SetItemDetailsOpener({});
        view.reset();
    }
    void Record()
    {
        COutlinerView::SetItemDetailsOpener([this](COutlinerDoc& opened, int page, QWidget* parent) {
            EXPECT_EQ(&opened, &doc);
            EXPECT_EQ(parent, view.get());
            // The opener is not told the item; it is read from the document at the moment of the
            // call. An entry therefore also shows that the current item had been set by then.
            opens.push_back({page, doc.GetOutline().currentItem});
        });
    }
    bool Enabled(unsigned id)
    {
        // False both when the view does not handle the command and when it handles it but leaves
        // it disabled.
        CCmdUI ui(id);
        return view->UpdateCommand(ui) && ui.IsEnabled();
    }
    QPoint CellPoint(int item, int kind)
    {
        const CGridRect cell = view->CellRect(item, view->GetColumns().FindKind(kind));
        return {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2};
    }

    struct Open {
        int page;
        int item;
        bool operator==(const Open& other) const { return page == other.page && item == other.item; }
    };
    CRegistryStore store;
    // Declared between store and doc, so it is in place before the document is built and outlives
    // it.
    CRegistryStoreScope storeScope{store};
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
    std::vector<Open> opens;
};

TEST_F(ItemDetailsOpenerTest, DetailsCommandOpensTheFirstPageForTheCurrentItem)
{
    view = OpenTaskGrid(doc, {"a", "b", "c"}, {ColumnKind::outline}, 60);
    // With no opener installed yet, the command is disabled.
    EXPECT_FALSE(Enabled(Cmd::itemDetails));
    Record();
    doc.SetCurrentItem(1, 0, nullptr);
    EXPECT_TRUE(Enabled(Cmd::itemDetails));
    ASSERT_TRUE(view->ExecuteCommand(Cmd::itemDetails));
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::AltModifier);
    // One entry from the command and one from Alt+Enter, both page 0 for item 1.
    EXPECT_EQ(opens, (std::vector<Open>{{0, 1}, {0, 1}}));

    // Two selected items have no one set of details.
    COutlineItemSet ids;
    ids.insert(doc.GetItem(0)->GetId());
    ids.insert(doc.GetItem(2)->GetId());
    doc.SelectItems(ids, nullptr);
    EXPECT_FALSE(Enabled(Cmd::itemDetails));
}

TEST_F(ItemDetailsOpenerTest, DoubleClicksOpenTheColumnsPageForTheClickedRow)
{
    const struct {
        int kind;
        int page;  // -1: no sheet
    } cases[] = {
        {ColumnKind::startDate, 1},   {ColumnKind::dueDate, 1}, {ColumnKind::completedDate, 1},
        {ColumnKind::created, 1},     {ColumnKind::daysUntilDue, 1}, {ColumnKind::note, 4},
        {ColumnKind::contact, 2},     {ColumnKind::linked, 2},  {ColumnKind::categoryIcon, 0}, {ColumnKind::priority, -1},
        {ColumnKind::itemNumber, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        view = OpenTaskGrid(doc, {"a", "b"}, {ColumnKind::outline, c.kind}, 60);
        Record();
        // The current item starts on row 0 and the click lands on row 1, so a due date click must
        // log {1, 1}; {1, 0} would mean the sheet opened for the old row.
        doc.SetCurrentItem(0, 0, nullptr);
        opens.clear();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(1, c.kind));
        if (c.page < 0)
            EXPECT_TRUE(opens.empty());
        else
            EXPECT_EQ(opens, (std::vector<Open>{{c.page, 1}}));
        // The cases share one document: the view goes before the items it shows are deleted, and
        // the next case starts from an empty outline.
        view.reset();
        DocState::Outline(doc).items.DeleteAllItems();
    }
}

TEST_F(ItemDetailsOpenerTest, DoubleClicksOnTheKeywordColumnsPickKeywordsForTheRow)
{
    for (int kind : {ColumnKind::keywords, ColumnKind::keywordIcons}) {
        SCOPED_TRACE(kind);
        view = OpenTaskGrid(doc, {"a", "b"}, {ColumnKind::outline, kind}, 60);
        Record();
        doc.SetCurrentItem(1, 0, nullptr);
        int picks = 0;
        // Stands in for the user choosing "garden" and accepting. The picker is static and
        // captures the local picks, so it is cleared before picks leaves scope.
        COutlinerView::SetKeywordPicker([&](CKeywordSet& picked, bool& replace, QWidget*) {
            ++picks;
            picked = CKeywordSet("garden", '|');
            replace = false;
            return true;
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(1, kind));
        COutlinerView::SetKeywordPicker({});
        EXPECT_EQ(picks, 1);
        EXPECT_EQ(doc.GetItem(1)->GetKeywords(), "garden");
        EXPECT_TRUE(opens.empty());
        view.reset();
        DocState::Outline(doc).items.DeleteAllItems();
    }
}

}  // namespace
