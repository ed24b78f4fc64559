#pragma once
// The ".otl" file type registered the way desktops on this system expect it: a shared-mime-info package
// naming the type and its "*.otl" pattern, a desktop entry that opens such files with this program, and
// the program's icon in the user's hicolor icon theme, which both name, all under the user's data
// folder. Files are rewritten only when their content changed, and the desktop's caches are refreshed
// then (each tool run directly, with an argument list).

#include "ProgramIcon.h"

#include <string>
#include <vector>

constexpr const char* kOutlineMimeType = "application/x-tarvik-outline";
constexpr const char* kDesktopEntryName = "kelsim-tarvik.desktop";
constexpr const char* kMimePackageName = "kelsim-tarvik.xml";
// The icon's name in the icon theme: icons/hicolor/<size>x<size>/apps/kelsim-tarvik.png.
constexpr const char* kIconName = "kelsim-tarvik";

// The desktop entry for a program path; empty when the path cannot be written into one (not absolute,
// or with control characters).
std::string MakeDesktopEntry(const std::string& programPath);
std::string MakeMimePackage();
// Where the icon of one size goes under the data folder.
std::string IconThemePath(const std::string& dataFolder, int size);

struct CShellRegistrationResult {
    bool ok = false;           // both files are in place with the right content
    bool changed = false;      // at least one file was (re)written
    std::string error;
};

// dataFolder is $XDG_DATA_HOME; icons are the sizes of the program's icon to install. refreshCaches
// runs update-mime-database and update-desktop-database when a file changed and the tools exist, and
// tells icon caches of a changed icon.
CShellRegistrationResult RegisterOutlineFileType(const std::string& dataFolder, const std::string& programPath,
                                                 const std::vector<CProgramIconImage>& icons,
                                                 bool refreshCaches = true);
