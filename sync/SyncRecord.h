#pragma once
// One syncable record: an ordered list of named fields (field i stands for bit i of the record's change
// mask), a last-modified date that picks the remembered conflict answer, and the state flags the merge
// and the write-back pass read. It knows nothing of outlines.

#include "OleDate.h"

#include <cstdint>
#include <string>
#include <vector>

class CSyncField;

class CSyncRecord {
public:
    CSyncRecord() = default;
    // Copies the date and the flags; the derived record registers its own fields.
    CSyncRecord(const CSyncRecord& other);
    CSyncRecord& operator=(const CSyncRecord&) = delete;
    virtual ~CSyncRecord() = default;

    virtual bool IsAdded() const { return added; }
    virtual bool IsPendingDelete() const { return pendingDelete; }
    // Called on a record just created in a table, with that table's side.
    virtual void OnAdded(std::uint8_t side) { (void)side; }
    // 0: this record's deletion is passed to the other; 1: this record takes the other's deletion.
    virtual void OnDeletePropagated(int direction) { (void)direction; }
    virtual int MarkPendingDelete()
    {
        pendingDelete = true;
        return 0;
    }
    // Applies an answer (0 this field takes the other's value, 1 the other takes this one's, 3 skip);
    // false while the conflict stays unresolved.
    virtual bool ResolveConflict(CSyncField& field, CSyncField& otherField, int& answer);
    virtual void SetDeleted(bool flag) { deleted = flag; }
    virtual void SetPendingDelete(bool flag) { pendingDelete = flag; }
    virtual bool IsNewItem() const = 0;
    virtual void ClearModMask() = 0;
    virtual std::int32_t GetId() const = 0;
    virtual std::uint32_t GetModMask() const = 0;
    virtual std::string GetItemText() const = 0;
    virtual void SetId(std::int32_t id) = 0;
    virtual void SetModMask(std::uint32_t mask) = 0;
    // side 0: this record's field took the other side's value; 1: the other record's field took this one's.
    virtual void LogFieldChange(CSyncField& field, int side)
    {
        (void)field;
        (void)side;
    }
    virtual void LogConflict(CSyncField& field, CSyncField& otherField)
    {
        (void)field;
        (void)otherField;
    }

    bool IsDeleted() const { return deleted || (archivedCountsAsDeleted && archived); }
    void AddField(CSyncField* field) { fields.push_back(field); }
    // Sets modified on field i for every set bit i of the change mask, then clears the mask.
    void ApplyModMask();
    void SetFieldsDirty(bool flag);
    bool HasDirtyField() const;
    // Field by field: this field takes the other's value and its dirty mark; then the archive mark.
    void CopyFieldsFrom(const CSyncRecord& other);

    // Merges the fields of two records of the same id; true when any field pair differed.
    bool MergeRecord(CSyncRecord& other);
    bool MergeField(CSyncRecord& other, CSyncField& field, CSyncField& otherField, std::uint32_t bit);

    const std::vector<CSyncField*>& GetFields() const { return fields; }
    const COleDateTime& GetDate() const { return date; }
    void SetDate(const COleDateTime& value) { date = value; }
    bool IsArchived() const { return archived; }
    void SetArchived(bool flag) { archived = flag; }

protected:
    std::vector<CSyncField*> fields;  // owned by the derived record, as members
    COleDateTime date;                // last-modified date
    bool archived = false;
    bool deleted = false;
    bool added = false;
    bool pendingDelete = false;
    bool archivedCountsAsDeleted = true;
};
