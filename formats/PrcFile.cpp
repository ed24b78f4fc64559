/*
 * Converts handheld databases between their big-endian file layout and objects in memory, with the
 * date, text and code conversions that needs. Reading a record database fills the header and the
 * records, then offers the app-info bytes to the attached block object; parsing a resource image
 * fills the header and the resources. Writing takes its entries from the resources alone, in both
 * modes, so records that were read are not written back unless a caller turns them into resources.
 * The four writers share the block serialised by the header writer and must run in order, since
 * the offsets are computed before the data they point to is written.
 */
#include "PrcFile.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// 1 Jan 1904, the handheld's epoch, as a date value (days since 30 Dec 1899).
constexpr double palmEpochDays = 1462.0;
constexpr double secondsPerDay = 86400.0;

// Four bytes of data offset, one attribute byte and a three-byte unique id.
constexpr std::size_t recordEntrySize = 8;
// Four bytes of type, two of id and four of data offset; the offset comes last here, but first in
// a record entry.
constexpr std::size_t resourceEntrySize = 10;
// The two zero bytes after the entry list.
constexpr std::size_t listPadding = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Byte order and date words

std::uint32_t SwapBytes32(std::uint32_t value)
{
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

std::uint16_t SwapBytes16(std::uint16_t value)
{
    // The operands are promoted to int, so the left shift keeps bits above the 16th; the cast
    // drops them. 0x1234 becomes 0x3412.
    return static_cast<std::uint16_t>((value << 8) | (value >> 8));
}

std::uint16_t PackPalmDate(const COleDateTime& date, bool bigEndian)
{
    if (!date.IsValid())
        return 0;
    int year = date.GetYear();
    int month = date.GetMonth();
    int day = date.GetDay();
    // The date word's year field has 7 bits; clamp instead of letting the year wrap into another century.
    if (year < 1904) {
        // Month and day are replaced along with the year; otherwise a date in December 1903 would
        // pack as December 1904, after dates that really follow it.
        year = 1904;
        month = 1;
        day = 1;
    } else if (year > 2031) {
        year = 2031;
        month = 12;
        day = 31;
    }
    // 15 Mar 2004 gives 100 << 9 | 3 << 5 | 15 = 0xC86F, or 0x6FC8 when swapped. The clamp above
    // keeps the year part within 0 to 127, so the shifted value fits 16 bits.
    const auto word = static_cast<std::uint16_t>(((year - 1904) << 9) | (month << 5) | day);
    return bigEndian ? SwapBytes16(word) : word;
}

std::uint16_t PackPalmTime(const COleDateTime& date, bool bigEndian)
{
    if (!date.IsValid())
        return 0;
    // 14:30 gives 14 << 8 | 30 = 0x0E1E. Seconds are dropped.
    const auto word = static_cast<std::uint16_t>((date.GetHour() << 8) | date.GetMinute());
    return bigEndian ? SwapBytes16(word) : word;
}

std::uint32_t PackPalmDateTime(const COleDateTime& date, bool bigEndian)
{
    const std::uint16_t day = PackPalmDate(date, bigEndian);
    const std::uint16_t time = PackPalmTime(date, bigEndian);
    // For 15 Mar 2004 14:30 with bigEndian the halves are 0x6FC8 and 0x1E0E, so the value is
    // 0x6FC81E0E, which a little-endian host stores as 0E 1E C8 6F.
    return (std::uint32_t(day) << 16) | time;
}

COleDateTime UnpackPalmDateTime(std::uint16_t date, std::uint16_t time)
{
    // The masks undo the packing: 0xC86F gives year 100 + 1904, month 3 and day 15. The month
    // field can hold 0 to 15, so the validity check is left to the date class and callers must
    // test the result.
    return COleDateTime((date >> 9) + 1904, (date >> 5) & 15, date & 31, time >> 8, time & 255, 0);
}

std::uint32_t PalmSecondsFromDate(const COleDateTime& date)
{
    if (!date.IsValid())
        return 0;
    // A time of day is a binary fraction of a day and seldom exact, so the product is rounded;
    // truncating could lose a second. The value 1463.5 gives 1.5 * 86400 = 129600.
    const double seconds = std::round((date.GetValue() - palmEpochDays) * secondsPerDay);
    // Written as a negated comparison so that a NaN also ends here. Both limits are tested before
    // the cast, because converting a double outside the target's range is undefined.
    if (!(seconds > 0))
        return 0;
    if (seconds >= double(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(seconds);
}

COleDateTime DateFromPalmSeconds(std::uint32_t seconds)
{
    // Whole days and the rest are split in integers, so only the part within the day becomes a
    // fraction: 129600 gives 1 day and 43200 seconds, the value 1463.5.
    const std::uint32_t days = seconds / 86400u;
    const std::uint32_t rest = seconds % 86400u;
    return COleDateTime(palmEpochDays + days + rest / secondsPerDay);
}

std::string PalmTextToAnsi(std::string_view palmText)
{
    if (palmText.empty())
        return {};
    return ConvertCodePage(palmText, CP_WINDOWS_1252, GetAnsiCodePage());
}

std::string AnsiToPalmText(std::string_view text, std::size_t maxBytes)
{
    std::string result = text.empty() ? std::string() : ConvertCodePage(text, GetAnsiCodePage(), CP_WINDOWS_1252);
    // The cut comes after the conversion because maxBytes counts handheld bytes, and the ANSI text
    // may have a different length. The default, npos, never cuts.
    if (result.size() > maxBytes)
        result.resize(maxBytes);
    return result;
}

std::uint32_t MakeFourCC(std::string_view code)
{
    char bytes[4] = {0, 0, 0, 0};
    // A shorter code is padded with zero bytes and a longer one loses everything after its fourth
    // character. Copying bytes instead of shifting keeps file order on any host, so
    // WriteRecordList can copy the value out unchanged.
    std::memcpy(bytes, code.data(), std::min<std::size_t>(code.size(), 4));
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

std::string FourCCToString(std::uint32_t fourCC)
{
    char bytes[4];
    std::memcpy(bytes, &fourCC, 4);
    return std::string(bytes, 4);
}

// ---------------------------------------------------------------------------------------------------
// PdbHeader

std::string PdbHeader::GetName() const
{
    const auto* first = reinterpret_cast<const char*>(bytes.data());
    // A name read from a file may fill all 32 bytes without a zero, so the search is bounded by
    // the field.
    const std::size_t length = strnlen(first, nameSize);
    return PalmTextToAnsi(std::string_view(first, length));
}

void PdbHeader::SetName(std::string_view ansiName)
{
    const std::string name = AnsiToPalmText(ansiName.substr(0, ansiName.find('\0')), nameSize - 1);
    // Clearing the whole field first removes the tail of a longer earlier name.
    std::fill(bytes.begin(), bytes.begin() + nameSize, std::uint8_t(0));
    std::memcpy(bytes.data(), name.data(), name.size());
}

std::string PdbHeader::GetCode(std::size_t at) const
{
    // The result has four characters even when some are zero bytes, so a code stored as "AB" reads
    // back with two zeros appended and does not compare equal to "AB".
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

void PdbHeader::SetCode(std::size_t at, std::string_view code)
{
    std::fill(bytes.begin() + at, bytes.begin() + at + 4, std::uint8_t(0));
    std::memcpy(bytes.data() + at, code.data(), std::min<std::size_t>(code.size(), 4));
}

// ---------------------------------------------------------------------------------------------------
// CPalmArchive

void CPalmArchive::OpenForReading(const std::uint8_t* data, std::size_t size)
{
    mode = Mode::reading;
    readData = data;
    // Null data counts as empty whatever size says, so the first read of a byte throws instead of
    // following the pointer.
    readSize = data ? size : 0;
    position = 0;
    output.clear();
}

void CPalmArchive::OpenForWriting()
{
    mode = Mode::writing;
    readData = nullptr;
    readSize = 0;
    position = 0;
    output.clear();
}

void CPalmArchive::NeedReading(std::size_t count) const
{
    // Wrong use of the archive is a logic_error, while running out of data is a CArchiveException,
    // so a caller can handle damaged input without hiding a programming mistake.
    if (mode != Mode::reading)
        throw std::logic_error("Palm archive: not open for reading");
    // Comparing with the remaining bytes cannot overflow as position + count could; position never
    // exceeds readSize because each read checks first.
    if (count > readSize - position)
        throw CArchiveException(CArchiveException::endOfFile, "Palm archive: unexpected end of data");
}

void CPalmArchive::NeedWriting() const
{
    if (mode != Mode::writing)
        throw std::logic_error("Palm archive: not open for writing");
}

void CPalmArchive::ReadByte(std::uint8_t& value)
{
    NeedReading(1);
    value = readData[position++];
}

void CPalmArchive::ReadWord(std::uint16_t& value)
{
    NeedReading(2);
    value = LoadBigEndian16(readData + position);
    position += 2;
}

void CPalmArchive::ReadWord(std::int16_t& value)
{
    std::uint16_t word;
    ReadWord(word);
    // The same 16 bits read as signed: 0xFFFE becomes -2.
    value = static_cast<std::int16_t>(word);
}

void CPalmArchive::ReadDword(std::uint32_t& value)
{
    NeedReading(4);
    value = LoadBigEndian32(readData + position);
    position += 4;
}

void CPalmArchive::ReadBytes(void* buffer, std::size_t count)
{
    NeedReading(count);
    if (count)
        std::memcpy(buffer, readData + position, count);
    position += count;
}

void CPalmArchive::ReadString(std::string& value)
{
    // Checks only the mode; how many bytes are needed is unknown until the zero is found.
    NeedReading(0);
    const auto* begin = readData + position;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, readSize - position));
    if (!zero)
        throw CArchiveException(CArchiveException::endOfFile, "Palm archive: string without its end");
    value = PalmTextToAnsi(std::string_view(reinterpret_cast<const char*>(begin), std::size_t(zero - begin)));
    // Moves by the length in the file, not by that of the converted text, which may differ. The
    // extra one passes the zero.
    position += std::size_t(zero - begin) + 1;
}

void CPalmArchive::WriteByte(std::uint8_t value)
{
    NeedWriting();
    output.push_back(value);
}

void CPalmArchive::WriteWord(std::uint16_t value)
{
    NeedWriting();
    output.push_back(static_cast<std::uint8_t>(value >> 8));
    output.push_back(static_cast<std::uint8_t>(value));
}

void CPalmArchive::WriteDword(std::uint32_t value)
{
    NeedWriting();
    std::uint8_t bytes[4];
    StoreBigEndian32(bytes, value);
    output.insert(output.end(), bytes, bytes + 4);
}

void CPalmArchive::WriteBytes(const void* data, std::size_t count)
{
    NeedWriting();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (count)
        output.insert(output.end(), bytes, bytes + count);
}

void CPalmArchive::WriteString(std::string_view value)
{
    NeedWriting();
    const std::string text = AnsiToPalmText(value.substr(0, value.find('\0')));
    output.insert(output.end(), text.begin(), text.end());
    output.push_back(0);
}

std::size_t CPalmArchive::GetLength() const
{
    switch (mode) {
    case Mode::reading:
        // The full size of the input, however much has been read.
        return readSize;
    case Mode::writing:
        return output.size();
    case Mode::closed:
        break;
    }
    return 0;
}

std::vector<std::uint8_t> CPalmArchive::DetachBuffer()
{
    // A second call throws, because the first one closes the archive; OpenForWriting makes it
    // usable again with an empty buffer.
    NeedWriting();
    mode = Mode::closed;
    return std::move(output);
}

// ---------------------------------------------------------------------------------------------------
// CPrcAppInfo

bool CPrcAppInfo::IsOwnDatabase(const std::string&, const std::string&) const
{
    // With this default the container does not offer the block any bytes when reading.
    return false;
}

void CPrcAppInfo::Write(CPalmArchive&) {}

int CPrcAppInfo::Read(const std::uint8_t*, std::size_t)
{
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Entries

void CPrcResource::Set(std::uint32_t newType, std::uint16_t newId, const void* bytes, std::size_t size)
{
    type = newType;
    id = newId;
    // The bytes must not lie inside this entry's own data, since assigning a vector from its own
    // elements is not allowed.
    if (bytes && size) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        data.assign(first, first + size);
    } else {
        data.clear();
    }
}

void CPdbRecord::Set(const std::uint8_t* bytes, std::size_t size, std::uint8_t newAttribute)
{
    attribute = newAttribute;
    if (bytes && size)
        data.assign(bytes, bytes + size);
    else
        data.clear();
}

// ---------------------------------------------------------------------------------------------------
// CPrcFile

CPrcFile::CPrcFile(CPrcAppInfo* appInfo, bool recordMode) : appInfo(appInfo), recordMode(recordMode) {}

CPrcFile::CPrcFile(CPrcAppInfo* appInfo, const std::uint8_t* image, std::size_t size, bool recordMode)
    : appInfo(appInfo), recordMode(recordMode)
{
    // A damaged image throws out of the constructor, so no half-filled container results.
    ParseImage(image, size);
}

void CPrcFile::ParseImage(const std::uint8_t* image, std::size_t size)
{
    if (!image || size < PdbHeader::size)
        throw CPalmFormatException("The resource database is shorter than its header.");
    PdbHeader parsed;
    std::memcpy(parsed.bytes.data(), image, PdbHeader::size);
    const std::size_t count = parsed.GetEntryCount();
    // The header size is subtracted only after the check above, so the unsigned difference cannot
    // wrap.
    if (size - PdbHeader::size < count * resourceEntrySize)
        throw CPalmFormatException("The resource database is shorter than its resource list.");

    // Check every entry before taking any, so a damaged image adds nothing.
    const std::uint8_t* list = image + PdbHeader::size;
    std::vector<CPrcResource> parsedResources;
    parsedResources.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = list + i * resourceEntrySize;
        std::uint32_t type;
        std::memcpy(&type, entry, 4);
        const std::uint16_t id = LoadBigEndian16(entry + 4);
        const std::size_t offset = LoadBigEndian32(entry + 6);
        // Entries store no length: each one's data ends where the next begins, and the last runs
        // to the end of the image. With offsets 100 and 140 in a 200-byte image the sizes are 40
        // and 60. Offsets must therefore not decrease; equal ones give an empty entry.
        const std::size_t end = i + 1 < count ? LoadBigEndian32(entry + resourceEntrySize + 6) : size;
        if (offset > size || end < offset || end > size)
            throw CPalmFormatException("A resource of the database lies outside the file.");
        parsedResources.emplace_back(type, id, image + offset, end - offset);
    }
    // Nothing in the container has changed up to here. The header is replaced while the entries
    // are added to those already present.
    header = parsed;
    resources.insert(resources.end(), std::make_move_iterator(parsedResources.begin()),
                     std::make_move_iterator(parsedResources.end()));
}

int CPrcFile::Read(std::string_view file)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::size_t fileSize = file.size();
    // The one failure that leaves the header as it was and skips the app-info block.
    if (fileSize < PdbHeader::size)
        return 1;
    std::memcpy(header.bytes.data(), base, PdbHeader::size);

    // Remembered rather than returned at once, so that the app-info block below still gets its
    // turn.
    bool failed = false;
    const std::size_t count = header.GetEntryCount();
    const std::uint8_t* list = base + PdbHeader::size;
    const bool listComplete = fileSize - PdbHeader::size >= count * recordEntrySize;
    // An incomplete list yields no records at all, not even those whose entries are present.
    if (!listComplete) {
        failed = true;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = list + i * recordEntrySize;
            const std::size_t offset = LoadBigEndian32(entry);
            const std::size_t end = i + 1 < count ? LoadBigEndian32(entry + recordEntrySize) : fileSize;
            // A length that is negative (decreasing offsets), too long or reaches past the file fails.
            if (offset > fileSize || end < offset || end - offset >= maxBlockSize || end > fileSize) {
                failed = true;
                break;
            }
            // Records and attributes grow together, so the same index fits both. Neither is
            // cleared beforehand: a second Read on the same container would add to the first.
            records.emplace_back(base + offset, end - offset, entry[4]);
            recordAttributes.push_back(entry[4]);
        }
    }

    // The app-info block is offered its bytes whatever happened to the records.
    const std::size_t appInfoOffset = header.GetAppInfoOffset();
    // An offset of 0 means there is no block. The kind is checked first so that another
    // application's block is not interpreted as this one.
    if (appInfoOffset != 0 && appInfo && appInfo->IsOwnDatabase(header.GetCreator(), header.GetType())) {
        // The block's length is not stored either. It ends at the sort-info block if there is one,
        // else at the first record, else at the end of the file: a block at 96 with the first
        // record at 612 has 516 bytes.
        std::size_t end = fileSize;
        bool known = true;
        if (header.GetSortInfoOffset() != 0) {
            end = header.GetSortInfoOffset();
        } else if (count != 0) {
            // The first entry's offset, when at least that much of the list is there.
            if (fileSize - PdbHeader::size >= 4)
                end = LoadBigEndian32(list);
            else
                known = false;
        }
        // A block with impossible bounds is skipped without changing the return value, which
        // speaks only of the header, list and records.
        if (known && appInfoOffset <= fileSize && end >= appInfoOffset && end - appInfoOffset < maxBlockSize
            && end <= fileSize)
            appInfo->Read(base + appInfoOffset, end - appInfoOffset);
    }
    return failed ? 1 : 0;
}

