// The document's file life cycle against real files in a private temporary folder: new outline names,
// save with the numbered backup and the check of the written file, failed backups and writes, the
// auto-save copy and its recovery, outside changes, reloads and the sync flags.

#include "CommandIds.h"
#include "DocTestDoubles.h"
#include "DocumentFiles.h"
#include "File.h"
#include "OutlineDefaults.h"
#include "OutlineFile.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "AppSettings.h"
#include "PartnerSync.h"
#include "OutlineFile.h"
#include "RegistryStore.h"
#include "support/DocTestAccess.h"
#include "SyncLibrary.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// The application with a user's outline list and an id registry of its own.
class CFileApp : public CFakeApp {
public:
    CTarvikUserConfig* GetUserConfig() override { return withConfig ? &config : nullptr; }
    COutlineInfo& GetOutlineInfo() override { return info; }
    bool IsDesktopUser() override { return desktopUser; }
    const CTarvikUser* GetCurrentUser() override { return &user; }
    std::string GetOutlinesFolder() override { return outlinesFolder; }
    void ApplyOutlineDefaults(COutline& outline, bool itemDefaults, bool otherDefaults) override
    {
        defaultsApplied.emplace_back(itemDefaults, otherDefaults);
        if (itemDefaults)
            outline.defaultPriority = 3;
    }

    CTarvikUserConfig config;
    COutlineInfo info;
    CTarvikUser user;
    bool withConfig = true;
    bool desktopUser = true;
    std::string outlinesFolder;
    std::vector<std::pair<bool, bool>> defaultsApplied;
};

class CRecordingPartnerSync : public IPartnerSync {
public:
    int SyncWithPartnerFile(COutlinerDoc& doc, bool reload) override
    {
        calls.push_back(reload);
        if (merge)
            merge(doc);
        return result;
    }
    std::vector<bool> calls;
    int result = -1;
    // What the merge writes, when set.
    std::function<void(COutlinerDoc&)> merge;
};

// A document whose check of the written file can be made to fail.
class CCheckedDoc : public COutlinerDoc {
public:
    bool CheckSavedFile(const std::string& path, std::string& error) override
    {
        if (failCheck) {
            error = "broken on purpose";
            return false;
        }
        return COutlinerDoc::CheckSavedFile(path, error);
    }
    bool failCheck = false;
};

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The items' texts of an outline file; empty when it cannot be read.
std::vector<std::string> TextsOfFile(const std::string& path)
{
    COutline outline;
    std::vector<std::string> texts;
    if (LoadOutlineFile(outline, path))
        for (int i = 0; i < outline.GetItemCount(); ++i)
            texts.push_back(outline.GetItem(i)->GetText());
    return texts;
}

class FileLifeCycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tarvik-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        SetPartnerSync(&partner);
    }
    void TearDown() override
    {
        SetPartnerSync(nullptr);
        if (syncLibraryUsed)
            unsetenv(CSyncLibrary::environmentVariable);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    // A saved outline with the given item texts.
    std::string WriteOutline(const std::string& name, std::initializer_list<DocItem> items, std::uint32_t id = 7)
    {
        COutlinerDoc doc;
        FillDoc(doc, items);
        DocState::Outline(doc).outlineId = id;
        const std::string path = PathOf(name);
        // Written as another program would: the user's outline list stays as the test set it.
        const bool withConfig = app.withConfig;
        app.withConfig = false;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        app.withConfig = withConfig;
        return path;
    }

    // Another program replaces the file with its own outline; the file's time moves on by a second each
    // time, so the change shows however coarse the file system's clock is.
    void ChangeOutside(const std::string& path, std::initializer_list<DocItem> items)
    {
        std::timespec seen{};
        ASSERT_TRUE(GetFileModificationTime(path, seen));
        const std::string theirs = WriteOutline("theirs.otl", items);
        fs::rename(theirs, path);
        std::timespec times[2] = {seen, seen};
        times[1].tv_sec += 1;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // Another program overwrites the file with these bytes, a second later.
    void OverwriteOutside(const std::string& path, const std::string& bytes)
    {
        std::timespec seen{};
        ASSERT_TRUE(GetFileModificationTime(path, seen));
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        std::timespec times[2] = {seen, seen};
        times[1].tv_sec += 1;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // Partner synchronisations run through the real library, as the program loads it, for the rest of
    // the test.
    void UseTheSyncLibrary()
    {
        setenv(CSyncLibrary::environmentVariable, TARVIK_BUILD_DIR "/sync/libtarviksync.so", 1);
        syncLibraryUsed = true;
        InstallDocumentPartnerSync();
        app.user.SetDataFolder(folder);
    }

    // Links the outline to a partner file created as the outline properties create it: a copy of the
    // outline in the state a synchronisation leaves, a state the outline takes too. Synchronised on open
    // and save.
    void LinkToNewPartner(COutlinerDoc& doc, const std::string& partner)
    {
        const int found = app.config.outlines.FindByPath(doc.GetPathName());
        const int index = found >= 0 ? found : app.config.outlines.AddOutline(doc.GetPathName(), false, false);
        COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(index)];
        entry.syncWithFile = entry.syncFileAuto = true;
        entry.syncFileName = partner;
        COutline copy(doc.GetOutline());
        copy.SetSyncedState();
        ASSERT_TRUE(SaveOutlineFile(copy, partner));
        doc.TakeSyncedState();
        doc.ApplySyncSettings(entry);
    }

    // The partner link of the entry of the path: its partner file, empty when it has none; "no entry"
    // when the path has no entry.
    std::string LinkOf(const std::string& path) const
    {
        const int index = app.config.outlines.FindByPath(path);
        if (index < 0)
            return "no entry";
        const COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(index)];
        return entry.syncWithFile ? entry.syncFileName : std::string();
    }

    std::string folder;
    bool syncLibraryUsed = false;
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CFileApp app;
    CScriptedPrompt prompt;
    CFakeClipboard clipboard;
    CServicesScope services{&app, &prompt, &clipboard};
    CRecordingPartnerSync partner;
};

}  // namespace

// ---- derived names and the title ----

TEST(DocumentFileNames, DotComesFromTheFileNameOnly)
{
    struct Case {
        const char* path;
        const char* recovery;
        const char* backup2;
    };
    const Case cases[] = {
        {"/a/b.otl", "/a/b.OTB", "/a/b(0002).backup.OTL"},
        {"/a/b.c.otl", "/a/b.c.OTB", "/a/b.c(0002).backup.OTL"},
        {"/a.d/b", "/a.d/b.OTB", "/a.d/b(0002).backup.OTL"},
        {"/a.d/.otl", "/a.d/.OTB", "/a.d/(0002).backup.OTL"},
        {"plain", "plain.OTB", "plain(0002).backup.OTL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRecoveryPath(c.path), c.recovery) << c.path;
        EXPECT_EQ(GetNumberedBackupPath(c.path, 2), c.backup2) << c.path;
    }
    EXPECT_EQ(GetNumberedBackupPath("/a/b.otl", 12345), "/a/b(12345).backup.OTL");
}

TEST(DocumentTitle, CutsOnlyTheOutlineExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/x/Plan.otl", "Plan"}, {"/x/Plan.OTL", "Plan"}, {"/x/Plan.oTl", "Plan"},
        {"/x/PlanOTL", "PlanOTL"}, {"/x/Plan.txt", "Plan.txt"}, {"/x.otl/Plan", "Plan"},
    };
    for (const auto& [path, title] : cases) {
        COutlinerDoc doc;
        doc.SetPathName(path, false);
        EXPECT_EQ(doc.GetTitle(), title) << path;
    }
}

TEST(DocumentTitle, ZoomedAndModified)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "Top"}, {1, "123456789012345678901234567890"}});
    DocState::Outline(doc).zoomItem = 1;
    doc.SetPathName("/x/Plan.otl", false);
    EXPECT_EQ(doc.GetTitle(), "Plan:1234567890123456789012345...");
    doc.SetModifiedFlag(true);
    EXPECT_EQ(doc.GetTitle(), "Plan:1234567890123456789012345...*");
}

// ---- the check of a written file ----

TEST_F(FileLifeCycleTest, CheckSavedXmlNamesTheFileTheLineAndItsText)
{
    const std::string path = PathOf("bad.otl");
    ASSERT_TRUE(WriteFileAtomically(path, "<?xml version=\"1.0\"?>\r\n<a>\r\n  <b>text</c>\r\n</a>\r\n"));
    std::string error;
    EXPECT_FALSE(CheckSavedXml(path, error));
    EXPECT_NE(error.find("File " + path + "\nLine #3\n  <b>text</c>"), std::string::npos) << error;

    std::string none;
    EXPECT_FALSE(CheckSavedXml(PathOf("missing.otl"), none));
    const std::string good = WriteOutline("good.otl", {{0, "a"}});
    EXPECT_TRUE(CheckSavedXml(good, error));
}

// ---- new outlines ----

