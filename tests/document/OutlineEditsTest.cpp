// Outline-wide edits: filters (the active and previous filter staying on their filters while the list
// re-sorts), settings that record no action, the modified flag of each kind of setting, and collapsing.

#include "DocTestDoubles.h"
#include "OutlineFile.h"
#include "support/DocTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace UpdateHint;

CItemFilter Filter(const std::string& name, bool flat = false)
{
    CItemFilter filter;
    filter.name = name;
    filter.flat = flat;
    return filter;
}

class OutlineEditsTest : public ::testing::Test {
protected:
    // A holds A1, which holds A11; B holds B1. Indexes run from 0 to 4 and ids from 1 to 5.
    OutlineEditsTest() { FillDoc(d.doc, {{0, "A"}, {1, "A1"}, {2, "A11"}, {0, "B"}, {1, "B1"}}); }
    COutlinerDoc& doc() { return d.doc; }
    // Call this while a filter is active: activeFilter is -1 otherwise, which is no index into the
    // list.
    const std::string& ActiveName() { return doc().GetOutline().filters[doc().GetOutline().activeFilter].name; }

    DocWithViews d;
};

TEST_F(OutlineEditsTest, AddingAFilterKeepsTheActiveAndPreviousFilterOnTheirFilters)
{
    COutline& outline = DocState::Outline(doc());
    outline.filters.AddFilter(Filter("b"));
    outline.filters.AddFilter(Filter("d"));
    outline.filters.AddFilter(Filter("f"));
    // A filter renamed in place leaves the list out of order until the next addition re-sorts it.
    doc().SetFilter(0, Filter("z"));
    DocState::Outline(doc()).activeFilter = 0;    // "z"
    DocState::Outline(doc()).previousFilter = 2;  // "f"
    // The list is z, d, f before the call and d, e, f, z after it. The new filter lands at 1, the
    // active index must move from 0 to 3, and the previous one stays at 2, still on "f". Keeping
    // the old indexes would make "d" active.
    const int index = doc().AddFilter(Filter("e"));
    EXPECT_EQ(doc().GetOutline().filters[index].name, "e");
    EXPECT_EQ(ActiveName(), "z");
    EXPECT_EQ(doc().GetOutline().filters[doc().GetOutline().previousFilter].name, "f");
    // One hint from SetFilter and one from AddFilter; the filters added directly to the outline
    // send none.
    EXPECT_EQ(d.other.Count(filtersChanged), 2u);
    // Undo of the addition deletes the filter it added.
    doc().Undo();
    // With "e" gone, "z" drops from index 3 to 2, so undo has to correct the active index as well.
    EXPECT_EQ(doc().GetOutline().filters.FindByName("e"), -1);
    EXPECT_EQ(ActiveName(), "z");
}

TEST_F(OutlineEditsTest, QuickFilterLeavesTheDocumentUnmodifiedAndDeletingMarksIt)
{
    CItemFilter quick = Filter(" <Quick Filter> ");
    // The transient mark is what keeps adding and replacing this filter from modifying the
    // document. Deleting does not look at it: removing even a transient filter marks the document.
    quick.transient = true;
    doc().AddFilter(quick);
    EXPECT_FALSE(doc().IsModified());
    doc().SetFilter(0, quick);
    EXPECT_FALSE(doc().IsModified());
    doc().DeleteFilter(0);
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(OutlineEditsTest, TurningFilteringOffAndLeavingAFlatFilter)
{
    DocState::Outline(doc()).filters.AddFilter(Filter("flat", true));
    DocState::Outline(doc()).filters.AddFilter(Filter("tree"));
    // "flat" is index 0 and "tree" index 1. Going from one to the other stores the filter being
    // left, so previousFilter becomes 1.
    doc().SetActiveFilter(1, nullptr);
    doc().SetActiveFilter(0, nullptr);
    EXPECT_EQ(doc().GetOutline().previousFilter, 1);
    d.ClearHeard();
    doc().TurnOffFilter();
    EXPECT_EQ(doc().GetOutline().activeFilter, -1);
    // TurnOffFilter leaves previousFilter at "tree", although "flat" was the one active.
    // SetActiveFilter(-1), used further down, stores the filter it leaves, 0.
    EXPECT_EQ(doc().GetOutline().previousFilter, 1);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{displayChanged}));
    EXPECT_FALSE(doc().IsModified());
    doc().Undo();
    EXPECT_EQ(doc().GetOutline().activeFilter, 0);
    EXPECT_FALSE(doc().IsFilterActive() && doc().GetActiveFilterName() != "flat");

    // Leaving the flat list by SetActiveFilter(-1) expands the current item's ancestors.
    DocState::Outline(doc()).currentItem = 2;
    // Ids 1 and 2 are A and A1, the ancestors of the current item A11. Both must be expanded, or
    // the current item would be hidden once the tree is shown again.
    DocState::Outline(doc()).collapsedIds = {1, 2};
    doc().SetActiveFilter(-1, nullptr);
    EXPECT_TRUE(doc().GetOutline().collapsedIds.empty());
    EXPECT_EQ(doc().GetOutline().previousFilter, 0);
    EXPECT_EQ(doc().GetActiveFilterName(), "");
}

