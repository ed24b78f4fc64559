#pragma once
// Back2Tarvik, the Palm Desktop add-in: it adds the command "Back-2-Tarvik" to Palm Desktop. Run on a
// selected Date Book event or To Do record, the command finds the link tag the program wrote into the
// record ("[TK<n>" or "{TK<n>") and starts the program with "/linktag:<n>", which opens the outline
// item of that tag. The add-in shows nothing but message boxes (through the host process's message box).
//
// Both objects are apartment-threaded: every call arrives on the host's thread; they take no locks.

#include "Com.h"
#include "DesktopAddinFramework.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr GUID LIBID_Back2TarvikAddinLib{
    0xCDF9EE3C, 0xBA17, 0x4BA6, {0x84, 0x2E, 0xA0, 0x92, 0xD6, 0x8D, 0x97, 0x73}};
inline constexpr CLSID CLSID_Back2TarvikAddin{
    0xE40C143D, 0x8195, 0x4B94, {0xA8, 0x96, 0x10, 0x4E, 0xD1, 0xDE, 0x81, 0x5B}};
inline constexpr CLSID CLSID_Back2TarvikCommand{
    0xD8415A52, 0xFD22, 0x4D05, {0xAD, 0xBB, 0x79, 0xC2, 0x97, 0x78, 0xCC, 0xB3}};

constexpr const char* kAddinProgId = "Back2Tarvik.Back2TarvikAddin.1";
constexpr const char* kAddinVersionIndependentProgId = "Back2Tarvik.Back2TarvikAddin";
constexpr unsigned kAddinBitmapId = 201;
constexpr std::int32_t kAddinFrameworkVersion = 2;
constexpr std::int32_t kAddinMenuFlags = 13;
constexpr const char* kAddinCommandName = "Back2TarvikCommand";
constexpr const char* kAddinMenuText = "&Back-2-Tarvik\tJump to the linked item in the Tarvik outline\tBack-2-Tarvik";

// The add-in's string table: 100 the caption of every message box, 101-105 its messages.
namespace AddinString {
constexpr unsigned caption = 100;
constexpr unsigned selectToDo = 101;
constexpr unsigned noTagInToDo = 102;
constexpr unsigned selectEvent = 103;
constexpr unsigned noTagInEvent = 104;
constexpr unsigned unsupportedView = 105;
}  // namespace AddinString
std::string LoadAddinString(unsigned id);

class CBack2TarvikAddin final : public IDesktopAddin, public CComObjectRoot {
public:
    explicit CBack2TarvikAddin(IUnknown* outer);
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override { return ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return ExternalAddRef(); }
    ULONG Release() override { return ExternalRelease(); }

    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetTypeInfo(unsigned index, LCID lcid, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID iid, const BSTR* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, unsigned* argError) override;

    HRESULT OnInitialize(IDispatch* pUnk, std::int32_t dwCookie, std::int32_t dwDesktopVersion, std::int32_t lParam,
                         std::int32_t* pbSuccess) override;
    HRESULT OnUninitialize() override;
    HRESULT GetFrameworkVersion(std::int32_t* plVersion) override;
    HRESULT ShowAboutBox(std::int32_t hWndParent) override;
    HRESULT ShowProperties(std::int32_t hWndParent) override;

    std::int32_t GetCookie() const { return cookie; }

protected:
    void* GetInterface(REFIID iid) override;

private:
    void AddHostCommand(IDesktopAddinServices* services, IDispatch* command);

    std::int32_t cookie = 0;
    CComPtr<IDispatch> host;
};

class CBack2TarvikCommand final : public IDesktopCommand, public CComObjectRoot {
public:
    explicit CBack2TarvikCommand(IUnknown* outer);
    // A new command object holding the host, with one reference for the caller.
    static HRESULT Create(IDispatch* host, CBack2TarvikCommand** command);

    HRESULT QueryInterface(REFIID iid, void** object) override { return ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return ExternalAddRef(); }
    ULONG Release() override { return ExternalRelease(); }

    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetTypeInfo(unsigned index, LCID lcid, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID iid, const BSTR* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, unsigned* argError) override;

    HRESULT OnCommand() override;

protected:
    void* GetInterface(REFIID iid) override;

private:
    void RunCommand(OLE_HANDLE& parent);
    std::int32_t SearchEvent(IDesktopDateBookEvent* event);
    std::int32_t SearchToDo(IDesktopToDoRecord* record);

    CComPtr<IDispatch> host;
};

// The link tag in a record's text (converted to the ANSI code page): the number after the first "[TK",
// or when there is none after the first "{TK", read like the C library's atol (leading blanks, an
// optional sign, the digits up to the first other character, 0 without digits) and clamped to the range
// of a 32-bit int. -1 when neither marker is there. Markers are matched on character boundaries only.
std::int32_t FindLinkTag(std::string_view text);

// Starts the program with "/linktag:<tag>": the program is "tarvik" in the folder the value "Path" of
// HKEY_CURRENT_USER\SOFTWARE\Kelsim Software\Kelsim Tarvik names, in the user's registry file. Nothing
// happens when the value is missing or the program path does not fit in 300 bytes. The program is
// started with an argument list, never through a shell.
void StartTarvikWithLinkTag(std::int32_t tag);

// How the program is started (tests put a recorder here); the default spawns it without waiting.
using ProgramLauncher = bool (*)(const std::string& program, const std::vector<std::string>& arguments);
void SetProgramLauncher(ProgramLauncher launcher);
bool SpawnProgram(const std::string& program, const std::vector<std::string>& arguments);

// The add-in's bitmap 201 (16 x 16, 8 bits per pixel) in the resource form: the bitmap header, the
// 256-entry colour table and the rows, bottom-up.
std::string Back2TarvikBitmap();

// The library's entry points over the current registry store (the exports load and save the user's
// registry file around them).
HRESULT AddinGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT AddinRegisterServer();
HRESULT AddinUnregisterServer();
HRESULT RegisterWithAddinManager();
HRESULT UnregisterFromAddinManager();
