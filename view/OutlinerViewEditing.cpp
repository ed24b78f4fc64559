// Caret editing in the grid: the caret the view draws in the current item's text, the keys that move it
// or change the text, typing, word deletion, new items with Enter and Shift+Enter, and Insert File Link.
// The caret offset lives in the document (a byte offset of the current item's text); the view keeps it on
// character boundaries and sends every change through the document's setters.

#include "CommandIds.h"
#include "OutlinerView.h"

#include "AppSettings.h"
#include "CommandKeys.h"
#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "StringTable.h"
#include "TextLimitNotice.h"
#include "TextOffsets.h"
#include "ViewStringIds.h"
#include "WordBreaks.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

using namespace ViewStringId;

// One key binding. keyPressEvent compares the key and the exact modifier set, and passes the
// command on to OnCommand, which may refuse it.
struct KeyCommand {
    int key;
    Qt::KeyboardModifiers modifiers;
    unsigned command;
};

// An entry takes a key press only if OnCommand returns true, so a refused command leaves the key
// to the accelerators and then to typing. The main Enter key is Key_Return. The keypad's is
// Key_Enter, which arrives with KeypadModifier, so its entries must spell that flag out to match.
const KeyCommand kKeyCommands[] = {
    {Qt::Key_Right, Qt::NoModifier, Cmd::charRight},
    {Qt::Key_Left, Qt::NoModifier, Cmd::charLeft},
    {Qt::Key_Home, Qt::NoModifier, Cmd::lineHome},
    {Qt::Key_End, Qt::NoModifier, Cmd::lineEnd},
    {Qt::Key_Right, Qt::ControlModifier, Cmd::wordRight},
    {Qt::Key_Left, Qt::ControlModifier, Cmd::wordLeft},
    {Qt::Key_Down, Qt::NoModifier, Cmd::lineDown},
    {Qt::Key_Up, Qt::NoModifier, Cmd::lineUp},
    {Qt::Key_Home, Qt::ControlModifier, Cmd::outlineHome},
    {Qt::Key_End, Qt::ControlModifier, Cmd::outlineEnd},
    {Qt::Key_Right, Qt::ShiftModifier, Cmd::selectCharRight},
    {Qt::Key_Left, Qt::ShiftModifier, Cmd::selectCharLeft},
    {Qt::Key_End, Qt::ShiftModifier, Cmd::selectLineEnd},
    {Qt::Key_Home, Qt::ShiftModifier, Cmd::selectLineHome},
    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, Cmd::selectWordRight},
    {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, Cmd::selectWordLeft},
    {Qt::Key_Down, Qt::ShiftModifier, Cmd::selectLineDown},
    {Qt::Key_Up, Qt::ShiftModifier, Cmd::selectLineUp},
    {Qt::Key_Backspace, Qt::NoModifier, Cmd::backspace},
    {Qt::Key_Backspace, Qt::ShiftModifier, Cmd::backspace},
    {Qt::Key_Delete, Qt::NoModifier, Cmd::deleteChar},
    {Qt::Key_Backspace, Qt::ControlModifier, Cmd::deleteWordBack},
    {Qt::Key_Delete, Qt::ControlModifier, Cmd::deleteWordForward},
    {Qt::Key_Return, Qt::NoModifier, Cmd::newItem},
    {Qt::Key_Enter, Qt::KeypadModifier, Cmd::newItem},
    {Qt::Key_Return, Qt::ShiftModifier, Cmd::newChildItem},
    {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, Cmd::newChildItem},
    {Qt::Key_PageDown, Qt::NoModifier, Cmd::pageDown},
    {Qt::Key_PageUp, Qt::NoModifier, Cmd::pageUp},
    {Qt::Key_Right, Qt::AltModifier, Cmd::nextCell},
    {Qt::Key_Left, Qt::AltModifier, Cmd::previousCell},
    {Qt::Key_F9, Qt::NoModifier, Cmd::insertFileLink},
    {Qt::Key_A, Qt::ControlModifier, Cmd::editSelectAll},
    {Qt::Key_Z, Qt::ControlModifier, Cmd::editUndo},
};

}  // namespace

// A path as the text of a "file:" link: every byte that would end a link or start an escape is escaped,
// and a final full stop too (a link never ends in one).
std::string FileLinkFromPath(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string link = "file://";
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The cast to unsigned matters: where char is signed, a byte of 0x80 or more would be
        // negative, and c >> 4 would then index before the start of hex.
        const auto c = static_cast<unsigned char>(path[i]);
        // The percent sign is escaped whatever IsLinkChar says of it, since a bare one would read
        // as the start of an escape. A full stop is escaped only as the last byte: "a.b." ends in
        // "%2E" but keeps its first stop if IsLinkChar accepts it.
        const bool escape = c == '%' || !IsLinkChar(c) || (c == '.' && i + 1 == path.size());
        if (escape) {
            link += '%';
            // High half first, then low: '%' is 0x25 and becomes "%25", while '.' is 0x2E and
            // becomes "%2E".
            link += hex[c >> 4];
            link += hex[c & 0xF];
        } else {
            link += static_cast<char>(c);
        }
    }
    return link;
}

