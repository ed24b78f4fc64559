#include "CategoryMenu.h"

#include "CategoryList.h"
#include "TextCase.h"
#include "ViewFonts.h"

#include <QAction>
#include <QMenu>

std::vector<std::pair<std::string, int>> SortCategoryNames(const CCategoryList& categories)
{
    std::vector<std::pair<std::string, int>> sorted;
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        if (name.empty())
            continue;
        auto at = sorted.begin();
        while (at != sorted.end() && CompareNoCase(at->first, name) < 0)
            ++at;
        sorted.insert(at, {name, slot});
    }
    return sorted;
}

void BuildCategoryMenu(QMenu& menu, const CCategoryList& categories, int currentSlot, unsigned firstId, int keep,
                       const std::function<void(unsigned)>& run)
{
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = keep; i < actions.size(); ++i) {
        menu.removeAction(actions[i]);
        if (actions[i]->parent() == &menu)
            actions[i]->deleteLater();
    }
    const std::string current = currentSlot >= 0 && currentSlot < categories.GetCount() ? categories.GetName(currentSlot) : std::string();
    const std::vector<std::pair<std::string, int>> sorted = SortCategoryNames(categories);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const unsigned id = firstId + static_cast<unsigned>(i);
        QAction* action = menu.addAction(AnsiToQString(sorted[i].first));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(!current.empty() && sorted[i].first == current);
        QObject::connect(action, &QAction::triggered, &menu, [run, id] {
            if (run)
                run(id);
        });
    }
}
