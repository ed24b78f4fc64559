// The Palm Desktop add-in, driven by a stand-in for Palm Desktop: the command registered at
// initialisation, the link tag found in the selected record, the program started with it, and the
// registration with the add-in manager.

#include "CompanionTestSupport.h"

#include "Back2TarvikAddin.h"
#include "CodePage.h"
#include "DesktopAddinFramework.h"
#include "File.h"

#include <chrono>
#include <climits>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

// Plays the host side of a COM add-in. CTestHost hands out services, a date book and a To Do list;
// OnInitialize registers a command with the services, and OnCommand then asks the host for its
// view and selected record, looks for a link tag and starts the program with its number. Starts go
// to a recorder and message boxes to a list, which the tests compare with what they expect. Most
// tests use the statically linked add-in; those on resources, unloading, registration and a real
// start load the shared library. The last test calls the tag search directly.
const char* const kAddinLibrary = "addin/libBack2Tarvik.so";
const std::string kAddinClsid = "{E40C143D-8195-4B94-A896-104ED1DE815B}";
// An arbitrary handle; the tests look for it as the owner of the message boxes, which shows that
// the add-in asked the host for its window.
constexpr OLE_HANDLE kMainWindow = 4711;
// A view without link support. The high byte is 'M' and the low byte 'o', so the message that
// prints the code from its low byte upwards reads "omeM".
constexpr std::uint32_t kViewMemo = 0x4D656D6F;  // 'Memo'

// ---- Palm Desktop's objects ----

class CTestRecord final : public CTestObject<IDesktopToDoRecord> {
public:
    // In the initialiser list the name outside the parentheses is the member and the one inside is
    // the parameter, so each text is moved from the argument.
    CTestRecord(std::string description, std::string note)
        : CTestObject({IID_IDesktopToDoRecord}), description(std::move(description)), note(std::move(note))
    {
    }
    HRESULT GetDescription(BSTR* text) override
    {
        ++reads;
        *text = AnsiToWide(description);
        return S_OK;
    }
    HRESULT GetNote(BSTR* text) override
    {
        ++reads;
        *text = AnsiToWide(note);
        return S_OK;
    }
    std::string description, note;
    int reads = 0;
};

// Counts the reads of its two texts separately, so a test can show that the note is left alone
// when the description already holds a tag.
class CTestEvent final : public CTestObject<IDesktopDateBookEvent> {
public:
    CTestEvent(std::string description, std::string note)
        : CTestObject({IID_IDesktopDateBookEvent}), description(std::move(description)), note(std::move(note))
    {
    }
    HRESULT GetDescription(BSTR* text) override
    {
        ++descriptionReads;
        *text = AnsiToWide(description);
        return S_OK;
    }
    HRESULT GetNote(BSTR* text) override
    {
        ++noteReads;
        *text = AnsiToWide(note);
        return S_OK;
    }
    std::string description, note;
    int descriptionReads = 0, noteReads = 0;
};

class CTestDateBook final : public CTestObject<IDesktopDateBook> {
public:
    CTestDateBook() : CTestObject({IID_IDesktopDateBook}) {}
    // No selection is reported as S_OK with a null event, so the caller has to look at the pointer
    // and not only at the result.
    HRESULT GetSelectedEvent(IDispatch** event) override
    {
        *event = selected.Get();
        // A reference handed out belongs to the caller and has to be counted here; with no event
        // there is nothing to count.
        if (*event != nullptr)
            (*event)->AddRef();
        return S_OK;
    }
    CComPtr<CTestEvent> selected;
};

class CTestSelection final : public CTestObject<IDesktopToDoSelection> {
public:
    CTestSelection() : CTestObject({IID_IDesktopToDoSelection}) {}
    HRESULT GetCount(std::int32_t* count) override
    {
        *count = static_cast<std::int32_t>(records.size());
        return S_OK;
    }
    // Items are counted from 0, and the caller receives its own reference.
    HRESULT GetItem(std::int32_t index, IDispatch** record) override
    {
        // The range is checked while the index is still signed; cast to size_t first, a negative
        // index would become a huge one.
        if (index < 0 || index >= static_cast<std::int32_t>(records.size()))
            return E_INVALIDARG;
        *record = records[static_cast<std::size_t>(index)].Get();
        (*record)->AddRef();
        return S_OK;
    }
    std::vector<CComPtr<CTestRecord>> records;
};

