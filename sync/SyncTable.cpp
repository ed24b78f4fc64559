/*
 * Merges two tables of records by id and, in a separate pass, hands records to the handler their
 * state calls for. The map owns a record and the index points to it, so both have to change
 * together. A record created in the opposite table may get a new id; its source record takes that
 * id at once, but keeps its old map key until RekeyRecords runs after the loop.
 */
#include "SyncTable.h"

#include "StringTable.h"

#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

CSyncTable::CSyncTable(std::string description, int side) : side(side), description(std::move(description)) {}

CSyncTable::~CSyncTable() = default;

// Null comes back when the record was entered, and also for null input, so callers can take a
// non-null result to mean a duplicate id.
std::unique_ptr<CSyncRecord> CSyncTable::AddRecord(std::unique_ptr<CSyncRecord> record)
{
    if (!record)
        return nullptr;
    std::int32_t id = record->GetId();
    // Records built in id order go in at the end without a search.
    RecordMap::iterator it;
    if (records.empty() || std::prev(records.end())->first < id) {
        it = records.emplace_hint(records.end(), id, nullptr);
    } else {
        bool inserted = false;
        // The entry is made with an empty pointer first, so a duplicate id leaves record untouched
        // and it can be handed back.
        std::tie(it, inserted) = records.try_emplace(id);
        if (!inserted)
            return record;
    }
    it->second = std::move(record);
    index.Insert(id, it->second.get());
    return nullptr;
}

CSyncRecord* CSyncTable::FindRecord(std::int32_t id) const
{
    return index.Find(id);
}

int CSyncTable::WriteChanges()
{
    int result = 0;
    for (auto& entry : records) {
        CSyncRecord& record = *entry.second;
        // The order of the tests decides when several states hold: an archived record goes only to
        // the archive handler, even if it was also added or changed. A deleted record with none of
        // the first three states gets no handler.
        if (record.IsArchived())
            result = WriteArchivedRecord(record);
        else if (record.IsAdded())
            result = WriteAddedRecord(record);
        else if (record.IsPendingDelete())
            result = WriteDeletedRecord(record);
        else if (!record.IsDeleted() && record.HasDirtyField())
            result = WriteChangedRecord(record);
    }
    return result;
}

int CSyncTable::MergeRecordsWith(CSyncTable& other)
{
    MergeRecordRange(other);
    // Has to come before AddMissingFrom, which looks records up by id: if record 5 was created as
    // 9 in the other table, a lookup of 9 here would still miss and the item would be created
    // twice.
    RekeyRecords();
    AddMissingFrom(other, true);
    return 0;
}

void CSyncTable::AddMissingFrom(CSyncTable& other, bool rekey)
{
    AddMissingRange(other, rekey);
}

void CSyncTable::MergeRecordRange(CSyncTable& other)
{
    for (auto& entry : records) {
        CSyncRecord& record = *entry.second;
        std::int32_t id = record.GetId();
        if (CSyncRecord* counterpart = other.FindRecord(id)) {
            record.MergeRecord(*counterpart);
            continue;
        }
        // Deleted here and absent there leaves nothing to pass on. Archived records still go
        // across, though IsDeleted can be true for them.
        if (record.IsDeleted() && !record.IsArchived())
            continue;
        std::unique_ptr<CSyncRecord> created = other.CreateRecord(&record, *this);
        CSyncRecord* added = created.get();
        std::int32_t newId = created->GetId();
        if (other.AddRecord(std::move(created)))
            throw CSyncError(FormatString("Error adding item '%s': the id 0x%08x is already in use.",
                                          record.GetItemText().c_str(), static_cast<unsigned>(newId)));
        if (newId != id) {
            rekeyMap.try_emplace(id, newId);
            record.SetId(newId);
        }
        added->OnAdded(static_cast<std::uint8_t>(other.side));
    }
}

void CSyncTable::AddMissingRange(CSyncTable& other, bool rekey)
{
    for (auto& entry : other.records) {
        CSyncRecord& record = *entry.second;
        if (record.IsPendingDelete() || record.IsDeleted())
            continue;
        std::int32_t id = record.GetId();
        if (FindRecord(id))
            continue;
        std::unique_ptr<CSyncRecord> created = CreateRecord(&record, other);
        CSyncRecord* added = created.get();
        std::int32_t newId = created->GetId();
        if (AddRecord(std::move(created)))
            throw CSyncError(FormatString("Error adding item '%s': the id 0x%08x is already in use.",
                                          record.GetItemText().c_str(), static_cast<unsigned>(newId)));
        if (rekey && newId != id) {
            // Noted in the other table, because it is that table's record that takes the id given
            // here.
            other.rekeyMap.try_emplace(id, newId);
            record.SetId(newId);
        }
        added->OnAdded(static_cast<std::uint8_t>(side));
    }
    if (rekey)
        other.RekeyRecords();
}

void CSyncTable::RekeyRecords()
{
    // Take every re-keyed record out first, so that a chain of re-keys (5 -> 9, 9 -> 12) does not look
    // like a collision.
    std::vector<std::pair<std::int32_t, std::unique_ptr<CSyncRecord>>> moving;
    for (const auto& [oldId, newId] : rekeyMap) {
        (void)newId;
        auto it = records.find(oldId);
        // rekeyMap is not emptied, so a later call meets old pairs again. After 5 -> 9 and 9 ->
        // 12, key 9 holds a record whose own id is 9, and that one has to stay.
        if (it == records.end() || it->second->GetId() == oldId)
            continue;
        moving.emplace_back(oldId, std::move(it->second));
        records.erase(it);
        index.Erase(oldId);
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
        CSyncRecord& record = *moving[i].second;
        std::int32_t newId = record.GetId();
        if (!records.count(newId)) {
            // Indexed first, since the next line moves the pointer out of moving[i].
            index.Insert(newId, moving[i].second.get());
            records.emplace(newId, std::move(moving[i].second));
            continue;
        }
        std::int32_t oldId = moving[i].first;
        std::string message = FormatString("Error changing the id of item '%s' from 0x%08x to 0x%08x: the new id is "
                                           "already in use.",
                                           record.GetItemText().c_str(), static_cast<unsigned>(oldId),
                                           static_cast<unsigned>(newId));
        // Put the records that are still out back under their old ids, so the table loses none.
        for (std::size_t j = i; j < moving.size(); ++j) {
            index.Insert(moving[j].first, moving[j].second.get());
            records.emplace(moving[j].first, std::move(moving[j].second));
        }
        throw CSyncError(message);
    }
}
