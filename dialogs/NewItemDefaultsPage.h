#pragma once
// The "New Items" page of the preferences sheet (dialog 166): the type, priority, dates, category and
// keywords a new item takes, and whether a new To Do is linked automatically.

#include "OutlinePrefs.h"
#include "PropertyPage.h"

#include <array>

class COutlineDefaults;
class COutlinerDoc;
class QCheckBox;
class QComboBox;

class CNewItemDefaultsPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 166;
    enum Combo { kType, kPriority, kStartDate, kDueDate, kCategory, kKeywords, kCombos };

    CNewItemDefaultsPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;

    std::array<QComboBox*, kCombos> combos{};  // 1048, 1047, 1051, 1052, 1053, 1054
    QCheckBox* autoLink = nullptr;             // 1118

private:
    OutlineNewItemDefaults values;
    COutlinerDoc* doc;
    COutlineDefaults* defaults;
};
