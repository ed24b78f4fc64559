/*
 * Keeps an outline as one flat list in which the levels make the tree: an item's branch is the
 * item and the run of deeper items right behind it. Collapse state, known ids and linked ids are
 * held beside the list by item id, so they survive moves, while the current item and the zoom are
 * list indexes. New ids follow the clock or run on above the highest id in use. Edits leave
 * modified marks, which SetSyncedState clears together, and ValidateAfterLoad restores the rules
 * the other methods rely on.
 */
#include "Outline.h"

#include "CodePage.h"
#include "File.h"
#include "IdTable.h"
#include "ItemMap.h"
#include "ItemNumbering.h"
#include "TextCase.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <sys/random.h>
#include <unordered_set>

// ---- item members that need the outline ----

void COutlineItem::WriteXml(const COutline& outline, CXmlWriter& writer) const
{
    // Collapse state is held in the outline by item id, not in the item, so the item needs the
    // outline's set to write it.
    WriteXml(writer, outline.items, outline.collapsedIds);
}

void COutlineItem::FormatCsvLine(std::string& line, const std::string& separator, const COutline& outline) const
{
    FormatCsvLine(line, separator, outline.items.GetCategories());
}

// ---- construction and identity ----

COutline::COutline() : outlineId(static_cast<std::uint32_t>(std::time(nullptr)) & 0xFFFFFFu)
{
    items.SetDefaultCategories();
}

// Every member is listed by hand, so one added to the class has to be added here as well or copies
// will lose it. The current item and the cursor start at 0 in the copy; the zoom and the filter
// choice are carried over.
COutline::COutline(const COutline& other)
    : OutlineNewItemDefaults(other),
      OutlineDisplayPrefs(other),
      OutlineNumbering(other),
      OutlineRollupPrefs(other),
      OutlineColorPrefs(other),
      items(other.items),
      knownIds(other.knownIds),
      collapsedIds(other.collapsedIds),
      linkedIds(other.linkedIds),
      deletedLinks(other.deletedLinks),
      rollupStatusModified(other.rollupStatusModified),
      rollupDatesModified(other.rollupDatesModified),
      currentItem(0),
      cursor(0),
      categoryIndex(other.categoryIndex),
      outlineCategory(other.outlineCategory),
      categoryModified(other.categoryModified),
      syncGeneration(other.syncGeneration),
      syncModified(other.syncModified),
      linksModified(other.linksModified),
      activeFilter(other.activeFilter),
      previousFilter(other.previousFilter),
      filters(other.filters),
      viewDefs(other.viewDefs),
      textColorsModified(other.textColorsModified),
      outlineId(other.outlineId),
      zoomItem(other.zoomItem),
      notePanePercent(other.notePanePercent),
      customLabel(other.customLabel),
      customLabelModified(other.customLabelModified),
      rollupCustomModified(other.rollupCustomModified),
      convertedFromLegacy(other.convertedFromLegacy)
{
}

COutline::~COutline() = default;

// Gives the seconds since kItemIdEpoch plus one, or highest + 1 once the ids have caught up with
// the clock. With highest 1000, a clock of 5000 gives 5001 and a clock of 900 gives 1001. A caller
// that issues several ids in a row has to pass the last one back as highest, or it gets the same
// id again within the second.
std::uint32_t COutline::NextIdAbove(std::uint32_t highest)
{
    const auto t = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) - kItemIdEpoch);
    return t > highest ? t + 1 : highest + 1;
}

namespace {

// How far apart two copies of one outline put their next new item while their ids run ahead of the
// clock: without it both take the highest id + 1, and a synchronisation of the two sees one item.
constexpr std::uint32_t kIdSpread = 1024;
// Item ids stay positive as signed 32-bit numbers: the sync records key by them, and the top values
// are the position hints of a first and of a new item.
constexpr std::uint32_t kHighestItemId = 0x7FFFFFFFu;

// Gives a step from 0 to 1023. The 65536 possible values divide evenly by 1024, so each step is
// equally likely. If the system can't supply random bytes without waiting, the step is 0 and the
// caller goes on with the plain id.
std::uint32_t RandomIdStep()
{
    std::uint16_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        return 0;
    return bits % kIdSpread;
}

}  // namespace

std::uint32_t COutline::NewItemId() const
{
    const std::uint32_t highest = std::max(items.GetMaxIdIndexed(), knownIds.GetMaxId());
    const std::uint32_t id = NextIdAbove(highest);
    // Ahead of the clock the id is highest + 1 on every copy; a random step keeps copies apart. The
    // clock's own ids stay as they are: they collide only within the same second.
    if (id != highest + 1)
        return id;
    const std::uint32_t step = RandomIdStep();
    // Comparing against the limit minus the step avoids an overflow in id + step. An id too close
    // to the limit goes without its step.
    return id <= kHighestItemId - step ? id + step : id;
}

