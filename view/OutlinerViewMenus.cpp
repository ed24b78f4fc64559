// The grid's context menus (the one the column kind's delegate names for a hit), the header menu, the sub-menus built from the
// outline and the user's data (categories, outlines to link with, filters, views, contacts, keywords),
// the commands of those lists as id ranges, the header's item click and the Outline Manager's link drop.
// Every list is cut at its range's size, every entry shows its name literally, and a range command acts
// on the entry its id was built for, checked against the list as it is now: a stale id does nothing.

#include "OutlinerView.h"

#include "CategoryMenu.h"
#include "CommandIds.h"
#include "File.h"
#include "GridHost.h"
#include "Keywords.h"
#include "MenuIds.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Profile.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "ViewStringIds.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace {

using namespace ViewStringId;
// An outline link is this base plus the low 24 bits of the outline's id, so the id can never carry
// into the bits above it: id 0x12 gives 0x1000012. Code that reads a link back masks the registry
// id the same way before comparing.
constexpr std::uint32_t kOutlineLinkBase = 0x1000000;
constexpr int kMaxSortKey = 10;

// One row of a static command list. For a separator row the id is not read, so the tables below
// put 0 there.
struct CMenuCommand {
    unsigned id;
    const char* text;  // nullptr: a separator
};

// Drops the entries of one range.
template <class Map>
void ForgetRange(Map& entries, unsigned first, unsigned last)
{
    // Both ends are inclusive: with first 10 and last 12 the entries 10, 11 and 12 go and 13
    // stays. Every builder calls this before it fills its range, so ids from an earlier, longer
    // list do not linger.
    entries.erase(entries.lower_bound(first), entries.upper_bound(last));
}

// May return null, and the callers test for that before they touch the outlines or the keywords.
const CTarvikUserConfig* UserConfig()
{
    return GetOutlinerApp().GetUserConfig();
}

}  // namespace

// ---- commands in menus ----

void COutlinerView::RunMenuCommand(unsigned id)
{
    GetGridHost().ExecuteCommand(*this, id);
}

// An entry of the menu itself, with its own text, that runs the command through the route.
static QAction* AddOwnMenuCommand(COutlinerView& view, QMenu& menu, unsigned id, const char* text)
{
    // The menu is the parent, so the action is destroyed with it. The text is taken as written,
    // which lets an ampersand mark the shortcut letter, unlike the user's names, which pass
    // through MenuText.
    QAction* action = new QAction(QString::fromUtf8(text), &menu);
    action->setData(id);
    // The view is the connection's context object, so the raw reference in the lambda cannot be
    // used after the view is destroyed: Qt drops the connection first.
    QObject::connect(action, &QAction::triggered, &view, [&view, id] { view.RunMenuCommand(id); });
    menu.addAction(action);
    return action;
}

// A command entry: the frame's own action when it has one (text, state and check come from the route),
// else an entry of the menu that runs the command.
static QAction* AddMenuCommand(COutlinerView& view, QMenu& menu, unsigned id, const char* text)
{
    // Adding a shared action does not transfer its ownership, so deleting the menu leaves the
    // frame's action alive for the next one.
    if (QAction* shared = GetGridHost().FindCommandAction(&view, id)) {
        menu.addAction(shared);
        return shared;
    }
    return AddOwnMenuCommand(view, menu, id, text);
}

// Appends the rows in order, so the number of rows, separators included, is what a caller passes
// as keep to the builder that fills the rest of the menu.
static void AddMenuCommands(COutlinerView& view, QMenu& menu, std::initializer_list<CMenuCommand> commands)
{
    for (const CMenuCommand& command : commands) {
        if (command.text == nullptr)
            menu.addSeparator();
        else
            AddMenuCommand(view, menu, command.id, command.text);
    }
}

// What an entry of one of the view's own ranges runs: the menu owner's runner, else the view's range
// handler for as long as the view lives.
static COutlinerView::MenuEntryRunner EntryRunner(COutlinerView& view, const COutlinerView::MenuEntryRunner& run)
{
    if (run)
        return run;
    // Range entries are connected with the menu as context, not the view, so the connection may
    // outlive the view. The guarded pointer turns a late click into a no-op.
    return [self = QPointer<COutlinerView>(&view)](unsigned id) {
        if (self)
            self->OnRangeCommand(id);
    };
}

