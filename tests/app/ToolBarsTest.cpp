// The main frame's toolbars and status panes on the real frame: showing and hiding the bars, the filter
// and view combos, the date pickers and the clearing buttons, the Undo drop-down and the pane texts.

#include "AppTestSupport.h"
#include "support/DocTestAccess.h"

#include "AppSettings.h"
#include "AppStringIds.h"
#include "ButtonImages.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "OutlinerDoc.h"
#include "StatusPanes.h"
#include "StringTable.h"
#include "ToolBars.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>

namespace {

COleDateTime Day(int year, int month, int day)
{
    COleDateTime date;
    date.SetDate(year, month, day);
    return date;
}

class ToolBars : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        WriteTestOutline(path, {{0, "One", ""}, {0, "Two", ""}, {1, "Three", ""}, {0, "Four", ""}});
        ASSERT_TRUE(StartApp({path}));
        doc = Frame().GetActiveChildFrame()->GetDocument();
        bars = Frame().GetFrameBars();
        ASSERT_NE(bars, nullptr);
        Idle();
    }
    void Idle() { Frame().IdleUpdateBars(); }
    void MakeCurrent(int index)
    {
        doc->SetCurrentItem(index, -1, nullptr);
        Idle();
    }

    std::string path = home.File("bars.otl");
    COutlinerDoc* doc = nullptr;
    CFrameBars* bars = nullptr;
};

}  // namespace

TEST_F(ToolBars, EveryBarHidesAndShowsFromItsCommandWithACheckMark)
{
    for (int b = 0; b < CFrameBars::barCount; ++b) {
        const auto bar = static_cast<CFrameBars::Bar>(b);
        const unsigned id = CFrameBars::ToggleCommand(bar);
        SCOPED_TRACE(id);
        ASSERT_FALSE(bars->GetToolBar(bar)->isHidden());
        EXPECT_TRUE(Frame().QueryCommand(id).IsChecked());
        EXPECT_TRUE(Frame().ExecuteCommand(id));
        EXPECT_TRUE(bars->GetToolBar(bar)->isHidden());
        EXPECT_FALSE(Frame().QueryCommand(id).IsChecked());
        EXPECT_TRUE(Frame().ExecuteCommand(id));
        EXPECT_FALSE(bars->GetToolBar(bar)->isHidden());
    }
    // The bars sit where they belong and the small Filters bar has the Quick Filter button.
    EXPECT_EQ(Qt::TopToolBarArea, Frame().toolBarArea(bars->GetToolBar(CFrameBars::standard)));
    EXPECT_EQ(Qt::BottomToolBarArea, Frame().toolBarArea(bars->GetToolBar(CFrameBars::dates)));
    const auto small = CFrameBars::ButtonIds(CFrameBars::filters, false);
    const auto large = CFrameBars::ButtonIds(CFrameBars::filters, true);
    EXPECT_NE(std::find(small.begin(), small.end(), Cmd::quickFilter), small.end());
    EXPECT_EQ(std::find(large.begin(), large.end(), Cmd::quickFilter), large.end());
}

TEST_F(ToolBars, TheFilterComboListsNotFilteredThenTheSortedFilters)
{
    QComboBox* combo = bars->GetFilterCombo();
    ASSERT_EQ(1, combo->count());
    EXPECT_EQ(QString::fromStdString(LoadString(AppStringId::idNotFiltered)), combo->itemText(0));
    EXPECT_EQ(-1, combo->itemData(0).toInt());

    for (const char* name : {"zeta", "Alpha", "beta"}) {
        CItemFilter filter;
        filter.name = name;
        doc->AddFilter(filter);
    }
    Frame().FillFilterCombo();
    Idle();
    ASSERT_EQ(4, combo->count());
    EXPECT_EQ("Alpha", combo->itemText(1));
    EXPECT_EQ("beta", combo->itemText(2));
    EXPECT_EQ("zeta", combo->itemText(3));
    // Each row carries its filter's index in the outline.
    for (int row = 1; row < combo->count(); ++row)
        EXPECT_EQ(combo->itemText(row).toStdString(), doc->GetOutline().filters[combo->itemData(row).toInt()].name);

    bars->OnFilterSelected(2);
    EXPECT_EQ(combo->itemData(2).toInt(), doc->GetOutline().activeFilter);
    bars->OnFilterSelected(0);
    EXPECT_EQ(-1, doc->GetOutline().activeFilter);
    // The combo follows a filter chosen elsewhere.
    doc->ApplyFilter(combo->itemData(3).toInt());
    Idle();
    EXPECT_EQ(3, combo->currentIndex());
}

