// Start-up, opening, the workspace and shutdown of the application object, against a private home.

#include "AppTestSupport.h"

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "DocumentStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "InstanceChannel.h"
#include "MainFrame.h"
#include "OutlineDetailsDlg.h"
#include "OutlineInfo.h"
#include "OutlineTabWnd.h"
#include "OutlineTree.h"
#include "OutlinesBar.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PathMacros.h"
#include "Profile.h"
#include "ShellRegistration.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"
#include "XmlNode.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QStatusTipEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> DocumentPaths(COutlinerApp& app)
{
    std::vector<std::string> paths;
    for (COutlinerDoc* doc : app.GetDocuments())
        paths.push_back(doc->GetPathName());
    return paths;
}

class AppStartup : public CAppFixture {
protected:
    void WriteOutlines()
    {
        WriteTestOutline(alpha, {{0, "Alpha", "first note"}, {1, "Beta", ""}, {0, "Gamma", ""}});
        WriteTestOutline(beta, {{0, "One", ""}, {1, "Two", "two's note"}});
    }
    std::string alpha = home.File("alpha.otl");
    std::string beta = home.File("beta.otl");
};

TEST(ShellRegistration, TheEntryAndTheTypeNameTheIconInstalledInTheIconTheme)
{
    CTempFolder data;
    const std::vector<CProgramIconImage> icons = {{16, "small picture"}, {48, "large picture"}};
    CShellRegistrationResult result = RegisterOutlineFileType(data.Path(), "/opt/tarvik/tarvik", icons, false);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(ReadText(data / "icons/hicolor/16x16/apps/kelsim-tarvik.png"), "small picture");
    EXPECT_EQ(ReadText(data / "icons/hicolor/48x48/apps/kelsim-tarvik.png"), "large picture");
    EXPECT_NE(ReadText(data / "applications/kelsim-tarvik.desktop").find("\nIcon=kelsim-tarvik\n"), std::string::npos);
    EXPECT_NE(ReadText(data / "mime/packages/kelsim-tarvik.xml").find("<icon name=\"kelsim-tarvik\"/>"),
              std::string::npos);

    // Written again only when a picture changed.
    EXPECT_FALSE(RegisterOutlineFileType(data.Path(), "/opt/tarvik/tarvik", icons, false).changed);
    result = RegisterOutlineFileType(data.Path(), "/opt/tarvik/tarvik", {{16, "redrawn"}, {48, "large picture"}}, false);
    EXPECT_TRUE(result.ok && result.changed);
    EXPECT_EQ(ReadText(data / "icons/hicolor/16x16/apps/kelsim-tarvik.png"), "redrawn");

    // An icon that cannot be written fails the registration, which says why.
    std::filesystem::remove_all(data / "icons/hicolor/48x48");
    std::ofstream(data / "icons/hicolor/48x48") << "a file where the folder goes";
    result = RegisterOutlineFileType(data.Path(), "/opt/tarvik/tarvik", {{48, "other"}}, false);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

TEST_F(AppStartup, FirstStartShowsOneNewOutline)
{
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(app->IsInteractive());
    EXPECT_FALSE(app->IsSecondInstance());
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(Frames().size(), 1u);
    CChildFrame* frame = Frames()[0];
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Outline1");
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - [Outline1]");
    EXPECT_TRUE(frame->GetDocument()->IsNewUntitled());
    EXPECT_EQ(OutlinePaneRows(frame->FindView(false)), (std::vector<std::string>{""}));

    // The normal layout: the user's data and documents folders behind the macros.
    EXPECT_EQ(app->GetAppDataFolder(), home.DataHome() + "/Kelsim");
    std::string expanded = "%DOCUMENTS%/x.otl";
    ExpandPathMacros(expanded);
    EXPECT_EQ(expanded, home.Documents() + "/x.otl");
    EXPECT_EQ(app->GetOutlinesFolder(), home.Documents() + "/Kelsim/Tarvik");
    EXPECT_TRUE(std::filesystem::is_directory(app->GetOutlinesFolder()));

    // Only the desktop user, taken without asking.
    ASSERT_NE(app->GetCurrentUser(), nullptr);
    EXPECT_EQ(app->GetCurrentUser()->GetKeyName(), "<desktop>");
    EXPECT_TRUE(app->userDialogPreselections.empty());

    // The ".otl" type is known to the desktop, and the program's entry shows the program's own icon.
    EXPECT_TRUE(FileExists(home.DataHome() + "/mime/packages/kelsim-tarvik.xml"));
    EXPECT_TRUE(FileExists(home.DataHome() + "/applications/kelsim-tarvik.desktop"));
    EXPECT_NE(ReadText(home.DataHome() + "/applications/kelsim-tarvik.desktop").find("\nIcon=kelsim-tarvik\n"),
              std::string::npos);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string icon = ReadText(home.DataHome() + "/icons/hicolor/" + std::to_string(size) + "x" +
                                          std::to_string(size) + "/apps/kelsim-tarvik.png");
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(icon), "PNG").size(), QSize(size, size)) << size;
    }

    // The instance serves its socket, and writes the settings when they change and when it ends.
    EXPECT_FALSE(app->GetInstanceSocketPath().empty());
    ASSERT_TRUE(PumpUntil([&] { return FileExists(RegistryFile()); }));
    WriteProfileString("Settings", "PostSyncCommand", "marker-one");
    Frame().RequestIdleUpdate();  // as any input does
    ASSERT_TRUE(PumpUntil([&] { return ReadText(RegistryFile()).find("marker-one") != std::string::npos; }));
    WriteProfileString("Settings", "PostSyncCommand", "marker-two");
    StopApp();
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(ReadText(RegistryFile()).find("marker-two"), std::string::npos);
}

