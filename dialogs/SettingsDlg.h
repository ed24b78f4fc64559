#pragma once
// The "General" page (dialog 156) of the global settings: editing and display behaviour, auto-save,
// the first day of the week, and for the desktop-only user the icon database of the configuration.

#include "PropertyPage.h"

#include <functional>
#include <string>

class CIconDb;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CSettingsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 156;
    // The shell's longest auto-save interval: what the user can type is what happens.
    static constexpr int kMaxAutoSaveMinutes = 1440;

    // Takes a freshly loaded icon database in place of the application's.
    using IconDbSink = std::function<void(CIconDb& loaded)>;
    static void SetIconDbSink(IconDbSink sink);
    // The file dialog for "..."; returns the chosen path or empty (tests replace it).
    using FileChooser = std::function<std::string(QWidget* parent, const std::string& folder)>;
    static void SetIconFileChooser(FileChooser chooser);

    explicit CSettingsDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Stored in this order.
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;
    void OnAutoSave();
    void OnLargeToolbars();
    void OnBrowseIcons();

    QCheckBox* enterSplitsText = nullptr;     // 1080
    QCheckBox* sortNoDateToEnd = nullptr;     // 1081
    QCheckBox* showSimple = nullptr;          // 1084
    QCheckBox* notesOnRight = nullptr;        // 1082
    QCheckBox* office2003 = nullptr;          // 1086
    QCheckBox* displayTabs = nullptr;         // 1087
    QCheckBox* largeToolbars = nullptr;       // 1088
    QCheckBox* iconTooltips = nullptr;        // 1090
    QCheckBox* spaceAfterTime = nullptr;      // 1091
    QCheckBox* autoSave = nullptr;            // 1092
    QSpinBox* autoSaveMinutes = nullptr;      // 1162
    QComboBox* firstDayOfWeek = nullptr;      // 1138
    QLineEdit* iconPath = nullptr;            // 1160
    QPushButton* browseIcons = nullptr;       // 3

private:
    void StoreIconPath();

    bool desktopUser = false;
    bool toolbarNoticeShown = false;
};
