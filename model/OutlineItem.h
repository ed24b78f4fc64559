#pragma once
// One entry of an outline: a line of the tree with its text, note and task properties, plus what
// synchronisation needs (permanent id, new and deleted flags, previous-item hint and the mask of fields
// changed since the last synchronisation). The item holds no tree pointers; its list (COutlineItems)
// gives it its place through the level and position fields.

#include "OleDate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CCategoryList;
class COutline;
class COutlineItems;
class COutlineItemSet;
class CXmlWriter;

// Bit numbers of the modified-field mask. The synchronisation library's item record and the CSV
// reader's column table use the same numbers.
enum ItemField : int {
    kFieldMod = 0,  // the mask itself; never set by an item
    kFieldId = 1,
    kFieldCreated = 2,
    kFieldStart = 3,
    kFieldDue = 4,
    kFieldCompleted = 5,
    kFieldPosition = 6,
    kFieldPrevious = 7,
    kFieldLink = 8,
    kFieldLevel = 9,
    kFieldPercent = 10,
    kFieldPriority = 11,
    kFieldType = 12,  // the type and the next-action-parent flag
    kFieldResv = 13,
    kFieldResv2 = 14,
    kFieldCustom = 16,
    kFieldResv3 = 17,
    kFieldContact = 18,
    kFieldKeywords = 19,
    kFieldText = 20,
    kFieldNotes = 21,
    kFieldCategory = 31,
};

constexpr std::uint32_t FieldBit(int field) { return std::uint32_t{1} << field; }

// Item types.
enum ItemType : int { kItemSimple = 0, kItemTodo = 1, kItemTask = 2 };

// Link value: the top byte is the kind, the low 24 bits the linked record's or outline's id.
enum LinkKind : int { kLinkTodo = 0, kLinkOutline = 1, kLinkEvent = 2 };
constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;
// A to-do link that the next synchronisation still has to create.
constexpr std::uint32_t kPendingTodoLink = 0x00FFFFFEu;
constexpr std::uint32_t MakeLink(int kind, std::uint32_t id) { return (std::uint32_t(kind) << 24) | (id & 0xFFFFFFu); }
constexpr int GetLinkKind(std::uint32_t link) { return int(link >> 24); }
constexpr std::uint32_t GetLinkId(std::uint32_t link) { return link & 0xFFFFFFu; }

// Previous-item hints.
constexpr std::uint32_t kPosHintFirst = 0x80000000u;  // the item was the first one
constexpr std::uint32_t kPosHintNew = 0x80000001u;    // created since the last synchronisation

// Levels at or above this are stored as 0.
constexpr std::uint32_t kMaxLevels = 30;

// An item id that, once its item has been in a list, counts every change of its value (by setter,
// archive, file or copy assignment) in one process-wide counter. A list's id index (COutlineItems)
// compares the counter with the one it last saw: an id changed behind its back makes it rebuild rather
// than answer wrongly. Ids given to items before they join a list (new items, copies) count nothing, so
// one outline's new items leave another outline's index alone.
class CItemIdField {
public:
    static std::uint64_t ChangeCount() { return changes.load(std::memory_order_relaxed); }

