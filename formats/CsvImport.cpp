/*
 * Turns the bytes of a comma-separated file into the items of an outline. The bytes are decoded to
 * the ANSI code page and cut into lines; the first line decides whether the columns come from a
 * header or from the default order, and every further record becomes one item. The line reader's
 * position is shared state: a quoted text or note may pull more lines from it while a row is being
 * read. Rows are collected in a scratch outline, which is repaired and then swapped with the
 * caller's.
 */
#include "CsvImport.h"

#include "CodePage.h"
#include "File.h"
#include "ImportSupport.h"
#include "Outline.h"
#include "OutlineState.h"
#include "Locales.h"
#include "XmlNode.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace {

// Field bits of the columns: the bits of the item's modified-field mask.
constexpr std::uint32_t kColumnId = FieldBit(kFieldId);
constexpr std::uint32_t kColumnCreated = FieldBit(kFieldCreated);
constexpr std::uint32_t kColumnStart = FieldBit(kFieldStart);
constexpr std::uint32_t kColumnDue = FieldBit(kFieldDue);
constexpr std::uint32_t kColumnCompleted = FieldBit(kFieldCompleted);
constexpr std::uint32_t kColumnLevel = FieldBit(kFieldLevel);
constexpr std::uint32_t kColumnPercent = FieldBit(kFieldPercent);
constexpr std::uint32_t kColumnPriority = FieldBit(kFieldPriority);
constexpr std::uint32_t kColumnType = FieldBit(kFieldType);
constexpr std::uint32_t kColumnCustom = FieldBit(kFieldCustom);
constexpr std::uint32_t kColumnContact = FieldBit(kFieldContact);
constexpr std::uint32_t kColumnKeywords = FieldBit(kFieldKeywords);
constexpr std::uint32_t kColumnText = FieldBit(kFieldText);
constexpr std::uint32_t kColumnNotes = FieldBit(kFieldNotes);
constexpr std::uint32_t kColumnCategory = FieldBit(kFieldCategory);

// The export's column order, read when the file has no header line.
const std::vector<std::uint32_t>& DefaultColumns()
{
    // Order is meaning here: the first field of a line goes to the first entry, and so on. An
    // entry moved or inserted shifts the fields of files without a header.
    static const std::vector<std::uint32_t> columns = {
        kColumnText,    kColumnId,      kColumnType,   kColumnLevel,     kColumnPercent,
        kColumnPriority, kColumnCustom, kColumnCreated, kColumnStart,    kColumnDue,
        kColumnCompleted, kColumnCategory, kColumnKeywords, kColumnContact, kColumnNotes};
    return columns;
}

// A line read from the file gets its line break back: LF after a CR it still ends in, else CR LF.
void AddLineBreak(std::string& line)
{
    // ReadLine removes one CR at most, so a line stored as a CR CR LF arrives as a CR; adding just
    // the LF keeps that from becoming two breaks.
    const std::size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n')
        return;
    if (n > 0 && line[n - 1] == '\r')
        line += '\n';
    else
        line += "\r\n";
}

