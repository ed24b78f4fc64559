// The process-wide part of the COM layer: class objects registered at run time, the libraries loaded
// for classes, the host's message box and the libraries' resources, and each thread's error information.

#include "Com.h"
#include "KeyHandle.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

// State shared by all threads, with one mutex for every field. The mutex is not recursive, so
// functions copy what they need under the lock and leave it before they load a library, query or
// release a factory, or call the message box handler; such code may call back into this layer and
// would otherwise deadlock.
struct CComRuntimeState {
    // Holds one reference on the factory, taken on registration and given back on revocation.
    struct ClassObject {
        DWORD cookie;
        CLSID clsid;
        IUnknown* factory;
    };
    // A library already loaded, found again by the exact text of its registered path.
    struct Module {
        std::string path;
        void* handle;
    };
    // Module, type and id together form the key, and at most one entry exists for each
    // combination.
    struct Resource {
        HINSTANCE module;
        unsigned type;
        unsigned id;
        std::string bytes;
    };

    std::mutex mutex;
    std::vector<ClassObject> classObjects;
    DWORD nextCookie = 1;
    std::vector<Module> modules;
    ComMessageBoxHandler messageBox = nullptr;
    void* messageBoxContext = nullptr;
    std::vector<Resource> resources;
};

extern "C" CComRuntimeState* TarvikComRuntime()
{
    // Never destroyed: class objects and loaded libraries may still be in use while the process ends.
    static CComRuntimeState* state = new CComRuntimeState;
    return state;
}

