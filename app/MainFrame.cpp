/*
 * Builds the main window and ties its menus, keys, status line and outline windows to one command
 * system. Command actions end in ExecuteCommand, which asks the route from the active pane up to
 * the application whether the command is enabled, then runs it along the same kind of route.
 * Display state is refreshed late: handlers call RequestIdleUpdate, and one pass of the idle timer
 * brings actions, titles, bars, auto-save and settings up to date. Create has to run before the
 * window is used, because the constructor makes no menus, MDI area or timers. Questions to the
 * user run nested event loops, so activation, dropping and closing keep flags or queue their work.
 */
#include "MainFrame.h"

#include "AboutDialog.h"
#include "AppMessages.h"
#include "AppSettings.h"
#include "AppStringIds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DocumentLifeCycle.h"
#include "File.h"
#include "Help.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "OutlinesBar.h"
#include "JumpToLinkDlg.h"
#include "MenuIds.h"
#include "PathMacros.h"
#include "PickKeywordsDlg.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "SpellChecker.h"
#include "StringTable.h"
#include "TarvikUserConfig.h"
#include "TextCase.h"
#include "UpdateCheck.h"
#include "ViewFonts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Gives the extension with its dot, in capitals: "notes.otl" becomes ".OTL". The dot is sought in
// the file name alone, so one in a folder name does not count, and a name without a dot gives an
// empty string.
std::string ExtensionOf(const std::string& path)
{
    const std::string name = GetFileNameOfPath(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : AsciiUpper(name.substr(dot));
}

// Qt spells keypad keys "Num++" and "Ctrl+Num+-"; a menu shows them as the user reads the key on the
// keyboard: "Num +", "Ctrl+Num -".
QString KeypadKeyText(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    const QString name = QKeySequence(key.key()).toString(QKeySequence::NativeText);
    // The key's own text is cut off the end of the full text and put back after "Num ". For Ctrl
    // and keypad minus, the full text "Ctrl+-" loses the one character of "-", which leaves
    // "Ctrl+" and gives "Ctrl+Num -".
    const QString full = QKeySequence(QKeyCombination(modifiers, key.key())).toString(QKeySequence::NativeText);
    return full.left(full.size() - name.size()) + QStringLiteral("Num ") + name;
}

// Sets a command's menu text. A menu shows the part after a tab as the key; a keypad key is written
// there in our own spelling, every other key is left to Qt.
void SetMenuText(QAction* action, const QString& plain)
{
    // The plain text must come without a key part, since one is appended here. The shortcut has to
    // be set on the action beforehand, as it decides whether that happens.
    QString text = plain;
    const QKeySequence key = action->shortcut();
    const bool keypad = !key.isEmpty() && (key[0].keyboardModifiers() & Qt::KeypadModifier);
    if (keypad)
        text += u'\t' + KeypadKeyText(key[0]);
    // Update passes call this again and again; leaving an unchanged text alone spares every menu
    // and button showing the action a needless refresh.
    if (text == action->text())
        return;
    action->setText(text);
    // The tooltip of a toolbar button would otherwise show the key part too.
    QString tip;
    if (keypad) {
        for (qsizetype i = 0; i < plain.size(); ++i) {
            // Drops the mnemonic mark and keeps the character after it: "Zoom &In" gives "Zoom
            // In", and "A && B" gives "A & B". A lone mark at the end stops the loop before it
            // reads past the text. For other keys the tip stays empty and Qt derives it from the
            // action's text.
            if (plain[i] == u'&' && ++i >= plain.size())
                break;
            tip += plain[i];
        }
    }
    action->setToolTip(tip);
}

}  // namespace

CMainFrame::CMainFrame(COutlinerApp& app) : app(app)
{
    setObjectName("mainFrame");
}

CMainFrame::~CMainFrame()
{
    // The filter and the application's signals go first, so that nothing that happens during the
    // teardown below calls back into this frame through them.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The outline windows go while this frame is still whole: their going reports back to it.
    if (mdiArea != nullptr) {
        // Deleting the area closes its windows one by one, and the activation signals of that must
        // not reach the frame.
        disconnect(mdiArea, nullptr, this, nullptr);
        delete mdiArea;
        // GetActiveChildFrame and GetChildFrames test this pointer and answer with nothing once it
        // is null.
        mdiArea = nullptr;
    }
    // Another frame may have been registered since; only this one's own registration is withdrawn.
    if (&GetMainFrame() == static_cast<IMainFrame*>(this))
        SetMainFrame(nullptr);
}

