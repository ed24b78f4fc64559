#pragma once
// The one main window: a multiple-document frame with a real MDI area, the menus, a status bar and dock
// areas on all four sides for the bars. Besides hosting the outline windows it runs the auto-save timer,
// checks the open outlines for outside changes when the program becomes active, opens or imports
// dropped files, answers the requests of the start-up and of a second instance, and handles the
// application-wide commands that need no open outline.

#include "CommandTarget.h"
#include "OleDate.h"
#include "Services.h"

#include <QKeyCombination>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class CChildFrame;
class CFrameBars;
class COutlineTabWnd;
class COutlineEntry;
class COutlinesBar;
class IOutlinesBarHost;
class COutlinerApp;
class CStatusPanes;
class COutlinerDoc;
class QAction;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

class CMainFrame : public QMainWindow, public IMainFrame, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kMinAutoSaveMinutes = 1;
    static constexpr int kMaxAutoSaveMinutes = 1440;
    // An outside synchronisation that never said it ended stops blocking the checks after this long.
    static constexpr double kOutsideSyncTimeoutDays = 0.006944444;
    // How long a transient message stays in the status bar.
    static constexpr int kTransientMessageMs = 5000;

    explicit CMainFrame(COutlinerApp& app);
    ~CMainFrame() override;

    // Builds the bars, menus and timers; false when a part cannot be made.
    bool Create();

    QMdiArea* GetMdiArea() const { return mdiArea; }
    CChildFrame* GetActiveChildFrame() const;
    std::vector<CChildFrame*> GetChildFrames() const;
    void AddChildFrame(CChildFrame* frame);

    // ---- commands ----
    // The route of a command: the active outline window's targets, this frame, the application.
    CommandRoute GetCommandRoute() const;
    bool ExecuteCommand(unsigned id);
    CCmdUI QueryCommand(unsigned id) const;
    // The action that stands for the command in menus and shortcuts (made on first use).
    QAction* GetCommandAction(unsigned id);
    // What an entry of one of this frame's lists (categories, views, templates...) runs: its id through
    // the command route, so it acts on the outline that is active when it is chosen.
    std::function<void(unsigned id)> GetMenuEntryRunner();
    // Brings every command action up to date (menus opening, idle).
    void UpdateCommandActions();
    // Asks for an idle update after the current events.
    void RequestIdleUpdate();
    // Puts an accelerator table in force.
    void LoadAccelerators(unsigned tableId);
    unsigned GetAcceleratorTableId() const { return acceleratorTable; }
    QMenu* GetMenu(const std::string& name) const;
    // Rebuilds the recent-file entries of the File menu.
    void UpdateRecentFileMenu();

    // ---- IMainFrame ----
    void ShowMdiTabs(bool show) override;
    void SetMessageText(unsigned stringId) override;
    void SetMessageText(const std::string& text) override;
    void ShowTransientMessage(const std::string& text) override;
    void FillFilterCombo() override;
    std::string GetMessageText() const;

    // ---- operations other parts call ----
    void RefreshOutlinesBar();
    void ActivateNextTab(bool next);
    void ActivateLastOutline();
    bool GetTabsShown() const { return tabsShown; }
    // The main window's title: the program's name, with the maximized outline's title after it.
    void UpdateFrameTitle();

    // ---- handlers of the frame's messages ----
    void OnAutoSaveTimer();
    // Compares the AutoSave settings with the running timer and follows them.
    void CheckAutoSaveSettings();
    void OnActivateApp(bool active);
    void OnOutsideSync(std::int64_t wParam);
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnStartupRefresh();
    void OnOpenLinkTag(int tag);
    void OnOpenFoundItem(std::uint32_t itemId);
    void OnJumpToLink();
    // The keyword list editor over the user's keyword list.
    void OnEditKeywords();

    // ---- state (tests read it) ----
    bool IsAutoSaveTimerActive() const;
    int GetAutoSaveIntervalMs() const;
    bool IsOutsideSyncRunning() const { return outsideSyncRunning; }
    bool IsCheckingFiles() const { return checkingFiles; }

    // ---- the workspace: window layout and the open outlines ----
    QByteArray SaveWorkspaceState() const;
    // False when the bytes are not a workspace of this program, or when outline windows were stored and
    // none of them came back; restoreDocuments false keeps the outlines closed and restores only the layout.
    bool RestoreWorkspaceState(const QByteArray& bytes, bool restoreDocuments);
    void SaveWorkspace() const;
    bool RestoreWorkspace(bool restoreDocuments);

    // ---- toolbars, status panes and outline tabs (MainFrameBars.cpp) ----
    CFrameBars* GetFrameBars() const { return frameBars; }
    CStatusPanes* GetStatusPanes() const { return statusPanes; }
    COutlineTabWnd* GetTabWnd() const { return tabWnd; }
    void FillViewCombo();
    // Closes every outline window but keep (each asks about its own unsaved changes).
    void CloseOtherOutlines(CChildFrame* keep);
    // The bars' part of the idle pass: combos, pickers, status panes, tabs.
    void IdleUpdateBars();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void RegisterCommands();
    QMenu* AddMenu(const std::string& name, const QString& title);
    // Adds the command's action with its text from the table of commands.
    void AddCommand(QMenu* menu, unsigned id);
    // The commands in order, each as AddCommand adds it.
    void AddCommands(QMenu* menu, std::initializer_list<unsigned> ids);
    // A command's main-menu text from the table of commands.
    static QString CommandText(unsigned id);
    QMenu* AddSubMenu(QMenu* parent, const std::string& name, const QString& title);
    void CreateGridMenus();
    void SetAutoSaveTimer(int minutes);
    // The command of a key of the accelerator table in force that is also a menu title's mnemonic
    // (Alt+T: "E&nable" and "&Tools"), when the key is meant for this window and the command can run;
    // 0 otherwise. Such a key runs its command ahead of the menu, as the platform translates
    // accelerators before mnemonics.
    unsigned AcceleratorAheadOfMnemonic(QObject* receiver, const QKeyEvent& event) const;
    void OnSubWindowActivated(QMdiSubWindow* window);
    void UpdateMenusForDocument();
    // ---- bars and workspace (MainFrameBars.cpp) ----
    bool CreateBars();
    void NoteNormalRect(QObject* watched);
    bool RestoreInterimWorkspace(const QByteArray& bytes, bool restoreDocuments);
    // Says which outlines of the last session could not be brought back because their files are gone.
    void ReportMissingOutlines(const std::vector<std::string>& paths);

    COutlinerApp& app;
    QMdiArea* mdiArea = nullptr;
    QTimer* autoSaveTimer = nullptr;
    QTimer* idleTimer = nullptr;
    std::map<unsigned, QAction*> actions;
    std::map<std::string, QMenu*> menus;
    std::vector<QAction*> recentFileActions;
    QAction* recentFileSeparator = nullptr;
    unsigned acceleratorTable = 0;
    std::vector<std::pair<QKeyCombination, unsigned>> acceleratorKeys;  // the table in force
    bool tabsShown = false;
    bool autoSaveOn = false;
    int autoSaveMinutes = 0;
    bool outsideSyncRunning = false;
    COleDateTime outsideSyncStart;
    bool checkingFiles = false;
    bool closing = false;
    // ---- bars ----
    CFrameBars* frameBars = nullptr;
    CStatusPanes* statusPanes = nullptr;
    COutlineTabWnd* tabWnd = nullptr;

    // ---- the Outline Manager and the outline list commands (MainFrameOutlines.cpp) ----
