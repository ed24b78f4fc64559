/*
 * Keeps an in-memory list of path and id pairs in step with a binary file. Loading replaces the
 * list and filters out entries whose path is gone; the editing methods change it in memory and set
 * the dirty flag, which decides whether Save writes anything. Lookups by path go through
 * FindIndex, while lookups by id scan the list with the id masked first.
 */
#include "OutlineInfo.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"

#include <algorithm>

bool COutlineInfo::LoadFrom(const std::string& path)
{
    filePath = path;
    return Load();
}

bool COutlineInfo::Load()
{
    // Reset before the early return below, so an empty or unreadable path leaves an empty,
    // unmodified registry.
    dirty = false;
    clear();
    std::string bytes;
    if (filePath.empty() || !ReadFileBytes(filePath, bytes))
        return true;
    try {
        CArchive ar(bytes);
        ar.ReadDWord();  // version
        // The count comes from the file, so it is checked before reserve allocates for it.
        const std::uint32_t count = ar.ReadDWord();
        // Each entry takes at least a one-byte length and the id.
        ar.CheckCount(count, 5);
        reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            OutlineInfo_t entry;
            entry.path = ar.ReadString(GetAnsiCodePage());
            entry.id = ar.ReadDWord() & idMask;
            if (PathExists(entry.path))
                push_back(std::move(entry));
            else
                dirty = true;
        }
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

bool COutlineInfo::Save()
{
    if (!dirty)
        return true;
    if (filePath.empty())
        return false;
    CArchive ar;
    ar.WriteDWord(1);
    ar.WriteDWord(static_cast<std::uint32_t>(size()));
    for (const OutlineInfo_t& entry : *this) {
        ar.WriteString(entry.path, GetAnsiCodePage());
        ar.WriteDWord(entry.id);
    }
    if (!WriteFileAtomically(filePath, ar.GetBuffer(), nullptr, CAtomicFile::Mode::private_))
        return false;
    dirty = false;
    return true;
}

bool COutlineInfo::IsIdUsedElsewhere(std::uint32_t id, const std::string& path) const
{
    id &= idMask;
    // The id and spelling comparisons come first, so IsSameFile runs only for an entry with the
    // same id under a different spelling.
    return std::any_of(begin(), end(),
                       [&](const OutlineInfo_t& e) { return e.id == id && e.path != path && !IsSameFile(e.path, path); });
}

std::size_t COutlineInfo::FindIndex(const std::string& path) const
{
    return static_cast<std::size_t>(FindRecordOfFile(begin(), end(), path) - begin());
}

void COutlineInfo::SetId(const std::string& path, std::uint32_t id)
{
    // Masked before the comparison: 0x01000005 becomes 5, so an entry already holding 5 does not
    // turn the registry dirty.
    id &= idMask;
    const std::size_t index = FindIndex(path);
    if (index == size()) {
        Add(path, id);
        return;
    }
    if ((*this)[index].id != id) {
        (*this)[index].id = id;
        dirty = true;
    }
}

// Appends without looking for an existing entry of the path; SetId does that check first.
void COutlineInfo::Add(const std::string& path, std::uint32_t id)
{
    push_back(OutlineInfo_t{path, id & idMask});
    dirty = true;
}

const OutlineInfo_t* COutlineInfo::FindByPath(const std::string& path) const
{
    const std::size_t index = FindIndex(path);
    // Points into the vector, so adding, removing or loading entries can invalidate it.
    return index == size() ? nullptr : &(*this)[index];
}

std::string COutlineInfo::GetNameById(std::uint32_t id, bool fullPath) const
{
    id &= idMask;
    auto it = std::find_if(begin(), end(), [&](const OutlineInfo_t& e) { return e.id == id; });
    if (it == end())
        return {};
    if (fullPath)
        return it->path;
    // The folder is cut off before the dot is sought, so a dot in a folder name does not count:
    // "/a.b/Plan.v2.otl" gives "Plan.v2".
    std::string name = it->path.substr(it->path.rfind('/') == std::string::npos ? 0 : it->path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

bool COutlineInfo::ReplacePath(const std::string& oldPath, const std::string& newPath)
{
    bool replaced = false;
    for (OutlineInfo_t& entry : *this) {
        if (entry.path == oldPath || IsSameFile(entry.path, oldPath)) {
            entry.path = newPath;
            replaced = true;
        }
    }
    if (replaced)
        dirty = true;
    return replaced;
}

void COutlineInfo::Remove(const std::string& path)
{
    const std::size_t index = FindIndex(path);
    if (index == size())
        return;
    erase(begin() + static_cast<std::ptrdiff_t>(index));
    dirty = true;
}
