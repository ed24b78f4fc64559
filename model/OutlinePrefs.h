#pragma once
// The outline-wide preference blocks, each declared once: COutline holds them for one outline and
// COutlineDefaults for the outlines still to be made, both by deriving from them, so a block is copied
// between the two, or taken as one record for undo, by a plain (slicing) copy or assignment.

#include "ColorSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

// defaultType to autoTodoLink: what a new item takes.
struct OutlineNewItemDefaults {
    std::uint32_t defaultType = 1;       // 0 simple, 1 to-do, 2 task, 3 as the parent, 4 as the sibling
    std::uint32_t defaultPriority = 1;   // 0 none, 1-5, 6 as the parent, 7 as the sibling
    std::uint32_t defaultStartDate = 0;  // 0 none, 1 as the parent, 2 today, 3 as the sibling
    std::uint32_t defaultDueDate = 0;    // as the start date
    std::uint32_t defaultCategory = 0;   // 0 as the parent, 1 none, 2 as the sibling
    std::uint32_t defaultKeywords = 0;   // 0 none, 1 as the parent, 2 as the sibling
    bool autoTodoLink = false;

    bool operator==(const OutlineNewItemDefaults&) const = default;

    static OutlineNewItemDefaults From(const OutlineNewItemDefaults& holder) { return holder; }
    void ApplyTo(OutlineNewItemDefaults& holder) const { holder = *this; }
};

// fullNumberTo to showSelectionGutter.
struct OutlineDisplayPrefs {
    std::uint32_t fullNumberTo = 0;  // deepest level (0-based) numbered in full
    bool numbersHidden = false;
    bool showCompletionStatus = true;
    bool showPriority = false;
    bool showNotes = false;
    std::uint32_t showDates = 0;
    bool showSelectionGutter = true;

    bool operator==(const OutlineDisplayPrefs&) const = default;

    static OutlineDisplayPrefs From(const OutlineDisplayPrefs& holder) { return holder; }
    void ApplyTo(OutlineDisplayPrefs& holder) const { holder = *this; }
};

// numberingStyles: one style per level. An outline starts with style 0 on every level; the defaults
// for new outlines start with style 1.
struct OutlineNumbering {
    static constexpr int numberingLevels = 8;
    std::uint8_t numberingStyles[numberingLevels] = {};  // per level: 0 "-.", 1 "1.", 2 "A.", 3 "a.", 4 "I.", 5 "i."
};

// The numbering styles as one value, as the document sets and undoes them.
using OutlineNumberingFormat = std::array<std::uint8_t, OutlineNumbering::numberingLevels>;

inline OutlineNumberingFormat GetNumberingFormat(const OutlineNumbering& holder)
{
    OutlineNumberingFormat format{};
    std::copy(std::begin(holder.numberingStyles), std::end(holder.numberingStyles), format.begin());
    return format;
}

inline void ApplyNumberingFormat(OutlineNumbering& holder, const OutlineNumberingFormat& format)
{
    std::copy(format.begin(), format.end(), std::begin(holder.numberingStyles));
}

// The roll-up options (the outline keeps a modified mark beside each in its own members).
struct OutlineRollupPrefs {
    bool rollupStatus = true;
    bool rollupDates = true;
    bool rollupCustom = true;
    std::uint8_t rollupCustomOperation = 0;  // 0 sum, 1 count, 2 average, 3 minimum, 4 maximum
    std::uint8_t rollupCustomInclude = 0;    // 0 all, 1 completed, 2 incomplete, 3 completed weighted, 4 incomplete weighted
};

// Values of colorBy.
enum OutlineColorBy : std::uint32_t {
    kColorByNone = 0,
    kColorByCategory = 1,
    kColorByPriority = 2,
    kColorByLevel = 3,
    kColorByDueDate = 4,
};

// The item colours (the outline keeps its textColorsModified mark in its own members).
struct OutlineColorPrefs {
    CColorSets colorSets;
    std::uint32_t colorBy = kColorByNone;
    bool colorCompleted = false;
    std::uint32_t completedColor = 0x8C8C8C;
};
