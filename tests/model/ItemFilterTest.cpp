/*
 * Checks how an item filter decides whether an outline item passes, and how it survives packing,
 * copying, XML writing and XML reading. Small builders make items, date conditions and filters,
 * and most tests feed tables of rows through Matches and compare each verdict with an expected
 * one. Results that depend on today or on week layout run under a pinned clock, with the shared
 * model settings saved and put back around the test. The XML tests write a filter to memory,
 * compare the text where its exact form matters, then load it into a fresh filter and compare the
 * two. Category flags are positions in a category list, so the writing and reading helpers both
 * need that list.
 */
#include "ItemFilter.h"

#include "CategoryList.h"
#include "CodePage.h"
#include "File.h"
#include "ModelSettings.h"
#include "OleDate.h"
#include "OutlineItem.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Sunday 10 March 2024, mid-afternoon.
COleDateTime Now() { return COleDateTime(2024, 3, 10, 15, 30, 0); }

// The year is fixed at 2024 to match the pinned clock. The hour defaults to midnight; a test
// passes one when it needs to show whether the time of day affects a comparison.
COleDateTime Day(int month, int day, int hour = 0)
{
    return COleDateTime(2024, month, day, hour, 0, 0);
}

// Restores the process-wide model settings a test changes.
class CSettingsScope {
public:
    // Takes a full copy on construction, so an instance has to exist before the test changes a
    // setting. The destructor assigns the copy back through the reference, which also happens when
    // a failed ASSERT leaves the test early.
    CSettingsScope() : saved(GetModelSettings()) {}
    ~CSettingsScope() { GetModelSettings() = saved; }

private:
    CModelSettings saved;
};

using Edit = std::function<void(COutlineItem&)>;

// The type is set before the edit runs, so an edit works on an item of its final type. Callers may
// pass lambdas that capture by reference, because the edit is called before this function returns
// and is not kept.
COutlineItem Item(int type, const Edit& edit = {})
{
    COutlineItem item;
    item.SetType(type);
    // Calling an empty std::function throws, so the default argument has to be tested for first.
    if (edit)
        edit(item);
    return item;
}

// One line of an expectation table: a label for the failure message, the item to test and the
// verdict the filter should give.
struct Row {
    const char* what;
    COutlineItem item;
    bool expected;
};

// Uses EXPECT, so a wrong row does not hide the ones after it. The context goes in front of the
// row label, because labels such as "simple" or "undated" occur under several filters.
void ExpectRows(const CItemFilter& filter, const std::vector<Row>& rows, const char* context = "")
{
    for (const Row& row : rows)
        EXPECT_EQ(filter.Matches(row.item), row.expected) << context << row.what;
}

// The default day count of 1 is also what a reset condition holds and what reading back gives for
// comparisons other than "within". Conditions built here can therefore be compared directly with
// ones read from XML.
CDateCondition Condition(int comparison, const COleDateTime& date = COleDateTime(), short dayCount = 1)
{
    CDateCondition condition;
    condition.comparison = comparison;
    condition.date = date;
    condition.dayCount = dayCount;
    return condition;
}

// Slot numbers matter here: flags {0, 1, 1} select Business and Personal, and the XML tests rely
// on that mapping.
CCategoryList ThreeCategories()
{
    CCategoryList list;
    list.SetName(0, "Unfiled", false);
    list.SetName(1, "Business", false);
    list.SetName(2, "Personal", false);
    return list;
}

// The inner block destroys the writer before the bytes are fetched, so anything it still writes
// while closing is included in the returned text.
std::string WriteFilter(const CItemFilter& filter, const CCategoryList& categories)
{
    CMemFile file;
    {
        CXmlWriter writer(&file, false);
        filter.WriteXml(writer, categories);
    }
    return file.GetData();
}

// A load failure is reported with EXPECT because ASSERT can only be used in functions returning
// void. The result is that of ReadXml, and the filter may hold partly read values even when it is
// false.
bool ReadFilter(const std::string& xml, const CCategoryList& categories, CItemFilter& filter)
{
    CXmlDocument document;
    EXPECT_TRUE(document.LoadBytes(xml)) << xml;
    return filter.ReadXml(CXmlNode::Root(document), categories);
}

}  // namespace

// A packed date holds the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1904 in
// bits 9 to 15. For 5 January 2007 that is 103 * 512 + 1 * 32 + 5 = 52773, which is -12763 as a
// short. Negative values are thus ordinary dates from 1968 on, and only -1 stands for no date.
TEST(ItemFilterTest, PackedHandheldDates)
{
    struct Case {
        short packed;
        int year, month, day;  // 0: the empty date
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {-1, 0, 0, 0},
        {static_cast<short>((2007 - 1904) << 9 | 1 << 5 | 5), 2007, 1, 5},
        {static_cast<short>(1 << 5 | 1), 1904, 1, 1},
        {static_cast<short>(0xFF9F), 2031, 12, 31},  // the top bit is part of the year
        {static_cast<short>(100 << 9 | 13 << 5 | 1), 0, 0, 0},  // month 13
        {static_cast<short>(100 << 9 | 2 << 5 | 30), 0, 0, 0},  // 30 February
        {static_cast<short>(100 << 9 | 1 << 5 | 0), 0, 0, 0},   // day 0
    };
    for (const Case& c : cases) {
        const CDateCondition condition(kDateOn, c.packed, 7);
        EXPECT_EQ(condition.comparison, kDateOn);
        EXPECT_EQ(condition.dayCount, 7);
        // Zero, -1 and impossible calendar dates all unpack to the same empty date, whose status
        // is still valid. Packing that date gives -1, so a packed 0 does not come back as 0.
        if (c.year == 0) {
            EXPECT_TRUE(condition.date.IsZero()) << c.packed;
            EXPECT_TRUE(condition.date.IsValid()) << c.packed;
            EXPECT_EQ(condition.GetPackedDate(), -1) << c.packed;
        } else {
            EXPECT_EQ(condition.date, COleDateTime(c.year, c.month, c.day, 0, 0, 0)) << c.packed;
            EXPECT_EQ(condition.GetPackedDate(), c.packed);
        }
    }

    // Dates the seven bits of year cannot hold give "no date" rather than another year.
    for (const COleDateTime& date : {COleDateTime(1903, 12, 31, 0, 0, 0), COleDateTime(2032, 1, 1, 0, 0, 0),
                                     COleDateTime(1850, 6, 1, 0, 0, 0)}) {
        // The offsets from 1904 are -1, 128 and -54, all outside the range 0 to 127. Masking them
        // to seven bits would silently yield a different year, for example 1904 for 2032.
        EXPECT_EQ(Condition(kDateBy, date).GetPackedDate(), -1) << date.Format("%Y-%m-%d");
    }
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(Condition(kDateBy, invalid).GetPackedDate(), -1);
    // Packing drops the time of day, so 18:45 on 4 July 2010 gives the same value as midnight,
    // with 2010 - 1904 = 106 in the year bits.
    EXPECT_EQ(Condition(kDateBy, COleDateTime(2010, 7, 4, 18, 45, 0)).GetPackedDate(),
              static_cast<short>(106 << 9 | 7 << 5 | 4));
}

