// The tree merge: the trace of a move on the handheld and a delete on the desktop, the placing of new
// items, and outlines whose stored levels do not form a tree.

#include "ItemTree.h"
#include "OutlineTable.h"
#include "SyncApp.h"
#include "SyncFixtures.h"
#include "TraceFile.h"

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

// Trace lines are made in the file's own buffer: a line break inside an item's text goes out as CR LF
// like every other, texts are cut at 20 and 30 bytes, and a dump to a file that is not open writes
// nothing. The trace replaces a longer one of an earlier run without a trace of it.
TEST(TraceFileLines, LineBreaksInTextsGoOutAsCrLf)
{
    TempFolder folder;
    COutlineRecord first;
    first.SetId(0x1234abcd);
    first.textField.SetValue("two\nlines and a text longer than thirty bytes");
    first.previousField.SetValue(static_cast<std::int32_t>(0x80000001u));
    CItemTree tree;
    CItemTreeItem& node = tree.Append(CItemTreeItem(&first));
    node.moved = true;

    CTraceFile closed;
    tree.Dump(closed);  // nothing to write to: no effect, no failure

    WriteAll(folder.File("trace.txt"), std::string(200000, 'x'));
    CTraceFile file;
    ASSERT_TRUE(file.Open(folder.File("trace.txt")));
    file.Write("head\nline\n");
    tree.Dump(file);
    GetSyncApp().traceFile = &file;
    CItemTree::Trace(node, "Match");
    GetSyncApp().traceFile = nullptr;
    file.Close();
    EXPECT_EQ(ReadAll(folder.File("trace.txt")),
              "head\r\nline\r\n"
              "Size: 1  Pre-sync moves: 1\r\n"
              "[1234abcd] two\r\nlines and a text longer th [moved] [new]\r\n"
              "[Match][1234abcd] two\r\nlines and a text\r\n");
}
