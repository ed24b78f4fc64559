/*
 * Covers the outline item from its setters through the legacy archive, XML and CSV forms to the
 * comparison used for sorting. Tests on the first fixture run under a fixed clock, because a
 * setter that changes a field both sets that field's bit in the modified mask and stamps the
 * last-modified date. The archive tests build their records by hand, since storing an item writes
 * nothing. The comparison tests use a fixture whose Compare tries both argument orders, and end
 * with whole sorts under the same comparator.
 */
#include "OutlineItem.h"

#include "Archive.h"
#include "CategoryList.h"
#include "CodePage.h"
#include "File.h"
#include "Keywords.h"
#include "OutlineItemSet.h"
#include "OutlineItems.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const COleDateTime kClockNow(2010, 3, 4, 5, 6, 7);

COleDateTime Date(int y, int m, int d, int h = 0, int min = 0)
{
    return COleDateTime(y, m, d, h, min, 0);
}

// The value is kept and only the status changes, which lets tests tell a date that is set but
// invalid, such as Invalid(5), from one with no date; Invalid(0) sorts as having none.
COleDateTime Invalid(double value)
{
    COleDateTime d(value);
    d.SetStatus(COleDateTime::invalid);
    return d;
}

// The clock is a member, so the fixed time holds from before each test body until after it, and
// last-modified stamps can be compared with kClockNow exactly.
class OutlineItemTest : public ::testing::Test {
protected:
    CFixedClockScope clock{kClockNow};
};

// ---- setters and the modified-field mask ----

TEST_F(OutlineItemTest, ComparingSettersMarkOnlyRealChanges)
{
    // Plain function pointers are enough here, as the lambdas capture nothing. The bit is the
    // field expected in the mask: the position hint, for one, marks kFieldPrevious, and the
    // next-action flag marks kFieldType.
    struct Case {
        const char* name;
        void (*set)(COutlineItem&);
        int bit;
    };
    // Each setter is applied twice: the first call changes the value, the second stores the same value.
    const Case cases[] = {
        {"id", [](COutlineItem& i) { i.SetId(7); }, kFieldId},
        {"create", [](COutlineItem& i) { i.SetCreateDate(Date(2007, 1, 5)); }, kFieldCreated},
        {"start", [](COutlineItem& i) { i.SetStartDate(Date(2007, 1, 5)); }, kFieldStart},
        {"due", [](COutlineItem& i) { i.SetDueDate(Date(2007, 1, 5)); }, kFieldDue},
        {"completed", [](COutlineItem& i) { i.SetCompletedDate(Date(2007, 1, 5)); }, kFieldCompleted},
        {"position", [](COutlineItem& i) { i.SetPosition(4); }, kFieldPosition},
        {"poshint", [](COutlineItem& i) { i.SetPosHint(kPosHintNew); }, kFieldPrevious},
        {"level", [](COutlineItem& i) { i.SetLevel(3); }, kFieldLevel},
        {"percent", [](COutlineItem& i) { i.SetPercentComplete(40); }, kFieldPercent},
        {"priority", [](COutlineItem& i) { i.SetPriority(2); }, kFieldPriority},
        {"type", [](COutlineItem& i) { i.SetType(kItemTask); }, kFieldType},
        {"na-parent", [](COutlineItem& i) { i.SetNextActionParent(true); }, kFieldType},
        {"resvdate", [](COutlineItem& i) { i.SetResvDate(Date(2007, 1, 5)); }, kFieldResv},
        {"resv2", [](COutlineItem& i) { i.SetResv2(9); }, kFieldResv2},
        {"custom", [](COutlineItem& i) { i.SetCustom1(150); }, kFieldCustom},
        {"resv3", [](COutlineItem& i) { i.SetResv3(9); }, kFieldResv3},
        {"contact", [](COutlineItem& i) { i.SetContact("Ann"); }, kFieldContact},
        {"keywords", [](COutlineItem& i) { i.SetKeywords("a|b"); }, kFieldKeywords},
        {"category", [](COutlineItem& i) { i.SetCategory(2); }, kFieldCategory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COutlineItem item;
        c.set(item);
        // Equality with a single bit also proves that no other field was marked along the way.
        EXPECT_EQ(item.GetModifiedMask(), FieldBit(c.bit));
        EXPECT_EQ(item.GetLastModified(), kClockNow);
        // Both marks are cleared by hand so that the repeated call has to leave them empty; a
        // setter that skipped its comparison would set the bit and the stamp again.
        item.SetModifiedMask(0);
        item.SetLastModified(COleDateTime());
        c.set(item);
        EXPECT_EQ(item.GetModifiedMask(), 0u);
        EXPECT_TRUE(item.GetLastModified().IsZero());
    }
}

TEST_F(OutlineItemTest, TextNoteAndLinkAlwaysMark)
{
    COutlineItem item;
    item.SetText("same");
    item.SetNote("same");
    item.SetLink(MakeLink(kLinkOutline, 0x123456));
    item.SetModifiedMask(0);
    item.SetLastModified(COleDateTime());
    item.SetText("same");
    item.SetNote("same");
    item.SetLink(MakeLink(kLinkOutline, 0x123456));
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldText) | FieldBit(kFieldNotes) | FieldBit(kFieldLink));
    EXPECT_EQ(item.GetLastModified(), kClockNow);
    // The link kind sits in the top byte and the id in the lower 24 bits: kind 1 with 0x123456
    // gives 0x01123456.
    EXPECT_EQ(item.GetLink(), 0x01123456u);
}

