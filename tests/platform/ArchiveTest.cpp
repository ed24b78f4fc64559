/*
 * Checks the binary format of CArchive in both directions, from hand-written bytes and from round
 * trips. A default-constructed archive stores into its own buffer, and one constructed from bytes
 * loads from them. The format carries no type tags, so values must be read back in the order they
 * were written. Strings are stored behind a length of growing width and are returned in the
 * current ANSI code page, which is UTF-8 unless a CCodePageScope changes it. Damaged input must
 * end in a CArchiveException.
 */
#include "Archive.h"

#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes ints so that values above 0x7F and character literals can share one list without narrowing
// errors. Zero bytes are kept, which a string literal would not allow.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(Archive, StringLengthForms)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Each width keeps its highest value as an escape to the next one. Up to 254 the length is one
    // byte, 255 becomes FF and then the 16-bit value FF 00, and 0x10000 needs FF, FF FF and then
    // four bytes, low byte first.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {5, Bytes({0x05})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        // 0xFFFE in the 16-bit form would read as the UTF-16 marker.
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        CArchive out;
        out.WriteString(text);
        const std::string& bytes = out.GetBuffer();
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        CArchive in(bytes);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        // Nothing left over means the reader took exactly the prefix and the text.
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, ReadsStringsInEveryForm)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    // A reader must accept a wider length than the value needs, as in the 16-bit 2 before "hi".
    // Plain text is taken as Windows-1252, so E9 80 becomes five bytes of UTF-8. After the marker
    // FF FE FF a second length follows in the same forms, counting 16-bit units: 2 stands for the
    // four bytes E9 00 AC 20.
    const Case cases[] = {
        {"one-byte length", Bytes({3, 'a', 'b', 'c'}), "abc"},
        {"16-bit length", Bytes({0xFF, 2, 0, 'h', 'i'}), "hi"},
        {"32-bit length", Bytes({0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'z'}), "z"},
        {"Windows-1252 text", Bytes({2, 0xE9, 0x80}), "\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16 marker", Bytes({0xFF, 0xFE, 0xFF, 2, 0xE9, 0x00, 0xAC, 0x20}), "\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16 with 16-bit length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 1, 0, 'A', 0}), "A"},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes);
        EXPECT_EQ(in.ReadString(), c.expected) << c.label;
        EXPECT_EQ(in.Remaining(), 0u) << c.label;
    }
    // In another ANSI code page the text is converted to that one.
    CCodePageScope scope(1252);
    std::string bytes = Bytes({2, 0xE9, 0x80});
    CArchive in(bytes);
    EXPECT_EQ(in.ReadString(), "\xE9\x80");
}

TEST(Archive, HostileLengthsAndCountsThrowBeforeAllocating)
{
    struct Case {
        const char* label;
        std::string bytes;
        CArchiveException::Cause cause;
    };
    // The cause tells two failures apart. badCount means the length was read whole but asks for
    // more than is left, and endOfFile means the input ended inside the length. In the odd UTF-16
    // case two units need four bytes and only three remain.
    const Case cases[] = {
        {"string longer than the file", Bytes({10, 'a'}), CArchiveException::badCount},
        {"huge 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}), CArchiveException::badCount},
        {"huge 64-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 0x7F}),
         CArchiveException::badCount},
        {"huge UTF-16 length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}),
         CArchiveException::badCount},
        {"odd UTF-16 bytes", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}), CArchiveException::badCount},
        {"cut length", Bytes({0xFF, 0x01}), CArchiveException::endOfFile},
        {"cut marker", Bytes({0xFF, 0xFE, 0xFF}), CArchiveException::endOfFile},
        {"empty", "", CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes);
        // Written out instead of using EXPECT_THROW because the cause inside the exception has to
        // be compared as well.
        try {
            in.ReadString();
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.label << ": " << e.what();
        }
    }

    std::string countBytes = Bytes({0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40});
    CArchive counts(countBytes);
    // ReadCount succeeds although no data follows. Comparing a count with the bytes that remain is
    // a separate step, which the caller does through CheckCount before allocating.
    std::uint32_t n = counts.ReadCount();
    EXPECT_EQ(n, 0x40000000u);
    // 0x40000000 times 4 is exactly 2 to the power 32, which would wrap to 0 in 32-bit arithmetic
    // and pass.
    EXPECT_THROW(counts.CheckCount(n, 4), CArchiveException);
    EXPECT_THROW(counts.CheckCount(~0ull, 8), CArchiveException);  // no overflow in count * size
    std::string eight(8, 'x');
    CArchive some(eight);
    // Two items of 4 bytes use up all 8, which is still allowed. Three would need 12.
    EXPECT_NO_THROW(some.CheckCount(2, 4));
    EXPECT_THROW(some.CheckCount(3, 4), CArchiveException);

    // The 64-bit form holding 2 to the power 32, one more than a 32-bit count can carry. It has to
    // throw rather than be cut down to 0.
    std::string bigBytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0});
    CArchive big(bigBytes);
    EXPECT_THROW(big.ReadCount(), CArchiveException);
}

