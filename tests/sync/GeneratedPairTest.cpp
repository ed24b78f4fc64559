// A larger generated pair: both sides edit, move, add and delete items of a 1,000-item outline. After
// one synchronisation both outlines are the same tree holding every change, and a second one finds
// nothing to do.

#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace synctest;

namespace {

constexpr int itemCount = 1000;
constexpr std::uint32_t firstId = 100000;

void BuildBase(COutline& outline)
{
    std::uint32_t previous = 0x80000000u;
    for (int i = 0; i < itemCount; ++i) {
        int j = i % 10;
        int index = outline.InsertNewItem(-1, firstId + static_cast<std::uint32_t>(i));
        COutlineItem& item = *outline.GetItem(index);
        item.SetText("Item " + std::to_string(i));
        item.SetLevel(j == 0 ? 0 : (j % 2 == 1 ? 1 : 2));
        item.SetPosHint(previous);
        item.SetNewFlag(0);
        item.SetModifiedMask(0);
        previous = item.GetId();
    }
    outline.SetKnownItemIdsFromItems();
    outline.syncGeneration = 10;
    outline.syncModified = false;
}

struct SideChanges {
    std::set<std::uint32_t> edited;
    std::set<std::uint32_t> deleted;
    std::set<std::string> added;
};

// A tenth of the items changed; the side works on the items whose id has the given parity.
SideChanges ChangeSide(COutline& outline, int parity, unsigned seed)
{
    SideChanges changes;
    std::mt19937 random(seed);
    auto pick = [&](bool leafOnly) {
        for (;;) {
            int index = static_cast<int>(random() % static_cast<unsigned>(outline.GetItemCount()));
            COutlineItem& item = *outline.GetItem(index);
            if (item.GetId() < firstId || item.GetId() >= firstId + itemCount ||
                static_cast<int>(item.GetId() % 2) != parity)
                continue;
            if (changes.edited.count(item.GetId()))
                continue;
            if (leafOnly && (item.GetLevel() == 0 || outline.items.HasChildren(index)))
                continue;
            return index;
        }
    };
    for (int n = 0; n < itemCount * 5 / 100; ++n) {
        COutlineItem& item = *outline.GetItem(pick(false));
        item.SetText(item.GetText() + " edited");
        changes.edited.insert(item.GetId());
    }
    for (int n = 0; n < itemCount * 2 / 100; ++n) {
        int from = pick(true);
        int top = static_cast<int>(random() % (itemCount / 10)) * 10;
        top = std::min(top, outline.GetItemCount() - 1);
        while (top > 0 && outline.GetItem(top)->GetLevel() != 0)
            --top;
        outline.MoveItems(from, false, top + 1, 1);
    }
    for (int n = 0; n < itemCount * 15 / 1000; ++n) {
        // The other side numbers its new items apart, as a handheld does.
        int index = outline.InsertNewItem(pick(true), parity == 0 ? 0 : 500000 + static_cast<std::uint32_t>(n));
        std::string text = "New " + std::to_string(n) + " of side " + std::to_string(parity);
        outline.GetItem(index)->SetText(text);
        changes.added.insert(text);
    }
    for (int n = 0; n < itemCount * 15 / 1000; ++n) {
        COutlineItem* item = outline.GetItem(pick(true));
        changes.deleted.insert(item->GetId());
        outline.RemoveItemById(item->GetId());
    }
    outline.RenumberPositions();
    outline.syncModified = true;
    return changes;
}

// Both sides start from one generated base outline, saved under the pair's usual names.
class GeneratedPair : public SyncPairTest {
protected:
    void SetUp() override
    {
        SyncPairTest::SetUp();
        desktopPath = folder.File("Plan.otl");
        handheldPath = folder.File("Plan.pdb_import.otl");
        BuildBase(base);
    }
    // Writes both sides and merges them, logging at the given level into a file that must stay empty.
    void SaveAndSync(COutline& desktop, COutline& handheld, int logLevel, const std::string& logName)
    {
        ASSERT_TRUE(SaveOutlineFile(desktop, desktopPath));
        ASSERT_TRUE(SaveOutlineFile(handheld, handheldPath));
        SyncWithEmptyLog(logLevel, logName);
    }
    void SyncWithEmptyLog(int logLevel, const std::string& logName)
    {
        GetSyncApp().SetLogging(logLevel, folder.File(logName));
        ASSERT_EQ(Sync(), 0);
        EXPECT_TRUE(LogMessages(folder.File(logName)).empty());
    }
    COutline base;
};

}  // namespace

