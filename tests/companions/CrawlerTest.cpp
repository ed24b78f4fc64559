// The indexing plug-in, driven by a stand-in for the desktop-search host: registration through the
// host's registrar, and HandleFile sending one event per outline item.

#include "CompanionTestSupport.h"

#include "CodePage.h"
#include "DesktopSearchHost.h"
#include "File.h"
#include "Outline.h"
#include "OutlineCrawler.h"
#include "OutlineFile.h"
#include "OutlineItem.h"

#include <functional>
#include <thread>

#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

const char* const kCrawlerLibrary = "crawler/libTarvikGdtAction.so";
// Used both as the component id the host sees and as the key name below CLSID in the registry.
const std::string kClsidText = "{2E74F5BB-B195-4FCE-BB22-50F870D32FD4}";

// ---- the host's event side ----

struct SentEvent {
    std::string component;
    std::string schema;
    // Kept in the order in which they were added, because a test compares that order too.
    std::vector<std::pair<std::string, VARIANT>> properties;
    std::int32_t sendFlags = 0;

    // The pointer leads into this event's own list and is good only while the event stays where it
    // is; null when the name was never added.
    const VARIANT* Property(const std::string& name) const
    {
        for (const auto& [n, v] : properties)
            if (n == name)
                return &v;
        return nullptr;
    }
    // Gives "<missing>" for a property of another type as well as for an absent one, so a
    // comparison fails with readable text instead of a crash.
    std::string Text(const std::string& name) const
    {
        const VARIANT* v = Property(name);
        return v != nullptr && v->vt == VT_BSTR ? WideToAnsi(v->bstrVal) : std::string("<missing>");
    }
};

// Event and factory refer to each other. The event's methods read the factory's members and are
// therefore defined after both classes.
class CTestEventFactory;

// Gathers the properties of one event and, on Send, puts a copy of itself into the factory's list.
// The failure switches sit in the factory, so a test can set them before the plug-in has created
// any event.
class CCrawlerEvent final : public CTestObject<IGoogleDesktopEvent> {
public:
    // Without the event interface the object still answers IUnknown and IDispatch, so creating it
    // succeeds and the plug-in finds out only when it asks for the interface.
    CCrawlerEvent(CTestEventFactory& factory, SentEvent event, bool implementsEvent)
        : CTestObject({implementsEvent ? IID_IGoogleDesktopEvent : IID_NULL}), factory(factory),
          event(std::move(event))
    {
    }
    HRESULT AddProperty(const BSTR& name, const VARIANT& value) override;
    HRESULT Send(std::int32_t flags) override;

private:
    // A plain reference that is not counted: the factory has to outlive its events.
    CTestEventFactory& factory;
    SentEvent event;
};

// Plays the host's event factory: it makes the events, receives what they send, and holds the
// switches that make a chosen step fail. With the defaults nothing fails.
class CTestEventFactory final : public CTestObject<IGoogleDesktopEventFactory> {
public:
    CTestEventFactory() : CTestObject({IID_IGoogleDesktopEventFactory}) {}

    HRESULT CreateEvent(const BSTR& componentId, const BSTR& schemaName, IDispatch** event) override
    {
        // Fails before anything is made, so the caller's event pointer is not touched.
        if (createFailure != S_OK)
            return createFailure;
        SentEvent e;
        e.component = WideToAnsi(componentId);
        e.schema = WideToAnsi(schemaName);
        *event = new CCrawlerEvent(*this, std::move(e), eventsImplementInterface);
        return S_OK;
    }

    std::vector<SentEvent> sent;
    HRESULT createFailure = S_OK;
    HRESULT addPropertyFailure = S_OK;
    // Looked at only while addPropertyFailure is a failure; other properties are still accepted
    // then.
    std::string failingProperty;
    HRESULT sendFailure = S_OK;
    std::size_t sendLimit = SIZE_MAX;  // sends after this many fail
    bool eventsImplementInterface = true;
};

