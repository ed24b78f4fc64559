/*
 * Moves the defaults for new outlines between the object and the profile. LoadDefaults and
 * SaveDefaults mirror each other entry by entry, so a key, its type and its numbering have to
 * change in both. Most entries fall back to a fixed value when missing, but the view list and the
 * category names then keep what the object already holds. Order matters while loading: the
 * categories come before the colours, because their count sets the size of the first colour set.
 */
#include "OutlineDefaults.h"

#include "DocumentStringIds.h"
#include "Profile.h"
#include "StringTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace {

using namespace DocumentStringId;
constexpr int kDefaultCategoryCount = 3;
constexpr const char* kLegacyColumns = "Columns";

std::string Key(const char* prefix, int n) { return prefix + std::to_string(n); }

// The underscore keeps the two numbers apart: set 1, index 12 gives "Color1_12" and set 11, index
// 2 gives "Color11_2", which would otherwise be the same key.
std::string ColorKey(int set, int index) { return "Color" + std::to_string(set) + "_" + std::to_string(index); }

int ReadInt(const char* entry, int defaultValue)
{
    return GetProfileInt(COutlineDefaults::section, entry, defaultValue);
}

bool ReadBool(const char* entry, bool defaultValue)
{
    return GetProfileBool(COutlineDefaults::section, entry, defaultValue);
}

void WriteInt(const std::string& entry, int value) { WriteProfileInt(COutlineDefaults::section, entry, value); }

void WriteBool(const char* entry, bool value) { WriteProfileBool(COutlineDefaults::section, entry, value); }

// Low byte first: the bytes 0x2C 0x01 give 0x012C, or 300. There is no bounds check, so the caller
// makes sure that at + 1 is inside the vector.
std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The older profile value "Columns" is a column layout record: a 16-bit count, 2 unused bytes, then
// eighteen entries of an 8-bit column id, an unused byte and a 16-bit width. Only the entries the
// bytes hold are taken; the view list's reset limits the count and drops unknown ids.
constexpr int kProfileColumnEntries = 18;
// The loop below writes columns up to index 17; this stops the build if the layout's limit ever
// drops below the record's eighteen entries.
static_assert(kProfileColumnEntries <= kMaxOutlineColumns);
OutlineColumnLayout LegacyColumnLayout(const std::vector<std::uint8_t>& bytes)
{
    OutlineColumnLayout layout;
    if (bytes.size() >= 2)
        layout.count = ReadU16(bytes, 0);
    for (int i = 0; i < kProfileColumnEntries; ++i) {
        // Entries are four bytes each after a four-byte head, so entry 0 starts at 4 and entry 17
        // at 72, and a full record has 76 bytes. A 10-byte value yields entry 0 only, as entry 1
        // would need bytes 8 to 11.
        const std::size_t at = 4 + 4 * static_cast<std::size_t>(i);
        if (at + 4 > bytes.size())
            break;
        layout.columns[i].id = bytes[at];
        layout.columns[i].width = ReadU16(bytes, at + 2);
    }
    return layout;
}

}  // namespace

// Style 1 is also the fallback in LoadDefaults, so an object that was never loaded numbers its
// levels like one loaded from an empty profile.
COutlineDefaults::COutlineDefaults()
{
    std::fill(std::begin(numberingStyles), std::end(numberingStyles), std::uint8_t{1});
}

