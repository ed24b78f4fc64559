#pragma once
// Template-driven export: a template file (".OXT") describes a report of an outline as text (plain text,
// HTML, XML, whatever it writes) in sections: a header and footer, texts before and after each item
// (separately for items with children and for leaves), a text for an item's note, a footnote block for
// the notes of all items, and options. Section texts hold macros (#TEXT#, #DUE_DATE#, function macros
// such as #LEVEL("  ")#) replaced by each item's values as the section is written.
//
// One exporter serves one export: construct it, ReadTemplateFile, pick the output file (the template's
// OUTPUT is only a suggestion for the caller to offer; the exporter never writes anywhere but the sink it
// is given), Export.
//
// Every text a macro puts in is escaped for the template's markup and, with ENCODE=UTF-8, converted to
// UTF-8 exactly once; the values a macro puts in are never searched for further macros.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class COutline;
class COutlineItem;
class COutlineItemSet;
class CTextSink;

// One macro of the table: its name ("#TEXT#") and its current value.
struct CTemplateStringPair {
    std::string name;
    std::string value;
};

class CTemplateExporter {
public:
    static constexpr int kMacroCount = 47;
    enum Markup : int { kMarkupNone = 0, kMarkupHtml = 1, kMarkupXml = 2 };
    // The rows of the macro table, in its fixed order: the outline-wide values first, then the item values.
    enum MacroRow : int {
        kTitle, kFileName, kFilterName, kNumbering, kCategories, kCollapsedItems, kToday, kNow,
        kId, kIdX, kModifiedX, kParent, kParentText, kParentNote, kPosition, kPrevious, kPreviousX,
        kLevel, kLevel1, kType, kNumber, kFullNumber, kPercent, kCustom1, kCreateDate, kStartDate, kDueDate,
        kCompletedDate, kCreateDateN, kStartDateN, kDueDateN, kCompletedDateN, kElapsedDuration, kPriority,
        kPriorityName, kCategory, kCategoryNumber, kColor, kCollapsed, kText, kPath, kContact, kKeywords,
        kNote, kNoteNumber, kMaskedText, kMaskedNote,
        kFirstItemRow = kId,
    };

    // path: the outline file's full path (#FILE_NAME#); hidden (may be null): ids of items to leave out;
    // flat: write every item of the range as one list instead of the tree.
    CTemplateExporter(const COutline* outline, const std::string& path, const char* title,
                      const COutlineItemSet* hidden, bool flat, const std::string& filterName);
    ~CTemplateExporter();
    CTemplateExporter(const CTemplateExporter&) = delete;
    CTemplateExporter& operator=(const CTemplateExporter&) = delete;

    // False when the file cannot be read; nothing is parsed then. A second template adds to the sections.
    bool ReadTemplateFile(const std::string& path);
    // Parses template text (in the ANSI code page, either line-end convention).
    void ParseTemplate(std::string_view text);
    // Splits one options line at its first "=" after leading blanks and tabs; false without "=".
    static bool ParseOptionLine(const std::string& line, std::string& name, std::string& value);

    // "EXTENSION": the output file's extension (a short alphanumeric one; "TXT" unless the template names one).
    const std::string& GetExtension() const { return extension; }
    // "OUTPUT": the output path the template suggests, empty when none. Callers may offer it to the user;
    // nothing writes there on the template's say-so.
    const std::string& GetOutputPath() const { return outputPath; }

    // Writes the whole report. Write errors of the sink propagate (CFileException).
    void Export(CTextSink& file);

    // ---- macros ----
    void InitMacroTable();
    // Computes the item values (rows 9 to 47) for the item and applies their escaping and encoding.
    void FillItemValues(const COutlineItem& item);
    // Expands the function macros #LEVEL(, #STATUS(, #TODO_STATUS(, #TASK( and #SIMPLE( for the item.
    void ExpandFunctionMacros(const COutlineItem& item, std::string& text) const;
    // Replaces the plain macros by their values.
    void ReplaceMacros(std::string& text) const;
    void EscapeMarkup(std::string& value) const;
    void TagUrls(std::string& value) const;
    void EncodeValue(std::string& value) const;
    static void MaskText(std::string& value);
    const CTemplateStringPair& GetMacro(int row) const { return macros[row]; }

    int GetMarkup() const { return markup; }
    int GetMaxLevel() const { return maxLevel; }

private:
    using MacroRows = std::bitset<kMacroCount>;
    struct Occurrence {
        std::size_t begin;
        std::size_t end;
        int row;
    };

    void ApplyOption(const std::string& name, const std::string& value);
    void PrepareOutlineValues();
    void FillItemValues(int index, int noteNumber, const MacroRows& rows);
    std::string PrepareText(std::string value, int row) const;
    std::vector<Occurrence> FindMacros(const std::string& text) const;
    bool IsLeftOut(const COutlineItem& item) const;
    void ExportItem(int index, CTextSink& file);
    void WriteSection(CTextSink& file, const std::string& section, int index, int noteNumber);
    const std::string& ItemNumber(int index);

    const COutline* outline;
    const COutlineItemSet* hidden;
    bool flat;
    int maxLevel = 0;
    std::string extension = "TXT";
    std::string outputPath;
    std::string header, footer, branchBegin, branchEnd, leafBegin, leafEnd, itemBegin, itemEnd, note, footnote,
        footnoteBegin, footnoteEnd, options;
    int markup = kMarkupNone;
    int encode = 0;
    bool tagUrls = true;
    std::string noDate, noCategory, customZero = "0", noteNewline;
    std::string priorityNames[5];
    CTemplateStringPair macros[kMacroCount];
    int noteCounter = 0;

    // The outline-wide values (rows up to kNow) as made, before the escaping that Export applies once.
    std::string outlineValues[kFirstItemRow];
    // The level of the export's top items.
    std::uint32_t baseLevel = 0;
    // The item whose values a section without an item uses: the one written last (-1: none yet).
    int lastIndex = -1;
    int lastNoteNumber = 0;
    // Items written with a note, in order, with their note numbers: the footnote block lists these.
    std::vector<std::pair<int, int>> footnoted;
    // Item numbers of the whole outline, made in one pass when first asked for.
    std::vector<std::string> numbers;
    bool numbersMade = false;
};

// Reads the one quoted argument of the function macro that starts at position: the macro's whole text
// and the argument (a backslash takes the next character literally). False when it cannot be read.
bool ParseMacroArgument(const std::string& text, std::size_t position, std::string& macroText, std::string& argument);
// Expands every occurrence of the two-argument macro (#STATUS( or #TODO_STATUS() that starts at start.
// False when it cannot be read.
bool ExpandStatusMacro(const COutlineItem& item, std::string& text, std::size_t start, bool toDoOnly);
// Converts from the ANSI code page to UTF-8 in place.
void ConvertAnsiToUtf8(std::string& value);
