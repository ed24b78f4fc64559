// The outline properties dialog: what it shows of an outline, the category chosen by its exact name,
// the refusal of the outline's own file as its partner, creating a missing partner file (and the first
// synchronisation with it, through the real synchronisation library) and renaming.

#include "AppSettings.h"
#include "DialogsTestSupport.h"
#include "OutlineDetailsDlg.h"
#include "OutlineItem.h"
#include "OutlineFile.h"
#include "OutlinerDoc.h"
#include "PdbExporter.h"
#include "PdbImporter.h"
#include "Profile.h"
#include "Services.h"
#include "SyncLibrary.h"
#include "support/DocTestAccess.h"
#include "TarvikUserConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

namespace {

// Answers from a queue, one per message, and with ok once the queue is empty. An unexpected
// message thus does not stop a test but still shows up in asked.
class CDetailsPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        asked.push_back(messageId);
        if (answers.empty())
            return PromptAnswer::ok;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<unsigned> asked;
    std::deque<PromptAnswer> answers;
};

class CDetailsApp : public IOutlinerApp {
public:
    bool desktopUser = false;
    CTarvikUserConfig config;
    bool IsDesktopUser() override { return desktopUser; }
    CTarvikUserConfig* GetUserConfig() override { return &config; }
};

// Stands in for the main window: it renames the file on disk for real, can be told to refuse, and
// counts the requests to save the configuration and to refresh the outlines bar.
class CFakeHost : public IOutlineDetailsHost {
public:
    bool renameWorks = true;
    std::vector<std::string> renames;
    int saves = 0;
    int refreshes = 0;
    bool RenameOutline(COutlineEntry& entry, const std::string& newName) override
    {
        // The name is recorded even when the renaming is then refused, so a test can see that the
        // dialog asked.
        renames.push_back(newName);
        if (!renameWorks)
            return false;
        const std::string newPath = std::filesystem::path(entry.path).parent_path().string() + "/" + newName + ".otl";
        // This form of rename throws on failure, so the entry takes the new path only after the
        // file has moved.
        std::filesystem::rename(entry.path, newPath);
        entry.path = newPath;
        return true;
    }
    void SaveUserConfig() override { ++saves; }
    void RefreshOutlinesBar() override { ++refreshes; }
};

// Sets up an open document with a real file behind it in a temporary folder, an application with
// three categories, and the scripted prompt and host. The outline is not yet on the application's
// list; tests that need an entry there call AddEntry.
class OutlineDetailsDlgTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CDetailsPrompt prompt;
    CDetailsApp app;
    CFakeHost host;
    QTemporaryDir folder;
    COutlinerDoc doc;
    std::string path;

    void SetUp() override
    {
        App();
        SetPrompt(&prompt);
        SetOutlinerApp(&app);
        GetAppSettings().Load();
        app.config.SetFilePath(folder.filePath("config.dat").toStdString());
        for (const char* name : {"Unfiled", "Workshop", "Home"})
            app.config.categories.SetName(app.config.categories.GetCount(), name, false);
        doc.OnNewDocument();
        path = folder.filePath("Plans.otl").toStdString();
        // The file has to exist on disk, as tests link to it, rename it or use its path as a
        // folder that cannot be made.
        std::ofstream(path) << "<outline/>\n";
        doc.SetPathName(path, false);
        doc.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the library path would otherwise carry
        // over into later tests.
        unsetenv(CSyncLibrary::environmentVariable);
        SetPrompt(nullptr);
        SetOutlinerApp(nullptr);
    }
    // The dialog's synchronisations load the library the program loads.
    static void UseSyncLibrary()
    {
        const std::string library = TARVIK_BUILD_DIR "/sync/libtarviksync.so";
        // A fatal assertion leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(std::filesystem::exists(library)) << "libtarviksync.so has not been built";
        setenv(CSyncLibrary::environmentVariable, library.c_str(), 1);
    }
    // Returns a reference into the application's list, so it should be fetched anew once entries
    // were added or erased.
    COutlineEntry& AddEntry()
    {
        const int index = app.config.outlines.AddOutline(path, false, true);
        return app.config.outlines[static_cast<std::size_t>(index)];
    }
};

