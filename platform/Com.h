#pragma once
// A small COM-like layer for the libraries that outside hosts load (in-process servers) and for the
// hosts that load them. Objects are reference counted and hand out their interfaces by GUID through
// QueryInterface; a library serves its classes through class factories from DllGetClassObject and says
// with DllCanUnloadNow whether it may go. Result codes are the HRESULT values of Windows.
//
// Interfaces are abstract classes without data and without a virtual destructor, so that the method
// slots of an interface's table are its methods in declaration order, IUnknown's three first and, for
// a dual interface, IDispatch's four after them: slot 7 is the first own method. Hosts and libraries
// that know an interface only by its id and its slots declare it the same way.
//
// Strings that cross an interface are BSTRs, UTF-16 (std::u16string); VARIANT is a small tagged value
// that owns what it holds (it releases its interface pointer and frees its string when it goes).

#include "GuidValue.h"
#include "RegistryStore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifndef TARVIK_HRESULT_DEFINED
#define TARVIK_HRESULT_DEFINED
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
#endif

using ULONG = std::uint32_t;
using WORD = std::uint16_t;
using LCID = std::uint32_t;
using BOOL = int;
using DISPID = std::int32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using BSTR = std::u16string;
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
// A module's instance handle: the address at which the shared library (or the program) is loaded.
using HINSTANCE = const void*;
// A window handle as automation interfaces pass it (32 bits).
using OLE_HANDLE = std::int32_t;

// ---- result codes, as on Windows ----
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(std::int32_t code)
{
    return code <= 0 ? code : static_cast<HRESULT>((static_cast<std::uint32_t>(code) & 0xFFFFu) | 0x80070000u);
}

// The system's text for a result code ("Unspecified error" for E_FAIL, ...), as FormatMessage gives it.
std::string ComErrorMessage(HRESULT hr);

