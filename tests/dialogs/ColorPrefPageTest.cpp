// The "Colors" page: the rows of each mode, editing a row's colour across mode switches, and what OK
// passes to the outline or the new-outline defaults.

#include "ColorButton.h"
#include "ColorPrefPage.h"
#include "DialogsTestSupport.h"
#include "OutlineDefaults.h"
#include "OutlinerDoc.h"
#include "Profile.h"
#include "RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Drives the colour page by calling its handlers directly against a new document whose modified
// flag is cleared, so a later IsModified result comes from the page. The real colour dialog is
// replaced by a chooser that accepts at once and returns next, so a test sets next before it calls
// an OnEdit handler.
class ColorPrefPageTest : public ::testing::Test {
protected:
    CRegistryStore store;
    // Declared after the store it refers to, so it is destroyed first.
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;
    std::uint32_t next = 0x0000FF;

    void SetUp() override
    {
        App();
        doc.OnNewDocument();
        doc.SetModifiedFlag(false);
        SetColorChooser([this](QWidget*, std::uint32_t& color) {
            color = next;
            return true;
        });
    }
    // The chooser captures the fixture, so it must be dropped before the fixture goes away.
    void TearDown() override { SetColorChooser({}); }

    static void ChooseMode(CColorPrefPage& page, int mode)
    {
        page.colorBy->setCurrentIndex(mode);
        // Qt emits no index change when the index is already current, so the handler is called
        // explicitly to run in either case.
        page.OnColorByChanged();
    }
};

TEST_F(ColorPrefPageTest, RowsOfEachMode)
{
    CColorPrefPage page(&doc, nullptr);
    page.EnsureCreated();
    EXPECT_EQ(page.list->count(), 0);
    EXPECT_TRUE(page.rowSwatch->isHidden());

    const struct {
        int mode;
        int rows;
        const char* first;
        const char* last;
    } cases[] = {
        {2, 6, "No priority", "Priority 5"},
        {3, 16, "Level 1", "Level 16"},
        {4, 11, "No Due Date", "Completed"},
    };
    for (const auto& c : cases) {
        ChooseMode(page, c.mode);
        ASSERT_EQ(page.list->count(), c.rows) << c.mode;
        EXPECT_EQ(page.GetRowTexts().front(), c.first);
        EXPECT_EQ(page.GetRowTexts().back(), c.last);
        EXPECT_FALSE(page.rowSwatch->isHidden());
    }
    // Categories: only slots with a name.
    ChooseMode(page, 1);
    // The expected count comes from the outline itself: with names in slots 0 and 2 only, two rows
    // are expected, so a row number need not be a slot number.
    const CCategoryList& categories = doc.GetOutline().items.GetCategories();
    int named = 0;
    for (int slot = 0; slot < categories.GetCount(); ++slot)
        named += categories.GetName(slot).empty() ? 0 : 1;
    EXPECT_EQ(page.list->count(), named);
}

TEST_F(ColorPrefPageTest, AChangedColourSurvivesModeSwitchesAndBumpsItsGeneration)
{
    CColorPrefPage page(&doc, nullptr);
    page.EnsureCreated();
    ChooseMode(page, 2);
    // Mode 2 edits sets[1]. The generation is read before the edit and compared after the switch
    // to mode 3, where one changed colour must have raised it by exactly one.
    const std::uint32_t generation = page.GetWorkingSets().sets[1].GetGeneration();
    page.OnEditRowColor();  // no row selected: nothing
    EXPECT_FALSE(page.GetWorkingSets().sets[1].GetColor(1) == next);
    page.list->setCurrentRow(1);
    page.OnEditRowColor();
    EXPECT_EQ(page.GetRowColor(1), next);
    ChooseMode(page, 3);
    EXPECT_EQ(page.GetWorkingSets().sets[1].GetGeneration(), generation + 1);
    ChooseMode(page, 2);
    EXPECT_EQ(page.GetRowColor(1), next);
    page.OnOK();

    EXPECT_EQ(doc.GetOutline().colorBy, 2u);
    EXPECT_EQ(doc.GetOutline().colorSets.sets[1].GetColor(1), next);
    EXPECT_TRUE(doc.CanUndo() || doc.IsModified());
}

TEST_F(ColorPrefPageTest, OKWithoutChangesLeavesTheOutlineUnmodified)
{
    CColorPrefPage page(&doc, nullptr);
    page.EnsureCreated();
    // The same colour again is no change.
    next = page.completedSwatch->GetColor();
    // The chooser still reports acceptance here, so the page has to compare the colours to see
    // that nothing changed.
    page.OnEditCompletedColor();
    EXPECT_FALSE(page.IsModified());
    page.OnOK();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(ColorPrefPageTest, AnUnknownModeIsKeptAndDefaultsModeSavesTheProfile)
{
    COutlineDefaults defaults;
    // No entry of the combo box stands for 7, so the page shows index 0, yet OK must hand back 7
    // because the user never picked a mode.
    defaults.colorBy = 7;
    CColorPrefPage page(nullptr, &defaults);
    page.EnsureCreated();
    EXPECT_EQ(page.colorBy->currentIndex(), 0);
    page.completedItems->setChecked(true);
    page.OnOK();
    EXPECT_EQ(defaults.colorBy, 7u);
    EXPECT_TRUE(defaults.colorCompleted);
    // A fresh object can get the flag only from the profile, which proves that OK saved it and did
    // not just change the defaults in memory.
    COutlineDefaults reloaded;
    reloaded.LoadDefaults();
    EXPECT_TRUE(reloaded.colorCompleted);
}

}  // namespace
