#include "TemplateExport.h"

#include "CodePage.h"
#include "File.h"
#include "ItemNumbering.h"
#include "Outline.h"

#include <algorithm>

static_assert(CTemplateExporter::kMaskedNote == CTemplateExporter::kMacroCount - 1, "47 macros");

namespace {

// A number as the C library's decimal conversion reads it: blanks, a sign, digits; 0 without digits.
int ParseOptionNumber(std::string_view value)
{
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\v' ||
                                value[i] == '\f' || value[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min(n * 10 + (value[i] - '0'), 1LL << 31);
    return static_cast<int>(std::clamp(negative ? -n : n, static_cast<long long>(INT32_MIN),
                                       static_cast<long long>(INT32_MAX)));
}

// An output extension a template may name: a few letters and digits, never a path.
bool IsShortAlphanumeric(std::string_view value)
{
    if (value.empty() || value.size() > 8)
        return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

CTemplateExporter::CTemplateExporter(const COutline* outline, const std::string& path, const char* title,
                                     const COutlineItemSet* hidden, bool flat, const std::string& filterName)
    : outline(outline), hidden(hidden), flat(flat)
{
    InitMacroTable();
    outlineValues[kTitle] = title ? title : "";
    outlineValues[kFileName] = path;
    outlineValues[kFilterName] = filterName;
    for (int row : {kTitle, kFileName, kFilterName})
        macros[row].value = outlineValues[row];
    noCategory = outline->GetCategoryName(0);
}

CTemplateExporter::~CTemplateExporter() = default;

// ---- the template file --------------------------------------------------------------------------------

bool CTemplateExporter::ReadTemplateFile(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    ParseTemplate(bytes);
    return true;
}

void CTemplateExporter::ParseTemplate(std::string_view text)
{
    markup = kMarkupNone;
    encode = 0;
    const struct {
        const char* tag;
        std::string CTemplateExporter::*section;
    } tags[] = {
        {"[OPTIONS]", &CTemplateExporter::options},
        {"[HEADER]", &CTemplateExporter::header},
        {"[FOOTER]", &CTemplateExporter::footer},
        {"[ITEM_BEGIN]", &CTemplateExporter::itemBegin},
        {"[ITEM_END]", &CTemplateExporter::itemEnd},
        {"[BRANCH_BEGIN]", &CTemplateExporter::branchBegin},
        {"[BRANCH_END]", &CTemplateExporter::branchEnd},
        {"[LEAF_BEGIN]", &CTemplateExporter::leafBegin},
        {"[LEAF_END]", &CTemplateExporter::leafEnd},
        {"[NOTE]", &CTemplateExporter::note},
        {"[FOOTNOTE]", &CTemplateExporter::footnote},
        {"[FOOTNOTE_BEGIN]", &CTemplateExporter::footnoteBegin},
        {"[FOOTNOTE_END]", &CTemplateExporter::footnoteEnd},
    };
    std::string* current = nullptr;
    std::size_t position = 0;
    while (position < text.size()) {
        // Lines as a text-mode file gives them: without the LF and the CR before it.
        const std::size_t newline = text.find('\n', position);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(position, end - position);
        if (newline != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        position = newline == std::string_view::npos ? text.size() : newline + 1;

        bool isTag = false;
        for (const auto& t : tags) {
            if (line.substr(0, std::char_traits<char>::length(t.tag)) == t.tag) {
                current = &(this->*t.section);
                isTag = true;
                break;
            }
        }
        if (isTag || current == nullptr)
            continue;
        current->append(line);
        current->push_back('\n');
        if (current == &options) {
            std::string name, value;
            if (ParseOptionLine(std::string(line), name, value))
                ApplyOption(name, value);
        }
    }
}

bool CTemplateExporter::ParseOptionLine(const std::string& line, std::string& name, std::string& value)
{
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    const std::size_t equals = line.find('=', start);
    if (equals == std::string::npos)
        return false;
    name = line.substr(start, equals - start);
    value = line.substr(equals + 1);
    return true;
}

void CTemplateExporter::ApplyOption(const std::string& name, const std::string& value)
{
    if (name == "MARKUP") {
        markup = value == "HTML" ? kMarkupHtml : value == "XML" ? kMarkupXml : kMarkupNone;
    } else if (name == "TAG_URLS") {
        tagUrls = ParseOptionNumber(value) != 0;
    } else if (name == "EXTENSION") {
        // Anything else would let a template choose more of the output file's name than its type.
        if (IsShortAlphanumeric(value))
            extension = value;
    } else if (name == "OUTPUT") {
        outputPath = value;
    } else if (name == "MAX_LEVEL") {
        maxLevel = ParseOptionNumber(value);
    } else if (name == "NO_DATE") {
        noDate = value;
    } else if (name == "NO_CATEGORY") {
        noCategory = value;
    } else if (name == "CUSTOM_ZERO") {
        customZero = value;
    } else if (name == "NOTE_NEWLINE") {
        noteNewline = value;
    } else if (name == "NOTE_NEWLINE_CHAR") {
        const char c = static_cast<char>(ParseOptionNumber(value) & 0xFF);
        noteNewline = c == '\0' ? std::string() : std::string(1, c);
    } else if (name == "PRIORITY") {
        // Each name takes the value up to its first comma; once no comma is left, the rest (at most 200
        // characters) names this priority and every later one.
        std::string_view rest(value);
        for (int k = 0; k < 5; ++k) {
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                const std::string last = CutOnCharBoundary(rest, 200);
                for (int j = k; j < 5; ++j)
                    priorityNames[j] = last;
                break;
            }
            priorityNames[k] = std::string(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
    } else if (name == "ENCODE") {
        encode = value == "UTF-8" ? 1 : 0;
    }
}

// ---- the export -----------------------------------------------------------------------------------------

bool CTemplateExporter::IsLeftOut(const COutlineItem& item) const
{
    if (hidden && hidden->Contains(item.GetId()))
        return true;
    return maxLevel != 0 && static_cast<long long>(item.GetLevel()) >= maxLevel;
}

void CTemplateExporter::Export(CTextSink& file)
{
    PrepareOutlineValues();
    noteCounter = 0;
    lastIndex = -1;
    lastNoteNumber = 0;
    footnoted.clear();

    // The range: the whole outline, or the branch below the zoom item (which is not written itself).
    int first = 0;
    int last = outline->GetItemCount() - 1;
    baseLevel = 0;
    if (outline->zoomItem >= 0 && outline->zoomItem < outline->GetItemCount()) {
        first = outline->zoomItem + 1;
        last = outline->GetZoomEndIndex();
        baseLevel = outline->GetZoomDepth();
    }

    WriteSection(file, header, -1, 0);
    for (int i = first; i <= last; ++i)
        if (flat || outline->GetItem(i)->GetLevel() == baseLevel)
            ExportItem(i, file);

    if (!footnote.empty()) {
        // The notes of exactly the items written above, numbered as they were there.
        noteCounter = 0;
        WriteSection(file, footnoteBegin, -1, 0);
        for (const auto& [index, number] : footnoted) {
            noteCounter = number;
            WriteSection(file, footnote, index, number);
        }
        WriteSection(file, footnoteEnd, -1, 0);
    }

    WriteSection(file, footer, -1, 0);
}

void CTemplateExporter::ExportItem(int index, CTextSink& file)
{
    const COutlineItem& item = *outline->GetItem(index);
    // A left-out item takes its subtree with it in the tree.
    if (IsLeftOut(item))
        return;
    const bool hasChildren = outline->items.HasChildren(index);
    int noteNumber = 0;
    if (!item.GetNote().empty()) {
        noteNumber = ++noteCounter;
        footnoted.emplace_back(index, noteNumber);
    }

    const std::string* opening = &itemBegin;
    const std::string* closing = &itemEnd;
    if (!flat) {
        if (hasChildren && !branchBegin.empty())
            opening = &branchBegin;
        else if (!hasChildren && !leafBegin.empty())
            opening = &leafBegin;
        if (hasChildren && !branchEnd.empty())
            closing = &branchEnd;
        else if (!hasChildren && !leafEnd.empty())
            closing = &leafEnd;
    }
    WriteSection(file, *opening, index, noteNumber);
    if (noteNumber != 0 && !note.empty())
        WriteSection(file, note, index, noteNumber);

    if (!flat) {
        // The first item that follows, and every later one exactly one level deeper, up to the end of the
        // branch. Each is deeper than this item, so the recursion is no deeper than the levels.
        const std::uint32_t level = item.GetLevel();
        const int count = outline->GetItemCount();
        for (int j = index + 1; j < count && outline->GetItem(j)->GetLevel() > level; ++j)
            if (j == index + 1 || outline->GetItem(j)->GetLevel() == level + 1)
                ExportItem(j, file);
    }

    WriteSection(file, *closing, index, noteNumber);
}

void CTemplateExporter::WriteSection(CTextSink& file, const std::string& section, int index, int noteNumber)
{
    if (section.empty())
        return;
    std::string text = section;
    if (index >= 0) {
        lastIndex = index;
        lastNoteNumber = noteNumber;
        ExpandFunctionMacros(*outline->GetItem(index), text);
    }
    // Only the values the text asks for are made; a section without an item uses the item written last.
    const std::vector<Occurrence> found = FindMacros(text);
    MacroRows rows;
    for (const Occurrence& o : found)
        if (o.row >= kFirstItemRow)
            rows.set(static_cast<std::size_t>(o.row));
    if (rows.any()) {
        if (lastIndex >= 0) {
            FillItemValues(lastIndex, lastNoteNumber, rows);
        }
    }
    ReplaceMacros(text);
    file.Write(text);
}

const std::string& CTemplateExporter::ItemNumber(int index)
{
    if (!numbersMade) {
        // One pass over the outline: numbering each item on its own would count its siblings each time.
        numbersMade = true;
        numbers.assign(static_cast<std::size_t>(outline->GetItemCount()), std::string());
        if (!outline->numbersHidden) {
            static const COutlineItemSet none;
            CItemNumberer numberer(*outline, hidden ? *hidden : none);
            for (int i = 0; i < outline->GetItemCount(); ++i)
                numberer.GetNumber(i, numbers[static_cast<std::size_t>(i)]);
        }
    }
    return numbers[static_cast<std::size_t>(index)];
}
