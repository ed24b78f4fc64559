#include "HandheldRecord.h"

#include "CodePage.h"
#include "OutlineItem.h"
#include "PalmTestData.h"
#include "PrcFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An item as the outline creates one before a record is decoded into it.
COutlineItem NewItem()
{
    COutlineItem item;
    item.SetCreateDate(kNow);
    item.SetPriority(1);
    item.SetType(kItemTodo);
    item.SetId(4242);
    item.SetModifiedMask(0);
    return item;
}

// A record of every field, laid out by hand.
Bytes BuildRecord()
{
    Bytes r(56, 0);
    StoreBigEndian32(&r[0], 0x00300104u);  // mask
    StoreBigEndian32(&r[4], 0x0A0B0C0Du);  // id
    StoreBigEndian16(&r[8], 0xCE63);       // created 3 Mar 2007
    StoreBigEndian16(&r[10], 0x0E05);      // 14:05
    StoreBigEndian16(&r[12], 0xCA63);      // start 3 Mar 2005
    StoreBigEndian16(&r[16], 0xCE64);      // due 4 Mar 2007
    StoreBigEndian16(&r[20], 0xCE65);      // completed 5 Mar 2007
    StoreBigEndian32(&r[24], 7);           // position
    StoreBigEndian32(&r[28], 0x11223344u);  // previous hint
    StoreBigEndian32(&r[32], 0x01000123u);  // link to outline 0x123
    r[36] = 2;                              // level
    r[37] = 40;                             // percent
    r[38] = 3;                              // priority
    r[39] = 0x82;                           // task, parent of next actions
    StoreBigEndian32(&r[48], static_cast<std::uint32_t>(-150));  // custom -1.50
    const char strings[] = "Ann\0home|work\0Caf\xE9\nline 2\0note a\nnote b";
    r.insert(r.end(), strings, strings + sizeof(strings));  // the array's own zero ends the note
    return r;
}

}  // namespace

TEST(HandheldRecord, EncodesTheFixedPartAndFourStrings)
{
    CFixedClockScope clock(kNow);
    COutlineItem item = NewItem();
    item.SetText("x");
    item.SetStartDate(COleDateTime(2005, 3, 3, 0, 0, 0));
    item.SetType(kItemTask);
    item.SetNextActionParent(true);
    item.SetCategory(5);
    item.SetLevel(3);
    item.SetPercentComplete(25);
    item.SetPriority(4);
    item.SetLink(0x02000077u);
    item.SetPosHint(kPosHintFirst);
    item.SetCustom1(150);
    item.SetModifiedMask(0xABCDEF01u);

    const Bytes r = CHandheldRecord::Encode(item, 9);
    // The fixed part and four zero-terminated strings, three of them empty: 56 + 1 + 1 + 2 + 1.
    ASSERT_EQ(r.size(), 61u);
    EXPECT_EQ(LoadBigEndian32(&r[0]), 0xABCDEF01u);
    EXPECT_EQ(LoadBigEndian32(&r[4]), 4242u);
    EXPECT_EQ(LoadBigEndian16(&r[8]), PackPalmDate(kNow, false));
    EXPECT_EQ(LoadBigEndian16(&r[10]), 0x0A1E);
    EXPECT_EQ(r[12], 0xCA);
    EXPECT_EQ(r[13], 0x63);
    EXPECT_EQ(LoadBigEndian16(&r[14]), 0);
    EXPECT_EQ(LoadBigEndian16(&r[16]), 0);  // no due date
    EXPECT_EQ(LoadBigEndian16(&r[20]), 0);
    EXPECT_EQ(LoadBigEndian32(&r[24]), 9u);
    EXPECT_EQ(LoadBigEndian32(&r[28]), kPosHintFirst);
    EXPECT_EQ(LoadBigEndian32(&r[32]), 0x02000077u);
    EXPECT_EQ(r[36], 3);
    EXPECT_EQ(r[37], 25);
    EXPECT_EQ(r[38], 4);
    EXPECT_EQ(r[39], 0x82);
    EXPECT_EQ(LoadBigEndian32(&r[48]), 150u);
    for (std::size_t at : {40u, 41u, 42u, 43u, 44u, 45u, 46u, 47u, 52u, 53u, 54u, 55u})
        EXPECT_EQ(r[at], 0) << at;
    EXPECT_EQ(std::string(r.begin() + 56, r.end()), std::string("\0\0x\0\0", 5));
    EXPECT_EQ(CHandheldRecord::GetAttribute(item), 0x05);
}

