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
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, AddinRegisterServer);
}

extern "C" TARVIK_EXPORT HRESULT DllUnregisterServer()
{
    return RunOnRegistryFile(LoadRegistryStore, SaveRegistryStore, AddinUnregisterServer);
}
