/*
 * Builds Palm OS bitmap resources byte by byte and checks what the decoder, the icon class and the
 * icon database make of them. A TestBitmap describes one bitmap, Serialize() turns it into stored
 * bytes, and Family() joins several into a linked resource; the result goes to Decode() or,
 * wrapped by Tbmp(), to CIconResource. Small encoders produce compressed pixel data, so that a
 * compressed bitmap can be compared with its plain twin. The tests move from pixel values through
 * the choice of a bitmap, compression and transparency to damaged input, and end with whole
 * resource files on disk.
 */
#include "PalmBitmap.h"

#include "File.h"
#include "PalmTestData.h"
#include "PrcFile.h"
#include "support/IconResourceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Bits of the flags word at offset 6 of the header. Serialize() does not derive them from the
// other fields, so a test that fills colorTable or directBlock, or stores compressed data, has to
// set the matching bit itself.
constexpr std::uint16_t compressedFlag = 0x8000;
constexpr std::uint16_t colorTableFlag = 0x4000;
constexpr std::uint16_t transparencyFlag = 0x2000;
constexpr std::uint16_t directColorFlag = 0x0400;

// Decoded pixels are 0xAARRGGBB with alpha FF.
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t black = 0xFF000000u;

// One bitmap as the handheld stores it.
struct TestBitmap {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int pixelSize = 1;
    int version = 2;
    std::uint16_t flags = 0;
    // Written only below version 3; version 3 stores transparentValue instead, along with density
    // and headerSize, which the older header has no room for.
    std::uint8_t transparentIndex = 0;
    std::uint8_t compression = 0;
    std::uint16_t density = 72;
    std::uint32_t transparentValue = 0;
    // Only the value written into the header. Serialize() emits 24 bytes for version 3 whatever it
    // says, so a test can make the two disagree.
    std::uint8_t headerSize = 24;
    // The raw next field: units of 4 bytes below version 3, bytes in version 3. Family() fills it.
    std::int64_t next = 0;
    // Set to false to keep a next value chosen by hand, which Family() would otherwise replace
    // when another bitmap follows.
    bool autoLink = true;
    Bytes colorTable;   // count and entries, written as they are
    Bytes directBlock;  // version 2 direct colour
    Bytes data;         // the pixel data as stored
};

// Lays out one bitmap: a header of 16 bytes, or 24 from version 3 on, then colour table, direct
// colour block and pixel data. Nothing is checked and wide values are cut to their field, which is
// what lets the tests write contradictory headers. Multi-byte fields are big-endian.
Bytes Serialize(const TestBitmap& b)
{
    Bytes out(b.version >= 3 ? 24 : 16, 0);
    StoreBigEndian16(&out[0], static_cast<std::uint16_t>(b.width));
    StoreBigEndian16(&out[2], static_cast<std::uint16_t>(b.height));
    StoreBigEndian16(&out[4], static_cast<std::uint16_t>(b.rowBytes));
    StoreBigEndian16(&out[6], b.flags);
    out[8] = static_cast<std::uint8_t>(b.pixelSize);
    out[9] = static_cast<std::uint8_t>(b.version);
    if (b.version >= 3) {
        out[10] = b.headerSize;
        out[13] = b.compression;
        StoreBigEndian16(&out[14], b.density);
        StoreBigEndian32(&out[16], b.transparentValue);
        StoreBigEndian32(&out[20], static_cast<std::uint32_t>(b.next));
    } else {
        // A negative link wraps into 16 bits: -4 is stored as 0xFFFC. In version 3 these two bytes
        // hold the header size and a zero, and the link moves to offset 20.
        StoreBigEndian16(&out[10], static_cast<std::uint16_t>(b.next));
        out[12] = b.transparentIndex;
        out[13] = b.compression;
    }
    out.insert(out.end(), b.colorTable.begin(), b.colorTable.end());
    out.insert(out.end(), b.directBlock.begin(), b.directBlock.end());
    out.insert(out.end(), b.data.begin(), b.data.end());
    return out;
}

// Only the two dimensions count. A bitmap with zero height but some width is still an ordinary
// bitmap here.
bool IsSeparator(const TestBitmap& b)
{
    return b.width == 0 && b.height == 0;
}

