#pragma once
// The batch jobs of the command line: template export, XML export and import. They run without any
// window and without a display, never ask anything (no user chooser, no message box), and report through
// their exit code, with a line on standard error for each failure.
//
// Exit codes:
//   0  written
//   1  the outline cannot be opened or read (export), the named user does not exist (import)
//   2  the template cannot be read (template export)
//   3  the output cannot be written (template export, XML export, and the import's target or list)
//   4  the import source is neither ".csv" nor ".xml", or its import failed
//
// Two ways in: RunCommandLineJob(info) sets up what a job needs itself (folders, profile, settings, the
// users and the current user's configuration) without any Qt, for the program's entry point to call
// before the GUI exists; the ...(CJobContext&, ...) forms run on the application object's state.

#include "FolderLayout.h"
#include "Services.h"

#include <functional>
#include <string>

class CCategoryList;
class COutline;
class COutlineDefaults;
class CTarvikCommandLineInfo;
class IPalmUserSource;

namespace JobExit {
constexpr int written = 0;
constexpr int cannotOpen = 1;
constexpr int noSuchUser = 1;
constexpr int badTemplate = 2;
constexpr int cannotWrite = 3;
constexpr int importFailed = 4;
}  // namespace JobExit

// What the jobs use of the application: its services (the current user's configuration, the outline
// defaults, the outline categories) and the selection of a user by name.
struct CJobContext {
    IOutlinerApp& app;
    // Makes the user with that key name current and loads its configuration; false when there is none.
    std::function<bool(const std::string& name)> selectUser;
    // The stylesheet named in XML exports.
    std::string xsltName;
};

int ExportOutlineAsText(const std::string& outlineFile, const std::string& templateFile,
                        const std::string& outputFile, const std::string& filterName);
int ExportOutlineAsXml(CJobContext& context, const std::string& outlineFile, const std::string& outputFile);
int ImportOutlineToFile(CJobContext& context, const std::string& importSource, const std::string& targetFile,
                        const std::string& userName, const std::string& category, bool sync);

// The job the command line asks for: XML export, else template export, else import. -1 when it asks for
// none.
int RunCommandLineJob(const CTarvikCommandLineInfo& info, CJobContext& context);

// What the self-contained run takes from outside; everything empty means the process's own.
struct CJobOptions {
    std::string programFolder;
    EnvironmentLookup environment;
    IPalmUserSource* palmUsers = nullptr;
};

// Sets up folders, profile, settings, users and the current user's configuration as start-up does, but
// without a window and without asking (no remembered user: the first one), then runs the job. Writes
// nothing to the settings.
int RunCommandLineJob(const CTarvikCommandLineInfo& info, const CJobOptions& options = {});

// ---- shared with the application object ----
// Copies the new-outline defaults into the outline: the item defaults, and/or everything else.
void ApplyNewOutlineDefaults(COutline& outline, const COutlineDefaults& defaults, bool itemDefaults,
                             bool otherDefaults);
// Gives the outline the category of that name, adding it to the list in the first free slot when it is
// not there; nothing for an empty name or a full list. True when the list changed.
bool SetOutlineCategoryFromList(COutline& outline, CCategoryList& categories, const std::string& name);
