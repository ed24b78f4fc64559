#pragma once
// One outline in memory: its items, the bookkeeping synchronisation needs (ids known at the last save,
// linked items, deleted links), the outline-wide preferences (new-item defaults, display options,
// numbering, roll-ups, colour sets, views, filters) and its identity (24-bit id, category, generation).
// Every open document owns one; readers and writers fill and read it; the view asks it which items are
// hidden, collapsed, numbered and coloured.
//
// Item indexes are positions in items; -1 means none where an operation says so. Callers pass valid
// indexes otherwise: the operations do not report out-of-range indexes (they ignore them).

#include "ColorSet.h"
#include "DeletedLinkSet.h"
#include "ItemFilterList.h"
#include "OutlineItemSet.h"
#include "OutlineItems.h"
#include "OutlinePrefs.h"
#include "OutlineViewDef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTextSink;

// The four roll-up bytes, set as one block.
struct OutlineRollupFlags {
    std::uint8_t status = 1;
    std::uint8_t statusModified = 0;
    std::uint8_t dates = 1;
    std::uint8_t datesModified = 0;
    bool operator==(const OutlineRollupFlags&) const = default;
};

// The four custom roll-up bytes, set as one block.
struct OutlineRollupCustom {
    std::uint8_t enabled = 1;
    std::uint8_t modified = 0;
    std::uint8_t operation = 0;  // 0 sum, 1 count, 2 average, 3 minimum, 4 maximum
    std::uint8_t include = 0;    // 0 all, 1 completed, 2 incomplete, 3 completed weighted, 4 incomplete weighted
    bool operator==(const OutlineRollupCustom&) const = default;
};