class CTestToDoList final : public CTestObject<IDesktopToDoList> {
public:
    // Attach takes over the reference a new object starts with. Plain assignment would add a
    // second one that nobody releases.
    CTestToDoList() : CTestObject({IID_IDesktopToDoList}) { selection.Attach(new CTestSelection); }
    HRESULT GetSelection(IDispatch** out) override
    {
        *out = selection.Get();
        (*out)->AddRef();
        return S_OK;
    }
    CComPtr<CTestSelection> selection;
};

struct AddedCommand {
    std::int32_t cookie;
    std::string name;
    // This counted pointer keeps the command alive after the add-in itself is released, until the
    // host's Close clears the list.
    CComPtr<IDispatch> command;
    std::int32_t id;
};
struct AddedMenuItem {
    std::int32_t commandId;
    HINSTANCE module;
    std::int32_t bitmapId;
    std::string text;
    std::int32_t flags;
};

class CTestServices final : public CTestObject<IDesktopAddinServices> {
public:
    CTestServices() : CTestObject({IID_IDesktopAddinServices}) {}
    // Numbers commands from 900 in order of arrival, so the first gets 900 and the second 901.
    // When addCommandResult holds a failure, nothing is recorded and commandId stays unwritten.
    HRESULT AddCommand(std::int32_t cookie, const BSTR& name, IDispatch* command, std::int32_t* commandId) override
    {
        if (addCommandResult != S_OK)
            return addCommandResult;
        *commandId = 900 + static_cast<std::int32_t>(commands.size());
        commands.push_back({cookie, WideToAnsi(name), command, *commandId});
        return S_OK;
    }
    // Accepts whatever it is given without checking that commandId was handed out; the tests
    // compare the two.
    HRESULT AddCommandMenuItem(std::int32_t commandId, HINSTANCE module, std::int32_t bitmapId, const BSTR& menuText,
                               std::int32_t flags) override
    {
        menuItems.push_back({commandId, module, bitmapId, WideToAnsi(menuText), flags});
        return S_OK;
    }
    std::vector<AddedCommand> commands;
    std::vector<AddedMenuItem> menuItems;
    // Set to a failure code to make the host refuse commands.
    HRESULT addCommandResult = S_OK;
};

// Owns the three objects it hands out and leaves them public, so tests can fill selections and
// read registrations directly. The view code, viewFailure and offerServices change its behaviour
// between calls.
class CTestHost final : public CTestObject<IDesktopHostApplication> {
public:
    CTestHost() : CTestObject({IID_IDesktopHostApplication})
    {
        services.Attach(new CTestServices);
        dateBook.Attach(new CTestDateBook);
        toDo.Attach(new CTestToDoList);
    }
    HRESULT GetAddinServices(IDispatch** out) override { return Hand(services.Get(), out); }
    HRESULT GetDateBook(IDispatch** out) override { return Hand(dateBook.Get(), out); }
    HRESULT GetToDoList(IDispatch** out) override { return Hand(toDo.Get(), out); }
    HRESULT GetMainWindow(OLE_HANDLE* window) override
    {
        *window = kMainWindow;
        return S_OK;
    }
    // On a set failure the code is left unwritten and no error information is provided, so the
    // caller has only the result to go by.
    HRESULT GetCurrentView(std::uint32_t* code) override
    {
        if (viewFailure != S_OK)
            return viewFailure;
        *code = view;
        return S_OK;
    }

    // The host lets go of the commands it holds when it closes.
    void Close() { services->commands.clear(); }

    CComPtr<CTestServices> services;
    CComPtr<CTestDateBook> dateBook;
    CComPtr<CTestToDoList> toDo;
    std::uint32_t view = kViewDateBook;
    HRESULT viewFailure = S_OK;
    bool offerServices = true;

private:
    // Shared by the three getters: it adds the reference that the caller will release.
    HRESULT Hand(IDispatch* object, IDispatch** out)
    {
        // Comparing the pointers limits the refusal to the services; the date book and the To Do
        // list stay available.
        if (object == services.Get() && !offerServices)
            return E_NOINTERFACE;
        *out = object;
        object->AddRef();
        return S_OK;
    }
};

// ---- the add-in manager ----

class CTestManagerEntry;

class CTestAddinManager final : public CTestObject<IDesktopAddinManager> {
public:
    CTestAddinManager() : CTestObject({IID_IDesktopAddinManager}) {}
    // Both methods are defined further down because they create CTestManagerEntry, which has to be
    // a complete type by then.
    HRESULT AddAddin(const BSTR& clsid, const BSTR& name, IDispatch** entry) override;
    HRESULT FindAddin(const BSTR& clsid, IDispatch** entry) override;

