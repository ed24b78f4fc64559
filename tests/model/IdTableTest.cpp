// The flat id table against a plain map: inserts of new and present ids (a present id keeps its
// first value, as the tree indexes rely on), erases that must move later entries of a run back, and
// reservations at any point, on ids that crowd together and wrap around the end of the array.

#include "IdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>

TEST(IdTable, AgreesWithAMapAfterRandomInsertsErasesAndReservations)
{
    const unsigned seed = 20261218;
    std::mt19937 random(seed);
    CIdTable<int> table;
    CIdSet set;
    std::map<std::int32_t, int> reference;
    std::set<std::int32_t> used;
    for (int step = 0; step < 30000; ++step) {
        // Small ids, ids far apart, negative ids and the extremes.
        std::int32_t id;
        switch (random() % 4) {
        case 0:
            id = static_cast<std::int32_t>(random() % 500);
            break;
        case 1:
            id = static_cast<std::int32_t>((random() % 300) * 65536);
            break;
        case 2:
            id = -static_cast<std::int32_t>(random() % 400);
            break;
        default:
            id = random() % 2 ? INT32_MAX - static_cast<std::int32_t>(random() % 3)
                              : INT32_MIN + static_cast<std::int32_t>(random() % 3);
            break;
        }
        used.insert(id);
        const unsigned op = random() % 10;
        if (op < 6) {
            const int value = step;
            auto [entry, inserted] = table.Insert(id, value);
            auto [it, refInserted] = reference.try_emplace(id, value);
            ASSERT_EQ(inserted, refInserted) << "seed " << seed << " step " << step << " id " << id;
            ASSERT_EQ(*entry, it->second) << "seed " << seed << " step " << step << " id " << id;
            ASSERT_EQ(set.Insert(id), refInserted) << "seed " << seed << " step " << step;
        } else if (op < 9) {
            const bool erased = reference.erase(id) != 0;
            ASSERT_EQ(table.Erase(id), erased) << "seed " << seed << " step " << step << " id " << id;
            ASSERT_EQ(set.Erase(id), erased) << "seed " << seed << " step " << step;
        } else {
            table.Reserve(reference.size() + random() % 2000);
        }
        ASSERT_EQ(table.Size(), reference.size()) << "seed " << seed << " step " << step;
        if (step % 101 == 0 || step == 29999) {
            for (std::int32_t probe : used) {
                auto it = reference.find(probe);
                const int* found = table.Find(probe);
                ASSERT_EQ(found != nullptr, it != reference.end()) << "seed " << seed << " step " << step << " id " << probe;
                if (found) {
                    ASSERT_EQ(*found, it->second) << "seed " << seed << " step " << step << " id " << probe;
                }
                ASSERT_EQ(set.Contains(probe), it != reference.end()) << "seed " << seed << " step " << step;
            }
        }
    }
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(reference.empty() ? 0 : reference.begin()->first), nullptr);
}
