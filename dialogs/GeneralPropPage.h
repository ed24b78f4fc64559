#pragma once
// The "General" page of the preferences sheet (dialog 167): the numbering style of each of the eight
// levels, how deep numbers are shown in full, and whether completion status, priority, the selection
// gutter and the numbers are shown.

#include "OutlinePrefs.h"
#include "PropertyPage.h"

#include <array>

class COutlineDefaults;
class COutlinerDoc;
class QCheckBox;
class QComboBox;

class CGeneralPropPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 167;

    // defaults is used only without a document.
    CGeneralPropPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;

    std::array<QComboBox*, 8> levelCombos{};  // 1043, 1044, 1045, 1046, 1047, 1049, 1050, 1052
    QComboBox* fullNumberTo = nullptr;        // 1039
    QCheckBox* showCompletion = nullptr;      // 1040
    QCheckBox* showPriority = nullptr;        // 1041
    QCheckBox* showGutter = nullptr;          // 1042
    QCheckBox* showNumbers = nullptr;         // 1124

private:
    // The outline's values, or the defaults', as they are now.
    void Read();

    OutlineDisplayPrefs prefs;
    OutlineNumberingFormat format{};
    COutlinerDoc* doc;
    COutlineDefaults* defaults;
};
