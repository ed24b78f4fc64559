/*
 * Keeps a table of four folders and swaps their paths for tokens and back, next to helpers for
 * joining, splitting, finding and creating folders. The Set functions fill the table through
 * SetFolder, and CollapsePathMacros and ExpandPathMacros walk it in order under the same mutex.
 * Both find nothing to replace until a folder has been set, so the setters have to run first. The
 * lookups of the shell folders and the module folder leave the table alone.
 */
#include "PathMacros.h"

#include "File.h"
#include "UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <link.h>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct MacroFolder {
    const char* token;
    std::string folder;
};

// A function-local static is built on first use, so a setter called during another file's static
// initialization still finds a working mutex.
std::mutex& FolderMutex()
{
    static std::mutex m;
    return m;
}

// The positions are fixed: the setters and getters address the entries by index 0 to 3, and the
// order decides which folder wins.
MacroFolder (&Folders())[4]
{
    static MacroFolder folders[4] = {{"%APPDATA%", {}}, {"%DOCUMENTS%", {}}, {"%INSTALLPATH%", {}}, {"%INSTALLAUXPATH%", {}}};
    return folders;
}

void SetFolder(int index, std::string_view folder)
{
    std::string value(folder);
    // "/a/b/" and "/a/b" name the same folder; keeping one form makes the prefix test simple.
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    std::lock_guard<std::mutex> lock(FolderMutex());
    Folders()[index].folder = std::move(value);
}

std::string GetFolder(int index)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    return Folders()[index].folder;
}

// True when prefix is the whole leading part of path: the path is the prefix, or a '/' follows it (the
// root folder "/" ends with one itself).
bool IsLeadingPart(std::string_view path, std::string_view prefix)
{
    // An unset folder is empty and would otherwise match every path.
    if (prefix.empty() || path.substr(0, prefix.size()) != prefix)
        return false;
    // For the folder "/home/ann" the path "/home/ann/x" matches and "/home/anna" does not. The
    // size comparison comes first, so the index is within the path.
    return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

std::size_t LastSeparator(std::string_view path)
{
    // '/' never occurs inside a multi-byte character of the code pages in use (UTF-8 and the double-byte
    // Windows code pages have no trail byte 0x2F), so a byte search is enough.
    return path.rfind('/');
}

}  // namespace

void SetAppDataFolder(std::string_view folder) { SetFolder(0, folder); }
void SetDocumentsFolder(std::string_view folder) { SetFolder(1, folder); }
void SetInstallPathFolder(std::string_view folder) { SetFolder(2, folder); }
void SetInstallAuxPathFolder(std::string_view folder) { SetFolder(3, folder); }
std::string GetAppDataFolder() { return GetFolder(0); }
std::string GetDocumentsFolder() { return GetFolder(1); }
std::string GetInstallPathFolder() { return GetFolder(2); }
std::string GetInstallAuxPathFolder() { return GetFolder(3); }

void CollapsePathMacros(std::string& path)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    for (const MacroFolder& m : Folders()) {
        // The first match wins, not the longest: with "/d" as the first folder and "/d/docs" as
        // the second, "/d/docs/x" becomes "%APPDATA%/docs/x".
        if (IsLeadingPart(path, m.folder)) {
            path.replace(0, m.folder.size(), m.token);
            return;
        }
    }
}

void ExpandPathMacros(std::string& path)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    for (const MacroFolder& m : Folders()) {
        if (m.folder.empty())
            continue;
        const std::string_view token = m.token;
        if (path.compare(0, token.size(), token) != 0)
            continue;
        // The collapsed form has '/' or the end after the token, except after the root folder "/".
        if (path.size() != token.size() && path[token.size()] != '/' && m.folder.back() != '/')
            continue;
        path.replace(0, token.size(), m.folder);
        return;
    }
}

void AppendPath(std::string& path, std::string_view part)
{
    if (path.empty())
        throw std::invalid_argument("AppendPath: empty path");
    const bool pathEnds = path.back() == '/';
    const bool partBegins = !part.empty() && part.front() == '/';
    if (pathEnds && partBegins) {
        // part brings its own '/', so all trailing ones go: "/a/" and "/b" give "/a/b", and "/"
        // becomes empty before "/b" is added.
        while (!path.empty() && path.back() == '/')
            path.pop_back();
    } else if (!pathEnds && !partBegins) {
        path.push_back('/');
    }
    path.append(part);
}

