#include "SyncPipe.h"

#include "AppTestSupport.h"
#include "Guid.h"
#include "TarvikUserConfig.h"
#include "UserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket standing in for the HotSync side.
class CTestListener {
public:
    explicit CTestListener(const std::string& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0;
    }
    ~CTestListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok = false;

    // The bytes of the next waiting connection (until its end); false when none is waiting.
    bool Receive(std::string& bytes)
    {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        bytes.clear();
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n > 0) {
                bytes.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            break;  // the sender has written and closed before Receive runs
        }
        ::close(client);
        return true;
    }

private:
    int fd = -1;
};

std::string Le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

class SyncPipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        socketPath = GetSyncPipeSocketPath();
        ASSERT_EQ(socketPath, home.RuntimeDir() + "/tarvik/KelsimTarvikSyncPipe");
        const int index = config.outlines.AddOutline("/home/me/Plans.otl", true, true);
        config.outlines[static_cast<std::size_t>(index)].outlineId =
            CGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    }

    CTestHome home;
    std::string socketPath;
    CTarvikUserConfig config;
};

TEST_F(SyncPipe, ANoticeArrivesByteForByte)
{
    CTestListener listener(socketPath);
    ASSERT_TRUE(listener.ok);
    NotifySyncPipe(config, "/home/me/Plans.otl", 4);

    std::string bytes;
    ASSERT_TRUE(listener.Receive(bytes));
    std::string expected = Le32(0x5AA5AA55) + Le32(1) + Le32(4);
    expected += std::string("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);
    std::string path("/home/me/Plans.otl");
    path.resize(260, '\0');  // the bytes after the NUL are zero
    expected += path + Le32(0x5AA5AA55);
    ASSERT_EQ(expected.size(), 292u);
    EXPECT_EQ(bytes, expected);
}

TEST_F(SyncPipe, NoticesThatAreNotSent)
{
    CTestListener listener(socketPath);
    ASSERT_TRUE(listener.ok);
    std::string bytes;

    // Not on the list (paths compare exactly on this system).
    NotifySyncPipe(config, "/home/me/Other.otl", 1);
    NotifySyncPipe(config, "/home/me/plans.otl", 1);
    EXPECT_FALSE(listener.Receive(bytes));

    // A path that does not fit the field is skipped, never cut to name another file.
    const std::string longPath = "/home/me/" + std::string(260, 'x') + ".otl";
    config.outlines.AddOutline(longPath, true, true);
    NotifySyncPipe(config, longPath, 2);
    EXPECT_FALSE(listener.Receive(bytes));
    SyncPipeMessage message {};
    EXPECT_FALSE(BuildSyncPipeMessage(2, CGuid(), std::string(260, 'y'), message));
    EXPECT_TRUE(BuildSyncPipeMessage(2, CGuid(), std::string(259, 'y'), message));
    EXPECT_EQ(message[28 + 259], 0);
}

TEST(SyncPipeSocket, NoListenerAndUnsafeFolders)
{
    CTestHome home;
    SyncPipeMessage message {};
    ASSERT_TRUE(BuildSyncPipeMessage(1, CGuid(), "/a.otl", message));
    // Nobody listens: the notice is dropped at once.
    EXPECT_FALSE(SendSyncPipeMessage(GetSyncPipeSocketPath(), message));
    EXPECT_FALSE(SendSyncPipeMessage(home.File("no-such-socket"), message));
    EXPECT_FALSE(SendSyncPipeMessage(std::string(200, 'x'), message));  // too long for a socket address

    // The runtime folder follows the one rule: ours is closed to others again, another user's is never
    // used (neither is a runtime base folder of another user).
    const std::string folder = home.RuntimeDir() + "/tarvik";
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(GetSyncPipeSocketPath(), folder + "/KelsimTarvikSyncPipe");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (::getuid() == 0) {
        const uid_t other = 65534;
        ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
        EXPECT_NE(GetPrivateRuntimeFolder(), folder);
        EXPECT_NE(GetSyncPipeSocketPath(), folder + "/KelsimTarvikSyncPipe");
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        ASSERT_EQ(::chown(home.RuntimeDir().c_str(), other, other), 0);
        EXPECT_NE(GetPrivateRuntimeFolder(), folder);
        ASSERT_EQ(::chown(home.RuntimeDir().c_str(), 0, 0), 0);
        EXPECT_EQ(GetPrivateRuntimeFolder(), folder);
    }
}

}  // namespace