// Comparison, date and day count all take part in equality. The date's status matters as well as
// its value, which the null and invalid cases below show.
TEST(ItemFilterTest, DateConditionEquality)
{
    EXPECT_EQ(Condition(kDateBy, Day(3, 1)), Condition(kDateBy, Day(3, 1)));
    EXPECT_NE(Condition(kDateBy, Day(3, 1)), Condition(kDateOn, Day(3, 1)));
    EXPECT_NE(Condition(kDateBy, Day(3, 1)), Condition(kDateBy, Day(3, 2)));
    EXPECT_NE(Condition(kDateWithin, {}, 2), Condition(kDateWithin, {}, 3));
    // The stored values 5.0 and 6.0 differ on purpose: two null dates must compare equal because
    // of their status, whatever number lies underneath.
    COleDateTime nullDate(5.0), otherNull(6.0), invalid;
    nullDate.SetStatus(COleDateTime::null);
    otherNull.SetStatus(COleDateTime::null);
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(Condition(kDateBy, nullDate), Condition(kDateBy, otherNull));
    // An invalid date equals nothing, not even another invalid one built the same way, so a
    // condition holding it never compares equal to its own copy.
    EXPECT_NE(Condition(kDateBy, invalid), Condition(kDateBy, invalid));

    CDateCondition reset = Condition(kDateAfter, Day(1, 1), 9);
    reset.Reset();
    EXPECT_EQ(reset, CDateCondition());
    EXPECT_EQ(reset.dayCount, 1);
}

TEST(ItemFilterTest, CategorySetCountsAndNormalisation)
{
    // Growing adds cleared flags, but a lower count does not shorten the set here. With {1, 0, 0},
    // a count of 2 changes nothing, while a count of 1 leaves the set flag as the only one counted
    // and clears it, keeping three entries. Zero empties the set.
    CCategorySet set;
    set.SetCount(3);
    EXPECT_EQ(set, CCategorySet({0, 0, 0}));
    set[0] = 1;
    set.SetCount(2);
    EXPECT_EQ(set, CCategorySet({1, 0, 0}));
    set.SetCount(1);
    EXPECT_EQ(set, CCategorySet({0, 0, 0}));
    set.SetCount(0);
    EXPECT_TRUE(set.empty());

    struct Case {
        CCategorySet flags;
        CCategorySet expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{0, 0, 0}, {}},
        {{1, 1, 1}, {}},
        {{1, 0, 1}, {1, 0, 1}},
    };
    // Selecting no category and selecting every category both mean no restriction, so both
    // normalise to the empty set. A mixed set such as {1, 0, 1} keeps its positions.
    for (const Case& c : cases) {
        CCategorySet normalized;
        normalized.AssignNormalized(c.flags);
        EXPECT_EQ(normalized, c.expected);
    }

    // Masks follow the same rule: all bits set or none set gives an empty set.
    EXPECT_TRUE(CCategorySet::FromMask(0xFFFFFFFFu).empty());
    EXPECT_TRUE(CCategorySet::FromMask(0).empty());
    CCategorySet five = CCategorySet::FromMask(5);
    // A mixed mask gives sixteen flags, lowest bit first, so 5 (binary 101) sets slots 0 and 2.
    // The size is asserted because the lines below index into the set.
    ASSERT_EQ(five.size(), 16u);
    EXPECT_EQ(five[0], 1);
    EXPECT_EQ(five[1], 0);
    EXPECT_EQ(five[2], 1);
}

TEST(ItemFilterTest, ActiveOnlyWithAConditionAndEmptyFilterMatchesAll)
{
    // Each setter returns whether the filter now has a condition. Keyword comparison 4 and the
    // "any date" comparisons count by themselves, since they need no further value.
    const std::vector<std::pair<const char*, std::function<bool(CItemFilter&)>>> setters = {
        {"status", [](CItemFilter& f) { return f.SetStatus(1); }},
        {"task type", [](CItemFilter& f) { return f.SetTaskType(2); }},
        {"priority", [](CItemFilter& f) { return f.SetPriority(9); }},
        {"link", [](CItemFilter& f) { return f.SetLinkCondition(2); }},
        {"categories", [](CItemFilter& f) { return f.SetCategories({1, 0}); }},
        {"keyword empty", [](CItemFilter& f) { return f.SetKeywordComparison(4); }},
        {"keywords", [](CItemFilter& f) { return f.SetKeywords("x"); }},
        {"contact", [](CItemFilter& f) { return f.SetContact("*"); }},
        {"text", [](CItemFilter& f) { return f.SetText("x"); }},
        {"start", [](CItemFilter& f) { return f.SetStartDateCondition(Condition(kDateAny)); }},
        {"due", [](CItemFilter& f) { return f.SetDueDateCondition(Condition(kDateAny)); }},
        {"completed", [](CItemFilter& f) { return f.SetCompletedDateCondition(Condition(kDateAny)); }},
    };
    for (const auto& [what, set] : setters) {
        // A fresh filter for each setter keeps a condition set earlier from making a later one
        // look effective.
        CItemFilter filter;
        EXPECT_TRUE(set(filter)) << what;
        EXPECT_TRUE(filter.active) << what;
    }

    // These calls pile up on one filter, so the final false also shows that none of them left a
    // condition behind. Comparison 2 has no effect until there are keywords, and the display and
    // scope flags do not restrict items by themselves.
    CItemFilter filter;
    EXPECT_FALSE(filter.SetPriority(0));
    EXPECT_FALSE(filter.SetCategories({1, 1}));  // every category: no restriction
    EXPECT_FALSE(filter.SetKeywordComparison(2));
    filter.flat = true;
    filter.shallow = true;
    filter.SetNextAction(true);
    filter.SetFilterHidesBranch(true);
    EXPECT_FALSE(filter.UpdateActive());

    // The items differ in type, completion, link and category, so a condition wrongly applied by
    // an empty filter would be likely to reject one of them.
    const std::vector<COutlineItem> items = {
        Item(kItemSimple), Item(kItemTodo, [](COutlineItem& i) { i.SetPercentComplete(100); }),
        Item(kItemTask, [](COutlineItem& i) { i.SetLink(0x01000005); i.SetCategory(9); })};
    CItemFilter none;
    for (const COutlineItem& item : items)
        EXPECT_TRUE(none.Matches(item));
    // Reversal is not a condition and leaves the filter inactive, yet it still inverts the result.
    // A filter that accepts everything becomes one that rejects everything, so callers cannot
    // treat an inactive filter as one that passes all items.
    none.SetReverse(true);
    EXPECT_FALSE(none.UpdateActive());
    for (const COutlineItem& item : items)
        EXPECT_FALSE(none.Matches(item));
}

