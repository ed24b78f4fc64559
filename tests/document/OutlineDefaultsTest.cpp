/*
 * Checks how outline defaults are read from the "Defaults" section of the profile and written back
 * to it. A test puts entries into an empty store, or saves a filled object, then calls
 * LoadDefaults and compares the fields. Missing entries take built-in values, and a second load on
 * the same object drops what the profile no longer holds. Constructing the object is not enough:
 * values such as the custom label appear with LoadDefaults. The profile functions name no store,
 * so they depend on the scope held by the fixture.
 */
#include "OutlineDefaults.h"

#include "Profile.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every test works on its own empty profile.
class OutlineDefaultsTest : public ::testing::Test {
protected:
    // The store must be declared before the scope that refers to it: members are destroyed in
    // reverse order, so the scope ends while the store still exists.
    CRegistryStore store;
    CRegistryStoreScope scope{store};
};

void ExpectSameDefaults(const COutlineDefaults& a, const COutlineDefaults& b)
{
    // These are EXPECT checks, so one run reports each field that differs. A field added to the
    // defaults needs a line here, or the round trip cannot notice that it was lost.
    EXPECT_EQ(a.fullNumberTo, b.fullNumberTo);
    EXPECT_EQ(a.numbersHidden, b.numbersHidden);
    EXPECT_EQ(a.showCompletionStatus, b.showCompletionStatus);
    EXPECT_EQ(a.showPriority, b.showPriority);
    EXPECT_EQ(a.showNotes, b.showNotes);
    EXPECT_EQ(a.showDates, b.showDates);
    EXPECT_EQ(a.showSelectionGutter, b.showSelectionGutter);
    for (int level = 0; level < COutlineDefaults::numberingLevels; ++level)
        EXPECT_EQ(a.numberingStyles[level], b.numberingStyles[level]) << "level " << level;
    EXPECT_EQ(a.defaultType, b.defaultType);
    EXPECT_EQ(a.defaultPriority, b.defaultPriority);
    EXPECT_EQ(a.defaultStartDate, b.defaultStartDate);
    EXPECT_EQ(a.defaultDueDate, b.defaultDueDate);
    EXPECT_EQ(a.defaultCategory, b.defaultCategory);
    EXPECT_EQ(a.defaultKeywords, b.defaultKeywords);
    EXPECT_EQ(a.autoTodoLink, b.autoTodoLink);
    EXPECT_EQ(a.rollupStatus, b.rollupStatus);
    EXPECT_EQ(a.rollupDates, b.rollupDates);
    EXPECT_EQ(a.rollupCustom, b.rollupCustom);
    EXPECT_EQ(a.rollupCustomOperation, b.rollupCustomOperation);
    EXPECT_EQ(a.rollupCustomInclude, b.rollupCustomInclude);
    EXPECT_EQ(a.customLabel, b.customLabel);
    EXPECT_TRUE(a.viewDefs == b.viewDefs);
    EXPECT_TRUE(a.categories == b.categories);
    for (int set = 0; set < CColorSets::setCount; ++set) {
        // Comparing the sizes separately tells a set of the wrong length from one with wrong
        // colours.
        EXPECT_EQ(a.colorSets.sets[set].GetSize(), b.colorSets.sets[set].GetSize()) << "set " << set;
        EXPECT_TRUE(a.colorSets.sets[set].IsEqual(b.colorSets.sets[set])) << "set " << set;
    }
    EXPECT_EQ(a.colorBy, b.colorBy);
    EXPECT_EQ(a.colorCompleted, b.colorCompleted);
    EXPECT_EQ(a.completedColor, b.completedColor);
}