    CItemIdField() = default;
    // A copy is a new item, in no list yet.
    CItemIdField(const CItemIdField& other) : value(other.value) {}
    CItemIdField& operator=(const CItemIdField& other) { return *this = other.value; }
    CItemIdField& operator=(std::uint32_t id)
    {
        if (id != value) {
            value = id;
            if (listed)
                changes.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    operator std::uint32_t() const { return value; }
    void MarkListed() { listed = true; }

private:
    static inline std::atomic<std::uint64_t> changes{0};
    std::uint32_t value = 0;
    bool listed = false;
};

// Level changes of items standing in a list, counted process-wide: a list that knows its levels form a
// valid tree keeps knowing it only while no item changed its level behind its back (see COutlineItems).
class CItemLevelChanges {
public:
    static std::uint64_t Count() { return count.load(std::memory_order_relaxed); }
    static void Add() { count.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint64_t> count{0};
};

// Index shifts a list has made but not yet applied to its items (see COutlineItems). Entry by entry, an
// item at an index in [lo1, hi1) moves by d1 and one in [lo2, hi2) by d2 (indexes before the change);
// then an item whose index lies in [renumberFrom, renumberTo) and differs from its position takes the
// index as its position, with the position bit and the entry's time, as renumbering the range would.
// [goneFrom, goneTo) are the indexes of items that left with the change (none of them is still listed).
struct CPositionShift {
    int lo1 = 0, hi1 = 0, d1 = 0;
    int lo2 = 0, hi2 = 0, d2 = 0;
    int renumberFrom = 0, renumberTo = 0;
    int goneFrom = 0, goneTo = 0;
    COleDateTime time;
};
struct CPositionLog {
    std::vector<CPositionShift> shifts;
};

// An item's position, modified mask and last-modified date, which its list's index shifts change. While
// the item is in a list, the values are exact as of the entry `epoch` of that list's log, where the item
// stood at `index`; reading or writing them first applies the entries recorded since. A copy is caught up
// and belongs to no list; an assignment keeps the target's list.
class CTrackedPosition {
public:
    CTrackedPosition() = default;
    CTrackedPosition(const CTrackedPosition& other)
    {
        other.CatchUp();
        position = other.position;
        modifiedMask = other.modifiedMask;
        lastModified = other.lastModified;
    }
    CTrackedPosition& operator=(const CTrackedPosition& other)
    {
        // A whole item assigned in a list may change its level too.
        if (log != nullptr)
            CItemLevelChanges::Add();
        CatchUp();
        other.CatchUp();
        position = other.position;
        modifiedMask = other.modifiedMask;
        lastModified = other.lastModified;
        return *this;
    }

    void CatchUp() const
    {
        if (log != nullptr && epoch != log->shifts.size())
            CatchUpFrom(epoch);
    }
    // Joins a log at its current end, standing at index.
    void Attach(const CPositionLog* to, int at) const
    {
        log = to;
        epoch = static_cast<std::uint32_t>(to->shifts.size());
        index = at;
    }
    // Caught up and out of any list.
    void Detach() const
    {
        CatchUp();
        log = nullptr;
    }
    const CPositionLog* Log() const { return log; }
    std::uint32_t Epoch() const { return epoch; }
    int IndexAtEpoch() const { return index; }
    // After the log was cleared: the item stands at `at` as of its new start.
    void Rebase(int at) const
    {
        epoch = 0;
        index = at;
    }
    // The renumbering rule for one item at index x.
    void Renumber(int x, const COleDateTime& time) const;

    mutable int position = 0;
    mutable std::uint32_t modifiedMask = 0;
    mutable COleDateTime lastModified;

private:
    void CatchUpFrom(std::uint32_t from) const;

    mutable const CPositionLog* log = nullptr;
    mutable std::uint32_t epoch = 0;
    mutable int index = 0;
};

class COutlineItem {
public:
    COutlineItem() = default;
    COutlineItem(const COutlineItem&) = default;
    COutlineItem& operator=(const COutlineItem&) = default;
    virtual ~COutlineItem() = default;
    void CopyFrom(const COutlineItem& other) { *this = other; }
    // Items come from a pool of slots (CSlotPool): an outline of a million items is made and freed in
    // large blocks, and a closed outline gives its memory back.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;
    // count more items are about to be made (see CSlotPoolCore::ExpectMore).
    static void ExpectMore(std::size_t count);
    // Called by a list the item joins: from then on changes of its id are counted (see CItemIdField).
    void MarkListed() { id.MarkListed(); }

    // Legacy archive: reads one item when loading, does nothing when storing. Throws CArchiveException on
    // a short record or a schema above 5.
    virtual void Serialize(CArchive& ar);

    // Getters.
    std::uint32_t GetId() const { return id; }
    int GetNewFlag() const { return newFlag; }
    int GetDeletedFlag() const { return deletedFlag; }
    std::uint32_t GetModifiedMask() const { tracked.CatchUp(); return tracked.modifiedMask; }
    const COleDateTime& GetCreateDate() const { return createDate; }
    const COleDateTime& GetLastModified() const { tracked.CatchUp(); return tracked.lastModified; }
    const COleDateTime& GetStartDate() const { return startDate; }
    const COleDateTime& GetDueDate() const { return dueDate; }
    const COleDateTime& GetCompletedDate() const { return completedDate; }
    int GetPercentComplete() const { return percentComplete; }
    bool IsCompleted() const { return percentComplete == 100; }
    std::uint32_t GetLevel() const { return level; }
    int GetPosition() const { tracked.CatchUp(); return tracked.position; }
    std::uint32_t GetPosHint() const { return posHint; }
    std::uint32_t GetLink() const { return link; }
    bool HasLink() const { return link != kNoLink; }
    int GetCategory() const { return category; }
    int GetPriority() const { return priority; }
    int GetType() const { return type; }
    int GetResv2() const { return resv2; }
    const COleDateTime& GetResvDate() const { return resvDate; }
    const std::string& GetText() const { return text; }
    const std::string& GetNote() const { return note; }
    const std::string& GetContact() const { return contact; }
    const std::string& GetKeywords() const { return keywords; }
    int GetResv3() const { return resv3; }
    std::int32_t GetCustom1() const { return custom1; }
    double GetCustom1Value() const { return custom1 / 100.0; }
    bool IsNextActionParent() const { return nextActionParent; }

    // Plain stores: no mask bit, no time stamp.
    void SetNewFlag(int value) { newFlag = value; }
    void SetDeletedFlag(int value) { deletedFlag = value; }
    void SetModifiedMask(std::uint32_t mask) { tracked.CatchUp(); tracked.modifiedMask = mask; }
    void SetLastModified(const COleDateTime& date) { tracked.CatchUp(); tracked.lastModified = date; }

    // Every field a file gives an item, stored at once as the file holds them: plain stores, no mask bit,
    // no time stamp (a reader replaces both with the file's values anyway). The texts are moved in; the
    // reserved values and date become 0.
    struct CStoredFields {
        std::uint32_t id = 0;
        int newFlag = 0;
        int deletedFlag = 0;
        std::uint32_t modifiedMask = 0;
        COleDateTime createDate, lastModified, startDate, dueDate, completedDate;
        int percentComplete = 0;
        std::uint32_t level = 0;  // stored as given
        int position = 0;
        std::uint32_t posHint = 0;
        std::uint32_t link = kNoLink;
        int category = 0;
        int priority = 0;
        int type = kItemSimple;
        std::string text, note, contact, keywords;
        std::int32_t custom1 = 0;
        bool nextActionParent = false;
    };
    void StoreFields(CStoredFields&& fields);

    // ORs bits into the mask and stamps the last-modified date with the current local time.
    void MarkModified(std::uint32_t bits);

    // Setters: store, then mark their field's bit. Those that compare do nothing for an equal value.
    void SetId(std::uint32_t value);
    void SetCreateDate(const COleDateTime& date);
    void SetStartDate(const COleDateTime& date);
    void SetDueDate(const COleDateTime& date);
    void SetCompletedDate(const COleDateTime& date);
    void SetPosition(int value);
    // The same with "now" given: renumbering many items reads the clock once. Inline, as renumbering
    // runs it over long runs of items.
    void SetPosition(int value, const COleDateTime& now)
    {
        tracked.CatchUp();
        if (tracked.position == value)
            return;
        tracked.position = value;
        tracked.modifiedMask |= FieldBit(kFieldPosition);
        tracked.lastModified = now;
    }
    // The list's side of the position, mask and last-modified date (see CTrackedPosition).
    const CTrackedPosition& Tracked() const { return tracked; }
    void SetPosHint(std::uint32_t value);
    void SetLink(std::uint32_t value);  // always marks
    void SetLevel(std::uint32_t value);  // compares with the value given; 30 or more is stored as 0
    void SetPercentComplete(int value);
    void SetCompleted(bool completed) { SetPercentComplete(completed ? 100 : 0); }
    void SetPriority(int value);
    void SetType(int value);  // to simple also clears the dates and the percentage
    void SetNextActionParent(bool value);
    void SetResvDate(const COleDateTime& date);
    void SetResv2(int value);
    void SetCustom1(std::int32_t hundredths);
    // value * 100 rounded half away from zero; clamped to the 32-bit range (NaN gives 0).
    void SetCustom1Value(double value);
    void SetResv3(int value);
    void SetContact(const std::string& value);   // exact byte comparison
    void SetKeywords(const std::string& value);  // exact byte comparison
    void SetText(const std::string& value);      // always marks
    // Replaces count bytes at offset (both clamped to the text) by value in place, so that an edit of a
    // long text costs the length of the change; always marks.
    void ReplaceText(std::size_t offset, std::size_t count, std::string_view value);
    void SetNote(const std::string& value);      // always marks
    void SetCategory(int slot);

    // The date rule: equal statuses, and for valid dates equal values. Two invalid dates differ.
    static bool DatesEqual(const COleDateTime& a, const COleDateTime& b);

    // The <item> element, left open: the caller writes the children inside an inner "items" element and
    // closes it. items gives the category names and the next item (for "collapsed"), collapsed the
    // collapsed-id set.
    void WriteXml(CXmlWriter& writer, const COutlineItems& items, const COutlineItemSet& collapsed) const;
    // The same with "collapsed" decided by the caller: true for an item with children whose id is in the
    // collapsed set.
    void WriteXml(CXmlWriter& writer, const CCategoryList& categories, bool collapsed) const;
    // The same for an outline (its item list and collapsed set); defined with COutline.
    void WriteXml(const COutline& outline, CXmlWriter& writer) const;

    // One CSV line of fifteen quoted fields ended by "\n".
    void FormatCsvLine(std::string& line, const std::string& separator, const CCategoryList& categories) const;
    // The same with the outline's categories; defined with COutline.
    void FormatCsvLine(std::string& line, const std::string& separator, const COutline& outline) const;

    // The custom value as written to XML: the exact value with at most two decimals, in the "%g" form
    // wherever that form is exact (150 gives "1.5", -5 "-0.05", 1234567 "12345.67").
    static std::string FormatCustom1Xml(std::int32_t hundredths);
    // The custom value as written to CSV: "%d" for whole numbers, else "%d.%02d" with the sign.
    static std::string FormatCustom1Csv(std::int32_t hundredths);

private:
    CItemIdField id;
    int newFlag = 0;
    int deletedFlag = 0;
    CTrackedPosition tracked;  // position, modified mask, last-modified date
    COleDateTime createDate;
    COleDateTime startDate;
    COleDateTime dueDate;
    COleDateTime completedDate;
    int percentComplete = 0;
    std::uint32_t level = 0;
    std::uint32_t posHint = 0;
    std::uint32_t link = kNoLink;
    int category = 0;
    int priority = 0;
    int type = kItemSimple;
    int resv2 = 0;
    COleDateTime resvDate;
    std::string text;
    std::string note;
    std::string contact;
    std::string keywords;
    int resv3 = 0;
    std::int32_t custom1 = 0;
    bool nextActionParent = false;
};

// Sort keys of CItemComparator (the numbers of the XML sort-field table).
enum ItemSortKey : int {
    kSortText = 0,
    kSortPriority = 1,
    kSortStartDate = 2,
    kSortDueDate = 3,
    kSortPercent = 4,
    kSortCategory = 5,
    kSortCompletedDate = 6,
    kSortKeywords = 7,
    kSortContact = 8,
    kSortCreateDate = 9,
    kSortCustom1 = 10,
    kSortItemIndex = 11,
};

// What a sort is asked to do.
struct ItemSortSpec {
    std::uint8_t firstKey = kSortText;
    std::uint8_t secondKey = kSortText;
    bool firstDescending = false;
    bool secondDescending = false;
    bool sortChildren = false;  // read only by COutlineItems::SortBranch
    bool undatedLast = false;   // items without the compared date go after dated ones (a user setting)
};

// The order of one sort, holding what it compares by, so that no two sorts share any state.
class CItemComparator {
public:
    // categories: the names the category key compares (null: that key finds every item equal).
    CItemComparator(const ItemSortSpec& spec, const CCategoryList* categories) : spec(spec), categories(categories) {}

    // Negative when a sorts before b, positive when after, 0 only for one item compared with itself (or
    // two items with equal keys and equal ids). A strict weak ordering: sort with std::stable_sort.
    int Compare(const COutlineItem* a, const COutlineItem* b) const;
    bool operator()(const COutlineItem* a, const COutlineItem* b) const { return Compare(a, b) < 0; }
    // One key, with its direction; may return 0.
    int CompareByKey(int key, bool descending, const COutlineItem* a, const COutlineItem* b) const;

private:
    ItemSortSpec spec;
    const CCategoryList* categories;
};

// The date in the user's short date format (four-digit year); whenNone (or "") for the date 0.0.
void FormatItemDate(const COleDateTime& date, std::string& out, const char* whenNone = nullptr);