// Builds everything in an order that later steps rely on: menus before accelerators and recent
// files, the timers near the end. When the bars cannot be made it returns false with the timers
// still null, which is why the methods that may run early test them.
bool CMainFrame::Create()
{
    setWindowTitle(LoadQString(AppStringId::idAppTitle));
    // The window class's icon: every window of the program shows it.
    QApplication::setWindowIcon(ProgramIcon());
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName("mdiArea");
    setCentralWidget(mdiArea);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    // UpdateFrameTitle in the idle pass may set the title and so fire this signal again. It sets
    // only a title that differs, so the exchange ends after one more pass.
    connect(this, &QWidget::windowTitleChanged, this, [this] { RequestIdleUpdate(); });

    statusBar()->setObjectName("statusBar");
    SetMessageText(AppStringId::idReady);
    // Whatever took the message line (a command's prompt, a menu's tip) gives it back to the idle text.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            SetMessageText(AppStringId::idReady);
    });

    // Every side takes bars; the corners go to the side bars.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

    CreateMenus();
    RegisterCommands();
    if (!CreateBars())
        return false;
    CreateOutlinesBar();
    setAcceptDrops(true);

    // The tab strip follows the DisplayTabs setting; its position the profile value "App"/"TabsOnTop".
    if (GetAppSettings().GetDisplayTabs())
        ShowMdiTabs(true);

    // Comes after the menus, because it goes over the actions made so far and writes keypad keys
    // into their texts.
    LoadAccelerators(Accel::grid);

    autoSaveTimer = new QTimer(this);
    autoSaveTimer->setObjectName("autoSaveTimer");
    connect(autoSaveTimer, &QTimer::timeout, this, &CMainFrame::OnAutoSaveTimer);
    // The switch and the interval are remembered as they were applied; CheckAutoSaveSettings
    // compares the settings with these copies.
    autoSaveOn = GetAppSettings().GetAutoSave();
    autoSaveMinutes = std::clamp(GetAppSettings().GetAutoSaveFrequency(), kMinAutoSaveMinutes, kMaxAutoSaveMinutes);
    if (autoSaveOn)
        SetAutoSaveTimer(autoSaveMinutes);

    idleTimer = new QTimer(this);
    // A single shot with no delay fires once the waiting events are handled, so a burst of
    // requests costs one update.
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(0);
    connect(idleTimer, &QTimer::timeout, this, [this] {
        UpdateCommandActions();
        // The windows' titles first: the tabs show them.
        for (CChildFrame* frame : GetChildFrames())
            frame->UpdateTitle();
        IdleUpdateBars();
        UpdateFrameTitle();
        CheckAutoSaveSettings();
        app.SaveSettingsIfChanged();
    });
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { OnActivateApp(state == Qt::ApplicationActive); });

    UpdateRecentFileMenu();
    UpdateMenusForDocument();
    RequestIdleUpdate();
    return true;
}

// ---- menus and commands ----

QMenu* CMainFrame::AddMenu(const std::string& name, const QString& title)
{
    // The short name is the key for GetMenu, while the object name gets "Menu" added: "file" and
    // "fileMenu". Command states are asked for afresh each time the menu opens, without waiting
    // for the idle pass.
    QMenu* menu = menuBar()->addMenu(title);
    menu->setObjectName(QString::fromStdString(name) + "Menu");
    menus[name] = menu;
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandActions);
    return menu;
}

void CMainFrame::AddCommand(QMenu* menu, unsigned id)
{
    // The action is shared by every place that shows the command, so its state and text are set
    // once and hold in all of them. It is made here if this is the first use of the id.
    QAction* action = GetCommandAction(id);
    SetMenuText(action, CommandText(id));
    menu->addAction(action);
}

void CMainFrame::AddCommands(QMenu* menu, std::initializer_list<unsigned> ids)
{
    for (unsigned id : ids)
        AddCommand(menu, id);
}

// An id missing from the command table gives an empty text, not a failure.
QString CMainFrame::CommandText(unsigned id)
{
    const CCommandInfo* command = FindCommand(id);
    return command != nullptr ? QCoreApplication::translate("Command", command->menuText) : QString();
}

