// The merge of an outline's own settings between the desktop table (this one) and the handheld table:
// category names and icons, the outline's category, text colours and colour sets, filters, roll-up
// switches, the custom column and the outline id. The desktop's value wins where the desktop marked it
// changed, the handheld's otherwise; filters and colour sets go by their generations.

#include "OutlineTable.h"

#include "StringTable.h"
#include "SyncApp.h"
#include "SyncStringIds.h"

#include <algorithm>

namespace {

// The active filter, kept by its names while the lists change under it.
struct ActiveFilterKey {
    std::string name;
    std::string originalName;
};

ActiveFilterKey RememberActive(const COutline& outline)
{
    const CItemFilter* active = outline.GetActiveFilter();
    return active ? ActiveFilterKey{active->name, active->originalName} : ActiveFilterKey{};
}

void RestoreActive(COutline& outline, const ActiveFilterKey& key)
{
    outline.activeFilter = -1;
    if (key.name.empty() && key.originalName.empty())
        return;
    for (int i = 0; i < outline.filters.GetCount(); ++i) {
        const CItemFilter& f = outline.filters[i];
        if (f.originalName == key.originalName || f.originalName == key.name || f.name == key.name) {
            outline.activeFilter = static_cast<std::int16_t>(i);
            return;
        }
    }
}

void LogFilter(unsigned id, const std::string& name, const std::string& first, const std::string& second = {})
{
    GetSyncApp().WriteLogLine(FormatStringId(id, name.c_str(), first.c_str(), second.c_str()), 3);
}

void SyncCategoryNames(CCategoryList& desktop, CCategoryList& handheld)
{
    int count = std::max(desktop.GetCount(), handheld.GetCount());
    for (int i = 0; i < count; ++i) {
        bool inDesktop = i < desktop.GetCount();
        bool inHandheld = i < handheld.GetCount();
        std::string d = inDesktop ? desktop.GetName(i) : std::string();
        std::string h = inHandheld ? handheld.GetName(i) : std::string();
        if (d == h) {
            if (inDesktop)
                desktop.SetModified(i, false);
            if (inHandheld)
                handheld.SetModified(i, false);
        } else if (inDesktop && desktop.IsModified(i)) {
            // An emptied name never wipes the other side's: it is refilled instead.
            if (!d.empty() || !inHandheld) {
                handheld.SetName(i, d, true);
                desktop.SetModified(i, false);
            } else {
                desktop.SetName(i, h, false);
            }
        } else if (!h.empty() || !inDesktop) {
            desktop.SetName(i, h, false);
        } else {
            handheld.SetName(i, d, true);
        }
    }
}

}  // namespace

