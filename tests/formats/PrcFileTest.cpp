/*
 * Exercises reading and writing of Palm databases: date and text conversion, the 78-byte header,
 * the big-endian archive, and whole record and resource files. Most file tests build an image in
 * memory, with CPrcFile::Write or by hand in BuildRecordDatabase, then parse it and compare bytes,
 * sizes and offsets. TestAppInfo stands at the app-info hook, so a test can see whether a block
 * was offered and which bytes it held. Damaged input shows two policies: Read returns 1 and keeps
 * the records before the damage, while ParseImage throws and adds nothing. The last test opens
 * real databases from a corpus folder and is skipped where that folder is absent.
 */
#include "PrcFile.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "PalmTestData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Copies by iterator range, so zero bytes inside the string survive; a conversion through a C
// string would stop at the first one.
Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string ToString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Nothing here checks bounds: the caller must keep offset + 4 within the string, which is why
// tests assert the image size before they read fields from it.
std::uint32_t At32(const std::string& s, std::size_t offset)
{
    return LoadBigEndian32(reinterpret_cast<const std::uint8_t*>(s.data()) + offset);
}

std::uint16_t At16(const std::string& s, std::size_t offset)
{
    return LoadBigEndian16(reinterpret_cast<const std::uint8_t*>(s.data()) + offset);
}

// An app-info block that claims one creator and type, writes fixed bytes and records what it was offered.
class TestAppInfo : public CPrcAppInfo {
public:
    // In the initializer list the name in parentheses is the parameter, not the member it shadows,
    // so each argument is moved into the member of the same name. Leaving out content gives a
    // block that writes nothing, which suits tests that only read.
    TestAppInfo(std::string creator, std::string type, Bytes content = {})
        : creator(std::move(creator)), type(std::move(type)), content(std::move(content)) {}

    // Both values must match. A test turns a block down by changing just one of them, such as
    // creator "othr" against a file made by "test".
    bool IsOwnDatabase(const std::string& c, const std::string& t) const override { return c == creator && t == type; }
    void Write(CPalmArchive& archive) override
    {
        // With no content the archive is left unopened and no block bytes are produced.
        if (content.empty())
            return;
        // Opening has to come first, because an archive that is not open for writing throws
        // std::logic_error on any write.
        archive.OpenForWriting();
        archive.WriteBytes(content.data(), content.size());
        archive.Flush();
    }
    int Read(const std::uint8_t* data, std::size_t length) override
    {
        // The counter tells a block that was never offered from one offered with length 0; the
        // offered bytes alone would be empty in both cases.
        ++reads;
        // Takes a copy, so tests can inspect the block after Read has returned without relying on
        // how long the caller's buffer lives.
        offered.assign(data, data + length);
        return 0;
    }

    std::string creator, type;
    Bytes content;
    Bytes offered;
    int reads = 0;
};

// Dates, attributes and offsets keep what the PdbHeader constructor gives them; the tests that use
// this check the name, type, creator and the values filled in on writing.
PdbHeader MakeHeader(const std::string& name, const std::string& type, const std::string& creator)
{
    PdbHeader header;
    header.SetName(name);
    header.SetType(type);
    header.SetCreator(creator);
    return header;
}

// Returns the complete file image. Offsets stored in the image count from its first byte, so they
// can be used directly as indexes into this string.
std::string WriteToMemory(CPrcFile& file)
{
    CMemFile sink;
    file.Write(sink);
    return sink.GetData();
}

// A record database: header, record list from the given offsets and attributes, then the payload.
std::string BuildRecordDatabase(const std::vector<std::uint32_t>& offsets, std::uint32_t appInfoOffset,
                                std::size_t totalSize, std::uint16_t count)
{
    PdbHeader header = MakeHeader("Hand made", "DATA", "test");
    // Offsets and count are stored unchecked on purpose: impossible values are what the damage
    // tests need.
    header.SetEntryCount(count);
    header.SetAppInfoOffset(appInfoOffset);
    std::string file(reinterpret_cast<const char*>(header.bytes.data()), PdbHeader::size);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        std::uint8_t entry[8];
        StoreBigEndian32(entry, offsets[i]);
        // Entry i gets attribute 0x40 | i and unique id i + 1, so the third entry carries 0x42 and
        // id 3. The id takes three bytes, of which the upper two stay zero.
        entry[4] = static_cast<std::uint8_t>(0x40 | i);
        entry[5] = entry[6] = 0;
        entry[7] = static_cast<std::uint8_t>(i + 1);
        file.append(reinterpret_cast<const char*>(entry), 8);
    }
    // A total at or below the list's end adds no payload, so passing 0 yields a file that stops
    // right after its list. Otherwise a repeating alphabet fills the space up to the requested
    // size.
    if (file.size() < totalSize) {
        std::size_t fill = 0;
        while (file.size() < totalSize)
            file.push_back(static_cast<char>('a' + (fill++ % 26)));
    }
    return file;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Byte order, date words, header times, text

