// The grid's context menus, sub-menu builders, command ranges, header notifications and hover popups on
// a real view and document (offscreen), with a scripted application object for the user's outline list,
// the outline id registry and the keyword database.

#include "AppSettings.h"
#include "CategoryMenu.h"
#include "CommandTable.h"
#include "GridHost.h"
#include "Keywords.h"
#include "MenuIds.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "Popups.h"
#include "Profile.h"
#include "support/DocTestAccess.h"
#include "TarvikUserConfig.h"
#include "ViewTestSupport.h"
#include "../model/ScratchFolder.h"

#include <QAction>
#include <QCalendarWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Builds menus and popups over a small outline, triggers entries or sends mouse moves, and checks
// what changed in the document, the profile or the edit mode. The fixture registers the
// application object globally and takes it back once the view is gone. Tests open a grid with
// Open, describe a click with Hit or CellPoint, and look entries up by command id. Many of those
// ids stand for positions in a list, so several tests change the list between building a menu and
// running its id.
class CScriptedApp : public IOutlinerApp {
public:
    // The address of the member, so outlines a test adds to config directly are what the next menu
    // is built from.
    CTarvikUserConfig* GetUserConfig() override { return &config; }
    COutlineInfo& GetOutlineInfo() override { return info; }
    CTarvikUserConfig config;
    COutlineInfo info;
};