// ---- items ----

std::unique_ptr<COutlineItem> COutline::CreateNewItem(std::uint32_t id) const
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    auto item = std::make_unique<COutlineItem>();
    item->SetCreateDate(now);
    item->SetNewFlag(1);
    item->SetDeletedFlag(0);
    // Defaults outside the known range are replaced here: a priority above 5 becomes 1, a type
    // above 2 becomes kItemTodo.
    item->SetPriority(defaultPriority <= 5 ? static_cast<int>(defaultPriority) : 1);
    item->SetPosHint(kPosHintNew);
    item->SetLink(kNoLink);
    item->SetType(defaultType <= 2 ? static_cast<int>(defaultType) : kItemTodo);
    item->SetId(id);
    // The setters above mark their fields; a new item starts with a clean mask.
    item->SetModifiedMask(0);
    item->SetLastModified(now);
    return item;
}

// Uses the caller's id unless it is 0 or already in the list, and returns the index where the item
// really went. An index outside the list appends at level 0; otherwise the item takes the level of
// the one before it, so it can't open a gap in the levels.
int COutline::InsertNewItem(int index, std::uint32_t id)
{
    if (id == 0 || items.ContainsId(id))
        id = NewItemId();
    // The new item's id is set before it joins the list.
    const auto stamp = items.GetIdIndexStamp();
    std::unique_ptr<COutlineItem> item = CreateNewItem(id);
    items.ExcuseIdChanges(stamp);
    const int count = GetItemCount();
    if (index < 0 || index >= count) {
        index = count;
        item->SetLevel(0);
    } else {
        item->SetLevel(index == 0 ? 0 : items.GetItem(index - 1)->GetLevel());
    }
    // SetLevel marks its field again after CreateNewItem had cleared the mask.
    item->SetModifiedMask(0);
    items.InsertItem(index, std::move(item));
    return index;
}

void COutline::AppendItem(std::unique_ptr<COutlineItem> owned)
{
    if (owned->GetId() == 0) {
        const std::uint32_t id = NewItemId();
        // The id is set while the item is still outside the list. The stamp taken before and
        // excused after tells the list that this change touched none of its items, so the id index
        // stays usable.
        const auto stamp = items.GetIdIndexStamp();
        owned->SetId(id);
        items.ExcuseIdChanges(stamp);
    }
    owned->SetPosition(GetItemCount());
    items.AppendItem(std::move(owned));
}

// Inserts copies of all source items at index, held to the range 0 to the item count, and returns
// the id of the last copy, or 0 for an empty source. A copy keeps its id if that is free, so items
// cut and pasted back stay the same items; otherwise it becomes a new item with its own id,
// creation date and no link.
std::uint32_t COutline::InsertItemCopies(int index, const COutlineItems& source, int followerCount)
{
    index = std::clamp(index, 0, GetItemCount());
    if (source.empty())
        return 0;

    // The outline's ids come from its id index; the copies' own ids are added as they are taken.
    std::uint32_t highest = std::max(knownIds.GetMaxId(), items.GetMaxIdIndexed());
    std::unordered_set<std::uint32_t> taken;
    taken.reserve(source.size());
    // The copies join the list together at the end, so ids already given to earlier copies have to
    // be checked apart from the list. Two source items with the same id thus end up with different
    // ones.
    const auto used = [&](std::uint32_t id) { return taken.count(id) != 0 || items.ContainsId(id); };

    const CCategoryList& sourceCategories = source.GetCategories();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    std::vector<std::unique_ptr<COutlineItem>> copies;
    copies.reserve(source.size());
    for (const COutlineItem* original : source) {
        auto copy = std::make_unique<COutlineItem>(*original);
        if (used(copy->GetId())) {
            const std::uint32_t oldId = copy->GetId();
            const std::uint32_t newId = NextIdAbove(highest);
            // The copy is not in the list yet: its new id leaves the index current.
            const auto stamp = items.GetIdIndexStamp();
            copy->SetId(newId);
            items.ExcuseIdChanges(stamp);
            copy->SetCreateDate(now);
            copy->SetLink(kNoLink);
            // Collapse state goes by id, so a copy with a new id needs its own entry. A copy that
            // kept its id finds any entry still there.
            if (collapsedIds.Contains(oldId))
                collapsedIds.insert(newId);
        }
        taken.insert(copy->GetId());
        // Ids with bit 31 set would lift every later id out of the positive signed range, so they
        // don't raise the mark.
        if (static_cast<std::int32_t>(copy->GetId()) >= 0)
            highest = std::max(highest, copy->GetId());

        // A category number has meaning only within its own list, so it is translated through the
        // name: slot 3 in the source may be slot 5 here. A number outside the source's list counts
        // as slot 0.
        int slot = copy->GetCategory();
        if (slot < 0 || slot >= sourceCategories.GetCount())
            slot = 0;
        copy->SetCategory(items.FindOrAddCategory(sourceCategories.GetName(slot)));
        copies.push_back(std::move(copy));
    }
    const std::uint32_t lastId = copies.back()->GetId();
    const int end = index + static_cast<int>(copies.size());
    items.InsertItems(index, std::move(copies));

    // Items right behind the block, followerCount of them, go one level deeper, which places them
    // under the pasted block again.
    items.ShiftLevels(end, end + followerCount, 1);
    deletedLinks.MarkItems(source, false);
    return lastId;
}

