// The item details sheet on a real document: what a visit stores, how it folds into one undo step, how
// the pages keep percent and completed date in step, the link rules, and the values the pages must leave
// alone when the user does not touch them.

#include "DialogsTestSupport.h"
#include "HyperEdit.h"
#include "IconListBox.h"
#include "ItemDetailsSheet.h"
#include "OutlineInfo.h"
#include "OutlinerDoc.h"
#include "Profile.h"
#include "PropertyPage.h"
#include "RegistryStore.h"
#include "Services.h"
#include "support/DocTestAccess.h"
#include "support/StatusRecorder.h"
#include "TarvikUserConfig.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Opens the item details sheet on a three-item document, works its pages through their widgets,
// and compares the item and the undo stack after OK or Cancel. The pages hold the edits and pass
// them to each other when another page is shown; the item changes only on OK. The fixture supplies
// the prompt, the application and the registry store, and takes the global hooks back after each
// test. The constant below is the undo description expected when one visit makes more than one
// change.
constexpr const char* kEditItemDetails = "Edit item details";

// Answers ok at once and keeps the message id, so a test can check which refusal was raised
// without a box waiting for a user.
class CItemDetailsPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        asked.push_back(messageId);
        return PromptAnswer::ok;
    }
    std::vector<unsigned> asked;
};

// Hands out the config and outline info that the fixture fills, so the link targets on offer are
// exactly those SetUp registers.
class CItemDetailsApp : public IOutlinerApp {
public:
    CTarvikUserConfig config;
    COutlineInfo info;
    CTarvikUserConfig* GetUserConfig() override { return &config; }
    COutlineInfo& GetOutlineInfo() override { return info; }
};

// Midnight of the given day. Dates picked on the Dates page are stored without a time of day, so
// they compare equal to this.
COleDateTime Day(int year, int month, int day)
{
    return COleDateTime(year, month, day, 0, 0, 0);
}

// The item details sheet with one more page, which refuses OK until told to agree.
class CRefusingDetailsSheet : public CItemDetailsSheet {
public:
    class CRefusingPage : public CPropertyPage {
    public:
        CRefusingPage() : CPropertyPage(0, QStringLiteral("Refusing")) {}
        bool OnApply() override { return agrees; }
        bool agrees = false;
    };

    explicit CRefusingDetailsSheet(COutlinerDoc& doc) : CItemDetailsSheet(kCaption, doc, nullptr, 0) {}
    void AddPages() override
    {
        CItemDetailsSheet::AddPages();
        // Added behind the regular pages, so those keep the indexes 0 to 4 that the tests use.
        refusing = new CRefusingPage;
        AddPage(refusing);
    }
    // Null until AddPages has run. That has to happen after construction, because a virtual call
    // from a base constructor would not reach the override above; the test checks the pointer
    // after BeginModal.
    CRefusingPage* refusing = nullptr;
};

class ItemDetailsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        SetPrompt(&prompt);
        SetOutlinerApp(&app);
        doc.OnNewDocument();
        // Empties the new document, so the three items appended below get the indexes 0, 1 and 2.
        DocState::Outline(doc).items.DeleteAllItems();
        doc.SetPathName("/outlines/Plans.otl", false);
        CCategoryList& categories = DocState::Outline(doc).items.GetCategories();
        categories.Clear();
        categories.SetName(0, "Unfiled", false);
        categories.SetName(1, "Work", false);
        // Slot 2 stays without a name on purpose: a later test gives an item category 2 and
        // expects it to survive.
        categories.SetName(3, "Home", false);
        for (const char* text : {"Plan the trip", "Book flights", "Pack"}) {
            auto item = std::make_unique<COutlineItem>();
            // The count is read before the append, so the ids are 1, 2 and 3.
            item->SetId(static_cast<std::uint32_t>(doc.GetItemCount() + 1));
            item->SetText(text);
            DocState::Outline(doc).AppendItem(std::move(item));
        }
        // The sheet is given only the document and edits its current item, the one Item() returns
        // by default.
        DocState::Outline(doc).currentItem = 0;
        // Two other outlines of the user, and the document's own entry, which is never a link target.
        for (const auto& [path, id] : std::vector<std::pair<std::string, std::uint32_t>>{
                 {"/outlines/Plans.otl", 5}, {"/outlines/Garden.otl", 7}, {"/outlines/Books.otl", 9}}) {
            // The ids come back in the link tests: 7 is Garden and 9 is Books.
            app.config.outlines.AddOutline(path, false, false);
            app.info.Add(path, id);
        }
        // In the config but not in the outline info, so it has no id a link could hold and must
        // not be offered as a target.
        app.config.outlines.AddOutline("/outlines/Unregistered.otl", false, false);
    }
    // The hooks are static or global and outlive the test. Handlers set by a test capture its
    // local variables, and prompt and app are members about to be destroyed, so everything is
    // detached here.
    void TearDown() override
    {
        CItemLinksDlg::pickKeywords = {};
        CPropertyPage::SetHelpHandler({});
        SetOutlinerApp(nullptr);
        SetPrompt(nullptr);
    }

    COutlineItem& Item(int index = 0) { return *doc.GetItem(index); }

    // Opens the sheet on a page, as the grid does.
    std::unique_ptr<CItemDetailsSheet> Open(int page = 0)
    {
        auto sheet = std::make_unique<CItemDetailsSheet>(CItemDetailsSheet::kCaption, doc, nullptr, page);
        // BeginModal does not block, so the test keeps control and can work the widgets until it
        // calls EndModal.
        sheet->BeginModal();
        // Needed for the isVisible checks: Qt reports a widget as hidden while its window is not
        // shown.
        sheet->show();
        return sheet;
    }
    // OnOK lets the pages store and sets the result, which EndModal then receives. A sheet that is
    // expected to stay open must not go through this helper.
    void Ok(CItemDetailsSheet& sheet)
    {
        sheet.OnOK();
        sheet.EndModal(sheet.result());
    }
    void Cancel(CItemDetailsSheet& sheet)
    {
        sheet.reject();
        sheet.EndModal(sheet.result());
    }
    // The cast is unchecked, so T has to fit the index: 0 CItemDetailsDlg, 1 CItemDatesDlg, 2
    // CItemLinksDlg, 3 CItemTextDlg, 4 CItemNoteDlg. The reference stays usable while other pages
    // are shown, but only as long as the sheet lives.
    template <class T>
    T& Show(CItemDetailsSheet& sheet, int index)
    {
        sheet.SetActivePage(index);
        EXPECT_EQ(sheet.GetActiveIndex(), index);
        return *static_cast<T*>(sheet.GetActivePage());
    }

    // Members are built from top to bottom, so the store scope is in place before the config and
    // the document are constructed.
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CItemDetailsPrompt prompt;
    CItemDetailsApp app;
    COutlinerDoc doc;
};

