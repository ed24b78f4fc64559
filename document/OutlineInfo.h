#pragma once
// The registry of outline ids: which outline file carries which 24-bit outline id, so that ids stay
// unique among the outlines the user has used and an outline can be found from its id. Kept in the file
// "TarvikOutlines.DAT" (archive form: version 1, count, then each path and id).
//
// Ids are kept within 24 bits (the width of the id in a link value). A path names its file under any
// spelling (a linked folder, a link to the file): an entry's own spelling is found first, then the
// same file by another name.

#include <cstdint>
#include <string>
#include <vector>

struct OutlineInfo_t {
    std::string path;
    std::uint32_t id = 0;
};

class COutlineInfo : public std::vector<OutlineInfo_t> {
public:
    static constexpr std::uint32_t idMask = 0xFFFFFF;

    COutlineInfo() = default;
    virtual ~COutlineInfo() = default;

    // Remembers the path, then Load.
    bool LoadFrom(const std::string& filePath);
    // Entries of files that no longer exist are dropped (and the registry marked dirty). False when the
    // file broke off or was damaged; the entries read before that stay. A missing file is an empty registry.
    bool Load();
    // Writes the registry when it is dirty, through a temporary file and a rename. False when the file
    // could not be written; the old file then stays and the registry stays dirty.
    bool Save();

    // True when some entry has the id for a file other than the given one.
    bool IsIdUsedElsewhere(std::uint32_t id, const std::string& path) const;
    // The path's entry gets the id; without one, Add.
    void SetId(const std::string& path, std::uint32_t id);
    void Add(const std::string& path, std::uint32_t id);
    // The entry of the outline's file, or null.
    const OutlineInfo_t* FindByPath(const std::string& path) const;
    // The path of the first entry with the id: whole, or its file name without extension; empty when none.
    std::string GetNameById(std::uint32_t id, bool fullPath) const;
    // Every entry of oldPath's file gets newPath (an outline renamed or moved); true when any did.
    bool ReplacePath(const std::string& oldPath, const std::string& newPath);
    // Removes the entry of the path's file.
    void Remove(const std::string& path);

    const std::string& GetFilePath() const { return filePath; }
    bool IsDirty() const { return dirty; }

private:
    // The index of the path's entry: by the exact path, else by the same file under another name;
    // size() when none.
    std::size_t FindIndex(const std::string& path) const;

    std::string filePath;
    bool dirty = false;
};
