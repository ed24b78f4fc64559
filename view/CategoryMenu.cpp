/*
 * Turns category names into menu and combo box entries tied to their slots, and user text into
 * literal menu and tooltip text. BuildCategoryMenu trims the menu to its fixed entries, takes the
 * order from SortCategoryNames, cuts it to the id range and adds a checkable action per name.
 * AddCategoryEntries does its own sorting while inserting.
 */
#include "CategoryMenu.h"

#include "CategoryList.h"
#include "TextCase.h"
#include "ViewFonts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTextDocument>

#include <algorithm>
#include <string>
#include <vector>

QString MenuText(std::string_view ansi)
{
    QString text = AnsiToQString(ansi);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

QString PlainToolTip(std::string_view ansi)
{
    const QString text = AnsiToQString(ansi);
    // Tooltips render anything that looks like markup; escaped inside a rich-text frame it shows as typed.
    return Qt::mightBeRichText(text) ? QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()) : text;
}

void TrimMenu(QMenu& menu, int keep)
{
    // A copy of the list, so removing actions from the menu does not shift the indexes of this
    // loop.
    const QList<QAction*> actions = menu.actions();
    for (int i = std::max(keep, 0); i < actions.size(); ++i) {
        QAction* action = actions[i];
        menu.removeAction(action);
        // Entries the menu created itself go; shared command actions of the frame stay alive.
        if (action->parent() == &menu) {
            if (QMenu* sub = action->menu(); sub != nullptr && sub->parent() == &menu)
                sub->deleteLater();
            // Deferred deletion keeps the action alive until control is back in the event loop, so
            // its own triggered handler may rebuild the menu.
            action->deleteLater();
        }
    }
}

std::vector<std::pair<std::string, int>> SortCategoryNames(const CCategoryList& categories)
{
    // Each name goes before the first name already placed that is not smaller, so of two names that differ
    // only in case the later slot comes first.
    std::vector<std::pair<std::string, int>> sorted;
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        if (name.empty())
            continue;
        // "Work", "home", "work" in slots 0, 1, 2 end up as home 1, work 2, Work 0.
        const auto at = std::find_if(sorted.begin(), sorted.end(),
                                     [&](const auto& placed) { return CompareNoCase(placed.first, name) >= 0; });
        sorted.insert(at, {name, slot});
    }
    return sorted;
}

std::map<unsigned, int> BuildCategoryMenu(QMenu& menu, int keep, const CCategoryList& categories, int currentSlot,
                                          const CategoryChosen& chosen, unsigned firstId, unsigned lastId)
{
    TrimMenu(menu, keep);
    std::vector<std::pair<std::string, int>> named = SortCategoryNames(categories);
    // The default range 4100 to 4139 has room for 40; a reversed range gives 0 instead of wrapping
    // around. Names beyond the room are dropped from the end of the sorted order.
    const std::size_t room = lastId >= firstId ? lastId - firstId + 1 : 0;
    if (named.size() > room)
        named.resize(room);
    const std::string current = currentSlot >= 0 ? categories.GetName(currentSlot) : std::string();
    std::map<unsigned, int> ids;
    for (std::size_t i = 0; i < named.size(); ++i) {
        const unsigned id = firstId + static_cast<unsigned>(i);
        const int slot = named[i].second;
        QAction* action = new QAction(MenuText(named[i].first), &menu);
        action->setData(id);
        action->setCheckable(true);
        // Compared by exact name rather than slot, so two slots with an identical name are both
        // checked.
        action->setChecked(currentSlot >= 0 && named[i].first == current);
        // Captured by value because the handler runs after this function has returned.
        QObject::connect(action, &QAction::triggered, &menu, [chosen, id, slot] {
            if (chosen)
                chosen(id, slot);
        });
        menu.addAction(action);
        ids[id] = slot;
    }
    return ids;
}

void AddCategoryEntries(QComboBox& combo, const CCategoryList& categories)
{
    // Entries already in the combo stay in front and take no part in the sorting.
    const int first = combo.count();
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        if (name.empty())
            continue;
        int at = first;
        // Stepping past equal names keeps the earlier slot first: "Work" in slot 0 stays ahead of
        // "work" in slot 2.
        while (at < combo.count() && CompareNoCase(combo.itemText(at).toStdString(), name) <= 0)
            ++at;
        combo.insertItem(at, QString::fromStdString(name), slot);
    }
}
