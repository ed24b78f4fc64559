// The main frame: dropped files, the auto-save timer, activation and outside synchronisation, closing,
// and the command layer.

#include "AppTestSupport.h"

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DocumentFiles.h"
#include "DocumentLifeCycle.h"
#include "File.h"
#include "InstanceChannel.h"
#include "MainFrame.h"
#include "ModalRunner.h"
#include "NewKeywordDlg.h"
#include "OleDate.h"
#include "OutlinerDoc.h"
#include "PathMacros.h"
#include "PickKeywordsDlg.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "TarvikUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <QKeySequence>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>

namespace {

// Counts the per-document steps instead of touching files.
class CCountingLifeCycle : public CDocumentLifeCycle {
public:
    // The counter goes up before the callback runs, so a check started from inside whileChecking
    // would be counted as well.
    bool CheckFileChangedOnDisk(COutlinerDoc&) override
    {
        ++checks;
        // Calling an empty std::function throws, and only one test sets this one.
        if (whileChecking)
            whileChecking();
        return false;
    }
    void WriteRecoveryCopy(COutlinerDoc&) override { ++recoveryCopies; }
    int checks = 0;
    int recoveryCopies = 0;
    // Runs in the middle of a check, standing in for whatever happens while the user has a
    // question open.
    std::function<void()> whileChecking;
};

// Gives each test two one-item outlines on disk, neither of them opened yet. A test that wants to
// count the document steps installs its own CCountingLifeCycle, usually after opening its files so
// that the counts start from there.
class MainFrame : public CAppFixture {
protected:
    void SetUp() override
    {
        CAppFixture::SetUp();
        WriteTestOutline(alpha, {{0, "Alpha", ""}});
        WriteTestOutline(beta, {{0, "Beta", ""}});
    }
    void TearDown() override
    {
        // The life cycles are locals of the test bodies and are already destroyed here. The
        // pointer has to go before the base class tears down, or closing documents could call into
        // a dead object.
        SetDocumentLifeCycle(nullptr);
        CAppFixture::TearDown();
    }
    // These initialisers use the inherited home, which the base class has built by then; the files
    // themselves are written in SetUp.
    std::string alpha = home.File("alpha.otl");
    std::string beta = home.File("beta.otl");
};

TEST_F(MainFrame, DroppedFilesStopAtTheFirstUnknownKind)
{
    ASSERT_TRUE(StartApp());
    const std::string csv = home.File("later.csv");
    // The CSV file really exists, so a missing file cannot be the reason why it is not imported.
    std::ofstream(csv) << "Text\nx\n";
    Frame().OnDropFiles({alpha, home.File("letter.doc"), csv});
    EXPECT_NE(app->FindDocumentOfFile(alpha), nullptr);
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idDropRefused));
    // StartApp leaves an untitled outline open, which gives way to alpha here; otherwise the count
    // would be 2.
    EXPECT_EQ(app->CountDocuments(), 1);  // the CSV file was not imported

    // Upper-case extensions count; a name without one is refused.
    prompt.asked.clear();
    Frame().OnDropFiles({home.File("BETA.OTL"), home.File("README")});
    // The list of questions was emptied first, so this refusal is a new one and not the one for
    // letter.doc.
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idDropRefused));
}

