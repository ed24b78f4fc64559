// The older binary outline file, built as bytes here, read through the loader that dispatches on the
// first four bytes; and the loader's other paths (XML, saving, the quick category look).

#include "Archive.h"
#include "CodePage.h"
#include "LegacyOutline.h"
#include "NativeFileFixture.h"
#include "Outline.h"
#include "OutlineFile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace native_test;

namespace {

// The item values that tests vary; WriteItem fills the rest of the record with constants. The
// defaults describe an unlinked to-do without a due date, and an initialiser list may stop early,
// as SampleItems does for its second and third items.
struct LegacyItem {
    std::uint32_t id;
    std::uint32_t level;
    std::string text;  // UTF-8 here, stored as Windows-1252
    std::string note;
    std::uint32_t link = kNoLink;
    std::int32_t category = 0;
    std::int32_t custom = 0;
    std::int32_t type = kItemTodo;
    std::int32_t percent = 0;
    COleDateTime due = COleDateTime(0.0);
};

// Writes one item record. There are no field tags or lengths, so the order and width of the writes
// are the format. Schema 2 adds the hint, link and category, schema 4 the contact, keywords and
// custom value. With a lower schema those members of the item are dropped without notice: a link
// given to a schema 0 record is not in the file.
void WriteItem(CArchive& ar, std::uint32_t schema, const LegacyItem& item, std::int32_t position)
{
    ar.WriteDWord(schema);
    ar.WriteDWord(item.id);
    ar.WriteInt(1);     // new
    ar.WriteInt(0);     // deleted
    ar.WriteDWord(0);   // modified mask
    ar.WriteDate(At(2004, 6, 1, 12, 0));  // created
    ar.WriteDate(COleDateTime(0.0));      // start
    ar.WriteDate(item.due);
    ar.WriteDate(COleDateTime(0.0));  // completed
    ar.WriteInt(item.percent);
    ar.WriteDWord(item.level);
    ar.WriteInt(position);
    if (schema >= 2) {
        ar.WriteDWord(0x80000000u);  // previous hint
        ar.WriteDWord(item.link);
        ar.WriteInt(item.category);
    }
    ar.WriteInt(2);  // priority
    ar.WriteInt(item.type);
    ar.WriteInt(0);  // reserved 2
    ar.WriteDate(COleDateTime(0.0));
    ar.WriteString(item.text);
    ar.WriteString(item.note);
    if (schema >= 4) {
        ar.WriteString("Contact");
        ar.WriteString("k1|k2");
        ar.WriteInt(0);
        ar.WriteInt(item.custom);
    }
    // An equality test, unlike the two above: the extra value belongs to schema 5 alone.
    if (schema == 5)
        ar.WriteInt(1);
}

// The handheld category area: change bits, sixteen 16-byte labels, ids, last id, pad.
std::string CategoryBlock(const std::vector<std::string>& names)
{
    // 2 bytes of change bits, 16 * 16 = 256 of labels, 16 ids, the last id and the pad make 276.
    // What is not overwritten below stays zero, the ids included.
    std::string block(276, '\0');
    for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
        // Converted before it is measured, because the 16-byte limit counts Windows-1252 bytes:
        // "Café" is 5 bytes in UTF-8 but 4 here.
        const std::string label = ConvertCodePage(names[i], CP_UTF8, CP_WINDOWS_1252);
        // Label 1 starts at 2 + 16 = 18. The replaced length equals the inserted length, so the
        // block keeps its 276 bytes; a longer label is cut, and one of exactly 16 bytes has no
        // closing zero.
        block.replace(2 + 16 * i, std::min<std::size_t>(label.size(), 16), label.substr(0, 16));
    }
    return block;
}