// Bitmaps back to back, each padded to 4 bytes and linked to the one after it; a separator is not linked,
// so the bitmaps after it form the double-density chain as on the handheld.
Bytes Family(std::vector<TestBitmap> bitmaps)
{
    std::vector<std::size_t> sizes;
    // Sizes can be taken before the links are set because next occupies a fixed field and never
    // changes the length. A 4 x 2 8-bit version 2 bitmap is 16 + 8 = 24 bytes; 25 bytes would
    // become 28.
    for (const TestBitmap& b : bitmaps)
        sizes.push_back((Serialize(b).size() + 3) / 4 * 4);
    // The last bitmap is left out, so its next stays as the caller set it, 0 by default. For the
    // 24-byte bitmap above the link is 24 in version 3 and 24 / 4 = 6 in version 2.
    for (std::size_t i = 0; i + 1 < bitmaps.size(); ++i) {
        TestBitmap& b = bitmaps[i];
        if (b.autoLink && !IsSeparator(b))
            b.next = b.version >= 3 ? std::int64_t(sizes[i]) : std::int64_t(sizes[i] / 4);
    }
    Bytes out;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        Bytes one = Serialize(bitmaps[i]);
        // A separator is exactly one 16-byte header; everything else is padded.
        if (!IsSeparator(bitmaps[i]))
            one.resize(sizes[i], 0);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// A header with no size, no data and a next of 0; the double-density bitmaps start 16 bytes
// further on.
TestBitmap Separator()
{
    TestBitmap b;
    b.pixelSize = 0xFF;
    b.version = 1;
    return b;
}

// Pixel rows from strings: one character per pixel, its value the character's digit (hex), or 'X' for 1.
Bytes PackRows(const std::vector<std::string>& rows, int pixelSize, int rowBytes)
{
    Bytes out;
    for (const std::string& row : rows) {
        Bytes line(std::size_t(rowBytes), 0);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            const unsigned value = c == 'X' ? 1 : c == '.' ? 0 : unsigned(std::stoul(std::string(1, c), nullptr, 16));
            const std::size_t bit = x * std::size_t(pixelSize);
            // With 4 bits per pixel, pixel 1 starts at bit 4 and is shifted by 8 - 4 - 4 = 0 into
            // the low nibble, so "0F18" becomes the bytes 0F 18.
            line[bit / 8] |= static_cast<std::uint8_t>(value << (8 - pixelSize - bit % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Adds no padding, so the rows must already be as long as the rowBytes of the bitmap that uses
// them.
Bytes Rows8(const std::vector<std::vector<std::uint8_t>>& rows)
{
    Bytes out;
    for (const auto& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

Bytes Rows16(const std::vector<std::vector<std::uint16_t>>& rows)
{
    Bytes out;
    for (const auto& row : rows)
        for (std::uint16_t v : row) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
    return out;
}

// Writes the total length, the size field included, into the space reserved at the front. It has
// to come last, once all data is appended: one run after a 2-byte field gives a size of 4.
void PutSize(Bytes& out, std::size_t sizeFieldLength)
{
    if (sizeFieldLength == 4)
        StoreBigEndian32(out.data(), static_cast<std::uint32_t>(out.size()));
    else
        StoreBigEndian16(out.data(), static_cast<std::uint16_t>(out.size()));
}

// Each group of up to 8 bytes becomes a flag byte followed by only the bytes that differ from the
// row above, the highest flag bit standing for the first column. The length of raw must be a
// multiple of rowBytes. With 10-byte rows the groups are 8 and 2 bytes, and each row starts a new
// group.
Bytes EncodeScanLine(const Bytes& raw, std::size_t rowBytes, std::size_t sizeFieldLength)
{
    Bytes out(sizeFieldLength, 0);
    for (std::size_t row = 0; row * rowBytes < raw.size(); ++row) {
        for (std::size_t column = 0; column < rowBytes; column += 8) {
            std::uint8_t flags = 0;
            Bytes literal;
            for (std::size_t i = 0; i < 8 && column + i < rowBytes; ++i) {
                const std::uint8_t byte = raw[row * rowBytes + column + i];
                // The first row is compared with zeros, so zero bytes there cost nothing but their
                // flag bit.
                const std::uint8_t above = row ? raw[(row - 1) * rowBytes + column + i] : 0;
                if (byte != above) {
                    flags |= static_cast<std::uint8_t>(0x80 >> i);
                    literal.push_back(byte);
                }
            }
            out.push_back(flags);
            out.insert(out.end(), literal.begin(), literal.end());
        }
    }
    PutSize(out, sizeFieldLength);
    return out;
}

// Writes pairs of count and value. Runs ignore row ends, and one longer than 255 is split because
// the count is a single byte. The bytes 0, 5, 5, 5, 5, 5, 200 become 1 0, 5 5, 1 200.
Bytes EncodeRunLength(const Bytes& raw, std::size_t sizeFieldLength)
{
    Bytes out(sizeFieldLength, 0);
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t run = 1;
        while (i + run < raw.size() && run < 255 && raw[i + run] == raw[i])
            ++run;
        out.push_back(static_cast<std::uint8_t>(run));
        out.push_back(raw[i]);
        i += run;
    }
    PutSize(out, sizeFieldLength);
    return out;
}

// Works on whole units of one or two bytes, so that 16-bit pixels repeat as pixels. A control byte
// below zero announces a repeat of one unit, any other a stretch of literal units. The size field
// has 4 bytes in each case, the version 3 form.
Bytes EncodePackBits(const Bytes& raw, std::size_t unit)
{
    Bytes out(4, 0);
    const std::size_t units = raw.size() / unit;
    auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(raw.begin() + std::ptrdiff_t(a * unit), raw.begin() + std::ptrdiff_t((a + 1) * unit),
                          raw.begin() + std::ptrdiff_t(b * unit));
    };
    for (std::size_t i = 0; i < units;) {
        std::size_t run = 1;
        while (i + run < units && run < 129 && same(i, i + run))
            ++run;
        if (run >= 2) {
            // A run of n is stored as 1 - n in a signed byte: 2 gives 0xFF, 3 gives 0xFE, and the
            // limit of 129 gives -128, or 0x80.
            out.push_back(static_cast<std::uint8_t>(1 - int(run)));
            out.insert(out.end(), raw.begin() + std::ptrdiff_t(i * unit), raw.begin() + std::ptrdiff_t((i + 1) * unit));
            i += run;
            continue;
        }
        std::size_t literal = 1;
        // The literal stretch ends just before two equal units, so that the next pass can store
        // them as a run. For the 16-bit units A A A B C A D D D D the output is a repeat of 3, a
        // literal of 3 (control byte 2) and a repeat of 4. The limit of 128 keeps the control byte
        // at 127 or less.
        while (i + literal < units && literal < 128 && !(i + literal + 1 < units && same(i + literal, i + literal + 1)))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(i * unit),
                   raw.begin() + std::ptrdiff_t((i + literal) * unit));
        i += literal;
    }
    PutSize(out, 4);
    return out;
}

struct Decoded {
    bool ok = false;
    CPalmImage image;
    std::optional<std::uint32_t> transparent;
};

// Starts from an empty image and no transparent colour, so whatever a failed decode leaves behind
// can be checked as well.
Decoded Decode(const Bytes& bytes)
{
    Decoded d;
    d.ok = CPrcBmpResource(bytes.data(), bytes.size()).Decode(d.image, d.transparent);
    return d;
}

// CIconResource and the icon database take bitmaps in this wrapped form; the id becomes the icon
// number.
CPrcResource Tbmp(std::uint16_t id, const Bytes& bytes)
{
    return CPrcResource(MakeFourCC("Tbmp"), id, bytes.data(), bytes.size());
}

// A 4 x 2 8-bit bitmap with the given pixels (two rows of four).
TestBitmap Bitmap8(std::vector<std::uint8_t> top, std::vector<std::uint8_t> bottom, int version = 2)
{
    TestBitmap b;
    b.width = 4;
    b.height = 2;
    b.rowBytes = 4;
    b.pixelSize = 8;
    b.version = version;
    b.data = Rows8({top, bottom});
    return b;
}

// The diagonal reaches column 8, the first bit of the second byte, and the full last row makes a
// flipped or shifted image show.
const std::vector<std::string> diagonal9 = {
    "X........", ".X.......", "..X......", "...X.....", "....X....",
    ".....X...", "......X..", ".......X.", "XXXXXXXXX",
};

// A black diagonal on white. Tests that raise the version afterwards leave pixelSize at 0 and
// still expect one bit per pixel.
TestBitmap OneBit(int size)
{
    TestBitmap b;
    b.width = size;
    b.height = size;
    // Rows are rounded up to 16 bits: 4, 9 and 11 pixels each give 2 bytes.
    b.rowBytes = (size + 15) / 16 * 2;
    b.pixelSize = 0;  // version 0 writes 0 for one bit per pixel
    b.version = 0;
    std::vector<std::string> rows;
    for (int y = 0; y < size; ++y) {
        std::string row(std::size_t(size), '.');
        row[std::size_t(y)] = 'X';
        rows.push_back(row);
    }
    b.data = PackRows(rows, 1, b.rowBytes);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Pixels

TEST(PalmBitmap, NineByNineOneBitIconIsDoubled)
{
    TestBitmap b;
    b.width = 9;
    b.height = 9;
    b.rowBytes = 2;
    b.pixelSize = 0;
    b.version = 0;
    b.data = PackRows(diagonal9, 1, 2);
    const CIconResource icon(Tbmp(1, Serialize(b)));
    ASSERT_TRUE(icon.HasPixels());
    EXPECT_EQ(icon.GetWidth(), 18);
    EXPECT_EQ(icon.GetHeight(), 18);
    EXPECT_FALSE(icon.HasTransparentColor());
    const CPalmImage& image = icon.GetImage();
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) {
            // Every source pixel has to cover a 2 x 2 block, so both coordinates are halved to
            // find it.
            const bool set = diagonal9[std::size_t(y / 2)][std::size_t(x / 2)] == 'X';
            ASSERT_EQ(image.Pixel(x, y), set ? black : white) << x << "," << y;
        }

    // An 11 x 11 bitmap keeps its size, which bounds the doubling from above.
    const CIconResource wide(Tbmp(2, Serialize(OneBit(11))));
    EXPECT_EQ(wide.GetWidth(), 11);
    EXPECT_EQ(wide.GetHeight(), 11);
    EXPECT_EQ(wide.GetImage().Pixel(3, 3), black);
    EXPECT_EQ(wide.GetImage().Pixel(4, 3), white);
}

TEST(PalmBitmap, PixelValuesOfEachDepth)
{
    // 4 bits: nibble n is the grey 255 - 16n.
    TestBitmap grey;
    grey.width = 4;
    grey.height = 1;
    grey.rowBytes = 2;
    grey.pixelSize = 4;
    grey.data = PackRows({"0F18"}, 4, 2);
    Decoded d = Decode(Serialize(grey));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), white);
    // Nibble F gives 255 - 240 = 15, so the darkest 4-bit grey is 0F0F0F and not black. Nibble 1
    // gives 239 (EF) and nibble 8 gives 127 (7F).
    EXPECT_EQ(d.image.Pixel(1, 0), 0xFF0F0F0Fu);
    EXPECT_EQ(d.image.Pixel(2, 0), 0xFFEFEFEFu);
    EXPECT_EQ(d.image.Pixel(3, 0), 0xFF7F7F7Fu);

    // 16 bits: big-endian 5-6-5 widened by shifting.
    TestBitmap direct;
    direct.width = 4;
    direct.height = 1;
    direct.rowBytes = 8;
    direct.pixelSize = 16;
    direct.version = 3;
    direct.flags = directColorFlag;
    direct.data = Rows16({{0xF800, 0x07E0, 0x001F, 0xFFFF}});
    d = Decode(Serialize(direct));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFFF80000u);
    EXPECT_EQ(d.image.Pixel(1, 0), 0xFF00FC00u);
    EXPECT_EQ(d.image.Pixel(2, 0), 0xFF0000F8u);
    // Shifting leaves the low bits at 0: 31 << 3 is F8 and 63 << 2 is FC, so a full 16-bit pixel
    // ends slightly below white.
    EXPECT_EQ(d.image.Pixel(3, 0), 0xFFF8FCF8u);

    // 8 bits: the system palette.
    d = Decode(Serialize(Bitmap8({0, 5, 108, 214}, {215, 225, 229, 255})));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d.image.Pixel(1, 0), 0xFFFF00FFu);
    EXPECT_EQ(d.image.Pixel(2, 0), 0xFFFFFF66u);
    EXPECT_EQ(d.image.Pixel(3, 0), 0xFF003300u);
    EXPECT_EQ(d.image.Pixel(0, 1), 0xFF111111u);
    EXPECT_EQ(d.image.Pixel(1, 1), 0xFFC0C0C0u);
    EXPECT_EQ(d.image.Pixel(2, 1), 0xFF008080u);
    EXPECT_EQ(d.image.Pixel(3, 1), black);

    // 2 bits, and any depth not decoded, give a uniform grey of 170.
    for (int depth : {2, 32}) {
        TestBitmap other;
        other.width = 3;
        other.height = 2;
        // Three pixels of 2 bits need 6 bits, rounded up to a 2-byte row; at 32 bits they need 3 x
        // 4 = 12 bytes. The fill value must not affect the result.
        other.rowBytes = depth == 2 ? 2 : 12;
        other.pixelSize = depth;
        other.data = Bytes(std::size_t(other.rowBytes * 2), 0x5A);
        d = Decode(Serialize(other));
        ASSERT_TRUE(d.ok) << depth;
        for (std::uint32_t pixel : d.image.pixels)
            EXPECT_EQ(pixel, 0xFFAAAAAAu) << depth;
    }
}

