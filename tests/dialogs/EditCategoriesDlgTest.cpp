// The Categories page with scripted name and icon dialogs and message boxes, the name dialog's limits,
// the icon list's order, and the icon picker.

#include "DialogsTestSupport.h"
#include "AppSettings.h"
#include "CategoryNameDlg.h"
#include "EditCategoriesDlg.h"
#include "IconListBox.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "PalmBitmap.h"
#include "RegistryStore.h"
#include "SelectIconDlg.h"
#include "Services.h"
#include "support/DocTestAccess.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

// Drives the category page, the name dialog and the icon picker without a user, by calling their
// handlers and comparing what they stored. In the page tests the fixture replaces the nested
// dialogs: the queued names answer the name asker, while this prompt answers ok to every message
// and records its number and text. Edits collect in the page's working list and reach the document
// or the defaults through OnOK, so a page dropped without it leaves its source as it was. The
// prompt, asker, picker and icon set are installed outside the page, and TearDown therefore
// removes them after each test.
class CScript : public IPrompt {
public:
    PromptAnswer Ask(unsigned id, const std::string& text, const PromptStyle&) override
    {
        asked.push_back(id);
        texts.push_back(text);
        return PromptAnswer::ok;
    }
    std::vector<unsigned> asked;
    std::vector<std::string> texts;
};

class CategoriesPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets can only be built once the QApplication exists. The first call creates it and
        // later calls return the same one.
        App();
        SetPrompt(&prompt);
        // Slots 0 to 3 are taken, so the first new category is expected in slot 4. The lower-case
        // "home" tests the sort order and "R&D" the handling of the ampersand.
        CCategoryList categories(16);
        categories.SetName(0, "Unfiled", false);
        categories.SetName(1, "Work", false);
        categories.SetName(2, "home", false);
        categories.SetName(3, "R&D", false);
        DocState::Outline(doc).items.SetCategories(categories);
        CEditCategoriesDlg::SetNameAsker([this](QWidget*, std::string& name) {
            // The incoming name is recorded before it is overwritten, so an empty askedWith proves
            // that the name dialog was never reached.
            askedWith.push_back(name);
            if (names.empty()) {
                name = "Typed, then cancelled";  // what the field held when Cancel was pressed
                return false;
            }
            name = names.front();
            names.pop_front();
            return true;
        });
    }
    void TearDown() override
    {
        // The prompt and the name asker refer to members of this fixture, so they are detached
        // while those members are still alive.
        SetPrompt(nullptr);
        SetDialogIconDb(nullptr);
        CEditCategoriesDlg::SetNameAsker({});
        CEditCategoriesDlg::SetIconPicker({});
    }

    std::vector<std::string> Listed(const CEditCategoriesDlg& page) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < page.list->count(); ++row)
            texts.push_back(page.list->GetText(row));
        return texts;
    }

    // Members are built in this order and destroyed in reverse, so the store outlives the scope
    // that refers to it, and the scope covers the whole life of the document.
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CScript prompt;
    COutlinerDoc doc;
    // Answers for the name asker, used from the front; an empty queue means Cancel.
    std::deque<std::string> names;
    std::vector<std::string> askedWith;
};

// Comparing by bytes would put "home" last, since lower-case letters follow upper-case ones. The
// row shows "R&&D" for the stored "R&D", while the delete question must show the single ampersand.
TEST_F(CategoriesPage, ListsSortedWithoutCaseAndUnfiledCannotBeChanged)
{
    CEditCategoriesDlg page(&doc, nullptr);
    page.EnsureCreated();
    EXPECT_EQ(Listed(page), (std::vector<std::string>{"home", "R&&D", "Unfiled", "Work"}));
    page.SelectSlot(0);
    EXPECT_FALSE(page.deleteButton->isEnabled());
    EXPECT_FALSE(page.renameButton->isEnabled());
    // Calling the handlers directly bypasses the disabled buttons, which shows that the handlers
    // themselves refuse slot 0.
    page.OnDelete();
    page.OnRename();
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(askedWith.empty());
    page.SelectSlot(3);
    EXPECT_TRUE(page.deleteButton->isEnabled());
    page.OnDelete();
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0], "Are you sure you want to delete the 'R&D' category?");
    EXPECT_EQ(page.GetWorkingList().GetName(3), "");
}

