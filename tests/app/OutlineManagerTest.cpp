// The Outline Manager bar on the real main frame and the outline list commands against real files in a
// private home: the tree per grouping, folder masks, drags, rename, move, delete, forget and the
// category rewrite of a closed outline.

#include "AppTestSupport.h"

#include "ChildFrame.h"
#include "CommandIds.h"
#include "MainFrame.h"
#include "OutlineDetailsDlg.h"
#include "OutlineFile.h"
#include "OutlineTree.h"
#include "OutlinerDoc.h"
#include "OutlinesBar.h"
#include "Profile.h"
#include "TarvikUserConfig.h"

#include <QApplication>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string ReadListedFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree as lines: folders as they are, outlines indented by two blanks.
std::vector<std::string> TreeLines(const COutlinesBar& bar)
{
    std::vector<std::string> lines;
    const COutlineTree* tree = bar.GetTree();
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* top = tree->topLevelItem(row);
        lines.push_back((COutlineTree::IsFolder(top) ? "" : "  ") + top->text(0).toStdString());
        for (int child = 0; child < top->childCount(); ++child)
            lines.push_back("  " + top->child(child)->text(0).toStdString());
    }
    return lines;
}

QTreeWidgetItem* FindItem(const COutlinesBar& bar, const std::string& text, bool folder)
{
    for (QTreeWidgetItemIterator it(bar.GetTree()); *it != nullptr; ++it)
        if ((*it)->text(0).toStdString() == text && COutlineTree::IsFolder(*it) == folder)
            return *it;
    return nullptr;
}

// A window around a bar that answers nothing.
class CQuietBarHost : public IOutlinesBarHost {
public:
    bool IsDesktopUser() override { return false; }
    bool GetOpenOutlineCategory(const COutlineEntry&, std::string&) override { return false; }
    void OpenOutline(const std::string&) override {}
    QAction* GetCommandAction(unsigned) override { return &action; }
    void UpdateCommandActions() override {}
    void ExecuteCommand(unsigned) override {}
    void OnFolderDrop(int, int, const std::string&, const std::string&) override {}
    void OnDropOutside(int, const QPoint&) override {}
    QAction action;
};

class OutlineManager : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        fs::create_directories(home.File("A/Work"));
        fs::create_directories(home.File("B/Work"));
        WriteTestOutline(alpha, {{0, "Alpha one", "note"}, {1, "Alpha two", ""}});
        WriteTestOutline(beta, {{0, "Beta", ""}});
        ASSERT_TRUE(StartApp());
        config = app->GetUserConfig();
        config->categories.SetName(0, "Unfiled", false);
        config->categories.SetName(1, "Work", false);
        config->categories.SetName(2, "Workshop", false);
        Add(alpha, false, "Work");
        Add(beta, true, "");
        Add(home.File("B/Work/gone.otl"), true, "Nowhere").missing = true;
        Frame().RefreshOutlinesBar();
    }
    COutlineEntry& Add(const std::string& path, bool noSync, const std::string& category)
    {
        const int index = config->outlines.AddOutline(path, !noSync, false);
        COutlineEntry& entry = config->outlines[static_cast<std::size_t>(index)];
        entry.noSync = noSync;
        entry.category = category;
        return entry;
    }
    COutlinesBar& Bar() { return *Frame().GetOutlinesBar(); }
    void Select(std::vector<unsigned> entries) { Bar().SelectEntries(entries); }
    void Group(int grouping)
    {
        Bar().SetGrouping(grouping);
        Bar().Rebuild();
    }

    std::string alpha = home.File("A/Work/alpha.otl");
    std::string beta = home.File("B/Work/beta.OTL");
    CTarvikUserConfig* config = nullptr;
};

