// The outline window's export commands: export file names, the fixed exports through a scripted save
// dialog, template menus, template exports (the template's own output name) and template printing; and
// that neither they nor Save As ever write over the file of an open outline.

#include "AppTestSupport.h"

#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "DesktopOpen.h"
#include "File.h"
#include "MainFrame.h"
#include "OutlinerDoc.h"
#include "PathMacros.h"
#include "StringTable.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line endings as written, so two reads of one file can be compared byte for
// byte. A path that can't be opened gives an empty string and no error: a check that some text is
// found then fails as it should, but a check that two reads are equal would pass if both had
// failed.
std::string ReadExportFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The stream is a temporary, so the file is flushed and closed
// when the statement ends and the next line can read it. Folders are not created and a failed
// write is silent, so the parent folder has to exist.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ExportFileName, ModifiedMarkGoesAndUnsafeCharactersBecomeDashes)
{
    // The colon and the slash each become a dash, the space stays, and the star at the end is
    // dropped as the modified mark.
    EXPECT_EQ(CChildFrame::MakeExportFileName("Plans: 2024/Q1*"), "Plans- 2024-Q1");
    // A star inside the name is no modified mark: "b*c" becomes "b-c". Each unsafe character gives
    // one dash, so the length stays the same.
    EXPECT_EQ(CChildFrame::MakeExportFileName("a\\b*c?d\"e<f>g|h"), "a-b-c-d-e-f-g-h");
    EXPECT_EQ(CChildFrame::MakeExportFileName("Plain"), "Plain");
    EXPECT_EQ(CChildFrame::MakeExportFileName(""), "");
}

// Swaps the save dialog, the template printer and the desktop opener for lambdas that record what
// the commands hand them, so no window, printer or other program is needed. The order is: write
// templates, start the app with an outline, build the template menu, run a command, then check the
// records.
class ExportCommands : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        // The request is stored before the answer is picked, so a cancelled dialog counts in
        // requests too. Queued answers are used up first, then dialogAnswer is given again and
        // again.
        CChildFrame::SetSaveDialog([this](QWidget*, const CChildFrame::SaveDialogRequest& request) {
            requests.push_back(request);
            if (dialogAnswers.empty())
                return dialogAnswer;
            std::string answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            return answer;
        });
        // The text and the folder's permissions have to be read during this call, because the file
        // is gone once the print command returns.
        CChildFrame::SetTemplateOutputPrinter([this](QWidget*, const std::string& path, const std::string& extension) {
            printedPath = path;
            printedText = ReadExportFile(path);
            printedExtension = extension;
            printedFolderPermissions = std::filesystem::status(std::filesystem::path(path).parent_path()).permissions();
            return true;
        });
        SetDesktopUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        // These hooks are set through static functions and hold this fixture's address. Left in
        // place, they would outlive the fixture, and a later call would use a destroyed object.
        CChildFrame::SetSaveDialog({});
        CChildFrame::SetTemplateOutputPrinter({});
        SetDesktopUrlOpener({});
        CAppFixture::TearDown();
    }
    // Writes the three-item outline, starts the app and opens the file. The result is null when
    // the app doesn't start or the file doesn't open, so each test asserts on it before using the
    // frame.
    CChildFrame* StartWithOutline()
    {
        std::filesystem::create_directories(home.File("work"));
        WriteTestOutline(outlinePath, {{0, "Alpha", "alpha's note"}, {1, "Beta", ""}, {0, "Gamma", ""}});
        if (!StartApp())
            return nullptr;
        COutlinerDoc* doc = app->OpenDocumentFile(outlinePath);
        PumpEvents(30);
        return doc != nullptr ? app->GetDocumentFrame(doc) : nullptr;
    }
    // The options go in as they are between two section headers, so every option has to end with a
    // newline: "EXTENSION=txt\n" puts [ITEM_BEGIN] on a line of its own. An empty string leaves
    // the options section empty. The #TEXT# line is what brings the item texts into the output,
    // which tests look for.
    void WriteTemplate(const std::string& name, const std::string& options)
    {
        WriteText(programFolder + "/" + name, "[OPTIONS]\n" + options + "[ITEM_BEGIN]\n#TEXT#\n");
    }

    // The stem "plans" comes back in the suggested export names and, in quotes, in the refusal
    // messages.
    std::string outlinePath = home.File("work/plans.otl");
    // One entry for each dialog shown, in order. Tests that run several commands clear it in
    // between to count from zero.
    std::vector<CChildFrame::SaveDialogRequest> requests;
    // Empty stands for a cancelled dialog. As this answer repeats, a path that gets refused
    // belongs in dialogAnswers with a free one after it, or the dialog would keep coming back with
    // no way out.
    std::string dialogAnswer;
    // Answers in turn, ahead of dialogAnswer.
    std::deque<std::string> dialogAnswers;
    // Still empty means the printer was not called; tests rely on that.
    std::string printedPath;
    std::string printedText;
    std::string printedExtension;
    std::filesystem::perms printedFolderPermissions = std::filesystem::perms::unknown;
    std::vector<std::string> opened;
};

