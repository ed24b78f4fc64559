#pragma once
// The application object: start-up and shutdown, the folder layout and the profile, the users and the
// current user's configuration, the outline id registry, the open outlines, and the application-wide
// commands. One exists while the program runs; the document layer reaches it through IOutlinerApp and
// the settings through IAppServices.
//
// A process is exactly one of: a stopper ("stop"), a job runner, a second instance that hands its
// request to the first one, or the interactive first instance. Only the last reaches the event loop, and
// only it writes the settings back when it ends.

#include "AppServices.h"
#include "CommandLineInfo.h"
#include "CommandTarget.h"
#include "FolderLayout.h"
#include "OleDate.h"
#include "OutlineInfo.h"
#include "PalmBitmap.h"
#include "RecentFileList.h"
#include "Services.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CChildFrame;
class CInstanceLock;
class CInstanceServer;
class CMainFrame;
class COutlinerDoc;
class CRegistryStore;
class CRegistryStoreScope;
class IPalmUserSource;
class IPrompt;
struct CInstanceMessage;

// What the program's entry point and the tests choose about the environment.
struct CAppOptions {
    // The running program's folder; empty: the folder of /proc/self/exe.
    std::string programFolder;
    // The program file, for the desktop entry; empty: /proc/self/exe.
    std::string programPath;
    // The environment; empty: the process environment.
    EnvironmentLookup environment;
    // The Palm Desktop users; null: the folder named by the profile.
    IPalmUserSource* palmUsers = nullptr;
    // Show message boxes and use the system clipboard (otherwise what the caller installed answers).
    bool installPrompt = true;
    // Refresh the desktop's caches after registering the file type.
    bool refreshShellCaches = true;
};