TEST_F(OutlineEditsTest, SettingsWithoutUndoKeepTheDocumentModified)
{
    doc().SetCustomLabel("Cost");
    EXPECT_TRUE(doc().GetOutline().customLabelModified);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{viewsChanged}));
    // The label change marks the document without recording an action, so the undo stack alone
    // cannot tell whether there is something to save.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
    doc().SetItemPriority(0, 3, nullptr);
    doc().Undo();
    // Undoing every recorded step cannot make the label change look saved.
    EXPECT_TRUE(doc().IsModified());

    // A new document is used for each setting because the label change above keeps the fixture's
    // document modified for good. Setting the category it already has must not mark it.
    COutlinerDoc other;
    other.SetOutlineCategory(other.GetOutline().outlineCategory);
    EXPECT_FALSE(other.IsModified());
    other.SetOutlineCategory("Work");
    EXPECT_TRUE(other.GetOutline().categoryModified);
    EXPECT_TRUE(other.IsModified());

    COutlinerDoc views;
    COutlineViewDefs defs = views.GetOutline().viewDefs;
    // The definitions are a copy equal to the current ones, so this call changes nothing; after
    // one field differs, the same call marks the document.
    views.SetViewDefs(defs, nullptr);
    EXPECT_FALSE(views.IsModified());
    defs.front().hasColorBy = true;
    defs.front().colorBy = 2;
    views.SetViewDefs(defs, nullptr);
    EXPECT_TRUE(views.IsModified());
    EXPECT_TRUE(views.GetOutline().viewDefs == defs);

    COutlinerDoc color;
    color.SetCompletedColor(true, 0x123456);
    EXPECT_TRUE(color.IsModified());
    EXPECT_EQ(color.GetOutline().completedColor, 0x123456u);
}

