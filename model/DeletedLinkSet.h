#pragma once
// Links of items that were deleted, or whose links were removed, since the last synchronisation, so that
// the next one can tell the handheld to drop the linked records. The value -1 (no link) is never stored.

#include <cstdint>
#include <set>
#include <string>

class CArchive;
class COutlineItems;
class CXmlWriter;

class CDeletedLinkSet {
public:
    // Inserts the link when deleted is set, removes it otherwise; -1 is ignored.
    void MarkLink(std::uint32_t link, bool deleted);
    // MarkLink with the link of every item of the list.
    void MarkItems(const COutlineItems& items, bool deleted);

    bool Contains(std::uint32_t link) const { return links.count(link) != 0; }
    bool IsEmpty() const { return links.empty(); }
    int GetCount() const { return static_cast<int>(links.size()); }
    void Clear() { links.clear(); }
    const std::set<std::uint32_t>& GetLinks() const { return links; }

    // Nothing for an empty set; else elementName + "s" holding one elementName per link (attribute "id").
    void WriteXml(CXmlWriter& writer, const std::string& elementName) const;
    // The older archive form: a 16-bit count and that many 32-bit links. Loading empties the set first;
    // storing writes nothing. Throws CArchiveException when the block is cut short.
    void Serialize(CArchive& ar);

private:
    std::set<std::uint32_t> links;
};
