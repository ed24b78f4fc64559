// The accelerator tables built from the table of commands: every key is one key Qt understands, and no
// key of a table sends two commands.

#include "CommandIds.h"
#include "CommandTarget.h"

#include <QKeySequence>

#include <gtest/gtest.h>

#include <map>

namespace {

// Parses every key text of the grid and notes tables with Qt and collects the results per table,
// so both tables may share a key but neither may hold it twice.
TEST(AcceleratorTables, EveryKeyIsOneKnownKeyUsedOncePerTable)
{
    for (unsigned tableId : {Accel::grid, Accel::notes}) {
        const CAcceleratorTable& table = GetAcceleratorTable(tableId);
        EXPECT_FALSE(table.keys.empty());
        std::map<int, unsigned> seen;
        for (const auto& [text, id] : table.keys) {
            const QKeySequence key = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
            // Must stop the test here, since key[0] is read next: unparsable text can give an
            // empty sequence, and "Ctrl+K, Ctrl+C" would count 2.
            ASSERT_EQ(key.count(), 1) << tableId << ": " << text;
            EXPECT_NE(key[0].key(), Qt::Key_unknown) << tableId << ": " << text;
            // Key and modifiers are compared as one number, so two spellings of one key still
            // collide; emplace keeps the earlier command for the message.
            const auto [it, fresh] = seen.emplace(key[0].toCombined(), id);
            EXPECT_TRUE(fresh) << tableId << ": " << text << " sends " << it->second << " and " << id;
        }
    }
}

TEST(AcceleratorTables, KeysFollowTheTableOrderWithinACommand)
{
    const CAcceleratorTable& grid = GetAcceleratorTable(Accel::grid);
    EXPECT_EQ(grid.KeysOf(Cmd::editUndo), (std::vector<std::string>{"Ctrl+Z", "Alt+Backspace"}));
    // "Num" is Qt's keypad modifier, so the last plus is the key itself.
    EXPECT_EQ(grid.KeysOf(Cmd::expandBranch), (std::vector<std::string>{"Ctrl+Num++", "Ctrl+="}));
    EXPECT_EQ(GetAcceleratorTable(Accel::notes).KeysOf(Cmd::insertFileLink), std::vector<std::string>{"F9"});
    // A command without a key in this table yields an empty list.
    EXPECT_TRUE(grid.KeysOf(Cmd::insertFileLink).empty());
}

}  // namespace
