/*
 * Decides which outline items a filter lets through, and loads and saves the filter's settings.
 * Setters, copying, ReadXml and Serialize fill the conditions, and UpdateActive then recomputes
 * whether at least one is set. Matches tests an item against the conditions one after another,
 * passing dates to MatchDateCondition and keywords to MatchKeywords, and applies the reversal once
 * at the end. Two pieces of state are derived: active, and upperText, the folded form of text;
 * code that assigns the fields directly has to refresh both. WriteXml and ReadXml are counterparts
 * and must agree on names and defaults, while Serialize only reads older binary records whose
 * layout depends on a schema number.
 */
#include "ItemFilter.h"

#include "Archive.h"
#include "CategoryList.h"
#include "CodePage.h"
#include "Keywords.h"
#include "ModelSettings.h"
#include "OutlineItem.h"
#include "TextCase.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <string_view>

namespace {

// Status is compared before value, because the value means something only for a valid date. Two
// null dates are equal, but two invalid ones are not, so a condition holding an invalid date is
// unequal even to its own copy.
bool ConditionDatesEqual(const COleDateTime& a, const COleDateTime& b)
{
    if (a.GetStatus() != b.GetStatus())
        return false;
    if (a.GetStatus() == COleDateTime::null)
        return true;
    return a.GetStatus() == COleDateTime::valid && a.GetValue() == b.GetValue();
}

// The first occurrence of needle in text that starts on a character boundary of the ANSI code page, so a
// match never begins inside a multi-byte character.
bool ContainsOnCharBoundary(std::string_view text, std::string_view needle)
{
    // An empty needle counts as found, even in empty text.
    if (needle.empty())
        return true;
    const unsigned codePage = GetAnsiCodePage();
    std::size_t boundary = 0;
    for (std::size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) {
        // The boundary moves on from where the previous hit left it, so the text is walked once
        // however many hits there are. If a two-byte character fills bytes 0 and 1 and the needle
        // is found at 1, the boundary steps from 0 to 2, the hit is refused and the search resumes
        // at 2.
        while (boundary < pos)
            boundary += CharByteLength(text, boundary, codePage);
        if (boundary == pos)
            return true;
    }
    return false;
}

std::uint8_t ClampScopeLevel(int level)
{
    // Clamping comes before the narrowing cast, since the cast alone would turn 256 into 0.
    return static_cast<std::uint8_t>(std::clamp(level, 0, CItemFilter::maxScopeLevel));
}

}  // namespace

// ---- CDateCondition ----

CDateCondition::CDateCondition(int comparison, short packedDate, short dayCount)
    : comparison(comparison), dayCount(dayCount)
{
    // The unsigned copy keeps the right shift from dragging the sign into the year. The layout is
    // seven bits of year from 1904, four of month and five of day: -3985 becomes 61551, which
    // gives year 120 (2024), month 3 and day 15.
    const auto packed = static_cast<std::uint16_t>(packedDate);
    // Both 0 and 0xFFFF stand for no date, so the date keeps its default; GetPackedDate writes the
    // second of them as -1.
    if (packed == 0 || packed == 0xFFFF)
        return;
    COleDateTime value;
    // SetDate returns 0 on success, so bits that form no real day, such as month 13, leave the
    // date at its default.
    if (value.SetDate(1904 + (packed >> 9), (packed >> 5) & 0x0F, packed & 0x1F) == 0)
        date = value;
}

// Packs the date in the layout the constructor unpacks, with -1 for a date that is missing,
// invalid or out of range. The latest date that fits, 31 December 2031, packs to 65439, so no real
// date collides with -1 (65535).
std::int16_t CDateCondition::GetPackedDate() const
{
    if (date.IsZero() || !date.IsValid())
        return -1;
    const int year = date.GetYear();
    // Seven bits of year: anything outside 1904-2031 would wrap to another date.
    if (year < 1904 || year > 1904 + 127)
        return -1;
    // For 15 March 2024 this is 120 << 9 (61440) plus 3 << 5 (96) plus 15, or 61551, which reads
    // as -3985 once signed.
    const auto packed = static_cast<std::uint16_t>((year - 1904) << 9 | date.GetMonth() << 5 | date.GetDay());
    return static_cast<std::int16_t>(packed);
}

bool CDateCondition::operator==(const CDateCondition& other) const
{
    // The day count takes part even when the comparison makes no use of it, so two conditions that
    // match the same items can still be unequal.
    return comparison == other.comparison && ConditionDatesEqual(date, other.date) && dayCount == other.dayCount;
}

// ---- CCategorySet ----

