/*
 * Moves the user's configuration between memory and disk. A load runs from LoadForUser through
 * LoadFile and ParseFile to ReadXml, which hands each section to the list that owns it; for Save,
 * WriteXml writes the sections in the same order. errorText carries the reason of a failed parse
 * to KeepDamagedFile, which has to run before the next Save to protect the unreadable file.
 * ImportLegacyFiles fills the same members from the old files and queues their names in
 * pendingLegacyFiles, which Save works off only after the new file is committed.
 */
#include "TarvikUserConfig.h"

#include "CodePage.h"
#include "File.h"
#include "PathMacros.h"
#include "ShellLink.h"
#include "TarvikUsers.h"
#include "TextLines.h"
#include "TextCase.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kRootName = "Tarvik-config";
constexpr const char* kNewEntryCategory = "Unfiled";
constexpr const char* kCategoriesFile = "TarvikCategories.DAT";
constexpr const char* kKeywordsFile = "TarvikKeywords.DAT";
constexpr const char* kIconsRefFile = "TarvikIconsRef.DAT";
// Tries at opening the output file. If the folder exists and all five fail, Save sleeps four
// times, 400 ms in all, before it gives up.
constexpr int kSaveAttempts = 5;
constexpr auto kSaveRetryPause = std::chrono::milliseconds(100);
// A parse error quotes at most this much of the offending line.
constexpr std::size_t kMaxSourceLine = 200;

// Guards the one reader that all entries share. It is held only while the reader is replaced or
// copied, not while the reader runs.
std::mutex g_categoryReaderMutex;
OutlineCategoryReader g_categoryReader;

bool IsRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file passes; a folder or a dangling link
    // does not.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadableFile(const std::string& path) { return IsRegularFile(path) && ::access(path.c_str(), R_OK) == 0; }

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The 1-based line of the file's bytes, without its line end, cut to a readable length, with its control
// characters shown as escapes.
std::string SourceLine(const std::string& bytes, int line)
{
    // The cut comes before the escaping, so the limit applies to the file's own text and the
    // quoted line can grow longer than that.
    return EscapeControlChars(CutOnCharBoundary(NthLine(bytes, line), kMaxSourceLine));
}

// True picks the desktop name. WriteXml and ReadXml both choose through here, so requests survive
// a reload only under the same wording: one saved as "delete-from-device" is not seen by an entry
// that looks for "delete-from-desktop".
const char* RequestName(bool deviceWording, const char* device, const char* desktop)
{
    return deviceWording ? desktop : device;
}

}  // namespace

void SetOutlineCategoryReader(OutlineCategoryReader reader)
{
    std::lock_guard<std::mutex> lock(g_categoryReaderMutex);
    g_categoryReader = std::move(reader);
}

// ---- COutlineEntry ----------------------------------------------------------------------------------

COutlineEntry::COutlineEntry(bool deviceWording) : category(kNewEntryCategory), deviceWording(deviceWording)
{
    // Entries made from shortcuts keep this id, because ReadFromShortcut sets none; ReadXml
    // replaces it when the file has a usable one.
    outlineId.Create();
}