// Records each path it is asked to open and reports success without touching the disk, so a
// request for a missing file is counted like the others.
class CScriptedHost : public IGridHost {
public:
    bool OpenDocumentFile(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

// The view is null until a test calls Open; Hit and CellPoint read its columns and layout, so they
// work only after that.
class GridMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
        SetOutlinerApp(&app);
    }
    // The view goes first, while the application object is still registered. The tooltip setting
    // is reached through a global accessor and one test turns it off; restoring it here also
    // covers a test that a failed ASSERT ends early.
    void TearDown() override
    {
        view.reset();
        SetOutlinerApp(nullptr);
        GetAppSettings().SetShowIconTooltips(true);
    }
    // Items that a test added to the document beforehand can be shown by passing no lines, as the
    // filter test does. The returned reference holds until the next Open replaces the view.
    COutlinerView& Open(std::initializer_list<const char*> lines, std::initializer_list<int> kinds)
    {
        view = OpenTaskGrid(doc, lines, kinds, 60);
        // The view is given the address of the fixture's keywords, so they have to outlive it.
        view->SetIconSources(nullptr, &keywords);
        return *view;
    }
    // Describes a click without running the hit test, so a test can name any zone directly. The
    // column is looked up by kind, which therefore should be one of the kinds passed to Open. The
    // line is the item's first one even for the continuation zone; there only zone and
    // firstLineOfRow tell the difference.
    CGridHit Hit(int item, int kind, int zone = HitZone::firstLine)
    {
        CGridHit hit;
        hit.item = item;
        hit.kind = kind;
        hit.column = view->GetColumns().FindKind(kind);
        hit.zone = zone;
        hit.line = view->GetLayout().FirstLineOfItem(item);
        hit.firstLineOfRow = zone != HitZone::continuation;
        return hit;
    }
    // The middle of the cell, usable as a mouse position in the viewport: a cell starting at x =
    // 40 and 30 wide gives 55.
    QPoint CellPoint(int item, int kind)
    {
        const CGridRect cell = view->CellRect(item, view->GetColumns().FindKind(kind));
        return {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2};
    }
    // The ids of a menu's entries, sub-menus flattened, separators left out.
    static std::vector<unsigned> Ids(const QMenu& menu)
    {
        std::vector<unsigned> ids;
        for (QAction* action : menu.actions()) {
            // A sub-menu's own action adds no id; its entries take its place, so the ids come out
            // in the order shown. An entry without data counts as 0.
            if (action->menu() != nullptr)
                for (unsigned id : Ids(*action->menu()))
                    ids.push_back(id);
            else if (!action->isSeparator())
                ids.push_back(action->data().toUInt());
        }
        return ids;
    }
    // Searches depth first and returns the first match, or null. A separator carries no data and
    // reads as 0, so 0 is no useful id to look for. The action still belongs to its menu and must
    // not be used after the menu is gone.
    static QAction* FindId(const QMenu& menu, unsigned id)
    {
        for (QAction* action : menu.actions()) {
            if (action->menu() != nullptr) {
                if (QAction* found = FindId(*action->menu(), id))
                    return found;
            } else if (action->data().toUInt() == id) {
                return action;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the view before the document, keywords and
    // application object it works with, and the scope before the store it was given.
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CScriptedApp app;
    CKeywordDb keywords;
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

// The menu is chosen from both the kind and the zone: the outline column alone leads to four
// different menus, and a date cell has one on the first line but none on a continuation line.
TEST_F(GridMenusTest, ContextMenuFollowsColumnKindAndZone)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::startDate, ColumnKind::status, ColumnKind::priority, ColumnKind::category,
                      ColumnKind::linked, ColumnKind::contact, ColumnKind::keywords, ColumnKind::note, ColumnKind::custom,
                      ColumnKind::percent});
    const struct {
        int kind;
        int zone;
        const char* menu;  // nullptr: no menu
    } cases[] = {
        {ColumnKind::startDate, HitZone::firstLine, "startDateMenu"},
        {ColumnKind::startDate, HitZone::continuation, nullptr},
        {ColumnKind::status, HitZone::firstLine, "typeMenu"},
        {ColumnKind::outline, HitZone::expandBox, "typeMenu"},
        {ColumnKind::priority, HitZone::firstLine, "priorityMenu"},
        {ColumnKind::outline, HitZone::priority, "priorityMenu"},
        {ColumnKind::category, HitZone::firstLine, "categoryContextMenu"},
        {ColumnKind::linked, HitZone::firstLine, "linkMenu"},
        {ColumnKind::contact, HitZone::firstLine, "contactContextMenu"},
        {ColumnKind::keywords, HitZone::firstLine, "keywordsContextMenu"},
        {ColumnKind::custom, HitZone::firstLine, "itemContextMenu"},
        {ColumnKind::outline, HitZone::gutter, "itemContextMenu"},
        {ColumnKind::outline, HitZone::text, "textContextMenu"},
        {ColumnKind::outline, HitZone::continuation, "textContextMenu"},
        {ColumnKind::note, HitZone::firstLine, nullptr},
        {ColumnKind::percent, HitZone::firstLine, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " zone " << c.zone);
        // Row 0 is made current again before each case; otherwise row 1 would still be current
        // from the case before and the check after the build would prove nothing.
        DocState::Outline(doc).currentItem = 0;
        // The caller owns the menu, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(view->BuildContextMenu(Hit(1, c.kind, c.zone)));
        if (c.menu == nullptr) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), c.menu);
        EXPECT_EQ(doc.GetOutline().currentItem, 1);  // the clicked row became current
    }
    // The gutter with items selected shows the Edit menu; a simple item's date has none.
    doc.SelectItem(doc.GetItem(0), nullptr);
    // The same hit gave the item menu in the table above. The selected item is row 0 and the click
    // is on row 1, so the clicked row need not be part of the selection.
    std::unique_ptr<QMenu> edit(view->BuildContextMenu(Hit(1, ColumnKind::outline, HitZone::gutter)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "editContextMenu");
    doc.GetItem(0)->SetType(kItemSimple);
    EXPECT_EQ(view->BuildContextMenu(Hit(0, ColumnKind::startDate)), nullptr);
}

// Follows one date edit from end to end: the menu entry opens the calendar, the calendar starts on
// the stored date, and a click in it stores the new date and closes the edit.
TEST_F(GridMenusTest, SelectDateOpensTheCalendarOnTheItemsDate)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::dueDate});
    doc.GetItem(1)->SetDueDate(COleDateTime(2026, 2, 3, 0, 0, 0));
    // The x asked for is 400; the calendar may end up further left, as checked below.
    view->calendarPoint = QPoint(400, 20);
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(Hit(1, ColumnKind::dueDate)));
    ASSERT_NE(menu, nullptr);
    QAction* select = FindId(*menu, MenuCmd::dueDates[0]);
    ASSERT_NE(select, nullptr);
    select->trigger();
    ASSERT_EQ(view->GetEditMode(), EditMode::dueCalendar);
    auto* calendar = view->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 2, 3));
    // The calendar is moved left if it would pass the right edge: in a viewport 500 wide, a
    // calendar 250 wide lands at min(400, 250) = 250.
    EXPECT_EQ(calendar->x(), std::min(400, view->viewport()->width() - calendar->width()));
    // Emitting the signal does the work of a mouse click on that day, without having to find its
    // cell in the widget.
    emit calendar->clicked(QDate(2026, 2, 10));
    EXPECT_EQ(doc.GetItem(1)->GetDueDate(), COleDateTime(2026, 2, 10, 0, 0, 0));
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
}

