// Printing: page frames and paper codes, page breaking over the layout, a recorded page of the grid
// (header, captions, footer, colours, the outline-column-only mode), the note wrapper and note pages, and
// a real PDF print.

#include "AppSettings.h"
#include "ColumnDelegate.h"
#include "CommandTarget.h"
#include "ItemFilter.h"
#include "NotePrinter.h"
#include "OutlineLayout.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"
#include "PrintGeometry.h"
#include "Profile.h"
#include "support/DocTestAccess.h"
#include "TextMeasurer.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"
#include "ViewTestSupport.h"

#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// A letter page with a quarter-inch unprintable border.
const CPrinterPage kLetter{850, 1100, {25, 25, 825, 1075}};

// GetAppSettings hands out one object for the whole process, so a value set in one test would
// reach the next. Both fixtures run this before and after each test. It does not touch the paper
// size and orientation; a test that changes those must put them back itself.
void ResetPrintSettings()
{
    CTarvikAppSettings& settings = GetAppSettings();
    settings.SetBWPrinter(false);
    settings.SetOnlyPrintOutlineColumn(false);
    settings.SetPrintPageNumbers(true);
    settings.SetPrintFilterName(true);
    settings.SetPrintNotes(false);
    WriteProfileInt("Settings", "ForceColorPrinting", 0);
    WriteProfileInt("Defaults", "PrintMarginTop", 0);  // read as no margins saved
}

TEST(PrintGeometryTest, FrameFromMarginsOrPrintableArea)
{
    // Without margins the frame is the printable area moved to the origin: 825 - 25 = 800 wide and
    // 1075 - 25 = 1050 high. The later tests' expected positions rest on this 800 x 1050 frame.
    EXPECT_EQ(ComputePrintFrame(kLetter, nullptr), (CGridRect{0, 0, 800, 1050}));
    // The order is left, top, right, bottom. Left is 100 - 25 = 75 and top 50 - 25 = 25; right is
    // 850 - 200 - 25 = 625 and bottom 1100 - 75 - 25 = 1000.
    const CPrintMargins margins{100, 50, 200, 75};
    // Margins from the paper's edges, moved to the printable origin.
    EXPECT_EQ(ComputePrintFrame(kLetter, &margins), (CGridRect{75, 25, 625, 1000}));
}

// Both directions are checked from one table, so a code added for one direction only would fail
// here.
TEST(PrintGeometryTest, PaperCodesMapBothWaysAndUnknownCodesFallBack)
{
    struct Case {
        int code;
        QPageSize::PageSizeId size;
    };
    for (const Case& c : {Case{1, QPageSize::Letter}, Case{5, QPageSize::Legal}, Case{9, QPageSize::A4},
                          Case{11, QPageSize::A5}, Case{8, QPageSize::A3}, Case{3, QPageSize::Tabloid},
                          // 7.25 x 10.5 in and 182 x 257 mm, not Qt's Executive and ISO B5
                          Case{7, QPageSize::ExecutiveStandard}, Case{13, QPageSize::JisB5}}) {
        EXPECT_EQ(PaperCodeToPageSize(c.code), c.size) << c.code;
        EXPECT_EQ(PageSizeToPaperCode(c.size), c.code) << c.code;
    }
    // Zero and negative codes count as unknown too, just as numbers beyond the table do.
    for (int bad : {0, -1, 9999, 32767})
        EXPECT_EQ(PaperCodeToPageSize(bad), QPageSize::Custom) << bad;
    // A custom size has no paper code, and 0 is the answer that says so; 0 in turn maps back to
    // Custom above.
    EXPECT_EQ(PageSizeToPaperCode(QPageSize::Custom), 0);
}

TEST(PrintGeometryTest, SavedPageSetupGoesIntoThePrinterUnlessInvalid)
{
    // Must come before the QPrinter, since Qt's printing classes need an application object.
    TestApp();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // Code 9 is A4 in the table above, and orientation 2 must come out as landscape. The printer
    // starts as Letter, so both changes are visible.
    GetAppSettings().SetPrintPaperSize(9);
    GetAppSettings().SetPrintPaperOrientation(2);
    ApplySavedPageSetup(printer, GetAppSettings());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    // Neither value is known. The printer still holds A4 landscape from the first call, so finding
    // the same again shows that bad values are skipped and not replaced by a default.
    GetAppSettings().SetPrintPaperSize(4711);
    GetAppSettings().SetPrintPaperOrientation(7);
    ApplySavedPageSetup(printer, GetAppSettings());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    // The settings outlive this test and ResetPrintSettings leaves these two alone, so code 1
    // (Letter) and orientation 1 are put back by hand.
    GetAppSettings().SetPrintPaperSize(1);
    GetAppSettings().SetPrintPaperOrientation(1);
}

