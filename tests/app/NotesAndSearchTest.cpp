// The notes pane, finding and replacing, and spell checking in a real outline window: typing into the
// pane, its limits and commands, the Find and Replace dialogs driven as a user would, Replace All as one
// undo step, and the whole-outline spell check.

#include "AppTestSupport.h"
#include "support/DocTestAccess.h"

#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "FindReplaceDialogs.h"
#include "MainFrame.h"
#include "NotesEditView.h"
#include "OutlineSearch.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "AppSettings.h"
#include "Profile.h"
#include "SpellChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <fstream>
#include <iterator>

namespace {

// Reads the file as raw bytes, with no line-end conversion, so two results can be compared
// exactly. A file that cannot be opened gives an empty string and no error.
std::string OutlineFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test calls Open() first, which starts the application on a freshly written outline and
// fills the pointers below. The tests then send keys and commands and check both the document and
// the pane.
class NotesAndSearch : public CAppFixture {
protected:
    // The find runner and the spelling prompt are set on the class and on the shared checker, not
    // on this fixture, and the tests store lambdas there that refer to their own locals. Both are
    // emptied here so that no later test calls into a finished one.
    void TearDown() override
    {
        CChildFrame::SetFindDialogRunner({});
        GetSpellChecker().SetDecisionPrompt({});
        CAppFixture::TearDown();
    }
    // Gives nullptr when the application does not start or the file does not open, so a test must
    // assert the result before it uses doc, notes or grid. The two strings of each item are its
    // text and its note.
    CChildFrame* Open(const std::vector<CTestItem>& items)
    {
        WriteTestOutline(path, items);
        if (!StartApp())
            return nullptr;
        Frame().resize(900, 700);
        COutlinerDoc* opened = app->OpenDocumentFile(path);
        PumpEvents(50);
        if (opened == nullptr)
            return nullptr;
        doc = opened;
        CChildFrame* frame = app->GetDocumentFrame(opened);
        // FindView(true) is asked for the notes pane and FindView(false) for the grid, the same
        // flag that ActivateView takes. A view of another class leaves the pointer null.
        notes = dynamic_cast<CNotesEditView*>(frame->FindView(true));
        grid = dynamic_cast<COutlinerView*>(frame->FindView(false));
        return frame;
    }
    // The ids of the prompts in the order they came, since the last time a test cleared
    // prompt.asked. Comparing the whole list checks the number of prompts as well as their kind.
    std::vector<unsigned> Asked() const
    {
        std::vector<unsigned> ids;
        for (const CPromptRecord& record : prompt.asked)
            ids.push_back(record.id);
        return ids;
    }

    CGridAndNotesPanes panes;
    // The initialiser may use home because the base fixture is constructed before the members of
    // this class. The "notes" of this file name is also what a prompt calls the outline.
    std::string path = home.File("notes.otl");
    // These three are borrowed: the fixture does not delete them, and they stay null until Open()
    // succeeds.
    COutlinerDoc* doc = nullptr;
    CNotesEditView* notes = nullptr;
    COutlinerView* grid = nullptr;
};

TEST_F(NotesAndSearch, TypedNotesAreUndoableDocumentEdits)
{
    CChildFrame* frame = Open({{0, "Alpha", "first"}, {0, "Beta", ""}});
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(notes, nullptr);
    doc->SetCurrentItem(0, 0, nullptr);
    frame->ActivateView(true);
    notes->moveCursor(QTextCursor::End);
    // Undo marks are compared with this starting value, so the test does not depend on what
    // opening the outline left there.
    const int mark = doc->GetUndoMark();
    QTest::keyClicks(notes, " line");
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "first line");
    // Letters typed after the blank merge into its step; a blank typed after a word starts a new one.
    EXPECT_EQ(doc->GetUndoMark(), mark + 1);
    QTest::keyClicks(notes, " two");
    EXPECT_EQ(doc->GetUndoMark(), mark + 2);
    // One undo takes back the whole " two" step, four characters, and has to reach both the stored
    // note and the text shown in the pane.
    QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "first line");
    EXPECT_EQ(notes->toPlainText().toStdString(), "first line");
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "x");
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "first line\r\nx");  // notes keep CR LF line breaks

    // Moving to an item with another note loads it; back to an equal text leaves the caret alone.
    doc->SetCurrentItem(1, 0, nullptr);
    EXPECT_TRUE(notes->toPlainText().isEmpty());
    doc->SetCurrentItem(0, 0, nullptr);
    // Position 2 is neither the start nor the end of the note, so a reload that reset the caret
    // would be noticed. The text edit that follows changes the item but not its note.
    notes->SelectText(2, 0);
    doc->SetItemText(0, "Alpha!", nullptr);
    doc->SetCurrentItem(0, 0, nullptr);
    EXPECT_EQ(notes->GetSelectionStart(), 2);
}

