#pragma once
// The column kinds of a view, one number each (0 to 17). A view stores its columns by these numbers, the
// outline file by each kind's XML name, the handheld by each kind's key; a flat list sorts by each kind's
// sort key and the grid shows each kind through its delegate. Those tables are checked against count where
// they are compiled, so a kind added here cannot be left out of one (view/ColumnDelegate.h lists them).

namespace ColumnKind {
constexpr int startDate = 0;
constexpr int dueDate = 1;
constexpr int completedDate = 2;
constexpr int status = 3;
constexpr int percent = 4;
constexpr int priority = 5;
constexpr int category = 6;
constexpr int note = 7;
constexpr int linked = 8;
constexpr int itemNumber = 9;
constexpr int outline = 10;
constexpr int created = 11;
constexpr int daysUntilDue = 12;
constexpr int contact = 13;
constexpr int keywords = 14;
constexpr int categoryIcon = 15;
constexpr int keywordIcons = 16;
constexpr int custom = 17;
// One more than the last kind: a new kind takes this number, and this grows by one.
constexpr int count = 18;
}  // namespace ColumnKind