TEST_F(OutlineDefaultsTest, EmptyProfileGivesTheDefaults)
{
    COutlineDefaults defaults;
    EXPECT_EQ(defaults.customLabel, "");  // as constructed
    defaults.LoadDefaults();

    ASSERT_EQ(defaults.categories.GetCount(), 3);
    EXPECT_EQ(defaults.categories.GetName(0), "Unfiled");
    EXPECT_EQ(defaults.categories.GetName(1), "Business");
    EXPECT_EQ(defaults.categories.GetName(2), "Personal");
    // Built-in names carry the modified mark too; the blank slots between numbered categories do
    // not.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(defaults.categories.IsModified(slot));
    for (std::uint8_t style : defaults.numberingStyles)
        EXPECT_EQ(style, 1);
    EXPECT_EQ(defaults.customLabel, "Cost");
    EXPECT_EQ(defaults.completedColor, 0x8C8C8Cu);
    EXPECT_EQ(defaults.colorSets.sets[0].GetSize(), 3);  // sized to the categories
    // Empty means that no colour is set, not that there are no slots: set 0 has three here.
    for (const CColorSet& set : defaults.colorSets.sets)
        EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(defaults.defaultType, 1u);
    EXPECT_EQ(defaults.defaultPriority, 1u);
    EXPECT_TRUE(defaults.showCompletionStatus);
    EXPECT_TRUE(defaults.showSelectionGutter);
    EXPECT_TRUE(defaults.rollupStatus && defaults.rollupDates && defaults.rollupCustom);
    EXPECT_TRUE(defaults.viewDefs == COutlineViewDefs());
    EXPECT_FALSE(defaults.HasLegacyColumns());
    // Reading leaves the profile as it was.
    EXPECT_EQ(store.GetChangeCount(), CRegistryStore().GetChangeCount());
}

TEST_F(OutlineDefaultsTest, CategoriesComeFromNumberedKeysUpToSlot15)
{
    // The highest slot used sets the count: slot 15 gives 16 categories. Unused slots in between,
    // such as 4, stay as blanks with no name, icon -1 and no modified mark.
    WriteProfileString("Defaults", "Category5", "Garden");
    WriteProfileInt("Defaults", "CategoryIcon5", 12);
    WriteProfileString("Defaults", "Category1", "");  // an empty name keeps the built-in one
    WriteProfileString("Defaults", "Category15", "Last");
    WriteProfileString("Defaults", "Category16", "Beyond");
    // Keys match without regard to case, so this entry would rename slot 0 if that slot were read
    // from the profile.
    WriteProfileString("Defaults", "category0", "Never read");
    // The key holds the set and then the slot: set 0, slot 5. Slot 16 in the next entry is past
    // the last slot, 15, and reads back as 0.
    WriteProfileInt("Defaults", "Color0_5", 0x0000FF);
    WriteProfileInt("Defaults", "Color0_16", 0x00FF00);

    COutlineDefaults defaults;
    defaults.LoadDefaults();
    ASSERT_EQ(defaults.categories.GetCount(), 16);
    EXPECT_EQ(defaults.categories.GetName(0), "Unfiled");
    EXPECT_EQ(defaults.categories.GetName(1), "Business");
    EXPECT_EQ(defaults.categories.GetName(4), "");
    EXPECT_EQ(defaults.categories.GetIcon(4), -1);
    EXPECT_FALSE(defaults.categories.IsModified(4));
    EXPECT_EQ(defaults.categories.GetName(5), "Garden");
    EXPECT_EQ(defaults.categories.GetIcon(5), 12);
    EXPECT_TRUE(defaults.categories.IsModified(5));
    EXPECT_EQ(defaults.categories.GetName(15), "Last");
    EXPECT_EQ(defaults.categories.GetIcon(15), -1);
    EXPECT_EQ(defaults.colorSets.sets[0].GetSize(), 16);
    EXPECT_EQ(defaults.colorSets.sets[0].GetColor(5), 0x0000FFu);
    EXPECT_EQ(defaults.colorSets.sets[0].GetColor(16), 0u);

    // Loading again reflects the profile as it is now.
    DeleteProfileEntry("Defaults", "Category15");
    DeleteProfileEntry("Defaults", "Category5");
    // The same object is loaded again, so its 16 categories must shrink to the three built-in ones
    // instead of being merged with them.
    defaults.LoadDefaults();
    EXPECT_EQ(defaults.categories.GetCount(), 3);
}

