// Structural edits: new items with the outline's new-item defaults, deleting, indenting, splitting,
// pasting text as items, copying branches, sorting and resetting tasks. Inserting and removing runs,
// moving, outdenting and restoring an order are in OutlinerDocUndoTargets.cpp.

#include "OutlinerDoc.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "ColumnKinds.h"
#include "DocumentStringIds.h"
#include "ItemPositionBits.h"
#include "UpdateHints.h"

#include <algorithm>
#include <array>

namespace {

// Bracket labels.
using namespace DocumentStringId;

// The deepest level an item can have; the model stores deeper ones as 0.
constexpr int kDeepestLevel = static_cast<int>(kMaxLevels) - 1;
// A pasted line keeps this many bytes.
constexpr std::size_t kPasteLineLimit = 1000;

// Which of two relatives a default copies from: the first that exists.
const COutlineItem* FirstOf(const COutlineItem* a, const COutlineItem* b)
{
    return a != nullptr ? a : b;
}

}  // namespace

// ---- new items ----

int COutlinerDoc::InsertNewItem(int index, const std::string& text, int level)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const int at = outline.InsertNewItem(index, 0);
    AddAction(std::make_unique<CActionDeleteItems>(at, 1, outline.currentItem, outline.cursor));
    SetModifiedFlag(true);
    COutlineItem* item = GetItem(at);
    item->SetText(text);
    // A level that would leave a jump is brought to the nearest one that fits between its neighbours.
    if (level >= 0)
        item->SetLevel(static_cast<std::uint32_t>(outline.items.FitLevel(level, at - 1, at + 1, 0, 0)));

    // The parent, and the nearest previous sibling or else the nearest following one.
    const int parentIndex = outline.items.FindParent(at);
    int siblingIndex = outline.items.FindPrevSibling(at, false);
    if (siblingIndex == -1)
        siblingIndex = outline.items.FindNextSibling(at, false);
    const COutlineItem* parent = parentIndex != -1 ? GetItem(parentIndex) : nullptr;
    const COutlineItem* sibling = siblingIndex != -1 ? GetItem(siblingIndex) : nullptr;
    const COutlineItem* parentFirst = FirstOf(parent, sibling);
    const COutlineItem* siblingFirst = FirstOf(sibling, parent);

    switch (outline.defaultType) {
    case 0:
    case 1:
    case 2:
        item->SetType(static_cast<int>(outline.defaultType));
        break;
    case 3:
        item->SetType(parentFirst != nullptr ? parentFirst->GetType() : kItemTodo);
        break;
    case 4:
        item->SetType(siblingFirst != nullptr ? siblingFirst->GetType() : kItemTodo);
        break;
    default:
        break;
    }
    if (outline.defaultPriority <= 5)
        item->SetPriority(static_cast<int>(outline.defaultPriority));
    else if (outline.defaultPriority == 6)
        item->SetPriority(parentFirst != nullptr ? parentFirst->GetPriority() : 1);
    else if (outline.defaultPriority == 7)
        item->SetPriority(siblingFirst != nullptr ? siblingFirst->GetPriority() : 1);

    const auto dateDefault = [&](std::uint32_t rule, const COleDateTime& (COutlineItem::*get)() const,
                                 void (COutlineItem::*set)(const COleDateTime&)) {
        const COutlineItem* from = nullptr;
        switch (rule) {
        case 0:
            (item->*set)(COleDateTime());
            return;
        case 1:
            from = parentFirst;
            break;
        case 2:
            (item->*set)(now);
            return;
        case 3:
            from = siblingFirst;
            break;
        default:
            return;
        }
        (item->*set)(from != nullptr ? (from->*get)() : COleDateTime());
    };
    dateDefault(outline.defaultStartDate, &COutlineItem::GetStartDate, &COutlineItem::SetStartDate);
    dateDefault(outline.defaultDueDate, &COutlineItem::GetDueDate, &COutlineItem::SetDueDate);

    if (outline.defaultCategory == 0)
        item->SetCategory(parentFirst != nullptr ? parentFirst->GetCategory() : 0);
    else if (outline.defaultCategory == 1)
        item->SetCategory(0);
    else if (outline.defaultCategory == 2)
        item->SetCategory(siblingFirst != nullptr ? siblingFirst->GetCategory() : 0);

    if (outline.defaultKeywords == 0)
        item->SetKeywords({});
    else if (outline.defaultKeywords == 1)
        item->SetKeywords(parentFirst != nullptr ? parentFirst->GetKeywords() : std::string());
    else if (outline.defaultKeywords == 2)
        item->SetKeywords(siblingFirst != nullptr ? siblingFirst->GetKeywords() : std::string());

    if (outline.autoTodoLink && item->GetType() == kItemTodo)
        item->SetLink(kPendingTodoLink);

    SetModifiedFlag(true);
    // The new item may have taken the deeper items after it as children.
    RefreshRollupsAround({at - 1, at, at + 1}, nullptr);
    outline.currentItem = at;
    outline.cursor = 0;
    return at;
}

