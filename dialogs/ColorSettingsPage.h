#pragma once
// The "Color" page (dialog 201) of the global settings: the parent colour for items shown only as
// parents of matches, the two link colours and the colour of calculated custom values.

#include "PropertyPage.h"

#include <cstdint>

class CPickColorButton;

class CColorSettingsPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 201;
    explicit CColorSettingsPage(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;
    // Opens the colour dialog for one swatch.
    void OnPick(CPickColorButton* button);

    CPickColorButton* parentColor = nullptr;  // 1127
    CPickColorButton* urlColor = nullptr;     // 1128
    CPickColorButton* urlHoverColor = nullptr;  // 1129
    CPickColorButton* customColor = nullptr;  // 1130
};
