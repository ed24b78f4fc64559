/*
 * Converts between a desktop outline and the binary settings block of a handheld outline database.
 * On the way out, FromOutline fills the members of CTarvikAppInfo, KeepHandheldFields can then put
 * back values that belong to the handheld, and Write sends the members to the archive in a fixed
 * order. On the way in, Read parses the bytes into the members and ToOutline applies them to a
 * COutline. CPdbFilter and CPdbView do the same work for one filter and one view, each with a
 * schema number ahead of its fields. Writers and readers mirror each other field by field, so a
 * change to one side needs the same change to the other.
 */
#include "TarvikAppInfo.h"

#include "Archive.h"
#include "CategoryList.h"
#include "ColorSet.h"
#include "ColumnKinds.h"
#include "ItemFilter.h"
#include "Outline.h"
#include "OutlineViewDef.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Desktop column id -> handheld key; 0 where the handheld has no such column.
constexpr std::uint16_t kColumnKeys[] = {
    2,   // 0 start date
    1,   // 1 due date
    3,   // 2 completed date
    0, 0, 0,
    9,   // 6 category
    12,  // 7 note
    11,  // 8 link
    0,
    10,  // 10 text
    0,
    5,   // 12 days until due
    13,  // 13 contact
    8,   // 14 keywords
    0, 0, 0,
};
// The table is indexed by column id, so the position of an entry matters, while the assert can
// check only how many there are. A new column kind stops the build until it gets an entry here.
static_assert(std::size(kColumnKeys) == ColumnKind::count, "every column kind needs its handheld key (0: none)");

// Counts in the block are 16-bit; longer lists are cut so that the count still describes what follows.
constexpr std::size_t kMaxStoredCount = 0xFFFF;

std::uint8_t Flag(bool value)
{
    return value ? 1 : 0;
}

// One byte followed by two words, in the same order as in ReadDateCondition. The pair serves the
// start, due and completed conditions of a filter alike.
void WriteDateCondition(CPalmArchive& archive, const PdbDateCondition& condition)
{
    archive.WriteByte(condition.comparison);
    archive.WriteWord(condition.date);
    archive.WriteWord(condition.dayCount);
}

void ReadDateCondition(CPalmArchive& archive, PdbDateCondition& condition)
{
    archive.ReadByte(condition.comparison);
    archive.ReadWord(condition.date);
    archive.ReadWord(condition.dayCount);
}

// The casts keep the low 16 bits, so a negative day count survives as its bit pattern: -3 is
// stored as 0xFFFD, and the cast to short in ToDateCondition turns it back into -3.
PdbDateCondition FromDateCondition(const CDateCondition& condition)
{
    PdbDateCondition stored;
    stored.comparison = static_cast<std::uint8_t>(condition.comparison);
    stored.date = static_cast<std::uint16_t>(condition.GetPackedDate());
    stored.dayCount = static_cast<std::uint16_t>(condition.dayCount);
    return stored;
}

CDateCondition ToDateCondition(const PdbDateCondition& stored)
{
    return CDateCondition(stored.comparison, static_cast<short>(stored.date), static_cast<short>(stored.dayCount));
}

// The handheld keeps these values little-endian; the archive writes big-endian, so they are swapped first.
void WriteLittleEndian16(CPalmArchive& archive, std::uint16_t value)
{
    // For 0x0102 the swap gives 0x0201, which the archive puts out as the bytes 02 01, low byte
    // first.
    archive.WriteWord(SwapBytes16(value));
}

void WriteLittleEndian32(CPalmArchive& archive, std::uint32_t value)
{
    archive.WriteDword(SwapBytes32(value));
}

// Reverse of WriteLittleEndian16: the bytes 02 01 arrive as 0x0201, and the swap gives back
// 0x0102.
std::uint16_t ReadLittleEndian16(CPalmArchive& archive)
{
    std::uint16_t value;
    archive.ReadWord(value);
    return SwapBytes16(value);
}

std::uint32_t ReadLittleEndian32(CPalmArchive& archive)
{
    std::uint32_t value;
    archive.ReadDword(value);
    return SwapBytes32(value);
}

// Puts the number together byte by byte, so p needs no alignment and the result does not depend on
// the byte order of the machine. Each byte is widened to 32 unsigned bits before the shift,
// because p[3] with its top bit set would not fit a signed int after moving up by 24.
std::uint32_t LoadLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Serves the generation number inside a packed colour set, which is built in a byte array and
// later written as raw bytes, so the archive does not arrange its byte order.
void StoreLittleEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A platform colour value (red in the low byte) from the handheld's red, green and blue bytes.
std::uint32_t MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}

// The offsets of the options block.
enum OptionOffset : std::size_t {
    // Offsets count bytes from the start of the options array. The numbering styles fill 28 to 35,
    // right up to the default keywords at 36, and the completed colour takes 40 to 43. The
    // kOptHandheld entries are the ones that KeepHandheldFields copies from the partner.
    kOptFullNumberTo = 1,
    kOptShowCompletionStatus = 2,
    kOptShowPriority = 3,
    kOptShowNotes = 4,
    kOptShowDates = 5,
    kOptRollupStatus = 6,
    kOptDefaultPriority = 7,
    kOptDefaultType = 8,  // u16
    kOptHandheldByte1 = 12,
    kOptHandheldByte2 = 13,
    kOptDefaultCategory = 15,
    kOptDefaultStartDate = 16,
    kOptDefaultDueDate = 17,
    kOptColorBy = 18,
    kOptRollupDates = 19,
    kOptHandheldDword = 20,  // 4 bytes
    kOptHandheldWord = 24,   // 2 bytes
    kOptAutoTodoLink = 26,
    kOptNumberingStyles = 28,  // 8 bytes
    kOptDefaultKeywords = 36,
    kOptColorCompleted = 37,
    kOptCompletedColor = 40,  // 0, red, green, blue
};

// The category block starts with one word of renamed bits, then come sixteen labels of 16 bytes
// and sixteen id bytes: 2 + 16 * 16 = 258, and 258 + 16 = 274. The label of slot 2 therefore
// starts at 2 + 32 = 34.
constexpr std::size_t kCategoryLabelsOffset = 2;
constexpr std::size_t kCategoryLabelSize = 16;
constexpr std::size_t kCategoryIdsOffset = 258;
constexpr std::size_t kCategoryLastIdOffset = 274;
// Sixteen colours of 4 bytes each come first in a colour set, so the generation number starts at
// 64.
constexpr std::size_t kColorGenerationOffset = 64;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CPdbFilter

