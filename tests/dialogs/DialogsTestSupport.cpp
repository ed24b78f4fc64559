// Shared by every test of the dialogs: the font configuration library keeps a cache for the life of the
// process that the leak checker cannot see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

#include "DialogsTestSupport.h"

#include <QApplication>

#include <cstdlib>

QApplication& DialogsTestApp()
{
    static int argc = 1;
    static char name[] = "tests_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}
