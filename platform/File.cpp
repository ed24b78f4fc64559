#include "File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

void CMemFile::Write(const void* bytes, std::size_t size) { data.append(static_cast<const char*>(bytes), size); }

CAtomicFile::CAtomicFile(std::string targetPath) : target(std::move(targetPath))
{
    if (target.empty() || target.back() == '/')
        throw CFileException(target, "not a file name");
    // A hidden, unpredictable name beside the target, created exclusively.
    std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw CFileException(target, "cannot create a temporary file: " + ErrorText(errno));
    temp.assign(name.data());
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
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
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail("cannot replace the file", errno);
    committed = true;
    SyncFolder(FolderOf(target));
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

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    try {
        CAtomicFile file(path);
        file.Write(bytes);
        file.Commit();
        return true;
    } catch (const CFileException& e) {
        if (error)
            *error = e.what();
        return false;
    }
}
