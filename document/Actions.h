#pragma once
// Undoable actions and the undo stack of a document. A setter records, before it changes the outline,
// an action holding the old state; undoing asks the newest action to restore itself, which it does by
// calling the same document setter with the old value and no sender. There is no redo: what the restore
// records in turn is thrown away by the document.
//
// Item indexes held by actions are positions in the item vector when the action was recorded; actions
// are undone strictly newest first, so the positions are valid again when an action is restored.

#include "CategoryList.h"
#include "ColorSet.h"
#include "ItemFilter.h"
#include "OleDate.h"
#include "Outline.h"
#include "OutlineItemSet.h"
#include "OutlineItems.h"
#include "OutlinePrefs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COutlinerDoc;

// Action kinds; GetActionKindName gives each one's base description.
enum ActionKind : int {
    kActionBracket = 0,
    kActionInsertText = 1,
    kActionInsertItems = 2,
    kActionOutdent = 3,  // recorded by no edit
    kActionDeleteText = 4,
    kActionDeleteItems = 5,
    kActionMoveBranch = 6,
    kActionIndent = 7,
    kActionReplaceText = 8,
    kActionSetCategory = 9,
    kActionSetCompletedDate = 10,
    kActionSetContact = 11,
    kActionSetDueDate = 12,
    kActionSetKeywords = 13,
    kActionSetPercentComplete = 14,
    kActionSetPriority = 15,
    kActionSetStartDate = 16,
    kActionSetTaskType = 17,  // recorded by no edit
    kActionSetTaskStatus = 18,
    kActionSetLink = 19,
    kActionSetZoom = 20,
    kActionSort = 21,
    kActionEditCategories = 22,
    kActionEditCategoryIcons = 23,  // recorded by no edit
    kActionSetColorScheme = 24,
    kActionDefineTextColors = 25,
    kActionSetFilter = 26,
    kActionDefineNumberingFormat = 27,
    kActionEditFilter = 28,
    kActionExpandBranch = 29,
    kActionExpandBranches = 30,
    kActionDeleteFilter = 31,
    kActionDefineFilter = 32,
    kActionEditItemDefaults = 33,
    kActionEditDisplayPrefs = 34,
    kActionToggleSelectionGutter = 35,
    kActionToggleNumberDisplay = 36,
    kActionEditNotes = 37,
    kActionSetRollupPrefs = 38,
    kActionSetCustom1 = 39,
    kActionSetCustomOptions = 40,
    kActionSetNextActionParent = 41,
    kActionSetView = 42,
};
constexpr int kActionKindCount = 43;

// The kind's name ("Insert text", "Set View", ...); "" outside the table.
const char* GetActionKindName(int kind);

// Typed and deleted texts in a description are cut to this many bytes (on a character boundary) and "...".
constexpr std::size_t kDescriptionTextLimit = 14;

// An item's rolled-up values as they were before a roll-up changed them.
struct RolledUpState {
    int item;
    int percent;
    COleDateTime startDate;
    COleDateTime dueDate;
    COleDateTime completedDate;
    std::int32_t custom1;
};

class CActionOnOutline {
public:
    explicit CActionOnOutline(int kind) : kind(kind) {}
    CActionOnOutline(const CActionOnOutline&) = delete;
    CActionOnOutline& operator=(const CActionOnOutline&) = delete;
    virtual ~CActionOnOutline() = default;

    // The text that names the undo step.
    virtual std::string GetDescription() const;
    // Applies the held state through the document's setters, with no sender.
    virtual void Restore(COutlinerDoc& doc) = 0;
    // Undoes the step: first the roll-ups that followed it, then Restore.
    void RestoreStep(COutlinerDoc& doc);

    int GetKind() const { return kind; }

    // The values roll-ups overwrote right after this action was recorded, oldest first. A roll-up cannot
    // always be undone by recomputing: an item that had no to-do children keeps what it had, and the
    // edit may have just given it some. Item indexes are those right after the roll-up.
    std::vector<RolledUpState> rolledUp;

private:
    int kind;
};

// The undo stack: owns its actions, the newest last.
class CActionStack {
public:
    // Room for this many more actions is added whenever the stack is full.
    static constexpr std::size_t growBy = 25;

    CActionStack() = default;
    CActionStack(const CActionStack&) = delete;
    CActionStack& operator=(const CActionStack&) = delete;
    virtual ~CActionStack();

    void Push(std::unique_ptr<CActionOnOutline> action);
    // The newest action, now the caller's; null when empty.
    std::unique_ptr<CActionOnOutline> Pop();
    // The newest action, left on the stack; null when empty.
    CActionOnOutline* Top() const;
    // Top when it has that kind, else null.
    CActionOnOutline* TopIfKind(int kind) const;
    // Deletes every action, newest first.
    void Clear();