// An entry of one of the view's own ranges.
static QAction* AddRangeEntry(QMenu& menu, unsigned id, const std::string& name, bool checked,
                              const COutlinerView::MenuEntryRunner& run)
{
    // The name is user data, so it goes through MenuText rather than straight into the action,
    // where an ampersand would be read as a shortcut mark.
    QAction* action = new QAction(MenuText(name), &menu);
    action->setData(id);
    action->setCheckable(true);
    action->setChecked(checked);
    // The runner and the id are captured by value, so the entry does not depend on the builder's
    // local variables once the builder has returned.
    QObject::connect(action, &QAction::triggered, &menu, [run, id] { run(id); });
    menu.addAction(action);
    return action;
}

// ---- sub-menu builders ----

void COutlinerView::BuildCategorySubmenu(QMenu& menu, int keep, const MenuEntryRunner& run)
{
    // The old ids are forgotten before the menu is rebuilt. If five categories shrink to three,
    // the last two ids have no entry left, and OnRangeCommand ignores a category id without one.
    ForgetRange(menuEntries, MenuRange::categoryFirst, MenuRange::categoryLast);
    const CCategoryList& categories = doc.GetOutline().items.GetCategories();
    const COutlineItem* current = doc.GetCurrentItem();
    // Without a current item the category passed is -1. The returned map ties each id to its slot,
    // and that slot is stored with its name so the command can later check that both still match.
    const std::map<unsigned, int> ids = BuildCategoryMenu(
        menu, keep, categories, current != nullptr ? current->GetCategory() : -1,
        [runner = EntryRunner(*this, run)](unsigned id, int /*slot*/) { runner(id); }, MenuRange::categoryFirst,
        MenuRange::categoryLast);
    for (const auto& [id, slot] : ids)
        menuEntries[id] = {slot, categories.GetName(slot)};
}

// Fills the menu from the user's configured outlines, leaving out the open one and those the
// registry does not know. Without a configuration the menu ends up empty.
void COutlinerView::BuildOutlineLinkMenu(QMenu& menu, const MenuEntryRunner& run)
{
    ForgetRange(menuEntries, MenuRange::outlineFirst, MenuRange::outlineLast);
    TrimMenu(menu, 0);
    const CTarvikUserConfig* config = UserConfig();
    if (config == nullptr)
        return;
    const COutlineInfo& registry = GetOutlinerApp().GetOutlineInfo();
    const COutlineItem* current = doc.GetCurrentItem();
    const std::uint32_t link = current != nullptr ? current->GetLink() : kNoLink;
    const MenuEntryRunner runner = EntryRunner(*this, run);
    // The range includes its last id, hence the + 1. Outlines beyond this count get no entry, so
    // an id can never run into the next range.
    const std::size_t room = MenuRange::outlineLast - MenuRange::outlineFirst + 1;
    for (std::size_t i = 0; i < config->outlines.size() && i < room; ++i) {
        const COutlineEntry& entry = config->outlines[i];
        if (IsSameFile(entry.path, doc.GetPathName()))
            continue;  // never the outline itself, under whichever name it is open
        const OutlineInfo_t* info = registry.FindByPath(entry.path);
        if (info == nullptr)
            continue;
        // The id comes from the position in the configuration, not in the menu. If outline 1 of
        // four is skipped, the entries are outlineFirst + 0, + 2 and + 3, and the offset still
        // finds the right outline.
        const unsigned id = MenuRange::outlineFirst + static_cast<unsigned>(i);
        // Checked only when the current item's link is of the outline kind and its id equals the
        // low 24 bits of this outline's id, the only part of the id a link stores.
        const bool checked = link != kNoLink && GetLinkKind(link) == 1 && GetLinkId(link) == (info->id & 0xFFFFFFu);
        AddRangeEntry(menu, id, entry.GetTitle(), checked, runner);
        // The path is stored, not the title shown, because OnRangeCommand compares it with the
        // path now at the same index and does nothing if the list has changed.
        menuEntries[id] = {static_cast<int>(i), entry.path};
    }
}

// Keeps the leading entries of the menu that the caller names and appends the filters after a
// separator. With no filters the separator is left out too.
void COutlinerView::BuildFilterMenu(QMenu& menu, int keep, const MenuEntryRunner& run)
{
    ForgetRange(menuEntries, MenuRange::filterFirst, MenuRange::filterLast);
    TrimMenu(menu, keep);
    const CItemFilterList& filters = doc.GetOutline().filters;
    if (filters.IsEmpty())
        return;
    menu.addSeparator();
    const MenuEntryRunner runner = EntryRunner(*this, run);
    const int room = static_cast<int>(MenuRange::filterLast - MenuRange::filterFirst + 1);
    for (int i = 0; i < filters.GetCount() && i < room; ++i) {
        const unsigned id = MenuRange::filterFirst + static_cast<unsigned>(i);
        AddRangeEntry(menu, id, filters[i].name, i == doc.GetOutline().activeFilter, runner);
        menuEntries[id] = {i, filters[i].name};
    }
}

