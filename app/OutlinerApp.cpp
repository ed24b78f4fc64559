/*
 * Runs the application from its instance check to the last write of its settings, and owns the
 * documents in between. Run calls InitInstance, then the event loop unless start-up ended the run,
 * then ExitInstance. NewDocument creates a document, CreateFrame gives it a window, and closing
 * that window destroys it. A second start sends its request over the first one's socket; requests
 * that come too early wait in waitingRequests. The flags interactive, secondInstance and
 * stopRequested, set during start-up, decide what later steps may write to disk.
 */
#include "OutlinerApp.h"

#include "AppFonts.h"
#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandLineJobs.h"
#include "CommandIds.h"
#include "DesktopOpen.h"
#include "DocumentFiles.h"
#include "DocumentLifeCycle.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "GridHost.h"
#include "GridHostAdapter.h"
#include "Help.h"
#include "HotSyncUserNameDlg.h"
#include "InstanceChannel.h"
#include "ItemFilter.h"
#include "Keywords.h"
#include "MainFrame.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "PalmUserSource.h"
#include "PathMacros.h"
#include "PreferencesSheet.h"
#include "PrintGeometry.h"
#include "Profile.h"
#include "QtClipboard.h"
#include "QtPrompt.h"
#include "RegistryStore.h"
#include "RegistryXml.h"
#include "ShellRegistration.h"
#include "SyncPipe.h"
#include "SettingsDlg.h"
#include "SettingsSheet.h"
#include "SpellChecker.h"
#include "StaticObjects.h"
#include "StringTable.h"
#include "TextCase.h"

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPrinter>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Set by the constructor and cleared by the destructor, so GetTheApp returns null outside the
// lifetime of the application object.
COutlinerApp* theApp = nullptr;

constexpr const char* kProductSupportPage = "https://www.kelsim.com/tarvik/support";
constexpr const char* kDictionariesPage = "https://www.kelsim.com/tarvik/dictionaries";

