// The COM-like layer the companion libraries and their hosts share.

#include "CompanionTestSupport.h"

#include "CodePage.h"
#include "ComRegistration.h"

#include <functional>
#include <thread>

namespace {

// Both ids belong to this test alone. The class id appears again as lower-case text in the GUID
// test below, so the two spellings have to change together.
constexpr IID IID_ITestCounter{0x63CD5847, 0x879B, 0x46EC, {0xBD, 0x0E, 0x1E, 0x32, 0x73, 0x39, 0xF7, 0x6D}};
constexpr CLSID CLSID_TestCounter{0xB9DE3E26, 0xAE3C, 0x435F, {0x88, 0x51, 0xEC, 0x44, 0xC4, 0xD0, 0x66, 0x07}};

// The destructor is protected and not virtual, so deleting through an ITestCounter pointer does
// not compile; a holder can end a counter's life only by Release.
class ITestCounter : public IUnknown {
public:
    virtual int Next() = 0;

protected:
    ~ITestCounter() = default;
};

// Raised by the constructor and lowered by the destructor of CTestCounter. A test that sees 0
// after its last Release knows the object was really destroyed, which the reference count alone
// would not show.
int liveCounters = 0;

// The three IUnknown methods only forward to the External calls of CComObjectRoot, so the same
// class serves alone or inside an outer object. GetInterface supplies the interface pointers and
// Next gives the tests a visible sign that they reached this object.
class CTestCounter final : public ITestCounter, public CComObjectRoot {
public:
    explicit CTestCounter(IUnknown* outer) : CComObjectRoot(outer) { ++liveCounters; }
    ~CTestCounter() override { --liveCounters; }
    static HRESULT Create(IUnknown* outer, REFIID iid, void** object)
    {
        return ComCreateObject<CTestCounter>(outer, iid, object, true);
    }
    HRESULT QueryInterface(REFIID iid, void** object) override { return ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return ExternalAddRef(); }
    ULONG Release() override { return ExternalRelease(); }
    int Next() override { return ++count; }

protected:
    // Hands back a bare pointer and takes no reference here. IUnknown and ITestCounter share one
    // pointer, which keeps the object's identity the same whichever of them is asked for; null for
    // any other id shows up in the tests as E_NOINTERFACE.
    void* GetInterface(REFIID iid) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITestCounter))
            return static_cast<ITestCounter*>(this);
        return nullptr;
    }

private:
    int count = 0;
};

