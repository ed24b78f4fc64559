#pragma once
// Palm Desktop user discovery for the setup library. Palm Desktop itself does not exist here: the default
// source reads the Palm Desktop core folder named by the profile value "Settings"/"PalmDesktopFolder"
// of the program's key, in which each subfolder (hidden ones aside) is the folder of one user, named
// after the user. Tests put a fake source in its place.

#include <cstddef>
#include <string>
#include <vector>

class CTarvikUsers;

struct CSetupPalmUser {
    std::string name;       // the user name
    std::string directory;  // the user's folder name below the core folder
};

class ISetupPalmUserSource {
public:
    // The sizes of the buffers the Palm Desktop interface fills, with their terminating NUL: a name or
    // folder that does not fit is not a user this library can serve.
    static constexpr std::size_t kUserNameBuffer = 80;
    static constexpr std::size_t kUserDirectoryBuffer = 100;
    static constexpr std::size_t kCoreFolderBuffer = 260;

    virtual ~ISetupPalmUserSource() = default;
    // The Palm Desktop core folder; empty when there is no Palm Desktop.
    virtual std::string GetCoreFolder() = 0;
    // The users, in the source's order.
    virtual std::vector<CSetupPalmUser> GetUsers() = 0;
};

class CSetupPalmFolderSource : public ISetupPalmUserSource {
public:
    static constexpr const char* kSection = "Settings";
    static constexpr const char* kEntry = "PalmDesktopFolder";

    std::string GetCoreFolder() override;
    // Subfolders in byte order of their names.
    std::vector<CSetupPalmUser> GetUsers() override;
};

// Registers every Palm Desktop user of the source (CTarvikUsers::AddUser: key and display name the user
// name, data folder "<core>/<directory>/KelsimTarvik", type "Palm", no owner) and returns the number of
// users the source reported; 0 when it reports none or has no core folder. A user whose name or folder
// does not fit the interface's buffers, whose name is no registry key name, or whose folder name is not
// one plain folder name below the core folder ("..", a '/' or '\' in it) is left out.
int LoadPalmDesktopUsers(ISetupPalmUserSource& source, CTarvikUsers& users);
// The same, giving 0 when the source fails.
int TryLoadPalmDesktopUsers(ISetupPalmUserSource& source, CTarvikUsers& users);