void COutlinerView::BuildViewsMenu(QMenu& menu, const MenuEntryRunner& run)
{
    ForgetRange(menuEntries, MenuRange::viewFirst, MenuRange::viewLast);
    TrimMenu(menu, 0);
    const COutlineViewDefs& views = doc.GetOutline().viewDefs;
    const MenuEntryRunner runner = EntryRunner(*this, run);
    const std::size_t room = MenuRange::viewLast - MenuRange::viewFirst + 1;
    // The current view is recognised by its address in the list rather than by its name, so a name
    // that occurs twice does not get two check marks.
    const COutlineViewDef* current = &views.GetCurrentViewConst();
    for (std::size_t i = 0; i < views.size() && i < room; ++i) {
        const unsigned id = MenuRange::viewFirst + static_cast<unsigned>(i);
        AddRangeEntry(menu, id, views[i].name, &views[i] == current, runner);
        menuEntries[id] = {static_cast<int>(i), views[i].name};
    }
    menu.addSeparator();
    // These two follow the list on every rebuild, since TrimMenu with 0 has cleared the whole
    // menu, the earlier pair included.
    AddMenuCommand(*this, menu, Cmd::editViews, "Edit Views...");
    AddMenuCommand(*this, menu, Cmd::saveViewsAsDefault, "&Save as Default");
}

void COutlinerView::BuildContactMenu(QMenu& menu, int keep, const MenuEntryRunner& run)
{
    ForgetRange(menuEntries, MenuRange::contactFirst, MenuRange::contactLast);
    TrimMenu(menu, keep);
    std::vector<std::string> names;
    doc.GetOutline().GetContactNames(names);
    const COutlineItem* current = doc.GetCurrentItem();
    // With a selection the command sets the contact of all the selected items, so no single
    // contact is shown as checked. An empty string stands for that case and for a missing current
    // item.
    const std::string contact =
        current != nullptr && doc.GetSelection().empty() ? current->GetContact() : std::string();
    const MenuEntryRunner runner = EntryRunner(*this, run);
    const std::size_t room = MenuRange::contactLast - MenuRange::contactFirst + 1;
    for (std::size_t n = 0; n < names.size() && n < room; ++n) {
        const unsigned id = MenuRange::contactFirst + static_cast<unsigned>(n);
        AddRangeEntry(menu, id, names[n], !contact.empty() && names[n] == contact, runner);
        menuEntries[id] = {static_cast<int>(n), names[n]};
    }
}

