/*
 * Finds the user's folders from the environment and the password database, and for the runtime
 * folder also creates and checks it. The home folder is the base for the XDG fallback. The runtime
 * folder's variable passes through normalisation, an ownership check and a length check before
 * anything is created, with a per-user name under /tmp as the second choice. Failure comes back as
 * an empty string, nullopt or false, so callers must test a result before appending to it.
 */
#include "UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kRuntimeName = "tarvik";
// The longest name of a socket kept in the runtime folder ("KelsimTarvikSyncPipe" and "instance.sock").
constexpr std::size_t kLongestSocketName = 20;

bool FitsSocketAddresses(const std::string& folder)
{
    // The strict comparison leaves room for the closing NUL: with a 108-byte sun_path a folder of
    // 86 bytes fits (86 + 1 + 20 = 107), one of 87 does not.
    return folder.size() + 1 + kLongestSocketName < sizeof(sockaddr_un::sun_path);
}

}  // namespace

std::string GetHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    struct passwd pwd;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pwd, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string GetXdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return value;
    std::string home = GetHomeFolder();
    return home.empty() ? std::string() : home + fallbackUnderHome;
}

std::optional<std::string> NormalizeEnvironmentFolder(const std::string& text)
{
    if (text.empty() || text[0] != '/')
        return std::nullopt;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    std::string result;
    std::size_t start = 1;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        // Refused rather than resolved: "/a/../b" gives nullopt, not "/b".
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.empty())
            result += "/" + part;  // doubled slashes collapse
        // At the last part end is text.size(), so start passes it and the loop stops.
        // "//run//user/" comes out as "/run/user".
        start = end + 1;
    }
    return result.empty() ? std::string("/") : result;
}

bool EnsurePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat sees a link itself and not its target. This check also covers the EEXIST case, where
    // mkdir made nothing.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string GetPrivateRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (const std::optional<std::string> base = NormalizeEnvironmentFolder(runtime)) {
            // Only a runtime folder of this user: another's could hand our sockets to someone else.
            struct stat st {};
            const std::string folder = (*base == "/" ? std::string() : *base) + "/" + kRuntimeName;
            // The length is tested before EnsurePrivateFolder, so a folder too long for sockets is
            // never created.
            if (::stat(base->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
                FitsSocketAddresses(folder) && EnsurePrivateFolder(folder))
                return folder;
        }
    }
    const std::string folder = std::string("/tmp/") + kRuntimeName + "-" + std::to_string(::getuid());
    if (EnsurePrivateFolder(folder))
        return folder;
    return {};
}
