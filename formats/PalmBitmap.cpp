/*
 * Turns the bytes of a Palm bitmap resource into 32-bit pixels and collects the icons of a
 * resource file by number. CIconDb::LoadPrcFile builds an icon from each "Tbmp" resource; the icon
 * has CPrcBmpResource follow the chain of headers, choose one bitmap, preferring double density,
 * unpack its rows and map them to colours. Bitmaps are passed around as header offsets, and an
 * offset must be checked before ReadFields uses it, since that function checks nothing. A broken
 * link travels as CPalmFormatException up to Decode, which turns it into false and an empty image.
 */
#include "PalmBitmap.h"

#include "File.h"
#include "PrcFile.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::size_t headerSizeV2 = 16;  // versions 0, 1 and 2
constexpr std::size_t headerSizeV3 = 24;
constexpr std::size_t directColorBlockSize = 8;

constexpr std::uint16_t flagCompressed = 0x8000;
constexpr std::uint16_t flagHasColorTable = 0x4000;
constexpr std::uint16_t flagHasTransparency = 0x2000;
constexpr std::uint16_t flagDirectColor = 0x0400;

constexpr std::uint8_t compressionScanLine = 0;
constexpr std::uint8_t compressionRunLength = 1;
constexpr std::uint8_t compressionPackBits = 2;

constexpr std::uint16_t doubleDensity = 144;
// Icons of this width or less are shown at twice their size.
constexpr int doubleSizeLimit = 10;

constexpr std::uint32_t opaque = 0xFF000000u;
constexpr std::uint32_t unsupportedDepthGrey = 0xAAAAAAu;

const std::array<std::uint32_t, 256>& SystemPalette()
{
    // Built once, on the first call, and then shared by every lookup.
    static const std::array<std::uint32_t, 256> palette = [] {
        std::array<std::uint32_t, 256> colors{};
        const std::uint32_t levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
        const std::uint32_t blues[2][3] = {{0xFF, 0xCC, 0x99}, {0x66, 0x33, 0x00}};
        std::size_t index = 0;
        // Entry numbers follow from the loop order: 108 for the second half of the blues, plus 18
        // per red step, 6 per blue step and 1 per green step. Index 1 is 0xFFCCFF and index 6 is
        // 0xFFFFCC. The first half fills 0 to 107 and the second 108 to 214, so reordering the
        // loops would change the colour of stored pixels.
        for (const auto& blueSet : blues)
            for (std::uint32_t red : levels)
                for (std::uint32_t blue : blueSet)
                    for (std::uint32_t green : levels)
                        if (index < 215)  // the last combination of the second half (black) is left out
                            colors[index++] = (red << 16) | (green << 8) | blue;
        // The greys fill 215 to 224, the lighter grey below 225 and the four colours after it 226
        // to 229.
        for (std::uint32_t grey : {0x11u, 0x22u, 0x44u, 0x55u, 0x77u, 0x88u, 0xAAu, 0xBBu, 0xDDu, 0xEEu})
            colors[index++] = grey * 0x010101u;
        colors[index++] = 0xC0C0C0u;
        for (std::uint32_t color : {0x800000u, 0x800080u, 0x008000u, 0x008080u})
            colors[index++] = color;
        // The rest stays black.
        return colors;
    }();
    return palette;
}

// A 5-6-5 colour widened to 8 bits per channel, as 0xRRGGBB.
std::uint32_t Widen565(std::uint16_t value)
{
    // The low bits stay 0 instead of being filled, so 0xFFFF becomes 0xF8FCF8 and not pure white.
    // DecodeBitmap masks the version 2 transparent colour to the same bits; both must change
    // together or transparent pixels no longer match.
    const std::uint32_t red = std::uint32_t(value >> 11) << 3;
    const std::uint32_t green = std::uint32_t((value >> 5) & 63) << 2;
    const std::uint32_t blue = std::uint32_t(value & 31) << 3;
    return (red << 16) | (green << 8) | blue;
}

