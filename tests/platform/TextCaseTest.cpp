/*
 * Checks that caseless comparison and folding work on whole characters of the code page in force,
 * not on single bytes. The first two tests feed UTF-8 bytes, the third switches to 1252 through a
 * scope object and feeds that page's bytes, and the last covers the ASCII-only functions, which
 * leave bytes above 0x7F as they are.
 */
#include "TextCase.h"

#include "CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCase, ComparesWithoutCasePerCharacter)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Hello", "hello", 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},   // "Été" and "éTÉ"
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", 0},  // Cyrillic
        {"apple", "Banana", -1},
        {"b", "A", 1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"z", "\xC3\xA9", -1},  // by code point, as byte comparison of UTF-8 would order them
        {"a\xFF", "A\xFF", 0},  // malformed bytes compare as themselves
        {"a\xFF", "a\xC3\xA9", 1},
    };
    for (const Case& c : cases) {
        int r = CompareNoCase(c.a, c.b);
        // Only the sign of the result is compared: 5 and 1 both become 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0);
    }
}

TEST(TextCase, FoldsCaseAndKeepsMalformedBytes)
{
    // The literals are split because \x takes every hex digit after it: "\x9FE" would be one
    // escape.
    EXPECT_EQ(FoldCase("\xC3\x89T\xC3\x89 Stra\xC3\x9F" "E"), "\xC3\xA9t\xC3\xA9 stra\xC3\x9F" "e");
    EXPECT_EQ(FoldCase("A\xFF" "B"), "a\xFF" "b");
}

TEST(TextCase, WorksInAnotherAnsiCodePage)
{
    CCodePageScope scope(1252);
    EXPECT_TRUE(EqualsNoCase("\xC9t\xE9", "\xE9T\xC9"));  // "Été" in Windows-1252
    EXPECT_EQ(FoldCase("\xC9" "A"), "\xE9" "a");
    EXPECT_LT(CompareNoCase("a", "\xE9"), 0);
}

TEST(TextCase, AsciiCaseLeavesOtherBytesAlone)
{
    EXPECT_EQ(AsciiLower("AbC-\xC3\x89"), "abc-\xC3\x89");
    EXPECT_EQ(AsciiUpper("aBc-\xC3\xA9"), "ABC-\xC3\xA9");
}

}  // namespace
