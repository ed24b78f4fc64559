#include "ChildFrame.h"

#include "AppSettings.h"
#include "ChildFrameSearch.h"
#include "CommandIds.h"
#include "DocumentLifeCycle.h"
#include "MainFrame.h"
#include "MenuIds.h"
#include "NotesEditView.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlineDetailsDlg.h"
#include "OutlinerView.h"
#include "PathMacros.h"
#include "PlaceholderPanes.h"
#include "PreferencesSheet.h"
#include "TarvikUserConfig.h"
#include "ViewDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QSplitter>

#include <cmath>

namespace {

ChildPaneFactory& PaneFactory()
{
    static ChildPaneFactory factory;
    return factory;
}

void MakePlaceholderPanes(CChildFrame& frame, COutlinerDoc& doc, QWidget*& outline, QWidget*& notes)
{
    outline = new COutlineListPane(frame, doc);
    notes = new CNotesEditView(doc, &frame);
}

}  // namespace

std::string GetInstallPathMacro()
{
    return GetInstallAuxPathFolder().empty() ? "%INSTALLPATH%" : "%INSTALLAUXPATH%";
}

void SetChildPaneFactory(ChildPaneFactory factory)
{
    PaneFactory() = std::move(factory);
}

void MakeProgramPanes(CChildFrame& frame, COutlinerDoc& doc, QWidget*& outline, QWidget*& notes)
{
    auto* view = new COutlinerView(doc, &frame);
    InstallViewDialogs(*view, doc);
    // Category and keyword icons come from the application's icon set and the user's keyword list.
    if (COutlinerApp* app = GetTheApp())
        view->SetIconSources(&app->GetIconDb(), app->GetUserConfig() != nullptr ? &app->GetUserConfig()->keywords : nullptr);
    outline = view;
    notes = new CNotesEditView(doc, &frame);
}

// Keeps the window title with the document: every change the document announces may have changed its
// modified mark or its zoom, which the title shows.
class CChildFrame::CTitleWatcher : public CView {
public:
    explicit CTitleWatcher(CChildFrame& frame) : frame(frame) {}
    void OnUpdate(CView*, std::uint32_t, const COutlineItem*) override { frame.UpdateTitle(); }

private:
    CChildFrame& frame;
};

CChildFrame::CChildFrame(COutlinerApp& app, COutlinerDoc& doc, QWidget* parent)
    : QMdiSubWindow(parent), app(app), doc(&doc), titleWatcher(std::make_unique<CTitleWatcher>(*this))
{
    setObjectName("outlineFrame");
    doc.AddView(titleWatcher.get());
    RegisterCommands();
    RegisterSearchCommands();
}

CChildFrame::~CChildFrame()
{
    // The panes are views of the document: they go before it does.
    delete splitter;
    splitter = nullptr;
    outlinePane = notesPane = nullptr;
    titleWatcher.reset();
    app.OnFrameClosed(this);
}

bool CChildFrame::CreateClient()
{
    const bool beside = GetAppSettings().GetNotesLocation();
    splitter = new QSplitter(beside ? Qt::Horizontal : Qt::Vertical);
    splitter->setObjectName("outlineSplitter");
    splitter->setChildrenCollapsible(false);
    QWidget* outline = nullptr;
    QWidget* notes = nullptr;
    if (PaneFactory())
        PaneFactory()(*this, *doc, outline, notes);
    else
        MakePlaceholderPanes(*this, *doc, outline, notes);
    if (outline == nullptr || notes == nullptr) {
        delete outline;
        delete notes;
        delete splitter;
        splitter = nullptr;
        return false;
    }
    outlinePane = outline;
    notesPane = notes;
    // Whichever panes these are, the frame hears which of them takes the focus.
    outlinePane->installEventFilter(this);
    notesPane->installEventFilter(this);
    splitter->addWidget(outlinePane);
    splitter->addWidget(notesPane);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    setWidget(splitter);
    // The outline pane starts with most of the room; the sizes apply once the window has its size.
    pendingPercent = 100 - kInitialOutlinePercent;
    resize(400, 300);
    UpdateTitle();
    return true;
}

