/*
 * Checks how parents derive percent, dates and a custom value from their children, and how a due
 * date or an item's properties select a state or colour. Most tests build an outline, set values
 * on the children, call RollUpItem, RollUpBranch or RollUpAll, and read the parent back; the
 * return value tells whether anything changed. Table-driven tests cover the custom operations, the
 * due date limits and the colour modes. Where a result depends on the current time, a
 * CFixedClockScope must be alive during the calls.
 */
#include "Rollups.h"

#include "OutlineTestFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The time of day is deliberately not midnight, so code that compares moments instead of whole
// days gives wrong due states.
const COleDateTime kNow = Day(2024, 6, 15, 10, 30);

// A to-do parent with to-do children at the given percentages.
void FillFamily(COutline& outline, std::initializer_list<int> percents, int parentType = kItemTodo)
{
    FillOutline(outline, {{0, "parent", parentType}});
    for (int percent : percents)
        FillOutline(outline, {{1, "child", kItemTodo, percent}});
}

struct CustomChild {
    std::int32_t value;
    int type = kItemTodo;
    int percent = 0;
};

// Rolls the children's first custom value up into a parent and returns the result. The parent is a
// simple item, which keeps status and date roll-ups out of the way. The first setting switches on
// the roll-up of this value; the third and fourth select the operation and which children count or
// how they are weighted.
std::int32_t RollCustom(int operation, int include, std::initializer_list<CustomChild> children)
{
    COutline outline;
    outline.SetRollupCustom({1, 0, static_cast<std::uint8_t>(operation), static_cast<std::uint8_t>(include)});
    FillOutline(outline, {{0, "parent", kItemSimple}});
    for (const CustomChild& child : children) {
        FillOutline(outline, {{1, "child", child.type, child.percent}});
        // The child just appended is the last item, so its value is set before the next one is
        // added.
        outline.GetItem(outline.GetItemCount() - 1)->SetCustom1(child.value);
    }
    outline.RollUpItem(0);
    return outline.GetItem(0)->GetCustom1();
}

}  // namespace

TEST(Rollups, StatusIsTheAverageOfTheCountedChildren)
{
    CFixedClockScope clock(kNow);
    COutline outline;
    FillFamily(outline, {0, 50, 100});
    outline.GetItem(3)->SetCompletedDate(Day(2024, 6, 1));
    // (0 + 50 + 100) / 3 = 50. As the parent is not complete, the third child's completed date
    // must not reach it.
    EXPECT_TRUE(outline.RollUpItem(0));
    EXPECT_EQ(outline.GetItem(0)->GetPercentComplete(), 50);
    EXPECT_EQ(outline.GetItem(0)->GetCompletedDate().GetValue(), 0.0);
    EXPECT_FALSE(outline.RollUpItem(0)) << "nothing left to change";
    EXPECT_FALSE(outline.RollUpItem(1)) << "no children";
}

TEST(Rollups, ACompletedParentTakesTheLatestCompletedDate)
{
    CFixedClockScope clock(kNow);
    COutline outline;
    FillFamily(outline, {100, 100, 100});
    outline.GetItem(1)->SetCompletedDate(Day(2024, 6, 1));
    // The latest date sits on the middle child, so taking the first or the last child's date would
    // fail.
    outline.GetItem(2)->SetCompletedDate(Day(2024, 6, 3));
    outline.GetItem(3)->SetCompletedDate(Day(2024, 6, 2));
    EXPECT_TRUE(outline.RollUpItem(0));
    EXPECT_EQ(outline.GetItem(0)->GetPercentComplete(), 100);
    EXPECT_EQ(outline.GetItem(0)->GetCompletedDate(), Day(2024, 6, 3));

    COutline noDates;
    noDates.SetRollupDates(false);
    FillFamily(noDates, {100, 100});
    // With date roll-up off the children's dates are not consulted, and a parent that becomes
    // complete is stamped with the clock's time.
    noDates.RollUpItem(0);
    EXPECT_EQ(noDates.GetItem(0)->GetCompletedDate(), kNow);
}

TEST(Rollups, DatesRollUpFromTheCountedChildren)
{
    COutline outline;
    outline.SetRollupStatus(false);
    FillFamily(outline, {0, 0, 0, 0});
    outline.GetItem(1)->SetStartDate(Day(2024, 5, 3));
    outline.GetItem(3)->SetStartDate(Day(2024, 5, 1));  // child 2 has none: skipped
    outline.GetItem(2)->SetDueDate(Day(2024, 7, 1));
    outline.GetItem(4)->SetDueDate(Day(2024, 7, 9));
    outline.GetItem(1)->SetCompletedDate(Day(2024, 5, 9));  // the others have none
    // Start takes the earliest date and due the latest, and children without a date are skipped.
    // The completed date differs: one finished child out of four does not give the parent one.
    EXPECT_TRUE(outline.RollUpItem(0));
    const COutlineItem& parent = *outline.GetItem(0);
    EXPECT_EQ(parent.GetStartDate(), Day(2024, 5, 1));
    EXPECT_EQ(parent.GetDueDate(), Day(2024, 7, 9));
    EXPECT_EQ(parent.GetCompletedDate().GetValue(), 0.0);
    // Parent and children are all at 0 percent, so the value could not show that status was left
    // alone; the modified mask can.
    EXPECT_EQ(parent.GetModifiedMask() & FieldBit(kFieldPercent), 0u);

    COutline undated;
    FillFamily(undated, {0, 0});
    undated.RollUpItem(0);
    EXPECT_EQ(undated.GetItem(0)->GetStartDate().GetValue(), 0.0);
}