TEST_F(OutlineDetailsDlgTest, ShowsTheOutlineAndAddsItsEntryOnOK)
{
    // "Work" is not among the known categories. The combo has to show it as it is, not settle on
    // the entry that begins with it, or an unchanged OK would move the outline to another
    // category.
    DocState::Outline(doc).outlineCategory = "Work";  // only "Workshop" begins with it
    app.desktopUser = true;
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.nameEdit->text(), "Plans");
    EXPECT_EQ(dialog.pathEdit->text().toStdString(), path);
    EXPECT_EQ(dialog.categoryCombo->currentText(), "Work");
    EXPECT_FALSE(dialog.withHandheld->isEnabled());
    EXPECT_FALSE(dialog.partnerEdit->isEnabled());
    // isHidden looks at the control's own flag and so works although the dialog is not shown.
    // There is no synchronisation time to show yet.
    EXPECT_TRUE(dialog.lastSyncEdit->isHidden());
    EXPECT_FALSE(dialog.modifiedEdit->isHidden());
    dialog.withFile->setChecked(true);
    EXPECT_TRUE(dialog.partnerEdit->isEnabled());
    dialog.withFile->setChecked(false);

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(doc.GetOutline().outlineCategory, "Work");  // an unchanged OK keeps the category
    EXPECT_FALSE(doc.IsModified());
    // The outline was not on the list before, so index 0 shows that OK added it.
    ASSERT_EQ(app.config.outlines.FindByPath(path), 0);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(OutlineDetailsDlgTest, ModifiedAndZoomedTitlesShowTheName)
{
    doc.SetModifiedFlag(true);
    // The item text has a colon of its own and the modified mark follows it, so the name cannot be
    // had by cutting the title at the last colon or by dropping a fixed part.
    doc.GetItemOrNull(0)->SetText("Meeting: notes");
    DocState::Outline(doc).zoomItem = 0;
    doc.UpdateTitle();
    ASSERT_EQ(doc.GetTitle(), "Plans:Meeting: notes*");
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.nameEdit->text(), "Plans");
    DocState::Outline(doc).zoomItem = -1;
}

TEST_F(OutlineDetailsDlgTest, CategoryChosenAndStored)
{
    DocState::Outline(doc).outlineCategory = "Home";
    COutlineDetailsDlg dialog(&doc, &host);
    EXPECT_EQ(dialog.categoryCombo->currentText(), "Home");
    dialog.categoryCombo->setCurrentIndex(dialog.categoryCombo->findText("Workshop"));
    dialog.accept();
    EXPECT_EQ(doc.GetOutline().outlineCategory, "Workshop");
}

// An empty partner path stored would make every later save report a failed synchronisation.
TEST_F(OutlineDetailsDlgTest, RefusesAnEmptyPathOrTheOutlinesOwnFileAsPartner)
{
    COutlineEntry& entry = AddEntry();
    const std::string link = folder.filePath("link.otl").toStdString();
    // The link has another name but leads to the outline's file, so comparing the paths as text
    // would let it through.
    std::filesystem::create_symlink(path, link);
    const std::string dir = folder.path().toStdString();
    // Four ways to reach the outline's own file: as stored, through ".", through ".." and back
    // into the same folder, and through the link. The empty path has a message of its own.
    const std::pair<std::string, unsigned> cases[] = {
        {path, 454u},
        {dir + "/./Plans.otl", 454u},
        {dir + "/../" + std::filesystem::path(dir).filename().string() + "/Plans.otl", 454u},
        {link, 454u},
        {"", 5293u},
    };
    for (const auto& [partner, refusal] : cases) {
        prompt.asked.clear();
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.withFile->setChecked(true);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        // Synchronising now and OK both make the check, which is why each refusal is expected
        // twice. Neither may close the dialog as accepted or store the setting.
        dialog.OnSyncNow();
        dialog.accept();
        EXPECT_EQ(prompt.asked, (std::vector<unsigned>{refusal, refusal})) << partner;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << partner;
        EXPECT_FALSE(entry.syncWithFile) << partner;
    }
}

