#pragma once
// The items of one outline as a flat vector in pre-order, each item carrying its own level, together
// with the outline's category list. There are no parent or child pointers: every structural question
// is answered by scanning levels from an index, and every structural change works on runs of the vector
// and renumbers positions, so that each item's position equals its index afterwards.
//
// Renumbering is lazy: an insert, delete or move records its index shift in a short log instead of
// stamping every following item; an item applies the shifts when its position, mask or last-modified
// date is read or written (see CTrackedPosition), and the whole list does when the log is full or
// CatchUpPositions is called. The outcome is what renumbering each time would have given.
//
// The list owns its items: the destructor and DeleteAllItems delete them, moving items to another list
// hands them over. Items come in and go out as std::unique_ptr; the raw pointers the accessors give are
// the list's.

#include "CategoryList.h"
#include "IntKeySort.h"
#include "OutlineItem.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CArchive;
class COutline;
class COutlineItemSet;
class CTextSink;

class COutlineItems {
public:
    using const_iterator = std::vector<COutlineItem*>::const_iterator;

    COutlineItems();
    COutlineItems(const COutlineItems& source);
    COutlineItems& operator=(const COutlineItems& source);
    COutlineItems(COutlineItems&& source) noexcept;
    COutlineItems& operator=(COutlineItems&& source) noexcept;
    virtual ~COutlineItems();

    // Appends a copy of each source item, then takes the source's categories.
    void CopyFrom(const COutlineItems& source);
    // Deletes every item; the categories stay.
    void DeleteAllItems();

    // Legacy archive: reads the list block when loading, does nothing when storing. Throws
    // CArchiveException on short or malformed input; the items read so far stay in the list.
    virtual void Serialize(CArchive& ar);

    int GetCount() const { return static_cast<int>(size()); }
    COutlineItem* GetItem(int index) const { return list[static_cast<std::size_t>(index)]; }

    // Read access to the items in order. Every change goes through the methods below, which keep the
    // id index current.
    std::size_t size() const { return list.size(); }
    bool empty() const { return list.empty(); }
    const_iterator begin() const { return list.begin(); }
    const_iterator end() const { return list.end(); }
    COutlineItem* operator[](std::size_t index) const { return list[index]; }
    COutlineItem* front() const { return list.front(); }
    COutlineItem* back() const { return list.back(); }
    COutlineItem* const* data() const { return list.data(); }
    // Room for count items in all: the list, its id index and the items' own memory.
    void reserve(std::size_t count);

    // Reorders all items by a strict weak ordering, keeping the order of equal items.
    template <class Less>
    void StableSort(Less less)
    {
        CatchUpPositions();
        std::stable_sort(list.begin(), list.end(), less);
        RebaseAll();
        levelsValidAt.reset();
    }
    // The same by an int key read once per item, keeping the order of equal keys: keys that lie close
    // together, as positions do, are placed by counting in linear time.
    template <class Key>
    void StableSortByKey(Key key)
    {
        CatchUpPositions();
        std::vector<std::int32_t> keys;
        keys.reserve(list.size());
        for (const COutlineItem* item : list)
            keys.push_back(key(*item));
        StableSortByIntKey(list, keys);
        RebaseAll();
        levelsValidAt.reset();
    }
    // Hands every item to the caller, in order, leaving the list empty.
    std::vector<std::unique_ptr<COutlineItem>> ReleaseAll();
    // Takes out the items for which pred is true, keeping the order of the rest, and hands them to the
    // caller in their order. Positions stay as they are.
    template <class Pred>
    std::vector<std::unique_ptr<COutlineItem>> TakeItemsIf(Pred pred)
    {
        CatchUpPositions();
        const auto kept = std::stable_partition(list.begin(), list.end(), [&](COutlineItem* item) { return !pred(item); });
        std::vector<std::unique_ptr<COutlineItem>> taken;
        taken.reserve(static_cast<std::size_t>(list.end() - kept));
        for (auto it = kept; it != list.end(); ++it) {
            (*it)->Tracked().Detach();
            taken.emplace_back(*it);
        }
        list.erase(kept, list.end());
        InvalidateIdIndex();
        levelsValidAt.reset();
        RebaseAll();
        return taken;
    }
    // Applies every recorded index shift to the items now. Reading an item catches that item up on its
    // own; the writer and the synchronisation call this first so that a pass over all items costs each
    // item once.
    void CatchUpPositions() const;
    // For tests: how many shifts a list records before it applies them all (1: each at once, as
    // renumbering after every change did); 0 restores the usual bound.
    static void SetPositionLogBound(std::size_t bound) { positionLogBound = bound == 0 ? kMaxShifts : bound; }
    std::size_t capacity() const { return list.capacity(); }

