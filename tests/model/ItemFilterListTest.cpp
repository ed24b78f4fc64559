/*
 * Checks a list of item filters kept sorted by name, the reading of filters from older binary
 * archives, and the set of deleted links. Archive input is built field by field with a small byte
 * writer: a record structure supplies the values, a helper lays them out as its schema demands,
 * and the filter reads the bytes back. Each schema adds fields at the end of the previous one, so
 * most reading tests change a few values of the standard record and check what the filter makes of
 * them or fills in.
 */
#include "ItemFilterList.h"

#include "Archive.h"
#include "DeletedLinkSet.h"
#include "File.h"
#include "OutlineItem.h"
#include "OutlineItems.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian bytes of the older archive files, built field by field.
class CBytes {
public:
    CBytes& U8(std::uint8_t v)
    {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first: 0xBEEF goes out as EF BE. The wider writers are built on the narrower ones,
    // so the byte order is settled here and in U32.
    CBytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    CBytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // The length has to fit one byte; a text of 256 bytes would write a length of 0 and spoil all
    // that follows.
    CBytes& Str(const std::string& s)  // short form: one length byte
    {
        U8(static_cast<std::uint8_t>(s.size()));
        data += s;
        return *this;
    }
    // The status word comes first, then the eight bytes of the double, low half first. Copying
    // through memcpy takes the bit pattern unchanged, where a cast would convert the number.
    CBytes& Date(double value, std::uint32_t status = 0)
    {
        U32(status);
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(static_cast<std::uint32_t>(bits)).U32(static_cast<std::uint32_t>(bits >> 32));
    }
    // Takes 15 bytes: one for the comparison, twelve for the date with its status and two for the
    // day count.
    CBytes& Condition(std::uint8_t comparison, double date, std::int16_t dayCount)
    {
        return U8(comparison).Date(date).U16(static_cast<std::uint16_t>(dayCount));
    }
    const std::string& Get() const { return data; }

private:
    std::string data;
};

const double kJan5th2007 = COleDateTime(2007, 1, 5, 0, 0, 0).GetValue();
const double kMar1st2007 = COleDateTime(2007, 3, 1, 0, 0, 0).GetValue();

// The standard values are mostly unlike what a filter gets when a field is missing, such as
// generation 9 against 1, so a field that is skipped or read from the wrong place shows up.
struct Record {
    std::uint16_t schema = 4;
    std::string name = "Legacy";
    std::uint16_t status = 2;
    std::uint8_t comparison = 1;
    double date = kJan5th2007;
    std::int16_t dayCount = 5;
    std::uint8_t priorityOn = 1, priority = 7, link = 4;
    std::uint16_t taskType = 3;
    std::string text = "Find me";
    std::uint8_t flat = 1, reverse = 0, hidesBranch = 1;
    std::uint32_t mask = 0xFFFFFFFF;
    std::string contact = "Ann", keywords = "a|b";
    std::uint8_t keywordComparison = 1, searchNotes = 1;
    std::uint32_t generation = 9;
    std::uint8_t isNew = 0;
    std::string originalName = "Old name";
    std::uint8_t sortKey = 3, sortDescending = 1, nextAction = 1, nextActionOption = 2, nextActionAttribute = 3,
                 shallow = 1, scopeLevel = 2;
};

// The order of these calls is the file format. Fields are chosen by "at least" this schema, so a
// record marked 9 has the same layout as one marked 4.
void AppendRecord(CBytes& bytes, const Record& r)
{
    bytes.U16(r.schema).Str(r.name).U16(r.status).Condition(r.comparison, r.date, r.dayCount);
    // The word 0xBEEF is filler that no check looks for in the filter; the reader has to step over
    // it for the link after it to come out as 4.
    bytes.U8(r.priorityOn).U8(r.priority).U16(0xBEEF).U8(r.link).U16(r.taskType).Str(r.text).U8(r.flat).U8(r.reverse);
    if (r.schema >= 2)
        bytes.U8(r.hidesBranch);
    if (r.schema >= 3) {
        // The due and completed conditions are fixed here and not taken from the record, so a test
        // that needs them off must clear them after reading.
        bytes.Condition(2, kMar1st2007, 1).Condition(4, 0, 10).U32(r.mask).Str(r.contact).Str(r.keywords);
        bytes.U8(r.keywordComparison).U8(r.searchNotes).U32(r.generation).U8(r.isNew).Str(r.originalName);
    }
    if (r.schema >= 4) {
        bytes.U8(r.sortKey).U8(r.sortDescending).U8(r.nextAction).U8(r.nextActionOption).U8(r.nextActionAttribute);
        bytes.U8(r.shallow).U8(r.scopeLevel);
    }
}

CItemFilter ReadRecord(const Record& r)
{
    CBytes bytes;
    AppendRecord(bytes, r);
    CArchive ar(bytes.Get());
    CItemFilter filter;
    filter.Serialize(ar);
    // Nothing may remain: in a list the next record starts right behind this one, so reading a
    // byte too few or too many would shift all later filters.
    EXPECT_EQ(ar.Remaining(), 0u);
    return filter;
}

CDateCondition MakeCondition(int comparison, double date = 0, short dayCount = 1)
{
    CDateCondition c;
    c.comparison = comparison;
    c.date = COleDateTime(date);
    c.dayCount = dayCount;
    return c;
}

// The generation serves as a tag here, which lets tests tell filters of the same name apart.
CItemFilter Named(const std::string& name, int generation = 1)
{
    CItemFilter filter;
    filter.name = name;
    filter.generation = generation;
    return filter;
}

std::vector<std::string> Names(const CItemFilterList& list)
{
    std::vector<std::string> names;
    for (const CItemFilter& filter : list)
        names.push_back(filter.name);
    return names;
}

}  // namespace

