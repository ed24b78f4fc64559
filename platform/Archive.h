#pragma once
// The little-endian archive of the older binary files (the legacy outline file, the legacy category,
// keyword and icon ".DAT" files) in both directions. Loading reads from a byte buffer that holds the whole
// file; every count and length is checked against the bytes left before anything is allocated, and every
// failure throws CArchiveException.

#include "OleDate.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class CArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, badCount, badFormat, badSchema };
    CArchiveException(Cause c, const std::string& what) : std::runtime_error(what), cause(c) {}
    Cause GetCause() const { return cause; }

private:
    Cause cause;
};

class CArchive {
public:
    // A storing archive that collects bytes in memory.
    CArchive();
    // A loading archive over bytes the caller keeps alive.
    explicit CArchive(std::string_view bytes);

    bool IsLoading() const { return loading; }
    bool IsStoring() const { return !loading; }

    // Loading.
    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return input.size() - position; }
    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::uint32_t ReadDWord();
    std::int16_t ReadShort() { return static_cast<std::int16_t>(ReadWord()); }
    std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadDWord()); }
    std::uint64_t ReadQWord();
    double ReadDouble();
    float ReadFloat();
    void Read(void* buffer, std::size_t count);  // throws unless count bytes are left
    std::string ReadBytes(std::size_t count);
    void Skip(std::size_t count);
    // A string: one-byte length below 0xFF, else 0xFF and a 16-bit length below 0xFFFF, else 0xFF, 0xFFFF
    // and a 32-bit length; 0xFF 0xFFFE before the length marks UTF-16 text (converted to the ANSI code page).
    // 8-bit text is taken as stored in sourceCodePage and converted to the ANSI code page.
    std::string ReadString(unsigned sourceCodePage = 1252);
    // The class library's element count: a 16-bit count, or 0xFFFF and a 32-bit count.
    std::uint32_t ReadCount();
    // A date: 32-bit status (0 valid, 1 invalid, 2 null) then the 8-byte value.
    COleDateTime ReadDate();
    // Throws CArchiveException(badCount) unless count elements of at least elementSize bytes each can
    // still be read.
    void CheckCount(std::uint64_t count, std::size_t elementSize) const;

    // Storing.
    void WriteByte(std::uint8_t v);
    void WriteWord(std::uint16_t v);
    void WriteDWord(std::uint32_t v);
    void WriteShort(std::int16_t v) { WriteWord(static_cast<std::uint16_t>(v)); }
    void WriteInt(std::int32_t v) { WriteDWord(static_cast<std::uint32_t>(v)); }
    void WriteQWord(std::uint64_t v);
    void WriteDouble(double v);
    void WriteFloat(float v);
    void Write(const void* buffer, std::size_t count);
    // 8-bit text converted from the ANSI code page to targetCodePage, with the length form above.
    void WriteString(std::string_view text, unsigned targetCodePage = 1252);
    void WriteCount(std::uint32_t count);
    void WriteDate(const COleDateTime& date);
    const std::string& GetBuffer() const { return output; }

private:
    void Need(std::size_t count) const;

    bool loading;
    std::string_view input;
    std::size_t position = 0;
    std::string output;
};
