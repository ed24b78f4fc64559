#include "File.h"

#include "TextCase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kTempMarker = ".tarvik-";
constexpr std::size_t kTempRandomLength = 6;
constexpr int kMaxLinkDepth = 40;

std::string ErrorText(int err) { return std::strerror(err); }

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; failure here cannot undo a rename that already happened.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0;; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (depth == kMaxLinkDepth)
            throw CFileException(path, ErrorText(ELOOP));
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            throw CFileException(path, ErrorText(errno));
        if (static_cast<std::size_t>(n) >= buffer.size())
            continue;  // the link changed under us: read it again
        std::string link(buffer.data(), static_cast<std::size_t>(n));
        if (link.empty())
            throw CFileException(path, ErrorText(ENOENT));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
}

namespace {

// ".<name>.tarvik-": a long name is cut so that the whole temporary name still fits a file name.
std::string TempPrefix(const std::string& real)
{
    constexpr std::size_t kMaxName = 255;
    constexpr std::size_t kRoom = kMaxName - 1 - std::char_traits<char>::length(kTempMarker) - kTempRandomLength;
    const std::string name = NameOf(real);
    return "." + name.substr(0, kRoom) + kTempMarker;
}

std::string RandomSuffix()
{
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kTempRandomLength] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    for (unsigned char b : bytes)
        out.push_back(kDigits[b % (sizeof kDigits - 1)]);
    return out;
}

// True when the temporary file named name in folder was left by a save that is gone: ours, a regular
// file, and no save holds its lock. Removes it then.
bool RemoveIfStale(int folderFd, const char* name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& target)
{
    const std::string prefix = TempPrefix(target);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() == prefix.size() + kTempRandomLength && name.substr(0, prefix.size()) == prefix)
            candidates.emplace_back(name);
    }
    int removed = 0;
    for (const std::string& name : candidates)
        removed += RemoveIfStale(::dirfd(dir), name.c_str()) ? 1 : 0;
    ::closedir(dir);
    return removed;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec)
        return true;
    // A name nothing is found at yet: the same file when both spellings lead to the same place once
    // ".", ".." and the links of the folders that exist are resolved.
    if (PathExists(a) && PathExists(b))
        return false;
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path canonicalA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, errorA), errorA);
    const std::filesystem::path canonicalB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, errorB), errorB);
    return !errorA && !errorB && canonicalA == canonicalB;
}

bool IsCaseSpellingOfEntry(const std::string& from, const std::string& to)
{
    if (from == to || !EqualsNoCase(NameOf(from), NameOf(to)) || !IsSameFile(FolderOf(from), FolderOf(to)))
        return false;
    // Without following links: a link and the file it leads to are two entries.
    struct stat fromStat {};
    struct stat toStat {};
    if (::lstat(from.c_str(), &fromStat) != 0 || ::lstat(to.c_str(), &toStat) != 0 ||
        fromStat.st_dev != toStat.st_dev || fromStat.st_ino != toStat.st_ino)
        return false;
    // A second hard link under exactly that name is another entry; only a name the folder does not list
    // reaches the file through the file system's blindness to case.
    DIR* dir = ::opendir(FolderOf(to).c_str());
    if (dir == nullptr)
        return false;
    const std::string name = NameOf(to);
    bool listed = false;
    while (const dirent* entry = ::readdir(dir))
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    ::closedir(dir);
    return !listed;
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool PathIsTaken(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec);
}

std::string MoveFileAside(const std::string& path)
{
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // A hard link never replaces an existing name; the old name goes only once the new one exists.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // Folders that know no hard links (some removable media): rename, after checking the name is free.
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) == 0)
            return aside;
        return {};
    }
    return {};
}

void CMemFile::Write(const void* bytes, std::size_t size) { data.append(static_cast<const char*>(bytes), size); }

