// The main frame's toolbars, status panes and outline tabs, and the stored workspace (window layout,
// bars and the open outline windows with their placement and splitter sizes).

#include "MainFrame.h"

#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "ChildFrame.h"
#include "ChildFrameState.h"
#include "CommandIds.h"
#include "OutlineTabWnd.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "PathMacros.h"
#include "Profile.h"
#include "StatusPanes.h"
#include "StringTable.h"
#include "ToolBars.h"

#include <QDataStream>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char* kWorkspaceSection = "WorkspaceState";
constexpr const char* kWorkspaceValue = "Main";
// The workspace store: "TVKS", its version, the main window's geometry and bar layout, the active
// window's position and one length-prefixed frame record per outline window.
constexpr std::uint32_t kStoreMagic = 0x534B5654;  // "TVKS" as stored
constexpr std::uint32_t kStoreVersion = 2;
// The workspace format of earlier versions (a Qt data stream), read once and then replaced.
constexpr quint32 kInterimMagic = 0x54564B57;  // "TVKW"
constexpr qint32 kInterimVersion = 1;
// A workspace of more windows than this is not one this program wrote.
constexpr std::uint32_t kMaxWorkspaceWindows = 1000;

std::string ToString(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteBlob(CArchive& ar, const std::string& bytes)
{
    ar.WriteDWord(static_cast<std::uint32_t>(bytes.size()));
    ar.Write(bytes.data(), bytes.size());
}

std::string ReadBlob(CArchive& ar)
{
    const std::uint32_t length = ar.ReadDWord();
    ar.CheckCount(length, 1);
    return ar.ReadBytes(length);
}

}  // namespace

// ---- bars ----