// ---- GUIDs ----
constexpr bool IsEqualGUID(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string ComGuidToString(const GUID& guid);
// A braced GUID in either case; false (guid untouched) for anything else.
bool ComGuidFromString(std::string_view text, GUID& guid);

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IErrorInfo{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ISupportErrorInfo{
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// The standard marshaller of dual interfaces, named in interface registrations.
inline constexpr CLSID CLSID_PSOAInterface{0x00020424, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- interfaces ----
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

class VARIANT;
class IDispatch;

// The arguments of IDispatch::Invoke: rgvarg holds them last first; named arguments come first in it.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    unsigned cArgs = 0;
    unsigned cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext = 0;
    HRESULT scode = S_OK;
};

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;
    // No type information exists here: implementations give E_NOTIMPL.
    virtual HRESULT GetTypeInfo(unsigned index, LCID lcid, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, const BSTR* names, unsigned count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, unsigned* argError) = 0;

protected:
    ~IDispatch() = default;
};

class IErrorInfo : public IUnknown {
public:
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

class ISupportErrorInfo : public IUnknown {
public:
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// ---- VARIANT ----
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class VARIANT {
public:
    VARIANT() = default;
    VARIANT(const VARIANT& other);
    VARIANT(VARIANT&& other) noexcept;
    VARIANT& operator=(const VARIANT& other);
    VARIANT& operator=(VARIANT&& other) noexcept;
    ~VARIANT() { Clear(); }

    // VT_I4, VT_BSTR, VT_UNKNOWN and VT_DISPATCH (adding a reference; a null pointer is kept as null).
    explicit VARIANT(std::int32_t value);
    explicit VARIANT(BSTR value);
    explicit VARIANT(IUnknown* value);
    explicit VARIANT(IDispatch* value);
    static VARIANT FromBool(bool value);
    static VARIANT FromDate(double value);
    static VARIANT FromDouble(double value);
    static VARIANT FromError(HRESULT value);
    // VT_ARRAY | VT_VARIANT: a one-dimensional array with lower bound 0.
    static VARIANT FromArray(std::vector<VARIANT> elements);
    // VT_BYREF | vt over a value the caller owns ([in, out] arguments through dispatch).
    static VARIANT ByRef(std::int32_t* value);
    static VARIANT ByRef(BSTR* value);

    // Releases what the value holds and makes it VT_EMPTY.
    void Clear();

    VARTYPE vt = VT_EMPTY;
    union {
        std::uint64_t raw = 0;
        std::int32_t lVal;
        std::int16_t iVal;
        std::uint32_t ulVal;
        double dblVal;
        double date;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        std::int32_t* plVal;
        BSTR* pbstrVal;
    };
    BSTR bstrVal;
    std::vector<VARIANT> arrayVal;

private:
    void CopyFrom(const VARIANT& other);
    void MoveFrom(VARIANT& other) noexcept;
};

// Converts src (looking through VT_BYREF) to the type vt: the integer types, VT_BOOL, VT_R8, VT_DATE,
// VT_BSTR (numbers in decimal, booleans as "-1"/"0"), and VT_UNKNOWN / VT_DISPATCH (by QueryInterface).
// DISP_E_TYPEMISMATCH when there is no conversion, DISP_E_OVERFLOW when the value does not fit.
HRESULT VariantChangeType(VARIANT& dest, const VARIANT& src, VARTYPE vt);

// ---- dispatch helpers ----
struct CDispatchMember {
    DISPID id;
    const char* name;
};
// The ids of names (matched without regard to ASCII case); the first unknown name gives
// DISP_E_UNKNOWNNAME and DISPID_UNKNOWN in its place.
HRESULT DispGetIDsOfNames(std::span<const CDispatchMember> members, const BSTR* names, unsigned count, DISPID* ids);
// The argument at position (0 = first as written) converted to vt; a property put's value is
// position 0. DISP_E_PARAMNOTFOUND when it is missing, DISP_E_TYPEMISMATCH (with *argError set to its
// index in rgvarg) when it does not convert.
HRESULT DispGetParam(const DISPPARAMS* params, unsigned position, VARTYPE vt, VARIANT& value, unsigned* argError);
// The pointer an [in, out] long argument carries (VT_BYREF | VT_I4, not null); DISP_E_TYPEMISMATCH for
// anything else.
HRESULT DispGetParamRefI4(const DISPPARAMS* params, unsigned position, std::int32_t** value, unsigned* argError);
// Checks the call shape shared by the dual interfaces here: flags must include one of allowedFlags,
// the argument count must be exactly count, and only a property put may name its one argument.
HRESULT DispCheckCall(WORD flags, WORD allowedFlags, const DISPPARAMS* params, unsigned count);

// ---- error information of the calling thread ----
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// Hands over the thread's error information and clears it; S_FALSE (and null) when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
// Sets the thread's error information (source, description, interface) and returns hr, or
// DISP_E_EXCEPTION when hr is not a failure code.
HRESULT ComReportError(const std::string& source, const std::string& description, REFIID iid, HRESULT hr);

// A failed call as an exception, with the error information the call left (like _com_error).
class CComError : public std::exception {
public:
    explicit CComError(HRESULT hr);  // takes the thread's error information
    HRESULT Error() const { return hr; }
    // The description from the error information; empty when the call left none.
    const std::string& Description() const { return description; }
    // The system's text for the code.
    std::string ErrorMessage() const { return ComErrorMessage(hr); }
    const char* what() const noexcept override { return whatText.c_str(); }

private:
    HRESULT hr;
    std::string description;
    std::string whatText;
};
// Throws CComError when hr is a failure.
inline void ComCheck(HRESULT hr)
{
    if (FAILED(hr))
        throw CComError(hr);
}

// ---- interface pointers ----
// Holds one reference; Attach takes over a reference, assignment and copies add one.
template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* p) : p(p)  // NOLINT: as the platform's smart pointer
    {
        if (p != nullptr)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }
    CComPtr& operator=(const CComPtr& other)
    {
        CComPtr copy(other);
        Swap(copy);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        CComPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }
    CComPtr& operator=(T* other)
    {
        CComPtr copy(other);
        Swap(copy);
        return *this;
    }

    void Release()
    {
        T* old = p;
        p = nullptr;
        if (old != nullptr)
            old->Release();
    }
    void Attach(T* other)
    {
        Release();
        p = other;
    }
    T* Detach()
    {
        T* old = p;
        p = nullptr;
        return old;
    }
    // The address to receive an [out] pointer; releases the current one first.
    T** operator&()
    {
        Release();
        return &p;
    }
    T* operator->() const { return p; }
    operator T*() const { return p; }  // NOLINT
    T* Get() const { return p; }
    explicit operator bool() const { return p != nullptr; }

    template <class Q>
    HRESULT QueryInterface(REFIID iid, CComPtr<Q>& out) const
    {
        if (p == nullptr)
            return E_POINTER;
        Q* q = nullptr;
        const HRESULT hr = p->QueryInterface(iid, reinterpret_cast<void**>(&q));
        out.Attach(SUCCEEDED(hr) ? q : nullptr);
        return hr;
    }

private:
    void Swap(CComPtr& other) noexcept { std::swap(p, other.p); }
    T* p = nullptr;
};

// ---- the library's module ----
// One per library (each library links its own copy of this layer): counts the library's live objects
// and server locks, so that DllCanUnloadNow can answer.
class CComModule {
public:
    void Lock() { locks.fetch_add(1, std::memory_order_relaxed); }
    void Unlock() { locks.fetch_sub(1, std::memory_order_relaxed); }
    long GetLockCount() const { return locks.load(std::memory_order_relaxed); }
    HRESULT CanUnloadNow() const { return GetLockCount() == 0 ? S_OK : S_FALSE; }
    // The library's instance handle (its load address) and file path.
    HINSTANCE GetModuleInstance() const;
    std::string GetModulePath() const;

private:
    std::atomic<long> locks{0};
};
CComModule& ComModule();

// ---- object implementation ----
// The base of an object class: reference counting, module locking and aggregation. The class derives
// from its interfaces and from this base, answers GetInterface with the pointer for each interface id
// it has (IID_IUnknown: its first interface), and implements each interface's IUnknown methods with
// ExternalQueryInterface, ExternalAddRef and ExternalRelease. When it is created inside an outer object
// (aggregation) those go to the outer object, and the outer object holds GetInnerUnknown.
class CComObjectRoot {
public:
    explicit CComObjectRoot(IUnknown* outer = nullptr);
    virtual ~CComObjectRoot();
    CComObjectRoot(const CComObjectRoot&) = delete;
    CComObjectRoot& operator=(const CComObjectRoot&) = delete;

    IUnknown* GetInnerUnknown() { return &inner; }
    bool IsAggregated() const { return outer != nullptr; }

protected:
    virtual void* GetInterface(REFIID iid) = 0;
    HRESULT ExternalQueryInterface(REFIID iid, void** object);
    ULONG ExternalAddRef();
    ULONG ExternalRelease();

private:
    class CInnerUnknown final : public IUnknown {
    public:
        explicit CInnerUnknown(CComObjectRoot& owner) : owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;

    private:
        CComObjectRoot& owner;
    };

    CInnerUnknown inner{*this};
    IUnknown* outer;
    std::atomic<ULONG> refs{0};
};

// Creates an object of class T (constructible from the outer unknown) and asks it for iid: the
// standard CreateInstance of a class factory. An outer object may only ask for IID_IUnknown, and only
// when the class allows aggregation.
template <class T>
HRESULT ComCreateObject(IUnknown* outer, REFIID iid, void** object, bool aggregatable)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && (!aggregatable || !IsEqualGUID(iid, IID_IUnknown)))
        return CLASS_E_NOAGGREGATION;
    T* created = nullptr;
    try {
        created = new T(outer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    IUnknown* inner = created->GetInnerUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, object);
    inner->Release();
    return hr;
}

// A class factory over one creation function. It keeps the module locked while it lives.
class CComClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
    explicit CComClassFactory(Creator creator);
    ~CComClassFactory();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    Creator creator;
    std::atomic<ULONG> refs{0};
};