TEST_F(OutlineDefaultsTest, OlderColumnLayoutGivesOneDefaultView)
{
    // Count 2, then (id, unused, width) entries: the text column 300 wide and column 3 80 wide.
    const std::vector<std::uint8_t> layout = {2, 0, 0, 0, 10, 0, 44, 1, 3, 0, 80, 0};
    std::vector<std::uint8_t> record(76, 0);
    // The rest of the record stays zero; the count of 2 keeps those bytes from being read as
    // columns.
    std::copy(layout.begin(), layout.end(), record.begin());
    ASSERT_TRUE(WriteProfileBinary("Defaults", "Columns", record.data(), record.size()));

    COutlineDefaults defaults;
    defaults.LoadDefaults();
    EXPECT_TRUE(defaults.HasLegacyColumns());
    ASSERT_EQ(defaults.viewDefs.size(), 1u);
    const COutlineViewDef& view = defaults.viewDefs.front();
    EXPECT_EQ(view.name, "Default");
    ASSERT_EQ(view.columns.GetCount(), 2);
    EXPECT_EQ(view.columns.GetColumnId(0), 10);
    EXPECT_EQ(view.columns.GetColumnWidth(0), 300);
    EXPECT_EQ(view.columns.GetColumnId(1), 3);
    EXPECT_EQ(view.columns.GetColumnWidth(1), 80);

    // Saving writes "Views" and leaves "Columns" where it is; "Views" then wins.
    defaults.viewDefs.front().name = "Saved";
    defaults.SaveDefaults();
    EXPECT_TRUE(defaults.HasLegacyColumns());
    COutlineDefaults reloaded;
    reloaded.LoadDefaults();
    EXPECT_EQ(reloaded.viewDefs.front().name, "Saved");

    // A record cut short is read as far as it goes.
    DeleteProfileEntry("Defaults", "Views");
    // Size 0 has nothing, 1 and 3 cut the count itself, and 9 holds the count, the first entry and
    // one byte of the second. In each case one view with at least one column must come out.
    for (std::size_t size : {0u, 1u, 3u, 9u}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(WriteProfileBinary("Defaults", "Columns", layout.data(), size));
        COutlineDefaults cut;
        cut.LoadDefaults();
        ASSERT_EQ(cut.viewDefs.size(), 1u);
        EXPECT_GE(cut.viewDefs.front().columns.GetCount(), 1);
    }
}

TEST_F(OutlineDefaultsTest, SaveAndLoadRoundTrip)
{
    COutlineDefaults saved;
    saved.LoadDefaults();
    saved.fullNumberTo = 3;
    saved.numbersHidden = true;
    saved.showCompletionStatus = false;
    saved.showPriority = true;
    saved.showNotes = true;
    saved.showDates = 2;
    saved.showSelectionGutter = false;
    // Neighbouring levels get different styles, 0 to 5 and then 0 again, so styles stored under
    // the wrong level would show.
    for (int level = 0; level < COutlineDefaults::numberingLevels; ++level)
        saved.numberingStyles[level] = static_cast<std::uint8_t>(level % 6);
    saved.defaultType = 2;
    saved.defaultPriority = 7;
    saved.defaultStartDate = 2;
    saved.defaultDueDate = 3;
    saved.defaultCategory = 1;
    saved.defaultKeywords = 2;
    saved.autoTodoLink = true;
    saved.rollupStatus = false;
    saved.rollupDates = false;
    saved.rollupCustom = false;
    saved.rollupCustomOperation = 4;
    saved.rollupCustomInclude = 3;
    // Ampersand, angle brackets, quotes and an accented letter must come back unchanged.
    saved.customLabel = "Hours & <Cost> \"é\"";
    COutlineViewDef second("Wide", OutlineColumnLayout{1, {{10, 500}}});
    second.hasFilter = true;
    second.filterName = "Open";
    saved.viewDefs.push_back(second);
    saved.viewDefs.currentName = "Wide";
    saved.categories.SetName(2, "Privé", true);
    saved.categories.SetIcon(2, 77, true);
    saved.categories.SetName(7, "Seven", true);
    // Slot 7 raises the category count from 3 to 8, while set 0 was sized to three on loading. It
    // is resized before slot 7 gets its colour, because loading sizes the set to the categories
    // and the comparison includes the size.
    saved.colorSets.sets[0].SetSize(saved.categories.GetCount());
    saved.colorSets.sets[0].SetColor(7, 0x123456);
    saved.colorSets.sets[1].SetColor(5, 0xFF0000);
    saved.colorSets.sets[3].SetColor(10, 0xFFFFFF);
    saved.colorBy = 4;
    saved.colorCompleted = true;
    saved.completedColor = 0xA0B0C0;
    saved.SaveDefaults();

    COutlineDefaults loaded;
    loaded.LoadDefaults();
    ExpectSameDefaults(loaded, saved);

    // Slot 0 always comes from the string table; its name in memory is never written.
    saved.categories.SetName(0, "Renamed", true);
    saved.SaveDefaults();
    loaded.LoadDefaults();
    EXPECT_EQ(loaded.categories.GetName(0), "Unfiled");
    // Keys are found without regard to case.
    EXPECT_EQ(GetProfileString("defaults", "custom1label"), "Hours & <Cost> \"é\"");
}

}  // namespace