    // A multimap, so that registering twice without removing the first entry would show up as a
    // count of 2.
    std::multimap<std::string, std::string> entries;  // CLSID -> name
    // Logs the calls in order, which lets a test check the sequence of find, remove and add and
    // not just the final state.
    std::vector<std::string> calls;
};

// An entry holds only the CLSID and a plain reference to its manager, so the manager has to
// outlive it.
class CTestManagerEntry final : public CTestObject<IDesktopAddinEntry> {
public:
    CTestManagerEntry(CTestAddinManager& manager, std::string clsid)
        : CTestObject({IID_IDesktopAddinEntry}), manager(manager), clsid(std::move(clsid))
    {
    }
    HRESULT Remove() override
    {
        manager.calls.push_back("remove " + clsid);
        // Erasing through the iterator takes out one entry; erasing by key would remove duplicates
        // as well and hide them from the count.
        const auto it = manager.entries.find(clsid);
        if (it != manager.entries.end())
            manager.entries.erase(it);
        return S_OK;
    }

private:
    CTestAddinManager& manager;
    std::string clsid;
};

// Adds without looking for an existing entry, so avoiding duplicates is up to the library being
// tested.
HRESULT CTestAddinManager::AddAddin(const BSTR& clsid, const BSTR& name, IDispatch** entry)
{
    calls.push_back("add " + WideToAnsi(clsid) + " " + WideToAnsi(name));
    entries.emplace(WideToAnsi(clsid), WideToAnsi(name));
    *entry = new CTestManagerEntry(*this, WideToAnsi(clsid));
    return S_OK;
}

// An unknown CLSID still returns S_OK, with a null entry. The caller has to test the pointer to
// learn whether it is registered.
HRESULT CTestAddinManager::FindAddin(const BSTR& clsid, IDispatch** entry)
{
    calls.push_back("find " + WideToAnsi(clsid));
    *entry = entries.count(WideToAnsi(clsid)) > 0 ? new CTestManagerEntry(*this, WideToAnsi(clsid)) : nullptr;
    return S_OK;
}

// ---- the program ----

struct Launch {
    std::string program;
    // The first element repeats the program path, as argv does; the options follow it.
    std::vector<std::string> arguments;
};
// The recorder is a plain function with no object to keep state in, so the list lives in a static
// shared by all tests of the process.
std::vector<Launch>& Launches()
{
    static std::vector<Launch> launches;
    return launches;
}
// Returns true so that the add-in takes the start as successful, although nothing runs.
bool RecordLaunch(const std::string& program, const std::vector<std::string>& arguments)
{
    Launches().push_back({program, arguments});
    return true;
}

// May be called again between commands, since the add-in reads the folder when the command runs
// and not at initialisation. A failed assertion here leaves only this helper, not the test that
// called it.
void SetProgramFolder(const std::string& folder)
{
    CTestRegistry registry;
    CTestRegistry::SetString("SOFTWARE\\Kelsim Software\\Kelsim Tarvik", "Path", folder);
    ASSERT_TRUE(registry.Save());
}

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Attach(new CTestHost);
        SetProgramFolder("/opt/tarvik");
        // The static list outlives each test, so starts recorded earlier have to be cleared.
        Launches().clear();
        SetProgramLauncher(RecordLaunch);
    }
    void TearDown() override
    {
        // A null launcher takes the recorder out again, so that it does not carry over into other
        // tests.
        SetProgramLauncher(nullptr);
        // The host's services hold commands that in turn call the host; dropping them here ends
        // that ring before the fixture goes.
        host->Close();
    }

    // The add-in of the statically linked library, initialised with the host; its command object.
    CComPtr<IDesktopCommand> InitialisedCommand()
    {
        CComPtr<IDesktopAddin> addin;
        // The ASSERT macros need a function returning void, so this helper uses EXPECT and returns
        // a null pointer on failure, which callers check.
        EXPECT_EQ(CBack2TarvikAddin::CreateInstance(nullptr, IID_IDesktopAddin, reinterpret_cast<void**>(&addin)),
                  S_OK);
        // Starting at -1 tells a value written by the add-in, 0 or 1, from one that was never set.
        std::int32_t success = -1;
        EXPECT_EQ(addin->OnInitialize(host, 5, 0, 0, &success), S_OK);
        EXPECT_EQ(success, 1);
        CComPtr<IDesktopCommand> command;
        // Calling back() on an empty vector is undefined, so a failed registration has to skip
        // this. The add-in pointer goes at the end of the helper, and the command has to work
        // without it.
        if (!host->services->commands.empty())
            host->services->commands.back().command.QueryInterface(IID_IDesktopCommand, command);
        return command;
    }

    CTestHome home;
    CComPtr<CTestHost> host;
    CTestMessageBoxes messages;
};

}  // namespace

