// The merge of the outline-wide settings between a desktop and a handheld outline held in memory.

#include "OutlineTable.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

using namespace synctest;

namespace {

// Fields are set directly so that a test can state any mix of names, new flag and generation. The
// tests tell one side's version of a filter from the other's by its priority, so filters that
// compete under one original name are given different priorities.
CItemFilter MakeFilter(const std::string& name, const std::string& originalName, bool isNew, int generation,
                       int priority)
{
    CItemFilter f;
    f.name = name;
    f.originalName = originalName;
    f.isNew = isNew;
    f.generation = generation;
    f.SetPriority(priority);
    return f;
}

// Holds one table per side and registers the two as the current pair before each test. Tests
// arrange the outlines through the references, call Run once or more, and then check both sides,
// because a single call changes the desktop and the handheld alike.
class OutlineInfoSync : public SyncStateTest {
protected:
    void SetUp() override
    {
        SyncStateTest::SetUp();
        SetCurrentTables(&desktopTable, &handheldTable);
    }
    // The desktop must be the receiver and the handheld the argument: the rules are not symmetric,
    // and several of the ties tested here go to the handheld.
    int Run() { return desktopTable.SyncOutlineInfo(handheldTable); }

    COutlineTable desktopTable{"Desktop Outline", 0};
    COutlineTable handheldTable{"Handheld Outline", 1};
    // The references must stay below the tables. Members are initialised in declaration order, so
    // placed above they would be bound through tables not yet constructed.
    COutline& desktop = desktopTable.GetOutline();
    COutline& handheld = handheldTable.GetOutline();
};

}  // namespace

// Each slot is one case of the rule. A marked, non-empty desktop name goes to the handheld;
// otherwise the handheld's name comes to the desktop, even when neither side is marked, as in slot
// 4.
TEST_F(OutlineInfoSync, CategoryNamesFollowTheDesktopMarks)
{
    CCategoryList& d = desktop.items.GetCategories();
    CCategoryList& h = handheld.items.GetCategories();
    d.SetName(3, "Work", true);
    h.SetName(3, "Home", false);
    d.SetName(5, "", true);  // cleared on the desktop
    h.SetName(5, "Garden", false);
    d.SetName(6, "Same", true);
    h.SetName(6, "Same", true);
    h.SetName(7, "Only here", false);
    d.SetName(4, "Unmarked", false);
    h.SetName(4, "Handheld's", false);

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(h.GetName(3), "Work");
    // The copied name arrives marked on the handheld while the desktop's own mark is cleared. In
    // slot 6, where both names already agree, both marks are simply dropped.
    EXPECT_TRUE(h.IsModified(3));
    EXPECT_FALSE(d.IsModified(3));
    EXPECT_EQ(d.GetName(5), "Garden");  // an emptied name never wipes the other side's
    EXPECT_FALSE(d.IsModified(5));
    EXPECT_FALSE(d.IsModified(6));
    EXPECT_FALSE(h.IsModified(6));
    EXPECT_EQ(d.GetName(7), "Only here");
    EXPECT_EQ(d.GetName(4), "Handheld's");
}

TEST_F(OutlineInfoSync, OutlineSettingsGoByTheirMarks)
{
    desktop.SetOutlineCategory("Projects");  // marked
    // Assigned directly, so it carries no mark and loses to the desktop's marked category.
    handheld.outlineCategory = "Old";
    handheld.SetCompletedColor(true, 0x0000FF);  // the desktop's colours are not marked: the handheld's win
    handheld.colorBy = kColorByPriority;
    // Colour sets are decided one by one by generation instead of by a mark: in set 0 the
    // desktop's 5 beats the handheld's 4, so 0x111111 crosses over.
    desktop.colorSets.sets[0].SetColor(1, 0x111111);
    desktop.colorSets.sets[0].SetGeneration(5);
    handheld.colorSets.sets[0].SetGeneration(4);
    handheld.colorSets.sets[1].SetColor(2, 0x222222);
    handheld.colorSets.sets[1].SetGeneration(3);
    desktop.colorSets.sets[1].SetGeneration(3);  // equal generations: the handheld's set
    desktop.items.GetCategories().SetIcon(0, 1001, true);
    handheld.items.GetCategories().SetIcon(0, 1002, false);
    desktop.rollupStatus = false;
    // A plain assignment to the switch sets no mark, so the test sets it by hand; without it the
    // handheld's value would win.
    desktop.rollupStatusModified = true;
    handheld.rollupDates = false;  // unmarked desktop: the handheld's switch
    // Left unmarked on purpose: the handheld's marked "Hours" has to replace it.
    desktop.customLabel = "Cost";
    handheld.SetCustomLabel("Hours", true);
    handheld.rollupCustomOperation = 4;
    handheld.rollupCustomModified = true;
    desktop.outlineId = 0x1234;
    handheld.outlineId = 0;

    Run();
    EXPECT_EQ(handheld.outlineCategory, "Projects");
    // Marks must be gone on both sides after the merge, or the next run would take a settled value
    // for a fresh change.
    EXPECT_FALSE(desktop.categoryModified || handheld.categoryModified);
    EXPECT_TRUE(desktop.colorCompleted);
    EXPECT_EQ(desktop.completedColor, 0x0000FFu);
    EXPECT_EQ(desktop.colorBy, static_cast<std::uint32_t>(kColorByPriority));
    EXPECT_FALSE(desktop.textColorsModified || handheld.textColorsModified);
    EXPECT_EQ(handheld.colorSets.sets[0].GetColor(1), 0x111111u);
    EXPECT_EQ(handheld.colorSets.sets[0].GetGeneration(), 5u);
    EXPECT_EQ(desktop.colorSets.sets[1].GetColor(2), 0x222222u);
    EXPECT_EQ(handheld.items.GetCategories().GetIcon(0), 1001);
    EXPECT_FALSE(desktop.items.GetCategories().IsIconModified(0) || handheld.items.GetCategories().IsIconModified(0));
    EXPECT_FALSE(handheld.rollupStatus);
    EXPECT_FALSE(desktop.rollupDates);
    EXPECT_FALSE(desktop.rollupStatusModified || handheld.rollupStatusModified);
    EXPECT_EQ(desktop.customLabel, "Hours");
    EXPECT_FALSE(desktop.customLabelModified || handheld.customLabelModified);
    EXPECT_EQ(desktop.rollupCustomOperation, 4);
    EXPECT_FALSE(desktop.rollupCustomModified || handheld.rollupCustomModified);
    EXPECT_EQ(handheld.outlineId, 0x1234u);  // a handheld id of 0 takes the desktop's

    // With two different non-zero ids the handheld's wins, so 0x5678 replaces the 0x1234 both
    // sides held after the first run.
    handheld.outlineId = 0x5678;
    desktop.rollupCustomModified = true;  // changed and changed back: the sides agree
    Run();
    EXPECT_EQ(desktop.outlineId, 0x5678u);
    EXPECT_FALSE(desktop.rollupCustomModified);
}

