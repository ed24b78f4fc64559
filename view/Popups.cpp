/*
 * Small text labels shown over the grid: two hover popups, each kept as one shared instance, and a
 * separate top-level label for a percentage. The accessors go from the given widget to its window
 * and reuse or replace the popup there; ShowAt then measures the text, sizes the label, clamps it
 * inside the parent and shows it. The percentage label needs its position and text set before
 * Open, which sizes it once.
 */
#include "Popups.h"

#include "AppServices.h"
#include "ViewFonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// The low byte is red: 0xC8FAFE unpacks to red 254, green 250, blue 200.
QColor InfoBackground()
{
    const std::uint32_t colour = GetAppServices().GetInfoBackgroundColor();
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
}

void PreparePopup(QLabel& label, const QColor& background)
{
    label.setTextFormat(Qt::PlainText);  // names from user data are shown literally
    label.setFrameShape(QFrame::Box);
    label.setFocusPolicy(Qt::NoFocus);
    label.setAttribute(Qt::WA_TransparentForMouseEvents, true);
    label.setAttribute(Qt::WA_ShowWithoutActivating, true);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.hide();
}

// QPointer turns null when the parent window deletes its popup, so the next request builds a new
// one instead of using a dead pointer.
QPointer<CPopupName> sharedName;
QPointer<CPopupNote> sharedNote;

template <class Popup>
Popup& SharedPopup(QPointer<Popup>& popup, QWidget* parent)
{
    QWidget* owner = parent != nullptr ? parent->window() : nullptr;
    // A popup under another window is deleted and rebuilt, so a reference obtained earlier is
    // valid only until a request for a different window.
    if (popup.isNull() || popup->parentWidget() != owner) {
        delete popup.data();
        popup = new Popup(owner);
    }
    return *popup;
}

}  // namespace

// The outer max wins when the popup is larger than the parent, keeping its top-left corner
// visible. For a popup 100 wide, x 250 becomes 200 in a parent 300 wide, but 0 in one 80 wide.
QPoint PlaceInside(const QWidget& parent, const QPoint& globalPoint, const QSize& size)
{
    QPoint at = parent.mapFromGlobal(globalPoint);
    at.setX(std::max(0, std::min(at.x(), parent.width() - size.width())));
    at.setY(std::max(0, std::min(at.y(), parent.height() - size.height())));
    return at;
}

// ---- the name popup ----

CPopupName::CPopupName(QWidget* parent) : QLabel(parent), background(InfoBackground())
{
    setAlignment(Qt::AlignCenter);
    PreparePopup(*this, background);
    move(10, 10);
    resize(0, 0);
}

void CPopupName::ShowAt(const std::string& text, const QFont& font, const QPoint& globalPoint)
{
    setFont(font);
    const QString shown = AnsiToQString(text);
    const QFontMetrics metrics(font);
    size = QSize(metrics.horizontalAdvance(shown) + 8, metrics.height() + 1);
    setText(shown);
    resize(size);
    move(parentWidget() != nullptr ? PlaceInside(*parentWidget(), globalPoint, size) : globalPoint);
    raise();
    show();
}

// ---- the note popup ----

CPopupNote::CPopupNote(QWidget* parent) : CPopupName(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void CPopupNote::ShowAt(const std::string& text, const QFont& font, const QPoint& globalPoint)
{
    setFont(font);
    const QString shown = AnsiToQString(text);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(shown);
    const int width = std::min(maxWidth, textWidth + 8);
    // As many lines as the wrapped text needs, at most six.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width - 4, 100000), Qt::TextWordWrap, shown);
    // Rounds up to whole lines: a height of 31 with 15-pixel lines gives 45 / 15 = 3.
    const int wrappedLines = (wrapped.height() + metrics.height() - 1) / std::max(metrics.height(), 1);
    // The estimate from the unwrapped width can raise the count: 500 pixels give 748 / 240 = 3
    // lines.
    const int lines = std::clamp(std::max(wrappedLines, (textWidth + 8 + maxWidth) / maxWidth), 1, 6);
    size = QSize(width, metrics.height() * lines);
    setText(shown);
    resize(size);
    move(parentWidget() != nullptr ? PlaceInside(*parentWidget(), globalPoint, size) : globalPoint);
    raise();
    show();
}

// ---- the percent popup ----

CPercentagePopupDlg::CPercentagePopupDlg() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    PreparePopup(*this, background);
    setAlignment(Qt::AlignCenter);
}

void CPercentagePopupDlg::Open(QWidget* view)
{
    ensurePolished();
    const QSize size = sizeHint().expandedTo(QSize(40, 16));
    resize(size);
    // Inside the main window near the screen edge.
    QWidget* frame = view->window();
    const QPoint global = view->mapToGlobal(position);
    // The popup is a top-level window, so the point clamped in window coordinates has to go back
    // to screen coordinates before the move.
    move(frame->mapToGlobal(PlaceInside(*frame, global, size)));
    show();
}

void CPercentagePopupDlg::SetValue(int percent)
{
    setText(QString::asprintf("%3d%%", percent));
}

CPopupName& GetPopupName(QWidget* parent)
{
    return SharedPopup(sharedName, parent);
}

CPopupNote& GetPopupNote(QWidget* parent)
{
    return SharedPopup(sharedNote, parent);
}

void HideHoverPopups()
{
    // Tests the pointers directly, because the accessors would create a popup just to hide it.
    if (!sharedName.isNull())
        sharedName->hide();
    if (!sharedNote.isNull())
        sharedNote->hide();
}
