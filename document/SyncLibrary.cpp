/*
 * Finds and opens the synchronisation library at run time, passes two calls on to it through
 * looked-up function pointers, and starts the desktop's opener for a file. Both pointers are null
 * until a Load has succeeded, and the forwarding methods call them without a test.
 */
#include "SyncLibrary.h"

#include "File.h"
#include "PathMacros.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

IDesktopOpener defaultOpener;
IDesktopOpener* currentOpener = nullptr;

}  // namespace

CSyncLibrary& CSyncLibrary::Get()
{
    static CSyncLibrary library;
    return library;
}

std::string CSyncLibrary::FindLibraryPath()
{
    // An empty variable counts as unset. A set one wins even when no such file exists, so the
    // failure then names that file.
    if (const char* named = std::getenv(environmentVariable); named != nullptr && *named != '\0')
        return named;
    const std::string folder = GetModuleFolder();
    if (folder.empty())
        return {};
    const fs::path programFolder(folder);
    // With the program in /app/bin the candidates are /app/bin/libtarviksync.so and
    // /app/sync/libtarviksync.so. The second is taken only when it alone exists.
    const std::string besideProgram = (programFolder / fileName).string();
    const std::string buildTree = (programFolder.parent_path() / "sync" / fileName).string();
    if (!PathExists(besideProgram) && PathExists(buildTree))
        return buildTree;
    return besideProgram;
}

CSyncLibrary::LoadResult CSyncLibrary::Load(std::string& missingName, std::string& libraryName)
{
    const std::string path = FindLibraryPath();
    libraryName = path.empty() ? std::string(fileName) : GetFileNameOfPath(path);
    // The path is worked out afresh on every call, so a changed variable leads to a new load here.
    if (handle != nullptr && path == loadedPath)
        return LoadResult::loaded;

    // Only ever a path with a folder: dlopen then searches nowhere else.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the library's function references here, so an unresolvable one shows up as
    // libraryMissing instead of failing in the middle of a synchronisation.
    void* opened = path.empty() ? nullptr : dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        missingName = libraryName;
        return LoadResult::libraryMissing;
    }
    // Both entries are looked up before any member changes; a failure therefore leaves an earlier
    // loaded library in use.
    auto logging = reinterpret_cast<SetLoggingFn>(dlsym(opened, "SetLogging"));
    auto sync = reinterpret_cast<DoSyncFn>(dlsym(opened, "DoSync"));
    if (logging == nullptr || sync == nullptr) {
        missingName = logging == nullptr ? "SetLogging" : "DoSync";
        dlclose(opened);
        return LoadResult::functionMissing;
    }
    // A library loaded before from another file stays loaded: code of it may still be referenced.
    handle = opened;
    loadedPath = path;
    setLogging = logging;
    doSync = sync;
    return LoadResult::loaded;
}

void CSyncLibrary::SetLogging(int level, const std::u16string& logPath) const
{
    setLogging(level, logPath.c_str());
}

int CSyncLibrary::DoSync(const std::u16string& desktopPath, const std::u16string& partnerPath) const
{
    return doSync(desktopPath.c_str(), partnerPath.c_str());
}

bool IDesktopOpener::OpenFile(const std::string& path)
{
    if (path.empty())
        return false;
    // An absolute path can never be taken for an option of the opener.
    std::error_code ec;
    const std::string absolute = path.front() == '/' ? path : fs::absolute(path, ec).string();
    if (ec || absolute.empty())
        return false;
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(absolute.c_str()), nullptr};
    pid_t pid = 0;
    // The result is an error number, not -1 with errno. Success means that the opener was started;
    // whether it could show the file is not reported.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Reaped in the background so that no zombie stays behind.
    std::thread([pid] {
        // The pid is captured by value because the thread outlives this call. A wait interrupted
        // by a signal is repeated.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SetDesktopOpener(IDesktopOpener* opener)
{
    currentOpener = opener;
}

IDesktopOpener& GetDesktopOpener()
{
    return currentOpener != nullptr ? *currentOpener : defaultOpener;
}
