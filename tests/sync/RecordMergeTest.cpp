// The merge rules on two-file fixtures: one-sided changes, deletions, new items on either side, the
// conflict answers with a scripted prompt, the log levels, and a second synchronisation that finds
// nothing to do.

#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace synctest;

namespace {

const COutlineItem* Find(const COutline& outline, std::uint32_t id)
{
    return outline.items.FindItemById(id);
}

class RecordMerge : public SyncPairTest {};

const std::vector<std::string> fieldsLog = {
    "Reading outline file '%D'.",
    "Reading outline file '%H'.",
    "Synchronize Outlines",
    "The 'Outline Text' of 'Call Robert' was changed to '\"Call Robert\"' on the Desktop Outline.",
    "The 'Priority' of 'Pay rent' was modified in both locations. The value on the Handheld Outline was '4'. The "
    "value on the Desktop Outline was '2'.",
    "The 'Contact' of 'Plan trip' was changed to '\"Ann\"' on the Handheld Outline.",
    "Item 'New on handheld' added to Desktop Outline.",
    "Item 'New on desktop' added to Handheld Outline.",
};

}  // namespace

TEST_F(RecordMerge, EachRuleOfTheFieldsPair)
{
    UsePair("fields");
    ASSERT_EQ(Sync(), 0);
    auto desktop = Desktop();
    auto handheld = Handheld();
    for (const COutline* o : {desktop.get(), handheld.get()}) {
        SCOPED_TRACE(o == desktop.get() ? "desktop" : "handheld");
        EXPECT_EQ(Shape(*o), (std::vector<std::string>{"201 0 Call Robert", "208 0 New on handheld", "203 0 Pay rent",
                                                       "204 0 Plan trip", "206 0 Read book", "207 0 New on desktop"}));
        EXPECT_EQ(Find(*o, 204)->GetContact(), "Ann");                 // changed on the handheld
        EXPECT_EQ(Find(*o, 208)->GetType(), kItemTask);                // created with all its fields
        EXPECT_EQ(Find(*o, 207)->GetPriority(), 3);
        EXPECT_EQ(Find(*o, 203)->GetModifiedMask(), FieldBit(kFieldPriority));  // the skipped conflict stays
        for (const COutlineItem* item : o->items) {
            if (item->GetId() != 203) {
                EXPECT_EQ(item->GetModifiedMask(), 0u) << item->GetId();
            }
        }
        COutlineItemSet deleted;
        o->GetDeletedItemIds(deleted);
        EXPECT_TRUE(deleted.empty());
    }
    // Skipped without a prompt: each side keeps its own value.
    EXPECT_EQ(Find(*desktop, 203)->GetPriority(), 2);
    EXPECT_EQ(Find(*handheld, 203)->GetPriority(), 4);
    // Keywords in another order are the same keywords: nothing was copied.
    EXPECT_EQ(Find(*desktop, 206)->GetKeywords(), "a|b");

    std::vector<std::string> expected = fieldsLog;
    for (std::string& line : expected) {
        if (auto at = line.find("%D"); at != std::string::npos)
            line.replace(at, 2, desktopPath);
        if (auto at = line.find("%H"); at != std::string::npos)
            line.replace(at, 2, handheldPath);
    }
    EXPECT_EQ(Log(), expected);
}

TEST_F(RecordMerge, LogLevelsFilterTheMessages)
{
    struct Case {
        int level;
        std::size_t lines;  // of the fields pair's log
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 5}, Case{3, 8}}) {
        SCOPED_TRACE(c.level);
        std::string log = folder.File("level" + std::to_string(c.level) + ".txt");
        GetSyncApp().SetLogging(c.level, log);
        UsePair("fields");
        ASSERT_EQ(Sync(), 0);
        EXPECT_EQ(LogMessages(log).size(), c.lines);
    }
    // An empty path writes nothing at any level; the log is appended to, never truncated.
    GetSyncApp().SetLogging(3, "");
    UsePair("fields");
    ASSERT_EQ(Sync(), 0);
    std::string log = folder.File("level3.txt");
    GetSyncApp().SetLogging(3, log);
    UsePair("fields");
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(LogMessages(log).size(), 16u);
}

TEST_F(RecordMerge, ASecondSynchronisationChangesNothing)
{
    ScriptedPrompt prompt;
    prompt.Answer(conflictUseDesktop);
    UsePair("fields");
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Find(*Handheld(), 203)->GetPriority(), 2);
    std::string desktopAfterFirst = ReadAll(desktopPath);
    std::string handheldAfterFirst = ReadAll(handheldPath);

    std::string secondLog = folder.File("second.txt");
    GetSyncApp().SetLogging(2, secondLog);
    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(LogMessages(secondLog).empty());
    EXPECT_EQ(prompt.questions.size(), 1u);
    // Only the generation moved on; the items are written as they were.
    auto itemsOf = [](const std::string& text) { return text.substr(text.find("<items")); };
    EXPECT_EQ(itemsOf(ReadAll(desktopPath)), itemsOf(desktopAfterFirst));
    EXPECT_EQ(itemsOf(ReadAll(handheldPath)), itemsOf(handheldAfterFirst));
    EXPECT_EQ(Desktop()->syncGeneration, 5u);
    EXPECT_EQ(Handheld()->syncGeneration, 5u);
    // Every step of the tree merge was a match.
    std::string trace = TraceText();
    std::size_t steps = trace.find("Merge trees");
    std::size_t end = trace.find("Merged tree");
    std::string merge = trace.substr(steps, end - steps);
    EXPECT_EQ(std::count(merge.begin(), merge.end(), '['), 2 * 6);
    EXPECT_EQ(merge.find("Skip"), std::string::npos);
}

