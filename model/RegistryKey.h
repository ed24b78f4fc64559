#pragma once
// One open registry key under a parent key, with the typed reads and writes the users code and the
// application use. Reads give a default on failure; every operation returns true on success.

#include "RegistryStore.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class CRegistryKey {
public:
    // Stores parent and access mask, then opens subKey at once.
    CRegistryKey(HKEY parent, std::string_view subKey, REGSAM access);
    // Stores parent and access mask; opens nothing.
    CRegistryKey(HKEY parent, REGSAM access);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    bool Open(std::string_view subKey);
    // Like Open, creating the key when it is missing; disposition says REG_CREATED_NEW_KEY or
    // REG_OPENED_EXISTING_KEY.
    bool Create(std::string_view subKey, DWORD* disposition = nullptr);
    void Close();
    // Takes over an open key (the subkey name becomes empty) / gives it up without closing it.
    void Attach(HKEY openKey);
    HKEY Detach();

    bool IsOpen() const { return key != nullptr; }
    HKEY GetKey() const { return key; }
    HKEY GetParent() const { return parent; }
    // The result of the last Open or Create; -1 before any.
    LSTATUS GetLastError() const { return lastError; }
    const std::string& GetSubkeyName() const { return subkeyName; }

    // The text up to its first NUL, read through a 1024-byte buffer: a longer value counts as missing.
    bool ReadString(std::string_view name, std::string& text, const char* defaultValue = nullptr) const;
    // A REG_SZ value with its terminating NUL.
    bool WriteString(std::string_view name, std::string_view text);
    bool ReadDWord(std::string_view name, DWORD& value, DWORD defaultValue = 0) const;
    bool WriteDWord(std::string_view name, DWORD value);
    // True when the stored number is not 0; written as 0xFFFFFFFF for true and 0 for false.
    bool ReadBool(std::string_view name, bool& value, bool defaultValue = false) const;
    bool WriteBool(std::string_view name, bool value);
    // REG_MULTI_SZ: each string with its NUL, then one more NUL. Reading empties the list first and, on
    // failure, appends the default when one is given.
    bool ReadStringList(std::string_view name, std::vector<std::string>& list, const char* defaultValue = nullptr) const;
    bool WriteStringList(std::string_view name, const std::vector<std::string>& list);

    // Deletes a subkey of this key, or of the parent when fromParent is set.
    bool DeleteSubkey(std::string_view name, bool fromParent = false);
    // Closes this key and deletes it (by its subkey name) from the parent.
    bool Delete();
    bool DeleteValue(std::string_view name);
    bool HasValue(std::string_view name) const;

    // Every subkey name, through a 260-byte name buffer; stops at the first error.
    bool EnumSubkeys(std::set<std::string>& names) const;
    // Every value name, and its data as text when asked (260-byte buffers).
    bool EnumValues(std::vector<std::string>& names, std::vector<std::string>* data = nullptr) const;

private:
    HKEY parent;
    HKEY key = nullptr;
    REGSAM access;
    LSTATUS lastError = -1;
    std::string subkeyName;
};