TEST_F(AppStartup, OpeningOutlinesAndTheRecentFileList)
{
    WriteOutlines();
    ASSERT_TRUE(StartApp());

    // The untouched start-up outline gives way to the first outline opened.
    COutlinerDoc* first = app->OpenDocumentFile(alpha);
    ASSERT_NE(first, nullptr);
    PumpEvents(30);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0]->windowTitle().toStdString(), "alpha");
    EXPECT_EQ(OutlinePaneRows(Frames()[0]->FindView(false)),
              (std::vector<std::string>{"Alpha", "    Beta", "Gamma"}));
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - [alpha]");

    // A second outline opens beside it, maximized like the active one; nothing else closes.
    COutlinerDoc* second = app->OpenDocumentFile(beta);
    ASSERT_NE(second, nullptr);
    PumpEvents(30);
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_TRUE(app->GetDocumentFrame(second)->isMaximized());
    EXPECT_EQ(Frame().GetActiveChildFrame(), app->GetDocumentFrame(second));

    // Opening an open outline only brings it forward.
    EXPECT_EQ(app->OpenDocumentFile(alpha), first);
    EXPECT_EQ(app->CountDocuments(), 2);
    EXPECT_EQ(Frame().GetActiveChildFrame(), app->GetDocumentFrame(first));

    // Each outline opened joins the user's outline list, without synchronisation, saved at once.
    CTarvikUserConfig saved;
    ASSERT_TRUE(saved.LoadForUser(*app->GetCurrentUser()));
    ASSERT_EQ(saved.outlines.size(), 2u);
    EXPECT_GE(saved.outlines.FindByPath(alpha), 0);
    EXPECT_TRUE(saved.outlines[static_cast<std::size_t>(saved.outlines.FindByPath(beta))].noSync);

    // The recent-file list, newest first, also in the File menu.
    EXPECT_EQ(app->GetRecentFiles().GetEntries(), (std::vector<std::string>{beta, alpha}));
    EXPECT_EQ(Frame().GetCommandAction(Cmd::fileMruFirst)->text().toStdString(), "&1 beta.otl");
    EXPECT_EQ(Frame().GetCommandAction(Cmd::fileMruFirst + 1)->text().toStdString(), "&2 alpha.otl");

    // A recent entry opens through its command.
    Frames()[0]->close();
    PumpEvents(30);
    ASSERT_EQ(app->CountDocuments(), 1);
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::fileMruFirst + 1));
    EXPECT_NE(app->FindDocumentOfFile(alpha), nullptr);
}

TEST_F(AppStartup, AnOutlineNeverSavedComesBackAfterAKill)
{
    ASSERT_TRUE(StartApp());
    const std::string folder = app->GetOutlinesFolder();
    const std::string copy = folder + "/Outline1.OTB";
    COutlinerDoc* doc = Frames()[0]->GetDocument();
    doc->SetItemText(0, "typed", nullptr);
    app->AutoSaveAllDocuments();
    ASSERT_TRUE(FileExists(copy));
    // Killed: the files stay as they are now (the orderly close below would remove the copy and store
    // the workspace).
    const std::string copyText = ReadText(copy);
    prompt.answers = {PromptAnswer::no};
    StopApp();
    std::ofstream(copy, std::ios::binary) << copyText;
    std::filesystem::remove(RegistryFile());

    // Declined: the copy stays, and the new outline neither takes its name nor writes over it.
    prompt.asked.clear();
    prompt.answers = {PromptAnswer::no};
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].id, 424u);
    EXPECT_EQ(prompt.asked[0].text, "An auto-save backup of outline <" + folder +
                                        "/Outline1.OTL> exists. Would you like to open the auto-save copy of your outline?");
    ASSERT_EQ(Frames().size(), 1u);
    COutlinerDoc* fresh = Frames()[0]->GetDocument();
    EXPECT_EQ(fresh->GetTitle(), "Outline2");
    fresh->SetItemText(0, "other", nullptr);
    app->AutoSaveAllDocuments();
    EXPECT_EQ(ReadText(copy), copyText);
    prompt.answers = {PromptAnswer::no};
    StopApp();

    // Accepted: the outline is back in place of a new empty one, unsaved and named as it was.
    prompt.asked.clear();
    prompt.answers = {PromptAnswer::yes};
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(Frames().size(), 1u);
    COutlinerDoc* recovered = Frames()[0]->GetDocument();
    EXPECT_EQ(recovered->GetPathName(), folder + "/Outline1.OTL");
    EXPECT_EQ(Frames()[0]->windowTitle().toStdString(), "Outline1*");
    EXPECT_EQ(OutlinePaneRows(Frames()[0]->FindView(false)), (std::vector<std::string>{"typed"}));
    EXPECT_EQ(app->OnFileNew()->GetTitle(), "Outline2");
    // Saved, it is an outline like any other: nothing is offered at the next start.
    EXPECT_TRUE(app->SaveDocument(*recovered, false));
    EXPECT_FALSE(FileExists(copy));
    prompt.answers = {PromptAnswer::no};
    prompt.asked.clear();
    ASSERT_TRUE(RestartApp());
    EXPECT_FALSE(prompt.WasAsked(424u));
}

TEST_F(AppStartup, TheFirstSaveOfANewOutlineAsksForANameWhenAFileTookItsOwn)
{
    ASSERT_TRUE(StartApp());
    CChildFrame* frame = Frames()[0];
    COutlinerDoc* doc = frame->GetDocument();
    const std::string proposed = doc->GetPathName();
    doc->SetItemText(0, "typed", nullptr);
    // Another outline is copied in under the name proposed for this one.
    WriteTestOutline(proposed, {{0, "Theirs", ""}});
    const std::string theirs = ReadText(proposed);

    // Ctrl+S opens the Save As dialog with the name proposed; cancelled, nothing is written.
    EXPECT_TRUE(frame->ExecuteCommand(Cmd::fileSave));
    EXPECT_EQ(app->saveFileSuggestions, (std::vector<std::string>{proposed}));
    EXPECT_EQ(ReadText(proposed), theirs);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsNewUntitled());

    // The name chosen there is where it goes.
    const std::string mine = home.File("mine.otl");
    app->saveFileAnswer = mine;
    EXPECT_TRUE(frame->ExecuteCommand(Cmd::fileSave));
    EXPECT_EQ(doc->GetPathName(), mine);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadText(proposed), theirs);

    // Saved once, or with its name still free, an outline is saved without asking.
    app->saveFileSuggestions.clear();
    doc->SetItemText(0, "more", nullptr);
    EXPECT_TRUE(app->SaveDocument(*doc, false));
    COutlinerDoc* fresh = app->OnFileNew();
    ASSERT_NE(fresh, nullptr);
    fresh->SetItemText(0, "new", nullptr);
    EXPECT_TRUE(app->SaveDocument(*fresh, false));
    EXPECT_TRUE(FileExists(fresh->GetPathName()));
    EXPECT_TRUE(app->saveFileSuggestions.empty());
}