// Writes the list version, the item count, the records and then the areas the list version calls
// for. At version 4 the part behind the records is 276 + 64 + 32 + 2 = 374 bytes;
// HostileCountsAreRefusedBeforeAllocating counts back over these sizes, so a change here must be
// made there too.
void WriteItemList(CArchive& ar, std::uint32_t listVersion, std::uint32_t schema, const std::vector<LegacyItem>& items,
                   const std::vector<std::string>& categories)
{
    ar.WriteDWord(listVersion);
    ar.WriteDWord(static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        WriteItem(ar, schema, items[i], static_cast<std::int32_t>(i));
    if (listVersion >= 2) {
        const std::string block = CategoryBlock(categories);
        ar.Write(block.data(), block.size());
        for (int i = 0; i < 16; ++i)
            ar.WriteDWord(i == 1 ? 1 : 0);
    }
    // Category 1 gets icon 7, which the newest-version test reads back; the other slots carry
    // 0xFFFF.
    if (listVersion >= 3)
        for (int i = 0; i < 16; ++i)
            ar.WriteWord(i == 1 ? 7 : 0xFFFF);
    if (listVersion >= 4)
        ar.WriteWord(0);
}

// A colour block: sixteen colour words (unused byte, red, green, blue from the low byte up, so the
// platform colour shifted up a byte), the generation, 8 unused bytes.
std::string ColourBlock(std::uint32_t firstColour, std::uint32_t generation)
{
    // The block is 16 * 4 + 4 + 8 = 76 bytes. For 0x112233 the first word is 0x11223300, which
    // gives the bytes 00 33 22 11 from the low end up. The other fifteen colours are zero.
    CArchive ar;
    for (int i = 0; i < 16; ++i)
        ar.WriteDWord(i == 0 ? firstColour << 8 : 0);
    ar.WriteDWord(generation);
    ar.WriteQWord(0);
    return ar.GetBuffer();
}

// The header values of a test file; fields a version lacks are not written.
struct Header {
    // Written for all versions, but from version 9 on the file also carries a style per level, and
    // the tests expect those to win. Below 9 the scheme decides.
    std::uint32_t numberingScheme = 2;
    std::uint32_t fullNumberTo = 1;
    std::uint32_t showCompletionStatus = 0;
    std::uint32_t showPriority = 1;
    std::uint32_t showNotes = 1;
    std::uint32_t showDates = 3;
    std::uint32_t rollupStatus = 0;
    std::uint32_t defaultType = 2;
    std::uint32_t defaultPriority = 3;
    std::uint32_t currentItem = 1;
    std::uint32_t cursor = 4;
    // Written for versions 2 to 6 only. The names differ from those BuildLegacy gives the item
    // list, so a test can tell which of the two blocks the loader kept.
    std::vector<std::string> headerCategories = {"Alt", "Work"};
    std::uint32_t categoryIndex = 5;
    // The id of the first sample item, which has a child and can therefore be collapsed.
    std::vector<std::uint32_t> collapsed = {101};
    std::uint32_t syncGeneration = 7;
    std::uint32_t syncModified = 0;
    std::uint32_t defaultStart = 1, defaultDue = 2, defaultCategory = 2;
    std::uint32_t colorBy = 3;
    std::uint32_t outlineId = 0x0ABCDE;
    std::uint32_t linksModified = 1;
    // An index into the filters of the file, which holds one filter, so 0 selects "Due soon".
    std::uint16_t activeFilter = 0;
    std::uint32_t zoomItem = 0;
    std::uint32_t rollupDates = 1;
    std::uint32_t showSelectionGutter = 0;
    std::vector<std::uint32_t> deletedLinks = {0x01000003};
    std::array<std::uint8_t, 8> numbering = {1, 2, 3, 4, 5, 1, 0, 0};
    std::uint8_t autoTodoLink = 1, categoryModified = 1, numbersHidden = 1;
    std::uint32_t defaultKeywords = 2, notePanePercent = 45;
    std::string customLabel = "Kosten \xE2\x82\xAC";
    std::uint8_t customLabelModified = 1;
    // In file order: enabled, modified, operation, include. The newest-version test expects them
    // back as false, true, 2 and 4.
    std::array<std::uint8_t, 4> rollupCustom = {0, 1, 2, 4};
};

// Writes a filter record with a status and a start date condition; the other conditions are zero
// or empty. The name goes in twice, at the front and near the end. The record has no length field,
// so one byte too many or too few would shift the zoom item and all that follows it.
void WriteFilter(CArchive& ar, const std::string& name)
{
    ar.WriteWord(4);  // schema
    ar.WriteString(name);
    ar.WriteWord(2);  // status incomplete
    ar.WriteByte(1);  // start: by
    ar.WriteDate(At(2005, 1, 1));
    ar.WriteShort(1);
    ar.WriteByte(0);  // priority off
    ar.WriteByte(0);
    ar.WriteWord(0);
    ar.WriteByte(0);   // link
    ar.WriteWord(0);   // task type
    ar.WriteString("");
    ar.WriteByte(0);  // flat
    ar.WriteByte(0);  // reverse
    ar.WriteByte(0);  // hides branch
    // Two further date conditions, with the same parts as the start condition above: a kind byte,
    // a date and a short.
    for (int i = 0; i < 2; ++i) {
        ar.WriteByte(0);
        ar.WriteDate(COleDateTime(0.0));
        ar.WriteShort(1);
    }
    ar.WriteDWord(0xFFFFFFFFu);
    ar.WriteString("");
    ar.WriteString("");
    ar.WriteByte(0);
    ar.WriteByte(0);
    ar.WriteDWord(3);  // generation
    ar.WriteByte(0);   // new
    ar.WriteString(name);
    for (int i = 0; i < 7; ++i)
        ar.WriteByte(0);
}

// Builds a complete file: version, header, item list, known ids. Most header parts appear from
// some version on and stay, but the category block ends after version 6 and so do the 40 zero
// bytes. The list version and item schema are independent of v, so a version 5 file has schema 5
// items unless the caller asks otherwise. Any v above 14 gives the version 14 layout under a
// higher number.
std::string BuildLegacy(std::uint32_t v, const Header& h, const std::vector<LegacyItem>& items,
                        const std::vector<std::uint32_t>& knownIds, std::uint32_t listVersion = 4, std::uint32_t schema = 5)
{
    CArchive ar;
    ar.WriteDWord(v);
    // Eleven 32-bit values in file order. The hand-built files in
    // HostileCountsAreRefusedBeforeAllocating write eleven zeros in their place.
    for (std::uint32_t field : {h.numberingScheme, h.fullNumberTo, h.showCompletionStatus, h.showPriority, h.showNotes,
                                h.showDates, h.rollupStatus, h.defaultType, h.defaultPriority, h.currentItem, h.cursor})
        ar.WriteDWord(field);
    if (v >= 2) {
        // From version 7 on the header has no category block, and the names come from the item
        // list alone.
        if (v < 7) {
            const std::string block = CategoryBlock(h.headerCategories);
            ar.Write(block.data(), block.size());
            for (int i = 0; i < 16; ++i)
                ar.WriteDWord(i == 0 ? 1 : 0);
        }
        ar.WriteString("unused");
        ar.WriteDWord(0);
        ar.WriteDWord(h.categoryIndex);
    }
    if (v >= 3) {
        ar.WriteDWord(static_cast<std::uint32_t>(h.collapsed.size()));
        for (std::uint32_t id : h.collapsed)
            ar.WriteDWord(id);
        ar.WriteDWord(0);
        ar.WriteDWord(h.syncGeneration);
        ar.WriteDWord(h.syncModified);
    }
    if (v >= 4) {
        if (v <= 6)
            ar.Write(std::string(40, '\0').data(), 40);
        if (v >= 5) {
            ar.WriteDWord(h.defaultStart);
            ar.WriteDWord(h.defaultDue);
            ar.WriteDWord(h.defaultCategory);
        }
        if (v >= 6) {
            ar.WriteWord(2);  // columns: text 250, due date 90
            ar.WriteWord(0);
            // All sixteen slots are written whatever the column count, 4 bytes each and 64 in
            // total. The entries behind the first two are zero because the initialisers leave them
            // out.
            const std::uint8_t ids[16] = {10, 1};
            const std::uint16_t widths[16] = {250, 90};
            for (int i = 0; i < 16; ++i) {
                ar.WriteByte(ids[i]);
                ar.WriteByte(0);
                ar.WriteWord(widths[i]);
            }
            // Still written from version 9 on, although four separate blocks follow later. The
            // newest-version test expects those four, not 0x112233.
            const std::string colours = ColourBlock(0x112233, 4);
            ar.Write(colours.data(), colours.size());
            ar.WriteDWord(h.colorBy);
            ar.WriteDWord(h.outlineId);
            ar.WriteDWord(h.linksModified);
        }
        if (v >= 7) {
            ar.WriteWord(h.activeFilter);
            // The number of filters that follow, which must match the WriteFilter calls.
            ar.WriteWord(1);
            WriteFilter(ar, "Due soon");
            ar.WriteDWord(h.zoomItem);
            ar.WriteDWord(h.rollupDates);
            ar.WriteDWord(h.showSelectionGutter);
        }
        if (v >= 8) {
            // This count is 16 bits wide, while the collapsed ids and the known ids use 32-bit
            // counts.
            ar.WriteWord(static_cast<std::uint16_t>(h.deletedLinks.size()));
            for (std::uint32_t link : h.deletedLinks)
                ar.WriteDWord(link);
        }
        if (v >= 9) {
            ar.Write(h.numbering.data(), 8);
            for (std::uint32_t i = 0; i < 4; ++i) {
                // A different colour and generation for each set: i = 3 gives 0x04080C and 13.
                // Reading one block into two sets would show.
                const std::string colours = ColourBlock(0x010203 * (i + 1), 10 + i);
                ar.Write(colours.data(), colours.size());
            }
            ar.WriteByte(h.autoTodoLink);
            ar.WriteByte(h.categoryModified);
        }
        if (v >= 10)
            ar.WriteByte(h.numbersHidden);
        if (v >= 11)
            ar.WriteDWord(h.defaultKeywords);
        if (v >= 12)
            ar.WriteDWord(h.notePanePercent);
        if (v >= 13) {
            ar.WriteWord(0);
            ar.WriteString(h.customLabel);
            ar.WriteByte(h.customLabelModified);
        }
        if (v >= 14)
            ar.Write(h.rollupCustom.data(), 4);
    }
    // These names do not depend on the header, so they are the ones a test finds after the item
    // list has been read.
    WriteItemList(ar, listVersion, schema, items, {"Unfiled", "Caf\xC3\xA9", "Home"});
    // The known ids close the file, so cutting off even the last byte damages this list.
    ar.WriteDWord(static_cast<std::uint32_t>(knownIds.size()));
    for (std::uint32_t id : knownIds)
        ar.WriteDWord(id);
    return ar.GetBuffer();
}

// Item 101 holds the harder values: the euro sign, three bytes in UTF-8 but one in Windows-1252, a
// line break in the note, and a due date with a time. Items 101 and 103 have links and 102 has
// none, which is where the expected linked ids {101, 103} come from. Item 102 is the child of 101.
std::vector<LegacyItem> SampleItems()
{
    return {
        {101, 0, "Caf\xC3\xA9 \xE2\x82\xAC", "line 1\r\nline 2", 0x01000042, 1, 250, kItemTask, 50, At(2005, 3, 4, 17, 30)},
        {102, 1, "Child", "", kNoLink, 0, -5},
        {103, 0, "Second", "", 0x00000009},
    };
}

// Loads from memory. The XML tests pass their bytes through here under the same file name, so the
// content decides the format, not the name.
bool Load(COutline& o, const std::string& bytes, std::string* error = nullptr)
{
    return LoadOutlineBytes(o, bytes, "legacy.otl", error);
}

}  // namespace

