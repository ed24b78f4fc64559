#pragma once
// One running instance per user, and the requests a second start hands to it.
//
// The first instance holds an flock on "instance.lock" and serves the local socket "instance.sock", both
// in the program's private runtime folder ($XDG_RUNTIME_DIR/tarvik, else /tmp/tarvik-<uid>), which must
// be a real folder owned by the user with no access for anyone else. A second start finds the lock
// taken, connects, and writes its requests as small framed messages. Both ends check the peer's user id
// (SO_PEERCRED): a message from another user is never read, and a server run by another user is never
// written to.
//
// Frame: "TVK1", the payload length (32-bit little-endian), then the payload: message id (32-bit), two
// 64-bit values and a text (32-bit length, then UTF-8 bytes). Frames longer than kMaxFrame are refused.
//
// A request counts only once the first instance has taken it: after each read that held whole requests it
// answers on the same connection with a frame of id kTaken whose first value counts the requests of the
// connection it has taken so far. A second start that gets no such answer (the first one is stopped or
// hung) knows that nothing was handed over.

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

struct CInstanceMessage {
    std::uint32_t id = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    std::string text;

    bool operator==(const CInstanceMessage&) const = default;
};

namespace InstanceFrame {
constexpr std::size_t kHeader = 8;
constexpr std::size_t kMaxFrame = 16 * 1024;
// The id of the first instance's answer (it only travels back to the sender).
constexpr std::uint32_t kTaken = 0x8003;
// The frame of one message; an over-long text is refused (empty result).
QByteArray Encode(const CInstanceMessage& message);
enum class DecodeResult { complete, needMore, invalid };
// Reads one frame from the front of buffer. complete: *message is filled and *used says how many bytes
// it took; invalid: the connection must be dropped.
DecodeResult Decode(const QByteArray& buffer, CInstanceMessage* message, std::size_t* used);
}  // namespace InstanceFrame

// The private runtime folder, created when missing; empty when no safe folder can be had.
std::string GetInstanceRuntimeFolder();
// The user id of the peer of a connected local socket; none when it cannot be read.
std::optional<unsigned> GetPeerUid(qintptr socketDescriptor);

// The lock that marks the first instance.
class CInstanceLock {
public:
    explicit CInstanceLock(std::string folder);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // True when this process now holds the lock. False when another instance holds it, or when the lock
    // file cannot be opened (IsUsable then says false: the program runs as a first instance without one).
    bool TryAcquire();
    bool IsHeld() const { return fd >= 0; }
    bool IsUsable() const { return usable; }
    void Release();
    // True while another holder has the lock; false while this object holds it.
    bool IsHeldElsewhere() const;

    const std::string& GetFolder() const { return folder; }
    std::string GetLockPath() const;
    std::string GetSocketPath() const;

private:
    std::string folder;
    int fd = -1;
    bool usable = true;
};

// The first instance's end: accepts connections of the same user, reports every message and answers
// that it was taken (the handlers of MessageReceived queue the request).
class CInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit CInstanceServer(QObject* parent = nullptr);
    ~CInstanceServer() override;

    // Removes a stale socket of an earlier run (the caller holds the lock) and listens.
    bool Listen(const std::string& socketPath);
    void Close();
    bool IsListening() const;
    // Connections refused because the peer was another user (tests).
    int GetRefusedCount() const { return refused; }

signals:
    void MessageReceived(const CInstanceMessage& message);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer* server = nullptr;
    int refused = 0;
};

// The second start's end: connects, checks the server's user, writes the messages and waits until the
// server says it took every one of them. timeoutMs bounds each of connecting, writing and waiting for
// that answer. False when no instance is there (or it belongs to another user) or it never answered;
// with no messages, true as soon as one could connect.
bool SendInstanceMessages(const std::string& socketPath, const std::vector<CInstanceMessage>& messages,
                          int timeoutMs = 5000);
