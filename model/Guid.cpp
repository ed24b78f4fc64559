#include "Guid.h"

#include "Archive.h"
#include "RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/random.h>

GuidBytes GuidToBytes(const GUID& guid)
{
    GuidBytes b{};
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
    g.Data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.Data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    std::copy(b.begin() + 8, b.end(), std::begin(g.Data4));
    return g;
}

bool CreateNewGuid(GUID& guid)
{
    GuidBytes b{};
    std::size_t filled = 0;
    while (filled < b.size()) {
        const ssize_t n = getrandom(b.data() + filled, b.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    guid = GuidFromBytes(b);
    // Version 4 (random) in the high nibble of the third part, the standard variant in the first byte
    // of the last eight.
    guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
    guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    return true;
}

bool GuidToString(const GUID& g, std::string& text)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    text.assign(buffer, 38);
    return true;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads count hexadecimal digits at text[pos].
bool ReadHex(std::string_view text, std::size_t pos, int count, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = HexDigit(text[pos + static_cast<std::size_t>(i)]);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

bool ParseBracedGuid(std::string_view t, GUID& guid)
{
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
    static constexpr std::size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(t, bytePos[i], 2, v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    guid = g;
    return true;
}

bool LookUpProgramId(std::string_view progId, GUID& guid)
{
    // A program identifier is one key name; anything that would reach another key is not one.
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return false;
    std::string path = "Software\\Classes\\";
    path += progId;
    path += "\\CLSID";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    std::string data;
    const bool found = RegQueryValue(key, "", type, data) == ERROR_SUCCESS && type == REG_SZ;
    RegCloseKey(key);
    if (!found)
        return false;
    const std::size_t nul = data.find('\0');
    if (nul != std::string::npos)
        data.resize(nul);
    return ParseBracedGuid(data, guid);
}

}  // namespace

bool StringToGuid(std::string_view text, GUID& guid)
{
    if (!text.empty() && text[0] == '{')
        return ParseBracedGuid(text, guid);
    return LookUpProgramId(text, guid);
}

CGuid::CGuid(const char* text)
{
    if (text != nullptr)
        StringToGuid(text, value);
}

CGuid::CGuid(const std::string& text)
{
    SetFromString(text);
}

CGuid& CGuid::operator=(const GUID& guid)
{
    value = guid;
    return *this;
}

bool CGuid::IsEqual(const GUID& guid) const
{
    return GuidToBytes(value) == GuidToBytes(guid);
}

bool CGuid::operator<(const CGuid& other) const
{
    return GuidToBytes(value) < GuidToBytes(other.value);
}

bool CGuid::IsZero() const
{
    const GuidBytes b = GuidToBytes(value);
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

bool CGuid::Create()
{
    return CreateNewGuid(value);
}

void CGuid::ToString(std::string& text) const
{
    GuidToString(value, text);
}

std::string CGuid::ToString() const
{
    std::string text;
    GuidToString(value, text);
    return text;
}

void CGuid::SetFromString(const std::string& text)
{
    if (text.size() > 35)
        StringToGuid(text, value);
}

void CGuid::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const GuidBytes b = GuidToBytes(value);
        ar.Write(b.data(), b.size());
    } else {
        GuidBytes b{};
        ar.Read(b.data(), b.size());
        value = GuidFromBytes(b);
    }
}