// Every line lands on exactly one page, whole, and pages follow each other in order.
TEST(PrintGeometryTest, PagesHoldWholeLinesWithoutGapsOrRepeats)
{
    struct Case {
        int lineHeight;
        int pageHeight;
        int items;
        int pages;
    };
    // A line counts for the page its top falls on. Five lines of height 10 have tops 0 to 40: a
    // page of 41 takes them all, a page of 40 leaves the last for page 2. With height 13 and 40
    // items the last top is 39 * 13 = 507, which lies on the sixth page of 100. An outline without
    // items still makes one page.
    for (const Case& c : {Case{10, 25, 5, 2}, Case{10, 50, 5, 1}, Case{10, 10, 5, 5}, Case{13, 100, 40, 6},
                          Case{10, 30, 0, 1}, Case{10, 49, 5, 1}, Case{10, 41, 5, 1}, Case{10, 40, 5, 2}}) {
        COutline outline;
        for (int i = 0; i < c.items; ++i)
            AddItem(outline, "item " + std::to_string(i), i % 3 == 2 ? 1 : 0);
        CFixedWidthMeasurer measurer(7, c.lineHeight);
        CLayoutContext context;
        context.measurer = &measurer;
        context.metrics = {c.lineHeight, 7, true};
        COutlineLayout layout;
        // The longest text has 7 characters of 7 units, 49 in all, so at a width of 2000 nothing
        // wraps and each item is one line.
        layout.RebuildLayout(outline, context, 2000);
        const int pages = CountPrintPages(layout, c.pageHeight);
        EXPECT_EQ(pages, c.pages) << c.lineHeight << "/" << c.pageHeight;
        // Holds the line the next page has to start with. A gap or a repeated line between two
        // pages makes firstLine differ from it.
        int next = 0;
        for (int page = 1; page <= pages; ++page) {
            const CPrintPageLines lines = GetPrintPageLines(layout, c.pageHeight, page);
            // The single page of an empty outline has no lines to compare. Leaving here keeps next
            // at 0, which must equal the line count after the loop.
            if (c.items == 0)
                break;
            EXPECT_EQ(lines.firstLine, next) << "page " << page;
            EXPECT_GE(lines.lastLine, lines.firstLine) << "page " << page;
            EXPECT_GE(layout.LineTop(lines.firstLine), lines.top);
            EXPECT_LT(layout.LineTop(lines.lastLine), lines.top + c.pageHeight);
            next = lines.lastLine + 1;
        }
        // Catches lines lost after the last page, which the checks inside the loop cannot see.
        EXPECT_EQ(next, static_cast<int>(layout.lineCount));
    }
}

// Gives each test a document and a shown view with known fonts and settings. A test calls Open
// first, then changes columns or settings, and then prints; the print layout can be read until
// OnEndPrinting.
class GridPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetAppFonts().SetOutlineFont(TestFont());
        GetAppFonts().SetPrinterFonts(TestFont(), TestFont());
        ResetPrintSettings();
    }
    void TearDown() override
    {
        // Several tests end their last job themselves, so OnEndPrinting has to bear being called
        // with no job running. The view is null when a test stops before Open.
        if (view)
            view->OnEndPrinting();
        // The view goes while the document it was built on is still alive, and before the settings
        // are reset.
        view.reset();
        ResetPrintSettings();
    }
    COutlinerView& Open(std::initializer_list<const char*> lines)
    {
        FillOutline(DocState::Outline(doc), lines);
        DocState::Outline(doc).currentItem = 0;
        // The trailing star is the modified mark, which the printed header has to drop.
        doc.SetTitle("Plans.otl*");
        view = std::make_unique<COutlinerView>(doc);
        view->resize(700, 300);
        view->show();
        view->OnInitialUpdate();
        return *view;
    }
    // The outline column is 300 wide and any other 80, placed from left to right in the order
    // given. For priority, outline, dueDate, contact, note the left edges are 0, 80, 380, 460 and
    // 540; the header test's numbers come from these.
    void ShowColumns(std::initializer_list<int> kinds)
    {
        COutlineColumns columns;
        int i = 0;
        for (int kind : kinds)
            columns.SetColumn(i++, kind, kind == ColumnKind::outline ? 300 : 80);
        // The document's columns are set first, since the header is then built from them and the
        // layout after that.
        doc.SetCurrentViewColumns(columns);
        view->BuildHeaderColumns();
        view->RelayoutAll();
    }
    // Runs one page through the calls a print job makes: begin, prepare, print. It leaves the job
    // open so that the caller can still read GetPrintLayout and GetPrintColumns; a test that
    // prints again calls OnEndPrinting in between.
    CRecordingSurface PrintPage(int page)
    {
        view->OnBeginPrinting(kLetter, false);
        // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns
        // a value. A refused page therefore goes on to OnPrint.
        EXPECT_TRUE(view->OnPrepareDC(page));
        CRecordingSurface surface;
        view->OnPrint(surface, page);
        return surface;
    }
    // Compares the whole text, so "1" finds the page number and not an item that contains a 1. The
    // result points into the surface's list of calls and is valid only while that surface lives;
    // with equal texts the first one drawn is returned.
    static const PaintCall* FindText(const CRecordingSurface& surface, const std::string& text)
    {
        for (const PaintCall& call : surface.calls)
            if (call.kind == "text" && call.text == text)
                return &call;
        return nullptr;
    }

    // Declared before the view, so that it is destroyed after it.
    COutlinerDoc doc;
    std::unique_ptr<COutlinerView> view;
};