// Rebuilds the keywords part as one popup per category, with the current item's keywords checked.
// The work is done only for a single current item, as the command changes one item at a time.
void COutlinerView::BuildKeywordsMenu(QMenu& menu, int keep, const MenuEntryRunner& run)
{
    ForgetRange(menuEntries, MenuRange::keywordFirst, MenuRange::keywordLast);
    TrimMenu(menu, keep);
    const CKeywordDb* keywords = keywordDb;
    // The view's own database wins when it is set, and the user's configuration is the fallback.
    // OnRangeCommand makes the same choice, so an id without an entry is looked up in the same
    // list.
    if (keywords == nullptr) {
        if (const CTarvikUserConfig* config = UserConfig())
            keywords = &config->keywords;
    }
    const COutlineItem* current = doc.GetCurrentItem();
    // This comes after the trim, so a menu that cannot offer keywords still loses the old popups
    // and keeps only its leading entries.
    if (!doc.GetSelection().empty() || keywords == nullptr || current == nullptr)
        return;
    menu.addSeparator();
    // The position of the first popup, taken after the separator is added. With two kept commands
    // and the separator it is 3, and the sorted insertion below counts from there.
    const int first = static_cast<int>(menu.actions().size());
    // The item stores its keywords as one string separated by bars. The hash set built from it
    // answers the check mark question for each keyword without searching the string again.
    const CKeywordSet itemSet(current->GetKeywords(), '|');
    const std::unordered_set<std::string> has(itemSet.begin(), itemSet.end());
    const CCategoryList& categories = keywords->GetCategories();
    const MenuEntryRunner runner = EntryRunner(*this, run);
    // The keywords of each category in one pass over the database.
    std::vector<std::vector<int>> byCategory(static_cast<std::size_t>(std::max(categories.GetCount(), 0)));
    const int room = static_cast<int>(MenuRange::keywordLast - MenuRange::keywordFirst + 1);
    const int count = std::min(keywords->GetKeywordCount(), room);
    for (int k = 0; k < count; ++k) {
        // Held as an unsigned index, so the one comparison below drops a negative category as well
        // as one past the end.
        const std::size_t slot = keywords->GetKeyword(k).category;
        if (slot < byCategory.size())
            byCategory[slot].push_back(k);
    }
    std::vector<std::pair<std::string, QMenu*>> placed;
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        const std::vector<int>& list = byCategory[static_cast<std::size_t>(slot)];
        if (name.empty() || list.empty())
            continue;  // an empty popup is dropped
        auto* popup = new QMenu(MenuText(name), &menu);
        for (int k : list) {
            const std::string& keyword = keywords->GetKeyword(k).name;
            // The id follows the keyword's index in the database, not its place in the popup.
            // Keywords 4 and 9 in one category get keywordFirst + 4 and + 9, so ids stay unique
            // across the popups.
            const unsigned id = MenuRange::keywordFirst + static_cast<unsigned>(k);
            AddRangeEntry(*popup, id, keyword, has.count(keyword) != 0, runner);
            menuEntries[id] = {k, keyword};
        }
        // In name order among the popups already placed.
        const auto at = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first > name; });
        // Each popup takes one place in the menu. With "Calls" and "Work" placed from position 3,
        // "Home" stops at "Work", index 1, and goes in at 4. Names compare byte by byte, so
        // capitals sort before small letters, and equal names keep the database order.
        const int position = first + static_cast<int>(at - placed.begin());
        const QList<QAction*> actions = menu.actions();
        // A position equal to the number of actions means the name sorts last, and there is no
        // action to insert before.
        if (position < actions.size())
            menu.insertMenu(actions[position], popup);
        else
            menu.addMenu(popup);
        // The list must grow in step with the menu, since its indexes are the offsets for the next
        // popup.
        placed.insert(at, {name, popup});
    }
}

// ---- context menus ----

// The date menus: "Select Date", "No Date", yesterday, today, tomorrow and, for start and due dates,
// the end of the week, the end of the month and the next month.
static void AddDateCommands(COutlinerView& view, QMenu& menu, const unsigned* ids, int count)
{
    // The ids passed in must follow this order, and count may be at most 8. A smaller count simply
    // cuts off the entries at the end.
    static const char* const texts[] = {"&Select Date...", "&No Date", "&Yesterday", "&Today", "T&omorrow",
                                        "End of &Week", "End of &Month", "Ne&xt Month"};
    for (int i = 0; i < count; ++i) {
        // When the frame has no action for selecting a date, the entry calls the view directly
        // instead of going through the command route. The remaining dates use the usual entries.
        if (i == 0 && GetGridHost().FindCommandAction(&view, ids[0]) == nullptr) {
            // The calendar is the cell editors' own.
            const unsigned id = ids[0];
            QAction* action = menu.addAction(QString::fromUtf8(texts[0]));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, &view, [&view, id] { view.OnSelectDateCommand(id); });
            continue;
        }
        AddMenuCommand(view, menu, ids[i], texts[i]);
        if (i == 1)
            menu.addSeparator();
    }
}