    // Lookup.
    int FindIndexById(std::uint32_t id) const;
    COutlineItem* FindItemById(std::uint32_t id) const;
    // The highest id below bit 31 (0 for none).
    std::uint32_t GetMaxId() const;
    // The same, building the id index if it is not current (for callers that ask again after each edit).
    std::uint32_t GetMaxIdIndexed() const;
    bool ContainsId(std::uint32_t id) const;
    // For callers that set the ids of items not yet in this list: the stamp taken before, given back
    // after, keeps a current id index current (id changes count process-wide, see CItemIdField).
    std::optional<std::uint64_t> GetIdIndexStamp() const;
    void ExcuseIdChanges(const std::optional<std::uint64_t>& stamp) const;
    // The items' ids in ascending order (an id twice when two items share it), from the id index when
    // it is current.
    void GetSortedItemIds(std::vector<std::uint32_t>& ids) const;
    void GetItemIds(std::vector<std::uint32_t>& ids) const;
    // The ids of the items from start to end (not included), in order.
    void GetItemIds(std::vector<std::uint32_t>& ids, int start, int end) const;

    // Tree queries (valid indexes; an index out of range gives -1, false or 0).
    bool HasChildren(int index) const;
    int FindParent(int index) const;
    int FindParentOfItem(const COutlineItem& item) const { return FindParent(item.GetPosition()); }
    int FindNextSibling(int index, bool stopAtShallower) const;
    int FindPrevSibling(int index, bool stopAtShallower) const;
    int CountSiblingsFrom(int index) const;
    // The item at index and each following sibling, in order.
    std::vector<COutlineItem*> GetSiblingArray(int index) const;
    int GetBranchSize(int index) const;

    // Structure.
    void InsertItem(int index, std::unique_ptr<COutlineItem> item);  // index may equal the count
    // Inserts the run at index (which may equal the count).
    void InsertItems(int index, std::vector<std::unique_ptr<COutlineItem>> run);
    // Appends, leaving the positions alone.
    void AppendItem(std::unique_ptr<COutlineItem> item);
    // The same for a run, in one step (a reader's whole outline): the id index takes the run's ids at
    // once, so their order costs nothing. Takes the items out of run, leaving it empty; takes nothing if
    // it throws.
    void AppendItems(std::vector<std::unique_ptr<COutlineItem>>& run);
    // Takes the item out without renumbering and hands it over; null for an index out of range.
    std::unique_ptr<COutlineItem> TakeItemAt(int index);
    void IndentItem(int index, bool withBranch);
    int PromoteChildren(int index);
    void RenumberPositions(int start);
    // Only the items from start to end (not included).
    void RenumberPositions(int start, int end);
    bool AreLevelsValid() const;
    // The level nearest to wanted for the head of a run put between the items before and follower (-1,
    // or the count, for none) that leaves no level jump: at most one deeper than before, and shallow
    // enough for follower to be at most one deeper than the run's last item, lastBelowHead levels below
    // the head; the run's deepest item, deepestBelowHead below the head, stays within the model's levels.
    int FitLevel(int wanted, int before, int follower, int lastBelowHead, int deepestBelowHead) const;
    void RepairLevels();
    // Adds delta to the levels of the items from start to end (not included); 30 or more is stored as 0.
    void ShiftLevels(int start, int end, std::int64_t delta);
    // Reorders the items to the given id order. Changes nothing unless the ids are exactly the list's ids.
    void RestoreOrder(const std::vector<std::uint32_t>& ids);
    // The same for the run of ids.size() items from start: only that run is reordered and renumbered.
    void RestoreOrder(const std::vector<std::uint32_t>& ids, int start);
    // Sorts the item at index and its following siblings, each taking its branch along, comparing
    // category names from this list.
    void SortSiblings(const ItemSortSpec& spec, int index);
    void SortSiblings(const ItemSortSpec& spec, int index, const COutline&) { SortSiblings(spec, index); }
    // SortSiblings, then with spec.sortChildren the children of every sorted sibling, recursively.
    void SortBranch(const ItemSortSpec& spec, int index);
    void SortBranch(const ItemSortSpec& spec, int index, const COutline&) { SortBranch(spec, index); }

    // Between two lists; each item's category is carried by name into the target. Copying or moving into
    // an empty target first gives the target this list's categories.
    void InsertItemsFrom(int index, COutlineItems& source);
    void CopyItemsTo(int start, int count, COutlineItems& target) const;
    // Copies the items whose ids are in the set, in list order; each selected item whose parent is not
    // selected starts a new top-level branch in the target.
    void CopyItemsInSet(const COutlineItemSet& ids, COutlineItems& target) const;
    void CopyItemsInSet(const COutlineItemSet& ids, COutlineItems& target, const COutline&) const
    {
        CopyItemsInSet(ids, target);
    }
    // Moves a run to the end of the target. Children left behind by the run go up a level, and the items
    // after the gap are re-levelled so no item is deeper than its predecessor allows; *promoted receives
    // the number of items right after the gap that went up.
    void MoveItemsTo(int start, int count, COutlineItems& target, int* promoted);
    void MoveBranchTo(int index, bool withBranch, COutlineItems& target, int* promoted);
    // Moves a run to the end of the target exactly: no item left behind changes its level. For taking
    // back items that were just inserted, which leaves the list as it was before the insertion.
    void TakeItemsTo(int start, int count, COutlineItems& target);
    // Moves the run [start, start + count) so that it stands before the item now at `to` (which must not
    // lie inside the run; the count moves to the end), shifting the run's levels by levelShift. No
    // other item changes; categories stay in their slots.
    void MoveRun(int start, int count, int to, std::int64_t levelShift);

