/*
 * Carries one outline item through the merge as a set of typed fields and back again. A record
 * built from an item registers its fields, loads them from the item and applies the item's change
 * mask; StoreToItem writes the fields back after the merge, or AttachItem does so into another
 * item. In between, the field conflicts come through ResolveConflict, which settles them by a
 * standing answer, by skipping computed values or by asking the user. The quiet flags set at
 * registration decide which fields can reach the log or the dialog.
 */
#include "OutlineRecord.h"

#include "ConflictResolution.h"
#include "OutlineItem.h"
#include "OutlineTable.h"
#include "SlotPool.h"
#include "StringTable.h"
#include "SyncApp.h"
#include "SyncStringIds.h"

#include <array>

// A class derived from this one would inherit both operators and arrive with its own size, so the
// size is handed on to the pool. The two must change together, as memory from PoolNew has to go
// back through PoolDelete.
void* COutlineRecord::operator new(std::size_t size)
{
    return PoolNew<COutlineRecord>(size);
}

void COutlineRecord::operator delete(void* memory, std::size_t size) noexcept
{
    PoolDelete<COutlineRecord>(memory, size);
}

COutlineRecord::COutlineRecord()
{
    RegisterFields();
}

// A null source is allowed and leaves a record with registered fields but no loaded values.
// ApplyModMask comes last because LoadFromItem first has to put the item's mask into modField.
COutlineRecord::COutlineRecord(COutlineItem* source) : isNew(source && source->GetNewFlag() != 0), item(source)
{
    RegisterFields();
    if (!item)
        return;
    SetDeleted(item->GetDeletedFlag() != 0);
    LoadFromItem(*item);
    ApplyModMask();
}

void COutlineRecord::RegisterFields()
{
    // The same distances in every record: worked out once, from the first.
    static const std::array<std::uint16_t, fieldCount> table = [this] {
        // A field's place in this list is its slot number, so the order must not change.
        // spareField fills the unused slots 22 to 30, which keeps categoryField at slot 31; those
        // nine slots share one offset and therefore one object.
        const CSyncField* ordered[fieldCount] = {
            &modField,       &idField,        &createdField,   &startField,     &dueField,       &completedField,
            &positionField,  &previousField,  &linkField,      &levelField,     &percentField,   &priorityField,
            &typeField,      &resvField,      &resv2Field,     &spare15Field,   &customField,    &resv3Field,
            &contactField,   &keywordsField,  &textField,      &notesField,     &spareField,     &spareField,
            &spareField,     &spareField,     &spareField,     &spareField,     &spareField,     &spareField,
            &spareField,     &categoryField,
        };
        std::array<std::uint16_t, fieldCount> offsets{};
        for (std::size_t i = 0; i < offsets.size(); ++i)
            offsets[i] = OffsetOf(ordered[i]);
        return offsets;
    }();
    UseFieldTable(table.data(), table.size());

    modField.SetHex(true);
    customField.SetDecimals(2);
    // The tree merge owns the place of an item; the field merge leaves it alone and says nothing of it.
    for (CSyncField* f : {static_cast<CSyncField*>(&positionField), static_cast<CSyncField*>(&previousField),
                          static_cast<CSyncField*>(&levelField)}) {
        f->SetQuiet(true);
        f->SetSettled(true);
    }
    // These are quiet but, unlike the three above, not settled: no log line is written for them
    // and a conflict in them goes to the base class without a dialog.
    resvField.SetQuiet(true);
    resv2Field.SetQuiet(true);
    spare15Field.SetQuiet(true);
    resv3Field.SetQuiet(true);
    spareField.SetQuiet(true);
}

