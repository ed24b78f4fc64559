// The Find and Replace dialogs against a recording search target: the red not-found state while typing,
// the choice between a new search and going on, Replace on a fresh dialog, and the profile section "Find".

#include "FindReplaceDialogs.h"
#include "Profile.h"
#include "RegistryStore.h"

#include "DialogsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives CFindDlg and CReplaceDlg with simulated typing and clicks, while a recording target turns
// each search call into a string. The fixture gives every test its own registry store and target,
// so a dialog starts from default settings and an empty call list. Tests compare the recorded
// strings in order, which checks both the call a button chose and the flags it passed.
QApplication& App()
{
    return DialogsTestApp();
}

// A flag adds a word only when it departs from the plain call: "first cat case notes up ask" is
// match case, notes, backwards, ask. The incremental search records only ask.
class CRecordingTarget : public IFindTarget {
public:
    bool FindIncremental(const std::string& text, bool, bool, bool, bool ask) override
    {
        calls.push_back("incremental " + text + (ask ? " ask" : ""));
        // A text containing "zz" counts as not found whatever the found field says, so typing
        // alone switches this answer.
        return text.find("zz") == std::string::npos;
    }
    bool FindFirst(const std::string& text, bool matchCase, bool notes, bool forward, bool ask) override
    {
        calls.push_back("first " + text + (matchCase ? " case" : "") + (notes ? " notes" : "") + (forward ? "" : " up") + (ask ? " ask" : ""));
        return found;
    }
    bool FindNext(bool ask) override
    {
        calls.push_back(std::string("next") + (ask ? " ask" : ""));
        return found;
    }
    void ReplaceSelection(const std::string& text, const std::string& replacement) override
    {
        calls.push_back("replace " + text + " by " + replacement);
    }
    int ReplaceAll(const std::string& text, const std::string& replacement, bool, bool) override
    {
        calls.push_back("all " + text + " by " + replacement);
        return 1;
    }
    std::vector<std::string> calls;
    bool found = true;
};

class FindDialogs : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    CRegistryStore store;
    // Must stay below store: members are built in this order and destroyed in reverse, so the
    // store outlives the scope.
    CRegistryStoreScope scope{store};
    CRecordingTarget target;
};

TEST_F(FindDialogs, TypingSearchesAndTurnsTheBoxRedWhileNotFound)
{
    CFindDlg dialog(target);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("searchInNotes")->isChecked());  // a fresh profile
    QLineEdit* edit = dialog.GetFindEdit();
    QTest::keyClicks(edit, "ab");
    EXPECT_FALSE(dialog.notFound);
    QTest::keyClicks(edit, "zz");
    // The first z makes "abz", which is still found; the second makes "abzz" and turns the box
    // red.
    EXPECT_TRUE(dialog.notFound);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(240, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::white));
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Backspace);  // an empty text searches nothing and keeps the colour
    EXPECT_TRUE(dialog.notFound);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"incremental a", "incremental ab", "incremental abz", "incremental abzz"}));

    // After typing, Find Next starts a new search; once found, it goes on.
    target.calls.clear();
    QTest::keyClicks(edit, "cat");
    // Drops the three incremental calls of typing "cat", leaving only what the button causes.
    target.calls.clear();
    dialog.findChild<QPushButton*>("findNext")->click();
    dialog.findChild<QPushButton*>("findNext")->click();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"first cat notes ask", "next ask"}));
    // Match case alone starts no new search; search up does, and is stored.
    dialog.findChild<QCheckBox*>("matchCase")->click();
    dialog.findChild<QPushButton*>("findNext")->click();
    dialog.findChild<QCheckBox*>("searchUp")->click();
    dialog.findChild<QPushButton*>("findNext")->click();
    // The calls are now first, next, next, first: index 2 is the click after Match case, and the
    // changed direction caused the last one.
    EXPECT_EQ(target.calls.back(), "first cat case notes up ask");
    EXPECT_EQ(target.calls[2], "next ask");
    EXPECT_EQ(GetProfileInt("Find", "MatchCase", 0), 1);
    EXPECT_EQ(GetProfileInt("Find", "SearchUp", 0), 1);

    // Built while the first dialog still exists, so both settings must already be in the store.
    CFindDlg again(target);
    EXPECT_TRUE(again.findChild<QCheckBox*>("matchCase")->isChecked());
    EXPECT_TRUE(again.findChild<QCheckBox*>("searchUp")->isChecked());
}

TEST_F(FindDialogs, ReplaceFindsFirstThenReplacesAndMovesOn)
{
    CReplaceDlg dialog(target);
    dialog.findText = "old";
    dialog.ShowFields();
    QTest::keyClicks(dialog.findChild<QLineEdit*>("replaceText"), "new");
    target.found = false;
    dialog.findChild<QPushButton*>("replace")->click();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"first old notes ask"}));  // nothing found: no replacement
    target.found = true;
    // With a hit, one click searches, replaces and moves on. The next click already stands on a
    // hit and skips the search.
    dialog.findChild<QPushButton*>("replace")->click();
    dialog.findChild<QPushButton*>("replace")->click();
    dialog.findChild<QPushButton*>("replaceAll")->click();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"first old notes ask", "first old notes ask", "replace old by new", "next ask",
                                                      "replace old by new", "next ask", "all old by new"}));
    EXPECT_EQ(dialog.replaceText, "new");
}

}  // namespace
