#pragma once
// The table of commands (resources/commands.inc) as data: what the menus, the toolbars and the accelerator
// tables are built from.

#include <span>
#include <string>
#include <vector>

struct CCommandInfo {
    unsigned id;
    const char* name;
    const char* menuText;    // the main menus' entry; empty when the command has none there
    const char* buttonText;  // the toolbar button's name where the command has no menu text
    const char* picture;     // the toolbar button's image; empty when the command has no button
    const char* gridKeys;    // accelerator table 128, space-separated
    const char* notesKeys;   // accelerator table 164
};

std::span<const CCommandInfo> GetCommandTable();
// The command's row; nullptr for a number no command has.
const CCommandInfo* FindCommand(unsigned id);
// The keys of a keys column, in their order.
std::vector<std::string> SplitKeys(const char* keys);
