/*
 * Hands web addresses and local files to the desktop after checking them, and tells the user when
 * one cannot be opened. Both functions that take text from a caller end in OpenDesktopUrl, which
 * reads the shared opener afresh at each call, so a replacement applies from the next URL on.
 */
#include "DesktopOpen.h"

#include "LinkOpener.h"
#include "Services.h"
#include "StringTable.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace {

using namespace ViewStringId;

DesktopUrlOpener& Opener()
{
    static DesktopUrlOpener opener;
    return opener;
}

// The result is false in every case, so a caller can return it directly or chain it after `||` as
// its own failure result.
bool TellCannotOpen(unsigned id, const std::string& what, const std::string& where)
{
    GetPrompt().Ask(id, FormatStringId(id, what.c_str(), where.c_str()),
                    PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
    return false;
}

}  // namespace

void SetDesktopUrlOpener(DesktopUrlOpener opener)
{
    Opener() = std::move(opener);
}

bool OpenDesktopUrl(const QUrl& url)
{
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

QUrl WebAddressUrl(const std::string& address)
{
    const QUrl url(AnsiToQString(address), QUrl::StrictMode);
    // QUrl lowercases the scheme, so "HTTPS" passes too. A bare host name without a scheme parses
    // as a path; its host is empty and it is refused.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url;
}

bool OpenWebAddressOrTell(const std::string& address, const std::string& what)
{
    // Only a web address: a setting or a downloaded document never names a program or a file to run.
    const QUrl url = WebAddressUrl(address);
    if (!url.isValid())
        return TellCannotOpen(idNotWebAddress, what, address);
    return OpenDesktopUrl(url) || TellCannotOpen(idNoBrowser, what, address);
}

bool OpenFileOrTell(const std::string& path, const std::string& what)
{
    std::error_code error;
    // The overload taking an error code returns false instead of throwing, so a path that cannot
    // be examined is reported like a missing file, as is a folder.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return TellCannotOpen(idNoSuchFile, what, path);
    // Opening a program would run it: only when the user says so.
    if (IsProgramFile(path) &&
        GetPrompt().Ask(idRunProgram, FormatStringId(idRunProgram, path.c_str()),
                        PromptStyle{PromptButtons::yesNo, PromptIcon::warning, 1}) != PromptAnswer::yes)
        return false;
    return OpenDesktopUrl(QUrl::fromLocalFile(AnsiToQString(path))) || TellCannotOpen(idNoFileViewer, what, path);
}
