/*
 * Keeps the user's settings in memory and in the profile. Load copies most values into members,
 * with a default for each; some rarely needed ones have no member and are read from the profile
 * when asked for. Setters write through at once, and those with a visible effect first return if
 * nothing changed and otherwise notify the application services after storing. Two values live in
 * the model settings instead of here. Load takes default colours and the program folder from the
 * services, so these must be installed before it for their answers to count.
 */
#include "AppSettings.h"

#include "ModelSettings.h"
#include "PathMacros.h"
#include "Profile.h"

#include <atomic>

namespace {

constexpr const char* defaults = "Defaults";
constexpr const char* settings = "Settings";
constexpr const char* app = "App";

// The pointer is not owned, so the installed object has to live until another one or null is set.
// Being atomic covers the pointer itself, not the calls made through it.
std::atomic<IAppServices*> installedServices{nullptr};

// Colours pass through the profile as signed integers; the casts back and forth keep all 32 bits.
std::uint32_t ReadColor(const char* section, const char* key, std::uint32_t defaultValue)
{
    return static_cast<std::uint32_t>(GetProfileInt(section, key, static_cast<int>(defaultValue)));
}

void WriteColor(const char* section, const char* key, std::uint32_t value)
{
    WriteProfileInt(section, key, static_cast<int>(value));
}

// Folders are stored with macros in them, and the expansion works in place on the string just
// read. WriteFolder is the counterpart.
std::string ReadFolder(const char* section, const char* key)
{
    std::string folder = GetProfileString(section, key);
    ExpandPathMacros(folder);
    return folder;
}

// The macros are put into a copy, so the caller's folder keeps its full path.
void WriteFolder(const char* section, const char* key, const std::string& folder)
{
    std::string stored = folder;
    CollapsePathMacros(stored);
    WriteProfileString(section, key, stored);
}

// An empty answer from the services, which is also what the do-nothing default gives, leads to the
// module folder.
std::string ProgramFolder()
{
    std::string folder = GetAppServices().GetProgramFolder();
    return folder.empty() ? GetModuleFolder() : folder;
}

}  // namespace

void SetAppServices(IAppServices* services)
{
    installedServices.store(services);
}

IAppServices& GetAppServices()
{
    // This fallback is built on the first call and stays for the rest of the run, so callers get a
    // usable reference even with nothing installed.
    static IAppServices none;
    // Loading once makes the null test and the dereference use the same pointer, even if another
    // thread installs a different one in between.
    IAppServices* services = installedServices.load();
    return services != nullptr ? *services : none;
}

CTarvikAppSettings& GetAppSettings()
{
    // Created on first use; the stored values arrive only with Load.
    static CTarvikAppSettings instance;
    return instance;
}

