// The tree merge: the trace of a move on the handheld and a delete on the desktop, the placing of new
// items, and outlines whose stored levels do not form a tree.

#include "ItemTree.h"
#include "OutlineTable.h"
#include "SyncFixtures.h"

#include <gtest/gtest.h>

using namespace synctest;

namespace {

class TreeMerge : public SyncPairTest {};

// The trace without its first line, the time of the run.
std::string TraceBody(const std::string& trace)
{
    std::size_t end = trace.find("\r\n");
    return end == std::string::npos ? std::string() : trace.substr(end + 2);
}

}  // namespace

TEST_F(TreeMerge, MoveOnTheHandheldAndDeleteOnTheDesktop)
{
    UsePair("move-delete");
    ASSERT_EQ(Sync(), 0);

    const char* expected =
        "Local tree\r\n"
        "Size: 4  Pre-sync moves: 0\r\n"
        "[00000065] Alpha\r\n"
        "\t[00000066] Beta\r\n"
        "\t[00000067] Gamma\r\n"
        "[00000068] Delta\r\n"
        "\r\n"
        "Remote tree\r\n"
        "Size: 5  Pre-sync moves: 3\r\n"
        "[00000065] Alpha\r\n"
        "\t[00000067] Gamma [moved]\r\n"
        "[00000068] Delta\r\n"
        "\t[00000066] Beta [moved]\r\n"
        "[00000069] Epsilon [moved] [deleted]\r\n"
        "\r\n"
        "\r\n"
        "Merge trees\r\n"
        "[Match][00000065] Alpha\r\n"
        "\t[A Moved][00000067] Gamma\r\n"
        "\t[Skip B not moved][00000066] Beta\r\n"
        "\t[Skip B done][00000067] Gamma\r\n"
        "[Match][00000068] Delta\r\n"
        "\t[A Moved][00000066] Beta\r\n"
        "[Skip A deleted][00000069] Epsilon\r\n"
        "\r\n"
        "Merged tree\r\n"
        "Size: 4  Pre-sync moves: 2\r\n"
        "[00000065] Alpha\r\n"
        "\t[00000067] Gamma [moved]\r\n"
        "[00000068] Delta\r\n"
        "\t[00000066] Beta [moved]\r\n";
    EXPECT_EQ(TraceBody(TraceText()), expected);

    const std::vector<std::string> shape = {"101 0 Alpha", "103 1 Gamma", "104 0 Delta", "102 1 Beta"};
    auto desktop = Desktop();
    auto handheld = Handheld();
    EXPECT_EQ(Shape(*desktop), shape);
    EXPECT_EQ(Shape(*handheld), shape);
    // The Previous hints describe the merged order for the next synchronisation.
    std::vector<std::uint32_t> hints;
    for (const COutlineItem* item : desktop->items)
        hints.push_back(item->GetPosHint());
    EXPECT_EQ(hints, (std::vector<std::uint32_t>{0x80000000u, 101, 103, 104}));
    EXPECT_EQ(desktop->syncGeneration, 8u);
    EXPECT_EQ(handheld->syncGeneration, 8u);
    EXPECT_FALSE(desktop->syncModified);
    COutlineItemSet deleted;
    handheld->GetDeletedItemIds(deleted);
    EXPECT_TRUE(deleted.empty());
}

TEST_F(TreeMerge, AMovedChildRollsUpUnderItsNewParent)
{
    UsePair("rollup");
    ASSERT_EQ(Sync(), 0);
    const std::vector<std::string> shape = {"401 0 First parent", "403 0 Second parent", "402 1 Costly child"};
    auto desktop = Desktop();
    auto handheld = Handheld();
    EXPECT_EQ(Shape(*desktop), shape);
    EXPECT_EQ(Shape(*handheld), shape);
    // The desktop's save rolls the custom value up in the merged tree; the handheld copies the result.
    EXPECT_EQ(desktop->items.FindItemById(403)->GetCustom1(), 500);
    EXPECT_EQ(handheld->items.FindItemById(403)->GetCustom1(), 500);
}
