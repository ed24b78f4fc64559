// The file side of the document: new outlines, open (with the offer of the auto-save copy), save (with
// the numbered backup and the check of the written file), the auto-save copy, the outside-change checks,
// the reloads, the sync flags from the user's outline list and the title.

#include "CommandIds.h"
#include "OutlinerDoc.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "DocumentFiles.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "OutlineDefaults.h"
#include "OutlineFile.h"
#include "OutlineInfo.h"
#include "PartnerSync.h"
#include "PathMacros.h"
#include "Services.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"
#include "TextCase.h"
#include "TextLines.h"
#include "UpdateHints.h"
#include "XmlNode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using namespace DocumentStringId;

// The zoom item's text in the title is cut to this many bytes (and "...").
constexpr std::size_t kTitleZoomTextLimit = 25;
// Numbered backups tried before the save gives up looking for a free name.
constexpr int kMaxBackupNumber = 99999;

IPartnerSync defaultPartnerSync;
IPartnerSync* currentPartnerSync = nullptr;

const COutlineDefaults* currentNewOutlineDefaults = nullptr;

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// Where the file name's extension starts (its last "."), or npos; a dot in a folder name does not count.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

// Keeps the file under the first numbered backup name that is free. A save never writes into the file
// but renames a new one over it, so a second name for the file (a hard link) keeps its content as a copy
// would, without reading or writing it. Where that cannot be had (a file system without hard links, a
// symbolic link to another file system), the file is copied. Neither replaces a file, so a name taken
// meanwhile only moves it on. False with the reason when no backup could be made.
bool KeepNumberedBackup(const std::string& path, std::string& backup, std::string& reason)
{
    for (int n = 1; n <= kMaxBackupNumber; ++n) {
        const std::string candidate = GetNumberedBackupPath(path, n);
        if (PathIsTaken(candidate))
            continue;
        // Through symbolic links to the file they lead to, which is what the save replaces.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            backup = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        std::error_code ec;
        if (fs::copy_file(path, candidate, fs::copy_options::none, ec)) {
            backup = candidate;
            return true;
        }
        if (ec == std::errc::file_exists)
            continue;
        // A partial copy is no backup.
        RemoveFile(candidate);
        reason = ec.message();
        return false;
    }
    reason = "no free backup name";
    return false;
}

bool SyncsWithPartnerAutomatically(const std::string& path)
{
    const COutlineEntry* entry = FindOutlineEntry(path);
    return entry != nullptr && entry->syncWithFile && entry->syncFileAuto;
}

// Posts the command to the frame of every outline grid of the document.
void PostToOutlineFrames(const CDocument& doc, unsigned command)
{
    for (CView* view : doc.GetViews())
        if (auto* grid = dynamic_cast<IOutlineView*>(view))
            if (IChildFrame* frame = grid->GetChildFrame())
                frame->PostCommand(command);
}

// The text of the 1-based line of the file, without its line end and with its control characters shown as
// escapes; empty when there is none.
std::string LineOfFile(const std::string& path, int line)
{
    std::string bytes;
    if (line < 1 || !ReadFileBytes(path, bytes))
        return {};
    return EscapeControlChars(NthLine(bytes, line));
}

// A failed save says what it left: the old file as it was, or no file at all (the folder may be gone).
void ReportFailedSave(const std::string& path, bool existed, const std::string& error)
{
    const std::string folder = GetFolderOfFile(path);
    unsigned id = existed ? idSaveFailed : idSaveFailedNoFile;
    std::string text = FormatStringId(id, path.c_str(), error.c_str());
    if (!existed && !folder.empty() && !DocumentFileExists(folder)) {
        id = idSaveFolderMissing;
        text = FormatStringId(id, path.c_str(), folder.c_str());
    }
    GetPrompt().Ask(id, text, kErrorOk);
}

// Whole seconds only when the nanoseconds were not recorded with these seconds.
bool SameTime(std::time_t seconds, long nanoseconds, std::time_t nanosecondsOf, const std::timespec& time)
{
    return time.tv_sec == seconds && (nanosecondsOf != seconds || time.tv_nsec == nanoseconds);
}

