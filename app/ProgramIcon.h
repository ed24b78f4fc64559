#pragma once
// The program's own icon (the main window class's icon, shown by every window, the About box and the
// update check): the pictures under resources/icons/ in the sizes desktops ask for, built into the
// program under ":/icons".

#include <QIcon>

QIcon ProgramIcon();