// Builds the menu for a hit, or returns null when there is no item or the cell offers none. The
// caller owns the result and must delete it, although the view is also its parent.
QMenu* COutlinerView::BuildContextMenu(const CGridHit& hit)
{
    const COutlineItem* item = doc.GetItemOrNull(hit.item);
    if (item == nullptr)
        return nullptr;
    // Runs before a menu is filled, because the builders take their check marks from the
    // document's current item and the commands later act on it. An item that is already current is
    // left alone.
    const auto makeCurrent = [&] {
        if (hit.item != CurrentItemIndex())
            SetCurrentItemAtLine(hit.line, 0);
    };
    auto menu = std::make_unique<QMenu>(this);
    const CColumnDelegate& column = GetColumnDelegate(hit.kind);
    switch (column.ContextMenu(hit)) {
    case CellMenu::dates: {
        const CDateColumn* dates = column.AsDates();
        // Tested before the item is made current, so a click that brings up no date menu also
        // leaves the current item where it was.
        if (dates == nullptr || !hit.firstLineOfRow || !column.CanEdit(doc, hit.item))
            return nullptr;
        makeCurrent();
        menu->setObjectName(dates->dateMenu.name);
        AddDateCommands(*this, *menu, dates->dateMenu.ids, dates->dateMenu.count);
        return menu.release();
    }
    case CellMenu::type:
        makeCurrent();
        menu->setObjectName("typeMenu");
        AddMenuCommands(*this, *menu, {{Cmd::typeSimple, "&Simple"}, {Cmd::typeToDo, "To &Do"}, {Cmd::typeTask, "&Task"},
                                       {0, nullptr}, {Cmd::nextActionParent, "&Parent of Next Actions"}});
        return menu.release();
    case CellMenu::priority:
        makeCurrent();
        menu->setObjectName("priorityMenu");
        // Priorities 1 to 4 are reached by counting up from priority1, so those ids must stay
        // consecutive.
        AddMenuCommands(*this, *menu, {{Cmd::priorityNone, "&None"}, {Cmd::priority1, "&1"}, {Cmd::priority1 + 1, "&2"},
                                       {Cmd::priority1 + 2, "&3"}, {Cmd::priority1 + 3, "&4"}, {Cmd::priority5, "&5"}});
        return menu.release();
    case CellMenu::category:
        makeCurrent();
        menu->setObjectName("categoryContextMenu");
        AddMenuCommands(*this, *menu, {{Cmd::editCategories, "&Edit Categories..."}, {0, nullptr}});
        // The 2 covers the command and the separator just added, which the builder must leave in
        // place. The contact and keyword menus count their two leading rows in the same way.
        BuildCategorySubmenu(*menu, 2);
        return menu.release();
    case CellMenu::link: {
        makeCurrent();
        menu->setObjectName("linkMenu");
        AddMenuCommands(*this, *menu, {{Cmd::linkWithToDo, "With &To Do"}, {0, nullptr}});
        QMenu* with = menu->addMenu(QStringLiteral("With &Outline"));
        with->setObjectName("withOutlineMenu");
        BuildOutlineLinkMenu(*with);
        AddMenuCommands(*this, *menu, {{0, nullptr}, {Cmd::unlink, "&Unlink"}});
        const std::uint32_t link = item->GetLink();
        // The jump entry appears only for a link to an outline whose name the registry can still
        // supply. A link of another kind, or an id without a name, leaves the menu ending at
        // Unlink.
        if (link != kNoLink && GetLinkKind(link) == 1) {
            const std::string name = GetOutlinerApp().GetOutlineInfo().GetNameById(GetLinkId(link), false);
            if (!name.empty())
                AddMenuCommand(*this, *menu, Cmd::openLinkedOutline, "")->setText(MenuText(LoadString(idJumpTo) + name));
        }
        return menu.release();
    }
    case CellMenu::contact:
        makeCurrent();
        menu->setObjectName("contactContextMenu");
        AddMenuCommands(*this, *menu, {{Cmd::clearContact, "&Clear"}, {0, nullptr}});
        BuildContactMenu(*menu, 2);
        return menu.release();
    case CellMenu::keywords:
        makeCurrent();
        menu->setObjectName("keywordsContextMenu");
        AddMenuCommands(*this, *menu, {{Cmd::insertKeywords, "&Insert..."}, {Cmd::removeKeywords, "&Remove"}});
        BuildKeywordsMenu(*menu, 2);
        return menu.release();
    case CellMenu::items:
        // With a selection the menu works on the selected items, so the hit item is not made
        // current. Without one the same cell gets the ordinary item menu below.
        if (!doc.GetSelection().empty()) {
            menu->setObjectName("editContextMenu");
            AddMenuCommands(*this, *menu, {{Cmd::editUndo, "&Undo"}, {0, nullptr}, {Cmd::editCut, "Cu&t"}, {Cmd::editCopy, "&Copy"},
                                           {Cmd::editPaste, "&Paste"}, {Cmd::editSelectAll, "&Select All"}, {0, nullptr},
                                           {Cmd::cutBranch, "Cut &Branch"}, {Cmd::copyBranch, "C&opy Branch"},
                                           {Cmd::pasteBranch, "Paste Branc&h"}, {Cmd::deleteBranch, "Delete Branch"}});
            return menu.release();
        }
        [[fallthrough]];
    case CellMenu::item: {
        makeCurrent();
        menu->setObjectName("itemContextMenu");
        QMenu* type = menu->addMenu(QStringLiteral("&Type"));
        AddMenuCommands(*this, *type, {{Cmd::typeSimple, "&Simple"}, {Cmd::typeToDo, "To &Do"}, {Cmd::typeTask, "&Task"},
                                       {0, nullptr}, {Cmd::nextActionParent, "&Parent of Next Actions"}});
        QMenu* priority = menu->addMenu(QStringLiteral("&Priority"));
        AddMenuCommands(*this, *priority, {{Cmd::priorityNone, "&None"}, {Cmd::priority1, "&1"}, {Cmd::priority1 + 1, "&2"},
                                           {Cmd::priority1 + 2, "&3"}, {Cmd::priority1 + 3, "&4"}, {Cmd::priority5, "&5"}});
        AddMenuCommands(*this, *menu, {{Cmd::completed, "&Completed"}});
        QMenu* category = menu->addMenu(QStringLiteral("Cate&gory"));
        category->setObjectName("categorySubmenu");
        AddMenuCommands(*this, *category, {{Cmd::editCategories, "&Edit Categories..."}, {0, nullptr}});
        BuildCategorySubmenu(*category, 2);
        QMenu* contact = menu->addMenu(QStringLiteral("Co&ntact"));
        contact->setObjectName("contactSubmenu");
        AddMenuCommands(*this, *contact, {{Cmd::clearContact, "&Clear"}, {0, nullptr}});
        BuildContactMenu(*contact, 2);
        AddMenuCommands(*this, *menu, {{0, nullptr}, {Cmd::itemDetails, "Detail&s"}});
        return menu.release();
    }
    case CellMenu::text:
        makeCurrent();
        menu->setObjectName("textContextMenu");
        AddMenuCommands(*this, *menu, {{Cmd::editUndo, "&Undo"}, {0, nullptr}, {Cmd::editCut, "Cu&t"}, {Cmd::editCopy, "&Copy"},
                                       {Cmd::editPaste, "&Paste"}, {Cmd::deleteItem, "&Delete"}, {0, nullptr},
                                       {Cmd::cutBranch, "Cut &Branch"}, {Cmd::copyBranch, "C&opy Branch"},
                                       {Cmd::pasteBranch, "Paste Branc&h"}, {Cmd::deleteBranch, "Delete Branch"}, {0, nullptr},
                                       {Cmd::editSelectAll, "&Select All"}, {0, nullptr}, {Cmd::insertDate, "Insert &Date"},
                                       {Cmd::insertTime, "Insert &Time"}, {0, nullptr}, {Cmd::itemDetails, "Detail&s"}});
        return menu.release();
    case CellMenu::none:
        break;
    }
    return nullptr;  // percent, note, created, days until due, right of every column
}