TEST_F(GridMenusTest, KeywordsMenuGroupsTogglesAndStaysInItsRange)
{
    CCategoryList groups;
    groups.SetName(0, "Zeta", false);
    groups.SetName(1, "<b>x</b> & co", false);
    // No keyword below belongs to slot 2, so this category gets no popup and the menu has five
    // entries, not six.
    groups.SetName(2, "Empty", false);
    keywords.SetCategories(groups);
    // The keywords alternate between slots 0 and 1, and there are more of them than the id range
    // can hold. Starting at 100000 keeps the numbers equally long, so text order and number order
    // agree.
    for (int i = 0; i < 4100; ++i)
        keywords.InsertSorted(CKeywordRec("kw" + std::to_string(100000 + i), static_cast<std::uint16_t>(i % 2), -1));
    // "<" sorts before "k", which puts this keyword ahead of the 4100 others and so inside the
    // part that survives the cut.
    keywords.InsertSorted(CKeywordRec("<img src=x>", 1, -1));
    Open({"a"}, {ColumnKind::outline, ColumnKind::keywords});
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(Hit(0, ColumnKind::keywords)));
    ASSERT_NE(menu, nullptr);
    // "&Insert...", "&Remove", a separator, then the popups in name order ("<" before "Z").
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    ASSERT_NE(actions[3]->menu(), nullptr);
    EXPECT_EQ(actions[3]->text(), "<b>x</b> && co");  // literal, "&" doubled
    EXPECT_EQ(actions[4]->text(), "Zeta");
    const std::vector<unsigned> ids = Ids(*menu);
    std::size_t inRange = 0;
    // The upper bound of 30000 is wider than the range on purpose of the check: an id that ran
    // past keywordLast is counted and reported here instead of being filtered out.
    for (unsigned id : ids)
        if (id >= MenuRange::keywordFirst && id < 30000) {
            EXPECT_LE(id, MenuRange::keywordLast);
            ++inRange;
        }
    // 4101 keywords were inserted, so 101 of them get no entry.
    EXPECT_EQ(inRange, 4000u);  // cut at the range's size

    // Toggling twice restores the keywords; the id maps to the keyword it was built for.
    const int index = keywords.FindKeyword("<img src=x>");
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 4000);
    // The id is keywordFirst plus the keyword's index in the whole database, not its place within
    // its group's popup.
    QAction* entry = FindId(*menu, MenuRange::keywordFirst + static_cast<unsigned>(index));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "<img src=x>");
    // The first trigger adds the keyword to the current item, the second takes it off again.
    entry->trigger();
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "<img src=x>");
    entry->trigger();
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "");
    // With items selected the keyword entries are left out and the range does nothing.
    doc.SelectItem(doc.GetItem(0), nullptr);
    std::unique_ptr<QMenu> selected(view->BuildContextMenu(Hit(0, ColumnKind::keywords)));
    EXPECT_EQ(selected->actions().size(), 2);
    // The result is true although nothing changes: it says that the id belongs to a range, not
    // that the command had an effect.
    EXPECT_TRUE(view->OnRangeCommand(MenuRange::keywordFirst + static_cast<unsigned>(index)));
    EXPECT_EQ(doc.GetItem(0)->GetKeywords(), "");
}

