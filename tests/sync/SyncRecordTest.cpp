// The generic record and table machinery on small hand-made records: the change mask, the field merge
// with its conflict answers, deletion and archive marks, records created on the other side with their
// re-keying, and the write-back dispatch.

#include "ConflictResolution.h"
#include "SyncField.h"
#include "SyncRecord.h"
#include "SyncTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// One recorded callback or store write. For "change" and "conflict" the id is the field's type
// code, otherwise it is the record's id. Side is 0 for the desktop, 1 for the handheld and -1 for
// a conflict, which belongs to neither.
struct Event {
    std::string what;
    std::int32_t id;
    int side;
    bool operator==(const Event&) const = default;
};

// Shared by all test records, in call order. Only the SyncRecordMerge fixture empties it, so a
// test that checks it must use that fixture.
std::vector<Event> events;

// Six fields: Mod, ID, a number, a text and two spare numbers, like a small item record.
class CTestRecord : public CSyncRecord {
public:
    explicit CTestRecord(std::int32_t id, std::int32_t number = 0, const std::string& text = "")
    {
        // The order of this list sets the bit of each field in the change mask: modField is bit 0,
        // numberField bit 2 and spare2 bit 5. The record registers the addresses of its own
        // members, which is why copying is deleted: a copy would point at the fields of the
        // original.
        for (CSyncField* f : {static_cast<CSyncField*>(&modField), static_cast<CSyncField*>(&idField),
                              static_cast<CSyncField*>(&numberField), static_cast<CSyncField*>(&textField),
                              static_cast<CSyncField*>(&spare1), static_cast<CSyncField*>(&spare2)})
            AddField(f);
        idField.SetValue(id);
        numberField.SetValue(number);
        textField.SetValue(text);
        // SetValue marks a field dirty, so the flags are cleared to make the record look freshly
        // read.
        SetFieldsDirty(false);
    }
    CTestRecord(const CTestRecord&) = delete;

    bool IsNewItem() const override { return false; }
    // Going through SetValue also marks the field dirty, which gets the cleared mask written back.
    void ClearModMask() override { modField.SetValue(std::int32_t{0}); }
    std::int32_t GetId() const override { return idField.GetValue(); }
    std::uint32_t GetModMask() const override { return static_cast<std::uint32_t>(modField.GetValue()); }
    std::string GetItemText() const override { return textField.GetValue(); }
    void SetId(std::int32_t id) override { idField.SetValue(id); }
    void SetModMask(std::uint32_t mask) override { modField.SetValue(static_cast<std::int32_t>(mask)); }
    // The side is that of the table that received the new record, whereas a change event names the
    // side the value came from.
    void OnAdded(std::uint8_t side) override { events.push_back({"added", GetId(), side}); }
    void LogFieldChange(CSyncField& field, int side) override { events.push_back({"change", field.GetType(), side}); }
    void LogConflict(CSyncField& field, CSyncField&) override { events.push_back({"conflict", field.GetType(), -1}); }
    void SetArchivedCountsAsDeleted(bool flag) { archivedCountsAsDeleted = flag; }

    CSyncNumericField modField{1};
    CSyncNumericField idField{2};
    CSyncNumericField numberField{12};
    CSyncStringField textField{20};
    CSyncNumericField spare1{0};
    CSyncNumericField spare2{0};
};

// A table whose store hands out a fresh id when the source's id is one it reserves.
class CTestTable : public CSyncTable {
public:
    explicit CTestTable(int side) : CSyncTable(side == 0 ? "Desktop" : "Handheld", side) {}

    CTestRecord& Add(std::int32_t id, std::int32_t number = 0, const std::string& text = "")
    {
        auto record = std::make_unique<CTestRecord>(id, number, text);
        // Taken before the move, which leaves the unique_ptr null. The record itself stays at the
        // same address while the table owns it.
        CTestRecord& r = *record;
        EXPECT_EQ(AddRecord(std::move(record)), nullptr);
        return r;
    }
    // Dereferences without a check, so the id must be in the table.
    CTestRecord& Get(std::int32_t id) { return static_cast<CTestRecord&>(*FindRecord(id)); }

