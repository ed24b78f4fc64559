/*
 * Shows the current item's note for editing and hands each accepted change to the document. Two
 * paths meet in shownNote and shownItem: document hints lead to LoadNote, which replaces the
 * editor's text only when the note differs, and edits lead through Qt's textChanged to
 * OnTextChanged, which stores the text or puts the old one back. Code that puts a stored note into
 * the editor blocks signals, or loading would count as an edit. Qt counts cursor positions while
 * the document and the spell checker count bytes of CR LF text, so offsets cross over through
 * CEditTextMap.
 */
#include "NotesEditView.h"

#include "AppFonts.h"
#include "AppSettings.h"
#include "CommandIds.h"
#include "CommandKeys.h"
#include "EditTextMap.h"
#include "HyperLinkColorizer.h"
#include "LinkOpener.h"
#include "NotePrinter.h"
#include "OleDate.h"
#include "OutlinerDoc.h"
#include "PathMacros.h"
#include "SpellChecker.h"
#include "StringTable.h"
#include "TextLimitNotice.h"
#include "UpdateHints.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"
#include "WordBreaks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

namespace {

using namespace ViewStringId;

// The grid's navigation commands (accelerator table 128) turned back into their keys.
struct NavigationKey {
    unsigned id;
    int key;
};
// Several commands share a key because SendKey adds the modifiers held at that moment:
// selectWordRight is replayed as plain Key_Right, and the held Ctrl and Shift make it a word-wise
// selection.
constexpr NavigationKey kNavigationKeys[] = {
    {Cmd::newItem, Qt::Key_Return},
    {Cmd::backspace, Qt::Key_Backspace},
    {Cmd::lineDown, Qt::Key_Down},
    {Cmd::lineUp, Qt::Key_Up},
    {Cmd::charRight, Qt::Key_Right},
    {Cmd::wordRight, Qt::Key_Right},
    {Cmd::selectCharRight, Qt::Key_Right},
    {Cmd::selectWordRight, Qt::Key_Right},
    {Cmd::charLeft, Qt::Key_Left},
    {Cmd::wordLeft, Qt::Key_Left},
    {Cmd::selectCharLeft, Qt::Key_Left},
    {Cmd::selectWordLeft, Qt::Key_Left},
    {Cmd::lineHome, Qt::Key_Home},
    {Cmd::selectLineHome, Qt::Key_Home},
    {Cmd::outlineHome, Qt::Key_Home},
    {Cmd::lineEnd, Qt::Key_End},
    {Cmd::selectLineEnd, Qt::Key_End},
    {Cmd::outlineEnd, Qt::Key_End},
    {Cmd::pageDown, Qt::Key_PageDown},
    {Cmd::pageUp, Qt::Key_PageUp},
};

// One callback for all panes. A function-local static is built at its first use, so it can be set
// before a pane exists.
std::function<void(int)>& ContextHelpSlot()
{
    static std::function<void(int)> help;
    return help;
}

constexpr int kHelpTopic = 2;

}  // namespace

// Call this before a pane is built: RegisterCommands looks at the slot once and adds the help
// command only if it is filled. The command reads the slot again when it runs, so a later
// replacement also reaches existing panes, but it must not be an empty function then.
void CNotesEditView::SetContextHelp(std::function<void(int topic)> help)
{
    ContextHelpSlot() = std::move(help);
}

// The top byte of the link is its kind: 0x00000005 gives kind 0 and 4095 bytes, 0x01000005 gives
// kind 1 and 32767.
int CNotesEditView::NoteLimitForLink(std::uint32_t link)
{
    // Link kind 0: a handheld To Do record (also a new one still to be created).
    return (link >> 24) == 0 ? kToDoNoteLimit : kNoteLimit;
}

