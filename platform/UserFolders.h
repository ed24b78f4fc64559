#pragma once
// The user's folders: home, the XDG base folders, and the program's private runtime folder (for its lock
// and sockets), each found by one rule.

#include <optional>
#include <string>

// $HOME, else the password database's home of this user; empty when neither is known.
std::string GetHomeFolder();
// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored, as the XDG
// rules say), else the home folder + fallback ("/.local/share"); empty without a home folder.
std::string GetXdgFolder(const char* variable, const char* fallbackUnderHome);

// An absolute path of plain parts (no "." or ".." parts, no control characters), without a trailing '/'
// (the root stays "/"); none when the text is not such a path.
std::optional<std::string> NormalizeEnvironmentFolder(const std::string& text);

// True when path is a folder only this user can enter: created (0700) when missing; refused when it is
// a link or another user's; a folder of ours that is open to others is closed (0700) first.
bool EnsurePrivateFolder(const std::string& path);
// The program's private runtime folder: "tarvik" in $XDG_RUNTIME_DIR when that is an absolute folder of
// this user, else "/tmp/tarvik-<uid>"; made private by EnsurePrivateFolder, and short enough for socket
// addresses of the names kept in it. Empty when there is none.
std::string GetPrivateRuntimeFolder();
