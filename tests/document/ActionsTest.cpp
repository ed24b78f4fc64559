// Undo actions and the undo stack on their own: descriptions, merging of typing and backspacing,
// brackets and the stack's growth.

#include "Actions.h"
#include "CodePage.h"
#include "DocTestDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An action that notes when it is restored.
class CLoggedAction : public CActionOnOutline {
public:
    // The kind is arbitrary, since these tests look only at the order of the names. The log is
    // held by reference and must outlive every action that writes to it.
    CLoggedAction(std::vector<std::string>& log, std::string name)
        : CActionOnOutline(kActionSetPriority), log(log), name(std::move(name)) {}
    void Restore(COutlinerDoc&) override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

}  // namespace

TEST(ActionKinds, NamesFollowTheTable)
{
    EXPECT_STREQ(GetActionKindName(kActionBracket), "Bracket");
    EXPECT_STREQ(GetActionKindName(kActionOutdent), "Outdent");
    EXPECT_STREQ(GetActionKindName(kActionSetTaskType), "Set task type");
    EXPECT_STREQ(GetActionKindName(kActionEditCategoryIcons), "Edit category icons");
    EXPECT_STREQ(GetActionKindName(kActionSetNextActionParent), "Set Next Action Parent");
    EXPECT_STREQ(GetActionKindName(kActionSetView), "Set View");
    // kActionKindCount is the first number after the last kind. It and -1 must give an empty text
    // and not read outside the table.
    EXPECT_STREQ(GetActionKindName(kActionKindCount), "");
    EXPECT_STREQ(GetActionKindName(-1), "");
    // Kinds without an override describe themselves by their name.
    EXPECT_EQ(CActionSetZoom(3).GetDescription(), "Set zoom");
    EXPECT_EQ(CActionSetItemNotes(0, "x", 0).GetDescription(), "Edit notes");
}

TEST(ActionDescriptions, DependOnTheHeldValue)
{
    EXPECT_EQ(CActionSetPercentComplete(0, 100, COleDateTime()).GetDescription(), "Mark completed");
    EXPECT_EQ(CActionSetPercentComplete(0, 99, COleDateTime()).GetDescription(), "Set percent complete");
    // The action holds the state that undo goes back to. If there was no link before, the command
    // inserted one; if there was one, the command removed it.
    EXPECT_EQ(CActionSetLink(0, kNoLink).GetDescription(), "Insert link");
    EXPECT_EQ(CActionSetLink(0, MakeLink(kLinkTodo, 5)).GetDescription(), "Remove link");
    EXPECT_EQ(CActionSetActiveFilter(-1).GetDescription(), "Activate filter");
    EXPECT_EQ(CActionSetActiveFilter(2).GetDescription(), "Turn off filter");
    // The same reading applies here: a branch that was collapsed before the command has been
    // expanded by it.
    EXPECT_EQ(CActionSetCollapsed(0, true).GetDescription(), "Expand branch");
    EXPECT_EQ(CActionSetCollapsed(0, false).GetDescription(), "Collapse branch");
}

TEST(ActionDescriptions, TypedAndDeletedTextsAreQuotedAndCutAfterFourteen)
{
    // The class is named after what undo does, the description after what the user did. Undoing
    // typed text deletes it, and undoing a deletion inserts it again.
    EXPECT_EQ(CActionDeleteFromName(0, 0, "abc").GetDescription(), "Typing \"abc\"");
    EXPECT_EQ(CActionInsertInName(0, 0, "abc").GetDescription(), "Deleted \"abc\"");
    // Exactly fourteen characters still fit and get no dots; the fifteenth causes the cut.
    EXPECT_EQ(CActionDeleteFromName(0, 0, "12345678901234").GetDescription(), "Typing \"12345678901234\"");
    EXPECT_EQ(CActionDeleteFromName(0, 0, "123456789012345").GetDescription(), "Typing \"12345678901234...\"");
    // The cut never splits a character: 13 bytes and a two-byte "é" keep 13 bytes.
    CCodePageScope utf8(CP_UTF8);
    // The text is 15 bytes long, one over the limit. A cut at 14 would leave the lone byte C3, so
    // the whole character is dropped. The UTF-8 scope is needed for C3 A9 to count as one
    // character.
    EXPECT_EQ(CActionInsertInName(0, 0, "1234567890123\xC3\xA9").GetDescription(), "Deleted \"1234567890123...\"");
}

TEST(ActionDescriptions, BracketShowsItsLabel)
{
    CActionStack stack;
    stack.Push(std::make_unique<CActionSetZoom>(1));
    stack.Push(std::make_unique<CActionSetZoom>(2));
    // The bracket takes both zoom actions but shows the text of its label and not their names. The
    // second bracket finds the stack empty, which is allowed, and its unknown label gives an empty
    // text.
    EXPECT_EQ(CActionBracket(stack, 0, 357).GetDescription(), "Mark completed");
    EXPECT_EQ(CActionBracket(stack, 0, 9999).GetDescription(), "");
}

struct TypingCase {
    int item;
    int offset;
    const char* typed;
    bool merges;
};

