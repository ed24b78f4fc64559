#pragma once
// The colour tables by which an outline colours its item text: one table per colour-by mode
// (category, priority, level, due-date state), indexed by the item's value in that mode. A colour of 0
// means "no colour of its own"; each table carries a generation that synchronisation compares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CXmlWriter;

class CColorSet {
public:
    // Indexes read from files are never taken beyond this, so a bad file cannot grow a table without bound.
    static constexpr int maxIndex = 255;
    // Size of the older files' colour block: 16 colour words, the generation, 8 unused bytes.
    static constexpr std::size_t legacyBlockSize = 76;

    CColorSet() = default;
    CColorSet(const CColorSet&) = default;
    CColorSet& operator=(const CColorSet&) = default;
    virtual ~CColorSet() = default;

    void Assign(const CColorSet& other) { *this = other; }
    void Reset();
    void SetSize(int n);
    int GetSize() const { return static_cast<int>(colors.size()); }

    // The colour at index; 0 (no colour) for an index outside the table.
    std::uint32_t GetColor(int index) const;
    // Grows the table to index + 1 entries when needed; the generation is untouched. An index below 0 or
    // above maxIndex is ignored (false).
    bool SetColor(int index, std::uint32_t color);
    // SetColor, then one more generation.
    bool ChangeColor(int index, std::uint32_t color);

    std::uint32_t GetGeneration() const { return generation; }
    void SetGeneration(std::uint32_t value) { generation = value; }

    bool IsEmpty() const;
    bool IsEqual(const CColorSet& other) const { return colors == other.colors; }

    void WriteXml(CXmlWriter& writer, const std::string& colorByName) const;

    // Applies the older files' 76-byte colour block: each colour word holds, from its low byte up, an
    // unused byte, red, green and blue; words without colour leave their entry alone; the 17th word is
    // the generation. False (and nothing changed) when fewer than 76 bytes are given.
    bool SetFromLegacy(std::string_view block);

private:
    std::vector<std::uint32_t> colors;
    std::uint32_t generation = 0;
};

class CColorSets {
public:
    static constexpr int setCount = 4;

    CColorSets();
    CColorSets(const CColorSets&) = default;
    CColorSets& operator=(const CColorSets&) = default;
    virtual ~CColorSets() = default;

    void Assign(const CColorSets& other) { *this = other; }
    void ResetDefaults();

    // The set of a colour-by mode (1 category, 2 priority, 3 level, 4 due date); nullptr for any other.
    CColorSet* GetSetForColorBy(int colorBy);
    const CColorSet* GetSetForColorBy(int colorBy) const;

    // In set order: category, priority, level, due date.
    CColorSet sets[setCount];
};
