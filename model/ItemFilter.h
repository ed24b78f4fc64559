#pragma once
// One named filter of an outline: conditions on an item's type, status, priority, categories, link,
// dates, contact, keywords and text, and the options that tell the view how to apply the result (flat
// sorted list, branch scope, reverse, next-action mode). Filters are values: the list, the dialogs and
// the undo actions hold copies.

#include "OleDate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CArchive;
class CCategoryList;
class COutlineItem;
class CXmlNode;
class CXmlWriter;

// Comparison codes of a date condition.
enum DateComparison : int {
    kDateOff = 0,
    kDateBy = 1,
    kDateOn = 2,
    kDateAfter = 3,
    kDateWithin = 4,
    kDateLastWeek = 5,
    kDateThisWeek = 6,
    kDateYesterday = 7,
    kDateToday = 8,
    kDateTomorrow = 9,
    kDateNextWeek = 10,
    kDateNone = 11,
    kDateAny = 12,
};

class CDateCondition {
public:
    CDateCondition() = default;
    // From the handheld's packed date: year - 1904 in bits 9-15, month in bits 5-8, day in bits 0-4;
    // 0, -1 and values that name no calendar day give the empty date.
    CDateCondition(int comparison, short packedDate, short dayCount);

    void Reset() { *this = CDateCondition(); }
    // The date packed as above; -1 when the date is empty or outside 1904-2031 (it would not fit).
    std::int16_t GetPackedDate() const;

    // Same comparison, date and day count; null dates are equal to each other, invalid dates never.
    bool operator==(const CDateCondition& other) const;
    bool operator!=(const CDateCondition& other) const { return !(*this == other); }

    std::int32_t comparison = kDateOff;
    COleDateTime date;            // for by, on and after
    std::int16_t dayCount = 1;    // for within
};

// One flag per category slot of the outline's category list; a set flag lets items in that slot pass.
// Empty means no restriction.
class CCategorySet : public std::vector<std::uint8_t> {
public:
    using std::vector<std::uint8_t>::vector;
    CCategorySet() = default;
    CCategorySet(const CCategorySet&) = default;
    CCategorySet& operator=(const CCategorySet&) = default;
    virtual ~CCategorySet() = default;

    // n > 0: at least n entries, entry n - 1 cleared; 0 empties the set.
    void SetCount(int n);
    // A copy that is emptied when it has no flag or every flag set: both mean "any category".
    void AssignNormalized(const CCategorySet& other);
    // The 32-bit category mask of older files and the handheld: 0xFFFFFFFF (and 0, which would reject
    // every item) mean no restriction; any other value gives sixteen flags, flag i = bit i.
    static CCategorySet FromMask(std::uint32_t mask);

    // A "categories" element naming each flagged slot that the list holds.
    void WriteXml(CXmlWriter& writer, const CCategoryList& categories) const;
};

// The first day of the current week, by the "FirstDayOfWeek" setting (0 Sunday, else Monday).
COleDateTime GetStartOfThisWeek();
// The current local date at midnight.
COleDateTime GetToday();
// One date condition on an item's date; upcoming is set for the start and due dates.
bool MatchDateCondition(const CDateCondition& condition, bool hasDate, const COleDateTime& itemDate, bool upcoming);

class CItemFilter {
public:
    static constexpr int maxScopeLevel = 7;
    // Bytes of the shortest archive record (schema 1 with two empty strings), for checking record counts.
    static constexpr std::size_t minArchiveRecordSize = 30;

    CItemFilter();
    CItemFilter(const CItemFilter& other);
    CItemFilter& operator=(const CItemFilter& other);
    virtual ~CItemFilter() = default;

    void Reset();
    void CopyFrom(const CItemFilter& other);
    // Compares the saved and synchronised members; not the original name, the next-action option, the
    // transient mark or the derived members.
    bool operator==(const CItemFilter& other) const;
    bool operator!=(const CItemFilter& other) const { return !(*this == other); }

