/*
 * Serves two COM objects to the Palm Desktop host. When the host initializes the add-in object,
 * that object registers a command object and a menu item for it. Running the command then reads
 * the host's current view and selected record, extracts a link tag from the record's text and
 * spawns the program with it. Inside, failures travel as CComError exceptions, and the methods the
 * host calls turn them into message boxes. The registration functions at the end write or remove
 * the class keys, the type library and the add-in manager's entry.
 */
#include "Back2TarvikAddin.h"

#include "CodePage.h"
#include "ComRegistration.h"
#include "RegistryXml.h"
#include "StringTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

// Handed to posix_spawn so that the started program inherits the environment of the host process.
extern char** environ;

namespace {

constexpr const char* kClassDescription = "Back2Tarvik Addin Class";
constexpr const char* kAddinManagerName = "Back2Tarvik Addin";
constexpr const char* kTypeLibTitle = "Back2Tarvik Palm Desktop Addin 1.0 Type Library";
constexpr const char* kProgramKey = "SOFTWARE\\Kelsim Software\\Kelsim Tarvik";
// Size of the buffer for the folder value and also the limit for the finished program path with
// its NUL, so 299 characters is the longest path that is started.
constexpr std::size_t kPathBuffer = 300;

constexpr DISPID DISPID_OnInitialize = 1;
constexpr DISPID DISPID_OnUninitialize = 2;
constexpr DISPID DISPID_GetFrameworkVersion = 3;
constexpr DISPID DISPID_ShowAboutBox = 4;
constexpr DISPID DISPID_ShowProperties = 5;
// The same number as DISPID_OnInitialize does not clash: dispatch ids need to be unique within one
// interface only, and the command has its own table and its own Invoke.
constexpr DISPID DISPID_OnCommand = 1;

// GetIDsOfNames answers from this table and Invoke switches on the same ids, so a new member needs
// an entry here and a case there.
constexpr CDispatchMember kAddinMembers[] = {
    {DISPID_OnInitialize, "OnInitialize"},   {DISPID_OnUninitialize, "OnUninitialize"},
    {DISPID_GetFrameworkVersion, "GetFrameworkVersion"}, {DISPID_ShowAboutBox, "ShowAboutBox"},
    {DISPID_ShowProperties, "ShowProperties"},
};
constexpr CDispatchMember kCommandMembers[] = {{DISPID_OnCommand, "OnCommand"}};

// Holds the launcher in a function-local static, set to SpawnProgram on first use. It returns a
// reference so that SetProgramLauncher can assign through it.
ProgramLauncher& Launcher()
{
    static ProgramLauncher launcher = SpawnProgram;
    return launcher;
}

// T must be the interface that iid names: the pointer comes back through a void** and the compiler
// cannot check the pair. A null object gives E_POINTER, so results from the host can be passed in
// untested where null counts as an error.
template <class T>
HRESULT QueryAs(IUnknown* object, REFIID iid, CComPtr<T>& out)
{
    // Emptied first, so that out is null after a failure and holds no earlier object.
    out.Release();
    if (object == nullptr)
        return E_POINTER;
    T* p = nullptr;
    const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&p));
    if (FAILED(hr))
        return hr;
    // Attach takes over the reference that QueryInterface added; a plain assignment would add a
    // second one and leak the object.
    out.Attach(p);
    return p != nullptr ? S_OK : E_NOINTERFACE;
}

void ShowMessage(OLE_HANDLE owner, const std::string& text)
{
    ComMessageBox(owner, text, LoadAddinString(AddinString::caption), MB_OK);
}

// The characters a view code shows, its bytes in memory order (lowest first), up to a NUL.
std::string ViewCodeText(std::uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // For 0x50546F64 the shifts by 0, 8, 16 and 24 yield 64, 6F, 54 and 50, so the text reads
        // "doTP".
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c == '\0')
            break;
        text += c;
    }
    return text;
}