TEST(ItemFilterTest, TypeAndStatusConditions)
{
    // The late statuses compare against today, so the clock is held at 10 March 2024.
    CFixedClockScope clock(Now());
    CSettingsScope settings;
    // With this setting off, simple items fail each of the status filters 1 to 6 tried in this
    // test, so the rows below can expect false for them.
    GetModelSettings().showSimpleOnStatusFilter = false;
    // The percentage is applied before the extra edit, which lets rows add dates to an item whose
    // progress is already set.
    const auto task = [](int percent, const Edit& more = {}) {
        return Item(kItemTask, [&](COutlineItem& i) {
            i.SetPercentComplete(percent);
            if (more)
                more(i);
        });
    };
    const auto todo = [](int percent) { return Item(kItemTodo, [&](COutlineItem& i) { i.SetPercentComplete(percent); }); };

    struct Family {
        const char* what;
        std::function<void(CItemFilter&)> set;
        std::vector<Row> rows;
    };
    // Unknown type and status codes restrict nothing. "In progress" takes only tasks, so a to-do
    // at 50 percent fails. "Late start" needs 0 percent and "late finish" less than 100, with a
    // date that is missing or not after today. Whole days are compared: a start at 23:00 today is
    // already late although the clock says 15:30.
    const Family families[] = {
        {"type simple", [](CItemFilter& f) { f.SetTaskType(1); },
         {{"simple", Item(kItemSimple), true}, {"todo", todo(0), false}, {"task", task(0), false}}},
        {"type todo", [](CItemFilter& f) { f.SetTaskType(2); },
         {{"simple", Item(kItemSimple), false}, {"todo", todo(0), true}, {"task", task(0), false}}},
        {"type task", [](CItemFilter& f) { f.SetTaskType(3); },
         {{"todo", todo(0), false}, {"task", task(0), true}}},
        {"type not simple", [](CItemFilter& f) { f.SetTaskType(4); },
         {{"simple", Item(kItemSimple), false}, {"todo", todo(0), true}, {"task", task(0), true}}},
        {"type unknown", [](CItemFilter& f) { f.SetTaskType(9); }, {{"simple", Item(kItemSimple), true}}},
        {"completed", [](CItemFilter& f) { f.SetStatus(1); },
         {{"100", todo(100), true}, {"99", task(99), false}, {"simple", Item(kItemSimple), false}}},
        {"incomplete", [](CItemFilter& f) { f.SetStatus(2); }, {{"100", todo(100), false}, {"0", task(0), true}}},
        {"in progress", [](CItemFilter& f) { f.SetStatus(3); },
         {{"task 50", task(50), true}, {"todo 50", todo(50), false}, {"task 0", task(0), false},
          {"task 100", task(100), false}}},
        {"not started", [](CItemFilter& f) { f.SetStatus(4); }, {{"0", todo(0), true}, {"1", task(1), false}}},
        {"late start", [](CItemFilter& f) { f.SetStatus(5); },
         {{"no start date", task(0), true},
          {"starts today", task(0, [](COutlineItem& i) { i.SetStartDate(Day(3, 10, 23)); }), true},
          {"starts tomorrow", task(0, [](COutlineItem& i) { i.SetStartDate(Day(3, 11)); }), false},
          {"started", task(10, [](COutlineItem& i) { i.SetStartDate(Day(3, 1)); }), false}}},
        {"late finish", [](CItemFilter& f) { f.SetStatus(6); },
         {{"due today", task(50, [](COutlineItem& i) { i.SetDueDate(Day(3, 10, 18)); }), true},
          {"due tomorrow", task(50, [](COutlineItem& i) { i.SetDueDate(Day(3, 11)); }), false},
          {"no due date", task(0), true},
          {"done", task(100, [](COutlineItem& i) { i.SetDueDate(Day(3, 1)); }), false}}},
        {"status unknown", [](CItemFilter& f) { f.SetStatus(9); }, {{"todo", todo(100), true}}},
    };
    for (const Family& family : families) {
        CItemFilter filter;
        family.set(filter);
        ExpectRows(filter, family.rows, family.what);
    }

    // The setting decides for simple items, whatever the status asked for.
    for (int status = 1; status <= 6; ++status) {
        // The setting is consulted while matching, not when the status is set, so the same filter
        // changes its verdict between the two calls below.
        CItemFilter filter;
        filter.SetStatus(status);
        GetModelSettings().showSimpleOnStatusFilter = false;
        EXPECT_FALSE(filter.Matches(Item(kItemSimple))) << status;
        GetModelSettings().showSimpleOnStatusFilter = true;
        EXPECT_TRUE(filter.Matches(Item(kItemSimple))) << status;
    }
}