// An auto-save copy that cannot be read cannot help: said once, with its name and why, and renamed
// beside itself to a name the start-up scan passes over, so that it is not offered again. Nothing is
// deleted.
void SetAsideUnreadableCopy(const std::string& copy, const std::string& error)
{
    const std::string aside = MoveFileAside(copy);
    if (aside.empty())
        GetPrompt().Ask(idRecoveryCopyUnreadable,
                        FormatStringId(idRecoveryCopyUnreadable, copy.c_str(), error.c_str()), kWarningOk);
    else
        GetPrompt().Ask(idRecoveryCopySetAside,
                        FormatStringId(idRecoveryCopySetAside, copy.c_str(), aside.c_str(), error.c_str()),
                        kWarningOk);
}

// The first free name for a new outline in folder: the title's (when given), then "Outline1.OTL",
// "Outline2.OTL"... A name is taken when a file (or a link) holds it, when an open outline has it (not
// saved yet), when an auto-save copy is left under it (this outline's copy would overwrite it), and
// when the user's outline list has an entry for it: the new outline would take over that entry's
// settings and partner link.
std::string FirstFreeOutlinePath(const std::string& folder, const std::string& title)
{
    IOutlinerApp& app = GetOutlinerApp();
    auto inFolder = [&](const std::string& name) { return folder.empty() ? name : CombinePath(folder, name); };
    auto taken = [&](const std::string& candidate) {
        return candidate.empty() || PathIsTaken(candidate) || app.FindDocumentOfFile(candidate) != nullptr ||
               PathIsTaken(GetRecoveryPath(candidate)) || FindOutlineEntry(candidate) != nullptr;
    };
    std::string candidate = title.empty() ? std::string() : inFolder(title + ".OTL");
    const std::string base = LoadString(idOutlineName);
    for (int n = 1; taken(candidate); ++n)
        candidate = inFolder(base + std::to_string(n) + ".OTL");
    return candidate;
}

// The one place that decides what becomes of the user's outline-list entries when an outline leaves the
// name from: for the name to it was saved or moved under, or for none (to empty) when it was closed
// unsaved. The entry goes with the outline.
// - A never-saved outline's entry is its own: no entry held its name when it was proposed, and only its
//   properties make one. It follows the outline to its new name, or goes with it, whatever file took the
//   old name meanwhile; left behind, that file would inherit its settings and partner link.
// - A saved outline's entry stays with its file, which stays too.
// - A file replaced by the save keeps its entry, but never passes its partner link on: the saving
//   outline's link, or none, takes its place. The replaced outline's partner would otherwise mix the
//   replaced items back in, and be given items that were never its outline's.
// A document that never had a name has no entry to carry: the one of the file it is first written to
// was made for it.
void CarryOutlineEntry(const std::string& from, const std::string& to, bool neverSaved)
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    if (config == nullptr || from.empty() || from == to || (!to.empty() && IsSameFile(from, to)))
        return;
    COutlineEntries& entries = config->outlines;
    const int own = neverSaved ? entries.FindByPath(from) : -1;
    const int replaced = to.empty() ? -1 : entries.FindByPath(to);
    if (replaced >= 0 && replaced != own) {
        COutlineEntry& entry = entries[static_cast<std::size_t>(replaced)];
        const COutlineEntry* link = own >= 0 ? &entries[static_cast<std::size_t>(own)] : nullptr;
        entry.syncWithFile = link != nullptr && link->syncWithFile;
        entry.syncFileName = link != nullptr ? link->syncFileName : std::string();
        entry.syncFileAuto = link != nullptr && link->syncFileAuto;
        if (own >= 0)
            entries.RemoveAt(own);
    } else if (own >= 0) {
        if (to.empty())
            entries.RemoveAt(own);
        else
            entries[static_cast<std::size_t>(own)].path = to;
    } else {
        return;
    }
    config->Save();
}