TEST_F(ToolBars, TheFilterComboFollowsEveryChangeOfTheFilterList)
{
    QComboBox* combo = bars->GetFilterCombo();
    for (const char* name : {"home", "work"}) {
        CItemFilter filter;
        filter.name = name;
        doc->AddFilter(filter);
    }
    Idle();
    doc->ApplyFilter(0);
    Idle();
    const auto rows = [combo] {
        std::vector<std::string> texts;
        for (int row = 1; row < combo->count(); ++row)
            texts.push_back(combo->itemText(row).toStdString());
        return texts;
    };
    ASSERT_EQ(rows(), (std::vector<std::string>{"home", "work"}));

    // Renamed (as Edit Active Filter does), the active filter moves to its sorted place and stays shown.
    CItemFilter renamed = doc->GetOutline().filters[0];
    renamed.name = "zoo";
    doc->SetFilter(0, renamed);
    Idle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"work", "zoo"}));
    EXPECT_EQ("zoo", combo->currentText());
    // Undone, the old name comes back.
    doc->Undo();
    Idle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"home", "work"}));
    EXPECT_EQ("home", combo->currentText());
    // A filter added without the Filters dialog is listed too.
    CItemFilter added;
    added.name = "errands";
    doc->AddFilter(added);
    Idle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"errands", "home", "work"}));
    EXPECT_EQ("home", combo->currentText());
}

