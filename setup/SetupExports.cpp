// The export of the setup library. It works on the user's registry file: the Palm Desktop users it
// registers there are the ones the program finds at its next start.

#include "Com.h"
#include "ComRegistration.h"
#include "RegistryXml.h"
#include "PalmUserSource.h"
#include "SetupTarvikApp.h"

namespace {
CSetupTarvikApp theApp;
}

extern "C" TARVIK_EXPORT int ConfigureTarvik()
{
    try {
        if (!theApp.InitInstance())
            return 1;
        CComRegistryFile registry(LoadRegistryStore, SaveRegistryStore);
        CPalmDesktopFolderSource source;
        theApp.ConfigureAllUsers(source);
        registry.Save();
    } catch (...) {
        // The installer goes on whatever happened here; the configurations are prepared again at the
        // program's start.
    }
    return 1;
}
