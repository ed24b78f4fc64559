// The macros of template export: the table of plain macros and their values, the steps that make a value
// fit the template's markup, and the function macros that choose or repeat template text per item.

#include "TemplateExport.h"

#include "CodePage.h"
#include "ItemNumbering.h"
#include "Markup.h"
#include "Outline.h"
#include "Locales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace {

using X = CTemplateExporter;

// Indexed by MacroRow, so the names must stay in the enum's order: InitMacroTable copies entry n
// to row n, and a swapped pair would put one value under the other's name. The order also decides
// which macro wins when two names overlap in a text, see FindMacros.
const char* const kMacroNames[X::kMacroCount] = {
    "#TITLE#",         "#FILE_NAME#",     "#FILTER_NAME#",      "#NUMBERING#",    "#CATEGORIES#",
    "#COLLAPSED_ITEMS#", "#TODAY#",       "#NOW#",              "#ID#",           "#IDX#",
    "#MODIFIEDX#",     "#PARENT#",        "#PARENT_TEXT#",      "#PARENT_NOTE#",  "#POSITION#",
    "#PREVIOUS#",      "#PREVIOUSX#",     "#LEVEL#",            "#LEVEL1#",       "#TYPE#",
    "#NUMBER#",        "#FULLNUMBER#",    "#PERCENT#",          "#CUSTOM1#",      "#CREATE_DATE#",
    "#START_DATE#",    "#DUE_DATE#",      "#COMPLETED_DATE#",   "#CREATE_DATEN#", "#START_DATEN#",
    "#DUE_DATEN#",     "#COMPLETED_DATEN#", "#ELAPSED_DURATION#", "#PRIORITY#",    "#PRIORITY_NAME#",
    "#CATEGORY#",      "#CATEGORY_NUMBER#", "#COLOR#",          "#COLLAPSED#",    "#TEXT#",
    "#PATH#",          "#CONTACT#",       "#KEYWORDS#",         "#NOTE#",         "#NOTE_NUMBER#",
    "#MASKED_TEXT#",   "#MASKED_NOTE#"};

// What a value goes through before it is put in, in this order.
enum ValueStep : unsigned {
    kOneLineBreak = 1,  // every line break as LF
    kMask = 2,          // ASCII hidden as "a"
    kEscape = 4,        // markup characters escaped
    kLinks = 8,         // addresses as HTML links
    kNewline = 16,      // line breaks as the template's note-newline text
    kEncode = 32,       // ANSI to UTF-8 when the template asks for it
};

// Chooses the steps for a row. Masked rows need no escaping because the mask has already turned
// markup characters into "a". A row not listed goes in unchanged, so a new row holding free text
// must be added here or its markup characters reach the output as they are.
unsigned StepsOf(int row)
{
    switch (row) {
    case X::kTitle:
    case X::kFileName:
    case X::kFilterName:
    case X::kCategories:
    case X::kToday:
    case X::kNow:
    case X::kPriorityName:
    case X::kCategory:
    case X::kContact:
    case X::kKeywords:
        return kEscape | kEncode;
    case X::kParentText:
    case X::kParentNote:
    case X::kPath:
        return kOneLineBreak | kEscape | kEncode;
    case X::kText:
    case X::kNote:
        return kOneLineBreak | kEscape | kLinks | kNewline | kEncode;
    case X::kMaskedText:
    case X::kMaskedNote:
        return kOneLineBreak | kMask | kEncode;
    default:
        return 0;
    }
}

// Makes one LF of a CR LF pair and of a CR on its own, so "a\r\n\rb" becomes "a\n\nb". An LF
// without a CR before it is copied unchanged.
std::string ToLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a pair, which would otherwise count as a second line break.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Unsigned(std::uint32_t value) { return std::to_string(value); }

// Upper-case digits without leading zeros: 255 gives "0xFF". The longest result has ten
// characters, so the buffer is large enough.
std::string Hex(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

// Every occurrence of from, left to right; what is put in is not searched again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position without moving forward, so the loop below
    // would never end.
    if (from.empty())
        return;
    std::size_t pos = text.find(from);
    if (pos == std::string::npos)
        return;
    std::string out;
    std::size_t done = 0;
    while (pos != std::string::npos) {
        out.append(text, done, pos - done);
        out += to;
        done = pos + from.size();
        pos = text.find(from, done);
    }
    out.append(text, done, std::string::npos);
    text.swap(out);
}