TEST(ItemFilterListTest, KeepsFiltersSortedByBytes)
{
    CItemFilterList list;
    // The result is the index where the filter ended up: "A" (0x41) goes before "b" (0x62), then
    // "a" (0x61) goes between them at 1.
    EXPECT_EQ(list.AddFilter(Named("b")), 0);
    EXPECT_EQ(list.AddFilter(Named("A")), 0);
    EXPECT_EQ(list.AddFilter(Named("a")), 1);
    EXPECT_EQ(list.AddFilter(Named("\xC3\x89t\xC3\xA9")), 3);  // multi-byte names sort after ASCII
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "a", "b", "\xC3\x89t\xC3\xA9"}));
    EXPECT_EQ(list.FindByName("a"), 1);
    EXPECT_EQ(list.FindByName("B"), -1);

    // Indexes outside the list are ignored, so of these three calls just the last removes a
    // filter.
    list.RemoveAt(7);
    list.RemoveAt(-1);
    list.RemoveAt(0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "\xC3\x89t\xC3\xA9"}));
}

TEST(ItemFilterListTest, DuplicateNameAnswersWithTheAddedFilter)
{
    CItemFilterList list;
    list.AddFilter(Named("m", 1));
    list.AddFilter(Named("z", 1));
    // A filter goes behind those with the same name, so the second "m" lands at 1 and pushes "z"
    // to 2. The index returned is that of the new filter, whereas FindByName gives the first
    // namesake.
    EXPECT_EQ(list.AddFilter(Named("m", 2)), 1);
    EXPECT_EQ(list[1].generation, 2);
    EXPECT_EQ(list.AddFilter(Named("m", 3)), 2);
    EXPECT_EQ(list[2].generation, 3);
    EXPECT_EQ(list.FindByName("m"), 0);
    EXPECT_EQ(list[0].generation, 1);
    EXPECT_EQ(list.GetCount(), 4);
}