TEST(LegacyArchive, NewestVersionReadsEveryField)
{
    const Header h;
    COutline o;
    std::string error;
    // Id 99 is listed as known but has no item, so it is the one id expected among the deleted
    // ones below.
    ASSERT_TRUE(Load(o, BuildLegacy(14, h, SampleItems(), {101, 102, 103, 99}), &error)) << error;

    // Version 14 loads without the converted mark; the tests with versions 0, 9, 10, 12 and 13
    // expect it to be set.
    EXPECT_FALSE(o.convertedFromLegacy);
    EXPECT_EQ(o.fullNumberTo, 1u);
    EXPECT_FALSE(o.showCompletionStatus);
    EXPECT_TRUE(o.showPriority);
    EXPECT_TRUE(o.showNotes);
    EXPECT_EQ(o.showDates, 3u);
    EXPECT_FALSE(o.rollupStatus);
    EXPECT_TRUE(o.rollupDates);
    EXPECT_EQ(o.defaultType, 2u);
    EXPECT_EQ(o.defaultPriority, 3u);
    EXPECT_EQ(o.currentItem, 1);
    EXPECT_EQ(o.cursor, 4);
    EXPECT_EQ(o.categoryIndex, 5u);
    EXPECT_EQ(o.syncGeneration, 7u);
    EXPECT_FALSE(o.syncModified);
    EXPECT_EQ(o.defaultStartDate, 1u);
    EXPECT_EQ(o.defaultDueDate, 2u);
    EXPECT_EQ(o.defaultCategory, 2u);
    EXPECT_EQ(o.colorBy, 3u);
    EXPECT_EQ(o.outlineId, 0x0ABCDEu);
    EXPECT_TRUE(o.linksModified);
    ASSERT_EQ(o.filters.GetCount(), 1);
    EXPECT_EQ(o.filters[0].name, "Due soon");
    EXPECT_EQ(o.activeFilter, 0);
    EXPECT_EQ(o.previousFilter, -1);
    EXPECT_EQ(o.zoomItem, 0);
    EXPECT_FALSE(o.showSelectionGutter);
    EXPECT_TRUE(o.deletedLinks.Contains(0x01000003));
    EXPECT_EQ(o.deletedLinks.GetCount(), 1);
    const std::uint8_t numbering[8] = {1, 2, 3, 4, 5, 1, 0, 0};
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(o.numberingStyles[level], numbering[level]) << level;
    for (int i = 0; i < 4; ++i) {
        // Each set has its own block: colour 0x010203 * (i + 1), generation 10 + i.
        EXPECT_EQ(o.colorSets.sets[i].GetColor(0), 0x010203u * static_cast<std::uint32_t>(i + 1)) << i;
        EXPECT_EQ(o.colorSets.sets[i].GetGeneration(), 10u + static_cast<unsigned>(i)) << i;
    }
    EXPECT_TRUE(o.autoTodoLink);
    EXPECT_TRUE(o.categoryModified);
    EXPECT_TRUE(o.numbersHidden);
    EXPECT_EQ(o.defaultKeywords, 2u);
    EXPECT_EQ(o.notePanePercent, 45u);
    EXPECT_EQ(o.customLabel, "Kosten \xE2\x82\xAC");
    EXPECT_TRUE(o.customLabelModified);
    EXPECT_FALSE(o.rollupCustom);
    EXPECT_TRUE(o.rollupCustomModified);
    EXPECT_EQ(o.rollupCustomOperation, 2);
    EXPECT_EQ(o.rollupCustomInclude, 4);
    const COutlineViewDef& view = o.viewDefs.GetCurrentViewConst();
    // The file holds a bare column list without a view name, and the loader puts it into a view
    // called "Default".
    EXPECT_EQ(view.name, "Default");
    ASSERT_EQ(view.columns.GetCount(), 2);
    EXPECT_EQ(view.columns.GetColumnId(1), 1);
    EXPECT_EQ(view.columns.GetColumnWidth(1), 90);

    // The items, their text converted from Windows-1252, and the list's own categories.
    ASSERT_EQ(o.GetItemCount(), 3);
    const COutlineItem& first = *o.GetItem(0);
    EXPECT_EQ(first.GetText(), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(first.GetNote(), "line 1\r\nline 2");
    EXPECT_EQ(first.GetCustom1(), 250);  // kept from version 13 on
    EXPECT_EQ(first.GetLink(), 0x01000042u);
    // Dates with a time of day are cut to midnight.
    EXPECT_TRUE(COutlineItem::DatesEqual(first.GetDueDate(), At(2005, 3, 4)));
    EXPECT_EQ(o.items.GetCategories().GetName(1), "Caf\xC3\xA9");
    EXPECT_EQ(o.items.GetCategories().GetIcon(1), 7);
    EXPECT_EQ(o.GetItem(1)->GetLevel(), 1u);
    EXPECT_TRUE(o.IsCollapsedAt(0));
    // Known ids that no item carries are deleted items; linked items are recorded.
    COutlineItemSet deleted;
    o.GetDeletedItemIds(deleted);
    // The cast picks the std::set inside the item set, so that two plain sets are compared.
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(deleted), (std::set<std::uint32_t>{99}));
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(o.linkedIds), (std::set<std::uint32_t>{101, 103}));
}