// The fields of the document template's string: window title, document name, new name, filter name,
// extension, file type id, file type name.
std::string TemplateField(int index)
{
    // Fields are separated by line feeds and counted from zero. In "a\nb\nc", index 1 skips one
    // separator and gives "b"; index 3 finds no third separator and gives an empty string, so a
    // caller that needs a value has to bring its own fallback.
    const std::string text = LoadString(AppStringId::idDocTemplate);
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The pieces of "Name|*.a|Other|*.b;*.c||" between the bars.
std::vector<std::string> SplitFilterPairs(const std::string& pairs)
{
    // The example above gives five pieces: the four texts and an empty one for the last bar. A
    // single bar at the end adds no empty piece, because the loop stops once start reaches the end
    // of the text.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < pairs.size()) {
        const std::size_t bar = pairs.find('|', start);
        parts.push_back(pairs.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return parts;
}

// "Name|*.a|Other|*.b;*.c||" as the Qt file dialog's "Name (*.a);;Other (*.b *.c)".
QString DialogFilter(const std::string& pairs)
{
    QStringList filters;
    const std::vector<std::string> parts = SplitFilterPairs(pairs);
    // A label needs its patterns behind it, so an odd piece at the end is passed over. With five
    // pieces the loop runs for 0 and 2 and stops at 4.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string label = parts[i];
        if (label.empty())
            continue;
        // A label that names its patterns itself ("Outlines (*.otl)") shows them once, as they are.
        if (label.back() == ')' && label.rfind('(') != std::string::npos)
            label.erase(label.rfind('('));
        // Cutting "(*.otl)" off "Outlines (*.otl)" leaves a space at the end; without this the
        // rebuilt label would carry two spaces before its patterns.
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        std::string patterns = parts[i + 1];
        // Qt separates the patterns inside the brackets by spaces, and whole filters by two
        // semicolons.
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        filters << QString::fromStdString(label + " (" + patterns + ")");
    }
    return filters.join(";;");
}

// Packs a colour with red in the lowest byte and blue in the third, the reverse of Qt's own order.
// Red 0xC3, green 0xDA and blue 0xF9 become 0x00F9DAC3.
std::uint32_t ToColorRef(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

}  // namespace

COutlinerApp* GetTheApp()
{
    return theApp;
}

// Makes the object reachable through the global accessors before anything else is built, since the
// commands and dialogs look the application up there. No window exists yet: the main frame comes
// in InitInstance.
COutlinerApp::COutlinerApp(CAppOptions options) : options(std::move(options))
{
    theApp = this;
    SetOutlinerApp(this);
    SetAppServices(this);
    SetNewOutlineDefaults(&GetOutlineDefaults());
    // Without this option the three members stay null, and whatever prompt, dialogs and clipboard
    // are set elsewhere remain in use. The destructor tests for that.
    if (this->options.installPrompt) {
        prompt = std::make_unique<CQtPrompt>();
        SetPrompt(prompt.get());
        dialogs = std::make_unique<CQtDialogs>();
        SetDialogs(dialogs.get());
        clipboard = std::make_unique<CQtClipboard>();
        SetClipboard(clipboard.get());
    }
    RegisterCommands();
}

COutlinerApp::~COutlinerApp()
{
    // The windows call back into the application while they go.
    mainFrame.reset();
    // The plain pointers go before the documents they point to, so no list is left with pointers
    // to deleted objects.
    documentOrder.clear();
    documents.clear();
    instanceServer.reset();
    instanceLock.reset();
    // The scope was built on the store and refers to it, so it has to end first.
    portableScope.reset();
    portableStore.reset();
    // A service is withdrawn only while it is still the one installed here. One that was put in
    // its place later belongs to somebody else and stays.
    if (prompt != nullptr && &GetPrompt() == prompt.get())
        SetPrompt(nullptr);
    if (dialogs != nullptr && &GetDialogs() == dialogs.get())
        SetDialogs(nullptr);
    if (clipboard != nullptr && &GetClipboard() == clipboard.get())
        SetClipboard(nullptr);
    SetMainFrame(nullptr);
    SetGridHost(nullptr);
    SetNewOutlineDefaults(nullptr);
    SetOutlinerApp(nullptr);
    SetAppServices(nullptr);
    if (theApp == this)
        theApp = nullptr;
}

// Gives the exit code of the process. ExitInstance runs on both paths, because a start that ends
// early has still to release the lock and turn a job's result into the exit code.
int COutlinerApp::Run(const std::vector<std::string>& arguments)
{
    int result = 0;
    // False does not have to mean failure: a job that has run, a stop and a request handed over
    // all end this way, without an event loop. The main frame, if it was made, goes before
    // ExitInstance.
    if (InitInstance(arguments))
        result = QApplication::exec();
    else
        mainFrame.reset();
    return ExitInstance(result);
}

// ---- start-up ----

bool COutlinerApp::InitInstance(const std::vector<std::string>& arguments)
{
    // Stays false until start-up has succeeded. ExitInstance and SaveSettingsIfChanged read it, so
    // a start that ends on the way writes no settings back.
    interactive = false;
    secondInstance = false;
    firstInstanceFound = false;
    handOffFailed = false;

    // 1. The first instance holds the lock; a second one looks for the first one's socket. The holder
    // serves it from its first moments: until it does, it is looked for again, for a few seconds at
    // most, and a holder that ends meanwhile leaves the lock to this start.
    instanceLock = std::make_unique<CInstanceLock>(GetInstanceRuntimeFolder());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A lock that cannot be used at all ends the loop with secondInstance false, and the program
    // starts as if it were alone. Otherwise each round asks the holder's socket for an answer,
    // with an empty list of messages.
    while (!instanceLock->TryAcquire() && instanceLock->IsUsable()) {
        secondInstance = true;
        firstInstanceFound = SendInstanceMessages(instanceLock->GetSocketPath(), {}, 1000);
        // When the time is up without an answer, secondInstance stays true and firstInstanceFound
        // false. Such a start goes on with a window of its own, but it hands nothing over, opens
        // no channel and saves no settings.
        if (firstInstanceFound || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The next test of the loop may get the lock, and then this start is the first instance
        // after all. The flag has to be down before that test.
        secondInstance = false;
    }

    // 2. The command line.
    commandLine = CTarvikCommandLineInfo();
    commandLine.ParseCommandLine(arguments);
    stopRequested = commandLine.stop;

    // 3. "stop" touches nothing of the rest.
    if (stopRequested) {
        // The return value is not needed here: stopRequested already makes ExitCode give 0, and
        // returning false keeps the event loop from starting.
        HandleStop();
        return false;
    }

    // 4. The first instance owns its channel from here on, before any question of the start-up: a second
    // start meanwhile hands its request over and ends once it was taken (whenever the event loop runs,
    // inside a question too), and the request waits until the main window is ready (OnInstanceMessage).
    if (!secondInstance && !commandLine.IsJob())
        StartInstanceServer();

    // 5. A second instance hands its request over; it needs nothing of the settings for that. A first
    // one that never says it took the request (stopped, hung) is reported, rather than the request lost
    // without a word.
    if (secondInstance && firstInstanceFound && !commandLine.IsJob()) {
        if (!HandOffToFirstInstance()) {
            // ExitCode turns this flag into a failure code, so a script that started the program
            // can tell that its request was not taken.
            handOffFailed = true;
            std::fprintf(stderr, "tarvik: %s\n", LoadString(AppStringId::idRunningInstanceSilent).c_str());
            ShowAppMessage(AppStringId::idRunningInstanceSilent, PromptButtons::ok, PromptIcon::warning);
        }
        return false;
    }

    // 6. Folders, profile and the portable settings.
    ChooseLayoutAndProfile();

    // 7. The recent-file list.
    recentFiles = CRecentFileList(GetAppSettings().GetMRULength());
    recentFiles.ReadList();

    // 8. Fonts, settings and new-outline defaults.
    GetAppFonts().Load();
    // These loads come after the folders and the profile were chosen, as the settings depend on
    // both, and before the main frame is built.
    GetAppSettings().Load();
    GetOutlineDefaults().LoadDefaults();

    // 9. Users.
    LoadUsersAtStart();

    // 10. The outline id registry.
    LoadOutlineRegistry();

    // 11. The main frame and the file type.
    mainFrame = std::make_unique<CMainFrame>(*this);
    if (!mainFrame->Create()) {
        mainFrame.reset();
        return false;
    }
    SetMainFrame(mainFrame.get());
    SetGridHost(&GetAppGridHost());
    // A portable run leaves no file type behind on the host.
    if (!layout.portable) {
        std::string program = options.programPath;
        // Without a path in the options, the link to the running program supplies it. If the link
        // cannot be read, read_symlink gives an empty path and program stays empty.
        if (program.empty()) {
            std::error_code error;
            program = std::filesystem::read_symlink("/proc/self/exe", error).string();
        }
        RegisterOutlineFileType(GetShellAppDataPath(), program, ProgramIconImages(), options.refreshShellCaches);
    }

    // 12. A job runs whether or not another instance is running.
    if (commandLine.IsJob()) {
        // The job comes after the settings, the user and the main frame, so it can use all three.
        // Its result goes into jobExitCode, since the false below only says that no event loop
        // follows.
        jobExitCode = RunCommandLineJob();
        return false;
    }

    // 13. The file of the command line, the workspace.
    if (!ProcessShellAndWorkspace())
        return false;

    // 14. Appearance, the window, the working folder.
    SwitchSkin(GetAppSettings().GetOffice2003Theme() ? "Office 2003" : "Office XP");
    StartSpellChecker();
    mainFrame->show();
    const std::string lastDir = GetAppSettings().GetLastOpenDir();
    if (!lastDir.empty() && ::chdir(lastDir.c_str()) != 0) {
        // A folder that is gone leaves the working folder as it was.
    }

    // From here on settings may be written back, unless this is a second instance.
    interactive = true;

    // 15. The end of start-up, and the request of the command line to this very instance.
    QMetaObject::invokeMethod(
        mainFrame.get(), [frame = mainFrame.get()] { frame->OnStartupRefresh(); }, Qt::QueuedConnection);
    // A tag of 0 and an item id of 0xFFFFFFFF count as not given, even when the option is present.
    // When both a tag and an item are given, the tag wins, as it does in HandOffToFirstInstance.
    const bool tag = commandLine.linkTagGiven && commandLine.linkTag != 0;
    const bool item = commandLine.itemIdGiven && commandLine.itemId != 0xFFFFFFFFu;
    if (tag) {
        const int number = commandLine.linkTag;
        QMetaObject::invokeMethod(
            mainFrame.get(), [frame = mainFrame.get(), number] { frame->OnOpenLinkTag(number); },
            Qt::QueuedConnection);
    } else if (item) {
        // The file goes into the profile and only the id travels with the call. OnInstanceMessage
        // does the same for a request from outside, so both ways reach OnOpenFoundItem in the same
        // state. The calls posted here run in the order they were posted: the refresh, this
        // request, then the waiting ones.
        WriteProfileString("Find", "GDTfile", NormalizePath(commandLine.outlineFile));
        const std::uint32_t id = commandLine.itemId;
        QMetaObject::invokeMethod(
            mainFrame.get(), [frame = mainFrame.get(), id] { frame->OnOpenFoundItem(id); }, Qt::QueuedConnection);
    }
    // Then what other starts handed over meanwhile, in the order it came.
    QMetaObject::invokeMethod(this, [this] { TakeWaitingRequests(); }, Qt::QueuedConnection);
    return true;
}

void COutlinerApp::TakeWaitingRequests()
{
    // The flag has to rise before the loop, or OnInstanceMessage would put every message straight
    // back into the list. The exchange empties the member first, because a request may open a
    // question and let the event loop run while this loop is still going.
    requestsWelcome = true;
    const std::vector<CInstanceMessage> waiting = std::exchange(waitingRequests, {});
    for (const CInstanceMessage& message : waiting)
        OnInstanceMessage(message);
}

bool COutlinerApp::HandleStop()
{
    // With no instance that answers there is nothing to stop, and that counts as done.
    if (!firstInstanceFound)
        return true;
    const std::string socket = instanceLock->GetSocketPath();
    SendInstanceMessages(socket, {CInstanceMessage{FrameMsg::close, 0, 0, {}}});
    // The first instance may ask about unsaved outlines first: wait for as long as that takes, and
    // bring it forward once, so the question is seen.
    for (int polls = 0; instanceLock->IsHeldElsewhere();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The counter passes 50 once, after 50 waits of 100 milliseconds, so the running instance
        // is brought forward about five seconds after the request and not again.
        if (++polls == 50)
            SendInstanceMessages(socket, {CInstanceMessage{FrameMsg::activate, 0, 0, {}}});
    }
    return true;
}

void COutlinerApp::ChooseLayoutAndProfile()
{
    // A lookup given in the options takes the place of the real environment, so the choice of
    // folders can be steered from outside.
    const EnvironmentLookup environment = options.environment ? options.environment : EnvironmentLookup(GetEnvironmentValue);
    layout = ChooseFolderLayout(commandLine.u3, commandLine.carrowin, GetProgramFolder(), GetShellAppDataPath(),
                                GetShellDocumentsPath(), environment);
    SetAppDataFolder(layout.appData);
    SetDocumentsFolder(layout.documents);
    SetInstallPathFolder(layout.installPath);
    SetInstallAuxPathFolder(layout.installAuxPath);
    // The profile name comes from the layout, so this has to follow ChooseFolderLayout, and it has
    // to come before the settings are read below.
    SetProfileKey(kCompanyKey, layout.profileName);

    if (layout.portable) {
        // The host keeps nothing: the profile lives in a store of its own, filled from the settings file.
        portableStore = std::make_unique<CRegistryStore>();
        portableScope = std::make_unique<CRegistryStoreScope>(*portableStore);
        if (!secondInstance) {
            HKEY key = GetAppRegistryKey();
            if (key != nullptr) {
                // A file that cannot be read is reported once and kept: moved aside, or never written over.
                std::string error;
                // settingsFileKept comes back through the last argument. ExitInstance tests it and
                // leaves the file alone when it is set, so a file that could not be read is not
                // replaced by default values.
                if (!LoadSettingsKeepingDamaged(key, GetPortableSettingsPath(), &error, &settingsFileKept))
                    std::fprintf(stderr, "tarvik: the settings could not be read: %s\n", error.c_str());
                RegCloseKey(key);
            }
        }
        return;
    }
    std::string error;
    if (!LoadRegistryStore(GetRegistryStorePath(), &error, &settingsFileKept))
        std::fprintf(stderr, "tarvik: the settings could not be read: %s\n", error.c_str());
    // The count is taken after loading, so the loading itself does not pass for a change that
    // needs saving.
    savedChangeCount = CRegistryStore::Current().GetChangeCount();
}

// True means that nothing is left to save, either because it was written or because this run does
// not save here; a portable run writes its file in ExitInstance instead. False means that changes
// may exist that are not on disk.
bool COutlinerApp::SaveSettingsIfChanged()
{
    if (!interactive || secondInstance || layout.portable)
        return true;
    if (settingsFileKept)
        return false;
    // The count is read before writing and remembered only after success. With 12 saved and 15
    // now, the file is written and 15 is kept; had the write failed, 12 would stay and the next
    // call would try again.
    const std::uint64_t count = CRegistryStore::Current().GetChangeCount();
    if (count == savedChangeCount)
        return true;
    std::string error;
    if (!SaveRegistryStore(GetRegistryStorePath(), &error)) {
        std::fprintf(stderr, "tarvik: the settings could not be written: %s\n", error.c_str());
        return false;
    }
    savedChangeCount = count;
    return true;
}

// Fills the user list and ends with a current user and that user's configuration loaded, as far as
// the list has anyone to offer. The main frame does not exist yet, so a dialog shown from here has
// no parent window.
void COutlinerApp::LoadUsersAtStart()
{
    if (!secondInstance && !layout.portable) {
        IPalmUserSource* source = options.palmUsers;
        // The default source is kept in a member, and one from the options is used without being
        // owned.
        if (source == nullptr) {
            defaultPalmUsers = std::make_unique<CPalmDesktopFolderSource>();
            source = defaultPalmUsers.get();
        }
        LoadPalmDesktopUsers(*source, users);
    }
    users.AddUser(kDesktopUserKey, kDesktopUserName, GetAppDataFolder(), "Windows", "");
    users.Load();
    // ChooseUser loads the configuration itself, which is why the call stands in the first branch
    // alone.
    if (SelectUserFromSettings())
        LoadUserConfig();
    else
        ChooseUser(false);
}

// Loads the outline ids from the application data folder, after moving over a file that still lies
// in the program folder. Without a data folder nothing is loaded.
void COutlinerApp::LoadOutlineRegistry()
{
    const std::string folder = GetAppDataFolder();
    if (folder.empty())
        return;
    const std::string path = CombinePath(folder, kOutlineRegistryFile);
    const std::string program = GetProgramFolder();
    if (!program.empty() && !PathExists(path)) {
        const std::string old = CombinePath(program, kOutlineRegistryFile);
        // The old file is removed only after the copy has succeeded. A copy that fails, for want
        // of space or rights, leaves the old one where it was, to be tried again at the next
        // start.
        std::error_code error;
        // Moved once: a copy that exists already is never overwritten.
        if (PathExists(old) && std::filesystem::copy_file(old, path, std::filesystem::copy_options::none, error))
            std::filesystem::remove(old, error);
    }
    if (!outlineInfo.LoadFrom(path)) {
        // Regenerated from here on; what could not be read is kept beside it.
        if (PathExists(path))
            MoveFileAside(path);
        ShowAppMessage(AppStringId::idOutlineIdsDamaged, PromptButtons::ok, PromptIcon::error);
    }
}

bool COutlinerApp::HandOffToFirstInstance()
{
    std::vector<CInstanceMessage> messages;
    // The window comes forward first, and at most one request follows: a tag before an item, an
    // item before a file. A plain start with no request just brings the running window to the
    // front.
    messages.push_back({FrameMsg::activate, 0, 0, {}});
    const bool tag = commandLine.linkTagGiven && commandLine.linkTag != 0;
    const bool item = commandLine.itemIdGiven && commandLine.itemId != 0xFFFFFFFFu;
    // Paths are made absolute here, in the process that was given them. The running instance has a
    // working folder of its own, and "notes.otl" would mean another file there.
    if (tag)
        messages.push_back({FrameMsg::openLinkTag, commandLine.linkTag, 0, {}});
    else if (item)
        messages.push_back({FrameMsg::openFoundItem, 0, static_cast<std::int64_t>(commandLine.itemId),
                            NormalizePath(commandLine.outlineFile)});
    else if (commandLine.HasShellCommand())
        messages.push_back({FrameMsg::openFile, 0, 0, NormalizePath(commandLine.fileName)});
    return SendInstanceMessages(instanceLock->GetSocketPath(), messages);
}

// Fills the new main window: the file of the command line, then the last workspace, then recovered
// outlines, and an empty outline if all of these gave nothing. False ends the start-up.
bool COutlinerApp::ProcessShellAndWorkspace()
{
    try {
        bool processed = false;
        if (commandLine.HasShellCommand()) {
            // A file that was asked for and does not open ends the program after the message,
            // before the workspace is looked at.
            if (OpenDocumentFile(NormalizePath(commandLine.fileName)) == nullptr) {
                ShowAppMessage(AppStringId::idCommandLineFailed, PromptButtons::ok, PromptIcon::error);
                return false;
            }
            processed = true;
        }
        const int version = GetProfileInt("WorkspaceState", "Version", 0);
        bool restored = false;
        if (version >= 1)
            restored = mainFrame->RestoreWorkspace(!processed);
        // Work in outlines never saved comes back before an empty outline could take one's name.
        const bool recovered = RecoverUnsavedOutlines() > 0;
        // The tests run from left to right, so a new outline is made only when the three sources
        // before it brought nothing. If even that fails there is nothing to show.
        if (!restored && !processed && !recovered && OnFileNew() == nullptr)
            return false;
        WriteProfileInt("WorkspaceState", "Version", 1);
    } catch (const std::exception&) {
        // An exception skips what was left above, the write of the version included, but the start
        // goes on and the user gets the main window.
        ShowAppMessage(AppStringId::idWorkspaceDamaged, PromptButtons::ok, PromptIcon::error);
    }
    return true;
}

// Offers the copies of outlines that were never saved, one question each, and returns how many
// were opened. The caller uses the number to decide whether an empty outline is still needed.
int COutlinerApp::RecoverUnsavedOutlines()
{
    // The copies of a running first instance are its own.
    if (secondInstance)
        return 0;
    int recovered = 0;
    for (const std::string& path : FindUnsavedOutlineCopies(GetNewOutlineFolder())) {
        // A restored workspace may have opened this copy already.
        if (FindDocumentOfFile(path) != nullptr)
            continue;
        // Declined, the copy stays and is offered again; no new outline takes its name meanwhile.
        if (ShowAppMessage(DocumentStringId::idOpenRecoveryCopy,
                           FormatStringId(DocumentStringId::idOpenRecoveryCopy, path.c_str()), PromptButtons::yesNo,
                           PromptIcon::question) != PromptAnswer::yes)
            continue;
        COutlinerDoc* doc = NewDocument();
        // The window is made only after the content was recovered. Either failure destroys the
        // document and moves on to the next copy, so one bad copy does not hide the others.
        if (!GetDocumentLifeCycle().RecoverUnsaved(*doc, path) || CreateFrame(doc) == nullptr) {
            DestroyDocument(doc);
            continue;
        }
        ++recovered;
    }
    return recovered;
}

void COutlinerApp::StartInstanceServer()
{
    // Only the holder of the lock may serve the socket. A start whose lock could not be used ends
    // here and runs without a channel.
    if (instanceLock == nullptr || !instanceLock->IsHeld())
        return;
    instanceServer = std::make_unique<CInstanceServer>();
    // Each request runs on its own turn of the event loop: it may open files and ask questions.
    connect(instanceServer.get(), &CInstanceServer::MessageReceived, this, [this](const CInstanceMessage& message) {
        QMetaObject::invokeMethod(
            this, [this, message] { OnInstanceMessage(message); }, Qt::QueuedConnection);
    });
    // An instance that cannot listen still works, but other starts cannot reach it.
    // GetInstanceSocketPath then returns an empty string.
    if (!instanceServer->Listen(instanceLock->GetSocketPath()))
        instanceServer.reset();
}

std::string COutlinerApp::GetInstanceSocketPath() const
{
    return instanceServer != nullptr && instanceLock != nullptr ? instanceLock->GetSocketPath() : std::string();
}

void COutlinerApp::OnInstanceMessage(const CInstanceMessage& message)
{
    if (!requestsWelcome) {
        // Start-up is not over (its questions may be open): the request waits for the main window. A
        // second start brings the open question forward, so the user sees why nothing else happens.
        waitingRequests.push_back(message);
        // The message stays in the list as well, so the main window too is brought forward when
        // start-up is over.
        if (message.id == FrameMsg::activate)
            if (QWidget* question = QApplication::activeModalWidget()) {
                question->raise();
                question->activateWindow();
            }
        return;
    }
    if (mainFrame == nullptr)
        return;
    switch (message.id) {
    case FrameMsg::close:
        mainFrame->close();
        break;
    case FrameMsg::activate:
        // show alone would leave a minimised window minimised, so it is restored first.
        if (mainFrame->isMinimized())
            mainFrame->showNormal();
        mainFrame->show();
        mainFrame->raise();
        mainFrame->activateWindow();
        break;
    case FrameMsg::openLinkTag:
        mainFrame->OnOpenLinkTag(static_cast<int>(message.wParam));
        break;
    case FrameMsg::openFoundItem:
        WriteProfileString("Find", "GDTfile", message.text);
        // The sender widened the 32-bit id to 64 bits without a sign, so an id such as 0x80000001
        // arrives positive and the cast gives back the same value.
        mainFrame->OnOpenFoundItem(static_cast<std::uint32_t>(message.lParam));
        break;
    case FrameMsg::openFile:
        OpenDocumentFile(message.text);
        break;
    case FrameMsg::outsideSync:
        mainFrame->OnOutsideSync(message.wParam);
        break;
    case FrameMsg::startupRefresh:
        mainFrame->OnStartupRefresh();
        break;
    default:
        break;  // nothing else is accepted from outside
    }
}

// ---- shutdown ----

int COutlinerApp::ExitInstance(int runResult)
{
    // A second call writes nothing again and just returns the code.
    if (exited)
        return ExitCode(runResult);
    exited = true;
    GetAppSpellChecker().Destroy();
    if (!stopRequested) {
        std::error_code error;
        // The working folder is stored for the next start, which changes into it at the end of
        // InitInstance. A stop leaves it out, as its own working folder says nothing about the
        // user's work.
        const std::filesystem::path cwd = std::filesystem::current_path(error);
        if (!error)
            GetAppSettings().SetLastOpenDir(cwd.string());
    }
    // The channel closes before the lists and settings are written, so no new request arrives
    // while the program is ending.
    instanceServer.reset();
    if (!stopRequested)
        recentFiles.WriteList();

    // Only the interactive first instance writes the settings back: a job, a hand-off or a stop must
    // not overwrite what the running instance will save.
    if (interactive && !secondInstance) {
        std::string error;
        if (layout.portable) {
            HKEY key = GetAppRegistryKey();
            if (key != nullptr) {
                // The file is written from the key first, and the tree is deleted further down.
                // The other way round there would be nothing left to write.
                if (!settingsFileKept && !SaveSettingsToXml(key, GetPortableSettingsPath(), &error))
                    std::fprintf(stderr, "tarvik: the settings could not be written: %s\n", error.c_str());
                RegCloseKey(key);
            }
            RegDeleteTree(HKEY_CURRENT_USER, GetAppRegistryKeyPath());
        } else {
            SaveSettingsIfChanged();
        }
    }
    // The lock goes last. A start that is waiting for it, or a stop that polls it in HandleStop,
    // must not go on before the settings are on disk.
    if (instanceLock != nullptr)
        instanceLock->Release();
    return ExitCode(runResult);
}

// Chooses among the possible results in a fixed order: a stop gives 0 whatever else happened, then
// comes the failed hand-over, then a job's code, then the event loop's. A job code of 3 with a run
// result of 0 gives 3.
int COutlinerApp::ExitCode(int runResult) const
{
    if (stopRequested)
        return 0;
    // A hand-over the running instance never took is a failed start.
    if (handOffFailed)
        return EXIT_FAILURE;
    return jobExitCode != 0 ? jobExitCode : runResult;
}

int COutlinerApp::RunCommandLineJob()
{
    // The job gets a function to change the user, since its command line can name one. An unknown
    // name returns false and leaves the current user and configuration as they were.
    CJobContext context{*this,
                        [this](const std::string& name) {
                            if (!SelectUserByName(name))
                                return false;
                            LoadUserConfig();
                            return true;
                        },
                        GetAppSettings().GetActiveXsltName()};
    // The leading colons call the free function of the same name, not this method.
    return ::RunCommandLineJob(commandLine, context);
}

void COutlinerApp::NotifySyncPipe(int code, const std::string& path)
{
    // Saving every outline for an outside synchronisation reports nothing.
    if (savingAll)
        return;
    ::NotifySyncPipe(userConfig, path, code);
}

// ---- folders ----

std::string COutlinerApp::GetProgramFolder()
{
    // A folder given in the options comes before the one the program runs from.
    if (!options.programFolder.empty())
        return options.programFolder;
    return GetModuleFolder();
}

std::string COutlinerApp::GetAppDataFolder()
{
    // The folder is created on first use, so callers can write into it. A portable layout is left
    // out: its data folder is expected to be there already.
    const std::string folder = GetLayoutAppDataFolder(layout);
    if (!folder.empty() && !layout.portable && !PathExists(folder))
        CreateFolderTree(folder);
    return folder;
}

std::string COutlinerApp::GetOutlinesFolder()
{
    // Unlike the data folder, this one is created in a portable layout too.
    const std::string folder = GetLayoutOutlinesFolder(layout);
    if (!folder.empty() && !PathExists(folder))
        CreateFolderTree(folder);
    return folder;
}

std::string COutlinerApp::GetPortableSettingsPath() const
{
    // Empty when the layout has no data folder.
    return layout.appData.empty() ? std::string() : CombinePath(layout.appData, kPortableSettingsFile);
}

// ---- users ----

const CTarvikUser* COutlinerApp::GetCurrentUser()
{
    // currentUser is an index, with -1 for no user. Both ends are checked, because a reload may
    // have made the list shorter since the index was set.
    if (currentUser < 0 || static_cast<std::size_t>(currentUser) >= users.size())
        return nullptr;
    // The pointer leads into the list, so it should not be kept while the list is loaded again.
    // ChooseUser copies the key out first for that reason.
    return &users[static_cast<std::size_t>(currentUser)];
}

bool COutlinerApp::IsDesktopUser()
{
    const CTarvikUser* user = GetCurrentUser();
    return user != nullptr && user->GetKeyName() == kDesktopUserKey;
}

bool COutlinerApp::SelectUserFromSettings()
{
    // A name that is not found leaves -1 here and so clears the current user, while
    // SelectUserByName keeps the old one.
    currentUser = users.FindByName(GetAppSettings().GetPalmUserName());
    return currentUser >= 0;
}

bool COutlinerApp::SelectUserByName(const std::string& keyName)
{
    const int index = users.FindByName(keyName);
    if (index < 0)
        return false;
    currentUser = index;
    return true;
}

bool COutlinerApp::RunUserDialog(const std::string& preselect, std::string& chosenKey)
{
    CHotSyncUserNameDlg dialog(users, preselect, mainFrame.get());
    // Cancelling and accepting without a choice are treated alike: false, with chosenKey
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.GetChosenKeyName().empty())
        return false;
    chosenKey = dialog.GetChosenKeyName();
    return true;
}

// Reads the user list again and settles on a current user, with a dialog if there is a choice or
// if one is forced. The choice is stored in the settings, and then the configuration, the outlines
// bar and the open outlines follow it.
void COutlinerApp::ChooseUser(bool forceDialog)
{
    try {
        // The list is read again; the current user is found again by its key, since the reload may have
        // added or removed users before it.
        const CTarvikUser* before = GetCurrentUser();
        const std::string previousKey = before != nullptr ? before->GetKeyName() : std::string();
        users.Load();
        // If the user stood at index 2 and the reload put a new one before it, the key finds it
        // again at 3, where the old index would now name somebody else. A user who has gone gives
        // -1.
        currentUser = previousKey.empty() ? -1 : users.FindByName(previousKey);

        // One user leaves nothing to choose. When the dialog was asked for and the one user is the
        // desktop user, a message says so in its place; a single handheld user still gets the
        // dialog.
        if (users.size() == 1 && !forceDialog) {
            currentUser = 0;
        } else if (users.size() == 1 && forceDialog && users[0].GetKeyName() == kDesktopUserKey) {
            ShowAppMessage(AppStringId::idNoHandheldUsers, PromptButtons::ok, PromptIcon::none);
            currentUser = 0;
        } else if (!users.empty()) {
            const CTarvikUser* user = GetCurrentUser();
            std::string chosen;
            // A cancelled dialog changes nothing, so the user found again above stays current.
            if (RunUserDialog(user != nullptr ? user->GetDisplayName() : std::string(), chosen)) {
                const int index = users.FindByName(chosen);
                if (index >= 0)
                    currentUser = index;
            }
        }
        // With no user found and none chosen, the first one is taken, so a list that is not empty
        // leads to a valid index.
        if (currentUser < 0 && !users.empty())
            currentUser = 0;
        if (const CTarvikUser* user = GetCurrentUser())
            GetAppSettings().SetPalmUserName(user->GetKeyName());
    } catch (const std::exception&) {
        // Returns before the configuration is touched, so the open outlines keep the settings they
        // had.
        ShowAppMessage(AppStringId::idUserListFailed, PromptButtons::ok, PromptIcon::error);
        return;
    }
    LoadUserConfig();
    if (mainFrame != nullptr)
        mainFrame->RefreshOutlinesBar();
    // Every open outline takes its synchronisation settings from the new user's list.
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder))
        GetDocumentLifeCycle().OnUserChanged(*doc);
}