// Each page gets an edit and is then left for the next one, so the test also fails if merely
// switching pages writes to the item.
TEST_F(ItemDetailsSheetTest, CancelAfterChangingEveryPageStoresNothing)
{
    const int mark = doc.GetUndoMark();
    auto sheet = Open();
    EXPECT_EQ(sheet->windowTitle(), "Details");
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    // The type goes first because the Dates page hides its pickers for a simple item.
    general.typeGroup->button(kItemTask)->click();
    Pick(general.priorityCombo, 4);
    auto& dates = Show<CItemDatesDlg>(*sheet, 1);
    dates.pickers[CItemDatesDlg::kDue]->setDate(QDate(2027, 3, 1));
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    links.typeGroup->button(CItemLinksDlg::kOutline)->click();
    links.contactCombo->setEditText("Ann");
    QTest::keyClicks(Show<CItemTextDlg>(*sheet, 3).edit, "new ");
    QTest::keyClicks(Show<CItemNoteDlg>(*sheet, 4).edit, "a note");
    Cancel(*sheet);

    EXPECT_EQ(doc.GetUndoMark(), mark);
    EXPECT_EQ(Item().GetType(), kItemSimple);
    EXPECT_EQ(Item().GetPriority(), 0);
    EXPECT_EQ(Item().GetText(), "Plan the trip");
    EXPECT_EQ(Item().GetNote(), "");
    EXPECT_FALSE(Item().HasLink());
}

TEST_F(ItemDetailsSheetTest, OneChangeKeepsItsOwnDescriptionTwoBecomeOneStep)
{
    // What the priority setter alone calls its step.
    COutlinerDoc reference;
    DocState::Outline(reference).AppendItem(std::make_unique<COutlineItem>());
    reference.SetItemPriority(0, 2, nullptr);
    // Takes the wording from a second document, so the test does not depend on the text the setter
    // uses.
    const std::string priorityStep = reference.GetUndoDescription(0);
    ASSERT_FALSE(priorityStep.empty());

    // Set on the item itself, which records no undo step; the first OK below therefore brings the
    // mark to exactly 1.
    Item().SetType(kItemTask);
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    Pick(general.priorityCombo, 2);
    Ok(*sheet);
    EXPECT_EQ(Item().GetPriority(), 2);
    ASSERT_EQ(doc.GetUndoMark(), 1);
    EXPECT_EQ(doc.GetUndoDescription(0), priorityStep);

    // Open runs before the assignment destroys the old sheet. From here on the reference general
    // points to a page that is gone, hence the new name below.
    sheet = Open();
    auto& again = Show<CItemDetailsDlg>(*sheet, 0);
    Pick(again.priorityCombo, 5);
    // The box shows the loaded 0; Backspace removes it before 40 is typed.
    QTest::keyClick(again.percentEdit, Qt::Key_Backspace);
    QTest::keyClicks(again.percentEdit, "40");
    Ok(*sheet);
    EXPECT_EQ(Item().GetPriority(), 5);
    EXPECT_EQ(Item().GetPercentComplete(), 40);
    ASSERT_EQ(doc.GetUndoMark(), 2);
    EXPECT_EQ(doc.GetUndoDescription(0), kEditItemDetails);
    // One Undo takes back both changes of the second visit and stops at priority 2, the result of
    // the first.
    doc.Undo();
    EXPECT_EQ(Item().GetPriority(), 2);
    EXPECT_EQ(Item().GetPercentComplete(), 0);
}

