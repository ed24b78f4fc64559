// The "Printing" page: what it loads, what marks it modified, the font buttons and what OnOK stores.

#include "AppFonts.h"
#include "AppSettings.h"
#include "PrintOptionsDlg.h"

#include "DialogsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

QApplication& App()
{
    return DialogsTestApp();
}

CLogFont Font(const char* face, int height)
{
    CLogFont font = CLogFont::DefaultOutlineFont();
    font.SetFaceName(face);
    font.height = height;
    return font;
}

class PrintOptionsPage : public ::testing::Test {
protected:
    // The settings and fonts are process-wide, so every test first puts them into a known state.
    // The five flags alternate between on and off, so a check box tied to its neighbour's setting
    // would show the wrong state in the load test.
    void SetUp() override
    {
        App();
        CTarvikAppSettings& settings = GetAppSettings();
        settings.SetPrintNotes(true);
        settings.SetBWPrinter(false);
        settings.SetOnlyPrintOutlineColumn(true);
        settings.SetPrintPageNumbers(false);
        settings.SetPrintFilterName(true);
        GetAppFonts().SetPrinterFonts(Font("DejaVu Sans", -14), Font("DejaVu Serif", -17));
    }
};

TEST_F(PrintOptionsPage, LoadsTheSettingsAndPrinterFonts)
{
    CPrintOptionsDlg page;
    EXPECT_EQ(page.windowTitle(), "Printing");
    EXPECT_TRUE(page.includeNotes->isChecked());
    EXPECT_FALSE(page.blackAndWhite->isChecked());
    EXPECT_TRUE(page.onlyOutlineColumn->isChecked());
    EXPECT_FALSE(page.pageNumbers->isChecked());
    EXPECT_TRUE(page.filterName->isChecked());
    EXPECT_EQ(page.GetOutlineFont(), GetAppFonts().GetPrinterFont());
    EXPECT_EQ(page.GetNotesFont().GetFaceName(), "DejaVu Serif");
    EXPECT_TRUE(page.notesSample->text().startsWith("DejaVu Serif"));
    EXPECT_FALSE(page.IsModified());
}

TEST_F(PrintOptionsPage, ChangesMarkThePageAndOkStoresThem)
{
    CPrintOptionsDlg page;
    // Counts Modified signals. The cancelled chooser must add none; the accepted font and the two
    // check boxes below add one each, which gives the 3 expected later.
    int signalled = 0;
    QObject::connect(&page, &CPrintOptionsDlg::Modified, [&] { ++signalled; });

    // A cancelled font dialog changes nothing.
    page.SetFontChooser([](QWidget*, QFont&) { return false; });
    page.OnFont();
    EXPECT_FALSE(page.IsModified());

    page.SetFontChooser([](QWidget*, QFont& font) {
        font = QFont("DejaVu Sans Mono", 12);
        font.setBold(true);
        return true;
    });
    page.OnNoteFont();
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(page.GetNotesFont().GetFaceName(), "DejaVu Sans Mono");
    // 12 points are 12 * 100 / 72 = 16.67 hundredths of an inch, rounded to 17. The sign is
    // negative because a LOGFONT height below zero means character height, not cell height.
    EXPECT_EQ(page.GetNotesFont().height, -17);  // 12 points in hundredths of an inch
    EXPECT_EQ(page.GetNotesFont().weight, 700);
    page.blackAndWhite->setChecked(true);
    page.pageNumbers->setChecked(true);
    EXPECT_EQ(signalled, 3);

    // OnOK writes both fonts and all flags, then clears the modified state. The outline font and
    // the notes flag were not touched here, so they must come out as SetUp left them.
    page.OnOK();
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(GetAppFonts().GetPrinterNotesFont(), page.GetNotesFont());
    EXPECT_EQ(GetAppFonts().GetPrinterFont().GetFaceName(), "DejaVu Sans");
    EXPECT_TRUE(GetAppSettings().GetBWPrinter());
    EXPECT_TRUE(GetAppSettings().GetPrintPageNumbers());
    EXPECT_TRUE(GetAppSettings().GetPrintNotes());

    // A font chosen in the dialog comes back as it was chosen.
    CPrintOptionsDlg again;
    QFont shown;
    // This chooser only captures the font it is offered. Returning false cancels, so the second
    // page stays as it was loaded.
    again.SetFontChooser([&](QWidget*, QFont& font) {
        shown = font;
        return false;
    });
    again.OnNoteFont();
    EXPECT_EQ(shown.family(), "DejaVu Sans Mono");
    // The stored height is a whole number, so the way back is not exact: 17 * 72 / 100 = 12.24
    // points. The tolerance of 0.3 covers that rounding.
    EXPECT_NEAR(shown.pointSizeF(), 12.0, 0.3);
}

}  // namespace
