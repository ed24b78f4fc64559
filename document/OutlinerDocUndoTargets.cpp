// The setters of the item property, structural and outline-wide areas that undo actions restore through.
// The remaining setters of those areas (many-items
// setters, deleting, splitting, pasting, sorting, collapsing commands, views and filters from dialogs)
// live in OutlinerDocEdits*.cpp; the modified flag and the title moved to OutlinerDocFile.cpp.

#include "OutlinerDoc.h"

#include "CodePage.h"
#include "DocumentStringIds.h"
#include "Services.h"
#include "UpdateHints.h"
#include "ValueRollback.h"

#include <algorithm>

namespace {

// Bracket labels.
using namespace DocumentStringId;

}  // namespace

// ---- Item property edits ----

void COutlinerDoc::SetItemCategory(int index, int slot, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    // Setting the value the item already has returns before anything is recorded, so a no-op
    // leaves no empty undo step and sends no hint.
    if (item == nullptr || item->GetCategory() == slot)
        return;
    // The action is built from the old value, so it must come before the setter. The same order
    // holds in the property setters below.
    AddAction(std::make_unique<CActionSetCategory>(index, item->GetCategory()));
    GetItemForChange(index)->SetCategory(slot);
    UpdateAllViews(sender, UpdateHint::itemCategory, item);
}

// The plain entry point for a date change. It asks for the percentage to be recorded too, since no
// caller further out does it here.
void COutlinerDoc::SetItemCompletedDate(int index, const COleDateTime& date, CView* sender)
{
    ChangeCompletedDate(index, date, sender, true);
}

// Shared by the date setter and the percent setter, which call it with recordPercent true and
// false. It keeps date and percentage in agreement: an item with a date reads 100, and clearing
// the date of a finished item takes it back to 0.
void COutlinerDoc::ChangeCompletedDate(int index, const COleDateTime& date, CView* sender, bool recordPercent)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || COutlineItem::DatesEqual(item->GetCompletedDate(), date))
        return;
    // The group gathers the date action, the percent action and whatever else is recorded before
    // Close into one undo step with one label.
    CUndoGroup group(*this, idSetCompletedDate);
    AddAction(std::make_unique<CActionSetCompletedDate>(index, item->GetCompletedDate(), item->GetPercentComplete()));
    // The percentage follows the date. It is recorded in the same step, so that one undo gives back the
    // percentage the item had and not just 0 (the percent setters record it themselves).
    const int old = item->GetPercentComplete();
    // Setting a date on an item at 40 gives 100, and clearing the date of an item at 100 gives 0.
    // Clearing the date of an item at 60 leaves 60, because partial progress does not depend on a
    // date.
    int percent = old;
    if (!date.IsZero() && old != 100)
        percent = 100;
    else if (date.IsZero() && old == 100)
        percent = 0;
    if (percent != old) {
        // With recordPercent false the caller, SetItemPercentComplete, adds its own percent action
        // from values it read beforehand. Recording here as well would put a second percent action
        // in the same step.
        if (recordPercent)
            AddAction(std::make_unique<CActionSetPercentComplete>(index, old, item->GetCompletedDate()));
        GetItemForChange(index)->SetPercentComplete(percent);
    }
    GetItemForChange(index)->SetCompletedDate(date);
    // Runs while the group is still open, after both fields are written, so the parents are worked
    // out from the final date and percentage.
    UpdateParentRollups(index, sender);
    // The step is closed before the views hear of the change, so an edit made by a view in
    // response does not land in this group.
    group.Close();
    UpdateAllViews(sender, UpdateHint::itemCompletedDate, item);
}

void COutlinerDoc::SetItemContact(int index, const std::string& contact, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetContact() == contact)
        return;
    AddAction(std::make_unique<CActionSetContact>(index, item->GetContact()));
    GetItemForChange(index)->SetContact(contact);
    UpdateAllViews(sender, UpdateHint::itemContact, item);
}

void COutlinerDoc::SetItemDueDate(int index, const COleDateTime& date, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || COutlineItem::DatesEqual(item->GetDueDate(), date))
        return;
    AddAction(std::make_unique<CActionSetDueDate>(index, item->GetDueDate()));
    GetItemForChange(index)->SetDueDate(date);
    UpdateAllViews(sender, UpdateHint::itemDueDate, item);
    UpdateParentRollups(index, sender);
}

void COutlinerDoc::SetItemKeywords(int index, const std::string& keywords, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetKeywords() == keywords)
        return;
    AddAction(std::make_unique<CActionSetKeywords>(index, item->GetKeywords()));
    GetItemForChange(index)->SetKeywords(keywords);
    UpdateAllViews(sender, UpdateHint::itemKeywords, item);
}