// The auto-save copy's modification time is set to that of the file version its changes were made on,
// so that opening the copy after a crash can tell whether the file was replaced since.
void StampRecoveryCopy(const std::string& copy, std::time_t seconds, long nanoseconds)
{
    const std::timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
}

}  // namespace

// ---- derived names, times, the XML check ----

bool DocumentFileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

COutlineEntry* FindOutlineEntry(const std::string& path)
{
    CTarvikUserConfig* config = GetOutlinerApp().GetUserConfig();
    if (config == nullptr || path.empty())
        return nullptr;
    const int index = config->outlines.FindByPath(path);
    return index < 0 ? nullptr : &config->outlines[static_cast<std::size_t>(index)];
}

std::string GetRecoveryPath(const std::string& path)
{
    const std::size_t dot = ExtensionStart(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".OTB";
}

std::string GetNewOutlineFolder()
{
    const std::string folder = GetAppSettings().GetOutlineLocation();
    return folder.empty() ? GetOutlinerApp().GetOutlinesFolder() : folder;
}

std::vector<std::string> FindUnsavedOutlineCopies(const std::string& folder)
{
    std::vector<std::string> copies;
    std::set<std::string> outlines;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.find_last_of('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        std::error_code typeError;
        if (name.compare(dot, std::string::npos, ".OTB") == 0 && it->is_regular_file(typeError))
            copies.push_back(name.substr(0, dot));
        else if (EqualsNoCase(std::string_view(name).substr(dot), ".otl"))
            outlines.insert(name.substr(0, dot));
    }
    // A copy beside its outline file is offered when that file is opened.
    std::vector<std::string> unsaved;
    for (const std::string& stem : copies)
        if (outlines.count(stem) == 0)
            unsaved.push_back(CombinePath(folder, stem + ".OTL"));
    std::sort(unsaved.begin(), unsaved.end());
    return unsaved;
}

std::string GetNumberedBackupPath(const std::string& path, int n)
{
    const std::size_t dot = ExtensionStart(path);
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    return FormatString("%s(%04d).backup%s", stem.c_str(), n, ".OTL");
}

bool GetFileModificationTime(const std::string& path, std::timespec& time)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    time = st.st_mtim;
    return true;
}

bool CheckSavedXml(const std::string& path, std::string& error)
{
    CXmlParseError parseError;
    if (CXmlDocument::CheckFile(path, &parseError))
        return true;
    error = parseError.reason + "\n" + FormatString("File %s\nLine #%d\n", path.c_str(), parseError.line) +
            LineOfFile(path, parseError.line);
    return false;
}

void SetNewOutlineDefaults(const COutlineDefaults* defaults)
{
    currentNewOutlineDefaults = defaults;
}

const COutlineDefaults& GetNewOutlineDefaults()
{
    static const COutlineDefaults builtIn;
    return currentNewOutlineDefaults != nullptr ? *currentNewOutlineDefaults : builtIn;
}

void SetPartnerSync(IPartnerSync* sync)
{
    currentPartnerSync = sync;
}

IPartnerSync& GetPartnerSync()
{
    return currentPartnerSync != nullptr ? *currentPartnerSync : defaultPartnerSync;
}

// ---- helpers of the document ----

bool COutlinerDoc::ReadOutlineFrom(const std::string& path, std::string& error)
{
    // The loader hands the outline over only after a complete read, so a failure keeps what was there.
    if (!LoadOutlineFile(outline, path, &error))
        return false;
    keepReplacedFile = false;
    serializedPath = path;
    ClearUndo();
    selection.clear();
    if (outline.outlineCategory.empty()) {
        const std::vector<std::string>& names = GetOutlinerApp().GetOutlineCategoryNames();
        if (!names.empty())
            outline.SetOutlineCategory(names[outline.categoryIndex < names.size() ? outline.categoryIndex : 0]);
    }
    ClampCurrentItem();
    return true;
}