namespace {

// The dialog filter of the string table ("Name (*.*)|*.*||") in Qt's form.
QString QtFileFilter(const std::string& filter)
{
    // Names and patterns alternate between the bars, and the closing "||" leaves empty parts that
    // must go. "Name (*.*)|*.*||" gives two parts and ends as "Name (*)".
    QStringList parts = AnsiToQString(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // The step of two walks name and pattern pairs. The test on i + 1 drops a last name that has
    // no pattern.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype paren = name.indexOf('(');
        // The pattern shown in the name is cut off, because Qt reads the patterns from the
        // parentheses and one pair is added again below. A name that begins with a parenthesis is
        // kept whole, as cutting it would leave nothing.
        if (paren > 0)
            name = name.left(paren).trimmed();
        QString pattern = parts[i + 1];
        // Qt separates patterns by blanks, not semicolons, so "*.txt;*.doc" becomes "*.txt *.doc".
        // A plain "*" also takes names that have no dot.
        pattern.replace("*.*", "*").replace(';', ' ');
        filters << QString("%1 (%2)").arg(name, pattern);
    }
    return filters.join(";;");
}

bool IsPrintableText(const QString& text)
{
    // Keys such as Tab, Return and Escape can carry a control character as their text. One such
    // character makes the whole text unprintable, so keyPressEvent does not insert it.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

}  // namespace

// ---- the caret ----

int COutlinerView::SnapToCharBoundary(int item, int offset) const
{
    // A missing item gives 0 and a negative offset counts as 0, so callers may pass a cursor that
    // was never set. The leading :: is needed to reach the free function, which this method's own
    // name hides.
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it == nullptr)
        return 0;
    return static_cast<int>(::SnapToCharBoundary(it->GetText(), static_cast<std::size_t>(std::max(offset, 0))));
}

void COutlinerView::MeasureCaretRow()
{
    // Only the line that holds the caret: a long text is not measured again for each keystroke.
    const int item = CurrentItemIndex();
    // The cache is marked as belonging to this item before the row is looked up. If the item is
    // not laid out, extents therefore stay empty instead of keeping the widths of another line.
    caretRow = item;
    extentsStale = false;
    extents.clear();
    extentsLine = {};
    const LayoutRow* row = layout.RowOfItem(item);
    if (row == nullptr || row->lines.empty())
        return;
    const std::string& text = doc.GetItem(item)->GetText();
    const int offset = SnapToCharBoundary(item, doc.GetOutline().cursor);
    const LayoutLine& line = row->lines[static_cast<std::size_t>(COutlineLayout::LineInRow(*row, static_cast<std::uint32_t>(offset)))];
    // Start and length are held to the text, since substr throws when its start lies past the end.
    // A line of 10 bytes at offset 20 in a text of 25 is measured as 5 bytes.
    const std::size_t start = std::min<std::size_t>(line.start, text.size());
    const std::size_t length = std::min<std::size_t>(line.length, text.size() - start);
    measurer.MeasureExtents(std::string_view(text).substr(start, length), extents);
    // The clamped values are stored, not the layout's own. A line that had to be cut short will
    // thus not match in MeasureCaretLineIfNeeded and is measured again next time.
    extentsLine = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)};
}

void COutlinerView::MeasureCaretLineIfNeeded(bool remeasure)
{
    // The measured widths stay valid while the item, the start of the caret's line and its length
    // are the same and nothing marked them stale. Moving from offset 3 to 4 inside one line costs
    // no measuring, while crossing to the next line does.
    const int item = CurrentItemIndex();
    if (!remeasure && !extentsStale && caretRow == item) {
        // The caret may have moved to another line of the row.
        const LayoutRow* row = layout.RowOfItem(item);
        if (row == nullptr || row->lines.empty())
            return;
        const auto offset = static_cast<std::uint32_t>(SnapToCharBoundary(item, doc.GetOutline().cursor));
        const LayoutLine& line = row->lines[static_cast<std::size_t>(COutlineLayout::LineInRow(*row, offset))];
        if (line.start == extentsLine.start && line.length == extentsLine.length)
            return;
    }
    MeasureCaretRow();
}

// Where the caret stands in layout coordinates (x from the left of the grid, y the top of its line); false
// when the current item is not laid out. extents hold the caret's line, from its start.
static bool CaretLayoutPosition(const COutlinerView& view, const std::vector<int>& extents, int& x, std::int64_t& y)
{
    const COutlinerDoc& doc = view.GetDoc();
    const int item = doc.GetCurrentItem() != nullptr ? doc.GetOutline().currentItem : -1;
    const LayoutRow* row = view.GetLayout().RowOfItem(item);
    if (row == nullptr || row->lines.empty())
        return false;
    const int offset = view.SnapToCharBoundary(item, doc.GetOutline().cursor);
    const int k = COutlineLayout::LineInRow(*row, static_cast<std::uint32_t>(offset));
    const LayoutLine& line = row->lines[static_cast<std::size_t>(k)];
    // A caret beyond the line's last byte is drawn at the line's end, so the index into extents
    // cannot run past the line.
    const int end = std::min<int>(offset, static_cast<int>(line.start + line.length));
    int inLine = 0;
    // Entry i of extents is the width up to and including byte i of the line, hence the minus one.
    // With a line starting at 2 and the caret at 5, the entry read is 2, the width of three bytes.
    // At the line's start there is no entry to read and the caret stands at 0.
    if (end > static_cast<int>(line.start) && static_cast<std::size_t>(end) - line.start <= extents.size())
        inLine = extents[static_cast<std::size_t>(end) - line.start - 1];
    const int column = view.GetColumns().FindKind(ColumnKind::outline);
    const int left = column >= 0 ? view.GetColumns()[static_cast<std::size_t>(column)].left : 0;
    // The text's left edge depends on the item's place in the outline column, so it comes from the
    // same piece computation for a line of any row. Without an outline column the left edge is
    // taken as 0.
    const COutlinePieces pieces = ComputeOutlinePieces(doc.GetOutline(), *doc.GetItem(item), row, left,
                                                       {view.GetLineHeight(), view.GetAvgCharWidth(), false});
    x = pieces.TextLeft() + inLine;
    y = view.GetLayout().LineTop(view.GetLayout().FirstLineOfItem(item) + k);
    return true;
}

