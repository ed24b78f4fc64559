#pragma once
// The three folder layouts of the program and the folders behind the path macros:
//
//   normal    the user's data folder ($XDG_DATA_HOME) and documents folder; settings in the registry store
//   Carrowin  portable: everything in the program's folder; settings in "Tarvik-Settings.xml" there
//   U3        portable on a U3 smart drive: the folders the drive's launcher puts in the environment
//
// Folders taken from the environment must be absolute paths without "." or ".." parts; when a U3 folder
// is missing or unusable the normal layout is used, so that a half-set environment never points the
// program at a folder outside the ones it was given.

#include "UserFolders.h"

#include <functional>
#include <optional>
#include <string>

enum class FolderLayoutKind { normal, carrowin, u3 };

struct CFolderLayout {
    FolderLayoutKind kind = FolderLayoutKind::normal;
    std::string appData;         // "%APPDATA%"
    std::string documents;       // "%DOCUMENTS%"
    std::string installPath;     // "%INSTALLPATH%"
    std::string installAuxPath;  // "%INSTALLAUXPATH%"
    std::string profileName;     // the program's key below "Software\Kelsim Software"
    bool portable = false;
    bool u3 = false;
};

// An environment variable's value, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
// The process environment.
std::optional<std::string> GetEnvironmentValue(const char* name);

constexpr const char* kCompanyKey = "Kelsim Software";
constexpr const char* kAppTitle = "Kelsim Tarvik";
constexpr const char* kCarrowinProfileName = "Kelsim Tarvik Carrowin";
constexpr const char* kPortableSettingsFile = "Tarvik-Settings.xml";

// Chooses the layout: "U3" is tested before "Carrowin". shellAppData and shellDocuments are the normal
// layout's folders; programFolder the running program's folder.
CFolderLayout ChooseFolderLayout(bool u3Switch, bool carrowinSwitch, const std::string& programFolder,
                                 const std::string& shellAppData, const std::string& shellDocuments,
                                 const EnvironmentLookup& environment);

// A name from the environment made safe as one registry key part: control characters, '\' and '/'
// become '_'; cut to 200 bytes.
std::string SanitizeKeyNamePart(const std::string& text);

// The folder for the user's data: "%APPDATA%" with "Kelsim" appended in the normal layout.
std::string GetLayoutAppDataFolder(const CFolderLayout& layout);
// The default folder of new outlines: "%DOCUMENTS%" followed by "Kelsim/Tarvik" (normal), "Outlines"
// (Carrowin) or "Tarvik" (U3); empty when the documents folder is empty.
std::string GetLayoutOutlinesFolder(const CFolderLayout& layout);