// Each case starts with a new page on the unchanged document, so slot 4 is the first free one
// every time. Steps within a case share the page, which lets "Again" land in slot 2 after the
// delete.
TEST_F(CategoriesPage, NewRenameAndDeleteSequences)
{
    struct Step {
        const char* action;  // "new", "rename <slot>", "delete <slot>"
        const char* typed;   // what the name dialog returns (null: Cancel)
        unsigned message;    // the message shown, 0 none
        int slot;            // the slot that must then hold typed (-1: no name is stored)
    };
    const std::vector<std::vector<Step>> cases = {
        {{"new", "Travel", 0, 4}},
        {{"new", "work", 0, 4}},                        // differs only in case: allowed
        {{"new", "Work", 162, -1}},                     // exact duplicate refused
        {{"new", nullptr, 0, -1}},                      // Cancel
        {{"new", "   ", 0, -1}},                        // blank refused
        {{"rename 1", "Work", 0, 1}},                   // its own name is accepted
        {{"rename 1", "home", 162, -1}},
        {{"rename 1", nullptr, 0, -1}},                 // Cancel
        {{"rename 1", "", 0, -1}},                      // never emptied by a rename
        {{"delete 2", nullptr, 0, -1}, {"new", "Again", 0, 2}},  // the emptied slot is reused first
    };
    // Every slot's name, the slots not made yet as empty names.
    const auto stored = [](const CCategoryList& list) {
        // Padding up to the maximum count keeps every snapshot the same length, so expected can be
        // indexed at a slot that the step is only about to create.
        std::vector<std::string> all;
        for (int slot = 0; slot < static_cast<int>(list.GetMaxCount()); ++slot)
            all.push_back(slot < list.GetCount() ? list.GetName(slot) : std::string());
        return all;
    };
    for (const auto& steps : cases) {
        CEditCategoriesDlg page(&doc, nullptr);
        page.EnsureCreated();
        prompt.asked.clear();
        for (const Step& step : steps) {
            const std::string action = step.action;
            SCOPED_TRACE(action + " " + (step.typed ? step.typed : "(cancel)"));
            // Every slot keeps its name but the one the step names.
            std::vector<std::string> expected = stored(page.GetWorkingList());
            names.clear();
            if (step.typed != nullptr)
                names.push_back(step.typed);
            if (action == "new") {
                page.OnNew();
            } else {
                // For "rename 1" the space is at position 6, so the text from position 7, "1",
                // gives slot 1.
                const int slot = std::stoi(action.substr(action.find(' ') + 1));
                page.SelectSlot(slot);
                if (action.rfind("rename", 0) == 0) {
                    page.OnRename();
                } else {
                    page.OnDelete();
                    expected[static_cast<std::size_t>(slot)].clear();
                }
            }
            // The table gives delete steps message 0, yet a delete always asks question 160 first,
            // so that number is filled in here.
            const std::vector<unsigned> expectedMessages = step.message != 0 ? std::vector<unsigned>{step.message}
                                                           : action.rfind("delete", 0) == 0 ? std::vector<unsigned>{160}
                                                                                            : std::vector<unsigned>{};
            EXPECT_EQ(prompt.asked, expectedMessages);
            prompt.asked.clear();
            // With slot -1 the snapshot stays as prepared, so a refused or cancelled step must
            // leave the whole list unchanged.
            if (step.slot >= 0)
                expected[static_cast<std::size_t>(step.slot)] = step.typed;
            EXPECT_EQ(stored(page.GetWorkingList()), expected);
        }
    }
}

// The loop fills slots 4 to 15, twelve names; with slots 1 to 3 that makes fifteen beside
// "Unfiled" in slot 0.
TEST_F(CategoriesPage, FifteenUserCategoriesAreTheLimit)
{
    CEditCategoriesDlg page(&doc, nullptr);
    page.EnsureCreated();
    for (int i = 4; i < 16; ++i) {
        names = {"C" + std::to_string(i)};
        page.OnNew();
    }
    EXPECT_TRUE(prompt.asked.empty());
    names = {"One more"};
    page.OnNew();
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{161});
    EXPECT_EQ(names.size(), 1u);  // the name dialog never opened
    page.SelectSlot(7);
    page.OnDelete();
    // The name still queued from the refused attempt is used now, and it must go to slot 7, the
    // only one free.
    page.OnNew();
    EXPECT_EQ(page.GetWorkingList().GetName(7), "One more");
}

// Confirming without an edit must neither mark the document modified nor add an undo step. The
// second OnOK after an edit finds nothing new to hand over, so the undo mark stays at 1.
TEST_F(CategoriesPage, OkHandsTheListBackOnceAndOnlyWhenChanged)
{
    {
        CEditCategoriesDlg page(&doc, nullptr);
        page.EnsureCreated();
        page.OnOK();
    }
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoMark(), 0);

    CEditCategoriesDlg page(&doc, nullptr);
    page.EnsureCreated();
    names = {"Travel"};
    page.OnNew();
    EXPECT_TRUE(page.IsModified());
    page.OnOK();
    page.OnOK();
    EXPECT_EQ(doc.GetOutline().GetCategoryName(4), "Travel");
    EXPECT_EQ(doc.GetUndoMark(), 1);
}