TEST(ItemFilterListTest, BulkAddOrdersAsAddingOneByOne)
{
    // Unsorted names with namesakes, added to a list that already holds some: the bulk add must give
    // the same order (namesakes in the order added) as adding one after the other.
    const std::vector<std::pair<std::string, int>> added = {{"m", 1}, {"b", 2}, {"m", 3}, {"A", 4}, {"z", 5},
                                                            {"b", 6}, {"m", 7}, {"", 8},  {"a", 9}};
    CItemFilterList one;
    CItemFilterList bulk;
    for (CItemFilterList* list : {&one, &bulk}) {
        // Both lists start with an "m" of their own, so the bulk add must also put new namesakes
        // behind ones already there.
        list->AddFilter(Named("m", 10));
        list->AddFilter(Named("c", 11));
    }
    std::vector<CItemFilter> batch;
    for (const auto& [name, generation] : added) {
        one.AddFilter(Named(name, generation));
        batch.push_back(Named(name, generation));
    }
    bulk.AddFilters(batch);
    ASSERT_EQ(bulk.GetCount(), one.GetCount());
    for (int i = 0; i < one.GetCount(); ++i) {
        // Names alone could not reveal swapped namesakes; the generation shows which one stands
        // where.
        EXPECT_EQ(bulk[i].name, one[i].name) << i;
        EXPECT_EQ(bulk[i].generation, one[i].generation) << i;
    }
    EXPECT_EQ(Names(one), (std::vector<std::string>{"", "A", "a", "b", "b", "c", "m", "m", "m", "m", "z"}));
}

TEST(ItemFilterListTest, AppendNewMarksOnlyTheCopies)
{
    CItemFilterList list;
    CItemFilter old = Named("k");
    // Not new on either side beforehand, so that the marks seen afterwards must come from
    // AppendNew.
    old.isNew = false;
    list.AddFilter(old);

    CItemFilterList other;
    CItemFilter a = Named("c");
    a.isNew = false;
    other.AddFilter(a);
    other.AddFilter(Named("x"));
    list.AppendNew(other);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"c", "k", "x"}));
    EXPECT_TRUE(list[0].isNew);
    EXPECT_FALSE(list[1].isNew);
    EXPECT_TRUE(list[2].isNew);
    EXPECT_FALSE(other[0].isNew);

    // Appending a list to itself must take each original once, although the list grows meanwhile:
    // three filters become six. Each copy stands behind its original, so index 2 is the old "k"
    // and index 3 its newly marked copy.
    list.AppendNew(list);
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "c", "k", "k", "x", "x"}));
    EXPECT_FALSE(list[2].isNew);
    EXPECT_TRUE(list[3].isNew);
}

