#pragma once
// The app-info block of the handheld outline database (type "DATO", creator "QOtl"): everything of an
// outline except its items, which are the database's records. The block carries the categories, the
// display and new-item options, the colour sets, the outline's identity, its stored filters and views, and
// some settings that belong to the handheld application alone, which the desktop carries through
// untouched.
//
// Numbers are big-endian as everywhere in a handheld file, except the outline id, the active filter, the
// zoom item and the id-set members, which the handheld keeps little-endian. Strings are Windows-1252 in the
// file and the ANSI code page in memory (CPalmArchive converts).

#include "PrcFile.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CCategoryList;
class CColorSet;
class CItemFilter;
class COutline;
class COutlineViewDef;

// ---------------------------------------------------------------------------------------------------
// One stored filter

// A date condition as the block stores it: the comparison, the packed date word and the day count.
struct PdbDateCondition {
    std::uint8_t comparison = 0;
    std::uint16_t date = 0;
    std::uint16_t dayCount = 1;
};

class CPdbFilter {
public:
    // The entry schema written; entries of an older schema lack the sort and next-action fields.
    static constexpr std::uint16_t schema = 4;

    CPdbFilter() = default;
    CPdbFilter(const CPdbFilter&) = default;
    CPdbFilter& operator=(const CPdbFilter&) = default;
    virtual ~CPdbFilter() = default;

    // The defaults, except that the generation and the new flag keep their values.
    void Reset();

    // Whether some condition is set (the stored form keeps no flag of its own).
    bool IsActive() const;
    bool HasStatus() const { return status != 0; }
    bool HasPriority() const { return prioritySet != 0; }
    bool HasLink() const { return link != 0; }
    bool HasTaskType() const { return taskType != 0; }
    bool HasText() const { return !text.empty(); }
    bool HasContact() const { return !contact.empty(); }
    // A keyword list, or the comparison "empty" (4), which needs none.
    bool HasKeywords() const { return !keywords.empty() || keywordComparison == 4; }
    bool HasCategories() const { return categories != 0xFFFFFFFFu; }

    // The priority set byte follows the value: 0 turns the condition off.
    void SetPriority(std::uint8_t value);

    void FromItemFilter(const CItemFilter& filter);
    void ToItemFilter(CItemFilter& filter) const;

    void Write(CPalmArchive& archive) const;
    // Reads one entry; throws CArchiveException when the block ends inside it.
    void Read(CPalmArchive& archive);

    std::string name;
    std::uint16_t status = 0;
    PdbDateCondition start;
    std::uint8_t prioritySet = 0;
    std::uint8_t priority = 0;
    std::uint8_t link = 0;
    std::uint16_t taskType = 0;
    std::string text;
    std::uint8_t flat = 0;
    std::uint8_t reverse = 0;
    std::uint8_t hidesBranch = 0;
    PdbDateCondition due;
    PdbDateCondition completed;
    // Bit i for each category slot i of the condition; 0xFFFFFFFF when there is no category condition.
    std::uint32_t categories = 0xFFFFFFFFu;
    std::string contact;
    std::string keywords;  // '|'-separated
    std::uint8_t keywordComparison = 0;
    std::uint8_t searchNotes = 0;
    std::uint32_t generation = 1;
    std::uint8_t isNew = 1;
    std::string originalName;
    std::uint8_t sortKey = 0;
    std::uint8_t sortDescending = 0;
    std::uint8_t nextAction = 0;
    std::uint8_t nextActionByte = 0;
    std::uint8_t nextActionAttribute = 1;
    std::uint8_t shallow = 0;
    std::uint8_t scopeLevel = 0;
};

// ---------------------------------------------------------------------------------------------------
// One stored view

// The handheld's column keys; desktop columns without a key are not stored.
constexpr std::uint16_t kPdbTextColumnKey = 10;
// The handheld key of a desktop column id; 0 when the column has none.
std::uint16_t PdbColumnKeyFromColumnId(int columnId);
// The desktop column id of a handheld key; -1 when there is none.
int ColumnIdFromPdbColumnKey(std::uint16_t key);

class CPdbView {
public:
    static constexpr std::uint16_t schema = 2;
    static constexpr int maxColumns = 16;

    CPdbView() = default;
    explicit CPdbView(const std::string& name) : name(name) {}
    CPdbView(const CPdbView&) = default;
    CPdbView& operator=(const CPdbView&) = default;
    virtual ~CPdbView() = default;

    // The defaults; the name is kept.
    void Reset();

    int GetColumnCount() const { return columnCount; }
    std::uint16_t GetColumnKey(int index) const;
    // The width in use: the alternate one while the alternate flag is set.
    std::uint16_t GetColumnWidth(int index) const;
    int FindColumn(std::uint16_t key) const;
    // False, and nothing removed, for the text column or the only column.
    bool RemoveColumnAt(int index);
    // The index removed; -1 when the key is absent or its column may not be removed.
    int RemoveColumn(std::uint16_t key);
    // position -1 appends. The key is first removed from where it stands. A full view takes no more.
    void InsertColumn(int position, std::uint16_t key, std::uint16_t width);
    void SetColumnWidth(int index, std::uint16_t width);

    void SetFilterName(const std::string& filter);
    void ClearFilterName();

    void FromViewDef(const COutlineViewDef& view, const COutline& outline);
    void ToViewDef(COutlineViewDef& view) const;

    void Write(CPalmArchive& archive) const;
    // Reads one entry; a stored view of more than 16 columns keeps its first 16. Throws
    // CArchiveException when the block ends inside it.
    void Read(CPalmArchive& archive);

