/*
 * Provides a list box whose rows show a text on the left and an icon on the right, and carry an
 * integer for the caller. The row data lives in the entries vector; each list item stores only the
 * index of its entry, and the accessors go from row to item to entry through EntryAt. The delegate
 * paints from those accessors and draws icons with PaintDbIcon. The icon set is one shared pointer
 * that a list box picks up when it is constructed, so it should be set before.
 */
#include "IconListBox.h"

#include "DialogsStringIds.h"
#include "PalmBitmap.h"
#include "QtPaintSurface.h"
#include "Services.h"
#include "StringTable.h"
#include "TextCase.h"
#include "ViewFonts.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Null until SetDialogIconDb is called. Only the pointer is kept, so the caller's icon set must
// outlive its use here.
const CIconDb*& DialogIcons()
{
    static const CIconDb* icons = nullptr;
    return icons;
}

constexpr int kEntryRole = Qt::UserRole + 1;

// Paints the row itself instead of calling the base class, because text and icon come from the
// list's entries.
class CIconRowDelegate : public QStyledItemDelegate {
public:
    explicit CIconRowDelegate(CIconListBox& list) : QStyledItemDelegate(&list), list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), option.fontMetrics.height() + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const QColor background = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        painter->save();
        const QRect row = option.rect;
        painter->fillRect(row, background);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QColor(128, 128, 128));
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
            // height; the reduction keeps the frame inside the row.
            painter->drawRect(row.adjusted(0, 0, -1, -1));
        }
        const int r = index.row();
        // For a row 20 high, side is 21: the square runs from right - 20 to right, and the text
        // ends at right - 23, which leaves a gap of two pixels.
        const int side = row.height() + 1;
        const QRect textRect = row.adjusted(2, 0, -side - 2, 0);
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                          AnsiToQString(list.GetText(r)));
        const QRect square(row.right() - side + 1, row.top(), side, side);
        PaintDbIcon(*painter, list.GetIconDb(), list.GetIconId(r),
                    selected ? background : palette.color(QPalette::Base), square);
        painter->restore();
    }

private:
    CIconListBox& list;
};

}  // namespace

void SetDialogIconDb(const CIconDb* icons)
{
    DialogIcons() = icons;
}

const CIconDb* GetDialogIconDb()
{
    return DialogIcons();
}

// For callers about to offer a choice of icons: tells the user when there are none to pick and
// returns null, which the caller has to check for.
const CIconDb* GetPickableDialogIconDb()
{
    const CIconDb* icons = GetDialogIconDb();
    if (icons == nullptr || icons->GetIcons().empty()) {
        GetPrompt().Ask(DialogsStringId::idNoIconSet, LoadString(DialogsStringId::idNoIconSet),
                        PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
        return nullptr;
    }
    return icons;
}

// Returns true only if something was drawn. No icon set, a negative id (a row without an icon), an
// unknown id or an icon without pixels all give false and leave the painter untouched.
bool PaintDbIcon(QPainter& painter, const CIconDb* icons, int iconId, const QColor& background, const QRect& rect)
{
    if (icons == nullptr || iconId < 0)
        return false;
    const CIconResource* icon = icons->FindIcon(iconId);
    if (icon == nullptr || !icon->HasPixels())
        return false;
    CQtPaintSurface surface(painter, painter.font(), painter.font(), 0);
    // QRect's right and bottom are the last pixels inside, while the cell wants the edges after
    // them: left 10 and width 21 give right() 30 and a cell from 10 to 31.
    const CGridRect cell{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    return surface.DrawIcon(iconId, *icon, FromQColor(background), cell, false) > 0;
}

CIconListBox::CIconListBox(QWidget* parent) : QListWidget(parent), icons(GetDialogIconDb())
{
    setItemDelegate(new CIconRowDelegate(*this));
    // Holds because the delegate's height depends on the font alone, not on the row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int CIconListBox::AddString(const std::string& text)
{
    // Sorted without regard to case; equal texts keep the order they were added in.
    int row = 0;
    // Assumes the rows are already in order and stops at the first greater text. With "A", "B",
    // "c" in the list, "b" passes "A" and its equal "B" and is inserted as row 2.
    while (row < count() && CompareNoCase(GetText(row), text) <= 0)
        ++row;
    entries.push_back({text, -1, 0});
    auto* item = new QListWidgetItem;
    // The index into entries, not the row. Adding "b" and then "A" gives entries 0 and 1, but row
    // 0 holds index 1 and row 1 holds index 0.
    item->setData(kEntryRole, static_cast<int>(entries.size()) - 1);
    item->setText(AnsiToQString(text));
    insertItem(row, item);
    return row;
}

// Adds at the end without sorting, so the caller decides the order.
int CIconListBox::AppendString(const std::string& text, int iconId, int data)
{
    // Icon and data go in with the row: setting them afterwards looks the row up in the model.
    entries.push_back({text, iconId, data});
    auto* item = new QListWidgetItem;
    item->setData(kEntryRole, static_cast<int>(entries.size()) - 1);
    item->setText(AnsiToQString(text));
    addItem(item);
    return count() - 1;
}

void CIconListBox::ResetContent()
{
    // The rows go first, so that none is left pointing at an entry that no longer exists.
    clear();
    entries.clear();
}

CIconListBox::Entry* CIconListBox::EntryAt(int row)
{
    return const_cast<Entry*>(static_cast<const CIconListBox*>(this)->EntryAt(row));
}

// Returns null for a row that does not exist, which the accessors turn into 0, -1 or an empty
// text. The pointer is into the vector and is good only until the next row is added.
const CIconListBox::Entry* CIconListBox::EntryAt(int row) const
{
    const QListWidgetItem* it = item(row);
    if (it == nullptr)
        return nullptr;
    const int index = it->data(kEntryRole).toInt();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

// A missing row gives 0, the same as a row whose data is 0.
int CIconListBox::GetItemData(int row) const
{
    const Entry* entry = EntryAt(row);
    return entry != nullptr ? entry->data : 0;
}

void CIconListBox::SetItemData(int row, int data)
{
    if (Entry* entry = EntryAt(row))
        entry->data = data;
}

int CIconListBox::GetIconId(int row) const
{
    const Entry* entry = EntryAt(row);
    return entry != nullptr ? entry->iconId : -1;
}

void CIconListBox::SetIconId(int row, int iconId)
{
    if (Entry* entry = EntryAt(row)) {
        entry->iconId = iconId;
        // The icon id is kept outside the item, so the view does not notice the change and must be
        // told to repaint the row.
        if (QListWidgetItem* it = item(row))
            update(indexFromItem(it));
    }
}

std::string CIconListBox::GetText(int row) const
{
    const Entry* entry = EntryAt(row);
    return entry != nullptr ? entry->text : std::string();
}
