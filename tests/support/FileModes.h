#pragma once
// Permission bits of files and the umask they are created under.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

// Sets the umask for a scope.
class CUmaskScope {
public:
    explicit CUmaskScope(mode_t mask) : previous(umask(mask)) {}
    ~CUmaskScope() { umask(previous); }

private:
    mode_t previous;
};

// The permission bits of the file or link itself.
inline int ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return static_cast<int>(st.st_mode & 07777);
}