// With a null document the page works on the defaults it is given. Only slot 0 is named, so the
// new category goes to slot 1.
TEST_F(CategoriesPage, DefaultsModeEditsAndSavesTheDefaults)
{
    COutlineDefaults defaults;
    defaults.categories.SetName(0, "Unfiled", false);
    CEditCategoriesDlg page(nullptr, &defaults);
    page.EnsureCreated();
    const int slot = defaults.categories.FindFreeSlot();
    ASSERT_EQ(slot, 1);
    names = {"Travel"};
    page.OnNew();
    page.OnOK();
    EXPECT_EQ(defaults.categories.GetName(slot), "Travel");
    // Loading into a second object shows that OnOK also saved the defaults, beyond changing the
    // object in memory.
    COutlineDefaults reloaded;
    reloaded.LoadDefaults();
    EXPECT_EQ(reloaded.categories.GetName(slot), "Travel");
}

// Without an icon set the page shows message 325 and must not run the picker. Once a set is
// installed, the same call stores the picked icon.
TEST_F(CategoriesPage, IconNeedsAnIconSetAndTheChosenIconIsKept)
{
    CEditCategoriesDlg page(&doc, nullptr);
    page.EnsureCreated();
    int pickerRuns = 0;
    CEditCategoriesDlg::SetIconPicker([&](QWidget*, int& id) {
        ++pickerRuns;
        id = 7;
        return true;
    });
    page.SelectSlot(1);
    page.OnIcon();
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{325});
    EXPECT_EQ(pickerRuns, 0);

    CIconDb icons;
    LoadIcons(icons, {5, 7}, (std::filesystem::path(::testing::TempDir()) / "tarvik-dialog-icons.prc").string());
    SetDialogIconDb(&icons);
    prompt.asked.clear();
    page.OnIcon();
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(page.GetWorkingList().GetIcon(1), 7);
    EXPECT_TRUE(page.GetWorkingList().IsIconModified(1));
    // The slot must still be selected after the change, because the next check reads the icon from
    // the current row.
    EXPECT_EQ(page.GetSelectedSlot(), 1);
    EXPECT_EQ(page.list->GetIconId(page.list->currentRow()), 7);
    page.grab();  // draws the rows with their icons
}

TEST(CategoryNameDlg, RefusesBlankNamesAndCutsAtFifteenBytesOnACharacterBoundary)
{
    App();
    CCategoryNameDlg dialog(nullptr, "Work");
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    dialog.GetEdit()->setText("  ");
    EXPECT_FALSE(ok->isEnabled());
    // Calling accept directly bypasses the disabled button; the dialog must still refuse and keep
    // the name it was opened with.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.name, "Work");

    dialog.GetEdit()->clear();
    QTest::keyClicks(dialog.GetEdit(), "abcdefghijklmnopq");
    EXPECT_EQ(dialog.GetEdit()->text(), "abcdefghijklmno");
    // Each of these nine characters takes two bytes, 18 in all. A cut at 15 would split the
    // eighth, so seven remain, 14 bytes.
    dialog.GetEdit()->setText(QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(dialog.GetEdit()->text().toUtf8().size(), 14);  // seven whole characters
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name.size(), 14u);
}

TEST(SelectIconDlg, ListsTheIconsClearsAndReopensWithinTheScreen)
{
    App();
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CIconDb icons;
    LoadIcons(icons, {5, 7, 9}, (std::filesystem::path(::testing::TempDir()) / "tarvik-dialog-icons.prc").string());
    {
        CSelectIconDlg dialog(nullptr, &icons);
        dialog.iconId = 7;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.GetList()->count(), 3);
        // Icon 7 is the second of 5, 7 and 9, so row 1 must be current; moving to row 2 then makes
        // accept return 9.
        EXPECT_EQ(dialog.GetList()->currentRow(), 1);
        dialog.GetList()->setCurrentRow(2);
        dialog.resize(420, 310);
        dialog.accept();
        EXPECT_EQ(dialog.iconId, 9);
    }
    {
        CSelectIconDlg dialog(nullptr, &icons);
        dialog.iconId = 9;
        dialog.OnInitDialog();
        // The size set on the first dialog must come back in the second, so accept has to save it.
        EXPECT_EQ(dialog.size(), QSize(420, 310));
        // Clearing closes the dialog as accepted with -1, which lets the caller tell "no icon"
        // from a cancel.
        dialog.OnClearIcon();
        EXPECT_EQ(dialog.iconId, -1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A stored size may exceed the present screen, so it has to be limited when the dialog opens.
    GetAppSettings().SetSelectIconSize(100000, 90000);
    CSelectIconDlg dialog(nullptr, &icons);
    dialog.OnInitDialog();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(dialog.width(), screen.width());
    EXPECT_LE(dialog.height(), screen.height());
}

}  // namespace
