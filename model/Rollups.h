#pragma once
// Helpers of the outline's roll-ups and item colours (COutline::RollUpItem, RollUpBranch, RollUpAll and
// GetItemColor live with them in Rollups.cpp).

#include "OleDate.h"

class COutlineItem;

// Due-date states: the index into the due-date colour set.
enum DueDateState : int {
    kDueNone = 0,         // no due date
    kDueLater = 1,        // more than 30 days ahead
    kDueWithinMonth = 2,  // 8 to 30 days ahead
    kDueWithinWeek = 3,   // 2 to 7 days ahead
    kDueTomorrow = 4,
    kDueToday = 5,
    kDueYesterday = 6,    // 1 day late
    kDueWeekLate = 7,     // 2 to 7 days late
    kDueMonthLate = 8,    // 8 to 30 days late
    kDueLongLate = 9,     // more than 30 days late
    kDueCompleted = 10,
};

// The item's due-date state at now (both cut to whole days); -1 for a simple item, which has none.
int GetDueDateState(const COutlineItem& item, const COleDateTime& now);