    int GetSize() const { return static_cast<int>(actions.size()); }
    bool IsEmpty() const { return actions.empty(); }
    std::size_t GetCapacity() const { return actions.capacity(); }
    // 0 is the oldest action; null outside the stack.
    CActionOnOutline* GetAt(int index) const;

private:
    std::vector<std::unique_ptr<CActionOnOutline>> actions;
};

// ---- kind 0: the actions of one command as one step ----

class CActionBracket : public CActionOnOutline {
public:
    // Takes every action above the mark off the stack, keeping them oldest first.
    CActionBracket(CActionStack& stack, int mark, unsigned stringId);
    ~CActionBracket() override;
    // The string with the bracket's id; empty when the table has none.
    std::string GetDescription() const override;
    // Restores the grouped actions newest first.
    void Restore(COutlinerDoc& doc) override;

    const CActionStack& GetActions() const { return grouped; }
    unsigned GetStringId() const { return stringId; }

private:
    CActionStack grouped;
    unsigned stringId;
};

// ---- item text and notes ----

// Kind 1 "Insert text": undone by deleting what was typed.
class CActionDeleteFromName : public CActionOnOutline {
public:
    CActionDeleteFromName(int item, int start, std::string text)
        : CActionOnOutline(kActionInsertText), item(item), start(start), text(std::move(text)) {}
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    // Appends text typed right after what this action holds; a lone blank starts a new step.
    bool TryMergeTyping(int itemIndex, int offset, const std::string& typed);

    int item;
    int start;
    std::string text;
};

// Kind 4 "Delete text": undone by inserting the deleted text again.
class CActionInsertInName : public CActionOnOutline {
public:
    CActionInsertInName(int item, int start, std::string text)
        : CActionOnOutline(kActionDeleteText), item(item), start(start), text(std::move(text)) {}
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    // Puts a deletion that ends where this one begins (a backspace) in front of the held text.
    bool TryMergeDeletion(int itemIndex, int offset, const std::string& deleted);

    int item;
    int start;
    std::string text;
};

// Kind 8 "Replace text".
class CActionReplaceInName : public CActionOnOutline {
public:
    CActionReplaceInName(int item, int offset, int length, std::string replaced)
        : CActionOnOutline(kActionReplaceText), item(item), offset(offset), length(length), replaced(std::move(replaced)) {}
    void Restore(COutlinerDoc& doc) override;

    int item;
    int offset;
    int length;  // of the replacing text
    std::string replaced;
};

// Kind 37 "Edit notes".
class CActionSetItemNotes : public CActionOnOutline {
public:
    CActionSetItemNotes(int item, std::string note, int caret)
        : CActionOnOutline(kActionEditNotes), item(item), note(std::move(note)), caret(caret) {}
    void Restore(COutlinerDoc& doc) override;

    int item;
    std::string note;
    int caret;
};

// ---- structure ----

// Kind 2 "Insert items": undone by removing the inserted run.
class CActionDeleteItems : public CActionOnOutline {
public:
    CActionDeleteItems(int index, int count, int currentItem, int caret)
        : CActionOnOutline(kActionInsertItems), index(index), count(count), currentItem(currentItem), caret(caret) {}
    void Restore(COutlinerDoc& doc) override;

    int index;
    int count;
    int currentItem;
    int caret;
};

// Kind 5 "Delete items": undone by inserting copies of the removed items.
class CActionInsertItems : public CActionOnOutline {
public:
    // Takes a deep copy of the list (items and categories).
    CActionInsertItems(int index, const COutlineItems& removed, int followers, int currentItem, int caret);
    void Restore(COutlinerDoc& doc) override;

    int index;
    COutlineItems items;
    int followers;  // items after the removed run that the removal moved one level up
    int currentItem;
    int caret;
};

// Kind 6 "Move branch".
class CActionMoveItem : public CActionOnOutline {
public:
    CActionMoveItem(int index, int target, int level, int count)
        : CActionOnOutline(kActionMoveBranch), index(index), target(target), level(level), count(count) {}
    // "Move Branch", as a move bracketed with a task state reads: every move is the same step to the user.
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;

    int index;   // the branch's index after the move
    int target;  // the index that puts it back
    int level;   // its level before the move
    int count;   // the number of items moved: at its new place the branch may have taken in followers
};

// Kind 7 "Indent".
class CActionOutdentItem : public CActionOnOutline {
public:
    CActionOutdentItem(int item, bool withBranch, int levels)
        : CActionOnOutline(kActionIndent), item(item), withBranch(withBranch), levels(levels) {}
    void Restore(COutlinerDoc& doc) override;

    int item;
    bool withBranch;
    int levels;
};

