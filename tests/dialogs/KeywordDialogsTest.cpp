// The keyword picker, the keyword entry dialog and the keyword categories dialog against a user
// configuration in a temporary folder, with the nested dialogs and message boxes scripted.

#include "DialogsTestSupport.h"
#include "CategoryNameDlg.h"
#include "FilterSheet.h"
#include "IconListBox.h"
#include "KeywordCategoriesDlg.h"
#include "ModalRunner.h"
#include "NewKeywordDlg.h"
#include "Outline.h"
#include "PalmBitmap.h"
#include "PickKeywordsDlg.h"
#include "SelectIconDlg.h"
#include "Services.h"
#include "TarvikUserConfig.h"
#include "UpdateHints.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

// Scripted message box: a question is answered at once with the current answer, which holds until
// a test changes it. asked and texts grow in step, so texts[0] is the wording of the message whose
// number is asked[0].
class CKeywordsPrompt : public IPrompt {
public:
    PromptAnswer Ask(unsigned id, const std::string& text, const PromptStyle&) override
    {
        asked.push_back(id);
        texts.push_back(text);
        return answer;
    }
    PromptAnswer answer = PromptAnswer::ok;
    std::vector<unsigned> asked;
    std::vector<std::string> texts;
};

class CKeywordsApp : public IOutlinerApp {
public:
    CTarvikUserConfig config;
    std::vector<std::uint32_t> hints;
    CTarvikUserConfig* GetUserConfig() override { return &config; }
    void UpdateAllDocuments(std::uint32_t hint) override { hints.push_back(hint); }
};

