/*
 * Checks the sorted keyword set, the keyword database and the forms in which the database is
 * stored. A set is parsed from separated text, orders its entries without regard to case and tells
 * them apart by exact spelling. The database inserts records in byte order and counts changes in a
 * generation number beside a dirty flag, so many expected generations are the starting 1 plus the
 * changes made so far. The storage tests write XML or build a legacy binary file, read it into a
 * database and compare the records, categories, generation and dirty flag. The legacy tests need a
 * real folder, because a successful import removes the file and a failed one leaves it.
 */
#include "Keywords.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

Entries EntriesOf(const CKeywordSet& set) { return Entries(set.begin(), set.end()); }

Entries NamesOf(const CKeywordDb& db)
{
    Entries names;
    for (const auto& r : db.GetRecords())
        names.push_back(r.name);
    return names;
}

// ---- CKeywordSet ----

TEST(KeywordSetTest, Parse)
{
    // An entry ends at a separator or at the end of the text, and nothing is added when no text is
    // left. So "x|" gives one entry and "|" gives one empty entry, while "a||b" keeps the empty
    // one in the middle. Spaces are not trimmed, and parsing keeps duplicates.
    const struct {
        const char* text;
        Entries entries;
    } cases[] = {
        {"", {}},
        {"work|home", {"home", "work"}},
        {"|x", {"", "x"}},
        {"x|", {"x"}},
        {"a||b", {"", "a", "b"}},
        {"a|a", {"a", "a"}},
        {" b | a", {" a", " b "}},
        {"B|a|c", {"a", "B", "c"}},
        {"|", {""}},
    };
    for (const auto& c : cases) {
        CKeywordSet set(c.text, '|');
        EXPECT_EQ(EntriesOf(set), c.entries) << c.text;
    }
    // Join writes the sorted order, not the order of the parsed text.
    EXPECT_EQ(CKeywordSet("b|a", '|').Join('|'), "a|b");
    EXPECT_EQ(CKeywordSet().Join('|'), "");
}

TEST(KeywordSetTest, ParseNeverSplitsInsideADoubleByteCharacter)
{
    // In code page 932 the trail byte of this character is 0x7C, the separator's byte.
    CCodePageScope sjis(932);
    // The character is the two bytes 0x83 0x7C. A split at each 0x7C byte would break it in half
    // and give a third, empty entry.
    const std::string text = std::string("\x83\x7C") + "|a";
    CKeywordSet set(text, '|');
    EXPECT_EQ(EntriesOf(set), (Entries{"a", "\x83\x7C"}));
}

TEST(KeywordSetTest, AddIsExactWhileTheOrderIgnoresCase)
{
    CKeywordSet set("home", '|');
    // "Home" differs from "home" in exact spelling, so it is added, and it goes behind the entry
    // it ties with when case is ignored. Adding "home" again changes nothing.
    set.Add("Home");
    EXPECT_EQ(EntriesOf(set), (Entries{"home", "Home"}));
    set.Add("home");
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.AddSorted("apple"), 0);
    // AddSorted returns the insertion index. "HOME" ties with "home" and "Home" at 1 and 2 and
    // lands behind both, at 3.
    EXPECT_EQ(set.AddSorted("HOME"), 3);
    // Removal compares exactly, so the other two spellings stay, and a missing entry is ignored.
    set.Remove("HOME");
    set.Remove("missing");
    EXPECT_EQ(EntriesOf(set), (Entries{"apple", "home", "Home"}));

    CKeywordSet other("zeta|apple", '|');
    // "apple" is already there and is not doubled; "zeta" is new.
    set.AddAll(other);
    EXPECT_EQ(EntriesOf(set), (Entries{"apple", "home", "Home", "zeta"}));
    EXPECT_TRUE(set.Contains("Home"));
    EXPECT_FALSE(set.Contains("HOME"));
}

TEST(KeywordSetTest, ContainsAllAndEquality)
{
    const CKeywordSet empty, a("a", '|'), aa("a|a", '|'), ab("a|b", '|');
    EXPECT_TRUE(a.ContainsAll(empty));
    EXPECT_TRUE(empty.ContainsAll(empty));
    // The entry counts differ, 2 against 1, although each set contains every entry of the other.
    EXPECT_FALSE(aa == a);
    EXPECT_TRUE(ab == aa);   // ab contains every entry of aa
    EXPECT_FALSE(aa == ab);  // not symmetric with duplicates
    EXPECT_TRUE(CKeywordSet("b|a", '|') == ab);
}

// ---- CKeywordDb ----

