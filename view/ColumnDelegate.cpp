/*
 * Supplies one constant delegate object per kind of grid column and looks delegates up by column
 * kind or by edit-mode code. A traits table gives a kind its caption, widths, pages, codes and
 * menu, and the base class turns those traits into default behaviour that the kinds override where
 * they differ. Painting goes from PaintCell to CellText; editing goes from Press through CanEdit
 * to OpenCell, and later to CommitCell, which reads the shared editor, parks it and writes a
 * changed value to the document. The delegates are const, so changing state such as the edit mode
 * and the note popup's quiet time is kept in the view, its cell editors and the document.
 */
#include "ColumnDelegate.h"

#include "AppSettings.h"
#include "CellEditors.h"
#include "CommandIds.h"
#include "EditModes.h"
#include "GridPainter.h"
#include "Keywords.h"
#include "MenuIds.h"
#include "Outline.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "Popups.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <QComboBox>
#include <QCalendarWidget>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace {

// The date, days-until-due and percent columns use this test to leave their cells blank for other
// item types.
bool HasStatus(const COutlineItem& item)
{
    return item.GetType() == kItemTodo || item.GetType() == kItemTask;
}

// The steady clock does not follow changes of the system time, so a quiet period measured with it
// cannot stretch or shrink. Its values mean something only when compared with one another.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The centre of a cell's first line, where glyphs stand.
int CentreX(const CCellToPaint& cell)
{
    return (cell.rect.left + cell.rect.right) / 2;
}

// Measured from the top by half a line, not from the middle of the rectangle, so a glyph stays on
// the first line of a tall row. With a top of 100 and a line height of 16 the result is 108,
// however far down the rectangle reaches.
int CentreY(const CGridPainter& painter, const CCellToPaint& cell)
{
    return cell.rect.top + painter.GetState().metrics.lineHeight / 2;
}

}  // namespace

// ---- the base: what every kind does unless it says otherwise ----

std::string CColumnDelegate::Caption(const COutline& /*outline*/) const
{
    return LoadString(captionId);
}

// The minimum width is enforced here just for kinds with a header image or with keepsMinWidth; the
// others get their width back unchanged. A width of 10 becomes 30 for the status column, which has
// an image, and 99 for the outline column, which has the flag.
int CColumnDelegate::ShownWidth(int width) const
{
    return headerImage >= 0 || keepsMinWidth ? std::max(width, minWidth) : width;
}

// A fixed paperText wins over the caption, as the "!" of the priority column does. Otherwise the
// virtual Caption is asked, so a custom column prints under the label its outline gave it.
std::string CColumnDelegate::PaperText(const COutline& outline) const
{
    return paperText != nullptr ? std::string(paperText) : Caption(outline);
}

// Empty by default, which suits the kinds that override PaintCell to draw glyphs or icons and have
// no text to give.
std::string CColumnDelegate::CellText(const COutline& /*outline*/, const COutlineItem& /*item*/,
                                      const COleDateTime& /*today*/) const
{
    return {};
}

// Default painting for the text kinds, which then need to override no more than CellText. The text
// is drawn on the row's first line, and is left out while this column's own editor is open on the
// item, since the editor shows the value then.
void CColumnDelegate::PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const
{
    if (cell.lineInRow != 0 || painter.IsCellOpen(cellCode, cell.item))
        return;
    const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
    // The day comes from the paint state, not from the clock, so the cells painted from one state
    // count from the same day.
    painter.DrawTextCell(surface, cell.rect, CellText(painter.GetOutline(), item, painter.GetState().today),
                         painter.ItemTextColour(item), textRight);
}

// Decides by the kind's edit rule whether a press may open the cell. An index without an item is
// refused first, which also lets callers dereference the item once this has returned true.
bool CColumnDelegate::CanEdit(const COutlinerDoc& doc, int item) const
{
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr)
        return false;
    switch (editRule) {
    case EditRule::always: return true;
    case EditRule::dates: return doc.CanEditItemDates(item);
    case EditRule::status: return doc.CanEditItemStatus(item);
    // Stricter than the status rule: a to-do shows a percent too, but its percent cell does not
    // open.
    case EditRule::taskStatus: return it->GetType() == kItemTask && doc.CanEditItemStatus(item);
    case EditRule::custom: return doc.CanEditItemCustom(it);
    case EditRule::never: break;
    }
    return false;
}

// Tells whether an edit-mode code belongs to this kind, be it for a cell, calendar, popup or drag.
// The test for a negative code comes first because a kind without a cell has a negative cellCode,
// which a negative argument could otherwise match.
bool CColumnDelegate::HasCode(int code) const
{
    return code >= 0 && (code == cellCode || code == calendarCode || code == popupCode || code == dragCode);
}

// False means that no editor was opened. Kinds with an editor override this and return true.
bool CColumnDelegate::OpenCell(COutlinerView& /*view*/, const COutlineItem& /*item*/, const CGridRect& /*cell*/) const
{
    return false;
}