public:
    COutlinesBar* GetOutlinesBar() const { return outlinesBar; }
    // Renames the entry's file to newName (no folder, no extension) in its folder; true when the file
    // now has that name.
    bool RenameOutline(COutlineEntry& entry, const std::string& newName);
    // The drops on the bar's folders and the category commands, on the bar's selection.
    void SetSelectedOutlinesCategory(const std::string& name);
    void SetOutlineCategory(int index, const std::string& name);
    void SetSelectedOutlinesSync(bool key);
    // folder ends in '/'.
    void MoveSelectedOutlines(const std::string& folder);
    bool MoveOutline(int index, const std::string& folder);
    void DeleteOutlineEverywhere(int index);
    // The file goes to the desktop's trash; false (nothing changed) when it could not.
    bool RecycleOutlineFile(const std::string& path);
    bool IsAnySelectedOutlineOpen() const;
    // Links the item under a global point of an outline view to the outline of list entry index.
    bool DropOutlineOnView(int index, const QPoint& globalPos);
    // The rename dialog: the name in place; false when cancelled (tests replace it).
    std::function<bool(std::string& name)> outlineNameAsker;

private:
    void CreateOutlinesBar();
    void RegisterOutlineCommands();
    void SaveUserConfig();
    void OnSynchronizeOutlines();
    // Turns an outline's synchronisation on or off, in its open document too, and tells the sync pipe
    // when it was turned on.
    void ToggleOutlineSync(COutlineEntry& entry);
    void OnDeleteOutlines(unsigned id);
    void OnForgetOutlines();
    void OnMoveOutlines();
    void OnRenameSelectedOutline();
    void OnOutlineProperties();
    void OnEditOutlineCategories();
    COutlineEntry* EntryAt(int index) const;

    COutlinesBar* outlinesBar = nullptr;
    IOutlinesBarHost* outlinesHost = nullptr;  // a child object of this frame
};