    std::string name;
    std::uint8_t showCompletionStatus = 1;
    std::uint8_t showPriority = 0;
    std::uint8_t hideNumbers = 0;
    std::uint8_t hasFilter = 0;
    std::string filterName;
    std::uint8_t hasColorBy = 0;
    std::uint8_t colorBy = 0;
    std::uint16_t columnCount = 0;
    std::array<std::uint16_t, maxColumns> keys{};
    std::array<std::uint16_t, maxColumns> widths{};
    std::array<std::uint16_t, maxColumns> alternateWidths{};
    // The alternate widths are in use; never stored, clear after reading.
    bool alternate = false;
};

// ---------------------------------------------------------------------------------------------------
// The block

// Sizes of the raw parts of the block.
constexpr std::size_t kPdbCategoryBlockSize = 276;
constexpr std::size_t kPdbOptionsBlockSize = 44;
constexpr std::size_t kPdbColorSetSize = 76;

// The Palm OS category block of a category list: labels of at most 15 characters, unique id i for slot i,
// last unique id 15, no renamed flags.
void PackCategoryBlock(std::uint8_t* block, const CCategoryList& list);
// One colour set: entries of index, red, green, blue; the generation little-endian at offset 64.
void PackColorSet(std::uint8_t* entry, const CColorSet& set);
// An id set: a u16 count and each id little-endian (see the block's description).
void WritePdbIdSet(CPalmArchive& archive, const std::set<std::uint32_t>& ids);
void ReadPdbIdSet(CPalmArchive& archive, std::set<std::uint32_t>& ids);

class CTarvikAppInfo : public CPrcAppInfo {
public:
    static constexpr std::uint16_t currentVersion = 11;
    // Results of Read.
    static constexpr int readOk = 0;
    static constexpr int readOldVersion = 0x4018;  // version 7 or lower: nothing after the version read
    static constexpr int readDamaged = -1;         // the block ends inside a member: nothing taken
    static constexpr int readNoBlock = -2;         // no block was offered

    // Every member at the value a new export gives it, so a database without a usable block still has
    // defined handheld settings to carry through.
    CTarvikAppInfo();
    ~CTarvikAppInfo() override = default;
    CTarvikAppInfo(const CTarvikAppInfo&) = default;
    CTarvikAppInfo& operator=(const CTarvikAppInfo&) = default;

    bool IsOwnDatabase(const std::string& creator, const std::string& type) const override;
    void Write(CPalmArchive& archive) override;
    // All or nothing: a block that ends inside a member changes no member and gives readDamaged.
    int Read(const std::uint8_t* data, std::size_t size) override;

    // What the last Read gave; readNoBlock before any.
    int GetReadResult() const { return readResult; }
    // A block of a version this program understands was read: only then does it describe the outline.
    bool IsLoaded() const { return readResult == readOk; }

    bool FromOutline(const COutline& outline);
    bool ToOutline(COutline& outline) const;
    void KeepHandheldFields(const CTarvikAppInfo& partner);
    // The single default view of blocks older than version 10.
    void ResetViews();
    int GetFilterCount() const { return static_cast<int>(filters.size()); }
    void SetCategoryIcons(const CCategoryList& list);
    void WriteViews(CPalmArchive& archive) const;
    void ReadViews(CPalmArchive& archive);

    // The members in the order of the block.
    std::array<std::uint8_t, kPdbCategoryBlockSize> categoryBlock{};
    std::uint16_t version = currentVersion;
    std::uint32_t dateStamp = 0;  // PackPalmDateTime with its big-endian flag
    std::uint8_t categoryIndex = 0;
    std::uint8_t syncModified = 0;
    std::array<std::uint8_t, kPdbOptionsBlockSize> options{};
    std::uint16_t handheldWord1 = 0;
    std::uint32_t currentItem = 0;
    std::uint16_t cursor = 0;
    std::array<std::uint16_t, 4> handheldWords2To5{0, 0xFFFF, 0, 0};
    std::array<std::uint8_t, 8> handheldBytes{0, 1, 0, 0, 0, 0, 0, 0};
    std::uint8_t handheldByte1 = 0;
    std::uint8_t handheldByte2 = 1;
    std::string handheldString1;
    std::uint8_t handheldByte3 = 0;
    std::uint32_t syncGeneration = 0;
    std::string computerName;
    std::array<std::array<std::uint8_t, kPdbColorSetSize>, 4> colorSets{};
    std::uint32_t outlineId = 0;
    std::uint16_t handheldWord6 = 0;
    std::uint8_t handheldByte4 = 1;
    std::uint16_t activeFilter = 0xFFFF;  // 0xFFFF none
    std::vector<CPdbFilter> filters;
    std::uint16_t zoomItem = 0xFFFF;  // 0xFFFF none
    std::uint8_t handheldByte5 = 0;
    std::uint8_t handheldByte6 = 0;
    std::set<std::uint32_t> collapsedIds;
    std::set<std::uint32_t> deletedIds;
    std::set<std::uint32_t> thirdIds;
    std::string outlineCategory;  // version 9
    std::uint32_t handheldDword = 0;
    std::uint8_t handheldByte7 = 0;
    std::array<std::uint32_t, 16> categoryIcons;  // version 10; 0xFFFFFFFF no icon
    std::uint16_t currentView = 0;
    std::uint16_t secondView = 0;
    std::uint8_t viewsFlag = 1;
    std::vector<CPdbView> views;
    std::string customLabel = "Cost";  // version 11
    std::uint8_t customLabelModified = 0;
    std::array<std::uint8_t, 4> rollupCustom{1, 0, 0, 0};  // enabled, modified, operation, include

private:
    // Reads every member; throws CArchiveException when the bytes run out.
    int ReadMembers(CPalmArchive& archive);

    int readResult = readNoBlock;
};
