#pragma once
// Registration of a library's classes and type library below "HKEY_CLASSES_ROOT" (kClassesRootPath of
// HKEY_CURRENT_USER in the current registry store), from a registration script in the manner of the
// platform's registrar scripts: a list of keys, parents before children, each with its default value,
// named string values and a removal flag.

#include "Com.h"
#include "RegistryStore.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CComRegKey {
    enum Flag {
        kNormal,       // created on registration; removed on unregistration when nothing else is left in it
        kForceRemove,  // replaced as a whole on registration; removed with everything in it on unregistration
        kNoRemove,     // created when missing; never removed
    };
    std::string path;  // below the classes root, parts joined by '\'
    Flag flag = kNormal;
    bool hasDefault = false;
    std::string defaultValue;
    std::vector<std::pair<std::string, std::string>> values;  // named string values
};
using CComRegScript = std::vector<CComRegKey>;

// A key with a default value, and one without.
CComRegKey ComRegKey(std::string path, std::string defaultValue, CComRegKey::Flag flag = CComRegKey::kNormal);
CComRegKey ComRegEmptyKey(std::string path, CComRegKey::Flag flag = CComRegKey::kNormal);

// Creates the keys in order. A failure stops there and gives the registry's result as an HRESULT.
HRESULT ComRegisterScript(const CComRegScript& script);
// Walks the keys in reverse order: a ForceRemove key goes with everything in it, a NoRemove key stays, a
// normal key loses the values the script names and goes when nothing (subkey or value) is left in it.
// Keys that are not there are no failure.
HRESULT ComUnregisterScript(const CComRegScript& script);

// The registration of a type library: TypeLib\{libid}\<major>.<minor> with its title, the library path
// under "0\linux", "FLAGS" and "HELPDIR", and for each of its dual interfaces Interface\{iid} with the
// interface's name, the standard dual-interface marshaller and the type library's id and version.
struct CComTypeLibInfo {
    struct Interface {
        IID iid;
        std::string name;
    };
    GUID libid;
    unsigned major = 1;
    unsigned minor = 0;
    std::string title;
    std::vector<Interface> interfaces;
};
HRESULT ComRegisterTypeLib(const CComTypeLibInfo& info, const std::string& modulePath);
HRESULT ComUnregisterTypeLib(const CComTypeLibInfo& info);

// The registry a library's entry point works on. A library inside an outside host has no registry that
// lasts between calls, so an entry point that reads or writes it loads the user's registry file into a
// store of its own, current while this object lives, and saves it when asked. The file functions come
// from the layer that owns the file format (the model's LoadRegistryStore and SaveRegistryStore).
class CComRegistryFile {
public:
    using FileFunction = bool (*)(const std::string& path, std::string* error);
    CComRegistryFile(FileFunction load, FileFunction save);
    ~CComRegistryFile();
    CComRegistryFile(const CComRegistryFile&) = delete;
    CComRegistryFile& operator=(const CComRegistryFile&) = delete;

    // False when the file exists but could not be read (the store is then empty and must not be saved
    // over it: Save refuses).
    bool IsLoaded() const { return loaded; }
    const std::string& GetError() const { return error; }
    // Writes the store back to the file; false (the file unchanged) on failure.
    bool Save();

private:
    std::unique_ptr<CRegistryStore> store;
    std::unique_ptr<CRegistryStoreScope> scope;
    FileFunction save;
    std::string path;
    std::string error;
    bool loaded = false;
};

// Runs one registration step with the user's registry file loaded before and saved after it; a file that
// cannot be read is never saved over.
HRESULT RunOnRegistryFile(CComRegistryFile::FileFunction load, CComRegistryFile::FileFunction save, HRESULT (*step)());
