#include "OutlineState.h"

#include "Outline.h"

#include <utility>

namespace {

// Applies op to each pair of members other than the items. Every member of COutline is named here, so a
// new member must be added here too.
template <class Op>
void ForEachSetting(COutline& a, COutline& b, Op op)
{
    op(a.knownIds, b.knownIds);
    op(a.collapsedIds, b.collapsedIds);
    op(a.linkedIds, b.linkedIds);
    op(a.deletedLinks, b.deletedLinks);
    op(a.defaultType, b.defaultType);
    op(a.defaultPriority, b.defaultPriority);
    op(a.defaultStartDate, b.defaultStartDate);
    op(a.defaultDueDate, b.defaultDueDate);
    op(a.defaultCategory, b.defaultCategory);
    op(a.defaultKeywords, b.defaultKeywords);
    op(a.autoTodoLink, b.autoTodoLink);
    op(a.fullNumberTo, b.fullNumberTo);
    op(a.numbersHidden, b.numbersHidden);
    op(a.showCompletionStatus, b.showCompletionStatus);
    op(a.showPriority, b.showPriority);
    op(a.showNotes, b.showNotes);
    op(a.showDates, b.showDates);
    op(a.showSelectionGutter, b.showSelectionGutter);
    op(a.numberingStyles, b.numberingStyles);
    op(a.rollupStatus, b.rollupStatus);
    op(a.rollupStatusModified, b.rollupStatusModified);
    op(a.rollupDates, b.rollupDates);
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
    op(a.colorSets, b.colorSets);
    op(a.colorBy, b.colorBy);
    op(a.colorCompleted, b.colorCompleted);
    op(a.completedColor, b.completedColor);
    op(a.textColorsModified, b.textColorsModified);
    op(a.outlineId, b.outlineId);
    op(a.zoomItem, b.zoomItem);
    op(a.notePanePercent, b.notePanePercent);
    op(a.customLabel, b.customLabel);
    op(a.customLabelModified, b.customLabelModified);
    op(a.rollupCustom, b.rollupCustom);
    op(a.rollupCustomModified, b.rollupCustomModified);
    op(a.rollupCustomOperation, b.rollupCustomOperation);
    op(a.rollupCustomInclude, b.rollupCustomInclude);
    op(a.convertedFromLegacy, b.convertedFromLegacy);
}

template <class T, std::size_t N>
void CopyMember(T (&to)[N], const T (&from)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        to[i] = from[i];
}

template <class T>
void CopyMember(T& to, const T& from)
{
    to = from;
}

}  // namespace

void CopyOutlineSettings(COutline& target, const COutline& source)
{
    if (&target == &source)
        return;
    ForEachSetting(target, const_cast<COutline&>(source), [](auto& to, auto& from) { CopyMember(to, from); });
    target.items.DeleteAllItems();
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
