#pragma once
// A set of item ids: the outline keeps its known, collapsed and linked items in three of them, the
// document its selection; exports and commands pass them to name a group of items.
//
// The ids are kept sorted in flat runs of up to a few thousand (a run is one allocation, four bytes an
// id) rather than in a tree node per id: an outline of a million items knows a million ids, and filling
// a tree node by node costs more than reading the items. An insert or erase moves at most one run's
// tail, so selecting a large range in any order stays fast. The interface is the ordered set's:
// ascending iteration, insert, erase, find, bounds. An insert or erase invalidates iterators.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CArchive;
class CXmlWriter;
class COutlineItem;
class COutlineItems;

class COutlineItemSet {
public:
    using key_type = std::uint32_t;
    using value_type = std::uint32_t;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const std::uint32_t&;
    using const_reference = const std::uint32_t&;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::uint32_t*;
        using reference = const std::uint32_t&;

        const_iterator() = default;
        reference operator*() const { return (*runs)[run][at]; }
        pointer operator->() const { return &(*runs)[run][at]; }
        const_iterator& operator++()
        {
            if (++at == (*runs)[run].size()) {
                ++run;
                at = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator& operator--()
        {
            if (at == 0) {
                --run;
                at = (*runs)[run].size() - 1;
            } else {
                --at;
            }
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return run == other.run && at == other.at; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class COutlineItemSet;
        const_iterator(const std::vector<std::vector<std::uint32_t>>* r, std::size_t run, std::size_t at)
            : runs(r), run(run), at(at)
        {
        }
        const std::vector<std::vector<std::uint32_t>>* runs = nullptr;
        std::size_t run = 0;  // the end: one past the last run, at 0
        std::size_t at = 0;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    COutlineItemSet() = default;
    COutlineItemSet(std::initializer_list<std::uint32_t> ids) { insert(ids.begin(), ids.end()); }
    template <class InputIt>
    COutlineItemSet(InputIt first, InputIt last)
    {
        insert(first, last);
    }
    virtual ~COutlineItemSet() = default;
    COutlineItemSet(const COutlineItemSet&) = default;
    COutlineItemSet& operator=(const COutlineItemSet&) = default;
    COutlineItemSet(COutlineItemSet&& other) noexcept
        : runs(std::move(other.runs)), total(std::exchange(other.total, 0))
    {
        other.runs.clear();
    }
    COutlineItemSet& operator=(COutlineItemSet&& other) noexcept
    {
        runs = std::move(other.runs);
        other.runs.clear();
        total = std::exchange(other.total, 0);
        return *this;
    }

    const_iterator begin() const { return {&runs, 0, 0}; }
    const_iterator end() const { return {&runs, runs.size(), 0}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    bool empty() const { return total == 0; }
    std::size_t size() const { return total; }
    void clear()
    {
        runs.clear();
        total = 0;
    }
    void swap(COutlineItemSet& other) noexcept
    {
        runs.swap(other.runs);
        std::swap(total, other.total);
    }

    std::pair<const_iterator, bool> insert(std::uint32_t id);
    // The hint is not needed: an id above all others goes on the end at once.
    const_iterator insert(const_iterator, std::uint32_t id) { return insert(id).first; }
    template <class InputIt>
    void insert(InputIt first, InputIt last)
    {
        std::vector<std::uint32_t> ids(first, last);
        InsertMany(std::move(ids));
    }
    void insert(std::initializer_list<std::uint32_t> ids) { insert(ids.begin(), ids.end()); }
    std::size_t erase(std::uint32_t id);
    // Returns the iterator after the erased id.
    const_iterator erase(const_iterator position);

    const_iterator find(std::uint32_t id) const;
    std::size_t count(std::uint32_t id) const { return Contains(id) ? 1 : 0; }
    bool contains(std::uint32_t id) const { return Contains(id); }
    const_iterator lower_bound(std::uint32_t id) const;
    const_iterator upper_bound(std::uint32_t id) const;

    // The same ids in an ordered set, to compare with one or print as one (a copy: not for hot paths).
    operator std::set<std::uint32_t>() const { return {begin(), end()}; }

    friend bool operator==(const COutlineItemSet& a, const COutlineItemSet& b);
    friend bool operator!=(const COutlineItemSet& a, const COutlineItemSet& b) { return !(a == b); }

    bool Contains(std::uint32_t id) const;
    bool ContainsItem(const COutlineItem& item) const;
    void AssignItemIds(const COutlineItems& items);
    // The items' ids in ascending order (an id twice when two items share it).
    static std::vector<std::uint32_t> SortedItemIds(const COutlineItems& items);
    std::uint32_t GetMaxId() const;
    void WriteXml(CXmlWriter& writer, const std::string& name) const;
    virtual void Serialize(CArchive& ar);

    // Runs are cut to this length when filled in bulk and split when they grow to twice it.
    static constexpr std::size_t kRunLength = 2048;

private:
    // Replaces the content with ids that ascend strictly.
    void AssignAscending(const std::vector<std::uint32_t>& ids);
    void InsertMany(std::vector<std::uint32_t> ids);
    // The run that holds id or would hold it: the first whose last id is not below it (the last run for
    // an id above all).
    std::size_t RunFor(std::uint32_t id) const;

    std::vector<std::vector<std::uint32_t>> runs;  // none empty; each ascending and below the next
    std::size_t total = 0;
};
