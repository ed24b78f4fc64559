#pragma once
// Palm OS bitmaps ("Tbmp" resources) and the icon database read from a Palm resource file.
//
// A bitmap resource holds one bitmap or a chain of them (a family of depths and densities), each header
// giving the offset of the next. CPrcBmpResource picks one bitmap out of the family, undoes its
// compression and maps its pixels to colours. The result is a CPalmImage of our own: 32-bit ARGB pixels,
// top row first, which the GUI turns into its image type. Every header, table, size field and pixel
// read is checked against the resource's bytes; a bitmap that would reach outside them gives no image.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct CPrcResource;

// Decoded pixels: 0xAARRGGBB (alpha always 0xFF), rows top first.
struct CPalmImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsEmpty() const { return pixels.empty(); }
    std::uint32_t Pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// One colour of the handheld's 256-colour system palette as 0xFFRRGGBB.
std::uint32_t PalmSystemColor(std::uint8_t index);

// Bitmap chain helpers over a resource's bytes; header is the offset of a bitmap header.
// The offset of the next bitmap; none at the end of the chain (no next offset, or one that does not
// move forward). Throws CPalmFormatException when the next bitmap would lie outside the bytes.
std::optional<std::size_t> PalmBitmapNext(std::span<const std::uint8_t> bytes, std::size_t header);
// The offset of the first byte after the header and its colour table; none when they do not fit.
std::optional<std::size_t> PalmBitmapBits(std::span<const std::uint8_t> bytes, std::size_t header);

// Decompressors. input starts at the compressed data's size field (sizeFieldLength bytes) and ends where
// the data may end at the latest; output is sized by the caller to rows x row bytes. Each stops when the
// output is full and returns false when the input runs out first.
// Scan line: per row, per group of up to 8 bytes, a flag byte whose set bits (most significant first)
// take the next input byte and whose clear bits repeat the byte above (0 in the first row).
bool DecodeScanLine(std::span<const std::uint8_t> input, std::size_t sizeFieldLength, std::size_t rowBytes,
                    std::vector<std::uint8_t>& output);
// Run length: (count, value) pairs up to the end of the compressed data given by its size field.
bool DecodeRunLength(std::span<const std::uint8_t> input, std::size_t sizeFieldLength,
                     std::vector<std::uint8_t>& output);
// Pack bits: a control byte n; negative repeats the next unit 1 - n times, 0 to 127 copies n + 1 units.
// A unit is 2 bytes when the pixel size is above 8, else 1.
bool DecodePackBits(std::span<const std::uint8_t> input, std::size_t sizeFieldLength, int pixelSize,
                    std::vector<std::uint8_t>& output);

// One bitmap resource.
class CPrcBmpResource {
public:
    // A bitmap wider or higher than this (the first of the family) is not an icon.
    static constexpr int maxIconSize = 100;

    explicit CPrcBmpResource(const CPrcResource& resource);
    CPrcBmpResource(const std::uint8_t* bytes, std::size_t size);

    // The image of the chosen bitmap, and its transparent colour (0xRRGGBB) when it has one. False (and an
    // empty image) when the resource holds no bitmap that decodes.
    bool Decode(CPalmImage& image, std::optional<std::uint32_t>& transparent) const;

    // The bitmap chain from the first header; throws CPalmFormatException when a link or header lies
    // outside the bytes.
    std::vector<std::size_t> Chain(std::size_t first = 0) const;
    // The first zero-size bitmap of the chain (the separator before the double-density bitmaps).
    std::optional<std::size_t> FindSeparator() const;
    // The last bitmap before the first zero-size one (the last of the chain when there is none).
    std::optional<std::size_t> LastSingleDensityBitmap() const;
    // The double-density bitmap to decode, or none.
    std::optional<std::size_t> SelectDoubleDensity() const;

private:
    bool DecodeBitmap(std::size_t header, CPalmImage& image, std::optional<std::uint32_t>& transparent) const;

    std::vector<std::uint8_t> data;
};

// One icon.
class CIconResource {
public:
    CIconResource() = default;
    explicit CIconResource(const CPrcResource& resource) { LoadFromResource(resource); }

    // Decodes the bitmap; an icon 10 pixels wide or less is doubled in size.
    void LoadFromResource(const CPrcResource& resource);
    // Every pixel becomes a 2 x 2 block.
    void DoubleSize();

    bool HasPixels() const { return !image.IsEmpty(); }
    int GetWidth() const { return image.width; }
    int GetHeight() const { return image.height; }
    const CPalmImage& GetImage() const { return image; }
    bool HasTransparentColor() const { return transparent.has_value(); }
    // 0xRRGGBB of the transparent colour, when it has one.
    std::optional<std::uint32_t> GetTransparentColor() const { return transparent; }

    // A copy of the pixels (0xAARRGGBB), top row first when topDown is set, else bottom row first, with every
    // pixel of the transparent colour replaced by background (a platform colour value: red in the low
    // byte). Empty when there are no pixels.
    std::vector<std::uint32_t> GetBits(std::uint32_t background, bool topDown) const;

private:
    CPalmImage image;
    std::optional<std::uint32_t> transparent;
};

// The icons of a Palm resource file, by number (the bitmap resource's id).
class CIconDb {
public:
    // False only when the file's contents cannot be parsed as a resource database; a file that cannot be
    // opened leaves the database empty and gives true. Icons that do not decode are left out.
    bool LoadPrcFile(const std::string& path);

    const std::map<int, CIconResource>& GetIcons() const { return icons; }
    const CIconResource* FindIcon(int number) const;
    // The icon numbers in the order they were loaded.
    const std::vector<int>& GetNumbers() const { return numbers; }
    const std::string& GetPath() const { return path; }

private:
    std::map<int, CIconResource> icons;
    std::string path;
    std::vector<int> numbers;
};
