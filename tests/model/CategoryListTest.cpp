/*
 * Checks that a category list keeps names, modified flags and icons in at most sixteen numbered
 * slots, and that these survive the ways in and out: XML text and a legacy binary file. The XML
 * tests write a list into a memory file and compare the exact bytes, then feed such text back
 * through a parsed document. The legacy tests share a fixture that makes a temporary folder, lets
 * the test write raw bytes there and removes the folder afterwards.
 */
#include "CategoryList.h"

#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Names and icons are separate XML elements with separate writers; the flag picks one of them, so
// a call never returns both.
std::string WriteXml(const CCategoryList& list, bool icons = false)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    if (icons)
        list.WriteIconsXml(writer);
    else
        list.WriteXml(writer);
    return file.GetData();
}

CCategoryList ReadXml(const std::string& xml)
{
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadBytes(xml));
    CCategoryList list;
    // An old entry goes in first, so that a reader that merely added to the list would be caught:
    // an input without an id 0 must leave slot 0 empty, not "stale".
    list.SetName(0, "stale", true);
    EXPECT_TRUE(list.ReadXml(CXmlNode::Root(doc)));
    return list;
}

TEST(CategoryListTest, SlotsGrowAndFreeSlotsAreFound)
{
    CCategoryList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.FindFreeSlot(), 0);
    EXPECT_EQ(list.FindFreeSlot(1), 1);  // the dialogs never hand out slot 0
    EXPECT_EQ(list.GetName(0), "");  // an empty list reads as an empty name
    list.SetName(0, "Unfiled", false);
    EXPECT_EQ(list.GetCount(), 1);

    // Writing slot 2 of a one-slot list makes three slots; the skipped slot 1 has an empty name
    // and so counts as free.
    list.SetName(2, "Personal", false);
    EXPECT_EQ(list.FindFreeSlot(), 1);
    // Slot 2 is taken, and the first slot past the count also counts as free as long as it is
    // below sixteen, hence 3.
    EXPECT_EQ(list.FindFreeSlot(2), 3);
    list.SetName(5, "Far", true);
    EXPECT_EQ(list.GetCount(), 6);
    for (int slot : {3, 4}) {
        EXPECT_EQ(list.GetName(slot), "");
        EXPECT_FALSE(list.IsModified(slot));
        EXPECT_FALSE(list.HasIcon(slot));
    }
    EXPECT_EQ(list.GetName(17), "Unfiled");  // beyond the count: slot 0
    EXPECT_EQ(list.GetName(-1), "Unfiled");

    // Fills all sixteen slots, after which no slot is free and writes to 16 or -1 change nothing.
    for (int i = 0; i < 16; ++i)
        list.SetName(i, "c" + std::to_string(i), false);
    EXPECT_EQ(list.FindFreeSlot(), -1);
    list.SetName(16, "x", false);
    list.SetName(-1, "x", false);
    EXPECT_EQ(list.GetCount(), 16);
}

TEST(CategoryListTest, NamesAreCutOnCharacterBoundaries)
{
    CCodePageScope utf8(CP_UTF8);
    CCategoryList list;
    list.SetName(0, "Twenty bytes long!!!", false);
    // A name holds at most 15 bytes: "Twenty bytes" is 12, and the space, "l" and "o" make 15.
    EXPECT_EQ(list.GetName(0), "Twenty bytes lo");
    // Fourteen bytes and then a two-byte character: the character does not fit.
    list.SetName(1, "fourteen bytes\xc3\xa9", false);
    EXPECT_EQ(list.GetName(1), "fourteen bytes");
}

TEST(CategoryListTest, FindByNameFlagsIconsAndEquality)
{
    CCategoryList list;
    list.SetName(0, "Unfiled", false);
    list.SetName(1, "Business", false);
    list.SetName(2, "Personal", false);
    // The second argument names a slot whose match is not reported: with 2, the "Personal" in slot
    // 2 is passed over. Case counts in the comparison.
    EXPECT_EQ(list.FindByName("Personal", -1), 2);
    EXPECT_EQ(list.FindByName("Personal", 2), -1);
    EXPECT_EQ(list.FindByName("business", -1), -1);

    list.SetModified(1, true);
    list.SetModified(9, true);  // ignored
    EXPECT_TRUE(list.IsModified(1));
    list.ClearModifiedFlags();
    EXPECT_FALSE(list.IsModified(1));

    CCategoryList other = list;
    other.SetModified(2, true);
    // The lists differ in the modified flag of slot 2 and are still equal, so equality cannot be
    // used to find unsaved changes.
    EXPECT_EQ(list, other);
    list.SetIcon(1, 4, true);
    EXPECT_NE(list, other);
    EXPECT_TRUE(list.HasIcons());
    EXPECT_TRUE(list.IsIconModified(1));
    list.ClearIconModifiedFlags();
    EXPECT_FALSE(list.IsIconModified(1));
    list.SetIcon(7, 4, true);  // beyond the count: ignored, the list does not grow
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(CCategoryList(), CCategoryList());
}

TEST(CategoryListTest, LoadFromResources)
{
    CCategoryList list;
    // Slot 5 gives the list six slots beforehand; loading three names must shrink it to three and
    // mark them modified.
    list.SetName(5, "old", false);
    list.LoadFromResources(223, 3);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetName(0), "Unfiled");
    EXPECT_EQ(list.GetName(1), "Business");
    EXPECT_EQ(list.GetName(2), "Personal");
    EXPECT_TRUE(list.IsModified(2));
}