// Changes the percentage and derives the completed date from it: 100 stamps the current time, and
// a lower value clears the date. ChangeCompletedDate does the date half and may write a percentage
// of its own on the way, which this method then overwrites.
void COutlinerDoc::SetItemPercentComplete(int index, int percent, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    // The cast turns a negative number into a very large one, so a single comparison covers both
    // ends: 140 and -5 both become 100.
    if (static_cast<unsigned>(percent) > 100)
        percent = 100;
    if (item->GetPercentComplete() == percent)
        return;
    // The label of the undo step depends on the target: below 100 it is a percentage change, at
    // 100 it is marking the item completed.
    CUndoGroup group(*this, percent < 100 ? idSetPercentComplete : idMarkCompleted);
    // Both old values are read now because ChangeCompletedDate can overwrite the percentage as
    // well as the date. Read after that call, an item going from 40 to 100 would record 100 as its
    // old percentage.
    const int old = item->GetPercentComplete();
    const COleDateTime oldDate = item->GetCompletedDate();
    // Going from 100 to 60 clears the date, which first drops the percentage to 0; the setter
    // below then writes 60. Going from 30 to 60 on an item without a date returns from this call
    // at once, as the dates are equal.
    ChangeCompletedDate(index, percent == 100 ? COleDateTime::GetCurrentTime() : COleDateTime(), sender, false);
    AddAction(std::make_unique<CActionSetPercentComplete>(index, old, oldDate));
    GetItemForChange(index)->SetPercentComplete(percent);
    UpdateParentRollups(index, sender);
    group.Close();
    UpdateAllViews(sender, UpdateHint::itemPercent, item);
}

void COutlinerDoc::SetItemPriority(int index, int priority, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    AddAction(std::make_unique<CActionSetPriority>(index, item->GetPriority()));
    // This method writes through item instead of GetItemForChange, so it sets the modified flag
    // itself.
    SetModifiedFlag(true);
    item->SetPriority(priority);
    UpdateAllViews(sender, UpdateHint::itemPriority, item);
}

void COutlinerDoc::SetItemStartDate(int index, const COleDateTime& date, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || COutlineItem::DatesEqual(item->GetStartDate(), date))
        return;
    AddAction(std::make_unique<CActionSetStartDate>(index, item->GetStartDate()));
    GetItemForChange(index)->SetStartDate(date);
    UpdateAllViews(sender, UpdateHint::itemStartDate, item);
    UpdateParentRollups(index, sender);
}

void COutlinerDoc::SetItemTaskType(int index, int type, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetType() == type)
        return;
    // The action is given the whole item and not just the old type, unlike the single-value
    // setters around it.
    AddAction(std::make_unique<CActionSetTaskStatus>(index, *item));
    GetItemForChange(index)->SetType(type);
    UpdateAllViews(sender, UpdateHint::itemType, item);
    UpdateParentRollups(index, sender);
}

// Replaces the item's link and keeps outline.deletedLinks in step with it. Two cases change
// nothing: the same link again, and a pending to-do link on an item that already has a to-do link.
void COutlinerDoc::SetItemLink(int index, std::uint32_t link, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    const std::uint32_t old = item->GetLink();
    if (link == old)
        return;
    // A pending to-do link on an item that already has a to-do link changes nothing.
    if (link == kPendingTodoLink && old != kNoLink && GetLinkKind(old) == kLinkTodo)
        return;
    AddAction(std::make_unique<CActionSetLink>(index, old));
    // The link given up is marked as deleted and the one taken is unmarked. Restoring the old link
    // through this method swaps the two roles, so the marks are reversed along with the link.
    outline.deletedLinks.MarkLink(old, true);
    outline.deletedLinks.MarkLink(link, false);
    GetItemForChange(index)->SetLink(link);
    UpdateAllViews(sender, UpdateHint::itemLink, item);
}

void COutlinerDoc::SetItemCustom1(int index, std::int32_t hundredths, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetCustom1() == hundredths)
        return;
    AddAction(std::make_unique<CActionSetCustom1>(index, item->GetCustom1()));
    GetItemForChange(index)->SetCustom1(hundredths);
    UpdateAllViews(sender, UpdateHint::itemCustom, item);
    UpdateParentRollups(index, sender);
}