TEST_F(OutlineManager, TreePerGrouping)
{
    struct Case {
        int grouping;
        bool hideLocal;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // No folder for "Nowhere" and none for an empty category: both go to the slot-0 folder.
        {COutlinesBar::byCategory, false, {"Unfiled", "  beta", "  gone", "Work", "  alpha", "Workshop"}},
        {COutlinesBar::byStatus, false, {"Desktop", "  beta", "Missing Outlines", "  gone", "Synchronize", "  alpha"}},
        {COutlinesBar::byStatus, true, {"Missing Outlines", "Synchronize", "  alpha"}},
        {COutlinesBar::flat, false, {"  alpha", "  beta", "  gone"}},
        // Two folders of the same name in different places stay two folders.
        {COutlinesBar::byFolder, false, {"Work", "  alpha", "Work", "  beta", "  gone"}},
    };
    for (const Case& c : cases) {
        if (Bar().GetHideLocal() != c.hideLocal)
            Bar().ToggleHideLocal();
        Group(c.grouping);
        EXPECT_EQ(TreeLines(Bar()), c.lines) << c.grouping << " " << c.hideLocal;
    }
    EXPECT_EQ(GetProfileInt("App", "OBHideLocal", -1), 0);
    EXPECT_EQ(Bar().GetFolderPaths(), (std::vector<std::string>{home.File("A/Work"), home.File("B/Work")}));
    // Without a slot-0 name an outline without a folder is not listed by category.
    config->categories.SetName(0, "", false);
    Group(COutlinesBar::byCategory);
    EXPECT_EQ(TreeLines(Bar()), (std::vector<std::string>{"Work", "  alpha", "Workshop"}));
}

TEST_F(OutlineManager, FolderMasksAndSettingsAreKeptAndClamped)
{
    Group(COutlinesBar::byStatus);
    FindItem(Bar(), "Missing Outlines", true)->setExpanded(false);
    Bar().SaveSettings();
    EXPECT_EQ(GetProfileInt("App", "OBStatFolders", 0), 4);
    EXPECT_EQ(GetProfileInt("App", "OBView", -1), COutlinesBar::byStatus);
    Bar().Rebuild();
    EXPECT_FALSE(FindItem(Bar(), "Missing Outlines", true)->isExpanded());
    EXPECT_TRUE(FindItem(Bar(), "Synchronize", true)->isExpanded());

    // Values from elsewhere fall back to sane ones; the desktop user cannot group by status.
    EXPECT_EQ(COutlinesBar::ClampGrouping(7, false), COutlinesBar::byCategory);
    EXPECT_EQ(COutlinesBar::ClampGrouping(-2, false), COutlinesBar::byCategory);
    EXPECT_EQ(COutlinesBar::ClampGrouping(COutlinesBar::byStatus, true), COutlinesBar::byCategory);
    EXPECT_EQ(COutlinesBar::ClampGrouping(COutlinesBar::byStatus, false), COutlinesBar::byStatus);
    EXPECT_EQ(COutlinesBar::ClampGrouping(COutlinesBar::byFolder, true), COutlinesBar::byFolder);
}

TEST_F(OutlineManager, DragActsOnTheDraggedOutlineAndDropsOnFolders)
{
    Group(COutlinesBar::byCategory);
    Select({1});
    // Dragging alpha, which is not selected, makes it the selection.
    emit Bar().GetTree()->DragStarted(FindItem(Bar(), "alpha", false));
    EXPECT_EQ(Bar().GetSelectedEntries(), (std::vector<unsigned>{0}));
    Bar().DropOnItem(FindItem(Bar(), "Workshop", true));
    EXPECT_EQ(config->outlines[0].category, "Workshop");
    EXPECT_EQ(TreeLines(Bar()), (std::vector<std::string>{"Unfiled", "  beta", "  gone", "Work", "Workshop", "  alpha"}));
    // The file of the closed outline carries the category now.
    COutline outline;
    ASSERT_TRUE(LoadOutlineFile(outline, alpha));
    EXPECT_EQ(outline.outlineCategory, "Workshop");
    EXPECT_EQ(outline.GetItemCount(), 2);

    // Status folders: "Synchronize" turns beta's synchronisation on, "Missing Outlines" changes nothing.
    Group(COutlinesBar::byStatus);
    Select({1});
    Bar().DropOnItem(FindItem(Bar(), "Missing Outlines", true));
    EXPECT_TRUE(config->outlines[1].noSync);
    Select({1});
    Bar().DropOnItem(FindItem(Bar(), "Synchronize", true));
    EXPECT_FALSE(config->outlines[1].noSync);

    // Desktop folders: a drop moves the file.
    Group(COutlinesBar::byFolder);
    Select({0});
    Bar().DropOnItem(FindItem(Bar(), "beta", false));  // an outline stands for its folder
    EXPECT_EQ(config->outlines[0].path, home.File("B/Work/alpha.otl"));
    EXPECT_TRUE(fs::exists(home.File("B/Work/alpha.otl")));
    EXPECT_FALSE(fs::exists(alpha));
}

