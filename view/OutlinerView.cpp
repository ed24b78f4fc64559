/*
 * Shows an outline as a scrolling grid under a movable, resizable header. The document holds the
 * items and the stored columns; the view keeps its own column list, a lazily wrapped layout and
 * the font metrics, and hands a snapshot of its state to a painter. A change of width or font ends
 * the open cell, updates the columns, wraps the text again, then resets the scroll ranges, the
 * caret and the picture, in that order. Header and scroll bar calls come back into the view as
 * signals and events, so buildingHeader, fittingColumns and settlingRows mark changes made by the
 * view itself and cut such loops.
 */
#include "OutlinerView.h"

#include "AppFonts.h"
#include "AppSettings.h"
#include "CategoryMenu.h"
#include "CellEditors.h"
#include "ItemFilter.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "Popups.h"
#include "QtPaintSurface.h"
#include "UpdateHints.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The horizontal scroll range ends this far right of the last column.
constexpr int kScrollSlack = 7;

// The header images of the kinds that show one instead of a caption: note, priority, link, status.
QIcon HeaderImage(int image)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (image) {
    case 0:
        CQtPaintSurface::PaintGlyph(painter, 13, 8, 8);
        break;
    case 1:
        painter.setPen(QPen(QColor(0, 0, 180), 2));
        painter.drawLine(8, 2, 8, 10);
        painter.drawPoint(8, 13);
        break;
    case 2:
        CQtPaintSurface::PaintGlyph(painter, 15, 8, 8);
        break;
    default:
        CQtPaintSurface::PaintGlyph(painter, 9, 7, 8);
        break;
    }
    return QIcon(pixmap);
}

}  // namespace

// ---- the header ----

COutlineHeaderCtrl::COutlineHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void COutlineHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    // A right press is not passed to the base class, so it neither presses nor drags a section.
    // Right of the last column visual is -1.
    if (event->button() == Qt::RightButton && owner != nullptr) {
        const QPoint point = event->position().toPoint();
        const int visual = visualIndexAt(point.x());
        owner->ShowHeaderMenu(point.x(), point.y(), visual);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void COutlineHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes its drag first, so the section sizes are final when the owner reads
    // them. The owner ignores releases that followed no resize.
    QHeaderView::mouseReleaseEvent(event);
    if (owner != nullptr)
        owner->OnHeaderResizeEnded();
}

// ---- construction ----

COutlinerView::COutlinerView(COutlinerDoc& document, IChildFrame* frame, QWidget* parent)
    : QAbstractScrollArea(parent), doc(document), frame(frame)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before painting, so paintEvent has to fill all of it itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setCursor(Qt::IBeamCursor);

    // Rows are wrapped as they come into sight: showing a large branch costs what the window shows.
    layout.lazy = true;
    header = new COutlineHeaderCtrl(this);
    // The header's mouse handlers test owner for null, as it is not yet set while the header is
    // being constructed.
    header->owner = this;
    headerModel = new QStandardItemModel(this);
    header->setModel(headerModel);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setDefaultAlignment(Qt::AlignCenter);
    connect(header, &QHeaderView::sectionResized, this, &COutlinerView::OnHeaderSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &COutlinerView::OnHeaderSectionMoved);
    // An open cell is committed as soon as a section is pressed, before a drag or click can move
    // the columns beneath it.
    connect(header, &QHeaderView::sectionPressed, this, [this](int) { CommitCell(); });
    // Qt reports the logical index, which stays with a section when it moves; the click handler
    // wants the place on screen.
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { OnHeaderItemClick(header->visualIndex(logical)); });

    autoScrollTimer.setInterval(100);
    connect(&autoScrollTimer, &QTimer::timeout, this, &COutlinerView::OnAutoScroll);
    const int flash = QApplication::cursorFlashTime();
    // The flash time is a full on and off cycle, so 1000 ms toggles the caret every 500. Zero or
    // less gives no usable interval, and 500 is taken.
    caretBlink.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&caretBlink, &QTimer::timeout, this, [this] {
        caretOn = !caretOn;
        InvalidateCaret();
    });

    // The metrics are ready before the document knows the view and can send it updates.
    ResetFonts();
    RegisterViewCommands();
    doc.AddView(this);
}