CNotesEditView::CNotesEditView(COutlinerDoc& doc, IChildFrame* frame, QWidget* parent)
    : QPlainTextEdit(parent), doc(doc), frame(frame)
{
    setObjectName("notesPane");
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Undo is the document's: the editor keeps no history of its own.
    setUndoRedoEnabled(false);
    setAcceptDrops(true);
    // Must come before ApplyFontsAndColours, which uses the colorizer without a null check.
    colorizer = CHyperLinkColorizer::For(this);
    ApplyFontsAndColours();
    connect(this, &QPlainTextEdit::textChanged, this, &CNotesEditView::OnTextChanged);
    RegisterCommands();
    doc.AddView(this);
    OnInitialUpdate();
}

CNotesEditView::~CNotesEditView()
{
    if (GetSpellChecker().GetLinkedControl() == this)
        GetSpellChecker().UnlinkTextControl();
    // The base class destructor runs after this class's members are gone; a textChanged sent
    // during it must no longer reach OnTextChanged.
    disconnect(this, &QPlainTextEdit::textChanged, this, &CNotesEditView::OnTextChanged);
    if (GetDocument() != nullptr)
        doc.RemoveView(this);
}

void CNotesEditView::OnInitialUpdate()
{
    LoadNote();
}

void CNotesEditView::ApplyFontsAndColours()
{
    CTarvikAppSettings& settings = GetAppSettings();
    QPalette p = palette();
    p.setColor(QPalette::Base, FromColorRef(settings.GetNotesBkgColor()));
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    const QFont font = MakeQFont(GetAppFonts().GetFont(false, true));
    // An equal font is not set again, which spares laying out the whole note when only colours
    // changed.
    if (font != this->font())
        setFont(font);
    colorizer->SetColours(settings.GetUrlColor(), settings.GetUrlHoverColor());
}

// ---- loading and storing ----

void CNotesEditView::LoadNote()
{
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr) {
        // No current item: nothing to show and nothing to store into.
        if (!toPlainText().isEmpty()) {
            const QSignalBlocker blocker(this);
            clear();
        }
        shownNote.clear();
        // No item has index -1, so the next current item never passes for the one already shown,
        // even when its note is empty too.
        shownItem = -1;
        setReadOnly(true);
        return;
    }
    setReadOnly(false);
    // Taken before the early returns below, since the link, and with it the limit, can differ
    // while the note text is the same.
    noteLimit = NoteLimitForLink(item->GetLink());
    const int index = doc.GetOutline().currentItem;
    if (item->GetNote() == shownNote && index == shownItem)
        return;  // the same text: caret and scroll stay
    // Another item with an equal note, such as two empty ones, needs only the new index; the
    // editor already holds the right text.
    const bool sameText = item->GetNote() == shownNote;
    shownItem = index;
    if (sameText)
        return;
    shownNote = item->GetNote();
    {
        // Showing the note stores nothing back.
        const QSignalBlocker blocker(this);
        setPlainText(NoteToPlainText(shownNote));
    }
    SelectText(doc.GetNotesCaret(), 0);
}

void CNotesEditView::OnUpdate(CView*, std::uint32_t hint, const COutlineItem*)
{
    const std::uint32_t cls = UpdateHint::ClassOf(hint);
    if (cls == UpdateHint::classCurrentItem || cls == UpdateHint::classItems || hint == UpdateHint::itemNoteShown ||
        hint == UpdateHint::itemNote) {
        // LoadNote decides by itself whether anything differs, so a hint that did not touch this
        // note leaves the editor's text and caret alone.
        LoadNote();
    } else if (UpdateHint::CodeOf(hint) == 0x2A) {
        ApplyFontsAndColours();
        viewport()->update();
    }
}