HRESULT CCrawlerEvent::AddProperty(const BSTR& name, const VARIANT& value)
{
    const std::string n = WideToAnsi(name);
    // A refused property is not recorded, and the ones accepted before it stay in the event.
    if (factory.addPropertyFailure != S_OK && n == factory.failingProperty)
        return factory.addPropertyFailure;
    event.properties.emplace_back(n, value);
    return S_OK;
}

HRESULT CCrawlerEvent::Send(std::int32_t flags)
{
    if (factory.sendFailure != S_OK)
        return factory.sendFailure;
    // With a limit of 1, the first send finds 0 events and is stored; the second finds 1 and
    // fails.
    if (factory.sent.size() >= factory.sendLimit)
        return static_cast<HRESULT>(0x80041234);
    event.sendFlags = flags;
    // A copy is stored, so the tests can read the event after the plug-in has released the object.
    factory.sent.push_back(event);
    return S_OK;
}

// ---- the host's registrar ----

class CTestRegistrar;

// Stands for the registration interface that the registrar hands out. Extensions go into the
// registrar's pending list, so they count only once the registration is finished.
class CTestIndexingRegistration final : public CTestObject<IGoogleDesktopRegisterIndexingPlugin> {
public:
    explicit CTestIndexingRegistration(CTestRegistrar& registrar) : CTestObject({}), registrar(registrar) {}
    HRESULT RegisterExtension(const BSTR& extension) override;

private:
    CTestRegistrar& registrar;
};

// Plays the host's registrar. Each call is logged in order, while start, extensions and finish
// build up one pending registration that enters components only at the finish.
class CTestRegistrar final : public CTestObject<IGoogleDesktopRegistrar> {
public:
    CTestRegistrar() : CTestObject({IID_IGoogleDesktopRegistrar}) {}

    HRESULT StartComponentRegistration(const BSTR& componentId, const VARIANT& description) override
    {
        calls.push_back("start " + WideToAnsi(componentId));
        pending = WideToAnsi(componentId);
        // Drops extensions left from an earlier registration, which would otherwise be added to
        // this one.
        pendingExtensions.clear();
        // The type is noted apart from the contents, so a test can check that the description came
        // as an array of variants and not only what was in it.
        descriptionType = description.vt;
        this->description.clear();
        for (const VARIANT& v : description.arrayVal)
            this->description.push_back(v.vt == VT_BSTR ? WideToAnsi(v.bstrVal) : "<not a string>");
        return S_OK;
    }
    HRESULT GetRegistrationInterface(const BSTR& type, IGoogleDesktopRegisterIndexingPlugin** registration) override
    {
        calls.push_back("get " + WideToAnsi(type));
        *registration = new CTestIndexingRegistration(*this);
        return S_OK;
    }
    HRESULT FinishComponentRegistration() override
    {
        calls.push_back("finish");
        // Replaces the extensions of a component that is already there instead of adding to them.
        components[pending] = pendingExtensions;
        return S_OK;
    }
    HRESULT UnregisterComponent(const BSTR& componentId) override
    {
        calls.push_back("unregister " + WideToAnsi(componentId));
        // Fails for a component that is not registered. A first registration runs into this, since
        // the plug-in unregisters before it starts, and must succeed all the same.
        return components.erase(WideToAnsi(componentId)) > 0 ? S_OK : E_FAIL;
    }

    std::vector<std::string> calls;
    std::map<std::string, std::vector<std::string>> components;  // component -> extensions
    std::string pending;
    std::vector<std::string> pendingExtensions;
    VARTYPE descriptionType = VT_EMPTY;
    std::vector<std::string> description;
};

HRESULT CTestIndexingRegistration::RegisterExtension(const BSTR& extension)
{
    registrar.calls.push_back("extension " + WideToAnsi(extension));
    registrar.pendingExtensions.push_back(WideToAnsi(extension));
    return S_OK;
}

