// The outline preferences sheet and its General, Calculated and New Items pages: what a visit stores,
// how it folds into one undo step, the defaults mode, and stored values the combos do not cover.

#include "DialogsTestSupport.h"
#include "CalculatedPrefsDlg.h"
#include "EditCategoriesDlg.h"
#include "GeneralPropPage.h"
#include "NewItemDefaultsPage.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "PreferencesSheet.h"
#include "Profile.h"
#include "RegistryStore.h"
#include "support/DocTestAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Picks an entry as the user does (the activated signal marks the page modified).
class CBlankPage : public CPropertyPage {
public:
    explicit CBlankPage(int id) : CPropertyPage(id, QStringLiteral("Blank %1").arg(id)) {}
    void OnInitDialog() override {}
    // Counts how often the sheet lets the page store; nothing is written to a document.
    void OnOK() override { ++applied; }
    int applied = 0;
};

// A page that refuses OK and Apply until told to agree.
class CRefusingPage : public CPropertyPage {
public:
    explicit CRefusingPage(int id) : CPropertyPage(id, QStringLiteral("Refusing %1").arg(id)) {}
    // Only answers the question and stores nothing, so a refusal leaves the count in OnOK at zero.
    bool OnApply() override { return agrees; }
    void OnOK() override { ++applied; }
    bool agrees = false;
    int applied = 0;
};

// Gives each test its own document and registry store. The members are declared in dependency
// order: the scope refers to the store, so the store is built first and destroyed last.
class PreferencesSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        COutline& outline = DocState::Outline(doc);
        // Known starting values that differ from what the tests pick later, so a pick is a real
        // change and an undo has a definite value, 1, to return to.
        outline.numberingStyles[0] = 1;
        outline.numberingStyles[1] = 1;
        outline.defaultPriority = 1;
    }
    void TearDown() override
    {
        // The factories are static and outlive the test. Clearing them keeps later tests at four
        // pages and drops a lambda that may hold a reference to a local variable of the finished
        // test.
        CPreferencesSheet::SetPageFactory(CPreferencesSheet::kViewsPage, {});
        CPreferencesSheet::SetPageFactory(CPreferencesSheet::kColorsPage, {});
    }

    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
};

TEST_F(PreferencesSheetTest, TwoChangesBecomeOneUndoStepThatRestoresBoth)
{
    CPreferencesSheet sheet(&doc, 197, nullptr, 0);
    EXPECT_EQ(sheet.windowTitle(), "Outline Preferences");
    // The sheet is driven without an event loop: BeginModal opens it, OnOK or reject sets the
    // result, and EndModal closes it with that result. The outline and undo stack are checked
    // after that.
    sheet.BeginModal();
    auto* general = static_cast<CGeneralPropPage*>(sheet.GetActivePage());
    ASSERT_EQ(general->GetDialogId(), CGeneralPropPage::kDialogId);
    EXPECT_FALSE(sheet.GetApplyButton()->isEnabled());
    Pick(general->levelCombos[1], 3);  // "a, b, c"
    EXPECT_TRUE(sheet.GetApplyButton()->isEnabled());
    // The second change is made on another page, so the single undo step expected below has to
    // span pages, not just fields of one page.
    sheet.SetActivePage(2);
    auto* newItems = static_cast<CNewItemDefaultsPage*>(sheet.GetActivePage());
    Pick(newItems->combos[CNewItemDefaultsPage::kPriority], 3);
    sheet.OnOK();
    sheet.EndModal(sheet.result());

    EXPECT_EQ(doc.GetOutline().numberingStyles[1], 3);
    EXPECT_EQ(doc.GetOutline().defaultPriority, 3u);
    EXPECT_TRUE(doc.IsModified());
    // An assertion rather than an expectation, because the next line reads entry 0 of the undo
    // stack and needs it to exist.
    ASSERT_EQ(doc.GetUndoMark(), 1);
    EXPECT_EQ(doc.GetUndoDescription(0), "Edit preferences");
    doc.Undo();
    EXPECT_EQ(doc.GetOutline().numberingStyles[1], 1);
    EXPECT_EQ(doc.GetOutline().defaultPriority, 1u);
}