TEST(KeywordDbTest, RecordsStayInByteOrderAndChangesBump)
{
    CKeywordDb db;
    EXPECT_EQ(db.GetGeneration(), 1u);
    EXPECT_FALSE(db.IsDirty());
    for (const char* name : {"c", "A", "a"})
        db.AddKeyword(name);
    db.InsertSorted(CKeywordRec("b", 1, 4));
    // Byte order puts "A" before "a", unlike the keyword set, which ignores case. Three adds and
    // one insert raise the generation from 1 to 5.
    EXPECT_EQ(NamesOf(db), (Entries{"A", "a", "b", "c"}));
    EXPECT_EQ(db.GetGeneration(), 5u);
    EXPECT_TRUE(db.IsDirty());

    db.AddKeyword("a");  // present: no change, no bump
    EXPECT_EQ(db.GetGeneration(), 5u);
    EXPECT_EQ(db.FindKeyword("b"), 2);
    EXPECT_EQ(db.FindKeyword("B"), -1);
    EXPECT_EQ(db.FindRecord(CKeywordRec("b", 1, -1)), 2);  // the icon is not compared
    EXPECT_EQ(db.FindRecord(CKeywordRec("b", 0, 4)), -1);

    db.SetKeyword(2, CKeywordRec("b", 1, 4));  // identical
    EXPECT_EQ(db.GetGeneration(), 5u);
    db.SetKeyword(2, CKeywordRec("zz", 1, 4));  // replaced in place, not re-sorted
    EXPECT_EQ(NamesOf(db), (Entries{"A", "a", "zz", "c"}));
    EXPECT_EQ(db.GetGeneration(), 6u);
    // Indexes outside the list are ignored, for setting as well as for removing, and do not count
    // as changes.
    db.SetKeyword(9, CKeywordRec("x", 0, -1));
    db.RemoveAt(9);
    db.RemoveAt(-1);
    EXPECT_EQ(db.GetGeneration(), 6u);

    // Name and category must both match, while the icon is ignored. "A" and "zz" go, but "c" has
    // category 0 and not 3, so it stays. Two removals take the generation from 6 to 8.
    db.RemoveKeywords({CKeywordRec("A", 0, -1), CKeywordRec("c", 3, -1), CKeywordRec("zz", 1, 0)});
    EXPECT_EQ(NamesOf(db), (Entries{"a", "c"}));
    EXPECT_EQ(db.GetGeneration(), 8u);

    // Setting the generation it already has leaves the dirty flag as it is; a different value, as
    // with 20 below, sets it.
    db.SetGeneration(8);
    db.SetDirty(false);
    db.SetGeneration(8);
    EXPECT_FALSE(db.IsDirty());
    db.SetGeneration(20);
    EXPECT_TRUE(db.IsDirty());
    EXPECT_EQ(db.GetGeneration(), 20u);
}

TEST(KeywordDbTest, LookupsFindTheFirstRecordOfANameAlsoAfterARenameOutOfOrder)
{
    CKeywordDb db;
    for (const CKeywordRec& record : {CKeywordRec("m", 2, -1), CKeywordRec("m", 1, -1), CKeywordRec("d", 0, -1),
                                      CKeywordRec("x", 0, -1), CKeywordRec("m", 3, -1)})
        db.InsertSorted(record);
    // The three records named "m" stay together. A name lookup gives the first of them, while a
    // record lookup has to go on through the equal names until the category matches too.
    ASSERT_EQ(NamesOf(db), (Entries{"d", "m", "m", "m", "x"}));
    EXPECT_EQ(db.FindKeyword("m"), 1);
    EXPECT_EQ(db.FindRecord(CKeywordRec("m", 3, -1)), 3);
    EXPECT_EQ(db.FindRecord(CKeywordRec("m", 4, -1)), -1);

    // Renamed in place: the order no longer holds, and both "a" and the moved-on names are still found.
    db.SetKeyword(4, CKeywordRec("a", 0, -1));
    // With this order a bisection for "a" would look at "m" in the middle, turn left and miss
    // index 4. Lookups therefore cannot rely on the sort order after such a rename.
    db.SetKeyword(0, CKeywordRec("z", 0, -1));
    ASSERT_EQ(NamesOf(db), (Entries{"z", "m", "m", "m", "a"}));
    for (const auto& [name, index] : std::vector<std::pair<std::string, int>>{{"z", 0}, {"m", 1}, {"a", 4}, {"d", -1}})
        EXPECT_EQ(db.FindKeyword(name), index) << name;
    // The out-of-order "a" has to be found here as well, or a second record with that name would
    // be added.
    db.AddKeyword("a");
    EXPECT_EQ(db.GetKeywordCount(), 5);
    EXPECT_EQ(db.FindRecord(CKeywordRec("m", 3, -1)), 3);

    // A fresh database bisects again.
    db.Clear();
    for (const char* name : {"q", "b", "k"})
        db.AddKeyword(name);
    EXPECT_EQ(db.FindKeyword("k"), 1);
}

