// The outline window's Find, Find Again, Replace and Replace All, the spell check of the whole outline
// and of one item, and the Category submenu.

#include "ChildFrameSearch.h"

#include "CategoryMenu.h"
#include "CommandIds.h"
#include "MainFrame.h"
#include "NotesEditView.h"
#include "OutlineLayout.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "Services.h"
#include "SpellChecker.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <QMenu>

namespace {

using namespace ViewStringId;

CChildFrame::DialogRunner& FindDialogRunner()
{
    // Shared by all outline windows; RunFindDialog falls back to the dialog's own exec while this
    // is empty.
    static CChildFrame::DialogRunner runner;
    return runner;
}

void Tell(unsigned id, const std::string& text, PromptIcon icon)
{
    PromptStyle style;
    style.icon = icon;
    GetPrompt().Ask(id, text, style);
}

}  // namespace

// ---- the host ----

CView* CChildFrame::CSearchHost::ActiveView() const
{
    return dynamic_cast<CView*>(frame.FindView(frame.notesActive));
}

void CChildFrame::CSearchHost::GetEditPosition(FindPosition& position)
{
    frame.doc->GetEditPosition(position, ActiveView());
}

// In the grid the caret offset is replaced by the start of the selection, and a negative start or
// a missing grid counts as 0. In the notes pane the edit position stays as the document gave it.
void CChildFrame::CSearchHost::GetSelectionStartPosition(FindPosition& position)
{
    GetEditPosition(position);
    if (!frame.notesActive) {
        const auto* grid = dynamic_cast<const COutlinerView*>(frame.FindView(false));
        position.offset = grid != nullptr && grid->GetSelStart() >= 0 ? grid->GetSelStart() : 0;
    }
}

// The result -1 means there is no notes selection to speak of, because the grid is active or the
// pane is missing. This keeps it apart from 0, an empty selection in the notes.
int CChildFrame::CSearchHost::GetNotesSelectionLength()
{
    if (!frame.notesActive)
        return -1;
    const auto* notes = dynamic_cast<const CNotesEditView*>(frame.FindView(true));
    return notes != nullptr ? notes->GetSelectionLength() : -1;
}

bool CChildFrame::CSearchHost::ShowHit(int item, bool inNotes, int offset, int length)
{
    frame.doc->ShowFoundText(item, inNotes, offset, length);
    // The document may not have moved to the item, so the current item is compared before the pane
    // is switched. On false the active pane stays as it was.
    if (frame.doc->GetOutline().currentItem != item)
        return false;
    frame.ActivateView(inNotes);
    return true;
}

void CChildFrame::CSearchHost::ReplaceSelection(const std::string& found, const std::string& replacement)
{
    frame.ReplaceSelection(found, replacement);
}

void CChildFrame::CSearchHost::BeginReplaceAll()
{
    COutlinerDoc& doc = *frame.doc;
    // The pane, item and caret are saved before anything moves, since EndReplaceAll restores from
    // them.
    savedNotes = frame.notesActive;
    savedItem = doc.GetOutline().currentItem;
    savedCaret = doc.GetOutline().cursor;
    // In a zoomed outline the run starts at the item after the zoomed one: zoomItem 4 gives 5. A
    // negative zoomItem means no zoom and gives 0. The lookup below skips the move when no such
    // item exists, as in an empty outline.
    const int first = doc.GetOutline().zoomItem >= 0 ? doc.GetOutline().zoomItem + 1 : 0;
    if (doc.GetItemOrNull(first) != nullptr)
        doc.SetCurrentItem(first, 0, nullptr);
    frame.ActivateView(false);
}

void CChildFrame::CSearchHost::EndReplaceAll()
{
    COutlinerDoc& doc = *frame.doc;
    frame.ActivateView(savedNotes);
    // The saved item and caret are restored only if the run began in the grid and the index still
    // names an item.
    if (!savedNotes && doc.GetItemOrNull(savedItem) != nullptr)
        doc.SetCurrentItem(savedItem, savedCaret, nullptr);
}

// ---- the frame's operations ----