void COutlinerApp::OnSelectUser()
{
    ChooseUser(true);
}

// Replaces everything that belongs to one user: configuration, categories, keywords and icons. It
// runs at start-up, after a change of user, for a job and after ReloadAll. Without a current user
// the old configuration stays.
void COutlinerApp::LoadUserConfig()
{
    const CTarvikUser* user = GetCurrentUser();
    if (user == nullptr)
        return;
    userConfig.LoadForUser(*user);
    // A damaged file is reported together with what KeepDamagedFile returns, and loading goes on;
    // the defaults below fill in missing categories.
    if (!userConfig.GetErrorText().empty()) {
        const std::string info = userConfig.GetErrorText() + "\n" + userConfig.KeepDamagedFile();
        ShowAppMessage(AppStringId::idUserConfigCorrupted,
                       FormatStringId(AppStringId::idUserConfigCorrupted, userConfig.GetFilePath().c_str(), info.c_str()),
                       PromptButtons::ok, PromptIcon::warning);
    }
    // The first category must have a name. A list that is empty or starts with a nameless entry is
    // loaded from three resource strings.
    if (userConfig.categories.GetCount() == 0 || userConfig.categories.GetName(0).empty())
        userConfig.categories.LoadFromResources(DocumentStringId::kFirstDefaultCategoryString, 3);
    if (userConfig.keywords.GetCategories().GetCount() == 0)
        userConfig.keywords.SetCategoryName(0, LoadString(DocumentStringId::kFirstDefaultCategoryString));
    // Emptied first, so a user without an icon file does not go on with the icons of the one
    // before.
    iconDb = CIconDb();
    if (!userConfig.GetIconPath().empty() && !iconDb.LoadPrcFile(userConfig.GetIconPath()))
        ShowAppMessage(AppStringId::idIconFileDamaged, PromptButtons::ok, PromptIcon::error);
    // The names are a cache of the old list; the next GetOutlineCategoryNames builds them again.
    categoryNames.clear();
}

