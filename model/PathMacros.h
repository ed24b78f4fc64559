#pragma once
// Path macros and path helpers. Stored paths carry one of four folder tokens in place of the machine's
// folder ("%APPDATA%", "%DOCUMENTS%", "%INSTALLPATH%", "%INSTALLAUXPATH%"), so that configuration survives
// a different folder layout. The shell sets the four folders at start-up; an empty folder counts as unset.
//
// A folder is replaced only where it is the whole leading part of a path (followed by '/' or the end),
// and a token only at the start of a path: a folder name that merely begins with the same letters, or a
// token text somewhere inside a file name, stays as it is. Paths compare exactly (file names are
// case-sensitive here). The separator is '/'.

#include <string>
#include <string_view>

void SetAppDataFolder(std::string_view folder);
void SetDocumentsFolder(std::string_view folder);
void SetInstallPathFolder(std::string_view folder);
void SetInstallAuxPathFolder(std::string_view folder);
std::string GetAppDataFolder();
std::string GetDocumentsFolder();
std::string GetInstallPathFolder();
std::string GetInstallAuxPathFolder();

// In the table order AppData, Documents, install path, auxiliary install path; the first that applies wins.
void CollapsePathMacros(std::string& path);
void ExpandPathMacros(std::string& path);

// Appends part with exactly one '/' at the joint. Throws std::invalid_argument for an empty path.
void AppendPath(std::string& path, std::string_view part);
std::string CombinePath(std::string_view path, std::string_view part);
// The text up to the last '/', with it when asked; empty without a '/'.
std::string GetPathFolder(std::string_view path, bool withSeparator);
// The text before the last '/'; empty without a '/'.
std::string GetFolderOfFile(std::string_view path);
// The folder of the file's folder, ending with '/'; the folder itself when it has no '/'; empty when
// the path has no '/'.
std::string GetGrandparentFolder(std::string_view path);
// The text after the last '/'; the whole path without one.
std::string GetFileNameOfPath(std::string_view path);

// $XDG_DATA_HOME (default ~/.local/share) and the XDG documents folder (~/.config/user-dirs.dirs,
// default ~/Documents); empty when no home folder is known.
std::string GetShellAppDataPath();
std::string GetShellDocumentsPath();
// The folder, without a trailing '/', of the running program (empty name) or of the loaded shared
// library whose file name is moduleName; empty when it cannot be found.
std::string GetModuleFolder(std::string_view moduleName = {});

// Creates the folder and any missing parents. True when the last creation succeeded, so false when
// the folder was already there.
bool CreateFolderTree(const std::string& path);
