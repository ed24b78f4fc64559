#pragma once
// The grid's small popups: a one-line name popup (link target, category name, keywords), a note popup
// at most 240 pixels wide and six lines high, and the percent shown while the status of a task is
// dragged. They never take the focus and show their text literally (plain text, never markup). The two
// hover popups belong to the main window and are shared by every view of it.

#include <QLabel>
#include <QPointer>

#include <string>

class QFont;

class CPopupName : public QLabel {
    Q_OBJECT
public:
    explicit CPopupName(QWidget* parent);
    // Sized to the text + 8 by its height + 1 in the font, at the global point (kept inside the parent).
    virtual void ShowAt(const std::string& text, const QFont& font, const QPoint& globalPoint);
    QSize size;
    QColor background;
};

class CPopupNote : public CPopupName {
    Q_OBJECT
public:
    static constexpr int maxWidth = 240;
    explicit CPopupNote(QWidget* parent);
    // At most maxWidth wide, the text wrapped into at most six lines.
    void ShowAt(const std::string& text, const QFont& font, const QPoint& globalPoint) override;
};

// The percent of a task while its status is dragged; created for one drag.
class CPercentagePopupDlg : public QLabel {
    Q_OBJECT
public:
    CPercentagePopupDlg();
    // Shows the popup at position (relative to the view's window) without activating it.
    void Open(QWidget* view);
    void SetValue(int percent);
    QPoint position;
    QColor background{254, 250, 200};
};

// The shared hover popups of the window that holds the widget (created on first use).
CPopupName& GetPopupName(QWidget* parent);
CPopupNote& GetPopupNote(QWidget* parent);
// Hides both hover popups of every window, if they exist.
void HideHoverPopups();
// The popup's top-left in parent coordinates for a global point: kept inside the parent's client area.
QPoint PlaceInside(const QWidget& parent, const QPoint& globalPoint, const QSize& size);