QMenu* CMainFrame::GetMenu(const std::string& name) const
{
    const auto it = menus.find(name);
    return it == menus.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus()
{
    QMenu* file = AddMenu("file", tr("&File"));
    AddCommands(file, {
        Cmd::fileNew, Cmd::fileOpen, Cmd::fileClose, Cmd::closeAll, Cmd::fileSave, Cmd::fileSaveAs, Cmd::saveAll
    });
    file->addSeparator();
    AddCommand(file, Cmd::importOutline);
    QMenu* exportMenu = file->addMenu(tr("Expor&t"));
    exportMenu->setObjectName("exportMenu");
    menus["export"] = exportMenu;
    AddCommands(exportMenu, {Cmd::exportCsv, Cmd::exportText, Cmd::exportHtml, Cmd::exportXml, Cmd::exportPdb});
    // The templates below the fixed exports are listed afresh each time the popup opens.
    connect(exportMenu, &QMenu::aboutToShow, this, [this, exportMenu] {
        UpdateCommandActions();
        // The 5 is the number of fixed exports added just above and has to change with that list.
        // They fill positions 0 to 4, and the templates begin at position 5.
        if (CChildFrame* frame = GetActiveChildFrame()) {
            frame->BuildTemplateMenu(exportMenu, Cmd::templateExportFirst, 5, true);
            return;
        }
        // Works on a copy of the list, because deleting an action also takes it out of the menu.
        // The parent test limits deletion to actions the popup owns; command actions belong to the
        // frame and are still in its map.
        const QList<QAction*> listed = exportMenu->actions();
        for (int i = 5; i < listed.size(); ++i)
            if (listed[i]->parent() == exportMenu)
                delete listed[i];
    });
    file->addSeparator();
    AddCommands(file, {Cmd::filePageSetup, Cmd::filePrint, Cmd::filePrintPreview});
    QMenu* templatePrint = file->addMenu(tr("Te&mplate Print"));
    templatePrint->setObjectName("templatePrintMenu");
    menus["templatePrint"] = templatePrint;
    connect(templatePrint, &QMenu::aboutToShow, this, [this, templatePrint] {
        if (CChildFrame* frame = GetActiveChildFrame())
            frame->BuildTemplateMenu(templatePrint, Cmd::templatePrintFirst, 0, false);
        else
            templatePrint->clear();
    });
    // UpdateRecentFileMenu inserts its entries before this separator, so the pointer is kept.
    recentFileSeparator = file->addSeparator();
    file->addSeparator();
    AddCommand(file, Cmd::appExit);

    QMenu* edit = AddMenu("edit", tr("&Edit"));
    AddCommand(edit, Cmd::editUndo);
    edit->addSeparator();
    AddCommands(edit, {Cmd::editCut, Cmd::editCopy, Cmd::editPaste, Cmd::editSelectAll});

    QMenu* view = AddMenu("view", tr("&View"));
    AddCommand(view, Cmd::viewStatusBar);

    QMenu* item = AddMenu("item", tr("&Item"));
    QMenu* category = item->addMenu(tr("Cate&gory"));
    category->setObjectName("categoryMenu");
    menus["category"] = category;
    AddCommand(category, Cmd::editCategories);
    category->addSeparator();
    connect(category, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandActions);

    QMenu* outline = AddMenu("outline", tr("&Outline"));
    AddCommand(outline, Cmd::preferences);
    AddCommand(outline, Cmd::synchronize);
    outline->addSeparator();
    AddCommands(outline, {Cmd::editFilters, Cmd::enableFilter, Cmd::editActiveFilter});

    QMenu* tools = AddMenu("tools", tr("&Tools"));
    AddCommands(tools, {Cmd::selectUser, Cmd::newOutlineDefaults, Cmd::globalSettings});
    tools->addSeparator();
    AddCommands(tools, {Cmd::keywordList, Cmd::spellCheck, Cmd::spellOptions, Cmd::autoCorrectOptions});

    QMenu* window = AddMenu("window", tr("&Window"));
    AddCommands(window, {Cmd::windowCascade, Cmd::windowTileHorz, Cmd::windowArrange});
    window->addSeparator();
    connect(window, &QMenu::aboutToShow, this, [this, window] {
        // The list of open outlines after the fixed entries.
        for (QAction* action : window->actions())
            if (action->property("windowEntry").toBool())
                window->removeAction(action), action->deleteLater();
        int n = 0;
        for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
            // The running number becomes the mnemonic, as in "&1 notes". The title is put in last,
            // so a percent sign in it is not taken for a placeholder.
            QAction* action = window->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
            action->setProperty("windowEntry", true);
            action->setCheckable(true);
            action->setChecked(sub == mdiArea->activeSubWindow());
            // The entry lives on until the menu is next opened, and its window may close before
            // that. The guarded pointer then turns null and the entry does nothing.
            QPointer<QMdiSubWindow> target(sub);
            connect(action, &QAction::triggered, this, [this, target] {
                if (target)
                    mdiArea->setActiveSubWindow(target);
            });
        }
    });

    QMenu* help = AddMenu("help", tr("&Help"));
    AddCommands(help, {Cmd::help, Cmd::productSupport, Cmd::dictionaries, Cmd::checkForUpdate});
    help->addSeparator();
    AddCommand(help, Cmd::appAbout);

    // Has to come last: it adds to the edit, item, view and outline menus made above and uses the
    // GetMenu results without testing them.
    CreateGridMenus();
}

QMenu* CMainFrame::AddSubMenu(QMenu* parent, const std::string& name, const QString& title)
{
    QMenu* menu = parent->addMenu(title);
    menu->setObjectName(QString::fromStdString(name) + "Menu");
    menus[name] = menu;
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandActions);
    return menu;
}

