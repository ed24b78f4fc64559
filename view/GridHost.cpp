/*
 * Supplies the default answers to the grid's requests and keeps the one host in use. GetGridHost
 * falls back to a shared default object, so callers get a usable reference before any host is
 * registered and after it is reset to null.
 */
#include "GridHost.h"

#include "OutlinerView.h"

#include <QAction>
#include <QWidget>

namespace {

IGridHost* registeredHost = nullptr;

IGridHost& DefaultHost()
{
    static IGridHost host;
    return host;
}

}  // namespace

void IGridHost::LoadAccelerators(unsigned table)
{
    lastTable = table;
}

QAction* IGridHost::FindCommandAction(QWidget* from, unsigned id)
{
    if (from == nullptr)
        return nullptr;
    return from->window()->findChild<QAction*>(QStringLiteral("command%1").arg(id), Qt::FindDirectChildrenOnly);
}

void IGridHost::ExecuteCommand(COutlinerView& view, unsigned id)
{
    // A disabled action ends the command here; falling through would let the view's handler run it
    // all the same.
    if (QAction* action = FindCommandAction(&view, id)) {
        if (action->isEnabled())
            action->trigger();
        return;
    }
    view.OnCommand(id);
}

bool IGridHost::OpenDocumentFile(const std::string& /*path*/)
{
    return false;
}

QWidget* IGridHost::PopupParent(QWidget* from)
{
    return from != nullptr ? from->window() : nullptr;
}

void SetGridHost(IGridHost* host)
{
    registeredHost = host;
}

IGridHost& GetGridHost()
{
    return registeredHost != nullptr ? *registeredHost : DefaultHost();
}