TEST(ItemFilterListTest, SchemaFourRecordReadsEveryField)
{
    Record r;
    r.scopeLevel = 200;  // clamped to the deepest scope
    const CItemFilter f = ReadRecord(r);
    EXPECT_EQ(f.name, "Legacy");
    EXPECT_EQ(f.status, 2u);
    // From schema 3 on, the first condition is the start condition, and its comparison byte and
    // day count are used directly.
    EXPECT_EQ(f.startCondition, MakeCondition(kDateBy, kJan5th2007, 5));
    EXPECT_EQ(f.dueCondition, MakeCondition(kDateOn, kMar1st2007, 1));
    EXPECT_EQ(f.completedCondition, MakeCondition(kDateWithin, 0, 10));
    EXPECT_TRUE(f.priorityOn);
    EXPECT_EQ(f.priority, 7);
    EXPECT_EQ(f.link, 4);
    EXPECT_EQ(f.taskType, 3u);
    EXPECT_EQ(f.text, "Find me");
    // The upper-case text is not in the record; reading has to derive it from the search text.
    EXPECT_FALSE(f.upperText.empty());
    EXPECT_TRUE(f.flat);
    EXPECT_FALSE(f.reverse);
    EXPECT_TRUE(f.hidesBranch);
    // A mask with all bits set means no choice by category, which the filter holds as an empty
    // set.
    EXPECT_TRUE(f.categories.empty());
    EXPECT_EQ(f.contact, "Ann");
    EXPECT_EQ(f.keywords, "a|b");
    EXPECT_EQ(f.keywordComparison, 1u);
    EXPECT_TRUE(f.searchNotes);
    EXPECT_EQ(f.generation, 9);
    EXPECT_FALSE(f.isNew);
    EXPECT_EQ(f.originalName, "Old name");
    EXPECT_EQ(f.sortKey, 3);
    EXPECT_TRUE(f.sortDescending);
    EXPECT_TRUE(f.nextAction);
    EXPECT_EQ(f.nextActionOption, 2);
    EXPECT_EQ(f.nextActionAttribute, 3u);
    EXPECT_TRUE(f.shallow);
    EXPECT_EQ(f.scopeLevel, 7);
    EXPECT_TRUE(f.active);

    // A newer schema is read as schema 4.
    r.schema = 9;
    r.scopeLevel = 2;
    const CItemFilter newer = ReadRecord(r);
    EXPECT_EQ(newer.scopeLevel, 2);
    EXPECT_EQ(newer.generation, 9);
}

TEST(ItemFilterListTest, OlderSchemasFillTheMissingFields)
{
    Record r;
    r.schema = 1;
    r.name = "Caf\xE9";  // the older files hold Windows-1252 text
    r.hidesBranch = 1;   // not in a schema-1 record
    const CItemFilter one = ReadRecord(r);
    EXPECT_EQ(one.name, "Caf\xC3\xA9");
    // Schema 1 stores no original name, so the name takes its place, after conversion from
    // Windows-1252.
    EXPECT_EQ(one.originalName, one.name);
    // Before schema 3 there is a single date whose comparison byte is an old code covering start
    // and due at once. Code 1 gives a start after and a due by the same date; the stored day count
    // 5 is not used, so both hold 1.
    EXPECT_EQ(one.startCondition, MakeCondition(kDateAfter, kJan5th2007, 1));
    EXPECT_EQ(one.dueCondition, MakeCondition(kDateBy, kJan5th2007, 1));
    EXPECT_EQ(one.completedCondition, CDateCondition());
    EXPECT_FALSE(one.hidesBranch);
    EXPECT_EQ(one.nextActionAttribute, 1u);
    EXPECT_EQ(one.generation, 1);
    EXPECT_TRUE(one.isNew);
    EXPECT_TRUE(one.categories.empty());
    EXPECT_TRUE(one.contact.empty());
    EXPECT_EQ(one.sortKey, 0);
    EXPECT_FALSE(one.shallow);

    r.schema = 2;
    const CItemFilter two = ReadRecord(r);
    EXPECT_TRUE(two.hidesBranch);
    EXPECT_EQ(two.nextActionAttribute, 1u);

    r.schema = 3;
    const CItemFilter three = ReadRecord(r);
    // The same byte 1 that was an old code in schemas 1 and 2 now means kDateBy for the start date
    // alone, and the day count 5 is kept.
    EXPECT_EQ(three.startCondition, MakeCondition(kDateBy, kJan5th2007, 5));  // taken as it is
    EXPECT_EQ(three.generation, 9);
    EXPECT_EQ(three.nextActionAttribute, 1u);
    EXPECT_FALSE(three.nextAction);
    EXPECT_EQ(three.scopeLevel, 0);
}

