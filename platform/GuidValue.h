#pragma once
// The GUID value type below every layer: the platform's layout (a 32-bit, two 16-bit and eight 8-bit
// parts), its 16 bytes in memory order (the little-endian forms of the three integers, then the eight
// bytes) and its braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};

using GuidBytes = std::array<std::uint8_t, 16>;

// The 16 bytes in memory order, and back.
GuidBytes GuidToBytes(const GUID& guid);
GUID GuidFromBytes(const GuidBytes& bytes);

// The 38-character braced text form, upper case.
std::string FormatBracedGuid(const GUID& guid);
// The braced text form, hexadecimal digits of either case; false (guid untouched) for anything else.
bool ParseBracedGuid(std::string_view text, GUID& guid);
