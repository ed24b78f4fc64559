#include "OutlineItems.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "ItemPositionBits.h"
#include "OutlineItemSet.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

// ---- COutlineItemSet members that need the item types ----

bool COutlineItemSet::ContainsItem(const COutlineItem& item) const
{
    return Contains(item.GetId());
}

// ---- lifetime ----

COutlineItems::COutlineItems() : categories(16) {}

COutlineItems::COutlineItems(const COutlineItems& source) : categories(16)
{
    CopyFrom(source);
}

COutlineItems& COutlineItems::operator=(const COutlineItems& source)
{
    if (this != &source) {
        COutlineItems copy(source);
        *this = std::move(copy);
    }
    return *this;
}

COutlineItems::COutlineItems(COutlineItems&& source) noexcept
    : list(std::move(source.list)),
      positionLog(std::move(source.positionLog)),
      levelsValidAt(std::exchange(source.levelsValidAt, std::nullopt)),
      categories(std::move(source.categories)),
      idIndex(std::move(source.idIndex))
{
    source.list.clear();
    source.InvalidateIdIndex();
}

COutlineItems& COutlineItems::operator=(COutlineItems&& source) noexcept
{
    if (this != &source) {
        DeleteAllItems();
        list.swap(source.list);
        positionLog.swap(source.positionLog);
        std::swap(levelsValidAt, source.levelsValidAt);
        std::swap(categories, source.categories);
        std::swap(idIndex, source.idIndex);
    }
    return *this;
}

COutlineItems::~COutlineItems()
{
    DeleteAllItems();
}

void COutlineItems::reserve(std::size_t count)
{
    list.reserve(count);
    if (IsIdIndexCurrent())
        idIndex.ids.reserve(count);
    if (count > size())
        COutlineItem::ExpectMore(count - size());
}

void COutlineItems::CopyFrom(const COutlineItems& source)
{
    const bool indexed = IsIdIndexCurrent();
    const std::size_t before = size();
    list.reserve(size() + source.size());
    for (const COutlineItem* item : source)
        list.push_back(new COutlineItem(*item));
    AttachItems(static_cast<int>(before), GetCount());
    KeepLevelsValid(false);
    categories = source.categories;
    UpdateIdIndex(indexed, list.data() + before, size() - before, nullptr, 0);
}

void COutlineItems::DeleteAllItems()
{
    for (COutlineItem* item : list)
        delete item;
    list.clear();
    if (positionLog)
        positionLog->shifts.clear();
    levelsValidAt.reset();
    ResetIdIndexEmpty();
}

// ---- id index ----

bool COutlineItems::IsIdIndexCurrent() const
{
    return idIndex.size == size() && idIndex.changes == CItemIdField::ChangeCount();
}

void COutlineItems::BuildIdIndex() const
{
    idIndex.size = std::numeric_limits<std::size_t>::max();
    idIndex.changes = CItemIdField::ChangeCount();
    idIndex.ids.clear();
    idIndex.ids.reserve(size());
    for (COutlineItem* item : *this) {
        item->MarkListed();
        idIndex.ids.push_back(item->GetId());
    }
    std::sort(idIndex.ids.begin(), idIndex.ids.end());
    idIndex.size = size();
}

void COutlineItems::ResetIdIndexEmpty() const
{
    idIndex.ids.clear();
    idIndex.size = size();
    idIndex.changes = CItemIdField::ChangeCount();
}

void COutlineItems::UpdateIdIndex(bool wasCurrent, COutlineItem* const* added, std::size_t addedCount,
                                  const COutlineItem* const* removed, std::size_t removedCount) const
{
    for (std::size_t i = 0; i < addedCount; ++i)
        added[i]->MarkListed();
    InvalidateIdIndex();  // until the ids below are in
    if (!wasCurrent)
        return;
    try {
        ApplyIdIndexChanges(added, addedCount, removed, removedCount);
    } catch (const std::bad_alloc&) {
        // Left stale: the next question rebuilds it.
    }
}

void COutlineItems::ApplyIdIndexChanges(COutlineItem* const* added, std::size_t addedCount,
                                        const COutlineItem* const* removed, std::size_t removedCount) const
{
    std::vector<std::uint32_t>& ids = idIndex.ids;
    // A few ids go in and out one by one; many are merged in one pass, so a large paste or cut costs
    // the length of the index once rather than once per item.
    constexpr std::size_t kOneByOne = 16;
    if (removedCount > 0) {
        std::vector<std::uint32_t> gone;
        gone.reserve(removedCount);
        for (std::size_t i = 0; i < removedCount; ++i)
            gone.push_back(removed[i]->GetId());
        std::sort(gone.begin(), gone.end());
        if (removedCount <= kOneByOne) {
            for (std::uint32_t id : gone) {
                auto at = std::lower_bound(ids.begin(), ids.end(), id);
                if (at == ids.end() || *at != id)
                    return;  // not an id of this list: leave the index to be rebuilt
                ids.erase(at);
            }
        } else {
            std::vector<std::uint32_t> kept;
            kept.reserve(ids.size());
            std::set_difference(ids.begin(), ids.end(), gone.begin(), gone.end(), std::back_inserter(kept));
            if (kept.size() + gone.size() != ids.size())
                return;
            ids.swap(kept);
        }
    }
    if (addedCount > 0) {
        if (addedCount <= kOneByOne) {
            for (std::size_t i = 0; i < addedCount; ++i) {
                // Ids mostly come in ascending, as a file lists them.
                const std::uint32_t id = added[i]->GetId();
                if (ids.empty() || ids.back() <= id)
                    ids.push_back(id);
                else
                    ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
            }
        } else {
            const std::size_t middle = ids.size();
            for (std::size_t i = 0; i < addedCount; ++i)
                ids.push_back(added[i]->GetId());
            // A file's items mostly come in the order their ids were given.
            if (!std::is_sorted(ids.begin() + static_cast<std::ptrdiff_t>(middle), ids.end()))
                std::sort(ids.begin() + static_cast<std::ptrdiff_t>(middle), ids.end());
            std::inplace_merge(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(middle), ids.end());
        }
    }
    idIndex.size = size();
    idIndex.changes = CItemIdField::ChangeCount();
}

