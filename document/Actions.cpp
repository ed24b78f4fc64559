/*
 * Implements undo: each action holds what is needed to reverse one change and hands it to the
 * document in Restore. A stack owns the actions, newest on top, and a bracket gathers several of
 * them into a single step. RestoreStep is the call that also puts back rolled-up values before it
 * runs Restore. Class names tell what undoing does, while kinds and descriptions tell what the
 * user did: the action that deletes text from a name is described as typing.
 */
#include "Actions.h"

#include "CodePage.h"
#include "DocumentStringIds.h"
#include "OutlinerDoc.h"
#include "StringTable.h"

namespace {

// Indexed by action kind, so the order must match the kind constants. The size is fixed by the
// count: a kind added there without a name here would leave a null pointer at the end.
const char* const kindNames[kActionKindCount] = {
    "Bracket",
    "Insert text",
    "Insert items",
    "Outdent",
    "Delete text",
    "Delete items",
    "Move branch",
    "Indent",
    "Replace text",
    "Set category",
    "Set completed date",
    "Set contact",
    "Set due date",
    "Set keywords",
    "Set percent complete",
    "Set priority",
    "Set start date",
    "Set task type",
    "Set task status",
    "Set link",
    "Set zoom",
    "Sort",
    "Edit categories",
    "Edit category icons",
    "Set color scheme",
    "Define text colors",
    "Set filter",
    "Define numbering format",
    "Edit filter",
    "Expand branch",
    "Expand branches",
    "Delete filter",
    "Define filter",
    "Edit item defaults",
    "Edit display preferences",
    "Toggle selection gutter",
    "Toggle number display",
    "Edit notes",
    "Set rollup preferences",
    "Set custom1",
    "Set custom options",
    "Set Next Action Parent",
    "Set View",
};

// String ids of the descriptions that depend on the held value.
using namespace DocumentStringId;

// The label, a blank and the text in double quotes, a long text cut short.
std::string DescribeText(unsigned labelId, const std::string& text)
{
    // The limit counts bytes, and the cut falls on a character boundary so that a multi-byte
    // character is not split. The three dots come on top of the limit.
    std::string shown = text.size() > kDescriptionTextLimit ? CutOnCharBoundary(text, kDescriptionTextLimit) + "..." : text;
    return LoadString(labelId) + " \"" + shown + "\"";
}

}  // namespace

const char* GetActionKindName(int kind)
{
    // A kind outside the table gives an empty string, never null, so the result can be turned into
    // a std::string.
    return kind >= 0 && kind < kActionKindCount ? kindNames[kind] : "";
}

std::string CActionOnOutline::GetDescription() const
{
    return GetActionKindName(kind);
}

void CActionOnOutline::RestoreStep(COutlinerDoc& doc)
{
    // Walked from the last recorded state to the first, so if an item was recorded twice its
    // earliest state is put back last.
    for (auto state = rolledUp.rbegin(); state != rolledUp.rend(); ++state)
        doc.PutBackRolledUp(*state);
    Restore(doc);
}

// ---- the stack ----

CActionStack::~CActionStack()
{
    Clear();
}

void CActionStack::Push(std::unique_ptr<CActionOnOutline> action)
{
    // Null is dropped here, so entries on the stack can be used without a test.
    if (!action)
        return;
    // Makes room in steps of growBy when the vector is full. Growth moves only the owning
    // pointers, so an action obtained from Top or GetAt stays at its address.
    if (actions.size() == actions.capacity())
        actions.reserve(actions.capacity() + growBy);
    actions.push_back(std::move(action));
}

std::unique_ptr<CActionOnOutline> CActionStack::Pop()
{
    if (actions.empty())
        return nullptr;
    // Ownership must be moved out first, because pop_back destroys what the last slot still owns.
    std::unique_ptr<CActionOnOutline> action = std::move(actions.back());
    actions.pop_back();
    return action;
}

CActionOnOutline* CActionStack::Top() const
{
    return actions.empty() ? nullptr : actions.back().get();
}

