#include "OutlineRecord.h"

#include "ConflictResolution.h"
#include "OutlineItem.h"
#include "OutlineTable.h"
#include "StringTable.h"
#include "SyncApp.h"
#include "SyncStringIds.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// Fixed-size slots cut from blocks, with a free list. The first blocks are small and come from the heap;
// a large merge goes on in blocks of huge pages, as touching fresh memory a small page at a time costs
// more than building the records. The blocks are given back when the last record goes, so a finished
// merge keeps no memory.
class CRecordPool {
public:
    void* Allocate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (freeList) {
            Slot* slot = freeList;
            freeList = slot->next;
            ++live;
            return slot;
        }
        if (blocks.empty() || usedInBlock == blocks.back().count) {
            blocks.push_back(blocks.size() < smallBlocks ? Block::FromHeap(smallBlockSlots) : Block::Mapped());
            usedInBlock = 0;
        }
        ++live;
        return &blocks.back().slots[usedInBlock++];
    }
    void Release(void* memory)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto* slot = static_cast<Slot*>(memory);
        slot->next = freeList;
        freeList = slot;
        if (--live == 0) {
            blocks.clear();
            freeList = nullptr;
            usedInBlock = 0;
        }
    }

private:
    union Slot {
        Slot* next;
        alignas(COutlineRecord) std::byte bytes[sizeof(COutlineRecord)];
    };
    static constexpr std::size_t smallBlocks = 8;
    static constexpr std::size_t smallBlockSlots = 64;
    static constexpr std::size_t hugePage = 2 * 1024 * 1024;

    // Slots left unset: each record sets its own.
    struct Block {
        Slot* slots = nullptr;
        std::size_t count = 0;
        void* mapping = nullptr;  // else the slots came from the heap
        Block() = default;
        Block(Block&& other) noexcept
            : slots(std::exchange(other.slots, nullptr)), count(other.count), mapping(std::exchange(other.mapping, nullptr))
        {
        }
        Block& operator=(Block&&) = delete;
        ~Block()
        {
            if (mapping)
                ::munmap(mapping, hugePage);
            else
                delete[] slots;
        }
        static Block FromHeap(std::size_t count)
        {
            Block block;
            block.slots = new Slot[count];
            block.count = count;
            return block;
        }
        static Block Mapped()
        {
            // Twice the size, cut down to one huge page on a huge-page boundary.
            void* wide = ::mmap(nullptr, 2 * hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (wide == MAP_FAILED)
                throw std::bad_alloc();
            auto start = reinterpret_cast<std::uintptr_t>(wide);
            std::uintptr_t aligned = (start + hugePage - 1) & ~static_cast<std::uintptr_t>(hugePage - 1);
            if (aligned > start)
                ::munmap(wide, aligned - start);
            if (std::uintptr_t end = start + 2 * hugePage; end > aligned + hugePage)
                ::munmap(reinterpret_cast<void*>(aligned + hugePage), end - (aligned + hugePage));
            ::madvise(reinterpret_cast<void*>(aligned), hugePage, MADV_HUGEPAGE);  // a hint; small pages work too
            Block block;
            block.mapping = reinterpret_cast<void*>(aligned);
            block.slots = static_cast<Slot*>(block.mapping);
            block.count = hugePage / sizeof(Slot);
            return block;
        }
    };

    std::mutex mutex;
    std::vector<Block> blocks;
    Slot* freeList = nullptr;
    std::size_t usedInBlock = 0;
    std::size_t live = 0;
};

CRecordPool& RecordPool()
{
    // Never destroyed: a record freed late in the process's exit still finds its pool.
    static CRecordPool* pool = new CRecordPool;
    return *pool;
}

}  // namespace

void* COutlineRecord::operator new(std::size_t size)
{
    // A class derived from the record, larger than a slot, takes the general allocator.
    if (size != sizeof(COutlineRecord))
        return ::operator new(size);
    return RecordPool().Allocate();
}

void COutlineRecord::operator delete(void* memory, std::size_t size) noexcept
{
    if (!memory)
        return;
    if (size != sizeof(COutlineRecord)) {
        ::operator delete(memory);
        return;
    }
    RecordPool().Release(memory);
}

COutlineRecord::COutlineRecord()
{
    RegisterFields();
}

COutlineRecord::COutlineRecord(COutlineItem* source) : isNew(source && source->GetNewFlag() != 0), item(source)
{
    RegisterFields();
    if (!item)
        return;
    SetDeleted(item->GetDeletedFlag() != 0);
    LoadFromItem(*item);
    SetFieldsDirty(false);
    ApplyModMask();
}