TEST_F(AppStartup, ADamagedAutoSaveCopyIsOfferedOnceThenKeptAside)
{
    const std::string folder = home.Documents() + "/Kelsim/Tarvik";
    ASSERT_TRUE(CreateFolderTree(folder));
    const std::string copy = folder + "/Outline1.OTB";
    std::ofstream(copy, std::ios::binary) << "<?xml version=\"1.0\"?>\r\n<tarvik-outline><item";
    prompt.answers = {PromptAnswer::yes};
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].id, 424u);
    EXPECT_EQ(prompt.asked[1].id, DocumentStringId::idRecoveryCopySetAside);
    EXPECT_NE(prompt.asked[1].text.find(copy), std::string::npos) << prompt.asked[1].text;
    EXPECT_FALSE(FileExists(copy));
    EXPECT_TRUE(FileExists(copy + ".damaged"));
    // A new outline in its place, named as if the copy never was.
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0]->GetDocument()->GetPathName(), folder + "/Outline1.OTL");

    prompt.asked.clear();
    ASSERT_TRUE(RestartApp());
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(FileExists(copy + ".damaged"));
}

// A new outline, never saved, is linked to a new partner file in its properties (synchronised on open and
// save), then discarded: its window closed, or the program left, without saving. Its entry goes with it
// from the Outline Manager and the stored list, and the next new outline (after a restart, under the same
// name) starts with no entry and no link: its first save leaves the partner file alone.
TEST_F(AppStartup, ANewOutlineNeverTakesOverADiscardedOutlinesEntryOrPartnerLink)
{
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "exit then new" : "discard then new");
        ASSERT_TRUE(StartApp());
        COutlinerDoc* doc = app->OnFileNew();
        ASSERT_NE(doc, nullptr);
        const std::string path = doc->GetPathName();
        const std::string partner = home.File(byExit ? "N2.otl" : "N1.otl");
        doc->SetItemText(0, "One", nullptr);
        doc->InsertNewItemAndUpdate(1, "Two", 0, nullptr);
        PumpEvents(20);

        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<COutlineDetailsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->withFile->setChecked(true);
            dialog->partnerEdit->setText(QString::fromStdString(partner));
            dialog->syncAuto->setChecked(true);
            dialog->accept();
        });
        prompt.answers = {PromptAnswer::yes};  // create the partner file
        ASSERT_TRUE(app->GetDocumentFrame(doc)->ExecuteCommand(Cmd::outlineDetails));
        ASSERT_TRUE(FileExists(partner));
        const std::string partnerBytes = ReadText(partner);
        const int index = app->GetUserConfig()->outlines.FindByPath(path);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(app->GetUserConfig()->outlines[static_cast<std::size_t>(index)].syncWithFile);
        COutlinesBar* bar = Frame().GetOutlinesBar();
        bar->SetGrouping(2);  // flat: every entry at the top
        bar->Rebuild();
        auto listed = [&] {
            for (QTreeWidgetItemIterator it(bar->GetTree()); *it != nullptr; ++it)
                if ((*it)->text(1).toStdString() == path)
                    return true;
            return false;
        };
        ASSERT_TRUE(listed());

        prompt.answers = {PromptAnswer::no};  // do not save it
        if (byExit) {
            StopApp();
            ASSERT_TRUE(StartApp());
            bar = Frame().GetOutlinesBar();
            bar->SetGrouping(2);
            bar->Rebuild();
        } else {
            app->GetDocumentFrame(doc)->close();
            PumpEvents(20);
        }
        EXPECT_LT(app->GetUserConfig()->outlines.FindByPath(path), 0);
        EXPECT_FALSE(listed());
        CTarvikUserConfig stored;
        ASSERT_TRUE(stored.LoadForUser(*app->GetCurrentUser()));
        EXPECT_LT(stored.outlines.FindByPath(path), 0);

        COutlinerDoc* fresh = app->OnFileNew();
        ASSERT_NE(fresh, nullptr);
        if (byExit) {
            EXPECT_EQ(fresh->GetPathName(), path) << "the name of the discarded outline";
        }
        EXPECT_LT(app->GetUserConfig()->outlines.FindByPath(fresh->GetPathName()), 0);
        EXPECT_FALSE(fresh->IsPartnerSync());
        fresh->SetItemText(0, "Fresh1", nullptr);
        EXPECT_TRUE(app->SaveDocument(*fresh, false));
        EXPECT_EQ(ReadText(partner), partnerBytes);
        EXPECT_EQ(fresh->GetItemCount(), 1) << "nothing merged in";
        prompt.answers = {PromptAnswer::no};
        StopApp();
    }
}

TEST_F(AppStartup, TheWorkspaceComesBackAfterARestart)
{
    WriteOutlines();
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);  // alpha is the active one at the end
    PumpEvents(30);

    ASSERT_TRUE(RestartApp());
    EXPECT_EQ(DocumentPaths(*app), (std::vector<std::string>{alpha, beta}));
    ASSERT_NE(Frame().GetActiveChildFrame(), nullptr);
    EXPECT_EQ(Frame().GetActiveChildFrame()->GetDocument()->GetPathName(), alpha);
    EXPECT_TRUE(Frame().GetActiveChildFrame()->isMaximized());
    EXPECT_EQ(app->GetRecentFiles().GetEntries(), (std::vector<std::string>{beta, alpha}));

    // With a file on the command line the layout comes back but not the outlines.
    const std::string gamma = home.File("gamma.otl");
    WriteTestOutline(gamma, {{0, "Only", ""}});
    ASSERT_TRUE(RestartApp({gamma}));
    EXPECT_EQ(DocumentPaths(*app), (std::vector<std::string>{gamma}));

    // A file that cannot be opened ends the start-up with the message.
    StopApp();
    EXPECT_FALSE(StartApp({home.File("missing.otl")}));
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idCommandLineFailed));
}

TEST_F(AppStartup, AnOutlineFromTheLastSessionWhoseFileIsGoneIsNamed)
{
    WriteOutlines();
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);  // the active one, maximized
    PumpEvents(30);
    StopApp();

    std::filesystem::remove(alpha);
    prompt.asked.clear();
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].id, AppStringId::idLastSessionOutlinesMissing);
    EXPECT_EQ(prompt.asked[0].text, "These outlines were open when Tarvik was last run, but their files could not be "
                                    "found:\n\n" + alpha);
    // The others come back as they were shown: the last of them in front, maximized.
    EXPECT_EQ(DocumentPaths(*app), (std::vector<std::string>{beta}));
    ASSERT_NE(Frame().GetActiveChildFrame(), nullptr);
    EXPECT_EQ(Frame().GetActiveChildFrame()->GetDocument()->GetPathName(), beta);
    EXPECT_TRUE(Frame().GetActiveChildFrame()->isMaximized());

    // When none comes back, after the message, a new outline is made as on a first start.
    StopApp();
    std::filesystem::remove(beta);
    prompt.asked.clear();
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idLastSessionOutlinesMissing));
    ASSERT_EQ(app->GetDocuments().size(), 1u);
    EXPECT_TRUE(app->GetDocuments().front()->IsNewUntitled());
}