void CMainFrame::CreateGridMenus()
{
    // The outline grid's commands (the grid answers them while it is the active pane).
    QMenu* edit = GetMenu("edit");
    AddCommand(edit, Cmd::deleteItem);
    edit->addSeparator();
    AddCommands(edit, {Cmd::cutBranch, Cmd::copyBranch, Cmd::pasteBranch, Cmd::deleteBranch});
    edit->addSeparator();
    AddCommand(edit, Cmd::insertDate);
    AddCommand(edit, Cmd::insertTime);
    edit->addSeparator();
    AddCommands(edit, {Cmd::find, Cmd::findNext, Cmd::replace});

    QMenu* item = GetMenu("item");
    item->addSeparator();
    AddCommands(item, {Cmd::indent, Cmd::indentBranch, Cmd::outdent, Cmd::moveUp, Cmd::moveDown});
    item->addSeparator();
    QMenu* type = AddSubMenu(item, "type", tr("&Type"));
    AddCommands(type, {Cmd::typeSimple, Cmd::typeToDo, Cmd::typeTask});
    AddCommand(item, Cmd::nextActionParent);
    QMenu* priority = AddSubMenu(item, "priority", tr("P&riority"));
    AddCommand(priority, Cmd::priorityNone);
    for (unsigned id : {Cmd::priority1, Cmd::priority2, Cmd::priority3, Cmd::priority4, Cmd::priority5})
        AddCommand(priority, id);
    AddCommand(item, Cmd::completed);
    // The date submenus: Select Date and No Date, then the days.
    const auto dateMenu = [&](const char* name, const QString& title, const auto& ids) {
        // The submenu goes into the item menu under a name that GetMenu can find later.
        QMenu* menu = AddSubMenu(item, name, title);
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            if (i == 2)
                menu->addSeparator();
            AddCommand(menu, ids[i]);
        }
    };
    dateMenu("startDate", tr("Start &Date"), MenuCmd::startDates);
    dateMenu("dueDate", tr("Du&e Date"), MenuCmd::dueDates);
    dateMenu("completedDate", tr("Completed D&ate"), MenuCmd::completedDates);
    QMenu* link = AddSubMenu(item, "link", tr("&Link"));
    AddCommand(link, Cmd::unlink);
    AddCommand(link, Cmd::linkWithToDo);
    // Starts out empty; its entries come from the grid when the submenu opens.
    AddSubMenu(link, "withOutline", tr("With &Outline"));
    AddCommand(link, Cmd::openLinkedOutline);
    QMenu* contact = AddSubMenu(item, "contact", tr("Co&ntact"));
    AddCommand(contact, Cmd::clearContact);
    contact->addSeparator();
    QMenu* keywords = AddSubMenu(item, "keywords", tr("&Keywords"));
    AddCommand(keywords, Cmd::insertKeywords);
    AddCommand(keywords, Cmd::removeKeywords);
    item->addSeparator();
    AddCommand(item, Cmd::itemDetails);

    QMenu* view = GetMenu("view");
    view->addSeparator();
    AddCommands(view, {
        Cmd::expandOne, Cmd::collapseOne, Cmd::expandBranch, Cmd::collapseBranch, Cmd::expandAll, Cmd::collapseAll,
        Cmd::showLevel2, Cmd::showLevel3, Cmd::showLevel4
    });
    view->addSeparator();
    AddCommands(view, {Cmd::zoomIn, Cmd::zoomOut, Cmd::zoomOff});
    view->addSeparator();
    AddCommand(view, Cmd::toggleNumbers);
    AddCommand(view, Cmd::toggleGutter);
    QMenu* colorBy = AddSubMenu(view, "colorBy", tr("Co&lor"));
    AddCommands(colorBy, {
        Cmd::colorByNone, Cmd::colorByCategory, Cmd::colorByPriority, Cmd::colorByLevel, Cmd::colorByDueDate
    });
    colorBy->addSeparator();
    AddCommand(colorBy, Cmd::editColors);

    QMenu* outline = GetMenu("outline");
    outline->addSeparator();
    QMenu* filter = AddSubMenu(outline, "filter", tr("&Filter"));
    AddCommand(filter, Cmd::quickFilter);
    AddCommand(filter, Cmd::filterOff);
    QMenu* views = AddSubMenu(outline, "views", tr("&View"));
    AddCommand(views, Cmd::editViews);
    AddCommand(views, Cmd::saveViewsAsDefault);
    AddCommands(outline, {Cmd::sort, Cmd::deleteCompleted, Cmd::resetTasks});

    // The list sub-menus are filled by the active grid each time they open, so their entries match the
    // outline as it is now; each keeps its fixed entries.
    using Runner = COutlinerView::MenuEntryRunner;
    // This connection is made after the one in AddSubMenu, and Qt calls slots in the order of
    // connection, so the fixed commands are updated before the grid adds its entries. With no
    // outline grid to ask, the menu keeps what it held.
    const auto fillFromGrid = [this](QMenu* menu, auto build) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu, build] {
            CChildFrame* child = GetActiveChildFrame();
            if (auto* grid = child != nullptr ? dynamic_cast<COutlinerView*>(child->FindView(false)) : nullptr)
                build(*grid, *menu, GetMenuEntryRunner());
        });
    };
    fillFromGrid(GetMenu("withOutline"), [](COutlinerView& grid, QMenu& menu, const Runner& run) { grid.BuildOutlineLinkMenu(menu, run); });
    // The 2 covers what the menu already holds: here the clearing command and its separator, and
    // two commands each in the keyword and filter menus below. Adding a fixed entry to one of them
    // means raising its number.
    fillFromGrid(contact, [](COutlinerView& grid, QMenu& menu, const Runner& run) { grid.BuildContactMenu(menu, 2, run); });
    fillFromGrid(keywords, [](COutlinerView& grid, QMenu& menu, const Runner& run) { grid.BuildKeywordsMenu(menu, 2, run); });
    fillFromGrid(filter, [](COutlinerView& grid, QMenu& menu, const Runner& run) { grid.BuildFilterMenu(menu, 2, run); });
    fillFromGrid(views, [](COutlinerView& grid, QMenu& menu, const Runner& run) { grid.BuildViewsMenu(menu, run); });
}