TEST_F(FileLifeCycleTest, NewOutlineTakesTheNextFreeName)
{
    app.outlinesFolder = folder;
    COutlineDefaults defaults;
    defaults.categories.SetName(3, "Errands", false);
    SetNewOutlineDefaults(&defaults);

    COutlinerDoc first;
    ASSERT_TRUE(first.OnNewDocument());
    EXPECT_EQ(first.GetPathName(), PathOf("Outline1.OTL"));
    EXPECT_EQ(first.GetTitle(), "Outline1");
    EXPECT_TRUE(first.IsNewUntitled());
    EXPECT_FALSE(first.IsModified());
    EXPECT_FALSE(first.CanUndo());
    EXPECT_EQ(first.GetItemCount(), 1);
    EXPECT_EQ(first.GetOutline().defaultPriority, 3u);
    EXPECT_EQ(first.GetOutline().items.GetCategories().GetName(3), "Errands");
    EXPECT_EQ(app.defaultsApplied, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_FALSE(fs::exists(first.GetPathName())) << "a new outline is written by its first save only";

    // Outline1 now only open (unsaved) in one document, Outline2 on disk: the next is Outline3.
    app.openDocuments.push_back(&first);
    WriteOutline("Outline2.OTL", {{0, "x"}});
    COutlinerDoc second;
    ASSERT_TRUE(second.OnNewDocument());
    EXPECT_EQ(second.GetPathName(), PathOf("Outline3.OTL"));
    SetNewOutlineDefaults(nullptr);
}

TEST_F(FileLifeCycleTest, NewOutlineUsesTheOutlineLocationSetting)
{
    const std::string location = PathOf("deep/er");
    GetAppSettings().SetOutlineLocation(location);
    app.outlinesFolder = PathOf("unused");
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetPathName(), location + "/Outline1.OTL");
    EXPECT_TRUE(fs::is_directory(location));
}

// The entry that a never-saved outline's properties made in the user's outline list names a file that
// was never written: discarded, the outline takes it with it. No new outline starts under a name that
// has an entry (one a crash left, say), which would give it that entry's settings and partner link.
TEST_F(FileLifeCycleTest, ANewOutlineNeverTakesOverAnotherOutlinesEntry)
{
    app.outlinesFolder = folder;
    auto link = [&](const std::string& path) {
        COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(app.config.outlines.AddOutline(path, false, false))];
        entry.syncWithFile = entry.syncFileAuto = true;
        entry.syncFileName = PathOf("N1.otl");
    };
    link(PathOf("Outline1.OTL"));
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.GetPathName(), PathOf("Outline2.OTL"));
    EXPECT_LT(app.config.outlines.FindByPath(doc.GetPathName()), 0);

    // Linked, then closed without saving: the entry goes, and the name is free again.
    link(doc.GetPathName());
    doc.SetItemText(0, "One", nullptr);
    doc.OnCloseDocument();
    EXPECT_LT(app.config.outlines.FindByPath(PathOf("Outline2.OTL")), 0);
    EXPECT_GE(app.config.outlines.FindByPath(PathOf("Outline1.OTL")), 0) << "not this outline's";
    COutlinerDoc next;
    ASSERT_TRUE(next.OnNewDocument());
    EXPECT_EQ(next.GetPathName(), PathOf("Outline2.OTL"));
    EXPECT_LT(app.config.outlines.FindByPath(next.GetPathName()), 0);

    // A saved outline's entry stays with its file. A never-saved outline's goes with it even when a file
    // took its name meanwhile: that file never inherits its partner link.
    link(next.GetPathName());
    ASSERT_TRUE(next.OnSaveDocument(next.GetPathName()));
    next.OnCloseDocument();
    EXPECT_GE(app.config.outlines.FindByPath(PathOf("Outline2.OTL")), 0);
    COutlinerDoc overtaken;
    ASSERT_TRUE(overtaken.OnNewDocument());
    ASSERT_EQ(overtaken.GetPathName(), PathOf("Outline3.OTL"));
    link(overtaken.GetPathName());
    WriteOutline("Outline3.OTL", {{0, "theirs"}});
    overtaken.OnCloseDocument();
    EXPECT_LT(app.config.outlines.FindByPath(PathOf("Outline3.OTL")), 0);

    // Saved first under a name of the user's choosing, it takes its entry and partner link along.
    COutlinerDoc renamed;
    ASSERT_TRUE(renamed.OnNewDocument());
    const std::string proposed = renamed.GetPathName();
    link(proposed);
    ASSERT_TRUE(renamed.OnSaveDocument(PathOf("Chosen.otl")));
    EXPECT_LT(app.config.outlines.FindByPath(proposed), 0);
    const int chosen = app.config.outlines.FindByPath(PathOf("Chosen.otl"));
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(app.config.outlines[static_cast<std::size_t>(chosen)].syncFileName, PathOf("N1.otl"));
    EXPECT_TRUE(renamed.IsPartnerSync());
}

// ---- save ----

TEST_F(FileLifeCycleTest, SavingANewFileRegistersItAndEndsTheUndoHistory)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "one"}, {0, "two"}});
    doc.SetItemText(0, "ONE", nullptr);
    DocState::NewUntitled(doc) = true;
    ASSERT_TRUE(doc.CanUndo());
    const std::string path = PathOf("new.otl");

    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsNewUntitled());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetSerializedPath(), path);
    EXPECT_NE(doc.GetFileTime(), 0);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"new.otl"}));
    EXPECT_TRUE(prompt.asked.empty()) << "the desktop user is not asked";
    ASSERT_EQ(app.config.outlines.FindByPath(path), 0);
    EXPECT_TRUE(app.config.outlines[0].noSync);
    EXPECT_EQ(app.registered, (std::vector<std::pair<std::string, std::uint32_t>>{{path, doc.GetOutline().outlineId}}));

    COutlinerDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    EXPECT_EQ(Texts(reread), (std::vector<std::string>{"ONE", "two"}));
}

TEST_F(FileLifeCycleTest, AHandheldUserIsAskedAndASynchronisedOutlineNotifiesThePipe)
{
    app.desktopUser = false;
    app.user.SetType("PPC");
    prompt.answers = {PromptAnswer::yes};
    COutlinerDoc doc;
    FillDoc(doc, {{0, "a"}});
    const std::string path = PathOf("synced.otl");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 416u);
    EXPECT_TRUE(doc.IsSyncEnabled());
    EXPECT_FALSE(app.config.outlines[0].noSync);

    doc.SetItemText(0, "b", nullptr);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(prompt.asked.size(), 1u) << "a registered outline is not asked again";
    EXPECT_EQ(app.notices, (std::vector<std::pair<int, std::string>>{{SyncPipeCode::synchronised, path},
                                                                      {SyncPipeCode::saved, path}}));
}

TEST_F(FileLifeCycleTest, TheNumberedBackupStaysOnlyWhenTheCheckFails)
{
    const std::string path = WriteOutline("b.otl", {{0, "old"}});
    // A backup left by an earlier failed save keeps its number.
    ASSERT_TRUE(WriteFileAtomically(PathOf("b(0001).backup.OTL"), "earlier"));
    const std::string before = ReadAll(path);

    CCheckedDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetItemText(0, "new", nullptr);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"b.otl", "b(0001).backup.OTL"}));
    EXPECT_TRUE(prompt.asked.empty());

    doc.failCheck = true;
    doc.SetItemText(0, "newer", nullptr);
    const std::string saved = ReadAll(path);
    ASSERT_TRUE(doc.OnSaveDocument(path)) << "a failed check still counts as saved";
    const std::string backup = PathOf("b(0002).backup.OTL");
    EXPECT_EQ(ReadAll(backup), saved);
    EXPECT_EQ(ReadAll(PathOf("b(0001).backup.OTL")), "earlier");
    EXPECT_NE(ReadAll(path), before);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 427u);
    EXPECT_NE(prompt.asked[0].text.find(backup + "\n\nbroken on purpose"), std::string::npos);
    EXPECT_FALSE(doc.IsModified());

    // A new file has no backup to name.
    CCheckedDoc fresh;
    FillDoc(fresh, {{0, "x"}});
    fresh.failCheck = true;
    ASSERT_TRUE(fresh.OnSaveDocument(PathOf("fresh.otl")));
    EXPECT_EQ(prompt.asked.back().messageId, 426u);
    EXPECT_FALSE(fs::exists(PathOf("fresh(0001).backup.OTL")));
}

