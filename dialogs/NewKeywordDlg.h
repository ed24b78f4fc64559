#pragma once
// "New Keyword" (dialog 175), also "Edit Keyword": one keyword record of the user's keyword database,
// with its name, keyword category and icon. The caller presets the fields and reads them back after OK;
// the dialog itself changes only the database's categories (through "Edit Categories").

#include <QDialog>
#include <QString>

#include <string>

class CKeywordDb;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

class CNewKeywordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 175;

    explicit CNewKeywordDlg(CKeywordDb& db, QWidget* parent = nullptr);

    // ---- fields: set before exec, read after OK ----
    std::string text;
    int category = 0;   // a keyword-category slot
    int iconId = -1;    // -1 none
    QString caption;    // empty keeps "New Keyword"

    // True for a name that can be stored in an item's keyword list: not blank, and without the list's
    // separator "|", line breaks or other control characters.
    static bool IsValidName(const std::string& name);

    // Fields into the controls (exec runs it; tests call it directly).
    void OnInitDialog();
    int exec() override;
    void OnChangeIcon();
    void OnEditCategories();
    // Controls into the fields; a refused name keeps the dialog open.
    void OnOK();

    QLineEdit* textEdit = nullptr;          // 1111
    QComboBox* categoryCombo = nullptr;     // 1008
    QFrame* iconPreview = nullptr;          // 1133
    QPushButton* iconButton = nullptr;      // 1132
    QPushButton* categoriesButton = nullptr;// 3

private:
    // The database's named categories, slot 0 included, sorted without regard to case; the entry of
    // selectSlot is selected (none when it is not listed).
    void FillCategories(int selectSlot);
    // The slot of the selected entry; 0 without a selection.
    int SelectedSlot() const;

    CKeywordDb& db;
    bool initialised = false;
};
