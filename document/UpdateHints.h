#pragma once
// The hints of the document's update broadcast. The high 16 bits are a class that says how much changed
// (caret, current item, outline-wide, one item, many items or structure), the low 16 bits a code naming
// the field or the kind of change; the views decide from them how much to redraw. The field codes 0x17 to
// 0x22 mean the same field in the one-item and the many-items classes.

#include <cstdint>

namespace UpdateHint {

// Classes.
constexpr std::uint32_t classSelection = 0x00000;   // the selection as a whole; no object
constexpr std::uint32_t classCaret = 0x10000;       // caret moved in the current item; no object
constexpr std::uint32_t classCurrentItem = 0x20000; // sent for the old, then the new current item
constexpr std::uint32_t classOutline = 0x40000;     // outline-wide setting, collapse, filter, zoom, view
constexpr std::uint32_t classItem = 0x80000;        // one field of one item; the item is the object
constexpr std::uint32_t classItems = 0x100000;      // structure, or one field of many items; no object

constexpr std::uint32_t ClassOf(std::uint32_t hint) { return hint & 0xFFFF0000u; }
constexpr std::uint32_t CodeOf(std::uint32_t hint) { return hint & 0xFFFFu; }

// Field codes.
constexpr std::uint32_t fieldSelection = 0x0F;
constexpr std::uint32_t fieldText = 0x14;
constexpr std::uint32_t fieldNoteShown = 0x15;     // the note became empty or non-empty
constexpr std::uint32_t fieldNote = 0x16;          // the note changed, empty or not as before
constexpr std::uint32_t fieldPercent = 0x17;       // percent complete or completion status
constexpr std::uint32_t fieldType = 0x18;
constexpr std::uint32_t fieldStartDate = 0x19;
constexpr std::uint32_t fieldDueDate = 0x1A;
constexpr std::uint32_t fieldCompletedDate = 0x1B;
constexpr std::uint32_t fieldPriority = 0x1C;
constexpr std::uint32_t fieldCategory = 0x1D;
constexpr std::uint32_t fieldLink = 0x1E;
constexpr std::uint32_t fieldContact = 0x1F;
constexpr std::uint32_t fieldKeywords = 0x20;
constexpr std::uint32_t fieldCustom = 0x21;
constexpr std::uint32_t fieldNextActionParent = 0x22;

// Every hint that is sent.
constexpr std::uint32_t selectionChanged = classSelection | fieldSelection;  // 0x0000F
constexpr std::uint32_t caretMoved = classCaret;                             // 0x10000
constexpr std::uint32_t currentItemChanged = classCurrentItem;               // 0x20000
constexpr std::uint32_t selectionCleared = classOutline;                     // 0x40000
constexpr std::uint32_t collapseChanged = 0x40028;
constexpr std::uint32_t displayChanged = 0x40029;
constexpr std::uint32_t appearanceChanged = 0x4002A;
constexpr std::uint32_t columnWidthChanged = 0x4002C;
constexpr std::uint32_t viewsChanged = 0x4002D;
constexpr std::uint32_t filtersChanged = 0x4002E;
constexpr std::uint32_t zoomChanged = 0x4002F;
constexpr std::uint32_t keywordDbChanged = 0x40030;

constexpr std::uint32_t itemSelection = classItem | fieldSelection;            // 0x8000F
constexpr std::uint32_t itemText = classItem | fieldText;                      // 0x80014
constexpr std::uint32_t itemNoteShown = classItem | fieldNoteShown;            // 0x80015
constexpr std::uint32_t itemNote = classItem | fieldNote;                      // 0x80016
constexpr std::uint32_t itemPercent = classItem | fieldPercent;                // 0x80017
constexpr std::uint32_t itemType = classItem | fieldType;                      // 0x80018
constexpr std::uint32_t itemStartDate = classItem | fieldStartDate;            // 0x80019
constexpr std::uint32_t itemDueDate = classItem | fieldDueDate;                // 0x8001A
constexpr std::uint32_t itemCompletedDate = classItem | fieldCompletedDate;    // 0x8001B
constexpr std::uint32_t itemPriority = classItem | fieldPriority;              // 0x8001C
constexpr std::uint32_t itemCategory = classItem | fieldCategory;              // 0x8001D
constexpr std::uint32_t itemLink = classItem | fieldLink;                      // 0x8001E
constexpr std::uint32_t itemContact = classItem | fieldContact;                // 0x8001F
constexpr std::uint32_t itemKeywords = classItem | fieldKeywords;              // 0x80020
constexpr std::uint32_t itemCustom = classItem | fieldCustom;                  // 0x80021
constexpr std::uint32_t itemNextActionParent = classItem | fieldNextActionParent;  // 0x80022

constexpr std::uint32_t reloaded = classItems;                                 // 0x100000
constexpr std::uint32_t itemsInserted = 0x10000B;
constexpr std::uint32_t itemsDeleted = 0x10000C;
constexpr std::uint32_t itemsMoved = 0x10000D;
constexpr std::uint32_t itemsIndented = 0x10000E;
constexpr std::uint32_t itemsPercent = classItems | fieldPercent;              // 0x100017
constexpr std::uint32_t itemsStartDate = classItems | fieldStartDate;          // 0x100019
constexpr std::uint32_t itemsDueDate = classItems | fieldDueDate;              // 0x10001A
constexpr std::uint32_t itemsCompletedDate = classItems | fieldCompletedDate;  // 0x10001B
constexpr std::uint32_t itemsPriority = classItems | fieldPriority;            // 0x10001C
constexpr std::uint32_t itemsCategory = classItems | fieldCategory;            // 0x10001D
constexpr std::uint32_t itemsLink = classItems | fieldLink;                    // 0x10001E
constexpr std::uint32_t itemsContact = classItems | fieldContact;              // 0x10001F
constexpr std::uint32_t itemsKeywords = classItems | fieldKeywords;            // 0x100020
// The next-action-parent flag of one item (with the item) while the active filter picks next actions.
constexpr std::uint32_t itemsNextActionParent = classItems | fieldNextActionParent;  // 0x100022

}  // namespace UpdateHint