// ---- fixtures ----

struct FixtureItem {
    std::uint32_t id;
    std::string text, note, keywords, contact;
    std::uint32_t level = 0;
};

// Writes the items as an outline file in the test's home and returns its full path. The tests
// expect events in the order of items, so each insertion has to land after the ones before it.
std::string WriteOutline(const CTestHome& home, const std::string& name, const std::vector<FixtureItem>& items)
{
    COutline outline;
    for (const FixtureItem& f : items) {
        const int index = outline.InsertNewItem(-1, f.id);
        COutlineItem* item = outline.GetItem(index);
        item->SetText(f.text);
        item->SetNote(f.note);
        item->SetKeywords(f.keywords);
        item->SetContact(f.contact);
        item->SetLevel(f.level);
        // A fixed time, so the last_modified_time property can be compared with a known value.
        item->SetLastModified(COleDateTime(2021, 3, 4, 5, 6, 0));
    }
    const std::string path = home.File(name);
    std::string error;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing. The
    // path is returned even when saving failed.
    EXPECT_TRUE(SaveOutlineFile(outline, path, &error)) << error;
    return path;
}

// Takes the thread's error information, which can be had once: a second call after the same
// failure gives the placeholder text. Ask for the source in the same call when both are needed; it
// stays unchanged when there is no information.
std::string ErrorDescription(std::string* source = nullptr)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr)
        return "<no error information>";
    BSTR description, src;
    info->GetDescription(&description);
    info->GetSource(&src);
    // GetErrorInfo handed over a reference; both texts have been fetched before it is given up.
    info->Release();
    if (source != nullptr)
        *source = WideToAnsi(src);
    return WideToAnsi(description);
}

// Loads the plug-in library, creates a crawler through its class factory and offers an event
// factory that accepts everything. A test that needs failures makes its own factory.
class CrawlerTest : public ::testing::Test {
protected:
    CrawlerTest() : library(TestLibraryPath(kCrawlerLibrary)) {}

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use crawler
        // without checking it.
        ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
        ASSERT_EQ(library.Create(CLSID_OutlineCrawler, IID_IOutlineCrawler, crawler), S_OK);
        factory.Attach(new CTestEventFactory);
    }

    // The order matters: home comes first, so its environment variables are set before the library
    // is loaded, and it is destroyed last, after the crawler has been released.
    CTestHome home;
    CTestLibrary library;
    CComPtr<IOutlineCrawler> crawler;
    CComPtr<CTestEventFactory> factory;
};

}  // namespace

TEST_F(CrawlerTest, SendsOneEventPerItemWithUriContentAndProperties)
{
    const std::string path = WriteOutline(home, "Plan.otl",
                                          {{1234, "Buy milk", "two litres", "home|shop", "Ann"},
                                           {1235, "Bare item", "", "", "", 1},
                                           {77, "Caf\xC3\xA9", "", "", ""}});

    ASSERT_EQ(crawler->HandleFile(AnsiToWide(path), factory), S_OK);

    ASSERT_EQ(factory->sent.size(), 3u);
    const SentEvent& first = factory->sent[0];
    EXPECT_EQ(first.component, kClsidText);
    EXPECT_EQ(first.schema, "Google.Desktop.File");
    EXPECT_EQ(first.sendFlags, 1);
    std::vector<std::string> names;
    for (const auto& [name, value] : first.properties)
        names.push_back(name);
    // Compares the order as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"uri", "format", "content", "native_size", "title",
                                               "last_modified_time"}));
    EXPECT_EQ(first.Text("uri"), path + "?uid=1234");
    EXPECT_EQ(first.Text("format"), "text/plain");
    // Text, note, keywords and contact, joined by single blanks.
    EXPECT_EQ(first.Text("content"), "Buy milk two litres home|shop Ann");
    EXPECT_EQ(first.Text("title"), "Buy milk");
    ASSERT_EQ(first.Property("native_size")->vt, VT_I4);
    // The length of the content: 8 + 10 + 9 + 3 characters and three blanks make 33.
    EXPECT_EQ(first.Property("native_size")->lVal, 33);
    ASSERT_EQ(first.Property("last_modified_time")->vt, VT_DATE);
    EXPECT_DOUBLE_EQ(first.Property("last_modified_time")->date, COleDateTime(2021, 3, 4, 5, 6, 0).GetValue());

    // Empty note, keywords and contact leave three blanks after the text.
    EXPECT_EQ(factory->sent[1].Text("content"), "Bare item   ");
    EXPECT_EQ(factory->sent[1].Text("uri"), path + "?uid=1235");
    // Sizes count the bytes of the text.
    EXPECT_EQ(factory->sent[2].Property("native_size")->lVal, 8);
    EXPECT_EQ(factory->sent[2].Text("title"), "Caf\xC3\xA9");
}