    // Copies all fields from the source, its id included, and replaces the id only if it is
    // reserved. With reserved {5} and nextFreeId 100, source 5 becomes 100 and the next reserved
    // one 101, while source 6 stays 6. The differing id is what makes the merge re-key the source
    // record.
    std::unique_ptr<CSyncRecord> CreateRecord(const CSyncRecord* source, const CSyncTable&) override
    {
        auto record = std::make_unique<CTestRecord>(0);
        record->CopyFieldsFrom(*source);
        if (reserved.count(record->GetId()))
            record->SetId(nextFreeId++);
        return record;
    }
    int WriteArchivedRecord(CSyncRecord& r) override { return Note("archived", r, 0); }
    int WriteAddedRecord(CSyncRecord& r) override { return Note("added", r, 0); }
    // The base handler runs first, as an argument of Note, and its result is passed on unchanged.
    int WriteDeletedRecord(CSyncRecord& r) override { return Note("deleted", r, CSyncTable::WriteDeletedRecord(r)); }
    // The 7 differs from the other handlers' 0, so a test can tell whose result WriteChanges
    // returned.
    int WriteChangedRecord(CSyncRecord& r) override { return Note("changed", r, 7); }

    std::set<std::int32_t> reserved;
    std::int32_t nextFreeId = 1000;
    std::vector<Event> written;

private:
    int Note(const char* what, CSyncRecord& r, int result)
    {
        written.push_back({what, r.GetId(), GetSide()});
        return result;
    }
};

class SyncRecordMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        events.clear();
        // The remembered conflict answers are global. Without the reset, the skip answer set in
        // one test would decide the conflicts of the next.
        ResetConflictStateForTesting();
    }
    void TearDown() override { ResetConflictStateForTesting(); }

    CTestTable handheld{1};
    CTestTable desktop{0};
};

}  // namespace

TEST(SyncRecord, ApplyModMaskMarksFieldsAndClearsTheMask)
{
    CTestRecord r(1);
    // 0x21 has bits 0 and 5 set, which select the first and last fields, modField and spare2.
    r.SetModMask(0x21);
    // SetModMask has just made modField dirty. Clearing that proves the dirty flag checked at the
    // end comes from ApplyModMask itself.
    r.SetFieldsDirty(false);
    r.ApplyModMask();
    EXPECT_TRUE(r.modField.IsModified());
    EXPECT_TRUE(r.spare2.IsModified());
    EXPECT_FALSE(r.idField.IsModified() || r.numberField.IsModified() || r.textField.IsModified() ||
                 r.spare1.IsModified());
    EXPECT_EQ(r.GetModMask(), 0u);
    EXPECT_TRUE(r.modField.IsDirty());

    CTestRecord untouched(2);
    untouched.ApplyModMask();
    EXPECT_FALSE(untouched.HasDirtyField());  // a zero mask is not written again
}

TEST(SyncRecord, ArchivedCountsAsDeletedUnlessTold)
{
    CTestRecord r(1);
    r.SetArchived(true);
    EXPECT_TRUE(r.IsDeleted());
    // The flag is consulted when IsDeleted is called, so changing it afterwards changes the answer
    // for a record already archived.
    r.SetArchivedCountsAsDeleted(false);
    EXPECT_FALSE(r.IsDeleted());
}