int COutlinerDoc::InsertNewItemAndUpdate(int index, const std::string& text, int level, CView* sender)
{
    const int at = InsertNewItem(index, text, level);
    UpdateAllViews(sender, UpdateHint::itemsInserted, nullptr);
    return at;
}

// ---- deleting ----

void COutlinerDoc::DeleteItems(int index, bool withBranch, CView* sender)
{
    if (GetItemOrNull(index) == nullptr)
        return;
    CUndoGroup group(*this, idDeleteBranch);
    COutlineItems removed;
    int followers = 0;
    outline.CutBranch(index, withBranch, removed, &followers);
    SetModifiedFlag(true);
    AddAction(std::make_unique<CActionInsertItems>(index, removed, followers, outline.currentItem, outline.cursor));
    // An outline never stays without items.
    if (outline.GetItemCount() == 0)
        InsertNewItem(0, {}, 0);
    group.Close();
    ClampCurrentItem();
    UpdateAllViews(sender, UpdateHint::itemsDeleted, nullptr);
    RefreshRollupsAround({index - 1, index}, nullptr);
}

void COutlinerDoc::DeleteSelectedBranches(const COutlineItemSet& ids, CView* sender)
{
    CItemPositionBits bits(outline.items, ids);
    CUndoGroup group(*this, idDeleteItems);
    // Both sides of every gap; later removals only happen further on, so each stays valid.
    std::vector<int> gaps;
    int i = 0;
    while (i < bits.GetCount() && i < outline.GetItemCount()) {
        if (!bits.IsSet(i)) {
            ++i;
            continue;
        }
        const int size = outline.items.GetBranchSize(i);
        bool whole = true;
        for (int j = i + 1; j < i + size && whole; ++j)
            whole = bits.IsSet(j);
        bits.RemoveAt(i, whole);
        COutlineItems removed;
        int followers = 0;
        outline.CutBranch(i, whole, removed, &followers);
        AddAction(std::make_unique<CActionInsertItems>(i, removed, followers, outline.currentItem, outline.cursor));
        // The next item now stands at i.
        if (gaps.empty() || gaps.back() != i) {
            gaps.push_back(i - 1);
            gaps.push_back(i);
        }
    }
    SetModifiedFlag(true);
    if (outline.GetItemCount() == 0)
        InsertNewItem(0, {}, 0);
    group.Close();
    ClampCurrentItem();
    UpdateAllViews(sender, UpdateHint::itemsDeleted, nullptr);
    RefreshRollupsAround(gaps, sender);
}

void COutlinerDoc::DeleteCompletedItems(CView* sender)
{
    CUndoGroup group(*this, idDeleteCompleted);
    int i = 0;
    while (i < outline.GetItemCount()) {
        const COutlineItem* item = GetItem(i);
        // The last item deleted is replaced by an empty one, which is not completed.
        if (item->GetType() != kItemSimple && item->GetPercentComplete() == 100)
            DeleteItems(i, true, sender);
        else
            ++i;
    }
    if (outline.GetItemCount() == 0)
        InsertNewItem(0, {}, 0);
    group.Close();
    UpdateAllViews(sender, UpdateHint::itemsDeleted, nullptr);
    // Each deletion refreshed the roll-ups around it.
}

// ---- indenting ----

bool COutlinerDoc::IndentItem(int index, bool withBranch, int levels)
{
    // The first item has nothing to become the child of.
    if (index < 1 || index >= outline.GetItemCount() || levels <= 0)
        return false;
    // Nor may it go more than one level deeper than the item before it.
    levels = std::min(levels, static_cast<int>(GetItem(index - 1)->GetLevel()) + 1 - static_cast<int>(GetItem(index)->GetLevel()));
    if (levels <= 0)
        return false;
    // Nor may any item go deeper than the model can hold.
    const int end = withBranch ? index + outline.items.GetBranchSize(index) : index + 1;
    for (int i = index; i < end; ++i)
        if (static_cast<std::int64_t>(GetItem(i)->GetLevel()) + levels > kDeepestLevel)
            return false;

    CUndoGroup group(*this, idIndentItem);
    // The item before becomes the parent; its task state may now roll up.
    if (GetItem(index - 1)->GetLevel() == GetItem(index)->GetLevel())
        AddAction(std::make_unique<CActionSetTaskStatus>(index - 1, *GetItem(index - 1)));
    AddAction(std::make_unique<CActionOutdentItem>(index, withBranch, levels));
    for (int n = 0; n < levels; ++n)
        outline.items.IndentItem(index, withBranch);
    SetModifiedFlag(true);
    group.Close();
    UpdateAllViewsRearranged(UpdateHint::itemsIndented, index, end);
    // Without the branch, the item's children stay behind and pass to its new parent.
    return RefreshRollupsAround({index - 1, index, index + 1, end}, nullptr);
}