TEST_F(OutlineManager, CategoryOfAClosedOutlineNeedsAReadableFile)
{
    const std::string broken = home.File("A/broken.otl");
    { std::ofstream(broken) << "<outline><item"; }
    Add(broken, true, "");
    Frame().RefreshOutlinesBar();
    Select({3});
    Frame().SetSelectedOutlinesCategory("Work");
    EXPECT_TRUE(prompt.WasAsked(5302));
    EXPECT_EQ(ReadListedFile(broken), "<outline><item");
}

TEST_F(OutlineManager, Rename)
{
    config->outlines[1].noSync = false;  // beta is synchronised
    struct Case {
        std::string name;
        unsigned message;  // 0: renamed
    };
    const Case cases[] = {{"", 5300}, {"..", 5300}, {"a/b", 5300}, {std::string("a\tb"), 5300},
                          {"alpha", 391}, {"Beta 2", 0}, {"Gamma", 0}};
    std::string expected = beta;
    for (const Case& c : cases) {
        prompt.asked.clear();
        Select({1});
        Frame().outlineNameAsker = [&](std::string& name) {
            name = c.name;
            return true;
        };
        // "alpha" collides only within the same folder: put a file there.
        if (c.name == "alpha")
            WriteTestOutline(home.File("B/Work/alpha.OTL"), {{0, "x", ""}});
        ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerRename)) << c.name;
        if (c.message != 0) {
            EXPECT_TRUE(prompt.WasAsked(c.message)) << c.name;
        } else {
            expected = home.File("B/Work/" + c.name + ".OTL");  // the extension keeps its letter case
            EXPECT_TRUE(prompt.asked.empty()) << c.name;
        }
        EXPECT_EQ(config->outlines[1].path, expected) << c.name;
        EXPECT_TRUE(fs::exists(expected)) << c.name;
        fs::remove(home.File("B/Work/alpha.OTL"));
    }
    // The first old name is kept as the name the handheld knows.
    EXPECT_EQ(config->outlines[1].formerName, "beta");
    EXPECT_TRUE(config->outlines[1].renameRequest);
    EXPECT_EQ(ReadListedFile(expected).empty(), false);

    // An outline that is not synchronised gets the rename request but no former name.
    config->outlines[0].noSync = true;
    Select({0});
    Frame().outlineNameAsker = [](std::string& name) {
        name = "Delta";
        return true;
    };
    Frame().ExecuteCommand(Cmd::managerRename);
    EXPECT_EQ(config->outlines[0].path, home.File("A/Work/Delta.otl"));
    EXPECT_TRUE(config->outlines[0].renameRequest);
    EXPECT_EQ(config->outlines[0].formerName, "");
}

