#pragma once
// The toolbar buttons' images, drawn by the program itself: one simple glyph per command, in three
// states (normal, hot, disabled) and two sizes (16 and 24 pixels).

#include <QIcon>

QIcon MakeButtonIcon(unsigned commandId, int size);
