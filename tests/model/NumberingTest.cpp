/*
 * Checks outline numbering from the single number formatters up to whole outlines. Small helpers
 * turn each output-parameter call into a returned string, and SetStyles gives the style for each
 * level, 0 being unnumbered. An item's number is worked out in several ways: for one item, from a
 * list of counters, and by a numberer that serves a whole outline. Several tests hold these
 * against each other, so a change to one way has to be made in the others.
 */
#include "ItemNumbering.h"

#include "ItemMap.h"

#include "OutlineTestFixture.h"

#include <gtest/gtest.h>

namespace {

std::string Letters(unsigned n, bool upper = true)
{
    std::string out;
    FormatLetterNumber(upper, n, out);
    return out;
}

std::string Roman(unsigned n, bool upper = true)
{
    std::string out;
    FormatRomanNumber(n, out, upper);
    return out;
}

void SetStyles(COutline& outline, std::initializer_list<std::uint8_t> styles)
{
    // Levels beyond the given list become unnumbered, whatever the outline had before. The list
    // must not be longer than the array.
    std::fill(std::begin(outline.numberingStyles), std::end(outline.numberingStyles), 0);
    std::copy(styles.begin(), styles.end(), outline.numberingStyles);
}

std::string Number(const COutline& outline, int index, const COutlineItemSet& excluded = {})
{
    std::string out;
    outline.GetItemNumber(index, out, excluded);
    return out;
}

std::string Counters(const COutline& outline, std::vector<int> counters)
{
    std::string out;
    outline.FormatCounterNumber(counters.data(), static_cast<int>(counters.size()), out);
    return out;
}

// Every item's number from the one-pass numberer must equal the one-item query.
void ExpectNumbererAgrees(const COutline& outline, const COutlineItemSet& excluded)
{
    // One numberer serves the whole walk and is asked in rising index order, so any counts it
    // carries from one item to the next are put to the test; GetItemNumber is called afresh for
    // every item.
    CItemNumberer numberer(outline, excluded);
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        std::string single;
        GetItemNumber(outline.items, i, single, outline, excluded);
        std::string walked;
        numberer.GetNumber(i, walked);
        EXPECT_EQ(walked, single) << "item " << i;
    }
}

}  // namespace