COutlineSearch& CChildFrame::GetSearch()
{
    // Built on first use and then kept, so the find and replace texts last from one command to the
    // next. The host comes first because the search is constructed with it.
    if (!search) {
        searchHost = std::make_unique<CSearchHost>(*this);
        search = std::make_unique<COutlineSearch>(*doc, *searchHost);
    }
    return *search;
}

bool CChildFrame::Search(const FindPosition& position, bool askToWrap)
{
    return GetSearch().Search(position, askToWrap);
}

bool CChildFrame::FindFirst(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap)
{
    return GetSearch().FindFirst(text, matchCase, searchNotes, forward, askToWrap);
}

bool CChildFrame::FindIncremental(const std::string& text, bool matchCase, bool searchNotes, bool forward, bool askToWrap)
{
    return GetSearch().FindIncremental(text, matchCase, searchNotes, forward, askToWrap);
}

bool CChildFrame::FindNext(bool askToWrap)
{
    return GetSearch().FindNext(askToWrap);
}

int CChildFrame::ReplaceAll(const std::string& findText, const std::string& replacement, bool matchCase, bool searchNotes)
{
    return GetSearch().ReplaceAll(findText, replacement, matchCase, searchNotes);
}

void CChildFrame::SetFindDialogRunner(DialogRunner runner)
{
    FindDialogRunner() = std::move(runner);
}

void CChildFrame::RunFindDialog(bool replace)
{
    COutlineSearch& state = GetSearch();
    std::unique_ptr<CFindDlg> dialog;
    if (replace) {
        // The typed pointer is needed to fill replaceText before the dialog moves into the base
        // pointer. The cast after the dialog closes relies on the same replace flag. The fields
        // are set before ShowFields puts them on screen.
        auto replaceDialog = std::make_unique<CReplaceDlg>(*this, this);
        replaceDialog->findText = state.findText;
        replaceDialog->replaceText = state.replaceText;
        replaceDialog->ShowFields();
        dialog = std::move(replaceDialog);
    } else {
        dialog = std::make_unique<CFindDlg>(*this, this);
        dialog->findText = state.findText;
        dialog->ShowFields();
    }
    SetDialogOpen(true);
    if (FindDialogRunner())
        FindDialogRunner()(*dialog);
    else
        dialog->exec();
    SetDialogOpen(false);
    // The typed replacement is kept for the next time.
    if (replace)
        state.replaceText = static_cast<CReplaceDlg&>(*dialog).replaceText;
}

// Checks the item's text and then its note, each first silently through CheckText and then in its
// pane if that returns true. A result of 1 means the user cancelled. wordCount is a running total
// over the items: with 10 words so far, a text of 4 that needs no dialog makes it 14.
int CChildFrame::SpellCheckItem(int index, int& wordCount)
{
    CSpellChecker& checker = GetSpellChecker();
    const COutlineItem* item = doc->GetItemOrNull(index);
    if (item == nullptr)
        return 0;
    auto* grid = dynamic_cast<COutlinerView*>(FindView(false));
    auto* notes = dynamic_cast<CNotesEditView*>(FindView(true));
    int words = 0;
    int result = 0;
    // The silent count in words is dropped when the grid takes over, because the grid is handed
    // wordCount itself; adding both would count the text twice.
    if (checker.CheckText(item->GetText(), words, nullptr) && grid != nullptr) {
        grid->GoToItem(index);
        doc->SetCurrentItem(index, 0, nullptr);
        ActivateView(false);
        result = grid->SpellCheckCurrentItem(wordCount, true);
        // A cancel ends the check here: the note is not offered after it.
        if (result == 1)
            return result;
    } else {
        wordCount += words;
    }
    // The item is looked up again because the interactive check ran in between, and the earlier
    // pointer may no longer be valid.
    item = doc->GetItemOrNull(index);
    if (item == nullptr)
        return result;
    // Cleared so that the words of the text are not added again with those of the note.
    words = 0;
    if (checker.CheckText(item->GetNote(), words, nullptr) && notes != nullptr) {
        if (grid != nullptr)
            grid->GoToItem(index);
        doc->SetCurrentItem(index, 0, nullptr);
        ActivateView(true);
        return notes->SpellCheckNote(wordCount, true);
    }
    // Reached when the note needs no dialog or there is no notes pane; the result is still that of
    // the text.
    wordCount += words;
    return result;
}