// Shows the menu and waits for it to close. The point is in viewport coordinates and is mapped to
// the screen only for the menu itself.
void COutlinerView::ShowContextMenu(const CGridHit& hit, const QPoint& point)
{
    // The calendar of a date menu opens where the menu was asked for.
    if (GetColumnDelegate(hit.kind).calendarCode >= 0)
        calendarPoint = point;
    // Owning the menu here deletes it once exec returns. Without that, each menu would stay alive
    // as a child of the view until the view itself is destroyed.
    std::unique_ptr<QMenu> menu(BuildContextMenu(hit));
    if (!menu)
        return;
    menu->exec(viewport()->mapToGlobal(point));
}

void COutlinerView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the keyboard request opens a menu here. Other requests are accepted and dropped, so
    // they do not travel on to the parent widget.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->accept();
        return;
    }
    event->accept();
    CommitCell();
    // Read after the cell is committed. With a caret the menu opens at its centre, otherwise at a
    // point worked out from the current item.
    QPoint point = caretRect.isEmpty() ? QPoint() : caretRect.center();
    if (caretRect.isEmpty()) {
        const int line = layout.FirstLineOfItem(CurrentItemIndex());
        const int column = columns.FindKind(ColumnKind::outline);
        if (line < 0 || column < 0)
            return;
        // Two pixels inside the right edge of the outline column and halfway down the item's first
        // line: a line starting at 40 with a height of 18 gives y 49. The point has to lie inside
        // the cell, because the hit test below picks the menu from it.
        point = QPoint(GetOutlineRight() - ScrollX() - 2, ClientY(layout.LineTop(line)) + lineHeight / 2);
    }
    CGridHit hit;
    if (HitTest(point.x(), point.y(), hit))
        ShowContextMenu(hit, point);
}