// A partner created in the dialog was just written from the outline: the outline's first change that
// comes with it asks nothing about synchronising first, whatever partner the outline had before.
TEST_F(OutlineDetailsDlgTest, ANewlyCreatedPartnerAsksNothingMoreThanToCreateIt)
{
    const std::string old = folder.filePath("Old.otl").toStdString();
    std::ofstream(old) << "<outline/>\n";
    COutlineEntry& entry = AddEntry();
    // The second round keeps the document but starts without a known partner time, the state of an
    // outline that was not yet synchronised.
    for (const bool syncedBefore : {true, false}) {
        SCOPED_TRACE(syncedBefore ? "synchronised with the old partner" : "never synchronised");
        entry.syncWithFile = true;
        entry.syncFileName = old;
        // The entry was changed behind the document's back, so the document has to read its
        // settings again before it counts as having a partner.
        doc.RefreshSyncSettings();
        ASSERT_TRUE(doc.IsPartnerSync());
        // The time is taken from the file at the given path. "none" does not exist, which leaves
        // the time at 0.
        doc.RememberPartnerTime(syncedBefore ? old : folder.filePath("none").toStdString());
        ASSERT_EQ(doc.GetPartnerTime() != 0, syncedBefore);
        const std::string partner = folder.filePath(syncedBefore ? "New.otl" : "Newer.otl").toStdString();
        prompt.asked.clear();
        // One answer is enough for the question whether to create the file. Any further question
        // would be answered ok and then show up as a second number in asked.
        prompt.answers = {PromptAnswer::yes};
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{440});
        EXPECT_TRUE(std::filesystem::exists(partner));
        EXPECT_EQ(entry.syncFileName, partner);
        // Nor does the user's next first change.
        doc.SetModifiedFlag(false);
        // The flag was just cleared, so this counts as a first change again. The text differs
        // between the rounds so that each one really changes the item.
        ASSERT_TRUE(doc.SetItemText(0, syncedBefore ? "typed" : "typed again", nullptr));
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{440});
        doc.SetModifiedFlag(false);
    }
}

TEST_F(OutlineDetailsDlgTest, CreatesAMissingPartnerFile)
{
    AddEntry();
    // Neither "new" nor "deeper" exists, so the folders have to be made along with the file.
    const std::string native = folder.filePath("new/deeper/Partner.otl").toStdString();
    const std::string handheld = folder.filePath("Partner.Pdb").toStdString();
    ASSERT_FALSE(doc.IsPartnerSync());
    // In the second round the outline already has the native partner, and creating another one
    // replaces it in the entry.
    for (const std::string& partner : {native, handheld}) {
        prompt.asked.clear();
        prompt.answers = {PromptAnswer::yes};
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.withFile->setChecked(true);
        dialog.syncAuto->setChecked(true);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{440}) << partner;
        EXPECT_TRUE(std::filesystem::exists(partner)) << partner;
        const COutlineEntry& entry = app.config.outlines[0];
        EXPECT_TRUE(entry.syncWithFile);
        EXPECT_TRUE(entry.syncFileAuto);
        EXPECT_EQ(entry.syncFileName, partner);
        // The open outline follows its entry at once (its status pane, its checks of the partner).
        EXPECT_TRUE(doc.IsPartnerSync()) << partner;
    }
    std::ifstream in(native);
    std::string first;
    std::getline(in, first);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;

    // "No" creates nothing; a folder that cannot be made is reported.
    const std::string declined = folder.filePath("Declined.otl").toStdString();
    // Plans.otl is a file, so no folder can be made below it and creating the partner fails after
    // the user agreed.
    const std::string blocked = folder.filePath("Plans.otl/sub/P.otl").toStdString();  // under a file
    prompt.asked.clear();
    prompt.answers = {PromptAnswer::no, PromptAnswer::yes};
    for (const std::string& partner : {declined, blocked}) {
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.withFile->setChecked(true);
        dialog.accept();
        EXPECT_FALSE(std::filesystem::exists(partner));
    }
    // The declined partner gives the question alone. The blocked one gives the question and then
    // the failure message: 440, then 440 and 442.
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{440, 440, 442}));

    // Unticking the file option on OK has to reach the open document as well, which followed the
    // partner from the rounds above.
    COutlineDetailsDlg unticked(&doc, &host);
    unticked.withFile->setChecked(false);
    unticked.accept();
    EXPECT_FALSE(doc.IsPartnerSync());
}