// Seconds since 1 January 1970, the date's calendar fields taken as local time, in the low 32 bits; "0"
// for no date and for dates before 1970, which have no such value.
std::string SecondsSince1970(const COleDateTime& date)
{
    // A date value of exactly 0 stands for no date.
    if (date.GetValue() == 0.0 || !date.IsValid())
        return "0";
    std::tm tm{};
    // tm_year counts from 1900, so 70 is the year 1970.
    if (!date.ToTm(tm) || tm.tm_year < 70)
        return "0";
    const std::time_t t = std::mktime(&tm);
    // Covers both a failed conversion (-1) and early hours of 1 January 1970 east of Greenwich:
    // 00:30 at one hour ahead is -1800 seconds and gives "0".
    if (t < 0)
        return "0";
    return std::to_string(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) & 0xFFFFFFFFu));
}

// The time of day in the user's time format.
std::string FormatUserTime(const COleDateTime& when)
{
    std::tm tm{};
    if (!when.ToTm(tm))
        return {};
    // Without a user locale the fixed 24-hour format and the plain strftime are used; the same
    // fixed format stands in when the locale has no time format of its own.
    const locale_t locale = GetUserTimeLocaleOrC();
    std::string format = locale ? nl_langinfo_l(T_FMT, locale) : "";
    if (format.empty())
        format = "%H:%M:%S";
    char buffer[128];
    const std::size_t n = locale ? strftime_l(buffer, sizeof buffer, format.c_str(), &tm, locale)
                                 : std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    // strftime returns 0 when the result does not fit, so the outcome is then an empty string. The
    // length is taken from n because the buffer's content is unspecified in that case.
    return std::string(buffer, n);
}

// Reads a quoted argument starting after the quote at quote; closing receives the index of its closing
// quote. A backslash takes the next character literally.
bool ReadQuoted(const std::string& text, std::size_t quote, std::string& argument, std::size_t& closing)
{
    // Cleared first because the argument is built up character by character. After a failure it
    // holds the part read so far, so callers must use it only when the result is true.
    argument.clear();
    for (std::size_t i = quote + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // A backslash as the last character has nothing to take, so the argument counts as
            // unclosed.
            if (++i >= text.size())
                return false;
            argument += text[i];
        } else if (c == '"') {
            closing = i;
            return true;
        } else {
            argument += c;
        }
    }
    return false;
}

// #LEVEL( repeats its argument: what it puts in is not searched for further #LEVEL( macros, so nested
// arguments cannot multiply the output.
void ExpandLevelMacros(std::string& text, int depth)
{
    // Works in two phases. The first copies the text to out, putting in depth copies of each
    // argument, until the text ends or a macro cannot be read; the second handles what follows an
    // unreadable macro. With depth 3, #LEVEL("ab")# becomes "ababab"; with depth 0 the macro
    // disappears. depth must not be negative, since it is converted to an unsigned size for the
    // reserve.
    static const std::string open = "#LEVEL(";
    std::size_t found = text.find(open);
    if (found == std::string::npos)
        return;
    std::vector<std::pair<std::string, std::string>> expanded;
    std::string out;
    std::size_t done = 0;
    while (found != std::string::npos) {
        std::string macroText, argument;
        if (!ParseMacroArgument(text, found, macroText, argument))
            break;
        std::string replacement;
        replacement.reserve(argument.size() * static_cast<std::size_t>(depth));
        for (int i = 0; i < depth; ++i)
            replacement += argument;
        out.append(text, done, found - done);
        out += replacement;
        // Must come before macroText is moved into the list below, because its length is gone
        // afterwards.
        done = found + macroText.size();
        if (std::none_of(expanded.begin(), expanded.end(), [&](const auto& e) { return e.first == macroText; }))
            expanded.emplace_back(std::move(macroText), std::move(replacement));
        // Searches the source text from behind the macro, never out, which is why an argument that
        // itself contains "#LEVEL(" is not expanded again.
        found = text.find(open, done);
    }
    // From an unreadable macro on the text stays as written, except where a macro already expanded occurs
    // again: every occurrence of a macro is expanded.
    while (found != std::string::npos) {
        // Only exact copies of a macro in the list are replaced here. For anything else done stays
        // where it is, so the skipped text is copied later together with what follows it.
        bool replaced = false;
        for (const auto& [macroText, replacement] : expanded) {
            if (text.compare(found, macroText.size(), macroText) == 0) {
                out.append(text, done, found - done);
                out += replacement;
                done = found + macroText.size();
                replaced = true;
                break;
            }
        }
        // Moving on by one character after a miss keeps the search from finding the same
        // unreadable macro forever.
        found = text.find(open, replaced ? done : found + 1);
    }
    out.append(text, done, std::string::npos);
    text.swap(out);
}

}  // namespace