// Puts a scripted prompt, application and modal runner in place of the real services, over a small
// keyword database. A dialog opened by the code under test goes through the runner, which takes
// the next function from scripts, so no test waits for input.
class KeywordDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // configuration path in a folder that was not created.
        ASSERT_TRUE(home.isValid());
        SetPrompt(&prompt);
        SetOutlinerApp(&app);
        // The path is set but no file is there yet, so a file found later proves that a dialog
        // wrote the configuration.
        app.config.SetFilePath(ConfigPath());
        // Slot 2 is left without a name on purpose: it is the first free slot for a new category
        // and an example of one that cannot be chosen. Slot numbers and sorted names also
        // disagree, so mixing up a slot with a combo position shows.
        CCategoryList categories(16);
        categories.SetName(0, "Unfiled", false);
        categories.SetName(1, "Work", false);
        categories.SetName(3, "Home", false);
        categories.SetName(4, "R&D", false);
        db().SetCategories(categories);
        // Two records share the name "call" and differ in category, so a test can tell whether a
        // dialog works on records or on names. The last record has a category that matches no
        // slot.
        db().InsertSorted(CKeywordRec("call", 1, -1));
        db().InsertSorted(CKeywordRec("call", 3, 7));
        db().InsertSorted(CKeywordRec("garden", 3, -1));
        db().InsertSorted(CKeywordRec("idea", 0, -1));
        db().InsertSorted(CKeywordRec("lab & co", 4, -1));
        db().InsertSorted(CKeywordRec("orphan", 0xFFFF, -1));
        // With no script left the dialog counts as cancelled. Tests use this to play Cancel by
        // queuing nothing.
        SetModalRunner([this](QDialog& dialog) {
            if (scripts.empty())
                return static_cast<int>(QDialog::Rejected);
            // The script is taken off the queue before it runs, because it may queue and open a
            // further dialog itself. Removing it afterwards would drop the wrong entry.
            auto script = std::move(scripts.front());
            scripts.pop_front();
            return script(dialog);
        });
    }
    void TearDown() override
    {
        // The services point at members of this fixture, which GoogleTest destroys after the test,
        // so they are taken back here. The icon set is a local of the test body and is already
        // gone by now, so its pointer must not stay registered either.
        SetModalRunner({});
        SetPrompt(nullptr);
        SetOutlinerApp(nullptr);
        SetDialogIconDb(nullptr);
    }

    CKeywordDb& db() { return app.config.keywords; }
    std::string ConfigPath() const { return home.filePath("Tarvik config for Tester.dat").toStdString(); }
    bool ConfigWritten() const { return std::filesystem::exists(ConfigPath()); }

    // Gives the stored row texts in list order. These are the texts before drawing, so an
    // ampersand still appears doubled.
    static Names Rows(const CPickKeywordsDlg& dialog)
    {
        Names rows;
        for (int row = 0; row < dialog.list->count(); ++row)
            rows.push_back(dialog.list->GetText(row));
        return rows;
    }
    // The record index of the first record with that name and category.
    int Record(const std::string& name, int category)
    {
        // The icon in the search record plays no part: "call" in slot 3 is found although it is
        // stored with icon 7. The result is -1 without a match. It is a position in a sorted list,
        // so ask again after records were added or removed.
        return db().FindRecord(CKeywordRec(name, static_cast<std::uint16_t>(category), -1));
    }
    // Scripts the next nested keyword dialog: it sees the presets, then the fields are set and OK pressed.
    void AnswerKeyword(std::function<void(CNewKeywordDlg&)> fill, bool ok = true)
    {
        // The runner only returns a code and does not press anything, so fill has to call OnOK
        // itself for the entry dialog to take over its fields. ok merely selects the code that the
        // picker sees.
        scripts.push_back([fill, ok](QDialog& dialog) {
            // Casting to a reference throws if another kind of dialog was opened, so a script
            // cannot silently act on the wrong one.
            auto& entry = dynamic_cast<CNewKeywordDlg&>(dialog);
            fill(entry);
            return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    QTemporaryDir home;
    CKeywordsPrompt prompt;
    CKeywordsApp app;
    std::deque<std::function<int(QDialog&)>> scripts;
};

TEST_F(KeywordDialogs, RowsShowNameAndCategoryUnderAllAndBareNamesOfTheChosenCategory)
{
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.categoryCombo->itemText(0).toStdString(), "All");
    Names entries;
    for (int i = 0; i < dialog.categoryCombo->count(); ++i)
        entries.push_back(dialog.categoryCombo->itemText(i).toStdString());
    // "All" comes first, then the named slots sorted by name. "Home" is therefore entry 1 while
    // its slot is 3, and slot 2 has no entry.
    EXPECT_EQ(entries, (Names{"All", "Home", "R&D", "Unfiled", "Work"}));
    // Database order; "&" doubled for the list's drawing, so it shows once; an unknown slot reads as slot 0.
    EXPECT_EQ(Rows(dialog), (Names{"call : Work", "call : Home", "garden : Home", "idea", "lab && co : R&&D",
                                   "orphan : Unfiled"}));

    struct Case {
        int slot;
        Names rows;
    };
    // Choosing slot 0 gives "idea" alone: "orphan" reads as Unfiled under "All" but is not listed
    // there. Slot -1 stands last so that the loop ends on "All", whose six rows are counted after
    // it.
    for (const Case& c : {Case{3, {"call", "garden"}}, Case{0, {"idea"}}, Case{4, {"lab && co"}}, Case{-1, {}}}) {
        ASSERT_TRUE(dialog.ChooseCategory(c.slot)) << c.slot;
        if (c.slot != -1) {
            EXPECT_EQ(Rows(dialog), c.rows) << c.slot;
        }
    }
    EXPECT_EQ(Rows(dialog).size(), 6u);
    EXPECT_FALSE(dialog.ChooseCategory(2));
}

// Three records are selected but two names come out, because "call" is selected in both Work and
// Home and the picked names form a set.
TEST_F(KeywordDialogs, OkPicksEachSelectedNameOnceWithTheReplaceOption)
{
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    // The dialog is never shown, so isVisible would be false for each of its controls. isVisibleTo
    // tells whether the button would appear together with the dialog.
    EXPECT_TRUE(dialog.cancelButton->isVisibleTo(&dialog));
    dialog.SelectRecords({Record("call", 1), Record("call", 3), Record("idea", 0)});
    dialog.replaceBox->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Names(dialog.picked.begin(), dialog.picked.end()), (Names{"call", "idea"}));
    EXPECT_TRUE(dialog.replace);
    // Nothing changed: the configuration is not written.
    EXPECT_FALSE(ConfigWritten());
    EXPECT_TRUE(prompt.asked.empty());
}

