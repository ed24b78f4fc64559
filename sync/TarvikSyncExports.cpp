// The six entry points of libtarviksync.so, exported by name with C linkage. Paths and names arrive as
// UTF-16 and are converted to the ANSI code page; a null pointer is an empty string. Nothing thrown
// inside the library leaves it.

#include "CodePage.h"
#include "SyncApp.h"

#include <cstdlib>
#include <string>

#define TARVIK_SYNC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string ToAnsi(const char16_t* text)
{
    if (!text)
        return std::string();
    return WideToAnsi(std::u16string_view(text));
}

}  // namespace

TARVIK_SYNC_EXPORT int DoSync(const char16_t* desktopPath, const char16_t* handheldPath)
{
    try {
        return GetSyncApp().SyncOutlines(ToAnsi(desktopPath), ToAnsi(handheldPath));
    } catch (...) {
        return -1;
    }
}

TARVIK_SYNC_EXPORT int DoSyncToDesktop(const char16_t* desktopPath, const char16_t* handheldPath)
{
    try {
        return GetSyncApp().DesktopFromHandheld(ToAnsi(desktopPath), ToAnsi(handheldPath));
    } catch (...) {
        return -1;
    }
}

TARVIK_SYNC_EXPORT int DoSyncToRemote(const char16_t* desktopPath, const char16_t* handheldPath)
{
    try {
        return GetSyncApp().HandheldFromDesktop(ToAnsi(desktopPath), ToAnsi(handheldPath));
    } catch (...) {
        return -1;
    }
}

TARVIK_SYNC_EXPORT void SetDescriptions(const char16_t* desktopName, const char16_t* handheldName)
{
    try {
        GetSyncApp().SetDescriptions(ToAnsi(desktopName), ToAnsi(handheldName));
    } catch (...) {
    }
}

TARVIK_SYNC_EXPORT void SetLogging(int level, const char16_t* logPath)
{
    try {
        GetSyncApp().SetLogging(level, ToAnsi(logPath));
    } catch (...) {
    }
}

// A fixed test run over testlocal.otl and testremote.otl, logged fully to synctest.log, all in the
// folder named by TARVIK_SYNC_TEST_DIR. Without that variable it does nothing, so a stray call never
// writes anywhere.
TARVIK_SYNC_EXPORT void TestSync()
{
    try {
        const char* folder = std::getenv("TARVIK_SYNC_TEST_DIR");
        if (!folder || !*folder)
            return;
        std::string base = folder;
        if (base.back() != '/')
            base += '/';
        CTarvikSyncApp& app = GetSyncApp();
        app.SetLogging(3, base + "synctest.log");
        app.SyncOutlines(base + "testlocal.otl", base + "testremote.otl");
    } catch (...) {
    }
}
