#pragma once
// The files the document derives from an outline's path, the timestamps it compares, and the check of a
// written outline file. The dot of a derived name is always the one in the file name, never one in a
// folder name.

#include <ctime>
#include <string>
#include <vector>

class COutlineDefaults;
class COutlineEntry;

// True when the path is not empty and names something that exists.
bool DocumentFileExists(const std::string& path);
// The outline list's entry for the path, or null. Looked up afresh each time: saves and reloads may add
// entries and move the list.
COutlineEntry* FindOutlineEntry(const std::string& path);

// The auto-save copy: everything from the file name's last "." replaced by ".OTB" (".OTB" appended
// when the name has no dot).
std::string GetRecoveryPath(const std::string& path);
// The folder new outlines are named in: the outline location setting, else the application's outlines
// folder.
std::string GetNewOutlineFolder();
// The auto-save copies in the folder that belong to no outline file: outlines never saved when their
// session ended without closing them (a crash, a kill). Each as the path its outline had (the copy's
// name with ".OTL"), in name order.
std::vector<std::string> FindUnsavedOutlineCopies(const std::string& folder);
// The n-th numbered backup "<path without extension>(nnnn).backup.OTL".
std::string GetNumberedBackupPath(const std::string& path, int n);

// The modification time of a file to the nanosecond; false when it cannot be queried.
bool GetFileModificationTime(const std::string& path, std::timespec& time);

// True when path is a well-formed XML file. Otherwise the parser's reason, "File <path>\nLine #<n>\n"
// and the text of the failing line in error.
bool CheckSavedXml(const std::string& path, std::string& error);

// The new-outline defaults a new document takes its categories from; the shell registers its one set
// at start-up (not owned; null restores a built-in set).
void SetNewOutlineDefaults(const COutlineDefaults* defaults);
const COutlineDefaults& GetNewOutlineDefaults();