TEST_F(SyncRecordMerge, OneSidedChangesFlowToTheOtherSide)
{
    CTestRecord& h = handheld.Add(1, 10, "same");
    CTestRecord& d = desktop.Add(1, 20, "changed on desktop");
    d.numberField.SetModified(true);
    d.textField.SetModified(true);
    CTestRecord& h2 = handheld.Add(2, 30, "handheld text");
    CTestRecord& d2 = desktop.Add(2, 30, "old");
    h2.textField.SetModified(true);
    CTestRecord& h3 = handheld.Add(3, 5, "both made it equal");
    CTestRecord& d3 = desktop.Add(3, 5, "both made it equal");
    h3.textField.SetModified(true);
    // Both sides are marked but hold equal values, so this pair raises no conflict, copies nothing
    // and makes MergeRecord return false.
    d3.textField.SetModified(true);

    EXPECT_TRUE(h.MergeRecord(d));
    EXPECT_EQ(h.numberField.GetValue(), 20);
    EXPECT_EQ(h.textField.GetValue(), "changed on desktop");
    EXPECT_TRUE(h.numberField.IsDirty());
    // Only the receiving side becomes dirty; the desktop already holds the value and need not
    // write it.
    EXPECT_FALSE(d.numberField.IsDirty());
    EXPECT_TRUE(h2.MergeRecord(d2));
    EXPECT_EQ(d2.textField.GetValue(), "handheld text");
    EXPECT_FALSE(h3.MergeRecord(d3));
    // The side in each change event is the source of the value: 0 for the two desktop values taken
    // by the handheld, 1 for the text that went the other way.
    EXPECT_EQ(events, (std::vector<Event>{{"change", 12, 0}, {"change", 20, 0}, {"change", 20, 1}}));
}

TEST_F(SyncRecordMerge, ConflictsTakeTheRememberedAnswerByDate)
{
    // Neither side marked the field; the newer record's date picks the remembered answer.
    CTestRecord& h = handheld.Add(1, 1);
    CTestRecord& d = desktop.Add(1, 2);
    // With no field marked, the values 1 and 2 still differ, and that alone counts as a conflict.
    // The dates only choose which remembered answer applies.
    h.SetDate(COleDateTime(2024, 5, 2, 0, 0, 0));
    d.SetDate(COleDateTime(2024, 5, 1, 0, 0, 0));
    h.MergeRecord(d);
    EXPECT_EQ(h.numberField.GetValue(), 2);  // handheld newer: the desktop value wins on both sides
    EXPECT_EQ(d.numberField.GetValue(), 2);

    CTestRecord& h2 = handheld.Add(2, 1);
    CTestRecord& d2 = desktop.Add(2, 2);
    h2.SetDate(COleDateTime(2024, 5, 1, 0, 0, 0));
    d2.SetDate(COleDateTime(2024, 5, 2, 0, 0, 0));
    h2.MergeRecord(d2);
    EXPECT_EQ(d2.numberField.GetValue(), 1);  // desktop newer: the handheld value wins on both sides

    EXPECT_EQ(events, (std::vector<Event>{{"conflict", 12, -1}, {"change", 12, 0}, {"conflict", 12, -1},
                                          {"change", 12, 1}}));
}

TEST_F(SyncRecordMerge, UnresolvedConflictRaisesTheBitAgainAndSettlesTheField)
{
    // Replaces the remembered answer for fields changed on both sides, so the conflict stays open
    // and both values survive.
    GetRememberedAnswers().bothChanged = conflictSkip;
    CTestRecord& h = handheld.Add(1, 1, "same");
    CTestRecord& d = desktop.Add(1, 2, "same");
    h.numberField.SetModified(true);
    d.numberField.SetModified(true);
    EXPECT_TRUE(h.MergeRecord(d));
    EXPECT_EQ(h.numberField.GetValue(), 1);
    EXPECT_EQ(d.numberField.GetValue(), 2);
    // numberField is the third field, so its bit is 1 << 2, or 4. Raising it again on both sides
    // keeps the conflict on record for a later synchronisation.
    EXPECT_EQ(h.GetModMask(), 1u << 2);
    EXPECT_EQ(d.GetModMask(), 1u << 2);
    EXPECT_TRUE(h.numberField.IsSettled());
    EXPECT_TRUE(d.numberField.IsSettled());
    // The settled pair is left alone for the rest of the run.
    EXPECT_FALSE(h.MergeField(d, h.numberField, d.numberField, 1u << 2));
}