TEST_F(ExportCommands, FixedExportsOfferTheirDialogsAndWrite)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    // The preset serves twice: as the name the dialog should suggest in the outline's folder, and
    // as the file name of the answer in the "out" folder.
    struct Case {
        unsigned id;
        unsigned filter;
        const char* extension;
        const char* preset;
        const char* content;
    };
    // Extensions are compared with their case, so "CSV" and "pdb" have to match exactly although
    // the suggested names are in lower case. The pdb row also expects a "NO_" prefix before the
    // outline's name. The last column is one item text that must turn up in the written file.
    for (const Case& c : {Case{Cmd::exportCsv, 142, "CSV", "plans.csv", "Alpha"},
                          Case{Cmd::exportText, 145, "TXT", "plans.txt", "Gamma"},
                          Case{Cmd::exportHtml, 157, "HTM", "plans.htm", "Beta"},
                          Case{Cmd::exportXml, 292, "XML", "plans.xml", "Gamma"},
                          Case{Cmd::exportPdb, 438, "pdb", "NO_plans.pdb", "Alpha"}}) {
        requests.clear();
        // The answer lies in another folder than the suggestion, which shows that the export
        // follows the dialog's answer and not its own preset.
        dialogAnswer = home.File(std::string("out/") + c.preset);
        std::filesystem::create_directories(home.File("out"));
        ASSERT_TRUE(frame->RunCommand(c.id));
        ASSERT_EQ(requests.size(), 1u) << c.id;
        EXPECT_EQ(requests[0].title, "Export to File");
        EXPECT_EQ(requests[0].filter, LoadString(c.filter));
        EXPECT_EQ(requests[0].extension, c.extension);
        EXPECT_EQ(requests[0].path, home.File(std::string("work/") + c.preset)) << c.id;
        // Here the dialog itself is told to ask before replacing a file. Template exports pass
        // false, as the document asks for them.
        EXPECT_TRUE(requests[0].confirmOverwrite);
        EXPECT_NE(ReadExportFile(dialogAnswer).find(c.content), std::string::npos) << c.id;
        EXPECT_FALSE(frame->IsDialogOpen());
    }
    // The prompts were not cleared inside the loop, so this covers all five exports: success
    // brings no message.
    EXPECT_TRUE(prompt.asked.empty());

    // Cancelled: nothing written, nothing asked.
    dialogAnswer.clear();
    frame->RunCommand(Cmd::exportCsv);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(ExportCommands, ExportsNeverReplaceTheFileOfAnOpenOutline)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    const std::string other = home.File("work/other.otl");
    WriteTestOutline(other, {{0, "Other", ""}});
    ASSERT_NE(app->OpenDocumentFile(other), nullptr);
    // A new outline not yet saved: its file is still to be written.
    COutlinerDoc* fresh = app->OnFileNew();
    ASSERT_NE(fresh, nullptr);
    // The new outline already has a path but no file there. A check that looks at existing files
    // would let this name through, so the refusal must come from the path the open document holds.
    ASSERT_FALSE(PathIsTaken(fresh->GetPathName()));
    PumpEvents(30);
    // Two more outlines were opened since, so the first one's window is made the active one again
    // before its commands run.
    Frame().GetMdiArea()->setActiveSubWindow(frame);
    // The link sits outside "work", so it doesn't show up in the folder listing at the end.
    std::filesystem::create_symlink(outlinePath, home.File("link.otl"));
    std::filesystem::create_directories(home.File("out"));
    const std::string before = ReadExportFile(outlinePath);
    // Spells the same path with a detour: "/a/docs/New.otl" would become
    // "/a/docs/../docs/New.otl". Comparing the two as plain strings would not find them equal.
    const std::string freshSpelled =
        (std::filesystem::path(fresh->GetPathName()).parent_path() / ".." /
         std::filesystem::path(fresh->GetPathName()).parent_path().filename() /
         std::filesystem::path(fresh->GetPathName()).filename())
            .string();

    WriteTemplate("Report.oxt", "EXTENSION=txt\n");
    // The menu has to be built before a template command runs, since the command id is an index
    // into the list this call fills. With one template, templateExportFirst is the id that works.
    frame->BuildTemplateMenu(frame->GetExportMenu(), Cmd::templateExportFirst, 5, true);
    for (unsigned id : {Cmd::exportCsv, Cmd::exportText, Cmd::exportHtml, Cmd::exportXml, Cmd::exportPdb,
                        Cmd::templateExportFirst}) {
        requests.clear();
        prompt.asked.clear();
        // This outline's own file, its file through a link, another open outline's file spelled another
        // way, the file a new outline is to be saved as: each refused, each naming its outline, and the
        // dialog comes back with the refused name until a free one is chosen.
        const std::vector<std::pair<std::string, std::string>> refused = {
            {outlinePath, "plans"}, {home.File("link.otl"), "plans"},
            {home.File("work/../work/other.otl"), "other"}, {freshSpelled, fresh->GetOutlineName()}};
        // Queued in the order of the table, so prompt i and request i + 1 both belong to entry i
        // in the checks below.
        for (const auto& [path, owner] : refused)
            dialogAnswers.push_back(path);
        // The command id is part of the name, so each export gets a new file and no replace
        // question mixes with the refusals.
        const std::string good = home.File("out/export-" + std::to_string(id));
        dialogAnswers.push_back(good);
        ASSERT_TRUE(frame->RunCommand(id));
        // Four refused names and one free name make five dialogs.
        ASSERT_EQ(requests.size(), refused.size() + 1) << id;
        // At least four, not exactly four: the template export asks one more question after
        // writing, whether to show the file. The refusals come first, so indexes 0 to 3 are
        // theirs.
        ASSERT_GE(prompt.asked.size(), refused.size()) << id;
        for (std::size_t i = 0; i < refused.size(); ++i) {
            EXPECT_EQ(prompt.asked[i].id, AppStringId::idFileOfOpenOutline) << id;
            // The message must hold the path as it was chosen, link or detour included, not the
            // resolved one.
            EXPECT_NE(prompt.asked[i].text.find(refused[i].first), std::string::npos) << prompt.asked[i].text;
            EXPECT_NE(prompt.asked[i].text.find("\"" + refused[i].second + "\""), std::string::npos)
                << prompt.asked[i].text;
            // The first request carries the normal suggestion; each later one starts from the name
            // just refused.
            EXPECT_EQ(requests[i + 1].path, refused[i].first) << id;
        }
        EXPECT_TRUE(PathExists(good)) << id;
        EXPECT_FALSE(frame->IsDialogOpen());
    }
    // Every outline file is as it was, with no backup beside it, and no new outline file was written.
    EXPECT_EQ(ReadExportFile(outlinePath), before);
    EXPECT_FALSE(PathIsTaken(fresh->GetPathName()));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.File("work")))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.otl", "plans.otl"}));
    // Neither a refusal nor an export may mark the outline as changed.
    EXPECT_FALSE(frame->GetDocument()->IsModified());
}