// Kind 21 "Sort".
class CActionSetOrder : public CActionOnOutline {
public:
    // The ids of the items from start on, in outline order: a sort of siblings records their range only.
    explicit CActionSetOrder(std::vector<std::uint32_t> ids, int start = 0)
        : CActionOnOutline(kActionSort), ids(std::move(ids)), start(start) {}
    void Restore(COutlinerDoc& doc) override;

    std::vector<std::uint32_t> ids;
    int start;
};

// ---- item properties ----

class CActionSetCategory : public CActionOnOutline {
public:
    CActionSetCategory(int item, int slot) : CActionOnOutline(kActionSetCategory), item(item), slot(slot) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    int slot;
};

class CActionSetCompletedDate : public CActionOnOutline {
public:
    // The percentage the item had beside the date: the date setter moves it, and undo gives it back.
    CActionSetCompletedDate(int item, const COleDateTime& date, int percent)
        : CActionOnOutline(kActionSetCompletedDate), item(item), date(date), percent(percent) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    COleDateTime date;
    int percent;
};

class CActionSetContact : public CActionOnOutline {
public:
    CActionSetContact(int item, std::string contact)
        : CActionOnOutline(kActionSetContact), item(item), contact(std::move(contact)) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    std::string contact;
};

class CActionSetDueDate : public CActionOnOutline {
public:
    CActionSetDueDate(int item, const COleDateTime& date) : CActionOnOutline(kActionSetDueDate), item(item), date(date) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    COleDateTime date;
};

class CActionSetKeywords : public CActionOnOutline {
public:
    CActionSetKeywords(int item, std::string keywords)
        : CActionOnOutline(kActionSetKeywords), item(item), keywords(std::move(keywords)) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    std::string keywords;
};

class CActionSetPercentComplete : public CActionOnOutline {
public:
    // The completed date the item had beside the percentage: the percent setter moves it (to now or to
    // none), and undo gives it back.
    CActionSetPercentComplete(int item, int percent, const COleDateTime& completedDate)
        : CActionOnOutline(kActionSetPercentComplete), item(item), percent(percent), completedDate(completedDate) {}
    // "Set percent complete" below 100, else "Mark completed".
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    int item;
    int percent;
    COleDateTime completedDate;
};

class CActionSetPriority : public CActionOnOutline {
public:
    CActionSetPriority(int item, int priority) : CActionOnOutline(kActionSetPriority), item(item), priority(priority) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    int priority;
};

class CActionSetStartDate : public CActionOnOutline {
public:
    CActionSetStartDate(int item, const COleDateTime& date)
        : CActionOnOutline(kActionSetStartDate), item(item), date(date) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    COleDateTime date;
};

// Kind 18: the item's whole task state, since making an item simple clears its dates and percentage.
class CActionSetTaskStatus : public CActionOnOutline {
public:
    CActionSetTaskStatus(int item, const COutlineItem& state);
    void Restore(COutlinerDoc& doc) override;
    int item;
    int type;
    COleDateTime startDate;
    COleDateTime dueDate;
    COleDateTime completedDate;
    int percent;
    std::int32_t custom1;
};

class CActionSetLink : public CActionOnOutline {
public:
    CActionSetLink(int item, std::uint32_t link) : CActionOnOutline(kActionSetLink), item(item), link(link) {}
    // "Insert link" when the held link is none, else "Remove link".
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    int item;
    std::uint32_t link;
};

class CActionSetCustom1 : public CActionOnOutline {
public:
    CActionSetCustom1(int item, std::int32_t value) : CActionOnOutline(kActionSetCustom1), item(item), value(value) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    std::int32_t value;
};

class CActionSetNextActionParent : public CActionOnOutline {
public:
    CActionSetNextActionParent(int item, bool flag)
        : CActionOnOutline(kActionSetNextActionParent), item(item), flag(flag) {}
    void Restore(COutlinerDoc& doc) override;
    int item;
    bool flag;
};

class CActionSetCategories : public CActionOnOutline {
public:
    explicit CActionSetCategories(const CCategoryList& categories)
        : CActionOnOutline(kActionEditCategories), categories(categories) {}
    void Restore(COutlinerDoc& doc) override;
    CCategoryList categories;
};

// ---- outline-wide ----

class CActionSetZoom : public CActionOnOutline {
public:
    explicit CActionSetZoom(int zoomItem) : CActionOnOutline(kActionSetZoom), zoomItem(zoomItem) {}
    void Restore(COutlinerDoc& doc) override;
    int zoomItem;
};

class CActionSetColorBy : public CActionOnOutline {
public:
    explicit CActionSetColorBy(std::uint32_t colorBy) : CActionOnOutline(kActionSetColorScheme), colorBy(colorBy) {}
    void Restore(COutlinerDoc& doc) override;
    std::uint32_t colorBy;
};

