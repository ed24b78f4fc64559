// The filter sheet and the filter list on a real document: what each page writes into the working
// filter, what keeps the user on a page, and what the list's buttons do to the outline's filters.

#include "EditFiltersDlg.h"
#include "FilterSheet.h"
#include "support/DocTestAccess.h"

#include "DialogsTestSupport.h"
#include "IconListBox.h"
#include "OutlineFile.h"
#include "OutlinerDoc.h"
#include "Services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Works the filter sheet and the filter list through their own controls and handlers, then checks
// the working filter or the outline's filters. Sheet pages edit the sheet's filter, some fields at
// once and others only when the whole sheet is confirmed. The list opens the sheet through a
// replaceable runner and changes the document according to its result. This recorder is the
// installed prompt for as long as it lives: it uses up queued answers first, then answers no to
// yes/no questions and ok to the rest. Its record grows through a test unless cleared.
class CPromptRecorder : public IPrompt {
public:
    CPromptRecorder() { SetPrompt(this); }
    ~CPromptRecorder() override { SetPrompt(nullptr); }
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle& style) override
    {
        asked.push_back(messageId);
        if (!answers.empty()) {
            const PromptAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // Without a queued answer a yes/no question is declined, so a test must queue a yes before
        // anything is deleted.
        return style.buttons == PromptButtons::yesNo ? PromptAnswer::no : PromptAnswer::ok;
    }
    std::vector<unsigned> asked;
    std::deque<PromptAnswer> answers;
};

CItemFilter Named(const std::string& name)
{
    CItemFilter filter;
    filter.name = name;
    return filter;
}

class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Slot 2 is left without a name, so three categories are spread over slots 0 to 3 and a
        // row number cannot stand in for a slot number.
        CCategoryList& categories = DocState::Outline(doc).items.GetCategories();
        categories.Clear();
        categories.SetName(0, "Business", false);
        categories.SetName(1, "R&D", false);
        categories.SetName(2, "", false);
        categories.SetName(3, "Personal", false);
        // These become filters 0 and 1 of the outline; the tests use those indices for the filter
        // being edited and for the active one.
        DocState::Outline(doc).filters.AddFilter(Named("Due soon"));
        DocState::Outline(doc).filters.AddFilter(Named("Late"));
    }
    // Gives the names in the outline's own order, which can differ from the order of the rows in
    // the dialog.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CItemFilter& filter : doc.GetOutline().filters)
            names.push_back(filter.name);
        return names;
    }
    template <class Page>
    Page& PageOf(CFilterSheet& sheet, int index)
    {
        // Activating a page first leaves the current one, whose check may refuse; that is reported
        // as a failure here. The cast below is unchecked, so the caller must name the class that
        // belongs to the index: 0 general, 1 options, 2 dates, 3 categories, 4 keywords.
        EXPECT_TRUE(sheet.SetActivePage(index));
        return *static_cast<Page*>(sheet.GetPage(index));
    }

    COutlinerDoc doc;
    CPromptRecorder prompt;
};

TEST_F(FilterDialogs, GeneralPageRefusesMissingTakenAndReservedNames)
{
    // The own index exempts one filter from the duplicate check: "Late" is refused with 5290 for a
    // new filter, but accepted when filter 1, which already has that name, is being edited.
    struct Case {
        const char* name;
        int ownIndex;
        unsigned message;  // 0: accepted
    } cases[] = {
        {"", -1, 236},
        {"Late", -1, 5290},
        {"Late", 1, 0},           // the edited filter keeps its own name
        {"late", -1, 0},          // names compare exactly
        {" <Quick Filter> ", -1, 5291},
        {"Due soon - Copy", -1, 0},
    };
    for (const Case& c : cases) {
        prompt.asked.clear();
        CFilterSheet sheet(251, doc.GetOutline(), nullptr, 0, c.ownIndex);
        auto& general = PageOf<CFilterDlg>(sheet, 0);
        general.nameEdit->setText(QString::fromUtf8(c.name));
        // Leaving the page checks the name as confirming does.
        EXPECT_EQ(sheet.SetActivePage(1), c.message == 0) << c.name;
        sheet.OnOK();
        EXPECT_EQ(sheet.result() == QDialog::Accepted, c.message == 0) << c.name;
        // A refusal leaves page 0 active, so OnOK checks the name again and the same message is
        // recorded twice.
        if (c.message != 0)
            EXPECT_EQ(prompt.asked, (std::vector<unsigned>{c.message, c.message})) << c.name;
        else
            EXPECT_EQ(sheet.filter.name, c.name);
    }
}

