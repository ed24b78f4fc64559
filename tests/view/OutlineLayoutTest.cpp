// The line layout with a fixed-width measurer: every character 10 pixels wide, lines 16 pixels high.

#include "ItemFilter.h"
#include "OutlineLayout.h"
#include "TextMeasurer.h"
#include "TextOffsets.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

class OutlineLayoutTest : public ::testing::Test {
protected:
    OutlineLayoutTest()
    {
        // No gutter and no status box: the text of a top-level item starts after the 25-pixel marker.
        outline.showSelectionGutter = false;
        outline.showCompletionStatus = false;
        context.measurer = &measurer;
        context.metrics = {kLineHeight, kCharWidth, false};
    }

    // width 150 gives a top-level item a wrap extent of 120 pixels: 12 characters.
    void Build(int width = 150) { layout.RebuildLayout(outline, context, width); }

    std::vector<LayoutLine> LinesOf(int item) const
    {
        const LayoutRow* row = layout.RowOfItem(item);
        return row != nullptr ? row->lines : std::vector<LayoutLine>{};
    }
    std::vector<int> RowItems() const
    {
        std::vector<int> items;
        for (const LayoutRow& row : layout.rows)
            items.push_back(static_cast<int>(row.item));
        return items;
    }
    std::string Number(int item) const
    {
        std::string text;
        layout.ItemNumberText(item, outline, text);
        return text;
    }
    int AddFilter(CItemFilter filter)
    {
        filter.name = "f";
        const int index = outline.filters.AddFilter(filter);
        outline.SetActiveFilter(index);
        return index;
    }
    static void ExpectSameLayout(const COutlineLayout& a, const COutlineLayout& b)
    {
        ASSERT_EQ(a.rows.size(), b.rows.size());
        EXPECT_EQ(a.lineCount, b.lineCount);
        EXPECT_EQ(a.Height(), b.Height());
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(a.rows.Exact(r).item, b.rows.Exact(r).item);
            EXPECT_EQ(a.rows.Exact(r).numberAtLevel, b.rows.Exact(r).numberAtLevel);
            EXPECT_EQ(a.RowFirstLine(r), b.RowFirstLine(r));
            EXPECT_EQ(a.RowTop(r), b.RowTop(r));
            EXPECT_EQ(a.rows.Exact(r).numberChars, b.rows.Exact(r).numberChars);
            EXPECT_EQ(a.rows.Exact(r).lines, b.rows.Exact(r).lines);
        }
        ASSERT_EQ(a.itemMap.size(), b.itemMap.size());
        for (std::size_t i = 0; i < a.itemMap.size(); ++i)
            EXPECT_EQ(a.itemMap[i] >= 0 ? a.itemMap[i] : -1, b.itemMap[i] >= 0 ? b.itemMap[i] : -1) << "item " << i;
    }

    COutline outline;
    CFixedWidthMeasurer measurer{kCharWidth, kLineHeight};
    CLayoutContext context;
    COutlineLayout layout;
};

struct WrapCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, int>> lines;  // start, length
};

TEST_F(OutlineLayoutTest, WrapsTextIntoLines)
{
    const WrapCase cases[] = {
        {"empty text: one empty line", "", {{0, 0}}},
        {"a line break at the end adds an empty line", "a\r\n", {{0, 1}, {3, 0}}},
        {"a line break in the middle", "ab\r\ncd", {{0, 2}, {4, 2}}},
        {"empty lines between breaks", "a\r\n\r\nb", {{0, 1}, {3, 0}, {5, 1}}},
        {"a long word breaks hard after what fits", "abcdefghijklmnop", {{0, 12}, {12, 4}}},
        {"a break at a blank swallows it", "hello wonderful world", {{0, 5}, {6, 9}, {16, 5}}},
        {"only one blank is swallowed", "abcdefghijk  lmn", {{0, 11}, {12, 4}}},
        {"a break at '-' keeps it on the line", "abcdef-ghijklmno", {{0, 7}, {7, 9}}},
        {"the first character is never a break", " bcdefghijklmn", {{0, 12}, {12, 2}}},
        {"multi-byte characters are never split", std::string(26, '\0'), {{0, 24}, {24, 2}}},
    };
    for (WrapCase c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.size() == 26 && c.text[0] == '\0')
            for (std::size_t i = 0; i < 26; i += 2)
                c.text[i] = '\xC3', c.text[i + 1] = '\xA9';  // thirteen "é"
        outline.RemoveAllItems();
        AddItem(outline, c.text, 0);
        Build();
        std::vector<std::pair<int, int>> got;
        for (const LayoutLine& line : LinesOf(0))
            got.emplace_back(line.start, line.length);
        EXPECT_EQ(got, c.lines);
        // Widths follow the shown characters; tops follow each other.
        const auto lines = LinesOf(0);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].y, static_cast<int>(k) * kLineHeight);
            EXPECT_EQ(lines[k].width, static_cast<int>(CharCount(std::string_view(c.text).substr(lines[k].start, lines[k].length))) * kCharWidth);
        }
    }
}

