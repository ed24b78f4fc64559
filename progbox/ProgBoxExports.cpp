// The exports of the progress box server. Each registration entry point works on the user's registry file.

#include "ComRegistration.h"
#include "KelsimProgressBox.h"
#include "RegistryXml.h"

extern "C" TARVIK_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return ProgBoxGetClassObject(clsid, iid, object);
}

extern "C" TARVIK_EXPORT HRESULT DllCanUnloadNow()
{
    return ProgBoxCanUnloadNow();
}

extern "C" TARVIK_EXPORT HRESULT DllRegisterServer()
{
    CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    const HRESULT hr = ProgBoxRegisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
    if (!registry.IsLoaded())
        return REGDB_E_READREGDB;
    const HRESULT hr = ProgBoxUnregisterServer();
    if (!registry.Save())
        return FAILED(hr) ? hr : REGDB_E_WRITEREGDB;
    return hr;
}
