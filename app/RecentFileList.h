#pragma once
// The recent-file list of the File menu: the newest file first, at most "size" entries, kept in the
// profile section "Recent File List" as "File1", "File2", ... with the path macros collapsed, so that the
// list survives a change of folder layout. Paths compare exactly.

#include <string>
#include <vector>

class CRecentFileList {
public:
    static constexpr int kMaxSize = 16;
    static constexpr const char* kSection = "Recent File List";

    // size is clamped to 0..16.
    explicit CRecentFileList(int size = 4);

    int GetSize() const { return size; }
    const std::vector<std::string>& GetEntries() const { return entries; }

    // Moves the path to the front (adding it when new) and drops what falls off the end. Empty paths are
    // ignored.
    void Add(const std::string& path);
    void Remove(int index);
    void Remove(const std::string& path);

    // Reads the entries, expanding the path macros; empty values are skipped.
    void ReadList();
    // Writes the entries with the macros collapsed and removes the values beyond them.
    void WriteList() const;

    // The menu text of an entry: "&1 name" with the file name only (the full path when two entries share
    // a file name); '&' in names doubled so it shows.
    std::string GetMenuText(int index) const;

private:
    int size;
    std::vector<std::string> entries;
};
