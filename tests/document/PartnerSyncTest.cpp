// Partner-file synchronisation end to end: real outline files and handheld databases in a private
// temporary folder, merged by the real libtarviksync.so as the document loads it. Changes on both sides,
// the numbered write-back that replaces a handheld partner, a failed write-back that leaves the partner
// as it was, the refusals before any merge, the library missing, and the handheld synchronisation switch.

#include "DocTestDoubles.h"
#include "File.h"
#include "OleDate.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "PartnerSync.h"
#include "PdbExporter.h"
#include "PdbImporter.h"
#include "RegistryStore.h"
#include "support/DocTestAccess.h"
#include "SyncLibrary.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kLibraryPath = TARVIK_BUILD_DIR "/sync/libtarviksync.so";

class CSyncTestApp : public CFakeApp {
public:
    CTarvikUserConfig* GetUserConfig() override { return &config; }
    COutlineInfo& GetOutlineInfo() override { return info; }
    bool IsDesktopUser() override { return true; }
    const CTarvikUser* GetCurrentUser() override { return &user; }

    CTarvikUserConfig config;
    COutlineInfo info;
    CTarvikUser user{"Me", false};
};

class CRecordingFrame : public IMainFrame {
public:
    void SetMessageText(unsigned stringId) override { texts.push_back("#" + std::to_string(stringId)); }
    void SetMessageText(const std::string& text) override { texts.push_back(text); }
    bool Has(const std::string& start) const
    {
        for (const std::string& text : texts)
            if (text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> texts;
};

class CRecordingOpener : public IDesktopOpener {
public:
    bool OpenFile(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

std::vector<std::string> OutlineTexts(const COutline& outline)
{
    std::vector<std::string> texts;
    for (int i = 0; i < outline.GetItemCount(); ++i)
        texts.push_back(outline.GetItem(i)->GetText());
    return texts;
}

std::vector<std::string> FileTexts(const std::string& path)
{
    COutline outline;
    std::string error;
    EXPECT_TRUE(LoadOutlineFile(outline, path, &error)) << error;
    return OutlineTexts(outline);
}

std::vector<std::string> DatabaseTexts(const std::string& path)
{
    COutline outline;
    CPdbImporter importer(&outline);
    EXPECT_EQ(importer.ImportFile(path), CPdbImporter::importOk) << path;
    return OutlineTexts(outline);
}

// Changes the text of an item of an outline file as another program would (written under a short name
// first, so that any file name will do).
void ChangeFileItem(const std::string& path, int index, const std::string& text)
{
    COutline outline;
    ASSERT_TRUE(LoadOutlineFile(outline, path));
    outline.GetItem(index)->SetText(text);
    const std::string written = (fs::path(path).parent_path() / "changed.otl").string();
    ASSERT_TRUE(SaveOutlineFile(outline, written));
    fs::rename(written, path);
}

// The same in a handheld database, written back over itself as the handheld would keep it.
void ChangeDatabaseItem(const std::string& path, int index, const std::string& text)
{
    COutline outline;
    CPdbImporter importer(&outline);
    ASSERT_EQ(importer.ImportFile(path), CPdbImporter::importOk);
    outline.GetItem(index)->SetText(text);
    CPdbExporter exporter(&outline);
    ASSERT_EQ(exporter.ExportFile(path, &importer.GetPrcFile()), CPdbExporter::exportOk);
}

class PartnerSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kLibraryPath)) << "libtarviksync.so has not been built";
        char pattern[] = "/tmp/tarvik-partner-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv(CSyncLibrary::environmentVariable, kLibraryPath.c_str(), 1);
        InstallDocumentPartnerSync();
        SetMainFrame(&frame);
        SetDesktopOpener(&opener);
        app.user.SetDataFolder(folder);
        app.config.SetFilePath(PathOf("config.dat"));
    }
    void TearDown() override
    {
        SetDesktopOpener(nullptr);
        SetMainFrame(nullptr);
        SetPartnerSync(nullptr);
        unsetenv(CSyncLibrary::environmentVariable);
        if (!folder.empty()) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    }
    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    // Plan.otl with three items, open in doc, on the outline list with the partner.
    void OpenPlan(const std::string& partner)
    {
        planPath = PathOf("Plan.otl");
        FillDoc(doc, {{0, "Alpha"}, {1, "Beta"}, {0, "Gamma"}});
        const int index = app.config.outlines.AddOutline(planPath, false, false);
        COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(index)];
        entry.syncWithFile = true;
        entry.syncFileName = partner;
        ASSERT_TRUE(doc.OnSaveDocument(planPath));
        app.openDocuments.push_back(&doc);
    }
    // A handheld database of the same three items beside it.
    std::string WriteDatabase(const std::string& name)
    {
        COutline outline;
        EXPECT_TRUE(LoadOutlineFile(outline, planPath));
        const std::string path = PathOf(name);
        CPdbExporter exporter(&outline);
        EXPECT_EQ(exporter.ExportFile(path, nullptr), CPdbExporter::exportOk);
        return path;
    }
    COutlineEntry& PlanEntry() { return app.config.outlines[static_cast<std::size_t>(app.config.outlines.FindByPath(planPath))]; }

    std::string folder;
    std::string planPath;
    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CSyncTestApp app;
    CScriptedPrompt prompt;
    CFakeClipboard clipboard;
    CServicesScope services{&app, &prompt, &clipboard};
    CRecordingFrame frame;
    CRecordingOpener opener;
    CFixedClockScope clock{COleDateTime(2024, 3, 5, 10, 30, 0)};
    COutlinerDoc doc;
};

}  // namespace