COutlinerView::~COutlinerView()
{
    disconnect(cellFocusWatch);
    ClosePercentPopup();
    // The hover popups belong to the window and outlive the view.
    if (IsPopupCode(editMode))
        HideHoverPopups();
    // Taken off the document's list here, so that no later update reaches a destroyed view.
    if (CDocument* owner = GetDocument())
        owner->RemoveView(this);
}

void COutlinerView::OnInitialUpdate()
{
    // showEvent calls this each time the view is shown, but the header is to be set up from the
    // document just once.
    if (initialUpdateDone)
        return;
    initialUpdateDone = true;
    // A new outline's first column fills the window (unless the profile still has the older columns).
    fillingFirstColumn = doc.IsNewUntitled() && !doc.IsModified() && !COutlineDefaults().HasLegacyColumns();
    // Before BuildHeaderColumns, because it may change the first column's width in the document,
    // from which the header is then built.
    FillFirstColumn();
    BuildHeaderColumns();
    PlaceHeader();
    OnUpdate(nullptr, 0, nullptr);
}

void COutlinerView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    OnInitialUpdate();
}

void COutlinerView::OnActivateView(bool activating)
{
    active = activating;
    // An empty rectangle means no caret: paintEvent and InvalidateCaret both skip it.
    if (!activating)
        caretRect = QRect();
    // The spell editor stays open when the view loses or gains activity; any other open cell is
    // committed.
    if (editMode != EditMode::spellEditor) {
        CommitCell();
        const int item = CurrentItemIndex();
        RepaintRow(layout.FirstLineOfItem(item));
    }
    UpdateCaret(false);
    viewport()->update();
}

void COutlinerView::SetModalOpen(bool open)
{
    modalOpen = open;
    UpdateCaret(!open);
}

void COutlinerView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    OnActivateView(true);
}

void COutlinerView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // A popup or menu of our own, or one of the view's cells, keeps the view active.
    QWidget* now = QApplication::focusWidget();
    // With no focus widget at all, as when another application takes over, the view does become
    // inactive.
    if (event->reason() != Qt::PopupFocusReason && !(now != nullptr && isAncestorOf(now)))
        OnActivateView(false);
}

bool COutlinerView::focusNextPrevChild(bool /*next*/)
{
    // Tab and Shift+Tab are commands of the grid, not focus moves.
    return false;
}

void COutlinerView::SetIconSources(const CIconDb* icons, const CKeywordDb* keywords)
{
    iconDb = icons;
    keywordDb = keywords;
    viewport()->update();
}

// ---- fonts and metrics ----

void COutlinerView::ResetFonts()
{
    const CTarvikAppFonts& fonts = GetAppFonts();
    measurer.SetFont(MakeQFont(fonts.GetFont(printing, false)));
    linkFont = MakeQFont(printing ? fonts.GetUnderlinedPrinterFont() : fonts.GetUnderlinedOutlineFont());
    linkFont.setUnderline(true);
    // Zero marks the metrics as out of date. Without it MeasureMetrics would return early and keep
    // the old font's sizes.
    lineHeight = 0;
    layout.ForgetWraps();  // the cached line breaks were measured with the old font
    MeasureMetrics();
}

void COutlinerView::MeasureMetrics()
{
    outlineRight = 0;
    if (lineHeight != 0)
        return;
    // At least 1, since 0 stands for not measured and would have the fonts measured again at each
    // paint.
    lineHeight = std::max(1, measurer.LineHeight());
    avgCharWidth = std::max(1, measurer.AverageCharWidth());
    std::string date;
    // A sample date with two-digit day and month sets the width, plus two average characters of
    // room: a text of 70 pixels with an average of 7 gives 84.
    FormatItemDate(COleDateTime(2000, 12, 30, 0, 0, 0), date);
    dateWidth = measurer.TextWidth(date) + 2 * avgCharWidth;
    extentsStale = true;
    UpdateScrollSizes();
}

int COutlinerView::GetOutlineRight()
{
    // Zero means not worked out yet, so code that changes the columns must reset outlineRight to
    // 0, or callers get the old edge. Without an outline column the result is 0.
    if (outlineRight == 0) {
        const int column = columns.FindKind(ColumnKind::outline);
        outlineRight = column >= 0 ? columns[static_cast<std::size_t>(column)].Right() : 0;
    }
    return outlineRight;
}