void CCategorySet::SetCount(int n)
{
    // A count of zero or less empties the set, which a filter reads as no category condition.
    if (n <= 0) {
        clear();
        return;
    }
    // The set grows with cleared flags but never shrinks here; a larger set keeps its size, and
    // flags other than the one at n - 1 keep their values.
    if (size() < static_cast<std::size_t>(n))
        resize(static_cast<std::size_t>(n), 0);
    (*this)[static_cast<std::size_t>(n) - 1] = 0;
}

// Copies the flags and reduces "none set" and "all set" to the empty set, the single form for "any
// category". This lets operator== and UpdateActive treat such filters alike. It also means that
// selecting every category admits items whose category lies beyond the flags.
void CCategorySet::AssignNormalized(const CCategorySet& other)
{
    // Assigning a vector from its own iterators is undefined, so a self-assignment skips the copy
    // and only normalizes.
    if (this != &other)
        assign(other.begin(), other.end());
    const bool none = std::all_of(begin(), end(), [](std::uint8_t f) { return f == 0; });
    const bool all = std::all_of(begin(), end(), [](std::uint8_t f) { return f != 0; });
    if (none || all)
        clear();
}

// Turns the low 16 bits of a mask into one flag per category slot, so 0x5 sets slots 0 and 2.
// Higher bits are dropped; a mask with only such bits gives sixteen cleared flags, which
// AssignNormalized then empties.
CCategorySet CCategorySet::FromMask(std::uint32_t mask)
{
    CCategorySet set;
    if (mask == 0xFFFFFFFFu || mask == 0)
        return set;
    set.resize(16);
    for (int i = 0; i < 16; ++i)
        set[static_cast<std::size_t>(i)] = (mask >> i) & 1 ? 1 : 0;
    return set;
}

