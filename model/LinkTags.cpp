/*
 * Turns link tags into XML and back, and looks them up by tag id or by target. Reading replaces
 * the whole map, and writing walks it in ascending tag id, so a map that was read and is written
 * again comes out sorted by id.
 */
#include "LinkTags.h"

#include "XmlNode.h"
#include "XmlWriter.h"

void CLinkTag::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("link-tag");
    writer.WriteIntAttribute("tag-id", tagId);
    writer.WriteAttribute("outline", outline);
    writer.WriteUIntAttribute("target-id", targetId);
    writer.CloseStartTag(true, false);
}

bool CLinkTagMap::LookupTag(std::int32_t tagId, std::string& outline, std::uint32_t& targetId) const
{
    auto it = tags.find(tagId);
    if (it == tags.end())
        return false;
    outline = it->second.GetOutline();
    targetId = it->second.GetTargetId();
    return true;
}

std::int32_t CLinkTagMap::FindTagIdByTarget(std::uint32_t targetId) const
{
    // The walk goes in ascending key order, so the first hit has the smallest id: with tags 3 and
    // 7 both on target 500 the result is 3.
    for (const auto& [id, tag] : tags)
        if (tag.GetTargetId() == targetId)
            return id;
    return -1;
}

void CLinkTagMap::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("link-tags");
    writer.WriteIntAttribute("generation", generation);
    writer.CloseStartTag(false, false);
    for (const auto& entry : tags)
        entry.second.WriteXml(writer);
    writer.EndElement();
}

bool CLinkTagMap::ReadXml(const CXmlNode& node)
{
    if (!node.IsValid())
        return true;
    // Old tags must go first, since emplace below would keep them over the ones read.
    tags.clear();
    generation = node.GetAttributeInt("generation", 0);
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!child.IsElement() || child.GetName() != "link-tag")
            continue;
        const std::int32_t tagId = child.GetAttributeInt("tag-id", 0);
        // Item ids are unsigned; reading them signed would turn ids above 2^31 into other values.
        const std::uint32_t targetId = child.GetAttributeULong("target-id", 0);
        // The first tag with an id stays.
        tags.emplace(tagId, CLinkTag(tagId, child.GetAttribute("outline"), targetId));
    }
    return true;
}
