/*
 * Fills the status bar's permanent panes with the user, the item count and sync state of a
 * document, and the lock keys. The first three change when a caller runs Update, while the lock
 * key panes follow the watcher's Changed signal by themselves. UserText, ItemsText and SyncText
 * work out the texts, and SetText touches a label only when its text differs. The labels are
 * children of the status bar, as is this object, so Qt's parent ownership frees them.
 */
#include "StatusPanes.h"

#include "AppStringIds.h"
#include "OutlinerApp.h"
#include "OutlinerDoc.h"
#include "StringTable.h"
#include "TarvikUsers.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

namespace {

QLabel* MakePane(QStatusBar& bar, const char* name, const QString& widthText)
{
    auto* pane = new QLabel(&bar);
    pane->setObjectName(name);
    // The sample text sets a minimum width, so a pane keeps its place while its text is empty.
    pane->setMinimumWidth(QFontMetrics(pane->font()).horizontalAdvance(widthText) + 6);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar.addPermanentWidget(pane);
    return pane;
}

}  // namespace

CStatusPanes::CStatusPanes(QStatusBar& bar) : QObject(&bar)
{
    userPane = MakePane(bar, "userPane", QStringLiteral("User: XXXXXXXXXXXXXXXXX"));
    itemsPane = MakePane(bar, "itemsPane", QStringLiteral("Items: XXXXXXX"));
    syncPane = MakePane(bar, "syncPane", QStringLiteral("XXXXXXXXXXX"));
    capsPane = MakePane(bar, "capsPane", QString::fromStdString(LoadString(AppStringId::idIndicatorCaps)));
    numPane = MakePane(bar, "numPane", QString::fromStdString(LoadString(AppStringId::idIndicatorNum)));
    scrollPane = MakePane(bar, "scrollPane", QString::fromStdString(LoadString(AppStringId::idIndicatorScroll)));
    lockKeys = new CLockKeyWatcher(this);
    connect(lockKeys, &CLockKeyWatcher::Changed, this, &CStatusPanes::ShowLockKeys);
    // The signal only tells of later changes; without this first call the three panes would stay
    // blank until one came.
    ShowLockKeys(lockKeys->GetState());
}

void CStatusPanes::ShowLockKeys(const CLockKeyState& state)
{
    SetText(capsPane, state.caps ? LoadString(AppStringId::idIndicatorCaps) : std::string());
    SetText(numPane, state.num ? LoadString(AppStringId::idIndicatorNum) : std::string());
    SetText(scrollPane, state.scroll ? LoadString(AppStringId::idIndicatorScroll) : std::string());
}

std::string CStatusPanes::UserText(bool desktopUser, const std::string& displayName)
{
    if (desktopUser)
        return {};
    return LoadString(AppStringId::idUserPrefix) + displayName;
}

std::string CStatusPanes::ItemsText(const COutlinerDoc* doc)
{
    if (doc == nullptr)
        return {};
    const int total = doc->GetItemCount();
    const int selected = static_cast<int>(doc->GetSelection().size());
    // With 3 of 12 items selected, the format gets 3 and then 12; with no selection it gets the
    // total alone.
    if (selected != 0)
        return FormatStringId(AppStringId::idItemsSelected, selected, total);
    return FormatStringId(AppStringId::idItemCount, total);
}

std::string CStatusPanes::SyncText(const COutlinerDoc* doc, bool outsideSyncRunning)
{
    if (doc == nullptr)
        return {};
    // The first state that holds decides the text: a document with sync enabled shows idSyncYes
    // even if it is also marked for deletion from the handheld.
    unsigned id = AppStringId::idSyncNo;
    if (doc->IsSyncEnabled())
        id = AppStringId::idSyncYes;
    else if (doc->IsDeleteFromHandheld())
        id = AppStringId::idSyncDelete;
    else if (doc->IsPartnerSync())
        id = AppStringId::idSyncFile;
    std::string text = LoadString(id);
    // The star can follow any of the four texts, but without a document the pane stays empty even
    // while an outside sync runs.
    if (outsideSyncRunning)
        text += '*';
    return text;
}

void CStatusPanes::SetText(QLabel* pane, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (pane->text() != value)
        pane->setText(value);
}

void CStatusPanes::Update(COutlinerApp& app, const COutlinerDoc* doc, bool outsideSyncRunning)
{
    const CTarvikUser* user = app.GetCurrentUser();
    // With no current user the name is empty, which leaves the bare prefix in the pane unless the
    // desktop user is active.
    SetText(userPane, UserText(app.IsDesktopUser(), user != nullptr ? user->GetDisplayName() : std::string()));
    SetText(itemsPane, ItemsText(doc));
    SetText(syncPane, SyncText(doc, outsideSyncRunning));
}

QLabel* CStatusPanes::GetPane(unsigned id) const
{
    switch (id) {
    case kUserPane: return userPane;
    case kItemsPane: return itemsPane;
    case kSyncPane: return syncPane;
    case kCapsPane: return capsPane;
    case kNumPane: return numPane;
    case kScrollPane: return scrollPane;
    // An id that belongs to no pane gives null, so callers must check before using the label.
    default: return nullptr;
    }
}
