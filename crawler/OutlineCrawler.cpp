/*
 * Turns one outline file into a run of events for the desktop-search host, and registers the class
 * that does so. A late-bound call enters at Invoke, which unpacks the arguments for HandleFile;
 * HandleFile turns exceptions into results and leaves the work to Crawl. Crawl reads the bytes,
 * parses them under a process-wide lock, then builds and sends one event per item with the lock
 * released. Registration and removal build their keys from the same script, so both name the same
 * entries.
 */
#include "OutlineCrawler.h"

#include "CodePage.h"
#include "ComRegistration.h"
#include "DesktopSearchHost.h"
#include "File.h"
#include "Outline.h"
#include "OutlineFile.h"
#include "OutlineItem.h"

#include <climits>
#include <mutex>
#include <new>

namespace {

constexpr const char* kClassName = "OutlineCrawler Class";  // string 102 of the library
constexpr const char* kTypeLibTitle = "TarvikCrawler 1.0 Type Library";
constexpr unsigned kIconGroupId = 201;
constexpr const char16_t* kEventSchema = u"Google.Desktop.File";

constexpr CDispatchMember kMembers[] = {{DISPID_HandleFile, "HandleFile"}};

// One mutex for the whole process, because the state it protects belongs to the outline model and
// not to a crawler object. As a function-local static it is built on first use, and the language
// makes that initialisation thread-safe.
std::mutex& LoadMutex()
{
    static std::mutex m;
    return m;
}

BSTR ClassIdText()
{
    return AnsiToWide(ComGuidToString(CLSID_OutlineCrawler));
}

HRESULT Fail(const std::string& description, HRESULT hr)
{
    return ComReportError(kCrawlerProgId, description, IID_IOutlineCrawler, hr);
}

CComRegScript ClassScript(const std::string& modulePath)
{
    const std::string clsid = ComGuidToString(CLSID_OutlineCrawler);
    const std::string classKey = "CLSID\\" + clsid;
    CComRegScript script;
    script.push_back(ComRegKey(kCrawlerProgId, kClassName));
    script.push_back(ComRegKey(std::string(kCrawlerProgId) + "\\CLSID", clsid));
    script.push_back(ComRegKey(kCrawlerVersionIndependentProgId, kClassName));
    script.push_back(ComRegKey(std::string(kCrawlerVersionIndependentProgId) + "\\CLSID", clsid));
    // The CLSID key is shared with every other registered class, so it is marked to survive when
    // this script is unregistered.
    script.push_back(ComRegEmptyKey("CLSID", CComRegKey::kNoRemove));
    script.push_back(ComRegKey(classKey, kClassName, CComRegKey::kForceRemove));
    script.push_back(ComRegKey(classKey + "\\ProgID", kCrawlerProgId));
    script.push_back(ComRegKey(classKey + "\\VersionIndependentProgID", kCrawlerVersionIndependentProgId));
    CComRegKey server = ComRegKey(classKey + "\\InprocServer32", modulePath);
    // "both" lets the object be created in either kind of apartment and be called directly from
    // several threads, so members added to the class would need their own locking.
    server.values.emplace_back("ThreadingModel", "both");
    script.push_back(std::move(server));
    return script;
}

CComTypeLibInfo TypeLibInfo()
{
    CComTypeLibInfo info;
    info.libid = LIBID_TARVIKCRAWLERLib;
    info.title = kTypeLibTitle;
    info.interfaces.push_back({IID_IOutlineCrawler, "IOutlineCrawler"});
    return info;
}

}  // namespace

COutlineCrawler::COutlineCrawler(IUnknown* outer) : CComObjectRoot(outer) {}

HRESULT COutlineCrawler::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return ComCreateObject<COutlineCrawler>(outer, iid, object, true);
}

void* COutlineCrawler::GetInterface(REFIID iid)
{
    // The cast picks the base before the pointer becomes void*. IUnknown is reachable through two
    // bases, and COM identity needs the same address for each IUnknown query, so it is answered
    // through IOutlineCrawler.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IOutlineCrawler))
        return static_cast<IOutlineCrawler*>(this);
    if (IsEqualGUID(iid, IID_ISupportErrorInfo))
        return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
}