TEST(HandheldRecord, DatesOutsideTheDateWordAreClampedNotWrapped)
{
    COutlineItem item = NewItem();
    item.SetType(kItemTodo);
    item.SetStartDate(COleDateTime(1900, 6, 1, 0, 0, 0));
    item.SetDueDate(COleDateTime(2040, 6, 1, 0, 0, 0));
    item.SetCompletedDate(COleDateTime(2031, 12, 31, 0, 0, 0));
    const Bytes r = CHandheldRecord::Encode(item, 0);
    EXPECT_EQ(LoadBigEndian16(&r[12]), 0x0021);  // 1 Jan 1904
    EXPECT_EQ(LoadBigEndian16(&r[16]), 0xFF9F);  // 31 Dec 2031
    EXPECT_EQ(LoadBigEndian16(&r[20]), 0xFF9F);
}

TEST(HandheldRecord, LineBreaksAndCodePageAtTheBoundary)
{
    COutlineItem item = NewItem();
    item.SetText("Caf\xC3\xA9");  // UTF-8 é
    item.SetNote("one\r\ntwo");
    item.SetContact("Zo\xC3\xAB");
    item.SetKeywords("a|b");
    const Bytes r = CHandheldRecord::Encode(item, 0);
    const std::string strings(r.begin() + 56, r.end());
    EXPECT_EQ(strings, std::string("Zo\xEB\0a|b\0Caf\xE9\0one\ntwo\0", 21));
    EXPECT_EQ(r.size(), 60u + 3 + 3 + 4 + 7);

    CHandheldRecord record;
    ASSERT_TRUE(record.Parse(r.data(), r.size()));
    COutlineItem back = NewItem();
    record.ApplyTo(back, 0);
    EXPECT_EQ(back.GetText(), "Caf\xC3\xA9");
    EXPECT_EQ(back.GetNote(), "one\r\ntwo");
    EXPECT_EQ(back.GetContact(), "Zo\xC3\xAB");
    EXPECT_EQ(back.GetKeywords(), "a|b");
}

TEST(HandheldRecord, DecodesEveryField)
{
    CFixedClockScope clock(kNow);
    const Bytes r = BuildRecord();
    CHandheldRecord record;
    ASSERT_TRUE(record.Parse(r.data(), r.size()));
    COutlineItem item = NewItem();
    record.ApplyTo(item, 0x4B);  // category 11 in the low bits

    EXPECT_EQ(item.GetId(), 0x0A0B0C0Du);
    EXPECT_EQ(item.GetPosition(), 7);
    EXPECT_EQ(item.GetLink(), 0x01000123u);
    EXPECT_EQ(item.GetLevel(), 2u);
    EXPECT_EQ(item.GetPercentComplete(), 40);
    EXPECT_EQ(item.GetPriority(), 3);
    EXPECT_EQ(item.GetType(), kItemTask);
    EXPECT_TRUE(item.IsNextActionParent());
    EXPECT_EQ(item.GetCustom1(), -150);
    EXPECT_EQ(item.GetPosHint(), 0x11223344u);
    EXPECT_EQ(item.GetCategory(), 11);
    EXPECT_EQ(item.GetCreateDate(), COleDateTime(2007, 3, 3, 14, 5, 0));
    EXPECT_EQ(item.GetStartDate(), COleDateTime(2005, 3, 3, 0, 0, 0));
    EXPECT_EQ(item.GetDueDate(), COleDateTime(2007, 3, 4, 0, 0, 0));
    EXPECT_EQ(item.GetCompletedDate(), COleDateTime(2007, 3, 5, 0, 0, 0));
    EXPECT_EQ(item.GetContact(), "Ann");
    EXPECT_EQ(item.GetKeywords(), "home|work");
    EXPECT_EQ(item.GetText(), "Caf\xC3\xA9\r\nline 2");
    EXPECT_EQ(item.GetNote(), "note a\r\nnote b");
    // The record's mask replaces whatever the setters marked.
    EXPECT_EQ(item.GetModifiedMask(), 0x00300104u);

    // Encoding the decoded item gives the same record back.
    EXPECT_EQ(CHandheldRecord::Encode(item, 7), r);
}