TEST_F(CrawlerTest, AnOutlineWithoutItemsSendsNothing)
{
    const std::string path = WriteOutline(home, "Empty.otl", {});
    EXPECT_EQ(crawler->HandleFile(AnsiToWide(path), factory), S_OK);
    EXPECT_TRUE(factory->sent.empty());
}

TEST_F(CrawlerTest, FailuresReturnTheirResultWithErrorInformation)
{
    // Two items, so the counts of 0 below also show that the crawler does not go on to the second
    // item after the first has failed.
    const std::string good = WriteOutline(home, "Good.otl", {{1, "one", "", "", ""}, {2, "two", "", "", ""}});
    const std::string damaged = home.File("Damaged.otl");
    // The XML breaks off inside a tag.
    ASSERT_TRUE(WriteFileAtomically(damaged, "<?xml version=\"1.0\"?>\n<tarvik-outline><items><item id="));
    const std::string binary = home.File("Binary.otl");
    // The length is given because the bytes contain zeros; without it the string would end at the
    // first one.
    ASSERT_TRUE(WriteFileAtomically(binary, std::string("\x03\x00\x00\x00\xFF\xFF\xFF\x7F", 8)));

    struct Case {
        const char* name;
        std::string path;
        // Empty for the cases in which the file itself is the trouble; the others set the switches
        // of the factory.
        std::function<void(CTestEventFactory&)> arrange;
        HRESULT expected;
        // Compared only with the beginning of the reported text, so further details after it do no
        // harm.
        std::string description;
        std::size_t sent;
    };
    // The same value CCrawlerEvent::Send returns beyond its limit; the last part of this test
    // relies on the two being equal.
    const HRESULT hostFailure = static_cast<HRESULT>(0x80041234);
    const std::vector<Case> cases = {
        {"missing file", home.File("Missing.otl"), nullptr, DISP_E_EXCEPTION, "Failed to open outline file.", 0},
        {"damaged XML", damaged, nullptr, E_FAIL, "Failed to read outline file.", 0},
        {"damaged archive", binary, nullptr, E_FAIL, "Failed to read outline file.", 0},
        {"no event", good, [&](CTestEventFactory& f) { f.createFailure = hostFailure; }, hostFailure,
         "Unable to create event", 0},
        {"wrong event", good, [](CTestEventFactory& f) { f.eventsImplementInterface = false; }, E_UNEXPECTED,
         "Event does not implement IGoogleDesktopEvent", 0},
        {"property refused", good,
         [&](CTestEventFactory& f) {
             f.addPropertyFailure = hostFailure;
             // "title" comes fifth, so four properties have been accepted by then, and still no
             // half-filled event may be sent.
             f.failingProperty = "title";
         },
         hostFailure, "AddProperty failed", 0},
        {"send refused", good, [&](CTestEventFactory& f) { f.sendFailure = hostFailure; }, hostFailure,
         "Send failed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<CTestEventFactory> f;
        // A fresh factory for each case, so neither switches nor sent events carry over.
        f.Attach(new CTestEventFactory);
        if (c.arrange)
            c.arrange(*f);
        EXPECT_EQ(crawler->HandleFile(AnsiToWide(c.path), f), c.expected);
        std::string source;
        // Reading the information also clears it, so a case that reported nothing cannot pass on
        // the text of the one before.
        EXPECT_EQ(ErrorDescription(&source).substr(0, c.description.size()), c.description);
        EXPECT_EQ(source, "TarvikCrawler.OutlineCrawler.1");
        EXPECT_EQ(f->sent.size(), c.sent);
    }

    // An object without the host's factory interface is no event factory.
    CComPtr<CTestRegistrar> notAFactory;
    // The registrar answers IUnknown and IDispatch but not the factory interface, so it gets as
    // far as the crawler's query and is refused there. A null pointer has the same text but its
    // own code.
    notAFactory.Attach(new CTestRegistrar);
    EXPECT_EQ(crawler->HandleFile(AnsiToWide(good), notAFactory), E_NOINTERFACE);
    EXPECT_EQ(ErrorDescription(), "No event factory");
    EXPECT_EQ(crawler->HandleFile(AnsiToWide(good), nullptr), E_POINTER);
    EXPECT_EQ(ErrorDescription(), "No event factory");

    // Events sent before a failure stay sent; the loop stops at the failure.
    CComPtr<CTestEventFactory> partial;
    partial.Attach(new CTestEventFactory);
    // The event for item 5 goes through, the one for item 6 is refused, and item 7 is not tried;
    // otherwise the list would not tell where the loop stopped.
    partial->sendLimit = 1;
    const std::string three =
        WriteOutline(home, "Three.otl", {{5, "a", "", "", ""}, {6, "b", "", "", ""}, {7, "c", "", "", ""}});
    EXPECT_EQ(crawler->HandleFile(AnsiToWide(three), partial), hostFailure);
    EXPECT_EQ(ErrorDescription(), "Send failed");
    ASSERT_EQ(partial->sent.size(), 1u);
    EXPECT_EQ(partial->sent[0].Text("uri"), three + "?uid=5");
}

TEST_F(CrawlerTest, AnswersItsInterfacesAndDispatchesHandleFile)
{
    CComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(crawler.QueryInterface(IID_ISupportErrorInfo, errors), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IOutlineCrawler), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_ISupportErrorInfo), S_OK);
    // Only the object's own interfaces promise error information; the general IDispatch does not.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    CComPtr<IClassFactory> notThere;
    EXPECT_EQ(crawler.QueryInterface(IID_IClassFactory, notThere), E_NOINTERFACE);

    // Through IDispatch: the member's id by name, and the call with its two arguments last first.
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(crawler.QueryInterface(IID_IDispatch, dispatch), S_OK);
    // In lower case on purpose: names are matched without regard to case.
    const BSTR name = u"handlefile";
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    const std::string path = WriteOutline(home, "Dispatch.otl", {{9, "nine", "", "", ""}});
    // HandleFile takes the path and then the factory, so the factory lies first in the array.
    VARIANT args[2] = {VARIANT(static_cast<IDispatch*>(factory.Get())), VARIANT(AnsiToWide(path))};
    DISPPARAMS params{args, nullptr, 2, 0};
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(factory->sent.size(), 1u);
    EXPECT_EQ(factory->sent[0].Text("uri"), path + "?uid=9");
    EXPECT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Tells the same array as one argument shorter, which must be refused before HandleFile runs.
    params.cArgs = 1;
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(CrawlerTest, HandlesFilesOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<FixtureItem> items;
        // The ids tell the threads apart: thread 0 has 1000 to 1039, thread 3 has 4000 to 4039. An
        // event that reached the wrong factory would show in its uri.
        for (int i = 0; i < 40; ++i)
            items.push_back({static_cast<std::uint32_t>(1000 * (t + 1) + i), "item " + std::to_string(i), "", "", ""});
        paths.push_back(WriteOutline(home, "Thread" + std::to_string(t) + ".otl", items));
    }
    // The threads share the crawler but not the factories, whose lists have no lock. The results
    // are separate elements too, each written by one thread.
    std::vector<CComPtr<CTestEventFactory>> factories(kThreads);
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        factories[t].Attach(new CTestEventFactory);
        // t is captured by value because the loop goes on changing it; the vectors are captured by
        // reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3 && results[t] != S_FALSE; ++round)
                results[t] = crawler->HandleFile(AnsiToWide(paths[t]), factories[t]);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], S_OK);
        // Three rounds of 40 items. The count also catches a failed round that a later good one
        // has hidden in results.
        ASSERT_EQ(factories[t]->sent.size(), 120u);
        // Index 39 is the last item of the first round, for thread 0 the id 1039.
        EXPECT_EQ(factories[t]->sent[39].Text("uri"), paths[t] + "?uid=" + std::to_string(1000 * (t + 1) + 39));
    }
}