void COutlinerView::UpdateCaret(bool remeasure)
{
    // The old rectangle is kept so that it can be erased. caretRect is emptied first, and every
    // case in which the caret is not to be shown simply leaves it empty.
    const QRect old = caretRect;
    caretRect = QRect();
    const int item = CurrentItemIndex();
    // Layout and document must agree on the item count before the row is used, otherwise an index
    // could point to the wrong row. The caret also shows during a text drag, but not in the other
    // edit modes.
    const bool shown = active && !modalOpen && layout.MatchesItemCount(doc.GetItemCount()) &&
                       layout.FirstLineOfItem(item) >= 0 &&
                       (editMode == EditMode::caret || editMode == EditMode::textDrag);
    if (shown) {
        MeasureCaretLineIfNeeded(remeasure);
        int x = 0;
        std::int64_t y = 0;
        if (CaretLayoutPosition(*this, extents, x, y))
            caretRect = QRect(x - ScrollX(), ClientY(y), 1, lineHeight);
    }
    // An unchanged rectangle leaves the blink phase alone. A changed one turns the caret on at
    // once, so that it is not invisible just after a move. The old place is repainted one pixel
    // wider on each side.
    if (caretRect != old) {
        if (!old.isEmpty())
            viewport()->update(old.adjusted(-1, 0, 1, 0));
        caretOn = true;
        InvalidateCaret();
    }
    // The timer runs only while there is a caret to draw. A running timer is not started again, so
    // calls that change nothing do not hold up the blinking.
    if (caretRect.isEmpty())
        caretBlink.stop();
    else if (!caretBlink.isActive())
        caretBlink.start();
}

void COutlinerView::EnsureCaretVisible()
{
    // Without a row for the item, or with a layout that does not match the document, there is no
    // position to scroll to.
    const int item = CurrentItemIndex();
    if (!layout.MatchesItemCount(doc.GetItemCount()) || !layout.IsLaidOut(item))
        return;
    // CaretLayoutPosition below reads extents, so they must hold the caret's present line by then.
    MeasureCaretLineIfNeeded(false);
    const int offset = CaretOffset();
    const int visibleHeight = viewport()->height();
    const std::int64_t scrollY = ScrollY();
    int line = layout.LineOfOffset(item, static_cast<std::uint32_t>(offset));
    if (layout.LineTop(line) < scrollY || layout.LineTop(line + 1) > scrollY + visibleHeight) {
        // Scrolling to it: the rows it comes among are wrapped first, so that it lands where it would
        // among rows of their real heights.
        layout.MeasureNear(item, visibleHeight, visibleHeight);
        // Measuring may have changed the number of lines in the rows above, so the line number
        // found before it can no longer be used.
        line = layout.LineOfOffset(item, static_cast<std::uint32_t>(offset));
    }
    // The scroll is the least that brings the line in. With scrollY 100, a window 200 high and a
    // line from 290 to 310, dy is 10. The top is tested first, so a line that sticks out at both
    // ends is aligned by its top.
    const std::int64_t top = layout.LineTop(line);
    const std::int64_t bottom = layout.LineTop(line + 1);
    std::int64_t dy = 0;
    if (top < scrollY)
        dy = top - scrollY;
    else if (bottom > scrollY + visibleHeight)
        dy = bottom - scrollY - visibleHeight;
    int x = 0;
    std::int64_t y = 0;
    int dx = 0;
    if (CaretLayoutPosition(*this, extents, x, y)) {
        const int clientX = x - ScrollX();
        const int width = viewport()->width();
        // Ten pixels are left beside the caret. At client x 305 in a window 300 wide, dx is 15 and
        // the caret ends at 290. On the left, x -5 gives dx -15 and ends at 10, but offset 0 goes
        // all the way back to the left edge.
        if (clientX >= width)
            dx = clientX - width + 10;
        else if (clientX < 0)
            dx = offset == 0 ? -ScrollX() : clientX - 10;
    }
    if (dx != 0 || dy != 0)
        OnScrollBy(dx, dy);
}

void COutlinerView::SetCaret(int offset)
{
    // The offset is passed on as it is. The callers here either snap it first or reach it by whole
    // character steps.
    doc.SetCaret(offset, nullptr);
}

void COutlinerView::SetCurrentItem(int index, int offset)
{
    if (doc.GetItemOrNull(index) == nullptr)
        return;
    // The text selection's offsets belong to selItem. They would mean nothing in another item's
    // text, so going to another item drops them, while a move inside the same item keeps them.
    if (index != selItem)
        selStart = selEnd = -1;
    doc.SetCurrentItem(index, offset, nullptr);
}

void COutlinerView::SetCurrentItemAtLine(int line, int offset)
{
    // With no rows the upper bound of the clamp below would be -1, under its lower bound of 0,
    // which std::clamp does not allow.
    if (layout.rows.empty())
        return;
    // Never past the last row.
    line = std::clamp(line, 0, static_cast<int>(layout.lineCount) - 1);
    SetCurrentItem(layout.ItemAtLine(line), offset);
}

void COutlinerView::SetCurrentItemAtLineEnd(int line)
{
    if (layout.rows.empty())
        return;
    // The line only picks the item. The caret goes to the end of the item's whole text, whichever
    // of its lines was given.
    const int item = layout.ItemAtLine(std::clamp(line, 0, static_cast<int>(layout.lineCount) - 1));
    const COutlineItem* it = doc.GetItemOrNull(item);
    if (it != nullptr)
        SetCurrentItem(item, static_cast<int>(std::min<std::size_t>(it->GetText().size(), INT_MAX)));
}

void COutlinerView::SetCurrentItemById(std::uint32_t id, int offset)
{
    // An item that has no line, such as one hidden in a collapsed branch, gives a negative number,
    // and the first line is used in its place.
    const int line = layout.FirstLineOfItem(doc.GetOutline().items.FindIndexById(id));
    SetCurrentItemAtLine(line < 0 ? 0 : line, offset);
}

// ---- keys ----