TEST(Numbering, Letters)
{
    // Letters count without a zero digit: 26 is Z and 27 is AA, as 27 = 1 * 26 + 1. ZZ is 26 * 26
    // + 26 = 702, so a third letter starts at 703.
    const struct {
        unsigned n;
        const char* text;
    } cases[] = {{0, ""}, {1, "A"}, {4, "D"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"},
                 {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {704, "AAB"}, {18278, "ZZZ"}, {18279, "AAAA"}};
    for (const auto& c : cases)
        EXPECT_EQ(Letters(c.n), c.text) << c.n;
    EXPECT_EQ(Letters(28, false), "ab");
}

TEST(Numbering, RomanNumerals)
{
    const struct {
        unsigned n;
        const char* text;
    } cases[] = {{0, ""},       {1, "I"},     {4, "IV"},         {9, "IX"},   {14, "XIV"},
                 {40, "XL"},    {90, "XC"},   {400, "CD"},       {499, "CDXCIX"},
                 {888, "DCCCLXXXVIII"},       {899, "DCCCXCIX"}, {900, "CM"}, {999, "CMXCIX"},
                 {1000, "M"},   {1987, "MCMLXXXVII"},            {3000, "MMM"}};
    for (const auto& c : cases)
        EXPECT_EQ(Roman(c.n), c.text) << c.n;
    EXPECT_EQ(Roman(14, false), "xiv");
}

TEST(Numbering, FormatNumberAndWidthByStyle)
{
    const std::uint8_t styles[8] = {0, 1, 2, 3, 4, 5, 9, 1};
    // The width is not the text's length: 26 prints as Z but has width 2, and 100 prints as c with
    // width 6. Level 8 takes slot 0 and level 9 slot 1, while the unknown style 9 in slot 6 prints
    // nothing.
    const struct {
        std::uint32_t level;
        int n;
        const char* text;
        int width;
    } cases[] = {
        {0, 4, "", 0},      {1, 4, "4", 1},     {1, 10, "10", 2},  {1, 999, "999", 3}, {1, 1000, "1000", 4},
        {2, 4, "D", 1},     {2, 26, "Z", 2},    {3, 27, "aa", 2},  {4, 4, "IV", 2},    {4, 13, "XIII", 4},
        {5, 100, "c", 6},   {6, 4, "", 0},      {8, 4, "", 0},     {9, 12, "12", 2},
    };
    for (const auto& c : cases) {
        std::string out;
        FormatNumber(out, c.level, c.n, styles);
        EXPECT_EQ(out, c.text) << c.level << " " << c.n;
        EXPECT_EQ(GetNumberWidth(c.level, c.n, styles), c.width) << c.level << " " << c.n;
    }
}

TEST(Numbering, ItemNumbersAndFullNumbers)
{
    COutline outline;
    FillOutline(outline, {{0, "one"}, {1, "one-a"}, {1, "one-b"}, {2, "one-b-1"}, {0, "two"}});
    SetStyles(outline, {1, 3, 1});
    EXPECT_EQ(Number(outline, 0), "1.");
    EXPECT_EQ(Number(outline, 2), "b.");
    EXPECT_EQ(Number(outline, 3), "1.");
    EXPECT_EQ(Number(outline, 4), "2.");

    // Down to this level, a number of several parts joins them with dots and has no final dot; a
    // deeper item shows just its own part, with the dot.
    outline.fullNumberTo = 1;
    EXPECT_EQ(Number(outline, 2), "1.b");
    EXPECT_EQ(Number(outline, 3), "1.") << "beyond the full-number depth";
    outline.fullNumberTo = 2;
    EXPECT_EQ(Number(outline, 3), "1.b.1");

    outline.numbersHidden = true;
    EXPECT_EQ(Number(outline, 3), "");
}

TEST(Numbering, AnUnnumberedLevelBetweenNumberedOnes)
{
    COutline outline;
    FillOutline(outline, {{0, "item"}, {1, "child"}, {2, "grandchild"}});
    SetStyles(outline, {1, 0, 1});
    outline.fullNumberTo = 2;
    // The unnumbered level adds no part, so three levels give 1.1. Its own item shows the parent's
    // number, with the final dot since one part is left.
    EXPECT_EQ(Number(outline, 2), "1.1");
    EXPECT_EQ(Number(outline, 1), "1.");
    EXPECT_EQ(Counters(outline, {1, 1, 1}), "1.1");
    EXPECT_EQ(Counters(outline, {1, 1}), "1.");
}

TEST(Numbering, ExcludedSiblingsAreNotCounted)
{
    COutline outline;
    FillOutline(outline, {{0, "first"}, {0, "hidden"}, {1, "under hidden"}, {0, "third"}});
    SetStyles(outline, {1, 1});
    // The set holds ids, not indexes: id 2 is the item at index 1.
    const COutlineItemSet excluded{2};
    EXPECT_EQ(Number(outline, 0, excluded), "1.");
    EXPECT_EQ(Number(outline, 3, excluded), "2.");
    EXPECT_EQ(Number(outline, 1, excluded), "2.") << "an excluded item still counts itself";
    ExpectNumbererAgrees(outline, excluded);
}

TEST(Numbering, DeepLevelsReuseTheStylesOnlyWhileLevelSevenHasOne)
{
    COutline outline;
    FillOutline(outline, {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"},
                          {8, "8"}, {9, "9"}, {9, "9b"}});
    SetStyles(outline, {1, 2, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(Number(outline, 10), "B.") << "level 9 uses level 1's style";
    // Style slot 7 acts as the switch for deeper levels: once it is 0, levels 8 and 9 stop
    // borrowing a style and have no number.
    outline.numberingStyles[7] = 0;
    EXPECT_EQ(Number(outline, 10), "");
    EXPECT_EQ(Number(outline, 9), "");
    EXPECT_EQ(Counters(outline, std::vector<int>(9, 1)), "");
}

TEST(Numbering, CounterNumbersAndTheirMeasure)
{
    COutline outline;
    SetStyles(outline, {1, 1, 1});
    outline.fullNumberTo = 2;
    // A negative counter is left out, so 2, -1, 5 gives two parts.
    EXPECT_EQ(Counters(outline, {2, -1, 5}), "2.5");
    EXPECT_EQ(Counters(outline, {12}), "12.");

    // Preset to -1 so that an output left unwritten would show. Characters are counted without
    // dots: 2 and 15 make 3.
    int parts = -1, characters = -1;
    const int counters[] = {2, -1, 15};
    outline.MeasureItemNumber(counters, 3, &parts, &characters);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(characters, 3);
    outline.fullNumberTo = 1;
    EXPECT_EQ(Counters(outline, {2, -1, 15}), "15.");
    outline.MeasureItemNumber(counters, 3, &parts, &characters);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(characters, 2);

    outline.numbersHidden = true;
    outline.MeasureItemNumber(counters, 3, &parts, &characters);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(characters, 0);
    EXPECT_EQ(Counters(outline, {2}), "");
}

TEST(Numbering, NumbererAgreesWithTheSingleItemQueryOnAMixedTree)
{
    COutline outline;
    FillOutline(outline, {{0, "a"}, {1, "b"}, {2, "c"}, {2, "d"}, {3, "e"}, {1, "f"}, {0, "g"}, {1, "h"},
                          {2, "i"}, {0, "j"}, {1, "k"}, {1, "l"}});
    SetStyles(outline, {4, 2, 1, 5});
    outline.fullNumberTo = 3;
    ExpectNumbererAgrees(outline, COutlineItemSet{});
    ExpectNumbererAgrees(outline, COutlineItemSet{3, 7, 11});
    outline.fullNumberTo = 1;
    outline.numberingStyles[1] = 0;
    ExpectNumbererAgrees(outline, COutlineItemSet{2});
}

TEST(Numbering, NumbererOverAMapCountsWhatTheMapShows)
{
    COutline outline;
    FillOutline(outline, {{0, "keep a"}, {1, "drop"}, {1, "keep b"}, {0, "drop"}, {0, "keep c"}, {1, "keep d"}});
    SetStyles(outline, {1, 3});
    outline.fullNumberTo = 1;
    CItemFilter filter;
    filter.name = "keep";
    filter.SetText("keep");
    // The filter has to be active before Build, as the map gets it through the outline.
    outline.SetActiveFilter(outline.filters.AddFilter(filter));

    CItemMap map;
    map.Build(outline, COutlineItemSet());
    COutlineItemSet hidden;
    map.CollectHiddenIds(hidden, outline.items);
    CItemNumberer byMap(outline, map);
    CItemNumberer bySet(outline, hidden);
    std::vector<std::string> numbers;
    // Numbering over the map must match numbering with the ids the map hides. That holds for
    // hidden items too, so each index is compared and only the shown numbers are collected.
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        std::string a, b;
        byMap.GetNumber(i, a);
        bySet.GetNumber(i, b);
        EXPECT_EQ(a, b) << i;
        if (map.IsShown(i))
            numbers.push_back(a);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1.", "1.a", "2.", "2.a"}));
}