TEST_F(AddinTest, InitialisationRegistersTheCommandWithItsMenuItemAndImage)
{
    CTestLibrary library(TestLibraryPath(kAddinLibrary));
    ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
    CComPtr<IDesktopAddin> addin;
    ASSERT_EQ(library.Create(CLSID_Back2TarvikAddin, IID_IDesktopAddin, addin), S_OK);

    std::int32_t success = -1;
    ASSERT_EQ(addin->OnInitialize(host, 77, 0x0400, 12, &success), S_OK);
    EXPECT_EQ(success, 1);
    ASSERT_EQ(host->services->commands.size(), 1u);
    const AddedCommand& command = host->services->commands[0];
    EXPECT_EQ(command.cookie, 77);
    EXPECT_EQ(command.name, "Back2TarvikCommand");
    CComPtr<IDesktopCommand> asCommand;
    EXPECT_EQ(command.command.QueryInterface(IID_IDesktopCommand, asCommand), S_OK);
    ASSERT_EQ(host->services->menuItems.size(), 1u);
    const AddedMenuItem& item = host->services->menuItems[0];
    EXPECT_EQ(item.commandId, command.id);
    // The item has to name the library's own module, because the host looks up bitmap 201 there.
    EXPECT_EQ(item.module, library.Instance());
    EXPECT_EQ(item.bitmapId, 201);
    EXPECT_EQ(item.text, "&Back-2-Tarvik\tJump to the linked item in the Tarvik outline\tBack-2-Tarvik");
    EXPECT_EQ(item.flags, 13);
    EXPECT_TRUE(messages.boxes.empty());

    // The host finds the menu image among the library's resources: a 16 x 16 bitmap of 8 bits per pixel.
    std::string bitmap;
    ASSERT_TRUE(ComFindResource(item.module, RT_BITMAP, 201, bitmap));
    // 40 bytes of header, 256 colours of 4 bytes each, and 16 x 16 pixels of one byte each make
    // 1320. A bitmap resource carries no file header.
    ASSERT_EQ(bitmap.size(), 40u + 1024u + 256u);
    // Combines just the two low bytes, lowest first, which is enough for the small values checked
    // here. The casts to unsigned char keep bytes from 0x80 upwards from turning negative.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bitmap[at]) |
                                          static_cast<unsigned char>(bitmap[at + 1]) << 8);
    };
    // In the bitmap header the width is at offset 4, the height at 8 and the bits per pixel, a
    // 16-bit field, at 14.
    EXPECT_EQ(u32(4), 16u);
    EXPECT_EQ(u32(8), 16u);
    EXPECT_EQ(u32(14), 8u);

    std::int32_t version = 0;
    EXPECT_EQ(addin->GetFrameworkVersion(&version), S_OK);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(addin->ShowProperties(0), S_OK);
    EXPECT_EQ(addin->ShowAboutBox(0), S_OK);
    EXPECT_EQ(addin->OnUninitialize(), S_OK);

    // The library stays while the host holds the command.
    addin.Release();
    // The test's own pointers go first, so that the reference in the host's list is the only one
    // left to keep the library loaded.
    asCommand.Release();
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    // Close empties the vector that the reference named command points into, so it must not be
    // used from here on.
    host->Close();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

TEST_F(AddinTest, AFailedInitialisationShowsTheSystemMessageAndReportsIt)
{
    host->offerServices = false;
    CComPtr<IDesktopAddin> addin;
    ASSERT_EQ(CBack2TarvikAddin::CreateInstance(nullptr, IID_IDesktopAddin, reinterpret_cast<void**>(&addin)), S_OK);
    std::int32_t success = -1;
    // The call itself succeeds even when initialisation fails; the failure is reported through
    // success being 0 and through the message box.
    EXPECT_EQ(addin->OnInitialize(host, 5, 0, 0, &success), S_OK);
    EXPECT_EQ(success, 0);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "No such interface supported");
    EXPECT_EQ(messages.boxes[0].caption, "Back-2-Tarvik");
    EXPECT_TRUE(host->services->commands.empty());

    // A host refusing the command: the same.
    host->offerServices = true;
    // The services are on offer again, so this time the failure comes from AddCommand, one step
    // later.
    host->services->addCommandResult = E_ACCESSDENIED;
    EXPECT_EQ(addin->OnInitialize(host, 6, 0, 0, &success), S_OK);
    EXPECT_EQ(success, 0);
    // The box of the first failure is still in the list, so the newest one is taken.
    EXPECT_EQ(messages.boxes.back().text, "General access denied error");
    // A menu item needs the id that AddCommand returns, so a refused command must not lead to one.
    EXPECT_TRUE(host->services->menuItems.empty());
}

