#pragma once
// The Palm OS database container: record databases (".PDB") and resource databases (".PRC"), the
// big-endian stream in which app-info blocks are serialised, and the handheld's date words.
//
// Every number the handheld stores in more than one byte is big-endian. The 78-byte header is kept as the
// bytes of the file; its accessors convert each field as it is read or filled, so whole headers can be
// copied from one database to another as bytes.
//
// Text on the handheld is Windows-1252. The conversion to and from the ANSI code page happens here, at
// the boundary: the header's name, CPalmArchive's strings and PalmTextToAnsi / AnsiToPalmText.

#include "OleDate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CFile;

// A resource database image or bitmap that is not well formed.
class CPalmFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------
// Byte order and date words

std::uint32_t SwapBytes32(std::uint32_t value);
std::uint16_t SwapBytes16(std::uint16_t value);

// Big-endian loads and stores on raw bytes (independent of the host's byte order).
inline std::uint16_t LoadBigEndian16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void StoreBigEndian16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBigEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The date word: (year - 1904) << 9 | month << 5 | day. A date word holds the years 1904 to 2031 only;
// earlier dates pack as 1 Jan 1904 and later ones as 31 Dec 2031, so that order is kept. bigEndian swaps
// the two bytes. A date whose status is not valid packs as 0 (no date).
std::uint16_t PackPalmDate(const COleDateTime& date, bool bigEndian);
// The time word: hour << 8 | minute; 0 for a date whose status is not valid.
std::uint16_t PackPalmTime(const COleDateTime& date, bool bigEndian);
// date word << 16 | time word; with bigEndian each half is swapped in place, so the four bytes in memory
// are hour, minute, date high byte, date low byte (on a little-endian host, as the handheld code expects).
std::uint32_t PackPalmDateTime(const COleDateTime& date, bool bigEndian);
// Both words in host order. A month or day of 0 (or any impossible date) gives an invalid date.
COleDateTime UnpackPalmDateTime(std::uint16_t date, std::uint16_t time);

// Database header times: seconds since 1 Jan 1904 00:00, local time, unsigned 32-bit. Dates outside the
// range clamp to its ends; an invalid date gives 0.
std::uint32_t PalmSecondsFromDate(const COleDateTime& date);
COleDateTime DateFromPalmSeconds(std::uint32_t seconds);

// Handheld text (Windows-1252) to and from the ANSI code page. AnsiToPalmText cuts the result to at most
// maxBytes bytes; each Windows-1252 character is one byte, so the cut falls between characters.
std::string PalmTextToAnsi(std::string_view palmText);
std::string AnsiToPalmText(std::string_view text, std::size_t maxBytes = std::string::npos);

// A four-character code as the 32-bit value whose bytes in memory are the characters in file order.
std::uint32_t MakeFourCC(std::string_view code);
std::string FourCCToString(std::uint32_t fourCC);

// ---------------------------------------------------------------------------------------------------
// The header

struct PdbHeader {
    static constexpr std::size_t size = 78;
    static constexpr std::size_t nameSize = 32;

    std::array<std::uint8_t, size> bytes{};

    // The name up to its first zero byte, in the ANSI code page.
    std::string GetName() const;
    // Stores at most 31 characters, so the field always ends with a zero byte; the rest is zero-filled.
    void SetName(std::string_view ansiName);

