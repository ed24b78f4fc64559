/*
 * Checks how outline settings are turned into the handheld's application info block and back.
 * Filters and views are first tested as single entries, through WriteEntry and ReadEntry, and then
 * as parts of the whole block. The block tests follow one path: FromOutline fills a
 * CTarvikAppInfo, WriteBlock makes bytes of it, Read parses them and ToOutline applies the result
 * to a second outline. In between, several tests change the bytes, to imitate older versions, cut
 * blocks, oversized counts or edits on the handheld. Fixed offsets in these tests depend on the
 * block's layout and must move with it.
 */
#include "TarvikAppInfo.h"

#include "Archive.h"
#include "CategoryList.h"
#include "HandheldTestOutline.h"
#include "ItemFilter.h"
#include "Outline.h"
#include "OutlineViewDef.h"
#include "PalmTestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace handheld_test;

// The archive is passed on without being opened here, unlike in WriteEntry, where the entry
// expects an archive already open for writing.
Bytes WriteBlock(CTarvikAppInfo& info)
{
    CPalmArchive archive;
    info.Write(archive);
    return archive.DetachBuffer();
}

template <class T>
Bytes WriteEntry(const T& entry)
{
    CPalmArchive archive;
    archive.OpenForWriting();
    entry.Write(archive);
    return archive.DetachBuffer();
}

template <class T>
T ReadEntry(const Bytes& bytes)
{
    CPalmArchive archive;
    archive.OpenForReading(bytes.data(), bytes.size());
    T entry;
    entry.Read(archive);
    // Bytes left over mean that the reader and the writer disagree about the layout. The check is
    // non-fatal because a fatal one cannot be used in a function that returns a value.
    EXPECT_EQ(archive.GetRemaining(), 0u);
    return entry;
}

