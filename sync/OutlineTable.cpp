#include "OutlineTable.h"

#include "File.h"
#include "OutlineFileIo.h"
#include "StringTable.h"
#include "SyncApp.h"
#include "SyncStringIds.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes straight to an open descriptor; the writer collects its output in large pieces first.
class CDescriptorFile : public CFile {
public:
    explicit CDescriptorFile(int fd) : fd(fd) {}
    void Write(const void* data, std::size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::write(fd, bytes, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                throw CFileException(std::string(), "write failed");
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    int error = 0;  // the errno of a failed write

private:
    int fd;
};

COutlineRecord& AsOutlineRecord(CSyncRecord& record)
{
    return static_cast<COutlineRecord&>(record);
}

const COutlineRecord* AsOutlineRecord(const CSyncRecord* record)
{
    return dynamic_cast<const COutlineRecord*>(record);
}

}  // namespace

COutlineTable::COutlineTable(std::string description, int side) : CSyncTable(std::move(description), side) {}

COutlineTable::~COutlineTable()
{
    Clear();
}

bool COutlineTable::IsModified() const
{
    return outline.syncModified;
}

std::string COutlineTable::GetCategoryName(int index) const
{
    return outline.GetCategoryName(index);
}

bool COutlineTable::IsRollupDates() const
{
    return outline.rollupDates;
}

bool COutlineTable::IsRollupPercent() const
{
    return outline.rollupStatus;
}

bool COutlineTable::IsRollupCustom() const
{
    return outline.rollupCustom;
}

std::uint32_t COutlineTable::GetGeneration() const
{
    return outline.syncGeneration;
}

void COutlineTable::SetGeneration(std::uint32_t value)
{
    outline.syncGeneration = value;
}

void COutlineTable::GetDeletedIds(COutlineItemSet& ids) const
{
    outline.GetDeletedItemIds(ids);
}

COutlineRecord* COutlineTable::FindOutlineRecord(std::int32_t id) const
{
    return static_cast<COutlineRecord*>(FindRecord(id));
}

bool COutlineTable::ItemHasChildren(const COutlineItem& item) const
{
    auto it = std::find(outline.items.begin(), outline.items.end(), &item);
    if (it == outline.items.end())
        return false;
    return outline.items.HasChildren(static_cast<int>(it - outline.items.begin()));
}

int COutlineTable::ReadOutlineFile(const std::string& filePath)
{
    path = filePath;
    CTarvikSyncApp& app = GetSyncApp();
    app.LogMessageArg(SyncStringId::readingOutline, path, 3);
    std::string errorText;
    OutlineReadResult read = OutlineReadResult::failed;
    try {
        read = ReadOutlineFromFile(path, outline, errorText);
    } catch (const std::exception& e) {
        errorText = e.what();
    } catch (...) {
    }
    if (read == OutlineReadResult::notOpened)
        return -1;
    if (read == OutlineReadResult::failed) {
        app.LogMessageArg(SyncStringId::errorReadingOutline, path, 0);
        if (!errorText.empty())
            app.WriteLogLine(errorText, 0);
        return -1;
    }
    zoomItemId = static_cast<std::int32_t>(outline.GetZoomItemId());
    return 0;
}

int COutlineTable::SeparateSameIdNewItems(COutlineTable& desktop)
{
    auto isNew = [](const COutlineRecord& r) {
        return static_cast<std::uint32_t>(r.previousField.GetValue()) == COutlineRecord::posHintNew && r.GetItem() && !r.IsDeleted();
    };
    // The same item on both sides holds the same values in every field the merge compares; the
    // change mask, the id and the tree's own fields say nothing about which item it is.
    auto sameContent = [](const COutlineRecord& a, const COutlineRecord& b) {
        const CSyncFieldList mine = a.GetFields();
        const CSyncFieldList theirs = b.GetFields();
        for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
            const CSyncField* field = mine[i];
            if (field == &a.modField || field == &a.idField || field->IsSettled())
                continue;
            if (!field->Equals(*theirs[i]))
                return false;
        }
        return true;
    };

