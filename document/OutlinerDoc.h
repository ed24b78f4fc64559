#pragma once
// The document of one open outline. It owns the outline model, the undo stack and the item selection,
// and its setters are the only way the user interface changes an outline: each records an undoable
// action holding the old state before it changes the model, marks the document modified (unless the
// change is one the outline keeps without counting it as a change) and broadcasts an update hint
// (UpdateHints.h) to every view but the one that made the change.
//
// Item indexes are positions in the outline's item vector. The sender is the view that made a change and
// has already updated itself; dialogs, commands without a view and undo pass null.
//
// The class is spread over several files, one per area:
//   OutlinerDoc.cpp            core: members, item access, undo, roll-up refresh
//   OutlinerDocText.cpp        item text and notes edits
//   OutlinerDocNavigation.cpp  current item, caret, selection, search stepping, go to item, clipboard
//   OutlinerDocUndoTargets.cpp the setters of the other areas that undo restores through (see below)
//   OutlinerDocEdits*.cpp      item property, structural and outline-wide edits
//   OutlinerDocFile.cpp        the file life cycle

#include "Actions.h"
#include "Document.h"
#include "Outline.h"
#include "OutlineItemSet.h"
#include "OutlinePrefs.h"
#include "TextSplice.h"
#include "UndoGroup.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class COutlineEntry;
class IOutlineView;

// The find position shared with the child frame's find and replace code.
struct FindPosition {
    std::uint32_t item = 0;    // item index
    int offset = 0;            // byte offset in the item's text, or in its note while inNotes
    bool inNotes = false;
    bool searchNotes = false;  // each item's note is searched after its text
};

class COutlinerDoc : public CDocument {
public:
    // Item text limits (bytes of the ANSI code page): typing never makes a text this long, a
    // replacement never makes it longer.
    static constexpr std::size_t kTypingLimit = 1000;
    static constexpr std::size_t kReplaceLimit = 1000;
    // Selections of this many items or more change with one whole-selection hint instead of one per item.
    static constexpr std::size_t kItemHintThreshold = 50;

    COutlinerDoc();
    ~COutlinerDoc() override;

    bool IsModified() const override { return CDocument::IsModified(); }

    // ---- item access ----
    int GetItemCount() const { return outline.GetItemCount(); }
    // The index must be valid.
    COutlineItem* GetItem(int index) const { return outline.GetItem(index); }
    COutlineItem* GetItemOrNull(int index) const;
    // Marks the document modified (always), then the item or null when the index is out of range.
    COutlineItem* GetItemForChange(int index);

    // ---- undo ----
    void AddAction(std::unique_ptr<CActionOnOutline> action);
    // The newest action, now owned by the caller; null when the stack is empty.
    std::unique_ptr<CActionOnOutline> PopAction();
    void ClearUndo();
    // The stack size; commands group their actions through CUndoGroup (UndoGroup.h).
    int GetUndoMark() const { return undoStack.GetSize(); }
    bool CanUndo() const { return !undoStack.IsEmpty(); }
    // Undoes the newest step; nothing on an empty stack.
    void Undo();
    void UndoSteps(int count);
    // The description of the n-th newest step (0 the newest); empty when there is none.
    std::string GetUndoDescription(int n) const;
    // True while an undo step restores itself. Text restored then goes back verbatim and beyond the
    // typing limits (it was in the item before), and no setter extends an action older than the step.
    bool IsRestoring() const { return restoreFloor >= 0; }
    // Marks the document modified by a change that records no action (custom label, view definitions,
    // completed colour, outline category, imported filters, a recovered or converted file), so that
    // undoing every recorded step cannot make the document look unmodified. A save clears it.
    void MarkModifiedWithoutUndo();

