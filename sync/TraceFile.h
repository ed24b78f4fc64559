#pragma once
// A text file written in text mode (every "\n" goes out as CR LF) for the library's merge trace. It is
// created or truncated, never through a symbolic link, readable by its owner only, and held exclusively
// while it is open.

#include <string>
#include <string_view>

class CTraceFile {
public:
    CTraceFile() = default;
    ~CTraceFile();
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // False when the file cannot be opened (a link, a folder, no permission, held by another writer).
    bool Open(const std::string& path);
    bool IsOpen() const { return fd >= 0; }
    void Write(std::string_view text);
    void Close();
    // An empty string for the caller to make a line in before writing it; it keeps its room from line
    // to line, as a merge writes a line per node and step.
    std::string& EmptyLine()
    {
        line.clear();
        return line;
    }

private:
    void Flush();

    int fd = -1;
    std::string buffer;
    std::string line;
};