TEST_F(PartnerSyncTest, MergesChangesOfBothSidesWithAnOutlineFilePartner)
{
    const std::string partner = PathOf("Partner.otl");
    OpenPlan(partner);
    fs::copy_file(planPath, partner);
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);

    // The document is edited (unsaved) and the partner changed on disk: the sync saves, merges, reloads.
    ASSERT_TRUE(doc.SetItemText(0, "Alpha changed here", nullptr));
    ChangeFileItem(partner, 2, "Gamma changed there");
    frame.texts.clear();
    EXPECT_EQ(GetPartnerSync().SyncWithPartnerFile(doc, true), 0);

    const std::vector<std::string> merged{"Alpha changed here", "Beta", "Gamma changed there"};
    EXPECT_EQ(Texts(doc), merged);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(FileTexts(planPath), merged);
    EXPECT_EQ(FileTexts(partner), merged);
    EXPECT_EQ(frame.texts.front(), "#446");
    EXPECT_EQ(frame.texts.back(), "Successfully synced with outline file '" + partner + "'");
    EXPECT_EQ(PlanEntry().lastSync.GetValue(), COleDateTime(2024, 3, 5, 10, 30, 0).GetValue());
    EXPECT_NE(ReadAll(app.config.GetFilePath()).find("last-sync=\"05 Mar 2024 10:30"), std::string::npos);
    EXPECT_NE(doc.GetPartnerTime(), 0);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PartnerSyncTest, AHandheldPartnerIsWrittenBackUnderTheNextNumberAndReplaced)
{
    // Lower case ".pdb" is a handheld database too; the first write-back name is taken.
    const std::string partner = PathOf("Palm.pdb");
    setenv("TMPDIR", PathOf("tmp").c_str(), 1);
    fs::create_directory(PathOf("tmp"));
    OpenPlan(partner);
    WriteDatabase("Palm.pdb");
    const std::string taken = PathOf("Palm(0001).import.PDB");
    WriteFileAtomically(taken, "taken");
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);
    ASSERT_EQ(DatabaseTexts(partner), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    ASSERT_TRUE(doc.SetItemText(1, "Beta changed here", nullptr));
    ChangeDatabaseItem(partner, 2, "Gamma changed on the handheld");
    frame.texts.clear();
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);
    unsetenv("TMPDIR");

    const std::vector<std::string> merged{"Alpha", "Beta changed here", "Gamma changed on the handheld"};
    EXPECT_EQ(Texts(doc), merged);
    EXPECT_EQ(FileTexts(planPath), merged);
    EXPECT_EQ(DatabaseTexts(partner), merged);
    EXPECT_EQ(frame.texts, (std::vector<std::string>{"#445", "#446", "#447", "#448",
                                                     "Successfully synced with outline file '" + partner + "'"}));
    // The write-back went to the free number and was renamed over the partner; the taken name is as it was,
    // and the temporary outline went with its private folder.
    EXPECT_EQ(ReadAll(taken), "taken");
    EXPECT_FALSE(fs::exists(PathOf("Palm(0002).import.PDB")));
    EXPECT_TRUE(fs::is_empty(PathOf("tmp")));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PartnerSyncTest, AFailedWriteBackLeavesTheHandheldPartnerAsItWas)
{
    // The numbered write-back name is too long for the file system, so no write-back file can be made.
    const std::string partner = PathOf(std::string(240, 'p') + ".PDB");
    OpenPlan(partner);
    WriteDatabase(fs::path(partner).filename().string());
    ChangeDatabaseItem(partner, 0, "Alpha changed on the handheld");
    const std::string before = ReadAll(partner);
    struct stat st {};
    ASSERT_EQ(::stat(partner.c_str(), &st), 0);

    ASSERT_TRUE(doc.SetItemText(2, "Gamma changed here", nullptr));
    EXPECT_EQ(doc.SyncWithPartnerFile(true), COutlinerDoc::syncFailed);

    EXPECT_EQ(ReadAll(partner), before);
    struct stat after {};
    ASSERT_EQ(::stat(partner.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(doc.GetPartnerTime(), 0);
    EXPECT_EQ(PlanEntry().lastSync.GetValue(), 0.0);
    EXPECT_TRUE(frame.Has("Unable to export outline <" + partner + "> back to a pdb file format."));
    EXPECT_FALSE(frame.Has("Successfully synced"));
    // The merge did rewrite the outline file: the document shows what is on disk.
    EXPECT_EQ(Texts(doc), FileTexts(planPath));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(PartnerSyncTest, AnotherExistingPartnerOfAHigherGenerationIsMergedNotCopied)
{
    // Plan is synced with N5.otl and not saved since; PX.otl is another outline, synced elsewhere many
    // times, that the user now picks as the partner.
    const std::string n5 = PathOf("N5.otl");
    OpenPlan(n5);
    fs::copy_file(planPath, n5);
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);
    ASSERT_FALSE(doc.GetOutline().syncModified);
    const std::string px = PathOf("PX.otl");
    {
        COutline other;
        for (std::uint32_t id : {101u, 102u})
            other.GetItem(other.InsertNewItem(-1, id))->SetText(id == 101 ? "Other one" : "Other two");
        other.SetSyncedState();
        other.syncGeneration = 50;
        ASSERT_TRUE(SaveOutlineFile(other, px));
    }

    PlanEntry().syncFileName = px;
    doc.TakeNewPartner();
    EXPECT_FALSE(doc.IsModified());
    frame.texts.clear();
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);

    // Nothing of either outline is lost, and each file holds both.
    auto sorted = [](std::vector<std::string> texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const std::vector<std::string> all{"Alpha", "Beta", "Gamma", "Other one", "Other two"};
    EXPECT_EQ(sorted(Texts(doc)), all);
    EXPECT_EQ(sorted(FileTexts(planPath)), all);
    EXPECT_EQ(sorted(FileTexts(px)), all);
    EXPECT_EQ(FileTexts(n5), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PartnerSyncTest, AnOpenModifiedPartnerOutlineIsSavedFirstAndReloadedAfter)
{
    const std::string partner = PathOf("Partner.otl");
    OpenPlan(partner);
    fs::copy_file(planPath, partner);
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);

    app.config.outlines.AddOutline(partner, false, false);
    COutlinerDoc partnerDoc;
    ASSERT_TRUE(partnerDoc.OnOpenDocument(partner));
    app.openDocuments.push_back(&partnerDoc);
    ASSERT_TRUE(partnerDoc.SetItemText(1, "Beta changed in the partner", nullptr));
    ASSERT_TRUE(doc.SetItemText(0, "Alpha changed here", nullptr));

    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);
    const std::vector<std::string> merged{"Alpha changed here", "Beta changed in the partner", "Gamma"};
    EXPECT_EQ(Texts(doc), merged);
    EXPECT_EQ(Texts(partnerDoc), merged);
    EXPECT_FALSE(partnerDoc.IsModified());
    EXPECT_EQ(FileTexts(partner), merged);
}

TEST_F(PartnerSyncTest, RefusalsBeforeAnyMergeLeaveBothFilesAlone)
{
    const std::string partner = PathOf("Partner.otl");
    OpenPlan(partner);
    const std::string planBytes = ReadAll(planPath);
    fs::create_symlink(planPath, PathOf("Link.otl"));
    WriteFileAtomically(PathOf("Junk.PDB"), "not a database");
    // Another application's outline database can be read, but never be written back.
    std::string foreign = ReadAll(WriteDatabase("Foreign.PDB"));
    foreign.replace(60, 8, "OutlTFst");
    WriteFileAtomically(PathOf("Foreign.PDB"), foreign);
    {
        COutline readable;
        CPdbImporter importer(&readable);
        ASSERT_EQ(importer.ImportFile(PathOf("Foreign.PDB")), CPdbImporter::importOk);
    }

    struct Case {
        std::string partner;
        std::int32_t result;
        std::string status;     // start of the status text, or empty
        unsigned prompt;        // message box, or 0
    };
    const Case cases[] = {
        {planPath, COutlinerDoc::syncSamePath, "Cannot configure synchronization with same outline file", 0},
        {PathOf("Link.otl"), COutlinerDoc::syncSamePath, "Cannot configure synchronization with same outline file", 0},
        {partner, COutlinerDoc::syncFileMissing, "Sync with file failed. Could not access outline '" + partner + "'", 0},
        {PathOf("Junk.PDB"), COutlinerDoc::syncFailed, "", 435},
        {PathOf("Foreign.PDB"), COutlinerDoc::syncFailed, "", 435},
    };
    for (const Case& c : cases) {
        PlanEntry().syncFileName = c.partner;
        frame.texts.clear();
        prompt.asked.clear();
        EXPECT_EQ(doc.SyncWithPartnerFile(true), c.result) << c.partner;
        if (!c.status.empty()) {
            EXPECT_TRUE(frame.Has(c.status)) << c.partner;
        }
        ASSERT_EQ(prompt.asked.size(), c.prompt == 0 ? 0u : 1u) << c.partner;
        if (c.prompt != 0) {
            EXPECT_EQ(prompt.asked[0].messageId, c.prompt);
        }
        EXPECT_EQ(ReadAll(planPath), planBytes);
        EXPECT_FALSE(doc.IsFileSyncRunning());
    }
    EXPECT_EQ(ReadAll(PathOf("Junk.PDB")), "not a database");
    EXPECT_EQ(ReadAll(PathOf("Foreign.PDB")), foreign);

    // A second request while one runs does nothing; an outline off the list has nothing to sync with.
    DocState::FileSyncRunning(doc) = true;
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);
    DocState::FileSyncRunning(doc) = false;
    app.config.outlines.RemoveAt(app.config.outlines.FindByPath(planPath));
    EXPECT_EQ(doc.SyncWithPartnerFile(true), COutlinerDoc::syncFailed);
}

