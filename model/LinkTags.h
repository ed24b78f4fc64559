#pragma once
// Link tags: numbers that lead from a handheld record back to one item of one outline. The map is read
// from and written to the per-user configuration (element "link-tags") and otherwise never changed.

#include <cstdint>
#include <map>
#include <string>

class CXmlNode;
class CXmlWriter;

class CLinkTag {
public:
    CLinkTag() = default;
    CLinkTag(std::int32_t tagId, const std::string& outline, std::uint32_t targetId)
        : tagId(tagId), outline(outline), targetId(targetId) {}
    CLinkTag(const CLinkTag&) = default;
    CLinkTag& operator=(const CLinkTag&) = default;
    virtual ~CLinkTag() = default;

    void Assign(const CLinkTag& other) { *this = other; }
    std::int32_t GetTagId() const { return tagId; }
    // The title of the target outline: its file name without folder and extension.
    std::string GetOutline() const { return outline; }
    std::uint32_t GetTargetId() const { return targetId; }

    // One empty element "link-tag" with tag-id, outline and target-id.
    void WriteXml(CXmlWriter& writer) const;

private:
    std::int32_t tagId = 0;
    std::string outline;
    std::uint32_t targetId = 0;
};

class CLinkTagMap {
public:
    CLinkTagMap() = default;
    CLinkTagMap(const CLinkTagMap&) = default;
    CLinkTagMap& operator=(const CLinkTagMap&) = default;
    virtual ~CLinkTagMap() = default;

    // False, outs untouched, when no tag has the id.
    bool LookupTag(std::int32_t tagId, std::string& outline, std::uint32_t& targetId) const;
    // The smallest tag id whose target is targetId (the outline is not compared), or -1.
    std::int32_t FindTagIdByTarget(std::uint32_t targetId) const;

    void WriteXml(CXmlWriter& writer) const;
    // Reads the "link-tags" element; a null node leaves the map as it is. Always true.
    bool ReadXml(const CXmlNode& node);

    const std::map<std::int32_t, CLinkTag>& GetTags() const { return tags; }
    std::int32_t GetGeneration() const { return generation; }

private:
    std::map<std::int32_t, CLinkTag> tags;
    std::int32_t generation = 0;
};