    std::uint16_t GetAttributes() const { return Get16(32); }
    void SetAttributes(std::uint16_t v) { Set16(32, v); }
    std::uint16_t GetVersion() const { return Get16(34); }
    void SetVersion(std::uint16_t v) { Set16(34, v); }
    std::uint32_t GetCreationDate() const { return Get32(36); }
    void SetCreationDate(std::uint32_t v) { Set32(36, v); }
    std::uint32_t GetModificationDate() const { return Get32(40); }
    void SetModificationDate(std::uint32_t v) { Set32(40, v); }
    std::uint32_t GetBackupDate() const { return Get32(44); }
    void SetBackupDate(std::uint32_t v) { Set32(44, v); }
    std::uint32_t GetModificationNumber() const { return Get32(48); }
    void SetModificationNumber(std::uint32_t v) { Set32(48, v); }
    std::uint32_t GetAppInfoOffset() const { return Get32(52); }
    void SetAppInfoOffset(std::uint32_t v) { Set32(52, v); }
    std::uint32_t GetSortInfoOffset() const { return Get32(56); }
    void SetSortInfoOffset(std::uint32_t v) { Set32(56, v); }
    std::string GetType() const { return GetCode(60); }
    void SetType(std::string_view code) { SetCode(60, code); }
    std::string GetCreator() const { return GetCode(64); }
    void SetCreator(std::string_view code) { SetCode(64, code); }
    std::uint32_t GetUniqueIdSeed() const { return Get32(68); }
    void SetUniqueIdSeed(std::uint32_t v) { Set32(68, v); }
    std::uint32_t GetNextRecordListId() const { return Get32(72); }
    void SetNextRecordListId(std::uint32_t v) { Set32(72, v); }
    std::uint16_t GetEntryCount() const { return Get16(76); }
    void SetEntryCount(std::uint16_t v) { Set16(76, v); }

private:
    std::uint16_t Get16(std::size_t at) const { return LoadBigEndian16(bytes.data() + at); }
    std::uint32_t Get32(std::size_t at) const { return LoadBigEndian32(bytes.data() + at); }
    void Set16(std::size_t at, std::uint16_t v) { StoreBigEndian16(bytes.data() + at, v); }
    void Set32(std::size_t at, std::uint32_t v) { StoreBigEndian32(bytes.data() + at, v); }
    std::string GetCode(std::size_t at) const;
    void SetCode(std::size_t at, std::string_view code);
};

// ---------------------------------------------------------------------------------------------------
// The big-endian stream of app-info blocks and record payloads

class CPalmArchive {
public:
    CPalmArchive() = default;
    virtual ~CPalmArchive() = default;
    CPalmArchive(const CPalmArchive&) = delete;
    CPalmArchive& operator=(const CPalmArchive&) = delete;

    // Over the caller's bytes, which must outlive the reading.
    void OpenForReading(const std::uint8_t* data, std::size_t size);
    void OpenForWriting();
    bool IsOpen() const { return mode != Mode::closed; }
    bool IsLoading() const { return mode == Mode::reading; }

    // Reading throws CArchiveException(endOfFile) when the bytes run out, and nothing is consumed then.
    void ReadByte(std::uint8_t& value);
    void ReadWord(std::uint16_t& value);
    void ReadWord(std::int16_t& value);
    void ReadDword(std::uint32_t& value);
    void ReadBytes(void* buffer, std::size_t count);
    // Bytes up to and without the next zero byte, converted to the ANSI code page; the zero is consumed.
    void ReadString(std::string& value);
    std::size_t GetPosition() const { return position; }
    std::size_t GetRemaining() const { return readSize - position; }

    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteWord(std::int16_t value) { WriteWord(static_cast<std::uint16_t>(value)); }
    void WriteDword(std::uint32_t value);
    void WriteBytes(const void* data, std::size_t count);
    // The text in Windows-1252 followed by one zero byte. A zero byte inside the text would end the
    // string early on reading and shift every later field, so only the part before it is written.
    void WriteString(std::string_view value);

    // Writing goes straight into the buffer; kept so the callers read as the format is described.
    void Flush() {}
    std::size_t GetLength() const;
    // Hands over what was written and closes the archive.
    std::vector<std::uint8_t> DetachBuffer();

private:
    enum class Mode { closed, reading, writing };
    void NeedReading(std::size_t count) const;
    void NeedWriting() const;

    Mode mode = Mode::closed;
    const std::uint8_t* readData = nullptr;
    std::size_t readSize = 0;
    std::size_t position = 0;
    std::vector<std::uint8_t> output;
};

// ---------------------------------------------------------------------------------------------------
// App-info block

// The app-info block of one database kind; the container asks it to read and write itself.
class CPrcAppInfo {
public:
    virtual ~CPrcAppInfo() = default;
    // Whether a database of this creator and type carries this kind of block.
    virtual bool IsOwnDatabase(const std::string& creator, const std::string& type) const;
    // Opens the archive for writing, serialises the block and flushes. The base writes nothing and leaves
    // the archive unopened (no block).
    virtual void Write(CPalmArchive& archive);
    // Fills the block from its bytes in the file. The container ignores the result.
    virtual int Read(const std::uint8_t* data, std::size_t length);
};

// ---------------------------------------------------------------------------------------------------
// Entries

