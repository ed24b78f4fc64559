#include "TextLines.h"

#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextLines, ControlCharactersOfQuotedBytesAreShownAsEscapes)
{
    struct Case {
        std::string text;
        const char* oneLine;     // EscapeControlChars
        const char* keepsLines;  // EscapeControlCharsKeepingLines
    };
    const Case cases[] = {
        // A terminal's title and clear-screen sequences, and the rest of C0 and DEL.
        {"a\x1b]0;owned\x07" "b\x1b[2J", "a\\x1b]0;owned\\x07b\\x1b[2J", "a\\x1b]0;owned\\x07b\\x1b[2J"},
        {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f", "\\x01\\x1f\\x7f"},
        // Tab stays; line ends stay only in a message of several lines, a lone CR never.
        {"col\tcol", "col\tcol", "col\tcol"},
        {"one\r\ntwo\nthree\rfour", "one\\x0d\\x0atwo\\x0athree\\x0dfour", "one\r\ntwo\nthree\\x0dfour"},
        {"ends\r", "ends\\x0d", "ends\\x0d"},
        // Text, UTF-8 and backslashes as they are.
        {"caf\xC3\xA9 \xE2\x82\xAC \\x1b", "caf\xC3\xA9 \xE2\x82\xAC \\x1b", "caf\xC3\xA9 \xE2\x82\xAC \\x1b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlChars(c.text), c.oneLine) << c.oneLine;
        EXPECT_EQ(EscapeControlCharsKeepingLines(c.text), c.keepsLines) << c.keepsLines;
    }
}

// C1 controls drive an 8-bit terminal as C0 ones do ("\x9b" is CSI, "\x9d" OSC): written as UTF-8 or as
// bare bytes, they are escaped byte by byte; every other character of several bytes stays readable.
TEST(TextLines, C1ControlsAreShownAsEscapesInEachCodePage)
{
    struct Case {
        unsigned codePage;
        std::string text;
        const char* escaped;
    };
    const Case cases[] = {
        // U+009B and U+0085 in UTF-8, and the bare bytes of CSI, OSC and ST that no UTF-8 sequence holds.
        {CP_UTF8, "a\xC2\x9B" "2Jb\xC2\x85", "a\\xc2\\x9b2Jb\\xc2\\x85"},
        {CP_UTF8, "\x9B" "2J\x9D" "0;owned\x9C", "\\x9b2J\\x9d0;owned\\x9c"},
        {CP_UTF8, "\x80\x9F\xC2", "\\x80\\x9f\xC2"},  // a lone lead byte is no control
        // UTF-8 whose bytes include 0x80-0x9F: U+00A0, é, €, 中文, an emoji.
        {CP_UTF8, "\xC2\xA0 caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
         "\xC2\xA0 caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
        // In 1252 every byte 0x80-0x9F goes ("\x80" is the euro sign there, but a terminal of the locale
        // reads C1); the rest of the upper half stays, even where the bytes together would read as UTF-8.
        {CP_WINDOWS_1252, "\x80 5, \x9B" "2J caf\xE9 \xC2\xA0", "\\x80 5, \\x9b2J caf\xE9 \xC2\xA0"},
        {CP_WINDOWS_1252, "\xE4\x82\x9B", "\xE4\\x82\\x9b"},
        // In a double-byte code page those bytes lead or end characters, which stay whole.
        {932, "\x83\x5C\x82\xA0", "\x83\x5C\x82\xA0"},
        {932, "\x83", "\\x83"},
        {932, "\x83\x1b[2J", "\\x83\\x1b[2J"},  // no control character hides behind a lead byte
    };
    for (const Case& c : cases) {
        CCodePageScope codePage(c.codePage);
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.codePage << ": " << c.escaped;
        EXPECT_EQ(EscapeControlCharsKeepingLines(c.text + "\r\n"), std::string(c.escaped) + "\r\n") << c.escaped;
    }
}

}  // namespace
