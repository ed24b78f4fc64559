// libtarviksync.so as the program loads it: dlopen, the six exports looked up by name, nothing else
// visible, and the exports driving a synchronisation with the library's own state.

#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

using namespace synctest;

namespace {

using SyncFn = int (*)(const char16_t*, const char16_t*);
using SetDescriptionsFn = void (*)(const char16_t*, const char16_t*);
using SetLoggingFn = void (*)(int, const char16_t*);
using TestSyncFn = void (*)();

// Makes one UTF-16 unit of each byte, which holds only for ASCII; a two-byte UTF-8 letter would
// become two wrong units. Where callers pass c_str() of the result, the pointer is valid only
// until that statement ends.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());  // the test paths are ASCII
}

class SyncLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at once, so an unresolved function fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's symbols from serving libraries
        // loaded later.
        handle = dlopen(TARVIK_BUILD_DIR "/sync/libtarviksync.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        doSync = reinterpret_cast<SyncFn>(dlsym(handle, "DoSync"));
        doSyncToDesktop = reinterpret_cast<SyncFn>(dlsym(handle, "DoSyncToDesktop"));
        doSyncToRemote = reinterpret_cast<SyncFn>(dlsym(handle, "DoSyncToRemote"));
        setDescriptions = reinterpret_cast<SetDescriptionsFn>(dlsym(handle, "SetDescriptions"));
        setLogging = reinterpret_cast<SetLoggingFn>(dlsym(handle, "SetLogging"));
        testSync = reinterpret_cast<TestSyncFn>(dlsym(handle, "TestSync"));
        ASSERT_TRUE(doSync && doSyncToDesktop && doSyncToRemote && setDescriptions && setLogging && testSync);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed SetUp, when there may be no handle.
        if (handle) {
            // The resets must come before dlclose, which ends the use of these pointers. They
            // matter because the library can stay mapped after closing and carry its settings into
            // the next test.
            setLogging(1, nullptr);
            setDescriptions(u"Desktop Outline", u"Handheld Outline");
            dlclose(handle);
        }
    }
    void CopyPair(const std::string& stem, const std::string& desktop, const std::string& handheld)
    {
        WriteAll(desktop, ReadAll(FixturePath(stem + "-desktop.otl")));
        WriteAll(handheld, ReadAll(FixturePath(stem + "-handheld.otl")));
    }

    void* handle = nullptr;
    SyncFn doSync = nullptr;
    SyncFn doSyncToDesktop = nullptr;
    SyncFn doSyncToRemote = nullptr;
    SetDescriptionsFn setDescriptions = nullptr;
    SetLoggingFn setLogging = nullptr;
    TestSyncFn testSync = nullptr;
    // Destroyed after TearDown, so the files are removed once the library is closed.
    TempFolder folder;
};

}  // namespace

TEST_F(SyncLibrary, ExportsOnlyTheSixEntryPoints)
{
    // The first two names are the mangled forms of C++ functions. dlsym finds only exported names,
    // so null shows that they stay internal.
    for (const char* hidden : {"_Z10GetSyncAppv", "_ZN13COutlineTable15ReadOutlineFileERKNSt7__cxx1112basic_stringIcSt11char_"
                                                  "traitsIcESaIcEEE", "LoadString"})
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
}

TEST_F(SyncLibrary, SynchronisesThroughTheExports)
{
    std::string desktop = folder.File("Plan.otl");
    std::string handheld = folder.File("Palm.otl");
    std::string log = folder.File("SyncDiagLog.txt");
    CopyPair("fields", desktop, handheld);
    // These descriptions appear in the log messages checked below, in place of the default side
    // names.
    setDescriptions(u"PC", u"Palm");
    setLogging(2, Wide(log).c_str());
    EXPECT_EQ(doSync(Wide(desktop).c_str(), Wide(handheld).c_str()), 0);
    std::vector<std::string> lines = LogMessages(log);
    // A fatal check, because the next lines index into the list.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "The 'Outline Text' of 'Call Robert' was changed to '\"Call Robert\"' on the PC.");
    EXPECT_EQ(lines.back(), "Item 'New on desktop' added to Palm.");
    EXPECT_EQ(Shape(*LoadOutline(desktop)), Shape(*LoadOutline(handheld)));

    // Null paths are empty paths: nothing to read.
    EXPECT_EQ(doSync(nullptr, nullptr), -1);
    EXPECT_EQ(doSyncToDesktop(nullptr, Wide(handheld).c_str()), -1);
    // Copy.otl does not exist yet, so the one-way run has to create it.
    EXPECT_EQ(doSyncToRemote(Wide(desktop).c_str(), Wide(folder.File("Copy.otl")).c_str()), 0);
    EXPECT_EQ(Shape(*LoadOutline(folder.File("Copy.otl"))), Shape(*LoadOutline(desktop)));
}

TEST_F(SyncLibrary, TestSyncWritesOnlyIntoTheNamedFolder)
{
    // Clears a value inherited from the caller's environment, which would make the first call do
    // real work.
    unsetenv("TARVIK_SYNC_TEST_DIR");
    testSync();  // nothing named: nothing happens

    CopyPair("move-delete", folder.File("testlocal.otl"), folder.File("testremote.otl"));
    setenv("TARVIK_SYNC_TEST_DIR", folder.Path().c_str(), 1);
    testSync();
    // Unset before the fatal checks, so that a failure cannot leave the variable set for later
    // tests.
    unsetenv("TARVIK_SYNC_TEST_DIR");
    std::vector<std::string> lines = LogMessages(folder.File("synctest.log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Synchronize Outlines");
    EXPECT_EQ(LoadOutline(folder.File("testlocal.otl"))->syncGeneration, 8u);
    EXPECT_TRUE(std::filesystem::exists(folder.File("SyncTrace of testlocal.otl.txt")));
}
