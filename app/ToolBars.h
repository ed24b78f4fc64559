#pragma once
// The main frame's seven toolbars (Standard, Edit, Outline, Expand/Collapse at the top; Filters, Dates,
// Views at the bottom), the controls on them (the filter and view combos, the three date pickers and their
// labels), the Undo button's drop-down list of recent actions, and the commands that show and hide the bars
// and clear the current item's dates. Buttons send their command ids through the frame's command route;
// the controls follow the active outline in the frame's idle pass, which never walks the outline's items.

#include "OleDate.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CChildFrame;
class CMainFrame;
class COutlinerApp;
class COutline;
class COutlinerDoc;
class QComboBox;
class QDateEdit;
class QMenu;
class QToolButton;

// A toolbar whose buttons carry three images each: normal, hot (under the pointer) and disabled.
class CColorToolBar : public QToolBar {
    Q_OBJECT
public:
    CColorToolBar(const QString& title, QWidget* parent = nullptr);
    // Sets the button images of the given size (24 or 16) on every button.
    bool SetImageLists(int size);
    int GetImageSize() const { return imageSize; }

private:
    int imageSize = 16;
};

// A toolbar label: its text right-aligned over the toolbar's own background.
class CTransparentStatic : public QWidget {
    Q_OBJECT
public:
    CTransparentStatic(const QString& text, int width, QWidget* parent = nullptr);
    QString GetText() const { return text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
};

class CFrameBars;

// The Undo button's list: moving over it selects the rows above and at the pointer, a click undoes them.
class CUndoList : public QListWidget {
    Q_OBJECT
public:
    CUndoList(CFrameBars& bars, QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CFrameBars& bars;
};

class CFrameBars : public QObject {
    Q_OBJECT
public:
    enum Bar { standard, edit, outline, expand, filters, dates, views, barCount };
    enum DateKind { startDate, dueDate, completedDate };
    static constexpr int kMaxUndoRows = 10;

    CFrameBars(CMainFrame& frame, COutlinerApp& app);
    ~CFrameBars() override;

    // Makes the bars (large or small images) and registers the frame's commands for them.
    bool Create(bool largeImages);

    CColorToolBar* GetToolBar(Bar bar) const { return bars[bar]; }
    // The command that shows and hides the bar.
    static unsigned ToggleCommand(Bar bar);
    // The buttons' command ids in order (0 for a separator).
    static std::vector<unsigned> ButtonIds(Bar bar, bool largeImages);

    // ---- the idle pass: combos, pickers ----
    void IdleUpdate();

    // ---- filter combo ----
    void FillFilterCombo();
    void OnFilterSelected(int row);
    QComboBox* GetFilterCombo() const { return filterCombo; }

    // ---- view combo ----
    void FillViewCombo();
    void OnViewSelected(int row);
    QComboBox* GetViewCombo() const { return viewCombo; }
    // The row of the view named exactly name (case first, then without case); -1 when none.
    static int FindViewRow(const std::vector<std::string>& rows, const std::string& name);

    // ---- date pickers ----
    QDateEdit* GetPicker(DateKind kind) const { return pickers[kind].edit; }
    // Writes the date to the item the picker showed (found again by its id); false when that item is gone.
    bool OnPickerChanged(DateKind kind, const COleDateTime& date);
    void ClearDate(DateKind kind);
    bool CanClearDate(DateKind kind) const;

    // ---- the Undo drop-down ----
    void OpenUndoList();
    // The pointer over row (0-based; -1 outside the list).
    void HoverUndoList(int row);
    // A click inside (undoes the selected rows) or outside the list; the list closes.
    void ClickUndoList(bool inside);
    CUndoList* GetUndoList() const { return undoList; }
    QMenu* GetUndoMenu() const { return undoMenu; }
    int GetUndoRowsSelected() const { return undoRowsSelected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CChildFrame* ActiveFrame() const;
    void CreateControls();
    void UpdateFilterCombo(CChildFrame* active);
    static std::vector<std::pair<std::string, int>> SortedFilters(const COutline& outline);
    void UpdateViewCombo(CChildFrame* active);
    void UpdatePicker(DateKind kind, CChildFrame* active);
    void ShowPickerDate(DateKind kind, const COleDateTime& date);

    CMainFrame& frame;
    COutlinerApp& app;
    std::array<CColorToolBar*, barCount> bars{};
    bool largeImages = false;

    QComboBox* filterCombo = nullptr;
    // The documents the controls show are known by their windows, which tell when they are gone.
    QPointer<CChildFrame> filterComboFrame;
    int shownFilter = -2;
    // The filters the combo lists (name, index in the outline) in its order: a rename, an added or a
    // removed filter, however it came about, shows at the next idle pass.
    std::vector<std::pair<std::string, int>> shownFilters;

    QComboBox* viewCombo = nullptr;
    QPointer<CChildFrame> viewComboFrame;
    std::string shownView;

    struct Picker {
        QDateEdit* edit = nullptr;
        COleDateTime cached{0.0};
        bool cacheValid = false;
        int itemIndex = -1;
        std::uint32_t itemId = 0;
        QPointer<CChildFrame> frame;
    };
    std::array<Picker, 3> pickers;

    QToolButton* undoButton = nullptr;
    QMenu* undoMenu = nullptr;
    CUndoList* undoList = nullptr;
    bool undoListOpen = false;
    int undoRowsSelected = 0;
};