// An unclosed quoted field holds the line break the reader gave its last line; that break is not data.
void StripLineBreak(std::string& field)
{
    // Takes off a single break, with CR LF counting as one. Earlier breaks inside the field are
    // data and stay.
    if (field.size() >= 2 && field.compare(field.size() - 2, 2, "\r\n") == 0)
        field.resize(field.size() - 2);
    else if (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
        field.pop_back();
}

// The file's bytes as text in the ANSI code page.
std::string DecodeText(std::string_view bytes)
{
    // The mark must go in either case, or it would become part of the first field and a header
    // name there would not be recognised.
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom)
        bytes.remove_prefix(3);
    if (GetAnsiCodePage() == CP_UTF8) {
        if (IsValidUtf8(bytes))
            return std::string(bytes);
        // Bytes that are no UTF-8 come from the older Windows program's code page.
        std::string text;
        text.reserve(bytes.size() + bytes.size() / 8);
        // Valid sequences are copied whole and each byte that fails is converted alone, so a file
        // mixing both encodings keeps its good parts. A lone byte 0xE9, for example, becomes the
        // two-byte UTF-8 form of é. The loop relies on a failed decode leaving offset where it
        // was.
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            const std::size_t start = offset;
            char32_t codePoint;
            if (DecodeUtf8At(bytes, offset, codePoint)) {
                text.append(bytes.substr(start, offset - start));
            } else {
                text += ConvertCodePage(bytes.substr(offset, 1), CP_WINDOWS_1252, CP_UTF8);
                ++offset;
            }
        }
        return text;
    }
    // The mark proves the bytes to be UTF-8; without it they are taken to be in the ANSI code page
    // already.
    return bom ? ConvertCodePage(bytes, CP_UTF8, GetAnsiCodePage()) : std::string(bytes);
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The user's short date form, as the export writes dates (four-digit years), and the form as the locale
// gives it.
bool ParseUserShortDate(const std::string& text, COleDateTime& out)
{
    const locale_t user = GetUserTimeLocaleOrC();
    if (!user)
        return false;
    std::string shortForm = nl_langinfo_l(D_FMT, user);
    if (shortForm.empty())
        return false;
    // Changes %d/%m/%y into %d/%m/%Y. The extra step over the character after a percent sign keeps
    // the second half of %% from being read as the start of another specifier.
    std::string fourDigits = shortForm;
    for (std::size_t i = 0; i + 1 < fourDigits.size(); ++i)
        if (fourDigits[i] == '%') {
            if (fourDigits[i + 1] == 'y')
                fourDigits[i + 1] = 'Y';
            ++i;
        }
    // strptime follows the calling thread's locale, so it is switched for the parse. The loop is
    // left by break, not return, so that the previous locale is put back below.
    const locale_t previous = uselocale(user);
    bool ok = false;
    // Under %d/%m/%y the text 31/12/2024 would give the year 20 and leave 24 over, so it matches
    // only the four-digit form. The locale's own form is the second chance for texts with a
    // two-digit year.
    for (const std::string& format : {fourDigits, shortForm}) {
        std::tm tm{};
        const char* end = strptime(text.c_str(), format.c_str(), &tm);
        if (!end)
            continue;
        // Trailing white space is accepted, but any other remainder, such as a time of day,
        // rejects this form.
        while (*end && IsCSpace(*end))
            ++end;
        if (*end)
            continue;
        COleDateTime date;
        // tm counts years from 1900 and months from 0: 124 and 11 stand for December 2024.
        if (date.SetDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) == 0) {
            out = date;
            ok = true;
            break;
        }
    }
    uselocale(previous);
    return ok;
}

}  // namespace

// ---- lines ----------------------------------------------------------------------------------------------