TEST_F(OutlineManager, ColumnsFitTheirContentUntilTheUserHasWidths)
{
    // No widths in the profile: the first tree with outlines sized its columns to their content.
    auto* tree = const_cast<COutlineTree*>(Bar().GetTree());
    for (int column : {0, 1}) {
        const int shown = tree->header()->sectionSize(column);
        tree->resizeColumnToContents(column);
        EXPECT_EQ(tree->header()->sectionSize(column), shown) << column;
    }
    EXPECT_NE(tree->header()->sectionSize(0), COutlinesBar::kDefaultNameWidth);

    // Widths the user set stay through later rebuilds, and are what the profile keeps.
    Bar().GetTree()->header()->resizeSection(0, 260);
    Group(COutlinesBar::flat);
    EXPECT_EQ(tree->header()->sectionSize(0), 260);
    Bar().SaveSettings();
    EXPECT_EQ(GetProfileInt("Columns", "OutlineName", 0), 260);

    // A bar made over a profile with widths keeps them when it fills.
    CQuietBarHost host;
    COutlinesBar again(host, config);
    again.Rebuild();
    EXPECT_EQ(again.GetTree()->header()->sectionSize(0), 260);
}

TEST_F(OutlineManager, Move)
{
    const std::string alphaBytes = ReadListedFile(alpha);
    // Into its own folder: nothing is asked and the file stays.
    Select({0});
    EXPECT_TRUE(Frame().MoveOutline(0, home.File("A/Work/")));
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(ReadListedFile(alpha), alphaBytes);
    // Also when the folder is spelled another way.
    EXPECT_TRUE(Frame().MoveOutline(0, home.File("A/../A/Work/")));
    EXPECT_EQ(ReadListedFile(alpha), alphaBytes);

    // A file of the same name in the target: No leaves both files and the list alone.
    WriteTestOutline(home.File("B/Work/alpha.otl"), {{0, "Other", ""}});
    const std::string otherBytes = ReadListedFile(home.File("B/Work/alpha.otl"));
    EXPECT_FALSE(Frame().MoveOutline(0, home.File("B/Work/")));
    EXPECT_TRUE(prompt.WasAsked(309));
    EXPECT_EQ(ReadListedFile(alpha), alphaBytes);
    EXPECT_EQ(ReadListedFile(home.File("B/Work/alpha.otl")), otherBytes);
    EXPECT_EQ(config->outlines[0].path, alpha);
    // Yes replaces it.
    prompt.answers = {PromptAnswer::yes};
    EXPECT_TRUE(Frame().MoveOutline(0, home.File("B/Work/")));
    EXPECT_EQ(ReadListedFile(home.File("B/Work/alpha.otl")), alphaBytes);
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_EQ(config->outlines[0].path, home.File("B/Work/alpha.otl"));

    // An open outline among the selection stops the command.
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    prompt.asked.clear();
    Select({0, 1});
    app->folderAnswer = home.File("A");
    Frame().ExecuteCommand(Cmd::managerMove);
    EXPECT_TRUE(prompt.WasAsked(318));
    EXPECT_EQ(config->outlines[0].path, home.File("B/Work/alpha.otl"));
    EXPECT_TRUE(app->folderTitle.empty());  // refused before any chooser opened

    // The command asks for a folder (starting where the first selected outline is) and moves there;
    // Cancel moves nothing.
    Select({0});
    app->folderAnswer.clear();
    Frame().ExecuteCommand(Cmd::managerMove);
    EXPECT_EQ(app->folderTitle, "Select Destination Directory");
    EXPECT_EQ(app->folderStart, home.File("B/Work/"));
    EXPECT_EQ(config->outlines[0].path, home.File("B/Work/alpha.otl"));
    app->folderAnswer = home.File("A");
    Frame().ExecuteCommand(Cmd::managerMove);
    EXPECT_EQ(config->outlines[0].path, home.File("A/alpha.otl"));
    EXPECT_EQ(ReadListedFile(home.File("A/alpha.otl")), alphaBytes);
}