TEST(ActionMerging, TypingContinuesRightAfterTheHeldTextUnlessABlank)
{
    const TypingCase cases[] = {
        {0, 5, "c", true},    // right after "ab" typed at 3
        {1, 5, "c", false},   // another item
        {0, 4, "c", false},   // inside what was typed
        {0, 6, "c", false},   // a gap
        {0, 5, " ", false},   // a lone blank starts a new step
        {0, 5, " x", true},   // a blank with more text is not a lone blank
    };
    for (const TypingCase& c : cases) {
        // Each case needs a new action, because a successful merge changes the held text. "ab" at
        // offset 3 covers 3 and 4, so only typing at 5 continues it.
        CActionDeleteFromName action(0, 3, "ab");
        EXPECT_EQ(action.TryMergeTyping(c.item, c.offset, c.typed), c.merges) << c.item << " " << c.offset << " '" << c.typed << "'";
        // A refused merge must leave the text as it was, since the caller still has it as a
        // separate undo step.
        EXPECT_EQ(action.text, c.merges ? std::string("ab") + c.typed : std::string("ab"));
        EXPECT_EQ(action.start, 3);
    }
}

TEST(ActionMerging, OnlyABackspaceExtendsADeletion)
{
    // A deletion joins when its offset plus its length equals the held start. "b" at 4 ends at 5
    // and moves the start to 4; then "xa" at 2 ends at 4 and moves it to 2. "b" at 3 ends at 4,
    // before the held start of 5, and is refused.
    CActionInsertInName action(0, 5, "c");
    EXPECT_FALSE(action.TryMergeDeletion(1, 4, "b"));  // another item
    EXPECT_FALSE(action.TryMergeDeletion(0, 5, "d"));  // forward delete at the same offset
    EXPECT_FALSE(action.TryMergeDeletion(0, 3, "b"));  // ends before the held range
    EXPECT_TRUE(action.TryMergeDeletion(0, 4, "b"));
    EXPECT_TRUE(action.TryMergeDeletion(0, 2, "xa"));
    EXPECT_EQ(action.text, "xabc");
    EXPECT_EQ(action.start, 2);
}

TEST(ActionStack, GrowsInStepsOfTwentyFive)
{
    CActionStack stack;
    // An empty stack has reserved nothing, and taking or looking at its top gives null.
    EXPECT_EQ(stack.GetCapacity(), 0u);
    EXPECT_FALSE(stack.Pop());
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.TopIfKind(kActionSetZoom), nullptr);
    stack.Push(std::make_unique<CActionSetZoom>(0));
    EXPECT_EQ(stack.GetCapacity(), 25u);
    // These pushes bring the stack to 26 entries, one more than the first 25 places hold, so it
    // grows once. The next loop ends at 51 and passes 50 in the same way.
    for (int i = 1; i < 26; ++i)
        stack.Push(std::make_unique<CActionSetZoom>(i));
    EXPECT_EQ(stack.GetCapacity(), 50u);
    for (int i = 26; i < 51; ++i)
        stack.Push(std::make_unique<CActionSetZoom>(i));
    EXPECT_EQ(stack.GetCapacity(), 75u);
    EXPECT_EQ(stack.GetSize(), 51);

    EXPECT_NE(stack.TopIfKind(kActionSetZoom), nullptr);
    // TopIfKind looks at the top entry only and gives null when that is of another kind. It does
    // not remove the entry, as the Pop below still finds it.
    EXPECT_EQ(stack.TopIfKind(kActionInsertText), nullptr);
    std::unique_ptr<CActionOnOutline> top = stack.Pop();
    EXPECT_EQ(static_cast<CActionSetZoom&>(*top).zoomItem, 50);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(ActionBracket, TakesTheActionsAboveTheMarkAndRestoresThemNewestFirst)
{
    std::vector<std::string> log;
    CActionStack stack;
    // This entry lies below the mark. It must stay on the stack and must not appear in the log.
    stack.Push(std::make_unique<CLoggedAction>(log, "before"));
    stack.Push(std::make_unique<CLoggedAction>(log, "first"));
    stack.Push(std::make_unique<CLoggedAction>(log, "second"));
    stack.Push(std::make_unique<CLoggedAction>(log, "third"));
    // Mark 1 is the stack size to go back to: of four entries the bracket takes three and leaves
    // one.
    auto bracket = std::make_unique<CActionBracket>(stack, 1, 349);
    EXPECT_EQ(stack.GetSize(), 1);
    ASSERT_EQ(bracket->GetActions().GetSize(), 3);
    // The taken actions keep the order in which they were pushed, so Restore has to go through
    // them from the end.
    EXPECT_EQ(static_cast<CLoggedAction*>(bracket->GetActions().GetAt(0))->name, "first");

    // Brackets nest: a command inside a command.
    stack.Push(std::move(bracket));
    stack.Push(std::make_unique<CLoggedAction>(log, "fourth"));
    // The stack now holds "before", the first bracket and "fourth". The outer bracket takes the
    // last two and restores "fourth" first, then the inner bracket, which undoes its own three
    // newest first.
    CActionBracket outer(stack, 1, 350);
    COutlinerDoc doc;
    outer.Restore(doc);
    EXPECT_EQ(log, (std::vector<std::string>{"fourth", "third", "second", "first"}));
    EXPECT_EQ(outer.GetDescription(), "Edit preferences");
}