void CTarvikAppSettings::Load()
{
    IAppServices& services = GetAppServices();
    // Not a stored setting: each Load sets it to true again.
    viewFlag = true;
    enterSplitsText = GetProfileBool(defaults, "EnterSplitsText", false);
    sortNoDateToEnd = GetProfileBool(defaults, "SortNoDateToEnd", false);
    notesLocation = GetProfileBool(defaults, "NotesLocation", false);
    bwPrinter = GetProfileBool(settings, "BWPrinter", false);
    onlyPrintOutlineColumn = GetProfileBool(settings, "OnlyPrintOutlineColumn", false);
    printPageNumbers = GetProfileBool(settings, "PrintPageNumbers", true);
    printFilterName = GetProfileBool(settings, "PrintFilterName", true);
    displayTabs = GetProfileBool(settings, "DisplayTabs", true);
    largeToolbars = GetProfileBool(settings, "LargeToolbars", false);
    showIconTooltips = GetProfileBool(settings, "ShowIconTooltips", true);
    spaceAfterTime = GetProfileBool(settings, "SpaceAfterTime", true);
    printNotes = GetProfileBool(defaults, "PrintNotes", true);
    exportFilter = GetProfileBool(defaults, "ExportFilter", true);
    autoSave = GetProfileBool(settings, "AutoSave", true);
    autoSaveFrequency = GetProfileInt(settings, "AutoSaveFrequency", 10);
    parentColor = ReadColor(settings, "ParentColor", 0x641515);
    customColor = ReadColor(defaults, "CustomColor", 0x808080);
    // Red is in the lowest byte, as in the system colours, so 0xFF0000 is pure blue.
    urlColor = ReadColor(defaults, "UrlColor", 0xFF0000);
    urlHoverColor = ReadColor(defaults, "UrlHoverColor", 0xFF00A8);
    // This value and the next go straight into the shared model settings, where their getters and
    // setters also work; a copy here could drift apart from them.
    GetModelSettings().showSimpleOnStatusFilter = GetProfileBool(defaults, "ShowSimpleOnStatusFilter", false);
    GetModelSettings().firstDayOfWeek = GetProfileInt(settings, "FirstDayOfWeek", 0);
    // The system colours serve only as defaults for absent keys. Load does not write them back, so
    // without a stored choice the colours follow the system at the next Load.
    notesBkgColor = ReadColor(defaults, "NotesBkgColor", services.GetInfoBackgroundColor());
    bkgColor1 = ReadColor(defaults, "BkgColor1", services.GetWindowColor());
    bkgColor2 = ReadColor(defaults, "BkgColor2", services.GetWindowColor());

    // The folder comes from the first source that gives one: the last folder used, then the
    // outline location, then the program folder.
    lastOpenDir = GetProfileString(defaults, "LastOpenDir");
    if (lastOpenDir.empty())
        lastOpenDir = GetProfileString(defaults, "OutlineLocation");
    if (lastOpenDir.empty())
        lastOpenDir = ProgramFolder();
    // Expansion waits until the source is chosen, because either profile string may hold macros.
    // The member therefore has the full path, as it does after SetLastOpenDir.
    ExpandPathMacros(lastOpenDir);

    // Taken as stored, without macro expansion, because SetLastLinkPath writes the path unchanged.
    lastLinkPath = GetProfileString(defaults, "LastLinkPath");
    exportNumbersOn = GetProfileBool(defaults, "ExportNumbers", true);
    exportCategoryOn = GetProfileBool(defaults, "ExportCategory", false);
    exportCompletedDateOn = GetProfileBool(defaults, "ExportCompletedDate", false);
    exportCompletionStatusOn = GetProfileBool(defaults, "ExportCompletionStatus", true);
    exportDueDateOn = GetProfileBool(defaults, "ExportDueDate", false);
    exportNotesOn = GetProfileBool(defaults, "ExportNotes", true);
    exportNotesAtBottomOn = GetProfileBool(defaults, "ExportNotesAtBottom", false);
    exportPriorityOn = GetProfileBool(defaults, "ExportPriority", false);
    exportStartDateOn = GetProfileBool(defaults, "ExportStartDate", false);
    // Any stored number is accepted here; GetExportFlags cuts it to its four bits.
    exportLevel = GetProfileInt(defaults, "ExportLevel", 0);
    exportDtd = GetProfileBool(defaults, "ExportDTD", true);
    exportXslt = GetProfileBool(defaults, "ExportXSLT", false);
    xsltName = GetProfileString(defaults, "XSLTName");
}

bool CTarvikAppSettings::GetShowSimpleOnStatusFilter() const
{
    return GetModelSettings().showSimpleOnStatusFilter;
}

int CTarvikAppSettings::GetFirstDayOfWeek() const
{
    return GetModelSettings().firstDayOfWeek;
}

int CTarvikAppSettings::GetMRULength() const
{
    // There is no member for this value, so each call asks the profile, and a missing key gives 4.
    return GetProfileInt(defaults, "MRULength", 4);
}

bool CTarvikAppSettings::GetOffice2003Theme() const
{
    // The Windows default depended on the system version; every system here counts as a newer one.
    return GetProfileBool(app, "Office2003Theme", false);
}

// The caller's default comes back when nothing is stored. The profile holds an int, which is
// narrowed to short again on return.
short CTarvikAppSettings::GetPrintPaperOrientation(short defaultValue) const
{
    return static_cast<short>(GetProfileInt(defaults, "PrintPaperOrientation", defaultValue));
}

short CTarvikAppSettings::GetPrintPaperSize(short defaultValue) const
{
    return static_cast<short>(GetProfileInt(defaults, "PrintPaperSize", defaultValue));
}

bool CTarvikAppSettings::GetPrintMargins(CPrintMargins& margins) const
{
    // The top margin doubles as the mark that margins are stored: if it is missing or zero, the
    // result is false and the caller's margins stay untouched. Otherwise 500 stands in for any
    // other side without a key.
    if (GetProfileInt(defaults, "PrintMarginTop", 0) == 0)
        return false;
    margins.left = GetProfileInt(defaults, "PrintMarginLeft", 500);
    margins.top = GetProfileInt(defaults, "PrintMarginTop", 500);
    margins.right = GetProfileInt(defaults, "PrintMarginRight", 500);
    margins.bottom = GetProfileInt(defaults, "PrintMarginBottom", 500);
    return true;
}