bool CChildFrame::IsSideBySide() const
{
    return splitter != nullptr && splitter->orientation() == Qt::Horizontal;
}

int CChildFrame::ComputeSplitPercent(int outline, int notes)
{
    const int total = outline + notes;
    if (total <= 0)
        return 0;
    return static_cast<int>(std::trunc(static_cast<double>(notes) * 100.0 / total + 0.5));
}

int CChildFrame::ComputeOutlineSize(int total, int percent)
{
    percent = std::max(0, std::min(percent, 100));
    return total * (100 - percent) / 100;
}

CChildFrame::PaneSizes CChildFrame::ComputePaneSizes(int width, int height, int rememberedWidth, int rememberedHeight)
{
    PaneSizes sizes;
    if (rememberedWidth != 0 || rememberedHeight != 0) {
        sizes.outlineWidth = rememberedWidth;
        sizes.outlineHeight = rememberedHeight;
        sizes.notesWidth = width - rememberedWidth;
        sizes.notesHeight = height - rememberedHeight;
    } else {
        sizes.outlineWidth = width / 3;
        sizes.outlineHeight = height / 2;
        sizes.notesWidth = 2 * (width / 3);
        sizes.notesHeight = height / 2;
    }
    return sizes;
}

int CChildFrame::GetSplitPercent() const
{
    if (splitter == nullptr)
        return 0;
    // Before the window has its size, the share it is about to get.
    if (pendingPercent >= 0)
        return pendingPercent;
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2)
        return 0;
    return ComputeSplitPercent(sizes[0], sizes[1]);
}

void CChildFrame::SetSplitPercent(int percent)
{
    if (splitter == nullptr)
        return;
    percent = std::max(0, std::min(percent, 100));
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.size() >= 2 ? sizes[0] + sizes[1] : 0;
    if (total <= 0 || !splitter->isVisible()) {
        pendingPercent = percent;
        return;
    }
    pendingPercent = -1;
    const int outline = ComputeOutlineSize(total, percent);
    splitter->setSizes({outline, total - outline});
}

void CChildFrame::ApplyPendingSplit()
{
    if (pendingPercent < 0 || splitter == nullptr || !splitter->isVisible())
        return;
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || sizes[0] + sizes[1] <= 0)
        return;
    SetSplitPercent(pendingPercent);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == outlinePane || watched == notesPane))
        OnPaneActivated(watched == notesPane);
    return QMdiSubWindow::eventFilter(watched, event);
}

bool CChildFrame::focusNextPrevChild(bool next)
{
    // Qt hides a window that holds the focus when it swaps it out of the maximized state for another
    // one, and would pass the focus on to the window's next pane, the notes. The window would then take
    // the notes pane for the user's choice (its keys and commands) and get the focus back there when it
    // comes forward again. The focus stays in the pane the user left it in until the other window takes
    // it.
    if (!isVisible())
        return true;
    return QMdiSubWindow::focusNextPrevChild(next);
}

void CChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    ApplyPendingSplit();
}

void CChildFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    ApplyPendingSplit();
}

void CChildFrame::RememberPaneSizes()
{
    if (splitter == nullptr || outlinePane == nullptr || notesPane == nullptr)
        return;
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || sizes[0] == 0 || sizes[1] == 0)
        return;
    if (IsSideBySide()) {
        sideWidth = outlinePane->width();
        sideHeight = outlinePane->height();
    } else {
        stackedWidth = outlinePane->width();
        stackedHeight = outlinePane->height();
    }
}