TEST(ItemFilterTest, PriorityCategoryAndLinkConditions)
{
    const auto priority = [](int p) { return Item(kItemTodo, [p](COutlineItem& i) { i.SetPriority(p); }); };
    // Codes 1 to 5 name one priority. Codes 6 to 8 accept 1 up to the code minus 4, so 7 accepts
    // 1, 2 and 3. Code 9 accepts only 0, code 10 anything but 0, and 11 restricts nothing.
    struct Case {
        int code;
        std::vector<int> accepted;  // of priorities 0 to 5
    };
    const Case cases[] = {
        {1, {1}}, {5, {5}}, {6, {1, 2}}, {7, {1, 2, 3}}, {8, {1, 2, 3, 4}}, {9, {0}}, {10, {1, 2, 3, 4, 5}},
        {11, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        CItemFilter filter;
        filter.SetPriority(c.code);
        // All six priorities are tried against each code, so values that must be rejected are
        // checked as well as accepted ones.
        for (int p = 0; p <= 5; ++p) {
            const bool expected = std::find(c.accepted.begin(), c.accepted.end(), p) != c.accepted.end();
            EXPECT_EQ(filter.Matches(priority(p)), expected) << "code " << c.code << " priority " << p;
        }
    }

    CItemFilter categories;
    // The item's category number is an index into these flags. Numbers past the end or below zero
    // must be rejected rather than used as an index, as the last two rows show.
    categories.SetCategories({0, 1, 0, 1});
    const auto inSlot = [](int slot) { return Item(kItemSimple, [slot](COutlineItem& i) { i.SetCategory(slot); }); };
    ExpectRows(categories, {{"slot 0", inSlot(0), false}, {"slot 1", inSlot(1), true}, {"slot 3", inSlot(3), true},
                            {"beyond the set", inSlot(4), false}, {"negative", inSlot(-1), false}});

    const auto linked = [](std::uint32_t link) { return Item(kItemTodo, [link](COutlineItem& i) { i.SetLink(link); }); };
    // The kind of a link is in its top byte: 0 for to-do, 1 for outline, 2 for event. Code 1 wants
    // any link, 2 wants none, 3 to 5 want the kind equal to the code minus 3, and 6 restricts
    // nothing. An unrecognised kind such as 3 still counts as a link under code 1.
    struct LinkCase {
        int code;
        bool none, todo, outline, event, otherKind;
    };
    const LinkCase links[] = {
        {1, false, true, true, true, true},   {2, true, false, false, false, false},
        {3, false, true, false, false, false}, {4, false, false, true, false, false},
        {5, false, false, false, true, false}, {6, true, true, true, true, true},
    };
    for (const LinkCase& c : links) {
        CItemFilter filter;
        filter.SetLinkCondition(c.code);
        // The string is a named local because ExpectRows receives only a pointer into it.
        const std::string context = "link " + std::to_string(c.code) + ": ";
        ExpectRows(filter,
                   {{"no link", linked(kNoLink), c.none},
                    {"to-do", linked(0x00000005), c.todo},
                    {"outline", linked(0x01123456), c.outline},
                    {"event", linked(0x02FFFFFF), c.event},
                    {"kind 3", linked(0x03000001), c.otherKind}},
                   context.c_str());
    }
}

TEST(ItemFilterTest, DateConditions)
{
    CFixedClockScope clock(Now());
    CSettingsScope settings;
    // Zero makes Sunday the first day of the week. The pinned date is itself a Sunday, so "this
    // week" starts today and "last week" ended yesterday.
    GetModelSettings().firstDayOfWeek = 0;
    const auto due = [](const COleDateTime& d) { return Item(kItemTask, [d](COutlineItem& i) { i.SetDueDate(d); }); };
    const auto completed = [](const COleDateTime& d) {
        return Item(kItemTodo, [d](COutlineItem& i) { i.SetCompletedDate(d); });
    };
    // This item has none of its dates set. It fails the real date tests below and passes only
    // "none" and an unknown comparison code.
    const COutlineItem undated = Item(kItemTask);

    struct Family {
        const char* what;
        std::function<void(CItemFilter&)> set;
        std::vector<Row> rows;
    };
    // Item times are dropped before comparing, but the condition's date is used as it stands, so
    // "on" with a 10:00 date matches nothing that day. "Within 3" is open at one end: due dates
    // pass up to 13 March however old they are, and completion dates pass from 7 March however far
    // ahead. Simple items fail due date conditions, even "none" and an unknown code.
    const Family families[] = {
        {"by", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateBy, Day(3, 5))); },
         {{"same day late", due(Day(3, 5, 23)), true}, {"day after", due(Day(3, 6)), false}, {"undated", undated, false}}},
        {"on", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateOn, Day(3, 5))); },
         {{"that day", due(Day(3, 5, 9)), true}, {"before", due(Day(3, 4)), false}}},
        {"on with a time", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateOn, Day(3, 5, 10))); },
         {{"that day", due(Day(3, 5, 10)), false}}},
        {"after", [](CItemFilter& f) { f.SetStartDateCondition(Condition(kDateAfter, Day(3, 5))); },
         {{"same day", Item(kItemTask, [](COutlineItem& i) { i.SetStartDate(Day(3, 5, 12)); }), false},
          {"next day", Item(kItemTask, [](COutlineItem& i) { i.SetStartDate(Day(3, 6)); }), true}}},
        {"within upcoming", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateWithin, {}, 3)); },
         {{"last month", due(Day(2, 1)), true}, {"in 3 days", due(Day(3, 13, 20)), true},
          {"in 4 days", due(Day(3, 14)), false}, {"undated", undated, false}}},
        {"within done", [](CItemFilter& f) { f.SetCompletedDateCondition(Condition(kDateWithin, {}, 3)); },
         {{"3 days ago", completed(Day(3, 7)), true}, {"4 days ago", completed(Day(3, 6, 23)), false},
          {"future", completed(Day(4, 20)), true}}},
        {"last week", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateLastWeek)); },
         {{"Mar 3", due(Day(3, 3)), true}, {"Mar 9", due(Day(3, 9, 23)), true}, {"Mar 2", due(Day(3, 2)), false},
          {"Mar 10", due(Day(3, 10)), false}}},
        {"this week", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateThisWeek)); },
         {{"Mar 10", due(Day(3, 10)), true}, {"Mar 16", due(Day(3, 16)), true}, {"Mar 17", due(Day(3, 17)), false},
          {"Mar 9", due(Day(3, 9)), false}}},
        {"next week", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateNextWeek)); },
         {{"Mar 17", due(Day(3, 17)), true}, {"Mar 23", due(Day(3, 23)), true}, {"Mar 24", due(Day(3, 24)), false}}},
        {"yesterday", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateYesterday)); },
         {{"Mar 9", due(Day(3, 9, 8)), true}, {"Mar 10", due(Day(3, 10)), false}}},
        {"today", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateToday)); },
         {{"Mar 10 late", due(Day(3, 10, 23)), true}, {"Mar 11", due(Day(3, 11)), false}}},
        {"tomorrow", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateTomorrow)); },
         {{"Mar 11", due(Day(3, 11)), true}, {"Mar 10", due(Day(3, 10)), false}}},
        {"none", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateNone)); },
         {{"undated", undated, true}, {"dated", due(Day(3, 1)), false}, {"simple", Item(kItemSimple), false}}},
        {"any", [](CItemFilter& f) { f.SetDueDateCondition(Condition(kDateAny)); },
         {{"undated", undated, false}, {"dated", due(Day(3, 1)), true}}},
        {"unknown code", [](CItemFilter& f) { f.SetDueDateCondition(Condition(13)); },
         {{"undated", undated, true}, {"simple", Item(kItemSimple), false}}},
        {"all three", [](CItemFilter& f) {
             // The three dates are tested together and all must pass. The item with a start date
             // satisfies the other two conditions and is still rejected.
             f.SetStartDateCondition(Condition(kDateNone));
             f.SetDueDateCondition(Condition(kDateAny));
             f.SetCompletedDateCondition(Condition(kDateNone));
         },
         {{"due only", due(Day(3, 1)), true},
          {"started", Item(kItemTask, [](COutlineItem& i) { i.SetStartDate(Day(3, 1)); i.SetDueDate(Day(3, 2)); }), false}}},
    };
    for (const Family& family : families) {
        CItemFilter filter;
        family.set(filter);
        ExpectRows(filter, family.rows, family.what);
    }
}