TEST_F(PreferencesSheetTest, OneChangeKeepsItsOwnDescriptionAndCancelChangesNothing)
{
    {
        CPreferencesSheet sheet(&doc, 197, nullptr, 0);
        sheet.BeginModal();
        Pick(static_cast<CGeneralPropPage*>(sheet.GetActivePage())->levelCombos[0], 2);
        // Drops the pick made just above: level 0 stays at 1 and no undo entry appears.
        sheet.reject();
        sheet.EndModal(sheet.result());
    }
    EXPECT_EQ(doc.GetOutline().numberingStyles[0], 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoMark(), 0);

    CPreferencesSheet sheet(&doc, 197, nullptr, 0);
    sheet.BeginModal();
    Pick(static_cast<CGeneralPropPage*>(sheet.GetActivePage())->levelCombos[0], 2);
    sheet.OnOK();
    sheet.EndModal(sheet.result());
    ASSERT_EQ(doc.GetUndoMark(), 1);
    // The group description is used only when several changes are folded together; a single change
    // keeps its own, non-empty text.
    EXPECT_NE(doc.GetUndoDescription(0), "Edit preferences");
    EXPECT_FALSE(doc.GetUndoDescription(0).empty());
}

TEST_F(PreferencesSheetTest, ApplyThenCancelKeepsTheChangeGroupedAsAfterOk)
{
    CPreferencesSheet sheet(&doc, 197, nullptr, 0);
    sheet.BeginModal();
    auto* general = static_cast<CGeneralPropPage*>(sheet.GetActivePage());
    Pick(general->levelCombos[0], 4);
    // Toggled from its current state, so it counts as a second change whatever the outline's
    // starting setting is.
    general->showPriority->setChecked(!general->showPriority->isChecked());
    sheet.OnApply();
    EXPECT_FALSE(sheet.GetApplyButton()->isEnabled());
    // Cancelling after Apply does not take back what was applied. The two changes still end as one
    // undo entry with the group description.
    sheet.reject();
    sheet.EndModal(sheet.result());
    EXPECT_EQ(doc.GetOutline().numberingStyles[0], 4);
    ASSERT_EQ(doc.GetUndoMark(), 1);
    EXPECT_EQ(doc.GetUndoDescription(0), "Edit preferences");
}

TEST_F(PreferencesSheetTest, StartPageCountsThePagesOfTheMode)
{
    CPreferencesSheet::SetPageFactory(CPreferencesSheet::kViewsPage, [](COutlinerDoc*, COutlineDefaults*) {
        return new CBlankPage(157);
    });
    CPreferencesSheet::SetPageFactory(CPreferencesSheet::kColorsPage, [](COutlinerDoc*, COutlineDefaults*) {
        return new CBlankPage(165);
    });
    COutlineDefaults defaults;
    // With a document there are six pages; without one the Views page is left out and Colors moves
    // from index 5 to 4. So start 4 opens dialog 157 with a document but 165 without. Start 9 is
    // past the end and falls back to the first page, 167.
    struct Case {
        bool withDoc;
        int start;
        int pages;
        int dialogId;
    } cases[] = {
        {true, 0, 6, 167}, {true, 3, 6, 146}, {true, 4, 6, 157}, {true, 5, 6, 165},
        {false, 0, 5, 167}, {false, 3, 5, 146}, {false, 4, 5, 165}, {false, 9, 5, 167},
    };
    for (const Case& c : cases) {
        CPreferencesSheet sheet(c.withDoc ? &doc : nullptr, 197, nullptr, c.start, &defaults);
        sheet.BeginModal();
        EXPECT_EQ(sheet.GetPageCount(), c.pages) << c.withDoc << " " << c.start;
        ASSERT_NE(sheet.GetActivePage(), nullptr);
        EXPECT_EQ(sheet.GetActivePage()->GetDialogId(), c.dialogId) << c.withDoc << " " << c.start;
        sheet.EndModal(0);
    }
}

TEST_F(PreferencesSheetTest, WithoutTheSlotPagesTheSheetStillOpensAndOnlyShownPagesApply)
{
    CPreferencesSheet sheet(&doc, 197, nullptr, 5);  // Colors is not there: the first page opens
    sheet.BeginModal();
    EXPECT_EQ(sheet.GetPageCount(), 4);
    EXPECT_EQ(sheet.GetActivePage()->GetDialogId(), 167);
    // The page object exists from the start, but its controls are built only when it is first
    // shown.
    EXPECT_FALSE(sheet.GetPage(CPreferencesSheet::kCalculatedPage)->IsCreated());
    DocState::Outline(doc).SetRollupStatus(false);  // the unseen Calculated page must not write it back
    sheet.OnOK();
    sheet.EndModal(sheet.result());
    EXPECT_EQ(doc.GetOutline().GetRollupFlags().status, 0);
    EXPECT_EQ(doc.GetUndoMark(), 0);
}