// The first quote after position opens the argument, whatever stands before it. On failure
// macroText is left untouched, while argument may already have changed.
bool ParseMacroArgument(const std::string& text, std::size_t position, std::string& macroText, std::string& argument)
{
    const std::size_t quote = text.find('"', position);
    if (quote == std::string::npos)
        return false;
    std::size_t closing = 0;
    if (!ReadQuoted(text, quote, argument, closing))
        return false;
    // The macro ends at the first ")#" behind the closing quote, and anything between the two
    // belongs to the macro and vanishes with it. For #TASK("x")# at position 0 the closing quote
    // is at 8 and ")#" at 9, so macroText is the 11 characters from 0.
    const std::size_t end = text.find(")#", closing + 1);
    if (end == std::string::npos)
        return false;
    macroText = text.substr(position, end + 2 - position);
    return true;
}

// Reads a macro such as #STATUS("open","done")# and puts in the first argument for an unfinished
// item or the second for one at 100 percent. The text is unchanged when false is returned, and the
// caller relies on that to stop its loop.
bool ExpandStatusMacro(const COutlineItem& item, std::string& text, std::size_t start, bool toDoOnly)
{
    const std::size_t endQuote = text.find("\")#", start);
    if (endQuote == std::string::npos)
        return false;
    // Cannot fail: the quote found at endQuote lies at or after start, so there is at least that
    // one.
    const std::size_t firstQuote = text.find('"', start);
    std::string open, done;
    std::size_t firstClosing = 0, secondClosing = 0;
    // If the first argument closes at or behind endQuote, there is no room for a second one and
    // the macro is unreadable.
    if (!ReadQuoted(text, firstQuote, open, firstClosing) || firstClosing >= endQuote)
        return false;
    const std::size_t secondQuote = text.find('"', firstClosing + 1);
    // The bound is tested before reading because a missing quote gives npos, and ReadQuoted would
    // wrap around to the start of the text. A second argument closing behind endQuote means that
    // the quote found there was escaped, so it does not end the macro.
    if (secondQuote >= endQuote || !ReadQuoted(text, secondQuote, done, secondClosing) || secondClosing > endQuote)
        return false;
    const std::string macroText = text.substr(start, endQuote + 3 - start);
    std::string replacement;
    if (item.GetType() != kItemSimple && !(toDoOnly && item.GetType() == kItemTask))
        replacement = item.GetPercentComplete() == 100 ? done : open;
    // Identical copies are replaced together, since the same item gives them the same result.
    ReplaceAll(text, macroText, replacement);
    return true;
}

// Must run once per value: a second run would take the UTF-8 bytes for ANSI characters and garble
// everything outside ASCII.
void ConvertAnsiToUtf8(std::string& value) { value = AnsiToUtf8(value); }

// ---- the table ----------------------------------------------------------------------------------------