TEST(ToolBarsViewRow, TheViewComboSelectsTheExactName)
{
    struct Case {
        std::vector<std::string> rows;
        std::string name;
        int row;
    };
    const Case cases[] = {
        {{"Work", "Workday"}, "Work", 0},
        {{"Workday", "Work"}, "Work", 1},  // not the first that merely begins with it
        {{"work", "Work"}, "Work", 1},     // case first
        {{"Plan", "WORK"}, "work", 1},     // then without case
        {{"Workday"}, "Work", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row, CFrameBars::FindViewRow(c.rows, c.name)) << c.name;
}

TEST_F(ToolBars, TheDatePickersWriteToTheItemTheyShowed)
{
    MakeCurrent(3);
    QDateEdit* due = bars->GetPicker(CFrameBars::dueDate);
    EXPECT_TRUE(due->isEnabled());
    EXPECT_EQ(" - ", due->text());

    // The user picks a date in the picker.
    due->setDate(QDate(2026, 3, 14));
    EXPECT_EQ(Day(2026, 3, 14), doc->GetItem(3)->GetDueDate());
    // A time of day is dropped.
    EXPECT_TRUE(bars->OnPickerChanged(CFrameBars::dueDate, Day(2026, 3, 15) + 0.75));
    EXPECT_EQ(Day(2026, 3, 15), doc->GetItem(3)->GetDueDate());
    Idle();
    EXPECT_EQ(QDate(2026, 3, 15), due->date());

    // The current item changes before the picker's change arrives: the shown item still gets it.
    const std::uint32_t shownId = doc->GetItem(3)->GetId();
    doc->SetCurrentItem(0, -1, nullptr);
    EXPECT_TRUE(bars->OnPickerChanged(CFrameBars::dueDate, Day(2026, 4, 1)));
    EXPECT_EQ(Day(2026, 4, 1), doc->GetItem(3)->GetDueDate());
    EXPECT_TRUE(doc->GetItem(0)->GetDueDate().IsZero());

    // The shown item moved: it is found again by its id. Deleted: nothing is written.
    MakeCurrent(3);
    doc->DeleteItems(0, false, nullptr);
    ASSERT_EQ(shownId, doc->GetItem(2)->GetId());
    EXPECT_TRUE(bars->OnPickerChanged(CFrameBars::dueDate, Day(2026, 5, 2)));
    EXPECT_EQ(Day(2026, 5, 2), doc->GetItem(2)->GetDueDate());
    doc->DeleteItems(2, false, nullptr);
    const int afterDelete = doc->GetUndoStack().GetSize();
    EXPECT_FALSE(bars->OnPickerChanged(CFrameBars::dueDate, Day(2026, 6, 3)));
    EXPECT_EQ(afterDelete, doc->GetUndoStack().GetSize());
}

TEST_F(ToolBars, ACompletedDateIsOneUndoStepWithThePercentage)
{
    MakeCurrent(0);
    const int before = doc->GetUndoStack().GetSize();
    ASSERT_TRUE(bars->OnPickerChanged(CFrameBars::completedDate, Day(2026, 2, 2)));
    EXPECT_EQ(100, doc->GetItem(0)->GetPercentComplete());
    EXPECT_EQ(Day(2026, 2, 2), doc->GetItem(0)->GetCompletedDate());
    EXPECT_EQ(before + 1, doc->GetUndoStack().GetSize());
    doc->Undo();
    EXPECT_EQ(0, doc->GetItem(0)->GetPercentComplete());
    EXPECT_TRUE(doc->GetItem(0)->GetCompletedDate().IsZero());
}

TEST_F(ToolBars, ClearingCommandsNeedOneItemWithThatDate)
{
    MakeCurrent(3);
    EXPECT_FALSE(Frame().QueryCommand(Cmd::clearDueDate).IsEnabled());
    doc->SetItemDueDate(3, Day(2026, 1, 9), nullptr);
    doc->SetItemStartDate(3, Day(2026, 1, 2), nullptr);
    EXPECT_TRUE(Frame().QueryCommand(Cmd::clearDueDate).IsEnabled());
    EXPECT_TRUE(Frame().QueryCommand(Cmd::clearStartDate).IsEnabled());
    EXPECT_FALSE(Frame().QueryCommand(Cmd::clearCompletedDate).IsEnabled());

    // Two selected items disable the pickers and the clearing commands.
    DocState::Selection(*doc) = {doc->GetItem(0)->GetId(), doc->GetItem(3)->GetId()};
    Idle();
    EXPECT_FALSE(Frame().QueryCommand(Cmd::clearDueDate).IsEnabled());
    for (auto kind : {CFrameBars::startDate, CFrameBars::dueDate, CFrameBars::completedDate})
        EXPECT_FALSE(bars->GetPicker(kind)->isEnabled());

    DocState::Selection(*doc).clear();
    Idle();
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::clearDueDate));
    EXPECT_TRUE(doc->GetItem(3)->GetDueDate().IsZero());
    EXPECT_EQ(Day(2026, 1, 2), doc->GetItem(3)->GetStartDate());
}

TEST_F(ToolBars, TheUndoListUndoesTheRowsUpToThePointer)
{
    for (int i = 0; i < 3; ++i)
        doc->SetItemPriority(i, 2, nullptr);
    bars->OpenUndoList();
    QListWidget* list = bars->GetUndoList();
    ASSERT_EQ(4, list->count());  // three actions and the footer
    EXPECT_EQ(QString::fromStdString(LoadString(AppStringId::idUndoOneAction)), list->item(3)->text());
    EXPECT_EQ(1, bars->GetUndoRowsSelected());

    bars->HoverUndoList(2);
    EXPECT_EQ(3, bars->GetUndoRowsSelected());
    EXPECT_EQ(QString::fromStdString(FormatStringId(AppStringId::idUndoActions, 3)), list->item(3)->text());
    bars->HoverUndoList(3);  // the footer counts as the last action
    EXPECT_EQ(3, bars->GetUndoRowsSelected());

    // A click outside closes without undoing; inside undoes the selected rows.
    bars->ClickUndoList(false);
    EXPECT_EQ(3, doc->GetUndoStack().GetSize());
    bars->OpenUndoList();
    bars->HoverUndoList(1);
    bars->ClickUndoList(true);
    EXPECT_EQ(1, doc->GetUndoStack().GetSize());
    EXPECT_EQ(2, doc->GetItem(0)->GetPriority());
    EXPECT_NE(2, doc->GetItem(1)->GetPriority());

    // No more than ten rows, the newest first.
    for (int i = 0; i < 12; ++i)
        doc->SetItemPriority(i % 4, 1 + i % 5, nullptr);
    bars->OpenUndoList();
    EXPECT_EQ(CFrameBars::kMaxUndoRows + 1, list->count());
    EXPECT_EQ(QString::fromStdString(doc->GetUndoDescription(0)), list->item(0)->text());
}

