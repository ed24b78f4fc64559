#pragma once
// The application's profile: named values in sections under the program's registry key
// (HKEY_CURRENT_USER\Software\<company>\<profile name>), read with a default so that a missing key never
// fails. Section and entry names are found without regard to case, like every registry name.
// Integers are stored as REG_DWORD, strings as REG_SZ with their terminating NUL, binaries as REG_BINARY;
// a value of another type reads as missing.

#include "RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's key below HKEY_CURRENT_USER\Software; "Kelsim Software" and "Tarvik" unless changed.
void SetProfileKey(std::string_view company, std::string_view profileName);
// "Software\<company>\<profile name>".
std::string GetAppRegistryKeyPath();

// New handles (close them with RegCloseKey), created when missing; null on failure.
HKEY GetAppRegistryKey();
HKEY GetSectionKey(std::string_view section);

int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
// A switch, stored as the integer 1 or 0; any other integer reads as on.
bool GetProfileBool(std::string_view section, std::string_view entry, bool defaultValue);
bool WriteProfileBool(std::string_view section, std::string_view entry, bool value);

// The text up to its first NUL.
std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view defaultValue = {});
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

// False (and bytes empty) when the value is missing or not binary.
bool GetProfileBinary(std::string_view section, std::string_view entry, std::vector<std::uint8_t>& bytes);
bool WriteProfileBinary(std::string_view section, std::string_view entry, const void* data, std::size_t size);

// Removes one entry / a whole section with everything in it.
bool DeleteProfileEntry(std::string_view section, std::string_view entry);
bool DeleteProfileSection(std::string_view section);