void CTemplateExporter::InitMacroTable()
{
    // Clears all the values, also those of the title, file and filter name rows. The loop at the
    // end starts at kNumbering and does not refill these three, so their values reach the table
    // through PrepareOutlineValues.
    for (int row = 0; row < kMacroCount; ++row) {
        macros[row].name = kMacroNames[row];
        macros[row].value.clear();
    }
    noteCounter = 0;
    // "1" when the first numbering style is set, otherwise "0"; the other styles do not count.
    outlineValues[kNumbering] = std::string(1, outline->numberingStyles[0] != 0 ? '1' : '0');
    const CCategoryList& categories = outline->items.GetCategories();
    std::string names;
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        if (slot > 0)
            names += ',';
        names += categories.GetName(slot);
    }
    outlineValues[kCategories] = names;
    std::string collapsed;
    // The ids are joined with commas and no blanks, in the order of the collection, so 3 and 8
    // give "3,8".
    for (const std::uint32_t id : outline->collapsedIds) {
        if (!collapsed.empty())
            collapsed += ',';
        collapsed += Unsigned(id);
    }
    outlineValues[kCollapsedItems] = collapsed;
    // One reading of the clock serves both #TODAY# and #NOW#, so the two cannot show different
    // days around midnight.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    std::string today;
    FormatItemDate(now, today);
    outlineValues[kToday] = today;
    outlineValues[kNow] = today + " " + FormatUserTime(now);
    for (int row = kNumbering; row < kFirstItemRow; ++row)
        macros[row].value = outlineValues[row];
}

void CTemplateExporter::PrepareOutlineValues()
{
    // Starts from the unprepared texts in outlineValues rather than from the table, so calling it
    // again, for instance after the markup has changed, does not escape or encode a value twice.
    // It must run after the template's options are known, because the steps depend on them.
    for (int row = 0; row < kFirstItemRow; ++row)
        macros[row].value = PrepareText(outlineValues[row], row);
}

// The order of the steps matters. Escaping comes before linking, or the link tags would be escaped
// too. Linking comes before the line-break text goes in, because an address ends at a line feed
// and would otherwise swallow a following "<br>". Encoding comes last, so that the line-break text
// is converted along with the value.
std::string CTemplateExporter::PrepareText(std::string value, int row) const
{
    const unsigned steps = StepsOf(row);
    if (steps & kOneLineBreak)
        value = ToLf(value);
    if (steps & kMask)
        MaskText(value);
    if (steps & kEscape)
        EscapeMarkup(value);
    if (steps & kLinks)
        TagUrls(value);
    // With "<br>" as the template's text, "a\r\nb" has become "a\nb" by now and ends as "a<br>b".
    // The text is put in after escaping, so its own markup survives. When it is empty, the line
    // feeds stay.
    if ((steps & kNewline) && !noteNewline.empty())
        ReplaceAll(value, "\n", noteNewline);
    if (steps & kEncode)
        EncodeValue(value);
    return value;
}

// Fills all item rows for one item, whichever macros a section uses. The private overload does the
// work and computes only the rows asked for.
void CTemplateExporter::FillItemValues(const COutlineItem& item)
{
    int index = item.GetPosition();
    // The item's stored position is trusted only if that very object stands there; otherwise the
    // item is looked up by id. If that fails too, the table keeps the values of the item before.
    if (index < 0 || index >= outline->GetItemCount() || outline->GetItem(index) != &item)
        index = outline->items.FindIndexById(item.GetId());
    if (index < 0)
        return;
    // Remembered so that a section written without an item can use this item's values.
    lastIndex = index;
    lastNoteNumber = item.GetNote().empty() ? 0 : noteCounter;
    MacroRows rows;
    rows.set();
    FillItemValues(index, lastNoteNumber, rows);
}

