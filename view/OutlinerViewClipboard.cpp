// Cut, copy and paste in the grid: selected characters go to the clipboard as text; selected items or a
// branch go into the program-wide branch buffer with all their attributes, their text to the clipboard
// with the branch marker, so that a paste in any outline of this program brings the whole items back.
// Text from other programs pastes as text, one item per line. Text dropped from other programs goes the
// same way.

#include "OutlinerView.h"

#include "CommandIds.h"
#include "OutlineReports.h"
#include "OutlinerDoc.h"
#include "QtClipboard.h"
#include "StringTable.h"
#include "TextLimitNotice.h"
#include "ViewStringIds.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace {

using namespace ViewStringId;
constexpr int kDeepestLevel = 29;

// Every line end as CR LF, whatever the other program wrote; no NUL bytes.
std::string NormalizeLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0')
            continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // the LF that follows writes the pair
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

std::string BufferText(const COutlineItems& buffer)
{
    std::string text;
    GetOutlineText(buffer, text);
    return text;
}

const QMimeData* ClipboardData()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->mimeData() : nullptr;
}

}  // namespace

COutlineItems& GetBranchBuffer()
{
    static COutlineItems buffer;
    return buffer;
}

// ---- copy ----

void COutlinerView::OnCopy()
{
    if (!doc.GetSelection().empty()) {
        COutlineItems& buffer = GetBranchBuffer();
        buffer.DeleteAllItems();
        doc.CopySelectedItems(doc.GetSelection(), buffer);
        doc.SetClipboardText(BufferText(buffer), true);
        return;
    }
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr || selStart < 0 || selEnd <= selStart)
        return;
    const std::string& text = item->GetText();
    const auto start = std::min(static_cast<std::size_t>(selStart), text.size());
    const auto end = std::min(static_cast<std::size_t>(selEnd), text.size());
    doc.SetClipboardText(text.substr(start, end - start), false);
}

void COutlinerView::OnCut()
{
    OnCopy();
    if (!doc.GetSelection().empty()) {
        OnDeleteBranch();
        return;
    }
    if (doc.GetCurrentItem() != nullptr && selStart >= 0 && selEnd > selStart) {
        const int start = selStart;
        const int count = selEnd - selStart;
        ClearTextSelection();
        doc.DeleteItemText(doc.GetOutline().currentItem, start, count, nullptr);
    }
}

void COutlinerView::OnCopyBranch()
{
    COutlineItems& buffer = GetBranchBuffer();
    buffer.DeleteAllItems();
    if (!doc.GetSelection().empty()) {
        doc.CopySelectedItems(doc.GetSelection(), buffer);
        doc.SetClipboardText(BufferText(buffer), false);
        return;
    }
    if (doc.GetCurrentItem() == nullptr)
        return;
    doc.CopyItems(doc.GetOutline().currentItem, true, buffer);
    doc.CopyItemsToClipboard(doc.GetOutline().currentItem, true);
}

void COutlinerView::OnCutBranch()
{
    if (doc.GetCurrentItem() == nullptr)
        return;
    OnCopyBranch();
    const int line = layout.FirstLineOfItem(doc.GetOutline().currentItem);
    if (!doc.GetSelection().empty()) {
        OnDeleteBranch();
    } else {
        DeselectAll();
        doc.DeleteItems(doc.GetOutline().currentItem, true, nullptr);
    }
    if (line >= 0 && layout.lineCount > 0)
        SetCurrentItemAtLine(std::min(line, static_cast<int>(layout.lineCount) - 1), 1000);
}

// ---- paste ----

// Inserts copies of the branch buffer at position, its first item at level; the buffer keeps the
// shifted levels. Returns the index of the first copy, -1 when nothing was inserted.
static int PasteBufferAt(COutlinerDoc& doc, int position, int level)
{
    COutlineItems& buffer = GetBranchBuffer();
    if (buffer.empty())
        return -1;
    // Levels move with the first item; none goes above the zoomed branch, and none is more than one
    // deeper than the item before it, whatever levels the items were copied from.
    const auto lowest = static_cast<std::int64_t>(doc.GetOutline().GetZoomDepth());
    const std::int64_t shift = static_cast<std::int64_t>(level) - buffer.front()->GetLevel();
    std::int64_t previous = -1;
    for (COutlineItem* item : buffer) {
        std::int64_t value = std::clamp<std::int64_t>(item->GetLevel() + shift, lowest, kDeepestLevel);
        if (previous < 0)
            value = std::max<std::int64_t>(value, lowest);
        else
            value = std::min(value, previous + 1);
        item->SetLevel(static_cast<std::uint32_t>(value));
        previous = value;
    }
    const int at = std::clamp(position, 0, doc.GetItemCount());
    doc.InsertItems(at, buffer, 0);
    return at;
}

void COutlinerView::OnPasteBranch()
{
    const int current = doc.GetOutline().currentItem;
    const COutlineItem* item = doc.GetItemOrNull(current);
    if (item == nullptr || GetBranchBuffer().empty())
        return;
    int position = doc.GetOutline().items.FindNextSibling(current, true);
    if (position == -1)
        position = doc.GetItemCount();
    DeselectAll();
    int first = PasteBufferAt(doc, position, static_cast<int>(item->GetLevel()));
    if (first < 0)
        return;
    // The first copy, or the nearest ancestor of it that is not hidden in a collapsed branch.
    while (first >= 0 && doc.IsInCollapsedBranch(first))
        first = doc.GetOutline().items.FindParent(first);
    if (first >= 0)
        SetCurrentItem(first, 1000);
}

