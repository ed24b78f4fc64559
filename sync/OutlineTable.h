#pragma once
// One outline file seen as a sync table: the outline read from the file, one record per item plus a
// deleted record per item deleted since the last synchronisation, items created for records that come
// from the other side, the write-back of the merged records and the save of the file. Also the tree
// steps of the merge (the item trees, the merged order written back as positions, levels and previous
// hints) and the merge of the outline-wide settings.

#include "CreatedPositions.h"
#include "IdTable.h"
#include "IntKeySort.h"
#include "Outline.h"
#include "OutlineRecord.h"
#include "SyncTable.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CItemTree;
class COutlineItemSet;

class COutlineTable : public CSyncTable {
public:
    COutlineTable(std::string description, int side);
    ~COutlineTable() override;

    bool IsModified() const override;
    std::string GetPath() const override { return path; }
    int WriteChanges() override;
    int WriteAddedRecord(CSyncRecord& record) override
    {
        (void)record;
        return 0;
    }
    // Takes the record's item out of the outline (at the end of the write-back pass).
    int WriteDeletedRecord(CSyncRecord& record) override;
    std::unique_ptr<CSyncRecord> CreateRecord(const CSyncRecord* source, const CSyncTable& sourceTable) override;
    int WriteChangedRecord(CSyncRecord& record) override;
    // The record merge, after which the positions shifted by created items are in the records.
    int MergeRecordsWith(CSyncTable& other) override;

    virtual std::string GetCategoryName(int index) const;
    virtual bool IsRollupDates() const;
    virtual bool IsRollupPercent() const;
    virtual bool IsRollupCustom() const;
    virtual std::uint32_t GetGeneration() const;
    virtual int BuildRecords();
    virtual void SetGeneration(std::uint32_t value);
    // Merges the outline-wide settings of this (desktop) outline and the handheld's; returns 0.
    virtual int SyncOutlineInfo(COutlineTable& handheld);
    // The ids of the items deleted since the last synchronisation.
    virtual void GetDeletedIds(COutlineItemSet& ids) const;

    // Run on the handheld table before the merge: an id that each side gave to an item of its own since
    // the last synchronisation (both Previous hints say new) but with different content names two
    // items. The handheld's item gets an id that neither outline has used, so both items reach both
    // sides; each change is logged. Returns the number of items re-keyed.
    int SeparateSameIdNewItems(COutlineTable& desktop);

    // 0, or -1 when the file cannot be opened or read (logged).
    int ReadOutlineFile(const std::string& filePath);
    // Run on the handheld table after the desktop's save recomputed roll-ups.
    void CopyRollupsFrom(const COutlineTable& desktop);
    // Makes this outline a copy of the other's and saves it; returns the save's result.
    int CopyOutlineFrom(COutlineTable& other);
    COutlineRecord* FindOutlineRecord(std::int32_t id) const;

    // Tree steps.
    // The live records in Position order (of records sharing a Position the first in id order stays);
    // with withDeleted the others follow.
    void CollectByPosition(std::vector<COutlineRecord*>& byPosition, bool withDeleted) const;
    void BuildTree(CItemTree& tree, const COutlineItemSet& excluded) const;
    // Builds both trees, merges them into merged and writes the trace file beside the desktop file.
    void MergeTrees(COutlineTable& other, CItemTree& merged);
    // Position := the merged pre-order index, Level := the merged depth. Live records the merged tree
    // lacks follow after the merged order, so no two records share a Position.
    void ApplyTreePositions(const CItemTree& merged);
    void ApplyTreePrevious();

    // Whether the item has children in this table's outline.
    bool ItemHasChildren(const COutlineItem& item) const;

    COutline& GetOutline() { return outline; }
    const COutline& GetOutline() const { return outline; }

    // The temporary name of a save: the path up to the dot of its file name, "(nnnn).sync.OTL".
    static std::string TemporaryName(const std::string& target, int n);
    // The trace file of a desktop file: "SyncTrace of <file name>.txt" in its folder.
    static std::string TracePath(const std::string& desktopPath);

    bool noRollupRecompute = false;  // a whole-outline copy saves its values as they are
    bool rollupsRecomputed = false;  // the last write's roll-up pass changed an item
    std::int32_t zoomItemId = 0;     // the zoom item's id as read, so the zoom survives re-positioning

    // Sorts records by Position, records of one Position keeping their order (a stable sort); with
    // firstOfPosition only the first record of each Position stays. The Positions are read once into a
    // list of their own: comparing through the records would reach into two large records per comparison.
    // Positions nearly always run from 0 to about the number of records, and then the records are placed
    // by counting in linear time; scattered Positions take the sort.
    template <class Record>
    static void SortByPosition(std::vector<Record*>& list, bool firstOfPosition = false)
    {
        std::vector<std::int32_t> positions;
        positions.reserve(list.size());
        for (const Record* record : list)
            positions.push_back(record->positionField.GetValue());
        StableSortByIntKey(list, positions, firstOfPosition);
    }

    // The record's Position, counting the shifts of items created in this table so far.
    int GetCurrentPosition(const COutlineRecord& record) const;
    // Writes the pending shifts into the records' Position fields.
    void FlushPositions();

private:
    // The time this synchronisation stamps the items it changes with, read once.
    const COleDateTime& Now();
    // A new item at the end of the outline with the id, or a fresh one when the id is 0 or taken.
    COutlineItem* AppendNewItem(std::uint32_t id);
    void ShiftPositions(int insertPosition);
    void RemoveDeletedItems();
    // Writes the outline to a new numbered file beside path and renames it over path.
    int SaveOutlineFile();

    std::string path;
    COutline outline;
    COleDateTime now;
    bool nowTaken = false;
    // Items taken out of the outline by deletions; they stay alive while records may point at them.
    std::vector<std::unique_ptr<COutlineItem>> removedItems;
    std::unordered_set<const COutlineItem*> itemsToRemove;
    // The ids of the outline's items, while the merge creates items (filled by the first creation).
    CIdSet itemIds;
    // While the merge creates items, every creation moves the positions at and behind it up by one.
    // The moves are written into the records once, at the end of the merge. The table's own records
    // are kept in Position order: a move then lifts a tail of that order, which a Fenwick tree of
    // added amounts records in logarithmic time. The records created so far keep their positions in
    // blocks with an amount added per block (CCreatedPositions), as many creations can come at once.
    // Each record keeps its place in these lists itself (COutlineRecord::positionSlot).
    int FirstShiftedIndex(int insertPosition) const;
    int ShiftBefore(std::size_t index) const;
    bool positionsTracked = false;
    std::vector<COutlineRecord*> trackedRecords;  // the records at the first creation, by Position
    std::vector<int> trackedPositions;            // their Positions then
    std::vector<int> shiftTree;                   // Fenwick tree over trackedRecords
    std::vector<COutlineRecord*> createdRecords;  // by creation, as createdPositions numbers them
    CCreatedPositions createdPositions;
};
