#pragma once
// The program's version and build, the one copy: the About box, the update check, the crash report and
// the build (CMake reads the two lines below) all take them from here.

#define TARVIK_VERSION_TEXT "5.0.3"
#define TARVIK_BUILD_TEXT "3233"

namespace ProgramVersion {

constexpr int ParseBuildNumber(const char* text)
{
    int n = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        n = n * 10 + (*text - '0');
    return n;
}

constexpr const char* versionText = TARVIK_VERSION_TEXT;
constexpr const char* buildText = TARVIK_BUILD_TEXT;
constexpr int buildNumber = ParseBuildNumber(TARVIK_BUILD_TEXT);
// The crash report's form, "v5.0.3.3233".
constexpr const char* crashText = "v" TARVIK_VERSION_TEXT "." TARVIK_BUILD_TEXT;

}  // namespace ProgramVersion