TEST_F(GridPrintTest, HeaderCaptionsAndFooterOnARecordedPage)
{
    Open({"Alpha", "\tBeta", "Gamma"});
    ShowColumns({ColumnKind::priority, ColumnKind::outline, ColumnKind::dueDate, ColumnKind::contact,
                 ColumnKind::note});
    CItemFilter filter;
    filter.name = "Open";
    // Alpha, Beta and Gamma all contain an "a", so the filter is active for the footer without
    // hiding an item.
    filter.SetText("a");
    doc.SetActiveFilter(doc.AddFilter(filter), nullptr);

    const CRecordingSurface surface = PrintPage(1);
    const int lineHeight = view->GetPrintLayout()->lineHeight;
    const PaintCall* title = FindText(surface, "Plans.otl");
    ASSERT_NE(title, nullptr);  // the modified mark is gone
    EXPECT_EQ(title->code, static_cast<int>(TextFont::bold));
    EXPECT_EQ(title->x, 5);
    // The title stands on the second of the four header lines.
    EXPECT_EQ(title->y, lineHeight);
    EXPECT_NE(FindText(surface, FormatPrintDate()), nullptr);

    // Captions: "!" centred over the priority column, the due date right-aligned, the contact
    // left-aligned, none for the outline and the note columns.
    const PaintCall* bang = FindText(surface, "!");
    ASSERT_NE(bang, nullptr);
    // The priority column runs from 0 to 80, so its middle is 40; the tolerance leaves room for
    // the width of the mark, whose left edge is what gets recorded.
    EXPECT_NEAR(bang->x, 40, 10);
    const PaintCall* due = FindText(surface, GetColumnCaption(ColumnKind::dueDate, doc.GetOutline()));
    ASSERT_NE(due, nullptr);
    // The due date column runs from 380 to 460. A right-aligned caption starts somewhere inside
    // it, past the left edge where a left-aligned one would begin.
    EXPECT_LT(due->x, 380 + 80 - 10);
    EXPECT_GT(due->x, 380);
    const PaintCall* contact = FindText(surface, GetColumnCaption(ColumnKind::contact, doc.GetOutline()));
    ASSERT_NE(contact, nullptr);
    // The contact column starts at 460 and its caption is set in by 10.
    EXPECT_EQ(contact->x, 460 + 10);
    EXPECT_EQ(FindText(surface, GetColumnCaption(ColumnKind::outline, doc.GetOutline())), nullptr);
    EXPECT_EQ(FindText(surface, GetColumnCaption(ColumnKind::note, doc.GetOutline())), nullptr);

    // The footer: page number in the middle, the filter name at the left, one line above the bottom.
    const PaintCall* number = FindText(surface, "1");
    ASSERT_NE(number, nullptr);
    // Half of the frame's width of 800.
    EXPECT_EQ(number->x, 400);
    EXPECT_EQ(number->y, 1050 - lineHeight);
    const PaintCall* filterName = FindText(surface, "Filter: Open");
    ASSERT_NE(filterName, nullptr);
    EXPECT_EQ(filterName->x, 0);

    // The items start under the four header lines.
    const PaintCall* alpha = FindText(surface, "Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->y, 4 * lineHeight);
    // No background fills on paper.
    for (const PaintCall& call : surface.calls)
        EXPECT_FALSE(call.kind == "fill" && call.colour != MakeColour(255, 255, 255)) << call.rect.left;
}

TEST_F(GridPrintTest, FooterHasNoFilterNameWithoutFilterOrWhenSwitchedOff)
{
    Open({"Alpha"});
    EXPECT_EQ(FindText(PrintPage(1), "Filter: "), nullptr);
    // PrintPage left the first job open; it ends here before the filter and the settings for the
    // second one change.
    view->OnEndPrinting();
    CItemFilter filter;
    filter.name = "Open";
    filter.SetText("a");
    doc.SetActiveFilter(doc.AddFilter(filter), nullptr);
    // With a filter active again, the missing name can only come from the switch.
    GetAppSettings().SetPrintFilterName(false);
    GetAppSettings().SetPrintPageNumbers(false);
    const CRecordingSurface surface = PrintPage(1);
    EXPECT_EQ(FindText(surface, "Filter: Open"), nullptr);
    // The only item is "Alpha", so a text "1" could only be the page number.
    EXPECT_EQ(FindText(surface, "1"), nullptr);
}

// The item is complete and the document colours completed items, so its text is red unless a rule
// turns it black.
TEST_F(GridPrintTest, ColoursFollowBlackAndWhiteRules)
{
    Open({"Done"});
    doc.GetOutline().GetItem(0)->SetType(kItemTodo);
    doc.GetOutline().GetItem(0)->SetPercentComplete(100);
    DocState::Outline(doc).colorCompleted = true;
    DocState::Outline(doc).completedColor = MakeColour(200, 0, 0);
    view->RelayoutAll();
    struct Case {
        bool bwSetting;
        bool monochrome;
        bool force;
        std::uint32_t colour;
    };
    // The user's black-and-white setting wins over everything, even the force switch. Without it,
    // a monochrome printer gives black (0) unless colour is forced, and a colour printer keeps the
    // item's colour.
    for (const Case& c : {Case{false, false, false, MakeColour(200, 0, 0)}, Case{true, false, false, 0},
                          Case{false, true, false, 0}, Case{false, true, true, MakeColour(200, 0, 0)},
                          Case{true, true, true, 0}}) {
        // Both switches are set before OnBeginPrinting, and each case runs as a job of its own, so
        // no colour choice is carried over from the case before.
        GetAppSettings().SetBWPrinter(c.bwSetting);
        WriteProfileInt("Settings", "ForceColorPrinting", c.force ? 1 : 0);
        view->OnBeginPrinting(kLetter, c.monochrome);
        ASSERT_TRUE(view->OnPrepareDC(1));
        CRecordingSurface surface;
        view->OnPrint(surface, 1);
        const PaintCall* text = FindText(surface, "Done");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->colour, c.colour) << c.bwSetting << c.monochrome << c.force;
        view->OnEndPrinting();
    }
}

