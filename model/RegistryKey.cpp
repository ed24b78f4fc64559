/*
 * Wraps one registry handle and the typed reads and writes made through it. Open and Create close
 * the handle held before, remember the subkey name and store the call's status in lastError; Close
 * and the destructor release the handle. The value methods report false without an open key, and
 * the reads of single values and string lists then fall back to the caller's default. Delete works
 * from the parent and the remembered name, so it depends on what Open, Create or Attach left
 * there.
 */
#include "RegistryKey.h"

#include <array>
#include <cstring>

CRegistryKey::CRegistryKey(HKEY parent, std::string_view subKey, REGSAM access) : parent(parent), access(access)
{
    Open(subKey);
}

CRegistryKey::CRegistryKey(HKEY parent, REGSAM access) : parent(parent), access(access) {}

CRegistryKey::~CRegistryKey()
{
    Close();
}

bool CRegistryKey::Open(std::string_view subKey)
{
    subkeyName = std::string(subKey);
    // Releases the previous handle first, since the call below overwrites key and the old handle
    // would leak.
    Close();
    lastError = RegOpenKeyEx(parent, subKey, access, &key);
    return lastError == ERROR_SUCCESS;
}

bool CRegistryKey::Create(std::string_view subKey, DWORD* disposition)
{
    subkeyName = std::string(subKey);
    Close();
    lastError = RegCreateKeyEx(parent, subKey, access, &key, disposition);
    return lastError == ERROR_SUCCESS;
}

void CRegistryKey::Close()
{
    if (key != nullptr) {
        RegCloseKey(key);
        key = nullptr;
    }
}

// Takes over openKey, which Close or the destructor will release. The name is cleared because it
// belonged to the earlier key, so Delete refuses afterwards.
void CRegistryKey::Attach(HKEY openKey)
{
    Close();
    key = openKey;
    subkeyName.clear();
}

HKEY CRegistryKey::Detach()
{
    HKEY k = key;
    key = nullptr;
    return k;
}

bool CRegistryKey::ReadString(std::string_view name, std::string& text, const char* defaultValue) const
{
    std::array<char, 1024> buffer{};
    DWORD size = static_cast<DWORD>(buffer.size());
    if (key == nullptr || RegQueryValueEx(key, name, nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
        text = defaultValue != nullptr ? defaultValue : "";
        return false;
    }
    // size bounds the scan, so a value stored without a NUL stops at its last byte and one with a
    // NUL drops it.
    text.assign(buffer.data(), strnlen(buffer.data(), size));
    return true;
}

bool CRegistryKey::WriteString(std::string_view name, std::string_view text)
{
    if (key == nullptr)
        return false;
    std::string data(text);
    // The NUL is part of the stored data and counts in the size: "abc" is written as 4 bytes.
    data.push_back('\0');
    return RegSetValueEx(key, name, REG_SZ, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool CRegistryKey::ReadDWord(std::string_view name, DWORD& value, DWORD defaultValue) const
{
    DWORD type = 0;
    DWORD stored = 0;
    DWORD size = sizeof stored;
    // The type check keeps four bytes of another type from passing as a number; stored stays local
    // so that value gets the default on each failure.
    if (key == nullptr || RegQueryValueEx(key, name, &type, &stored, &size) != ERROR_SUCCESS || type != REG_DWORD) {
        value = defaultValue;
        return false;
    }
    value = stored;
    return true;
}

bool CRegistryKey::WriteDWord(std::string_view name, DWORD value)
{
    return key != nullptr && RegSetValueEx(key, name, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

bool CRegistryKey::ReadBool(std::string_view name, bool& value, bool defaultValue) const
{
    DWORD stored = 0;
    if (!ReadDWord(name, stored)) {
        value = defaultValue;
        return false;
    }
    value = stored != 0;
    return true;
}

bool CRegistryKey::WriteBool(std::string_view name, bool value)
{
    return WriteDWord(name, value ? 0xFFFFFFFFu : 0u);
}

bool CRegistryKey::ReadStringList(std::string_view name, std::vector<std::string>& list, const char* defaultValue) const
{
    list.clear();
    DWORD type = 0;
    std::string data;
    if (key == nullptr || RegQueryValue(key, name, type, data) != ERROR_SUCCESS || type != REG_MULTI_SZ) {
        if (defaultValue != nullptr)
            list.emplace_back(defaultValue);
        return false;
    }
    // Strings end at their NULs; an empty string (the second NUL) ends the list. A list whose last
    // terminator is missing still gives its last string.
    std::size_t pos = 0;
    // The bytes a, b, NUL, c, NUL, NUL give "ab" from 0 to 2 and "c" from 3 to 4; at 5 end equals
    // pos, which stops the loop.
    while (pos < data.size()) {
        std::size_t end = data.find('\0', pos);
        if (end == std::string::npos)
            end = data.size();
        if (end == pos)
            break;
        list.emplace_back(data, pos, end - pos);
        pos = end + 1;
    }
    return true;
}

bool CRegistryKey::WriteStringList(std::string_view name, const std::vector<std::string>& list)
{
    if (key == nullptr)
        return false;
    std::string data;
    for (const std::string& s : list) {
        data.append(s.c_str());  // a string holding NUL would end early anyway
        data.push_back('\0');
    }
    // Closes the list: "a" and "b" take 5 bytes, and an empty list is a single NUL.
    data.push_back('\0');
    return RegSetValueEx(key, name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteSubkey(std::string_view name, bool fromParent)
{
    HKEY from = fromParent ? parent : key;
    return from != nullptr && RegDeleteKey(from, name) == ERROR_SUCCESS;
}

bool CRegistryKey::Delete()
{
    // Closes the handle before removing its key. An empty name means no subkey is known, and
    // nothing is deleted then.
    Close();
    return parent != nullptr && !subkeyName.empty() && RegDeleteKey(parent, subkeyName) == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteValue(std::string_view name)
{
    return key != nullptr && RegDeleteValue(key, name) == ERROR_SUCCESS;
}

bool CRegistryKey::HasValue(std::string_view name) const
{
    return key != nullptr && RegQueryValueEx(key, name, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool CRegistryKey::EnumSubkeys(std::set<std::string>& names) const
{
    names.clear();
    DWORD count = 0;
    if (key == nullptr || RegQueryInfoKey(key, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // A failure partway returns false but leaves the names read so far in the set.
    for (DWORD i = 0; i < count; ++i) {
        char name[260];
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, i, name, &length) != ERROR_SUCCESS)
            return false;
        names.emplace(name, length);
    }
    return true;
}

bool CRegistryKey::EnumValues(std::vector<std::string>& names, std::vector<std::string>* data) const
{
    names.clear();
    if (data != nullptr)
        data->clear();
    if (key == nullptr)
        return false;
    // No count is asked for: the index runs until ERROR_NO_MORE_ITEMS, the one status that means a
    // complete list. names and data grow together, so equal indexes belong to the same value.
    for (DWORD i = 0;; ++i) {
        char name[260];
        DWORD nameLength = sizeof name;
        char bytes[260] = {};
        DWORD size = sizeof bytes;
        const LSTATUS status = RegEnumValue(key, i, name, &nameLength, nullptr, data != nullptr ? bytes : nullptr,
                                            data != nullptr ? &size : nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return true;
        if (status != ERROR_SUCCESS)
            return false;
        names.emplace_back(name, nameLength);
        if (data != nullptr)
            data->emplace_back(bytes, strnlen(bytes, size));
    }
}
