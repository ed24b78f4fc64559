/*
 * Creates and removes registry keys below the classes root of HKEY_CURRENT_USER from a script, a
 * list of key descriptions. Registration walks the script forwards and stops at the first failure;
 * unregistration walks it backwards, so that children go before their parents, and carries on past
 * failures. A type library is turned into such a script and takes the same two paths. An entry
 * point wraps its step in a registry file object, which makes a private store current, loads the
 * file into it and writes it back afterwards.
 */
#include "ComRegistration.h"

#include "KeyHandle.h"

#include <cstdio>

namespace {

std::string FullPath(const std::string& path)
{
    return std::string(kClassesRootPath) + "\\" + path;
}

LSTATUS SetString(HKEY key, const std::string& name, const std::string& value)
{
    // Stored with the terminating NUL, as the platform stores REG_SZ values.
    return RegSetValueEx(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

HRESULT FromStatus(LSTATUS status)
{
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// Either status means the target is already gone, which a removal counts as done.
bool IsMissing(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED;
}

HRESULT RegisterKey(const CComRegKey& k)
{
    // The old tree goes first, so nothing from an earlier registration survives. A script must
    // therefore list a ForceRemove key before its children: coming later, it would delete what
    // they had just written.
    if (k.flag == CComRegKey::kForceRemove) {
        const LSTATUS status = RegDeleteTree(HKEY_CURRENT_USER, FullPath(k.path));
        if (status != ERROR_SUCCESS && !IsMissing(status))
            return FromStatus(status);
    }
    CKeyHandle key;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, FullPath(k.path), KEY_ALL_ACCESS, key.Out(), &disposition);
    if (status != ERROR_SUCCESS)
        return FromStatus(status);
    // A NoRemove key that was there keeps its values (it belongs to others too).
    if (k.flag == CComRegKey::kNoRemove && disposition == REG_OPENED_EXISTING_KEY)
        return S_OK;
    // The empty name stands for the key's default value.
    if (k.hasDefault && (status = SetString(key.Get(), "", k.defaultValue)) != ERROR_SUCCESS)
        return FromStatus(status);
    for (const auto& [name, value] : k.values)
        if ((status = SetString(key.Get(), name, value)) != ERROR_SUCCESS)
            return FromStatus(status);
    return S_OK;
}

HRESULT UnregisterKey(const CComRegKey& k)
{
    if (k.flag == CComRegKey::kNoRemove)
        return S_OK;
    if (k.flag == CComRegKey::kForceRemove) {
        const LSTATUS status = RegDeleteTree(HKEY_CURRENT_USER, FullPath(k.path));
        return IsMissing(status) ? S_OK : FromStatus(status);
    }
    CKeyHandle key;
    LSTATUS status = RegOpenKeyEx(HKEY_CURRENT_USER, FullPath(k.path), KEY_ALL_ACCESS, key.Out());
    if (IsMissing(status))
        return S_OK;
    if (status != ERROR_SUCCESS)
        return FromStatus(status);
    // Values go by name alone, so one whose data was changed since registration goes too.
    for (const auto& [name, value] : k.values) {
        status = RegDeleteValue(key.Get(), name);
        if (status != ERROR_SUCCESS && !IsMissing(status))
            return FromStatus(status);
    }
    if (k.hasDefault) {
        status = RegDeleteValue(key.Get(), "");
        if (status != ERROR_SUCCESS && !IsMissing(status))
            return FromStatus(status);
    }
    // Counted after the script's own values are gone: whatever remains, a subkey or a value under
    // another name, keeps the key.
    DWORD subKeys = 0, values = 0;
    status = RegQueryInfoKey(key.Get(), &subKeys, nullptr, &values, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return FromStatus(status);
    if (subKeys > 0 || values > 0)
        return S_OK;
    status = RegDeleteKey(HKEY_CURRENT_USER, FullPath(k.path));
    return IsMissing(status) ? S_OK : FromStatus(status);
}

std::string VersionText(unsigned major, unsigned minor)
{
    char buffer[32];
    // Both parts are written in hexadecimal: version 10.1 gives "a.1". Two 32-bit numbers need at
    // most 8 digits each, so 18 bytes with the dot and the NUL, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%x.%x", major, minor);
    return buffer;
}

CComRegScript TypeLibScript(const CComTypeLibInfo& info, const std::string& modulePath)
{
    const std::string libid = ComGuidToString(info.libid);
    const std::string version = VersionText(info.major, info.minor);
    const std::string libKey = "TypeLib\\" + libid;
    const std::string versionKey = libKey + "\\" + version;
    // The folder part of the module path: "/opt/app/lib.so" gives "/opt/app", and a path without a
    // slash gives an empty string.
    std::string helpDir = modulePath;
    const std::size_t slash = helpDir.rfind('/');
    helpDir = slash == std::string::npos ? std::string() : helpDir.substr(0, slash);

    CComRegScript script;
    script.push_back(ComRegEmptyKey("TypeLib", CComRegKey::kNoRemove));
    // A normal key, so on unregistration it stays as long as another version of the library has a
    // subkey here.
    script.push_back(ComRegEmptyKey(libKey));
    // Must stay ahead of the keys below it, because registering it deletes the whole version
    // subtree.
    script.push_back(ComRegKey(versionKey, info.title, CComRegKey::kForceRemove));
    script.push_back(ComRegKey(versionKey + "\\FLAGS", "0"));
    script.push_back(ComRegKey(versionKey + "\\HELPDIR", helpDir));
    script.push_back(ComRegEmptyKey(versionKey + "\\0"));
    script.push_back(ComRegKey(versionKey + "\\0\\linux", modulePath));
    script.push_back(ComRegEmptyKey("Interface", CComRegKey::kNoRemove));
    const std::string marshaller = ComGuidToString(CLSID_PSOAInterface);
    for (const CComTypeLibInfo::Interface& i : info.interfaces) {
        const std::string key = "Interface\\" + ComGuidToString(i.iid);
        script.push_back(ComRegKey(key, i.name, CComRegKey::kForceRemove));
        script.push_back(ComRegKey(key + "\\ProxyStubClsid", marshaller));
        script.push_back(ComRegKey(key + "\\ProxyStubClsid32", marshaller));
        CComRegKey typeLib = ComRegKey(key + "\\TypeLib", libid);
        // ComRegKey fills in only the default value, so the named one is added here.
        typeLib.values.emplace_back("Version", version);
        script.push_back(std::move(typeLib));
    }
    return script;
}

}  // namespace

CComRegKey ComRegKey(std::string path, std::string defaultValue, CComRegKey::Flag flag)
{
    CComRegKey key;
    key.path = std::move(path);
    key.flag = flag;
    key.hasDefault = true;
    key.defaultValue = std::move(defaultValue);
    return key;
}

CComRegKey ComRegEmptyKey(std::string path, CComRegKey::Flag flag)
{
    CComRegKey key;
    key.path = std::move(path);
    key.flag = flag;
    return key;
}

HRESULT ComRegisterScript(const CComRegScript& script)
{
    // Nothing is rolled back: keys created before the failing one stay.
    for (const CComRegKey& k : script) {
        const HRESULT hr = RegisterKey(k);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT ComUnregisterScript(const CComRegScript& script)
{
    HRESULT result = S_OK;
    for (auto it = script.rbegin(); it != script.rend(); ++it) {
        const HRESULT hr = UnregisterKey(*it);
        // The first failure is the one reported, but the remaining keys are still tried.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

HRESULT ComRegisterTypeLib(const CComTypeLibInfo& info, const std::string& modulePath)
{
    return FAILED(ComRegisterScript(TypeLibScript(info, modulePath))) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT ComUnregisterTypeLib(const CComTypeLibInfo& info)
{
    // The module path ends up only in value data, never in a key path or a value name, so removal
    // works with an empty one.
    return FAILED(ComUnregisterScript(TypeLibScript(info, std::string()))) ? SELFREG_E_TYPELIB : S_OK;
}

// ---- the registry file of an entry point ----

CComRegistryFile::CComRegistryFile(FileFunction load, FileFunction save)
    : store(std::make_unique<CRegistryStore>()), scope(std::make_unique<CRegistryStoreScope>(*store)), save(save),
      path(GetRegistryStorePath())
{
    if (path.empty()) {
        error = "no home folder is known";
        return;
    }
    // The load function is given no store; it works on the current one, so the scope has to exist
    // before this call.
    loaded = load(path, &error);
}

CComRegistryFile::~CComRegistryFile()
{
    // The scope was built on the store, so it ends before the store is freed.
    scope.reset();
    store.reset();
}

bool CComRegistryFile::Save()
{
    // Also covers the case of no known path, where nothing was loaded.
    if (!loaded)
        return false;
    return save(path, &error);
}

HRESULT RunOnRegistryFile(CComRegistryFile::FileFunction load, CComRegistryFile::FileFunction save, HRESULT (*step)())
{
    CComRegistryFile registry(load, save);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    // The save follows whatever the step returned, so keys written before a failure reach the file
    // too. If both fail, the step's own result is the one returned.
    const HRESULT hr = step();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}