void CTarvikAppSettings::GetSelectIconSize(int& x, int& y) const
{
    // Each axis falls back to -1 separately, so a caller has to expect it in either one.
    x = GetProfileInt(settings, "SelectIconSizeX", -1);
    y = GetProfileInt(settings, "SelectIconSizeY", -1);
}

bool CTarvikAppSettings::GetShowProgress() const
{
    return GetProfileBool(defaults, "ShowProgress", true);
}

int CTarvikAppSettings::GetLogging() const
{
    return GetProfileInt(defaults, "Logging", 1);
}

bool CTarvikAppSettings::GetAlwaysCheckToDoDb() const
{
    return GetProfileBool(settings, "AlwaysCheckToDoDb", true);
}

bool CTarvikAppSettings::GetForceColorPrinting() const
{
    return GetProfileBool(settings, "ForceColorPrinting", false);
}

std::string CTarvikAppSettings::GetPalmUserName() const
{
    return GetProfileString(settings, "PalmUserName");
}

std::string CTarvikAppSettings::GetPostSyncCommand() const
{
    return GetProfileString(settings, "PostSyncCommand");
}

std::string CTarvikAppSettings::GetOutlineLocation() const
{
    // Read afresh and expanded on each call; Load looks at the same key, but only as a fallback
    // for the last folder.
    return ReadFolder(defaults, "OutlineLocation");
}

std::string CTarvikAppSettings::GetDtdPath() const
{
    // An empty path tells the caller that the DTD option is off; the program folder is not looked
    // up in that case.
    if (!exportDtd)
        return {};
    return ProgramFolder() + "/tarvik.dtd";
}

std::string CTarvikAppSettings::GetActiveXsltName() const
{
    // The stylesheet name stays in its member while the option is off, so switching the option on
    // again brings the earlier choice back.
    return exportXslt ? xsltName : std::string();
}

// Packs the export options into one word: a bit for each switch that is on, and the level in four
// bits from exportLevelShift up. With an empty profile, Load leaves numbers, completion status and
// notes on and the level at 0. A level of 18 (0x12) would be masked to 2.
std::uint32_t CTarvikAppSettings::GetExportFlags() const
{
    std::uint32_t flags = 0;
    if (exportStartDateOn)
        flags |= exportStartDate;
    if (exportDueDateOn)
        flags |= exportDueDate;
    if (exportCompletedDateOn)
        flags |= exportCompletedDate;
    if (exportNumbersOn)
        flags |= exportNumbers;
    if (exportCategoryOn)
        flags |= exportCategory;
    if (exportCompletionStatusOn)
        flags |= exportCompletionStatus;
    if (exportPriorityOn)
        flags |= exportPriority;
    if (exportNotesAtBottomOn)
        flags |= exportNotesAtBottom;
    if (exportNotesOn)
        flags |= exportNotes;
    // The level has four bits; anything beyond would spill into nothing or be undefined to shift.
    flags |= (static_cast<std::uint32_t>(exportLevel) & 0xF) << exportLevelShift;
    return flags;
}