TEST_F(OutlineManager, DeleteAndForget)
{
    // A trash that fails is reported and the entry stays as it was.
    Add(home.File("A/vanished.otl"), true, "");
    Frame().RefreshOutlinesBar();
    Select({3});
    prompt.answers = {PromptAnswer::yes};
    Frame().ExecuteCommand(Cmd::managerDeleteFromDesktop);
    EXPECT_TRUE(prompt.WasAsked(5301));
    EXPECT_FALSE(config->outlines[3].missing);
    EXPECT_FALSE(config->outlines[3].moveRequest);

    // From the desktop: the file goes to the trash, the entry waits for the handheld.
    Select({0});
    prompt.answers = {PromptAnswer::yes};
    Frame().ExecuteCommand(Cmd::managerDeleteFromDesktop);
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_TRUE(fs::exists(home.DataHome() + "/Trash/files/alpha.otl"));
    EXPECT_TRUE(config->outlines[0].missing);
    EXPECT_TRUE(config->outlines[0].moveRequest);

    // An open outline is not deleted.
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    Select({1});
    prompt.answers = {PromptAnswer::yes};
    Frame().ExecuteCommand(Cmd::managerDeleteEverywhere);
    EXPECT_TRUE(prompt.WasAsked(288));
    EXPECT_TRUE(fs::exists(beta));

    // Forget with No keeps the list; with Yes the selected entries go (highest index first).
    const std::size_t count = config->outlines.size();
    Select({1, 3});
    Frame().ExecuteCommand(Cmd::managerForget);
    EXPECT_EQ(config->outlines.size(), count);
    Select({1, 3});
    prompt.answers = {PromptAnswer::yes};
    Frame().ExecuteCommand(Cmd::managerForget);
    ASSERT_EQ(config->outlines.size(), count - 2);
    EXPECT_EQ(config->outlines[1].GetTitle(), "gone");
    EXPECT_TRUE(fs::exists(beta));
}

}  // namespace

namespace {

// An outline opened through a linked folder or a linked file is the outline of its entry: it gets no
// second entry, and no manager command moves, deletes or rewrites its file from under its modified
// window, nor saves or closes it.
TEST_F(OutlineManager, CommandsLeaveAnOutlineOpenUnderAnotherNameAlone)
{
    fs::create_directory_symlink(home.File("A/Work"), home.File("Linked"));
    fs::create_symlink(alpha, home.File("linked.otl"));
    const std::string alphaBytes = ReadListedFile(alpha);
    const std::size_t listed = config->outlines.size();
    for (const std::string& spelling : {home.File("Linked/alpha.otl"), home.File("linked.otl")}) {
        SCOPED_TRACE(spelling);
        COutlinerDoc* doc = app->OpenDocumentFile(spelling);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(config->outlines.size(), listed);
        doc->SetItemText(0, "typed", nullptr);

        // Each would go ahead if it took the outline for closed: a new name, a folder, Yes to deleting.
        Frame().outlineNameAsker = [](std::string& name) {
            name = "Renamed";
            return true;
        };
        app->folderAnswer = home.File("B");
        const struct {
            unsigned command;
            unsigned refusal;
        } commands[] = {{Cmd::managerRename, 390},
                        {Cmd::managerMove, 318},
                        {Cmd::managerDeleteEverywhere, 288},
                        {Cmd::managerDeleteFromDesktop, 288}};
        for (const auto& c : commands) {
            prompt.asked.clear();
            prompt.answers = {PromptAnswer::yes};
            Select({0});
            ASSERT_TRUE(Frame().ExecuteCommand(c.command)) << c.command;
            EXPECT_TRUE(prompt.WasAsked(c.refusal)) << c.command;
        }
        // A drop on a desktop folder.
        prompt.asked.clear();
        Select({0});
        Frame().MoveSelectedOutlines(home.File("B/Work/"));
        EXPECT_TRUE(prompt.WasAsked(290));
        // A category goes to the open document, not to its file.
        Select({0});
        Frame().SetSelectedOutlinesCategory("Workshop");
        EXPECT_EQ(doc->GetOutline().outlineCategory, "Workshop");
        // Properties, cancelled: the outline stays open with its unsaved edit.
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<COutlineDetailsDlg*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        Select({0});
        ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerProperties));
        EXPECT_TRUE(shown);
        ASSERT_NE(app->GetDocumentFrame(doc), nullptr);
        EXPECT_TRUE(doc->IsModified());

