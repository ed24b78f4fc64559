/*
 * Reconciles two copies of one record field by field, reaching the fields through 16-bit distances
 * from the start of the record. Field i pairs with bit i of the change mask. ApplyModMask turns
 * the mask into modified flags and empties it, so it has to run before MergeRecord, which decides
 * by those flags and may raise bits again for conflicts left open.
 */
#include "SyncRecord.h"

#include "ConflictResolution.h"
#include "SyncField.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

CSyncRecord::CSyncRecord(const CSyncRecord& other)
    : date(other.date),
      archived(other.archived),
      deleted(other.deleted),
      added(other.added),
      pendingDelete(other.pendingDelete),
      archivedCountsAsDeleted(other.archivedCountsAsDeleted)
{
}

// Zero stands for "not usable": a field in front of the record or beyond 65535 bytes gives it, and
// AddField then drops the field without a report.
std::uint16_t CSyncRecord::OffsetOf(const CSyncField* field) const
{
    std::ptrdiff_t offset = reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(this);
    return offset < 0 || offset > 0xFFFF ? 0 : static_cast<std::uint16_t>(offset);
}

void CSyncRecord::AddField(CSyncField* field)
{
    std::uint16_t offset = OffsetOf(field);
    if (registeredFields >= maxFields || offset == 0)
        return;
    // fieldOffsets may point to a table shared with other records, so the first added field moves
    // this record to a copy of its own before anything is written.
    if (!ownOffsets) {
        ownOffsets = std::make_unique<std::uint16_t[]>(maxFields);
        std::copy(fieldOffsets, fieldOffsets + registeredFields, ownOffsets.get());
        fieldOffsets = ownOffsets.get();
    }
    ownOffsets[registeredFields++] = offset;
}

void CSyncRecord::UseFieldTable(const std::uint16_t* offsets, std::size_t count)
{
    ownOffsets.reset();
    // The table is kept by pointer, not copied, so it has to outlive the record.
    fieldOffsets = offsets;
    registeredFields = static_cast<std::uint8_t>(std::min(count, maxFields));
}

bool CSyncRecord::ResolveConflict(CSyncField& field, CSyncField& otherField, int& answer)
{
    switch (answer) {
    case conflictUseDesktop:
        field.CopyFrom(otherField);
        LogFieldChange(field, 0);
        return true;
    case conflictUseOther:
        otherField.CopyFrom(field);
        LogFieldChange(otherField, 1);
        return true;
    case conflictSkip:
        return false;
    default:
        return true;
    }
}

void CSyncRecord::ApplyModMask()
{
    std::uint32_t mask = GetModMask();
    if (mask == 0)
        return;
    // Only the set bits: most items carry a bit or two.
    for (std::uint32_t rest = mask; rest != 0; rest &= rest - 1) {
        // Bits come out lowest first: 0b1010 gives i = 1, then 3. Once i passes the last field,
        // every remaining bit does too.
        const auto i = static_cast<std::size_t>(std::countr_zero(rest));
        if (i >= registeredFields)
            break;
        Field(i)->SetModified(true);
    }
    ClearModMask();
}

void CSyncRecord::SetFieldsDirty(bool flag)
{
    for (std::size_t i = 0; i < registeredFields; ++i)
        Field(i)->SetDirty(flag);
}

bool CSyncRecord::HasDirtyField() const
{
    for (std::size_t i = 0; i < registeredFields; ++i)
        if (Field(i)->IsDirty())
            return true;
    return false;
}

void CSyncRecord::CopyFieldsFrom(const CSyncRecord& other)
{
    std::size_t n = std::min(registeredFields, other.registeredFields);
    for (std::size_t i = 0; i < n; ++i) {
        Field(i)->CopyFrom(*other.Field(i));
        Field(i)->SetDirty(other.Field(i)->IsDirty());
    }
    archived = other.archived;
}

bool CSyncRecord::MergeRecord(CSyncRecord& other)
{
    // Archiving on either side spreads to both before deletion is looked at, so an archived record
    // is not passed on as a deletion and its fields are still merged.
    if (archived)
        other.archived = true;
    else if (other.archived)
        archived = true;

    if (IsDeleted() && !archived) {
        OnDeletePropagated(0);
        other.SetPendingDelete(true);
        return false;
    }
    if (other.IsDeleted() && !other.archived) {
        OnDeletePropagated(1);
        SetPendingDelete(true);
        return false;
    }

    bool differed = false;
    std::size_t n = std::min(registeredFields, other.registeredFields);
    // Two records of one class sharing one field table hold fields of the same classes in the same
    // places: equal values are then found without asking each field's class.
    const bool sameFields = fieldOffsets == other.fieldOffsets && typeid(*this) == typeid(other);
    for (std::size_t i = 0; i < n; ++i) {
        CSyncField& field = *Field(i);
        CSyncField& otherField = *other.Field(i);
        if (sameFields && !field.IsSettled() && field.SameValue(otherField))
            continue;  // nothing to merge, as MergeField would find
        if (MergeField(other, field, otherField, std::uint32_t{1} << i))
            differed = true;
    }
    return differed;
}

bool CSyncRecord::MergeField(CSyncRecord& other, CSyncField& field, CSyncField& otherField, std::uint32_t bit)
{
    if (field.IsSettled())
        return false;
    if (field.Equals(otherField))
        return false;

    // Differing values with equal flags are a conflict, even when neither side is modified. Both
    // modified, or neither with equal dates, uses bothChanged; neither, with this record dated
    // later, uses handheldNewer.
    if (field.IsModified() == otherField.IsModified()) {
        LogConflict(field, otherField);
        CRememberedAnswers& answers = GetRememberedAnswers();
        std::int32_t* answer;
        if (field.IsModified() || date == other.date)
            answer = &answers.bothChanged;
        else if (date > other.date)
            answer = &answers.handheldNewer;
        else
            answer = &answers.desktopNewer;
        // The answer goes in by reference and is stored back, so an override that changes it also
        // sets the answer for later conflicts of the same kind.
        int value = *answer;
        bool resolved = ResolveConflict(field, otherField, value);
        *answer = value;
        if (!resolved) {
            // Raised again in both records, so the conflict comes back at the next synchronisation.
            SetModMask(GetModMask() | bit);
            other.SetModMask(other.GetModMask() | bit);
            field.SetSettled(true);
            otherField.SetSettled(true);
        }
        return true;
    }
    // Exactly one side is modified from here on, so its value replaces the unchanged one without
    // an answer being needed.
    if (otherField.IsModified()) {
        field.CopyFrom(otherField);
        LogFieldChange(field, 0);
        return true;
    }
    otherField.CopyFrom(field);
    LogFieldChange(otherField, 1);
    return true;
}