std::uint32_t COutlinerDoc::MakeOutlineIdUnique(const std::string& path) const
{
    const COutlineInfo& info = GetOutlinerApp().GetOutlineInfo();
    std::uint32_t id = outline.outlineId & COutlineInfo::idMask;
    // Bounded: when every id were taken, the loop would come back to where it started.
    for (std::uint32_t tries = 0; tries <= COutlineInfo::idMask && info.IsIdUsedElsewhere(id, path); ++tries) {
        id = (id + 1) & COutlineInfo::idMask;
        if (id == 0)
            id = 1;
    }
    return id;
}

void COutlinerDoc::EnsureOneItem()
{
    if (outline.GetItemCount() > 0)
        return;
    outline.InsertNewItem(0, 0);
    outline.currentItem = 0;
    outline.cursor = 0;
}

void COutlinerDoc::RememberFileTime(const std::string& path)
{
    std::timespec time{};
    if (GetFileModificationTime(path, time)) {
        fileTime = fileTimeNsecOf = time.tv_sec;
        fileTimeNsec = time.tv_nsec;
    } else {
        fileTime = 0;
        fileTimeNsec = 0;
    }
}

void COutlinerDoc::RememberPartnerTime(const std::string& partnerPath)
{
    std::timespec time{};
    if (GetFileModificationTime(partnerPath, time)) {
        partnerTime = partnerTimeNsecOf = time.tv_sec;
        partnerTimeNsec = time.tv_nsec;
    } else {
        partnerTime = 0;
        partnerTimeNsec = 0;
    }
}

// ---- File life cycle ----

void COutlinerDoc::DeleteContents()
{
    // Undo actions and the selection name items of the content that goes.
    ClearUndo();
    selection.clear();
    outline.ResetContent();
}

bool COutlinerDoc::OnNewDocument()
{
    fileTime = partnerTime = 0;
    fileTimeNsec = partnerTimeNsec = 0;
    if (!CDocument::OnNewDocument())
        return false;

    IOutlinerApp& app = GetOutlinerApp();
    const std::string folder = GetNewOutlineFolder();
    if (!folder.empty() && !DocumentFileExists(folder))
        CreateFolderTree(folder);
    SetPathName(FirstFreeOutlinePath(folder, GetTitle()), false);

    app.ApplyOutlineDefaults(outline, true, false);
    EnsureOneItem();
    app.ApplyOutlineDefaults(outline, false, true);
    outline.items.SetCategories(GetNewOutlineDefaults().categories);

    UpdateAllViews(nullptr, UpdateHint::displayChanged);
    UpdateAllViews(nullptr, UpdateHint::viewsChanged);
    SetModifiedFlag(false);
    newUntitled = true;
    return true;
}

