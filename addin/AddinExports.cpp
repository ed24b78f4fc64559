// The exports of the Palm Desktop add-in. Each registration entry point works on the user's registry file.

#include "Back2TarvikAddin.h"
#include "ComRegistration.h"
#include "RegistryXml.h"

extern "C" TARVIK_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return AddinGetClassObject(clsid, iid, object);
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
    const HRESULT hr = AddinRegisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    const HRESULT hr = AddinUnregisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}