void COutlinerView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    // The order of the steps decides who gets a key: this table, then the accelerators, then typed
    // text. Ctrl+Z with nothing to undo, for example, is refused by OnCommand and goes on to
    // RunAcceleratorKey.
    for (const KeyCommand& entry : kKeyCommands) {
        if (entry.key != event->key())
            continue;
        // The keypad flag matters only for the keypad's Enter.
        const Qt::KeyboardModifiers wanted = entry.modifiers;
        // Without the mask, arrow keys that arrive with the keypad flag would not match entries
        // that ask for no modifier.
        const Qt::KeyboardModifiers have = event->key() == Qt::Key_Enter ? modifiers : modifiers & ~Qt::KeypadModifier;
        if (wanted == have && OnCommand(entry.command)) {
            event->accept();
            return;
        }
    }
    if (RunAcceleratorKey(event)) {
        event->accept();
        return;
    }
    if (!IsCommandKey(*event) && IsPrintableText(event->text())) {
        OnChar(QStringToAnsi(event->text()));
        event->accept();
        return;
    }
    // Escape is accepted though nothing is done with it, since Qt hands an ignored key event on to
    // the parent widget.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    event->ignore();
}

void COutlinerView::inputMethodEvent(QInputMethodEvent* event)
{
    // Text composed by an input method arrives whole when it is committed.
    if (!event->commitString().isEmpty())
        OnChar(QStringToAnsi(event->commitString()));
    event->accept();
}

bool COutlinerView::OnCommand(unsigned id)
{
    // Returns true when the command was taken, even if it changed nothing, such as Backspace at
    // the start of a text with content. False lets the caller try something else with the key. The
    // commands below rely on a current item and a matching layout, so both are checked here once.
    if (CurrentItemIndex() < 0 || !layout.MatchesItemCount(doc.GetItemCount()))
        return false;
    // Undo is the one command that is also taken outside caret mode. It therefore calls CommitCell
    // before it undoes.
    if (editMode != EditMode::caret && id != Cmd::editUndo)
        return false;
    switch (id) {
    case Cmd::charRight:
    case Cmd::charLeft:
    case Cmd::lineHome:
    case Cmd::lineEnd:
    case Cmd::wordRight:
    case Cmd::wordLeft:
    case Cmd::lineDown:
    case Cmd::lineUp:
    case Cmd::outlineHome:
    case Cmd::outlineEnd:
        DeselectAll();
        DoMove(id);
        return true;
    case Cmd::selectCharRight:
    case Cmd::selectCharLeft:
    case Cmd::selectLineEnd:
    case Cmd::selectLineHome:
    case Cmd::selectWordRight:
    case Cmd::selectWordLeft:
        // No DeselectAll here, unlike the plain moves: MoveAndMaybeSelect needs the old selection
        // bounds to extend them.
        MoveAndMaybeSelect(id);
        return true;
    case Cmd::selectLineDown:
        ShiftLineSelect(true);
        return true;
    case Cmd::selectLineUp:
        ShiftLineSelect(false);
        return true;
    case Cmd::backspace: {
        if (selStart >= 0) {
            DeleteSelectionText();
            return true;
        }
        const int item = CurrentItemIndex();
        const std::string& text = CurrentText();
        const int caret = CaretOffset();
        if (caret > 0) {
            const std::size_t c = static_cast<std::size_t>(caret);
            // A line break is removed whole, so that no lone CR is left behind. In "ab\r\n" with
            // the caret at 4, from is 2 and two bytes go. Testing c >= 2 keeps the look back
            // inside the text.
            const std::size_t from = c >= 2 && text[c - 1] == '\n' && text[c - 2] == '\r' ? c - 2 : PrevCharOffset(text, c);
            doc.DeleteItemText(item, static_cast<int>(from), static_cast<int>(c - from), nullptr);
        } else if (text.empty() && !doc.GetOutline().items.HasChildren(item)) {
            // Backspace removes an empty item only if it has no children. The second argument
            // makes the caret step left first, so it lands at the end of the item above.
            DeleteCurrentItem(false, true);
        }
        return true;
    }
    case Cmd::deleteChar: {
        // The order matters: selected items come before selected text, and that before the
        // character at the caret. An item is deleted here only when its own text is empty.
        if (!doc.GetSelection().empty()) {
            // The set is copied because the selection is dropped before the branches are deleted.
            const COutlineItemSet selected = doc.GetSelection();
            DeselectAll();
            doc.DeleteSelectedBranches(selected, nullptr);
            return true;
        }
        if (selStart >= 0) {
            DeleteSelectionText();
            return true;
        }
        const int item = CurrentItemIndex();
        const std::string& text = CurrentText();
        const std::size_t c = static_cast<std::size_t>(CaretOffset());
        if (c < text.size()) {
            // A line break goes as a whole: CR and LF together.
            const std::size_t to = text[c] == '\r' && c + 1 < text.size() && text[c + 1] == '\n' ? c + 2 : NextCharOffset(text, c);
            doc.DeleteItemText(item, static_cast<int>(c), static_cast<int>(to - c), nullptr);
        } else if (text.empty()) {
            DeleteCurrentItem(false, true);
        }
        return true;
    }
    case Cmd::deleteWordBack: {
        DeselectAll();
        const std::string& text = CurrentText();
        const std::size_t c = static_cast<std::size_t>(CaretOffset());
        if (c == 0)
            return true;
        // One blank before the caret is passed over, then the bytes back to the next blank. In
        // "one two " with the caret at 8, p goes to 7 and then to 4, which leaves "one ". After
        // two blanks only one of them goes. Only the space character ends a word here, so a line
        // break counts as part of it.
        std::size_t p = text[c - 1] == ' ' ? c - 1 : c;
        while (p > 0 && text[p - 1] != ' ')
            p = PrevCharOffset(text, p);
        if (p < c)
            doc.DeleteItemText(CurrentItemIndex(), static_cast<int>(p), static_cast<int>(c - p), nullptr);
        return true;
    }
    case Cmd::deleteWordForward: {
        DeselectAll();
        const std::string& text = CurrentText();
        const std::size_t c = static_cast<std::size_t>(CaretOffset());
        std::size_t p = c;
        // In "one two" with the caret at 0, p stops at 3 and then takes the blank, so "two" is
        // left. With the caret on a blank only that blank goes, and at the end of the text nothing
        // does.
        while (p < text.size() && text[p] != ' ')
            p = NextCharOffset(text, p);
        if (p < text.size())
            ++p;  // the blank after the word
        if (p > c)
            doc.DeleteItemText(CurrentItemIndex(), static_cast<int>(c), static_cast<int>(p - c), nullptr);
        return true;
    }
    case Cmd::nextCell:
    case Cmd::previousCell:
        // From the text to the row's next or previous editable cell, as Tab does inside a cell.
        DeselectAll();
        MoveToAdjacentCell(id == Cmd::nextCell);
        return true;
    case Cmd::newItem:
        NewItem(false);
        return true;
    case Cmd::newChildItem:
        NewItem(true);
        return true;
    case Cmd::pageDown:
        PageDown();
        return true;
    case Cmd::pageUp:
        PageUp();
        return true;
    case Cmd::insertFileLink:
        InsertFileLink();
        return true;
    case Cmd::editSelectAll:
        SelectAll();
        return true;
    case Cmd::selectAllSiblings:
        SelectAllSiblings();
        return true;
    case Cmd::editUndo:
        if (!doc.CanUndo())
            return false;
        CommitCell();
        // Undo may change the text that these offsets point into, so the text selection is dropped
        // first.
        selStart = selEnd = -1;
        doc.Undo();
        return true;
    default:
        return false;
    }
}