// Changing the settings does nothing to the running timer by itself; CheckAutoSaveSettings has to
// be called after each change to apply it.
TEST_F(MainFrame, AutoSaveFollowsTheSettingsWithinLimits)
{
    ASSERT_TRUE(StartApp());
    CTarvikAppSettings& settings = GetAppSettings();
    // Defaults: on, every 10 minutes.
    EXPECT_TRUE(Frame().IsAutoSaveTimerActive());
    EXPECT_EQ(Frame().GetAutoSaveIntervalMs(), 10 * 60000);

    struct Case {
        int minutes;
        int expectedMs;
    };
    // The interval is held between 1 minute and 1440 minutes (one day). 0 and -5 become 60000 ms,
    // 3 gives 180000 ms, and 100000 is cut to 86400000 ms. Unlimited, 100000 minutes would be
    // 6000000000 ms, more than a 32-bit int holds, so the limit must apply before the
    // multiplication.
    for (const Case& c : {Case{0, 60000}, Case{-5, 60000}, Case{3, 180000}, Case{100000, 1440 * 60000}}) {
        settings.SetAutoSaveFrequency(c.minutes);
        Frame().CheckAutoSaveSettings();
        EXPECT_TRUE(Frame().IsAutoSaveTimerActive()) << c.minutes;
        EXPECT_EQ(Frame().GetAutoSaveIntervalMs(), c.expectedMs) << c.minutes;
    }
    // Switching off stops the timer; switching on again with 2 minutes must start it with the new
    // interval, 120000 ms.
    settings.SetAutoSave(false);
    Frame().CheckAutoSaveSettings();
    EXPECT_FALSE(Frame().IsAutoSaveTimerActive());
    settings.SetAutoSave(true);
    settings.SetAutoSaveFrequency(2);
    Frame().CheckAutoSaveSettings();
    EXPECT_EQ(Frame().GetAutoSaveIntervalMs(), 120000);

    // Each tick writes every open outline's recovery copy, with the message meanwhile.
    CCountingLifeCycle lifeCycle;
    SetDocumentLifeCycle(&lifeCycle);
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    // Called directly instead of waiting two minutes for the timer. One tick covers both open
    // outlines, hence 2 copies, and afterwards the message text is back to its idle value.
    Frame().OnAutoSaveTimer();
    EXPECT_EQ(lifeCycle.recoveryCopies, 2);
    EXPECT_EQ(Frame().GetMessageText(), "Ready");
}

TEST_F(MainFrame, ActivationChecksFilesUnlessAnOutsideSyncRuns)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    CCountingLifeCycle lifeCycle;
    SetDocumentLifeCycle(&lifeCycle);

    // One activation checks each of the two open outlines once. Losing the activation, below,
    // checks nothing and leaves the count at 2.
    Frame().OnActivateApp(true);
    EXPECT_EQ(lifeCycle.checks, 2);
    Frame().OnActivateApp(false);
    EXPECT_EQ(lifeCycle.checks, 2);

    const COleDateTime start(2024, 3, 1, 10, 0, 0);
    {
        // The clock is fixed only within these braces, so each step of the test happens at a time
        // of its own, counted from 10:00.
        CFixedClockScope clock(start);
        // 0 marks the beginning of an outside synchronisation, 1 its end.
        Frame().OnOutsideSync(0);
    }
    EXPECT_TRUE(Frame().IsOutsideSyncRunning());
    {
        CFixedClockScope clock(COleDateTime(2024, 3, 1, 10, 5, 0));
        Frame().OnActivateApp(true);
    }
    EXPECT_EQ(lifeCycle.checks, 2);  // five minutes in: nothing is checked
    {
        // Eleven minutes after the start the mark counts as stale: this activation drops it and
        // checks both files again, 2 + 2 = 4. The limit therefore lies between 5 and 11 minutes,
        // so that a synchronisation whose end is not reported cannot block the checks for good.
        CFixedClockScope clock(COleDateTime(2024, 3, 1, 10, 11, 0));
        Frame().OnActivateApp(true);
    }
    EXPECT_FALSE(Frame().IsOutsideSyncRunning());
    EXPECT_EQ(lifeCycle.checks, 4);

    // The end of an outside synchronisation clears the mark too.
    Frame().OnOutsideSync(0);
    Frame().OnOutsideSync(1);
    EXPECT_FALSE(Frame().IsOutsideSyncRunning());
}

