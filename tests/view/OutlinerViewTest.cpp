// The grid as a widget on a real document (offscreen): keys, typing, mouse gestures, the update hints of
// a second view, and the services the document calls.

#include "AppSettings.h"
#include "DesktopOpen.h"
#include "ItemFilter.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "support/DocTestAccess.h"
#include "UpdateHints.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

class OutlinerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
        GetAppSettings().SetEnterSplitsText(false);
    }
    void TearDown() override
    {
        views.clear();
        GetAppSettings().SetEnterSplitsText(false);
        SetDesktopUrlOpener({});
    }

    COutlinerView& Open(std::initializer_list<const char*> lines)
    {
        FillOutline(DocState::Outline(doc), lines);
        DocState::Outline(doc).currentItem = 0;
        DocState::Outline(doc).cursor = 0;
        return AddView();
    }
    COutlinerView& AddView()
    {
        views.push_back(ShowTestGrid(doc));
        return *views.back();
    }
    COutlinerView& View() { return *views.front(); }
    // Sixteen items of one text, each a level deeper (the deep ones have no room left in the column), and
    // optionally one more at the top level, shown in a new view.
    void ShowNested(const char* text, const char* after = nullptr)
    {
        views.clear();
        DocState::Outline(doc).RemoveAllItems();
        for (int level = 0; level < 16; ++level)
            AddItem(DocState::Outline(doc), text, level);
        if (after)
            AddItem(DocState::Outline(doc), after, 0);
        DocState::Outline(doc).currentItem = 0;
        DocState::Outline(doc).cursor = 0;
        AddView();
    }

    void Keys(const char* text) { QTest::keyClicks(&View(), text); }
    // Text of any script as one key event, as an input method delivers it.
    void TypeText(const char* utf8)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(utf8));
        QApplication::sendEvent(&View(), &press);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&View(), key, modifiers); }
    void SetCurrent(int item, int caret) { doc.SetCurrentItem(item, caret, nullptr); }
    std::string Text(int item) const { return doc.GetItem(item)->GetText(); }
    int Current() const { return doc.GetOutline().currentItem; }
    int Caret() const { return doc.GetOutline().cursor; }

    COutlinePieces Pieces(COutlinerView& view, int item)
    {
        const int column = view.GetColumns().FindKind(ColumnKind::outline);
        return ComputeOutlinePieces(doc.GetOutline(), *doc.GetItem(item), view.GetLayout().RowOfItem(item),
                                    view.GetColumns()[static_cast<std::size_t>(column)].left,
                                    {view.GetLineHeight(), view.GetAvgCharWidth(), false});
    }
    int RowMiddle(COutlinerView& view, int item)
    {
        return view.GetLayout().LineTop(view.GetLayout().FirstLineOfItem(item)) + view.GetLineHeight() / 2 - view.ScrollY();
    }
    // A point just right of the character boundary at offset (first line of the item).
    QPoint TextPoint(int item, int offset)
    {
        COutlinerView& view = View();
        const std::string& text = doc.GetItem(item)->GetText();
        const int x = Pieces(view, item).TextLeft() + view.GetMeasurer().TextWidth(text.substr(0, static_cast<std::size_t>(offset)));
        return {x + 1 - view.ScrollX(), RowMiddle(view, item)};
    }
    QPoint GutterPoint(int item) { return {Pieces(View(), item).columnLeft + 5, RowMiddle(View(), item)}; }
    QPoint MarkerPoint(int item) { return {Pieces(View(), item).MarkerLeft() + 12, RowMiddle(View(), item)}; }
    QPoint StatusPoint(int item) { return {Pieces(View(), item).StatusLeft() + 14, RowMiddle(View(), item)}; }
    void Click(const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(View().viewport(), Qt::LeftButton, modifiers, point);
    }
    std::vector<int> Rows(const COutlinerView& view) const
    {
        std::vector<int> items;
        for (const LayoutRow& row : view.GetLayout().rows)
            items.push_back(static_cast<int>(row.item));
        return items;
    }
    int AddActiveFilter(CItemFilter filter)
    {
        filter.name = "f";
        const int index = doc.AddFilter(filter);
        doc.SetActiveFilter(index, nullptr);
        return index;
    }

    // The row of the item, as the edits before left it, is the row a whole layout gives; so are the caret
    // and the place of the row below it.
    void ExpectWholeWrap(int item)
    {
        COutlinerView& view = View();
        const LayoutRow followed = *view.GetLayout().RowOfItem(item);
        const QRect caret = view.GetCaretRect();
        const std::int64_t nextTop = view.GetLayout().LineTop(view.GetLayout().FirstLineOfItem(item + 1));
        const std::int64_t height = view.GetLayout().Height();
        view.RelayoutAll();
        view.UpdateCaret(true);
        const LayoutRow& whole = *view.GetLayout().RowOfItem(item);
        EXPECT_EQ(followed.lines, whole.lines);
        EXPECT_EQ(followed.links, whole.links);
        EXPECT_EQ(followed.height, whole.height);
        EXPECT_EQ(nextTop, view.GetLayout().LineTop(view.GetLayout().FirstLineOfItem(item + 1)));
        EXPECT_EQ(height, view.GetLayout().Height());
        EXPECT_EQ(caret, view.GetCaretRect());
    }

    CRegistryStore store;
    CRegistryStoreScope storeScope{store};
    CPromptScript prompt;
    CPromptScope promptScope{prompt};
    COutlinerDoc doc;
    std::vector<std::unique_ptr<COutlinerView>> views;
};

