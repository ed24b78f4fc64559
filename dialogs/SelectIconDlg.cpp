/*
 * Shows a database's icons as a grid of cells and turns the user's choice into iconId.
 * OnInitDialog makes one list item per icon found and stores its number under kIconRole; the
 * delegate paints from that number and accept reads it back. OK, a double click and Clear Icon end
 * in accept, which also saves the window size, so Cancel changes neither iconId nor the saved
 * size.
 */
#include "SelectIconDlg.h"

#include "AppSettings.h"
#include "IconListBox.h"
#include "PalmBitmap.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kIconRole = Qt::UserRole + 1;

class CIconCellDelegate : public QStyledItemDelegate {
public:
    CIconCellDelegate(QObject* parent, const CIconDb* icons) : QStyledItemDelegate(parent), icons(icons) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {CSelectIconDlg::kCellSize, CSelectIconDlg::kCellSize};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor window = option.palette.color(QPalette::Base);
        painter->save();
        painter->fillRect(option.rect, window);
        PaintDbIcon(*painter, icons, index.data(kIconRole).toInt(), window, option.rect);
        if (option.state & QStyle::State_Selected) {
            painter->setPen(option.palette.color(QPalette::Text));
            // drawRect with a one-pixel pen covers one pixel more than the width it is given: for
            // a 30-pixel cell it gets 29, and the frame stays inside the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    const CIconDb* icons;
};

}  // namespace

CSelectIconDlg::CSelectIconDlg(QWidget* parent, const CIconDb* icons)
    : QDialog(parent), icons(icons != nullptr ? icons : GetDialogIconDb())
{
    setWindowTitle(tr("Select Icon"));
    setObjectName("selectIconDlg");
    list = new QListWidget(this);
    list->setObjectName("icons");
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setGridSize(QSize(kCellSize, kCellSize));
    list->setSpacing(0);
    // The parameter may be null where the member has fallen back to GetDialogIconDb, hence
    // this->icons. The view does not own its delegate; the list as its parent deletes it.
    list->setItemDelegate(new CIconCellDelegate(list, this->icons));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    clearButton = buttons->addButton(tr("Clear Icon"), QDialogButtonBox::ActionRole);
    // Qt's layout grows the grid and keeps the buttons at the edge as the window is resized.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectIconDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &CSelectIconDlg::OnClearIcon);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    resize(360, 300);
}

void CSelectIconDlg::OnInitDialog()
{
    if (initialised)
        return;
    list->clear();
    int currentRow = -1;
    if (icons != nullptr) {
        for (int number : icons->GetNumbers()) {
            if (icons->FindIcon(number) == nullptr)
                continue;
            auto* item = new QListWidgetItem(QStringLiteral("x"), list);
            item->setData(kIconRole, number);
            item->setToolTip(QString::number(number));
            // The new item has appended itself to the list, so its row is count - 1; numbers
            // without an icon take no row.
            if (number == iconId)
                currentRow = list->count() - 1;
        }
    }
    initialised = true;
    int width = -1;
    int height = -1;
    GetAppSettings().GetSelectIconSize(width, height);
    if (width != -1) {
        // A size saved on a larger screen must not put the buttons out of reach.
        const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        const QSize limit = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
        const QSize least = minimumSizeHint();
        // The upper bound is never below the lower one, as std::clamp requires. With a least width
        // of 200, a saved 2500 becomes 1920 on a screen 1920 wide, but on one only 150 wide it
        // becomes 200.
        resize(std::clamp(width, least.width(), std::max(least.width(), limit.width())),
               std::clamp(height, least.height(), std::max(least.height(), limit.height())));
    }
    // An iconId that is not in the grid, such as -1, selects the first icon, which OK then
    // returns.
    if (currentRow < 0 && list->count() > 0)
        currentRow = 0;
    if (currentRow >= 0)
        list->setCurrentRow(currentRow);
}

int CSelectIconDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CSelectIconDlg::OnClearIcon()
{
    clearing = true;
    accept();
}

// With an empty grid there is no current item, and OK leaves iconId as it was.
void CSelectIconDlg::accept()
{
    if (clearing)
        iconId = -1;
    else if (const QListWidgetItem* item = list->currentItem())
        iconId = item->data(kIconRole).toInt();
    GetAppSettings().SetSelectIconSize(width(), height());
    QDialog::accept();
}