TEST_F(GridPrintTest, OnlyTheOutlineColumnWrapsAcrossTheFrame)
{
    std::string longText;
    // 300 characters without a line end, so a second line can only come from wrapping.
    for (int i = 0; i < 60; ++i)
        longText += "word ";
    Open({longText.c_str()});
    ShowColumns({ColumnKind::priority, ColumnKind::outline, ColumnKind::contact});
    GetAppSettings().SetOnlyPrintOutlineColumn(true);
    const CRecordingSurface surface = PrintPage(1);
    const COutlineLayout* layout = view->GetPrintLayout();
    ASSERT_NE(layout, nullptr);
    // The text gets the full frame of 800, not the 300 that ShowColumns gave the outline column.
    EXPECT_EQ(layout->width, 800);
    // No captions at all; the text starts near the frame's left edge and wraps at its width.
    EXPECT_EQ(FindText(surface, "!"), nullptr);
    EXPECT_EQ(FindText(surface, GetColumnCaption(ColumnKind::contact, doc.GetOutline())), nullptr);
    EXPECT_GE(layout->rows.Exact(0).lineCount, 2u);
    for (const LayoutLine& line : layout->rows.Exact(0).lines)
        EXPECT_LE(line.width, 800);
}

// The texts a column prints for an item (empty for the kinds that print none).
std::string ValueText(int kind, const COutline& outline, const COutlineItem& item)
{
    // Kinds not listed below, such as priority, give an empty text, which callers take to mean
    // that only the caption is checked.
    std::string text;
    switch (kind) {
    case ColumnKind::dueDate:
        FormatItemDate(item.GetDueDate(), text);
        break;
    case ColumnKind::percent:
        text = std::to_string(item.GetPercentComplete()) + "%";
        break;
    case ColumnKind::category:
        text = outline.GetCategoryName(item.GetCategory());
        break;
    case ColumnKind::contact:
        text = item.GetContact();
        break;
    case ColumnKind::keywords:
        text = item.GetKeywords();
        break;
    case ColumnKind::custom:
        // Written out to match SetCustom1(1250) in OpenTasks: the stored number is in hundredths,
        // so 1250 prints as 12.5. Change both together.
        text = "12.5";
        break;
    default:
        break;
    }
    return text;
}

