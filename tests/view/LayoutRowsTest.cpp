// The grid's blocked row storage against a plain vector of rows after random inserts, erasures, item
// shifts and changed heights and levels, with blocks of a few rows so that every edit crosses block boundaries,
// splits and merges them, and empties the storage now and then.

#include "LayoutRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

namespace {

// Restores the block size after a test that made it small.
struct BlockRowsScope {
    explicit BlockRowsScope(std::size_t rows) { CLayoutRows::SetBlockRows(rows); }
    ~BlockRowsScope() { CLayoutRows::SetBlockRows(saved); }
    std::size_t saved = CLayoutRows::BlockRows();
};

LayoutRow MakeRow(std::uint32_t item, std::uint32_t lines, int height)
{
    LayoutRow row;
    row.item = item;
    row.lineCount = lines;
    row.height = height;
    row.numberAtLevel = static_cast<int>(item) * 7;
    row.level = item % 5 == 0 ? 300 : item % 4;  // beyond a byte now and then
    return row;
}

// Every query of the rows against the plain vector.
void ExpectSame(CLayoutRows& rows, const std::vector<LayoutRow>& plain, const std::string& step)
{
    ASSERT_EQ(rows.size(), plain.size()) << step;
    ASSERT_EQ(rows.empty(), plain.empty()) << step;
    std::int64_t lines = 0;
    std::int64_t top = 0;
    for (std::size_t r = 0; r < plain.size(); ++r) {
        ASSERT_EQ(rows.Exact(r).item, plain[r].item) << step << " row " << r;
        ASSERT_EQ(rows.Exact(r).numberAtLevel, plain[r].numberAtLevel) << step << " row " << r;
        ASSERT_EQ(rows.LinesBefore(r), lines) << step << " row " << r;
        ASSERT_EQ(rows.TopBefore(r), top) << step << " row " << r;
        // A line or y inside a row finds it; rows without lines are passed over.
        if (plain[r].lineCount > 0) {
            ASSERT_EQ(rows.FindLine(lines), r) << step << " row " << r;
            ASSERT_EQ(rows.FindLine(lines + plain[r].lineCount - 1), r) << step << " row " << r;
        }
        if (plain[r].height > 0) {
            ASSERT_EQ(rows.FindTop(top), r) << step << " row " << r;
            ASSERT_EQ(rows.FindTop(top + plain[r].height - 1), r) << step << " row " << r;
        }
        lines += plain[r].lineCount;
        top += plain[r].height;
    }
    ASSERT_EQ(rows.TotalLines(), lines) << step;
    ASSERT_EQ(rows.TotalHeight(), top) << step;
    ASSERT_EQ(rows.LinesBefore(plain.size()), lines) << step;
    ASSERT_EQ(rows.FindLine(-1), 0u) << step;
    ASSERT_EQ(rows.FindTop(top + 50), plain.empty() ? 0 : plain.size() - 1) << step;
    // The rows are kept in item order: the first row at or after each item, from each start.
    const std::uint32_t lastItem = plain.empty() ? 0 : plain.back().item;
    for (std::uint32_t item = 0; item <= lastItem + 1; item += 1 + item / 8) {
        std::size_t expected = 0;
        while (expected < plain.size() && plain[expected].item < item)
            ++expected;
        ASSERT_EQ(rows.LowerBoundItem(item), expected) << step << " item " << item;
        const std::size_t from = plain.size() / 2;
        ASSERT_EQ(rows.LowerBoundItem(item, from), std::max(expected, from)) << step << " item " << item;
    }
    std::size_t r = 0;
    for (const LayoutRow& row : rows)
        ASSERT_EQ(row.item, plain[r++].item) << step;
    ASSERT_EQ(r, plain.size()) << step;
    // A walk from the middle sees every row after it with its level, and stops when told.
    const std::size_t from = plain.size() / 3;
    std::size_t next = from;
    const std::size_t stopAt = from + (plain.size() - from) / 2;
    rows.VisitFrom(from, [&](std::uint32_t level, LayoutRow& row, std::size_t position) {
        EXPECT_EQ(position, next);
        EXPECT_EQ(level, std::min<std::uint32_t>(plain[position].level, 255)) << step << " row " << position;
        EXPECT_EQ(row.numberAtLevel, plain[position].numberAtLevel) << step << " row " << position;
        ++next;
        return position < stopAt ? 255 : -1;
    });
    if (from < plain.size()) {
        ASSERT_EQ(next, std::min(plain.size(), stopAt + 1)) << step;
    }
}

TEST(LayoutRowsTest, RandomEditsMatchAPlainVector)
{
    // LAYOUT_SEED replays a failed run.
    const char* replay = std::getenv("LAYOUT_SEED");
    const unsigned seed = replay != nullptr ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const BlockRowsScope scope(static_cast<std::size_t>(2 + pick(4)));

    CLayoutRows rows;
    std::vector<LayoutRow> plain;
    // Items stay increasing along the rows, with gaps for the items that are not shown.
    const auto itemBefore = [&plain](std::size_t at) { return at == 0 ? 0u : plain[at - 1].item + 1; };
    ExpectSame(rows, plain, "empty");
    for (int step = 0; step < 300; ++step) {
        const auto at = static_cast<std::size_t>(pick(static_cast<int>(plain.size()) + 1));
        std::string what = "step " + std::to_string(step);
        switch (pick(7)) {
        case 0:
        case 1: {
            // A run of rows (a whole expanded branch, sometimes) at one place: the items behind move on.
            const std::size_t n = static_cast<std::size_t>(pick(4) == 0 ? 1 + pick(30) : 1 + pick(3));
            what += " insert " + std::to_string(n) + " at " + std::to_string(at);
            const std::uint32_t first = itemBefore(at);
            for (std::size_t k = at; k < plain.size(); ++k)
                plain[k].item += static_cast<std::uint32_t>(n + 1);
            rows.ShiftItems(at, static_cast<std::int64_t>(n) + 1);
            std::vector<LayoutRow> added;
            for (std::size_t k = 0; k < n; ++k)
                added.push_back(MakeRow(first + static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(pick(3)), pick(3) * 15));
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
            rows.Insert(at, added);
            EXPECT_TRUE(added.empty());
            break;
        }
        case 2: {
            const std::size_t n = std::min(plain.size() - at, static_cast<std::size_t>(pick(4) == 0 ? pick(40) : 1 + pick(3)));
            what += " erase " + std::to_string(n) + " at " + std::to_string(at);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(at + n));
            rows.Erase(at, at + n);
            // The items behind move back, not below the row before them.
            if (at < plain.size()) {
                const std::uint32_t room = plain[at].item - itemBefore(at);
                const std::uint32_t back = room == 0 ? 0 : static_cast<std::uint32_t>(pick(static_cast<int>(room) + 1));
                for (std::size_t k = at; k < plain.size(); ++k)
                    plain[k].item -= back;
                rows.ShiftItems(at, -static_cast<std::int64_t>(back));
            }
            break;
        }
        case 3:
            if (at < plain.size()) {
                // A row wrapped again: a run of rows changes its lines and heights.
                const std::size_t n = std::min(plain.size() - at, static_cast<std::size_t>(1 + pick(6)));
                what += " resum " + std::to_string(n) + " at " + std::to_string(at);
                for (std::size_t k = at; k < at + n; ++k) {
                    plain[k].lineCount = static_cast<std::uint32_t>(pick(4));
                    plain[k].height = static_cast<int>(plain[k].lineCount) * 15 + pick(2);
                    plain[k].level = static_cast<std::uint32_t>(pick(6));
                    rows.Exact(k).lineCount = plain[k].lineCount;
                    rows.Exact(k).height = plain[k].height;
                    rows.Exact(k).level = plain[k].level;
                }
                if (n == 1)
                    rows.Resum(at);
                else
                    rows.Resum(at, at + n);
            }
            break;
        case 4:
            if (pick(10) == 0) {
                what += " take all and assign back";
                std::vector<LayoutRow> all = rows.TakeAll();
                ASSERT_TRUE(rows.empty());
                ASSERT_EQ(all.size(), plain.size());
                rows.Assign(all);
            } else if (pick(10) == 0) {
                what += " clear";
                rows.clear();
                plain.clear();
            }
            break;
        default: {
            what += " append";
            LayoutRow row = MakeRow(itemBefore(plain.size()) + static_cast<std::uint32_t>(pick(2)), 1, 15);
            plain.push_back(row);
            rows.push_back(std::move(row));
            break;
        }
        }
        ExpectSame(rows, plain, what);
        if (HasFatalFailure())
            return;
    }
}