// As a list editor the dialog offers neither Cancel nor the replace option. OK without a selection
// is no error: it closes the dialog with an empty set.
TEST_F(KeywordDialogs, ListEditorHasOnlyOkAndGivesAnEmptySetWithoutSelection)
{
    CPickKeywordsDlg dialog(db());
    dialog.caption = QString::fromStdString("Edit Keywords");
    dialog.listEditor = true;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), "Edit Keywords");
    EXPECT_FALSE(dialog.cancelButton->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.replaceBox->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.okButton->isVisibleTo(&dialog));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.picked.empty());
    EXPECT_FALSE(dialog.replace);
}

// A keyword made from the picker goes into the database and the file at once, so cancelling the
// picker afterwards does not take it back. Under "All" (-1) the entry dialog starts with slot 0.
TEST_F(KeywordDialogs, NewKeywordStartsInTheShownCategorySlotAndIsWrittenEvenOnCancel)
{
    struct Case {
        int shownSlot;        // the picker's category entry (-1 "All")
        int expectedPreset;   // the slot the entry dialog starts with
    };
    // "Home" is slot 3 but the second entry: the preset is the slot, never the position.
    for (const Case& c : {Case{-1, 0}, Case{3, 3}, Case{4, 4}}) {
        CPickKeywordsDlg dialog(db());
        dialog.OnInitDialog();
        ASSERT_TRUE(dialog.ChooseCategory(c.shownSlot));
        // -2 is neither a slot nor the "All" value, so the check below fails if the entry dialog
        // was not opened.
        int preset = -2;
        std::string selectedEntry;
        AnswerKeyword([&](CNewKeywordDlg& entry) {
            preset = entry.category;
            selectedEntry = entry.categoryCombo->currentText().toStdString();
            // The slot becomes part of the name, giving "new -1", "new 3" and "new 4", so no round
            // runs into a duplicate from an earlier one.
            entry.textEdit->setText("new " + QString::number(c.shownSlot));
            entry.OnOK();
        });
        dialog.OnNewKeyword();
        EXPECT_EQ(preset, c.expectedPreset);
        EXPECT_EQ(selectedEntry, db().GetCategories().GetName(c.expectedPreset));
        // Finding the record under the expected slot shows that the preset was also stored, not
        // just displayed.
        const int added = Record("new " + std::to_string(c.shownSlot), c.expectedPreset);
        ASSERT_NE(added, -1) << c.shownSlot;
        // The picker still shows the same category, with the new keyword selected.
        EXPECT_EQ(dialog.categoryCombo->itemData(dialog.categoryCombo->currentIndex()).toInt(), c.shownSlot);
        EXPECT_EQ(dialog.SelectedRecords(), std::vector<int>{added});
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    ASSERT_TRUE(ConfigWritten());
    // A second configuration is read from disk, so the check covers what was written and not what
    // the first one holds in memory.
    CTarvikUserConfig reread;
    ASSERT_TRUE(reread.LoadFile(ConfigPath()));
    EXPECT_NE(reread.keywords.FindRecord(CKeywordRec("new 3", 3, -1)), -1);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(KeywordDialogs, AnExactDuplicateIsNotInsertedAndACancelledEntryAddsNothing)
{
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    const int count = db().GetKeywordCount();
    // Both scripts are queued before either dialog opens and are used up in that order: the first
    // OnNewKeyword meets the duplicate "garden" in Home, the second the cancelled entry.
    AnswerKeyword([](CNewKeywordDlg& entry) {
        entry.textEdit->setText("garden");
        // findData turns the slot into the position of its entry, since the combo takes positions.
        entry.categoryCombo->setCurrentIndex(entry.categoryCombo->findData(3));
        entry.OnOK();
    });
    AnswerKeyword([](CNewKeywordDlg& entry) { entry.textEdit->setText("typed, then cancelled"); }, false);
    dialog.OnNewKeyword();
    dialog.OnNewKeyword();
    EXPECT_EQ(db().GetKeywordCount(), count);
    // The same name in another category is a record of its own.
    AnswerKeyword([](CNewKeywordDlg& entry) {
        entry.textEdit->setText("garden");
        entry.categoryCombo->setCurrentIndex(entry.categoryCombo->findData(1));
        entry.OnOK();
    });
    dialog.OnNewKeyword();
    EXPECT_EQ(db().GetKeywordCount(), count + 1);
}

TEST_F(KeywordDialogs, EditingTheIconBroadcastsToEveryOutlineAndEditingTheNameDoesNot)
{
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    struct Case {
        const char* edited;   // the record of category Home edited
        const char* newName;
        int newIcon;
        bool broadcast;
    };
    // The rounds build on each other. "call" in Home goes from icon 7 to 9 and is broadcast; its
    // renaming to "ring" keeps icon 9 and is not; "ring" then loses its icon, 9 to -1, and is
    // broadcast again.
    for (const Case& c : {Case{"call", "call", 9, true}, Case{"call", "ring", 9, false}, Case{"ring", "ring", -1, true}}) {
        // Hints of the round before are dropped, so the comparison below covers this edit alone.
        app.hints.clear();
        dialog.SelectRecords({Record(c.edited, 3)});
        std::string caption;
        AnswerKeyword([&](CNewKeywordDlg& entry) {
            caption = entry.windowTitle().toStdString();
            entry.textEdit->setText(c.newName);
            entry.iconId = c.newIcon;
            entry.OnOK();
        });
        dialog.OnEditKeyword();
        EXPECT_EQ(caption, "Edit Keyword");
        const int index = Record(c.newName, 3);
        ASSERT_NE(index, -1) << c.newName;
        EXPECT_EQ(db().GetKeyword(index).icon, c.newIcon);
        EXPECT_EQ(app.hints, c.broadcast ? std::vector<std::uint32_t>{UpdateHint::keywordDbChanged}
                                         : std::vector<std::uint32_t>{})
            << c.newName << " " << c.newIcon;
    }
    // Without a selection nothing opens.
    dialog.list->clearSelection();
    dialog.OnEditKeyword();
    EXPECT_EQ(scripts.size(), 0u);
}

TEST_F(KeywordDialogs, DeletingAsksOnceAndRemovesEverySelectedRecordOnYesOnly)
{
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    const int count = db().GetKeywordCount();
    dialog.SelectRecords({Record("call", 1), Record("idea", 0)});
    prompt.answer = PromptAnswer::no;
    dialog.OnDeleteKeywords();
    EXPECT_EQ(db().GetKeywordCount(), count);
    prompt.answer = PromptAnswer::yes;
    // The selection is made again so that the second attempt does not depend on what the refused
    // one left selected.
    dialog.SelectRecords({Record("call", 1), Record("idea", 0)});
    dialog.OnDeleteKeywords();
    // One question per deletion, however many records are selected: two attempts with two records
    // each give two messages.
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{323, 323}));
    EXPECT_EQ(db().GetKeywordCount(), count - 2);
    // Records are deleted by name and category together, so "call" goes from Work and stays in
    // Home.
    EXPECT_EQ(Record("call", 1), -1);
    EXPECT_NE(Record("call", 3), -1);
    EXPECT_EQ(Rows(dialog).size(), static_cast<std::size_t>(count - 2));
}