// ---- typing ----

TEST_F(OutlinerViewTest, TypingGoesThroughTheDocumentInWordSteps)
{
    Open({""});
    Keys("ab cd");
    EXPECT_EQ(Text(0), "ab cd");
    EXPECT_EQ(Caret(), 5);
    // A typed blank begins a new undo step.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(0), "ab");
    EXPECT_FALSE(View().GetCaretRect().isEmpty());
}

TEST_F(OutlinerViewTest, TypingStopsAtTheTextLimit)
{
    Open({""});
    doc.GetItem(0)->SetText(std::string(998, 'x'));
    View().RelayoutAll();
    SetCurrent(0, 998);
    Keys("y");
    EXPECT_EQ(Text(0).size(), 999u);
    Keys("z");  // the 1000th character is refused
    EXPECT_EQ(Text(0).size(), 999u);
    // Replacing a selection may make exactly 1000.
    View().SetTextSelection(0, 1);
    TypeText("ab");
    EXPECT_EQ(Text(0).size(), 1000u);
}

TEST_F(OutlinerViewTest, EditsInAWrappedTextLayItOutAsAWholeWrapDoes)
{
    // Many lines, a link and a line break: the keys below change the text in place, and the row follows
    // each change around it only.
    std::string text;
    for (int i = 0; text.size() < 900; ++i)
        text += (i == 40 ? "see http://example.org/page " : i == 90 ? "end\r\n" : "w" + std::to_string(i) + ' ');
    Open({"first", text.c_str(), "last"});
    const auto expectWholeWrap = [&](const char* step) {
        SCOPED_TRACE(step);
        ExpectWholeWrap(1);
    };
    const int link = static_cast<int>(text.find("example"));
    SetCurrent(1, link);
    Key(Qt::Key_Backspace);  // into the link's prefix
    expectWholeWrap("backspace");
    Key(Qt::Key_Delete);
    expectWholeWrap("delete");
    Keys("xy z");
    expectWholeWrap("typing");
    Key(Qt::Key_Return, Qt::ControlModifier);
    expectWholeWrap("line break");
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    expectWholeWrap("word deletion");
    Key(Qt::Key_Z, Qt::ControlModifier);
    expectWholeWrap("undo");
    SetCurrent(1, static_cast<int>(text.find("end") + 3));
    Key(Qt::Key_Delete);  // the line break
    expectWholeWrap("line break deleted");
}

TEST_F(OutlinerViewTest, EditsToTheEndOfARowWithNoRoomLeaveNoLineBehind)
{
    // Sixteen nested items and one after them: the deep ones have no room left in the column and wrap a
    // character a line. Each key deletes up to the end of the text.
    struct EndCase {
        const char* name;
        const char* text;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caret;  // where the key is pressed
        const char* left;
        std::uint32_t lines;  // a character a line
    };
    const EndCase cases[] = {
        {"the trailing blank deleted", "ab ", Qt::Key_Delete, Qt::NoModifier, 2, "ab", 2},
        {"a trailing U+200B taken back", "ab\xE2\x80\x8B", Qt::Key_Backspace, Qt::NoModifier, 5, "ab", 2},
        {"a trailing U+00A0 taken back", "ab\xC2\xA0", Qt::Key_Backspace, Qt::NoModifier, 4, "ab", 2},
        {"a tail with a line break deleted by word", "ab x\r\ny", Qt::Key_Delete, Qt::ControlModifier, 3, "ab ", 3},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowNested(c.text, "after");
        const LayoutRow& deep = *View().GetLayout().RowOfItem(9);
        ASSERT_GE(deep.lines.size(), 3u);
        ASSERT_EQ(deep.lines[0].length, 1u) << "a character a line";
        ASSERT_EQ(deep.lines[1].length, 1u) << "a character a line";
        SetCurrent(9, c.caret);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Text(9), c.left);
        ExpectWholeWrap(9);
        EXPECT_EQ(View().GetLayout().RowOfItem(9)->lineCount, c.lines);
    }
}

