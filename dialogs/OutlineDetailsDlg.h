#pragma once
// "Outline Properties" (dialog 205): the facts of one open outline (name, path, items, last
// synchronisation, file dates) and what belongs to the outline as a whole: its name (renaming the file),
// its outline category, handheld synchronisation and the partner file it synchronises with.

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <string>

class COutlineEntry;
class COutlinerDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog needs of the main window.
class IOutlineDetailsHost {
public:
    virtual ~IOutlineDetailsHost() = default;
    // Renames the entry's file to newName (reporting a failure itself); true when it now has that name.
    virtual bool RenameOutline(COutlineEntry& entry, const std::string& newName) = 0;
    virtual void SaveUserConfig() = 0;
    virtual void RefreshOutlinesBar() = 0;
};

// True when both name the same file: canonical paths (links and "." / ".." resolved) equal without
// regard to case, as outline paths are compared elsewhere.
bool IsSameOutlinePath(const std::string& a, const std::string& b);

class COutlineDetailsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 205;
    // The open-file dialog of "..." (tests replace it): the chosen path, or empty when cancelled.
    using FileChooser = std::function<std::string(QWidget* parent, const std::string& folder)>;
    static void SetFileChooser(FileChooser chooser);

    COutlineDetailsDlg(COutlinerDoc* doc, IOutlineDetailsHost* host, QWidget* parent = nullptr);

    // Enables the partner path, "Synchronize on outline open and save" and "Sync with file now"
    // exactly when "with file" is on.
    void EnableSyncControls();
    // Writes the sync settings into the outline's entry (adding one when it has none) and offers to
    // create a missing partner file; true when the outline list changed.
    bool ApplySyncSettings();
    void OnBrowse();
    void OnSyncNow();
    void accept() override;

    QLineEdit* nameEdit = nullptr;        // 1157
    QLineEdit* pathEdit = nullptr;        // 1049
    QLineEdit* itemsEdit = nullptr;       // 1052
    QLineEdit* createdEdit = nullptr;     // 1037
    QLineEdit* lastSyncEdit = nullptr;    // 1050
    QLineEdit* modifiedEdit = nullptr;    // 1051
    QComboBox* categoryCombo = nullptr;   // 1008
    QCheckBox* withHandheld = nullptr;    // 1019
    QCheckBox* withFile = nullptr;        // 1171
    QLineEdit* partnerEdit = nullptr;     // 1170
    QPushButton* browseButton = nullptr;  // 1167
    QCheckBox* syncAuto = nullptr;        // 1168
    QPushButton* syncNowButton = nullptr; // 1169

private:
    void OnInitDialog();
    // The outline's entry in the user's list, or null.
    COutlineEntry* FindEntry() const;
    // Writes the native outline or handheld database at path; reports a failure.
    void CreatePartnerFile(const std::string& path);
    // Saves the user configuration and refreshes the Outline Manager.
    void StoreListChange();
    // The item count, the last synchronisation and the file's dates, as they are now.
    void ShowFacts();
    // With "with file" on, a partner path that cannot be: empty, or the outline's own file. Says why.
    bool RefusePartnerPath();

    COutlinerDoc* doc;
    IOutlineDetailsHost* host;
    std::string openingName;
    QLabel* createdLabel = nullptr;
    QLabel* lastSyncLabel = nullptr;
    QLabel* modifiedLabel = nullptr;
};
