// Item text and notes edits: limits, tabs, one undo step per word, and undo that never loses text.

#include "DocTestDoubles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace UpdateHint;

class TextEditTest : public ::testing::Test {
protected:
    void SetUp() override { FillDoc(d.doc, {{0, ""}, {0, "second"}}); }
    COutlinerDoc& doc() { return d.doc; }
    const std::string& Text(int index) { return doc().GetItem(index)->GetText(); }
    // Types the characters one by one, each at the caret, as the grid does.
    void Type(int index, const std::string& characters)
    {
        for (char c : characters)
            doc().InsertItemText(index, doc().GetOutline().cursor, std::string(1, c), &d.grid);
    }

    DocWithViews d;
};

TEST_F(TextEditTest, TypingRefusesTheThousandthByteAndLeavesTheDocumentUnmodified)
{
    doc().GetItem(0)->SetText(std::string(999, 'x'));
    EXPECT_FALSE(doc().InsertItemText(0, 999, "y", &d.grid));
    EXPECT_EQ(Text(0).size(), 999u);
    EXPECT_FALSE(doc().IsModified());
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
    EXPECT_TRUE(d.other.heard.empty());

    // A replacement may reach 1000 bytes but not go beyond.
    EXPECT_FALSE(doc().ReplaceItemText(0, 0, 1, "abc", nullptr));
    EXPECT_FALSE(doc().IsModified());
    EXPECT_TRUE(doc().ReplaceItemText(0, 0, 1, "ab", nullptr));
    EXPECT_EQ(Text(0).size(), 1000u);
    EXPECT_EQ(doc().GetOutline().cursor, 2);
}

TEST_F(TextEditTest, ABlankStartsANewTypingStep)
{
    Type(0, "ab c");
    EXPECT_EQ(Text(0), "ab c");
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 2);
    EXPECT_EQ(doc().GetUndoDescription(0), "Typing \" c\"");
    EXPECT_EQ(doc().GetUndoDescription(1), "Typing \"ab\"");
    EXPECT_EQ(doc().GetOutline().cursor, 4);
    EXPECT_EQ(d.other.Count(itemText), 4u);
    EXPECT_TRUE(d.grid.heard.empty());

    doc().Undo();
    EXPECT_EQ(Text(0), "ab");
    EXPECT_EQ(doc().GetOutline().cursor, 2);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
}

TEST_F(TextEditTest, ATabBecomesABlankAndStartsAStep)
{
    Type(0, "ab");
    EXPECT_TRUE(doc().InsertItemText(0, 2, "\t", nullptr));
    Type(0, "c");
    EXPECT_EQ(Text(0), "ab c");
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    EXPECT_TRUE(doc().ReplaceItemText(1, 0, 6, "a\tb", nullptr));
    EXPECT_EQ(Text(1), "a b");
}

TEST_F(TextEditTest, MovingTheCaretBetweenKeystrokesStartsAStep)
{
    Type(0, "ab");
    doc().InsertItemText(0, 0, "c", nullptr);
    EXPECT_EQ(Text(0), "cab");
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 2);
    // Another item never extends the step.
    doc().InsertItemText(1, 6, "s", nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 3);
    EXPECT_EQ(doc().GetOutline().currentItem, 1);
}

TEST_F(TextEditTest, BackspacingIsOneStepForwardDeletingIsOneStepEach)
{
    doc().GetItem(0)->SetText("abc");
    for (int offset = 2; offset >= 0; --offset)
        doc().DeleteItemText(0, offset, 1, &d.grid);
    EXPECT_EQ(Text(0), "");
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Deleted \"abc\"");
    EXPECT_EQ(static_cast<CActionInsertInName*>(doc().GetUndoStack().Top())->start, 0);
    doc().Undo();
    EXPECT_EQ(Text(0), "abc");
    EXPECT_EQ(doc().GetOutline().cursor, 3);

    doc().ClearUndo();
    for (int i = 0; i < 3; ++i)
        doc().DeleteItemText(0, 0, 1, nullptr);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 3);
    doc().UndoSteps(3);
    EXPECT_EQ(Text(0), "abc");
}

TEST_F(TextEditTest, ReplacementsNeverMergeAndTheSameTextStillRecords)
{
    EXPECT_TRUE(doc().ReplaceItemText(1, 0, 3, "SEC", nullptr));
    EXPECT_TRUE(doc().ReplaceItemText(1, 0, 3, "sec", nullptr));
    EXPECT_TRUE(doc().SetItemText(1, "second", nullptr));
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 3);
    EXPECT_EQ(doc().GetUndoDescription(0), "Replace text");
    doc().UndoSteps(2);
    EXPECT_EQ(Text(1), "SECond");
}

TEST_F(TextEditTest, UndoPutsBackDeletedTextBeyondTheTypingLimitAndVerbatim)
{
    // A 1000-byte text loses one byte by backspace: undoing must not meet the typing limit.
    doc().GetItem(0)->SetText(std::string(1000, 'x'));
    doc().DeleteItemText(0, 999, 1, nullptr);
    doc().Undo();
    EXPECT_EQ(Text(0), std::string(1000, 'x'));

    // A long imported text with a tab, cut down and replaced: undo gives back every byte.
    const std::string imported = std::string(700, 'a') + "\t" + std::string(800, 'b');
    doc().GetItem(1)->SetText(imported);
    doc().DeleteItemText(1, 650, 100, nullptr);
    doc().SetItemText(1, "short", nullptr);
    doc().UndoSteps(2);
    EXPECT_EQ(Text(1), imported);
}

