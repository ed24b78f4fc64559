/*
 * Loads a page once, tracks whether it has been changed and routes F1 to one help handler shared
 * by all pages. Subclasses fill in the virtual hooks. SetModified is what tells the sheet of a
 * change, and it emits only when the flag is set, not when it is cleared.
 */
#include "PropertyPage.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

std::function<void(int)>& HelpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

}  // namespace

CPropertyPage::CPropertyPage(int dialogId, const QString& caption, QWidget* parent) : QWidget(parent), dialogId(dialogId)
{
    setWindowTitle(caption);
}

void CPropertyPage::EnsureCreated()
{
    if (created)
        return;
    // Set first, so a nested call from OnInitDialog returns at once.
    created = true;
    {
        // Filling the controls runs their change handlers: the sheet hears of none of it.
        const QSignalBlocker blocker(this);
        OnInitDialog();
    }
    // Needed after the load: the blocker silences only the page's signal, while the handlers still
    // set this flag.
    modified = false;
}

void CPropertyPage::SetModified(bool on)
{
    modified = on;
    if (on)
        emit Modified();
}

void CPropertyPage::UpdateData(bool store)
{
    CDataExchange dx(store);
    DoDataExchange(dx);
}

void CPropertyPage::SetHelpHandler(std::function<void(int)> handler)
{
    HelpHandler() = std::move(handler);
}

void CPropertyPage::ShowHelp(int topic)
{
    if (topic > 0 && HelpHandler())
        HelpHandler()(topic);
}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(GetHelpTopic());
        return;
    }
    QWidget::keyPressEvent(event);
}
