// The gap array under the layout's item stamps against a plain vector after random insertions and
// erasures near and far from one another, its runs read forwards and backwards included.

#include "GapArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Applies one random edit per step to a CGapArray and to a std::vector, then compares the two in
// full, so a failure names the first step after which they differ. Position, kind of edit and
// length come from one generator, whose seed is printed with a failure. The vector defines the
// right answer: whatever it holds after an edit, the gap array must hold too.
TEST(GapArrayTest, RandomEditsMatchAPlainVector)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so n must be at least 1; n = 0 would divide by zero.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    CGapArray<int> gapped;
    std::vector<int> plain;
    int next = 0;
    for (int step = 0; step < 500; ++step) {
        // The + 1 lets the position equal the size, which is valid for inserting; with an empty
        // vector it gives pick(1) = 0.
        const auto at = static_cast<std::size_t>(pick(static_cast<int>(plain.size()) + 1));
        switch (pick(9)) {
        case 0:
        case 1:
        case 2: {
            // One insertion in five draws 0 to 199 values, so empty insertions occur too; the
            // others add 1 to 3.
            std::vector<int> added(static_cast<std::size_t>(pick(5) == 0 ? pick(200) : 1 + pick(3)));
            for (int& value : added)
                value = next++;
            gapped.insert(at, added.begin(), added.end());
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
            break;
        }
        case 3:
        case 4: {
            // Clipped to what lies behind the position: at the very end n is 0 and the erased
            // range is empty.
            const std::size_t n = std::min(plain.size() - at, static_cast<std::size_t>(pick(5) == 0 ? pick(100) : pick(3)));
            gapped.erase(at, at + n);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5:
            if (at < plain.size()) {
                gapped[at] = plain[at] = next++;
            }
            break;
        case 6:
            if (pick(20) == 0) {
                const auto n = static_cast<std::size_t>(pick(300));
                // The vector fills new places with 0, so growth must do the same here.
                gapped.resize(n);
                plain.resize(n);
            }
            break;
        case 7:
            if (pick(30) == 0) {
                gapped.clear();
                plain.clear();
            }
            break;
        // Case 8 edits nothing and compares the unchanged arrays again.
        default:
            break;
        }
        ASSERT_EQ(gapped.size(), plain.size()) << "step " << step;
        ASSERT_EQ(gapped.empty(), plain.empty()) << "step " << step;
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(gapped[i], plain[i]) << "step " << step << " index " << i;
        // Runs cover the array without a hole, forwards from every start and backwards from every end.
        for (std::size_t i = 0; i < plain.size(); i += 1 + plain.size() / 17) {
            std::size_t length = 0;
            const int* run = gapped.Run(i, length);
            // An empty run would keep a caller that advances by the length from ever moving on.
            ASSERT_GE(length, 1u);
            ASSERT_LE(i + length, plain.size());
            for (std::size_t k = 0; k < length; ++k)
                ASSERT_EQ(run[k], plain[i + k]) << "step " << step;
            const std::size_t end = i + 1;
            // The pointer is to the first element of the run, so before[length - 1] is element i.
            const int* before = gapped.RunBefore(end, length);
            ASSERT_GE(length, 1u);
            ASSERT_LE(length, end);
            for (std::size_t k = 0; k < length; ++k)
                ASSERT_EQ(before[k], plain[end - length + k]) << "step " << step;
        }
    }
}

}  // namespace
