/*
 * Converts tagged values between types, checks and reads the arguments of dispatch calls, passes
 * error descriptions from a failing call to its caller, and counts references for objects and
 * class factories. Arguments are stored last first, so the dispatch helpers index from the end,
 * and DispGetParam converts what it finds through VariantChangeType. ComReportError leaves an
 * error object in a slot, and CComError takes it out again, which empties the slot. A VARIANT owns
 * one reference on the interface it holds. Objects and factories lock the one module returned by
 * ComModule() for as long as they live.
 */
#include "Com.h"

#include "CodePage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <limits>
#include <new>
#include <unistd.h>

// ---- result texts ----

std::string ComErrorMessage(HRESULT hr)
{
    struct Text {
        HRESULT hr;
        const char* text;
    };
    static constexpr Text texts[] = {
        {S_OK, "The operation completed successfully."},
        {S_FALSE, "Incorrect function."},
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_ABORT, "Operation aborted"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_ACCESSDENIED, "General access denied error"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
        {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
        {REGDB_E_READREGDB, "Could not read key from registry"},
        {REGDB_E_WRITEREGDB, "Could not write key to registry"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {SELFREG_E_TYPELIB, "Failed to register/unregister type library"},
        {SELFREG_E_CLASS, "Failed to register/unregister class"},
        {CO_E_CLASSSTRING, "Invalid class string"},
        {CO_E_DLLNOTFOUND, "DLL for class not found"},
        {CO_E_ERRORINDLL, "Error in the DLL"},
        {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
        {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
        {DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_PARAMNOTFOUND, "Parameter not found."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_UNKNOWNNAME, "Unknown name."},
        {DISP_E_BADVARTYPE, "Bad variable type."},
        {DISP_E_EXCEPTION, "Exception occurred."},
        {DISP_E_OVERFLOW, "Out of present range."},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
        {HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), "The handle is invalid."},
    };
    // A linear search is enough for so short a table, and the first match wins. A code without an
    // entry is shown in hexadecimal, so 0x80041234 gives "Unknown error 0x80041234".
    for (const Text& t : texts)
        if (t.hr == hr)
            return t.text;
    char buffer[48];
    // The cast to unsigned matches %X; failure codes are negative as an HRESULT and would
    // otherwise be passed as a signed value.
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// ---- GUIDs ----

std::string ComGuidToString(const GUID& g)
{
    return FormatBracedGuid(g);
}

bool ComGuidFromString(std::string_view t, GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    return ParseBracedGuid(t, guid);
}

// ---- VARIANT ----

VARIANT::VARIANT(const VARIANT& other)
{
    CopyFrom(other);
}

VARIANT::VARIANT(VARIANT&& other) noexcept
{
    MoveFrom(other);
}

// Copies first and clears afterwards. If copying a string or array throws, the old value is still
// intact, and a source that lives inside this variant's own array is read before Clear() destroys
// it.
VARIANT& VARIANT::operator=(const VARIANT& other)
{
    if (this != &other) {
        VARIANT copy(other);
        Clear();
        // The references taken by the copy pass over to this variant; the copy is left VT_EMPTY,
        // so its destruction has nothing to release.
        MoveFrom(copy);
    }
    return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& other) noexcept
{
    if (this != &other) {
        // MoveFrom overwrites the fields without releasing anything, so the old interface has to
        // be let go first.
        Clear();
        MoveFrom(other);
    }
    return *this;
}

VARIANT::VARIANT(std::int32_t value) : vt(VT_I4)
{
    lVal = value;
}

VARIANT::VARIANT(BSTR value) : vt(VT_BSTR), bstrVal(std::move(value)) {}

// Adds a reference of its own, so the caller keeps the one it had and must still release it. A
// null pointer is allowed and stays a VT_UNKNOWN holding null.
VARIANT::VARIANT(IUnknown* value) : vt(VT_UNKNOWN)
{
    punkVal = value;
    if (value != nullptr)
        value->AddRef();
}

VARIANT::VARIANT(IDispatch* value) : vt(VT_DISPATCH)
{
    pdispVal = value;
    if (value != nullptr)
        value->AddRef();
}

// Stores VARIANT_TRUE or VARIANT_FALSE rather than the C++ value 1 or 0, because COM's true has
// all bits set and reads as -1 when taken as a number.
VARIANT VARIANT::FromBool(bool value)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT VARIANT::FromDate(double value)
{
    VARIANT v;
    v.vt = VT_DATE;
    v.date = value;
    return v;
}

VARIANT VARIANT::FromDouble(double value)
{
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT VARIANT::FromError(HRESULT value)
{
    VARIANT v;
    v.vt = VT_ERROR;
    v.scode = value;
    return v;
}

VARIANT VARIANT::FromArray(std::vector<VARIANT> elements)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_VARIANT;
    v.arrayVal = std::move(elements);
    return v;
}

// Holds only the address: the variable belongs to the caller and must outlive the variant and its
// copies. Clear() drops the pointer without touching the variable.
VARIANT VARIANT::ByRef(std::int32_t* value)
{
    VARIANT v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = value;
    return v;
}

VARIANT VARIANT::ByRef(BSTR* value)
{
    VARIANT v;
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = value;
    return v;
}

// Leaves the variant VT_EMPTY, whatever it held. Only a plain VT_UNKNOWN or VT_DISPATCH carries a
// reference to give back; array elements give back theirs through their own destruction.
void VARIANT::Clear()
{
    IUnknown* held = nullptr;
    if (vt == VT_UNKNOWN)
        held = punkVal;
    else if (vt == VT_DISPATCH)
        held = pdispVal;
    // The fields are reset before Release() because releasing the last reference can run foreign
    // code, which may reach this variant again. It then finds an empty value instead of a pointer
    // that is about to die.
    vt = VT_EMPTY;
    raw = 0;
    bstrVal.clear();
    arrayVal.clear();
    if (held != nullptr)
        held->Release();
}

// Expects a variant that holds no reference, since the old pointer is overwritten and not
// released. The reference is added last, after the string and array copies that may throw, so a
// failed copy construction leaves no surplus reference behind.
void VARIANT::CopyFrom(const VARIANT& other)
{
    vt = other.vt;
    raw = other.raw;
    bstrVal = other.bstrVal;
    arrayVal = other.arrayVal;
    if (vt == VT_UNKNOWN && punkVal != nullptr)
        punkVal->AddRef();
    else if (vt == VT_DISPATCH && pdispVal != nullptr)
        pdispVal->AddRef();
}

// Takes over the source's reference without AddRef or Release, so the total count stays the same.
// The target must hold no reference beforehand.
void VARIANT::MoveFrom(VARIANT& other) noexcept
{
    vt = other.vt;
    raw = other.raw;
    bstrVal = std::move(other.bstrVal);
    arrayVal = std::move(other.arrayVal);
    // Without this reset both variants would claim the same single reference and release it twice.
    other.vt = VT_EMPTY;
    other.raw = 0;
    other.bstrVal.clear();
    other.arrayVal.clear();
}

namespace {

// The value of src without its VT_BYREF indirection (a copy that shares interface pointers correctly).
HRESULT Dereference(const VARIANT& src, VARIANT& out)
{
    // A plain value is copied whole, with any interface reference counted again.
    if ((src.vt & VT_BYREF) == 0) {
        out = src;
        return S_OK;
    }
    // Only 32-bit integers and strings can be reached by reference; other by-reference types end
    // in DISP_E_BADVARTYPE, and a null address in E_POINTER.
    const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
    switch (base) {
    case VT_I4:
        if (src.plVal == nullptr)
            return E_POINTER;
        out = VARIANT(*src.plVal);
        return S_OK;
    case VT_BSTR:
        if (src.pbstrVal == nullptr)
            return E_POINTER;
        out = VARIANT(*src.pbstrVal);
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

// The common integer step of VariantChangeType: widens to 64 bits so that the caller can check the
// range of its narrower target. On false, failure holds the code to return and value must not be
// used.
bool ToInt64(const VARIANT& v, std::int64_t& value, HRESULT& failure)
{
    switch (v.vt) {
    case VT_I2:
        value = v.iVal;
        return true;
    case VT_I4:
        value = v.lVal;
        return true;
    case VT_UI4:
        value = v.ulVal;
        return true;
    // True arrives as -1, so it converts to the integer -1 and does not fit VT_UI4.
    case VT_BOOL:
        value = v.boolVal;
        return true;
    case VT_R8:
    case VT_DATE: {
        // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        const double d = std::nearbyint(v.dblVal);
        // The limits lie just inside the 64-bit range of about 9.223e18, because casting a double
        // outside it is undefined. Writing the test as a negated "inside" check also catches NaN,
        // for which both comparisons are false.
        if (!(d >= -9.2e18 && d <= 9.2e18)) {
            failure = DISP_E_OVERFLOW;
            return false;
        }
        value = static_cast<std::int64_t>(d);
        return true;
    }
    case VT_BSTR: {
        const std::string text = WideToAnsi(v.bstrVal, CP_UTF8);
        const char* first = text.data();
        const char* last = first + text.size();
        // std::from_chars accepts neither leading spaces nor a plus sign, so they are skipped
        // here: "  +42" gives 42.
        while (first < last && *first == ' ')
            ++first;
        if (first < last && *first == '+')
            ++first;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc::result_out_of_range) {
            failure = DISP_E_OVERFLOW;
            return false;
        }
        // The number must reach the end of the text. "42 " and "4.5" stop early and are a type
        // mismatch, and so is a text without digits.
        if (ec != std::errc() || end != last || first == last) {
            failure = DISP_E_TYPEMISMATCH;
            return false;
        }
        return true;
    }
    default:
        failure = DISP_E_TYPEMISMATCH;
        return false;
    }
}

}  // namespace

// Converts into a local result and assigns dest only at the end, so dest keeps its old value on
// failure. Since src is a separate copy, dest and source may be the same variant.
HRESULT VariantChangeType(VARIANT& dest, const VARIANT& source, VARTYPE vt)
{
    VARIANT src;
    HRESULT hr = Dereference(source, src);
    if (FAILED(hr))
        return hr;
    // Covers types that have no conversion below, such as arrays or errors: asked for in their own
    // type, they are handed over unchanged.
    if (src.vt == vt) {
        dest = std::move(src);
        return S_OK;
    }
    VARIANT result;
    HRESULT failure = DISP_E_TYPEMISMATCH;
    std::int64_t n = 0;
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI4: {
        if (!ToInt64(src, n, failure))
            return failure;
        // The range is tested before the narrowing cast, which would otherwise silently wrap:
        // 70000 is refused for VT_I2 but fits VT_I4, and -1 is refused for VT_UI4.
        if (vt == VT_I2) {
            if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
                return DISP_E_OVERFLOW;
            result.vt = VT_I2;
            result.iVal = static_cast<std::int16_t>(n);
        } else if (vt == VT_I4) {
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                return DISP_E_OVERFLOW;
            result = VARIANT(static_cast<std::int32_t>(n));
        } else {
            if (n < 0 || n > std::numeric_limits<std::uint32_t>::max())
                return DISP_E_OVERFLOW;
            result.vt = VT_UI4;
            result.ulVal = static_cast<std::uint32_t>(n);
        }
        break;
    }
    case VT_BOOL:
        // A string that is none of these spellings falls through to the integer step, so "0" is
        // false, "-1" is true and "maybe" is a type mismatch.
        if (src.vt == VT_BSTR) {
            const std::string text = WideToAnsi(src.bstrVal, CP_UTF8);
            if (text == "True" || text == "true" || text == "TRUE" || text == "#TRUE#") {
                result = VARIANT::FromBool(true);
                break;
            }
            if (text == "False" || text == "false" || text == "FALSE" || text == "#FALSE#") {
                result = VARIANT::FromBool(false);
                break;
            }
        }
        // Tested directly because the integer step rounds: 0.3 would become 0 and count as false.
        if (src.vt == VT_R8 || src.vt == VT_DATE) {
            result = VARIANT::FromBool(src.dblVal != 0.0);
            break;
        }
        if (!ToInt64(src, n, failure))
            return failure;
        result = VARIANT::FromBool(n != 0);
        break;
    case VT_R8:
    case VT_DATE:
        if (src.vt == VT_R8 || src.vt == VT_DATE) {
            result = VARIANT::FromDouble(src.dblVal);
        } else {
            if (!ToInt64(src, n, failure))
                return failure;
            result = VARIANT::FromDouble(static_cast<double>(n));
        }
        // FromDouble marks the result VT_R8; the tag is set again so that a request for VT_DATE
        // gets a date with the same number.
        result.vt = vt;
        break;
    case VT_BSTR: {
        std::string text;
        if (src.vt == VT_R8 || src.vt == VT_DATE) {
            char buffer[32];
            // Gives the shortest text that reads back as the same double, independent of the
            // locale: 0.1 becomes "0.1". The longest such text has 24 characters, so the buffer
            // suffices.
            const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, src.dblVal);
            if (ec != std::errc())
                return DISP_E_TYPEMISMATCH;
            text.assign(buffer, end);
        } else {
            // Booleans come this way too, so true becomes "-1" and not "True".
            if (!ToInt64(src, n, failure))
                return failure;
            text = std::to_string(n);
        }
        result = VARIANT(AnsiToWide(text, CP_UTF8));
        break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        // The pointer is read from the member that matches the tag; both interface types derive
        // from IUnknown, which is enough to query for the other.
        IUnknown* p = src.punkVal;
        if (src.vt == VT_DISPATCH)
            p = src.pdispVal;
        // A null interface stays null and only changes its type, since there is no object to ask.
        if (p == nullptr) {
            result.vt = vt;
            result.punkVal = nullptr;
            break;
        }
        void* q = nullptr;
        if (FAILED(p->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &q)))
            return DISP_E_TYPEMISMATCH;
        result.vt = vt;
        if (vt == VT_UNKNOWN)
            result.punkVal = static_cast<IUnknown*>(q);  // takes the reference QueryInterface added
        else
            result.pdispVal = static_cast<IDispatch*>(q);
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    dest = std::move(result);
    return S_OK;
}

// ---- dispatch helpers ----

namespace {

// Folds only the ASCII letters A to Z, so the result does not depend on the locale. Both names
// must end together: "Open" does not match "OpenFile".
bool SameNameIgnoringCase(const BSTR& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char16_t x = a[i];
        char16_t y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// Fills ids for each requested name, with DISPID_UNKNOWN where none is found. If further names
// follow a known member name, the call returns DISP_E_UNKNOWNNAME although ids[0] is valid.
HRESULT DispGetIDsOfNames(std::span<const CDispatchMember> members, const BSTR* names, unsigned count, DISPID* ids)
{
    if (names == nullptr || ids == nullptr)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        // Only the first name is a member; the others would name its parameters, which are not looked up.
        if (i > 0) {
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        for (const CDispatchMember& m : members)
            if (SameNameIgnoringCase(names[i], m.name)) {
                ids[i] = m.id;
                break;
            }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Position counts from the first argument as written in the call. With three arguments, position 0
// is rgvarg[2] and position 2 is rgvarg[0]. If the conversion fails, argError receives the rgvarg
// index, not the position; a missing argument leaves it untouched.
HRESULT DispGetParam(const DISPPARAMS* params, unsigned position, VARTYPE vt, VARIANT& value, unsigned* argError)
{
    if (params == nullptr)
        return E_POINTER;
    // This check must come before the subtraction below, which is unsigned and would wrap around
    // to a huge index.
    if (position >= params->cArgs || params->rgvarg == nullptr)
        return DISP_E_PARAMNOTFOUND;
    // Positional arguments follow the named ones, last first.
    const unsigned index = params->cArgs - 1 - position;
    const HRESULT hr = VariantChangeType(value, params->rgvarg[index], vt);
    if (FAILED(hr) && argError != nullptr)
        *argError = index;
    return hr;
}

// Returns the caller's own variable for writing a result back. No conversion is tried, as a
// converted copy would not carry the result to the caller; a VT_I4 passed by value is therefore a
// type mismatch.
HRESULT DispGetParamRefI4(const DISPPARAMS* params, unsigned position, std::int32_t** value, unsigned* argError)
{
    if (params == nullptr || value == nullptr)
        return E_POINTER;
    if (position >= params->cArgs || params->rgvarg == nullptr)
        return DISP_E_PARAMNOTFOUND;
    const unsigned index = params->cArgs - 1 - position;
    const VARIANT& v = params->rgvarg[index];
    if (v.vt != (VT_BYREF | VT_I4) || v.plVal == nullptr) {
        if (argError != nullptr)
            *argError = index;
        return DISP_E_TYPEMISMATCH;
    }
    *value = v.plVal;
    return S_OK;
}

// The count must match exactly, so optional arguments are not supported. For a property put it
// includes the new value, which is itself an argument.
HRESULT DispCheckCall(WORD flags, WORD allowedFlags, const DISPPARAMS* params, unsigned count)
{
    // One common bit is enough, so a member may allow both a method call and a property get.
    if ((flags & allowedFlags) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (params == nullptr)
        return count == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
    if (params->cArgs != count)
        return DISP_E_BADPARAMCOUNT;
    if (params->cArgs > 0 && params->rgvarg == nullptr)
        return E_POINTER;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A put must name exactly one argument, the new value, as DISPID_PROPERTYPUT. Other calls may
    // not name any.
    if (put) {
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
    } else if (params->cNamedArgs != 0) {
        return DISP_E_PARAMNOTFOUND;
    }
    return S_OK;
}

// ---- error information ----

namespace {

// An immutable error record. It starts with one reference, owned by whoever creates it, and
// deletes itself when the last one is released.
class CErrorInfo final : public IErrorInfo {
public:
    CErrorInfo(const GUID& iid, BSTR source, BSTR description)
        : iid(iid), source(std::move(source)), description(std::move(description))
    {
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IErrorInfo)) {
            *object = static_cast<IErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone once the object deletes
        // itself.
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetGUID(GUID* guid) override
    {
        if (guid == nullptr)
            return E_POINTER;
        *guid = iid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return Copy(source, out); }
    HRESULT GetDescription(BSTR* out) override { return Copy(description, out); }
    HRESULT GetHelpFile(BSTR* out) override { return Copy(BSTR(), out); }
    HRESULT GetHelpContext(DWORD* context) override
    {
        if (context == nullptr)
            return E_POINTER;
        *context = 0;
        return S_OK;
    }

private:
    static HRESULT Copy(const BSTR& value, BSTR* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    GUID iid;
    BSTR source;
    BSTR description;
    std::atomic<ULONG> refs{1};
};

}  // namespace

// Replaces the stored error object and takes its own reference on the new one; null just clears
// the slot.
HRESULT SetErrorInfo(DWORD, IErrorInfo* info)
{
    IErrorInfo** slot = TarvikComThreadErrorInfo();
    // Added before the old object is released, so storing the object that is already there cannot
    // destroy it.
    if (info != nullptr)
        info->AddRef();
    IErrorInfo* old = *slot;
    *slot = info;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// Moves the slot's reference to the caller, who must release it. Nothing remains stored, so a
// second call gives S_FALSE and null.
HRESULT GetErrorInfo(DWORD, IErrorInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    IErrorInfo** slot = TarvikComThreadErrorInfo();
    *info = *slot;
    *slot = nullptr;
    return *info != nullptr ? S_OK : S_FALSE;
}

HRESULT ComReportError(const std::string& source, const std::string& description, REFIID iid, HRESULT hr)
{
    try {
        auto* info = new CErrorInfo(iid, AnsiToWide(source), AnsiToWide(description));
        SetErrorInfo(0, info);
        // The slot now holds its own reference; this drops the creator's, leaving the slot as sole
        // owner.
        info->Release();
    } catch (const std::bad_alloc&) {
        // Without memory for the new error the slot is emptied, so that the caller does not read
        // an older, unrelated description.
        SetErrorInfo(0, nullptr);
    }
    // The result is a failure even when hr is a success code, so that the caller notices the
    // reported error.
    return FAILED(hr) ? hr : DISP_E_EXCEPTION;
}

// Building the exception consumes the pending error object, so a second CComError made for the
// same failure gets only the general text for hr.
CComError::CComError(HRESULT hr) : hr(hr)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR text;
        if (SUCCEEDED(info->GetDescription(&text)))
            description = WideToAnsi(text);
        info->Release();
    }
    whatText = description.empty() ? ComErrorMessage(hr) : description;
}

// ---- module ----

namespace {
// An object that lives in this copy of the layer, so that its address names the library.
const char moduleMarker = 0;
}  // namespace

// Finds the load address of the binary that contains moduleMarker, which is the library itself
// when a host has loaded this code and the program when it is linked in directly.
HINSTANCE CComModule::GetModuleInstance() const
{
    Dl_info info{};
    if (dladdr(&moduleMarker, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

std::string CComModule::GetModulePath() const
{
    Dl_info info{};
    if (dladdr(&moduleMarker, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    // The main program reports its name as given; its real path is in /proc.
    if (path.empty() || path[0] != '/') {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        // readlink adds no terminating zero, so the returned length delimits the path. If it
        // fails, the name as given is kept.
        if (n > 0)
            path.assign(buffer, static_cast<std::size_t>(n));
    }
    return path;
}

CComModule& ComModule()
{
    // Created on first use, which the language makes thread-safe, so objects built during static
    // initialization can already lock it.
    static CComModule module;
    return module;
}

// ---- objects ----

CComObjectRoot::CComObjectRoot(IUnknown* outer) : outer(outer)
{
    ComModule().Lock();
}

CComObjectRoot::~CComObjectRoot()
{
    ComModule().Unlock();
}

// An aggregated object passes its three IUnknown calls to the outer object, so that clients see a
// single identity and a single count. A standalone object answers them through inner.
HRESULT CComObjectRoot::ExternalQueryInterface(REFIID iid, void** object)
{
    if (outer != nullptr)
        return outer->QueryInterface(iid, object);
    return inner.QueryInterface(iid, object);
}

ULONG CComObjectRoot::ExternalAddRef()
{
    return outer != nullptr ? outer->AddRef() : inner.AddRef();
}

ULONG CComObjectRoot::ExternalRelease()
{
    return outer != nullptr ? outer->Release() : inner.Release();
}

// The lookup that does not delegate. When aggregated, a request for IUnknown must return this
// inner unknown; sending it to the outer object would leave the outer without a way to control the
// inner one's lifetime.
HRESULT CComObjectRoot::CInnerUnknown::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    void* p = nullptr;
    if (owner.outer != nullptr && IsEqualGUID(iid, IID_IUnknown))
        p = static_cast<IUnknown*>(this);  // the outer object holds the inner unknown
    else
        p = owner.GetInterface(iid);
    if (p == nullptr)
        return E_NOINTERFACE;
    *object = p;
    // Counts through the returned pointer, so the interface itself decides which object holds the
    // reference. The cast from void* requires GetInterface to return an address that is valid as
    // an IUnknown.
    static_cast<IUnknown*>(p)->AddRef();
    return S_OK;
}

ULONG CComObjectRoot::CInnerUnknown::AddRef()
{
    // Relaxed order suffices because the caller already holds a reference, so the object cannot
    // vanish meanwhile.
    return owner.refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CComObjectRoot::CInnerUnknown::Release()
{
    // Acquire and release order makes the other threads' earlier writes to the object visible to
    // the thread that deletes it.
    const ULONG left = owner.refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete &owner;
    return left;
}

CComClassFactory::CComClassFactory(Creator creator) : creator(creator)
{
    ComModule().Lock();
}

CComClassFactory::~CComClassFactory()
{
    ComModule().Unlock();
}

HRESULT CComClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CComClassFactory::AddRef()
{
    return refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CComClassFactory::Release()
{
    const ULONG left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return creator(outer, iid, object);
}

// Uses the same Lock and Unlock as live objects and factories, so a client can hold the module
// without holding an object. Each call with true needs one with false.
HRESULT CComClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ComModule().Lock();
    else
        ComModule().Unlock();
    return S_OK;
}

// Makes a new factory on each call, from the first entry with this clsid. An interface the factory
// lacks ends the search with E_NOINTERFACE and a null object.
HRESULT ComGetClassObject(std::span<const CComClassEntry> entries, REFCLSID clsid, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    for (const CComClassEntry& entry : entries) {
        if (!IsEqualGUID(*entry.clsid, clsid))
            continue;
        CComClassFactory* factory = nullptr;
        try {
            factory = new CComClassFactory(entry.creator);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // This temporary reference keeps the factory alive during the query. The Release
        // afterwards gives it up on success and failure alike, while a successful query has added
        // the caller's own.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}