TEST_F(KeywordDialogs, AFailedWriteOfTheConfigurationIsReported)
{
    // A folder that cannot be made: its parent is a file.
    const std::string blocker = home.filePath("not-a-folder").toStdString();
    // The temporary stream is closed at the end of this statement, so the file exists before a
    // path below it is used.
    std::ofstream(blocker) << "x";
    app.config.SetFilePath(blocker + "/sub/config.dat");
    CPickKeywordsDlg dialog(db());
    dialog.OnInitDialog();
    dialog.SelectRecords({Record("idea", 0)});
    prompt.answer = PromptAnswer::yes;
    dialog.OnDeleteKeywords();
    // The deletion asked for confirmation. Those messages are dropped here so that what remains
    // comes from OnOK.
    prompt.asked.clear();
    prompt.texts.clear();
    // The deletion left something to write, so closing the dialog tries to write the
    // configuration. A failure is reported with the path of the file, yet the dialog still closes
    // as accepted.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.asked, std::vector<unsigned>{5330});
    EXPECT_NE(prompt.texts[0].find(blocker + "/sub/config.dat"), std::string::npos) << prompt.texts[0];
}

TEST_F(KeywordDialogs, EntryRefusesNamesThatCannotBeStoredInAKeywordList)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    // The vertical bar is refused because it separates the names in a stored keyword list. Blank
    // names are refused too, but spaces around a name are kept as typed. A hex escape swallows any
    // hex digits after it, so text following one has to start with another character, as "line"
    // and "graph" do.
    const Case cases[] = {{"", false},         {"   ", false},      {"a|b", false},     {"two\nlines", false},
                          {"tab\there", false}, {"bell\x07", false}, {"del\x7f", false}, {"R&D", true},
                          {" spaced ", true},   {"caf\xc3\xa9", true},   {"next\xc2\x85line", false},
                          {"para\xe2\x80\xa9graph", false}, {"\xc2\xa0nbsp", true}};
    for (const Case& c : cases) {
        prompt.asked.clear();
        CNewKeywordDlg entry(db());
        entry.OnInitDialog();
        // The typed texts are UTF-8, so they are converted as such; the accepted name must come
        // back as the same bytes.
        entry.textEdit->setText(QString::fromUtf8(c.typed));
        entry.OnOK();
        EXPECT_EQ(entry.result() == QDialog::Accepted, c.accepted) << c.typed;
        EXPECT_EQ(prompt.asked, c.accepted ? std::vector<unsigned>{} : std::vector<unsigned>{5331}) << c.typed;
        // A refused name is not taken over: text stays empty as it was before OK.
        EXPECT_EQ(entry.text, c.accepted ? std::string(c.typed) : std::string()) << c.typed;
    }
}