TEST_F(GridMenusTest, CategoryBuilderSortsWithoutCaseAndIsCut)
{
    CCategoryList many(64);
    // Even slots are "B100", "B102" and so on, odd slots "a101", "a103" and so on: 30 names of
    // each kind, 60 in all.
    for (int slot = 0; slot < 60; ++slot)
        many.SetName(slot, (slot % 2 ? "a" : "B") + std::to_string(100 + slot), false);
    QMenu menu;
    menu.addAction("&Edit Categories...");
    menu.addSeparator();
    std::vector<std::pair<unsigned, int>> chosen;
    // The 2 is the number of fixed entries to keep at the top, the 3 the current slot. The result
    // maps each id to the slot it was built for.
    const std::map<unsigned, int> ids = BuildCategoryMenu(menu, 2, many, 3, [&](unsigned id, int slot) { chosen.emplace_back(id, slot); });
    ASSERT_EQ(ids.size(), 40u);
    EXPECT_EQ(ids.begin()->first, 4100u);
    EXPECT_EQ(ids.rbegin()->first, 4139u);
    const QList<QAction*> actions = menu.actions();
    // The two fixed entries plus the 40 that the range has room for.
    ASSERT_EQ(actions.size(), 42);
    // Without regard to case every "a" name comes before the "B" names (bytes would put "B" first).
    EXPECT_EQ(actions[2]->text(), "a101");
    // The 30 "a" names come first, leaving room for ten "B" names: B100, B102 and on to B118.
    EXPECT_EQ(actions[41]->text(), "B118");
    // The current slot's entry is checked; a choice reports the slot it was built for.
    int checked = 0;
    // Slot 3, "a103", is the one expected to be checked.
    for (QAction* action : actions)
        checked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    // Behind the two fixed entries come a101, a103, a105 and a107, so this is a107 and the
    // callback should report slot 7.
    actions[5]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].second, ids.at(chosen[0].first));
    // Rebuilding keeps the fixed entries only once.
    BuildCategoryMenu(menu, 2, many, -1, {});
    // The 40 entries built before are replaced; had they been kept, the menu would hold 82.
    EXPECT_EQ(menu.actions().size(), 42);
}

// A range id is just a number, and the lists behind it can change while a menu is open. Each part
// runs an id that no longer fits and checks that the document stays as it was, then in two cases
// runs one that does fit.
TEST_F(GridMenusTest, StaleRangeIdsDoNothing)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::category, ColumnKind::contact});
    CCategoryList categories;
    categories.SetName(0, "Unfiled", false);
    categories.SetName(1, "Home", false);
    categories.SetName(2, "Work & Play", false);
    DocState::Outline(doc).items.SetCategories(categories);
    // This is the only contact in the outline, so the contact list has a single entry.
    doc.GetItem(1)->SetContact("Ann");

    QMenu menu;
    view->BuildCategorySubmenu(menu, 0);
    QAction* work = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == "Work && Play")
            work = action;
    ASSERT_NE(work, nullptr);
    // Only the number is kept, because the menu is rebuilt further down and its old actions are
    // not to be relied on after that.
    const unsigned workId = work->data().toUInt();
    // Renamed since the menu was built: the id no longer stands for a category.
    categories.SetName(2, "Other", false);
    DocState::Outline(doc).items.SetCategories(categories);
    view->OnRangeCommand(workId);
    EXPECT_EQ(doc.GetItem(0)->GetCategory(), 0);
    view->BuildCategorySubmenu(menu, 0);
    view->OnRangeCommand(MenuRange::categoryFirst + 1);  // "Other" after "Home"
    // Ids follow the sorted names and not the slots: "Home" is at position 0 and "Other" at
    // position 1, while "Other" has slot 2, which is what the item stores.
    EXPECT_EQ(doc.GetItem(0)->GetCategory(), 2);

    // Filters and contacts: indexes past the lists as they are now.
    CItemFilter filter;
    filter.name = "one";
    doc.AddFilter(filter);
    // One filter exists, so index 0 is the only valid one.
    view->OnRangeCommand(MenuRange::filterFirst + 5);
    EXPECT_EQ(doc.GetOutline().activeFilter, -1);
    // The same bound holds when the filter is set directly and not through a menu id.
    view->SetActiveFilter(7);
    EXPECT_EQ(doc.GetOutline().activeFilter, -1);
    view->OnRangeCommand(MenuRange::contactFirst + 3);
    EXPECT_EQ(doc.GetItem(0)->GetContact(), "");
    view->OnRangeCommand(MenuRange::contactFirst);
    EXPECT_EQ(doc.GetItem(0)->GetContact(), "Ann");
    // Message 1146 with an index outside the user's outline list.
    EXPECT_EQ(view->OnOutlineLinkDrop(3, CellPoint(1, ColumnKind::outline)), 0);
    EXPECT_FALSE(doc.GetItem(1)->HasLink());
    // An id in none of the ranges gives false, unlike a stale id inside one.
    EXPECT_FALSE(view->OnRangeCommand(42));
}