// Adds tasks with a value for most columns, and columns of chosen widths, to test how rows wider
// than the paper are fitted.
class WidePrintTest : public GridPrintTest {
protected:
    void OpenTasks()
    {
        // The first text is long enough to wrap once its column is narrowed; the tests below count
        // on that.
        Open({"Plan the garden beds along the south fence before the first frost", "\tBuy seeds"});
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            COutlineItem& item = *doc.GetOutline().GetItem(i);
            item.SetType(kItemTask);
            item.SetContact("Robin");
            item.SetKeywords("garden");
            item.SetPercentComplete(40);
            item.SetPriority(2);
            item.SetDueDate(COleDateTime(2027, 3, 1, 0, 0, 0));
            item.SetCustom1(1250);
        }
    }
    // Like ShowColumns, but with a width for each column, so that a test can ask for more than the
    // 800 units of the frame.
    void SetColumns(const std::vector<std::pair<int, int>>& kindsAndWidths)
    {
        COutlineColumns columns;
        int i = 0;
        for (const auto& [kind, width] : kindsAndWidths)
            columns.SetColumn(i++, kind, width);
        doc.SetCurrentViewColumns(columns);
        view->BuildHeaderColumns();
        view->RelayoutAll();
    }
    // Every caption and every value of the first row is printed, starting inside the frame and in its own
    // column.
    void ExpectEveryColumnOnThePage(const CRecordingSurface& surface, const char* what)
    {
        // These are the job's fitted columns, not the ones set on the document, so the print job
        // must still be open here.
        const CGridColumns& columns = *view->GetPrintColumns();
        EXPECT_LE(columns.TotalWidth(), 800) << what;
        for (const CGridColumn& column : columns) {
            const CColumnDelegate& kind = GetColumnDelegate(column.kind);
            if (kind.paperCaption != PaperCaption::none) {
                const PaintCall* caption = FindText(surface, kind.PaperText(doc.GetOutline()));
                // A failed ASSERT leaves only this method; the calling test goes on with its own
                // checks.
                ASSERT_NE(caption, nullptr) << what << " " << column.kind;
                EXPECT_GE(caption->x, 0) << what << " " << column.kind;
                EXPECT_LT(caption->x, 800) << what << " " << column.kind;
                // Not cut at its column's left edge (where a centred or right-aligned caption too wide
                // for its column would start).
                EXPECT_GE(caption->x, caption->rect.left) << what << " " << column.kind;
            }
            const std::string value = ValueText(column.kind, doc.GetOutline(), *doc.GetItem(0));
            if (value.empty())
                continue;
            const PaintCall* text = FindText(surface, value);
            ASSERT_NE(text, nullptr) << what << " " << value;
            EXPECT_GE(text->x, column.left) << what << " " << value;
            EXPECT_LT(text->x, column.Right()) << what << " " << value;
        }
    }
};

TEST_F(WidePrintTest, ColumnsWiderThanThePaperNarrowTheOutlineColumnThenShrinkTheRow)
{
    using namespace ColumnKind;
    OpenTasks();
    SetColumns({{outline, 300}, {dueDate, 80}});
    // 300 + 80 fits easily into 800, so this job gives the line height of a row that is not
    // shrunk, to compare the later ones with.
    PrintPage(1);
    const int fullLineHeight = view->GetPrintLayout()->lineHeight;
    view->OnEndPrinting();

    // The outline column gives up what the others need; the row keeps its size.
    SetColumns({{priority, 32}, {outline, 600}, {category, 80}, {contact, 90}, {percent, 60}, {dueDate, 80}});
    CRecordingSurface surface = PrintPage(1);
    ExpectEveryColumnOnThePage(surface, "narrowed");
    // The outline column shrinks only as far as needed, so the row fills the frame exactly.
    EXPECT_EQ((*view->GetPrintColumns()).TotalWidth(), 800);
    // The set widths of the other columns would leave 800 - 342 = 458. The outline column ends up
    // below that, because a column grows on paper when its caption needs more.
    EXPECT_LT((*view->GetPrintColumns())[1].width, 800 - 32 - 80 - 90 - 60 - 80);  // "% Complete" needs more than 60
    EXPECT_EQ(view->GetPrintLayout()->lineHeight, fullLineHeight);
    EXPECT_GT(view->GetPrintLayout()->rows.Exact(0).lineCount, 1u);  // its text wraps instead
    view->OnEndPrinting();

    // The other columns leave the outline column less than its floor: it keeps the floor, and the other
    // columns and the fonts shrink.
    SetColumns({{outline, 400}, {category, 100}, {contact, 120}, {percent, 80}, {dueDate, 100}, {keywords, 120},
                {custom, 100}, {priority, 32}, {startDate, 100}, {daysUntilDue, 80}});
    // The other columns ask for 832 in all, more than the whole frame, so narrowing the outline
    // column alone cannot be enough.
    surface = PrintPage(1);
    ExpectEveryColumnOnThePage(surface, "scaled");
    EXPECT_LT(view->GetPrintLayout()->lineHeight, fullLineHeight);
    // The floor itself is not scaled down along with the other columns.
    EXPECT_EQ((*view->GetPrintColumns())[0].width, kOutlineFloorWidth);
    // Its text wraps inside it.
    EXPECT_LE(static_cast<int>(view->GetPrintLayout()->widest), (*view->GetPrintColumns())[0].Right());
    view->OnEndPrinting();

    // The window's own fitting does not narrow the paper's outline column: it starts from the user's width.
    SetColumns({{outline, 600}, {dueDate, 80}});
    // A window of 300 cannot show an outline column of 600. On paper there is room for it beside
    // the due date, so the width the user chose has to come back.
    view->resize(300, 300);
    surface = PrintPage(1);
    EXPECT_EQ((*view->GetPrintColumns())[0].width, 600);
}