TEST_F(KeywordDialogs, EntryCategoryIsTheSelectedSlotOrNoneWithoutASelection)
{
    struct Case {
        int preset;
        int chosenSlot;  // -2: leave the combo as it opened; -1: clear its selection
        int expected;
    };
    // 2 is a slot without a name and 0xFFFF an unknown category: nothing is selected for them.
    for (const Case& c : {Case{3, -2, 3}, Case{4, 1, 1}, Case{2, -2, 0}, Case{0xFFFF, -2, 0}, Case{3, -1, 0}}) {
        CNewKeywordDlg entry(db());
        // An empty name would be refused by OnOK, so some text is needed for the category to be
        // taken over.
        entry.text = "x";
        entry.category = c.preset;
        entry.OnInitDialog();
        // An index of -1 leaves a combo box without a current entry. The preset 3 must then give
        // way to 0 instead of surviving unseen.
        if (c.chosenSlot == -1)
            entry.categoryCombo->setCurrentIndex(-1);
        else if (c.chosenSlot >= 0)
            entry.categoryCombo->setCurrentIndex(entry.categoryCombo->findData(c.chosenSlot));
        entry.OnOK();
        EXPECT_EQ(entry.category, c.expected) << c.preset << " " << c.chosenSlot;
    }
}

// First without an icon set, where a message replaces the picker and icon 5 is kept, then with
// one, where the picker opens on icon 5 and its choice of 12 is taken over.
TEST_F(KeywordDialogs, EntryIconNeedsAnIconSetAndTakesThePickersChoice)
{
    CNewKeywordDlg entry(db());
    entry.iconId = 5;
    entry.OnInitDialog();
    entry.OnChangeIcon();
    EXPECT_EQ(prompt.asked, std::vector<unsigned>{325});
    EXPECT_EQ(entry.iconId, 5);

    CIconDb icons;
    LoadIcons(icons, {5, 12}, home.path().toStdString() + "/icons.prc");
    SetDialogIconDb(&icons);
    int offered = -2;
    scripts.push_back([&offered](QDialog& dialog) {
        auto& picker = dynamic_cast<CSelectIconDlg&>(dialog);
        offered = picker.iconId;
        picker.iconId = 12;
        return static_cast<int>(QDialog::Accepted);
    });
    entry.OnChangeIcon();
    EXPECT_EQ(offered, 5);
    EXPECT_EQ(entry.iconId, 12);
    // A cancelled picker keeps the icon.
    entry.OnChangeIcon();
    // The one script was used up by the first picker, so the runner cancels this second one.
    EXPECT_EQ(entry.iconId, 12);
}

