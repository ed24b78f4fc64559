#pragma once
// The outline crawler: the one class of the indexing plug-in. The desktop-search host calls HandleFile
// for every outline file it wants indexed, and the crawler sends the host one event per item, whose uri
// ("<path>?uid=<item id>") leads back to the item. Outline files are only read, never written.
//
// The class is free-threaded: the host may call HandleFile on several threads at once. Each call works
// on its own outline and events; reading the file into the outline is serialised, because the outline
// model keeps some process-wide state while it loads.

#include "Com.h"

#include <span>
#include <string>

inline constexpr CLSID CLSID_OutlineCrawler{
    0x2E74F5BB, 0xB195, 0x4FCE, {0xBB, 0x22, 0x50, 0xF8, 0x70, 0xD3, 0x2F, 0xD4}};
inline constexpr IID IID_IOutlineCrawler{
    0x097630AF, 0xCBF1, 0x4CAA, {0xB8, 0x99, 0x21, 0xEF, 0xFB, 0xCB, 0x76, 0x29}};
inline constexpr GUID LIBID_TARVIKCRAWLERLib{
    0xB49CAA9A, 0xED51, 0x4043, {0x9D, 0x9E, 0xE4, 0xB7, 0x5C, 0x12, 0x56, 0x88}};

constexpr const char* kCrawlerProgId = "TarvikCrawler.OutlineCrawler.1";
constexpr const char* kCrawlerVersionIndependentProgId = "TarvikCrawler.OutlineCrawler";
constexpr DISPID DISPID_HandleFile = 1;

// The crawler's dual interface.
class IOutlineCrawler : public IDispatch {
public:
    virtual HRESULT HandleFile(const BSTR& fileName, IDispatch* eventFactory) = 0;

protected:
    ~IOutlineCrawler() = default;
};

class COutlineCrawler final : public IOutlineCrawler, public ISupportErrorInfo, public CComObjectRoot {
public:
    explicit COutlineCrawler(IUnknown* outer);
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override { return ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return ExternalAddRef(); }
    ULONG Release() override { return ExternalRelease(); }

    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetTypeInfo(unsigned index, LCID lcid, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID iid, const BSTR* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, unsigned* argError) override;

    HRESULT HandleFile(const BSTR& fileName, IDispatch* eventFactory) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

protected:
    void* GetInterface(REFIID iid) override;

private:
    HRESULT Crawl(const std::string& path, IDispatch* eventFactory);
};

// The library's entry points over the current registry store (the exports load and save the user's
// registry file around them).
HRESULT CrawlerGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CrawlerRegisterServer();
HRESULT CrawlerUnregisterServer();

// Registration with the desktop-search host: the component with its title, description and icon, and
// the extension "otl". Each gives the host's result.
HRESULT RegisterWithDesktopSearch();
HRESULT UnregisterFromDesktopSearch();
