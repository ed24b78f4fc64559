#pragma once
// One side of a synchronisation: its records in a map ordered by record id, the record merge with the
// other side, and the write-back pass that hands each record to its handler. It knows nothing of
// outlines; the outline table derives from it.

#include "IdTable.h"
#include "SlotPool.h"
#include "SyncRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A merge step that cannot go on without losing a record; the driver stops before writing anything.
class CSyncError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The records by id for lookups, beside the map that keeps them in id order: a merge looks records up
// several times per item, and a flat table finds one in a probe or two.
class CRecordIndex {
public:
    CSyncRecord* Find(std::int32_t id) const
    {
        CSyncRecord* const* found = table.Find(id);
        return found ? *found : nullptr;
    }
    // The id must not be in the index.
    void Insert(std::int32_t id, CSyncRecord* record) { table.Insert(id, record); }
    void Erase(std::int32_t id) { table.Erase(id); }
    void Clear() { table.Clear(); }
    void Reserve(std::size_t count) { table.Reserve(count); }

private:
    CIdTable<CSyncRecord*> table;
};

class CSyncTable {
public:
    using RecordMap = std::map<std::int32_t, std::unique_ptr<CSyncRecord>, std::less<std::int32_t>,
                               CSlotAllocator<std::pair<const std::int32_t, std::unique_ptr<CSyncRecord>>>>;

    CSyncTable(std::string description, int side);
    virtual ~CSyncTable();
    CSyncTable(const CSyncTable&) = delete;
    CSyncTable& operator=(const CSyncTable&) = delete;

    virtual bool IsModified() const { return modifiedTime > lastSyncTime; }
    virtual std::string GetPath() const { return name; }
    virtual void Clear()
    {
        records.clear();
        index.Clear();
    }
    // The record merge, run on the handheld table with the desktop table.
    virtual int MergeRecordsWith(CSyncTable& other);
    // The write-back pass; returns the result of the last handler called, 0 when none was.
    virtual int WriteChanges();
    virtual int WriteAddedRecord(CSyncRecord& record)
    {
        (void)record;
        return 0;
    }
    virtual void AddMissingFrom(CSyncTable& other, bool rekey);
    virtual int WriteArchivedRecord(CSyncRecord& record)
    {
        (void)record;
        return 0;
    }
    virtual int WriteDeletedRecord(CSyncRecord& record) { return record.MarkPendingDelete(); }
    // Creates in this table a record copying source, with its item placed among its neighbours as
    // sourceTable orders them; the caller enters it with AddRecord.
    virtual std::unique_ptr<CSyncRecord> CreateRecord(const CSyncRecord* source, const CSyncTable& sourceTable) = 0;
    virtual int WriteChangedRecord(CSyncRecord& record)
    {
        (void)record;
        return 0;
    }

    // Enters the record under its current id. A record whose id is already there is not entered (the
    // map keeps the first) and is handed back to the caller.
    std::unique_ptr<CSyncRecord> AddRecord(std::unique_ptr<CSyncRecord> record);
    CSyncRecord* FindRecord(std::int32_t id) const;
    // Moves re-keyed records to their new ids. A new id that another record already holds stops the
    // synchronisation (CSyncError) instead of dropping one of them.
    void RekeyRecords();
    void MergeRecordRange(CSyncTable& other);
    void AddMissingRange(CSyncTable& other, bool rekey);

    const RecordMap& GetRecords() const { return records; }
    int GetSide() const { return side; }
    const std::string& GetDescription() const { return description; }
    const std::map<std::int32_t, std::int32_t>& GetRekeyMap() const { return rekeyMap; }

protected:
    std::string name;
    int side;
    std::string description;
    RecordMap records;
    CRecordIndex index;  // the same records by the same keys
    std::int64_t modifiedTime = 0;
    std::int64_t lastSyncTime = 0;
    std::map<std::int32_t, std::int32_t> rekeyMap;  // old id -> new id
};