// The views with a copy of the first one added under another name.
COutlineViewDefs WithSecondView(COutlineViewDefs views, const std::string& name)
{
    // A copy, so the new name leaves the current view alone, and push_back may move the list's
    // storage without affecting it.
    COutlineViewDef second = views.GetCurrentView();
    second.name = name;
    views.push_back(second);
    return views;
}

TEST_F(GridMenusTest, ViewsMenuSwitchesToTheViewItWasBuiltFor)
{
    Open({"a"}, {ColumnKind::outline, ColumnKind::priority});
    const COutlineViewDefs views = WithSecondView(doc.GetOutline().viewDefs, "Second & more");
    doc.SetViewDefs(views, nullptr);
    QMenu menu;
    view->BuildViewsMenu(menu);
    // The views, a separator, "Edit Views..." and "Save as Default".
    ASSERT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.actions()[1]->text(), "Second && more");
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    // The id is kept while the view it stands for is removed and put back.
    const unsigned secondId = menu.actions()[1]->data().toUInt();
    // Removed since the menu was built: nothing happens.
    COutlineViewDefs without = doc.GetOutline().viewDefs;
    without.DeleteView("Second & more");
    doc.SetViewDefs(without, nullptr);
    view->OnRangeCommand(secondId);
    EXPECT_NE(doc.GetOutline().viewDefs.currentName, "Second & more");
    // With the view back in the list the same id works again, without the menu being rebuilt.
    doc.SetViewDefs(views, nullptr);
    view->OnRangeCommand(secondId);
    EXPECT_EQ(doc.GetOutline().viewDefs.currentName, "Second & more");
}

// A new outline names no current view until one is picked: its first view is the current one.
TEST_F(GridMenusTest, WithNoCurrentNameTheFirstViewIsCurrent)
{
    Open({"a"}, {ColumnKind::outline, ColumnKind::priority});
    COutlineViewDefs views = WithSecondView(doc.GetOutline().viewDefs, "Second");
    views.currentName.clear();
    doc.SetViewDefs(views, nullptr);
    // Makes sure that storing the views did not fill in a name, as the rest of the test depends on
    // it being empty.
    ASSERT_EQ(doc.GetOutline().viewDefs.currentName, "");
    QMenu menu;
    view->BuildViewsMenu(menu);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
    // Picking the view already shown is no change: no undo step, nothing to save.
    doc.SetModifiedFlag(false);
    // Compared after each choice: picking the view already shown leaves the count alone, a real
    // switch adds exactly one step.
    const int steps = doc.GetUndoStack().GetSize();
    view->OnRangeCommand(menu.actions()[0]->data().toUInt());
    EXPECT_EQ(doc.GetUndoStack().GetSize(), steps);
    EXPECT_FALSE(doc.IsModified());
    view->OnRangeCommand(menu.actions()[1]->data().toUInt());
    EXPECT_EQ(doc.GetOutline().viewDefs.currentName, "Second");
    EXPECT_EQ(doc.GetUndoStack().GetSize(), steps + 1);
}

TEST_F(GridMenusTest, OutlineLinksNeverOfferTheOutlineItself)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::linked});
    doc.SetPathName("/tmp/own.otl", false);
    app.config.outlines.AddOutline("/tmp/other.otl", false, false);
    app.config.outlines.AddOutline("/tmp/own.otl", false, false);
    // Never added to the registry below, so there is no id to link to and it is not offered. With
    // the outline's own entry left out as well, one of the three remains.
    app.config.outlines.AddOutline("/tmp/unregistered.otl", false, false);
    app.info.Add("/tmp/other.otl", 0x42);
    app.info.Add("/tmp/own.otl", 0x43);
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(Hit(1, ColumnKind::linked)));
    ASSERT_NE(menu, nullptr);
    QMenu* with = menu->findChild<QMenu*>("withOutlineMenu");
    ASSERT_NE(with, nullptr);
    ASSERT_EQ(with->actions().size(), 1);
    EXPECT_EQ(with->actions()[0]->text(), "other");
    with->actions()[0]->trigger();
    // An outline link is 0x1000000 plus the registry id, here 0x42.
    EXPECT_EQ(doc.GetItem(1)->GetLink(), 0x1000042u);
    EXPECT_EQ(COutlinerView::LinkPopupText(doc.GetItem(1)->GetLink()), "other");
    // The Outline Manager's drop links the item under the point.
    EXPECT_EQ(view->OnOutlineLinkDrop(0, CellPoint(0, ColumnKind::outline)), 0);
    EXPECT_EQ(doc.GetItem(0)->GetLink(), 0x1000042u);
}

