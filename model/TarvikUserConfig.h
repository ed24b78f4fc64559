#pragma once
// The per-user configuration: the user's registered outlines with their identities and synchronisation
// settings, the user's outline categories, the keyword database, the link tags and the icon database
// path. It lives in one XML file in the user's data folder, "Tarvik config for <display name>.dat"
// (root "Tarvik-config"). Older versions kept the same information in outline shortcuts (".lnk") and
// ".DAT" files in that folder; ImportLegacyFiles reads them once, and the next successful Save removes
// the files it read.
//
// Paths are held with the path macros expanded and written with them collapsed.

#include "CategoryList.h"
#include "Guid.h"
#include "Keywords.h"
#include "LinkTags.h"
#include "OleDate.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTarvikUser;
class CXmlDocument;
class CXmlNode;
class CXmlWriter;

// Reads an outline file's category name without loading the outline ("" when it has none or cannot be
// read). The document layer installs the outline file's quick category read; without one, entries have
// no category beyond their cached one.
using OutlineCategoryReader = std::function<std::string(const std::string& path)>;
void SetOutlineCategoryReader(OutlineCategoryReader reader);

class COutlineEntry {
public:
    // deviceWording: the request attributes are written with the "-desktop" names instead of the
    // "-device" ones.
    explicit COutlineEntry(bool deviceWording = false);
    COutlineEntry(const COutlineEntry&) = default;
    COutlineEntry& operator=(const COutlineEntry&) = default;

    void Assign(const COutlineEntry& other) { *this = other; }

    // The file name without its folder, cut before its last "."; the whole name when it has no ".".
    std::string GetTitle() const;
    // The cached category; when it is empty, the outline file's category through the installed reader.
    const std::string& GetCategory();
    CGuid GetGuid() const { return outlineId; }
    std::uint32_t GetOid() const { return oid; }
    void SetOid(std::uint32_t value) { oid = value; }

    void WriteXml(CXmlWriter& writer) const;
    bool ReadXml(const CXmlNode& node);

    // Fills the entry from an outline shortcut of the older version: target, flags from the description
    // markers, and the shortcut's own time as the last synchronisation. False (entry unchanged) when the
    // shortcut cannot be read.
    bool ReadFromShortcut(const std::string& linkFile);

    std::string path;  // macros expanded
    bool missing = false;
    bool noSync = true;
    bool notPartner2 = true;
    bool deleteRequest = false;
    bool renameRequest = false;
    std::string formerName;
    bool moveRequest = false;
    COleDateTime lastSync;
    COleDateTime lastSyncPartner2;
    CGuid outlineId;
    bool syncWithFile = false;
    std::string syncFileName;
    bool syncFileAuto = false;
    std::string category;
    std::uint32_t oid = 0;
    bool deviceWording = false;
};

class COutlineEntries : public std::vector<COutlineEntry> {
public:
    explicit COutlineEntries(bool deviceWording = false) : deviceWording(deviceWording) {}
    COutlineEntries(const COutlineEntries&) = default;
    COutlineEntries& operator=(const COutlineEntries&) = default;
    virtual ~COutlineEntries() = default;

    // Index of the first entry with that path; else of the first naming the same file another way; or -1.
    int FindByPath(const std::string& path) const;
    // Index of the first entry whose title equals title exactly, or -1.
    int FindByTitle(const std::string& title) const;
    int FindByGuid(const CGuid& guid) const;
    int FindByOid(std::uint32_t oid) const;

    // Appends a new entry (new GUID) for path; with assignOid it gets the next numeric id. Returns its index.
    int AddOutline(const std::string& path, bool sync, bool assignOid);
    // Erases the entry at index; an index out of range is ignored.
    void RemoveAt(int index);

    std::uint32_t GetNextOid() const { return nextOid; }
    void SetNextOid(std::uint32_t value) { nextOid = value; }
    bool GetDeviceWording() const { return deviceWording; }