// Guards against re-entry: a check can run an event loop for its question, and an activation
// arriving there must not start a second round.
TEST_F(MainFrame, TheChangedOnDiskQuestionIsNeverAskedTwiceAtOnce)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    CCountingLifeCycle lifeCycle;
    // While the question is open the program is activated again (the user went away and came back).
    lifeCycle.whileChecking = [this] { Frame().OnActivateApp(true); };
    SetDocumentLifeCycle(&lifeCycle);
    Frame().OnActivateApp(true);
    // With one outline open, 1 means that the activation from within the callback checked nothing.
    // Without the guard the callback would activate, check and call itself again without end.
    EXPECT_EQ(lifeCycle.checks, 1);
    EXPECT_FALSE(Frame().IsCheckingFiles());
    // The guard must be released once the round is over, so a later activation checks again and
    // brings the count to 2.
    Frame().OnActivateApp(true);
    EXPECT_EQ(lifeCycle.checks, 2);
}

TEST_F(MainFrame, AReloadThatFailsAtActivationKeepsTheOutlineAndCountsItChanged)
{
    ASSERT_TRUE(StartApp());
    COutlinerDoc* doc = app->OpenDocumentFile(beta);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    // Another program leaves only the first 300 bytes of the file, a second later.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(beta, bytes));
    // The file's time as it was when the outline was opened; the new time below is derived from
    // it.
    std::timespec seen{};
    ASSERT_TRUE(GetFileModificationTime(beta, seen));
    // The cut must damage the file to make the reload fail. substr returns the whole text when it
    // has 300 bytes or fewer, so the outline written for this test has to stay longer than that.
    ASSERT_TRUE(WriteFileAtomically(beta, bytes.substr(0, 300)));
    std::timespec times[2] = {seen, seen};
    // times[0] is the access time and times[1] the modification time. Setting it explicitly one
    // second on makes the change visible even if the rewrite falls within the resolution of the
    // file's time stamps.
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, beta.c_str(), times, 0), 0);

    // Coming back to the program asks whether to reload; Yes, and the read fails.
    prompt.answers = {PromptAnswer::yes};
    Frame().OnActivateApp(true);
    // Two prompts are expected, the question and then the warning about the failed read, and they
    // may need the event loop to appear.
    ASSERT_TRUE(PumpUntil([this] { return prompt.asked.size() >= 2; }));
    EXPECT_EQ(prompt.asked[0].id, 449u);
    EXPECT_EQ(prompt.asked[1].style.icon, PromptIcon::warning);
    EXPECT_EQ(doc->GetItem(0)->GetText(), "Beta");
    // The outline in memory no longer matches what is on disk, so it counts as changed although
    // the user edited nothing. That is what makes closing ask to save instead of dropping the only
    // whole copy.
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0]->windowTitle().toStdString(), "beta*");

    // Closing asks to save it.
    prompt.answers = {PromptAnswer::cancel};
    // close() returns false when the window refuses to close, here because the save question was
    // cancelled.
    EXPECT_FALSE(Frames()[0]->close());
    PumpEvents(30);
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idAskToSave));
    EXPECT_EQ(app->CountDocuments(), 1);
}

TEST_F(MainFrame, ACancelledCloseKeepsEverythingAlive)
{
    ASSERT_TRUE(StartApp());
    COutlinerDoc* doc = app->OpenDocumentFile(alpha);
    ASSERT_NE(doc, nullptr);
    // Without a change there would be no save question, and nothing to cancel.
    ASSERT_TRUE(doc->SetItemText(0, "Changed", nullptr));
    ASSERT_TRUE(doc->IsModified());

    prompt.answers = {PromptAnswer::cancel};
    EXPECT_FALSE(Frame().close());
    PumpEvents(30);
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idAskToSave));
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(app->CountDocuments(), 1);
    // The same object, not a reopened copy: pointers to the document stay valid through a
    // cancelled close.
    EXPECT_EQ(app->GetDocuments()[0], doc);
    EXPECT_TRUE(Frame().IsAutoSaveTimerActive());
    // The layout and the last outline were written all the same.
    std::vector<std::uint8_t> workspace;
    // The frame's state is saved even though the close is called off, so these entries may be
    // written on a close that does not end the program.
    EXPECT_TRUE(GetProfileBinary("WorkspaceState", "Main", workspace));
    std::string last = GetProfileString("App", "LastOutline");
    // The profile keeps the path with macros in place of known folders, so it must be expanded
    // before it is compared with a plain path.
    ExpandPathMacros(last);
    EXPECT_EQ(last, alpha);

    // "No" closes without saving.
    prompt.answers = {PromptAnswer::no};
    EXPECT_TRUE(Frame().close());
    PumpEvents(30);
    EXPECT_EQ(app->CountDocuments(), 0);
}

