#pragma once
// Opening a link's target: a "file:" link names a local file (percent escapes decoded), anything else is
// a URL for the desktop's handler. The target goes to the desktop (DesktopOpen.h) as one URL, never
// through a shell, and a file that would run as a program is opened only when the user confirms.

#include <string>

// The "file:" link of a local path, escaped so that it opens the same file again (the grid's and the
// notes pane's Insert File Link).
std::string FileLinkFromPath(const std::string& path);
// The local path a "file:" link names; empty for any other link.
std::string LinkLocalPath(const std::string& target);
// A regular file that opening would run: executable, or of a program or script type.
bool IsProgramFile(const std::string& path);
// Opens a link's text; false when nothing was opened (refused, declined or failed, failures reported).
bool OpenLinkTarget(const std::string& target);