TEST_F(ExportCommands, SaveAsNeverWritesOverAnotherOpenOutline)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    COutlinerDoc* first = frame->GetDocument();
    // Left unsaved on purpose: the memory and the file of the first outline now differ, so both a
    // write to its file and a lost edit would be noticed at the end.
    first->SetItemText(0, "Alpha changed", nullptr);
    ASSERT_TRUE(first->IsModified());
    const std::string before = ReadExportFile(outlinePath);
    const std::string other = home.File("work/other.otl");
    WriteTestOutline(other, {{0, "Other", ""}});
    COutlinerDoc* second = app->OpenDocumentFile(other);
    ASSERT_NE(second, nullptr);
    PumpEvents(30);
    second->SetItemText(0, "Other changed", nullptr);
    std::filesystem::create_symlink(outlinePath, home.File("link.otl"));

    // Onto the first outline's file, by its name and through a link: refused, the dialog comes back with
    // the refused name; then a free name is taken.
    const std::string renamed = home.File("work/renamed.otl");
    // The second answer lacks ".otl". Its refusal shows that the extension is added before the
    // check against open outlines: "link" has to come back as "link.otl", which leads to the first
    // outline's file.
    app->saveFileAnswers = {outlinePath, home.File("link"), renamed};
    ASSERT_TRUE(app->GetDocumentFrame(second)->RunCommand(Cmd::fileSaveAs));
    ASSERT_EQ(app->saveFileSuggestions.size(), 3u);
    EXPECT_EQ(app->saveFileSuggestions[1], outlinePath);
    EXPECT_EQ(app->saveFileSuggestions[2], home.File("link.otl"));
    // Two refusals and nothing more: the free name is taken without a question.
    ASSERT_EQ(prompt.asked.size(), 2u);
    for (const CPromptRecord& asked : prompt.asked) {
        EXPECT_EQ(asked.id, AppStringId::idFileOfOpenOutline);
        EXPECT_NE(asked.text.find("\"plans\""), std::string::npos) << asked.text;
    }
    // After Save As the document belongs to the new file, and its change counts as saved.
    EXPECT_EQ(second->GetPathName(), renamed);
    EXPECT_FALSE(second->IsModified());
    EXPECT_NE(ReadExportFile(renamed).find("Other changed"), std::string::npos);
    // The first outline and its file are untouched, with no backup beside it.
    EXPECT_EQ(ReadExportFile(outlinePath), before);
    EXPECT_TRUE(first->IsModified());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.File("work")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The second outline's former file stays where it was; Save As leaves it in place.
    EXPECT_EQ(names, (std::vector<std::string>{"other.otl", "plans.otl", "renamed.otl"}));

    // Save As onto its own file is a plain save.
    prompt.asked.clear();
    second->SetItemText(0, "Saved again", nullptr);
    // This path is also the file of an open outline, but of the very one being saved. The refusal
    // has to leave that case out, or an outline could not be saved under its own name.
    app->saveFileAnswers = {renamed};
    ASSERT_TRUE(app->GetDocumentFrame(second)->RunCommand(Cmd::fileSaveAs));
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_FALSE(second->IsModified());
    EXPECT_NE(ReadExportFile(renamed).find("Saved again"), std::string::npos);
}