// The base knows how to end nothing but a popup. A kind that opens an editor has to override this
// to read and park it.
void CColumnDelegate::CommitCell(COutlinerView& /*view*/, int code, int /*item*/) const
{
    if (code == popupCode)
        HideHoverPopups();
}

// Default press, in a fixed order: a kind without a cell just makes its row current, otherwise the
// selection is dealt with, then editability is checked, then the row is made current if the kind
// asks for it, and last the cell is opened.
void CColumnDelegate::Press(COutlinerView& view, const CGridHit& hit, const CGridPress& /*press*/) const
{
    COutlinerDoc& doc = view.GetDoc();
    const bool continuation = hit.zone == HitZone::continuation;
    if (cellCode < 0) {
        // A kind without a cell: the press makes its row current.
        if (!continuation)
            view.MakePressedCurrent(hit);
        return;
    }
    // Done before the checks below, so for these kinds a press on a continuation line or on a cell
    // that cannot be edited clears the selection as well.
    if (pressClearsSelection)
        doc.ClearSelection(nullptr);
    // A row's later lines do not open the cell, which is painted and edited on the first line.
    if (continuation || !CanEdit(doc, hit.item))
        return;
    // A date column takes the first branch and leaves the selection to MakePressedCurrent. The
    // second branch serves kinds with neither flag: their selection is cleared at this late point,
    // so a press on a locked cell leaves it alone.
    if (pressMakesCurrent)
        view.MakePressedCurrent(hit);
    else if (!pressClearsSelection)
        doc.ClearSelection(nullptr);
    // CanEdit has already established that the item exists, so the dereference holds. The
    // rectangle is asked for after the row may have become current, so that it matches the view as
    // it stands now.
    OpenCell(view, *doc.GetItem(hit.item), view.CellRect(hit.item, hit.column));
}

// The first click of the pair may have opened an editor in this cell, so the open cell is
// committed before the current row changes and before the details sheet opens.
void CColumnDelegate::DoubleClick(COutlinerView& view, const CGridHit& hit) const
{
    // The columns whose values the details sheet edits open it on their page, for the clicked row.
    if (detailsPage < 0)
        return;
    view.CommitCell();
    // Skipped when the clicked row is current already, which leaves the caret where it is.
    if (view.CurrentItemIndex() != hit.item)
        view.SetCurrentItemAtLine(view.GetLayout().FirstLineOfItem(hit.item), 1000);
    view.OpenDetails(detailsPage);
}

// False means that there is no popup for the item, and text is left untouched.
bool CColumnDelegate::PopupText(const COutlinerView& /*view*/, const COutlineItem& /*item*/, int /*rowLine*/,
                                std::string& /*text*/) const
{
    return false;
}

// One fixed menu from the traits, wherever in the cell the hit was. The outline column overrides
// this because its cell has several zones.
CellMenu CColumnDelegate::ContextMenu(const CGridHit& /*hit*/) const
{
    return menu;
}

// ---- dates ----

std::string CDateColumn::CellText(const COutline& /*outline*/, const COutlineItem& item,
                                  const COleDateTime& /*today*/) const
{
    std::string text;
    // For an item that is neither a to-do nor a task the text stays empty, so the cell shows
    // nothing at all, not even the dashes.
    if (HasStatus(item))
        FormatItemDate(DateOf(item), text, "--   ");
    return text;
}

// The three date kinds share one date editor. DateOf supplies the value it starts with, and
// cellCode records which column it is open for, so that the commit finds its way back to this
// delegate.
bool CDateColumn::OpenCell(COutlinerView& view, const COutlineItem& item, const CGridRect& cell) const
{
    view.ShowDateCell(DateOf(item), cell, cellCode);
    return true;
}

// Ends either of a date column's two codes. For the calendar code nothing is written here: the
// calendar is hidden and moved away, and the function returns before touching the date editor.
void CDateColumn::CommitCell(COutlinerView& view, int code, int item) const
{
    CCellEditors& editors = view.GetCellEditors();
    if (code == calendarCode) {
        editors.calendar->hide();
        editors.calendar->move(-400, -400);
        return;
    }
    // Read before the editor is parked, so the value does not depend on what parking does to the
    // editor.
    const COleDateTime date = editors.date->GetDate();
    CCellEditors::Park(editors.date);
    const COutlineItem* target = view.GetDoc().GetItemOrNull(item);
    // The item is looked up again by index, and a missing one is skipped. An unchanged date is not
    // written, so opening a cell and leaving it causes no document change.
    if (target != nullptr && date != DateOf(*target))
        SetDate(view.GetDoc(), item, date);
}

// A selection takes precedence over the single item and is written in one call. With an empty
// selection and a negative item nothing happens.
void CDateColumn::SetPickedDate(COutlinerDoc& doc, const COutlineItemSet& selected, int item,
                                const COleDateTime& date) const
{
    if (!selected.empty())
        SetDateForItems(doc, selected, date);
    else if (item >= 0)
        SetDate(doc, item, date);
}