TEST_F(OutlinerViewTest, EndBeforeATrailingCharacterThatShowsNothingReachesTheTrueEnd)
{
    // Sixteen nested items: the deep ones wrap a character a line, and the end of the line "b" is the start
    // of the next one, where the caret shows. When what follows shows nothing, that looks like the end of
    // the text: End goes there, and Backspace takes the character that shows nothing.
    struct EndCase {
        const char* name;
        const char* text;
        int end;           // where End from the line "b" puts the caret
        const char* left;  // the text after Backspace there
    };
    const EndCase cases[] = {
        {"a trailing U+200B", "ab\xE2\x80\x8B", 5, "ab"},
        {"a trailing U+00A0", "ab\xC2\xA0", 4, "ab"},
        {"trailing blanks of both kinds", "ab \xC2\xA0", 5, "ab "},
        {"a trailing U+200B before a line break", "ab\xE2\x80\x8B\r\nc", 5, "ab\r\nc"},
        {"a letter after the U+200B shows", "ab\xE2\x80\x8B" "c", 2, "a\xE2\x80\x8B" "c"},
        {"a letter", "abc", 2, "ac"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowNested(c.text);
        ASSERT_EQ(View().GetLayout().RowOfItem(15)->lines[1].length, 1u) << "a character a line";
        SetCurrent(15, 1);
        Key(Qt::Key_End);
        EXPECT_EQ(Caret(), c.end);
        Key(Qt::Key_Backspace);
        EXPECT_EQ(Text(15), c.left);
    }
}

TEST_F(OutlinerViewTest, MultiByteCharactersAreStepsOfTheirOwn)
{
    Open({"\xC3\xA9t\xC3\xA9"});
    SetCurrent(0, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), 2);
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(0), "\xC3\xA9t");
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), 2);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(0), "t");
    TypeText("\xC3\xBC");
    EXPECT_EQ(Text(0), "\xC3\xBCt");
}

TEST_F(OutlinerViewTest, LineBreaksAreDeletedAsPairs)
{
    Open({"ab\r\ncd"});
    SetCurrent(0, 2);
    Key(Qt::Key_Delete);  // at the CR: CR and LF go together
    EXPECT_EQ(Text(0), "abcd");
    doc.GetItem(0)->SetText("ab\r\ncd");
    View().RelayoutAll();
    SetCurrent(0, 4);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(0), "abcd");
    doc.GetItem(0)->SetText("ab\r\ncd");
    View().RelayoutAll();
    SetCurrent(0, 2);
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), 4);
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), 2);
}

TEST_F(OutlinerViewTest, WordDeletion)
{
    Open({"abc def", "ab cd"});
    SetCurrent(0, 7);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Text(0), "abc ");
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Text(0), "");
    SetCurrent(1, 0);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Text(1), "cd");
}

TEST_F(OutlinerViewTest, CaretMovesAcrossItems)
{
    Open({"ab", "cd", "ef"});
    SetCurrent(0, 0);
    Key(Qt::Key_Left);  // at 0 of the first row: nothing
    EXPECT_EQ(Current(), 0);
    Key(Qt::Key_End);
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(Caret(), 2);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Current(), 2);
    Key(Qt::Key_End);
    Key(Qt::Key_Right);  // at the end of the last row: nothing
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Caret(), 2);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Current(), 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Caret(), 2);
}

TEST_F(OutlinerViewTest, EndOfTextMovesReachTheEndOfALongItem)
{
    // Longer than any fixed "end of text" offset: the moves that land at an item's end find its true end.
    std::string words;
    while (words.size() < 150000)
        words += "word" + std::to_string(words.size()) + ' ';
    FillOutline(DocState::Outline(doc), {"first"});
    AddItem(DocState::Outline(doc), words, 0);
    AddItem(DocState::Outline(doc), "after", 0);
    AddItem(DocState::Outline(doc), words + "end", 0);
    AddView();
    const auto size = [this](int item) { return static_cast<int>(Text(item).size()); };
    SetCurrent(2, 0);
    Key(Qt::Key_Left);  // at 0: to the end of the item above
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), size(1));
    SetCurrent(0, 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(Caret(), size(3));
    // Backspace on an empty item moves left first: the caret lands at the long text's end.
    DocState::Outline(doc).currentItem = 0;
    doc.InsertNewItemAndUpdate(2, std::string(), 0, nullptr);
    SetCurrent(2, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(2), "after");
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), size(1));
}

