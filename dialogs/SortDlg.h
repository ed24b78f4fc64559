#pragma once
// The "Sort" dialog (153): two sort keys with their directions and the scope of a sort of the outline.
// The keys are those of the item comparison, 0 "Text" to 10 "Custom"; the item-index key is not offered.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;

class CSortDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 153;
    static constexpr int kKeyCount = 11;

    explicit CSortDlg(QWidget* parent = nullptr);

    // ---- fields (exchanged with the controls) ----
    bool firstDescending = false;
    int firstKey = 0;
    bool secondDescending = false;
    int secondKey = 1;
    int scope = 0;  // 0 current level, 1 current level and below, 2 entire outline

    // Fields into the controls; a key or scope outside its list shows its default.
    void OnInitDialog();
    // Controls into the fields, then closes with OK.
    void OnOK();
    int exec() override;

    QComboBox* firstCombo = nullptr;      // 1069
    QCheckBox* firstDescBox = nullptr;    // 1071
    QComboBox* secondCombo = nullptr;     // 1070
    QCheckBox* secondDescBox = nullptr;   // 1072
    QButtonGroup* scopeGroup = nullptr;   // 1073...
};