TEST(LegacyArchive, OldestVersionGetsTheDefaultsOfEveryLaterField)
{
    Header h;
    // The header default is 0. With 1 here, a true rollupDates below shows that the value was
    // taken from the roll-up status.
    h.rollupStatus = 1;
    const std::vector<LegacyItem> items = {{1, 0, "A\xC3\xA9", "n", kNoLink, 0, 0}, {2, 1, "B", "", kNoLink, 0, 0}};
    COutline o;
    // Cleared first, so a non-zero id after the load must have come from the loader; a version 0
    // file has none.
    o.outlineId = 0;
    std::string error;
    // List version 1 has no category block and schema 0 has no link. That is why the built-in name
    // "Business" is expected for category 1 and no item counts as linked.
    ASSERT_TRUE(Load(o, BuildLegacy(0, h, items, {1, 2, 3}, 1, 0), &error)) << error;

    EXPECT_TRUE(o.convertedFromLegacy);
    EXPECT_EQ(o.items.GetCategories().GetName(0), "Unfiled");
    EXPECT_EQ(o.items.GetCategories().GetName(1), "Business");
    EXPECT_EQ(o.categoryIndex, 0u);
    EXPECT_EQ(o.syncGeneration, 1u);
    EXPECT_TRUE(o.syncModified);
    EXPECT_EQ(o.filters.GetCount(), 0);
    EXPECT_EQ(o.activeFilter, -1);
    EXPECT_EQ(o.zoomItem, -1);
    EXPECT_TRUE(o.showSelectionGutter);
    EXPECT_TRUE(o.rollupDates);  // follows the roll-up status below version 7
    EXPECT_EQ(o.colorBy, 0u);
    EXPECT_TRUE(o.colorSets.sets[0].IsEmpty());
    EXPECT_NE(o.outlineId, 0u);
    // The new id has to fit in 24 bits.
    EXPECT_LE(o.outlineId, 0xFFFFFFu);
    EXPECT_EQ(o.defaultStartDate, 0u);
    EXPECT_FALSE(o.autoTodoLink);
    EXPECT_FALSE(o.numbersHidden);
    EXPECT_EQ(o.defaultKeywords, 0u);
    EXPECT_EQ(o.notePanePercent, 20u);
    EXPECT_EQ(o.customLabel, "Cost");
    EXPECT_TRUE(o.rollupCustom);
    EXPECT_EQ(o.rollupCustomOperation, 0);
    EXPECT_EQ(o.rollupCustomInclude, 0);
    // Numbering scheme 2: "1." "A." "1." "a.".
    const std::uint8_t numbering[4] = {1, 2, 1, 3};
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(o.numberingStyles[level], numbering[level]) << level;

    ASSERT_EQ(o.GetItemCount(), 2);
    EXPECT_EQ(o.GetItem(0)->GetText(), "A\xC3\xA9");
    EXPECT_EQ(o.GetItem(0)->GetLink(), kNoLink);
    EXPECT_EQ(o.GetItem(0)->GetPosHint(), 0u);
    EXPECT_TRUE(o.linkedIds.empty());
}