TEST_F(OutlinerViewTest, ShiftMovesSelectTextAndTypingReplacesIt)
{
    Open({"hello world", "next"});
    SetCurrent(0, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(View().GetSelStart(), 0);
    EXPECT_EQ(View().GetSelEnd(), 2);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(View().GetSelEnd(), 1);
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(View().GetSelEnd(), 6);
    Keys("X");
    EXPECT_EQ(Text(0), "Xworld");
    EXPECT_EQ(View().GetSelStart(), -1);

    // Shift+Down with no line left in the item selects the item itself.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(doc.GetSelection().Contains(1));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(doc.GetSelection().Contains(2));
    Key(Qt::Key_Up, Qt::ShiftModifier);  // back: the item left is deselected
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(doc.GetSelection().Contains(2));
}

TEST_F(OutlinerViewTest, SelectAllFirstTextThenItems)
{
    Open({"ab", "\tcd", "ef"});
    DocState::Outline(doc).SetCollapsed(*doc.GetItem(0), true);
    View().RelayoutAll();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View().GetSelStart(), 0);
    EXPECT_EQ(View().GetSelEnd(), 2);
    EXPECT_TRUE(doc.GetSelection().empty());
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{1, 2, 3}));  // collapsed branches included
}

// ---- new items ----

TEST_F(OutlinerViewTest, EnterMakesItemsWithoutRebuildingTheLayout)
{
    COutlinerView& view = Open({"a", "\ta1", "b"});
    QSignalSpy rebuilt(&view, &COutlinerView::LayoutRebuilt);
    SetCurrent(2, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "a1", "b", ""}));
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(doc.GetItem(3)->GetLevel(), 0u);
    Keys("c");
    EXPECT_EQ(Text(3), "c");
    // Enter on an expanded parent: the new item becomes its first child.
    SetCurrent(0, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "", "a1", "b", "c"}));
    EXPECT_EQ(doc.GetItem(1)->GetLevel(), 1u);
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rebuilt.count(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "a1", "b", "c"}));
}

TEST_F(OutlinerViewTest, EnterOnCollapsedParents)
{
    Open({"a", "\ta1", "\ta2", "b"});
    doc.SetItemCollapsed(doc.GetItem(0), true);
    SetCurrent(0, 1);
    Key(Qt::Key_Return);  // the sibling goes after the hidden branch
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "a1", "a2", "", "b"}));
    EXPECT_EQ(doc.GetItem(3)->GetLevel(), 0u);

    SetCurrent(0, 1);
    Key(Qt::Key_Return, Qt::ShiftModifier);  // expanded, and a first child
    EXPECT_FALSE(doc.GetOutline().IsCollapsedAt(0));
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "", "a1", "a2", "", "b"}));
    EXPECT_EQ(doc.GetItem(1)->GetLevel(), 1u);

    // On the last row: the new item becomes the last child.
    SetCurrent(5, 0);
    Keys("x");
    Key(Qt::Key_Return);
    Keys("y");
    Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(doc.GetItemCount(), 8);
    EXPECT_EQ(doc.GetItem(7)->GetLevel(), 1u);
    EXPECT_EQ(Text(6), "y");
}

TEST_F(OutlinerViewTest, EnterSplitsTextWhenSetToDoSo)
{
    Open({"hello world"});
    GetAppSettings().SetEnterSplitsText(true);
    SetCurrent(0, 5);
    Key(Qt::Key_Return);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"hello", " world"}));
    // At the end of the text: a new empty item, not a split.
    SetCurrent(1, 6);
    Key(Qt::Key_Return);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"hello", " world", ""}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"hello world"}));
}

TEST_F(OutlinerViewTest, NewItemHiddenByTheFilterTurnsTheFilterOff)
{
    Open({"match", "other"});
    CItemFilter filter;
    filter.SetText("match");
    AddActiveFilter(filter);
    SetCurrent(0, 5);
    Key(Qt::Key_Return);
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{207});
    EXPECT_EQ(doc.GetOutline().activeFilter, -1);
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(View().GetLayout().IsLaidOut(1));
}

// ---- deleting items ----

TEST_F(OutlinerViewTest, BackspaceAndDeleteOnEmptyItems)
{
    Open({"a", "", "\tchild", ""});
    SetCurrent(1, 0);
    Key(Qt::Key_Backspace);  // an empty item with children stays
    EXPECT_EQ(doc.GetItemCount(), 4);
    Key(Qt::Key_Delete);  // Delete removes it alone; its child stays
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "child", ""}));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(Caret(), 1);

    SetCurrent(2, 0);
    Key(Qt::Key_Backspace);  // an empty leaf goes, the caret to the end of the item above
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "child"}));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), 5);
}

TEST_F(OutlinerViewTest, TheOnlyFirstItemIsNeverDeleted)
{
    Open({""});
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    EXPECT_EQ(doc.GetItemCount(), 1);
}