void CTarvikAppSettings::SetBkgColors(std::uint32_t color1, std::uint32_t color2)
{
    // Both colours are compared together, so a change to either one causes a single broadcast for
    // the pair, and no change causes none.
    if (color1 == bkgColor1 && color2 == bkgColor2)
        return;
    bkgColor1 = color1;
    bkgColor2 = color2;
    WriteColor(defaults, "BkgColor1", color1);
    WriteColor(defaults, "BkgColor2", color2);
    // This comes after the members and the profile are updated, so documents that redraw in
    // response read the new colours.
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppSettings::SetCustomColor(std::uint32_t color)
{
    if (color == customColor)
        return;
    customColor = color;
    WriteColor(defaults, "CustomColor", color);
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppSettings::SetNotesBkgColor(std::uint32_t color)
{
    if (color == notesBkgColor)
        return;
    notesBkgColor = color;
    WriteColor(defaults, "NotesBkgColor", color);
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppSettings::SetUrlColors(std::uint32_t link, std::uint32_t hover)
{
    // As with the background pair, changing one of the two is enough to store both and broadcast
    // once.
    if (link == urlColor && hover == urlHoverColor)
        return;
    urlColor = link;
    urlHoverColor = hover;
    WriteColor(defaults, "UrlColor", link);
    WriteColor(defaults, "UrlHoverColor", hover);
    GetAppServices().UpdateAllDocuments(hintAppearanceChanged);
}

void CTarvikAppSettings::SetDisplayTabs(bool on)
{
    // Returning early keeps the tab window from being attached or detached again when the state is
    // already right.
    if (on == displayTabs)
        return;
    displayTabs = on;
    WriteProfileBool(settings, "DisplayTabs", on);
    GetAppServices().ShowMdiTabs(on);
}

void CTarvikAppSettings::SetNotesLocation(bool below)
{
    if (below == notesLocation)
        return;
    // The member has to change before the relayout call, since a frame that asks for the location
    // while rebuilding must get the new one.
    notesLocation = below;
    WriteProfileBool(defaults, "NotesLocation", below);
    GetAppServices().RelayoutChildFrames();
}

void CTarvikAppSettings::SetFirstDayOfWeek(int day)
{
    // The comparison uses the model settings because they hold the only copy in memory. A change
    // is stored without notifying anyone.
    if (day == GetModelSettings().firstDayOfWeek)
        return;
    GetModelSettings().firstDayOfWeek = day;
    WriteProfileInt(settings, "FirstDayOfWeek", day);
}

void CTarvikAppSettings::SetOffice2003Theme(bool on)
{
    // With no member to compare, the current state comes from the profile. When no key exists it
    // counts as false, so a first call with false writes nothing and leaves the skin alone.
    if (on == GetOffice2003Theme())
        return;
    WriteProfileBool(app, "Office2003Theme", on);
    GetAppServices().SwitchSkin(on ? "Office 2003" : "Office XP");
}

void CTarvikAppSettings::SetOutlineLocation(const std::string& folder)
{
    WriteFolder(defaults, "OutlineLocation", folder);
}

void CTarvikAppSettings::SetLastOpenDir(const std::string& folder)
{
    // Memory keeps the folder as given, while the profile gets the form with macros; Load expands
    // that again.
    lastOpenDir = folder;
    WriteFolder(defaults, "LastOpenDir", folder);
}

// Generates a setter that stores the value without comparing or notifying. Name serves twice, as
// the method name and, through #Name, as the profile key: AutoSave yields SetAutoSave and writes
// "AutoSave". It must therefore be spelled exactly like the key that Load reads, or the value
// would not come back.
#define TARVIK_BOOL_SETTER(Name, member, section)      \
    void CTarvikAppSettings::Set##Name(bool on)        \
    {                                                  \
        member = on;                                   \
        WriteProfileBool(section, #Name, on);          \
    }

// The last argument must name the section Load uses for that key. Related options can differ:
// PrintNotes is in defaults, while PrintPageNumbers is in settings.
TARVIK_BOOL_SETTER(EnterSplitsText, enterSplitsText, defaults)
TARVIK_BOOL_SETTER(SpaceAfterTime, spaceAfterTime, settings)
TARVIK_BOOL_SETTER(AutoSave, autoSave, settings)
TARVIK_BOOL_SETTER(ExportNumbers, exportNumbersOn, defaults)
TARVIK_BOOL_SETTER(ExportCategory, exportCategoryOn, defaults)
TARVIK_BOOL_SETTER(ExportCompletedDate, exportCompletedDateOn, defaults)
TARVIK_BOOL_SETTER(ExportCompletionStatus, exportCompletionStatusOn, defaults)
TARVIK_BOOL_SETTER(ExportDueDate, exportDueDateOn, defaults)
TARVIK_BOOL_SETTER(ExportNotes, exportNotesOn, defaults)
TARVIK_BOOL_SETTER(ExportNotesAtBottom, exportNotesAtBottomOn, defaults)
TARVIK_BOOL_SETTER(ExportPriority, exportPriorityOn, defaults)
TARVIK_BOOL_SETTER(ExportStartDate, exportStartDateOn, defaults)
TARVIK_BOOL_SETTER(ExportFilter, exportFilter, defaults)
TARVIK_BOOL_SETTER(ExportDTD, exportDtd, defaults)
TARVIK_BOOL_SETTER(ExportXSLT, exportXslt, defaults)
TARVIK_BOOL_SETTER(LargeToolbars, largeToolbars, settings)
TARVIK_BOOL_SETTER(PrintPageNumbers, printPageNumbers, settings)
TARVIK_BOOL_SETTER(OnlyPrintOutlineColumn, onlyPrintOutlineColumn, settings)
TARVIK_BOOL_SETTER(PrintFilterName, printFilterName, settings)
TARVIK_BOOL_SETTER(PrintNotes, printNotes, defaults)
TARVIK_BOOL_SETTER(ShowIconTooltips, showIconTooltips, settings)
TARVIK_BOOL_SETTER(SortNoDateToEnd, sortNoDateToEnd, defaults)
TARVIK_BOOL_SETTER(BWPrinter, bwPrinter, settings)

#undef TARVIK_BOOL_SETTER

void CTarvikAppSettings::SetAutoSaveFrequency(int minutes)
{
    // The number is stored as given, with no range check, and a running timer is not told of the
    // change from here.
    autoSaveFrequency = minutes;
    WriteProfileInt(settings, "AutoSaveFrequency", minutes);
}

void CTarvikAppSettings::SetExportLevel(int level)
{
    // The whole number is kept and stored; the cut to four bits happens only when the flags are
    // built.
    exportLevel = level;
    WriteProfileInt(defaults, "ExportLevel", level);
}

void CTarvikAppSettings::SetParentColor(std::uint32_t color)
{
    // Unlike the background, custom and link colours, this one is stored without a comparison or a
    // broadcast, so a caller that needs a redraw must ask for it.
    parentColor = color;
    WriteColor(settings, "ParentColor", color);
}

void CTarvikAppSettings::SetShowSimpleOnStatusFilter(bool on)
{
    // Changes the shared model settings directly, so code reading them sees the new value at once;
    // no update is broadcast.
    GetModelSettings().showSimpleOnStatusFilter = on;
    WriteProfileBool(defaults, "ShowSimpleOnStatusFilter", on);
}

void CTarvikAppSettings::SetLastLinkPath(const std::string& path)
{
    lastLinkPath = path;
    WriteProfileString(defaults, "LastLinkPath", path);
}

void CTarvikAppSettings::SetXsltName(const std::string& name)
{
    // Stored whether or not the XSLT option is on; GetActiveXsltName decides if the name is used.
    xsltName = name;
    WriteProfileString(defaults, "XSLTName", name);
}

void CTarvikAppSettings::SetAlwaysCheckToDoDb(bool on)
{
    // From here on, the setters write only to the profile, because their getters read it on each
    // call and no member needs to be kept in step.
    WriteProfileBool(settings, "AlwaysCheckToDoDb", on);
}

void CTarvikAppSettings::SetPalmUserName(const std::string& name)
{
    WriteProfileString(settings, "PalmUserName", name);
}

void CTarvikAppSettings::SetPostSyncCommand(const std::string& command)
{
    WriteProfileString(settings, "PostSyncCommand", command);
}

void CTarvikAppSettings::SetPrintPaperOrientation(short orientation)
{
    // The short widens to int without loss, so the getter's narrowing gives the same value back.
    WriteProfileInt(defaults, "PrintPaperOrientation", orientation);
}

void CTarvikAppSettings::SetPrintPaperSize(short size)
{
    WriteProfileInt(defaults, "PrintPaperSize", size);
}

void CTarvikAppSettings::SetPrintMargins(const CPrintMargins& margins)
{
    // The section the getter reads, so that stored margins come back.
    WriteProfileInt(defaults, "PrintMarginLeft", margins.left);
    WriteProfileInt(defaults, "PrintMarginTop", margins.top);
    WriteProfileInt(defaults, "PrintMarginRight", margins.right);
    WriteProfileInt(defaults, "PrintMarginBottom", margins.bottom);
}

void CTarvikAppSettings::SetSelectIconSize(int x, int y)
{
    // Writing -1 for an axis reads back the same as having no key for it.
    WriteProfileInt(settings, "SelectIconSizeX", x);
    WriteProfileInt(settings, "SelectIconSizeY", y);
}

void CTarvikAppSettings::SetShowProgress(bool on)
{
    WriteProfileBool(defaults, "ShowProgress", on);
}

void CTarvikAppSettings::SetLogging(int level)
{
    // The level is stored unchecked; with no key, GetLogging answers 1.
    WriteProfileInt(defaults, "Logging", level);
}
