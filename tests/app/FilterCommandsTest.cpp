// The outline window's filter commands: the filter list applies a chosen filter, and the active filter
// is edited in the filter sheet.

#include "AppTestSupport.h"
#include "support/DocTestAccess.h"

#include "ChildFrame.h"
#include "CommandIds.h"
#include "EditFiltersDlg.h"
#include "FilterSheet.h"
#include "MainFrame.h"
#include "OutlinerDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTest>

namespace {

class FilterCommands : public CAppFixture {
protected:
    // Opens a small outline and gives it two filters directly, without the dialogs. Tests rely on
    // the order of adding: index 0 is "Late" with status 6, index 1 is "Open" with status 2. Null
    // means that the app or the file didn't open.
    CChildFrame* StartWithOutline()
    {
        WriteTestOutline(path, {{0, "Alpha", ""}, {1, "Beta", ""}});
        if (!StartApp())
            return nullptr;
        COutlinerDoc* doc = app->OpenDocumentFile(path);
        PumpEvents(30);
        if (doc == nullptr)
            return nullptr;
        CItemFilter late;
        late.name = "Late";
        late.SetStatus(6);
        DocState::Outline(*doc).filters.AddFilter(late);
        CItemFilter open;
        open.name = "Open";
        open.SetStatus(2);
        DocState::Outline(*doc).filters.AddFilter(open);
        return app->GetDocumentFrame(doc);
    }
    void TearDown() override
    {
        // The runner is static and outlives the test. One of the lambdas refers to a local
        // variable of its test, so it must not be called after that.
        CChildFrame::SetFilterDialogRunner(nullptr);
        CAppFixture::TearDown();
    }
    std::string path = home.File("filters.otl");
};

TEST_F(FilterCommands, TheFilterListAppliesTheChosenFilter)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc& doc = *frame->GetDocument();
    // The runner takes the place of showing the dialog: it works the controls, then reports
    // whether the dialog was accepted. Casting to a reference throws if the command opens some
    // other dialog, so a wrong one can't pass unnoticed.
    CChildFrame::SetFilterDialogRunner([](QDialog& dialog) {
        auto& list = dynamic_cast<CEditFiltersDlg&>(dialog);
        list.list->setCurrentRow(1);
        list.OnUseFilter();
        return list.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(frame->RunCommand(Cmd::editFilters));
    EXPECT_EQ(doc.GetActiveFilterName(), "Open");
}

TEST_F(FilterCommands, EditActiveFilterStoresTheSheetsFilterOneGenerationLater)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc& doc = *frame->GetDocument();
    // The command edits the active filter, so one has to be applied first.
    doc.ApplyFilter(0);
    ASSERT_EQ(doc.GetActiveFilterName(), "Late");
    // Copied before the edit, since the command replaces the stored filter.
    const int generation = doc.GetOutline().filters[0].generation;
    CChildFrame::SetFilterDialogRunner([](QDialog& dialog) {
        auto& sheet = dynamic_cast<CFilterSheet&>(dialog);
        EXPECT_EQ(sheet.filter.name, "Late");
        sheet.SetActivePage(0);
        // The index chosen is the status stored: 5 here, checked below against the old 6.
        static_cast<CFilterDlg*>(sheet.GetPage(0))->statusCombo->setCurrentIndex(5);
        sheet.OnOK();
        return sheet.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(frame->RunCommand(Cmd::editActiveFilter));
    EXPECT_EQ(doc.GetOutline().filters[0].status, 5u);
    // One edit raises the generation by exactly one, however many fields it changes.
    EXPECT_EQ(doc.GetOutline().filters[0].generation, generation + 1);
    EXPECT_TRUE(doc.CanUndo());
}

// Alt+T is both "E&nable"'s key and the mnemonic of "&Tools": the key runs the command, ahead of the
// menu; Tools stays a menu of its own.
TEST_F(FilterCommands, AltTSwitchesTheFilterAheadOfTheToolsMenu)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc& doc = *frame->GetDocument();
    Frame().show();
    Frame().activateWindow();
    // Qt delivers shortcuts to the active window, so the key presses below would prove nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    QWidget* grid = frame->FindView(false);
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    doc.ApplyFilter(1);
    doc.ApplyFilter(-1);  // "Open" is the filter used last
    // Brings the actions up to date with the filter state, as Qt ignores the shortcut of a
    // disabled action. It is repeated before the second key press because the first one changed
    // the state.
    Frame().UpdateCommandActions();

    QTest::keyClick(grid, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(doc.GetActiveFilterName(), "Open");
    // No open popup shows that the key was not also taken as the menu's mnemonic.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Frame().UpdateCommandActions();
    QTest::keyClick(grid, Qt::Key_T, Qt::AltModifier);
    EXPECT_FALSE(doc.IsFilterActive());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Where Alt+T is no accelerator (the notes pane's table) it opens Tools.
    Frame().LoadAccelerators(Accel::notes);
    QTest::keyClick(grid, Qt::Key_T, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), "&Tools");
    // An open popup would take the input that follows, so it is closed before the accelerators go
    // back to the grid's table.
    popup->close();
    EXPECT_FALSE(doc.IsFilterActive());
    Frame().LoadAccelerators(Accel::grid);
}

// An outline that has never used a filter offers Enable all the same: it opens the filter list.
TEST_F(FilterCommands, EnableWithNoFilterUsedYetOpensTheFilterList)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc& doc = *frame->GetDocument();
    // -1 means that no filter has been used so far.
    ASSERT_EQ(doc.GetOutline().previousFilter, -1);
    EXPECT_TRUE(Frame().QueryCommand(Cmd::enableFilter).IsEnabled());
    bool listShown = false;
    CChildFrame::SetFilterDialogRunner([&listShown](QDialog& dialog) {
        auto& list = dynamic_cast<CEditFiltersDlg&>(dialog);
        listShown = true;
        list.list->setCurrentRow(0);
        list.OnUseFilter();
        return list.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::enableFilter));
    EXPECT_TRUE(listShown);
    EXPECT_EQ(doc.GetActiveFilterName(), "Late");
    // From then on it switches the filter without asking.
    listShown = false;
    // The first run switches "Late" off, the second switches it on again. The runner is still set,
    // so a list that opened would show in listShown.
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::enableFilter));
    EXPECT_FALSE(doc.IsFilterActive());
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::enableFilter));
    EXPECT_EQ(doc.GetActiveFilterName(), "Late");
    EXPECT_FALSE(listShown);
}

}  // namespace