TEST_F(OutlinerViewTest, DeleteWithItemsSelectedDeletesTheirBranches)
{
    Open({"a", "\ta1", "b", "c"});
    doc.SelectItems(COutlineItemSet{1, 2, 4}, nullptr);
    Key(Qt::Key_Delete);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"b"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "a1", "b", "c"}));
}

// ---- the mouse ----

TEST_F(OutlinerViewTest, ClickPlacesTheCaretAndDragSelects)
{
    Open({"first", "second line"});
    Click(TextPoint(1, 3));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), 3);
    QTest::mousePress(View().viewport(), Qt::LeftButton, {}, TextPoint(1, 2));
    QTest::mouseMove(View().viewport(), TextPoint(1, 6));
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, TextPoint(1, 6));
    EXPECT_EQ(View().GetSelStart(), 2);
    EXPECT_EQ(View().GetSelEnd(), 6);
    EXPECT_EQ(Caret(), 6);
    Click(TextPoint(1, 1), Qt::ShiftModifier);  // Shift moves the nearer end
    EXPECT_EQ(View().GetSelStart(), 1);
    EXPECT_EQ(View().GetSelEnd(), 6);
    // A double click: press and release, then the double click and its release.
    Click(TextPoint(0, 2));
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, TextPoint(0, 2));
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, TextPoint(0, 2));
    EXPECT_EQ(View().GetSelStart(), 0);
    EXPECT_EQ(View().GetSelEnd(), 5);
}

TEST_F(OutlinerViewTest, GutterClicksSelectItems)
{
    Open({"a", "\ta1", "\ta2", "b", "c", "d"});
    Click(GutterPoint(3));
    EXPECT_EQ(doc.GetSelection(), COutlineItemSet{4});
    EXPECT_EQ(Current(), 3);
    Click(GutterPoint(4), Qt::ControlModifier);
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{4, 5}));
    // Shift: exactly the range from the current item; others lose their selection.
    SetCurrent(1, 0);
    Click(GutterPoint(3), Qt::ShiftModifier);
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{2, 3, 4}));
    // A collapsed item brings its hidden descendants.
    doc.SetItemCollapsed(doc.GetItem(0), true);
    Click(GutterPoint(0));
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{1, 2, 3}));
}

TEST_F(OutlinerViewTest, GutterDragSelectsARange)
{
    Open({"a", "b", "c", "d"});
    QTest::mousePress(View().viewport(), Qt::LeftButton, {}, GutterPoint(1));
    QTest::mouseMove(View().viewport(), GutterPoint(3));
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{2, 3, 4}));
    QTest::mouseMove(View().viewport(), GutterPoint(2));
    EXPECT_EQ(doc.GetSelection(), (COutlineItemSet{2, 3}));
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, GutterPoint(2));
    EXPECT_EQ(View().GetEditMode(), EditMode::caret);
}

TEST_F(OutlinerViewTest, ExpandMarkerTogglesAndKeepsTheItemInPlace)
{
    COutlinerView& view = Open({"a", "\ta1", "\ta2", "b"});
    QSignalSpy rebuilt(&view, &COutlinerView::LayoutRebuilt);
    SetCurrent(2, 0);
    Click(MarkerPoint(0));
    EXPECT_TRUE(doc.GetOutline().IsCollapsedAt(0));
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 3}));
    EXPECT_EQ(Current(), 0);  // the current item was inside the collapsed branch
    Click(MarkerPoint(0));
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rebuilt.count(), 0);  // one branch changed: no rebuild
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.GetOutline().IsCollapsedAt(0));
}

TEST_F(OutlinerViewTest, StatusPressesToggleAndDragPercent)
{
    Open({"todo", "task"});
    doc.GetItem(0)->SetType(kItemTodo);
    doc.GetItem(1)->SetType(kItemTask);
    View().RelayoutAll();
    Click(StatusPoint(0));
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 100);
    Click(StatusPoint(0));
    EXPECT_EQ(doc.GetItem(0)->GetPercentComplete(), 0);

    const QPoint start = StatusPoint(1);
    QTest::mousePress(View().viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(View().viewport(), start + QPoint(10, 0));
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, start + QPoint(10, 0));
    EXPECT_EQ(doc.GetItem(1)->GetPercentComplete(), 25);
    QTest::mousePress(View().viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(View().viewport(), start + QPoint(-200, 0));
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, start + QPoint(-200, 0));
    EXPECT_EQ(doc.GetItem(1)->GetPercentComplete(), 0);
}