        EXPECT_EQ(ReadListedFile(alpha), alphaBytes);
        EXPECT_EQ(config->outlines[0].path, alpha);
        EXPECT_FALSE(config->outlines[0].missing);
        EXPECT_FALSE(fs::exists(home.File("A/Work/Renamed.otl")));
        EXPECT_FALSE(fs::exists(home.File("B/alpha.otl")));
        EXPECT_FALSE(fs::exists(home.File("B/Work/alpha.otl")));

        doc->SetModifiedFlag(false);
        app->GetDocumentFrame(doc)->close();
        PumpEvents();
        ASSERT_EQ(app->FindDocumentOfFile(alpha), nullptr);
    }
}

// A closed outline is never moved over the file of an open one, whichever way its folder is named: the
// move is refused naming the open outline, before the question whether to overwrite.
TEST_F(OutlineManager, MoveOntoTheFileOfAnOpenOutlineIsRefused)
{
    const std::string other = home.File("A/beta.OTL");
    WriteTestOutline(other, {{0, "Other beta", ""}});
    Add(other, true, "");
    Frame().RefreshOutlinesBar();
    fs::create_directory_symlink(home.File("B/Work"), home.File("LinkedB"));
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    const std::string betaBytes = ReadListedFile(beta);
    const std::string otherBytes = ReadListedFile(other);
    for (const std::string& folder : {home.File("B/Work/"), home.File("LinkedB/")}) {
        for (const bool byCommand : {true, false}) {
            SCOPED_TRACE(folder + (byCommand ? " by the command" : " by a drop"));
            prompt.asked.clear();
            prompt.answers = {PromptAnswer::yes, PromptAnswer::yes};
            Select({3});
            if (byCommand) {
                app->folderAnswer = folder;
                Frame().ExecuteCommand(Cmd::managerMove);
            } else {
                Frame().MoveSelectedOutlines(folder);
            }
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].id, 5321u);
            EXPECT_NE(prompt.asked[0].text.find("\"beta\""), std::string::npos) << prompt.asked[0].text;
            EXPECT_EQ(ReadListedFile(beta), betaBytes);
            EXPECT_EQ(ReadListedFile(other), otherBytes);
            EXPECT_EQ(config->outlines[3].path, other);
        }
    }
}

TEST_F(OutlineManager, PropertiesOfAClosedOutlineRenameItAndCloseIt)
{
    Select({0});
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<COutlineDetailsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->nameEdit->text(), "alpha");
        dialog->nameEdit->setText("Omega");
        dialog->accept();
    });
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerProperties));
    EXPECT_TRUE(shown);
    const std::string renamed = home.File("A/Work/Omega.otl");
    EXPECT_EQ(config->outlines[0].path, renamed);
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_EQ(app->FindDocumentOfFile(renamed), nullptr);  // opened only for the dialog
}