// The cases share the same header and items and differ in the version number, so the results
// differ by what that version writes and how the loader fills the gaps. A new outline per case
// keeps values of the previous load out.
TEST(LegacyArchive, VersionSpecificDefaults)
{
    std::vector<LegacyItem> items = SampleItems();
    {
        // Version 5 keeps the default colour sets and gets a new outline id.
        COutline o;
        ASSERT_TRUE(Load(o, BuildLegacy(5, Header(), items, {})));
        EXPECT_TRUE(o.colorSets.sets[0].IsEmpty());
        EXPECT_NE(o.outlineId, 0x0ABCDEu);
        EXPECT_EQ(o.defaultDueDate, 2u);
        // Below version 7 the header's own category block names the categories, until the item list's block
        // replaces them.
        EXPECT_EQ(o.items.GetCategories().GetName(1), "Caf\xC3\xA9");
    }
    {
        // Version 6 spreads its single colour block over all four colour sets.
        COutline o;
        ASSERT_TRUE(Load(o, BuildLegacy(6, Header(), items, {})));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(o.colorSets.sets[i].GetColor(0), 0x112233u) << i;
            EXPECT_EQ(o.colorSets.sets[i].GetGeneration(), 4u) << i;
        }
        EXPECT_EQ(o.outlineId, 0x0ABCDEu);
        EXPECT_EQ(o.activeFilter, -1);
    }
    {
        // Version 8 takes its numbering from scheme 2 and keeps its custom values cleared (below 13).
        COutline o;
        ASSERT_TRUE(Load(o, BuildLegacy(8, Header(), items, {})));
        const std::uint8_t numbering[4] = {1, 2, 1, 3};
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(o.numberingStyles[level], numbering[level]) << level;
        // The record does hold the value 250, since its schema is 5. The outline version, not the
        // item schema, decides that it is dropped.
        EXPECT_EQ(o.GetItem(0)->GetCustom1(), 0);
        EXPECT_TRUE(o.deletedLinks.Contains(0x01000003));
    }
    {
        // Version 12: the custom label "Cost" and an enabled custom roll-up summing over all children.
        COutline o;
        ASSERT_TRUE(Load(o, BuildLegacy(12, Header(), items, {})));
        EXPECT_EQ(o.customLabel, "Cost");
        EXPECT_FALSE(o.customLabelModified);
        EXPECT_TRUE(o.rollupCustom);
        EXPECT_EQ(o.rollupCustomOperation, 0);
        EXPECT_EQ(o.rollupCustomInclude, 0);
        // Version 12 is the first that stores this value, so it is read here, while version 0
        // falls back to 20.
        EXPECT_EQ(o.notePanePercent, 45u);
        EXPECT_TRUE(o.convertedFromLegacy);
    }
}

