#include "CommandTarget.h"

#include "CommandIds.h"

#include <algorithm>

void CCommandTarget::OnCommand(unsigned id, Handler handler, Updater updater)
{
    entries[id] = Entry{std::move(handler), std::move(updater)};
}

void CCommandTarget::OnCommandRange(unsigned first, unsigned last, Handler handler, Updater updater)
{
    ranges.push_back(Range{first, last, Entry{std::move(handler), std::move(updater)}});
}

void CCommandTarget::RemoveCommand(unsigned id)
{
    entries.erase(id);
}

const CCommandTarget::Entry* CCommandTarget::Find(unsigned id) const
{
    if (auto it = entries.find(id); it != entries.end())
        return &it->second;
    // The newest range wins, like a single entry registered again.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        if (id >= it->first && id <= it->last)
            return &it->entry;
    return nullptr;
}

bool CCommandTarget::HandlesCommand(unsigned id) const
{
    const Entry* entry = Find(id);
    return entry != nullptr && entry->handler;
}

bool CCommandTarget::ExecuteCommand(unsigned id)
{
    const Entry* entry = Find(id);
    if (entry == nullptr || !entry->handler)
        return false;
    // The handler may replace this very entry (or close the window that owns it): run a copy.
    const Handler handler = entry->handler;
    handler(id);
    return true;
}

bool CCommandTarget::UpdateCommand(CCmdUI& ui)
{
    const Entry* entry = Find(ui.GetId());
    if (entry == nullptr || !entry->handler)
        return false;
    ui.Enable(true);
    if (entry->updater)
        entry->updater(ui);
    return true;
}

bool RouteCommand(const CommandRoute& route, unsigned id)
{
    for (CCommandTarget* target : route)
        if (target != nullptr && target->HandlesCommand(id))
            return target->ExecuteCommand(id);
    return false;
}

void RouteCommandUpdate(const CommandRoute& route, CCmdUI& ui)
{
    for (CCommandTarget* target : route)
        if (target != nullptr && target->UpdateCommand(ui))
            return;
    ui.Enable(false);
}

std::vector<std::string> CAcceleratorTable::KeysOf(unsigned command) const
{
    std::vector<std::string> result;
    for (const auto& [key, id] : keys)
        if (id == command)
            result.push_back(key);
    return result;
}

namespace {

CAcceleratorTable MakeGridTable()
{
    CAcceleratorTable table;
    table.id = Accel::grid;
    table.keys = {
        {"Ctrl+N", Cmd::fileNew},
        {"Ctrl+O", Cmd::fileOpen},
        {"Ctrl+S", Cmd::fileSave},
        {"Ctrl+Shift+S", Cmd::saveAll},
        {"Ctrl+Z", Cmd::editUndo},
        {"Alt+Shift+J", Cmd::jumpToLinkDialog},
        {"Alt+J", Cmd::jumpToLink},
        {"Alt+K", Cmd::keywordList},
        {"Alt+L", Cmd::keywordList},
        {"Alt+P", Cmd::preferences},
        {"Alt+S", Cmd::editFilters},
        {"Alt+T", Cmd::enableFilter},
        {"Alt+R", Cmd::editActiveFilter},
        {"F10", Cmd::outlineDetails},
        {"Alt+C", Cmd::nextView},
        {"Alt+M", Cmd::toggleOutlinesBar},
        {"F1", Cmd::help},
        {"Ctrl+F", Cmd::find},
        {"Ctrl+G", Cmd::findNext},
        {"Ctrl+U", Cmd::replace},
        {"F7", Cmd::spellCheck},
        {"Ctrl+F7", Cmd::spellCheckNotes},
    };
    return table;
}

CAcceleratorTable MakeNotesTable()
{
    CAcceleratorTable table;
    table.id = Accel::notes;
    table.keys = {
        {"Ctrl+D", Cmd::insertDate},
        {"Ctrl+F", Cmd::find},
        {"Ctrl+G", Cmd::findNext},
        {"Alt+M", Cmd::toggleOutlinesBar},
        {"Ctrl+T", Cmd::insertTime},
        {"Num++", Cmd::expandOne},
        {"Ctrl+Backspace", Cmd::deleteWordBack},
        {"F1", Cmd::help},
        {"F7", Cmd::spellCheck},
        {"Ctrl+F7", Cmd::spellCheckNotes},
        {"F9", Cmd::spellCheckItem},
        {"Num+-", Cmd::collapseOne},
    };
    return table;
}

}  // namespace

CAcceleratorTable& GetAcceleratorTable(unsigned id)
{
    static CAcceleratorTable grid = MakeGridTable();
    static CAcceleratorTable notes = MakeNotesTable();
    static std::map<unsigned, CAcceleratorTable> others;
    if (id == Accel::grid)
        return grid;
    if (id == Accel::notes)
        return notes;
    CAcceleratorTable& table = others[id];
    table.id = id;
    return table;
}