int COutlineTable::SyncOutlineInfo(COutlineTable& handheldTable)
{
    COutline& desktop = outline;
    COutline& handheld = handheldTable.outline;
    const std::string& desktopName = GetDescription();
    const std::string& handheldName = handheldTable.GetDescription();

    // 1. Category names.
    SyncCategoryNames(desktop.items.GetCategories(), handheld.items.GetCategories());

    // 2. The outline's own category.
    if (desktop.outlineCategory != handheld.outlineCategory) {
        if (desktop.categoryModified)
            handheld.SetOutlineCategory(desktop.outlineCategory);
        else
            desktop.SetOutlineCategory(handheld.outlineCategory);
    }
    desktop.categoryModified = false;
    handheld.categoryModified = false;

    // 3. Text colours, then the colour sets by generation.
    if (desktop.textColorsModified) {
        handheld.SetCompletedColor(desktop.colorCompleted, desktop.completedColor);
        handheld.colorBy = desktop.colorBy;
    } else {
        desktop.SetCompletedColor(handheld.colorCompleted, handheld.completedColor);
        desktop.colorBy = handheld.colorBy;
    }
    desktop.textColorsModified = false;
    handheld.textColorsModified = false;
    for (int i = 0; i < CColorSets::setCount; ++i) {
        if (handheld.colorSets.sets[i].GetGeneration() >= desktop.colorSets.sets[i].GetGeneration())
            desktop.colorSets.sets[i].Assign(handheld.colorSets.sets[i]);
        else
            handheld.colorSets.sets[i].Assign(desktop.colorSets.sets[i]);
    }

    // 4. Category icons.
    CCategoryList& desktopCategories = desktop.items.GetCategories();
    CCategoryList& handheldCategories = handheld.items.GetCategories();
    int both = std::min(desktopCategories.GetCount(), handheldCategories.GetCount());
    for (int i = 0; i < both; ++i) {
        int d = desktopCategories.GetIcon(i);
        int h = handheldCategories.GetIcon(i);
        if (d == h)
            continue;
        if (desktopCategories.IsIconModified(i))
            handheld.items.SetCategoryIcon(i, d, true);
        else
            desktop.items.SetCategoryIcon(i, h, true);
    }
    desktopCategories.ClearIconModifiedFlags();
    handheldCategories.ClearIconModifiedFlags();

    // 5. Filters, paired by their names at the last synchronisation.
    ActiveFilterKey desktopActive = RememberActive(desktop);
    ActiveFilterKey handheldActive = RememberActive(handheld);
    for (int i = 0; i < desktop.filters.GetCount();) {
        CItemFilter& mine = desktop.filters[i];
        int paired = handheld.FindFilterByOriginalName(mine.originalName);
        if (paired < 0) {
            if (!mine.isNew) {
                // It existed at the last synchronisation, so the handheld deleted it.
                LogFilter(SyncStringId::filterDeleted, mine.name, desktopName);
                desktop.filters.RemoveAt(i);
                continue;
            }
            mine.originalName = mine.name;
            mine.isNew = false;
            handheld.filters.AddFilter(mine);
            LogFilter(SyncStringId::filterAdded, mine.name, desktopName);
            ++i;
            continue;
        }
        CItemFilter& theirs = handheld.filters[paired];
        if (mine.generation == theirs.generation) {
            if (!(mine == theirs)) {
                mine = theirs;
                LogFilter(SyncStringId::filterCopied, theirs.name, desktopName, handheldName);
            }
        } else if (mine.generation > theirs.generation) {
            mine.originalName = mine.name;
            mine.isNew = false;
            theirs = mine;
            LogFilter(SyncStringId::filterCopied, mine.name, handheldName, desktopName);
        } else {
            mine = theirs;
            LogFilter(SyncStringId::filterCopied, theirs.name, desktopName, handheldName);
        }
        ++i;
    }
    for (int i = 0; i < handheld.filters.GetCount();) {
        CItemFilter& theirs = handheld.filters[i];
        if (desktop.FindFilterByOriginalName(theirs.originalName) >= 0) {
            ++i;
            continue;
        }
        if (!theirs.isNew) {
            LogFilter(SyncStringId::filterDeleted, theirs.name, handheldName);
            handheld.filters.RemoveAt(i);
            continue;
        }
        // Once on both sides the filter is no longer new anywhere; otherwise a later deletion on the
        // handheld would read as a new desktop filter and bring it back.
        theirs.originalName = theirs.name;
        theirs.isNew = false;
        desktop.filters.AddFilter(theirs);
        LogFilter(SyncStringId::filterAdded, theirs.name, handheldName);
        ++i;
    }
    // Copies may have renamed filters: keep both lists in name order and the active filter as it was.
    desktop.filters.SortByName();
    handheld.filters.SortByName();
    RestoreActive(desktop, desktopActive);
    RestoreActive(handheld, handheldActive);

    // 6. Roll-up switches.
    if (desktop.rollupStatus != handheld.rollupStatus) {
        if (desktop.rollupStatusModified)
            handheld.SetRollupStatus(desktop.rollupStatus);
        else
            desktop.SetRollupStatus(handheld.rollupStatus);
    }
    if (desktop.rollupDates != handheld.rollupDates) {
        if (desktop.rollupDatesModified)
            handheld.SetRollupDates(desktop.rollupDates);
        else
            desktop.SetRollupDates(handheld.rollupDates);
    }
    desktop.rollupStatusModified = desktop.rollupDatesModified = false;
    handheld.rollupStatusModified = handheld.rollupDatesModified = false;

    // 7. The custom column: its label, then its roll-up.
    if (desktop.customLabel != handheld.customLabel) {
        if (desktop.customLabelModified)
            handheld.SetCustomLabel(desktop.customLabel, false);
        else
            desktop.SetCustomLabel(handheld.customLabel, false);
    }
    desktop.customLabelModified = false;
    handheld.customLabelModified = false;
    OutlineRollupCustom desktopCustom = desktop.GetRollupCustom();
    OutlineRollupCustom handheldCustom = handheld.GetRollupCustom();
    if (desktopCustom.enabled != handheldCustom.enabled || desktopCustom.operation != handheldCustom.operation ||
        desktopCustom.include != handheldCustom.include) {
        OutlineRollupCustom chosen = desktop.rollupCustomModified ? desktopCustom : handheldCustom;
        chosen.modified = 0;
        desktop.SetRollupCustom(chosen);
        handheld.SetRollupCustom(chosen);
    }
    // Once both sides agree the marks have done their work.
    desktop.rollupCustomModified = false;
    handheld.rollupCustomModified = false;

    // 8. The outline id.
    if (desktop.outlineId != handheld.outlineId) {
        if (handheld.outlineId != 0)
            desktop.outlineId = handheld.outlineId;
        else
            handheld.outlineId = desktop.outlineId;
    }
    return 0;
}
