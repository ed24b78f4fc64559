// Partner-file synchronisation: the document saves itself (and an open, modified partner outline),
// turns a handheld database partner into an outline file in a private temporary folder, has the
// synchronisation library merge the two files, writes a handheld partner back and reloads. Also the
// switch of an outline's handheld synchronisation.

#include "OutlinerDoc.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "DocumentFiles.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "OleDate.h"
#include "OutlineFile.h"
#include "PartnerSync.h"
#include "PdbExporter.h"
#include "PdbImporter.h"
#include "Services.h"
#include "StringTable.h"
#include "SyncLibrary.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using namespace DocumentStringId;

constexpr const char* kLogFileName = "SyncDiagLog.txt";
constexpr const char* kTempOutlineSuffix = ".pdb_import.otl";
// Write-back names tried before the synchronisation gives up looking for a free one.
constexpr int kMaxWriteBackNumber = 99999;

CTarvikUserConfig* GetConfig()
{
    return GetOutlinerApp().GetUserConfig();
}


// The partner outline when it has an entry of its own and is open in a document.
COutlinerDoc* FindPartnerDocument(const std::string& partnerPath)
{
    const COutlineEntry* entry = FindOutlineEntry(partnerPath);
    return entry == nullptr ? nullptr : GetOutlinerApp().FindDocumentOfFile(entry->path);
}

bool IsHandheldDatabase(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return end == ".PDB";
}

std::string GetLogPath()
{
    const CTarvikUser* user = GetOutlinerApp().GetCurrentUser();
    if (user == nullptr || user->GetDataFolder().empty())
        return {};
    return (fs::path(user->GetDataFolder()) / kLogFileName).string();
}

void Status(unsigned id)
{
    GetMainFrame().SetMessageText(id);
}

void Status(const std::string& text)
{
    GetMainFrame().SetMessageText(text);
}

// A folder only this user can enter, removed with everything in it at the end of the scope.
class CPrivateTempFolder {
public:
    CPrivateTempFolder() = default;
    CPrivateTempFolder(const CPrivateTempFolder&) = delete;
    CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;
    ~CPrivateTempFolder()
    {
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
    // mkdtemp creates it with mode 0700 under $TMPDIR (or /tmp).
    bool Create()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/tarvik-sync-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        path = pattern;
        return true;
    }
    std::string path;
};