std::string COutlineEntry::GetTitle() const
{
    std::string name = GetFileNameOfPath(path);
    // Only the last extension goes: "Plan.v2.dat" gives "Plan.v2", and ".dat" gives an empty
    // title.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Not const, because it fills the cache. An empty answer looks the same as "not asked yet", so the
// reader is asked again at the next call. The reference points into the entry and does not outlive
// it, for instance when the list reallocates.
const std::string& COutlineEntry::GetCategory()
{
    if (category.empty()) {
        OutlineCategoryReader reader;
        {
            // The reader is copied under the lock and called after it is released. A slow file
            // read then blocks nobody, and a reader that itself calls SetOutlineCategoryReader
            // does not deadlock on this non-recursive mutex.
            std::lock_guard<std::mutex> lock(g_categoryReaderMutex);
            reader = g_categoryReader;
        }
        if (reader)
            category = reader(path);
    }
    return category;
}

void COutlineEntry::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("outline");
    writer.WriteBoolAttribute("sync", !noSync);
    // Stored with the opposite sense of the member. A missing attribute reads back as 0, which
    // makes notPartner2 true again.
    if (!notPartner2)
        writer.WriteAttribute("sync-partner-2", "1");
    writer.WriteAttribute("outline-id", outlineId.ToString());
    // 0 means the entry has no numeric id; ReadXml gives 0 for the missing attribute.
    if (oid != 0)
        writer.WriteUIntAttribute("oid", oid);
    // Deletion wins over renaming: an entry with both flags saves only the deletion, and its
    // former name is lost on reload. A move request is independent and can accompany either.
    if (deleteRequest)
        writer.WriteAttribute(RequestName(deviceWording, "delete-from-device", "delete-from-desktop"), "1");
    else if (renameRequest) {
        writer.WriteAttribute(RequestName(deviceWording, "rename-on-device", "rename-on-desktop"), "1");
        writer.WriteAttribute("original-name", formerName);
    }
    if (moveRequest)
        writer.WriteAttribute(RequestName(deviceWording, "move-to-device", "move-to-desktop"), "1");
    writer.WriteDateAttribute("last-sync", lastSync, true);
    writer.WriteDateAttribute("last-sync-partner2", lastSyncPartner2, true);
    if (syncWithFile) {
        writer.WriteAttribute("sync-with-file", "1");
        writer.WriteAttribute("sync-file-name", syncFileName);
        writer.WriteBoolAttribute("sync-file-auto", syncFileAuto);
    }
    writer.CloseStartTag(false, false);
    // Collapsed in a copy, since the member has to stay expanded for file access.
    std::string stored = path;
    CollapsePathMacros(stored);
    writer.WriteTextElement("path", stored, false);
    writer.EndElement();
}

bool COutlineEntry::ReadXml(const CXmlNode& node)
{
    const COleDateTime none(0.0);
    // A missing "sync" counts as 0, so an entry is synchronised only when the file says so.
    noSync = node.GetAttributeInt("sync", 0) == 0;
    notPartner2 = node.GetAttributeInt("sync-partner-2", 0) == 0;
    deleteRequest = node.GetAttributeInt(RequestName(deviceWording, "delete-from-device", "delete-from-desktop"), 0) != 0;
    renameRequest = node.GetAttributeInt(RequestName(deviceWording, "rename-on-device", "rename-on-desktop"), 0) != 0;
    formerName = node.GetAttribute("original-name");
    moveRequest = node.GetAttributeInt(RequestName(deviceWording, "move-to-device", "move-to-desktop"), 0) != 0;
    lastSync = node.GetAttributeDate("last-sync", none);
    lastSyncPartner2 = node.GetAttributeDate("last-sync-partner2", none);
    path = node.SelectNode("path").GetText();
    // Has to come before the test for a missing file below, which needs the real path.
    ExpandPathMacros(path);
    // A missing or short id keeps the entry's new GUID.
    outlineId.SetFromString(node.GetAttribute("outline-id"));
    oid = node.GetAttributeULong("oid", 0);
    syncWithFile = node.GetAttributeInt("sync-with-file", 0) != 0;
    syncFileName = node.GetAttribute("sync-file-name");
    syncFileAuto = node.GetAttributeInt("sync-file-auto", 0) != 0;
    // The category is not part of the XML. Emptying the cache makes GetCategory ask for the
    // category of the path just read.
    category.clear();
    missing = !IsRegularFile(path);
    return true;
}

bool COutlineEntry::ReadFromShortcut(const std::string& linkFile)
{
    std::string target, description;
    // No member is assigned before this succeeds, which is what keeps the entry unchanged on
    // failure.
    if (ReadShortcut(linkFile, target, description) != S_OK)
        return false;
    path = target;
    missing = !IsRegularFile(path);
    category.clear();
    // The markers may stand anywhere in the description, and several can apply, but case and
    // spacing must match: "<<set palm nosync>>" sets moveRequest and leaves noSync false.
    noSync = description.find("<<no sync>>") != std::string::npos;
    deleteRequest = description.find("<<delete from palm>>") != std::string::npos;
    moveRequest = description.find("<<set palm nosync>>") != std::string::npos;
    lastSync = COleDateTime(0.0);
    // A missing or unsynchronised outline keeps the 0.0 date set above.
    if (!missing && !noSync) {
        // The older version touched the shortcut at every synchronisation.
        struct stat st {};
        if (::stat(linkFile.c_str(), &st) == 0) {
            const COleDateTime written = COleDateTime::FromTimeT(st.st_mtime);
            if (written.IsValid())
                lastSync = written;
        }
    }
    return true;
}