TEST(PalmBitmap, SystemPaletteLandmarks)
{
    struct Case {
        int index;
        std::uint32_t color;
    };
    // The first entries fit a colour cube with green changing fastest: green steps by 1, blue by
    // 6, red by 18, each channel falling in steps of 33 hex. Blue takes only FF, CC and 99 below
    // 108 and the darker three from there on. So 107 = 5 x 18 + 2 x 6 + 5 is red 00, green 00,
    // blue 99. At 215 the cube gives way to greys.
    const Case cases[] = {
        {0, 0xFFFFFF}, {1, 0xFFCCFF}, {5, 0xFF00FF}, {6, 0xFFFFCC}, {18, 0xCCFFFF}, {107, 0x000099},
        {108, 0xFFFF66}, {213, 0x006600}, {214, 0x003300}, {215, 0x111111}, {224, 0xEEEEEE}, {225, 0xC0C0C0},
        {226, 0x800000}, {227, 0x800080}, {228, 0x008000}, {229, 0x008080}, {230, 0x000000}, {255, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PalmSystemColor(std::uint8_t(c.index)), 0xFF000000u | c.color) << c.index;
}

// ---------------------------------------------------------------------------------------------------
// Choosing a bitmap of the family

TEST(PalmBitmapFamily, WithoutSeparatorTheLastSingleDensityBitmapIsDecoded)
{
    TestBitmap one = OneBit(4);
    one.version = 1;
    TestBitmap four;
    four.width = 4;
    four.height = 4;
    four.rowBytes = 2;
    four.pixelSize = 4;
    four.version = 1;
    four.data = PackRows({"FFFF", "FFFF", "FFFF", "FFFF"}, 4, 2);
    // The three bitmaps differ in what they would show: this one is magenta and two rows high, the
    // others are four rows high, so the checks below tell which was taken.
    TestBitmap eight = Bitmap8({5, 5, 5, 5}, {5, 5, 5, 5});
    eight.height = 2;
    const Bytes family = Family({one, four, eight});

    const CPrcBmpResource resource(family.data(), family.size());
    EXPECT_EQ(resource.Chain().size(), 3u);
    EXPECT_FALSE(resource.FindSeparator());
    // With neither a separator nor a double-density first bitmap there is no double-density
    // choice, and the last one in the chain is used.
    EXPECT_FALSE(resource.SelectDoubleDensity());
    const Decoded d = Decode(family);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.height, 2);
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFFFF00FFu);
}