void CChildFrame::UpdateSplitLayout()
{
    if (splitter == nullptr)
        return;
    ApplyPendingSplit();
    RememberPaneSizes();
    // Called only after the setting changed, so flipping follows it.
    const bool nowBeside = !IsSideBySide();
    splitter->setOrientation(nowBeside ? Qt::Horizontal : Qt::Vertical);
    // The room the two panes share: the client area less the splitter's handle.
    const QSize client = splitter->size();
    const int width = std::max(0, client.width() - splitter->handleWidth());
    const int height = std::max(0, client.height() - splitter->handleWidth());
    const PaneSizes sizes = nowBeside ? ComputePaneSizes(width, height, sideWidth, sideHeight)
                                      : ComputePaneSizes(width, height, stackedWidth, stackedHeight);
    if (nowBeside)
        splitter->setSizes({sizes.outlineWidth, sizes.notesWidth});
    else
        splitter->setSizes({sizes.outlineHeight, sizes.notesHeight});
}

QWidget* CChildFrame::FindView(bool notes) const
{
    return notes ? notesPane : outlinePane;
}

void CChildFrame::ActivateView(bool notes)
{
    if (QWidget* view = FindView(notes)) {
        view->setFocus(Qt::OtherFocusReason);
        OnPaneActivated(notes);
    }
}

void CChildFrame::SetDialogOpen(bool open)
{
    dialogOpen = open;
}

void CChildFrame::ReplaceSelection(const std::string& findText, const std::string& replacement)
{
    // The pane that last had the focus (a dialog may hold it now).
    QWidget* pane = notesPane != nullptr && (notesPane->hasFocus() || notesActive) ? notesPane : outlinePane;
    doc->ReplaceFoundText(dynamic_cast<CView*>(pane), findText, replacement);
}

void CChildFrame::OnPaneActivated(bool notes)
{
    notesActive = notes;
    if (CMainFrame* main = app.GetMainFrame())
        main->LoadAccelerators(notes ? Accel::notes : Accel::grid);
}

CCommandTarget* CChildFrame::GetActiveViewTarget() const
{
    return dynamic_cast<CCommandTarget*>(FindView(notesActive));
}

void CChildFrame::UpdateTitle()
{
    const QString title = QString::fromStdString(doc->GetTitle());
    if (windowTitle() != title)
        setWindowTitle(title);
}

QMenu* CChildFrame::GetCategoryMenu() const
{
    return app.GetMainFrame() != nullptr ? app.GetMainFrame()->GetMenu("category") : nullptr;
}

QMenu* CChildFrame::GetExportMenu() const
{
    return app.GetMainFrame() != nullptr ? app.GetMainFrame()->GetMenu("export") : nullptr;
}

QMenu* CChildFrame::GetTemplatePrintMenu() const
{
    return app.GetMainFrame() != nullptr ? app.GetMainFrame()->GetMenu("templatePrint") : nullptr;
}

void CChildFrame::PostCommand(unsigned commandId)
{
    QPointer<CChildFrame> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, commandId] {
            if (self)
                self->RunCommand(commandId);
        },
        Qt::QueuedConnection);
}

bool CChildFrame::RunCommand(unsigned commandId)
{
    return ExecuteCommand(commandId);
}

namespace {

// The properties dialog reaches the main window's outline list through this.
class CMainFrameDetailsHost : public IOutlineDetailsHost {
public:
    explicit CMainFrameDetailsHost(COutlinerApp& app) : app(app) {}
    bool RenameOutline(COutlineEntry& entry, const std::string& newName) override
    {
        CMainFrame* main = app.GetMainFrame();
        return main != nullptr && main->RenameOutline(entry, newName);
    }
    void SaveUserConfig() override
    {
        if (CTarvikUserConfig* config = app.GetUserConfig())
            config->Save();
    }
    void RefreshOutlinesBar() override
    {
        if (CMainFrame* main = app.GetMainFrame())
            main->RefreshOutlinesBar();
    }

private:
    COutlinerApp& app;
};

}  // namespace

void CChildFrame::OnOutlineDetails()
{
    CMainFrameDetailsHost host(app);
    COutlineDetailsDlg dialog(doc, &host, this);
    dialog.exec();
}