HRESULT COutlineCrawler::GetTypeInfoCount(unsigned* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT COutlineCrawler::GetTypeInfo(unsigned, LCID, void** typeInfo)
{
    if (typeInfo != nullptr)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT COutlineCrawler::GetIDsOfNames(REFIID, const BSTR* names, unsigned count, LCID, DISPID* ids)
{
    return DispGetIDsOfNames(kMembers, names, count, ids);
}

HRESULT COutlineCrawler::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO*, unsigned* argError)
{
    if (member != DISPID_HandleFile)
        return DISP_E_MEMBERNOTFOUND;
    // The call kind and argument count are checked before any argument is read.
    HRESULT hr = DispCheckCall(flags, DISPATCH_METHOD, params, 2);
    if (FAILED(hr))
        return hr;
    // HandleFile gets a reference into fileName and a pointer taken from factory, so both variants
    // must stay alive until it returns. Positions count from the left as the method is declared: 0
    // is the file name, 1 the factory.
    VARIANT fileName, factory;
    if (FAILED(hr = DispGetParam(params, 0, VT_BSTR, fileName, argError)) ||
        FAILED(hr = DispGetParam(params, 1, VT_DISPATCH, factory, argError)))
        return hr;
    if (result != nullptr)
        result->Clear();
    return HandleFile(fileName.bstrVal, factory.pdispVal);
}

HRESULT COutlineCrawler::InterfaceSupportsErrorInfo(REFIID iid)
{
    return IsEqualGUID(iid, IID_IOutlineCrawler) || IsEqualGUID(iid, IID_ISupportErrorInfo) ? S_OK : S_FALSE;
}

HRESULT COutlineCrawler::HandleFile(const BSTR& fileName, IDispatch* eventFactory)
{
    // Nothing may leave the library as an exception: the host sees a result and the error information.
    try {
        return Crawl(WideToAnsi(fileName), eventFactory);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first; placed after
        // the general one it would never run, and running out of memory would be reported as
        // E_FAIL.
        return Fail("Not enough memory to read the outline file.", E_OUTOFMEMORY);
    } catch (const std::exception& e) {
        return Fail(std::string("Failed to read outline file: ") + e.what(), E_FAIL);
    } catch (...) {
        return Fail("Failed to read outline file.", E_FAIL);
    }
}

// Stops at the first failure without taking anything back: if the second of three items fails, the
// event for the first has already been sent.
HRESULT COutlineCrawler::Crawl(const std::string& path, IDispatch* eventFactory)
{
    CComPtr<IGoogleDesktopEventFactory> factory;
    // A null factory is turned into E_POINTER before anything is called on it. A query that
    // succeeds but leaves the pointer empty counts as E_NOINTERFACE.
    HRESULT hr = eventFactory == nullptr
                     ? E_POINTER
                     : eventFactory->QueryInterface(IID_IGoogleDesktopEventFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory)
        return Fail("No event factory", FAILED(hr) ? hr : E_NOINTERFACE);

    // The disk read happens before the lock is taken, so a slow file does not hold up other
    // threads that are parsing.
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return Fail("Failed to open outline file.", S_OK);

    COutline outline;
    std::string reason;
    bool loaded;
    {
        // The inner block ends the lock before any host call. The mutex is not recursive, so
        // holding it during Send would deadlock if the host called HandleFile again on the same
        // thread.
        std::lock_guard<std::mutex> lock(LoadMutex());
        loaded = LoadOutlineBytes(outline, bytes, path, &reason);
    }
    if (!loaded)
        return Fail("Failed to read outline file. " + reason, E_FAIL);

    const BSTR classId = ClassIdText();
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const COutlineItem* item = outline.GetItem(i);
        if (item == nullptr)
            break;
        CComPtr<IDispatch> created;
        hr = factory->CreateEvent(classId, kEventSchema, &created);
        if (FAILED(hr))
            return Fail("Unable to create event", hr);
        CComPtr<IGoogleDesktopEvent> event;
        if (!created || FAILED(created.QueryInterface(IID_IGoogleDesktopEvent, event)) || !event)
            return Fail("Event does not implement IGoogleDesktopEvent", E_UNEXPECTED);

        // The separators keep the last word of one field from running into the first of the next.
        // They are added for empty fields too: text "Plan", no note, keyword "x" and no contact
        // give "Plan", two spaces, "x" and a space, 8 bytes.
        std::string content = item->GetText();
        content += ' ';
        content += item->GetNote();
        content += ' ';
        content += item->GetKeywords();
        content += ' ';
        content += item->GetContact();
        // For the path "a.otl" and item id 7 this gives "a.otl?uid=7".
        const std::string uri = path + "?uid=" + std::to_string(item->GetId());
        // The size counts bytes before the conversion to wide text. The property is a signed
        // 32-bit number, so larger sizes are capped; a plain cast of 2147483648 would come out
        // negative.
        const std::int32_t size = content.size() > static_cast<std::size_t>(INT32_MAX)
                                      ? INT32_MAX
                                      : static_cast<std::int32_t>(content.size());

        // The chain stops at the first property that fails, and hr then holds that property's
        // result.
        if (FAILED(hr = event->AddProperty(u"uri", VARIANT(AnsiToWide(uri)))) ||
            FAILED(hr = event->AddProperty(u"format", VARIANT(BSTR(u"text/plain")))) ||
            FAILED(hr = event->AddProperty(u"content", VARIANT(AnsiToWide(content)))) ||
            FAILED(hr = event->AddProperty(u"native_size", VARIANT(size))) ||
            FAILED(hr = event->AddProperty(u"title", VARIANT(AnsiToWide(item->GetText())))) ||
            FAILED(hr = event->AddProperty(u"last_modified_time",
                                           VARIANT::FromDate(item->GetLastModified().GetValue()))))
            return Fail("AddProperty failed", hr);
        if (FAILED(hr = event->Send(1)))
            return Fail("Send failed", hr);
    }
    return S_OK;
}