// Alt+1, Alt+0, Alt+Q, Alt+2, Alt+Z and Alt+. are the grid's commands and no keys of the pane: they type
// nothing into the note and leave the outline unmodified; so does a key with Ctrl and Alt.
TEST_F(NotesAndSearch, KeysWithAltNeverTypeIntoTheNote)
{
    CChildFrame* frame = Open({{0, "Alpha", "first"}, {0, "Beta", ""}});
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(notes, nullptr);
    doc->SetCurrentItem(0, 0, nullptr);
    frame->ActivateView(true);
    notes->moveCursor(QTextCursor::End);
    // Checked before the keys are sent, so that a modified flag found afterwards can come from the
    // keys alone.
    ASSERT_FALSE(doc->IsModified());
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_1, Qt::AltModifier}, {Qt::Key_0, Qt::AltModifier}, {Qt::Key_Q, Qt::AltModifier},
        {Qt::Key_2, Qt::AltModifier}, {Qt::Key_Z, Qt::AltModifier}, {Qt::Key_Period, Qt::AltModifier},
        {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(notes, key, modifiers);
        // Lets whatever a key has queued run before the next key, so that a late change to the
        // note is still seen by the checks after the loop.
        PumpEvents(5);
    }
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "first");
    EXPECT_EQ(notes->toPlainText().toStdString(), "first");
    EXPECT_FALSE(doc->IsModified());
    // Typing still types.
    QTest::keyClicks(notes, "!");
    // This also shows that the pane was taking keys: one that ignored every key would pass the
    // three checks above as well.
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "first!");
}

TEST_F(NotesAndSearch, WithoutACurrentItemThePaneIsEmptyAndReadOnly)
{
    CChildFrame* frame = Open({{0, "Alpha", "a note"}});
    ASSERT_NE(frame, nullptr);
    // Writing the field directly bypasses SetCurrentItem, so the UpdateAllViews call after it is
    // needed to make the pane look at the outline again.
    DocState::Outline(*doc).currentItem = -1;
    doc->UpdateAllViews(nullptr, 0x20000, nullptr);
    EXPECT_TRUE(notes->toPlainText().isEmpty());
    EXPECT_TRUE(notes->isReadOnly());
    const int mark = doc->GetUndoMark();
    QTest::keyClicks(notes, "typed");
    // The pane still has an outline with one item behind it, so the keys must neither add an undo
    // step nor end up in that item's note.
    EXPECT_EQ(doc->GetUndoMark(), mark);
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "a note");
}