TEST_F(FilterDialogs, QuickFilterKeepsItsNameAndNeedsNone)
{
    CFilterSheet sheet(250, doc.GetOutline(), nullptr, 2);
    // The flag and the name are in the filter before page 0 is opened, so the page can disable its
    // name field. The same name typed into an ordinary filter is refused with 5291.
    sheet.filter.transient = true;
    sheet.filter.name = " <Quick Filter> ";
    auto& general = PageOf<CFilterDlg>(sheet, 0);
    EXPECT_FALSE(general.nameEdit->isEnabled());
    general.statusCombo->setCurrentIndex(2);
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.filter.name, " <Quick Filter> ");
    EXPECT_EQ(sheet.filter.status, 2u);
    EXPECT_TRUE(prompt.asked.empty());
}

// Pages 0 and 1 are no longer active when the sheet is confirmed from page 4, so OnOK has to
// collect their values as well.
TEST_F(FilterDialogs, ConfirmingFromTheLastPageAppliesEveryVisitedPage)
{
    CFilterSheet sheet(251, doc.GetOutline());
    auto& general = PageOf<CFilterDlg>(sheet, 0);
    general.nameEdit->setText("Due soon 2");
    general.statusCombo->setCurrentIndex(2);
    general.priorityCombo->setCurrentIndex(6);
    general.textEdit->setText("call");
    EXPECT_EQ(sheet.filter.text, "call");  // the text goes in at once
    auto& options = PageOf<CFilterOptionsDlg>(sheet, 1);
    // The sort key is only open to choice in a flat list, and the level only with a matching
    // scope, so both boxes start disabled.
    EXPECT_FALSE(options.sortCombo->isEnabled());
    EXPECT_FALSE(options.levelCombo->isEnabled());
    // click() emits clicked as a user's click does, whereas setChecked() would only emit toggled.
    options.flatBox->click();
    EXPECT_TRUE(options.sortCombo->isEnabled());
    options.sortCombo->setCurrentIndex(3);
    options.scopeGroup->button(2)->click();
    EXPECT_TRUE(options.levelCombo->isEnabled());
    options.levelCombo->setCurrentIndex(6);
    PageOf<CFilterKeywordDlg>(sheet, 4);
    sheet.OnOK();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    const CItemFilter& f = sheet.filter;
    EXPECT_EQ(f.name, "Due soon 2");
    EXPECT_EQ(f.status, 2u);
    EXPECT_TRUE(f.priorityOn);
    EXPECT_EQ(f.priority, 6);
    EXPECT_TRUE(f.flat);
    EXPECT_EQ(f.sortKey, 3);
    // Scope button 2 is stored as two flags, shallow set and hidesBranch clear, with the level
    // kept separately.
    EXPECT_TRUE(f.shallow);
    EXPECT_FALSE(f.hidesBranch);
    EXPECT_EQ(f.scopeLevel, 6);
    EXPECT_TRUE(f.active);
}

