/*
 * Checks the set of item ids: its largest id, its XML and archive forms, and its behaviour as an
 * ordered container. Archive tests compare raw bytes, which are a 32-bit count and then the ids in
 * ascending order, low byte first. The last test makes the same random changes to this set and to
 * a std::set and requires the two to keep agreeing.
 */
#include "OutlineItemSet.h"

#include "Archive.h"
#include "File.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

COutlineItemSet Make(std::initializer_list<std::uint32_t> ids)
{
    COutlineItemSet set;
    set.insert(ids.begin(), ids.end());
    return set;
}

TEST(OutlineItemSet, MaxIdSkipsIdsWithBit31)
{
    // Ids from 0x80000000 up are passed over, so a set holding just such ids gives 0, the same as
    // an empty one.
    const std::pair<COutlineItemSet, std::uint32_t> cases[] = {
        {Make({}), 0},
        {Make({5, 0x80000010u}), 5},
        {Make({0x80000001u, 0xFFFFFFFFu}), 0},
        {Make({1, 7, 3}), 7},
        {Make({0x7FFFFFFFu, 0x80000000u}), 0x7FFFFFFFu},
    };
    for (auto& [set, max] : cases)
        EXPECT_EQ(set.GetMaxId(), max);
}

TEST(OutlineItemSet, WritesXmlInAscendingOrder)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    COutlineItemSet empty;
    empty.WriteXml(writer, "deleted-item");
    EXPECT_EQ(file.GetData(), "");  // not even the outer element

    COutlineItemSet set = Make({3, 4000000000u, 1});
    writer.OpenElement("outline");
    set.WriteXml(writer, "deleted-item");
    writer.EndElement();
    EXPECT_EQ(file.GetData(), "<outline>\r\n"
                              "\t<deleted-items>\r\n"
                              "\t\t<deleted-item id=\"1\"/>\r\n"
                              "\t\t<deleted-item id=\"3\"/>\r\n"
                              "\t\t<deleted-item id=\"4000000000\"/>\r\n"
                              "\t</deleted-items>\r\n"
                              "</outline>\r\n");
}

TEST(OutlineItemSet, SerializesAndMergesDuplicates)
{
    COutlineItemSet set = Make({9, 2, 0x80000005u});
    CArchive out;
    set.Serialize(out);
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    const std::string expected("\x03\0\0\0" "\x02\0\0\0" "\x09\0\0\0" "\x05\0\0\x80", 16);
    EXPECT_EQ(out.GetBuffer(), expected);
    CArchive in(out.GetBuffer());
    COutlineItemSet back;
    back.Serialize(in);
    EXPECT_EQ(back, set);

    const std::string duplicates("\x03\0\0\0" "\x07\0\0\0" "\x07\0\0\0" "\x01\0\0\0", 16);
    CArchive dupIn(duplicates);
    // The count of 3 covers the repeated 7; loading yields two ids and puts them in order.
    COutlineItemSet merged;
    merged.Serialize(dupIn);
    EXPECT_EQ(merged, Make({1, 7}));
}

TEST(OutlineItemSet, HostileCountThrowsBeforeReading)
{
    // The count claims 2147483647 ids while four bytes follow. It has to be compared with what is
    // left before any id is taken in, so the set stays empty.
    const std::string bytes("\xFF\xFF\xFF\x7F" "\x01\0\0\0", 8);
    CArchive in(bytes);
    COutlineItemSet set;
    EXPECT_THROW(set.Serialize(in), CArchiveException);
    EXPECT_TRUE(set.empty());
    // Two ids would need eight bytes and three remain.
    const std::string cut("\x02\0\0\0" "\x01\0\0", 7);
    CArchive cutIn(cut);
    EXPECT_THROW(set.Serialize(cutIn), CArchiveException);
}

// The flat runs against the ordered set they stand in for, after random inserts and erases: ids from a
// small range (so that inserts meet ids already there and erases find them), single and in bulk, in
// ascending and random order, enough of them that runs fill, split and empty.
TEST(OutlineItemSet, AgreesWithAnOrderedSetAfterRandomChanges)
{
    // A new seed each run covers more sequences; the trace prints it with any failure, and putting
    // it here repeats that run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&rng](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng); };

    COutlineItemSet set;
    std::set<std::uint32_t> reference;
    std::uint32_t next = 1;  // for runs of ascending ids, as new items take them
    // Three run lengths of ids, so that the set has to spread over several runs while repeats stay
    // frequent.
    const std::uint32_t range = 3 * COutlineItemSet::kRunLength;
    for (int step = 0; step < 6000; ++step) {
        const std::uint32_t id = pick(0, range);
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2: {
            const auto [it, added] = set.insert(id);
            ASSERT_EQ(added, reference.insert(id).second);
            ASSERT_EQ(*it, id);
            break;
        }
        case 3: {
            // The hint says the end, yet random ids may already be larger than next or equal to
            // it. The id must still go to its ordered place, and the iterator must point at it.
            const auto it = set.insert(set.end(), next);
            reference.insert(next);
            ASSERT_EQ(*it, next);
            next += pick(1, 3);
            break;
        }
        case 4:
        case 5:
            ASSERT_EQ(set.erase(id), reference.erase(id));
            break;
        case 6: {
            // Erasing through an iterator hands back the one after it.
            auto it = set.lower_bound(id);
            auto ref = reference.lower_bound(id);
            // Both ends are compared first, as an end iterator must not be dereferenced.
            if (ref == reference.end()) {
                ASSERT_TRUE(it == set.end());
                break;
            }
            ASSERT_EQ(*it, *ref);
            it = set.erase(it);
            ref = reference.erase(ref);
            ASSERT_EQ(it == set.end(), ref == reference.end());
            if (ref != reference.end()) {
                ASSERT_EQ(*it, *ref);
            }
            break;
        }
        case 7: {
            std::vector<std::uint32_t> many;
            for (std::uint32_t n = pick(1, 3000); n > 0; --n)
                many.push_back(pick(0, 2 * range));
            set.insert(many.begin(), many.end());
            reference.insert(many.begin(), many.end());
            break;
        }
        case 8: {
            const auto it = set.find(id);
            ASSERT_EQ(it != set.end(), reference.count(id) == 1);
            ASSERT_EQ(set.Contains(id), reference.count(id) == 1);
            const auto upper = set.upper_bound(id);
            const auto refUpper = reference.upper_bound(id);
            ASSERT_EQ(upper == set.end(), refUpper == reference.end());
            if (refUpper != reference.end()) {
                ASSERT_EQ(*upper, *refUpper);
            }
            break;
        }
        default:
            // About one step in 210 comes here and drops roughly three quarters of the ids, one by
            // one.
            if (pick(0, 20) == 0) {
                // Now and then most ids go, some runs emptying.
                for (auto it = reference.begin(); it != reference.end();)
                    if (pick(0, 3) != 0) {
                        ASSERT_EQ(set.erase(*it), 1u);
                        it = reference.erase(it);
                    } else {
                        ++it;
                    }
            }
            break;
        }
        ASSERT_EQ(set.size(), reference.size());
        // The size is cheap to check at each step; the full walks, forward and backward, are kept
        // for every 500th step and the last.
        if (step % 500 == 0 || step == 5999) {
            ASSERT_TRUE(std::equal(set.begin(), set.end(), reference.begin(), reference.end()));
            ASSERT_TRUE(std::equal(set.rbegin(), set.rend(), reference.rbegin(), reference.rend()));
            const COutlineItemSet copy(set);
            ASSERT_EQ(copy, set);
        }
    }
}

}  // namespace
