#include "Help.h"

#include "AppStringIds.h"
#include "PathMacros.h"
#include "Profile.h"
#include "Services.h"
#include "StringTable.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace {

constexpr const char* kDefaultOnlineManual = "https://www.kelsim.com/tarvik/manual/";

HelpOpener& Opener()
{
    static HelpOpener opener;
    return opener;
}

bool Open(const QUrl& url)
{
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

void TellNotOpened(const std::string& text)
{
    GetPrompt().Ask(0, text, PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }

std::string FindHelpFolder(const std::string& programFolder, const std::string& installAuxFolder)
{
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
        if (GetPrompt().Ask(AppStringId::idHelpNotInstalled, LoadString(AppStringId::idHelpNotInstalled), style) == PromptAnswer::yes) {
            const std::string address = GetProfileString("Settings", "OnlineManual", kDefaultOnlineManual);
            const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
            // Only a web address: the setting never names a program or a local file to run.
            if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
                TellNotOpened("The online help address \"" + address + "\" is not a web address.");
                return false;
            }
            if (!Open(url)) {
                TellNotOpened("The online help could not be opened: no web browser could be started.\n\nYou can read it at " +
                              address);
                return false;
            }
        }
        return true;
    }
    const std::string page = HelpPageForTopic(folder, topic);
    if (!Open(QUrl::fromLocalFile(QString::fromStdString(page)))) {
        TellNotOpened("The help page could not be opened: no web browser could be started.\n\nThe page is " + page);
        return false;
    }
    return true;
}

bool ShowHelpTopic(int topic) { return ShowContextHelp(topic); }