void CChildFrame::SpellCheckOutline()
{
    CSpellChecker& checker = GetSpellChecker();
    if (!checker.IsCreated()) {
        Tell(idSpellCheckerMissing, LoadString(idSpellCheckerMissing), PromptIcon::warning);
        return;
    }
    if (!checker.HasDictionaries()) {
        Tell(idNoDictionaries, LoadString(idNoDictionaries), PromptIcon::warning);
        return;
    }
    // Cleared once per run and not per item, so a Change All or Ignore All answer holds for the
    // remaining items.
    checker.ClearChangeAll();
    checker.ClearIgnoreAll();
    // The rows the grid shows: the zoomed branch under the filter, without collapsed children.
    COutlineLayout rows;
    rows.BuildRowList(doc->GetOutline(), doc->GetOutline().collapsedIds);
    // The item indexes are copied before the first check, so the list stays fixed while the checks
    // move the current item. SpellCheckItem looks each index up again and skips one that no longer
    // exists.
    std::vector<int> items;
    items.reserve(rows.rows.size());
    for (const LayoutRow& row : rows.rows)
        items.push_back(static_cast<int>(row.item));
    int words = 0;
    for (int item : items) {
        // A cancel in one item ends the whole run, and the completion message with the word total
        // is not shown.
        if (SpellCheckItem(item, words) == 1) {
            Tell(idSpellCheckCanceled, LoadString(idSpellCheckCanceled), PromptIcon::none);
            return;
        }
    }
    Tell(idSpellCheckComplete, FormatStringId(idSpellCheckComplete, words), PromptIcon::information);
}

void CChildFrame::BuildCategoryMenu(int /*currentCategory*/)
{
    // One builder for every Category sub-menu: the grid's, whose range handler maps each id to the slot
    // it was built for. The menu is the main frame's and outlives this outline: its entries go through
    // the frame's command route.
    QMenu* menu = GetCategoryMenu();
    auto* grid = dynamic_cast<COutlinerView*>(FindView(false));
    if (menu == nullptr || grid == nullptr)
        return;
    grid->BuildCategorySubmenu(*menu, 2, app.GetMainFrame()->GetMenuEntryRunner());
}

void CChildFrame::RegisterSearchCommands()
{
    OnCommand(Cmd::find, [this](unsigned) { RunFindDialog(false); });
    OnCommand(Cmd::replace, [this](unsigned) { RunFindDialog(true); });
    // The enabling test reads the search member directly instead of calling GetSearch, so updating
    // the menu does not create a search. Find Again needs an active search with a text that is not
    // empty.
    OnCommand(
        Cmd::findNext, [this](unsigned) { FindNext(true); },
        [this](CCmdUI& ui) { ui.Enable(search != nullptr && search->searchActive && !search->findText.empty()); });
    OnCommand(Cmd::spellCheck, [this](unsigned) { SpellCheckOutline(); });
    // The grid's Spell Check (the notes pane answers it first while it has the focus).
    OnCommand(Cmd::spellCheckItem, [this](unsigned) {
        // This checks the current item alone, so the word count is discarded and the flag is
        // false, unlike in the run over the outline.
        if (auto* grid = dynamic_cast<COutlinerView*>(FindView(false))) {
            int words = 0;
            grid->SpellCheckCurrentItem(words, false);
        }
    });
    if (QMenu* menu = GetCategoryMenu()) {
        // The menu is filled afresh each time it opens. With this window as the connection's
        // context, Qt drops the connection when the window is destroyed, although the menu lives
        // on.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            CMainFrame* main = app.GetMainFrame();
            // Each outline window connects to the same menu, so only the active one may fill it.
            if (main == nullptr || main->GetActiveChildFrame() != this)
                return;
            const COutlineItem* item = doc->GetCurrentItem();
            BuildCategoryMenu(item != nullptr ? static_cast<int>(item->GetCategory()) : -1);
        });
    }
}