TEST_F(AddinTest, TheCommandStartsTheProgramWithTheLinkTagOfTheSelectedRecord)
{
    // One round of the table: the view, the selection and what has to follow. Launch arguments and
    // message are both checked, so an empty value asserts that nothing happened on that side.
    struct Case {
        const char* name;
        std::uint32_t view;
        std::vector<std::pair<std::string, std::string>> records;  // event: one entry; To Do: the selection
        // Lists only what comes after the program path, which the check adds in front.
        std::vector<std::string> expectedArguments;                 // empty: nothing started
        std::string expectedMessage;                                // empty: none
    };
    // The number is read as far as it goes: "abc" gives 0, "  -12x" gives -12, and a value too
    // large stops at 2147483647. A square bracket marker wins over an earlier curly one, so "{TK5
    // and later [TK9]" gives 9. In the second To Do case the tag sits in the second record and
    // must not be found.
    const std::vector<Case> cases = {
        {"event, first text", kViewDateBook, {{"See [TK42]", "[TK7]"}}, {"/linktag:42"}, ""},
        {"event, second text", kViewDateBookAlt, {{"no tag", "back {TK13}"}}, {"/linktag:13"}, ""},
        {"event without tag", kViewDateBook, {{"plain", "text"}}, {},
         "A Tarvik link tag was not found in the selected event."},
        {"no event", kViewDateBook, {}, {}, "Please select an Event with a Tarvik link tag first."},
        {"To Do, second text", kViewToDo, {{"nothing", "{TK7}"}}, {"/linktag:7"}, ""},
        {"square bracket first", kViewToDoAlt, {{"{TK5 and later [TK9]", ""}}, {"/linktag:9"}, ""},
        {"letters give 0", kViewToDo, {{"[TKabc]", ""}}, {"/linktag:0"}, ""},
        {"blanks and sign", kViewToDo, {{"[TK  -12x", ""}}, {"/linktag:-12"}, ""},
        {"clamped", kViewToDo, {{"[TK99999999999999999999]", ""}}, {"/linktag:2147483647"}, ""},
        {"only the first To Do", kViewToDo, {{"none here", ""}, {"[TK3]", ""}}, {},
         "A Tarvik link tag was not found in the first selected To Do."},
        {"no To Do", kViewToDo, {}, {}, "Please select a To Do with a Tarvik link tag first."},
        {"other view", kViewMemo, {{"[TK1]", ""}}, {},
         "Back-2-Tarvik does not support links from the current PIM (omeM)."},
    };
    // One command serves all rounds, so it has to ask for view and selection anew each time, and
    // the loop has to reset whatever the previous round left.
    CComPtr<IDesktopCommand> command = InitialisedCommand();
    ASSERT_TRUE(command);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launches().clear();
        messages.boxes.clear();
        host->view = c.view;
        // Leaves the date book without an event, which is what the "no event" case relies on.
        host->dateBook->selected.Release();
        host->toDo->selection->records.clear();
        std::vector<CComPtr<CTestRecord>> records;
        if (c.view == kViewDateBook || c.view == kViewDateBookAlt) {
            if (!c.records.empty())
                host->dateBook->selected.Attach(new CTestEvent(c.records[0].first, c.records[0].second));
        } else {
            // The memo view lands here as well, so its [TK1] is in the To Do selection and would
            // be found if the command ignored the view.
            for (const auto& [first, second] : c.records) {
                CComPtr<CTestRecord> r;
                r.Attach(new CTestRecord(first, second));
                host->toDo->selection->records.push_back(r);
            }
        }

        // Finding no tag or no selection is no failure of the call: the user gets a message and
        // the host gets S_OK.
        EXPECT_EQ(command->OnCommand(), S_OK);

        if (c.expectedArguments.empty()) {
            EXPECT_TRUE(Launches().empty());
        } else {
            ASSERT_EQ(Launches().size(), 1u);
            EXPECT_EQ(Launches()[0].program, "/opt/tarvik/tarvik");
            std::vector<std::string> expected{"/opt/tarvik/tarvik"};
            expected.insert(expected.end(), c.expectedArguments.begin(), c.expectedArguments.end());
            EXPECT_EQ(Launches()[0].arguments, expected);
        }
        if (c.expectedMessage.empty()) {
            EXPECT_TRUE(messages.boxes.empty());
        } else {
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].text, c.expectedMessage);
            EXPECT_EQ(messages.boxes[0].caption, "Back-2-Tarvik");
            EXPECT_EQ(messages.boxes[0].owner, kMainWindow);
        }
    }

    // A tag in the event's first text: its second text is not read.
    host->view = kViewDateBook;
    host->dateBook->selected.Attach(new CTestEvent("See [TK42]", "[TK1]"));
    command->OnCommand();
    EXPECT_EQ(host->dateBook->selected->descriptionReads, 1);
    // The note holds a tag of its own, [TK1], so a search that went on after the first hit would
    // have something to find.
    EXPECT_EQ(host->dateBook->selected->noteReads, 0);
}

