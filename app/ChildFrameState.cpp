/*
 * Converts an outline window into a storable record and back. Capturing copies the rectangle, the
 * document path and the pane sizes into the inherited record fields. Restoring reads those fields
 * in the opposite direction: it expands the path, has the application open the file, and then
 * places the frame that comes out of it. The frame exists only once the document is open, so
 * geometry and splitter sizes come last.
 */
#include "ChildFrameState.h"

#include "ChildFrame.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "PathMacros.h"

#include <QFileInfo>
#include <QSplitter>

#include <algorithm>

namespace {

// A restored window is never smaller than this, whatever was stored.
constexpr int kMinWidth = 120;
constexpr int kMinHeight = 80;

}  // namespace

bool COXChildFrameState::CaptureFrame(const CChildFrame& frame)
{
    placement = CWindowPlacement{};
    if (!frame.isVisible())
        placement.showCmd = CWindowPlacement::hide;
    else if (frame.isMinimized())
        placement.showCmd = CWindowPlacement::minimized;
    else if (frame.isMaximized())
        placement.showCmd = CWindowPlacement::maximized;
    else
        placement.showCmd = CWindowPlacement::normal;
    // A maximized or minimized window keeps the rectangle it had before (the main frame notes it).
    QRect rect = frame.geometry();
    // Without the noted property the current geometry is stored, even for a maximized or minimized
    // window.
    if ((frame.isMaximized() || frame.isMinimized()) && frame.property(kNormalRectProperty).isValid())
        rect = frame.property(kNormalRectProperty).toRect();
    placement.left = rect.left();
    placement.top = rect.top();
    // Right and bottom lie one past the last pixel, unlike QRect::right(). Left 10 and width 300
    // store 310, and RestoreFrame gets 300 back as 310 - 10.
    placement.right = rect.left() + rect.width();
    placement.bottom = rect.top() + rect.height();
    placement.minX = placement.minY = placement.maxX = placement.maxY = -1;

    const COutlinerDoc* doc = frame.GetDocument();
    // On this return the placement is already new, while path, class names and splitter states
    // keep their former values.
    if (doc == nullptr)
        return false;
    documentPath = doc->GetPathName();
    CollapsePathMacros(documentPath);
    documentClass = kDocumentClass;
    frameClass = kFrameClass;
    viewClass = kViewClass;
    // CaptureSplitter only appends, so the states of an earlier capture have to go first.
    splitterStates.clear();
    return !saveSplitterState || CaptureSplitter(frame);
}

bool COXChildFrameState::CaptureSplitter(const CChildFrame& frame)
{
    const QSplitter* splitter = frame.GetSplitter();
    if (splitter == nullptr)
        return true;
    // A splitter over and under is rows; side by side it is columns.
    const bool rows = splitter->orientation() == Qt::Vertical;
    const QList<int> sizes = splitter->sizes();
    for (int i = 0; i < sizes.size(); ++i) {
        const QWidget* pane = splitter->widget(i);
        const int minimum = pane == nullptr ? 0 : rows ? pane->minimumHeight() : pane->minimumWidth();
        splitterStates.push_back({rows, i, sizes[i], minimum});
    }
    return true;
}

bool COXChildFrameState::RestoreSplitter(CChildFrame& frame) const
{
    QSplitter* splitter = frame.GetSplitter();
    if (splitter == nullptr)
        return true;
    const bool rows = splitter->orientation() == Qt::Vertical;
    // Starting from the present sizes lets a pane without a stored state keep its own.
    QList<int> sizes = splitter->sizes();
    bool any = false;
    for (const CSplitterColRowState& state : splitterStates) {
        // States of the other arrangement (the notes pane moved meanwhile) do not apply.
        if (state.isRow != rows || state.index < 0 || state.index >= sizes.size())
            continue;
        sizes[state.index] = std::max(0, state.size);
        any = true;
    }
    if (any)
        splitter->setSizes(sizes);
    return true;
}

bool COXChildFrameState::FindTemplate() const
{
    return documentClass == kDocumentClass;
}

QRect COXChildFrameState::ClampToArea(const QRect& rect, const QRect& bounds)
{
    if (!bounds.isValid())
        return rect;
    // The inner min keeps the lower limit from passing the upper one, which std::clamp requires:
    // in bounds 100 wide the limits are 100 and 100, not 120 and 100.
    const int width = std::clamp(rect.width(), std::min(kMinWidth, bounds.width()), bounds.width());
    const int height = std::clamp(rect.height(), std::min(kMinHeight, bounds.height()), bounds.height());
    // Needs the final width. In bounds from 0 with width 1000, a window 300 wide stored at 900
    // moves to 700.
    const int left = std::clamp(rect.left(), bounds.left(), bounds.left() + bounds.width() - width);
    const int top = std::clamp(rect.top(), bounds.top(), bounds.top() + bounds.height() - height);
    return QRect(left, top, width, height);
}

CChildFrame* COXChildFrameState::RestoreFrame(COutlinerApp& app, const QRect& bounds, std::string* missingFile)
{
    if (!FindTemplate())
        return nullptr;
    std::string path = documentPath;
    ExpandPathMacros(path);
    // A stored window without a file (an outline never saved) has nothing to bring back.
    if (path.empty())
        return nullptr;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        if (missingFile != nullptr)
            *missingFile = path;
        return nullptr;
    }
    COutlinerDoc* doc = app.OpenDocumentFile(path);
    CChildFrame* frame = doc != nullptr ? app.GetDocumentFrame(doc) : nullptr;
    if (frame == nullptr)
        return nullptr;
    const QRect stored(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top);
    // An empty or reversed rectangle is skipped, and the frame keeps the geometry it was opened
    // with.
    if (stored.width() > 0 && stored.height() > 0) {
        if (frame->isMaximized())
            frame->showNormal();
        frame->setGeometry(ClampToArea(stored, bounds));
    }
    if (saveSplitterState)
        RestoreSplitter(*frame);
    return frame;
}