TEST_F(NotesAndSearch, ALongNoteIsKeptWholeAndOnlyGrowthIsRefused)
{
    CChildFrame* frame = Open({{0, "Alpha", ""}, {0, "To Do", ""}});
    ASSERT_NE(frame, nullptr);
    // 10000 characters are far more than the 4095 this item may have, so the note is over its
    // limit from the moment it is loaded.
    const std::string longNote(10000, 'n');
    // The note and the link are set on the item itself before it becomes current, so that the pane
    // meets both when it loads the item.
    doc->GetItem(1)->SetNote(longNote);
    doc->GetItem(1)->SetLink(0x00000007);  // a handheld To Do record: 4095
    doc->SetCurrentItem(1, 0, nullptr);
    EXPECT_EQ(notes->GetNoteLimit(), 4095);
    // Loading does not cut the note: the limit is applied to edits, and the pane holds the full
    // 10000 characters.
    EXPECT_EQ(notes->GetNoteText(), longNote);
    frame->ActivateView(true);
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, "x");
    EXPECT_EQ(doc->GetItem(1)->GetNote(), longNote);
    QTest::keyClick(notes, Qt::Key_Backspace);
    // Shrinking is allowed even though the resulting 9999 characters are still over 4095. The note
    // is one repeated letter, so leaving out its first character equals leaving out its last.
    EXPECT_EQ(doc->GetItem(1)->GetNote(), longNote.substr(1 + 0, 9999));
    // The limit follows from the link value alone: these two give 32767, where 0x00000007 gave
    // 4095.
    EXPECT_EQ(CNotesEditView::NoteLimitForLink(0xFFFFFFFFu), 32767);
    EXPECT_EQ(CNotesEditView::NoteLimitForLink(0x01000005u), 32767);
}

TEST_F(NotesAndSearch, ThePrintCommandsPrintTheNoteFromThePaneAndTheOutlineFromTheGrid)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // A missing tool fails the test instead of skipping it, because the printed text could not be
    // checked without it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is missing: scripts/deps.sh installs it (poppler-utils)";
    CChildFrame* frame = Open({{0, "Alpha", "The note of alpha"}, {0, "Beta", ""}, {0, "Gamma", "gamma's note"}});
    ASSERT_NE(frame, nullptr);
    QTemporaryDir folder;
    // The print dialog (print) or the preview (print preview) that a command opens prints to a PDF
    // file, as a user choosing "Print to File" would; the text of that file.
    const auto printedText = [&](unsigned command) {
        // The command number is part of the name, so the print dialog and the preview write
        // separate files. The last preview, from the grid, uses its name a second time.
        const QString pdf = folder.filePath(QStringLiteral("print-%1.pdf").arg(command));
        // The timer has to be set before the command runs: the command blocks in the dialog's own
        // event loop, and it is that loop which fires the timer. The name is captured by value.
        QTimer::singleShot(0, [pdf] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
                // The printer must be switched to a PDF file before print() is called on the
                // preview widget. The reject() afterwards closes the preview so that the command
                // can return.
                preview->printer()->setOutputFormat(QPrinter::PdfFormat);
                preview->printer()->setOutputFileName(pdf);
                if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
                    pages->print();
                preview->reject();
            } else if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                // The two fields are children of Qt's own dialog, found by object name. If either
                // is absent the dialog is rejected, since leaving it open would block the command
                // for good.
                auto* printers = dialog->findChild<QComboBox*>("printers");
                auto* file = dialog->findChild<QLineEdit*>("filename");
                if (printers != nullptr && file != nullptr) {
                    printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
                    file->setText(pdf);
                    dialog->accept();
                } else {
                    dialog->reject();
                }
            }
        });
        Frame().ExecuteCommand(command);
        PumpEvents(20);
        QProcess process;
        // The final "-" makes pdftotext write to standard output, which is read below. If no PDF
        // was made, the output is empty and the searches for expected text fail.
        process.start(pdftotext, {"-layout", pdf, "-"});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
    };
    const auto enabled = [this](unsigned command) { return Frame().QueryCommand(command).IsEnabled(); };
    // The direct print command is only asked whether it is enabled and is not run here:
    // printedText can answer a print dialog or a preview, nothing else.
    const std::vector<unsigned> commands = {Cmd::filePrint, Cmd::filePrintDirect, Cmd::filePrintPreview};

    // The caret in an empty note: nothing to print.
    doc->SetCurrentItem(1, 0, nullptr);
    frame->ActivateView(true);
    // Which pane is active decides what the print commands act on, so this is made sure of before
    // their state is read.
    ASSERT_TRUE(frame->IsNotesActive());
    for (unsigned command : commands)
        EXPECT_FALSE(enabled(command)) << command;

    // In a note with text: the page holds the item's text and its note, and no other item.
    doc->SetCurrentItem(0, 0, nullptr);
    for (unsigned command : commands)
        EXPECT_TRUE(enabled(command)) << command;
    for (unsigned command : {Cmd::filePrint, Cmd::filePrintPreview}) {
        const std::string text = printedText(command);
        EXPECT_NE(text.find("The note of alpha"), std::string::npos) << command << ": " << text;
        EXPECT_NE(text.find("Alpha"), std::string::npos) << command << ": " << text;
        // The absence of the other items means something only together with the two checks before
        // it, because an empty page would also lack "Beta" and "Gamma".
        EXPECT_EQ(text.find("Beta"), std::string::npos) << command << ": " << text;
        EXPECT_EQ(text.find("Gamma"), std::string::npos) << command << ": " << text;
    }

    // From the grid: the outline, whatever the current item's note.
    doc->SetCurrentItem(1, 0, nullptr);
    frame->ActivateView(false);
    ASSERT_FALSE(frame->IsNotesActive());
    for (unsigned command : commands)
        EXPECT_TRUE(enabled(command)) << command;
    // The current item is Beta, whose empty note disabled these commands in the notes pane. From
    // the grid the same item must not matter, and the three texts are expected in the printout.
    const std::string outline = printedText(Cmd::filePrintPreview);
    for (const char* text : {"Alpha", "Beta", "Gamma"})
        EXPECT_NE(outline.find(text), std::string::npos) << text << ": " << outline;
}