void CCategorySet::WriteXml(CXmlWriter& writer, const CCategoryList& categories) const
{
    writer.OpenElement("categories");
    // The set and the category list can differ in length, so the loop stops at the shorter one and
    // GetName gets only indexes the list has. A negative count is raised to 0 before the cast,
    // which would otherwise make it huge.
    const std::size_t count = std::min(size(), static_cast<std::size_t>(std::max(categories.GetCount(), 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (!(*this)[i])
            continue;
        writer.StartElement("category");
        writer.WriteAttribute("name", categories.GetName(static_cast<int>(i)));
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

// ---- dates ----

COleDateTime GetToday()
{
    // The time of day is dropped so that date tests compare whole days.
    return COleDateTime::GetCurrentTime().DatePart();
}

COleDateTime GetStartOfThisWeek()
{
    const COleDateTime today = GetToday();
    const int weekday = today.GetDayOfWeek() - 1;  // Sunday 0 .. Saturday 6
    // The offset is the number of days back to the start of the week. On a Wednesday (3) it is 3
    // for a Sunday start and (3 + 6) % 7 = 2 otherwise; on a Sunday (0) it is 0 or 6.
    const int offset = GetModelSettings().firstDayOfWeek == 0 ? weekday : (weekday + 6) % 7;
    return COleDateTime(today.GetValue() - offset);
}

// Narrows the case step by step: a code that is off or out of range accepts the item, kDateNone
// wants no date, and whatever remains needs one. Today and the start of the week are looked up
// only for the codes that use them.
bool MatchDateCondition(const CDateCondition& condition, bool hasDate, const COleDateTime& itemDate, bool upcoming)
{
    const int code = condition.comparison;
    if (code <= kDateOff || code > kDateAny)
        return true;
    if (code == kDateNone)
        return !hasDate;
    if (!hasDate)
        return false;
    if (code == kDateAny)
        return true;

    // The item's time of day is removed, but the condition's date is used as it stands, so kDateOn
    // matches only when that date holds a whole day.
    const double d = itemDate.DatePart().GetValue();
    const double conditionDate = condition.date.GetValue();
    switch (code) {
    case kDateBy:
        return d <= conditionDate;
    case kDateOn:
        return d == conditionDate;
    case kDateAfter:
        return d > conditionDate;
    default:
        break;
    }

    const double today = GetToday().GetValue();
    switch (code) {
    case kDateWithin:
        // The window is open on one side. With a day count of 1, an upcoming date matches up to
        // tomorrow, including everything overdue; otherwise yesterday and everything later
        // matches.
        return upcoming ? d <= today + condition.dayCount : d >= today - condition.dayCount;
    case kDateYesterday:
        return d == today - 1;
    case kDateToday:
        return d == today;
    case kDateTomorrow:
        return d == today + 1;
    default:
        break;
    }

    const double week = GetStartOfThisWeek().GetValue();
    switch (code) {
    case kDateLastWeek:
        // Each week includes its first day and excludes the first day of the next, so a date falls
        // in exactly one week.
        return week - 7 <= d && d < week;
    case kDateThisWeek:
        return week <= d && d < week + 7;
    case kDateNextWeek:
        return week + 7 <= d && d < week + 14;
    default:
        return true;
    }
}

// ---- CItemFilter ----

CItemFilter::CItemFilter()
{
    // Reset leaves name, generation, isNew and originalName untouched, so those start from their
    // own initial values.
    Reset();
}

CItemFilter::CItemFilter(const CItemFilter& other)
{
    // Going through CopyFrom rather than a memberwise copy normalizes the categories and rebuilds
    // the derived fields.
    CopyFrom(other);
}

CItemFilter& CItemFilter::operator=(const CItemFilter& other)
{
    CopyFrom(other);
    return *this;
}

// Clears the conditions, display options and derived fields but keeps the filter's identity: name,
// generation, isNew and originalName.
void CItemFilter::Reset()
{
    status = 0;
    taskType = 0;
    startCondition.Reset();
    dueCondition.Reset();
    completedCondition.Reset();
    priorityOn = false;
    priority = 0;
    categories.clear();
    link = 0;
    text.clear();
    searchNotes = false;
    contact.clear();
    keywords.clear();
    keywordComparison = 0;
    reverse = false;
    flat = false;
    sortKey = 0;
    sortDescending = false;
    nextAction = false;
    nextActionOption = 0;
    nextActionAttribute = 0;
    transient = false;
    hidesBranch = false;
    shallow = false;
    scopeLevel = 0;
    active = false;
    upperText.clear();
}

void CItemFilter::CopyFrom(const CItemFilter& other)
{
    // Copying a filter onto itself refreshes upperText and active, which helps after fields were
    // assigned directly.
    if (this == &other) {
        upperText = FoldCase(text);
        UpdateActive();
        return;
    }
    name = other.name;
    status = other.status;
    startCondition = other.startCondition;
    dueCondition = other.dueCondition;
    completedCondition = other.completedCondition;
    priorityOn = other.priorityOn;
    priority = other.priority;
    categories.AssignNormalized(other.categories);
    link = other.link;
    taskType = other.taskType;
    text = other.text;
    searchNotes = other.searchNotes;
    contact = other.contact;
    keywords = other.keywords;
    keywordComparison = other.keywordComparison;
    flat = other.flat;
    sortKey = other.sortKey;
    sortDescending = other.sortDescending;
    reverse = other.reverse;
    hidesBranch = other.hidesBranch;
    shallow = other.shallow;
    scopeLevel = other.scopeLevel;
    nextAction = other.nextAction;
    nextActionOption = other.nextActionOption;
    nextActionAttribute = other.nextActionAttribute;
    transient = other.transient;
    generation = other.generation;
    isNew = other.isNew;
    originalName = other.originalName;
    // The derived fields are rebuilt from the copied conditions rather than taken from the source,
    // where they may be stale. A new member has to be added to the copy list above, or copies lose
    // it.
    upperText = FoldCase(text);
    UpdateActive();
}

// Compares the settings but leaves out nextActionOption, transient, originalName and the derived
// fields, so filters differing only in those are equal. Keywords are compared as one string, so
// the same words in another order make the filters unequal.
bool CItemFilter::operator==(const CItemFilter& other) const
{
    return generation == other.generation && name == other.name && status == other.status &&
           startCondition == other.startCondition && dueCondition == other.dueCondition &&
           completedCondition == other.completedCondition && priorityOn == other.priorityOn &&
           priority == other.priority && categories == other.categories && link == other.link &&
           taskType == other.taskType && text == other.text && searchNotes == other.searchNotes &&
           contact == other.contact && keywords == other.keywords && keywordComparison == other.keywordComparison &&
           flat == other.flat && sortKey == other.sortKey && sortDescending == other.sortDescending &&
           reverse == other.reverse && hidesBranch == other.hidesBranch && shallow == other.shallow &&
           scopeLevel == other.scopeLevel && nextAction == other.nextAction &&
           nextActionAttribute == other.nextActionAttribute && isNew == other.isNew;
}

// Like the other condition setters, returns whether the filter now has at least one condition, not
// whether the value changed.
bool CItemFilter::SetStatus(int code)
{
    status = static_cast<std::uint32_t>(code);
    return UpdateActive();
}

bool CItemFilter::SetTaskType(int code)
{
    taskType = static_cast<std::uint32_t>(code);
    return UpdateActive();
}

bool CItemFilter::SetPriority(int code)
{
    // Code 0 switches the condition off. Looking for items without a priority is a condition of
    // its own, code 9, so it can't be confused with "off".
    priorityOn = code != 0;
    priority = static_cast<std::uint8_t>(code);
    return UpdateActive();
}

bool CItemFilter::SetLinkCondition(int code)
{
    link = static_cast<std::uint8_t>(code);
    return UpdateActive();
}

bool CItemFilter::SetCategories(const CCategorySet& flags)
{
    categories.AssignNormalized(flags);
    return UpdateActive();
}

bool CItemFilter::SetKeywordComparison(int code)
{
    keywordComparison = static_cast<std::uint32_t>(code);
    return UpdateActive();
}

bool CItemFilter::SetKeywords(const std::string& value)
{
    keywords = value;
    return UpdateActive();
}

bool CItemFilter::SetContact(const std::string& value)
{
    contact = value;
    return UpdateActive();
}

bool CItemFilter::SetText(const std::string& value)
{
    text = value;
    // The folded copy is made once here so that Matches need not fold the search text for each
    // item.
    upperText = FoldCase(value);
    return UpdateActive();
}

bool CItemFilter::SetStartDateCondition(CDateCondition condition)
{
    startCondition = condition;
    return UpdateActive();
}

bool CItemFilter::SetDueDateCondition(CDateCondition condition)
{
    dueCondition = condition;
    return UpdateActive();
}

bool CItemFilter::SetCompletedDateCondition(CDateCondition condition)
{
    completedCondition = condition;
    return UpdateActive();
}

bool CItemFilter::UpdateActive()
{
    // Only conditions that can reject an item count; reverse, flat, the scope settings and
    // nextAction don't make a filter active. Keyword comparison 4 counts without any keywords,
    // because it asks for items that have none.
    active = status != 0 || startCondition.comparison != 0 || dueCondition.comparison != 0 ||
             completedCondition.comparison != 0 || priorityOn || !contact.empty() || !keywords.empty() ||
             keywordComparison == 4 || !text.empty() || !categories.empty() || link != 0 || taskType != 0;
    return active;
}

// Compares the filter's keywords with the item's, both split at '|'. For wanted "a|b" and an item
// with "a|b|c", comparisons 0 (any) and 1 (all) succeed, while 2 (same set) and 3 (none) fail. An
// unknown comparison rejects the item.
bool CItemFilter::MatchKeywords(const std::string& itemKeywords) const
{
    // This is answered before the wanted keywords are looked at, so they have no effect under
    // comparison 4.
    if (keywordComparison == 4)
        return itemKeywords.empty();
    const CKeywordSet wanted(keywords, '|');
    const CKeywordSet have(itemKeywords, '|');
    const auto inItem = [&have](const std::string& k) { return have.Contains(k); };
    switch (keywordComparison) {
    case 0:
        return std::any_of(wanted.begin(), wanted.end(), inItem);
    case 1:
        return std::all_of(wanted.begin(), wanted.end(), inItem);
    case 2:
        return have.size() == wanted.size() &&
               std::all_of(have.begin(), have.end(), [&wanted](const std::string& k) { return wanted.Contains(k); });
    case 3:
        return std::none_of(wanted.begin(), wanted.end(), inItem);
    default:
        return false;
    }
}

namespace {

bool MatchesStatus(std::uint32_t status, const COutlineItem& item)
{
    // Simple items are decided by the model setting alone, whichever status is asked for.
    if (item.GetType() == kItemSimple)
        return GetModelSettings().showSimpleOnStatusFilter;
    const int percent = item.GetPercentComplete();
    switch (status) {
    case 1:
        return percent == 100;
    case 2:
        return percent != 100;
    case 3:
        return item.GetType() == kItemTask && percent > 0 && percent < 100;
    case 4:
        return percent == 0;
    case 5:
        // Items starting today count as well as earlier ones, but only while nothing has been done
        // on them.
        return percent == 0 && item.GetStartDate().DatePart().GetValue() <= GetToday().GetValue();
    case 6:
        return percent < 100 && item.GetDueDate().DatePart().GetValue() <= GetToday().GetValue();
    default:
        return true;
    }
}

bool MatchesPriority(int code, int priority)
{
    switch (code) {
    case 1: case 2: case 3: case 4: case 5:
        return priority == code;
    case 6: case 7: case 8:
        // These codes ask for a priority of at least a certain rank: 6 accepts 1 to 2, 7 accepts 1
        // to 3 and 8 accepts 1 to 4. The lower bound keeps out 0, which means no priority.
        return priority >= 1 && priority <= code - 4;
    case 9:
        return priority == 0;
    case 10:
        return priority != 0;
    default:
        return true;
    }
}

bool MatchesLink(int code, std::uint32_t link)
{
    switch (code) {
    case 1:
        return link != kNoLink;
    case 2:
        return link == kNoLink;
    case 3:
        // Codes 3 to 5 tell links apart by the top byte of the number: 0, 1 or 2. A link of
        // 0x1000005 therefore satisfies code 4 and neither of the other two.
        return link < 0x1000000u;
    case 4:
        return link >= 0x1000000u && link <= 0x1FFFFFFu;
    case 5:
        return link >= 0x2000000u && link <= 0x2FFFFFFu;
    default:
        return true;
    }
}

bool MatchesTaskType(std::uint32_t code, int type)
{
    switch (code) {
    case 1:
        return type == kItemSimple;
    case 2:
        return type == kItemTodo;
    case 3:
        return type == kItemTask;
    case 4:
        return type != kItemSimple;
    default:
        return true;
    }
}

}  // namespace

// Tests every condition that is set and requires all of them to hold. It doesn't look at active: a
// filter without conditions accepts every item, or none when reverse is set.
bool CItemFilter::Matches(const COutlineItem& item) const
{
    // The checks sit in a lambda so that each early exit still passes through the single reversal
    // at the end. A return straight from Matches would ignore reverse.
    const auto conditions = [this, &item]() {
        if (!MatchesTaskType(taskType, item.GetType()))
            return false;
        if (status != 0 && !MatchesStatus(status, item))
            return false;
        if (priorityOn && !MatchesPriority(priority, item.GetPriority()))
            return false;
        if (!categories.empty()) {
            // The cast through unsigned turns a negative category such as -1 into 4294967295, so
            // the one bounds check rejects both negative and too large values.
            const auto slot = static_cast<std::size_t>(static_cast<unsigned>(item.GetCategory()));
            if (slot >= categories.size() || !categories[slot])
                return false;
        }
        if (!MatchesLink(link, item.GetLink()))
            return false;
        if (startCondition.comparison != 0 || dueCondition.comparison != 0 || completedCondition.comparison != 0) {
            // One date condition of whatever kind shuts out simple items, even one that asks for
            // no date.
            if (item.GetType() == kItemSimple)
                return false;
            // Conditions that are off return true, so all three can be tested without checking
            // each first. The last argument makes "within" look ahead for start and due dates and
            // back for completion.
            if (!MatchDateCondition(startCondition, !item.GetStartDate().IsZero(), item.GetStartDate(), true) ||
                !MatchDateCondition(dueCondition, !item.GetDueDate().IsZero(), item.GetDueDate(), true) ||
                !MatchDateCondition(completedCondition, !item.GetCompletedDate().IsZero(), item.GetCompletedDate(), false))
                return false;
        }
        if (!contact.empty()) {
            // A lone "*" asks for some contact, whoever it is. Other values are looked for as a
            // substring without case folding, unlike the text search.
            if (contact == "*") {
                if (item.GetContact().empty())
                    return false;
            } else if (!ContainsOnCharBoundary(item.GetContact(), contact)) {
                return false;
            }
        }
        if ((!keywords.empty() || keywordComparison == 4) && !MatchKeywords(item.GetKeywords()))
            return false;
        if (!text.empty()) {
            // upperText follows text through SetText and copies; fold here when a caller set text directly.
            const std::string folded = upperText.empty() ? FoldCase(text) : upperText;
            // Both sides are folded, so case doesn't matter. The note is folded and searched only
            // when searchNotes is set and the item's text had no match.
            if (!ContainsOnCharBoundary(FoldCase(item.GetText()), folded) &&
                !(searchNotes && ContainsOnCharBoundary(FoldCase(item.GetNote()), folded)))
                return false;
        }
        return true;
    };
    // Comparing with reverse flips the result when it is set: a failed condition then accepts the
    // item.
    return conditions() != reverse;
}

bool CItemFilter::MatchesInScope(const COutlineItem& item, bool force) const
{
    // Under a shallow filter, items deeper than scopeLevel pass untested, and reverse has no
    // effect on them. With scopeLevel 1 an item at level 2 passes, while one at level 1 goes to
    // Matches. The force argument lifts this exemption.
    if (!force && shallow && item.GetLevel() > scopeLevel)
        return true;
    return Matches(item);
}

// ---- XML ----

void WriteFilterDateXml(CXmlWriter& writer, const CDateCondition& condition, const char* name)
{
    writer.StartElement("filter-date");
    writer.WriteAttribute("name", name);
    writer.WriteAttribute("comparison", XmlEnumToName(g_xmlDateComparison, condition.comparison));
    // Only the value that the comparison uses is written; the relative ones, such as today or next
    // week, need neither.
    if (condition.comparison >= kDateBy && condition.comparison <= kDateAfter)
        writer.WriteDateAttribute("date", condition.date, false);
    else if (condition.comparison == kDateWithin)
        writer.WriteIntAttribute("day-count", condition.dayCount);
    writer.CloseStartTag(true, false);
}

void CItemFilter::WriteXml(CXmlWriter& writer, const CCategoryList& categoryList) const
{
    writer.StartElement("filter");
    writer.WriteAttribute("name", name);
    writer.WriteIntAttribute("generation", generation);
    if (isNew)
        writer.WriteAttribute("new", "1");
    // The original name is left out when it equals the current one, and ReadXml fills it in from
    // the name.
    if (!originalName.empty() && originalName != name)
        writer.WriteAttribute("original-name", originalName);
    // Sort settings are saved only for a flat filter; without the attributes ReadXml falls back to
    // field 0, ascending.
    if (flat) {
        writer.WriteAttribute("flat", "1");
        writer.WriteAttribute("sort", XmlEnumToName(g_xmlSortField, sortKey));
        writer.WriteBoolAttribute("sort-descending", sortDescending);
    }
    // When both flags are set, only filter-hides-branch is written, so shallow comes back false.
    // The level is stored counted from 1, which ReadXml undoes.
    if (hidesBranch) {
        writer.WriteAttribute("filter-hides-branch", "1");
        writer.WriteIntAttribute("scope-level", scopeLevel + 1);
    } else if (shallow) {
        writer.WriteAttribute("shallow-filter", "1");
        writer.WriteIntAttribute("scope-level", scopeLevel + 1);
    }
    if (reverse)
        writer.WriteAttribute("reverse", "1");
    writer.CloseStartTag(false, false);

    // This element is written even without conditions, because ReadXml reports failure when it is
    // missing.
    writer.StartElement("simple-filter");
    if (status != 0)
        writer.WriteAttribute("status", XmlEnumToName(g_xmlFilterStatus, static_cast<std::int32_t>(status)));
    if (taskType != 0)
        writer.WriteAttribute("task-type", XmlEnumToName(g_xmlFilterTaskType, static_cast<std::int32_t>(taskType)));
    if (priorityOn)
        writer.WriteAttribute("priority", XmlEnumToName(g_xmlFilterPriority, priority));
    if (link != 0)
        writer.WriteAttribute("link", XmlEnumToName(g_xmlFilterLink, link));
    if (!contact.empty())
        writer.WriteAttribute("contact", contact);
    if (!text.empty()) {
        writer.WriteAttribute("text", text);
        writer.WriteBoolAttribute("search-notes", searchNotes);
    }
    writer.CloseStartTag(false, false);
    if (!categories.empty())
        categories.WriteXml(writer, categoryList);
    if (startCondition.comparison != 0)
        WriteFilterDateXml(writer, startCondition, "start");
    if (dueCondition.comparison != 0)
        WriteFilterDateXml(writer, dueCondition, "due");
    if (completedCondition.comparison != 0)
        WriteFilterDateXml(writer, completedCondition, "completed");
    // Comparison 4 has no keywords to list, but the element is still needed to carry the
    // comparison.
    if (!keywords.empty() || keywordComparison == 4) {
        writer.StartElement("filter-keywords");
        writer.WriteAttribute("comparison", XmlEnumToName(g_xmlKeywordComparison, static_cast<std::int32_t>(keywordComparison)));
        writer.CloseStartTag(false, false);
        for (const std::string& keyword : CKeywordSet(keywords, '|')) {
            writer.StartElement("keyword");
            writer.WriteAttribute("name", keyword);
            writer.CloseStartTag(true, false);
        }
        writer.EndElement();
    }
    if (nextAction) {
        writer.StartElement("next-action");
        writer.WriteAttribute("attribute", XmlEnumToName(g_xmlNextActionOrder, static_cast<std::int32_t>(nextActionAttribute)));
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();  // simple-filter
    writer.EndElement();  // filter
}

namespace {

bool IsElementNamed(const CXmlNode& node, const char* name)
{
    return node.IsElement() && node.GetName() == name;
}

}  // namespace

// Replaces the whole filter with what the node holds, starting from a fresh one so that missing
// attributes leave no old values behind. Returns false when there is no simple-filter element; the
// name and display options read by then are kept.
bool CItemFilter::ReadXml(const CXmlNode& filter, const CCategoryList& categoryList)
{
    *this = CItemFilter();
    name = filter.GetAttribute("name");
    generation = filter.GetAttributeInt("generation", 0);
    isNew = filter.GetAttributeInt("new", 0) != 0;
    originalName = filter.GetAttribute("original-name");
    // Mirrors WriteXml, which omits the attribute when both names agree.
    if (originalName.empty())
        originalName = name;
    flat = filter.GetAttributeInt("flat", 0) != 0;
    sortKey = XmlNameToEnum(g_xmlSortField, filter.GetAttribute("sort"), 0);
    sortDescending = filter.GetAttributeInt("sort-descending", 0) != 0;
    shallow = filter.GetAttributeInt("shallow-filter", 0) != 0;
    hidesBranch = filter.GetAttributeInt("filter-hides-branch", 0) != 0;
    // The file stores the level counted from 1; 0 or a negative value must not wrap to 255.
    scopeLevel = ClampScopeLevel(filter.GetAttributeInt("scope-level", 1) - 1);
    reverse = filter.GetAttributeInt("reverse", 0) != 0;

    const CXmlNode conditions = filter.SelectNode("simple-filter");
    if (!conditions.IsValid() || !conditions.IsElement()) {
        UpdateActive();
        return false;
    }
    // Missing attributes become code 0, which turns the condition off. Since each setter
    // recomputes active from all the fields, the order of these calls is free.
    SetStatus(XmlNameToEnum(g_xmlFilterStatus, conditions.GetAttribute("status"), 0));
    SetTaskType(XmlNameToEnum(g_xmlFilterTaskType, conditions.GetAttribute("task-type"), 0));
    SetPriority(XmlNameToEnum(g_xmlFilterPriority, conditions.GetAttribute("priority"), 0));
    SetLinkCondition(XmlNameToEnum(g_xmlFilterLink, conditions.GetAttribute("link"), 0));
    SetContact(conditions.GetAttribute("contact"));
    SetText(conditions.GetAttribute("text"));
    searchNotes = conditions.GetAttributeInt("search-notes", 0) != 0;

    const CXmlNode categoryNode = conditions.SelectNode("categories");
    if (categoryNode.IsValid()) {
        CCategorySet flags;
        // One cleared flag per known category, so that the names below can be turned into slots of
        // the current list.
        flags.SetCount(categoryList.GetCount());
        for (CXmlNode child = categoryNode.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
            if (!IsElementNamed(child, "category"))
                continue;
            const int slot = categoryList.FindByName(child.GetAttribute("name"), -1);
            // A name the list doesn't have is skipped. If none is found, no flag is set and
            // SetCategories reduces the set to "any category".
            if (slot >= 0 && static_cast<std::size_t>(slot) < flags.size())
                flags[static_cast<std::size_t>(slot)] = 1;
        }
        SetCategories(flags);
    }

    for (CXmlNode date = conditions.SelectNode("filter-date"); date.IsValid(); date.MoveToNextSibling()) {
        if (!date.IsElement())
            continue;
        // The date elements must stand in a row, as WriteXml puts them: non-element nodes between
        // them are skipped, but another element ends the loop.
        if (date.GetName() != "filter-date")
            break;
        const CDateCondition condition = [&date] {
            // Only "within" writes its day count; the others keep the default count so that a filter
            // compares equal to itself after a save and reload.
            CDateCondition c;
            c.comparison = XmlNameToEnum(g_xmlDateComparison, date.GetAttribute("comparison"), 0);
            c.date = date.GetAttributeDate("date", COleDateTime());
            c.dayCount = static_cast<std::int16_t>(date.GetAttributeInt("day-count", c.comparison == 4 ? 0 : 1));
            return c;
        }();
        // An unknown name is ignored, and when a name occurs twice the later element wins.
        const std::string which = date.GetAttribute("name");
        if (which == "start")
            SetStartDateCondition(condition);
        else if (which == "due")
            SetDueDateCondition(condition);
        else if (which == "completed")
            SetCompletedDateCondition(condition);
    }

    const CXmlNode keywordNode = conditions.SelectNode("filter-keywords");
    if (keywordNode.IsValid() && keywordNode.IsElement()) {
        SetKeywordComparison(XmlNameToEnum(g_xmlKeywordComparison, keywordNode.GetAttribute("comparison"), 0));
        std::string joined;
        bool first = true;
        for (CXmlNode child = keywordNode.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
            if (!IsElementNamed(child, "keyword"))
                continue;
            // A flag is used rather than a test for an empty string, so an empty first name still
            // gets its separator: "" and "a" join to "|a".
            if (!first)
                joined += '|';
            joined += child.GetAttribute("name");
            first = false;
        }
        SetKeywords(joined);
    }

    const CXmlNode nextActionNode = conditions.SelectNode("next-action");
    if (nextActionNode.IsValid() && nextActionNode.IsElement()) {
        SetNextAction(true);
        nextActionAttribute = static_cast<std::uint32_t>(
            XmlNameToEnum(g_xmlNextActionOrder, nextActionNode.GetAttribute("attribute"), 0));
    }
    UpdateActive();
    return true;
}

// ---- older archive records ----

void CItemFilter::ConvertLegacyDateCondition(int code, const COleDateTime& date, std::int16_t dayCount)
{
    // Spreads the single date code of older records over three separate conditions. Codes 2 to 5
    // and 13 concern the due date, 6 to 9 and 14 the start date, and 10 to 12 completion. All
    // three are reset first, so an unknown code leaves no date condition.
    startCondition.Reset();
    dueCondition.Reset();
    completedCondition.Reset();
    // Sets only the operand the comparison needs: the day count for "within", nothing for "none",
    // the date for the rest. The other fields keep their reset values.
    const auto set = [&](CDateCondition& condition, int comparison) {
        condition.comparison = comparison;
        if (comparison == kDateWithin)
            condition.dayCount = dayCount;
        else if (comparison != kDateNone)
            condition.date = date;
    };
    switch (code) {
    // The only code that sets two conditions: start after the date and due by that same date, both
    // of which must hold.
    case 1:
        set(startCondition, kDateAfter);
        set(dueCondition, kDateBy);
        break;
    case 2: set(dueCondition, kDateBy); break;
    case 3: set(dueCondition, kDateOn); break;
    case 4: set(dueCondition, kDateAfter); break;
    case 5: set(dueCondition, kDateWithin); break;
    case 6: set(startCondition, kDateBy); break;
    case 7: set(startCondition, kDateOn); break;
    case 8: set(startCondition, kDateAfter); break;
    case 9: set(startCondition, kDateWithin); break;
    case 10: set(completedCondition, kDateOn); break;
    case 11: set(completedCondition, kDateAfter); break;
    case 12: set(completedCondition, kDateBy); break;
    case 13: set(dueCondition, kDateNone); break;
    case 14: set(startCondition, kDateNone); break;
    default: break;
    }
}

namespace {

// The order of the three reads is the record layout: a byte, a date, then a short. Separate
// statements keep that order fixed.
CDateCondition ReadDateCondition(CArchive& ar)
{
    CDateCondition condition;
    condition.comparison = ar.ReadByte();
    condition.date = ar.ReadDate();
    condition.dayCount = ar.ReadShort();
    return condition;
}

}  // namespace

// Loads a binary record; when the archive is storing, it returns without writing. Every read moves
// the archive forward, so the sequence and the schema tests must follow the layout exactly, or all
// later fields are misread.
void CItemFilter::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    const CItemFilter defaults;
    CopyFrom(defaults);
    // A schema number above 4 is treated as 4, so only the fields known here are read.
    const int schema = std::min<int>(ar.ReadWord(), 4);
    name = ar.ReadString();
    status = ar.ReadWord();
    // Every schema has this condition at this place, but its meaning differs: from schema 3 it is
    // the start condition, before that it holds the combined code for ConvertLegacyDateCondition.
    const CDateCondition first = ReadDateCondition(ar);
    priorityOn = ar.ReadByte() != 0;
    priority = ar.ReadByte();
    ar.Skip(2);
    link = ar.ReadByte();
    taskType = ar.ReadWord();
    text = ar.ReadString();
    flat = ar.ReadByte() != 0;
    reverse = ar.ReadByte() != 0;
    // The schema test has to come first: for schema 1 the && then skips the read, and no byte
    // belonging to the next field is consumed.
    hidesBranch = schema >= 2 && ar.ReadByte() != 0;

    if (schema >= 3) {
        startCondition = first;
        dueCondition = ReadDateCondition(ar);
        completedCondition = ReadDateCondition(ar);
        // A mask of 0 would reject every item; like 0xFFFFFFFF it means any category.
        categories.AssignNormalized(CCategorySet::FromMask(ar.ReadDWord()));
        contact = ar.ReadString();
        keywords = ar.ReadString();
        keywordComparison = ar.ReadByte();
        searchNotes = ar.ReadByte() != 0;
        generation = static_cast<std::int32_t>(ar.ReadDWord());
        isNew = ar.ReadByte() != 0;
        originalName = ar.ReadString();
    } else {
        ConvertLegacyDateCondition(first.comparison, first.date, first.dayCount);
        // Records before schema 3 hold no generation, new flag or original name, so they load as a
        // new filter of generation 1 under its own name.
        generation = 1;
        isNew = true;
        originalName = name;
    }

    if (schema >= 4) {
        sortKey = ar.ReadByte();
        sortDescending = ar.ReadByte() != 0;
        nextAction = ar.ReadByte() != 0;
        nextActionOption = ar.ReadByte();
        nextActionAttribute = ar.ReadByte();
        shallow = ar.ReadByte() != 0;
        // Here the level is taken as stored, counted from 0, unlike in the XML form.
        scopeLevel = ClampScopeLevel(ar.ReadByte());
    } else {
        // Older records get 1 here rather than the 0 that Reset gives; the other fields of this
        // block keep their defaults.
        nextActionAttribute = 1;
    }
    // The fields were assigned without the setters, so both derived values are brought up to date
    // here, once everything has been read.
    upperText = FoldCase(text);
    UpdateActive();
}
