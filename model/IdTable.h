#pragma once
// A table from item ids to small values, for the lookups made per item over a whole outline: a merge's
// records and tree nodes, the ids placed so far, the duplicate and deleted-id checks of loading and
// saving. Ids are keyed as the merge keys them, as signed 32-bit numbers; an unsigned id cast to that
// type stays distinct. Open addressing with linear probing in one flat
// array, so an entry costs no allocation of its own and a lookup a probe or two; a node-based hash
// table would allocate (and later free) an entry per item of both outlines. The array is sized to the
// count expected, not to a power of two: memory touched for the first time costs more than a merge's
// lookups, so a table is kept as small as half full allows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Value>
class CIdTable {
public:
    CIdTable() = default;
    explicit CIdTable(std::size_t expected) { Reserve(expected); }

    // Room for count entries in all, so that filling the table does not grow it step by step.
    void Reserve(std::size_t count)
    {
        std::size_t wanted = std::max<std::size_t>(64, 2 * count + 2);
        if (wanted > slots.size())
            Rebuild(wanted);
    }

    Value* Find(std::int32_t id)
    {
        if (count == 0)
            return nullptr;
        for (std::size_t i = Home(id);; i = Next(i)) {
            Slot& slot = slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.id == id)
                return &slot.value;
        }
    }
    const Value* Find(std::int32_t id) const { return const_cast<CIdTable*>(this)->Find(id); }
    bool Contains(std::int32_t id) const { return Find(id) != nullptr; }

    // Enters the value unless the id is there already (which keeps its value). Returns the entry and
    // whether it was entered now.
    std::pair<Value*, bool> Insert(std::int32_t id, const Value& value)
    {
        // At most half full, so that a probe ends soon.
        if (2 * (count + 1) > slots.size())
            Rebuild(slots.empty() ? 64 : slots.size() * 2);
        std::size_t i = Home(id);
        for (; slots[i].used; i = Next(i))
            if (slots[i].id == id)
                return {&slots[i].value, false};
        slots[i].id = id;
        slots[i].used = true;
        slots[i].value = value;
        ++count;
        return {&slots[i].value, true};
    }

    // True when the id was there.
    bool Erase(std::int32_t id)
    {
        if (count == 0)
            return false;
        std::size_t i = Home(id);
        while (slots[i].used && slots[i].id != id)
            i = Next(i);
        if (!slots[i].used)
            return false;
        // Later entries of the run move back into the gap when their home allows, so no probe stops early.
        std::size_t gap = i;
        for (std::size_t j = Next(gap); slots[j].used; j = Next(j)) {
            std::size_t home = Home(slots[j].id);
            bool movable = gap <= j ? (home <= gap || home > j) : (home <= gap && home > j);
            if (movable) {
                slots[gap] = std::move(slots[j]);
                gap = j;
            }
        }
        slots[gap] = Slot{};
        --count;
        return true;
    }

    void Clear()
    {
        slots.clear();
        slots.shrink_to_fit();
        count = 0;
    }
    std::size_t Size() const { return count; }
    bool Empty() const { return count == 0; }

private:
    struct Slot {
        std::int32_t id = 0;
        bool used = false;
        Value value{};
    };
    // The id scrambled (Fibonacci hashing), then mapped onto the array by its high bits.
    std::size_t Home(std::int32_t id) const
    {
        const std::uint64_t hash = static_cast<std::uint32_t>(static_cast<std::uint32_t>(id) * 0x9E3779B1u);
        return static_cast<std::size_t>((hash * slots.size()) >> 32);
    }
    std::size_t Next(std::size_t i) const { return i + 1 == slots.size() ? 0 : i + 1; }
    void Rebuild(std::size_t size)
    {
        std::vector<Slot> old = std::move(slots);
        slots.assign(size, Slot{});
        count = 0;
        for (Slot& slot : old)
            if (slot.used)
                Insert(slot.id, slot.value);
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
};

// The ids alone.
class CIdSet {
public:
    CIdSet() = default;
    explicit CIdSet(std::size_t expected) : table(expected) {}
    void Reserve(std::size_t count) { table.Reserve(count); }
    // True when the id was not there yet.
    bool Insert(std::int32_t id) { return table.Insert(id, Empty{}).second; }
    bool Contains(std::int32_t id) const { return table.Contains(id); }
    bool Erase(std::int32_t id) { return table.Erase(id); }
    std::size_t Size() const { return table.Size(); }
    bool IsEmpty() const { return table.Empty(); }

private:
    struct Empty {};
    CIdTable<Empty> table;
};

// A set of ids as a bitmap up to the largest, for ids that are mostly dense (item ids are handed out one
// after another): a test is one bit, without hashing or walking a tree. Ids spread so far apart that the
// bitmap would cover more than bounds ids (and a margin) leave it unusable: the caller takes its general
// path. count is how many elements there are.
class CDenseIdBits {
public:
    template <typename Ids, typename IdOf>
    CDenseIdBits(const Ids& elements, std::size_t count, std::size_t bounds, IdOf idOf)
    {
        // The ids gathered once: the elements are walked (items dereferenced) a single time.
        std::vector<std::uint32_t> ids;
        ids.reserve(count);
        for (const auto& element : elements) {
            ids.push_back(idOf(element));
            largest = std::max(largest, ids.back());
        }
        const std::uint64_t words = std::uint64_t{largest} / 64 + 1;
        if (words > bounds / 64 + 1024)
            return;
        bits.resize(static_cast<std::size_t>(words));
        for (const std::uint32_t id : ids)
            bits[id / 64] |= std::uint64_t{1} << (id % 64);
    }
    bool IsUsable() const { return !bits.empty(); }
    bool Contains(std::uint32_t id) const { return id <= largest && (bits[id / 64] >> (id % 64) & 1) != 0; }

private:
    std::uint32_t largest = 0;
    std::vector<std::uint64_t> bits;
};