TEST(LegacyArchive, CategoryIndexOutsideTheSlotsBecomesZero)
{
    // 15 is the last slot and must survive; 16 is the first value outside. 0xFFFFFFFF would be -1
    // as a signed number and would pass a check of the upper bound alone.
    for (std::uint32_t index : {15u, 16u, 17u, 0xFFFFFFFFu}) {
        Header h;
        h.categoryIndex = index;
        COutline o;
        ASSERT_TRUE(Load(o, BuildLegacy(14, h, SampleItems(), {})));
        EXPECT_EQ(o.categoryIndex, index < 16 ? index : 0u) << index;
    }
}

TEST(LegacyArchive, DuplicateIdsAreRepaired)
{
    std::vector<LegacyItem> items = SampleItems();
    // The third item now repeats id 101. The first holder keeps it and the later one gets a new id
    // above 102, the highest still in use.
    items[2].id = items[0].id;
    COutline o;
    ASSERT_TRUE(Load(o, BuildLegacy(14, Header(), items, {})));
    ASSERT_EQ(o.GetItemCount(), 3);
    EXPECT_EQ(o.GetItem(0)->GetId(), 101u);
    EXPECT_GT(o.GetItem(2)->GetId(), 102u);
}

TEST(LegacyArchive, NewerVersionIsRefusedAndTheOutlineKept)
{
    COutline o;
    CFixedClockScope clock(At(2010, 1, 1));
    // An item of the outline's own, so that the checks below can tell an untouched outline from
    // one that was emptied or half filled.
    AddItem(o, 5, 0, "mine");
    std::string error;
    // The content is laid out as in version 14, so the version number is what causes the refusal.
    // The message has to name that number.
    EXPECT_FALSE(Load(o, BuildLegacy(15, Header(), SampleItems(), {}), &error));
    EXPECT_NE(error.find("15"), std::string::npos) << error;
    ASSERT_EQ(o.GetItemCount(), 1);
    EXPECT_EQ(o.GetItem(0)->GetText(), "mine");
}

// Tries each length from 0 to one byte short of the whole file. A failure has to leave the items,
// the outline id and the label as they were, so the loader may not change the outline before the
// last byte has been read.
TEST(LegacyArchive, EveryTruncationFailsCleanly)
{
    const std::string full = BuildLegacy(14, Header(), SampleItems(), {101, 102, 103});
    for (std::size_t size = 0; size < full.size(); ++size) {
        COutline o;
        AddItem(o, 5, 0, "mine");
        o.customLabel = "mine too";
        // Taken before the load, since the id of a new outline is not a fixed number to compare
        // with.
        const std::uint32_t outlineId = o.outlineId;
        std::string error;
        ASSERT_FALSE(Load(o, full.substr(0, size), &error)) << size;
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(o.GetItemCount(), 1) << size;
        EXPECT_EQ(o.GetItem(0)->GetText(), "mine");
        EXPECT_EQ(o.outlineId, outlineId);
        EXPECT_EQ(o.customLabel, "mine too");
    }
    COutline whole;
    // The whole file loads, which shows that the failures above come from the cuts and not from a
    // fault in the test data.
    EXPECT_TRUE(Load(whole, full));
}