void COutlinerDoc::SetItemNextActionParent(int index, bool flag, CView* sender)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    AddAction(std::make_unique<CActionSetNextActionParent>(index, item->IsNextActionParent()));
    SetModifiedFlag(true);
    item->SetNextActionParent(flag);
    const CItemFilter* filter = outline.GetActiveFilter();
    // While the active filter picks next actions, one item's flag can change which other items are
    // shown, so the views get the hint for many items and not the one for a single item.
    const bool filterPicksNextActions = filter != nullptr && filter->nextAction;
    UpdateAllViews(sender, filterPicksNextActions ? UpdateHint::itemsNextActionParent : UpdateHint::itemNextActionParent,
                   item);
}

// Replaces the category list and moves items out of slots that no longer exist. Items refer to a
// category by slot number, so renaming a slot needs no change to its items.
void COutlinerDoc::SetCategories(const CCategoryList& categories, CView* /*ignored*/)
{
    // A copy, since the old names are still compared slot by slot below and the undo action needs
    // the full old list.
    const CCategoryList old = outline.items.GetCategories();
    if (categories == old)
        return;
    // The list and each item moved to slot 0 form one undo step. Without the group, undoing would
    // bring back the list and the items' slots one at a time.
    CUndoGroup group(*this, idEditCategories);
    AddAction(std::make_unique<CActionSetCategories>(old));
    // A slot that keeps a name keeps its items; one emptied or dropped sends them to slot 0.
    for (int slot = 0; slot < old.GetCount(); ++slot) {
        // With old names "None", "Work", "Home" and new names "None", "Job", slot 1 counts as
        // renamed and keeps its items, while slot 2 is past the end of the new list and loses
        // them. A slot that was empty and stays empty is kept too.
        const bool kept = slot < categories.GetCount() &&
                          (categories.GetName(slot) == old.GetName(slot) || !categories.GetName(slot).empty());
        if (kept)
            continue;
        for (int i = 0; i < outline.GetItemCount(); ++i) {
            COutlineItem* item = outline.GetItem(i);
            if (item->GetCategory() != slot)
                continue;
            // One action per moved item records the slot it came from. The write bypasses
            // SetItemCategory, so the views get one hint after the loop and not one for each item.
            AddAction(std::make_unique<CActionSetCategory>(i, slot));
            SetModifiedFlag(true);
            item->SetCategory(0);
        }
    }
    outline.items.SetCategories(categories);
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, UpdateHint::itemsCategory, nullptr);
}

// ---- Structural edits ----

std::uint32_t COutlinerDoc::InsertItems(int index, const COutlineItems& list, int followers)
{
    if (list.empty())
        return 0;
    // An index past the end appends and a negative one inserts at the front. From here on only the
    // clamped position is used, so the undo action names the place where the items really land.
    const int at = std::clamp(index, 0, outline.GetItemCount());
    // Recorded before the insertion, while the current item and cursor are still those the user
    // had.
    AddAction(std::make_unique<CActionDeleteItems>(at, list.GetCount(), outline.currentItem, outline.cursor));
    const std::uint32_t result = outline.InsertItemCopies(at, list, followers);
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, UpdateHint::itemsInserted, nullptr);
    // The item before the run, the first inserted item and the first item after the run. Three
    // items inserted at 5 give 4, 5 and 8.
    RefreshRollupsAround({at - 1, at, at + list.GetCount()}, nullptr);
    return result;
}

// Cuts a run of items and records them for reinsertion. Here the change comes before the action,
// the reverse of the property setters, because the action needs what the cut hands back.
void COutlinerDoc::RemoveItems(int index, int count, CView* sender)
{
    const int total = outline.GetItemCount();
    if (index < 0 || index >= total || count <= 0)
        return;
    // A run that reaches past the end is shortened: with 10 items, index 8 and count 5 remove 2.
    count = std::min(count, total - index);
    COutlineItems removed;
    int followers = 0;
    // Fills removed and followers, both of which the undo action below takes.
    outline.CutItems(index, count, removed, &followers);
    SetModifiedFlag(true);
    // Must run before ClampCurrentItem, so that the action gets the current item as it was before
    // being pulled back into the shorter list.
    AddAction(std::make_unique<CActionInsertItems>(index, removed, followers, outline.currentItem, outline.cursor));
    ClampCurrentItem();
    UpdateAllViews(sender, UpdateHint::itemsDeleted, nullptr);
    // After the cut, these are the items on either side of the gap.
    RefreshRollupsAround({index - 1, index}, sender);
}