// The first function runs a command; the optional second one answers the question about its state,
// which ExecuteCommand also asks before running it.
void CMainFrame::RegisterCommands()
{
    OnCommand(Cmd::saveAll, [this](unsigned) { app.SaveAllDocuments(); });
    OnCommand(Cmd::jumpToLink, [this](unsigned) { OnJumpToLink(); });
    OnCommand(Cmd::appExit, [this](unsigned) { close(); });
    OnCommand(Cmd::appAbout, [this](unsigned) { CAboutDlg(this).exec(); });
    OnCommand(Cmd::checkForUpdate, [this](unsigned) { CCheckForUpdates(this).exec(); });
    OnCommand(Cmd::help, [](unsigned) { ShowHelpTopic(1); });
    // Enabled on the same condition that OnEditKeywords tests, so the menu does not offer a list
    // that is not there.
    OnCommand(Cmd::keywordList, [this](unsigned) { OnEditKeywords(); },
              [this](CCmdUI& ui) { ui.Enable(app.GetUserConfig() != nullptr); });
    OnCommand(Cmd::spellOptions, [this](unsigned) { GetSpellChecker().ShowOptions(this); });
    OnCommand(Cmd::autoCorrectOptions, [this](unsigned) { GetSpellChecker().ShowAutoCorrectOptions(this); });
    OnCommand(
        Cmd::viewStatusBar, [this](unsigned) { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); });
    // Shared by the three arranging commands, which have nothing to arrange in an empty area.
    const auto needWindows = [this](CCmdUI& ui) { ui.Enable(!mdiArea->subWindowList().isEmpty()); };
    OnCommand(Cmd::windowCascade, [this](unsigned) { mdiArea->cascadeSubWindows(); }, needWindows);
    OnCommand(Cmd::windowTileHorz, [this](unsigned) { mdiArea->tileSubWindows(); }, needWindows);
    OnCommand(Cmd::windowArrange, [this](unsigned) { mdiArea->tileSubWindows(); }, needWindows);
}

QAction* CMainFrame::GetCommandAction(unsigned id)
{
    // There is one action per id for the life of the frame, which owns it as parent. Two actions
    // with the same shortcut would be ambiguous to Qt, and neither would run.
    if (auto it = actions.find(id); it != actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setData(id);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    // Accelerators work whether or not the command has a menu item.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    actions[id] = action;
    return action;
}

std::function<void(unsigned id)> CMainFrame::GetMenuEntryRunner()
{
    return [this](unsigned id) { ExecuteCommand(id); };
}

CommandRoute CMainFrame::GetCommandRoute() const
{
    // Goes from the most particular target to the most general. With no outline open only the
    // frame and the application are left.
    CommandRoute route;
    if (CChildFrame* frame = GetActiveChildFrame()) {
        // The outline window's active pane first, when it answers commands itself.
        if (CCommandTarget* view = frame->GetActiveViewTarget())
            route.push_back(view);
        route.push_back(frame);
    }
    // Routes hold targets that can be changed, while this method is const so that QueryCommand can
    // be const too; the cast bridges the two.
    route.push_back(const_cast<CMainFrame*>(this));
    route.push_back(&app);
    return route;
}

// False means either that the command is disabled or that no target on the route carried it out.
bool CMainFrame::ExecuteCommand(unsigned id)
{
    // Disabled commands do not run, whatever sent them.
    if (!QueryCommand(id).IsEnabled())
        return false;
    const bool done = RouteCommand(GetCommandRoute(), id);
    // Asked for after the handler has run, and also when no target took the command, so the next
    // idle pass shows the state it left behind.
    RequestIdleUpdate();
    return done;
}

CCmdUI CMainFrame::QueryCommand(unsigned id) const
{
    CCmdUI ui(id);
    RouteCommandUpdate(GetCommandRoute(), ui);
    return ui;
}

void CMainFrame::UpdateCommandActions()
{
    // One route serves the whole pass, since asking for states is not meant to change the active
    // pane.
    const CommandRoute route = GetCommandRoute();
    for (const auto& [id, action] : actions) {
        CCmdUI ui(id);
        RouteCommandUpdate(route, ui);
        action->setEnabled(ui.IsEnabled());
        // Qt ignores setChecked on an action that is not checkable. The action becomes checkable
        // when it is first reported as checked and remains so, which lets a later pass clear the
        // mark.
        if (ui.IsChecked() && !action->isCheckable())
            action->setCheckable(true);
        if (action->isCheckable())
            action->setChecked(ui.IsChecked());
        // A target may supply its own wording. It goes through SetMenuText so that a keypad key is
        // appended again.
        if (ui.HasText())
            SetMenuText(action, QString::fromStdString(ui.GetText()));
    }
}

void CMainFrame::RequestIdleUpdate()
{
    // The timer does not exist until late in Create, and requests before that are dropped; Create
    // makes one of its own at the end. A pass already pending also covers this request.
    if (idleTimer != nullptr && !idleTimer->isActive())
        idleTimer->start();
}

// Finds the command whose key would otherwise open a menu of the menu bar, and returns 0 when
// there is none. Qt's ordinary shortcut handling keeps the accelerators that clash with no menu
// title.
unsigned CMainFrame::AcceleratorAheadOfMnemonic(QObject* receiver, const QKeyEvent& event) const
{
    // Only keys for this window's own widgets: not a dialog's, an open menu's or the menu bar's.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (widget == nullptr || widget->window() != this || qobject_cast<const QMenuBar*>(widget) != nullptr)
        return 0;
    // Only these four modifiers are compared. An accelerator stored with the keypad flag therefore
    // never equals the pressed key here and is left to Qt.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeyCombination pressed(modifiers, static_cast<Qt::Key>(event.key()));
    for (const auto& [key, id] : acceleratorKeys) {
        if (key != pressed)
            continue;
        const QList<QAction*> titles = menuBar()->actions();
        // The mnemonic of "&File" is Alt+F, so an accelerator Alt+F clashes with it. If its
        // command is disabled, 0 is returned and the key opens the menu as usual.
        const bool clash = std::any_of(titles.begin(), titles.end(), [key = key](const QAction* title) {
            return QKeySequence::mnemonic(title->text()) == QKeySequence(key);
        });
        return clash && QueryCommand(id).IsEnabled() ? id : 0;
    }
    return 0;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // Claiming the key in its override keeps the menu bar's mnemonic from taking it; the press
        // that follows runs the command.
        if (const unsigned id = AcceleratorAheadOfMnemonic(watched, *static_cast<QKeyEvent*>(event))) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ExecuteCommand(id);
            return true;
        }
        break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        // Seen for every object of the program, as the filter sits on the application. Input
        // handled inside a widget, without any command, thus still brings the menus and bars up to
        // date.
        RequestIdleUpdate();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        NoteNormalRect(watched);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::LoadAccelerators(unsigned tableId)
{
    // Switching to the table already in use costs nothing, so callers need not keep track of it.
    if (tableId == acceleratorTable)
        return;
    acceleratorTable = tableId;
    const CAcceleratorTable& table = GetAcceleratorTable(tableId);
    std::map<unsigned, QList<QKeySequence>> keys;
    acceleratorKeys.clear();
    for (const auto& [key, id] : table.keys) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText);
        // A command may have several keys. The first one in the table becomes the action's main
        // shortcut, which is the one SetMenuText looks at.
        keys[id].append(sequence);
        // Only single-stroke keys are listed for the mnemonic check, since it compares one key
        // press at a time.
        if (sequence.count() == 1)
            acceleratorKeys.emplace_back(sequence[0], id);
    }
    // Commands absent from the new table lose their old keys. Otherwise a key that moved to
    // another command would belong to two actions at once.
    for (const auto& [id, action] : actions)
        if (keys.find(id) == keys.end())
            action->setShortcuts({});
    // GetCommandAction makes missing actions, so a key works even for a command that no menu or
    // toolbar has asked for yet.
    for (const auto& [id, list] : keys)
        GetCommandAction(id)->setShortcuts(list);
    // Runs once all shortcuts are in place. The part after the tab is cut off first, so "Zoom\tNum
    // +" goes back to "Zoom" before the current key is added; without that the keys would pile up.
    for (const auto& [id, action] : actions)
        SetMenuText(action, action->text().section(u'\t', 0, 0));
}