TEST(PalmBitmapFamily, SeparatorLeadsToTheDoubleDensityBitmap)
{
    TestBitmap low = Bitmap8({0, 0, 0, 0}, {0, 0, 0, 0});
    TestBitmap high;
    high.width = 8;
    high.height = 4;
    high.rowBytes = 8;
    high.pixelSize = 8;
    high.version = 3;
    high.density = 144;
    // Index 226 is dark red while the low bitmap is all white, so a wrong choice shows in the
    // colour as well as in the size.
    high.data = Bytes(32, 226);
    const Bytes family = Family({low, Separator(), high});

    const CPrcBmpResource resource(family.data(), family.size());
    // The low bitmap takes 16 + 8 = 24 bytes, which puts the separator at offset 24 and the bitmap
    // after its 16 bytes at 40. The last single-density bitmap is the one at offset 0.
    EXPECT_EQ(resource.FindSeparator(), std::optional<std::size_t>(24));
    EXPECT_EQ(resource.LastSingleDensityBitmap(), std::optional<std::size_t>(0));
    EXPECT_EQ(resource.SelectDoubleDensity(), std::optional<std::size_t>(40));
    const Decoded d = Decode(family);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.width, 8);
    EXPECT_EQ(d.image.height, 4);
    EXPECT_EQ(d.image.Pixel(7, 3), 0xFF800000u);
}

TEST(PalmBitmapFamily, ShallowBitmapAfterTheSeparatorGivesWayToTheDeepest)
{
    TestBitmap low = Bitmap8({0, 0, 0, 0}, {0, 0, 0, 0});
    // The fill byte marks each bitmap of the family, so the decoded pixel tells which was picked.
    // Rows are 4 bytes, or 8 for four pixels of 16 bits.
    auto highBitmap = [](int depth, std::uint8_t fill) {
        TestBitmap b;
        b.width = 4;
        b.height = 2;
        b.pixelSize = depth;
        b.rowBytes = depth == 16 ? 8 : 4;
        b.version = 3;
        b.density = 144;
        if (depth == 16)
            b.flags = directColorFlag;
        b.data = Bytes(std::size_t(b.rowBytes * 2), fill);
        return b;
    };
    // A 2-bit candidate, then 8-bit, 16-bit and another 16-bit: the first 16-bit one wins.
    const Bytes deepest =
        Family({low, Separator(), highBitmap(2, 0), highBitmap(8, 1), highBitmap(16, 0xF8), highBitmap(16, 0x07)});
    Decoded d = Decode(deepest);
    ASSERT_TRUE(d.ok);
    // F8F8 splits into red 31, green 7 and blue 24, widened to F8, 1C and C0. The second 16-bit
    // bitmap, filled with 07, would give 00E038.
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFFF81CC0u);  // the pixel 0xF8F8

    // Nothing deeper than 3 bits: the candidate itself.
    d = Decode(Family({low, Separator(), highBitmap(2, 0), highBitmap(1, 0)}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFFAAAAAAu);
}