void CPdbFilter::Reset()
{
    // A default entry is built and moved over this one, so a member added to the class later is
    // reset without a change here. The generation and isNew have to be carried into it first,
    // because the move replaces the whole object.
    CPdbFilter defaults;
    defaults.generation = generation;
    defaults.isNew = isNew;
    *this = std::move(defaults);
}

// One condition is enough to make the filter active. A date condition counts by its comparison
// alone, so a date left beside comparison 0 has no effect here. The sort order and the flat flag
// are not conditions and are not tested.
bool CPdbFilter::IsActive() const
{
    return status != 0 || start.comparison != 0 || due.comparison != 0 || completed.comparison != 0 ||
           prioritySet != 0 || link != 0 || taskType != 0 || !contact.empty() || !text.empty() || HasKeywords() ||
           HasCategories();
}

// A priority of 0 stands for no priority condition. Deriving prioritySet from the value keeps the
// two fields in step.
void CPdbFilter::SetPriority(std::uint8_t value)
{
    prioritySet = Flag(value != 0);
    priority = value;
}

void CPdbFilter::FromItemFilter(const CItemFilter& filter)
{
    name = filter.name;
    originalName = filter.originalName;
    status = static_cast<std::uint16_t>(filter.status);
    start = FromDateCondition(filter.startCondition);
    due = FromDateCondition(filter.dueCondition);
    completed = FromDateCondition(filter.completedCondition);
    // A priority can remain in the filter while its condition is switched off. Passing 0 in that
    // case keeps it out of the block and clears prioritySet as well.
    SetPriority(filter.priorityOn ? filter.priority : 0);
    link = filter.link;
    taskType = static_cast<std::uint16_t>(filter.taskType);
    text = filter.text;
    searchNotes = Flag(filter.searchNotes);
    contact = filter.contact;
    keywords = filter.keywords;
    keywordComparison = static_cast<std::uint8_t>(filter.keywordComparison);
    hidesBranch = Flag(filter.hidesBranch);
    shallow = Flag(filter.shallow);
    scopeLevel = filter.scopeLevel;
    flat = Flag(filter.flat);
    sortKey = static_cast<std::uint8_t>(filter.sortKey);
    sortDescending = Flag(filter.sortDescending);
    nextAction = Flag(filter.nextAction);
    nextActionAttribute = static_cast<std::uint8_t>(filter.nextActionAttribute);
    nextActionByte = filter.nextActionOption;
    reverse = Flag(filter.reverse);
    generation = static_cast<std::uint32_t>(filter.generation);
    isNew = Flag(filter.isNew);

    // Bit i stands for category slot i, so slots 0 and 3 give 1 + 8 = 9. The loop stops at 32
    // because shifting a 32-bit value by 32 or more is undefined.
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < filter.categories.size() && i < 32; ++i)
        if (filter.categories[i])
            mask |= std::uint32_t{1} << i;
    // An empty selection is stored with every bit set, so choosing no category and choosing all 32
    // look the same in the block.
    categories = mask == 0 ? 0xFFFFFFFFu : mask;
}

// Reverse of FromItemFilter. Most conditions go through the setters of CItemFilter, while plain
// settings are assigned directly. The categories come back from the mask, so a selection that was
// empty on the desktop returns as a mask with every bit set.
void CPdbFilter::ToItemFilter(CItemFilter& filter) const
{
    filter.name = name;
    filter.originalName = originalName;
    filter.SetStatus(status);
    filter.SetStartDateCondition(ToDateCondition(start));
    filter.SetDueDateCondition(ToDateCondition(due));
    filter.SetCompletedDateCondition(ToDateCondition(completed));
    filter.SetPriority(priority);
    filter.SetLinkCondition(link);
    filter.SetTaskType(taskType);
    filter.SetText(text);
    filter.searchNotes = searchNotes != 0;
    filter.SetContact(contact);
    filter.SetKeywords(keywords);
    filter.SetKeywordComparison(keywordComparison);
    filter.SetFilterHidesBranch(hidesBranch != 0);
    filter.shallow = shallow != 0;
    // The other readers keep the scope within the levels a filter can name.
    filter.scopeLevel = std::min<std::uint8_t>(scopeLevel, CItemFilter::maxScopeLevel);
    filter.flat = flat != 0;
    filter.sortKey = sortKey;
    filter.sortDescending = sortDescending != 0;
    filter.SetNextAction(nextAction != 0);
    filter.nextActionAttribute = nextActionAttribute;
    filter.nextActionOption = nextActionByte;
    filter.SetReverse(reverse != 0);
    filter.generation = static_cast<std::int32_t>(generation);
    filter.isNew = isNew != 0;
    filter.SetCategories(CCategorySet::FromMask(categories));
}

// The entry carries no length, so a reader finds a field only by reading the ones before it, and
// order and widths must match Read exactly. The schema of the class goes out and not the one an
// entry was read with, so an older entry is rewritten in the present layout, its tail holding the
// defaults that Read left there.
void CPdbFilter::Write(CPalmArchive& archive) const
{
    archive.WriteWord(schema);
    archive.WriteString(name);
    archive.WriteWord(status);
    WriteDateCondition(archive, start);
    archive.WriteByte(prioritySet);
    archive.WriteByte(priority);
    // A reserved word that Read steps over; leaving it out would shift the link byte and
    // everything after it.
    archive.WriteWord(std::uint16_t{0});
    archive.WriteByte(link);
    archive.WriteWord(taskType);
    archive.WriteString(text);
    archive.WriteByte(flat);
    archive.WriteByte(reverse);
    archive.WriteByte(hidesBranch);
    WriteDateCondition(archive, due);
    WriteDateCondition(archive, completed);
    archive.WriteDword(categories);
    archive.WriteString(contact);
    archive.WriteString(keywords);
    archive.WriteByte(keywordComparison);
    archive.WriteByte(searchNotes);
    archive.WriteDword(generation);
    archive.WriteByte(isNew);
    archive.WriteString(originalName);
    archive.WriteByte(sortKey);
    archive.WriteByte(sortDescending);
    archive.WriteByte(nextAction);
    archive.WriteByte(nextActionByte);
    archive.WriteByte(nextActionAttribute);
    archive.WriteByte(shallow);
    archive.WriteByte(scopeLevel);
}

