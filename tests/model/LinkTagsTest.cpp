/*
 * Parses short XML strings into a link tag map, then checks lookups, the search by target and the
 * text written back. Read starts from a given map, so a test can pass in one that already holds
 * tags. Write returns the exact bytes, line ends included, so the expected strings spell out each
 * tab and CR LF.
 */
#include "LinkTags.h"

#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

namespace {

CLinkTagMap Read(const std::string& xml, CLinkTagMap map = {})
{
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadBytes(xml));
    map.ReadXml(CXmlNode::Root(doc));
    return map;
}

std::string Write(const CLinkTagMap& map)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    map.WriteXml(writer);
    return file.GetData();
}

TEST(LinkTags, ReadKeepsTheFirstOfEachIdAndReadsTargetsUnsigned)
{
    const CLinkTagMap map = Read(
        "<link-tags generation=\"7\">"
        "<link-tag tag-id=\"5\" outline=\"Plan\" target-id=\"12\"/>"
        "<link-tag tag-id=\"5\" outline=\"Later\" target-id=\"13\"/>"
        "<link-tag outline=\"No id\" target-id=\"3000000000\"/>"
        "<other tag-id=\"9\"/>"
        "<link-tag tag-id=\"-2\" outline=\"Plan &amp; more\" target-id=\"12\"/>"
        "</link-tags>");
    EXPECT_EQ(map.GetGeneration(), 7);
    // Five children give three tags: the second tag-id 5 and the element named other are dropped,
    // and the tag without an id is stored as id 0.
    ASSERT_EQ(map.GetTags().size(), 3u);
    std::string outline = "unchanged";
    std::uint32_t target = 99;
    ASSERT_TRUE(map.LookupTag(5, outline, target));
    EXPECT_EQ(outline, "Plan");
    EXPECT_EQ(target, 12u);
    ASSERT_TRUE(map.LookupTag(0, outline, target));
    EXPECT_EQ(outline, "No id");
    EXPECT_EQ(target, 3000000000u);

    // Both outputs get marker values again, since a failed lookup must leave them alone.
    outline = "unchanged";
    target = 99;
    EXPECT_FALSE(map.LookupTag(9, outline, target));
    EXPECT_EQ(outline, "unchanged");
    EXPECT_EQ(target, 99u);

    // Two tags at item 12: the smaller tag id wins, whatever the outline.
    EXPECT_EQ(map.FindTagIdByTarget(12), -2);
    // Here 0 is a real tag id; -1 is the answer when no tag has the target.
    EXPECT_EQ(map.FindTagIdByTarget(3000000000u), 0);
    EXPECT_EQ(map.FindTagIdByTarget(4), -1);
}

TEST(LinkTags, AMissingElementLeavesTheMapAsItWas)
{
    const CLinkTagMap before = Read("<link-tags generation=\"3\"><link-tag tag-id=\"1\" outline=\"A\" target-id=\"2\"/></link-tags>");
    CLinkTagMap map = before;
    map.ReadXml(CXmlNode());
    EXPECT_EQ(map.GetGeneration(), 3);
    EXPECT_EQ(map.GetTags().size(), 1u);

    // A present but empty element empties it.
    map = Read("<link-tags/>", map);
    // The absent generation attribute reads as 0 and replaces the 3 held before.
    EXPECT_EQ(map.GetGeneration(), 0);
    EXPECT_TRUE(map.GetTags().empty());
}

TEST(LinkTags, WritesInTagIdOrder)
{
    const CLinkTagMap map = Read(
        "<link-tags generation=\"-1\">"
        "<link-tag tag-id=\"20\" outline=\"B&lt;\" target-id=\"4294967295\"/>"
        "<link-tag tag-id=\"3\" outline=\"A\" target-id=\"1\"/>"
        "</link-tags>");
    EXPECT_EQ(Write(map),
              "<link-tags generation=\"-1\">\r\n"
              "\t<link-tag tag-id=\"3\" outline=\"A\" target-id=\"1\"/>\r\n"
              "\t<link-tag tag-id=\"20\" outline=\"B&lt;\" target-id=\"4294967295\"/>\r\n"
              "</link-tags>\r\n");
    EXPECT_EQ(Write(CLinkTagMap()), "<link-tags generation=\"0\">\r\n</link-tags>\r\n");
}

}  // namespace