TEST(ItemFilterTest, WeekStartFollowsTheSetting)
{
    CFixedClockScope clock(Now());  // a Sunday
    CSettingsScope settings;
    CItemFilter filter;
    // The condition is set once, before the week start is chosen. The same filter then gives
    // different answers as the setting changes, because the week is worked out at match time.
    filter.SetDueDateCondition(Condition(kDateThisWeek));
    const auto due = [](const COleDateTime& d) { return Item(kItemTask, [d](COutlineItem& i) { i.SetDueDate(d); }); };

    // One makes Monday the first day. Sunday 10 March is then the last day of its week, so the
    // start lies six days back, on 4 March.
    GetModelSettings().firstDayOfWeek = 1;
    EXPECT_EQ(GetStartOfThisWeek(), Day(3, 4));
    ExpectRows(filter, {{"Monday before", due(Day(3, 4)), true}, {"Sunday", due(Day(3, 10)), true},
                        {"Sunday before", due(Day(3, 3)), false}, {"Monday after", due(Day(3, 11)), false}});

    // With Sunday first, today opens the week and the range becomes 10 to 16 March.
    GetModelSettings().firstDayOfWeek = 0;
    EXPECT_EQ(GetStartOfThisWeek(), Day(3, 10));
    ExpectRows(filter, {{"Sunday", due(Day(3, 10)), true}, {"Saturday after", due(Day(3, 16)), true},
                        {"Saturday before", due(Day(3, 9)), false}});

    // A midweek date makes both settings step back: from Wednesday the 13th, two days to Monday
    // the 11th or three to Sunday the 10th. At 01:00, the results must still be midnight values.
    CFixedClockScope wednesday(COleDateTime(2024, 3, 13, 1, 0, 0));
    GetModelSettings().firstDayOfWeek = 1;
    EXPECT_EQ(GetStartOfThisWeek(), Day(3, 11));
    GetModelSettings().firstDayOfWeek = 0;
    EXPECT_EQ(GetStartOfThisWeek(), Day(3, 10));
    EXPECT_EQ(GetToday(), Day(3, 13));
}

TEST(ItemFilterTest, ContactKeywordAndTextConditions)
{
    const auto contact = [](const char* c) { return Item(kItemSimple, [c](COutlineItem& i) { i.SetContact(c); }); };
    CItemFilter anyContact;
    // An asterisk asks for any contact that is not empty. Other text is searched for as a
    // case-sensitive substring, so "ann" is found in "Joanne" but not in "ANN".
    anyContact.SetContact("*");
    ExpectRows(anyContact, {{"empty", contact(""), false}, {"set", contact("Bob"), true}});
    CItemFilter ann;
    ann.SetContact("ann");
    ExpectRows(ann, {{"Joanne", contact("Joanne"), true}, {"ANN", contact("ANN"), false}, {"empty", contact(""), false}});

    const auto keywords = [](const char* k) { return Item(kItemSimple, [k](COutlineItem& i) { i.SetKeywords(k); }); };
    // Keywords are lists separated by "|", compared with case and without regard to order.
    // Comparison 0 wants at least one in common, 1 wants all of the filter's, 2 the same set, 3
    // none in common, and 4 an item without keywords, ignoring the filter's own. An unknown code
    // with keywords matches nothing.
    struct Case {
        int comparison;
        const char* filterKeywords;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {0, "a|b", {{"b", keywords("b"), true}, {"c", keywords("c|d"), false}, {"none", keywords(""), false}}},
        {0, "", {{"a", keywords("a"), true}}},  // no keywords and not "empty": no keyword test
        {1, "a|b", {{"a b c", keywords("c|b|a"), true}, {"a", keywords("a"), false}, {"A b", keywords("A|b"), false}}},
        {2, "a|b", {{"b a", keywords("b|a"), true}, {"a b c", keywords("a|b|c"), false}, {"a", keywords("a"), false}}},
        {3, "a|b", {{"c", keywords("c"), true}, {"none", keywords(""), true}, {"b c", keywords("b|c"), false}}},
        {4, "", {{"none", keywords(""), true}, {"a", keywords("a"), false}}},
        {4, "a", {{"none", keywords(""), true}, {"a", keywords("a"), false}}},
        {7, "a", {{"a", keywords("a"), false}}},
    };
    for (const Case& c : cases) {
        CItemFilter filter;
        // Comparison and keywords are stored by separate setters, and the result depends on both:
        // an empty keyword list with comparison 0 tests nothing, while with 4 it is still a
        // condition.
        filter.SetKeywordComparison(c.comparison);
        filter.SetKeywords(c.filterKeywords);
        const std::string context = "keywords " + std::to_string(c.comparison) + " " + c.filterKeywords + ": ";
        ExpectRows(filter, c.rows, context.c_str());
    }

    const auto textAndNote = [](const char* t, const char* n) {
        return Item(kItemSimple, [t, n](COutlineItem& i) {
            i.SetText(t);
            i.SetNote(n);
        });
    };
    // Unlike contacts and keywords, the text search ignores case. It looks in the note only when
    // asked to.
    CItemFilter search;
    search.SetText("report");
    const std::vector<Row> rows = {{"in text", textAndNote("Weekly Report", ""), true},
                                   {"in note only", textAndNote("Weekly", "see REPORT"), false},
                                   {"nowhere", textAndNote("Weekly", "nothing"), false}};
    ExpectRows(search, rows);
    // The flag is assigned directly on a filter that already has its text. It takes effect at the
    // next match and needs no setter call.
    search.searchNotes = true;
    ExpectRows(search, {{"in note", textAndNote("Weekly", "see REPORT"), true}, {"nowhere", textAndNote("x", "y"), false}});

    // Lower and upper case of the accented letter differ in their second UTF-8 byte (A9 and 89),
    // so folding only the ASCII letters would miss this match.
    CItemFilter accented;
    accented.SetText("\xC3\xA9t\xC3\xA9");  // été
    EXPECT_TRUE(accented.Matches(textAndNote("L'\xC3\x89T\xC3\x89 dernier", "")));
}

