#include "ItemFilterList.h"

#include "Archive.h"

#include <algorithm>

namespace {

bool NameLess(const CItemFilter& a, const CItemFilter& b)
{
    return a.name < b.name;  // unsigned byte order
}

}  // namespace

int CItemFilterList::FindByName(const std::string& name) const
{
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filters[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int CItemFilterList::AddFilter(const CItemFilter& filter)
{
    // A filter renamed in place can leave the list out of order; the addition then sorts it again.
    if (!std::is_sorted(filters.begin(), filters.end(), NameLess)) {
        filters.push_back(filter);
        SortByName();
    } else {
        // After every filter of the same name, where a stable sort with the copy at the end would put
        // it. Names read in order make this an append.
        const auto at = std::upper_bound(filters.begin(), filters.end(), filter.name,
                                         [](const std::string& n, const CItemFilter& f) { return n < f.name; });
        filters.insert(at, filter);
    }
    // A duplicate name answers with the filter just added (the last of its name), not its namesake.
    const auto after = std::upper_bound(filters.begin(), filters.end(), filter.name,
                                        [](const std::string& n, const CItemFilter& f) { return n < f.name; });
    return static_cast<int>(after - filters.begin()) - 1;
}

void CItemFilterList::AddFilters(std::vector<CItemFilter> added)
{
    if (added.empty())
        return;
    filters.reserve(filters.size() + added.size());
    for (CItemFilter& filter : added)
        filters.push_back(std::move(filter));
    SortByName();
}

void CItemFilterList::AppendNew(const CItemFilterList& other)
{
    const std::vector<CItemFilter> source = other.filters;  // other may be this list
    for (const CItemFilter& filter : source) {
        filters.push_back(filter);
        filters.back().isNew = true;
    }
    SortByName();
}

void CItemFilterList::SortByName()
{
    std::stable_sort(filters.begin(), filters.end(), NameLess);
}

void CItemFilterList::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        filters.erase(filters.begin() + index);
}

void CItemFilterList::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    filters.clear();
    const std::uint16_t count = ar.ReadWord();
    ar.CheckCount(count, CItemFilter::minArchiveRecordSize);
    for (std::uint16_t i = 0; i < count; ++i) {
        CItemFilter filter;
        filter.Serialize(ar);
        filters.push_back(filter);
    }
    SortByName();
}