void CMainFrame::UpdateRecentFileMenu()
{
    QMenu* file = GetMenu("file");
    if (file == nullptr)
        return;
    // The entries leave the menu, but the actions stay in the map and are used again for the same
    // positions. When the list has shrunk, the leftover ones have no text.
    for (QAction* action : recentFileActions) {
        file->removeAction(action);
        action->setText({});
    }
    recentFileActions.clear();
    const CRecentFileList& recent = app.GetRecentFiles();
    for (std::size_t i = 0; i < recent.GetEntries().size(); ++i) {
        // The id carries the position: the third entry is fileMruFirst + 2. Inserting each one
        // before the same separator keeps the list's order.
        const unsigned id = Cmd::fileMruFirst + static_cast<unsigned>(i);
        QAction* action = GetCommandAction(id);
        action->setText(QString::fromStdString(recent.GetMenuText(static_cast<int>(i))));
        file->insertAction(recentFileSeparator, action);
        recentFileActions.push_back(action);
    }
}

void CMainFrame::UpdateMenusForDocument()
{
    // With no outline open the menu bar shows only what works without one.
    const bool hasDocument = GetActiveChildFrame() != nullptr;
    for (const char* name : {"edit", "item", "outline", "window"})
        if (QMenu* menu = GetMenu(name))
            menu->menuAction()->setVisible(hasDocument);
}

// ---- windows ----

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    if (mdiArea == nullptr)
        return nullptr;
    QMdiSubWindow* active = mdiArea->activeSubWindow();
    if (active == nullptr) {
        // An application that is not active has no active subwindow; the current one still counts.
        active = mdiArea->currentSubWindow();
    }
    // A window that is closed but not yet deleted can still be in the area. It counts as no
    // outline, so commands are not routed to it.
    auto* frame = dynamic_cast<CChildFrame*>(active);
    return frame != nullptr && !frame->IsClosed() ? frame : nullptr;
}

std::vector<CChildFrame*> CMainFrame::GetChildFrames() const
{
    std::vector<CChildFrame*> frames;
    if (mdiArea == nullptr)
        return frames;
    // Creation order does not change as windows are activated, unlike stacking order.
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = dynamic_cast<CChildFrame*>(window); frame != nullptr && !frame->IsClosed())
            frames.push_back(frame);
    return frames;
}

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    mdiArea->addSubWindow(frame);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow*)
{
    UpdateMenusForDocument();
    UpdateFrameTitle();
    RequestIdleUpdate();
}

