#pragma once
// The outline-wide preference blocks that the document sets, compares and undoes as one record each:
// the display preferences, the new-item defaults and the eight per-level numbering styles. Each mirrors
// the COutline members of the same names; the roll-up blocks are the model's own (Outline.h).

#include "Outline.h"

#include <array>
#include <cstdint>

// fullNumberTo to showSelectionGutter.
struct OutlineDisplayPrefs {
    std::uint32_t fullNumberTo = 0;
    bool numbersHidden = false;
    bool showCompletionStatus = true;
    bool showPriority = false;
    bool showNotes = false;
    std::uint32_t showDates = 0;
    bool showSelectionGutter = true;

    bool operator==(const OutlineDisplayPrefs&) const = default;

    static OutlineDisplayPrefs From(const COutline& outline)
    {
        return {outline.fullNumberTo, outline.numbersHidden, outline.showCompletionStatus, outline.showPriority,
                outline.showNotes, outline.showDates, outline.showSelectionGutter};
    }
    void ApplyTo(COutline& outline) const
    {
        outline.fullNumberTo = fullNumberTo;
        outline.numbersHidden = numbersHidden;
        outline.showCompletionStatus = showCompletionStatus;
        outline.showPriority = showPriority;
        outline.showNotes = showNotes;
        outline.showDates = showDates;
        outline.showSelectionGutter = showSelectionGutter;
    }
};

// defaultType to autoTodoLink.
struct OutlineNewItemDefaults {
    std::uint32_t defaultType = 1;
    std::uint32_t defaultPriority = 1;
    std::uint32_t defaultStartDate = 0;
    std::uint32_t defaultDueDate = 0;
    std::uint32_t defaultCategory = 0;
    std::uint32_t defaultKeywords = 0;
    bool autoTodoLink = false;

    bool operator==(const OutlineNewItemDefaults&) const = default;

    static OutlineNewItemDefaults From(const COutline& outline)
    {
        return {outline.defaultType,     outline.defaultPriority, outline.defaultStartDate, outline.defaultDueDate,
                outline.defaultCategory, outline.defaultKeywords, outline.autoTodoLink};
    }
    void ApplyTo(COutline& outline) const
    {
        outline.defaultType = defaultType;
        outline.defaultPriority = defaultPriority;
        outline.defaultStartDate = defaultStartDate;
        outline.defaultDueDate = defaultDueDate;
        outline.defaultCategory = defaultCategory;
        outline.defaultKeywords = defaultKeywords;
        outline.autoTodoLink = autoTodoLink;
    }
};

// numberingStyles: one style per level.
using OutlineNumberingFormat = std::array<std::uint8_t, 8>;

inline OutlineNumberingFormat GetNumberingFormat(const COutline& outline)
{
    OutlineNumberingFormat format{};
    for (std::size_t i = 0; i < format.size(); ++i)
        format[i] = outline.numberingStyles[i];
    return format;
}

inline void ApplyNumberingFormat(COutline& outline, const OutlineNumberingFormat& format)
{
    for (std::size_t i = 0; i < format.size(); ++i)
        outline.numberingStyles[i] = format[i];
}