TEST_F(CrawlerTest, RegistersWithTheHostAndTheRegistryAndUnregisters)
{
    CComPtr<CTestRegistrar> registrar;
    registrar.Attach(new CTestRegistrar);
    // Makes the registrar creatable as the host's class in this process. The factory behind it
    // gives out this same object each time, so one log covers all registrations of the test.
    CTestClassRegistration hostClass(CLSID_GoogleDesktopRegistrar, registrar.Get());

    ASSERT_EQ(library.RegisterServer(), S_OK);
    // The old registration is removed before the new one starts, even when there is none yet.
    EXPECT_EQ(registrar->calls,
              (std::vector<std::string>{"unregister " + kClsidText, "start " + kClsidText,
                                        "get GoogleDesktop.IndexingRegistration", "extension otl", "finish"}));
    EXPECT_EQ(registrar->descriptionType, VT_ARRAY | VT_VARIANT);
    // Names and values alternate in one flat list.
    EXPECT_EQ(registrar->description,
              (std::vector<std::string>{"Title", "Kelsim Tarvik outline indexing plugin", "Description",
                                        "Indexes Tarvik .otl outline files", "Icon", library.GetPath() + ",201"}));

    // Registering again replaces the host's registration.
    ASSERT_EQ(library.RegisterServer(), S_OK);
    // Still one component with one extension, so nothing piled up.
    EXPECT_EQ(registrar->components.size(), 1u);
    EXPECT_EQ(registrar->components[kClsidText], std::vector<std::string>{"otl"});

    {
        // Loads the registry file that registration has written. The scope ends this store before
        // the library unregisters, since a loaded store would not show later changes to the file.
        CTestRegistry registry;
        ASSERT_TRUE(registry.IsLoaded());
        const std::string classKey = CTestRegistry::Classes("CLSID\\" + kClsidText);
        EXPECT_EQ(CTestRegistry::Value(classKey), "OutlineCrawler Class");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\ProgID"), "TarvikCrawler.OutlineCrawler.1");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\VersionIndependentProgID"), "TarvikCrawler.OutlineCrawler");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32"), library.GetPath());
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32", "ThreadingModel"), "both");
        // Both the versioned and the plain program id lead to the same class.
        for (const char* progId : {"TarvikCrawler.OutlineCrawler.1", "TarvikCrawler.OutlineCrawler"}) {
            EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes(progId)), "OutlineCrawler Class");
            EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes(std::string(progId) + "\\CLSID")), kClsidText);
        }
        const std::string typeLib = CTestRegistry::Classes("TypeLib\\{B49CAA9A-ED51-4043-9D9E-E4B75C125688}\\1.0");
        EXPECT_EQ(CTestRegistry::Value(typeLib), "TarvikCrawler 1.0 Type Library");
        EXPECT_EQ(CTestRegistry::Value(typeLib + "\\0\\linux"), library.GetPath());
        const std::string iface = CTestRegistry::Classes("Interface\\{097630AF-CBF1-4CAA-B899-21EFFBCB7629}");
        EXPECT_EQ(CTestRegistry::Value(iface), "IOutlineCrawler");
        EXPECT_EQ(CTestRegistry::Value(iface + "\\TypeLib"), "{B49CAA9A-ED51-4043-9D9E-E4B75C125688}");

        // A host creates the crawler by its program id: the registry names the library to load.
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID("TarvikCrawler.OutlineCrawler", &clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, CLSID_OutlineCrawler));
        CComPtr<IOutlineCrawler> created;
        // This class was not registered in the process, so the call has to go through the
        // InprocServer32 path checked above.
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOutlineCrawler,
                                   reinterpret_cast<void**>(&created)),
                  S_OK);
        const std::string path = WriteOutline(home, "ByProgId.otl", {{3, "three", "", "", ""}});
        EXPECT_EQ(created->HandleFile(AnsiToWide(path), factory), S_OK);
        EXPECT_EQ(factory->sent.size(), 1u);
    }

    ASSERT_EQ(library.UnregisterServer(), S_OK);
    EXPECT_TRUE(registrar->components.empty());
    // A new load, to see the file as unregistering has left it.
    CTestRegistry registry;
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("CLSID\\" + kClsidText)));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("TarvikCrawler.OutlineCrawler.1")));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("TarvikCrawler.OutlineCrawler")));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("TypeLib\\{B49CAA9A-ED51-4043-9D9E-E4B75C125688}")));
    EXPECT_FALSE(
        CTestRegistry::KeyExists(CTestRegistry::Classes("Interface\\{097630AF-CBF1-4CAA-B899-21EFFBCB7629}")));
    // The parent key is shared with other classes and has to survive.
    EXPECT_TRUE(CTestRegistry::KeyExists(CTestRegistry::Classes("CLSID")));
}