// Characters of different widths (6 to 10 pixels, by their first byte), so that a line's width depends on
// where it starts; U+200B has no width.
class CVaryingWidthMeasurer : public ITextMeasurer {
public:
    int LineHeight() const override { return kLineHeight; }
    int AverageCharWidth() const override { return 8; }
    void MeasureExtents(std::string_view text, std::vector<int>& extents) const override
    {
        extents.resize(text.size());
        int x = 0;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t next = NextCharOffset(text, i);
            x += text.substr(i, next - i) == "\xE2\x80\x8B" ? 0 : Width(text[i]);
            for (; i < next; ++i)
                extents[i] = x;
        }
    }
    int TextWidth(std::string_view text) const override
    {
        std::vector<int> extents;
        MeasureExtents(text, extents);
        return extents.empty() ? 0 : extents.back();
    }

private:
    static int Width(char first) { return 6 + static_cast<unsigned char>(first) % 5; }
};

// Measures in pieces of a few bytes for its lifetime, so that lines cross the pieces' ends often.
class CSmallMeasurePieces {
public:
    explicit CSmallMeasurePieces(std::size_t bytes) : saved(COutlineLayout::MeasureChunk()) { COutlineLayout::SetMeasureChunk(bytes); }
    ~CSmallMeasurePieces() { COutlineLayout::SetMeasureChunk(saved); }
    CSmallMeasurePieces(const CSmallMeasurePieces&) = delete;
    CSmallMeasurePieces& operator=(const CSmallMeasurePieces&) = delete;

private:
    std::size_t saved;
};

// The wrap as it reads when written plainly: every line measures the rest of its segment again.
std::vector<LayoutLine> PlainWrap(const ITextMeasurer& measurer, int extent, std::string_view text)
{
    std::vector<LayoutLine> lines;
    std::vector<int> extents;
    const auto isBreak = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '-'; };
    std::size_t pos = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', pos);
        const std::size_t segEnd = cr == std::string_view::npos ? text.size() : cr;
        const std::string_view segment = text.substr(pos, segEnd - pos);
        std::size_t shown = 0;
        std::size_t consumed = 0;
        if (!segment.empty()) {
            measurer.MeasureExtents(segment, extents);
            std::size_t fit = 0;
            while (fit < segment.size() && extents[fit] <= extent)
                ++fit;
            if (fit == segment.size()) {
                shown = consumed = fit;
            } else {
                std::size_t c = fit > 0 ? PrevCharOffset(segment, fit) : 0;
                while (c > 0 && !isBreak(segment[c]))
                    c = PrevCharOffset(segment, c);
                if (c > 0 && segment[c] == '-')
                    shown = consumed = c + 1;
                else if (c > 0)
                    shown = c, consumed = c + 1;
                else
                    shown = consumed = std::max(fit, NextCharOffset(segment, 0));
            }
        }
        const int y = static_cast<int>(lines.size()) * kLineHeight;
        lines.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(shown), shown > 0 ? extents[shown - 1] : 0, 0, y});
        pos += consumed;
        if (segEnd < text.size() && consumed == segment.size()) {
            pos += pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
            if (pos >= text.size()) {
                lines.push_back({static_cast<std::uint32_t>(text.size()), 0, 0, 0, y + kLineHeight});
                return lines;
            }
        }
        if (pos >= text.size())
            return lines;
    }
}

