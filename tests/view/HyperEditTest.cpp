// The link-aware editor of the dialogs: its keys, its focus and its byte limit.

#include "AppSettings.h"
#include "HyperEdit.h"
#include "OutlineItem.h"
#include "RegistryStore.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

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

}  // namespace
