// The document's export and import commands against real files in a private temporary folder: the bytes
// each export writes, the export filter, failed writes, the template's output question, and imports that
// replace the items (no undo step, the hints, the header rebuild) or fail and leave the document alone.

#include "DocTestDoubles.h"
#include "AppSettings.h"
#include "DocumentFiles.h"
#include "File.h"
#include "ItemFilter.h"
#include "OutlineDefaults.h"
#include "OutlineFile.h"
#include "OutlinerDoc.h"
#include "PdbImporter.h"
#include "RegistryStore.h"
#include "StringTable.h"
#include "support/DocTestAccess.h"
#include "TemplateExport.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Stands in for the application's dialogs: an XML import that fails adds one pair here, the reason
// first and the details second, so a test can count the dialogs and check both texts without a
// window.
class CRecordingDialogs : public IDialogs {
public:
    void ShowXmlImportFailed(const std::string& reason, const std::string& details) override
    {
        failures.emplace_back(reason, details);
    }
    std::vector<std::pair<std::string, std::string>> failures;
};

// The application with outline category names, recording the category an import hands it.
class CImportApp : public CFakeApp {
public:
    const std::vector<std::string>& GetOutlineCategoryNames() override { return categoryNames; }
    void SetOutlineCategoryByName(COutline& outline, const std::string& name) override
    {
        // The name is recorded even when it is empty, so a test can tell "called with no category"
        // from "not called at all".
        categoriesSet.push_back(name);
        outline.SetOutlineCategory(name);
    }
    std::vector<std::string> categoryNames{"Personal", "Business"};
    std::vector<std::string> categoriesSet;
};

// Creates or truncates the file. Binary mode keeps each \r\n as given, and the temporary stream is
// destroyed at the end of the statement, so the bytes are flushed and the file closed before the
// caller goes on.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ImportExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tarvik-impexp-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        SetDialogs(&dialogs);
        // Every export option the reports read, to known values.
        CTarvikAppSettings& settings = GetAppSettings();
        settings.SetExportFilter(false);
        settings.SetExportNumbers(false);
        settings.SetExportCategory(false);
        settings.SetExportCompletedDate(false);
        settings.SetExportCompletionStatus(false);
        settings.SetExportDueDate(false);
        settings.SetExportNotes(false);
        settings.SetExportNotesAtBottom(false);
        settings.SetExportPriority(false);
        settings.SetExportStartDate(false);
        settings.SetExportLevel(0);
        settings.SetExportDTD(false);
        settings.SetExportXSLT(false);

        FillDoc(views.doc, {{0, "Groceries", kItemTodo, 0, "milk\r\nbread"},
                            {1, "Buy \"fresh\" eggs", kItemTodo, 100},
                            {0, "Trip"}});
        // A fixed creation date keeps the exported bytes from depending on the time the test runs.
        for (int i = 0; i < views.doc.GetItemCount(); ++i)
            views.doc.GetItem(i)->SetCreateDate(COleDateTime(0.0));
        views.doc.SetPathName(PathOf("Plan.otl"), false);
    }
    void TearDown() override
    {
        // The dialogs object is a member of the fixture and dies with it, so the global pointer is
        // cleared first.
        SetDialogs(nullptr);
        GetAppSettings().SetExportFilter(false);
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        fs::remove_all(folder, ec);
    }
    std::string PathOf(const std::string& name) const { return folder + "/" + name; }
    COutlinerDoc& Doc() { return views.doc; }

    // A document with an undo step, so that the tests see what an import does to the history.
    void MakeUndoStep()
    {
        // Needs an item at index 2, so a test that replaced the items must refill them before
        // calling this again.
        ASSERT_TRUE(Doc().SetItemText(2, "Trip to Oslo", nullptr));
        ASSERT_TRUE(Doc().CanUndo());
        // The edit marked the document as modified and sent hints to the views. Both are reset
        // while the undo step stays, so whatever is seen later comes from the import alone.
        Doc().SetModifiedFlag(false);
        views.ClearHeard();
    }

    // The document is as SetUp and MakeUndoStep left it: no change, no hint, no message.
    void ExpectUntouched()
    {
        // "Trip to Oslo" is the text after the edit in MakeUndoStep. A failed import must neither
        // replace the items nor take that edit back.
        EXPECT_EQ(Texts(Doc()), (std::vector<std::string>{"Groceries", "Buy \"fresh\" eggs", "Trip to Oslo"}));
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_TRUE(Doc().CanUndo());
        EXPECT_TRUE(views.grid.heard.empty());
        EXPECT_TRUE(views.other.heard.empty());
        EXPECT_TRUE(views.grid.calls.empty());
    }

    // A successful import: the new items, modified, no undo step, one insertion hint for every view.
    void ExpectImported(const std::vector<std::string>& texts, bool headerRebuilt)
    {
        EXPECT_EQ(Texts(Doc()), texts);
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_FALSE(Doc().CanUndo());
        // Comparing the whole list also catches a second or a different hint, not just a missing
        // one.
        EXPECT_EQ(views.grid.Hints(), std::vector<std::uint32_t>{UpdateHint::itemsInserted});
        EXPECT_EQ(views.other.Hints(), std::vector<std::uint32_t>{UpdateHint::itemsInserted});
        // The XML and PDB imports expect one header rebuild in the grid, the CSV and text imports
        // none.
        EXPECT_EQ(views.grid.calls, headerRebuilt ? std::vector<std::string>{"BuildHeaderColumns"}
                                                  : std::vector<std::string>{});
        // Undo has nothing left to take back, and the import stays.
        Doc().Undo();
        EXPECT_EQ(Texts(Doc()), texts);
        EXPECT_TRUE(Doc().IsModified());
    }

    std::string folder;
    CRegistryStore store;
    // Members are built in this order and destroyed in reverse, so each scope object must follow
    // the objects it points to: storeScope after store, services after app, prompt and clipboard.
    CRegistryStoreScope storeScope{store};
    CImportApp app;
    CScriptedPrompt prompt;
    CFakeClipboard clipboard;
    CServicesScope services{&app, &prompt, &clipboard};
    CRecordingDialogs dialogs;
    // Declared last, so the document and its views are built once the services are installed and
    // are gone before these are removed.
    DocWithViews views;
};