// The preview's own print button asks for its file in a dialog of Qt's: the file chosen there is refused at
// the first page, before anything is written, when it is an open outline's.
TEST_F(NotesAndSearch, ThePreviewsPrintToAFileNeverWritesOverAnOpenOutline)
{
    CChildFrame* frame = Open({{0, "Alpha", "The note of alpha"}, {0, "Beta", ""}});
    ASSERT_NE(frame, nullptr);
    const std::string before = OutlineFileBytes(path);
    QTemporaryDir folder;
    QString target;
    int previews = 0;
    bool printing = false;
    // Called for the modal windows that the command opens, one inside the other: the preview, then
    // a file or print dialog, then perhaps a message box. Each kind has its own branch, and target
    // is the file name used in this round.
    CModalAnswerer answerer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Yes to any message box, so that a question about overwriting an existing file does
            // not stop the print by itself. What keeps the outline intact must then be the
            // application's own refusal.
            ClickMessageBoxButton(*box, QMessageBox::Yes);
            return;
        }
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            AcceptFileDialogName(*files, target);
            return;
        }
        if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
            auto* printers = print->findChild<QComboBox*>("printers");
            auto* file = print->findChild<QLineEdit*>("filename");
            if (printers == nullptr || file == nullptr) {
                print->reject();
                return;
            }
            printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
            file->setText(target);
            // Accepting is queued so that this callback returns first. A message box raised by
            // accept() can then be passed to the callback in its turn.
            QMetaObject::invokeMethod(print, [print] { print->accept(); }, Qt::QueuedConnection);
            return;
        }
        auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
        // Once printing has begun, further calls for the same preview are ignored. Otherwise it
        // would be printed again and counted more than once.
        if (preview == nullptr || !preview->isVisible() || printing)
            return;
        ++previews;
        printing = true;
        for (QAction* action : preview->findChildren<QAction*>())
            if (action->text() == "Print") {
                // The action opens another modal dialog and blocks until that is closed, so it is
                // triggered from the event loop and not from within this callback.
                QMetaObject::invokeMethod(action, [action] { action->trigger(); }, Qt::QueuedConnection);
                return;
            }
        // Reached when no action is called "Print". Closing the preview lets the command return,
        // and the checks below then report the failure.
        preview->reject();
    });
    // Four rounds: from the grid and from the note, each with the outline's own file and then with
    // a free name.
    for (bool inNotes : {false, true}) {
        for (const QString& name : {QString::fromStdString(path), folder.filePath(inNotes ? "note.pdf" : "outline.pdf")}) {
            SCOPED_TRACE(name.toStdString() + (inNotes ? " from the note" : " from the grid"));
            // The callback shares these variables with the loop, so each round has to reset them
            // before the command runs.
            prompt.asked.clear();
            previews = 0;
            printing = false;
            target = name;
            doc->SetCurrentItem(0, 0, nullptr);
            frame->ActivateView(inNotes);
            Frame().ExecuteCommand(Cmd::filePrintPreview);
            PumpEvents(20);
            EXPECT_EQ(previews, 1);
            EXPECT_EQ(OutlineFileBytes(path), before);
            if (name.toStdString() == path) {
                EXPECT_EQ(Asked(), (std::vector<unsigned>{AppStringId::idFileOfOpenOutline}));
            } else {
                EXPECT_TRUE(Asked().empty());
                // The free name proves that printing works along this path, so the unchanged
                // outline in the other rounds is not merely the result of nothing being printed.
                EXPECT_TRUE(QFileInfo::exists(name));
            }
        }
    }
}