TEST_F(OutlineLayoutTest, LongTextsWrapAsWhenEveryLineIsMeasuredAgain)
{
    const unsigned seed = LayoutSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LAYOUT_SEED replays it)");
    std::mt19937 random(seed);
    const CVaryingWidthMeasurer varying;
    context.measurer = &varying;
    // Measured in pieces that lines run across, or in pieces as long as the texts.
    const CSmallMeasurePieces measuring(random() % 2 == 0 ? 1 + random() % 40 : 4096);
    const char* const pieces[] = {"a", "b", "wx", " ", "  ", "-", "\t", "\xC3\xA9", "\xE4\xB8\xAD", "\r\n", "\r"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t length = random() % 3 == 0 ? random() % 3000 : random() % 60;
        while (text.size() < length) {
            // Mostly letters: words of a few characters between the breaks.
            const std::size_t piece = random() % 4 != 0 ? random() % 3 : random() % std::size(pieces);
            text += pieces[piece];
        }
        const int width = 60 + static_cast<int>(random() % 300);
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width));
        outline.RemoveAllItems();
        AddItem(outline, text, 0);
        layout.ForgetWraps();
        Build(width);
        ASSERT_EQ(LinesOf(0), PlainWrap(varying, std::max(width - 25 - 5, 1), text));
    }
}

TEST_F(OutlineLayoutTest, EditedTextsWrapAsWhenWrappedWhole)
{
    const unsigned seed = LayoutSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LAYOUT_SEED replays it)");
    std::mt19937 random(seed);
    const CVaryingWidthMeasurer varying;
    context.measurer = &varying;
    const CSmallMeasurePieces pieces(1 + random() % 40);
    const char* const bits[] = {"a", "b", "wx", " ", "  ", "-", "\t", "\xC3\xA9", "\xE4\xB8\xAD", "\r\n", "\r", "\n",
                                "http://", "www.", ".", "x.org ", "\xE2\x80\x8B", "\xC2\xA0"};
    const auto randomText = [&](std::size_t length) {
        std::string text;
        while (text.size() < length) {
            const std::size_t bit = random() % 4 != 0 ? random() % 3 : random() % std::size(bits);
            text += bits[bit];
        }
        return text;
    };
    // A character boundary of the text, at random.
    const auto randomBoundary = [&](const std::string& text) {
        return SnapToCharBoundary(text, text.empty() ? 0 : random() % (text.size() + 1));
    };
    for (int round = 0; round < 60; ++round) {
        const std::string original = randomText(random() % 3 == 0 ? random() % 3000 : random() % 80);
        // Some rows have no room: every line holds one character (and the characters of no width after it).
        const int width = random() % 4 == 0 ? 20 + static_cast<int>(random() % 20) : 60 + static_cast<int>(random() % 300);
        const int extent = std::max(width - 25 - 5, 1);
        outline.RemoveAllItems();
        AddItem(outline, original, 0);
        AddItem(outline, "b", 0);  // one line at any width
        layout.ForgetWraps();
        Build(width);
        COutlineItem& item = *outline.GetItem(0);
        for (int edit = 0; edit < 25; ++edit) {
            const std::string& text = item.GetText();
            const std::size_t offset = randomBoundary(text);
            std::size_t end = offset;
            if (random() % 2 == 0)
                end = SnapToCharBoundary(text, std::min(text.size(), offset + random() % (random() % 5 == 0 ? 200 : 4)));
            const std::string removed = text.substr(offset, end - offset);
            const std::string inserted = random() % 3 == 0 ? std::string() : randomText(random() % (random() % 5 == 0 ? 150 : 4));
            SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) + ", edit " +
                         std::to_string(edit) + " at " + std::to_string(offset) + ": " + std::to_string(removed.size()) +
                         " bytes out, " + std::to_string(inserted.size()) + " in");
            item.ReplaceText(offset, removed.size(), inserted);
            const CTextSplice splice{offset, removed, inserted.size()};
            layout.RelayoutItem(outline, context, 0, width, &splice);
            const std::vector<LayoutLine> whole = PlainWrap(varying, extent, item.GetText());
            ASSERT_EQ(LinesOf(0), whole);
            CHyperLinkLocations links;
            links.ScanLinks(item.GetText());
            ASSERT_EQ(layout.RowOfItem(0)->links, links);
            // The rows below moved with it.
            ASSERT_EQ(layout.lineCount, whole.size() + 1);
            ASSERT_EQ(layout.RowTop(1), static_cast<int>(whole.size()) * kLineHeight);
            ASSERT_EQ(layout.Height(), static_cast<int>(whole.size() + 1) * kLineHeight);
        }
        // A rebuild never takes the followed lines for those of another text, even one with the hash the
        // row had before the edits.
        item.SetText(original);
        Build(width);
        ASSERT_EQ(LinesOf(0), PlainWrap(varying, extent, original));
    }
}