TEST_F(KeywordDialogs, EntryEditsCategoriesAndKeepsItsChoice)
{
    CNewKeywordDlg entry(db());
    entry.category = 3;
    entry.OnInitDialog();
    // Two levels of nesting: this script drives the categories dialog, and that dialog opens the
    // name dialog.
    scripts.push_back([this](QDialog& dialog) {
        auto& categories = dynamic_cast<CKeywordCategoriesDlg&>(dialog);
        // Put at the front so that the name dialog opened by OnNew gets this script, whatever else
        // is waiting.
        scripts.push_front([](QDialog& name) {
            dynamic_cast<CCategoryNameDlg&>(name).name = "Errands";
            return static_cast<int>(QDialog::Accepted);
        });
        categories.OnNew();
        categories.OnOK();
        return categories.result();
    });
    entry.OnEditCategories();
    EXPECT_EQ(db().GetCategories().GetName(2), "Errands");
    EXPECT_NE(entry.categoryCombo->findData(2), -1);
    // Refilling the combo after the categories changed has to restore the choice by slot, here 3.
    EXPECT_EQ(entry.categoryCombo->currentData().toInt(), 3);
}

TEST_F(KeywordDialogs, CategoriesNewRenameDeleteWithTheirMessages)
{
    struct Step {
        const char* action;  // "new", "rename", "delete"
        int slot;            // the row selected first (rename, delete)
        const char* typed;   // the name dialog's answer; null: Cancel
        unsigned message;    // the message shown, 0 none
        int slotNamed;       // the slot whose name is checked afterwards, -1 none
        const char* name;    // its expected name
    };
    // The steps run in order on one working list, so each starts from the result of those before.
    // Names are compared with their case: "Work" clashes with slot 1 while "work" does not. The
    // deletion shows message 160 and goes ahead because the prompt answers ok.
    const Step steps[] = {
        {"rename", 3, "Home", 0, 3, "Home"},           // its own name: accepted
        {"rename", 3, "Work", 162, 3, "Home"},         // another slot's name: refused
        {"rename", 3, "work", 0, 3, "work"},           // another case is another name
        {"new", -1, "Work", 162, 2, ""},
        {"new", -1, "Errands", 0, 2, "Errands"},       // the first free slot after 0
        {"new", -1, nullptr, 0, 2, "Errands"},
        {"delete", 4, nullptr, 160, 4, ""},
    };
    CKeywordCategoriesDlg dialog(db());
    dialog.OnInitDialog();
    const std::uint32_t generation = db().GetGeneration();
    for (const Step& step : steps) {
        prompt.asked.clear();
        // Without a typed name nothing is queued, so a name dialog opened by the step is cancelled
        // by the runner.
        if (step.typed != nullptr) {
            const std::string typed = step.typed;
            scripts.push_back([typed](QDialog& name) {
                dynamic_cast<CCategoryNameDlg&>(name).name = typed;
                return static_cast<int>(QDialog::Accepted);
            });
        }
        const std::string action = step.action;
        if (step.slot >= 0)
            dialog.SelectSlot(step.slot);
        if (action == "new")
            dialog.OnNew();
        else if (action == "rename")
            dialog.OnRename();
        else
            dialog.OnDelete();
        // Drops an answer that the step did not use, which would otherwise reach the name dialog
        // of a later step.
        scripts.clear();
        EXPECT_EQ(prompt.asked, step.message ? std::vector<unsigned>{step.message} : std::vector<unsigned>{})
            << action << " " << (step.typed ? step.typed : "-");
        EXPECT_EQ(dialog.GetWorkingList().GetName(step.slotNamed), step.name) << action;
    }
    // Slot 0 is never listed; nothing reaches the database before OK.
    for (int row = 0; row < dialog.list->count(); ++row)
        EXPECT_NE(dialog.list->item(row)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(db().GetGeneration(), generation);
    EXPECT_EQ(db().GetCategories().GetName(4), "R&D");
    // OK hands the whole working list to the database in one go: slot 4 loses its name and slot 2
    // gains one.
    dialog.OnOK();
    EXPECT_EQ(db().GetCategories().GetName(4), "");
    EXPECT_EQ(db().GetCategories().GetName(2), "Errands");
    // The keywords of the deleted category keep their slot.
    EXPECT_NE(Record("lab & co", 4), -1);
}

TEST_F(KeywordDialogs, CategoriesRefuseASixteenthAndChangeNothingUnlessChanged)
{
    // All 16 slots get a name. Slot 0 is not listed, so the dialog shows 15 rows and has no room
    // for another category.
    CCategoryList full(16);
    for (int slot = 0; slot < 16; ++slot)
        full.SetName(slot, "C" + std::to_string(slot), false);
    db().SetCategories(full);
    const std::uint32_t generation = db().GetGeneration();
    {
        CKeywordCategoriesDlg dialog(db());
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.list->count(), 15);
        dialog.OnNew();
        EXPECT_EQ(prompt.asked, std::vector<unsigned>{161});
        // OK after a refused addition leaves the generation as it was, so an unchanged list is not
        // stored again.
        dialog.OnOK();
        EXPECT_EQ(db().GetGeneration(), generation);
    }
    {
        // After a deletion, New reuses exactly that slot; Cancel drops it all.
        CKeywordCategoriesDlg dialog(db());
        dialog.OnInitDialog();
        dialog.SelectSlot(7);
        dialog.OnDelete();
        scripts.push_back([](QDialog& name) {
            dynamic_cast<CCategoryNameDlg&>(name).name = "Again";
            return static_cast<int>(QDialog::Accepted);
        });
        dialog.OnNew();
        EXPECT_EQ(dialog.GetWorkingList().GetName(7), "Again");
        dialog.reject();
        EXPECT_EQ(db().GetCategories().GetName(7), "C7");
        EXPECT_EQ(db().GetGeneration(), generation);
    }
}