bool CMainFrame::CreateBars()
{
    frameBars = new CFrameBars(*this, app);
    if (!frameBars->Create(GetAppSettings().GetLargeToolbars()))
        return false;
    statusPanes = new CStatusPanes(*statusBar());

    // View menu: the toolbars, each with its check mark.
    if (QMenu* view = GetMenu("view")) {
        QMenu* bars = AddSubMenu(view, "toolbars", tr("&Toolbars"));
        for (int b = 0; b < CFrameBars::barCount; ++b)
            AddCommand(bars, CFrameBars::ToggleCommand(static_cast<CFrameBars::Bar>(b)));
    }

    // Ctrl+F6 and Ctrl+Shift+F6 step through the outline windows in tab order.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { ActivateNextTab(true); });
    // The MDI area may claim the same key for its own window order; tab order wins.
    connect(next, &QShortcut::activatedAmbiguously, this, [this] { ActivateNextTab(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] { ActivateNextTab(false); });
    connect(previous, &QShortcut::activatedAmbiguously, this, [this] { ActivateNextTab(false); });
    return true;
}

void CMainFrame::IdleUpdateBars()
{
    if (frameBars != nullptr)
        frameBars->IdleUpdate();
    if (statusPanes != nullptr) {
        CChildFrame* active = GetActiveChildFrame();
        statusPanes->Update(app, active != nullptr ? active->GetDocument() : nullptr, outsideSyncRunning);
    }
    if (tabWnd != nullptr && tabsShown)
        tabWnd->Sync();
}

void CMainFrame::FillFilterCombo()
{
    if (frameBars != nullptr)
        frameBars->FillFilterCombo();
    RequestIdleUpdate();
}

void CMainFrame::FillViewCombo()
{
    if (frameBars != nullptr)
        frameBars->FillViewCombo();
    RequestIdleUpdate();
}

// ---- tabs ----

void CMainFrame::ShowMdiTabs(bool show)
{
    tabsShown = show;
    if (mdiArea == nullptr)
        return;
    if (show && tabWnd == nullptr) {
        // The MDI area moves into a host that also holds the strip; "TabsOnTop" is read once, here.
        auto* host = new QWidget(this);
        host->setObjectName("mdiHost");
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QWidget* area = takeCentralWidget();
        tabWnd = new COutlineTabWnd(*this, *mdiArea, host);
        const bool onTop = GetProfileInt("App", "TabsOnTop", 0) != 0;
        tabWnd->setShape(onTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
        if (onTop)
            layout->addWidget(tabWnd);
        layout->addWidget(area, 1);
        if (!onTop)
            layout->addWidget(tabWnd);
        setCentralWidget(host);
    }
    if (tabWnd != nullptr) {
        tabWnd->setVisible(show);
        if (show)
            tabWnd->Sync();
    }
}

void CMainFrame::ActivateNextTab(bool next)
{
    if (tabWnd == nullptr || !tabsShown) {
        if (next)
            mdiArea->activateNextSubWindow();
        else
            mdiArea->activatePreviousSubWindow();
        return;
    }
    tabWnd->Sync();
    const int n = tabWnd->count();
    if (n < 2)
        return;
    const int c = std::max(0, tabWnd->currentIndex());
    const int target = next ? (c + 1 == n ? 0 : c + 1) : (c == 0 ? n - 1 : c - 1);
    if (CChildFrame* frame = tabWnd->GetTabFrame(target)) {
        mdiArea->setActiveSubWindow(frame);
        tabWnd->Sync();
    }
}

void CMainFrame::CloseOtherOutlines(CChildFrame* keep)
{
    // Each window closes on its own turn and asks about its own unsaved changes.
    for (COutlinerDoc* doc : app.GetDocuments()) {
        CChildFrame* frame = app.GetDocumentFrame(doc);
        if (frame != nullptr && frame != keep && !frame->IsClosed())
            frame->PostCommand(Cmd::fileClose);
    }
}

void CMainFrame::NoteNormalRect(QObject* watched)
{
    auto* frame = qobject_cast<CChildFrame*>(watched);
    if (frame == nullptr || frame->isMaximized() || frame->isMinimized() || !frame->isVisible())
        return;
    frame->setProperty(COXChildFrameState::kNormalRectProperty, frame->geometry());
}

// ---- workspace ----

QByteArray CMainFrame::SaveWorkspaceState() const
{
    CArchive ar;
    ar.WriteDWord(kStoreMagic);
    ar.WriteDWord(kStoreVersion);
    WriteBlob(ar, ToString(saveGeometry()));
    WriteBlob(ar, ToString(saveState()));
    std::vector<std::string> records;
    int activeIndex = -1;
    CChildFrame* active = GetActiveChildFrame();
    for (CChildFrame* frame : GetChildFrames()) {
        const COutlinerDoc* doc = frame->GetDocument();
        if (doc == nullptr)
            continue;
        COXChildFrameState state;
        if (!state.CaptureFrame(*frame))
            continue;
        // An outline never saved to a file has nothing to reopen, but its window is kept without a file:
        // a start that brings no window back then knows there were some, and makes a new outline.
        if (doc->IsNewUntitled())
            state.documentPath.clear();
        CArchive record;
        state.Serialize(record);
        if (frame == active)
            activeIndex = static_cast<int>(records.size());
        records.push_back(record.GetBuffer());
    }
    ar.WriteInt(activeIndex);
    ar.WriteDWord(static_cast<std::uint32_t>(records.size()));
    for (const std::string& record : records)
        WriteBlob(ar, record);
    const std::string& bytes = ar.GetBuffer();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool CMainFrame::RestoreWorkspaceState(const QByteArray& bytes, bool restoreDocuments)
{
    if (bytes.size() >= 4) {
        QDataStream probe(bytes);
        quint32 magic = 0;
        probe >> magic;
        if (magic == kInterimMagic)
            return RestoreInterimWorkspace(bytes, restoreDocuments);
    }
    struct Stored {
        std::string geometry, state;
        int activeIndex = -1;
        std::vector<std::string> records;
    } stored;
    try {
        CArchive ar(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (ar.ReadDWord() != kStoreMagic || ar.ReadDWord() != kStoreVersion)
            return false;
        stored.geometry = ReadBlob(ar);
        stored.state = ReadBlob(ar);
        stored.activeIndex = ar.ReadInt();
        const std::uint32_t count = ar.ReadDWord();
        if (count > kMaxWorkspaceWindows)
            return false;
        ar.CheckCount(count, 4);
        for (std::uint32_t i = 0; i < count; ++i)
            stored.records.push_back(ReadBlob(ar));
    } catch (const CArchiveException&) {
        return false;
    }
    restoreGeometry(QByteArray(stored.geometry.data(), static_cast<qsizetype>(stored.geometry.size())));
    restoreState(QByteArray(stored.state.data(), static_cast<qsizetype>(stored.state.size())));
    if (!restoreDocuments)
        return true;

    // The windows go back inside the MDI area as it stands (or as the main window will be).
    const QRect bounds = mdiArea->isVisible() ? mdiArea->viewport()->rect() : QRect(QPoint(0, 0), size());
    CChildFrame* activeFrame = nullptr;
    CChildFrame* lastFrame = nullptr;
    bool activeMaximized = false;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < stored.records.size(); ++i) {
        // A damaged record costs its own window only.
        COXChildFrameState state;
        try {
            CArchive record(stored.records[i]);
            state.Serialize(record);
        } catch (const CArchiveException&) {
            continue;
        }
        // The windows were maximized when the active one was, whether or not its outline comes back.
        if (static_cast<int>(i) == stored.activeIndex)
            activeMaximized = state.placement.showCmd == CWindowPlacement::maximized;
        std::string missingFile;
        CChildFrame* frame = state.RestoreFrame(app, bounds, &missingFile);
        if (!missingFile.empty())
            missing.push_back(missingFile);
        if (frame == nullptr)
            continue;
        lastFrame = frame;
        if (state.saveSplitterState && !state.splitterStates.empty()) {
            // Once more after the window is shown and has applied the outline's own share.
            QPointer<CChildFrame> target(frame);
            QTimer::singleShot(0, this, [target, state] {
                if (target != nullptr && !target->IsClosed())
                    state.RestoreSplitter(*target);
            });
        }
        if (state.placement.showCmd == CWindowPlacement::minimized)
            frame->showMinimized();
        if (static_cast<int>(i) == stored.activeIndex)
            activeFrame = frame;
    }
    if (activeFrame == nullptr)
        activeFrame = lastFrame;
    if (activeFrame != nullptr) {
        mdiArea->setActiveSubWindow(activeFrame);
        if (activeMaximized)
            activeFrame->showMaximized();
    }
    ReportMissingOutlines(missing);
    // Windows were stored and none came back (outlines never saved, files gone): start-up then makes a
    // new outline, as on a first start, instead of showing an empty program.
    return lastFrame != nullptr || stored.records.empty();
}

void CMainFrame::ReportMissingOutlines(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    std::string list;
    for (const std::string& path : paths)
        list += (list.empty() ? "" : "\n") + path;
    ShowAppMessage(AppStringId::idLastSessionOutlinesMissing,
                   FormatStringId(AppStringId::idLastSessionOutlinesMissing, list.c_str()), PromptButtons::ok,
                   PromptIcon::warning);
}

bool CMainFrame::RestoreInterimWorkspace(const QByteArray& bytes, bool restoreDocuments)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 version = 0;
    QByteArray geometry, state;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kInterimMagic || version != kInterimVersion)
        return false;
    in >> geometry >> state;
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > kMaxWorkspaceWindows)
        return false;
    struct Window {
        std::string path;
        bool maximized = false;
        bool active = false;
    };
    std::vector<Window> windows;
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        bool maximized = false, active = false;
        in >> path >> maximized >> active;
        if (in.status() != QDataStream::Ok)
            return false;
        std::string expanded = path.toStdString();
        ExpandPathMacros(expanded);
        windows.push_back({expanded, maximized, active});
    }
    restoreGeometry(geometry);
    restoreState(state);
    if (!restoreDocuments)
        return true;
    CChildFrame* activeFrame = nullptr;
    bool anyMaximized = false;
    std::vector<std::string> missing;
    CChildFrame* lastFrame = nullptr;
    for (const Window& window : windows) {
        anyMaximized = anyMaximized || window.maximized;
        if (!QFileInfo::exists(QString::fromStdString(window.path))) {
            missing.push_back(window.path);
            continue;
        }
        COutlinerDoc* doc = app.OpenDocumentFile(window.path);
        CChildFrame* frame = doc != nullptr ? app.GetDocumentFrame(doc) : nullptr;
        if (frame == nullptr)
            continue;
        lastFrame = frame;
        if (window.active)
            activeFrame = frame;
    }
    if (activeFrame == nullptr)
        activeFrame = lastFrame;
    if (activeFrame != nullptr) {
        mdiArea->setActiveSubWindow(activeFrame);
        if (anyMaximized)
            activeFrame->showMaximized();
    }
    ReportMissingOutlines(missing);
    return lastFrame != nullptr || windows.empty();
}

void CMainFrame::SaveWorkspace() const
{
    const QByteArray bytes = SaveWorkspaceState();
    WriteProfileBinary(kWorkspaceSection, kWorkspaceValue, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool CMainFrame::RestoreWorkspace(bool restoreDocuments)
{
    std::vector<std::uint8_t> bytes;
    if (!GetProfileBinary(kWorkspaceSection, kWorkspaceValue, bytes))
        return false;
    return RestoreWorkspaceState(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), restoreDocuments);
}