TEST_F(ToolBars, StatusPanesShowItemsAndSync)
{
    std::vector<CTestItem> items;
    for (int i = 0; i < 57; ++i)
        items.push_back({0, "item " + std::to_string(i), ""});
    const std::string big = home.File("big.otl");
    WriteTestOutline(big, items);
    COutlinerDoc* bigDoc = app->OpenDocumentFile(big);
    ASSERT_NE(bigDoc, nullptr);
    DocState::Selection(*bigDoc) = {bigDoc->GetItem(3)->GetId(), bigDoc->GetItem(9)->GetId()};
    Idle();
    CStatusPanes* panes = Frame().GetStatusPanes();
    EXPECT_EQ("Items: 2/57", panes->GetPane(CStatusPanes::kItemsPane)->text());
    EXPECT_EQ("Sync: No", panes->GetPane(CStatusPanes::kSyncPane)->text());
    DocState::Selection(*bigDoc).clear();
    EXPECT_EQ("Items: 57", CStatusPanes::ItemsText(bigDoc));

    struct Case {
        bool sync, deleting, partner, outside;
        const char* text;
    };
    const Case cases[] = {
        {true, true, true, false, "Sync: Yes"},
        {false, true, true, false, "Sync: Delete"},
        {false, false, true, false, "Sync: File"},
        {false, false, false, true, "Sync: No*"},
    };
    for (const Case& c : cases) {
        DocState::Sync(*bigDoc) = c.sync;
        DocState::DeleteFromHandheld(*bigDoc) = c.deleting;
        DocState::PartnerSync(*bigDoc) = c.partner;
        EXPECT_EQ(c.text, CStatusPanes::SyncText(bigDoc, c.outside));
    }
    EXPECT_EQ("", CStatusPanes::SyncText(nullptr, true));
    EXPECT_EQ("", CStatusPanes::UserText(true, "Desktop"));
    EXPECT_EQ("User: Ann", CStatusPanes::UserText(false, "Ann"));
}

// Each button shows its own picture, read from the image files in both sizes and both inks.
TEST(ToolBarPictures, EveryButtonHasItsPictureInBothSizes)
{
    TestQApp();
    for (bool large : {false, true})
        for (int b = 0; b < CFrameBars::barCount; ++b)
            for (unsigned id : CFrameBars::ButtonIds(static_cast<CFrameBars::Bar>(b), large)) {
                if (id == 0)
                    continue;
                EXPECT_STRNE(ButtonPictureName(id), "letter") << id;
                for (int size : {16, 24}) {
                    const QIcon icon = MakeButtonIcon(id, size);
                    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
                        const QPixmap pixmap = icon.pixmap(QSize(size, size), mode);
                        ASSERT_FALSE(pixmap.isNull()) << id << " " << size;
                        EXPECT_EQ(pixmap.size(), QSize(size, size)) << id;
                    }
                    // Something is drawn: the picture is not blank.
                    const QImage image = icon.pixmap(QSize(size, size)).toImage();
                    bool drawn = false;
                    for (int y = 0; y < size && !drawn; ++y)
                        for (int x = 0; x < size && !drawn; ++x)
                            drawn = qAlpha(image.pixel(x, y)) != 0;
                    EXPECT_TRUE(drawn) << id;
                }
            }
    // The plain square stands in for a command without a picture.
    EXPECT_FALSE(MakeButtonIcon(Cmd::appAbout, 16).pixmap(QSize(16, 16)).isNull());
    // Every picture the table of commands names is there in both sizes and inks.
    for (const CCommandInfo& command : GetCommandTable()) {
        if (command.picture[0] == '\0')
            continue;
        for (const char* form : {"-16", "-24", "-hot-16", "-hot-24"})
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/toolbar/%1%2.png").arg(command.picture, form)))
                << command.name << form;
    }
}