TEST_F(PreferencesSheetTest, DefaultsModeWritesTheProfileSection)
{
    COutlineDefaults defaults;
    // The null document selects the defaults mode, in which the pages edit the defaults object
    // instead of an outline.
    CPreferencesSheet sheet(nullptr, 156, nullptr, 0, &defaults);
    EXPECT_EQ(sheet.windowTitle(), "Defaults for New Outlines");
    sheet.BeginModal();
    Pick(static_cast<CGeneralPropPage*>(sheet.GetActivePage())->levelCombos[2], 5);
    sheet.SetActivePage(2);
    Pick(static_cast<CNewItemDefaultsPage*>(sheet.GetActivePage())->combos[CNewItemDefaultsPage::kPriority], 4);
    sheet.OnOK();
    sheet.EndModal(sheet.result());
    EXPECT_EQ(defaults.numberingStyles[2], 5);
    EXPECT_EQ(defaults.defaultPriority, 4u);
    // The array counts levels from 0 and the profile key from 1, so numberingStyles[2] is stored
    // as "Level3Numbering".
    EXPECT_EQ(GetProfileInt("Defaults", "Level3Numbering", 0), 5);
    EXPECT_EQ(GetProfileInt("Defaults", "Priority", 0), 4);
    // A fresh object can get the 5 only from the stored profile, which proves the value was
    // written and not just held in memory.
    COutlineDefaults reloaded;
    reloaded.LoadDefaults();
    EXPECT_EQ(reloaded.numberingStyles[2], 5);
}

TEST_F(PreferencesSheetTest, GeneralPageWritesOnlyItsFields)
{
    COutline& outline = DocState::Outline(doc);
    outline.showNotes = true;
    outline.showDates = 3;
    outline.numberingStyles[4] = 2;
    CGeneralPropPage page(&doc, nullptr);
    // The page is used without a sheet, so the test has to build its controls itself before
    // touching them.
    page.EnsureCreated();
    EXPECT_TRUE(page.showNumbers->isChecked());
    page.showNumbers->setChecked(false);
    page.showPriority->setChecked(!page.showPriority->isChecked());
    EXPECT_TRUE(page.IsModified());
    page.OnOK();
    // The check box and the field have opposite senses: clearing showNumbers sets numbersHidden.
    EXPECT_TRUE(doc.GetOutline().numbersHidden);
    // Notes, dates and the level 4 style were set beforehand and left alone on the page, so they
    // must come back exactly as they were.
    EXPECT_TRUE(doc.GetOutline().showNotes);
    EXPECT_EQ(doc.GetOutline().showDates, 3u);
    EXPECT_EQ(doc.GetOutline().numberingStyles[4], 2);
}

// A stored code the combo does not list is shown as the usual entry and kept unless the user picks one.
TEST_F(PreferencesSheetTest, StoredValuesOutsideTheCombosAreKeptUnlessPicked)
{
    // Both levels start with the same unlisted code 9, but only level 1 is picked, which shows
    // both outcomes side by side.
    DocState::Outline(doc).numberingStyles[0] = 9;
    DocState::Outline(doc).numberingStyles[1] = 9;
    DocState::Outline(doc).defaultType = 12;
    {
        CGeneralPropPage general(&doc, nullptr);
        general.EnsureCreated();
        EXPECT_EQ(general.levelCombos[0]->currentIndex(), 1);
        // The combo already shows entry 1 in place of the 9, so the index does not change here. It
        // is the act of picking that replaces the stored code, giving 1 for this level while level
        // 0 keeps 9.
        Pick(general.levelCombos[1], 1);
        general.OnOK();
        CNewItemDefaultsPage newItems(&doc, nullptr);
        newItems.EnsureCreated();
        EXPECT_EQ(newItems.combos[CNewItemDefaultsPage::kType]->currentIndex(), 1);
        newItems.combos[CNewItemDefaultsPage::kKeywords]->setCurrentIndex(-1);  // no selection: never -1
        newItems.OnOK();
    }
    EXPECT_EQ(doc.GetOutline().numberingStyles[0], 9);
    EXPECT_EQ(doc.GetOutline().numberingStyles[1], 1);
    EXPECT_EQ(doc.GetOutline().defaultType, 12u);
    EXPECT_EQ(doc.GetOutline().defaultKeywords, 0u);
}