TEST_F(OutlineItemTest, ContactComparesBytesWithCase)
{
    COutlineItem item;
    item.SetContact("ann");
    item.SetModifiedMask(0);
    item.SetContact("Ann");
    EXPECT_EQ(item.GetContact(), "Ann");
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldContact));
}

TEST_F(OutlineItemTest, DatesFollowTheDateRule)
{
    COutlineItem item;
    // Two invalid dates count as different, so setting an invalid date again marks again.
    item.SetStartDate(Invalid(5));
    item.SetModifiedMask(0);
    item.SetStartDate(Invalid(5));
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldStart));

    // Two null dates compare equal even though their values, 3 and 4, differ, so the second call
    // is no change. That is the opposite of two invalid dates above.
    COleDateTime null1(3), null2(4);
    null1.SetStatus(COleDateTime::null);
    null2.SetStatus(COleDateTime::null);
    item.SetDueDate(null1);
    item.SetModifiedMask(0);
    item.SetDueDate(null2);
    EXPECT_EQ(item.GetModifiedMask(), 0u);
}

TEST_F(OutlineItemTest, SetLevelStoresZeroForThirtyAndAboveButComparesTheGivenValue)
{
    COutlineItem item;
    item.SetLevel(35);
    // The given 35 is compared with the current 0 before it is reduced, so the item is marked
    // although its stored level ends at 0 again.
    EXPECT_EQ(item.GetLevel(), 0u);
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldLevel));

    // A level of 35 read from an old archive, set to 35 again: no change at all.
    std::string bytes;
    {
        // The record is written by hand with schema 0, which has no position hint, link, category,
        // contact or keywords. Loading keeps the level as read, while SetLevel would have stored
        // 0.
        CArchive ar;
        ar.WriteDWord(0);  // schema
        ar.WriteDWord(1);
        ar.WriteInt(1);
        ar.WriteInt(0);
        ar.WriteDWord(0);
        for (int i = 0; i < 4; ++i)
            ar.WriteDate(COleDateTime());
        ar.WriteInt(0);
        ar.WriteDWord(35);  // level
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteDate(COleDateTime());
        ar.WriteString("");
        ar.WriteString("");
        bytes = ar.GetBuffer();
    }
    CArchive in(bytes);
    COutlineItem old;
    old.Serialize(in);
    EXPECT_EQ(old.GetLevel(), 35u);
    // The given value equals the stored 35, so the setter leaves the item alone and never reaches
    // the step that would turn it into 0.
    old.SetLevel(35);
    EXPECT_EQ(old.GetLevel(), 35u);
    EXPECT_EQ(old.GetModifiedMask(), 0u);
}

TEST_F(OutlineItemTest, SetTypeToSimpleClearsOnlyWhatIsSet)
{
    COutlineItem item;
    // Only the due date is set, so turning simple marks the type and the due date; start date and
    // percentage are already empty and get no bit.
    item.SetType(kItemTodo);
    item.SetDueDate(Date(2007, 1, 5));
    item.SetModifiedMask(0);
    item.SetType(kItemSimple);
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldType) | FieldBit(kFieldDue));
    EXPECT_TRUE(item.GetDueDate().IsZero());

    // To a non-simple type nothing else is touched.
    item.SetStartDate(Date(2007, 1, 5));
    item.SetPercentComplete(30);
    item.SetModifiedMask(0);
    item.SetType(kItemTask);
    EXPECT_EQ(item.GetModifiedMask(), FieldBit(kFieldType));
    EXPECT_EQ(item.GetPercentComplete(), 30);
}