bool COutlinerDoc::OnOpenDocument(const std::string& path)
{
    const std::string recoveryPath = GetRecoveryPath(path);
    if (opening)
        return true;
    opening = true;
    struct OpeningScope {
        bool& flag;
        ~OpeningScope() { flag = false; }
    } scope{opening};

    if (path != GetPathName()) {
        fileTime = partnerTime = 0;
        fileTimeNsec = partnerTimeNsec = 0;
    }

    bool fromRecovery = false;
    if (!reloading && DocumentFileExists(recoveryPath)) {
        const std::string text = FormatStringId(idOpenRecoveryCopy, path.c_str());
        fromRecovery = GetPrompt().Ask(idOpenRecoveryCopy, text, kQuestionYes) == PromptAnswer::yes;
    }
    std::string error;
    bool read = false;
    std::timespec copyTime{};
    if (fromRecovery) {
        GetFileModificationTime(recoveryPath, copyTime);
        read = ReadOutlineFrom(recoveryPath, error);
        if (!read) {
            // The file itself opens in place of a copy that cannot be read.
            SetAsideUnreadableCopy(recoveryPath, error);
            error.clear();
            fromRecovery = false;
        }
    }
    if (!fromRecovery) {
        if (!fileSyncRunning && SyncsWithPartnerAutomatically(path)) {
            SetPathName(path, true);
            GetPartnerSync().SyncWithPartnerFile(*this, false);
        }
        read = ReadOutlineFrom(path, error);
    }
    if (read) {
        SetModifiedFlag(false);
        SetPathName(path, true);
        if (DocumentFileExists(path))
            RememberFileTime(path);
    }
    if (fromRecovery) {
        SetPathName(path, true);
        // The copy holds changes the file lacks; undoing cannot make the document unmodified.
        MarkModifiedWithoutUndo();
        changedSinceAutoSave = 0;
        // The copy is this document's own now: a save replaces it, a close without saving discards it
        // with the changes, so that they are not offered again.
        recoveryCopyWritten = true;
        // The copy bears the time of the file version its changes were made on. A file that differs was
        // replaced since (or was a version declined before the crash, which leaves the copy unstamped):
        // as if the program had kept running, the save asks before writing over it, and keeps it as the
        // numbered backup.
        std::timespec now{};
        if (GetFileModificationTime(path, now) &&
            (now.tv_sec != copyTime.tv_sec || now.tv_nsec != copyTime.tv_nsec)) {
            fileTime = fileTimeNsecOf = copyTime.tv_sec;
            fileTimeNsec = copyTime.tv_nsec;
            keepReplacedFile = true;
        }
    }
    if (read) {
        if (outline.convertedFromLegacy)
            MarkModifiedWithoutUndo();
        if (outline.GetItemCount() == 0) {
            EnsureOneItem();
            if (!fromRecovery && !outline.convertedFromLegacy)
                SetModifiedFlag(false);
        }
        outline.outlineId = MakeOutlineIdUnique(path);
        GetOutlinerApp().GetOutlineInfo().SetId(path, outline.outlineId);
    } else if (!error.empty()) {
        GetPrompt().Ask(0, error, kWarningOk);
    }
    LoadSyncSettings(path);
    return read;
}

bool COutlinerDoc::OnRecoverDocument(const std::string& path)
{
    fileTime = partnerTime = 0;
    fileTimeNsec = partnerTimeNsec = 0;
    std::string error;
    if (!ReadOutlineFrom(GetRecoveryPath(path), error)) {
        SetAsideUnreadableCopy(GetRecoveryPath(path), error);
        return false;
    }
    // Still the new outline it was: named, never saved, with changes no file holds.
    newUntitled = true;
    SetPathName(path, false);
    EnsureOneItem();
    MarkModifiedWithoutUndo();
    // The copy on disk is this document's own: a save replaces it, a close without saving removes it.
    recoveryCopyWritten = true;
    changedSinceAutoSave = 0;
    return true;
}