// ---- registration ----

HRESULT RegisterWithDesktopSearch()
{
    CComPtr<IGoogleDesktopRegistrar> registrar;
    HRESULT hr = CoCreateInstance(CLSID_GoogleDesktopRegistrar, nullptr, CLSCTX_ALL, IID_IGoogleDesktopRegistrar,
                                  reinterpret_cast<void**>(&registrar));
    if (FAILED(hr))
        return hr;
    // Names and values alternate in one flat array, so each addition must be a pair. The loop ends
    // on the name "Icon"; its value, the module path followed by ",201", is computed and appended
    // next.
    std::vector<VARIANT> description;
    for (const char* text : {"Title", "Kelsim Tarvik outline indexing plugin", "Description",
                             "Indexes Tarvik .otl outline files", "Icon"})
        description.emplace_back(AnsiToWide(text));
    description.emplace_back(AnsiToWide(ComModule().GetModulePath() + "," + std::to_string(kIconGroupId)));
    hr = registrar->StartComponentRegistration(ClassIdText(), VARIANT::FromArray(std::move(description)));
    if (FAILED(hr))
        return hr;
    CComPtr<IGoogleDesktopRegisterIndexingPlugin> registration;
    if (SUCCEEDED(registrar->GetRegistrationInterface(u"GoogleDesktop.IndexingRegistration", &registration)) &&
        registration) {
        registration->RegisterExtension(u"otl");
        registrar->FinishComponentRegistration();
    }
    return S_OK;
}

HRESULT UnregisterFromDesktopSearch()
{
    CComPtr<IGoogleDesktopRegistrar> registrar;
    const HRESULT hr = CoCreateInstance(CLSID_GoogleDesktopRegistrar, nullptr, CLSCTX_ALL,
                                        IID_IGoogleDesktopRegistrar, reinterpret_cast<void**>(&registrar));
    if (FAILED(hr))
        return hr;
    return registrar->UnregisterComponent(ClassIdText());
}

HRESULT CrawlerGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    static constexpr CComClassEntry objectMap[] = {{&CLSID_OutlineCrawler, &COutlineCrawler::CreateInstance}};
    return ComGetClassObject(objectMap, clsid, iid, object);
}

HRESULT CrawlerRegisterServer()
{
    // Any earlier entry with the host is removed before the new one is made. Both results are
    // dropped, so a machine without the host still gets the COM registration below.
    UnregisterFromDesktopSearch();
    RegisterWithDesktopSearch();
    const std::string modulePath = ComModule().GetModulePath();
    HRESULT hr = ComRegisterScript(ClassScript(modulePath));
    if (FAILED(hr))
        return hr;
    return ComRegisterTypeLib(TypeLibInfo(), modulePath);
}

HRESULT CrawlerUnregisterServer()
{
    UnregisterFromDesktopSearch();
    // The module path enters the script only as the value of InprocServer32, not in a key name, so
    // removal does not need the real path.
    const HRESULT hr = ComUnregisterScript(ClassScript(std::string()));
    const HRESULT typeLib = ComUnregisterTypeLib(TypeLibInfo());
    // Both removals have run by now, even if the first failed; the script's failure takes
    // precedence over the type library's result.
    return FAILED(hr) ? hr : typeLib;
}
