/*
 * Wraps a uniquely named directory whose lifetime is that of the object, and gives tests paths
 * inside it plus whole-file reading and writing.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "File.h"

class CScratchFolder {
public:
    CScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer. On failure
        // path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~CScratchFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(std::string_view name) const { return path + "/" + std::string(name); }

    static std::string Read(const std::string& file)
    {
        std::string bytes;
        ReadFileBytes(file, bytes);
        return bytes;
    }
    static bool Write(const std::string& file, std::string_view bytes) { return WriteFileAtomically(file, bytes); }

private:
    std::string path;
};
