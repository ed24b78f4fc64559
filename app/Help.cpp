/*
 * Finds the installed help pages and opens the one for a topic, or offers the online manual when
 * there are none. ShowContextHelp looks for the folder at each call, so help added while the
 * program runs is found.
 */
#include "Help.h"

#include "AppStringIds.h"
#include "DesktopOpen.h"
#include "PathMacros.h"
#include "Profile.h"
#include "Services.h"
#include "StringTable.h"

#include <filesystem>

namespace {

constexpr const char* kDefaultOnlineManual = "https://www.kelsim.com/tarvik/manual/";

bool IsFile(const std::string& path)
{
    // The error_code overload does not throw; a missing or unreadable path simply counts as no
    // file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string FindHelpFolder(const std::string& programFolder, const std::string& installAuxFolder)
{
    // The program's folder wins when both hold help. A help folder without its index is passed
    // over, which lets HelpPageForTopic return the index without checking for it.
    for (const std::string& base : {programFolder, installAuxFolder}) {
        if (base.empty())
            continue;
        const std::string folder = CombinePath(base, "help");
        if (IsFile(CombinePath(folder, "index.html")))
            return folder;
    }
    return {};
}

std::string HelpPageForTopic(const std::string& helpFolder, int topic)
{
    if (topic != kHelpContentsTopic) {
        const std::string page = CombinePath(helpFolder, "topic-" + std::to_string(topic) + ".html");
        if (IsFile(page))
            return page;
    }
    return CombinePath(helpFolder, "index.html");
}

bool ShowContextHelp(int topic)
{
    const std::string folder = FindHelpFolder(GetModuleFolder(), GetInstallAuxPathFolder());
    if (folder.empty()) {
        const PromptStyle style{PromptButtons::yesNo, PromptIcon::error, 0};
        if (GetPrompt().Ask(AppStringId::idHelpNotInstalled, LoadString(AppStringId::idHelpNotInstalled), style) == PromptAnswer::yes)
            return OpenWebAddressOrTell(GetProfileString("Settings", "OnlineManual", kDefaultOnlineManual), "The online help");
        // Declining the manual counts as handled, so the caller gets true just as when help was
        // shown.
        return true;
    }
    return OpenFileOrTell(HelpPageForTopic(folder, topic), "The help page");
}

bool ShowHelpTopic(int topic) { return ShowContextHelp(topic); }