TEST_F(OutlinerViewTest, ClickingALinkOpensIt)
{
    std::vector<QUrl> opened;
    SetDesktopUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    Open({"see http://example.com/x now"});
    QTest::mouseMove(View().viewport(), TextPoint(0, 8));
    EXPECT_EQ(View().hoverLink, 0);
    Click(TextPoint(0, 8));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://example.com/x");
    Click(TextPoint(0, 1));  // plain text opens nothing
    EXPECT_EQ(opened.size(), 1u);
}

// ---- updates from another view and from the document ----

TEST_F(OutlinerViewTest, ASecondViewFollowsEveryChange)
{
    COutlinerView& first = Open({"alpha", "\tbeta", "gamma"});
    COutlinerView& second = AddView();
    QSignalSpy rebuilt(&second, &COutlinerView::LayoutRebuilt);
    SetCurrent(2, 5);
    Keys(" with a text long enough to wrap over more than one line of the grid at this width");
    EXPECT_GT(second.GetLayout().RowOfItem(2)->lineCount, 1u);
    EXPECT_EQ(second.GetLayout().lineCount, first.GetLayout().lineCount);
    EXPECT_EQ(rebuilt.count(), 0);  // the light path: one row laid out again

    doc.SetItemCollapsed(doc.GetItem(0), true);
    EXPECT_EQ(Rows(second), (std::vector<int>{0, 2}));
    SetCurrent(0, 0);
    Key(Qt::Key_Return, Qt::ShiftModifier);  // expands, adds a child: the second view rebuilds
    EXPECT_EQ(Rows(second), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Rows(second), Rows(first));

    const int before = static_cast<int>(rebuilt.count());
    doc.SetItemNotes(1, "changed", 0, nullptr);  // note added: light path
    doc.SetItemNotes(1, "changed again", 0, nullptr);  // note changed: ignored
    EXPECT_EQ(rebuilt.count(), before);
}

TEST_F(OutlinerViewTest, TypingOutOfATextFilterHidesTheItem)
{
    COutlinerView& view = Open({"apple", "apricot", "banana"});
    CItemFilter filter;
    filter.SetText("ap");
    AddActiveFilter(filter);
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1}));
    SetCurrent(1, 1);
    Key(Qt::Key_Delete);  // "aricot" no longer matches
    EXPECT_EQ(Rows(view), std::vector<int>{0});
    EXPECT_EQ(Current(), 0);
}

TEST_F(OutlinerViewTest, FlatListSortedByPriorityResortsOnPriorityOnly)
{
    COutlinerView& view = Open({"a", "b", "c"});
    doc.GetItem(0)->SetPriority(1);
    doc.GetItem(1)->SetPriority(2);
    doc.GetItem(2)->SetPriority(3);
    CItemFilter filter;
    filter.flat = true;
    filter.sortKey = kSortPriority;
    AddActiveFilter(filter);
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1, 2}));
    doc.SetItemPriority(0, 5, nullptr);
    EXPECT_EQ(Rows(view), (std::vector<int>{1, 2, 0}));

    CItemFilter byText;
    byText.flat = true;
    byText.sortKey = kSortText;
    doc.SetFilter(doc.GetOutline().activeFilter, byText);
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1, 2}));
    doc.SetItemText(0, "z", nullptr);  // the text does not re-sort
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1, 2}));
}

TEST_F(OutlinerViewTest, ZoomIntoAChildlessItemGivesItAChild)
{
    COutlinerView& first = Open({"a", "b"});
    COutlinerView& second = AddView();
    doc.SetZoom(1, nullptr);
    EXPECT_EQ(ItemTexts(doc.GetOutline()), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(doc.GetItem(2)->GetLevel(), 1u);
    EXPECT_EQ(Rows(first), std::vector<int>{2});
    EXPECT_EQ(Rows(second), std::vector<int>{2});
    EXPECT_EQ(Current(), 2);
}

TEST_F(OutlinerViewTest, AFilterMatchingNothingIsTurnedOff)
{
    COutlinerView& view = Open({"a", "b"});
    CItemFilter filter;
    filter.SetText("zzz");
    AddActiveFilter(filter);
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{182});
    EXPECT_EQ(doc.GetOutline().activeFilter, -1);
    EXPECT_EQ(Rows(view), (std::vector<int>{0, 1}));
}

