#pragma once
// What the benchmarks of the windows share: one application object per program, offscreen unless a
// platform was chosen.

#include <QApplication>

#include <cstdlib>

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "tarvik_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}