TEST_F(ItemDetailsSheetTest, TypingMoreThanHundredPercentShowsHundredAndChecksCompleted)
{
    Item().SetType(kItemTask);
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    EXPECT_TRUE(general.percentEdit->isVisible());
    // A task is edited by percent, so the completed box is hidden. It still follows the percent,
    // and the checks below read its state while it is out of sight.
    EXPECT_FALSE(general.completedBox->isVisible());
    general.percentEdit->clear();
    // The digits arrive one at a time as 1, 15 and 150; only the last value passes the limit and
    // is replaced by 100.
    QTest::keyClicks(general.percentEdit, "150");
    EXPECT_EQ(general.percentEdit->text(), "100");
    EXPECT_EQ(general.percentSlider->value(), 100);
    EXPECT_TRUE(general.completedBox->isChecked());
    // The slider leads the other way.
    general.percentSlider->setValue(30);
    // setValue moves the slider from code, and the edit and the box must follow: 30 in the edit,
    // and no longer completed.
    EXPECT_EQ(general.percentEdit->text(), "30");
    EXPECT_FALSE(general.completedBox->isChecked());
    // An empty edit reads as 0.
    QTest::keyClick(general.percentEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(general.percentEdit, Qt::Key_Backspace);
    EXPECT_EQ(general.percentEdit->text(), "");
    EXPECT_EQ(general.GetPercent(), 0);
    EXPECT_EQ(general.percentSlider->value(), 0);
}

// A key with Alt that no label of the page answers types nothing into the sheet's text boxes, nor does a key
// with Ctrl and Alt: the percent, the custom value and the contact stay as loaded and OK stores nothing.
TEST_F(ItemDetailsSheetTest, KeysWithAltNeverTypeIntoTheTextBoxes)
{
    Item().SetType(kItemTask);
    Item().SetPercentComplete(40);
    Item().SetContact("Zoe");
    const int depth = doc.GetUndoStack().GetSize();
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    // The digits and the period are characters a number box takes when typed without Alt, so they
    // would show up if the modifier were ignored; Z does the same for the contact.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_1, Qt::AltModifier}, {Qt::Key_0, Qt::AltModifier}, {Qt::Key_2, Qt::AltModifier},
        {Qt::Key_Z, Qt::AltModifier}, {Qt::Key_Period, Qt::AltModifier}, {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier}};
    for (QWidget* box : std::initializer_list<QWidget*>{general.percentEdit, general.customEdit}) {
        box->setFocus();
        // End drops any selection and puts the cursor behind the text. A 1 let through would then
        // make 401 out of 40, which the percent limit would turn into 100.
        QTest::keyClick(box, Qt::Key_End);
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(box, key, modifiers);
    }
    EXPECT_EQ(general.percentEdit->text(), "40");
    EXPECT_EQ(general.customEdit->text(), "0.00");
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    links.contactCombo->setFocus();
    QTest::keyClick(links.contactCombo, Qt::Key_End);
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(links.contactCombo, key, modifiers);
    EXPECT_EQ(links.contactCombo->currentText(), "Zoe");
    Ok(*sheet);
    EXPECT_EQ(Item().GetPercentComplete(), 40);
    EXPECT_EQ(Item().GetContact(), "Zoe");
    // The item was prepared past the undo stack, so an unchanged size means that OK found nothing
    // to store.
    EXPECT_EQ(doc.GetUndoStack().GetSize(), depth);
}

TEST_F(ItemDetailsSheetTest, CompletedBoxAndCompletedDateFollowEachOtherAcrossPages)
{
    CFixedClockScope clock(COleDateTime(2027, 5, 12, 15, 30, 0));
    Item().SetType(kItemTodo);
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    ASSERT_TRUE(general.completedBox->isVisible());
    general.completedBox->click();
    EXPECT_EQ(general.GetPercent(), 100);

    auto& dates = Show<CItemDatesDlg>(*sheet, 1);
    CDatePicker* completed = dates.pickers[CItemDatesDlg::kCompleted];
    EXPECT_FALSE(completed->IsNone());
    // The expected day is the system's current date, not the 12 May 2027 of the fixed clock.
    EXPECT_EQ(completed->date(), QDate::currentDate());
    // The way back: None on the completed date must uncheck the box and set the percent to 0 once
    // the General page is shown again.
    dates.noneButtons[CItemDatesDlg::kCompleted]->click();
    EXPECT_TRUE(completed->IsNone());
    EXPECT_EQ(completed->text(), " - ");

    Show<CItemDetailsDlg>(*sheet, 0);
    EXPECT_FALSE(general.completedBox->isChecked());
    EXPECT_EQ(general.GetPercent(), 0);
    Ok(*sheet);
    // Completing and clearing again leaves the values as loaded, so OK records no step.
    EXPECT_EQ(doc.GetUndoMark(), 0);

    // A completed date picked on the Dates page completes the to-do, with that day.
    sheet = Open(1);
    auto& datesAgain = Show<CItemDatesDlg>(*sheet, 1);
    // A day other than the fixed 12 May, so the check below can tell the picked day from one
    // filled in by the clock.
    datesAgain.pickers[CItemDatesDlg::kCompleted]->setDate(QDate(2027, 5, 2));
    auto& generalAgain = Show<CItemDetailsDlg>(*sheet, 0);
    EXPECT_TRUE(generalAgain.completedBox->isChecked());
    Ok(*sheet);
    EXPECT_EQ(Item().GetPercentComplete(), 100);
    EXPECT_EQ(Item().GetCompletedDate(), Day(2027, 5, 2));
    // Percent and completed date are two changes, which is why the combined description appears
    // although the user touched one picker.
    EXPECT_EQ(doc.GetUndoDescription(0), kEditItemDetails);
    doc.Undo();
    EXPECT_EQ(Item().GetPercentComplete(), 0);
    EXPECT_TRUE(Item().GetCompletedDate().IsZero());
}

