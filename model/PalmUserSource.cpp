/*
 * Turns the subfolders of one configured folder into user entries and registers them in a
 * CTarvikUsers list. GetUsers lists the folder that GetCoreFolder resolved and checked, and
 * LoadPalmDesktopUsers asks a source for both, filters the entries and calls AddUser for those
 * that pass. TryLoadPalmDesktopUsers wraps that for callers that must not see an exception.
 */
#include "PalmUserSource.h"

#include "PathMacros.h"
#include "Profile.h"
#include "TarvikUsers.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

std::string CPalmDesktopFolderSource::GetCoreFolder()
{
    std::string folder = GetProfileString(kSection, kEntry);
    ExpandPathMacros(folder);
    // A lone "/" survives the trimming, since emptying it would turn the root folder into no
    // folder.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder;
}

std::vector<CPalmDesktopUser> CPalmDesktopFolderSource::GetUsers()
{
    std::vector<CPalmDesktopUser> users;
    const std::string core = GetCoreFolder();
    if (core.empty())
        return users;
    DIR* dir = ::opendir(core.c_str());
    if (dir == nullptr)
        return users;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The leading-dot test also drops the "." and ".." entries that readdir returns.
        if (name.empty() || name[0] == '.')
            continue;
        struct stat st {};
        if (::stat(CombinePath(core, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        users.push_back({name, name});
    }
    ::closedir(dir);
    // readdir gives no particular order, so sorting makes the result repeatable.
    std::sort(users.begin(), users.end(),
              [](const CPalmDesktopUser& a, const CPalmDesktopUser& b) { return a.name < b.name; });
    return users;
}

int LoadPalmDesktopUsers(IPalmUserSource& source, CTarvikUsers& users)
{
    const std::vector<CPalmDesktopUser> found = source.GetUsers();
    if (found.empty())
        return 0;
    const std::string core = source.GetCoreFolder();
    if (core.empty() || core.size() >= IPalmUserSource::kCoreFolderBuffer)
        return 0;
    for (const CPalmDesktopUser& user : found) {
        // The sizes include the terminating NUL, so with 80 the longest name that passes has 79
        // bytes.
        if (user.name.size() >= IPalmUserSource::kUserNameBuffer ||
            user.directory.size() >= IPalmUserSource::kUserDirectoryBuffer)
            continue;
        // The folder name must stay below the core folder.
        if (user.directory.empty() || user.directory == "." || user.directory == ".." ||
            user.directory.find('/') != std::string::npos || user.directory.find('\\') != std::string::npos)
            continue;
        if (!CTarvikUser::IsValidKeyName(user.name))
            continue;
        std::string folder = CombinePath(core, user.directory);
        AppendPath(folder, "KelsimTarvik");
        users.AddUser(user.name, user.name, folder, "Palm", "");
    }
    return static_cast<int>(found.size());
}

int TryLoadPalmDesktopUsers(IPalmUserSource& source, CTarvikUsers& users)
{
    try {
        return LoadPalmDesktopUsers(source, users);
    } catch (...) {
        return 0;
    }
}