// The colour of a pixel value of an indexed depth as 0xRRGGBB; none for values the depth cannot hold and
// for depths that are not decoded.
std::optional<std::uint32_t> IndexedColor(std::uint32_t value, int pixelSize)
{
    // Gives the transparent colour in the form GetBits compares, without alpha. For depths 1, 4
    // and 8 it has to agree with the mapping in ConvertPixels.
    switch (pixelSize) {
    case 1:
        if (value > 1)
            return std::nullopt;
        return value ? 0x000000u : 0xFFFFFFu;
    case 4:
        if (value > 15)
            return std::nullopt;
        // 0 is white and each step is 16 darker, so 15 ends at 0x0F0F0F, not at black.
        return (255 - 16 * value) * 0x010101u;
    case 8:
    case 16:
        if (value > 255)
            return std::nullopt;
        return SystemPalette()[value] & 0xFFFFFFu;
    default:
        return std::nullopt;
    }
}

bool IsDecodedDepth(int pixelSize)
{
    return pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 || pixelSize == 16;
}

struct BitmapFields {
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    std::uint16_t flags = 0;
    int pixelSize = 1;
    std::uint8_t version = 0;
};

// The fields every version has; the caller has checked that the 16 bytes are there.
BitmapFields ReadFields(std::span<const std::uint8_t> bytes, std::size_t header)
{
    // All values are big-endian at fixed offsets from the header; the bytes after offset 9 differ
    // by version and are read where they are needed.
    const std::uint8_t* p = bytes.data() + header;
    BitmapFields fields;
    fields.width = LoadBigEndian16(p);
    fields.height = LoadBigEndian16(p + 2);
    fields.rowBytes = LoadBigEndian16(p + 4);
    fields.flags = LoadBigEndian16(p + 6);
    // A depth of 0 is taken as 1 bit per pixel.
    fields.pixelSize = p[8] ? p[8] : 1;
    fields.version = p[9];
    return fields;
}

bool HeaderFits(std::span<const std::uint8_t> bytes, std::size_t header)
{
    // The offset is compared first because the unsigned subtraction would wrap for a header beyond
    // the end.
    if (header > bytes.size() || bytes.size() - header < headerSizeV2)
        return false;
    // The version byte may be read here because the check above has shown that 16 bytes are
    // present; from version 3 on, 24 are required.
    return bytes[header + 9] < 3 || bytes.size() - header >= headerSizeV3;
}

// Reads rows without bounds checks. The caller must supply rowBytes * height source bytes and, for
// the depths read here, rows long enough for the width; DecodeBitmap checks both.
void ConvertPixels(const std::vector<std::uint8_t>& source, const BitmapFields& fields, CPalmImage& image)
{
    image.width = fields.width;
    image.height = fields.height;
    image.pixels.assign(std::size_t(fields.width) * std::size_t(fields.height), 0);
    const auto& palette = SystemPalette();
    for (int y = 0; y < fields.height; ++y) {
        const std::uint8_t* row = source.data() + std::size_t(y) * fields.rowBytes;
        std::uint32_t* out = image.pixels.data() + std::size_t(y) * std::size_t(fields.width);
        for (int x = 0; x < fields.width; ++x) {
            std::uint32_t color;
            switch (fields.pixelSize) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. A set
                // bit is black.
                color = (row[x / 8] & (0x80 >> (x % 8))) ? 0x000000u : 0xFFFFFFu;
                break;
            case 4: {
                // Two pixels share a byte, the left one in the high half.
                const std::uint32_t nibble = (x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 15);
                color = (255 - 16 * nibble) * 0x010101u;
                break;
            }
            case 8:
                color = palette[row[x]];
                break;
            case 16:
                color = Widen565(LoadBigEndian16(row + 2 * x));
                break;
            default:
                // Other depths give a uniform grey without touching the row, so their row length
                // does not matter here.
                color = unsupportedDepthGrey;
                break;
            }
            out[x] = opaque | color;
        }
    }
}

}  // namespace

// The palette has 256 entries, so every index value is valid.
std::uint32_t PalmSystemColor(std::uint8_t index)
{
    return opaque | SystemPalette()[index];
}

