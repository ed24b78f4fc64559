/*
 * Computes a parent item's percentage, dates and custom value from its direct children, and picks
 * an item's colour. RollUpAll starts RollUpBranch at the first item; that walks a range of the
 * flat item list backwards and calls RollUpItem for each item with children, so a parent reads
 * child values that are already rolled up. The three rollup switches decide which results are
 * stored, and the returned flag tells whether an item changed. GetItemColor uses GetDueDateState
 * as one of several sources for an index into a colour set.
 */
#include "Rollups.h"

#include "Outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Limits instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Whether a child counts for the custom roll-up under the include option.
bool QualifiesForCustom(const COutlineItem& child, int include)
{
    const bool typed = child.GetType() != kItemSimple;
    // 0 takes every child, simple ones too; 1 takes completed typed children and 2 unfinished
    // ones. 3 and 4 take all typed children, and RollUpItem then weights them by the done or the
    // remaining percentage. Another number takes none.
    switch (include) {
    case 0:
        return true;
    case 1:
        return typed && child.GetPercentComplete() == 100;
    case 2:
        return typed && child.GetPercentComplete() < 100;
    case 3:
    case 4:
        return typed;
    default:
        return false;
    }
}

}  // namespace

int GetDueDateState(const COutlineItem& item, const COleDateTime& now)
{
    if (item.GetType() == kItemSimple)
        return -1;
    // Tested before the date, so a finished item counts as completed even when it is overdue or
    // has no due date.
    if (item.GetPercentComplete() == 100)
        return kDueCompleted;
    if (item.GetDueDate().GetValue() == 0.0)
        return kDueNone;
    // Both times are cut to whole days first, so the clock time does not matter: due 45000.25
    // against now 44999.9 is 1 day, tomorrow. The tests below run from the largest number down,
    // and each relies on the earlier ones having failed.
    const double days = std::floor(item.GetDueDate().GetValue()) - std::floor(now.GetValue());
    if (days > 30)
        return kDueLater;
    if (days >= 8)
        return kDueWithinMonth;
    if (days >= 2)
        return kDueWithinWeek;
    if (days == 1)
        return kDueTomorrow;
    if (days == 0)
        return kDueToday;
    if (days == -1)
        return kDueYesterday;
    if (days >= -7)
        return kDueWeekLate;
    if (days >= -30)
        return kDueMonthLate;
    return kDueLongLate;
}