class CActionSetColors : public CActionOnOutline {
public:
    explicit CActionSetColors(const CColorSets& colors) : CActionOnOutline(kActionDefineTextColors), colors(colors) {}
    void Restore(COutlinerDoc& doc) override;
    CColorSets colors;
};

class CActionSetActiveFilter : public CActionOnOutline {
public:
    explicit CActionSetActiveFilter(int index)
        : CActionOnOutline(kActionSetFilter), index(static_cast<std::int16_t>(index)) {}
    // "Activate filter" when the held index is none, else "Turn off filter".
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    std::int16_t index;
};

class CActionSetNumberingFormat : public CActionOnOutline {
public:
    explicit CActionSetNumberingFormat(const OutlineNumberingFormat& format)
        : CActionOnOutline(kActionDefineNumberingFormat), format(format) {}
    void Restore(COutlinerDoc& doc) override;
    OutlineNumberingFormat format;
};

class CActionSetFilter : public CActionOnOutline {
public:
    CActionSetFilter(int index, const CItemFilter& filter) : CActionOnOutline(kActionEditFilter), index(index), filter(filter) {}
    void Restore(COutlinerDoc& doc) override;
    int index;
    CItemFilter filter;
};

class CActionSetCollapsed : public CActionOnOutline {
public:
    CActionSetCollapsed(int item, bool collapsed) : CActionOnOutline(kActionExpandBranch), item(item), collapsed(collapsed) {}
    // "Expand branch" when the held state is collapsed, else "Collapse branch".
    std::string GetDescription() const override;
    void Restore(COutlinerDoc& doc) override;
    int item;
    bool collapsed;
};

class CActionSetCollapsedItems : public CActionOnOutline {
public:
    explicit CActionSetCollapsedItems(const COutlineItemSet& ids) : CActionOnOutline(kActionExpandBranches), ids(ids) {}
    void Restore(COutlinerDoc& doc) override;
    COutlineItemSet ids;
};

// Kind 31 "Delete filter": undone by adding the filter again.
class CActionInsertFilter : public CActionOnOutline {
public:
    explicit CActionInsertFilter(const CItemFilter& filter) : CActionOnOutline(kActionDeleteFilter), filter(filter) {}
    void Restore(COutlinerDoc& doc) override;
    CItemFilter filter;
};

// Kind 32 "Define filter": undone by deleting the added filter.
class CActionDeleteFilter : public CActionOnOutline {
public:
    explicit CActionDeleteFilter(int index) : CActionOnOutline(kActionDefineFilter), index(index) {}
    void Restore(COutlinerDoc& doc) override;
    int index;
};

class CActionSetNewItemDefaults : public CActionOnOutline {
public:
    explicit CActionSetNewItemDefaults(const OutlineNewItemDefaults& defaults)
        : CActionOnOutline(kActionEditItemDefaults), defaults(defaults) {}
    void Restore(COutlinerDoc& doc) override;
    OutlineNewItemDefaults defaults;
};

class CActionSetDisplayPrefs : public CActionOnOutline {
public:
    explicit CActionSetDisplayPrefs(const OutlineDisplayPrefs& prefs)
        : CActionOnOutline(kActionEditDisplayPrefs), prefs(prefs) {}
    void Restore(COutlinerDoc& doc) override;
    OutlineDisplayPrefs prefs;
};

class CActionShowSelectionGutter : public CActionOnOutline {
public:
    explicit CActionShowSelectionGutter(bool show) : CActionOnOutline(kActionToggleSelectionGutter), show(show) {}
    void Restore(COutlinerDoc& doc) override;
    bool show;
};

class CActionHideNumbers : public CActionOnOutline {
public:
    explicit CActionHideNumbers(bool hide) : CActionOnOutline(kActionToggleNumberDisplay), hide(hide) {}
    void Restore(COutlinerDoc& doc) override;
    bool hide;
};

class CActionSetRollupPrefs : public CActionOnOutline {
public:
    explicit CActionSetRollupPrefs(const OutlineRollupFlags& flags) : CActionOnOutline(kActionSetRollupPrefs), flags(flags) {}
    void Restore(COutlinerDoc& doc) override;
    OutlineRollupFlags flags;
};

class CActionSetCustomOptions : public CActionOnOutline {
public:
    explicit CActionSetCustomOptions(const OutlineRollupCustom& options)
        : CActionOnOutline(kActionSetCustomOptions), options(options) {}
    void Restore(COutlinerDoc& doc) override;
    OutlineRollupCustom options;
};

class CActionSetView : public CActionOnOutline {
public:
    explicit CActionSetView(std::string name) : CActionOnOutline(kActionSetView), name(std::move(name)) {}
    void Restore(COutlinerDoc& doc) override;
    std::string name;
};
