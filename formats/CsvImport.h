#pragma once
// CSV import: replaces the items of an outline with the rows of a comma-separated file, one item per line,
// fields in the columns a header line of known column names gives or, without one, in the column order of
// the program's own CSV export. Text and note fields may span several lines when quoted.
//
// The file is read as text: CR LF line ends become line ends, a UTF-8 byte-order mark is dropped, and with
// the UTF-8 code page, bytes that are not UTF-8 are read as Windows-1252 (files of the older program). The rows are read into a scratch
// outline that starts with the target's settings; the target takes it over, normalised, only at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class COleDateTime;
class COutline;

// The lines of a text file in memory, read as a text-mode file reads them: each without its line end.
class CCsvLineReader {
public:
    explicit CCsvLineReader(std::string text) : text(std::move(text)) {}
    // The next line, without its LF (and the CR before it); false at the end of the file.
    bool ReadLine(std::string& line);
    void Rewind() { position = 0; }

private:
    std::string text;
    std::size_t position = 0;
};

class CCsvImporter {
public:
    explicit CCsvImporter(COutline* outline);
    virtual ~CCsvImporter();
    CCsvImporter(const CCsvImporter&) = delete;
    CCsvImporter& operator=(const CCsvImporter&) = delete;

    // False when the file cannot be read: the outline is then unchanged. Otherwise the outline's items are
    // replaced by the file's rows (none for an empty file) and the answer is true.
    bool ImportFile(const std::string& path);
    // The same over the file's bytes.
    void ImportBytes(std::string_view bytes);

    // The field bit of a column name of the CSV column-name table (names compared with case), or -1.
    static int FindColumnName(const std::string& name);

private:
    bool HasHeaderLine(CCsvLineReader& file);
    void ImportWithHeader(COutline& target, CCsvLineReader& file);
    void ImportWithDefaultColumns(COutline& target, CCsvLineReader& file);
    void ImportRows(COutline& target, CCsvLineReader& file, const std::vector<std::uint32_t>& columns);

    COutline* outline;
};

// Field readers over one line that ends in its line break (as ImportRows gives it one); position advances.
// A quoted field not closed on its line sets *incomplete and holds the rest of the line, line break
// included.
std::string ReadCsvField(const std::string& line, std::size_t& position, bool* incomplete);
std::string ReadCsvQuotedField(const std::string& line, std::size_t& position, bool* incomplete);
// A field that may go on over the next lines of the file while its quotes are open; line and position
// then refer to the line where it closed.
std::string ReadCsvMultiLineField(CCsvLineReader& file, std::string& line, std::size_t& position, bool* incomplete);
// A decimal number as atol reads it, 0 when there is none; never depends on the locale.
std::int32_t ReadCsvInt(std::string_view field);
// A date in the user's short date form (as the export writes it) or another common form; 0 for an empty
// or unreadable field.
COleDateTime ReadCsvDate(std::string_view field);
// A decimal number of units such as "12.50", without the locale; 0 when there is none.
double ReadCsvDecimal(std::string_view field);