// The first occurrence of marker that starts on a character boundary.
std::size_t FindOnBoundary(std::string_view text, std::string_view marker)
{
    // In a double-byte code page such as Shift-JIS the second byte of a character can have the
    // value of '[' or '{'. Stepping by whole characters keeps such a byte from being taken for the
    // start of a marker. The loop relies on CharByteLength returning at least 1.
    std::size_t offset = 0;
    while (offset < text.size()) {
        // compare shortens the range at the end of the text, so a cut-off marker such as "[T" is
        // simply unequal and nothing is read past the end.
        if (text.compare(offset, marker.size(), marker) == 0)
            return offset;
        offset += CharByteLength(text, offset);
    }
    return std::string_view::npos;
}

std::int32_t ParseTagNumber(std::string_view text)
{
    std::size_t i = 0;
    // The range from tab to carriage return covers the same control characters as isspace in the C
    // locale, without depending on the locale in force.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturate instead of overflowing: a tag past the int range becomes its limit.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that INT_MIN stays reachable after negation.
        // "-9999999999" is capped at 2147483648 and becomes -2147483648. A capped value times ten
        // still fits in 64 bits, so any number of digits can follow.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // Just the positive side needs this cut: "9999999999" arrives as 2147483648 and becomes
    // 2147483647, while the lowest negated value already fits.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<std::int32_t>(value);
}

// The same list drives registration and, with an empty module path, removal, so a key added here
// reaches both.
CComRegScript ClassScript(const std::string& modulePath)
{
    const std::string clsid = ComGuidToString(CLSID_Back2TarvikAddin);
    const std::string classKey = "CLSID\\" + clsid;
    CComRegScript script;
    script.push_back(ComRegKey(kAddinProgId, kClassDescription));
    script.push_back(ComRegKey(std::string(kAddinProgId) + "\\CLSID", clsid));
    script.push_back(ComRegKey(kAddinVersionIndependentProgId, kClassDescription));
    script.push_back(ComRegKey(std::string(kAddinVersionIndependentProgId) + "\\CLSID", clsid));
    script.push_back(ComRegKey(std::string(kAddinVersionIndependentProgId) + "\\CurVer", kAddinProgId));
    // The CLSID key is the common parent of all registered classes. The mark is there so that
    // unregistering this class leaves the parent in place.
    script.push_back(ComRegEmptyKey("CLSID", CComRegKey::kNoRemove));
    // As in ATL registry scripts, ForceRemove stands for clearing the key before it is created
    // again, so this entry has to come before the entries for its subkeys.
    script.push_back(ComRegKey(classKey, kClassDescription, CComRegKey::kForceRemove));
    script.push_back(ComRegKey(classKey + "\\ProgID", kAddinProgId));
    script.push_back(ComRegKey(classKey + "\\VersionIndependentProgID", kAddinVersionIndependentProgId));
    script.push_back(ComRegEmptyKey(classKey + "\\Programmable"));
    CComRegKey server = ComRegKey(classKey + "\\InprocServer32", modulePath);
    // Apartment tells COM to keep calls on the thread of the creating apartment, and the unlocked
    // members of both objects depend on that.
    server.values.emplace_back("ThreadingModel", "Apartment");
    script.push_back(std::move(server));
    script.push_back(ComRegKey(classKey + "\\TypeLib", ComGuidToString(LIBID_Back2TarvikAddinLib)));
    return script;
}

// Used for registering and for unregistering, so both name the same library id and interfaces.
CComTypeLibInfo TypeLibInfo()
{
    CComTypeLibInfo info;
    info.libid = LIBID_Back2TarvikAddinLib;
    info.title = kTypeLibTitle;
    info.interfaces.push_back({IID_IDesktopAddin, "IDesktopAddin"});
    info.interfaces.push_back({IID_IDesktopCommand, "IDesktopCommand"});
    return info;
}