TEST(PalmDateWords, PackAndUnpackTheDocumentedExample)
{
    // The date word holds years since 1904 in the top 7 bits, then 4 bits of month and 5 of day:
    // 103 << 9 is 0xCE00, 3 << 5 is 0x60, plus 3 gives 0xCE63. The time word is hour in the high
    // byte and minute in the low one, 14:05 becoming 0x0E05. The second argument asks for swapped
    // bytes.
    const COleDateTime date(2007, 3, 3, 14, 5, 0);
    EXPECT_EQ(PackPalmDate(date, false), 0xCE63);
    EXPECT_EQ(PackPalmDate(date, true), 0x63CE);
    EXPECT_EQ(PackPalmTime(date, false), 0x0E05);
    EXPECT_EQ(PackPalmDateTime(date, false), 0xCE630E05u);
    // Stored as it stands in memory, the bytes are hour, minute, date high, date low.
    const std::uint32_t packed = PackPalmDateTime(date, true);
    std::uint8_t memory[4];
    std::memcpy(memory, &packed, 4);
    // The swapped value has its file order in memory on a little-endian host only, so the byte
    // checks are compiled in for such hosts alone.
    if constexpr (std::endian::native == std::endian::little) {
        EXPECT_EQ(memory[0], 0x0E);
        EXPECT_EQ(memory[1], 0x05);
        EXPECT_EQ(memory[2], 0xCE);
        EXPECT_EQ(memory[3], 0x63);
    }
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapBytes16(0x1122), 0x2211);

    // Unpacking takes the two words in unswapped form, date first. Seconds have no place in the
    // words, so the round trip is exact here because the date has 0 seconds.
    const COleDateTime back = UnpackPalmDateTime(0xCE63, 0x0E05);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back, date);
}

// Any 16-bit pair can turn up in a file, so a word that names no real date or time must give an
// invalid date and not one rolled over into the next month or day.
TEST(PalmDateWords, ImpossibleWordsUnpackInvalid)
{
    EXPECT_FALSE(UnpackPalmDateTime(0, 0).IsValid());                          // month and day 0
    EXPECT_FALSE(UnpackPalmDateTime((103 << 9) | (2 << 5) | 31, 0).IsValid());  // 31 February
    EXPECT_FALSE(UnpackPalmDateTime((103 << 9) | (13 << 5) | 1, 0).IsValid());  // month 13
    EXPECT_FALSE(UnpackPalmDateTime(0xCE63, 0x1900).IsValid());                // hour 25
}

// Seven bits of year cover 1904 to 2031. The limits are 0x0021 (year 0, month 1, day 1) and 0xFF9F
// (127 << 9 is 0xFE00, 12 << 5 is 0x180, plus 31). An invalid date packs to 0, a word that no real
// date produces because its month and day would be 0.
TEST(PalmDateWords, YearsOutsideTheWordClampInsteadOfWrapping)
{
    struct Case {
        COleDateTime date;
        std::uint16_t word;
    };
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    const Case cases[] = {
        {COleDateTime(1904, 1, 1, 0, 0, 0), 0x0021},
        {COleDateTime(2031, 12, 31, 0, 0, 0), 0xFF9F},
        {COleDateTime(1850, 6, 1, 0, 0, 0), 0x0021},   // before 1904: the first day
        {COleDateTime(2040, 5, 5, 0, 0, 0), 0xFF9F},   // would wrap to 1912: the last day instead
        {COleDateTime(2032, 1, 1, 0, 0, 0), 0xFF9F},
        {invalid, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackPalmDate(c.date, false), c.word) << c.date.Format("%Y-%m-%d");
        // Clamped words always unpack to a valid date.
        if (c.word) {
            EXPECT_TRUE(UnpackPalmDateTime(c.word, 0).IsValid());
        }
    }
    EXPECT_EQ(PackPalmDateTime(invalid, true), 0u);
}

TEST(PalmDateWords, HeaderTimesAreSecondsSince1904)
{
    // The range is that of an unsigned 32-bit count: dates before 1904 give 0 and dates beyond
    // early 2040 give 0xFFFFFFFF. The 1970 value is 24107 days * 86400 = 2082844800, which is the
    // distance to the Unix epoch.
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(1904, 1, 1, 0, 0, 0)), 0u);
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(1904, 1, 2, 0, 0, 1)), 86401u);
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(1970, 1, 1, 0, 0, 0)), 2082844800u);
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(2007, 3, 3, 14, 5, 0)), 3255775500u);
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(1899, 1, 1, 0, 0, 0)), 0u);
    EXPECT_EQ(PalmSecondsFromDate(COleDateTime(2100, 1, 1, 0, 0, 0)), 0xFFFFFFFFu);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date shares the value 0 with the first moment of 1904, so the conversion cannot
    // be undone for it: 0 reads back as 1 January 1904.
    EXPECT_EQ(PalmSecondsFromDate(invalid), 0u);

    EXPECT_EQ(DateFromPalmSeconds(3255775500u), COleDateTime(2007, 3, 3, 14, 5, 0));
    EXPECT_EQ(DateFromPalmSeconds(0), COleDateTime(1904, 1, 1, 0, 0, 0));
    const COleDateTime last = DateFromPalmSeconds(0xFFFFFFFFu);
    EXPECT_EQ(last.GetYear(), 2040);
    // The largest count survives the round trip to the second, so the date type's own precision
    // loses nothing at the end of the range.
    EXPECT_EQ(PalmSecondsFromDate(last), 0xFFFFFFFFu);
}

