// The outline window: the notes pane's share, rearranging the panes, and the window's commands.

#include "AppTestSupport.h"
#include "support/DocTestAccess.h"

#include "AppSettings.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "ItemFilter.h"
#include "Keywords.h"
#include "MainFrame.h"
#include "MenuIds.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PlaceholderPanes.h"
#include "PathMacros.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSplitter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

TEST(ChildFrameSizes, SplitPercentAndPaneSizes)
{
    EXPECT_EQ(CChildFrame::ComputeSplitPercent(300, 100), 25);
    EXPECT_EQ(CChildFrame::ComputeSplitPercent(299, 101), 25);  // 25.25 rounds down
    EXPECT_EQ(CChildFrame::ComputeSplitPercent(297, 103), 26);  // 25.75 rounds up
    EXPECT_EQ(CChildFrame::ComputeSplitPercent(0, 0), 0);
    EXPECT_EQ(CChildFrame::ComputeOutlineSize(400, 30), 280);
    EXPECT_EQ(CChildFrame::ComputeOutlineSize(400, 150), 0);  // clamped to the whole

    const CChildFrame::PaneSizes fresh = CChildFrame::ComputePaneSizes(901, 601, 0, 0);
    EXPECT_EQ(fresh.outlineWidth, 300);
    EXPECT_EQ(fresh.outlineHeight, 300);
    EXPECT_EQ(fresh.notesWidth, 600);
    EXPECT_EQ(fresh.notesHeight, 300);
    const CChildFrame::PaneSizes remembered = CChildFrame::ComputePaneSizes(900, 600, 500, 400);
    EXPECT_EQ(remembered.notesWidth, 400);
    EXPECT_EQ(remembered.notesHeight, 200);
}

TEST(ChildFrameSizes, InstallPathMacroOfTheTemplates)
{
    SetInstallAuxPathFolder("");
    EXPECT_EQ(GetInstallPathMacro(), "%INSTALLPATH%");
    SetInstallAuxPathFolder("/media/u3/Exec");
    EXPECT_EQ(GetInstallPathMacro(), "%INSTALLAUXPATH%");
    SetInstallAuxPathFolder("");
}

class ChildFrame : public CAppFixture {
protected:
    CChildFrame* StartWithOutline()
    {
        WriteTestOutline(alpha, {{0, "Alpha", "alpha's note"}, {1, "Beta", "beta's note"}});
        if (!StartApp())
            return nullptr;
        Frame().resize(900, 700);
        COutlinerDoc* doc = app->OpenDocumentFile(alpha);
        PumpEvents(50);
        return doc != nullptr ? app->GetDocumentFrame(doc) : nullptr;
    }
    // The same with the real grid and notes pane in the window.
    CChildFrame* StartWithGridAndNotes()
    {
        const CGridAndNotesPanes panes;
        return StartWithOutline();
    }
    std::string alpha = home.File("alpha.otl");
};

TEST_F(ChildFrame, TheNotesShareIsKeptAndApplied)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    // The notes sit below by default; a new window starts with the outline's stored share (20 %).
    EXPECT_FALSE(frame->IsSideBySide());
    EXPECT_NEAR(frame->GetSplitPercent(), 20, 1);
    frame->SetSplitPercent(30);
    EXPECT_NEAR(frame->GetSplitPercent(), 30, 1);
    const QList<int> sizes = frame->GetSplitter()->sizes();
    EXPECT_EQ(sizes[0], CChildFrame::ComputeOutlineSize(sizes[0] + sizes[1], 30));

    // The share is saved with the outline and comes back with it.
    COutlinerDoc* doc = frame->GetDocument();
    ASSERT_TRUE(app->SaveDocument(*doc, false));
    frame->close();
    PumpEvents(30);
    frame = app->GetDocumentFrame(app->OpenDocumentFile(alpha));
    ASSERT_NE(frame, nullptr);
    PumpEvents(50);
    EXPECT_NEAR(frame->GetSplitPercent(), 30, 1);
}