// An outer object that aggregates a counter: the counter's interface is the outer object's.
class CTestOuter final : public IUnknown {
public:
    // The member initializers have run before this body, so refs is already 1 when the half-built
    // outer object is handed to Create. IUnknown is the one interface an aggregated object may be
    // created with.
    CTestOuter() { EXPECT_EQ(CTestCounter::Create(this, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK); }
    // inner is the counter's own IUnknown, so this Release counts on the counter and destroys it
    // instead of coming back to the outer object.
    ~CTestOuter() { inner->Release(); }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // The outer object answers IUnknown itself. Passing this id on to inner would expose the
        // counter's private identity, and two interfaces of one aggregate would then disagree
        // about which object they belong to.
        if (IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // The reference taken for a forwarded interface lands on the outer object, because the
        // counter's own AddRef goes there; the count of 3 in the aggregation test depends on it.
        return inner->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because refs no longer exists once the object has
        // deleted itself.
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG refs = 1;
    IUnknown* inner = nullptr;
};

}  // namespace

TEST(ComLayerTest, GuidsHaveTheRegistryTextForm)
{
    EXPECT_EQ(ComGuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    GUID parsed{};
    // Parsing accepts lower-case digits although the text form is written in upper case.
    ASSERT_TRUE(ComGuidFromString("{b9de3e26-ae3c-435f-8851-ec44c4d06607}", parsed));
    EXPECT_TRUE(IsEqualGUID(parsed, CLSID_TestCounter));
    // In turn: empty text, no braces, one digit short, a plus sign where a hyphen belongs, and a
    // letter that is no hexadecimal digit.
    for (const char* bad : {"", "B9DE3E26-AE3C-435F-8851-EC44C4D06607", "{B9DE3E26-AE3C-435F-8851-EC44C4D0660}",
                            "{B9DE3E26+AE3C-435F-8851-EC44C4D06607}", "{G9DE3E26-AE3C-435F-8851-EC44C4D06607}"})
        EXPECT_FALSE(ComGuidFromString(bad, parsed)) << bad;
}

TEST(ComLayerTest, VariantsOwnWhatTheyHold)
{
    CComPtr<CTestObject<IDispatch>> object;
    // Attach takes over the reference the new object starts with, so the count is 1 here and each
    // variant below adds to that.
    object.Attach(new CTestObject<IDispatch>({}));
    {
        VARIANT a(static_cast<IDispatch*>(object.Get()));
        EXPECT_EQ(object->References(), 2u);
        // A copy takes its own reference (2 to 3), while the move below hands b's over: the count
        // stays 3 and b is left empty.
        VARIANT b = a;
        EXPECT_EQ(object->References(), 3u);
        VARIANT c = std::move(b);
        EXPECT_EQ(b.vt, VT_EMPTY);
        EXPECT_EQ(object->References(), 3u);
        // Assigning over c releases the object it held, which leaves the references of object and
        // a.
        c = VARIANT(std::int32_t{5});
        EXPECT_EQ(object->References(), 2u);
        // The temporaries of the braced list are gone after this statement, so the vector keeps
        // one reference (2 to 3). Moving it into the array variant leaves that count alone.
        std::vector<VARIANT> elements{VARIANT(u"x"), a};
        VARIANT array = VARIANT::FromArray(std::move(elements));
        EXPECT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
        EXPECT_EQ(object->References(), 3u);
    }
    // The end of the scope destroyed a, c and the array; only the reference of the smart pointer
    // is left.
    EXPECT_EQ(object->References(), 1u);
}

TEST(ComLayerTest, VariantChangeTypeConvertsOrSaysWhyNot)
{
    struct Case {
        VARIANT from;
        VARTYPE to;
        HRESULT result;
        // Empty for conversions that must fail, where there is no value to look at.
        std::function<void(const VARIANT&)> check;
    };
    std::int32_t byRef = 77;
    std::vector<Case> cases;
    cases.push_back(
        {VARIANT(std::int32_t{-3}), VT_BOOL, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_TRUE); }});
    // VARIANT_TRUE is -1, and the conversion to a number keeps that value instead of turning it
    // into 1.
    cases.push_back({VARIANT::FromBool(true), VT_I4, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.lVal, -1); }});
    cases.push_back({VARIANT(u" 42"), VT_I4, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 42); }});
    cases.push_back({VARIANT(u"4x"), VT_I4, DISP_E_TYPEMISMATCH, nullptr});
    // Well-formed digits that do not fit 32 bits are an overflow, unlike "4x" above, which is no
    // number at all. Likewise 70000 is beyond the 32767 that VT_I2 can hold.
    cases.push_back({VARIANT(u"99999999999"), VT_I4, DISP_E_OVERFLOW, nullptr});
    cases.push_back({VARIANT(std::int32_t{70000}), VT_I2, DISP_E_OVERFLOW, nullptr});
    cases.push_back({VARIANT(u"False"), VT_BOOL, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_FALSE); }});
    // Rounded, not cut off: 2.6 becomes 3.
    cases.push_back({VARIANT::FromDouble(2.6), VT_I4, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 3); }});
    cases.push_back({VARIANT(std::int32_t{12}), VT_BSTR, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.bstrVal, u"12"); }});
    // The variant refers to byRef, so that variable must outlive the table; the result holds the
    // value read through the reference.
    cases.push_back({VARIANT::ByRef(&byRef), VT_I4, S_OK, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 77); }});
    cases.push_back({VARIANT(std::int32_t{1}), VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr});
    // The target type itself is refused here, which has its own code apart from a value that does
    // not match.
    cases.push_back({VARIANT(), VT_ERROR, DISP_E_BADVARTYPE, nullptr});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        VARIANT out;
        EXPECT_EQ(VariantChangeType(out, cases[i].from, cases[i].to), cases[i].result);
        if (cases[i].check && SUCCEEDED(cases[i].result)) {
            EXPECT_EQ(out.vt, cases[i].to);
            cases[i].check(out);
        }
    }
}