TEST_F(OutlineEditsTest, WhichSettingsRecordAndWhichMarkModified)
{
    struct Case {
        const char* what;
        void (*apply)(COutlinerDoc&);
        int actions;
        bool modified;
    };
    // Being undoable and marking the document are separate matters. Hiding numbers, zooming and
    // collapsing record an action but leave the document unmodified. Setting the same zoom or
    // colours still records one, while equal display preferences or an ExpandAll with nothing
    // collapsed record none.
    const Case cases[] = {
        {"hide numbers", [](COutlinerDoc& doc) { doc.SetHideNumbers(true); }, 1, false},
        {"zoom, unchanged", [](COutlinerDoc& doc) { doc.SetZoom(-1, nullptr); }, 1, false},
        {"colours, unchanged", [](COutlinerDoc& doc) { doc.SetColors(doc.GetOutline().colorSets); }, 1, true},
        {"collapse", [](COutlinerDoc& doc) { doc.CollapseBranch(0); }, 1, false},
        {"expand all, nothing collapsed", [](COutlinerDoc& doc) { doc.ExpandAll(); }, 0, false},
        {"custom options, mark only",
         [](COutlinerDoc& doc) {
             OutlineRollupCustom options = doc.GetOutline().GetRollupCustom();
             // Toggling just this mark leaves the options themselves equal, which does not count
             // as a change.
             options.modified = !options.modified;
             doc.SetCustomOptions(options);
         },
         0, false},
        {"display prefs, equal",
         [](COutlinerDoc& doc) { doc.SetDisplayPrefs(OutlineDisplayPrefs::From(doc.GetOutline())); }, 0, false},
        {"display prefs",
         [](COutlinerDoc& doc) {
             OutlineDisplayPrefs prefs = OutlineDisplayPrefs::From(doc.GetOutline());
             prefs.showNotes = !prefs.showNotes;
             doc.SetDisplayPrefs(prefs);
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a document of its own, since actions and the modified flag would carry
        // over to the next.
        COutlinerDoc doc;
        FillDoc(doc, {{0, "A"}, {1, "A1"}});
        c.apply(doc);
        EXPECT_EQ(doc.GetUndoStack().GetSize(), c.actions);
        EXPECT_EQ(doc.IsModified(), c.modified);
    }
}

TEST_F(OutlineEditsTest, CollapsingAndExpanding)
{
    doc().CollapseBranch(0);
    EXPECT_TRUE(doc().IsInCollapsedBranch(2));
    EXPECT_FALSE(doc().IsInCollapsedBranch(3));
    // After a collapse the description names what undoing will do, which is to expand.
    EXPECT_EQ(doc().GetUndoDescription(0), "Expand branches");
    doc().ExpandBranch(0);
    EXPECT_FALSE(doc().IsInCollapsedBranch(2));
    // This takes back the expansion alone; the collapse recorded before it stays in force, so A11
    // is hidden again.
    doc().Undo();
    EXPECT_TRUE(doc().IsInCollapsedBranch(2));
    doc().ExpandAll();
    EXPECT_TRUE(doc().GetOutline().collapsedIds.empty());
    doc().Undo();
    EXPECT_FALSE(doc().GetOutline().collapsedIds.empty());
}

TEST_F(OutlineEditsTest, CollapsingToLevelZeroMakesTheTopAncestorCurrent)
{
    DocState::Outline(doc()).currentItem = 2;
    // A11 disappears when the outline is closed to its top level, so the current item moves up to
    // A, index 0. The grid is passed as the sender and is not hinted about the collapse; the other
    // view is, once.
    doc().CollapseToLevel(0, false, &d.grid, 0, -1);
    EXPECT_EQ(doc().GetOutline().currentItem, 0);
    EXPECT_TRUE(doc().IsInCollapsedBranch(1));
    EXPECT_EQ(d.grid.Count(collapseChanged), 0u);
    EXPECT_EQ(d.other.Count(collapseChanged), 1u);
    EXPECT_FALSE(doc().IsModified());
    doc().Undo();
    EXPECT_FALSE(doc().IsInCollapsedBranch(1));
}

TEST_F(OutlineEditsTest, ImportingFiltersAppendsThemAndKeepsTheActiveFilter)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tarvik-filter-import";
    // An ASSERT that fails ends the test before the folder is removed. create_directories accepts
    // a folder left behind that way, so the next run can still start.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "source.otl").string();
    {
        COutlinerDoc source;
        FillDoc(source, {{0, "x"}});
        DocState::Outline(source).filters.AddFilter(Filter("a imported"));
        DocState::Outline(source).filters.AddFilter(Filter("m imported"));
        std::string error;
        ASSERT_TRUE(SaveOutlineFile(DocState::Outline(source), path, &error)) << error;
    }
    DocState::Outline(doc()).filters.AddFilter(Filter("k"));
    DocState::Outline(doc()).filters.AddFilter(Filter("t"));
    DocState::Outline(doc()).activeFilter = 1;  // "t"
    EXPECT_TRUE(doc().ImportFiltersFromFile(path));
    ASSERT_EQ(doc().GetOutline().filters.GetCount(), 4);
    // Sorted together the names are "a imported", "k", "m imported", "t", so the active index has
    // to move from 1 to 3 to stay on "t". Index 0 is one of the imported filters and carries the
    // isNew mark.
    EXPECT_EQ(ActiveName(), "t");
    EXPECT_TRUE(doc().GetOutline().filters[0].isNew);
    EXPECT_TRUE(doc().IsModified());
    // An import marks the document but cannot be undone, and it sends a single hint for both
    // filters.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 0);
    EXPECT_EQ(d.other.Hints(), (std::vector<std::uint32_t>{filtersChanged}));

    COutlinerDoc untouched;
    EXPECT_FALSE(untouched.ImportFiltersFromFile((folder / "missing.otl").string()));
    EXPECT_FALSE(untouched.IsModified());
    std::filesystem::remove_all(folder);
}

TEST_F(OutlineEditsTest, ImportedFiltersWithTakenNamesAreRenamedAndAnEmptyImportChangesNothing)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tarvik-filter-rename";
    std::filesystem::create_directories(folder);
    const std::string withFilters = (folder / "with.otl").string();
    const std::string without = (folder / "without.otl").string();
    const std::string broken = (folder / "broken.otl").string();
    {
        COutlinerDoc source;
        FillDoc(source, {{0, "x"}});
        std::string error;
        // The outline is saved before its filters are added, so one source document gives both the
        // file without filters and the one with them.
        ASSERT_TRUE(SaveOutlineFile(DocState::Outline(source), without, &error)) << error;
        DocState::Outline(source).filters.AddFilter(Filter("k"));
        DocState::Outline(source).filters.AddFilter(Filter("K"));
        ASSERT_TRUE(SaveOutlineFile(DocState::Outline(source), withFilters, &error)) << error;
        std::FILE* file = std::fopen(broken.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The text breaks off inside a tag, so the file exists and opens but cannot be parsed.
        // This must fail with a message and leave the document unmodified.
        std::fputs("<outline><item", file);
        std::fclose(file);
    }
    DocState::Outline(doc()).filters.AddFilter(Filter("k"));

    std::string error;
    // A readable file that has no filters counts as success, not as an error.
    EXPECT_TRUE(doc().ImportFiltersFromFile(without, &error));
    EXPECT_FALSE(doc().IsModified());
    EXPECT_EQ(doc().GetOutline().filters.GetCount(), 1);

    EXPECT_FALSE(doc().ImportFiltersFromFile(broken, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(doc().IsModified());

    // The first import finds "k" taken and adds "K" and "k (2)". The second finds both names taken
    // and adds "K (2)"; for "k" the number 2 is in use as well, so it becomes "k (3)".
    EXPECT_TRUE(doc().ImportFiltersFromFile(withFilters, &error));
    EXPECT_TRUE(doc().ImportFiltersFromFile(withFilters, &error));
    EXPECT_TRUE(doc().IsModified());
    std::vector<std::string> names;
    for (const CItemFilter& filter : doc().GetOutline().filters)
        names.push_back(filter.name);
    // Case-sensitive: "K" is a name of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"K", "K (2)", "k", "k (2)", "k (3)"}));
    std::filesystem::remove_all(folder);
}

TEST_F(OutlineEditsTest, SwitchingToAViewWithFilterAndColoursIsOneStep)
{
    DocState::Outline(doc()).filters.AddFilter(Filter("Late"));
    COutlineViewDefs defs = doc().GetOutline().viewDefs;
    COutlineViewDef view = defs.front();
    view.name = "Planning";
    view.hasFilter = true;
    // The view refers to its filter by name, so the name has to match a filter in the outline for
    // the switch to activate it.
    view.filterName = "Late";
    view.hasColorBy = true;
    view.colorBy = kColorByPriority;
    defs.push_back(view);
    doc().SetViewDefs(defs, nullptr);
    const std::string oldName = doc().GetOutline().viewDefs.currentName;
    doc().SetView("Planning", nullptr);
    EXPECT_EQ(doc().GetOutline().activeFilter, 0);
    EXPECT_EQ(doc().GetOutline().colorBy, static_cast<std::uint32_t>(kColorByPriority));
    // The view name, the filter and the colouring change together as one action, and SetViewDefs
    // before it records none. A single Undo therefore has to restore all three.
    EXPECT_EQ(doc().GetUndoStack().GetSize(), 1);
    EXPECT_EQ(doc().GetUndoDescription(0), "Set View");
    doc().Undo();
    EXPECT_EQ(doc().GetOutline().viewDefs.currentName, oldName);
    EXPECT_EQ(doc().GetOutline().activeFilter, -1);
    EXPECT_EQ(doc().GetOutline().colorBy, static_cast<std::uint32_t>(kColorByNone));
}

}  // namespace