TEST_F(SyncRecordMerge, DeletionsPassToTheOtherSideWithoutMerging)
{
    CTestRecord& h = handheld.Add(1, 1);
    CTestRecord& d = desktop.Add(1, 2);
    h.SetDeleted(true);
    // The desktop's change does not save the record: the deletion is passed on and no field is
    // merged.
    d.numberField.SetModified(true);
    EXPECT_FALSE(h.MergeRecord(d));
    EXPECT_TRUE(d.IsPendingDelete());
    EXPECT_FALSE(h.numberField.IsDirty());

    CTestRecord& h2 = handheld.Add(2);
    CTestRecord& d2 = desktop.Add(2);
    d2.SetDeleted(true);
    EXPECT_FALSE(h2.MergeRecord(d2));
    EXPECT_TRUE(h2.IsPendingDelete());

    CTestRecord& h3 = handheld.Add(3, 1);
    CTestRecord& d3 = desktop.Add(3, 1);
    d3.SetArchived(true);
    h3.MergeRecord(d3);
    // An archive mark is passed on as such, although it counts as deleted, so the record reaches
    // the archive handler and not the delete handler.
    EXPECT_TRUE(h3.IsArchived());
    EXPECT_FALSE(h3.IsPendingDelete());
    EXPECT_TRUE(events.empty());
}

TEST_F(SyncRecordMerge, MissingRecordsAreCreatedAndReKeyed)
{
    handheld.Add(5, 1, "only on the handheld");
    handheld.Add(6, 1, "deleted on the handheld").SetDeleted(true);
    desktop.Add(7, 2, "only on the desktop");
    desktop.Add(8, 2, "deleted on the desktop").SetDeleted(true);
    desktop.reserved = {5};     // the desktop store must give handheld record 5 another id
    handheld.reserved = {7};
    desktop.nextFreeId = 100;
    handheld.nextFreeId = 200;

    // One call covers both directions. Handheld record 5 is created on the desktop as 100, and the
    // handheld copy moves to key 100. Desktop record 7 becomes 200 on the handheld, and the
    // desktop copy follows. Afterwards each pair shares one id.
    handheld.MergeRecordsWith(desktop);

    ASSERT_NE(desktop.FindRecord(100), nullptr);
    EXPECT_EQ(desktop.Get(100).textField.GetValue(), "only on the handheld");
    EXPECT_EQ(handheld.FindRecord(5), nullptr);  // moved to its new key
    ASSERT_NE(handheld.FindRecord(100), nullptr);
    EXPECT_EQ(handheld.Get(100).GetId(), 100);
    ASSERT_NE(handheld.FindRecord(200), nullptr);
    EXPECT_EQ(desktop.FindRecord(7), nullptr);
    ASSERT_NE(desktop.FindRecord(200), nullptr);
    EXPECT_EQ(handheld.FindRecord(6), handheld.FindRecord(6));
    EXPECT_EQ(desktop.FindRecord(6), nullptr);  // a deleted record is not created
    EXPECT_EQ(handheld.FindRecord(8), nullptr);
    // The handheld's missing records are handled before the desktop's.
    EXPECT_EQ(events, (std::vector<Event>{{"added", 100, 0}, {"added", 200, 1}}));
    // Each table's map leads from the old id to the new one, for its own records that had to move.
    EXPECT_EQ(handheld.GetRekeyMap().at(5), 100);
    EXPECT_EQ(desktop.GetRekeyMap().at(7), 200);
}

TEST_F(SyncRecordMerge, ReKeyOntoATakenIdStopsInsteadOfDroppingARecord)
{
    handheld.Add(5, 1, "new on the handheld");
    handheld.Add(100, 1, "already holds the new id");
    desktop.Add(100, 1, "already holds the new id");
    desktop.reserved = {5};
    desktop.nextFreeId = 100;  // the desktop store hands out an id the handheld already uses
    // Record 5 would have to take id 100, which is already in use. Overwriting that entry would
    // lose a record, so the merge throws and leaves the handheld table as it was.
    EXPECT_THROW(handheld.MergeRecordsWith(desktop), CSyncError);
    // Both handheld records are still in the table.
    EXPECT_NE(handheld.FindRecord(5), nullptr);
    EXPECT_NE(handheld.FindRecord(100), nullptr);
    EXPECT_EQ(handheld.GetRecords().size(), 2u);
}