TEST_F(ExportCommands, AFailedExportIsReportedEveryTime)
{
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    // The folder is not created anywhere in this test, so opening the file for writing fails for
    // every command.
    dialogAnswer = home.File("missing-folder/x.csv");
    for (unsigned id : {Cmd::exportCsv, Cmd::exportText, Cmd::exportHtml, Cmd::exportXml, Cmd::exportPdb}) {
        // Cleared for each command, so that one message per export is checked and not a total of
        // five.
        prompt.asked.clear();
        frame->RunCommand(id);
        EXPECT_EQ(prompt.asked.size(), 1u) << id;
    }
    // A failed template export reports once and never offers to show the file.
    WriteTemplate("Report.oxt", "EXTENSION=txt\n");
    frame->BuildTemplateMenu(frame->GetExportMenu(), Cmd::templateExportFirst, 5, true);
    prompt.asked.clear();
    frame->RunCommand(Cmd::templateExportFirst);
    ASSERT_EQ(prompt.asked.size(), 1u);
    // 167 is the question that offers to show the file, as the test of a successful template
    // export expects. After a failure the single message has to be another one.
    EXPECT_NE(prompt.asked[0].id, 167u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ExportCommands, TemplateMenusListTheProgramFoldersTemplates)
{
    // Two spellings of the extension check that it is matched without regard to case, while the
    // .txt file has to stay out of the menu.
    WriteTemplate("Beta.OXT", "");
    WriteTemplate("alpha.oxt", "");
    WriteTemplate("notes.txt", "");
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    QMenu* exportMenu = frame->GetExportMenu();
    ASSERT_NE(exportMenu, nullptr);
    frame->BuildTemplateMenu(exportMenu, Cmd::templateExportFirst, 5, true);
    QList<QAction*> actions = exportMenu->actions();
    ASSERT_EQ(actions.size(), 8);  // five exports, a separator, two templates
    EXPECT_TRUE(actions[5]->isSeparator());
    // Upper case comes before lower case here, as in byte order, where "B" is 66 and "a" is 97.
    EXPECT_EQ(actions[6]->text(), "Beta");
    // The action's data holds the command id, and the id minus templateExportFirst is the place in
    // the template list.
    EXPECT_EQ(actions[6]->data().toUInt(), Cmd::templateExportFirst);
    EXPECT_EQ(actions[7]->text(), "alpha");
    // Built again: the same list, not a second copy.
    frame->BuildTemplateMenu(exportMenu, Cmd::templateExportFirst, 5, true);
    PumpEvents(10);
    EXPECT_EQ(exportMenu->actions().size(), 8);

    QMenu* printMenu = frame->GetTemplatePrintMenu();
    // With 0 fixed entries and no separator, the templates start at the top, so the two actions
    // here are the two templates.
    frame->BuildTemplateMenu(printMenu, Cmd::templatePrintFirst, 0, false);
    actions = printMenu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->data().toUInt(), Cmd::templatePrintFirst + 1);

    // Without templates the print popup is empty and the export popup keeps its fixed part.
    std::filesystem::remove(programFolder + "/Beta.OXT");
    std::filesystem::remove(programFolder + "/alpha.oxt");
    // The separator has to go along with the templates: eight entries shrink to the five fixed
    // ones.
    frame->BuildTemplateMenu(exportMenu, Cmd::templateExportFirst, 5, true);
    frame->BuildTemplateMenu(printMenu, Cmd::templatePrintFirst, 0, false);
    EXPECT_EQ(exportMenu->actions().size(), 5);
    EXPECT_TRUE(printMenu->actions().isEmpty());
    // A stale id does nothing.
    requests.clear();
    // Both ids were valid before the rebuild. The list is empty now, so the command must check the
    // index before using it.
    frame->RunCommand(Cmd::templateExportFirst);
    frame->RunCommand(Cmd::templatePrintFirst);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(ExportCommands, AtMostAHundredTemplatesAreListed)
{
    // One more than the limit. Adding 1000 gives every name four digits, "t1000" to "t1100", so
    // they sort the same as text and as numbers.
    for (int i = 0; i < 101; ++i)
        WriteTemplate("t" + std::to_string(1000 + i) + ".oxt", "");
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    frame->BuildTemplateMenu(frame->GetTemplatePrintMenu(), Cmd::templatePrintFirst, 0, false);
    const QList<QAction*> actions = frame->GetTemplatePrintMenu()->actions();
    ASSERT_EQ(actions.size(), 100);
    // The hundredth entry takes the last id of the range, first + 99. A longer list would run into
    // ids beyond the print templates.
    EXPECT_EQ(actions.back()->data().toUInt(), Cmd::templatePrintLast);
}

TEST_F(ExportCommands, TemplateExportAsksWhereAndOffersToShowTheFile)
{
    WriteTemplate("Report.oxt", "EXTENSION=htm\n");
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    frame->BuildTemplateMenu(frame->GetExportMenu(), Cmd::templateExportFirst, 5, true);
    dialogAnswer = home.File("work/report.htm");
    // Answers the one question expected, whether to show the file; the target is new, so nothing
    // is asked about replacing it.
    prompt.answers = {PromptAnswer::yes};
    ASSERT_TRUE(frame->RunCommand(Cmd::templateExportFirst));
    ASSERT_EQ(requests.size(), 1u);
    // Label and pattern take turns between bars, and a double bar ends the list. The template's
    // EXTENSION value fills the first pair and also the ending of the suggested name.
    EXPECT_EQ(requests[0].filter, "htm Files (*.htm)|*.htm|All File Types (*.*)|*.*||");
    EXPECT_EQ(requests[0].extension, "htm");
    EXPECT_EQ(requests[0].path, home.File("work/plans.htm"));
    EXPECT_FALSE(requests[0].confirmOverwrite);  // the document asks once itself
    EXPECT_NE(ReadExportFile(dialogAnswer).find("Gamma"), std::string::npos);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].id, 167u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dialogAnswer);
}