// Counts the bytes it is asked to measure.
class CCountingMeasurer : public CFixedWidthMeasurer {
public:
    CCountingMeasurer() : CFixedWidthMeasurer(kCharWidth, kLineHeight) {}
    void MeasureExtents(std::string_view text, std::vector<int>& extents) const override
    {
        measured += text.size();
        CFixedWidthMeasurer::MeasureExtents(text, extents);
    }
    int TextWidth(std::string_view text) const override
    {
        measured += text.size();
        return CFixedWidthMeasurer::TextWidth(text);
    }
    mutable std::size_t measured = 0;
};

TEST_F(OutlineLayoutTest, AnEditOfALongTextMeasuresOnlyTheLinesAroundIt)
{
    const CCountingMeasurer counting;
    context.measurer = &counting;
    const CSmallMeasurePieces pieces(64);
    std::string text;
    for (int i = 0; text.size() < 40000; ++i)
        text += "w" + std::to_string(i) + (i % 50 == 49 ? "\r\n" : " ");
    struct EditCase {
        const char* name;
        int width;  // 150: twelve characters a line; 40: one
        std::size_t removed;
        const char* inserted;
    };
    const EditCase cases[] = {
        {"typing", 150, 0, "x"},
        {"a word deleted", 150, 6, ""},
        {"a line break typed", 150, 0, "\r\n"},
        {"no room: typing", 40, 0, "xy"},
        {"no room: a deletion", 40, 3, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        outline.RemoveAllItems();
        AddItem(outline, text, 0);
        AddItem(outline, "b", 0);
        layout.ForgetWraps();
        Build(c.width);
        const std::size_t offset = text.size() / 2;
        COutlineItem& item = *outline.GetItem(0);
        const std::string removed = item.GetText().substr(offset, c.removed);
        item.ReplaceText(offset, c.removed, c.inserted);
        const CTextSplice splice{offset, removed, std::strlen(c.inserted)};
        counting.measured = 0;
        layout.RelayoutItem(outline, context, 0, c.width, &splice);
        EXPECT_LT(counting.measured, 1000u);
        // The lines are still those of a whole wrap.
        const std::vector<LayoutLine> lines = LinesOf(0);
        layout.ForgetWraps();
        Build(c.width);
        EXPECT_EQ(lines, LinesOf(0));
    }
}

TEST_F(OutlineLayoutTest, WrapExtentFollowsTheColumn)
{
    AddItem(outline, std::string(40, 'x'), 0);
    AddItem(outline, std::string(40, 'x'), 2);  // 80 pixels of indent
    Build(325);  // text from 25 to 320: extent 295, 29 characters
    EXPECT_EQ(LinesOf(0).front().length, 29u);
    EXPECT_EQ(LinesOf(0).front().width, 290);
    EXPECT_EQ(LinesOf(1).front().length, 21u);
    EXPECT_EQ(layout.widest, 25u + 290u);
}

TEST_F(OutlineLayoutTest, DeepRowsInANarrowColumnStayInsideIt)
{
    // Levels 0, 2 and 4 start their text at 25, 105 and 185; the column ends at 230.
    AddItem(outline, std::string(40, 'x'), 0);
    AddItem(outline, std::string(40, 'x'), 2);
    AddItem(outline, std::string(40, 'x'), 4);
    AddItem(outline, "ab cd", 10);  // 425: no room at all
    Build(230);
    const int lefts[] = {25, 105, 185};
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        for (const LayoutLine& line : LinesOf(item))
            EXPECT_LE(lefts[item] + line.width, 230 - 5);
    }
    EXPECT_EQ(LinesOf(2).front().length, 4u);
    EXPECT_EQ(LinesOf(3).size(), 5u);  // a character a line
    // The guess of a row not wrapped yet counts its lines for the same room.
    layout.lazy = true;
    layout.ForgetWraps();
    Build(230);
    EXPECT_EQ(layout.rows.Guessed(2).lineCount, 11u);
}

