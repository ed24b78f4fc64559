// The created items' positions against the plain rule: an insertion at P moves every entry at or above
// P up by one and the new entry takes P.

#include "CreatedPositions.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Pattern {
    const char* name;
    std::size_t smallestBlock;  // 1 cuts blocks as soon as they hold three entries
    int spread;                 // positions drawn from [0, count + spread); 0: only the ends and a few spots
};

}  // namespace

TEST(CreatedPositions, EveryInsertMovesTheEntriesAtOrAboveItAsPlainShiftingWould)
{
    const unsigned seed = std::random_device{}();
    const Pattern patterns[] = {
        {"tiny blocks, scattered", 1, 50},
        {"tiny blocks, ends and repeats", 1, 0},
        {"default blocks, scattered", 32, 5000},
        {"default blocks, ends and repeats", 32, 0},
    };
    for (const Pattern& pattern : patterns) {
        std::mt19937 random(seed);
        CCreatedPositions positions(pattern.smallestBlock);
        std::vector<int> expected;
        for (int n = 0; n < 3000; ++n) {
            int at = 0;
            if (pattern.spread > 0) {
                at = static_cast<int>(random() % static_cast<unsigned>(n + pattern.spread));
            } else {
                const int spots[] = {0, n, n + 7, 3, n / 2};
                at = spots[random() % 5];
            }
            for (int& position : expected)
                position += position >= at ? 1 : 0;
            expected.push_back(at);
            ASSERT_EQ(positions.Insert(at), static_cast<std::size_t>(n)) << pattern.name << ", seed " << seed;
            std::vector<int> actual;
            for (std::size_t i = 0; i < positions.Size(); ++i)
                actual.push_back(positions.Get(i));
            ASSERT_EQ(actual, expected) << pattern.name << ", after " << n << ", seed " << seed;
        }
        positions.Clear();
        EXPECT_EQ(positions.Size(), 0u);
        positions.Insert(4);
        EXPECT_EQ(positions.Get(0), 4) << pattern.name;
    }
}
