#pragma once
// The "Synchronization" page (dialog 135): progress display, the handheld To Do check, the default
// folder of new outlines, the command run after a synchronisation, the logging level and the log.

#include "PropertyPage.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CSyncOptionsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 135;
    // The folder chooser for "..." (tests replace it): the chosen folder, or empty when cancelled.
    using FolderChooser = std::function<std::string(QWidget* parent, const std::string& start)>;
    static void SetFolderChooser(FolderChooser chooser);

    explicit CSyncOptionsDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Stored in this order.
    void DoDataExchange(CDataExchange& dx) override;
    // Checks the location before anything is stored: an empty one, or an existing folder the user may
    // write to. Otherwise message 165, and the location field takes the focus.
    bool Validate();
    bool OnApply() override { return Validate(); }
    void OnOK() override;
    void OnBrowse();
    void OnViewLog();

    QCheckBox* showProgress = nullptr;     // 1025
    QCheckBox* alwaysCheckToDo = nullptr;  // 1026
    QLineEdit* location = nullptr;         // 1049
    QPushButton* browse = nullptr;         // 3
    QLineEdit* postSyncCommand = nullptr;  // 1050
    QComboBox* logging = nullptr;          // 1093
    QPushButton* viewLog = nullptr;        // 4
};