TEST(KeywordDbTest, CategoryNames)
{
    CKeywordDb db;
    db.SetCategoryName(0, "Unfiled");
    EXPECT_EQ(db.GetGeneration(), 2u);
    db.SetCategoryName(0, "Unfiled");  // unchanged
    EXPECT_EQ(db.GetGeneration(), 2u);
    EXPECT_TRUE(db.GetCategories().IsModified(0));
    db.SetCategoryName(20, "ignored");  // beyond the maximum: still a bump
    EXPECT_EQ(db.GetGeneration(), 3u);
    EXPECT_EQ(db.GetCategories().GetCount(), 1);
    CCategoryList list;
    list.SetName(0, "Home", false);
    // SetCategories replaces the whole list, so the name set earlier in slot 0 is gone.
    db.SetCategories(list);
    EXPECT_EQ(db.GetCategories(), list);
    db.Clear();
    EXPECT_EQ(db.GetCategories().GetCount(), 0);
    EXPECT_EQ(db.GetKeywordCount(), 0);
}

std::string WriteDbXml(const CKeywordDb& db)
{
    CMemFile file;
    CXmlWriter writer(&file, false);
    db.WriteXml(writer);
    return file.GetData();
}

TEST(KeywordDbTest, XmlRoundTrip)
{
    CKeywordDb db;
    db.SetCategoryName(0, "Unfiled");
    db.SetCategoryName(1, "Work");
    db.InsertSorted(CKeywordRec("meeting", 1, 3));
    db.InsertSorted(CKeywordRec("call", 0, -1));
    // The round trip changes this record: 0xFFFF is written as "Unfiled", the name of slot 0, and
    // is read back as category 0.
    db.InsertSorted(CKeywordRec("lost", 0xFFFF, -1));  // unknown category: written as slot 0's name
    const std::string xml = WriteDbXml(db);
    // The generation is 1 plus two category names and three inserts, which makes 6. An icon of -1
    // is left out of the XML and comes back as -1.
    EXPECT_EQ(xml,
              "<keywords generation=\"6\">\r\n"
              "\t<categories>\r\n"
              "\t\t<category name=\"Unfiled\" id=\"0\" modified=\"1\"/>\r\n"
              "\t\t<category name=\"Work\" id=\"1\" modified=\"1\"/>\r\n"
              "\t</categories>\r\n"
              "\t<keyword name=\"call\" category=\"Unfiled\"/>\r\n"
              "\t<keyword name=\"lost\" category=\"Unfiled\"/>\r\n"
              "\t<keyword name=\"meeting\" category=\"Work\" icon=\"3\"/>\r\n"
              "</keywords>\r\n");

    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadBytes(xml));
    CKeywordDb back;
    EXPECT_TRUE(back.ReadXml(CXmlNode::Root(doc)));
    EXPECT_EQ(back.GetGeneration(), 6u);
    // The generation comes from the file, and loading does not count as a change to be saved.
    EXPECT_FALSE(back.IsDirty());
    EXPECT_EQ(NamesOf(back), (Entries{"call", "lost", "meeting"}));
    EXPECT_EQ(back.GetKeyword(2).category, 1);
    EXPECT_EQ(back.GetKeyword(2).icon, 3);
    EXPECT_EQ(back.GetKeyword(1).category, 0);
    EXPECT_EQ(back.GetCategories(), db.GetCategories());
}

TEST(KeywordDbTest, ReadXmlDefaultsAndUnknownCategories)
{
    CXmlDocument doc;
    // There is no generation attribute, so it falls back to 1. The unknown element is skipped, the
    // records are sorted although "b" comes first, and a category name that is not in the list
    // becomes 0xFFFF.
    ASSERT_TRUE(doc.LoadBytes("<keywords><keyword name=\"b\" category=\"Nowhere\"/><x/><keyword name=\"a\"/></keywords>"));
    CKeywordDb db;
    db.AddKeyword("old");
    db.ReadXml(CXmlNode::Root(doc));
    EXPECT_EQ(db.GetGeneration(), 1u);
    EXPECT_EQ(NamesOf(db), (Entries{"a", "b"}));
    EXPECT_EQ(db.GetKeyword(1).category, 0xFFFF);
    EXPECT_EQ(db.GetKeyword(1).icon, -1);
    // Written back with an empty category list, the name of "slot 0" is empty rather than an error.
    EXPECT_NE(WriteDbXml(db).find("<keyword name=\"b\" category=\"\"/>"), std::string::npos);
}

// ---- legacy file ----