// The block's tail from the outline category on: what a version 8 block lacks.
std::size_t TailSize(const CTarvikAppInfo& info)
{
    // The fields are written once more just to measure them, as the strings and views have no
    // fixed length. The list must match the block's own tail, or the version 8 test cuts in the
    // wrong place.
    CPalmArchive archive;
    archive.OpenForWriting();
    archive.WriteString(info.outlineCategory);
    archive.WriteDword(info.handheldDword);
    archive.WriteByte(info.handheldByte7);
    for (std::uint32_t icon : info.categoryIcons)
        archive.WriteDword(icon);
    info.WriteViews(archive);
    archive.WriteString(info.customLabel);
    archive.WriteByte(info.customLabelModified);
    archive.WriteBytes(info.rollupCustom.data(), 4);
    return archive.GetLength();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Stored filters

TEST(HandheldFilter, WritesEveryFieldAndReadsItBack)
{
    CPdbFilter stored;
    stored.FromItemFilter(MakeFilter("F"));
    const Bytes bytes = WriteEntry(stored);
    EXPECT_EQ(LoadBigEndian16(bytes.data()), 4);  // schema
    // After schema, name "F", status, start (5), priority (2), reserved, link, task type, text, three
    // flags, due (5) and completed (5) comes the category mask: slots 0 and 3.
    const std::size_t categories = 2 + 2 + 2 + 5 + 2 + 2 + 1 + 2 + 7 + 3 + 5 + 5;
    // The sum above gives offset 38. Slots 0 and 3 set bits 0 and 3, so the mask is 1 + 8 = 9.
    EXPECT_EQ(LoadBigEndian32(bytes.data() + categories), 0x00000009u);
    // 38 bytes before the mask and 45 from it on make 83. The last 7 are the ones that the schema
    // 3 test below cuts off.
    EXPECT_EQ(bytes.size(), categories + 4 + 4 + 10 + 1 + 1 + 4 + 1 + 13 + 7);

    const CPdbFilter back = ReadEntry<CPdbFilter>(bytes);
    CItemFilter filter;
    back.ToItemFilter(filter);
    const CItemFilter original = MakeFilter("F");
    EXPECT_TRUE(filter == original);
    EXPECT_EQ(filter.originalName, original.originalName);
    EXPECT_EQ(filter.nextActionOption, 6);
    EXPECT_EQ(filter.generation, 17);
    EXPECT_FALSE(filter.isNew);
    EXPECT_TRUE(filter.active);
    EXPECT_EQ(filter.upperText, original.upperText);

    // An empty category condition stores no mask of its own.
    CPdbFilter any;
    any.FromItemFilter(CItemFilter());
    // All bits set stands for "any category". It does not make the filter active, and it turns
    // back into an empty condition instead of a list of every slot.
    EXPECT_EQ(any.categories, 0xFFFFFFFFu);
    EXPECT_FALSE(any.IsActive());
    CItemFilter anyBack;
    any.ToItemFilter(anyBack);
    EXPECT_TRUE(anyBack.categories.empty());
}

TEST(HandheldFilter, AnOlderSchemaKeepsTheDefaultsOfTheMissingFields)
{
    CPdbFilter stored;
    stored.FromItemFilter(MakeFilter("F"));
    Bytes bytes = WriteEntry(stored);
    // Shortening the entry from 83 to 76 bytes and lowering the schema belong together: under
    // schema 4 the reader would still look for the 7 missing bytes.
    bytes.resize(bytes.size() - 7);
    StoreBigEndian16(bytes.data(), 3);
    const CPdbFilter back = ReadEntry<CPdbFilter>(bytes);
    EXPECT_EQ(back.sortKey, 0);
    EXPECT_EQ(back.sortDescending, 0);
    EXPECT_EQ(back.nextAction, 0);
    // This default is 1, not 0, so a reader that merely zeroed the missing fields would fail here.
    EXPECT_EQ(back.nextActionAttribute, 1);
    EXPECT_EQ(back.shallow, 0);
    EXPECT_EQ(back.scopeLevel, 0);
    // Text and generation stand before the cut, so they still come from the stored bytes.
    EXPECT_EQ(back.text, "report");
    EXPECT_EQ(back.generation, 17u);
    EXPECT_EQ(back.isNew, 0);
}

TEST(HandheldFilter, ActiveFlagAndReset)
{
    CPdbFilter filter;
    EXPECT_FALSE(filter.IsActive());
    filter.keywordComparison = 4;  // "empty" needs no list
    EXPECT_TRUE(filter.HasKeywords());
    EXPECT_TRUE(filter.IsActive());
    filter.Reset();
    EXPECT_FALSE(filter.IsActive());
    filter.SetPriority(2);
    EXPECT_TRUE(filter.HasPriority());
    // Priority 0 takes the condition away again, which leaves the filter without any active
    // condition.
    filter.SetPriority(0);
    EXPECT_FALSE(filter.IsActive());
    filter.generation = 40;
    filter.isNew = 0;
    filter.text = "x";
    // Reset clears the conditions but keeps generation and isNew. Some fields return to defaults
    // other than zero, such as a start dayCount of 1.
    filter.Reset();
    EXPECT_EQ(filter.generation, 40u);
    EXPECT_EQ(filter.isNew, 0);
    EXPECT_TRUE(filter.text.empty());
    EXPECT_EQ(filter.start.dayCount, 1);
    EXPECT_EQ(filter.nextActionAttribute, 1);
}

// ---------------------------------------------------------------------------------------------------
// Stored views

TEST(HandheldView, OnlyColumnsWithAHandheldKeyAreStored)
{
    COutline outline;
    // Column 3 has no handheld key and is dropped, so column 1 moves up from the third place to
    // index 1. The text column is stored under key 10.
    const COutlineViewDef view = MakeView("Mine", {{kTextColumnId, 200}, {3, 50}, {1, 70}});
    CPdbView stored;
    stored.FromViewDef(view, outline);
    ASSERT_EQ(stored.GetColumnCount(), 2);
    EXPECT_EQ(stored.keys[0], 10);
    EXPECT_EQ(stored.keys[1], 1);
    EXPECT_EQ(stored.widths[1], 70);
    // Without a separate set of widths in the desktop view, the alternate widths start out equal
    // to the normal ones.
    EXPECT_EQ(stored.alternateWidths[1], 70);

    CPdbView back = ReadEntry<CPdbView>(WriteEntry(stored));
    EXPECT_FALSE(back.alternate);
    COutlineViewDef result;
    back.ToViewDef(result);
    EXPECT_TRUE(result == MakeView("Mine", {{kTextColumnId, 200}, {1, 70}}));

    // The alternate widths are used only while the flag is set.
    back.alternate = true;
    back.alternateWidths[1] = 33;
    back.ToViewDef(result);
    EXPECT_EQ(result.columns.GetColumnWidth(1), 33);
}

TEST(HandheldView, ColumnEditsKeepTheTextColumn)
{
    CPdbView view;
    // Position -1 appends the column at the end.
    view.InsertColumn(-1, kPdbTextColumnKey, 100);
    EXPECT_FALSE(view.RemoveColumnAt(0));  // the only column
    view.InsertColumn(-1, 1, 20);
    view.InsertColumn(0, 9, 30);  // 9, 10, 1
    EXPECT_FALSE(view.RemoveColumnAt(1));
    // -1 is the answer both for the text column, which may not be removed, and for a key the view
    // does not hold.
    EXPECT_EQ(view.RemoveColumn(kPdbTextColumnKey), -1);
    EXPECT_EQ(view.RemoveColumn(5), -1);
    // Moving a key to a later place: it is taken out first, and the place counts without it.
    view.InsertColumn(2, 9, 31);  // 10, 9, 1
    // In 9, 10, 1 place 2 lies just before key 1. Taking out the 9 shifts that place down to 1, so
    // the result is 10, 9, 1 and not 10, 1, 9.
    ASSERT_EQ(view.GetColumnCount(), 3);
    EXPECT_EQ(view.keys[0], 10);
    EXPECT_EQ(view.keys[1], 9);
    EXPECT_EQ(view.keys[2], 1);
    // The result is the index at which the column stood, here 1.
    EXPECT_EQ(view.RemoveColumn(9), 1);
    EXPECT_EQ(view.GetColumnCount(), 2);
    EXPECT_EQ(view.keys[1], 1);
    EXPECT_EQ(view.FindColumn(1), 1);
    view.alternate = true;
    // While the alternate flag is set, a new width goes to the alternate list only, so the normal
    // width stays 20.
    view.SetColumnWidth(1, 77);
    EXPECT_EQ(view.widths[1], 20);
    EXPECT_EQ(view.alternateWidths[1], 77);
    view.SetColumnWidth(5, 1);  // outside: ignored

    // A full view takes no further column.
    for (std::uint16_t key = 20; view.GetColumnCount() < CPdbView::maxColumns; ++key)
        view.InsertColumn(-1, key, 1);
    // The loop starts at key 20 to stay clear of the keys present, because inserting a known key
    // moves it and adds nothing. It ends after key 33, so 99 is new and is refused only for lack
    // of room.
    view.InsertColumn(-1, 99, 1);
    EXPECT_EQ(view.GetColumnCount(), CPdbView::maxColumns);
    EXPECT_EQ(view.FindColumn(99), -1);
}

TEST(HandheldView, MoreThanSixteenStoredColumnsKeepSixteenAndTheFieldsAfterThem)
{
    CPalmArchive archive;
    archive.OpenForWriting();
    archive.WriteWord(std::uint16_t{2});
    archive.WriteString("Wide");
    archive.WriteByte(1);
    archive.WriteByte(1);
    archive.WriteByte(0);
    archive.WriteString("Alpha");
    archive.WriteWord(std::uint16_t{20});
    // Each stored column takes three words: key, width and alternate width. The text column comes
    // first and the others get keys 101 to 119.
    for (std::uint16_t i = 0; i < 20; ++i) {
        archive.WriteWord(i == 0 ? kPdbTextColumnKey : std::uint16_t(100 + i));
        archive.WriteWord(std::uint16_t(i));
        archive.WriteWord(std::uint16_t(i + 1000));
    }
    archive.WriteByte(5);  // any non-zero byte means "has a filter"
    archive.WriteByte(1);
    archive.WriteByte(3);
    const Bytes bytes = archive.DetachBuffer();

    const CPdbView view = ReadEntry<CPdbView>(bytes);
    EXPECT_EQ(view.name, "Wide");
    EXPECT_EQ(view.GetColumnCount(), 16);
    // The last column kept is number 15, with key 100 + 15. The four after it, 24 bytes, must
    // still be read past, or the filter and colour-by bytes would be taken from column data.
    EXPECT_EQ(view.keys[15], 115);
    // The stored 5 is reduced to 1.
    EXPECT_EQ(view.hasFilter, 1);
    EXPECT_EQ(view.filterName, "Alpha");
    EXPECT_EQ(view.hasColorBy, 1);
    EXPECT_EQ(view.colorBy, 3);
    // Written back it holds the sixteen columns it kept.
    const CPdbView again = ReadEntry<CPdbView>(WriteEntry(view));
    EXPECT_EQ(again.GetColumnCount(), 16);

    // Schema 1 has no filter and colour-by bytes.
    CPalmArchive old;
    // This entry ends right after its only column, so the two flags must come from defaults and
    // ReadEntry must find nothing left over.
    old.OpenForWriting();
    old.WriteWord(std::uint16_t{1});
    old.WriteString("Old");
    old.WriteByte(1);
    old.WriteByte(0);
    old.WriteByte(1);
    old.WriteString("Alpha");
    old.WriteWord(std::uint16_t{1});
    old.WriteWord(kPdbTextColumnKey);
    old.WriteWord(std::uint16_t{10});
    old.WriteWord(std::uint16_t{10});
    const CPdbView oldView = ReadEntry<CPdbView>(old.DetachBuffer());
    EXPECT_EQ(oldView.hasFilter, 0);
    EXPECT_EQ(oldView.hasColorBy, 0);
    EXPECT_EQ(oldView.hideNumbers, 1);
    COutlineViewDef def;
    // The name "Alpha" was stored, but without the filter flag it does not reach the desktop view.
    oldView.ToViewDef(def);
    EXPECT_FALSE(def.hasFilter);
    EXPECT_TRUE(def.filterName.empty());
}

TEST(HandheldView, AFullDesktopViewStillStoresItsTextColumn)
{
    COutline outline;
    CPdbView stored;
    // More columns with keys than a stored view holds cannot come from the ten keys; fill the view by hand.
    for (std::uint16_t key = 20; stored.GetColumnCount() < CPdbView::maxColumns; ++key)
        stored.InsertColumn(-1, key, 1);
    ASSERT_EQ(stored.GetColumnCount(), 16);
    EXPECT_EQ(ColumnIdFromPdbColumnKey(kPdbTextColumnKey), kTextColumnId);
    // The two directions report "no counterpart" differently: 0 for a column without a key, -1 for
    // a key without a column.
    EXPECT_EQ(PdbColumnKeyFromColumnId(3), 0);
    EXPECT_EQ(ColumnIdFromPdbColumnKey(0), -1);
    EXPECT_EQ(ColumnIdFromPdbColumnKey(4), -1);
    // A view whose stored columns all lack a desktop column shows the text column.
    COutlineViewDef def;
    // The view holds keys 20 to 35, none of which has a desktop column. ToViewDef then puts in the
    // text column, so the view does not end up without columns.
    stored.ToViewDef(def);
    ASSERT_EQ(def.columns.GetCount(), 1);
    EXPECT_EQ(def.columns.GetColumnId(0), kTextColumnId);
}

// ---------------------------------------------------------------------------------------------------
// The block

TEST(HandheldAppInfo, LittleEndianMembersStandWhereTheHandheldReadsThem)
{
    // The stamp is taken from the clock, so the clock must be fixed before FromOutline runs. 3
    // March 2007 packs as (2007 - 1904) * 512 + 3 * 32 + 3 = 0xCE63, and 14:05 gives the bytes
    // 0x05 and 0x0E.
    CFixedClockScope clock(COleDateTime(2007, 3, 3, 14, 5, 0));
    COutline outline;
    outline.outlineId = 0x123456;
    outline.collapsedIds.insert({1u, 256u});
    CTarvikAppInfo info;
    info.FromOutline(outline);
    const Bytes b = WriteBlock(info);

    // The version word has its high byte first, unlike the date stamp and the outline id.
    EXPECT_EQ(LoadBigEndian16(&b[276]), 11);
    // The date stamp: date word low byte, high byte, minute, hour.
    EXPECT_EQ(b[278], 0x63);
    EXPECT_EQ(b[279], 0xCE);
    EXPECT_EQ(b[280], 0x05);
    EXPECT_EQ(b[281], 0x0E);
    const std::size_t id = 437;
    EXPECT_EQ(Bytes(b.begin() + id, b.begin() + id + 4), (Bytes{0x56, 0x34, 0x12, 0x00}));
    EXPECT_EQ(b[id + 6], 1);  // handheld byte 4
    EXPECT_EQ(Bytes(b.begin() + id + 7, b.begin() + id + 9), (Bytes{0xFF, 0xFF}));  // no active filter
    EXPECT_EQ(LoadBigEndian16(&b[id + 9]), 0);  // no filters
    EXPECT_EQ(Bytes(b.begin() + id + 11, b.begin() + id + 13), (Bytes{0xFF, 0xFF}));  // no zoom
    const std::size_t collapsed = id + 15;
    // The count 2 has its high byte first. Each id follows with its low word first and that word's
    // high byte leading: 1 is 00 01 00 00 and 256 is 01 00 00 00.
    EXPECT_EQ(Bytes(b.begin() + collapsed, b.begin() + collapsed + 10),
              (Bytes{0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST(HandheldAppInfo, EverySettingSurvivesTheBlock)
{
    COutline outline;
    Populate(outline);
    CTarvikAppInfo info;
    ASSERT_TRUE(info.FromOutline(outline));
    const Bytes bytes = WriteBlock(info);

    CTarvikAppInfo read;
    // Fatal, as the checks that follow mean nothing if the block was not read.
    ASSERT_EQ(read.Read(bytes.data(), bytes.size()), CTarvikAppInfo::readOk);
    ASSERT_TRUE(read.IsLoaded());
    EXPECT_EQ(read.GetFilterCount(), 2);
    COutline back;
    ASSERT_TRUE(read.ToOutline(back));

    const CCategoryList& categories = back.items.GetCategories();
    EXPECT_EQ(categories.GetName(1), "Caf\xC3\xA9");
    EXPECT_EQ(categories.GetName(2), "Home");
    // The empty slot 3 stays in place, so "Garden" keeps number 4. Items refer to categories by
    // slot, and closing the gap would move them to another category.
    EXPECT_EQ(categories.GetName(3), "");
    EXPECT_EQ(categories.GetName(4), "Garden");
    EXPECT_EQ(categories.GetIcon(1), 1234);
    EXPECT_EQ(categories.GetIcon(4), 7);
    EXPECT_FALSE(categories.HasIcon(2));
    // Loading a block is not an edit by the user, so the modified marks stay clear here and for
    // text colours, outline category and sync below.
    EXPECT_FALSE(categories.IsModified(1));

    EXPECT_EQ(back.fullNumberTo, 3u);
    EXPECT_FALSE(back.showCompletionStatus);
    EXPECT_TRUE(back.showPriority);
    EXPECT_TRUE(back.showNotes);
    EXPECT_EQ(back.showDates, 2u);
    EXPECT_FALSE(back.rollupStatus);
    EXPECT_EQ(back.defaultPriority, 3u);
    EXPECT_EQ(back.defaultType, 2u);
    EXPECT_EQ(back.defaultCategory, 2u);
    EXPECT_EQ(back.defaultStartDate, 2u);
    EXPECT_EQ(back.defaultDueDate, 1u);
    EXPECT_EQ(back.colorBy, static_cast<std::uint32_t>(kColorByPriority));
    EXPECT_FALSE(back.rollupDates);
    EXPECT_TRUE(back.autoTodoLink);
    EXPECT_TRUE(std::equal(std::begin(back.numberingStyles), std::end(back.numberingStyles),
                           std::begin(outline.numberingStyles)));
    EXPECT_EQ(back.defaultKeywords, 1u);
    EXPECT_TRUE(back.colorCompleted);
    EXPECT_EQ(back.completedColor, 0x112233u);
    EXPECT_FALSE(back.textColorsModified);
    EXPECT_EQ(back.currentItem, 2);
    EXPECT_EQ(back.cursor, 5);
    EXPECT_EQ(back.syncGeneration, 9u);
    EXPECT_EQ(back.categoryIndex, 4u);
    EXPECT_EQ(back.outlineCategory, "Work");
    EXPECT_FALSE(back.categoryModified);
    EXPECT_FALSE(back.syncModified);
    // First colour and generation differ from set to set by s, so sets stored in the wrong order
    // would show. Colour 1 was left unset and reads as 0.
    for (int s = 0; s < CColorSets::setCount; ++s) {
        EXPECT_EQ(back.colorSets.sets[s].GetSize(), 16);
        EXPECT_EQ(back.colorSets.sets[s].GetColor(0), 0x0000FFu + static_cast<std::uint32_t>(s));
        EXPECT_EQ(back.colorSets.sets[s].GetColor(3), 0x00FF00u);
        EXPECT_EQ(back.colorSets.sets[s].GetColor(1), 0u);
        EXPECT_EQ(back.colorSets.sets[s].GetGeneration(), 5u + static_cast<std::uint32_t>(s));
    }
    EXPECT_EQ(back.outlineId, 0x123456u);
    EXPECT_EQ(back.zoomItem, 1);
    ASSERT_EQ(back.filters.GetCount(), 2);
    EXPECT_TRUE(back.filters[0] == outline.filters[0]);
    EXPECT_TRUE(back.filters[1] == outline.filters[1]);
    ASSERT_NE(back.GetActiveFilter(), nullptr);
    EXPECT_EQ(back.GetActiveFilter()->name, "Beta");
    // The casts let the id members be compared as plain sets.
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(back.collapsedIds), (std::set<std::uint32_t>{1, 256}));
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(back.knownIds), (std::set<std::uint32_t>{1, 256, 999}));
    EXPECT_TRUE(back.viewDefs == outline.viewDefs);
    EXPECT_EQ(back.viewDefs.currentName, "Planning");
    EXPECT_EQ(back.customLabel, "Hours");
    EXPECT_TRUE(back.customLabelModified);
    EXPECT_EQ(back.GetRollupCustom(), (OutlineRollupCustom{0, 1, 3, 2}));
}

TEST(HandheldAppInfo, OlderVersionsFillWhatTheyLack)
{
    COutline outline;
    Populate(outline);
    CTarvikAppInfo info;
    info.FromOutline(outline);
    Bytes bytes = WriteBlock(info);
    // Cutting the tail and storing version 8 go together. With the newer version number, the
    // shortened block would count as damaged.
    bytes.resize(bytes.size() - TailSize(info));
    StoreBigEndian16(&bytes[276], 8);

    CTarvikAppInfo read;
    ASSERT_EQ(read.Read(bytes.data(), bytes.size()), CTarvikAppInfo::readOk);
    COutline back;
    read.ToOutline(back);
    EXPECT_EQ(back.outlineCategory, "");
    EXPECT_FALSE(back.items.GetCategories().HasIcons());
    // Without stored views the outline gets a single unnamed one that shows just the text column.
    ASSERT_EQ(back.viewDefs.size(), 1u);
    EXPECT_EQ(back.viewDefs[0].name, "");
    ASSERT_EQ(back.viewDefs[0].columns.GetCount(), 1);
    EXPECT_EQ(back.viewDefs[0].columns.GetColumnId(0), kTextColumnId);
    EXPECT_EQ(back.viewDefs.currentName, "");
    EXPECT_EQ(back.customLabel, "Cost");
    EXPECT_EQ(back.GetRollupCustom(), (OutlineRollupCustom{1, 0, 0, 0}));
    // What version 8 holds still arrives.
    EXPECT_EQ(back.outlineId, 0x123456u);
    EXPECT_EQ(back.filters.GetCount(), 2);

    // Version 7 and lower: the block describes nothing this program reads.
    StoreBigEndian16(&bytes[276], 7);
    CTarvikAppInfo old;
    // The 77 is a marker: a refused block must leave the fields as they were before Read.
    old.outlineId = 77;
    EXPECT_EQ(old.Read(bytes.data(), bytes.size()), CTarvikAppInfo::readOldVersion);
    EXPECT_FALSE(old.IsLoaded());
    EXPECT_EQ(old.outlineId, 77u);
}

TEST(HandheldAppInfo, ABlockCutShortChangesNothing)
{
    COutline outline;
    Populate(outline);
    CTarvikAppInfo info;
    info.FromOutline(outline);
    const Bytes bytes = WriteBlock(info);

    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Each length from 0 up to one byte short gets its own copy, so a read past the cut leaves
        // the buffer instead of quietly finding the remaining bytes.
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        CTarvikAppInfo read;
        read.computerName = "kept";
        read.outlineId = 77;
        EXPECT_EQ(read.Read(cut.data(), cut.size()), CTarvikAppInfo::readDamaged) << size;
        EXPECT_FALSE(read.IsLoaded());
        // The markers must survive wherever the cut falls, even when much of the block could be
        // parsed. Read may therefore not change any field until the whole block has proved
        // complete.
        EXPECT_EQ(read.computerName, "kept");
        EXPECT_EQ(read.outlineId, 77u);
        EXPECT_TRUE(read.filters.empty());
    }
}

TEST(HandheldAppInfo, HostileCountsEndInAnErrorNotAnOverrun)
{
    COutline outline;
    CTarvikAppInfo info;
    info.FromOutline(outline);
    const Bytes bytes = WriteBlock(info);
    // Each count of the block in turn claims 0xFFFF entries.
    const std::size_t filterCount = 446;
    // 446 is the id offset 437 plus 9, and 452 is the count of collapsed ids. An empty outline has
    // no entries between these counts, so the last three follow each other at two-byte steps.
    for (std::size_t at : {filterCount, filterCount + 6, filterCount + 8, filterCount + 10}) {
        Bytes hostile = bytes;
        StoreBigEndian16(&hostile[at], 0xFFFF);
        CTarvikAppInfo read;
        EXPECT_EQ(read.Read(hostile.data(), hostile.size()), CTarvikAppInfo::readDamaged) << at;
    }
    // A label of sixteen characters without its zero stays within its field.
    CTarvikAppInfo labels;
    labels.FromOutline(outline);
    // The renamed flags take the first 2 bytes, followed by 16 labels of 16 bytes. Filling all 256
    // leaves no terminating zero, so each name must stop at 15 characters instead of running into
    // the next label.
    std::fill(labels.categoryBlock.begin() + 2, labels.categoryBlock.begin() + 2 + 256, std::uint8_t('A'));
    COutline back;
    labels.ToOutline(back);
    EXPECT_EQ(back.items.GetCategories().GetCount(), 16);
    EXPECT_EQ(back.items.GetCategories().GetName(15), std::string(15, 'A'));
}

TEST(HandheldAppInfo, CategoriesTakeTheRenamedFlagsAndEmptyLabelsStayEmpty)
{
    COutline outline;
    Populate(outline);
    CTarvikAppInfo info;
    info.FromOutline(outline);
    // Bit n stands for slot n: 0x0012 is 2 + 16, which are bits 1 and 4.
    StoreBigEndian16(info.categoryBlock.data(), 0x0012);  // slots 1 and 4 renamed on the handheld
    info.categoryBlock[2 + 16 * 2] = 0;                  // slot 2 emptied

    COutline back;
    // The outline's own name in slot 7 must give way to the block's empty label, and its modified
    // mark must go with it.
    back.items.GetCategories().SetName(7, "Old", true);
    info.ToOutline(back);
    const CCategoryList& categories = back.items.GetCategories();
    EXPECT_TRUE(categories.IsModified(1));
    EXPECT_TRUE(categories.IsModified(4));
    EXPECT_FALSE(categories.IsModified(0));
    EXPECT_EQ(categories.GetName(2), "");
    EXPECT_EQ(categories.GetName(7), "");
    EXPECT_FALSE(categories.IsModified(7));
}

TEST(HandheldAppInfo, TheActiveFilterIsFoundByNameAfterSorting)
{
    CTarvikAppInfo info;
    for (const char* name : {"Zeta", "Alpha", "Mid", "Alpha"}) {
        CPdbFilter filter;
        filter.name = name;
        filter.text = std::string(name) + "-text";
        info.filters.push_back(filter);
    }
    // The stored number counts in the block's order, which the outline does not keep: 0 is "Zeta"
    // in the block but "Alpha" in the outline. 4 is one past the end and 0xFFFF means none, so
    // both expect no active filter, marked by an empty name.
    const std::pair<std::uint16_t, std::string> cases[] = {
        {0, "Zeta"}, {2, "Mid"}, {3, "Alpha"}, {1, "Alpha"}, {4, ""}, {0xFFFF, ""}};
    for (const auto& [stored, name] : cases) {
        info.activeFilter = stored;
        COutline outline;
        // An old filter that is active beforehand shows that ToOutline replaces the list, leaving
        // 4 and not 5, and also drops the old choice when the block names no valid filter.
        outline.filters.AddFilter(MakeFilter("Previous"));
        outline.SetActiveFilter(0);
        info.ToOutline(outline);
        ASSERT_EQ(outline.filters.GetCount(), 4);
        EXPECT_EQ(outline.filters[0].name, "Alpha");
        const CItemFilter* active = outline.GetActiveFilter();
        if (name.empty()) {
            EXPECT_EQ(active, nullptr) << stored;
        } else {
            ASSERT_NE(active, nullptr) << stored;
            EXPECT_EQ(active->name, name);
            // Between the two "Alpha" entries, the stored one that was active.
            EXPECT_EQ(active->text, info.filters[stored].text);
        }
    }
}

TEST(HandheldAppInfo, ABlockWithoutViewsKeepsTheOutlinesViews)
{
    CTarvikAppInfo info;
    // With no views in the block, ToOutline must leave the outline's list as it is instead of
    // emptying it.
    info.views.clear();
    COutline outline;
    outline.viewDefs.clear();
    outline.viewDefs.push_back(MakeView("Mine", {{kTextColumnId, 200}}));
    outline.viewDefs.currentName = "Mine";
    info.ToOutline(outline);
    ASSERT_EQ(outline.viewDefs.size(), 1u);
    EXPECT_EQ(outline.viewDefs[0].name, "Mine");

    // A current view index past the views leaves the current name alone.
    info.ResetViews();
    // The block now has views again, but none at index 5.
    info.currentView = 5;
    info.ToOutline(outline);
    ASSERT_EQ(outline.viewDefs.size(), 1u);
    EXPECT_EQ(outline.viewDefs.currentName, "Mine");
}

TEST(HandheldAppInfo, WritingBackKeepsTheHandheldsOwnSettings)
{
    // Stands for the block already on the handheld. Most values differ from one another, so fields
    // that were mixed up would show.
    CTarvikAppInfo partner;
    partner.dateStamp = 0x01020304;
    partner.options[12] = 5;
    partner.options[13] = 6;
    partner.options[20] = 7;
    partner.options[25] = 8;
    partner.handheldWord1 = 9;
    partner.handheldWords2To5 = {1, 2, 3, 4};
    partner.handheldBytes = {9, 9, 9, 9, 9, 9, 9, 9};
    partner.handheldByte1 = 3;
    partner.handheldByte3 = 4;
    partner.computerName = "DESK";
    partner.handheldWord6 = 11;
    partner.handheldByte5 = 12;
    partner.handheldByte6 = 13;
    partner.handheldDword = 14;
    partner.handheldByte7 = 15;
    partner.currentView = 1;
    partner.secondView = 1;
    partner.viewsFlag = 0;
    partner.outlineId = 1;

    COutline outline;
    Populate(outline);
    CTarvikAppInfo info;
    info.FromOutline(outline);
    // Must come after FromOutline, which sets the date stamp itself and would overwrite the
    // partner's value if it ran second.
    info.KeepHandheldFields(partner);
    const Bytes bytes = WriteBlock(info);
    CTarvikAppInfo read;
    ASSERT_EQ(read.Read(bytes.data(), bytes.size()), CTarvikAppInfo::readOk);
    EXPECT_EQ(read.dateStamp, 0x01020304u);
    EXPECT_EQ(read.options[12], 5);
    EXPECT_EQ(read.options[13], 6);
    EXPECT_EQ(read.options[20], 7);
    EXPECT_EQ(read.options[25], 8);
    EXPECT_EQ(read.options[1], 3);  // from the outline
    EXPECT_EQ(read.handheldWord1, 9);
    EXPECT_EQ(read.handheldWords2To5, partner.handheldWords2To5);
    EXPECT_EQ(read.handheldBytes, partner.handheldBytes);
    EXPECT_EQ(read.handheldByte1, 3);
    EXPECT_EQ(read.handheldByte3, 4);
    EXPECT_EQ(read.computerName, "DESK");
    EXPECT_EQ(read.handheldWord6, 11);
    EXPECT_EQ(read.handheldByte5, 12);
    EXPECT_EQ(read.handheldByte6, 13);
    EXPECT_EQ(read.handheldDword, 14u);
    EXPECT_EQ(read.handheldByte7, 15);
    EXPECT_EQ(read.currentView, 1);
    EXPECT_EQ(read.viewsFlag, 0);
    // The partner's id 1 does not win: the outline's identity comes from the desktop, like the
    // option checked above.
    EXPECT_EQ(read.outlineId, 0x123456u);
}
