#pragma once
// The edit-mode codes of the outline grid: what is open or in progress in a view. The column kinds
// keep the codes of the cells and popups they open (ColumnDelegate.h).

// Edit-mode codes of the view (what is open or in progress).
namespace EditMode {
constexpr int caret = 0;
constexpr int spellEditor = 1;
constexpr int pressExpand = 2;
constexpr int pressStatus = 3;
constexpr int itemDrag = 4;
constexpr int percentDrag = 5;
constexpr int textDrag = 6;
constexpr int gutterDrag = 22;
constexpr int startDateCell = 7;
constexpr int dueDateCell = 8;
constexpr int completedDateCell = 9;
constexpr int startCalendar = 10;
constexpr int dueCalendar = 11;
constexpr int completedCalendar = 12;
constexpr int priorityList = 13;
constexpr int categoryList = 14;
constexpr int contactList = 15;
constexpr int percentBox = 16;
constexpr int linkPopup = 17;
constexpr int notePopup = 18;
constexpr int categoryPopup = 19;
constexpr int keywordsPopup = 20;
constexpr int customBox = 21;
}  // namespace EditMode
