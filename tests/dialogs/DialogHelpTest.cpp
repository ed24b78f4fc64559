// F1 in each dialog opens the help topic of its dialog id; in the filter sheet only the General and
// Options pages have one, and the sheet's Help button follows the current page.

#include "DialogsTestSupport.h"
#include "EditFiltersDlg.h"
#include "FilterSheet.h"
#include "FindReplaceDialogs.h"
#include "JumpToLinkDlg.h"
#include "KeywordCategoriesDlg.h"
#include "Keywords.h"
#include "NewKeywordDlg.h"
#include "OutlineCategoriesDlg.h"
#include "OutlinerDoc.h"
#include "PickKeywordsDlg.h"
#include "PrintOptionsDlg.h"
#include "PropertyPage.h"
#include "RenameOutlineDlg.h"
#include "SortDlg.h"
#include "XmlImportFailedDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A search target that finds and replaces nothing, enough to construct the find and replace
// dialogs, which need one.
class CIdleTarget : public IFindTarget {
public:
    bool FindIncremental(const std::string&, bool, bool, bool, bool) override { return false; }
    bool FindFirst(const std::string&, bool, bool, bool, bool) override { return false; }
    bool FindNext(bool) override { return false; }
    void ReplaceSelection(const std::string&, const std::string&) override {}
    int ReplaceAll(const std::string&, const std::string&, bool, bool) override { return 0; }
};

// Records each help topic that a dialog asks for instead of opening it. PressF1 empties the
// record, shows the dialog if needed, sends the key and returns what was recorded, so a test
// compares whole lists and notices a missing topic as well as a repeated one.
class DialogHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        CPropertyPage::SetHelpHandler([this](int topic) { topics.push_back(topic); });
    }
    // The handler writes to this fixture's topics, so it must not outlive the fixture.
    void TearDown() override { CPropertyPage::SetHelpHandler({}); }

    // Shows the dialog (once), presses F1 in it and gives the topics opened.
    std::vector<int> PressF1(QWidget& dialog)
    {
        topics.clear();
        if (!dialog.isVisible()) {
            dialog.show();
            dialog.activateWindow();
            // Qt reports a focus widget only for the active window, so the key waits until
            // activation is done.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        }
        // Where the user's key goes: the focused control, or the dialog when that is on a hidden page.
        QWidget* focused = QApplication::focusWidget();
        QWidget* target = focused != nullptr && focused->isVisible() ? focused : &dialog;
        // keyClick delivers the event before it returns, so the topics are complete on the next
        // line.
        QTest::keyClick(target, Qt::Key_F1);
        return topics;
    }

    std::vector<int> topics;
    CIdleTarget target;
    CKeywordDb keywords;
    COutlinerDoc doc;
};

TEST_F(DialogHelp, F1OpensTheTopicOfTheDialogsId)
{
    struct Case {
        int topic;
        // A factory rather than a finished dialog: each one is built inside the loop and destroyed
        // before the next is shown, so only one competes for the focus.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {145, [this] { return std::make_unique<CFindDlg>(target); }},
        {198, [this] { return std::make_unique<CReplaceDlg>(target); }},
        {153, [] { return std::make_unique<CSortDlg>(); }},
        {170, [this] { return std::make_unique<CEditFiltersDlg>(doc); }},
        {180, [] { return std::make_unique<COutlineCategoriesDlg>(); }},
        {174, [this] { return std::make_unique<CPickKeywordsDlg>(keywords); }},
        {175, [this] { return std::make_unique<CNewKeywordDlg>(keywords); }},
        {176, [this] { return std::make_unique<CKeywordCategoriesDlg>(keywords); }},
        {203, [] { return std::make_unique<CRenameOutlineDlg>(); }},
        {183, [] { return std::make_unique<CJumpToLinkDlg>(); }},
        {181, [] { return std::make_unique<CXmlImportFailedDlg>(); }},
        {150, [] { return std::make_unique<CPrintOptionsDlg>(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> dialog = c.make();
        EXPECT_EQ(PressF1(*dialog), std::vector<int>{c.topic}) << c.topic;
    }
}

TEST_F(DialogHelp, FilterSheetHasHelpOnItsGeneralAndOptionsPagesOnly)
{
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    // The button is looked up once and kept for all pages, since it belongs to the sheet and not
    // to a page.
    QPushButton* help = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    // Pairs of page index and topic, where 0 means that the page has no help: {1, 199} expects the
    // list {199}, {2, 0} an empty list.
    const std::pair<int, int> pages[] = {{0, 151}, {1, 199}, {2, 0}, {4, 0}, {3, 0}};
    for (const auto& [page, topic] : pages) {
        ASSERT_TRUE(sheet.SetActivePage(page));
        const std::vector<int> expected = topic > 0 ? std::vector<int>{topic} : std::vector<int>{};
        EXPECT_EQ(PressF1(sheet), expected) << page;
        EXPECT_EQ(help->isEnabled(), topic > 0) << page;
        // F1 has already recorded its topic; without this, page 0 would give {151, 151} after the
        // click.
        topics.clear();
        // Qt ignores click() on a disabled button, so on pages without help the list stays empty.
        help->click();
        EXPECT_EQ(topics, expected) << page;
    }
}

}  // namespace