void COutlineRecord::RegisterFields()
{
    // The same distances in every record: worked out once, from the first.
    static const std::array<std::uint16_t, fieldCount> table = [this] {
        const CSyncField* ordered[fieldCount] = {
            &modField,       &idField,        &createdField,   &startField,     &dueField,       &completedField,
            &positionField,  &previousField,  &linkField,      &levelField,     &percentField,   &priorityField,
            &typeField,      &resvField,      &resv2Field,     &spare15Field,   &customField,    &resv3Field,
            &contactField,   &keywordsField,  &textField,      &notesField,     &spareFields[0], &spareFields[1],
            &spareFields[2], &spareFields[3], &spareFields[4], &spareFields[5], &spareFields[6], &spareFields[7],
            &spareFields[8], &categoryField,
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
    resvField.SetQuiet(true);
    resv2Field.SetQuiet(true);
    spare15Field.SetQuiet(true);
    resv3Field.SetQuiet(true);
    for (CSyncNumericField& f : spareFields)
        f.SetQuiet(true);
}

void COutlineRecord::LoadFromItem(const COutlineItem& source)
{
    modField.SetValue(static_cast<std::int32_t>(source.GetModifiedMask()));
    idField.SetValue(static_cast<std::int32_t>(source.GetId()));
    createdField.SetValue(source.GetCreateDate().GetValue());
    startField.SetValue(source.GetStartDate().GetValue());
    dueField.SetValue(source.GetDueDate().GetValue());
    completedField.SetValue(source.GetCompletedDate().GetValue());
    percentField.SetValue(static_cast<std::int32_t>(source.GetPercentComplete()));
    levelField.SetValue(static_cast<std::int32_t>(source.GetLevel()));
    positionField.SetValue(static_cast<std::int32_t>(source.GetPosition()));
    previousField.SetValue(static_cast<std::int32_t>(source.GetPosHint()));
    linkField.SetValue(static_cast<std::int32_t>(source.GetLink()));
    priorityField.SetValue(static_cast<std::int32_t>(source.GetPriority()));
    typeField.SetValue(static_cast<std::int32_t>(source.GetType() + (source.IsNextActionParent() ? 0x80 : 0)));
    resv2Field.SetValue(static_cast<std::int32_t>(source.GetResv2()));
    resvField.SetValue(source.GetResvDate().GetValue());
    spare15Field.SetValue(std::int32_t{0});
    for (CSyncNumericField& f : spareFields)
        f.SetValue(std::int32_t{0});
    customField.SetValue(source.GetCustom1());
    resv3Field.SetValue(static_cast<std::int32_t>(source.GetResv3()));
    contactField.SetValue(source.GetContact());
    keywordsField.SetValue(source.GetKeywords());
    textField.SetValue(source.GetText());
    notesField.SetValue(source.GetNote());
    categoryField.SetValue(static_cast<std::int32_t>(source.GetCategory()));
    date = source.GetLastModified();
}

int COutlineRecord::StoreToItem()
{
    return StoreToItem(COleDateTime::GetCurrentTime());
}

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
    item->SetLastModified(now);
    // The record's mask is 0 after the build; what is left in it are the bits of conflicts skipped in
    // this merge, which must stay marked so that the conflict is presented again.
    item->SetModifiedMask(GetModMask());
    item->SetNewFlag(0);
    return 0;
}

void COutlineRecord::AttachItem(COutlineItem* target)
{
    AttachItem(target, COleDateTime::GetCurrentTime());
}

void COutlineRecord::AttachItem(COutlineItem* target, const COleDateTime& now)
{
    item = target;
    StoreToItem(now);
}

void COutlineRecord::OnAdded(std::uint8_t side)
{
    CTarvikSyncApp& app = GetSyncApp();
    app.WriteLogLine(FormatStringId(SyncStringId::itemAdded, GetItemText().c_str(), GetSideDescription(side).c_str()), 2);
}

void COutlineRecord::LogFieldChange(CSyncField& field, int side)
{
    if (field.IsQuiet())
        return;
    CTarvikSyncApp& app = GetSyncApp();
    app.WriteLogLine(FormatStringId(SyncStringId::fieldChanged, field.GetName().c_str(), GetItemText().c_str(), field.GetText().c_str(),
                                    GetSideDescription(side).c_str()),
                     2);
}

void COutlineRecord::LogConflict(CSyncField& field, CSyncField& otherField)
{
    if (field.IsQuiet())
        return;
    CTarvikSyncApp& app = GetSyncApp();
    app.WriteLogLine(FormatStringId(SyncStringId::fieldChangedInBoth, field.GetName().c_str(), GetItemText().c_str(), GetSideDescription(1).c_str(),
                                    field.GetText().c_str(), GetSideDescription(0).c_str(),
                                    otherField.GetText().c_str()),
                     1);
}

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
    if (rolledUp && item && handheld && handheld->ItemHasChildren(*item)) {
        int skip = conflictSkip;
        return CSyncRecord::ResolveConflict(field, otherField, skip);
    }

    CConflictResolution dialog(*this, field, otherField);
    dialog.DoModal();
    if (dialog.timedOut)
        GetSyncApp().LogMessageArg(SyncStringId::conflictUnanswered, GetItemText(), 1);
    int chosen = dialog.answer;
    bool resolved = CSyncRecord::ResolveConflict(field, otherField, chosen);
    if (dialog.useForAll)
        answer = dialog.answer;
    return resolved;
}