// Within a pair the higher generation wins. A filter found on one side only is copied across if it
// is flagged new, and otherwise counts as deleted by the other side.
TEST_F(OutlineInfoSync, FiltersPairByTheirOriginalNames)
{
    // Renamed on the desktop and changed since: the desktop wins and both carry the new name.
    desktop.filters.AddFilter(MakeFilter("Urgent now", "Urgent", false, 3, 1));
    handheld.filters.AddFilter(MakeFilter("Urgent", "Urgent", false, 2, 2));
    // Deleted on the handheld, unchanged on the desktop.
    desktop.filters.AddFilter(MakeFilter("Gone", "Gone", false, 1, 3));
    // Equal generations, different conditions: the handheld's version wins.
    desktop.filters.AddFilter(MakeFilter("Same gen", "Same gen", false, 4, 4));
    handheld.filters.AddFilter(MakeFilter("Same gen", "Same gen", false, 4, 5));
    // New on each side.
    desktop.filters.AddFilter(MakeFilter("Desk new", "Desk new", true, 1, 1));
    // Only the new flag separates this case from "Gone", which also exists on a single side but is
    // removed.
    handheld.filters.AddFilter(MakeFilter("Hand new", "Hand new", true, 1, 2));

    Run();
    auto names = [](const COutline& o) {
        std::vector<std::string> n;
        // Both names and the flag go into one string, so the comparison also proves that the
        // original name has caught up with a rename and that no filter is still flagged new.
        for (const CItemFilter& f : o.filters)
            n.push_back(f.name + "/" + f.originalName + (f.isNew ? "/new" : ""));
        return n;
    };
    std::vector<std::string> expected = {"Desk new/Desk new", "Hand new/Hand new", "Same gen/Same gen",
                                         "Urgent now/Urgent now"};
    EXPECT_EQ(names(desktop), expected);
    EXPECT_EQ(names(handheld), expected);
    // Names alone would not show whose contents survived. Priority 5 came from the handheld at
    // equal generations, and priority 1 from the desktop, whose generation 3 beat 2.
    EXPECT_EQ(desktop.filters[desktop.filters.FindByName("Same gen")].priority, 5);
    EXPECT_EQ(handheld.filters[handheld.filters.FindByName("Urgent now")].priority, 1);

    std::vector<std::string> log = Log();
    // The desktop's list in name order, then the handheld's.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "The filter 'Desk new' was added to the Desktop Outline.",
                       "The filter 'Gone' was deleted from the Desktop Outline.",
                       "The filter 'Same gen' was copied to the Desktop Outline from the Handheld Outline.",
                       "The filter 'Urgent now' was copied to the Handheld Outline from the Desktop Outline.",
                       "The filter 'Hand new' was added to the Handheld Outline.",
                   }));

    // The handheld now deletes the filter it had added: the desktop drops it instead of adding it back.
    handheld.filters.RemoveAt(handheld.filters.FindByName("Hand new"));
    // The first run cleared the new flag on the desktop's copy, which is why its absence from the
    // handheld now reads as a deletion.
    Run();
    EXPECT_EQ(desktop.filters.FindByName("Hand new"), -1);
    EXPECT_EQ(handheld.filters.FindByName("Hand new"), -1);
}

TEST_F(OutlineInfoSync, TheActiveFilterStaysActiveWhenOthersGo)
{
    // Placed ahead of the active filter, so its removal moves "B kept" from index 1 to 0; a
    // selection that kept the old index would no longer point at it.
    desktop.filters.AddFilter(MakeFilter("A gone", "A gone", false, 1, 1));
    desktop.filters.AddFilter(MakeFilter("B kept", "B kept", false, 1, 2));
    handheld.filters.AddFilter(MakeFilter("B kept", "B kept", false, 1, 2));
    desktop.SelectFilterByName("B kept");
    Run();
    ASSERT_NE(desktop.GetActiveFilter(), nullptr);
    EXPECT_EQ(desktop.GetActiveFilter()->name, "B kept");
}
