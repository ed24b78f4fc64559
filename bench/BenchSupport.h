#pragma once
// What the benchmarks of the windows share: one application object per program, offscreen unless a
// platform was chosen, and one fixed outline font.

#include "AppFonts.h"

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

// Makes DejaVu Sans at 13 pixels the outline font and returns it, so that the measured layout does not
// depend on the machine's default font.
inline CLogFont UseBenchOutlineFont()
{
    CLogFont font = CLogFont::DefaultOutlineFont();
    font.SetFaceName("DejaVu Sans");
    font.height = -13;
    GetAppFonts().SetOutlineFont(font);
    return font;
}
