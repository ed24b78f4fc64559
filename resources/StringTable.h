#pragma once
// The string table: every message text of the system, looked up by number. The texts live in
// resources/strings/*.inc as TARVIK_STRING(name, number, "text") lines, one file per area of the program, which
// also declare the names (AppStringIds.h and its siblings), so a number is written once.

#include <cstdio>
#include <string>
#include <vector>

// The text of a string id; empty when the id is unknown.
std::string LoadString(unsigned id);
bool HasString(unsigned id);

// printf-style formatting of a format text from the table (ours, so never outside input).
template <class... Args>
std::string FormatString(const std::string& format, Args... args)
{
    int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0)
        return n == 0 ? std::string() : format;
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), args...);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

template <class... Args>
std::string FormatStringId(unsigned id, Args... args)
{
    return FormatString(LoadString(id), args...);
}