TEST_F(ExportCommands, TemplateOutputNameIsWrittenOnlyWhenNewAndInTheOutlinesFolder)
{
    // One name below the outline's folder, one absolute and one that climbs out of it. From
    // "work", "../climb.txt" leads to climb.txt in the parent folder.
    WriteTemplate("Inside.oxt", "OUTPUT=reports/inside.txt\n");
    WriteTemplate("Outside.oxt", "OUTPUT=" + home.File("elsewhere.txt") + "\n");
    WriteTemplate("Climb.oxt", "OUTPUT=../climb.txt\n");
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    std::filesystem::create_directories(home.File("work/reports"));
    frame->BuildTemplateMenu(frame->GetExportMenu(), Cmd::templateExportFirst, 5, true);
    const std::vector<std::string>& list = CChildFrame::GetTemplateList();
    ASSERT_EQ(list.size(), 3u);
    // Finds a template's place in the list and turns it into its command id, so the test doesn't
    // depend on the order of the menu. An unknown name gives 0, which is below the template ids.
    auto idOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].find(name) != std::string::npos)
                return Cmd::templateExportFirst + static_cast<unsigned>(i);
        return 0u;
    };

    // New and inside: written without a dialog, then the question.
    prompt.answers = {PromptAnswer::no};
    frame->RunCommand(idOf("Inside"));
    EXPECT_TRUE(requests.empty());
    EXPECT_NE(ReadExportFile(home.File("work/reports/inside.txt")).find("Alpha"), std::string::npos);

    // Existing: the dialog opens preset with it; the document asks before replacing.
    WriteText(home.File("work/reports/inside.txt"), "keep me");
    // Cancels the dialog, so the old text must survive: offering the name may not touch the file.
    dialogAnswer.clear();
    frame->RunCommand(idOf("Inside"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, home.File("work/reports/inside.txt"));
    EXPECT_EQ(ReadExportFile(home.File("work/reports/inside.txt")), "keep me");

    // Outside the outline's folder, absolute or climbing out: always the dialog.
    requests.clear();
    // The answer is still empty, so both dialogs are cancelled and neither file may exist
    // afterwards.
    frame->RunCommand(idOf("Outside"));
    frame->RunCommand(idOf("Climb"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, home.File("elsewhere.txt"));
    // The suggestion is the resolved path, without the ".." of the template.
    EXPECT_EQ(requests[1].path, home.File("climb.txt"));
    EXPECT_FALSE(std::filesystem::exists(home.File("elsewhere.txt")));
    EXPECT_FALSE(std::filesystem::exists(home.File("climb.txt")));
}

TEST_F(ExportCommands, TemplatePrintWritesIntoAPrivateFolderAndPrints)
{
    WriteTemplate("Print Me.oxt", "EXTENSION=txt\n");
    CChildFrame* frame = StartWithOutline();
    ASSERT_NE(frame, nullptr);
    frame->BuildTemplateMenu(frame->GetTemplatePrintMenu(), Cmd::templatePrintFirst, 0, false);

    prompt.answers = {PromptAnswer::no};
    frame->RunCommand(Cmd::templatePrintFirst);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Print this outline using the template 'Print Me'?");
    // Answering no has to stop the command before the printer is called.
    EXPECT_TRUE(printedPath.empty());

    prompt.answers = {PromptAnswer::yes};
    frame->RunCommand(Cmd::templatePrintFirst);
    ASSERT_FALSE(printedPath.empty());
    // The file name is the template's name plus its EXTENSION value; the space in the name is
    // kept.
    EXPECT_EQ(std::filesystem::path(printedPath).filename(), "Print Me.txt");
    EXPECT_NE(printedText.find("Beta"), std::string::npos);
    // The mask leaves the nine read, write and execute bits and drops the set-id and sticky bits.
    // What remains must be 0700, so other users can't read the outline text while it is being
    // printed.
    EXPECT_EQ(printedFolderPermissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // The private folder goes with the print.
    EXPECT_FALSE(std::filesystem::exists(printedPath));
}

TEST_F(ExportCommands, TemplatePrintOfANeverSavedOutlineAsksToSaveFirst)
{
    WriteTemplate("Any.oxt", "");
    ASSERT_TRUE(StartApp());
    Frame().ExecuteCommand(Cmd::fileNew);
    PumpEvents(30);
    ASSERT_FALSE(Frames().empty());
    // The window just made is the last in the list.
    CChildFrame* frame = Frames().back();
    frame->BuildTemplateMenu(frame->GetTemplatePrintMenu(), Cmd::templatePrintFirst, 0, false);
    frame->RunCommand(Cmd::templatePrintFirst);
    ASSERT_EQ(prompt.asked.size(), 1u);
    // The only prompt is the one about saving. The print question must not come up as well, and
    // nothing is printed.
    EXPECT_EQ(prompt.asked[0].id, 317u);
    EXPECT_TRUE(printedPath.empty());

    // A new outline's exports start in the documents folder.
    dialogAnswer.clear();
    frame->RunCommand(Cmd::exportCsv);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::filesystem::path(requests[0].path).parent_path().string(), GetDocumentsFolder());
}

}  // namespace

