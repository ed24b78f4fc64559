// The running sums under the grid's row tops, against plain sums of a vector after random changes,
// inserts and erasures (counts of zero included, as rows without lines have).

#include "RunningSums.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

// Drives one CRunningSums and one plain vector through 400 identical random edits, then compares
// size, total, prefix sums and lookups after each step. ASSERT ends the run at the first mismatch,
// because every later step would build on containers that already differ.
TEST(RunningSumsTest, RandomEditsMatchPlainSums)
{
    // The seed differs from run to run; the trace prints it with a failure, so the same edits can
    // be replayed by putting that number here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    CRunningSums sums;
    std::vector<int> plain;
    EXPECT_EQ(sums.Total(), 0);
    EXPECT_EQ(sums.Find(5), 0u);
    for (int step = 0; step < 400; ++step) {
        // The range includes the size itself, so an insertion can land at the very end. Erase and
        // Set need an existing position and therefore check at first.
        const auto at = static_cast<std::size_t>(pick(static_cast<int>(plain.size()) + 1));
        switch (pick(4)) {
        case 0: {
            const std::vector<int> added(static_cast<std::size_t>(1 + pick(3)), pick(4) * 15);
            sums.Insert(at, added);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
            break;
        }
        case 1:
            if (at < plain.size()) {
                // Clamped to what is left: with 5 values and at = 4, a drawn count of 3 becomes 1.
                const std::size_t count = std::min<std::size_t>(plain.size() - at, 1 + static_cast<std::size_t>(pick(3)));
                sums.Erase(at, count);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(at + count));
            }
            break;
        default:
            if (at < plain.size()) {
                plain[at] = pick(5) * 15;
                sums.Set(at, plain[at]);
            }
            break;
        }
        ASSERT_EQ(sums.Size(), plain.size()) << "step " << step;
        ASSERT_EQ(sums.Total(), std::accumulate(plain.begin(), plain.end(), std::int64_t{0})) << "step " << step;
        std::int64_t before = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(sums.SumBefore(i), before) << "step " << step << " position " << i;
            // A value inside a position's span finds that position.
            if (plain[i] > 0) {
                // Both ends of the span must hit. With 15, 0, 30 the third value covers 15 to 44,
                // so Find(15) must give 2 and not the empty position 1.
                ASSERT_EQ(sums.Find(before), i) << "step " << step;
                ASSERT_EQ(sums.Find(before + plain[i] - 1), i) << "step " << step;
            }
            before += plain[i];
        }
        if (!plain.empty()) {
            // By now before is the total, and an offset beyond it must give the last position,
            // even if that one's value is zero.
            ASSERT_EQ(sums.Find(before + 100), plain.size() - 1) << "past the end, step " << step;
        }
    }
}

}  // namespace
