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
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, ProgBoxRegisterServer);
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, ProgBoxUnregisterServer);
}
