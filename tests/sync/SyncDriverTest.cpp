// The drivers behind the exports: the early overwrite rule, the one-way copies, write failures and how
// they are reported, exceptions, and the files a save and a trace are written through.

#include "OutlineTable.h"
#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace synctest;

namespace {

class SyncDriver : public SyncPairTest {
protected:
    // Marks the desktop file unmodified and sets both generations.
    void SetState(const std::string& file, int generation, int modified)
    {
        std::string text = ReadAll(file);
        std::size_t at = text.find("<sync-info");
        std::size_t end = text.find('>', at);
        bool empty = text[end - 1] == '/';
        text.replace(at, end - at + 1,
                     "<sync-info generation=\"" + std::to_string(generation) + "\" modified=\"" +
                         std::to_string(modified) + "\"" + (empty ? "/>" : ">"));
        WriteAll(file, text);
    }
    // A desktop file whose name leaves no room for the numbered temporary name beside it.
    void UseLongDesktopName()
    {
        std::string longPath = folder.File(std::string(246, 'x') + ".otl");
        std::filesystem::rename(desktopPath, longPath);
        desktopPath = longPath;
    }
    bool LogHas(const std::string& line) const
    {
        std::vector<std::string> log = Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

class ThrowingPrompt : public IConflictPrompt {
public:
    ThrowingPrompt() { SetConflictPrompt(this); }
    ~ThrowingPrompt() override { SetConflictPrompt(nullptr); }
    CConflictReply Ask(const CConflictQuestion&, int) override { throw std::runtime_error("dialog failed"); }
};

}  // namespace

TEST_F(SyncDriver, AnUnmodifiedOlderDesktopTakesTheHandheldOutline)
{
    UsePair("fields");
    SetState(desktopPath, 2, 0);
    SetState(handheldPath, 3, 0);
    std::string handheldBefore = ReadAll(handheldPath);
    ASSERT_EQ(Sync(), 0);
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Synchronize Outlines", "Desktop outline was not modified. Will overwrite contents.",
                                        "Overwrite desktop outline."}));
    auto desktop = Desktop();
    EXPECT_EQ(Shape(*desktop), (std::vector<std::string>{"201 0 Call Bob", "208 0 New on handheld", "202 0 Buy milk",
                                                         "203 0 Pay rent", "204 0 Plan trip", "206 0 Read book"}));
    EXPECT_EQ(desktop->syncGeneration, 4u);
    EXPECT_FALSE(std::filesystem::exists(folder.File("SyncTrace of Plan.otl.txt")));
    EXPECT_EQ(ReadAll(handheldPath), handheldBefore);  // the handheld is not written

    // A modified desktop with the same generations goes through the full merge.
    UsePair("fields");
    SetState(desktopPath, 2, 1);
    SetState(handheldPath, 3, 0);
    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("SyncTrace of Plan.otl.txt")));
    EXPECT_EQ(Desktop()->syncGeneration, 4u);
    EXPECT_EQ(Handheld()->syncGeneration, 4u);
}

TEST_F(SyncDriver, OneWayCopiesNameTheSideTheyOverwrite)
{
    UsePair("fields");
    CTarvikSyncApp& app = GetSyncApp();
    ASSERT_EQ(app.DesktopFromHandheld(desktopPath, handheldPath), 0);
    EXPECT_EQ(Log().back(), "Overwrite desktop outline.");
    EXPECT_EQ(Shape(*Desktop()), Shape(*Handheld()));
    EXPECT_EQ(Desktop()->syncGeneration, 4u);

    UsePair("fields");
    ASSERT_EQ(app.HandheldFromDesktop(desktopPath, handheldPath), 0);
    EXPECT_EQ(Log().back(), "Overwrite handheld outline.");
    auto handheld = Handheld();
    EXPECT_EQ(Shape(*handheld), Shape(*Desktop()));
    COutlineItemSet deleted;
    handheld->GetDeletedItemIds(deleted);
    EXPECT_TRUE(deleted.empty());

    // A handheld file that is missing cannot be copied from.
    std::filesystem::remove(handheldPath);
    EXPECT_EQ(app.DesktopFromHandheld(desktopPath, handheldPath), -1);
    EXPECT_EQ(Log().back(), "Failed to read the outline file '" + handheldPath + "'.");
    // A missing handheld file is written anew by the copy from the desktop.
    EXPECT_EQ(app.HandheldFromDesktop(desktopPath, handheldPath), 0);
    EXPECT_EQ(Shape(*Handheld()), Shape(*Desktop()));
}

