#pragma once
// Reads a handheld database file into an outline: this program's own handheld outline database (type
// "DATO", creator "QOtl"), and the outline databases of two other handheld applications (creator "TFst"
// with type "Outl", "ImpO" or "ImpT"; creator "APBF" with type "Data").
//
// The import is all or nothing: the database is read into a scratch outline that starts with the
// target's settings, and the target takes the result over only when the import succeeded. Records too
// short for their fields are skipped. After the import the container still holds the database, so that a
// partner synchronisation can write the merged outline back over it (CPdbExporter::ExportFile).

#include "TarvikAppInfo.h"

#include <string>
#include <string_view>

class COutline;

class CPdbImporter {
public:
    // Results of ImportFile.
    static constexpr int importOk = 0;
    // The file cannot be read, or its header, record list, a record or its app-info block is damaged, or
    // a database of the "APBF" kind has no records.
    static constexpr int importCannotRead = 1;
    static constexpr int importUnknownKind = 2;  // none of the three kinds

    explicit CPdbImporter(COutline* outline);
    virtual ~CPdbImporter() = default;
    CPdbImporter(const CPdbImporter&) = delete;
    CPdbImporter& operator=(const CPdbImporter&) = delete;

    // One import per importer: the container keeps what it read.
    int ImportFile(const std::string& path);
    // The same on the bytes of a whole file.
    int ImportImage(std::string_view bytes);

    CPrcFile& GetPrcFile() { return prcFile; }
    const CTarvikAppInfo& GetAppInfo() const { return appInfo; }

    // The three readers, on the outline that receives the items; the container has read the database.
    int ImportOwnDatabase(COutline& target);
    int ImportTfstDatabase(COutline& target);
    int ImportApbfDatabase(COutline& target);

private:
    COutline* outline;
    CTarvikAppInfo appInfo;
    CPrcFile prcFile;
};