namespace {

// ---- the kinds ----

class CStartDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    // The date kinds bind the shared steps of CDateColumn to one field of the item. This getter
    // serves the cell text, the editor's starting value and the test for a change on commit, so it
    // must name the same field as the setters below it.
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetStartDate(); }
    void SetDate(COutlinerDoc& doc, int item, const COleDateTime& date) const override
    {
        doc.SetItemStartDate(item, date, nullptr);
    }
    void SetDateForItems(COutlinerDoc& doc, const COutlineItemSet& selected, const COleDateTime& date) const override
    {
        doc.SetStartDateForItems(selected, date, nullptr);
    }
};

// Follows the start date column exactly, with the getter and both setters bound to the due date.
class CDueDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetDueDate(); }
    void SetDate(COutlinerDoc& doc, int item, const COleDateTime& date) const override
    {
        doc.SetItemDueDate(item, date, nullptr);
    }
    void SetDateForItems(COutlinerDoc& doc, const COutlineItemSet& selected, const COleDateTime& date) const override
    {
        doc.SetDueDateForItems(selected, date, nullptr);
    }
};

// Unlike the other two date kinds, this one has three different ways to write: a cell commit goes
// through SetItemCompletedDate, a date for the selection through SetCompletionForItems, and the
// toolbar through SetItemCompletion. Swapping one for another changes what is written besides the
// date.
class CCompletedDateColumn final : public CDateColumn {
public:
    using CDateColumn::CDateColumn;
    const COleDateTime& DateOf(const COutlineItem& item) const override { return item.GetCompletedDate(); }
    void SetDate(COutlinerDoc& doc, int item, const COleDateTime& date) const override
    {
        doc.SetItemCompletedDate(item, date, nullptr);
    }
    // Picked for selected items, the date also marks them completed (or not, for no date), in one step.
    void SetDateForItems(COutlinerDoc& doc, const COutlineItemSet& selected, const COleDateTime& date) const override
    {
        doc.SetCompletionForItems(selected, date, nullptr);
    }
    // The toolbar sets the percent with the date: 100 for a date, 0 for none.
    void SetBarDate(COutlinerDoc& doc, int item, const COleDateTime& date) const override
    {
        doc.SetItemCompletion(item, date, nullptr);
    }
};

// There is no test for the item type here, so notes and other plain items show their creation date
// as well. Its table entry names no cell, so a press just makes the row current.
class CCreatedColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        std::string text;
        FormatItemDate(item.GetCreateDate(), text, "--   ");
        return text;
    }
};

class CDaysUntilDueColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& today) const override
    {
        // Without a due date there is nothing to count to, so the cell stays blank instead of
        // showing a number derived from the zero date.
        if (!HasStatus(item) || item.GetDueDate().IsZero())
            return {};
        return std::to_string(CGridPainter::DaysUntilDue(item.GetDueDate(), today));
    }
};

// Draws a glyph in place of text and has no cell to open. It replaces the base Press completely,
// so the press goes to the view, while the kind's edit rule is still used by DoubleClick through
// CanEdit.
class CStatusColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0)
            return;
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        painter.PaintStatus(surface, item, CentreX(cell), CentreY(painter, cell), painter.ItemTextColour(item));
    }
    // A to-do toggles on the release, a task starts a percent drag.
    void Press(COutlinerView& view, const CGridHit& hit, const CGridPress& /*press*/) const override
    {
        // The selection is cleared on continuation lines too, though the press has no further
        // effect there.
        view.GetDoc().ClearSelection(nullptr);
        if (hit.zone != HitZone::continuation)
            view.PressStatus(hit.item);
    }
    // Only a task toggles between done and not done.
    void DoubleClick(COutlinerView& view, const CGridHit& hit) const override
    {
        COutlinerDoc& doc = view.GetDoc();
        const COutlineItem* item = doc.GetItemOrNull(hit.item);
        // Completion is judged by the percent: a task at 100 becomes not done, and a task at 0 or
        // 40 becomes done.
        if (item != nullptr && item->GetType() == kItemTask && CanEdit(doc, hit.item))
            doc.SetItemCompleted(hit.item, item->GetPercentComplete() != 100, nullptr);
    }
};

// To-dos and tasks both show a percent, but the taskStatus rule in the table lets just tasks open
// the box.
class CPercentColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return HasStatus(item) ? std::to_string(item.GetPercentComplete()) + "%" : std::string();
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& /*item*/, const CGridRect& cell) const override
    {
        view.ShowPercentBox(cell);
        return true;
    }
    void CommitCell(COutlinerView& view, int /*code*/, int item) const override
    {
        QSpinBox* box = view.GetCellEditors().percent;
        // Makes the spin box evaluate text that was typed but not yet taken over. Without it
        // value() could still return the number from before the typing.
        box->interpretText();
        // At most 100, whatever was typed.
        const int percent = std::clamp(box->value(), 0, 100);
        CCellEditors::Park(box);
        const COutlineItem* target = view.GetDoc().GetItemOrNull(item);
        // Compared after clamping, so what counts is the value that would be stored. If it equals
        // the present percent, the document is not called.
        if (target != nullptr && target->GetPercentComplete() != percent)
            view.GetDoc().SetItemPercentComplete(item, percent, nullptr);
    }
};

class CPriorityColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        // Priority 0 stands for no priority and gives a blank cell.
        return item.GetPriority() != 0 ? std::to_string(item.GetPriority()) : std::string();
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& /*item*/, const CGridRect& cell) const override
    {
        view.ShowPriorityList(cell);
        return true;
    }
    // The list wrote each choice as it was made.
    void CommitCell(COutlinerView& view, int /*code*/, int /*item*/) const override
    {
        CCellEditors::Park(view.GetCellEditors().priority);
    }
};

class CCategoryColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& outline, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return outline.GetCategoryName(item.GetCategory());
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& item, const CGridRect& cell) const override
    {
        view.ShowCategoryList(item.GetCategory(), cell);
        return true;
    }
    // The list wrote each choice as it was made.
    void CommitCell(COutlinerView& view, int /*code*/, int /*item*/) const override
    {
        CCellEditors::Park(view.GetCellEditors().category);
    }
};

class CNoteColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        // An item without a note gets no glyph, and a longer row gets its glyph once, on its first
        // line.
        if (cell.lineInRow != 0 || painter.GetOutline().GetItem(cell.item)->GetNote().empty())
            return;
        const bool printing = painter.GetState().metrics.printing;
        surface.DrawGlyph(printing ? Glyph::notePrinted : Glyph::note, CentreX(cell), CentreY(painter, cell));
    }
    // Not while a sheet is open, nor on the row whose popup closed less than a second ago.
    bool PopupText(const COutlinerView& view, const COutlineItem& item, int rowLine, std::string& text) const override
    {
        // The quiet period holds just for the row in noteLine; a note on another row may pop up at
        // once. If a popup is closed at 5000 ms, noteQuietUntil is 6000, so its row stays quiet up
        // to and including 6000 and may show again from 6001.
        if (item.GetNote().empty() || view.modalOpen || (rowLine == view.noteLine && NowMs() <= view.noteQuietUntil))
            return false;
        text = LoadString(ViewStringId::idNotePrefix) + item.GetNote();
        return true;
    }
    void CommitCell(COutlinerView& view, int code, int item) const override
    {
        // The base call hides the popup, and the quiet second is counted from that moment. Without
        // it the popup could come straight back while the mouse still rests on the row.
        CColumnDelegate::CommitCell(view, code, item);
        view.noteQuietUntil = NowMs() + 1000;
    }
};

class CLinkedColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        if (cell.lineInRow != 0 || !item.HasLink())
            return;
        const bool printing = painter.GetState().metrics.printing;
        const int linkKind = GetLinkKind(item.GetLink());
        // The to-do glyph is the starting choice and remains for any link kind other than outline
        // and event. Each of the three has a separate glyph for paper.
        int glyph = printing ? Glyph::todoLinkPrinted : Glyph::todoLink;
        if (linkKind == kLinkOutline)
            glyph = printing ? Glyph::outlineLinkPrinted : Glyph::outlineLink;
        else if (linkKind == kLinkEvent)
            glyph = printing ? Glyph::eventLinkPrinted : Glyph::eventLink;
        surface.DrawGlyph(glyph, CentreX(cell), CentreY(painter, cell));
    }
    bool PopupText(const COutlinerView& /*view*/, const COutlineItem& item, int /*rowLine*/,
                   std::string& text) const override
    {
        if (item.GetLink() == kNoLink)
            return false;
        text = COutlinerView::LinkPopupText(item.GetLink());
        return true;
    }
};

class CItemNumberColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        // Called for each line of the row, without the first-line test of the other kinds;
        // lineInRow is passed on so that the painter can tell the lines apart.
        painter.PaintGutterCell(surface, cell.rect, cell.row, cell.lineInRow, true);
    }
    void Press(COutlinerView& view, const CGridHit& hit, const CGridPress& press) const override
    {
        // Bypasses the base Press, so no selection is cleared and no cell opened here; the view
        // decides from the line and the modifier keys. The modifiers are held in another type in
        // CGridPress and have to be turned back into Qt flags.
        view.PressGutter(hit.item, hit.line, Qt::KeyboardModifiers::fromInt(static_cast<int>(press.modifiers)));
    }
};

