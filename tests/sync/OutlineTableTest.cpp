// The outline record and table on outlines held in memory: records built from items and stored back,
// deleted records, items created for the other side's records (re-keyed ones included), and trees
// built from levels that do not form an outline.

#include "ItemTree.h"
#include "OutlineTable.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace synctest;

namespace {

class OutlineTableTest : public SyncStateTest {
protected:
    void SetUp() override
    {
        SyncStateTest::SetUp();
        SetCurrentTables(&desktop, &handheld);
    }
    // Appends an item with the id, text and level, positioned at its index.
    static COutlineItem& AddItem(COutline& outline, std::uint32_t id, const std::string& text, std::uint32_t level = 0,
                                 std::uint32_t posHint = 0x80000000u)
    {
        int index = outline.InsertNewItem(-1, id);
        COutlineItem& item = *outline.GetItem(index);
        item.SetText(text);
        item.SetLevel(level);
        item.SetPosHint(posHint);
        item.SetModifiedMask(0);
        return item;
    }
    static COutlineRecord& Record(COutlineTable& table, std::int32_t id)
    {
        COutlineRecord* r = table.FindOutlineRecord(id);
        EXPECT_NE(r, nullptr) << id;
        return *r;
    }

    COutlineTable desktop{"Desktop Outline", 0};
    COutlineTable handheld{"Handheld Outline", 1};
};

}  // namespace

TEST_F(OutlineTableTest, RecordsTakeTheirMarksFromTheItemMask)
{
    COutline& outline = desktop.GetOutline();
    AddItem(outline, 10, "plain");
    COutlineItem& marked = AddItem(outline, 11, "marked");
    marked.SetModifiedMask(FieldBit(kFieldStart) | FieldBit(kFieldText));
    outline.knownIds.insert(12);  // deleted since the last synchronisation
    outline.knownIds.insert(10);  // live and known: one record only
    ASSERT_EQ(desktop.BuildRecords(), 0);
    EXPECT_EQ(desktop.GetRecords().size(), 3u);

    COutlineRecord& plain = Record(desktop, 10);
    EXPECT_FALSE(plain.HasDirtyField());
    for (const CSyncField* f : plain.GetFields())
        EXPECT_FALSE(f->IsModified());

    COutlineRecord& r = Record(desktop, 11);
    EXPECT_TRUE(r.startField.IsModified());
    EXPECT_TRUE(r.textField.IsModified());
    EXPECT_FALSE(r.dueField.IsModified());
    EXPECT_EQ(r.GetModMask(), 0u);
    EXPECT_TRUE(r.modField.IsDirty());

    COutlineRecord& gone = Record(desktop, 12);
    EXPECT_TRUE(gone.IsDeleted());
    EXPECT_EQ(gone.GetItem(), nullptr);
    EXPECT_FALSE(gone.HasDirtyField());
}

TEST_F(OutlineTableTest, StoringWritesEveryFieldThroughTheSetters)
{
    COutline& outline = desktop.GetOutline();
    COutlineItem& item = AddItem(outline, 10, "before");
    item.SetType(kItemTodo);
    item.SetDueDate(COleDateTime(2024, 5, 1, 0, 0, 0));
    item.SetPercentComplete(50);
    item.SetNewFlag(1);
    item.SetModifiedMask(0);
    desktop.BuildRecords();
    COutlineRecord& r = Record(desktop, 10);
    EXPECT_TRUE(r.IsNewItem());
    r.textField.SetValue("after");
    r.typeField.SetValue(std::int32_t{0x80});  // simple, next-action parent
    r.keywordsField.SetValue("x|y");

    COleDateTime now(2024, 6, 1, 12, 0, 0);
    CFixedClockScope clock(now);
    ASSERT_EQ(r.StoreToItem(), 0);
    EXPECT_EQ(item.GetText(), "after");
    EXPECT_EQ(item.GetType(), kItemSimple);
    EXPECT_TRUE(item.IsNextActionParent());
    EXPECT_EQ(item.GetKeywords(), "x|y");
    // A simple item keeps no dates and no percentage, whatever the record held.
    EXPECT_TRUE(item.GetDueDate().IsZero());
    EXPECT_EQ(item.GetPercentComplete(), 0);
    EXPECT_EQ(item.GetModifiedMask(), 0u);
    EXPECT_EQ(item.GetNewFlag(), 0);
    EXPECT_EQ(item.GetLastModified(), now);
}