// Fills the requested rows from the outline's item at index, which must be valid. Rows not
// requested keep their old values, possibly those of another item, so rows must cover every item
// macro the text about to be written contains.
void CTemplateExporter::FillItemValues(int index, int noteNumber, const MacroRows& rows)
{
    const COutlineItem& item = *outline->GetItem(index);
    const bool simple = item.GetType() == kItemSimple;
    auto want = [&](int row) { return rows.test(static_cast<std::size_t>(row)); };
    // Every value set here passes through PrepareText, so pass it unescaped and in the ANSI code
    // page.
    auto set = [&](int row, std::string value) { macros[row].value = PrepareText(std::move(value), row); };
    auto dateText = [&](const COleDateTime& date) {
        std::string out;
        // For simple items the date stays empty; the template's text for a missing date is passed
        // only for the other types.
        if (!simple)
            FormatItemDate(date, out, noDate.c_str());
        return out;
    };

    if (want(kId))
        set(kId, Unsigned(item.GetId()));
    if (want(kIdX))
        set(kIdX, Hex(item.GetId()));
    if (want(kModifiedX))
        set(kModifiedX, Hex(item.GetModifiedMask()));
    // The three parent rows share one lookup and are set together. An item without a parent gets
    // "0" as the id and empty texts.
    if (want(kParent) || want(kParentText) || want(kParentNote)) {
        const int parent = outline->items.FindParent(index);
        const COutlineItem* p = parent >= 0 ? outline->GetItem(parent) : nullptr;
        set(kParent, p ? Unsigned(p->GetId()) : "0");
        set(kParentText, p ? p->GetText() : std::string());
        set(kParentNote, p ? p->GetNote() : std::string());
    }
    if (want(kPosition))
        set(kPosition, Unsigned(static_cast<std::uint32_t>(item.GetPosition())));
    if (want(kPrevious))
        set(kPrevious, Unsigned(item.GetPosHint()));
    if (want(kPreviousX))
        set(kPreviousX, Hex(item.GetPosHint()));
    // Counted from the level of the export's top items: with a base level of 2, an item at level 4
    // gives #LEVEL# 2 and #LEVEL1# 3. Both levels are converted to int first, since an unsigned
    // subtraction would wrap for an item above the base.
    const int depth = static_cast<int>(item.GetLevel()) - static_cast<int>(baseLevel);
    if (want(kLevel))
        set(kLevel, std::to_string(depth));
    if (want(kLevel1))
        set(kLevel1, std::to_string(depth + 1));
    if (want(kType))
        set(kType, std::to_string(item.GetType()));
    if (want(kNumber))
        set(kNumber, ItemNumber(index));
    if (want(kFullNumber)) {
        // Stands in for a missing set of hidden items, as the call takes a reference.
        static const COutlineItemSet none;
        std::string number;
        GetFullNumber(outline->items, index, number, *outline, hidden ? *hidden : none);
        set(kFullNumber, number);
    }
    if (want(kPercent))
        set(kPercent, simple ? std::string() : std::to_string(item.GetPercentComplete()));
    // A stored 0 is shown as the template's own text for zero, which is "0" by default.
    if (want(kCustom1))
        set(kCustom1, item.GetCustom1() != 0 ? COutlineItem::FormatCustom1Xml(item.GetCustom1()) : customZero);
    if (want(kCreateDate)) {
        std::string created;
        FormatItemDate(item.GetCreateDate(), created);
        set(kCreateDate, created);
    }
    if (want(kStartDate))
        set(kStartDate, dateText(item.GetStartDate()));
    if (want(kDueDate))
        set(kDueDate, dateText(item.GetDueDate()));
    if (want(kCompletedDate))
        set(kCompletedDate, dateText(item.GetCompletedDate()));
    if (want(kCreateDateN))
        set(kCreateDateN, SecondsSince1970(item.GetCreateDate()));
    if (want(kStartDateN))
        set(kStartDateN, simple ? std::string() : SecondsSince1970(item.GetStartDate()));
    if (want(kDueDateN))
        set(kDueDateN, simple ? std::string() : SecondsSince1970(item.GetDueDate()));
    if (want(kCompletedDateN))
        set(kCompletedDateN, simple ? std::string() : SecondsSince1970(item.GetCompletedDate()));
    if (want(kElapsedDuration)) {
        std::string elapsed;
        if (!simple) {
            // Both end days count: a start at 45000 and a due date at 45002 give 3 days.
            const double days = item.GetDueDate().GetValue() - item.GetStartDate().GetValue() + 1.0;
            // Rounding to whole seconds before cutting to whole days absorbs the floating-point
            // error of the subtraction: 2.9999999999 days become 259200 seconds and so 3 days, not
            // 2.
            const double seconds = std::round(days * 86400.0);
            const double whole = std::trunc(seconds / 86400.0);
            // Clamped because converting a double outside the range of int is undefined.
            elapsed = std::to_string(static_cast<int>(std::clamp(whole, -2147483648.0, 2147483647.0)));
        }
        set(kElapsedDuration, elapsed);
    }
    const int priority = item.GetPriority();
    if (want(kPriority))
        set(kPriority, std::to_string(priority));
    // Priorities 1 to 5 map to entries 0 to 4; the test also keeps other values from reading
    // outside the array.
    if (want(kPriorityName))
        set(kPriorityName, priority >= 1 && priority <= 5 ? priorityNames[priority - 1] : std::string());
    if (want(kCategory))
        set(kCategory, item.GetCategory() == 0 ? noCategory : outline->GetCategoryName(item.GetCategory()));
    if (want(kCategoryNumber))
        set(kCategoryNumber, std::to_string(item.GetCategory()));
    if (want(kColor)) {
        const std::uint32_t color = outline->GetItemColor(item);
        char buffer[16];
        // The lowest byte of the color is written first, so 0x0000FF gives "#FF0000".
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu);
        set(kColor, buffer);
    }
    if (want(kCollapsed))
        set(kCollapsed, outline->IsCollapsed(item) ? "1" : "0");
    if (want(kText))
        set(kText, item.GetText());
    if (want(kPath)) {
        std::string path;
        outline->GetAncestorPath(index, "\\", path);
        set(kPath, path);
    }
    if (want(kContact))
        set(kContact, item.GetContact());
    if (want(kKeywords))
        set(kKeywords, item.GetKeywords());
    if (want(kNote))
        set(kNote, item.GetNote());
    // An item without a note gets an empty text instead of a number, whatever noteNumber is.
    if (want(kNoteNumber))
        set(kNoteNumber, item.GetNote().empty() ? std::string() : std::to_string(noteNumber));
    if (want(kMaskedText))
        set(kMaskedText, item.GetText());
    if (want(kMaskedNote))
        set(kMaskedNote, item.GetNote());
}