TEST_F(TextEditTest, UndoNeverExtendsAnOlderStep)
{
    // Typing in front of existing text, then deleting forwards after it: undoing the deletion re-inserts
    // right where the typing step ends, and must not make it part of that step.
    doc().GetItem(0)->SetText("X");
    doc().InsertItemText(0, 0, "ab", nullptr);
    doc().DeleteItemText(0, 2, 1, nullptr);
    EXPECT_EQ(Text(0), "ab");
    doc().Undo();
    EXPECT_EQ(Text(0), "abX");
    doc().Undo();
    EXPECT_EQ(Text(0), "X");

    // Backspace, then typing just before the deleted range: undoing the typing must not join the deletion.
    doc().GetItem(1)->SetText("abcd");
    doc().ClearUndo();
    doc().DeleteItemText(1, 3, 1, nullptr);
    doc().InsertItemText(1, 2, "X", nullptr);
    EXPECT_EQ(Text(1), "abXc");
    doc().Undo();
    EXPECT_EQ(Text(1), "abc");
    doc().Undo();
    EXPECT_EQ(Text(1), "abcd");
}

TEST_F(TextEditTest, OffsetsOutsideTheTextAreClamped)
{
    EXPECT_TRUE(doc().InsertItemText(1, 99, "!", nullptr));
    EXPECT_EQ(Text(1), "second!");
    doc().DeleteItemText(1, 5, 99, nullptr);
    EXPECT_EQ(Text(1), "secon");
    doc().UndoSteps(2);
    EXPECT_EQ(Text(1), "second");
    doc().InsertItemText(7, 0, "x", nullptr);  // no such item
    EXPECT_TRUE(doc().GetUndoStack().IsEmpty());
}

TEST_F(TextEditTest, TheTextChangeIsNamedOnlyWhileItsHintIsOut)
{
    // One view notes the change it hears; another throws after it.
    class CChangeView : public CView {
    public:
        void OnUpdate(CView*, std::uint32_t hint, const COutlineItem*) override
        {
            if (hint != itemText)
                return;
            const COutlinerDoc::CTextChange& change = static_cast<const COutlinerDoc&>(*GetDocument()).GetTextChange();
            heard.push_back(std::to_string(change.item) + " " + std::to_string(change.splice.offset) + " \"" +
                            std::string(change.splice.removed) + "\" " + std::to_string(change.splice.inserted));
            if (fail)
                throw std::runtime_error("the view failed");
        }
        std::vector<std::string> heard;
        bool fail = false;
    } view;
    doc().AddView(&view);
    EXPECT_TRUE(doc().ReplaceItemText(1, 1, 3, "ab", nullptr));
    view.fail = true;
    EXPECT_THROW(doc().DeleteItemText(1, 0, 2, nullptr), std::runtime_error);
    EXPECT_EQ(view.heard, (std::vector<std::string>{"1 1 \"eco\" 2", "1 0 \"sa\" 0"}));
    EXPECT_EQ(doc().GetTextChange().item, -1);
    EXPECT_TRUE(doc().GetTextChange().splice.removed.empty());
    doc().RemoveView(&view);
}

class NotesEditTest : public TextEditTest {
protected:
    // The notes pane: the whole text and the caret after each change.
    void Pane(const std::string& note, int caret) { doc().SetItemNotes(0, note, caret, &d.grid); }
};

TEST_F(NotesEditTest, TypingIntoAnEmptyNoteIsOneStepWithPresenceThenChangeHints)
{
    Pane("a", 1);
    Pane("ab", 2);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{itemNoteShown, itemNote}));
    ASSERT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Edit notes");
    EXPECT_EQ(doc().GetNotesCaret(), 2);
    Pane("ab", 2);  // no change
    EXPECT_EQ(d.other.heard.size(), 2u);

    doc().Undo();
    EXPECT_EQ(doc().GetItem(0)->GetNote(), "");
    EXPECT_EQ(doc().GetNotesCaret(), 0);
}

TEST_F(NotesEditTest, PastesOvertypingAndWhiteSpaceStartSteps)
{
    Pane("word", 4);
    Pane("word123", 7);   // a paste of three characters
    Pane("word12X", 7);   // overtyping one character
    Pane("word12X\n", 8); // a line break
    Pane("word12X\ny", 9);
    Pane("word12X\nyz", 10);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 4);
    doc().Undo();
    EXPECT_EQ(doc().GetItem(0)->GetNote(), "word12X");
    EXPECT_EQ(doc().GetNotesCaret(), 7);

    // Backspacing extends a step until the character before the caret is white space.
    doc().ClearUndo();
    Pane("word12", 6);
    Pane("word1", 5);
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
}

TEST_F(NotesEditTest, UndoMakesTheItemCurrentAndACaretBeyondTheNoteIsClamped)
{
    Pane("abc", 3);
    doc().SetItemNotes(0, "abcd", 40, nullptr);
    EXPECT_EQ(doc().GetNotesCaret(), 4);

    doc().SetItemNotes(1, "other", 5, nullptr);
    doc().SetCurrentItem(1, 0, nullptr);
    d.ClearHeard();
    doc().ClearUndo();
    doc().SetItemNotes(0, "changed", 7, nullptr);
    doc().SetCurrentItem(1, 0, nullptr);
    doc().Undo();
    EXPECT_EQ(doc().GetOutline().currentItem, 0);
    EXPECT_EQ(doc().GetItem(0)->GetNote(), "abcd");
    EXPECT_EQ(doc().GetNotesCaret(), 0);
}

}  // namespace