// Runs after the editor has already changed, so a refusal means putting shownNote back. Typing,
// pasting, drops and InsertText all end here, which makes this the one place where the limit is
// kept.
void CNotesEditView::OnTextChanged()
{
    const int index = doc.GetOutline().currentItem;
    if (doc.GetItemOrNull(index) == nullptr)
        return;
    const CEditTextMap map(toPlainText(), true);
    const std::string& note = map.Bytes();
    // Both tests are needed. With a limit of 4095, growing from 4090 to 4100 bytes is refused,
    // while cutting an overlong note from 5000 to 4990 is stored although it is still over the
    // limit.
    if (note.size() > static_cast<std::size_t>(noteLimit) && note.size() > shownNote.size()) {
        // Over the limit: the growth is refused, a note that was already longer stays whole.
        const int grown = static_cast<int>(note.size() - shownNote.size());
        // Steps back over the refused bytes: if a paste of 10 bytes left the caret at 110, it
        // returns to 100. This has to be worked out before setPlainText, which resets the caret.
        const int caret = std::max(0, map.ToByte(textCursor().position()) - grown);
        const int scroll = verticalScrollBar()->value();
        {
            const QSignalBlocker blocker(this);
            setPlainText(NoteToPlainText(shownNote));
        }
        SelectText(caret, 0);
        // Restored last, because both setPlainText and the ensureCursorVisible in SelectText can
        // scroll.
        verticalScrollBar()->setValue(scroll);
        SignalTextLimit();
        return;
    }
    // Updated before the document is told: if the store sends a hint back to this pane, LoadNote
    // finds the same note and item and leaves the caret alone.
    shownNote = note;
    shownItem = index;
    doc.SetItemNotes(index, note, map.ToByte(textCursor().position()), this);
}

std::string CNotesEditView::GetNoteText() const
{
    return CEditTextMap(toPlainText(), true).Bytes();
}

std::string CNotesEditView::GetItemText() const
{
    const COutlineItem* item = doc.GetCurrentItem();
    return item != nullptr ? item->GetText() : std::string();
}

