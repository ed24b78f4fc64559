#pragma once
// "Select a User": a drop-down list of every user's display name, in list order, and OK.

#include <QDialog>

#include <string>

class CTarvikUsers;
class QComboBox;

class CHotSyncUserNameDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kDesktopDisplayName = "<Desktop Only Registration>";

    // preselect: the display name to preselect (empty: the desktop user's entry).
    CHotSyncUserNameDlg(const CTarvikUsers& users, const std::string& preselect, QWidget* parent = nullptr);

    // After OK: the key name of the chosen user.
    const std::string& GetChosenKeyName() const { return chosenKeyName; }
    int GetChosenIndex() const { return chosenIndex; }
    QComboBox* GetComboBox() const { return combo; }

    // The entry to preselect: the user whose display name equals preselect; with an empty name the
    // desktop user's entry; the first entry when nothing matches; -1 without users.
    static int FindPreselection(const CTarvikUsers& users, const std::string& preselect);

    void accept() override;

private:
    const CTarvikUsers& users;
    QComboBox* combo = nullptr;
    int chosenIndex = -1;
    std::string chosenKeyName;
};