TEST_F(ChildFrame, RearrangingFollowsTheSettingAndRemembersSizes)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    const QList<int> stacked = frame->GetSplitter()->sizes();

    GetAppSettings().SetNotesLocation(true);  // the settings ask every window to rearrange
    PumpEvents(30);
    EXPECT_TRUE(frame->IsSideBySide());
    const QSize client = frame->GetSplitter()->size();
    // No earlier side-by-side sizes: the outline gets a third of the width.
    EXPECT_NEAR(frame->GetSplitter()->sizes()[0], client.width() / 3, 3);

    GetAppSettings().SetNotesLocation(false);
    PumpEvents(30);
    EXPECT_FALSE(frame->IsSideBySide());
    // The heights remembered before the first change come back.
    EXPECT_NEAR(frame->GetSplitter()->sizes()[0], stacked[0], 3);
}

TEST_F(ChildFrame, PanesFollowTheDocument)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc* doc = frame->GetDocument();
    auto* notes = qobject_cast<QPlainTextEdit*>(frame->FindView(true));
    ASSERT_NE(notes, nullptr);
    doc->SetCurrentItem(1, 0, nullptr);
    EXPECT_EQ(notes->toPlainText().toStdString(), "beta's note");
    doc->SetItemText(1, "Beta changed", nullptr);
    EXPECT_EQ(OutlinePaneRows(frame->FindView(false)), (std::vector<std::string>{"Alpha", "    Beta changed"}));
    // The title shows the change at the next idle moment.
    PumpEvents(30);
    EXPECT_EQ(frame->windowTitle().toStdString(), "alpha*");
}

TEST_F(ChildFrame, CategoryEntriesOfTheItemMenu)
{
    // The grid builds the entries and maps their ids to slots.
    CChildFrame* frame = StartWithGridAndNotes();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc* doc = frame->GetDocument();
    QMenu* menu = frame->GetCategoryMenu();
    ASSERT_NE(menu, nullptr);
    frame->BuildCategoryMenu(-1);
    unsigned businessId = 0;
    for (QAction* action : menu->actions())
        if (action->text() == "Business")
            businessId = action->data().toUInt();
    ASSERT_GE(businessId, MenuRange::categoryFirst);

    const int slot = doc->GetOutline().items.GetCategories().FindByName("Business", -1);
    ASSERT_GT(slot, 0);
    // An id no entry was built for does nothing.
    EXPECT_TRUE(frame->RunCommand(MenuRange::categoryLast));
    EXPECT_EQ(doc->GetCurrentItem()->GetCategory(), 0);
    EXPECT_TRUE(frame->RunCommand(businessId));
    EXPECT_EQ(doc->GetCurrentItem()->GetCategory(), slot);
}

// The entries of a list sub-menu of the menu bar: the ids the grid or the templates give them.
std::vector<QAction*> ListEntries(const QMenu& menu)
{
    std::vector<QAction*> entries;
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            for (QAction* inner : ListEntries(*action->menu()))
                entries.push_back(inner);
            continue;
        }
        const unsigned id = action->data().toUInt();
        const bool listed = std::any_of(std::begin(MenuRange::gridRanges), std::end(MenuRange::gridRanges),
                                        [id](const MenuRange::CRange& r) { return id >= r.first && id <= r.last; });
        if (listed || (id >= Cmd::templateExportFirst && id <= Cmd::templateExportLast))
            entries.push_back(action);
    }
    return entries;
}

