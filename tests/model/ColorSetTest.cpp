/*
 * Checks colour tables indexed by number, where zero means no colour, together with the generation
 * counter each table carries. Tables are filled by direct calls or from a legacy binary block, and
 * their XML form is compared byte for byte. Setting a colour leaves the generation alone, while
 * changing one counts it up, and the tests rely on that difference throughout.
 */
#include "ColorSet.h"

#include "File.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string WriteSet(const CColorSet& set, const std::string& colorBy)
{
    CMemFile file;
    {
        // The inner block ends the writer's life before the bytes are taken from the memory file.
        CXmlWriter writer(&file, false);
        set.WriteXml(writer, colorBy);
    }
    return file.GetData();
}

// Stores the word low byte first, as the legacy block has it: 0x30201000 becomes 00 10 20 30. The
// block must already reach four bytes past the offset.
void PutWord(std::string& block, std::size_t offset, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        block[offset + static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(ColorSetTest, NewSetsHaveDefaultSizesAndNoColours)
{
    CColorSets sets;
    const int sizes[] = {1, 6, 16, 11};
    for (int i = 0; i < CColorSets::setCount; ++i) {
        EXPECT_EQ(sets.sets[i].GetSize(), sizes[i]);
        EXPECT_TRUE(sets.sets[i].IsEmpty());
        EXPECT_EQ(sets.sets[i].GetGeneration(), 0u);
        // The colour-by number counts from one, so 1 to 4 select sets 0 to 3, while 0 and 5 give
        // null.
        EXPECT_EQ(sets.GetSetForColorBy(i + 1), &sets.sets[i]);
    }
    EXPECT_EQ(sets.GetSetForColorBy(0), nullptr);
    EXPECT_EQ(sets.GetSetForColorBy(5), nullptr);
}

TEST(ColorSetTest, SetColorGrowsAndChangeColorCountsGenerations)
{
    CColorSet set;
    set.SetSize(1);
    // Index 9 in a table of one entry grows it to ten; the entries passed over stay zero.
    EXPECT_TRUE(set.SetColor(9, 0x123456));
    EXPECT_EQ(set.GetSize(), 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(set.GetColor(i), 0u) << i;
    EXPECT_EQ(set.GetColor(9), 0x123456u);
    EXPECT_EQ(set.GetGeneration(), 0u);

    EXPECT_TRUE(set.ChangeColor(9, 0x654321));
    EXPECT_EQ(set.GetColor(9), 0x654321u);
    EXPECT_EQ(set.GetGeneration(), 1u);

    // Storing zero removes the colour but not the entry: the table is empty in the sense of
    // IsEmpty while index 9 still exists.
    set.SetColor(9, 0);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.GetColor(-1), 0u);
    EXPECT_EQ(set.GetColor(10), 0u);
}

TEST(ColorSetTest, IndexesFromFilesCannotGrowTheTableWithoutBound)
{
    CColorSet set;
    EXPECT_FALSE(set.SetColor(-1, 0xFF));
    // 255 is the highest index accepted. A refused index changes neither size nor generation, so a
    // bad number in a file cannot force a huge allocation.
    EXPECT_FALSE(set.SetColor(256, 0xFF));
    EXPECT_FALSE(set.SetColor(0x7FFFFFFF, 0xFF));
    EXPECT_FALSE(set.ChangeColor(1000, 0xFF));
    EXPECT_EQ(set.GetSize(), 0);
    EXPECT_EQ(set.GetGeneration(), 0u);

    EXPECT_TRUE(set.SetColor(255, 0xFF));
    EXPECT_EQ(set.GetSize(), 256);
}

TEST(ColorSetTest, IsEqualComparesColoursNotGenerations)
{
    CColorSet a, b;
    a.SetColor(2, 0xFF);
    b.ChangeColor(2, 0xFF);
    EXPECT_TRUE(a.IsEqual(b));
    // Both tables had three entries; a fourth without a colour is enough to make them unequal, as
    // the size counts too.
    b.SetSize(4);
    EXPECT_FALSE(a.IsEqual(b));

    CColorSets copy;
    copy.sets[1].ChangeColor(3, 0x00FF00);
    CColorSets other(copy);
    EXPECT_TRUE(other.sets[1].IsEqual(copy.sets[1]));
    EXPECT_EQ(other.sets[1].GetGeneration(), 1u);
    other.ResetDefaults();
    EXPECT_TRUE(other.sets[1].IsEmpty());
    EXPECT_EQ(other.sets[1].GetGeneration(), 0u);
}

TEST(ColorSetTest, WritesSetEntriesOnlyInStoredByteOrder)
{
    CColorSet set;
    set.SetSize(16);
    // The stored value has red in its low byte, and its hexadecimal digits are written unchanged.
    // Entries without a colour are left out, so each written one needs its index.
    set.SetColor(0, 0x000000FF);  // pure red: the digits read blue, green, red
    set.SetColor(3, 0x00FF0000);  // pure blue
    set.SetGeneration(7);
    EXPECT_EQ(WriteSet(set, "category"),
              "<text-color-set color-by=\"category\" generation=\"7\">\r\n"
              "\t<color index=\"0\" rgb=\"#0000FF\"/>\r\n"
              "\t<color index=\"3\" rgb=\"#FF0000\"/>\r\n"
              "</text-color-set>\r\n");

    CColorSet empty;
    EXPECT_EQ(WriteSet(empty, "due-date"), "<text-color-set color-by=\"due-date\" generation=\"0\">\r\n</text-color-set>\r\n");
}

TEST(ColorSetTest, LegacyBlockSetsColouredEntriesAndGeneration)
{
    std::string block(CColorSet::legacyBlockSize, '\0');
    PutWord(block, 0, 0x0000FF00);       // red 0xFF
    PutWord(block, 4, 0x000000AB);       // only the unused byte: entry left alone
    // The low byte is dropped by moving the rest down eight bits, which gives 0x302010 for entry 8
    // at byte 32.
    PutWord(block, 8 * 4, 0x30201000);   // red 0x10, green 0x20, blue 0x30
    PutWord(block, 64, 42);              // generation
    PutWord(block, 68, 0xFFFFFFFF);      // unused tail

    CColorSet set;
    set.SetSize(2);
    // The word for entry 1 has no colour once its low byte is dropped, so this earlier colour must
    // survive.
    set.SetColor(1, 0x777777);
    ASSERT_TRUE(set.SetFromLegacy(block));
    EXPECT_EQ(set.GetColor(0), 0xFFu);
    EXPECT_EQ(set.GetColor(1), 0x777777u);
    EXPECT_EQ(set.GetColor(8), 0x302010u);
    EXPECT_EQ(set.GetGeneration(), 42u);

    CColorSet untouched;
    // A block that is too short is refused before anything is taken over, so size and generation
    // stay zero.
    EXPECT_FALSE(untouched.SetFromLegacy(block.substr(0, 75)));
    EXPECT_EQ(untouched.GetSize(), 0);
    EXPECT_EQ(untouched.GetGeneration(), 0u);
}
