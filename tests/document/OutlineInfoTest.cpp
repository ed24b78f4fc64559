#include "OutlineInfo.h"

#include "StringTable.h"
#include "model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string Le32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The file form of one entry: a one-byte length (or 0xFF and a 16-bit length), the path, the id.
std::string Entry(const std::string& path, std::uint32_t id)
{
    std::string s;
    if (path.size() < 255) {
        s.push_back(static_cast<char>(path.size()));
    } else {
        s.push_back('\xFF');
        s.push_back(static_cast<char>(path.size() & 0xFF));
        s.push_back(static_cast<char>(path.size() >> 8));
    }
    return s + path + Le32(id);
}

class OutlineInfoTest : public ::testing::Test {
protected:
    CScratchFolder folder;
    std::string registry = folder.File("TarvikOutlines.DAT");

    std::string Outline(const std::string& name)
    {
        const std::string path = folder.File(name);
        CScratchFolder::Write(path, "<tarvik-outline/>");
        return path;
    }
};

TEST_F(OutlineInfoTest, SavesTheExactArchiveBytes)
{
    const std::string a = Outline("Plan.otl");
    // A path longer than 254 bytes takes the longer length form.
    std::filesystem::create_directory(folder.File(std::string(200, 'n')));
    const std::string b = Outline(std::string(200, 'n') + "/" + std::string(100, 'm') + ".otl");
    ASSERT_GT(b.size(), 255u);
    COutlineInfo info;
    EXPECT_TRUE(info.LoadFrom(registry));  // no file: an empty registry
    info.SetId(a, 5);
    info.Add(b, 0x12345678);  // kept within 24 bits
    ASSERT_TRUE(info.IsDirty());
    ASSERT_TRUE(info.Save());
    EXPECT_FALSE(info.IsDirty());
    EXPECT_EQ(CScratchFolder::Read(registry), Le32(1) + Le32(2) + Entry(a, 5) + Entry(b, 0x345678));

    COutlineInfo back;
    ASSERT_TRUE(back.LoadFrom(registry));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].path, b);
    EXPECT_EQ(back[1].id, 0x345678u);
    EXPECT_FALSE(back.IsDirty());
}

TEST_F(OutlineInfoTest, LoadDropsEntriesOfDeletedFilesAndRewritesWithoutThem)
{
    const std::string kept = Outline("Kept.otl");
    const std::string gone = folder.File("Gone.otl");
    ASSERT_TRUE(CScratchFolder::Write(registry, Le32(1) + Le32(2) + Entry(gone, 1) + Entry(kept, 2)));
    COutlineInfo info;
    ASSERT_TRUE(info.LoadFrom(registry));
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].path, kept);
    EXPECT_TRUE(info.IsDirty());
    ASSERT_TRUE(info.Save());
    EXPECT_EQ(CScratchFolder::Read(registry), Le32(1) + Le32(1) + Entry(kept, 2));
}

TEST_F(OutlineInfoTest, DamagedFilesKeepWhatWasReadAndReportFailure)
{
    const std::string a = Outline("A.otl");
    const std::string whole = Le32(1) + Le32(2) + Entry(a, 7) + Entry(a, 8);
    // Every cut inside the second entry, and counts or lengths past the end.
    for (std::size_t cut = 8 + Entry(a, 7).size() + 1; cut < whole.size(); ++cut) {
        ASSERT_TRUE(CScratchFolder::Write(registry, whole.substr(0, cut)));
        COutlineInfo info;
        EXPECT_FALSE(info.LoadFrom(registry)) << cut;
        ASSERT_EQ(info.size(), 1u) << cut;
        EXPECT_EQ(info[0].id, 7u);
    }
    for (const std::string& bad : {Le32(1) + Le32(0xFFFFFFFF), Le32(1), std::string("\x01\x00", 2),
                                   Le32(1) + Le32(1) + "\xFF\xFF\xFF" + Le32(0x7FFFFFFF)}) {
        ASSERT_TRUE(CScratchFolder::Write(registry, bad));
        COutlineInfo info;
        EXPECT_FALSE(info.LoadFrom(registry));
        EXPECT_TRUE(info.empty());
    }
    EXPECT_FALSE(LoadString(302).empty());
}

