/*
 * Finds users as subfolders of a configured core folder and enters them in the user list.
 * GetCoreFolder checks the folder, GetUsers lists it, and LoadPalmDesktopUsers filters what any
 * source reports before calling AddUser. TryLoadPalmDesktopUsers turns an exception into 0, though
 * users added before it are not taken back.
 */
#include "SetupPalmUsers.h"

#include "PathMacros.h"
#include "Profile.h"
#include "TarvikUsers.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

std::string CSetupPalmFolderSource::GetCoreFolder()
{
    std::string folder = GetProfileString(kSection, kEntry);
    ExpandPathMacros(folder);
    // Trailing slashes go, but a lone "/" stays, as the size test stops before the root is
    // emptied.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder;
}

std::vector<CSetupPalmUser> CSetupPalmFolderSource::GetUsers()
{
    std::vector<CSetupPalmUser> users;
    const std::string core = GetCoreFolder();
    if (core.empty())
        return users;
    DIR* dir = ::opendir(core.c_str());
    if (dir == nullptr)
        return users;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a directory counts as a user folder; an entry
        // that cannot be examined is passed over.
        if (::stat(CombinePath(core, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        users.push_back({name, name});
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(users.begin(), users.end(),
              [](const CSetupPalmUser& a, const CSetupPalmUser& b) { return a.name < b.name; });
    return users;
}

namespace {

// One folder name that stays below the core folder.
bool IsPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

}  // namespace

int LoadPalmDesktopUsers(ISetupPalmUserSource& source, CTarvikUsers& users)
{
    const std::vector<CSetupPalmUser> found = source.GetUsers();
    if (found.empty())
        return 0;
    const std::string core = source.GetCoreFolder();
    if (core.empty() || core.size() >= ISetupPalmUserSource::kCoreFolderBuffer)
        return 0;
    for (const CSetupPalmUser& user : found) {
        // The limits include the terminating NUL, so a name of 79 bytes passes and one of 80 is
        // left out.
        if (user.name.size() >= ISetupPalmUserSource::kUserNameBuffer ||
            user.directory.size() >= ISetupPalmUserSource::kUserDirectoryBuffer)
            continue;
        if (!IsPlainFolderName(user.directory) || !CTarvikUser::IsValidKeyName(user.name))
            continue;
        std::string folder = CombinePath(core, user.directory);
        AppendPath(folder, "KelsimTarvik");
        users.AddUser(user.name, user.name, folder, "Palm", "");
    }
    // Counts the users left out above as well, so it can exceed the number added.
    return static_cast<int>(found.size());
}

int TryLoadPalmDesktopUsers(ISetupPalmUserSource& source, CTarvikUsers& users)
{
    try {
        return LoadPalmDesktopUsers(source, users);
    } catch (...) {
        return 0;
    }
}