TEST_F(PreferencesSheetTest, CalculatedMarksStaySetAndAnUnchangedVisitPushesNothing)
{
    // Each call is a complete visit with a new page that loads the outline's current flags, so a
    // later visit sees what the earlier one stored.
    const auto visit = [this](bool dates) {
        CCalculatedPrefsDlg page(&doc, nullptr);
        page.EnsureCreated();
        page.dates->setChecked(dates);
        page.OnOK();
    };
    ASSERT_EQ(doc.GetOutline().GetRollupFlags().dates, 1);
    ASSERT_EQ(doc.GetOutline().GetRollupFlags().datesModified, 0);
    visit(true);
    // The flag was already 1, so storing it again adds no undo entry.
    EXPECT_EQ(doc.GetUndoMark(), 0);
    visit(false);
    visit(true);
    EXPECT_EQ(doc.GetOutline().GetRollupFlags().dates, 1);
    // The flag went 1, 0, 1 and ends where it began, yet the modified mark stays 1: it records
    // that the value was changed, not that it differs now. The untouched status flag keeps its
    // mark at 0.
    EXPECT_EQ(doc.GetOutline().GetRollupFlags().datesModified, 1);
    EXPECT_EQ(doc.GetOutline().GetRollupFlags().statusModified, 0);
}

TEST_F(PreferencesSheetTest, CustomCombosFollowTheirCheckBoxButAreAlwaysWritten)
{
    CCalculatedPrefsDlg page(&doc, nullptr);
    page.EnsureCreated();
    // A click, unlike setting the index of a combo, acts as the user does. It clears the box,
    // disables both combos and marks the page modified.
    page.custom->click();
    EXPECT_FALSE(page.custom->isChecked());
    EXPECT_FALSE(page.operation->isEnabled());
    EXPECT_FALSE(page.children->isEnabled());
    EXPECT_TRUE(page.IsModified());
    // A disabled combo can still be set from code. Indexes 4 and 3 are stored as they are even
    // though the custom rollup is off, so the choices survive until it is switched on again.
    page.operation->setCurrentIndex(4);
    page.children->setCurrentIndex(3);
    page.OnOK();
    const OutlineRollupCustom custom = doc.GetOutline().GetRollupCustom();
    EXPECT_EQ(custom.enabled, 0);
    EXPECT_EQ(custom.operation, 4);
    EXPECT_EQ(custom.include, 3);
    EXPECT_EQ(custom.modified, 1);
}

// A page that refuses comes to the front and the sheet stays open: no page stores, so the outline, its
// modified flag and its undo stack stay as they were, after OK as after Apply.
TEST_F(PreferencesSheetTest, ARefusingPageKeepsTheSheetOpenAndNothingIsStored)
{
    CRefusingPage* refusing = nullptr;
    CPreferencesSheet::SetPageFactory(CPreferencesSheet::kColorsPage, [&](COutlinerDoc*, COutlineDefaults*) {
        // Keeps a pointer to the page for the checks below; the page is handed to the sheet.
        return refusing = new CRefusingPage(165);
    });
    CPreferencesSheet sheet(&doc, 197, nullptr, 0);
    sheet.BeginModal();
    ASSERT_NE(refusing, nullptr);
    // The refusing page is visited once because only pages that have been shown take part in OK
    // and Apply. It is the last one, since no Views page is registered here. Going back to page 0
    // then allows a change on the General page.
    ASSERT_TRUE(sheet.SetActivePage(sheet.GetPageCount() - 1));
    ASSERT_TRUE(sheet.SetActivePage(0));
    Pick(static_cast<CGeneralPropPage*>(sheet.GetActivePage())->levelCombos[0], 2);

    EXPECT_FALSE(sheet.OnApply());
    // Still enabled, because the pending change was not stored.
    EXPECT_TRUE(sheet.GetApplyButton()->isEnabled());
    // The refused Apply brought the other page to the front. Returning to page 0 makes the check
    // after OnOK show that OK does so by itself.
    ASSERT_TRUE(sheet.SetActivePage(0));
    sheet.OnOK();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.GetActivePage(), refusing);
    EXPECT_EQ(refusing->applied, 0);
    EXPECT_EQ(doc.GetOutline().numberingStyles[0], 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoMark(), 0);

    // The same sheet is tried again: the pick made before the refusals was kept, so it is stored
    // now, once, as a single undo entry.
    refusing->agrees = true;
    sheet.OnOK();
    sheet.EndModal(sheet.result());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(refusing->applied, 1);
    EXPECT_EQ(doc.GetOutline().numberingStyles[0], 2);
    EXPECT_EQ(doc.GetUndoMark(), 1);
}

}  // namespace