std::vector<std::uint8_t> CPrcFile::SerializeAppInfo()
{
    if (!appInfo)
        return {};
    CPalmArchive archive;
    appInfo->Write(archive);
    // An archive left unopened means the block object wrote nothing; DetachBuffer would throw on
    // it.
    if (!archive.IsOpen() || archive.IsLoading())
        return {};
    return archive.DetachBuffer();
}

std::size_t CPrcFile::GetAppInfoSize()
{
    // Serialises the whole block on each call. WriteHeader measures its own serialised copy
    // instead, so overriding this does not move the offsets in the file.
    return SerializeAppInfo().size();
}

std::size_t CPrcFile::GetRecordListSize()
{
    // Three records take 3 * 8 + 2 = 26 bytes, three resources 3 * 10 + 2 = 32.
    return resources.size() * (recordMode ? recordEntrySize : resourceEntrySize) + listPadding;
}

void CPrcFile::WriteHeader(CFile& file)
{
    // The count field has 16 bits; more entries would write a list the file could not describe.
    if (resources.size() > 0xFFFF)
        throw CPalmFormatException("A Palm database holds at most 65535 entries.");
    // Must happen before the offsets are computed; WriteRecordList and WriteAppInfo rely on the
    // size and bytes kept here.
    appInfoBytes = SerializeAppInfo();
    appInfoSize = appInfoBytes.size();
    std::size_t total = PdbHeader::size + GetRecordListSize() + appInfoSize;
    for (const CPrcResource& resource : resources)
        total += resource.GetSize();
    // Offsets in the file have 32 bits, and the casts below and in WriteRecordList would silently
    // cut larger ones.
    if (total > 0xFFFFFFFFu)
        throw CPalmFormatException("A Palm database cannot be larger than 4 GB.");

    header.SetEntryCount(static_cast<std::uint16_t>(resources.size()));
    header.SetAppInfoOffset(static_cast<std::uint32_t>(PdbHeader::size + GetRecordListSize()));
    // No sort-info block is written. A header copied from another database may still carry an
    // offset, which Read would take for the end of the app-info block.
    header.SetSortInfoOffset(0);
    file.Write(header.bytes.data(), header.bytes.size());
}

