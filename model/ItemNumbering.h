#pragma once
// Outline numbers such as "1.", "B.", "iv." or, within the full-number depth, "1.2.3", from the
// outline's numbering styles (one per level 0-7; deeper levels reuse them while level 7's style is set)
// and an item's place among its siblings. Siblings whose ids are in an excluded set (normally what the
// filter hides) are not counted, so numbers run without gaps over what is shown.
//
// The list operations take the item list and the outline (for its styles and full-number depth); they
// do not look at the outline's numbers-hidden flag, which COutline's wrappers apply.

#include <cstdint>
#include <string>
#include <vector>

class CItemMap;
class COutline;
class COutlineItem;
class COutlineItems;
class COutlineItemSet;

// Numbering styles, also the indexes of the XML table of numbering styles.
enum NumberingStyle : std::uint8_t {
    kNumberNone = 0,          // "-."
    kNumberDecimal = 1,       // "1."
    kNumberUpperLetter = 2,   // "A."
    kNumberLowerLetter = 3,   // "a."
    kNumberUpperRoman = 4,    // "I."
    kNumberLowerRoman = 5,    // "i."
};

// 1-26 one letter, then AA..ZZ, then AAA and on; 0 gives an empty text.
void FormatLetterNumber(bool upperCase, unsigned n, std::string& out);
// Greedy Roman numerals (M, CM, D, CD, C, ...); 0 gives an empty text.
void FormatRomanNumber(unsigned n, std::string& out, bool upperCase);
// The style that numbers a level.
int GetLevelStyle(std::uint32_t level, const std::uint8_t styles[8]);
// n in the style of the level, without a trailing point; empty for style 0 or an unknown style.
void FormatNumber(std::string& out, std::uint32_t level, int n, const std::uint8_t styles[8]);
// An estimate of the width in characters of n in the level's style.
int GetNumberWidth(std::uint32_t level, int n, const std::uint8_t styles[8]);

// 1 plus the previous siblings whose ids are not excluded.
int GetSiblingOrdinal(const COutlineItems& items, int index, const COutlineItemSet& excluded);
void GetItemNumber(const COutlineItems& items, int index, std::string& out, const COutline& outline,
                   const COutlineItemSet& excluded);
void GetFullNumber(const COutlineItems& items, int index, std::string& out, const COutline& outline,
                   const COutlineItemSet& excluded);
// The number of an item whose per-level counters (count = its level + 1) are given; a counter of -1
// leaves its level out.
void FormatCounterNumber(const COutlineItems& items, const int* counters, int count, std::string& out,
                         const COutline& outline);
// How many parts and about how many characters FormatCounterNumber gives for these counters.
void MeasureCounterNumber(const COutlineItems& items, const int* counters, int count, int* parts,
                          int* characters, const COutline& outline);

// Numbers many items in one pass: GetNumber gives what GetItemNumber would, in time linear in the items
// walked, where asking GetItemNumber for each item of a long sibling run would be quadratic. Indexes
// must not decrease from one call to the next. The list must not change while the numberer is used.
class CItemNumberer {
public:
    CItemNumberer(const COutline& outline, const COutlineItemSet& excluded);
    // Excludes what the map does not show (the view's numbering of its rows), without id lookups.
    CItemNumberer(const COutline& outline, const CItemMap& shown);
    void GetNumber(int index, std::string& out);

private:
    struct Entry {
        std::uint32_t level;
        int counted;  // siblings so far that are not excluded
        int ordinal;  // the ordinal of the latest item at this level
    };
    void Advance(int index);
    bool IsExcluded(int index, const COutlineItem& item) const;

    const COutline& outline;
    const COutlineItems& items;
    const COutlineItemSet* excluded = nullptr;
    const CItemMap* shown = nullptr;
    // The latest item of each level that is still open: the ancestors of the item last walked, and it.
    std::vector<Entry> open;
    int next = 0;
};
