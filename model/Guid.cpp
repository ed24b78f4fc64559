/*
 * Creates, parses, compares and archives GUIDs, with CGuid as a thin wrapper over the free
 * functions. Equality, order and the archive all go through GuidToBytes, so they agree on one byte
 * sequence. The first character decides how a text is parsed: a brace means a GUID written out,
 * anything else is looked up in the registry as a program identifier.
 */
#include "Guid.h"

#include "Archive.h"
#include "RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/random.h>

bool CreateNewGuid(GUID& guid)
{
    GuidBytes b{};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all 16 are there. guid is assigned only after that, and a failure leaves it
    // unchanged.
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
    // The mask keeps six random bits, so this byte ends up between 0x80 and 0xBF.
    guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    return true;
}

bool GuidToString(const GUID& g, std::string& text)
{
    text = FormatBracedGuid(g);
    return true;
}

namespace {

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
    // Closed before the result is looked at, so no return below leaks the key.
    RegCloseKey(key);
    if (!found)
        return false;
    // Registry strings can be stored with their terminating NUL, so only the text before it is
    // parsed.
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
    // A braced GUID has 38 characters. The test also keeps shorter program identifiers from
    // reaching the registry lookup.
    if (text.size() > 35)
        StringToGuid(text, value);
}

void CGuid::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const GuidBytes b = GuidToBytes(value);
        ar.Write(b.data(), b.size());
    } else {
        // Read into a local array first, so value stays as it was if Read throws.
        GuidBytes b{};
        ar.Read(b.data(), b.size());
        value = GuidFromBytes(b);
    }
}