CLayoutContext COutlinerView::MakeLayoutContext()
{
    CLayoutContext context;
    // The context points to the view's own measurer, so it must not outlive the view.
    context.measurer = &measurer;
    context.metrics = {lineHeight, avgCharWidth, printing};
    const int column = columns.FindKind(ColumnKind::outline);
    context.columnLeft = column >= 0 ? columns[static_cast<std::size_t>(column)].left : 0;
    return context;
}

// ---- header ----

void COutlinerView::BuildHeaderColumns()
{
    // While this is set, the resize and move handlers return at once. Otherwise each section set
    // up below would be written back to the document as if the user had changed it.
    buildingHeader = true;
    columns.BuildFromView(doc.GetOutline());
    headerModel->clear();
    headerModel->setColumnCount(static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int kind = columns[i].kind;
        auto* item = new QStandardItem(AnsiToQString(GetColumnCaption(kind, doc.GetOutline())));
        // The kind travels with the section in its user data, so the columns can be read back from
        // the header in any order.
        item->setData(kind, Qt::UserRole);
        item->setTextAlignment(Qt::AlignCenter);
        const int image = GetColumnDelegate(kind).headerImage;
        if (image >= 0) {
            item->setText(QString());
            item->setIcon(HeaderImage(image));
            item->setToolTip(PlainToolTip(GetColumnCaption(kind, doc.GetOutline())));
        }
        headerModel->setHorizontalHeaderItem(static_cast<int>(i), item);
    }
    // Visual order is display order.
    for (int i = 0; i < header->count(); ++i) {
        // After round i the sections 0 to i are in place. The one still sought can only be further
        // right, so moving it to i shifts only those not yet placed.
        const int visual = header->visualIndex(i);
        if (visual != i)
            header->moveSection(visual, i);
    }
    // Caption widths are looked up by visual place, so this has to follow the reordering above.
    columns.HoldCaptions([this](std::size_t i) { return CaptionWidthAt(i); });
    const int outline = columns.FindKind(ColumnKind::outline);
    // The wanted width is noted before the fit below may narrow the column; later fits start from
    // it, so the column can grow back with the window.
    outlineUserWidth = outline >= 0 ? columns[static_cast<std::size_t>(outline)].width : 0;
    columns.FitOutlineColumn(outlineUserWidth, viewport()->width() - kScrollSlack);
    buildingHeader = false;
    ApplyColumnWidthsToHeader();
    ApplyHeaderRules();
    outlineRight = 0;
    PlaceHeader();
}

int COutlinerView::CaptionWidthAt(std::size_t displayIndex) const
{
    const int visual = static_cast<int>(displayIndex);
    return visual < header->count() ? header->CaptionWidth(header->logicalIndex(visual)) : 0;
}

void COutlinerView::ApplyColumnWidthsToHeader()
{
    // The old value is put back instead of false, so a call from code that has already set the
    // flag does not clear it early.
    const bool building = buildingHeader;
    buildingHeader = true;
    for (std::size_t i = 0; i < columns.size() && static_cast<int>(i) < header->count(); ++i)
        header->resizeSection(header->logicalIndex(static_cast<int>(i)), columns[i].width);
    buildingHeader = building;
}

void COutlinerView::FitColumnsToWindow()
{
    // Wrapping the text again can show or hide the vertical scroll bar, which changes the room once
    // more: a few passes settle it, and the resizes they cause meanwhile wait for the next pass.
    if (fittingColumns || !initialUpdateDone)
        return;
    // Wrapping and new scroll ranges can resize the viewport, and resizeEvent calls this method
    // again; the flag makes that inner call return.
    fittingColumns = true;
    // The loop goes on while the fit reports a change. A viewport of 800 pixels gives the columns
    // 793.
    for (int pass = 0; pass < 3 && columns.FitOutlineColumn(outlineUserWidth, viewport()->width() - kScrollSlack); ++pass) {
        // The cell is closed before its column changes width under it. Then come the header, the
        // wrapping and, from the new layout height, the scroll ranges.
        CommitCell();
        ApplyColumnWidthsToHeader();
        outlineRight = 0;
        if (doc.GetItemCount() > 0)
            RelayoutAll();
        UpdateScrollSizes();
        UpdateCaret(true);
        viewport()->update();
    }
    fittingColumns = false;
}