bool COutlinerDoc::CanIndentItem(int index) const
{
    return outline.items.FindPrevSibling(index, false) != -1;
}

bool COutlinerDoc::CanMoveCurrentItemUp() const
{
    return outline.items.FindPrevSibling(outline.currentItem, false) != -1;
}

bool COutlinerDoc::CanMoveCurrentItemDown() const
{
    return outline.items.FindNextSibling(outline.currentItem, false) != -1;
}

// ---- splitting and pasting ----

void COutlinerDoc::SplitItem(CView* sender)
{
    const int index = outline.currentItem;
    const COutlineItem* item = GetItemOrNull(index);
    if (item == nullptr)
        return;
    CUndoGroup group(*this, idSplitItem);
    const std::string text = item->GetText();
    const std::size_t c = std::min(static_cast<std::size_t>(std::max(outline.cursor, 0)), text.size());
    const int level = static_cast<int>(item->GetLevel());
    if (c != 0) {
        const std::string rest = text.substr(c);
        if (!rest.empty()) {
            // Recorded as an action of its own rather than through DeleteItemText, which may merge the
            // deletion into an older step and leave it out of this one.
            AddAction(std::make_unique<CActionInsertInName>(index, static_cast<int>(c), rest));
            COutlineItem* changed = GetItemForChange(index);
            changed->SetText(text.substr(0, c));
            UpdateAllViews(sender, UpdateHint::itemText, changed);
        }
        InsertNewItem(outline.items.FindNextSibling(index, true), rest, level);
    } else {
        InsertNewItem(index, {}, level);
    }
    group.Close();
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, UpdateHint::itemsInserted, nullptr);
}

bool COutlinerDoc::PasteText(const std::string& text, int index, int baseLevel)
{
    bool whole = true;
    CUndoGroup group(*this, idPasteText);
    const int base = std::clamp(baseLevel, 0, kDeepestLevel);
    int previous = base > 0 ? base - 1 : 0;
    int pos = index < 0 || index > outline.GetItemCount() ? outline.GetItemCount() : index;
    std::size_t scan = 0;
    while (scan < text.size()) {
        // Lines end with CR LF or a bare LF.
        const std::size_t lineFeed = text.find('\n', scan);
        const std::size_t next = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed;
        if (end > scan && text[end - 1] == '\r')
            --end;
        std::size_t start = scan;
        while (start < end && text[start] == '\t')
            ++start;
        const int tabs = static_cast<int>(start - scan);
        std::string line = CutOnCharBoundary(std::string_view(text).substr(start, end - start), kPasteLineLimit);
        whole = whole && line.size() == end - start;
        std::replace(line.begin(), line.end(), '\t', ' ');
        // The first item of an outline has nothing to be the child of.
        const int level = pos == 0 ? 0 : std::min({base + tabs, previous + 1, kDeepestLevel});
        InsertNewItem(pos, line, level);
        previous = static_cast<int>(GetItem(pos)->GetLevel());
        ++pos;
        scan = next;
    }
    UpdateParentRollups(index, nullptr);
    UpdateAllViews(nullptr, UpdateHint::itemsInserted, nullptr);
    return whole;
}

// ---- copying ----

void COutlinerDoc::CopyItems(int index, bool withBranch, COutlineItems& target) const
{
    if (GetItemOrNull(index) == nullptr)
        return;
    outline.items.CopyItemsTo(index, withBranch ? outline.items.GetBranchSize(index) : 1, target);
}

void COutlinerDoc::CopySelectedItems(const COutlineItemSet& ids, COutlineItems& target) const
{
    outline.items.CopyItemsInSet(ids, target);
}

std::uint32_t COutlinerDoc::CopyBranchTo(int index, int target, int level)
{
    COutlineItems list;
    CopyItems(index, true, list);
    if (list.empty())
        return 0;
    // The copy fits between the items it lands between, as a moved branch does.
    const int at = std::clamp(target, 0, outline.GetItemCount());
    const int head = static_cast<int>(list.front()->GetLevel());
    int deepest = head;
    for (const COutlineItem* item : list)
        deepest = std::max(deepest, static_cast<int>(item->GetLevel()));
    level = outline.items.FitLevel(level >= 0 ? level : head, at - 1, at, static_cast<int>(list.back()->GetLevel()) - head,
                                   deepest - head);
    if (level != head) {
        const std::int64_t shift = std::int64_t{level} - head;
        for (COutlineItem* item : list) {
            const std::int64_t moved = std::clamp<std::int64_t>(item->GetLevel() + shift, 0, kDeepestLevel);
            item->SetLevel(static_cast<std::uint32_t>(moved));
        }
    }
    InsertItems(target, list, 0);
    const COutlineItem* copy = GetItemOrNull(std::clamp(target, 0, outline.GetItemCount() - 1));
    return copy != nullptr ? copy->GetId() : 0;
}