std::optional<std::uint64_t> COutlineItems::GetIdIndexStamp() const
{
    if (!IsIdIndexCurrent())
        return std::nullopt;
    return idIndex.changes;
}

void COutlineItems::ExcuseIdChanges(const std::optional<std::uint64_t>& stamp) const
{
    if (stamp && idIndex.size == size() && idIndex.changes == *stamp)
        idIndex.changes = CItemIdField::ChangeCount();
}

bool COutlineItems::ContainsId(std::uint32_t id) const
{
    if (!IsIdIndexCurrent())
        BuildIdIndex();
    return std::binary_search(idIndex.ids.begin(), idIndex.ids.end(), id);
}

// ---- lookup ----

int COutlineItems::FindIndexById(std::uint32_t id) const
{
    // An id the current index does not hold is answered without the scan.
    if (IsIdIndexCurrent() && !std::binary_search(idIndex.ids.begin(), idIndex.ids.end(), id))
        return -1;
    for (std::size_t i = 0; i < size(); ++i)
        if (list[i]->GetId() == id)
            return static_cast<int>(i);
    return -1;
}

COutlineItem* COutlineItems::FindItemById(std::uint32_t id) const
{
    const int index = FindIndexById(id);
    return index < 0 ? nullptr : GetItem(index);
}

std::uint32_t COutlineItems::GetMaxIdIndexed() const
{
    if (!IsIdIndexCurrent())
        BuildIdIndex();
    return GetMaxId();
}

std::uint32_t COutlineItems::GetMaxId() const
{
    if (IsIdIndexCurrent()) {
        // Ids with bit 31 set are not counted by the new-id rule.
        const auto it = std::lower_bound(idIndex.ids.begin(), idIndex.ids.end(), 0x80000000u);
        return it == idIndex.ids.begin() ? 0 : *std::prev(it);
    }
    std::uint32_t maxId = 0;
    for (const COutlineItem* item : *this)
        if (static_cast<std::int32_t>(item->GetId()) >= 0 && item->GetId() > maxId)
            maxId = item->GetId();
    return maxId;
}

void COutlineItems::GetItemIds(std::vector<std::uint32_t>& ids, int start, int end) const
{
    ids.clear();
    start = std::clamp(start, 0, GetCount());
    end = std::clamp(end, start, GetCount());
    ids.reserve(static_cast<std::size_t>(end - start));
    for (int i = start; i < end; ++i)
        ids.push_back(GetItem(i)->GetId());
}

void COutlineItems::GetSortedItemIds(std::vector<std::uint32_t>& ids) const
{
    if (IsIdIndexCurrent()) {
        ids = idIndex.ids;
        return;
    }
    GetItemIds(ids);
    if (!std::is_sorted(ids.begin(), ids.end()))  // they mostly are, in the order a file lists them
        std::sort(ids.begin(), ids.end());
}

void COutlineItems::GetItemIds(std::vector<std::uint32_t>& ids) const
{
    ids.clear();
    ids.reserve(size());
    for (const COutlineItem* item : *this)
        ids.push_back(item->GetId());
}

// ---- tree queries ----

bool COutlineItems::HasChildren(int index) const
{
    if (index < 0 || index + 1 >= GetCount())
        return false;
    return GetItem(index + 1)->GetLevel() > GetItem(index)->GetLevel();
}

int COutlineItems::FindParent(int index) const
{
    if (index <= 0 || index >= GetCount())
        return -1;
    const std::uint32_t level = GetItem(index)->GetLevel();
    // Nothing is shallower than the top: no scan back through the outline.
    if (level == 0)
        return -1;
    for (int i = index - 1; i >= 0; --i)
        if (GetItem(i)->GetLevel() < level)
            return i;
    return -1;
}

int COutlineItems::FindNextSibling(int index, bool stopAtShallower) const
{
    const int n = GetCount();
    if (index < 0 || index >= n)
        return -1;
    const std::uint32_t level = GetItem(index)->GetLevel();
    for (int i = index + 1; i < n; ++i) {
        const std::uint32_t l = GetItem(i)->GetLevel();
        if (l == level)
            return i;
        if (l < level)
            return stopAtShallower ? i : -1;
    }
    return -1;
}

int COutlineItems::FindPrevSibling(int index, bool stopAtShallower) const
{
    if (index <= 0 || index >= GetCount())
        return -1;
    const std::uint32_t level = GetItem(index)->GetLevel();
    for (int i = index - 1; i >= 0; --i) {
        const std::uint32_t l = GetItem(i)->GetLevel();
        if (l == level)
            return i;
        if (l < level)
            return stopAtShallower ? i : -1;
    }
    return -1;
}

int COutlineItems::CountSiblingsFrom(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    int count = 1;
    for (int i = FindNextSibling(index, false); i != -1; i = FindNextSibling(i, false))
        ++count;
    return count;
}

std::vector<COutlineItem*> COutlineItems::GetSiblingArray(int index) const
{
    std::vector<COutlineItem*> siblings;
    for (int i = index >= 0 && index < GetCount() ? index : -1; i != -1; i = FindNextSibling(i, false))
        siblings.push_back(GetItem(i));
    return siblings;
}