class COutline : public OutlineNewItemDefaults,
                 public OutlineDisplayPrefs,
                 public OutlineNumbering,
                 public OutlineRollupPrefs,
                 public OutlineColorPrefs {
public:
    // Item ids count seconds from 25 December 1997 00:00 UTC.
    static constexpr std::int64_t kItemIdEpoch = 883008000;
    // A text-import line longer than this keeps the rest as the item's note.
    static constexpr std::size_t kImportTextLimit = 1000;

    COutline();
    // A deep copy of every member, except that the current item and the caret start at 0.
    COutline(const COutline& other);
    COutline& operator=(const COutline&) = delete;
    virtual ~COutline();

    std::uint32_t NewItemId() const;

    // ---- items ----
    int GetItemCount() const { return items.GetCount(); }
    COutlineItem* GetItem(int index) const { return items.GetItem(index); }

    // Creates an item with the outline's defaults and inserts it (index -1 or past the end appends at
    // level 0; else it takes the level of the item before it). The id is used unless it is 0 or taken.
    int InsertNewItem(int index, std::uint32_t id);
    // Takes over the item; an id of 0 is replaced by a new one.
    void AppendItem(std::unique_ptr<COutlineItem> item);
    // Inserts copies of the source's items at index; a copy whose id is taken gets a new id, a created
    // date of now, the old id's collapse state and no link. The followerCount items after the block go
    // one level deeper (undoing a cut). Returns the id of the last copy (0 when the source is empty).
    std::uint32_t InsertItemCopies(int index, const COutlineItems& source, int followerCount);
    // Move a run, or one item with or without its subtree, to the end of destination, recording their
    // links as deleted. *followerCount receives the number of items the list moved one level up.
    void CutItems(int index, int count, COutlineItems& destination, int* followerCount);
    void CutBranch(int index, bool withSubtree, COutlineItems& destination, int* followerCount);
    // Moves the item (with its subtree) so that it lands before the item that is at `to` now; newLevel
    // (unless -1) is the moved block's new first level, the rest keep their relative depth.
    void MoveItems(int from, bool withSubtree, int to, int newLevel);
    // Deletes every item and forgets the known ids (before an import).
    void RemoveAllItems();
    // Takes the item out of the list without renumbering and hands it over; null when no item has the id.
    std::unique_ptr<COutlineItem> RemoveItemById(std::uint32_t id);
    void ReserveItems(int n);
    void SortItems(const ItemSortSpec& spec, bool wholeOutline);
    // One item per line, its level the count of leading tabs. False (and the outline unchanged) when the
    // file cannot be read.
    bool ImportTextFile(const std::string& path);
    // Empties the outline for a new load.
    void ResetContent();

    // Exports through a text sink (CR LF on disk); excluded names the ids to leave out.
    void WriteCsv(CTextSink& file, const std::string& separator, const COutlineItemSet& excluded) const;
    void WriteTextReport(CTextSink& file, unsigned options, const COutlineItemSet& excluded) const;
    void WriteHtmlReport(CTextSink& file, const std::string& title, unsigned options,
                         const COutlineItemSet& excluded) const;

    // ---- tree queries ----
    bool IsDescendantOf(int index, int ancestor) const;
    int GetFirstSiblingIndex(int index) const;
    int GetAncestorAtLevel(std::uint32_t level, int index) const;
    int FindFirstTopLevelItem() const;
    int FindItemByLink(std::uint32_t link) const;
    // separator, then each ancestor's text outermost first, each followed by separator.
    void GetAncestorPath(int index, const std::string& separator, std::string& out) const;
    // Adds each distinct non-empty contact, keeping the list sorted without regard to case; returns the
    // list's size.
    int GetContactNames(std::vector<std::string>& names) const;
    // The name of an item category slot; a slot outside the list gives slot 0's name.
    const std::string& GetCategoryName(int slot) const { return items.GetCategories().GetName(slot); }

    // ---- numbering (empty or zero while numbers are hidden) ----
    void GetItemNumber(int index, std::string& out, const COutlineItemSet& excluded) const;
    void FormatCounterNumber(const int* counters, int count, std::string& out) const;
    void MeasureItemNumber(const int* counters, int count, int* parts, int* characters) const;

    // ---- collapse state, kept by id in collapsedIds ----
    bool IsCollapsed(const COutlineItem& item) const { return collapsedIds.ContainsItem(item); }
    bool IsCollapsedAt(int index) const;
    void SetCollapsed(const COutlineItem& item, bool collapsed);
    void CollapseBranch(int index);
    void ExpandBranch(int index);
    bool ExpandAncestors(int index);
    // Over [first, end) (end -1: the item count): completed to-dos and tasks (with collapseCompleted) and
    // items with children at `level` or deeper are collapsed, the rest expanded.
    void SetCollapseLevel(std::uint32_t level, bool collapseCompleted, int first, int end);

    // ---- zoom ----
    std::uint32_t GetZoomItemId() const;
    std::uint32_t GetZoomDepth() const;
    int GetZoomEndIndex() const;
    bool IsOutsideZoom(int index) const;

    // ---- filters ----
    // The active filter; nullptr while none is active.
    CItemFilter* GetActiveFilter();
    const CItemFilter* GetActiveFilter() const;
    void SetActiveFilter(int index);
    bool SelectFilterByName(const std::string& name);
    int GetFilterCount() const { return filters.GetCount(); }
    int FindFilterByOriginalName(const std::string& name) const;
    void RemoveAllFilters();
    bool IsHiddenByFilter(int index, const CItemFilter& filter) const;
    bool IsHiddenByActiveFilter(int index) const;
    // The next action among the item at index and its following siblings; see the filter's
    // next-action attribute. With ignoreFilter the pick is made without the filter and then checked.
    int FindNextAction(int index, const CItemFilter& filter, bool ignoreFilter, bool* isParent) const;
    // The ids of the items the active filter and the zoom hide (collapsing is not counted).
    void GetHiddenItemIds(COutlineItemSet& out) const;

    // ---- roll-ups and item colours ----
    bool RollUpItem(int index);
    bool RollUpBranch(int index);
    bool RollUpAll();
    std::uint32_t GetItemColor(const COutlineItem& item) const;

    // ---- outline-wide setters ----
    void SetDefaultItemType(std::uint32_t code) { defaultType = code; }
    void SetDefaultPriority(std::uint32_t code) { defaultPriority = code; }
    void SetShowCompletionStatus(bool flag) { showCompletionStatus = flag; }
    void SetShowPriority(bool flag) { showPriority = flag; }
    void SetShowNotes(bool flag) { showNotes = flag; }
    void SetShowDates(std::uint32_t value) { showDates = value; }
    void SetRollupStatus(bool flag);
    void SetRollupDates(bool flag);
    void SetRollupStatusModified(bool flag) { rollupStatusModified = flag; }
    void SetRollupDatesModified(bool flag) { rollupDatesModified = flag; }
    OutlineRollupFlags GetRollupFlags() const;
    void SetRollupFlags(const OutlineRollupFlags& flags);
    OutlineRollupCustom GetRollupCustom() const;
    void SetRollupCustom(const OutlineRollupCustom& custom);
    void SetCompletedColor(bool colorCompleted, std::uint32_t color);
    void SetCustomLabel(const std::string& label, bool modified);
    void SetOutlineCategory(const std::string& name);
    void SetViewDefs(const COutlineViewDefs& views) { viewDefs.CopyFrom(views); }

    // ---- synchronisation bookkeeping ----
    void SetKnownItemIdsFromItems() { knownIds.AssignItemIds(items); }
    void SetKnownItemIds(const COutlineItemSet& deletedIds);
    void GetDeletedItemIds(COutlineItemSet& out) const;
    int GetLinkedItemIds(COutlineItemSet& out) const;
    void DetectLinkChanges();
    void ResetLinkSyncState();
    // The state a completed synchronisation leaves the outline in: positions at their indexes, no item new
    // or changed since, each item's previous-item hint naming the item before it (the first kPosHintFirst),
    // the known ids the items' ids, neither the outline nor any of its own settings (categories, colours,
    // roll-ups, custom label) marked as changed since, and its link state reset.
    void SetSyncedState();
    bool GetLinksModified() const { return linksModified; }
    void RenumberPositions() { items.RenumberPositions(0); }
    // Re-establishes the invariants after a load; version is the file's format number (14 for savers
    // and the handheld reader, 256 or more for XML files).
    void ValidateAfterLoad(std::uint32_t version);

    // ---- members (the preference blocks are the bases) ----
    COutlineItems items;
    COutlineItemSet knownIds;
    COutlineItemSet collapsedIds;
    COutlineItemSet linkedIds;
    CDeletedLinkSet deletedLinks;
    bool rollupStatusModified = false;
    bool rollupDatesModified = false;
    int currentItem = 0;
    int cursor = 0;
    std::uint32_t categoryIndex = 0;
    std::string outlineCategory;
    bool categoryModified = false;
    std::uint32_t syncGeneration = 1;
    bool syncModified = true;
    bool linksModified = false;
    std::int16_t activeFilter = -1;
    std::int16_t previousFilter = -1;
    CItemFilterList filters;
    COutlineViewDefs viewDefs;
    bool textColorsModified = false;
    std::uint32_t outlineId = 0;
    int zoomItem = -1;
    std::uint32_t notePanePercent = 20;
    std::string customLabel;
    bool customLabelModified = false;
    bool rollupCustomModified = false;
    bool convertedFromLegacy = false;

private:
    // A new item with the outline's defaults and the given id, not yet in the list.
    std::unique_ptr<COutlineItem> CreateNewItem(std::uint32_t id) const;
    // The new-id rule over a known highest id.
    static std::uint32_t NextIdAbove(std::uint32_t highest);
    bool IsValidFilterIndex(int index) const { return index >= 0 && index < filters.GetCount(); }
};
