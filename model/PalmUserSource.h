#pragma once
// Where the Palm Desktop users come from. The desktop program has no Palm Desktop installation to ask;
// the default source reads a Palm Desktop folder named by the profile value "Settings"/"PalmDesktopFolder":
// each subfolder of it (hidden ones aside) is the folder of one user, named after the user. Tests put a
// fake source in its place.

#include <string>
#include <vector>

struct CPalmDesktopUser {
    std::string name;       // the user name
    std::string directory;  // the user's folder name below the core folder
};

class IPalmUserSource {
public:
    // The sizes of the buffers the Palm Desktop interface fills, with their terminating NUL: a name or
    // folder that does not fit is not a user this program can serve.
    static constexpr std::size_t kUserNameBuffer = 80;
    static constexpr std::size_t kUserDirectoryBuffer = 100;
    static constexpr std::size_t kCoreFolderBuffer = 260;

    virtual ~IPalmUserSource() = default;
    // The Palm Desktop core folder; empty when there is no Palm Desktop.
    virtual std::string GetCoreFolder() = 0;
    // The users, in the source's order.
    virtual std::vector<CPalmDesktopUser> GetUsers() = 0;
};

class CPalmDesktopFolderSource : public IPalmUserSource {
public:
    static constexpr const char* kSection = "Settings";
    static constexpr const char* kEntry = "PalmDesktopFolder";

    std::string GetCoreFolder() override;
    // Subfolders in byte order of their names.
    std::vector<CPalmDesktopUser> GetUsers() override;
};

class CTarvikUsers;

// Registers every Palm Desktop user of the source in users (CTarvikUsers::AddUser: key and display name
// the user name, data folder "<core>/<directory>/KelsimTarvik", type "Palm"). Returns the number of
// users the source reported; 0 without a core folder. Users whose name or folder does not fit the
// interface's buffers, or whose name is no valid key name, are left out.
int LoadPalmDesktopUsers(IPalmUserSource& source, CTarvikUsers& users);
// The same, where a failing source (an unreadable folder) counts as finding no users.
int TryLoadPalmDesktopUsers(IPalmUserSource& source, CTarvikUsers& users);