TEST(Archive, PrimitivesCountsAndDatesRoundTrip)
{
    CArchive out;
    out.WriteByte(0xAB);
    out.WriteWord(0x1234);
    out.WriteDWord(0xDEADBEEF);
    out.WriteInt(-2);
    out.WriteQWord(0x0102030405060708ull);
    out.WriteDouble(39087.5);
    out.WriteFloat(1.5f);
    out.WriteCount(7);
    // Too large for 16 bits, so this count needs the escape to the 32-bit form, unlike the 7
    // before it.
    out.WriteCount(0x12345);
    COleDateTime invalid(3.0);
    invalid.SetStatus(COleDateTime::invalid);
    out.WriteDate(COleDateTime(39087.25));
    out.WriteDate(invalid);
    // Pins the low-byte-first order of the byte, word and double word. A round trip alone would
    // also pass with the order reversed on both sides.
    EXPECT_EQ(out.GetBuffer().substr(0, 7), Bytes({0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));

    CArchive in(out.GetBuffer());
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_EQ(in.ReadWord(), 0x1234);
    EXPECT_EQ(in.ReadDWord(), 0xDEADBEEFu);
    EXPECT_EQ(in.ReadInt(), -2);
    EXPECT_EQ(in.ReadQWord(), 0x0102030405060708ull);
    EXPECT_EQ(in.ReadDouble(), 39087.5);
    EXPECT_EQ(in.ReadFloat(), 1.5f);
    EXPECT_EQ(in.ReadCount(), 7u);
    EXPECT_EQ(in.ReadCount(), 0x12345u);
    EXPECT_EQ(in.ReadDate(), COleDateTime(39087.25));
    COleDateTime back = in.ReadDate();
    // Only the status is compared, as the number behind an invalid date carries no meaning.
    EXPECT_EQ(back.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_THROW(in.ReadByte(), CArchiveException);
}

TEST(Archive, RejectsBadDatesAndWrongDirection)
{
    // A stored date is a 4-byte status followed by an 8-byte double. All twelve bytes are present
    // here, so it is the unknown status 7 that must be refused.
    std::string badBytes = Bytes({7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CArchive badStatus(badBytes);
    EXPECT_THROW(badStatus.ReadDate(), CArchiveException);
    // A complete, valid status, but only two of the eight bytes of the double.
    std::string cutBytes = Bytes({0, 0, 0, 0, 1, 2});
    CArchive cutDate(cutBytes);
    EXPECT_THROW(cutDate.ReadDate(), CArchiveException);

    CArchive storing;
    EXPECT_THROW(storing.ReadByte(), CArchiveException);
    CArchive loading(std::string_view("x"));
    EXPECT_THROW(loading.WriteByte(1), CArchiveException);
    std::string buffer(4, '\0');
    // A read that asks for too much must consume nothing. The position stays 0, the oversized Skip
    // leaves it there as well, and the single byte can still be read at the end.
    EXPECT_THROW(loading.Read(buffer.data(), 4), CArchiveException);
    EXPECT_EQ(loading.Position(), 0u);
    EXPECT_THROW(loading.Skip(2), CArchiveException);
    EXPECT_EQ(loading.ReadBytes(1), "x");
}

}  // namespace
