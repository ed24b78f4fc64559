#pragma once
// Command routing. Each menu item, toolbar button and accelerator carries a command id (CommandIds.h).
// A command goes to the first target of the route that has a handler for it: the active outline
// window's views, the outline window itself, the main frame, then the application object. The same
// route decides each command's state when a menu opens and when the program is idle: the target's update
// handler enables, checks or renames it, a handler without one leaves it enabled, and a command nobody
// handles is disabled.
//
// Accelerator tables are named sets of keys, one of which is in force at a time (the grid's table 128,
// the notes pane's and cell editors' table 164).

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : id(id) {}

    unsigned GetId() const { return id; }
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(const std::string& value) { text = value; hasText = true; }

    bool IsEnabled() const { return enabled; }
    bool IsChecked() const { return checked; }
    bool HasText() const { return hasText; }
    const std::string& GetText() const { return text; }

private:
    unsigned id;
    bool enabled = true;
    bool checked = false;
    bool hasText = false;
    std::string text;
};

class CCommandTarget {
public:
    using Handler = std::function<void(unsigned id)>;
    using Updater = std::function<void(CCmdUI& ui)>;

    virtual ~CCommandTarget() = default;

    // One handler per id (a later registration replaces the earlier one); ranges cover first..last.
    void OnCommand(unsigned id, Handler handler, Updater updater = {});
    void OnCommandRange(unsigned first, unsigned last, Handler handler, Updater updater = {});
    void RemoveCommand(unsigned id);

    bool HandlesCommand(unsigned id) const;
    // Runs the handler; false when this target has none for the id.
    bool ExecuteCommand(unsigned id);
    // Runs the update handler (none: enabled); false when this target has no handler for the id.
    bool UpdateCommand(CCmdUI& ui);

private:
    struct Entry {
        Handler handler;
        Updater updater;
    };
    struct Range {
        unsigned first;
        unsigned last;
        Entry entry;
    };
    const Entry* Find(unsigned id) const;

    std::map<unsigned, Entry> entries;
    std::vector<Range> ranges;
};

// A route: the targets in the order they are asked.
using CommandRoute = std::vector<CCommandTarget*>;
// True when some target ran the command.
bool RouteCommand(const CommandRoute& route, unsigned id);
// Fills ui from the first target that handles the command; disabled when none does.
void RouteCommandUpdate(const CommandRoute& route, CCmdUI& ui);

// One accelerator table: key sequences (in the portable text form of key sequences, "Ctrl+N") and the
// command each sends.
struct CAcceleratorTable {
    unsigned id = 0;
    std::vector<std::pair<std::string, unsigned>> keys;

    // Every key of a command, in table order.
    std::vector<std::string> KeysOf(unsigned command) const;
};

// The program's accelerator tables 128 (grid) and 164 (notes pane and cell editors); other parts add
// their keys to them at start-up.
CAcceleratorTable& GetAcceleratorTable(unsigned id);