void COutline::CutItems(int index, int count, COutlineItems& destination, int* followerCount)
{
    // The destination may hold items from earlier cuts. Only those added by this call, from the
    // old size on, get their links marked as deleted.
    const std::size_t before = destination.size();
    items.MoveItemsTo(index, count, destination, followerCount);
    for (std::size_t i = before; i < destination.size(); ++i)
        deletedLinks.MarkLink(destination[i]->GetLink(), true);
}

void COutline::CutBranch(int index, bool withSubtree, COutlineItems& destination, int* followerCount)
{
    const std::size_t before = destination.size();
    items.MoveBranchTo(index, withSubtree, destination, followerCount);
    for (std::size_t i = before; i < destination.size(); ++i)
        deletedLinks.MarkLink(destination[i]->GetLink(), true);
}

// Takes the item, with or without its subtree, out of the list and puts it back before the item
// that stood at index to. A newLevel of -1 keeps the levels. The links are not marked as deleted,
// as they are in a cut, because the items stay in the outline.
void COutline::MoveItems(int from, bool withSubtree, int to, int newLevel)
{
    if (from < 0 || from >= GetItemCount())
        return;
    COutlineItems block;
    int promoted = 0;
    items.MoveBranchTo(from, withSubtree, block, &promoted);
    if (block.empty())
        return;
    if (newLevel != -1) {
        // The whole block shifts by the same amount, so its inner shape stays: a root at level 3
        // moved to level 1 gives -2, and its child goes from 4 to 2. The signed 64-bit type is
        // needed because levels are unsigned.
        const std::int64_t shift = std::int64_t{newLevel} - block.front()->GetLevel();
        for (COutlineItem* item : block)
            item->SetLevel(static_cast<std::uint32_t>(item->GetLevel() + shift));
    }
    const int size = block.GetCount();
    // The target index was counted before the block left the list. Moving 3 items from index 2 to
    // index 8 therefore inserts at 5.
    if (from < to)
        to -= size;
    items.InsertItemsFrom(to, block);
}

void COutline::RemoveAllItems()
{
    items.DeleteAllItems();
    // With the known ids gone too, GetDeletedItemIds does not report the removed items as
    // deletions.
    knownIds.clear();
}

std::unique_ptr<COutlineItem> COutline::RemoveItemById(std::uint32_t id)
{
    return items.TakeItemAt(items.FindIndexById(id));
}

void COutline::ReserveItems(int n)
{
    if (n > 0)
        items.reserve(static_cast<std::size_t>(n));
}

void COutline::SortItems(const ItemSortSpec& spec, bool wholeOutline)
{
    if (items.empty())
        return;
    const int current = currentItem >= 0 && currentItem < GetItemCount() ? currentItem : 0;
    // Without wholeOutline the sort starts at the first sibling of the current item, so it
    // concerns that item's group and not the groups above it.
    items.SortBranch(spec, wholeOutline ? 0 : GetFirstSiblingIndex(current));
}

