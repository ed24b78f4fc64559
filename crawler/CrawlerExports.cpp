// The exports of the indexing plug-in. Each registration entry point works on the user's registry file.

#include "ComRegistration.h"
#include "OutlineCrawler.h"
#include "RegistryXml.h"

extern "C" TARVIK_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return CrawlerGetClassObject(clsid, iid, object);
}

extern "C" TARVIK_EXPORT HRESULT DllCanUnloadNow()
{
    return ComModule().CanUnloadNow();
}

extern "C" TARVIK_EXPORT HRESULT DllRegisterServer()
{
    CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    const HRESULT hr = CrawlerRegisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    const HRESULT hr = CrawlerUnregisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}