TEST_F(OutlineItemTest, SetCustom1ValueRoundsHalfAwayFromZeroAndClamps)
{
    // Values are in whole units and stored as hundredths: 0.125 becomes 12.5 and rounds to 13, and
    // -0.125 to -13. Values too large clamp to the 32-bit limits, and not-a-number gives 0.
    const struct {
        double value;
        std::int32_t stored;
    } cases[] = {
        {0.125, 13},
        {-0.125, -13},
        {0.0, 0},
        {1.5, 150},
        {-0.05, -5},
        {21474836.47, 2147483647},
        {1e30, std::numeric_limits<std::int32_t>::max()},
        {-1e30, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        COutlineItem item;
        item.SetCustom1(1);
        item.SetCustom1Value(c.value);
        EXPECT_EQ(item.GetCustom1(), c.stored) << c.value;
    }
}

TEST_F(OutlineItemTest, CopyTakesEveryField)
{
    COutlineItem item;
    item.SetId(9);
    item.SetNewFlag(1);
    item.SetDeletedFlag(1);
    item.SetText("t");
    item.SetKeywords("k");
    item.SetCustom1(-7);
    item.SetNextActionParent(true);
    COutlineItem copy(item);
    EXPECT_EQ(copy.GetId(), 9u);
    EXPECT_EQ(copy.GetNewFlag(), 1);
    EXPECT_EQ(copy.GetDeletedFlag(), 1);
    EXPECT_EQ(copy.GetModifiedMask(), item.GetModifiedMask());
    EXPECT_EQ(copy.GetLastModified(), kClockNow);
    EXPECT_EQ(copy.GetText(), "t");
    EXPECT_EQ(copy.GetCustom1(), -7);
    EXPECT_TRUE(copy.IsNextActionParent());
}

// ---- legacy archive ----

struct LegacyFields {
    std::uint32_t schema = 5;
    std::uint32_t id = 17;
    std::uint32_t mask = 0x10;
    std::uint32_t level = 2;
    std::uint32_t link = 0x00000005;
    std::string text = "caf\xe9";  // Windows-1252
};

// Lays the fields down in the order Serialize reads them, since an item cannot store itself. Later
// schemas add to the record in three places: hint, link and category from 2, a block after the
// note from 4, and a last integer in 5 for the next-action flag. A change of order here shifts
// everything after it.
std::string LegacyItemBytes(const LegacyFields& f)
{
    CArchive ar;
    ar.WriteDWord(f.schema);
    ar.WriteDWord(f.id);
    ar.WriteInt(1);  // new
    ar.WriteInt(0);  // deleted
    ar.WriteDWord(f.mask);
    ar.WriteDate(Date(2007, 1, 5, 9, 30));
    ar.WriteDate(Date(2007, 1, 6));
    ar.WriteDate(Date(2007, 1, 7));
    ar.WriteDate(COleDateTime());
    ar.WriteInt(50);
    ar.WriteDWord(f.level);
    ar.WriteInt(3);  // position
    if (f.schema >= 2) {
        ar.WriteDWord(99);  // previous hint
        ar.WriteDWord(f.link);
        ar.WriteInt(2);  // category
    }
    ar.WriteInt(4);  // priority
    ar.WriteInt(kItemTask);
    ar.WriteInt(11);  // resv2
    ar.WriteDate(COleDateTime());
    // Raw Windows-1252 bytes: the archive's string form with the length byte.
    ar.WriteByte(static_cast<std::uint8_t>(f.text.size()));
    ar.Write(f.text.data(), f.text.size());
    ar.WriteString("note");
    if (f.schema >= 4) {
        ar.WriteString("Ann");
        ar.WriteString("a|b");
        ar.WriteInt(12);
        ar.WriteInt(-150);
    }
    if (f.schema == 5)
        ar.WriteInt(1);
    return ar.GetBuffer();
}

TEST(OutlineItemArchive, ReadsEachSchema)
{
    // The text is stored as Windows-1252 and converted while loading, so the target code page must
    // be in place first: 0xE9 comes out as the two UTF-8 bytes 0xC3 0xA9.
    CCodePageScope utf8(CP_UTF8);
    for (std::uint32_t schema = 0; schema <= 5; ++schema) {
        SCOPED_TRACE(schema);
        LegacyFields f;
        f.schema = schema;
        const std::string bytes = LegacyItemBytes(f);
        CArchive ar(bytes);
        COutlineItem item;
        item.Serialize(ar);
        // Nothing left over means the reader took exactly the sections this schema has.
        EXPECT_EQ(ar.Remaining(), 0u);
        EXPECT_EQ(item.GetId(), 17u);
        EXPECT_EQ(item.GetText(), "caf\xc3\xa9");  // converted to the ANSI code page
        EXPECT_EQ(item.GetNote(), "note");
        EXPECT_EQ(item.GetLevel(), 2u);
        EXPECT_EQ(item.GetPosition(), 3);
        EXPECT_EQ(item.GetPercentComplete(), 50);
        EXPECT_EQ(item.GetPriority(), 4);
        EXPECT_EQ(item.GetType(), kItemTask);
        EXPECT_EQ(item.GetResv2(), 11);
        EXPECT_EQ(item.GetCreateDate(), Date(2007, 1, 5, 9, 30));
        EXPECT_TRUE(item.GetLastModified().IsZero());
        EXPECT_EQ(item.GetPosHint(), schema >= 2 ? 99u : 0u);
        EXPECT_EQ(item.GetCategory(), schema >= 2 ? 2 : 0);
        // Schema 2 links are dropped and flagged for the next synchronisation.
        EXPECT_EQ(item.GetLink(), schema >= 3 ? 5u : kNoLink);
        // For schema 2 the stored mask 0x10 gains 0x100 and becomes 0x110; the other schemas keep
        // the mask as read.
        EXPECT_EQ(item.GetModifiedMask(), schema == 2 ? 0x110u : 0x10u);
        EXPECT_EQ(item.GetContact(), schema >= 4 ? "Ann" : "");
        EXPECT_EQ(item.GetKeywords(), schema >= 4 ? "a|b" : "");
        EXPECT_EQ(item.GetCustom1(), schema >= 4 ? -150 : 0);
        EXPECT_EQ(item.IsNextActionParent(), schema == 5);
    }
}

TEST(OutlineItemArchive, RefusesUnknownSchemaAndShortRecords)
{
    LegacyFields f;
    f.schema = 6;
    std::string bytes = LegacyItemBytes(f);
    {
        CArchive ar(bytes);
        COutlineItem item;
        EXPECT_THROW(item.Serialize(ar), CArchiveException);
    }
    f.schema = 5;
    bytes = LegacyItemBytes(f);
    // The cuts leave nothing at all, part of the four-byte schema number, half the record, and
    // everything but the last byte, so that a short final integer is noticed too.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
        const std::string shortBytes = bytes.substr(0, cut);
        CArchive ar(shortBytes);
        COutlineItem item;
        EXPECT_THROW(item.Serialize(ar), CArchiveException) << cut;
    }
}

TEST(OutlineItemArchive, StoringWritesNothing)
{
    CArchive ar;
    COutlineItem item;
    item.Serialize(ar);
    EXPECT_TRUE(ar.GetBuffer().empty());
}

// ---- XML ----

