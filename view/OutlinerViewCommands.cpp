// The grid as a target of the command route: the structure and display commands of the Item, Outline,
// View and Edit menus, the item attribute commands (type, priority, completion, dates, links, keywords),
// their update rules and the grid's keys for them. Every command acts on the document's item selection
// when there is one (one undo step through the ...ForItems setters), else on the current item, and
// changes the outline only through the document.

#include "OutlinerView.h"

#include "AppSettings.h"
#include "CategoryMenu.h"
#include "CommandIds.h"
#include "DocumentStringIds.h"
#include "HyperEdit.h"
#include "ItemFilter.h"
#include "Keywords.h"
#include "MenuIds.h"
#include "OutlineGeometry.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Profile.h"
#include "StringTable.h"
#include "TextLimitNotice.h"
#include "UpdateHints.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QScrollBar>
#include <QTime>

#include <algorithm>

namespace {

using namespace ViewStringId;
// LinkWithToDo writes this value into the items it links. Its top byte is 0, so the test link >>
// 24 == 1, by which the commands here recognise a link to an outline, does not match it.
constexpr std::uint32_t kPendingToDoLink = 0xFFFFFEu;
// The longest note a handheld To Do record holds.
constexpr std::size_t kToDoNoteLimit = 4095;
// EditQuickFilter finds the filter by this exact text, so the spaces at both ends belong to the
// name.
constexpr const char* kQuickFilterName = " <Quick Filter> ";
constexpr const char* kSortSection = "Sort";

// Each of the four hooks below sits in a function-local static and is handed out by reference: the
// static setter assigns through it, and all grids of the program then call the same function.
// Until it is set it is empty, and calling an empty std::function throws, so the callers test it
// first.
std::function<void(const std::string&)>& OutlineOpener()
{
    static std::function<void(const std::string&)> opener;
    return opener;
}

COutlinerView::PreferencesOpener& PreferencesOpenerHook()
{
    static COutlinerView::PreferencesOpener opener;
    return opener;
}

COutlinerView::ItemDetailsOpener& ItemDetailsOpenerHook()
{
    static COutlinerView::ItemDetailsOpener opener;
    return opener;
}

COutlinerView::KeywordPicker& KeywordPickerHook()
{
    static COutlinerView::KeywordPicker picker;
    return picker;
}

// Handlers receive only the command id, not the event behind it, so the state of the key is asked
// from the system at the moment the command runs.
bool ControlHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

}  // namespace

