/*
 * Turns an item's place in the outline into its printed number, in one of three ways.
 * GetItemNumber counts back through the previous siblings of the item and, within the full-number
 * depth, of its ancestors. CItemNumberer walks the list forward once and keeps those counts on a
 * stack. FormatCounterNumber is handed the counts, and MeasureCounterNumber estimates the size of
 * the same text. A number made from one level ends with a point, while a joined one has points
 * between its parts.
 */
#include "ItemNumbering.h"

#include "ItemMap.h"
#include "Outline.h"

#include <algorithm>
#include <cctype>

void FormatLetterNumber(bool upperCase, unsigned n, std::string& out)
{
    // Bijective base 26: A..Z, AA..ZZ, AAA..., so letters never run out.
    out.clear();
    const char base = upperCase ? 'A' : 'a';
    while (n != 0) {
        // There is no zero letter, so taking one off first maps 1-26 to 0-25. For 28: 27 gives B
        // and leaves 1, then 0 gives A in front, so AB. 26 becomes 25 and gives Z alone.
        --n;
        out.insert(out.begin(), static_cast<char>(base + n % 26));
        n /= 26;
    }
}

void FormatRomanNumber(unsigned n, std::string& out, bool upperCase)
{
    // The values must fall and the subtractive pairs must be listed, because the loop takes the
    // largest value that still fits: 49 takes XL, leaving 9, then IX, for XLIX. From 4000 on, M
    // just repeats.
    static const struct {
        const char* symbol;
        unsigned value;
    } symbols[] = {{"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100}, {"XC", 90}, {"L", 50},
                   {"XL", 40},  {"X", 10},   {"IX", 9},  {"V", 5},    {"IV", 4},  {"I", 1}};
    out.clear();
    for (const auto& s : symbols) {
        while (n >= s.value) {
            out += s.symbol;
            n -= s.value;
        }
    }
    if (!upperCase)
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int GetLevelStyle(std::uint32_t level, const std::uint8_t styles[8])
{
    // The mask keeps the index inside the eight styles and makes deeper levels start over: level 9
    // uses styles[1].
    return styles[level & 7];
}

void FormatNumber(std::string& out, std::uint32_t level, int n, const std::uint8_t styles[8])
{
    out.clear();
    // Letters and Roman numerals have no zero or negative form, so such an n becomes 0 and gives
    // an empty text. The decimal case prints n itself.
    const unsigned u = n > 0 ? static_cast<unsigned>(n) : 0;
    switch (GetLevelStyle(level, styles)) {
    case kNumberDecimal:
        out = std::to_string(n);
        break;
    case kNumberUpperLetter:
        FormatLetterNumber(true, u, out);
        break;
    case kNumberLowerLetter:
        FormatLetterNumber(false, u, out);
        break;
    case kNumberUpperRoman:
        FormatRomanNumber(u, out, true);
        break;
    case kNumberLowerRoman:
        FormatRomanNumber(u, out, false);
        break;
    default:
        break;
    }
}

int GetNumberWidth(std::uint32_t level, int n, const std::uint8_t styles[8])
{
    switch (GetLevelStyle(level, styles)) {
    case kNumberDecimal:
        // Widths come from ranges, without building the text, and stop growing at 4.
        return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
    case kNumberUpperLetter:
    case kNumberLowerLetter:
        return n < 26 ? 1 : 2;
    case kNumberUpperRoman:
    case kNumberLowerRoman:
        // Rough steps, not exact lengths: 8 is VIII, four letters, but counts as 2. Do not size a
        // buffer by this.
        return n < 13 ? 2 : n < 100 ? 4 : 6;
    default:
        return 0;
    }
}

namespace {

// Levels 8 and deeper are numbered only while level 7 has a style.
bool IsUnnumberedDepth(std::uint32_t level, const COutline& outline)
{
    return level >= 8 && outline.numberingStyles[7] == kNumberNone;
}

}  // namespace

// The item itself is not tested against the set, so an excluded item still gets the ordinal it
// would have if counted. With siblings A, B (excluded) and C, the ordinals are 1, 2 and 2.
int GetSiblingOrdinal(const COutlineItems& items, int index, const COutlineItemSet& excluded)
{
    int ordinal = 1;
    for (int i = items.FindPrevSibling(index, false); i != -1; i = items.FindPrevSibling(i, false))
        if (!excluded.ContainsItem(*items.GetItem(i)))
            ++ordinal;
    return ordinal;
}

void GetFullNumber(const COutlineItems& items, int index, std::string& out, const COutline& outline,
                   const COutlineItemSet& excluded)
{
    FormatNumber(out, items.GetItem(index)->GetLevel(), GetSiblingOrdinal(items, index, excluded),
                 outline.numberingStyles);
    std::string part;
    // Climbs from the parent to the root and puts each part in front, so the parts end up root
    // first: the third child of the second root is "3", then "2.3" with decimal styles. An
    // ancestor without a text adds no part and no point.
    for (int p = items.FindParent(index); p != -1; p = items.FindParent(p)) {
        FormatNumber(part, items.GetItem(p)->GetLevel(), GetSiblingOrdinal(items, p, excluded),
                     outline.numberingStyles);
        if (!part.empty())
            out = part + "." + out;
    }
}

void GetItemNumber(const COutlineItems& items, int index, std::string& out, const COutline& outline,
                   const COutlineItemSet& excluded)
{
    out.clear();
    if (index < 0 || index >= items.GetCount())
        return;
    const std::uint32_t level = items.GetItem(index)->GetLevel();
    if (IsUnnumberedDepth(level, outline))
        return;
    // A root item has no ancestors to join, so it takes the single-level form with the point,
    // "2.", whatever the full-number depth is.
    if (level != 0 && level <= outline.fullNumberTo) {
        GetFullNumber(items, index, out, outline, excluded);
        return;
    }
    FormatNumber(out, level, GetSiblingOrdinal(items, index, excluded), outline.numberingStyles);
    if (!out.empty())
        out += '.';
}

void FormatCounterNumber(const COutlineItems&, const int* counters, int count, std::string& out,
                         const COutline& outline)
{
    out.clear();
    if (count <= 0)
        return;
    const auto depth = static_cast<std::uint32_t>(count - 1);
    if (IsUnnumberedDepth(depth, outline))
        return;
    if (depth > outline.fullNumberTo || count == 1) {
        FormatNumber(out, depth, counters[depth], outline.numberingStyles);
        if (!out.empty())
            out += '.';
        return;
    }
    std::string part;
    // Joins from the root down. With decimal styles, counters {2, -1, 3} give "2.", skip level 1,
    // then add "3", for "2.3".
    for (std::uint32_t i = 0; i <= depth; ++i) {
        if (counters[i] == -1)
            continue;
        FormatNumber(part, i, counters[i], outline.numberingStyles);
        if (part.empty())
            continue;
        out += part;
        if (i < depth)
            out += '.';
    }
}

void MeasureCounterNumber(const COutlineItems&, const int* counters, int count, int* parts, int* characters,
                          const COutline& outline)
{
    *parts = 0;
    *characters = 0;
    if (count <= 0)
        return;
    const auto depth = static_cast<std::uint32_t>(count - 1);
    if (IsUnnumberedDepth(depth, outline))
        return;
    // These branches must match those of FormatCounterNumber, or the measure describes another
    // text. Points are not part of the character count: {2, -1, 3} in decimals measures 2 parts
    // and 2 characters.
    if (depth > outline.fullNumberTo || count == 1) {
        *parts = 1;
        *characters = GetNumberWidth(depth, counters[depth], outline.numberingStyles);
        return;
    }
    for (std::uint32_t i = 0; i <= depth; ++i) {
        if (counters[i] == -1)
            continue;
        const int width = GetNumberWidth(i, counters[i], outline.numberingStyles);
        *characters += width;
        if (width != 0)
            ++*parts;
    }
}

// ---- CItemNumberer ----

CItemNumberer::CItemNumberer(const COutline& outline, const COutlineItemSet& excluded)
    : outline(outline), items(outline.items), excluded(&excluded)
{
}

CItemNumberer::CItemNumberer(const COutline& outline, const CItemMap& shown)
    : outline(outline), items(outline.items), shown(&shown)
{
}

bool CItemNumberer::IsExcluded(int index, const COutlineItem& item) const
{
    // Each constructor sets just one of the two pointers, so a null map means that the set is
    // there. The map is asked by index, the set by item.
    return shown != nullptr ? !shown->IsShown(index) : excluded->ContainsItem(item);
}

void CItemNumberer::Advance(int index)
{
    // next persists between calls, so an item is walked once however many numbers are asked for.
    // Levels 0, 1, 1, 0 get ordinals 1, 1, 2, 2, and the last item drops the level 1 entry, so its
    // own children start again at 1.
    for (; next <= index; ++next) {
        const COutlineItem& item = *items.GetItem(next);
        const std::uint32_t level = item.GetLevel();
        // A shallower item ends every deeper sibling run.
        while (!open.empty() && open.back().level > level)
            open.pop_back();
        // Levels on the stack strictly rise. A jump from level 0 to level 2 pushes only level 2,
        // with no entry for level 1.
        if (open.empty() || open.back().level < level)
            open.push_back({level, 0, 0});
        Entry& entry = open.back();
        // Set before the item is counted, which gives an excluded item the same ordinal as
        // GetSiblingOrdinal does.
        entry.ordinal = entry.counted + 1;
        if (!IsExcluded(next, item))
            ++entry.counted;
    }
}

void CItemNumberer::GetNumber(int index, std::string& out)
{
    out.clear();
    // The item last walked may be asked for again, since its entry is still on top. For an earlier
    // one the stack has moved on, so the text stays empty.
    if (index < 0 || index >= items.GetCount() || index < next - 1)
        return;
    Advance(index);
    const Entry& self = open.back();
    if (IsUnnumberedDepth(self.level, outline))
        return;
    FormatNumber(out, self.level, self.ordinal, outline.numberingStyles);
    if (self.level != 0 && self.level <= outline.fullNumberTo) {
        // The entries below the item's own are its ancestors, parent first from the top.
        std::string part;
        for (auto it = open.rbegin() + 1; it != open.rend(); ++it) {
            FormatNumber(part, it->level, it->ordinal, outline.numberingStyles);
            if (!part.empty())
                out.insert(0, part + ".");
        }
        return;
    }
    if (!out.empty())
        out += '.';
}