    void WriteXml(CXmlWriter& writer) const;
    // Reads an "outlines" element; a null node leaves the list empty.
    bool ReadXml(const CXmlNode& node);

    // Replaces the entries with one per outline shortcut ("*.lnk") in folder that can be read. The
    // shortcuts read are appended to importedFiles (when given); none is deleted here.
    void ImportShortcuts(const std::string& folder, std::vector<std::string>* importedFiles = nullptr);

private:
    bool deviceWording;
    std::uint32_t nextOid = 0;
};

class CTarvikUserConfig {
public:
    explicit CTarvikUserConfig(bool deviceWording = false);
    virtual ~CTarvikUserConfig() = default;
    CTarvikUserConfig(const CTarvikUserConfig&) = default;
    CTarvikUserConfig& operator=(const CTarvikUserConfig&) = default;

    // Empties the file path, the error text, the entries (next-oid stays), the categories, the keyword
    // database and the icon path, clears locked, and forgets legacy files waiting to be removed. The
    // link tags and the version stay.
    void Clear();

    // "<data folder>/Tarvik config for <safe display name>.dat"; empty when the user has no data folder.
    static std::string GetConfigFilePath(const CTarvikUser& user);

    // Clear, then LoadFile of the user's configuration file. A missing file gives false with an empty
    // error text, and the path is remembered so that Save creates it.
    bool LoadForUser(const CTarvikUser& user);
    // Remembers path; parses the file when it exists (false with the error text untouched otherwise).
    bool LoadFile(const std::string& path);
    // Parses the remembered file; false with the error text set when it is not a readable configuration.
    bool ParseFile();
    // After a load that found the file but could not read it: moves the file aside (MoveFileAside), so
    // that the next Save cannot replace it with what could be read; when it cannot be moved, Save leaves
    // it alone from now on. What became of the file, for the report ("kept as ..."); empty when there was
    // nothing to keep.
    std::string KeepDamagedFile();
    bool ReadXml(const CXmlDocument& document);

    // Writes the configuration to a temporary file beside the remembered path and renames it over the
    // file, so a failed save leaves the old file as it was. False on failure. After a successful save
    // the legacy files read by ImportLegacyFiles are deleted.
    bool Save();
    // The file's bytes as Save writes them.
    std::string ToXmlString() const;

    // Clear, then read the outline shortcuts, "TarvikCategories.DAT", "TarvikKeywords.DAT" and
    // "TarvikIconsRef.DAT" of folder. Nothing is deleted here: the files that were read go when the
    // configuration has been saved; a file that could not be read stays. Always true.
    bool ImportLegacyFiles(const std::string& folder);
    // The legacy files the next successful Save deletes.
    const std::vector<std::string>& GetPendingLegacyFiles() const { return pendingLegacyFiles; }
    // True when folder holds an outline shortcut of the older version ("*.lnk").
    static bool HasLegacyShortcuts(const std::string& folder);

    const std::string& GetFilePath() const { return filePath; }
    void SetFilePath(const std::string& path) { filePath = path; }
    const std::string& GetVersion() const { return version; }
    const std::string& GetErrorText() const { return errorText; }
    const std::string& GetIconPath() const { return iconPath; }
    void SetIconPath(const std::string& path) { iconPath = path; }
    bool IsIconPathLocked() const { return locked; }
    void SetIconPathLocked(bool value) { locked = value; }
    bool GetDeviceWording() const { return deviceWording; }

    COutlineEntries outlines;
    CCategoryList categories{16};
    CKeywordDb keywords;
    CLinkTagMap linkTags;

private:
    void WriteXml(CXmlWriter& writer) const;

    std::string filePath;
    std::string version = "1";
    std::string errorText;
    std::string iconPath;  // macros expanded
    bool locked = false;
    bool deviceWording;
    bool keepFile = false;  // the file could not be read nor moved aside
    std::vector<std::string> pendingLegacyFiles;
};