bool COutlinerDoc::OnSaveDocument(const std::string& path)
{
    IOutlinerApp& app = GetOutlinerApp();
    IPrompt& prompt = GetPrompt();
    const std::string previousPath = GetPathName();

    // A folder is no changed outline file and cannot be backed up or replaced: say so before asking
    // anything.
    std::error_code typeError;
    if (fs::is_directory(path, typeError)) {
        prompt.Ask(idSavePathIsFolder, FormatStringId(idSavePathIsFolder, path.c_str()), kErrorOk);
        return false;
    }

    // Another open outline's file (reached through a link that leads there now, say) is never written
    // over: the user is told which window has it, as when choosing it under another name.
    if (app.RefuseFileOfOpenOutline(path, this))
        return false;

    // Another program changed the file since this document read or wrote it: the question of the
    // activation check comes before anything is overwritten.
    std::timespec changed{};
    if (path == previousPath && FileChangedOutside(changed) && AskToReloadChangedFile(changed))
        return false;
    // A version of the file this document does not hold (another program's, not reloaded at this
    // question or an earlier one, or one a reload could not read) stays in the numbered backup.
    const bool keepBackup = path == previousPath && keepReplacedFile;

    // The old file is copied first; without the copy nothing is written.
    const bool existed = DocumentFileExists(path);
    std::string backup;
    if (existed) {
        std::string reason;
        if (!KeepNumberedBackup(path, backup, reason)) {
            prompt.Ask(idBackupFailed, FormatStringId(idBackupFailed, path.c_str(), reason.c_str()), kErrorOk);
            return false;
        }
    }

    if (IOutlineView* view = GetOutlineView()) {
        view->StoreColumnLayout();
        if (IChildFrame* frame = view->GetChildFrame())
            outline.notePanePercent = static_cast<std::uint32_t>(frame->GetSplitPercent());
    }
    outline.syncModified = true;
    outline.outlineId = MakeOutlineIdUnique(path);

    // Written beside the file and renamed over it: a failure leaves the old file, the undo history and
    // the modified flag as they were.
    std::string error;
    if (!SaveOutlineFile(outline, path, &error)) {
        if (!backup.empty())
            RemoveFile(backup);
        ReportFailedSave(path, existed, error);
        return false;
    }
    serializedPath = path;
    keepReplacedFile = false;
    ClearUndo();
    SetModifiedFlag(false);
    SetPathName(path, true);
    CarryOutlineEntry(previousPath, path, newUntitled);

    if (!existed) {
        CTarvikUserConfig* config = app.GetUserConfig();
        if (config != nullptr && config->outlines.FindByPath(serializedPath) < 0) {
            bool syncIt = false;
            if (!app.IsDesktopUser()) {
                const CTarvikUser* user = app.GetCurrentUser();
                const unsigned question = user != nullptr && user->GetType() == "PPC" ? idSyncWithPocketPc : idSyncWithPalm;
                syncIt = prompt.Ask(question, LoadString(question), kQuestionYes) == PromptAnswer::yes;
            }
            config->outlines.AddOutline(serializedPath, syncIt, false);
            if (!syncIt)
                sync = false;
            config->Save();
        }
    }

    LoadSyncSettings(path);
    app.RegisterOutlineId(path, outline.outlineId);

    std::string checkError;
    if (!CheckSavedFile(path, checkError)) {
        if (existed)
            prompt.Ask(idSavedFileInvalidBackup,
                       FormatStringId(idSavedFileInvalidBackup, backup.c_str(), checkError.c_str()), kWarningOk);
        else
            prompt.Ask(idSavedFileInvalid, FormatStringId(idSavedFileInvalid, checkError.c_str()), kWarningOk);
    } else if (!backup.empty() && !keepBackup) {
        RemoveFile(backup);
    }

    // Under a never-saved outline's name, a copy this document did not write is another's.
    if (!previousPath.empty() && (!newUntitled || recoveryCopyWritten))
        RemoveFile(GetRecoveryPath(previousPath));
    recoveryCopyWritten = false;
    // The file exists now: what a partner synchronisation writes into it is read back below.
    newUntitled = false;

    bool reloaded = false;
    if (SyncsWithPartnerAutomatically(path) && GetPartnerSync().SyncWithPartnerFile(*this, false) >= 0) {
        ReloadIfUnmodified();
        reloaded = true;
    }
    if (!reloaded)
        RememberFileTime(path);
    if (sync)
        app.NotifySyncPipe(existed ? SyncPipeCode::saved : SyncPipeCode::synchronised, path);
    return true;
}

void COutlinerDoc::OnCloseDocument()
{
    DiscardRecoveryCopy();
    if (newUntitled)
        CarryOutlineEntry(GetPathName(), std::string(), true);
}

void COutlinerDoc::DiscardRecoveryCopy()
{
    if (recoveryCopyWritten) {
        RemoveFile(GetRecoveryPath(GetPathName()));
        recoveryCopyWritten = false;
    }
}

bool COutlinerDoc::CheckSavedFile(const std::string& path, std::string& error)
{
    try {
        return CheckSavedXml(path, error);
    } catch (const std::exception&) {
        error = "Bad MSXML component.";
        return false;
    }
}

bool COutlinerDoc::IsProposedNameTaken() const
{
    const std::string& path = GetPathName();
    return newUntitled && !path.empty() &&
           (PathIsTaken(path) || (!recoveryCopyWritten && PathIsTaken(GetRecoveryPath(path))));
}