bool COutlinerView::FillFirstColumn()
{
    if (!fillingFirstColumn)
        return false;
    const COutlineViewDefs& views = doc.GetOutline().viewDefs;
    // Once the outline is saved, edited or has no views, automatic filling ends for good, not just
    // for this call.
    if (!doc.IsNewUntitled() || doc.IsModified() || views.empty()) {
        fillingFirstColumn = false;
        return false;
    }
    const int width = viewport()->width() - 5;
    // An unchanged width returns false, which spares resizeEvent from building the header and
    // wrapping all the text again.
    if (width <= 0 || width == views.front().columns.GetColumnWidth(0))
        return false;
    doc.SetFirstColumnWidth(width);
    return true;
}

void COutlinerView::PlaceHeader()
{
    const int height = header->sizeHint().height();
    if (height != headerHeight) {
        // Stored before the margins are set: they resize the viewport, which can lead back here
        // through resizeEvent, and that inner call must find the height unchanged.
        headerHeight = height;
        setViewportMargins(0, headerHeight, 0, 0);
    }
    // Read after the margins, which move the viewport down. The header is then laid into the strip
    // they leave free above it.
    const QRect area = viewport()->geometry();
    header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    header->setOffset(ScrollX());
}

void COutlinerView::ReadColumnsFromHeader()
{
    CGridColumns fresh;
    // Going by visual place puts the new list in display order, the order the rest of the view
    // expects of columns.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QStandardItem* item = headerModel->horizontalHeaderItem(logical);
        const int kind = item != nullptr ? item->data(Qt::UserRole).toInt() : ColumnKind::outline;
        fresh.push_back({kind, 0, header->sectionSize(logical)});
    }
    fresh.Relayout();
    columns = fresh;
    outlineRight = 0;
}

void COutlinerView::OnHeaderSectionResized(int logicalIndex, int /*oldSize*/, int newSize)
{
    if (buildingHeader)
        return;
    const QStandardItem* item = headerModel->horizontalHeaderItem(logicalIndex);
    const int kind = item != nullptr ? item->data(Qt::UserRole).toInt() : ColumnKind::outline;
    // A drag stops where the caption would be cut.
    const int shown = std::max(GetColumnShownWidth(kind, newSize), header->CaptionWidth(logicalIndex));
    // Resizing the section emits the signal again, and that inner call does the rest. With a
    // caption of 40 pixels a drag to 25 is set back to 40, then handled as 40.
    if (shown != newSize) {
        header->resizeSection(logicalIndex, shown);
        return;
    }
    if (kind == ColumnKind::outline) {
        // Only a change of the outline column itself replaces the wanted width; dragging another
        // column leaves it alone.
        outlineUserWidth = newSize;
        outlineResized = true;
    }
    // While the user drags, only the columns move; the text is wrapped again once the button is up.
    ReadColumnsFromHeader();
    headerResized = true;
    viewport()->update();
}

void COutlinerView::OnHeaderResizeEnded()
{
    // A release comes after plain clicks and moves too; only a resize since the last release has
    // anything to store.
    if (!headerResized)
        return;
    headerResized = false;
    CommitCell();
    // The user never leaves the outline column narrower than its floor.
    for (int i = 0; outlineResized && i < header->count(); ++i) {
        const QStandardItem* item = headerModel->horizontalHeaderItem(i);
        // The floor is applied at the end of a drag and only if the outline column was dragged, so
        // the width does not jump under the mouse.
        if (item != nullptr && item->data(Qt::UserRole).toInt() == ColumnKind::outline && header->sectionSize(i) < kOutlineFloorWidth) {
            header->resizeSection(i, kOutlineFloorWidth);
            ReadColumnsFromHeader();
        }
    }
    outlineResized = false;
    // The user has now chosen widths, so the first column no longer follows the window.
    fillingFirstColumn = false;
    StoreColumnLayout();
    doc.UpdateAllViews(nullptr, UpdateHint::columnWidthChanged, nullptr);
}

void COutlinerView::OnHeaderSectionMoved(int /*logicalIndex*/, int /*oldVisualIndex*/, int /*newVisualIndex*/)
{
    // BuildHeaderColumns moves sections itself to restore the display order, and those moves must
    // not be stored.
    if (buildingHeader)
        return;
    CommitCell();
    fillingFirstColumn = false;
    // StoreColumnLayout writes what is in columns, so the new order has to be read from the header
    // first.
    ReadColumnsFromHeader();
    StoreColumnLayout();
    doc.UpdateAllViews(nullptr, UpdateHint::columnWidthChanged, nullptr);
}

