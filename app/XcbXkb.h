#pragma once
// The xcb XKB protocol header, readable from C++: it names a structure member "explicit", which is a C++
// keyword, so the word is renamed while the header is read.

#include <xcb/xcb.h>

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