// A last session whose only window held an outline never saved, discarded at exit, leaves the next start
// as a first start does: with a new outline, not an empty program.
TEST_F(AppStartup, ARestartWhereNoOutlineOfTheLastSessionComesBackStartsANewOne)
{
    WriteOutlines();
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(app->GetDocuments().size(), 1u);
    COutlinerDoc* untitled = app->GetDocuments().front();
    untitled->SetItemText(0, "typed, then not saved", nullptr);
    PumpEvents(20);
    prompt.answers = {PromptAnswer::no};
    StopApp();

    prompt.asked.clear();
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(app->GetDocuments().size(), 1u);
    EXPECT_TRUE(app->GetDocuments().front()->IsNewUntitled());
    EXPECT_NE(app->GetDocuments().front()->GetItem(0)->GetText(), "typed, then not saved");
    EXPECT_TRUE(prompt.asked.empty());

    // Closing every outline before leaving is kept: the next start shows none.
    app->GetDocumentFrame(app->GetDocuments().front())->close();
    PumpEvents(20);
    StopApp();
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(app->GetDocuments().empty());
}

TEST_F(AppStartup, ImportsGoByTheFileName)
{
    ASSERT_TRUE(StartApp());
    const std::string text = home.File("list.TXT");
    std::ofstream(text) << "one\n\ttwo\nthree\n";
    const std::string opml = home.File("feeds.opml");
    std::ofstream(opml) << "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>t</title></head><body>"
                           "<outline text=\"News\"><outline text=\"Sport\"/></outline></body></opml>\n";
    const std::string nativeAsXml = home.File("copy.xml");
    WriteTestOutline(nativeAsXml, {{0, "Native", ""}});
    const std::string opm = home.File("feeds.opm");
    std::filesystem::copy_file(opml, opm);
    const std::string csv = home.File("list.Csv");
    std::ofstream(csv) << "text,keywords\nrow,Red|Blue\n";

    struct Case {
        std::string path;
        std::vector<std::string> rows;
        bool unsupported;
    };
    const Case cases[] = {
        {text, {"one", "    two", "three"}, false},
        {opml, {"News", "    Sport"}, false},
        {nativeAsXml, {"Native"}, false},
        {csv, {"row"}, false},
    };
    for (const Case& c : cases) {
        prompt.asked.clear();
        COutlinerDoc* doc = app->OpenDocumentFile(c.path);
        ASSERT_NE(doc, nullptr) << c.path;
        PumpEvents(20);
        EXPECT_EQ(OutlinePaneRows(app->GetDocumentFrame(doc)->FindView(false)), c.rows) << c.path;
        EXPECT_EQ(prompt.WasAsked(AppStringId::idUnsupportedFormat), c.unsupported) << c.path;
        EXPECT_TRUE(doc->IsNewUntitled()) << c.path;
        EXPECT_EQ(doc->IsModified(), !c.unsupported) << c.path;
    }
    // The imports add nothing to the outline list: they are new outlines. Their keywords join the user's.
    EXPECT_TRUE(app->GetUserConfig()->outlines.empty());
    EXPECT_TRUE(app->GetUserConfig()->keywords.ContainsKeyword("Red"));
    EXPECT_TRUE(app->GetUserConfig()->keywords.ContainsKeyword("Blue"));
    // A request without a path opens nothing at all.
    const int count = app->CountDocuments();
    EXPECT_EQ(app->OpenDocumentFile(""), nullptr);
    EXPECT_EQ(app->CountDocuments(), count);
}

TEST_F(AppStartup, ARefusedOrFailedImportLeavesNoWindowAndSaysWhy)
{
    ASSERT_TRUE(StartApp());
    const std::string taskpaper = home.File("plan.taskpaper");
    std::ofstream(taskpaper) << "Project:\n\t- task\n";
    const std::string opm = home.File("feeds.opm");
    std::ofstream(opm) << "<opml/>\n";
    const std::string broken = home.File("broken.xml");
    std::ofstream(broken) << "<outline><item";
    const std::string missing = home.File("missing.txt");
    const std::string pdb = home.File("junk.pdb");
    std::ofstream(pdb) << "not a database";
    const int count = app->CountDocuments();
    // The damaged XML file says why through the import's own failure dialog, not a message box.
    const std::pair<std::string, std::size_t> cases[] = {{taskpaper, 2}, {opm, 2}, {broken, 0}, {missing, 2}, {pdb, 2}};
    for (const auto& [path, messages] : cases) {
        prompt.asked.clear();
        EXPECT_EQ(app->ImportOutlineFile(path), nullptr) << path;
        EXPECT_EQ(app->OpenDocumentFile(path), nullptr) << path;
        PumpEvents(20);
        EXPECT_EQ(app->CountDocuments(), count) << path;
        EXPECT_EQ(static_cast<int>(Frames().size()), count) << path;
        EXPECT_EQ(prompt.asked.size(), messages) << path << ": each attempt says why";
    }
    // The untouched start-up outline stays for a refused kind, and the next new outline takes the number
    // the failed imports did not use.
    COutlinerDoc* next = app->OnFileNew();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTitle(), "Outline2");
}

TEST_F(AppStartup, ANewOutlinesFirstColumnFillsItsGridAndAnImportKeepsItsOwn)
{
    struct ProgramPanes {
        ProgramPanes() { SetChildPaneFactory(MakeProgramPanes); }
        ~ProgramPanes() { SetChildPaneFactory({}); }
    } panes;
    ASSERT_TRUE(StartApp());
    const auto firstColumn = [](const COutlinerDoc& doc) { return doc.GetOutline().viewDefs.front().columns.GetColumnWidth(0); };
    const auto gridOf = [](CChildFrame* frame) { return dynamic_cast<COutlinerView*>(frame->FindView(false)); };
    // The start-up outline and one from File > New, each in a maximized window.
    ASSERT_NE(app->OnFileNew(), nullptr);
    PumpEvents(50);
    ASSERT_EQ(Frames().size(), 2u);
    for (CChildFrame* frame : Frames()) {
        SCOPED_TRACE(frame->GetDocument()->GetTitle());
        COutlinerView* grid = gridOf(frame);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(firstColumn(*frame->GetDocument()), grid->viewport()->width() - 5);
        // On screen it leaves the room the grid keeps right of the last column.
        EXPECT_GT(grid->GetColumns()[0].width, grid->viewport()->width() - 10);
    }
    // Once the user has typed, the column stays as it is.
    COutlinerDoc& typed = *Frames().back()->GetDocument();
    typed.SetItemText(0, "typed", nullptr);
    const int width = firstColumn(typed);
    Frame().resize(Frame().width() + 100, Frame().height());
    PumpEvents(50);
    EXPECT_EQ(firstColumn(typed), width);

    // An import keeps the width the default view gives.
    const std::string text = home.File("plan.txt");
    std::ofstream(text) << "Project\n\ttask\n";
    COutlinerDoc* imported = app->ImportOutlineFile(text);
    ASSERT_NE(imported, nullptr);
    PumpEvents(50);
    EXPECT_EQ(firstColumn(*imported), 300);
}

