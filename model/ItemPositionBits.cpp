/*
 * Keeps a flag for each position of an item list and closes the gap when positions are removed.
 * The flags do not follow the list by themselves: a removal has to be repeated here, and
 * RemoveBranch must run while the list still holds the branch, because it asks the list for the
 * branch size.
 */
#include "ItemPositionBits.h"

#include "OutlineItemSet.h"
#include "OutlineItems.h"

#include <unordered_set>

CItemPositionBits::CItemPositionBits(const COutlineItems& items) : bits(items.size(), false), items(&items) {}

CItemPositionBits::CItemPositionBits(const COutlineItems& items, const COutlineItemSet& ids)
    : CItemPositionBits(items)
{
    if (ids.empty())
        return;
    // One pass instead of a lookup per id; only the first item of an id counts, as a lookup by id finds.
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t id = items[i]->GetId();
        if (ids.Contains(id) && seen.insert(id).second)
            bits[i] = true;
    }
}

bool CItemPositionBits::IsSet(int index) const
{
    // A negative index converts to a huge unsigned value, so one comparison rejects both ends of
    // the range.
    return static_cast<std::size_t>(index) < bits.size() && bits[static_cast<std::size_t>(index)];
}

void CItemPositionBits::Set(int index, bool value)
{
    if (static_cast<std::size_t>(index) < bits.size())
        bits[static_cast<std::size_t>(index)] = value;
}

void CItemPositionBits::RemoveBranch(int index)
{
    if (static_cast<std::size_t>(index) >= bits.size())
        return;
    const std::size_t first = static_cast<std::size_t>(index);
    // An index past the end of the list counts as a single bit. The clamp below keeps the erase
    // inside the vector: with 5 bits, index 3 and a branch of 4, only 2 are removed.
    std::size_t count = index < items->GetCount() ? static_cast<std::size_t>(items->GetBranchSize(index)) : 1;
    if (count > bits.size() - first)
        count = bits.size() - first;
    bits.erase(bits.begin() + static_cast<std::ptrdiff_t>(first), bits.begin() + static_cast<std::ptrdiff_t>(first + count));
}

void CItemPositionBits::RemoveAt(int index, bool withBranch)
{
    if (withBranch) {
        RemoveBranch(index);
        return;
    }
    if (static_cast<std::size_t>(index) < bits.size())
        bits.erase(bits.begin() + index);
}