// A link's entry renamed to the name of the file it leads to would replace that file by a link to
// itself: the name is in use, whether asked through the manager or the Properties dialog, and so is the
// link's name for the outline's own entry.
TEST_F(OutlineManager, RenamingALinkedFilesEntryToItsTargetsNameIsRefused)
{
    const std::string link = home.File("A/Work/alink.otl");
    fs::create_symlink("alpha.otl", link);
    Add(link, true, "");
    Frame().RefreshOutlinesBar();
    const std::string alphaBytes = ReadListedFile(alpha);
    const struct {
        unsigned entry;
        std::string name;
    } cases[] = {{3, "alpha"}, {0, "alink"}};
    for (const auto& c : cases) {
        for (const bool byProperties : {false, true}) {
            SCOPED_TRACE(c.name + (byProperties ? " by the Properties dialog" : " by the manager"));
            prompt.asked.clear();
            const std::string before = config->outlines[c.entry].path;
            Select({c.entry});
            if (byProperties) {
                bool stayedOpen = false;
                QTimer::singleShot(0, [&] {
                    auto* dialog = qobject_cast<COutlineDetailsDlg*>(QApplication::activeModalWidget());
                    ASSERT_NE(dialog, nullptr);
                    dialog->nameEdit->setText(QString::fromStdString(c.name));
                    dialog->accept();
                    stayedOpen = dialog->isVisible();
                    dialog->reject();
                });
                ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerProperties));
                EXPECT_TRUE(stayedOpen);
            } else {
                Frame().outlineNameAsker = [&](std::string& name) {
                    name = c.name;
                    return true;
                };
                ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerRename));
            }
            EXPECT_TRUE(prompt.WasAsked(391));
            EXPECT_EQ(config->outlines[c.entry].path, before);
            EXPECT_FALSE(fs::is_symlink(alpha));
            EXPECT_EQ(ReadListedFile(alpha), alphaBytes);
            ASSERT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), "alpha.otl");
        }
    }
}

// A link with a relative target, moved as it is, would lead to whatever has that name in the new folder.
// Moved by the command or dragged onto a folder, the entry's link still leads to the same outline.
TEST_F(OutlineManager, AMovedOrDraggedLinkLeadsToTheSameOutline)
{
    const std::string link = home.File("A/Work/alink.otl");
    fs::create_symlink("alpha.otl", link);
    Add(link, true, "");
    Frame().RefreshOutlinesBar();
    // Under the name the link names, the new folder holds another outline.
    WriteTestOutline(home.File("B/alpha.otl"), {{0, "Other", ""}});
    WriteTestOutline(home.File("B/Work/alpha.otl"), {{0, "Other", ""}});
    const std::string alphaBytes = ReadListedFile(alpha);
    std::string at = link;
    for (const std::string& folder : {home.File("B/"), home.File("B/Work/")}) {
        const bool byDrag = folder == home.File("B/Work/");
        SCOPED_TRACE(byDrag ? "dragged" : "moved");
        prompt.asked.clear();
        Select({3});
        if (byDrag) {
            Frame().MoveSelectedOutlines(folder);
        } else {
            app->folderAnswer = folder;
            ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerMove));
        }
        EXPECT_TRUE(prompt.asked.empty());
        const std::string moved = folder + "alink.otl";
        EXPECT_EQ(config->outlines[3].path, moved);
        EXPECT_TRUE(fs::is_symlink(moved));
        EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
        EXPECT_TRUE(fs::equivalent(moved, alpha));
        EXPECT_EQ(ReadListedFile(alpha), alphaBytes);
        at = moved;
    }
}

// From Desktop asks about the outlines: under a link it is the outline that goes to the trash, and the
// link stays, so that the entry leads to the outline again once it is restored.
TEST_F(OutlineManager, DeletingALinkedFilesEntryTrashesTheOutline)
{
    const std::string link = home.File("A/Work/alink.otl");
    fs::create_symlink("alpha.otl", link);
    Add(link, true, "");
    Frame().RefreshOutlinesBar();
    const std::string alphaBytes = ReadListedFile(alpha);
    Select({3});
    prompt.answers = {PromptAnswer::yes};
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::managerDeleteFromDesktop));
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_EQ(ReadListedFile(home.DataHome() + "/Trash/files/alpha.otl"), alphaBytes);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(config->outlines[3].missing);
    EXPECT_TRUE(config->outlines[3].moveRequest);
    fs::rename(home.DataHome() + "/Trash/files/alpha.otl", alpha);
    EXPECT_EQ(ReadListedFile(link), alphaBytes);
}

}  // namespace
