/*
 * Keeps a set of 32-bit ids as ascending runs, each a sorted vector, so that an insert or erase in
 * the middle moves the ids of one run, not of the whole set. Lookups first choose a run by its
 * last id, then search inside it by halves. This rests on two rules: no run stays empty, and ids
 * ascend without duplicates within and across runs. Single changes edit one run and adjust the
 * total, while bulk loads build a sorted list and cut it into fresh runs.
 */
#include "OutlineItemSet.h"

#include "Archive.h"
#include "OutlineItems.h"
#include "XmlWriter.h"

#include <algorithm>

// ContainsItem lives beside COutlineItem.

std::vector<std::uint32_t> COutlineItemSet::SortedItemIds(const COutlineItems& items)
{
    std::vector<std::uint32_t> ids;
    items.GetSortedItemIds(ids);
    return ids;
}

// Finds the first run whose last id is not below id, or the last run when id is above them all.
// There must be at least one run, as the index would wrap otherwise. With runs {1, 3} and {7, 9},
// id 5 gives the second, where the search then fails to find it.
std::size_t COutlineItemSet::RunFor(std::uint32_t id) const
{
    const auto it = std::lower_bound(runs.begin(), runs.end(), id,
                                     [](const std::vector<std::uint32_t>& run, std::uint32_t value) { return run.back() < value; });
    return it == runs.end() ? runs.size() - 1 : static_cast<std::size_t>(it - runs.begin());
}

bool COutlineItemSet::Contains(std::uint32_t id) const
{
    if (runs.empty())
        return false;
    const std::vector<std::uint32_t>& run = runs[RunFor(id)];
    return std::binary_search(run.begin(), run.end(), id);
}

COutlineItemSet::const_iterator COutlineItemSet::lower_bound(std::uint32_t id) const
{
    // An id above all others must leave here: RunFor would give the last run, and the offset would
    // be that run's size instead of the end position.
    if (runs.empty() || runs.back().back() < id)
        return end();
    const std::size_t r = RunFor(id);
    const std::vector<std::uint32_t>& run = runs[r];
    return {&runs, r, static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), id) - run.begin())};
}

COutlineItemSet::const_iterator COutlineItemSet::upper_bound(std::uint32_t id) const
{
    const_iterator it = lower_bound(id);
    // Ids are unique, so one step passes the match.
    if (it != end() && *it == id)
        ++it;
    return it;
}

COutlineItemSet::const_iterator COutlineItemSet::find(std::uint32_t id) const
{
    const_iterator it = lower_bound(id);
    return it != end() && *it == id ? it : end();
}

std::pair<COutlineItemSet::const_iterator, bool> COutlineItemSet::insert(std::uint32_t id)
{
    if (runs.empty() || runs.back().back() < id) {
        // Above every id: ids mostly come in ascending order.
        if (runs.empty() || runs.back().size() >= kRunLength)
            runs.emplace_back();
        runs.back().push_back(id);
        ++total;
        return {const_iterator(&runs, runs.size() - 1, runs.back().size() - 1), true};
    }
    std::size_t r = RunFor(id);
    std::vector<std::uint32_t>& run = runs[r];
    auto at = std::lower_bound(run.begin(), run.end(), id);
    // Kept as a number because the insert below invalidates the iterator.
    std::size_t index = static_cast<std::size_t>(at - run.begin());
    if (at != run.end() && *at == id)
        return {const_iterator(&runs, r, index), false};
    run.insert(at, id);
    ++total;
    if (run.size() >= 2 * kRunLength) {
        // Split in halves, so that later inserts move half as much.
        std::vector<std::uint32_t> upper(run.begin() + static_cast<std::ptrdiff_t>(kRunLength), run.end());
        run.resize(kRunLength);
        // May reallocate the outer vector, so the reference run must not be used after this.
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, std::move(upper));
        if (index >= kRunLength) {
            ++r;
            index -= kRunLength;
        }
    }
    return {const_iterator(&runs, r, index), true};
}

COutlineItemSet::const_iterator COutlineItemSet::erase(const_iterator position)
{
    std::vector<std::uint32_t>& run = runs[position.run];
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(position.at));
    --total;
    // An empty run has to go, since the searches read the last id of each run they probe.
    if (run.empty()) {
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(position.run));
        return {&runs, position.run, 0};
    }
    // The erased id was the last of its run, so the next id is the first of the following run.
    if (position.at == run.size())
        return {&runs, position.run + 1, 0};
    return {&runs, position.run, position.at};
}

std::size_t COutlineItemSet::erase(std::uint32_t id)
{
    const const_iterator it = find(id);
    if (it == end())
        return 0;
    erase(it);
    return 1;
}

bool operator==(const COutlineItemSet& a, const COutlineItemSet& b)
{
    // Compares the ids in order, not the runs: equal sets may be cut differently, depending on how
    // they were filled.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Replaces the content. ids must be strictly ascending, as nothing here sorts or drops duplicates.
void COutlineItemSet::AssignAscending(const std::vector<std::uint32_t>& ids)
{
    runs.clear();
    // Rounds up: 2 * kRunLength + 1 ids reserve three runs.
    runs.reserve((ids.size() + kRunLength - 1) / kRunLength);
    for (std::size_t from = 0; from < ids.size(); from += kRunLength) {
        const std::size_t to = std::min(ids.size(), from + kRunLength);
        runs.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.begin() + static_cast<std::ptrdiff_t>(to));
    }
    total = ids.size();
}

void COutlineItemSet::InsertMany(std::vector<std::uint32_t> ids)
{
    // A few go in one by one; many are merged with the content in one pass.
    if (ids.size() <= 16) {
        for (std::uint32_t id : ids)
            insert(id);
        return;
    }
    if (!std::is_sorted(ids.begin(), ids.end()))
        std::sort(ids.begin(), ids.end());
    // The union below keeps repeats found within one input, so they must go first.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (!empty()) {
        std::vector<std::uint32_t> merged;
        merged.reserve(total + ids.size());
        std::set_union(begin(), end(), ids.begin(), ids.end(), std::back_inserter(merged));
        ids.swap(merged);
    }
    AssignAscending(ids);
}

void COutlineItemSet::AssignItemIds(const COutlineItems& items)
{
    std::vector<std::uint32_t> ids = SortedItemIds(items);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    AssignAscending(ids);
}

std::uint32_t COutlineItemSet::GetMaxId() const
{
    // Ids with bit 31 set are not counted by the new-id rule.
    auto it = lower_bound(0x80000000u);
    // With 5, 9 and 0x80000001 the search stops at the last, and the id before it, 9, is the
    // result. 0 means no id lies below bit 31.
    return it == begin() ? 0 : *std::prev(it);
}

void COutlineItemSet::WriteXml(CXmlWriter& writer, const std::string& name) const
{
    if (empty())
        return;
    writer.OpenElement((name + "s").c_str());
    for (std::uint32_t id : *this) {
        writer.StartElement(name.c_str());
        writer.WriteUIntAttribute("id", id);
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

void COutlineItemSet::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        const std::uint32_t stored = ar.ReadDWord();
        // The count comes from the archive, so it is checked before it sizes the allocation.
        ar.CheckCount(stored, 4);
        std::vector<std::uint32_t> ids;
        ids.reserve(stored);
        for (std::uint32_t i = 0; i < stored; ++i)
            ids.push_back(ar.ReadDWord());
        // Adds to the present ids; nothing is cleared before loading.
        insert(ids.begin(), ids.end());
    } else {
        ar.WriteDWord(static_cast<std::uint32_t>(size()));
        for (std::uint32_t id : *this)
            ar.WriteDWord(id);
    }
}