TEST_F(PartnerSyncTest, AMergeFailureOffersTheLog)
{
    const std::string partner = PathOf("Partner.otl");
    OpenPlan(partner);
    WriteFileAtomically(partner, "<not-an-outline/>");
    prompt.answers.push_back(PromptAnswer::yes);
    const std::int32_t result = doc.SyncWithPartnerFile(true);
    EXPECT_LT(result, 0);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 433u);
    EXPECT_EQ(prompt.asked[0].text,
              "Synchronization of outline file '" + planPath + "' failed. Would you like to view the sync log?");
    EXPECT_EQ(opener.opened, std::vector<std::string>{PathOf("SyncDiagLog.txt")});
    EXPECT_TRUE(frame.Has("Sync with file '" + planPath + "' failed. Error code (0x"));
    EXPECT_EQ(ReadAll(partner), "<not-an-outline/>");
    EXPECT_EQ(PlanEntry().lastSync.GetValue(), 0.0);
}

TEST_F(PartnerSyncTest, APartnerTheLibraryCannotWriteIsAFailure)
{
    // The library writes the partner through a numbered file beside it, whose name is too long here: it
    // fails after it has rewritten the outline file.
    const std::string partner = PathOf(std::string(245, 'q') + ".otl");
    OpenPlan(PathOf("Partner.otl"));
    fs::copy_file(planPath, PathOf("Partner.otl"));
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);
    fs::rename(PathOf("Partner.otl"), partner);
    PlanEntry().syncFileName = partner;
    PlanEntry().lastSync = COleDateTime(0.0);
    DocState::PartnerTime(doc) = 0;
    frame.texts.clear();
    ChangeFileItem(partner, 1, "Beta changed there");
    const std::string before = ReadAll(partner);
    ASSERT_TRUE(doc.SetItemText(0, "Alpha changed here", nullptr));

    const std::int32_t result = doc.SyncWithPartnerFile(true);
    EXPECT_LT(result, 0);
    EXPECT_EQ(ReadAll(partner), before);
    EXPECT_EQ(doc.GetPartnerTime(), 0);
    EXPECT_EQ(PlanEntry().lastSync.GetValue(), 0.0);
    EXPECT_FALSE(frame.Has("Successfully synced"));
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().messageId, 433u);
    EXPECT_NE(ReadAll(PathOf("SyncDiagLog.txt")).find("Error updating remote outline with changes."), std::string::npos);
    // The document shows the rewritten file.
    EXPECT_EQ(Texts(doc), FileTexts(planPath));
    EXPECT_EQ(Texts(doc)[1], "Beta changed there");
}