    // Condition setters: each stores, recomputes the active flag and returns it.
    bool SetStatus(int code);
    bool SetTaskType(int code);
    bool SetPriority(int code);  // 0 turns the priority condition off
    bool SetLinkCondition(int code);
    bool SetCategories(const CCategorySet& flags);
    bool SetKeywordComparison(int code);
    bool SetKeywords(const std::string& keywords);
    bool SetContact(const std::string& contact);
    bool SetText(const std::string& text);
    bool SetStartDateCondition(CDateCondition condition);
    bool SetDueDateCondition(CDateCondition condition);
    bool SetCompletedDateCondition(CDateCondition condition);

    // Options that leave the active flag alone.
    void SetFilterHidesBranch(bool value) { hidesBranch = value; }
    void SetNextAction(bool value) { nextAction = value; }
    void SetReverse(bool value) { reverse = value; }

    bool UpdateActive();

    bool Matches(const COutlineItem& item) const;
    // The view's per-row test: inside the branch that a shallow scope keeps whole, items pass untested
    // unless force is set.
    bool MatchesInScope(const COutlineItem& item, bool force) const;
    bool MatchKeywords(const std::string& itemKeywords) const;

    // The "filter" element; categories names the flagged slots.
    void WriteXml(CXmlWriter& writer, const CCategoryList& categories) const;
    // Reads a "filter" element written by WriteXml into this filter, starting from a new filter's
    // defaults. categories gives the outline's category slots. False when the element lacks its
    // "simple-filter" child; the attributes of the element are then read and the conditions stay off.
    bool ReadXml(const CXmlNode& filter, const CCategoryList& categories);

    // One filter record of the older archive files (read only; storing writes nothing). Throws
    // CArchiveException when the record is cut short.
    virtual void Serialize(CArchive& ar);
    // The single date condition of the oldest records, turned into the three conditions.
    void ConvertLegacyDateCondition(int code, const COleDateTime& date, std::int16_t dayCount);

    std::string name;
    std::uint32_t status = 0;  // 0 any, 1 completed, 2 incomplete, 3 in progress, 4 not started, 5 late start, 6 late finish
    CDateCondition startCondition;
    CDateCondition dueCondition;
    CDateCondition completedCondition;
    bool priorityOn = false;
    std::uint8_t priority = 0;  // 1-5 exactly; 6, 7, 8 up to 2, 3, 4; 9 none; 10 any
    CCategorySet categories;
    std::uint8_t link = 0;  // 0 any, 1 linked, 2 not linked, 3 to-do, 4 outline, 5 calendar
    std::uint32_t taskType = 0;  // 0 any, 1 simple, 2 to-do, 3 task, 4 to-do or task
    std::string text;
    bool searchNotes = false;
    std::string contact;  // "*": any non-empty contact
    std::string keywords;  // joined with '|'
    std::uint32_t keywordComparison = 0;  // 0 any, 1 all, 2 equal, 3 none, 4 empty
    bool flat = false;
    std::int32_t sortKey = 0;
    bool sortDescending = false;
    bool reverse = false;
    bool hidesBranch = false;
    bool shallow = false;
    std::uint8_t scopeLevel = 0;  // 0-based
    bool nextAction = false;
    std::uint8_t nextActionOption = 0;  // carried for the handheld only
    std::uint32_t nextActionAttribute = 0;  // 0 start date, 1 due date, 2 priority, 3 sibling order
    bool transient = false;  // the view's quick filter: never saved
    std::int32_t generation = 1;
    bool isNew = true;
    std::string originalName;
    bool active = false;  // derived: some condition is set
    // Derived: the search text case-folded (the platform's one case fold), so the search ignores case;
    // SetText and every copy keep it current.
    std::string upperText;
};

// The filter-date element of one condition.
void WriteFilterDateXml(CXmlWriter& writer, const CDateCondition& condition, const char* name);