TEST(PalmText, ConvertsBetweenTheAnsiCodePageAndWindows1252)
{
    // The conversions depend on the current ANSI code page, so the test fixes it. Under UTF-8 the
    // e-acute takes two bytes and the bullet three, while each is one byte in Windows-1252, 0xE9
    // and 0x95.
    CCodePageScope utf8(CP_UTF8);
    EXPECT_EQ(AnsiToPalmText("Caf\xC3\xA9 \xE2\x80\xA2"), "Caf\xE9 \x95");
    EXPECT_EQ(PalmTextToAnsi("Caf\xE9 \x95"), "Caf\xC3\xA9 \xE2\x80\xA2");
    // A character Windows-1252 lacks becomes '?'; the cut counts characters, never halves one.
    EXPECT_EQ(AnsiToPalmText("\xE6\x97\xA5x"), "?x");
    // The limit of 2 counts characters: four of the six UTF-8 bytes are consumed and two
    // Windows-1252 bytes come out. Cutting at two input bytes would leave a single letter.
    EXPECT_EQ(AnsiToPalmText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xE9\xE9");
    EXPECT_EQ(PalmTextToAnsi(AnsiToPalmText("\xC3\xA9\xC3\xA9\xC3\xA9", 2)), "\xC3\xA9\xC3\xA9");
}

TEST(PalmText, TheAnsiCodePage1252PassesBytesThrough)
{
    CCodePageScope ansi(CP_WINDOWS_1252);
    EXPECT_EQ(AnsiToPalmText("Caf\xE9"), "Caf\xE9");
    EXPECT_EQ(PalmTextToAnsi("Caf\xE9"), "Caf\xE9");
}

// ---------------------------------------------------------------------------------------------------
// Header

TEST(PdbHeader, FieldsStandBigEndianAtTheirOffsets)
{
    // The setters are given values whose bytes differ, so a swapped byte order or a field at the
    // wrong offset shows up in the comparisons below.
    PdbHeader header;
    header.SetAttributes(0x0008);
    header.SetVersion(0x0102);
    header.SetCreationDate(0x11223344);
    header.SetModificationDate(0x55667788);
    header.SetBackupDate(0xFFFFFFFF);
    header.SetModificationNumber(7);
    header.SetAppInfoOffset(96);
    header.SetSortInfoOffset(0x0A0B0C0D);
    header.SetType("DATO");
    header.SetCreator("QOtl");
    header.SetUniqueIdSeed(0x01020304);
    header.SetNextRecordListId(0x05060708);
    header.SetEntryCount(0x0203);
    const std::string bytes(header.bytes.begin(), header.bytes.end());
    // Expected text containing zero bytes needs an explicit length, because the constructor from a
    // plain literal would end at the first zero. Literals without zeros are compared directly.
    EXPECT_EQ(bytes.substr(32, 4), std::string("\x00\x08\x01\x02", 4));
    EXPECT_EQ(bytes.substr(36, 8), "\x11\x22\x33\x44\x55\x66\x77\x88");
    EXPECT_EQ(bytes.substr(44, 4), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(At32(bytes, 48), 7u);
    EXPECT_EQ(bytes.substr(52, 4), std::string("\x00\x00\x00\x60", 4));
    EXPECT_EQ(bytes.substr(56, 4), "\x0A\x0B\x0C\x0D");
    EXPECT_EQ(bytes.substr(60, 8), "DATOQOtl");
    // Three adjacent fields are checked at once: the seed at 68, the next record list id at 72 and
    // the 16-bit entry count at 76, which ends the header at 78.
    EXPECT_EQ(bytes.substr(68, 10), "\x01\x02\x03\x04\x05\x06\x07\x08\x02\x03");
    EXPECT_EQ(header.GetModificationNumber(), 7u);
    EXPECT_EQ(header.GetEntryCount(), 0x0203);
    EXPECT_EQ(header.GetType(), "DATO");
    EXPECT_EQ(header.GetCreator(), "QOtl");
}

TEST(PdbHeader, NameIsWindows1252AndKeepsItsTerminatingZero)
{
    CCodePageScope utf8(CP_UTF8);
    PdbHeader header;
    // The name field is 32 bytes including its terminator, so 40 letters are cut to 31 and byte 31
    // stays zero.
    header.SetName(std::string(40, 'n'));
    EXPECT_EQ(header.GetName(), std::string(31, 'n'));
    EXPECT_EQ(header.bytes[31], 0);

    header.SetName("Caf\xC3\xA9");  // a shorter name clears the rest of the old one
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.bytes.data()), 5), std::string("Caf\xE9\0", 5));
    EXPECT_EQ(header.bytes[30], 0);
    EXPECT_EQ(header.GetName(), "Caf\xC3\xA9");

    // A name filling all 32 bytes (written elsewhere) is read without running into the next field.
    std::memset(header.bytes.data(), 'x', 32);
    // With no zero in the field the read must stop at its width; the attributes follow directly at
    // offset 32.
    EXPECT_EQ(header.GetName(), std::string(32, 'x'));
}

// ---------------------------------------------------------------------------------------------------
// CPalmArchive

