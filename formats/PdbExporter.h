#pragma once
// Writes an outline as a handheld outline database (".PDB", type "DATO", creator "QOtl"): the app-info
// block carries the outline's settings, one record per item in item order. Either a new database, or the
// merged outline written back over the database it was read from, keeping that database's header and the
// settings only the handheld uses.

#include "TarvikAppInfo.h"

#include <cstdint>
#include <string>

class COutline;
class CPrcFile;

class CPdbExporter {
public:
    // Results of ExportFile.
    static constexpr int exportOk = 0;
    static constexpr int exportCannotCreate = 1;  // the file could not be created or written, or too many items
    static constexpr int exportForeignPartner = 2;  // the partner is another application's database

    explicit CPdbExporter(COutline* outline);
    virtual ~CPdbExporter() = default;
    CPdbExporter(const CPdbExporter&) = delete;
    CPdbExporter& operator=(const CPdbExporter&) = delete;

    COutline* GetOutline() const { return outline; }

    // partner: null for a new database, or the container of the importer that has just read the database
    // this export replaces. A partner that is not of this program's kind is refused, so another
    // application's database is never overwritten with a mix of its header and this kind's content.
    // The file is written to a temporary file and renamed over path; a write error throws CFileException
    // and leaves an existing file as it was.
    int ExportFile(const std::string& path, CPrcFile* partner);

    // The database name for a path: the file name after the last '/', without the extension when the
    // last period follows the first character of the name.
    static std::string DatabaseNameFromPath(const std::string& path);
    // The unique id of the record at index, for a run starting at first: counts up from first through the
    // 24 bits the file holds, skipping 0.
    static std::uint32_t RecordUniqueId(std::uint32_t first, std::size_t index);

private:
    COutline* outline;
    PdbHeader header;
    CTarvikAppInfo appInfo;
};