const std::vector<std::string>& COutlinerApp::GetOutlineCategoryNames()
{
    // An empty cache means it has to be built. The caller gets a reference to the member, which
    // LoadUserConfig and SetOutlineCategoryByName may empty, so it should be copied if it has to
    // outlast them.
    if (categoryNames.empty()) {
        for (int i = 0; i < userConfig.categories.GetCount(); ++i)
            categoryNames.push_back(userConfig.categories.GetName(i));
        // Without categories three default names stand in, taken from three string ids in a row.
        if (categoryNames.empty())
            categoryNames = {LoadString(DocumentStringId::kFirstDefaultCategoryString),
                             LoadString(DocumentStringId::kFirstDefaultCategoryString + 1),
                             LoadString(DocumentStringId::kFirstDefaultCategoryString + 2)};
    }
    return categoryNames;
}

// ---- documents ----

std::string COutlinerApp::NormalizePath(const std::string& path) const
{
    // An empty path means that there is no file, and it has to stay empty: callers test for that.
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Dots are resolved in the text alone, so the file need not exist: "/a/b/../c.otl" becomes
    // "/a/c.otl". Links are not followed, which is why FindDocumentOfFile compares with IsSameFile
    // and not by text.
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

std::string COutlinerApp::NextUntitledTitle()
{
    std::string name = TemplateField(1);
    if (name.empty())
        name = LoadString(DocumentStringId::idOutlineName);
    // The counter goes up before it is used. From 0, a base name of "Outline" gives "Outline1".
    return name + std::to_string(++untitledCount);
}

// Creates an empty document and enters it in both lists: documents owns it, documentOrder keeps
// the order of opening. The caller must then either give it a window with CreateFrame or take it
// back with DestroyDocument.
COutlinerDoc* COutlinerApp::NewDocument()
{
    documents.push_back(std::make_unique<COutlinerDoc>());
    COutlinerDoc* doc = documents.back().get();
    documentOrder.push_back(doc);
    return doc;
}

// Deletes the document, so the pointer is dead afterwards. OnFrameClosing may have taken it off
// documentOrder already; removing it there again does nothing.
void COutlinerApp::DestroyDocument(COutlinerDoc* doc)
{
    documentOrder.erase(std::remove(documentOrder.begin(), documentOrder.end(), doc), documentOrder.end());
    documents.erase(std::remove_if(documents.begin(), documents.end(),
                                   [doc](const std::unique_ptr<COutlinerDoc>& d) { return d.get() == doc; }),
                    documents.end());
}

// Opens a window on a document that is already filled. Null means no window came up, and the
// document still exists then: the caller has to destroy it.
CChildFrame* COutlinerApp::CreateFrame(COutlinerDoc* doc)
{
    if (mainFrame == nullptr)
        return nullptr;
    auto* frame = new CChildFrame(*this, *doc);
    if (!frame->CreateClient()) {
        // Without its panes the window never shows; the document goes with it.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        delete frame;
        return nullptr;
    }
    QMdiArea* area = mainFrame->GetMdiArea();
    // Asked before the new frame is added, so this is the window the user was in so far.
    CChildFrame* active = mainFrame->GetActiveChildFrame();
    // The new document is already in the list, so a count of 1 means that it is the only one. It
    // opens maximised then, or when the window before it was.
    const bool maximize = CountDocuments() <= 1 || (active != nullptr && active->isMaximized());
    mainFrame->AddChildFrame(frame);
    if (maximize)
        frame->showMaximized();
    else
        frame->show();
    area->setActiveSubWindow(frame);
    mainFrame->RequestIdleUpdate();
    return frame;
}

// Closing has two steps. Here the document leaves documentOrder, so loops over the open outlines
// no longer meet it; the object itself lives on until OnFrameClosed, because the closing window
// still refers to it.
void COutlinerApp::OnFrameClosing(CChildFrame* frame)
{
    COutlinerDoc* doc = frame->GetDocument();
    documentOrder.erase(std::remove(documentOrder.begin(), documentOrder.end(), doc), documentOrder.end());
    // A never-saved outline took its entry in the outline list with it.
    if (doc->IsNewUntitled() && mainFrame != nullptr)
        mainFrame->RefreshOutlinesBar();
}

void COutlinerApp::OnFrameClosed(CChildFrame* frame)
{
    COutlinerDoc* doc = frame->GetDocument();
    if (doc != nullptr)
        DestroyDocument(doc);
    if (mainFrame != nullptr)
        mainFrame->RequestIdleUpdate();
}

CChildFrame* COutlinerApp::GetDocumentFrame(const COutlinerDoc* doc) const
{
    // Null is a normal answer, for instance for a document between NewDocument and CreateFrame.
    if (mainFrame == nullptr)
        return nullptr;
    for (CChildFrame* frame : mainFrame->GetChildFrames())
        if (frame->GetDocument() == doc)
            return frame;
    return nullptr;
}

namespace {

enum class ImportKind { none, csv, xml, pdb, text };

// Judges by the extension alone, without looking into the file. Three extensions share the XML
// import; a content that does not fit is left for the import itself to refuse.
ImportKind KindOfImport(const std::string& path)
{
    if (HasExtension(path, ".csv"))
        return ImportKind::csv;
    if (HasExtension(path, ".xml") || HasExtension(path, ".mm") || HasExtension(path, ".opml"))
        return ImportKind::xml;
    if (HasExtension(path, ".pdb"))
        return ImportKind::pdb;
    if (HasExtension(path, ".txt"))
        return ImportKind::text;
    return ImportKind::none;
}

}  // namespace

COutlinerDoc* COutlinerApp::OnFileNew()
{
    COutlinerDoc* doc = NewDocument();
    // The window is made only if the outline was set up. On either failure the document is taken
    // back, so no document without a window is left in the lists.
    if (!GetDocumentLifeCycle().NewOutline(*doc, NextUntitledTitle()) ||
        CreateFrame(doc) == nullptr) {
        DestroyDocument(doc);
        return nullptr;
    }
    return doc;
}

COutlinerDoc* COutlinerApp::OpenDocumentFile(const std::string& rawPath)
{
    // Nothing to open: a request without a path is no request to import an empty name.
    if (rawPath.empty())
        return nullptr;
    const std::string path = NormalizePath(rawPath);

    // Other file types become a new outline through the import, and the path is not entered in the
    // user's outline list.
    if (!HasExtension(path, ".otl"))
        return ImportOutlineFile(path, true);
    GiveWayToFirstFile();

    // Counted after GiveWayToFirstFile, which may have closed an outline. With 1 before it and 0
    // after, the new document makes 1 and the test further down sees an increase.
    const int before = CountDocuments();
    // Under any name: a second window on one file would write over the first's saves.
    if (COutlinerDoc* open = FindDocumentOfFile(path)) {
        if (CChildFrame* frame = GetDocumentFrame(open))
            mainFrame->GetMdiArea()->setActiveSubWindow(frame);
        // An outline that is open already counts as success: its window comes forward and nothing
        // is read again.
        return open;
    }
    COutlinerDoc* doc = NewDocument();
    if (!GetDocumentLifeCycle().OpenFile(*doc, path)) {
        DestroyDocument(doc);
        return nullptr;
    }
    CChildFrame* frame = CreateFrame(doc);
    if (frame == nullptr) {
        DestroyDocument(doc);
        return nullptr;
    }
    // The split is set on a later turn of the event loop, after the window has been shown. With
    // the frame as the receiver, the call is dropped if the window is deleted before that turn.
    if (CountDocuments() > before) {
        const int percent = static_cast<int>(doc->GetOutline().notePanePercent);
        QMetaObject::invokeMethod(frame, [frame, percent] { frame->SetSplitPercent(percent); }, Qt::QueuedConnection);
    }
    // A file opened for the first time by this user joins the outline list, which is saved at
    // once.
    if (userConfig.outlines.FindByPath(path) < 0) {
        userConfig.outlines.AddOutline(path, false, false);
        userConfig.Save();
        if (mainFrame != nullptr)
            mainFrame->RefreshOutlinesBar();
    }
    return doc;
}

void COutlinerApp::GiveWayToFirstFile()
{
    // The untouched outline of the start-up gives way to the first file opened.
    if (!firstOpenPending)
        return;
    // The flag falls whatever is found below, so this happens once in a run, even if the active
    // outline has been changed and stays.
    firstOpenPending = false;
    if (mainFrame != nullptr)
        if (CChildFrame* active = mainFrame->GetActiveChildFrame()) {
            COutlinerDoc* doc = active->GetDocument();
            // Both tests are needed: an outline with a file of its own or with changes in it is
            // the user's work and stays open.
            if (doc->IsNewUntitled() && !doc->IsModified())
                active->close();
        }
}

COutlinerDoc* COutlinerApp::ImportOutlineFile(const std::string& path, bool firstFile)
{
    // A kind the import does not know, or a file it cannot read, leaves no window behind: only the
    // message that says why.
    const ImportKind kind = KindOfImport(path);
    // Refused before a document is made, so no untitled number is used up.
    if (kind == ImportKind::none) {
        ShowAppMessage(AppStringId::idUnsupportedFormat, PromptButtons::ok, PromptIcon::warning);
        return nullptr;
    }
    COutlinerDoc* doc = NewDocument();
    // The import fills an outline that already has a title and the defaults of a new one.
    if (!GetDocumentLifeCycle().NewOutline(*doc, NextUntitledTitle())) {
        DestroyDocument(doc);
        return nullptr;
    }
    CDocumentLifeCycle& lifeCycle = GetDocumentLifeCycle();
    bool imported = false;
    switch (kind) {
    case ImportKind::csv:
        imported = lifeCycle.ImportCsvFile(*doc, path);
        break;
    case ImportKind::xml:
        // This import returns a code with 0 for success, while the others return true.
        imported = lifeCycle.ImportXmlFile(*doc, path) == 0;
        break;
    case ImportKind::pdb:
        imported = lifeCycle.ImportPdbFile(*doc, path);
        break;
    case ImportKind::text:
        imported = lifeCycle.ImportTextFile(*doc, path);
        break;
    case ImportKind::none:
        break;
    }
    // The start-up outline goes only after the import has worked. A file that cannot be read would
    // otherwise close it and leave nothing in its place.
    if (imported && firstFile)
        GiveWayToFirstFile();
    CChildFrame* frame = imported ? CreateFrame(doc) : nullptr;
    // A failed import and a failed window end in the same place, since both leave frame null.
    if (frame == nullptr) {
        DestroyDocument(doc);
        // The outline that never showed gives its number back.
        --untitledCount;
        return nullptr;
    }
    // Keywords that came with a CSV or XML file join the user's list.
    if (kind == ImportKind::csv || kind == ImportKind::xml)
        MergeOutlineKeywords(doc->GetOutline());
    const int percent = static_cast<int>(doc->GetOutline().notePanePercent);
    QMetaObject::invokeMethod(frame, [frame, percent] { frame->SetSplitPercent(percent); }, Qt::QueuedConnection);
    return doc;
}

std::string COutlinerApp::GetOpenFileName(const std::string& title, const std::string& filter, const std::string& folder)
{
    return QFileDialog::getOpenFileName(mainFrame.get(), QString::fromStdString(title), QString::fromStdString(folder),
                                        DialogFilter(filter))
        .toStdString();
}

std::string COutlinerApp::GetSaveFileName(const std::string& title, const std::string& filter,
                                          const std::string& suggestion)
{
    QFileDialog dialog(mainFrame.get(), QString::fromStdString(title), QString(), DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the first filter's extension before it asks whether to replace a file, so a name
    // typed without it is guarded by that question too.
    const std::vector<std::string> parts = SplitFilterPairs(filter);
    // The suffix is set only if the first filter has one plain pattern. "*.otl" gives "otl";
    // "*.csv;*.txt" names two extensions, so none is added to a typed name.
    if (parts.size() >= 2 && parts[1].rfind("*.", 0) == 0 && parts[1].find_first_of(";* ", 2) == std::string::npos)
        dialog.setDefaultSuffix(QString::fromStdString(parts[1].substr(2)));
    // The suggestion may be a bare name or a whole path. A bare name leaves the folder to the
    // dialog.
    const std::filesystem::path preset(suggestion);
    if (!preset.parent_path().empty())
        dialog.setDirectory(QString::fromStdString(preset.parent_path().string()));
    dialog.selectFile(QString::fromStdString(preset.filename().string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

std::string COutlinerApp::GetFolderName(const std::string& title, const std::string& folder)
{
    return QFileDialog::getExistingDirectory(mainFrame.get(), QString::fromStdString(title), QString::fromStdString(folder))
        .toStdString();
}

void COutlinerApp::OnFileOpen()
{
    const std::string filter = TemplateField(3) + "|*.otl|";
    const std::string path = GetOpenFileName({}, filter, GetAppSettings().GetLastOpenDir());
    if (!path.empty())
        OpenDocumentFile(path);
}

static std::string ImportDialogFilter()
{
    // The table's pairs with each pattern in either case, after a first filter that takes every kind at
    // once.
    const std::vector<std::string> parts = SplitFilterPairs(LoadString(AppStringId::idImportFilter));
    std::string all, each;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& label = parts[i];
        if (label.empty())
            continue;
        std::string patterns;
        std::size_t start = 0;
        while (start <= parts[i + 1].size()) {
            const std::size_t semicolon = parts[i + 1].find(';', start);
            const std::string pattern = parts[i + 1].substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                               : semicolon - start);
            // Both sides are wrapped in semicolons so that whole patterns are compared: "*.xm" is
            // not taken for a part of "*.xml". A pattern whose two forms are equal, such as
            // "*.123", goes in once.
            for (const std::string& form : {AsciiLower(pattern), AsciiUpper(pattern)})
                if (!form.empty() && (";" + patterns + ";").find(";" + form + ";") == std::string::npos)
                    patterns += (patterns.empty() ? "" : ";") + form;
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        each += label + "|" + patterns + "|";
        // Gathers the patterns of all the pairs for the first filter, which is put in front below.
        all += (all.empty() ? "" : ";") + patterns;
    }
    return LoadString(AppStringId::idAllImportableFiles) + "|" + all + "|" + each;
}

void COutlinerApp::OnImport()
{
    // The user's outline folder, or the folder chosen last in this session.
    const std::string folder = lastImportFolder.empty() ? GetOutlinesFolder() : lastImportFolder;
    const std::string path = GetOpenFileName(LoadString(AppStringId::idImportOutline), ImportDialogFilter(), folder);
    if (path.empty())
        return;
    // Remembered before the import runs, so the next dialog opens in this folder even if the file
    // is refused.
    lastImportFolder = GetPathFolder(path, false);
    GetAppSettings().SetLastOpenDir(GetPathFolder(path, true));
    ImportOutlineFile(path);
}

// Asks until the user names a file that can be used or cancels, and returns an empty string for a
// cancel. The path returned is absolute and ends in the outline extension.
std::string COutlinerApp::AskSaveAsPath(COutlinerDoc& doc)
{
    std::string suggestion = doc.GetPathName();
    for (;;) {
        std::string path = GetSaveFileName({}, TemplateField(3) + "|*.otl|", suggestion);
        if (path.empty())
            return {};
        // The name is extended, not changed: "notes.txt" becomes "notes.txt.otl".
        if (!HasExtension(path, ".otl"))
            path += ".otl";
        path = NormalizePath(path);
        // Its own file is a plain save; another open outline's would leave two windows on one file.
        if (!RefuseFileOfOpenOutline(path, &doc))
            return path;
        // The refused path is proposed again, so the user can alter it without typing it anew.
        suggestion = path;
    }
}

COutlinerDoc* COutlinerApp::FindDocumentOfFile(const std::string& path, const COutlinerDoc* except) const
{
    if (path.empty())
        return nullptr;
    // Documents without a path match nothing. The one passed as except is left out, so that an
    // outline can be saved to its own file.
    for (COutlinerDoc* doc : documentOrder)
        if (doc != except && !doc->GetPathName().empty() && IsSameFile(doc->GetPathName(), path))
            return doc;
    return nullptr;
}

bool COutlinerApp::RefuseFileOfOpenOutline(const std::string& path, const COutlinerDoc* except)
{
    return RefuseFileOfOpenOutline(path, AppStringId::idFileOfOpenOutline, except);
}

// True means that another open outline holds the file and the user has been told; the caller must
// then not write there. False says nothing to the user.
bool COutlinerApp::RefuseFileOfOpenOutline(const std::string& path, unsigned messageId, const COutlinerDoc* except)
{
    const COutlinerDoc* owner = FindDocumentOfFile(path, except);
    if (owner == nullptr)
        return false;
    const std::string& name = owner->GetOutlineName().empty() ? owner->GetTitle() : owner->GetOutlineName();
    ShowAppMessage(messageId, FormatStringId(messageId, path.c_str(), name.c_str()), PromptButtons::ok, PromptIcon::warning);
    return true;
}

// Saves under the document's own path, or asks for one when told to or when it has to. False means
// that the file was not written, after a cancelled dialog or a failed save.
bool COutlinerApp::SaveDocument(COutlinerDoc& doc, bool askForName)
{
    std::string path = doc.GetPathName();
    // A never-saved outline's name was free when it was proposed; a file that took it since was never
    // read here, so the user chooses, with the name proposed (the dialog asks before replacing a file).
    if (askForName || path.empty() || doc.IsProposedNameTaken()) {
        path = AskSaveAsPath(doc);
        if (path.empty())
            return false;
    }
    const bool saved = GetDocumentLifeCycle().SaveFile(doc, NormalizePath(path));
    if (mainFrame != nullptr)
        mainFrame->RequestIdleUpdate();
    return saved;
}

// True means that the caller may go on and close the outline: it was unchanged, it was saved, or
// the user gave the changes up. A cancelled question or a failed save gives false, and the outline
// must stay open.
bool COutlinerApp::SaveModified(COutlinerDoc& doc)
{
    if (skipSaveQuestions || !doc.IsModified())
        return true;
    const std::string name = doc.GetPathName().empty() ? doc.GetTitle() : GetFileNameOfPath(doc.GetPathName());
    switch (ShowAppMessage(AppStringId::idAskToSave, FormatStringId(AppStringId::idAskToSave, name.c_str()),
                           PromptButtons::yesNoCancel, PromptIcon::warning)) {
    case PromptAnswer::yes:
        return SaveDocument(doc, false);
    case PromptAnswer::no:
        return true;
    default:
        return false;
    }
}

bool COutlinerApp::SaveAllModified()
{
    // The loop runs over a copy of the list, because a question lets the event loop run and
    // outlines may close meanwhile. It stops at the first refusal; outlines saved before that stay
    // saved.
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder))
        if (!SaveModified(*doc))
            return false;
    return true;
}

void COutlinerApp::CloseAllDocuments()
{
    if (mainFrame == nullptr)
        return;
    // The questions were asked already: the windows close without asking again.
    skipSaveQuestions = true;
    for (CChildFrame* frame : mainFrame->GetChildFrames())
        frame->close();
    // Later closes have to ask again, so the flag is up for this loop alone.
    skipSaveQuestions = false;
}

// Follows a tag in two steps: the tag gives an outline title and an item, and the title gives the
// file. Each step that finds nothing has its own message.
void COutlinerApp::OpenByLinkTag(int tag)
{
    std::string title;
    std::uint32_t target = 0;
    if (!userConfig.linkTags.LookupTag(tag, title, target)) {
        ShowAppMessage(AppStringId::idLinkTagNotFound, PromptButtons::ok, PromptIcon::error);
        return;
    }
    // A copy, because OpenDocumentFile may add to the user's list while it still holds a reference
    // to the path taken from here.
    const COutlineEntries entries = userConfig.outlines;
    const int index = entries.FindByTitle(title);
    if (index < 0) {
        ShowAppMessage(AppStringId::idLinkTagOutlineMissing, FormatStringId(AppStringId::idLinkTagOutlineMissing, title.c_str()),
                       PromptButtons::ok, PromptIcon::error);
        return;
    }
    if (COutlinerDoc* doc = OpenDocumentFile(entries[static_cast<std::size_t>(index)].path))
        doc->GoToItemByLink(target, -1, nullptr);
}

void COutlinerApp::OpenOutlineAtItem(const std::string& path, std::uint32_t itemId)
{
    if (COutlinerDoc* doc = OpenDocumentFile(path))
        doc->GoToItemById(itemId, -1, nullptr);
}

// ---- outline changes on import ----

void COutlinerApp::SetOutlineCategoryByName(COutline& outline, const std::string& name)
{
    // When the call reports true the cached names are dropped, and GetOutlineCategoryNames builds
    // them from the list as it is then.
    if (SetOutlineCategoryFromList(outline, userConfig.categories, name))
        categoryNames.clear();
}

void COutlinerApp::MergeOutlineKeywords(const COutline& outline)
{
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        // An item holds its keywords in one string with bars between them: "red|blue" stands for
        // two.
        const CKeywordSet keywords(outline.GetItem(i)->GetKeywords(), '|');
        for (const std::string& keyword : keywords)
            if (!keyword.empty())
                userConfig.keywords.AddKeyword(keyword);
    }
}

void COutlinerApp::ApplyOutlineDefaults(COutline& outline, bool itemDefaults, bool otherDefaults)
{
    ApplyNewOutlineDefaults(outline, GetOutlineDefaults(), itemDefaults, otherDefaults);
}

// ---- over all documents ----

std::string COutlinerApp::AutoSaveAllDocuments()
{
    // Writes the recovery copies and returns the text of the first new failure, or an empty
    // string. Saving a copy can give a document another path, and then the outlines bar is
    // refreshed.
    bool moved = false;
    std::string failure;
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder)) {
        const std::string before = doc->GetPathName();
        // Noted before writing, so a document that was failing already is not reported at every
        // round. If A failed last time and B fails for the first time now, the text of B is
        // returned.
        const bool failing = !doc->GetRecoveryCopyFailure().empty();
        GetDocumentLifeCycle().WriteRecoveryCopy(*doc);
        moved = moved || doc->GetPathName() != before;
        if (!failing && failure.empty())
            failure = doc->GetRecoveryCopyFailure();
    }
    // A never-saved outline that moved on to a free name took its entry in the outline list along.
    if (moved && mainFrame != nullptr)
        mainFrame->RefreshOutlinesBar();
    return failure;
}

