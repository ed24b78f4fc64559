// Item property edits beyond the one-item setters that undo restores through: the completed state,
// keyword merging, the many-items setters of a selection and the edit-permission queries.

#include "OutlinerDoc.h"

#include "DocumentStringIds.h"
#include "Keywords.h"
#include "UpdateHints.h"

#include <unordered_map>
#include <vector>

namespace {

// Bracket labels.
using namespace DocumentStringId;

// A note this long cannot go to the handheld's To Do application.
constexpr std::size_t kTodoNoteLimit = 4095;

bool IsTodoLink(std::uint32_t link)
{
    // The kNoLink test comes first, so GetLinkKind only ever sees a real link.
    return link != kNoLink && GetLinkKind(link) == kLinkTodo;
}

// The item's keywords with the list replacing or joining them.
std::string MergeKeywords(const std::string& current, const std::vector<std::string>& list, bool replace)
{
    // Stored keywords are one string separated by '|', which the set parses here and Join writes
    // back with the same separator. An empty list clears the keywords when replacing and adds
    // nothing when joining.
    CKeywordSet set(current, '|');
    if (replace) {
        set.assign(list.begin(), list.end());
    } else {
        CKeywordSet adding;
        adding.assign(list.begin(), list.end());
        set.AddAll(adding);
    }
    return set.Join('|');
}

}  // namespace

void COutlinerDoc::SetItemCompleted(int index, bool completed, CView* sender)
{
    // There is no way back to a partial value: an item at 40 percent goes to 0 when marked
    // incomplete.
    SetItemPercentComplete(index, completed ? 100 : 0, sender);
}

void COutlinerDoc::SetItemCompletion(int index, const COleDateTime& date, CView* sender)
{
    CUndoGroup group(*this, idSetCompletedDate);
    // The percentage follows from the date, a zero date meaning not completed. The date is written
    // last so that the caller's value is the one that stays, and the group spans both edits.
    SetItemPercentComplete(index, date.IsZero() ? 0 : 100, sender);
    SetItemCompletedDate(index, date, sender);
}

void COutlinerDoc::AddItemKeywords(int index, const std::vector<std::string>& keywords, bool replace, CView* sender)
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    // The merged text is a separate string built before the setter runs, so replacing the item's
    // own keywords cannot disturb it.
    SetItemKeywords(index, MergeKeywords(item->GetKeywords(), keywords, replace), sender);
}

// ---- many items ----

namespace {

// Visits the items of the set in ascending id order; ids no item carries are skipped.
template <typename Visit>
std::vector<int> ForEachItemInSet(COutlinerDoc& doc, const COutlineItemSet& ids, Visit visit)
{
    // One pass finds every id's first item; the visits keep the ascending id order. Returns the
    // indexes visited.
    std::unordered_map<std::uint32_t, int> found;
    found.reserve(ids.size());
    // Stops once each id is matched. An id that no item carries keeps the scan going to the last
    // item, and an empty set never enters the loop.
    for (int i = 0; i < doc.GetItemCount() && found.size() < ids.size(); ++i) {
        const std::uint32_t id = doc.GetItem(i)->GetId();
        if (ids.Contains(id))
            found.try_emplace(id, i);
    }
    std::vector<int> visited;
    visited.reserve(found.size());
    for (const std::uint32_t id : ids) {
        const auto at = found.find(id);
        if (at != found.end()) {
            // The positions were gathered in the pass above, so a visit may change an item's
            // properties but must not insert, delete or move items.
            visit(at->second, *doc.GetItem(at->second));
            // Recorded even when the visit returned early without changing the item. The result
            // follows id order, not position: with id 3 at position 4 and id 7 at position 0 it is
            // {4, 0}.
            visited.push_back(at->second);
        }
    }
    return visited;
}

}  // namespace

void COutlinerDoc::SetCategoryForItems(const COutlineItemSet& ids, int slot, CView* /*sender*/)
{
    CUndoGroup group(*this, idSetCategory);
    ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        // The action is built from the old value, so it has to come before the setter. The other
        // many-items setters keep the same order.
        AddAction(std::make_unique<CActionSetCategory>(index, item.GetCategory()));
        SetModifiedFlag(true);
        item.SetCategory(slot);
    });
    // Closed before the views are told, so the undo step is complete by the time they react.
    group.Close();
    // A null sender makes MFC notify every view, including the one that started the edit.
    UpdateAllViews(nullptr, UpdateHint::itemsCategory, nullptr);
}

