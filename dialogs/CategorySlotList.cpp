/*
 * Shows category slots as sorted list rows and runs the questions and checks behind New, Rename
 * and Delete. Sorting breaks any link between row number and slot, so each row carries its slot
 * under Qt::UserRole and lookups go through that. The three editing flows change only the category
 * list, so the caller has to refill the widget afterwards.
 */
#include "CategorySlotList.h"

#include "CategoryList.h"
#include "DialogsStringIds.h"
#include "Services.h"
#include "StringTable.h"

#include <QListWidget>

namespace {
using namespace DialogsStringId;

PromptAnswer AskUser(unsigned id, const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    return GetPrompt().Ask(id, text, PromptStyle{buttons, icon, 0});
}

// True when a slot other than skipSlot holds the name; warns then.
bool WarnNameInUse(const CCategoryList& categories, const std::string& name, int skipSlot)
{
    if (categories.FindByName(name, skipSlot) == -1)
        return false;
    AskUser(idCategoryNameInUse, FormatStringId(idCategoryNameInUse, name.c_str()), PromptButtons::ok,
            PromptIcon::warning);
    return true;
}
}  // namespace

void FillCategorySlotList(QListWidget& list, const CCategoryList& categories, int selectSlot, bool keepGaps)
{
    list.clear();
    // Finds the highest named slot, so trailing free slots get no row even with keepGaps. With
    // names in slots 1 and 4, keepGaps gives rows for 1 to 4, otherwise for 1 and 4; with no names
    // the list stays empty.
    int last = 0;
    for (int slot = 1; slot < categories.GetCount(); ++slot)
        if (!categories.GetName(slot).empty())
            last = slot;
    for (int slot = 1; slot <= last; ++slot) {
        if (!keepGaps && categories.GetName(slot).empty())
            continue;
        // Plain text: a name is shown as it is, "&" and all.
        auto* row = new QListWidgetItem(QString::fromStdString(categories.GetName(slot)), &list);
        row->setData(Qt::UserRole, slot);
    }
    list.sortItems();
    // Chosen only after sorting, so the fallback is the first row as displayed.
    QListWidgetItem* chosen = list.count() > 0 ? list.item(0) : nullptr;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->data(Qt::UserRole).toInt() == selectSlot)
            chosen = list.item(row);
    if (chosen != nullptr)
        list.setCurrentItem(chosen);
}

int SelectedCategorySlot(const QListWidget& list)
{
    const QListWidgetItem* row = list.currentItem();
    return row == nullptr ? -1 : row->data(Qt::UserRole).toInt();
}

bool SelectCategorySlot(QListWidget& list, int slot)
{
    bool found = false;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->data(Qt::UserRole).toInt() == slot) {
            list.setCurrentRow(row);
            found = true;
        }
    return found;
}

int NewCategorySlot(CCategoryList& categories, const CategoryNameAsker& askName, int firstSlot)
{
    // The free slot is looked up before the name is asked for, so a full list is reported before
    // the user types anything.
    const int slot = categories.FindFreeSlot(firstSlot);
    if (slot < 0) {
        AskUser(idTooManyCategories, LoadString(idTooManyCategories), PromptButtons::ok, PromptIcon::warning);
        return -1;
    }
    std::string name;
    // The duplicate check runs only once a name was given; -1 exempts no slot from it.
    if (!askName(name) || WarnNameInUse(categories, name, -1))
        return -1;
    categories.SetName(slot, name, true);
    return slot;
}

bool RenameCategorySlot(CCategoryList& categories, int slot, const CategoryNameAsker& askName)
{
    // Turns away slot 0 as well as the -1 that SelectedCategorySlot gives without a current row.
    if (slot < 1)
        return false;
    std::string name = categories.GetName(slot);
    // The slot being renamed is left out of the search, or confirming its present name would be
    // reported as a duplicate.
    if (!askName(name) || WarnNameInUse(categories, name, slot))
        return false;
    categories.SetName(slot, name, true);
    return true;
}

bool DeleteCategorySlot(CCategoryList& categories, int slot)
{
    if (slot < 1)
        return false;
    const std::string name = categories.GetName(slot);
    if (AskUser(idAskDeleteCategory, FormatStringId(idAskDeleteCategory, name.c_str()), PromptButtons::okCancel,
                PromptIcon::question) != PromptAnswer::ok)
        return false;
    // The slot is emptied in place and not taken out of the list, so the slots after it keep their
    // numbers.
    categories.SetName(slot, "", true);
    return true;
}
