#pragma once
// A set of item ids: the outline keeps its known, collapsed and linked items in three of them, the
// document its selection; exports and commands pass them to name a group of items.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CArchive;
class CXmlWriter;
class COutlineItem;
class COutlineItems;

class COutlineItemSet : public std::set<std::uint32_t> {
public:
    using std::set<std::uint32_t>::set;  // COutlineItemSet{1, 2, 3}, ranges
    COutlineItemSet() = default;
    virtual ~COutlineItemSet() = default;
    COutlineItemSet(const COutlineItemSet&) = default;
    COutlineItemSet& operator=(const COutlineItemSet&) = default;
    COutlineItemSet(COutlineItemSet&&) = default;
    COutlineItemSet& operator=(COutlineItemSet&&) = default;

    bool Contains(std::uint32_t id) const { return find(id) != end(); }
    bool ContainsItem(const COutlineItem& item) const;
    void AssignItemIds(const COutlineItems& items);
    // The items' ids in ascending order (an id twice when two items share it).
    static std::vector<std::uint32_t> SortedItemIds(const COutlineItems& items);
    std::uint32_t GetMaxId() const;
    void WriteXml(CXmlWriter& writer, const std::string& name) const;
    virtual void Serialize(CArchive& ar);
};