void COutlineDefaults::LoadDefaults()
{
    defaultType = static_cast<std::uint32_t>(ReadInt("NewItemType", 1));
    defaultPriority = static_cast<std::uint32_t>(ReadInt("Priority", 1));
    defaultStartDate = static_cast<std::uint32_t>(ReadInt("StartDate", 0));
    defaultDueDate = static_cast<std::uint32_t>(ReadInt("DueDate", 0));
    defaultCategory = static_cast<std::uint32_t>(ReadInt("Category", 0));
    defaultKeywords = static_cast<std::uint32_t>(ReadInt("Keywords", 0));
    autoTodoLink = ReadBool("AutoLinkToDo", false);

    fullNumberTo = static_cast<std::uint32_t>(ReadInt("LongNumbers", 0));
    numbersHidden = ReadBool("HideNumbers", false);
    showCompletionStatus = ReadBool("ShowCompletion", true);
    showPriority = ReadBool("ShowPriority", false);
    showNotes = ReadBool("ShowNotes", false);
    showDates = static_cast<std::uint32_t>(ReadInt("ShowDates", 0));
    showSelectionGutter = ReadBool("ShowGutter", true);
    // Levels count from 0 in the array but from 1 in the profile: index 0 is "Level1Numbering".
    // The temporary string lives until the end of the whole statement, so the pointer from c_str
    // stays valid during the read.
    for (int level = 0; level < numberingLevels; ++level)
        numberingStyles[level] = static_cast<std::uint8_t>(ReadInt(Key("Level", level + 1).append("Numbering").c_str(), 1));

    customLabel = GetProfileString(section, "Custom1Label", "Cost");
    rollupStatus = ReadBool("RollUpCompletion", true);
    rollupDates = ReadBool("RollUpDates", true);
    rollupCustom = ReadBool("RollUpCustom", true);
    rollupCustomOperation = static_cast<std::uint8_t>(ReadInt("RollUpCustomOp", 0));
    rollupCustomInclude = static_cast<std::uint8_t>(ReadInt("RollUpCustomScope", 0));

    // A non-empty "Views" wins, and the older "Columns" is read only without it. With neither, the
    // view list stays as it was.
    const std::string views = GetProfileString(section, "Views");
    std::vector<std::uint8_t> columns;
    if (!views.empty())
        viewDefs.LoadXmlString(views);
    else if (GetProfileBinary(section, kLegacyColumns, columns))
        viewDefs.ResetToDefault(LegacyColumnLayout(columns));

    // Slot 0 always comes from the string table; the profile names slots 1 to 15, and a missing or
    // empty name leaves its slot as it is.
    categories.LoadFromResources(kFirstDefaultCategoryString, kDefaultCategoryCount);
    for (int slot = 1; slot < static_cast<int>(categories.GetMaxCount()); ++slot) {
        const std::string name = GetProfileString(section, Key("Category", slot));
        if (name.empty())
            continue;
        categories.SetName(slot, name, true);
        // Reached only for a slot with a stored name, so an icon stored without one is ignored. A
        // name without an icon gets -1.
        categories.SetIcon(slot, GetProfileInt(section, Key("CategoryIcon", slot), -1), true);
    }

    // Has to follow the category loading, since GetCount includes the names just read. Only set 0
    // is resized; the other sets are read at the size they already have.
    colorSets.sets[0].SetSize(categories.GetCount());
    for (int set = 0; set < CColorSets::setCount; ++set) {
        CColorSet& colors = colorSets.sets[set];
        // A colour that is not stored becomes 0, which is black, and replaces whatever the set
        // held.
        for (int index = 0; index < colors.GetSize(); ++index)
            colors.SetColor(index, static_cast<std::uint32_t>(GetProfileInt(section, ColorKey(set, index), 0)));
    }

    colorBy = static_cast<std::uint32_t>(ReadInt("ColorBy", 0));
    colorCompleted = ReadBool("ColorCompleted", false);
    completedColor = static_cast<std::uint32_t>(ReadInt("CompletedColor", 0x8C8C8C));
}

void COutlineDefaults::SaveDefaults() const
{
    WriteInt("NewItemType", static_cast<int>(defaultType));
    WriteInt("Priority", static_cast<int>(defaultPriority));
    WriteInt("StartDate", static_cast<int>(defaultStartDate));
    WriteInt("DueDate", static_cast<int>(defaultDueDate));
    WriteInt("Category", static_cast<int>(defaultCategory));
    WriteInt("Keywords", static_cast<int>(defaultKeywords));
    WriteBool("AutoLinkToDo", autoTodoLink);

    WriteInt("LongNumbers", static_cast<int>(fullNumberTo));
    WriteBool("HideNumbers", numbersHidden);
    WriteBool("ShowCompletion", showCompletionStatus);
    WriteBool("ShowPriority", showPriority);
    WriteBool("ShowNotes", showNotes);
    WriteInt("ShowDates", static_cast<int>(showDates));
    WriteBool("ShowGutter", showSelectionGutter);
    for (int level = 0; level < numberingLevels; ++level)
        WriteInt(Key("Level", level + 1).append("Numbering"), numberingStyles[level]);

    WriteProfileString(section, "Custom1Label", customLabel);
    WriteBool("RollUpCompletion", rollupStatus);
    WriteBool("RollUpDates", rollupDates);
    WriteBool("RollUpCustom", rollupCustom);
    WriteInt("RollUpCustomOp", rollupCustomOperation);
    WriteInt("RollUpCustomScope", rollupCustomInclude);

    // Once this is stored, the next LoadDefaults takes the views from here and no longer looks at
    // "Columns".
    WriteProfileString(section, "Views", viewDefs.ToXmlString());

    // Starts at 1 because LoadDefaults takes slot 0 from the string table and would never read its
    // entry.
    for (int slot = 1; slot < categories.GetCount(); ++slot) {
        WriteProfileString(section, Key("Category", slot), categories.GetName(slot));
        WriteInt(Key("CategoryIcon", slot), categories.GetIcon(slot));
    }

    for (int set = 0; set < CColorSets::setCount; ++set) {
        const CColorSet& colors = colorSets.sets[set];
        for (int index = 0; index < colors.GetSize(); ++index)
            WriteInt(ColorKey(set, index), static_cast<int>(colors.GetColor(index)));
    }

    WriteInt("ColorBy", static_cast<int>(colorBy));
    WriteBool("ColorCompleted", colorCompleted);
    WriteInt("CompletedColor", static_cast<int>(completedColor));
}

bool COutlineDefaults::HasLegacyColumns() const
{
    // The bytes are dropped; only whether the value could be read counts. The answer doesn't
    // depend on "Views", so it can be true even when LoadDefaults passes the old value over.
    std::vector<std::uint8_t> bytes;
    return GetProfileBinary(section, kLegacyColumns, bytes);
}