// The sheet is never shown, so isVisible() would be false for every control. isHidden() tells
// which ones the page itself has hidden.
TEST_F(FilterDialogs, DatesPageShowsTheLineControlsByComparisonAndStoresOnChange)
{
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    auto& dates = PageOf<CFilterDatesDlg>(sheet, 2);
    auto& due = dates.lines[1];
    // A date never set shows today and stores nothing.
    EXPECT_EQ(due.date->date(), QDate::currentDate());
    EXPECT_EQ(sheet.filter.dueCondition.comparison, kDateOff);
    EXPECT_TRUE(due.date->isHidden());
    EXPECT_TRUE(due.days->isHidden());

    due.comparison->setCurrentIndex(kDateWithin);
    EXPECT_TRUE(due.date->isHidden());
    EXPECT_FALSE(due.days->isHidden());
    EXPECT_FALSE(due.daysLabel->isHidden());
    due.days->setValue(7);
    EXPECT_EQ(sheet.filter.dueCondition.comparison, kDateWithin);
    EXPECT_EQ(sheet.filter.dueCondition.dayCount, 7);
    // The spin box limits a value above its maximum, so 20000 arrives in the filter as
    // kMaxDayCount.
    due.days->setValue(20000);
    EXPECT_EQ(sheet.filter.dueCondition.dayCount, CFilterDatesDlg::kMaxDayCount);

    due.comparison->setCurrentIndex(kDateBy);
    EXPECT_FALSE(due.date->isHidden());
    EXPECT_TRUE(due.days->isHidden());
    // This comparison needs neither a date nor a number of days, so the whole operand part of the
    // line disappears.
    due.comparison->setCurrentIndex(kDateLastWeek);
    EXPECT_TRUE(due.date->isHidden() && due.days->isHidden() && due.daysLabel->isHidden());
    EXPECT_EQ(due.comparison->itemText(kDateNone), "No Due Date");

    // Any contact is stored as "*" in the same field as a contact's name. Unticking the box must
    // therefore empty the field, or the "*" would remain as the condition.
    dates.anyContactBox->click();
    EXPECT_EQ(sheet.filter.contact, "*");
    EXPECT_FALSE(dates.contactCombo->isEnabled());
    dates.anyContactBox->click();
    EXPECT_EQ(sheet.filter.contact, "");
    dates.contactCombo->setEditText("Ann");
    EXPECT_EQ(sheet.filter.contact, "Ann");
}

TEST_F(FilterDialogs, CategoriesPageStoresAnEmptySetForAllAndRefusesNone)
{
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    auto& page = PageOf<CFilterCategoriesDlg>(sheet, 3);
    ASSERT_EQ(page.list->count(), 3);  // slot 2 has no name
    EXPECT_EQ(page.list->selectedItems().size(), 3);
    page.noneButton->click();
    // An empty set already means all categories, which leaves no way to store a selection of none.
    // The page refuses to be left and shows message 298.
    EXPECT_FALSE(sheet.SetActivePage(4));
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{298}));
    for (int row = 0; row < page.list->count(); ++row)
        if (page.list->GetItemData(row) == 1)
            page.list->item(row)->setSelected(true);
    // The stored set has one entry per slot, including unnamed slot 2: four entries for three
    // rows, with 1 marking a chosen category.
    ASSERT_EQ(sheet.filter.categories.size(), 4u);
    EXPECT_EQ(sheet.filter.categories[1], 1);
    EXPECT_EQ(sheet.filter.categories[0], 0);
    page.allButton->click();
    EXPECT_TRUE(sheet.filter.categories.empty());
    EXPECT_TRUE(sheet.SetActivePage(4));
}

// Confirming on a page that refuses keeps the sheet open on it, and the pages that store on OK store
// nothing into the working filter.
TEST_F(FilterDialogs, ARefusingPageKeepsTheSheetOpenAndNoPageStores)
{
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    auto& general = PageOf<CFilterDlg>(sheet, 0);
    general.statusCombo->setCurrentIndex(2);
    auto& options = PageOf<CFilterOptionsDlg>(sheet, 1);
    options.flatBox->click();
    PageOf<CFilterCategoriesDlg>(sheet, 3).noneButton->click();

    sheet.OnOK();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetActiveIndex(), 3);
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{298}));
    // The status and the flat setting were changed on pages 0 and 1, which raise no objection.
    // They are still unset here, so the refusal of page 3 must come before any page stores.
    EXPECT_EQ(sheet.filter.status, 0u);
    EXPECT_FALSE(sheet.filter.flat);

    // Activating the page already shown has to succeed although nothing is selected on it yet; it
    // does not count as leaving the page.
    PageOf<CFilterCategoriesDlg>(sheet, 3).allButton->click();
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.filter.status, 2u);
    EXPECT_TRUE(sheet.filter.flat);
}

