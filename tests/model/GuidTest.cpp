/*
 * Checks a GUID wrapper across its text, memory and archive forms, its lookup by program
 * identifier in the registry store, its ordering and the making of random values. One sample text
 * serves as the reference for parsing, failed parsing and lookup. The memory bytes matter beyond
 * storage, since comparison follows them and not the text.
 */
#include "Guid.h"

#include "Archive.h"
#include "RegistryKey.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const char* const sampleText = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

TEST(Guid, TextFormRoundTripsInUpperCaseWithTheWindowsLayout)
{
    CGuid guid;
    guid.SetFromString("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    EXPECT_EQ(guid.ToString(), sampleText);
    EXPECT_EQ(guid.GetGuid().Data1, 0x6B29FC40u);
    EXPECT_EQ(guid.GetGuid().Data2, 0xCA47u);
    EXPECT_EQ(guid.GetGuid().Data3, 0x1067u);
    // In memory the three integers are little-endian: the text's first group reads backwards.
    const GuidBytes bytes = GuidToBytes(guid.GetGuid());
    // The groups 6B29FC40, CA47 and 1067 are stored reversed, as 40 FC 29 6B, 47 CA and 67 10; the
    // last eight bytes keep the order of the text.
    const GuidBytes expected = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10, 0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
    EXPECT_EQ(bytes, expected);

    // Serialize works in both directions: an archive made without data stores, one made from a
    // buffer loads. The result is the 16 bytes alone, without a length.
    CArchive out;
    guid.Serialize(out);
    EXPECT_EQ(out.GetBuffer(), std::string(reinterpret_cast<const char*>(expected.data()), 16));
    CArchive in(out.GetBuffer());
    CGuid back;
    back.Serialize(in);
    EXPECT_EQ(back, guid);
}

TEST(Guid, SetFromStringNeedsMoreThan35CharactersAndAValidText)
{
    CGuid guid{std::string(sampleText)};
    // A text that is refused must leave the old value in place, so each round compares with this
    // copy and not with zero.
    const CGuid before = guid;
    for (const char* text : {"{6B29FC40-CA47-1067-B31D-00DD010662}",      // 35 characters
                             "{6B29FC40-CA47-1067-B31D-00DD010662DX}",    // not hexadecimal
                             "{6B29FC40+CA47-1067-B31D-00DD010662DA}",    // wrong separator
                             "{6B29FC40-CA47-1067-B31D-00DD010662DA} ",   // trailing text
                             "NotRegistered.ProgramIdentifier.Name"}) {
        guid.SetFromString(text);
        EXPECT_EQ(guid, before) << text;
    }
    // The char* form does not test the length, and gives zero for what does not parse.
    EXPECT_TRUE(CGuid("{garbage").IsZero());
    EXPECT_EQ(CGuid(sampleText), before);
}

TEST(Guid, ProgramIdentifiersAreLookedUpInTheStore)
{
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    CRegistryKey key(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    // The identifier is found through its CLSID subkey, whose unnamed value holds the GUID text;
    // this is the layout Windows uses for program identifiers.
    ASSERT_TRUE(key.Create("Software\\Classes\\Tarvik.Outline.Registered\\CLSID"));
    ASSERT_TRUE(key.WriteString("", sampleText));
    GUID guid;
    ASSERT_TRUE(StringToGuid("Tarvik.Outline.Registered", guid));
    EXPECT_EQ(CGuid(guid).ToString(), sampleText);
    EXPECT_FALSE(StringToGuid("Tarvik.Outline.Registered\\CLSID", guid));
    EXPECT_FALSE(StringToGuid("", guid));
}

TEST(Guid, OrderIsThatOfTheMemoryBytes)
{
    // Differ only in the first memory byte, which is the last digit pair of the first text group.
    CGuid low("{FFFFFF01-0000-0000-0000-000000000000}");
    CGuid high("{00000002-0000-0000-0000-000000000000}");
    // In memory the values begin 01 FF FF FF and 02 00 00 00, so the first is smaller, although as
    // a number 0xFFFFFF01 is the larger.
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(high > low);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(low != high);
    EXPECT_TRUE(low.IsEqual(CGuid("{ffffff01-0000-0000-0000-000000000000}").GetGuid()));
}

TEST(Guid, NewGuidsAreRandomVersion4)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        CGuid guid;
        ASSERT_TRUE(guid.Create());
        const std::string text = guid.ToString();
        // 32 digits, four hyphens and two braces make 38. The length is asserted first because the
        // next checks index into the text: 15 is the first digit of the third group, 20 that of
        // the fourth.
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(text[15], '4') << text;                          // version
        EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos) << text;  // variant
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