TEST_F(MainFrame, StartupRefreshActivatesTheLastOutline)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    // Beta is opened last, so the refresh has to change the active outline for the test to pass.
    ASSERT_NE(app->OpenDocumentFile(beta), nullptr);
    std::string last = alpha;
    // Stored in the collapsed form that the program itself writes when it closes.
    CollapsePathMacros(last);
    WriteProfileString("App", "LastOutline", last);
    Frame().OnStartupRefresh();
    EXPECT_EQ(Frame().GetActiveChildFrame()->GetDocument()->GetPathName(), alpha);
    // An outline that is not open activates nothing.
    WriteProfileString("App", "LastOutline", home.File("other.otl"));
    Frame().OnStartupRefresh();
    EXPECT_EQ(Frame().GetActiveChildFrame()->GetDocument()->GetPathName(), alpha);
}

// The main window and the outline windows show the program's own icon, not the toolkit's.
TEST_F(MainFrame, WindowsShowTheProgramsIcon)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    // QIcon has no comparison of its own, so the icons are drawn at one size and compared by their
    // pixels.
    const QImage expected = ProgramIcon().pixmap(16, 16).toImage();
    // Two null images are equal, so without this check a missing icon would pass on both sides.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(Frame().windowIcon().pixmap(16, 16).toImage(), expected);
    ASSERT_NE(Frame().GetActiveChildFrame(), nullptr);
    EXPECT_EQ(Frame().GetActiveChildFrame()->windowIcon().pixmap(16, 16).toImage(), expected);
}

TEST_F(MainFrame, CommandsFollowTheRoute)
{
    ASSERT_TRUE(StartApp());
    // A command nobody answers is disabled and does not run.
    constexpr unsigned unanswered = 0xEFFF;
    // The action is requested before the update so that it is there to be disabled; the result is
    // not needed yet.
    Frame().GetCommandAction(unanswered);
    Frame().UpdateCommandActions();
    EXPECT_FALSE(Frame().GetCommandAction(unanswered)->isEnabled());
    EXPECT_FALSE(Frame().ExecuteCommand(unanswered));
    // The application answers File New; the outline window answers Save.
    EXPECT_TRUE(Frame().GetCommandAction(Cmd::fileNew)->isEnabled());
    EXPECT_TRUE(Frame().QueryCommand(Cmd::fileSave).IsEnabled());
    // Taken as a base because StartApp already leaves one outline open, which is also why the new
    // one is called Outline2.
    const int before = app->CountDocuments();
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::fileNew));
    EXPECT_EQ(app->CountDocuments(), before + 1);
    EXPECT_EQ(Frame().GetActiveChildFrame()->windowTitle().toStdString(), "Outline2");

    // Close All closes them all; Save then has nobody to answer it.
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::closeAll));
    PumpEvents(30);
    EXPECT_EQ(app->CountDocuments(), 0);
    EXPECT_FALSE(Frame().QueryCommand(Cmd::fileSave).IsEnabled());
    EXPECT_FALSE(Frame().QueryCommand(Cmd::closeAll).IsEnabled());
}