// Removes a run much as RemoveItems does, but takes the items straight from the list without
// CutItems. It therefore marks their links as deleted itself and records no followers.
void COutlinerDoc::RemoveInsertedItems(int index, int count)
{
    const int total = outline.GetItemCount();
    if (index < 0 || index >= total || count <= 0)
        return;
    count = std::min(count, total - index);
    COutlineItems removed;
    outline.items.TakeItemsTo(index, count, removed);
    outline.deletedLinks.MarkItems(removed, true);
    SetModifiedFlag(true);
    AddAction(std::make_unique<CActionInsertItems>(index, removed, 0, outline.currentItem, outline.cursor));
    ClampCurrentItem();
    UpdateAllViews(nullptr, UpdateHint::itemsDeleted, nullptr);
    RefreshRollupsAround({index - 1, index}, nullptr);
}

// Writes back the saved percentage, dates and custom value together and records no action. It uses
// the plain item setters, so nothing here derives the percentage from the date or the date from
// the percentage.
void COutlinerDoc::PutBackRolledUp(const RolledUpState& state)
{
    COutlineItem* item = GetItemOrNull(state.item);
    if (item == nullptr)
        return;
    // The returned pointer is not needed; the call is made to announce the change, and the writes
    // below go through item.
    GetItemForChange(state.item);
    item->SetPercentComplete(state.percent);
    item->SetStartDate(state.startDate);
    item->SetDueDate(state.dueDate);
    item->SetCompletedDate(state.completedDate);
    item->SetCustom1(state.custom1);
    UpdateAllViews(nullptr, UpdateHint::itemPercent, item);
}

// Puts percentage and date back as a pair exactly as given. SetItemPercentComplete would stamp the
// current time for 100, so it could not bring back an earlier completion date. Records no action.
void COutlinerDoc::RestoreCompletion(int index, int percent, const COleDateTime& completedDate)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr ||
        (item->GetPercentComplete() == percent && COutlineItem::DatesEqual(item->GetCompletedDate(), completedDate)))
        return;
    GetItemForChange(index)->SetPercentComplete(percent);
    item->SetCompletedDate(completedDate);
    UpdateAllViews(nullptr, UpdateHint::itemPercent, item);
}

// Tells which level a branch would get if moved to target, without moving it. The target is read
// as in MoveItem: -1 means the end, other values are clamped. An invalid index returns the level
// unchanged.
int COutlinerDoc::GetMoveLevel(int index, int target, int level) const
{
    const int total = outline.GetItemCount();
    if (index < 0 || index >= total)
        return level;
    return FitMoveLevel(index, outline.items.GetBranchSize(index), target == -1 ? total : std::clamp(target, 0, total), level);
}

int COutlinerDoc::FitMoveLevel(int index, int size, int n, int level) const
{
    // A level that would leave a jump (the run deeper than the item before allows, or the item after it
    // more than one deeper than its last item) becomes the nearest one that fits, so that every move
    // keeps the outline storable and its undo gives back every level as it was.
    const int head = static_cast<int>(GetItem(index)->GetLevel());
    // The deepest item can lie anywhere in the run, so the whole run is scanned. For levels 2, 3,
    // 4, 3 the last item is 1 below the head and the deepest is 2 below it.
    int deepest = head;
    for (int i = index; i < index + size; ++i)
        deepest = std::max(deepest, static_cast<int>(GetItem(i)->GetLevel()));
    // If the run stays where it is, its neighbours are the items around it. For a run of 3 at 4
    // and n of 7 they are items 3 and 7; n - 1 would be 6, the run's own last item.
    const bool inPlace = n == index || n == index + size;
    return outline.items.FitLevel(level == -1 ? head : level, inPlace ? index - 1 : n - 1, inPlace ? index + size : n,
                                  static_cast<int>(GetItem(index + size - 1)->GetLevel()) - head, deepest - head);
}