    std::vector<COutlineRecord*> colliding;
    for (auto& entry : records) {
        auto& mine = static_cast<COutlineRecord&>(*entry.second);
        const COutlineRecord* theirs = desktop.FindOutlineRecord(entry.first);
        if (theirs && isNew(mine) && isNew(*theirs) && !sameContent(mine, *theirs))
            colliding.push_back(&mine);
    }
    CTarvikSyncApp& app = GetSyncApp();
    for (COutlineRecord* record : colliding) {
        const std::int32_t oldId = record->GetId();
        // Above every id either outline holds or remembers, so neither side reads it as an old item.
        std::uint32_t fresh = std::max(outline.NewItemId(), desktop.outline.NewItemId());
        while (FindRecord(static_cast<std::int32_t>(fresh)) || desktop.FindRecord(static_cast<std::int32_t>(fresh)))
            ++fresh;
        const auto newId = static_cast<std::int32_t>(fresh);
        COutlineItem* item = record->GetItem();
        item->SetId(fresh);
        // The old id is the desktop's item now: remembered here, it would read as deleted on this side.
        outline.knownIds.erase(static_cast<std::uint32_t>(oldId));
        if (outline.collapsedIds.erase(static_cast<std::uint32_t>(oldId)))
            outline.collapsedIds.insert(fresh);
        if (zoomItemId == oldId)
            zoomItemId = newId;
        rekeyMap.try_emplace(oldId, newId);
        record->SetId(newId);
        const COutlineRecord* other = desktop.FindOutlineRecord(oldId);
        app.WriteLogLine(FormatString("The item '%s' on the %s and the item '%s' on the %s had the same id 0x%08x; "
                                      "the item on the %s now has the id 0x%08x.",
                                      other ? other->GetItemText().c_str() : "", desktop.GetDescription().c_str(),
                                      record->GetItemText().c_str(), GetDescription().c_str(),
                                      static_cast<unsigned>(oldId), GetDescription().c_str(),
                                      static_cast<unsigned>(newId)),
                         2);
    }
    if (!colliding.empty())
        RekeyRecords();
    return static_cast<int>(colliding.size());
}

int COutlineTable::BuildRecords()
{
    // Entered in id order, so each record goes in at the end of the map instead of after a search.
    // An id used twice stops the build at the second item that has it, in the outline's order.
    struct Entry {
        std::int32_t id;
        std::size_t index;
    };
    const auto count = static_cast<std::size_t>(outline.GetItemCount());
    std::vector<Entry> order;
    order.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        order.push_back({static_cast<std::int32_t>(outline.GetItem(static_cast<int>(i))->GetId()), i});
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.index < b.index; });
    std::size_t twice = count;
    for (std::size_t k = 1; k < order.size(); ++k)
        if (order[k].id == order[k - 1].id)
            twice = std::min(twice, order[k].index);
    if (twice < count) {
        const COutlineItem* item = outline.GetItem(static_cast<int>(twice));
        throw CSyncError(FormatString("Error reading item '%s' of '%s': its id 0x%08x is used twice.",
                                      item->GetText().c_str(), path.c_str(), static_cast<unsigned>(item->GetId())));
    }
    // Room for the deleted records and the items the other side adds, so the index is not grown step by step.
    index.Reserve(std::max(count, outline.knownIds.size()) + count / 16 + 16);
    for (const Entry& entry : order)
        AddRecord(std::make_unique<COutlineRecord>(outline.GetItem(static_cast<int>(entry.index))));
    for (std::uint32_t id : outline.knownIds) {
        auto key = static_cast<std::int32_t>(id);
        if (FindRecord(key))
            continue;
        auto record = std::make_unique<COutlineRecord>();
        record->SetId(key);
        record->SetFieldsDirty(false);
        record->SetDeleted(true);
        AddRecord(std::move(record));
    }
    return 0;
}

int COutlineTable::WriteDeletedRecord(CSyncRecord& record)
{
    // Taken out of the outline after the pass, all in one sweep of the item vector.
    if (COutlineItem* item = AsOutlineRecord(record).GetItem())
        itemsToRemove.insert(item);
    return 0;
}

void COutlineTable::RemoveDeletedItems()
{
    if (itemsToRemove.empty())
        return;
    for (std::unique_ptr<COutlineItem>& item :
         outline.items.TakeItemsIf([&](COutlineItem* item) { return itemsToRemove.count(item) != 0; }))
        removedItems.push_back(std::move(item));
    itemsToRemove.clear();
}

int COutlineTable::WriteChangedRecord(CSyncRecord& record)
{
    return AsOutlineRecord(record).StoreToItem(Now());
}