TEST_F(FileLifeCycleTest, AFailedBackupAbortsTheSave)
{
    // The backup is a second name for the file, or a copy where the file lies on another file system
    // (through a symbolic link); each can fail: a backup name too long for the file system, and a copy
    // cut short.
    struct Case {
        std::string label;
        std::string saved;  // the path the document saves to
        std::string file;   // the file it names
        bool limitSize;
    };
    std::vector<Case> cases = {{"name too long", PathOf(std::string(250, 'n') + ".otl"), "", false}};
    // A folder on another file system than the test's, where there is one.
    struct CElsewhere {
        std::string path;
        ~CElsewhere()
        {
            std::error_code ec;
            if (!path.empty())
                fs::remove_all(path, ec);
        }
    } elsewhere;
    char pattern[] = "/dev/shm/tarvik-doc-XXXXXX";
    struct stat here {}, there {};
    if (::mkdtemp(pattern) != nullptr) {
        elsewhere.path = pattern;
        if (::stat(folder.c_str(), &here) == 0 && ::stat(pattern, &there) == 0 && here.st_dev != there.st_dev)
            cases.push_back({"copy cut short", PathOf("link.otl"), elsewhere.path + "/b.otl", true});
    }
    const std::string text = "an item with a text long enough to matter";
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompt.asked.clear();
        if (c.file.empty()) {
            c.file = c.saved;
            WriteOutline(c.saved.substr(folder.size() + 1), {{0, text.c_str()}});
        } else {
            const std::string written = WriteOutline("b.otl", {{0, text.c_str()}});
            fs::copy_file(written, c.file);
            fs::remove(written);
            fs::create_symlink(c.file, c.saved);
        }
        const std::string before = ReadAll(c.file);
        const std::set<std::string> filesBefore = FilesIn(folder);
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(c.saved));
        doc.SetItemText(0, "x", nullptr);

        bool saved = true;
        {
            std::optional<CFileSizeLimit> limit;
            if (c.limitSize)
                limit.emplace(before.size() / 2);
            saved = doc.OnSaveDocument(c.saved);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadAll(c.file), before);
        EXPECT_EQ(FilesIn(folder), filesBefore) << "no partial backup, no temporary file";
        if (!elsewhere.path.empty()) {
            EXPECT_LE(FilesIn(elsewhere.path).size(), 1u);
        }
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.CanUndo());
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, 3102u);
        EXPECT_NE(prompt.asked[0].text.find(c.saved), std::string::npos);
        fs::remove(c.saved);
    }
}

TEST_F(FileLifeCycleTest, SavingKeepsTheOldFileAsTheBackupWithoutCopyingIt)
{
    // The backup of a failed check holds the old content under a second name; the new file is another.
    const std::string path = WriteOutline("b.otl", {{0, "old"}});
    struct stat old {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);
    CCheckedDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetItemText(0, "new", nullptr);
    doc.failCheck = true;
    ASSERT_TRUE(doc.OnSaveDocument(path));
    struct stat backup {}, saved {};
    ASSERT_EQ(::stat(PathOf("b(0001).backup.OTL").c_str(), &backup), 0);
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    EXPECT_EQ(backup.st_ino, old.st_ino);
    EXPECT_NE(saved.st_ino, old.st_ino);
    EXPECT_EQ(backup.st_nlink, 1u);
}

TEST_F(FileLifeCycleTest, AFailedWriteKeepsTheOldFileAndTheUndoHistory)
{
    const std::string path = WriteOutline("b.otl", {{0, "small"}});
    const std::string before = ReadAll(path);
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::time_t seenTime = doc.GetFileTime();
    for (int i = 0; i < 40; ++i)
        DocState::Outline(doc).InsertNewItem(-1, 0);
    doc.SetItemText(0, std::string(900, 'w'), nullptr);

    bool saved = true;
    {
        CFileSizeLimit limit(before.size() + 100);
        saved = doc.OnSaveDocument(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"b.otl"}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_EQ(doc.GetFileTime(), seenTime);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 3101u);

    // Without the limit the same document saves.
    EXPECT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"b.otl"}));
}

TEST_F(FileLifeCycleTest, AFailedSaveSaysWhetherAnyFileWasLeft)
{
    // Each new file: the folder is gone, or the write fails in a folder that is there.
    struct Case {
        std::string path;
        bool limitSize;
        unsigned messageId;
        std::string folderNamed;
    };
    const std::vector<Case> cases = {
        {PathOf("removed/new.otl"), false, 3104u, PathOf("removed")},
        {PathOf("new.otl"), true, 3103u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prompt.asked.clear();
        COutlinerDoc doc;
        const std::string longText(2000, 'w');
        FillDoc(doc, {{0, longText.c_str()}});
        DocState::NewUntitled(doc) = true;
        doc.SetPathName(c.path, false);
        doc.SetModifiedFlag(true);
        bool saved = true;
        {
            std::optional<CFileSizeLimit> limit;
            if (c.limitSize)
                limit.emplace(100);
            saved = doc.OnSaveDocument(c.path);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, c.messageId);
        EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::error);
        EXPECT_NE(prompt.asked[0].text.find(c.path), std::string::npos);
        EXPECT_EQ(prompt.asked[0].text.find("file on disk"), std::string::npos) << "there is no file on disk";
        if (!c.folderNamed.empty()) {
            EXPECT_NE(prompt.asked[0].text.find("the folder " + c.folderNamed + " does not exist"), std::string::npos);
        }
    }
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{})) << "no temporary file is left";
}

TEST_F(FileLifeCycleTest, SavingOverAFolderSaysThePathIsAFolder)
{
    // The outline's own file replaced by a folder, and a folder chosen as the name to save under.
    for (const char* name : {"b.otl", "other.otl"}) {
        SCOPED_TRACE(name);
        prompt.asked.clear();
        const std::string path = WriteOutline("b.otl", {{0, "mine"}});
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetItemText(0, "edited", nullptr);
        const std::string target = PathOf(name);
        fs::remove(target);
        fs::create_directory(target);

        prompt.answers = {PromptAnswer::no};
        EXPECT_FALSE(doc.OnSaveDocument(target));
        ASSERT_EQ(prompt.asked.size(), 1u) << "no question about an outside change";
        EXPECT_EQ(prompt.asked[0].messageId, 3105u);
        EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::error);
        EXPECT_EQ(prompt.asked[0].text,
                  "The outline could not be saved to " + target + ": there is a folder of that name.");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.CanUndo());
        EXPECT_TRUE(fs::is_empty(target));
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(entry.path() == target || entry.path() == path) << entry.path() << ": no backup, no temporary file";
        fs::remove_all(target);
        fs::remove(path);
    }
}

TEST_F(FileLifeCycleTest, SaveStoresTheWindowLayoutAndRunsTheAutomaticPartnerSync)
{
    const std::string path = PathOf("p.otl");
    app.config.outlines.AddOutline(path, false, false);
    app.config.outlines[0].syncWithFile = true;
    app.config.outlines[0].syncFileAuto = true;
    app.config.outlines[0].syncFileName = PathOf("partner.otl");

    DocWithViews w;
    CFakeChildFrame frame;
    frame.splitPercent = 42;
    w.grid.frame = &frame;
    FillDoc(w.doc, {{0, "a"}});
    ASSERT_TRUE(w.doc.OnSaveDocument(path));
    EXPECT_EQ(w.grid.calls, (std::vector<std::string>{"StoreColumnLayout"}));
    EXPECT_EQ(w.doc.GetOutline().notePanePercent, 42u);
    EXPECT_EQ(partner.calls, (std::vector<bool>{false}));
    EXPECT_NE(w.doc.GetFileTime(), 0) << "a failed partner sync still takes the file time";
    EXPECT_TRUE(w.doc.IsPartnerSync());
}

// The first save of a new outline that synchronises with its partner on save: what the merge wrote into
// the file is on screen at once, as after any later save.
TEST_F(FileLifeCycleTest, TheFirstSaveShowsWhatItsPartnerSyncWroteIntoTheFile)
{
    app.outlinesFolder = folder;
    const std::string merged = ReadAll(WriteOutline("merged.otl", {{0, "Fresh"}, {0, "One"}, {0, "Two"}}));
    DocWithViews w;
    ASSERT_TRUE(w.doc.OnNewDocument());
    const std::string path = w.doc.GetPathName();
    const int index = app.config.outlines.AddOutline(path, false, false);
    app.config.outlines[static_cast<std::size_t>(index)].syncWithFile = true;
    app.config.outlines[static_cast<std::size_t>(index)].syncFileAuto = true;
    w.doc.SetItemText(0, "Fresh", nullptr);
    partner.result = 0;
    partner.merge = [&](COutlinerDoc&) { ASSERT_TRUE(WriteFileAtomically(path, merged)); };
    w.ClearHeard();

    ASSERT_TRUE(w.doc.OnSaveDocument(path));
    ASSERT_FALSE(partner.calls.empty());
    EXPECT_EQ(Texts(w.doc), (std::vector<std::string>{"Fresh", "One", "Two"}));
    EXPECT_EQ(w.grid.Count(UpdateHint::reloaded), 1u);
    EXPECT_FALSE(w.doc.IsModified());
    EXPECT_FALSE(w.doc.IsNewUntitled());
}

// ---- auto-save and recovery ----