// Makes one item of each line, with the number of leading tabs as its level. A file that can't be
// read gives false and leaves the outline as it was; otherwise the old items are replaced. Empty
// lines become empty items, but a line break at the very end adds none.
bool COutline::ImportTextFile(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    RemoveAllItems();

    // Ids are issued as NewItemId would issue them one after the other, without rescanning the list.
    std::uint32_t highest = knownIds.GetMaxId();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = next;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::size_t tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        line.remove_prefix(tabs);

        const std::uint32_t id = NextIdAbove(highest);
        // Each id becomes the mark for the next one, which keeps ids apart when many lines are
        // read within one second.
        highest = id;
        std::unique_ptr<COutlineItem> item = CreateNewItem(id);
        // Levels beyond the limit store as 0 and are repaired below with the rest.
        item->SetLevel(static_cast<std::uint32_t>(std::min<std::size_t>(tabs, 0xFFFFFFFFu)));
        // The part of a long line beyond the limit goes into the note, so no text is lost, and the
        // cut falls between characters, never inside one.
        if (line.size() > kImportTextLimit) {
            const std::size_t cut = PrefixOnCharBoundary(line, kImportTextLimit);
            item->SetText(std::string(line.substr(0, cut)));
            item->SetNote(std::string(line.substr(cut)));
        } else {
            item->SetText(std::string(line));
        }
        item->SetModifiedMask(0);
        item->SetPosition(GetItemCount());
        items.AppendItem(std::move(item));
    }
    // Leading tabs can describe any levels; the tree rules must hold afterwards.
    if (!items.empty() && !items.AreLevelsValid())
        items.RepairLevels();
    return true;
}

void COutline::ResetContent()
{
    // Puts the content back to that of an empty outline, with the default categories in place
    // again because items refer to categories by number.
    items.DeleteAllItems();
    items.SetDefaultCategories();
    knownIds.clear();
    collapsedIds.clear();
    deletedLinks.Clear();
    filters.RemoveAll();
    // The filter indexes would name filters of the previous content.
    activeFilter = -1;
    previousFilter = -1;
    outlineCategory.clear();
    customLabel.clear();
    customLabelModified = false;
    zoomItem = -1;
    convertedFromLegacy = false;
}

void COutline::WriteCsv(CTextSink& file, const std::string& separator, const COutlineItemSet& excluded) const
{
    items.WriteCsv(file, separator, excluded);
}

// ---- tree queries ----

bool COutline::IsDescendantOf(int index, int ancestor) const
{
    if (ancestor < 0 || index <= ancestor || index >= GetItemCount())
        return false;
    // A parent stands before its children, so the indexes fall on the way up and the search can
    // stop once it has passed the ancestor. With levels 0, 1, 2, 1, item 3 has parent 0; asked
    // about ancestor 1, the walk sees 0 and ends.
    for (int p = items.FindParent(index); p != -1; p = items.FindParent(p)) {
        if (p == ancestor)
            return true;
        if (p < ancestor)
            return false;
    }
    return false;
}

int COutline::GetFirstSiblingIndex(int index) const
{
    if (index < 0 || index >= GetItemCount() || items.GetItem(index)->GetLevel() == 0)
        return 0;
    // The first child directly follows its parent. With levels 0, 1, 2, 2, 1, item 4 has parent 0,
    // so its sibling group starts at 1.
    return items.FindParent(index) + 1;
}

// Climbs until the level is no deeper than the one asked for. An item already at or above that
// level is returned itself, and an index outside the list gives -1.
int COutline::GetAncestorAtLevel(std::uint32_t level, int index) const
{
    int i = index >= 0 && index < GetItemCount() ? index : -1;
    while (i != -1 && items.GetItem(i)->GetLevel() > level)
        i = items.FindParent(i);
    return i;
}

int COutline::FindFirstTopLevelItem() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (items.GetItem(i)->GetLevel() == 0)
            return i;
    return -1;
}

int COutline::FindItemByLink(std::uint32_t link) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (items.GetItem(i)->GetLink() == link)
            return i;
    return -1;
}

void COutline::GetAncestorPath(int index, const std::string& separator, std::string& out) const
{
    // The walk up meets the nearest parent first, so the path is assembled in reverse. It begins
    // and ends with the separator: with "/" a child of B under A gives "/A/B/", and a top-level
    // item gives "/".
    std::vector<int> ancestors;
    for (int p = items.FindParent(index); p != -1; p = items.FindParent(p))
        ancestors.push_back(p);
    out = separator;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        out += items.GetItem(*it)->GetText();
        out += separator;
    }
}