std::unique_ptr<CSyncRecord> COutlineTable::CreateRecord(const CSyncRecord* source, const CSyncTable& sourceTable)
{
    auto record = std::make_unique<COutlineRecord>();
    const COutlineRecord* from = AsOutlineRecord(source);
    if (!from)
        return record;
    record->CopyFieldsFrom(*from);

    // Beside the item that comes just before it in the other outline's id order, when this outline has
    // that item; else at the position it has there.
    const auto* sourceOutlineTable = dynamic_cast<const COutlineTable*>(&sourceTable);
    int insertPosition = sourceOutlineTable ? sourceOutlineTable->GetCurrentPosition(*from)
                                            : from->positionField.GetValue();
    const CSyncTable::RecordMap& sourceRecords = sourceTable.GetRecords();
    auto it = sourceRecords.lower_bound(from->GetId());
    if (it != sourceRecords.begin()) {
        --it;
        if (const COutlineRecord* neighbour = FindOutlineRecord(it->second->GetId()))
            insertPosition = GetCurrentPosition(*neighbour) + 1;
    }
    insertPosition = std::max(insertPosition, 0);

    // The item goes to the end of the vector: its place is its Position, which the tree merge settles
    // and the save sorts by; inserting it in the middle would renumber (and re-stamp) every item after it.
    COutlineItem* item = AppendNewItem(static_cast<std::uint32_t>(from->GetId()));
    if (static_cast<std::int32_t>(item->GetId()) != record->GetId())
        record->SetId(static_cast<std::int32_t>(item->GetId()));
    ShiftPositions(insertPosition);
    record->positionField.SetValue(insertPosition);
    record->AttachItem(item, Now());
    record->positionSlot = -2 - static_cast<std::int32_t>(createdPositions.Insert(insertPosition));
    createdRecords.push_back(record.get());
    return record;
}

const COleDateTime& COutlineTable::Now()
{
    if (!nowTaken) {
        now = COleDateTime::GetCurrentTime();
        nowTaken = true;
    }
    return now;
}

COutlineItem* COutlineTable::AppendNewItem(std::uint32_t id)
{
    // What COutline::InsertNewItem does at the end, with the ids kept in a set so that many new items
    // cost no scan of the outline each. The record stores every field into the item, so it needs none
    // of a new item's defaults.
    if (itemIds.IsEmpty()) {
        itemIds.Reserve(outline.items.size() + outline.items.size() / 4);
        for (const COutlineItem* existing : outline.items)
            itemIds.Insert(static_cast<std::int32_t>(existing->GetId()));
    }
    if (id == 0 || itemIds.Contains(static_cast<std::int32_t>(id)))
        id = outline.NewItemId();
    itemIds.Insert(static_cast<std::int32_t>(id));
    auto owned = std::make_unique<COutlineItem>();
    owned->SetId(id);
    COutlineItem* item = owned.get();
    outline.AppendItem(std::move(owned));
    return item;
}

int COutlineTable::ShiftBefore(std::size_t index) const
{
    // The amount added to trackedRecords[index]: the prefix sum of the tree up to it.
    int sum = 0;
    for (std::size_t i = index + 1; i > 0; i -= i & (~i + 1))
        sum += shiftTree[i];
    return sum;
}

int COutlineTable::FirstShiftedIndex(int insertPosition) const
{
    // The current positions rise along trackedRecords, so the first at or above the insert position
    // is found by halving.
    std::size_t low = 0;
    std::size_t high = trackedRecords.size();
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (trackedPositions[middle] + ShiftBefore(middle) >= insertPosition)
            high = middle;
        else
            low = middle + 1;
    }
    return static_cast<int>(low);
}

void COutlineTable::ShiftPositions(int insertPosition)
{
    if (!positionsTracked) {
        positionsTracked = true;
        trackedRecords.reserve(records.size());
        for (auto& entry : records)
            trackedRecords.push_back(static_cast<COutlineRecord*>(entry.second.get()));
        // Records of one Position keep their id order, as they move together.
        SortByPosition(trackedRecords);
        trackedPositions.reserve(trackedRecords.size());
        for (std::size_t i = 0; i < trackedRecords.size(); ++i) {
            trackedPositions.push_back(trackedRecords[i]->positionField.GetValue());
            trackedRecords[i]->positionSlot = static_cast<std::int32_t>(i);
        }
        shiftTree.assign(trackedRecords.size() + 1, 0);
    }
    // Every tracked record from the first at or above the insert position on moves up by one.
    for (std::size_t i = static_cast<std::size_t>(FirstShiftedIndex(insertPosition)) + 1; i < shiftTree.size();
         i += i & (~i + 1))
        ++shiftTree[i];
}

int COutlineTable::GetCurrentPosition(const COutlineRecord& record) const
{
    if (record.positionSlot <= -2)
        return createdPositions.Get(static_cast<std::size_t>(-2 - record.positionSlot));
    if (record.positionSlot >= 0)
        return trackedPositions[static_cast<std::size_t>(record.positionSlot)] +
               ShiftBefore(static_cast<std::size_t>(record.positionSlot));
    return record.positionField.GetValue();
}