class COutlinerApp : public QObject, public IOutlinerApp, public IAppServices, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr const char* kDesktopUserKey = "<desktop>";
    static constexpr const char* kDesktopUserName = "<Desktop Only Registration>";
    static constexpr const char* kOutlineRegistryFile = "TarvikOutlines.DAT";

    explicit COutlinerApp(CAppOptions options = {});
    ~COutlinerApp() override;

    // The whole life: InitInstance, the event loop when it says so, ExitInstance. The exit code.
    int Run(const std::vector<std::string>& arguments);

    // ---- start-up and shutdown ----
    // True only on the interactive path; every job, hand-off, "stop" and failure gives false.
    virtual bool InitInstance(const std::vector<std::string>& arguments);
    // Writes back what start-up set up; the process exit code. runResult is the event loop's.
    virtual int ExitInstance(int runResult = 0);

    // ---- folders ----
    std::string GetProgramFolder() override;
    // "%APPDATA%" expanded, with "Kelsim" (created when missing) in the normal layout.
    std::string GetAppDataFolder();
    // Creates the spell checker from the settings (start-up, after the skin).
    void StartSpellChecker();
    std::string GetOutlinesFolder() override;
    const CFolderLayout& GetLayout() const { return layout; }

    // ---- users ----
    CTarvikUsers& GetUsers() { return users; }
    int GetCurrentUserIndex() const { return currentUser; }
    const CTarvikUser* GetCurrentUser() override;
    CTarvikUserConfig* GetUserConfig() override { return &userConfig; }
    CIconDb& GetIconDb() { return iconDb; }
    bool SelectUserFromSettings();
    bool SelectUserByName(const std::string& keyName);
    void ChooseUser(bool forceDialog);
    void LoadUserConfig();
    bool IsDesktopUser() override;
    void OnSelectUser() override;

    // ---- opening and importing ----
    virtual COutlinerDoc* OpenDocumentFile(const std::string& path);
    // Null, with the reason told, when the file is of no kind the import reads or cannot be imported.
    // firstFile: the untouched start-up outline gives way to it once it is imported.
    COutlinerDoc* ImportOutlineFile(const std::string& path, bool firstFile = false);
    // A new untitled outline in a new window; null when it cannot be made.
    COutlinerDoc* OnFileNew();
    void OnFileOpen();
    void OnImport();
    void OpenByLinkTag(int tag);
    void OpenOutlineAtItem(const std::string& path, std::uint32_t itemId);

    // ---- outline changes on import ----
    void SetOutlineCategoryByName(COutline& outline, const std::string& name) override;
    void MergeOutlineKeywords(const COutline& outline);
    void ApplyOutlineDefaults(COutline& outline, bool itemDefaults, bool otherDefaults) override;

    // ---- every open document ----
    const std::vector<COutlinerDoc*>& GetDocuments() const { return documentOrder; }
    int CountDocuments() const { return static_cast<int>(documentOrder.size()); }
    // Writes every open outline's auto-save copy. The text that says a copy could not be written, for
    // the status bar, when one of them fails after its last one was written (said once, not at every
    // tick); else empty.
    std::string AutoSaveAllDocuments();
    bool SaveAllDocuments();
    void SaveAllForSync();
    void ReloadAll();
    void UpdateAllDocuments(std::uint32_t hint) override;
    void RelayoutChildFrames() override;
    // Every modified document is offered for saving; false when the user cancelled.
    bool SaveAllModified();
    // Closes every document (after SaveAllModified).
    void CloseAllDocuments();

    // ---- lookups and small services ----
    CChildFrame* GetDocumentFrame(const COutlinerDoc* doc) const;
    void RegisterOutlineId(const std::string& path, std::uint32_t outlineId) override;
    // One notice to the HotSync side for the outline-list entry of the path; none while every outline
    // is saved for an outside synchronisation.
    void NotifySyncPipe(int code, const std::string& path) override;
    COutlineInfo& GetOutlineInfo() override { return outlineInfo; }
    const std::vector<std::string>& GetOutlineCategoryNames() override;
    COleDateTime GetStartOfWeek() const;
    void AddToRecentFileList(const std::string& path) override;
    CRecentFileList& GetRecentFiles() { return recentFiles; }
    void OnPageSetup();
    void OnGlobalSettings();

    // ---- documents and their windows ----
    // Saves the document (asking for a name when it has none); false when not saved.
    bool SaveDocument(COutlinerDoc& doc, bool askForName);
    // The Save As dialog for the document until it names a file no other open outline has; the path,
    // empty when cancelled.
    std::string AskSaveAsPath(COutlinerDoc& doc);
    COutlinerDoc* FindDocumentOfFile(const std::string& path, const COutlinerDoc* except = nullptr) const override;
    bool RefuseFileOfOpenOutline(const std::string& path, const COutlinerDoc* except = nullptr) override;
    // The same refusal with its own message (the string id of a text with the path and the window's name).
    bool RefuseFileOfOpenOutline(const std::string& path, unsigned messageId, const COutlinerDoc* except);
    // Asks whether to save a modified document; false when the user cancelled.
    bool SaveModified(COutlinerDoc& doc);
    // The frame of the document closes: the document is no longer among the open ones...
    void OnFrameClosing(CChildFrame* frame);
    // ...and goes away with the frame.
    void OnFrameClosed(CChildFrame* frame);

    // ---- application services ----
    void ShowMdiTabs(bool show) override;
    void SwitchSkin(const std::string& name) override;
    std::uint32_t GetWindowColor() override;
    std::uint32_t GetInfoBackgroundColor() override;

    // ---- state ----
    CMainFrame* GetMainFrame() const { return mainFrame.get(); }
    const CTarvikCommandLineInfo& GetCommandLine() const { return commandLine; }
    bool IsSecondInstance() const { return secondInstance; }
    bool IsPortable() const { return layout.portable; }
    bool IsU3() const { return layout.u3; }
    bool IsInteractive() const { return interactive; }
    bool IsSavingAll() const { return savingAll; }
    int GetJobExitCode() const { return jobExitCode; }
    // The interactive first instance writes the settings whenever they changed since the last write (at
    // idle moments and at the end), so that a crash loses little. The portable layouts write theirs at
    // the end only. True when nothing was left unwritten.
    bool SaveSettingsIfChanged();
    // Path of the portable settings file ("%APPDATA%/Tarvik-Settings.xml").
    std::string GetPortableSettingsPath() const;
    // A request from a second instance or from outside (the instance channel). Before start-up is over
    // it waits, and is acted on once the main window is ready.
    void OnInstanceMessage(const CInstanceMessage& message);
    // The socket the first instance listens on (empty in a second instance or a job, or without a
    // runtime folder).
    std::string GetInstanceSocketPath() const;

    // ---- what tests replace ----
    // The user chooser; true on OK with the chosen key name.
    virtual bool RunUserDialog(const std::string& preselect, std::string& chosenKey);
    // File dialogs; empty when cancelled.
    virtual std::string GetOpenFileName(const std::string& title, const std::string& filter,
                                        const std::string& folder);
    virtual std::string GetSaveFileName(const std::string& title, const std::string& filter,
                                        const std::string& suggestion);
    // A folder chooser opened in folder; the chosen folder, empty when cancelled.
    virtual std::string GetFolderName(const std::string& title, const std::string& folder);
    // The command-line job (export, xmlexport, import) on this application's state; its exit code.
    virtual int RunCommandLineJob();

