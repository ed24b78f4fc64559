/*
 * Ties F1 in a dialog to a help topic; the overload with a fixed number wraps it in a function and
 * hands it to the other one.
 */
#include "DialogHelp.h"

#include "PropertyPage.h"

#include <QShortcut>
#include <QWidget>

void InstallHelpKey(QWidget& dialog, int topic)
{
    InstallHelpKey(dialog, [topic] { return topic; });
}

void InstallHelpKey(QWidget& dialog, std::function<int()> topicOf)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
    shortcut->setObjectName("helpKey");
    // Works while the dialog or one of its child widgets has the focus.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, [topicOf = std::move(topicOf)] {
        if (const int topic = topicOf(); topic > 0)
            CPropertyPage::ShowHelp(topic);
    });
}