// An empty list has no selected rows either, but the user could not correct that, so the refusal
// with 298 must not apply.
TEST_F(FilterDialogs, CategoriesPageWithoutNamedCategoriesLetsTheSheetBeConfirmed)
{
    DocState::Outline(doc).items.GetCategories().Clear();
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    PageOf<CFilterCategoriesDlg>(sheet, 3);
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(FilterDialogs, KeywordsPageDeletesTheSelectedKeyword)
{
    CFilterSheet sheet(251, doc.GetOutline());
    sheet.filter.name = "x";
    // The keywords are one string divided by "|", set before the page opens so that the page fills
    // its list from it.
    sheet.filter.SetKeywords("call|Errand|mail");
    sheet.filter.keywordComparison = 1;
    auto& page = PageOf<CFilterKeywordDlg>(sheet, 4);
    EXPECT_TRUE(page.addButton->isEnabled());
    EXPECT_EQ(page.comparisonCombo->currentIndex(), 1);
    ASSERT_EQ(page.list->count(), 3);
    page.deleteButton->click();  // nothing selected
    EXPECT_EQ(sheet.filter.keywords, "call|Errand|mail");
    // By bytes "Errand" would come first, since upper-case letters precede lower-case ones; here
    // it is the middle row. Deleting it must also remove one divider, leaving "call|mail".
    page.list->setCurrentRow(1);
    EXPECT_EQ(page.list->GetText(1), "Errand");
    page.deleteButton->click();
    EXPECT_EQ(sheet.filter.keywords, "call|mail");
    page.comparisonCombo->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the signal
    // is sent by hand.
    emit page.comparisonCombo->activated(3);
    EXPECT_EQ(sheet.filter.keywordComparison, 3u);
}

// ---- the filter list ----

class FilterList : public FilterDialogs {
protected:
    // Scripts the sheet: the edit runs on it, then it is confirmed (or cancelled).
    void Script(CEditFiltersDlg& dialog, std::function<void(CFilterSheet&)> edit, bool confirm)
    {
        // The runner takes the place of showing the sheet modally. It keeps edit and confirm by
        // value because it runs after Script has returned. Page 0 is activated first so that an
        // edit can fetch it with GetPage(0). True is returned only if the sheet really accepted; a
        // cancelled run never reaches OnOK.
        dialog.SetSheetRunner([this, edit, confirm](CFilterSheet& sheet) {
            ++sheetRuns;
            sheet.SetActivePage(0);
            if (edit)
                edit(sheet);
            if (!confirm)
                return false;
            sheet.OnOK();
            return sheet.result() == QDialog::Accepted;
        });
    }
    QString Selected(const CEditFiltersDlg& dialog) const
    {
        // Qt keeps the current item apart from the selected one, so an item that is only current
        // counts as no selection.
        const QListWidgetItem* item = dialog.list->currentItem();
        return item != nullptr && item->isSelected() ? item->text() : QString();
    }
    int sheetRuns = 0;
};

TEST_F(FilterList, OpensOnTheActiveFilterOrTheFirst)
{
    CEditFiltersDlg first(doc);
    first.OnInitDialog();
    EXPECT_EQ(Selected(first), "Due soon");
    DocState::Outline(doc).activeFilter = 1;
    CEditFiltersDlg active(doc);
    active.OnInitDialog();
    EXPECT_EQ(Selected(active), "Late");
    active.OnUseFilter();
    EXPECT_EQ(active.GetChosenIndex(), 1);
    EXPECT_EQ(active.result(), QDialog::Accepted);
}

TEST_F(FilterList, DuplicateAddsACopyAndCancelAddsNothing)
{
    // The source gets values that a new filter would not have, so the copy shows whether they were
    // reset: its generation must be 1, not 5, and its original name empty.
    DocState::Outline(doc).filters[0].generation = 5;
    DocState::Outline(doc).filters[0].originalName = "old";
    CEditFiltersDlg dialog(doc);
    dialog.OnInitDialog();
    Script(dialog, nullptr, false);
    dialog.OnDuplicate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Due soon", "Late"}));

    Script(dialog, [](CFilterSheet& sheet) { EXPECT_EQ(sheet.windowTitle(), "Define Filter"); }, true);
    dialog.OnDuplicate();
    // The copy takes index 1, directly after its source, and "Late" moves to index 2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Due soon", "Due soon - Copy", "Late"}));
    EXPECT_EQ(Selected(dialog), "Due soon - Copy");
    const CItemFilter& copy = doc.GetOutline().filters[1];
    EXPECT_EQ(copy.generation, 1);
    EXPECT_TRUE(copy.originalName.empty());
    EXPECT_TRUE(copy.isNew);
    // The cancelled run counts too, so each OnDuplicate opened the sheet exactly once.
    EXPECT_EQ(sheetRuns, 2);
}

TEST_F(FilterList, EditBumpsTheGenerationAndRefillsOnTheNewName)
{
    CEditFiltersDlg dialog(doc);
    dialog.OnInitDialog();
    dialog.list->setCurrentRow(1);
    Script(dialog, [](CFilterSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Edit Filter");
        static_cast<CFilterDlg*>(sheet.GetPage(0))->nameEdit->setText("A late one");
    }, true);
    dialog.OnEdit();
    // The renamed filter keeps index 1 in the outline but moves to row 0 of the dialog, which
    // sorts by name. The selection therefore has to follow the name and not the old row.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Due soon", "A late one"}));
    EXPECT_EQ(doc.GetOutline().filters[1].generation, 2);
    EXPECT_EQ(dialog.list->item(0)->text(), "A late one");
    EXPECT_EQ(Selected(dialog), "A late one");
}

TEST_F(FilterList, DeleteAsksAndTheLastDeleteLeavesNoSelection)
{
    CEditFiltersDlg dialog(doc);
    dialog.OnInitDialog();
    dialog.OnDelete();  // answered No
    EXPECT_EQ(doc.GetOutline().filters.GetCount(), 2);
    // Two answers allow two deletes. The second works without a new selection, so the first must
    // have left the remaining filter selected.
    prompt.answers = {PromptAnswer::yes, PromptAnswer::yes};
    dialog.OnDelete();
    dialog.OnDelete();
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{327, 327, 327}));
    EXPECT_EQ(doc.GetOutline().filters.GetCount(), 0);
    EXPECT_EQ(dialog.list->count(), 0);
    // With the list empty, both handlers must return without choosing a filter or opening the
    // sheet.
    dialog.OnUseFilter();
    dialog.OnEdit();
    EXPECT_EQ(dialog.GetChosenIndex(), -1);
    // OnDone also closes the dialog as accepted, so the caller has to look at the chosen index,
    // where -1 means that no filter was picked.
    dialog.OnDone();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosenIndex(), -1);
}