private:
    friend class CMainFrame;
    void RegisterCommands();
    // Steps of start-up.
    bool HandleStop();
    void ChooseLayoutAndProfile();
    void LoadUsersAtStart();
    void LoadOutlineRegistry();
    // True when the first instance took every request of this start.
    bool HandOffToFirstInstance();
    // What ExitInstance returns: 0 for "stop", 1 for a hand-over never taken, else the job's code or the
    // event loop's.
    int ExitCode(int runResult) const;
    bool ProcessShellAndWorkspace();
    // Offers back, one by one, the outlines never saved whose auto-save copies an earlier session left
    // in the folder of new outlines; the number brought back.
    int RecoverUnsavedOutlines();
    void StartInstanceServer();
    // The end of start-up: the requests that waited are acted on, and later ones at once.
    void TakeWaitingRequests();
    // Creates the document's window; the frame takes its place in the MDI area.
    CChildFrame* CreateFrame(COutlinerDoc* doc);
    COutlinerDoc* NewDocument();
    void DestroyDocument(COutlinerDoc* doc);
    std::string NormalizePath(const std::string& path) const;
    std::string NextUntitledTitle();

    CAppOptions options;
    std::unique_ptr<IPrompt> prompt;
    std::unique_ptr<IDialogs> dialogs;
    std::unique_ptr<IClipboard> clipboard;
    std::unique_ptr<IPalmUserSource> defaultPalmUsers;

    int jobExitCode = 0;
    std::unique_ptr<CInstanceLock> instanceLock;
    std::unique_ptr<CInstanceServer> instanceServer;
    CTarvikUsers users;
    int currentUser = -1;
    CTarvikUserConfig userConfig;
    COutlineInfo outlineInfo;
    CIconDb iconDb;
    std::unique_ptr<CMainFrame> mainFrame;
    bool firstOpenPending = true;
    // Closes the untouched start-up outline when no file was opened before.
    void GiveWayToFirstFile();
    bool stopRequested = false;
    bool secondInstance = false;
    bool firstInstanceFound = false;
    // The first instance was found but never took this start's request.
    bool handOffFailed = false;
    // Requests of other starts are acted on once start-up is over; until then they wait here.
    bool requestsWelcome = false;
    std::vector<CInstanceMessage> waitingRequests;
    bool savingAll = false;
    bool interactive = false;
    bool exited = false;
    // Set while the windows close after the questions about saving were answered.
    bool skipSaveQuestions = false;

    CTarvikCommandLineInfo commandLine;
    CFolderLayout layout;
    CRecentFileList recentFiles;
    std::vector<std::string> categoryNames;
    // The folder of the last file imported in this session.
    std::string lastImportFolder;
    // The portable layouts keep their profile in a store of their own, never in the user's registry file.
    std::unique_ptr<CRegistryStore> portableStore;
    // The store's change count when the settings were last read or written.
    std::uint64_t savedChangeCount = 0;
    // The settings file could not be read nor moved aside: it is never written over.
    bool settingsFileKept = false;
    std::unique_ptr<CRegistryStoreScope> portableScope;

    std::vector<std::unique_ptr<COutlinerDoc>> documents;
    std::vector<COutlinerDoc*> documentOrder;
    int untitledCount = 0;
};

// The running application object; null before one is made and after it is gone.
COutlinerApp* GetTheApp();
