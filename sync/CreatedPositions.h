#pragma once
// The current positions of the items a merge creates, one entry per item in creation order. Creating
// an item at a position moves every entry at or above it up by one, and the new entry takes that
// position. After the first creation no two entries share a position and their order never changes,
// so the entries are kept in position order, cut into blocks that each carry an amount added to all
// of their entries: a creation lifts the tail of its own block entry by entry and every later block
// through its amount, about the square root of the count each; reading an entry costs one addition.

#include <cstddef>
#include <cstdint>
#include <vector>

class CCreatedPositions {
public:
    // smallestBlock: the size below which blocks are not cut further (small in tests, to cut often).
    explicit CCreatedPositions(std::size_t smallestBlock = 32);

    // A new entry at position; every entry at or above it moves up by one. Returns the entry's index.
    std::size_t Insert(int position);
    // The entry's current position.
    int Get(std::size_t index) const { return stored[index] + blocks[blockOf[index]].offset; }
    std::size_t Size() const { return stored.size(); }
    void Clear();

private:
    struct Block {
        int offset = 0;                       // added to the stored value of every entry of the block
        std::vector<std::uint32_t> entries;   // in position order
    };
    int Last(const Block& block) const { return stored[block.entries.back()] + block.offset; }
    void CutIfLarge(std::size_t rank);

    std::size_t smallestBlock;
    std::vector<Block> blocks;            // by block number; a block keeps its number once made
    std::vector<std::uint32_t> order;     // the block numbers in position order
    std::vector<int> stored;              // per entry: its position less its block's offset
    std::vector<std::uint32_t> blockOf;   // per entry: its block's number
};
