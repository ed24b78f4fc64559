/*
 * Builds outlines from indented text, opens grid views over them, and records what gets painted
 * and which prompts come up. OpenTaskGrid fills the document through FillOutline and AddItem, sets
 * its columns, then shows and activates a view; ShowTestGrid does the showing for a document
 * filled beforehand. The recording surface appends one PaintCall per drawing call to a shared
 * list, which Texts, TextAt and Glyphs filter afterwards. TestApp has to run before a view is
 * created, because Qt widgets need an application object.
 */
#include "support/DocTestAccess.h"
#include "ViewTestSupport.h"

#include "LayoutRows.h"
#include "OutlinerDoc.h"
#include "OutlinerView.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <random>

QApplication& TestApp()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both must
    // outlive this call.
    static int argc = 1;
    static char name[] = "tests_view";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // A platform already chosen in the environment wins. The default must be set before the
        // constructor, which loads the platform plugin.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void AddItem(COutline& outline, const std::string& text, int level)
{
    auto item = std::make_unique<COutlineItem>();
    // Count before the append plus one: the first item of an empty outline gets 1. Ids stay unique
    // only as long as nothing is removed or renumbered in between.
    item->SetId(static_cast<std::uint32_t>(outline.GetItemCount() + 1));
    item->SetLevel(static_cast<std::uint32_t>(level));
    item->SetText(text);
    item->SetType(kItemSimple);
    outline.AppendItem(std::move(item));
}

void FillOutline(COutline& outline, std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        std::string text = line;
        int level = 0;
        // Two tabs followed by "ab" give level 2 and the text "ab"; tabs further inside the line
        // stay in the text. The size check ends the loop on a line of nothing but tabs.
        while (level < static_cast<int>(text.size()) && text[static_cast<std::size_t>(level)] == '\t')
            ++level;
        AddItem(outline, text.substr(static_cast<std::size_t>(level)), level);
    }
}

std::vector<std::string> ItemTexts(const COutline& outline)
{
    std::vector<std::string> texts;
    for (int i = 0; i < outline.GetItemCount(); ++i)
        texts.push_back(outline.GetItem(i)->GetText());
    return texts;
}

CLogFont TestFont()
{
    CLogFont font = CLogFont::DefaultOutlineFont();
    font.SetFaceName("DejaVu Sans");
    // Negative by the LOGFONT convention: 13 pixels of character height, not of the whole line
    // cell.
    font.height = -13;
    return font;
}

void CRecordingSurface::FillRect(const CGridRect& rect, std::uint32_t colour)
{
    calls.push_back({"fill", rect, 0, 0, {}, colour, 0});
}

void CRecordingSurface::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    calls.push_back({"line", {x1, y1, x2, y2}, 0, 0, {}, colour, 0});
}

void CRecordingSurface::DrawText(int x, int y, std::string_view text, std::uint32_t colour, TextFont font,
                                 const CGridRect& clip)
{
    // The text is copied because the view's buffer may be gone by the time a test reads the
    // record.
    calls.push_back({"text", clip, x, y, std::string(text), colour, static_cast<int>(font)});
}

void CRecordingSurface::DrawGlyph(int code, int cx, int cy)
{
    calls.push_back({"glyph", {}, cx, cy, {}, 0, code});
}

void CRecordingSurface::DrawBadge(const CGridRect& rect, std::uint32_t colour)
{
    calls.push_back({"badge", rect, 0, 0, {}, colour, 0});
}

void CRecordingSurface::FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour)
{
    // The first two corners share the rect and the third goes into x and y.
    calls.push_back({"triangle", {x1, y1, x2, y2}, x3, y3, {}, colour, 0});
}

void CRecordingSurface::DrawFocusFrame(const CGridRect& rect)
{
    calls.push_back({"focus", rect, 0, 0, {}, 0, 0});
}