int COutlineItems::GetBranchSize(int index) const
{
    const int n = GetCount();
    if (index < 0 || index >= n)
        return 0;
    const std::uint32_t level = GetItem(index)->GetLevel();
    int end = index + 1;
    while (end < n && GetItem(end)->GetLevel() > level)
        ++end;
    return end - index;
}

// ---- structure ----

void COutlineItems::InsertItem(int index, std::unique_ptr<COutlineItem> owned)
{
    index = std::clamp(index, 0, GetCount());
    const bool indexed = IsIdIndexCurrent();
    const bool wasValid = LevelsKnownValid();
    list.insert(list.begin() + index, owned.get());
    COutlineItem* const item = owned.release();
    KeepLevelsValid(wasValid && SpotsValid(index, index + 1));
    COutlineItem* const added[] = {item};
    UpdateIdIndex(indexed, added, 1, nullptr, 0);
    RecordInsertion(index, 1);
}

void COutlineItems::InsertItems(int index, std::vector<std::unique_ptr<COutlineItem>> run)
{
    index = std::clamp(index, 0, GetCount());
    const bool indexed = IsIdIndexCurrent();
    const bool wasValid = LevelsKnownValid();
    const std::size_t count = run.size();
    // The room first: once it is there, the list takes the run without anything that can throw.
    list.reserve(list.size() + count);
    list.insert(list.begin() + index, count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        list[static_cast<std::size_t>(index) + i] = run[i].release();
    KeepLevelsValid(wasValid && SpotsValid(index, index + static_cast<int>(count)));
    UpdateIdIndex(indexed, list.data() + index, count, nullptr, 0);
    RecordInsertion(index, static_cast<int>(count));
}

std::unique_ptr<COutlineItem> COutlineItems::TakeItemAt(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    const bool indexed = IsIdIndexCurrent();
    std::unique_ptr<COutlineItem> owned(GetItem(index));
    COutlineItem* const taken[] = {owned.get()};
    taken[0]->Tracked().Detach();
    const bool wasValid = LevelsKnownValid();
    list.erase(list.begin() + index);
    KeepLevelsValid(wasValid && SpotsValid(index, index));
    UpdateIdIndex(indexed, nullptr, 0, taken, 1);
    RecordRemoval(index, 1, false);
    return owned;
}

void COutlineItems::AppendItem(std::unique_ptr<COutlineItem> owned)
{
    const bool indexed = IsIdIndexCurrent();
    const bool wasValid = LevelsKnownValid();
    list.push_back(owned.get());
    COutlineItem* const item = owned.release();
    KeepLevelsValid(wasValid && SpotsValid(GetCount() - 1, GetCount() - 1));
    COutlineItem* const added[] = {item};
    UpdateIdIndex(indexed, added, 1, nullptr, 0);
    AttachItems(GetCount() - 1, GetCount());
}

void COutlineItems::AppendItems(std::vector<std::unique_ptr<COutlineItem>>& run)
{
    if (run.empty())
        return;
    // Everything that can throw comes before the list takes the run.
    PositionLog();
    const bool indexed = IsIdIndexCurrent();
    const bool wasValid = LevelsKnownValid();
    const int start = GetCount();
    const std::size_t count = run.size();
    list.reserve(list.size() + count);
    for (std::unique_ptr<COutlineItem>& item : run)
        list.push_back(item.release());
    run.clear();
    KeepLevelsValid(wasValid && SpotsValid(start, GetCount() - 1));
    UpdateIdIndex(indexed, list.data() + start, count, nullptr, 0);
    AttachItems(start, GetCount());
}

void COutlineItems::IndentItem(int index, bool withBranch)
{
    if (index < 0 || index >= GetCount())
        return;
    const bool wasValid = LevelsKnownValid();
    const std::uint32_t level = GetItem(index)->GetLevel();
    GetItem(index)->SetLevel(level + 1);
    int end = index + 1;
    if (withBranch)
        for (; end < GetCount() && GetItem(end)->GetLevel() > level; ++end)
            GetItem(end)->SetLevel(GetItem(end)->GetLevel() + 1);
    KeepLevelsValid(wasValid && SpotsValid(index, end));
}

int COutlineItems::PromoteChildren(int index)
{
    const int size = GetBranchSize(index);
    for (int i = index + 1; i < index + size; ++i)
        GetItem(i)->SetLevel(GetItem(i)->GetLevel() - 1);
    return size > 0 ? size - 1 : 0;
}

void COutlineItems::RenumberPositions(int start)
{
    RenumberPositions(start, GetCount());
}

void COutlineItems::RenumberPositions(int start, int end)
{
    start = std::max(start, 0);
    if (end <= start || start >= GetCount())
        return;
    CPositionShift shift;
    shift.renumberFrom = start;
    shift.renumberTo = end;
    shift.time = COleDateTime::GetCurrentTime();
    RecordShift(shift);
    TrimLog();
}

// ---- position log ----

const CPositionLog* COutlineItems::PositionLog() const
{
    if (!positionLog)
        positionLog = std::make_unique<CPositionLog>();
    return positionLog.get();
}

void COutlineItems::AttachItems(int start, int end) const
{
    const CPositionLog* log = PositionLog();
    for (int i = start; i < end; ++i) {
        const CTrackedPosition& tracked = list[static_cast<std::size_t>(i)]->Tracked();
        tracked.Detach();
        tracked.Attach(log, i);
    }
}

void COutlineItems::RecordShift(const CPositionShift& shift) const
{
    PositionLog();
    positionLog->shifts.push_back(shift);
}

void COutlineItems::RecordInsertion(int index, int count)
{
    // The items after the new ones move down; the new ones are renumbered here, the rest when read.
    CPositionShift shift;
    shift.lo1 = index;
    shift.hi1 = std::numeric_limits<int>::max();
    shift.d1 = count;
    shift.renumberFrom = index;
    shift.renumberTo = std::numeric_limits<int>::max();
    shift.time = COleDateTime::GetCurrentTime();
    RecordShift(shift);
    AttachItems(index, index + count);
    for (int i = index; i < index + count; ++i)
        GetItem(i)->Tracked().Renumber(i, shift.time);
    TrimLog();
}

void COutlineItems::RecordRemoval(int index, int count, bool renumber)
{
    CPositionShift shift;
    shift.lo1 = index + count;
    shift.hi1 = std::numeric_limits<int>::max();
    shift.d1 = -count;
    shift.goneFrom = index;
    shift.goneTo = index + count;
    if (renumber) {
        shift.renumberFrom = index;
        shift.renumberTo = std::numeric_limits<int>::max();
        shift.time = COleDateTime::GetCurrentTime();
    }
    RecordShift(shift);
    TrimLog();
}

void COutlineItems::CatchUpRange(int start, int end) const
{
    for (int i = start; i < end; ++i)
        GetItem(i)->Tracked().CatchUp();
}

void COutlineItems::RenumberCaughtUp(int start, int end) const
{
    // Every item whose position changes is marked with the same time, read once.
    std::optional<COleDateTime> now;
    const CPositionLog* log = PositionLog();
    for (int i = start; i < end; ++i) {
        const CTrackedPosition& tracked = GetItem(i)->Tracked();
        tracked.Attach(log, i);
        if (tracked.position == i)
            continue;
        if (!now)
            now = COleDateTime::GetCurrentTime();
        tracked.Renumber(i, *now);
    }
}

void COutlineItems::RebaseAll() const
{
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->Tracked().Rebase(i);
}

void COutlineItems::TrimLog() const
{
    // Applying the log costs a pass over every item, replaying it costs an item each entry: a long list
    // lets the log grow further, so neither cost dominates.
    std::size_t bound = positionLogBound;
    if (bound == kMaxShifts)
        bound = std::clamp<std::size_t>(size() / 128, kMaxShifts, kMaxShifts * 16);
    if (positionLog && positionLog->shifts.size() >= bound)
        CatchUpPositions();
}

namespace {

// The items that stood at a run of indexes when the log was last emptied move together through every
// recorded shift: the log splits the indexes into such pieces, and each piece's fate is worked out once
// rather than once per item. A piece's steps (the move and whether the renumbered range held it) form a
// chain shared with the pieces it was split from; a piece remembers the outcome for the last position
// offset asked for, which its items nearly always share.
class CShiftPieces {
public:
    explicit CShiftPieces(const std::vector<CPositionShift>& shifts)
    {
        Piece all;
        all.hi = std::numeric_limits<int>::max();
        pieces.push_back(all);
        for (const CPositionShift& shift : shifts)
            Apply(shift);
    }

    // For an item that stood at x0 with position x0 + d0 when the log was last emptied: the difference
    // of position and index now, whether a renumbering changed its position, and the last shift that did.
    struct Outcome {
        std::int64_t d = 0;
        bool marked = false;
        std::size_t last = 0;
    };
    const Outcome* Find(int x0, std::int64_t d0)
    {
        if (cached >= pieces.size() || x0 < pieces[cached].lo || x0 >= pieces[cached].hi) {
            const auto it = std::upper_bound(pieces.begin(), pieces.end(), x0,
                                             [](int x, const Piece& piece) { return x < piece.lo; });
            if (it == pieces.begin())
                return nullptr;
            cached = static_cast<std::size_t>(it - pieces.begin()) - 1;
            if (x0 >= pieces[cached].hi)
                return nullptr;
        }
        Piece& piece = pieces[cached];
        if (!piece.known || piece.d0 != d0) {
            chain.clear();
            for (int node = piece.last; node != -1; node = steps[static_cast<std::size_t>(node)].parent)
                chain.push_back(static_cast<std::size_t>(node));
            Outcome out{d0, false, 0};
            for (std::size_t k = 0; k < chain.size(); ++k) {
                const Step& step = steps[chain[chain.size() - 1 - k]];
                out.d -= step.delta;
                if (step.renumbered && out.d != 0) {
                    out.d = 0;
                    out.marked = true;
                    out.last = k;
                }
            }
            piece.known = true;
            piece.d0 = d0;
            piece.outcome = out;
        }
        return &piece.outcome;
    }

private:
    struct Step {
        std::int32_t delta = 0;
        bool renumbered = false;
        int parent = -1;
    };
    struct Piece {
        int lo = 0, hi = 0;  // indexes when the log was last emptied
        std::int64_t off = 0;  // added to them to give the indexes now
        int last = -1;  // its newest step
        std::int32_t delta = 0;  // the move of the shift being applied
        bool known = false;
        std::int64_t d0 = 0;
        Outcome outcome;
    };

    // Splits every piece at the given indexes (as they stand now) and lets place() see each part; a part
    // it refuses is dropped.
    template <std::size_t N, class Place>
    void Split(const std::array<std::int64_t, N>& cuts, Place place)
    {
        std::vector<Piece> next;
        next.reserve(pieces.size() + 2 * N);
        for (const Piece& piece : pieces) {
            std::array<std::int64_t, N + 1> at;
            std::size_t count = 0;
            // Kept in order as they come: a handful of cuts, where a library sort is both slower and
            // beyond what the compiler's bounds analysis can follow.
            for (std::int64_t cut : cuts) {
                const std::int64_t base = cut - piece.off;
                if (base <= piece.lo || base >= piece.hi)
                    continue;
                std::size_t k = count++;
                for (; k > 0 && at[k - 1] > base; --k)
                    at[k] = at[k - 1];
                at[k] = base;
            }
            at[count++] = piece.hi;
            std::int64_t lo = piece.lo;
            for (std::size_t k = 0; k < count; ++k) {
                if (at[k] <= lo)
                    continue;
                Piece part = piece;
                part.lo = static_cast<int>(lo);
                part.hi = static_cast<int>(at[k]);
                if (place(part))
                    next.push_back(part);
                lo = at[k];
            }
        }
        pieces.swap(next);
    }

    void Apply(const CPositionShift& s)
    {
        const auto inside = [](std::int64_t x, int from, int to) { return x >= from && x < to; };
        const std::array<std::int64_t, 6> moves{s.lo1, s.hi1, s.lo2, s.hi2, s.goneFrom, s.goneTo};
        Split(moves, [&](Piece& part) {
            const std::int64_t x = part.lo + part.off;
            if (inside(x, s.goneFrom, s.goneTo))
                return false;
            part.delta = inside(x, s.lo1, s.hi1) ? s.d1 : inside(x, s.lo2, s.hi2) ? s.d2 : 0;
            part.off += part.delta;
            return true;
        });
        const std::array<std::int64_t, 2> renumbered{s.renumberFrom, s.renumberTo};
        Split(renumbered, [&](Piece& part) {
            steps.push_back(Step{part.delta, inside(part.lo + part.off, s.renumberFrom, s.renumberTo), part.last});
            part.last = static_cast<int>(steps.size()) - 1;
            part.known = false;
            return true;
        });
    }

    std::vector<Piece> pieces;
    std::vector<Step> steps;
    std::vector<std::size_t> chain;
    std::size_t cached = 0;
};

}  // namespace

void COutlineItems::CatchUpPositions() const
{
    if (!positionLog || positionLog->shifts.empty())
        return;
    const std::vector<CPositionShift>& shifts = positionLog->shifts;
    CShiftPieces pieces(shifts);
    // Long runs are bound by fetching the items, so the loop asks for each item's memory some items ahead.
    constexpr int kAhead = 8;
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(GetItem(i + kAhead));
        const CTrackedPosition& tracked = GetItem(i)->Tracked();
        // Items that caught up on their own since the log was emptied replay the rest themselves.
        const CShiftPieces::Outcome* outcome = tracked.Epoch() == 0
            ? pieces.Find(tracked.IndexAtEpoch(), std::int64_t{tracked.position} - tracked.IndexAtEpoch())
            : nullptr;
        if (outcome == nullptr) {
            tracked.CatchUp();
        } else {
            tracked.position = static_cast<int>(i + outcome->d);
            if (outcome->marked) {
                tracked.modifiedMask |= FieldBit(kFieldPosition);
                tracked.lastModified = shifts[outcome->last].time;
            }
        }
        tracked.Rebase(i);
    }
    positionLog->shifts.clear();
}