TEST_F(OutlinerViewTest, ServicesTheDocumentCalls)
{
    COutlinerView& view = Open({"a", "\tfind me here", "b"});
    doc.SetItemCollapsed(doc.GetItem(0), true);
    view.SelectTextInItem(1, 5, 2);
    EXPECT_FALSE(doc.GetOutline().IsCollapsedAt(0));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Caret(), 7);
    EXPECT_EQ(view.GetSelStart(), 5);
    EXPECT_EQ(view.GetSelEnd(), 7);
    view.ClearTextSelection();
    EXPECT_EQ(view.GetSelStart(), -1);

    doc.SetItemCollapsed(doc.GetItem(0), true);
    view.GoToItem(1);
    EXPECT_TRUE(view.GetLayout().IsLaidOut(1));
    EXPECT_EQ(Caret(), 0);

    // The header's columns go back to the document's view.
    DocState::Outline(doc).viewDefs.GetCurrentView().columns.SetColumn(1, ColumnKind::priority, 20);
    view.BuildHeaderColumns();
    ASSERT_EQ(view.GetColumns().size(), 2u);
    EXPECT_EQ(view.GetColumns()[1].width, 32);  // raised to the kind's minimum
    view.StoreColumnLayout();
    EXPECT_EQ(DocState::Outline(doc).viewDefs.GetCurrentView().columns.GetColumnWidth(1), 32);
}

TEST_F(OutlinerViewTest, HeaderResizesReachEveryView)
{
    COutlinerView& first = Open({"wraps when the column narrows to a width well below the length of this text"});
    COutlinerView& second = AddView();
    auto* header = first.findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    header->resizeSection(0, 1000);
    first.OnHeaderResizeEnded();
    EXPECT_EQ(second.GetLayout().lineCount, 1u);
    header->resizeSection(0, 260);
    EXPECT_EQ(first.GetColumns()[0].width, 260);
    first.OnHeaderResizeEnded();
    EXPECT_EQ(DocState::Outline(doc).viewDefs.GetCurrentView().columns.GetColumnWidth(0), 260);
    EXPECT_EQ(second.GetColumns()[0].width, 260);
    EXPECT_GT(second.GetLayout().lineCount, 1u);
    EXPECT_EQ(first.GetLayout().lineCount, second.GetLayout().lineCount);
    // Narrower than 250 pixels snaps back to 250 when the button is released.
    header->resizeSection(0, 50);
    EXPECT_EQ(first.GetColumns()[0].width, 99);
    first.OnHeaderResizeEnded();
    EXPECT_EQ(first.GetColumns()[0].width, 250);
    EXPECT_EQ(second.GetColumns()[0].width, 250);
}

TEST_F(OutlinerViewTest, PagingStaysOnRows)
{
    for (int i = 0; i < 60; ++i)
        AddItem(DocState::Outline(doc), "item " + std::to_string(i), 0);
    COutlinerView& view = AddView();
    for (int i = 0; i < 10; ++i)
        Key(Qt::Key_PageDown);
    // The item at the top of the last page, never one past the last row.
    EXPECT_EQ(Current(), view.GetLayout().ItemAtLine(view.GetLayout().LineAtY(view.ScrollY() + view.GetLineHeight() - 1, true)));
    EXPECT_GT(Current(), 30);
    EXPECT_EQ(view.ScrollY(), view.verticalScrollBar()->maximum());
    for (int i = 0; i < 10; ++i)
        Key(Qt::Key_PageUp);
    EXPECT_EQ(view.ScrollY(), 0);
    EXPECT_TRUE(view.GetLayout().IsLaidOut(Current()));
}

TEST_F(OutlinerViewTest, PagingMovesThroughAnItemTallerThanTheWindow)
{
    std::string words;
    for (int i = 0; words.size() < 6000; ++i)
        words += "w" + std::to_string(i) + ' ';
    Open({"before", words.c_str(), "after"});
    COutlinerView& view = View();
    const COutlineLayout& layout = view.GetLayout();
    const LayoutRow& row = *layout.RowOfItem(1);
    const int pageLines = (view.viewport()->height() - view.GetLineHeight()) / view.GetLineHeight();
    ASSERT_GT(row.height, 3 * view.viewport()->height());
    const auto lineInItem = [&] { return COutlineLayout::LineInRow(*layout.RowOfItem(1), static_cast<std::uint32_t>(Caret())); };
    const auto column = [&] { return Caret() - static_cast<int>(layout.RowOfItem(1)->lines[static_cast<std::size_t>(lineInItem())].start); };

    // Down a page at a time, the caret keeping its column and its place in the window.
    SetCurrent(1, static_cast<int>(row.lines[1].start) + 2);
    const QRect caretBefore = view.GetCaretRect();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(lineInItem(), 1 + pageLines);
    EXPECT_EQ(column(), 2);
    EXPECT_EQ(view.GetCaretRect(), caretBefore);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(lineInItem(), 1 + 2 * pageLines);
    // Up a page again, and past the item's start into the last line of the item above.
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(lineInItem(), 1 + pageLines);
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(view.GetCaretRect().isEmpty());

    // From the top of the item the pages reach its end, then the next item's first line.
    SetCurrent(1, 0);
    int presses = 0;
    for (; Current() == 1 && presses < 100; ++presses)
        Key(Qt::Key_PageDown);
    EXPECT_EQ(presses, (static_cast<int>(row.lineCount) + pageLines - 1) / pageLines);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Caret(), 0);
    // Paging back from the item below lands on the tall item's line at the page's edge, not at its start
    // far above the window.
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Current(), 1);
    EXPECT_GT(lineInItem(), static_cast<int>(row.lineCount) - 2 * pageLines);
    EXPECT_EQ(column(), 0);
    EXPECT_TRUE(view.viewport()->rect().contains(view.GetCaretRect()));
}