TEST(Rollups, SimpleItemsTakeNoPartInStatusAndDates)
{
    COutline simpleParent;
    simpleParent.SetRollupCustom({1, 0, 0, 0});
    FillFamily(simpleParent, {100, 100}, kItemSimple);
    simpleParent.GetItem(1)->SetDueDate(Day(2024, 1, 1));
    simpleParent.GetItem(1)->SetCustom1(250);
    EXPECT_TRUE(simpleParent.RollUpItem(0));
    EXPECT_EQ(simpleParent.GetItem(0)->GetPercentComplete(), 0);
    EXPECT_EQ(simpleParent.GetItem(0)->GetDueDate().GetValue(), 0.0);
    EXPECT_EQ(simpleParent.GetItem(0)->GetCustom1(), 250) << "the custom value still rolls up";

    COutline simpleChild;
    FillOutline(simpleChild, {{0, "parent"}, {1, "note", kItemSimple}, {1, "task", kItemTask, 40}});
    simpleChild.RollUpItem(0);
    // Counting the simple child would give (0 + 40) / 2 = 20.
    EXPECT_EQ(simpleChild.GetItem(0)->GetPercentComplete(), 40);
}

// The include values are 0 for all children, 1 for completed ones, 2 for incomplete ones, 3 to
// weight by percent and 4 to weight by the remaining percent. Simple children drop out under 1 and
// 2. Counts are stored in hundredths: three children give 300, and weights of 50 and 100 percent
// give 150.
TEST(Rollups, CustomOperations)
{
    const int sum = 0, count = 1, average = 2, minimum = 3, maximum = 4;
    const std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* what;
        int operation;
        int include;
        std::initializer_list<CustomChild> children;
        std::int32_t expected;
    } cases[] = {
        {"sum", sum, 0, {{100}, {250}, {-50}}, 300},
        {"average of negatives", average, 0, {{-100}, {-300}}, -200},
        {"average truncates toward zero", average, 0, {{-100}, {-100}, {-200}}, -133},
        {"minimum", minimum, 0, {{500}, {200}}, 200},
        {"maximum of negatives", maximum, 0, {{-500}, {-200}}, -200},
        {"maximum", maximum, 0, {{-500}, {700}, {200}}, 700},
        {"count", count, 0, {{1}, {2}, {3}}, 300},
        {"count completed", count, 1, {{1, kItemTodo, 100}, {2, kItemTodo, 50}, {3, kItemSimple, 100}}, 100},
        {"sum incomplete", sum, 2, {{100, kItemTodo, 100}, {200, kItemTask, 50}, {400, kItemSimple}}, 200},
        {"count weighted", count, 3, {{0, kItemTodo, 50}, {0, kItemTodo, 100}}, 150},
        {"sum weighted by remaining", sum, 4, {{1000, kItemTask, 25}}, 750},
        {"weighted product in 64 bits", sum, 3, {{2000000000, kItemTask, 100}}, 2000000000},
        {"sum clamped when stored", sum, 0, {{max32}, {max32}}, max32},
        {"unknown operation", 7, 0, {{100}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RollCustom(c.operation, c.include, c.children), c.expected) << c.what;
}

// The leaf gives 400 * 50 / 100 = 200 to mid. Weighting mid's value by its own 50 percent again
// would leave 100 at the top, counting the same progress twice.
TEST(Rollups, AChildWithChildrenContributesItsOwnValueUnweighted)
{
    COutline outline;
    outline.SetRollupCustom({1, 0, 0, 3});
    FillOutline(outline, {{0, "top"}, {1, "mid", kItemTask, 50}, {2, "leaf", kItemTask, 50}});
    outline.GetItem(2)->SetCustom1(400);
    EXPECT_TRUE(outline.RollUpAll());
    EXPECT_EQ(outline.GetItem(1)->GetCustom1(), 200) << "the leaf is weighted by its percent";
    EXPECT_EQ(outline.GetItem(0)->GetCustom1(), 200) << "mid has children: not weighted again";
}

TEST(Rollups, RollUpAllComputesChildrenBeforeParents)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "b1", kItemTodo, 100}, {2, "b2", kItemTodo, 0}, {1, "c", kItemTodo, 100},
                          {0, "d"}, {1, "d1", kItemTodo, 30}});
    // b becomes (100 + 0) / 2 = 50 first, then a becomes (50 + 100) / 2 = 75. Computing a before b
    // would use b's old 0 and give 50.
    EXPECT_TRUE(outline.RollUpAll());
    EXPECT_EQ(outline.GetItem(1)->GetPercentComplete(), 50);
    EXPECT_EQ(outline.GetItem(0)->GetPercentComplete(), 75);
    EXPECT_EQ(outline.GetItem(5)->GetPercentComplete(), 30);
    EXPECT_FALSE(outline.RollUpAll());

    outline.GetItem(3)->SetPercentComplete(100);
    EXPECT_TRUE(outline.RollUpBranch(1));
    EXPECT_EQ(outline.GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(outline.GetItem(0)->GetPercentComplete(), 75) << "the branch's parent is not computed";

    outline.SetRollupFlags({0, 0, 0, 0});
    outline.SetRollupCustom({0, 0, 0, 0});
    outline.GetItem(3)->SetPercentComplete(0);
    // b2 has changed and b's value is out of date, but with every roll-up switched off nothing is
    // computed.
    EXPECT_FALSE(outline.RollUpAll());
}