bool COutlineItems::AreLevelsValid() const
{
    if (empty() || front()->GetLevel() != 0)
        return false;
    for (std::size_t i = 1; i < size(); ++i)
        if (std::uint64_t{list[i]->GetLevel()} > std::uint64_t{list[i - 1]->GetLevel()} + 1)
            return false;
    KeepLevelsValid(true);
    return true;
}

int COutlineItems::FitLevel(int wanted, int before, int follower, int lastBelowHead, int deepestBelowHead) const
{
    const auto level = [this](int index) { return static_cast<int>(GetItem(index)->GetLevel()); };
    int highest = before >= 0 && before < GetCount() ? level(before) + 1 : 0;
    highest = std::min(highest, static_cast<int>(kMaxLevels) - 1 - std::max(deepestBelowHead, 0));
    int lowest = follower >= 0 && follower < GetCount() ? level(follower) - 1 - lastBelowHead : 0;
    lowest = std::max(lowest, 0);
    // Only an outline already out of shape leaves no room; the run then still fits under before.
    return std::max(std::min(wanted, highest), std::min(lowest, highest));
}

bool COutlineItems::SpotsValid(int first, int last) const
{
    last = std::min(last, GetCount() - 1);
    for (int i = std::max(first, 0); i <= last; ++i) {
        const std::uint64_t level = GetItem(i)->GetLevel();
        if (i == 0 ? level != 0 : level > std::uint64_t{GetItem(i - 1)->GetLevel()} + 1)
            return false;
    }
    return true;
}