TEST_F(NotesAndSearch, PrintingToAFileNeverWritesOverAnOpenOutline)
{
    CChildFrame* frame = Open({{0, "Alpha", "The note of alpha"}, {0, "Beta", ""}});
    ASSERT_NE(frame, nullptr);
    const std::string before = OutlineFileBytes(path);
    QTemporaryDir folder;
    // Each time the print dialog shows, "Print to File" with the next name.
    std::deque<QString> names;
    int shown = 0;
    CModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible())
            return;
        ++shown;
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* file = dialog->findChild<QLineEdit*>("filename");
        // With no name left the dialog is cancelled, so a third showing would end the command and
        // appear in the count instead of looping.
        if (names.empty() || printers == nullptr || file == nullptr) {
            dialog->reject();
            return;
        }
        printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
        file->setText(names.front());
        // The name is taken off the queue before accept(), so that a dialog shown again gets the
        // next one.
        names.pop_front();
        dialog->accept();
    });
    // The outline's own file, then a free name: from the grid and from the notes pane alike.
    for (bool inNotes : {false, true}) {
        prompt.asked.clear();
        shown = 0;
        const QString pdf = folder.filePath(inNotes ? "note.pdf" : "outline.pdf");
        names = {QString::fromStdString(path), pdf};
        doc->SetCurrentItem(0, 0, nullptr);
        frame->ActivateView(inNotes);
        Frame().ExecuteCommand(Cmd::filePrint);
        PumpEvents(20);
        // The first showing offers the outline's own file and is refused, and the dialog then
        // comes back and takes the free name: two showings and one prompt.
        EXPECT_EQ(shown, 2) << inNotes;
        // An assertion, not an expectation, because the next line reads the first prompt and needs
        // it to exist.
        ASSERT_EQ(Asked(), (std::vector<unsigned>{AppStringId::idFileOfOpenOutline})) << inNotes;
        EXPECT_NE(prompt.asked[0].text.find("\"notes\""), std::string::npos) << prompt.asked[0].text;
        EXPECT_TRUE(QFileInfo::exists(pdf)) << inNotes;
        EXPECT_EQ(OutlineFileBytes(path), before) << inNotes;
    }
}

TEST_F(NotesAndSearch, AKeyRefusedAtTheLimitSaysWhyInTheStatusBarForAFewSeconds)
{
    CChildFrame* frame = Open({{0, "Alpha", ""}, {0, "To Do", ""}});
    ASSERT_NE(frame, nullptr);
    const std::string ready = "Ready";
    const std::string why = "Maximum text length reached.";
    // 999 characters fill the item's text exactly, so the "z" typed below is one too many.
    const std::string full(999, 'x');
    doc->SetItemText(0, full, nullptr);
    // Column 999 is behind the last character: there "z" would be appended, and Backspace has a
    // character to remove.
    doc->SetCurrentItem(0, 999, nullptr);
    frame->ActivateView(false);
    PumpEvents(10);
    ASSERT_EQ(Frame().GetMessageText(), ready);
    QTest::keyClicks(grid, "z");
    EXPECT_EQ(doc->GetItem(0)->GetText(), full);
    EXPECT_EQ(Frame().GetMessageText(), why);
    // It goes by itself; Backspace still works meanwhile.
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(doc->GetItem(0)->GetText().size(), 998u);
    // Waits for the message to give way to "Ready" and allows three times its normal duration,
    // which leaves room for a slow machine.
    EXPECT_TRUE(PumpUntil([&] { return Frame().GetMessageText() == ready; }, 3 * CMainFrame::kTransientMessageMs));

    // The notes pane at its own limit says the same.
    doc->GetItem(1)->SetLink(0x00000007);  // a handheld To Do record: 4095
    // Exactly at the limit of 4095, so a single further character must be refused.
    doc->GetItem(1)->SetNote(std::string(4095, 'n'));
    doc->SetCurrentItem(1, 0, nullptr);
    frame->ActivateView(true);
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, "x");
    EXPECT_EQ(doc->GetItem(1)->GetNote().size(), 4095u);
    // The status bar had returned to "Ready" before, so this message must come from the notes pane
    // and cannot be left over from the grid.
    EXPECT_EQ(Frame().GetMessageText(), why);
}

