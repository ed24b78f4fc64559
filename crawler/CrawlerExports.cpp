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
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, CrawlerRegisterServer);
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, CrawlerUnregisterServer);
}