void COutlineItems::KeepLevelsValid(bool keep) const
{
    if (keep && !empty())
        levelsValidAt = CItemLevelChanges::Count();
    else
        levelsValidAt.reset();
}

void COutlineItems::ShiftLevels(int start, int end, std::int64_t delta)
{
    start = std::max(start, 0);
    end = std::min(end, GetCount());
    if (start >= end)
        return;
    const bool wasValid = LevelsKnownValid();
    for (int i = start; i < end; ++i) {
        const std::int64_t level = std::int64_t{GetItem(i)->GetLevel()} + delta;
        GetItem(i)->SetLevel(static_cast<std::uint32_t>(level));
    }
    KeepLevelsValid(wasValid && SpotsValid(start, end));
}

namespace {

// Re-levels items from index start on, given the level allowed there: every item deeper than allowed
// lowers the run of following items deeper than the allowed level by the excess (below 0 gives 0).
// Calls lowered(i) for each item it lowers. With untouchedFrom (for a list whose levels were valid before
// the change at start), the scan stops at the first item at or after untouchedFrom that it neither
// lowered nor has to: the items after it were valid relative to it and still are.
template <class OnLowered>
void RepairLevelsFrom(COutlineItems& items, int start, std::uint64_t allowed, std::optional<int> untouchedFrom,
                      OnLowered lowered)
{
    std::uint64_t a = allowed;
    const int n = items.GetCount();
    int changedEnd = untouchedFrom.value_or(0);
    for (int i = std::max(start, 0); i < n; ++i) {
        const std::uint64_t b = items.GetItem(i)->GetLevel();
        if (b > a) {
            const std::int64_t drop = static_cast<std::int64_t>(b - a);
            int j = i;
            for (; j < n && items.GetItem(j)->GetLevel() > a; ++j) {
                const std::int64_t lower = std::int64_t{items.GetItem(j)->GetLevel()} - drop;
                items.GetItem(j)->SetLevel(lower < 0 ? 0 : static_cast<std::uint32_t>(lower));
                lowered(j);
            }
            changedEnd = std::max(changedEnd, j);
        } else if (untouchedFrom && i >= changedEnd) {
            break;
        }
        a = std::uint64_t{items.GetItem(i)->GetLevel()} + 1;
    }
}

}  // namespace