// Each row holds a note, what must remain of it and what must be on the clipboard. Trailing blanks
// go with the word before them: "one two  " loses "two  ". A full stop inside "a.b" is a boundary,
// while "ab." goes as a whole. Line breaks at the end go without the word before them.
TEST_F(NotesAndSearch, CutPreviousWordTable)
{
    CChildFrame* frame = Open({{0, "Alpha", ""}});
    ASSERT_NE(frame, nullptr);
    const struct {
        const char* note;
        const char* left;
        const char* cut;
    } cases[] = {
        {"one two", "one ", "two"},     {"one two  ", "one ", "two  "}, {"a.b", "a.", "b"},
        {"ab.", "", "ab."},             {"x\r\n\r\n", "x", "\r\n\r\n"}, {"über straße", "über ", "straße"},
        {"日本語 テキスト", "日本語 ", "テキスト"},
    };
    for (const auto& c : cases) {
        doc->SetItemNotes(0, c.note, 0, nullptr);
        notes->moveCursor(QTextCursor::End);
        notes->ExecuteCommand(Cmd::deleteWordBack);
        EXPECT_EQ(doc->GetItem(0)->GetNote(), c.left) << c.note;
        QString cut = QApplication::clipboard()->text();
        // Qt's clipboard text has plain LF line breaks here, while the table is written with the
        // CR LF of the notes.
        cut.replace("\n", "\r\n");
        EXPECT_EQ(cut.toStdString(), c.cut) << c.note;
    }
}

TEST_F(NotesAndSearch, FindDialogFindsANoteAboveAfterTheWrapQuestion)
{
    CChildFrame* frame = Open({{0, "Alpha", "the zebra note"}, {0, "Beta", ""}, {0, "Gamma", ""}});
    ASSERT_NE(frame, nullptr);
    doc->SetCurrentItem(2, 0, nullptr);
    frame->ActivateView(false);
    bool red = false;
    // The runner takes the place of showing the dialog to a user and must be set before the
    // command. It works the dialog's real widgets by their object names.
    CChildFrame::SetFindDialogRunner([&](CFindDlg& dialog) {
        QTest::keyClicks(dialog.GetFindEdit(), "zeb");
        red = dialog.notFound;  // typing searches without wrapping: not found below
        // Typing did not ask anything. The answer is meant for the button, whose search from row 2
        // finds nothing below and asks whether to go on from the top.
        prompt.answers = {PromptAnswer::yes};
        dialog.findChild<QPushButton*>("findNext")->click();
        // The option is switched on after the hit, so it plays no part in this search. The profile
        // check below shows that it is kept although the dialog was left with Cancel.
        dialog.findChild<QCheckBox*>("matchCase")->click();
        dialog.findChild<QPushButton*>("cancel")->click();
    });
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::find));
    EXPECT_TRUE(red);
    EXPECT_EQ(Asked(), std::vector<unsigned>{59395});
    EXPECT_EQ(doc->GetOutline().currentItem, 0);
    // The search began in the grid, but the hit is in a note, so the notes pane becomes active
    // with the match selected: "zeb" starts at offset 4 of "the zebra note".
    EXPECT_TRUE(frame->IsNotesActive());
    EXPECT_EQ(notes->GetSelectionStart(), 4);
    EXPECT_EQ(notes->GetSelectionLength(), 3);
    EXPECT_EQ(GetProfileInt("Find", "MatchCase", 0), 1);

    // Find Again goes on from the hit; at the end, No stops the search until a new one starts.
    prompt.answers = {PromptAnswer::no};
    EXPECT_TRUE(Frame().ExecuteCommand(Cmd::findNext));
    EXPECT_FALSE(frame->GetSearch().searchActive);
    EXPECT_FALSE(Frame().QueryCommand(Cmd::findNext).IsEnabled());
}

