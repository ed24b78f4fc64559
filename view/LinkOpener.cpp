/*
 * Turns a link's text into one URL and hands it to the desktop. OpenLinkTarget first asks
 * LinkLocalPath whether the text names a local file; such a file must exist, and when
 * IsProgramFile reports it as runnable the user has to agree. Text that yields no local path is
 * parsed as a URL directly. Failures are shown through ReportFailure, while a declined question
 * just returns false.
 */
#include "LinkOpener.h"

#include "DesktopOpen.h"
#include "HyperLinks.h"
#include "Services.h"
#include "StringTable.h"
#include "TextCase.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"

#include <QUrl>

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ViewStringId;

void ReportFailure(unsigned reasonId)
{
    std::string text = LoadString(idLinkFailed);
    if (reasonId != 0)
        text += LoadString(reasonId);
    GetPrompt().Ask(idLinkFailed, text, PromptStyle{PromptButtons::ok, PromptIcon::warning, 0});
}

}  // namespace

std::string LinkLocalPath(const std::string& target)
{
    if (target.size() < 5 || AsciiLower(target.substr(0, 5)) != "file:")
        return {};
    std::string rest = target.substr(5);
    // "file:\docs\a.txt" gives "/docs/a.txt". This form is not parsed as a URL, so a "%20" in it
    // stays as it is.
    if (!rest.empty() && rest[0] == '\\') {
        // The Windows form "file:\folder\name": the separators become ours.
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        return rest;
    }
    const QUrl url(AnsiToQString(target), QUrl::TolerantMode);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return QStringToAnsi(url.toLocalFile());
}

bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    // A directory usually has its execute bit set too, so it is ruled out before the access test.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::access(path.c_str(), X_OK) == 0)
        return true;
    static constexpr std::array<const char*, 22> kProgramTypes = {
        "desktop", "sh", "bash", "csh", "ksh", "zsh", "run", "bin", "appimage", "exe", "com",
        "bat", "cmd", "msi", "jar", "py", "pl", "rb", "vbs", "ps1", "scr", "lnk",
    };
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/a.b/tool" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string extension = AsciiLower(path.substr(dot + 1));
    for (const char* type : kProgramTypes)
        if (extension == type)
            return true;
    return false;
}

bool OpenLinkTarget(const std::string& target)
{
    const std::string local = LinkLocalPath(target);
    QUrl url;
    if (!local.empty()) {
        struct stat info {};
        if (::stat(local.c_str(), &info) != 0) {
            ReportFailure(idFileNotFound);
            return false;
        }
        if (IsProgramFile(local)) {
            const PromptAnswer answer = GetPrompt().Ask(idRunProgram, FormatStringId(idRunProgram, local.c_str()),
                                                        PromptStyle{PromptButtons::yesNo, PromptIcon::warning, 1});
            if (answer != PromptAnswer::yes)
                return false;
        }
        // fromLocalFile keeps characters such as '#' and '%' part of the file name; parsing the
        // path as URL text would give them a meaning.
        url = QUrl::fromLocalFile(AnsiToQString(local));
    } else {
        url = QUrl(AnsiToQString(target), QUrl::TolerantMode);
    }
    if (!url.isValid()) {
        ReportFailure(0);
        return false;
    }
    const bool opened = OpenDesktopUrl(url);
    if (!opened)
        ReportFailure(0);
    return opened;
}

bool CHyperLinkLocations::OpenLink(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= size())
        return false;
    return OpenLinkTarget((*this)[static_cast<std::size_t>(index)].text);
}