void COutlineTable::FlushPositions()
{
    for (std::size_t i = 0; i < trackedRecords.size(); ++i) {
        int position = trackedPositions[i] + ShiftBefore(i);
        if (trackedRecords[i]->positionField.GetValue() != position)
            trackedRecords[i]->positionField.SetValue(position);
        trackedRecords[i]->positionSlot = -1;
    }
    for (std::size_t i = 0; i < createdRecords.size(); ++i) {
        const int position = createdPositions.Get(i);
        if (createdRecords[i]->positionField.GetValue() != position)
            createdRecords[i]->positionField.SetValue(position);
        createdRecords[i]->positionSlot = -1;
    }
    positionsTracked = false;
    trackedRecords.clear();
    trackedPositions.clear();
    shiftTree.clear();
    createdRecords.clear();
    createdPositions.Clear();
}

int COutlineTable::MergeRecordsWith(CSyncTable& other)
{
    int result = CSyncTable::MergeRecordsWith(other);
    FlushPositions();
    if (auto* otherTable = dynamic_cast<COutlineTable*>(&other))
        otherTable->FlushPositions();
    return result;
}

int COutlineTable::WriteChanges()
{
    int result = CSyncTable::WriteChanges();
    RemoveDeletedItems();

    // The roll-ups and the zoom index read the tree from the item order, so put the items in their
    // merged order first.
    outline.items.StableSortByKey([](const COutlineItem& item) { return item.GetPosition(); });

    if (!noRollupRecompute) {
        rollupsRecomputed = outline.RollUpAll();
        // The other side copies the new roll-up values from these records (CopyRollupsFrom); nothing
        // else reads them after the write, so the other fields are not loaded again.
        if (rollupsRecomputed) {
            for (auto& entry : records) {
                COutlineRecord& r = AsOutlineRecord(*entry.second);
                if (r.GetItem() && !r.IsPendingDelete() && !r.IsDeleted())
                    r.LoadRollupsFromItem(*r.GetItem());
            }
        }
    }

    // The items' ids, as SetKnownItemIdsFromItems makes them.
    outline.knownIds.AssignItemIds(outline.items);
    outline.syncModified = false;
    outline.ResetLinkSyncState();
    outline.zoomItem = zoomItemId != 0 ? outline.items.FindIndexById(static_cast<std::uint32_t>(zoomItemId)) : -1;

    int saved = SaveOutlineFile();
    return saved != 0 ? saved : result;
}

std::string COutlineTable::TemporaryName(const std::string& target, int n)
{
    // The dot must be in the file name itself; a dot in a folder name is not an extension.
    std::size_t slash = target.rfind('/');
    std::size_t dot = target.rfind('.');
    std::string base = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? target
                                                                                                 : target.substr(0, dot);
    return FormatString("%s(%04d).sync%s", base.c_str(), n, ".OTL");
}

std::string COutlineTable::TracePath(const std::string& desktopPath)
{
    std::size_t slash = desktopPath.rfind('/');
    if (slash == std::string::npos)
        return "SyncTrace of " + desktopPath + ".txt";
    return desktopPath.substr(0, slash + 1) + "SyncTrace of " + desktopPath.substr(slash + 1) + ".txt";
}