TEST(ItemFilterTest, TextSearchNeverMatchesInsideADoubleByteCharacter)
{
    CCodePageScope cp(932);
    // 0x83 0x61 is one katakana character whose trail byte is 'a'.
    CItemFilter filter;
    // The text search folds case, so upper-casing byte by byte would turn the trail byte 0x61 into
    // "A" and report a false match.
    filter.SetText("A");
    EXPECT_FALSE(filter.Matches(Item(kItemSimple, [](COutlineItem& i) { i.SetText("\x83\x61"); })));
    // The literal is split because "A" is a hexadecimal digit and would otherwise be read as part
    // of the \x61 escape. The same holds for the "a" in the contact check below.
    EXPECT_TRUE(filter.Matches(Item(kItemSimple, [](COutlineItem& i) { i.SetText("\x83\x61" "A"); })));
    CItemFilter contact;
    // Contact matching keeps case, so a lower-case "a" is needed here: it equals the trail byte
    // exactly, and a plain byte search would find it.
    contact.SetContact("a");
    EXPECT_FALSE(contact.Matches(Item(kItemSimple, [](COutlineItem& i) { i.SetContact("\x83\x61"); })));
    EXPECT_TRUE(contact.Matches(Item(kItemSimple, [](COutlineItem& i) { i.SetContact("\x83\x61" "a"); })));
}

TEST(ItemFilterTest, ScopeSkipsTheShallowBranch)
{
    CItemFilter filter;
    // The filter wants tasks and the items are simple, so Matches alone would reject each of them.
    // A true result below therefore means that the item was exempt from the filter.
    filter.SetTaskType(3);
    filter.shallow = true;
    filter.scopeLevel = 0;
    const auto simpleAt = [](std::uint32_t level) { return Item(kItemSimple, [level](COutlineItem& i) { i.SetLevel(level); }); };
    // A shallow filter tests levels up to scopeLevel and lets deeper ones through. Passing true as
    // the second argument applies the test to a deeper item anyway, as the fourth check shows.
    EXPECT_FALSE(filter.MatchesInScope(simpleAt(0), false));
    EXPECT_TRUE(filter.MatchesInScope(simpleAt(1), false));
    EXPECT_TRUE(filter.MatchesInScope(simpleAt(5), false));
    EXPECT_FALSE(filter.MatchesInScope(simpleAt(1), true));
    filter.scopeLevel = 2;
    EXPECT_FALSE(filter.MatchesInScope(simpleAt(2), false));
    EXPECT_TRUE(filter.MatchesInScope(simpleAt(3), false));
    // Without the shallow flag the scope level has no effect, and the level 3 item that just
    // passed is tested and rejected.
    filter.shallow = false;
    EXPECT_FALSE(filter.MatchesInScope(simpleAt(3), false));
}

TEST(ItemFilterTest, CopyAndEquality)
{
    CItemFilter base;
    base.name = "F";
    base.SetText("Word");
    base.categories = {1, 1, 1};  // set directly: the copy normalises it
    CItemFilter copy(base);
    EXPECT_TRUE(copy.categories.empty());
    EXPECT_TRUE(copy.active);
    EXPECT_EQ(copy.upperText, base.upperText);

    // Assignment must agree with copy construction, even though the source still holds the
    // unnormalised category flags.
    CItemFilter equal;
    equal = base;
    EXPECT_EQ(equal, copy);
    equal.originalName = "other";
    equal.nextActionOption = 3;
    equal.transient = true;
    EXPECT_EQ(equal, copy);  // not compared

    // Each edit changes one thing that equality must notice. Some are subtle: "word" and "Word"
    // have the same upper-case form but differ as text, and a day count differs even while the due
    // condition is off.
    const std::vector<std::pair<const char*, std::function<void(CItemFilter&)>>> edits = {
        {"generation", [](CItemFilter& f) { f.generation = 2; }},
        {"name", [](CItemFilter& f) { f.name = "f"; }},
        {"status", [](CItemFilter& f) { f.SetStatus(1); }},
        {"start", [](CItemFilter& f) { f.SetStartDateCondition(Condition(kDateAny)); }},
        {"due day count", [](CItemFilter& f) { f.dueCondition.dayCount = 2; }},
        {"completed", [](CItemFilter& f) { f.SetCompletedDateCondition(Condition(kDateNone)); }},
        {"priority", [](CItemFilter& f) { f.SetPriority(3); }},
        {"categories", [](CItemFilter& f) { f.SetCategories({1, 0}); }},
        {"link", [](CItemFilter& f) { f.SetLinkCondition(1); }},
        {"type", [](CItemFilter& f) { f.SetTaskType(1); }},
        {"text", [](CItemFilter& f) { f.SetText("word"); }},
        {"search notes", [](CItemFilter& f) { f.searchNotes = true; }},
        {"contact", [](CItemFilter& f) { f.SetContact("x"); }},
        {"keywords", [](CItemFilter& f) { f.SetKeywords("x"); }},
        {"keyword comparison", [](CItemFilter& f) { f.SetKeywordComparison(1); }},
        {"flat", [](CItemFilter& f) { f.flat = true; }},
        {"sort key", [](CItemFilter& f) { f.sortKey = 2; }},
        {"descending", [](CItemFilter& f) { f.sortDescending = true; }},
        {"reverse", [](CItemFilter& f) { f.SetReverse(true); }},
        {"hides branch", [](CItemFilter& f) { f.SetFilterHidesBranch(true); }},
        {"shallow", [](CItemFilter& f) { f.shallow = true; }},
        {"scope", [](CItemFilter& f) { f.scopeLevel = 1; }},
        {"next action", [](CItemFilter& f) { f.SetNextAction(true); }},
        {"next-action attribute", [](CItemFilter& f) { f.nextActionAttribute = 1; }},
        {"new", [](CItemFilter& f) { f.isNew = false; }},
    };
    for (const auto& [what, edit] : edits) {
        // Starting from a new copy each time means an inequality can only come from the edit under
        // test.
        CItemFilter changed(copy);
        edit(changed);
        EXPECT_NE(changed, copy) << what;
    }

    // Reset clears conditions and reversal but keeps what identifies the filter: its name,
    // generation, original name and new flag. These are set to unusual values first, so that a
    // return to defaults would show.
    CItemFilter reset(copy);
    reset.generation = 4;
    reset.isNew = false;
    reset.originalName = "orig";
    reset.SetReverse(true);
    reset.Reset();
    EXPECT_EQ(reset.name, "F");
    EXPECT_EQ(reset.generation, 4);
    EXPECT_FALSE(reset.isNew);
    EXPECT_EQ(reset.originalName, "orig");
    EXPECT_FALSE(reset.reverse);
    EXPECT_TRUE(reset.text.empty());
    EXPECT_TRUE(reset.upperText.empty());
    EXPECT_FALSE(reset.active);
}