TEST_F(CrawlerTest, RegistrationWorksWithoutTheHost)
{
    // No registrar in the process and none registered: the class is still registered.
    EXPECT_EQ(library.RegisterServer(), S_OK);
    // The fixture's home gives each test its own registry file, so the key found here comes from
    // this registration.
    CTestRegistry registry;
    EXPECT_TRUE(CTestRegistry::KeyExists(CTestRegistry::Classes("CLSID\\" + kClsidText + "\\InprocServer32")));
}

TEST_F(CrawlerTest, TheLibraryStaysWhileObjectsOrLocksExist)
{
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);  // the fixture's crawler
    // Gives up the only object of the library, after which nothing keeps it.
    crawler.Release();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);

    CComPtr<IClassFactory> classFactory;
    ASSERT_EQ(library.GetClassObject(CLSID_OutlineCrawler, IID_IClassFactory, reinterpret_cast<void**>(&classFactory)),
              S_OK);
    // A class factory keeps the library just as an object does.
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    classFactory->LockServer(1);
    // A second reference to the factory itself, not to an object made by it. Once both pointers
    // are released, the lock alone keeps the library.
    CComPtr<IUnknown> heldByFactory = classFactory.Get();
    classFactory.Release();
    heldByFactory.Release();
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);  // the lock
    CComPtr<IClassFactory> again;
    library.GetClassObject(CLSID_OutlineCrawler, IID_IClassFactory, reinterpret_cast<void**>(&again));
    // The lock belongs to the library and not to the pointer it was taken through, so a factory
    // fetched later can give it back.
    again->LockServer(0);
    // Released before the check, because the factory would itself keep the library.
    again.Release();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);

    void* none = nullptr;
    // An interface id serves here as a class id the library does not know.
    EXPECT_EQ(library.GetClassObject(IID_IDispatch, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
}