TEST_F(ItemDetailsSheetTest, DatesPageShowsWhatTheTypeAndRollUpsAllow)
{
    // A simple item has no dates until the General page makes it a to-do.
    auto sheet = Open(1);
    auto& dates = Show<CItemDatesDlg>(*sheet, 1);
    EXPECT_TRUE(dates.simpleStatic->isVisible());
    EXPECT_FALSE(dates.pickers[CItemDatesDlg::kDue]->isVisible());
    Show<CItemDetailsDlg>(*sheet, 0).typeGroup->button(kItemTodo)->click();
    // Showing Dates again makes it follow the type chosen on the General page, although the item
    // itself is still simple until OK.
    Show<CItemDatesDlg>(*sheet, 1);
    EXPECT_FALSE(dates.simpleStatic->isVisible());
    EXPECT_TRUE(dates.pickers[CItemDatesDlg::kDue]->isVisible());
    EXPECT_TRUE(dates.pickers[CItemDatesDlg::kDue]->isEnabled());
    EXPECT_FALSE(dates.rolledUpStatic->isVisible());
    dates.pickers[CItemDatesDlg::kDue]->setDate(QDate(2027, 6, 30));
    Ok(*sheet);
    EXPECT_EQ(Item().GetType(), kItemTodo);
    EXPECT_EQ(Item().GetDueDate(), Day(2027, 6, 30));

    // A date picked before the item is made simple again is not stored.
    sheet = Open(1);
    Show<CItemDatesDlg>(*sheet, 1).pickers[CItemDatesDlg::kStart]->setDate(QDate(2027, 6, 1));
    Show<CItemDetailsDlg>(*sheet, 0).typeGroup->button(kItemSimple)->click();
    Ok(*sheet);
    EXPECT_EQ(Item().GetType(), kItemSimple);
    EXPECT_TRUE(Item().GetStartDate().IsZero());
    // The due date stored by the first visit goes too: making an item simple clears the dates it
    // already had.
    EXPECT_TRUE(Item().GetDueDate().IsZero());

    // Dates rolled up from a to-do child are shown but not editable.
    Item().SetType(kItemTodo);
    // One level below item 0 makes item 1 its child, so with rollupDates on, item 0 shows dates
    // taken from it.
    Item(1).SetLevel(1);
    Item(1).SetType(kItemTodo);
    DocState::Outline(doc).rollupDates = true;
    sheet = Open(1);
    auto& rolled = Show<CItemDatesDlg>(*sheet, 1);
    EXPECT_TRUE(rolled.rolledUpStatic->isVisible());
    EXPECT_FALSE(rolled.pickers[CItemDatesDlg::kStart]->isEnabled());
    EXPECT_FALSE(rolled.noneButtons[CItemDatesDlg::kStart]->isEnabled());
    Cancel(*sheet);
}

