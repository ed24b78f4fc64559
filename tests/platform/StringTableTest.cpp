/*
 * Builds a table from the same string lists the program includes, then checks that LoadString
 * returns each listed text and that unknown numbers give none.
 */
#include "StringTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Line {
    const char* name;
    unsigned number;
    const char* text;
};

// Each list entry becomes one row of the array, with its name turned into text for the failure
// messages.
#define TARVIK_STRING(name, number, text) {#name, number, text},
const Line lines[] = {
#include "strings/app.inc"
#include "strings/dialogs.inc"
#include "strings/document.inc"
#include "strings/formats.inc"
#include "strings/sync.inc"
#include "strings/view.inc"
};
#undef TARVIK_STRING

// Two areas giving one number to different names would make one of them show the other's text.
TEST(StringTable, EachNumberHasOneNameAndItsText)
{
    std::map<unsigned, std::string> names;
    for (const Line& line : lines) {
        // emplace keeps the first entry when a number repeats, so the message can name both
        // owners.
        const auto [at, added] = names.emplace(line.number, line.name);
        EXPECT_TRUE(added) << line.number << " is both " << at->second << " and " << line.name;
        EXPECT_EQ(LoadString(line.number), line.text) << line.name;
    }
}

TEST(StringTable, UnknownNumberGivesNoText)
{
    EXPECT_FALSE(HasString(0));
    EXPECT_EQ(LoadString(65000), "");
}

}  // namespace