void COutlineRecord::LoadFromItem(const COutlineItem& source)
{
    modField.LoadValue(static_cast<std::int32_t>(source.GetModifiedMask()));
    idField.LoadValue(static_cast<std::int32_t>(source.GetId()));
    createdField.LoadValue(source.GetCreateDate().GetValue());
    startField.LoadValue(source.GetStartDate().GetValue());
    dueField.LoadValue(source.GetDueDate().GetValue());
    completedField.LoadValue(source.GetCompletedDate().GetValue());
    percentField.LoadValue(static_cast<std::int32_t>(source.GetPercentComplete()));
    levelField.LoadValue(static_cast<std::int32_t>(source.GetLevel()));
    positionField.LoadValue(static_cast<std::int32_t>(source.GetPosition()));
    previousField.LoadValue(static_cast<std::int32_t>(source.GetPosHint()));
    linkField.LoadValue(static_cast<std::int32_t>(source.GetLink()));
    priorityField.LoadValue(static_cast<std::int32_t>(source.GetPriority()));
    // The flag travels in bit 0x80 of the type: type 2 on a next action parent is loaded as 0x82,
    // or 130. StoreToItem takes the two apart again, which works only while the type itself stays
    // below 0x80.
    typeField.LoadValue(static_cast<std::int32_t>(source.GetType() + (source.IsNextActionParent() ? 0x80 : 0)));
    resv2Field.LoadValue(static_cast<std::int32_t>(source.GetResv2()));
    resvField.LoadValue(source.GetResvDate().GetValue());
    // No item value stands behind the spare fields, and StoreToItem writes neither back. The fixed
    // 0 makes them equal in any two records loaded from items.
    spare15Field.LoadValue(std::int32_t{0});
    spareField.LoadValue(std::int32_t{0});
    customField.LoadValue(source.GetCustom1());
    resv3Field.LoadValue(static_cast<std::int32_t>(source.GetResv3()));
    contactField.BorrowValue(source.GetContact());
    keywordsField.BorrowValue(source.GetKeywords());
    textField.BorrowValue(source.GetText());
    notesField.BorrowValue(source.GetNote());
    categoryField.LoadValue(static_cast<std::int32_t>(source.GetCategory()));
    date = source.GetLastModified();
}

// Takes over just the dates, percentage and custom value, the kinds of value a roll-up can
// compute, and leaves the merged results in the other fields as they are.
void COutlineRecord::LoadRollupsFromItem(const COutlineItem& source)
{
    startField.SetValue(source.GetStartDate().GetValue());
    dueField.SetValue(source.GetDueDate().GetValue());
    completedField.SetValue(source.GetCompletedDate().GetValue());
    percentField.SetValue(static_cast<std::int32_t>(source.GetPercentComplete()));
    customField.SetValue(source.GetCustom1());
}

int COutlineRecord::StoreToItem()
{
    return StoreToItem(COleDateTime::GetCurrentTime());
}

// Returns 0 with or without an item, so the result does not tell a caller whether anything was
// written. Passing the time in lets a caller give many items the same stamp.
int COutlineRecord::StoreToItem(const COleDateTime& now)
{
    if (!item)
        return 0;
    // A record re-keyed during the merge carries its new id into the item; otherwise the item would
    // come back under its old id and be created again on the other side.
    auto recordId = static_cast<std::uint32_t>(idField.GetValue());
    if (item->GetId() != recordId)
        item->SetId(recordId);
    item->SetCreateDate(COleDateTime(createdField.GetValue()));
    item->SetStartDate(COleDateTime(startField.GetValue()));
    item->SetDueDate(COleDateTime(dueField.GetValue()));
    item->SetCompletedDate(COleDateTime(completedField.GetValue()));
    item->SetPercentComplete(percentField.GetValue());
    item->SetLevel(static_cast<std::uint32_t>(levelField.GetValue()));
    item->SetPosition(positionField.GetValue(), now);
    // The field holds the hint as a signed number, so 0x80000001 is kept as -2147483647; the cast
    // gives the same bits back.
    item->SetPosHint(static_cast<std::uint32_t>(previousField.GetValue()));
    // Text, note and link setters mark and stamp even an equal value; the mask is replaced and the
    // item stamped below anyway, so an equal value is left alone (each stamp reads the clock).
    if (item->GetLink() != static_cast<std::uint32_t>(linkField.GetValue()))
        item->SetLink(static_cast<std::uint32_t>(linkField.GetValue()));
    item->SetPriority(priorityField.GetValue());
    item->SetType(typeField.GetItemType());
    item->SetNextActionParent(typeField.IsNextActionParent());
    item->SetResv2(resv2Field.GetValue());
    item->SetResvDate(COleDateTime(resvField.GetValue()));
    item->SetCustom1(customField.GetValue());
    item->SetResv3(resv3Field.GetValue());
    item->SetContact(contactField.GetValue());
    item->SetKeywords(keywordsField.GetValue());
    if (item->GetText() != textField.GetValue())
        item->SetText(textField.GetValue());
    if (item->GetNote() != notesField.GetValue())
        item->SetNote(notesField.GetValue());
    item->SetCategory(categoryField.GetValue());
    // The stamp and the mask have to follow the setters above, or the marks and times that those
    // set themselves would remain in the item.
    item->SetLastModified(now);
    // The record's mask is 0 after the build; what is left in it are the bits of conflicts skipped in
    // this merge, which must stay marked so that the conflict is presented again.
    item->SetModifiedMask(GetModMask());
    // The constructor reads this flag into isNew, so the next record built from the item no longer
    // counts it as new.
    item->SetNewFlag(0);
    return 0;
}