namespace {

// Gives nearly all stored properties a value that has to appear in the XML, so one forgotten on
// writing or reading breaks the comparison. The name and the text contain characters that need
// escaping.
CItemFilter FullFilter()
{
    CItemFilter filter;
    filter.name = "Work & home";
    filter.generation = 3;
    filter.originalName = "Work";
    filter.flat = true;
    filter.sortKey = 3;
    filter.sortDescending = true;
    filter.shallow = true;
    // Levels count from 0 in memory and from 1 in the file, so this is written as 2.
    filter.scopeLevel = 1;
    filter.SetReverse(true);
    filter.SetStatus(6);
    filter.SetTaskType(4);
    filter.SetPriority(7);
    filter.SetLinkCondition(3);
    filter.SetContact("Ann");
    filter.SetText("Report <Q3>");
    filter.searchNotes = true;
    filter.SetCategories({0, 1, 1});
    // The file keeps a day count only for "within"; other conditions read back with the default 1.
    filter.SetStartDateCondition(Condition(kDateAfter, COleDateTime(2007, 1, 5, 0, 0, 0), 1));
    filter.SetDueDateCondition(Condition(kDateWithin, {}, 3));
    filter.SetCompletedDateCondition(Condition(kDateNone, {}, 1));
    filter.SetKeywords("a|b");
    filter.SetKeywordComparison(2);
    filter.SetNextAction(true);
    filter.nextActionAttribute = 2;
    return filter;
}

}  // namespace

TEST(ItemFilterTest, WritesTheExactFilterElementAndReadsItBack)
{
    const CCategoryList categories = ThreeCategories();
    const CItemFilter filter = FullFilter();
    const std::string xml = WriteFilter(filter, categories);
    // The whole text is compared, including attribute order, tabs and CRLF line ends. Codes appear
    // as names, for example priority 7 as "ge3" and sort key 3 as "due-date". Only the "after"
    // condition has a date and only "within" has a day count, while flagged categories are listed
    // by name.
    EXPECT_EQ(xml,
              "<filter name=\"Work &amp; home\" generation=\"3\" new=\"1\" original-name=\"Work\" flat=\"1\" "
              "sort=\"due-date\" sort-descending=\"1\" shallow-filter=\"1\" scope-level=\"2\" reverse=\"1\">\r\n"
              "\t<simple-filter status=\"late-finish\" task-type=\"not-simple\" priority=\"ge3\" link=\"todo\" "
              "contact=\"Ann\" text=\"Report &lt;Q3&gt;\" search-notes=\"1\">\r\n"
              "\t\t<categories>\r\n"
              "\t\t\t<category name=\"Business\"/>\r\n"
              "\t\t\t<category name=\"Personal\"/>\r\n"
              "\t\t</categories>\r\n"
              "\t\t<filter-date name=\"start\" comparison=\"after\" date=\"05 Jan 2007 00:00\"/>\r\n"
              "\t\t<filter-date name=\"due\" comparison=\"within\" day-count=\"3\"/>\r\n"
              "\t\t<filter-date name=\"completed\" comparison=\"none\"/>\r\n"
              "\t\t<filter-keywords comparison=\"equal\">\r\n"
              "\t\t\t<keyword name=\"a\"/>\r\n"
              "\t\t\t<keyword name=\"b\"/>\r\n"
              "\t\t</filter-keywords>\r\n"
              "\t\t<next-action attribute=\"priority\"/>\r\n"
              "\t</simple-filter>\r\n"
              "</filter>\r\n");

    CItemFilter back;
    ASSERT_TRUE(ReadFilter(xml, categories, back));
    EXPECT_EQ(back, filter);
    // Equality ignores the original name, so it needs its own check.
    EXPECT_EQ(back.originalName, "Work");
    EXPECT_TRUE(back.active);
    // The upper-case search text is not in the file. Reading has to rebuild it, or a loaded filter
    // could not search as the original did.
    EXPECT_EQ(back.upperText, filter.upperText);

    // A plain filter writes only what is set; its original name falls back to its name.
    CItemFilter plain;
    plain.name = "Plain";
    plain.isNew = false;
    plain.originalName = "Plain";
    plain.SetFilterHidesBranch(true);
    plain.scopeLevel = 0;
    // This comparison needs no keywords, so the element is written with nothing in it. The scope
    // level, by contrast, is written even though the filter is not shallow.
    plain.SetKeywordComparison(4);
    const std::string plainXml = WriteFilter(plain, categories);
    EXPECT_EQ(plainXml,
              "<filter name=\"Plain\" generation=\"1\" filter-hides-branch=\"1\" scope-level=\"1\">\r\n"
              "\t<simple-filter>\r\n"
              "\t\t<filter-keywords comparison=\"empty\">\r\n"
              "\t\t</filter-keywords>\r\n"
              "\t</simple-filter>\r\n"
              "</filter>\r\n");
    CItemFilter plainBack;
    ASSERT_TRUE(ReadFilter(plainXml, categories, plainBack));
    EXPECT_EQ(plainBack, plain);
    EXPECT_EQ(plainBack.originalName, "Plain");
}