TEST_F(NotesAndSearch, ReplaceAllIsOneUndoStep)
{
    CChildFrame* frame = Open({{0, "banana", "a cat"}, {1, "Alpha", ""}, {0, "none", ""}});
    ASSERT_NE(frame, nullptr);
    CChildFrame::SetFindDialogRunner([&](CFindDlg& dialog) {
        // The cast is unchecked and holds because this runner is used for Cmd::replace alone,
        // which passes the replace dialog to the same hook as the find dialog.
        auto& replace = static_cast<CReplaceDlg&>(dialog);
        QTest::keyClicks(replace.GetFindEdit(), "a");
        QTest::keyClicks(replace.findChild<QLineEdit*>("replaceText"), "o");
        replace.findChild<QPushButton*>("replaceAll")->click();
    });
    const int mark = doc->GetUndoMark();
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::replace));
    EXPECT_EQ(doc->GetItem(0)->GetText(), "bonono");
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "o cot");
    EXPECT_EQ(doc->GetItem(1)->GetText(), "olpho");
    // "banana" has three, its note "a cat" two and "Alpha" two, as the search ignores case; "none"
    // has none: 3 + 2 + 2 = 7. The capital A becomes the small "o" that was typed.
    EXPECT_EQ(prompt.asked.back().text, "7 occurrence(s) replaced.");
    EXPECT_EQ(doc->GetUndoMark(), mark + 1);
    EXPECT_EQ(frame->GetSearch().replaceText, "o");
    // A single undo must bring back the texts of both items and the note.
    doc->Undo();
    EXPECT_EQ(doc->GetItem(0)->GetText(), "banana");
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "a cat");
    EXPECT_EQ(doc->GetItem(1)->GetText(), "Alpha");
}

TEST_F(NotesAndSearch, WholeOutlineSpellCheckWalksRowsAndCancels)
{
    CChildFrame* frame = Open({{0, "Fine text", "a note with a mistaek"}, {0, "Speling here", ""}});
    ASSERT_NE(frame, nullptr);
    // Without dictionaries no word would be reported and the prompt below would not be called.
    ASSERT_TRUE(GetSpellChecker().HasDictionaries());
    std::vector<std::string> seen;
    // Stands in for the spelling dialog: it corrects the first mistake and cancels at any other
    // word. The words it records show the order of the walk, the note of row 0 before the text of
    // row 1.
    GetSpellChecker().SetDecisionPrompt([&](const CSpellIssue& issue, const std::vector<std::string>&, QPlainTextEdit*) {
        seen.push_back(issue.word);
        if (issue.word == "mistaek")
            return CSpellDecision{CSpellDecision::change, "mistake"};
        return CSpellDecision{CSpellDecision::cancel, ""};
    });
    ASSERT_TRUE(Frame().ExecuteCommand(Cmd::spellCheck));
    EXPECT_EQ(seen, (std::vector<std::string>{"mistaek", "Speling"}));
    // Cancelling stops the walk but does not take back the correction already made.
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "a note with a mistake");
    EXPECT_EQ(Asked(), std::vector<unsigned>{373});
    EXPECT_EQ(prompt.asked.back().text, "Spell Check Canceled");

    // The grid's own check of the current item stores the corrected text.
    GetSpellChecker().SetDecisionPrompt([](const CSpellIssue&, const std::vector<std::string>&, QPlainTextEdit*) {
        // "Speling" is still there because the first check was cancelled on it. Just the reported
        // word is replaced, so "here" stays.
        return CSpellDecision{CSpellDecision::change, "Spelling"};
    });
    doc->SetCurrentItem(1, 0, nullptr);
    frame->ActivateView(false);
    ASSERT_TRUE(Frame().ExecuteCommand(32993));
    EXPECT_EQ(doc->GetItem(1)->GetText(), "Spelling here");
    EXPECT_EQ(prompt.asked.back().id, 374u);
}