std::string WriteItemXml(const COutlineItems& items, int index, const COutlineItemSet& collapsed)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    // Only the opening tag and the item's own content are written; closing the element is left to
    // the caller, which leaves room to nest child items inside it. The expected strings below
    // therefore end without a closing item tag.
    items.GetItem(index)->WriteXml(writer, items, collapsed);
    EXPECT_EQ(writer.GetDepth(), 1);  // the element is left open
    return file.GetData();
}

TEST_F(OutlineItemTest, XmlElementOfAFullyPopulatedItem)
{
    COutlineItems items;
    items.SetDefaultCategories();
    auto item = std::make_unique<COutlineItem>();
    item->SetId(42);
    item->SetType(kItemTask);
    item->SetCategory(1);
    item->SetPriority(3);
    item->SetNextActionParent(true);
    item->SetCustom1(150);
    item->SetCreateDate(Date(2007, 1, 5, 9, 30));
    item->SetPercentComplete(50);
    item->SetStartDate(Date(2007, 1, 7));
    item->SetDueDate(Date(2007, 1, 8, 12, 0));
    item->SetContact("Ann & Bob");
    item->SetPosHint(7);
    item->SetText("Line1\r\nLine2 <x>");
    item->SetNote("Note \"q\"");
    item->SetKeywords("work|home");
    item->SetLink(MakeLink(kLinkOutline, 0x123456));
    // These two come last because the setters above mark the mask and stamp the clock; set
    // earlier, both would be overwritten.
    item->SetModifiedMask(0x100);
    item->SetLastModified(Date(2007, 1, 6, 10, 15));
    items.InsertItem(0, std::move(item));
    auto child = std::make_unique<COutlineItem>();
    child->SetId(43);
    child->SetLevel(1);
    // The child at level 1 directly after item 0 is what makes that item a parent, and so lets its
    // collapsed state be written.
    items.InsertItem(1, std::move(child));
    COutlineItemSet collapsed;
    collapsed.insert(42);

    // In the expected text, 150 hundredths print as 1.5, the CR LF in the text becomes a single
    // escaped line feed, the keywords come out sorted, the mask is in hexadecimal after a #, and
    // the link id 0x123456 is 1193046 in decimal.
    EXPECT_EQ(WriteItemXml(items, 0, collapsed),
              "<item id=\"42\" type=\"task\" category=\"Business\" priority=\"3\" na-parent=\"1\" custom1=\"1.5\" "
              "create-date=\"05 Jan 2007 09:30\" last-modified=\"06 Jan 2007 10:15\" percent-complete=\"50\" "
              "start-date=\"07 Jan 2007 00:00\" due-date=\"08 Jan 2007 12:00\" contact=\"Ann &amp; Bob\" "
              "pos-hint=\"7\" modified=\"#100\" collapsed=\"1\">\r\n"
              "\t<text>Line1&#x0a;Line2 &lt;x&gt;</text>\r\n"
              "\t<note>Note &quot;q&quot;</note>\r\n"
              "\t<keywords>\r\n"
              "\t\t<keyword name=\"home\"/>\r\n"
              "\t\t<keyword name=\"work\"/>\r\n"
              "\t</keywords>\r\n"
              "\t<link type=\"outline\" id=\"1193046\"/>\r\n");
}

TEST_F(OutlineItemTest, XmlElementFallbacksAndLeaves)
{
    COutlineItems items;
    items.SetDefaultCategories();
    auto item = std::make_unique<COutlineItem>();
    item->SetId(1);
    item->SetType(5);       // unknown type: empty value
    item->SetCategory(9);   // beyond the names: slot 0's name
    item->SetDueDate(Date(2007, 1, 8));
    item->SetPercentComplete(20);
    item->SetLink(MakeLink(7, 3));  // unknown link kind: empty value
    items.InsertItem(0, std::move(item));
    auto leaf = std::make_unique<COutlineItem>();
    leaf->SetId(2);
    leaf->SetPosHint(kPosHintNew);
    items.InsertItem(1, std::move(leaf));
    // Building the items has marked them; with mask and stamp cleared, neither a modified nor a
    // last-modified attribute is written.
    for (COutlineItem* i : items) {
        i->SetModifiedMask(0);
        i->SetLastModified(COleDateTime());
    }
    // A collapsed id without children writes no "collapsed".
    COutlineItemSet collapsed;
    collapsed.insert(1);
    collapsed.insert(2);
    EXPECT_EQ(WriteItemXml(items, 0, collapsed),
              "<item id=\"1\" type=\"\" category=\"Unfiled\" percent-complete=\"20\" due-date=\"08 Jan 2007 00:00\" "
              "pos-hint=\"0\">\r\n"
              "\t<link type=\"\" id=\"3\"/>\r\n");
    EXPECT_EQ(WriteItemXml(items, 1, collapsed), "<item id=\"2\" type=\"simple\" pos-hint=\"2147483649\">\r\n");
}

TEST_F(OutlineItemTest, XmlOfASimpleItemWithStaleTaskValues)
{
    // An archive item of type simple that still carries a due date and a percentage.
    LegacyFields f;
    // This state has to come from an archive here, because SetType to simple would have cleared
    // the due date.
    f.schema = 5;
    std::string bytes = LegacyItemBytes(f);
    // Patch the type (after schema..position, hint, link, category and priority) to simple.
    const std::size_t typeOffset = 4 * 5 + 12 * 4 + 4 * 3 + 4 * 3 + 4;
    // The integer is stored low byte first and the old type is small, so clearing one byte is
    // enough; the assertion on GetType below would fail otherwise.
    bytes[typeOffset] = 0;
    CArchive ar(bytes);
    auto item = std::make_unique<COutlineItem>();
    item->Serialize(ar);
    ASSERT_EQ(item->GetType(), kItemSimple);
    ASSERT_FALSE(item->GetDueDate().IsZero());
    COutlineItems items;
    items.SetDefaultCategories();
    items.AppendItem(std::move(item));
    const std::string xml = WriteItemXml(items, 0, COutlineItemSet());
    EXPECT_EQ(xml.find("percent-complete"), std::string::npos);
    EXPECT_EQ(xml.find("start-date"), std::string::npos);
    EXPECT_EQ(xml.find("due-date"), std::string::npos);
}