bool CCsvLineReader::ReadLine(std::string& line)
{
    // A line feed at the very end opens no further line: after "a" and LF the position equals the
    // size, and the next call returns false.
    if (position >= text.size())
        return false;
    const std::size_t end = text.find('\n', position);
    // A last line without LF is returned as it stands, a final CR included; AddLineBreak completes
    // it later.
    if (end == std::string::npos) {
        line.assign(text, position, std::string::npos);
        position = text.size();
        return true;
    }
    line.assign(text, position, end - position);
    position = end + 1;
    // Text mode: CR LF reads as a line end; a CR of its own stays.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// ---- fields ---------------------------------------------------------------------------------------------

std::string ReadCsvQuotedField(const std::string& line, std::size_t& position, bool* incomplete)
{
    // Starts behind the opening quote, or at the beginning of a continuation line. From a""b",1 it
    // returns a"b and leaves position on the comma, which the caller has to step over.
    std::string field;
    while (position < line.size()) {
        const char c = line[position];
        if (c == '"') {
            if (position + 1 < line.size() && line[position + 1] == '"') {
                field += '"';
                position += 2;
                continue;
            }
            ++position;
            if (incomplete)
                *incomplete = false;
            return field;
        }
        field += c;
        ++position;
        // Line breaks in a field are CR LF.
        if (c == '\r' && (position >= line.size() || line[position] != '\n'))
            field += '\n';
    }
    // The line ran out before a closing quote. The part read so far, line break included, is
    // returned so that a caller can append the next line.
    if (incomplete)
        *incomplete = true;
    return field;
}

std::string ReadCsvField(const std::string& line, std::size_t& position, bool* incomplete)
{
    // Cleared first because the unquoted branch never sets it.
    if (incomplete)
        *incomplete = false;
    while (position < line.size() && line[position] == ' ')
        ++position;
    if (position < line.size() && line[position] == '"') {
        ++position;
        std::string field = ReadCsvQuotedField(line, position, incomplete);
        // Whatever stands between the closing quote and the next comma is dropped: "ab"x,c gives
        // ab, and the next field starts at c. Without a comma, position ends at the end of the
        // line.
        while (position < line.size() && line[position] != ',')
            ++position;
        if (position < line.size())
            ++position;
        return field;
    }
    // Leading blanks were skipped above, but trailing ones belong to the value. Quotes inside an
    // unquoted field are ordinary characters.
    const std::size_t start = position;
    while (position < line.size() && line[position] != ',' && line[position] != '\r')
        ++position;
    std::string field = line.substr(start, position - start);
    // A CR is not stepped over: the rest of the line reads as empty fields.
    if (position < line.size() && line[position] == ',')
        ++position;
    return field;
}

std::string ReadCsvMultiLineField(CCsvLineReader& file, std::string& line, std::size_t& position, bool* incomplete)
{
    bool open = false;
    std::string field = ReadCsvField(line, position, &open);
    // Each further line replaces the caller's line and position, so the columns that follow
    // continue on the line where the quote closed. A line "one followed by a line two",5 gives
    // one, CR LF, two, with position at the 5.
    while (open) {
        std::string next;
        if (!file.ReadLine(next)) {
            // The file ended inside the quotes: the field ends as it is, without the last line's break.
            StripLineBreak(field);
            // Puts position at the end of the line so that the row's remaining columns read as
            // empty.
            position = line.size();
            break;
        }
        line = std::move(next);
        AddLineBreak(line);
        position = 0;
        field += ReadCsvQuotedField(line, position, &open);
        if (!open && position < line.size() && line[position] == ',')
            ++position;
    }
    // Still true only when the file ended inside the quotes.
    if (incomplete)
        *incomplete = open;
    return field;
}

std::int32_t ReadCsvInt(std::string_view field)
{
    // Reads as far as the digits go: 12abc gives 12, and a field without leading digits gives 0.
    std::size_t i = 0;
    while (i < field.size() && IsCSpace(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    std::int64_t value = 0;
    // Capping at 2^31 at every digit keeps the 64-bit value from overflowing however long the
    // number is. The cap lies one above INT32_MAX so that the negative limit stays reachable:
    // 99999999999 ends as 2147483647 and -99999999999 as -2147483648.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), std::int64_t{1} << 31);
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

double ReadCsvDecimal(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && IsCSpace(field[i]))
        ++i;
    // from_chars accepts a minus sign but no plus sign, so a plus is skipped by hand.
    if (i < field.size() && field[i] == '+')
        ++i;
    double value = 0.0;
    // Independent of the locale: the decimal sign is a point, and reading stops at the first
    // character that does not fit, so 2.5x gives 2.5 and 2,5 gives 2. A field without a number, or
    // one out of range, gives 0.
    const auto result = std::from_chars(field.data() + i, field.data() + field.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

COleDateTime ReadCsvDate(std::string_view field)
{
    std::size_t begin = 0;
    while (begin < field.size() && IsCSpace(field[begin]))
        ++begin;
    const std::string text(field.substr(begin));
    if (text.empty())
        return COleDateTime(0.0);
    COleDateTime date;
    // The user's form goes first, so an ambiguous text such as 03/04/2024 is read in the day and
    // month order of the user's locale.
    if (ParseUserShortDate(text, date))
        return date;
    return ParseXmlDate(text, COleDateTime(0.0));
}

// ---- the importer ---------------------------------------------------------------------------------------

CCsvImporter::CCsvImporter(COutline* outline) : outline(outline) {}

CCsvImporter::~CCsvImporter() = default;

int CCsvImporter::FindColumnName(const std::string& name)
{
    // Gives the column's field bit, or -1 for an unknown name. Callers must test for -1 before
    // converting to unsigned.
    return XmlNameToEnum(g_xmlCsvColumnName, name, -1);
}

bool CCsvImporter::ImportFile(const std::string& path)
{
    std::string bytes;
    // An unreadable file leaves the outline untouched. True means that the file was read, not that
    // it held any rows.
    if (!ReadFileBytes(path, bytes))
        return false;
    ImportBytes(bytes);
    return true;
}

void CCsvImporter::ImportBytes(std::string_view bytes)
{
    CCsvLineReader file(DecodeText(bytes));
    COutline scratch;
    // The settings are copied because the scratch outline takes the caller's place in the swap.
    // Items are removed afterwards so that the rows start from an empty list.
    CopyOutlineSettings(scratch, *outline);
    scratch.RemoveAllItems();
    if (HasHeaderLine(file))
        ImportWithHeader(scratch, file);
    else
        ImportWithDefaultColumns(scratch, file);
    // Ids and levels come from the file: duplicates and broken levels are repaired like a loaded file's.
    scratch.ValidateAfterLoad(14);
    // Comes last so that an exception during decoding, reading or repair leaves the caller's
    // outline without half-imported rows.
    SwapOutlines(*outline, scratch);
}

bool CCsvImporter::HasHeaderLine(CCsvLineReader& file)
{
    std::string line;
    bool header = false;
    if (file.ReadLine(line)) {
        AddLineBreak(line);
        std::size_t position = 0;
        bool open = false;
        std::string field = ReadCsvField(line, position, &open);
        if (open)
            StripLineBreak(field);
        // The first field alone decides; the other names are looked at in ImportWithHeader.
        header = FindColumnName(field) != -1;
    }
    // Both import paths read from the top: one parses the header line again, the other needs it as
    // its first row.
    file.Rewind();
    return header;
}

void CCsvImporter::ImportWithHeader(COutline& target, CCsvLineReader& file)
{
    std::vector<std::uint32_t> columns;
    std::string line;
    if (file.ReadLine(line)) {
        AddLineBreak(line);
        std::size_t position = 0;
        // The first unknown name ends the list, and known names after it are ignored: known,
        // known, unknown, known gives two columns. Past the end of the line fields read as empty,
        // so the loop ends only because an empty name is not found in the table.
        for (;;) {
            bool open = false;
            std::string field = ReadCsvField(line, position, &open);
            if (open)
                StripLineBreak(field);
            const int bit = FindColumnName(field);
            if (bit == -1)
                break;
            columns.push_back(static_cast<std::uint32_t>(bit));
        }
    }
    // The reader now stands behind the header line, so rows start with the next one.
    ImportRows(target, file, columns);
}

void CCsvImporter::ImportWithDefaultColumns(COutline& target, CCsvLineReader& file)
{
    ImportRows(target, file, DefaultColumns());
}

void CCsvImporter::ImportRows(COutline& target, CCsvLineReader& file, const std::vector<std::uint32_t>& columns)
{
    CImportItemFactory factory(target);
    std::string line;
    // Every line read here makes an item, a blank one too. A short line still goes through all
    // columns; its missing fields read as empty, so a priority becomes 0 and a date the zero date.
    while (file.ReadLine(line)) {
        AddLineBreak(line);
        COutlineItem& item = factory.Append();
        std::size_t position = 0;
        for (const std::uint32_t column : columns) {
            // These two may span lines. The call changes line and position, and the next column
            // carries on from there.
            if (column == kColumnText || column == kColumnNotes) {
                const std::string field = ReadCsvMultiLineField(file, line, position, nullptr);
                if (column == kColumnText)
                    item.SetText(field);
                else
                    item.SetNote(field);
                continue;
            }
            bool open = false;
            // The other columns stay within their line: an unclosed quote ends at the line's end,
            // and the next line starts a new item.
            std::string field = ReadCsvField(line, position, &open);
            if (open)
                StripLineBreak(field);
            switch (column) {
            case kColumnId: {
                // Ids are unsigned 32-bit; anything else (0, negative, too large) keeps the new id.
                std::int64_t id = 0;
                // Parsed in 64 bits so that 4294967295 is accepted while 4294967296 is still seen
                // as too large. Characters after the digits are ignored, and a leading plus sign
                // makes the field unreadable.
                std::size_t i = 0;
                while (i < field.size() && IsCSpace(field[i]))
                    ++i;
                const auto result = std::from_chars(field.data() + i, field.data() + field.size(), id);
                if (result.ec == std::errc() && id > 0 && id <= 0xFFFFFFFFLL) {
                    item.SetId(static_cast<std::uint32_t>(id));
                    factory.NoteId(static_cast<std::uint32_t>(id));
                }
                break;
            }
            case kColumnCreated:
                item.SetCreateDate(ReadCsvDate(field));
                break;
            case kColumnStart:
                item.SetStartDate(ReadCsvDate(field));
                break;
            case kColumnDue:
                item.SetDueDate(ReadCsvDate(field));
                break;
            case kColumnCompleted:
                item.SetCompletedDate(ReadCsvDate(field));
                break;
            case kColumnLevel:
                // A negative level reads as a level far too deep, which the item stores as 0.
                item.SetLevel(static_cast<std::uint32_t>(ReadCsvInt(field)));
                break;
            case kColumnPercent:
                item.SetPercentComplete(ReadCsvInt(field));
                break;
            case kColumnPriority:
                item.SetPriority(ReadCsvInt(field));
                break;
            case kColumnType: {
                // Only the three item types; another number leaves the new item's type.
                const std::int32_t type = ReadCsvInt(field);
                if (type >= kItemSimple && type <= kItemTask)
                    item.SetType(type);
                break;
            }
            case kColumnCustom:
                item.SetCustom1Value(ReadCsvDecimal(field));
                break;
            case kColumnContact:
                item.SetContact(field);
                break;
            case kColumnKeywords:
                item.SetKeywords(field);
                break;
            case kColumnCategory:
                // The file holds category names; a new one is added to the outline being filled.
                // An empty field leaves the item's category as Append made it.
                if (!field.empty())
                    item.SetCategory(target.items.FindOrAddCategory(field));
                break;
            // A column with no case here has had its field read already, so the columns after it
            // stay aligned.
            default:
                break;
            }
        }
    }
}