// The stem of a write-back name: the path up to the file name's last ".".
std::string PathWithoutExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// Creates the first free "<partner stem>(nnnn).import.PDB" empty and exclusively, with the partner's
// permissions, so that the export below writes over a name nobody else holds. Empty when none could be.
std::string ClaimWriteBackFile(const std::string& partnerPath)
{
    struct stat st {};
    const mode_t mode = ::stat(partnerPath.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    const std::string stem = PathWithoutExtension(partnerPath);
    for (int n = 1; n <= kMaxWriteBackNumber; ++n) {
        const std::string candidate = FormatString("%s(%04d).import%s", stem.c_str(), n, ".PDB");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            ::fchmod(fd, mode);  // the umask may have taken bits away
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Reads the merged temporary outline and writes it as the handheld database over the partner: to a
// numbered write-back file first, which then replaces the partner by one rename. False (reported) when
// any step fails; the partner is then as it was.
bool WriteBackHandheld(CPdbImporter& importer, const std::string& tempPath, const std::string& partnerPath)
{
    COutline merged;
    std::string error;
    if (!LoadOutlineFile(merged, tempPath, &error)) {
        Status("Unable to read synchronized outline file <" + partnerPath + ">.");
        return false;
    }
    // A partner reached through a symbolic link is replaced where the link leads, so that the link stays.
    std::string real;
    try {
        real = FollowLinks(partnerPath);
    } catch (const CFileException&) {
        real.clear();
    }
    const std::string writeBack = real.empty() ? std::string() : ClaimWriteBackFile(real);
    int exported = CPdbExporter::exportCannotCreate;
    if (!writeBack.empty()) {
        try {
            CPdbExporter exporter(&merged);
            exported = exporter.ExportFile(writeBack, &importer.GetPrcFile());
        } catch (const std::exception&) {
            exported = CPdbExporter::exportCannotCreate;
        }
    }
    if (exported != CPdbExporter::exportOk) {
        if (!writeBack.empty()) {
            std::error_code ec;
            fs::remove(writeBack, ec);
        }
        Status(FormatString("Unable to export outline <%s> back to a pdb file format.", partnerPath.c_str()));
        return false;
    }
    // One rename over the partner: it is either the old or the new database, never missing or partial.
    if (::rename(writeBack.c_str(), real.c_str()) != 0) {
        // The complete write-back stays under its numbered name.
        Status(FormatString("Unable to move outline <%s> to <%s>. Error <0x%08x>", writeBack.c_str(),
                            partnerPath.c_str(), static_cast<unsigned>(errno)));
        return false;
    }
    return true;
}

// Reaches the document's synchronisation from the file life cycle and the child frame.
class CDocumentPartnerSync : public IPartnerSync {
public:
    int SyncWithPartnerFile(COutlinerDoc& doc, bool reload) override { return doc.SyncWithPartnerFile(reload); }
};

CDocumentPartnerSync documentPartnerSync;

// Registered when the program starts, before anything can open a document.
const bool partnerSyncInstalled = (SetPartnerSync(&documentPartnerSync), true);

}  // namespace

void InstallDocumentPartnerSync()
{
    (void)partnerSyncInstalled;
    SetPartnerSync(&documentPartnerSync);
}

std::int32_t COutlinerDoc::SyncWithPartnerFile(bool reload)
{
    if (fileSyncRunning)
        return 0;
    fileSyncRunning = true;
    struct RunningScope {
        bool& flag;
        ~RunningScope() { flag = false; }
    } running{fileSyncRunning};

    const std::string documentPath = GetPathName();
    const COutlineEntry* entry = FindOutlineEntry(documentPath);
    if (entry == nullptr)
        return syncFailed;
    const std::string partnerPath = entry->syncFileName;
    const std::string title = entry->GetTitle();
    IPrompt& prompt = GetPrompt();

    if (IsSameFile(documentPath, partnerPath)) {
        Status(FormatStringId(idSamePath, documentPath.c_str()));
        return syncSamePath;
    }
    for (const std::string* path : {&documentPath, &partnerPath}) {
        if (!DocumentFileExists(*path)) {
            Status(FormatStringId(idCannotAccess, path->c_str()));
            return syncFileMissing;
        }
    }

    // A handheld partner goes to the library as an outline file in a folder of our own.
    const bool handheld = IsHandheldDatabase(partnerPath);
    COutline partnerOutline;
    CPdbImporter importer(&partnerOutline);
    CPrivateTempFolder tempFolder;
    std::string tempPath;
    if (handheld) {
        Status(idReadingPdb);
        int imported = CPdbImporter::importCannotRead;
        try {
            imported = importer.ImportFile(partnerPath);
        } catch (const std::exception&) {
            imported = CPdbImporter::importCannotRead;
        }
        // Another application's database could be read but never written back: merging with it would
        // change only this side, at every synchronisation.
        const CPrcFile& container = importer.GetPrcFile();
        if (imported == CPdbImporter::importOk &&
            !importer.GetAppInfo().IsOwnDatabase(container.GetCreator(), container.GetType()))
            imported = CPdbImporter::importUnknownKind;
        if (imported != CPdbImporter::importOk) {
            prompt.Ask(idPdbUnreadable, FormatStringId(idPdbUnreadable, partnerPath.c_str()), kErrorOk);
            return syncFailed;
        }
        bool written = false;
        if (tempFolder.Create()) {
            tempPath = (fs::path(tempFolder.path) / (title + kTempOutlineSuffix)).string();
            try {
                written = ExportOutlineXmlFile(partnerOutline, tempPath, std::string(),
                                               GetAppSettings().GetActiveXsltName(), partnerOutline.outlineCategory);
            } catch (const std::exception&) {
                written = false;
            }
        }
        if (!written) {
            prompt.Ask(idPdbTempNotSaved, FormatStringId(idPdbTempNotSaved, partnerPath.c_str()), kErrorOk);
            return syncFailed;
        }
    }
    const std::string partnerArgument = handheld ? tempPath : partnerPath;

    // The library merges the files on disk: unsaved changes would be overwritten by the reload.
    if (IsModified()) {
        Status(idSavingBeforeSync);
        SaveIfModified();
    }
    COutlinerDoc* partnerDoc = FindPartnerDocument(partnerPath);
    if (partnerDoc != nullptr && partnerDoc != this && partnerDoc->IsModified()) {
        Status(idSavingBeforeSync);
        partnerDoc->SaveIfModified();
    }
    if (IsModified() || (partnerDoc != nullptr && partnerDoc != this && partnerDoc->IsModified())) {
        // A save failed (and said so): merging now would lose the unsaved changes.
        Status(FormatStringId(idSyncFailed, documentPath.c_str(), static_cast<unsigned>(syncFailed)));
        return syncFailed;
    }

    Status(idSynchronizing);
    const std::string logPath = GetLogPath();
    // The library replaces the file by renaming a new one over it, so a new inode tells a rewrite even when
    // it lands within the file system's timestamp granularity.
    struct stat fileBefore {};
    const bool hadFile = ::stat(documentPath.c_str(), &fileBefore) == 0;
    // The merge may have rewritten the document's file before something failed: then show what is on
    // disk, so that the next save does not put the old content back. (While opening, it is read next.)
    auto reloadWhenRewritten = [&] {
        struct stat now {};
        if ((reload || !opening) && ::stat(documentPath.c_str(), &now) == 0 &&
            (!hadFile || now.st_ino != fileBefore.st_ino || now.st_dev != fileBefore.st_dev ||
             now.st_size != fileBefore.st_size || now.st_mtim.tv_sec != fileBefore.st_mtim.tv_sec ||
             now.st_mtim.tv_nsec != fileBefore.st_mtim.tv_nsec))
            ReloadIfUnmodified();
    };

    std::int32_t result = CallSyncEngine(AnsiToWide(documentPath), AnsiToWide(partnerArgument), AnsiToWide(logPath));
    // The library maps its failures to negative values; a positive one would be a system error code.
    if (result > 0)
        result = static_cast<std::int32_t>(0x80070000u | (static_cast<std::uint32_t>(result) & 0xFFFFu));
    if (result < 0) {
        Status(FormatStringId(idSyncFailed, documentPath.c_str(), static_cast<unsigned>(result)));
        if (result != syncLibraryMissing) {
            const std::string question = FormatStringId(idSyncFailedViewLog, documentPath.c_str());
            if (prompt.Ask(idSyncFailedViewLog, question, kQuestionYes) == PromptAnswer::yes && DocumentFileExists(logPath))
                GetDesktopOpener().OpenFile(logPath);
        }
        reloadWhenRewritten();
        return result;
    }

    if (handheld) {
        Status(idSavingPdb);
        if (!WriteBackHandheld(importer, tempPath, partnerPath)) {
            reloadWhenRewritten();
            return syncFailed;
        }
    }

    RememberPartnerTime(partnerPath);
    if (COutlineEntry* synced = FindOutlineEntry(documentPath)) {
        synced->lastSync = COleDateTime::GetCurrentTime();
        if (!GetConfig()->Save())
            Status(FormatStringId(idLastSyncNotSaved, documentPath.c_str()));
    }
    if (reload)
        ReloadIfUnmodified();
    partnerDoc = FindPartnerDocument(partnerPath);
    if (partnerDoc != nullptr && partnerDoc != this && !partnerDoc->fileSyncRunning)
        partnerDoc->ReloadIfUnmodified();
    Status(FormatStringId(idSynced, partnerPath.c_str()));
    return result;
}

std::int32_t COutlinerDoc::CallSyncEngine(const std::u16string& documentPath, const std::u16string& partnerPath,
                                          const std::u16string& logPath)
{
    CSyncLibrary& library = CSyncLibrary::Get();
    std::string missing;
    std::string libraryName;
    switch (library.Load(missing, libraryName)) {
    case CSyncLibrary::LoadResult::loaded:
        break;
    case CSyncLibrary::LoadResult::libraryMissing:
        GetPrompt().Ask(idLibraryMissing, FormatStringId(idLibraryMissing, missing.c_str()), kWarningOk);
        return syncLibraryMissing;
    case CSyncLibrary::LoadResult::functionMissing:
        GetPrompt().Ask(idFunctionMissing, FormatStringId(idFunctionMissing, missing.c_str(), libraryName.c_str()),
                        kWarningOk);
        return syncLibraryMissing;
    }
    // The library's exports catch everything thrown inside it and answer -1.
    library.SetLogging(GetAppSettings().GetLogging(), logPath);
    return library.DoSync(documentPath, partnerPath);
}

void COutlinerDoc::EnableSync()
{
    COutlineEntry* entry = FindOutlineEntry(GetPathName());
    if (entry == nullptr)
        return;
    entry->noSync = false;
    // Synchronised again, the outline must stay on the handheld.
    entry->deleteRequest = false;
    const std::string path = entry->path;
    GetConfig()->Save();
    sync = true;
    deleteFromHandheld = false;
    GetOutlinerApp().NotifySyncPipe(SyncPipeCode::synchronised, path);
}

void COutlinerDoc::DisableSync()
{
    COutlineEntry* entry = FindOutlineEntry(GetPathName());
    if (entry == nullptr)
        return;
    entry->noSync = true;
    sync = false;
    const CTarvikUser* user = GetOutlinerApp().GetCurrentUser();
    const std::string keyName = user != nullptr ? user->GetKeyName() : std::string();
    const std::string question = FormatStringId(idNoLongerSynchronised, keyName.c_str());
    if (GetPrompt().Ask(idNoLongerSynchronised, question, kQuestionYes) == PromptAnswer::yes) {
        entry = FindOutlineEntry(GetPathName());
        if (entry == nullptr)
            return;
        entry->deleteRequest = true;
        deleteFromHandheld = true;
    }
    entry = FindOutlineEntry(GetPathName());
    if (entry == nullptr)
        return;
    const bool deleteRequest = entry->deleteRequest;
    const std::string path = entry->path;
    GetConfig()->Save();
    if (deleteRequest)
        GetOutlinerApp().NotifySyncPipe(SyncPipeCode::deleteFromHandheld, path);
}

void COutlinerDoc::TakeSyncedState()
{
    outline.SetSyncedState();
    MarkModifiedWithoutUndo();
    // The outline file must hold what its partner now holds; a new outline never saved has no file yet.
    if (!GetPathName().empty() && !newUntitled)
        OnSaveDocument(GetPathName());  // reports its own failure
}

void COutlinerDoc::TakeNewPartner()
{
    // A never-saved outline has no file to mark yet; its first save marks it. A file read or saved with
    // the mark still has it.
    if (GetPathName().empty() || newUntitled || outline.syncModified)
        return;
    OnSaveDocument(GetPathName());  // every save marks the file; reports its own failure
}

void COutlinerDoc::ToggleSync()
{
    if (newUntitled && !IsModified()) {
        GetPrompt().Ask(idSaveBeforeSyncSetting, LoadString(idSaveBeforeSyncSetting), kInformationOk);
        return;
    }
    if (sync)
        DisableSync();
    else
        EnableSync();
    GetOutlinerApp().RegisterOutlineId(GetPathName(), outline.outlineId);
}
