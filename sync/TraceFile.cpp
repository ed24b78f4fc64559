#include "TraceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CTraceFile::~CTraceFile()
{
    Close();
}

bool CTraceFile::Open(const std::string& path)
{
    Close();
    int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    struct stat st {};
    // Written only once the file is ours alone and is a plain file.
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return false;
    }
    // The last run's trace is written over from the start and cut to the new length when the file is
    // closed: emptying it first would make the system free its blocks and then find new ones for about
    // as many bytes, and push the whole file to the disk at the close, just before the saves flush theirs.
    fd = handle;
    written = 0;
    return true;
}

void CTraceFile::Write(std::string_view text)
{
    if (fd < 0)
        return;
    // Whole runs up to each line break at a time: the merge writes a line per node and step.
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            buffer.append(text);
            break;
        }
        buffer.append(text.data(), lf);
        buffer.append("\r\n", 2);
        text.remove_prefix(lf + 1);
    }
    if (buffer.size() >= flushSize)
        Flush();
}

void CTraceFile::AppendToLine(std::string& line, std::string_view text)
{
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        line.append(text.data(), lf);
        line.append("\r\n", 2);
        text.remove_prefix(lf + 1);
    }
    line.append(text);
}

void CTraceFile::Flush()
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;  // the trace is a diagnostic; a full disk only shortens it
        }
        done += static_cast<std::size_t>(n);
    }
    written += static_cast<off_t>(done);
    buffer.clear();
}

void CTraceFile::Close()
{
    if (fd < 0)
        return;
    Flush();
    ::ftruncate(fd, written);  // what is left of a longer earlier trace goes
    ::close(fd);
    fd = -1;
}