TEST_F(OutlineTableTest, ARecordCreatedUnderAnotherIdCarriesItIntoTheItem)
{
    // The desktop already has an item 500 that no record stands for, so it gives the handheld's
    // record 500 another id.
    AddItem(handheld.GetOutline(), 500, "from the handheld");
    handheld.BuildRecords();
    desktop.BuildRecords();
    AddItem(desktop.GetOutline(), 500, "in the way");

    handheld.MergeRecordsWith(desktop);
    ASSERT_EQ(handheld.GetRecords().size(), 1u);
    COutlineRecord& moved = static_cast<COutlineRecord&>(*handheld.GetRecords().begin()->second);
    std::int32_t newId = moved.GetId();
    EXPECT_NE(newId, 500);
    EXPECT_EQ(handheld.GetRecords().begin()->first, newId);
    ASSERT_NE(desktop.FindOutlineRecord(newId), nullptr);
    EXPECT_EQ(desktop.FindOutlineRecord(newId)->GetItem()->GetText(), "from the handheld");

    // Written back, the handheld item takes the new id, so the next synchronisation pairs it.
    handheld.WriteChangedRecord(moved);
    EXPECT_EQ(moved.GetItem()->GetId(), static_cast<std::uint32_t>(newId));
    EXPECT_EQ(moved.GetItem()->GetModifiedMask(), 0u);
}

TEST_F(OutlineTableTest, CreatedItemsGoBesideTheirIdOrderNeighbour)
{
    COutline& d = desktop.GetOutline();
    AddItem(d, 100, "a");
    AddItem(d, 300, "c");
    COutline& h = handheld.GetOutline();
    AddItem(h, 100, "a");
    AddItem(h, 300, "c");
    AddItem(h, 200, "b, after a by id");
    AddItem(h, 50, "first by id");
    desktop.BuildRecords();
    handheld.BuildRecords();
    handheld.MergeRecordsWith(desktop);
    // 50 has no id-order predecessor: its own position (3). 200 follows record 100 (position 0).
    std::map<int, std::string> byPosition;
    for (const auto& entry : desktop.GetRecords()) {
        const auto& r = static_cast<const COutlineRecord&>(*entry.second);
        byPosition[r.positionField.GetValue()] = r.GetItemText();
    }
    EXPECT_EQ(byPosition, (std::map<int, std::string>{{0, "a"}, {1, "b, after a by id"}, {2, "c"}, {4, "first by id"}}));
}

TEST_F(OutlineTableTest, LevelsThatFormNoOutlineAreClamped)
{
    COutline& d = desktop.GetOutline();
    AddItem(d, 1, "starts deep");
    AddItem(d, 2, "top");
    AddItem(d, 3, "jumps three levels");
    AddItem(d, 4, "its sibling");
    desktop.BuildRecords();
    const int levels[] = {2, 0, 3, 3};
    for (int i = 0; i < 4; ++i)
        Record(desktop, i + 1).levelField.SetValue(levels[i]);

    CItemTree tree;
    desktop.BuildTree(tree, COutlineItemSet());
    ASSERT_EQ(tree.GetCount(), 2u);
    EXPECT_EQ(tree.GetAt(0).GetId(), 1);
    EXPECT_EQ(tree.GetAt(1).GetId(), 2);
    ASSERT_EQ(tree.GetAt(1).childTree->GetCount(), 2u);
    EXPECT_EQ(tree.GetAt(1).childTree->GetAt(1).GetId(), 4);
    EXPECT_EQ(tree.CountItems(), 4);

    // The merged order repairs the levels.
    desktop.ApplyTreePositions(tree);
    EXPECT_EQ(Record(desktop, 1).levelField.GetValue(), 0);
    EXPECT_EQ(Record(desktop, 3).levelField.GetValue(), 1);
    EXPECT_EQ(Record(desktop, 4).levelField.GetValue(), 1);
    EXPECT_EQ(Record(desktop, 4).positionField.GetValue(), 3);
}

TEST_F(OutlineTableTest, ItemsNoGroupPlacedFollowTheMergedOrder)
{
    COutline& d = desktop.GetOutline();
    AddItem(d, 1, "one");
    AddItem(d, 2, "two", 1);
    AddItem(d, 3, "three");
    desktop.BuildRecords();
    // A merged tree that holds only item 3.
    CItemTree full;
    desktop.BuildTree(full, COutlineItemSet());
    CItemTree merged;
    merged.Append(full.GetAt(1));

    desktop.ApplyTreePositions(merged);
    EXPECT_EQ(Record(desktop, 3).positionField.GetValue(), 0);
    EXPECT_EQ(Record(desktop, 1).positionField.GetValue(), 1);
    EXPECT_EQ(Record(desktop, 2).positionField.GetValue(), 2);
    EXPECT_EQ(Record(desktop, 2).levelField.GetValue(), 1);
    desktop.ApplyTreePrevious();
    EXPECT_EQ(static_cast<std::uint32_t>(Record(desktop, 3).previousField.GetValue()), 0x80000000u);
    EXPECT_EQ(Record(desktop, 1).previousField.GetValue(), 3);
    EXPECT_EQ(Record(desktop, 2).previousField.GetValue(), 1);
}