TEST(HandheldRecord, NoDateWordsAndImpossibleDates)
{
    CFixedClockScope clock(kNow);
    const COleDateTime today(2024, 5, 17, 0, 0, 0);
    struct Case {
        std::uint16_t created, start, due, completed;
        std::uint8_t percent;
        COleDateTime wantCreated, wantCompleted;
    };
    const Case cases[] = {
        // 0 and 0xFFFF both mean "no date": the item keeps its defaults.
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, kNow, COleDateTime()},
        {0, 0, 0, 0, 0, kNow, COleDateTime()},
        // Month 0 names no day: created becomes today, start and due none, completed today when done.
        {0xCE03, 0xCE03, 0xCE03, 0xCE03, 100, today, today},
        {0xCE03, 0xCE03, 0xCE03, 0xCE03, 50, today, COleDateTime()},
    };
    for (const Case& c : cases) {
        Bytes r = BuildRecord();
        r[39] = 1;  // to-do, so the percentage stays
        r[37] = c.percent;
        StoreBigEndian16(&r[8], c.created);
        StoreBigEndian16(&r[10], 0);
        StoreBigEndian16(&r[12], c.start);
        StoreBigEndian16(&r[16], c.due);
        StoreBigEndian16(&r[20], c.completed);
        CHandheldRecord record;
        ASSERT_TRUE(record.Parse(r.data(), r.size()));
        COutlineItem item = NewItem();
        record.ApplyTo(item, 0);
        EXPECT_EQ(item.GetCreateDate(), c.wantCreated) << c.created;
        EXPECT_TRUE(item.GetStartDate().IsValid() && item.GetStartDate().IsZero());
        EXPECT_TRUE(item.GetDueDate().IsValid() && item.GetDueDate().IsZero());
        EXPECT_EQ(item.GetCompletedDate(), c.wantCompleted) << int(c.percent);
    }
}

TEST(HandheldRecord, SimpleTypeClearsThePercentButNotTheLaterDates)
{
    Bytes r = BuildRecord();
    r[39] = 0;  // simple
    CHandheldRecord record;
    ASSERT_TRUE(record.Parse(r.data(), r.size()));
    COutlineItem item = NewItem();  // a to-do
    record.ApplyTo(item, 0);
    EXPECT_EQ(item.GetType(), kItemSimple);
    EXPECT_EQ(item.GetPercentComplete(), 0);
    EXPECT_EQ(item.GetStartDate(), COleDateTime(2005, 3, 3, 0, 0, 0));
    EXPECT_EQ(item.GetDueDate(), COleDateTime(2007, 3, 4, 0, 0, 0));
}

TEST(HandheldRecord, RecordsThatDoNotHoldTheirFieldsAreRefused)
{
    const Bytes full = BuildRecord();
    // Every cut of the record loses the note's zero or more; each must be refused without reading past it.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        CHandheldRecord record;
        EXPECT_FALSE(record.Parse(size ? cut.data() : nullptr, size)) << size;
    }
    // Sixty bytes whose strings are not all terminated: the zero bytes are spent before the fourth string.
    Bytes noZeros(60, 'a');
    CHandheldRecord record;
    EXPECT_FALSE(record.Parse(noZeros.data(), noZeros.size()));
    std::uint32_t position = 0;
    EXPECT_FALSE(CHandheldRecord::GetPosition(full.data(), 27, position));
    EXPECT_TRUE(CHandheldRecord::GetPosition(full.data(), 28, position));
    EXPECT_EQ(position, 7u);
}

TEST(HandheldRecord, AnOversizedItemStillGivesARecordTheReaderTakes)
{
    COutlineItem item = NewItem();
    item.SetText("short text");
    item.SetNote(std::string(70000, 'n'));
    // A zero byte inside a string would end it early and shift the strings after it.
    item.SetContact(std::string("c\0hidden", 8));
    const Bytes r = CHandheldRecord::Encode(item, 0);
    EXPECT_LT(r.size(), CPrcFile::maxBlockSize);
    EXPECT_EQ(r.size(), CPrcFile::maxBlockSize - 1);

    CHandheldRecord record;
    ASSERT_TRUE(record.Parse(r.data(), r.size()));
    EXPECT_EQ(record.contact, "c");
    EXPECT_EQ(record.text, "short text");
    EXPECT_EQ(record.note, std::string(r.size() - 60 - 1 - 10, 'n'));
}
