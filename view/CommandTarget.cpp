/*
 * Looks up a command id in one target or along a route of targets, then runs its handler or fills
 * its menu state. Running and updating share one lookup and both need a handler, so the target
 * that sets a command's state is the one that would run it. The accelerator tables are built from
 * the table of commands on first use and stay changeable afterwards.
 */
#include "CommandTarget.h"

#include "CommandIds.h"
#include "CommandTable.h"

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
    // Ranges stay untouched, so a range that covers the id answers for it again.
    entries.erase(id);
}

const CCommandTarget::Entry* CCommandTarget::Find(unsigned id) const
{
    // A single entry beats ranges, whenever they were added: with 4100..4139 and 4105 registered,
    // 4105 gets its own handler. An entry with an empty handler hides the range too.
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
    // This target may be gone once the handler returns, so no member is used after it.
    handler(id);
    return true;
}

bool CCommandTarget::UpdateCommand(CCmdUI& ui)
{
    const Entry* entry = Find(ui.GetId());
    if (entry == nullptr || !entry->handler)
        return false;
    // Enabled first, so an updater need only speak up to disable the command.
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

// An accelerator table from the keys column of the table of commands, in the table's order.
CAcceleratorTable MakeTable(unsigned id, const char* CCommandInfo::*column)
{
    CAcceleratorTable table;
    table.id = id;
    for (const CCommandInfo& command : GetCommandTable())
        for (std::string& key : SplitKeys(command.*column))
            table.keys.emplace_back(std::move(key), command.id);
    return table;
}

}  // namespace

CAcceleratorTable& GetAcceleratorTable(unsigned id)
{
    static CAcceleratorTable grid = MakeTable(Accel::grid, &CCommandInfo::gridKeys);
    static CAcceleratorTable notes = MakeTable(Accel::notes, &CCommandInfo::notesKeys);
    static std::map<unsigned, CAcceleratorTable> others;
    if (id == Accel::grid)
        return grid;
    if (id == Accel::notes)
        return notes;
    // An unknown id gets an empty table on first request. Map nodes don't move, so references
    // handed out earlier stay valid as tables are added.
    CAcceleratorTable& table = others[id];
    table.id = id;
    return table;
}
