#include "OutlineItemSet.h"

#include "Archive.h"
#include "XmlWriter.h"

#include <iterator>

// ContainsItem and AssignItemIds live beside COutlineItem and COutlineItems, which they need.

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
