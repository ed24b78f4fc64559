/*
 * Copies or exchanges what a COutline holds. One list of member pairs serves both operations:
 * ForEachSetting goes through the pairs, and the op passed in decides whether each is assigned or
 * swapped. The items are not in that list, so each function deals with them itself.
 */
#include "OutlineState.h"

#include "Outline.h"

#include <utility>

namespace {

// Applies op to each pair of members other than the items, the preference blocks whole. Every member of
// COutline is named here, so a new member must be added here too.
template <class Op>
void ForEachSetting(COutline& a, COutline& b, Op op)
{
    op(a.knownIds, b.knownIds);
    op(a.collapsedIds, b.collapsedIds);
    op(a.linkedIds, b.linkedIds);
    op(a.deletedLinks, b.deletedLinks);
    // The casts select the base part, so op handles the block as one value and a new field inside
    // it needs no line here.
    op(static_cast<OutlineNewItemDefaults&>(a), static_cast<OutlineNewItemDefaults&>(b));
    op(static_cast<OutlineDisplayPrefs&>(a), static_cast<OutlineDisplayPrefs&>(b));
    op(static_cast<OutlineNumbering&>(a), static_cast<OutlineNumbering&>(b));
    op(static_cast<OutlineRollupPrefs&>(a), static_cast<OutlineRollupPrefs&>(b));
    op(static_cast<OutlineColorPrefs&>(a), static_cast<OutlineColorPrefs&>(b));
    op(a.rollupStatusModified, b.rollupStatusModified);
    op(a.rollupDatesModified, b.rollupDatesModified);
    op(a.currentItem, b.currentItem);
    op(a.cursor, b.cursor);
    op(a.categoryIndex, b.categoryIndex);
    op(a.outlineCategory, b.outlineCategory);
    op(a.categoryModified, b.categoryModified);
    op(a.syncGeneration, b.syncGeneration);
    op(a.syncModified, b.syncModified);
    op(a.linksModified, b.linksModified);
    op(a.activeFilter, b.activeFilter);
    op(a.previousFilter, b.previousFilter);
    op(a.filters, b.filters);
    op(a.viewDefs, b.viewDefs);
    op(a.textColorsModified, b.textColorsModified);
    op(a.outlineId, b.outlineId);
    op(a.zoomItem, b.zoomItem);
    op(a.notePanePercent, b.notePanePercent);
    op(a.customLabel, b.customLabel);
    op(a.customLabelModified, b.customLabelModified);
    op(a.rollupCustomModified, b.rollupCustomModified);
    op(a.convertedFromLegacy, b.convertedFromLegacy);
}

template <class T>
void CopyMember(T& to, const T& from)
{
    to = from;
}

}  // namespace

void CopyOutlineSettings(COutline& target, const COutline& source)
{
    // Without this check, copying an outline onto itself would delete its items.
    if (&target == &source)
        return;
    // The shared list takes two mutable outlines, hence the const_cast. CopyMember takes from as
    // const, so each assignment is a copy and source stays unchanged.
    ForEachSetting(target, const_cast<COutline&>(source), [](auto& to, auto& from) { CopyMember(to, from); });
    target.items.DeleteAllItems();
    // The categories belong to items, which the member list does not reach.
    target.items.SetCategories(source.items.GetCategories());
}

void SwapOutlines(COutline& a, COutline& b)
{
    if (&a == &b)
        return;
    using std::swap;
    swap(a.items, b.items);
    ForEachSetting(a, b, [](auto& x, auto& y) { swap(x, y); });
}