// Items created for the other side's records move every position at and behind theirs up by one. The
// moves are tracked and written at the end; a seeded run against shifting every position each time
// (positions with gaps and repeats, as damaged files have them).
TEST_F(OutlineTableTest, CreatedItemsShiftPositionsAsPlainShiftingWould)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    COutline& mine = handheld.GetOutline();
    COutline& theirs = desktop.GetOutline();
    for (std::uint32_t id = 1; id <= 60; ++id) {
        AddItem(mine, id, "mine " + std::to_string(id));
        mine.items.back()->SetPosition(static_cast<int>(random() % 80));
    }
    for (std::uint32_t id = 1000; id < 1040; ++id) {
        AddItem(theirs, id, "theirs " + std::to_string(id));
        theirs.items.back()->SetPosition(static_cast<int>(random() % 100));
    }
    ASSERT_EQ(handheld.BuildRecords(), 0);
    ASSERT_EQ(desktop.BuildRecords(), 0);

    std::map<const COutlineRecord*, int> expected;
    for (const auto& entry : handheld.GetRecords())
        expected[static_cast<const COutlineRecord*>(entry.second.get())] =
            static_cast<const COutlineRecord*>(entry.second.get())->positionField.GetValue();
    std::vector<std::int32_t> sources;
    for (const auto& entry : desktop.GetRecords())
        sources.push_back(entry.first);
    std::shuffle(sources.begin(), sources.end(), random);
    for (std::int32_t id : sources) {
        std::unique_ptr<CSyncRecord> created = handheld.CreateRecord(desktop.FindRecord(id), desktop);
        auto* record = static_cast<COutlineRecord*>(created.get());
        const int at = record->positionField.GetValue();
        for (auto& [r, position] : expected)
            position += position >= at ? 1 : 0;
        expected[record] = at;
        ASSERT_EQ(handheld.AddRecord(std::move(created)), nullptr);
        for (const auto& [r, position] : expected)
            ASSERT_EQ(handheld.GetCurrentPosition(*r), position) << "seed " << seed;
    }
    handheld.FlushPositions();
    for (const auto& [r, position] : expected)
        EXPECT_EQ(r->positionField.GetValue(), position) << "seed " << seed;
}

// Thousands of creations, in shuffled id order: each goes just behind its id-order neighbour when this
// side has that item (its own or one created before), else to the other side's position, and moves
// every position at and behind it up by one. Expected positions follow the plain rule on a list.
TEST_F(OutlineTableTest, ThousandsOfCreatedItemsGoBesideTheirNeighbourAsPlainShiftingWould)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    COutline& mine = handheld.GetOutline();
    COutline& theirs = desktop.GetOutline();
    // This side holds the even ids up to 1200 (positions with gaps and repeats); the other side every
    // id up to 4000, so a neighbour is now an item of this side, now one created or still to come.
    for (std::uint32_t id = 2; id <= 1200; id += 2) {
        AddItem(mine, id, "mine");
        mine.items.back()->SetPosition(static_cast<int>(random() % 700));
    }
    for (std::uint32_t id = 1; id <= 4000; ++id) {
        AddItem(theirs, id, "theirs");
        theirs.items.back()->SetPosition(static_cast<int>(random() % 5000));
    }
    ASSERT_EQ(handheld.BuildRecords(), 0);
    ASSERT_EQ(desktop.BuildRecords(), 0);

    std::vector<std::pair<const COutlineRecord*, int>> expected;
    std::map<std::int32_t, std::size_t> slotOf;  // id -> index in expected
    for (const auto& entry : handheld.GetRecords()) {
        const auto* record = static_cast<const COutlineRecord*>(entry.second.get());
        slotOf[entry.first] = expected.size();
        expected.emplace_back(record, record->positionField.GetValue());
    }
    std::vector<std::int32_t> sources;
    for (std::int32_t id = 1; id <= 4000; ++id)
        if (id > 1200 || id % 2 == 1)
            sources.push_back(id);
    std::shuffle(sources.begin(), sources.end(), random);
    for (std::size_t n = 0; n < sources.size(); ++n) {
        const std::int32_t id = sources[n];
        const auto* source = static_cast<const COutlineRecord*>(desktop.FindRecord(id));
        int at = source->positionField.GetValue();
        if (auto neighbour = slotOf.find(id - 1); neighbour != slotOf.end())
            at = expected[neighbour->second].second + 1;
        for (auto& entry : expected)
            entry.second += entry.second >= at ? 1 : 0;

        std::unique_ptr<CSyncRecord> created = handheld.CreateRecord(source, desktop);
        auto* record = static_cast<COutlineRecord*>(created.get());
        ASSERT_EQ(record->GetId(), id);
        ASSERT_EQ(handheld.AddRecord(std::move(created)), nullptr);
        ASSERT_EQ(handheld.GetCurrentPosition(*record), at) << "id " << id << ", seed " << seed;
        slotOf[id] = expected.size();
        expected.emplace_back(record, at);
        if (n % 256 == 0) {
            for (const auto& [r, position] : expected)
                ASSERT_EQ(handheld.GetCurrentPosition(*r), position) << "id " << r->GetId() << ", seed " << seed;
        }
    }
    handheld.FlushPositions();
    for (const auto& [r, position] : expected)
        ASSERT_EQ(r->positionField.GetValue(), position) << "id " << r->GetId() << ", seed " << seed;
}

