#pragma once
// The outline grid: a self-drawn grid of the items of one document under a column header. It keeps a line
// layout of the shown items, paints it line by line, places and draws its own caret in the current item's
// text, turns keys and mouse gestures into document setters and follows the document's update broadcast.
// The view never changes the outline itself: every change goes through COutlinerDoc, which records it for
// undo and tells every view (this one included, as the view passes no sender).
//
// The class is spread over several files, one per area:
//   OutlinerView.cpp         construction, fonts and metrics, header, painting, scrolling, service calls
//   OutlinerViewUpdate.cpp   the reaction to every update hint, rebuilding the layout
//   OutlinerViewMouse.cpp    hit testing, presses and releases, hovering, text and item selection
//   OutlinerViewEditing.cpp  the caret, keyboard commands, typing, new items, Insert File Link

#include "ColumnDelegate.h"
#include "Document.h"
#include "EditModes.h"
#include "GridColumns.h"
#include "GridHitTest.h"
#include "GridPainter.h"
#include "OutlineItemSet.h"
#include "OutlineLayout.h"
#include "Services.h"
#include "ViewFonts.h"
#include "CommandTarget.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CIconDb;
class CItemFilter;
class CKeywordDb;
class CKeywordSet;
class COutlineHeaderCtrl;
class COutlinerDoc;
class QStandardItemModel;
class CCommandTarget;
struct CGridPrintJob;
struct CPrinterPage;
class QPrinter;
class QKeyEvent;
class QContextMenuEvent;
class QMenu;
struct CCellEditors;
class CCellKeyFilter;
class CPercentagePopupDlg;

