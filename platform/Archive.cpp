/*
 * Turns numbers, strings, counts and dates into little-endian bytes and back. The constructor
 * fixes the direction: a loading archive moves position through input, a storing one appends to
 * output, and a read or write for the other direction throws. Reads pass Need or CheckCount before
 * position moves, so position never goes beyond the end of input and size minus position cannot
 * wrap. The composite forms are built from the byte, word and double-word calls, so a read that
 * fails halfway leaves position after the parts already taken.
 */
#include "Archive.h"

#include "CodePage.h"

#include <cstring>

CArchive::CArchive() : loading(false) {}

CArchive::CArchive(std::string_view bytes) : loading(true), input(bytes) {}

void CArchive::Need(std::size_t count) const
{
    if (!loading)
        throw CArchiveException(CArchiveException::badFormat, "reading from an archive that is storing");
    // Compared against the bytes left, not as position + count, which could overflow for a huge
    // count and pass.
    if (count > input.size() - position)
        throw CArchiveException(CArchiveException::endOfFile,
                                "unexpected end of archive: " + std::to_string(count) + " bytes needed at offset " +
                                    std::to_string(position) + ", " + std::to_string(input.size() - position) +
                                    " left");
}

void CArchive::Read(void* buffer, std::size_t count)
{
    Need(count);
    // An empty read may come with a null buffer or empty input, and memcpy must not get a null
    // pointer even for zero bytes.
    if (count)
        std::memcpy(buffer, input.data() + position, count);
    position += count;
}

std::uint8_t CArchive::ReadByte()
{
    Need(1);
    return static_cast<std::uint8_t>(input[position++]);
}

