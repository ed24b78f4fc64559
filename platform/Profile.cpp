/*
 * Stores typed settings as registry values, one subkey per section, below a key of the current
 * user named by a company and a profile name. The readers share ReadValue, which opens the section
 * without creating it and turns a failure or a type mismatch into "missing"; the writers share
 * WriteValue, which creates the section first. The two names are process-wide state behind
 * KeyMutex and are read afresh for each path. SetProfileKey therefore belongs before the first
 * access: it redirects later calls but moves no stored values.
 */
#include "Profile.h"

#include "KeyHandle.h"

#include <cstring>
#include <limits>
#include <mutex>

namespace {

std::mutex& KeyMutex()
{
    static std::mutex m;
    return m;
}

// Returns a reference to the shared string, so callers hold KeyMutex for as long as they use it.
std::string& CompanyName()
{
    static std::string name = "Kelsim Software";
    return name;
}

std::string& ProfileName()
{
    static std::string name = "Tarvik";
    return name;
}

using CKeyHolder = CKeyHandle;

// GetAppRegistryKeyPath takes KeyMutex, which is not recursive, so this must not be called with
// that mutex held. An empty section leaves a trailing backslash, which the registry functions
// refuse as an empty path part; reads then give the default and writes fail. A section "A\B" names
// a key nested in A.
std::string SectionPath(std::string_view section)
{
    std::string path = GetAppRegistryKeyPath();
    path += '\\';
    path += section;
    return path;
}

// Reading never creates keys, so looking at the profile leaves the store unchanged.
bool OpenSectionForReading(std::string_view section, CKeyHolder& key)
{
    return RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(section), KEY_READ, key.Out()) == ERROR_SUCCESS;
}

bool OpenSectionForWriting(std::string_view section, CKeyHolder& key)
{
    return RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(section), KEY_READ | KEY_WRITE, key.Out()) == ERROR_SUCCESS;
}

bool ReadValue(std::string_view section, std::string_view entry, DWORD wantedType, std::string& data)
{
    CKeyHolder key;
    if (!OpenSectionForReading(section, key))
        return false;
    DWORD type = 0;
    // The query may succeed with another type and will then have filled data, so it is cleared
    // before reporting the value as missing.
    if (RegQueryValue(key.Get(), entry, type, data) != ERROR_SUCCESS || type != wantedType) {
        data.clear();
        return false;
    }
    return true;
}

bool WriteValue(std::string_view section, std::string_view entry, DWORD type, const void* data, std::size_t size)
{
    // The registry takes sizes as DWORD; a larger size would be cut by the cast below and store
    // only part of the data.
    if (size > std::numeric_limits<DWORD>::max())
        return false;
    CKeyHolder key;
    if (!OpenSectionForWriting(section, key))
        return false;
    return RegSetValueEx(key.Get(), entry, type, data, static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

}  // namespace

void SetProfileKey(std::string_view company, std::string_view profileName)
{
    std::lock_guard<std::mutex> lock(KeyMutex());
    CompanyName() = std::string(company);
    ProfileName() = std::string(profileName);
}

std::string GetAppRegistryKeyPath()
{
    // One lock covers both names, so a path never combines the old company with a new profile
    // name.
    std::lock_guard<std::mutex> lock(KeyMutex());
    return "Software\\" + CompanyName() + "\\" + ProfileName();
}

HKEY GetAppRegistryKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, GetAppRegistryKeyPath(), KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY GetSectionKey(std::string_view section)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(section), KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue)
{
    std::string data;
    // The size check guards the fixed four-byte copy below.
    if (!ReadValue(section, entry, REG_DWORD, data) || data.size() != 4)
        return defaultValue;
    std::uint32_t value = 0;
    std::memcpy(&value, data.data(), 4);
    return static_cast<int>(value);
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value)
{
    // The round trip through unsigned keeps the bits: -1 is stored as 0xFFFFFFFF and GetProfileInt
    // returns -1 again.
    const auto v = static_cast<std::uint32_t>(value);
    return WriteValue(section, entry, REG_DWORD, &v, sizeof v);
}

bool GetProfileBool(std::string_view section, std::string_view entry, bool defaultValue)
{
    return GetProfileInt(section, entry, defaultValue ? 1 : 0) != 0;
}

bool WriteProfileBool(std::string_view section, std::string_view entry, bool value)
{
    return WriteProfileInt(section, entry, value ? 1 : 0);
}

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view defaultValue)
{
    std::string data;
    if (!ReadValue(section, entry, REG_SZ, data))
        return std::string(defaultValue);
    // Cuts at the first NUL, which drops the stored terminator and also anything after a NUL
    // inside the text.
    const std::size_t nul = data.find('\0');
    if (nul != std::string::npos)
        data.resize(nul);
    return data;
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value)
{
    std::string data(value);
    data.push_back('\0');
    return WriteValue(section, entry, REG_SZ, data.data(), data.size());
}

bool GetProfileBinary(std::string_view section, std::string_view entry, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::string data;
    if (!ReadValue(section, entry, REG_BINARY, data))
        return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

bool WriteProfileBinary(std::string_view section, std::string_view entry, const void* data, std::size_t size)
{
    // An empty binary is a real entry: it is stored with size 0 and reads back as true with no
    // bytes, unlike a missing one.
    return WriteValue(section, entry, REG_BINARY, size != 0 ? data : nullptr, size);
}

bool DeleteProfileEntry(std::string_view section, std::string_view entry)
{
    CKeyHolder key;
    // Opens instead of creating, so deleting from a section that does not exist returns false and
    // leaves no empty section behind.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(section), KEY_READ | KEY_WRITE, key.Out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValue(key.Get(), entry) == ERROR_SUCCESS;
}

bool DeleteProfileSection(std::string_view section)
{
    if (section.empty())  // would name the program's whole key
        return false;
    CKeyHolder app;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, GetAppRegistryKeyPath(), KEY_READ | KEY_WRITE, app.Out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteTree(app.Get(), section) == ERROR_SUCCESS;
}
