#include "TextLines.h"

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

}  // namespace