int CRecordingSurface::DrawIcon(int iconId, const CIconResource&, std::uint32_t background, const CGridRect& rect, bool)
{
    // The background lands in colour; the icon resource and the stretch flag are not recorded.
    calls.push_back({"icon", rect, 0, 0, {}, background, iconId});
    return 16;
}

std::vector<PaintCall> CRecordingSurface::Texts() const
{
    std::vector<PaintCall> texts;
    for (const PaintCall& call : calls)
        if (call.kind == "text")
            texts.push_back(call);
    return texts;
}

std::string CRecordingSurface::TextAt(int y) const
{
    std::vector<PaintCall> line;
    for (const PaintCall& call : calls)
        if (call.kind == "text" && call.y == y)
            line.push_back(call);
    // Sorting by x makes the result independent of paint order: "b" at 40 drawn before "a" at 10
    // gives "ab". Pieces with equal x keep the order they were drawn in.
    std::stable_sort(line.begin(), line.end(), [](const PaintCall& a, const PaintCall& b) { return a.x < b.x; });
    std::string joined;
    for (const PaintCall& call : line)
        joined += call.text;
    return joined;
}

std::vector<PaintCall> CRecordingSurface::Glyphs() const
{
    std::vector<PaintCall> glyphs;
    for (const PaintCall& call : calls)
        if (call.kind == "glyph")
            glyphs.push_back(call);
    return glyphs;
}

PromptAnswer CPromptScript::Ask(unsigned messageId, const std::string& text, const PromptStyle& style)
{
    asked.push_back(messageId);
    texts.push_back(text);
    // With the script used up, a yes/no question is declined and other prompts get ok; the prompt
    // has been logged by then either way.
    if (answers.empty())
        return style.buttons == PromptButtons::yesNo ? PromptAnswer::no : PromptAnswer::ok;
    const PromptAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

// The font configuration library keeps a cache for the life of the process that the leak checker cannot
// see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

std::unique_ptr<COutlinerView> OpenTaskGrid(COutlinerDoc& doc, std::initializer_list<const char*> lines,
                                            std::initializer_list<int> kinds, int otherWidth)
{
    FillOutline(DocState::Outline(doc), lines);
    // AddItem creates simple items, so they are turned into tasks here.
    for (int i = 0; i < doc.GetItemCount(); ++i)
        doc.GetItem(i)->SetType(kItemTask);
    COutlineColumns columns;
    int n = 0;
    for (int kind : kinds)
        columns.SetColumn(n++, kind, kind == ColumnKind::outline ? 300 : otherWidth);
    // Columns and current item are set before the view is built, so it finds them in place from
    // the start.
    DocState::Outline(doc).viewDefs.GetCurrentView().columns = columns;
    DocState::Outline(doc).currentItem = 0;
    auto view = std::make_unique<COutlinerView>(doc);
    view->resize(900, 300);
    view->show();
    // Keyboard focus takes effect only within the active window, so activation comes before
    // setFocus.
    QApplication::setActiveWindow(view.get());
    view->OnInitialUpdate();
    view->setFocus();
    view->OnActivateView(true);
    return view;
}

std::unique_ptr<COutlinerView> ShowTestGrid(COutlinerDoc& doc)
{
    auto view = std::make_unique<COutlinerView>(doc);
    view->resize(700, 300);
    view->show();
    view->OnInitialUpdate();
    view->OnActivateView(true);
    return view;
}

unsigned LayoutSeed()
{
    const char* replay = std::getenv("LAYOUT_SEED");
    // LAYOUT_SEED=42 gives 42; a value that does not start with a number gives 0.
    return replay != nullptr ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
}

// The block size is static state of CLayoutRows, so the old value is saved before the body
// replaces it. Nested instances must end in reverse order to restore it properly.
CSmallLayoutBlocks::CSmallLayoutBlocks(std::size_t rows) : saved(CLayoutRows::BlockRows())
{
    CLayoutRows::SetBlockRows(rows);
}

CSmallLayoutBlocks::~CSmallLayoutBlocks()
{
    CLayoutRows::SetBlockRows(saved);
}
