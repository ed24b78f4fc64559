#include "TemplateExport.h"

#include "CodePage.h"
#include "File.h"
#include "ImportTestSupport.h"
#include "Outline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

COleDateTime DateAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return COleDateTime(year, month, day, hour, minute, second);
}

std::string Date(const COleDateTime& date)
{
    std::string out;
    FormatItemDate(date, out);
    return out;
}

// Runs the time-zone dependent parts in UTC.
class CUtcScope {
public:
    CUtcScope()
    {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (hadTz)
            previous = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~CUtcScope()
    {
        if (hadTz)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadTz = false;
    std::string previous;
};

COutlineItem& Add(COutline& o, std::uint32_t id, std::uint32_t level, int type, const std::string& text)
{
    const int index = o.InsertNewItem(-1, id);
    COutlineItem& item = *o.GetItem(index);
    item.SetLevel(level);
    item.SetType(type);
    item.SetText(text);
    item.SetCreateDate(DateAt(2009, 3, 14, 15, 9));
    return item;
}

// A: a task with children, B a completed to-do under it, C a simple leaf under it, D a to-do at the top.
void BuildTemplateOutline(COutline& o)
{
    o.numberingStyles[0] = 1;  // "1."
    o.numberingStyles[1] = 3;  // "a."
    o.colorBy = kColorByPriority;
    o.colorSets.GetSetForColorBy(kColorByPriority)->SetColor(2, 0x0000FF);  // pure red
    COutlineItem& a = Add(o, 1001, 0, kItemTask, "Plan <trip> & \"go\"");
    a.SetPercentComplete(40);
    a.SetNote("Pack bags\r\nsee http://example.com/list.");
    a.SetPriority(2);
    a.SetCategory(1);
    a.SetContact("Ann O'Neil");
    a.SetKeywords("fun|travel");
    a.SetCustom1(150);
    a.SetStartDate(DateAt(2009, 3, 1));
    a.SetDueDate(DateAt(2009, 3, 3));
    a.SetPosHint(0x80000000u);
    o.SetCollapsed(a, true);
    COutlineItem& b = Add(o, 1002, 1, kItemTodo, "Book flight");
    b.SetPercentComplete(100);
    b.SetPriority(0);
    b.SetStartDate(DateAt(2009, 3, 2));
    b.SetDueDate(DateAt(2009, 3, 2));
    b.SetCompletedDate(DateAt(2009, 3, 2));
    COutlineItem& c = Add(o, 1003, 1, kItemSimple, "Caf\xC3\xA9 list");
    c.SetNote("milk\nbread");
    c.SetCategory(2);
    c.SetPriority(5);
    COutlineItem& d = Add(o, 1004, 0, kItemTodo, "Last");
    d.SetNote("end");
    d.SetCustom1(-5);
    d.SetPriority(1);
    for (int i = 0; i < o.GetItemCount(); ++i)
        o.GetItem(i)->SetModifiedMask(0x100000u + static_cast<std::uint32_t>(i));
}

// Text with LF line ends as the export writes it: CR LF.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string ExportToString(CTemplateExporter& exporter)
{
    CMemFile file;
    CTextSink sink(file);
    exporter.Export(sink);
    return file.GetData();
}

std::string RunText(COutline& o, const std::string& templateText, bool flat = false,
                    const COutlineItemSet* hidden = nullptr)
{
    CTemplateExporter exporter(&o, "/home/ann/trip.otl", "Trip", hidden, flat, "All");
    exporter.ParseTemplate(templateText);
    return ExportToString(exporter);
}

TEST(TemplateExport, EverySectionAndMacroGivesItsExactText)
{
    CUtcScope utc;
    CFixedClockScope clock(DateAt(2009, 3, 14, 15, 9, 26));
    COutline o;
    BuildTemplateOutline(o);
    CTemplateExporter exporter(&o, "/home/ann/trip <1>.otl", "Trip & \"plans\"", nullptr, false, "Ann's filter");
    ASSERT_TRUE(exporter.ReadTemplateFile(import_test::DataPath("template/full.oxt")));
    EXPECT_EQ(exporter.GetExtension(), "htm");
    EXPECT_EQ(exporter.GetOutputPath(), "/tmp/elsewhere/report.htm");
    // Dates in the user's short date form.
    const std::string today = Date(DateAt(2009, 3, 14));
    const std::string expected = R"(<h1>Trip &amp; &quot;plans&quot;</h1> file=/home/ann/trip &lt;1&gt;.otl filter=Ann's filter numbering=1
categories=Unfiled,Business,Personal collapsed=1001 today=03/14/2009 now=03/14/2009 15:09:26 text=[]
<branch id=1001 idx=0x3E9 mod=0x100000 parent=0 pos=0 prev=2147483648/0x80000000>
level=0/1 type=2 number=1. full=1 percent=40 custom=1.5
dates=03/14/2009|03/01/2009|03/03/2009|none n=1237043340|1235865600|1236038400|0 elapsed=3
priority=2 Medium category=Business (1) color=#FF0000 collapsed=1
text=Plan &lt;trip&gt; &amp; &quot;go&quot; path=\ contact=Ann O'Neil keywords=fun|travel
masked=aaaa aaaaaa a aaaa open  [task "1001"] 
note 1: Pack bags<br>see <a href="http://example.com/list">http://example.com/list</a>. masked=aaaa aaaa
aaa aaaaaaaaaaaaaaaaaaaaaaaa
  <leaf Book flight a. 1.a parent=1001 "Plan &lt;trip&gt; &amp; &quot;go&quot;" [Pack bags
see http://example.com/list.] path=\Plan &lt;trip&gt; &amp; &quot;go&quot;\ 100 03/02/2009 zero  (no category) done/todo done//>
  </item 1002>
  <leaf Café list b. 1.b parent=1001 "Plan &lt;trip&gt; &amp; &quot;go&quot;" [Pack bags
see http://example.com/list.] path=\Plan &lt;trip&gt; &amp; &quot;go&quot;\   zero Medium Personal ///simple>
  note 2: milk<br>bread masked=aaaa
aaaaa
  </item 1003>
</branch 1001>
<leaf Last 2. 2 parent=0 "" [] path=\ 0 none -0.05 High (no category) open/todo open//>
note 3: end masked=aaa
</item 1004>
<footnotes after=Last>
<fn 1 of 1001>Pack bags<br>see <a href="http://example.com/list">http://example.com/list</a>.</fn>
<fn 2 of 1003>milk<br>bread</fn>
<fn 3 of 1004>end</fn>
</footnotes>
end of Trip &amp; &quot;plans&quot;, last item Last 3

 [HEADER] a tag with a blank before it is text
)";
    std::string text = expected;
    for (const auto& [placeholder, date] : {std::pair<std::string, std::string>{"03/14/2009", today},
                                            {"03/01/2009", Date(DateAt(2009, 3, 1))},
                                            {"03/03/2009", Date(DateAt(2009, 3, 3))},
                                            {"03/02/2009", Date(DateAt(2009, 3, 2))}}) {
        for (std::size_t p = text.find(placeholder); p != std::string::npos; p = text.find(placeholder, p + date.size()))
            text.replace(p, placeholder.size(), date);
    }
    EXPECT_EQ(ExportToString(exporter), CrLf(text));
}

TEST(TemplateExport, OneItemLineWritesEachTextInOutlineOrderAndNothingElse)
{
    COutline o;
    BuildTemplateOutline(o);
    EXPECT_EQ(RunText(o, "[ITEM_BEGIN]\n#TEXT#\n"),
              "Plan <trip> & \"go\"\r\nBook flight\r\nCaf\xC3\xA9 list\r\nLast\r\n");
    // The template's own line ends do not matter.
    EXPECT_EQ(RunText(o, "[ITEM_BEGIN]\r\n#ID#\r\n"), "1001\r\n1002\r\n1003\r\n1004\r\n");
}

TEST(TemplateExport, SectionsAreChosenByTreeAndFlatMode)
{
    COutline o;
    BuildTemplateOutline(o);
    const std::string sections = "[ITEM_BEGIN]\ni#ID#\n[ITEM_END]\n/i#ID#\n[BRANCH_BEGIN]\nb#ID#\n[BRANCH_END]\n/b#ID#\n"
                                 "[LEAF_BEGIN]\nl#ID#\n";
    // Leaves without a leaf-end section close with the item-end section.
    EXPECT_EQ(RunText(o, sections), CrLf("b1001\nl1002\n/i1002\nl1003\n/i1003\n/b1001\nl1004\n/i1004\n"));
    // A flat list never uses the branch and leaf sections.
    EXPECT_EQ(RunText(o, sections, true), CrLf("i1001\n/i1001\ni1002\n/i1002\ni1003\n/i1003\ni1004\n/i1004\n"));
}

TEST(TemplateExport, HiddenItemsMaximumLevelAndZoomLimitWhatIsWritten)
{
    COutline o;
    BuildTemplateOutline(o);
    const std::string oneLine = "[ITEM_BEGIN]\n#ID# #LEVEL#\n";
    const COutlineItemSet hideA{1001};
    // A hidden item takes its children along in the tree, not in a flat list.
    EXPECT_EQ(RunText(o, oneLine, false, &hideA), CrLf("1004 0\n"));
    EXPECT_EQ(RunText(o, oneLine, true, &hideA), CrLf("1002 1\n1003 1\n1004 0\n"));
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMAX_LEVEL=1\n" + oneLine), CrLf("1001 0\n1004 0\n"));
    // Zoomed on A: its children are the top of the export; A itself is not written.
    o.zoomItem = 0;
    EXPECT_EQ(RunText(o, oneLine), CrLf("1002 0\n1003 0\n"));
    // Levels count from the outline's top, so a zoomed export with MAX_LEVEL 1 writes nothing.
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMAX_LEVEL=1\n" + oneLine), "");
}

TEST(TemplateExport, FootnotesListTheNotesOfTheItemsWrittenWithTheirNumbers)
{
    COutline o;
    BuildTemplateOutline(o);
    const std::string footnotes = "[ITEM_BEGIN]\n#ID#(#NOTE_NUMBER#)\n[ITEM_END]\n/#ID#(#NOTE_NUMBER#)\n"
                                  "[FOOTNOTE_BEGIN]\n--\n[FOOTNOTE]\n#NOTE_NUMBER#=#ID#\n[FOOTNOTE_END]\n==\n";
    // A branch's closing section has the branch's own note number, not its last child's.
    EXPECT_EQ(RunText(o, footnotes),
              CrLf("1001(1)\n1002()\n/1002()\n1003(2)\n/1003(2)\n/1001(1)\n1004(3)\n/1004(3)\n--\n1=1001\n2=1003\n3=1004\n==\n"));
    // The children of a hidden item are not written in the tree, and their notes get no footnote.
    const COutlineItemSet hideA{1001};
    EXPECT_EQ(RunText(o, footnotes, false, &hideA), CrLf("1004(1)\n/1004(1)\n--\n1=1004\n==\n"));
    EXPECT_EQ(RunText(o, footnotes, true, &hideA), CrLf("1002()\n/1002()\n1003(1)\n/1003(1)\n1004(2)\n/1004(2)\n--\n1=1003\n2=1004\n==\n"));
    // Begin and end of the footnotes need a footnote section with a line, notes or not.
    COutline empty;
    EXPECT_EQ(RunText(empty, "[FOOTNOTE_BEGIN]\n--\n[FOOTNOTE]\n\n[FOOTNOTE_END]\n==\n"), CrLf("--\n==\n"));
    EXPECT_EQ(RunText(o, "[FOOTNOTE_BEGIN]\n--\n[FOOTNOTE_END]\n==\n"), "");
}

TEST(TemplateExport, OptionsAreReadAsTheyComeLaterLinesWinning)
{
    COutline o;
    BuildTemplateOutline(o);
    struct Case {
        const char* options;
        const char* macros;
        const char* expected;  // for item D (to-do, priority 1, custom -5, note "end")
    };
    const Case cases[] = {
        {"NOTE_NEWLINE=<br>\nNOTE_NEWLINE_CHAR=124\n", "#TEXT#", "Last"},
        {"PRIORITY=A,B,C,D,E\n", "#PRIORITY_NAME#", "A"},
        {"PRIORITY=,B\n", "#PRIORITY_NAME#", ""},
        {"PRIORITY=Only\n", "#PRIORITY_NAME#", "Only"},
        {"CUSTOM_ZERO=nil\n", "#CUSTOM1#", "-0.05"},
        {"NO_DATE=--\n", "#START_DATE#", "--"},
        {"\t  NO_DATE=-x-\n", "#DUE_DATE#", "-x-"},
        {"NO_DATE =--\n", "[#DUE_DATE#]", "[]"},
        {"no_date=--\n", "[#DUE_DATE#]", "[]"},
        {"MARKUP=html\nTAG_URLS=1\n", "#TEXT#", "Last"},
    };
    const COutlineItemSet onlyD{1001, 1002, 1003};
    for (const Case& c : cases) {
        const std::string text = std::string("[OPTIONS]\n") + c.options + "[ITEM_BEGIN]\n" + c.macros + "\n";
        EXPECT_EQ(RunText(o, text, true, &onlyD), CrLf(std::string(c.expected) + "\n")) << c.options;
    }
    // The later of NOTE_NEWLINE_CHAR and NOTE_NEWLINE sets the text that replaces line breaks.
    const COutlineItemSet onlyC{1001, 1002, 1004};
    EXPECT_EQ(RunText(o, "[OPTIONS]\nNOTE_NEWLINE=<br>\nNOTE_NEWLINE_CHAR=124\n[ITEM_BEGIN]\n#NOTE#\n", true, &onlyC),
              CrLf("milk|bread\n"));
    EXPECT_EQ(RunText(o, "[OPTIONS]\nNOTE_NEWLINE_CHAR=124\nNOTE_NEWLINE=<br>\n[ITEM_BEGIN]\n#NOTE#\n", true, &onlyC),
              CrLf("milk<br>bread\n"));
}

TEST(TemplateExport, OutputAndExtensionAreOnlyOfferedAndExtensionsStayShortAndPlain)
{
    COutline o;
    const struct {
        const char* value;
        const char* extension;
    } cases[] = {{"html", "html"}, {"X1", "X1"}, {"../../bin/sh", "TXT"}, {"txt;rm", "TXT"},
                 {"h.t", "TXT"},   {"", "TXT"},  {"abcdefghi", "TXT"}};
    for (const auto& c : cases) {
        CTemplateExporter exporter(&o, "a.otl", "t", nullptr, false, "");
        exporter.ParseTemplate(std::string("[OPTIONS]\nEXTENSION=") + c.value + "\nOUTPUT=/etc/passwd\n");
        EXPECT_EQ(exporter.GetExtension(), c.extension) << c.value;
        EXPECT_EQ(exporter.GetOutputPath(), "/etc/passwd");
    }
    CTemplateExporter exporter(&o, "a.otl", "t", nullptr, false, "");
    EXPECT_FALSE(exporter.ReadTemplateFile(import_test::DataPath("template/no such template.oxt")));
}

TEST(TemplateExport, FunctionMacros)
{
    COutline o;
    BuildTemplateOutline(o);
    struct Case {
        const char* text;
        const char* a;  // task at 40 %, level 0
        const char* b;  // to-do at 100 %, level 1
        const char* c;  // simple, level 1
    };
    const Case cases[] = {
        {"#LEVEL(\"  \")#x", "x", "  x", "  x"},
        {"#STATUS(\"open\", \"done\")#", "open", "done", ""},
        {"#TODO_STATUS(\"open\",\"done\")#", "", "done", ""},
        {"#TASK(\"t\")##TASK(\"t\")#|#SIMPLE(\"s\")#", "tt|", "|", "|s"},
        // A backslash takes the next character: a quote stays, the backslash goes.
        {"#TASK(\"say \\\"hi\\\" \\n\")#", "say \"hi\" n", "", ""},
        // Anything between the closing quote and ")#" is ignored.
        {"#TASK(\"t\" junk)#.", "t.", ".", "."},
        // The argument is the first quoted text after the macro's start, even past another ")#".
        {"#TASK(no quote)# #TASK(\"u\")#", "u", "", ""},
        // Unreadable (no ")#" after the argument): it stays, and so does any later one of its kind.
        {"#TASK(\"t\")# #TASK(\"u\" and #TASK(\"v\")", "t #TASK(\"u\" and #TASK(\"v\")",
         " #TASK(\"u\" and #TASK(\"v\")", " #TASK(\"u\" and #TASK(\"v\")"},
        // Plain macros in arguments are expanded afterwards.
        {"#TASK(\"#ID#\")##SIMPLE(\"#ID#\")#", "1001", "", "1003"},
        // What a #LEVEL( repeats is not expanded again: nested arguments cannot multiply the output.
        {"#LEVEL(\"#LEVEL(\\\"ab\\\")#\")#", "", "#LEVEL(\"ab\")#", "#LEVEL(\"ab\")#"},
    };
    const COutlineItemSet onlyABC{1004};
    for (const Case& c : cases) {
        const std::string out = RunText(o, std::string("[ITEM_BEGIN]\n") + c.text + "\n", true, &onlyABC);
        EXPECT_EQ(out, CrLf(std::string(c.a) + "\n" + c.b + "\n" + c.c + "\n")) << c.text;
    }
    // Deep items with nested level macros stay bounded by the level.
    COutline deep;
    for (std::uint32_t level = 0; level < 29; ++level)
        Add(deep, 2000 + level, level, kItemTodo, "d");
    std::string nested = "x";
    for (int i = 0; i < 6; ++i) {
        std::string escaped;
        for (char ch : nested) {
            if (ch == '"' || ch == '\\')
                escaped += '\\';
            escaped += ch;
        }
        nested = "#LEVEL(\"" + escaped + "\")#";
    }
    EXPECT_LT(RunText(deep, "[ITEM_BEGIN]\n" + nested + "\n").size(), 100000u);
}

TEST(TemplateExport, ItemValues)
{
    COutline o;
    BuildTemplateOutline(o);
    struct Case {
        const char* macro;
        const char* a;
        const char* b;
        const char* d;
    };
    const Case cases[] = {
        {"#PARENT#", "0", "1001", "0"},
        {"#PATH#", "\\", "\\Plan <trip> & \"go\"\\", "\\"},
        {"#LEVEL#/#LEVEL1#", "0/1", "1/2", "0/1"},
        {"#PERCENT#", "40", "100", "0"},
        {"#CUSTOM1#", "1.5", "0", "-0.05"},
        {"#ELAPSED_DURATION#", "3", "1", "1"},
        {"#COLOR#", "#FF0000", "#000000", "#000000"},
        {"#COLLAPSED#", "1", "0", "0"},
        {"#TYPE#", "2", "1", "1"},
        {"#CATEGORY_NUMBER#", "1", "0", "0"},
        {"#NOTE_NUMBER#", "1", "2", "3"},
        {"#MASKED_TEXT#", "aaaa aaaaaa a aaaa", "aaaa aaaaaa", "aaaa"},
        // A value put in is never searched for macros: an item text cannot reveal the note.
        {"#CONTACT#", "Ann O'Neil", "#NOTE# #MASKED_NOTE#", ""},
    };
    o.GetItem(1)->SetContact("#NOTE# #MASKED_NOTE#");
    o.GetItem(1)->SetNote("secret");
    o.GetItem(1)->SetCategory(0);
    const COutlineItemSet abd{1003};
    for (const Case& c : cases) {
        const std::string out = RunText(o, std::string("[ITEM_BEGIN]\n") + c.macro + "\n", true, &abd);
        EXPECT_EQ(out, CrLf(std::string(c.a) + "\n" + c.b + "\n" + c.d + "\n")) << c.macro;
    }
}

TEST(TemplateExport, MarkupEscapesEveryInsertedTextAndLinksAddressesOnce)
{
    COutline o;
    COutlineItem& a = Add(o, 1, 0, kItemTodo, "x");
    a.SetNote("It's <b> & \"q\"\r\nsee http://a.bc and http://d.ef/?mailto:g. End");
    COutlineItem& b = Add(o, 2, 1, kItemTodo, "child's");
    b.SetNote("line1\rline2\nline3");
    const COutlineItemSet onlyA{2}, onlyB{1};
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMARKUP=XML\n[ITEM_BEGIN]\n#NOTE#\n", true, &onlyA),
              CrLf("It&apos;s &lt;b&gt; &amp; &quot;q&quot;\nsee http://a.bc and http://d.ef/?mailto:g. End\n"));
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMARKUP=HTML\n[ITEM_BEGIN]\n#NOTE#\n", true, &onlyA),
              CrLf("It's &lt;b&gt; &amp; &quot;q&quot;\nsee <a href=\"http://a.bc\">http://a.bc</a> and "
                   "<a href=\"http://d.ef/?mailto:g\">http://d.ef/?mailto:g</a>. End\n"));
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMARKUP=HTML\nTAG_URLS=0\n[ITEM_BEGIN]\n#NOTE#\n", true, &onlyA),
              CrLf("It's &lt;b&gt; &amp; &quot;q&quot;\nsee http://a.bc and http://d.ef/?mailto:g. End\n"));
    // Parent texts and paths are escaped too; every line break form comes out as one.
    EXPECT_EQ(RunText(o, "[OPTIONS]\nMARKUP=XML\n[ITEM_BEGIN]\n#PARENT_TEXT#|#PATH#|#TEXT#|#NOTE#\n", true, &onlyB),
              CrLf("x|\\x\\|child&apos;s|line1\nline2\nline3\n"));
    EXPECT_EQ(RunText(o, "[ITEM_BEGIN]\n#NOTE#\n", true, &onlyB), CrLf("line1\nline2\nline3\n"));
}