TEST(PalmArchive, WritesBigEndianAndReadsBack)
{
    CCodePageScope utf8(CP_UTF8);
    CPalmArchive out;
    out.OpenForWriting();
    out.WriteWord(std::uint16_t(0x1234));
    out.WriteWord(std::int16_t(-2));
    out.WriteDword(0xA1B2C3D4);
    out.WriteByte(0x7F);
    out.WriteBytes("xy", 2);
    out.WriteString("Caf\xC3\xA9");
    out.WriteString("");
    out.WriteString(std::string("ab\0cd", 5));  // only the part before the zero
    out.Flush();
    // The total is 2 + 2 + 4 + 1 + 2 = 11 bytes of numbers and raw data, then strings of 5, 1 and
    // 3 bytes with their terminators. The e-acute counts once, as it is converted to Windows-1252
    // on the way out.
    EXPECT_EQ(out.GetLength(), 20u);
    // Detaching hands over the bytes and closes the archive. The buffer must stay alive while the
    // second archive reads from it.
    const Bytes written = out.DetachBuffer();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(ToString(written), std::string("\x12\x34\xFF\xFE\xA1\xB2\xC3\xD4\x7Fxy" "Caf\xE9\0\0ab\0", 20));

    CPalmArchive in;
    in.OpenForReading(written.data(), written.size());
    std::uint16_t word = 0;
    std::int16_t signedWord = 0;
    std::uint32_t dword = 0;
    std::uint8_t byte = 0;
    char raw[2];
    std::string a, b, c;
    // The format carries no type tags or lengths, so reads have to follow the order and widths of
    // the writes exactly.
    in.ReadWord(word);
    in.ReadWord(signedWord);
    in.ReadDword(dword);
    in.ReadByte(byte);
    in.ReadBytes(raw, 2);
    in.ReadString(a);
    in.ReadString(b);
    in.ReadString(c);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(signedWord, -2);
    EXPECT_EQ(dword, 0xA1B2C3D4u);
    EXPECT_EQ(byte, 0x7F);
    EXPECT_EQ(std::string(raw, 2), "xy");
    EXPECT_EQ(a, "Caf\xC3\xA9");
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, "ab");
    EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST(PalmArchive, ReadingPastTheEndThrowsAndConsumesNothing)
{
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 'a', 'b'};
    // Checks the cause as well as the type, and fails when nothing is thrown. An exception of
    // another type passes through and is reported by the test framework.
    auto expectEndOfFile = [](auto&& read) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
        }
    };
    CPalmArchive in;
    // Just the first three of the five bytes are exposed, so the four-byte reads fail although
    // more data lies behind them in memory.
    in.OpenForReading(data, 3);
    std::uint32_t dword = 0;
    expectEndOfFile([&] { in.ReadDword(dword); });
    EXPECT_EQ(in.GetPosition(), 0u);
    char buffer[4] = {'-', '-', '-', '-'};
    expectEndOfFile([&] { in.ReadBytes(buffer, 4); });
    EXPECT_EQ(buffer[0], '-');
    std::uint16_t word = 0;
    // The failed reads left the position at 0, so this word gets the first two bytes. One byte
    // then remains, too few for the next word.
    in.ReadWord(word);
    EXPECT_EQ(word, 0x0102);
    expectEndOfFile([&] { in.ReadWord(word); });

    // A string with no zero byte before the end.
    CPalmArchive text;
    text.OpenForReading(data, sizeof data);
    std::string s = "old";
    expectEndOfFile([&] { text.ReadString(s); });
    // The terminator is looked for before the position moves, so a caller can catch the failure
    // and read the same bytes in another way.
    EXPECT_EQ(text.GetPosition(), 0u);

    // An empty or unopened archive.
    CPalmArchive empty;
    empty.OpenForReading(nullptr, 0);
    std::uint8_t byte;
    expectEndOfFile([&] { empty.ReadByte(byte); });
}

// Using an archive in the wrong direction, or before it is opened, is a programming error and
// gives std::logic_error, distinct from the CArchiveException that reports short data.
TEST(PalmArchive, DirectionIsEnforced)
{
    const std::uint8_t data[] = {1, 2};
    CPalmArchive reading;
    reading.OpenForReading(data, 2);
    EXPECT_THROW(reading.WriteWord(std::uint16_t(1)), std::logic_error);
    EXPECT_THROW(reading.DetachBuffer(), std::logic_error);
    CPalmArchive writing;
    writing.OpenForWriting();
    std::uint16_t word;
    EXPECT_THROW(writing.ReadWord(word), std::logic_error);
    CPalmArchive closed;
    EXPECT_THROW(closed.ReadWord(word), std::logic_error);
    EXPECT_THROW(closed.WriteByte(1), std::logic_error);
}

// ---------------------------------------------------------------------------------------------------
// Writing