// Moves a branch, or a run of count items, so that it stands before target and takes a level that
// fits there. Target is counted in the order before the move, the run's own items included.
void COutlinerDoc::MoveItem(int index, int target, int level, int count)
{
    const int total = outline.GetItemCount();
    if (index < 0 || index >= total)
        return;
    CUndoGroup group(*this, idMoveBranch);
    // A positive count moves exactly that many items, cut off at the end of the outline; otherwise
    // the size is that of the branch.
    const int size = count > 0 ? std::min(count, total - index) : outline.items.GetBranchSize(index);
    const int n = target == -1 ? total : std::clamp(target, 0, total);
    // A branch cannot move into itself.
    if (n > index && n < index + size)
        return;

    // The moved branch may become the first child of the item before the target, whose task state the
    // roll-up then changes.
    if (n != 0 && target != -1 && !outline.items.HasChildren(n - 1))
        AddAction(std::make_unique<CActionSetTaskStatus>(n - 1, *outline.GetItem(n - 1)));
    // Read before the move, as index may name another item afterwards.
    const std::uint32_t oldLevel = outline.GetItem(index)->GetLevel();
    const int fitted = FitMoveLevel(index, size, n, level);
    // Signed and wide, since the level is unsigned and the shift can be negative: from level 3 to
    // 1 it is -2, applied to the whole run.
    const std::int64_t shift = std::int64_t{fitted} - oldLevel;
    // Two positions in the order after the move: at is where the run starts, and back is the
    // target that returns it.
    int back = index;
    int at = index;
    if (n < index) {
        // Moving 2 items from 6 up to 1 gives at 1 and back 8. Moving them from 1 to target 8
        // lands them at 8 - 2 = 6 again, so the run's own size has to be included.
        back = index + size;
        at = n;
    } else if (n > index) {
        back = index;
        // Taking the run out shifts the target down by its size: 3 items from 2 to target 8 start
        // at 5 afterwards, and the way back is simply 2.
        at = n - size;
    }
    AddAction(std::make_unique<CActionMoveItem>(at, back, static_cast<int>(oldLevel), size));
    outline.items.MoveRun(index, size, n, shift);
    SetModifiedFlag(true);
    group.Close();
    // From where the branch left or landed, whichever is first, to the end of the other: the items in
    // between moved by the branch's size.
    UpdateAllViewsRearranged(UpdateHint::itemsMoved, std::min(index, at), std::max(index, at) + size);
    SetCurrentItem(at, -1, nullptr);
    // Where the branch left (the items on both sides of the gap) and where it landed (its first item
    // and the item after it), in the order the outline has now.
    if (n < index)
        RefreshRollupsAround({at - 1, at, at + size, index + size - 1, index + size}, nullptr);
    else
        RefreshRollupsAround({index - 1, index, at - 1, at, at + size}, nullptr);
}

// Raises a branch by the given number of levels by moving it behind the whole branch of its
// ancestor at the new level. An item at level 3 raised by 2 goes behind its level 1 ancestor's
// branch.
void COutlinerDoc::OutdentItem(int index, bool /*withBranch*/, int levels)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || levels <= 0 || static_cast<std::int64_t>(item->GetLevel()) < levels)
        return;
    // The check above has made sure that levels is not greater than the item's level, so this
    // unsigned subtraction cannot wrap.
    const std::uint32_t newLevel = item->GetLevel() - static_cast<std::uint32_t>(levels);
    const int ancestor = outline.GetAncestorAtLevel(newLevel, index);
    if (ancestor == -1)
        return;
    // If no next sibling is found and -1 comes back, MoveItem reads it as the end of the outline.
    MoveItem(index, outline.items.FindNextSibling(ancestor, true), static_cast<int>(newLevel));
}

// Puts the whole outline into the order of the given ids and records the present order in an
// action of the same kind, so undo and redo are the same operation with different lists.
void COutlinerDoc::SetItemOrder(const std::vector<std::uint32_t>& ids, CView* /*ignored*/)
{
    std::vector<std::uint32_t> current;
    outline.items.GetItemIds(current);
    // The ids of the zoomed and current items are taken before reordering; afterwards the stored
    // indexes may point at other items.
    const std::uint32_t zoomId = outline.GetZoomItemId();
    const COutlineItem* currentItem = GetCurrentItem();
    const std::uint32_t currentId = currentItem != nullptr ? currentItem->GetId() : 0;
    AddAction(std::make_unique<CActionSetOrder>(std::move(current)));
    outline.items.RestoreOrder(ids);
    KeepItemsAfterReorder(zoomId, currentId, 0, outline.GetItemCount());
    SetModifiedFlag(true);
    UpdateAllViewsRearranged(UpdateHint::itemsMoved, 0, outline.GetItemCount());
}

// The same for a run of the outline: ids covers the items from start up to, but not including,
// start plus its size. A run that does not fit inside the outline is refused before anything is
// recorded.
void COutlinerDoc::SetItemOrderFrom(int start, const std::vector<std::uint32_t>& ids)
{
    const int end = start + static_cast<int>(ids.size());
    if (start < 0 || end > outline.GetItemCount())
        return;
    std::vector<std::uint32_t> current;
    outline.items.GetItemIds(current, start, end);
    const std::uint32_t zoomId = outline.GetZoomItemId();
    const COutlineItem* currentItem = GetCurrentItem();
    const std::uint32_t currentId = currentItem != nullptr ? currentItem->GetId() : 0;
    AddAction(std::make_unique<CActionSetOrder>(std::move(current), start));
    outline.items.RestoreOrder(ids, start);
    KeepItemsAfterReorder(zoomId, currentId, start, end);
    SetModifiedFlag(true);
    UpdateAllViewsRearranged(UpdateHint::itemsMoved, start, end);
}