TEST_F(AppStartup, TitleAndIdleTextSurviveAnotherWindowClosing)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OnFileNew(), nullptr);
    PumpEvents(20);
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - [Outline2]");

    // Side by side, the frame still names the active outline, and keeps doing so when the other closes.
    auto* area = Frame().findChild<QMdiArea*>("mdiArea");
    ASSERT_NE(area, nullptr);
    area->tileSubWindows();
    area->setActiveSubWindow(Frames()[1]);
    PumpEvents(20);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - Outline2");
    Frames()[0]->close();
    PumpEvents(20);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - Outline2");
    Frames()[0]->showMaximized();
    PumpEvents(20);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - [Outline2]");

    // A menu's tip takes the message line for a while; the idle text comes back after it.
    QStatusTipEvent tip(QStringLiteral("Closes the outline"));
    QApplication::sendEvent(&Frame(), &tip);
    EXPECT_EQ(Frame().GetMessageText(), "Closes the outline");
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&Frame(), &none);
    EXPECT_EQ(Frame().GetMessageText(), "Ready");
}

// Auto-save moves a never-saved outline on to a free name when a file took its own: the window's title,
// its tab, its Window menu entry and, for the active outline, the main window's title follow at once,
// not at the next input.
TEST_F(AppStartup, TheTitlesFollowAnAutoSaveThatMovedTheOutlineToAFreeName)
{
    ASSERT_TRUE(StartApp());
    Frame().ShowMdiTabs(true);
    COutlinerDoc* first = Frames()[0]->GetDocument();
    first->SetItemText(0, "typed", nullptr);
    COutlinerDoc* second = app->OnFileNew();
    ASSERT_NE(second, nullptr);
    Frame().RequestIdleUpdate();
    PumpEvents(20);
    auto titles = [&] {
        std::vector<std::string> result;
        for (CChildFrame* frame : Frames())
            result.push_back(frame->windowTitle().toStdString());
        return result;
    };
    auto tabs = [&] {
        std::vector<std::string> result;
        for (int i = 0; i < Frame().GetTabWnd()->count(); ++i)
            result.push_back(Frame().GetTabWnd()->tabText(i).toStdString());
        return result;
    };
    auto windowMenu = [&] {
        QMenu* menu = Frame().GetMenu("window");
        emit menu->aboutToShow();
        std::vector<std::string> result;
        for (QAction* action : menu->actions())
            if (action->property("windowEntry").toBool())
                result.push_back(action->text().toStdString());
        return result;
    };
    ASSERT_NE(Frame().GetTabWnd(), nullptr);
    ASSERT_EQ(tabs(), (std::vector<std::string>{"Outline1*", "Outline2"}));
    // The first has an entry in the Outline Manager (its properties made one).
    const std::string firstName = first->GetPathName();
    app->GetUserConfig()->outlines.AddOutline(firstName, false, false);
    COutlinesBar* bar = Frame().GetOutlinesBar();
    ASSERT_NE(bar, nullptr);
    bar->SetGrouping(COutlinesBar::flat);
    Frame().RefreshOutlinesBar();
    auto listed = [&] {
        std::vector<std::string> paths;
        for (QTreeWidgetItemIterator it(bar->GetTree()); *it != nullptr; ++it)
            if (!COutlineTree::IsFolder(*it))
                paths.push_back((*it)->text(1).toStdString());
        return paths;
    };
    ASSERT_EQ(listed(), (std::vector<std::string>{firstName}));

    // The outline behind the active one moves; the Outline Manager lists it under its new name at once.
    WriteTestOutline(first->GetPathName(), {{0, "Theirs", ""}});
    Frame().OnAutoSaveTimer();
    ASSERT_EQ(first->GetPathName(), app->GetOutlinesFolder() + "/Outline3.OTL");
    EXPECT_EQ(listed(), (std::vector<std::string>{first->GetPathName()}));
    PumpEvents(20);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Outline3*", "Outline2"}));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"Outline3*", "Outline2"}));
    EXPECT_EQ(windowMenu(), (std::vector<std::string>{"&1 Outline3*", "&2 Outline2"}));

    // The active one moves.
    second->SetItemText(0, "typed too", nullptr);
    Frame().RequestIdleUpdate();
    PumpEvents(20);
    WriteTestOutline(second->GetPathName(), {{0, "Theirs", ""}});
    Frame().OnAutoSaveTimer();
    ASSERT_EQ(second->GetPathName(), app->GetOutlinesFolder() + "/Outline4.OTL");
    PumpEvents(20);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"Outline3*", "Outline4*"}));
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Kelsim Tarvik - [Outline4*]");
    prompt.answers = {PromptAnswer::no, PromptAnswer::no};
}

// An auto-save copy that cannot be written (a folder holds its name) is said in the status bar, once:
// not again at every tick while it keeps failing, and again when it fails after a copy was written.
TEST_F(AppStartup, AnAutoSaveCopyThatCannotBeWrittenIsSaidOnce)
{
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    ASSERT_TRUE(StartApp());
    COutlinerDoc* doc = app->OpenDocumentFile(alpha);
    ASSERT_NE(doc, nullptr);
    const std::string copy = home.File("alpha.OTB");
    std::filesystem::create_directory(copy);
    const std::string said = "The auto-save copy " + copy + " could not be written";

    doc->SetItemText(0, "typed", nullptr);
    Frame().OnAutoSaveTimer();
    EXPECT_EQ(Frame().GetMessageText().rfind(said, 0), 0u) << Frame().GetMessageText();
    doc->SetItemText(0, "typed more", nullptr);
    Frame().OnAutoSaveTimer();
    EXPECT_EQ(Frame().GetMessageText(), "Ready");

    std::filesystem::remove(copy);
    Frame().OnAutoSaveTimer();
    EXPECT_EQ(Frame().GetMessageText(), "Ready");
    EXPECT_TRUE(FileExists(copy));
    std::filesystem::remove(copy);
    std::filesystem::create_directory(copy);
    doc->SetItemText(0, "typed again", nullptr);
    Frame().OnAutoSaveTimer();
    EXPECT_EQ(Frame().GetMessageText().rfind(said, 0), 0u) << Frame().GetMessageText();
    std::filesystem::remove(copy);
    prompt.answers = {PromptAnswer::no};
}

