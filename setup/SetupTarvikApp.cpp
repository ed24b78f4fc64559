/*
 * Prepares a configuration file for each user in the program's list. ConfigureAllUsers sets the
 * folders, switches to the program's registry key, registers the discovered users and then loads
 * the list it walks. ConfigureUser decides for one user whether a rebuild is needed, and has
 * KeepBackup copy an existing file before anything is written over it.
 */
#include "SetupTarvikApp.h"

#include "CategoryList.h"
#include "Com.h"
#include "File.h"
#include "PathMacros.h"
#include "Profile.h"
#include "PalmUserSource.h"
#include "TarvikUserConfig.h"
#include "TarvikUsers.h"


namespace {

constexpr int kMaxBackups = 100;

// Makes the program's key "Software\Kelsim Software\Kelsim Tarvik" for the life of the scope.
class CProgramKeyScope {
public:
    // Splits the current path at its first two backslashes to remember what to restore:
    // "Software\A\B" gives company "A" and profile "B". With fewer than two backslashes both stay
    // empty, and the destructor then leaves the program's key set.
    CProgramKeyScope()
    {
        const std::string path = GetAppRegistryKeyPath();  // "Software\<company>\<profile name>"
        const std::size_t first = path.find('\\');
        const std::size_t second = first == std::string::npos ? std::string::npos : path.find('\\', first + 1);
        if (second != std::string::npos) {
            company = path.substr(first + 1, second - first - 1);
            profile = path.substr(second + 1);
        }
        SetProfileKey("Kelsim Software", "Kelsim Tarvik");
    }
    ~CProgramKeyScope()
    {
        if (!company.empty())
            SetProfileKey(company, profile);
    }
    // A copy would restore the key a second time, and too early.
    CProgramKeyScope(const CProgramKeyScope&) = delete;
    CProgramKeyScope& operator=(const CProgramKeyScope&) = delete;

private:
    std::string company;
    std::string profile;
};

}  // namespace

std::string LoadSetupString(unsigned id)
{
    switch (id) {
    case SetupString::firstCategory:
        return "Unfiled";
    case SetupString::firstCategory + 1:
        return "Personal";
    case SetupString::firstCategory + 2:
        return "Business";
    case SetupString::libraryMissing:
        return "Dll %s was not found. Please try reinstalling the product.";
    case SetupString::functionMissing:
        return "Function %s was not found in %s.";
    case SetupString::ordinalMissing:
        return "Function ordinal %d was not found in %s";
    default:
        return {};
    }
}

int CSetupTarvikApp::ConfigureAllUsers(IPalmUserSource& source)
{
    SetAppDataFolder(GetShellAppDataPath());
    SetDocumentsFolder(GetShellDocumentsPath());
    // The install path is the folder this library was installed to, beside the program.
    SetInstallPathFolder(GetFolderOfFile(ComModule().GetModulePath()));
    SetInstallAuxPathFolder("");

    // Must come before the user list is filled and loaded, so that both work under the program's
    // key; being declared first, it is also destroyed after the list.
    CProgramKeyScope programKey;
    CTarvikUsers users;
    TryLoadPalmDesktopUsers(source, users);
    users.Load();
    for (const CTarvikUser& user : users)
        ConfigureUser(user);
    return 0;
}

void CSetupTarvikApp::ConfigureUser(const CTarvikUser& user)
{
    CTarvikUserConfig config;
    const bool loaded = config.LoadForUser(user);
    const std::string folder = user.GetDataFolder();
    // A readable configuration is still rebuilt when legacy shortcuts lie in the data folder.
    if (loaded && !CTarvikUserConfig::HasLegacyShortcuts(folder))
        return;
    const std::string path = config.GetFilePath();
    if (path.empty())
        return;
    // What is there now (a configuration that cannot be read, or one the older files replace) is kept.
    if (PathIsTaken(path) && !KeepBackup(path))
        return;
    config.ImportLegacyFiles(folder);
    // LoadDefaultCategories clears the list, so it runs just when there are no categories or the
    // first has no name; otherwise imported ones would be lost.
    if (config.categories.GetCount() == 0 || config.categories.GetName(0).empty())
        LoadDefaultCategories(config.categories);
    // Set again after the import, so that Save writes to the very path that was checked and backed
    // up.
    config.SetFilePath(path);
    config.Save();
}

void CSetupTarvikApp::LoadDefaultCategories(CCategoryList& categories)
{
    categories.Clear();
    for (int k = 0; k < 3; ++k)
        categories.SetName(k, LoadSetupString(SetupString::firstCategory + static_cast<unsigned>(k)), true);
}

bool CSetupTarvikApp::KeepBackup(const std::string& file)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return false;
    // Tries ".bak", then ".bak2" up to ".bak100", and never overwrites a taken name. With all of
    // them taken it returns false, and ConfigureUser leaves the file as it is.
    for (int n = 1; n <= kMaxBackups; ++n) {
        const std::string backup = file + (n == 1 ? std::string(".bak") : ".bak" + std::to_string(n));
        if (PathIsTaken(backup))
            continue;
        return WriteFileAtomically(backup, bytes);
    }
    return false;
}