TEST_F(FileLifeCycleTest, RecoveryFromTheAutoSaveCopy)
{
    const std::string path = WriteOutline("b.otl", {{0, "saved"}});
    {
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetItemText(0, "unsaved", nullptr);
        doc.WriteRecoveryCopy();
        EXPECT_TRUE(doc.IsRecoveryCopyWritten());
        EXPECT_EQ(doc.GetChangedSinceAutoSave(), 0);
        // The program dies here: the copy stays.
    }
    ASSERT_TRUE(fs::exists(PathOf("b.OTB")));

    // No: the file as saved, the copy left alone.
    COutlinerDoc declined;
    ASSERT_TRUE(declined.OnOpenDocument(path));
    EXPECT_EQ(Texts(declined), (std::vector<std::string>{"saved"}));
    EXPECT_FALSE(declined.IsModified());

    prompt.answers = {PromptAnswer::yes};
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].messageId, 424u);
    EXPECT_EQ(prompt.asked[1].text, "An auto-save backup of outline <" + path +
                                        "> exists. Would you like to open the auto-save copy of your outline?");
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"unsaved"}));
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetChangedSinceAutoSave(), 0);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(fs::exists(PathOf("b.OTB")));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"b.otl"}));
}

TEST_F(FileLifeCycleTest, TheCopyOfAnOutlineNeverSavedIsFoundKeptAndRecovered)
{
    app.outlinesFolder = folder;
    {
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetItemText(0, "typed", nullptr);
        doc.WriteRecoveryCopy();
        // The program is killed here: the copy stays, and no outline file exists.
    }
    const std::string unsaved = PathOf("Outline1.OTL");
    ASSERT_TRUE(fs::exists(PathOf("Outline1.OTB")));
    // Copies beside an outline file (in either case of its extension) are offered when it is opened.
    WriteOutline("saved.otl", {{0, "s"}});
    ASSERT_TRUE(WriteFileAtomically(PathOf("saved.OTB"), "copy"));
    WriteOutline("Upper.OTL", {{0, "u"}});
    ASSERT_TRUE(WriteFileAtomically(PathOf("Upper.OTB"), "copy"));
    fs::create_directory(PathOf("folder.OTB"));
    ASSERT_TRUE(WriteFileAtomically(PathOf("damaged.OTB"), "<tarvik-outline><unclosed>"));
    EXPECT_EQ(FindUnsavedOutlineCopies(folder), (std::vector<std::string>{unsaved, PathOf("damaged.OTL")}));

    // A new outline takes no name whose copy is left.
    const std::string copyBefore = ReadAll(PathOf("Outline1.OTB"));
    COutlinerDoc next;
    ASSERT_TRUE(next.OnNewDocument());
    EXPECT_EQ(next.GetPathName(), PathOf("Outline2.OTL"));
    next.SetItemText(0, "other", nullptr);
    next.WriteRecoveryCopy();
    EXPECT_EQ(ReadAll(PathOf("Outline1.OTB")), copyBefore);

    // Recovered, it is the new outline it was: named, unsaved, modified, owning its copy.
    app.recentFiles.clear();
    COutlinerDoc recovered;
    ASSERT_TRUE(recovered.OnRecoverDocument(unsaved));
    EXPECT_EQ(Texts(recovered), (std::vector<std::string>{"typed"}));
    EXPECT_EQ(recovered.GetPathName(), unsaved);
    EXPECT_EQ(recovered.GetTitle(), "Outline1*");
    EXPECT_TRUE(recovered.IsNewUntitled());
    EXPECT_TRUE(recovered.IsModified());
    EXPECT_FALSE(recovered.CanUndo());
    EXPECT_TRUE(recovered.IsRecoveryCopyWritten());
    EXPECT_EQ(recovered.GetChangedSinceAutoSave(), 0);
    EXPECT_TRUE(app.recentFiles.empty()) << "no file to list yet";
    // A save writes its file and removes the copy.
    ASSERT_TRUE(recovered.OnSaveDocument(unsaved));
    EXPECT_FALSE(fs::exists(PathOf("Outline1.OTB")));
    EXPECT_TRUE(fs::exists(unsaved));

    // Closed without saving, a recovered outline takes its copy with it.
    COutlinerDoc discarded;
    ASSERT_TRUE(discarded.OnRecoverDocument(PathOf("Outline2.OTL")));
    discarded.OnCloseDocument();
    EXPECT_FALSE(fs::exists(PathOf("Outline2.OTB")));

    // A copy that cannot be read is said so and kept, aside.
    prompt.asked.clear();
    COutlinerDoc damaged;
    EXPECT_FALSE(damaged.OnRecoverDocument(PathOf("damaged.OTL")));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning);
    EXPECT_TRUE(fs::exists(PathOf("damaged.OTB.damaged")));
}

TEST_F(FileLifeCycleTest, AnAutoSaveCopyThatCannotBeReadIsSaidOnceAndSetAside)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"damaged", "<?xml version=\"1.0\"?>\r\n<tarvik-outline><unclosed>"}, {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy of an outline never saved, found by the start-up scan.
        const std::string unsaved = PathOf(std::string("lost-") + c.name + ".OTL");
        const std::string lostCopy = GetRecoveryPath(unsaved);
        ASSERT_TRUE(WriteFileAtomically(lostCopy, c.bytes));
        ASSERT_EQ(FindUnsavedOutlineCopies(folder), (std::vector<std::string>{unsaved}));
        prompt.asked.clear();
        COutlinerDoc recovered;
        EXPECT_FALSE(recovered.OnRecoverDocument(unsaved));
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, 3120u);
        EXPECT_EQ(prompt.asked[0].text.rfind("The auto-save copy " + lostCopy + " cannot be read. It has been renamed " +
                                                 lostCopy + ".damaged and will not be offered again.\n\n",
                                             0),
                  0u)
            << prompt.asked[0].text;
        EXPECT_EQ(ReadAll(lostCopy + ".damaged"), c.bytes);
        EXPECT_FALSE(fs::exists(lostCopy));
        EXPECT_TRUE(FindUnsavedOutlineCopies(folder).empty()) << "never offered again";

        // The copy of a saved outline, taken at its opening: the file itself opens in its place.
        const std::string path = WriteOutline(std::string("saved-") + c.name + ".otl", {{0, "saved"}});
        const std::string savedCopy = GetRecoveryPath(path);
        ASSERT_TRUE(WriteFileAtomically(savedCopy, c.bytes));
        prompt.asked.clear();
        prompt.answers = {PromptAnswer::yes};
        COutlinerDoc opened;
        ASSERT_TRUE(opened.OnOpenDocument(path));
        EXPECT_EQ(Texts(opened), (std::vector<std::string>{"saved"}));
        EXPECT_FALSE(opened.IsModified());
        EXPECT_FALSE(opened.IsRecoveryCopyWritten());
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[0].messageId, 424u);
        EXPECT_EQ(prompt.asked[1].messageId, 3120u);
        EXPECT_EQ(ReadAll(savedCopy + ".damaged"), c.bytes);
        prompt.asked.clear();
        COutlinerDoc again;
        ASSERT_TRUE(again.OnOpenDocument(path));
        EXPECT_TRUE(prompt.asked.empty()) << "offered once";
    }
}

TEST_F(FileLifeCycleTest, ARecoveredCopyDiscardedByClosingIsNotOfferedAgain)
{
    const std::string path = WriteOutline("b.otl", {{0, "saved"}});
    const std::string file = ReadAll(path);
    {
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetItemText(0, "unsaved", nullptr);
        doc.WriteRecoveryCopy();
        // The program dies here: the copy stays.
    }
    prompt.answers = {PromptAnswer::yes};
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(Texts(doc), (std::vector<std::string>{"unsaved"}));
    // Closed without saving: the changes are discarded with their copy, and the file stays as it was.
    doc.OnCloseDocument();
    EXPECT_FALSE(fs::exists(PathOf("b.OTB")));
    EXPECT_EQ(ReadAll(path), file);
    prompt.asked.clear();
    COutlinerDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(Texts(reopened), (std::vector<std::string>{"saved"}));
}