// ---- exports ----

TEST_F(ImportExportTest, CsvExportWritesEveryItemAsOneQuotedLine)
{
    const std::string path = PathOf("out.csv");
    ASSERT_TRUE(Doc().ExportCsvFile(path, ","));
    // The fourth column is the level (0, 1, 0) and the fifth the completion (0, 100, 0). Quotes
    // inside a text are doubled, and the note keeps its line break within the quotes, so the first
    // record covers two physical lines.
    EXPECT_EQ(ReadAll(path),
              "\"Groceries\",\"1\",\"1\",\"0\",\"0\",\"1\",\"0\",\"\",\"\",\"\",\"\",\"Unfiled\",\"\",\"\",\"milk\r\nbread\"\r\n"
              "\"Buy \"\"fresh\"\" eggs\",\"2\",\"1\",\"1\",\"100\",\"1\",\"0\",\"\",\"\",\"\",\"\",\"Unfiled\",\"\",\"\",\"\"\r\n"
              "\"Trip\",\"3\",\"1\",\"0\",\"0\",\"1\",\"0\",\"\",\"\",\"\",\"\",\"Unfiled\",\"\",\"\",\"\"\r\n");
    EXPECT_TRUE(prompt.asked.empty());

    // Any separator text; an existing file is replaced whole.
    ASSERT_TRUE(Doc().ExportCsvFile(path, ";"));
    // The 20 characters are the 11 of the quoted text, two quoted numbers of 3 each and three
    // separators, which shows that the new separator is used from the start of the file.
    EXPECT_EQ(ReadAll(path).substr(0, 20), "\"Groceries\";\"1\";\"1\";");
}