void COutlineItems::RepairLevels()
{
    RepairLevelsFrom(*this, 0, 0, std::nullopt, [](int) {});
    KeepLevelsValid(!empty());
}

void COutlineItems::RestoreOrder(const std::vector<std::uint32_t>& ids)
{
    if (ids.size() != size())
        return;
    RestoreOrder(ids, 0);
}

void COutlineItems::RestoreOrder(const std::vector<std::uint32_t>& ids, int start)
{
    const int count = static_cast<int>(ids.size());
    if (start < 0 || count > GetCount() - start)
        return;
    // Each id takes the next item of that id not yet placed (a chain of indexes per id, in list order);
    // any id without one leaves the list as it is.
    std::unordered_map<std::uint32_t, int> head;
    head.reserve(ids.size());
    std::vector<int> next(ids.size(), -1);
    for (int i = count - 1; i >= 0; --i) {
        auto [it, inserted] = head.try_emplace(GetItem(start + i)->GetId(), i);
        if (!inserted) {
            next[static_cast<std::size_t>(i)] = it->second;
            it->second = i;
        }
    }
    std::vector<COutlineItem*> order;
    order.reserve(ids.size());
    for (std::uint32_t id : ids) {
        auto found = head.find(id);
        if (found == head.end() || found->second == -1)
            return;
        order.push_back(GetItem(start + found->second));
        found->second = next[static_cast<std::size_t>(found->second)];
    }
    // The run's items change places arbitrarily: they take their recorded shifts first.
    CatchUpRange(start, start + count);
    const bool wasValid = LevelsKnownValid();
    std::copy(order.begin(), order.end(), list.begin() + start);
    KeepLevelsValid(wasValid && SpotsValid(start, start + count));
    RenumberCaughtUp(start, start + count);
}

void COutlineItems::SortSiblings(const ItemSortSpec& spec, int index)
{
    if (index < 0 || index >= GetCount())
        return;
    std::vector<int> siblings;
    for (int i = index; i != -1; i = FindNextSibling(i, false))
        siblings.push_back(i);
    if (siblings.size() < 2)
        return;
    const CItemComparator order(spec, &categories);
    std::vector<std::pair<COutlineItem*, int>> sorted;
    sorted.reserve(siblings.size());
    for (int i : siblings)
        sorted.emplace_back(GetItem(i), i);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&order](const auto& a, const auto& b) { return order(a.first, b.first); });

    // Every sibling takes its branch along; the region from index to the end of the last branch is
    // rebuilt in the new order.
    const int regionEnd = siblings.back() + GetBranchSize(siblings.back());
    std::vector<COutlineItem*> region;
    region.reserve(static_cast<std::size_t>(regionEnd - index));
    for (const auto& [item, oldIndex] : sorted) {
        const int branchEnd = oldIndex + GetBranchSize(oldIndex);
        for (int i = oldIndex; i < branchEnd; ++i)
            region.push_back(GetItem(i));
    }
    CatchUpRange(index, regionEnd);
    const bool wasValid = LevelsKnownValid();
    std::copy(region.begin(), region.end(), list.begin() + index);
    KeepLevelsValid(wasValid && SpotsValid(index, regionEnd));
    RenumberCaughtUp(index, regionEnd);
}

void COutlineItems::SortBranch(const ItemSortSpec& spec, int index)
{
    // A work list rather than recursion: sorting the children of one sibling never moves another
    // sibling's branch, and a list without repaired levels may nest very deep.
    std::vector<int> pending{index};
    while (!pending.empty()) {
        const int first = pending.back();
        pending.pop_back();
        SortSiblings(spec, first);
        if (!spec.sortChildren)
            continue;
        for (int i = first; i != -1; i = FindNextSibling(i, false))
            if (HasChildren(i))
                pending.push_back(i + 1);
    }
}

// ---- between lists ----

int COutlineItems::MapCategoryInto(const COutlineItem& item, COutlineItems& target) const
{
    return target.FindOrAddCategory(categories.GetName(item.GetCategory()));
}

void COutlineItems::InsertItemsFrom(int index, COutlineItems& source)
{
    index = std::clamp(index, 0, GetCount());
    if (source.empty() || &source == this)
        return;
    for (COutlineItem* item : source)
        item->SetCategory(source.MapCategoryInto(*item, *this));
    for (COutlineItem* item : source)
        item->Tracked().Detach();
    if (source.positionLog)
        source.positionLog->shifts.clear();
    const bool indexed = IsIdIndexCurrent();
    const bool wasValid = LevelsKnownValid();
    const std::size_t before = list.size();
    list.insert(list.begin() + index, source.list.begin(), source.list.end());
    KeepLevelsValid(wasValid && SpotsValid(index, index + static_cast<int>(source.list.size())));
    source.KeepLevelsValid(false);
    UpdateIdIndex(indexed, source.list.data(), source.size(), nullptr, 0);
    source.list.clear();
    source.ResetIdIndexEmpty();
    RecordInsertion(index, static_cast<int>(list.size() - before));
}