void CMainFrame::UpdateFrameTitle()
{
    // The program's name and the active outline's: "Kelsim Tarvik - [name]" while its window is
    // maximized, "Kelsim Tarvik - name" otherwise. The MDI area sets a title of its own when a window is
    // maximized, restored or closed; this one follows each of those (see the title signal in Create).
    QString title = LoadQString(AppStringId::idAppTitle);
    if (QMdiSubWindow* active = mdiArea != nullptr ? mdiArea->currentSubWindow() : nullptr) {
        if (!active->windowTitle().isEmpty())
            title += (active->isMaximized() ? QStringLiteral(" - [%1]") : QStringLiteral(" - %1")).arg(active->windowTitle());
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::SetMessageText(unsigned stringId)
{
    SetMessageText(LoadString(stringId));
}

void CMainFrame::SetMessageText(const std::string& text)
{
    statusBar()->showMessage(QString::fromStdString(text));
}

void CMainFrame::ShowTransientMessage(const std::string& text)
{
    // When the time runs out the status bar reports an empty message, and the connection made in
    // Create then puts the idle text back.
    statusBar()->showMessage(QString::fromStdString(text), kTransientMessageMs);
}

std::string CMainFrame::GetMessageText() const
{
    return statusBar()->currentMessage().toStdString();
}

void CMainFrame::RefreshOutlinesBar()
{
    if (outlinesBar != nullptr) {
        outlinesBar->SetConfig(app.GetUserConfig());
        outlinesBar->Rebuild();
    }
    RequestIdleUpdate();
}

// Brings forward the outline that was active at the last close, if it is open; it does not open
// one itself.
void CMainFrame::ActivateLastOutline()
{
    std::string last = GetProfileString("App", "LastOutline");
    // closeEvent stores the path with macros collapsed, so they have to be expanded before it can
    // be compared with the documents' paths.
    ExpandPathMacros(last);
    if (last.empty())
        return;
    for (COutlinerDoc* doc : app.GetDocuments())
        if (IsSameFile(doc->GetPathName(), last)) {
            if (CChildFrame* frame = app.GetDocumentFrame(doc))
                mdiArea->setActiveSubWindow(frame);
            return;
        }
}

// ---- auto-save ----

void CMainFrame::SetAutoSaveTimer(int minutes)
{
    // The limits apply to direct callers as well, and the clamped value is what is remembered.
    // Timers count milliseconds, so 10 minutes become 600000. Starting a running timer begins a
    // full new interval.
    autoSaveMinutes = std::clamp(minutes, kMinAutoSaveMinutes, kMaxAutoSaveMinutes);
    autoSaveTimer->start(autoSaveMinutes * 60000);
}

bool CMainFrame::IsAutoSaveTimerActive() const
{
    return autoSaveTimer != nullptr && autoSaveTimer->isActive();
}

int CMainFrame::GetAutoSaveIntervalMs() const
{
    return autoSaveTimer != nullptr ? autoSaveTimer->interval() : 0;
}

void CMainFrame::OnAutoSaveTimer()
{
    // Override cursors are stacked, so this one needs exactly one restore, which the end of the
    // method does on both outcomes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetMessageText(AppStringId::idAutoSaving);
    // A copy that could not be written is said in place of the idle text. A never-saved outline that
    // moved on to a free name refreshed the Outline Manager, which brings its window, its tab and the
    // Window menu up to date at the next idle moment, without waiting for the user's next input.
    const std::string failure = app.AutoSaveAllDocuments();
    if (failure.empty())
        SetMessageText(AppStringId::idReady);
    else
        SetMessageText(failure);
    QApplication::restoreOverrideCursor();
    CheckAutoSaveSettings();
}

// Runs in each idle pass, so it touches the timer only on a real change. Restarting it every time
// would push the next save back with each key stroke, and a busy user would never get one. A
// change from 10 to 15 minutes restarts it once, with a full 15 minutes.
void CMainFrame::CheckAutoSaveSettings()
{
    if (autoSaveTimer == nullptr)
        return;
    const bool on = GetAppSettings().GetAutoSave();
    const int minutes = std::clamp(GetAppSettings().GetAutoSaveFrequency(), kMinAutoSaveMinutes, kMaxAutoSaveMinutes);
    if (on != autoSaveOn) {
        autoSaveOn = on;
        if (on)
            SetAutoSaveTimer(minutes);
        else
            autoSaveTimer->stop();
    } else if (on && minutes != autoSaveMinutes) {
        SetAutoSaveTimer(minutes);
    }
}

// ---- activation and outside synchronisation ----

void CMainFrame::OnActivateApp(bool active)
{
    // Once closing has begun the documents are going away, and questions about them would come too
    // late.
    if (!active || closing)
        return;
    // Files change on disk while an outside synchronisation runs, so the checks wait for its end.
    // If the end is not reported, the time limit lifts the block and this activation goes on to
    // check.
    if (outsideSyncRunning) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        // COleDateTime values count days, so the span is a fraction: six hours give 0.25. If
        // either time is invalid the limit does not apply.
        const double span = now.GetValue() - outsideSyncStart.GetValue();
        if (now.IsValid() && outsideSyncStart.IsValid() && span > kOutsideSyncTimeoutDays)
            outsideSyncRunning = false;
        if (outsideSyncRunning)
            return;
    }
    // The questions below run their own event loop; an activation meanwhile must not ask again.
    if (checkingFiles)
        return;
    checkingFiles = true;
    // A copy is walked because an answer may close documents and change the application's own list
    // during the loop.
    const std::vector<COutlinerDoc*> snapshot = app.GetDocuments();
    for (COutlinerDoc* doc : snapshot) {
        const std::vector<COutlinerDoc*>& open = app.GetDocuments();
        // Only the pointer is compared, so a closed document is not touched. With A, B and C open,
        // an answer for A that closes B makes the loop pass over B and go on to C.
        if (std::find(open.begin(), open.end(), doc) == open.end())
            continue;  // closed by an earlier answer
        GetDocumentLifeCycle().CheckFileChangedOnDisk(*doc);
    }
    checkingFiles = false;
}

// Zero announces the start of the synchronisation, any other value its end.
void CMainFrame::OnOutsideSync(std::int64_t wParam)
{
    if (wParam == 0) {
        // Set before saving, so that an activation during the saves already finds the file checks
        // held back.
        outsideSyncRunning = true;
        outsideSyncStart = COleDateTime::GetCurrentTime();
        app.SaveAllForSync();
        return;
    }
    app.ReloadAll();
    RefreshOutlinesBar();
    // Cleared only after the reload; until then the outlines in memory may differ from the files,
    // and an activation would ask about each of them.
    outsideSyncRunning = false;
}

// ---- dropped files ----

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // One local file among the dragged items is enough to accept; dropEvent leaves out the others.
    if (event->mimeData()->hasUrls())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
    QMainWindow::dragEnterEvent(event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // The event does not outlive this call, so the paths are copied into the queued one. With the
    // frame as its context, Qt drops that call if the frame is destroyed first.
    event->acceptProposedAction();
    // The drop's own event loop must end before files open and questions are asked.
    QMetaObject::invokeMethod(this, [this, paths] { OnDropFiles(paths); }, Qt::QueuedConnection);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const std::string extension = ExtensionOf(path);
        if (extension == ".OTL") {
            app.OpenDocumentFile(path);
        } else if (extension == ".CSV" || extension == ".TXT" || extension == ".PDB" || extension == ".OPML" ||
                   extension == ".MM" || extension == ".XML") {
            app.ImportOutlineFile(path);
        } else {
            // The first file of another kind ends the whole drop. Of a.otl, b.png and c.csv, the
            // first opens, the second brings the message, and the third is not reached.
            ShowAppMessage(AppStringId::idDropRefused, PromptButtons::ok, PromptIcon::none);
            break;
        }
    }
}