int COutline::GetContactNames(std::vector<std::string>& names) const
{
    // Large outlines hold thousands of contacts: collect the distinct names first, then sort once
    // (stable, so names equal but for case keep the order they were met in).
    std::unordered_set<std::string> seen(names.begin(), names.end());
    for (const COutlineItem* item : items) {
        const std::string& contact = item->GetContact();
        if (!contact.empty() && seen.insert(contact).second)
            names.push_back(contact);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    return static_cast<int>(names.size());
}

// ---- numbering ----

void COutline::GetItemNumber(int index, std::string& out, const COutlineItemSet& excluded) const
{
    out.clear();
    if (!numbersHidden)
        ::GetItemNumber(items, index, out, *this, excluded);
}

void COutline::FormatCounterNumber(const int* counters, int count, std::string& out) const
{
    out.clear();
    if (!numbersHidden)
        ::FormatCounterNumber(items, counters, count, out, *this);
}

void COutline::MeasureItemNumber(const int* counters, int count, int* parts, int* characters) const
{
    if (numbersHidden) {
        *parts = 0;
        *characters = 0;
        return;
    }
    MeasureCounterNumber(items, counters, count, parts, characters, *this);
}

// ---- collapse state ----

bool COutline::IsCollapsedAt(int index) const
{
    return index >= 0 && index < GetItemCount() && IsCollapsed(*items.GetItem(index));
}

void COutline::SetCollapsed(const COutlineItem& item, bool collapsed)
{
    if (collapsed)
        collapsedIds.insert(item.GetId());
    else
        collapsedIds.erase(item.GetId());
}

// Marks the whole branch, not just its root, so the items below are still collapsed when the root
// alone is opened again.
void COutline::CollapseBranch(int index)
{
    const int size = items.GetBranchSize(index);
    for (int i = index; i < index + size; ++i)
        SetCollapsed(*items.GetItem(i), true);
}

void COutline::ExpandBranch(int index)
{
    const int size = items.GetBranchSize(index);
    for (int i = index; i < index + size; ++i)
        SetCollapsed(*items.GetItem(i), false);
}

// Opens every parent above the item so that no collapsed one hides it. The result tells whether
// any of them was closed.
bool COutline::ExpandAncestors(int index)
{
    bool any = false;
    for (int p = items.FindParent(index); p != -1; p = items.FindParent(p))
        if (collapsedIds.erase(items.GetItem(p)->GetId()) != 0)
            any = true;
    return any;
}

// Sets the collapse state of the items from first up to but not including end, where -1 means the
// end of the list. Parents at the given level or deeper close: level 1 leaves top-level items open
// and closes the parents below them. With collapseCompleted, completed items close at any level,
// even without children; simple items are exempt.
void COutline::SetCollapseLevel(std::uint32_t level, bool collapseCompleted, int first, int end)
{
    const int count = GetItemCount();
    if (end == -1 || end > count)
        end = count;
    first = std::max(first, 0);
    // A run over the whole list rebuilds the set, which also drops ids that no item has any more.
    // A partial run must keep the state of the items outside it.
    if (first == 0 && end == count)
        collapsedIds.clear();
    for (int i = first; i < end; ++i) {
        const COutlineItem& item = *items.GetItem(i);
        const bool completed = collapseCompleted && item.GetType() != kItemSimple && item.GetPercentComplete() == 100;
        SetCollapsed(item, completed || (items.HasChildren(i) && item.GetLevel() >= level));
    }
}

// ---- zoom ----

std::uint32_t COutline::GetZoomItemId() const
{
    return zoomItem >= 0 && zoomItem < GetItemCount() ? items.GetItem(zoomItem)->GetId() : 0;
}

std::uint32_t COutline::GetZoomDepth() const
{
    // The first level below the zoomed item: for one at level 2 this is 3. Without a valid zoom it
    // is 0, the level at which the whole outline starts.
    return zoomItem >= 0 && zoomItem < GetItemCount() ? items.GetItem(zoomItem)->GetLevel() + 1 : 0;
}

int COutline::GetZoomEndIndex() const
{
    if (zoomItem < 0 || zoomItem >= GetItemCount())
        return GetItemCount() - 1;
    // This is the last index inside the zoom, not one past it: a zoom on item 4 with a branch of 3
    // ends at 6. Without a zoom an empty outline gives -1.
    return zoomItem + items.GetBranchSize(zoomItem) - 1;
}

bool COutline::IsOutsideZoom(int index) const
{
    if (zoomItem < 0 || zoomItem >= GetItemCount())
        return false;
    return index < zoomItem || index > GetZoomEndIndex();
}

// ---- filters ----

CItemFilter* COutline::GetActiveFilter()
{
    return IsValidFilterIndex(activeFilter) ? &filters[activeFilter] : nullptr;
}

const CItemFilter* COutline::GetActiveFilter() const
{
    return IsValidFilterIndex(activeFilter) ? &filters[activeFilter] : nullptr;
}

// Here -1 means no filter, and other invalid indexes are ignored. Choosing the active filter again
// returns early, since it would otherwise overwrite the previous one with itself.
void COutline::SetActiveFilter(int index)
{
    const auto value = static_cast<std::int16_t>(index);
    if (value != -1 && !IsValidFilterIndex(value))
        return;
    if (value == activeFilter)
        return;
    // An active index that no longer names a filter is not worth going back to, so the older
    // previous filter stays.
    if (activeFilter == -1 || IsValidFilterIndex(activeFilter))
        previousFilter = activeFilter;
    activeFilter = value;
}

bool COutline::SelectFilterByName(const std::string& name)
{
    const int index = filters.FindByName(name);
    if (index == -1)
        return false;
    SetActiveFilter(index);
    return true;
}

int COutline::FindFilterByOriginalName(const std::string& name) const
{
    for (int i = 0; i < filters.GetCount(); ++i)
        if (filters[i].originalName == name)
            return i;
    return -1;
}

void COutline::RemoveAllFilters()
{
    activeFilter = -1;
    filters.RemoveAll();
}

// An item is hidden if it doesn't match and neither a descendant nor an ancestor gives it a reason
// to stay. An index outside the list counts as not hidden.
bool COutline::IsHiddenByFilter(int index, const CItemFilter& filter) const
{
    if (index < 0 || index >= GetItemCount())
        return false;
    const COutlineItem& item = *items.GetItem(index);
    if (filter.Matches(item))
        return false;
    const std::uint32_t level = item.GetLevel();
    // A non-matching parent stays as context for a matching descendant.
    if (!filter.flat && !filter.hidesBranch) {
        // The branch ends at the first item that is no deeper than this one, so the walk never
        // reaches the matches of a sibling.
        for (int i = index + 1; i < GetItemCount() && items.GetItem(i)->GetLevel() > level; ++i)
            if (filter.Matches(*items.GetItem(i)))
                return false;
    }
    // Below a matching item at or below the scope level the whole branch stays.
    if (filter.shallow) {
        for (int p = items.FindParent(index); p != -1; p = items.FindParent(p)) {
            // Levels fall on the way up, so nothing above this parent can reach the scope level
            // either. With scopeLevel 1 a matching level 0 item keeps nothing below it.
            if (items.GetItem(p)->GetLevel() < filter.scopeLevel)
                break;
            if (filter.Matches(*items.GetItem(p)))
                return false;
        }
    }
    return true;
}

bool COutline::IsHiddenByActiveFilter(int index) const
{
    const CItemFilter* filter = GetActiveFilter();
    return filter != nullptr && IsHiddenByFilter(index, *filter);
}

// Picks the next open item among the one at index and the siblings after it, passing over simple
// and completed ones. The filter's attribute decides: 0 is the earliest start date, 1 the earliest
// due date, 2 the lowest priority number, 3 the first in line. On a tie the earlier item wins. The
// result is -1 when nothing qualifies.
int COutline::FindNextAction(int index, const CItemFilter& filter, bool ignoreFilter, bool* isParent) const
{
    if (isParent != nullptr)
        *isParent = false;
    if (index < 0 || index >= GetItemCount())
        return -1;

    int pick = -1;
    COleDateTime bestDate;
    bestDate.SetDate(2099, 1, 1);
    int bestPriority = 10000;
    for (int i = index; i != -1; i = items.FindNextSibling(i, false)) {
        const COutlineItem& item = *items.GetItem(i);
        if (item.GetType() == kItemSimple || item.GetPercentComplete() == 100)
            continue;
        if (!ignoreFilter && !filter.Matches(item))
            continue;
        bool first = false;
        switch (filter.nextActionAttribute) {
        case 0:
        case 1: {
            const COleDateTime& date = filter.nextActionAttribute == 0 ? item.GetStartDate() : item.GetDueDate();
            if (date.GetValue() != 0.0) {
                if (date < bestDate) {
                    bestDate = date;
                    pick = i;
                }
            } else if (pick == -1) {
                // An undated item is only a stopgap. bestDate stays at 2099, so a dated item
                // before that still replaces it: from undated, 5 May and 3 May the third is
                // picked.
                pick = i;
            }
            break;
        }
        case 2: {
            // No priority counts as 9999, behind every usual one but still below the starting
            // 10000, so such an item can be picked when there is no better.
            const int priority = item.GetPriority() == 0 ? 9999 : item.GetPriority();
            if (priority < bestPriority) {
                bestPriority = priority;
                pick = i;
            }
            break;
        }
        case 3:
            pick = i;
            first = true;
            break;
        default:
            break;
        }
        // A break inside the switch leaves only the switch, so the flag is needed to end the loop.
        if (first)
            break;
    }

    // With ignoreFilter the choice was made before the filter had a say, so it is tested now. A
    // pick that doesn't match still counts if it is a next-action parent with children, and
    // isParent then tells the caller so.
    if (!ignoreFilter || pick == -1)
        return pick;
    const COutlineItem& picked = *items.GetItem(pick);
    if (filter.Matches(picked))
        return pick;
    if (picked.IsNextActionParent() && items.HasChildren(pick)) {
        if (isParent != nullptr)
            *isParent = true;
        return pick;
    }
    return -1;
}

void COutline::GetHiddenItemIds(COutlineItemSet& out) const
{
    CItemMap map;
    map.Build(*this, COutlineItemSet());
    map.CollectHiddenIds(out, items);
}

// ---- outline-wide setters ----

void COutline::SetRollupStatus(bool flag)
{
    if (rollupStatus != flag) {
        rollupStatus = flag;
        rollupStatusModified = true;
    }
}

void COutline::SetRollupDates(bool flag)
{
    if (rollupDates != flag) {
        rollupDates = flag;
        rollupDatesModified = true;
    }
}

OutlineRollupFlags COutline::GetRollupFlags() const
{
    return {rollupStatus, rollupStatusModified, rollupDates, rollupDatesModified};
}

// Takes over the values together with their modified marks, where the single setters above mark a
// change themselves.
void COutline::SetRollupFlags(const OutlineRollupFlags& flags)
{
    rollupStatus = flags.status != 0;
    rollupStatusModified = flags.statusModified != 0;
    rollupDates = flags.dates != 0;
    rollupDatesModified = flags.datesModified != 0;
}

OutlineRollupCustom COutline::GetRollupCustom() const
{
    return {rollupCustom, rollupCustomModified, rollupCustomOperation, rollupCustomInclude};
}

void COutline::SetRollupCustom(const OutlineRollupCustom& custom)
{
    rollupCustom = custom.enabled != 0;
    rollupCustomModified = custom.modified != 0;
    rollupCustomOperation = custom.operation;
    rollupCustomInclude = custom.include;
}

void COutline::SetCompletedColor(bool colorCompletedFlag, std::uint32_t color)
{
    if (colorCompleted != colorCompletedFlag || completedColor != color) {
        colorCompleted = colorCompletedFlag;
        completedColor = color;
        textColorsModified = true;
    }
}

void COutline::SetCustomLabel(const std::string& label, bool modified)
{
    // An unmodified label goes through even when the text is the same, so that it can clear the
    // mark. The same text with modified set changes nothing.
    if (label != customLabel || !modified) {
        customLabel = label;
        customLabelModified = modified;
    }
}

void COutline::SetOutlineCategory(const std::string& name)
{
    if (name != outlineCategory) {
        outlineCategory = name;
        categoryModified = true;
    }
}

// ---- synchronisation bookkeeping ----

void COutline::SetKnownItemIds(const COutlineItemSet& deletedIds)
{
    // Known ids become those of the present items plus the deleted ones, so GetDeletedItemIds then
    // reports just the deletedIds that no item has.
    knownIds.AssignItemIds(items);
    knownIds.insert(deletedIds.begin(), deletedIds.end());
}

void COutline::GetDeletedItemIds(COutlineItemSet& out) const
{
    // The known ids ascend, so each goes in at the end; the items' ids are tested in a bitmap when they
    // are dense, as handed-out ids are, else in a flat table.
    out.clear();
    const auto collect = [&](auto present) {
        for (std::uint32_t id : knownIds)
            if (!present(id))
                out.insert(out.end(), id);
    };
    const CDenseIdBits bits(items, items.size(), 64 * items.size(), [](const COutlineItem* item) { return item->GetId(); });
    if (bits.IsUsable()) {
        collect([&](std::uint32_t id) { return bits.Contains(id); });
        return;
    }
    CIdSet present(items.size());
    for (const COutlineItem* item : items)
        present.Insert(static_cast<std::int32_t>(item->GetId()));
    collect([&](std::uint32_t id) { return present.Contains(static_cast<std::int32_t>(id)); });
}

int COutline::GetLinkedItemIds(COutlineItemSet& out) const
{
    out.clear();
    // Ids mostly ascend in list order: the end hint then spares a tree search each (a wrong hint only
    // costs the search).
    for (const COutlineItem* item : items)
        if (item->GetLink() != kNoLink)
            out.insert(out.end(), item->GetId());
    return static_cast<int>(out.size());
}

void COutline::DetectLinkChanges()
{
    // The mark, once set, stays until ResetLinkSyncState clears it and takes the current set as
    // the new basis for comparison.
    if (linksModified)
        return;
    COutlineItemSet current;
    GetLinkedItemIds(current);
    if (current != linkedIds)
        linksModified = true;
}

void COutline::ResetLinkSyncState()
{
    GetLinkedItemIds(linkedIds);
    linksModified = false;
    deletedLinks.Clear();
}

void COutline::SetSyncedState()
{
    items.RenumberPositions(0);
    std::uint32_t previous = kPosHintFirst;
    for (COutlineItem* item : items) {
        item->SetNewFlag(0);
        // Each item's hint is the id of the one before it: ids 10, 20 and 30 get kPosHintFirst, 10
        // and 20.
        item->SetPosHint(previous);
        item->SetModifiedMask(0);  // after the stores above, which mark their fields
        previous = item->GetId();
    }
    SetKnownItemIdsFromItems();
    syncModified = false;
    ResetLinkSyncState();
    // The outline's own settings are alike on both sides too: none marked as changed on one of them.
    items.GetCategories().ClearModifiedFlags();
    items.GetCategories().ClearIconModifiedFlags();
    categoryModified = textColorsModified = false;
    rollupStatusModified = rollupDatesModified = rollupCustomModified = false;
    customLabelModified = false;
}

namespace {

// The date without its time of day (midnight of the same day, for dates before 1900 too: their
// fraction counts from midnight of the day the whole part names).
void CutToMidnight(const COleDateTime& date, void (COutlineItem::*setter)(const COleDateTime&), COutlineItem& item)
{
    if (!date.IsValid())
        return;
    // Dates before 1900 can be negative with a fraction that still counts forward, so -1.75 is
    // 18:00 on day -1. Cutting toward zero gives -1, the same day, where rounding down would give
    // day -2. The setter is called only for a date that changes, so the others aren't marked as
    // modified.
    const double whole = std::trunc(date.GetValue());
    if (whole != date.GetValue())
        (item.*setter)(COleDateTime(whole));
}

}  // namespace

// Brings freshly loaded content into the state the other methods expect. The order matters at the
// end: levels are repaired before the zoom is checked, because they decide whether the zoomed item
// has children.
void COutline::ValidateAfterLoad(std::uint32_t version)
{
    if (activeFilter != -1 && !IsValidFilterIndex(activeFilter))
        activeFilter = -1;
    if (currentItem < 0 || currentItem >= GetItemCount()) {
        currentItem = 0;
        cursor = 0;
    }
    if (notePanePercent > 100)
        notePanePercent = 90;
    // One walk over the items cuts their dates and finds out whether the rarer repairs are needed:
    // positions become indexes, but when all of them already are (a list caught up before a save) the
    // renumbering and a second walk to catch the items up are left out; duplicate ids cannot be there when
    // the ids ascend, as a saved file lists them, else a flat hash table finds out whether there are any,
    // and the set that renumbers them is only built when there are.
    bool atIndex = true, ascending = true;
    std::uint32_t previous = 0, maxId = 0;
    int index = 0;
    for (COutlineItem* item : items) {
        const std::uint32_t id = item->GetId();
        // Equal neighbours count as not ascending, so a list that passes has strictly rising ids
        // and can't hold duplicates. The index test keeps a first item with id 0 from failing
        // against the starting value.
        if (index > 0 && id <= previous)
            ascending = false;
        previous = id;
        if (static_cast<std::int32_t>(id) >= 0 && id > maxId)  // ids with bit 31 set are not counted
            maxId = id;
        if (atIndex && item->GetPosition() != index)
            atIndex = false;
        ++index;
        CutToMidnight(item->GetDueDate(), &COutlineItem::SetDueDate, *item);
        CutToMidnight(item->GetStartDate(), &COutlineItem::SetStartDate, *item);
        CutToMidnight(item->GetCompletedDate(), &COutlineItem::SetCompletedDate, *item);
        if (version < 13)
            item->SetCustom1(0);
    }
    if (!atIndex)
        items.RenumberPositions(0);

    bool duplicates = false;
    if (!ascending) {
        CIdSet ids(items.size());
        for (const COutlineItem* item : items)
            if (!ids.Insert(static_cast<std::int32_t>(item->GetId()))) {
                duplicates = true;
                break;
            }
    }
    if (duplicates) {
        // Known ids are included so that a renumbered item can't take the id of a deleted one,
        // which would make that deletion disappear.
        std::uint32_t highest = std::max(maxId, knownIds.GetMaxId());
        std::unordered_set<std::uint32_t> seen;
        seen.reserve(items.size());
        for (COutlineItem* item : items)
            if (!seen.insert(item->GetId()).second) {
                const std::uint32_t id = NextIdAbove(highest);
                highest = id;
                item->SetId(id);
                seen.insert(id);
            }
    }
    if (!items.empty() && !items.AreLevelsValid())
        items.RepairLevels();
    if (zoomItem != -1 && (zoomItem < 0 || zoomItem >= GetItemCount() || !items.HasChildren(zoomItem)))
        zoomItem = -1;
}