// ---- value steps ----------------------------------------------------------------------------------------

void CTemplateExporter::MaskText(std::string& value)
{
    // Works byte by byte and keeps the length: "Call Bob" becomes "aaaa aaa". Blanks and line
    // breaks stay, so the layout remains visible, and bytes from 0x80 to 0xFE stay as they are.
    for (char& c : value) {
        const auto b = static_cast<unsigned char>(c);
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if ((b < 0x80 && !blank) || b == 0xFF)
            c = 'a';
    }
}

void CTemplateExporter::EscapeMarkup(std::string& value) const
{
    if (markup == kMarkupNone)
        return;
    std::string out = EscapeHtml(value);
    if (markup == kMarkupXml) {
        // XML gets the apostrophe replaced in addition to what EscapeHtml does. The search goes on
        // 6 characters later, behind the "&apos;" just put in.
        for (std::size_t at = out.find('\''); at != std::string::npos; at = out.find('\'', at + 6))
            out.replace(at, 1, "&apos;");
    }
    value.swap(out);
}

// Expects text that is already escaped, because the address goes into both the href attribute and
// the link text without further treatment.
void CTemplateExporter::TagUrls(std::string& value) const
{
    if (markup != kMarkupHtml || !tagUrls)
        return;
    static const std::string_view prefixes[] = {"http://", "https://", "ftp://", "file://", "file:\\", "mailto:"};
    // One pass: an address inside a link already made is not linked again.
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        const std::string_view rest = std::string_view(value).substr(i);
        const bool isAddress = std::any_of(std::begin(prefixes), std::end(prefixes),
                                           [&](std::string_view p) { return rest.substr(0, p.size()) == p; });
        // The prefixes are tried at every position, also inside a word, and upper and lower case
        // must match.
        if (!isAddress) {
            out += value[i++];
            continue;
        }
        std::size_t end = i;
        while (end < value.size() && value[end] != ' ' && value[end] != '\t' && value[end] != '\n' && value[end] != '\r')
            ++end;
        // A full stop that ends a sentence is not part of the address.
        if (value[end - 1] == '.')
            --end;
        // A full stop cut off above is not lost: i moves to it, and the next turn copies it as
        // ordinary text behind the link.
        const std::string address = value.substr(i, end - i);
        out += "<a href=\"" + address + "\">" + address + "</a>";
        i = end;
    }
    value.swap(out);
}