void CPdbFilter::Read(CPalmArchive& archive)
{
    // Read into a fresh entry so a block that ends inside it leaves this one as it was.
    CPdbFilter entry;
    std::uint16_t entrySchema;
    std::uint16_t reserved;
    archive.ReadWord(entrySchema);
    archive.ReadString(entry.name);
    archive.ReadWord(entry.status);
    ReadDateCondition(archive, entry.start);
    archive.ReadByte(entry.prioritySet);
    archive.ReadByte(entry.priority);
    archive.ReadWord(reserved);
    archive.ReadByte(entry.link);
    archive.ReadWord(entry.taskType);
    archive.ReadString(entry.text);
    archive.ReadByte(entry.flat);
    archive.ReadByte(entry.reverse);
    archive.ReadByte(entry.hidesBranch);
    ReadDateCondition(archive, entry.due);
    ReadDateCondition(archive, entry.completed);
    archive.ReadDword(entry.categories);
    archive.ReadString(entry.contact);
    archive.ReadString(entry.keywords);
    archive.ReadByte(entry.keywordComparison);
    archive.ReadByte(entry.searchNotes);
    archive.ReadDword(entry.generation);
    archive.ReadByte(entry.isNew);
    archive.ReadString(entry.originalName);
    // Entries below schema 4 end after originalName. Reading on would take the first bytes of
    // whatever follows as sort and scope settings, and the rest of the block would be out of step.
    // For such entries the tail keeps the values of a newly built CPdbFilter.
    if (entrySchema >= 4) {
        archive.ReadByte(entry.sortKey);
        archive.ReadByte(entry.sortDescending);
        archive.ReadByte(entry.nextAction);
        archive.ReadByte(entry.nextActionByte);
        archive.ReadByte(entry.nextActionAttribute);
        archive.ReadByte(entry.shallow);
        archive.ReadByte(entry.scopeLevel);
    }
    *this = std::move(entry);
}

// ---------------------------------------------------------------------------------------------------
// CPdbView

std::uint16_t PdbColumnKeyFromColumnId(int columnId)
{
    // An id outside the table gives 0, the same answer as for a column the handheld lacks, so a
    // caller has just one value to test for. kLastColumnId must not run past the end of
    // kColumnKeys.
    if (columnId < 0 || columnId > kLastColumnId)
        return 0;
    return kColumnKeys[columnId];
}

int ColumnIdFromPdbColumnKey(std::uint16_t key)
{
    // Several ids have 0 in the table. Without this test key 0 would match id 3, the first of
    // them, and an empty key would turn into a real column.
    if (key == 0)
        return -1;
    // The non-zero keys in the table are all different, so the first match is the only one: key 9
    // gives id 6, and id 6 gives key 9 again.
    for (int id = 0; id <= kLastColumnId; ++id)
        if (kColumnKeys[id] == key)
            return id;
    return -1;
}

void CPdbView::Reset()
{
    // The view keeps its name across a reset. It has to be handed to the new object, because the
    // move replaces the name along with everything else.
    CPdbView defaults(name);
    *this = std::move(defaults);
}

std::uint16_t CPdbView::GetColumnKey(int index) const
{
    return index >= 0 && index < columnCount ? keys[static_cast<std::size_t>(index)] : 0;
}

// Each column has a width in both sets, and alternate selects the set to read from. An index
// outside the shown columns gives 0.
std::uint16_t CPdbView::GetColumnWidth(int index) const
{
    if (index < 0 || index >= columnCount)
        return 0;
    const auto i = static_cast<std::size_t>(index);
    return alternate ? alternateWidths[i] : widths[i];
}

// Only the first columnCount slots are searched, since the ones behind them can still hold the
// keys of removed columns.
int CPdbView::FindColumn(std::uint16_t key) const
{
    for (int i = 0; i < columnCount; ++i)
        if (keys[static_cast<std::size_t>(i)] == key)
            return i;
    return -1;
}

// A view keeps at least one column and does not give up its text column, so both of these removals
// are refused. The keys and the two width arrays run in parallel and have to shift together, or a
// column would take over the width of its neighbour.
bool CPdbView::RemoveColumnAt(int index)
{
    if (columnCount <= 1 || index < 0 || index >= columnCount)
        return false;
    if (keys[static_cast<std::size_t>(index)] == kPdbTextColumnKey)
        return false;
    for (int i = index; i + 1 < columnCount; ++i) {
        const auto to = static_cast<std::size_t>(i);
        keys[to] = keys[to + 1];
        widths[to] = widths[to + 1];
        alternateWidths[to] = alternateWidths[to + 1];
    }
    --columnCount;
    return true;
}

// Returns the index the column had, which InsertColumn needs to correct its target, or -1 when the
// key is not shown or RemoveColumnAt refuses.
int CPdbView::RemoveColumn(std::uint16_t key)
{
    const int index = FindColumn(key);
    if (index == -1 || !RemoveColumnAt(index))
        return -1;
    return index;
}

// Adds a column, or moves one that is already shown by taking it out first. The position counts in
// the list as it was before the removal, so it drops by one when the old place lay ahead of it. In
// a list A B C, moving A to 2 removes index 0, lowers 2 to 1 and gives B A C. Position -1 appends.
void CPdbView::InsertColumn(int position, std::uint16_t key, std::uint16_t width)
{
    const int removed = RemoveColumn(key);
    if (position == -1)
        position = columnCount;
    else if (removed != -1 && removed < position)
        --position;
    // If the slots are still full after the removal, nothing is inserted. FromViewDef makes room
    // beforehand for the one column it must not lose.
    if (columnCount >= maxColumns)
        return;
    // A position past the end appends, and one below -1 puts the column first.
    position = std::clamp<int>(position, 0, columnCount);
    // Runs from the end downwards so that each slot is copied before it is overwritten; the other
    // direction would spread one column over all the slots after it.
    for (int i = columnCount; i > position; --i) {
        const auto to = static_cast<std::size_t>(i);
        keys[to] = keys[to - 1];
        widths[to] = widths[to - 1];
        alternateWidths[to] = alternateWidths[to - 1];
    }
    const auto at = static_cast<std::size_t>(position);
    keys[at] = key;
    // Both width sets start out equal, so a column moved this way also loses a separate alternate
    // width.
    widths[at] = width;
    alternateWidths[at] = width;
    ++columnCount;
}

// Changes the set that alternate selects and leaves the other one alone, so GetColumnWidth returns
// the new width at once. An index outside the shown columns is ignored.
void CPdbView::SetColumnWidth(int index, std::uint16_t width)
{
    if (index < 0 || index >= columnCount)
        return;
    const auto i = static_cast<std::size_t>(index);
    if (alternate)
        alternateWidths[i] = width;
    else
        widths[i] = width;
}