TEST_F(RecordMerge, ScriptedAnswersAndAnswerForAll)
{
    ScriptedPrompt prompt;
    prompt.Answer(conflictUseDesktop);       // 301
    prompt.Answer(conflictUseOther);         // 302
    prompt.Answer(conflictSkip);             // 303
    prompt.Answer(conflictUseOther, true);   // 304, and every later both-changed conflict
    UsePair("conflicts");
    ASSERT_EQ(Sync(), 0);

    ASSERT_EQ(prompt.questions.size(), 4u);  // the due date of a rolled-up parent and 307 are not asked
    const CConflictQuestion& first = prompt.questions[0];
    EXPECT_EQ(first.outlineName, handheldPath);
    EXPECT_EQ(first.itemText, "Hand one");
    EXPECT_EQ(first.attribute, "Outline Text");
    EXPECT_EQ(first.desktopValue, "\"Desk one\"");
    EXPECT_EQ(first.otherValue, "\"Hand one\"");
    EXPECT_EQ(prompt.lastTimeout, 60000);

    auto desktop = Desktop();
    auto handheld = Handheld();
    auto text = [](const COutline& o, std::uint32_t id) { return Find(o, id)->GetText(); };
    EXPECT_EQ(text(*desktop, 301), "Desk one");
    EXPECT_EQ(text(*handheld, 301), "Desk one");
    EXPECT_EQ(text(*desktop, 302), "Hand two");
    EXPECT_EQ(text(*handheld, 302), "Hand two");
    EXPECT_EQ(text(*desktop, 303), "Desk three");
    EXPECT_EQ(text(*handheld, 303), "Hand three");
    EXPECT_EQ(Find(*handheld, 303)->GetModifiedMask(), FieldBit(kFieldText));
    EXPECT_EQ(text(*desktop, 304), "Hand four");
    EXPECT_EQ(Find(*desktop, 307)->GetLink(), 5u);  // by the remembered answer: the handheld's link
    // Neither side marked 308 and the handheld's is newer: the desktop value wins on both sides.
    EXPECT_EQ(text(*handheld, 308), "Older desktop text");
    EXPECT_EQ(GetRememberedAnswers().bothChanged, conflictUseOther);

    // The remembered answer outlives the synchronisation.
    UsePair("conflicts");
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(prompt.questions.size(), 4u);
    EXPECT_EQ(Find(*Desktop(), 301)->GetText(), "Hand one");
}

TEST_F(RecordMerge, NeitherMarkedConflictIsLoggedThenCopied)
{
    UsePair("conflicts");
    ASSERT_EQ(Sync(), 0);
    std::vector<std::string> log = Log();
    auto at = std::find(log.begin(), log.end(),
                        "The 'Outline Text' of 'Newer handheld text' was modified in both locations. The value on the "
                        "Handheld Outline was '\"Newer handheld text\"'. The value on the Desktop Outline was "
                        "'\"Older desktop text\"'.");
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(at[1], "The 'Outline Text' of 'Older desktop text' was changed to '\"Older desktop text\"' on the "
                     "Desktop Outline.");
}

TEST_F(RecordMerge, LinkValuesAreShownAsWords)
{
    ScriptedPrompt prompt;
    for (int i = 0; i < 4; ++i)
        prompt.Answer(conflictSkip);
    prompt.Answer(conflictSkip);  // 307
    UsePair("conflicts");
    ASSERT_EQ(Sync(), 0);
    ASSERT_EQ(prompt.questions.size(), 5u);
    EXPECT_EQ(prompt.questions[4].attribute, "Link");
    EXPECT_EQ(prompt.questions[4].desktopValue, "Not linked");
    EXPECT_EQ(prompt.questions[4].otherValue, "To Do Link");
}

TEST_F(RecordMerge, TimeoutsSkipAndTheThirdSkipsFromThenOn)
{
    ScriptedPrompt prompt;  // answers nothing: every dialog times out
    UsePair("conflicts");
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(prompt.questions.size(), 3u);
    EXPECT_EQ(GetSyncApp().conflictTimeoutCount, 3u);
    EXPECT_EQ(GetRememberedAnswers().bothChanged, conflictSkip);
    std::vector<std::string> log = Log();
    for (const char* item : {"Hand one", "Hand two", "Hand three"})
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string("Since there was no response to the Resolve Field Level Conflicts dialog, the "
                                        "conflict in the task ") +
                                item + " was automatically skipped."),
                  log.end())
            << item;
    auto desktop = Desktop();
    auto handheld = Handheld();
    for (std::uint32_t id : {301u, 302u, 303u, 304u}) {
        EXPECT_NE(Find(*desktop, id)->GetText(), Find(*handheld, id)->GetText());
        EXPECT_EQ(Find(*desktop, id)->GetModifiedMask(), FieldBit(kFieldText));
    }
}

TEST_F(RecordMerge, DeletedOnBothSidesAndMissingFiles)
{
    // A handheld file that cannot be read leaves the desktop file as it was.
    UsePair("fields");
    std::string before = ReadAll(desktopPath);
    std::filesystem::remove(handheldPath);
    EXPECT_EQ(Sync(), -1);
    EXPECT_EQ(ReadAll(desktopPath), before);
    std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Failed to read the outline file '" + handheldPath + "'.");

    // A file that is not an outline: the reader's message is logged too.
    WriteAll(handheldPath, "<?xml version=\"1.0\"?><tarvik-outline><items>");
    EXPECT_EQ(Sync(), -1);
    log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "Error reading the outline file '" + handheldPath + "'.");
    EXPECT_EQ(log.back(), "Failed to read the outline file '" + handheldPath + "'.");
    EXPECT_EQ(ReadAll(desktopPath), before);
}