    // ---- roll-up refresh ----
    // Recomputes the item's ancestors while they change; 0x80017 for each one that did. True when every
    // ancestor up to the top changed; false at once when no roll-up option is on.
    bool UpdateParentRollups(int index, CView* sender);
    void UpdateAllRollups(CView* sender);
    // After a structural edit: recomputes, deepest first, every item that has children among the items
    // at the given indexes (both sides of every place the outline was cut or joined) and all their
    // ancestors; 0x80017 for
    // each one that changed. True when any changed. Unlike UpdateParentRollups it does not stop at an
    // unchanged ancestor, since an edit there may have moved children from one parent to another.
    bool RefreshRollupsAround(std::initializer_list<int> points, CView* sender);
    bool RefreshRollupsAround(const std::vector<int>& points, CView* sender);

    // ---- text and notes (OutlinerDocText.cpp) ----
    // Typing: false (nothing changed, not modified) when the text would reach kTypingLimit bytes.
    bool InsertItemText(int index, int offset, const std::string& text, CView* sender);
    void DeleteItemText(int index, int offset, int count, CView* sender);
    // False (nothing changed, not modified) when the text would grow beyond kReplaceLimit bytes.
    bool ReplaceItemText(int index, int offset, int count, const std::string& text, CView* sender);
    bool SetItemText(int index, const std::string& text, CView* sender);
    // The notes pane's whole text and caret after each change of it.
    void SetItemNotes(int index, const std::string& note, int caret, CView* sender);
    // While one of the edits above broadcasts its hint (itemText): where the item's text changed, so that
    // a view lays out again only around the change. item is -1 at any other time.
    struct CTextChange {
        int item = -1;
        CTextSplice splice;
    };
    const CTextChange& GetTextChange() const { return textChange; }

    // ---- current item, caret, selection, search, clipboard (OutlinerDocNavigation.cpp) ----
    COutlineItem* GetCurrentItem() const { return GetItemOrNull(outline.currentItem); }
    // caret -1 keeps the caret where it fits.
    void SetCurrentItem(int index, int caret, CView* sender);
    void SetCaret(int offset, CView* sender);
    // Item, offset and in-notes of the window's caret (the grid's caret or the notes pane's selection).
    void GetEditPosition(FindPosition& position, CView* window) const;
    void RevealItem(int index, CView* sender);
    void GoToItemById(std::uint32_t id, int caret, CView* sender);
    void GoToItemByLink(std::uint32_t link, int caret, CView* sender);
    void SelectItem(const COutlineItem* item, CView* sender);
    void SelectItems(const COutlineItemSet& ids, CView* sender);
    void DeselectItem(const COutlineItem* item, CView* sender);
    void DeselectItemById(std::uint32_t id, CView* sender);
    void ClearSelection(CView* sender);
    void DeselectAll();
    // True when the position ran past the last item of the zoomed branch.
    bool StepSearchForward(FindPosition& position, int length) const;
    // True when the position ran before the first item of the zoomed branch.
    bool StepSearchBackward(FindPosition& position) const;
    void ShowFoundText(int index, bool inNotes, int start, int length);
    void ReplaceFoundText(CView* window, const std::string& found, const std::string& replacement);
    // The close result of the clipboard; false when it could not be opened.
    bool SetClipboardText(const std::string& text, bool branchMarker);
    std::string GetItemsText(int index, bool withBranch) const;
    void CopyItemsToClipboard(int index, bool withBranch);

    // ---- Item property edits ----
    // Those below are what undo restores through (OutlinerDocUndoTargets.cpp). One-item setters compare
    // (where they do), record the old value, change the item and hint with it. The many-items setters,
    // keyword merging and the edit-permission queries join this section.
    void SetItemCategory(int index, int slot, CView* sender);
    void SetItemCompletedDate(int index, const COleDateTime& date, CView* sender);
    void SetItemContact(int index, const std::string& contact, CView* sender);
    void SetItemDueDate(int index, const COleDateTime& date, CView* sender);
    void SetItemKeywords(int index, const std::string& keywords, CView* sender);
    void SetItemPercentComplete(int index, int percent, CView* sender);
    void SetItemPriority(int index, int priority, CView* sender);
    void SetItemStartDate(int index, const COleDateTime& date, CView* sender);
    void SetItemTaskType(int index, int type, CView* sender);
    void SetItemLink(int index, std::uint32_t link, CView* sender);
    void SetItemCustom1(int index, std::int32_t hundredths, CView* sender);
    void SetItemNextActionParent(int index, bool flag, CView* sender);
    // Replaces the category list; items of emptied or dropped slots go to slot 0.
    void SetCategories(const CCategoryList& categories, CView* ignored = nullptr);
    // Percent 100 or 0 through SetItemPercentComplete.
    void SetItemCompleted(int index, bool completed, CView* sender);
    // Percent 100 with a date, 0 without, then the completed date itself: one step.
    void SetItemCompletion(int index, const COleDateTime& date, CView* sender);
    // Replaces the item's keywords by the list, or adds the ones it lacks in sorted position.
    void AddItemKeywords(int index, const std::vector<std::string>& keywords, bool replace, CView* sender);