void COutlinerDoc::SetContactForItems(const COutlineItemSet& ids, const std::string& contact, CView* /*sender*/)
{
    CUndoGroup group(*this, idSetContact);
    ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        AddAction(std::make_unique<CActionSetContact>(index, item.GetContact()));
        SetModifiedFlag(true);
        item.SetContact(contact);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsContact, nullptr);
}

void COutlinerDoc::SetPriorityForItems(const COutlineItemSet& ids, int priority, CView* /*sender*/)
{
    CUndoGroup group(*this, idSetPriority);
    ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        AddAction(std::make_unique<CActionSetPriority>(index, item.GetPriority()));
        SetModifiedFlag(true);
        item.SetPriority(priority);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsPriority, nullptr);
}

void COutlinerDoc::SetTaskTypeForItems(const COutlineItemSet& ids, int type, CView* sender)
{
    CUndoGroup group(*this, idSetTaskType);
    const std::vector<int> changed = ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        // The whole task state: making an item simple clears its dates and percentage.
        AddAction(std::make_unique<CActionSetTaskStatus>(index, item));
        SetModifiedFlag(true);
        item.SetType(type);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsPercent, nullptr);
    // Whether a parent's dates and status are editable depends on having a non-simple child, so a
    // type change can matter beyond the items visited. The refresh runs once, after all the types
    // are set.
    RefreshRollupsAround(changed, sender);
}

void COutlinerDoc::SetStartDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender)
{
    CUndoGroup group(*this, idSetStartDate);
    const std::vector<int> changed = ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        AddAction(std::make_unique<CActionSetStartDate>(index, item.GetStartDate()));
        SetModifiedFlag(true);
        item.SetStartDate(date);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsStartDate, nullptr);
    RefreshRollupsAround(changed, sender);
}

void COutlinerDoc::SetDueDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender)
{
    CUndoGroup group(*this, idSetDueDate);
    const std::vector<int> changed = ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        AddAction(std::make_unique<CActionSetDueDate>(index, item.GetDueDate()));
        SetModifiedFlag(true);
        item.SetDueDate(date);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsDueDate, nullptr);
    RefreshRollupsAround(changed, sender);
}

void COutlinerDoc::SetCompletedDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender)
{
    CUndoGroup group(*this, idSetCompletedDate);
    const std::vector<int> changed = ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        // Takes the percentage along with the old date, although only the date is set here.
        AddAction(std::make_unique<CActionSetCompletedDate>(index, item.GetCompletedDate(), item.GetPercentComplete()));
        SetModifiedFlag(true);
        item.SetCompletedDate(date);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsCompletedDate, nullptr);
    RefreshRollupsAround(changed, sender);
}

void COutlinerDoc::SetLinkForItems(const COutlineItemSet& ids, std::uint32_t link, CView* sender)
{
    // Passing kNoLink removes links through the same path; only the undo label differs.
    CUndoGroup group(*this, link == kNoLink ? idRemoveLink : idInsertLink);
    ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        const std::uint32_t old = item.GetLink();
        // An item that already has this link gets no undo action.
        if (link == old)
            return;
        if (link == kPendingTodoLink) {
            // Already linked to a to-do; or a note the To Do application could not hold.
            if (IsTodoLink(old) || item.GetNote().size() > kTodoNoteLimit)
                return;
        }
        AddAction(std::make_unique<CActionSetLink>(index, old));
        // The replaced link is marked as deleted and the new one unmarked, so a link that is put
        // back no longer counts as deleted.
        outline.deletedLinks.MarkLink(old, true);
        outline.deletedLinks.MarkLink(link, false);
        GetItemForChange(index)->SetLink(link);
    });
    group.Close();
    // Unlike the other setters for many items, this passes the sender on, so MFC leaves that view
    // out of the update.
    UpdateAllViews(sender, UpdateHint::itemsLink, nullptr);
}