TEST_F(OutlineLayoutTest, RowsTallerThanAnIntCountsStackAndAreFound)
{
    // Lines 2^20 pixels high, and a deep item with no room at all in the column: one character a line.
    // 3,000 characters stand more than 2^31 pixels high, as a text of 150 MB would with ordinary lines.
    constexpr std::int64_t kTall = 1 << 20;
    const CFixedWidthMeasurer tall(kCharWidth, static_cast<int>(kTall));
    context.measurer = &tall;
    context.metrics = {static_cast<int>(kTall), kCharWidth, false};
    AddItem(outline, "a", 0);
    AddItem(outline, std::string(3000, 'x'), 10);
    AddItem(outline, "b", 0);
    AddItem(outline, "c", 0);
    Build(60);
    ASSERT_EQ(layout.rows.Exact(1).lineCount, 3000u);
    EXPECT_EQ(layout.rows.Exact(1).height, 3000 * kTall);
    EXPECT_EQ(layout.Height(), 3003 * kTall);
    EXPECT_EQ(layout.RowTop(3), 3002 * kTall);
    EXPECT_EQ(layout.LineTop(3002), 3002 * kTall);
    EXPECT_EQ(layout.OffsetTop(1, 2999), 3000 * kTall);
    EXPECT_EQ(layout.LineAtY(3002 * kTall, true), 3002);
    EXPECT_EQ(layout.LineAtY(3002 * kTall - 1, true), 3001);
    EXPECT_EQ(layout.LineAtY(2500 * kTall + 7, true), 2500);
    EXPECT_EQ(layout.LineAtY(2500 * kTall + 7, false), 2501);
    EXPECT_EQ(layout.ItemAtLine(layout.LineAtY(layout.Height() - 1, true)), 3);

    // The rows below move by the whole difference when the text changes, taller or shorter.
    outline.GetItem(1)->ReplaceText(0, 0, std::string(1000, 'y'));
    const CTextSplice grown{0, {}, 1000};
    EXPECT_TRUE(layout.RelayoutItem(outline, context, 1, 60, &grown));
    EXPECT_EQ(layout.RowTop(3), 4002 * kTall);
    const std::string removed = outline.GetItem(1)->GetText().substr(0, 3500);
    outline.GetItem(1)->ReplaceText(0, 3500, {});
    const CTextSplice shrunk{0, removed, 0};
    EXPECT_TRUE(layout.RelayoutItem(outline, context, 1, 60, &shrunk));
    EXPECT_EQ(layout.Height(), 503 * kTall);
    outline.GetItem(1)->SetText(std::string(4000, 'z'));
    EXPECT_TRUE(layout.RelayoutItem(outline, context, 1, 60));
    EXPECT_EQ(layout.RowTop(2), 4001 * kTall);
    EXPECT_EQ(layout.LineAtY(layout.RowTop(3), true), 4002);
}