TEST_F(ImportExportTest, ExportFilterLeavesOutWhatTheActiveFilterHides)
{
    // FillDoc appends, so the outline now holds five items: the three of the fixture, then
    // Eggplant and Plum.
    FillDoc(Doc(), {{0, "Eggplant"}, {0, "Plum"}});
    CItemFilter filter;
    filter.SetText("Plum");
    filter.name = "plums";
    DocState::Outline(Doc()).filters.AddFilter(filter);
    // Index 0 is the filter just added, as the outline had none before.
    DocState::Outline(Doc()).SetActiveFilter(0);
    // Checks the setup: if the filter hid nothing, the filtered and unfiltered exports would be
    // alike and the cases below would prove nothing.
    ASSERT_TRUE(Doc().GetOutline().IsHiddenByActiveFilter(0));

    struct Case {
        bool exportFilter;
        std::vector<std::string> written;
    };
    // The filter is active in both cases. Only the export setting decides whether the hidden items
    // are written.
    const Case cases[] = {
        {true, {"Plum"}},
        {false, {"Groceries", "Buy \"\"fresh\"\" eggs", "Trip", "Eggplant", "Plum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exportFilter);
        GetAppSettings().SetExportFilter(c.exportFilter);
        ASSERT_TRUE(Doc().ExportCsvFile(PathOf("f.csv"), ","));
        ASSERT_TRUE(Doc().ExportTextFile(PathOf("f.txt")));
        ASSERT_TRUE(Doc().ExportHtmlFile(PathOf("f.html")));
        const std::string csv = ReadAll(PathOf("f.csv"));
        std::vector<std::string> written;
        // The search includes the opening quote and the next separator, so it matches a whole text
        // field and not part of another one. The quotes in the second text are doubled because
        // that is how the CSV file holds them.
        for (const char* text : {"Groceries", "Buy \"\"fresh\"\" eggs", "Trip", "Eggplant", "Plum"})
            if (csv.find(std::string("\"") + text + "\",\"") != std::string::npos)
                written.push_back(text);
        EXPECT_EQ(written, c.written);
        // One hidden item is enough for these two formats: Trip must be there exactly when the
        // setting is off.
        EXPECT_EQ(ReadAll(PathOf("f.txt")).find("Trip") != std::string::npos, !c.exportFilter);
        EXPECT_EQ(ReadAll(PathOf("f.html")).find("Trip") != std::string::npos, !c.exportFilter);
    }
}

TEST_F(ImportExportTest, TextExportIndentsItemsByLevel)
{
    const std::string path = PathOf("out.txt");
    ASSERT_TRUE(Doc().ExportTextFile(path));
    // One tab per level, then two empty lines after the last item.
    EXPECT_EQ(ReadAll(path), "Groceries\r\n\tBuy \"fresh\" eggs\r\nTrip\r\n\r\n\r\n");

    // The option bits come from the export settings.
    GetAppSettings().SetExportNotes(true);
    ASSERT_TRUE(Doc().ExportTextFile(path));
    // A note follows its item, each line one tab deeper than the item: Groceries is at level 0, so
    // milk and bread get one tab. Two empty lines close the note, and items without a note add
    // nothing.
    EXPECT_EQ(ReadAll(path),
              "Groceries\r\n\tmilk\r\n\tbread\r\n\r\n\r\n\tBuy \"fresh\" eggs\r\nTrip\r\n\r\n\r\n");
}

TEST_F(ImportExportTest, HtmlExportIsTitledWithTheOutlineNameWithoutTheModifiedMark)
{
    struct Case {
        const char* file;
        bool modified;
        bool zoomed;
        const char* title;
    };
    // Only the last extension is dropped, so Plan.v2.otl gives Plan.v2, and a name without an
    // extension stays whole.
    const Case cases[] = {
        {"Plan.otl", false, false, "<title>Plan</title>"},
        {"Outline1.otl", true, false, "<title>Outline1</title>"},
        {"Plan.v2.otl", false, false, "<title>Plan.v2</title>"},
        {"Plan.v2.otl", true, true, "<title>Plan.v2</title>"},
        {"Notes", false, false, "<title>Notes</title>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An index of -1 means no zoom. Zooming to item 0 must not change the exported title, and
        // its child, searched for below, is still written.
        DocState::Outline(Doc()).zoomItem = c.zoomed ? 0 : -1;
        Doc().SetPathName(PathOf(c.file), false);
        Doc().SetModifiedFlag(c.modified);
        // A modified document must show the mark in its own title, which proves there was
        // something to leave out of the export. For unmodified rows the search text is empty and
        // find returns 0, so they ask for nothing.
        EXPECT_NE(Doc().GetTitle().find(c.modified ? "*" : ""), std::string::npos) << Doc().GetTitle();
        const std::string path = PathOf("out.html");
        ASSERT_TRUE(Doc().ExportHtmlFile(path));
        const std::string html = ReadAll(path);
        EXPECT_NE(html.find(c.title), std::string::npos) << html.substr(0, 300);
        EXPECT_NE(html.find("Buy &quot;fresh&quot; eggs"), std::string::npos);
    }
}

TEST_F(ImportExportTest, XmlExportCarriesTheOutlineCategoryAndTheDtdSetting)
{
    // Index 1 in the list of CImportApp is Business.
    DocState::Outline(Doc()).categoryIndex = 1;
    GetAppSettings().SetExportDTD(true);
    const std::string path = PathOf("out.xml");
    ASSERT_TRUE(Doc().ExportXmlFile(path));
    const std::string xml = ReadAll(path);
    EXPECT_NE(xml.find("category=\"Business\""), std::string::npos);
    EXPECT_NE(xml.find("<!DOCTYPE"), std::string::npos);
    EXPECT_NE(xml.find("tarvik.dtd"), std::string::npos);

    // Read back, it is the same outline.
    COutline back;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(back, path, &error)) << error;
    ASSERT_EQ(back.GetItemCount(), 3);
    EXPECT_EQ(back.GetItem(1)->GetText(), "Buy \"fresh\" eggs");
    // XML parsing turns a literal \r\n into \n, so this also shows that the full line break
    // survives the round trip.
    EXPECT_EQ(back.GetItem(0)->GetNote(), "milk\r\nbread");

    // An index outside the list takes the first name.
    GetAppSettings().SetExportDTD(false);
    // The list has two names, so the valid indexes are 0 and 1, and 9 falls back to Personal.
    DocState::Outline(Doc()).categoryIndex = 9;
    ASSERT_TRUE(Doc().ExportXmlFile(path));
    EXPECT_NE(ReadAll(path).find("category=\"Personal\""), std::string::npos);
    EXPECT_EQ(ReadAll(path).find("<!DOCTYPE"), std::string::npos);
}

TEST_F(ImportExportTest, PdbExportReadsBackAsTheSameItems)
{
    const std::string path = PathOf("Plan.pdb");
    ASSERT_TRUE(Doc().ExportPdbFile(path));
    COutline back;
    // The importer fills a bare outline directly, so the test covers the contents of the file and
    // not the document's import command.
    CPdbImporter importer(&back);
    ASSERT_EQ(importer.ImportFile(path), CPdbImporter::importOk);
    ASSERT_EQ(back.GetItemCount(), 3);
    EXPECT_EQ(back.GetItem(0)->GetText(), "Groceries");
    EXPECT_EQ(back.GetItem(1)->GetLevel(), 1u);
    EXPECT_EQ(back.GetItem(2)->GetText(), "Trip");
}

TEST_F(ImportExportTest, AFailedExportIsReportedAndKeepsTheOldFile)
{
    // A folder that is not there: nothing can be created.
    const std::string missing = PathOf("no/such/folder/out.csv");
    EXPECT_FALSE(Doc().ExportCsvFile(missing, ","));
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 3110u);
    EXPECT_NE(prompt.asked[0].text.find(missing), std::string::npos);
    EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::error);

    // A write that fails half-way leaves the existing file as it was, for every kind of export.
    const std::string path = PathOf("old.out");
    // The long text takes the output past the 1024-byte limit set below. The temporary string
    // lives until the end of this statement, so its pointer stays valid throughout the call.
    FillDoc(Doc(), {{0, std::string(4000, 'x').c_str()}});
    using Export = bool (*)(COutlinerDoc&, const std::string&);
    // Lambdas without captures convert to a plain function pointer, which lets one loop run all
    // five exports although CSV needs an extra argument.
    const Export exports[] = {
        [](COutlinerDoc& d, const std::string& p) { return d.ExportCsvFile(p, ","); },
        [](COutlinerDoc& d, const std::string& p) { return d.ExportTextFile(p); },
        [](COutlinerDoc& d, const std::string& p) { return d.ExportHtmlFile(p); },
        [](COutlinerDoc& d, const std::string& p) { return d.ExportXmlFile(p); },
        [](COutlinerDoc& d, const std::string& p) { return d.ExportPdbFile(p); },
    };
    int n = 0;
    for (Export run : exports) {
        SCOPED_TRACE(n++);
        WriteAll(path, "old content");
        prompt.asked.clear();
        bool written = true;
        {
            // The limit lives only in this block, so the checks after it and the WriteAll of the
            // next round run without it.
            CFileSizeLimit limit(1024);
            written = run(Doc(), path);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), "old content");
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, 3110u);
        // No temporary file is left beside it.
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++files;
        // The one file is old.out itself.
        EXPECT_EQ(files, 1);
    }
}

