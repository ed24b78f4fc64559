#pragma once
// The program's long-lived objects that belong to no window: they exist before the application object
// starts and go away after it has ended. The application settings and fonts are the document layer's
// (AppSettings.h, AppFonts.h); the folders behind the path macros are the model's (PathMacros.h).

#include <string>
#include <vector>

class COutlineDefaults;
class CSpellChecker;

// The new-outline defaults, filled by COutlineDefaults::LoadDefaults at start-up.
COutlineDefaults& GetOutlineDefaults();

// The export templates offered in the Export and Template Print menus.
std::vector<std::string>& GetTemplateList();

// The user's decimal separator, read once: the first character of the locale's radix text, ',' when the
// locale names none.
char GetDecimalSeparator();
// The rule above for one value (null or empty: ',').
char DecimalSeparatorFrom(const char* value);

// The program's spell checker (no checker until COutlinerApp's start-up initializes it).
CSpellChecker& GetAppSpellChecker();