// Reads the direct children once, gathering all results, then stores those that are switched on
// and differ. Percentage and dates need a typed parent with at least one typed child; the custom
// value is rolled up for simple parents too.
bool COutline::RollUpItem(int index)
{
    if (!items.HasChildren(index))
        return false;
    COutlineItem& parent = *items.GetItem(index);
    const bool parentTyped = parent.GetType() != kItemSimple;
    const int include = rollupCustomInclude;
    const int operation = rollupCustomOperation;

    int counted = 0;
    std::int64_t percentSum = 0;
    COleDateTime earliestStart;
    COleDateTime latestDue;
    COleDateTime latestCompleted;
    bool completedOpen = true;  // every counted child so far has a completed date
    // Custom values are summed and multiplied in 64 bits and clamped only when stored.
    std::int64_t accumulator = 0;
    int contributions = 0;

    // A parent's first child directly follows it in the list, which the HasChildren test above
    // makes sure of.
    for (int c = index + 1; c != -1; c = items.FindNextSibling(c, false)) {
        const COutlineItem& child = *items.GetItem(c);
        if (parentTyped && child.GetType() != kItemSimple) {
            ++counted;
            percentSum += child.GetPercentComplete();
            const COleDateTime& start = child.GetStartDate();
            // A date of 0.0 means none. A child without a start date must not win as the earliest,
            // so it is passed over once a real date is held.
            if (earliestStart.GetValue() == 0.0 || (start.GetValue() != 0.0 && start < earliestStart))
                earliestStart = start;
            const COleDateTime& due = child.GetDueDate();
            if (latestDue.GetValue() == 0.0 || due > latestDue)
                latestDue = due;
            // The parent gets a completed date if all its typed children have one. The first child
            // without one clears the result, and completedOpen keeps later children from setting
            // it again.
            if (completedOpen) {
                const COleDateTime& completed = child.GetCompletedDate();
                if (completed.GetValue() == 0.0) {
                    latestCompleted = COleDateTime();
                    completedOpen = false;
                } else if (latestCompleted.GetValue() == 0.0 || completed > latestCompleted) {
                    latestCompleted = completed;
                }
            }
        }

        if (!rollupCustom || !QualifiesForCustom(child, include))
            continue;
        // Only children without children of their own are weighted, because a parent's custom
        // value was already built from weighted ones and would be reduced twice.
        const bool weighted = (include == 3 || include == 4) && !items.HasChildren(c);
        const std::int64_t percent = child.GetPercentComplete();
        // With a custom value of 50 at 30 percent done, option 3 gives 50 * 30 / 100 = 15 and
        // option 4 gives 50 * 70 / 100 = 35.
        const std::int64_t weight = include == 3 ? percent : 100 - percent;
        std::int64_t value = child.GetCustom1();
        if (weighted)
            value = value * weight / 100;
        switch (operation) {
        case 0:
        case 2:
            accumulator += value;
            break;
        case 1:
            // Counts children in hundredths and ignores their custom values: three unweighted
            // children give 300, and a weighted one at 30 percent under option 3 adds 30.
            accumulator += weighted ? weight : 100;
            break;
        case 3:
            accumulator = contributions == 0 ? value : std::min(accumulator, value);
            break;
        case 4:
            // Seeded by the first child like the minimum, so negative values roll up.
            accumulator = contributions == 0 ? value : std::max(accumulator, value);
            break;
        default:
            break;
        }
        ++contributions;
    }

    bool changed = false;
    if (counted > 0) {
        if (rollupStatus) {
            // The division drops the fraction, so 100, 100 and 99 give 99 and one unfinished child
            // keeps the parent from reaching 100.
            const int average = static_cast<int>(percentSum / counted);
            if (average != parent.GetPercentComplete()) {
                parent.SetPercentComplete(average);
                // Touched only when the percentage changes, so a parent that stays at 100 keeps
                // its completed date. With rollupDates on, the children's latest completed date
                // replaces this one below.
                parent.SetCompletedDate(average == 100 ? COleDateTime::GetCurrentTime() : COleDateTime());
                changed = true;
            }
        }
        if (rollupDates) {
            if (!COutlineItem::DatesEqual(parent.GetDueDate(), latestDue)) {
                parent.SetDueDate(latestDue);
                changed = true;
            }
            if (!COutlineItem::DatesEqual(parent.GetStartDate(), earliestStart)) {
                parent.SetStartDate(earliestStart);
                changed = true;
            }
            if (!COutlineItem::DatesEqual(parent.GetCompletedDate(), latestCompleted)) {
                parent.SetCompletedDate(latestCompleted);
                changed = true;
            }
        }
    }
    if (rollupCustom) {
        std::int64_t result = accumulator;
        // Operation 2 gathers a sum like operation 0 and becomes an average here. Without a
        // qualifying child the division is skipped and 0 is stored.
        if (operation == 2 && contributions != 0)
            result /= contributions;
        const std::int32_t stored = ClampToInt32(result);
        if (stored != parent.GetCustom1()) {
            parent.SetCustom1(stored);
            changed = true;
        }
    }
    return changed;
}

// For levels 0, 1, 2, 1, 0 and index 1 the range ends at 4, and items 3, 2 and 1 are visited in
// that order. Items above index, its own parent among them, are not recomputed.
bool COutline::RollUpBranch(int index)
{
    const int count = GetItemCount();
    if (index < 0 || index >= count)
        return false;
    // The item, its following siblings and all their descendants end at the first shallower item.
    const std::uint32_t level = items.GetItem(index)->GetLevel();
    int end = index + 1;
    while (end < count && items.GetItem(end)->GetLevel() >= level)
        ++end;
    // Backwards, every child is complete before its parent is computed; no recursion, so depth costs
    // no stack.
    bool changed = false;
    for (int i = end - 1; i >= index; --i)
        if (items.HasChildren(i) && RollUpItem(i))
            changed = true;
    return changed;
}

bool COutline::RollUpAll()
{
    if (!rollupDates && !rollupStatus && !rollupCustom)
        return false;
    // An empty outline is caught by the range check in RollUpBranch.
    return RollUpBranch(0);
}

std::uint32_t COutline::GetItemColor(const COutlineItem& item) const
{
    // Stays -1 for a simple item coloured by due date, which the range check below turns into 0,
    // the same result as for no colour set. 64 bits hold the unsigned level without a change of
    // sign.
    std::int64_t index = -1;
    switch (colorBy) {
    case kColorByCategory:
        index = item.GetCategory();
        break;
    case kColorByPriority:
        index = item.GetPriority();
        break;
    case kColorByLevel:
        index = item.GetLevel();
        break;
    case kColorByDueDate:
        index = GetDueDateState(item, COleDateTime::GetCurrentTime());
        break;
    default:
        return 0;
    }
    const CColorSet* set = colorSets.GetSetForColorBy(static_cast<int>(colorBy));
    if (set == nullptr || index < 0 || index >= set->GetSize())
        return 0;
    return set->GetColor(static_cast<int>(index));
}