void COutlinerView::DoMove(unsigned command)
{
    // Moves the caret but leaves the selection alone, so that the plain moves and the Shift moves
    // can share it. The callers clear the selection or extend it.
    const int item = CurrentItemIndex();
    const std::string& text = CurrentText();
    const std::size_t c = static_cast<std::size_t>(CaretOffset());
    switch (command) {
    case Cmd::charRight:
        if (c < text.size()) {
            // Over a CR LF pair in one step.
            const std::size_t next = text[c] == '\r' && c + 1 < text.size() && text[c + 1] == '\n' ? c + 2 : NextCharOffset(text, c);
            SetCaret(static_cast<int>(next));
        } else if (layout.IsLaidOut(item) && !layout.IsLastRow(item)) {
            SetCurrentItem(layout.NextRowItem(item), 0);
        }
        break;
    case Cmd::charLeft:
        if (c > 0) {
            const std::size_t previous = c >= 2 && text[c - 1] == '\n' && text[c - 2] == '\r' ? c - 2 : PrevCharOffset(text, c);
            SetCaret(static_cast<int>(previous));
        } else {
            const int first = layout.FirstLineOfItem(item);
            if (first > 0)
                SetCurrentItemAtLineEnd(first - 1);
        }
        break;
    case Cmd::lineHome:
    case Cmd::lineEnd: {
        auto offset = static_cast<std::uint32_t>(c);
        if (command == Cmd::lineHome) {
            layout.LineStart(item, offset);
        } else {
            layout.LineEnd(item, offset);
            // At a hard break the line's end is the start of the next line, where the caret then shows. When
            // the rest of the paragraph shows nothing (a trailing U+200B or U+00A0 on lines of its own), that
            // start looks like the end of the text: End goes to the true end, so Backspace takes what is there.
            const std::size_t paragraphEnd = std::min(text.find('\r', offset), text.size());
            if (offset < paragraphEnd && layout.LineOfOffset(item, offset) != layout.LineOfOffset(item, static_cast<std::uint32_t>(c)) &&
                ShowsNothing(std::string_view(text).substr(offset, paragraphEnd - offset)))
                offset = static_cast<std::uint32_t>(paragraphEnd);
        }
        // Layout offsets count bytes, so the result is snapped before it becomes the caret.
        SetCaret(SnapToCharBoundary(item, static_cast<int>(offset)));
        break;
    }
    case Cmd::wordRight:
        if (c >= text.size()) {
            DoMove(Cmd::charRight);
        } else {
            std::size_t p = c;
            // First the rest of the word, then the blanks after it: in "one  two" with the caret
            // at 1, p goes to 3 and then to 5, the start of the next word.
            while (p < text.size() && text[p] != ' ')
                p = NextCharOffset(text, p);
            while (p < text.size() && text[p] == ' ')
                ++p;
            SetCaret(static_cast<int>(p));
        }
        break;
    case Cmd::wordLeft:
        if (c == 0) {
            DoMove(Cmd::charLeft);
        } else {
            std::size_t p = c;
            // The reverse order of word right: blanks first, then the word. In "one  two" with the
            // caret at 5, p goes to 3 and then to 0.
            while (p > 0 && text[p - 1] == ' ')
                --p;
            while (p > 0 && text[p - 1] != ' ')
                p = PrevCharOffset(text, p);
            SetCaret(static_cast<int>(p));
        }
        break;
    case Cmd::lineDown:
    case Cmd::lineUp: {
        int target = item;
        auto offset = static_cast<std::uint32_t>(c);
        // LineDown and LineUp change target and offset in place and may step into another item.
        // They return false when there is no line to go to, and the caret then stays.
        const bool moved = command == Cmd::lineDown ? layout.LineDown(target, offset) : layout.LineUp(target, offset);
        if (!moved)
            break;
        const int snapped = SnapToCharBoundary(target, static_cast<int>(offset));
        if (target != item)
            SetCurrentItem(target, snapped);
        else
            SetCaret(snapped);
        break;
    }
    case Cmd::outlineHome:
        SetCurrentItemAtLine(0, 0);
        break;
    case Cmd::outlineEnd:
        SetCurrentItemAtLineEnd(static_cast<int>(layout.lineCount) - 1);
        break;
    default:
        break;
    }
}