bool COutlinerDoc::WriteRecoveryCopy()
{
    if (changedSinceAutoSave == 0 || GetPathName().empty())
        return true;
    // A never-saved outline whose name another file took meanwhile moves on to a free name: its copy
    // would replace a copy it did not write, or lie beside an outline file that is not its own and be
    // offered as that outline's copy.
    const bool moving = IsProposedNameTaken();
    const std::string path = moving ? FirstFreeOutlinePath(GetFolderOfFile(GetPathName()), {}) : GetPathName();
    const std::string copy = GetRecoveryPath(path);
    // A copy that could not be written is tried again at the next tick. Until then the copy written
    // before stays, and the outline stays under its name: that copy may be all there is of it.
    std::string error;
    if (!ExportOutlineXmlFile(outline, copy, std::string(), std::string(), outline.outlineCategory, &error)) {
        recoveryCopyFailure = FormatStringId(idRecoveryCopyNotWritten, copy.c_str(), error.c_str());
        return false;
    }
    recoveryCopyFailure.clear();
    if (moving) {
        // The copy under the old name goes only now that the new one holds the outline.
        if (recoveryCopyWritten)
            RemoveFile(GetRecoveryPath(GetPathName()));
        CarryOutlineEntry(GetPathName(), path, true);
        SetPathName(path, false);
    }
    // Stamped only while the file on disk is the version this document read or saved; a copy left
    // unstamped bears the time it was written, which is no time of that file.
    if (!newUntitled && fileTime != 0 && fileTimeNsecOf == fileTime && !keepReplacedFile)
        StampRecoveryCopy(copy, fileTime, fileTimeNsec);
    recoveryCopyWritten = true;
    changedSinceAutoSave = 0;
    return true;
}

bool COutlinerDoc::FileChangedOutside(std::timespec& now) const
{
    const std::string& path = GetPathName();
    if (newUntitled || path.empty() || fileTime == 0 || opening || fileSyncRunning)
        return false;
    return GetFileModificationTime(path, now) && !SameTime(fileTime, fileTimeNsec, fileTimeNsecOf, now);
}

bool COutlinerDoc::CheckFileChangedOnDisk()
{
    std::timespec now{};
    return FileChangedOutside(now) && AskToReloadChangedFile(now);
}

bool COutlinerDoc::AskToReloadChangedFile(const std::timespec& now)
{
    const std::string& path = GetPathName();
    const bool modified = IsModified();
    const unsigned id = modified ? idChangedOnDiskModified : idChangedOnDisk;
    if (GetPrompt().Ask(id, FormatStringId(id, path.c_str()), modified ? kQuestionNo : kQuestionYes) ==
        PromptAnswer::yes) {
        PostToOutlineFrames(*this, Cmd::reloadFromFile);
        return true;
    }
    // The same change is not reported again, and declining it never consents to losing it: the next
    // save keeps it as the numbered backup.
    fileTime = fileTimeNsecOf = now.tv_sec;
    fileTimeNsec = now.tv_nsec;
    keepReplacedFile = true;
    return false;
}

bool COutlinerDoc::CheckPartnerChanged()
{
    if (opening || !partnerSync)
        return false;
    const COutlineEntry* entry = FindOutlineEntry(GetPathName());
    if (entry == nullptr)
        return false;
    const std::string& partner = entry->syncFileName;
    unsigned id = idPartnerNotSynced;
    if (partnerTime != 0) {
        std::timespec now{};
        if (!GetFileModificationTime(partner, now) || SameTime(partnerTime, partnerTimeNsec, partnerTimeNsecOf, now))
            return false;
        id = idPartnerChanged;
    }
    const std::string text = FormatStringId(id, GetPathName().c_str(), partner.c_str());
    if (GetPrompt().Ask(id, text, entry->syncFileAuto ? kQuestionYes : kQuestionNo) != PromptAnswer::yes)
        return false;
    PostToOutlineFrames(*this, Cmd::syncWithPartnerFile);
    return true;
}