void COutlinerView::StoreColumnLayout()
{
    // The outline column keeps the user's width, not the one it gave up to fit this window.
    const int outline = columns.FindKind(ColumnKind::outline);
    COutlineColumns stored;
    // A user width of 300 that was squeezed to 220 in this window is stored as 300. Columns past
    // kMaxOutlineColumns are not stored.
    for (std::size_t i = 0; i < columns.size() && i < static_cast<std::size_t>(kMaxOutlineColumns); ++i)
        stored.SetColumn(static_cast<int>(i), columns[i].kind,
                         static_cast<int>(i) == outline && outlineUserWidth > 0 ? outlineUserWidth : columns[i].width);
    doc.SetCurrentViewColumns(stored);
}

// ---- scrolling ----

int COutlinerView::ScrollX() const
{
    return horizontalScrollBar()->value();
}

std::int64_t COutlinerView::ScrollY() const
{
    // The last step may reach past the end: a limit of 10 pixels in steps of 4 has step 3 at 12,
    // which is cut to 10.
    return std::min(static_cast<std::int64_t>(verticalScrollBar()->value()) * scrollUnit, ScrollLimitY());
}

std::int64_t COutlinerView::ScrollLimitY() const
{
    // Zero when the whole layout fits in the window, never negative.
    return std::max<std::int64_t>(0, layout.Height() - viewport()->height());
}

void COutlinerView::SetScrollY(std::int64_t y, int rounding)
{
    // A step of the scroll bar: the nearest one, or the one at or past y in the direction of rounding.
    // The end of the layout is the last step.
    const std::int64_t limit = ScrollLimitY();
    y = std::clamp<std::int64_t>(y, 0, limit);
    QScrollBar* vertical = verticalScrollBar();
    // For y 9 and a unit of 4, away from the end: the nearest step is 11 / 4 = 2, rounding up
    // gives 12 / 4 = 3, rounding down 9 / 4 = 2.
    std::int64_t step = (y + scrollUnit / 2) / scrollUnit;
    if (rounding > 0)
        step = (y + scrollUnit - 1) / scrollUnit;
    else if (rounding < 0)
        step = y / scrollUnit;
    // With a limit of 10 and a unit of 4, rounding down would stop at 8 and leave the last two
    // pixels out of reach.
    if (y == limit)
        step = vertical->maximum();
    vertical->setValue(static_cast<int>(std::min<std::int64_t>(step, vertical->maximum())));
}

int COutlinerView::ClientY(std::int64_t layoutY) const
{
    // Far off the window either way is as good as a little off it.
    constexpr std::int64_t kFar = 1 << 28;
    // The difference is taken in 64 bits and limited before the cast, so a tall layout cannot
    // overflow the int.
    return static_cast<int>(std::clamp<std::int64_t>(layoutY - ScrollY(), -kFar, kFar));
}

void COutlinerView::UpdateScrollSizes()
{
    const int visibleHeight = viewport()->height();
    const int visibleWidth = viewport()->width();
    // A little room right of the last column; text reaching further (deep levels in a narrow column)
    // stays reachable.
    const int contentWidth = columns.empty() ? 0 : std::max(static_cast<int>(layout.widest), columns.TotalWidth() + kScrollSlack);
    // The scroll bar counts in ints: a layout taller than that is scrolled in steps of several pixels,
    // as few as the range needs (one pixel a step below 2^30 pixels).
    const std::int64_t limit = ScrollLimitY();
    // Kept in pixels before scrollUnit changes, because ScrollY multiplies the scroll bar's value
    // by it.
    const std::int64_t position = ScrollY();
    // Rounded up: with at most 1000 steps a limit of 2500 gives (2500 + 999) / 1000 = 3 pixels a
    // step, and a range of 2502 / 3 = 834 steps.
    const std::int64_t unit = limit > mostScrollSteps ? (limit + mostScrollSteps - 1) / mostScrollSteps : 1;
    QScrollBar* vertical = verticalScrollBar();
    const bool rescaled = unit != scrollUnit;
    scrollUnit = unit;
    vertical->setRange(0, static_cast<int>((limit + unit - 1) / unit));
    // The same value now means another pixel position, so the old one is set again in the new
    // unit.
    if (rescaled)
        SetScrollY(position);
    // A page leaves one line in common with the last: a height of 600 and lines of 20 move 580
    // pixels. Both steps are at least 1, even when one unit is taller than a line.
    vertical->setPageStep(static_cast<int>(std::max<std::int64_t>(1, (visibleHeight - lineHeight) / unit)));
    vertical->setSingleStep(static_cast<int>(std::max<std::int64_t>(1, lineHeight / unit)));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, contentWidth - visibleWidth));
    horizontal->setPageStep(std::max(1, visibleWidth));
    horizontal->setSingleStep(std::max(1, avgCharWidth * 2));
}