TEST_F(OutlineLayoutTest, LinesStackAndAreFoundByY)
{
    FillOutline(outline, {"abcdefghijklmnopq", "b", "c\r\nd"});  // 2, 1 and 2 lines
    Build();
    ASSERT_EQ(layout.lineCount, 5u);
    EXPECT_EQ(RowItems(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layout.RowFirstLine(1), 2u);
    EXPECT_EQ(layout.RowTop(2), 3 * kLineHeight);
    EXPECT_EQ(layout.Height(), 5 * kLineHeight);

    struct YCase {
        int y;
        int floor;
        int ceil;
    };
    const YCase cases[] = {
        {-1, -1, 0}, {0, 0, 0}, {1, 0, 1}, {16, 1, 1}, {31, 1, 2}, {48, 3, 3},
        {70, 4, 5},  // inside the last line: floor gives that line
        {500, 4, 5},
    };
    for (const YCase& c : cases) {
        EXPECT_EQ(layout.LineAtY(c.y, true), c.floor) << "y " << c.y;
        EXPECT_EQ(layout.LineAtY(c.y, false), c.ceil) << "y " << c.y;
    }
    EXPECT_EQ(layout.RowAtLine(1), 0);
    EXPECT_EQ(layout.ItemAtLine(4), 2);
    EXPECT_EQ(layout.ItemAtLine(5), -1);
    EXPECT_EQ(layout.LineTop(4), 4 * kLineHeight);
    EXPECT_EQ(layout.LineTop(5), 5 * kLineHeight);  // past the end: the bottom
}

TEST_F(OutlineLayoutTest, OffsetsBelongToTheirLines)
{
    FillOutline(outline, {"hello wonderful world", "abcdefghijklmnop", "a\r\n"});
    Build();
    const LayoutRow& words = *layout.RowOfItem(0);   // "hello" | "wonderful" | "world"
    const LayoutRow& hard = *layout.RowOfItem(1);    // 12 | 4
    const LayoutRow& breakAtEnd = *layout.RowOfItem(2);
    struct OffsetCase {
        const LayoutRow* row;
        std::uint32_t offset;
        int line;
    };
    const OffsetCase cases[] = {
        {&words, 0, 0}, {&words, 5, 0},  // the swallowed blank stays with the line before
        {&words, 6, 1}, {&words, 15, 1}, {&words, 16, 2}, {&words, 21, 2}, {&words, 99, 2},
        {&hard, 11, 0}, {&hard, 12, 1},  // a hard break: the end belongs to the next line
        {&breakAtEnd, 1, 0}, {&breakAtEnd, 3, 1},
    };
    for (const OffsetCase& c : cases)
        EXPECT_EQ(COutlineLayout::LineInRow(*c.row, c.offset), c.line) << "offset " << c.offset;
    EXPECT_EQ(layout.LineOfOffset(1, 12), 4);
    EXPECT_EQ(layout.OffsetTop(1, 12), 4 * kLineHeight);
}

TEST_F(OutlineLayoutTest, CaretMovesAcrossLinesAndItems)
{
    FillOutline(outline, {"hello wonderful world", "ab", "abcdefghijklmnop"});
    Build();
    struct MoveCase {
        bool down;
        int item;
        std::uint32_t offset;
        bool moved;
        int toItem;
        std::uint32_t toOffset;
    };
    const MoveCase cases[] = {
        {true, 0, 3, true, 0, 9},     // column 3 of "wonderful"
        {true, 0, 14, true, 0, 21},   // column 8 is beyond "world": its end
        {true, 0, 18, true, 1, 2},    // to the next item, clamped to its first line
        {true, 2, 14, false, 2, 14},  // the last line of the last row
        {false, 1, 1, true, 0, 17},   // up into the last line of the row above
        {false, 0, 2, false, 0, 2},   // the first line
        {false, 2, 13, true, 2, 1},
    };
    for (const MoveCase& c : cases) {
        int item = c.item;
        std::uint32_t offset = c.offset;
        const bool moved = c.down ? layout.LineDown(item, offset) : layout.LineUp(item, offset);
        EXPECT_EQ(moved, c.moved) << c.item << ":" << c.offset;
        EXPECT_EQ(item, c.toItem) << c.item << ":" << c.offset;
        EXPECT_EQ(offset, c.toOffset) << c.item << ":" << c.offset;
    }
    std::uint32_t offset = 8;
    layout.LineStart(0, offset);
    EXPECT_EQ(offset, 6u);
    layout.LineEnd(0, offset);
    EXPECT_EQ(offset, 15u);
}

TEST_F(OutlineLayoutTest, NumbersCountShownItemsOnly)
{
    FillOutline(outline, {"a", "\ta1", "\ta2", "\ta3", "b", "\tb1", "c"});
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    outline.fullNumberTo = 1;
    Build();
    EXPECT_EQ(Number(0), "1.");
    EXPECT_EQ(Number(3), "1.3");
    EXPECT_EQ(Number(6), "3.");

    // Collapsing hides children, not the following siblings.
    outline.SetCollapsed(*outline.GetItem(0), true);
    Build();
    EXPECT_EQ(RowItems(), (std::vector<int>{0, 4, 5, 6}));
    EXPECT_EQ(Number(4), "2.");
    EXPECT_EQ(Number(5), "2.1");

    // A filter that hides an item renumbers its following siblings.
    outline.SetCollapsed(*outline.GetItem(0), false);
    CItemFilter filter;
    filter.SetText("a");
    filter.SetFilterHidesBranch(false);
    AddFilter(filter);
    Build();
    EXPECT_EQ(RowItems(), (std::vector<int>{0, 1, 2, 3}));
    outline.GetItem(2)->SetText("x");
    Build();
    EXPECT_EQ(RowItems(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Number(3), "1.2");
}

TEST_F(OutlineLayoutTest, FlatListFollowsTheSortKeyThenTextThenId)
{
    FillOutline(outline, {"b", "\ta", "c", "\t\ta", "d"});
    const int priorities[] = {2, 1, 1, 1, 3};
    for (int i = 0; i < 5; ++i)
        outline.GetItem(i)->SetPriority(priorities[i]);
    CItemFilter filter;  // no condition: every item matches
    filter.flat = true;
    filter.sortKey = kSortPriority;
    AddFilter(filter);
    outline.SetCollapsed(*outline.GetItem(2), true);  // collapsing does not hide items of a flat list
    Build();
    EXPECT_EQ(RowItems(), (std::vector<int>{1, 3, 2, 0, 4}));
    for (std::size_t r = 0; r < layout.rows.size(); ++r)
        EXPECT_EQ(layout.itemMap[layout.rows.Exact(r).item], static_cast<int>(r));
    EXPECT_EQ(layout.RowTop(3), 3 * kLineHeight);
    // A flat list indents every item by 2 pixels and has no markers: the text starts at 2.
    EXPECT_EQ(layout.widest, 2u + 10u);
}

TEST_F(OutlineLayoutTest, RelayoutOfOneItemMovesTheRowsBelow)
{
    FillOutline(outline, {"a", "b", "c"});
    Build();
    outline.GetItem(1)->SetText("abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(layout.RelayoutItem(outline, context, 1, 150));
    EXPECT_EQ(layout.lineCount, 5u);
    EXPECT_EQ(layout.RowFirstLine(2), 4u);
    EXPECT_EQ(layout.RowTop(2), 4 * kLineHeight);
    outline.GetItem(1)->SetText("abcdefghijklmnopqrstuvwxyZ");
    EXPECT_FALSE(layout.RelayoutItem(outline, context, 1, 150));
}

TEST_F(OutlineLayoutTest, NearestLaidOutItem)
{
    FillOutline(outline, {"a", "\ta1", "b", "c"});
    Build();
    EXPECT_EQ(layout.NearestLaidOutItem(2), 1);
    EXPECT_EQ(layout.NearestLaidOutItem(0), 1);
    outline.SetCollapsed(*outline.GetItem(0), true);
    Build();
    EXPECT_EQ(layout.NearestLaidOutItem(1), 0);  // hidden: the nearest shown item before it
}

TEST_F(OutlineLayoutTest, IncrementalUpdatesMatchARebuild)
{
    for (const char* line : {"a", "\ta1", "\t\ta11", "\t\ta12", "\ta2", "b", "\tb1", "\tb2", "\t\tb21", "c"})
        FillOutline(outline, {line});
    for (std::uint8_t& style : outline.numberingStyles)
        style = 1;
    outline.fullNumberTo = 3;
    outline.GetItem(4)->SetText("a long text that wraps over several lines");
    Build();

    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        COutlineLayout fresh;
        fresh.RebuildLayout(outline, context, 150);
        ExpectSameLayout(layout, fresh);
    };

    outline.SetCollapsed(*outline.GetItem(1), true);
    ASSERT_TRUE(layout.CollapseItem(outline, 1));
    check("collapse a1");
    outline.SetCollapsed(*outline.GetItem(0), true);
    ASSERT_TRUE(layout.CollapseItem(outline, 0));
    check("collapse a");
    outline.SetCollapsed(*outline.GetItem(0), false);
    ASSERT_TRUE(layout.ExpandItem(outline, context, 0));  // a1 stays collapsed
    check("expand a");
    outline.SetCollapsed(*outline.GetItem(1), false);
    ASSERT_TRUE(layout.ExpandItem(outline, context, 1));
    check("expand a1");

    // Items inserted before nine siblings: their numbers grow past one digit.
    for (int i = 0; i < 9; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(100u + static_cast<std::uint32_t>(i));
        item->SetText("n");
        outline.items.InsertItem(5, std::move(item));
        outline.RenumberPositions();
        ASSERT_TRUE(layout.InsertItems(outline, context, 5, 1));
    }
    check("insert siblings");
    auto child = std::make_unique<COutlineItem>();
    child->SetId(200);
    child->SetLevel(3);
    outline.items.InsertItem(4, std::move(child));
    outline.RenumberPositions();
    ASSERT_TRUE(layout.InsertItems(outline, context, 4, 1));
    check("insert a child");

    // An item inserted under a collapsed parent gets no row.
    outline.SetCollapsed(*outline.GetItem(0), true);
    ASSERT_TRUE(layout.CollapseItem(outline, 0));
    auto hidden = std::make_unique<COutlineItem>();
    hidden->SetId(300);
    hidden->SetLevel(1);
    outline.items.InsertItem(1, std::move(hidden));
    outline.RenumberPositions();
    ASSERT_TRUE(layout.InsertItems(outline, context, 1, 1));
    check("insert under a collapsed parent");
    EXPECT_FALSE(layout.IsLaidOut(1));

    // Numbers not written in full: an item inserted shallower than the one before it, amid a list of
    // children, takes the children after it, which count afresh below it; the siblings after it count on.
    outline.SetCollapsed(*outline.GetItem(0), false);
    outline.fullNumberTo = 0;
    Build();
    int a2 = 0;  // the third child of a, its text the long one
    while (a2 < outline.GetItemCount() && outline.GetItem(a2)->GetText() != "a long text that wraps over several lines")
        ++a2;
    ASSERT_LT(a2, outline.GetItemCount());
    ASSERT_EQ(Number(a2), "3.");
    auto shallow = std::make_unique<COutlineItem>();
    shallow->SetId(400);
    outline.items.InsertItem(a2, std::move(shallow));
    outline.RenumberPositions();
    ASSERT_TRUE(layout.InsertItems(outline, context, a2, 1));
    check("insert amid children");
    EXPECT_EQ(Number(a2 + 1), "1.");

    // With a filter the incremental updates decline, and the caller rebuilds.
    CItemFilter filter;
    filter.SetText("b");
    AddFilter(filter);
    Build();
    outline.SetCollapsed(*outline.GetItem(0), false);
    EXPECT_FALSE(layout.ExpandItem(outline, context, 0));
}

TEST_F(OutlineLayoutTest, RowListOrdersWithoutMeasuring)
{
    FillOutline(outline, {"a", "\ta1", "b"});
    COutlineItemSet collapsed{1};
    layout.BuildRowList(outline, collapsed);
    EXPECT_EQ(RowItems(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(layout.rows.Exact(0).lines.empty());
    EXPECT_EQ(layout.RowIndexOfItem(2), 1);
}

}  // namespace