CActionOnOutline* CActionStack::TopIfKind(int kind) const
{
    CActionOnOutline* top = Top();
    return top != nullptr && top->GetKind() == kind ? top : nullptr;
}

void CActionStack::Clear()
{
    // Removing from the back destroys the newest action first, an order that vector's own clear
    // does not promise.
    while (!actions.empty())
        actions.pop_back();
}

CActionOnOutline* CActionStack::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    // Index 0 is the oldest action. The stack keeps ownership, so the pointer is good only until
    // that action is popped or cleared.
    return actions[static_cast<std::size_t>(index)].get();
}

// ---- bracket ----

CActionBracket::CActionBracket(CActionStack& stack, int mark, unsigned stringId)
    : CActionOnOutline(kActionBracket), stringId(stringId)
{
    // The mark is the stack size at which the group begins. With 5 actions and mark 3, actions 4
    // and 3 are popped in that order and pushed into the group as 3, 4, leaving 3 on the outer
    // stack. The second test ends the loop on an empty stack even if the mark is negative.
    std::vector<std::unique_ptr<CActionOnOutline>> taken;
    while (stack.GetSize() > mark && stack.GetSize() > 0)
        taken.push_back(stack.Pop());
    // Popped newest first: push back oldest first.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        grouped.Push(std::move(*it));
}

CActionBracket::~CActionBracket()
{
    grouped.Clear();
}

std::string CActionBracket::GetDescription() const
{
    return LoadString(stringId);
}

void CActionBracket::Restore(COutlinerDoc& doc)
{
    // Newest first, since each action expects the document as it was right after its own change.
    // RestoreStep is used instead of Restore so that the rolled-up values of the grouped actions
    // come back too.
    for (int i = grouped.GetSize() - 1; i >= 0; --i)
        grouped.GetAt(i)->RestoreStep(doc);
}

// ---- text and notes ----

std::string CActionDeleteFromName::GetDescription() const
{
    return DescribeText(idTyping, text);
}

void CActionDeleteFromName::Restore(COutlinerDoc& doc)
{
    doc.DeleteItemText(item, start, static_cast<int>(text.size()), nullptr);
}

bool CActionDeleteFromName::TryMergeTyping(int itemIndex, int offset, const std::string& typed)
{
    if (itemIndex != item)
        return false;
    // Typing merges only when it continues the held text: with start 4 and text "ab" the offset
    // must be 6. The sum is made in 64 bits so that it cannot overflow an int.
    if (static_cast<std::int64_t>(offset) != static_cast<std::int64_t>(start) + static_cast<std::int64_t>(text.size()))
        return false;
    // A lone space is refused, which ends the run, so a long passage is not undone in one piece. A
    // longer text containing a space still merges.
    if (typed == " ")
        return false;
    text += typed;
    return true;
}

std::string CActionInsertInName::GetDescription() const
{
    return DescribeText(idDeleted, text);
}

void CActionInsertInName::Restore(COutlinerDoc& doc)
{
    doc.InsertItemText(item, start, text, nullptr);
}

bool CActionInsertInName::TryMergeDeletion(int itemIndex, int offset, const std::string& deleted)
{
    if (itemIndex != item)
        return false;
    // The deleted text must end where the held text starts, as when backspacing: with start 6, one
    // byte deleted at offset 5 fits, is put in front, and start becomes 5. Deleting forward at
    // offset 6 does not merge.
    if (static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(deleted.size()) != start)
        return false;
    text.insert(0, deleted);
    start = offset;
    return true;
}

void CActionReplaceInName::Restore(COutlinerDoc& doc)
{
    // The given length of text at the offset gives way to the held text; the two lengths may
    // differ.
    doc.ReplaceItemText(item, offset, length, replaced, nullptr);
}

void CActionSetItemNotes::Restore(COutlinerDoc& doc)
{
    // The item is made current before its notes and caret are set, and left alone if it already
    // is.
    if (doc.GetOutline().currentItem != item)
        doc.SetCurrentItem(item, -1, nullptr);
    doc.SetItemNotes(item, note, caret, nullptr);
}

// ---- structure ----