// An outline opened through a link that another program then points at another open outline's file:
// declining to reload it (450) never lets its save write over that outline's file. The save is refused,
// naming the window that has the file, as a Save As onto it is.
TEST_F(AppStartup, ASaveThroughALinkNeverWritesOverAnotherOpenOutlinesFile)
{
    const std::string first = home.File("first.otl");
    const std::string second = home.File("second.otl");
    const std::string link = home.File("link.otl");
    WriteTestOutline(first, {{0, "First", ""}});
    WriteTestOutline(second, {{0, "Second", ""}});
    // The two files' times differ however coarse the file system's clock is.
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    const timespec times[2] = {st.st_mtim, {st.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
    std::filesystem::create_symlink("first.otl", link);
    ASSERT_TRUE(StartApp());
    COutlinerDoc* linked = app->OpenDocumentFile(link);
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(app->OpenDocumentFile(second), nullptr);
    const std::string secondBytes = ReadText(second);

    std::filesystem::remove(link);
    std::filesystem::create_symlink("second.otl", link);
    prompt.asked.clear();
    prompt.answers = {PromptAnswer::no};
    linked->SetItemText(0, "First edited", nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].id, 450u);

    EXPECT_FALSE(app->SaveDocument(*linked, false));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].id, AppStringId::idFileOfOpenOutline);
    EXPECT_NE(prompt.asked[1].text.find("\"second\""), std::string::npos) << prompt.asked[1].text;
    EXPECT_EQ(ReadText(second), secondBytes);
    EXPECT_EQ(ReadText(first).find("First edited"), std::string::npos);
    EXPECT_TRUE(linked->IsModified());
    prompt.answers = {PromptAnswer::no};
}

TEST_F(AppStartup, ImportDialogOffersEveryKindFromTheOutlineFolder)
{
    ASSERT_TRUE(StartApp());
    app->OnImport();  // cancelled
    EXPECT_EQ(app->openFileFolder, app->GetOutlinesFolder());
    // Every importable kind first, each pattern in both cases, then one filter per kind, labelled once.
    const std::string& filter = app->openFileFilter;
    EXPECT_EQ(filter.substr(0, filter.find('|')), "All importable files");
    const std::string all = filter.substr(filter.find('|') + 1, filter.find('|', filter.find('|') + 1) - filter.find('|') - 1);
    for (const char* pattern : {"*.xml", "*.XML", "*.opml", "*.OPML", "*.csv", "*.CSV", "*.mm", "*.MM", "*.txt", "*.TXT", "*.pdb", "*.PDB"})
        EXPECT_NE((";" + all + ";").find(std::string(";") + pattern + ";"), std::string::npos) << pattern << " in " << all;
    EXPECT_NE(filter.find("|XML (Extensible Markup Language)(*.XML)|*.xml;*.XML|"), std::string::npos) << filter;

    // The folder of the file imported last is where the next import starts.
    const std::string folder = home.File("imports");
    std::filesystem::create_directories(folder);
    const std::string document = folder + "/Document.xml";
    WriteTestOutline(document, {{0, "Mapped", ""}});
    app->openFileAnswer = document;
    app->OnImport();
    app->openFileAnswer.clear();
    app->OnImport();
    EXPECT_EQ(app->openFileFolder, folder);
}

TEST_F(AppStartup, TheOutlineIdRegistryMovesOutOfTheProgramFolderOnce)
{
    COutlineInfo old;
    old.LoadFrom(programFolder + "/TarvikOutlines.DAT");
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    old.SetId(alpha, 77);
    ASSERT_TRUE(old.Save());

    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(FileExists(programFolder + "/TarvikOutlines.DAT"));
    EXPECT_TRUE(FileExists(home.DataHome() + "/Kelsim/TarvikOutlines.DAT"));
    ASSERT_NE(app->GetOutlineInfo().FindByPath(alpha), nullptr);
    EXPECT_EQ(app->GetOutlineInfo().FindByPath(alpha)->id, 77u);
    StopApp();

    // With a copy in both places, the data folder's wins and the program folder's stays.
    COutlineInfo other;
    other.LoadFrom(programFolder + "/TarvikOutlines.DAT");
    other.SetId(alpha, 78);
    ASSERT_TRUE(other.Save());
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(FileExists(programFolder + "/TarvikOutlines.DAT"));
    EXPECT_EQ(app->GetOutlineInfo().FindByPath(alpha)->id, 77u);

    // A damaged registry is reported, and the program goes on.
    StopApp();
    std::ofstream(home.DataHome() + "/Kelsim/TarvikOutlines.DAT", std::ios::trunc) << "garbage that is no registry";
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idOutlineIdsDamaged));
}

TEST_F(AppStartup, LinkTagsAndFoundItems)
{
    WriteOutlines();
    ASSERT_TRUE(StartApp());
    COutlinerDoc* doc = app->OpenDocumentFile(alpha);
    ASSERT_NE(doc, nullptr);
    const std::uint32_t gammaId = doc->GetItem(2)->GetId();

    CXmlDocument tags;
    ASSERT_TRUE(tags.LoadBytes("<link-tags><link-tag tag-id=\"5\" outline=\"alpha\" target-id=\"1\"/>"
                               "<link-tag tag-id=\"6\" outline=\"renamed\" target-id=\"1\"/></link-tags>"));
    app->GetUserConfig()->linkTags.ReadXml(CXmlNode::Root(tags));

    app->OpenByLinkTag(99);
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idLinkTagNotFound));
    app->OpenByLinkTag(6);
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().id, AppStringId::idLinkTagOutlineMissing);
    EXPECT_NE(prompt.asked.back().text.find("'renamed'"), std::string::npos);
    prompt.asked.clear();
    app->OpenByLinkTag(5);
    EXPECT_TRUE(prompt.asked.empty());

    // A found item: the outline opens at the item.
    app->OpenOutlineAtItem(alpha, gammaId);
    EXPECT_EQ(doc->GetOutline().currentItem, 2);

    // The same through the frame's message, with the path kept in the profile.
    doc->SetCurrentItem(0, 0, nullptr);
    app->OnInstanceMessage({FrameMsg::openFoundItem, 0, gammaId, alpha});
    EXPECT_EQ(GetProfileString("Find", "GDTfile"), alpha);
    EXPECT_EQ(doc->GetOutline().currentItem, 2);
}