void CPrcFile::WriteRecordList(CFile& file)
{
    // Data starts after header, list and app-info block: with three records and a 516-byte block,
    // at 78 + 26 + 516 = 620.
    std::size_t offset = PdbHeader::size + GetRecordListSize() + appInfoSize;
    std::vector<std::uint8_t> list;
    list.reserve(GetRecordListSize());
    for (const CPrcResource& resource : resources) {
        // Sized for the longer kind of entry; a record uses only the first eight bytes.
        std::uint8_t entry[resourceEntrySize];
        if (recordMode) {
            StoreBigEndian32(entry, static_cast<std::uint32_t>(offset));
            entry[4] = static_cast<std::uint8_t>(resource.id);
            // The unique id: the low 24 bits of the type field, high byte first.
            entry[5] = static_cast<std::uint8_t>(resource.type >> 16);
            entry[6] = static_cast<std::uint8_t>(resource.type >> 8);
            entry[7] = static_cast<std::uint8_t>(resource.type);
            list.insert(list.end(), entry, entry + recordEntrySize);
        } else {
            // The type already lies in memory in file order, so it is copied, not stored as a
            // big-endian number.
            std::memcpy(entry, &resource.type, 4);
            StoreBigEndian16(entry + 4, resource.id);
            StoreBigEndian32(entry + 6, static_cast<std::uint32_t>(offset));
            list.insert(list.end(), entry, entry + resourceEntrySize);
        }
        // Has to match WriteRecords, which writes the data in the same order with no gaps. An
        // empty entry shares its offset with the next one.
        offset += resource.GetSize();
    }
    list.insert(list.end(), listPadding, std::uint8_t(0));
    file.Write(list.data(), list.size());
}

void CPrcFile::WriteAppInfo(CFile& file)
{
    if (appInfoSize != 0)
        file.Write(appInfoBytes.data(), appInfoBytes.size());
}

void CPrcFile::WriteRecords(CFile& file)
{
    for (const CPrcResource& resource : resources) {
        if (!resource.data.empty())
            file.Write(resource.data.data(), resource.data.size());
    }
}

void CPrcFile::Write(CFile& file)
{
    WriteHeader(file);
    WriteRecordList(file);
    WriteAppInfo(file);
    WriteRecords(file);
}

bool CPrcFile::WriteFile(const std::string& path)
{
    // Declared outside the try so that only creating the file is turned into false; exceptions
    // from writing, including CPalmFormatException for too many entries, reach the caller.
    std::unique_ptr<CAtomicFile> file;
    try {
        file = std::make_unique<CAtomicFile>(path);
    } catch (const CFileException&) {
        return false;
    }
    Write(*file);
    // Reached only when everything was written, since an exception from Write passes it by.
    file->Commit();
    return true;
}