// One entry as the container writes it. In a resource database: the type (its bytes in memory are the
// four characters in file order, see MakeFourCC) and the id. In a record database: type holds the
// record's unique id (low 24 bits) and the low byte of id the record's attribute byte.
struct CPrcResource {
    std::uint32_t type = 0;
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;

    CPrcResource() = default;
    CPrcResource(std::uint32_t type, std::uint16_t id, const void* bytes, std::size_t size) { Set(type, id, bytes, size); }
    // Copies size bytes (no data when bytes is null).
    void Set(std::uint32_t type, std::uint16_t id, const void* bytes, std::size_t size);
    std::size_t GetSize() const { return data.size(); }
};

// One record as the container reads it. The record's unique id is not kept.
struct CPdbRecord {
    std::vector<std::uint8_t> data;
    std::uint8_t attribute = 0;

    CPdbRecord() = default;
    CPdbRecord(const std::uint8_t* bytes, std::size_t size, std::uint8_t attribute) { Set(bytes, size, attribute); }
    void Set(const std::uint8_t* bytes, std::size_t size, std::uint8_t attribute);
    std::size_t GetSize() const { return data.size(); }
};

// ---------------------------------------------------------------------------------------------------
// The container

class CPrcFile {
public:
    // Records and app-info blocks of this many bytes or more are refused when reading.
    static constexpr std::size_t maxBlockSize = 66000;

    // appInfo is not owned and may be null (no block).
    CPrcFile(CPrcAppInfo* appInfo, bool recordMode);
    // Parses a resource database image; throws CPalmFormatException when it is not well formed.
    CPrcFile(CPrcAppInfo* appInfo, const std::uint8_t* image, std::size_t size, bool recordMode);
    virtual ~CPrcFile() = default;
    CPrcFile(const CPrcFile&) = delete;
    CPrcFile& operator=(const CPrcFile&) = delete;

    // A whole resource database held in memory: fills the header and appends every entry to the
    // resources (10-byte entries in either mode). Throws CPalmFormatException when the image is shorter than
    // its header and entry list, or an entry's data would not lie within the image.
    void ParseImage(const std::uint8_t* image, std::size_t size);
    // Takes the header alone; the entry count is set again when the database is written.
    void SetHeader(const PdbHeader& header) { this->header = header; }

    // Reads a record database from the whole file's bytes: 0 on success, 1 when the header, the record
    // list or a record cannot be read. The header and the records read before a failure stay, and the
    // app-info block is offered its bytes either way.
    int Read(std::string_view file);

    // Writes the database through a temporary file renamed over path. False when the file cannot be
    // created; write errors throw CFileException and leave an existing file as it was.
    bool WriteFile(const std::string& path);
    // The four writers in order, to any sink.
    void Write(CFile& file);

    PdbHeader& GetHeader() { return header; }
    const PdbHeader& GetHeader() const { return header; }
    std::vector<CPdbRecord>& GetRecords() { return records; }
    const std::vector<CPdbRecord>& GetRecords() const { return records; }
    std::vector<std::uint8_t>& GetRecordAttributes() { return recordAttributes; }
    const std::vector<std::uint8_t>& GetRecordAttributes() const { return recordAttributes; }
    std::vector<CPrcResource>& GetResources() { return resources; }
    const std::vector<CPrcResource>& GetResources() const { return resources; }
    CPrcAppInfo* GetAppInfo() const { return appInfo; }
    bool IsRecordMode() const { return recordMode; }

    std::string GetCreator() const { return header.GetCreator(); }
    std::string GetType() const { return header.GetType(); }

    // The size the app-info block takes when written; 0 when it writes nothing.
    virtual std::size_t GetAppInfoSize();
    // The entry list and the two zero bytes after it.
    virtual std::size_t GetRecordListSize();
    virtual void WriteAppInfo(CFile& file);
    virtual void WriteHeader(CFile& file);
    virtual void WriteRecordList(CFile& file);
    virtual void WriteRecords(CFile& file);

private:
    std::vector<std::uint8_t> SerializeAppInfo();

    PdbHeader header;
    std::vector<CPdbRecord> records;
    std::vector<std::uint8_t> recordAttributes;
    std::vector<CPrcResource> resources;
    std::size_t appInfoSize = 0;
    // The block serialised once by WriteHeader and written by WriteAppInfo, so size and bytes agree.
    std::vector<std::uint8_t> appInfoBytes;
    CPrcAppInfo* appInfo = nullptr;
    bool recordMode = true;
};
