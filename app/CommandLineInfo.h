#pragma once
// The program's command line: open an outline (a plain file argument), hand a request to the running
// instance ("linktag:", "uid:"), stop the running instance ("stop"), choose a portable layout ("U3",
// "Carrowin"), or run a batch job ("export", "xmlexport", "import").
//
// Switches start with "-" or "--". A leading "/" also marks a switch, as on the desktop the program
// comes from, but only when the rest holds no further "/" and no such file exists: on this system a
// leading "/" is the root of an absolute path first of all.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTarvikCommandLineInfo {
public:
    // What the plain-file part of the command line asks for.
    enum ShellCommand { FileNew, FileOpen };

    CTarvikCommandLineInfo() = default;
    virtual ~CTarvikCommandLineInfo() = default;

    // Every argument after the program name, in order.
    void ParseCommandLine(const std::vector<std::string>& arguments);
    // One argument: its text without the switch prefix, whether it was a switch, whether it is the last.
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast);

    // Splits a raw argument into its text and whether it is a switch. fileExists may be empty (then a
    // "/" argument without further "/" always counts as a switch).
    static void SplitArgument(const std::string& argument, std::string& text, bool& isFlag,
                              const std::function<bool(const std::string&)>& fileExists = {});

    // True when the command line asks for more than a new, empty outline.
    bool HasShellCommand() const { return shellCommand != FileNew; }
    bool IsJob() const { return exportJob || importJob; }

    bool exportJob = false;
    bool xmlExport = false;
    bool importJob = false;
    bool linkTagGiven = false;
    bool itemIdGiven = false;
    bool stop = false;
    bool u3 = false;
    bool carrowin = false;
    std::string outlineFile;
    std::string templateFile;
    std::string outputFile;
    std::string filterName;
    std::string importSource;
    bool sync = true;
    std::string userName;
    std::string category;
    int linkTag = 0;
    std::uint32_t itemId = 0xFFFFFFFFu;
    int argumentState = 0;

    // The part the document framework reads: the file to open (the first plain argument).
    ShellCommand shellCommand = FileNew;
    std::string fileName;

protected:
    // The framework's own handling of an argument no switch claimed.
    void ParseFrameworkParam(const std::string& param, bool isFlag);
};

// Leading decimal digits as a number, after optional blanks and sign; 0 without digits. Values beyond the
// type's range are clamped.
int ParseDecimalInt(const std::string& text);
std::uint32_t ParseDecimalUInt(const std::string& text);