void COutlinerDoc::AddKeywordsForItems(const COutlineItemSet& ids, const std::vector<std::string>& keywords,
                                       bool replace, CView* /*sender*/)
{
    CUndoGroup group(*this, replace ? idReplaceKeywords : idAddKeywords);
    ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        // Merged per item, because each one joins the list to its own keywords.
        const std::string merged = MergeKeywords(item.GetKeywords(), keywords, replace);
        AddAction(std::make_unique<CActionSetKeywords>(index, item.GetKeywords()));
        SetModifiedFlag(true);
        item.SetKeywords(merged);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsKeywords, nullptr);
}

void COutlinerDoc::SetCompletedForItems(const COutlineItemSet& ids, bool completed, CView* sender)
{
    const int target = completed ? 100 : 0;
    CUndoGroup group(*this, completed ? idSetCompleted : idSetIncomplete);
    const std::vector<int> changed = ForEachItemInSet(*this, ids, [&](int index, COutlineItem& item) {
        // Skips simple items, parents whose status is rolled up from children, and items already
        // at the target. An item at 100 therefore keeps its existing completed date when the
        // selection is completed again.
        if (!CanEditItemStatus(index) || item.GetPercentComplete() == target)
            return;
        const int old = item.GetPercentComplete();
        // Must be read before ChangeCompletedDate replaces it. For an item at 40 percent, the
        // action holds 40 and this date while the item moves to 100.
        const COleDateTime oldDate = item.GetCompletedDate();
        ChangeCompletedDate(index, completed ? COleDateTime::GetCurrentTime() : COleDateTime(), sender, false);
        AddAction(std::make_unique<CActionSetPercentComplete>(index, old, oldDate));
        GetItemForChange(index)->SetPercentComplete(target);
    });
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsPercent, nullptr);
    RefreshRollupsAround(changed, sender);
}

void COutlinerDoc::SetCompletionForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender)
{
    CUndoGroup group(*this, idSetCompletedDate);
    // Runs first because it stamps newly completed items with the current time, which the next
    // call overwrites with the given date. Items already at 100 are passed over here but still
    // receive the date.
    SetCompletedForItems(ids, !date.IsZero(), sender);
    SetCompletedDateForItems(ids, date, sender);
}

// ---- edit permissions ----

bool COutlinerDoc::HasTodoChild(int index) const
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return false;
    // Only direct children count, though the scan walks through deeper descendants too. For levels
    // 1, 2, 3, 1 with a simple item at level 2 and a task at level 3, the first item has no to-do
    // child.
    const std::uint32_t childLevel = item->GetLevel() + 1;
    for (int i = index + 1; i < GetItemCount(); ++i) {
        const COutlineItem* next = GetItem(i);
        // Descendants directly follow their parent in the list at deeper levels, so the first item
        // at the same or a higher level ends the subtree.
        if (next->GetLevel() <= item->GetLevel())
            break;
        if (next->GetLevel() == childLevel && next->GetType() != kItemSimple)
            return true;
    }
    return false;
}

bool COutlinerDoc::CanEditItemDates(int index) const
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetType() == kItemSimple)
        return false;
    // With date rollup on, a parent of at least one task takes its dates from its children; a
    // parent of simple items only stays editable.
    return !(outline.rollupDates && HasTodoChild(index));
}

bool COutlinerDoc::CanEditItemStatus(int index) const
{
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr || item->GetType() == kItemSimple)
        return false;
    // Governed by its own flag, so a parent can have editable dates while its status is rolled up,
    // or the reverse.
    return !(outline.rollupStatus && HasTodoChild(index));
}

bool COutlinerDoc::CanEditItemCustom(const COutlineItem* item) const
{
    if (item == nullptr)
        return false;
    const int index = item->GetPosition();
    // An item that is not the one found at its own position is not in this outline's list, so
    // there are no children to roll up from and it stays editable.
    if (GetItemOrNull(index) != item)
        return true;
    // Any child blocks the edit here, even a simple one, and the item's own type plays no part,
    // unlike the date and status queries.
    return !(outline.rollupCustom && outline.items.HasChildren(index));
}