// The items' text: the view edits it with its caret.
class COutlineColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        // Passes on every line of the row, since the outline text may run over several of them.
        painter.PaintOutlineCell(surface, cell);
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& /*item*/, const CGridRect& /*cell*/) const override
    {
        // The mode is set first, so that UpdateCaret already runs in caret mode. No editor widget
        // is involved, which is why this kind has no CommitCell of its own.
        view.editMode = EditMode::caret;
        view.UpdateCaret(false);
        return true;
    }
    void Press(COutlinerView& view, const CGridHit& hit, const CGridPress& press) const override
    {
        // Nothing of the base Press applies, as the outline cell is made of several zones. The
        // exact point goes along with the hit for the view to work with.
        view.PressOutline(hit, QPoint(press.x, press.y),
                          Qt::KeyboardModifiers::fromInt(static_cast<int>(press.modifiers)));
    }
    void DoubleClick(COutlinerView& view, const CGridHit& hit) const override
    {
        // The status glyph drawn inside the outline cell behaves like the status column. The hit
        // can be passed on unchanged because that DoubleClick reads just its item, and editability
        // is then judged by the status kind's rule, not by the outline's.
        if (hit.zone == HitZone::status)
            GetColumnDelegate(ColumnKind::status).DoubleClick(view, hit);
        else if (hit.zone == HitZone::text && view.GetSelStart() < 0)
            view.SelectWordAtCaret();
    }
    CellMenu ContextMenu(const CGridHit& hit) const override
    {
        // The menu depends on the zone that was hit, and the menu trait in the table plays no part
        // for this kind. A zone without a case here gets no menu.
        switch (hit.zone) {
        case HitZone::expandBox:
        case HitZone::status: return CellMenu::type;
        case HitZone::priority: return CellMenu::priority;
        case HitZone::gutter:
        case HitZone::firstLine: return CellMenu::items;
        case HitZone::number: return CellMenu::item;
        case HitZone::text:
        case HitZone::continuation: return CellMenu::text;
        default: return CellMenu::none;
        }
    }
};

// Edits the contact through a combo box whose text is compared and written when the cell is
// committed, unlike the priority and category lists, which write a choice as it is made.
class CContactColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return item.GetContact();
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& item, const CGridRect& cell) const override
    {
        view.ShowContactList(item.GetContact(), cell);
        return true;
    }
    void CommitCell(COutlinerView& view, int /*code*/, int item) const override
    {
        QComboBox* list = view.GetCellEditors().contact;
        // Taken before the list is closed and parked, so it is the text as the user left it. It is
        // converted to the encoding of the item's string, because the comparison below is byte by
        // byte.
        const std::string contact = QStringToAnsi(list->currentText());
        list->hidePopup();
        CCellEditors::Park(list);
        const COutlineItem* target = view.GetDoc().GetItemOrNull(item);
        if (target != nullptr && target->GetContact() != contact)
            view.GetDoc().SetItemContact(item, contact, nullptr);
        // Repainted whether or not the contact changed, because the editor had been covering the
        // cell.
        view.RepaintRow(view.GetLayout().FirstLineOfItem(item));
    }
};

// A double click on a keyword column picks keywords for the row, as Insert Keywords does.
void InsertKeywordsOnDoubleClick(COutlinerView& view)
{
    // No row is passed along. These kinds have no cell, so the first click has already made the
    // row current through the base Press, unless it fell on a continuation line.
    view.ExecuteCommand(Cmd::insertKeywords);
}

// Shows the keywords as the item stores them, in one string. CKeywordIconsColumn splits the same
// string at its '|' separators.
class CKeywordsColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        return item.GetKeywords();
    }
    void DoubleClick(COutlinerView& view, const CGridHit& /*hit*/) const override { InsertKeywordsOnDoubleClick(view); }
};

// Paints the category's icon and can name the category in a popup. It has no cell, so the category
// is changed elsewhere, such as in the category column.
class CCategoryIconColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0)
            return;
        const COutline& outline = painter.GetOutline();
        const int iconId = outline.items.GetCategories().GetIcon(outline.GetItem(cell.item)->GetCategory());
        // -1 means that the category has no icon, and the cell is left empty.
        if (iconId == -1)
            return;
        const bool printing = painter.GetState().metrics.printing;
        CGridRect rect = cell.rect;
        if (printing)
            rect.right = std::min(rect.right, rect.left + painter.GetState().metrics.lineHeight);
        painter.DrawDbIcon(surface, iconId, painter.RowBackground(cell.row), rect, printing);
    }
    bool PopupText(const COutlinerView& view, const COutlineItem& item, int /*rowLine*/,
                   std::string& text) const override
    {
        if (!GetAppSettings().GetShowIconTooltips())
            return false;
        const CCategoryList& categories = view.GetDoc().GetOutline().items.GetCategories();
        // A category outside the list falls back to slot 0: with 5 categories, 4 is kept, while 5
        // and -1 both become 0. This relies on the list having a slot 0.
        const int slot = item.GetCategory() >= 0 && item.GetCategory() < categories.GetCount() ? item.GetCategory() : 0;
        text = categories.GetName(slot);
        return true;
    }
};

class CKeywordIconsColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    void DoubleClick(COutlinerView& view, const CGridHit& /*hit*/) const override { InsertKeywordsOnDoubleClick(view); }
    // As many of the item's keyword icons as fit, one line high and square.
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        const CGridPaintState& state = painter.GetState();
        const COutlineItem& item = *painter.GetOutline().GetItem(cell.item);
        const int side = state.metrics.lineHeight;
        // The test of side also protects the division below, where a line height of zero would
        // divide by zero. The keyword list may be null, and then no icons are drawn.
        if (cell.lineInRow != 0 || state.keywords == nullptr || side <= 0 || item.GetKeywords().empty())
            return;
        const CGridRect& rect = cell.rect;
        // Whole icons only: a cell 100 wide with a line height of 16 has room for 6, and the last
        // 4 pixels stay empty. A cell narrower than one line height has room for none.
        const int room = rect.Width() / side;
        int used = 0;
        const CKeywordSet keywords(item.GetKeywords(), '|');
        for (const std::string& keyword : keywords) {
            // Counts icons drawn, not keywords looked at, so keywords without an icon do not use
            // up the room.
            if (used >= room)
                break;
            const int k = state.keywords->FindKeyword(keyword);
            // A keyword that is not in the list, or is there without an icon, is passed over and
            // leaves no gap.
            if (k < 0 || state.keywords->GetKeyword(k).icon == -1)
                continue;
            // Places run from the left edge without spacing. With a left edge of 200 and a side of
            // 16, the second icon, where used is 1, covers 216 to 232.
            const CGridRect square{rect.left + used * side, rect.top, rect.left + (used + 1) * side, rect.top + side};
            if (painter.DrawDbIcon(surface, state.keywords->GetKeyword(k).icon, painter.RowBackground(cell.row), square,
                                   false) > 0)
                ++used;
        }
    }
    bool PopupText(const COutlinerView& /*view*/, const COutlineItem& item, int /*rowLine*/,
                   std::string& text) const override
    {
        // The popup gives the full keyword string, including keywords that have no icon or did not
        // fit in the cell.
        if (!GetAppSettings().GetShowIconTooltips() || item.GetKeywords().empty())
            return false;
        text = item.GetKeywords();
        return true;
    }
};