// The auto-save copy holds changes made on one version of the file. Another program may replace the
// file after the crash, or have replaced it before, with the user declining to reload it: opening the
// copy then never makes that version the one the save may write over unasked. The save asks, as it would
// have had the program kept running, and keeps that version as the numbered backup.
TEST_F(FileLifeCycleTest, ARecoveredCopyNeverWritesOverANewerVersionOfItsFile)
{
    enum class Outside { none, afterTheCrash, declinedAtActivation, declinedAtTheFirstEdit };
    struct Case {
        const char* label;
        Outside outside;
    };
    const Case cases[] = {
        {"the file as the copy left it", Outside::none},
        {"replaced after the crash", Outside::afterTheCrash},
        {"replaced before and declined at activation (449)", Outside::declinedAtActivation},
        {"replaced before and declined at the first edit (450)", Outside::declinedAtTheFirstEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        const std::string path = WriteOutline("alpha.otl", {{0, "alpha"}});
        std::string theirs;
        {
            COutlinerDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            if (c.outside == Outside::declinedAtActivation || c.outside == Outside::declinedAtTheFirstEdit) {
                ChangeOutside(path, {{0, "theirs"}});
                theirs = ReadAll(path);
                prompt.answers = {PromptAnswer::no};
                if (c.outside == Outside::declinedAtActivation) {
                    EXPECT_FALSE(doc.CheckFileChangedOnDisk());
                }
            }
            doc.SetItemText(0, "alpha MINE", nullptr);
            ASSERT_TRUE(doc.WriteRecoveryCopy());
            // The program is killed here.
        }
        if (c.outside == Outside::afterTheCrash) {
            ChangeOutside(path, {{0, "theirs"}});
            theirs = ReadAll(path);
        }

        prompt.asked.clear();
        prompt.answers = {PromptAnswer::yes};  // open the auto-save copy
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_EQ(Texts(doc), (std::vector<std::string>{"alpha MINE"}));
        prompt.answers = {PromptAnswer::no};  // do not reload
        ASSERT_TRUE(doc.OnSaveDocument(path));
        COutlinerDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        EXPECT_EQ(Texts(saved), (std::vector<std::string>{"alpha MINE"}));
        if (c.outside == Outside::none) {
            EXPECT_EQ(prompt.asked.size(), 1u) << "only the offer of the copy";
            EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"alpha.otl"}));
            continue;
        }
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[1].messageId, 450u);
        EXPECT_EQ(ReadAll(PathOf("alpha(0001).backup.OTL")), theirs);
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"alpha.otl", "alpha(0001).backup.OTL"}));

        // Once saved over, the next save is an ordinary one.
        doc.SetItemText(0, "alpha MINE again", nullptr);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(prompt.asked.size(), 2u);
        EXPECT_FALSE(fs::exists(PathOf("alpha(0002).backup.OTL")));
    }
}

TEST_F(FileLifeCycleTest, ANeverSavedOutlineLeavesAFileThatTookItsNameAlone)
{
    app.outlinesFolder = folder;
    struct Case {
        const char* name;
        const char* appears;  // under the proposed name, after the outline was made
        bool copyWrittenBefore;
    };
    const Case cases[] = {
        {"an outline file", "Outline1.OTL", false},
        {"an outline file beside this outline's copy", "Outline1.OTL", true},
        {"an auto-save copy of another", "Outline1.OTB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        // The entries of the outlines saved by the case before would keep their names taken.
        app.config.outlines.clear();
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_EQ(doc.GetPathName(), PathOf("Outline1.OTL"));
        doc.SetItemText(0, "mine", nullptr);
        if (c.copyWrittenBefore) {
            doc.WriteRecoveryCopy();
            ASSERT_TRUE(fs::exists(PathOf("Outline1.OTB")));
            doc.SetItemText(0, "mine still", nullptr);
        }
        EXPECT_FALSE(doc.IsProposedNameTaken());
        // Linked to a partner by its properties before it was ever saved.
        {
            COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(
                app.config.outlines.AddOutline(doc.GetPathName(), false, false))];
            entry.syncWithFile = true;
            entry.syncFileName = PathOf("N1.otl");
        }
        ASSERT_TRUE(WriteFileAtomically(PathOf(c.appears), "theirs"));
        EXPECT_TRUE(doc.IsProposedNameTaken());

        // The auto-save copy moves on to a free name, and the copy under the old name goes. The entry
        // goes along: the file that took the name never gets this outline's partner.
        doc.WriteRecoveryCopy();
        EXPECT_EQ(doc.GetPathName(), PathOf("Outline2.OTL"));
        EXPECT_LT(app.config.outlines.FindByPath(PathOf("Outline1.OTL")), 0);
        const int moved = app.config.outlines.FindByPath(PathOf("Outline2.OTL"));
        ASSERT_GE(moved, 0);
        EXPECT_EQ(app.config.outlines[static_cast<std::size_t>(moved)].syncFileName, PathOf("N1.otl"));
        EXPECT_EQ(doc.GetTitle(), "Outline2*");
        EXPECT_TRUE(doc.IsNewUntitled());
        EXPECT_FALSE(doc.IsProposedNameTaken());
        EXPECT_EQ(ReadAll(PathOf(c.appears)), "theirs");
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{c.appears, "Outline2.OTB"}));
        ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{c.appears, "Outline2.OTL"}));
    }

    // Saved under its name all the same (the user chose it), a copy there that it did not write stays.
    COutlinerDoc chosen;
    ASSERT_TRUE(chosen.OnNewDocument());
    ASSERT_EQ(chosen.GetPathName(), PathOf("Outline3.OTL"));
    ASSERT_TRUE(WriteFileAtomically(PathOf("Outline3.OTB"), "theirs"));
    ASSERT_TRUE(chosen.OnSaveDocument(chosen.GetPathName()));
    EXPECT_EQ(ReadAll(PathOf("Outline3.OTB")), "theirs");
}

// The disk is full when auto-save moves a never-saved outline on to a free name: the copy under the old
// name may be all there is of the outline, so it goes only once the new one is written. Until then the
// outline stays where it was, and the failure is said (once, by the shell, from this text).
TEST_F(FileLifeCycleTest, AnAutoSaveMoveThatCannotWriteTheNewCopyKeepsTheOldOne)
{
    app.outlinesFolder = folder;
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.GetPathName(), PathOf("Outline1.OTL"));
    doc.SetItemText(0, "typed", nullptr);
    ASSERT_TRUE(doc.WriteRecoveryCopy());
    EXPECT_TRUE(doc.GetRecoveryCopyFailure().empty());
    const std::string copy = ReadAll(PathOf("Outline1.OTB"));
    {
        COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(
            app.config.outlines.AddOutline(doc.GetPathName(), false, false))];
        entry.syncWithFile = true;
        entry.syncFileName = PathOf("N1.otl");
    }
    WriteOutline("Outline1.OTL", {{0, "theirs"}});
    doc.SetItemText(0, "typed more", nullptr);

    bool written = true;
    {
        CFileSizeLimit full(16);
        written = doc.WriteRecoveryCopy();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(PathOf("Outline1.OTB")), copy);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Outline1.OTL", "Outline1.OTB"})) << "no partial copy";
    EXPECT_EQ(doc.GetPathName(), PathOf("Outline1.OTL"));
    EXPECT_TRUE(doc.IsRecoveryCopyWritten());
    EXPECT_EQ(doc.GetChangedSinceAutoSave(), 1) << "the next tick tries again";
    EXPECT_EQ(doc.GetRecoveryCopyFailure().rfind("The auto-save copy " + PathOf("Outline2.OTB") + " could not be written", 0), 0u)
        << doc.GetRecoveryCopyFailure();
    EXPECT_GE(app.config.outlines.FindByPath(PathOf("Outline1.OTL")), 0) << "the outline has not moved";

    // With room again the move is made, and the entry goes along.
    ASSERT_TRUE(doc.WriteRecoveryCopy());
    EXPECT_TRUE(doc.GetRecoveryCopyFailure().empty());
    EXPECT_EQ(doc.GetPathName(), PathOf("Outline2.OTL"));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Outline1.OTL", "Outline2.OTB"}));
    EXPECT_LT(app.config.outlines.FindByPath(PathOf("Outline1.OTL")), 0);
    EXPECT_GE(app.config.outlines.FindByPath(PathOf("Outline2.OTL")), 0);
    EXPECT_EQ(FindUnsavedOutlineCopies(folder), (std::vector<std::string>{PathOf("Outline2.OTL")}));
    COutlinerDoc recovered;
    ASSERT_TRUE(recovered.OnRecoverDocument(PathOf("Outline2.OTL")));
    EXPECT_EQ(Texts(recovered), (std::vector<std::string>{"typed more"}));
}

// A never-saved outline linked to a partner leaves its name, closed without saving or moved on by
// auto-save, after another program put a file there: either way its entry goes with it, so that the file
// never synchronises with the outline's partner.
TEST_F(FileLifeCycleTest, AFileThatTookANeverSavedOutlinesNameNeverInheritsItsPartner)
{
    UseTheSyncLibrary();
    app.outlinesFolder = folder;
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed without saving" : "moved on by auto-save");
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        app.config.outlines.clear();
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        const std::string name = doc.GetPathName();
        doc.SetItemText(0, "mine", nullptr);
        const std::string partner = PathOf("PN.otl");
        LinkToNewPartner(doc, partner);
        const std::string partnerBytes = ReadAll(partner);
        WriteOutline(fs::path(name).filename().string(), {{0, "theirs"}});

        if (closed) {
            doc.OnCloseDocument();
        } else {
            ASSERT_TRUE(doc.WriteRecoveryCopy());
            ASSERT_NE(doc.GetPathName(), name);
            EXPECT_EQ(LinkOf(doc.GetPathName()), partner);
        }
        EXPECT_EQ(LinkOf(name), "no entry");

        // The file is an outline of its own, synchronised with nothing.
        COutlinerDoc theirs;
        ASSERT_TRUE(theirs.OnOpenDocument(name));
        EXPECT_EQ(Texts(theirs), (std::vector<std::string>{"theirs"}));
        EXPECT_FALSE(theirs.IsPartnerSync());
        theirs.SetItemText(0, "theirs edited", nullptr);
        ASSERT_TRUE(theirs.OnSaveDocument(name));
        EXPECT_EQ(TextsOfFile(name), (std::vector<std::string>{"theirs edited"}));
        EXPECT_EQ(ReadAll(partner), partnerBytes);

        // Moved on, the outline still synchronises with its own partner when it is saved.
        if (!closed) {
            ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
            EXPECT_EQ(TextsOfFile(doc.GetPathName()), (std::vector<std::string>{"mine"}));
            EXPECT_EQ(TextsOfFile(partner), (std::vector<std::string>{"mine"}));
        }
    }
}