// ---------------------------------------------------------------------------------------------------
// Chain helpers

std::optional<std::size_t> PalmBitmapNext(std::span<const std::uint8_t> bytes, std::size_t header)
{
    if (!HeaderFits(bytes, header))
        throw CPalmFormatException("A bitmap header lies outside the resource.");
    const std::uint8_t* p = bytes.data() + header;
    std::int64_t step;
    // From version 3 on the link is a 32-bit byte count at offset 20. Before that it is a signed
    // 16-bit count of 4-byte units at offset 10: 0x0010 means 64 bytes, while 0x8000 and above are
    // negative and end the chain.
    if (p[9] >= 3)
        step = LoadBigEndian32(p + 20);
    else
        step = std::int64_t(static_cast<std::int16_t>(LoadBigEndian16(p + 10))) * 4;
    // Only forward links are followed, so the chain cannot loop.
    if (step <= 0)
        return std::nullopt;
    // The step is compared with the bytes left before it is added, so the sum cannot overflow. An
    // offset that is returned has passed HeaderFits, and callers read its fields without another
    // check.
    if (std::uint64_t(step) > bytes.size() - header || !HeaderFits(bytes, header + std::size_t(step)))
        throw CPalmFormatException("A bitmap of the family lies outside the resource.");
    return header + std::size_t(step);
}

std::optional<std::size_t> PalmBitmapBits(std::span<const std::uint8_t> bytes, std::size_t header)
{
    if (!HeaderFits(bytes, header))
        return std::nullopt;
    const BitmapFields fields = ReadFields(bytes, header);
    std::size_t headerSize = headerSizeV2;
    // From version 3 on byte 10 holds the header's own size, but never less than 24 is used: a
    // stored 16 counts as 24, a stored 32 as 32.
    if (fields.version >= 3)
        headerSize = std::max<std::size_t>(bytes[header + 10], headerSizeV3);
    if (bytes.size() - header < headerSize)
        return std::nullopt;
    std::size_t position = header + headerSize;
    if (fields.flags & flagHasColorTable) {
        if (bytes.size() - position < 2)
            return std::nullopt;
        // A 16-bit entry count is followed by 4 bytes per entry, so 256 entries take 1026 bytes.
        // The entries are stepped over, not read.
        const std::size_t tableSize = 2 + 4 * std::size_t(LoadBigEndian16(bytes.data() + position));
        if (bytes.size() - position < tableSize)
            return std::nullopt;
        position += tableSize;
    }
    // This may equal the size of the bytes, so a result does not promise that pixel data follows.
    return position;
}

// ---------------------------------------------------------------------------------------------------
// Decompressors

bool DecodeScanLine(std::span<const std::uint8_t> input, std::size_t sizeFieldLength, std::size_t rowBytes,
                    std::vector<std::uint8_t>& output)
{
    // The size field is skipped without being read; only the end of the input limits this decoder.
    // A row length of 0 would divide by zero below.
    if (input.size() < sizeFieldLength || rowBytes == 0)
        return false;
    std::size_t in = sizeFieldLength;
    const std::size_t rows = output.size() / rowBytes;
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint8_t* line = output.data() + row * rowBytes;
        // The row above is taken from the output already written, so rows have to be decoded from
        // the top down.
        const std::uint8_t* above = row ? line - rowBytes : nullptr;
        for (std::size_t column = 0; column < rowBytes; column += 8) {
            if (in >= input.size())
                return false;
            const std::uint8_t flags = input[in++];
            // The last group of a row may be shorter: 10 row bytes give groups of 8 and 2, and the
            // flag bits beyond the group are ignored.
            const std::size_t group = std::min<std::size_t>(8, rowBytes - column);
            for (std::size_t i = 0; i < group; ++i) {
                // With flags 0xA0, bytes 0 and 2 of the group come from the input and the others
                // repeat the row above.
                if (flags & (0x80 >> i)) {
                    if (in >= input.size())
                        return false;
                    line[column + i] = input[in++];
                } else {
                    // The first row has no row above; its unchanged bytes are 0.
                    line[column + i] = above ? above[column + i] : 0;
                }
            }
        }
    }
    return true;
}