// The coordinates are relative to the header, not the viewport.
void COutlinerView::ShowHeaderMenu(int x, int y, int column)
{
    CommitCell();
    // Stored before the menu runs, because OnHeaderSort takes no argument and reads the column
    // from here.
    headerMenuColumn = column;
    QMenu menu(this);
    menu.setObjectName("headerMenu");
    // The header names the command after the one view it edits (the menu bar's entry says "Edit Views").
    AddOwnMenuCommand(*this, menu, Cmd::editViews, "&Edit View");
    AddMenuCommand(*this, menu, Cmd::headerFilter, "&Filter");
    QAction* sort = menu.addAction(QStringLiteral("&Sort"));
    sort->setData(Cmd::headerSort);
    connect(sort, &QAction::triggered, this, [this] { OnHeaderSort(); });
    menu.exec(header->mapToGlobal(QPoint(x, y)));
}

// ---- the header ----

void COutlinerView::ApplyHeaderRules()
{
    // The kinds that show only an image (status, priority, note, link) keep their width.
    for (int i = 0; i < header->count(); ++i) {
        // The section's kind is kept in the model item's user data. A section without an item is
        // treated as the outline column.
        const QStandardItem* item = headerModel->horizontalHeaderItem(i);
        const int kind = item != nullptr ? item->data(Qt::UserRole).toInt() : ColumnKind::outline;
        const bool fixed = GetColumnDelegate(kind).headerImage >= 0;
        header->setSectionResizeMode(i, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
}

// Sorts by the clicked column. A flat list is sorted at once by the column's kind, while a real
// outline goes through the stored sort key and the sort command.
void COutlinerView::OnHeaderItemClick(int column)
{
    CommitCell();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const int kind = columns[static_cast<std::size_t>(column)].kind;
    if (IsFlatList(doc.GetOutline())) {
        doc.SortByColumn(kind);
        return;
    }
    const int key = COutlinerDoc::ColumnToSortKey(kind);
    // Only a valid key reaches the profile (and so the sort).
    if (key < 0 || key > kMaxSortKey || key == 11)
        return;
    // Only the first sort key is replaced here, and it must be written before the sort command is
    // run.
    WriteProfileInt("Sort", "FirstSort", key);
    QPointer<COutlinerView> self(this);
    // The sort starts from the event loop, after the header has finished handling the click, and
    // not at all if the view is gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->RunMenuCommand(Cmd::sort);
    });
}

void COutlinerView::OnHeaderSort()
{
    // Falls back to the first column when no header menu has recorded one.
    OnHeaderItemClick(headerMenuColumn >= 0 ? headerMenuColumn : 0);
}

// ---- command ranges ----