void COutlinerDoc::ReloadFromFile()
{
    const std::string path = GetPathName();
    // Marking the content is no edit: the first-change checks stay silent.
    const bool wasOpening = opening;
    opening = true;
    std::string error;
    // Only a complete read replaces the outline and ends the undo history; a failed one leaves both,
    // and the views, as they were.
    const bool read = ReadOutlineFrom(path, error);
    if (read) {
        SetModifiedFlag(false);
        if (outline.convertedFromLegacy)
            MarkModifiedWithoutUndo();
        EnsureOneItem();
        // The changes the user chose to lose are not offered back after a crash.
        DiscardRecoveryCopy();
    } else {
        // The outline on screen is now the only sound copy: it counts as changed, so that closing asks
        // and a save writes it back, keeping the file that could not be read in the numbered backup.
        MarkModifiedWithoutUndo();
        keepReplacedFile = true;
    }
    // This version of the file has been seen either way: it is not reported again.
    RememberFileTime(path);
    opening = wasOpening;
    if (!read) {
        if (!error.empty())
            GetPrompt().Ask(0, error, kWarningOk);
        return;
    }
    UpdateAllViews(nullptr, UpdateHint::reloaded);
}

bool COutlinerDoc::ReloadIfUnmodified()
{
    const std::string path = GetPathName();
    if (path.empty() || newUntitled || IsModified())
        return true;
    if (!DocumentFileExists(path)) {
        OnCloseDocument();
        return false;
    }
    reloading = true;
    // A copy of changes undone since is no version to offer after a crash.
    if (OnOpenDocument(path))
        DiscardRecoveryCopy();
    UpdateAllViews(nullptr, UpdateHint::reloaded);
    reloading = false;
    return true;
}

void COutlinerDoc::SaveIfModified()
{
    DeselectAll();
    if (!GetPathName().empty() && IsModified() && !newUntitled)
        OnSaveDocument(GetPathName());
}

void COutlinerDoc::LoadSyncSettings(const std::string& path)
{
    sync = partnerSync = deleteFromHandheld = false;
    if (const COutlineEntry* entry = FindOutlineEntry(path)) {
        sync = !entry->noSync;
        partnerSync = entry->syncWithFile;
        deleteFromHandheld = entry->deleteRequest;
    }
}

void COutlinerDoc::ApplySyncSettings(const COutlineEntry& entry)
{
    sync = !entry.noSync;
    partnerSync = entry.syncWithFile;
}

void COutlinerDoc::SelectUser()
{
    GetOutlinerApp().OnSelectUser();
    RefreshSyncSettings();
}

void COutlinerDoc::SetModifiedFlag(bool value)
{
    const bool firstChange = value && !IsModified();
    CDocument::SetModifiedFlag(value);
    if (!value)
        unrecordedChange = false;
    UpdateTitle();
    changedSinceAutoSave = value ? 1 : 0;
    if (firstChange && !CheckFileChangedOnDisk())
        CheckPartnerChanged();
}

void COutlinerDoc::SetTitle(const std::string& title)
{
    std::string shown = title;
    // Only the outline extension goes; a name merely ending in the letters keeps them.
    if (shown.size() >= 4) {
        const std::string extension = shown.substr(shown.size() - 4);
        if (extension[0] == '.' && (extension[1] | 0x20) == 'o' && (extension[2] | 0x20) == 't' &&
            (extension[3] | 0x20) == 'l')
            shown.resize(shown.size() - 4);
    }
    outlineName = shown;
    if (const COutlineItem* zoomed = GetItemOrNull(outline.zoomItem)) {
        const std::string& text = zoomed->GetText();
        shown += ":";
        if (text.size() <= kTitleZoomTextLimit)
            shown += text;
        else
            shown += CutOnCharBoundary(text, kTitleZoomTextLimit) + "...";
    }
    if (IsModified())
        shown += "*";
    CDocument::SetTitle(shown);
}

void COutlinerDoc::UpdateTitle()
{
    const std::string& path = GetPathName();
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        SetTitle(path.substr(slash + 1));
}

IOutlineView* COutlinerDoc::GetOutlineView() const
{
    for (CView* view : GetViews())
        if (auto* grid = dynamic_cast<IOutlineView*>(view))
            return grid;
    return nullptr;
}
