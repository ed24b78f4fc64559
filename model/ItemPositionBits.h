#pragma once
// One bit per index of an outline's item vector, marking the items of a group. Valid while the vector
// keeps the shape it was built for, apart from the removals made through it.

#include <cstddef>
#include <vector>

class COutlineItems;
class COutlineItemSet;

class CItemPositionBits {
public:
    // As many bits as the list has items, all clear.
    explicit CItemPositionBits(const COutlineItems& items);
    // The same, then the bit of the (first) item of each id in the set; ids no item has set nothing.
    CItemPositionBits(const COutlineItems& items, const COutlineItemSet& ids);

    int GetCount() const { return static_cast<int>(bits.size()); }
    bool IsSet(int index) const;  // false out of range
    void Set(int index, bool value = true);  // ignored out of range

    // Removes the bits of the item's branch (its branch size in the list), closing the gap.
    void RemoveBranch(int index);
    // RemoveBranch with withBranch, else the one bit at index.
    void RemoveAt(int index, bool withBranch);

private:
    std::vector<bool> bits;
    const COutlineItems* items;
};
