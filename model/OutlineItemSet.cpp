#include "OutlineItemSet.h"

#include "Archive.h"
#include "OutlineItems.h"
#include "XmlWriter.h"

#include <algorithm>
#include <iterator>

// ContainsItem lives beside COutlineItem.

std::vector<std::uint32_t> COutlineItemSet::SortedItemIds(const COutlineItems& items)
{
    std::vector<std::uint32_t> ids;
    ids.reserve(items.size());
    for (const COutlineItem* item : items)
        ids.push_back(item->GetId());
    if (!std::is_sorted(ids.begin(), ids.end()))  // they mostly are, in the order a file lists them
        std::sort(ids.begin(), ids.end());
    return ids;
}

void COutlineItemSet::AssignItemIds(const COutlineItems& items)
{
    // Sorted ids go in with an end hint, in linear time rather than a tree search each.
    clear();
    for (std::uint32_t id : SortedItemIds(items))
        insert(end(), id);
}

std::uint32_t COutlineItemSet::GetMaxId() const
{
    // Ids with bit 31 set are not counted by the new-id rule.
    auto it = lower_bound(0x80000000u);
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
        std::uint32_t count = ar.ReadDWord();
        ar.CheckCount(count, 4);
        for (std::uint32_t i = 0; i < count; ++i)
            insert(ar.ReadDWord());
    } else {
        ar.WriteDWord(static_cast<std::uint32_t>(size()));
        for (std::uint32_t id : *this)
            ar.WriteDWord(id);
    }
}
