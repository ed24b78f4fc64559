/*
 * Keeps the recently used files in memory and carries them to and from the profile. Add and both
 * forms of Remove change only the vector, so nothing is stored until WriteList runs, and ReadList
 * replaces whatever was in memory. Paths are held expanded and collapsed only in the copies
 * written out.
 */
#include "RecentFileList.h"

#include "Markup.h"
#include "PathMacros.h"
#include "Profile.h"

#include <algorithm>

namespace {

std::string EntryName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

CRecentFileList::CRecentFileList(int size) : size(std::clamp(size, 0, kMaxSize)) {}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty() || size == 0)
        return;
    // Taking out the old copy first turns adding a known path into a move: A, B, C becomes C, A, B
    // when C is added, and nothing falls off the end.
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), path);
    if (entries.size() > static_cast<std::size_t>(size))
        entries.resize(static_cast<std::size_t>(size));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < entries.size())
        entries.erase(entries.begin() + index);
}

void CRecentFileList::Remove(const std::string& path)
{
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
}

void CRecentFileList::ReadList()
{
    entries.clear();
    for (int i = 0; i < size; ++i) {
        std::string path = GetProfileString(kSection, EntryName(i));
        if (path.empty())
            continue;
        ExpandPathMacros(path);
        // Two stored values can expand to the same path; the first, which is the newer, is kept.
        if (std::find(entries.begin(), entries.end(), path) == entries.end())
            entries.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    // Runs to kMaxSize rather than to size, so that values left by a longer list go too: with two
    // entries, File3 to File16 are deleted.
    for (int i = 0; i < kMaxSize; ++i) {
        if (static_cast<std::size_t>(i) < entries.size()) {
            std::string path = entries[static_cast<std::size_t>(i)];
            CollapsePathMacros(path);
            WriteProfileString(kSection, EntryName(i), path);
        } else {
            DeleteProfileEntry(kSection, EntryName(i));
        }
    }
}

std::string CRecentFileList::GetMenuText(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return {};
    const std::string& path = entries[static_cast<std::size_t>(index)];
    const std::string name = GetFileNameOfPath(path);
    bool shared = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<int>(i) != index && GetFileNameOfPath(entries[i]) == name)
            shared = true;
    // The first nine get their digit as the mnemonic.
    std::string text;
    if (index < 9)
        text += '&';
    text += std::to_string(index + 1);
    text += ' ';
    text += DoubleAmpersands(shared ? path : name);
    return text;
}
