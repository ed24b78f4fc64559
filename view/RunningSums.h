#pragma once
// Running sums over a sequence of non-negative counts (the row counts, line counts and heights of the
// grid's blocks of rows, each of which may pass 2^31), held in a Fenwick tree: changing one count, the sum of the counts before a
// position and the position a running total falls in each take logarithmic time, so a block that grows or
// shrinks does not move every following one. Inserting or erasing positions shifts the compact count
// array and rebuilds the part of the tree from there on, in one pass over plain integers.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRunningSums {
public:
    void Clear()
    {
        values.clear();
        tree.assign(1, 0);
        total = 0;
        topStep = 0;
    }
    std::size_t Size() const { return values.size(); }
    std::int64_t Total() const { return total; }
    std::int64_t At(std::size_t i) const { return values[i]; }

    // Replaces the whole sequence.
    void Assign(std::vector<std::int64_t> counts)
    {
        values = std::move(counts);
        Rebuild();
    }
    void Set(std::size_t i, std::int64_t value)
    {
        const std::int64_t delta = value - values[i];
        if (delta == 0)
            return;
        values[i] = value;
        total += delta;
        for (std::size_t k = i + 1; k < tree.size(); k += k & (~k + 1))
            tree[k] += delta;
    }
    // The sum of the counts at positions before i (the total for i at or past the end).
    std::int64_t SumBefore(std::size_t i) const
    {
        if (i >= values.size())
            return total;
        std::int64_t sum = 0;
        for (std::size_t k = i; k > 0; k &= k - 1)
            sum += tree[k];
        return sum;
    }
    // The last position whose running sum before it is at or below value: the position whose span holds
    // value when its count is not zero. 0 for a value below the first count; Size() when empty.
    std::size_t Find(std::int64_t value) const
    {
        if (values.empty())
            return 0;
        // Descend to the largest p with SumBefore(p) <= value, skipping positions of count zero only
        // when something follows them.
        std::size_t position = 0;
        std::int64_t sum = 0;
        for (std::size_t step = topStep; step > 0; step >>= 1) {
            const std::size_t next = position + step;
            if (next < tree.size() && sum + tree[next] <= value) {
                position = next;
                sum += tree[next];
            }
        }
        // position counts the leading positions whose whole span lies at or below value.
        return position < values.size() ? position : values.size() - 1;
    }
    template <typename Count>
    void Insert(std::size_t at, const std::vector<Count>& counts)
    {
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), counts.begin(), counts.end());
        RebuildFrom(at);
    }
    void Erase(std::size_t at, std::size_t count)
    {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(at), values.begin() + static_cast<std::ptrdiff_t>(at + count));
        RebuildFrom(at);
    }

private:
    // The counts from position at on changed (shifted by an insert or erase). The nodes up to at cover
    // positions before it only and stay; of them, the ones a prefix query of at visits are exactly those
    // whose parents lie past at, and they pass their sums on as the linear build would.
    void RebuildFrom(std::size_t at)
    {
        const std::size_t n = values.size();
        tree.resize(n + 1);
        std::int64_t sum = 0;
        for (std::size_t i = at + 1; i <= n; ++i) {
            tree[i] = values[i - 1];
            sum += values[i - 1];
        }
        for (std::size_t j = at; j > 0; j &= j - 1) {
            sum += tree[j];
            const std::size_t parent = j + (j & (~j + 1));
            if (parent <= n)
                tree[parent] += tree[j];
        }
        for (std::size_t i = at + 1; i <= n; ++i) {
            const std::size_t parent = i + (i & (~i + 1));
            if (parent <= n)
                tree[parent] += tree[i];
        }
        total = sum;
        topStep = 1;
        while (topStep * 2 <= n)
            topStep *= 2;
        if (n == 0)
            topStep = 0;
    }

    // The linear build: every node passes its sum to the node above it.
    void Rebuild()
    {
        const std::size_t n = values.size();
        tree.assign(n + 1, 0);
        total = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            tree[i] += values[i - 1];
            total += values[i - 1];
            const std::size_t parent = i + (i & (~i + 1));
            if (parent <= n)
                tree[parent] += tree[i];
        }
        topStep = 1;
        while (topStep * 2 <= n)
            topStep *= 2;
        if (n == 0)
            topStep = 0;
    }

    std::vector<std::int64_t> values;
    std::vector<std::int64_t> tree{0};  // 1-based
    std::int64_t total = 0;
    std::size_t topStep = 0;
};
