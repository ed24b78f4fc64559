#pragma once
// The named filters of an outline, kept sorted by name (byte order, case counts). Indexes into the list
// (the outline's active and previous filter) stay valid only until the next addition.

#include "ItemFilter.h"

#include <string>
#include <vector>

class CArchive;

class CItemFilterList {
public:
    int GetCount() const { return static_cast<int>(filters.size()); }
    bool IsEmpty() const { return filters.empty(); }
    CItemFilter& operator[](int index) { return filters[static_cast<std::size_t>(index)]; }
    const CItemFilter& operator[](int index) const { return filters[static_cast<std::size_t>(index)]; }
    std::vector<CItemFilter>::iterator begin() { return filters.begin(); }
    std::vector<CItemFilter>::iterator end() { return filters.end(); }
    std::vector<CItemFilter>::const_iterator begin() const { return filters.begin(); }
    std::vector<CItemFilter>::const_iterator end() const { return filters.end(); }

    // Index of the first filter of that name (byte comparison), -1 when none.
    int FindByName(const std::string& name) const;
    // Adds a copy and keeps the order; returns the index of that copy (after any filters of the same name).
    int AddFilter(const CItemFilter& filter);
    // Adds every filter as AddFilter would one after the other, with one sort at the end: the readers
    // add a whole file's filters at once.
    void AddFilters(std::vector<CItemFilter> added);
    // Adds a copy of every filter of the other list, each marked new.
    void AppendNew(const CItemFilterList& other);
    // Stable: filters of the same name keep their order.
    void SortByName();
    // Ignores an index out of range.
    void RemoveAt(int index);
    void RemoveAll() { filters.clear(); }

    // The filter records of the older archive files (read only; storing writes nothing): a 16-bit count
    // and that many records. Throws CArchiveException on a short or inconsistent block; the filters read
    // before the fault stay in the list.
    void Serialize(CArchive& ar);

private:
    std::vector<CItemFilter> filters;
};
