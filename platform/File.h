#pragma once
// Output files. CFile is the sink every writer writes to; CMemFile collects bytes in memory;
// CAtomicFile writes a temporary file beside the target and renames it over the target on Commit, so a
// failed write never leaves a half-written file behind. CTextSink writes text with CR LF line ends.
//
// Temporary files are named ".<target name>.tarvik-XXXXXX" and locked while in use; a save that was killed
// leaves one behind, and the next save of the same target removes it (an unlocked one is stale).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

class CFileException : public std::runtime_error {
public:
    CFileException(const std::string& path, const std::string& reason)
        : std::runtime_error(path.empty() ? reason : path + ": " + reason), path(path) {}
    const std::string& GetPath() const { return path; }

private:
    std::string path;
};

class CFile {
public:
    virtual ~CFile() = default;
    // Throws CFileException on failure.
    virtual void Write(const void* data, std::size_t size) = 0;
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

class CMemFile : public CFile {
public:
    void Write(const void* data, std::size_t size) override;
    using CFile::Write;
    const std::string& GetData() const { return data; }
    std::string TakeData() { return std::move(data); }
    void Clear() { data.clear(); }

private:
    std::string data;
};

class CAtomicFile : public CFile {
public:
    enum class Mode {
        usual,    // a new file gets 0666 less the umask; a rewritten file keeps its mode and group
        private_  // 0600 whatever the file had
    };
    // Creates a new temporary file exclusively in the target's folder. A target that is a symbolic link
    // is written through: the temporary file goes beside the file the link names, and the link stays.
    // Throws CFileException when it cannot, and when the target exists but may not be written.
    explicit CAtomicFile(std::string targetPath, Mode mode = Mode::usual);
    ~CAtomicFile() override;  // removes the temporary file unless committed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    void Write(const void* data, std::size_t size) override;
    using CFile::Write;
    // Flushes, syncs and renames the temporary file over the target. Throws CFileException on failure, and
    // then the target is unchanged.
    void Commit();
    const std::string& GetTargetPath() const { return target; }
    // The file that Commit replaces: the target, or the file its symbolic links lead to.
    const std::string& GetRealPath() const { return real; }

private:
    std::string target;
    std::string real;
    std::string temp;
    std::FILE* file = nullptr;
    bool committed = false;
    bool failed = false;  // a write failed: the file can no longer be committed
    std::uint64_t written = 0;     // bytes written so far
    std::uint64_t handedOver = 0;  // of those, the bytes already sent on to the disk
};

// Writes text with CR LF line ends: WriteLine appends "\r\n"; Write turns every lone "\n" into "\r\n"
// and leaves existing "\r\n" pairs alone.
class CTextSink {
public:
    explicit CTextSink(CFile& file) : file(file) {}
    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});

private:
    CFile& file;
    bool lastWasCr = false;
};

// Whole-file helpers. ReadFileBytes returns false (with a reason) when the file cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr);
// Writes bytes through CAtomicFile. Returns false (with a reason) on failure; the old file stays.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         CAtomicFile::Mode mode = CAtomicFile::Mode::usual);
// Removes the temporary files that killed saves of target left behind (those no save holds any more).
// Every CAtomicFile does this for its own target; the number removed.
int RemoveStaleTemporaryFiles(const std::string& target);

// The same file by name, or under another name (a link, another spelling of its folder); for a name
// nothing is found at yet, the same place once the folders' links are resolved. Names are compared
// exactly: file names are case-sensitive here.
bool IsSameFile(const std::string& a, const std::string& b);

// The first record (of a range of records with a `path`) that names the file at path: the spelling it was
// recorded under first, else another name of the same file (a link to it, a linked folder), so that one
// file has one record whichever of its names it is asked for by.
template <class Iterator>
Iterator FindRecordOfFile(Iterator first, Iterator last, const std::string& path)
{
    Iterator found = std::find_if(first, last, [&](const auto& record) { return record.path == path; });
    if (found == last && !path.empty())
        found = std::find_if(first, last, [&](const auto& record) { return IsSameFile(record.path, path); });
    return found;
}

// Whether to is nothing but from's own directory entry spelled in other letters, as a file system blind to
// letter case takes it: the same folder, names equal without regard to case, and the very entry (not a
// link to it, nor a second name of it). A rename from -> to then changes the letter case and nothing else;
// to any other name something already holds, a rename would replace that.
bool IsCaseSpellingOfEntry(const std::string& from, const std::string& to);

// The file a chain of symbolic links ends at (the path itself when it is no link); the last link's target
// may not exist yet. A writer that replaces a file by renaming a new one over it renames over this one, so
// that the links stay links. Throws CFileException on a loop or a link that cannot be read.
std::string FollowLinks(const std::string& path);

// Whether a file or folder is found at the path, through any links (a link that leads nowhere is not).
bool PathExists(const std::string& path);
// Whether the name is taken: something is found there, or a link that leads nowhere holds it.
bool PathIsTaken(const std::string& path);

// Moves a file that could not be read out of the way of the next save: renamed to "<path>.damaged", or
// "<path>.damaged-2", -3... when that exists, never over another file. The new name, or empty when the
// file could not be moved (and then it must not be written over either).
std::string MoveFileAside(const std::string& path);
