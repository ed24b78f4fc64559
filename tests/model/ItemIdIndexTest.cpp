// The list's id index (highest id, "is this id taken?", "not here" answers of the id lookups) against a
// plain scan of the items, after random edits through the list and the outline and after changes made
// behind the list's back (raw vector edits, ids set on items already in the list).

#include "Outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint32_t ScanMaxId(const COutlineItems& items)
{
    std::uint32_t highest = 0;
    for (const COutlineItem* item : items)
        if (item->GetId() < 0x80000000u)
            highest = std::max(highest, item->GetId());
    return highest;
}

bool ScanContains(const COutlineItems& items, std::uint32_t id)
{
    return std::any_of(items.begin(), items.end(), [&](const COutlineItem* item) { return item->GetId() == id; });
}

// Empty when the index answers as the scan does, else what differs.
std::string CompareWithScan(const COutline& outline, std::mt19937& rng)
{
    const COutlineItems& items = outline.items;
    if (items.GetMaxIdIndexed() != ScanMaxId(items))
        return "highest id " + std::to_string(items.GetMaxId()) + ", scan " + std::to_string(ScanMaxId(items));
    for (int k = 0; k < 8 && !items.empty(); ++k) {
        // The last item is often one pushed behind the list's back.
        const std::size_t pick = k == 0 ? items.size() - 1 : rng() % items.size();
        const std::uint32_t present = items.GetItem(static_cast<int>(pick))->GetId();
        if (!items.ContainsId(present) || items.FindItemById(present) == nullptr)
            return "id " + std::to_string(present) + " not found";
        const std::uint32_t other = present + 1 + rng() % 3;
        if (items.ContainsId(other) != ScanContains(items, other) ||
            (items.FindIndexById(other) != -1) != ScanContains(items, other))
            return "id " + std::to_string(other) + " answered wrongly";
    }
    return {};
}

TEST(ItemIdIndex, AnswersAsAScanAfterRandomEdits)
{
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    COutline outline;
    for (int i = 0; i < 40; ++i)
        outline.InsertNewItem(-1, 1000 + static_cast<std::uint32_t>(i) * 7);
    COutlineItems clipboard;
    for (int step = 0; step < 1500; ++step) {
        const int n = outline.GetItemCount();
        const int at = n == 0 ? 0 : static_cast<int>(rng() % static_cast<std::uint32_t>(n));
        const std::uint32_t kind = rng() % 12;
        switch (kind) {
        case 0:  // new item, with a wanted id that may be taken, or a fresh one
            outline.InsertNewItem(at, rng() % 2 == 0 ? 1000 + rng() % 400 : 0);
            break;
        case 1: {  // cut a run, keep it for pasting
            int followers = 0;
            clipboard.DeleteAllItems();
            if (n > 1)
                outline.CutItems(at, 1 + static_cast<int>(rng() % 20), clipboard, &followers);
            break;
        }
        case 2:  // paste the clipboard twice: the second copy's ids are taken
            if (!clipboard.empty()) {
                outline.InsertItemCopies(at, clipboard, 0);
                outline.InsertItemCopies(static_cast<int>(rng() % static_cast<std::uint32_t>(outline.GetItemCount())),
                                         clipboard, 0);
            }
            break;
        case 3:  // copy a run out and back in through another list
            if (n > 0) {
                COutlineItems copy;
                outline.items.CopyItemsTo(at, 1 + static_cast<int>(rng() % 30), copy);
                outline.InsertItemCopies(at, copy, 0);
            }
            break;
        case 4:
            if (n > 1)
                outline.MoveItems(at, rng() % 2 == 0, static_cast<int>(rng() % static_cast<std::uint32_t>(n)), -1);
            break;
        case 5: {  // an id set on an item that is in the list, higher than any
            if (n > 0)
                outline.GetItem(at)->SetId(ScanMaxId(outline.items) + 1 + rng() % 5);
            break;
        }
        case 6:  // taken out without the list knowing the id
            if (n > 1) {
                outline.RemoveItemById(outline.GetItem(at)->GetId());
            }
            break;
        case 7:  // appended as it is
            outline.items.AppendItem(std::make_unique<COutlineItem>());
            outline.items.back()->SetId(rng() % 2 == 0 ? 0x80000000u + rng() % 5 : 5000 + rng() % 50);
            break;
        case 8: {  // many ids at once, in and out (the merging path)
            if (n > 0) {
                COutlineItems big;
                int followers = 0;
                outline.CutItems(0, std::min(n, 40), big, &followers);
                outline.InsertItemCopies(outline.GetItemCount(), big, 0);
                big.DeleteAllItems();
            }
            break;
        }
        case 9:
            outline.AppendItem(std::make_unique<COutlineItem>());
            break;
        case 10: {  // a run appended at once as a reader appends it: ids in any order, some taken
            std::vector<std::unique_ptr<COutlineItem>> run;
            for (int k = static_cast<int>(rng() % 40); k >= 0; --k) {
                run.push_back(std::make_unique<COutlineItem>());
                run.back()->SetId(rng() % 4 == 0 ? 1000 + rng() % 400 : 3000 + rng() % 2000);
            }
            outline.items.AppendItems(run);
            break;
        }
        default:  // ids read from storage into an item in the list
            if (n > 0) {
                COutlineItem::CStoredFields fields;
                fields.id = 2000 + rng() % 100;
                outline.GetItem(at)->StoreFields(std::move(fields));
            }
            break;
        }
        // Asking rebuilds a stale index, so several edits run between the questions.
        if (rng() % 3 != 0)
            continue;
        const std::string difference = CompareWithScan(outline, rng);
        ASSERT_EQ(difference, "") << "after step " << step << " (edit " << kind << ")";
    }
}

TEST(ItemIdIndex, NewIdsStayFreeWhileIdsRunAheadOfTheClock)
{
    // Far ahead of the clock every new id is the highest + 1 plus a step: each one must be free and above
    // every id, also after the highest item went away.
    COutline outline;
    const std::uint32_t ahead = 0x70000000u;
    for (std::uint32_t i = 0; i < 50; ++i)
        outline.InsertNewItem(-1, ahead + i * 3);
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t highest = ScanMaxId(outline.items);
        const int at = outline.InsertNewItem(i % outline.GetItemCount(), 0);
        const std::uint32_t id = outline.GetItem(at)->GetId();
        EXPECT_GT(id, highest);
        EXPECT_EQ(std::count_if(outline.items.begin(), outline.items.end(),
                                [&](const COutlineItem* item) { return item->GetId() == id; }),
                  1);
        if (i % 3 == 0) {
            COutlineItems removed;
            int followers = 0;
            outline.CutItems(at, 1, removed, &followers);
            EXPECT_EQ(outline.items.GetMaxIdIndexed(), ScanMaxId(outline.items));
        }
    }
}

}  // namespace
