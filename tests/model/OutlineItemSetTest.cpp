#include "OutlineItemSet.h"

#include "Archive.h"
#include "File.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

namespace {

COutlineItemSet Make(std::initializer_list<std::uint32_t> ids)
{
    COutlineItemSet set;
    set.insert(ids.begin(), ids.end());
    return set;
}

TEST(OutlineItemSet, MaxIdSkipsIdsWithBit31)
{
    const std::pair<COutlineItemSet, std::uint32_t> cases[] = {
        {Make({}), 0},
        {Make({5, 0x80000010u}), 5},
        {Make({0x80000001u, 0xFFFFFFFFu}), 0},
        {Make({1, 7, 3}), 7},
        {Make({0x7FFFFFFFu, 0x80000000u}), 0x7FFFFFFFu},
    };
    for (auto& [set, max] : cases)
        EXPECT_EQ(set.GetMaxId(), max);
}

TEST(OutlineItemSet, WritesXmlInAscendingOrder)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    COutlineItemSet empty;
    empty.WriteXml(writer, "deleted-item");
    EXPECT_EQ(file.GetData(), "");  // not even the outer element

    COutlineItemSet set = Make({3, 4000000000u, 1});
    writer.OpenElement("outline");
    set.WriteXml(writer, "deleted-item");
    writer.EndElement();
    EXPECT_EQ(file.GetData(), "<outline>\r\n"
                              "\t<deleted-items>\r\n"
                              "\t\t<deleted-item id=\"1\"/>\r\n"
                              "\t\t<deleted-item id=\"3\"/>\r\n"
                              "\t\t<deleted-item id=\"4000000000\"/>\r\n"
                              "\t</deleted-items>\r\n"
                              "</outline>\r\n");
}

TEST(OutlineItemSet, SerializesAndMergesDuplicates)
{
    COutlineItemSet set = Make({9, 2, 0x80000005u});
    CArchive out;
    set.Serialize(out);
    const std::string expected("\x03\0\0\0" "\x02\0\0\0" "\x09\0\0\0" "\x05\0\0\x80", 16);
    EXPECT_EQ(out.GetBuffer(), expected);
    CArchive in(out.GetBuffer());
    COutlineItemSet back;
    back.Serialize(in);
    EXPECT_EQ(back, set);

    const std::string duplicates("\x03\0\0\0" "\x07\0\0\0" "\x07\0\0\0" "\x01\0\0\0", 16);
    CArchive dupIn(duplicates);
    COutlineItemSet merged;
    merged.Serialize(dupIn);
    EXPECT_EQ(merged, Make({1, 7}));
}

TEST(OutlineItemSet, HostileCountThrowsBeforeReading)
{
    const std::string bytes("\xFF\xFF\xFF\x7F" "\x01\0\0\0", 8);
    CArchive in(bytes);
    COutlineItemSet set;
    EXPECT_THROW(set.Serialize(in), CArchiveException);
    EXPECT_TRUE(set.empty());
    const std::string cut("\x02\0\0\0" "\x01\0\0", 7);
    CArchive cutIn(cut);
    EXPECT_THROW(set.Serialize(cutIn), CArchiveException);
}

}  // namespace