TEST_F(PartnerSyncTest, AMissingLibraryOrExportShowsOnlyTheLoadMessage)
{
    const std::string partner = PathOf("Partner.otl");
    OpenPlan(partner);
    fs::copy_file(planPath, partner);

    setenv(CSyncLibrary::environmentVariable, PathOf("nowhere/libtarviksync.so").c_str(), 1);
    EXPECT_EQ(doc.SyncWithPartnerFile(true), COutlinerDoc::syncLibraryMissing);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Dll libtarviksync.so was not found. Please try reinstalling the product.");

    // A library without the entries: one the process has loaded anyway.
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (libm == nullptr)
        libm = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(libm, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(libm, RTLD_DI_LINKMAP, &map), 0);
    setenv(CSyncLibrary::environmentVariable, map->l_name, 1);
    prompt.asked.clear();
    EXPECT_EQ(doc.SyncWithPartnerFile(true), COutlinerDoc::syncLibraryMissing);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "Function SetLogging was not found in " + fs::path(map->l_name).filename().string() + ".");
    dlclose(libm);

    EXPECT_EQ(ReadAll(partner), ReadAll(planPath));
    EXPECT_EQ(PlanEntry().lastSync.GetValue(), 0.0);

    // Found again, the library does its work.
    setenv(CSyncLibrary::environmentVariable, kLibraryPath.c_str(), 1);
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);
}