TEST(ComLayerTest, DispatchArgumentsComeLastFirst)
{
    // Arguments lie in the array in reverse, so position p is found at args[cArgs - 1 - p]:
    // position 0 reads args[2], "first", and position 2 reads args[0], "third".
    VARIANT args[3] = {VARIANT(u"third"), VARIANT(std::int32_t{2}), VARIANT(u"first")};
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT value;
    ASSERT_EQ(DispGetParam(&params, 0, VT_BSTR, value, nullptr), S_OK);
    EXPECT_EQ(value.bstrVal, u"first");
    ASSERT_EQ(DispGetParam(&params, 1, VT_I4, value, nullptr), S_OK);
    EXPECT_EQ(value.lVal, 2);
    unsigned argError = 0;
    EXPECT_EQ(DispGetParam(&params, 2, VT_I4, value, &argError), DISP_E_TYPEMISMATCH);
    // The reported index is that of the array, not the caller's position: position 2 failed, and
    // its slot is 0.
    EXPECT_EQ(argError, 0u);
    EXPECT_EQ(DispGetParam(&params, 3, VT_I4, value, nullptr), DISP_E_PARAMNOTFOUND);

    EXPECT_EQ(DispCheckCall(DISPATCH_METHOD, DISPATCH_METHOD, &params, 3), S_OK);
    EXPECT_EQ(DispCheckCall(DISPATCH_PROPERTYGET, DISPATCH_METHOD, &params, 3), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(DispCheckCall(DISPATCH_METHOD, DISPATCH_METHOD, &params, 2), DISP_E_BADPARAMCOUNT);
    // A property put passes the new value as a named argument with this id. The count alone is not
    // enough: with cNamedArgs set to 0 the same call is refused although its one argument is still
    // there.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS putParams{args, &put, 1, 1};
    EXPECT_EQ(DispCheckCall(DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUT, &putParams, 1), S_OK);
    putParams.cNamedArgs = 0;
    EXPECT_EQ(DispCheckCall(DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUT, &putParams, 1), DISP_E_PARAMNOTFOUND);
}

TEST(ComLayerTest, ObjectsCountTheirReferencesAndCanBeAggregated)
{
    // The module's count is shared by the whole process, so the test compares with the value it
    // found instead of with 0. A living counter holds one lock.
    const long locksBefore = ComModule().GetLockCount();
    {
        CComPtr<ITestCounter> counter;
        ASSERT_EQ(CTestCounter::Create(nullptr, IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
        EXPECT_EQ(ComModule().GetLockCount(), locksBefore + 1);
        CComPtr<IUnknown> identity;
        ASSERT_EQ(counter.QueryInterface(IID_IUnknown, identity), S_OK);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(counter.Get()));
        CComPtr<IDispatch> none;
        EXPECT_EQ(counter.QueryInterface(IID_IDispatch, none), E_NOINTERFACE);
    }
    EXPECT_EQ(liveCounters, 0);
    EXPECT_EQ(ComModule().GetLockCount(), locksBefore);

    // Aggregation: only IUnknown may be asked for, and the inner interfaces answer for the outer object.
    void* object = nullptr;
    // The outer pointer here is merely not null and points to no real object. The call works
    // because the refusal of any interface but IUnknown comes before the outer object is used.
    EXPECT_EQ(CTestCounter::Create(reinterpret_cast<IUnknown*>(&object), IID_ITestCounter, &object),
              CLASS_E_NOAGGREGATION);
    auto* outer = new CTestOuter;
    {
        CComPtr<ITestCounter> counter;
        ASSERT_EQ(outer->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
        EXPECT_EQ(counter->Next(), 1);
        CComPtr<IUnknown> identity;
        ASSERT_EQ(counter.QueryInterface(IID_IUnknown, identity), S_OK);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(outer));
        // One reference from creation, one for counter and one for identity, all counted on the
        // outer object.
        EXPECT_EQ(outer->refs, 3u);
    }
    // Gives up the reference from creation, the last one. The outer object deletes itself and
    // releases the counter on the way, so liveCounters falls back to 0.
    outer->Release();
    EXPECT_EQ(liveCounters, 0);
}

TEST(ComLayerTest, RegistrationScriptsRegisterAndRemoveWhatTheyOwn)
{
    CRegistryStore store;
    // Makes the empty store the current one, so the registry calls below work on it. It is
    // declared after the store and therefore ends before it.
    CRegistryStoreScope scope(store);
    // These three values are there before the script runs: a neighbour under CLSID, a foreign
    // value in a key the script also writes to, and an old subkey below a key the script claims
    // whole.
    CTestRegistry::SetString(CTestRegistry::Classes("CLSID\\{Other}"), "", "someone else's class");
    CTestRegistry::SetString(CTestRegistry::Classes("Shared"), "Foreign", "kept");
    CTestRegistry::SetString(CTestRegistry::Classes("Owned\\Stale"), "", "replaced on registration");

    CComRegScript script;
    script.push_back(ComRegKey("Test.Counter", "Test Counter"));
    script.push_back(ComRegKey("Test.Counter\\CLSID", ComGuidToString(CLSID_TestCounter)));
    // The parent of the classes' keys is needed but not owned: kNoRemove keeps it, and {Other}
    // below it, when the script is undone.
    script.push_back(ComRegEmptyKey("CLSID", CComRegKey::kNoRemove));
    // kForceRemove claims the key with all that is below it, so registration clears Owned first
    // and the Stale subkey disappears.
    CComRegKey owned = ComRegKey("Owned", "mine", CComRegKey::kForceRemove);
    owned.values.emplace_back("Extra", "1");
    script.push_back(owned);
    script.push_back(ComRegKey("Owned\\Sub", "sub"));
    CComRegKey shared = ComRegEmptyKey("Shared");
    shared.values.emplace_back("Mine", "2");
    script.push_back(shared);

    ASSERT_EQ(ComRegisterScript(script), S_OK);
    EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Owned")), "mine");
    EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Owned"), "Extra"), "1");
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("Owned\\Stale")));
    EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Shared"), "Mine"), "2");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID("Test.Counter", &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_TestCounter));
    EXPECT_EQ(CLSIDFromProgID("No.Such.Class", &clsid), CO_E_CLASSSTRING);
    // The key exists, but it has no CLSID subkey to name a class, so it is no program id.
    EXPECT_EQ(CLSIDFromProgID("CLSID\\{Other}", &clsid), CO_E_CLASSSTRING);

    ASSERT_EQ(ComUnregisterScript(script), S_OK);
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("Test.Counter")));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("Owned")));
    EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("CLSID\\{Other}")), "someone else's class");
    // A shared key loses only its own values and stays while others' are in it.
    EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Shared"), "Foreign"), "kept");
    EXPECT_FALSE(CTestRegistry::Value(CTestRegistry::Classes("Shared"), "Mine").has_value());
    // Unregistering what is not there is no failure.
    EXPECT_EQ(ComUnregisterScript(script), S_OK);
}