void CActionDeleteItems::Restore(COutlinerDoc& doc)
{
    // The inserted items must go first: the current item is an index into the outline without
    // them.
    doc.RemoveInsertedItems(index, count);
    doc.SetCurrentItem(currentItem, caret, nullptr);
}

// The kind is the user's deletion, although the class is named for the insertion that reverses it.
// The removed items are held here because the document no longer has them.
CActionInsertItems::CActionInsertItems(int index, const COutlineItems& removed, int followers, int currentItem, int caret)
    : CActionOnOutline(kActionDeleteItems), index(index), items(removed), followers(followers), currentItem(currentItem),
      caret(caret)
{
}

void CActionInsertItems::Restore(COutlinerDoc& doc)
{
    // Inserting comes first, as the item to be made current may be one of those coming back.
    doc.InsertItems(index, items, followers);
    doc.SetCurrentItem(currentItem, caret, nullptr);
}

std::string CActionMoveItem::GetDescription() const
{
    return LoadString(idMoveBranch);
}

void CActionMoveItem::Restore(COutlinerDoc& doc)
{
    doc.MoveItem(index, target, level, count);
}

void CActionOutdentItem::Restore(COutlinerDoc& doc)
{
    // Outdenting moves a whole branch; an indent that left the item's children behind is undone by
    // taking the item alone back up, so they become its children again.
    if (withBranch)
        doc.OutdentItem(item, withBranch, levels);
    else
        doc.UnindentItemOnly(item, levels);
}

void CActionSetOrder::Restore(COutlinerDoc& doc)
{
    // The whole-outline call is used only when the ids cover everything: 10 ids from position 0 of
    // 10 items. With 4 ids, from 0 or from 3, only that stretch is reordered.
    if (start == 0 && static_cast<int>(ids.size()) == doc.GetItemCount())
        doc.SetItemOrder(ids);
    else
        doc.SetItemOrderFrom(start, ids);
}

// ---- item properties ----

void CActionSetCategory::Restore(COutlinerDoc& doc)
{
    doc.SetItemCategory(item, slot, nullptr);
}

void CActionSetCompletedDate::Restore(COutlinerDoc& doc)
{
    doc.SetItemCompletedDate(item, date, nullptr);
    // The date setter alone cannot bring back every pairing of percentage and date, so both are
    // put back together afterwards.
    doc.RestoreCompletion(item, percent, date);
}

void CActionSetContact::Restore(COutlinerDoc& doc)
{
    doc.SetItemContact(item, contact, nullptr);
}

void CActionSetDueDate::Restore(COutlinerDoc& doc)
{
    doc.SetItemDueDate(item, date, nullptr);
}

void CActionSetKeywords::Restore(COutlinerDoc& doc)
{
    doc.SetItemKeywords(item, keywords, nullptr);
}

std::string CActionSetPercentComplete::GetDescription() const
{
    return LoadString(percent < 100 ? idSetPercentComplete : idMarkCompleted);
}

void CActionSetPercentComplete::Restore(COutlinerDoc& doc)
{
    doc.SetItemPercentComplete(item, percent, nullptr);
    doc.RestoreCompletion(item, percent, completedDate);
}

void CActionSetPriority::Restore(COutlinerDoc& doc)
{
    doc.SetItemPriority(item, priority, nullptr);
}

void CActionSetStartDate::Restore(COutlinerDoc& doc)
{
    doc.SetItemStartDate(item, date, nullptr);
}

// Takes copies of the values and keeps no reference to the item, so later changes to it do not
// alter what undo brings back.
CActionSetTaskStatus::CActionSetTaskStatus(int item, const COutlineItem& state)
    : CActionOnOutline(kActionSetTaskStatus), item(item), type(state.GetType()), startDate(state.GetStartDate()),
      dueDate(state.GetDueDate()), completedDate(state.GetCompletedDate()), percent(state.GetPercentComplete()),
      custom1(state.GetCustom1())
{
}