namespace {

// What the clipboard offers, asked again only after it changed: the menus ask at every idle moment, and
// with another program owning the clipboard each question is a round trip to that program.
struct ClipboardOffer {
    bool known = false;
    bool marker = false;
    bool text = false;
};

const ClipboardOffer& CurrentOffer()
{
    static ClipboardOffer offer;
    static bool watching = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!watching && clipboard != nullptr) {
        watching = true;
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { offer.known = false; });
    }
    if (!offer.known) {
        const QMimeData* data = ClipboardData();
        offer.known = true;
        offer.marker = data != nullptr && data->hasFormat(ClipboardMimeType(kBranchClipboardFormat));
        offer.text = data != nullptr && data->hasText();
    }
    return offer;
}

}  // namespace

bool COutlinerView::CanPaste() const
{
    const ClipboardOffer& offer = CurrentOffer();
    return offer.marker || (offer.text && doc.GetSelection().size() < 2);
}

void COutlinerView::OnPaste()
{
    const QMimeData* data = ClipboardData();
    if (data == nullptr || doc.GetCurrentItem() == nullptr)
        return;
    const std::string text = data->hasText() ? QStringToAnsi(data->text()) : std::string();
    const COutlineItems& buffer = GetBranchBuffer();
    const std::string bufferText = buffer.empty() ? std::string() : BufferText(buffer);
    // The marker says the buffer holds the clipboard's items only when the texts agree: another process
    // or an older copy may have left it there.
    const bool marked = data->hasFormat(ClipboardMimeType(kBranchClipboardFormat)) && !buffer.empty() &&
                        NormalizeLineEnds(text) == bufferText;
    if (marked) {
        if (doc.GetSelection().empty()) {
            OnPasteBranch();
            return;
        }
        // The pasted items replace the selected branches: they go in after the last of them, where no
        // branch that is deleted holds them.
        CUndoGroup group(doc, idInsertItems);
        int last = -1;
        for (std::uint32_t id : doc.GetSelection())
            last = std::max(last, doc.GetOutline().items.FindIndexById(id));
        if (last < 0)
            return;
        // The last selected item goes with its branch only inside the branch of a selected parent.
        for (int parent = doc.GetOutline().items.FindParent(last);
             parent >= 0 && doc.GetSelection().ContainsItem(*doc.GetItem(parent));
             parent = doc.GetOutline().items.FindParent(parent))
            last = parent;
        int position = doc.GetOutline().items.FindNextSibling(last, true);
        if (position == -1)
            position = doc.GetItemCount();
        const int level = static_cast<int>(doc.GetItem(last)->GetLevel());
        const int first = PasteBufferAt(doc, position, level);
        const std::uint32_t firstId = first >= 0 ? doc.GetItem(first)->GetId() : 0;
        OnDeleteBranch();
        group.Close();
        const int index = doc.GetOutline().items.FindIndexById(firstId);
        if (first >= 0 && index >= 0 && !doc.IsInCollapsedBranch(index))
            SetCurrentItem(index, 1000);
        return;
    }
    if (text.empty())
        return;
    if (!buffer.empty() && NormalizeLineEnds(text) == bufferText) {
        const PromptStyle style{PromptButtons::yesNoCancel, PromptIcon::question, 0};
        switch (GetPrompt().Ask(idPasteWithoutAttributes, LoadString(idPasteWithoutAttributes), style)) {
        case PromptAnswer::yes:
            break;
        case PromptAnswer::no:
            OnPasteBranch();
            return;
        default:
            return;
        }
    }
    // Other programs end lines with LF alone; each line is still an item of its own.
    PasteTextAtCaret(NormalizeLineEnds(text));
}

void COutlinerView::PasteTextAtCaret(const std::string& text)
{
    const int current = doc.GetOutline().currentItem;
    if (doc.GetItemOrNull(current) == nullptr || text.empty())
        return;
    if (text.find("\r\n") != std::string::npos) {
        int position = 0;
        const int level = GetNewItemPosition(false, position);
        const bool whole = doc.PasteText(text, position, level);
        DeselectAll();
        // Lines cut at the length limit are kept as far as they fit; the user learns that the rest is gone.
        if (!whole)
            SignalTextLimit();
        return;
    }
    if (selStart >= 0 && selEnd > selStart) {
        if (doc.ReplaceItemText(current, selStart, selEnd - selStart, text, nullptr))
            ClearTextSelection();
        else
            SignalTextLimit();
        return;
    }
    if (!doc.InsertItemText(current, doc.GetOutline().cursor, text, nullptr))
        SignalTextLimit();
}

// ---- text dropped from other programs ----

void COutlinerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText()) {
        event->setDropAction(event->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void COutlinerView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText()) {
        event->setDropAction(event->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void COutlinerView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText() || !DropText(event->position().toPoint(), QStringToAnsi(event->mimeData()->text()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool COutlinerView::DropText(const QPoint& point, const std::string& dropped)
{
    CGridHit hit;
    if (!HitTest(point.x(), point.y(), hit))
        return false;
    const std::string text = NormalizeLineEnds(dropped);
    if (text.empty())
        return false;
    CommitCell();
    DeselectAll();
    const int character = hit.zone == HitZone::text ? SnapToCharBoundary(hit.item, std::max(hit.charPos, 0)) : -1;
    if (hit.item != doc.GetOutline().currentItem)
        SetCurrentItemAtLine(hit.line, character);
    else if (character >= 0)
        SetCaret(character);
    const int count = doc.GetItemCount();
    const int item = doc.GetOutline().currentItem;
    const std::string before = doc.GetItemOrNull(item) != nullptr ? doc.GetItem(item)->GetText() : std::string();
    PasteTextAtCaret(text);
    return doc.GetItemCount() != count ||
           (doc.GetItemOrNull(item) != nullptr && doc.GetItem(item)->GetText() != before);
}
