/*
 * Runs a synchronisation of a desktop and a handheld outline file from reading to writing, and
 * keeps the log on the way. A driver makes one table per side, publishes both through the
 * current-table pointers, reads the files, and hands the tables to MergeOutlines or to one of the
 * two replace methods. Failures arrive as codes or as exceptions, which LogFailure turns into -1,
 * and both pass through ToSyncResult at the end. The pointers and the application object are
 * shared by the whole process without a lock, so drivers must not overlap.
 */
#include "SyncApp.h"

#include "ItemTree.h"
#include "OutlineTable.h"
#include "StringTable.h"
#include "SyncStringIds.h"
#include "SyncTable.h"
#include "TextLines.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Borrowed pointers: the running driver owns the tables.
COutlineTable* currentDesktop = nullptr;
COutlineTable* currentHandheld = nullptr;

// Publishes the driver's two tables for the conflict rules and the record messages, and withdraws them
// however the driver ends.
class CCurrentTablesScope {
public:
    CCurrentTablesScope(COutlineTable* desktop, COutlineTable* handheld) { SetCurrentTables(desktop, handheld); }
    // Sets null and not an earlier pair, so these scopes must not be nested.
    ~CCurrentTablesScope() { SetCurrentTables(nullptr, nullptr); }
    CCurrentTablesScope(const CCurrentTablesScope&) = delete;
    CCurrentTablesScope& operator=(const CCurrentTablesScope&) = delete;
};

}  // namespace

// Gives an empty string when the time cannot be converted or the text does not fit the buffer, as
// strftime then returns 0.
std::string FormatLocalTime()
{
    std::tm tm{};
    if (!COleDateTime::GetCurrentTime().ToTm(tm))
        return std::string();
    char buffer[128];
    std::size_t n = 0;
    // The user's locale, loaded once: loading it reads the locale files, and the log writes a line per change.
    static const locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale gives null when the locale named by the environment is not installed; the
    // process's current locale then decides the format.
    if (user) {
        n = strftime_l(buffer, sizeof buffer, "%x %X", &tm, user);
    } else {
        n = std::strftime(buffer, sizeof buffer, "%x %X", &tm);
    }
    return std::string(buffer, n);
}

namespace {

void WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    // write may take only part of the bytes: if it takes 60 of 100, the next call starts at byte
    // 60. An interrupted call is tried again; another error drops the rest, and the caller is not
    // told.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

CTarvikSyncApp& GetSyncApp()
{
    static CTarvikSyncApp app;
    return app;
}

COutlineTable* GetCurrentDesktopTable()
{
    return currentDesktop;
}

COutlineTable* GetCurrentHandheldTable()
{
    return currentHandheld;
}

void SetCurrentTables(COutlineTable* desktop, COutlineTable* handheld)
{
    currentDesktop = desktop;
    currentHandheld = handheld;
}

std::string GetSideDescription(int side)
{
    // Any value other than 0 is read as the handheld side.
    if (side == 0)
        return currentDesktop ? currentDesktop->GetDescription() : GetSyncApp().desktopName;
    return currentHandheld ? currentHandheld->GetDescription() : GetSyncApp().handheldName;
}

int ToSyncResult(int code)
{
    // 5 gives -1, while 0 and -3 pass unchanged, so a caller can test for a negative value alone.
    return code > 0 ? -1 : code;
}

CTarvikSyncApp::CTarvikSyncApp()
{
    InitInstance();
}

bool CTarvikSyncApp::InitInstance()
{
    desktopName = LoadString(SyncStringId::desktopOutline);
    handheldName = LoadString(SyncStringId::handheldOutline);
    return true;
}

void CTarvikSyncApp::WriteLogLine(const std::string& text, int level)
{
    if (!IsLogging(level))
        return;
    // Opened anew for each line, and with O_APPEND, so a write goes to the end of the file as it
    // is then, also after another process has added lines. A log that cannot be opened loses the
    // line but does not stop the merge.
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One message, one line: line breaks inside it (item texts, the reader's messages) become blanks, and
    // the other control characters of a file's bytes it quotes are shown as escapes.
    std::string oneLine;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A CR LF pair is one break and becomes one blank, not two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            oneLine += ' ';
        } else {
            oneLine += text[i];
        }
    }
    // Escaping follows the blanking of line breaks, so those do not turn into escapes, and the
    // closing CR LF is added after it so that it stays a real line end.
    const std::string line = FormatLocalTime() + ": " + EscapeControlChars(oneLine) + "\r\n";
    // Held for the line only, so that two writers never interleave inside a line.
    ::flock(fd, LOCK_EX);
    // The close that follows also releases the lock.
    WriteAll(fd, line);
    ::close(fd);
}