// The names of the <keyword> elements an item with these keywords writes, in file order.
std::vector<std::string> WrittenKeywords(const std::string& keywords)
{
    COutlineItems items;
    auto item = std::make_unique<COutlineItem>();
    item->SetKeywords(keywords);
    items.AppendItem(std::move(item));
    const std::string xml = WriteItemXml(items, 0, COutlineItemSet());
    std::vector<std::string> names;
    const std::string key = "<keyword name=\"";
    // The search moves p past the opening quote, cuts up to the next quote and goes on from there.
    // Names come back as they stand in the file, still escaped, so keywords with characters such
    // as & or quotes would not match their source.
    for (std::size_t p = xml.find(key); p != std::string::npos; p = xml.find(key, p)) {
        p += key.size();
        names.push_back(xml.substr(p, xml.find('"', p) - p));
    }
    return names;
}

TEST_F(OutlineItemTest, KeywordsAreWrittenInTheKeywordSetsOrder)
{
    // In order already (as read back from a file) or not, split on every separator or only between
    // characters: the file lists what the keyword set of the same text lists.
    const struct {
        const char* keywords;
        std::vector<std::string> expected;
    } cases[] = {
        {"a|b", {"a", "b"}},
        {"b|a", {"a", "b"}},
        {"work|Home|away", {"away", "Home", "work"}},
        {"B|a|A", {"a", "A", "B"}},     // equal without case: their order kept
        {"a|A", {"a", "A"}},
        {"|a", {"", "a"}},              // a leading empty keyword is kept
        {"a|", {"a"}},                  // a trailing separator adds nothing
        {"b||a", {"", "a", "b"}},
        {"x", {"x"}},
        {"\xC3\xA9t\xC3\xA9|\xC3\xA9", {"\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
    };
    // Each list is checked twice, against the spelled-out expectation and against CKeywordSet, so
    // the writer and the set cannot drift apart, nor both change unnoticed.
    for (const auto& c : cases) {
        EXPECT_EQ(WrittenKeywords(c.keywords), c.expected) << c.keywords;
        EXPECT_EQ(WrittenKeywords(c.keywords), CKeywordSet(c.keywords, '|')) << c.keywords;
    }
    // Many keywords, out of order, with equal ones apart.
    std::string many;
    // Every keyword is three bytes, a letter, a digit and the separator, so 40 of them make 120.
    // Capitals and small letters alternate, and steps of 7 through the alphabet mix the order: A0,
    // h1, O2, v0.
    for (int i = 0; i < 40; ++i)
        many += std::string(1, static_cast<char>((i % 2 ? 'a' : 'A') + (i * 7) % 26)) + std::to_string(i % 3) + "|";
    // The cuts end at different points of a keyword: 120 and 48 just after a separator, 119 and 47
    // just before one, and 64 after a lone letter (21 * 3 + 1).
    for (std::size_t cut : {many.size(), many.size() - 1, std::size_t{47}, std::size_t{48}, std::size_t{64}})
        EXPECT_EQ(WrittenKeywords(many.substr(0, cut)), CKeywordSet(many.substr(0, cut), '|')) << cut;
}

TEST_F(OutlineItemTest, KeywordsInADoubleByteCodePageSplitOnlyBetweenCharacters)
{
    // 0x83 0x7C is one Shift-JIS character whose second byte is '|'.
    CCodePageScope codePage(932);
    const std::string keywords = "\x83\x7C|a";
    const CKeywordSet set(keywords, '|');
    // The bytes are 83 7C 7C 61. Split at every 7C byte they would give three keywords, the middle
    // one empty; split between characters they give two.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(WrittenKeywords(keywords), set);
}

TEST(OutlineItemNumbers, Custom1XmlIsExactAndMatchesGWhereGIsExact)
{
    const struct {
        std::int32_t hundredths;
        const char* text;
    } cases[] = {
        {150, "1.5"},
        {200, "2"},
        {-5, "-0.05"},
        {1, "0.01"},
        {-150, "-1.5"},
        {123456, "1234.56"},
        {1234567, "12345.67"},  // "%g" would give 12345.7
        {1234560, "12345.6"},
        {100000000, "1e+06"},    // "%g" is exact here
        {100000001, "1000000.01"},
        {std::numeric_limits<std::int32_t>::max(), "21474836.47"},
        {std::numeric_limits<std::int32_t>::min(), "-21474836.48"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(COutlineItem::FormatCustom1Xml(c.hundredths), c.text) << c.hundredths;
        // Read back the way the file reader does (a double, then times 100 rounded).
        COutlineItem item;
        // A shorter text could look right and still lose hundredths: 12345.7 would come back as
        // 1234570 and not 1234567. So every case has to return to the same integer.
        item.SetCustom1Value(std::strtod(c.text, nullptr));
        EXPECT_EQ(item.GetCustom1(), c.hundredths) << c.text;
    }
}

TEST(OutlineItemNumbers, Custom1XmlAgreesWithGOrEveryDigitAcrossTheRange)
{
    // The reference: "%g" where it reads back exactly, else every digit with trailing zeros dropped.
    auto reference = [](std::int32_t hundredths) {
        char g[64];
        std::snprintf(g, sizeof g, "%g", hundredths / 100.0);
        // For 123456789 the short form is 1.23457e+06, which reads back as 123457000, so the
        // digits are built by hand: 1234567, then .89.
        if (std::llround(std::strtod(g, nullptr) * 100.0) == hundredths)
            return std::string(g);
        // Widened before taking the absolute value, because the smallest 32-bit integer has no
        // positive counterpart in 32 bits.
        const std::int64_t a = std::abs(std::int64_t{hundredths});
        std::string text = (hundredths < 0 ? "-" : "") + std::to_string(a / 100);
        if (a % 100 != 0) {
            text += '.';
            text += static_cast<char>('0' + a % 100 / 10);
            if (a % 10 != 0)
                text += static_cast<char>('0' + a % 10);
        }
        return text;
    };
    std::vector<std::int32_t> values;
    // Around each power of ten (where "%g" changes between plain and exponent forms and runs out of
    // digits), the limits, and a seeded spread.
    for (std::int64_t power = 1; power <= 1000000000; power *= 10)
        for (std::int64_t delta : {-101, -100, -99, -11, -10, -9, -1, 0, 1, 9, 10, 11, 99, 100, 101})
            for (std::int64_t sign : {1, -1})
                if (const std::int64_t v = sign * (power + delta); v >= INT32_MIN && v <= INT32_MAX)
                    values.push_back(static_cast<std::int32_t>(v));
    values.push_back(std::numeric_limits<std::int32_t>::max());
    values.push_back(std::numeric_limits<std::int32_t>::min());
    std::mt19937 random(25);
    // Shifting right by 0 to 30 bits spreads the magnitudes, since unshifted random values would
    // almost all be huge; the fixed seed repeats the same values in each run.
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<std::int32_t>(random()) >> (random() % 31));
    for (const std::int32_t v : values)
        EXPECT_EQ(COutlineItem::FormatCustom1Xml(v), reference(v)) << v;
}

TEST(OutlineItemNumbers, Custom1Csv)
{
    // Unlike the XML form, CSV keeps both decimals as soon as there are any: 150 gives 1.50, not
    // 1.5. Whole numbers have none.
    const struct {
        std::int32_t hundredths;
        const char* text;
    } cases[] = {
        {150, "1.50"},
        {-150, "-1.50"},
        {-5, "-0.05"},
        {200, "2"},
        {-200, "-2"},
        {0, "0"},
        {std::numeric_limits<std::int32_t>::min(), "-21474836.48"},
        {std::numeric_limits<std::int32_t>::max(), "21474836.47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COutlineItem::FormatCustom1Csv(c.hundredths), c.text) << c.hundredths;
}

// ---- CSV ----

TEST_F(OutlineItemTest, CsvLineQuotesEveryFieldAndKeepsOneLineFeedInNotes)
{
    CCategoryList categories;
    categories.SetName(0, "Unfiled", false);
    categories.SetName(1, "Say \"hi\"", false);
    COutlineItem item;
    item.SetId(12);
    item.SetType(kItemTodo);
    item.SetLevel(2);
    item.SetPercentComplete(25);
    item.SetPriority(1);
    item.SetCustom1(-150);
    item.SetCategory(1);
    item.SetText("A \"quoted\" text");
    item.SetKeywords("a|b");
    item.SetContact("O\"Neil");
    item.SetNote("one\r\ntwo");
    item.SetDueDate(Date(2007, 1, 8));
    // The date text is taken from the formatter itself, so this test fixes only its quoting and
    // its place in the line.
    std::string due;
    FormatItemDate(item.GetDueDate(), due);
    std::string line;
    item.FormatCsvLine(line, ";", categories);
    // Quotes inside a field are doubled, fields without a value still get their pair of quotes,
    // and the CR LF in the note shrinks to one LF. The line itself also ends in a bare LF.
    EXPECT_EQ(line, "\"A \"\"quoted\"\" text\";\"12\";\"1\";\"2\";\"25\";\"1\";\"-1.50\";\"\";\"\";\"" + due +
                        "\";\"\";\"Say \"\"hi\"\"\";\"a|b\";\"O\"\"Neil\";\"one\ntwo\"\n");

    // A slot beyond the names gives slot 0's name; an empty list gives an empty name.
    item.SetCategory(7);
    item.FormatCsvLine(line, ",", categories);
    EXPECT_NE(line.find(",\"Unfiled\","), std::string::npos);
    item.FormatCsvLine(line, ",", CCategoryList());
    EXPECT_NE(line.find(",\"\",\"a|b\""), std::string::npos);
}

TEST(FormatItemDateTest, NoDateGivesTheDefaultTextAndDatesHaveFourDigitYears)
{
    std::string out = "x";
    FormatItemDate(COleDateTime(), out, "NO_DATE");
    EXPECT_EQ(out, "NO_DATE");
    FormatItemDate(COleDateTime(), out);
    EXPECT_EQ(out, "");
    FormatItemDate(Date(2007, 1, 8), out);
    EXPECT_NE(out.find("2007"), std::string::npos) << out;
    // Invalid(5) holds a value, so it is not a missing date: the given default is not used and the
    // result is empty.
    FormatItemDate(Invalid(5), out, "none");
    EXPECT_EQ(out, "");
}

// ---- comparison ----

struct SortFields {
    std::uint32_t id = 1;
    std::string text;
    int priority = 0;
    COleDateTime due;
    int percent = 0;
    int category = 0;
    std::string keywords;
    COleDateTime created;
    int custom = 0;
    int position = 0;
};

std::unique_ptr<COutlineItem> MakeSortItem(const SortFields& f)
{
    auto item = std::make_unique<COutlineItem>();
    item->SetId(f.id);
    item->SetText(f.text);
    item->SetPriority(f.priority);
    item->SetType(kItemTask);
    item->SetDueDate(f.due);
    item->SetPercentComplete(f.percent);
    item->SetCategory(f.category);
    item->SetKeywords(f.keywords);
    item->SetCreateDate(f.created);
    item->SetCustom1(f.custom);
    item->SetPosition(f.position);
    return item;
}

// The category names run against slot order: by name Alpha (slot 2) comes before Unfiled (0) and
// Zeta (1), so a comparison by slot number would give other results than one by name.
class CompareItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        categories.SetName(0, "Unfiled", false);
        categories.SetName(1, "Zeta", false);
        categories.SetName(2, "Alpha", false);
    }
    // Builds both items, compares them in both orders and returns just the sign of the first
    // result. The same key and direction go in as first and second key, so no other key can break
    // a tie before the ids do.
    int Compare(int key, bool descending, bool undatedLast, const SortFields& a, const SortFields& b)
    {
        ItemSortSpec spec;
        spec.firstKey = static_cast<std::uint8_t>(key);
        spec.firstDescending = descending;
        spec.secondKey = static_cast<std::uint8_t>(key);
        spec.secondDescending = descending;
        spec.undatedLast = undatedLast;
        const CItemComparator order(spec, &categories);
        auto ia = MakeSortItem(a);
        auto ib = MakeSortItem(b);
        const int r = order.Compare(ia.get(), ib.get());
        const int back = order.Compare(ib.get(), ia.get());
        EXPECT_EQ(r < 0, back > 0) << "not antisymmetric";
        EXPECT_EQ(r == 0, back == 0) << "not antisymmetric";
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }

    CCategoryList categories;
};

TEST_F(CompareItemsTest, KeysInBothDirections)
{
    const COleDateTime d1 = Date(2007, 1, 5), d2 = Date(2007, 2, 5);
    SortFields a, b;
    // Item a has the smaller id, so a comparison that fell through to the ids would give -1; cases
    // expecting 1 can only be met by the key itself.
    a.id = 1;
    b.id = 2;
    struct Case {
        const char* name;
        int key;
        void (*fill)(SortFields&, SortFields&);
        bool undatedLast;
        int ascending;  // sign of compare(a, b) ascending; descending is the opposite
    };
    // Priority 0 means not set and sorts after 5. Category 9 takes slot 0's name, Unfiled, which
    // comes before Zeta. Key 42 falls back to the text.
    const Case cases[] = {
        {"text no case", kSortText, [](SortFields& a, SortFields& b) { a.text = "apple"; b.text = "Banana"; }, false, -1},
        {"priority set first", kSortPriority, [](SortFields& a, SortFields& b) { a.priority = 0; b.priority = 5; }, false, 1},
        {"priority lower first", kSortPriority, [](SortFields& a, SortFields& b) { a.priority = 2; b.priority = 1; }, false, 1},
        {"percent", kSortPercent, [](SortFields& a, SortFields& b) { a.percent = 10; b.percent = 100; }, false, -1},
        {"category by name", kSortCategory, [](SortFields& a, SortFields& b) { a.category = 1; b.category = 2; }, false, 1},
        {"category beyond list is slot 0", kSortCategory, [](SortFields& a, SortFields& b) { a.category = 9; b.category = 1; }, false, -1},
        {"keywords empty last", kSortKeywords, [](SortFields& a, SortFields& b) { a.keywords = ""; b.keywords = "x"; }, false, 1},
        {"keywords no case", kSortKeywords, [](SortFields& a, SortFields& b) { a.keywords = "b"; b.keywords = "A"; }, false, 1},
        {"custom signed", kSortCustom1, [](SortFields& a, SortFields& b) { a.custom = -5; b.custom = 3; }, false, -1},
        {"item index", kSortItemIndex, [](SortFields& a, SortFields& b) { a.position = 7; b.position = 2; }, false, 1},
        {"unknown key is text", 42, [](SortFields& a, SortFields& b) { a.text = "b"; b.text = "a"; }, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SortFields x = a, y = b;
        c.fill(x, y);
        EXPECT_EQ(Compare(c.key, false, c.undatedLast, x, y), c.ascending);
        EXPECT_EQ(Compare(c.key, true, c.undatedLast, x, y), -c.ascending);
    }
    (void)d1;
    (void)d2;
}

TEST_F(CompareItemsTest, DateKeysUndatedAndInvalid)
{
    const COleDateTime none, d1 = Date(2007, 1, 5), d2 = Date(2007, 2, 5);
    // The undatedLast flag decides where items with no date go in ascending order, and descending
    // reverses that too: with the flag set, an undated item sorts after d1 ascending and before it
    // descending. Not-a-number dates behave as invalid ones.
    const struct {
        COleDateTime a, b;
        bool undatedLast;
        int ascending;
    } cases[] = {
        {d1, d2, false, -1},
        {d2, d1, true, 1},
        {none, d1, false, -1},
        {none, d1, true, 1},
        {d1, none, true, -1},
        {d1, none, false, 1},
        {none, none, true, 0},
        {Invalid(0), none, true, 0},  // both without a date
        // Dates that are set but not valid sort before valid ones and tie among themselves.
        {Invalid(5), d1, false, -1},
        {d1, Invalid(5), false, 1},
        {Invalid(5), Invalid(6), false, 0},
        {COleDateTime(std::nan("")), d1, false, -1},
    };
    for (const auto& c : cases) {
        SortFields a, b;
        a.id = b.id = 3;  // equal ids: the order comes from the date alone
        a.due = c.a;
        b.due = c.b;
        EXPECT_EQ(Compare(kSortDueDate, false, c.undatedLast, a, b), c.ascending)
            << c.a.GetValue() << " " << c.b.GetValue() << " " << c.undatedLast;
        EXPECT_EQ(Compare(kSortDueDate, true, c.undatedLast, a, b), -c.ascending);
    }
}

TEST_F(CompareItemsTest, TiesEndWithTheSmallerIdWhateverTheDirection)
{
    SortFields a, b;
    a.id = 5;
    b.id = 9;
    a.text = b.text = "same";
    EXPECT_EQ(Compare(kSortText, false, false, a, b), -1);
    // Descending does not reach the id tie-break: 5 still precedes 9.
    EXPECT_EQ(Compare(kSortText, true, false, a, b), -1);
    b.id = 5;
    EXPECT_EQ(Compare(kSortText, false, false, a, b), 0);
}

TEST_F(CompareItemsTest, StrictWeakOrderingOnRandomItems)
{
    // std::sort has undefined behaviour when its comparator is not a strict weak ordering, and
    // invalid or not-a-number dates are where one would easily break.
    std::mt19937 rng(1234);
    const COleDateTime dates[] = {COleDateTime(), Invalid(5), Invalid(0), Date(2007, 1, 5), Date(2007, 1, 5),
                                  Date(2008, 1, 5), COleDateTime(std::nan(""))};
    std::vector<std::unique_ptr<COutlineItem>> items;
    for (int i = 0; i < 40; ++i) {
        SortFields f;
        // Six possible ids among 40 items force repeats, so the id does not always separate two
        // items.
        f.id = static_cast<std::uint32_t>(rng() % 6);
        f.due = dates[rng() % std::size(dates)];
        f.created = dates[rng() % std::size(dates)];
        f.priority = static_cast<int>(rng() % 3);
        f.keywords = rng() % 2 ? "" : "k";
        items.push_back(MakeSortItem(f));
    }
    for (int key : {kSortDueDate, kSortCreateDate, kSortPriority, kSortKeywords}) {
        for (bool undatedLast : {false, true}) {
            ItemSortSpec spec;
            spec.firstKey = static_cast<std::uint8_t>(key);
            spec.undatedLast = undatedLast;
            const CItemComparator less(spec, &categories);
            for (auto& a : items)
                for (auto& b : items) {
                    // With a and b the same item this also checks that nothing sorts before
                    // itself.
                    EXPECT_FALSE(less(a.get(), b.get()) && less(b.get(), a.get()));
                    for (auto& c : items) {
                        // Order must carry over: a before b and b before c puts a before c. Below,
                        // the same is asked of ties, since a tie that is not transitive breaks
                        // sorting just as badly.
                        if (less(a.get(), b.get()) && less(b.get(), c.get())) {
                            ASSERT_TRUE(less(a.get(), c.get())) << key;
                        }
                        const bool eqAB = !less(a.get(), b.get()) && !less(b.get(), a.get());
                        const bool eqBC = !less(b.get(), c.get()) && !less(c.get(), b.get());
                        const bool eqAC = !less(a.get(), c.get()) && !less(c.get(), a.get());
                        if (eqAB && eqBC) {
                            ASSERT_TRUE(eqAC) << key;
                        }
                    }
                }
        }
    }
}

TEST_F(CompareItemsTest, SortsAHundredThousandItemsWithMixedDates)
{
    std::mt19937 rng(99);
    COutlineItems items;
    items.SetDefaultCategories();
    for (int i = 0; i < 100000; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(rng() % 50000));  // some ids repeat
        item->SetType(kItemTask);
        // About a quarter have no date, a quarter an invalid one and half a valid day from 39000
        // to 39399. An invalid date drawn with value 0 counts as undated.
        switch (rng() % 4) {
        case 0: break;  // no date
        case 1: item->SetDueDate(Invalid(static_cast<double>(rng() % 1000))); break;
        default: item->SetDueDate(COleDateTime(39000.0 + rng() % 400)); break;
        }
        items.AppendItem(std::move(item));
    }
    items.RenumberPositions(0);
    ItemSortSpec spec;
    spec.firstKey = kSortDueDate;
    spec.firstDescending = true;
    spec.undatedLast = true;
    items.SortSiblings(spec, 0);
    ASSERT_EQ(items.GetCount(), 100000);
    const CItemComparator order(spec, &items.GetCategories());
    for (int i = 1; i < items.GetCount(); ++i) {
        // Equal is allowed because repeated ids can share a date. The position check shows that
        // positions match the new order after sorting.
        ASSERT_LE(order.Compare(items.GetItem(i - 1), items.GetItem(i)), 0) << i;
        ASSERT_EQ(items.GetItem(i)->GetPosition(), i);
    }
    // The standard unstable sort, as the view uses, also stays within bounds.
    std::vector<COutlineItem*> rows(items.begin(), items.end());
    std::shuffle(rows.begin(), rows.end(), rng);
    std::sort(rows.begin(), rows.end(), order);
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(order.Compare(rows[i - 1], rows[i]), 0);
}

}  // namespace