TEST_F(OutlineInfoTest, IdsAndPaths)
{
    COutlineInfo info;
    info.SetId("/o/Plan.otl", 3);
    info.SetId("/o/plan.otl", 3);  // another file on a case-sensitive system
    EXPECT_TRUE(info.IsIdUsedElsewhere(3, "/o/Plan.otl"));
    EXPECT_FALSE(info.IsIdUsedElsewhere(4, "/o/Plan.otl"));
    EXPECT_TRUE(info.IsIdUsedElsewhere(0x1000003, "/o/x.otl"));  // the same id within 24 bits

    EXPECT_EQ(info.GetNameById(3, false), "Plan");
    EXPECT_EQ(info.GetNameById(3, true), "/o/Plan.otl");
    EXPECT_EQ(info.GetNameById(9, false), "");
    info.SetId("/o.d/NoExtension", 9);
    EXPECT_EQ(info.GetNameById(9, false), "NoExtension");

    ASSERT_TRUE(info.Save() == false);  // no file path yet
    COutlineInfo clean;
    clean.Add("/o/a.otl", 1);
    clean.LoadFrom(registry);  // empties it
    clean.SetId("/o/a.otl", 1);
    ASSERT_TRUE(clean.IsDirty());
    ASSERT_TRUE(clean.Save());
    clean.SetId("/o/a.otl", 1);  // same id again: nothing to save
    EXPECT_FALSE(clean.IsDirty());

    ASSERT_NE(info.FindByPath("/o/plan.otl"), nullptr);
    EXPECT_EQ(info.FindByPath("/o/PLAN.otl"), nullptr);
    info.Add("/o/Plan.otl", 11);  // Add does not look
    EXPECT_TRUE(info.ReplacePath("/o/Plan.otl", "/n/Plan.otl"));
    EXPECT_EQ(info[0].path, "/n/Plan.otl");
    EXPECT_EQ(info[3].path, "/n/Plan.otl");
    EXPECT_FALSE(info.ReplacePath("/missing", "/x"));
    info.Remove("/n/Plan.otl");
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0].path, "/o/plan.otl");
    EXPECT_EQ(info[2].path, "/n/Plan.otl");
}

// One outline reached through a linked folder or a link to its file is one entry with one id: its own
// id is never "used elsewhere", and every operation finds the entry under any of its names.
TEST_F(OutlineInfoTest, AnOutlineKeepsItsEntryUnderEveryName)
{
    std::filesystem::create_directory(folder.File("a"));
    const std::string real = Outline("a/G.otl");
    const std::string other = Outline("a/H.otl");
    std::filesystem::create_directory_symlink(folder.File("a"), folder.File("lnk"));
    std::filesystem::create_symlink("G.otl", folder.File("a/Glink.otl"));
    const std::string viaFolder = folder.File("lnk/G.otl");
    const std::string viaLink = folder.File("a/Glink.otl");

    COutlineInfo info;
    info.LoadFrom(registry);
    info.SetId(real, 7);
    info.SetId(other, 8);
    ASSERT_TRUE(info.Save());
    for (const std::string& name : {viaFolder, viaLink}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(info.IsIdUsedElsewhere(7, name));
        EXPECT_TRUE(info.IsIdUsedElsewhere(8, name));
        ASSERT_NE(info.FindByPath(name), nullptr);
        EXPECT_EQ(info.FindByPath(name)->id, 7u);
        info.SetId(name, 7);  // nothing new: no second entry, nothing to save
        EXPECT_EQ(info.size(), 2u);
        EXPECT_FALSE(info.IsDirty());
    }
    // The entry recorded under the name itself comes first.
    info.Add(viaLink, 9);
    EXPECT_EQ(info.FindByPath(viaLink)->id, 9u);
    info.Remove(viaLink);
    EXPECT_EQ(info.FindByPath(viaLink)->id, 7u);

    // A rename through the linked folder, told after the file moved, replaces the entry.
    std::filesystem::rename(real, folder.File("a/Renamed.otl"));
    EXPECT_TRUE(info.ReplacePath(viaFolder, folder.File("lnk/Renamed.otl")));
    EXPECT_EQ(info[0].path, folder.File("lnk/Renamed.otl"));
    EXPECT_EQ(info[0].id, 7u);
    info.Remove(folder.File("a/Renamed.otl"));
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].path, other);
}

TEST_F(OutlineInfoTest, AFailedSaveLeavesTheOldFileAndStaysDirty)
{
    const std::string a = Outline("A.otl");
    const std::string old = Le32(1) + Le32(1) + Entry(a, 1);
    ASSERT_TRUE(CScratchFolder::Write(registry, old));
    COutlineInfo info;
    ASSERT_TRUE(info.LoadFrom(registry));
    info.SetId(a, 2);
    // The registry file's name is taken by a folder that is not empty: the rename fails.
    std::filesystem::remove(registry);
    std::filesystem::create_directory(registry);
    ASSERT_TRUE(CScratchFolder::Write(registry + "/x", old));
    EXPECT_FALSE(info.Save());
    EXPECT_TRUE(info.IsDirty());
    EXPECT_EQ(CScratchFolder::Read(registry + "/x"), old);
}

}  // namespace