// ---- COutlineEntries --------------------------------------------------------------------------------

int COutlineEntries::FindByPath(const std::string& entryPath) const
{
    const auto found = FindRecordOfFile(begin(), end(), entryPath);
    return found == end() ? -1 : static_cast<int>(found - begin());
}

int COutlineEntries::FindByTitle(const std::string& title) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].GetTitle() == title)
            return static_cast<int>(i);
    return -1;
}

int COutlineEntries::FindByGuid(const CGuid& guid) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].outlineId == guid)
            return static_cast<int>(i);
    return -1;
}

int COutlineEntries::FindByOid(std::uint32_t value) const
{
    // Entries without a numeric id hold 0, so a search for 0 finds the first of those.
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].oid == value)
            return static_cast<int>(i);
    return -1;
}

int COutlineEntries::AddOutline(const std::string& entryPath, bool sync, bool assignOid)
{
    COutlineEntry entry(deviceWording);
    entry.path = entryPath;
    entry.noSync = !sync;
    if (assignOid) {
        // Numbering starts at 1 because 0 means "no id". In a fresh list the first entry gets 1
        // and nextOid becomes 2.
        if (nextOid == 0)
            nextOid = 1;
        entry.oid = nextOid++;
    }
    // Appending can reallocate the list, so references to entries held by a caller become invalid;
    // indexes stay good.
    push_back(std::move(entry));
    return static_cast<int>(size()) - 1;
}

void COutlineEntries::RemoveAt(int index)
{
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number. Entries behind the erased one move down by one, so indexes held for them no longer
    // fit.
    if (index >= 0 && static_cast<std::size_t>(index) < size())
        erase(begin() + index);
}

void COutlineEntries::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("outlines");
    // Stored so that numbering continues after a reload: with 8 saved, the next assigned id is 8
    // even if the entry with 7 has been removed.
    if (nextOid != 0)
        writer.WriteUIntAttribute("next-oid", nextOid);
    writer.CloseStartTag(false, false);
    for (const COutlineEntry& entry : *this)
        entry.WriteXml(writer);
    writer.EndElement();
}

bool COutlineEntries::ReadXml(const CXmlNode& node)
{
    clear();
    if (!node.IsValid())
        return true;
    // An absent or zero value leaves the counter alone, so numbering in a list already in use does
    // not restart.
    if (const std::uint32_t value = node.GetAttributeULong("next-oid", 0); value != 0)
        nextOid = value;
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!child.IsElement() || child.GetName() != "outline")
            continue;
        // The wording must be set before ReadXml, which picks the attribute names by it.
        COutlineEntry entry(deviceWording);
        entry.ReadXml(child);
        push_back(std::move(entry));
    }
    return true;
}

void COutlineEntries::ImportShortcuts(const std::string& folder, std::vector<std::string>* importedFiles)
{
    clear();
    std::vector<std::string> links;
    std::error_code ec;
    // With the error_code forms, a folder that is missing or cannot be listed ends the loop
    // instead of throwing; links collected up to then are still imported.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        // The older version's shortcuts came from Windows, where "*.lnk" matches without case.
        if (AsciiLower(file.extension().string()) == ".lnk" && it->is_regular_file(ec))
            links.push_back(file.string());
    }
    // Directory order is unspecified; sorting gives the entries the same order on each import.
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        COutlineEntry entry(deviceWording);
        if (!entry.ReadFromShortcut(link))
            continue;  // kept on disk: nothing of it is in the configuration
        push_back(std::move(entry));
        // Only links that became an entry are reported, because Save deletes the reported files.
        if (importedFiles)
            importedFiles->push_back(link);
    }
}

// ---- CTarvikUserConfig ------------------------------------------------------------------------------

CTarvikUserConfig::CTarvikUserConfig(bool deviceWording) : outlines(deviceWording), deviceWording(deviceWording) {}

