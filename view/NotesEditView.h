#pragma once
// The notes pane: a word-wrapping plain-text editor beside or below the grid that shows the note of the
// document's current item and writes every change straight back (COutlinerDoc::SetItemNotes), so a note
// edit is an ordinary undoable edit of the outline, merged by the document's rules. It follows the
// document through its update hints, keeps caret and scroll alone when the note it would load is the one
// it shows, and refuses growth beyond the note limit of the item's link kind (a longer note is shown and
// kept whole). Links are painted and opened by the link colorizer; spelling is checked through the
// spell checker, as you type while the pane has the focus. While it has the focus it is a command target
// of the shell's route (accelerator table 164).

#include "CommandTarget.h"
#include "Document.h"
#include "Services.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <vector>

class CHyperLinkColorizer;
class COutlinerDoc;

class CNotesEditView : public QPlainTextEdit, public CView, public INotesView, public CCommandTarget {
    Q_OBJECT
public:
    // A note of an item linked to a handheld To Do record holds at most this many bytes; others 32767.
    static constexpr int kToDoNoteLimit = 4095;
    static constexpr int kNoteLimit = 32767;

    CNotesEditView(COutlinerDoc& doc, IChildFrame* frame = nullptr, QWidget* parent = nullptr);
    ~CNotesEditView() override;

    COutlinerDoc& GetDoc() const { return doc; }
    // The note limit for an item's link value.
    static int NoteLimitForLink(std::uint32_t link);
    int GetNoteLimit() const { return noteLimit; }

    // ---- CView ----
    void OnUpdate(CView* sender, std::uint32_t hint, const COutlineItem* object) override;
    void OnInitialUpdate();

    // ---- INotesView ----
    void SelectText(int start, int length) override;
    int GetSelectionStart() const override;
    // The byte length of the selection.
    int GetSelectionLength() const;

    // The interactive spell check of the note (the whole-outline check calls it).
    int SpellCheckNote(int& wordCount, bool quiet);
    // The note as the pane holds it (CR LF line breaks).
    std::string GetNoteText() const;

    // ---- printing: Print, Print Direct and Print Preview print the current item's note ----
    // The current item's text, for the printed header.
    std::string GetItemText() const;

    // The program's context help at a topic (the pane answers F1 with topic 2 once the shell set it).
    static void SetContextHelp(std::function<void(int topic)> help);

    // Insert File Link asks for files through this ((title, folder) -> paths; empty: cancelled).
    using FileChooser = std::function<std::vector<std::string>(const std::string&, const std::string&)>;
    void SetFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    // The commands, as the route runs them.
    void CutPreviousWord();
    void InsertDateOrTime(bool time);
    void InsertFileLink();
    // Builds the pane's context menu for a viewport point (197, or 198 over a misspelled word).
    class QMenu* CreateContextMenu(const QPoint& viewportPoint);
    const std::vector<std::string>& GetSuggestions() const { return suggestions; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void RegisterCommands();
    void LoadNote();
    void ApplyFontsAndColours();
    void OnTextChanged();
    void InsertText(const std::string& text);
    void ReplaceMisspelledWord(std::size_t index);
    void SendKey(int key);

    COutlinerDoc& doc;
    IChildFrame* frame;
    CHyperLinkColorizer* colorizer = nullptr;
    // The note the pane last loaded or stored: the text it compares with (the editor holds the text).
    std::string shownNote;
    int shownItem = -1;
    int noteLimit = kNoteLimit;
    // The last right-click: its suggestions, the misspelled word and where it starts.
    std::vector<std::string> suggestions;
    std::string misspelledWord;
    int misspelledStart = -1;
    FileChooser fileChooser;
};