// One item of an outline file or handheld database as the synchronisation sees it.
struct CSyncedItem {
    std::uint32_t id;
    std::uint32_t level;
    std::string text;
    // Compares id, level and text, so two files match only if their items are the same ones and
    // not merely alike in wording.
    bool operator==(const CSyncedItem&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print items in failure
// messages, where it would otherwise show raw bytes.
void PrintTo(const CSyncedItem& item, std::ostream* out)
{
    *out << item.id << "/" << item.level << " " << item.text;
}

// Needs at least one character before the extension and matches lower case only, which suits the
// names used with it here.
bool IsHandheldPath(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".pdb") == 0;
}

// Reads the outline file or the handheld database into outline (the importer kept for a write-back).
void ReadPartner(const std::string& path, COutline& outline, std::unique_ptr<CPdbImporter>* importer = nullptr)
{
    if (IsHandheldPath(path)) {
        // The importer works on a pointer to the outline, so a caller that keeps the importer has
        // to keep the outline as well.
        auto reader = std::make_unique<CPdbImporter>(&outline);
        EXPECT_EQ(reader->ImportFile(path), CPdbImporter::importOk) << path;
        if (importer != nullptr)
            *importer = std::move(reader);
    } else {
        std::string error;
        EXPECT_TRUE(LoadOutlineFile(outline, path, &error)) << error;
    }
}

// Reads the file from disk into an outline of its own, so the result shows what was saved and not
// what an open document holds.
std::vector<CSyncedItem> SyncedItems(const std::string& path)
{
    COutline outline;
    ReadPartner(path, outline);
    std::vector<CSyncedItem> items;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const COutlineItem& item = *outline.GetItem(i);
        items.push_back({item.GetId(), item.GetLevel(), item.GetText()});
    }
    return items;
}

// Changes an item's text and the outline's category in the partner as another copy of the program, or the
// handheld, would.
void EditPartner(const std::string& path, int index, const std::string& text, const std::string& category)
{
    COutline outline;
    std::unique_ptr<CPdbImporter> importer;
    // Declared after the outline it points to, so it is destroyed first. It is set only for a
    // handheld database, which later decides how the file is written back.
    ReadPartner(path, outline, &importer);
    ASSERT_LT(index, outline.GetItemCount());
    outline.GetItem(index)->SetText(text);
    outline.SetOutlineCategory(category);
    if (importer != nullptr) {
        CPdbExporter exporter(&outline);
        // The exporter is given the database as it was read, so the edit is written on top of the
        // existing file and not as a fresh export.
        ASSERT_EQ(exporter.ExportFile(path, &importer->GetPrcFile()), CPdbExporter::exportOk);
    } else {
        ASSERT_TRUE(SaveOutlineFile(outline, path));
    }
}

