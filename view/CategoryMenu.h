#pragma once
// The Category submenu of the Item menu, shared by the grid and the outline window: the outline's
// category names sorted without regard to case, each with its command id, the current item's checked.

#include <functional>
#include <string>
#include <vector>

class CCategoryList;
class QMenu;

// The non-empty names of the list in menu order: a name goes before the first name already placed that
// is not smaller (so of two names differing only in case, the later one comes first); with its slot.
std::vector<std::pair<std::string, int>> SortCategoryNames(const CCategoryList& categories);

// Keeps the menu's first keep entries, then appends one entry per sorted name with command id
// firstId + its position (also the action's data) and checks the name of currentSlot. A chosen entry
// runs run(id).
void BuildCategoryMenu(QMenu& menu, const CCategoryList& categories, int currentSlot, unsigned firstId, int keep,
                       const std::function<void(unsigned)>& run);