TEST_F(MainFrame, AcceleratorTablesSwitch)
{
    ASSERT_TRUE(StartApp());
    // Asks the action anew at each call, so the same lambda shows the keys before and after a
    // switch.
    const auto keys = [this](unsigned id) { return Frame().GetCommandAction(id)->shortcuts(); };
    EXPECT_EQ(Frame().GetAcceleratorTableId(), Accel::grid);
    EXPECT_EQ(keys(Cmd::fileNew), QList<QKeySequence>{QKeySequence("Ctrl+N")});
    // The outer parentheses keep the preprocessor from splitting the braces at the comma into
    // extra macro arguments. The list comparison also fixes the order, and the first key is the
    // one action->shortcut() returns.
    EXPECT_EQ(keys(Cmd::keywordList), (QList<QKeySequence>{QKeySequence("Alt+K"), QKeySequence("Alt+L")}));
    EXPECT_EQ(keys(Cmd::find), QList<QKeySequence>{QKeySequence("Ctrl+F")});
    EXPECT_EQ(keys(Cmd::indentBranch), QList<QKeySequence>{QKeySequence("Tab")});

    // Changing panes alone must switch the table; no other call is made. Grid keys such as Tab and
    // Ctrl+N are then taken off their actions.
    Frames()[0]->ActivateView(true);  // the notes pane
    EXPECT_EQ(Frame().GetAcceleratorTableId(), Accel::notes);
    EXPECT_TRUE(keys(Cmd::fileNew).isEmpty());
    EXPECT_EQ(keys(Cmd::insertDate), QList<QKeySequence>{QKeySequence("Ctrl+D")});
    EXPECT_TRUE(keys(Cmd::indentBranch).isEmpty());
    // The keypad modifier is part of the key: a plus from the main keyboard is a different
    // sequence and does not match.
    EXPECT_EQ(keys(Cmd::expandOne), QList<QKeySequence>{QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});

    Frames()[0]->ActivateView(false);
    EXPECT_EQ(Frame().GetAcceleratorTableId(), Accel::grid);
    EXPECT_EQ(keys(Cmd::fileNew), QList<QKeySequence>{QKeySequence("Ctrl+N")});
}

// What a menu shows as an entry's key: its own text after a tab, else Qt's name of the entry's key.
QString ShownKey(const QAction* action)
{
    // Qt menus draw whatever follows a tab as the key column, so "&Expand\tNum +" shows "Num +".
    // An action with neither a tab nor a shortcut gives an empty string.
    const qsizetype tab = action->text().indexOf(u'\t');
    if (tab >= 0)
        return action->text().mid(tab + 1);
    return action->shortcut().toString(QKeySequence::NativeText);
}

// The main window's menus and, breadth first, every submenu below them (only those of shown entries when
// shownOnly is set).
std::vector<QMenu*> MenusBelow(QMenuBar& bar, bool shownOnly)
{
    std::vector<QMenu*> menus;
    for (QAction* top : bar.actions())
        if (top->menu() != nullptr)
            menus.push_back(top->menu());
    // The vector grows during the walk, which is how deeper levels are reached. An index stays
    // valid when push_back moves the elements; an iterator would not.
    for (std::size_t m = 0; m < menus.size(); ++m)
        for (QAction* action : menus[m]->actions())
            if (action->menu() != nullptr && (!shownOnly || action->isVisible()))
                menus.push_back(action->menu());
    return menus;
}

// The letter after a single "&" of a menu text (lower case), or 0.
QChar Mnemonic(const QString& text)
{
    // Stops one short of the end, so text[i + 1] exists and a trailing "&" is no mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        // Steps over both characters of "&&", which stands for a plain ampersand. Otherwise "A&&B"
        // would yield b from its second "&".
        ++i;
    }
    return {};
}