// Save As onto a file that has its own entry and partner link: the file takes the saving outline's link
// (a never-saved outline's, which leaves nothing at its old, never-written name), or none; the replaced
// outline's partner is never synchronised with it. Merged by the real library: no item of either outline
// ends in a file it never belonged to.
TEST_F(FileLifeCycleTest, ASaveOverAnotherOutlinesFileNeverTakesItsPartnerLink)
{
    UseTheSyncLibrary();
    app.outlinesFolder = folder;
    enum class Saving { neverSavedLinked, neverSavedUnlinked, savedLinked };
    struct Case {
        const char* label;
        Saving saving;
    };
    const Case cases[] = {
        {"a never-saved outline with a partner", Saving::neverSavedLinked},
        {"a never-saved outline without one", Saving::neverSavedUnlinked},
        {"a saved outline with a partner", Saving::savedLinked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        app.config.outlines.clear();
        // The outline to be replaced, synchronised with its own partner.
        const std::string replaced = WriteOutline("B.otl", {{0, "B one"}, {0, "B two"}});
        const std::string replacedPartner = PathOf("PB.otl");
        {
            COutlinerDoc b;
            ASSERT_TRUE(b.OnOpenDocument(replaced));
            LinkToNewPartner(b, replacedPartner);
            b.OnCloseDocument();
        }
        const std::string replacedPartnerBytes = ReadAll(replacedPartner);
        ASSERT_EQ(TextsOfFile(replacedPartner), (std::vector<std::string>{"B one", "B two"}));

        COutlinerDoc doc;
        if (c.saving == Saving::savedLinked) {
            ASSERT_TRUE(doc.OnOpenDocument(WriteOutline("A.otl", {{0, "A one"}})));
        } else {
            ASSERT_TRUE(doc.OnNewDocument());
            doc.SetItemText(0, "A one", nullptr);
        }
        const std::string before = doc.GetPathName();
        const std::string partner = PathOf("PA.otl");
        if (c.saving != Saving::neverSavedUnlinked)
            LinkToNewPartner(doc, partner);
        doc.InsertNewItemAndUpdate(1, "A two", 0, nullptr);

        ASSERT_TRUE(doc.OnSaveDocument(replaced));
        const std::vector<std::string> mine{"A one", "A two"};
        EXPECT_EQ(TextsOfFile(replaced), mine);
        EXPECT_EQ(Texts(doc), mine);
        EXPECT_EQ(ReadAll(replacedPartner), replacedPartnerBytes);
        const std::string link = c.saving == Saving::neverSavedLinked ? partner : std::string();
        EXPECT_EQ(LinkOf(replaced), link);
        EXPECT_EQ(doc.IsPartnerSync(), !link.empty());
        switch (c.saving) {
        case Saving::neverSavedLinked:
            EXPECT_EQ(LinkOf(before), "no entry");
            EXPECT_EQ(TextsOfFile(partner), mine) << "synchronised at the save";
            break;
        case Saving::neverSavedUnlinked:
            EXPECT_EQ(LinkOf(before), "no entry");
            break;
        case Saving::savedLinked:
            EXPECT_EQ(LinkOf(before), partner) << "the file it was synchronised with keeps its link";
            EXPECT_EQ(TextsOfFile(partner), (std::vector<std::string>{"A one"}));
            break;
        }

        // The next save synchronises as the link now says, and never with the replaced outline's partner.
        doc.SetItemText(1, "A two edited", nullptr);
        ASSERT_TRUE(doc.OnSaveDocument(replaced));
        const std::vector<std::string> edited{"A one", "A two edited"};
        EXPECT_EQ(TextsOfFile(replaced), edited);
        EXPECT_EQ(ReadAll(replacedPartner), replacedPartnerBytes);
        if (c.saving == Saving::neverSavedLinked) {
            EXPECT_EQ(TextsOfFile(partner), edited);
        }
    }
}

TEST_F(FileLifeCycleTest, AutoSaveCountsOnlyAWrittenCopyAndCloseRemovesIt)
{
    COutlinerDoc doc;
    FillDoc(doc, {{0, "a"}});
    doc.SetPathName(PathOf("gone/b.otl"), false);
    doc.SetModifiedFlag(true);
    doc.WriteRecoveryCopy();
    EXPECT_FALSE(doc.IsRecoveryCopyWritten());
    EXPECT_EQ(doc.GetChangedSinceAutoSave(), 1) << "the next tick tries again";

    doc.SetPathName(PathOf("b.otl"), false);
    doc.WriteRecoveryCopy();
    EXPECT_TRUE(doc.IsRecoveryCopyWritten());
    EXPECT_TRUE(fs::exists(PathOf("b.OTB")));
    doc.OnCloseDocument();
    EXPECT_FALSE(doc.IsRecoveryCopyWritten());
    EXPECT_FALSE(fs::exists(PathOf("b.OTB")));
}

// ---- open ----

TEST_F(FileLifeCycleTest, OpeningMakesTheOutlineIdUniqueAndGivesAnEmptyOutlineAnItem)
{
    const std::string other = PathOf("other.otl");
    const std::string path = WriteOutline("empty.otl", {}, 5);
    app.info.Add(other, 5);
    app.info.Add(PathOf("third.otl"), 6);

    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetOutline().outlineId, 7u);
    ASSERT_NE(app.info.FindByPath(path), nullptr);
    EXPECT_EQ(app.info.FindByPath(path)->id, 7u);
    EXPECT_EQ(doc.GetItemCount(), 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsOpening());

    // Raising past the top wraps within 24 bits (and skips 0).
    const std::string top = WriteOutline("top.otl", {{0, "a"}}, 0xFFFFFF);
    app.info.Add(other, 0xFFFFFF);
    app.info.Add(other, 1);
    COutlinerDoc wrapped;
    ASSERT_TRUE(wrapped.OnOpenDocument(top));
    EXPECT_EQ(wrapped.GetOutline().outlineId, 2u);
}

// Links from other outlines name it by its id: opening and saving it through a linked folder or a link
// to its file must not take it for another outline with the same id.
TEST_F(FileLifeCycleTest, ASaveThroughALinkedFolderKeepsTheOutlineId)
{
    fs::create_directory(PathOf("a"));
    const std::string path = WriteOutline("a/G.otl", {{0, "one"}}, 7);
    fs::create_directory_symlink(PathOf("a"), PathOf("lnk"));
    fs::create_symlink("G.otl", PathOf("a/Glink.otl"));
    {
        COutlinerDoc first;
        ASSERT_TRUE(first.OnOpenDocument(path));
        first.OnCloseDocument();
    }
    for (const std::string& name : {PathOf("lnk/G.otl"), PathOf("a/Glink.otl")}) {
        SCOPED_TRACE(name);
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(name));
        EXPECT_EQ(doc.GetOutline().outlineId, 7u);
        doc.SetItemText(0, "typed", nullptr);
        ASSERT_TRUE(doc.OnSaveDocument(name));
        COutline saved;
        ASSERT_TRUE(LoadOutlineFile(saved, path));
        EXPECT_EQ(saved.GetItem(0)->GetText(), "typed");
        EXPECT_EQ(saved.outlineId, 7u);
        doc.OnCloseDocument();
    }
    EXPECT_EQ(app.info.size(), 1u);
}

TEST_F(FileLifeCycleTest, AnUnreadableFileWarnsAndFails)
{
    const std::string path = PathOf("junk.otl");
    ASSERT_TRUE(WriteFileAtomically(path, "<tarvik-outline><unclosed>"));
    COutlinerDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning);
    EXPECT_FALSE(prompt.asked[0].text.empty());
    EXPECT_FALSE(doc.IsOpening());
    EXPECT_TRUE(doc.GetPathName().empty());
}

// ---- outside changes ----

