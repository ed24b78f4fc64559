#pragma once
// "Select Keywords" (dialog 174): picks keywords from the user's keyword database, and adds, edits and
// deletes its records on the way. Record changes reach the database at once and survive Cancel; when the
// dialog closes, by OK or Cancel, the user's configuration is written if the database changed. As the
// keyword list editor ("Edit Keywords") it has no Cancel and no replace option.

#include "DialogsStringIds.h"
#include "Keywords.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class CIconListBox;
class QCheckBox;
class QComboBox;
class QPushButton;

class CPickKeywordsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 174;
    static constexpr unsigned kEditKeywordsCaption = DialogsStringId::idEditKeywordsCaption;

    explicit CPickKeywordsDlg(CKeywordDb& db, QWidget* parent = nullptr);

    // ---- set before exec ----
    QString caption;          // empty keeps "Select Keywords"
    bool listEditor = false;  // hides Cancel and the replace option

    // ---- results after OK ----
    CKeywordSet picked;       // the names of the selected rows, each once
    bool replace = false;     // replace the item's keywords instead of adding to them

    // Fills the controls (exec runs it; tests and benchmarks call it directly).
    void OnInitDialog();
    int exec() override;
    void OnCategoryChanged();
    void OnNewKeyword();
    void OnEditKeyword();
    void OnDeleteKeywords();
    void OnOK();
    void reject() override;

    // The record index behind each selected row, in row order.
    std::vector<int> SelectedRecords() const;
    // Selects the rows of these record indexes only (tests).
    void SelectRecords(const std::vector<int>& records);
    // The category combo's entry for a keyword-category slot (-1: "All"); false when it is not listed.
    bool ChooseCategory(int slot);

    CIconListBox* list = nullptr;           // 1107
    QComboBox* categoryCombo = nullptr;     // 1008
    QCheckBox* replaceBox = nullptr;        // 1125
    QPushButton* newButton = nullptr;       // 1087
    QPushButton* editButton = nullptr;      // 1110
    QPushButton* deleteButton = nullptr;    // 1109
    QPushButton* okButton = nullptr;        // 1
    QPushButton* cancelButton = nullptr;    // 2

private:
    void FillCategories();
    void FillList(int selectRecord = -1);
    // The slot of the chosen category entry; -1 for "All" or none.
    int ChosenSlot() const;
    // Refills the combo after the categories may have changed, choosing the entry of that text again
    // ("All" when it is gone), and the list.
    void Refill(const QString& categoryText, int selectRecord);
    // Writes the user configuration when the database changed while the dialog was open; a failed write
    // is reported.
    void SaveIfChanged();

    CKeywordDb& db;
    std::uint32_t openedGeneration;
    bool initialised = false;
};