// The column header: reports right clicks to its view.
class COutlineHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit COutlineHeaderCtrl(QWidget* parent = nullptr);
    class COutlinerView* owner = nullptr;
    // The width a section needs to show its caption (or image) whole, in the header's font and style.
    int CaptionWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class COutlinerView : public QAbstractScrollArea, public CView, public IOutlineView, public CCommandTarget {
    Q_OBJECT
public:
    // The view registers itself with the document and lays the outline out; frame is the child frame that
    // holds it (may be null).
    explicit COutlinerView(COutlinerDoc& document, IChildFrame* frame = nullptr, QWidget* parent = nullptr);
    ~COutlinerView() override;

    COutlinerDoc& GetDoc() const { return doc; }

    // ---- CView ----
    void OnUpdate(CView* sender, std::uint32_t hint, const COutlineItem* object) override;

    // ---- IOutlineView ----
    void StoreColumnLayout() override;
    void BuildHeaderColumns() override;
    void SetActiveFilter(int filterIndex) override;
    void ClearTextSelection() override;
    void GoToItem(int index) override;
    void SelectTextInItem(int index, int start, int length) override;
    void DeselectAll() override;
    IChildFrame* GetChildFrame() override { return frame; }

    // ---- life cycle ----
    // The first update: column width of a new outline, header, layout. Runs once; the constructor runs
    // it when the view is first shown unless the frame did earlier.
    void OnInitialUpdate();
    // The frame made the view active or inactive: the caret shows only in the active view.
    void OnActivateView(bool activating);
    bool IsActive() const { return active; }
    void SetModalOpen(bool open);

    // ---- commands ----
    // The keys of accelerator table 128 arrive here as command ids; false when the view has none.
    bool OnCommand(unsigned id);
    // A typed character (or composed text) at the caret.
    void OnChar(const std::string& text);

    // ---- layout and painting ----
    const COutlineLayout& GetLayout() const { return layout; }
    const CGridColumns& GetColumns() const { return columns; }
    const CQtTextMeasurer& GetMeasurer() const { return measurer; }
    int GetLineHeight() const { return lineHeight; }
    int GetAvgCharWidth() const { return avgCharWidth; }
    // Lays out the whole outline again and keeps a current item.
    void RelayoutAll();
    // The outline column gives up width so that every column fits the window (down to its floor),
    // and takes it back up to the user's own width; the text is wrapped again when its width changed.
    void FitColumnsToWindow();
    // A new outline's first column fills the grid: the client width - 5. True when that changed its
    // width.
    bool FillFirstColumn();
    // Measures the font metrics when lineHeight is 0 (always drops the cached outline column edge).
    void MeasureMetrics();
    void UpdateScrollSizes();
    // Wraps the rows the window shows (and a window's height above and below) before they are painted
    // or hit: the scroll range follows their real heights and the row at the top keeps its place.
    void SettleShownRows();
    // Repaints every line of the row that holds the line (-1: nothing).
    void RepaintRow(int line);
    // Paints the grid through any surface (the widget's paint event uses a QPainter surface).
    void PaintGrid(IPaintSurface& surface, int clientWidth, int clientHeight);
    CGridPaintState MakePaintState(int clientWidth, int clientHeight) const;
    // The hit test at a viewport point.
    bool HitTest(int x, int y, CGridHit& hit) const;
    int GetOutlineRight();
    int ScrollX() const;
    // The layout's y at the top of the window. The layout may be taller than an int counts: the scroll
    // bar then moves in steps of several pixels (scrollUnit), and positions are read and set here.
    std::int64_t ScrollY() const;
    std::int64_t ScrollLimitY() const;
    // rounding 0: the nearest position the scroll bar can take; 1 the one at or below y, -1 at or above.
    void SetScrollY(std::int64_t y, int rounding = 0);
    // How many steps the vertical scroll bar takes at most (2^30); tests make it small to scroll an
    // ordinary layout in steps of several pixels.
    static void SetMostScrollSteps(int steps) { mostScrollSteps = std::max(steps, 1); }
    static int MostScrollSteps() { return static_cast<int>(mostScrollSteps); }
    // A layout y as a y of the window (clamped far outside it).
    int ClientY(std::int64_t layoutY) const;

    // ---- caret and selection ----
    void UpdateCaret(bool remeasure);
    void MeasureCaretRow();
    // MeasureCaretRow unless the extents hold the caret's line already.
    void MeasureCaretLineIfNeeded(bool remeasure);
    void EnsureCaretVisible();
    // Scrolls by (dx, dy) pixels, clamped; false when nothing would move. With doScroll false it only
    // answers.
    bool OnScrollBy(int dx, std::int64_t dy, bool doScroll = true);
    void SetCaret(int offset);
    void SetCurrentItem(int index, int offset);
    void SetCurrentItemAtLine(int line, int offset);
    // The same with the caret at the end of that item's text, however long.
    void SetCurrentItemAtLineEnd(int line);
    void SetCurrentItemById(std::uint32_t id, int offset);
    int SnapToCharBoundary(int item, int offset) const;
    // Where Enter (asChild false) or Shift+Enter puts a new item; returns its level.
    int GetNewItemPosition(bool asChild, int& position);
    void DeleteCurrentItem(bool withBranch, bool moveLeftFirst);
    // The caret's rectangle in viewport coordinates; empty while no caret is shown.
    QRect GetCaretRect() const { return caretRect; }
    int GetSelStart() const { return selStart; }
    int GetSelEnd() const { return selEnd; }
    void SetTextSelection(int start, int end);
    int GetEditMode() const { return editMode; }

    // ---- selection operations ----
    void SelectItemRange(int from, int to, COutlineItemSet& ids) const;
    void ExtendSelectionRight(int oldStart, int oldEnd, int oldCaret);
    void ExtendSelectionLeft(int oldStart, int oldEnd, int oldCaret);
    void SelectAll();
    void SelectAllSiblings();
    void CollapseItem(int item);
    void ToggleExpand(int item);
    void SetHoverLink(int item, int link);
    void SelectWordAtCaret();

    // ---- mouse entry points (client coordinates of the viewport) ----
    void OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(const QPoint& point);
    void OnLButtonDblClk(const QPoint& point);
    void OnMouseMove(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnRButtonDown(const QPoint& point);
    void PressStatus(int item);
    void PressText(int item, int character, int line, Qt::KeyboardModifiers modifiers);
    void PressGutter(int item, int line, Qt::KeyboardModifiers modifiers);
    // A press in the " Outline" column, by its zone: the gutter, the bullet, the priority, the status or
    // the text.
    void PressOutline(const CGridHit& hit, const QPoint& point, Qt::KeyboardModifiers modifiers);
    // The item the caret is in; -1 for none.
    int CurrentItemIndex() const;

    // ---- hooks for the parts around the grid ----
    // Ends any open in-place cell or popup (none of its own yet).
    virtual void CommitCell();
    // The header's context menu (x, y in header coordinates; column -1 for none).
    virtual void ShowHeaderMenu(int x, int y, int column);
    // The grid's context menu for a hit.
    virtual void ShowContextMenu(const CGridHit& hit, const QPoint& point);

    // Insert File Link asks for files through this; empty list: cancelled. The default is the file
    // dialog. (title, filter, folder) -> paths.
    using FileChooser = std::function<std::vector<std::string>(const std::string&, const std::string&, const std::string&)>;
    void SetFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }
    void InsertFileLink();

    // The icon database and the keyword database the icon cells draw from (owned by the application).
    void SetIconSources(const CIconDb* icons, const CKeywordDb* keywords);

    // ==== in-place cells, hover popups, context menus and command ranges ====
    // (OutlinerViewCells.cpp, OutlinerViewMenus.cpp)
public:
    // The header index of the first column of the open code's kind; -1 when none is shown.
    int GetEditColumn() const;
    // The keys a cell hands to the view: Tab, Shift+Tab, Enter, Alt+Left/Right. False: not taken.
    bool HandleCellKey(const QKeyEvent& key);
    // The command a key runs while a cell is open, whatever the control would do with it: a command key
    // of the grid's table other than the edit keys the control keeps for its own text (copy, cut, paste,
    // select all, undo). 0 for none.
    unsigned CellCommandOfKey(const QKeyEvent& key) const;
    // Commits the cell and runs the command, the view's own or else the frame's; a disabled command
    // does nothing and leaves the cell open.
    void RunCellCommand(unsigned id);
    // Commits the open cell, then opens the next (or previous) editable cell of the current row.
    void MoveToAdjacentCell(bool forward);
    // The cell of the item's row in a header column, in viewport coordinates.
    CGridRect CellRect(int item, int column) const;
    void ShowDateCell(const COleDateTime& date, const CGridRect& cell, int code);
    // Opens at the point remembered by the date menus (calendarPoint).
    void ShowCalendar(const COleDateTime& date, int code);
    void ShowPriorityList(const CGridRect& cell);
    void ShowCategoryList(int slot, const CGridRect& cell);
    void ShowContactList(const std::string& contact, const CGridRect& cell);
    void ShowPercentBox(const CGridRect& cell);
    void ShowCustomBox(const CGridRect& cell);
    // The controls (created on first use).
    CCellEditors& GetCellEditors();
    bool IsCellOpen() const;
    // A press on a cell starts from a plain caret on the pressed item.
    void MakePressedCurrent(const CGridHit& hit);
    // A double click while a hover popup is open, or just closed by the click's first press: true when
    // the popup took it.
    bool DoubleClickCell(const CGridHit& hit);
    // The calendar picked a day (MCN_SELECT).
    void OnCalendarPick(const COleDateTime& date);
    // "&Select Date..." of the start, due and completed date menus (32930, 32938, 32933): the calendar on
    // the current item's date (today when it has none) at the point of the right press.
    void OnSelectDateCommand(unsigned id);

    // Hover popups (codes 17-20) and the percent popup of a status drag (code 5).
    void UpdateHoverPopup(const CGridHit& hit, const QPoint& point);
    void OpenPercentPopup(int x, int y, int percent);
    void ClosePercentPopup();
    // The text of the link popup for a link value (empty: no link).
    static std::string LinkPopupText(std::uint32_t link);

    // Context menus (right press and keyboard), the header menu and the command ranges.
    bool OnRangeCommand(unsigned id);
    // The Outline Manager dropped the outline of list entry index at the viewport point (message 1146).
    int OnOutlineLinkDrop(int outlineIndex, const QPoint& point);
    // The header's item click (sorting) and the header menu's Sort (33026).
    void OnHeaderItemClick(int column);
    void OnHeaderSort();
    // How a list entry runs its id. Empty: this view runs it (its own context menus). A menu that outlives
    // the view (the main frame's) passes its command route, so its entries never hold on to one view and
    // act on whichever outline is active when they are chosen.
    using MenuEntryRunner = std::function<void(unsigned id)>;
    // Sub-menu builders: each keeps its fixed first entries and appends the list, recording which entry
    // each id stands for.
    void BuildCategorySubmenu(QMenu& menu, int keep, const MenuEntryRunner& run = {});
    void BuildOutlineLinkMenu(QMenu& menu, const MenuEntryRunner& run = {});
    void BuildFilterMenu(QMenu& menu, int keep, const MenuEntryRunner& run = {});
    // The views, a separator, "Edit Views..." and "&Save as Default".
    void BuildViewsMenu(QMenu& menu, const MenuEntryRunner& run = {});
    void BuildContactMenu(QMenu& menu, int keep, const MenuEntryRunner& run = {});
    void BuildKeywordsMenu(QMenu& menu, int keep, const MenuEntryRunner& run = {});
    // The menu shown for a hit (built, not shown); null for no menu. Owned by the caller.
    QMenu* BuildContextMenu(const CGridHit& hit);
    // Runs a command of a menu through the shell's route (or the view's own handler).
    void RunMenuCommand(unsigned id);

    // Point of the right press that opened a date menu (the calendar opens there).
    QPoint calendarPoint;
    // The header column the header menu was opened for (-1: none).
    int headerMenuColumn = -1;
    int popupLine = -1;
    int noteLine = -1;
    std::int64_t noteQuietUntil = 0;  // milliseconds of a steady clock
    CPercentagePopupDlg* percentPopup = nullptr;
    // The row line of the link popup a press ended (its double click still opens the link).
    int linkPopupPressLine = -1;

protected:
    // The keyboard's context menu key: the menu of the caret's place (right presses come through the
    // mouse handlers).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void HideCells();
    void PlaceCell(QWidget* widget, const CGridRect& rect, int heightExtra, int code);
    void ApplyHeaderRules();
    // What a range id was built for: the list index and the name it had then.
    struct CMenuEntry {
        int index = -1;
        std::string name;
    };
    std::map<unsigned, CMenuEntry> menuEntries;
    std::unique_ptr<CCellEditors> cells;
    std::unique_ptr<CCellKeyFilter> cellKeys;
    std::uint32_t cellItemId = 0;  // the item the open cell was opened on
    QMetaObject::Connection cellFocusWatch;

public:
signals:
    // The view laid itself out again (tests and the frame's status).
    void LayoutRebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;

public:
    // ---- update handling (OutlinerViewUpdate.cpp) ----
    // The rebuild path of OnUpdate for a hint.
    void RebuildForHint(std::uint32_t hint, const COutlineItem* object);
    // After the layout followed a change: the caret leaves a current item that is no longer laid out for
    // the nearest one that is.
    void KeepCurrentLaidOut();
    // After the view itself inserted count items at index through the document: the layout follows
    // incrementally when it can.
    void ItemsInsertedHere(int index, int count);
    // The item moved back to the screen offset it had before a collapse or expand.
    void ScrollItemToOffset(std::uint32_t id, int offset);
    void ResetFonts();

private:
    void PlaceHeader();
    // The header's sections take the widths of columns.
    void ApplyColumnWidthsToHeader();
    // What the caption of the column at a display index needs in the header (0 past the header's items).
    int CaptionWidthAt(std::size_t displayIndex) const;
    void OnHeaderSectionResized(int logicalIndex, int oldSize, int newSize);
    void OnHeaderSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

public:
    // The user let go of the header after resizing columns: the layout and the other views follow.
    void OnHeaderResizeEnded();

private:
    void ReadColumnsFromHeader();
    CLayoutContext MakeLayoutContext();
    CGridColours MakeColours() const;
    void RelayoutItemRow(int item, const CTextSplice* splice = nullptr);
    bool LightPathNeedsRebuild(std::uint32_t code, const COutlineItem* object);
    // Runs an edit that the view makes through the document, guarding the layout while it runs.
    void MoveCaretTo(int item, int offset);
    void MoveAndMaybeSelect(unsigned command);
    void DoMove(unsigned command);
    void ShiftLineSelect(bool down);
    void DeleteSelectionText();
    void NewItem(bool asChild);
    void PageDown();
    void PageUp();
    // Paging in a current item taller than the page moves the caret through it; false for one that fits.
    bool PageCaretThroughTallItem(bool down);
    // Makes the item of the line at the page's edge current.
    void SetCurrentItemAtPageLine(int line);
    void StartAutoScroll(bool up);
    void StopAutoScroll();
    void OnAutoScroll();
    void UpdateCursorForHit(const CGridHit& hit, bool overLink);
    void InvalidateCaret();
    // The current item's text itself, not a copy: an edit changes it.
    const std::string& CurrentText() const;
    int CaretOffset() const;

    COutlinerDoc& doc;
    IChildFrame* frame = nullptr;
    COutlineHeaderCtrl* header = nullptr;
    QStandardItemModel* headerModel = nullptr;
    bool initialUpdateDone = false;
    bool buildingHeader = false;
    bool headerResized = false;
    bool outlineResized = false;  // the user's header drag changed the outline column
    bool fittingColumns = false;
    // The window takes its size after the grid first shows (an outline window opens maximized): until
    // the outline is edited or its columns are, a new outline's first column follows the grid's width.
    bool fillingFirstColumn = false;
    bool settlingRows = false;
    int outlineUserWidth = 0;

public:
    // ---- state (the names other parts of the grid read) ----
    COutlineLayout layout;
    CGridColumns columns;
    CQtTextMeasurer measurer;
    QFont linkFont;
    std::vector<int> extents;  // x extents of the caret's line (extentsLine) by byte offset from its start
    struct {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    } extentsLine;
    int lineHeight = 0;
    std::int64_t scrollUnit = 1;  // pixels a step of the vertical scroll bar
    static inline std::int64_t mostScrollSteps = 1 << 30;
    int avgCharWidth = 0;
    int dateWidth = 0;
    int outlineRight = 0;
    int headerHeight = 0;
    bool active = false;
    bool modalOpen = false;
    bool extentsStale = true;
    bool printing = false;
    bool blackAndWhite = false;
    int editMode = EditMode::caret;
    int selStart = -1;
    int selEnd = -1;
    bool selMovingEnd = true;  // while drag-selecting: the moving end is selEnd
    int hoverItem = -1;
    int hoverZone = HitZone::firstLine;
    int hoverLinkItem = -1;
    int hoverLink = -1;
    int percentStart = 0;
    int percentDrag = 0;
    bool percentEditable = false;
    int pressX = 0;
    int pressY = 0;
    int pressedItem = -1;
    int pressedLine = -1;
    int pressedZone = HitZone::firstLine;
    int pressedKind = -1;
    COutlineItemSet dragSelected;
    bool autoScrolling = false;
    bool autoScrollUp = false;
    // The link the left button went down on (its release opens it).
    int pressedLink = -1;
    int pressedLinkItem = -1;
    QPoint lastMousePos;

private:
    QTimer autoScrollTimer;
    QTimer caretBlink;
    bool caretOn = true;
    QRect caretRect;
    int caretRow = -1;  // the item whose row the extents were measured for
    // Set while the view inserts items itself, so the broadcast can update the layout incrementally.
    int pendingInsertIndex = -1;
    int pendingInsertCount = 0;
    // The pending insertion was applied at a hint before the insertion's own hint.
    bool insertApplied = false;
    // Another change of the item list was followed incrementally at a field hint sent during it.
    bool structureFollowed = false;
    // The item the text selection belongs to.
    int selItem = -1;
    FileChooser fileChooser;
    const CIconDb* iconDb = nullptr;
    const CKeywordDb* keywordDb = nullptr;
    std::uint32_t colourBackground1 = 0;

    // ==== commands of the grid, the view and item attributes; clipboard; dragging (OutlinerViewCommands.cpp,
    // OutlinerViewClipboard.cpp, OutlinerViewDrag.cpp) ====
public:
    // The view is a target of the shell's command route: these are its handlers and update rules.
    void RegisterViewCommands();
    // A key of the grid's accelerator table (when no frame routes it first): runs the command if the view
    // answers it and it is enabled. False when the key is not one of the view's commands.
    bool RunAcceleratorKey(QKeyEvent* event);
    // The command of the grid's accelerator table for a key (the keypad's keys first as keypad keys, then
    // as the plain ones); onlyOwn: only one the view answers itself. 0 for none.
    unsigned GridCommandOfKey(const QKeyEvent& key, bool onlyOwn) const;
    // The update rules' recurring test: the current item has a row.
    bool IsCurrentVisible() const;

    // Grid commands.
    void ShowLevels(int level, bool completedToo);
    void IndentCurrent(bool withBranch);
    void MoveCurrentAmongSiblings(bool down);
    void InsertDateOrTime(bool time);
    void ClearContact();
    // The quick filter (page: the sheet's start page). Runs the filter sheet given by SetFilterSheet.
    void EditQuickFilter(int startPage);
    // The filter sheet's start page for the kind of a header column (-1: none).
    static int FilterPageForColumnKind(int kind);
    // View commands.
    void OnCollapse();
    void OnOutdent();
    void OnDeleteItem();
    void OnDeleteBranch();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomOff();
    void OnSaveViewsAsDefault();
    void OnSort();
    void OnUndo();
    // Message 1147: the item with that id goes to pixels below the top, when the layout is taller.
    void ScrollItemIntoPlace(int pixels, std::uint32_t id);
    // Item attribute commands.
    void SetTaskTypeOfItems(int type);
    void SetPriorityOfItems(int priority);
    void ToggleCompleted();
    void SetLinkOfItems(std::uint32_t link);
    void LinkWithToDo();
    void OpenLinkedOutline();
    void RemoveKeywords();
    void OnDateCommand(unsigned id);
    // The date a date command gives (0.0 for "No Date"); false for the calendar commands and other ids.
    static bool DateForCommand(unsigned id, const COleDateTime& today, int firstDayOfWeek, COleDateTime& date);

    // Clipboard (OutlinerViewClipboard.cpp).
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnCopyBranch();
    void OnCutBranch();
    void OnPasteBranch();
    void PasteTextAtCaret(const std::string& text);
    bool CanPaste() const;
    // Text dropped from another program at a viewport point; false when nothing was inserted.
    bool DropText(const QPoint& point, const std::string& text);

    // Item drag by the bullet (OutlinerViewDrag.cpp).
    void BeginItemDrag(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnDragMove(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void EndItemDrag(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // The item index a vertical drop before line (as a sibling of the item above, or as its first
    // child) puts the dragged branch at.
    int DropTargetIndex(int line, bool asSibling) const;
    void OnDragAutoScroll();

    // The dialogs these commands open, until the dialogs themselves exist; a command whose dialog is not
    // set stays disabled. The sort dialog edits the five values of the profile section "Sort".
    struct SortChoice {
        int firstKey = 0;
        bool firstDescending = false;
        int secondKey = 1;
        bool secondDescending = false;
        int scope = 0;
    };
    using SortDialog = std::function<bool(SortChoice&)>;
    void SetSortDialog(SortDialog dialog) { sortDialog = std::move(dialog); }
    // The filter sheet: edits the working filter, starting on the page; true on OK.
    using FilterSheet = std::function<bool(CItemFilter&, int)>;
    void SetFilterSheet(FilterSheet sheet) { filterSheet = std::move(sheet); }
    // Opens an outline file in the application (the Jump to linked outline command).
    static void SetOutlineOpener(std::function<void(const std::string&)> opener);
    // Runs the outline preferences sheet for a document on a page (the shell sets it); the Edit Colors,
    // Edit Categories and Edit View commands stay disabled while it is unset.
    using PreferencesOpener = std::function<void(COutlinerDoc& doc, int startPage, QWidget* parent)>;
    static void SetPreferencesOpener(PreferencesOpener opener);
    // Runs the keyword picker over the user's keyword list (the shell sets it): the picked keywords and
    // whether they replace the items' own; false on Cancel. Insert Keywords stays disabled while unset.
    using KeywordPicker = std::function<bool(CKeywordSet& picked, bool& replace, QWidget* parent)>;
    static void SetKeywordPicker(KeywordPicker picker);
    // Insert Keywords: the picked keywords added to (or replacing) those of the selected items or the
    // current item, as one undo step.
    void InsertKeywords();
    // Commits an open cell, stores the header's layout in the current view, then runs the sheet.
    void OpenPreferences(int startPage);
    // Runs the item details sheet for the document's current item on a page (0 General, 1 Dates, 2 Links,
    // 3 Text, 4 Note; the shell sets it); the Details command stays disabled while it is unset.
    using ItemDetailsOpener = std::function<void(COutlinerDoc& doc, int startPage, QWidget* parent)>;
    static void SetItemDetailsOpener(ItemDetailsOpener opener);
    // Commits an open cell, then runs the sheet with the caret hidden.
    void OpenDetails(int startPage);

    // Item drag state.
    bool dragVertical = false;
    bool dragCopying = false;
    bool dragAutoScrolling = false;
    bool dragScrollUp = false;
    int dragItem = -1;
    int dragLine = -1;
    int dragLevel = -1;
    int dropLine = -1;
    int dropLevel = -1;
    bool dropAsSibling = false;
    // The keys held at the drag's last move (Ctrl at the drop keeps the branch in place).
    Qt::KeyboardModifiers dragModifiers;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateDropIndicator();
    void StopDragAutoScroll();
    QTimer dragScrollTimer;
    QWidget* dropIndicator = nullptr;
    SortDialog sortDialog;
    FilterSheet filterSheet;
public:
    // ---- spell check of the current item's text (OutlinerViewSpell.cpp) ----
    // Places the link-aware editor over the item's text, checks it interactively, stores a changed text
    // and commits; the checker's result (1: cancelled).
    int SpellCheckCurrentItem(int& wordCount, bool quiet);
    class QPlainTextEdit* GetSpellEditor() const { return spellEditor; }

private:
    class QPlainTextEdit* spellEditor = nullptr;  // editor 343, made on first use
public:
    // ---- printing (OutlinerViewPrint.cpp) ----
    // A print job lays the outline out again with the printer fonts and metrics in a layout of its own
    // (the screen's stays as it is), cuts it into pages of whole lines and paints one page at a time.
    // Puts the saved page set-up into the printer before its dialog.
    void OnPreparePrinting(QPrinter& printer);
    // Starts a job for a page of that geometry (logical units) on a printer that may print only in grey.
    void OnBeginPrinting(const CPrinterPage& page, bool monochromePrinter);
    // Lays the job out at its first call and picks the lines of the page (1-based); false when the page
    // frame leaves no room for a line under the header and above the footer.
    bool OnPrepareDC(int page);
    // The page picked by OnPrepareDC, in logical units.
    void OnPrint(IPaintSurface& surface, int page);
    void PrintPageHeader(IPaintSurface& surface);
    void PrintPageFooter(IPaintSurface& surface, int page);
    // Ends the job (also after a failed or cancelled one).
    void OnEndPrinting();
    // The whole job onto a printer (also the preview's); false, with a message, when nothing was printed.
    bool PrintDocument(QPrinter& printer);
    // The commands print (57607), print direct (57608) and print preview (57609) on a command target
    // that routes them to this view.
    void RegisterPrintCommands(CCommandTarget& target);
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    bool IsPrinting() const { return printJob != nullptr; }
    int GetPrintPageCount() const;
    const COutlineLayout* GetPrintLayout() const;
    // The columns as the job prints them (null outside a job).
    const CGridColumns* GetPrintColumns() const;

private:
    std::shared_ptr<CGridPrintJob> printJob;
};

// The program-wide branch buffer: full copies of the items last copied from any outline.
COutlineItems& GetBranchBuffer();