// The object map of a library: the classes DllGetClassObject serves.
struct CComClassEntry {
    const CLSID* clsid;
    CComClassFactory::Creator creator;
};
// DllGetClassObject over an object map: a new class factory for a listed class, else
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT ComGetClassObject(std::span<const CComClassEntry> entries, REFCLSID clsid, REFIID iid, void** object);

// Default visibility for a library's exports (everything else is hidden); C linkage is the caller's.
#define TARVIK_EXPORT __attribute__((visibility("default")))

// The entry points of an in-process server, as a host finds them with dlsym.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

// ---- the process's COM runtime ----
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Class objects registered by the process itself are found first; then the class's registration
// (HKEY_CURRENT_USER\Software\Classes\CLSID\{...}\InprocServer32, an absolute path) names the library to
// load with dlopen and ask through its DllGetClassObject. Loaded libraries stay loaded.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// The registered program ids: <progid>\CLSID and CLSID\{...}\ProgID below the classes root.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId);
// "HKEY_CLASSES_ROOT": HKEY_CURRENT_USER\Software\Classes of the current registry store.
constexpr const char* kClassesRootPath = "Software\\Classes";

// Services a host process gives the libraries it loads (the system's own on Windows).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
// A message box: the host's handler shows it; without one the text goes to standard error.
using ComMessageBoxHandler = int (*)(void* context, OLE_HANDLE owner, const std::string& text,
                                     const std::string& caption, unsigned type);
void ComSetMessageBoxHandler(ComMessageBoxHandler handler, void* context);
int ComMessageBox(OLE_HANDLE owner, const std::string& text, const std::string& caption, unsigned type);
// A library's resources, found by its instance handle, a type and an id (a copy of the bytes).
constexpr unsigned RT_BITMAP = 2;
void ComAddResource(HINSTANCE module, unsigned type, unsigned id, std::string_view bytes);
bool ComFindResource(HINSTANCE module, unsigned type, unsigned id, std::string& bytes);

// The runtime exists once per process, as the system's does on Windows: every copy of this layer
// reaches it through these two C functions, which the libraries export. A host program that exports
// its own (link option -Wl,--export-dynamic-symbol=TarvikCom*) shares it with the libraries it loads;
// a library in a host that does not keeps a runtime of its own.
struct CComRuntimeState;
extern "C" TARVIK_EXPORT CComRuntimeState* TarvikComRuntime();
extern "C" TARVIK_EXPORT IErrorInfo** TarvikComThreadErrorInfo();
