#pragma once
// The window of one open outline inside the main frame's MDI area: the outline grid and the notes pane in
// a splitter, the notes below the grid or beside it by the NotesLocation setting. The frame keeps and
// applies the notes pane's share in percent (saved with each outline), rearranges the panes when the
// setting changes, and answers the outline-level commands for its document.

#include "CommandTarget.h"
#include "Document.h"
#include "FindReplaceDialogs.h"
#include "Services.h"

#include <QMdiSubWindow>

#include <functional>
#include <string>
#include <memory>
#include <vector>

class COutlineSearch;
class COutlinerApp;
class COutlinerDoc;
struct FindPosition;
class QDialog;
class QMenu;
class QSplitter;

class CChildFrame : public QMdiSubWindow, public IChildFrame, public CCommandTarget, public IFindTarget {
    Q_OBJECT
public:
    // The outline pane's share when a window opens.
    static constexpr int kInitialOutlinePercent = 80;

    CChildFrame(COutlinerApp& app, COutlinerDoc& doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // Makes the splitter and the two panes (OnCreateClient); false when they cannot be made.
    bool CreateClient();

    COutlinerDoc* GetDocument() const { return doc; }
    QSplitter* GetSplitter() const { return splitter; }
    // True while the notes pane sits beside the grid.
    bool IsSideBySide() const;

    // ---- IChildFrame ----
    int GetSplitPercent() const override;
    void PostCommand(unsigned commandId) override;

    void SetSplitPercent(int percent);
    // Moves the notes pane after the NotesLocation setting changed.
    void UpdateSplitLayout();
    // The grid (false) or the notes pane (true); null when missing.
    QWidget* FindView(bool notes) const;
    void ActivateView(bool notes);
    // While a dialog of the frame is open: the grid shows no caret and no hover popups.
    void SetDialogOpen(bool open);
    bool IsDialogOpen() const { return dialogOpen; }
    // True once the window has agreed to close (it goes away on the next turn of the event loop).
    bool IsClosed() const { return closed; }
    // Replaces the current match with the replacement, in the pane that has the focus (the grid when
    // neither has).
    void ReplaceSelection(const std::string& findText, const std::string& replacement) override;
    // A pane got the focus: the notes pane and the cell editors use accelerator table 164, the grid 128.
    void OnPaneActivated(bool notes);
    // The active pane (the one that last had the focus; the grid at first) when it answers commands: it
    // comes first in the command route, ahead of this frame.
    CCommandTarget* GetActiveViewTarget() const;
    // The window title from the document.
    void UpdateTitle();
    // The frame's own commands, run now (PostCommand queues them).
    bool RunCommand(unsigned commandId);

    // The submenus of the main menu that the frame's commands use.
    QMenu* GetCategoryMenu() const;
    QMenu* GetExportMenu() const;
    QMenu* GetTemplatePrintMenu() const;

    // ---- the sizes, as numbers ----
    // trunc(notes * 100 / (outline + notes) + 0.5); 0 when both are 0.
    static int ComputeSplitPercent(int outline, int notes);
    // The outline pane's size for a share of the notes pane.
    static int ComputeOutlineSize(int total, int percent);
    struct PaneSizes {
        int outlineWidth = 0;
        int outlineHeight = 0;
        int notesWidth = 0;
        int notesHeight = 0;
    };
    // The panes in a client area of width x height, from the outline pane's remembered size for the new
    // arrangement (0, 0 when none: a third of the width, half the height).
    static PaneSizes ComputePaneSizes(int width, int height, int rememberedWidth, int rememberedHeight);

    // ---- finding, replacing and spelling (ChildFrameSearch.cpp) ----
    bool Search(const FindPosition& position, bool askToWrap);
    bool FindFirst(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap) override;
    bool FindIncremental(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap) override;
    bool FindNext(bool askToWrap) override;
    int ReplaceAll(const std::string& findText, const std::string& replacement, bool matchCase, bool searchNotes) override;
    // The search state kept while the window lives (find text, replacement, options, active flag).
    COutlineSearch& GetSearch();
    // Spell check of one item's text and note; 1 when the user cancelled.
    int SpellCheckItem(int index, int& wordCount);
    // The whole outline's visible rows (command 32998).
    void SpellCheckOutline();
    // Rebuilds the Category submenu: the outline's category names sorted without case, the current
    // item's checked.
    void BuildCategoryMenu(int currentCategory);
    // The Find and Replace dialogs (commands 32854, 32990); tests replace how they run.
    using DialogRunner = std::function<void(CFindDlg& dialog)>;
    static void SetFindDialogRunner(DialogRunner runner);
    // The pane a command or a search works in: the notes pane after it last had the focus.
    bool IsNotesActive() const { return notesActive; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RegisterCommands();
    void RememberPaneSizes();
    void ApplyPendingSplit();
    void OnNextView();
    void OnOutlineDetails();
    void OnEnableFilter();
    void OnGridListCommand(unsigned id);
    void RegisterSearchCommands();
    void RunFindDialog(bool replace);
    class CSearchHost;
    std::unique_ptr<CSearchHost> searchHost;
    std::unique_ptr<COutlineSearch> search;

    class CTitleWatcher;

    COutlinerApp& app;
    COutlinerDoc* doc;
    std::unique_ptr<CTitleWatcher> titleWatcher;
    QSplitter* splitter = nullptr;
    QWidget* outlinePane = nullptr;
    QWidget* notesPane = nullptr;
    bool dialogOpen = false;
    bool notesActive = false;  // the notes pane was the last active pane
    bool closed = false;
    int pendingPercent = -1;
    // The outline pane's size remembered for each arrangement (0, 0: none yet).
    int sideWidth = 0;
    int sideHeight = 0;
    int stackedWidth = 0;
    int stackedHeight = 0;

public:
    // ---- export and template commands (ChildFrameExport.cpp) ----
    // At most this many templates are listed (ids 4500-4599 export, 4600-4699 print).
    static constexpr int kMaxTemplates = 100;
    // The document title without the modified mark, with characters no file name may hold made "-".
    static std::string MakeExportFileName(std::string title);
    std::string GetExportFileName() const;
    // Removes the popup's items from position on and lists the templates with ids from firstId on,
    // after a separator when asked and templates were found.
    void BuildTemplateMenu(QMenu* menu, unsigned firstId, int position, bool separator);
    // The templates of the last menu build, in menu order.
    static const std::vector<std::string>& GetTemplateList();
    // The template files: *.oxt in any letter case in the program folder, else in the install folder.
    static std::vector<std::string> FindTemplateFiles(const std::string& programFolder);

    // A save dialog: title, filter pairs ("text|pattern|...||"), default extension, preset path, whether
    // the dialog itself asks before replacing a file. Empty: cancelled.
    struct SaveDialogRequest {
        std::string title;
        std::string filter;
        std::string extension;
        std::string path;
        bool confirmOverwrite = true;
    };
    using SaveDialog = std::function<std::string(QWidget* parent, const SaveDialogRequest& request)>;
    // Prints a template's output file (path, extension); false when nothing was printed.
    using TemplateOutputPrinter = std::function<bool(QWidget* parent, const std::string& path, const std::string& extension)>;
    // Replace the file dialog and the printing of template output (tests); empty restores the default.
    static void SetSaveDialog(SaveDialog dialog);
    static void SetTemplateOutputPrinter(TemplateOutputPrinter printer);

    void OnFileExport(unsigned id);
    void OnTemplateExport(unsigned id);
    void OnTemplatePrint(unsigned id);

    // "Edit &Active Filter..." (32977) and "&Edit Filters..." (32880).
    void OnEditActiveFilter();
    void OnEditFilters();
    // Runs the filter sheet or the filter list in place of exec (tests); true for OK. Empty restores exec.
    using FilterDialogRunner = std::function<bool(QDialog& dialog)>;
    static void SetFilterDialogRunner(FilterDialogRunner runner);

private:
    void RegisterExportCommands();
    void RegisterFilterCommands();
    // The folder the export dialogs start in: the outline's, or the documents folder for a new outline.
    std::string GetExportFolder() const;
    std::string RunSaveDialog(const SaveDialogRequest& request);
};

// The macro the template commands name the program's templates with: "%INSTALLAUXPATH%" when that
// folder is set, else "%INSTALLPATH%".
std::string GetInstallPathMacro();

// Makes the two panes of a new outline window (the grid first). The default makes the simple grid of
// PlaceholderPanes.h and the notes pane; the program's entry point puts the real grid in.
using ChildPaneFactory = std::function<void(CChildFrame& frame, COutlinerDoc& doc, QWidget*& outline, QWidget*& notes)>;
void SetChildPaneFactory(ChildPaneFactory factory);
// The panes the program gives an outline window: the grid with its dialogs and icons, and the notes pane.
void MakeProgramPanes(CChildFrame& frame, COutlinerDoc& doc, QWidget*& outline, QWidget*& notes);