void CChildFrame::RegisterCommands()
{
    OnCommand(Cmd::fileSave, [this](unsigned) { app.SaveDocument(*doc, false); });
    OnCommand(Cmd::fileSaveAs, [this](unsigned) { app.SaveDocument(*doc, true); });
    OnCommand(Cmd::fileClose, [this](unsigned) { close(); });
    OnCommand(Cmd::reloadFromFile, [this](unsigned) { GetDocumentLifeCycle().ReloadFromFile(*doc); });
    OnCommand(Cmd::outlineDetails, [this](unsigned) { OnOutlineDetails(); });
    OnCommand(Cmd::syncWithPartnerFile, [this](unsigned) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        doc->SyncWithPartnerFile(true);
        QApplication::restoreOverrideCursor();
    });
    OnCommand(
        Cmd::synchronize, [this](unsigned) { doc->ToggleSync(); },
        [this](CCmdUI& ui) {
            // The desktop-only user has no handheld to synchronise with.
            ui.Enable(!app.IsDesktopUser());
            ui.SetCheck(doc->IsSyncEnabled());
        });
    OnCommand(Cmd::nextView, [this](unsigned) { OnNextView(); });
    // Always enabled: with no filter used yet it opens the filter list.
    OnCommand(Cmd::enableFilter, [this](unsigned) { OnEnableFilter(); },
              [this](CCmdUI& ui) { ui.SetCheck(doc->IsFilterActive()); });
    // The lists of the menu bar's sub-menus are the grid's; while the notes pane has the focus their
    // entries reach the grid through this frame.
    for (const MenuRange::CRange& range : MenuRange::gridRanges)
        OnCommandRange(range.first, range.last, [this](unsigned id) { OnGridListCommand(id); });
    const auto preferences = [this](int startPage) {
        SetDialogOpen(true);
        CPreferencesSheet sheet(doc, CPreferencesSheet::kOutlineCaption, this, startPage);
        sheet.DoModal();
        SetDialogOpen(false);
    };
    OnCommand(Cmd::preferences, [preferences](unsigned) { preferences(0); });
    OnCommand(Cmd::editCategories, [preferences](unsigned) { preferences(3); });
    RegisterExportCommands();
    RegisterFilterCommands();
}

void CChildFrame::OnNextView()
{
    const COutlineViewDefs& views = doc->GetOutline().viewDefs;
    if (views.empty())
        return;
    // A new outline has no current name yet: its first view is the current one.
    const int found = views.FindViewIndex(views.GetCurrentViewConst().name);
    std::size_t next = found < 0 ? 0 : static_cast<std::size_t>(found) + 1;
    if (next >= views.size())
        next = 0;
    const std::string name = views[next].name;
    doc->SetView(name, nullptr);
}

void CChildFrame::OnEnableFilter()
{
    if (doc->IsFilterActive()) {
        doc->ApplyFilter(-1);
        return;
    }
    const auto last = static_cast<std::uint16_t>(doc->GetOutline().previousFilter);
    if (last == 0xFFFF)
        OnEditFilters();
    else
        doc->ApplyFilter(last);
}

void CChildFrame::OnGridListCommand(unsigned id)
{
    // The grid built the entries and knows what each id was built for (whichever pane is active now).
    if (auto* grid = dynamic_cast<COutlinerView*>(FindView(false)))
        grid->OnRangeCommand(id);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!closed && !app.SaveModified(*doc)) {
        event->ignore();
        return;
    }
    if (closed) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    GetDocumentLifeCycle().OnCloseDocument(*doc);
    closed = true;
    app.OnFrameClosing(this);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The window goes from the MDI area inside the base handling, which then brings forward the next
    // window in the area's activation order. Users expect the outline they used before this one, as the
    // platform's window list does; the area's order stays as it is for everything else (Ctrl+F6 without
    // tabs, cascading and tiling).
    QMdiArea* area = mdiArea();
    const QMdiArea::WindowOrder order = area != nullptr ? area->activationOrder() : QMdiArea::CreationOrder;
    if (area != nullptr)
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    QMdiSubWindow::closeEvent(event);
    if (area != nullptr)
        area->setActivationOrder(order);
}
