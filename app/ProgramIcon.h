#pragma once
// The program's own icon (the main window class's icon, shown by every window, the About box and the
// update check): the pictures under resources/icons/ in the sizes desktops ask for, built into the
// program under ":/icons".

#include <QIcon>

#include <string>
#include <vector>

QIcon ProgramIcon();

// One size of the icon as its PNG file holds it.
struct CProgramIconImage {
    int size = 0;
    std::string png;
};
// Every size the icon is drawn in, smallest first; the desktop's icon theme gets these files.
std::vector<CProgramIconImage> ProgramIconImages();
