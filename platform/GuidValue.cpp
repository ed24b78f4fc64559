/*
 * Converts a GUID to and from its 16 bytes and its braced text. The byte functions work with
 * shifts and not with a memory copy, so the result is the same whatever the byte order of the
 * machine. The parser takes exactly what the formatter writes, apart from letter case.
 */
#include "GuidValue.h"

#include "HexDigits.h"

#include <algorithm>
#include <cstdio>

GuidBytes GuidToBytes(const GUID& guid)
{
    GuidBytes b{};
    // Lowest byte first: Data1 0x12345678 gives the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(guid.Data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(guid.Data2);
    b[5] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    b[6] = static_cast<std::uint8_t>(guid.Data3);
    b[7] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    std::copy(std::begin(guid.Data4), std::end(guid.Data4), b.begin() + 8);
    return b;
}

GUID GuidFromBytes(const GuidBytes& b)
{
    GUID g;
    g.Data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
              static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    // The bytes are widened to int before the shift, so the high byte is not lost; the cast then
    // narrows the sum back to 16 bits.
    g.Data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.Data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    std::copy(b.begin() + 8, b.end(), std::begin(g.Data4));
    return g;
}

std::string FormatBracedGuid(const GUID& g)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // 32 digits, 4 dashes and 2 braces make 38 characters; the buffer also has room for the
    // closing null.
    return std::string(buffer, 38);
}

namespace {

// Reads count hexadecimal digits at text[pos].
bool ReadHex(std::string_view text, std::size_t pos, int count, std::uint32_t& value)
{
    // There is no bounds check here: the caller has made sure of the length. Eight digits just
    // fill the 32 bits.
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = HexDigitValue(text[pos + static_cast<std::size_t>(i)]);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

}  // namespace

bool ParseBracedGuid(std::string_view t, GUID& guid)
{
    // The length is tested first, which keeps every fixed position below inside the text.
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-')
        return false;
    GUID g;
    std::uint32_t v = 0;
    if (!ReadHex(t, 1, 8, v))
        return false;
    g.Data1 = v;
    if (!ReadHex(t, 10, 4, v))
        return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(t, 15, 4, v))
        return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    // The step from 22 to 25 passes over the dash at 24.
    static constexpr std::size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(t, bytePos[i], 2, v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    guid = g;
    return true;
}
