#pragma once
// One syncable record: an ordered list of named fields (field i stands for bit i of the record's change
// mask), a last-modified date that picks the remembered conflict answer, and the state flags the merge
// and the write-back pass read. It knows nothing of outlines.

#include "OleDate.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

class CSyncField;

// The fields of a record in bit order, as pointers; a view, valid while the record lives.
class CSyncFieldList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSyncField*;
        using difference_type = std::ptrdiff_t;
        using pointer = CSyncField* const*;
        using reference = CSyncField*;
        iterator() = default;
        iterator(char* base, const std::uint16_t* at) : base(base), at(at) {}
        CSyncField* operator*() const { return reinterpret_cast<CSyncField*>(base + *at); }
        iterator& operator++()
        {
            ++at;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++at;
            return before;
        }
        bool operator==(const iterator& other) const { return at == other.at; }
        bool operator!=(const iterator& other) const { return at != other.at; }

    private:
        char* base = nullptr;
        const std::uint16_t* at = nullptr;
    };
    CSyncFieldList(char* base, const std::uint16_t* offsets, std::size_t count)
        : base(base), offsets(offsets), count(count)
    {
    }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    CSyncField* operator[](std::size_t i) const { return reinterpret_cast<CSyncField*>(base + offsets[i]); }
    iterator begin() const { return iterator(base, offsets); }
    iterator end() const { return iterator(base, offsets + count); }

private:
    char* base;
    const std::uint16_t* offsets;
    std::size_t count;
};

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
    // The field must be a member of this record (of the derived record); at most 32 are kept.
    void AddField(CSyncField* field);
    // Sets modified on field i for every set bit i of the change mask, then clears the mask.
    void ApplyModMask();
    void SetFieldsDirty(bool flag);
    bool HasDirtyField() const;
    // Field by field: this field takes the other's value and its dirty mark; then the archive mark.
    void CopyFieldsFrom(const CSyncRecord& other);

    // Merges the fields of two records of the same id; true when any field pair differed.
    bool MergeRecord(CSyncRecord& other);
    bool MergeField(CSyncRecord& other, CSyncField& field, CSyncField& otherField, std::uint32_t bit);

    CSyncFieldList GetFields() const
    {
        return CSyncFieldList(const_cast<char*>(reinterpret_cast<const char*>(this)), fieldOffsets, registeredFields);
    }
    const COleDateTime& GetDate() const { return date; }
    void SetDate(const COleDateTime& value) { date = value; }
    bool IsArchived() const { return archived; }
    void SetArchived(bool flag) { archived = flag; }

protected:
    CSyncField* Field(std::size_t i) const
    {
        return reinterpret_cast<CSyncField*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + fieldOffsets[i]);
    }

    // Instead of AddField: the fields as their distances from this record in a table that every record
    // of the class shares (made with OffsetOf from the first one).
    void UseFieldTable(const std::uint16_t* offsets, std::size_t count);
    std::uint16_t OffsetOf(const CSyncField* field) const;

    // The fields, members of the derived record, as their distances from this record: a merge holds a
    // record per item of both outlines, and a list of pointers would cost each of them an allocation.
    static constexpr std::size_t maxFields = 32;
    const std::uint16_t* fieldOffsets = nullptr;
    std::unique_ptr<std::uint16_t[]> ownOffsets;  // the table of a record whose fields were added one by one
    std::uint8_t registeredFields = 0;
    COleDateTime date;                // last-modified date
    bool archived = false;
    bool deleted = false;
    bool added = false;
    bool pendingDelete = false;
    bool archivedCountsAsDeleted = true;
};
