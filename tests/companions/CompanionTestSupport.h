#pragma once
// What the test hosts of the companion libraries share: a private home (registry file, data folders)
// for each test, loading a library as its host would, reading the user's registry file, and a small
// reference-counted base for the host's own COM objects.

#include "Com.h"
#include "RegistryStore.h"
#include "RegistryXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A private folder standing in for the user's home: XDG_CONFIG_HOME (the registry file) and
// XDG_DATA_HOME point into it while the object lives.
class CTestHome {
public:
    CTestHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-companions-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
        Set("XDG_CONFIG_HOME", path + "/config");
        Set("XDG_DATA_HOME", path + "/data");
    }
    ~CTestHome()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    CTestHome(const CTestHome&) = delete;
    CTestHome& operator=(const CTestHome&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    void Set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::string path;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The user's registry file, loaded into a store that is current while the object lives; Save writes it.
class CTestRegistry {
public:
    CTestRegistry() : scope(store) { loaded = LoadRegistryStore(GetRegistryStorePath(), &error); }
    bool Save() { return SaveRegistryStore(GetRegistryStorePath(), &error); }
    bool IsLoaded() const { return loaded; }

    // A string value (up to its NUL) below HKEY_CURRENT_USER; nullopt when the key or value is missing.
    static std::optional<std::string> Value(const std::string& keyPath, const std::string& name = "")
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD type = 0;
        std::string data;
        const LSTATUS status = RegQueryValue(key, name, type, data);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        const std::size_t nul = data.find('\0');
        if (nul != std::string::npos)
            data.resize(nul);
        return data;
    }
    static bool KeyExists(const std::string& keyPath)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static void SetString(const std::string& keyPath, const std::string& name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegSetValueEx(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    // "Software\Classes\<path>".
    static std::string Classes(const std::string& path) { return std::string(kClassesRootPath) + "\\" + path; }

private:
    CRegistryStore store;
    CRegistryStoreScope scope;
    bool loaded = false;
    std::string error;
};

// A companion library loaded as a host loads it.
class CTestLibrary {
public:
    explicit CTestLibrary(const std::string& path) : path(path)
    {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            loadError = ::dlerror();
    }
    // Left loaded, as hosts do: objects and threads of the library may outlive a test.
    ~CTestLibrary() = default;
    CTestLibrary(const CTestLibrary&) = delete;
    CTestLibrary& operator=(const CTestLibrary&) = delete;

    bool IsLoaded() const { return handle != nullptr; }
    const std::string& GetLoadError() const { return loadError; }
    const std::string& GetPath() const { return path; }
    template <class F>
    F Symbol(const char* name) const
    {
        return handle != nullptr ? reinterpret_cast<F>(::dlsym(handle, name)) : nullptr;
    }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const
    {
        auto f = Symbol<DllGetClassObjectFunction>("DllGetClassObject");
        return f != nullptr ? f(clsid, iid, object) : E_FAIL;
    }
    HRESULT CanUnloadNow() const
    {
        auto f = Symbol<DllCanUnloadNowFunction>("DllCanUnloadNow");
        return f != nullptr ? f() : E_FAIL;
    }
    HRESULT RegisterServer() const
    {
        auto f = Symbol<DllRegisterServerFunction>("DllRegisterServer");
        return f != nullptr ? f() : E_FAIL;
    }
    HRESULT UnregisterServer() const
    {
        auto f = Symbol<DllUnregisterServerFunction>("DllUnregisterServer");
        return f != nullptr ? f() : E_FAIL;
    }
    // The library's load address, its instance handle.
    HINSTANCE Instance() const
    {
        void* symbol = Symbol<void*>("DllGetClassObject");
        Dl_info info{};
        if (symbol == nullptr || ::dladdr(symbol, &info) == 0)
            return nullptr;
        return info.dli_fbase;
    }
    // An instance of the class through the library's class factory.
    template <class T>
    HRESULT Create(REFCLSID clsid, REFIID iid, CComPtr<T>& object, IUnknown* outer = nullptr) const
    {
        CComPtr<IClassFactory> factory;
        HRESULT hr = GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr))
            return hr;
        return factory->CreateInstance(outer, iid, reinterpret_cast<void**>(&object));
    }

private:
    std::string path;
    void* handle = nullptr;
    std::string loadError;
};

// Reference counting for the host doubles' objects (they answer IUnknown and IDispatch plus the ids
// given to Answer).
template <class Interface>
class CTestObject : public Interface {
public:
    explicit CTestObject(std::vector<IID> ids) : ids(std::move(ids)) {}
    virtual ~CTestObject() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        bool known = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch);
        for (const IID& id : ids)
            known = known || IsEqualGUID(iid, id);
        if (!known)
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG References() const { return refs; }

    HRESULT GetTypeInfoCount(unsigned* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(unsigned, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const BSTR*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, unsigned*) override
    {
        return E_NOTIMPL;
    }

protected:
    std::vector<IID> ids;

private:
    std::atomic<ULONG> refs{1};
};

// A class factory the host registers in the process (CoRegisterClassObject) for one of its objects.
template <class T>
class CTestFactory final : public IClassFactory {
public:
    explicit CTestFactory(T* object) : object(object) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return object->QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CComPtr<T> object;
    std::atomic<ULONG> refs{1};
};

// Registers a host object as the class clsid of the process while the object lives.
class CTestClassRegistration {
public:
    template <class T>
    CTestClassRegistration(REFCLSID clsid, T* object)
    {
        auto* factory = new CTestFactory<T>(object);
        EXPECT_EQ(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        factory->Release();
    }
    ~CTestClassRegistration() { CoRevokeClassObject(cookie); }
    CTestClassRegistration(const CTestClassRegistration&) = delete;
    CTestClassRegistration& operator=(const CTestClassRegistration&) = delete;

private:
    DWORD cookie = 0;
};

// Records the message boxes libraries show through the process.
struct CTestMessageBoxes {
    struct Box {
        OLE_HANDLE owner;
        std::string text;
        std::string caption;
        unsigned type;
    };
    CTestMessageBoxes() { ComSetMessageBoxHandler(&Record, this); }
    ~CTestMessageBoxes() { ComSetMessageBoxHandler(nullptr, nullptr); }
    CTestMessageBoxes(const CTestMessageBoxes&) = delete;
    CTestMessageBoxes& operator=(const CTestMessageBoxes&) = delete;

    std::vector<Box> boxes;

private:
    static int Record(void* context, OLE_HANDLE owner, const std::string& text, const std::string& caption,
                      unsigned type)
    {
        static_cast<CTestMessageBoxes*>(context)->boxes.push_back({owner, text, caption, type});
        return IDOK;
    }
};

inline std::string TestLibraryPath(const char* relative)
{
    return std::string(TARVIK_BUILD_DIR) + "/" + relative;
}

inline BSTR Wide(const std::string& text)
{
    return BSTR(text.begin(), text.end());
}

inline std::string Narrow(const BSTR& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