TEST_F(KeywordDialogs, FilterKeywordsPageAddsPickedKeywordsOrReplacesItsListWithThem)
{
    struct Case {
        const char* before;
        Names picked;  // by name, category Home or none
        bool replace;
        bool cancel;
        const char* after;
    };
    // Adding merges the picked names into the sorted list and keeps "mail", which is not in the
    // database at all. Replacing with an empty selection empties the list, while Cancel keeps it
    // even with the replace box ticked.
    const Case cases[] = {
        {"call|mail", {"garden", "idea"}, false, false, "call|garden|idea|mail"},
        {"call|mail", {"call"}, false, false, "call|mail"},  // all there already: unchanged
        {"call|mail", {"idea"}, true, false, "idea"},
        {"call|mail", {}, true, false, ""},
        {"call|mail", {"idea"}, true, true, "call|mail"},
    };
    COutline outline;
    for (const Case& c : cases) {
        CFilterSheet sheet(251, outline);
        sheet.filter.name = "x";
        sheet.filter.SetKeywords(c.before);
        ASSERT_TRUE(sheet.SetActivePage(4));
        auto* page = dynamic_cast<CFilterKeywordDlg*>(sheet.GetPage(4));
        ASSERT_NE(page, nullptr);
        scripts.push_back([this, &c](QDialog& dialog) {
            auto& picker = dynamic_cast<CPickKeywordsDlg&>(dialog);
            std::vector<int> records;
            // "idea" is filed under slot 0 and the other picked names under slot 3, so the slot
            // follows from the name.
            for (const std::string& name : c.picked)
                records.push_back(Record(name, name == "idea" ? 0 : 3));
            picker.SelectRecords(records);
            picker.replaceBox->setChecked(c.replace);
            if (c.cancel) {
                picker.reject();
            } else {
                picker.OnOK();
            }
            return picker.result();
        });
        // click runs the connected code before it returns, so the script, which refers to locals
        // of this loop, has finished by the next line.
        page->addButton->click();
        EXPECT_EQ(sheet.filter.keywords, c.after) << c.before << " -> " << c.after;
        // An empty text has to count as no keywords, not as one empty keyword, for the
        // replaced-by-nothing case to match an empty list.
        EXPECT_EQ(page->list->count(), static_cast<int>(CKeywordSet(c.after, '|').size()));
    }
}

}  // namespace