TEST_F(AddinTest, NothingStartsWithoutAUsableProgramPath)
{
    CComPtr<IDesktopCommand> command = InitialisedCommand();
    ASSERT_TRUE(command);
    host->view = kViewDateBook;
    host->dateBook->selected.Attach(new CTestEvent("[TK1]", ""));

    SetProgramFolder(std::string(293, 'x'));  // with "/tarvik" and its NUL one byte too long for 300 bytes
    command->OnCommand();
    EXPECT_TRUE(Launches().empty());
    SetProgramFolder(std::string(400, 'x'));  // longer than the buffer the value is read into
    command->OnCommand();
    EXPECT_TRUE(Launches().empty());
    // 292 characters, the 7 of "/tarvik" and the NUL make exactly 300, the longest path that still
    // starts.
    SetProgramFolder(std::string(292, 'x'));
    command->OnCommand();
    EXPECT_EQ(Launches().size(), 1u);

    {
        // The block ends the registry object once the change is saved, before the command looks
        // for the path.
        CTestRegistry registry;
        RegDeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\Kelsim Software\\Kelsim Tarvik");
        ASSERT_TRUE(registry.Save());
    }
    Launches().clear();
    command->OnCommand();
    EXPECT_TRUE(Launches().empty());
    // The list was not cleared along the way, so this covers the two overlong paths and the
    // removed key: each of them ends without a message.
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(AddinTest, AFailingHostCallShowsItsDescriptionAndStartsNothing)
{
    CComPtr<IDesktopCommand> command = InitialisedCommand();
    ASSERT_TRUE(command);
    // The fixture's host fails with the bare code, in contrast to the host below.
    host->viewFailure = E_FAIL;
    // The host leaves its own error information with the failure.
    class CFailingHost final : public CTestObject<IDesktopHostApplication> {
    public:
        CFailingHost() : CTestObject({IID_IDesktopHostApplication}) {}
        HRESULT GetAddinServices(IDispatch**) override { return E_NOTIMPL; }
        HRESULT GetDateBook(IDispatch**) override { return E_NOTIMPL; }
        HRESULT GetToDoList(IDispatch**) override { return E_NOTIMPL; }
        // Works although the view fails, since the message box still needs an owner window.
        HRESULT GetMainWindow(OLE_HANDLE* window) override
        {
            *window = kMainWindow;
            return S_OK;
        }
        HRESULT GetCurrentView(std::uint32_t*) override
        {
            // Stores the description as error information and passes the code on as the result, so
            // the command can show the host's own words.
            return ComReportError("Palm Desktop", "The view is not available.", IID_IDesktopHostApplication, E_FAIL);
        }
    };
    CComPtr<CFailingHost> failing;
    failing.Attach(new CFailingHost);
    CBack2TarvikCommand* raw = nullptr;
    // The command is created directly, without an add-in, because this host offers no services to
    // register it with.
    ASSERT_EQ(CBack2TarvikCommand::Create(failing, &raw), S_OK);
    CComPtr<IDesktopCommand> failingCommand;
    // Create hands over a reference with the raw pointer; Attach takes it without counting again.
    failingCommand.Attach(raw);
    EXPECT_EQ(failingCommand->OnCommand(), S_OK);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "The view is not available.");
    EXPECT_EQ(messages.boxes[0].owner, kMainWindow);

    // Without error information the system's text for the code is shown.
    messages.boxes.clear();
    // This runs second on purpose: a description left over from the first failure would show up
    // here in place of the system's text.
    EXPECT_EQ(command->OnCommand(), S_OK);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Unspecified error");
    EXPECT_TRUE(Launches().empty());
}

