#include "ItemMap.h"

#include "ItemFilter.h"
#include "Outline.h"

#include <algorithm>

// Both passes keep their own stacks instead of recursing: their depth follows the outline's depth, and
// an old archive may carry levels far beyond what the editor allows.

namespace {

// The end of the branch of the item at index within the list: its next sibling or the next shallower
// item, or the item count when the branch runs to the end.
int BranchEnd(const COutlineItems& items, int index)
{
    const int next = items.FindNextSibling(index, true);
    return next == -1 ? items.GetCount() : next;
}

}  // namespace

void CItemMap::Build(const COutline& outline, const COutlineItemSet& collapsed)
{
    const COutlineItems& items = outline.items;
    const int count = items.GetCount();

    CItemFilter filter;
    // Both passes test most items; each item is matched once. The cache lives only while this runs.
    struct CacheScope {
        CItemMap& map;
        ~CacheScope()
        {
            map.matchFilter = nullptr;
            map.matchCache.clear();
            map.matchCache.shrink_to_fit();
            map.keptAt.clear();
            map.keptAt.shrink_to_fit();
        }
    } cacheScope{*this};
    matchFilter = &filter;
    matchCache.assign(static_cast<std::size_t>(count), kUnknown);
    // The kept ids by index, for the marking pass; a map built again starts from the ids it kept.
    keptAt.assign(static_cast<std::size_t>(count), false);
    if (!keptIds.empty())
        for (int i = 0; i < count; ++i)
            keptAt[static_cast<std::size_t>(i)] = IsKept(*items.GetItem(i));
    if (const CItemFilter* active = outline.GetActiveFilter()) {
        filter = *active;
        if (!filter.flat)
            CollectKeptAncestors(outline, filter, 0, filter.hidesBranch ? filter.scopeLevel : 9999u);
    }

    assign(static_cast<std::size_t>(count), kHidden);
    const int zoom = outline.zoomItem;
    if (zoom >= 0 && zoom < count) {
        // The zoomed item itself is not part of the range, only its descendants.
        firstIndex = zoom + 1;
        endIndex = zoom + items.GetBranchSize(zoom);
    } else {
        firstIndex = 0;
        endIndex = count;
    }
    MarkVisible(outline, collapsed, filter, firstIndex, endIndex, false);
    for (int i = 0; i < count; ++i)
        if (keptAt[static_cast<std::size_t>(i)])
            keptIds.insert(keptIds.end(), items.GetItem(i)->GetId());
}

bool CItemMap::Matches(const CItemFilter& filter, const COutlineItem& item, int index)
{
    if (&filter != matchFilter || static_cast<std::size_t>(index) >= matchCache.size())
        return filter.Matches(item);
    std::int8_t& cached = matchCache[static_cast<std::size_t>(index)];
    if (cached == kUnknown)
        cached = filter.Matches(item) ? 1 : 0;
    return cached != 0;
}

bool CItemMap::IsKept(const COutlineItem& item) const
{
    return keptIds.count(item.GetId()) != 0;
}

void CItemMap::Keep(const COutlineItems& items, int index)
{
    // While Build runs the kept items are noted by index and go into the id set at its end, in list
    // order, where ids mostly grow: that keeps the set's inserts cheap.
    if (static_cast<std::size_t>(index) < keptAt.size())
        keptAt[static_cast<std::size_t>(index)] = true;
    else
        keptIds.insert(items.GetItem(index)->GetId());
}

bool CItemMap::IsKeptAt(int index, const COutlineItem& item) const
{
    return static_cast<std::size_t>(index) < keptAt.size() ? keptAt[static_cast<std::size_t>(index)] : IsKept(item);
}

void CItemMap::CollectHiddenIds(COutlineItemSet& out, const COutlineItems& items) const
{
    out.clear();
    const std::size_t n = std::min(size(), items.size());
    // Ids mostly grow along the list; the hint makes those inserts constant time.
    for (std::size_t i = 0; i < n; ++i)
        if ((*this)[i] == kHidden)
            out.insert(out.end(), items[i]->GetId());
}

bool CItemMap::CollectKeptAncestors(const COutline& outline, const CItemFilter& filter, int start,
                                    std::uint32_t levelLimit)
{
    const COutlineItems& items = outline.items;
    const int count = items.GetCount();
    if (start < 0 || start >= count)
        return false;
    const auto levelAt = [&items](int index) { return items.GetItem(index)->GetLevel(); };

    // One frame per sibling group being walked: the current sibling b, whether anything in the group
    // matched so far, whether b matched itself, and where the group ended. The next sibling is found
    // from the end of b's branch, which the walk of b's children already reached, so every item is
    // passed over a bounded number of times.
    struct Frame {
        int b;
        bool result;
        bool matched;
        int end;
    };
    const auto advance = [&](Frame& frame, int after) {
        while (after < count && levelAt(after) > levelAt(frame.b))
            ++after;
        frame.end = after;
        frame.b = after < count && levelAt(after) == levelAt(frame.b) ? after : -1;
    };

    std::vector<Frame> stack{{start, false, false, count}};
    for (;;) {
        Frame& frame = stack.back();
        if (frame.b == -1) {
            const bool below = frame.result;
            const int after = frame.end;
            stack.pop_back();
            if (stack.empty())
                return below;
            Frame& parent = stack.back();
            if (below) {
                if (!parent.matched)
                    Keep(items, parent.b);
                parent.result = true;
            }
            advance(parent, after);
            continue;
        }

        const int b = frame.b;
        const COutlineItem& item = *items.GetItem(b);
        frame.matched = Matches(filter, item, b);
        if (frame.matched)
            frame.result = true;
        if (!items.HasChildren(b) || item.GetLevel() >= levelLimit) {
            advance(frame, b + 1);
            continue;
        }

        if (filter.nextAction && item.IsNextActionParent()) {
            // Follow the chain of next actions below b: through picked next-action parents down to a
            // next action the filter accepts.
            bool found = false;
            int idx = b + 1;
            while (idx < count && levelAt(idx) < levelLimit) {
                bool isParent = false;
                const int p = outline.FindNextAction(idx, filter, true, &isParent);
                if (isParent) {
                    idx = p + 1;
                    continue;
                }
                found = p != -1;
                break;
            }
            if (found) {
                // The next-action parents along the chain stay visible as the path to the next action.
                for (int j = b + 1; j < count;) {
                    bool isParent = false;
                    const int p = outline.FindNextAction(j, filter, true, &isParent);
                    if (!isParent)
                        break;
                    Keep(items, p);
                    j = p + 1;
                }
                if (!frame.matched)
                    Keep(items, b);
                frame.result = true;
            }
            advance(frame, b + 1);
            continue;
        }

        stack.push_back({b + 1, false, false, count});
    }
}

