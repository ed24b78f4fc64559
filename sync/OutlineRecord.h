#pragma once
// One outline item seen as a sync record: the item's attributes copied into thirty-two fields whose
// order is the bit order of the item's modified-field mask, the per-field change marks taken from that
// mask, the write-back into the item, and the wording of the merge's log lines.

#include "SyncField.h"
#include "SyncRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

class COutlineItem;

class COutlineRecord : public CSyncRecord {
public:
    static constexpr int fieldCount = 32;
    static constexpr int spareFieldCount = 9;  // bits 22 to 30, all standing for spareField
    // Hints in the Previous field: the first item of its parent, and an item created since the last
    // synchronisation.
    static constexpr std::uint32_t posHintFirst = 0x80000000u;
    static constexpr std::uint32_t posHintNew = 0x80000001u;

    // A record of no item, for records created during the merge and for deleted items.
    COutlineRecord();
    // A record of a live item: fields loaded from it, modified marks from its change mask.
    explicit COutlineRecord(COutlineItem* item);
    COutlineRecord(const COutlineRecord&) = delete;
    COutlineRecord& operator=(const COutlineRecord&) = delete;
    ~COutlineRecord() override = default;

    // Records come from blocks of many: a merge makes one per item of both outlines, and they all go
    // when the merge ends.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    bool IsAdded() const override { return isAdded; }
    void OnAdded(std::uint8_t side) override;
    void OnDeletePropagated(int direction) override { (void)direction; }
    bool ResolveConflict(CSyncField& field, CSyncField& otherField, int& answer) override;
    bool IsNewItem() const override { return isNew; }
    void ClearModMask() override { modField.SetValue(std::int32_t{0}); }
    std::int32_t GetId() const override { return idField.GetValue(); }
    std::uint32_t GetModMask() const override { return static_cast<std::uint32_t>(modField.GetValue()); }
    std::string GetItemText() const override { return textField.GetValue(); }
    void SetId(std::int32_t id) override { idField.SetValue(id); }
    void SetModMask(std::uint32_t mask) override { modField.SetValue(static_cast<std::int32_t>(mask)); }
    void LogFieldChange(CSyncField& field, int side) override;
    void LogConflict(CSyncField& field, CSyncField& otherField) override;

    // Takes every value from the item; the fields are not marked as assigned. The texts are read from
    // the item itself until the merge assigns them, so the item must outlive the record.
    void LoadFromItem(const COutlineItem& source);
    // Only the values a roll-up computes: percent, start, due and completed dates, custom value.
    void LoadRollupsFromItem(const COutlineItem& source);
    // Writes the values into the item through its setters; the item keeps the record's id and, as its
    // change mask, the bits the merge raised again for skipped conflicts. Returns 0.
    int StoreToItem();
    // The same with the time to stamp the item with, so that a pass over many records reads the clock once.
    int StoreToItem(const COleDateTime& now);
    void AttachItem(COutlineItem* target);
    void AttachItem(COutlineItem* target, const COleDateTime& now);
    COutlineItem* GetItem() const { return item; }
    void SetAdded(bool flag) { isAdded = flag; }

    // The fields, by name.
    CSyncNumericField modField{1};
    CSyncNumericField idField{2};
    CSyncDateField createdField{3};
    CSyncDateField startField{4};
    CSyncDateField dueField{5};
    CSyncDateField completedField{6};
    CSyncNumericField positionField{7};
    CSyncNumericField previousField{8};
    CSyncNumericField linkField{9};
    CSyncNumericField levelField{10};
    CSyncPercentageField percentField{11};
    CSyncNumericField priorityField{12};
    CTaskTypeField typeField{13};
    CSyncDateField resvField{14};
    CSyncNumericField resv2Field{15};
    CSyncNumericField spare15Field{0};
    CSyncNumericField customField{16};
    CSyncNumericField resv3Field{17};
    CSyncStringField contactField{18};
    CKeywordSetField keywordsField{19};
    CSyncStringField textField{20};
    CSyncStringField notesField{21};
    // The nine unused bits share one field: it always holds 0 on both sides, so it never differs, and a
    // merge holds a record per item of both outlines.
    CSyncNumericField spareField{0};
    CSyncNumericField categoryField{22};

private:
    void RegisterFields();

public:
    // The record's place in its table's lists of shifted positions while the merge creates items:
    // -1 none, i >= 0 the i-th record tracked, -2 - i the i-th record created.
    std::int32_t positionSlot = -1;

private:
    bool isNew = false;    // the item's new flag when the record was built
    bool isAdded = false;  // set on the records of a whole-outline copy
    COutlineItem* item = nullptr;  // not owned
};
