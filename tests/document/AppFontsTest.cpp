/*
 * Checks how the outline, notes and printer fonts are loaded from the profile, which fallback each
 * gets, and how the setters write them back. The fixture gives every test a store of its own, and
 * tests either put raw bytes there or use the setters before calling Load. GetFont takes two
 * flags, the first for printer or screen and the second for notes or outline. A stub counts the
 * document updates that the setters cause. The last test works on the font record alone, without a
 * profile.
 */
#include "AppFonts.h"

#include "AppServices.h"
#include "Profile.h"

#include <gtest/gtest.h>

namespace {

class CCountingServices : public IAppServices {
public:
    int updates = 0;
    void UpdateAllDocuments(std::uint32_t hint) override
    {
        // The hint is checked at every broadcast, so the tests themselves need to compare only the
        // count.
        EXPECT_EQ(hint, 0x4002Au);
        ++updates;
    }
};

class AppFontsTest : public ::testing::Test {
protected:
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CCountingServices services;
    CTarvikAppFonts fonts;

    void SetUp() override { SetAppServices(&services); }
    void TearDown() override { SetAppServices(nullptr); }

    static CLogFont Font(const char* face, int height, int weight = 400)
    {
        CLogFont f = CLogFont::DefaultOutlineFont();
        f.SetFaceName(face);
        f.height = height;
        f.weight = weight;
        return f;
    }
    // Writes the same byte form that Load reads, without going through the setters, so loading is
    // tested separately from storing.
    static void Store(const char* key, const CLogFont& font)
    {
        const auto bytes = font.ToBytes();
        WriteProfileBinary("Defaults", key, bytes.data(), bytes.size());
    }
};

TEST_F(AppFontsTest, AnEmptyProfileGivesArialEverywhere)
{
    fonts.Load();
    const CLogFont& outline = fonts.GetFont(false, false);
    EXPECT_EQ(outline.GetFaceName(), "Arial");
    EXPECT_EQ(outline.height, 0);
    EXPECT_EQ(outline.weight, 400);
    EXPECT_EQ(outline.outPrecision, 4);
    EXPECT_EQ(outline.clipPrecision, 1);
    EXPECT_EQ(outline.pitchAndFamily, 0x30);
    EXPECT_EQ(outline.underline, 0);
    EXPECT_EQ(fonts.GetFont(false, true), outline);
    EXPECT_EQ(fonts.GetFont(true, false), outline);
    EXPECT_EQ(fonts.GetFont(true, true), outline);
    EXPECT_EQ(fonts.GetUnderlinedOutlineFont().underline, 1);
    EXPECT_EQ(fonts.GetUnderlinedPrinterFont().GetFaceName(), "Arial");
    // Loading falls back to defaults in memory only and must not write them to the profile.
    EXPECT_EQ(store.GetChangeCount(), 0u);
}

TEST_F(AppFontsTest, ThePrinterNotesFontFollowsAStoredPrinterFont)
{
    // No notes font for the printer is stored, so it takes over the printer font, including its
    // weight. The notes font on screen does not follow and stays Arial.
    Store("PrinterFont", Font("DejaVu Serif", -16, 700));
    fonts.Load();
    EXPECT_EQ(fonts.GetFont(true, true).GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(fonts.GetFont(true, true).weight, 700);
    EXPECT_EQ(fonts.GetFont(false, true).GetFaceName(), "Arial");
    // The underlined font is a copy of the loaded printer font with only the underline added.
    EXPECT_EQ(fonts.GetUnderlinedPrinterFont().height, -16);
    EXPECT_EQ(fonts.GetUnderlinedPrinterFont().underline, 1);
}

TEST_F(AppFontsTest, StoredValuesOfAnotherSizeAreIgnored)
{
    // A font record has 60 bytes. The three values have 59, 61 and 0 bytes, and each must be
    // refused as a whole; a partly used one would show up as Courier.
    std::vector<std::uint8_t> shortValue = Font("Courier", -12).ToBytes();
    shortValue.resize(59);
    WriteProfileBinary("Defaults", "Font", shortValue.data(), shortValue.size());
    std::vector<std::uint8_t> longValue = Font("Courier", -12).ToBytes();
    longValue.push_back(0);
    WriteProfileBinary("Defaults", "NotesFont", longValue.data(), longValue.size());
    WriteProfileBinary("Defaults", "PrinterFont", nullptr, 0);
    fonts.Load();
    EXPECT_EQ(fonts.GetFont(false, false), CLogFont::DefaultOutlineFont());
    EXPECT_EQ(fonts.GetFont(false, true), CLogFont::DefaultOutlineFont());
    EXPECT_EQ(fonts.GetFont(true, false), CLogFont::DefaultOutlineFont());
}

TEST_F(AppFontsTest, SettersRoundTripThroughTheProfile)
{
    fonts.Load();
    CLogFont face = Font("Noto Sans Ünicode Face Name Too Long", -13);
    face.italic = 1;
    face.charSet = 238;
    fonts.SetOutlineFont(face);
    EXPECT_EQ(services.updates, 1);
    // The setter also renews the underlined copy at once, without another Load.
    EXPECT_EQ(fonts.GetUnderlinedOutlineFont().GetFaceName(), face.GetFaceName());
    EXPECT_EQ(fonts.GetUnderlinedOutlineFont().height, -13);
    EXPECT_EQ(fonts.GetUnderlinedOutlineFont().underline, 1);
    // The field has 32 bytes including the NUL, and "Ü" takes two of them in UTF-8. The 31 bytes
    // that remain end with "To" of "Too".
    EXPECT_EQ(face.GetFaceName().size(), 31u);  // cut to fit with its NUL

    fonts.SetNotesFont(Font("Notes", -11));
    EXPECT_EQ(services.updates, 2);
    fonts.SetPrinterFonts(Font("Printer", -20), Font("PrinterNotes", -18));
    EXPECT_EQ(services.updates, 2);  // printing reads the fonts when it starts

    std::vector<std::uint8_t> stored;
    ASSERT_TRUE(GetProfileBinary("Defaults", "Font", stored));
    EXPECT_EQ(stored.size(), 60u);
    // In two's complement the lowest byte of -13 is 256 - 13 = 243, or 0xF3.
    EXPECT_EQ(stored[0], 0xF3);  // -13, little-endian
    // The record starts with five four-byte numbers, which fill bytes 0 to 19. The single-byte
    // fields follow: italic at 20, underline, strikeout, and the character set at 23.
    EXPECT_EQ(stored[20], 1);    // italic
    EXPECT_EQ(stored[23], 238);  // character set

    CTarvikAppFonts again;
    again.Load();
    // Compares the whole record, so the italic flag and the character set must survive the round
    // trip too.
    EXPECT_EQ(again.GetFont(false, false), face);
    EXPECT_EQ(again.GetFont(false, true).GetFaceName(), "Notes");
    EXPECT_EQ(again.GetFont(true, false).GetFaceName(), "Printer");
    EXPECT_EQ(again.GetFont(true, true).GetFaceName(), "PrinterNotes");
    EXPECT_EQ(again.GetUnderlinedPrinterFont().GetFaceName(), "Printer");
}

TEST(LogFont, FaceNamesAreCutOnCharacterBoundaries)
{
    CLogFont font;
    // Only 31 bytes are available, and a cut there would keep half of the "é". The name therefore
    // shrinks to the 30 letters before it.
    font.SetFaceName(std::string(30, 'a') + "é");  // 32 bytes: the two-byte character does not fit
    EXPECT_EQ(font.GetFaceName(), std::string(30, 'a'));
    // A stored face name without a NUL reads to the end of its 32 bytes and no further.
    std::vector<std::uint8_t> bytes = CLogFont::DefaultOutlineFont().ToBytes();
    // The face name begins at byte 28 and runs to the end of the 60-byte record, so this fills all
    // 32 bytes and leaves no NUL.
    std::fill(bytes.begin() + 28, bytes.end(), 'x');
    ASSERT_TRUE(font.FromBytes(bytes));
    EXPECT_EQ(font.GetFaceName(), std::string(32, 'x'));
}

}  // namespace