// Opened through a link to its file or a linked folder, the outline is still itself: its entry under the
// file's own name is not offered as a link target, nor linked by choosing its menu entry.
TEST_F(GridMenusTest, OutlineLinksNeverOfferTheOutlineOpenUnderAnotherName)
{
    CScratchFolder scratch;
    const std::string own = scratch.File("own.otl");
    const std::string other = scratch.File("other.otl");
    // Both files have to exist, so that the links made below lead to something.
    ASSERT_TRUE(CScratchFolder::Write(own, "x"));
    ASSERT_TRUE(CScratchFolder::Write(other, "y"));
    // The relative target is resolved from the link's own folder, so it means the own.otl beside
    // it.
    std::filesystem::create_symlink("own.otl", scratch.File("ownlink.otl"));
    // The link points at the folder that contains it, which makes alias/own.otl a second path to
    // own.otl.
    std::filesystem::create_directory_symlink(scratch.Path(), scratch.File("alias"));
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::linked});
    app.config.outlines.AddOutline(own, false, false);
    app.config.outlines.AddOutline(other, false, false);
    app.info.Add(own, 0x43);
    app.info.Add(other, 0x42);
    // Neither path equals the listed one as text, so comparing strings would take the outline for
    // a different one.
    for (const std::string& name : {scratch.File("ownlink.otl"), scratch.File("alias/own.otl")}) {
        SCOPED_TRACE(name);
        doc.SetPathName(name, false);
        std::unique_ptr<QMenu> menu(view->BuildContextMenu(Hit(1, ColumnKind::linked)));
        ASSERT_NE(menu, nullptr);
        QMenu* with = menu->findChild<QMenu*>("withOutlineMenu");
        ASSERT_NE(with, nullptr);
        ASSERT_EQ(with->actions().size(), 1);
        EXPECT_EQ(with->actions()[0]->text(), "other");
        // The entry's own command, had it been offered, links nothing.
        view->OnRangeCommand(MenuRange::outlineFirst);
        // own.otl was added first, so the first id of the range stands for it. Building the menu
        // made item 1 current, so that is where a link would appear.
        EXPECT_EQ(doc.GetItem(1)->GetLink(), kNoLink);
    }
}

TEST_F(GridMenusTest, SwitchingTheFilterKeepsTheCurrentItemOnItsLine)
{
    // Every third item matches the filter used below: 100 of 300, item 60 among them.
    for (int i = 0; i < 300; ++i)
        AddItem(DocState::Outline(doc), (i % 3 == 0 ? "keep " : "drop ") + std::to_string(i), 0);
    Open({}, {ColumnKind::outline});
    CItemFilter filter;
    filter.name = "keep";
    filter.text = "keep";
    const int index = doc.AddFilter(filter);
    view->SetCurrentItem(60, 0);
    // The item's distance from the top of the viewport. It asks the layout again on each call,
    // because switching the filter changes the line the item is on.
    const auto screenY = [&] { return view->GetLayout().LineTop(view->GetLayout().FirstLineOfItem(60)) - view->ScrollY(); };
    // Scrolls by the difference between the wanted and the present offset, which puts item 60 five
    // lines below the top.
    view->OnScrollBy(0, view->GetLayout().LineTop(view->GetLayout().FirstLineOfItem(60)) - 5 * view->GetLineHeight() - view->ScrollY());
    const int before = screenY();
    QMenu menu;
    view->BuildFilterMenu(menu, 0);
    ASSERT_EQ(menu.actions().size(), 2);  // a separator and the filter
    menu.actions()[1]->trigger();
    ASSERT_EQ(doc.GetOutline().activeFilter, index);
    EXPECT_EQ(doc.GetOutline().currentItem, 60);
    // With one line per item, 60 lines lie above the item before the switch and 20 after it, so
    // the scroll offset has to shrink by 40 lines to keep it in place.
    EXPECT_EQ(screenY(), before);
}