TEST_F(FilterList, ImportRenamesTakenNamesAndReportsAnUnreadableFile)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tarvik-filter-list";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "other.otl").string();
    {
        // A second document supplies the import file. Its only filter is named "Late", which this
        // document already has, so the import must arrive as "Late (2)".
        COutlinerDoc other;
        DocState::Outline(other).filters.AddFilter(Named("Late"));
        std::string error;
        ASSERT_TRUE(SaveOutlineFile(DocState::Outline(other), path, &error)) << error;
    }
    CEditFiltersDlg dialog(doc);
    dialog.OnInitDialog();
    std::string chosen = path;
    // The chooser captures chosen by reference, so assigning a new path later redirects the same
    // chooser.
    dialog.SetFileChooser([&](QWidget*, const std::string&) { return chosen; });
    dialog.OnImport();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Due soon", "Late", "Late (2)"}));
    EXPECT_EQ(dialog.list->count(), 3);
    EXPECT_TRUE(prompt.asked.empty());

    chosen = (folder / "missing.otl").string();
    dialog.OnImport();
    // A file that cannot be read gives message 5292 and must leave the three filters as they were.
    EXPECT_EQ(prompt.asked, (std::vector<unsigned>{5292}));
    EXPECT_EQ(doc.GetOutline().filters.GetCount(), 3);
    std::filesystem::remove_all(folder);
}

}  // namespace