void COutlineRecord::AttachItem(COutlineItem* target)
{
    AttachItem(target, COleDateTime::GetCurrentTime());
}

// Replaces the item pointer without freeing the former item, then writes every stored field at
// once, so the fields must have their final values by now. With a null target nothing is written.
void COutlineRecord::AttachItem(COutlineItem* target, const COleDateTime& now)
{
    item = target;
    StoreToItem(now);
}

void COutlineRecord::OnAdded(std::uint8_t side)
{
    CTarvikSyncApp& app = GetSyncApp();
    if (!app.IsLogging(2))
        return;
    app.WriteLogLine(FormatStringId(SyncStringId::itemAdded, GetItemText().c_str(), GetSideDescription(side).c_str()), 2);
}

void COutlineRecord::LogFieldChange(CSyncField& field, int side)
{
    CTarvikSyncApp& app = GetSyncApp();
    if (field.IsQuiet() || !app.IsLogging(2))
        return;
    app.WriteLogLine(FormatStringId(SyncStringId::fieldChanged, field.GetName().c_str(), GetItemText().c_str(), field.GetText().c_str(),
                                    GetSideDescription(side).c_str()),
                     2);
}

// The line names side 1 with the text of field and side 0 with that of otherField, so the
// arguments must come in that order.
void COutlineRecord::LogConflict(CSyncField& field, CSyncField& otherField)
{
    CTarvikSyncApp& app = GetSyncApp();
    if (field.IsQuiet() || !app.IsLogging(1))
        return;
    app.WriteLogLine(FormatStringId(SyncStringId::fieldChangedInBoth, field.GetName().c_str(), GetItemText().c_str(), GetSideDescription(1).c_str(),
                                    field.GetText().c_str(), GetSideDescription(0).c_str(),
                                    otherField.GetText().c_str()),
                     1);
}

// The answer is both input and output: anything but conflictAsk is a standing answer and is
// applied without a dialog.
bool COutlineRecord::ResolveConflict(CSyncField& field, CSyncField& otherField, int& answer)
{
    if (answer != conflictAsk || field.IsQuiet())
        return CSyncRecord::ResolveConflict(field, otherField, answer);

    // Values that a roll-up computes from the children are not worth a question: they are computed
    // again after the merge.
    COutlineTable* desktop = GetCurrentDesktopTable();
    COutlineTable* handheld = GetCurrentHandheldTable();
    bool rolledUp = false;
    switch (field.GetType()) {
    case 4:
    case 5:
    case 6:
        rolledUp = (desktop && desktop->IsRollupDates()) || (handheld && handheld->IsRollupDates());
        break;
    case 11:
        rolledUp = (desktop && desktop->IsRollupPercent()) || (handheld && handheld->IsRollupPercent());
        break;
    case 16:
        rolledUp = (desktop && desktop->IsRollupCustom()) || (handheld && handheld->IsRollupCustom());
        break;
    default:
        break;
    }
    // Only an item with children has computed values; a childless one holds its own, so its
    // conflict is still put to the user even with the roll-up switched on.
    if (rolledUp && item && handheld && handheld->ItemHasChildren(*item)) {
        // A local copy is passed so that the caller's answer stays conflictAsk and the next
        // conflict is still asked about.
        int skip = conflictSkip;
        return CSyncRecord::ResolveConflict(field, otherField, skip);
    }

    CConflictResolution dialog(*this, field, otherField);
    dialog.DoModal();
    // A timeout is only logged; the merge goes on with whatever answer the dialog holds.
    if (dialog.timedOut)
        GetSyncApp().LogMessageArg(SyncStringId::conflictUnanswered, GetItemText(), 1);
    int chosen = dialog.answer;
    bool resolved = CSyncRecord::ResolveConflict(field, otherField, chosen);
    // Handing the choice back makes later calls with the same answer variable take the early
    // return above, unless the choice is conflictAsk itself.
    if (dialog.useForAll)
        answer = dialog.answer;
    return resolved;
}
