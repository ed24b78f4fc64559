#pragma once
// "Keyword Categories" (dialog 176): adds, renames and deletes the keyword categories 1 to 15 of the
// user's keyword database on a working copy, which replaces the database's categories on OK only. Slot 0
// (no category) is never listed. Keywords of a deleted category keep its slot number.

#include "CategoryList.h"

#include <QDialog>

#include <string>

class CKeywordDb;
class QListWidget;
class QPushButton;

class CKeywordCategoriesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 176;

    explicit CKeywordCategoriesDlg(CKeywordDb& db, QWidget* parent = nullptr);

    // Copies the database's categories and fills the list (exec runs it; tests call it directly).
    void OnInitDialog();
    int exec() override;
    void OnNew();
    void OnRename();
    void OnDelete();
    // The working list into the database when anything changed, then closes with OK.
    void OnOK();

    const CCategoryList& GetWorkingList() const { return working; }
    bool IsChanged() const { return changed; }
    // Selects the row of a slot (tests).
    void SelectSlot(int slot);

    QListWidget* list = nullptr;           // 1061
    QPushButton* newButton = nullptr;      // 1057
    QPushButton* deleteButton = nullptr;   // 1058
    QPushButton* renameButton = nullptr;   // 1059

private:
    // Rows for the named slots 1 to 15, each row's data its slot; the row of selectSlot (else the first)
    // is selected.
    void FillList(int selectSlot = -1);
    int SelectedSlot() const;
    bool AskName(std::string& name);

    CKeywordDb& db;
    bool changed = false;
    bool initialised = false;
    CCategoryList working{16};
};
