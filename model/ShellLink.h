#pragma once
// Shell shortcut files (".lnk", the shell-link binary format): a bounds-checked reader and a minimal
// writer, enough for the outline shortcuts older versions kept in a user's data folder. Every operation
// returns a result code as the shell's link object would (0 success, negative failure); failures that the
// user must see go to the message handler the shell installs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#ifndef TARVIK_HRESULT_DEFINED
#define TARVIK_HRESULT_DEFINED
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
#endif

// Failure codes of the shortcut functions beyond E_FAIL and E_INVALIDARG.
constexpr HRESULT SHELLLINK_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002);  // no such link file
constexpr HRESULT SHELLLINK_E_BAD_FORMAT = static_cast<HRESULT>(0x8007000B);      // not a shell link, or damaged

// Where the shortcut functions show their messages (a message box with an OK button in the program);
// none by default.
using ShellLinkMessageHandler = std::function<void(const std::string& message)>;
void SetShellLinkMessageHandler(ShellLinkMessageHandler handler);

// What a link file says: its target (the network form when it has one) and its description.
struct CShellLinkData {
    std::string target;
    std::string description;
};

// Parses the bytes of a link file; SHELLLINK_E_BAD_FORMAT when they are not a complete shell link.
HRESULT ParseShellLink(std::string_view bytes, CShellLinkData& data);
// The bytes of a link to target with the description (Unicode strings, a local base path).
HRESULT BuildShellLink(std::string_view target, std::string_view description, std::string& bytes);

// Reads target and description; the outs stay unchanged on failure.
HRESULT ReadShortcut(const std::string& linkFile, std::string& target, std::string& description);
// Writes a new link file (through a temporary file and a rename).
HRESULT CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description);
// Replaces the description of an existing link file, keeping everything else in it and its last-write time.
HRESULT SetShortcutDescription(const std::string& linkFile, const std::string& description);