namespace {

// A key event as one key combination, Shift+Tab spelt as Qt spells it in key sequences.
QKeyCombination KeyOf(const QKeyEvent& event, bool withKeypad)
{
    // Only these five modifiers take part. GridCommandOfKey compares whole combinations for
    // equality, so another bit left in, such as a keyboard group switch, would keep a key from
    // matching.
    Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
    if (!withKeypad)
        modifiers &= ~Qt::KeypadModifier;
    int key = event.key();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

// Valid keys run from 0 to 10, both included: 10 stays 10, while -1 or 11 gives the fallback.
int ValidSortKey(int value, int fallback)
{
    return value >= 0 && value <= 10 ? value : fallback;
}

}  // namespace

void COutlinerView::SetOutlineOpener(std::function<void(const std::string&)> opener)
{
    OutlineOpener() = std::move(opener);
}

void COutlinerView::SetPreferencesOpener(PreferencesOpener opener)
{
    PreferencesOpenerHook() = std::move(opener);
}

void COutlinerView::SetKeywordPicker(KeywordPicker picker)
{
    KeywordPickerHook() = std::move(picker);
}

// Does nothing until an opener is set. The open cell is committed before the opener runs, so that
// the document passed to it already holds the value being typed.
void COutlinerView::OpenPreferences(int startPage)
{
    if (!PreferencesOpenerHook())
        return;
    CommitCell();
    // The Views page starts from the columns as the user left them on screen.
    StoreColumnLayout();
    PreferencesOpenerHook()(doc, startPage, this);
}

void COutlinerView::SetItemDetailsOpener(ItemDetailsOpener opener)
{
    ItemDetailsOpenerHook() = std::move(opener);
}

// Needs both an opener and a current item. The modal flag covers the commit and the whole call of
// the opener, so it protects the dialog only if the opener returns after the dialog has closed.
void COutlinerView::OpenDetails(int startPage)
{
    if (!ItemDetailsOpenerHook() || doc.GetCurrentItem() == nullptr)
        return;
    SetModalOpen(true);
    CommitCell();
    ItemDetailsOpenerHook()(doc, startPage, this);
    SetModalOpen(false);
}

// ---- the two recurring tests of the update rules ----

bool COutlinerView::IsCurrentVisible() const
{
    // The order of the tests matters: the index must lie in the document, then the layout must
    // have been built for the same number of items, and only then can its line be asked. -1 means
    // that the item has no line in the grid. Update rules put this call in front of current()->,
    // since a true result also says that there is a current item.
    const int current = doc.GetOutline().currentItem;
    return current >= 0 && current < doc.GetItemCount() && layout.MatchesItemCount(doc.GetItemCount()) &&
           layout.FirstLineOfItem(current) != -1;
}

// ---- keys ----

unsigned COutlinerView::GridCommandOfKey(const QKeyEvent& key, bool onlyOwn) const
{
    // The table's keys parsed once (again when other parts added keys since).
    static std::vector<std::pair<QKeyCombination, unsigned>> parsed;
    // Number of table keys at the last parse. A change in this number is the only thing that
    // starts a new parse; the parsed list is static and so shared by all grids.
    static std::size_t parsedFrom = 0;
    const CAcceleratorTable& table = GetAcceleratorTable(Accel::grid);
    if (parsedFrom != table.keys.size()) {
        parsed.clear();
        for (const auto& [text, id] : table.keys) {
            const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
            // One key event can match only a single combination, so texts that fail to parse and
            // sequences of several keys are left out.
            if (sequence.count() == 1)
                parsed.emplace_back(sequence[0], id);
        }
        parsedFrom = table.keys.size();
    }
    // As the shell's shortcuts do: the keypad's keys first as keypad keys, then as the plain ones.
    for (bool withKeypad : {true, false}) {
        // Without the keypad modifier the second round would compare the same combination again.
        // With it, Ctrl and the keypad's plus is first looked up as a keypad key, then as plain
        // Ctrl and plus.
        if (!withKeypad && !(key.modifiers() & Qt::KeypadModifier))
            break;
        const QKeyCombination pressed = KeyOf(key, withKeypad);
        // The first match in table order wins. With onlyOwn, an entry for the same key whose
        // command this grid does not handle is passed over and the search goes on.
        for (const auto& [combination, id] : parsed)
            if (combination == pressed && (!onlyOwn || HandlesCommand(id)))
                return id;
    }
    return 0;
}

// Looks the key up among the commands this grid handles, asks the command's update rule and runs
// it if the rule allows. A disabled command thus cannot be reached by its key either.
bool COutlinerView::RunAcceleratorKey(QKeyEvent* event)
{
    const unsigned id = GridCommandOfKey(*event, true);
    if (id == 0)
        return false;
    CCmdUI ui(id);
    UpdateCommand(ui);
    if (ui.IsEnabled()) {
        // A key that an open cell's control had no use for: the cell keeps its value before the command acts.
        if (IsCellOpen())
            CommitCell();
        ExecuteCommand(id);
    }
    // True is returned for a disabled command too: the key belongs to the grid even when nothing
    // happens. Only a key without a command here gives false.
    return true;
}

// ---- registration ----

void COutlinerView::RegisterViewCommands()
{
    // The timer is only set up here, not started. While it runs, OnDragAutoScroll is called every
    // 100 ms.
    dragScrollTimer.setInterval(100);
    connect(&dragScrollTimer, &QTimer::timeout, this, &COutlinerView::OnDragAutoScroll);
    // Text dropped from other programs.
    setAcceptDrops(true);
    // Qt delivers drag events to the widget under the pointer, which inside the grid is the
    // viewport, so it has to accept drops as well as the view.
    viewport()->setAcceptDrops(true);
    // The base class name is needed: CCommandTarget::OnCommand registers a handler, while the
    // plain OnCommand(id) called by some handlers below executes a command of the view.
    const auto on = [this](unsigned id, Handler handler, Updater updater = {}) {
        CCommandTarget::OnCommand(id, std::move(handler), std::move(updater));
    };
    const auto onRange = [this](unsigned first, unsigned last, Handler handler, Updater updater = {}) {
        CCommandTarget::OnCommandRange(first, last, std::move(handler), std::move(updater));
    };
    // The registered handlers and rules outlive this function, so they must capture these helpers
    // by value. A captured reference would dangle as soon as the registration is done.
    const auto selected = [this] { return doc.GetSelection().size(); };
    const auto current = [this] { return doc.GetCurrentItem(); };

    // ---- grid commands ----
    on(Cmd::expandAll, [this](unsigned) {
        // Ctrl also passes completedToo and stays within a zoomed branch. Without Ctrl the whole
        // outline expands through the document, unless a zoom is active, in which case ShowLevels
        // limits the work to the zoomed branch. The 30 lies above 29, the deepest level that
        // PasteBufferAt gives to an item.
        if (ControlHeld())
            ShowLevels(30, true);
        else if (doc.GetOutline().zoomItem < 0)
            doc.ExpandAll();
        else
            ShowLevels(30, false);
    });
    on(Cmd::collapseAll, [this](unsigned) { ShowLevels(0, false); });
    // The ids must be consecutive, since the level is computed from the offset: showLevel2 gives
    // level 1 and showLevel4 gives level 3, as item levels count from 0.
    onRange(Cmd::showLevel2, Cmd::showLevel4, [this](unsigned id) {
        ShowLevels(static_cast<int>(id - Cmd::showLevel2) + 1, ControlHeld());
    });
    // Indenting without the branch is refused under an active filter, whereas indentBranch below
    // is refused only in a flat list. Both change the current item alone, so a selection of two or
    // more items turns them off.
    on(Cmd::indent, [this](unsigned) { IndentCurrent(false); }, [this, selected](CCmdUI& ui) {
        ui.Enable(IsCurrentVisible() && doc.CanIndentCurrentItem() && !doc.IsFilterActive() && selected() < 2);
    });
    on(Cmd::indentBranch, [this](unsigned) { IndentCurrent(true); }, [this, selected](CCmdUI& ui) {
        ui.Enable(IsCurrentVisible() && doc.CanIndentCurrentItem() && !IsFlatList(doc.GetOutline()) && selected() < 2);
    });
    on(Cmd::moveUp, [this](unsigned) { MoveCurrentAmongSiblings(false); }, [this, selected](CCmdUI& ui) {
        ui.Enable(doc.CanMoveCurrentItemUp() && !IsFlatList(doc.GetOutline()) && selected() <= 1);
    });
    on(Cmd::moveDown, [this](unsigned) { MoveCurrentAmongSiblings(true); }, [this, selected](CCmdUI& ui) {
        ui.Enable(doc.CanMoveCurrentItemDown() && !IsFlatList(doc.GetOutline()) && selected() <= 1);
    });
    on(Cmd::pageDown, [this](unsigned id) { OnCommand(id); });
    on(Cmd::pageUp, [this](unsigned id) { OnCommand(id); });
    const auto belowTwo = [selected](CCmdUI& ui) { ui.Enable(selected() < 2); };
    on(Cmd::insertDate, [this](unsigned) { InsertDateOrTime(false); }, belowTwo);
    on(Cmd::insertTime, [this](unsigned) { InsertDateOrTime(true); }, belowTwo);
    on(Cmd::lineBreak, [this](unsigned) {
        // The text goes in at the caret, so without an item in caret mode there is no place for
        // it. InsertDateOrTime makes the same test.
        if (doc.GetCurrentItem() == nullptr || editMode != EditMode::caret)
            return;
        DeselectAll();
        if (!doc.InsertItemText(doc.GetOutline().currentItem, doc.GetOutline().cursor, "\r\n", nullptr))
            SignalTextLimit();
    });
    // With a selection the command is enabled without a look at the contacts. Without one, the
    // current item must have a contact to clear.
    on(Cmd::clearContact, [this](unsigned) { ClearContact(); }, [this, selected, current](CCmdUI& ui) {
        if (selected() > 0)
            ui.Enable(true);
        else
            ui.Enable(IsCurrentVisible() && !current()->GetContact().empty());
    });
    on(Cmd::quickFilter, [this](unsigned) { EditQuickFilter(0); },
       [this](CCmdUI& ui) { ui.Enable(static_cast<bool>(filterSheet)); });
    // The column index is checked because it may be -1 or no longer fit the columns. The kind then
    // stays -1, and the start page is the one of the delegate that GetColumnDelegate returns for
    // -1.
    on(Cmd::headerFilter, [this](unsigned) {
        int kind = -1;
        if (headerMenuColumn >= 0 && static_cast<std::size_t>(headerMenuColumn) < columns.size())
            kind = columns[static_cast<std::size_t>(headerMenuColumn)].kind;
        EditQuickFilter(FilterPageForColumnKind(kind));
    }, [this](CCmdUI& ui) { ui.Enable(static_cast<bool>(filterSheet)); });

    // ---- view commands ----
    on(Cmd::collapseOne, [this](unsigned) { OnCollapse(); }, [this, current](CCmdUI& ui) {
        const COutlineItem* item = current();
        const COutline& outline = doc.GetOutline();
        // An item below the top level can always be the start of a collapse, because OnCollapse
        // turns to its parent when it has nothing to collapse itself. A top-level item has no
        // parent, so it needs children and must be open.
        ui.Enable(IsCurrentVisible() && !IsFlatList(outline) &&
                  (item->GetLevel() > 0 ||
                   (outline.items.HasChildren(outline.currentItem) && !outline.IsCollapsed(*item))));
    });
    on(Cmd::expandOne, [this, current](unsigned) {
        if (const COutlineItem* item = current())
            doc.SetItemCollapsed(item, false);
    }, [this, current](CCmdUI& ui) {
        ui.Enable(IsCurrentVisible() && doc.GetOutline().IsCollapsed(*current()) && !IsFlatList(doc.GetOutline()));
    });
    const auto branchRule = [this](CCmdUI& ui) {
        const COutline& outline = doc.GetOutline();
        ui.Enable(IsCurrentVisible() && outline.items.HasChildren(outline.currentItem) && !IsFlatList(outline));
    };
    on(Cmd::expandBranch, [this](unsigned) { doc.ExpandCurrentBranch(); }, branchRule);
    on(Cmd::collapseBranch, [this](unsigned) { doc.CollapseCurrentBranch(); }, branchRule);
    on(Cmd::outdent, [this](unsigned) { OnOutdent(); }, [this, current, selected](CCmdUI& ui) {
        const COutline& outline = doc.GetOutline();
        // The zoom depth is the highest place an item may take: with a depth of 2, an item at
        // level 3 can move out once, an item at level 2 not at all.
        ui.Enable(IsCurrentVisible() && current()->GetLevel() > outline.GetZoomDepth() && !IsFlatList(outline) &&
                  selected() <= 1);
    });
    const auto canDelete = [this] {
        const COutline& outline = doc.GetOutline();
        const int item = outline.currentItem;
        // Item 0 may go only if it has a next sibling. Without one, every other item lies in its
        // branch, and deleting that branch would leave the outline without items.
        return doc.GetItemOrNull(item) != nullptr && (item != 0 || outline.items.FindNextSibling(0, false) != -1);
    };
    on(Cmd::deleteItem, [this](unsigned) { OnDeleteItem(); }, [canDelete](CCmdUI& ui) { ui.Enable(canDelete()); });
    on(Cmd::deleteBranch, [this](unsigned) { OnDeleteBranch(); }, [this, canDelete](CCmdUI& ui) {
        const COutline& outline = doc.GetOutline();
        // In a flat list an item with children is refused here, since the whole branch would go
        // with it.
        ui.Enable(canDelete() && (!IsFlatList(outline) || !outline.items.HasChildren(outline.currentItem)));
    });
    on(Cmd::deleteChar, [this](unsigned) { OnCommand(Cmd::deleteChar); });
    on(Cmd::zoomIn, [this](unsigned) { OnZoomIn(); }, [this, current](CCmdUI& ui) {
        const COutline& outline = doc.GetOutline();
        ui.Enable(!IsFlatList(outline) && IsCurrentVisible() &&
                  (current()->GetLevel() > 0 || outline.items.HasChildren(outline.currentItem)));
    });
    const auto zoomed = [this](CCmdUI& ui) {
        ui.Enable(!IsFlatList(doc.GetOutline()) && doc.GetOutline().zoomItem >= 0);
    };
    on(Cmd::zoomOut, [this](unsigned) { OnZoomOut(); }, zoomed);
    on(Cmd::zoomOff, [this](unsigned) { OnZoomOff(); }, zoomed);
    on(Cmd::toggleNumbers, [this](unsigned) { doc.SetHideNumbers(!doc.GetOutline().numbersHidden); },
       [this](CCmdUI& ui) { ui.SetCheck(!doc.GetOutline().numbersHidden); });
    on(Cmd::toggleGutter, [this](unsigned) {
        doc.SetShowSelectionGutter(!doc.GetOutline().showSelectionGutter);
    });
    // The stored value is the id's offset from colorByNone, which makes colorByNone itself 0. Both
    // the handler and the check mark depend on the ids staying in this order.
    onRange(Cmd::colorByNone, Cmd::colorByDueDate, [this](unsigned id) { doc.SetColorBy(id - Cmd::colorByNone); },
            [this](CCmdUI& ui) { ui.SetCheck(doc.GetOutline().colorBy == ui.GetId() - Cmd::colorByNone); });
    on(Cmd::saveViewsAsDefault, [this](unsigned) { OnSaveViewsAsDefault(); });
    on(Cmd::sort, [this](unsigned) { OnSort(); },
       [this](CCmdUI& ui) { ui.Enable(static_cast<bool>(sortDialog) && !IsFlatList(doc.GetOutline())); });
    on(Cmd::deleteCompleted, [this](unsigned) {
        DeselectAll();
        doc.DeleteCompletedItems(nullptr);
    });
    on(Cmd::resetTasks, [this](unsigned) { doc.ResetTasks(); });
    on(Cmd::filterOff, [this](unsigned) { SetActiveFilter(-1); },
       [this](CCmdUI& ui) { ui.Enable(doc.IsFilterActive()); });
    on(Cmd::selectUser, [this](unsigned) { doc.SelectUser(); });
    on(Cmd::editUndo, [this](unsigned) { OnUndo(); }, [this](CCmdUI& ui) { ui.Enable(doc.CanUndo()); });
    on(Cmd::editSelectAll, [this](unsigned) { OnCommand(Cmd::editSelectAll); });
    // The hook is read each time the rule runs, so an opener that is set after the registration
    // still enables these commands.
    const auto canOpenPreferences = [](CCmdUI& ui) { ui.Enable(static_cast<bool>(PreferencesOpenerHook())); };
    on(Cmd::editColors, [this](unsigned) { OpenPreferences(5); }, canOpenPreferences);
    on(Cmd::editCategories, [this](unsigned) { OpenPreferences(3); }, canOpenPreferences);
    on(Cmd::editViews, [this](unsigned) { OpenPreferences(4); }, canOpenPreferences);
    on(Cmd::itemDetails, [this](unsigned) { OpenDetails(0); }, [this, selected, current](CCmdUI& ui) {
        ui.Enable(static_cast<bool>(ItemDetailsOpenerHook()) && current() != nullptr && selected() < 2);
    });
    on(Cmd::insertKeywords, [this](unsigned) { InsertKeywords(); },
       [this](CCmdUI& ui) { ui.Enable(IsCurrentVisible() && static_cast<bool>(KeywordPickerHook())); });

    // ---- clipboard ----
    const auto copyRule = [this, selected](CCmdUI& ui) { ui.Enable((selStart >= 0 && selEnd > selStart) || selected() > 0); };
    on(Cmd::editCopy, [this](unsigned) { OnCopy(); }, copyRule);
    on(Cmd::editCut, [this](unsigned) { OnCut(); }, copyRule);
    on(Cmd::editPaste, [this](unsigned) { OnPaste(); }, [this](CCmdUI& ui) { ui.Enable(CanPaste()); });
    on(Cmd::copyBranch, [this](unsigned) { OnCopyBranch(); });
    on(Cmd::cutBranch, [this](unsigned) { OnCutBranch(); }, [canDelete](CCmdUI& ui) { ui.Enable(canDelete()); });
    // The rule asks the program's own branch buffer and not the clipboard, so the command stays
    // available after another program has put something else on the clipboard.
    on(Cmd::pasteBranch, [this](unsigned) { OnPasteBranch(); },
       [](CCmdUI& ui) { ui.Enable(!GetBranchBuffer().empty()); });

    // ---- item attribute commands ----
    onRange(Cmd::typeSimple, Cmd::typeTask, [this](unsigned id) { SetTaskTypeOfItems(static_cast<int>(id - Cmd::typeSimple)); },
            [this, current](CCmdUI& ui) {
                if (IsCurrentVisible())
                    ui.SetCheck(current()->GetType() == static_cast<int>(ui.GetId() - Cmd::typeSimple));
            });
    on(Cmd::nextActionParent, [this, selected, current](unsigned) {
        if (selected() > 0 || current() == nullptr)
            return;
        doc.SetItemNextActionParent(doc.GetOutline().currentItem, !current()->IsNextActionParent(), nullptr);
    }, [this, selected, current](CCmdUI& ui) {
        ui.Enable(selected() < 2);
        ui.SetCheck(IsCurrentVisible() && current()->IsNextActionParent());
    });
    const auto priorityRule = [this, current](CCmdUI& ui) {
        const unsigned id = ui.GetId();
        // Two id ranges lead to the same values: the third id of either range gives 2 + 1 = 3. The
        // comparison works only while the priorityKey ids lie above the priority1 to priority5
        // ids, and priorityNone has to be tested before it because it belongs to neither range.
        const int value = id == Cmd::priorityNone ? 0
                          : id >= Cmd::priorityKey1 ? static_cast<int>(id - Cmd::priorityKey1) + 1
                                                    : static_cast<int>(id - Cmd::priority1) + 1;
        if (IsCurrentVisible())
            ui.SetCheck(current()->GetPriority() == value);
    };
    on(Cmd::priorityNone, [this](unsigned) { SetPriorityOfItems(0); }, priorityRule);
    onRange(Cmd::priority1, Cmd::priority5,
            [this](unsigned id) { SetPriorityOfItems(static_cast<int>(id - Cmd::priority1) + 1); }, priorityRule);
    onRange(Cmd::priorityKey1, Cmd::priorityKey5,
            [this](unsigned id) { SetPriorityOfItems(static_cast<int>(id - Cmd::priorityKey1) + 1); }, priorityRule);
    on(Cmd::completed, [this](unsigned) { ToggleCompleted(); }, [this, selected, current](CCmdUI& ui) {
        if (!IsCurrentVisible())
            return;
        // Several selected items may differ in their completion, so no check mark is shown.
        // ToggleCompleted then takes its direction from the current item.
        if (selected() > 1) {
            ui.Enable(true);
            ui.SetCheck(false);
            return;
        }
        const COutlineItem* item = current();
        // The delegate of the status column decides, so the menu command and the cell in the grid
        // follow the same rule for what can be changed.
        ui.Enable(GetColumnDelegate(ColumnKind::status).CanEdit(doc, doc.GetOutline().currentItem));
        ui.SetCheck(item->GetType() != kItemSimple && item->GetPercentComplete() == 100);
    });
    on(Cmd::unlink, [this](unsigned) { SetLinkOfItems(kNoLink); }, [this, current](CCmdUI& ui) {
        ui.Enable(IsCurrentVisible() && current()->GetLink() != kNoLink);
    });
    on(Cmd::linkWithToDo, [this](unsigned) { LinkWithToDo(); });
    on(Cmd::openLinkedOutline, [this](unsigned) { OpenLinkedOutline(); }, [this, current](CCmdUI& ui) {
        // The top byte of a link tells its kind, and 1 means an outline. The low 24 bits are the
        // id of that outline: 0x01000005 points to outline 5. OpenLinkedOutline takes the link
        // apart in the same way.
        const bool toOutline = IsCurrentVisible() && current()->GetLink() != kNoLink && (current()->GetLink() >> 24) == 1;
        ui.Enable(toOutline);
        std::string name;
        if (toOutline)
            name = GetOutlinerApp().GetOutlineInfo().GetNameById(current()->GetLink() & 0xFFFFFFu, false);
        // The text is set for a disabled command too. With no link to an outline, or with an id
        // that yields no name, the word "Outline" takes the place of the name.
        ui.SetText(LoadString(idJumpTo) + (name.empty() ? std::string("Outline") : QStringToAnsi(MenuText(name))));
    });
    on(Cmd::removeKeywords, [this](unsigned) { RemoveKeywords(); },
       [this](CCmdUI& ui) { ui.Enable(IsCurrentVisible()); });
    // The date commands of the start, due and completed date menus; the calendar entries belong to the
    // cell editors.
    const auto dateCommand = [this](unsigned id) { OnDateCommand(id); };
    // DateForCommand is called on trial to learn which ids it knows; its answer depends on the id
    // alone, so the default date and the week start of 0 have no influence, and the computed date
    // is thrown away. Ids it does not know get no handler from these loops.
    for (const auto* dates : {&MenuCmd::startDates, &MenuCmd::dueDates})
        for (unsigned id : *dates)
            if (COleDateTime unused; DateForCommand(id, COleDateTime(), 0, unused))
                on(id, dateCommand);
    for (unsigned id : MenuCmd::completedDates)
        if (COleDateTime unused; DateForCommand(id, COleDateTime(), 0, unused))
            on(id, dateCommand);
    // "Select Date..." opens the calendar cell over the current item's date.
    for (unsigned id : {Cmd::startSelectDate, Cmd::dueSelectDate, Cmd::completedSelectDate})
        on(id, [this](unsigned command) { OnSelectDateCommand(command); },
           [this](CCmdUI& ui) { ui.Enable(IsCurrentVisible()); });
    // The list entries of the menu bar's sub-menus arrive through the command route.
    for (const MenuRange::CRange& range : MenuRange::gridRanges)
        onRange(range.first, range.last, [this](unsigned id) { OnRangeCommand(id); });
}

// ---- grid commands ----

void COutlinerView::ShowLevels(int level, bool completedToo)
{
    ClearTextSelection();
    // 0 and -1 are passed when the range is not limited. In a zoomed outline the range runs from
    // the zoomed item to just behind its branch: an item at index 4 with a branch of 6 gives 4 and
    // 10.
    int first = 0;
    int end = -1;
    const COutline& outline = doc.GetOutline();
    if (doc.GetItemOrNull(outline.zoomItem) != nullptr) {
        first = outline.zoomItem;
        end = first + outline.items.GetBranchSize(first);
    }
    // The level asked for counts from the zoomed branch, the document's levels from the top, so
    // the zoom depth is added: level 1 at a depth of 2 becomes 3.
    doc.CollapseToLevel(static_cast<std::uint32_t>(level) + outline.GetZoomDepth(), completedToo, nullptr, first, end);
}

void COutlinerView::IndentCurrent(bool withBranch)
{
    const int current = doc.GetOutline().currentItem;
    if (doc.GetItemOrNull(current) == nullptr || !doc.CanIndentCurrentItem())
        return;
    // The id finds the item again after the document has been changed, when its index may be
    // another one.
    const std::uint32_t id = doc.GetItem(current)->GetId();
    // When the item directly above is shown, the ordinary indent gives the result the user expects
    // from the screen. CanIndentCurrentItem has to refuse item 0, as there is nothing above it to
    // look at.
    if (layout.itemMap.IsShown(current - 1)) {
        doc.IndentItem(current, withBranch, 1);
    } else {
        // A filter hides the item above: the current item goes under the nearest sibling that is shown.
        int sibling = doc.GetOutline().items.FindPrevSibling(current, false);
        while (sibling != -1 && !layout.itemMap.IsShown(sibling))
            sibling = doc.GetOutline().items.FindPrevSibling(sibling, false);
        if (sibling == -1)
            return;
        // The new parent is opened first, since the item would otherwise disappear into a
        // collapsed branch.
        if (doc.GetOutline().IsCollapsed(*doc.GetItem(sibling)))
            doc.SetItemCollapsed(doc.GetItem(sibling), false);
        // The index just behind the sibling's branch. If the sibling is at 3 with a branch of 2,
        // the end is 5: an item at 5 follows directly and only needs its level raised, while an
        // item at 8 has hidden siblings in between and must first move to 5, one level deeper.
        // Raising only its level would put it under the nearest hidden sibling.
        const int branchEnd = sibling + doc.GetOutline().items.GetBranchSize(sibling);
        const int index = doc.GetOutline().items.FindIndexById(id);
        if (branchEnd == index)
            doc.IndentItem(index, withBranch, 1);
        else
            doc.MoveItem(index, branchEnd, static_cast<int>(doc.GetItem(index)->GetLevel()) + 1);
    }
    const int moved = doc.GetOutline().items.FindIndexById(id);
    if (moved >= 0)
        doc.RevealItem(moved, nullptr);
}

// Siblings hidden by the filter are stepped over, so that the item changes places with a sibling
// that the user can see. When no shown sibling is left in that direction, nothing changes, not
// even the selection.
void COutlinerView::MoveCurrentAmongSiblings(bool down)
{
    const int current = doc.GetOutline().currentItem;
    if (doc.GetItemOrNull(current) == nullptr)
        return;
    const COutlineItems& items = doc.GetOutline().items;
    int sibling = down ? items.FindNextSibling(current, false) : items.FindPrevSibling(current, false);
    while (sibling != -1 && !layout.itemMap.IsShown(sibling))
        sibling = down ? items.FindNextSibling(sibling, false) : items.FindPrevSibling(sibling, false);
    if (sibling == -1)
        return;
    DeselectAll();
    // Upwards the item goes in at the sibling's own index. Downwards it must go behind the
    // sibling's whole branch, or it would end up among the sibling's children: a sibling at 5 with
    // a branch of 3 gives 8. The index is counted before the item is taken from its old place.
    const int target = down ? sibling + items.GetBranchSize(sibling) : sibling;
    doc.MoveItem(current, target, -1);
}

void COutlinerView::InsertDateOrTime(bool time)
{
    if (doc.GetCurrentItem() == nullptr || editMode != EditMode::caret)
        return;
    const std::string text = CHyperEdit::DateOrTimeText(time);
    DeselectAll();
    if (!doc.InsertItemText(doc.GetOutline().currentItem, doc.GetOutline().cursor, text, nullptr))
        SignalTextLimit();
}

void COutlinerView::ClearContact()
{
    if (!doc.GetSelection().empty())
        doc.SetContactForItems(doc.GetSelection(), std::string(), nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.SetItemContact(doc.GetOutline().currentItem, std::string(), nullptr);
}

int COutlinerView::FilterPageForColumnKind(int kind)
{
    return GetColumnDelegate(kind).filterPage;
}

// Lets the sheet edit a local copy, then stores and applies it. Cancelling leaves the document's
// filters as they were; only an open cell has been committed by then.
void COutlinerView::EditQuickFilter(int startPage)
{
    if (!filterSheet)
        return;
    // This index is used again after the sheet has closed, so the filter list must keep its order
    // while the sheet is open.
    const int existing = doc.GetOutline().filters.FindByName(kQuickFilterName);
    CItemFilter working;
    // Without Shift the sheet starts with an empty filter, even if a quick filter exists. With
    // Shift it starts from the active filter or, when none is active, from the last quick filter.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        if (const CItemFilter* active = doc.GetActiveFilter())
            working = *active;
        else if (existing >= 0)
            working = doc.GetOutline().filters[existing];
    }
    working.transient = true;
    working.name = kQuickFilterName;
    CommitCell();
    SetModalOpen(true);
    const bool ok = filterSheet(working, startPage);
    SetModalOpen(false);
    if (!ok)
        return;
    // The sheet may have renamed it; the quick filter keeps its name and stays unsaved.
    working.transient = true;
    working.name = kQuickFilterName;
    if (existing < 0) {
        doc.AddFilter(working);
        // The new filter is looked up by name to learn its index. The combo box is refilled only
        // in this branch, because changing an existing quick filter leaves the list of names as it
        // was.
        const int index = doc.GetOutline().filters.FindByName(kQuickFilterName);
        doc.ApplyFilter(index);
        GetMainFrame().FillFilterCombo();
    } else {
        doc.SetFilter(existing, working);
        // Applied again even if this filter was already active, so that its changed conditions
        // take effect.
        doc.ApplyFilter(existing);
    }
    doc.UpdateAllViews(nullptr, UpdateHint::filtersChanged, nullptr);
}

// ---- view commands ----

void COutlinerView::OnCollapse()
{
    const int current = doc.GetOutline().currentItem;
    const COutlineItem* item = doc.GetItemOrNull(current);
    if (item == nullptr)
        return;
    // An open item with children collapses itself, and the current item stays where it is.
    if (doc.GetOutline().items.HasChildren(current) && !doc.GetOutline().IsCollapsed(*item)) {
        CollapseItem(current);
        return;
    }
    // A leaf or a collapsed item: its parent collapses instead.
    DeselectAll();
    const int parent = doc.GetOutline().items.FindParent(current);
    // The zoomed item is not collapsed from one of its children, since its branch is what the grid
    // is showing.
    if (parent < 0 || parent == doc.GetOutline().zoomItem)
        return;
    // The parent becomes current before it collapses; otherwise the current item would lie inside
    // a hidden branch.
    SetCurrentItem(parent, -1);
    CollapseItem(parent);
}

void COutlinerView::OnOutdent()
{
    if (doc.GetCurrentItem() == nullptr)
        return;
    DeselectAll();
    doc.OutdentItem(doc.GetOutline().currentItem, true, 1);
}

void COutlinerView::OnDeleteItem()
{
    if (!doc.GetSelection().empty())
        OnDeleteBranch();
    else
        DeleteCurrentItem(false, false);
}

// With a selection, the work that depends on the old layout comes first: the scroll target and the
// item that will be current are found while the rows still exist. Then the branches are deleted,
// the selection is cleared, the window is scrolled and the current item is set.
void COutlinerView::OnDeleteBranch()
{
    if (doc.GetSelection().empty()) {
        DeleteCurrentItem(true, false);
        return;
    }
    // The rows above the window that go with the selection take their height out of the scroll position,
    // so the rows that stay keep their place on the screen.
    const std::int64_t scroll = ScrollY();
    std::int64_t target = scroll;
    std::int64_t height = 0;
    for (const LayoutRow& row : layout.rows) {
        // Only rows that end at or above the top of the window count; a row that is cut by the
        // edge ends the loop. With rows 20 high and a scroll position of 50, the first two count
        // and the third, ending at 60, does not. If one of the two is selected, the target becomes
        // 30.
        if (height + row.height > scroll)
            break;
        height += row.height;
        if (doc.GetSelection().ContainsItem(*doc.GetItem(static_cast<int>(row.item))))
            target -= row.height;
    }
    const auto isSelected = [this](int index) {
        const COutlineItem* item = doc.GetItemOrNull(index);
        return item != nullptr && doc.GetSelection().ContainsItem(*item);
    };
    // The next row that is not selected becomes current or, when none follows, the nearest one
    // before. If every row is selected this ends as a negative index, and no item is made current
    // afterwards.
    int follow = doc.GetOutline().currentItem;
    if (isSelected(follow)) {
        int next = layout.NextRowItem(follow);
        while (next >= 0 && isSelected(next))
            next = layout.NextRowItem(next);
        if (next < 0) {
            next = layout.PrevRowItem(follow);
            while (next >= 0 && isSelected(next))
                next = layout.PrevRowItem(next);
        }
        follow = next;
    }
    // After the deletion the pointer is only compared with null, never followed, because its item
    // may have gone as a child of a selected branch. The id tells whether the item still exists
    // and at which index.
    const COutlineItem* followItem = doc.GetItemOrNull(follow);
    const std::uint32_t followId = followItem != nullptr ? followItem->GetId() : 0;
    // A copy, so that the set stays whole if the document changes its own selection while it
    // deletes the branches.
    const COutlineItemSet selected = doc.GetSelection();
    doc.DeleteSelectedBranches(selected, nullptr);
    ClearTextSelection();
    doc.ClearSelection(nullptr);
    // The step is measured from the scroll position as it is now, since the deletion and the new
    // layout may already have moved it.
    OnScrollBy(0, target - ScrollY());
    if (followItem != nullptr) {
        const int index = doc.GetOutline().items.FindIndexById(followId);
        // The cursor position comes from before the deletion and may belong to another text, so it
        // is fitted to a character boundary of the new current item.
        if (index >= 0)
            SetCurrentItem(index, SnapToCharBoundary(index, doc.GetOutline().cursor));
    }
}

void COutlinerView::OnZoomIn()
{
    const int current = doc.GetOutline().currentItem;
    if (doc.GetItemOrNull(current) == nullptr)
        return;
    // A leaf has no branch to show, so its parent is zoomed instead. A leaf at the top level has
    // no parent, and nothing happens.
    const int root = doc.GetOutline().items.HasChildren(current) ? current : doc.GetOutline().items.FindParent(current);
    if (root < 0)
        return;
    DeselectAll();
    doc.SetZoom(root, nullptr);
}

void COutlinerView::OnZoomOut()
{
    if (doc.GetItemOrNull(doc.GetOutline().zoomItem) == nullptr)
        return;
    DeselectAll();
    doc.ZoomOut(nullptr);
    doc.DeselectAll();
    RelayoutAll();
}

void COutlinerView::OnZoomOff()
{
    DeselectAll();
    doc.SetZoom(-1, nullptr);
}

void COutlinerView::OnSaveViewsAsDefault()
{
    const PromptStyle style{PromptButtons::yesNo, PromptIcon::question, 0};
    if (GetPrompt().Ask(idSaveViewsAsDefault, LoadString(idSaveViewsAsDefault), style) == PromptAnswer::yes)
        doc.SaveViewsAsDefault();
}

void COutlinerView::OnSort()
{
    if (!sortDialog)
        return;
    // Values from the profile are checked: a key or scope outside its range falls back to its default.
    SortChoice choice;
    choice.firstKey = ValidSortKey(GetProfileInt(kSortSection, "FirstSort", 0), 0);
    choice.firstDescending = GetProfileInt(kSortSection, "FirstSortDesc", 0) != 0;
    choice.secondKey = ValidSortKey(GetProfileInt(kSortSection, "SecondSort", 1), 1);
    choice.secondDescending = GetProfileInt(kSortSection, "SecondSortDesc", 0) != 0;
    const int scope = GetProfileInt(kSortSection, "SortScope", 0);
    choice.scope = scope >= 0 && scope <= 2 ? scope : 0;
    CommitCell();
    SetModalOpen(true);
    const bool ok = sortDialog(choice);
    SetModalOpen(false);
    if (!ok)
        return;
    // The dialog's values are checked as well before they reach the profile and are narrowed to 8
    // bits, where 256 would turn into 0 unnoticed. The two sort keys keep their separate defaults,
    // 0 and 1.
    choice.firstKey = ValidSortKey(choice.firstKey, 0);
    choice.secondKey = ValidSortKey(choice.secondKey, 1);
    choice.scope = choice.scope >= 0 && choice.scope <= 2 ? choice.scope : 0;
    WriteProfileInt(kSortSection, "FirstSort", choice.firstKey);
    WriteProfileInt(kSortSection, "FirstSortDesc", choice.firstDescending ? 1 : 0);
    WriteProfileInt(kSortSection, "SecondSort", choice.secondKey);
    WriteProfileInt(kSortSection, "SecondSortDesc", choice.secondDescending ? 1 : 0);
    WriteProfileInt(kSortSection, "SortScope", choice.scope);
    ItemSortSpec spec;
    spec.firstKey = static_cast<std::uint8_t>(choice.firstKey);
    spec.secondKey = static_cast<std::uint8_t>(choice.secondKey);
    spec.firstDescending = choice.firstDescending;
    spec.secondDescending = choice.secondDescending;
    // Scope 0 leaves children unsorted, while 1 and 2 both include them. Only 2 also sets the
    // second argument of SortItems.
    spec.sortChildren = choice.scope != 0;
    DeselectAll();
    doc.SortItems(spec, choice.scope == 2);
}

void COutlinerView::OnUndo()
{
    if (!doc.CanUndo())
        return;
    // The cell is closed first, so that no editor is left open over a value that the undo is about
    // to change.
    CommitCell();
    // The character selection is dropped because its positions may not fit the text that comes
    // back.
    selStart = selEnd = -1;
    doc.Undo();
}

// Scrolls so that the first line of the item stands the given number of pixels below the top of
// the rows.
void COutlinerView::ScrollItemIntoPlace(int pixels, std::uint32_t id)
{
    const int index = doc.GetOutline().items.FindIndexById(id);
    // The rows around the item are measured before its position is read, as LineTop depends on the
    // heights of the rows above.
    layout.MeasureNear(index, std::max(pixels, 0), viewport()->height());
    const int line = layout.FirstLineOfItem(index);
    // Nothing is scrolled when the item has no line, or when the header and all rows fit into the
    // window together.
    if (index < 0 || line < 0 || layout.Height() + headerHeight <= viewport()->height())
        return;
    // A line at 300 that should stand 40 pixels down needs a scroll position of 260; from a
    // position of 100 that is a step of 160. A line at 20 would need -20, which does not exist, so
    // the view stays as it is.
    const std::int64_t y = layout.LineTop(line) - pixels;
    if (y >= 0)
        OnScrollBy(0, y - ScrollY());
}

// ---- item attribute commands ----

void COutlinerView::SetTaskTypeOfItems(int type)
{
    if (!doc.GetSelection().empty())
        doc.SetTaskTypeForItems(doc.GetSelection(), type, nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.SetItemTaskType(doc.GetOutline().currentItem, type, nullptr);
}

void COutlinerView::SetPriorityOfItems(int priority)
{
    if (!doc.GetSelection().empty())
        doc.SetPriorityForItems(doc.GetSelection(), priority, nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.SetItemPriority(doc.GetOutline().currentItem, priority, nullptr);
}

// The current item decides the direction for the whole selection: at 40 percent, all selected
// items are marked complete, at 100 percent the mark is taken from all of them. A current item is
// therefore needed even when there is a selection.
void COutlinerView::ToggleCompleted()
{
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    const bool complete = item->GetPercentComplete() != 100;
    if (!doc.GetSelection().empty())
        doc.SetCompletedForItems(doc.GetSelection(), complete, nullptr);
    else
        doc.SetItemCompleted(doc.GetOutline().currentItem, complete, nullptr);
}

void COutlinerView::SetLinkOfItems(std::uint32_t link)
{
    if (!doc.GetSelection().empty())
        doc.SetLinkForItems(doc.GetSelection(), link, nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.SetItemLink(doc.GetOutline().currentItem, link, nullptr);
}

void COutlinerView::LinkWithToDo()
{
    const PromptStyle warning{PromptButtons::ok, PromptIcon::warning, 0};
    if (!doc.GetSelection().empty()) {
        // A handheld To Do cannot hold a longer note: those items stay unlinked, the others are linked.
        COutlineItemSet linkable;
        int refused = 0;
        // Ids without an item are skipped and not counted as refused. A note of exactly 4095 bytes
        // still fits: notes of 100, 4095 and 4096 bytes give two linked items and one refused.
        for (std::uint32_t id : doc.GetSelection()) {
            const COutlineItem* item = doc.GetOutline().items.FindItemById(id);
            if (item == nullptr)
                continue;
            if (item->GetNote().size() > kToDoNoteLimit)
                ++refused;
            else
                linkable.insert(id);
        }
        // The items that fit are linked in one call before the message appears, so the prompt
        // reports a finished result and offers no choice.
        if (!linkable.empty())
            doc.SetLinkForItems(linkable, kPendingToDoLink, nullptr);
        if (refused > 0)
            GetPrompt().Ask(idToDoNoteTooLong,
                            LoadString(idToDoNoteTooLong) + "\n\n" + FormatStringId(idNotLinkedCount, refused), warning);
        return;
    }
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return;
    if (item->GetNote().size() > kToDoNoteLimit) {
        GetPrompt().Ask(idToDoNoteTooLong, LoadString(idToDoNoteTooLong), warning);
        return;
    }
    doc.SetItemLink(doc.GetOutline().currentItem, kPendingToDoLink, nullptr);
}

void COutlinerView::OpenLinkedOutline()
{
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr || item->GetLink() == kNoLink || (item->GetLink() >> 24) != 1)
        return;
    // The true asks for the path, where the menu text asks for the name with false. An id that
    // yields no path opens nothing.
    const std::string path = GetOutlinerApp().GetOutlineInfo().GetNameById(item->GetLink() & 0xFFFFFFu, true);
    if (!path.empty() && OutlineOpener())
        OutlineOpener()(path);
}

void COutlinerView::InsertKeywords()
{
    if (!KeywordPickerHook() || doc.GetCurrentItem() == nullptr)
        return;
    // The picker fills the keyword set and the replace flag. The selection and the current item
    // are read only after it has closed, so the keywords go to what is selected at that time.
    CommitCell();
    CKeywordSet picked;
    bool replace = false;
    SetModalOpen(true);
    const bool ok = KeywordPickerHook()(picked, replace, this);
    SetModalOpen(false);
    if (!ok)
        return;
    if (!doc.GetSelection().empty())
        doc.AddKeywordsForItems(doc.GetSelection(), picked, replace, nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.AddItemKeywords(doc.GetOutline().currentItem, picked, replace, nullptr);
}

// Removing is done as an adding that replaces: an empty set with replace on takes the place of the
// keywords an item had.
void COutlinerView::RemoveKeywords()
{
    if (!doc.GetSelection().empty())
        doc.AddKeywordsForItems(doc.GetSelection(), {}, true, nullptr);
    else if (doc.GetCurrentItem() != nullptr)
        doc.AddItemKeywords(doc.GetOutline().currentItem, {}, true, nullptr);
}

// Tells whether the id stands for a date that can be computed and, if so, sets it relative to
// today. For other ids it returns false and leaves date alone. It uses nothing of the view, so
// RegisterViewCommands can call it just to test an id.
bool COutlinerView::DateForCommand(unsigned id, const COleDateTime& today, int firstDayOfWeek, COleDateTime& date)
{
    // The value counts whole days once the time of day is dropped, so adding or subtracting 1
    // crosses the ends of months and years correctly.
    const double day = today.DatePart().GetValue();
    const auto nextMonth = [&] {
        int year = today.GetYear();
        int month = today.GetMonth() + 1;
        // In December the month becomes 13, so it turns into January of the following year.
        if (month > 12) {
            month = 1;
            ++year;
        }
        COleDateTime first;
        first.SetDate(year, month, 1);
        return first.GetValue();
    };
    const auto endOfWeek = [&] {
        // GetDayOfWeek: 1 Sunday .. 7 Saturday; the week starts on Sunday (0) or Monday.
        const int weekday = today.GetDayOfWeek() - 1;
        // Days since the week began. On a Wednesday, weekday is 3: a week from Sunday gives 3 and
        // ends 3 days later on Saturday, a week from Monday gives 2 and ends 4 days later on
        // Sunday. On a Sunday the Monday week gives (0 + 6) % 7 = 6, so the week ends that same
        // day.
        const int sinceStart = firstDayOfWeek == 0 ? weekday : (weekday + 6) % 7;
        return day - sinceStart + 6;
    };
    switch (id) {
    // The value 0 is what these commands store for no date.
    case Cmd::startNoDate: case Cmd::dueNoDate: case Cmd::completedNoDate: date = COleDateTime(0.0); return true;
    case Cmd::startYesterday: case Cmd::dueYesterday: case Cmd::completedYesterday: date = COleDateTime(day - 1); return true;
    case Cmd::startToday: case Cmd::dueToday: case Cmd::completedToday: date = COleDateTime(day); return true;
    case Cmd::startTomorrow: case Cmd::dueTomorrow: case Cmd::completedTomorrow: date = COleDateTime(day + 1); return true;
    case Cmd::startEndOfWeek: case Cmd::dueEndOfWeek: date = COleDateTime(endOfWeek()); return true;
    // The day before the first of next month is the last of this one, whatever the length of the
    // month, leap years included.
    case Cmd::startEndOfMonth: case Cmd::dueEndOfMonth: date = COleDateTime(nextMonth() - 1); return true;
    case Cmd::startNextMonth: case Cmd::dueNextMonth: date = COleDateTime(nextMonth()); return true;
    default: return false;
    }
}

// Works out the date once, then lets the list that holds the id decide which of the three dates is
// set. With a selection, the current item need not exist.
void COutlinerView::OnDateCommand(unsigned id)
{
    COleDateTime date;
    if (!DateForCommand(id, GetToday(), GetAppSettings().GetFirstDayOfWeek(), date))
        return;
    const bool many = !doc.GetSelection().empty();
    const int current = doc.GetOutline().currentItem;
    if (!many && doc.GetItemOrNull(current) == nullptr)
        return;
    // Only the start and due lists are searched. An id found in neither is taken as a completed
    // date, so a new kind of date command would need its own test ahead of that.
    const auto inList = [id](const auto& list) { return std::find(std::begin(list), std::end(list), id) != std::end(list); };
    if (inList(MenuCmd::startDates)) {
        if (many)
            doc.SetStartDateForItems(doc.GetSelection(), date, nullptr);
        else
            doc.SetItemStartDate(current, date, nullptr);
    } else if (inList(MenuCmd::dueDates)) {
        if (many)
            doc.SetDueDateForItems(doc.GetSelection(), date, nullptr);
        else
            doc.SetItemDueDate(current, date, nullptr);
    } else if (many) {
        // Completed dates: the items are marked (or unmarked) complete first, all in one step.
        const COutlineItemSet ids = doc.GetSelection();
        // The copied set keeps its ids if the document's selection changes while the items are
        // being marked.
        doc.SetCompletionForItems(ids, date, nullptr);
    } else {
        doc.SetItemCompletedDate(current, date, nullptr);
    }
}
