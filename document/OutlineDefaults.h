#pragma once
// The preferences a new outline starts with: new-item defaults, display and numbering options, the
// custom column label, roll-up options, views, the sixteen categories and the colour sets. One global
// set, kept in the profile section "Defaults"; each member has the meaning of the COutline member of
// the same name, which it initialises.

#include "CategoryList.h"
#include "ColorSet.h"
#include "OutlineViewDef.h"

#include <cstdint>
#include <string>

class COutlineDefaults {
public:
    static constexpr const char* section = "Defaults";
    static constexpr int numberingLevels = 8;

    COutlineDefaults();
    virtual ~COutlineDefaults() = default;

    // Reads every member from the profile, with its default where a key is missing.
    void LoadDefaults();
    // Writes every member to the profile. The older "Columns" value is neither written nor removed.
    void SaveDefaults() const;
    // The section still holds the older binary column layout "Columns".
    bool HasLegacyColumns() const;

    std::uint32_t fullNumberTo = 0;
    bool numbersHidden = false;
    bool showCompletionStatus = true;
    bool showPriority = false;
    bool showNotes = false;
    std::uint32_t showDates = 0;
    bool showSelectionGutter = true;
    std::uint8_t numberingStyles[numberingLevels] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint32_t defaultType = 1;
    std::uint32_t defaultPriority = 1;
    std::uint32_t defaultStartDate = 0;
    std::uint32_t defaultDueDate = 0;
    std::uint32_t defaultCategory = 0;
    std::uint32_t defaultKeywords = 0;
    bool autoTodoLink = false;
    bool rollupStatus = true;
    bool rollupDates = true;
    bool rollupCustom = true;
    std::uint8_t rollupCustomOperation = 0;
    std::uint8_t rollupCustomInclude = 0;
    std::string customLabel;
    COutlineViewDefs viewDefs;
    CCategoryList categories{16};
    CColorSets colorSets;
    std::uint32_t colorBy = 0;
    bool colorCompleted = false;
    std::uint32_t completedColor = 0x8C8C8C;
};
