#pragma once
// The "Colors" page (dialog 165) of the preferences: by which attribute item text is coloured, the
// colour of every value of it, and the colour of completed items. Works on a copy of the colour sets of
// the outline, or of the new-outline defaults when there is no document.

#include "ColorSet.h"
#include "PropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class CColorButton;
class COutlineDefaults;
class COutlinerDoc;
class CPickColorButton;
class QCheckBox;
class QComboBox;
class QListWidget;

class CColorPrefPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;
    // With a document its outline is edited; without one, defaults (not owned) is.
    CColorPrefPage(COutlinerDoc* doc, COutlineDefaults* defaults, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

    void OnColorByChanged();
    void OnRowSelected();
    // Edits the colour of the selected row; nothing without one.
    void OnEditRowColor();
    void OnEditCompletedColor();
    // 0 for row -1, mode 0 or a row outside the list.
    std::uint32_t GetRowColor(int row) const;

    const CColorSets& GetWorkingSets() const { return sets; }
    const std::vector<std::string>& GetRowTexts() const { return rowTexts; }

    QListWidget* list = nullptr;           // 1158
    QComboBox* colorBy = nullptr;          // 1087
    QCheckBox* completedItems = nullptr;   // 1125
    CColorButton* rowSwatch = nullptr;     // 1157
    CPickColorButton* completedSwatch = nullptr;  // 1156

private:
    void FillList();
    void AddRow(const std::string& text, int value);
    int CurrentMode() const;

    COutlinerDoc* doc;
    COutlineDefaults* defaults;
    CColorSets sets;
    int mode = 0;
    std::uint32_t storedColorBy = 0;
    std::uint32_t loadedCompletedColor = 0;
    bool loadedCompletedFlag = false;
    bool anythingChanged = false;
    bool modeColorsChanged = false;
    std::vector<std::string> rowTexts;
    std::vector<int> rowValues;
};
