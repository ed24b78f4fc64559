/*
 * Decides once where the program's data, documents and settings key live, and derives the working
 * folders from that decision. ChooseFolderLayout fills a plain struct from the switches, the given
 * folders and an injected environment lookup, and the two GetLayout functions only read that
 * struct. They append different subfolders per layout, so a layout's base folders must be stored
 * without them.
 */
#include "FolderLayout.h"

#include "PathMacros.h"

#include <cstdlib>
#include <vector>

std::optional<std::string> GetEnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // Copied because the pointer from getenv can become invalid when the environment is changed
    // later. A variable set to nothing gives an empty string, not none.
    return std::string(value);
}

std::string SanitizeKeyNamePart(const std::string& text)
{
    std::string result = text.substr(0, 200);
    for (char& c : result) {
        const auto u = static_cast<unsigned char>(c);
        // Tested as unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char
        // and count as control characters. "a\b/c" becomes "a_b_c".
        if (u < 0x20 || u == 0x7F || c == '\\' || c == '/')
            c = '_';
    }
    return result;
}

CFolderLayout ChooseFolderLayout(bool u3Switch, bool carrowinSwitch, const std::string& programFolder,
                                 const std::string& shellAppData, const std::string& shellDocuments,
                                 const EnvironmentLookup& environment)
{
    // Gives none for an empty lookup function, an unset variable or a value the normalizer
    // rejects, so the caller has one test for all three.
    auto folderOf = [&](const char* name) -> std::optional<std::string> {
        const std::optional<std::string> value = environment ? environment(name) : std::nullopt;
        if (!value)
            return std::nullopt;
        return NormalizeEnvironmentFolder(*value);
    };

    CFolderLayout layout;
    if (u3Switch) {
        const auto appData = folderOf("U3_APP_DATA_PATH");
        const auto documents = folderOf("U3_DEVICE_DOCUMENT_PATH");
        const auto hostExec = folderOf("U3_HOST_EXEC_PATH");
        // Without the drive's folders the portable settings would land wherever the working folder is.
        if (appData && documents && hostExec) {
            layout.kind = FolderLayoutKind::u3;
            layout.appData = *appData;
            layout.documents = *documents;
            layout.installPath = *hostExec;
            // Optional, unlike the three folders above: without it the path is empty and the U3
            // layout still applies.
            layout.installAuxPath = folderOf("U3_DEVICE_EXEC_PATH").value_or(std::string());
            // Read directly rather than through folderOf because it is part of a key name, not a
            // path.
            const std::optional<std::string> serial = environment ? environment("U3_DEVICE_SERIAL") : std::nullopt;
            layout.profileName = std::string(kAppTitle) + " " + SanitizeKeyNamePart(serial.value_or(std::string()));
            layout.portable = true;
            layout.u3 = true;
            return layout;
        }
    }
    // Also reached when the U3 switch was given but its folders were incomplete, so with both
    // switches set this layout is the fallback before the normal one.
    if (carrowinSwitch) {
        layout.kind = FolderLayoutKind::carrowin;
        layout.appData = programFolder;
        layout.documents = programFolder;
        layout.installPath = programFolder;
        layout.profileName = kCarrowinProfileName;
        layout.portable = true;
        return layout;
    }
    layout.kind = FolderLayoutKind::normal;
    layout.appData = shellAppData;
    layout.documents = shellDocuments;
    layout.installPath = programFolder;
    layout.profileName = kAppTitle;
    return layout;
}

std::string GetLayoutAppDataFolder(const CFolderLayout& layout)
{
    std::string folder = layout.appData;
    // An empty base stays empty, so that no path consisting of the subfolder alone comes out.
    if (!folder.empty() && !layout.portable)
        AppendPath(folder, "Kelsim");
    return folder;
}

std::string GetLayoutOutlinesFolder(const CFolderLayout& layout)
{
    std::string folder = layout.documents;
    if (folder.empty())
        return folder;
    switch (layout.kind) {
    case FolderLayoutKind::normal:
        AppendPath(folder, "Kelsim");
        AppendPath(folder, "Tarvik");
        break;
    case FolderLayoutKind::carrowin:
        AppendPath(folder, "Outlines");
        break;
    case FolderLayoutKind::u3:
        AppendPath(folder, "Tarvik");
        break;
    }
    return folder;
}
