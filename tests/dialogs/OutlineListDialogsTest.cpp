// The small dialogs of the outline list: the jump-to-link proposal, the outline name check and the
// outline categories dialog.

#include "DialogsTestSupport.h"
#include "JumpToLinkDlg.h"
#include "OutlineCategoriesDlg.h"
#include "RenameOutlineDlg.h"
#include "Services.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Runs the outline list's small dialogs without a user at the screen. The prompt class installs
// itself as the global prompt while it lives, logs each message id it is asked and replies from a
// queue. The categories test combines it with a name asker that returns a preset string, so a
// refused name shows up as a logged number. The other tests call the parsing and name checks
// directly and then confirm them on a real dialog.
class CRecordingPrompt : public IPrompt {
public:
    CRecordingPrompt() { SetPrompt(this); }
    ~CRecordingPrompt() override { SetPrompt(nullptr); }
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        asked.push_back(messageId);
        // With nothing queued the reply is cancel, so a test must queue an ok before any step that
        // needs consent.
        if (answers.empty())
            return PromptAnswer::cancel;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<unsigned> asked;
    std::deque<PromptAnswer> answers;
};

TEST(JumpToLinkDlg, ProposesTheFirstNumberOfTheClipboard)
{
    const struct {
        const char* text;
        unsigned tag;
    } cases[] = {
        {"see tag 42 and then 7", 42}, {"no digits here", 0}, {"", 0}, {"-17x", 17},
        {"2147483647", 2147483647u}, {"2147483648", 0}, {"99999999999999999999999 5", 0},
    };
    // The first run of digits decides: a sign before it is ignored, and 2147483647 is the largest
    // tag accepted. A run above that gives 0 and the search does not move on, so
    // "99999999999999999999999 5" yields 0, not 5.
    for (const auto& c : cases)
        EXPECT_EQ(CJumpToLinkDlg::ProposeTag(c.text), c.tag) << c.text;

    App();
    QApplication::clipboard()->setText("Link 314 here");
    CJumpToLinkDlg dialog;
    EXPECT_EQ(dialog.GetTag(), 314u);
}

TEST(RenameOutlineDlg, NamesThatCannotBeFileNames)
{
    for (const char* bad : {"", ".", "..", "a/b", "tab\there", "line\nbreak"})
        EXPECT_FALSE(IsValidOutlineName(bad)) << bad;
    for (const char* good : {"Plans", "...", "Plans 2026", "Épreuve", "a.b"})
        EXPECT_TRUE(IsValidOutlineName(good)) << good;
    App();
    CRenameOutlineDlg dialog;
    dialog.SetName("Plans");
    EXPECT_EQ(dialog.GetName(), "Plans");  // returned as typed, also when unchanged
}

TEST(OutlineCategoriesDlg, NewRenameDeleteOnTheWorkingList)
{
    App();
    CRecordingPrompt prompt;
    CCategoryList list(16);
    list.SetName(0, "Unfiled", false);
    for (int slot = 1; slot < 16; ++slot)
        list.SetName(slot, "C" + std::to_string(slot), false);
    COutlineCategoriesDlg dialog;
    dialog.SetCategories(list);
    // Slots 1 to 15 are listed; slot 0, "Unfiled", is not.
    EXPECT_EQ(dialog.List()->count(), 15);
    std::string answer;
    dialog.SetNameAsker([&](QWidget*, std::string& name) {
        name = answer;
        return true;
    });

    // Full: New refuses.
    answer = "Extra";
    dialog.OnNew();
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{161});

    // Deleting C4 frees its slot, which New then reuses.
    dialog.List()->setCurrentItem(dialog.List()->findItems("C4", Qt::MatchExactly).front());
    // Queued before the call, because OnDelete would otherwise get the default cancel for a
    // question it asks.
    prompt.answers = {PromptAnswer::ok};
    dialog.OnDelete();
    EXPECT_EQ(dialog.GetCategories().GetName(4), "");
    dialog.OnNew();
    EXPECT_EQ(dialog.GetCategories().GetName(4), "Extra");

    // Rename: its own name is fine, another's name (same case) is not, another case is.
    prompt.asked.clear();
    dialog.List()->setCurrentItem(dialog.List()->findItems("C5", Qt::MatchExactly).front());
    answer = "C5";
    dialog.OnRename();
    answer = "C6";
    dialog.OnRename();
    // Only the "C6" attempt is logged; renaming C5 to itself raises no message.
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{162});
    EXPECT_EQ(dialog.GetCategories().GetName(5), "C5");
    answer = "c6";
    dialog.OnRename();
    EXPECT_EQ(dialog.GetCategories().GetName(5), "c6");
    // The second argument is the slot to leave out: -1 leaves out none, so slot 6 counts as a
    // match, while 6 skips it. Slot 5 now holds "c6", which does not match because case matters.
    EXPECT_TRUE(dialog.IsNameTaken("C6", -1));
    EXPECT_FALSE(dialog.IsNameTaken("C6", 6));
    // The caller's list is untouched until it copies the working list.
    EXPECT_EQ(list.GetName(5), "C5");
}

}  // namespace
