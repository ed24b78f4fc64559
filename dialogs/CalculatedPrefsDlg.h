#pragma once
// The "Calculated" page of the preferences sheet (dialog 200): which parent values are calculated from
// their children, and how the custom numeric field is combined. Each flag carries a changed mark that,
// once set, this page never clears.

#include "PropertyPage.h"

class COutlineDefaults;
class COutlinerDoc;
class QCheckBox;
class QComboBox;

class CCalculatedPrefsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 200;

    CCalculatedPrefsDlg(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;
    // The custom check box was clicked: the combos follow its state.
    void OnCustomClicked();

    QCheckBox* status = nullptr;       // 1048
    QCheckBox* dates = nullptr;        // 1051
    QCheckBox* custom = nullptr;       // 1054
    QComboBox* operation = nullptr;    // 1053
    QComboBox* children = nullptr;     // 1055

private:
    void EnableCombos();

    COutlinerDoc* doc;
    COutlineDefaults* defaults;
};
