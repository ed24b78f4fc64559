/*
 * Keeps each colour table as a plain vector in which a missing entry and a stored 0 both read as
 * no colour. SetColor stores a colour without touching the generation, ChangeColor also counts the
 * change, and SetFromLegacy takes the generation from the block. CColorSets holds four such tables
 * and maps colour-by modes 1 to 4 onto indexes 0 to 3.
 */
#include "ColorSet.h"

#include "XmlWriter.h"

#include <algorithm>

void CColorSet::Reset()
{
    colors.clear();
    generation = 0;
}

void CColorSet::SetSize(int n)
{
    // The size is held between 0 and maxIndex + 1, which is 256. Shrinking drops the colours at
    // the end.
    colors.resize(static_cast<std::size_t>(std::clamp(n, 0, maxIndex + 1)), 0);
}

std::uint32_t CColorSet::GetColor(int index) const
{
    if (index < 0 || index >= GetSize())
        return 0;
    return colors[static_cast<std::size_t>(index)];
}

bool CColorSet::SetColor(int index, std::uint32_t color)
{
    if (index < 0 || index > maxIndex)
        return false;
    if (index >= GetSize())
        colors.resize(static_cast<std::size_t>(index) + 1, 0);
    colors[static_cast<std::size_t>(index)] = color;
    return true;
}

bool CColorSet::ChangeColor(int index, std::uint32_t color)
{
    // A refused index is no change, so the generation stays.
    if (!SetColor(index, color))
        return false;
    ++generation;
    return true;
}

bool CColorSet::IsEmpty() const
{
    return std::all_of(colors.begin(), colors.end(), [](std::uint32_t c) { return c == 0; });
}

void CColorSet::WriteXml(CXmlWriter& writer, const std::string& colorByName) const
{
    writer.StartElement("text-color-set");
    writer.WriteAttribute("color-by", colorByName);
    writer.WriteUIntAttribute("generation", generation);
    writer.CloseStartTag(false, false);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Entries without colour are left out, which is why each element names its index.
        if (colors[i] == 0)
            continue;
        writer.StartElement("color");
        writer.WriteIntAttribute("index", static_cast<std::int32_t>(i));
        writer.WriteHexAttribute("rgb", colors[i], 6);
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

namespace {

std::uint32_t LittleEndianWord(std::string_view bytes, std::size_t offset)
{
    // Each byte passes through unsigned char first; where char is signed, a byte of 0x80 or more
    // would otherwise widen with its upper bits set and spoil the other three.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 3])) << 24;
}

}  // namespace

// Bytes 00 10 20 30 form the word 0x30201000, which shifts down to 0x302010, with red (0x10)
// lowest. Entries above 15 keep their colours.
bool CColorSet::SetFromLegacy(std::string_view block)
{
    if (block.size() < legacyBlockSize)
        return false;
    for (int i = 0; i < 16; ++i) {
        // The low byte is unused; red, green, blue follow, which shifted down is the platform colour.
        const std::uint32_t color = LittleEndianWord(block, static_cast<std::size_t>(i) * 4) >> 8;
        if (color != 0)
            SetColor(i, color);
    }
    generation = LittleEndianWord(block, 64);
    return true;
}

CColorSets::CColorSets()
{
    ResetDefaults();
}

void CColorSets::ResetDefaults()
{
    static constexpr int defaultSizes[setCount] = {1, 6, 16, 11};
    for (int i = 0; i < setCount; ++i) {
        // Reset has to come first, since SetSize alone would keep the old colours that fit.
        sets[i].Reset();
        sets[i].SetSize(defaultSizes[i]);
    }
}

CColorSet* CColorSets::GetSetForColorBy(int colorBy)
{
    return colorBy >= 1 && colorBy <= setCount ? &sets[colorBy - 1] : nullptr;
}

const CColorSet* CColorSets::GetSetForColorBy(int colorBy) const
{
    return colorBy >= 1 && colorBy <= setCount ? &sets[colorBy - 1] : nullptr;
}