TEST_F(FileLifeCycleTest, AFileChangedOnDiskIsNoticedToTheNanosecond)
{
    const std::string path = WriteOutline("b.otl", {{0, "mine"}});
    DocWithViews w;
    CFakeChildFrame frame;
    w.grid.frame = &frame;
    ASSERT_TRUE(w.doc.OnOpenDocument(path));
    EXPECT_FALSE(w.doc.CheckFileChangedOnDisk()) << "unchanged";

    // Another program rewrites the file within the same second.
    const std::string theirs = WriteOutline("theirs.otl", {{0, "theirs"}});
    std::timespec seen{};
    ASSERT_TRUE(GetFileModificationTime(path, seen));
    fs::rename(theirs, path);
    std::timespec times[2] = {seen, seen};
    times[1].tv_nsec = (seen.tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    // The first edit asks with No as the default; No is remembered for this file time.
    w.doc.SetItemText(0, "edited", nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 450u);
    EXPECT_EQ(prompt.asked[0].style.defaultButton, 1);
    EXPECT_EQ(prompt.asked[0].text, "The outline file '" + path +
                                        "' has been modified outside of Tarvik.\r\nDo you want to reload it and lose "
                                        "any changes you made in Tarvik?");
    w.doc.SetModifiedFlag(false);
    w.doc.SetModifiedFlag(true);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_TRUE(frame.posted.empty());

    // Changed again; the unmodified document asks with Yes as the default and Yes posts the reload.
    w.doc.SetModifiedFlag(false);
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    prompt.answers = {PromptAnswer::yes};
    EXPECT_TRUE(w.doc.CheckFileChangedOnDisk());
    EXPECT_EQ(prompt.asked.back().messageId, 449u);
    EXPECT_EQ(prompt.asked.back().style.defaultButton, 0);
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{Cmd::reloadFromFile}));

    // The frame answers with the reload.
    w.ClearHeard();
    w.doc.ReloadFromFile();
    EXPECT_EQ(Texts(w.doc), (std::vector<std::string>{"theirs"}));
    EXPECT_FALSE(w.doc.CanUndo());
    EXPECT_FALSE(w.doc.IsModified());
    EXPECT_EQ(w.grid.Count(UpdateHint::reloaded), 1u);
    EXPECT_FALSE(w.doc.CheckFileChangedOnDisk());
}

TEST_F(FileLifeCycleTest, SaveAsksBeforeOverwritingAChangeMadeOutside)
{
    const std::string path = WriteOutline("b.otl", {{0, "mine"}});
    DocWithViews w;
    CFakeChildFrame frame;
    w.grid.frame = &frame;
    ASSERT_TRUE(w.doc.OnOpenDocument(path));
    w.doc.SetItemText(0, "edited", nullptr);
    ChangeOutside(path, {{0, "theirs"}});

    // Yes: nothing is written, and the frame reloads the other program's version.
    prompt.answers = {PromptAnswer::yes};
    EXPECT_FALSE(w.doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 450u);
    EXPECT_EQ(prompt.asked[0].style.defaultButton, 1);
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{Cmd::reloadFromFile}));
    EXPECT_TRUE(w.doc.IsModified());
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"b.otl"}));
    COutlinerDoc onDisk;
    ASSERT_TRUE(onDisk.OnOpenDocument(path));
    EXPECT_EQ(Texts(onDisk), (std::vector<std::string>{"theirs"}));

    // No: saved over, and the other program's version stays in the numbered backup.
    ChangeOutside(path, {{0, "theirs again"}});
    prompt.answers = {PromptAnswer::no};
    EXPECT_TRUE(w.doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].messageId, 450u);
    EXPECT_FALSE(w.doc.IsModified());
    COutlinerDoc saved, backup;
    ASSERT_TRUE(saved.OnOpenDocument(path));
    EXPECT_EQ(Texts(saved), (std::vector<std::string>{"edited"}));
    ASSERT_TRUE(backup.OnOpenDocument(PathOf("b(0001).backup.OTL")));
    EXPECT_EQ(Texts(backup), (std::vector<std::string>{"theirs again"}));

    // The document's own writes are no outside change; an unmodified document is asked the
    // reload question, and a save under another name is not asked at all.
    w.doc.SetItemText(0, "again", nullptr);
    EXPECT_TRUE(w.doc.OnSaveDocument(path));
    EXPECT_EQ(prompt.asked.size(), 2u);
    ChangeOutside(path, {{0, "theirs a third time"}});
    EXPECT_TRUE(w.doc.OnSaveDocument(PathOf("elsewhere.otl")));
    EXPECT_EQ(prompt.asked.size(), 2u);
    ASSERT_TRUE(w.doc.OnOpenDocument(path));
    ChangeOutside(path, {{0, "theirs a fourth time"}});
    prompt.answers = {PromptAnswer::no};
    EXPECT_TRUE(w.doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[2].messageId, 449u);
}

// Another program replaces the file and the user answers No to reloading it, at activation (449) or at
// the first edit (450, which opens while the user types): No never consents to losing that version. The
// next save keeps it as the numbered backup, as when the save itself asks.
TEST_F(FileLifeCycleTest, DecliningAReloadKeepsTheOtherVersionAsTheBackupAtTheNextSave)
{
    for (const bool atActivation : {true, false}) {
        SCOPED_TRACE(atActivation ? "at activation" : "at the first edit");
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        prompt.asked.clear();
        const std::string path = WriteOutline("P.otl", {{0, "mine"}});
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ChangeOutside(path, {{0, "theirs"}});
        const std::string theirs = ReadAll(path);

        prompt.answers = {PromptAnswer::no};
        if (atActivation) {
            EXPECT_FALSE(doc.CheckFileChangedOnDisk());
        }
        doc.SetItemText(0, "edited", nullptr);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, atActivation ? 449u : 450u);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(prompt.asked.size(), 1u) << "not asked again";
        EXPECT_EQ(ReadAll(PathOf("P(0001).backup.OTL")), theirs);
        COutlinerDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        EXPECT_EQ(Texts(saved), (std::vector<std::string>{"edited"}));

        // The next save is an ordinary one again.
        doc.SetItemText(0, "again", nullptr);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_FALSE(fs::exists(PathOf("P(0002).backup.OTL")));
    }
}

// The user chose the file's version over the edit that the auto-save copy holds: after the reload the
// copy is gone, so that opening the outline again (after a crash, say) offers nothing. A reload that
// fails keeps it: the edit is still on screen, unsaved.
TEST_F(FileLifeCycleTest, ASuccessfulReloadTakesTheAutoSaveCopyOfTheDiscardedChangesWithIt)
{
    struct Case {
        const char* name;
        bool undone;   // the edit was undone, and the unmodified outline is reloaded as such
        bool damaged;  // the other program leaves a file that cannot be read
    };
    const Case cases[] = {
        {"reload, losing the changes", false, false},
        {"reload of an unmodified outline", true, false},
        {"a reload that fails", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : FilesIn(folder))
            fs::remove(PathOf(name));
        const std::string path = WriteOutline("beta.otl", {{0, "saved"}});
        const std::string copy = PathOf("beta.OTB");
        COutlinerDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetItemText(0, "typed", nullptr);
        doc.WriteRecoveryCopy();
        ASSERT_TRUE(fs::exists(copy));
        if (c.undone) {
            doc.Undo();
            ASSERT_FALSE(doc.IsModified());
        }
        if (c.damaged)
            OverwriteOutside(path, "<tarvik-outline>");
        else
            ChangeOutside(path, {{0, "theirs"}});

        prompt.asked.clear();
        if (c.undone)
            EXPECT_TRUE(doc.ReloadIfUnmodified());
        else
            doc.ReloadFromFile();
        EXPECT_EQ(fs::exists(copy), c.damaged);
        EXPECT_EQ(doc.IsRecoveryCopyWritten(), c.damaged);
        if (c.damaged)
            continue;
        EXPECT_EQ(Texts(doc), (std::vector<std::string>{"theirs"}));
        EXPECT_TRUE(prompt.asked.empty());
        COutlinerDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_TRUE(prompt.asked.empty()) << "no auto-save copy offered";
    }
}

TEST_F(FileLifeCycleTest, AFailedReloadKeepsTheDocumentOpenWithItsContent)
{
    const std::string path = WriteOutline("b.otl", {{0, "mine"}});
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(WriteFileAtomically(path, "<tarvik-outline>"));
    doc.ReloadFromFile();
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"mine"}));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning);
}