TEST(CategoryListTest, XmlKeepsSlotNumbersAcrossGaps)
{
    CCategoryList list;
    list.SetName(0, "Unfiled", false);
    list.SetName(1, "", true);  // freed but modified: written
    // Slot 2 is left empty and unmodified, so it is not written and the ids jump from 1 to 3.
    list.SetName(3, "A&B", true);
    const std::string xml = WriteXml(list);
    EXPECT_EQ(xml,
              "<categories>\r\n"
              "\t<category name=\"Unfiled\" id=\"0\"/>\r\n"
              "\t<category name=\"\" id=\"1\" modified=\"1\"/>\r\n"
              "\t<category name=\"A&amp;B\" id=\"3\" modified=\"1\"/>\r\n"
              "</categories>\r\n");
    const CCategoryList back = ReadXml(xml);
    EXPECT_EQ(back, list);
    // Equality ignores modified flags, so they are checked on their own.
    EXPECT_TRUE(back.IsModified(3));
    EXPECT_FALSE(back.IsModified(0));

    EXPECT_EQ(WriteXml(CCategoryList()), "<categories>\r\n</categories>\r\n");
}

TEST(CategoryListTest, ReadXmlSkipsIdsOutOfRangeAndOtherElements)
{
    // Ids 20 and -1 lie outside 0 to 15 and are dropped, and the other element is ignored although
    // its id is valid. Slot 2 arrives before slot 1, so order does not matter; "5" counts as
    // modified and "#1" is read as 1.
    const CCategoryList list = ReadXml(
        "<categories><category name=\"far\" id=\"20\"/><category name=\"neg\" id=\"-1\"/>"
        "<other name=\"x\" id=\"0\"/><category name=\"two\" id=\"2\" modified=\"5\"/>"
        "<category name=\"hex\" id=\"#1\"/></categories>");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetName(0), "");
    EXPECT_EQ(list.GetName(1), "hex");
    EXPECT_EQ(list.GetName(2), "two");
    EXPECT_TRUE(list.IsModified(2));
}

TEST(CategoryListTest, IconsXml)
{
    CCategoryList list;
    list.SetName(0, "Unfiled", false);
    list.SetName(1, "Business", false);
    // Without icons not even the outer element is written, unlike the names, where an empty list
    // still gives its tags.
    EXPECT_EQ(WriteXml(list, true), "");
    // The id written is the icon number 12, not slot 1; the category is identified by its name.
    list.SetIcon(1, 12, true);
    EXPECT_EQ(WriteXml(list, true),
              "<category-icons>\r\n"
              "\t<category-icon name=\"Business\" id=\"12\" modified=\"1\"/>\r\n"
              "</category-icons>\r\n");
}

class CategoryLegacyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and is
        // copied to the folder only after the call.
        char tmpl[] = "/tmp/tarvik-cat-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        path = folder + "/TarvikCategories.DAT";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& bytes)
    {
        // Binary mode keeps the bytes as given, and the stream closes on return, so an import that
        // follows finds the whole file.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    static std::string Fixture()
    {
        std::string bytes(1 + kHandheldCategoryBlockSize, '\0');
        // Labels start at byte 3 and are 16 bytes apart: slot 1 at 19, slot 15 at 243. Bytes not
        // replaced stay NUL, which makes slots 2 to 14 empty.
        auto label = [&](int slot, const std::string& text) { bytes.replace(3 + 16 * slot, text.size(), text); };
        label(0, "Unfiled");
        label(1, "R\xe9sum\xe9");             // Windows-1252
        label(15, "ABCDEFGHIJKLMNOP");        // no NUL
        return bytes;
    }

    std::string folder;
    std::string path;
};

TEST_F(CategoryLegacyFile, ReadsLabelsAndDeletesTheFile)
{
    CCodePageScope utf8(CP_UTF8);
    Write(Fixture());
    CCategoryList list;
    list.SetName(0, "old", true);
    list.SetIcon(0, 3, false);
    EXPECT_TRUE(list.ImportLegacyFile(folder, true));
    EXPECT_EQ(list.GetCount(), 16);
    EXPECT_EQ(list.GetName(0), "Unfiled");
    EXPECT_FALSE(list.IsModified(0));
    EXPECT_EQ(list.GetName(1), "R\xc3\xa9sum\xc3\xa9");
    EXPECT_EQ(list.GetName(2), "");
    // A label without a NUL fills all 16 bytes and is cut to the 15 that a name can hold.
    EXPECT_EQ(list.GetName(15), "ABCDEFGHIJKLMNO");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CategoryLegacyFile, MissingOrShortFileClearsTheListAndKeepsTheFile)
{
    CCategoryList list;
    list.SetName(0, "old", true);
    EXPECT_FALSE(list.ImportLegacyFile(folder, true));
    EXPECT_EQ(list.GetCount(), 0);

    // A file of 100 bytes ends before the last labels. The import fails as a whole, and the file
    // stays although deletion was asked for.
    Write(Fixture().substr(0, 100));
    list.SetName(0, "old", true);
    EXPECT_FALSE(list.ImportLegacyFile(folder, true));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));

    Write(Fixture());
    EXPECT_TRUE(list.ImportLegacyFile(folder, false));
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