TEST_F(AddinTest, TheLoadedLibraryStartsTheProgramWithAnArgumentList)
{
    // A stand-in program that writes its arguments, one a line.
    const std::string folder = home.File("bin");
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string output = home.File("arguments.txt");
    const std::string program = folder + "/tarvik";
    // The script writes to a .part file and renames it when complete, so the wait below cannot
    // pick up half the output.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + output + ".part\"\n" +
                               "mv \"" + output + ".part\" \"" + output + "\"\n";
    ASSERT_TRUE(WriteFileAtomically(program, script));
    // The file has to be executable for its owner, or it could not be started as a program.
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    SetProgramFolder(folder);
    // With the recorder taken out, a start is a real one.
    SetProgramLauncher(nullptr);

    CTestLibrary library(TestLibraryPath(kAddinLibrary));
    ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();
    CComPtr<IDesktopAddin> addin;
    ASSERT_EQ(library.Create(CLSID_Back2TarvikAddin, IID_IDesktopAddin, addin), S_OK);
    std::int32_t success = 0;
    ASSERT_EQ(addin->OnInitialize(host, 1, 0, 0, &success), S_OK);
    ASSERT_EQ(host->services->commands.size(), 1u);
    CComPtr<IDesktopCommand> command;
    ASSERT_EQ(host->services->commands[0].command.QueryInterface(IID_IDesktopCommand, command), S_OK);

    // A text that would mean something to a shell is only ever a number here.
    host->view = kViewToDo;
    CComPtr<CTestRecord> record;
    record.Attach(new CTestRecord("[TK42; touch injected]", ""));
    host->toDo->selection->records.push_back(record);
    ASSERT_EQ(command->OnCommand(), S_OK);

    std::string written;
    // The command does not wait for the program it starts, so the file is polled every 10 ms, up
    // to 500 times or about 5 seconds.
    for (int i = 0; i < 500 && !ReadFileBytes(output, written); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The lines are the program path and a single argument: the number ends at the semicolon, and
    // the rest of the text goes nowhere.
    EXPECT_EQ(written, program + "\n/linktag:42\n");
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(AddinTest, DispatchReachesTheMethodsByTheirIds)
{
    CComPtr<IDesktopAddin> addin;
    ASSERT_EQ(CBack2TarvikAddin::CreateInstance(nullptr, IID_IDesktopAddin, reinterpret_cast<void**>(&addin)), S_OK);
    std::int32_t version = 0;
    VARIANT versionArg = VARIANT::ByRef(&version);
    DISPPARAMS one{&versionArg, nullptr, 1, 0};
    // Id 3 is GetFrameworkVersion, which writes through its argument, so the variant has to carry
    // the address of version.
    EXPECT_EQ(addin->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(version, 2);

    std::int32_t success = -1;
    // Automation expects arguments in reverse order: success, the last parameter, comes first and
    // the host, the first parameter, last. The 31 next to the host is the cookie.
    VARIANT args[5] = {VARIANT::ByRef(&success), VARIANT(0), VARIANT(0), VARIANT(31),
                       VARIANT(static_cast<IDispatch*>(host.Get()))};
    DISPPARAMS five{args, nullptr, 5, 0};
    EXPECT_EQ(addin->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &five, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(host->services->commands.at(0).cookie, 31);

    // An [in, out] argument passed by value is refused before the call.
    VARIANT byValue(7);
    DISPPARAMS wrong{&byValue, nullptr, 1, 0};
    // Starts at 99 so that the expected 0, the position of the bad argument in the array, must
    // have been written by the call.
    unsigned argError = 99;
    EXPECT_EQ(addin->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &wrong, nullptr, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);

    const BSTR names[] = {u"ShowProperties"};
    DISPID id = 0;
    EXPECT_EQ(addin->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 5);
    const BSTR unknown[] = {u"ShowHelp"};
    EXPECT_EQ(addin->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);

    CComPtr<IDesktopCommand> command;
    host->services->commands.at(0).command.QueryInterface(IID_IDesktopCommand, command);
    // A view without link support makes OnCommand show exactly one message, which proves that id 1
    // reached it without any record being set up.
    host->view = kViewMemo;
    DISPPARAMS none{};
    EXPECT_EQ(command->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(messages.boxes.size(), 1u);
}

TEST_F(AddinTest, RegistrationWritesTheClassAndOneAddinManagerEntry)
{
    CComPtr<CTestAddinManager> manager;
    manager.Attach(new CTestAddinManager);
    CTestClassRegistration hostClass(CLSID_DesktopAddinManager, manager.Get());
    CTestLibrary library(TestLibraryPath(kAddinLibrary));
    ASSERT_TRUE(library.IsLoaded()) << library.GetLoadError();

    ASSERT_EQ(library.RegisterServer(), S_OK);
    // Registering again has to replace the entry. The first run finds nothing and adds; the second
    // finds the entry, removes it and adds it again, which gives the five calls compared below.
    ASSERT_EQ(library.RegisterServer(), S_OK);
    EXPECT_EQ(manager->entries.count(kAddinClsid), 1u);
    EXPECT_EQ(manager->entries.find(kAddinClsid)->second, "Back2Tarvik Addin");
    const std::string add = "add " + kAddinClsid + " Back2Tarvik Addin";
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"find " + kAddinClsid, add, "find " + kAddinClsid,
                                                        "remove " + kAddinClsid, add}));
    {
        // Lives only in this block, so the registry is opened afresh after unregistering to see
        // the result.
        CTestRegistry registry;
        const std::string classKey = CTestRegistry::Classes("CLSID\\" + kAddinClsid);
        EXPECT_EQ(CTestRegistry::Value(classKey), "Back2Tarvik Addin Class");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\ProgID"), "Back2Tarvik.Back2TarvikAddin.1");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\VersionIndependentProgID"), "Back2Tarvik.Back2TarvikAddin");
        EXPECT_TRUE(CTestRegistry::KeyExists(classKey + "\\Programmable"));
        // COM loads the library from this path, so it has to be the very file that registered
        // itself.
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32"), library.GetPath());
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(CTestRegistry::Value(classKey + "\\TypeLib"), "{CDF9EE3C-BA17-4BA6-842E-A092D68D9773}");
        EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Back2Tarvik.Back2TarvikAddin.1")),
                  "Back2Tarvik Addin Class");
        EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Back2Tarvik.Back2TarvikAddin\\CurVer")),
                  "Back2Tarvik.Back2TarvikAddin.1");
        EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes("Back2Tarvik.Back2TarvikAddin\\CLSID")), kAddinClsid);
        EXPECT_EQ(CTestRegistry::Value(
                      CTestRegistry::Classes("TypeLib\\{CDF9EE3C-BA17-4BA6-842E-A092D68D9773}\\1.0")),
                  "Back2Tarvik Palm Desktop Addin 1.0 Type Library");
        // Both interfaces have to point to the add-in's type library.
        for (const char* iface : {"Interface\\{5B5B8648-42E9-11D4-80F2-00C04FA03755}",
                                  "Interface\\{5BC6D01A-42E9-11D4-80F2-00C04FA03755}"})
            EXPECT_EQ(CTestRegistry::Value(CTestRegistry::Classes(std::string(iface) + "\\TypeLib")),
                      "{CDF9EE3C-BA17-4BA6-842E-A092D68D9773}");
        // Only the add-in is creatable; the command is made by the add-in itself.
        void* none = nullptr;
        EXPECT_EQ(library.GetClassObject(CLSID_Back2TarvikCommand, IID_IClassFactory, &none),
                  CLASS_E_CLASSNOTAVAILABLE);
    }

    ASSERT_EQ(library.UnregisterServer(), S_OK);
    // Unregistering has to take back the manager's entry as well as the registry keys checked
    // below.
    EXPECT_EQ(manager->entries.count(kAddinClsid), 0u);
    CTestRegistry registry;
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("CLSID\\" + kAddinClsid)));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("Back2Tarvik.Back2TarvikAddin")));
    EXPECT_FALSE(CTestRegistry::KeyExists(CTestRegistry::Classes("TypeLib\\{CDF9EE3C-BA17-4BA6-842E-A092D68D9773}")));
}

TEST(AddinLinkTagTest, MarkersAreFoundOnCharacterBoundariesOnly)
{
    // -1 is the answer when the text holds no marker.
    EXPECT_EQ(FindLinkTag("no marker"), -1);
    EXPECT_EQ(FindLinkTag("[tk5] lower case"), -1);
    // A marker at the very end of the text still counts; with no digits after it the number is 0.
    EXPECT_EQ(FindLinkTag("x[TK"), 0);
    // One below the smallest int, so the value is held at INT_MIN and does not wrap round to a
    // positive number.
    EXPECT_EQ(FindLinkTag("[TK-2147483649"), INT_MIN);
    // In a double-byte code page the bytes "\x81[" are one character: no marker starts inside it.
    CCodePageScope shiftJis(932);
    // The bracket belongs to the double-byte character, which leaves "TK5" without a marker; the
    // search goes on and finds {TK6.
    EXPECT_EQ(FindLinkTag("\x81[TK5 {TK6"), 6);
    // The same text without the second marker: a search byte by byte would return 5 here.
    EXPECT_EQ(FindLinkTag("\x81[TK5"), -1);
}
