#pragma once
// A set of item ids for the passes over a whole outline that only ask "seen before?": an open-addressing
// table sized once for the ids it will hold, in one block of memory, where a tree would allocate a node
// per id and a sort would cost n log n.

#include <cstddef>
#include <cstdint>
#include <vector>

class CItemIdTable {
public:
    // Room for count ids without growing.
    explicit CItemIdTable(std::size_t count)
    {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        slots.assign(size, 0);
        mask = size - 1;
    }

    // Adds the id; false when it was there already.
    bool Insert(std::uint32_t id)
    {
        if (id == 0) {  // 0 marks a free slot, so it is kept apart
            const bool added = !hasZero;
            hasZero = true;
            return added;
        }
        std::size_t at = Hash(id);
        while (slots[at] != 0) {
            if (slots[at] == id)
                return false;
            at = (at + 1) & mask;
        }
        slots[at] = id;
        return true;
    }

    bool Contains(std::uint32_t id) const
    {
        if (id == 0)
            return hasZero;
        for (std::size_t at = Hash(id);; at = (at + 1) & mask) {
            if (slots[at] == id)
                return true;
            if (slots[at] == 0)
                return false;
        }
    }

private:
    std::size_t Hash(std::uint32_t id) const { return (id * 0x9E3779B1u) & mask; }

    std::vector<std::uint32_t> slots;
    std::size_t mask = 0;
    bool hasZero = false;
};
