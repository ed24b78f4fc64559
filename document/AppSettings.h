/*
 * Puts the program's options behind one object, so a caller can't tell from a call whether the
 * value comes from a field or straight from the profile. The inline getters hand out fields only,
 * so Load has to run before their answers mean anything; the profile-backed getters don't depend
 * on it. Export choices can be asked for one at a time or as a single flag word whose layout the
 * constants fix. Callers share one instance through GetAppSettings, so a value set in one place is
 * seen in the others.
 */
#pragma once
// The application-wide options that belong to no outline: colours, printing, export, auto-save, editing
// behaviour, last folders, synchronisation logging. They live in the profile sections "Defaults",
// "Settings" and "App". Member settings are read by Load; the others are read from the profile on every
// request. FirstDayOfWeek and ShowSimpleOnStatusFilter are the process-wide values of ModelSettings.h.
// Booleans are stored as 0 and 1, colours as 0x00BBGGRR, folders with the path macros collapsed.

#include "AppServices.h"

#include <cstdint>
#include <string>

// Carries the four sides as one value between GetPrintMargins and SetPrintMargins. A fresh object
// holds zeros, which look the same as stored zero margins, so the caller has to test the result of
// GetPrintMargins instead of the numbers.
struct CPrintMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The class can be copied, but a copy has its own fields: a setter called on it leaves the fields
// of the shared instance as they were. Keep the result of GetAppSettings as a reference; plain
// "auto" would make such a copy.
class CTarvikAppSettings {
public:
    // Bits of GetExportFlags.
    static constexpr std::uint32_t exportCategory = 0x2;
    // Each of these constants is a single bit of its own, so they combine with "|" and are tested
    // with "&". The highest is bit 21, well below the level field.
    static constexpr std::uint32_t exportStartDate = 0x8;
    static constexpr std::uint32_t exportDueDate = 0x10;
    static constexpr std::uint32_t exportCompletedDate = 0x20;
    static constexpr std::uint32_t exportNumbers = 0x40;
    static constexpr std::uint32_t exportCompletionStatus = 0x400;
    static constexpr std::uint32_t exportPriority = 0x800;
    static constexpr std::uint32_t exportNotesAtBottom = 0x100000;
    static constexpr std::uint32_t exportNotes = 0x200000;
    // The level sits above the flags in the top four bits of the 32-bit word, so only 0 to 15 fit.
    // Level 2 with the bits for numbers and due date makes 0x20000050. Shift an unsigned value,
    // because a level of 8 or more reaches the sign bit of an int.
    static constexpr int exportLevelShift = 28;

    CTarvikAppSettings() = default;
    virtual ~CTarvikAppSettings() = default;

    // Until this has run, the member getters return the initialisers below: false, 0 and empty
    // strings. Those are not the profile's defaults.
    void Load();

    // Member settings.
    bool GetViewFlag() const { return viewFlag; }
    bool GetEnterSplitsText() const { return enterSplitsText; }
    bool GetSortNoDateToEnd() const { return sortNoDateToEnd; }
    // True means the notes are below, matching the parameter of SetNotesLocation.
    bool GetNotesLocation() const { return notesLocation; }
    bool GetBWPrinter() const { return bwPrinter; }
    bool GetOnlyPrintOutlineColumn() const { return onlyPrintOutlineColumn; }
    bool GetPrintPageNumbers() const { return printPageNumbers; }
    bool GetPrintFilterName() const { return printFilterName; }
    bool GetDisplayTabs() const { return displayTabs; }
    bool GetLargeToolbars() const { return largeToolbars; }
    bool GetShowIconTooltips() const { return showIconTooltips; }
    bool GetSpaceAfterTime() const { return spaceAfterTime; }
    bool GetPrintNotes() const { return printNotes; }
    bool GetExportFilter() const { return exportFilter; }
    bool GetAutoSave() const { return autoSave; }
    // In minutes, as SetAutoSaveFrequency takes it. The on/off switch is GetAutoSave, so a
    // frequency alone doesn't say that auto-save is on.
    int GetAutoSaveFrequency() const { return autoSaveFrequency; }
    // Red is in the lowest byte of this and the other colours: 0x000000FF is pure red and
    // 0x00FF0000 pure blue. Swap the outer bytes when converting to or from an RRGGBB notation.
    std::uint32_t GetParentColor() const { return parentColor; }
    std::uint32_t GetCustomColor() const { return customColor; }
    std::uint32_t GetUrlColor() const { return urlColor; }
    std::uint32_t GetUrlHoverColor() const { return urlHoverColor; }
    // Neither this nor GetFirstDayOfWeek has a field behind it, which is why they are not inline:
    // the value is shared by the whole process, not kept per object.
    bool GetShowSimpleOnStatusFilter() const;
    int GetFirstDayOfWeek() const;
    std::uint32_t GetNotesBkgColor() const { return notesBkgColor; }
    std::uint32_t GetBkgColor1() const { return bkgColor1; }
    std::uint32_t GetBkgColor2() const { return bkgColor2; }
    // The reference is to the field itself, so it shows a later change of the setting. Copy the
    // string if the old folder is still needed after a call that sets a new one.
    const std::string& GetLastOpenDir() const { return lastOpenDir; }
    const std::string& GetLastLinkPath() const { return lastLinkPath; }
    bool GetExportNumbers() const { return exportNumbersOn; }
    bool GetExportCategory() const { return exportCategoryOn; }
    bool GetExportCompletedDate() const { return exportCompletedDateOn; }
    bool GetExportCompletionStatus() const { return exportCompletionStatusOn; }
    bool GetExportDueDate() const { return exportDueDateOn; }
    bool GetExportNotes() const { return exportNotesOn; }
    bool GetExportNotesAtBottom() const { return exportNotesAtBottomOn; }
    bool GetExportPriority() const { return exportPriorityOn; }
    bool GetExportStartDate() const { return exportStartDateOn; }
    int GetExportLevel() const { return exportLevel; }
    // The DTD, XSLT and filter switches have no bit among the export constants, so code that works
    // from the flag word has to ask for them separately.
    bool GetExportDTD() const { return exportDtd; }
    bool GetExportXSLT() const { return exportXslt; }
    // Returns the name even while the XSLT switch is off; GetActiveXsltName is the one that takes
    // the switch into account.
    const std::string& GetXsltName() const { return xsltName; }