// The real Save As dialog: a name typed without ".otl" is the file the save writes, so the dialog itself
// must ask before replacing that file, not pass the bare name on for the extension to be added after it.
TEST_F(ExportCommands, SaveAsOfANameTypedWithoutItsExtensionAsksBeforeReplacingTheFile)
{
    ASSERT_NE(StartWithOutline(), nullptr);
    const std::string taken = home.File("work/Mine.otl");
    WriteText(taken, "kept");
    QStringList questions;
    bool typed = false;
    // This may be called several times while the file dialog is open. First it types the name,
    // then it says no to the replace question, and at the next call it closes the file dialog.
    // Without that last step the dialog would stay open and the test would hang.
    CModalAnswerer answerer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            ClickMessageBoxButton(*box, QMessageBox::No);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (typed) {
            dialog->reject();
            return;
        }
        typed = true;
        AcceptFileDialogName(*dialog, "Mine");
    });
    // The qualified call reaches COutlinerApp's own function, past the test app's scripted one
    // that answers from saveFileAnswers, so the real dialog appears.
    const std::string chosen =
        app->COutlinerApp::GetSaveFileName({}, "Outlines|*.otl|", home.File("work/plans.otl"));
    answerer.Stop();
    // Refusing to replace and then closing the dialog must count as a cancel, which is an empty
    // path.
    EXPECT_EQ(chosen, "");
    ASSERT_EQ(questions.size(), 1) << questions.join("\n").toStdString();
    // The typed name was "Mine"; the question has to name the file with its extension.
    EXPECT_TRUE(questions[0].contains("Mine.otl")) << questions[0].toStdString();
    EXPECT_EQ(ReadExportFile(taken), "kept");
}
