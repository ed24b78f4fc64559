/*
 * Exercises conversion between code pages, UTF-8 and UTF-16, the search for character boundaries,
 * the mapping of encoding names to numbers, and the choice of the program's code page from the
 * locale. Larger sets of inputs stand in tables, and the failure message names the row. The
 * current ANSI code page and the environment are process-wide, so tests that change them do so
 * under a scope object that puts the old value back. UTF-8 must be the current code page between
 * tests.
 */
#include "CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The strings from and expected hold raw bytes in fromCp and toCp. They are built from literals,
// so a zero byte in a row would end its string early.
struct ConversionCase {
    const char* label;
    std::string from;
    unsigned fromCp;
    unsigned toCp;
    std::string expected;
};

TEST(CodePage, ConvertsBetweenCodePages)
{
    // Rows are split as in "a\xFF" "b" because a hex escape swallows every hex digit after it, b
    // included. Loss is counted per character, not per byte: the three bytes E6 97 A5 become a
    // single '?'. With equal code pages the bytes pass unchecked, even FF, which UTF-8 never
    // contains.
    const ConversionCase cases[] = {
        {"1252 e-acute", "caf\xE9", 1252, CP_UTF8, "caf\xC3\xA9"},
        {"1252 euro", "\x80", 1252, CP_UTF8, "\xE2\x82\xAC"},
        {"UTF-8 to 1252", "\xE2\x82\xAC 5 caf\xC3\xA9", CP_UTF8, 1252, "\x80 5 caf\xE9"},
        {"932 kanji", "\x93\xFA\x96\x7B", 932, CP_UTF8, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"936 hanzi", "\xD6\xD0\xCE\xC4", 936, CP_UTF8, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"949 hangul", "\xC7\xD1", 949, CP_UTF8, "\xED\x95\x9C"},
        {"950 hanzi", "\xA4\xA4", 950, CP_UTF8, "\xE4\xB8\xAD"},
        {"1251 cyrillic", "\xCF\xF0\xE8", 1251, CP_UTF8, "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"ISO-8859-1", "\xE9", 28591, CP_UTF8, "\xC3\xA9"},
        {"unmappable becomes ?", "\xE6\x97\xA5x", CP_UTF8, 1252, "?x"},
        {"invalid 932 byte becomes ? in 1252", "a\x81", 932, 1252, "a?"},
        {"undefined 1252 byte keeps its C1 control", "\x81", 1252, CP_UTF8, "\xC2\x81"},
        {"and converts back", "\xC2\x81", CP_UTF8, 1252, "\x81"},
        {"invalid UTF-8 to 1252", "a\xFF" "b", CP_UTF8, 1252, "a?b"},
        {"same code page keeps bytes", "a\xFF\xC3", CP_UTF8, CP_UTF8, "a\xFF\xC3"},
        {"ASCII passes", "plain text", 932, 1252, "plain text"},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(ConvertCodePage(c.from, c.fromCp, c.toCp), c.expected) << c.label;
}

TEST(CodePage, WideConversionsHandleSurrogatesAndInvalidBytes)
{
    // U+1F600 needs a surrogate pair in UTF-16.
    std::u16string wide = AnsiToWide("a\xF0\x9F\x98\x80", CP_UTF8);
    // One unit for the letter and two for the pair.
    ASSERT_EQ(wide.size(), 3u);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(wide[1], 0xD83D);
    EXPECT_EQ(wide[2], 0xDE00);
    EXPECT_EQ(WideToAnsi(wide, CP_UTF8), "a\xF0\x9F\x98\x80");
    // The pair is one character, so it gives one '?' and not two.
    EXPECT_EQ(WideToAnsi(wide, 1252), "a?");

    // Wide text marks a bad byte with U+FFFD, where a conversion to 1252 has to use '?'.
    EXPECT_EQ(AnsiToWide("a\xFF" "b", CP_UTF8), (std::u16string{u'a', 0xFFFD, u'b'}));
    EXPECT_EQ(WideToAnsi(std::u16string{u'x', 0xD800}, CP_UTF8), "x\xEF\xBF\xBD");  // lone surrogate
    EXPECT_EQ(WideToAnsi(std::u16string{u'x', 0xD800}, 1252), "x?");
    // The braces make a string of one unit; parentheses would be read differently.
    EXPECT_EQ(AnsiToWide("\x82\xA0", 932), std::u16string{0x3042});
}

TEST(CodePage, ConvertsLongTextWhole)
{
    // Each E9 byte grows to two bytes in UTF-8, so 200000 become 400000. A fixed buffer, or a
    // character lost between two chunks, would show in the size or in the way back.
    std::string text(200000, '\xE9');
    std::string utf8 = ConvertCodePage(text, 1252, CP_UTF8);
    ASSERT_EQ(utf8.size(), 400000u);
    EXPECT_EQ(utf8.substr(utf8.size() - 2), "\xC3\xA9");
    EXPECT_EQ(ConvertCodePage(utf8, CP_UTF8, 1252), text);
}

TEST(CodePage, CheckedConversionReportsFirstBadByte)
{
    std::string out;
    // A start value that no case below expects, so a position that was never written cannot pass.
    std::size_t bad = 99;
    EXPECT_TRUE(ConvertCodePageChecked("\x93\xFA", 932, CP_UTF8, out, &bad));
    // The position counts source bytes, not characters: a, b and the two bytes of the kanji fill 0
    // to 3, so FD is at 4.
    EXPECT_FALSE(ConvertCodePageChecked("ab\x93\xFA\xFD", 932, CP_UTF8, out, &bad));
    EXPECT_EQ(bad, 4u);
    EXPECT_FALSE(ConvertCodePageChecked("abc\x93", 932, CP_UTF8, out, &bad));  // cut at the end
    EXPECT_EQ(bad, 3u);
    // The length is given because the text holds zero bytes. In little-endian UTF-16 these are the
    // units 0x0061 and 0xD800; the second is a lone surrogate and starts at byte 2.
    EXPECT_FALSE(ConvertCodePageChecked(std::string("a\0\0\xD8", 4), 1200, CP_UTF8, out, &bad));
    EXPECT_EQ(bad, 2u);
}

TEST(CodePage, EncodingNamesMapToCodePages)
{
    // Letter case and the choice of hyphen or underscore do not matter. 0 means an unknown name,
    // and a number too large for 32 bits must end there too instead of wrapping round to some code
    // page.
    const std::pair<const char*, unsigned> cases[] = {
        {"UTF-8", 65001},        {"utf8", 65001},       {"windows-1252", 1252}, {"Windows-1250", 1250},
        {"cp1258", 1258},        {"Shift-JIS", 932},    {"Shift_JIS", 932},     {"GB2312", 936},
        {"GBK", 936},            {"EUC-KR", 949},       {"euc-kr", 949},        {"Big5", 950},
        {"windows-874", 874},    {"ISO-8859-1", 28591}, {"iso-8859-15", 28605}, {"latin1", 28591},
        {"US-ASCII", 20127},     {"UTF-16", 1200},      {"IBM437", 437},        {"x-unknown", 0},
        {"", 0},                 {"windows-99999999999", 0},
    };
    for (auto& [name, cp] : cases)
        EXPECT_EQ(CodePageFromEncodingName(name), cp) << name;
    // Only the presence of a name is checked here, not its spelling.
    for (unsigned cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 437u, 65001u, 28591u})
        EXPECT_NE(IconvCodePageName(cp), nullptr) << cp;
    EXPECT_EQ(IconvCodePageName(12345), nullptr);
}

TEST(CodePage, ValidatesUtf8Strictly)
{
    // The surrogate row encodes U+D800, and F4 90 80 80 would be 0x110000, one past the last code
    // point.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong slash
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut
        {"\x80", false},              // stray continuation
    };
    // PrintToString escapes the bytes, so a failing row stays readable although it is not valid
    // text.
    for (auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(std::string(text));
}

TEST(CodePage, CharacterBoundaries)
{
    // UTF-8: "a€" then a cut euro.
    std::string utf8 = "a\xE2\x82\xAC" "b";
    // The text has five bytes: a at 0, the euro at 1 to 3, b at 4. Index 5 is the end and has
    // length 0.
    EXPECT_EQ(CharByteLength(utf8, 0, CP_UTF8), 1u);
    EXPECT_EQ(CharByteLength(utf8, 1, CP_UTF8), 3u);
    EXPECT_EQ(CharByteLength(utf8, 5, CP_UTF8), 0u);
    EXPECT_EQ(CharByteLength("\xE2\x82", 0, CP_UTF8), 1u);  // malformed counts one byte at a time
    EXPECT_TRUE(EndsOnCharBoundary(utf8, CP_UTF8));
    EXPECT_FALSE(EndsOnCharBoundary("a\xE2\x82", CP_UTF8));
    EXPECT_FALSE(EndsOnCharBoundary("a\xF0", CP_UTF8));
    EXPECT_TRUE(EndsOnCharBoundary("a\x82", CP_UTF8));  // a stray byte is not a cut character
    // Three bytes would split the euro, so the cut falls back to its start at 1; four bytes take
    // it whole.
    EXPECT_EQ(CutOnCharBoundary(utf8, 3, CP_UTF8), "a");
    EXPECT_EQ(CutOnCharBoundary(utf8, 4, CP_UTF8), "a\xE2\x82\xAC");
    EXPECT_EQ(CutOnCharBoundary(utf8, 100, CP_UTF8), utf8);
    EXPECT_TRUE(IsLeadByte(0xE2, CP_UTF8));
    EXPECT_FALSE(IsLeadByte(0x82, CP_UTF8));

    // Double-byte code pages: lead bytes by code page.
    EXPECT_TRUE(IsLeadByte(0x81, 932));
    EXPECT_FALSE(IsLeadByte(0xA1, 932));  // half-width katakana are single bytes
    EXPECT_TRUE(IsLeadByte(0xA1, 936));
    EXPECT_FALSE(IsLeadByte(0x81, 1252));
    std::string sjis = "a\x93\xFA\xB1";  // a, one kanji, one half-width katakana
    EXPECT_EQ(CharByteLength(sjis, 1, 932), 2u);
    EXPECT_EQ(CharByteLength(sjis, 3, 932), 1u);
    EXPECT_TRUE(EndsOnCharBoundary(sjis, 932));
    EXPECT_FALSE(EndsOnCharBoundary("ab\xD6", 936));
    EXPECT_TRUE(EndsOnCharBoundary("ab\xD6\xD0", 936));
    // The lead-byte walk: "\xD6\xD6" is one character, so the third byte is a lone lead byte.
    EXPECT_FALSE(EndsOnCharBoundary("\xD6\xD6\xD6", 936));
    // Byte 2 lies between D6 and D0, so the pair is left out altogether.
    EXPECT_EQ(CutOnCharBoundary("a\xD6\xD0" "b", 2, 936), "a");
    // In a single-byte code page any byte is a whole character, even E9, which would start a
    // three-byte sequence in UTF-8.
    EXPECT_TRUE(EndsOnCharBoundary("\xE9", 1252));
}

TEST(CodePage, ScopeSwitchesAndRestoresTheAnsiCodePage)
{
    // The checks after the block expect this same value to come back.
    ASSERT_EQ(GetAnsiCodePage(), CP_UTF8);
    {
        CCodePageScope scope(1252);
        EXPECT_EQ(GetAnsiCodePage(), 1252u);
        EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
        EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "\xE9");
    }
    EXPECT_EQ(GetAnsiCodePage(), CP_UTF8);
    EXPECT_EQ(AnsiToUtf8("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace

namespace {

// Sets an environment variable for a scope.
class CEnvScope {
public:
    CEnvScope(const char* name, const char* value) : name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name))
            previous = old;
        ::setenv(name, value, 1);
    }
    ~CEnvScope()
    {
        // A variable that was not set is removed again; setting it to an empty string would not be
        // the same.
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the scope; the callers here pass
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

}  // namespace

TEST(CodePage, ProcessCodePageFollowsTheLocaleCharacterSet)
{
    struct Case {
        const char* characterSet;
        unsigned codePage;
    };
    // Plain ASCII, an empty or unknown name and UTF-16 all fall back to UTF-8. ISO-8859-1 and
    // ISO-8859-15 become 1252 here, although CodePageFromEncodingName gives 28591 and 28605 for
    // them.
    const Case cases[] = {
        {"UTF-8", CP_UTF8},          {"utf8", CP_UTF8},        {"ANSI_X3.4-1968", CP_UTF8},
        {"", CP_UTF8},               {"no such set", CP_UTF8}, {"UTF-16", CP_UTF8},
        {"ISO-8859-1", 1252},        {"ISO-8859-15", 1252},    {"CP1252", 1252},
        {"ISO-8859-2", 28592},       {"KOI8-R", 20866},        {"CP1251", 1251},
        {"EUC-KR", 949},             {"GB2312", 936},          {"BIG5", 950},
    };
    // The loop changes the process-wide code page on every row; this scope undoes that at the end
    // of the test.
    CCodePageScope restore(CP_UTF8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characterSet);
        EXPECT_EQ(CodePageFromCharacterSet(c.characterSet), c.codePage);
        EXPECT_EQ(SetAnsiCodePageFromLocale(c.characterSet), c.codePage);
        EXPECT_EQ(GetAnsiCodePage(), c.codePage);
    }
    // A Western locale: text in the program is then Windows-1252.
    SetAnsiCodePageFromLocale("ISO-8859-15");
    // Byte 80 is the euro in 1252 but not in ISO-8859-15, so this tells the two apart.
    EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(CodePage, LocaleCharacterSetComesFromTheEnvironment)
{
    // LC_ALL overrides LC_CTYPE, which overrides LANG. All three are set, so the user's own locale
    // has no say in the result.
    CEnvScope lang("LANG", "C.UTF-8");
    CEnvScope ctype("LC_CTYPE", "C.UTF-8");
    {
        CEnvScope all("LC_ALL", "C");
        EXPECT_EQ(GetLocaleCharacterSet(), "ANSI_X3.4-1968");
        EXPECT_EQ(CodePageFromCharacterSet(GetLocaleCharacterSet()), CP_UTF8);
    }
    CEnvScope all("LC_ALL", "C.UTF-8");
    EXPECT_EQ(GetLocaleCharacterSet(), "UTF-8");
    // A locale that is not installed names no character set; the program stays in UTF-8.
    CEnvScope missing("LC_ALL", "xx_XX.ISO-8859-15");
    EXPECT_EQ(GetLocaleCharacterSet(), "");
    // Starts away from UTF-8, so the fallback has a change to make, and puts the old code page
    // back afterwards.
    CCodePageScope restore(CP_WINDOWS_1252);
    EXPECT_EQ(SetAnsiCodePageFromLocale(), CP_UTF8);
}
