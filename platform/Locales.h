#pragma once
// The locale objects the program works with, each made once and kept as long as the process lives.

#include <locale.h>

// The "C" locale (all categories): numbers read and written the same whatever the user's settings.
locale_t GetCLocale();
// The built-in C.UTF-8 locale (LC_CTYPE), so that classifying and case-folding characters gives the same
// on every machine; null when the C library has none.
locale_t GetUtf8Locale();

// The user's date and time conventions (LC_TIME from the environment), for the displays and the readers
// that follow them; numbers never do.
// The user's LC_TIME locale; null when that locale is not installed.
locale_t GetUserTimeLocale();
// The same, or the "C" locale's conventions when the user's locale is not installed.
locale_t GetUserTimeLocaleOrC();