TEST_F(MainFrame, MenusListTheSearchCommandsAndNameKeypadKeysAsTyped)
{
    ASSERT_TRUE(StartApp());
    struct Entry {
        const char* menu;
        unsigned id;
        const char* text;
        const char* key;
    };
    const Entry entries[] = {
        {"edit", Cmd::find, "&Find", "Ctrl+F"},
        {"edit", Cmd::findNext, "Find &Again", "Ctrl+G"},
        {"edit", Cmd::replace, "&Replace", "Ctrl+U"},
        {"edit", Cmd::insertDate, "Insert &Date", "Ctrl+D"},
        {"tools", Cmd::spellCheck, "Spell &Check...", "F7"},
        {"view", Cmd::expandOne, "&Expand", "Num +"},
        {"view", Cmd::collapseOne, "&Collapse", "Num -"},
        {"view", Cmd::expandBranch, "Expand &Branch", "Ctrl+Num +"},
        {"view", Cmd::collapseBranch, "Collapse Branc&h", "Ctrl+Num -"},
    };
    Frame().UpdateCommandActions();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        QAction* action = Frame().GetCommandAction(e.id);
        ASSERT_NE(Frame().GetMenu(e.menu), nullptr);
        EXPECT_TRUE(Frame().GetMenu(e.menu)->actions().contains(action));
        // section returns the part before the first tab, or the whole text if there is none.
        EXPECT_EQ(action->text().section(u'\t', 0, 0), e.text);
        EXPECT_EQ(ShownKey(action), e.key);
        // A keypad key still works as the key; a toolbar button's tip shows no key text.
        EXPECT_FALSE(action->shortcuts().isEmpty());
        EXPECT_FALSE(action->toolTip().contains(u'\t'));
    }
    EXPECT_EQ(Frame().GetMenu("templatePrint")->title(), "Te&mplate Print");
    EXPECT_EQ(Frame().GetMenu("category")->title(), "Cate&gory");

    // The notes pane's keys replace the grid's: a key that goes takes its text along.
    Frames()[0]->ActivateView(true);
    // The keypad plus is in both tables, while Ctrl with it belongs to the grid's only. So Expand
    // Branch must lose the tab and key text, not just the shortcut.
    EXPECT_EQ(ShownKey(Frame().GetCommandAction(Cmd::expandOne)), "Num +");
    EXPECT_EQ(ShownKey(Frame().GetCommandAction(Cmd::expandBranch)), "");
    EXPECT_EQ(Frame().GetCommandAction(Cmd::expandBranch)->text(), "Expand &Branch");
    Frames()[0]->ActivateView(false);
    EXPECT_EQ(ShownKey(Frame().GetCommandAction(Cmd::expandBranch)), "Ctrl+Num +");
}

TEST_F(MainFrame, NoTwoEntriesOfAMenuShareAMnemonicLetter)
{
    ASSERT_TRUE(StartApp());
    Frame().UpdateCommandActions();
    // Pairs whose texts are the program's own, kept as they are.
    const std::set<std::pair<QString, QString>> kept = {
        {"&Delete", "Insert &Date"},
        {"Cu&t", "Insert &Time"},
        {"&Text File...", "&Tarvik Palm OS Format..."},
    };
    int checked = 0;
    for (QMenu* menu : MenusBelow(*Frame().menuBar(), true)) {
        // A new map for each menu: the same letter in two different menus is no clash.
        std::map<QChar, QString> letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString text = action->text().section(u'\t', 0, 0);
            const QChar letter = Mnemonic(text);
            if (letter.isNull())
                continue;
            ++checked;
            // emplace leaves an existing entry alone, so on a clash "it" names the first text with
            // that letter and "text" the later one.
            const auto [it, fresh] = letters.emplace(letter, text);
            if (!fresh) {
                // Looks the pair up both ways round, since the order of the entries in the menu
                // decides which text came first.
                EXPECT_TRUE(kept.count({it->second, text}) != 0 || kept.count({text, it->second}) != 0)
                    << menu->title().toStdString() << ": \"" << it->second.toStdString() << "\" and \""
                    << text.toStdString() << "\"";
            }
        }
    }
    EXPECT_GT(checked, 50);  // the walk reached the menus
}