    // Many-items setters: every id of the set in ascending order (ids no item carries are skipped), one
    // undo step, one hint without an item.
    void SetCategoryForItems(const COutlineItemSet& ids, int slot, CView* sender);
    void SetContactForItems(const COutlineItemSet& ids, const std::string& contact, CView* sender);
    void SetPriorityForItems(const COutlineItemSet& ids, int priority, CView* sender);
    void SetTaskTypeForItems(const COutlineItemSet& ids, int type, CView* sender);
    void SetStartDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender);
    void SetDueDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender);
    // The dates only; the percentages are left alone.
    void SetCompletedDateForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender);
    void SetLinkForItems(const COutlineItemSet& ids, std::uint32_t link, CView* sender);
    void AddKeywordsForItems(const COutlineItemSet& ids, const std::vector<std::string>& keywords, bool replace, CView* sender);
    // Skips the items whose status cannot be edited and those already at the target.
    void SetCompletedForItems(const COutlineItemSet& ids, bool completed, CView* sender);
    // Marks the items completed with a date, incomplete without, then sets their completed dates: one step.
    void SetCompletionForItems(const COutlineItemSet& ids, const COleDateTime& date, CView* sender);

    // Edit permissions.
    // The item has a direct child that is not simple (grandchildren are not looked at).
    bool HasTodoChild(int index) const;
    bool CanEditItemDates(int index) const;
    bool CanEditItemStatus(int index) const;
    bool CanEditItemCustom(const COutlineItem* item) const;

    // ---- Structural edits ----
    // Those below are what undo restores through (OutlinerDocUndoTargets.cpp); new items, deleting,
    // indenting, splitting, pasting, copying, sorting and resetting join this section.
    // Inserts copies of the list at index; followers items after the block go one level deeper again.
    // Returns the id of the last inserted copy.
    std::uint32_t InsertItems(int index, const COutlineItems& list, int followers);
    void RemoveItems(int index, int count, CView* sender);
    // target -1 moves to the end; level -1 keeps the level. count -1 moves the item's branch; undo passes
    // the number of items the move took, which the branch may have outgrown by taking in followers.
    // A level that would leave a level jump becomes the nearest level that fits there.
    void MoveItem(int index, int target, int level, int count = -1);
    // The level MoveItem would give the item's branch at target: what a drag shows before the drop.
    int GetMoveLevel(int index, int target, int level) const;
    void OutdentItem(int index, bool withBranch, int levels);
    void SetItemOrder(const std::vector<std::uint32_t>& ids, CView* ignored = nullptr);
    // The same for the run of ids.size() items from start; what a sort of siblings undoes through.
    void SetItemOrderFrom(int start, const std::vector<std::uint32_t>& ids);
    // A new item with the outline's new-item defaults; it becomes current. level -1 keeps the level the
    // outline gives it. Broadcasts nothing; InsertNewItemAndUpdate broadcasts the insertion.
    int InsertNewItem(int index, const std::string& text, int level);
    int InsertNewItemAndUpdate(int index, const std::string& text, int level, CView* sender);
    // The item, with its branch or with its children moving up a level. The outline never stays empty.
    void DeleteItems(int index, bool withBranch, CView* sender);
    // Items whose whole branch is selected go with it; the others go alone.
    void DeleteSelectedBranches(const COutlineItemSet& ids, CView* sender);
    void DeleteCompletedItems(CView* sender);
    // Refused (false, nothing recorded) for the first item. Returns the last roll-up refresh's result.
    bool IndentItem(int index, bool withBranch, int levels);
    // Splits the current item at the caret; the new item becomes current.
    void SplitItem(CView* sender);
    // One item per line (CR LF or LF), one level deeper per leading tab, at most one deeper than the
    // line before; from index on, at base level. False when a line was cut at the length limit.
    bool PasteText(const std::string& text, int index, int baseLevel);
    void CopyItems(int index, bool withBranch, COutlineItems& target) const;
    void CopySelectedItems(const COutlineItemSet& ids, COutlineItems& target) const;
    // Returns the id of the item now standing at target.
    std::uint32_t CopyBranchTo(int index, int target, int level);
    // The whole outline, or the current item's siblings with their branches.
    void SortItems(const ItemSortSpec& spec, bool whole);
    // With a flat filter active: sorts the filter by the column (again: toggles the direction).
    void SortByColumn(int columnKind);
    // Clears the percentages and dates of every item that is not simple.
    void ResetTasks(CView* ignored = nullptr);
    bool CanIndentItem(int index) const;
    bool CanIndentCurrentItem() const { return CanIndentItem(outline.currentItem); }
    bool CanMoveCurrentItemUp() const;
    bool CanMoveCurrentItemDown() const;
    // The sort key of a column kind, -1 when the column cannot be sorted.
    static int ColumnToSortKey(int columnKind);
    // While a move, an indent or outdent, or a reorder broadcasts its hint: the items [first, end) that it
    // gave new places or levels, in the outline as it is now; every item outside the span kept its place
    // and level. Empty (first == end) at any other time. A view follows the edit from it instead of
    // comparing the whole outline with what it showed.
    struct CRearrangedSpan {
        int first = 0;
        int end = 0;
    };
    CRearrangedSpan GetRearrangedSpan() const { return rearranged; }

    // ---- Outline-wide edits ----
    // Those below are what undo restores through (OutlinerDocUndoTargets.cpp); the edits without undo
    // (custom label, view definitions, completed colour, outline category, imported filters: each through
    // MarkModifiedWithoutUndo), the collapse commands and the filter queries join this section.
    void SetZoom(int index, CView* sender);
    // The zoom moves to the zoom root's parent (off at the top) and the old root becomes current with the
    // caret at its start, without a hint of its own: the zoom's rebuild shows it. Nothing when not zoomed.
    void ZoomOut(CView* sender);
    void SetColorBy(std::uint32_t mode);
    void SetColors(const CColorSets& colors);
    // Through the outline view (which keeps the current item in place), else directly.
    void ApplyFilter(int index);
    void SetActiveFilter(int index, CView* sender);
    void SetNumberingFormat(const OutlineNumberingFormat& format);
    void SetFilter(int index, const CItemFilter& filter);
    // Returns the index the new filter got.
    int AddFilter(const CItemFilter& filter);
    void DeleteFilter(int index);
    void SetItemCollapsed(const COutlineItem* item, bool collapsed);
    void SetCollapsedItems(const COutlineItemSet& ids);
    void SetNewItemDefaults(const OutlineNewItemDefaults& defaults);
    void SetDisplayPrefs(const OutlineDisplayPrefs& prefs);
    void SetShowSelectionGutter(bool show);
    void SetHideNumbers(bool hide);
    void SetRollupPrefs(const OutlineRollupFlags& flags);
    void SetCustomOptions(const OutlineRollupCustom& options);
    void SetView(const std::string& name, CView* sender);
    void SetCompletedColor(bool colorCompleted, std::uint32_t color);
    void SetCustomLabel(const std::string& label);
    void SetOutlineCategory(const std::string& name);
    void SetViewDefs(const COutlineViewDefs& views, CView* sender);
    // Store the on-screen layout; neither is counted as a change.
    void SetCurrentViewColumns(const COutlineColumns& columns);
    void SetFirstColumnWidth(int width);
    // Appends the filters of another outline file, marked new; a name already in the list gets " (2)",
    // " (3)", ... The outline counts as changed only when a filter was added. False (nothing changed,
    // the reason in error) when the file cannot be read.
    bool ImportFiltersFromFile(const std::string& path, std::string* error = nullptr);
    // Filtering off, leaving the previous filter and the collapsed branches as they are.
    void TurnOffFilter();
    bool IsFilterActive() const { return outline.activeFilter != -1; }
    // Null when no filter is active.
    const CItemFilter* GetActiveFilter() const { return outline.GetActiveFilter(); }
    std::string GetActiveFilterName() const;
    bool IsHiddenByFilter(int index) const { return outline.IsHiddenByActiveFilter(index); }
    void GetHiddenItemIds(COutlineItemSet& ids) const { outline.GetHiddenItemIds(ids); }
    void CollapseBranch(int index);
    void ExpandBranch(int index);
    void CollapseCurrentBranch() { CollapseBranch(outline.currentItem); }
    void ExpandCurrentBranch() { ExpandBranch(outline.currentItem); }
    // Collapses at the level (end -1: to the end); the current item moves out of collapsed branches.
    void CollapseToLevel(std::uint32_t level, bool alsoCompleted, CView* sender, int first, int end);
    void ExpandAll();
    bool IsInCollapsedBranch(int index) const;

    // ---- File life cycle ----
    // New, open, save, close, auto-save, reload and the outside-change checks (OutlinerDocFile.cpp).
    // Saving (SetModifiedFlag(false)) also forgets MarkModifiedWithoutUndo. The first change after an
    // unmodified state checks whether the file or its partner file changed outside the program.
    void SetModifiedFlag(bool value = true) override;
    // Cuts an ".otl" extension, adds the zoom item's text and "*" while modified.
    void SetTitle(const std::string& title) override;
    void UpdateTitle();
    // The outline's name: the title without the ".otl", the zoom item's text and the modified mark.
    const std::string& GetOutlineName() const { return outlineName; }
    // The first registered view that is an outline grid, or null.
    IOutlineView* GetOutlineView() const;
    void DeleteContents() override;
    // A new outline named after the first free "OutlineN" in the outline folder; nothing is written.
    bool OnNewDocument() override;
    // Reads the file, offering a newer auto-save copy first. False when it cannot be read. A copy taken
    // counts as this document's own (a close without saving removes it); a copy that cannot be read is
    // set aside (reported) and the file is read instead.
    virtual bool OnOpenDocument(const std::string& path);
    // A new outline brought back from the auto-save copy that an earlier session left for path, an
    // outline never saved: named path, unsaved and modified, with the copy's content. The copy counts as
    // this document's own. False when the copy cannot be read: it is reported once and renamed aside,
    // where no start-up looks for copies.
    bool OnRecoverDocument(const std::string& path);
    // Writes the file through a temporary file after keeping the old one as a numbered backup, then
    // reads it back and checks its XML. False (reported, the old file, the undo history and the modified
    // flag as they were) when the path is a folder or the backup or the write fails; a failed check
    // still counts as saved. When another program changed the file since it was read, asks first as the
    // activation check does: false when the user chose to reload; saved over, the other version stays in
    // the numbered backup.
    virtual bool OnSaveDocument(const std::string& path);
    // Removes the auto-save copy this document wrote. A never-saved outline also takes its entry in the
    // user's outline list with it (made by its properties, naming a file that was never written), so
    // that no later outline under that name inherits its settings or partner link.
    virtual void OnCloseDocument();
    // The outline as native XML beside the file (the ".OTB" copy) when it changed since the last copy.
    // A never-saved outline whose name was taken meanwhile first moves on to a free name, its entry in the
    // outline list with it.
    void WriteRecoveryCopy();
    // A never-saved outline's name, free when it was proposed, is now held by a file, or by an auto-save
    // copy this document did not write: saving or copying under it would replace what is not its own.
    bool IsProposedNameTaken() const;
    // Asks whether to reload when the file's modification time differs from the one last seen; true
    // when the user chose to (the child frames are sent Cmd::reloadFromFile). After a No the next save
    // keeps the other version as the numbered backup.
    bool CheckFileChangedOnDisk();
    // Asks whether to synchronise with the partner file; true when the user chose to.
    bool CheckPartnerChanged();
    // Reads the document's file again (no recovery offer, no partner sync); the undo history ends, and
    // the auto-save copy of the discarded changes goes. A read that fails is reported and changes
    // nothing but the modified flag, which it sets: the outline then is the only sound copy, and the
    // next save keeps the unread file in its numbered backup.
    void ReloadFromFile();
    // Reopens an unmodified document's file (its auto-save copy goes after a good read); false (and
    // closed) when the file is gone.
    bool ReloadIfUnmodified();
    void SaveIfModified();
    // The sync flags from the current user's outline-list entry of the path.
    void LoadSyncSettings(const std::string& path);
    void RefreshSyncSettings() { LoadSyncSettings(GetPathName()); }
    void ApplySyncSettings(const COutlineEntry& entry);
    void SelectUser();
    void OnUserChanged() { RefreshSyncSettings(); }
    // Records the partner file's modification time after a partner synchronisation (partnerTime and
    // the nanoseconds beside it); 0 when it cannot be queried.
    void RememberPartnerTime(const std::string& partnerPath);
    // True when the file is well-formed XML; else the reason, the file, the line and its text.
    virtual bool CheckSavedFile(const std::string& path, std::string& error);

    // ---- state, for reading ----
    // Every change goes through the setters above, which record undo and tell the views.
    const COutline& GetOutline() const { return outline; }
    const CActionStack& GetUndoStack() const { return undoStack; }
    // The ids of the selected items.
    const COutlineItemSet& GetSelection() const { return selection; }
    // A new outline that was never saved under a name the user chose.
    bool IsNewUntitled() const { return newUntitled; }
    // The sync flags of the document's outline-list entry: handheld, partner file, delete from handheld.
    bool IsSyncEnabled() const { return sync; }
    bool IsPartnerSync() const { return partnerSync; }
    bool IsDeleteFromHandheld() const { return deleteFromHandheld; }
    const std::string& GetSerializedPath() const { return serializedPath; }
    int GetNotesCaret() const { return notesCaret; }
    int GetChangedSinceAutoSave() const { return changedSinceAutoSave; }
    bool IsRecoveryCopyWritten() const { return recoveryCopyWritten; }
    bool IsReloading() const { return reloading; }
    std::time_t GetFileTime() const { return fileTime; }
    std::time_t GetPartnerTime() const { return partnerTime; }
    bool IsOpening() const { return opening; }
    bool IsFileSyncRunning() const { return fileSyncRunning; }