CAtomicFile::CAtomicFile(std::string targetPath, Mode mode) : target(std::move(targetPath))
{
    if (target.empty() || target.back() == '/')
        throw CFileException(target, "not a file name");
    real = FollowLinks(target);
    struct stat old {};
    const bool exists = ::stat(real.c_str(), &old) == 0;
    // Replacing needs only the folder's permission; the file's own is what the user set to keep it. A file
    // nobody may write is kept even from the superuser.
    if (exists && S_ISREG(old.st_mode)) {
        if (::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0)
            throw CFileException(target, "cannot write the file: " + ErrorText(errno));
        if ((old.st_mode & 0222) == 0)
            throw CFileException(target, "cannot write the file: " + ErrorText(EACCES));
    }
    RemoveStaleTemporaryFiles(real);

    // A hidden, unpredictable name beside the real file, created exclusively and locked while in use, so
    // that a later save can tell a leftover from a save in progress. A new file gets the usual mode (the
    // umask and the folder's default permissions apply); a rewritten or private one never shows more
    // than it will have.
    const bool keepOld = exists && S_ISREG(old.st_mode) && mode == Mode::usual;
    const mode_t createMode = mode == Mode::usual && !keepOld ? 0666 : 0600;
    const std::string prefix = FolderOf(real) + "/" + TempPrefix(real);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = prefix + RandomSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            const int err = errno;
            if (err == EEXIST && attempt < 100)
                continue;
            temp.clear();
            throw CFileException(target, "cannot create a temporary file: " + ErrorText(err));
        }
        // Without locks (some network folders) no save removes the file either, so go on unlocked.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat mine {};
        if (::fstat(fd, &mine) != 0 || mine.st_nlink == 0) {
            // Another save took it for a leftover before the lock was held: make another.
            ::close(fd);
            fd = -1;
            if (attempt >= 100)
                throw CFileException(target, "cannot create a temporary file");
        }
    }
    if (keepOld) {
        // The group where permitted (a failure keeps ours); the owner cannot be given away. The mode
        // comes after, as a change of group clears the set-id bits.
        [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    } else if (mode == Mode::private_) {
        ::fchmod(fd, 0600);
    }
    file = ::fdopen(fd, "wb");
    if (!file) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw CFileException(target, "cannot open the temporary file: " + ErrorText(err));
    }
}

CAtomicFile::~CAtomicFile()
{
    if (file)
        std::fclose(file);
    if (!committed && !temp.empty())
        ::unlink(temp.c_str());
}

void CAtomicFile::Write(const void* data, std::size_t size)
{
    if (!file || committed)
        throw CFileException(target, "the file is closed");
    if (failed)
        throw CFileException(target, "an earlier write failed");
    if (size && std::fwrite(data, 1, size, file) != size) {
        failed = true;
        throw CFileException(target, "write failed: " + ErrorText(errno));
    }
    written += size;
    // A large file goes to the disk while the rest of it is being made, so that the sync on commit
    // has little left to wait for. Only a hint: the sync still decides.
    constexpr std::uint64_t kHandOver = 4 << 20;
    if (written - handedOver >= kHandOver) {
        if (std::fflush(file) != 0) {
            failed = true;
            throw CFileException(target, "write failed: " + ErrorText(errno));
        }
        ::sync_file_range(::fileno(file), static_cast<off_t>(handedOver), static_cast<off_t>(written - handedOver),
                          SYNC_FILE_RANGE_WRITE);
        handedOver = written;
    }
}

void CAtomicFile::Commit()
{
    if (!file || committed)
        throw CFileException(target, "the file is closed");
    if (failed)
        throw CFileException(target, "an earlier write failed");
    auto fail = [this](const std::string& what, int err) {
        failed = true;
        if (file) {
            std::fclose(file);
            file = nullptr;
        }
        ::unlink(temp.c_str());
        throw CFileException(target, what + ": " + ErrorText(err));
    };
    if (std::fflush(file) != 0)
        fail("write failed", errno);
    if (::fsync(::fileno(file)) != 0)
        fail("cannot flush to disk", errno);
    int closeResult = std::fclose(file);
    file = nullptr;
    if (closeResult != 0)
        fail("write failed", errno);
    if (::rename(temp.c_str(), real.c_str()) != 0)
        fail("cannot replace the file", errno);
    committed = true;
    SyncFolder(FolderOf(real));
}

void CTextSink::Write(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n' && !lastWasCr)
            out.push_back('\r');
        out.push_back(c);
        lastWasCr = c == '\r';
    }
    file.Write(out);
}

void CTextSink::WriteLine(std::string_view text)
{
    Write(text);
    file.Write("\r\n");
    lastWasCr = false;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(ErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(ErrorText(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ErrorText(EISDIR));
    }
    std::string data;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return fail(ErrorText(err));
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    bytes = std::move(data);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error, CAtomicFile::Mode mode)
{
    try {
        CAtomicFile file(path, mode);
        file.Write(bytes);
        file.Commit();
        return true;
    } catch (const CFileException& e) {
        if (error)
            *error = e.what();
        return false;
    }
}