TEST_F(NotesAndSearch, SpellingMenuReplacesOnlyTheWordUnderThePointer)
{
    // Written before Open() so that the setting is in the profile when the application starts and
    // creates the pane.
    WriteProfileInt("SpellChecker", "CheckWhileTyping", 1);
    CChildFrame* frame = Open({{0, "Alpha", "xteh teh and teh"}});
    ASSERT_NE(frame, nullptr);
    frame->ActivateView(true);
    notes->resize(400, 200);
    // The second "teh" (bytes 5 to 8), not the "teh" inside "xteh".
    QTextCursor at(notes->QPlainTextEdit::document());
    // In "xteh teh and teh" the second word takes positions 5 to 7, so 6 lies inside it. The caret
    // rectangle there gives the point for the menu.
    at.setPosition(6);
    const QPoint point = notes->cursorRect(at).center();
    std::unique_ptr<QMenu> menu(notes->CreateContextMenu(point));
    ASSERT_FALSE(notes->GetSuggestions().empty());
    EXPECT_LE(notes->GetSuggestions().size(), 31u);
    // Besides one entry for each suggestion the menu has three more.
    EXPECT_EQ(menu->actions().size(), static_cast<qsizetype>(notes->GetSuggestions().size() + 3));
    // A copy, taken before the command runs, so the expected text does not depend on what happens
    // to the suggestion list afterwards.
    const std::string first = notes->GetSuggestions()[0];
    EXPECT_TRUE(notes->ExecuteCommand(Cmd::spellSuggestionFirst));
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "xteh " + first + " and teh");
    // A second choice from the same menu finds the word gone and changes nothing.
    EXPECT_TRUE(notes->ExecuteCommand(Cmd::spellSuggestionFirst));
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "xteh " + first + " and teh");

    // Over a correct word: menu 197.
    at.setPosition(12);
    std::unique_ptr<QMenu> plain(notes->CreateContextMenu(notes->cursorRect(at).center()));
    EXPECT_EQ(plain->actions().size(), 8);  // two of them separators
    EXPECT_EQ(plain->actions()[0]->text().toStdString(), "&Undo\tCtrl+Z");
}

TEST_F(NotesAndSearch, FileLinksAndDrops)
{
    CChildFrame* frame = Open({{0, "Alpha", ""}});
    ASSERT_NE(frame, nullptr);
    // Replaces the file dialog. The names hold a blank and a percent sign, which must be escaped
    // in a link as %20 and %25.
    notes->SetFileChooser([](const std::string&, const std::string&) {
        return std::vector<std::string>{"/tmp/My Files/a b.txt", "/tmp/100%.txt"};
    });
    ASSERT_TRUE(notes->ExecuteCommand(Cmd::insertFileLink));
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "file:///tmp/My%20Files/a%20b.txt\r\nfile:///tmp/100%25.txt");
    // The two files are in different folders, "/tmp/My Files" and "/tmp". The folder remembered is
    // that of the last one.
    EXPECT_EQ(GetAppSettings().GetLastLinkPath(), "/tmp");

    // A drop of nothing to insert is refused, not reported as done.
    QMimeData empty;
    empty.setText("");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    // The event goes to the viewport, where a Qt scroll area receives its drops. sendEvent returns
    // after the event was handled, so the mime data may live on the stack.
    QApplication::sendEvent(notes->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    QMimeData image;
    image.setData("image/png", "x");
    QDropEvent other(QPointF(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(notes->viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
    // Neither the empty text nor the image may have changed the note that the links left.
    EXPECT_EQ(doc->GetItem(0)->GetNote(), "file:///tmp/My%20Files/a%20b.txt\r\nfile:///tmp/100%25.txt");
}

}  // namespace
