#include "CommandTable.h"

#include "CommandIds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(CommandTable, EachNumberHasOneNameAndEachNameOneNumber)
{
    std::map<unsigned, std::string> names;
    std::map<std::string, unsigned> numbers;
    for (const CCommandInfo& command : GetCommandTable()) {
        const auto [byNumber, newNumber] = names.emplace(command.id, command.name);
        EXPECT_TRUE(newNumber) << command.id << " is both " << byNumber->second << " and " << command.name;
        const auto [byName, newName] = numbers.emplace(command.name, command.id);
        EXPECT_TRUE(newName) << command.name << " is both " << byName->second << " and " << command.id;
        EXPECT_EQ(FindCommand(command.id), &command);
    }
    EXPECT_EQ(FindCommand(0), nullptr);
}

// The names say what the commands do: F9 in the notes pane inserts a file link, Ctrl+F7 spell checks the
// item, and the pane's Delete is the grid's Delete key.
TEST(CommandTable, NamesFollowWhatTheCommandsDo)
{
    const struct {
        unsigned id;
        const char* name;
        unsigned number;
    } cases[] = {
        {Cmd::insertFileLink, "insertFileLink", 32991},
        {Cmd::spellCheckItem, "spellCheckItem", 32993},
        {Cmd::spellCheck, "spellCheck", 32998},
        {Cmd::deleteChar, "deleteChar", 32797},
        {Cmd::deleteWordBack, "deleteWordBack", 32866},
        {Cmd::managerExpandAll, "managerExpandAll", 33002},
        {Cmd::expandAll, "expandAll", 32777},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, c.number) << c.name;
        ASSERT_NE(FindCommand(c.id), nullptr) << c.name;
        EXPECT_STREQ(FindCommand(c.id)->name, c.name);
    }
}

// The menus' ranges lie outside the table's numbers, so a range entry never runs a named command (the
// grid's own ranges are checked with the grid's menus).
TEST(CommandTable, RangesHoldNoNamedCommand)
{
    const std::pair<unsigned, unsigned> ranges[] = {
        {Cmd::fileMruFirst, Cmd::fileMruLast},
        {Cmd::managerCategoryFirst, Cmd::managerCategoryLast}, {Cmd::templateExportFirst, Cmd::templateExportLast},
        {Cmd::templatePrintFirst, Cmd::templatePrintLast},
        {Cmd::spellSuggestionFirst, Cmd::spellSuggestionLast},
    };
    for (const CCommandInfo& command : GetCommandTable())
        for (const auto& [first, last] : ranges)
            EXPECT_FALSE(command.id >= first && command.id <= last) << command.name;
}

TEST(CommandTable, KeysSplitAtSpaces)
{
    EXPECT_EQ(SplitKeys(""), std::vector<std::string>{});
    EXPECT_EQ(SplitKeys("F1"), std::vector<std::string>{"F1"});
    EXPECT_EQ(SplitKeys("Ctrl+Num++ Ctrl+="), (std::vector<std::string>{"Ctrl+Num++", "Ctrl+="}));
}

}  // namespace
