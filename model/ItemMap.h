#pragma once
// The visible-item map: for one outline state, which items are shown under the active filter, the zoomed
// branch and a set of collapsed items. One entry per item index: -1 not shown, -2 shown (the view's
// layout later overwrites shown entries with row numbers). Built once per state and thrown away after
// any change.

#include <cstdint>
#include <set>
#include <vector>

class CItemFilter;
class COutline;
class COutlineItem;
class COutlineItems;
class COutlineItemSet;

class CItemMap : public std::vector<std::int32_t> {
public:
    static constexpr std::int32_t kHidden = -1;
    static constexpr std::int32_t kShown = -2;

    CItemMap() = default;
    virtual ~CItemMap() = default;
    // Moves stay moves despite the virtual destructor: a layout hands its map of every item aside.
    CItemMap(const CItemMap&) = default;
    CItemMap& operator=(const CItemMap&) = default;
    CItemMap(CItemMap&&) noexcept = default;
    CItemMap& operator=(CItemMap&&) noexcept = default;

    // collapsed: the outline's collapsed ids, or an empty set to ignore collapsing.
    void Build(const COutline& outline, const COutlineItemSet& collapsed);

    bool IsShown(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < size() && (*this)[static_cast<std::size_t>(index)] != kHidden;
    }
    // The item fails the filter but stays visible for a matching descendant.
    bool IsKept(const COutlineItem& item) const;
    // Clears out, then adds the id of every item that is not shown.
    void CollectHiddenIds(COutlineItemSet& out, const COutlineItems& items) const;

    // The two passes of Build. CollectKeptAncestors walks the sibling group from start and returns whether
    // anything in it, or below it within the level limit, matched; MarkVisible marks [i, end) and returns
    // how many items it marked.
    bool CollectKeptAncestors(const COutline& outline, const CItemFilter& filter, int start, std::uint32_t levelLimit);
    int MarkVisible(const COutline& outline, const COutlineItemSet& collapsed, const CItemFilter& filter, int i,
                    int end, bool group);

    int GetFirstIndex() const { return firstIndex; }
    int GetEndIndex() const { return endIndex; }
    const std::set<std::uint32_t>& GetKeptIds() const { return keptIds; }

private:
    static constexpr std::int8_t kUnknown = -1;

    // CItemFilter::Matches of the item at index, remembered while Build runs.
    bool Matches(const CItemFilter& filter, const COutlineItem& item, int index);
    void Keep(const COutlineItems& items, int index);
    bool IsKeptAt(int index, const COutlineItem& item) const;
    void Mark(int index, int& count);
    // Marks the item at index and its branch down to the end of the range; collapsed items inside keep
    // their children hidden unless the filter is flat. Returns the index after the branch.
    int MarkBranch(const COutline& outline, const COutlineItemSet& collapsed, const CItemFilter& filter,
                   int index, int& count);

    int firstIndex = 0;
    int endIndex = 0;
    std::set<std::uint32_t> keptIds;
    std::vector<bool> keptAt;  // the kept items by index while Build runs
    const CItemFilter* matchFilter = nullptr;
    std::vector<std::int8_t> matchCache;
};
