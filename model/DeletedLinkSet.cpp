/*
 * Collects links in an ordered set, so marking one twice has no effect and the XML lists them in
 * ascending order. Marking items and loading an archive both go through MarkLink, the one place
 * that keeps kNoLink out.
 */
#include "DeletedLinkSet.h"

#include "Archive.h"
#include "OutlineItem.h"
#include "OutlineItems.h"
#include "XmlWriter.h"

void CDeletedLinkSet::MarkLink(std::uint32_t link, bool deleted)
{
    if (link == kNoLink)
        return;
    if (deleted)
        links.insert(link);
    else
        links.erase(link);
}

void CDeletedLinkSet::MarkItems(const COutlineItems& items, bool deleted)
{
    for (const COutlineItem* item : items) {
        if (item)
            MarkLink(item->GetLink(), deleted);
    }
}

void CDeletedLinkSet::WriteXml(CXmlWriter& writer, const std::string& elementName) const
{
    if (links.empty())
        return;
    const std::string listName = elementName + "s";
    writer.OpenElement(listName.c_str());
    for (std::uint32_t link : links) {
        writer.StartElement(elementName.c_str());
        writer.WriteUIntAttribute("id", link);
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

void CDeletedLinkSet::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    links.clear();
    const std::uint16_t count = ar.ReadWord();
    ar.CheckCount(count, 4);
    // Repeated links collapse and kNoLink is dropped, so the set can end up smaller than count.
    for (std::uint16_t i = 0; i < count; ++i)
        MarkLink(ar.ReadDWord(), true);
}