TEST(PrcFileWrite, RecordDatabaseLayout)
{
    TestAppInfo appInfo("test", "DATA", ToBytes("APPINFO"));
    CPrcFile file(&appInfo, true);
    file.SetHeader(MakeHeader("Plan", "DATA", "test"));
    // Record mode: type carries the unique id, the id's low byte the attribute.
    file.GetResources().emplace_back(0xAB123456, 0x0145, "first", 5);
    file.GetResources().emplace_back(0x00000002, 0x0007, nullptr, 0);
    file.GetResources().emplace_back(0x00FFFFFF, 0x0040, "third!", 6);

    // Three entries of 8 bytes plus the two zero bytes that close the list make 26. The list size
    // and the app-info size together decide where the first record lands.
    EXPECT_EQ(file.GetRecordListSize(), 3u * 8 + 2);
    EXPECT_EQ(file.GetAppInfoSize(), 7u);
    const std::string bytes = WriteToMemory(file);
    ASSERT_EQ(bytes.size(), 78u + 26 + 7 + 11);
    EXPECT_EQ(bytes.substr(0, 5), std::string("Plan\0", 5));
    EXPECT_EQ(At16(bytes, 76), 3);
    EXPECT_EQ(At32(bytes, 52), 78u + 26);  // app info right after the list and its two zero bytes
    EXPECT_EQ(At32(bytes, 56), 0u);
    const std::size_t firstData = 78 + 26 + 7;
    EXPECT_EQ(bytes.substr(78, 8), std::string("\x00\x00\x00\x6F\x45\x12\x34\x56", 8));
    EXPECT_EQ(At32(bytes, 78), firstData);
    // The empty second record is given the offset where the third begins, 116. Lengths are not
    // stored; a reader derives them from neighbouring offsets, so equal offsets mean length 0.
    EXPECT_EQ(At32(bytes, 86), firstData + 5);
    EXPECT_EQ(bytes.substr(90, 4), std::string("\x07\x00\x00\x02", 4));
    EXPECT_EQ(At32(bytes, 94), firstData + 5);
    EXPECT_EQ(bytes.substr(98, 4), std::string("\x40\xFF\xFF\xFF", 4));
    EXPECT_EQ(bytes.substr(102, 2), std::string("\0\0", 2));
    EXPECT_EQ(bytes.substr(104, 7), "APPINFO");
    EXPECT_EQ(bytes.substr(111), "firstthird!");

    // Reading it back: data, attributes, and the block up to the first record.
    CPrcFile reread(&appInfo, true);
    EXPECT_EQ(reread.Read(bytes), 0);
    ASSERT_EQ(reread.GetRecords().size(), 3u);
    EXPECT_EQ(ToString(reread.GetRecords()[0].data), "first");
    EXPECT_EQ(reread.GetRecords()[1].GetSize(), 0u);
    EXPECT_EQ(ToString(reread.GetRecords()[2].data), "third!");
    EXPECT_EQ(reread.GetRecordAttributes(), (Bytes{0x45, 0x07, 0x40}));
    EXPECT_EQ(reread.GetRecords()[2].attribute, 0x40);
    EXPECT_EQ(ToString(appInfo.offered), "APPINFO");
    EXPECT_EQ(reread.GetHeader().GetName(), "Plan");
}

TEST(PrcFileWrite, EmptyRecordDatabaseAndBlockRunningToTheEnd)
{
    TestAppInfo appInfo("QOtl", "DATO", ToBytes("block"));
    CPrcFile file(&appInfo, true);
    file.SetHeader(MakeHeader("Empty", "DATO", "QOtl"));
    const std::string bytes = WriteToMemory(file);
    ASSERT_EQ(bytes.size(), 80u + 5);
    EXPECT_EQ(At16(bytes, 76), 0);
    // With no entries the list is just its two zero bytes, so the block starts at 78 + 2 = 80.
    // There is no first record to bound it, so on reading it extends to the end of the file.
    EXPECT_EQ(At32(bytes, 52), 80u);
    EXPECT_EQ(bytes.substr(78, 2), std::string("\0\0", 2));

    CPrcFile reread(&appInfo, true);
    EXPECT_EQ(reread.Read(bytes), 0);
    EXPECT_TRUE(reread.GetRecords().empty());
    EXPECT_EQ(ToString(appInfo.offered), "block");
}

TEST(PrcFileWrite, WithoutABlockTheOffsetStillPointsPastTheList)
{
    CPrcAppInfo none;
    CPrcFile file(&none, true);
    file.SetHeader(MakeHeader("NoBlock", "DATA", "test"));
    file.GetResources().emplace_back(1, 0, "r", 1);
    const std::string bytes = WriteToMemory(file);
    // The list ends at 78 + 8 + 2 = 88, and both the app-info field and the first record hold that
    // offset. A reader then sees a block of length 0, not a missing one.
    EXPECT_EQ(At32(bytes, 52), 88u);
    EXPECT_EQ(At32(bytes, 78), 88u);
    EXPECT_EQ(bytes.size(), 89u);

    // A null app-info pointer is accepted for writing and leaves header and list terminator alone:
    // 78 + 2 bytes.
    CPrcFile noAppInfo(nullptr, true);
    noAppInfo.SetHeader(MakeHeader("Null", "DATA", "test"));
    EXPECT_EQ(WriteToMemory(noAppInfo).size(), 80u);
}