// The menu bar's lists belong to the main frame and outlive every outline: whichever outline filled
// them, their entries act on the outline in front, never on another one or on a window that has gone.
TEST_F(ChildFrame, MenuBarListsActOnTheOutlineInFrontAfterTheOneThatFilledThemCloses)
{
    std::optional<CGridAndNotesPanes> panes(std::in_place);
    const std::string gamma = home.File("gamma.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    WriteTestOutline(gamma, {{0, "Gamma", ""}});
    std::ofstream(programFolder + "/Report.oxt") << "[OPTIONS]\nEXTENSION=txt\n[ITEM_BEGIN]\n#TEXT#\n";
    ASSERT_TRUE(StartApp());
    COutlinerDoc* first = app->OpenDocumentFile(alpha);
    COutlinerDoc* second = app->OpenDocumentFile(gamma);
    panes.reset();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (COutlinerDoc* doc : {first, second}) {
        CItemFilter filter;
        filter.name = "Late";
        DocState::Outline(*doc).filters.AddFilter(filter);
        COutlineViewDefs views = doc->GetOutline().viewDefs;
        COutlineViewDef view = views.front();
        view.name = "Second";
        views.push_back(view);
        DocState::Outline(*doc).viewDefs = views;
        DocState::Outline(*doc).items[0]->SetContact("Ann");
    }
    CKeywordDb& keywords = app->GetUserConfig()->keywords;
    CCategoryList groups;
    groups.SetName(0, "Places", false);
    keywords.SetCategories(groups);
    keywords.InsertSorted(CKeywordRec("Home", 0, -1));
    std::vector<CChildFrame::SaveDialogRequest> exports;
    CChildFrame::SetSaveDialog([&exports](QWidget*, const CChildFrame::SaveDialogRequest& request) {
        exports.push_back(request);
        return std::string();
    });
    const auto inFront = [&](COutlinerDoc* doc) {
        Frame().GetMdiArea()->setActiveSubWindow(app->GetDocumentFrame(doc));
        PumpEvents(20);
        ASSERT_EQ(Frame().GetActiveChildFrame()->GetDocument(), doc);
    };
    const auto open = [&](const char* name) -> QMenu& {
        QMenu* menu = Frame().GetMenu(name);
        EXPECT_NE(menu, nullptr) << name;
        emit menu->aboutToShow();
        PumpEvents(10);  // entries replaced go at the next turn
        return *menu;
    };
    const CCategoryList& categories = second->GetOutline().items.GetCategories();
    int named = 0;
    for (int slot = 0; slot < categories.GetCount(); ++slot)
        named += categories.GetName(slot).empty() ? 0 : 1;
    ASSERT_GT(named, 1);

    // Filled by alpha (twice), then opened in gamma: its fixed entries and each category once, and
    // every entry acts on gamma alone.
    inFront(first);
    open("category");
    open("category");
    inFront(second);
    QMenu& category = open("category");
    QStringList texts;
    for (QAction* action : category.actions())
        texts << action->text();
    ASSERT_EQ(texts.size(), 2 + named) << texts.join(", ").toStdString();
    EXPECT_EQ(texts[0].section(u'\t', 0, 0), "&Edit Categories...");
    EXPECT_TRUE(category.actions()[1]->isSeparator());
    EXPECT_EQ(texts.removeDuplicates(), 0);
    const int firstSteps = first->GetUndoStack().GetSize();
    for (QAction* entry : ListEntries(category)) {
        entry->trigger();
        EXPECT_EQ(categories.GetName(second->GetCurrentItem()->GetCategory()), entry->text().toStdString());
    }
    EXPECT_EQ(first->GetUndoStack().GetSize(), firstSteps);

    // Alpha fills every list, then goes: what it filled reaches no closed window (the suite runs under
    // AddressSanitizer) and acts on gamma, the outline in front.
    inFront(first);
    std::vector<QPointer<QAction>> stale;
    for (const char* name : {"category", "withOutline", "contact", "keywords", "filter", "views", "export"})
        for (QAction* entry : ListEntries(open(name)))
            stale.emplace_back(entry);
    ASSERT_GE(stale.size(), 5u);
    first->SetModifiedFlag(false);
    app->GetDocumentFrame(first)->close();
    PumpEvents(50);
    ASSERT_EQ(Frames().size(), 1u);
    ASSERT_EQ(Frame().GetActiveChildFrame()->GetDocument(), second);
    for (const QPointer<QAction>& entry : stale)
        if (entry)
            entry->trigger();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(std::filesystem::path(exports[0].path).stem(), "gamma");

    // Filled again by gamma: each list's entry acts on gamma.
    second->ApplyFilter(-1);
    const auto choose = [&](const char* menu, const QString& text) {
        for (QAction* entry : ListEntries(open(menu)))
            if (entry->text() == text)
                return entry->trigger();
        ADD_FAILURE() << menu << ": no entry " << text.toStdString();
    };
    choose("filter", "Late");
    EXPECT_EQ(second->GetActiveFilterName(), "Late");
    choose("views", "Second");
    EXPECT_EQ(second->GetOutline().viewDefs.currentName, "Second");
    DocState::Outline(*second).items[0]->SetKeywords("");
    choose("keywords", "Home");
    EXPECT_EQ(second->GetCurrentItem()->GetKeywords(), "Home");
    choose("category", "Business");
    EXPECT_EQ(categories.GetName(second->GetCurrentItem()->GetCategory()), "Business");
    CChildFrame::SetSaveDialog({});
}

TEST_F(ChildFrame, TheActiveGridComesFirstInTheCommandRoute)
{
    CChildFrame* frame = StartWithGridAndNotes();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc* doc = frame->GetDocument();
    auto* grid = dynamic_cast<COutlinerView*>(frame->FindView(false));
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(Frame().GetCommandRoute().empty());
    EXPECT_EQ(Frame().GetCommandRoute().front(), static_cast<CCommandTarget*>(grid));

    EXPECT_FALSE(Frame().QueryCommand(Cmd::editUndo).IsEnabled());
    const int before = doc->GetCurrentItem()->GetPriority();
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::priorityKey1 + 1));
    EXPECT_EQ(doc->GetCurrentItem()->GetPriority(), 2);
    Frame().UpdateCommandActions();
    EXPECT_TRUE(Frame().GetCommandAction(Cmd::editUndo)->isEnabled());
    EXPECT_TRUE(Frame().GetCommandAction(Cmd::priorityKey1 + 1)->isChecked());
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::editUndo));
    EXPECT_EQ(doc->GetCurrentItem()->GetPriority(), before);

    // An outline kept zoomed can be unzoomed.
    DocState::Outline(*doc).zoomItem = 0;
    grid->RelayoutAll();
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::zoomOff));
    EXPECT_EQ(doc->GetOutline().zoomItem, -1);

    // With the notes pane active the grid's commands do not reach the grid.
    frame->ActivateView(true);
    EXPECT_NE(Frame().GetCommandRoute().front(), static_cast<CCommandTarget*>(grid));
    EXPECT_FALSE(Frame().QueryCommand(Cmd::indentBranch).IsEnabled());
    frame->ActivateView(false);
    EXPECT_EQ(Frame().GetCommandRoute().front(), static_cast<CCommandTarget*>(grid));
}

TEST_F(ChildFrame, NextViewStepsOnFromTheFirstViewOfANewOutline)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc* doc = frame->GetDocument();
    COutlineViewDefs views = doc->GetOutline().viewDefs;
    COutlineViewDef second = views.front();
    second.name = "Second";
    views.push_back(second);
    views.currentName.clear();  // as a new outline has it: the first view counts as current
    doc->SetViewDefs(views, nullptr);
    EXPECT_TRUE(frame->RunCommand(Cmd::nextView));
    EXPECT_EQ(doc->GetOutline().viewDefs.currentName, "Second");
    EXPECT_TRUE(frame->RunCommand(Cmd::nextView));
    EXPECT_EQ(doc->GetOutline().viewDefs.currentName, views.front().name);
}

}  // namespace
