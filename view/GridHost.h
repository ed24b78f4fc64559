#pragma once
// What the grid asks of the window around it: switching the frame's accelerator table while a cell is
// open, running a menu command through the shell's command route, and opening an outline file. The
// shell registers its own host at start-up; the default finds the frame's command actions by name
// ("command<id>") in the view's window and otherwise runs the view's own handler.

#include <string>

class COutlinerView;
class QAction;
class QWidget;

class IGridHost {
public:
    virtual ~IGridHost() = default;
    // 128 while the grid has the keys, 164 while a cell (or the notes pane) has them.
    virtual void LoadAccelerators(unsigned table);
    // The shell's action for a command, null when it has none.
    virtual QAction* FindCommandAction(QWidget* from, unsigned id);
    // Runs a command chosen from one of the grid's menus.
    virtual void ExecuteCommand(COutlinerView& view, unsigned id);
    // Opens an outline file as the File menu does (the opener reports failures); false when nothing was
    // opened.
    virtual bool OpenDocumentFile(const std::string& path);
    // The window the hover popups belong to.
    virtual QWidget* PopupParent(QWidget* from);

    // The table last asked for (the default host only remembers it).
    unsigned lastTable = 128;
};

// Not owned; null restores the default.
void SetGridHost(IGridHost* host);
IGridHost& GetGridHost();