void COutlinerView::MoveAndMaybeSelect(unsigned command)
{
    // The old bounds, caret and item are saved before anything is cleared, since DoMove overwrites
    // the caret and the extension afterwards starts from the old state. Item selection is cleared
    // as well, so text and items are not selected together.
    const int oldStart = selStart;
    const int oldEnd = selEnd;
    const int oldCaret = CaretOffset();
    const int oldItem = CurrentItemIndex();
    selStart = selEnd = -1;
    doc.ClearSelection(nullptr);
    unsigned move = Cmd::charRight;
    bool forward = true;
    switch (command) {
    case Cmd::selectCharRight: move = Cmd::charRight; break;
    case Cmd::selectCharLeft: move = Cmd::charLeft; forward = false; break;
    case Cmd::selectLineEnd: move = Cmd::lineEnd; break;
    case Cmd::selectLineHome: move = Cmd::lineHome; forward = false; break;
    case Cmd::selectWordRight: move = Cmd::wordRight; break;
    case Cmd::selectWordLeft: move = Cmd::wordLeft; forward = false; break;
    default: break;
    }
    DoMove(move);
    if (CurrentItemIndex() != oldItem) {
        // The old item's text selection is already gone, so its row must be painted again without
        // it.
        RepaintRow(layout.FirstLineOfItem(oldItem));
        return;  // a text selection stays inside one item
    }
    if (forward)
        ExtendSelectionRight(oldStart, oldEnd, oldCaret);
    else
        ExtendSelectionLeft(oldStart, oldEnd, oldCaret);
}

void COutlinerView::ShiftLineSelect(bool down)
{
    // Works in two stages. While no item is selected it extends the text selection line by line
    // within the item. Once that can go no further it selects the item, and later calls add or
    // remove whole items.
    const int item = CurrentItemIndex();
    const bool flat = IsFlatList(doc.GetOutline());
    const auto branchIds = [this](int index, COutlineItemSet& ids) {
        // A branch lies in one run in the item list, the item first and its descendants after it:
        // index 4 with a branch size of 3 gives items 4, 5 and 6.
        const int end = index + doc.GetOutline().items.GetBranchSize(index);
        for (int i = index; i < end; ++i)
            ids.insert(doc.GetItem(i)->GetId());
    };
    if (doc.GetSelection().empty()) {
        const int oldStart = selStart;
        const int oldEnd = selEnd;
        const int oldCaret = CaretOffset();
        int target = item;
        auto offset = static_cast<std::uint32_t>(oldCaret);
        const bool moved = down ? layout.LineDown(target, offset) : layout.LineUp(target, offset);
        if (moved && target == item) {
            SetCaret(SnapToCharBoundary(item, static_cast<int>(offset)));
            ExtendSelectionRight(oldStart, oldEnd, oldCaret);
            // If the step left the selection as it was, the code falls through and selects the
            // item, so the key press still has an effect.
            if (selStart != oldStart || selEnd != oldEnd)
                return;
        }
        // No line left inside the item: the item itself becomes selected (with its hidden branch).
        selStart = selEnd = -1;
        const COutlineItem* current = doc.GetItem(item);
        // The children of a collapsed item cannot be seen or reached by line, so they are selected
        // along with it. In a flat list each row stands for itself and only the item is taken.
        if (doc.GetOutline().IsCollapsed(*current) && !flat) {
            COutlineItemSet ids;
            branchIds(item, ids);
            doc.SelectItems(ids, nullptr);
        } else {
            doc.SelectItem(current, nullptr);
        }
        RepaintRow(layout.FirstLineOfItem(item));
        return;
    }
    // Items are selected: move line by line until the current item changes.
    int target = item;
    auto offset = static_cast<std::uint32_t>(CaretOffset());
    // Steps through the remaining lines of the current item until another item is reached. At the
    // end of the outline it returns and leaves the selection unchanged.
    do {
        if (!(down ? layout.LineDown(target, offset) : layout.LineUp(target, offset)))
            return;
    } while (target == item);
    SetCurrentItem(target, SnapToCharBoundary(target, static_cast<int>(offset)));
    const COutlineItem* previous = doc.GetItem(item);
    const COutlineItem* next = doc.GetItem(target);
    // If both items are already selected, the caret is going back over the selection, so the item
    // it leaves is deselected. With items 3 to 5 selected and the caret on 5, Shift+Up goes to 4
    // and drops 5. Otherwise the item it enters is added.
    if (doc.GetSelection().ContainsItem(*previous) && doc.GetSelection().ContainsItem(*next)) {
        if (doc.GetOutline().IsCollapsed(*previous) && !flat) {
            COutlineItemSet ids;
            branchIds(item, ids);
            for (std::uint32_t id : ids)
                doc.DeselectItemById(id, nullptr);
        } else {
            doc.DeselectItem(previous, nullptr);
        }
    } else if (doc.GetOutline().IsCollapsed(*next) && !flat) {
        COutlineItemSet ids;
        branchIds(target, ids);
        doc.SelectItems(ids, nullptr);
    } else {
        doc.SelectItem(next, nullptr);
    }
}

void COutlinerView::DeleteSelectionText()
{
    // The bounds are read before the selection is cleared. An unset selection (-1, -1) or an empty
    // one deletes nothing.
    const int from = selStart;
    const int to = selEnd;
    ClearTextSelection();
    if (to > from)
        doc.DeleteItemText(CurrentItemIndex(), from, to - from, nullptr);
}

// ---- typing ----

void COutlinerView::OnChar(const std::string& text)
{
    if (editMode != EditMode::caret || text.empty() || text == "\x1b")
        return;
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    bool accepted;
    if (selStart >= 0) {
        // The replacement is one call on the document, and the selection is dropped only once it
        // is accepted. If the document refuses the text, both the old text and its selection stay.
        accepted = doc.ReplaceItemText(item, selStart, selEnd - selStart, text, nullptr);
        if (accepted)
            DeselectAll();
    } else {
        accepted = doc.InsertItemText(item, CaretOffset(), text, nullptr);
    }
    if (!accepted)
        SignalTextLimit();
}

// ---- new and deleted items ----

