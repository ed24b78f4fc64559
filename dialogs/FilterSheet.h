#pragma once
// The filter sheet: one item filter defined on five pages (General, Options, Dates, Categories,
// Keywords). It works on its own copy, the working filter: the caller fills it before the run and
// takes it back after OK; the outline's filter list is never touched here. The pages offer the
// categories, contact names and keywords of the outline the sheet is given.

#include "ItemFilter.h"
#include "Keywords.h"
#include "PropertyPage.h"
#include "PropertySheet.h"

#include <array>
#include <string>
#include <vector>

class CIconListBox;
class COutline;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// One page of the working filter.
class CFilterPage : public CPropertyPage {
    Q_OBJECT
public:
    CFilterPage(CItemFilter& filter, const COutline& outline, int dialogId, const QString& caption, QWidget* parent)
        : CPropertyPage(dialogId, caption, parent), filter(filter), outline(outline)
    {
    }

protected:
    CItemFilter& filter;
    const COutline& outline;
};

class CFilterDlg : public CFilterPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 151;
    CFilterDlg(CItemFilter& filter, const COutline& outline, int ownIndex, QWidget* parent);
    void OnInitDialog() override;
    bool OnKillActive() override;
    bool OnApply() override;
    void OnOK() override;

    QLineEdit* nameEdit = nullptr;      // 1095
    QComboBox* statusCombo = nullptr;   // 1010
    QComboBox* typeCombo = nullptr;     // 1011
    QComboBox* priorityCombo = nullptr; // 1007
    QComboBox* linkCombo = nullptr;     // 1009
    QLineEdit* textEdit = nullptr;      // 1114
    QCheckBox* notesBox = nullptr;      // 1071

private:
    // The name is given, not reserved and not another filter's of this outline; else says why.
    bool CheckName();
    int ownIndex;
};

class CFilterOptionsDlg : public CFilterPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 199;
    CFilterOptionsDlg(CItemFilter& filter, const COutline& outline, QWidget* parent);
    void OnInitDialog() override;
    void OnOK() override;
    void UpdateEnabling();

    QCheckBox* nextActionBox = nullptr;     // 1124
    QLabel* nextActionLabel = nullptr;      // 1143
    QComboBox* nextActionCombo = nullptr;   // 1108
    QCheckBox* flatBox = nullptr;           // 1069
    QLabel* sortLabel = nullptr;            // 1140
    QComboBox* sortCombo = nullptr;         // 1012
    QCheckBox* descendingBox = nullptr;     // 1072
    QButtonGroup* scopeGroup = nullptr;     // 1144-1146
    QLabel* levelLabel = nullptr;           // 1147
    QComboBox* levelCombo = nullptr;        // 1109
    QCheckBox* reverseBox = nullptr;        // 1068
};

class CFilterDatesDlg : public CFilterPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 172;
    static constexpr int kMaxDayCount = 9999;
    CFilterDatesDlg(CItemFilter& filter, const COutline& outline, QWidget* parent);
    // The Dates, Categories and Keywords pages have no help of their own.
    int GetHelpTopic() const override { return 0; }
    void OnSetActive() override;

    struct Line {
        QComboBox* comparison = nullptr;
        QDateEdit* date = nullptr;
        QSpinBox* days = nullptr;
        QLabel* daysLabel = nullptr;
    };
    std::array<Line, 3> lines;  // start, due, completed
    QComboBox* contactCombo = nullptr;  // 1106
    QCheckBox* anyContactBox = nullptr; // 1123

private:
    void ShowLine(int line);
    void StoreLine(int line);
    void OnAnyContact();
};

class CFilterCategoriesDlg : public CFilterPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 177;
    CFilterCategoriesDlg(CItemFilter& filter, const COutline& outline, QWidget* parent);
    int GetHelpTopic() const override { return 0; }
    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override { return OnKillActive(); }
    void OnSelectionChange();

    CIconListBox* list = nullptr;     // 1112
    QPushButton* allButton = nullptr; // 1113
    QPushButton* noneButton = nullptr;// 1114
};

class CFilterKeywordDlg : public CFilterPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 178;
    CFilterKeywordDlg(CItemFilter& filter, const COutline& outline, QWidget* parent);
    int GetHelpTopic() const override { return 0; }
    void OnInitDialog() override;
    void OnSetActive() override;
    // Adds the keywords picked from the user's keyword list, or replaces the list with them.
    void OnAdd();
    void OnDelete();

    CIconListBox* list = nullptr;         // 1107
    QPushButton* addButton = nullptr;     // 1115
    QPushButton* deleteButton = nullptr;  // 2
    QComboBox* comparisonCombo = nullptr; // 1116

private:
    void FillList();
    void Store();
    CKeywordSet working;
};

class CFilterSheet : public CPropertySheet {
    Q_OBJECT
public:
    // ownIndex: the index of the edited filter in the outline's list (-1 for a new one), whose name the
    // filter may keep.
    CFilterSheet(unsigned captionId, const COutline& outline, QWidget* parent = nullptr, int startPage = 0,
                 int ownIndex = -1);
    ~CFilterSheet() override;

    CFilterPage* GetPage(int index) const;

    CItemFilter filter;  // the working filter

protected:
    // The pages are made on the working filter as the caller left it before the run.
    void AddPages() override;
    void OnStarted() override;

private:
    const COutline& outline;
    int ownIndex;
};