// Callers test the pointer as well as the HRESULT, and treat a missing manager as a normal case.
HRESULT CreateAddinManager(CComPtr<IDesktopAddinManager>& manager)
{
    return CoCreateInstance(CLSID_DesktopAddinManager, nullptr, CLSCTX_ALL, IID_IDesktopAddinManager,
                            reinterpret_cast<void**>(&manager));
}

// Finding no entry is not an error and does nothing. Other failures leave as CComError, so callers
// need a try block around the call.
void RemoveManagerEntry(IDesktopAddinManager* manager, const BSTR& clsid)
{
    CComPtr<IDispatch> found;
    ComCheck(manager->FindAddin(clsid, &found));
    if (!found)
        return;
    CComPtr<IDesktopAddinEntry> entry;
    ComCheck(QueryAs(found, IID_IDesktopAddinEntry, entry));
    ComCheck(entry->Remove());
}

}  // namespace

// An unknown id yields an empty string. The text for unsupportedView must keep exactly one %s,
// because RunCommand formats it with one string argument.
std::string LoadAddinString(unsigned id)
{
    switch (id) {
    case AddinString::caption:
        return "Back-2-Tarvik";
    case AddinString::selectToDo:
        return "Please select a To Do with a Tarvik link tag first.";
    case AddinString::noTagInToDo:
        return "A Tarvik link tag was not found in the first selected To Do.";
    case AddinString::selectEvent:
        return "Please select an Event with a Tarvik link tag first.";
    case AddinString::noTagInEvent:
        return "A Tarvik link tag was not found in the selected event.";
    case AddinString::unsupportedView:
        return "Back-2-Tarvik does not support links from the current PIM (%s).";
    default:
        return {};
    }
}

// ---- the add-in ----

CBack2TarvikAddin::CBack2TarvikAddin(IUnknown* outer) : CComObjectRoot(outer) {}

// The class factory reaches this through the object map in AddinGetClassObject.
HRESULT CBack2TarvikAddin::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return ComCreateObject<CBack2TarvikAddin>(outer, iid, object, true);
}

void* CBack2TarvikAddin::GetInterface(REFIID iid)
{
    // One pointer serves all three ids because IDesktopAddin derives from IDispatch and that from
    // IUnknown. The cast is needed: the class has a second base, and the caller will use the void
    // pointer as an interface pointer.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IDesktopAddin))
        return static_cast<IDesktopAddin*>(this);
    return nullptr;
}