TEST_F(PartnerSyncTest, TheHandheldSwitchRecordsTheChoiceAndTellsTheHotSyncSide)
{
    COutlinerDoc fresh;
    DocState::NewUntitled(fresh) = true;
    fresh.ToggleSync();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 146u);
    EXPECT_TRUE(app.notices.empty());
    prompt.asked.clear();

    OpenPlan(PathOf("Partner.otl"));
    ASSERT_TRUE(PlanEntry().noSync);
    DocState::Sync(doc) = false;
    PlanEntry().deleteRequest = true;
    doc.ToggleSync();
    EXPECT_FALSE(PlanEntry().noSync);
    EXPECT_FALSE(PlanEntry().deleteRequest);
    EXPECT_TRUE(doc.IsSyncEnabled());
    EXPECT_EQ(app.notices.back(), std::make_pair(1, planPath));
    EXPECT_EQ(app.registered.back().first, planPath);
    EXPECT_NE(ReadAll(app.config.GetFilePath()).find("sync=\"1\""), std::string::npos);

    // Off, and the outline to be deleted from the handheld.
    prompt.answers.push_back(PromptAnswer::yes);
    doc.ToggleSync();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "This outline will no longer be synchronized with user Me.  Do you want the outline "
                                    "deleted from the handheld during the next synchronization?");
    EXPECT_TRUE(PlanEntry().noSync);
    EXPECT_TRUE(PlanEntry().deleteRequest);
    EXPECT_FALSE(doc.IsSyncEnabled());
    EXPECT_TRUE(doc.IsDeleteFromHandheld());
    EXPECT_EQ(app.notices.back(), std::make_pair(3, planPath));

    // On and off again, keeping the outline on the handheld: no delete notice.
    doc.ToggleSync();
    const std::size_t notices = app.notices.size();
    doc.ToggleSync();
    EXPECT_EQ(app.notices.size(), notices);
    EXPECT_FALSE(PlanEntry().deleteRequest);
}