int COutlinerView::GetNewItemPosition(bool asChild, int& position)
{
    const int item = CurrentItemIndex();
    const COutlineItem* current = doc.GetItem(item);
    const int level = static_cast<int>(current->GetLevel());
    const int count = doc.GetItemCount();
    // Gives the new item's level as its result and its index through position. On the last visible
    // row the new item goes behind the whole branch, hidden children included: item 5 with a
    // branch size of 3 gives position 8.
    if (layout.IsLastRow(item)) {
        if (asChild && doc.GetOutline().IsCollapsed(*current))
            doc.SetItemCollapsed(current, false);
        position = item + 1 >= count ? count : item + doc.GetOutline().items.GetBranchSize(item);
        return asChild ? level + 1 : level;
    }
    // A sibling of a collapsed item must not land among its hidden children, so it goes to the
    // index of the next visible row, or behind the branch if there is none.
    if (doc.GetOutline().IsCollapsed(*current) && !asChild) {
        const int next = layout.NextRowItem(item);
        position = next >= 0 ? next : item + doc.GetOutline().items.GetBranchSize(item);
        return level;
    }
    if (doc.GetOutline().IsCollapsed(*current))
        doc.SetItemCollapsed(current, false);
    position = item + 1;
    // Level -1 stands for no next item. It is below any real level, so the test for an open child
    // fails.
    const int nextLevel = item + 1 < count ? static_cast<int>(doc.GetItem(item + 1)->GetLevel()) : -1;
    if (nextLevel > level)
        return nextLevel;  // the new item becomes the first child
    return asChild ? level + 1 : level;
}

void COutlinerView::NewItem(bool asChild)
{
    DeselectAll();
    const int item = CurrentItemIndex();
    const std::string& text = CurrentText();
    const int caret = CaretOffset();
    // Enter splits only when there is text behind the caret. At the end of the text it falls
    // through and makes an empty item.
    if (!asChild && GetAppSettings().GetEnterSplitsText() && static_cast<std::size_t>(caret) < text.size()) {
        // The index the new item will have. With the caret at 0 it goes in front of the current
        // item, otherwise behind its branch: item 4 with a branch size of 3 gives 7. The pending
        // fields are set before the document changes, and ItemsInsertedHere gets the same values
        // after it.
        const int at = caret > 0 ? item + doc.GetOutline().items.GetBranchSize(item) : item;
        pendingInsertIndex = at;
        pendingInsertCount = 1;
        doc.SplitItem(nullptr);
        ItemsInsertedHere(at, 1);
        return;
    }
    int position = 0;
    const int level = GetNewItemPosition(asChild, position);
    pendingInsertIndex = position;
    pendingInsertCount = 1;
    const int made = doc.InsertNewItemAndUpdate(position, std::string(), level, nullptr);
    ItemsInsertedHere(position, 1);
    // An active filter may leave the new item without a row. The filter is turned off before the
    // item is made current, so that it has a row to show the caret in.
    if (!asChild && !layout.IsLaidOut(made) && doc.GetOutline().GetActiveFilter() != nullptr) {
        GetPrompt().Ask(idNewItemHidden, LoadString(idNewItemHidden), PromptStyle{});
        SetActiveFilter(-1);
        SetCurrentItem(made, 0);
    }
}

void COutlinerView::DeleteCurrentItem(bool withBranch, bool moveLeftFirst)
{
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    // The outline keeps at least one item.
    if (item == 0 && doc.GetOutline().items.FindNextSibling(0, false) == -1)
        return;
    // The caret must be at 0 first: DoMove leaves the item on a left step only from there, and
    // from any other offset it would just step back inside the text.
    SetCaret(0);
    DeselectAll();
    const int first = layout.FirstLineOfItem(item);
    // An item whose first line is the last of the layout has no row below to take the caret, so
    // the caret goes up in that case too. The index was saved before the move, so DeleteItems
    // still gets the item itself.
    if (moveLeftFirst || (first >= 0 && static_cast<std::uint32_t>(first) + 1 == layout.lineCount))
        DoMove(Cmd::charLeft);
    doc.DeleteItems(item, withBranch, nullptr);
}

// ---- paging ----

void COutlinerView::PageDown()
{
    if (layout.rows.empty() || PageCaretThroughTallItem(true))
        return;
    const int visible = viewport()->height();
    const std::int64_t lastTop = layout.LineTop(static_cast<int>(layout.lineCount) - 1);
    const std::int64_t scroll = ScrollY();
    // A page is the window less one line, which keeps a line in view for reference. With lines of
    // 20, a window of 200 and scroll 0, a last line at 500 gives dy 180, while one at 100 gives dy
    // 100 and comes to the window's top.
    const std::int64_t dy = lastTop < scroll + visible - lineHeight ? lastTop - scroll : visible - lineHeight;
    OnScrollBy(0, dy);
    ClearTextSelection();
    // ScrollY is read again after the scroll, as it may have moved by less than was asked. The
    // line at the window's top edge then becomes current.
    SetCurrentItemAtPageLine(layout.LineAtY(ScrollY() + lineHeight - 1, true));
}

void COutlinerView::PageUp()
{
    if (layout.rows.empty() || PageCaretThroughTallItem(false))
        return;
    const int visible = viewport()->height();
    const std::int64_t dy = std::min<std::int64_t>(ScrollY() - 10 * lineHeight, lineHeight - visible);
    OnScrollBy(0, dy);
    ClearTextSelection();
    // The mirror of PageDown: the line at the window's bottom edge is the one that becomes
    // current.
    SetCurrentItemAtPageLine(layout.LineAtY(ScrollY() + visible - lineHeight, true));
}