void CTarvikUserConfig::Clear()
{
    filePath.clear();
    errorText.clear();
    outlines.clear();
    categories.Clear();
    keywords.Clear();
    iconPath.clear();
    locked = false;
    keepFile = false;
    pendingLegacyFiles.clear();
}

std::string CTarvikUserConfig::KeepDamagedFile()
{
    // A missing file sets no error text during a load, so there is nothing to move in that case.
    if (errorText.empty() || filePath.empty() || !IsRegularFile(filePath))
        return {};
    const std::string aside = MoveFileAside(filePath);
    if (!aside.empty())
        return "(kept as " + aside + ")";
    // Stays set until Clear; meanwhile Save refuses to write.
    keepFile = true;
    return "(left as it is, and not written over)";
}

std::string CTarvikUserConfig::GetConfigFilePath(const CTarvikUser& user)
{
    const std::string& folder = user.GetDataFolder();
    // Without a data folder the name would land in the root folder.
    if (folder.empty())
        return {};
    std::string name = "Tarvik config for " + user.GetSafeFileName() + ".dat";
    // The safe name has no separators; a NUL would silently cut the name short.
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (name.find('/') != std::string::npos)
        return {};
    return CombinePath(folder, name);
}

bool CTarvikUserConfig::LoadForUser(const CTarvikUser& user)
{
    // LoadFile itself resets nothing, so an earlier user's error text, icon path or keepFile would
    // otherwise carry over.
    Clear();
    return LoadFile(GetConfigFilePath(user));
}

bool CTarvikUserConfig::LoadFile(const std::string& path)
{
    filePath = path;
    if (!IsRegularFile(filePath))
        return false;
    return ParseFile();
}