// Creating the partner has to leave both files with the same items in the same synchronised state.
// Otherwise the first synchronisation would take the items on each side for new ones and double
// them.
TEST_F(OutlineDetailsDlgTest, FirstSyncWithACreatedPartnerMergesEditsInsteadOfDoublingItems)
{
    ASSERT_NO_FATAL_FAILURE(UseSyncLibrary());
    for (const char* name : {"Partner.otl", "Partner.pdb"}) {
        SCOPED_TRACE(name);
        // A saved outline of four items, all made since it last synchronised (it never did).
        COutlinerDoc outline;
        outline.OnNewDocument();
        outline.SetItemText(0, "Alpha", nullptr);
        // Position, text and level: the outline becomes Alpha, Beta below it, Gamma, and Delta
        // below that, which gives the levels 0, 1, 0, 1 checked at the end.
        outline.InsertNewItem(1, "Beta", 1);
        outline.InsertNewItem(2, "Gamma", 0);
        outline.InsertNewItem(3, "Delta", 1);
        // The partner's name is part of this one, so the two rounds use separate outline files.
        const std::string own = folder.filePath(QString("Outline for ") + name).toStdString() + ".otl";
        ASSERT_TRUE(outline.OnSaveDocument(own));
        const int index = app.config.outlines.AddOutline(own, false, true);
        ASSERT_GE(index, 0);

        // Created as a copy: the outline takes the state the copy has, and is saved with it at once.
        const std::string partner = folder.filePath(name).toStdString();
        prompt.asked.clear();
        prompt.answers = {PromptAnswer::yes};
        {
            COutlineDetailsDlg dialog(&outline, &host);
            dialog.withFile->setChecked(true);
            dialog.partnerEdit->setText(QString::fromStdString(partner));
            dialog.accept();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{440});
        EXPECT_FALSE(outline.IsModified());
        // Equal ids matter as much as equal texts, since the later merge has to recognise each
        // item on both sides.
        EXPECT_EQ(SyncedItems(partner), SyncedItems(own));

        // Beta and the outline's category edited in the partner, Gamma in the outline (unsaved); then "Sync
        // with file now".
        EditPartner(partner, 1, "Beta edited there", "Workshop");
        ASSERT_TRUE(outline.SetItemText(2, "Gamma edited here", nullptr));
        prompt.asked.clear();
        {
            COutlineDetailsDlg dialog(&outline, &host);
            dialog.OnSyncNow();
        }
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{});  // no failure, no log offered

        const std::vector<CSyncedItem> merged = SyncedItems(own);
        // Four items mean that the edits met in the existing ones. Items taken for new on both
        // sides would give a longer list.
        ASSERT_EQ(merged.size(), 4u);
        const std::vector<std::string> texts = {"Alpha", "Beta edited there", "Gamma edited here", "Delta"};
        const std::vector<std::uint32_t> levels = {0, 1, 0, 1};
        for (std::size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].text, texts[i]) << i;
            EXPECT_EQ(merged[i].level, levels[i]) << i;
        }
        EXPECT_EQ(SyncedItems(partner), merged);
        // The document held an unsaved edit when the synchronisation started. Afterwards it has to
        // show the merged result, including the item and category changed in the partner.
        ASSERT_EQ(outline.GetItemCount(), 4);  // reloaded
        EXPECT_EQ(outline.GetItem(1)->GetText(), "Beta edited there");
        EXPECT_EQ(outline.GetOutline().outlineCategory, "Workshop");
        // Takes the entry off the list again, so the second format starts from the same list as
        // the first.
        app.config.outlines.erase(app.config.outlines.begin() + index);
    }
}

TEST_F(OutlineDetailsDlgTest, TheItemCountFollowsASyncWithFileNow)
{
    ASSERT_NO_FATAL_FAILURE(UseSyncLibrary());
    COutlinerDoc outline;
    outline.OnNewDocument();
    outline.SetItemText(0, "Alpha", nullptr);
    outline.InsertNewItem(1, "Beta", 0);
    const std::string own = folder.filePath("Counted.otl").toStdString();
    ASSERT_TRUE(outline.OnSaveDocument(own));
    ASSERT_GE(app.config.outlines.AddOutline(own, false, true), 0);
    const std::string partner = folder.filePath("Counted partner.otl").toStdString();
    prompt.answers = {PromptAnswer::yes};
    {
        COutlineDetailsDlg dialog(&outline, &host);
        dialog.withFile->setChecked(true);
        dialog.partnerEdit->setText(QString::fromStdString(partner));
        dialog.accept();
        ASSERT_TRUE(std::filesystem::exists(partner));
    }
    // Another copy of the program adds an item to the partner.
    COutline theirs;
    ASSERT_TRUE(LoadOutlineFile(theirs, partner));
    // The new item is placed in a separately loaded copy and saved, so the open document knows
    // nothing of it until it synchronises.
    theirs.GetItem(theirs.InsertNewItem(-1, 0))->SetText("Added there");
    ASSERT_TRUE(SaveOutlineFile(theirs, partner));

    // The same dialog stays open across the synchronisation: it opens with 2 items and must show 3
    // afterwards, and the time of the last synchronisation appears.
    COutlineDetailsDlg dialog(&outline, &host);
    EXPECT_EQ(dialog.itemsEdit->text(), "2");
    dialog.OnSyncNow();
    ASSERT_EQ(outline.GetItemCount(), 3);
    EXPECT_EQ(dialog.itemsEdit->text(), "3");
    EXPECT_FALSE(dialog.lastSyncEdit->isHidden());
}

