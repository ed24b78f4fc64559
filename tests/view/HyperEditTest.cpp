// The link-aware editor of the dialogs: its keys, its focus and its byte limit.

#include "AppSettings.h"
#include "HyperEdit.h"
#include "OutlineItem.h"
#include "RegistryStore.h"
#include "support/StatusRecorder.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class HyperEditTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    CRegistryStore store;
    CRegistryStoreScope scope{store};
};

TEST_F(HyperEditTest, CtrlDAndCtrlTReplaceTheSelectionWithTheLocalDateOrTime)
{
    CFixedClockScope clock(COleDateTime(2027, 3, 4, 9, 5, 0));
    std::string date;
    FormatItemDate(COleDateTime(2027, 3, 4, 0, 0, 0), date);
    const bool oldSpace = GetAppSettings().GetSpaceAfterTime();
    for (bool space : {false, true}) {
        SCOPED_TRACE(space);
        GetAppSettings().SetSpaceAfterTime(space);
        CHyperEdit edit;
        edit.SetText("due: xx");
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(5);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        QSignalSpy changed(&edit, &CHyperEdit::Changed);
        QTest::keyClick(&edit, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(edit.GetText(), "due: " + date + (space ? " " : ""));
        EXPECT_GE(changed.count(), 1);
        QTest::keyClick(&edit, Qt::Key_T, Qt::ControlModifier);
        EXPECT_GT(edit.GetText().size(), date.size() + 6);
    }
    GetAppSettings().SetSpaceAfterTime(oldSpace);
}

// The item details sheet's Text and Note pages: a key with Alt (or Ctrl and Alt) types nothing, whatever
// character it carries; the editor still does what it does with the key itself.
TEST_F(HyperEditTest, KeysWithAltNeverTypeIntoTheText)
{
    CHyperEdit edit;
    edit.SetText("note");
    edit.moveCursor(QTextCursor::End);
    QSignalSpy changed(&edit, &CHyperEdit::Changed);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_1, Qt::AltModifier},    {Qt::Key_0, Qt::AltModifier}, {Qt::Key_Q, Qt::AltModifier},
        {Qt::Key_2, Qt::AltModifier},    {Qt::Key_Z, Qt::AltModifier}, {Qt::Key_Period, Qt::AltModifier},
        {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier}};
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(&edit, key, modifiers);
    EXPECT_EQ(edit.GetText(), "note");
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetText(), "not");
}

TEST_F(HyperEditTest, LoadingIsNoChangeAndFocusNeverSelectsTheWholeText)
{
    CHyperEdit edit;
    QSignalSpy changed(&edit, &CHyperEdit::Changed);
    edit.SetText("line one\r\nline two");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(edit.GetText(), "line one\r\nline two");
    edit.selectAll();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &focus);
    EXPECT_FALSE(edit.textCursor().hasSelection());
}

TEST_F(HyperEditTest, TheLimitRefusesGrowthButKeepsALongerLoadedText)
{
    CHyperEdit edit;
    edit.SetLimitText(5);
    edit.SetText("abc");
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&edit, "defg");
    EXPECT_EQ(edit.GetText(), "abcde");
    // A line break counts two bytes.
    edit.SetText("abcd");
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetText(), "abcd");
    edit.SetText("abcdefgh");
    EXPECT_EQ(edit.GetText(), "abcdefgh");
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.GetText(), "bcdefgh");
}

TEST_F(HyperEditTest, APasteThatDoesNotFitInsertsWhatFitsAndSaysWhy)
{
    CStatusRecorder status;
    struct Case {
        const char* what;
        std::string text;   // loaded, the caret at the end
        int selectFrom;     // with selectTo: characters selected before the paste, -1 for none
        int selectTo;
        const char* pasted;
        std::string after;
        bool cut;
    };
    const Case cases[] = {
        {"a paste that fits", "abc", -1, -1, "de\nf", "abcde\r\nf", false},
        {"a long paste", "abc", -1, -1, "defghijklmnop", "abcdefghij", true},
        {"over a selection", "abcdefgh", 2, 4, "123456", "ab1234efgh", true},
        // A line break is two bytes and goes whole or not at all; so does a character of two bytes.
        {"a line break at the limit", "abcdefgh", -1, -1, "x\r\ny", "abcdefghx", true},
        {"a character at the limit", "abcdefghi", -1, -1, "\xc3\xa9z", "abcdefghi", true},
        // A loaded text over the limit takes back no more than the selection gives up.
        {"a longer loaded text", "abcdefghijkl", 0, 2, "12345", "12cdefghijkl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHyperEdit edit;
        edit.SetLimitText(10);
        edit.SetText(c.text);
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        if (c.selectFrom >= 0) {
            cursor.setPosition(c.selectFrom);
            cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        }
        edit.setTextCursor(cursor);
        status.shown.clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetText(), c.after);
        EXPECT_EQ(status.shown, c.cut ? std::vector<std::string>{"Maximum text length reached."} : std::vector<std::string>{});
    }
    // A refused key says so too.
    CHyperEdit edit;
    edit.SetLimitText(3);
    edit.SetText("abc");
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    status.shown.clear();
    QTest::keyClicks(&edit, "d");
    EXPECT_EQ(edit.GetText(), "abc");
    EXPECT_EQ(status.shown, std::vector<std::string>{"Maximum text length reached."});
}

}  // namespace