bool CTarvikUserConfig::ParseFile()
{
    std::string bytes, reason;
    if (!ReadFileBytes(filePath, bytes, &reason)) {
        errorText = reason;
        return false;
    }
    // Exceptions from the parser or the section readers end up as error text and false, like an
    // ordinary parse error. Some lists may already be filled by then.
    try {
        CXmlDocument document;
        CXmlParseError error;
        if (!document.LoadBytes(bytes, &error, filePath)) {
            errorText = error.reason;
            if (error.line > 0)
                errorText += "\r\nLine #" + std::to_string(error.line) + "\r\n" + SourceLine(bytes, error.line);
            return false;
        }
        return ReadXml(document);
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
}

bool CTarvikUserConfig::ReadXml(const CXmlDocument& document)
{
    CXmlNode root;
    // Tested before any section is read, so a document with another root leaves the lists as they
    // were.
    if (!root.SelectFromDocument(document, std::string("/") + kRootName)) {
        errorText = "Root node of configuration file is invalid";
        return false;
    }
    version = root.GetAttribute("version");
    outlines.ReadXml(root.SelectNode("outlines"));
    categories.ReadXml(root.SelectNode("categories"));
    keywords.ReadXml(root.SelectNode("keywords"));
    linkTags.ReadXml(root.SelectNode("link-tags"));
    const CXmlNode icons = root.SelectNode("icons");
    // Without an "icons" element both the icon path and the lock keep their earlier values, which
    // are blank after LoadForUser.
    if (icons.IsValid()) {
        const CXmlNode path = icons.SelectNode("path");
        iconPath = path.GetText();
        ExpandPathMacros(iconPath);
        locked = path.IsValid() && path.GetAttributeInt("locked", 0) != 0;
    }
    return true;
}

void CTarvikUserConfig::WriteXml(CXmlWriter& writer) const
{
    writer.WriteXmlDeclaration();
    writer.StartElement(kRootName);
    writer.WriteAttribute("version", version);
    writer.CloseStartTag(false, false);
    outlines.WriteXml(writer);
    categories.WriteXml(writer);
    keywords.WriteXml(writer);
    linkTags.WriteXml(writer);
    // The lock is an attribute of the path, so a lock without an icon path is not saved.
    if (!iconPath.empty()) {
        writer.OpenElement("icons");
        writer.StartElement("path");
        if (locked)
            writer.WriteAttribute("locked", "1");
        writer.CloseStartTag(false, true);
        std::string stored = iconPath;
        CollapsePathMacros(stored);
        writer.WriteText(stored);
        writer.EndElement();
        writer.EndElement();
    }
    writer.EndElement();
}

std::string CTarvikUserConfig::ToXmlString() const
{
    // The call is made for dropPartial alone, which the writer needs; the returned name is not
    // used here.
    bool dropPartial = false;
    GetXmlEncodingName(GetAnsiCodePage(), &dropPartial);
    CMemFile file;
    CXmlWriter writer(&file, dropPartial);
    WriteXml(writer);
    return file.TakeData();
}

bool CTarvikUserConfig::Save()
{
    if (filePath.empty())
        return false;
    if (keepFile) {
        errorText = filePath + ": the file could not be read, and is not written over";
        return false;
    }
    // The whole document is made first, so that nothing goes to disk unless it is complete.
    std::string bytes;
    try {
        bytes = ToXmlString();
    } catch (const std::exception&) {
        errorText = "CException caught.";
        return false;
    }

    std::unique_ptr<CAtomicFile> file;
    // Only the opening is retried. A failure in Write or Commit further down ends the save at
    // once.
    for (int attempt = 1; attempt <= kSaveAttempts && !file; ++attempt) {
        try {
            file = std::make_unique<CAtomicFile>(filePath, CAtomicFile::Mode::private_);
        } catch (const CFileException&) {
            const std::string folder = GetFolderOfFile(filePath);
            // A missing folder is created and the next try follows without a pause. EEXIST means
            // that someone else created it in the meantime, which is just as good.
            if (!folder.empty() && !IsFolder(folder)) {
                // One level only: a data folder whose parent is gone is not recreated.
                if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                    break;
                continue;
            }
            if (attempt < kSaveAttempts)
                std::this_thread::sleep_for(kSaveRetryPause);
        }
    }
    if (!file)
        return false;

    // If Write throws, Commit is not reached and the legacy files stay on disk, still queued for a
    // later Save.
    try {
        file->Write(bytes);
        file->Commit();
    } catch (const CFileException& e) {
        errorText = std::string("CFileException caught. ") + e.what();
        return false;
    }

    // Only now is everything the legacy files held safe in the configuration.
    for (const std::string& legacy : pendingLegacyFiles)
        std::remove(legacy.c_str());
    pendingLegacyFiles.clear();
    return true;
}

bool CTarvikUserConfig::ImportLegacyFiles(const std::string& folder)
{
    // This also empties the file path, so the caller has to set one with SetFilePath afterwards;
    // until then Save returns false.
    Clear();
    if (folder.empty())
        return true;  // no folder, no legacy files (and no names in the root folder)
    std::vector<std::string> read;
    outlines.ImportShortcuts(folder, &read);

    const std::string categoriesFile = CombinePath(folder, kCategoriesFile);
    if (categories.ImportLegacyFile(folder, false))
        read.push_back(categoriesFile);

    // A missing keyword file also reads as success; only a file that is there and was read goes.
    const std::string keywordsFile = CombinePath(folder, kKeywordsFile);
    const bool keywordsPresent = IsReadableFile(keywordsFile);
    if (keywords.ImportLegacyFile(folder, false) && keywordsPresent)
        read.push_back(keywordsFile);

    const std::string iconsFile = CombinePath(folder, kIconsRefFile);
    std::string bytes;
    if (IsRegularFile(iconsFile) && ReadFileBytes(iconsFile, bytes)) {
        // Only the first line counts. Without a newline the position is npos and substr takes the
        // whole file; with "icons.dat" CR LF, the CR is dropped below and "icons.dat" remains.
        const std::size_t end = bytes.find('\n');
        std::string line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Written by the Windows version, in its code page.
        iconPath = ConvertCodePage(line, CP_WINDOWS_1252, GetAnsiCodePage());
        locked = false;
        read.push_back(iconsFile);
    }

    // Replaces the queue. Files from an earlier import that was not saved are forgotten and stay
    // on disk, unless they were read again now.
    pendingLegacyFiles = std::move(read);
    return true;
}

bool CTarvikUserConfig::HasLegacyShortcuts(const std::string& folder)
{
    std::error_code ec;
    // Stops at the first match. A folder that cannot be listed gives false, the same as one
    // without shortcuts.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (AsciiLower(it->path().extension().string()) == ".lnk")
            return true;
    return false;
}