TEST_F(ItemDetailsSheetTest, LinkTypesAreRefusedWhereTheItemCannotHoldThem)
{
    // Each case gives the loaded link, the note length, the button clicked, the refusal expected
    // and the link after OK. The limit lies between two rows: a note of 4095 characters still
    // allows a To Do link, one of 4096 raises 243. Message 239 answers Calendar on an item that
    // has no calendar link.
    struct Case {
        const char* what;
        std::uint32_t link;
        std::size_t noteLength;
        int chosen;
        unsigned message;  // 0: accepted
        std::uint32_t stored;
    } cases[] = {
        {"to-do with a long note", kNoLink, 4096, CItemLinksDlg::kToDo, 243, kNoLink},
        {"to-do with a short note", kNoLink, 4095, CItemLinksDlg::kToDo, 0, kPendingTodoLink},
        {"calendar without a calendar link", kNoLink, 0, CItemLinksDlg::kCalendar, 239, kNoLink},
        {"outline link removed", MakeLink(kLinkOutline, 7), 0, CItemLinksDlg::kNone, 0, kNoLink},
        {"outline link moved", MakeLink(kLinkOutline, 7), 0, CItemLinksDlg::kOutline, 0, MakeLink(kLinkOutline, 9)},
        {"to-do link kept", MakeLink(kLinkTodo, 33), 0, CItemLinksDlg::kToDo, 0, MakeLink(kLinkTodo, 33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share item 0, so link and note are both overwritten to remove what the
        // previous case stored.
        Item().SetLink(c.link);
        Item().SetNote(std::string(c.noteLength, 'n'));
        prompt.asked.clear();
        auto sheet = Open(2);
        auto& links = Show<CItemLinksDlg>(*sheet, 2);
        const int before = links.GetLinkType();
        links.typeGroup->button(c.chosen)->click();
        // Books is picked even where None or To Do was chosen on an item that had a link: the
        // target must then have no influence on what is stored. In the outline case it moves the
        // link from 7 to 9.
        if (c.chosen == CItemLinksDlg::kOutline || c.link != kNoLink)
            Pick(links.targetCombo, links.targetCombo->findText("Books"));
        if (c.message != 0) {
            EXPECT_EQ(prompt.asked, std::vector<unsigned>{c.message});
            // A refused choice falls back to the type selected before the click, in the value as
            // well as in the checked button.
            EXPECT_EQ(links.GetLinkType(), before);
            EXPECT_TRUE(links.typeGroup->button(before)->isChecked());
        }
        Ok(*sheet);
        EXPECT_EQ(Item().GetLink(), c.stored);
    }
}

TEST_F(ItemDetailsSheetTest, LinksPageListsOtherRegisteredOutlinesAndContacts)
{
    // The order of these calls does not matter. The list is gathered by item, so the Bob of item 0
    // is met before the bob of item 1.
    Item(1).SetContact("bob");
    Item(2).SetContact("Ann");
    Item().SetContact("Bob");
    auto sheet = Open(2);
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    QStringList targets;
    for (int i = 0; i < links.targetCombo->count(); ++i)
        targets << links.targetCombo->itemText(i);
    // Targets keep the order in which SetUp added them and are not sorted. Plans is the document
    // itself, and Unregistered has no id.
    EXPECT_EQ(targets, QStringList({"Garden", "Books"}));
    // The list is filled in any case but stays hidden, because the item has no outline link.
    EXPECT_FALSE(links.targetCombo->isVisible());
    QStringList contacts;
    for (int i = 0; i < links.contactCombo->count(); ++i)
        contacts << links.contactCombo->itemText(i);
    // Sorted without case; names equal but for case in the order they were met.
    EXPECT_EQ(contacts, QStringList({"", "Ann", "Bob", "bob"}));
    EXPECT_EQ(links.contactCombo->currentText(), "Bob");
    // Nothing changed: OK stores nothing.
    Ok(*sheet);
    EXPECT_EQ(doc.GetUndoMark(), 0);
}

TEST_F(ItemDetailsSheetTest, KeywordsAreAddedOnceAndDeleted)
{
    Item().SetKeywords("call|email");
    CKeywordSet offered;
    bool offerReplace = false;
    // Stands in for the keyword picker. It captures by reference, so assigning offered or
    // offerReplace later decides what the next click on Add returns.
    CItemLinksDlg::pickKeywords = [&](QWidget*, CKeywordSet& picked, bool& replace) {
        picked = offered;
        replace = offerReplace;
        return true;
    };
    auto sheet = Open(2);
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    EXPECT_TRUE(links.addButton->isEnabled());
    offered = CKeywordSet("call", '|');
    links.addButton->click();
    EXPECT_EQ(links.GetKeywords().Join('|'), "call|email");
    offered = CKeywordSet("buy|call", '|');
    links.addButton->click();
    // "call" is already there and is not doubled; "buy" is sorted in front. The rows are now buy
    // 0, call 1 and email 2, which the next step relies on.
    EXPECT_EQ(links.GetKeywords().Join('|'), "buy|call|email");
    links.keywordList->setCurrentRow(2);  // "email"
    links.deleteButton->click();
    EXPECT_EQ(links.keywordList->GetCount(), 2);
    Ok(*sheet);
    EXPECT_EQ(Item().GetKeywords(), "buy|call");

    offered = CKeywordSet("zoo", '|');
    // With replace set, the picked set takes the place of the old one: the result is "zoo" alone,
    // not "buy|call|zoo".
    offerReplace = true;
    sheet = Open(2);
    Show<CItemLinksDlg>(*sheet, 2).addButton->click();
    Ok(*sheet);
    EXPECT_EQ(Item().GetKeywords(), "zoo");

    // Without a picker Add is disabled.
    CItemLinksDlg::pickKeywords = {};
    sheet = Open(2);
    EXPECT_FALSE(Show<CItemLinksDlg>(*sheet, 2).addButton->isEnabled());
    Cancel(*sheet);
}

TEST_F(ItemDetailsSheetTest, OneVisitOverEveryPageIsUndoneAtOnce)
{
    CFixedClockScope clock(COleDateTime(2027, 5, 12, 9, 0, 0));
    Item().SetNote("Remember the pasport");
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    general.typeGroup->button(kItemTask)->click();
    general.percentEdit->clear();
    QTest::keyClicks(general.percentEdit, "40");
    auto& dates = Show<CItemDatesDlg>(*sheet, 1);
    dates.pickers[CItemDatesDlg::kDue]->setDate(QDate(2027, 6, 1));
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    links.typeGroup->button(CItemLinksDlg::kOutline)->click();
    Pick(links.targetCombo, links.targetCombo->findText("Garden"));
    auto& text = Show<CItemTextDlg>(*sheet, 3);
    // Ctrl+End moves the cursor behind the loaded text; without it the typed words would land in
    // front.
    QTest::keyClick(text.edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text.edit, " abroad");
    auto& note = Show<CItemNoteDlg>(*sheet, 4);
    note.edit->setPlainText("Remember the passport");
    Ok(*sheet);

    EXPECT_EQ(Item().GetType(), kItemTask);
    EXPECT_EQ(Item().GetPercentComplete(), 40);
    EXPECT_EQ(Item().GetDueDate(), Day(2027, 6, 1));
    EXPECT_EQ(Item().GetLink(), MakeLink(kLinkOutline, 7));
    EXPECT_EQ(Item().GetText(), "Plan the trip abroad");
    EXPECT_EQ(Item().GetNote(), "Remember the passport");
    // Type, percent, due date, link, text and note changed on five pages, yet the mark rises by
    // one, so the single Undo below has to restore all six.
    ASSERT_EQ(doc.GetUndoMark(), 1);
    EXPECT_EQ(doc.GetUndoDescription(0), kEditItemDetails);
    doc.Undo();
    EXPECT_EQ(Item().GetType(), kItemSimple);
    EXPECT_EQ(Item().GetPercentComplete(), 0);
    EXPECT_TRUE(Item().GetDueDate().IsZero());
    EXPECT_FALSE(Item().HasLink());
    EXPECT_EQ(Item().GetText(), "Plan the trip");
    EXPECT_EQ(Item().GetNote(), "Remember the pasport");
}

TEST_F(ItemDetailsSheetTest, UntouchedValuesThePagesCannotShowAreKept)
{
    // Each prepare sets a value that its page has no entry for or could not read back. Link 77
    // belongs to no registered outline and slot 2 has no name. The custom value is in hundredths,
    // so 2000000000 is 20000000.00, with eight digits before the point, more than ParseCustomValue
    // accepts.
    struct Case {
        const char* what;
        void (*prepare)(COutlineItem&);
        bool (*kept)(const COutlineItem&);
    } cases[] = {
        {"link to an outline no longer listed", [](COutlineItem& item) { item.SetLink(MakeLink(kLinkOutline, 77)); },
         [](const COutlineItem& item) { return item.GetLink() == MakeLink(kLinkOutline, 77); }},
        {"category slot without a name", [](COutlineItem& item) { item.SetCategory(2); },
         [](const COutlineItem& item) { return item.GetCategory() == 2; }},
        {"priority outside the list", [](COutlineItem& item) { item.SetPriority(9); },
         [](const COutlineItem& item) { return item.GetPriority() == 9; }},
        {"custom value of eight digits", [](COutlineItem& item) { item.SetCustom1(2000000000); },
         [](const COutlineItem& item) { return item.GetCustom1() == 2000000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(Item());
        auto sheet = Open();
        // Every page shown, one unrelated change made.
        for (int page = CItemDetailsSheet::kPageCount - 1; page >= 0; --page)
            sheet->SetActivePage(page);
        // This change makes OK really store something, so a page that wrote back what its widgets
        // show would damage the prepared value.
        Show<CItemLinksDlg>(*sheet, 2).contactCombo->setEditText("Ann");
        Ok(*sheet);
        EXPECT_EQ(Item().GetContact(), "Ann");
        EXPECT_TRUE(c.kept(Item()));
        // Back to empty, so that setting Ann is a change again in the next case.
        Item().SetContact("");
    }
}

TEST_F(ItemDetailsSheetTest, CategoryComboOffersNamedSlotsAndFollowsEditedCategories)
{
    DocState::Outline(doc).items.GetCategories().SetName(4, "errands", false);
    Item().SetCategory(3);
    // "Edit Categories..." that deletes the category the user had just chosen.
    int edits = 0;
    // TearDown does not reset this static hook, so the test saves it here and restores it after
    // OK. Use no ASSERT in between: an early return would leave a lambda referring to a dead
    // local.
    const auto oldEdit = CItemDetailsDlg::editCategories;
    CItemDetailsDlg::editCategories = [&](COutlinerDoc& edited, QWidget*) {
        ++edits;
        DocState::Outline(edited).items.GetCategories().SetName(4, "", true);
        return true;
    };
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    QStringList entries;
    for (int i = 0; i < general.categoryCombo->count(); ++i)
        entries << general.categoryCombo->itemText(i);
    // Slot 0 leads, the other named slots follow sorted without case, and the command comes last.
    // The rows stand for slots 0, 4, 3 and 1, so a row number must not be taken for a slot number.
    EXPECT_EQ(entries, QStringList({"Unfiled", "errands", "Home", "Work", "Edit Categories..."}));
    EXPECT_EQ(general.categoryCombo->currentText(), "Home");
    Pick(general.categoryCombo, 1);
    // Choosing the last row runs the hook instead of selecting a category.
    Pick(general.categoryCombo, general.categoryCombo->count() - 1);
    EXPECT_EQ(edits, 1);
    // Slot 4, chosen a moment ago, has lost its name. The combo falls back to slot 0, not to the
    // Home the item was loaded with.
    EXPECT_EQ(general.categoryCombo->currentText(), "Unfiled");
    Ok(*sheet);
    CItemDetailsDlg::editCategories = oldEdit;
    EXPECT_EQ(Item().GetCategory(), 0);
}

TEST_F(ItemDetailsSheetTest, ToDoLinkMeasuresTheNoteAsTheNotePageHoldsIt)
{
    Item().SetNote(std::string(4090, 'n'));
    auto sheet = Open(4);
    auto& note = Show<CItemNoteDlg>(*sheet, 4);
    QTest::keyClick(note.edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(note.edit, "0123456789");
    auto& links = Show<CItemLinksDlg>(*sheet, 2);
    links.typeGroup->button(CItemLinksDlg::kToDo)->click();
    // 4090 loaded and 10 typed characters make 4100, over the limit, while the item still holds
    // 4090. The refusal shows that the length is taken from the Note page.
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{243});
    EXPECT_EQ(links.GetLinkType(), CItemLinksDlg::kNone);
    Ok(*sheet);
    EXPECT_FALSE(Item().HasLink());
    EXPECT_EQ(Item().GetNote().size(), 4100u);

    // The other way round: a To Do link chosen first limits the note.
    Item().SetNote(std::string(4090, 'n'));
    sheet = Open(2);
    Show<CItemLinksDlg>(*sheet, 2).typeGroup->button(CItemLinksDlg::kToDo)->click();
    auto& limited = Show<CItemNoteDlg>(*sheet, 4);
    QTest::keyClick(limited.edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(limited.edit, "0123456789");
    // Only five of the ten digits fit: 4090 + 5 = 4095.
    EXPECT_EQ(limited.GetText().size(), 4095u);
    Ok(*sheet);
    EXPECT_EQ(Item().GetLink(), kPendingTodoLink);
    EXPECT_LE(Item().GetNote().size(), 4095u);
}

TEST_F(ItemDetailsSheetTest, CustomValuesRoundOnTheTypedDigits)
{
    // Halves round away from zero on the decimal digits: 1.005 gives 101 and -0.125 gives -13.
    // Going through a double would fail here, since 1.005 is held as slightly less and would give
    // 100. Empty text and a lone minus read as 0. Eight digits before the point are refused when
    // typed, yet rounding may carry into them, as 9999999.995 does.
    struct Case {
        const char* text;
        bool valid;
        std::int32_t hundredths;
    } cases[] = {
        {"1.005", true, 101},   {"0.125", true, 13},      {"-0.125", true, -13},  {"1.994", true, 199},
        {"2.675", true, 268},   {"-1.004", true, -100},   {"12", true, 1200},     {".5", true, 50},
        {"", true, 0},          {"-", true, 0},           {"9999999.995", true, 1000000000},
        {"12345678", false, 0}, {"1,5", false, 0},        {"1e3", false, 0},      {"--1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -7, so a parser that reports success without writing the value is
        // caught.
        std::int32_t value = -7;
        EXPECT_EQ(ParseCustomValue(c.text, value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.hundredths);
        }
    }
    // The whole part is 0 and carries no sign of its own, so the minus has to be written
    // separately.
    EXPECT_EQ(FormatCustomValue(-5), "-0.05");
    EXPECT_EQ(FormatCustomValue(123456789), "1234567.89");

    // The field is named as the grid's header names the column: by the outline's label, or by its kind
    // when the label is empty.
    DocState::Outline(doc).customLabel = "";
    {
        auto unnamed = Open();
        EXPECT_EQ(Show<CItemDetailsDlg>(*unnamed, 0).customLabel->text(), "Custom:");
    }

    // Through the page: typed text, rounded, stored.
    DocState::Outline(doc).customLabel = "Cost";
    auto sheet = Open();
    auto& general = Show<CItemDetailsDlg>(*sheet, 0);
    EXPECT_EQ(general.customLabel->text(), "Cost:");
    EXPECT_EQ(general.customEdit->text(), "0.00");
    // With the loaded "0.00" selected, the typed text replaces it instead of being added to it.
    general.customEdit->selectAll();
    QTest::keyClicks(general.customEdit, "1.005");
    Ok(*sheet);
    EXPECT_EQ(Item().GetCustom1(), 101);
}

TEST_F(ItemDetailsSheetTest, LongLoadedTextsStayWholeAndOnlyRefuseGrowth)
{
    // Every length is at or over what the page accepts from typing; the text limit is 1000 and a
    // note with a To Do link stops at 4095. Loading must not cut such a text.
    struct Case {
        int page;
        std::uint32_t link;
        std::size_t length;
    } cases[] = {
        {CItemDetailsSheet::kTextPage, kNoLink, 1200},
        {CItemDetailsSheet::kNotePage, MakeLink(kLinkTodo, 3), 5000},
        {CItemDetailsSheet::kNotePage, kNoLink, 40000},
    };
    for (const Case& c : cases) {
        // Packs page and length into one number for the failure message: page 3 with 1200
        // characters gives 301200.
        SCOPED_TRACE(c.page * 100000 + static_cast<int>(c.length));
        const std::string text(c.length, 'x');
        Item().SetLink(c.link);
        if (c.page == CItemDetailsSheet::kTextPage)
            Item().SetText(text);
        else
            Item().SetNote(text);
        auto sheet = Open(c.page);
        // CItemTextPage serves for both the Text and the Note page, so one loop body covers them.
        auto& page = Show<CItemTextPage>(*sheet, c.page);
        EXPECT_EQ(page.GetText(), text);
        QTest::keyClick(page.edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(page.edit, "y");
        EXPECT_EQ(page.GetText(), text);
        // Deleting must work while the text is still too long: 1200 becomes 1199, and OK stores
        // those 1199 without cutting them to the limit.
        QTest::keyClick(page.edit, Qt::Key_Backspace);
        EXPECT_EQ(page.GetText().size(), c.length - 1);
        Ok(*sheet);
        const std::string& stored = c.page == CItemDetailsSheet::kTextPage ? Item().GetText() : Item().GetNote();
        EXPECT_EQ(stored.size(), c.length - 1);
    }
}

TEST_F(ItemDetailsSheetTest, AnOverlongPasteIntoTheTextKeepsWhatFitsAndSaysWhy)
{
    CStatusRecorder status;
    auto sheet = Open(CItemDetailsSheet::kTextPage);
    auto& page = Show<CItemTextDlg>(*sheet, CItemDetailsSheet::kTextPage);
    QTest::keyClick(page.edit, Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString(1200, QLatin1Char('y')));
    QTest::keyClick(page.edit, Qt::Key_V, Qt::ControlModifier);
    // "Plan the trip" has 13 characters, so 987 of the 1200 pasted ones fit below the limit of
    // 1000.
    const std::string kept = "Plan the trip" + std::string(1000 - 13, 'y');
    EXPECT_EQ(page.GetText(), kept);
    // Exactly one message for the whole paste, not one for each character dropped.
    EXPECT_EQ(status.shown, std::vector<std::string>{"Maximum text length reached."});
    Ok(*sheet);
    EXPECT_EQ(Item().GetText(), kept);
}

TEST_F(ItemDetailsSheetTest, HelpOpensTheTopicOfTheActivePage)
{
    std::vector<int> topics;
    CPropertyPage::SetHelpHandler([&](int topic) { topics.push_back(topic); });
    auto sheet = Open();
    // In page order, one entry for each page, because the loop uses the page index here. F1 passes
    // the dialog id as the topic, so the same list checks both.
    const int ids[] = {140, 168, 173, 179, 169};
    for (int page = 0; page < CItemDetailsSheet::kPageCount; ++page) {
        sheet->SetActivePage(page);
        QTest::keyClick(sheet->GetActivePage(), Qt::Key_F1);
        EXPECT_EQ(sheet->GetActivePage()->GetDialogId(), ids[page]);
    }
    EXPECT_EQ(topics, std::vector<int>(std::begin(ids), std::end(ids)));
    Cancel(*sheet);
}

// A page that refuses comes to the front and the sheet stays open: no page stores and no undo step is
// recorded; once it agrees, the visit stores as one step.
TEST_F(ItemDetailsSheetTest, ARefusingPageKeepsTheSheetOpenAndStoresNothing)
{
    CRefusingDetailsSheet sheet(doc);
    sheet.BeginModal();
    ASSERT_NE(sheet.refusing, nullptr);
    const int refusingIndex = sheet.GetPageCount() - 1;
    // Shown once and then left for General, so that OnOK has to bring it back to the front by
    // itself.
    ASSERT_TRUE(sheet.CPropertySheet::SetActivePage(refusingIndex));
    auto& general = Show<CItemDetailsDlg>(sheet, 0);
    Pick(general.priorityCombo, 4);
    QTest::keyClicks(Show<CItemTextDlg>(sheet, 3).edit, "new ");

    // Called directly because the Ok helper would also run EndModal, while this sheet has to stay
    // open for a second try.
    sheet.OnOK();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetActiveIndex(), refusingIndex);
    // The refusing page comes last in the sheet, so these checks fail if the pages before it store
    // before its answer is known.
    EXPECT_EQ(Item().GetPriority(), 0);
    EXPECT_EQ(Item().GetText(), "Plan the trip");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoMark(), 0);

    sheet.refusing->agrees = true;
    // The edits made before the refusal are still in the pages, so the second OK stores them
    // without any retyping.
    Ok(sheet);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(Item().GetPriority(), 4);
    // The cursor was not moved before typing, so "new " stands in front of the loaded text.
    EXPECT_EQ(Item().GetText(), "new Plan the trip");
    ASSERT_EQ(doc.GetUndoMark(), 1);
    EXPECT_EQ(doc.GetUndoDescription(0), kEditItemDetails);
}

}  // namespace
