#include "DialogsTestSupport.h"

#include <QApplication>

#include <cstdlib>

QApplication& App()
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

// Fontconfig keeps its caches for the life of the process, which the leak checker cannot see as
// reachable; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