std::uint16_t CArchive::ReadWord()
{
    Need(2);
    auto* p = reinterpret_cast<const unsigned char*>(input.data()) + position;
    position += 2;
    // Put together byte by byte, so host byte order and alignment do not matter: 34 12 gives
    // 0x1234.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t CArchive::ReadDWord()
{
    Need(4);
    auto* p = reinterpret_cast<const unsigned char*>(input.data()) + position;
    position += 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t CArchive::ReadQWord()
{
    // Two statements, because the order of two calls within one expression is not fixed and the
    // low half has to be read first.
    std::uint64_t lo = ReadDWord();
    std::uint64_t hi = ReadDWord();
    return lo | hi << 32;
}

double CArchive::ReadDouble()
{
    std::uint64_t bits = ReadQWord();
    double v;
    // Copies the bit pattern, so every value, NaN and negative zero included, comes back as it was
    // stored.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float CArchive::ReadFloat()
{
    std::uint32_t bits = ReadDWord();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string CArchive::ReadBytes(std::size_t count)
{
    Need(count);
    std::string out(input.substr(position, count));
    position += count;
    return out;
}

void CArchive::Skip(std::size_t count)
{
    Need(count);
    position += count;
}

std::string CArchive::ReadString(unsigned sourceCodePage)
{
    bool wide = false;
    // Each length form is tried in turn, an all-ones value leading to the next wider one. UTF-16
    // "Hi" is FF, FE FF, 02, 48 00 69 00: the byte 0xFF, the word 0xFFFE that sets wide, then a
    // length of 2.
    std::uint64_t length = ReadByte();
    if (length == 0xFF) {
        length = ReadWord();
        if (length == 0xFFFE) {
            // UTF-16 text; its length follows in the same forms.
            wide = true;
            length = ReadByte();
            if (length == 0xFF)
                length = ReadWord();
        }
        if (length == 0xFFFF) {
            length = ReadDWord();
            if (length == 0xFFFFFFFF)
                length = ReadQWord();
        }
    }
    // The length counts UTF-16 units in wide text and bytes otherwise.
    std::size_t unit = wide ? 2 : 1;
    // Must come before the multiplication and the allocation below: once it passes, length * unit
    // fits in the input and the casts to size_t lose nothing.
    CheckCount(length, unit);
    std::string_view bytes = input.substr(position, static_cast<std::size_t>(length) * unit);
    position += bytes.size();
    if (!wide)
        return ConvertCodePage(bytes, sourceCodePage, GetAnsiCodePage());
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return WideToAnsi(text);
}

std::uint32_t CArchive::ReadCount()
{
    // 65535 itself cannot use the short form and is stored as FF FF, then FF FF 00 00. The count
    // is not compared with the bytes left here; CheckCount does that.
    std::uint32_t count = ReadWord();
    if (count != 0xFFFF)
        return count;
    count = ReadDWord();
    if (count != 0xFFFFFFFF)
        return count;
    std::uint64_t big = ReadQWord();
    if (big > 0xFFFFFFFFu)
        throw CArchiveException(CArchiveException::badCount, "element count " + std::to_string(big) + " is too large");
    return static_cast<std::uint32_t>(big);
}

COleDateTime CArchive::ReadDate()
{
    std::uint32_t status = ReadDWord();
    double value = ReadDouble();
    // Checked before the cast, so that only a named status reaches SetStatus. The offset in the
    // message is that of the status: 4 + 8 bytes have been read by now.
    if (status > COleDateTime::null)
        throw CArchiveException(CArchiveException::badFormat,
                                "bad date status " + std::to_string(status) + " at offset " +
                                    std::to_string(position - 12));
    COleDateTime date(value);
    // Set after construction, so the result carries the stored status.
    date.SetStatus(static_cast<COleDateTime::DateTimeStatus>(status));
    return date;
}

void CArchive::CheckCount(std::uint64_t count, std::size_t elementSize) const
{
    if (!loading)
        throw CArchiveException(CArchiveException::badFormat, "reading from an archive that is storing");
    std::size_t left = input.size() - position;
    if (elementSize == 0)
        elementSize = 1;
    // Dividing avoids the overflow that count * elementSize could have. With 10 bytes left and
    // 4-byte elements the limit is 2, so a count of 3 throws.
    if (count > left / elementSize)
        throw CArchiveException(CArchiveException::badCount,
                                "count " + std::to_string(count) + " at offset " + std::to_string(position) +
                                    " exceeds the " + std::to_string(left) + " bytes left");
}

// ---- storing ----------------------------------------------------------------------------------

void CArchive::Write(const void* buffer, std::size_t count)
{
    // The other storing methods all end up here, so this one check covers them.
    if (loading)
        throw CArchiveException(CArchiveException::badFormat, "writing to an archive that is loading");
    output.append(static_cast<const char*>(buffer), count);
}

void CArchive::WriteByte(std::uint8_t v) { Write(&v, 1); }

void CArchive::WriteWord(std::uint16_t v)
{
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteDWord(std::uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Write(b, 4);
}

void CArchive::WriteQWord(std::uint64_t v)
{
    WriteDWord(static_cast<std::uint32_t>(v));
    WriteDWord(static_cast<std::uint32_t>(v >> 32));
}

void CArchive::WriteDouble(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteQWord(bits);
}

void CArchive::WriteFloat(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteDWord(bits);
}

void CArchive::WriteString(std::string_view text, unsigned targetCodePage)
{
    // Converted first, because the length written is that of the converted bytes: a UTF-8 "é" of 2
    // bytes is stored in 1252 with length 1.
    std::string bytes = ConvertCodePage(text, GetAnsiCodePage(), targetCodePage);
    std::uint64_t n = bytes.size();
    // 0xFFFE in the 16-bit form would read as the UTF-16 marker, so it takes the 32-bit form.
    if (n < 0xFF)
        WriteByte(static_cast<std::uint8_t>(n));
    else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<std::uint16_t>(n));
    } else if (n < 0xFFFFFFFF) {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDWord(static_cast<std::uint32_t>(n));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDWord(0xFFFFFFFF);
        WriteQWord(n);
    }
    Write(bytes.data(), bytes.size());
}

void CArchive::WriteCount(std::uint32_t count)
{
    if (count < 0xFFFF)
        WriteWord(static_cast<std::uint16_t>(count));
    else {
        // 70000 (0x11170) becomes FF FF, then 70 11 01 00. The largest 32-bit value is itself the
        // escape to the 64-bit form, so it is followed by the full value.
        WriteWord(0xFFFF);
        WriteDWord(count);
        if (count == 0xFFFFFFFF)
            WriteQWord(count);
    }
}

void CArchive::WriteDate(const COleDateTime& date)
{
    WriteDWord(static_cast<std::uint32_t>(date.GetStatus()));
    WriteDouble(date.GetValue());
}