TEST_F(GeneratedPair, BothSidesEndAsOneTreeWithEveryChange)
{
    COutline desktop(base);
    COutline handheld(base);
    SideChanges desktopChanges = ChangeSide(desktop, 0, 11);
    SideChanges handheldChanges = ChangeSide(handheld, 1, 12);
    ASSERT_NO_FATAL_FAILURE(SaveAndSync(desktop, handheld, 0, "errors.txt"));
    auto mergedDesktop = Desktop();
    auto mergedHandheld = Handheld();
    std::vector<std::string> shape = Shape(*mergedDesktop);
    EXPECT_EQ(shape, Shape(*mergedHandheld));
    EXPECT_EQ(mergedDesktop->GetItemCount(), itemCount);
    EXPECT_TRUE(mergedDesktop->items.AreLevelsValid());

    std::set<std::string> texts;
    for (const COutlineItem* item : mergedDesktop->items)
        texts.insert(item->GetText());
    for (const SideChanges* changes : {&desktopChanges, &handheldChanges}) {
        for (std::uint32_t id : changes->edited) {
            const COutlineItem* item = mergedHandheld->items.FindItemById(id);
            ASSERT_NE(item, nullptr) << id;
            EXPECT_NE(item->GetText().find(" edited"), std::string::npos) << id;
        }
        for (std::uint32_t id : changes->deleted)
            EXPECT_EQ(mergedDesktop->items.FindItemById(id), nullptr) << id;
        for (const std::string& text : changes->added)
            EXPECT_TRUE(texts.count(text)) << text;
    }

    ASSERT_NO_FATAL_FAILURE(SyncWithEmptyLog(2, "second.txt"));
    EXPECT_EQ(Shape(*Desktop()), shape);
    EXPECT_EQ(Shape(*Handheld()), shape);
}

namespace {

// FNV-1a over the shape's lines: the merged outline's order, levels and texts in one number.
std::uint64_t ShapeDigest(const std::vector<std::string>& shape)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& line : shape)
        for (char c : line + '\n')
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

}  // namespace

// The handheld gains thousands of items scattered through the outline (some nested under others, their
// ids shuffled so that each one's id neighbour sits elsewhere), the desktop a few hundred and some
// edits. The merged order is the one this merge has always produced (its digest below); every new item
// reaches both sides and a second synchronisation finds nothing to do.
TEST_F(GeneratedPair, ThousandsOfScatteredNewItemsMergeAsBefore)
{
    COutline desktop(base);
    COutline handheld(base);

    std::mt19937 random(25);
    std::set<std::string> added;
    auto scatter = [&](COutline& outline, int count, const std::vector<std::uint32_t>& ids, const char* side) {
        for (int n = 0; n < count; ++n) {
            int at = static_cast<int>(random() % static_cast<unsigned>(outline.GetItemCount() + 1));
            int index = outline.InsertNewItem(at, ids[static_cast<std::size_t>(n)]);
            COutlineItem& item = *outline.GetItem(index);
            if (index > 0 && random() % 3 == 0)
                item.SetLevel(outline.GetItem(index - 1)->GetLevel() + 1);
            item.SetText(std::string("New ") + std::to_string(n) + " on the " + side);
            added.insert(item.GetText());
        }
        outline.RenumberPositions();
        outline.syncModified = true;
    };
    // Fixed ids: a new id of the outline's own comes from the clock. Shuffled by hand, as the standard
    // library's shuffle may differ between library versions and the digest must not.
    auto shuffledIds = [&](std::uint32_t first, std::uint32_t count) {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t n = 0; n < count; ++n)
            ids.push_back(first + n);
        for (std::uint32_t n = count; n > 1; --n)
            std::swap(ids[n - 1], ids[random() % n]);
        return ids;
    };
    const std::vector<std::uint32_t> handheldIds = shuffledIds(500000, 3000);
    const std::vector<std::uint32_t> desktopIds = shuffledIds(700000, 300);
    scatter(handheld, 3000, handheldIds, "handheld");
    for (int n = 0; n < 50; ++n) {
        COutlineItem& item = *desktop.GetItem(static_cast<int>(random() % static_cast<unsigned>(desktop.GetItemCount())));
        item.SetText(item.GetText() + " edited");
    }
    scatter(desktop, 300, desktopIds, "desktop");
    ASSERT_TRUE(desktop.items.AreLevelsValid());
    ASSERT_TRUE(handheld.items.AreLevelsValid());
    ASSERT_NO_FATAL_FAILURE(SaveAndSync(desktop, handheld, 0, "errors.txt"));
    auto mergedDesktop = Desktop();
    std::vector<std::string> shape = Shape(*mergedDesktop);
    EXPECT_EQ(shape, Shape(*Handheld()));
    EXPECT_EQ(mergedDesktop->GetItemCount(), itemCount + 3300);
    EXPECT_TRUE(mergedDesktop->items.AreLevelsValid());
    std::set<std::string> texts;
    for (const COutlineItem* item : mergedDesktop->items)
        texts.insert(item->GetText());
    for (const std::string& text : added)
        EXPECT_TRUE(texts.count(text)) << text;
    EXPECT_EQ(ShapeDigest(shape), 5903485580226682676ull);

    ASSERT_NO_FATAL_FAILURE(SyncWithEmptyLog(2, "second.txt"));
    EXPECT_EQ(Shape(*Desktop()), shape);
}
