#pragma once
// The preferences a new outline starts with: new-item defaults, display and numbering options, the
// custom column label, roll-up options, views, the sixteen categories and the colour sets. One global
// set, kept in the profile section "Defaults"; the blocks are the outline's own (OutlinePrefs.h), and
// each other member has the meaning of the COutline member of the same name, which it initialises.

#include "CategoryList.h"
#include "OutlinePrefs.h"
#include "OutlineViewDef.h"

#include <cstdint>
#include <string>

class COutlineDefaults : public OutlineNewItemDefaults,
                         public OutlineDisplayPrefs,
                         public OutlineNumbering,
                         public OutlineRollupPrefs,
                         public OutlineColorPrefs {
public:
    static constexpr const char* section = "Defaults";

    COutlineDefaults();
    virtual ~COutlineDefaults() = default;

    // Reads every member from the profile, with its default where a key is missing.
    void LoadDefaults();
    // Writes every member to the profile. The older "Columns" value is neither written nor removed.
    void SaveDefaults() const;
    // The section still holds the older binary column layout "Columns".
    bool HasLegacyColumns() const;

    std::string customLabel;
    COutlineViewDefs viewDefs;
    CCategoryList categories{16};
};