// Another program leaves the file damaged (its first 300 bytes), the user answers Yes to reloading it,
// and the read fails: unmodified (asked 449) or with an edit (asked 450).
TEST_F(FileLifeCycleTest, AFailedReloadKeepsTheOutlineAndItsUndoHistoryAndCountsAsChanged)
{
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unmodified");
        prompt.asked.clear();
        std::error_code ec;
        fs::remove(PathOf("b(0001).backup.OTL"), ec);
        const std::string path = WriteOutline("b.otl", {{0, "mine"}, {1, "child"}});
        DocWithViews w;
        CFakeChildFrame frame;
        w.grid.frame = &frame;
        ASSERT_TRUE(w.doc.OnOpenDocument(path));
        w.doc.CollapseBranch(0);  // an undo step that changes nothing saved
        if (edited)
            w.doc.SetItemText(1, "edited", nullptr);
        ASSERT_EQ(w.doc.IsModified(), edited);
        const std::vector<std::string> texts = Texts(w.doc);
        const int steps = w.doc.GetUndoMark();
        const std::string damaged = ReadAll(path).substr(0, 300);
        OverwriteOutside(path, damaged);

        prompt.answers = {PromptAnswer::yes};
        ASSERT_TRUE(w.doc.CheckFileChangedOnDisk());
        EXPECT_EQ(prompt.asked[0].messageId, edited ? 450u : 449u);
        ASSERT_EQ(frame.posted, (std::vector<unsigned>{Cmd::reloadFromFile}));
        w.ClearHeard();
        w.doc.ReloadFromFile();
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[1].style.icon, PromptIcon::warning);
        EXPECT_EQ(Texts(w.doc), texts);
        EXPECT_EQ(w.doc.GetUndoMark(), steps);
        EXPECT_TRUE(w.doc.IsModified());
        EXPECT_EQ(w.doc.GetTitle(), "b*");
        EXPECT_EQ(w.grid.Count(UpdateHint::reloaded), 0u);
        // The damaged file is not reported again, and undoing every step still leaves a change to save.
        EXPECT_FALSE(w.doc.CheckFileChangedOnDisk());
        EXPECT_EQ(prompt.asked.size(), 2u);
        w.doc.UndoSteps(steps);
        EXPECT_TRUE(w.doc.IsModified());

        // The save writes the outline back over the damaged file, which stays in the numbered backup.
        ASSERT_TRUE(w.doc.OnSaveDocument(path));
        EXPECT_EQ(prompt.asked.size(), 2u);
        EXPECT_FALSE(w.doc.IsModified());
        EXPECT_EQ(ReadAll(PathOf("b(0001).backup.OTL")), damaged);
        COutlinerDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        EXPECT_EQ(Texts(saved), (std::vector<std::string>{"mine", "child"}));
        // The next save is an ordinary one again.
        w.doc.SetItemText(0, "again", nullptr);
        ASSERT_TRUE(w.doc.OnSaveDocument(path));
        EXPECT_FALSE(fs::exists(PathOf("b(0002).backup.OTL")));
    }
}

TEST_F(FileLifeCycleTest, ReloadIfUnmodified)
{
    const std::string path = WriteOutline("b.otl", {{0, "one"}});
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetItemText(0, "local", nullptr);
    WriteOutline("b.otl", {{0, "two"}});
    prompt.asked.clear();
    EXPECT_TRUE(doc.ReloadIfUnmodified());
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"local"})) << "a modified document stays";

    doc.Undo();
    ASSERT_FALSE(doc.IsModified());
    // An auto-save copy is not offered on a reload.
    ASSERT_TRUE(WriteFileAtomically(PathOf("b.OTB"), "whatever"));
    EXPECT_TRUE(doc.ReloadIfUnmodified());
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"two"}));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsReloading());
    EXPECT_TRUE(prompt.asked.empty());

    fs::remove(path);
    EXPECT_FALSE(doc.ReloadIfUnmodified());
}

TEST_F(FileLifeCycleTest, SaveIfModifiedSkipsNewAndUnmodifiedDocuments)
{
    const std::string path = WriteOutline("b.otl", {{0, "one"}});
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SaveIfModified();
    EXPECT_FALSE(fs::exists(PathOf("b(0001).backup.OTL")));
    doc.SetItemText(0, "two", nullptr);
    DocState::NewUntitled(doc) = true;
    doc.SaveIfModified();
    EXPECT_TRUE(doc.IsModified());
    DocState::NewUntitled(doc) = false;
    doc.SaveIfModified();
    EXPECT_FALSE(doc.IsModified());
    COutlinerDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    EXPECT_EQ(Texts(reread), (std::vector<std::string>{"two"}));
}

// ---- partner file and sync flags ----

TEST_F(FileLifeCycleTest, TheFirstChangeOffersThePartnerSync)
{
    const std::string path = WriteOutline("b.otl", {{0, "one"}});
    const std::string partnerPath = WriteOutline("partner.otl", {{0, "p"}});
    app.config.outlines.AddOutline(path, true, false);
    COutlineEntry& entry = app.config.outlines[0];
    entry.syncWithFile = true;
    entry.syncFileName = partnerPath;
    entry.deleteRequest = true;

    DocWithViews w;
    CFakeChildFrame frame;
    w.grid.frame = &frame;
    ASSERT_TRUE(w.doc.OnOpenDocument(path));
    EXPECT_TRUE(w.doc.IsSyncEnabled());
    EXPECT_TRUE(w.doc.IsPartnerSync());
    EXPECT_TRUE(w.doc.IsDeleteFromHandheld());
    EXPECT_TRUE(partner.calls.empty()) << "not an automatic partner";

    // Never synchronised since opening: 452, No as the default; No is not remembered.
    w.doc.SetItemText(0, "x", nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 452u);
    EXPECT_EQ(prompt.asked[0].style.defaultButton, 1);
    w.doc.SetModifiedFlag(false);
    prompt.answers = {PromptAnswer::yes};
    w.doc.SetModifiedFlag(true);
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{Cmd::syncWithPartnerFile}));

    // Synchronised: asked again only after the partner file changed (451).
    w.doc.RememberPartnerTime(partnerPath);
    w.doc.SetModifiedFlag(false);
    w.doc.SetModifiedFlag(true);
    EXPECT_EQ(prompt.asked.size(), 2u);
    std::timespec seen{};
    ASSERT_TRUE(GetFileModificationTime(partnerPath, seen));
    std::timespec times[2] = {seen, seen};
    times[1].tv_nsec = (seen.tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, partnerPath.c_str(), times, 0), 0);
    w.doc.SetModifiedFlag(false);
    w.doc.SetModifiedFlag(true);
    ASSERT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[2].messageId, 451u);

    // A change of user without this outline clears the flags.
    app.withConfig = false;
    w.doc.OnUserChanged();
    EXPECT_FALSE(w.doc.IsSyncEnabled());
    EXPECT_FALSE(w.doc.IsPartnerSync());
    EXPECT_FALSE(w.doc.IsDeleteFromHandheld());
}

TEST_F(FileLifeCycleTest, AnAutomaticPartnerIsSynchronisedBeforeReading)
{
    const std::string path = WriteOutline("b.otl", {{0, "one"}});
    app.config.outlines.AddOutline(path, false, false);
    app.config.outlines[0].syncWithFile = true;
    app.config.outlines[0].syncFileAuto = true;
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(partner.calls, (std::vector<bool>{false}));

    DocState::FileSyncRunning(doc) = true;
    COutlinerDoc nested;
    DocState::FileSyncRunning(nested) = true;
    ASSERT_TRUE(nested.OnOpenDocument(path));
    EXPECT_EQ(partner.calls.size(), 1u) << "not while a partner sync runs";
}

TEST_F(FileLifeCycleTest, AFileTimeSetInWholeSecondsComparesInWholeSeconds)
{
    const std::string path = WriteOutline("b.otl", {{0, "one"}});
    std::timespec seen{};
    ASSERT_TRUE(GetFileModificationTime(path, seen));
    COutlinerDoc doc;
    doc.SetPathName(path, false);
    DocState::FileTime(doc) = seen.tv_sec;
    EXPECT_FALSE(doc.CheckFileChangedOnDisk());
    EXPECT_TRUE(prompt.asked.empty());
    DocState::FileTime(doc) = seen.tv_sec - 1;
    EXPECT_FALSE(doc.CheckFileChangedOnDisk());
    EXPECT_EQ(prompt.asked.size(), 1u);
}

TEST_F(FileLifeCycleTest, SavedOutlinesAndTheirBackupsGetTheUsualModes)
{
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        CUmaskScope scope(mask);
        const int usual = 0666 & ~static_cast<int>(mask);
        const std::string path = PathOf(mask == 022 ? "open.otl" : "closed.otl");
        CCheckedDoc doc;
        FillDoc(doc, {{0, "a"}});
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(ModeOf(path), usual);
        // A rewrite keeps what the user set; the backup of a failed check has the mode of the file it
        // copies (no more open than the outline itself, whatever the umask).
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        doc.failCheck = true;
        doc.SetItemText(0, "b", nullptr);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(ModeOf(path), 0640);
        const std::string backup = GetNumberedBackupPath(path, 1);
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_EQ(ModeOf(backup), 0640);
    }
}

TEST_F(FileLifeCycleTest, ReadOnlyOutlinesAreKeptAndLinkedOnesWrittenThrough)
{
    const std::string path = WriteOutline("kept.otl", {{0, "old"}});
    const std::string before = ReadAll(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    COutlinerDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetItemText(0, "new", nullptr);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(ReadAll(path), before);
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_NE(prompt.asked.back().text.find(path), std::string::npos);
    EXPECT_TRUE(doc.IsModified());

    // Saved through a link: the linked file changes, the link stays a link.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string link = PathOf("link.otl");
    ASSERT_EQ(::symlink("kept.otl", link.c_str()), 0);
    COutlinerDoc linked;
    ASSERT_TRUE(linked.OnOpenDocument(link));
    linked.SetItemText(0, "through the link", nullptr);
    ASSERT_TRUE(linked.OnSaveDocument(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadAll(path).find("through the link"), std::string::npos);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"kept.otl", "link.otl"}));
}
