#pragma once
// The "Categories" page of the preferences sheet (dialog 146): the outline's sixteen category slots (or
// the new-outline defaults' slots) edited on a working copy with New, Rename, Delete and Icon, handed back
// as a whole once on OK. Slot 0, "Unfiled", is listed but can be neither renamed nor deleted.

#include "CategoryList.h"
#include "PropertyPage.h"

#include <functional>
#include <string>

class CIconListBox;
class COutlineDefaults;
class COutlinerDoc;
class QPushButton;

class CEditCategoriesDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 146;

    // The name dialog: name in and out, true on OK. The icon picker: icon id in and out, true on OK.
    using NameAsker = std::function<bool(QWidget* parent, std::string& name)>;
    using IconPicker = std::function<bool(QWidget* parent, int& iconId)>;
    // Replace the dialogs (tests); empty restores them.
    static void SetNameAsker(NameAsker asker);
    static void SetIconPicker(IconPicker picker);

    CEditCategoriesDlg(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

    void OnNew();
    void OnRename();
    void OnDelete();
    void OnIcon();

    const CCategoryList& GetWorkingList() const { return working; }
    bool IsChanged() const { return changed; }
    // The slot of the selected row, -1 when none.
    int GetSelectedSlot() const;
    // Selects the row of a slot (tests and the sheet's callers).
    void SelectSlot(int slot);

    CIconListBox* list = nullptr;          // 1061
    QPushButton* newButton = nullptr;      // 1057
    QPushButton* deleteButton = nullptr;   // 1058
    QPushButton* renameButton = nullptr;   // 1059
    QPushButton* iconButton = nullptr;     // 1132

private:
    void FillList(int selectSlot);
    void EnableButtons();
    void Changed(int selectSlot);

    bool changed = false;
    COutlinerDoc* doc;
    COutlineDefaults* defaults;
    CCategoryList working{16};
};