void CTarvikSyncApp::LogMessage(unsigned stringId, int level)
{
    // Tested here as well as in WriteLogLine, so that a suppressed message does not cost the
    // loading of its text.
    if (!IsLogging(level))
        return;
    WriteLogLine(LoadString(stringId), level);
}

void CTarvikSyncApp::LogMessageArg(unsigned stringId, const std::string& argument, int level)
{
    if (!IsLogging(level))
        return;
    WriteLogLine(FormatStringId(stringId, argument.c_str()), level);
}

void CTarvikSyncApp::SetDescriptions(const std::string& desktop, const std::string& handheld)
{
    // Drivers hand these names to the tables they create, so they must be set before a driver
    // starts.
    desktopName = desktop;
    handheldName = handheld;
}

void CTarvikSyncApp::SetLogging(int level, const std::string& path)
{
    logLevel = level;
    // An empty path turns the log off at every level, errors included, as IsLogging tests for it.
    logPath = path;
}

int CTarvikSyncApp::SyncOutlines(const std::string& desktopPath, const std::string& handheldPath)
{
    auto desktop = std::make_unique<COutlineTable>(desktopName, 0);
    auto handheld = std::make_unique<COutlineTable>(handheldName, 1);
    int result = 0;
    {
        CCurrentTablesScope scope(desktop.get(), handheld.get());
        try {
            // Each step runs only when those before it returned 0, and result keeps the first
            // other code. The merge, which writes both files, starts only when both sides are read
            // and their records built.
            if ((result = desktop->ReadOutlineFile(desktopPath)) != 0)
                LogMessageArg(SyncStringId::failedToRead, desktopPath, 0);
            else if ((result = handheld->ReadOutlineFile(handheldPath)) != 0)
                LogMessageArg(SyncStringId::failedToRead, handheldPath, 0);
            else if ((result = desktop->BuildRecords()) != 0)
                LogMessageArg(SyncStringId::failedToRead, desktopPath, 0);
            else if ((result = handheld->BuildRecords()) != 0)
                LogMessageArg(SyncStringId::failedToRead, handheldPath, 0);
            else
                result = MergeOutlines(*handheld, *desktop);
        } catch (...) {
            result = LogFailure(desktopPath);
        }
        handheld.reset();
        desktop.reset();
    }
    return ToSyncResult(result);
}

int CTarvikSyncApp::DesktopFromHandheld(const std::string& desktopPath, const std::string& handheldPath)
{
    auto desktop = std::make_unique<COutlineTable>(desktopName, 0);
    auto handheld = std::make_unique<COutlineTable>(handheldName, 1);
    int result = 0;
    {
        CCurrentTablesScope scope(desktop.get(), handheld.get());
        try {
            // The source is read and built first; if that fails, the target is neither read nor
            // overwritten.
            result = handheld->ReadOutlineFile(handheldPath);
            if (result == 0)
                result = handheld->BuildRecords();
            if (result != 0) {
                LogMessageArg(SyncStringId::failedToRead, handheldPath, 0);
            } else {
                desktop->ReadOutlineFile(desktopPath);  // a missing or unreadable desktop file is replaced
                result = ReplaceSecondOutline(*handheld, *desktop);
            }
        } catch (...) {
            result = LogFailure(desktopPath);
        }
        handheld.reset();
        desktop.reset();
    }
    return ToSyncResult(result);
}

int CTarvikSyncApp::HandheldFromDesktop(const std::string& desktopPath, const std::string& handheldPath)
{
    auto desktop = std::make_unique<COutlineTable>(desktopName, 0);
    auto handheld = std::make_unique<COutlineTable>(handheldName, 1);
    int result = 0;
    {
        CCurrentTablesScope scope(desktop.get(), handheld.get());
        try {
            result = desktop->ReadOutlineFile(desktopPath);
            if (result == 0)
                result = desktop->BuildRecords();
            if (result != 0) {
                LogMessageArg(SyncStringId::failedToRead, desktopPath, 0);
            } else {
                // A code other than 0 is ignored, as the handheld is about to be overwritten; an
                // exception still ends the copy.
                handheld->ReadOutlineFile(handheldPath);
                result = ReplaceFirstOutline(*handheld, *desktop);
            }
        } catch (...) {
            result = LogFailure(desktopPath);
        }
        handheld.reset();
        desktop.reset();
    }
    return ToSyncResult(result);
}

