#pragma once
// "Outline Categories" (dialog 180): adds, renames and deletes the user's outline categories 1 to 15 on
// a working copy; the caller copies the list in before and out after OK. Slot 0 (uncategorised) is not
// edited here, and no outline entry is changed: entries name their category by text.

#include "CategoryList.h"

#include <QDialog>

#include <functional>
#include <string>

class QListWidget;

class COutlineCategoriesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 180;
    // The name dialog: the name in place; false when cancelled.
    using NameAsker = std::function<bool(QWidget* parent, std::string& name)>;

    explicit COutlineCategoriesDlg(QWidget* parent = nullptr);

    CCategoryList& GetCategories() { return categories; }
    void SetCategories(const CCategoryList& list);

    // True when a slot other than skipSlot (-1: none) has exactly this name.
    bool IsNameTaken(const std::string& name, int skipSlot) const;

    void OnNew();
    void OnRename();
    void OnDelete();
    // Replaces the name dialog (tests); empty restores it.
    void SetNameAsker(NameAsker asker) { nameAsker = std::move(asker); }
    QListWidget* List() const { return list; }

private:
    // Rows for slots 1 to the last named one, each row's data its slot; the row of selectSlot (or the
    // first) is selected.
    void FillList(int selectSlot = -1);
    int SelectedSlot() const;
    bool AskName(std::string& name);

    QListWidget* list;
    CCategoryList categories{16};
    NameAsker nameAsker;
};
