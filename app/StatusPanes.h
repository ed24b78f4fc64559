#pragma once
// The status bar's panes after the message line: the current user, the item count of the active outline
// and its synchronisation state ("*" while an outside synchronisation runs), then the Caps, Num and
// Scroll Lock panes. Their texts are worked out from counters the document keeps, never by walking its
// items. The lock-key panes follow the keyboard's lights where the platform tells them (X11) and stay
// empty elsewhere.

#include "LockKeys.h"

#include <QObject>

#include <string>

class COutlinerApp;
class COutlinerDoc;
class QLabel;
class QStatusBar;

class CStatusPanes : public QObject {
    Q_OBJECT
public:
    explicit CStatusPanes(QStatusBar& bar);

    // Pane ids of the status bar.
    static constexpr unsigned kUserPane = 104;
    static constexpr unsigned kSyncPane = 105;
    static constexpr unsigned kItemsPane = 107;
    static constexpr unsigned kCapsPane = 59137;
    static constexpr unsigned kNumPane = 59138;
    static constexpr unsigned kScrollPane = 59139;

    // The pane texts (empty with no active outline, or for the desktop user).
    static std::string UserText(bool desktopUser, const std::string& displayName);
    static std::string ItemsText(const COutlinerDoc* doc);
    static std::string SyncText(const COutlinerDoc* doc, bool outsideSyncRunning);

    void Update(COutlinerApp& app, const COutlinerDoc* doc, bool outsideSyncRunning);
    // "CAP", "NUM" and "SCRL" for the lights that are on; the others are emptied.
    void ShowLockKeys(const CLockKeyState& state);
    QLabel* GetPane(unsigned id) const;
    const CLockKeyWatcher& GetLockKeyWatcher() const { return *lockKeys; }

private:
    static void SetText(QLabel* pane, const std::string& text);

    QLabel* userPane = nullptr;
    QLabel* itemsPane = nullptr;
    QLabel* syncPane = nullptr;
    QLabel* capsPane = nullptr;
    QLabel* numPane = nullptr;
    QLabel* scrollPane = nullptr;
    CLockKeyWatcher* lockKeys = nullptr;
};