TEST(PalmBitmapFamily, FirstBitmapOfDoubleDensityWithoutSeparator)
{
    TestBitmap first = Bitmap8({229, 229, 229, 229}, {229, 229, 229, 229}, 3);
    first.density = 144;
    // Its pixel (0, 0) lies on the black diagonal, so black means the chain was followed to its
    // end and teal means the first bitmap was taken.
    TestBitmap second = OneBit(4);
    second.version = 1;
    Decoded d = Decode(Family({first, second}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), 0xFF008080u);

    // At single density the last bitmap of the chain is taken instead.
    first.density = 72;
    d = Decode(Family({first, second}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.Pixel(0, 0), black);
}

TEST(PalmBitmapFamily, ChainsCannotLoop)
{
    // A version 3 link of 0, a version 2 link pointing backwards and a pair pointing at each other all end
    // the chain where it stands.
    TestBitmap self = Bitmap8({1, 1, 1, 1}, {1, 1, 1, 1}, 3);
    self.next = 0;
    Bytes bytes = Serialize(self);
    EXPECT_EQ(CPrcBmpResource(bytes.data(), bytes.size()).Chain().size(), 1u);

    TestBitmap backwards = Bitmap8({2, 2, 2, 2}, {2, 2, 2, 2});
    // Stored as 0xFFFC. A backward link merely ends the chain and the bitmap still decodes, unlike
    // a forward link past the end, which the damaged cases expect to give no image.
    backwards.next = -4;
    bytes = Serialize(backwards);
    EXPECT_EQ(CPrcBmpResource(bytes.data(), bytes.size()).Chain().size(), 1u);
    EXPECT_TRUE(Decode(bytes).ok);

    TestBitmap a = Bitmap8({3, 3, 3, 3}, {3, 3, 3, 3});
    TestBitmap b = Bitmap8({4, 4, 4, 4}, {4, 4, 4, 4});
    b.autoLink = false;
    // The first bitmap has 24 bytes, so the link is -((24 + 3) / 4) = -6 units, exactly 24 bytes
    // back from the second one.
    b.next = -(std::int64_t(Serialize(a).size() + 3) / 4);  // back to the first
    bytes = Family({a, b});
    const CPrcBmpResource pair(bytes.data(), bytes.size());
    EXPECT_EQ(pair.Chain().size(), 2u);
    const Decoded d = Decode(bytes);
    ASSERT_TRUE(d.ok);
    // Each bitmap is counted once and the second, as the last of the chain, supplies the pixels.
    EXPECT_EQ(d.image.Pixel(0, 0), PalmSystemColor(4));
}

// ---------------------------------------------------------------------------------------------------
// Compression

TEST(PalmBitmapCompression, EveryFormDecodesToTheUncompressedImage)
{
    // The rows mix single values, short runs and a full row of sevens. The middle row differs from
    // the top one only at columns 3 and 9, so scan line data needs one literal in each of its two
    // groups there: flags 10 with 9, then flags 40 with 18.
    const std::vector<std::uint8_t> top = {0, 5, 5, 5, 5, 5, 200, 17, 17, 17};
    const std::vector<std::uint8_t> middle = {0, 5, 5, 9, 5, 5, 200, 17, 17, 18};
    const std::vector<std::uint8_t> bottom = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    const Bytes raw8 = Rows8({top, middle, bottom});
    const Bytes raw16 = Rows16({{0xF800, 0xF800, 0xF800, 0x001F, 0x07E0}, {0xF800, 0x1234, 0x1234, 0x1234, 0x1234}});

    auto bitmap = [](int version, int depth, const Bytes& raw) {
        TestBitmap b;
        b.version = version;
        b.pixelSize = depth;
        b.width = depth == 16 ? 5 : 10;
        b.height = depth == 16 ? 2 : 3;
        // Ten 8-bit pixels or five 16-bit ones, so both depths share a row length.
        b.rowBytes = 10;
        if (depth == 16)
            b.flags = directColorFlag;
        b.data = raw;
        return b;
    };
    struct Case {
        const char* what;
        int version;
        int depth;
        std::uint8_t compression;
        Bytes data;
    };
    // The size field has 2 bytes in versions 1 and 2 and 4 bytes in version 3, so encoder and
    // version must be changed together. Run length counts bytes even for 16-bit pixels, while pack
    // bits is given units of 2.
    const Case cases[] = {
        {"version 1 scan line", 1, 8, 0, EncodeScanLine(raw8, 10, 2)},
        {"version 2 scan line", 2, 8, 0, EncodeScanLine(raw8, 10, 2)},
        {"version 2 run length", 2, 8, 1, EncodeRunLength(raw8, 2)},
        {"version 3 scan line", 3, 8, 0, EncodeScanLine(raw8, 10, 4)},
        {"version 3 run length", 3, 8, 1, EncodeRunLength(raw8, 4)},
        {"version 3 pack bits", 3, 8, 2, EncodePackBits(raw8, 1)},
        {"version 3 pack bits, 16 bits", 3, 16, 2, EncodePackBits(raw16, 2)},
        {"version 3 run length, 16 bits", 3, 16, 1, EncodeRunLength(raw16, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& raw = c.depth == 16 ? raw16 : raw8;
        // The uncompressed twin goes through the same colour conversion, so a difference between
        // the two images can only come from decompression.
        const Decoded plain = Decode(Serialize(bitmap(c.version, c.depth, raw)));
        ASSERT_TRUE(plain.ok);
        TestBitmap compressed = bitmap(c.version, c.depth, c.data);
        compressed.flags |= compressedFlag;
        compressed.compression = c.compression;
        const Decoded d = Decode(Serialize(compressed));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image.pixels, plain.image.pixels);
    }
}

TEST(PalmBitmapCompression, ScanLineTakesTheRowAboveAndZeroForTheFirstRow)
{
    // Size field, then row 0: flags 0x40 (second byte given); row 1: flags 0x80 (first byte given).
    const Bytes input = {0, 0, 0x40, 0xAA, 0x80, 0x11};
    // Prefilled with EE so that a zero has to be written to pass. In row 1 the first byte is given
    // as 11 and the other two, AA and 00, are copied from row 0.
    std::vector<std::uint8_t> output(6, 0xEE);
    ASSERT_TRUE(DecodeScanLine(input, 2, 3, output));
    EXPECT_EQ(output, (std::vector<std::uint8_t>{0x00, 0xAA, 0x00, 0x11, 0xAA, 0x00}));

    // Data running out before the last row.
    std::vector<std::uint8_t> more(9);
    // Nine bytes ask for a third row that the input does not contain. The next call has one byte
    // where the size field alone needs two.
    EXPECT_FALSE(DecodeScanLine(input, 2, 3, more));
    EXPECT_FALSE(DecodeScanLine(Bytes{0}, 2, 3, output));
}

TEST(PalmBitmapCompression, DecompressorsStopAtTheEndOfTheOutputAndOfTheInput)
{
    // Five bytes can be counted by hand: runs of 2 and 2 leave the fifth one unwritten. In the
    // last run length case the pair 3 8 would fill the output exactly, but the size of 4 ends the
    // data before it.
    std::vector<std::uint8_t> out(5);
    // Run length: a run longer than the image is cut at its end.
    EXPECT_TRUE(DecodeRunLength(Bytes{0, 4, 200, 9}, 2, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(5, 9));
    // Runs that end before the image is full, a size beyond the data, a size below its own field.
    EXPECT_FALSE(DecodeRunLength(Bytes{0, 6, 2, 9, 2, 8}, 2, out));
    EXPECT_FALSE(DecodeRunLength(Bytes{0, 9, 200, 9}, 2, out));
    EXPECT_FALSE(DecodeRunLength(Bytes{0, 1, 200, 9}, 2, out));
    EXPECT_FALSE(DecodeRunLength(Bytes{0}, 2, out));
    // The size field bounds the data even when more bytes follow.
    EXPECT_FALSE(DecodeRunLength(Bytes{0, 4, 2, 9, 3, 8}, 2, out));

    // Pack bits: -128 repeats 129 times; a literal run longer than the image is cut.
    std::vector<std::uint8_t> big(129);
    EXPECT_TRUE(DecodePackBits(Bytes{0, 0, 0, 6, 0x80, 0x33}, 4, 8, big));
    EXPECT_EQ(big, std::vector<std::uint8_t>(129, 0x33));
    // Control byte 6 announces seven literal bytes, all present; the two that do not fit are
    // dropped without an error.
    EXPECT_TRUE(DecodePackBits(Bytes{0, 0, 0, 12, 6, 1, 2, 3, 4, 5, 6, 7}, 4, 8, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    // 16-bit units: a repeat of 2 units writes 4 bytes, the fifth byte is cut.
    EXPECT_TRUE(DecodePackBits(Bytes{0, 0, 0, 7, 0xFD, 0xAB, 0xCD}, 4, 16, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAB, 0xCD, 0xAB, 0xCD, 0xAB}));
    // A literal run whose bytes are missing, a repeat without its unit, a size beyond the data.
    EXPECT_FALSE(DecodePackBits(Bytes{0, 0, 0, 7, 4, 1, 2}, 4, 8, out));
    // The size of 5 is correct here, so the failure comes from the repeat having no unit behind
    // it.
    EXPECT_FALSE(DecodePackBits(Bytes{0, 0, 0, 5, 0xFE}, 4, 8, out));
    // The size field says 256 while the input has 6 bytes.
    EXPECT_FALSE(DecodePackBits(Bytes{0, 0, 1, 0, 0xFE, 1}, 4, 8, out));
}

// ---------------------------------------------------------------------------------------------------
// Transparency

TEST(PalmBitmapTransparency, TransparentColourOfEachForm)
{
    struct Case {
        const char* what;
        TestBitmap bitmap;
        // Given as RRGGBB without alpha, whereas pixels carry FF on top. No value means that the
        // bitmap has no transparent colour.
        std::optional<std::uint32_t> transparent;
    };
    std::vector<Case> cases;
    {
        TestBitmap b = Bitmap8({0, 5, 0, 5}, {5, 0, 5, 0});
        b.flags = transparencyFlag;
        b.transparentIndex = 0;
        cases.push_back({"version 2, index 0", b, 0xFFFFFF});
        // The index stays 0, a valid entry, so the missing flag alone must switch transparency
        // off.
        b.flags = 0;
        cases.push_back({"version 2, not flagged", b, std::nullopt});
    }
    {
        // An index is a pixel value of the bitmap's own depth: 1 is black in a 1-bit bitmap.
        TestBitmap b = OneBit(4);
        b.version = 2;
        b.flags = transparencyFlag;
        b.transparentIndex = 1;
        cases.push_back({"version 2, 1 bit, index 1", b, 0x000000});
        b.transparentIndex = 2;
        cases.push_back({"version 2, 1 bit, index out of range", b, std::nullopt});
    }
    {
        TestBitmap b;
        b.width = 2;
        b.height = 1;
        b.rowBytes = 4;
        b.pixelSize = 16;
        b.flags = transparencyFlag | directColorFlag;
        // Red, green and blue bits, then index, red, green, blue of the transparent colour.
        b.directBlock = {5, 6, 5, 0, 0, 0xFF, 0x00, 0xFF};
        b.data = Rows16({{0xF81F, 0x0000}});
        cases.push_back({"version 2 direct colour", b, 0xF800F8});
    }
    {
        TestBitmap b;
        b.width = 2;
        b.height = 1;
        b.rowBytes = 4;
        b.pixelSize = 16;
        b.version = 3;
        b.flags = transparencyFlag | directColorFlag;
        // Version 3 keeps the colour in the form of a raw pixel, here 5-6-5, and needs no direct
        // colour block.
        b.transparentValue = 0xF81F;
        b.data = Rows16({{0xF81F, 0x0000}});
        cases.push_back({"version 3 direct colour", b, 0xF800F8});
        TestBitmap indexed = Bitmap8({5, 0, 0, 0}, {0, 0, 0, 5}, 3);
        indexed.flags = transparencyFlag;
        indexed.transparentValue = 5;
        cases.push_back({"version 3 index", indexed, 0xFF00FF});
        // Beyond the 256 entries an 8-bit pixel can address. The bitmap still decodes, just
        // without a transparent colour.
        indexed.transparentValue = 300;
        cases.push_back({"version 3 index beyond the palette", indexed, std::nullopt});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(Serialize(c.bitmap));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.transparent, c.transparent);
        if (c.transparent) {
            // The transparent colour occurs in the image, so the background shows through.
            const CIconResource icon(Tbmp(1, Serialize(c.bitmap)));
            // The background has red in its low byte while pixels have red above green and blue,
            // so 030201 has to come out as FF010203.
            const std::vector<std::uint32_t> bits = icon.GetBits(0x030201, true);  // RGB(1, 2, 3)
            ASSERT_EQ(bits.size(), icon.GetImage().pixels.size());
            std::size_t replaced = 0;
            for (std::size_t i = 0; i < bits.size(); ++i) {
                if ((icon.GetImage().pixels[i] & 0xFFFFFF) == *c.transparent) {
                    EXPECT_EQ(bits[i], 0xFF010203u);
                    ++replaced;
                } else {
                    EXPECT_EQ(bits[i], icon.GetImage().pixels[i]);
                }
            }
            // Guards the loop itself: without a single replaced pixel it would pass having tested
            // nothing.
            EXPECT_GT(replaced, 0u);
        }
    }
}

TEST(PalmBitmapTransparency, GetBitsBottomUpReversesTheRows)
{
    TestBitmap b = Bitmap8({0, 5, 0, 5}, {226, 226, 226, 226});
    const CIconResource icon(Tbmp(1, Serialize(b)));
    ASSERT_EQ(icon.GetWidth(), 8);  // 4 wide, so doubled
    const auto topDown = icon.GetBits(0, true);
    const auto bottomUp = icon.GetBits(0, false);
    EXPECT_EQ(topDown, icon.GetImage().pixels);
    // Bottom-up output starts with the left end of the bottom row, dark red, and ends with the
    // right end of the top row, index 5, magenta.
    EXPECT_EQ(bottomUp[0], 0xFF800000u);
    EXPECT_EQ(bottomUp[bottomUp.size() - 1], 0xFFFF00FFu);
    EXPECT_TRUE(CIconResource().GetBits(0, true).empty());
}

// ---------------------------------------------------------------------------------------------------
// Hostile resources

TEST(PalmBitmapHostile, DamagedBitmapsGiveNoImage)
{
    // Most cases start from a bitmap that would decode and change one thing, so that the named
    // damage is what gets it refused.
    std::vector<std::pair<const char*, Bytes>> cases;
    const TestBitmap base = Bitmap8({1, 2, 3, 4}, {5, 6, 7, 8});
    Bytes cut = Serialize(base);
    cut.resize(15);
    cases.push_back({"shorter than a header", cut});
    {
        TestBitmap b = OneBit(4);
        b.width = 101;
        // 14 bytes hold 112 pixels and the data covers all four rows, so only the width of 101 can
        // be the reason. The height case below is made consistent in the same way.
        b.rowBytes = 14;
        b.data = Bytes(14 * 4, 0);
        cases.push_back({"first bitmap too wide", Serialize(b)});
        b.width = 4;
        b.height = 101;
        b.rowBytes = 2;
        b.data = Bytes(2 * 101, 0);
        cases.push_back({"first bitmap too high", Serialize(b)});
    }
    {
        TestBitmap b = base;
        // 1000 units are 4000 bytes forward, far past a 24-byte resource.
        b.next = 1000;
        cases.push_back({"next bitmap outside the resource", Serialize(b)});
        TestBitmap v3 = Bitmap8({1, 2, 3, 4}, {5, 6, 7, 8}, 3);
        // Close enough to the top of 32 bits that adding 16 or more would wrap to a small offset,
        // so the bounds check must not be done with a 32-bit sum.
        v3.next = 0xFFFFFFF0u;
        cases.push_back({"version 3 link far outside", Serialize(v3)});
    }
    {
        TestBitmap b = base;
        b.flags = colorTableFlag;
        // The count field says 65535 entries, but only the pixel data follows.
        b.colorTable = {0xFF, 0xFF};
        cases.push_back({"colour table larger than the resource", Serialize(b)});
    }
    {
        TestBitmap b = Bitmap8({1, 2, 3, 4}, {5, 6, 7, 8}, 3);
        b.headerSize = 255;
        cases.push_back({"header size past the end", Serialize(b)});
        Bytes shortV3 = Serialize(b);
        // Long enough for the 16-byte header of older versions but not for the 24 bytes that its
        // version field calls for.
        shortV3.resize(20);
        cases.push_back({"version 3 header cut short", shortV3});
    }
    {
        TestBitmap b = base;
        b.rowBytes = 3;
        cases.push_back({"rows shorter than the width", Serialize(b)});
        b = base;
        // The 4 x 2 image needs 8 bytes and gets 7.
        b.data.pop_back();
        cases.push_back({"pixel data cut short", Serialize(b)});
        b = base;
        b.version = 4;
        cases.push_back({"unknown version", Serialize(b)});
    }
    {
        TestBitmap b = base;
        b.flags = compressedFlag;
        b.compression = 0;
        b.data = EncodeScanLine(base.data, 4, 2);
        b.data.pop_back();
        cases.push_back({"scan line data cut short", Serialize(b)});
        b.compression = 1;
        b.data = EncodeRunLength(base.data, 2);
        // The pairs themselves stay intact; only the size is overwritten, with 32767.
        StoreBigEndian16(b.data.data(), 0x7FFF);
        cases.push_back({"run length size beyond the resource", Serialize(b)});
        // The size of 4 is right, but its one run fills 3 of the 8 pixels.
        b.data = {0, 4, 3, 1};
        cases.push_back({"run length short of the image", Serialize(b)});
        b.compression = 2;
        b.data = EncodeRunLength(base.data, 2);
        cases.push_back({"pack bits in version 2", Serialize(b)});
        TestBitmap v3 = Bitmap8({1, 2, 3, 4}, {5, 6, 7, 8}, 3);
        v3.flags = compressedFlag;
        v3.compression = 3;
        v3.data = EncodeRunLength(base.data, 4);
        cases.push_back({"unknown compression", Serialize(v3)});
    }
    {
        // The pixels alone would take 65535 x 65535 = 4,294,836,225 bytes, described by 6 bytes of
        // data. The bitmap sits behind a separator because the size limit on the first bitmap
        // would otherwise catch it.
        TestBitmap huge;
        huge.width = 0xFFFF;
        huge.height = 0xFFFF;
        huge.rowBytes = 0xFFFF;
        huge.pixelSize = 8;
        huge.version = 3;
        huge.density = 144;
        huge.flags = compressedFlag;
        huge.compression = 1;
        huge.data = {0, 0, 0, 6, 0xFF, 1};
        cases.push_back({"huge double-density bitmap", Family({base, Separator(), huge})});
    }
    {
        TestBitmap b;
        b.width = 2;
        b.height = 1;
        b.rowBytes = 4;
        b.pixelSize = 16;
        b.flags = directColorFlag;
        // Three of the eight bytes of the block, with no pixel data after them, so reading the
        // rest would run off the resource.
        b.directBlock = {5, 6, 5};
        cases.push_back({"direct colour block cut short", Serialize(b)});
    }
    {
        TestBitmap b = base;
        b.height = 0;
        cases.push_back({"zero height", Serialize(b)});
        cases.push_back({"only a separator", Serialize(Separator())});
    }
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const Decoded d = Decode(bytes);
        EXPECT_FALSE(d.ok);
        // Failure must leave no partial image and no transparent colour, and the icon class has to
        // agree that there are no pixels.
        EXPECT_TRUE(d.image.IsEmpty());
        EXPECT_FALSE(d.transparent);
        EXPECT_FALSE(CIconResource(Tbmp(1, bytes)).HasPixels());
    }
}

// ---------------------------------------------------------------------------------------------------
// The icon database

namespace {

// Puts the file into one folder under the test temp directory and returns its path. A failed write
// is reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string WriteResourceFile(const std::vector<CPrcResource>& resources, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tarvik-icondb-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    EXPECT_TRUE(WriteIconResourceFile(resources, path));
    return path;
}

}  // namespace

TEST(IconDb, LoadsEveryBitmapOnceInFileOrder)
{
    TestBitmap eight;
    eight.width = 16;
    eight.height = 16;
    eight.rowBytes = 16;
    eight.pixelSize = 8;
    eight.data = Bytes(256, 226);
    TestBitmap broken = eight;
    // 10 of the 256 bytes the header calls for, so this resource is well formed in the file but
    // cannot be decoded.
    broken.data.resize(10);
    // Number 7 has another resource type and number 9 does not decode. Both must be left out
    // without making the load fail.
    const std::vector<CPrcResource> resources = {
        Tbmp(5, Serialize(OneBit(9))),
        CPrcResource(MakeFourCC("tAIB"), 7, "junk", 4),
        Tbmp(3, Serialize(eight)),
        Tbmp(5, Serialize(eight)),  // the same number again: the first stays
        Tbmp(9, Serialize(broken)),
    };
    const std::string path = WriteResourceFile(resources, "icons.prc");

    CIconDb db;
    ASSERT_TRUE(db.LoadPrcFile(path));
    EXPECT_EQ(db.GetPath(), path);
    EXPECT_EQ(db.GetNumbers(), (std::vector<int>{5, 3}));
    ASSERT_EQ(db.GetIcons().size(), 2u);
    ASSERT_NE(db.FindIcon(5), nullptr);
    // The second resource with number 5 is 16 pixels wide, so 18 shows that the first was kept.
    EXPECT_EQ(db.FindIcon(5)->GetWidth(), 18);  // the 9 x 9 one-bit icon, doubled
    EXPECT_EQ(db.FindIcon(3)->GetWidth(), 16);
    EXPECT_EQ(db.FindIcon(3)->GetImage().Pixel(0, 0), 0xFF800000u);
    EXPECT_EQ(db.FindIcon(7), nullptr);
    EXPECT_EQ(db.FindIcon(9), nullptr);

    // A file that cannot be opened empties the database and is not an error.
    EXPECT_TRUE(db.LoadPrcFile(path + ".missing"));
    // The earlier icons must be gone as well; a failed open does not keep the previous content.
    EXPECT_TRUE(db.GetIcons().empty());
    EXPECT_TRUE(db.GetNumbers().empty());
    EXPECT_EQ(db.GetPath(), path + ".missing");
}

TEST(IconDb, DamagedResourceFilesAreErrors)
{
    const std::string path = WriteResourceFile({Tbmp(1, Serialize(OneBit(9)))}, "damaged.prc");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    struct Case {
        const char* what;
        std::string image;
    };
    std::string lyingOffset = bytes;
    // The file header has 78 bytes and is followed by the resource entries: 4 bytes of type, 2 of
    // id, then the offset. This overwrites the offset of the first entry.
    StoreBigEndian32(reinterpret_cast<std::uint8_t*>(lyingOffset.data()) + 78 + 6, 0x7FFFFFFF);
    std::string hugeCount = bytes;
    // The resource count is the last field of the 78-byte header. 65535 entries of 10 bytes each
    // would need 655,350 bytes, far more than the file has.
    StoreBigEndian16(reinterpret_cast<std::uint8_t*>(hugeCount.data()) + 76, 0xFFFF);
    const Case cases[] = {
        {"truncated header", bytes.substr(0, 40)},
        {"lying offset", lyingOffset},
        {"huge count", hugeCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file with its own altered copy, so no damage carries over
        // from one case to the next.
        ASSERT_TRUE(WriteFileAtomically(path, c.image));
        CIconDb db;
        EXPECT_FALSE(db.LoadPrcFile(path));
        EXPECT_TRUE(db.GetIcons().empty());
    }
    // Removes the whole folder, including files that other tests wrote into it, so this has to
    // stay after the last use of the path.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
