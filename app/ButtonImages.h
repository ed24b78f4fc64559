#pragma once
// The toolbar buttons' images: one picture per command, read from the image files under resources/toolbar/
// in two sizes (16 and 24 pixels) and two inks (normal, and hot under the mouse); the disabled state is a
// faint grey copy of the normal picture.

#include <QIcon>

// The name of a command's picture ("letter", a plain square, for a command without one).
const char* ButtonPictureName(unsigned commandId);
QIcon MakeButtonIcon(unsigned commandId, int size);