void COutlinerView::SettleShownRows()
{
    // Setting the scroll bars below calls scrollContentsBy, which calls this again; the flag stops
    // that. Without metrics, or with a layout that does not yet match the items, there is nothing
    // to measure.
    if (settlingRows || lineHeight <= 0 || !layout.MatchesItemCount(doc.GetItemCount()))
        return;
    settlingRows = true;
    QScrollBar* vertical = verticalScrollBar();
    const int visible = viewport()->height();
    const std::int64_t scroll = ScrollY();
    // A window scrolled to the end stays at the end; any other keeps the row at its top in place.
    const bool atEnd = scroll > 0 && vertical->value() >= vertical->maximum();
    // Rows first wrapped here can change height above the window's top. If they add 40 pixels at
    // position 1000, moved is 40 and the view goes to 1040, showing the same row.
    const std::int64_t moved = layout.MeasureAround(scroll, visible, visible);
    // Rows wrapped here or by any query since the last time change the ranges (setting them unchanged
    // costs nothing).
    UpdateScrollSizes();
    // The maximum is read again, as UpdateScrollSizes may just have raised it.
    if (atEnd)
        vertical->setValue(vertical->maximum());
    else if (scroll + moved != ScrollY())
        SetScrollY(scroll + moved);
    settlingRows = false;
}

bool COutlinerView::OnScrollBy(int dx, std::int64_t dy, bool doScroll)
{
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = std::clamp(horizontal->value() + dx, horizontal->minimum(), horizontal->maximum());
    const std::int64_t y = std::clamp<std::int64_t>(ScrollY() + dy, 0, ScrollLimitY());
    // Both targets are already limited to their ranges, so false means the view is at the edge in
    // each direction asked for. With doScroll off the caller just gets this answer.
    if (x == horizontal->value() && y == ScrollY())
        return false;
    if (!doScroll)
        return true;
    // Before either bar moves, so the cell is committed while it still lies over its row.
    CommitCell();
    horizontal->setValue(x);
    // At least as far as asked, so that what the scroll was to show is shown.
    SetScrollY(y, dy > 0 ? 1 : -1);
    return true;
}

void COutlinerView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // A cell does not follow its row: scrolling ends it.
    if (IsCellOpen())
        CommitCell();
    // Newly visible rows are wrapped first, because that can correct the scroll position the caret
    // is placed by.
    SettleShownRows();
    header->setOffset(ScrollX());
    UpdateCaret(false);
    // The base class is not called and no pixels are shifted; the whole viewport is drawn again at
    // the new offset.
    viewport()->update();
}

void COutlinerView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    PlaceHeader();
    if (!initialUpdateDone)
        return;
    // Also called for the viewport's own resizes, as the scroll bars come and go.
    if (!fittingColumns && FillFirstColumn()) {
        // The first column's width has changed in the document, so the header is rebuilt from it
        // before the rows are wrapped to the new width.
        CommitCell();
        BuildHeaderColumns();
        if (doc.GetItemCount() > 0)
            RelayoutAll();
        viewport()->update();
    }
    FitColumnsToWindow();
    // Needed even when no column changed: the window's size alone alters the ranges and page
    // steps.
    UpdateScrollSizes();
    UpdateCaret(true);
}

// ---- painting ----