    // Read from the profile on every request.
    int GetMRULength() const;
    bool GetOffice2003Theme() const;
    short GetPrintPaperOrientation(short defaultValue) const;
    short GetPrintPaperSize(short defaultValue) const;
    // False while "PrintMarginTop" is not stored.
    bool GetPrintMargins(CPrintMargins& margins) const;
    // -1 for a size not stored.
    void GetSelectIconSize(int& x, int& y) const;
    bool GetShowProgress() const;
    int GetLogging() const;
    bool GetAlwaysCheckToDoDb() const;
    bool GetForceColorPrinting() const;
    std::string GetPalmUserName() const;
    std::string GetPostSyncCommand() const;
    std::string GetOutlineLocation() const;

    // The program folder followed by "/tarvik.dtd" when "ExportDTD" is on, else empty.
    std::string GetDtdPath() const;
    // "XSLTName" when "ExportXSLT" is on, else empty.
    std::string GetActiveXsltName() const;
    std::uint32_t GetExportFlags() const;

    // Setters with side effects.
    void SetBkgColors(std::uint32_t color1, std::uint32_t color2);
    void SetCustomColor(std::uint32_t color);
    void SetNotesBkgColor(std::uint32_t color);
    // Takes both colours at once, as SetBkgColors does. To change only one, pass the other's
    // present value from its getter.
    void SetUrlColors(std::uint32_t link, std::uint32_t hover);
    void SetDisplayTabs(bool on);
    void SetNotesLocation(bool below);
    void SetFirstDayOfWeek(int day);
    void SetOffice2003Theme(bool on);
    void SetOutlineLocation(const std::string& folder);
    void SetLastOpenDir(const std::string& folder);

    // Setters of member settings, writing unconditionally.
    void SetEnterSplitsText(bool on);
    void SetSpaceAfterTime(bool on);
    void SetAutoSave(bool on);
    void SetAutoSaveFrequency(int minutes);
    void SetExportNumbers(bool on);
    void SetExportCategory(bool on);
    void SetExportCompletedDate(bool on);
    void SetExportCompletionStatus(bool on);
    void SetExportDueDate(bool on);
    void SetExportNotes(bool on);
    void SetExportNotesAtBottom(bool on);
    void SetExportPriority(bool on);
    void SetExportStartDate(bool on);
    void SetExportLevel(int level);
    void SetExportFilter(bool on);
    void SetExportDTD(bool on);
    void SetExportXSLT(bool on);
    void SetLargeToolbars(bool on);
    void SetPrintPageNumbers(bool on);
    void SetOnlyPrintOutlineColumn(bool on);
    void SetPrintFilterName(bool on);
    void SetPrintNotes(bool on);
    void SetParentColor(std::uint32_t color);
    void SetShowIconTooltips(bool on);
    void SetSortNoDateToEnd(bool on);
    void SetBWPrinter(bool on);
    void SetShowSimpleOnStatusFilter(bool on);
    void SetLastLinkPath(const std::string& path);
    void SetXsltName(const std::string& name);

    // Setters of profile-only settings.
    void SetAlwaysCheckToDoDb(bool on);
    void SetPalmUserName(const std::string& name);
    void SetPostSyncCommand(const std::string& command);
    void SetPrintPaperOrientation(short orientation);
    void SetPrintPaperSize(short size);
    void SetPrintMargins(const CPrintMargins& margins);
    void SetSelectIconSize(int x, int y);
    void SetShowProgress(bool on);
    void SetLogging(int level);

private:
    bool viewFlag = false;
    bool enterSplitsText = false;
    bool sortNoDateToEnd = false;
    bool notesLocation = false;
    bool bwPrinter = false;
    bool onlyPrintOutlineColumn = false;
    bool printPageNumbers = false;
    bool printFilterName = false;
    bool displayTabs = false;
    bool largeToolbars = false;
    bool showIconTooltips = false;
    bool spaceAfterTime = false;
    bool printNotes = false;
    bool exportFilter = false;
    bool autoSave = false;
    int autoSaveFrequency = 0;
    std::uint32_t parentColor = 0;
    std::uint32_t customColor = 0;
    std::uint32_t urlColor = 0;
    std::uint32_t urlHoverColor = 0;
    std::uint32_t notesBkgColor = 0;
    std::uint32_t bkgColor1 = 0;
    std::uint32_t bkgColor2 = 0;
    std::string lastOpenDir;
    std::string lastLinkPath;
    // The ending "On" keeps these switches apart from the bit constants of the same class. Testing
    // exportNumbers where exportNumbersOn is meant compiles and is always true, since the constant
    // is not zero.
    bool exportNumbersOn = false;
    bool exportCategoryOn = false;
    bool exportCompletedDateOn = false;
    bool exportCompletionStatusOn = false;
    bool exportDueDateOn = false;
    bool exportNotesOn = false;
    bool exportNotesAtBottomOn = false;
    bool exportPriorityOn = false;
    bool exportStartDateOn = false;
    int exportLevel = 0;
    bool exportDtd = false;
    bool exportXslt = false;
    std::string xsltName;
};

// The one instance of the application.
CTarvikAppSettings& GetAppSettings();