HRESULT CBack2TarvikAddin::GetTypeInfoCount(unsigned* count)
{
    // A count of 0 tells callers that there is no type information, which agrees with the
    // E_NOTIMPL from GetTypeInfo.
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CBack2TarvikAddin::GetTypeInfo(unsigned, LCID, void** typeInfo)
{
    if (typeInfo != nullptr)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CBack2TarvikAddin::GetIDsOfNames(REFIID, const BSTR* names, unsigned count, LCID, DISPID* ids)
{
    return DispGetIDsOfNames(kAddinMembers, names, count, ids);
}

HRESULT CBack2TarvikAddin::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, unsigned* argError)
{
    // Cleared before anything can fail, so the caller finds an empty result on every path; none of
    // the members returns a value through it.
    if (result != nullptr)
        result->Clear();
    HRESULT hr;
    switch (member) {
    case DISPID_OnInitialize: {
        if (FAILED(hr = DispCheckCall(flags, DISPATCH_METHOD, params, 5)))
            return hr;
        VARIANT host, cookieArg, version, lParam;
        std::int32_t* success = nullptr;
        // Positions count from the first declared parameter. The chain stops at the first argument
        // that cannot be converted and returns its error. The fifth argument is passed by
        // reference, so success points to where OnInitialize writes its answer.
        if (FAILED(hr = DispGetParam(params, 0, VT_DISPATCH, host, argError)) ||
            FAILED(hr = DispGetParam(params, 1, VT_I4, cookieArg, argError)) ||
            FAILED(hr = DispGetParam(params, 2, VT_I4, version, argError)) ||
            FAILED(hr = DispGetParam(params, 3, VT_I4, lParam, argError)) ||
            FAILED(hr = DispGetParamRefI4(params, 4, &success, argError)))
            return hr;
        return OnInitialize(host.pdispVal, cookieArg.lVal, version.lVal, lParam.lVal, success);
    }
    case DISPID_OnUninitialize:
        if (FAILED(hr = DispCheckCall(flags, DISPATCH_METHOD, params, 0)))
            return hr;
        return OnUninitialize();
    case DISPID_GetFrameworkVersion: {
        if (FAILED(hr = DispCheckCall(flags, DISPATCH_METHOD, params, 1)))
            return hr;
        std::int32_t* version = nullptr;
        if (FAILED(hr = DispGetParamRefI4(params, 0, &version, argError)))
            return hr;
        return GetFrameworkVersion(version);
    }
    case DISPID_ShowAboutBox:
    case DISPID_ShowProperties: {
        if (FAILED(hr = DispCheckCall(flags, DISPATCH_METHOD, params, 1)))
            return hr;
        VARIANT window;
        if (FAILED(hr = DispGetParam(params, 0, VT_I4, window, argError)))
            return hr;
        // Both members take a single window handle, so they share the argument checks above and
        // part only here.
        return member == DISPID_ShowAboutBox ? ShowAboutBox(window.lVal) : ShowProperties(window.lVal);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The HRESULT is S_OK even after a failure; the host learns the outcome from pbSuccess and the
// user from a message box. No exception may cross into the host, so the whole setup runs inside
// the try block.
HRESULT CBack2TarvikAddin::OnInitialize(IDispatch* pUnk, std::int32_t dwCookie, std::int32_t, std::int32_t,
                                        std::int32_t* pbSuccess)
{
    // Must be set before AddHostCommand runs, which passes the cookie on to the host.
    cookie = dwCookie;
    host = pUnk;
    std::int32_t success = 0;
    try {
        CComPtr<IDesktopHostApplication> application;
        ComCheck(QueryAs(host, IID_IDesktopHostApplication, application));
        CComPtr<IDispatch> servicesObject;
        ComCheck(application->GetAddinServices(&servicesObject));
        CComPtr<IDesktopAddinServices> services;
        ComCheck(QueryAs(servicesObject, IID_IDesktopAddinServices, services));
        CBack2TarvikCommand* created = nullptr;
        ComCheck(CBack2TarvikCommand::Create(host, &created));
        CComPtr<IDesktopCommand> command;
        // Create returns an object that already carries one reference, and Attach takes it without
        // adding another. When this pointer goes out of scope, the command lives on through the
        // reference the host holds.
        command.Attach(created);
        AddHostCommand(services, command);
        success = 1;
    } catch (const CComError& e) {
        // Owner 0, because the host's main window has not been asked for at this point.
        ComMessageBox(0, e.ErrorMessage(), LoadAddinString(AddinString::caption), MB_OK);
    } catch (const std::exception&) {
        ComMessageBox(0, ComErrorMessage(E_OUTOFMEMORY), LoadAddinString(AddinString::caption), MB_OK);
    }
    if (pbSuccess != nullptr)
        *pbSuccess = success;
    return S_OK;
}

// Throws CComError when one of the host's calls fails, which OnInitialize turns into pbSuccess 0.
void CBack2TarvikAddin::AddHostCommand(IDesktopAddinServices* services, IDispatch* command)
{
    std::int32_t commandId = 0;
    const HRESULT hr = services->AddCommand(cookie, AnsiToWide(kAddinCommandName), command, &commandId);
    ComCheck(hr);
    // ComCheck lets success codes such as S_FALSE pass. After one of those no menu item is added,
    // yet OnInitialize still reports success.
    if (hr != S_OK)
        return;
    // The host loads the menu image from the module's resources by the handle and id it is given.
    const HINSTANCE module = ComModule().GetModuleInstance();
    // The bitmap has to be in place before the next call, since the host may load it during that
    // call.
    ComAddResource(module, RT_BITMAP, kAddinBitmapId, Back2TarvikBitmap());
    ComCheck(services->AddCommandMenuItem(commandId, module, kAddinBitmapId, AnsiToWide(kAddinMenuText),
                                          kAddinMenuFlags));
}

HRESULT CBack2TarvikAddin::OnUninitialize()
{
    cookie = 0;
    return S_OK;
}

HRESULT CBack2TarvikAddin::GetFrameworkVersion(std::int32_t* plVersion)
{
    if (plVersion == nullptr)
        return E_POINTER;
    *plVersion = kAddinFrameworkVersion;
    return S_OK;
}

HRESULT CBack2TarvikAddin::ShowAboutBox(std::int32_t)
{
    return S_OK;
}

HRESULT CBack2TarvikAddin::ShowProperties(std::int32_t)
{
    return S_OK;
}

// ---- the command ----

CBack2TarvikCommand::CBack2TarvikCommand(IUnknown* outer) : CComObjectRoot(outer) {}

// Hands out the concrete class rather than an interface, so failures come back as an HRESULT and
// an allocation failure does not escape as an exception.
HRESULT CBack2TarvikCommand::Create(IDispatch* host, CBack2TarvikCommand** command)
{
    if (command == nullptr)
        return E_POINTER;
    *command = nullptr;
    CBack2TarvikCommand* created = nullptr;
    try {
        created = new CBack2TarvikCommand(nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // This is the caller's reference, the one OnInitialize takes over with Attach.
    created->AddRef();
    created->host = host;
    *command = created;
    return S_OK;
}

void* CBack2TarvikCommand::GetInterface(REFIID iid)
{
    // The same single inheritance chain as in the add-in object lets one pointer answer for all
    // three ids.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IDesktopCommand))
        return static_cast<IDesktopCommand*>(this);
    return nullptr;
}

HRESULT CBack2TarvikCommand::GetTypeInfoCount(unsigned* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CBack2TarvikCommand::GetTypeInfo(unsigned, LCID, void** typeInfo)
{
    if (typeInfo != nullptr)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CBack2TarvikCommand::GetIDsOfNames(REFIID, const BSTR* names, unsigned count, LCID, DISPID* ids)
{
    return DispGetIDsOfNames(kCommandMembers, names, count, ids);
}

HRESULT CBack2TarvikCommand::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO*, unsigned*)
{
    // The member and the arguments are checked before the result is cleared, so a refused call
    // leaves the caller's result untouched.
    if (member != DISPID_OnCommand)
        return DISP_E_MEMBERNOTFOUND;
    const HRESULT hr = DispCheckCall(flags, DISPATCH_METHOD, params, 0);
    if (FAILED(hr))
        return hr;
    if (result != nullptr)
        result->Clear();
    return OnCommand();
}

HRESULT CBack2TarvikCommand::OnCommand()
{
    // RunCommand fills this by reference. An error raised before the main window is known shows a
    // box without an owner; a later one is owned by that window.
    OLE_HANDLE parent = 0;
    try {
        RunCommand(parent);
    } catch (const CComError& e) {
        // The description that came with the error is preferred, and the general text for its code
        // is the fallback.
        ShowMessage(parent, e.Description().empty() ? e.ErrorMessage() : e.Description());
    } catch (const std::exception&) {
        ShowMessage(parent, ComErrorMessage(E_OUTOFMEMORY));
    }
    // The user has already seen any error, so the host is not given a second one to report.
    return S_OK;
}

void CBack2TarvikCommand::RunCommand(OLE_HANDLE& parent)
{
    CComPtr<IDesktopHostApplication> application;
    ComCheck(QueryAs(host, IID_IDesktopHostApplication, application));
    ComCheck(application->GetMainWindow(&parent));
    std::uint32_t view = 0;
    ComCheck(application->GetCurrentView(&view));
    // -1 means there is nothing to start. It survives when no marker is found and when the view is
    // not supported, and the test at the end then skips the launch.
    std::int32_t tag = -1;

    if (view == kViewDateBook || view == kViewDateBookAlt) {
        CComPtr<IDispatch> bookObject;
        ComCheck(application->GetDateBook(&bookObject));
        CComPtr<IDesktopDateBook> book;
        ComCheck(QueryAs(bookObject, IID_IDesktopDateBook, book));
        CComPtr<IDispatch> eventObject;
        ComCheck(book->GetSelectedEvent(&eventObject));
        // The host reports an empty selection as success with a null event. Testing it here gives
        // the user a hint, where QueryAs would turn the null into an E_POINTER error.
        if (!eventObject) {
            ShowMessage(parent, LoadAddinString(AddinString::selectEvent));
            return;
        }
        CComPtr<IDesktopDateBookEvent> event;
        ComCheck(QueryAs(eventObject, IID_IDesktopDateBookEvent, event));
        tag = SearchEvent(event);
        if (tag == -1)
            ShowMessage(parent, LoadAddinString(AddinString::noTagInEvent));
    } else if (view == kViewToDo || view == kViewToDoAlt) {
        CComPtr<IDispatch> listObject;
        ComCheck(application->GetToDoList(&listObject));
        CComPtr<IDesktopToDoList> list;
        ComCheck(QueryAs(listObject, IID_IDesktopToDoList, list));
        CComPtr<IDispatch> selectionObject;
        ComCheck(list->GetSelection(&selectionObject));
        CComPtr<IDesktopToDoSelection> selection;
        ComCheck(QueryAs(selectionObject, IID_IDesktopToDoSelection, selection));
        std::int32_t count = 0;
        ComCheck(selection->GetCount(&count));
        // For To Dos an empty selection shows in the count, so it is tested before item 0 is
        // requested.
        if (count <= 0) {
            ShowMessage(parent, LoadAddinString(AddinString::selectToDo));
            return;
        }
        // Only the first selected record is looked at.
        CComPtr<IDispatch> recordObject;
        ComCheck(selection->GetItem(0, &recordObject));
        CComPtr<IDesktopToDoRecord> record;
        ComCheck(QueryAs(recordObject, IID_IDesktopToDoRecord, record));
        tag = SearchToDo(record);
        if (tag == -1)
            ShowMessage(parent, LoadAddinString(AddinString::noTagInToDo));
    } else {
        // The temporary string behind c_str lives until the whole call has ended, so the pointer
        // stays valid while the message is formatted.
        ShowMessage(parent, FormatString(LoadAddinString(AddinString::unsupportedView), ViewCodeText(view).c_str()));
    }

    if (tag != -1)
        StartTarvikWithLinkTag(tag);
}

// The description takes precedence: the note is fetched only when the description has no marker.
// The text is converted first because FindLinkTag works on bytes in the ANSI code page.
std::int32_t CBack2TarvikCommand::SearchEvent(IDesktopDateBookEvent* event)
{
    BSTR text;
    ComCheck(event->GetDescription(&text));
    std::int32_t tag = FindLinkTag(WideToAnsi(text));
    if (tag != -1)
        return tag;
    // Emptied so that the description cannot be searched again as if it were the note, should the
    // host leave the output unwritten.
    text.clear();
    ComCheck(event->GetNote(&text));
    return FindLinkTag(WideToAnsi(text));
}

std::int32_t CBack2TarvikCommand::SearchToDo(IDesktopToDoRecord* record)
{
    BSTR text;
    ComCheck(record->GetDescription(&text));
    std::int32_t tag = FindLinkTag(WideToAnsi(text));
    if (tag != -1)
        return tag;
    // As in SearchEvent, this keeps the description out of the search of the note.
    text.clear();
    ComCheck(record->GetNote(&text));
    return FindLinkTag(WideToAnsi(text));
}

// ---- link tags and the program ----

std::int32_t FindLinkTag(std::string_view text)
{
    // The square marker wins wherever it stands: "{TK5} [TK7]" gives 7, because the curly form is
    // searched only when no square one exists.
    std::size_t at = FindOnBoundary(text, "[TK");
    if (at == std::string_view::npos)
        at = FindOnBoundary(text, "{TK");
    if (at == std::string_view::npos)
        return -1;
    // Skips the three marker bytes. With "[TK" at the very end the rest is empty, which substr
    // allows, and the number is 0. No closing bracket is required.
    return ParseTagNumber(text.substr(at + 3));
}

void StartTarvikWithLinkTag(std::int32_t tag)
{
    // Declared outside the block below so that the folder outlives the registry object, whose
    // destructor has run by the time the program starts.
    std::string folder;
    {
        // The installation names the program's folder in the user's registry.
        CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
        if (!registry.IsLoaded())
            return;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kProgramKey, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        char buffer[kPathBuffer] = {};
        // On input the size of the buffer, on output the number of bytes stored. A longer value
        // makes the query fail with ERROR_MORE_DATA, and the function returns without starting
        // anything.
        DWORD size = sizeof buffer;
        DWORD type = 0;
        const LSTATUS status = RegQueryValueEx(key, "Path", &type, buffer, &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS || type != REG_SZ)
            return;
        // The stored size usually counts the NUL, but a REG_SZ value may lack one. strnlen handles
        // both: it stops at the first NUL or at the stored size, so a 5-byte "/opt" with its NUL
        // gives 4 characters.
        folder.assign(buffer, strnlen(buffer, std::min<std::size_t>(size, sizeof buffer)));
    }
    std::string program = folder + "/tarvik";
    // The extra 1 is for the NUL. "/tarvik" takes 7 characters, so the folder may have up to 292.
    if (program.size() + 1 > kPathBuffer)
        return;
    // The program path is also the first argument, as argv[0] by convention. A tag of 42 gives
    // "/linktag:42" as the second.
    Launcher()(program, {program, "/linktag:" + std::to_string(tag)});
}

void SetProgramLauncher(ProgramLauncher launcher)
{
    // A null launcher restores the default.
    Launcher() = launcher != nullptr ? launcher : SpawnProgram;
}

bool SpawnProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    // The pointers borrow from the strings in arguments, which stay alive until posix_spawn
    // returns. The const_cast suits its char* const[] parameter; the strings are not modified.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number, not -1, and does no PATH search. Some systems report a program that
    // cannot be executed only through exit status 127, so true means that a child was created, not
    // that the program ran.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The program runs on its own; a waiting thread collects its exit status so that it leaves no
    // zombie. The library stays locked until then, so that it is not unloaded under the thread.
    ComModule().Lock();
    try {
        std::thread([pid] {
            int status = 0;
            // A signal may interrupt the wait, so EINTR repeats it. Any other error ends the loop,
            // so the lock is released in that case too.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            ComModule().Unlock();
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread nothing else would release the lock. The child already exists by then,
        // so the result stays true.
        ComModule().Unlock();
    }
    return true;
}

std::string Back2TarvikBitmap()
{
    constexpr int kSize = 16;
    std::string bytes;
    // Appends the low byte first whatever the byte order of the machine, as the bitmap format
    // requires.
    auto put32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&bytes](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    // BITMAPINFOHEADER
    put32(40);
    put32(kSize);
    // A positive height marks the rows as stored from the bottom up.
    put32(kSize);
    put16(1);
    put16(8);
    put32(0);  // uncompressed
    // 256 bytes. A row of 16 one-byte pixels is already a multiple of four, so it needs no
    // padding. With the 40-byte header and the 1024-byte table the result has 1320 bytes.
    put32(kSize * kSize);
    put32(0);
    put32(0);
    // The number of table entries that must follow, although the pixels use indexes 0 and 1 only.
    put32(256);
    put32(0);
    // Colour table (blue, green, red, reserved): 0 the button face (transparent), 1 navy, 2 white.
    const std::uint32_t colors[3] = {0x00C0C0C0, 0x00800000, 0x00FFFFFF};
    for (int i = 0; i < 256; ++i)
        put32(i < 3 ? colors[i] : 0);
    // A left-pointing arrow, rows bottom-up.
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            // Distance from the centre line between rows 7 and 8: both of these give 0, rows 0 and
            // 15 give 7. The arrow is therefore the same in either row order.
            const int dy = y < 8 ? 7 - y : y - 8;
            // The head widens by one row on each side per column, from 2 rows at x = 1 to 14 rows
            // at x = 7. The shaft then covers rows 5 to 10 from x = 8 to x = 14, leaving a border
            // of one pixel around the arrow.
            const bool head = x >= 1 && x <= 7 && dy <= x - 1 && dy <= 6;
            const bool shaft = x > 7 && x <= 14 && dy <= 2;
            bytes += static_cast<char>(head || shaft ? 1 : 0);
        }
    return bytes;
}

// ---- registration ----

HRESULT RegisterWithAddinManager()
{
    try {
        CComPtr<IDesktopAddinManager> manager;
        // A manager that cannot be created is not a failure: S_FALSE says that there was nothing
        // to register with.
        if (FAILED(CreateAddinManager(manager)) || !manager)
            return S_FALSE;
        const BSTR clsid = AnsiToWide(ComGuidToString(CLSID_Back2TarvikAddin));
        // Removing an existing entry first keeps a repeated registration from adding a second one
        // for the same class.
        RemoveManagerEntry(manager, clsid);
        CComPtr<IDispatch> added;
        ComCheck(manager->AddAddin(clsid, AnsiToWide(kAddinManagerName), &added));
        return S_OK;
    } catch (const CComError& e) {
        return e.Error();
    }
}

HRESULT UnregisterFromAddinManager()
{
    try {
        CComPtr<IDesktopAddinManager> manager;
        // As in registration, S_FALSE stands for a missing manager.
        if (FAILED(CreateAddinManager(manager)) || !manager)
            return S_FALSE;
        RemoveManagerEntry(manager, AnsiToWide(ComGuidToString(CLSID_Back2TarvikAddin)));
        return S_OK;
    } catch (const CComError& e) {
        return e.Error();
    }
}

HRESULT AddinGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // The command class is absent because its objects come from CBack2TarvikCommand::Create and
    // not from a class factory. The table is static, so its entries outlive the call.
    static constexpr CComClassEntry objectMap[] = {{&CLSID_Back2TarvikAddin, &CBack2TarvikAddin::CreateInstance}};
    return ComGetClassObject(objectMap, clsid, iid, object);
}

HRESULT AddinRegisterServer()
{
    // Goes into the registry twice, as the InprocServer32 value and as the location of the type
    // library.
    const std::string modulePath = ComModule().GetModulePath();
    HRESULT hr = ComRegisterScript(ClassScript(modulePath));
    if (SUCCEEDED(hr))
        hr = ComRegisterTypeLib(TypeLibInfo(), modulePath);
    // The add-in manager's answer does not change the result.
    if (hr == S_OK)
        RegisterWithAddinManager();
    return hr;
}

HRESULT AddinUnregisterServer()
{
    // The path can be empty here because it is only a value under InprocServer32, while removal
    // goes by the keys.
    HRESULT hr = ComUnregisterScript(ClassScript(std::string()));
    // Runs even when removing the class keys failed, so that one failure does not leave the other
    // part behind. The first failure is the one returned.
    const HRESULT typeLib = ComUnregisterTypeLib(TypeLibInfo());
    if (SUCCEEDED(hr))
        hr = typeLib;
    // By now hr holds the type library's result if the class keys were removed, so the manager is
    // asked only when both steps worked.
    if (hr == S_OK)
        UnregisterFromAddinManager();
    return hr;
}
