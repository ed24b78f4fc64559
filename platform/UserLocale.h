#pragma once
// The user's date and time conventions (LC_TIME from the environment), for the displays and the readers
// that follow them; numbers never do. Each is made once and lives as long as the process.

#include <locale.h>

// The user's LC_TIME locale; null when that locale is not installed.
locale_t GetUserTimeLocale();
// The same, or the "C" locale's conventions when the user's locale is not installed.
locale_t GetUserTimeLocaleOrC();