TEST_F(SyncDriver, AFailedDesktopWriteFailsTheCall)
{
    UsePair("fields");
    UseLongDesktopName();
    std::string desktopBefore = ReadAll(desktopPath);
    EXPECT_EQ(Sync(), -1);
    EXPECT_EQ(ReadAll(desktopPath), desktopBefore);
    EXPECT_TRUE(LogHas("Could not open outline '" + desktopPath + "' for writing changes. Error code '0x00000024'."));
    EXPECT_TRUE(LogHas("Error updating local outline with changes. Err=0x00000024"));
    // The handheld is still written.
    EXPECT_EQ(Handheld()->syncGeneration, 4u);

    // The one-way copy reports its write too.
    EXPECT_EQ(GetSyncApp().DesktopFromHandheld(desktopPath, handheldPath), -1);
    EXPECT_EQ(ReadAll(desktopPath), desktopBefore);
}

TEST_F(SyncDriver, AnExceptionStopsTheMergeBeforeAnythingIsWritten)
{
    ThrowingPrompt prompt;
    UsePair("conflicts");
    std::string desktopBefore = ReadAll(desktopPath);
    std::string handheldBefore = ReadAll(handheldPath);
    EXPECT_EQ(Sync(), -1);
    EXPECT_EQ(Log().back(), "Fatal error when synchronizing outline '" + desktopPath + "'.");
    EXPECT_EQ(ReadAll(desktopPath), desktopBefore);
    EXPECT_EQ(ReadAll(handheldPath), handheldBefore);
    EXPECT_EQ(GetCurrentDesktopTable(), nullptr);
    EXPECT_EQ(GetSyncApp().traceFile, nullptr);
}