TEST(TemplateExport, Utf8EncodingConvertsEveryTextValueOnce)
{
    CCodePageScope ansi(CP_WINDOWS_1252);
    COutline o;
    o.items.GetCategories().SetName(1, "Caf\xE9", true);
    COutlineItem& a = Add(o, 1, 0, kItemTask, "d\xE9j\xE0");
    a.SetNote("\xE9t\xE9");
    a.SetCategory(1);
    COutlineItem& b = Add(o, 2, 1, kItemTodo, "\xFC");
    b.SetPriority(1);
    const std::string text = "[OPTIONS]\nENCODE=UTF-8\nPRIORITY=h\xF6\n[HEADER]\n\xA9 #TITLE#|#CATEGORIES#|#FILE_NAME#\n"
                             "[ITEM_BEGIN]\n#TEXT#|#NOTE#|#CATEGORY#|#PARENT_TEXT#|#PATH#|#PRIORITY_NAME#|#MASKED_TEXT#\n";
    CTemplateExporter exporter(&o, "/home/\xE9.otl", "T\xEEtle", nullptr, true, "");
    exporter.ParseTemplate(text);
    // The template's own text is written as it is.
    EXPECT_EQ(ExportToString(exporter),
              CrLf("\xA9 T\xC3\xAEtle|Unfiled,Caf\xC3\xA9,Personal|/home/\xC3\xA9.otl\n"
                   "d\xC3\xA9j\xC3\xA0|\xC3\xA9t\xC3\xA9|Caf\xC3\xA9||\\|h\xC3\xB6|a\xC3\xA9" "a\xC3\xA0\n"
                   "\xC3\xBC||Unfiled|d\xC3\xA9j\xC3\xA0|\\d\xC3\xA9j\xC3\xA0\\|h\xC3\xB6|\xC3\xBC\n"));
}

}  // namespace
