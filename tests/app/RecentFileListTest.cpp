/*
 * Checks how the recent files are ordered, stored in the profile and labelled for the menu.
 * Entries go in through Add, and the storage test writes them with one list and reads them back
 * with another under a different documents folder.
 */
#include "RecentFileList.h"

#include "PathMacros.h"
#include "Profile.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

namespace {

TEST(RecentFileList, NewestFirstWithoutDuplicates)
{
    CRecentFileList list(3);
    // After three adds the order is 3, 2, 1; adding 2 again moves it to the front, 4 then pushes
    // out 1, and the empty path is ignored.
    for (const char* path : {"/a/1.otl", "/a/2.otl", "/a/3.otl", "/a/2.otl", "/a/4.otl", ""})
        list.Add(path);
    EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{"/a/4.otl", "/a/2.otl", "/a/3.otl"}));
    list.Remove("/a/2.otl");
    EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{"/a/4.otl", "/a/3.otl"}));
    // Requested sizes are clamped to the range 0 to kMaxSize.
    EXPECT_EQ(CRecentFileList(40).GetSize(), CRecentFileList::kMaxSize);
    EXPECT_EQ(CRecentFileList(-1).GetSize(), 0);
}

TEST(RecentFileList, KeptWithPathMacrosCollapsed)
{
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    SetProfileKey("Kelsim Software", "Recent Test");
    SetDocumentsFolder("/home/me/Documents");

    CRecentFileList list(4);
    list.Add("/elsewhere/b.otl");
    list.Add("/home/me/Documents/a.otl");
    list.WriteList();
    EXPECT_EQ(GetProfileString(CRecentFileList::kSection, "File1"), "%DOCUMENTS%/a.otl");
    EXPECT_EQ(GetProfileString(CRecentFileList::kSection, "File2"), "/elsewhere/b.otl");

    // The same list in another folder layout.
    SetDocumentsFolder("/media/stick/Documents");
    CRecentFileList read(4);
    read.ReadList();
    EXPECT_EQ(read.GetEntries(), (std::vector<std::string>{"/media/stick/Documents/a.otl", "/elsewhere/b.otl"}));

    // A shorter list removes what lies beyond it.
    read.Remove(0);
    // Only b.otl is left and moves up to File1, so the old File2 must go and the lookup returns
    // its default.
    read.WriteList();
    EXPECT_EQ(GetProfileString(CRecentFileList::kSection, "File2", "gone"), "gone");
    SetDocumentsFolder("");
}

TEST(RecentFileList, MenuTexts)
{
    CRecentFileList list(12);
    list.Add("/b/same.otl");
    list.Add("/a/same.otl");
    list.Add("/a/R&D.otl");
    // A single ampersand would mark a mnemonic, so the one in the name is doubled.
    EXPECT_EQ(list.GetMenuText(0), "&1 R&&D.otl");
    EXPECT_EQ(list.GetMenuText(1), "&2 /a/same.otl");  // two entries share a name: the whole path
    EXPECT_EQ(list.GetMenuText(5), "");
}

}  // namespace