TEST(ItemFilterListTest, LegacyDateConditionConversion)
{
    const double d = kJan5th2007;
    const short n = 6;
    struct Case {
        int code;
        CDateCondition start, due, completed;
    };
    const CDateCondition off;
    // Code 1 sets both start and due, 2 to 5 and 13 set due, 6 to 9 and 14 set start, and 10 to 12
    // set completed; 0 and 15 set nothing. The day count matters for the two "within" codes, 5 and
    // 9, which in turn drop the date.
    const Case cases[] = {
        {1, MakeCondition(kDateAfter, d), MakeCondition(kDateBy, d), off},
        {2, off, MakeCondition(kDateBy, d), off},
        {3, off, MakeCondition(kDateOn, d), off},
        {4, off, MakeCondition(kDateAfter, d), off},
        {5, off, MakeCondition(kDateWithin, 0, n), off},
        {6, MakeCondition(kDateBy, d), off, off},
        {7, MakeCondition(kDateOn, d), off, off},
        {8, MakeCondition(kDateAfter, d), off, off},
        {9, MakeCondition(kDateWithin, 0, n), off, off},
        {10, off, off, MakeCondition(kDateOn, d)},
        {11, off, off, MakeCondition(kDateAfter, d)},
        {12, off, off, MakeCondition(kDateBy, d)},
        {13, off, MakeCondition(kDateNone), off},
        {14, MakeCondition(kDateNone), off, off},
        {0, off, off, off},
        {15, off, off, off},
    };
    for (const Case& c : cases) {
        CItemFilter filter;
        filter.SetCompletedDateCondition(MakeCondition(kDateAny));
        filter.ConvertLegacyDateCondition(c.code, COleDateTime(d), n);
        EXPECT_EQ(filter.startCondition, c.start) << c.code;
        EXPECT_EQ(filter.dueCondition, c.due) << c.code;
        EXPECT_EQ(filter.completedCondition, c.completed) << c.code;
    }
}

