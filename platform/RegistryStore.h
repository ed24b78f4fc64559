#pragma once
// The registry of this system: one in-memory tree of keys (names keep their case but are looked up without
// it) holding values of type string, binary, 32-bit number and string list, reached through Win32-style
// calls that return Win32 result codes. HKEY_CURRENT_USER names the root of the current store; the model's
// registry file functions (RegistryXml.h) load it from and save it to its XML file.
//
// Handles are checked: a closed or unknown handle gives ERROR_INVALID_HANDLE, a handle to a key that was
// deleted meanwhile gives ERROR_KEY_DELETED, never a crash. Every call is safe from several threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using DWORD = std::uint32_t;
using LSTATUS = std::int32_t;
using REGSAM = DWORD;
struct HKEY__;
using HKEY = HKEY__*;

// Result codes, as on Windows.
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
constexpr LSTATUS ERROR_KEY_DELETED = 1018;

// Value types the store keeps.
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM REG_DELETE = 0x10000;  // the standard DELETE right
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Dispositions of RegCreateKeyEx.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits, as on Windows: a key name part, a value name, the depth of the tree.
constexpr std::size_t REG_MAX_KEY_NAME = 255;
constexpr std::size_t REG_MAX_VALUE_NAME = 16383;
constexpr int REG_MAX_DEPTH = 512;

// The root of the current store. Closing it does nothing.
extern const HKEY HKEY_CURRENT_USER;

class CRegistryStore {
public:
    CRegistryStore();
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    // Rises with every change of keys or values; the shell saves the store when it differs from the
    // count at the last save.
    std::uint64_t GetChangeCount() const;

    // The store HKEY_CURRENT_USER names: the process-wide one unless a CRegistryStoreScope is active.
    static CRegistryStore& Current();

    struct State;

private:
    friend struct CRegistryStoreAccess;
    std::shared_ptr<State> state;
};

// Makes a store current for the life of a scope (tests, and the portable start of the shell).
class CRegistryStoreScope {
public:
    explicit CRegistryStoreScope(CRegistryStore& store);
    ~CRegistryStoreScope();
    CRegistryStoreScope(const CRegistryStoreScope&) = delete;
    CRegistryStoreScope& operator=(const CRegistryStoreScope&) = delete;

private:
    CRegistryStore* previous;
};

// Where the store lives between runs: $XDG_CONFIG_HOME/Kelsim/Tarvik/registry.xml, with ~/.config when
// XDG_CONFIG_HOME is unset or not an absolute path. Empty when no home folder is known.
std::string GetRegistryStorePath();

// Key paths are parts joined by '\'; an empty path names the key itself. Parts are 1 to 255 bytes.
LSTATUS RegOpenKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result, DWORD* disposition = nullptr);
LSTATUS RegCloseKey(HKEY key);

// cbData in: the buffer's size; out: the value's size. A null data pointer asks for the size only; a
// buffer too small gives ERROR_MORE_DATA (and the size) and copies nothing.
LSTATUS RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, void* data, DWORD* cbData);
// Types REG_SZ, REG_BINARY, REG_DWORD (exactly 4 bytes) and REG_MULTI_SZ; the bytes are kept as given.
LSTATUS RegSetValueEx(HKEY key, std::string_view name, DWORD type, const void* data, DWORD cbData);
LSTATUS RegDeleteValue(HKEY key, std::string_view name);
// Fails with ERROR_ACCESS_DENIED while the key has subkeys, like Windows.
LSTATUS RegDeleteKey(HKEY key, std::string_view subKey);
// Deletes the subkey with everything below it; with an empty name, every subkey and value of the key.
LSTATUS RegDeleteTree(HKEY key, std::string_view subKey);

// Subkeys enumerate in name order without regard to case, values in the order they were first set.
// cchName in: the buffer's size with room for the terminating NUL; out: the name's length without it.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName);
LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* type, void* data, DWORD* cbData);
// Counts and longest lengths (names without NUL, data in bytes); any pointer may be null.
LSTATUS RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength);

// The same with strings instead of caller buffers.
LSTATUS RegQueryValue(HKEY key, std::string_view name, DWORD& type, std::string& data);
LSTATUS RegEnumKey(HKEY key, DWORD index, std::string& name);
LSTATUS RegEnumValue(HKEY key, DWORD index, std::string& name, DWORD& type, std::string& data);