TEST_F(OutlinerViewTest, ALayoutTallerThanTheScrollBarCountsScrollsInSteps)
{
    // A scroll bar of 40 steps stands in for one of 2^30 steps under a layout taller than that.
    struct FewSteps {
        int saved = COutlinerView::MostScrollSteps();
        FewSteps() { COutlinerView::SetMostScrollSteps(40); }
        ~FewSteps() { COutlinerView::SetMostScrollSteps(saved); }
    } fewSteps;
    for (int i = 0; i < 300; ++i)
        AddItem(DocState::Outline(doc), "item " + std::to_string(i), 0);
    COutlinerView& view = AddView();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(view.ScrollLimitY(), 40);
    EXPECT_EQ(bar->maximum(), 40);
    const auto caretShown = [&] { return view.viewport()->rect().contains(view.GetCaretRect()); };

    // The bar's steps reach the whole layout, the end included.
    bar->setValue(20);
    EXPECT_NEAR(static_cast<double>(view.ScrollY()), view.ScrollLimitY() / 2.0, view.ScrollLimitY() / 40.0);
    bar->setValue(40);
    EXPECT_EQ(view.ScrollY(), view.ScrollLimitY());
    // Keys scroll far enough to show the caret's line, whole.
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.ScrollY(), 0);
    for (int i = 0; i < 60; ++i) {
        Key(Qt::Key_Down);
        ASSERT_TRUE(caretShown()) << "down " << i;
    }
    EXPECT_EQ(Current(), 60);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), 299);
    EXPECT_EQ(view.ScrollY(), view.ScrollLimitY());
    EXPECT_TRUE(caretShown());
    for (int i = 0; i < 60; ++i) {
        Key(Qt::Key_Up);
        ASSERT_TRUE(caretShown()) << "up " << i;
    }
    Key(Qt::Key_PageUp);
    EXPECT_TRUE(caretShown());
    EXPECT_LT(view.ScrollY(), view.ScrollLimitY());
    // What the grid paints and hits follows the same position.
    const QRect caret = view.GetCaretRect();
    CGridHit hit;
    ASSERT_TRUE(view.HitTest(caret.x() + 1, caret.center().y(), hit));
    EXPECT_EQ(hit.item, Current());
}

TEST_F(OutlinerViewTest, InsertFileLinkEscapesThePaths)
{
    Open({"see "});
    SetCurrent(0, 4);
    std::string askedFolder;
    View().SetFileChooser([&askedFolder](const std::string&, const std::string&, const std::string& folder) {
        askedFolder = folder;
        return std::vector<std::string>{"/tmp/my files/100%.txt", "/tmp/other.txt."};
    });
    Key(Qt::Key_F9);
    EXPECT_EQ(Text(0), "see file:///tmp/my%20files/100%25.txt\r\nfile:///tmp/other.txt%2E");
    EXPECT_EQ(GetAppSettings().GetLastLinkPath(), "/tmp");
    // The links are whole links of the text.
    const LayoutRow* row = View().GetLayout().RowOfItem(0);
    ASSERT_EQ(row->links.size(), 2u);
    EXPECT_EQ(row->links[0].text, "file:///tmp/my%20files/100%25.txt");
    EXPECT_EQ(row->links[1].text, "file:///tmp/other.txt%2E");
}

TEST_F(OutlinerViewTest, PaintsWithoutFault)
{
    COutlinerView& view = Open({"a http://x.org", "\tb", "c"});
    doc.GetItem(0)->SetType(kItemTask);
    doc.GetItem(0)->SetPercentComplete(40);
    doc.SelectItem(doc.GetItem(2), nullptr);
    DocState::Outline(doc).viewDefs.GetCurrentView().columns.SetColumn(1, ColumnKind::status, 30);
    doc.UpdateAllViews(nullptr, UpdateHint::viewsChanged, nullptr);
    const QPixmap shot = view.viewport()->grab();
    EXPECT_FALSE(shot.isNull());
    view.OnActivateView(false);
    EXPECT_TRUE(view.GetCaretRect().isEmpty());
    EXPECT_FALSE(view.viewport()->grab().isNull());
}

}  // namespace
