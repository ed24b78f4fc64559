// Outline-wide edits beyond those undo restores through: the settings that record no action (completed
// colour, custom label, outline category, view definitions and columns, imported filters), switching
// filtering off, the filter queries and the collapse commands.

#include "OutlinerDoc.h"

#include "OutlineFile.h"
#include "UpdateHints.h"

#include <algorithm>
#include <string>
#include <vector>

// ---- settings without undo ----

void COutlinerDoc::SetCompletedColor(bool colorCompleted, std::uint32_t color)
{
    // There is no test for an unchanged value here, so each call marks the document modified and
    // redraws the views.
    outline.SetCompletedColor(colorCompleted, color);
    MarkModifiedWithoutUndo();
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

void COutlinerDoc::SetCustomLabel(const std::string& label)
{
    // Setting the same label again must not mark the document modified.
    if (label == outline.customLabel)
        return;
    outline.SetCustomLabel(label, true);
    MarkModifiedWithoutUndo();
    UpdateAllViews(nullptr, UpdateHint::viewsChanged, nullptr);
}

void COutlinerDoc::SetOutlineCategory(const std::string& name)
{
    if (name == outline.outlineCategory)
        return;
    // No hint is sent, so a caller that shows the category has to refresh it itself.
    outline.SetOutlineCategory(name);
    MarkModifiedWithoutUndo();
}

void COutlinerDoc::SetViewDefs(const COutlineViewDefs& views, CView* sender)
{
    if (views == outline.viewDefs)
        return;
    outline.SetViewDefs(views);
    MarkModifiedWithoutUndo();
    UpdateAllViews(sender, UpdateHint::viewsChanged, nullptr);
}

// Writes straight into the current view, with no modified mark and no hint; a caller that needs
// either must do it, or go through SetViewDefs.
void COutlinerDoc::SetCurrentViewColumns(const COutlineColumns& columns)
{
    outline.viewDefs.GetCurrentView().columns = columns;
}

void COutlinerDoc::SetFirstColumnWidth(int width)
{
    // Concerns column 0 of the first view, whichever view is current. front() on an empty list
    // would be undefined.
    if (!outline.viewDefs.empty())
        outline.viewDefs.front().columns.SetColumnWidth(0, width);
}

// ---- filters ----

bool COutlinerDoc::ImportFiltersFromFile(const std::string& path, std::string* error)
{
    // Read in full before anything changes, so a file that fails half-way leaves the list as it was.
    COutline source;
    std::string reason;
    if (!LoadOutlineFile(source, path, &reason)) {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    // A file without filters counts as success and leaves the document unmodified.
    if (source.filters.GetCount() == 0)
        return true;
    // The names must be taken before the append; afterwards the list alone no longer tells old
    // filters from new ones.
    std::vector<std::string> before;
    for (const CItemFilter& filter : outline.filters)
        before.push_back(filter.name);
    // Filters are found by name, so an imported one whose name is taken gets " (2)", " (3)", ...
    std::vector<std::string> taken = before;
    CItemFilterList imported = source.filters;
    std::vector<std::string> added;
    for (int i = 0; i < imported.GetCount(); ++i) {
        const std::string base = imported[i].name;
        std::string name = base;
        // The number is put on the original name each time: with "Due" and "Due (2)" taken, an
        // imported "Due" becomes "Due (3)".
        for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
            name = base + " (" + std::to_string(n) + ")";
        imported[i].name = name;
        // Names given in this loop count as taken as well, so two filters of the same name within
        // the file also end up distinct.
        taken.push_back(name);
        added.push_back(name);
    }
    outline.filters.AppendNew(imported);
    RemapFilterIndexes(before, added);
    MarkModifiedWithoutUndo();
    UpdateAllViews(nullptr, UpdateHint::filtersChanged, nullptr);
    return true;
}

void COutlinerDoc::TurnOffFilter()
{
    if (outline.activeFilter == -1)
        return;
    // The action needs the old index, so it is made before the filter is cleared.
    AddAction(std::make_unique<CActionSetActiveFilter>(outline.activeFilter));
    // Directly: the previous filter and the collapsed branches stay as they are.
    outline.activeFilter = -1;
    UpdateAllViews(nullptr, UpdateHint::displayChanged, nullptr);
}

std::string COutlinerDoc::GetActiveFilterName() const
{
    const CItemFilter* filter = GetActiveFilter();
    return filter != nullptr ? filter->name : std::string();
}

// ---- collapsing ----

void COutlinerDoc::CollapseBranch(int index)
{
    if (GetItemOrNull(index) == nullptr)
        return;
    // Undo gets the whole set of collapsed ids, not just this branch, so it must be copied before
    // the collapse changes it.
    AddAction(std::make_unique<CActionSetCollapsedItems>(outline.collapsedIds));
    outline.CollapseBranch(index);
    UpdateAllViews(nullptr, UpdateHint::collapseChanged, GetCurrentItem());
}

void COutlinerDoc::ExpandBranch(int index)
{
    if (GetItemOrNull(index) == nullptr)
        return;
    AddAction(std::make_unique<CActionSetCollapsedItems>(outline.collapsedIds));
    outline.ExpandBranch(index);
    UpdateAllViews(nullptr, UpdateHint::collapseChanged, nullptr);
}

void COutlinerDoc::CollapseToLevel(std::uint32_t level, bool alsoCompleted, CView* sender, int first, int end)
{
    // Found before collapsing: the current item's ancestor at the given level, or the first
    // top-level item when there is none. With level 1 and the current item at level 3, the level 1
    // ancestor becomes current.
    int target = outline.GetAncestorAtLevel(level, outline.currentItem);
    if (target == -1)
        target = outline.FindFirstTopLevelItem();
    AddAction(std::make_unique<CActionSetCollapsedItems>(outline.collapsedIds));
    outline.SetCollapseLevel(level, alsoCompleted, first, end);
    // The current item never stays inside a collapsed branch.
    if (target != -1)
        SetCurrentItem(target, 0, nullptr);
    // Sent after the current item has moved, so views that rebuild their rows find it among the
    // visible ones.
    UpdateAllViews(sender, UpdateHint::collapseChanged, nullptr);
}

void COutlinerDoc::ExpandAll()
{
    // With nothing collapsed, no empty undo step is recorded.
    if (outline.collapsedIds.empty())
        return;
    AddAction(std::make_unique<CActionSetCollapsedItems>(outline.collapsedIds));
    outline.collapsedIds.clear();
    UpdateAllViews(nullptr, UpdateHint::collapseChanged, nullptr);
}

bool COutlinerDoc::IsInCollapsedBranch(int index) const
{
    if (GetItemOrNull(index) == nullptr)
        return false;
    // The walk starts at the parent, so a collapsed item is not itself inside a collapsed branch
    // unless something above it is collapsed too. It ends with -1 at the top level.
    for (int parent = outline.items.FindParent(index); parent != -1; parent = outline.items.FindParent(parent))
        if (outline.IsCollapsedAt(parent))
            return true;
    return false;
}