TEST_F(OutlineDetailsDlgTest, SyncNowWithAnotherExistingPartnerMergesInsteadOfTakingItsOutline)
{
    ASSERT_NO_FATAL_FAILURE(UseSyncLibrary());
    // An outline synced with N5.otl and not saved since.
    COutlinerDoc outline;
    outline.OnNewDocument();
    outline.SetItemText(0, "Alpha", nullptr);
    outline.InsertNewItem(1, "Beta", 0);
    const std::string own = folder.filePath("Own.otl").toStdString();
    ASSERT_TRUE(outline.OnSaveDocument(own));
    const std::string n5 = folder.filePath("N5.otl").toStdString();
    // A plain copy gives the partner the same items and ids, so the synchronisation below has
    // nothing to merge.
    std::filesystem::copy_file(own, n5);
    ASSERT_GE(app.config.outlines.FindByPath(own), 0);  // the first save put it on the list
    COutlineEntry& entry = app.config.outlines[static_cast<std::size_t>(app.config.outlines.FindByPath(own))];
    entry.syncWithFile = true;
    entry.syncFileName = n5;
    // A result of 0 is success. From here on the outline has a synchronised state with N5.otl,
    // which must not be applied to another partner.
    ASSERT_EQ(outline.SyncWithPartnerFile(true), 0);
    // PX.otl: another outline, of a higher generation, that never synced with this one.
    const std::string px = folder.filePath("PX.otl").toStdString();
    {
        COutline other;
        other.GetItem(other.InsertNewItem(-1, 101))->SetText("Other");
        other.SetSyncedState();
        // The generation is set higher than that of the young outline. If it alone decided, PX.otl
        // would look like the newer state and its single item would replace Alpha and Beta.
        other.syncGeneration = 50;
        ASSERT_TRUE(SaveOutlineFile(other, px));
    }

    prompt.asked.clear();
    {
        COutlineDetailsDlg dialog(&outline, &host);
        dialog.partnerEdit->setText(QString::fromStdString(px));
        dialog.OnSyncNow();
    }
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{});
    for (const std::string& file : {own, px}) {
        std::vector<std::string> texts;
        for (const CSyncedItem& item : SyncedItems(file))
            texts.push_back(item.text);
        // The order in which the merge places the items is not part of this check, so the texts
        // are sorted before they are compared.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "Beta", "Other"})) << file;
    }
    EXPECT_EQ(outline.GetItemCount(), 3);
}

TEST_F(OutlineDetailsDlgTest, RenamesThroughTheMainWindow)
{
    AddEntry();
    // With a refusing host the dialog must stay open, put the old name back into the field and
    // leave the document's path alone.
    host.renameWorks = false;
    {
        COutlineDetailsDlg dialog(&doc, &host);
        dialog.nameEdit->setText("Ideas");
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.nameEdit->text(), "Plans");
        EXPECT_EQ(doc.GetPathName(), path);
    }
    host.renameWorks = true;
    COutlineDetailsDlg dialog(&doc, &host);
    dialog.nameEdit->setText("Ideas");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One request per attempt: the refused one and the one that worked.
    EXPECT_EQ(host.renames, (std::vector<std::string>{"Ideas", "Ideas"}));
    // The open document has to follow the file to its new path, or its next save would go to the
    // old name.
    EXPECT_EQ(doc.GetPathName(), folder.filePath("Ideas.otl").toStdString());
    EXPECT_EQ(app.config.outlines[0].path, doc.GetPathName());
}

}  // namespace