namespace {

// The end of compressed data given by its size field (counted from the field's start); none when the
// field is missing or the size reaches past the input.
std::optional<std::size_t> CompressedEnd(std::span<const std::uint8_t> input, std::size_t sizeFieldLength)
{
    if (input.size() < sizeFieldLength)
        return std::nullopt;
    const std::size_t size = sizeFieldLength == 4 ? LoadBigEndian32(input.data()) : LoadBigEndian16(input.data());
    // The size includes the field itself, so a smaller value is invalid. Both decoders start
    // reading right after the field and compute end minus position, which would wrap if the end
    // came first.
    if (size > input.size() || size < sizeFieldLength)
        return std::nullopt;
    return size;
}

}  // namespace

bool DecodeRunLength(std::span<const std::uint8_t> input, std::size_t sizeFieldLength,
                     std::vector<std::uint8_t>& output)
{
    const auto end = CompressedEnd(input, sizeFieldLength);
    if (!end)
        return false;
    std::size_t in = sizeFieldLength;
    std::size_t out = 0;
    while (out < output.size()) {
        // A pair is used only when both of its bytes lie before the end, so the position never
        // passes the end and the subtraction cannot wrap.
        if (*end - in < 2)
            return false;
        // A run longer than the space left is cut: a count of 5 with 3 bytes free writes 3. A
        // count of 0 writes nothing but still uses up its pair, so the loop ends with the input.
        const std::size_t count = std::min<std::size_t>(input[in], output.size() - out);
        std::fill_n(output.begin() + std::ptrdiff_t(out), count, input[in + 1]);
        out += count;
        in += 2;
    }
    return true;
}