TEST_F(AppStartup, PortableCarrowinKeepsItsSettingsBesideTheProgram)
{
    ASSERT_TRUE(StartApp({"-Carrowin"}));
    EXPECT_TRUE(app->IsPortable());
    EXPECT_FALSE(app->IsU3());
    EXPECT_EQ(app->GetAppDataFolder(), programFolder);
    EXPECT_EQ(app->GetOutlinesFolder(), programFolder + "/Outlines");
    WriteProfileInt("Settings", "AutoSaveFrequency", 7);
    StopApp();

    EXPECT_TRUE(FileExists(programFolder + "/Tarvik-Settings.xml"));
    // Nothing is left on the host: no registry file, no desktop registration.
    EXPECT_FALSE(FileExists(RegistryFile()));
    EXPECT_FALSE(FileExists(home.DataHome() + "/applications/kelsim-tarvik.desktop"));

    ASSERT_TRUE(StartApp({"-Carrowin"}));
    EXPECT_EQ(GetProfileInt("Settings", "AutoSaveFrequency", 0), 7);
    EXPECT_EQ(GetAppSettings().GetAutoSaveFrequency(), 7);
}

TEST_F(AppStartup, PortableSettingsThatCannotBeReadAreKeptNotOverwritten)
{
    const std::string settings = programFolder + "/Tarvik-Settings.xml";
    const std::string damaged = "<?xml version=\"1.0\"?>\r\n<tarvik-settings version=\"1\"><key name=\"Settings\">";
    std::ofstream(settings, std::ios::binary) << damaged;
    ASSERT_TRUE(StartApp({"-Carrowin"}));
    WriteProfileInt("Settings", "AutoSaveFrequency", 7);
    StopApp();

    // Moved aside at the start; the exit wrote a new file beside it.
    EXPECT_EQ(ReadText(settings + ".damaged"), damaged);
    ASSERT_TRUE(StartApp({"-Carrowin"}));
    EXPECT_EQ(GetProfileInt("Settings", "AutoSaveFrequency", 0), 7);
    StopApp();
    EXPECT_EQ(ReadText(settings + ".damaged"), damaged);
    EXPECT_FALSE(FileExists(settings + ".damaged-2"));
}

TEST_F(AppStartup, U3WithoutItsEnvironmentIsTheNormalLayout)
{
    ASSERT_TRUE(StartApp({"-U3"}));
    EXPECT_FALSE(app->IsPortable());
    EXPECT_EQ(app->GetAppDataFolder(), home.DataHome() + "/Kelsim");
    StopApp();

    const std::string drive = home.File("drive");
    for (const char* sub : {"Data", "Documents", "Host", "Exec"})
        std::filesystem::create_directories(drive + "/" + sub);
    home.Environment().Set("U3_APP_DATA_PATH", drive + "/Data");
    home.Environment().Set("U3_DEVICE_DOCUMENT_PATH", drive + "/Documents");
    home.Environment().Set("U3_HOST_EXEC_PATH", drive + "/Host");
    home.Environment().Set("U3_DEVICE_EXEC_PATH", drive + "/Exec");
    home.Environment().Set("U3_DEVICE_SERIAL", "X1");
    ASSERT_TRUE(StartApp({"-U3"}));
    EXPECT_TRUE(app->IsU3());
    EXPECT_EQ(app->GetOutlinesFolder(), drive + "/Documents/Tarvik");
    std::string expanded = "%INSTALLAUXPATH%/t.oxt";
    ExpandPathMacros(expanded);
    EXPECT_EQ(expanded, drive + "/Exec/t.oxt");
    StopApp();
    EXPECT_TRUE(FileExists(drive + "/Data/Tarvik-Settings.xml"));
}

// ---- other processes: the real program beside the tests ----

class AppProcesses : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        program = TarvikProgramPath();
        ASSERT_FALSE(program.empty()) << "the tarvik program is not built";
    }

    // Starts the program with the test's environment (and the overrides); true once it runs.
    bool StartProgram(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Leak reports of the platform libraries are no concern of these runs.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const auto& [name, value] : environmentOverrides)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program), arguments);
        return process.waitForStarted(10000);
    }

    // Runs the program while this process keeps answering its own events.
    // pump false: this process stays still meanwhile (nothing of it can write anything, nor take a
    // hand-over).
    // limitMs: a run still going then is ended, and the result is -3; no run goes on unbounded, so a
    // start that never ends (a broken hand-over, say) fails its test instead of hanging it.
    int RunProgram(const QStringList& arguments, const std::function<void()>& whileRunning = {}, bool pump = true,
                   int limitMs = 60000)
    {
        QProcess process;
        if (!StartProgram(process, arguments))
            return -1;
        QElapsedTimer running;
        running.start();
        while (!process.waitForFinished(20)) {
            if (process.state() == QProcess::NotRunning)
                break;
            if (running.elapsed() > limitMs) {
                process.kill();
                process.waitForFinished(10000);
                lastOutput = process.readAllStandardError().toStdString();
                return -3;
            }
            if (pump)
                PumpEvents(5);
            if (whileRunning)
                whileRunning();
        }
        lastOutput = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    std::string program;
    std::string lastOutput;
    std::vector<std::pair<QString, QString>> environmentOverrides;
};

TEST_F(AppProcesses, AStartWithoutADisplaySaysSoAndWritesNoCrashReport)
{
    const std::string temp = home.File("tmp");
    ASSERT_TRUE(CreateFolderTree(temp));
    environmentOverrides = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":7919"}, {"TMPDIR", QString::fromStdString(temp)}};
    EXPECT_EQ(RunProgram({}, {}, false), 1) << lastOutput;
    EXPECT_NE(lastOutput.find("cannot open the display \":7919\""), std::string::npos) << lastOutput;
    EXPECT_EQ(lastOutput.find("stop working"), std::string::npos) << lastOutput;
    EXPECT_FALSE(FileExists(temp + "/Kelsim Tarvik-" + std::to_string(::getuid()))) << "a crash folder was made";
    EXPECT_FALSE(FileExists(RegistryFile()));
}