private:
    // ---- members ----
    // Tests and benchmarks arrange these directly (their own header defines it).
    friend struct COutlinerDocTestAccess;
    bool newUntitled = false;
    COutline outline;
    CActionStack undoStack;
    bool sync = false;
    bool partnerSync = false;
    bool deleteFromHandheld = false;
    std::string serializedPath;
    COutlineItemSet selection;
    int notesCaret = 0;
    int changedSinceAutoSave = 0;
    bool recoveryCopyWritten = false;
    bool reloading = false;
    std::time_t fileTime = 0;
    std::time_t partnerTime = 0;
    bool opening = false;
    bool fileSyncRunning = false;

public:
    // ---- Partner synchronisation (OutlinerDocSync.cpp) ----
    // Results of SyncWithPartnerFile besides the library's own (negative means failure).
    static constexpr std::int32_t syncSamePath = static_cast<std::int32_t>(0x8007000D);
    static constexpr std::int32_t syncFileMissing = static_cast<std::int32_t>(0x80070002);
    static constexpr std::int32_t syncFailed = static_cast<std::int32_t>(0x80004005);
    static constexpr std::int32_t syncLibraryMissing = static_cast<std::int32_t>(0x80070505);
    // Merges the outline file with the partner file of its outline-list entry through the
    // synchronisation library, converting a handheld database partner to an outline file and back;
    // reloads afterwards when asked. 0 at once while a synchronisation of this document runs. A handheld
    // partner is replaced (atomically) only by a complete write-back; when that fails the result is
    // syncFailed and the partner, the partner time and "last-sync" stay as they were.
    std::int32_t SyncWithPartnerFile(bool reload);
    // SetLogging and DoSync of the library (loaded on first use); syncLibraryMissing, after the load
    // message, when it or one of the two cannot be loaded.
    std::int32_t CallSyncEngine(const std::u16string& documentPath, const std::u16string& partnerPath,
                                const std::u16string& logPath);
    // Handheld synchronisation of the document's outline-list entry on or off, saved in the user's
    // configuration and told to the HotSync side.
    void EnableSync();
    void DisableSync();
    void ToggleSync();
    // Called once a new partner file was written as a copy of the outline in the state a completed
    // synchronisation leaves (COutline::SetSyncedState): the outline takes that state too, so that the
    // first synchronisation merges what either side changed since instead of taking every item for one
    // made on both sides. A change of the document that records no undo step, saved at once when the
    // outline has a file, as a synchronisation saves the outline before it merges.
    void TakeSyncedState();
    // Called when the outline is given an existing partner it may never have synchronised with: its file is
    // marked as changed since its last synchronisation (saved at once unless it already is), so that the
    // first synchronisation with that partner merges the two. Unmarked, a partner of a higher generation
    // would be taken for a later state of this outline and replace it.
    void TakeNewPartner();