// ---- start-up and hand-off requests ----

void CMainFrame::OnStartupRefresh()
{
    RefreshOutlinesBar();
    ActivateLastOutline();
}

void CMainFrame::OnOpenLinkTag(int tag)
{
    app.OpenByLinkTag(tag);
}

void CMainFrame::OnOpenFoundItem(std::uint32_t itemId)
{
    // The request holds only the item's number; the outline's path is read from the profile, so it
    // has to be there before the request arrives.
    app.OpenOutlineAtItem(GetProfileString("Find", "GDTfile"), itemId);
}

void CMainFrame::OnJumpToLink()
{
    // The number that starts at the first digit of the clipboard text.
    const QClipboard* clipboard = QApplication::clipboard();
    app.OpenByLinkTag(static_cast<int>(CJumpToLinkDlg::ProposeTag(clipboard->text().toStdString())));
}

void CMainFrame::OnEditKeywords()
{
    CTarvikUserConfig* config = app.GetUserConfig();
    if (config == nullptr)
        return;
    // The dialog runs its own event loop, during which the outline window may go away. The guarded
    // pointer then turns null, and the flag is not reset on a deleted window.
    QPointer<CChildFrame> frame = GetActiveChildFrame();
    if (frame != nullptr)
        frame->SetDialogOpen(true);
    CPickKeywordsDlg editor(config->keywords, this);
    editor.caption = QString::fromStdString(LoadString(CPickKeywordsDlg::kEditKeywordsCaption));
    editor.listEditor = true;
    editor.exec();
    if (frame != nullptr)
        frame->SetDialogOpen(false);
}

// ---- closing ----

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close request after the work below has been done is accepted without saving or
    // asking again.
    if (closing) {
        event->accept();
        return;
    }
    // The layout and the last outline are kept even when the close is then cancelled.
    SaveWorkspace();
    if (outlinesBar != nullptr)
        outlinesBar->SaveSettings();
    // Remains empty when no outline is open, and ActivateLastOutline then returns at once.
    std::string last;
    if (CChildFrame* frame = GetActiveChildFrame()) {
        last = frame->GetDocument()->GetPathName();
        CollapsePathMacros(last);
    }
    WriteProfileString("App", "LastOutline", last);
    // A refusal calls the close off with every outline still open and the closing flag unset, so
    // the program carries on and a later attempt starts from the top.
    if (!app.SaveAllModified()) {
        event->ignore();
        return;
    }
    // Set before the documents go, so an activation during their closing does not check files. The
    // timer stops for the same reason: no auto-save should start in the middle.
    closing = true;
    autoSaveTimer->stop();
    app.CloseAllDocuments();
    GetSpellChecker().Destroy();
    event->accept();
}