// The value of the custom box in hundredths, rounded half away from zero.
std::int32_t ToHundredths(double value)
{
    // The cast cuts toward zero, so the half has to be added in the direction of the sign: 0.125
    // becomes 12.5, then 13.0, then 13, and -0.125 becomes -13. Adding 0.5 to the negative value
    // would give -12. The scaled value must fit 32 bits, which limits the input to about 21.4
    // million either way.
    const double scaled = value * 100.0;
    return static_cast<std::int32_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

// Keeps its value as whole hundredths in the item and turns it into a decimal number just for
// showing and editing. It paints its own cells because the text colour depends on whether the
// value is rolled up.
class CCustomColumn final : public CColumnDelegate {
public:
    using CColumnDelegate::CColumnDelegate;
    // The outline names its custom column itself; without a label it is named by its kind, so that no
    // header, list row or field label is left blank.
    std::string Caption(const COutline& outline) const override
    {
        return outline.customLabel.empty() ? CColumnDelegate::Caption(outline) : outline.customLabel;
    }
    std::string CellText(const COutline& /*outline*/, const COutlineItem& item,
                         const COleDateTime& /*today*/) const override
    {
        char buffer[64];
        // The %g form drops trailing zeros: 1250 shows as 12.5, 1200 as 12 and 5 as 0.05. Ten
        // digits are enough for the largest 32-bit value, 21474836.47, so no digit is lost and no
        // exponent appears.
        std::snprintf(buffer, sizeof buffer, "%.10g", item.GetCustom1() / 100.0);
        return buffer;
    }
    // A rolled-up value (a parent while the custom roll-up is on) has its own colour.
    void PaintCell(const CGridPainter& painter, IPaintSurface& surface, const CCellToPaint& cell) const override
    {
        if (cell.lineInRow != 0 || painter.IsCellOpen(cellCode, cell.item))
            return;
        const COutline& outline = painter.GetOutline();
        const COutlineItem& item = *outline.GetItem(cell.item);
        // Both conditions are needed for a rolled-up value: an item without children keeps its own
        // colour even while the roll-up is on, and so does a parent while it is off.
        const bool ownValue = !(outline.rollupCustom && outline.items.HasChildren(cell.item));
        painter.DrawTextCell(surface, cell.rect, CellText(outline, item, painter.GetState().today),
                             ownValue ? painter.ItemTextColour(item) : painter.GetColours().custom, true);
    }
    bool OpenCell(COutlinerView& view, const COutlineItem& /*item*/, const CGridRect& cell) const override
    {
        view.ShowCustomBox(cell);
        return true;
    }
    void CommitCell(COutlinerView& view, int /*code*/, int item) const override
    {
        QDoubleSpinBox* box = view.GetCellEditors().custom;
        // As with the percent box, typed text has to be evaluated before value() is read.
        box->interpretText();
        const std::int32_t value = ToHundredths(box->value());
        CCellEditors::Park(box);
        const COutlineItem* target = view.GetDoc().GetItemOrNull(item);
        // The comparison is made in hundredths, not on the box's double, so floating-point noise
        // does not count as a change: 12.5 in the box gives 1250 and matches a stored 1250.
        if (target != nullptr && target->GetCustom1() != value)
            view.GetDoc().SetItemCustom1(item, value, nullptr);
    }
};

// ---- the table ----

const CStartDateColumn kStartDate(ColumnKind::startDate,
                                  {.captionId = ViewStringId::idStartCaption,
                                   .minWidth = 70,
                                   .detailsPage = 1,
                                   .filterPage = 2,
                                   .editRule = EditRule::dates,
                                   .cellCode = EditMode::startDateCell,
                                   .calendarCode = EditMode::startCalendar,
                                   .pressMakesCurrent = true,
                                   .menu = CellMenu::dates},
                                  {MenuCmd::startDates, 8, "startDateMenu"});
// The cell and calendar codes must differ from those of the other kinds. FindColumnDelegateOfCode
// returns the first match, so a code used twice would send the commit to the wrong column.
const CDueDateColumn kDueDate(ColumnKind::dueDate,
                              {.captionId = ViewStringId::idDueCaption,
                               .minWidth = 70,
                               .detailsPage = 1,
                               .filterPage = 2,
                               .editRule = EditRule::dates,
                               .cellCode = EditMode::dueDateCell,
                               .calendarCode = EditMode::dueCalendar,
                               .pressMakesCurrent = true,
                               .menu = CellMenu::dates},
                              {MenuCmd::dueDates, 8, "dueDateMenu"});
// Shares its details page, filter page, edit rule and menu with the start and due dates, but has
// its own codes and its own date menu.
const CCompletedDateColumn kCompletedDate(ColumnKind::completedDate,
                                          {.captionId = ViewStringId::idCompletedCaption,
                                           .minWidth = 70,
                                           .detailsPage = 1,
                                           .filterPage = 2,
                                           .editRule = EditRule::dates,
                                           .cellCode = EditMode::completedDateCell,
                                           .calendarCode = EditMode::completedCalendar,
                                           .pressMakesCurrent = true,
                                           .menu = CellMenu::dates},
                                          {MenuCmd::completedDates, 5, "completedDateMenu"});
// No cell code is given, as nothing opens in this column; the edit rule is there for the double
// click.
const CStatusColumn kStatus(ColumnKind::status, {.captionId = ViewStringId::idStatusCaption,
                                                 .minWidth = 30,
                                                 .headerImage = 3,
                                                 .paperCaption = PaperCaption::none,
                                                 .editRule = EditRule::status,
                                                 .menu = CellMenu::type});
// Owns two codes: the box is a cell, while the drag is found by HasCode but does not count as a
// cell in IsCellCode.
const CPercentColumn kPercent(ColumnKind::percent, {.captionId = ViewStringId::idPercentCaption,
                                                    .minWidth = 48,
                                                    .paperCaption = PaperCaption::left,
                                                    .editRule = EditRule::taskStatus,
                                                    .cellCode = EditMode::percentBox,
                                                    .dragCode = EditMode::percentDrag});
const CPriorityColumn kPriority(ColumnKind::priority, {.captionId = ViewStringId::idPriorityCaption,
                                                       .minWidth = 32,
                                                       .headerImage = 1,
                                                       .paperCaption = PaperCaption::centred,
                                                       .paperText = "!",
                                                       .editRule = EditRule::always,
                                                       .cellCode = EditMode::priorityList,
                                                       .pressClearsSelection = true,
                                                       .menu = CellMenu::priority});
// With both press flags set, a press clears the selection first and then, if the cell can be
// edited, makes the row current before the list opens.
const CCategoryColumn kCategory(ColumnKind::category, {.captionId = ViewStringId::idCategoryCaption,
                                                       .minWidth = 50,
                                                       .paperCaption = PaperCaption::left,
                                                       .filterPage = 3,
                                                       .textRight = false,
                                                       .editRule = EditRule::always,
                                                       .cellCode = EditMode::categoryList,
                                                       .pressClearsSelection = true,
                                                       .pressMakesCurrent = true,
                                                       .menu = CellMenu::category});
// The popup code is what lets the base CommitCell hide the popup when the note column's own
// CommitCell calls it.
const CNoteColumn kNote(ColumnKind::note, {.captionId = ViewStringId::idNoteCaption,
                                           .minWidth = 26,
                                           .headerImage = 0,
                                           .paperCaption = PaperCaption::none,
                                           .detailsPage = 4,
                                           .popupCode = EditMode::notePopup});
// Has no cell, so a press makes the row current and a double click opens the details sheet on page
// 2.
const CLinkedColumn kLinked(ColumnKind::linked, {.captionId = ViewStringId::idLinkedCaption,
                                                 .minWidth = 26,
                                                 .headerImage = 2,
                                                 .paperCaption = PaperCaption::none,
                                                 .detailsPage = 2,
                                                 .popupCode = EditMode::linkPopup,
                                                 .menu = CellMenu::link});
const CItemNumberColumn kItemNumber(ColumnKind::itemNumber, {.captionId = ViewStringId::idItemCaption,
                                                             .minWidth = 40,
                                                             .paperCaption = PaperCaption::left,
                                                             .menu = CellMenu::items});
// Has no header image, so keepsMinWidth is what holds the column at 99 or more in ShownWidth. The
// missing cell code does not matter, because this kind replaces the base Press that tests it.
const COutlineColumn kOutline(ColumnKind::outline, {.captionId = ViewStringId::idOutlineCaption,
                                                    .minWidth = 99,
                                                    .keepsMinWidth = true,
                                                    .paperCaption = PaperCaption::none,
                                                    .editRule = EditRule::always});
const CCreatedColumn kCreated(ColumnKind::created, {.captionId = ViewStringId::idCreatedCaption,
                                                    .minWidth = 70,
                                                    .detailsPage = 1,
                                                    .filterPage = 2});
// A derived value with no cell of its own. The double click leads to the same details page as the
// date columns, where the due date it is counted from belongs.
const CDaysUntilDueColumn kDaysUntilDue(ColumnKind::daysUntilDue, {.captionId = ViewStringId::idDaysUntilDueCaption,
                                                                   .minWidth = 40,
                                                                   .detailsPage = 1,
                                                                   .filterPage = 2});
const CContactColumn kContact(ColumnKind::contact, {.captionId = ViewStringId::idContactCaption,
                                                    .minWidth = 90,
                                                    .paperCaption = PaperCaption::left,
                                                    .detailsPage = 2,
                                                    .filterPage = 2,
                                                    .textRight = false,
                                                    .editRule = EditRule::always,
                                                    .cellCode = EditMode::contactList,
                                                    .pressClearsSelection = true,
                                                    .pressMakesCurrent = true,
                                                    .menu = CellMenu::contact});
// Names no details page and needs none, as its DoubleClick runs the keywords command instead.
const CKeywordsColumn kKeywords(ColumnKind::keywords, {.captionId = ViewStringId::idKeywordsCaption,
                                                       .minWidth = 90,
                                                       .paperCaption = PaperCaption::left,
                                                       .filterPage = 4,
                                                       .textRight = false,
                                                       .menu = CellMenu::keywords});
// Page 0 is a real details page: the base DoubleClick gives up only on a negative number.
const CCategoryIconColumn kCategoryIcon(ColumnKind::categoryIcon, {.captionId = ViewStringId::idCategoryIconCaption,
                                                                   .minWidth = 32,
                                                                   .paperCaption = PaperCaption::none,
                                                                   .detailsPage = 0,
                                                                   .filterPage = 3,
                                                                   .popupCode = EditMode::categoryPopup,
                                                                   .menu = CellMenu::category});
const CKeywordIconsColumn kKeywordIcons(ColumnKind::keywordIcons, {.captionId = ViewStringId::idKeywordIconsCaption,
                                                                   .minWidth = 60,
                                                                   .paperCaption = PaperCaption::none,
                                                                   .filterPage = 4,
                                                                   .popupCode = EditMode::keywordsPopup,
                                                                   .menu = CellMenu::keywords});
// Names neither press flag, so Press leaves the selection alone until CanEdit has agreed that the
// cell may open.
const CCustomColumn kCustom(ColumnKind::custom, {.captionId = ViewStringId::idCustomCaption,
                                                 .minWidth = 80,
                                                 .editRule = EditRule::custom,
                                                 .cellCode = EditMode::customBox,
                                                 .menu = CellMenu::item});

// No column: a point right of every column.
const CColumnDelegate kNoColumn(-1, {});

// In the order of the kinds' numbers, one for every kind.
const auto kDelegates = std::to_array<const CColumnDelegate*>({
    &kStartDate,    &kDueDate, &kCompletedDate, &kStatus,       &kPercent,      &kPriority,
    &kCategory,     &kNote,    &kLinked,        &kItemNumber,   &kOutline,      &kCreated,
    &kDaysUntilDue, &kContact, &kKeywords,      &kCategoryIcon, &kKeywordIcons, &kCustom,
});
// Checks the number of entries, not their order. A new kind has to be inserted at the index equal
// to its number, since a misplaced entry would compile and answer for another column.
static_assert(std::tuple_size_v<decltype(kDelegates)> == ColumnKind::count, "every column kind needs its delegate");

}  // namespace