void CActionSetTaskStatus::Restore(COutlinerDoc& doc)
{
    doc.SetItemTaskType(item, type, nullptr);
    doc.SetItemPercentComplete(item, percent, nullptr);
    doc.SetItemStartDate(item, startDate, nullptr);
    doc.SetItemDueDate(item, dueDate, nullptr);
    doc.SetItemCompletedDate(item, completedDate, nullptr);
    doc.SetItemCustom1(item, custom1, nullptr);
    // A completed item without a date, or a date on an open one, is what the setters cannot give back.
    doc.RestoreCompletion(item, percent, completedDate);
}

std::string CActionSetLink::GetDescription() const
{
    // The held link is the one to go back to: if there was none, the user's change was an
    // insertion, otherwise a removal.
    return LoadString(link == kNoLink ? idInsertLink : idRemoveLink);
}

void CActionSetLink::Restore(COutlinerDoc& doc)
{
    doc.SetItemLink(item, link, nullptr);
}

void CActionSetCustom1::Restore(COutlinerDoc& doc)
{
    doc.SetItemCustom1(item, value, nullptr);
}

void CActionSetNextActionParent::Restore(COutlinerDoc& doc)
{
    doc.SetItemNextActionParent(item, flag, nullptr);
}

void CActionSetCategories::Restore(COutlinerDoc& doc)
{
    doc.SetCategories(categories);
}

// ---- outline-wide ----

void CActionSetZoom::Restore(COutlinerDoc& doc)
{
    doc.SetZoom(zoomItem, nullptr);
}

void CActionSetColorBy::Restore(COutlinerDoc& doc)
{
    doc.SetColorBy(colorBy);
}

void CActionSetColors::Restore(COutlinerDoc& doc)
{
    doc.SetColors(colors);
}

std::string CActionSetActiveFilter::GetDescription() const
{
    // Here too the held value is the earlier one: -1 means no filter was active, so the change
    // switched one on.
    return LoadString(index == -1 ? idActivateFilter : idTurnOffFilter);
}

void CActionSetActiveFilter::Restore(COutlinerDoc& doc)
{
    doc.ApplyFilter(index);
}

void CActionSetNumberingFormat::Restore(COutlinerDoc& doc)
{
    doc.SetNumberingFormat(format);
}

void CActionSetFilter::Restore(COutlinerDoc& doc)
{
    doc.SetFilter(index, filter);
}

std::string CActionSetCollapsed::GetDescription() const
{
    // A branch held as collapsed was expanded by the user, hence the opposite wording.
    return LoadString(collapsed ? idExpandBranch : idCollapseBranch);
}

void CActionSetCollapsed::Restore(COutlinerDoc& doc)
{
    // The item is looked up when undo runs instead of being held as a pointer, which could have
    // gone stale since.
    doc.SetItemCollapsed(doc.GetItemOrNull(item), collapsed);
}

void CActionSetCollapsedItems::Restore(COutlinerDoc& doc)
{
    doc.SetCollapsedItems(ids);
}

void CActionInsertFilter::Restore(COutlinerDoc& doc)
{
    // Reverses the removal of a filter, so the action carries the complete filter; its counterpart
    // below needs only an index.
    doc.AddFilter(filter);
}

void CActionDeleteFilter::Restore(COutlinerDoc& doc)
{
    doc.DeleteFilter(index);
}

void CActionSetNewItemDefaults::Restore(COutlinerDoc& doc)
{
    doc.SetNewItemDefaults(defaults);
}

void CActionSetDisplayPrefs::Restore(COutlinerDoc& doc)
{
    doc.SetDisplayPrefs(prefs);
}

void CActionShowSelectionGutter::Restore(COutlinerDoc& doc)
{
    doc.SetShowSelectionGutter(show);
}

void CActionHideNumbers::Restore(COutlinerDoc& doc)
{
    doc.SetHideNumbers(hide);
}

void CActionSetRollupPrefs::Restore(COutlinerDoc& doc)
{
    doc.SetRollupPrefs(flags);
}

void CActionSetCustomOptions::Restore(COutlinerDoc& doc)
{
    doc.SetCustomOptions(options);
}

void CActionSetView::Restore(COutlinerDoc& doc)
{
    doc.SetView(name, nullptr);
}