// Tells all views that items in the half-open range from first to end have moved. The hint itself
// has no room for a range, so it is put in the member rearranged for the length of the call.
void COutlinerDoc::UpdateAllViewsRearranged(std::uint32_t hint, int first, int end)
{
    // The span holds only while its hint is out: a view that throws must not leave it set.
    const CValueRollback<CRearrangedSpan> scope(rearranged, {first, end});
    UpdateAllViews(nullptr, hint, nullptr);
}

// Makes the zoom and current indexes follow their items after a reorder of start to end. The ids
// must have been read before the reorder.
void COutlinerDoc::KeepItemsAfterReorder(std::uint32_t zoomId, std::uint32_t currentId, int start, int end)
{
    // An item outside the run stayed where it was; one inside is looked for inside only.
    const auto find = [&](int old, std::uint32_t id) {
        // For a run from 4 to 8, an item at 2 keeps its index without a search, while one at 5 is
        // looked up by id and may come back as 7.
        if (old < start || old >= end)
            return old;
        for (int i = start; i < end; ++i)
            if (outline.GetItem(i)->GetId() == id)
                return i;
        return -1;
    };
    // If the zoomed item is not found in the run, find gives -1, which is also the value for no
    // zoom.
    if (outline.zoomItem != -1)
        outline.zoomItem = find(outline.zoomItem, zoomId);
    if (currentId != 0) {
        // Here a failed search keeps the old index, since the current item should not become -1
        // through a reorder.
        const int index = find(outline.currentItem, currentId);
        if (index != -1)
            outline.currentItem = index;
    }
}

void COutlinerDoc::UnindentItemOnly(int index, int levels)
{
    COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || levels <= 0 || static_cast<std::int64_t>(item->GetLevel()) < levels)
        return;
    // Only undo calls this, and it drops whatever the restore records; so nothing is recorded.
    SetModifiedFlag(true);
    // Changes this item's level alone; its children keep theirs.
    item->SetLevel(item->GetLevel() - static_cast<std::uint32_t>(levels));
    UpdateAllViewsRearranged(UpdateHint::itemsIndented, index, index + 1);
    RefreshRollupsAround({index - 1, index, index + 1}, nullptr);
}

// ---- Outline-wide edits ----

void COutlinerDoc::SetZoom(int index, CView* sender)
{
    AddAction(std::make_unique<CActionSetZoom>(outline.zoomItem));
    // An index that names no item, such as -1, turns the zoom off. The modified flag is left
    // alone, as zooming is not counted as a change.
    outline.zoomItem = GetItemOrNull(index) != nullptr ? index : -1;
    UpdateTitle();
    UpdateAllViews(sender, UpdateHint::zoomChanged, nullptr);
}

void COutlinerDoc::ZoomOut(CView* sender)
{
    // Kept in a local because SetZoom overwrites outline.zoomItem, and the item just left becomes
    // the current one below.
    const int root = outline.zoomItem;
    if (GetItemOrNull(root) == nullptr)
        return;
    SetZoom(outline.items.FindParent(root), sender);
    outline.currentItem = root;
    outline.cursor = 0;
}

