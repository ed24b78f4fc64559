#pragma once
// Command ids of the menus, toolbars and accelerator tables, and the ids of the private messages between
// the application, its frames and a second instance. Each command is one line of resources/commands.inc
// (its name, number, texts, picture and keys; CommandTable.h reads the rest); the numbers are the
// program's own, the ones below 0xE000 Tarvik's, the rest the standard ids of the document framework.

namespace Cmd {

#define TARVIK_COMMAND(name, number, ...) constexpr unsigned name = number;
#include "commands.inc"
#undef TARVIK_COMMAND

// Ranges of commands whose entries are made from the user's data (the grid's own ranges, the Category and
// Views submenus' among them, are in view/MenuIds.h).
constexpr unsigned fileMruFirst = 57616;  // the recent-file entries, up to 16
constexpr unsigned fileMruLast = 57631;
constexpr unsigned managerCategoryFirst = 4140;  // the Outline Manager's categories
constexpr unsigned managerCategoryLast = 4179;
constexpr unsigned templateExportFirst = 4500;  // one per listed template
constexpr unsigned templateExportLast = 4599;
constexpr unsigned templatePrintFirst = 4600;
constexpr unsigned templatePrintLast = 4699;
constexpr unsigned spellSuggestionFirst = 3000;  // the notes pane's spelling suggestions
constexpr unsigned spellSuggestionLast = 3030;

}  // namespace Cmd

// Accelerator tables: 128 while the grid has the focus, 164 while the notes pane or a cell editor has it.
namespace Accel {
constexpr unsigned grid = 128;
constexpr unsigned notes = 164;
}  // namespace Accel

// The requests that reach the main frame as messages, from the application itself or from a second
// instance through the instance channel.
namespace FrameMsg {
constexpr unsigned outsideSync = 1037;      // an outside synchronisation starts (0) or ends (not 0)
constexpr unsigned startupRefresh = 1064;   // end of start-up
constexpr unsigned openLinkTag = 1065;      // a link tag (first value)
constexpr unsigned openFoundItem = 1066;    // an item id (second value), the outline path as text
constexpr unsigned setSplitPercent = 1400;  // to a child frame: the notes pane's share
// Messages of the instance channel that stand in for the platform's own window messages.
constexpr unsigned close = 0x0010;          // "stop": close the first instance
constexpr unsigned activate = 0x8001;       // bring the main window to the front (restored when minimised)
constexpr unsigned openFile = 0x8002;       // open the file named by the text, as from the shell
}  // namespace FrameMsg