TEST_F(SyncDriver, SavesAndTracesNeverWriteThroughWhatIsAlreadyThere)
{
    UsePair("move-delete");
    std::string victim = folder.File("victim.txt");
    WriteAll(victim, "precious");
    WriteAll(folder.File("Plan(0001).sync.OTL"), "someone else's");
    std::filesystem::create_symlink(victim, folder.File("Plan(0002).sync.OTL"));
    std::filesystem::create_symlink(victim, folder.File("SyncTrace of Plan.otl.txt"));

    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_EQ(ReadAll(folder.File("Plan(0001).sync.OTL")), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Plan(0003).sync.OTL")));  // renamed over the outline
    EXPECT_EQ(Desktop()->syncGeneration, 8u);
}

TEST_F(SyncDriver, WritesThroughSymbolicLinksAndKeepsThem)
{
    namespace fs = std::filesystem;
    // Both outlines are reached through links in another folder: the desktop's by a relative link, the
    // handheld's by an absolute one.
    UsePair("fields");
    fs::create_directory(folder.File("real"));
    fs::create_directory(folder.File("work"));
    const std::string realDesktop = folder.File("real/Plan.otl");
    const std::string realHandheld = folder.File("real/Partner.otl");
    auto linkPair = [&] {
        fs::rename(desktopPath, realDesktop);
        fs::rename(handheldPath, realHandheld);
        desktopPath = folder.File("work/Plan.otl");
        handheldPath = folder.File("work/Partner.otl");
        fs::create_symlink("../real/Plan.otl", desktopPath);
        fs::create_symlink(realHandheld, handheldPath);
    };
    auto expectLinksKept = [&](const char* step) {
        EXPECT_TRUE(fs::is_symlink(desktopPath)) << step;
        EXPECT_TRUE(fs::is_symlink(handheldPath)) << step;
        EXPECT_EQ(fs::read_symlink(desktopPath), "../real/Plan.otl") << step;
        for (const char* name : {"work", "real"})
            for (const auto& entry : fs::directory_iterator(folder.File(name)))
                EXPECT_EQ(entry.path().string().find(".sync.OTL"), std::string::npos) << step << ": " << entry.path();
    };

    // The full merge writes both files where the links lead.
    linkPair();
    ASSERT_EQ(Sync(), 0);
    expectLinksKept("merge");
    EXPECT_EQ(LoadOutline(realDesktop)->syncGeneration, 4u);
    EXPECT_EQ(LoadOutline(realHandheld)->syncGeneration, 4u);
    EXPECT_EQ(Shape(*LoadOutline(realDesktop)), Shape(*LoadOutline(realHandheld)));

    // So does the early overwrite of an unmodified older desktop.
    fs::remove(desktopPath);
    fs::remove(handheldPath);
    UsePair("fields");
    SetState(desktopPath, 2, 0);
    SetState(handheldPath, 3, 0);
    linkPair();
    ASSERT_EQ(Sync(), 0);
    expectLinksKept("overwrite");
    EXPECT_EQ(Shape(*LoadOutline(realDesktop)), Shape(*LoadOutline(realHandheld)));
    EXPECT_EQ(LoadOutline(realDesktop)->syncGeneration, 4u);

    // A linked file that cannot be rewritten (no room for a numbered name beside it) is a failure, and
    // both the link and the file it leads to stay as they were.
    const std::string longTarget = folder.File("real/" + std::string(246, 'x') + ".otl");
    fs::rename(realDesktop, longTarget);
    fs::remove(desktopPath);
    fs::create_symlink(longTarget, desktopPath);
    const std::string before = ReadAll(longTarget);
    EXPECT_EQ(Sync(), -1);
    EXPECT_TRUE(fs::is_symlink(desktopPath));
    EXPECT_EQ(ReadAll(longTarget), before);
    EXPECT_TRUE(LogHas("Could not open outline '" + desktopPath + "' for writing changes. Error code '0x00000024'."));
}

TEST_F(SyncDriver, LogLinesShowControlCharactersAsEscapes)
{
    // Item texts and the reader's messages quote the files: one line each, nothing that drives a terminal.
    GetSyncApp().WriteLogLine("item \x1b]0;owned\x07 changed\r\nto \x1b[2Jnew\x7f", 0);
    const std::string log = ReadAll(folder.File("SyncDiagLog.txt"));
    EXPECT_EQ(Log(), (std::vector<std::string>{"item \\x1b]0;owned\\x07 changed to \\x1b[2Jnew\\x7f"})) << log;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }), 2) << log;
}

TEST(OutlineTableNames, TemporaryAndTraceNames)
{
    struct Case {
        const char* path;
        int n;
        const char* temporary;
        const char* trace;
    };
    const Case cases[] = {
        {"/data/Plan.otl", 1, "/data/Plan(0001).sync.OTL", "/data/SyncTrace of Plan.otl.txt"},
        {"/data/Plan.otl", 12345, "/data/Plan(12345).sync.OTL", "/data/SyncTrace of Plan.otl.txt"},
        {"/my.notes/Plan", 2, "/my.notes/Plan(0002).sync.OTL", "/my.notes/SyncTrace of Plan.txt"},
        {"/a/b.c.otl", 3, "/a/b.c(0003).sync.OTL", "/a/SyncTrace of b.c.otl.txt"},
        {"Plan.otl", 1, "Plan(0001).sync.OTL", "SyncTrace of Plan.otl.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COutlineTable::TemporaryName(c.path, c.n), c.temporary);
        EXPECT_EQ(COutlineTable::TracePath(c.path), c.trace);
    }
}
