#pragma once
// A text file written in text mode (every "\n" goes out as CR LF) for the library's merge trace. It is
// created or replaced, never through a symbolic link, readable by its owner only, and held exclusively
// while it is open.

#include <string>
#include <string_view>

#include <sys/types.h>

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
    // One line made in place at the end of the file's buffer, as a merge writes a line per node and
    // step: the caller appends the line's bytes, which hold no line break, to LineStart's string and
    // then calls EndLine. Only while the file is open.
    std::string& LineStart() { return buffer; }
    void EndLine()
    {
        buffer.append("\r\n", 2);
        if (buffer.size() >= flushSize)
            Flush();
    }
    // Appends text to a line being made, each line break in it going out as CR LF as Write does.
    static void AppendToLine(std::string& line, std::string_view text);

private:
    static constexpr std::size_t flushSize = 64 * 1024;
    void Flush();

    int fd = -1;
    off_t written = 0;  // bytes of this trace in the file so far
    std::string buffer;
};