int CTarvikSyncApp::LogFailure(const std::string& desktopPath)
{
    // Called inside a catch block: a merge step that stopped to lose nothing says why first.
    try {
        // With no exception in hand this would end the process. A CSyncError has its own text
        // logged; others, such as std::bad_alloc, get only the general message below.
        throw;
    } catch (const CSyncError& e) {
        WriteLogLine(e.what(), 0);
    } catch (...) {
    }
    LogMessageArg(SyncStringId::fatalError, desktopPath, 0);
    return -1;
}

int CTarvikSyncApp::MergeOutlines(COutlineTable& handheld, COutlineTable& desktop)
{
    LogMessage(SyncStringId::synchronizeOutlines, 3);

    // A desktop outline untouched since an older synchronisation simply takes the handheld's.
    if (desktop.GetGeneration() < handheld.GetGeneration() && !desktop.IsModified()) {
        // With an unmodified desktop at generation 4 and the handheld at 6, the copy is made and
        // no trees are merged. Equal generations, a newer desktop or a modified one go on to the
        // full merge.
        LogMessage(SyncStringId::desktopNotModified, 3);
        return ReplaceSecondOutline(handheld, desktop);
    }

    // Before anything pairs records by id: one id on two different new items is two items.
    handheld.SeparateSameIdNewItems(desktop);

    // The order of these steps matters. MergeTrees comes first, as it finds moved items by
    // comparing Previous with the record really in front, a difference that ApplyTreePrevious
    // removes. Positions are set on records looked up by id, so the record merge must be done by
    // then. Previous comes last, being derived from the sorted Positions: the order 7, 9 gives
    // Positions 0 and 1, and item 9 gets Previous 7. Both tables take the same merged tree, so an
    // item live on both sides gets the same Position.
    CItemTree merged;
    desktop.MergeTrees(handheld, merged);
    handheld.MergeRecordsWith(desktop);
    desktop.ApplyTreePositions(merged);
    handheld.ApplyTreePositions(merged);
    desktop.ApplyTreePrevious();
    handheld.ApplyTreePrevious();

    // A failure here is only logged: the merged items are still written and the return value does
    // not show it.
    int infoResult = desktop.SyncOutlineInfo(handheld);
    if (infoResult != 0)
        WriteLogLine(FormatString("Error syncing outline info. Err=0x%08x", static_cast<unsigned>(infoResult)), 0);

    // Generations 4 and 6 give 7 on both sides. Equal numbers keep the short cut above from being
    // taken until the handheld is ahead again.
    std::uint32_t generation = std::max(desktop.GetGeneration(), handheld.GetGeneration()) + 1;
    desktop.SetGeneration(generation);
    handheld.SetGeneration(generation);

    int desktopResult = desktop.WriteChanges();
    if (desktopResult != 0)
        WriteLogLine(FormatString("Error updating local outline with changes. Err=0x%08x",
                                  static_cast<unsigned>(desktopResult)),
                     0);
    // Done before the handheld is written, so that the copied rollups still go into its file.
    if (desktop.rollupsRecomputed)
        handheld.CopyRollupsFrom(desktop);
    // If both writes fail, the handheld's code is returned. A desktop code of 5 with a handheld
    // code of 0 returns 5, which the driver turns into -1.
    int handheldResult = handheld.WriteChanges();
    if (handheldResult != 0)
        WriteLogLine(FormatString("Error updating remote outline with changes. Err=0x%08x",
                                  static_cast<unsigned>(handheldResult)),
                     0);
    // The handheld is still written when the desktop write fails, but the call reports the failure.
    return handheldResult != 0 ? handheldResult : desktopResult;
}

int CTarvikSyncApp::ReplaceSecondOutline(COutlineTable& first, COutlineTable& second)
{
    // Callers pass the handheld first, so the desktop is overwritten here; the message still goes
    // by the side of the target.
    LogMessage(second.GetSide() == 0 ? SyncStringId::idOverwriteDesktopOutline
                                     : SyncStringId::idOverwriteHandheldOutline,
               3);
    return second.CopyOutlineFrom(first);
}

int CTarvikSyncApp::ReplaceFirstOutline(COutlineTable& first, COutlineTable& second)
{
    // Same argument order, opposite direction: first is the target, so its side picks the message.
    LogMessage(first.GetSide() == 0 ? SyncStringId::idOverwriteDesktopOutline
                                    : SyncStringId::idOverwriteHandheldOutline,
               3);
    return first.CopyOutlineFrom(second);
}
