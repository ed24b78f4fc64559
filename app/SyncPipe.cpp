/*
 * Tells a listener on a local socket that something changed about one outline. NotifySyncPipe
 * looks the path up in the configured list, BuildSyncPipeMessage packs code, GUID and path into a
 * fixed layout, and SendSyncPipeMessage connects, checks the peer and writes. A failure at one
 * step ends the chain without a report to the caller.
 */
#include "SyncPipe.h"

#include "Guid.h"
#include "TarvikUserConfig.h"
#include "UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Lowest byte first, whatever the machine's own order: 0x5AA5AA55 is stored as 55 AA A5 5A.
void PutUInt32(SyncPipeMessage& message, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        message[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Closes the descriptor on each return path. Copying is deleted because two owners would close the
// same number twice.
class CFd {
public:
    explicit CFd(int fd) : fd(fd) {}
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

}  // namespace

bool BuildSyncPipeMessage(int code, const CGuid& guid, const std::string& path, SyncPipeMessage& message)
{
    // The longest path is 259 bytes. An embedded NUL is refused too, since a reader would take the
    // path to end there.
    if (path.size() >= kSyncPipePathSize || path.find('\0') != std::string::npos)
        return false;
    message.fill(0);
    PutUInt32(message, 0, kSyncPipeMagic);
    PutUInt32(message, 4, kSyncPipeVersion);
    PutUInt32(message, 8, static_cast<std::uint32_t>(code));
    const GuidBytes bytes = GuidToBytes(guid.GetGuid());
    std::memcpy(message.data() + 12, bytes.data(), bytes.size());
    std::memcpy(message.data() + 28, path.data(), path.size());
    // The path field starts at 28 and takes 260 bytes, so the closing magic sits at 288 and ends
    // the message at 292.
    PutUInt32(message, 288, kSyncPipeMagic);
    return true;
}

std::string GetSyncPipeSocketPath()
{
    const std::string folder = GetPrivateRuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + kSyncPipeName;
}

bool SendSyncPipeMessage(const std::string& socketPath, const SyncPipeMessage& message)
{
    sockaddr_un address {};
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Non-blocking, so that a listener that does not accept costs no wait.
    CFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;

    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != ::getuid())
        return false;

    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the program.
    const ssize_t written = ::send(socket.get(), message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return written == static_cast<ssize_t>(message.size());
}

void NotifySyncPipe(const CTarvikUserConfig& config, const std::string& path, int code,
                    const std::string& socketPath)
{
    const int index = config.outlines.FindByPath(path);
    if (index < 0)
        return;
    SyncPipeMessage message {};
    if (!BuildSyncPipeMessage(code, config.outlines[static_cast<std::size_t>(index)].outlineId, path, message))
        return;
    SendSyncPipeMessage(socketPath.empty() ? GetSyncPipeSocketPath() : socketPath, message);
}