bool DecodePackBits(std::span<const std::uint8_t> input, std::size_t sizeFieldLength, int pixelSize,
                    std::vector<std::uint8_t>& output)
{
    const auto end = CompressedEnd(input, sizeFieldLength);
    if (!end)
        return false;
    const std::size_t unit = pixelSize > 8 ? 2 : 1;
    std::size_t in = sizeFieldLength;
    std::size_t out = 0;
    while (out < output.size()) {
        if (in >= *end)
            return false;
        // Read as signed, 0x00 to 0x7F are copies and 0x80 to 0xFF are repeats.
        const auto control = static_cast<std::int8_t>(input[in++]);
        if (control < 0) {
            // 0xFD is -3 and gives 4 repeats; the largest run is 129, from -128.
            const std::size_t repeat = std::size_t(1 - control);
            if (*end - in < unit)
                return false;
            // Both loops watch the output size, so a run that is too long is cut, even in the
            // middle of a 2-byte unit.
            for (std::size_t r = 0; r < repeat && out < output.size(); ++r)
                for (std::size_t b = 0; b < unit && out < output.size(); ++b)
                    output[out++] = input[in + b];
            in += unit;
        } else {
            // A control byte of 2 copies 3 units, which is 6 bytes when the unit is 2.
            const std::size_t length = (std::size_t(control) + 1) * unit;
            // The whole copy has to be in the input, even if the output has room for only part of
            // it.
            if (*end - in < length)
                return false;
            const std::size_t copy = std::min(length, output.size() - out);
            std::copy_n(input.begin() + std::ptrdiff_t(in), copy, output.begin() + std::ptrdiff_t(out));
            out += copy;
            in += length;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// CPrcBmpResource

CPrcBmpResource::CPrcBmpResource(const CPrcResource& resource) : data(resource.data) {}

// Copies the bytes, so the caller's buffer need not stay alive. A null pointer or a size of 0
// leaves the data empty; Decode then returns false and Chain throws.
CPrcBmpResource::CPrcBmpResource(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes && size)
        data.assign(bytes, bytes + size);
}

std::vector<std::size_t> CPrcBmpResource::Chain(std::size_t first) const
{
    const std::span<const std::uint8_t> bytes(data);
    if (!HeaderFits(bytes, first))
        throw CPalmFormatException("A bitmap header lies outside the resource.");
    std::vector<std::size_t> chain{first};
    // PalmBitmapNext validates each offset before it is added, so callers can pass any entry of
    // the chain straight to ReadFields.
    while (auto next = PalmBitmapNext(bytes, chain.back()))
        chain.push_back(*next);
    return chain;
}

// Both dimensions must be 0; a bitmap with only one of them 0 does not count as the separator.
std::optional<std::size_t> CPrcBmpResource::FindSeparator() const
{
    for (std::size_t header : Chain()) {
        const BitmapFields fields = ReadFields(data, header);
        if (fields.width == 0 && fields.height == 0)
            return header;
    }
    return std::nullopt;
}

// Chain is walked to its end before the search starts, so a broken link throws even when it comes
// after the separator. The result is empty when the first bitmap is itself the separator.
std::optional<std::size_t> CPrcBmpResource::LastSingleDensityBitmap() const
{
    std::optional<std::size_t> last;
    for (std::size_t header : Chain()) {
        const BitmapFields fields = ReadFields(data, header);
        if (fields.width == 0 && fields.height == 0)
            break;
        last = header;
    }
    return last;
}

// Handles two layouts: a double-density family behind a separator, or, without a separator, a
// first bitmap whose version 3 header states the density itself.
std::optional<std::size_t> CPrcBmpResource::SelectDoubleDensity() const
{
    const std::span<const std::uint8_t> bytes(data);
    if (const auto separator = FindSeparator()) {
        // The family starts 16 bytes after the separator's header; the separator's own link is not
        // used to find it.
        const std::size_t candidate = *separator + headerSizeV2;
        if (!HeaderFits(bytes, candidate))
            return std::nullopt;
        // A first bitmap of 4 bits or more is taken at once, without looking for a deeper one
        // further on.
        if (ReadFields(bytes, candidate).pixelSize >= 4)
            return candidate;
        // A shallow bitmap right after the separator: prefer the deepest colour bitmap of the
        // double-density family (the first of equal depth).
        std::optional<std::size_t> deepest;
        int deepestSize = 0;
        for (std::size_t header : Chain(candidate)) {
            const BitmapFields fields = ReadFields(bytes, header);
            if (fields.width == 0 || fields.height == 0 || fields.pixelSize < 4 || !IsDecodedDepth(fields.pixelSize))
                continue;
            // Strictly greater keeps the first of equal depth: for depths 1, 4, 8, 8 the first 8
            // is chosen.
            if (fields.pixelSize > deepestSize) {
                deepest = header;
                deepestSize = fields.pixelSize;
            }
        }
        // When nothing deeper qualifies, the shallow bitmap after the separator is used after all.
        return deepest ? deepest : candidate;
    }
    // FindSeparator has already walked the chain from offset 0, so this header is known to fit. A
    // version of 3 or more also means that 24 bytes are present, which covers the density at
    // offset 14.
    const BitmapFields first = ReadFields(bytes, 0);
    if (first.version >= 3 && LoadBigEndian16(bytes.data() + 14) == doubleDensity)
        return std::size_t(0);
    return std::nullopt;
}

bool CPrcBmpResource::Decode(CPalmImage& image, std::optional<std::uint32_t>& transparent) const
{
    image = CPalmImage();
    transparent.reset();
    if (data.size() < headerSizeV2)
        return false;
    // The size limit applies to the first bitmap of the resource, not to the one chosen later,
    // which may be up to twice as large.
    const BitmapFields first = ReadFields(data, 0);
    if (first.width > maxIconSize || first.height > maxIconSize)
        return false;
    try {
        // Single density is tried only when no double-density bitmap is found. If one is found but
        // does not decode, the result is false.
        std::optional<std::size_t> header = SelectDoubleDensity();
        if (!header)
            header = LastSingleDensityBitmap();
        if (!header || !DecodeBitmap(*header, image, transparent)) {
            image = CPalmImage();
            transparent.reset();
            return false;
        }
        return true;
    } catch (const CPalmFormatException&) {
        image = CPalmImage();
        transparent.reset();
        return false;
    }
}

bool CPrcBmpResource::DecodeBitmap(std::size_t header, CPalmImage& image,
                                   std::optional<std::uint32_t>& transparent) const
{
    const std::span<const std::uint8_t> bytes(data);
    if (!HeaderFits(bytes, header))
        return false;
    const BitmapFields fields = ReadFields(bytes, header);
    const std::uint8_t* p = bytes.data() + header;
    // A double-density bitmap is at most twice the size of an icon.
    if (fields.version > 3 || fields.width == 0 || fields.height == 0 || fields.width > 2 * maxIconSize
        || fields.height > 2 * maxIconSize)
        return false;
    if (IsDecodedDepth(fields.pixelSize)) {
        // Rounded up to whole bytes: 10 pixels of 1 bit need 2 bytes, 5 pixels of 4 bits need 3.
        // ConvertPixels relies on this because it does not check its row reads.
        const std::size_t needed = (std::size_t(fields.width) * std::size_t(fields.pixelSize) + 7) / 8;
        if (fields.rowBytes < needed)
            return false;
    } else if (fields.rowBytes == 0) {
        return false;
    }

    auto bits = PalmBitmapBits(bytes, header);
    if (!bits)
        return false;

    // Versions 0 and 1 keep these defaults: scan line compression, a 2-byte size field and no
    // transparent colour.
    std::uint8_t compression = compressionScanLine;
    std::size_t sizeFieldLength = 2;
    std::optional<std::uint32_t> transparentColor;
    const bool hasTransparency = (fields.flags & flagHasTransparency) != 0;
    const bool direct = (fields.flags & flagDirectColor) != 0;
    if (fields.version == 2) {
        compression = p[13];
        if (direct) {
            // In version 2 direct colour puts an 8-byte block before the pixels. It must be
            // skipped whether or not there is transparency, or the block would be read as pixel
            // data.
            if (bytes.size() - *bits < directColorBlockSize)
                return false;
            const std::uint8_t* block = bytes.data() + *bits;
            // Pixels carry 5-6-5 bits, so the colour is compared at that precision.
            if (hasTransparency)
                transparentColor = (std::uint32_t(block[5] & 0xF8) << 16) | (std::uint32_t(block[6] & 0xFC) << 8)
                                   | (block[7] & 0xF8);
            *bits += directColorBlockSize;
        } else if (hasTransparency) {
            // Byte 12 is a pixel value; one too large for the depth gives no transparent colour,
            // but the bitmap still decodes.
            transparentColor = IndexedColor(p[12], fields.pixelSize);
        }
    } else if (fields.version == 3) {
        compression = p[13];
        sizeFieldLength = 4;
        // In version 3 the transparent value is in the header. With direct colour its low 16 bits
        // are a 5-6-5 colour, otherwise it is a pixel value.
        const std::uint32_t value = LoadBigEndian32(p + 16);
        if (hasTransparency)
            transparentColor = direct ? std::optional<std::uint32_t>(Widen565(static_cast<std::uint16_t>(value)))
                                      : IndexedColor(value, fields.pixelSize);
    }

    // The height is at most 200 here and the row length is 16-bit, so this stays below about 13 MB
    // whatever the header says.
    std::vector<std::uint8_t> pixels(fields.rowBytes * std::size_t(fields.height));
    const std::span<const std::uint8_t> rest = bytes.subspan(*bits);
    if (fields.flags & flagCompressed) {
        // Stays false for a compression value that no branch accepts, which includes pack bits
        // before version 3.
        bool complete = false;
        if (compression == compressionScanLine)
            complete = DecodeScanLine(rest, sizeFieldLength, fields.rowBytes, pixels);
        else if (compression == compressionRunLength)
            complete = DecodeRunLength(rest, sizeFieldLength, pixels);
        else if (compression == compressionPackBits && fields.version >= 3)
            complete = DecodePackBits(rest, sizeFieldLength, fields.pixelSize, pixels);
        if (!complete)
            return false;
    } else {
        // Uncompressed pixels have no size field and must be there in full; extra bytes after them
        // are ignored.
        if (rest.size() < pixels.size())
            return false;
        std::copy_n(rest.begin(), pixels.size(), pixels.begin());
    }

    // The results are written only after every check has passed, so a failure above leaves both
    // arguments untouched.
    ConvertPixels(pixels, fields, image);
    transparent = transparentColor;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// CIconResource

void CIconResource::LoadFromResource(const CPrcResource& resource)
{
    // The result can be ignored because a failed Decode leaves the image empty, which HasPixels
    // reports.
    CPrcBmpResource(resource).Decode(image, transparent);
    // Only the width is tested: a 10 x 20 icon becomes 20 x 40.
    if (HasPixels() && image.width <= doubleSizeLimit)
        DoubleSize();
}

void CIconResource::DoubleSize()
{
    if (!HasPixels())
        return;
    // A second image is needed because the old one is still read while the new one is filled.
    CPalmImage doubled;
    doubled.width = image.width * 2;
    doubled.height = image.height * 2;
    doubled.pixels.resize(std::size_t(doubled.width) * std::size_t(doubled.height));
    // Halving the coordinates maps columns 0 and 1 to source column 0, 2 and 3 to column 1, and
    // rows likewise. No colours are mixed, so the transparent colour still matches.
    for (int y = 0; y < doubled.height; ++y)
        for (int x = 0; x < doubled.width; ++x)
            doubled.pixels[std::size_t(y) * std::size_t(doubled.width) + std::size_t(x)] = image.Pixel(x / 2, y / 2);
    image = std::move(doubled);
}

// Red and blue of the background are swapped to fit the pixel layout: a background of 0x0000FF,
// which is red, is filled in as 0xFFFF0000.
std::vector<std::uint32_t> CIconResource::GetBits(std::uint32_t background, bool topDown) const
{
    if (!HasPixels())
        return {};
    // A platform colour value has red in its low byte.
    const std::uint32_t fill =
        opaque | ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    std::vector<std::uint32_t> bits;
    bits.reserve(image.pixels.size());
    const std::size_t width = std::size_t(image.width);
    for (int row = 0; row < image.height; ++row) {
        // Bottom-first order reads the stored rows backwards: with height 3, output row 0 is
        // stored row 2.
        const int y = topDown ? row : image.height - 1 - row;
        const auto* line = image.pixels.data() + std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = line[x];
            // Alpha is masked off for the comparison because the transparent colour is stored
            // without it.
            bits.push_back(transparent && (pixel & 0xFFFFFFu) == *transparent ? fill : pixel);
        }
    }
    return bits;
}

// ---------------------------------------------------------------------------------------------------
// CIconDb

const CIconResource* CIconDb::FindIcon(int number) const
{
    // The pointer refers to the entry in the map and stays valid until the next LoadPrcFile clears
    // it.
    const auto found = icons.find(number);
    return found == icons.end() ? nullptr : &found->second;
}

bool CIconDb::LoadPrcFile(const std::string& filePath)
{
    // Cleared before anything can fail, so icons of an earlier file never remain under the new
    // path.
    icons.clear();
    path = filePath;
    numbers.clear();

    std::string image;
    if (!ReadFileBytes(filePath, image))
        return true;
    try {
        // Declared before the file object that is given its address, so it is destroyed after it.
        CPrcAppInfo noAppInfo;
        CPrcFile file(&noAppInfo, reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), false);
        numbers.reserve(file.GetResources().size());
        const std::uint32_t bitmapType = MakeFourCC("Tbmp");
        for (const CPrcResource& resource : file.GetResources()) {
            if (resource.type != bitmapType)
                continue;
            // A bitmap with a broken chain does not throw out of here: Decode catches that, and
            // the icon simply has no pixels. The number is recorded only when the insertion
            // succeeds, so the list and the map hold the same ids, without duplicates.
            CIconResource icon(resource);
            // The first bitmap of a number wins.
            if (icon.HasPixels() && icons.emplace(resource.id, std::move(icon)).second)
                numbers.push_back(resource.id);
        }
    } catch (const CPalmFormatException&) {
        return false;
    }
    return true;
}
