#pragma once
// Shared pieces of the grid's tests: the application object the widgets need (offscreen), outlines built
// from indented lines, a recording paint surface, a scripted message box and the fixed test font.

#include "AppFonts.h"
#include "Outline.h"
#include "PaintSurface.h"
#include "RegistryStore.h"
#include "Services.h"

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QApplication;

// The one QApplication of the test program (offscreen platform).
QApplication& TestApp();

// Items from lines: the leading tabs give the level. Ids are 1, 2, 3 ...
void FillOutline(COutline& outline, std::initializer_list<const char*> lines);
void AddItem(COutline& outline, const std::string& text, int level);

// A shown, active grid over the lines as tasks, with columns of the kinds (the outline column 300 pixels
// wide, the others otherWidth).
class COutlinerDoc;
class COutlinerView;
std::unique_ptr<COutlinerView> OpenTaskGrid(COutlinerDoc& doc, std::initializer_list<const char*> lines,
                                            std::initializer_list<int> kinds, int otherWidth);
// A shown, active 700 x 300 grid over the document as it stands.
std::unique_ptr<COutlinerView> ShowTestGrid(COutlinerDoc& doc);
// The texts of the items in order.
std::vector<std::string> ItemTexts(const COutline& outline);

// The fixed font of the widget tests: DejaVu Sans, 13 pixels.
CLogFont TestFont();

// The character width and line height of the fixed-width measurer (CFixedWidthMeasurer) that the layout
// and painter tests measure with.
constexpr int kCharWidth = 10;
constexpr int kLineHeight = 16;

// Every call as a record: kind, geometry, text and colour.
struct PaintCall {
    std::string kind;  // "fill", "line", "text", "glyph", "badge", "triangle", "focus", "icon"
    CGridRect rect;    // fill, badge, focus, icon; lines: (x1, y1, x2, y2)
    int x = 0;
    int y = 0;
    std::string text;
    std::uint32_t colour = 0;
    int code = 0;  // glyph code, icon id; text: the TextFont (1 link, 2 notes, 3 bold)
};

class CRecordingSurface : public IPaintSurface {
public:
    void FillRect(const CGridRect& rect, std::uint32_t colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour) override;
    void DrawText(int x, int y, std::string_view text, std::uint32_t colour, TextFont font, const CGridRect& clip) override;
    void DrawGlyph(int code, int cx, int cy) override;
    void DrawBadge(const CGridRect& rect, std::uint32_t colour) override;
    void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour) override;
    void DrawFocusFrame(const CGridRect& rect) override;
    int DrawIcon(int iconId, const CIconResource& icon, std::uint32_t background, const CGridRect& rect, bool stretch) override;

    std::vector<PaintCall> Texts() const;
    // The texts drawn on the line whose top is y, left to right, joined.
    std::string TextAt(int y) const;
    std::vector<PaintCall> Glyphs() const;

    std::vector<PaintCall> calls;
};

class CPromptScript : public IPrompt {
public:
    PromptAnswer Ask(unsigned messageId, const std::string& text, const PromptStyle& style) override;
    std::deque<PromptAnswer> answers;
    std::vector<unsigned> asked;
    std::vector<std::string> texts;
};

// The seed of a randomized layout test: the one in LAYOUT_SEED replays a failed run, else a fresh one.
unsigned LayoutSeed();

// Lays rows out in blocks of a few rows for its lifetime, so that edits insert and remove rows across
// block boundaries.
class CSmallLayoutBlocks {
public:
    explicit CSmallLayoutBlocks(std::size_t rows);
    ~CSmallLayoutBlocks();
    CSmallLayoutBlocks(const CSmallLayoutBlocks&) = delete;
    CSmallLayoutBlocks& operator=(const CSmallLayoutBlocks&) = delete;

private:
    std::size_t saved;
};

// Registers itself as the prompt for its lifetime.
class CPromptScope {
public:
    explicit CPromptScope(IPrompt& prompt) { SetPrompt(&prompt); }
    ~CPromptScope() { SetPrompt(nullptr); }
};