TEST_F(ImportExportTest, TemplateExportWritesOnlyToTheCallersPathAndAsksBeforeReplacing)
{
    const std::string elsewhere = PathOf("elsewhere.txt");
    // The template names its own output file, while the document is given another path. The test
    // shows that the path argument wins and that the file named by OUTPUT is never created.
    const std::string templateText = "[OPTIONS]\nOUTPUT=" + elsewhere + "\n[HEADER]\nReport #TITLE#\n[ITEM_BEGIN]\n#TEXT#\n";
    CTemplateExporter exporter(&Doc().GetOutline(), Doc().GetPathName(), "Plan", nullptr, true, "");
    exporter.ParseTemplate(templateText);
    ASSERT_EQ(exporter.GetOutputPath(), elsewhere);

    // A new file: no question.
    const std::string path = PathOf("report.txt");
    ASSERT_TRUE(Doc().ExportTemplateFile(path, exporter));
    EXPECT_TRUE(prompt.asked.empty());
    const std::string report = ReadAll(path);
    // rfind with position 0 can match only at the start, so this means "begins with". The
    // template's \n comes out as \r\n, and #TITLE# as the Plan passed to the exporter.
    EXPECT_EQ(report.rfind("Report Plan\r\n", 0), 0u) << report;
    EXPECT_NE(report.find("Trip\r\n"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(elsewhere));

    // An existing file: No (the default button) keeps it; Yes replaces it.
    WriteAll(path, "keep me");
    prompt.answers = {PromptAnswer::no};
    EXPECT_FALSE(Doc().ExportTemplateFile(path, exporter));
    EXPECT_EQ(ReadAll(path), "keep me");
    // The list was not cleared since the first export, so one entry also confirms that the new
    // file raised no question.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].messageId, 3111u);
    EXPECT_EQ(prompt.asked[0].text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompt.asked[0].style.buttons, PromptButtons::yesNo);
    EXPECT_EQ(prompt.asked[0].style.defaultButton, 1);

    prompt.answers = {PromptAnswer::yes};
    // The replacing run has its own exporter, so its result does not depend on what the earlier
    // runs left in the first one.
    CTemplateExporter again(&Doc().GetOutline(), Doc().GetPathName(), "Plan", nullptr, true, "");
    again.ParseTemplate(templateText);
    EXPECT_TRUE(Doc().ExportTemplateFile(path, again));
    EXPECT_EQ(ReadAll(path).rfind("Report Plan\r\n", 0), 0u);
    EXPECT_FALSE(fs::exists(elsewhere));
}

// ---- imports ----

TEST_F(ImportExportTest, CsvImportReplacesTheItemsWithoutAnUndoStep)
{
    MakeUndoStep();
    const std::string path = PathOf("in.csv");
    // The fourth column sets the level, 0 for Alpha and 1 for Beta, and the last one is the note.
    WriteAll(path, "\"Alpha\",\"11\",\"1\",\"0\",\"0\",\"1\",\"0\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"note\"\r\n"
                   "\"Beta\",\"12\",\"0\",\"1\",\"0\",\"1\",\"0\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    ASSERT_TRUE(Doc().ImportCsvFile(path));
    EXPECT_EQ(Levels(Doc()), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(Doc().GetItem(0)->GetNote(), "note");
    // Unlike the XML and PDB imports, this one does not hand the application a category.
    EXPECT_TRUE(app.categoriesSet.empty());
    ExpectImported({"Alpha", "Beta"}, false);
}

TEST_F(ImportExportTest, TextImportMakesOneItemPerLineWithTabsAsLevels)
{
    MakeUndoStep();
    const std::string path = PathOf("in.txt");
    // The input mixes \r\n with a bare \n and has no line end after Four. Each line still gives
    // one item, and the count of leading tabs gives the levels 0, 1, 2, 0.
    WriteAll(path, "One\r\n\tTwo\n\t\tThree\nFour");
    ASSERT_TRUE(Doc().ImportTextFile(path));
    EXPECT_EQ(Levels(Doc()), (std::vector<std::uint32_t>{0, 1, 2, 0}));
    ExpectImported({"One", "Two", "Three", "Four"}, false);
}

TEST_F(ImportExportTest, AnEmptyImportLeavesOneEmptyItem)
{
    const std::string path = PathOf("empty.txt");
    WriteAll(path, "");
    // An empty file counts as a successful import: the three old items go, and one blank item
    // takes their place as the current one.
    ASSERT_TRUE(Doc().ImportTextFile(path));
    EXPECT_EQ(Texts(Doc()), std::vector<std::string>{""});
    EXPECT_EQ(Doc().GetOutline().currentItem, 0);
}

TEST_F(ImportExportTest, CsvAndTextImportsOfAMissingFileAreReportedAndChangeNothing)
{
    MakeUndoStep();
    const std::string path = PathOf("missing.csv");
    EXPECT_FALSE(Doc().ImportCsvFile(path));
    EXPECT_FALSE(Doc().ImportTextFile(path));
    ASSERT_EQ(prompt.asked.size(), 2u);
    // Both commands report the same message, and the text has to name the path that could not be
    // read.
    for (const CScriptedPrompt::Asked& asked : prompt.asked) {
        EXPECT_EQ(asked.messageId, 3112u);
        EXPECT_NE(asked.text.find(path), std::string::npos);
    }
    ExpectUntouched();
}

TEST_F(ImportExportTest, XmlImportReadsNativeAndForeignFiles)
{
    // A native file written by another document, with its own category.
    COutlinerDoc other;
    FillDoc(other, {{0, "Native one"}, {1, "Native two"}});
    DocState::Outline(other).SetOutlineCategory("Business");
    const std::string native = PathOf("native.otl");
    ASSERT_TRUE(SaveOutlineFile(DocState::Outline(other), native));

    const std::string opml = PathOf("feeds.opml");
    // Nesting of the outline elements becomes the level, and &amp; must arrive as a plain
    // ampersand.
    WriteAll(opml, "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>t</title></head><body>"
                   "<outline text=\"News\"><outline text=\"World &amp; more\"/></outline></body></opml>\n");

    struct Case {
        std::string path;
        std::vector<std::string> texts;
        std::vector<std::uint32_t> levels;
        std::string category;
    };
    const Case cases[] = {
        {native, {"Native one", "Native two"}, {0, 1}, "Business"},
        {opml, {"News", "World & more"}, {0, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MakeUndoStep();
        app.categoriesSet.clear();
        // Each successful round leaves a BuildHeaderColumns call behind, and ExpectImported wants
        // exactly one, so the list is emptied first.
        views.grid.calls.clear();
        EXPECT_EQ(Doc().ImportXmlFile(c.path), 0);
        EXPECT_EQ(Levels(Doc()), c.levels);
        // The application is called once per import, also for the foreign file. An empty category
        // in the table means that the name passed is not checked.
        ASSERT_EQ(app.categoriesSet.size(), 1u);
        if (!c.category.empty()) {
            EXPECT_EQ(app.categoriesSet[0], c.category);
        }
        EXPECT_TRUE(dialogs.failures.empty());
        ExpectImported(c.texts, true);
        // Back to the fixture for the next case.
        DocState::Outline(Doc()).RemoveAllItems();
        // FillDoc appends, hence the removal before it. Trip has to be back at index 2 for the
        // next MakeUndoStep.
        FillDoc(Doc(), {{0, "Groceries"}, {1, "Buy \"fresh\" eggs"}, {0, "Trip"}});
    }
}

TEST_F(ImportExportTest, AFailedXmlImportShowsTheFailureDialogAndLeavesTheDocumentAlone)
{
    struct Case {
        const char* name;
        const char* bytes;
        int result;
        unsigned reason;
        const char* detail;
    };
    // The first file closes opml while body and outline are still open, so parsing fails and the
    // details give a line. The second is well-formed but has an unknown root, and the details name
    // that root.
    const Case cases[] = {
        {"broken.xml", "<?xml version=\"1.0\"?>\n<opml>\n<body><outline text=\"a\">\n</opml>\n", CXMLImporter::kParseError,
         293, "Line #"},
        {"other.xml", "<?xml version=\"1.0\"?>\n<recipes><recipe/></recipes>\n", CXMLImporter::kUnknownRoot, 312,
         "recipes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeUndoStep();
        dialogs.failures.clear();
        const std::string path = PathOf(c.name);
        WriteAll(path, c.bytes);
        EXPECT_EQ(Doc().ImportXmlFile(path), c.result);
        ASSERT_EQ(dialogs.failures.size(), 1u);
        EXPECT_EQ(dialogs.failures[0].first, LoadString(c.reason));
        EXPECT_NE(dialogs.failures[0].second.find(c.detail), std::string::npos) << dialogs.failures[0].second;
        EXPECT_TRUE(app.categoriesSet.empty());
        ExpectUntouched();
        // Takes back the rename, so that the next MakeUndoStep makes a real change again and not
        // one to the text already there.
        Doc().Undo();
    }

    // A file that cannot be read at all.
    MakeUndoStep();
    dialogs.failures.clear();
    // A file that cannot be opened shares the result code of a parse error. The details tell them
    // apart by naming the file.
    EXPECT_EQ(Doc().ImportXmlFile(PathOf("missing.xml")), CXMLImporter::kParseError);
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_NE(dialogs.failures[0].second.find("missing.xml"), std::string::npos);
    ExpectUntouched();
}

TEST_F(ImportExportTest, PdbImportReadsAHandheldDatabase)
{
    COutlinerDoc other;
    FillDoc(other, {{0, "Palm one"}, {1, "Palm two"}, {0, "Palm three"}});
    const std::string path = PathOf("handheld.pdb");
    ASSERT_TRUE(other.ExportPdbFile(path));

    MakeUndoStep();
    EXPECT_EQ(Doc().ImportPdbFile(path), 0);
    EXPECT_EQ(Levels(Doc()), (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(app.categoriesSet.size(), 1u);
    EXPECT_TRUE(prompt.asked.empty());
    ExpectImported({"Palm one", "Palm two", "Palm three"}, true);
}

TEST_F(ImportExportTest, AFailedPdbImportWarnsAndLeavesTheDocumentAlone)
{
    COutlinerDoc other;
    FillDoc(other, {{0, "Palm one"}});
    const std::string good = PathOf("good.pdb");
    ASSERT_TRUE(other.ExportPdbFile(good));
    std::string foreign = ReadAll(good);
    // The replacement below covers bytes 60 to 67, so the file must reach past them.
    ASSERT_GT(foreign.size(), 68u);
    // The header's type and creator (bytes 60 to 67) of a database of some other application.
    foreign.replace(60, 8, "DATAMemo");
    WriteAll(PathOf("foreign.pdb"), foreign);
    WriteAll(PathOf("garbage.pdb"), "not a database at all");
    // Forty bytes end before the type and creator at byte 60, so the header itself is cut off.
    WriteAll(PathOf("short.pdb"), ReadAll(good).substr(0, 40));

    struct Case {
        const char* name;
        int result;
        unsigned message;
    };
    const Case cases[] = {
        {"garbage.pdb", CPdbImporter::importCannotRead, 386},
        {"short.pdb", CPdbImporter::importCannotRead, 386},
        {"missing.pdb", CPdbImporter::importCannotRead, 386},
        {"foreign.pdb", CPdbImporter::importUnknownKind, 387},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeUndoStep();
        prompt.asked.clear();
        EXPECT_EQ(Doc().ImportPdbFile(PathOf(c.name)), c.result);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].messageId, c.message);
        // The text is the stored string unchanged, without the path that the CSV and text import
        // messages carry, and the icon is a warning instead of an error.
        EXPECT_EQ(prompt.asked[0].text, LoadString(c.message));
        EXPECT_EQ(prompt.asked[0].style.icon, PromptIcon::warning);
        EXPECT_TRUE(app.categoriesSet.empty());
        ExpectUntouched();
        Doc().Undo();
    }
}

TEST_F(ImportExportTest, SaveViewsAsDefaultStoresTheViewsAndTheCustomLabel)
{
    COutlineViewDef view;
    view.name = "Weekly";
    DocState::Outline(Doc()).viewDefs.push_back(view);
    DocState::Outline(Doc()).customLabel = "Hours";
    Doc().SaveViewsAsDefault();

    COutlineDefaults stored;
    // A separate object reads the defaults back, so the values must have gone through the
    // fixture's registry store and not just stayed in the document.
    stored.LoadDefaults();
    EXPECT_EQ(stored.customLabel, "Hours");
    // Saving has to store the whole list, including views present before Weekly was added.
    // Stopping here on a mismatch also keeps back() from running on an empty list.
    ASSERT_EQ(stored.viewDefs.size(), Doc().GetOutline().viewDefs.size());
    EXPECT_EQ(stored.viewDefs.back().name, "Weekly");
}

}  // namespace