// Gives callers a usable delegate for any number, so they need no null test. The table has 18
// entries, so -1 and 18 both give kNoColumn, and the range is checked before the cast to an
// unsigned index.
const CColumnDelegate& GetColumnDelegate(int kind)
{
    if (kind < 0 || kind >= ColumnKind::count)
        return kNoColumn;
    return *kDelegates[static_cast<std::size_t>(kind)];
}

// Finds the kind that owns an edit-mode code, by a plain search in table order. Null means that no
// column owns it, as with a negative code, so callers must test the result. The delegate returned
// is one of the constants above and is not the caller's to delete.
const CColumnDelegate* FindColumnDelegateOfCode(int code)
{
    for (const CColumnDelegate* delegate : kDelegates)
        if (delegate->HasCode(code))
            return delegate;
    return nullptr;
}

// True for the in-place editors and the calendars. A popup or drag code has an owner as well, so
// the code is compared with the owner's two cell fields again: percentBox passes by its cellCode
// and startCalendar by its calendarCode.
bool IsCellCode(int code)
{
    const CColumnDelegate* owner = FindColumnDelegateOfCode(code);
    return owner != nullptr && (code == owner->cellCode || code == owner->calendarCode);
}

// The counterpart for hover popups: finding an owner is not enough, the code must be that owner's
// popupCode, as notePopup is for the note column.
bool IsPopupCode(int code)
{
    const CColumnDelegate* owner = FindColumnDelegateOfCode(code);
    return owner != nullptr && code == owner->popupCode;
}