TEST(ItemFilterListTest, LegacyCategoryMasks)
{
    struct Case {
        std::uint32_t mask;
        CCategorySet expected;
    };
    // Bit n stands for category n: 5 has bits 0 and 2 set, 0x8000 has bit 15. Masks that pick none
    // or all sixteen become the empty set, which means no filtering by category.
    const Case cases[] = {
        {0xFFFFFFFFu, {}},
        {0, {}},        // sixteen clear flags would reject every item
        {0xFFFF, {}},   // every category
        {5, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x8000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Record r;
        r.schema = 3;
        r.mask = c.mask;
        EXPECT_EQ(ReadRecord(r).categories, c.expected) << c.mask;
    }

    // Turns off what makes a filter active. Flat, hidesBranch and searchNotes stay on, since such
    // options alone must not make it active.
    Record bare;
    bare.schema = 3;
    bare.mask = 0;
    bare.status = 0;
    bare.comparison = 0;
    bare.priorityOn = 0;
    bare.link = 0;
    bare.taskType = 0;
    bare.text.clear();
    bare.contact.clear();
    bare.keywords.clear();
    CBytes bytes;
    AppendRecord(bytes, bare);
    CArchive ar(bytes.Get());
    CItemFilter filter;
    filter.Serialize(ar);
    // Schema 3 always brings the fixed due and completed conditions, so they are cleared here; the
    // setters must then work out the active state anew.
    filter.SetDueDateCondition(CDateCondition());
    filter.SetCompletedDateCondition(CDateCondition());
    EXPECT_FALSE(filter.active);
}

TEST(ItemFilterListTest, ReadsTheFilterBlockSortedAndRefusesShortBlocks)
{
    Record b;
    b.name = "b";
    Record a;
    a.schema = 1;
    a.name = "a";
    CBytes bytes;
    // The block starts with the number of records. Each record carries its own schema, so a schema
    // 4 and a schema 1 record can follow each other.
    bytes.U16(2);
    AppendRecord(bytes, b);
    AppendRecord(bytes, a);
    {
        CArchive ar(bytes.Get());
        CItemFilterList list;
        // Reading replaces the contents, so this filter must be gone afterwards.
        list.AddFilter(Named("stale"));
        list.Serialize(ar);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(ar.Remaining(), 0u);
    }
    // The cuts fall inside the count, inside the first record and just before the last byte of the
    // second.
    for (std::size_t cut : {std::size_t{1}, std::size_t{10}, bytes.Get().size() - 1}) {
        CArchive ar(std::string_view(bytes.Get()).substr(0, cut));
        CItemFilterList list;
        EXPECT_THROW(list.Serialize(ar), CArchiveException) << cut;
    }
    CBytes huge;
    // The count promises 65535 records and one follows. The read must fail with an empty list, not
    // keep the one filter that was complete.
    huge.U16(0xFFFF);
    AppendRecord(huge, a);
    CArchive ar(huge.Get());
    CItemFilterList list;
    EXPECT_THROW(list.Serialize(ar), CArchiveException);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ItemFilterListTest, DeletedLinkSetMarksAndWrites)
{
    CDeletedLinkSet set;
    // kNoLink stands for an item without a link and is never put in the set.
    set.MarkLink(kNoLink, true);
    EXPECT_TRUE(set.IsEmpty());
    set.MarkLink(0x01000007, true);
    set.MarkLink(5, true);
    set.MarkLink(5, true);
    set.MarkLink(0x02000001, true);
    set.MarkLink(0x02000001, false);
    set.MarkLink(kNoLink, false);
    // Link 5 was marked twice and counts once, and 0x02000001 was taken out again, which leaves
    // two.
    EXPECT_EQ(set.GetCount(), 2);

    CMemFile file;
    {
        CXmlWriter writer(&file, false);
        set.WriteXml(writer, "deleted-link");
        // An empty set writes nothing at all, not even the outer element, so the text below comes
        // from the first set alone.
        CDeletedLinkSet().WriteXml(writer, "deleted-link");
    }
    // Ids are decimal and ascending, whatever the order of marking: 0x01000007 is 16777223.
    EXPECT_EQ(file.GetData(),
              "<deleted-links>\r\n"
              "\t<deleted-link id=\"5\"/>\r\n"
              "\t<deleted-link id=\"16777223\"/>\r\n"
              "</deleted-links>\r\n");

    COutlineItems items;
    // One link that is in the set, an item without a link, and one link that is not in the set.
    // Unmarking must cope with the absent one, and marking must skip the item without a link.
    for (std::uint32_t link : {std::uint32_t{5}, kNoLink, std::uint32_t{0x02000009}}) {
        auto item = std::make_unique<COutlineItem>();
        item->SetLink(link);
        // The item list takes ownership, so the link has to be set before the item is handed over.
        items.InsertItem(items.GetCount(), std::move(item));
    }
    set.MarkItems(items, false);
    EXPECT_EQ(set.GetLinks(), (std::set<std::uint32_t>{0x01000007}));
    set.MarkItems(items, true);
    EXPECT_EQ(set.GetLinks(), (std::set<std::uint32_t>{5, 0x01000007, 0x02000009}));
}

TEST(ItemFilterListTest, DeletedLinkSetArchiveBlock)
{
    CBytes bytes;
    // A count of three, then three links, of which 0xFFFFFFFF is dropped on reading. The earlier
    // mark 77 must vanish, since reading replaces the set.
    bytes.U16(3).U32(9).U32(0xFFFFFFFF).U32(0x01000002);
    CDeletedLinkSet set;
    set.MarkLink(77, true);
    CArchive ar(bytes.Get());
    set.Serialize(ar);
    EXPECT_EQ(set.GetLinks(), (std::set<std::uint32_t>{9, 0x01000002}));

    CBytes shortBlock;
    // Three links are announced and one is there. After the exception the set is empty: neither
    // the 9 just read nor the earlier links remain.
    shortBlock.U16(3).U32(9);
    CArchive cut(shortBlock.Get());
    EXPECT_THROW(set.Serialize(cut), CArchiveException);
    EXPECT_TRUE(set.IsEmpty());
}