bool COutlinerApp::SaveAllDocuments()
{
    bool result = true;
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder))
        if (doc->IsModified())
            result = SaveDocument(*doc, false);
    return result;
}

void COutlinerApp::SaveAllForSync()
{
    // While the flag is up NotifySyncPipe returns at once, so the saves below send no message of
    // their own for each outline.
    savingAll = true;
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder))
        GetDocumentLifeCycle().SaveIfModified(*doc);
    outlineInfo.Save();
    userConfig.Save();
    savingAll = false;
}

// Takes over what an outside program has changed on disk: the outline ids, the outlines and at the
// end the user's configuration.
void COutlinerApp::ReloadAll()
{
    outlineInfo.Load();
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder)) {
        // Closing a window further down may take other documents away before the copy of the list
        // gets to them. The pointer is only compared here, so one that is dead does no harm.
        if (std::find(documentOrder.begin(), documentOrder.end(), doc) == documentOrder.end())
            continue;
        if (!GetDocumentLifeCycle().ReloadIfUnmodified(*doc)) {
            // Its file is gone: the outline closes.
            if (CChildFrame* frame = GetDocumentFrame(doc)) {
                // A question about saving would make no sense for a file that has gone, so the
                // window closes without one.
                skipSaveQuestions = true;
                frame->close();
                skipSaveQuestions = false;
            }
        }
    }
    LoadUserConfig();
}