// start and length are bytes of the CR LF text, and negative values count as 0. In "ab", line
// break, "cd" the c is at byte 4 but at Qt position 3, as Qt counts a line break as one. The first
// setPosition drops the anchor and the second extends from it, so length 0 just places the caret.
void CNotesEditView::SelectText(int start, int length)
{
    const CEditTextMap map(toPlainText(), true);
    QTextCursor cursor = textCursor();
    cursor.setPosition(map.ToPosition(std::max(start, 0)));
    cursor.setPosition(map.ToPosition(std::max(start, 0) + std::max(length, 0)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int CNotesEditView::GetSelectionStart() const
{
    return CEditTextMap(toPlainText(), true).ToByte(textCursor().selectionStart());
}

int CNotesEditView::GetSelectionLength() const
{
    const CEditTextMap map(toPlainText(), true);
    const QTextCursor cursor = textCursor();
    // Both ends are mapped before subtracting; the difference of Qt positions would count each
    // selected line break as one byte instead of two.
    return map.ToByte(cursor.selectionEnd()) - map.ToByte(cursor.selectionStart());
}

// QTextCursor::insertText replaces a selection and raises textChanged, so inserted text is checked
// against the limit and stored just like typing.
void CNotesEditView::InsertText(const std::string& text)
{
    if (isReadOnly() || text.empty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(AnsiToQString(text));
    setTextCursor(cursor);
    ensureCursorVisible();
}

// ---- commands ----

void CNotesEditView::RegisterCommands()
{
    const auto editable = [this](CCmdUI& ui) { ui.Enable(!isReadOnly()); };
    // Print, Print Direct and Print Preview print the current item's note while the pane is active.
    RegisterNotePrintCommands(*this, this, [this](std::string& itemText, std::string& note) {
        itemText = GetItemText();
        // Prints the note as the document holds it. Without a current item both strings are empty,
        // which leaves printing disabled.
        const COutlineItem* item = doc.GetCurrentItem();
        note = item != nullptr ? item->GetNote() : std::string();
    });
    OnCommand(Cmd::insertDate, [this](unsigned) { InsertDateOrTime(false); }, editable);
    OnCommand(Cmd::insertTime, [this](unsigned) { InsertDateOrTime(true); }, editable);
    OnCommand(Cmd::deleteWordBack, [this](unsigned) { CutPreviousWord(); }, editable);
    OnCommand(Cmd::insertFileLink, [this](unsigned) { InsertFileLink(); }, editable);
    OnCommand(Cmd::spellCheckItem, [this](unsigned) {
        int words = 0;
        SpellCheckNote(words, false);
    });
    OnCommand(Cmd::addToDictionary, [this](unsigned) {
        if (!misspelledWord.empty() && GetSpellChecker().AddWord(misspelledWord))
            colorizer->rehighlight();
    });
    OnCommand(Cmd::ignoreAll, [this](unsigned) {
        GetSpellChecker().IgnoreAll(misspelledWord);
        colorizer->rehighlight();
    });
    // The distance from the first id is the index into suggestions, so spellSuggestionFirst + 2
    // picks the third entry.
    OnCommandRange(Cmd::spellSuggestionFirst, Cmd::spellSuggestionLast,
                   [this](unsigned id) { ReplaceMisspelledWord(id - Cmd::spellSuggestionFirst); });
    OnCommand(Cmd::editUndo, [this](unsigned) { doc.Undo(); }, [this](CCmdUI& ui) { ui.Enable(doc.CanUndo()); });
    OnCommand(Cmd::editCut, [this](unsigned) { cut(); },
              [this](CCmdUI& ui) { ui.Enable(!isReadOnly() && textCursor().hasSelection()); });
    OnCommand(Cmd::editCopy, [this](unsigned) { copy(); }, [this](CCmdUI& ui) { ui.Enable(textCursor().hasSelection()); });
    OnCommand(Cmd::editPaste, [this](unsigned) { paste(); }, [this](CCmdUI& ui) { ui.Enable(!isReadOnly() && canPaste()); });
    OnCommand(Cmd::editSelectAll, [this](unsigned) { selectAll(); });
    OnCommand(Cmd::deleteChar, [this](unsigned) { SendKey(Qt::Key_Delete); }, editable);
    // In the grid these commands fold and unfold branches; in the pane they type their characters
    // instead.
    OnCommand(Cmd::collapseOne, [this](unsigned) { InsertText("-"); }, editable);
    OnCommand(Cmd::expandOne, [this](unsigned) { InsertText("+"); }, editable);
    if (ContextHelpSlot())
        OnCommand(Cmd::help, [](unsigned) { ContextHelpSlot()(kHelpTopic); });
    for (const NavigationKey& k : kNavigationKeys) {
        const int key = k.key;
        OnCommand(k.id, [this, key](unsigned) { SendKey(key); });
    }
}

// Calls the base class directly, so the special cases in keyPressEvent are skipped. The event
// carries no text, so it suits keys the editor acts on by code; characters go through InsertText.
void CNotesEditView::SendKey(int key)
{
    // Modifiers still held give the key its usual meaning (word jumps, extending the selection).
    QKeyEvent press(QEvent::KeyPress, key, QApplication::keyboardModifiers());
    QPlainTextEdit::keyPressEvent(&press);
}

void CNotesEditView::InsertDateOrTime(bool time)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const QDateTime moment(QDate(now.GetYear(), now.GetMonth(), now.GetDay()),
                           QTime(now.GetHour(), now.GetMinute(), now.GetSecond()));
    const QLocale locale = QLocale::system();
    QString text = time ? locale.toString(moment.time(), QLocale::ShortFormat) : locale.toString(moment.date(), QLocale::ShortFormat);
    // Despite its name the setting applies to the date as well.
    if (GetAppSettings().GetSpaceAfterTime())
        text += QLatin1Char(' ');
    InsertText(QStringToAnsi(text));
}

// Selects from the start of the word before the caret up to the caret and cuts that. With the
// caret at 0 it returns early, so the clipboard keeps its content.
void CNotesEditView::CutPreviousWord()
{
    if (isReadOnly())
        return;
    const CEditTextMap map(toPlainText(), true);
    const int caret = map.ToByte(textCursor().position());
    if (caret <= 0)
        return;
    const std::size_t start = PreviousWordStart(map.Bytes(), static_cast<std::size_t>(caret));
    QTextCursor cursor = textCursor();
    cursor.setPosition(map.ToPosition(static_cast<int>(start)));
    // textCursor() still returns the old caret here, because the changed copy is set only on the
    // next line. The anchor therefore sits at the word start, and an earlier selection is dropped.
    cursor.setPosition(textCursor().position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    // Cut: the word goes to the clipboard.
    cut();
}

void CNotesEditView::InsertFileLink()
{
    if (isReadOnly())
        return;
    CTarvikAppSettings& settings = GetAppSettings();
    // The dialog opens in the folder of the last link made, or in the document's own folder when
    // none is remembered.
    std::string folder = settings.GetLastLinkPath();
    if (folder.empty())
        folder = GetFolderOfFile(doc.GetPathName());
    const std::string title = LoadString(idInsertFileLink);
    std::vector<std::string> files;
    if (fileChooser) {
        files = fileChooser(title, folder);
    } else {
        for (const QString& file : QFileDialog::getOpenFileNames(this, AnsiToQString(title), AnsiToQString(folder), tr("All Files (*)")))
            files.push_back(QStringToAnsi(file));
    }
    if (files.empty())
        return;
    std::string text;
    std::string lastFolder;
    for (const std::string& file : files) {
        const QFileInfo info(AnsiToQString(file));
        const std::string absolute = QStringToAnsi(info.absoluteFilePath());
        // The break goes between links only: two files give two lines with no empty line after
        // them.
        if (!text.empty())
            text += "\r\n";
        text += FileLinkFromPath(absolute);
        lastFolder = GetFolderOfFile(absolute);
    }
    // All links go in as one change, so if they exceed the note limit they are refused together.
    InsertText(text);
    if (!lastFolder.empty())
        settings.SetLastLinkPath(lastFolder);
}

int CNotesEditView::SpellCheckNote(int& wordCount, bool quiet)
{
    return GetSpellChecker().CheckTextControl(this, wordCount, quiet);
}

// ---- keys, menus, focus, drops ----

void CNotesEditView::keyPressEvent(QKeyEvent* event)
{
    // The keys the editor would answer itself but that are the program's commands here.
    if (event->matches(QKeySequence::Undo)) {
        if (doc.CanUndo())
            doc.Undo();
        // Consumed even when there is nothing to undo; the editor's own history is off.
        return;
    }
    if (event->matches(QKeySequence::Redo))
        return;
    // Caught before the base class, which would delete the word without putting it on the
    // clipboard.
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier) != 0) {
        CutPreviousWord();
        return;
    }
    // Alt+1 and the like are commands elsewhere: here they type nothing (and change no note).
    if (PassWithoutCharacter(*event, [this](QKeyEvent* bare) { QPlainTextEdit::keyPressEvent(bare); }))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

// The menu is a child of the pane, and the caller shows and deletes it. The word, its start and
// its suggestions stay in members, because the chosen command runs later and reads them from
// there.
QMenu* CNotesEditView::CreateContextMenu(const QPoint& viewportPoint)
{
    auto* menu = new QMenu(this);
    const CEditTextMap map(toPlainText(), true);
    int position = map.ToByte(cursorForPosition(viewportPoint).position());
    std::string word;
    // Cleared first, so that after a click elsewhere ReplaceMisspelledWord finds no suggestion and
    // no start left over from the previous menu.
    suggestions.clear();
    misspelledWord.clear();
    misspelledStart = -1;
    CSpellChecker& checker = GetSpellChecker();
    // The enabled state is asked once, while the menu is built. Choosing an entry runs the same
    // command that the keyboard route uses.
    const auto add = [this, menu](unsigned id, const QString& text) {
        QAction* action = menu->addAction(text);
        CCmdUI ui(id);
        UpdateCommand(ui);
        action->setEnabled(ui.IsEnabled());
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    };
    if (!isReadOnly() && checker.FindMisspelledWordAt(map.Bytes(), position, word)) {
        // Menu 198: the suggestions, then the two dictionary commands.
        misspelledWord = word;
        // position went in as the clicked byte; after a hit it is kept as the start of the word.
        misspelledStart = position;
        checker.GetSuggestions(word, suggestions);
        // Cut down before ids are given out, since each index becomes a command id and later an
        // index into this same list.
        if (suggestions.size() > CSpellChecker::kMaxMenuSuggestions)
            suggestions.resize(CSpellChecker::kMaxMenuSuggestions);
        for (std::size_t i = 0; i < suggestions.size(); ++i)
            add(Cmd::spellSuggestionFirst + static_cast<unsigned>(i), AnsiToQString(suggestions[i]));
        menu->addSeparator();
        add(Cmd::addToDictionary, tr("&Add to Dictionary"));
        add(Cmd::ignoreAll, tr("&Ignore All"));
        return menu;
    }
    // Menu 197.
    add(Cmd::editUndo, tr("&Undo\tCtrl+Z"));
    menu->addSeparator();
    add(Cmd::editCut, tr("Cu&t\tCtrl+X"));
    add(Cmd::editCopy, tr("&Copy\tCtrl+C"));
    add(Cmd::editPaste, tr("&Paste\tCtrl+V"));
    add(Cmd::deleteChar, tr("De&lete\tDel"));
    menu->addSeparator();
    add(Cmd::editSelectAll, tr("&Select All\tCtrl+A"));
    return menu;
}

void CNotesEditView::contextMenuEvent(QContextMenuEvent* event)
{
    // The caret stays where it is.
    QPointer<QMenu> menu(CreateContextMenu(event->pos()));
    menu->exec(event->globalPos());
    // exec runs its own event loop, in which the pane may be destroyed together with its child
    // menu. The QPointer is null then, and no member is touched afterwards.
    if (menu)
        menu->deleteLater();
}

void CNotesEditView::ReplaceMisspelledWord(std::size_t index)
{
    if (index >= suggestions.size() || misspelledStart < 0 || isReadOnly())
        return;
    // Only the word the menu was made for, and only while it is still there.
    const CEditTextMap map(toPlainText(), true);
    const auto start = static_cast<std::size_t>(misspelledStart);
    if (map.Bytes().compare(start, misspelledWord.size(), misspelledWord) != 0)
        return;
    // Selecting the word first makes InsertText replace it.
    SelectText(misspelledStart, static_cast<int>(misspelledWord.size()));
    InsertText(suggestions[index]);
    // The remembered start is used up; a second suggestion command finds -1 and does nothing.
    misspelledStart = -1;
}

void CNotesEditView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Our own suggestions menu replaces the checker's popup.
    GetSpellChecker().LinkTextControl(this, true);
}

// Unlinks only when the checker still holds this pane, so a link that another control has taken
// over stays.
void CNotesEditView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A menu or another window taking the focus for a while leaves the pane active.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
        GetSpellChecker().GetLinkedControl() == this)
        GetSpellChecker().UnlinkTextControl();
}

// Qt asks this for pasting as well as for drops, so canPaste() and the state of the Paste command
// depend on it too.
bool CNotesEditView::canInsertFromMimeData(const QMimeData* source) const
{
    return !isReadOnly() && source != nullptr && source->hasText();
}

void CNotesEditView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

// Each move event is accepted or ignored on its own, so the check made on entering is repeated
// here.
void CNotesEditView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void CNotesEditView::dropEvent(QDropEvent* event)
{
    // A drop that would insert nothing is reported as ignored, not as done.
    if (!canInsertFromMimeData(event->mimeData()) || event->mimeData()->text().isEmpty()) {
        // IgnoreAction tells the source that nothing was taken, so a move does not delete the
        // dragged text there.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}