CGridColours COutlinerView::MakeColours() const
{
    const QPalette& palette = viewport()->palette();
    const CTarvikAppSettings& settings = GetAppSettings();
    CGridColours colours;
    colours.window = FromQColor(palette.color(QPalette::Base));
    colours.windowText = FromQColor(palette.color(QPalette::Text));
    colours.highlight = FromQColor(palette.color(QPalette::Highlight));
    colours.highlightText = FromQColor(palette.color(QPalette::HighlightedText));
    colours.buttonFace = FromQColor(palette.color(QPalette::Button));
    colours.light3d = FromQColor(palette.color(QPalette::Midlight));
    colours.buttonShadow = FromQColor(palette.color(QPalette::Mid));
    // Settings not loaded yet read 0 for every colour: the system colours stand in.
    colours.background1 = settings.GetBkgColor1() != 0 || settings.GetBkgColor2() != 0 ? settings.GetBkgColor1() : colours.window;
    colours.background2 = settings.GetBkgColor1() != 0 || settings.GetBkgColor2() != 0 ? settings.GetBkgColor2() : colours.window;
    // A setting of 0 leaves the colour that CGridColours starts with.
    if (settings.GetParentColor() != 0)
        colours.parent = settings.GetParentColor();
    if (settings.GetCustomColor() != 0)
        colours.custom = settings.GetCustomColor();
    // The two link colours are tested together, so black, which is also 0, is accepted for one of
    // them when the other is set.
    if (settings.GetUrlColor() != 0 || settings.GetUrlHoverColor() != 0) {
        colours.url = settings.GetUrlColor();
        colours.urlHover = settings.GetUrlHoverColor();
    }
    return colours;
}

CGridPaintState COutlinerView::MakePaintState(int clientWidth, int clientHeight) const
{
    // The painter works from this copy and does not reach back into the view. Only the keyword and
    // icon sources are passed as pointers.
    CGridPaintState state;
    state.metrics = {lineHeight, avgCharWidth, printing};
    state.viewport = {ScrollX(), ScrollY(), 0};
    state.clientWidth = clientWidth;
    state.clientHeight = clientHeight;
    state.currentItem = CurrentItemIndex();
    state.selStart = selStart;
    state.selEnd = selEnd;
    state.editMode = editMode;
    state.hoverItem = hoverItem;
    state.hoverZone = hoverZone;
    state.hoverLinkItem = hoverLinkItem;
    state.hoverLink = hoverLink;
    state.percentDrag = percentDrag;
    state.active = active;
    state.blackAndWhite = blackAndWhite;
    state.today = GetToday();
    state.keywords = keywordDb;
    state.icons = iconDb;
    return state;
}

void COutlinerView::PaintGrid(IPaintSurface& surface, int clientWidth, int clientHeight)
{
    if (!layout.MatchesItemCount(doc.GetItemCount()))
        return;  // a structural change is still on its way to the layout
    // Must precede MakePaintState: wrapping the shown rows can move the scroll position, and the
    // state copies it.
    SettleShownRows();
    const CGridColours colours = MakeColours();
    const CGridPaintState state = MakePaintState(clientWidth, clientHeight);
    CGridPainter painter(doc.GetOutline(), doc.GetSelection(), layout, columns, measurer, colours, state);
    painter.Paint(surface);
}

void COutlinerView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    const CGridColours colours = MakeColours();
    painter.fillRect(viewport()->rect(), ToQColor(colours.window));
    // Zero after a font change; the grid cannot be laid out without a line height.
    if (lineHeight == 0)
        MeasureMetrics();
    outlineRight = 0;
    CQtPaintSurface surface(painter, measurer.GetFont(), linkFont, measurer.Ascent());
    PaintGrid(surface, viewport()->width(), viewport()->height());
    // Painted last, over the text, and only in the visible half of the blink.
    if (!caretRect.isEmpty() && caretOn)
        painter.fillRect(caretRect, ToQColor(colours.windowText));
}

void COutlinerView::RepaintRow(int line)
{
    const int r = layout.RowAtLine(line);
    // A line with no row is ignored, so callers can pass on the result of FirstLineOfItem without
    // testing it.
    if (r < 0)
        return;
    const LayoutRow& row = layout.rows.Exact(static_cast<std::size_t>(r));
    const std::int64_t top = layout.RowTop(static_cast<std::size_t>(r)) - ScrollY();
    if (top + row.height < 0 || top > viewport()->height())
        return;
    // The part of the row inside the window.
    const int from = static_cast<int>(std::max<std::int64_t>(top, 0));
    // A row of height 50 whose top is 10 pixels above the window gives from 0 and to 40. The
    // limits are applied in 64 bits, before the casts.
    const int to = static_cast<int>(std::min<std::int64_t>(top + row.height, viewport()->height()));
    viewport()->update(QRect(0, from, viewport()->width(), to - from));
}

void COutlinerView::InvalidateCaret()
{
    // One pixel more on both sides than paintEvent fills, so no edge of the old caret stays
    // behind.
    if (!caretRect.isEmpty())
        viewport()->update(caretRect.adjusted(-1, 0, 1, 0));
}