void COutlineItems::CopyItemsTo(int start, int count, COutlineItems& target) const
{
    start = std::clamp(start, 0, GetCount());
    const int end = count > 0 ? start + std::min(count, GetCount() - start) : start;
    if (target.empty())
        target.categories = categories;
    const bool indexed = target.IsIdIndexCurrent();
    const std::size_t before = target.size();
    for (int i = start; i < end; ++i) {
        auto copy = std::make_unique<COutlineItem>(*GetItem(i));
        copy->SetCategory(MapCategoryInto(*copy, target));
        target.list.push_back(copy.release());
    }
    target.AttachItems(static_cast<int>(before), target.GetCount());
    target.KeepLevelsValid(false);
    target.UpdateIdIndex(indexed, target.list.data() + before, target.size() - before, nullptr, 0);
}

void COutlineItems::CopyItemsInSet(const COutlineItemSet& ids, COutlineItems& target) const
{
    const CItemPositionBits bits(*this, ids);
    if (target.empty())
        target.categories = categories;
    const bool indexed = target.IsIdIndexCurrent();
    const std::size_t before = target.size();
    // Ancestors of the current index (a stack of indexes with rising levels) give each item's parent in
    // constant time, so the walk stays linear.
    std::vector<int> ancestors;
    std::int64_t shift = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const COutlineItem* item = GetItem(i);
        const std::uint32_t level = item->GetLevel();
        while (!ancestors.empty() && GetItem(ancestors.back())->GetLevel() >= level)
            ancestors.pop_back();
        const int parent = ancestors.empty() ? -1 : ancestors.back();
        ancestors.push_back(i);
        if (!bits.IsSet(i))
            continue;
        if (level == 0)
            shift = 0;
        else if (parent == -1 || !ids.ContainsItem(*GetItem(parent)))
            shift = level;
        auto copy = std::make_unique<COutlineItem>(*item);
        const std::int64_t newLevel = std::int64_t{level} - shift;
        copy->SetLevel(newLevel < 0 ? kMaxLevels : static_cast<std::uint32_t>(newLevel));
        copy->SetCategory(MapCategoryInto(*copy, target));
        target.list.push_back(copy.release());
    }
    target.AttachItems(static_cast<int>(before), target.GetCount());
    target.KeepLevelsValid(false);
    target.UpdateIdIndex(indexed, target.list.data() + before, target.size() - before, nullptr, 0);
}

void COutlineItems::MoveItemsTo(int start, int count, COutlineItems& target, int* promoted)
{
    if (promoted != nullptr)
        *promoted = 0;
    if (&target == this)
        return;
    int promotedChildren = 0;
    const bool wasValid = LevelsKnownValid();
    if (!DetachRunTo(start, count, target, &promotedChildren))
        return;

    // A run that started shallower than it ended leaves items after the gap deeper than their new
    // predecessor allows: re-level them as RepairLevels would. The items right after the gap that went up
    // count as promoted, so an undo that deepens them again restores the common cases exactly.
    // Only the stretch that went up is recorded, so a gap in a long outline allocates nothing per item.
    std::vector<bool> lowered(static_cast<std::size_t>(promotedChildren), true);
    const std::uint64_t allowed = start == 0 ? 0 : std::uint64_t{GetItem(start - 1)->GetLevel()} + 1;
    RepairLevelsFrom(*this, start, allowed, wasValid ? std::optional<int>(start + promotedChildren) : std::nullopt, [&](int j) {
        const auto at = static_cast<std::size_t>(j - start);
        if (at >= lowered.size())
            lowered.resize(at + 1, false);
        lowered[at] = true;
    });
    if (promoted != nullptr)
        *promoted = static_cast<int>(std::find(lowered.begin(), lowered.end(), false) - lowered.begin());
    // The items from the gap on form a valid tree now; so does the whole list if the items before did.
    KeepLevelsValid(wasValid || SpotsValid(0, start - 1));
}

void COutlineItems::MoveBranchTo(int index, bool withBranch, COutlineItems& target, int* promoted)
{
    MoveItemsTo(index, withBranch ? GetBranchSize(index) : 1, target, promoted);
}

bool COutlineItems::DetachRunTo(int& start, int count, COutlineItems& target, int* promotedChildren)
{
    start = std::clamp(start, 0, GetCount());
    const int end = count > 0 ? start + std::min(count, GetCount() - start) : start;
    if (end == start)
        return false;
    if (target.empty())
        target.categories = categories;
    const bool indexed = IsIdIndexCurrent();
    const bool targetIndexed = target.IsIdIndexCurrent();
    const std::size_t before = target.size();
    for (int i = start; i < end; ++i) {
        COutlineItem* item = GetItem(i);
        item->SetCategory(MapCategoryInto(*item, target));
        item->Tracked().Detach();
        target.list.push_back(item);
    }
    target.AttachItems(static_cast<int>(before), target.GetCount());
    target.KeepLevelsValid(false);
    // Children of the last item that were not part of the run go one level up; after the erase they stand
    // right after the gap.
    if (promotedChildren != nullptr)
        *promotedChildren = HasChildren(end - 1) ? PromoteChildren(end - 1) : 0;
    list.erase(list.begin() + start, list.begin() + end);
    RecordRemoval(start, end - start, true);
    const std::size_t moved = target.size() - before;
    target.UpdateIdIndex(targetIndexed, target.list.data() + before, moved, nullptr, 0);
    UpdateIdIndex(indexed, nullptr, 0, target.list.data() + before, moved);
    return true;
}