protected:
    void AddToRecentFileList(const std::string& path) override;

public:
    // ---- Import and export ----
    // The child frame's export commands and the application's import command call these after the user
    // chose the file (OutlinerDocImportExport.cpp). Exports write a temporary file renamed over the target,
    // so a failed export leaves an existing file as it was; a failure is shown to the user and the answer
    // is false. With the "ExportFilter" setting on, the CSV, text and HTML exports leave out the items the
    // active filter and the zoom hide.
    bool ExportCsvFile(const std::string& path, const std::string& separator);
    bool ExportTextFile(const std::string& path);
    // Titled with the outline's name.
    bool ExportHtmlFile(const std::string& path);
    // The path is the caller's (the template's own output path is only a suggestion for the save dialog);
    // an existing file is replaced only when the user agrees. False when declined or not written.
    bool ExportTemplateFile(const std::string& path, class CTemplateExporter& exporter);
    bool ExportXmlFile(const std::string& path);
    bool ExportPdbFile(const std::string& path);
    // The same for another outline (a copy of this one).
    bool ExportPdbFile(const std::string& path, COutline& source);
    // Imports replace the outline's items. Each reads into a scratch outline the document takes over only
    // after a complete read; a failure is reported and leaves the document as it was (not modified, no
    // hint). An import records no undo step and ends the undo history: the actions before it name items
    // that are gone. Success marks the document modified and broadcasts UpdateHint::itemsInserted.
    // CSV and text: false when the file cannot be read.
    bool ImportCsvFile(const std::string& path);
    bool ImportTextFile(const std::string& path);
    // The importer's result, 0 when imported (CXMLImporter::Result, CPdbImporter::importOk...).
    int ImportXmlFile(const std::string& path);
    int ImportPdbFile(const std::string& path);
    // The new-outline defaults take this outline's views and custom label, and are saved to the profile.
    void SaveViewsAsDefault();