void COutlinerView::SetCurrentItemAtPageLine(int line)
{
    // The caret goes to the item's start, unless the item is taller than the page: its start would then
    // take the view back to where it was, so the caret goes to the start of the line at the page's edge.
    line = std::clamp(line, 0, static_cast<int>(layout.lineCount) - 1);
    const int item = layout.ItemAtLine(line);
    const LayoutRow* row = layout.RowOfItem(item);
    int offset = 0;
    // The same height limit as in PageCaretThroughTallItem, so both agree on which items count as
    // taller than a page. A line whose part is not 0 leaves the caret at the item's start.
    if (row != nullptr && row->height > viewport()->height() - lineHeight) {
        const auto k = static_cast<std::size_t>(line - layout.FirstLineOfItem(item));
        if (k < row->lines.size() && row->lines[k].part == 0)
            offset = static_cast<int>(row->lines[k].start);
    }
    SetCurrentItem(item, offset);
}

bool COutlinerView::PageCaretThroughTallItem(bool down)
{
    // In an item that fits the page, the item at the page's edge becomes current. In a taller one that
    // item is the same one: the view and the caret move a page of whole lines through it instead, the
    // caret keeping its column and its place in the window, and past the item's end (or start) the caret
    // goes to the next item's first line (or the previous item's last), as Down and Up leave an item.
    const int item = CurrentItemIndex();
    const LayoutRow* row = layout.RowOfItem(item);
    const int page = viewport()->height() - lineHeight;
    if (row == nullptr || lineHeight <= 0 || row->height <= page)
        return false;
    // With a window of 200 and lines of 20 the page is 180, or 9 lines. The floor of 1 keeps the
    // keys working in a window too low for two lines. The test of lineHeight above protects this
    // division.
    const int lines = std::max(page / lineHeight, 1);
    OnScrollBy(0, down ? lines * lineHeight : -lines * lineHeight);
    ClearTextSelection();
    // The row is looked up again after the scroll instead of trusting the pointer taken before it.
    row = layout.RowOfItem(item);
    const auto offset = static_cast<std::uint32_t>(CaretOffset());
    const int k = COutlineLayout::LineInRow(*row, offset);
    const LayoutLine& line = row->lines[static_cast<std::size_t>(k)];
    // The column is counted in bytes from the line's start. A shorter target line takes the caret
    // at its end: column 12 on a line of length 5 becomes 5.
    const std::uint32_t column = offset > line.start ? offset - line.start : 0;
    int textLines = 0;
    // Counts the leading lines with part 0, the only ones the caret is sent to below.
    while (static_cast<std::size_t>(textLines) < row->lines.size() && row->lines[static_cast<std::size_t>(textLines)].part == 0)
        ++textLines;
    const int target = down ? k + lines : k - lines;
    if (target >= 0 && target < textLines) {
        const LayoutLine& to = row->lines[static_cast<std::size_t>(target)];
        SetCaret(SnapToCharBoundary(item, static_cast<int>(to.start + std::min(column, to.length))));
        return true;
    }
    // Past the item: Down from its last line, or Up from its first.
    const LayoutLine& edge = row->lines[static_cast<std::size_t>(down ? textLines - 1 : 0)];
    int next = item;
    auto nextOffset = edge.start + std::min(column, edge.length);
    const bool moved = down ? layout.LineDown(next, nextOffset) : layout.LineUp(next, nextOffset);
    if (!moved || next == item) {
        // No row beyond it: the caret goes to the item's last (or first) line.
        SetCaret(SnapToCharBoundary(item, static_cast<int>(edge.start + std::min(column, edge.length))));
        return true;
    }
    SetCurrentItem(next, SnapToCharBoundary(next, static_cast<int>(nextOffset)));
    return true;
}

// ---- Insert File Link ----

void COutlinerView::InsertFileLink()
{
    const int item = CurrentItemIndex();
    if (item < 0)
        return;
    CTarvikAppSettings& settings = GetAppSettings();
    // The dialog opens in the folder of the last link. If there is none yet it opens in the
    // document's own folder, and if the document's path has no slash the folder stays empty.
    std::string folder = settings.GetLastLinkPath();
    if (folder.empty()) {
        const std::string& path = doc.GetPathName();
        const std::size_t slash = path.find_last_of('/');
        if (slash != std::string::npos)
            folder = path.substr(0, slash);
    }
    const std::string title = LoadString(idInsertFileLink);
    const std::string filter = LoadString(idAllFilesFilter);
    std::vector<std::string> files;
    // When fileChooser is set it takes the place of the Qt dialog, and it gets the filter in the
    // string table's form, not in Qt's.
    if (fileChooser) {
        files = fileChooser(title, filter, folder);
    } else {
        const QStringList chosen =
            QFileDialog::getOpenFileNames(this, AnsiToQString(title), AnsiToQString(folder), QtFileFilter(filter));
        for (const QString& file : chosen)
            files.push_back(QStringToAnsi(file));
    }
    // This return comes before any change to the text, so cancelling the dialog keeps the
    // selection.
    if (files.empty())
        return;

    std::string lastFolder;
    bool first = true;
    for (const std::string& file : files) {
        const QFileInfo info(AnsiToQString(file));
        const std::string absolute = QStringToAnsi(info.absoluteFilePath());
        if (first && selStart >= 0)
            DeleteSelectionText();  // the first link replaces the selection
        // The line break goes in front of each link but the first, so three files give three lines
        // and no break after the last. The caret offset is read again for each insertion because
        // the one before it changed the text.
        bool inserted = first || doc.InsertItemText(item, CaretOffset(), "\r\n", nullptr);
        if (inserted)
            inserted = doc.InsertItemText(item, CaretOffset(), FileLinkFromPath(absolute), nullptr);
        // The first refusal ends the loop, and the links already inserted stay in the text.
        if (!inserted) {
            GetPrompt().Ask(idTextTooLong, LoadString(idTextTooLong), PromptStyle{});
            break;
        }
        lastFolder = QStringToAnsi(info.absolutePath());
        first = false;
    }
    // lastFolder is set only after a link went in, so when none did the remembered folder stays as
    // it was.
    if (!lastFolder.empty())
        settings.SetLastLinkPath(lastFolder);
}
