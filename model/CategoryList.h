#pragma once
// A small table of named category slots in the style of a handheld application's categories: at most
// sixteen slots, each with a name of at most 15 bytes, a modified flag, an icon id and an icon-modified
// flag. It serves an outline's categories, the user's categories and the keyword categories. Items,
// keyword records and filters refer to a slot by index, so slots are never moved; an empty name marks a
// free slot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CXmlNode;
class CXmlWriter;

class CCategoryList {
public:
    explicit CCategoryList(unsigned maxSlots = 16);

    void Clear();
    int GetCount() const { return static_cast<int>(names.size()); }
    unsigned GetMaxCount() const { return maxSlots; }
    int GetMaxNameLength() const { return maxNameLength; }

    // The name of a slot; for an index not below the count the name of slot 0, and "" for an empty list.
    const std::string& GetName(int slot) const;
    // Grows the list up to slot when needed; ignored at or above the maximum. Names longer than 15 bytes
    // are cut on a character boundary.
    void SetName(int slot, const std::string& name, bool modified);

    bool IsModified(int slot) const;  // false for an index not below the count
    void SetModified(int slot, bool modified);
    void ClearModifiedFlags();
    void ClearIconModifiedFlags();

    // Icon ids are 16-bit; -1 means none.
    void SetIcon(int slot, int iconId, bool modified);  // existing slots only
    int GetIcon(int slot) const;                        // -1 for an index not below the count
    bool IsIconModified(int slot) const;
    bool HasIcon(int slot) const { return GetIcon(slot) != -1; }
    bool HasIcons() const;

    int FindByName(const std::string& name, int skipSlot) const;
    // The first slot from firstSlot on with an empty name, else the next new slot while there is room; -1
    // when full. Dialogs pass 1: slot 0 stands for "no category" and is never handed out.
    int FindFreeSlot(int firstSlot = 0) const;

    // Counts, names and icon ids; the modified flags are not compared.
    bool operator==(const CCategoryList& other) const;
    bool operator!=(const CCategoryList& other) const { return !(*this == other); }

    // Slot k := string resource firstId + k, marked modified.
    void LoadFromResources(unsigned firstStringId, int count);

    void WriteXml(CXmlWriter& writer) const;
    void WriteIconsXml(CXmlWriter& writer) const;
    bool ReadXml(const CXmlNode& node);

    // Reads the labels of "TarvikCategories.DAT" in folder. True when the file was read; a missing or
    // unreadable file clears the list and gives false. With deleteAfter, a file that was read is deleted;
    // one that could not be read is kept.
    bool ImportLegacyFile(const std::string& folder, bool deleteAfter);

    // The 276-byte category area of a handheld application-info block: slot i (0 to 15) := label i (the
    // bytes up to the NUL, at most 16, in Windows-1252) with its modified flag clear; other fields of
    // those slots stay. Returns false (and changes nothing) when fewer than 276 bytes are given.
    bool ReadHandheldCategoryBlock(const std::string& block);

private:
    unsigned maxSlots;
    int maxNameLength = 15;
    std::vector<std::string> names;
    std::vector<std::uint8_t> modifiedFlags;
    std::vector<std::int16_t> iconIds;
    std::vector<std::uint8_t> iconModifiedFlags;
};

// Size of the category area of a handheld application-info block.
constexpr std::size_t kHandheldCategoryBlockSize = 276;
