#pragma once
// The "Views" page (dialog 157) of the preferences: the named views of one outline, each with its
// initial filter and colouring and its columns in order, and the label of the custom column. Edits go to
// a working copy of the view list until the page is applied.

#include "OutlineViewDef.h"
#include "PropertyPage.h"

#include <functional>
#include <string>

class COutlinerDoc;
class CNewViewDlg;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class COutlineColumnsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 157;
    // Refills the main frame's Views combo after OK (the shell sets it).
    static void SetViewComboRefresher(std::function<void()> refresher);
    // Runs the new-view dialog; true on OK (tests replace it).
    using NewViewRunner = std::function<bool(CNewViewDlg& dialog)>;
    static void SetNewViewRunner(NewViewRunner runner);

    explicit COutlineColumnsDlg(COutlinerDoc& doc, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

    void OnViewChanged();
    void OnFilterChanged();
    void OnColorChanged();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnNewView();
    void OnDeleteView();

    const COutlineViewDefs& GetWorkingViews() const { return views; }

    QComboBox* viewCombo = nullptr;     // 1159
    QPushButton* newButton = nullptr;   // 1089
    QPushButton* deleteButton = nullptr;  // 1090
    QComboBox* filterCombo = nullptr;   // 1092
    QComboBox* colorCombo = nullptr;    // 1091
    QListWidget* available = nullptr;   // 1083
    QListWidget* displayed = nullptr;   // 1084
    QPushButton* addButton = nullptr;   // 1085
    QPushButton* removeButton = nullptr;  // 1086
    QPushButton* upButton = nullptr;    // 1087
    QPushButton* downButton = nullptr;  // 1088
    QLineEdit* customLabel = nullptr;   // 1145

private:
    void FillViewCombo();
    void FillFilterCombo();
    void SelectFilterAndColor();
    void FillColumnLists(int displayedRow = -1);
    void EnableMoveButtons();
    void FillAll();

    COutlinerDoc& doc;
    COutlineViewDefs views;
};
