#pragma once
// The synchronisation library libtarviksync.so as the document uses it: loaded with dlopen on first use
// and kept loaded for the life of the process (its remembered conflict answers live as long as it is),
// its two entries looked up by name. Where it is looked for: the file named by the environment variable
// TARVIK_SYNC_LIBRARY when set, else beside the program, else in ../sync/ of the program's folder (the
// build tree). A failed load is tried again at the next use.
//
// Also the desktop opener through which the document shows a file (the sync log) with the desktop's
// default application.

#include <string>

class CSyncLibrary {
public:
    static constexpr const char* fileName = "libtarviksync.so";
    static constexpr const char* environmentVariable = "TARVIK_SYNC_LIBRARY";

    enum class LoadResult { loaded, libraryMissing, functionMissing };

    // The process-wide library.
    static CSyncLibrary& Get();

    // Loads the library (or keeps the one loaded from the same file). When it fails, what is missing:
    // the library's file name, or the name of the missing function and the library's file name.
    LoadResult Load(std::string& missingName, std::string& libraryName);

    // The two entries; Load must have succeeded.
    void SetLogging(int level, const std::u16string& logPath) const;
    int DoSync(const std::u16string& desktopPath, const std::u16string& partnerPath) const;

    // The file the library is loaded from next: the variable's value, or the first candidate that exists
    // (the first candidate when none does).
    static std::string FindLibraryPath();

private:
    using SetLoggingFn = void (*)(int, const char16_t*);
    using DoSyncFn = int (*)(const char16_t*, const char16_t*);

    std::string loadedPath;
    void* handle = nullptr;
    SetLoggingFn setLogging = nullptr;
    DoSyncFn doSync = nullptr;
};

// Opens a file with the desktop's default application. The shell registers its own (QDesktopServices);
// the default starts "xdg-open" with the path as its one argument, never through a shell.
class IDesktopOpener {
public:
    virtual ~IDesktopOpener() = default;
    // False when nothing could be started.
    virtual bool OpenFile(const std::string& path);
};

// Not owned; null restores the default.
void SetDesktopOpener(IDesktopOpener* opener);
IDesktopOpener& GetDesktopOpener();

// Registers the document's partner synchronisation (COutlinerDoc::SyncWithPartnerFile) with the file
// life cycle (SetPartnerSync). Done when the program starts; callable again after a test replaced it.
void InstallDocumentPartnerSync();