std::string LegacyKeywordFile(std::uint16_t lastVersion)
{
    // The layout is a word, the generation, 16 category names, a record count and the records. A
    // record is a version word, a name, a category word and, in version 2, an icon. The records
    // are out of order on purpose: the import has to sort them.
    CArchive ar;
    ar.WriteWord(0);
    ar.WriteDWord(42);  // generation
    for (int i = 0; i < 16; ++i)
        ar.WriteString(i == 0 ? "Unfiled" : (i == 1 ? "B\xc3\xbcro" : ""));
    ar.WriteWord(3);
    CKeywordRec("zeta", 1, 7).Serialize(ar);
    // A version 1 record has no icon.
    ar.WriteWord(1);
    ar.WriteString("alpha");
    ar.WriteWord(0);
    ar.WriteWord(lastVersion);
    ar.WriteString("mid");
    ar.WriteWord(1);
    if (lastVersion == 2)
        ar.WriteInt(5);
    return ar.GetBuffer();
}

class KeywordLegacyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so it needs a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/tarvik-kw-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        path = folder + "/TarvikKeywords.DAT";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Write(const std::string& bytes)
    {
        // Opening the stream truncates the file, so a later Write in the same test replaces the
        // earlier content. The stream is closed on return, before the import reads the file.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    std::string folder;
    std::string path;
};

TEST_F(KeywordLegacyFile, ReadsCategoriesAndRecords)
{
    // The expected category name is given in UTF-8, so the test sets the code page instead of
    // relying on the current one.
    CCodePageScope utf8(CP_UTF8);
    Write(LegacyKeywordFile(2));
    CKeywordDb db;
    EXPECT_TRUE(db.ImportLegacyFile(folder, true));
    EXPECT_EQ(db.GetGeneration(), 42u);
    EXPECT_FALSE(db.IsDirty());
    EXPECT_EQ(NamesOf(db), (Entries{"alpha", "mid", "zeta"}));
    EXPECT_EQ(db.GetKeyword(0).icon, -1);
    EXPECT_EQ(db.GetKeyword(1).icon, 5);
    EXPECT_EQ(db.GetKeyword(2).category, 1);
    EXPECT_EQ(db.GetKeyword(2).icon, 7);
    EXPECT_EQ(db.GetCategories().GetCount(), 16);
    EXPECT_EQ(db.GetCategories().GetName(1), "B\xc3\xbcro");
    EXPECT_FALSE(db.GetCategories().IsModified(1));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KeywordLegacyFile, MissingFileIsAnEmptyDatabase)
{
    // A missing file counts as success, but the old record is dropped, and that leaves the
    // database dirty.
    CKeywordDb db;
    db.AddKeyword("old");
    EXPECT_TRUE(db.ImportLegacyFile(folder, true));
    EXPECT_EQ(db.GetKeywordCount(), 0);
    EXPECT_TRUE(db.IsDirty());
}

TEST_F(KeywordLegacyFile, BadRecordOrShortFileFailsAndKeepsTheFile)
{
    CKeywordDb db;
    // Version 3 is unknown and is given to "mid", the last record in the file, so "zeta" and
    // "alpha" have been read by then.
    Write(LegacyKeywordFile(3));
    EXPECT_FALSE(db.ImportLegacyFile(folder, true));
    EXPECT_EQ(NamesOf(db), (Entries{"alpha", "zeta"}));  // the records before the bad one
    EXPECT_TRUE(std::filesystem::exists(path));

    // A record count beyond the bytes there are.
    std::string bytes = LegacyKeywordFile(2);
    // Steps back from the name over its length byte, the record's version word and the count word,
    // to the first byte of the count.
    const std::size_t countOffset = bytes.find("zeta") - 1 - 2 - 2;
    bytes[countOffset] = '\xff';
    bytes[countOffset + 1] = '\xff';
    Write(bytes);
    EXPECT_FALSE(db.ImportLegacyFile(folder, true));
    // The count is now 65535. Unlike after a bad version, no record is left in the database,
    // although the first three in the file are intact.
    EXPECT_EQ(db.GetKeywordCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));

    // The first 20 bytes are the leading word (2), the generation (4) and two names with their
    // length bytes (8 and 6), so the file ends with 14 category names still to come.
    Write(LegacyKeywordFile(2).substr(0, 20));
    EXPECT_FALSE(db.ImportLegacyFile(folder, true));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(KeywordRecTest, SerializeRoundTripAndVersionCheck)
{
    CArchive out;
    CKeywordRec("name", 3, -1).Serialize(out);
    const std::string bytes = out.GetBuffer();
    CArchive in(bytes);
    CKeywordRec rec;
    rec.Serialize(in);
    EXPECT_EQ(rec.name, "name");
    EXPECT_EQ(rec.category, 3);
    EXPECT_EQ(rec.icon, -1);

    std::string bad = bytes;
    // The version word comes first with its low byte in front, so this turns the record into
    // version 3, which reading rejects with an exception.
    bad[0] = 3;
    CArchive badIn(bad);
    EXPECT_THROW(rec.Serialize(badIn), CArchiveException);
}

}  // namespace