TEST(PrcFileWrite, ResourceDatabaseRoundTripsThroughParseImage)
{
    CPrcFile file(nullptr, false);
    file.SetHeader(MakeHeader("Icons", "rsrc", "test"));
    file.GetResources().emplace_back(MakeFourCC("Tbmp"), 1000, "bitmap", 6);
    file.GetResources().emplace_back(MakeFourCC("tAIB"), 0x8001, "", 0);
    file.GetResources().emplace_back(MakeFourCC("Tbmp"), 7, "xyz", 3);
    const std::string bytes = WriteToMemory(file);
    EXPECT_EQ(At32(bytes, 52), 78u + 3 * 10 + 2);
    // A resource entry takes 10 bytes: four for the type, two for the id, then the offset. Here id
    // 1000 is 03 E8 and the first data offset is 78 + 30 + 2 = 110, or 0x6E.
    EXPECT_EQ(bytes.substr(78, 10), std::string("Tbmp\x03\xE8\x00\x00\x00\x6E", 10));
    EXPECT_EQ(bytes.substr(88, 6), std::string("tAIB\x80\x01", 6));

    // This constructor parses the image straight away; the final false selects resource entries
    // rather than record entries.
    CPrcFile parsed(nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
    const auto& resources = parsed.GetResources();
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(FourCCToString(resources[0].type), "Tbmp");
    EXPECT_EQ(resources[0].id, 1000);
    EXPECT_EQ(ToString(resources[0].data), "bitmap");
    // Ids are unsigned 16-bit values, so one with the top bit set must come back as 0x8001 and not
    // as a negative number.
    EXPECT_EQ(resources[1].id, 0x8001);
    EXPECT_EQ(resources[1].GetSize(), 0u);
    EXPECT_EQ(ToString(resources[2].data), "xyz");
    EXPECT_EQ(parsed.GetType(), "rsrc");
    EXPECT_EQ(parsed.GetHeader().GetName(), "Icons");
}

TEST(PrcFileWrite, TooManyEntriesAreRefusedBeforeAnythingIsWritten)
{
    CPrcFile file(nullptr, true);
    // 0x10000 entries are one more than the header's 16-bit count can hold; stored there, the
    // count would wrap to 0. The check comes before the first byte goes out, so the sink stays
    // empty.
    file.GetResources().resize(0x10000);
    CMemFile sink;
    EXPECT_THROW(file.Write(sink), CPalmFormatException);
    EXPECT_TRUE(sink.GetData().empty());
}

TEST(PrcFileWrite, WriteFileReplacesTheTargetOrReportsFailure)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tarvik-prcfile-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.pdb").string();
    // Clears a file left by an earlier run, so that the bytes read back below must come from this
    // write.
    std::filesystem::remove(path);

    TestAppInfo appInfo("test", "DATA", ToBytes("AI"));
    CPrcFile file(&appInfo, true);
    file.SetHeader(MakeHeader("Out", "DATA", "test"));
    file.GetResources().emplace_back(5, 1, "payload", 7);
    ASSERT_TRUE(file.WriteFile(path));
    std::string onDisk;
    ASSERT_TRUE(ReadFileBytes(path, onDisk));
    // Writing the same object twice has to give the same image: the values filled in during a
    // write must not change the next one.
    EXPECT_EQ(onDisk, WriteToMemory(file));

    // A target that cannot be created is reported by the return value, not by an exception.
    EXPECT_FALSE(file.WriteFile((folder / "missing-folder" / "x.pdb").string()));
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------------
// Reading damaged record databases

TEST(PrcFileRead, RecordLengthLimit)
{
    // One record running to the end of the file: 65,999 bytes are read, 66,000 are not.
    for (std::size_t length : {std::size_t(65999), std::size_t(66000)}) {
        // The single entry ends at 78 + 8 = 86, where the record starts; with no following entry
        // its length is the rest of the file.
        const std::string file = BuildRecordDatabase({86}, 0, 86 + length, 1);
        CPrcFile prc(nullptr, true);
        const int result = prc.Read(file);
        // maxBlockSize is an exclusive bound: a record of exactly that length is refused and
        // nothing is kept.
        if (length < CPrcFile::maxBlockSize) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(prc.GetRecords().size(), 1u);
            EXPECT_EQ(prc.GetRecords()[0].GetSize(), length);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(prc.GetRecords().empty());
        }
    }
}