TEST_F(GridMenusTest, HeaderClickStoresOnlyValidSortKeysAndFixesImageColumns)
{
    Open({"a"}, {ColumnKind::outline, ColumnKind::status, ColumnKind::priority, ColumnKind::note});
    auto* header = view->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    // Section numbers follow the order of the kinds passed to Open: 1 is the status column, whose
    // width is fixed, and 0 the outline column, which the user can resize.
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    // A known value that a rejected click must leave untouched; the -1 in the reads below would
    // show that the entry is missing.
    WriteProfileInt("Sort", "FirstSort", 7);
    view->OnHeaderItemClick(3);  // the note column sorts nothing
    EXPECT_EQ(GetProfileInt("Sort", "FirstSort", -1), 7);
    view->OnHeaderItemClick(2);
    // What is stored is the sort key for the column's kind, not the clicked column's index.
    EXPECT_EQ(GetProfileInt("Sort", "FirstSort", -1), COutlinerDoc::ColumnToSortKey(ColumnKind::priority));
    view->OnHeaderItemClick(99);  // no such column
    EXPECT_EQ(GetProfileInt("Sort", "FirstSort", -1), COutlinerDoc::ColumnToSortKey(ColumnKind::priority));
}

TEST_F(GridMenusTest, UserNamesShowLiterally)
{
    // Qt takes a single "&" in menu text as the mark of a shortcut letter and does not show it;
    // "&&" shows one.
    EXPECT_EQ(MenuText("Salt & Pepper"), "Salt && Pepper");
    EXPECT_EQ(PlainToolTip("plain"), "plain");
    // Markup-like names are escaped inside a rich-text frame, so they show as typed.
    EXPECT_EQ(PlainToolTip("<b>x</b>"), "<qt>&lt;b&gt;x&lt;/b&gt;</qt>");
}

// ---- hover popups ----