void CItemMap::Mark(int index, int& count)
{
    (*this)[static_cast<std::size_t>(index)] = kShown;
    ++count;
}

int CItemMap::MarkBranch(const COutline& outline, const COutlineItemSet& collapsed, const CItemFilter& filter,
                         int index, int& count)
{
    const COutlineItems& items = outline.items;
    const int end = std::min(endIndex, items.GetCount());
    const std::uint32_t level = items.GetItem(index)->GetLevel();
    int k = index;
    do {
        Mark(k, count);
        if (!filter.flat && collapsed.ContainsItem(*items.GetItem(k))) {
            const int next = items.FindNextSibling(k, true);
            k = next == -1 ? end : next;
        } else {
            ++k;
        }
    } while (k < end && items.GetItem(k)->GetLevel() > level);
    return k;
}

int CItemMap::MarkVisible(const COutline& outline, const COutlineItemSet& collapsed, const CItemFilter& filter,
                          int i, int end, bool group)
{
    const COutlineItems& items = outline.items;
    const int count = items.GetCount();
    if (size() < static_cast<std::size_t>(count))
        resize(static_cast<std::size_t>(count), kHidden);
    const bool filterActive = outline.GetActiveFilter() != nullptr;
    const int mapEnd = std::min(endIndex, count);

    // One frame per run being marked. markParent is the next-action parent to mark once its children's
    // run has marked anything (-1: none).
    struct Frame {
        int i;
        int end;
        bool group;
        int count;
        int markParent;
    };
    std::vector<Frame> stack{{i, std::min(end, count), group, 0, -1}};
    for (;;) {
        Frame& frame = stack.back();
        if (frame.i >= frame.end || frame.i < 0) {
            Frame done = frame;
            stack.pop_back();
            if (done.markParent != -1 && done.count != 0 && !filter.flat)
                Mark(done.markParent, done.count);
            if (stack.empty())
                return done.count;
            stack.back().count += done.count;
            continue;
        }

        const int at = frame.i;
        if (!frame.group) {
            const COutlineItem& item = *items.GetItem(at);
            const std::uint32_t level = item.GetLevel();
            const bool kept = IsKeptAt(at, item);
            int d = at + 1;
            if (!filterActive || kept || Matches(filter, item, at)) {
                Mark(at, frame.count);
                if (!filter.flat && collapsed.ContainsItem(item)) {
                    const int next = items.FindNextSibling(at, true);
                    d = next == -1 ? frame.end : next;
                } else if (!kept && filter.shallow && level >= filter.scopeLevel) {
                    d = MarkBranch(outline, collapsed, filter, at, frame.count);
                }
            } else if (filter.hidesBranch && level >= filter.scopeLevel) {
                // The hidden item's branch is skipped untested; at the end of the list there is no sibling.
                const int next = items.FindNextSibling(at, true);
                d = next == -1 ? frame.end : next;
            }
            frame.group = filter.nextAction && item.IsNextActionParent() && d < mapEnd && d == at + 1 &&
                          items.GetItem(d)->GetLevel() > level;
            frame.i = d;
            continue;
        }

        // The children of a next-action parent: only the next action, with what hangs under it, is shown.
        int d = count;
        if (at > 0) {
            const int next = items.FindNextSibling(at - 1, true);
            d = next == -1 ? count : next;
        }
        // A caller's group that does not start at a first child still moves on.
        d = std::max(d, at + 1);
        bool isParent = false;
        const int f = outline.FindNextAction(at, filter, true, &isParent);
        frame.group = false;
        frame.i = d;
        if (f == -1)
            continue;

        const COutlineItem& picked = *items.GetItem(f);
        const bool pickedCollapsed = collapsed.ContainsItem(picked);
        const int pickedEnd = BranchEnd(items, f);
        if (isParent) {
            if (pickedCollapsed) {
                if (IsKeptAt(f, picked))
                    Mark(f, frame.count);
            } else {
                stack.push_back({f + 1, pickedEnd, picked.IsNextActionParent(), 0, f});
            }
            continue;
        }

        Mark(f, frame.count);
        if (items.HasChildren(f) && (!pickedCollapsed || filter.flat)) {
            if (filter.shallow && picked.GetLevel() >= filter.scopeLevel)
                MarkBranch(outline, collapsed, filter, f, frame.count);
            else if (!pickedCollapsed)
                stack.push_back({f + 1, pickedEnd, picked.IsNextActionParent(), 0, -1});
        }
    }
}