// Paper captions are bold printer text: every column is as wide on paper as its caption needs, however
// narrow it is on screen.
TEST_F(WidePrintTest, EveryColumnHoldsItsCaptionOnPaper)
{
    using namespace ColumnKind;
    OpenTasks();
    // Made from the printer font without going through the view, so the printed line height and
    // caption widths are checked against an independent measure.
    const CQtTextMeasurer plain(MakePrinterQFont(TestFont()));
    const CQtTextMeasurer bold(MakeBoldFont(MakePrinterQFont(TestFont())));
    // Groups that fit the paper beside the outline column's floor, so that nothing is shrunk.
    for (const std::vector<int>& kinds : {std::vector<int>{startDate, dueDate, completedDate, percent},
                                          std::vector<int>{priority, category, itemNumber, created},
                                          std::vector<int>{daysUntilDue, contact, keywords, custom}}) {
        std::vector<std::pair<int, int>> columns{{outline, 300}};
        // A width of 1 holds no caption, so all the room found on paper must have been added for
        // printing.
        for (int kind : kinds)
            columns.emplace_back(kind, 1);
        SetColumns(columns);
        const CRecordingSurface surface = PrintPage(1);
        EXPECT_EQ(view->GetPrintLayout()->lineHeight, plain.LineHeight());  // not shrunk
        for (int kind : kinds) {
            const std::string caption = GetColumnDelegate(kind).PaperText(doc.GetOutline());
            const PaintCall* drawn = FindText(surface, caption);
            ASSERT_NE(drawn, nullptr) << caption;
            EXPECT_GE(drawn->x, drawn->rect.left) << caption;
            // Together with the check before it, this shows that the caption fits in its rectangle
            // on both sides, measured in bold as it is drawn.
            EXPECT_LE(drawn->x + bold.TextWidth(caption), drawn->rect.right) << caption;
        }
        view->OnEndPrinting();
    }
}

TEST_F(WidePrintTest, APdfOfAWideViewReadsEveryColumn)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is missing: scripts/deps.sh installs it (poppler-utils)";
    using namespace ColumnKind;
    OpenTasks();
    // The widths add up to 1152, so this view has to be fitted to the paper before the text can be
    // read back.
    SetColumns({{outline, 500}, {category, 100}, {contact, 120}, {percent, 80}, {dueDate, 100}, {keywords, 120},
                {custom, 100}, {priority, 32}});
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(view->PrintDocument(printer));
    QProcess process;
    // With -layout the tool keeps the text as it is arranged on the page, and the "-" sends it to
    // standard output, where the test reads it.
    process.start(pdftotext, {"-layout", path, "-"});
    // False when the tool could not be started as well as when it takes longer than 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    // Ligatures ("fi") read as their letters.
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (int kind : {category, contact, percent, dueDate, keywords, custom, priority}) {
        const std::string caption = GetColumnDelegate(kind).PaperText(doc.GetOutline());
        EXPECT_TRUE(text.contains(QString::fromStdString(caption))) << caption << "\n" << text.toStdString();
        const std::string value = ValueText(kind, doc.GetOutline(), *doc.GetItem(0));
        // Priority has no text in ValueText, so only its caption is looked for.
        if (!value.empty()) {
            EXPECT_TRUE(text.contains(QString::fromStdString(value))) << value << "\n" << text.toStdString();
        }
    }
}