void CTemplateExporter::EncodeValue(std::string& value) const
{
    if (encode)
        ConvertAnsiToUtf8(value);
}

// ---- macros in section texts ------------------------------------------------------------------------------

void CTemplateExporter::ExpandFunctionMacros(const COutlineItem& item, std::string& text) const
{
    if (text.find("#") == std::string::npos)
        return;
    // An item above the base level is treated as depth 0, which removes its #LEVEL( macros.
    ExpandLevelMacros(text, std::max(0, static_cast<int>(item.GetLevel()) - static_cast<int>(baseLevel)));
    // The other kinds put in at most a part of the macro's own text, so each expansion shortens the text
    // and the search may start again from the start.
    for (const bool toDoOnly : {false, true}) {
        const char* open = toDoOnly ? "#TODO_STATUS(" : "#STATUS(";
        for (std::size_t found = text.find(open); found != std::string::npos; found = text.find(open))
            if (!ExpandStatusMacro(item, text, found, toDoOnly))
                break;
    }
    for (const bool task : {true, false}) {
        const char* open = task ? "#TASK(" : "#SIMPLE(";
        const bool chosen = task ? item.GetType() == kItemTask : item.GetType() == kItemSimple;
        for (std::size_t found = text.find(open); found != std::string::npos; found = text.find(open)) {
            std::string macroText, argument;
            if (!ParseMacroArgument(text, found, macroText, argument))
                break;
            // When the item is of the other type the whole macro is removed, including its
            // argument.
            ReplaceAll(text, macroText, chosen ? argument : std::string());
        }
    }
}

// Returns the macros of a text by position and without overlaps, leaving the text alone so that
// ReplaceMacros can build its result in one pass.
std::vector<CTemplateExporter::Occurrence> CTemplateExporter::FindMacros(const std::string& text) const
{
    std::vector<Occurrence> found;
    if (text.find('#') == std::string::npos)
        return found;
    // In table order: where an earlier macro was found, a later one does not match.
    std::vector<char> taken(text.size(), 0);
    for (int row = 0; row < kMacroCount; ++row) {
        const std::string& name = macros[row].name;
        std::size_t pos = text.find(name);
        while (pos != std::string::npos) {
            // Two names can share a "#". In "#TEXT#TITLE#" the title row comes first in the table
            // and takes the shared one, so only #TITLE# is found and "#TEXT" stays as plain text.
            const bool free = std::none_of(taken.begin() + static_cast<std::ptrdiff_t>(pos),
                                           taken.begin() + static_cast<std::ptrdiff_t>(pos + name.size()),
                                           [](char t) { return t != 0; });
            if (!free) {
                // Only one character further, since a free occurrence may begin inside the one
                // that was rejected.
                pos = text.find(name, pos + 1);
                continue;
            }
            std::fill(taken.begin() + static_cast<std::ptrdiff_t>(pos),
                      taken.begin() + static_cast<std::ptrdiff_t>(pos + name.size()), 1);
            found.push_back({pos, pos + name.size(), row});
            pos = text.find(name, pos + name.size());
        }
    }
    // The search went row by row, while ReplaceMacros needs the order of the text. No two
    // occurrences begin at the same place, so the order is unambiguous.
    std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) { return a.begin < b.begin; });
    return found;
}

// Copies the stretches between the macros and the values into a new text. Since the positions were
// all found beforehand, a value that looks like a macro, such as an item text reading "#NOTE#",
// goes in literally.
void CTemplateExporter::ReplaceMacros(std::string& text) const
{
    const std::vector<Occurrence> found = FindMacros(text);
    if (found.empty())
        return;
    std::string out;
    std::size_t done = 0;
    for (const Occurrence& o : found) {
        out.append(text, done, o.begin - done);
        out += macros[o.row].value;
        done = o.end;
    }
    out.append(text, done, std::string::npos);
    text.swap(out);
}