// The table holds both sides of each limit, for example 7 and 8 days ahead or 7 and 8 days late.
TEST(Rollups, DueDateStates)
{
    CFixedClockScope clock(kNow);
    const struct {
        int days;
        int state;
    } cases[] = {{45, kDueLater}, {31, kDueLater}, {30, kDueWithinMonth}, {8, kDueWithinMonth},
                 {7, kDueWithinWeek}, {2, kDueWithinWeek}, {1, kDueTomorrow}, {0, kDueToday},
                 {-1, kDueYesterday}, {-2, kDueWeekLate}, {-7, kDueWeekLate}, {-8, kDueMonthLate},
                 {-30, kDueMonthLate}, {-31, kDueLongLate}};
    COutlineItem item;
    item.SetType(kItemTodo);
    for (const auto& c : cases) {
        // A due time late in the day does not move the day.
        item.SetDueDate(COleDateTime(kNow.DatePart().GetValue() + c.days + 0.9));
        EXPECT_EQ(GetDueDateState(item, kNow), c.state) << c.days;
    }
    // The due date is still 31 days past, so completion takes precedence over lateness.
    item.SetPercentComplete(100);
    EXPECT_EQ(GetDueDateState(item, kNow), kDueCompleted);
    item.SetPercentComplete(0);
    item.SetDueDate(COleDateTime());
    EXPECT_EQ(GetDueDateState(item, kNow), kDueNone);
    item.SetType(kItemSimple);
    EXPECT_EQ(GetDueDateState(item, kNow), -1);
}

// Each set is indexed by a different property of the item: category, priority, level or due date
// state. The item has different values for them, and each set gets its own colour, so a mix-up of
// sets shows. GetItemColor receives no date, which is why the clock is fixed for the item to be
// due yesterday.
TEST(Rollups, ItemColoursComeFromTheColourSetOfTheMode)
{
    CFixedClockScope clock(kNow);
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}});
    COutlineItem& item = *outline.GetItem(1);
    item.SetCategory(3);
    item.SetPriority(2);
    item.SetDueDate(kNow.DatePart() - 1.0);
    // The explicit size of 16 makes category 40 lie beyond the set later on.
    outline.colorSets.sets[0].SetSize(16);
    outline.colorSets.sets[0].SetColor(3, 0x0000FF);
    outline.colorSets.sets[1].SetColor(2, 0x00FF00);
    outline.colorSets.sets[2].SetColor(1, 0xFF0000);
    outline.colorSets.sets[3].SetColor(kDueYesterday, 0x123456);

    const struct {
        std::uint32_t colorBy;
        std::uint32_t color;
    } cases[] = {{kColorByNone, 0}, {kColorByCategory, 0x0000FF}, {kColorByPriority, 0x00FF00},
                 {kColorByLevel, 0xFF0000}, {kColorByDueDate, 0x123456}, {9, 0}};
    for (const auto& c : cases) {
        outline.colorBy = c.colorBy;
        EXPECT_EQ(outline.GetItemColor(item), c.color) << c.colorBy;
    }

    outline.colorBy = kColorByCategory;
    item.SetCategory(4);
    EXPECT_EQ(outline.GetItemColor(item), 0u) << "an entry of 0 is no colour";
    item.SetCategory(40);
    EXPECT_EQ(outline.GetItemColor(item), 0u) << "beyond the set";
    outline.colorBy = kColorByDueDate;
    // The due date state of a simple item is -1, which must give no colour and not serve as an
    // index.
    item.SetType(kItemSimple);
    EXPECT_EQ(outline.GetItemColor(item), 0u);
}
