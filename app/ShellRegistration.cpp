/*
 * Installs the outline file type for the desktop under a data folder. RegisterOutlineFileType
 * builds the texts and passes each file to WriteIfChanged, which leaves a file alone when its
 * content is already right; the first failure ends the run with its reason in the result. Once all
 * files are in place, only the caches behind changed files are refreshed, by touching the icon
 * theme folder or running a desktop tool. Repeating a successful run with the same input and
 * untouched files writes nothing and starts no tool.
 */
#include "ShellRegistration.h"

#include "File.h"
#include "PathMacros.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

// A value of the desktop entry's Exec key: the argument quoted, with the characters the quoting and the
// key's own escapes give meaning doubled.
std::string QuoteExecArgument(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\";
            quoted += c;
            break;
        case '\\':
            // One backslash in the path becomes four in the file: reading the string value halves
            // them to two, and undoing the quotes leaves one.
            quoted += "\\\\\\\\";  // escaped for the quoting, then for the string value
            break;
        case '%':
            // A single percent sign would begin a field code such as %f, so "100%" is written as
            // "100%%".
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool SameContent(const std::string& path, const std::string& content)
{
    // A file that is absent or cannot be read counts as different, which makes WriteIfChanged
    // write it.
    std::string bytes;
    return ReadFileBytes(path, bytes) && bytes == content;
}

void RunTool(const char* tool, const std::string& argument)
{
    const std::string path = std::string("/usr/bin/") + tool;
    // A tool that is not installed is passed over without an error.
    if (::access(path.c_str(), X_OK) != 0)
        return;
    std::vector<std::string> args = {tool, argument};
    // posix_spawn takes pointers to mutable characters, so argv points into the strings of args.
    // Those must not change or go away before the spawn, and the list must end with a null
    // pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        // The wait reaps the child and holds the caller until the tool has ended. Its exit status
        // is not passed on.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Sets changed after a write but never clears it, so one flag can gather the outcome of several
// files, as it does for the icons.
bool WriteIfChanged(const std::string& path, const std::string& content, bool& changed, std::string& error)
{
    if (SameContent(path, content))
        return true;
    CreateFolderTree(GetFolderOfFile(path));
    if (!WriteFileAtomically(path, content, &error))
        return false;
    changed = true;
    return true;
}

}  // namespace

std::string MakeDesktopEntry(const std::string& programPath)
{
    if (programPath.empty() || programPath[0] != '/')
        return {};
    // The unsigned type matters: as signed values, the bytes of UTF-8 names from 0x80 up would be
    // negative and be refused as control characters. A line feed let through would end the Exec
    // line and start another key.
    for (unsigned char c : programPath)
        if (c < 0x20 || c == 0x7F)
            return {};
    // The %f stands outside the quoted program path, because field codes must not be used inside a
    // quoted argument.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelsim Tarvik\n"
           "Comment=Tarvik Outline\n"
           "Exec=" + QuoteExecArgument(programPath) + " %f\n"
           "Icon=" + std::string(kIconName) + "\n"
           "MimeType=" + std::string(kOutlineMimeType) + ";\n"
           "Terminal=false\n"
           "Categories=Office;\n";
}

std::string MakeMimePackage()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(kOutlineMimeType) + "\">\n"
           "    <comment>Tarvik Outline</comment>\n"
           "    <icon name=\"" + std::string(kIconName) + "\"/>\n"
           "    <glob pattern=\"*.otl\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string IconThemePath(const std::string& dataFolder, int size)
{
    const std::string sizeFolder = std::to_string(size) + "x" + std::to_string(size);
    return CombinePath(CombinePath(CombinePath(CombinePath(dataFolder, "icons/hicolor"), sizeFolder), "apps"),
                       std::string(kIconName) + ".png");
}

CShellRegistrationResult RegisterOutlineFileType(const std::string& dataFolder, const std::string& programPath,
                                                 const std::vector<CProgramIconImage>& icons, bool refreshCaches)
{
    CShellRegistrationResult result;
    if (dataFolder.empty()) {
        result.error = "no data folder";
        return result;
    }
    // Built before any file is written, so an unusable program path leaves the data folder as it
    // was.
    const std::string entry = MakeDesktopEntry(programPath);
    if (entry.empty()) {
        result.error = "the program path cannot be named in a desktop entry";
        return result;
    }
    const std::string mimeFolder = CombinePath(dataFolder, "mime");
    const std::string applications = CombinePath(dataFolder, "applications");
    bool mimeChanged = false;
    bool entryChanged = false;
    bool iconChanged = false;
    // The icons first: the entry and the type name them.
    for (const CProgramIconImage& icon : icons)
        if (!WriteIfChanged(IconThemePath(dataFolder, icon.size), icon.png, iconChanged, result.error))
            return result;
    if (!WriteIfChanged(CombinePath(CombinePath(mimeFolder, "packages"), kMimePackageName), MakeMimePackage(),
                        mimeChanged, result.error) ||
        !WriteIfChanged(CombinePath(applications, kDesktopEntryName), entry, entryChanged, result.error))
        return result;
    if (refreshCaches) {
        // Icon caches look again at a theme whose folder is newer than they are.
        if (iconChanged)
            ::utimensat(AT_FDCWD, CombinePath(dataFolder, "icons/hicolor").c_str(), nullptr, 0);
        // The tool is given the mime folder itself, not the packages folder inside it where the
        // file was written.
        if (mimeChanged)
            RunTool("update-mime-database", mimeFolder);
        if (entryChanged)
            RunTool("update-desktop-database", applications);
    }
    // Depends on the files alone: a cache tool that is absent or fails does not turn the result
    // into an error.
    result.ok = true;
    result.changed = mimeChanged || entryChanged || iconChanged;
    return result;
}