    // Categories.
    const CCategoryList& GetCategories() const { return categories; }
    CCategoryList& GetCategories() { return categories; }
    void SetCategories(const CCategoryList& list) { categories = list; }
    int FindCategory(const std::string& name) const;
    int FindOrAddCategory(const std::string& name);
    void SetCategoryIcon(int slot, int iconId, bool modified);
    void ResetCategoryIcons();
    void SetDefaultCategories();

    // One CSV line per item whose id is not excluded, through a text sink (CR LF on disk).
    void WriteCsv(CTextSink& file, const std::string& separator, const COutlineItemSet& excluded) const;
    void WriteCsv(CTextSink& file, const std::string& separator, const COutlineItemSet& excluded,
                  const COutline&) const
    {
        WriteCsv(file, separator, excluded);
    }

private:
    // The ids of the items, sorted (a multiset: a list may briefly hold one id twice), for the new-id rule
    // and the id checks of pasting and undo, which would otherwise scan the whole list per item. Built on
    // first use and kept by every change made through this class; it is current while the list's size
    // and the process-wide id change count are what they were at its last update.
    struct IdIndex {
        std::vector<std::uint32_t> ids;
        std::size_t size = std::numeric_limits<std::size_t>::max();
        std::uint64_t changes = 0;
    };
    bool IsIdIndexCurrent() const;
    void BuildIdIndex() const;
    void InvalidateIdIndex() const { idIndex.size = std::numeric_limits<std::size_t>::max(); }
    // After the list changed through this class: adds and removes the given items' ids if the index was
    // current before the change (wasCurrent), and marks it current for the list as it is now.
    void UpdateIdIndex(bool wasCurrent, COutlineItem* const* added, std::size_t addedCount,
                       const COutlineItem* const* removed, std::size_t removedCount) const;
    void ApplyIdIndexChanges(COutlineItem* const* added, std::size_t addedCount,
                             const COutlineItem* const* removed, std::size_t removedCount) const;
    void ResetIdIndexEmpty() const;

    // The target slot for an item of this list: its slot's name looked up (or added) in the target.
    int MapCategoryInto(const COutlineItem& item, COutlineItems& target) const;
    // Moves the run [start, start + count) (clamped; start in place) to the end of the target, keeping both
    // id indexes; false when the run is empty. With promotedChildren, children of the run's last item that
    // are not part of it first go one level up and *promotedChildren receives how many did.
    bool DetachRunTo(int& start, int count, COutlineItems& target, int* promotedChildren);

    // Position log (its own allocation, so that moving the list keeps its items' pointers to it). A full
    // log is applied and emptied: kMaxShifts entries, up to 16 times as many for a long list.
    static constexpr std::size_t kMaxShifts = 64;
    static inline std::size_t positionLogBound = kMaxShifts;
    const CPositionLog* PositionLog() const;
    // The items now at [start, end) join this list's log where they stand.
    void AttachItems(int start, int end) const;
    void RecordShift(const CPositionShift& shift) const;
    // After count items entered at index: the following ones move down and everything from index on is
    // renumbered (the new items at once, the rest when read).
    void RecordInsertion(int index, int count);
    // After count items at index left (caught up and detached first): the following ones move up, and
    // with renumber everything from index on is renumbered.
    void RecordRemoval(int index, int count, bool renumber);
    // For reordering a run arbitrarily: its items catch up before, and are renumbered where they then
    // stand after.
    void CatchUpRange(int start, int end) const;
    void RenumberCaughtUp(int start, int end) const;
    // After the items were reordered with the log empty: each item stands where it is.
    void RebaseAll() const;
    void TrimLog() const;

    // Whether the levels are known to form a valid tree: the level change count at which they last were.
    // Moving items out re-levels after the gap only as far as it changes anything when they are; edits
    // that keep a valid tree valid check the few places they can break it and keep the mark.
    bool LevelsKnownValid() const { return levelsValidAt && *levelsValidAt == CItemLevelChanges::Count(); }
    // The places [first, last] (an item's level against its predecessor's) are all valid.
    bool SpotsValid(int first, int last) const;
    // After an edit: the levels are known valid if they were before (wasValid) and the edit's places are.
    void KeepLevelsValid(bool keep) const;

    std::vector<COutlineItem*> list;
    mutable std::unique_ptr<CPositionLog> positionLog;
    mutable std::optional<std::uint64_t> levelsValidAt;
    CCategoryList categories;
    mutable IdIndex idIndex;
};