TEST(ItemFilterTest, ReadingCategoriesByName)
{
    // The same XML is read against lists that differ from the one used for writing. Categories are
    // found by name, so their slots may move between lists.
    CCategoryList withoutPersonal;
    withoutPersonal.SetName(0, "Unfiled", false);
    withoutPersonal.SetName(1, "Business", false);
    withoutPersonal.SetName(2, "Family", false);
    CItemFilter filter;
    filter.SetCategories({0, 1, 1});
    const std::string xml = WriteFilter(filter, ThreeCategories());

    CItemFilter back;
    ASSERT_TRUE(ReadFilter(xml, withoutPersonal, back));
    // Business is found in slot 1. Personal has no counterpart and is dropped without making the
    // read fail, and Family is not selected in its place.
    EXPECT_EQ(back.categories, CCategorySet({0, 1, 0}));

    CCategoryList twoCategories;
    twoCategories.SetName(0, "Business", false);
    twoCategories.SetName(1, "Personal", false);
    // The filter from the previous read is reused, so its old category flags must be replaced.
    // Both names are found, giving {1, 1}, which normalises to no restriction and leaves the
    // filter without a condition.
    ASSERT_TRUE(ReadFilter(xml, twoCategories, back));
    EXPECT_TRUE(back.categories.empty());  // every category named: no restriction
    EXPECT_FALSE(back.active);
}

TEST(ItemFilterTest, ReadingDefaultsAndOddValues)
{
    const CCategoryList categories = ThreeCategories();
    struct Case {
        const char* xml;
        int scopeLevel;
    };
    // The level read is the file's value minus 1, held between 0 and 7: 3 gives 2, while 8 and 300
    // both give 7. A missing, zero or negative value gives 0.
    const Case scopes[] = {
        {"<filter name=\"s\" shallow-filter=\"1\" scope-level=\"0\"><simple-filter/></filter>", 0},
        {"<filter name=\"s\" shallow-filter=\"1\" scope-level=\"-4\"><simple-filter/></filter>", 0},
        {"<filter name=\"s\" shallow-filter=\"1\"><simple-filter/></filter>", 0},
        {"<filter name=\"s\" shallow-filter=\"1\" scope-level=\"3\"><simple-filter/></filter>", 2},
        {"<filter name=\"s\" shallow-filter=\"1\" scope-level=\"8\"><simple-filter/></filter>", 7},
        {"<filter name=\"s\" shallow-filter=\"1\" scope-level=\"300\"><simple-filter/></filter>", 7},
    };
    for (const Case& c : scopes) {
        CItemFilter filter;
        ASSERT_TRUE(ReadFilter(c.xml, categories, filter)) << c.xml;
        EXPECT_EQ(filter.scopeLevel, c.scopeLevel) << c.xml;
        EXPECT_TRUE(filter.shallow);
    }

    CItemFilter filter;
    // One element combines several oddities: unknown names, a date that cannot be parsed, a
    // "within" without a day count, a date condition with an unknown name and a foreign element
    // among the keywords. Reading still succeeds, and each oddity falls back on its own.
    ASSERT_TRUE(ReadFilter("<filter name=\"n\" sort=\"bogus\">"
                           "<simple-filter status=\"Completed\" priority=\"0\" link=\"nope\" task-type=\"todo\">"
                           "<filter-date name=\"due\" comparison=\"by\" date=\"garbage\"/>"
                           "<filter-date name=\"start\" comparison=\"within\"/>"
                           "<filter-date name=\"elsewhere\" comparison=\"any\"/>"
                           "<filter-keywords comparison=\"all\"><keyword name=\"x\"/><note/><keyword name=\"\"/></filter-keywords>"
                           "<filter-date name=\"completed\" comparison=\"any\"/>"
                           "</simple-filter></filter>",
                           categories, filter));
    // A missing generation reads as 0, although a newly built filter starts at 1. A missing new
    // attribute likewise reads as false.
    EXPECT_EQ(filter.generation, 0);
    EXPECT_FALSE(filter.isNew);
    EXPECT_EQ(filter.originalName, "n");
    EXPECT_EQ(filter.sortKey, 0);
    EXPECT_EQ(filter.status, 0u);  // names compare with case
    EXPECT_FALSE(filter.priorityOn);
    EXPECT_EQ(filter.link, 0);
    EXPECT_EQ(filter.taskType, 2u);
    // An unreadable date does not cancel the condition: the comparison stays and the date is left
    // empty.
    EXPECT_EQ(filter.dueCondition.comparison, kDateBy);
    EXPECT_TRUE(filter.dueCondition.date.IsZero());
    EXPECT_EQ(filter.startCondition.comparison, kDateWithin);
    // For "within", a missing day count reads as 0, not as the default of 1 that other comparisons
    // get.
    EXPECT_EQ(filter.startCondition.dayCount, 0);
    // The run of filter-date elements ends at the first other element.
    EXPECT_EQ(filter.completedCondition.comparison, kDateOff);
    EXPECT_EQ(filter.keywordComparison, 1u);
    // The keyword names are joined with "|", and an empty name still takes its place, so "x" and
    // "" give "x|". The foreign element between them adds nothing.
    EXPECT_EQ(filter.keywords, "x|");
    EXPECT_FALSE(filter.nextAction);
    EXPECT_TRUE(filter.active);

    CItemFilter noConditions;
    // Without the simple-filter element the read reports failure, but the outer attributes have
    // already been stored. A caller that gets false is left with a partly filled filter.
    EXPECT_FALSE(ReadFilter("<filter name=\"broken\" reverse=\"1\"/>", categories, noConditions));
    EXPECT_EQ(noConditions.name, "broken");
    EXPECT_TRUE(noConditions.reverse);
    EXPECT_FALSE(noConditions.active);
}

TEST(ItemFilterTest, DateConditionsWithoutDayCountCompareEqualAfterReadingBack)
{
    const CCategoryList categories = ThreeCategories();
    CItemFilter filter;
    filter.name = "dated";
    // None of these conditions is given an unusual day count outside "within", because such a
    // count would not survive the file. For the other comparisons reading must supply 1, the same
    // value the condition was built with, or the filter would seem changed after a save and load.
    filter.SetDueDateCondition(Condition(kDateBy, COleDateTime(2007, 1, 5, 0, 0, 0)));
    filter.SetStartDateCondition(Condition(kDateToday));
    filter.SetCompletedDateCondition(Condition(kDateWithin, COleDateTime(), 3));

    CItemFilter back;
    ASSERT_TRUE(ReadFilter(WriteFilter(filter, categories), categories, back));
    EXPECT_EQ(back.dueCondition.dayCount, 1);
    // The count for "within" is taken from the file; a value other than 1 proves that it was not
    // just defaulted.
    EXPECT_EQ(back.completedCondition.dayCount, 3);
    EXPECT_TRUE(back == filter);
}
