#pragma once
// The setup library SetupTarvik: an installer calls its one export, ConfigureTarvik, once after
// installing or updating the program. It shows nothing. It registers the Palm Desktop users in the
// program's user list and, for every user whose configuration file is missing, cannot be read, or
// still has outline shortcuts of the older release beside it, builds the configuration from the older
// files and saves it in the current form. A configuration file that is there is kept as a backup
// ("<file>.bak", or ".bak2" ... when that name is taken) before it is replaced; when no backup can be
// made the user is left alone.

#include <string>

class CTarvikUser;
class CCategoryList;
class IPalmUserSource;

// The library's string table: 1-3 the default categories, 4-6 the texts for missing Palm Desktop parts.
namespace SetupString {
constexpr unsigned firstCategory = 1;  // "Unfiled", "Personal", "Business"
constexpr unsigned libraryMissing = 4;
constexpr unsigned functionMissing = 5;
constexpr unsigned ordinalMissing = 6;
}  // namespace SetupString
std::string LoadSetupString(unsigned id);

class CSetupTarvikApp {
public:
    bool InitInstance() { return true; }

    // Works on the current registry store; the export loads and saves the user's registry file around
    // it. The program's key is "Software\Kelsim Software\Kelsim Tarvik" during the call. Returns 0.
    int ConfigureAllUsers(IPalmUserSource& source);
    // One user, as ConfigureAllUsers does it.
    void ConfigureUser(const CTarvikUser& user);

    // Slots 0-2 := "Unfiled", "Personal", "Business", each marked modified; the list is cleared first.
    static void LoadDefaultCategories(CCategoryList& categories);
    // Copies file to the first free backup name; false when none could be written.
    static bool KeepBackup(const std::string& file);
};