// The table's deleted ids are the outline's own: remembered ids that no item has, whatever order the
// items are in, at both ends of the id range and with bit 31 set.
TEST_F(OutlineTableTest, DeletedIdsAreTheRememberedIdsNoItemHas)
{
    COutline& outline = desktop.GetOutline();
    for (std::uint32_t id : {40u, 7u, 0x80000005u, 12u, 3u})
        AddItem(outline, id, "item");
    outline.knownIds = COutlineItemSet{1u, 3u, 7u, 8u, 12u, 13u, 40u, 41u, 0x80000004u, 0x80000005u, 0xFFFFFFF0u};
    COutlineItemSet expected;
    outline.GetDeletedItemIds(expected);
    COutlineItemSet deleted{99u};  // replaced, not added to
    desktop.GetDeletedIds(deleted);
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(deleted, (COutlineItemSet{1u, 8u, 13u, 41u, 0x80000004u, 0xFFFFFFF0u}));

    outline.knownIds.clear();
    desktop.GetDeletedIds(deleted);
    EXPECT_TRUE(deleted.empty());
}

// Sorting records by Position gives what a stable sort gives, with and without keeping only the first
// record of each Position: dense positions (placed by counting), duplicates, negative and scattered
// ones (sorted), on random lists.
TEST(SortByPositionTest, AgreesWithAStableSort)
{
    std::vector<std::unique_ptr<COutlineRecord>> owned;
    for (int i = 0; i < 400; ++i)
        owned.push_back(std::make_unique<COutlineRecord>());
    struct Case {
        const char* name;
        std::int32_t low;
        std::int32_t high;
    };
    const Case cases[] = {
        {"dense", 0, 399},          {"dense with gaps", 5, 700},   {"negative", -300, 100},
        {"few positions", 10, 13},  {"scattered", -2000000000, 2000000000},
    };
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            std::uniform_int_distribution<std::int32_t> pick(c.low, c.high);
            const std::size_t count = 1 + random() % owned.size();
            std::vector<COutlineRecord*> list;
            for (std::size_t i = 0; i < count; ++i) {
                owned[i]->positionField.SetValue(pick(random));
                list.push_back(owned[i].get());
            }
            std::shuffle(list.begin(), list.end(), random);
            for (bool firstOnly : {false, true}) {
                std::vector<COutlineRecord*> expected = list;
                std::stable_sort(expected.begin(), expected.end(), [](const COutlineRecord* a, const COutlineRecord* b) {
                    return a->positionField.GetValue() < b->positionField.GetValue();
                });
                if (firstOnly)
                    expected.erase(std::unique(expected.begin(), expected.end(),
                                               [](const COutlineRecord* a, const COutlineRecord* b) {
                                                   return a->positionField.GetValue() == b->positionField.GetValue();
                                               }),
                                   expected.end());
                std::vector<COutlineRecord*> sorted = list;
                COutlineTable::SortByPosition(sorted, firstOnly);
                ASSERT_EQ(sorted, expected) << c.name << (firstOnly ? ", first of each position" : "")
                                            << ", seed " << seed;
            }
        }
    }
}