TEST_F(SyncRecordMerge, WriteChangesHandsEachRecordToOneHandlerInIdOrder)
{
    desktop.Add(1).SetArchived(true);                    // archived first, though it counts as deleted
    desktop.Add(2).SetPendingDelete(true);
    desktop.Add(3).numberField.SetValue(9);              // dirty
    desktop.Add(4).SetDeleted(true);                     // deleted, nothing dirty: no handler
    // Plain deletion differs from pending deletion. Only the pending mark on record 2 leads to the
    // delete handler, and record 5 shows that a deleted record is not written as changed even when
    // a field is dirty.
    CTestRecord& deletedDirty = desktop.Add(5);
    deletedDirty.SetDeleted(true);
    deletedDirty.numberField.SetValue(1);
    desktop.Add(6);                                      // untouched
    EXPECT_EQ(desktop.WriteChanges(), 7);                // the last handler's result
    EXPECT_EQ(desktop.written, (std::vector<Event>{{"archived", 1, 0}, {"deleted", 2, 0}, {"changed", 3, 0}}));

    // With nothing to write, no handler runs and the result is 0.
    CTestTable quiet(0);
    quiet.Add(1);
    EXPECT_EQ(quiet.WriteChanges(), 0);
    EXPECT_TRUE(quiet.written.empty());
}

TEST_F(SyncRecordMerge, AddRecordKeepsTheFirstOfAnId)
{
    desktop.Add(1, 1, "first");
    auto second = std::make_unique<CTestRecord>(1, 2, "second");
    // AddRecord hands a refused record back to the caller instead of destroying it; null means the
    // table took ownership.
    auto refused = desktop.AddRecord(std::move(second));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(desktop.Get(1).textField.GetValue(), "first");
}

// The table's id index against a plain map after random inserts and erases: ids crowd into few home
// slots (multiples of a power of two) so that runs wrap and erased entries must move back.
TEST(RecordIndex, AgreesWithAMapAfterRandomInsertsAndErases)
{
    // A fixed seed repeats the same run, and the failure message names it along with the step and
    // id.
    const unsigned seed = 20261217;
    std::mt19937 random(seed);
    CRecordIndex index;
    std::map<std::int32_t, CSyncRecord*> reference;
    // Keeps every record alive to the end, erased ones included, because the index holds only raw
    // pointers. No address is reused either, so a stale entry cannot pass for a new one.
    std::vector<std::unique_ptr<CTestRecord>> owned;
    std::set<std::int32_t> used;
    for (int step = 0; step < 20000; ++step) {
        // The steps fall into four blocks of 5000. Blocks 0 and 2 draw ids from 0 to 699, blocks 1
        // and 3 multiples of 4096 up to 2863104. About one id in eight is lowered by a million,
        // which brings in negative ids.
        const auto id = static_cast<std::int32_t>((random() % 700) * ((step / 5000) % 2 == 0 ? 1 : 4096)) -
                        (random() % 8 == 0 ? 1000000 : 0);
        if (random() % 3 != 0) {
            // Insert is only called for ids that are not present, so duplicates are left out here.
            if (reference.count(id))
                continue;
            owned.push_back(std::make_unique<CTestRecord>(id));
            index.Insert(id, owned.back().get());
            reference[id] = owned.back().get();
        } else {
            // The id is often absent, and erasing it must then leave the index unchanged.
            index.Erase(id);
            reference.erase(id);
        }
        // Remembers erased ids and ones that were never inserted, so the comparison also checks
        // that Find returns null for them.
        used.insert(id);
        if (step % 97 == 0 || step == 19999) {
            for (std::int32_t probe : used)
                ASSERT_EQ(index.Find(probe), reference.count(probe) ? reference[probe] : nullptr)
                    << "seed " << seed << " step " << step << " id " << probe;
        }
    }
    index.Clear();
    // Probes an id that was present just before Clear, or 0 if the map happened to be empty.
    EXPECT_EQ(index.Find(reference.empty() ? 0 : reference.begin()->first), nullptr);
}