void CPdbView::SetFilterName(const std::string& filter)
{
    // The flag and not the text decides whether the view has a filter, so it is set together with
    // the name, even if that name is empty.
    hasFilter = 1;
    filterName = filter;
}

void CPdbView::ClearFilterName()
{
    hasFilter = 0;
    filterName.clear();
}

void CPdbView::FromViewDef(const COutlineViewDef& view, const COutline& outline)
{
    hasColorBy = Flag(view.hasColorBy);
    colorBy = view.hasColorBy ? static_cast<std::uint8_t>(view.colorBy) : 0;
    if (view.hasFilter)
        SetFilterName(view.filterName);
    else
        ClearFilterName();
    // Hidden numbers and the two show flags below belong to the whole outline on the desktop, so
    // views stored from one outline all get the same values. On the way back ToOutline takes
    // showCompletionStatus and showPriority from the options block and not from a view.
    hideNumbers = Flag(outline.numbersHidden);
    alternate = false;
    name = view.name;
    showCompletionStatus = Flag(outline.showCompletionStatus);
    showPriority = Flag(outline.showPriority);

    // Setting the count to 0 is enough to empty the view: old array entries are either overwritten
    // as columns come in or lie past the count.
    columnCount = 0;
    for (int i = 0; i < view.columns.GetCount(); ++i) {
        const std::uint16_t key = PdbColumnKeyFromColumnId(view.columns.GetColumnId(i));
        // The handheld has no such column. It is left out, and the columns after it move up.
        if (key == 0)
            continue;
        if (columnCount >= maxColumns) {
            // A full view still gets its text column, in place of its last one.
            if (key != kPdbTextColumnKey)
                continue;
            // With sixteen columns stored and the text column arriving as the seventeenth, this
            // lowers the count to fifteen, and the insert below appends the text column as the
            // sixteenth.
            RemoveColumnAt(maxColumns - 1);
        }
        InsertColumn(-1, key, static_cast<std::uint16_t>(view.columns.GetColumnWidth(i)));
    }
}

void CPdbView::ToViewDef(COutlineViewDef& view) const
{
    view.hasColorBy = hasColorBy != 0;
    view.colorBy = hasColorBy != 0 ? colorBy : 0;
    view.hasFilter = hasFilter != 0;
    view.filterName = hasFilter != 0 ? filterName : std::string();
    view.name = name;

    COutlineColumns columns{OutlineColumnLayout()};
    for (int i = 0; i < columnCount && i < maxColumns; ++i) {
        // Keys without a desktop column give -1 and are skipped. The others are placed at the
        // current count, so a skipped key leaves no gap.
        const int id = ColumnIdFromPdbColumnKey(keys[static_cast<std::size_t>(i)]);
        if (id != -1)
            columns.SetColumn(columns.GetCount(), id, GetColumnWidth(i));
    }
    // As the file readers do: a view left without a known column shows the text column.
    columns.Normalize();
    view.columns = columns;
}

void CPdbView::Write(CPalmArchive& archive) const
{
    // The count is capped because it bounds the loop over the fixed arrays. Both width sets are
    // written, but the alternate switch is not, so Read starts again with the normal widths.
    const int count = std::min<int>(columnCount, maxColumns);
    archive.WriteWord(schema);
    archive.WriteString(name);
    archive.WriteByte(showCompletionStatus);
    archive.WriteByte(showPriority);
    archive.WriteByte(hideNumbers);
    archive.WriteString(filterName);
    archive.WriteWord(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        archive.WriteWord(keys[i]);
        archive.WriteWord(widths[i]);
        archive.WriteWord(alternateWidths[i]);
    }
    archive.WriteByte(hasFilter);
    archive.WriteByte(hasColorBy);
    archive.WriteByte(colorBy);
}

void CPdbView::Read(CPalmArchive& archive)
{
    CPdbView entry;
    std::uint16_t entrySchema;
    std::uint16_t count;
    archive.ReadWord(entrySchema);
    archive.ReadString(entry.name);
    archive.ReadByte(entry.showCompletionStatus);
    archive.ReadByte(entry.showPriority);
    archive.ReadByte(entry.hideNumbers);
    archive.ReadString(entry.filterName);
    archive.ReadWord(count);
    // Columns past the sixteen the view holds are read over, so the fields after them stay in place.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t key, width, alternateWidth;
        archive.ReadWord(key);
        archive.ReadWord(width);
        archive.ReadWord(alternateWidth);
        if (i < maxColumns) {
            entry.keys[i] = key;
            entry.widths[i] = width;
            entry.alternateWidths[i] = alternateWidth;
        }
    }
    entry.columnCount = std::min<std::uint16_t>(count, maxColumns);
    // Views below schema 2 end after their columns. Both flags are cleared for them even though a
    // filter name may have been read, and ToViewDef then passes on an empty name.
    if (entrySchema >= 2) {
        std::uint8_t value;
        archive.ReadByte(value);
        entry.hasFilter = Flag(value != 0);
        archive.ReadByte(value);
        entry.hasColorBy = Flag(value != 0);
        archive.ReadByte(entry.colorBy);
    } else {
        entry.hasFilter = 0;
        entry.hasColorBy = 0;
        entry.colorBy = 0;
    }
    entry.alternate = false;
    *this = std::move(entry);
}

// ---------------------------------------------------------------------------------------------------
// Block helpers

