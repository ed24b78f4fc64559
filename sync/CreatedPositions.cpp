#include "CreatedPositions.h"

#include <algorithm>
#include <cmath>

CCreatedPositions::CCreatedPositions(std::size_t smallestBlock) : smallestBlock(std::max<std::size_t>(smallestBlock, 1)) {}

void CCreatedPositions::Clear()
{
    blocks.clear();
    order.clear();
    stored.clear();
    blockOf.clear();
}

std::size_t CCreatedPositions::Insert(int position)
{
    const auto index = static_cast<std::uint32_t>(stored.size());
    if (order.empty()) {
        blocks.push_back({0, {index}});
        order.push_back(0);
        stored.push_back(position);
        blockOf.push_back(0);
        return index;
    }
    // The first block whose last entry is at or above the position holds the entries that move; when
    // there is none, the new entry goes after all the others.
    auto found = std::partition_point(order.begin(), order.end(),
                                      [&](std::uint32_t b) { return Last(blocks[b]) < position; });
    std::size_t rank = found == order.end() ? order.size() - 1 : static_cast<std::size_t>(found - order.begin());
    Block& block = blocks[order[rank]];
    auto at = block.entries.end();
    if (found != order.end()) {
        at = std::partition_point(block.entries.begin(), block.entries.end(),
                                  [&](std::uint32_t e) { return stored[e] + block.offset < position; });
        for (auto e = at; e != block.entries.end(); ++e)
            ++stored[*e];
        for (std::size_t r = rank + 1; r < order.size(); ++r)
            ++blocks[order[r]].offset;
    }
    block.entries.insert(at, index);
    stored.push_back(position - block.offset);
    blockOf.push_back(order[rank]);
    CutIfLarge(rank);
    return index;
}

void CCreatedPositions::CutIfLarge(std::size_t rank)
{
    // Blocks of about the square root of the count balance the walk along a block against the walk
    // across the blocks.
    const auto target = std::max(smallestBlock, static_cast<std::size_t>(std::sqrt(static_cast<double>(stored.size()))));
    if (blocks[order[rank]].entries.size() <= 2 * target)
        return;
    const auto number = static_cast<std::uint32_t>(blocks.size());
    blocks.emplace_back();
    Block& cut = blocks[order[rank]];
    Block& tail = blocks.back();
    const auto half = static_cast<std::ptrdiff_t>(cut.entries.size() / 2);
    tail.offset = cut.offset;
    tail.entries.assign(cut.entries.begin() + half, cut.entries.end());
    cut.entries.erase(cut.entries.begin() + half, cut.entries.end());
    for (std::uint32_t e : tail.entries)
        blockOf[e] = number;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(rank) + 1, number);
}
