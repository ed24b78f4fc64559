#include "InstanceChannel.h"

#include "AppTestSupport.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <sys/stat.h>

namespace {

// Sends from a thread of its own, as a second process would, while this thread serves (the sender waits
// for the server's answer).
bool SendWhileServing(const std::string& socketPath, const std::vector<CInstanceMessage>& messages)
{
    std::future<bool> sending =
        std::async(std::launch::async, [&] { return SendInstanceMessages(socketPath, messages); });
    PumpUntil([&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    return sending.get();
}

TEST(InstanceFrame, RoundTripAndDamagedFrames)
{
    const CInstanceMessage message{1066, -5, 0x1234567890LL, "/home/me/an outline.otl"};
    const QByteArray frame = InstanceFrame::Encode(message);
    CInstanceMessage decoded;
    std::size_t used = 0;
    ASSERT_EQ(InstanceFrame::Decode(frame, &decoded, &used), InstanceFrame::DecodeResult::complete);
    EXPECT_EQ(decoded, message);
    EXPECT_EQ(used, static_cast<std::size_t>(frame.size()));

    // Two frames back to back: the first is taken, the rest left.
    EXPECT_EQ(InstanceFrame::Decode(frame + frame, &decoded, &used), InstanceFrame::DecodeResult::complete);
    EXPECT_EQ(used, static_cast<std::size_t>(frame.size()));

    // Every cut of a frame waits for more; never a read past the bytes there are.
    for (qsizetype cut = 0; cut < frame.size(); ++cut)
        EXPECT_EQ(InstanceFrame::Decode(frame.left(cut), nullptr, nullptr), InstanceFrame::DecodeResult::needMore) << cut;

    QByteArray badMagic = frame;
    badMagic[0] = 'X';
    EXPECT_EQ(InstanceFrame::Decode(badMagic.left(1), nullptr, nullptr), InstanceFrame::DecodeResult::invalid);

    QByteArray badLength = frame;
    badLength[4] = static_cast<char>(0xFF);  // payload length beyond the limit
    badLength[5] = static_cast<char>(0xFF);
    EXPECT_EQ(InstanceFrame::Decode(badLength, nullptr, nullptr), InstanceFrame::DecodeResult::invalid);

    QByteArray badText = frame;
    badText[8 + 20] = static_cast<char>(frame[8 + 20] + 1);  // text length disagrees with the payload
    EXPECT_EQ(InstanceFrame::Decode(badText, nullptr, nullptr), InstanceFrame::DecodeResult::invalid);

    // A text that would make the frame too long is refused when sending.
    EXPECT_TRUE(InstanceFrame::Encode({1, 0, 0, std::string(InstanceFrame::kMaxFrame, 'x')}).isEmpty());
}

// A server that keeps every request it hands on, in order.
struct CRecordingServer {
    CRecordingServer()
    {
        QObject::connect(&server, &CInstanceServer::MessageReceived,
                         [this](const CInstanceMessage& m) { received.push_back(m); });
    }
    CInstanceServer server;
    std::vector<CInstanceMessage> received;
};

class InstanceChannel : public ::testing::Test {
protected:
    void SetUp() override { TestQApp(); }
    CTestHome home;
};

TEST_F(InstanceChannel, LockFolderAndSocket)
{
    const std::string folder = GetInstanceRuntimeFolder();
    ASSERT_EQ(folder, home.RuntimeDir() + "/tarvik");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    CInstanceLock first(folder);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_FALSE(first.IsHeldElsewhere());
    CInstanceLock second(folder);
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.IsUsable());
    EXPECT_TRUE(second.IsHeldElsewhere());

    CRecordingServer recording;
    CInstanceServer& server = recording.server;
    std::vector<CInstanceMessage>& received = recording.received;
    ASSERT_TRUE(server.Listen(first.GetSocketPath()));
    const std::vector<CInstanceMessage> sent = {{0x8001, 0, 0, {}}, {1065, 77, 0, {}}, {0x8002, 0, 0, "/x/y.otl"}};
    ASSERT_TRUE(SendWhileServing(first.GetSocketPath(), sent));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(server.GetRefusedCount(), 0);

    // Garbage ends the connection without a message.
    QLocalSocket garbage;
    garbage.connectToServer(QString::fromStdString(first.GetSocketPath()));
    ASSERT_TRUE(garbage.waitForConnected(1000));
    garbage.write("GET / HTTP/1.0\r\n\r\n");
    garbage.flush();
    PumpUntil([&] { return garbage.state() == QLocalSocket::UnconnectedState; }, 2000);
    PumpEvents(50);
    EXPECT_EQ(received.size(), sent.size());

    // The lock goes with its holder; the socket is then no longer served.
    server.Close();
    first.Release();
    EXPECT_FALSE(second.IsHeldElsewhere());
    EXPECT_TRUE(second.TryAcquire());
    EXPECT_FALSE(SendInstanceMessages(first.GetSocketPath(), sent, 200));
}

// A server that does not run (a stopped or hung first instance) still has its connections accepted and
// its bytes taken by the system: only its answer tells the sender that the requests were taken.
TEST_F(InstanceChannel, RequestsCountOnlyOnceTheServerAnswers)
{
    CInstanceLock first(GetInstanceRuntimeFolder());
    ASSERT_TRUE(first.TryAcquire());
    CRecordingServer recording;
    CInstanceServer& server = recording.server;
    std::vector<CInstanceMessage>& received = recording.received;
    ASSERT_TRUE(server.Listen(first.GetSocketPath()));
    const std::vector<CInstanceMessage> sent = {{0x8001, 0, 0, {}}, {0x8002, 0, 0, "/x/y.otl"}};

    // This thread does not serve meanwhile: the requests are written, never answered.
    EXPECT_FALSE(SendInstanceMessages(first.GetSocketPath(), sent, 300));
    // Looking for the instance asks nothing of it, so it needs no answer.
    EXPECT_TRUE(SendInstanceMessages(first.GetSocketPath(), {}, 300));

    // Served, the same requests are answered (what was written meanwhile is read first, and set aside).
    PumpEvents(50);
    received.clear();
    ASSERT_TRUE(SendWhileServing(first.GetSocketPath(), sent));
    EXPECT_EQ(received, sent);
}

TEST_F(InstanceChannel, RuntimeFolderMustBePrivate)
{
    // A runtime folder someone opened to others is closed again before use.
    const std::string folder = home.RuntimeDir() + "/tarvik";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(GetInstanceRuntimeFolder(), folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
