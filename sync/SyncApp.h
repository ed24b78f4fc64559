#pragma once
// The library's one application object: its log settings and side names, which last as long as the
// library is loaded, the log writer, and the three drivers behind the exports (the two-way merge and the
// two one-way copies). One synchronisation runs at a time per process.

#include <string>

class COutlineTable;
class CTraceFile;

class CTarvikSyncApp {
public:
    CTarvikSyncApp();
    CTarvikSyncApp(const CTarvikSyncApp&) = delete;
    CTarvikSyncApp& operator=(const CTarvikSyncApp&) = delete;

    // Loads the default side names.
    bool InitInstance();

    // Appends "<local date and time>: <text>" to the log when level is not above the log level.
    void WriteLogLine(const std::string& text, int level);
    // Whether a line of the level goes to the log: a merge asks before it builds a line per item.
    bool IsLogging(int level) const { return level <= logLevel && !logPath.empty(); }
    void LogMessage(unsigned stringId, int level);
    void LogMessageArg(unsigned stringId, const std::string& argument, int level);

    void SetDescriptions(const std::string& desktop, const std::string& handheld);
    void SetLogging(int level, const std::string& path);

    // The drivers: 0 on success, a negative value on failure.
    int SyncOutlines(const std::string& desktopPath, const std::string& handheldPath);
    int DesktopFromHandheld(const std::string& desktopPath, const std::string& handheldPath);
    int HandheldFromDesktop(const std::string& desktopPath, const std::string& handheldPath);

    // The two-way merge, handheld table first.
    int MergeOutlines(COutlineTable& handheld, COutlineTable& desktop);
    // second := a copy of first, saved; first := a copy of second, saved.
    int ReplaceSecondOutline(COutlineTable& first, COutlineTable& second);
    int ReplaceFirstOutline(COutlineTable& first, COutlineTable& second);

    std::string logPath;
    int logLevel = 1;  // 0 errors, 1 conflicts, 2 item changes, 3 progress
    std::string desktopName;
    std::string handheldName;
    unsigned conflictTimeoutCount = 0;  // conflict dialogs closed by their timer in this process
    CTraceFile* traceFile = nullptr;    // the merge trace while a tree merge runs

private:
    // Logs the exception being handled and message 47; returns -1.
    int LogFailure(const std::string& desktopPath);
};

CTarvikSyncApp& GetSyncApp();

// The two tables of the running driver; null outside a driver.
COutlineTable* GetCurrentDesktopTable();
COutlineTable* GetCurrentHandheldTable();
void SetCurrentTables(COutlineTable* desktop, COutlineTable* handheld);

// The description of side 0 (desktop) or 1 (handheld): the running tables' texts, else the side names.
std::string GetSideDescription(int side);

// The local date and time as the log and the trace write it (the user's date and time format).
std::string FormatLocalTime();

// The driver's result as the callers read it: 0 success, negative failure (a positive write cause
// becomes -1).
int ToSyncResult(int code);