TEST_F(AppProcesses, ASecondStartHandsItsFileToTheFirst)
{
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}, {0, "Second", ""}});
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(PumpUntil([&] { return FileExists(RegistryFile()); }));

    // The second start hands its file over and ends once it was taken; it writes no settings of its own
    // (the first one writes its own meanwhile, so the second looks for them elsewhere).
    const std::string secondConfig = home.File("second-config");
    environmentOverrides = {{"XDG_CONFIG_HOME", QString::fromStdString(secondConfig)}};
    EXPECT_EQ(RunProgram({QString::fromStdString(alpha)}), 0) << lastOutput;
    environmentOverrides.clear();
    EXPECT_FALSE(FileExists(secondConfig + "/Kelsim/Tarvik/registry.xml"));
    ASSERT_TRUE(PumpUntil([&] { return app->FindDocumentOfFile(alpha) != nullptr; }));
    EXPECT_EQ(app->CountDocuments(), 1);  // in place of the untouched start-up outline

    // An item found by desktop search, also handed over.
    COutlinerDoc* doc = app->FindDocumentOfFile(alpha);
    const std::uint32_t id = doc->GetItem(1)->GetId();
    EXPECT_EQ(RunProgram({QString("-uid:%1").arg(id), QString::fromStdString(alpha)}), 0) << lastOutput;
    ASSERT_TRUE(PumpUntil([&] { return doc->GetOutline().currentItem == 1; }));
    EXPECT_EQ(GetProfileString("Find", "GDTfile"), alpha);

    // Neither does a job.
    PumpEvents(50);
    const std::string before = ReadText(RegistryFile());
    RunProgram({"-xmlexport", QString::fromStdString(alpha), QString::fromStdString(home.File("out.xml"))}, {}, false);
    EXPECT_TRUE(FileExists(home.File("out.xml"))) << lastOutput;
    EXPECT_EQ(ReadText(RegistryFile()), before);
}

TEST_F(AppProcesses, ASecondStartWhileTheFirstAsksAtStartUpHandsOverAndEnds)
{
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    // An outline never saved left its auto-save copy: the first start asks about it.
    const std::string folder = home.Documents() + "/Kelsim/Tarvik";
    ASSERT_TRUE(CreateFolderTree(folder));
    WriteTestOutline(folder + "/Outline1.OTB", {{0, "Lost", ""}});

    // Two more starts while the question is open, one with a file, one without; each ends at once
    // (a start that ran on its own would still be running when its time is up).
    std::vector<int> codes;
    prompt.whileAsking = [&] {
        if (prompt.asked.back().id != 424u || !codes.empty())
            return;
        codes.push_back(RunProgram({}, {}, true, 30000));
        codes.push_back(RunProgram({QString::fromStdString(alpha)}, {}, true, 30000));
    };
    prompt.answers = {PromptAnswer::yes};
    ASSERT_TRUE(StartApp());
    prompt.whileAsking = nullptr;
    EXPECT_EQ(codes, (std::vector<int>{0, 0})) << lastOutput;

    // Once the first is ready, the file opens in it, beside the outline brought back.
    ASSERT_TRUE(PumpUntil([&] { return app->FindDocumentOfFile(alpha) != nullptr; }));
    EXPECT_NE(app->FindDocumentOfFile(folder + "/Outline1.OTL"), nullptr);
    EXPECT_EQ(app->CountDocuments(), 2);
    EXPECT_EQ(Frame().GetActiveChildFrame(), app->GetDocumentFrame(app->FindDocumentOfFile(alpha)));
}

// A running program that is stopped (or hung) accepts the bytes of a hand-over and never acts on them: the
// second start says so, on its standard error and in a message, and fails, instead of ending as if the
// file had been handed over.
TEST_F(AppProcesses, AHandOverTheRunningProgramNeverTakesIsReportedAndFails)
{
    const std::string alpha = home.File("alpha.otl");
    WriteTestOutline(alpha, {{0, "Alpha", ""}});
    QProcess first;
    ASSERT_TRUE(StartProgram(first, {}));
    const auto endFirst = qScopeGuard([&] {
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        first.kill();
        first.waitForFinished(10000);
    });
    // Ready once it takes a request.
    const std::string socket = home.RuntimeDir() + "/tarvik/instance.sock";
    ASSERT_TRUE(PumpUntil(
        [&] { return FileExists(socket) && SendInstanceMessages(socket, {{FrameMsg::activate, 0, 0, {}}}, 200); },
        60000));

    // This test is the second start, so that its message is answered by the scripted prompt.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    testing::internal::CaptureStderr();
    const bool started = StartApp({alpha});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idRunningInstanceSilent));
    EXPECT_NE(said.find(LoadString(AppStringId::idRunningInstanceSilent)), std::string::npos) << said;
    StopApp();
    EXPECT_EQ(exitCode, 1);

    // Going again, the same program takes the hand-over: nothing is said and the start ends well.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGCONT), 0);
    prompt.asked.clear();
    EXPECT_FALSE(StartApp({alpha}));
    EXPECT_TRUE(prompt.asked.empty());
    StopApp();
    EXPECT_EQ(exitCode, 0);
}

TEST_F(AppProcesses, StopClosesTheRunningInstance)
{
    ASSERT_TRUE(StartApp());
    bool ended = false;
    const int code = RunProgram({"-stop"}, [&] {
        // The close request arrives; once the window has closed, this instance ends like a process.
        if (!ended && !Frame().isVisible()) {
            ended = true;
            StopApp();
        }
    });
    EXPECT_EQ(code, 0) << lastOutput;
    EXPECT_TRUE(ended);
    EXPECT_TRUE(FileExists(RegistryFile()));
}

TEST_F(AppProcesses, TheProgramStartsAndStopsOnItsOwn)
{
    // "stop" with no instance running returns at once and touches no settings.
    EXPECT_EQ(RunProgram({"-stop"}), 0) << lastOutput;
    EXPECT_FALSE(FileExists(RegistryFile()));

    QProcess first;
    ASSERT_TRUE(StartProgram(first, {}));
    const std::string socket = home.RuntimeDir() + "/tarvik/instance.sock";
    ASSERT_TRUE(PumpUntil([&] { return FileExists(socket) && SendInstanceMessages(socket, {}, 200); }, 60000));

    EXPECT_EQ(RunProgram({"-stop"}), 0) << lastOutput;
    if (first.state() != QProcess::NotRunning) {
        ASSERT_TRUE(first.waitForFinished(30000));
    }
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(FileExists(RegistryFile()));
}

}  // namespace