TEST(LegacyArchive, HostileCountsAreRefusedBeforeAllocating)
{
    // The item count of the list block, the collapsed-id count and a string length, each far beyond
    // what the file holds.
    std::string bytes = BuildLegacy(2, Header(), {}, {});
    // From the end: the known-id count, the list block's reserved word, icons, flags, categories; then
    // its item count.
    const std::size_t countAt = bytes.size() - 4 - 2 - 32 - 64 - 276 - 4;
    // The count lies 4 + 2 + 32 + 64 + 276 + 4 = 382 bytes before the end. This holds only because
    // the file was built without items and without known ids; either would move it.
    bytes.replace(countAt, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    std::string error;
    COutline o;
    EXPECT_FALSE(Load(o, bytes, &error));
    EXPECT_FALSE(error.empty());

    // A version 3 file written by hand in the order BuildLegacy uses, up to the string behind the
    // category flags.
    CArchive ar;
    ar.WriteDWord(3);
    for (int i = 0; i < 11; ++i)
        ar.WriteDWord(0);
    ar.Write(CategoryBlock({}).data(), 276);
    for (int i = 0; i < 16; ++i)
        ar.WriteDWord(0);
    // The length prefix grows in steps: a byte of 0xFF says that a 16-bit length follows, and
    // 0xFFFF there says that a 32-bit one does.
    ar.WriteByte(0xFF);  // a string of 0xFFFFFFFF bytes
    ar.WriteWord(0xFFFF);
    ar.WriteDWord(0xFFFFFFFFu);
    EXPECT_FALSE(Load(o, ar.GetBuffer(), &error));

    CArchive sets;
    sets.WriteDWord(3);
    for (int i = 0; i < 11; ++i)
        sets.WriteDWord(0);
    sets.Write(CategoryBlock({}).data(), 276);
    for (int i = 0; i < 16; ++i)
        sets.WriteDWord(0);
    sets.WriteString("");
    sets.WriteDWord(0);
    sets.WriteDWord(0);
    // 0x40000000 ids of 4 bytes are 2^32 bytes, which wraps to 0 in 32-bit arithmetic. A size
    // check has to survive that.
    sets.WriteDWord(0x40000000u);  // collapsed ids
    EXPECT_FALSE(Load(o, sets.GetBuffer(), &error));
    // The same outline went through all three failed loads and is still empty.
    EXPECT_EQ(o.GetItemCount(), 0);
}

TEST(LegacyArchive, SavingWritesXmlAndClearsTheConvertedMark)
{
    ScratchFolder folder;
    const std::string path = folder.File("old.otl");
    ScratchFolder::Write(path, BuildLegacy(10, Header(), SampleItems(), {101, 102, 103}));
    COutline o;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(o, path, &error)) << error;
    EXPECT_TRUE(o.convertedFromLegacy);
    // The older item record has no last-modified date (the load's own repairs may stamp one); the XML
    // reader takes the created date for a missing one.
    EXPECT_TRUE(o.GetItem(2)->GetLastModified().IsZero());
    for (int i = 0; i < o.GetItemCount(); ++i)
        o.GetItem(i)->SetLastModified(o.GetItem(i)->GetCreateDate());

    // Saves over the binary file that was just loaded, so the second load from the same path reads
    // XML.
    ASSERT_TRUE(SaveOutlineFile(o, path, &error)) << error;
    EXPECT_FALSE(o.convertedFromLegacy);
    const std::string saved = ScratchFolder::Read(path);
    // With a start position of 0, rfind can match only at the front, which makes this a test of
    // how the file begins.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<tarvik-outline version=\"4.1\">", 0), 0u);

    COutline again;
    ASSERT_TRUE(LoadOutlineFile(again, path, &error)) << error;
    EXPECT_FALSE(again.convertedFromLegacy);
    ASSERT_EQ(again.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectSameItem(*o.GetItem(i), *again.GetItem(i), i);
    EXPECT_EQ(again.outlineId, o.outlineId);
    // Version 10 stores no label, so this is the loader's default after a trip through the XML.
    EXPECT_EQ(again.customLabel, "Cost");
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(again.linkedIds), (std::set<std::uint32_t>{101, 103}));
}

