/*
 * Loads an outline from the older binary format: the header, then the items, then the known ids,
 * from one archive read strictly forward. The version decides which header fields are present, so
 * a field must be read in its place even when its value is dropped, or everything after it shifts.
 * What a version lacks gets a default or is derived from an older field. Some values wait in
 * locals and reach the outline only at the end of the header.
 */
#include "LegacyOutline.h"

#include "Archive.h"
#include "CodePage.h"
#include "Outline.h"

#include <ctime>
#include <string_view>

namespace {

// The sixteen labels take bytes 2 to 257 of this block, and the rest is read but not used.
constexpr std::size_t kCategoryBlockSize = 276;
// 4 bytes of count and padding plus 16 entries of 4 bytes, so the last entry ends exactly at byte
// 68.
constexpr std::size_t kColumnBlockSize = 68;
constexpr int kLegacyColumnEntries = 16;
// Guards the loop in LegacyColumns, which writes this many entries into the layout.
static_assert(kLegacyColumnEntries <= kMaxOutlineColumns);

// Numbering styles of levels 0-3 for each of the older files' numbering schemes.
constexpr std::uint8_t kNumberingSchemes[8][4] = {
    {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 1, 3}, {1, 1, 3, 1}, {1, 3, 1, 1}, {2, 1, 3, 1}, {2, 1, 1, 1}, {2, 3, 1, 1},
};

// The highest numbering style (5, "i.").
constexpr std::uint8_t kLastNumberingStyle = 5;

// A handheld category label: up to its NUL, at most 16 bytes, Windows-1252.
std::string LegacyLabel(std::string_view block, std::size_t slot)
{
    // Slot 3 starts at byte 50. A label that fills all 16 bytes has no NUL and is taken whole.
    std::string_view label = block.substr(2 + 16 * slot, 16);
    const std::size_t nul = label.find('\0');
    if (nul != std::string_view::npos)
        label = label.substr(0, nul);
    return ConvertCodePage(label, CP_WINDOWS_1252, GetAnsiCodePage());
}

std::uint16_t ReadU16(std::string_view bytes, std::size_t at)
{
    // Low byte first. The casts to unsigned char keep a byte of 0x80 or more from sign-extending
    // over the other half.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The older files' column block: a 16-bit count, 2 unused bytes, 16 entries of an 8-bit column id, an
// unused byte and a 16-bit width, laid into the eighteen entries of a column layout (the last two zero).
// The view list's reset limits the count and drops unknown ids.
OutlineColumnLayout LegacyColumns(std::string_view block)
{
    OutlineColumnLayout layout;
    layout.count = ReadU16(block, 0);
    for (int i = 0; i < kLegacyColumnEntries; ++i) {
        const std::size_t at = 4 + 4 * static_cast<std::size_t>(i);
        layout.columns[i].id = static_cast<std::uint8_t>(block[at]);
        layout.columns[i].width = ReadU16(block, at + 2);
    }
    return layout;
}

}  // namespace

void ReadLegacyOutlineHeader(COutline& o, CArchive& ar, std::uint32_t version)
{
    const std::uint32_t v = version;

    // Fields present in every version.
    const std::uint32_t numberingScheme = ar.ReadDWord();
    const std::uint32_t fullNumberTo = ar.ReadDWord();
    const std::uint32_t showCompletionStatus = ar.ReadDWord();
    const std::uint32_t showPriority = ar.ReadDWord();
    const std::uint32_t showNotes = ar.ReadDWord();
    const std::uint32_t showDates = ar.ReadDWord();
    const std::uint32_t rollupStatus = ar.ReadDWord();
    const std::uint32_t defaultType = ar.ReadDWord();
    const std::uint32_t defaultPriority = ar.ReadDWord();
    const std::uint32_t currentItem = ar.ReadDWord();
    const std::uint32_t cursor = ar.ReadDWord();

    // Checked after the common fields are read but before the outline is touched, so a file that
    // is too new changes nothing in it.
    if (v > kLegacyOutlineVersion)
        throw CArchiveException(CArchiveException::badSchema,
                                "outline file version " + std::to_string(v) + " is newer than this program can read");
    if (v < kLegacyOutlineVersion) {
        o.convertedFromLegacy = true;
        o.deletedLinks.Clear();
    }

    // Values of the flags and options that are read or defaulted below, stored at the end.
    bool syncModified = o.syncModified;
    bool linksModified = o.linksModified;
    bool rollupDates = o.rollupDates;
    bool showSelectionGutter = o.showSelectionGutter;
    bool autoTodoLink = o.autoTodoLink;
    bool categoryModified = o.categoryModified;
    bool numbersHidden = o.numbersHidden;
    std::uint32_t colorBy = o.colorBy;

    // Defaults run from the newest group of fields to the oldest, and an old file passes through
    // several: version 3 takes the blocks for below 7, 6, 5 and 4.
    if (v < 7) {
        o.activeFilter = -1;
        o.filters.RemoveAll();
        o.zoomItem = -1;
        showSelectionGutter = true;
        // These files have one rollup setting, so it stands for dates as well as status.
        rollupDates = rollupStatus != 0;
    }
    if (v < 6) {
        o.colorSets.ResetDefaults();
        colorBy = 0;
        linksModified = false;
        // Files this old carry no id, so one is made from the clock and kept to 24 bits.
        o.outlineId = static_cast<std::uint32_t>(std::time(nullptr)) & 0xFFFFFFu;
    }
    if (v < 5) {
        o.defaultStartDate = 0;
        o.defaultDueDate = 0;
        o.defaultCategory = 0;
    }
    if (v < 4)
        o.RemoveAllFilters();
    if (v < 3) {
        o.syncGeneration = 1;
        syncModified = true;
    }
    if (v < 2) {
        o.items.SetDefaultCategories();
        o.categoryIndex = 0;
    }

    std::string colourBlock;  // field 24, spread to every set below version 9
    if (v >= 2) {
        if (v < 7) {
            const std::string block = ar.ReadBytes(kCategoryBlockSize);
            std::uint32_t modified[16];
            // The flags follow the whole label block, so all sixteen are read before any slot is
            // handled.
            for (std::uint32_t& flag : modified)
                flag = ar.ReadDWord();
            CCategoryList& categories = o.items.GetCategories();
            for (std::size_t slot = 0; slot < 16; ++slot) {
                const std::string name = LegacyLabel(block, slot);
                // An empty label keeps the slot's present name, and a set flag still marks the
                // slot as modified.
                if (!name.empty())
                    categories.SetName(static_cast<int>(slot), name, modified[slot] != 0);
                else if (modified[slot] != 0)
                    categories.SetModified(static_cast<int>(slot), true);
            }
        }
        ar.ReadString();  // not used
        ar.ReadDWord();   // not used
        o.categoryIndex = ar.ReadDWord();
    }
    if (v >= 3) {
        // Emptied first, so no id from before the load can remain.
        o.collapsedIds.clear();
        o.collapsedIds.Serialize(ar);
        ar.ReadDWord();  // not used
        o.syncGeneration = ar.ReadDWord();
        syncModified = ar.ReadDWord() != 0;
    }
    if (v >= 4) {
        if (v <= 6)
            ar.Skip(40);  // not used
        if (v >= 5) {
            o.defaultStartDate = ar.ReadDWord();
            o.defaultDueDate = ar.ReadDWord();
            o.defaultCategory = ar.ReadDWord();
        }
        if (v >= 6) {
            // The reads from here to the links flag follow the file's order: columns, colour
            // block, colour choice, outline id, flag.
            o.viewDefs.ResetToDefault(LegacyColumns(ar.ReadBytes(kColumnBlockSize)));
            colourBlock = ar.ReadBytes(CColorSet::legacyBlockSize);
            o.colorSets.sets[0].SetFromLegacy(colourBlock);
            colorBy = ar.ReadDWord();
            o.outlineId = ar.ReadDWord();
            linksModified = ar.ReadDWord() != 0;
        }
        if (v >= 7) {
            // Going through a signed 16-bit type turns a stored 0xFFFF into -1, the value for no
            // active filter, instead of 65535.
            o.activeFilter = static_cast<std::int16_t>(ar.ReadWord());
            o.filters.Serialize(ar);
            o.zoomItem = static_cast<std::int32_t>(ar.ReadDWord());
            rollupDates = ar.ReadDWord() != 0;
            showSelectionGutter = ar.ReadDWord() != 0;
        }
        if (v >= 8)
            o.deletedLinks.Serialize(ar);
        if (v >= 9) {
            const std::string styles = ar.ReadBytes(8);
            for (std::size_t level = 0; level < 8; ++level) {
                const auto style = static_cast<std::uint8_t>(styles[level]);
                // A style above 5 would have no format, so the level is left without a number.
                o.numberingStyles[level] = style <= kLastNumberingStyle ? style : 0;
            }
            // Version 9 and later store a block for each set, including the first, so this
            // replaces what the single block gave it.
            for (CColorSet& set : o.colorSets.sets)
                set.SetFromLegacy(ar.ReadBytes(CColorSet::legacyBlockSize));
            autoTodoLink = ar.ReadByte() != 0;
            categoryModified = ar.ReadByte() != 0;
        }
    }

    // Members an older header does not carry. Headers that end early (below version 4) still give the
    // later members these values.
    if (v < 9) {
        autoTodoLink = false;
        categoryModified = false;
        // The scheme number indexes a table of eight rows, and a larger one leaves the styles as
        // they were. Scheme 3 gives levels 0 to 3 the styles 1, 1, 3, 1. Deeper levels are not
        // touched.
        if (numberingScheme < 8)
            for (std::size_t level = 0; level < 4; ++level)
                o.numberingStyles[level] = kNumberingSchemes[numberingScheme][level];
        // Set 0 already has the block. Below version 6 none was read and the sets keep their
        // defaults.
        if (v >= 6)
            for (std::size_t i = 1; i < CColorSets::setCount; ++i)
                o.colorSets.sets[i].SetFromLegacy(colourBlock);
    }
    // From here each version adds its fields at the end of the header, so these tests must stay in
    // rising order to match the file.
    if (v >= 10)
        numbersHidden = ar.ReadByte() != 0;
    else
        numbersHidden = false;
    o.defaultKeywords = v >= 11 ? ar.ReadDWord() : 0;
    o.notePanePercent = v >= 12 ? ar.ReadDWord() : 20;
    if (v >= 13) {
        ar.Skip(2);  // not used
        o.customLabel = ar.ReadString();
        o.customLabelModified = ar.ReadByte() != 0;
    } else {
        o.customLabel = "Cost";
        o.customLabelModified = false;
    }
    if (v >= 14) {
        o.rollupCustom = ar.ReadByte() != 0;
        o.rollupCustomModified = ar.ReadByte() != 0;
        o.rollupCustomOperation = ar.ReadByte();
        o.rollupCustomInclude = ar.ReadByte();
    } else {
        o.rollupCustom = true;
        o.rollupCustomModified = false;
        o.rollupCustomOperation = 0;
        o.rollupCustomInclude = 0;
    }

    o.fullNumberTo = fullNumberTo;
    o.showCompletionStatus = showCompletionStatus != 0;
    o.showPriority = showPriority != 0;
    o.showNotes = showNotes != 0;
    o.showDates = showDates;
    o.rollupStatus = rollupStatus != 0;
    o.rollupDates = rollupDates;
    o.defaultType = defaultType;
    o.defaultPriority = defaultPriority;
    // The conversion to a signed type makes a stored 0xFFFFFFFF -1. The same goes for the cursor.
    o.currentItem = static_cast<int>(currentItem);
    o.cursor = static_cast<int>(cursor);
    o.syncModified = syncModified;
    o.colorBy = colorBy;
    o.linksModified = linksModified;
    o.showSelectionGutter = showSelectionGutter;
    o.autoTodoLink = autoTodoLink;
    o.categoryModified = categoryModified;
    o.numbersHidden = numbersHidden;
    // The outline category names one of the sixteen category slots; any other index names none.
    if (o.categoryIndex >= 16)
        o.categoryIndex = 0;
    o.previousFilter = -1;
}

void ReadLegacyOutlineBody(COutline& o, CArchive& ar, std::uint32_t version)
{
    // The header must come first: it moves the archive to the start of the items and throws for a
    // version it cannot read, before any item is loaded.
    ReadLegacyOutlineHeader(o, ar, version);
    o.items.Serialize(ar);
    o.knownIds.clear();
    o.knownIds.Serialize(ar);
}