bool COutlinerView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && IsPopupCode(editMode))
        CommitCell();
    // Tested after the commit above, so it sees the mode the commit left behind.
    if (event->type() == QEvent::Leave && editMode == EditMode::caret) {
        if (hoverItem != -1 && hoverZone == HitZone::expandBox) {
            const int line = layout.FirstLineOfItem(hoverItem);
            // Changed before the repaint, so that the row is drawn without the highlighted box.
            hoverZone = HitZone::firstLine;
            RepaintRow(line);
        }
        SetHoverLink(-1, -1);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- services ----

void COutlinerView::SetActiveFilter(int filterIndex)
{
    // An index from a stale menu or another window: nothing.
    if (filterIndex != -1 && (filterIndex < 0 || filterIndex >= doc.GetOutline().GetFilterCount()))
        return;
    // The current item keeps its place on the screen.
    const int item = CurrentItemIndex();
    // Measured before the filter changes, since that renumbers the lines. An item with no line, or
    // one starting above the window, has a negative offset and is not scrolled back.
    const int line = layout.FirstLineOfItem(item);
    const int offset = line >= 0 ? ClientY(layout.LineTop(line)) : -1;
    const std::uint32_t id = doc.GetCurrentItem() != nullptr ? doc.GetCurrentItem()->GetId() : 0;
    doc.SetActiveFilter(filterIndex, nullptr);
    if (offset >= 0 && id != 0)
        ScrollItemToOffset(id, offset);
}

void COutlinerView::GoToItem(int index)
{
    if (doc.GetItemOrNull(index) == nullptr)
        return;
    // Revealed first, so that the item has a line in the layout when it becomes current and is
    // repainted.
    doc.RevealItem(index, nullptr);
    SetCurrentItem(index, 0);
    RepaintRow(layout.FirstLineOfItem(index));
}

void COutlinerView::SelectTextInItem(int index, int start, int length)
{
    if (doc.GetItemOrNull(index) == nullptr)
        return;
    DeselectAll();
    doc.RevealItem(index, nullptr);
    const std::string& text = doc.GetItem(index)->GetText();
    // Start and length are cut to the text: start 3 and length 10 in 8 bytes select 3 to 8. A
    // negative length counts as 0 and just places the caret. Snapping keeps both ends off the
    // middle of a character.
    const int from = SnapToCharBoundary(index, std::clamp(start, 0, static_cast<int>(text.size())));
    const int to = SnapToCharBoundary(index, std::clamp(start + std::max(length, 0), from, static_cast<int>(text.size())));
    // Before SetTextSelection, which notes the current item as the owner of the selection. The
    // caret goes to the selection's end.
    SetCurrentItem(index, to);
    SetTextSelection(from, to);
    EnsureCaretVisible();
    RepaintRow(layout.FirstLineOfItem(index));
}

void COutlinerView::ClearTextSelection()
{
    // Both ends at -1 mean no selected text.
    selStart = selEnd = -1;
    RepaintRow(layout.FirstLineOfItem(CurrentItemIndex()));
}

void COutlinerView::DeselectAll()
{
    ClearTextSelection();
    doc.ClearSelection(nullptr);
}

void COutlinerView::SetTextSelection(int start, int end)
{
    // An empty or reversed range clears the selection, so a stored one has start below end.
    if (start < 0 || end <= start) {
        selStart = selEnd = -1;
    } else {
        selStart = start;
        selEnd = end;
        // The offsets mean something only within this item's text, so its index is kept with them.
        selItem = CurrentItemIndex();
    }
    RepaintRow(layout.FirstLineOfItem(CurrentItemIndex()));
}

int COutlinerView::CurrentItemIndex() const
{
    return doc.GetCurrentItem() != nullptr ? doc.GetOutline().currentItem : -1;
}

int COutlinerView::CaretOffset() const
{
    const COutlineItem* item = doc.GetCurrentItem();
    if (item == nullptr)
        return 0;
    // The stored cursor may lie beyond the text, for instance after the text became shorter, so it
    // is limited before anyone uses it as an index.
    return std::clamp(doc.GetOutline().cursor, 0, static_cast<int>(item->GetText().size()));
}

const std::string& COutlinerView::CurrentText() const
{
    // Static, so that the returned reference stays valid when there is no current item.
    static const std::string none;
    const COutlineItem* item = doc.GetCurrentItem();
    return item != nullptr ? item->GetText() : none;
}