std::string CombinePath(std::string_view path, std::string_view part)
{
    std::string result(path);
    AppendPath(result, part);
    return result;
}

std::string GetPathFolder(std::string_view path, bool withSeparator)
{
    const std::size_t pos = LastSeparator(path);
    if (pos == std::string_view::npos)
        return {};
    // For "/a" the position is 0, giving "/" with the separator and an empty string without it.
    return std::string(path.substr(0, withSeparator ? pos + 1 : pos));
}

std::string GetFolderOfFile(std::string_view path)
{
    return GetPathFolder(path, false);
}

std::string GetGrandparentFolder(std::string_view path)
{
    if (LastSeparator(path) == std::string_view::npos)
        return {};
    // "/a/b/c.txt" gives "/a/b" here and "/a/" at the end.
    std::string folder = GetFolderOfFile(path);
    const std::size_t pos = LastSeparator(folder);
    if (pos == std::string::npos)
        return folder;
    folder.resize(pos + 1);
    return folder;
}

std::string GetFileNameOfPath(std::string_view path)
{
    const std::size_t pos = LastSeparator(path);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string GetShellAppDataPath()
{
    return GetXdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string GetShellDocumentsPath()
{
    const std::string home = GetHomeFolder();
    const std::string config = GetXdgFolder("XDG_CONFIG_HOME", "/.config");
    std::string bytes;
    if (!config.empty() && ReadFileBytes(config + "/user-dirs.dirs", bytes)) {
        // Lines such as XDG_DOCUMENTS_DIR="$HOME/Documents"; only "$HOME/..." and absolute paths are valid.
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            std::string_view line(bytes.data() + start, end - start);
            // Moves on before the checks, because each continue below would otherwise read the
            // same line forever.
            start = end + 1;
            constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
            if (line.substr(0, key.size()) != key)
                continue;
            line.remove_prefix(key.size());
            const std::size_t quote = line.find('"');
            if (quote == std::string_view::npos)
                continue;
            line = line.substr(0, quote);
            // Accepts "$HOME" alone or before a '/', so "$HOMEX/d" is refused. With home
            // "/home/ann", "$HOME/Docs" becomes "/home/ann/Docs".
            if (line.substr(0, 5) == "$HOME" && !home.empty() && (line.size() == 5 || line[5] == '/'))
                return home + std::string(line.substr(5));
            if (!line.empty() && line[0] == '/')
                return std::string(line);
        }
    }
    return home.empty() ? std::string() : home + "/Documents";
}

namespace {

struct ModuleSearch {
    std::string_view name;
    std::string path;
};

int FindModule(struct dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    // dl_iterate_phdr usually reports the main program with an empty name, which can match no
    // library. A return of 0 continues the walk and 1 stops it.
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
        return 0;
    const std::string_view path = info->dlpi_name;
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (file != search->name)
        return 0;
    search->path = std::string(path);
    return 1;
}

}  // namespace

std::string GetModuleFolder(std::string_view moduleName)
{
    std::string file;
    if (moduleName.empty()) {
        std::vector<char> buffer(4096);
        for (;;) {
            const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0)
                return {};
            // readlink cuts a long path silently and adds no NUL, so a completely filled buffer
            // may hold a partial path and is doubled for another try.
            if (static_cast<std::size_t>(n) < buffer.size()) {
                file.assign(buffer.data(), static_cast<std::size_t>(n));
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
    } else {
        ModuleSearch search{moduleName, {}};
        dl_iterate_phdr(FindModule, &search);
        file = std::move(search.path);
    }
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A file directly below the root keeps the '/', since an empty result means not found.
    return file.substr(0, slash == 0 ? 1 : slash);
}

bool CreateFolderTree(const std::string& path)
{
    // Climbs until a parent exists, then creates downwards. With only "/a" present, "/a/b/c" makes
    // "/a/b" in the inner call and "c" after it returns.
    const std::string parent = GetPathFolder(path, false);
    struct stat st;
    if (parent.empty() || stat(parent.c_str(), &st) == 0)
        return mkdir(path.c_str(), 0777) == 0;
    if (parent != path) {
        if (!CreateFolderTree(parent))
            return false;
    }
    return mkdir(path.c_str(), 0777) == 0;
}