// Every entry of the main menus and every toolbar button is a row of the table of commands, and a menu
// entry shows the row's text.
TEST_F(MainFrame, MenusAndButtonsAreBuiltFromTheTableOfCommands)
{
    ASSERT_TRUE(StartApp());
    int checked = 0;
    for (QMenu* menu : MenusBelow(*Frame().menuBar(), false)) {
        for (QAction* action : menu->actions()) {
            // Separators, entries that open a submenu and entries without an id have no command to
            // look up.
            if (action->isSeparator() || action->menu() != nullptr || action->data().isNull())
                continue;
            const unsigned id = action->data().toUInt();
            if (id >= Cmd::fileMruFirst && id <= Cmd::fileMruLast)
                continue;
            const CCommandInfo* command = FindCommand(id);
            ASSERT_NE(command, nullptr) << id << " " << action->text().toStdString();
            // The row's text is compared with its "&" but without the key, which is not part of
            // the table.
            EXPECT_EQ(action->text().section(u'\t', 0, 0).toStdString(), command->menuText) << command->name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);  // the walk reached the menus
    for (QToolBar* bar : Frame().findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            // Widget actions put a control of their own on the bar instead of a button, so they
            // need no picture.
            if (action->isSeparator() || action->data().isNull() || qobject_cast<QWidgetAction*>(action) != nullptr)
                continue;
            const CCommandInfo* command = FindCommand(action->data().toUInt());
            ASSERT_NE(command, nullptr) << action->data().toUInt();
            EXPECT_STRNE(command->picture, "") << command->name;
            EXPECT_FALSE(action->text().isEmpty()) << command->name;
        }
}

TEST_F(MainFrame, MessagesOfASecondInstance)
{
    ASSERT_TRUE(StartApp());
    Frame().showMinimized();
    // Hands the message over directly, without a socket; the window is minimised first so that
    // activating has something to undo.
    app->OnInstanceMessage({FrameMsg::activate, 0, 0, {}});
    EXPECT_FALSE(Frame().isMinimized());

    app->OnInstanceMessage({FrameMsg::openFile, 0, 0, beta});
    EXPECT_NE(app->FindDocumentOfFile(beta), nullptr);

    // The first number carries the tag. No open outline has tag 3, so the user is told.
    app->OnInstanceMessage({FrameMsg::openLinkTag, 3, 0, {}});
    EXPECT_TRUE(prompt.WasAsked(AppStringId::idLinkTagNotFound));

    // Anything else is ignored.
    const int count = app->CountDocuments();
    // The text is a path that normally exists, so it is the unknown id that keeps it from being
    // opened.
    app->OnInstanceMessage({12345, 0, 0, "/etc/passwd"});
    EXPECT_EQ(app->CountDocuments(), count);
}

TEST_F(MainFrame, EditKeywordsRunsTheListEditorOverTheUsersKeywordsAndWritesThem)
{
    ASSERT_TRUE(StartApp());
    ASSERT_NE(app->OpenDocumentFile(alpha), nullptr);
    CTarvikUserConfig* config = app->GetUserConfig();
    ASSERT_NE(config, nullptr);
    // Answers the small entry dialog in place of a user. The cast to a reference throws for any
    // other kind of dialog, so the list editor itself must not come through this runner; it really
    // opens and is driven by the timer below.
    SetModalRunner([](QDialog& dialog) {
        auto& entry = dynamic_cast<CNewKeywordDlg&>(dialog);
        entry.textEdit->setText("errand");
        entry.OnOK();
        return entry.result();
    });
    bool shown = false;
    // Queued before the command because ExecuteCommand does not return until the editor is closed;
    // the timer fires inside the editor's own event loop.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CPickKeywordsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        // A failed ASSERT leaves only this lambda, so the flag tells the test whether the editor
        // was really reached.
        shown = true;
        EXPECT_EQ(editor->windowTitle(), "Edit Keywords");
        EXPECT_FALSE(editor->cancelButton->isVisible());
        EXPECT_FALSE(editor->replaceBox->isVisible());
        EXPECT_TRUE(Frame().GetActiveChildFrame()->IsDialogOpen());
        // Opens the entry dialog, which the runner fills with "errand"; OnOK then closes the
        // editor and lets the command return.
        editor->OnNewKeyword();
        editor->OnOK();
    });
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::keywordList));
    // The runner outlives the test unless it is cleared, and would then answer the dialogs of
    // later tests.
    SetModalRunner({});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Frame().GetActiveChildFrame()->IsDialogOpen());
    EXPECT_NE(config->keywords.FindKeyword("errand"), -1);
    // A second object read from the file shows that the keyword was written, not just added in
    // memory.
    CTarvikUserConfig reread;
    ASSERT_TRUE(reread.LoadFile(config->GetFilePath()));
    EXPECT_NE(reread.keywords.FindKeyword("errand"), -1);
}

}  // namespace