TEST(LegacyArchive, SaveSortsByPositionAndFailedSaveKeepsTheMark)
{
    COutline o;
    ASSERT_TRUE(Load(o, BuildLegacy(13, Header(), SampleItems(), {})));
    // The three items reversed: positions no longer follow the vector.
    o.items.StableSort([](const COutlineItem* a, const COutlineItem* b) { return a->GetId() > b->GetId(); });
    ScratchFolder folder;
    std::string error;
    // The folder does not exist, so the write fails. The mark must stay set until a save has
    // succeeded.
    EXPECT_FALSE(SaveOutlineFile(o, folder.File("no/such/folder.otl"), &error));
    EXPECT_TRUE(o.convertedFromLegacy);
    ASSERT_TRUE(SaveOutlineFile(o, folder.File("sorted.otl"), &error)) << error;
    // The save puts the items of the outline in memory back into position order, not just those in
    // the file.
    EXPECT_EQ(o.GetItem(0)->GetId(), 101u);
    EXPECT_EQ(o.GetItem(2)->GetId(), 103u);
}

TEST(OutlineFile, LoaderDispatchesOnTheFirstFourBytes)
{
    COutline source;
    AddItem(source, 1, 0, "xml item");
    CMemFile file;
    SaveOutline(source, file);
    // Without and with the UTF-8 byte order mark. The mark takes three of the four bytes the
    // loader looks at, so both beginnings must lead to the XML reader.
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
        COutline o;
        std::string error;
        ASSERT_TRUE(Load(o, prefix + file.GetData(), &error)) << error;
        ASSERT_EQ(o.GetItemCount(), 1);
        EXPECT_EQ(o.GetItem(0)->GetText(), "xml item");
    }
    // Too short for anything, and an XML file that does not parse.
    COutline o;
    std::string error;
    // Two bytes are fewer than the four needed to choose a reader.
    EXPECT_FALSE(Load(o, "<a", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Load(o, "<tarvik-outline><items>", &error));
    EXPECT_NE(error.find("Line #"), std::string::npos) << error;
    EXPECT_FALSE(LoadOutlineFile(o, "/nonexistent/x.otl", &error));
}

TEST(OutlineFile, ReadFileCategoryWithoutLoading)
{
    ScratchFolder folder;
    COutline o;
    o.outlineCategory = "Home & <Garden>";
    AddItem(o, 1, 0, "x");
    ASSERT_TRUE(SaveOutlineFile(o, folder.File("a.otl")));
    // 99 is a value the function does not return here, so it separates "left alone" from "set to
    // -1", the result for an XML file.
    int index = 99;
    // The file holds the ampersand and angle brackets in escaped form; the result has them
    // decoded.
    EXPECT_EQ(ReadOutlineFileCategory(folder.File("a.otl"), &index), "Home & <Garden>");
    EXPECT_EQ(index, -1);

    Header h;
    h.categoryIndex = 3;
    ScratchFolder::Write(folder.File("b.otl"), BuildLegacy(14, h, SampleItems(), {}));
    index = 99;
    EXPECT_EQ(ReadOutlineFileCategory(folder.File("b.otl"), &index), "");
    // The older file gives its category as an index, so the text is empty and the index carries
    // the answer.
    EXPECT_EQ(index, 3);

    index = 99;
    EXPECT_EQ(ReadOutlineFileCategory(folder.File("missing.otl"), &index), "");
    // A file that cannot be opened leaves the caller's index unchanged.
    EXPECT_EQ(index, 99);
    // A category attribute that does not close within the first bytes gives nothing.
    ScratchFolder::Write(folder.File("c.otl"), "<?xml version=\"1.0\"?><tarvik-outline><head category=\"" + std::string(2000, 'x'));
    EXPECT_EQ(ReadOutlineFileCategory(folder.File("c.otl"), &index), "");
    EXPECT_EQ(index, 99);

    // A Windows-1252 file's category arrives in the ANSI code page.
    ScratchFolder::Write(folder.File("d.otl"),
                         "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n<tarvik-outline version=\"4.1\">\r\n"
                         "\t<head outline-id=\"1\" category=\"Caf\xE9\" item-count=\"0\">");
    // The single byte E9 of the file comes back as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(ReadOutlineFileCategory(folder.File("d.otl"), &index), "Caf\xC3\xA9");
}

TEST(OutlineFile, ExportDoesNotSortOrClearTheMark)
{
    COutline o;
    ASSERT_TRUE(Load(o, BuildLegacy(9, Header(), SampleItems(), {})));
    ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(ExportOutlineXmlFile(o, folder.File("e.otl"), "tarvik.dtd", "style.xsl", "Cat", &error)) << error;
    // Unlike SaveOutlineFile, an export leaves the outline marked as converted, since its own file
    // has not been rewritten.
    EXPECT_TRUE(o.convertedFromLegacy);
    const std::string text = ScratchFolder::Read(folder.File("e.otl"));
    EXPECT_NE(text.find("<!DOCTYPE tarvik-outline SYSTEM \"tarvik.dtd\">"), std::string::npos);
    // The category is the one passed to the export call.
    EXPECT_NE(text.find("category=\"Cat\""), std::string::npos);
    // The missing folder makes the export fail, which is reported through the return value.
    EXPECT_FALSE(ExportOutlineXmlFile(o, folder.File("none/e.otl"), {}, {}, "Cat", &error));
}