TEST(ComLayerTest, CreationFindsProcessClassesThenRegisteredLibraries)
{
    CRegistryStore store;
    CRegistryStoreScope scope(store);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, &object),
              REGDB_E_CLASSNOTREG);

    {
        auto* factory = new CComClassFactory(&CTestCounter::Create);
        // Holds the factory for the length of the registration call. The Release after it leaves
        // the factory to the class registration, which keeps it alive for CoCreateInstance.
        factory->AddRef();
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(CLSID_TestCounter, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        factory->Release();
        CComPtr<ITestCounter> counter;
        ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                                   reinterpret_cast<void**>(&counter)),
                  S_OK);
        EXPECT_EQ(counter->Next(), 1);
        // The library cases below use the same class id, so the process's own class has to be gone
        // before them. A cookie is good for one revocation.
        EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
        EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    }

    // A registered library: only an absolute path that loads, and that has the entry point, serves.
    const std::string key = CTestRegistry::Classes("CLSID\\" + ComGuidToString(CLSID_TestCounter) + "\\InprocServer32");
    struct Case {
        std::string path;
        HRESULT result;
    };
    // In turn: a bare name, an absolute path with nothing there, a library without the entry
    // point, and one that has it but does not know this class.
    const std::vector<Case> cases = {
        {"libTarvikGdtAction.so", CO_E_DLLNOTFOUND},
        {TestLibraryPath("no/such/library.so"), CO_E_DLLNOTFOUND},
        {TestLibraryPath("setup/libSetupTarvik.so"), CO_E_ERRORINDLL},
        {TestLibraryPath("crawler/libTarvikGdtAction.so"), CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CTestRegistry::SetString(key, "", c.path);
        EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, &object), c.result);
        EXPECT_EQ(object, nullptr);
    }
}

TEST(ComLayerTest, ErrorInformationBelongsToTheThreadAndIsTakenOnce)
{
    EXPECT_EQ(ComReportError("Source", "Something failed", IID_ITestCounter, E_ACCESSDENIED), E_ACCESSDENIED);
    // A success code cannot be reported as an error, so DISP_E_EXCEPTION comes back. The text is
    // still stored and replaces the one from the line before.
    EXPECT_EQ(ComReportError("Source", "Not a failure code", IID_ITestCounter, S_OK), DISP_E_EXCEPTION);
    std::thread other([] {
        IErrorInfo* info = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    });
    other.join();
    // Constructing the error takes the thread's pending information, which is why GetErrorInfo
    // finds nothing afterwards and the next CComError has an empty description.
    const CComError error(E_ACCESSDENIED);
    EXPECT_EQ(error.Description(), "Not a failure code");
    // This text comes from the result code; the description above comes from the reported
    // information.
    EXPECT_EQ(error.ErrorMessage(), "General access denied error");
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(CComError(E_FAIL).Description(), "");
    EXPECT_STREQ(CComError(E_FAIL).what(), "Unspecified error");
    EXPECT_EQ(ComErrorMessage(static_cast<HRESULT>(0x80041234)), "Unknown error 0x80041234");
}
