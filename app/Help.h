#pragma once
// The help pages: HTML files in a "help" folder beside the program (or in the folder behind
// "%INSTALLAUXPATH%"), one page per topic ("topic-<id>.html", the topic being a dialog's id) and
// "index.html" for topic 1 and for topics without a page of their own. They open in the desktop's browser.
// Without help pages the user is offered the online manual.

#include <string>

constexpr int kHelpContentsTopic = 1;

// The help folder: "<program folder>/help", else "<%INSTALLAUXPATH%>/help", as long as it holds
// "index.html"; empty when neither does.
std::string FindHelpFolder(const std::string& programFolder, const std::string& installAuxFolder);
// The page of a topic in the folder: its own page when there is one, else the index.
std::string HelpPageForTopic(const std::string& helpFolder, int topic);

// Opens the topic: the page when help is installed; otherwise string 420 with Yes and No, and on Yes the
// online manual ("Settings"/"OnlineManual"). True when help was shown or nothing had to be done; a page
// or manual that could not be opened is reported, with its address (DesktopOpen.h), and gives false.
bool ShowContextHelp(int topic);
// The Help command: topic 1.
bool ShowHelpTopic(int topic);