void PackCategoryBlock(std::uint8_t* block, const CCategoryList& list)
{
    // Besides padding the labels with zeros, this clears the leading word of renamed bits, so a
    // newly packed block reports no category as renamed.
    std::memset(block, 0, kPdbCategoryBlockSize);
    const int count = std::min(list.GetCount(), 16);
    for (int i = 0; i < count; ++i) {
        // At most 15 of the 16 bytes in a slot are filled, so a zero byte is left to end the
        // label.
        const std::string label = AnsiToPalmText(list.GetName(i), kCategoryLabelSize - 1);
        std::memcpy(block + kCategoryLabelsOffset + kCategoryLabelSize * static_cast<std::size_t>(i),
                    label.data(), std::min(label.size(), kCategoryLabelSize - 1));
        // The id of a category is its slot number, and slots beyond the list keep the 0 from the
        // clearing above.
        block[kCategoryIdsOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    // Fifteen is the highest id that sixteen slots numbered from 0 can have; it is written however
    // many categories the list holds.
    block[kCategoryLastIdOffset] = 15;
}

void PackColorSet(std::uint8_t* entry, const CColorSet& set)
{
    std::memset(entry, 0, kPdbColorSetSize);
    const int count = std::min(set.GetSize(), 16);
    for (int k = 0; k < count; ++k) {
        const std::uint32_t color = set.GetColor(k);
        // A colour value has red in its low byte, while the block stores 0, red, green, blue:
        // 0x00336699 becomes the bytes 00 99 66 33. The clearing above supplies the leading 0 and
        // leaves black in the slots the set does not fill.
        std::uint8_t* rgb = entry + 4 * static_cast<std::size_t>(k);
        rgb[1] = static_cast<std::uint8_t>(color);
        rgb[2] = static_cast<std::uint8_t>(color >> 8);
        rgb[3] = static_cast<std::uint8_t>(color >> 16);
    }
    StoreLittleEndian32(entry + kColorGenerationOffset, set.GetGeneration());
}

void WritePdbIdSet(CPalmArchive& archive, const std::set<std::uint32_t>& ids)
{
    // The handheld orders the swapped values; writing them sorted keeps its lookups working.
    std::vector<std::uint32_t> swapped;
    swapped.reserve(ids.size());
    for (std::uint32_t id : ids)
        swapped.push_back(SwapBytes32(id));
    // Order by id and order by swapped value differ: ids 1 and 256 swap to 0x01000000 and
    // 0x00010000, so 256 has to come first. WriteDword puts the swapped value out big-endian,
    // which leaves each id little-endian in the block.
    std::sort(swapped.begin(), swapped.end());
    // The cut comes after the sort, so the highest swapped values are dropped and the rest stay in
    // order.
    if (swapped.size() > kMaxStoredCount)
        swapped.resize(kMaxStoredCount);
    archive.WriteWord(static_cast<std::uint16_t>(swapped.size()));
    for (std::uint32_t value : swapped)
        archive.WriteDword(value);
}

// Replaces whatever ids held. The swap restores the plain id, the set puts the ids back into their
// own order, and repeated ids fall together, so fewer than the stored count may remain.
void ReadPdbIdSet(CPalmArchive& archive, std::set<std::uint32_t>& ids)
{
    ids.clear();
    std::uint16_t count;
    archive.ReadWord(count);
    for (std::uint16_t i = 0; i < count; ++i)
        ids.insert(ReadLittleEndian32(archive));
}

// ---------------------------------------------------------------------------------------------------
// CTarvikAppInfo

CTarvikAppInfo::CTarvikAppInfo()
{
    // 0xFFFFFFFF marks a slot without an icon and is the value ToOutline tests for. ResetViews
    // then adds one view, so a new object does not start with an empty view list.
    categoryIcons.fill(0xFFFFFFFFu);
    ResetViews();
}

bool CTarvikAppInfo::IsOwnDatabase(const std::string& creator, const std::string& type) const
{
    return creator == "QOtl" && type == "DATO";
}

void CTarvikAppInfo::Write(CPalmArchive& archive)
{
    archive.OpenForWriting();
    archive.WriteBytes(categoryBlock.data(), categoryBlock.size());
    // The current version goes out and not the version member, so a block read from an older
    // version is rewritten in the present layout with the defaults that ReadMembers filled in.
    archive.WriteWord(currentVersion);
    archive.WriteDword(dateStamp);
    archive.WriteByte(categoryIndex);
    archive.WriteByte(syncModified);
    archive.WriteBytes(options.data(), options.size());
    archive.WriteWord(handheldWord1);
    archive.WriteDword(currentItem);
    archive.WriteWord(cursor);
    for (std::uint16_t word : handheldWords2To5)
        archive.WriteWord(word);
    archive.WriteBytes(handheldBytes.data(), handheldBytes.size());
    archive.WriteByte(handheldByte1);
    archive.WriteByte(handheldByte2);
    archive.WriteString(handheldString1);
    archive.WriteByte(handheldByte3);
    archive.WriteDword(syncGeneration);
    archive.WriteString(computerName);
    // Only the first colour set sits here; the others follow after the id sets. Writing them
    // together would shift every field in between away from where ReadMembers expects it.
    archive.WriteBytes(colorSets[0].data(), kPdbColorSetSize);
    // The outline id, activeFilter and zoomItem are little-endian in the block, unlike the plain
    // words and dwords around them, and ReadMembers uses the matching little-endian calls for the
    // same three.
    WriteLittleEndian32(archive, outlineId);
    archive.WriteWord(handheldWord6);
    archive.WriteByte(handheldByte4);
    WriteLittleEndian16(archive, activeFilter);

    const std::size_t filterCount = std::min(filters.size(), kMaxStoredCount);
    archive.WriteWord(static_cast<std::uint16_t>(filterCount));
    for (std::size_t i = 0; i < filterCount; ++i)
        filters[i].Write(archive);

    WriteLittleEndian16(archive, zoomItem);
    archive.WriteByte(handheldByte5);
    archive.WriteByte(handheldByte6);
    WritePdbIdSet(archive, collapsedIds);
    WritePdbIdSet(archive, deletedIds);
    WritePdbIdSet(archive, thirdIds);
    for (std::size_t s = 1; s < colorSets.size(); ++s)
        archive.WriteBytes(colorSets[s].data(), kPdbColorSetSize);
    // From here on ReadMembers expects fields by version: the outline category and the two after
    // it from 9, icons and views from 10, the custom label and roll-up bytes from 11. A further
    // field has to go at the very end with a version test of its own, or blocks already stored
    // could no longer be read in step.
    archive.WriteString(outlineCategory);
    archive.WriteDword(handheldDword);
    archive.WriteByte(handheldByte7);
    for (std::uint32_t icon : categoryIcons)
        archive.WriteDword(icon);
    WriteViews(archive);
    archive.WriteString(customLabel);
    archive.WriteByte(customLabelModified);
    archive.WriteBytes(rollupCustom.data(), rollupCustom.size());
    archive.Flush();
}

void CTarvikAppInfo::WriteViews(CPalmArchive& archive) const
{
    const std::size_t count = std::min(views.size(), kMaxStoredCount);
    // This is the schema of the list as a whole; each view puts out its own schema besides.
    archive.WriteWord(std::uint16_t{1});
    archive.WriteWord(currentView);
    archive.WriteWord(secondView);
    archive.WriteByte(viewsFlag);
    archive.WriteWord(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        views[i].Write(archive);
}

void CTarvikAppInfo::ReadViews(CPalmArchive& archive)
{
    std::uint16_t blockSchema;
    std::uint16_t count;
    archive.ReadWord(blockSchema);
    archive.ReadWord(currentView);
    archive.ReadWord(secondView);
    archive.ReadByte(viewsFlag);
    archive.ReadWord(count);
    // The old views are dropped before it is known that the new ones can be read. That works
    // because Read runs ReadMembers on a copy and throws the copy away on failure.
    views.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        CPdbView view;
        view.Read(archive);
        views.push_back(std::move(view));
    }
}

void CTarvikAppInfo::ResetViews()
{
    views.clear();
    currentView = 0;
    viewsFlag = 1;
    // The fallback view shows nothing but the text column, stored with width 0. Blocks below
    // version 10 get it too, as they hold no views.
    CPdbView view;
    view.showCompletionStatus = 1;
    view.columnCount = 1;
    view.keys[0] = kPdbTextColumnKey;
    view.widths[0] = 0;
    view.alternateWidths[0] = 0;
    views.push_back(view);
}

int CTarvikAppInfo::Read(const std::uint8_t* data, std::size_t size)
{
    // The members change only when the whole block could be read.
    CTarvikAppInfo block(*this);
    CPalmArchive archive;
    archive.OpenForReading(data, size);
    try {
        readResult = block.ReadMembers(archive);
    } catch (const CArchiveException&) {
        // An exception anywhere in ReadMembers discards the partly filled copy, so readResult is
        // the only member of this object that changes.
        readResult = readDamaged;
        return readResult;
    }
    // The move below replaces readResult as well. Without this line the value copied at the start
    // would come back and hide the new result.
    block.readResult = readResult;
    *this = std::move(block);
    return readResult;
}

int CTarvikAppInfo::ReadMembers(CPalmArchive& archive)
{
    archive.ReadBytes(categoryBlock.data(), categoryBlock.size());
    archive.ReadWord(version);
    // Versions up to 7 are not parsed any further. This is a plain return and not an exception, so
    // Read still takes over the category block and the version just read, while the other members
    // keep the values the copy began with.
    if (version <= 7)
        return readOldVersion;

    archive.ReadDword(dateStamp);
    archive.ReadByte(categoryIndex);
    archive.ReadByte(syncModified);
    archive.ReadBytes(options.data(), options.size());
    archive.ReadWord(handheldWord1);
    archive.ReadDword(currentItem);
    archive.ReadWord(cursor);
    // These loops run over references, since a copy of the element would receive the value and
    // then be lost.
    for (std::uint16_t& word : handheldWords2To5)
        archive.ReadWord(word);
    archive.ReadBytes(handheldBytes.data(), handheldBytes.size());
    archive.ReadByte(handheldByte1);
    archive.ReadByte(handheldByte2);
    archive.ReadString(handheldString1);
    archive.ReadByte(handheldByte3);
    archive.ReadDword(syncGeneration);
    archive.ReadString(computerName);
    archive.ReadBytes(colorSets[0].data(), kPdbColorSetSize);
    outlineId = ReadLittleEndian32(archive);
    archive.ReadWord(handheldWord6);
    archive.ReadByte(handheldByte4);
    activeFilter = ReadLittleEndian16(archive);

    std::uint16_t filterCount;
    archive.ReadWord(filterCount);
    filters.clear();
    for (std::uint16_t i = 0; i < filterCount; ++i) {
        CPdbFilter filter;
        filter.Read(archive);
        filters.push_back(std::move(filter));
    }

    zoomItem = ReadLittleEndian16(archive);
    archive.ReadByte(handheldByte5);
    archive.ReadByte(handheldByte6);
    ReadPdbIdSet(archive, collapsedIds);
    ReadPdbIdSet(archive, deletedIds);
    ReadPdbIdSet(archive, thirdIds);
    for (std::size_t s = 1; s < colorSets.size(); ++s)
        archive.ReadBytes(colorSets[s].data(), kPdbColorSetSize);

    // Fields that a version lacks are set to defaults and not skipped, because the object may
    // still hold values from an earlier read. A version 9 block, for example, supplies its outline
    // category here but ends up with no icons, one text view and the label "Cost".
    if (version < 9) {
        outlineCategory.clear();
        handheldDword = 0;
        handheldByte7 = 0;
    } else {
        archive.ReadString(outlineCategory);
        archive.ReadDword(handheldDword);
        archive.ReadByte(handheldByte7);
    }

    if (version < 10) {
        categoryIcons.fill(0xFFFFFFFFu);
        ResetViews();
    } else {
        for (std::uint32_t& icon : categoryIcons)
            archive.ReadDword(icon);
        ReadViews(archive);
    }

    if (version < 11) {
        customLabel = "Cost";
        customLabelModified = 0;
        // The bytes stand in the order FromOutline uses: the rollupCustom flag, its modified flag,
        // the operation and the include value. Older blocks thus get the flag set and the other
        // three at 0.
        rollupCustom = {1, 0, 0, 0};
    } else {
        archive.ReadString(customLabel);
        archive.ReadByte(customLabelModified);
        archive.ReadBytes(rollupCustom.data(), rollupCustom.size());
    }
    return readOk;
}

void CTarvikAppInfo::SetCategoryIcons(const CCategoryList& list)
{
    categoryIcons.fill(0xFFFFFFFFu);
    const int count = std::min(list.GetCount(), 16);
    for (int i = 0; i < count; ++i) {
        // Icon ids are 16-bit; "none" (-1) sign-extends to 0xFFFFFFFF.
        const auto icon = static_cast<std::int16_t>(list.GetIcon(i));
        categoryIcons[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(static_cast<std::int32_t>(icon));
    }
}

// Rebuilds the block from the outline alone. Members without a desktop value get fixed ones, so
// where the handheld already has a block, its own values have to be put back with
// KeepHandheldFields afterwards; done earlier, they would be overwritten here.
bool CTarvikAppInfo::FromOutline(const COutline& outline)
{
    const CCategoryList& categories = outline.items.GetCategories();
    PackCategoryBlock(categoryBlock.data(), categories);
    version = currentVersion;
    dateStamp = PackPalmDateTime(COleDateTime::GetCurrentTime(), true);
    categoryIndex = static_cast<std::uint8_t>(outline.categoryIndex);
    outlineCategory = outline.outlineCategory;
    syncModified = Flag(outline.syncModified);

    // Offsets not assigned below stay 0, among them the handheld ones and the leading byte of the
    // completed colour.
    options.fill(0);
    options[kOptFullNumberTo] = static_cast<std::uint8_t>(outline.fullNumberTo);
    options[kOptShowCompletionStatus] = Flag(outline.showCompletionStatus);
    options[kOptShowPriority] = Flag(outline.showPriority);
    options[kOptShowNotes] = Flag(outline.showNotes);
    options[kOptShowDates] = static_cast<std::uint8_t>(outline.showDates);
    options[kOptRollupStatus] = Flag(outline.rollupStatus);
    options[kOptDefaultPriority] = static_cast<std::uint8_t>(outline.defaultPriority);
    // The options array is written as raw bytes, so the byte order of this word is settled here.
    // ToOutline reads it back with LoadBigEndian16.
    StoreBigEndian16(options.data() + kOptDefaultType, static_cast<std::uint16_t>(outline.defaultType));
    options[kOptDefaultCategory] = static_cast<std::uint8_t>(outline.defaultCategory);
    options[kOptDefaultStartDate] = static_cast<std::uint8_t>(outline.defaultStartDate);
    options[kOptDefaultDueDate] = static_cast<std::uint8_t>(outline.defaultDueDate);
    options[kOptColorBy] = static_cast<std::uint8_t>(outline.colorBy);
    options[kOptRollupDates] = Flag(outline.rollupDates);
    options[kOptAutoTodoLink] = Flag(outline.autoTodoLink);
    // There is room for 8 bytes, from 28 to 35. A longer array would run into the default keywords
    // at 36.
    std::copy(std::begin(outline.numberingStyles), std::end(outline.numberingStyles),
              options.begin() + kOptNumberingStyles);
    options[kOptDefaultKeywords] = static_cast<std::uint8_t>(outline.defaultKeywords);
    options[kOptColorCompleted] = Flag(outline.colorCompleted);
    // Red is the low byte of the colour value, so pure red, 0x000000FF, gives FF, 00, 00 at
    // offsets 41 to 43. MakeColor puts the value together again in ToOutline.
    options[kOptCompletedColor + 1] = static_cast<std::uint8_t>(outline.completedColor);
    options[kOptCompletedColor + 2] = static_cast<std::uint8_t>(outline.completedColor >> 8);
    options[kOptCompletedColor + 3] = static_cast<std::uint8_t>(outline.completedColor >> 16);

    handheldWord1 = 0;
    handheldWords2To5 = {0, 0xFFFF, 0, 0};
    handheldBytes = {0, 1, 0, 0, 0, 0, 0, 0};
    handheldByte1 = 0;
    handheldByte2 = 1;
    handheldString1.clear();
    handheldByte3 = 0;
    currentItem = static_cast<std::uint32_t>(outline.currentItem);
    cursor = static_cast<std::uint16_t>(outline.cursor);
    syncGeneration = outline.syncGeneration;
    computerName.clear();

    for (std::size_t s = 0; s < colorSets.size(); ++s)
        PackColorSet(colorSets[s].data(), outline.colorSets.sets[s]);

    outlineId = outline.outlineId;
    handheldWord6 = 0;
    handheldByte4 = 1;
    // The filters are stored in list order, so the index names the same filter; a stale index is none.
    activeFilter = outline.GetActiveFilter() ? static_cast<std::uint16_t>(outline.activeFilter) : 0xFFFF;

    filters.clear();
    for (const CItemFilter& filter : outline.filters) {
        CPdbFilter stored;
        stored.FromItemFilter(filter);
        filters.push_back(std::move(stored));
    }

    // The desktop marks the absence of a zoomed item with -1. In the block that is 0xFFFF, which
    // ToOutline turns back into -1, so index 65535 itself cannot be stored.
    zoomItem = outline.zoomItem == -1 ? 0xFFFF : static_cast<std::uint16_t>(outline.zoomItem);
    handheldByte5 = 0;
    handheldByte6 = 0;

    collapsedIds.clear();
    collapsedIds.insert(outline.collapsedIds.begin(), outline.collapsedIds.end());
    COutlineItemSet deleted;
    outline.GetDeletedItemIds(deleted);
    deletedIds.clear();
    deletedIds.insert(deleted.begin(), deleted.end());
    thirdIds.clear();

    handheldDword = 0;
    handheldByte7 = 0;
    SetCategoryIcons(categories);

    views.clear();
    currentView = 0;
    secondView = 0;
    viewsFlag = 1;
    for (const COutlineViewDef& viewDef : outline.viewDefs) {
        CPdbView view;
        view.FromViewDef(viewDef, outline);
        views.push_back(std::move(view));
        // The view was just appended, so its index is the size less one. If no view bears the
        // current name, both indexes keep the 0 set above and point to the first view.
        if (viewDef.name == outline.viewDefs.currentName) {
            currentView = static_cast<std::uint16_t>(views.size() - 1);
            secondView = currentView;
        }
    }

    customLabel = outline.customLabel;
    customLabelModified = Flag(outline.customLabelModified);
    rollupCustom = {Flag(outline.rollupCustom), Flag(outline.rollupCustomModified), outline.rollupCustomOperation,
                    outline.rollupCustomInclude};
    return true;
}

bool CTarvikAppInfo::ToOutline(COutline& outline) const
{
    // Categories: the labels replace the slots' names; the renamed bits become their modified flags.
    CCategoryList& categories = outline.items.GetCategories();
    // The names are blanked first because the loop below skips empty labels. Otherwise a slot that
    // is empty in the block would keep its old name on the desktop.
    for (int i = 0; i < categories.GetCount(); ++i)
        categories.SetName(i, std::string(), false);
    const std::uint16_t renamed = LoadBigEndian16(categoryBlock.data());
    for (std::size_t i = 0; i < 16; ++i) {
        const auto* label = reinterpret_cast<const char*>(categoryBlock.data() + kCategoryLabelsOffset +
                                                          kCategoryLabelSize * i);
        // The search is bounded by the slot because a label from the handheld may fill all 16
        // bytes without a closing zero; an unbounded one would run on into the next label.
        const std::size_t length = strnlen(label, kCategoryLabelSize);
        if (length == 0)
            continue;
        const int slot = static_cast<int>(i);
        // Bit i of the leading word belongs to slot i, counted from the lowest bit: 0x0005 marks
        // slots 0 and 2 as renamed.
        categories.SetName(slot, PalmTextToAnsi(std::string_view(label, length)), ((renamed >> i) & 1) != 0);
        // A slot marked as having no icon is left as it is and not cleared. Slots with an empty
        // label do not get this far, so their stored icons are not applied either.
        if (categoryIcons[i] != 0xFFFFFFFFu)
            outline.items.SetCategoryIcon(slot, static_cast<int>(static_cast<std::int32_t>(categoryIcons[i])), false);
    }

    outline.fullNumberTo = options[kOptFullNumberTo];
    outline.SetShowCompletionStatus(options[kOptShowCompletionStatus] != 0);
    outline.SetShowPriority(options[kOptShowPriority] != 0);
    outline.SetShowNotes(options[kOptShowNotes] != 0);
    outline.SetShowDates(options[kOptShowDates]);
    outline.SetRollupStatus(options[kOptRollupStatus] != 0);
    outline.SetDefaultPriority(options[kOptDefaultPriority]);
    outline.SetDefaultItemType(LoadBigEndian16(options.data() + kOptDefaultType));
    outline.defaultKeywords = options[kOptDefaultKeywords];
    outline.colorBy = options[kOptColorBy];
    outline.defaultStartDate = options[kOptDefaultStartDate];
    outline.defaultDueDate = options[kOptDefaultDueDate];
    outline.defaultCategory = options[kOptDefaultCategory];
    outline.SetRollupDates(options[kOptRollupDates] != 0);
    outline.autoTodoLink = options[kOptAutoTodoLink] != 0;
    std::copy_n(options.begin() + kOptNumberingStyles, 8, std::begin(outline.numberingStyles));
    outline.currentItem = static_cast<int>(currentItem);
    outline.cursor = cursor;
    outline.syncGeneration = syncGeneration;
    outline.SetCompletedColor(options[kOptColorCompleted] != 0,
                              MakeColor(options[kOptCompletedColor + 1], options[kOptCompletedColor + 2],
                                        options[kOptCompletedColor + 3]));
    // Set after the completed colour, so the flag ends up false whatever the setter does to it.
    outline.textColorsModified = false;

    for (std::size_t s = 0; s < colorSets.size(); ++s) {
        const std::uint8_t* entry = colorSets[s].data();
        CColorSet& set = outline.colorSets.sets[s];
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t* rgb = entry + 4 * static_cast<std::size_t>(k);
            set.SetColor(k, MakeColor(rgb[1], rgb[2], rgb[3]));
        }
        set.SetGeneration(LoadLittleEndian32(entry + kColorGenerationOffset));
    }

    outline.outlineId = outlineId;
    outline.zoomItem = zoomItem == 0xFFFF ? -1 : zoomItem;
    outline.customLabel = customLabel;
    outline.customLabelModified = customLabelModified != 0;
    outline.SetRollupCustom({rollupCustom[0], rollupCustom[1], rollupCustom[2], rollupCustom[3]});

    // Filters. The list keeps itself sorted by name, so the stored active index names a stored entry,
    // which is then looked up by its name (and its rank among entries of that name) in the sorted list.
    outline.RemoveAllFilters();
    outline.previousFilter = -1;
    std::vector<CItemFilter> read(filters.size());
    for (std::size_t i = 0; i < filters.size(); ++i)
        filters[i].ToItemFilter(read[i]);
    outline.filters.AddFilters(std::move(read));
    // The 0xFFFF stored for no active filter fails this test on any list of up to 65535 entries.
    // With B, A, A stored and index 2 active, the name is A and one earlier A gives rank 1; in the
    // sorted list A, A, B the first A is at 0, so index 1 becomes active. This relies on entries
    // of equal name keeping their stored order.
    if (activeFilter < filters.size()) {
        const std::string& name = filters[activeFilter].name;
        int rank = 0;
        for (std::size_t i = 0; i < activeFilter; ++i)
            if (filters[i].name == name)
                ++rank;
        const int first = outline.filters.FindByName(name);
        if (first != -1)
            outline.SetActiveFilter(first + rank);
    }

    outline.collapsedIds.clear();
    outline.collapsedIds.insert(collapsedIds.begin(), collapsedIds.end());
    COutlineItemSet deleted;
    deleted.insert(deletedIds.begin(), deletedIds.end());
    outline.SetKnownItemIds(deleted);

    // The view list is never left empty: a block without views keeps the outline's.
    if (!views.empty()) {
        outline.viewDefs.clear();
        for (const CPdbView& stored : views) {
            COutlineViewDef view;
            stored.ToViewDef(view);
            outline.viewDefs.push_back(std::move(view));
        }
        // The outline remembers its current view by name, so the stored index is translated here.
        // An index past the end of the list is ignored.
        if (currentView < views.size())
            outline.viewDefs.currentName = views[currentView].name;
    }

    outline.outlineCategory = outlineCategory;
    // These marks are assigned after the setters and list changes above, so they end up as false
    // and as the stored flag, whatever the loading itself did to them.
    outline.categoryModified = false;
    outline.categoryIndex = categoryIndex;
    outline.syncModified = syncModified != 0;
    return true;
}

// Takes over the partner's values for fields that FromOutline can only fill with fixed values, and
// also the partner's date stamp in place of the current time. It has to run after FromOutline and
// before Write.
void CTarvikAppInfo::KeepHandheldFields(const CTarvikAppInfo& partner)
{
    dateStamp = partner.dateStamp;
    // The handheld's own options are copied piece by piece, because taking the whole array would
    // undo the desktop settings stored between them.
    options[kOptHandheldByte1] = partner.options[kOptHandheldByte1];
    options[kOptHandheldByte2] = partner.options[kOptHandheldByte2];
    std::copy_n(partner.options.begin() + kOptHandheldDword, 4, options.begin() + kOptHandheldDword);
    std::copy_n(partner.options.begin() + kOptHandheldWord, 2, options.begin() + kOptHandheldWord);
    handheldWord1 = partner.handheldWord1;
    handheldWords2To5 = partner.handheldWords2To5;
    handheldBytes = partner.handheldBytes;
    handheldByte1 = partner.handheldByte1;
    handheldByte3 = partner.handheldByte3;
    computerName = partner.computerName;
    handheldWord6 = partner.handheldWord6;
    handheldByte5 = partner.handheldByte5;
    handheldByte6 = partner.handheldByte6;
    handheldDword = partner.handheldDword;
    handheldByte7 = partner.handheldByte7;
    // Both indexes count in the partner's view list, so they name the same views here only if the
    // two lists have the same order.
    currentView = partner.currentView;
    secondView = partner.secondView;
    viewsFlag = partner.viewsFlag;
}
