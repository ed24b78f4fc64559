#pragma once
// The Category sub-menu shared by the grid's context menus, the Item menu and the notes pane's window:
// one builder, names sorted without regard to case, each entry tied to the slot it was built for. And the
// one place that turns a name from user data into menu text.

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CCategoryList;
class QComboBox;
class QMenu;

// A name from user data as menu text: shown literally ("&" doubled so it marks no mnemonic).
QString MenuText(std::string_view ansi);

// A name from user data as tooltip text: shown literally even when it looks like markup.
QString PlainToolTip(std::string_view ansi);

// Removes every entry of the menu after the first keep (their sub-menus with them).
void TrimMenu(QMenu& menu, int keep);

// The non-empty names with their slots in menu order: sorted without regard to case, and of two names that
// differ only in case the later slot first.
std::vector<std::pair<std::string, int>> SortCategoryNames(const CCategoryList& categories);

// Appends the non-empty names to a combo box, each with its slot as item data, sorted without regard to
// case (of equal names the earlier slot first); shown as plain text.
void AddCategoryEntries(QComboBox& combo, const CCategoryList& categories);

// Keeps the first keep entries, then appends the non-empty category names as firstId + sorted position
// (at most lastId - firstId + 1 of them), checking the entry whose name is that of currentSlot (-1: none).
// chosen gets the id and the slot of the entry the user picks. Returns id -> slot of every entry.
using CategoryChosen = std::function<void(unsigned id, int slot)>;
std::map<unsigned, int> BuildCategoryMenu(QMenu& menu, int keep, const CCategoryList& categories, int currentSlot,
                                          const CategoryChosen& chosen, unsigned firstId = 4100, unsigned lastId = 4139);