// ---- sorting ----

void COutlinerDoc::SortItems(const ItemSortSpec& spec, bool whole)
{
    // The sort moves the items from the first sibling to the end of the last one's branch (the parent's
    // branch); undo needs their order only.
    const int count = outline.GetItemCount();
    int start = 0;
    int end = count;
    if (!whole && count > 0) {
        start = outline.GetFirstSiblingIndex(std::clamp(outline.currentItem, 0, count - 1));
        if (start > 0)
            end = start - 1 + outline.items.GetBranchSize(start - 1);
    }
    std::vector<std::uint32_t> ids;
    outline.items.GetItemIds(ids, start, end);
    AddAction(std::make_unique<CActionSetOrder>(std::move(ids), start));
    const std::uint32_t zoomId = outline.GetZoomItemId();
    const COutlineItem* current = GetCurrentItem();
    const std::uint32_t currentId = current != nullptr ? current->GetId() : 0;
    ItemSortSpec order = spec;
    order.undatedLast = GetAppSettings().GetSortNoDateToEnd();
    outline.SortItems(order, whole);
    // A sort of siblings moves their branches too, so the zoom and the current item are found again by
    // id either way.
    KeepItemsAfterReorder(zoomId, currentId, start, end);
    SetModifiedFlag(true);
    UpdateAllViewsRearranged(UpdateHint::itemsMoved, start, end);
}

int COutlinerDoc::ColumnToSortKey(int columnKind)
{
    // One key for every column kind, in the kinds' order; -1: the kind does not sort.
    static constexpr auto keys = std::to_array<int>({
        kSortStartDate, kSortDueDate,   kSortCompletedDate, kSortPercent,   kSortPercent,  kSortPriority,
        kSortCategory,  -1,             -1,                 kSortItemIndex, kSortText,     kSortCreateDate,
        kSortDueDate,   kSortContact,   kSortKeywords,      kSortCategory,  kSortKeywords, kSortCustom1,
    });
    static_assert(keys.size() == ColumnKind::count, "every column kind needs its sort key (-1: none)");
    if (columnKind < 0 || columnKind >= static_cast<int>(keys.size()))
        return -1;
    return keys[static_cast<std::size_t>(columnKind)];
}

void COutlinerDoc::SortByColumn(int columnKind)
{
    const CItemFilter* active = GetActiveFilter();
    if (active == nullptr || !active->flat)
        return;
    const int key = ColumnToSortKey(columnKind);
    if (key == -1)
        return;
    CItemFilter copy = *active;
    if (copy.sortKey == key) {
        copy.sortDescending = !copy.sortDescending;
    } else {
        copy.sortKey = key;
        copy.sortDescending = false;
    }
    SetFilter(outline.activeFilter, copy);
}

// ---- resetting ----

void COutlinerDoc::ResetTasks(CView* /*ignored*/)
{
    CUndoGroup group(*this, idResetOutline);
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        COutlineItem* item = GetItem(i);
        if (item->GetType() == kItemSimple)
            continue;
        if (item->GetPercentComplete() != 0) {
            AddAction(std::make_unique<CActionSetPercentComplete>(i, item->GetPercentComplete(), item->GetCompletedDate()));
            SetModifiedFlag(true);
            item->SetPercentComplete(0);
        }
        if (!item->GetStartDate().IsZero()) {
            AddAction(std::make_unique<CActionSetStartDate>(i, item->GetStartDate()));
            SetModifiedFlag(true);
            item->SetStartDate(COleDateTime());
        }
        if (!item->GetDueDate().IsZero()) {
            AddAction(std::make_unique<CActionSetDueDate>(i, item->GetDueDate()));
            SetModifiedFlag(true);
            item->SetDueDate(COleDateTime());
        }
        if (!item->GetCompletedDate().IsZero()) {
            AddAction(std::make_unique<CActionSetCompletedDate>(i, item->GetCompletedDate(), item->GetPercentComplete()));
            SetModifiedFlag(true);
            item->SetCompletedDate(COleDateTime());
        }
    }
    group.Close();
    UpdateAllViews(nullptr, UpdateHint::itemsPercent, nullptr);
}
