#pragma once
// Handing an address or a file to the desktop: a web address to its browser, a local file to the program
// for its type, each as one URL and never through a shell. Where nothing can be started to show it, the
// user is told so with the address or the path, so that it can still be reached by hand.

#include <functional>
#include <string>

class QUrl;

// Where URLs go; tests replace it, and an empty function restores the desktop's handler. True when a
// program was started for the URL.
using DesktopUrlOpener = std::function<bool(const QUrl& url)>;
void SetDesktopUrlOpener(DesktopUrlOpener opener);

// Hands the URL over and says nothing when that fails (for callers with a message of their own).
bool OpenDesktopUrl(const QUrl& url);

// The URL of an http or https address with a host; an invalid URL for anything else.
QUrl WebAddressUrl(const std::string& address);

// Opens a web address in the browser. `what` names it for the message ("The online help"). False when
// nothing was opened: the user has been told why, with the address.
bool OpenWebAddressOrTell(const std::string& address, const std::string& what);
// Opens a local file with the program for its type, a file that would run as a program only when the
// user confirms; false, with the user told why and where the file is, when it is missing or nothing
// could be started (or false when the user declined).
bool OpenFileOrTell(const std::string& path, const std::string& what);
