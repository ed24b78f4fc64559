#pragma once
// The ".otl" file type registered the way desktops on this system expect it: a shared-mime-info package
// naming the type and its "*.otl" pattern, and a desktop entry that opens such files with this program,
// both under the user's data folder. Files are rewritten only when their content changed, and the
// desktop's caches are refreshed then (each tool run directly, with an argument list).

#include <string>

constexpr const char* kOutlineMimeType = "application/x-tarvik-outline";
constexpr const char* kDesktopEntryName = "kelsim-tarvik.desktop";
constexpr const char* kMimePackageName = "kelsim-tarvik.xml";

// The desktop entry for a program path; empty when the path cannot be written into one (not absolute,
// or with control characters).
std::string MakeDesktopEntry(const std::string& programPath);
std::string MakeMimePackage();

struct CShellRegistrationResult {
    bool ok = false;           // both files are in place with the right content
    bool changed = false;      // at least one file was (re)written
    std::string error;
};

// dataFolder is $XDG_DATA_HOME; refreshCaches runs update-mime-database and update-desktop-database when
// a file changed and the tools exist.
CShellRegistrationResult RegisterOutlineFileType(const std::string& dataFolder, const std::string& programPath,
                                                 bool refreshCaches = true);