void COutlinerDoc::SetColorBy(std::uint32_t mode)
{
    if (outline.colorBy == mode)
        return;
    AddAction(std::make_unique<CActionSetColorBy>(outline.colorBy));
    SetModifiedFlag(true);
    outline.colorBy = mode;
    outline.textColorsModified = true;
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetColors(const CColorSets& colors)
{
    AddAction(std::make_unique<CActionSetColors>(outline.colorSets));
    SetModifiedFlag(true);
    outline.colorSets.Assign(colors);
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

// Goes through the outline view when there is one and sets the filter on the document directly
// otherwise.
void COutlinerDoc::ApplyFilter(int index)
{
    if (IOutlineView* view = GetOutlineView())
        view->SetActiveFilter(index);
    else
        SetActiveFilter(index, nullptr);
}

void COutlinerDoc::SetActiveFilter(int index, CView* sender)
{
    // Narrowed first, so that the comparison uses the same type as the stored index.
    const auto value = static_cast<std::int16_t>(index);
    if (value == outline.activeFilter)
        return;
    AddAction(std::make_unique<CActionSetActiveFilter>(outline.activeFilter));
    // Leaving a flat list: the item the user was on stays visible in the tree.
    const CItemFilter* active = outline.GetActiveFilter();
    // Checked before the new filter is set, while active still describes the list being left.
    // Changing from a flat filter to another filter expands nothing.
    if (value == -1 && active != nullptr && active->flat)
        outline.ExpandAncestors(outline.currentItem);
    outline.SetActiveFilter(value);
    UpdateAllViews(sender, UpdateHint::filtersChanged, nullptr);
}

void COutlinerDoc::SetNumberingFormat(const OutlineNumberingFormat& format)
{
    const OutlineNumberingFormat old = GetNumberingFormat(outline);
    if (old == format)
        return;
    AddAction(std::make_unique<CActionSetNumberingFormat>(old));
    SetModifiedFlag(true);
    ApplyNumberingFormat(outline, format);
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetFilter(int index, const CItemFilter& filter)
{
    if (index < 0 || index >= outline.filters.GetCount())
        return;
    AddAction(std::make_unique<CActionSetFilter>(index, outline.filters[index]));
    // A transient filter does not make the document count as changed, though the edit can still be
    // undone.
    if (!filter.transient)
        SetModifiedFlag(true);
    // The filter is replaced in its slot without sorting, so stored indexes stay valid. A new name
    // can leave the list out of order, which RemapFilterIndexes allows for.
    outline.filters[index] = filter;
    UpdateAllViews(nullptr, UpdateHint::filtersChanged, nullptr);
}

namespace {

// Keeps a filter index on its filter when the list loses the one at `at`.
void ShiftFilterIndex(std::int16_t& index, int at)
{
    if (index < 0)
        return;
    // When the filter at 2 goes, index 2 becomes -1 for no filter, 4 becomes 3 and 1 stays.
    if (index == at)
        index = -1;
    else if (index > at)
        --index;
}

std::vector<std::string> FilterNames(const CItemFilterList& filters)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(filters.GetCount()));
    for (const CItemFilter& filter : filters)
        names.push_back(filter.name);
    return names;
}

}  // namespace

// Moves the active and previous filter indexes to where their filters stand after an addition. It
// repeats the list's own sort on the names, so it must be kept in line with how the list orders
// its filters.
void COutlinerDoc::RemapFilterIndexes(const std::vector<std::string>& before, const std::vector<std::string>& added)
{
    // The list appends and then sorts stably by name (byte order); the same sort of the positions tells
    // where each old filter went, even when the list was out of order before (a filter renamed in place).
    std::vector<std::string> names = before;
    names.insert(names.end(), added.begin(), added.end());
    std::vector<int> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Stability settles equal names: an old filter stays ahead of an added one with the same name.
    std::stable_sort(order.begin(), order.end(), [&names](int a, int b) {
        return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
    });
    // The inverse of order. With "C", "D" before and "A" added, order is 2, 0, 1 and moved is 1,
    // 2, 0, so a stored index 0 becomes 1 and 1 becomes 2.
    std::vector<int> moved(names.size(), -1);
    for (std::size_t at = 0; at < order.size(); ++at)
        moved[static_cast<std::size_t>(order[at])] = static_cast<int>(at);
    const auto remap = [&](std::int16_t& index) {
        // A negative index means no filter and is left as it is.
        if (index >= 0 && static_cast<std::size_t>(index) < before.size())
            index = static_cast<std::int16_t>(moved[static_cast<std::size_t>(index)]);
    };
    remap(outline.activeFilter);
    remap(outline.previousFilter);
}

int COutlinerDoc::AddFilter(const CItemFilter& filter)
{
    // The names must be copied before the addition, which re-sorts the list and loses the old
    // positions.
    const std::vector<std::string> before = FilterNames(outline.filters);
    const int index = outline.filters.AddFilter(filter);
    RemapFilterIndexes(before, {filter.name});
    // Recorded after the addition, because the sorted position to delete on undo is known only
    // then.
    AddAction(std::make_unique<CActionDeleteFilter>(index));
    if (!filter.transient)
        SetModifiedFlag(true);
    UpdateAllViews(nullptr, UpdateHint::filtersChanged, nullptr);
    return index;
}

void COutlinerDoc::DeleteFilter(int index)
{
    if (index < 0 || index >= outline.filters.GetCount())
        return;
    // The action is made while the filter is still in the list. It gets no index, as adding a
    // filter sorts it into place by name.
    AddAction(std::make_unique<CActionInsertFilter>(outline.filters[index]));
    SetModifiedFlag(true);
    outline.filters.RemoveAt(index);
    ShiftFilterIndex(outline.activeFilter, index);
    ShiftFilterIndex(outline.previousFilter, index);
    UpdateAllViews(nullptr, UpdateHint::filtersChanged, nullptr);
}

void COutlinerDoc::SetItemCollapsed(const COutlineItem* item, bool collapsed)
{
    if (item == nullptr || outline.IsCollapsed(*item) == collapsed)
        return;
    // The check above guarantees that the states differ, so the negated new state is the old one.
    // The item is recorded by position, not by pointer.
    AddAction(std::make_unique<CActionSetCollapsed>(item->GetPosition(), !collapsed));
    outline.SetCollapsed(*item, collapsed);
    UpdateAllViews(nullptr, UpdateHint::collapseChanged, item);
}

void COutlinerDoc::SetCollapsedItems(const COutlineItemSet& ids)
{
    if (outline.collapsedIds == ids)
        return;
    AddAction(std::make_unique<CActionSetCollapsedItems>(outline.collapsedIds));
    outline.collapsedIds = ids;
    UpdateAllViews(nullptr, UpdateHint::collapseChanged, nullptr);
}

void COutlinerDoc::SetNewItemDefaults(const OutlineNewItemDefaults& defaults)
{
    const OutlineNewItemDefaults old = OutlineNewItemDefaults::From(outline);
    if (old == defaults)
        return;
    AddAction(std::make_unique<CActionSetNewItemDefaults>(old));
    SetModifiedFlag(true);
    defaults.ApplyTo(outline);
}

void COutlinerDoc::SetDisplayPrefs(const OutlineDisplayPrefs& prefs)
{
    const OutlineDisplayPrefs old = OutlineDisplayPrefs::From(outline);
    if (old == prefs)
        return;
    AddAction(std::make_unique<CActionSetDisplayPrefs>(old));
    SetModifiedFlag(true);
    prefs.ApplyTo(outline);
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetShowSelectionGutter(bool show)
{
    if (outline.showSelectionGutter == show)
        return;
    AddAction(std::make_unique<CActionShowSelectionGutter>(outline.showSelectionGutter));
    SetModifiedFlag(true);
    outline.showSelectionGutter = show;
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetHideNumbers(bool hide)
{
    if (outline.numbersHidden == hide)
        return;
    // Saved with the outline, but not counted as a change.
    AddAction(std::make_unique<CActionHideNumbers>(outline.numbersHidden));
    outline.numbersHidden = hide;
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetRollupPrefs(const OutlineRollupFlags& flags)
{
    const OutlineRollupFlags old = outline.GetRollupFlags();
    if (old == flags)
        return;
    AddAction(std::make_unique<CActionSetRollupPrefs>(old));
    SetModifiedFlag(true);
    outline.SetRollupFlags(flags);
}

void COutlinerDoc::SetCustomOptions(const OutlineRollupCustom& options)
{
    const OutlineRollupCustom old = outline.GetRollupCustom();
    // The changed mark alone is no change.
    if ((old.enabled != 0) == (options.enabled != 0) && old.operation == options.operation && old.include == options.include)
        return;
    AddAction(std::make_unique<CActionSetCustomOptions>(old));
    SetModifiedFlag(true);
    outline.SetRollupCustom(options);
    // The options decide how the custom values are rolled up, so the whole outline is recalculated
    // and not just one branch.
    UpdateAllRollups(nullptr);
}

// Switches to the named view and applies the filter and colouring it brings along. A view without
// either leaves the present setting untouched.
void COutlinerDoc::SetView(const std::string& name, CView* sender)
{
    // An empty current name means the first view, so switching to it changes nothing.
    if (name == outline.viewDefs.currentName || name == outline.viewDefs.GetCurrentViewConst().name)
        return;
    // Name, filter and colouring change as one undo step, although ApplyFilter and SetColorBy
    // record actions of their own.
    CUndoGroup group(*this, idSetView);
    AddAction(std::make_unique<CActionSetView>(outline.viewDefs.currentName));
    outline.viewDefs.currentName = name;
    if (const COutlineViewDef* found = outline.viewDefs.FindView(name)) {
        // A copy, because the calls below notify views and found points into the outline's own
        // view list.
        const COutlineViewDef view = *found;
        // An empty filter name is a setting in its own right: the view shows everything, so the
        // filter is turned off with -1.
        if (view.hasFilter)
            ApplyFilter(view.filterName.empty() ? -1 : outline.filters.FindByName(view.filterName));
        if (view.hasColorBy)
            SetColorBy(static_cast<std::uint32_t>(view.colorBy));
    }
    group.Close();
    UpdateAllViews(sender, UpdateHint::viewsChanged, nullptr);
}