void COutlinerApp::UpdateAllDocuments(std::uint32_t hint)
{
    for (COutlinerDoc* doc : std::vector<COutlinerDoc*>(documentOrder))
        doc->UpdateAllViews(nullptr, hint);
}

void COutlinerApp::RelayoutChildFrames()
{
    if (mainFrame == nullptr)
        return;
    for (CChildFrame* frame : mainFrame->GetChildFrames())
        frame->UpdateSplitLayout();
}

// ---- small services ----

void COutlinerApp::RegisterOutlineId(const std::string& path, std::uint32_t outlineId)
{
    outlineInfo.SetId(path, outlineId);
    // Written at once and not left for the end of the run.
    outlineInfo.Save();
    if (mainFrame != nullptr)
        mainFrame->RefreshOutlinesBar();
}

COleDateTime COutlinerApp::GetStartOfWeek() const
{
    return GetStartOfThisWeek();
}

void COutlinerApp::AddToRecentFileList(const std::string& path)
{
    recentFiles.Add(path);
    if (mainFrame != nullptr)
        mainFrame->UpdateRecentFileMenu();
}

void COutlinerApp::OnPageSetup()
{
    QPrinter printer;
    CTarvikAppSettings& settings = GetAppSettings();
    // The same paper codes as printing reads them.
    ApplySavedPageSetup(printer, settings);
    // This is a copy of the printer's layout; the changes below take effect only through
    // setPageLayout.
    QPageLayout pageLayout = printer.pageLayout();
    CPrintMargins margins;
    if (settings.GetPrintMargins(margins)) {
        // Stored in hundredths of an inch.
        pageLayout.setUnits(QPageLayout::Inch);
        // setMargins counts in the current unit, so the unit had to be set first. A stored 75
        // becomes 0.75 inch.
        pageLayout.setMargins(QMarginsF(margins.left / 100.0, margins.top / 100.0, margins.right / 100.0,
                                        margins.bottom / 100.0));
    }
    printer.setPageLayout(pageLayout);
    QPageSetupDialog dialog(&printer, mainFrame.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout chosen = printer.pageLayout();
    // Stored as 2 for landscape and 1 for portrait.
    settings.SetPrintPaperOrientation(chosen.orientation() == QPageLayout::Landscape ? 2 : 1);
    // A page size without a paper code leaves the stored size as it was, while orientation and
    // margins are still saved.
    if (const int code = PageSizeToPaperCode(chosen.pageSize().id()); code != 0)
        settings.SetPrintPaperSize(static_cast<short>(code));
    const QMarginsF inches = chosen.margins(QPageLayout::Inch);
    CPrintMargins stored;
    // Rounded, not cut off: 0.29 times 100 comes out just below 29 in floating point, and a plain
    // cast would store 28.
    stored.left = static_cast<int>(std::lround(inches.left() * 100));
    stored.top = static_cast<int>(std::lround(inches.top() * 100));
    stored.right = static_cast<int>(std::lround(inches.right() * 100));
    stored.bottom = static_cast<int>(std::lround(inches.bottom() * 100));
    settings.SetPrintMargins(stored);
}

// ---- application services ----

void COutlinerApp::ShowMdiTabs(bool show)
{
    if (mainFrame != nullptr)
        mainFrame->ShowMdiTabs(show);
}

void COutlinerApp::SwitchSkin(const std::string& name)
{
    // The two looks differ in their palette; the style is the same.
    if (QStyle* style = QStyleFactory::create("Fusion"))
        QApplication::setStyle(style);
    // The palette starts afresh from the style at each call, so going from the blue look to the
    // other one leaves no blue behind. A name other than "Office 2003" gets the plain palette.
    QPalette palette = QApplication::style()->standardPalette();
    if (name == "Office 2003") {
        palette.setColor(QPalette::Window, QColor(0xC3, 0xDA, 0xF9));
        palette.setColor(QPalette::Button, QColor(0xDD, 0xEC, 0xFE));
    }
    QApplication::setPalette(palette);
}

std::uint32_t COutlinerApp::GetWindowColor()
{
    return ToColorRef(QApplication::palette().color(QPalette::Base));
}

std::uint32_t COutlinerApp::GetInfoBackgroundColor()
{
    return ToColorRef(QApplication::palette().color(QPalette::ToolTipBase));
}

// ---- commands ----

void COutlinerApp::RegisterCommands()
{
    // The handlers are registered before the main frame exists and look at mainFrame when they
    // run, so they find the window that is there at that moment.
    OnCommand(Cmd::fileNew, [this](unsigned) { OnFileNew(); });
    OnCommand(Cmd::fileOpen, [this](unsigned) { OnFileOpen(); });
    OnCommand(Cmd::importOutline, [this](unsigned) { OnImport(); });
    OnCommand(Cmd::selectUser, [this](unsigned) { OnSelectUser(); });
    OnCommand(Cmd::filePageSetup, [this](unsigned) { OnPageSetup(); });
    OnCommand(Cmd::newOutlineDefaults, [this](unsigned) {
        CPreferencesSheet sheet(nullptr, CPreferencesSheet::kDefaultsCaption, mainFrame.get(), 0, &GetOutlineDefaults());
        sheet.DoModal();
    });
    OnCommand(
        Cmd::closeAll,
        [this](unsigned) {
            // All questions come before the first window closes, so a cancel at the last outline
            // leaves every window open.
            if (SaveAllModified())
                CloseAllDocuments();
        },
        [this](CCmdUI& ui) { ui.Enable(CountDocuments() > 0); });
    OnCommand(Cmd::productSupport, [](unsigned) { OpenWebAddressOrTell(kProductSupportPage, "The product support page"); });
    OnCommand(Cmd::dictionaries, [](unsigned) { OpenWebAddressOrTell(kDictionariesPage, "The dictionaries page"); });
    OnCommand(Cmd::globalSettings, [this](unsigned) { OnGlobalSettings(); });
    OnCommandRange(Cmd::fileMruFirst, Cmd::fileMruLast, [this](unsigned id) {
        // The ids of the range run in step with the list: the first id is entry 0, the next is
        // entry 1. The range can be longer than the list, hence the test below.
        const std::size_t index = id - Cmd::fileMruFirst;
        if (index >= recentFiles.GetEntries().size())
            return;
        // Copied, because opening the file may reorder the recent list, and the path is needed
        // again if it does not open.
        const std::string path = recentFiles.GetEntries()[index];
        if (OpenDocumentFile(path) == nullptr) {
            // An entry that no longer opens leaves the list.
            recentFiles.Remove(path);
            if (mainFrame != nullptr)
                mainFrame->UpdateRecentFileMenu();
        }
    });
}

void COutlinerApp::OnGlobalSettings()
{
    // A new icon database reaches the application only after it has loaded.
    CSettingsDlg::SetIconDbSink([this](CIconDb& loaded) {
        // The new icons must be in place before the views are told to draw again.
        iconDb = std::move(loaded);
        UpdateAllDocuments(hintAppearanceChanged);
    });
    CPropertyPage::SetHelpHandler([](int topic) { ShowHelpTopic(topic); });
    CSettingsSheet sheet(CSettingsSheet::kCaptionId, mainFrame.get());
    sheet.DoModal();
    // The function holds a pointer to this object, so it is taken out as soon as the sheet has
    // closed.
    CSettingsDlg::SetIconDbSink({});
}

void COutlinerApp::StartSpellChecker()
{
    CSpellChecker& checker = GetAppSpellChecker();
    SetSpellChecker(&checker);
    // The folder has to be known before Initialize, which starts the checker with it.
    checker.SetDataFolder(GetAppDataFolder());
    checker.Initialize();
    // Dictionaries named in the settings that cannot be used are reported once, at start.
    if (!checker.GetSkippedDictionaries().empty()) {
        std::string text = "These dictionaries could not be opened and were skipped:";
        for (const std::string& entry : checker.GetSkippedDictionaries())
            text += "\n" + entry;
        PromptStyle style;
        style.icon = PromptIcon::warning;
        // The text is put together here and has no string id, so 0 is passed in its place.
        GetPrompt().Ask(0, text, style);
    }
}