void COutlineItems::TakeItemsTo(int start, int count, COutlineItems& target)
{
    if (&target == this)
        return;
    const bool wasValid = LevelsKnownValid();
    if (DetachRunTo(start, count, target, nullptr))
        KeepLevelsValid(wasValid && SpotsValid(start, start));
}

void COutlineItems::MoveRun(int start, int count, int to, std::int64_t levelShift)
{
    const int n = GetCount();
    if (start < 0 || start >= n || count <= 0)
        return;
    count = std::min(count, n - start);
    to = std::clamp(to, 0, n);
    if (to > start && to < start + count)
        return;
    const bool wasValid = LevelsKnownValid();
    if (levelShift != 0)
        for (int i = start; i < start + count; ++i) {
            const std::int64_t level = std::int64_t{GetItem(i)->GetLevel()} + levelShift;
            GetItem(i)->SetLevel(level < 0 ? 0 : static_cast<std::uint32_t>(level));
        }
    // Only the items between the old and the new place change position: the run and the items it
    // passes swap places, which the log records as two shifts.
    CPositionShift shift;
    if (to < start) {
        std::rotate(list.begin() + to, list.begin() + start, list.begin() + start + count);
        shift.lo1 = to, shift.hi1 = start, shift.d1 = count;
        shift.lo2 = start, shift.hi2 = start + count, shift.d2 = to - start;
        shift.renumberFrom = to, shift.renumberTo = start + count;
    } else if (to > start + count) {
        std::rotate(list.begin() + start, list.begin() + start + count, list.begin() + to);
        shift.lo1 = start, shift.hi1 = start + count, shift.d1 = to - start - count;
        shift.lo2 = start + count, shift.hi2 = to, shift.d2 = -count;
        shift.renumberFrom = start, shift.renumberTo = to;
    } else {
        return;
    }
    shift.time = COleDateTime::GetCurrentTime();
    RecordShift(shift);
    TrimLog();
    // The run and the items it passed keep their levels among themselves (unless a level was cut): only
    // the places where they meet anew can break the tree.
    const int lo = std::min(start, to), hi = std::max(start + count, to);
    const int runStart = to < start ? to : to - count;
    KeepLevelsValid(wasValid && SpotsValid(runStart, runStart + count) && SpotsValid(lo, lo) && SpotsValid(hi, hi));
}

// ---- categories ----

int COutlineItems::FindCategory(const std::string& name) const
{
    return categories.FindByName(name, -1);
}

int COutlineItems::FindOrAddCategory(const std::string& name)
{
    // Names are stored cut to the slot's limit; look the cut name up, or every import of a long name
    // would take another slot.
    const std::string stored = static_cast<int>(name.size()) > categories.GetMaxNameLength()
        ? CutOnCharBoundary(name, static_cast<std::size_t>(categories.GetMaxNameLength()))
        : name;
    int slot = categories.FindByName(stored, -1);
    if (slot != -1)
        return slot;
    slot = categories.FindFreeSlot();
    if (slot == -1)
        return 0;
    categories.SetName(slot, stored, true);
    return slot;
}

void COutlineItems::SetCategoryIcon(int slot, int iconId, bool modified)
{
    if (static_cast<std::int16_t>(iconId) != categories.GetIcon(slot))
        categories.SetIcon(slot, iconId, modified);
}

void COutlineItems::ResetCategoryIcons()
{
    for (int i = 0; i < categories.GetCount(); ++i)
        categories.SetIcon(i, -1, false);
}

void COutlineItems::SetDefaultCategories()
{
    categories.Clear();
    categories.SetName(0, "Unfiled", true);
    categories.SetName(1, "Business", true);
    categories.SetName(2, "Personal", true);
}

// ---- legacy archive and CSV ----

void COutlineItems::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const std::uint32_t version = ar.ReadDWord();
    const std::uint32_t count = ar.ReadDWord();
    // The shortest item record (schema 0 with two empty strings) has 106 bytes.
    ar.CheckCount(count, 106);
    list.reserve(size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->Serialize(ar);
        item->MarkListed();
        list.push_back(item.release());
        AttachItems(GetCount() - 1, GetCount());
    }
    KeepLevelsValid(false);
    if (version >= 2) {
        const std::string block = ar.ReadBytes(kHandheldCategoryBlockSize);
        categories.Clear();
        categories.ReadHandheldCategoryBlock(block);
        for (int i = 0; i < 16; ++i)
            categories.SetModified(i, ar.ReadDWord() != 0);
    }
    if (version >= 3)
        for (int i = 0; i < 16; ++i)
            categories.SetIcon(i, static_cast<std::int16_t>(ar.ReadWord()), true);
    if (version >= 4)
        ar.Skip(2);
    InvalidateIdIndex();
    RenumberPositions(0);
}

void COutlineItems::WriteCsv(CTextSink& file, const std::string& separator, const COutlineItemSet& excluded) const
{
    std::string line;
    for (const COutlineItem* item : *this) {
        if (excluded.ContainsItem(*item))
            continue;
        item->FormatCsvLine(line, separator, categories);
        file.Write(line);
    }
}

// ---- direct changes ----

std::vector<std::unique_ptr<COutlineItem>> COutlineItems::ReleaseAll()
{
    std::vector<std::unique_ptr<COutlineItem>> released;
    released.reserve(list.size());
    for (COutlineItem* item : list) {
        item->Tracked().Detach();
        released.emplace_back(item);
    }
    list.clear();
    if (positionLog)
        positionLog->shifts.clear();
    levelsValidAt.reset();
    ResetIdIndexEmpty();
    return released;
}