// A walk that asks only for rows at or above a level passes over the deeper ones, across blocks and
// in runs longer than a word of levels, with levels at the edges of a byte's top bit and beyond a byte.
TEST(LayoutRowsTest, WalkPassesOverDeeperRows)
{
    const std::uint32_t levels[] = {0, 1, 2, 3, 5, 127, 128, 200, 300};
    for (const std::size_t blockRows : {3, 256}) {
        const BlockRowsScope scope(blockRows);
        std::mt19937 random(7);
        CLayoutRows rows;
        std::vector<std::uint32_t> plain;
        for (std::uint32_t i = 0; i < 700; ++i) {
            LayoutRow row = MakeRow(i, 1, 15);
            // Long runs of deep rows between the shallow ones.
            row.level = random() % 6 == 0 ? levels[random() % std::size(levels)] : 5 + random() % 300;
            plain.push_back(std::min<std::uint32_t>(row.level, 255));
            rows.push_back(std::move(row));
        }
        for (const int limit : {0, 2, 5, 126, 127, 128, 200, 254}) {
            for (const std::size_t from : {std::size_t{0}, std::size_t{13}, std::size_t{400}}) {
                std::vector<std::size_t> expected{from};
                for (std::size_t r = from + 1; r < plain.size(); ++r)
                    if (plain[r] <= static_cast<std::uint32_t>(limit))
                        expected.push_back(r);
                std::vector<std::size_t> seen;
                rows.VisitFrom(from, [&](std::uint32_t level, LayoutRow&, std::size_t position) {
                    EXPECT_EQ(level, plain[position]);
                    seen.push_back(position);
                    return limit;
                });
                EXPECT_EQ(seen, expected) << "blocks of " << blockRows << ", limit " << limit << ", from " << from;
            }
        }
    }
}

}  // namespace