bool COutlinerView::OnRangeCommand(unsigned id)
{
    // Relies on the category range being the lowest and the keyword range the highest. False means
    // the id belongs to someone else; past this point the result is true even when nothing was
    // changed.
    if (id < MenuRange::categoryFirst || id > MenuRange::keywordLast)
        return false;
    const auto found = menuEntries.find(id);
    // Null when no menu has built this id since its range was last cleared. A category then does
    // nothing, while the other ranges fall back to the offset of the id within the range.
    const CMenuEntry* entry = found != menuEntries.end() ? &found->second : nullptr;
    const COutlineItem* current = doc.GetCurrentItem();
    const bool selected = !doc.GetSelection().empty();

    if (id >= MenuRange::categoryFirst && id <= MenuRange::categoryLast) {
        // The slot the entry was built for, still holding the same name.
        const CCategoryList& categories = doc.GetOutline().items.GetCategories();
        // If the id was built for slot 3 named "Home" and slot 3 now has another name, the command
        // does nothing rather than set the wrong category.
        if (entry == nullptr || entry->index < 0 || entry->index >= categories.GetCount() ||
            categories.GetName(entry->index) != entry->name || entry->name.empty())
            return true;
        if (selected)
            doc.SetCategoryForItems(doc.GetSelection(), entry->index, nullptr);
        else if (current != nullptr)
            doc.SetItemCategory(doc.GetOutline().currentItem, entry->index, nullptr);
        return true;
    }
    if (id >= MenuRange::outlineFirst && id <= MenuRange::outlineLast) {
        const CTarvikUserConfig* config = UserConfig();
        const std::size_t i = entry != nullptr ? static_cast<std::size_t>(entry->index) : id - MenuRange::outlineFirst;
        // Linking applies to the current item only, so a selection stops it here.
        if (config == nullptr || i >= config->outlines.size() || selected || current == nullptr)
            return true;
        const std::string& path = config->outlines[i].path;
        if ((entry != nullptr && entry->name != path) || IsSameFile(path, doc.GetPathName()))
            return true;
        if (const OutlineInfo_t* info = GetOutlinerApp().GetOutlineInfo().FindByPath(path))
            doc.SetItemLink(doc.GetOutline().currentItem, kOutlineLinkBase + (info->id & 0xFFFFFFu), nullptr);
        return true;
    }
    if (id >= MenuRange::filterFirst && id <= MenuRange::filterLast) {
        // The offset counts only when no entry exists. A filter built at index 2 that has since
        // moved to 0 is found by name and activated as 0, and one that is gone fails the range
        // test below.
        int index = static_cast<int>(id - MenuRange::filterFirst);
        const CItemFilterList& filters = doc.GetOutline().filters;
        if (entry != nullptr)
            index = filters.FindByName(entry->name);  // the filter it was built for, wherever it is now
        if (index >= 0 && index < filters.GetCount())
            SetActiveFilter(index);
        return true;
    }
    if (id >= MenuRange::viewFirst && id <= MenuRange::viewLast) {
        const COutlineViewDefs& views = doc.GetOutline().viewDefs;
        const std::size_t i = id - MenuRange::viewFirst;
        // The view is switched by name, so reordering the list since the menu was built does no
        // harm. An offset past the end gives an empty name, which is refused below.
        const std::string name = entry != nullptr ? entry->name : (i < views.size() ? views[i].name : std::string());
        if (name.empty() || views.FindViewIndex(name) < 0)
            return true;
        // Must come before the switch, while the columns shown still belong to the view being
        // left.
        StoreColumnLayout();
        doc.SetView(name, nullptr);
        return true;
    }
    if (id >= MenuRange::contactFirst && id <= MenuRange::contactLast) {
        std::string name;
        if (entry != nullptr) {
            name = entry->name;
        } else {
            // Without an entry the names are collected again, and the offset picks from them as
            // BuildContactMenu would number them.
            std::vector<std::string> names;
            doc.GetOutline().GetContactNames(names);
            const std::size_t n = id - MenuRange::contactFirst;
            if (n >= names.size())
                return true;
            name = names[n];
        }
        if (name.empty())
            return true;
        if (selected)
            doc.SetContactForItems(doc.GetSelection(), name, nullptr);
        else if (current != nullptr)
            doc.SetItemContact(doc.GetOutline().currentItem, name, nullptr);
        return true;
    }
    // Keywords: one item at a time.
    if (selected || current == nullptr)
        return true;
    std::string keyword;
    if (entry != nullptr) {
        keyword = entry->name;
    } else {
        const CKeywordDb* keywords = keywordDb != nullptr ? keywordDb : (UserConfig() != nullptr ? &UserConfig()->keywords : nullptr);
        const int k = static_cast<int>(id - MenuRange::keywordFirst);
        if (keywords == nullptr || k >= keywords->GetKeywordCount())
            return true;
        keyword = keywords->GetKeyword(k).name;
    }
    if (keyword.empty())
        return true;
    // The command toggles: on an item with "a|b", choosing b leaves a, and choosing c adds it to
    // both. The complete resulting set is handed to the document, not just the change.
    CKeywordSet set(current->GetKeywords(), '|');
    if (set.Contains(keyword))
        set.Remove(keyword);
    else
        set.Add(keyword);
    doc.AddItemKeywords(doc.GetOutline().currentItem, set, true, nullptr);
    return true;
}

// ---- the Outline Manager's drop ----

int COutlinerView::OnOutlineLinkDrop(int outlineIndex, const QPoint& point)
{
    // A drop that hits no item ends here, before the open cell or the selection is touched.
    CGridHit hit;
    if (!HitTest(point.x(), point.y(), hit))
        return 0;
    CommitCell();
    // The link is set on the current item alone, so the selection is cleared and the item under
    // the drop made current first. This happens even if the outline index then proves to be out of
    // range.
    DeselectAll();
    if (hit.item != CurrentItemIndex())
        SetCurrentItemAtLine(hit.line, 1000);
    const CTarvikUserConfig* config = UserConfig();
    if (config == nullptr || outlineIndex < 0 || static_cast<std::size_t>(outlineIndex) >= config->outlines.size() ||
        doc.GetCurrentItem() == nullptr)
        return 0;
    // The index refers to the user's configured outlines, and the registry supplies the id for
    // that path. An outline the registry does not know leaves the item's link unchanged.
    if (const OutlineInfo_t* info = GetOutlinerApp().GetOutlineInfo().FindByPath(config->outlines[static_cast<std::size_t>(outlineIndex)].path))
        doc.SetItemLink(doc.GetOutline().currentItem, kOutlineLinkBase + (info->id & 0xFFFFFFu), nullptr);
    return 0;
}