namespace {

// Owns one reference to the error object and releases it when the thread ends, so a pointer stored
// here must bring its own reference.
struct CThreadErrorSlot {
    IErrorInfo* info = nullptr;
    ~CThreadErrorSlot()
    {
        if (info != nullptr)
            info->Release();
    }
};

// The default value of a key below the classes root, up to its first NUL; false when missing or not text.
bool ReadClassesValue(const std::string& subKey, std::string& value)
{
    CKeyHandle key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, std::string(kClassesRootPath) + "\\" + subKey, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    std::string data;
    // Only plain REG_SZ is accepted. The caller's string is changed only on success.
    if (RegQueryValue(key.Get(), "", type, data) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // Strings are stored with their terminating NUL, so "abc" arrives as 4 bytes and is cut back
    // to 3.
    const std::size_t nul = data.find('\0');
    if (nul != std::string::npos)
        data.resize(nul);
    value = std::move(data);
    return true;
}

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

// The entry point of the registered library of a class, loading the library when needed.
HRESULT FindInprocServer(REFCLSID clsid, GetClassObjectFunction& function)
{
    std::string path;
    if (!ReadClassesValue("CLSID\\" + ComGuidToString(clsid) + "\\InprocServer32", path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    // A relative name would be looked for along the library search path, which is not what was registered.
    if (path[0] != '/')
        return CO_E_DLLNOTFOUND;
    CComRuntimeState& rt = *TarvikComRuntime();
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(rt.mutex);
        for (const CComRuntimeState::Module& m : rt.modules)
            if (m.path == path)
                handle = m.handle;
    }
    // Loading happens outside the lock, since a library's initialisers may register class objects
    // here. Two threads can thus both miss the list and load the same path; dlopen gives both the
    // same handle, and the second entry merely repeats the first.
    if (handle == nullptr) {
        // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of
        // a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return CO_E_DLLNOTFOUND;
        std::lock_guard<std::mutex> lock(rt.mutex);
        rt.modules.push_back({path, handle});
    }
    void* symbol = ::dlsym(handle, "DllGetClassObject");
    // The library was found but has no entry point, hence a different code from a failed load. It
    // stays loaded and listed.
    if (symbol == nullptr)
        return CO_E_ERRORINDLL;
    function = reinterpret_cast<GetClassObjectFunction>(symbol);
    return S_OK;
}

}  // namespace

extern "C" IErrorInfo** TarvikComThreadErrorInfo()
{
    // Built on a thread's first call. The address belongs to that thread and must not be used
    // after it ends.
    thread_local CThreadErrorSlot slot;
    return &slot.info;
}

// The context and flags are ignored: a registered factory is found whatever context a caller asks
// for.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie)
{
    if (factory == nullptr || cookie == nullptr)
        return E_INVALIDARG;
    CComRuntimeState& rt = *TarvikComRuntime();
    factory->AddRef();
    std::lock_guard<std::mutex> lock(rt.mutex);
    *cookie = rt.nextCookie++;
    rt.classObjects.push_back({*cookie, clsid, factory});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    CComRuntimeState& rt = *TarvikComRuntime();
    IUnknown* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(rt.mutex);
        for (auto it = rt.classObjects.begin(); it != rt.classObjects.end(); ++it)
            if (it->cookie == cookie) {
                // The list's reference passes to this local, and the release waits until the lock
                // is gone, because it may destroy the factory and run its code.
                factory = it->factory;
                rt.classObjects.erase(it);
                break;
            }
    }
    if (factory == nullptr)
        return E_INVALIDARG;
    factory->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    CComRuntimeState& rt = *TarvikComRuntime();
    IUnknown* registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(rt.mutex);
        // Objects registered at run time come before the registry. If a class was registered
        // twice, the earlier registration answers until it is revoked.
        for (const CComRuntimeState::ClassObject& c : rt.classObjects)
            if (IsEqualGUID(c.clsid, clsid)) {
                registered = c.factory;
                // Taken under the lock, so that a revocation on another thread cannot destroy the
                // factory before the query below.
                registered->AddRef();
                break;
            }
    }
    if (registered != nullptr) {
        const HRESULT hr = registered->QueryInterface(iid, object);
        registered->Release();
        return hr;
    }
    // The registry is used only for in-process servers; without that context bit an unregistered
    // class ends here.
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    GetClassObjectFunction function = nullptr;
    const HRESULT hr = FindInprocServer(clsid, function);
    if (FAILED(hr))
        return hr;
    return function(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is needed only for this one call, so its reference goes back whether or not the
    // creation succeeded.
    factory->Release();
    return hr;
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid)
{
    if (clsid == nullptr)
        return E_POINTER;
    // A program id is one key name.
    if (progId.empty() || progId.size() > REG_MAX_KEY_NAME || progId.find('\\') != std::string_view::npos)
        return CO_E_CLASSSTRING;
    std::string text;
    // The text under the program id's CLSID key must also parse as a GUID; a missing key and
    // malformed text give the same error.
    if (!ReadClassesValue(std::string(progId) + "\\CLSID", text) || !ComGuidFromString(text, *clsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId)
{
    if (progId == nullptr)
        return E_POINTER;
    std::string text;
    if (!ReadClassesValue("CLSID\\" + ComGuidToString(clsid) + "\\ProgID", text))
        return REGDB_E_CLASSNOTREG;
    *progId = std::move(text);
    return S_OK;
}

void ComSetMessageBoxHandler(ComMessageBoxHandler handler, void* context)
{
    CComRuntimeState& rt = *TarvikComRuntime();
    std::lock_guard<std::mutex> lock(rt.mutex);
    // Handler and context change under one lock, so a reader never gets one from the old pair and
    // the other from the new.
    rt.messageBox = handler;
    rt.messageBoxContext = context;
}

int ComMessageBox(OLE_HANDLE owner, const std::string& text, const std::string& caption, unsigned type)
{
    CComRuntimeState& rt = *TarvikComRuntime();
    ComMessageBoxHandler handler;
    void* context;
    {
        std::lock_guard<std::mutex> lock(rt.mutex);
        handler = rt.messageBox;
        context = rt.messageBoxContext;
    }
    // Called on copies, without the lock, so a box that stays open blocks no other thread here. A
    // handler replaced meanwhile may still be running, so its context must outlive such calls.
    if (handler != nullptr)
        return handler(context, owner, text, caption, type);
    // Without a handler the text goes to stderr and the answer is IDOK, whichever buttons the type
    // asks for.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
}

void ComAddResource(HINSTANCE module, unsigned type, unsigned id, std::string_view bytes)
{
    CComRuntimeState& rt = *TarvikComRuntime();
    std::lock_guard<std::mutex> lock(rt.mutex);
    for (CComRuntimeState::Resource& r : rt.resources)
        if (r.module == module && r.type == type && r.id == id) {
            // Adding the same key again replaces the bytes. They are copied, so the caller's
            // buffer need not last.
            r.bytes.assign(bytes);
            return;
        }
    rt.resources.push_back({module, type, id, std::string(bytes)});
}

bool ComFindResource(HINSTANCE module, unsigned type, unsigned id, std::string& bytes)
{
    CComRuntimeState& rt = *TarvikComRuntime();
    std::lock_guard<std::mutex> lock(rt.mutex);
    for (const CComRuntimeState::Resource& r : rt.resources)
        if (r.module == module && r.type == type && r.id == id) {
            // Copied out under the lock, as a later addition may rewrite or move the stored entry.
            // When nothing matches, the caller's string is left alone.
            bytes = r.bytes;
            return true;
        }
    return false;
}