TEST(PrcFileRead, DamagedFilesFailAndKeepWhatWasRead)
{
    struct Case {
        const char* what;
        std::string file;
        std::size_t recordsKept;
        bool appInfoOffered;
    };
    // Records at 110, 120, 130; app info at 102 (claimed by the block below).
    const std::vector<std::uint32_t> good = {110, 120, 130};
    // A record ends where the next one starts, so a bad offset also spoils the record before it.
    // With offsets 110, 120, 5000 in 140 bytes, the first record (110 to 120) is kept, while the
    // second would end at 5000 and stops the read. With 110, 130, 120 the second would end before
    // it starts, so again one record remains.
    const Case cases[] = {
        {"well formed", BuildRecordDatabase(good, 102, 140, 3), 3, true},
        {"short header", BuildRecordDatabase({}, 0, 0, 0).substr(0, 77), 0, false},
        {"short record list", BuildRecordDatabase({110}, 102, 0, 3), 0, false},  // the block lies past the end
        // The list fails, yet the block (up to the first entry's offset) is still offered.
        {"huge count", BuildRecordDatabase({110, 120}, 102, 200, 0xFFFF), 0, true},
        {"decreasing offsets", BuildRecordDatabase({110, 130, 120}, 102, 140, 3), 1, true},
        {"offset past the end", BuildRecordDatabase({110, 120, 5000}, 102, 140, 3), 1, true},
        {"offset far past the end", BuildRecordDatabase({0xFFFFFFF0u, 120, 130}, 102, 140, 3), 0, false},
        {"third offset one past the end", BuildRecordDatabase({110, 120, 141}, 102, 140, 3), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAppInfo appInfo("test", "DATA");
        CPrcFile prc(&appInfo, true);
        const bool wellFormed = std::string(c.what) == "well formed";
        EXPECT_EQ(prc.Read(c.file), wellFormed ? 0 : 1);
        EXPECT_EQ(prc.GetRecords().size(), c.recordsKept);
        // Attributes are stored in step with the records, so a partial read must not leave an
        // attribute without its record.
        EXPECT_EQ(prc.GetRecordAttributes().size(), c.recordsKept);
        // The block is judged separately from the records: a failed list still lets it through if
        // its start and end lie within the file. A first offset of 0xFFFFFFF0 puts its end
        // outside, so it is not offered.
        EXPECT_EQ(appInfo.reads, c.appInfoOffered ? 1 : 0);
        if (c.appInfoOffered) {
            EXPECT_EQ(appInfo.offered.size(), 8u);  // 102 up to the first record at 110
        }
    }
}

TEST(PrcFileRead, AppInfoBlockBoundsAndOwnership)
{
    struct Case {
        const char* what;
        std::uint32_t appInfoOffset;
        std::uint32_t sortInfoOffset;
        std::string creator;
        int reads;
        std::size_t length;
    };
    // The block ends at the sort info if that offset is set, otherwise at the first record: 106 -
    // 102 = 4 bytes, or 110 - 102 = 8. An end before the start or outside the file means the hook
    // is not called.
    const Case cases[] = {
        {"ends at the sort info", 102, 106, "test", 1, 4},
        {"ends at the first record", 102, 0, "test", 1, 8},
        {"not claimed", 102, 0, "othr", 0, 0},
        {"offset past the file", 5000, 0, "test", 0, 0},
        {"sort info before the block", 102, 90, "test", 0, 0},
        {"sort info past the file", 102, 9000, "test", 0, 0},
        {"block after the first record", 115, 0, "test", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = BuildRecordDatabase({110, 120}, c.appInfoOffset, 130, 2);
        // The builder has no argument for the sort info, so its offset is patched into the
        // finished header at byte 56.
        StoreBigEndian32(reinterpret_cast<std::uint8_t*>(file.data()) + 56, c.sortInfoOffset);
        TestAppInfo appInfo(c.creator, "DATA");
        CPrcFile prc(&appInfo, true);
        EXPECT_EQ(prc.Read(file), 0);  // a bad block is never reported
        EXPECT_EQ(prc.GetRecords().size(), 2u);
        EXPECT_EQ(appInfo.reads, c.reads);
        EXPECT_EQ(appInfo.offered.size(), c.length);
    }
}

TEST(PrcFileParseImage, DamagedImagesThrowAndAddNothing)
{
    // The damaged images start from a valid one made by the writer and differ in one field or in
    // length, so each failure has a single cause.
    CPrcFile good(nullptr, false);
    good.SetHeader(MakeHeader("R", "rsrc", "test"));
    good.GetResources().emplace_back(MakeFourCC("Tbmp"), 1, "aaaa", 4);
    good.GetResources().emplace_back(MakeFourCC("Tbmp"), 2, "bbbb", 4);
    const std::string image = WriteToMemory(good);  // list at 78, data at 100 and 104, size 108

    auto withOffset = [&](std::size_t entry, std::uint32_t offset) {
        std::string copy = image;
        // Within a 10-byte entry the offset comes after four bytes of type and two of id, hence
        // the 6. Entry 1 has its offset at 78 + 10 + 6 = 94.
        StoreBigEndian32(reinterpret_cast<std::uint8_t*>(copy.data()) + 78 + 10 * entry + 6, offset);
        return copy;
    };
    auto withCount = [&](std::uint16_t count) {
        std::string copy = image;
        StoreBigEndian16(reinterpret_cast<std::uint8_t*>(copy.data()) + 76, count);
        return copy;
    };
    // The list needs 78 + 2 * 10 = 98 bytes, so a cut at 95 falls inside the second entry. Offset
    // 109 is one beyond the 108-byte image, and 105 for the first entry lies after the second
    // one's start at 104.
    const std::pair<const char*, std::string> cases[] = {
        {"shorter than the header", image.substr(0, 77)},
        {"shorter than the list", image.substr(0, 95)},
        {"huge count", withCount(0xFFFF)},
        {"offset past the image", withOffset(1, 109)},
        {"offset far past the image", withOffset(0, 0xFFFFFFFF)},
        {"end before the offset", withOffset(0, 105)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        CPrcFile prc(nullptr, false);
        EXPECT_THROW(prc.ParseImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     CPalmFormatException);
        EXPECT_TRUE(prc.GetResources().empty());
    }
    // The last resource may be empty, ending exactly at the end of the image.
    CPrcFile edge(nullptr, false);
    // An offset equal to the image size is allowed: the first resource grows to 108 - 100 = 8
    // bytes and the second has none left.
    const std::string atEnd = withOffset(1, 108);
    edge.ParseImage(reinterpret_cast<const std::uint8_t*>(atEnd.data()), atEnd.size());
    ASSERT_EQ(edge.GetResources().size(), 2u);
    EXPECT_EQ(edge.GetResources()[0].GetSize(), 8u);
    EXPECT_EQ(edge.GetResources()[1].GetSize(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Databases written by other applications

TEST(PrcFileCorpus, EveryPalmDatabaseOpens)
{
    const std::filesystem::path folder = std::filesystem::path(TARVIK_CORPUS_DIR) / "palm";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;

    struct Expected {
        const char* name;
        const char* type;
        const char* creator;
        std::size_t records;
    };
    // Keys are paths relative to the corpus folder with forward slashes, matching generic_string()
    // below on every platform. Files without an entry here still go through the general checks.
    const std::map<std::string, Expected> expected = {
        {"palm-pdb/AddressDB-LifeDrive.pdb", {"AddressDB", "DATA", "addr", 2}},
        {"palm-pdb/AddressDB-Palm V-FR.pdb", {"AddressDB", "DATA", "addr", 2}},
        {"palm-pdb/AddressDB-Palm V-JP.pdb", {"AddressDB", "DATA", "addr", 1}},
        {"palm-pdb/DatebookDB.pdb", {"DatebookDB", "DATA", "date", 3}},
        {"palm-pdb/ExpenseDB.pdb", {"ExpenseDB", "DATA", "exps", 0}},
        {"palm-pdb/MemoDB.pdb", {"MemoDB", "DATA", "memo", 5}},
        {"palm-pdb/OnBoardHeaderV40.pdb", {"OnBoardHeader.h", "TEXt", "REAd", 13}},
        {"palm-pdb/ToDoDB.pdb", {"ToDoDB", "DATA", "todo", 3}},
        {"python-palmdb/ToDoDB-early.pdb", {"ToDoDB", "DATA", "todo", 4}},
        {"python-palmdb/ToDoDB.pdb", {"ToDoDB", "DATA", "todo", 5}},
        {"python-palmdb/lbPG-PROJECT_META_DATA.PDB", {"lbPG-PROJECT_META_DATA", "META", "lbPG", 22}},
        {"python-palmdb/lbPG-tutorial.PDB", {"lbPG-tutorial", "DATA", "lbPG", 105}},
    };

    CCodePageScope utf8(CP_UTF8);
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
        SCOPED_TRACE(relative);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(entry.path().string(), bytes));

        // A zero-filled buffer of header size takes the place of a file shorter than 78 bytes, so
        // the copy never reads beyond the file and the header has no undefined bytes.
        std::string probe(PdbHeader::size, '\0');
        std::memcpy(probe.data(), bytes.data(), std::min(bytes.size(), probe.size()));
        PdbHeader raw;
        std::memcpy(raw.bytes.data(), probe.data(), PdbHeader::size);
        // The block claims whatever creator and type the file itself states, so ownership never
        // prevents the call and the count of reads depends on the block's offset and bounds alone.
        TestAppInfo appInfo(raw.GetCreator(), raw.GetType());
        CPrcFile prc(&appInfo, true);
        ASSERT_EQ(prc.Read(bytes), 0);

        // The records cover the file from the first one's offset to the end.
        std::size_t recordBytes = 0;
        for (const CPdbRecord& record : prc.GetRecords())
            recordBytes += record.GetSize();
        if (!prc.GetRecords().empty()) {
            // The first list entry starts at byte 78 with its offset. As each record runs up to
            // the next and the last to the end of the file, the lengths must add up to everything
            // from that offset on.
            EXPECT_EQ(recordBytes, bytes.size() - At32(bytes, 78));
        }
        EXPECT_EQ(appInfo.reads, prc.GetHeader().GetAppInfoOffset() ? 1 : 0);

        const auto found = expected.find(relative);
        if (found == expected.end())
            continue;
        // Counts the listed files actually met, so the comparison after the loop fails if one of
        // them is absent from the folder.
        ++checked;
        EXPECT_EQ(prc.GetHeader().GetName(), found->second.name);
        EXPECT_EQ(prc.GetType(), found->second.type);
        EXPECT_EQ(prc.GetCreator(), found->second.creator);
        EXPECT_EQ(prc.GetRecords().size(), found->second.records);
        EXPECT_EQ(prc.GetRecordAttributes().size(), found->second.records);

        if (relative == "palm-pdb/MemoDB.pdb") {
            // Handheld text is Windows-1252: the bullet 0x95 becomes U+2022.
            const auto& memo = prc.GetRecords()[0].data;
            // The first 20 bytes hold 15 letters and spaces, two line feeds, the bullet, a space
            // and a P. The result is 22 bytes long since the bullet grows to three in UTF-8.
            const std::string text = PalmTextToAnsi(std::string(memo.begin(), memo.begin() + 20));
            EXPECT_EQ(text, "Handheld Basics\n\n\xE2\x80\xA2 P");
            EXPECT_EQ(DateFromPalmSeconds(prc.GetHeader().GetCreationDate()).GetYear(), 2002);
        }
        if (relative == "palm-pdb/AddressDB-Palm V-FR.pdb") {
            // The first category label of the block.
            ASSERT_GE(appInfo.offered.size(), 18u);
            // The label occupies 16 bytes after the first two of the block, hence the minimum of
            // 18 asserted above. strnlen stops at 16, so a label without a terminator would not
            // run into the next one.
            const char* label = reinterpret_cast<const char*>(appInfo.offered.data()) + 2;
            EXPECT_EQ(PalmTextToAnsi(std::string(label, strnlen(label, 16))), "Non class\xC3\xA9");
        }
    }
    EXPECT_EQ(checked, expected.size());
}