TEST_F(PartnerSyncTest, SyncsThroughSymbolicLinksOnBothSidesAndKeepsThem)
{
    // work/Plan.otl and work/L.otl are links to real/Plan.otl and real/LT.otl; the outline is open
    // through its link, and its partner is the other link.
    fs::create_directory(PathOf("real"));
    fs::create_directory(PathOf("work"));
    const std::string realPlan = PathOf("real/Plan.otl");
    const std::string realPartner = PathOf("real/LT.otl");
    const std::string linkedPlan = PathOf("work/Plan.otl");
    const std::string partner = PathOf("work/L.otl");
    {
        COutlinerDoc writer;
        FillDoc(writer, {{0, "Alpha"}, {1, "Beta"}, {0, "Gamma"}});
        ASSERT_TRUE(writer.OnSaveDocument(realPlan));
    }
    fs::copy_file(realPlan, realPartner);
    fs::create_symlink("../real/Plan.otl", linkedPlan);
    fs::create_symlink(realPartner, partner);
    planPath = linkedPlan;
    app.config.outlines.AddOutline(linkedPlan, false, false);
    PlanEntry().syncWithFile = true;
    PlanEntry().syncFileName = partner;
    ASSERT_TRUE(doc.OnOpenDocument(linkedPlan));
    app.openDocuments.push_back(&doc);
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);

    ASSERT_TRUE(doc.SetItemText(0, "Alpha changed here", nullptr));
    ChangeFileItem(realPartner, 2, "Gamma changed there");
    frame.texts.clear();
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);

    const std::vector<std::string> merged{"Alpha changed here", "Beta", "Gamma changed there"};
    EXPECT_TRUE(fs::is_symlink(linkedPlan));
    EXPECT_TRUE(fs::is_symlink(partner));
    EXPECT_EQ(FileTexts(realPlan), merged);
    EXPECT_EQ(FileTexts(realPartner), merged);
    EXPECT_EQ(Texts(doc), merged);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), linkedPlan);
    EXPECT_EQ(frame.texts.back(), "Successfully synced with outline file '" + partner + "'");
    // The document knows the file as the sync left it: nothing changed on disk behind its back.
    EXPECT_FALSE(doc.CheckFileChangedOnDisk());
    EXPECT_TRUE(prompt.asked.empty());

    // A handheld partner through a link is replaced where the link leads.
    const std::string realDatabase = PathOf("real/Palm.PDB");
    const std::string database = PathOf("work/Palm.PDB");
    {
        COutline outline;
        ASSERT_TRUE(LoadOutlineFile(outline, realPlan));
        CPdbExporter exporter(&outline);
        ASSERT_EQ(exporter.ExportFile(realDatabase, nullptr), CPdbExporter::exportOk);
    }
    fs::create_symlink(realDatabase, database);
    PlanEntry().syncFileName = database;
    ASSERT_EQ(doc.SyncWithPartnerFile(true), 0);
    ChangeDatabaseItem(realDatabase, 1, "Beta changed on the handheld");
    ASSERT_TRUE(doc.SetItemText(2, "Gamma changed here", nullptr));
    EXPECT_EQ(doc.SyncWithPartnerFile(true), 0);
    const std::vector<std::string> mergedWithHandheld{"Alpha changed here", "Beta changed on the handheld",
                                                      "Gamma changed here"};
    EXPECT_TRUE(fs::is_symlink(database));
    EXPECT_EQ(DatabaseTexts(realDatabase), mergedWithHandheld);
    EXPECT_EQ(FileTexts(realPlan), mergedWithHandheld);
    EXPECT_FALSE(fs::exists(PathOf("real/Palm(0001).import.PDB")));
    EXPECT_FALSE(fs::exists(PathOf("work/Palm(0001).import.PDB")));

    // A linked partner that cannot be rewritten (no room for a numbered name beside the file it leads
    // to) is a failure: never "Successfully synced", and the link and its file stay as they were.
    const std::string longTarget = PathOf("real/" + std::string(245, 'q') + ".otl");
    fs::copy_file(realPartner, longTarget);
    ChangeFileItem(longTarget, 1, "Beta changed there");
    fs::remove(partner);
    fs::create_symlink(longTarget, partner);
    PlanEntry().syncFileName = partner;
    const std::string before = ReadAll(longTarget);
    ASSERT_TRUE(doc.SetItemText(0, "Alpha changed again", nullptr));
    frame.texts.clear();
    prompt.answers.push_back(PromptAnswer::no);
    EXPECT_LT(doc.SyncWithPartnerFile(true), 0);
    EXPECT_FALSE(frame.Has("Successfully synced"));
    EXPECT_TRUE(fs::is_symlink(partner));
    EXPECT_EQ(ReadAll(longTarget), before);
    EXPECT_TRUE(fs::is_symlink(linkedPlan));
}
