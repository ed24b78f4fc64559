/*
 * Fills an outline with fixed sample values that a test can compare after a round trip through a
 * handheld database. Populate works on the caller's outline in place and takes its parts from
 * MakeFilter and MakeView. Several values refer to each other by name, so the filters are added
 * before the active one is looked up, and the current view name and the filter name held by a view
 * have to match names used elsewhere in Populate.
 */
#pragma once
// Outline settings shared by the handheld database tests: a filter, a view and an outline with every
// setting the app-info block carries set away from its default.

#include "CategoryList.h"
#include "ItemFilter.h"
#include "Outline.h"
#include "OutlineViewDef.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace handheld_test {

inline COutlineViewDef MakeView(const std::string& name, std::initializer_list<std::pair<int, int>> columns)
{
    COutlineViewDef view;
    view.name = name;
    view.columns = COutlineColumns(OutlineColumnLayout());
    // The target position is the column count at the time of the call, so the pairs keep their
    // list order.
    for (const auto& [id, width] : columns)
        view.columns.SetColumn(view.columns.GetCount(), id, width);
    return view;
}

inline CItemFilter MakeFilter(const std::string& name)
{
    CItemFilter filter;
    filter.name = name;
    // Differs from the name, so a reader or writer that mixes up the two fields is noticed.
    filter.originalName = name + " (handheld)";
    filter.SetStatus(2);
    // The cast keeps the bit pattern of a value above 32767: 0xCE63 is 52835 and becomes -12701 as
    // a signed short.
    filter.SetStartDateCondition(CDateCondition(kDateOn, static_cast<short>(0xCE63), 1));
    filter.SetDueDateCondition(CDateCondition(kDateWithin, 0, 14));
    filter.SetCompletedDateCondition(CDateCondition(kDateAfter, static_cast<short>(0xCA63), 1));
    filter.SetPriority(3);
    filter.SetLinkCondition(4);
    filter.SetTaskType(2);
    filter.SetText("report");
    filter.searchNotes = true;
    filter.SetContact("Ann");
    filter.SetKeywords("home|work");
    filter.SetKeywordComparison(1);
    filter.SetFilterHidesBranch(true);
    filter.shallow = true;
    filter.scopeLevel = 2;
    filter.flat = true;
    filter.sortKey = kSortDueDate;
    filter.sortDescending = true;
    filter.SetNextAction(true);
    filter.nextActionAttribute = 2;
    filter.nextActionOption = 6;
    filter.SetReverse(true);
    filter.generation = 17;
    filter.isNew = false;
    filter.SetCategories(CCategorySet::FromMask(0x9));
    return filter;
}

// An outline with every setting the block carries away from its defaults.
inline void Populate(COutline& outline)
{
    CCategoryList& categories = outline.items.GetCategories();
    // Only slots 0, 1, 2 and 4 are named after this, which leaves a gap at slot 3.
    categories.Clear();
    categories.SetName(0, "Unfiled", false);
    // The last letter takes two bytes in UTF-8 and one in Windows-1252, so a missing conversion
    // changes the name.
    categories.SetName(1, "Caf\xC3\xA9", false);
    categories.SetName(2, "Home", false);
    categories.SetName(4, "Garden", false);
    categories.SetIcon(1, 1234, false);
    categories.SetIcon(4, 7, false);

    outline.fullNumberTo = 3;
    outline.showCompletionStatus = false;
    outline.showPriority = true;
    outline.showNotes = true;
    outline.showDates = 2;
    outline.rollupStatus = false;
    outline.defaultPriority = 3;
    outline.defaultType = 2;
    outline.defaultCategory = 2;
    outline.defaultStartDate = 2;
    outline.defaultDueDate = 1;
    outline.colorBy = kColorByPriority;
    outline.rollupDates = false;
    outline.autoTodoLink = true;
    const std::uint8_t styles[8] = {1, 2, 3, 4, 5, 0, 1, 2};
    // Copies eight entries, so numberingStyles must hold at least that many.
    std::copy(std::begin(styles), std::end(styles), std::begin(outline.numberingStyles));
    outline.defaultKeywords = 1;
    outline.colorCompleted = true;
    outline.completedColor = 0x112233;
    outline.currentItem = 2;
    outline.cursor = 5;
    outline.syncGeneration = 9;
    outline.categoryIndex = 4;
    outline.outlineCategory = "Work";
    outline.syncModified = false;
    for (int s = 0; s < CColorSets::setCount; ++s) {
        CColorSet& set = outline.colorSets.sets[s];
        set.Reset();
        // The sum carries out of the low byte: set 0 gets 0x0000FF, set 1 gets 0x000100. Together
        // with the generations 5, 6 and so on, this tells the sets apart.
        set.SetColor(0, 0x0000FFu + static_cast<std::uint32_t>(s));
        set.SetColor(3, 0x00FF00u);
        set.SetGeneration(5u + static_cast<std::uint32_t>(s));
    }
    outline.outlineId = 0x123456;
    outline.filters.AddFilter(MakeFilter("Beta"));
    outline.filters.AddFilter(MakeFilter("Alpha"));
    // Looked up by name once both filters are in, so the result holds whatever order AddFilter
    // keeps.
    outline.SetActiveFilter(outline.filters.FindByName("Beta"));
    outline.zoomItem = 1;
    // 256 does not fit in one byte, so an id cut to 8 bits would come back as 0.
    outline.collapsedIds.insert({1u, 256u});
    outline.knownIds.insert({1u, 256u, 999u});  // 999 carries no item: a deleted id
    outline.viewDefs.clear();
    outline.viewDefs.push_back(MakeView("Plain", {{kTextColumnId, 250}}));
    COutlineViewDef planning = MakeView("Planning", {{kTextColumnId, 300}, {1, 80}, {6, 90}, {14, 120}});
    planning.hasFilter = true;
    planning.filterName = "Alpha";
    planning.hasColorBy = true;
    planning.colorBy = 3;
    outline.viewDefs.push_back(planning);
    outline.viewDefs.currentName = "Planning";
    outline.customLabel = "Hours";
    outline.customLabelModified = true;
    outline.SetRollupCustom({0, 1, 3, 2});
}

}  // namespace handheld_test