TEST_F(GridPrintTest, ARangePastTheLastPageSaysSoAndPrintsNothing)
{
    Open({"Alpha", "Beta"});
    QTemporaryDir dir;
    const QString path = dir.filePath("range.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    // Two items fit on one page, so the whole range lies behind the end.
    printer.setFromTo(3, 4);
    CPromptScript prompt;
    // Put in place before PrintDocument, so that the message goes to the script, where it can be
    // checked, and does not wait for a user.
    CPromptScope scope(prompt);
    EXPECT_FALSE(view->PrintDocument(printer));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0], static_cast<unsigned>(ViewStringId::idPagesPastEnd));
    EXPECT_NE(prompt.texts[0].find("only 1 page"), std::string::npos) << prompt.texts[0];
    // The range has to be refused before painting begins, since beginning to paint on a PDF
    // printer creates the file.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(GridPrintTest, NotesAreLaidOutOnPaperOnlyAndTheScreenLayoutStays)
{
    Open({"Alpha", "Beta"});
    doc.GetOutline().GetItem(0)->SetNote("first line\r\nsecond line");
    view->RelayoutAll();
    // Taken before notes are switched on for paper. It is compared once while the job is open and
    // once after it ends, as the print layout must not replace the screen's at either time.
    const std::uint32_t screenLines = view->GetLayout().lineCount;
    GetAppSettings().SetPrintNotes(true);
    const CRecordingSurface surface = PrintPage(1);
    const PaintCall* note = FindText(surface, "second line");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->code, static_cast<int>(TextFont::notes));
    EXPECT_EQ(view->GetLayout().lineCount, screenLines);
    view->OnEndPrinting();
    EXPECT_FALSE(view->IsPrinting());
    EXPECT_EQ(view->GetLayout().lineCount, screenLines);
}

TEST_F(GridPrintTest, MarginsWithoutRoomRefuseToPrint)
{
    Open({"Alpha"});
    // Top and bottom margins that leave less than the header and footer.
    GetAppSettings().SetPrintMargins({100, 540, 100, 540});
    view->OnBeginPrinting(kLetter, false);
    EXPECT_FALSE(view->OnPrepareDC(1));
    CRecordingSurface surface;
    // OnPrint may still be called after a refused OnPrepareDC and must then draw nothing.
    view->OnPrint(surface, 1);
    EXPECT_TRUE(surface.calls.empty());
    view->OnEndPrinting();
    // Side margins narrower than a character.
    GetAppSettings().SetPrintMargins({425, 100, 424, 100});
    view->OnBeginPrinting(kLetter, false);
    EXPECT_FALSE(view->OnPrepareDC(1));
}

// Counts the page objects by searching the raw bytes, which works only while they stand
// uncompressed in the file. It is meant for the PDFs that Qt writes in these tests.
int CountPdfPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string pdf = bytes.str();
    int pages = 0;
    // The search text has 11 characters, so at + 11 is the one that follows it. An "s" there means
    // "/Type /Pages", the node that groups the pages, which is not a page itself.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (at + 11 < pdf.size() && pdf[at + 11] != 's')
            ++pages;
    return pages;
}

TEST_F(GridPrintTest, PrintsEveryPageToAPdfFile)
{
    Open({});
    for (int i = 0; i < 300; ++i)
        AddItem(DocState::Outline(doc), "Item number " + std::to_string(i), i % 4 == 0 ? 0 : 1);
    view->RelayoutAll();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("grid.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(view->PrintDocument(printer));
    EXPECT_FALSE(view->IsPrinting());

    // PrintDocument has closed its own job, so a second one is opened for the same printer page
    // just to ask for the page count. The file must hold as many pages as this layout gives.
    view->OnBeginPrinting(GetPrinterPage(printer), false);
    ASSERT_TRUE(view->OnPrepareDC(1));
    const int pages = view->GetPrintPageCount();
    view->OnEndPrinting();
    // Makes sure that the 300 items really need a page break, or the comparison below would prove
    // little.
    EXPECT_GT(pages, 1);
    EXPECT_EQ(CountPdfPages(dir.filePath("grid.pdf").toStdString()), pages);
}

// ---- notes ----

std::vector<std::string> Wrap(const std::string& note, int width)
{
    // Each character is 10 wide, so a width of 50 is five characters.
    CFixedWidthMeasurer measurer(10, 10);
    std::vector<std::string> out;
    // A wrapped line is a start and a length in bytes of the note; line-end characters lie outside
    // of it, blanks at a cut stay inside.
    for (const CNoteLine& line : WrapNoteForPrint(note, measurer, width))
        out.push_back(note.substr(line.start, line.length));
    return out;
}

TEST(NoteWrapTest, WrapsAtBlanksLineEndsAndCharacters)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* note;
        int width;
        Lines lines;
    };
    // With no blank to cut at, a character that would end exactly at the width goes to the next
    // line: "abcdefgh" at 50 gives four and four, though five would measure 50. A line end at the
    // very end of the note adds no empty line. The last case has three characters of two bytes:
    // two measure 20 and fit into 25, and the cut must not split a character.
    const Case cases[] = {
        {"", 50, {}},
        {"abc", 50, {"abc"}},
        {"abc def", 50, {"abc ", "def"}},           // cut after the last blank
        {"abcd efg", 50, {"abcd ", "efg"}},         // a blank at the limit stays on its line
        {"abcdefgh", 50, {"abcd", "efgh"}},         // no blank: one character before the width
        {"a\r\nb\rc\nd", 50, {"a", "b", "c", "d"}},  // every line-end convention, consumed
        {"a\n\nb\n", 50, {"a", "", "b"}},
        {"abc", 5, {"a", "b", "c"}},                // a frame narrower than a character still moves on
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 25, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.note, c.width), c.lines) << c.note << " @" << c.width;
}

class NotePrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ResetPrintSettings();
    }
    void TearDown() override { ResetPrintSettings(); }
    // Lines are 10 high and characters 10 wide, so the page heights below can be counted in lines.
    CFixedWidthMeasurer measurer{10, 10};
};

TEST_F(NotePrintTest, LinesPerPageFillOnePageAndOneMoreMakesTwo)
{
    // 130 units high: header 2 lines, page number 1 line, 10 lines of body.
    const CPrinterPage page{200, 130, {0, 0, 200, 130}};
    // Joined without a line end after the last number, so the note has exactly ten lines.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += (i > 0 ? "\n" : "") + std::to_string(i);
    CNotePrinter exact("Item", ten, &measurer);
    exact.OnBeginPrinting(page);
    ASSERT_TRUE(exact.OnPrepareDC());
    EXPECT_EQ(exact.GetLinesPerPage(), 10);
    EXPECT_EQ(exact.GetPageCount(), 1);

    // The eleventh line is one more than the body holds and has to open a second page.
    CNotePrinter more("Item", ten + "\nlast", &measurer);
    more.OnBeginPrinting(page);
    ASSERT_TRUE(more.OnPrepareDC());
    EXPECT_EQ(more.GetPageCount(), 2);
    CRecordingSurface surface;
    more.OnPrint(surface, 2);
    // The header takes 0 to 20, so the body starts at 20. The one line left over stands there, and
    // nothing follows it at 30.
    EXPECT_EQ(surface.TextAt(20), "last");
    EXPECT_EQ(surface.TextAt(30), "");
    // The header's item text is clipped to the left half.
    bool clipped = false;
    for (const PaintCall& call : surface.calls)
        if (call.kind == "text" && call.text == "Item")
            clipped = call.rect == CGridRect{0, 10, 100, 20};
    EXPECT_TRUE(clipped);
    // The last line of the page starts at 130 - 10 = 120.
    EXPECT_NE(surface.TextAt(120), "");  // the page number
}

TEST_F(NotePrintTest, NoRoomForALineRefusesAndEmptyNotesDoNotPrint)
{
    CNotePrinter job("Item", "text", &measurer);
    // Header and page number take 30 of the 39 units; the 9 left are one short of a line.
    job.OnBeginPrinting({200, 39, {0, 0, 200, 39}});
    EXPECT_FALSE(job.OnPrepareDC());
    CRecordingSurface surface;
    job.OnPrint(surface, 1);
    EXPECT_TRUE(surface.calls.empty());
    EXPECT_FALSE(CanPrintNote(""));
    // An empty note is turned down before any printing starts, so the call returns false without
    // waiting for a user.
    EXPECT_FALSE(PrintNote(nullptr, "Item", "", 57607));

    // On a pane's command target the commands follow the note.
    CCommandTarget pane;
    std::string note;
    // The function is asked for the item and the note when a command is updated. It captures note
    // by reference, so the assignment further down is enough to change the commands' state.
    RegisterNotePrintCommands(pane, nullptr, [&](std::string& itemText, std::string& text) {
        itemText = "Item";
        text = note;
    });
    for (unsigned id : {57607u, 57608u, 57609u}) {
        CCmdUI empty(id);
        // True means that the pane handles the command, even though it is disabled: having nothing
        // to print differs from not knowing the command.
        ASSERT_TRUE(pane.UpdateCommand(empty));
        EXPECT_FALSE(empty.IsEnabled()) << id;
    }
    note = "text";
    CCmdUI filled(57609);
    pane.UpdateCommand(filled);
    EXPECT_TRUE(filled.IsEnabled());
}

TEST_F(NotePrintTest, PrintsANoteToAPdfFile)
{
    // NotePrintTest does not set fonts, and this job is given no measurer, so the printer font has
    // to be known here.
    GetAppFonts().SetPrinterFonts(TestFont(), TestFont());
    std::string note;
    for (int i = 0; i < 200; ++i)
        note += "Line " + std::to_string(i) + " of a long note that wraps\r\n";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("note.pdf"));
    CNotePrinter job("Item", note);
    ASSERT_TRUE(job.Print(printer));
    // The page count can still be read after Print has finished, and it must match what went into
    // the file.
    EXPECT_GT(job.GetPageCount(), 1);
    EXPECT_EQ(CountPdfPages(dir.filePath("note.pdf").toStdString()), job.GetPageCount());
}

}  // namespace