int COutlineTable::SaveOutlineFile()
{
    CTarvikSyncApp& app = GetSyncApp();
    if (path.empty()) {
        // No file was named: nothing to write beside, and never a file in whatever folder is current.
        app.WriteLogLine(FormatStringId(SyncStringId::cannotOpenForWriting, path.c_str(), static_cast<unsigned>(ENOENT)), 0);
        return ENOENT;
    }
    // An outline reached through a symbolic link is rewritten where the link leads, and the link stays a
    // link: renamed over, it would become a plain file and the file it named would never be synced again.
    std::string real;
    errno = 0;
    try {
        real = FollowLinks(path);
    } catch (const CFileException&) {
        const int error = errno ? errno : ELOOP;
        app.WriteLogLine(FormatStringId(SyncStringId::cannotOpenForWriting, path.c_str(), static_cast<unsigned>(error)), 0);
        return error;
    }
    // A new numbered file beside it, created exclusively so that nothing already there (or a link
    // planted under that name) is written through.
    mode_t mode = 0666;
    struct stat targetStat {};
    if (::stat(real.c_str(), &targetStat) == 0)
        mode = targetStat.st_mode & 07777;
    std::string temporary;
    int fd = -1;
    int error = 0;
    for (int n = 1; n < 1000000; ++n) {
        temporary = TemporaryName(real, n);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = errno ? errno : EEXIST;
        app.WriteLogLine(FormatStringId(SyncStringId::cannotOpenForWriting, path.c_str(), static_cast<unsigned>(error)), 0);
        return error;
    }
    if (targetStat.st_mode != 0)
        ::fchmod(fd, mode);  // the umask must not narrow the mode of an existing outline

    // The bytes go out as the writer makes them: a copy of the whole file would only cost memory.
    CDescriptorFile file(fd);
    try {
        WriteOutlineFile(outline, file);
    } catch (const CFileException&) {
        error = file.error ? file.error : EIO;
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        app.WriteLogLine(FormatStringId(SyncStringId::cannotOpenForWriting, path.c_str(), static_cast<unsigned>(error)), 0);
        return error;
    }
    // The rename replaces the old file in one step; until it succeeds the old file stays as it was.
    if (::rename(temporary.c_str(), real.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        app.WriteLogLine(FormatStringId(SyncStringId::cannotRename, path.c_str(), static_cast<unsigned>(error)), 0);
        return -1;
    }
    return 0;
}

void COutlineTable::CopyRollupsFrom(const COutlineTable& desktop)
{
    for (auto& entry : records) {
        COutlineRecord& r = AsOutlineRecord(*entry.second);
        const COutlineRecord* d = desktop.FindOutlineRecord(r.GetId());
        if (!d)
            continue;
        if (IsRollupPercent() && !r.percentField.Equals(d->percentField))
            r.percentField.SetValue(d->percentField.GetValue());
        if (IsRollupDates()) {
            if (!r.startField.Equals(d->startField))
                r.startField.SetValue(d->startField.GetValue());
            if (!r.dueField.Equals(d->dueField))
                r.dueField.SetValue(d->dueField.GetValue());
            if (!r.completedField.Equals(d->completedField))
                r.completedField.SetValue(d->completedField.GetValue());
        }
        if (IsRollupCustom() && !r.customField.Equals(d->customField))
            r.customField.SetValue(d->customField.GetValue());
    }
}

int COutlineTable::CopyOutlineFrom(COutlineTable& other)
{
    Clear();  // first: the records read their items' texts
    outline.RemoveAllItems();
    itemIds = CIdSet();
    outline.items.SetCategories(other.outline.items.GetCategories());

    // The other outline's live records in position order; records sharing a position keep their id order.
    std::vector<const COutlineRecord*> order;
    for (const auto& entry : other.GetRecords())
        if (!entry.second->IsDeleted())
            order.push_back(&static_cast<const COutlineRecord&>(*entry.second));
    SortByPosition(order);
    for (const COutlineRecord* source : order) {
        auto record = std::make_unique<COutlineRecord>();
        record->CopyFieldsFrom(*source);
        COutlineItem* item = AppendNewItem(static_cast<std::uint32_t>(source->GetId()));
        if (static_cast<std::int32_t>(item->GetId()) != record->GetId())
            record->SetId(static_cast<std::int32_t>(item->GetId()));
        record->AttachItem(item, Now());
        record->SetAdded(true);
        if (AddRecord(std::move(record)))
            throw CSyncError(FormatString("Error copying item '%s': its id is used twice.", item->GetText().c_str()));
    }

    COutline& from = other.outline;
    outline.outlineCategory = from.outlineCategory;
    outline.categoryIndex = from.categoryIndex;
    outline.categoryModified = false;
    from.categoryModified = false;
    outline.colorSets.Assign(from.colorSets);
    outline.colorBy = from.colorBy;
    outline.colorCompleted = from.colorCompleted;
    outline.completedColor = from.completedColor;
    outline.textColorsModified = false;
    from.textColorsModified = false;
    outline.rollupStatus = other.IsRollupPercent();
    outline.rollupDates = other.IsRollupDates();
    outline.rollupStatusModified = outline.rollupDatesModified = false;
    from.rollupStatusModified = from.rollupDatesModified = false;
    outline.customLabel = from.customLabel;
    outline.customLabelModified = false;
    from.customLabelModified = false;
    OutlineRollupCustom custom = from.GetRollupCustom();
    custom.modified = 0;
    outline.SetRollupCustom(custom);
    from.SetRollupCustom(custom);
    // The active filter is kept by name; its index in the old list means nothing in the new one.
    std::string activeName;
    if (const CItemFilter* active = outline.GetActiveFilter())
        activeName = active->name;
    outline.filters = from.filters;
    outline.activeFilter = -1;
    if (!activeName.empty())
        outline.SelectFilterByName(activeName);
    outline.outlineId = from.outlineId;

    std::uint32_t generation = std::max(GetGeneration(), other.GetGeneration()) + 1;
    SetGeneration(generation);
    other.SetGeneration(generation);

    noRollupRecompute = true;
    return WriteChanges();
}
