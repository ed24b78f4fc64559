#pragma once
// The slot list and the New, Rename and Delete flows both category dialogs share: each works on a
// working copy of a category list, lists slots 1 on (slot 0 is "no category") and warns through the
// prompt service.

#include <functional>
#include <string>

class CCategoryList;
class QListWidget;

// The name dialog: the name in place; false when cancelled or when the name is not usable.
using CategoryNameAsker = std::function<bool(std::string& name)>;

// Rows for the named slots from 1 on, each row's data its slot, sorted; with keepGaps, unnamed slots
// below the last named one get a row too. The row of selectSlot (else the first) is selected.
void FillCategorySlotList(QListWidget& list, const CCategoryList& categories, int selectSlot, bool keepGaps);
// The slot of the current row, -1 without one.
int SelectedCategorySlot(const QListWidget& list);
// Makes the row of a slot current; false when no row has it.
bool SelectCategorySlot(QListWidget& list, int slot);

// Names the first free slot from firstSlot on with an asked name; the slot, or -1 when the list is full,
// the name was not given or it is in use (each warned).
int NewCategorySlot(CCategoryList& categories, const CategoryNameAsker& askName, int firstSlot = 1);
// Renames a slot (from 1) with an asked name; false when nothing changed.
bool RenameCategorySlot(CCategoryList& categories, int slot, const CategoryNameAsker& askName);
// Clears a slot (from 1) once the user agrees; false when nothing changed.
bool DeleteCategorySlot(CCategoryList& categories, int slot);
