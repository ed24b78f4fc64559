#include "SlotPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Slots large enough that a few thousand fill a block.
constexpr std::size_t kSlot = 1000;

// Fills a slot with a pattern of its tag, and checks it.
void Stamp(void* slot, std::uint32_t tag) { std::memset(slot, static_cast<int>(tag & 0xFF), kSlot); }
bool HasStamp(const void* slot, std::uint32_t tag)
{
    const auto* bytes = static_cast<const unsigned char*>(slot);
    for (std::size_t i = 0; i < kSlot; ++i)
        if (bytes[i] != (tag & 0xFF))
            return false;
    return true;
}

TEST(SlotPoolTest, SlotsAreAlignedAndBlocksGoBackAsTheirLastSlotGoes)
{
    CSlotPoolCore pool(kSlot, 64);
    const std::size_t perBlock = pool.GetSlotsPerBlock();
    ASSERT_GT(perBlock, 1000u);
    ASSERT_LE(perBlock * kSlot, CSlotPoolCore::kBlockSize);

    // Three blocks' worth.
    std::vector<void*> slots;
    for (std::size_t i = 0; i < 3 * perBlock; ++i) {
        slots.push_back(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()) % 64, 0u);
    }
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_EQ(pool.GetLiveCount(), 3 * perBlock);

    // Emptying the second block keeps it back; emptying the first gives it to the system.
    for (std::size_t i = perBlock; i < 2 * perBlock; ++i)
        pool.Release(slots[i]);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    for (std::size_t i = 0; i < perBlock; ++i)
        pool.Release(slots[i]);
    EXPECT_EQ(pool.GetBlockCount(), 2u);

    // The block kept back serves the next slots before any new one is mapped.
    std::vector<void*> again;
    for (std::size_t i = 0; i < perBlock; ++i)
        again.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 2u);

    for (std::size_t i = 2 * perBlock; i < 3 * perBlock; ++i)
        pool.Release(slots[i]);
    for (void* slot : again)
        pool.Release(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

// Random takes and gives against a map of live slots: no slot is handed out twice, none is overwritten
// while held, and when all are given back only the block kept back remains.
TEST(SlotPoolTest, RandomTakesAndGivesNeverShareASlot)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    CSlotPoolCore pool(kSlot, 8);
    std::unordered_map<void*, std::uint32_t> live;
    std::vector<void*> order;
    std::uint32_t tag = 0;
    for (int step = 0; step < 40000; ++step) {
        // Grows for a while, then shrinks, so that blocks fill, empty and are reused.
        const int growPercent = step < 25000 ? 65 : 30;
        if (order.empty() || static_cast<int>(rng() % 100) < growPercent) {
            void* slot = pool.Allocate();
            ASSERT_TRUE(live.emplace(slot, ++tag).second) << "a held slot was handed out again";
            Stamp(slot, tag);
            order.push_back(slot);
        } else {
            const std::size_t at = rng() % order.size();
            void* slot = order[at];
            ASSERT_TRUE(HasStamp(slot, live[slot])) << "a held slot was overwritten";
            pool.Release(slot);
            live.erase(slot);
            order[at] = order.back();
            order.pop_back();
        }
        ASSERT_EQ(pool.GetLiveCount(), live.size());
    }
    for (void* slot : order) {
        ASSERT_TRUE(HasStamp(slot, live[slot]));
        pool.Release(slot);
    }
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(SlotPoolTest, ThreadsTakeAndGiveAtOnce)
{
    CSlotPoolCore pool(48, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, t] {
            std::vector<void*> held;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 5000; ++i) {
                    held.push_back(pool.Allocate());
                    std::memset(held.back(), t, 48);
                }
                for (void* slot : held) {
                    const auto* bytes = static_cast<const unsigned char*>(slot);
                    if (bytes[0] != t || bytes[47] != t)
                        std::abort();
                    pool.Release(slot);
                }
                held.clear();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(SlotPoolTest, AProgramCanKeepMoreEmptyBlocks)
{
    CSlotPoolCore::SetKeptEmptyBlocks(3);
    CSlotPoolCore pool(kSlot, 8);
    std::vector<void*> slots;
    for (std::size_t i = 0; i < 5 * pool.GetSlotsPerBlock(); ++i)
        slots.push_back(pool.Allocate());
    for (void* slot : slots)
        pool.Release(slot);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    // The kept blocks serve again before any new one is mapped.
    slots.clear();
    for (std::size_t i = 0; i < 3 * pool.GetSlotsPerBlock(); ++i)
        slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    for (void* slot : slots)
        pool.Release(slot);
    // Back to one: the others go at once.
    CSlotPoolCore::SetKeptEmptyBlocks(1);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

// A shared library holds a pool of its own for the same slot size; a slot given back through the other
// pool still goes back to the pool that made it.
TEST(SlotPoolTest, ASlotGoesBackToThePoolThatMadeIt)
{
    CSlotPoolCore maker(kSlot, 8), other(kSlot, 8);
    void* kept = other.Allocate();
    void* slot = maker.Allocate();
    other.Release(slot);
    EXPECT_EQ(maker.GetLiveCount(), 0u);
    EXPECT_EQ(other.GetLiveCount(), 1u);
    EXPECT_EQ(maker.Allocate(), slot);  // from the same block, not lost to the other pool
    maker.Release(slot);
    other.Release(kept);
    EXPECT_EQ(other.GetLiveCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SlotPoolDeathTest, ReadingAFreedSlotIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CSlotPoolCore pool(kSlot, 8);
    void* kept = pool.Allocate();
    auto* slot = static_cast<volatile char*>(pool.Allocate());
    slot[10] = 1;
    pool.Release(const_cast<char*>(slot));
    EXPECT_DEATH(static_cast<void>(slot[10]), "use-after-poison");
    pool.Release(kept);
}
#endif

}  // namespace