TEST_F(GridMenusTest, LinkPopupDoubleClickOpensOnlyOutlineFiles)
{
    CScriptedHost host;
    SetGridHost(&host);
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tarvik-linkpopup-" + std::to_string(::getpid()));
    // A directory with an outline's extension: the name alone must not be enough to open it.
    std::filesystem::create_directories(folder / "folder.otl");
    std::ofstream(folder / "there.otl") << "<tarvik-outline/>";
    std::ofstream(folder / "script.sh") << "echo";
    Open({"a"}, {ColumnKind::outline, ColumnKind::linked});
    // An outline link to registry id 7. The link stays the same throughout; each case registers
    // another path under that id.
    doc.GetItem(0)->SetLink(0x1000007);
    const struct {
        std::filesystem::path path;
        bool opened;
    } cases[] = {
        {folder / "there.otl", true},
        {folder / "missing.otl", true},  // the open path reports the missing file
        {folder / "script.sh", false},
        {folder / "folder.otl", false},
    };
    for (const auto& c : cases) {
        app.info.clear();
        app.info.Add(c.path.string(), 7);
        host.opened.clear();
        // The double click is meant for a popup that is already showing, so the pointer is moved
        // over the cell first.
        view->OnMouseMove(CellPoint(0, ColumnKind::linked), Qt::NoModifier);
        ASSERT_EQ(view->GetEditMode(), EditMode::linkPopup) << c.path;
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(0, ColumnKind::linked));
        // The popup ends in every case; only the recorded paths tell whether the target was
        // opened.
        EXPECT_EQ(view->GetEditMode(), EditMode::caret);
        EXPECT_EQ(host.opened.size(), c.opened ? 1u : 0u) << c.path;
    }
    // The host is a local variable, so the global pointer is cleared before it goes out of scope.
    SetGridHost(nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(GridMenusTest, NotePopupWrapsQuietsAndEndsOffItsRow)
{
    Open({"a", "b"}, {ColumnKind::outline, ColumnKind::note, ColumnKind::categoryIcon, ColumnKind::linked});
    // One long word without a break, far too much for the popup: at 6 pixels a character, 240
    // pixels hold 40 of them and the text would need 25 lines.
    doc.GetItem(0)->SetNote(std::string(1000, 'n'));
    doc.GetItem(1)->SetNote("<b>short</b>");
    view->OnMouseMove(CellPoint(0, ColumnKind::note), Qt::NoModifier);
    ASSERT_EQ(view->GetEditMode(), EditMode::notePopup);
    CPopupNote& note = GetPopupNote(view.get());
    EXPECT_TRUE(note.isVisible());
    const QFontMetrics metrics(note.font());
    EXPECT_EQ(note.width(), 240);
    // The height stops at six lines, however long the note is.
    EXPECT_EQ(note.height(), 6 * metrics.height());
    // Plain text makes markup in a note show as typed; the second item's note checks this below.
    EXPECT_EQ(note.textFormat(), Qt::PlainText);

    // Leaving the row ends it; the same row stays quiet for a second, another row's note shows at once.
    view->OnMouseMove(CellPoint(0, ColumnKind::outline), Qt::NoModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_FALSE(note.isVisible());
    view->OnMouseMove(CellPoint(0, ColumnKind::note), Qt::NoModifier);
    // This relies on the two moves following each other within that second.
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    view->OnMouseMove(CellPoint(1, ColumnKind::note), Qt::NoModifier);
    ASSERT_EQ(view->GetEditMode(), EditMode::notePopup);
    EXPECT_EQ(note.text(), "Note: <b>short</b>");
    // Ends the popup, so that the icon checks below start from caret mode.
    view->CommitCell();

    // Icon tooltips off: the category name stays hidden, the link text still shows.
    GetAppSettings().SetShowIconTooltips(false);
    view->OnMouseMove(CellPoint(0, ColumnKind::categoryIcon), Qt::NoModifier);
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    doc.GetItem(0)->SetLink(kPendingTodoLink);
    view->OnMouseMove(CellPoint(0, ColumnKind::linked), Qt::NoModifier);
    ASSERT_EQ(view->GetEditMode(), EditMode::linkPopup);
    EXPECT_EQ(GetPopupName(view.get()).text(), "To Do Link (New)");
    // A press anywhere ends a popup.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(1, ColumnKind::outline));
    // The click lands on another row and column than the popup's cell, and still ends it.
    EXPECT_EQ(view->GetEditMode(), EditMode::caret);
    EXPECT_FALSE(GetPopupName(view.get()).isVisible());
}

TEST_F(GridMenusTest, LinkPopupTextByKind)
{
    app.info.Add("/data/Plans.otl", 7);
    // The part above the low 24 bits gives the kind: 0 is a to-do, 1 an outline, 2 a calendar
    // entry. The rest is the id, so 0x1000008 asks for outline 8, which is not registered and gets
    // the fallback text.
    const struct {
        std::uint32_t link;
        const char* text;
    } cases[] = {
        {kPendingTodoLink, "To Do Link (New)"},
        {0x000123, "To Do Link"},
        {0x1000007, "Plans"},
        {0x1000008, "-- Unknown Outline --"},
        {0x2000005, "Calendar Link"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COutlinerView::LinkPopupText(c.link), c.text) << std::hex << c.link;
}

TEST_F(GridMenusTest, PercentPopupShowsTheDraggedValue)
{
    Open({"task"}, {ColumnKind::outline, ColumnKind::status});
    const QPoint press = CellPoint(0, ColumnKind::status);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(view->GetEditMode(), EditMode::percentDrag);
    ASSERT_NE(view->percentPopup, nullptr);
    // The number is padded to three places, so the text keeps its length from 0 to 100.
    EXPECT_EQ(view->percentPopup->text(), "  0%");
    view->OnMouseMove(press + QPoint(10, 0), Qt::NoModifier);
    EXPECT_EQ(view->percentPopup->text(), " 25%");
    // Releasing the button ends the drag: the popup is gone and the value last shown is stored in
    // the item.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(10, 0));
    EXPECT_EQ(view->percentPopup, nullptr);
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 25);
}

// The grid's ranges lie outside the command table's numbers and apart from each other, so a range entry
// never runs a named command or another range's entry.
TEST(GridMenuRanges, HoldNoNamedCommandAndDoNotOverlap)
{
    for (const MenuRange::CRange& range : MenuRange::gridRanges) {
        // A range with its ends swapped would contain no id and so pass the command check below
        // without testing anything.
        EXPECT_LE(range.first, range.last);
        for (const CCommandInfo& command : GetCommandTable())
            EXPECT_FALSE(command.id >= range.first && command.id <= range.last) << command.name;
        for (const MenuRange::CRange& other : MenuRange::gridRanges) {
            // The address comparison leaves out a range against itself. Both ends belong to a
            // range, so the comparisons are strict: 100 to 139 and 139 to 150 share 139 and count
            // as overlapping.
            const bool apart = &other == &range || other.last < range.first || other.first > range.last;
            EXPECT_TRUE(apart) << range.first << " " << other.first;
        }
    }
}

}  // namespace