private:
    // Takes over an outline read by an import and announces it.
    void TakeImportedOutline(COutline& imported, bool withOutlineCategory);

private:
    friend class CActionOutdentItem;
    friend class CActionDeleteItems;
    friend class CActionSetTaskStatus;
    friend class CActionSetPercentComplete;
    friend class CActionSetCompletedDate;
    // The undo of an insertion: takes the run back out and leaves every other item exactly as it was
    // (unlike RemoveItems, whose removal lifts the children of the run's last item).
    void RemoveInsertedItems(int index, int count);
    // The last part of restoring a task state: percent and completed date as held, even where they
    // disagree, which their setters (each pulling the other along) cannot give back.
    void RestoreCompletion(int index, int percent, const COleDateTime& completedDate);
    friend class CActionOnOutline;
    // Gives an item back the values a roll-up overwrote (undo only; nothing is recorded).
    void PutBackRolledUp(const RolledUpState& state);
    // One item's roll-up, kept with the newest action for undo; 0x80017 when it changed.
    bool RollUpAndKeep(int index, CView* sender);
    // The undo of an indent that left the item's branch behind: the item alone goes back up, so the
    // children it left become its children again.
    void UnindentItemOnly(int index, int levels);
    // Broadcasts the hint of an edit that rearranged the items [first, end) (GetRearrangedSpan).
    void UpdateAllViewsRearranged(std::uint32_t hint, int first, int end);
    CRearrangedSpan rearranged;
    // Broadcasts itemText for an edit of the item's text (GetTextChange).
    void BroadcastTextChange(CView* sender, const COutlineItem* item, const CTextChange& change);
    CTextChange textChange;
    // True when the setters may extend the newest action: never one that was on the stack before the
    // undo step now restoring itself.
    bool MayExtendTopAction() const { return !IsRestoring() || undoStack.GetSize() > restoreFloor; }
    // Keeps the current item inside the list after items went away.
    void ClampCurrentItem();
    // The shared steps of the two go-to operations once the item is found: out of a zoom or filter that
    // hides it, then current.
    void GoToIndex(int index, int caret, CView* sender);
    // The level the run of size items at index takes when moved before the item at n (n as in the list
    // before the move); level -1 asks for the head's own level.
    int FitMoveLevel(int index, int size, int n, int level) const;

    friend class CUndoGroup;
    // Closes a group: two or more actions above the mark become one step described by the string id.
    void EndBracket(int mark, unsigned stringId);
    // Counts the clears of the undo stack, so that a group open across one does not group by a stale mark.
    std::uint64_t undoClears = 0;

    // Stack size below which a running undo step must leave the actions alone; -1 outside undo.
    int restoreFloor = -1;
    std::string outlineName;
    // The document was marked modified by a change that no action records.
    bool unrecordedChange = false;

    // ---- File life cycle (OutlinerDocFile.cpp) ----
    // Reads path into the outline; false with the loader's reason.
    bool ReadOutlineFrom(const std::string& path, std::string& error);
    // The id raised (within 24 bits) until no other path in the id registry holds it.
    std::uint32_t MakeOutlineIdUnique(const std::string& path) const;
    // One empty item for an outline without items, recording no action.
    void EnsureOneItem();
    // The file time kept to the nanosecond: fileTime holds the seconds, these the rest. The nanoseconds
    // count only while the seconds are the ones recorded with them (fileTime may be set from outside).
    void RememberFileTime(const std::string& path);
    // True, with the file's time, when the file this document read or wrote has changed since.
    bool FileChangedOutside(std::timespec& now) const;
    // Asks whether to reload the changed file; yes posts the reload to the frames, no takes now as the
    // file time, so that the same change is not reported again, and has the next save keep that version.
    bool AskToReloadChangedFile(const std::timespec& now);
    // Removes the auto-save copy this document wrote: its changes were saved or discarded.
    void DiscardRecoveryCopy();
    long fileTimeNsec = 0;
    std::time_t fileTimeNsecOf = 0;
    // The file on disk is a version this document does not hold: another program's that the user chose
    // not to reload, or one a reload could not read. A save over it keeps it as the numbered backup.
    bool keepReplacedFile = false;
    long partnerTimeNsec = 0;
    std::time_t partnerTimeNsecOf = 0;

    // ---- Item property, structural and outline-wide edits ----
    // The completed date with the percentage following it; records the percentage too unless the caller
    // records it itself (the percent setters).
    void ChangeCompletedDate(int index, const COleDateTime& date, CView* sender, bool recordPercent);
    // After filters named `added` were appended to a list named `before` and the list was re-sorted by
    // name: points the active and the previous filter at the filters they named before.
    void RemapFilterIndexes(const std::vector<std::string>& before, const std::vector<std::string>& added);
    // Puts the zoom and the current item back on the items they were on before a reorder.
    // Only the items from start to end moved.
    void KeepItemsAfterReorder(std::uint32_t zoomId, std::uint32_t currentId, int start, int end);
};
