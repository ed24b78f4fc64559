/*
 * Carries requests from a later start of the program to the running instance over a local socket.
 * CInstanceLock decides who is first, CInstanceServer listens for that one, and
 * SendInstanceMessages is the other end; both ends share the framing of Encode and Decode. The
 * lock must be held before listening, because Listen removes any socket already at its path.
 * Stream reads need not match frame boundaries, so each end collects bytes and decodes as many
 * whole frames as it has.
 */
#include "InstanceChannel.h"

#include "FolderLayout.h"
#include "UserFolders.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'T', 'V', 'K', '1'};
// What one connection may send before it is dropped: a few requests, never an unbounded stream.
constexpr qint64 kMaxConnectionBytes = 4 * static_cast<qint64>(InstanceFrame::kMaxFrame);

// Writes the lowest byte first whatever the machine's byte order: 0x8003 goes out as 03 80 00 00.
void PutU32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(QByteArray& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must have checked that offset + bytes lies within the buffer. Going through unsigned
// char keeps a byte such as 0x80 from being sign-extended over the higher bytes.
std::uint64_t GetLE(const QByteArray& in, std::size_t offset, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[static_cast<qsizetype>(offset) + i])) << (8 * i);
    return v;
}

}  // namespace

namespace InstanceFrame {

QByteArray Encode(const CInstanceMessage& message)
{
    // The fixed fields take 24 bytes, so with the 8-byte header the longest text that fits in
    // 16384 bytes is 16352 bytes.
    const std::size_t payload = 4 + 8 + 8 + 4 + message.text.size();
    if (kHeader + payload > kMaxFrame)
        return {};
    QByteArray out;
    out.reserve(static_cast<qsizetype>(kHeader + payload));
    out.append(kMagic, 4);
    PutU32(out, static_cast<std::uint32_t>(payload));
    PutU32(out, message.id);
    PutU64(out, static_cast<std::uint64_t>(message.wParam));
    PutU64(out, static_cast<std::uint64_t>(message.lParam));
    PutU32(out, static_cast<std::uint32_t>(message.text.size()));
    out.append(message.text.data(), static_cast<qsizetype>(message.text.size()));
    return out;
}

// Leaves the buffer alone and sets the outputs only for a complete frame; the caller removes the
// used bytes before decoding the next one.
DecodeResult Decode(const QByteArray& buffer, CInstanceMessage* message, std::size_t* used)
{
    const auto size = static_cast<std::size_t>(buffer.size());
    // The magic is checked as soon as its bytes are there, so that garbage is dropped at once.
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        if (buffer[static_cast<qsizetype>(i)] != kMagic[i])
            return DecodeResult::invalid;
    if (size < kHeader)
        return DecodeResult::needMore;
    const std::uint64_t payload = GetLE(buffer, 4, 4);
    // Checked before waiting for the payload, so an impossible length is refused at once instead
    // of leaving the reader waiting for bytes. The lower limit also keeps payload - 24 below from
    // wrapping around.
    if (payload < 24 || kHeader + payload > kMaxFrame)
        return DecodeResult::invalid;
    if (size < kHeader + payload)
        return DecodeResult::needMore;
    // The text length follows the id (4 bytes) and the two values (8 each), hence offset 20. It
    // must account for the rest of the payload exactly: a payload of 30 needs a text of 6.
    const std::uint64_t textLength = GetLE(buffer, kHeader + 20, 4);
    if (textLength != payload - 24)
        return DecodeResult::invalid;
    CInstanceMessage m;
    m.id = static_cast<std::uint32_t>(GetLE(buffer, kHeader, 4));
    m.wParam = static_cast<std::int64_t>(GetLE(buffer, kHeader + 4, 8));
    m.lParam = static_cast<std::int64_t>(GetLE(buffer, kHeader + 12, 8));
    m.text.assign(buffer.constData() + kHeader + 24, static_cast<std::size_t>(textLength));
    if (message != nullptr)
        *message = std::move(m);
    if (used != nullptr)
        *used = static_cast<std::size_t>(kHeader + payload);
    return DecodeResult::complete;
}

}  // namespace InstanceFrame

std::string GetInstanceRuntimeFolder()
{
    return GetPrivateRuntimeFolder();
}

// The kernel supplies these credentials, so they do not depend on anything the peer sends. A
// result of unexpected size counts as unreadable.
std::optional<unsigned> GetPeerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

// ---- CInstanceLock ----

CInstanceLock::CInstanceLock(std::string folder) : folder(std::move(folder)) {}

CInstanceLock::~CInstanceLock() { Release(); }

std::string CInstanceLock::GetLockPath() const { return folder + "/instance.lock"; }
std::string CInstanceLock::GetSocketPath() const { return folder + "/instance.sock"; }

// Calling it again while holding the lock succeeds without opening the file a second time. The two
// failures differ in IsUsable: false when there is no folder or the file cannot be opened, true
// when the lock is merely taken.
bool CInstanceLock::TryAcquire()
{
    if (fd >= 0)
        return true;
    if (folder.empty()) {
        usable = false;
        return false;
    }
    // O_CLOEXEC matters because an flock belongs to the open file description: a started program
    // that inherited it could keep the lock after this process ends. O_NOFOLLOW makes the open
    // fail on a symbolic link.
    const int f = ::open(GetLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
        usable = false;
        return false;
    }
    usable = true;
    // Does not wait, so a second start learns at once that it is not the first.
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return false;
    }
    fd = f;
    return true;
}

// The file itself stays on disk; its presence means nothing, only the lock on it does.
void CInstanceLock::Release()
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        fd = -1;
    }
}

bool CInstanceLock::IsHeldElsewhere() const
{
    if (folder.empty() || fd >= 0)
        return false;
    // Opened without O_CREAT, so asking never creates the file; if it cannot be opened, nobody is
    // taken to hold the lock.
    const int f = ::open(GetLockPath().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0)
        return false;
    // A lock on a second open file description conflicts with every other holder, this process's too.
    const bool free = ::flock(f, LOCK_EX | LOCK_NB) == 0;
    if (free)
        ::flock(f, LOCK_UN);
    ::close(f);
    return !free;
}

// ---- CInstanceServer ----

CInstanceServer::CInstanceServer(QObject* parent) : QObject(parent) {}

CInstanceServer::~CInstanceServer() { Close(); }

bool CInstanceServer::Listen(const std::string& socketPath)
{
    Close();
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(socketPath);
    // A socket file left by a crashed run would make listen fail. Done without the lock, this
    // would cut a live instance off from new connections.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
    return true;
}

void CInstanceServer::Close()
{
    if (server != nullptr) {
        server->close();
        delete server;
        server = nullptr;
    }
}

bool CInstanceServer::IsListening() const { return server != nullptr && server->isListening(); }

void CInstanceServer::OnNewConnection()
{
    // One signal may stand for several waiting connections, so all are taken. The server is tested
    // on each pass because a message handler run from OnReadyRead may call Close, which deletes
    // it.
    while (server != nullptr && server->hasPendingConnections()) {
        QLocalSocket* socket = server->nextPendingConnection();
        if (socket == nullptr)
            break;
        // The check comes before readyRead is connected and before any data is looked at, so a
        // refused peer's bytes never reach the decoder.
        const std::optional<unsigned> uid = GetPeerUid(socket->socketDescriptor());
        if (!uid || *uid != static_cast<unsigned>(::getuid())) {
            ++refused;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kMaxConnectionBytes);
        socket->setProperty("tarvikReceived", QVariant::fromValue<qint64>(0));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data that arrived before the connect above may bring no further signal, so it is read
        // here.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

// The state of a connection lives in properties of its socket: the undecoded rest, the bytes
// received and the number of messages taken. It therefore disappears together with the socket.
void CInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("tarvikBuffer").toByteArray();
    qint64 received = socket->property("tarvikReceived").toLongLong();
    const QByteArray incoming = socket->readAll();
    received += incoming.size();
    // Counts all bytes over the life of the connection, not just those still buffered; the limit
    // is 4 * 16384 = 65536.
    if (received > kMaxConnectionBytes) {
        socket->abort();
        return;
    }
    buffer.append(incoming);
    std::vector<CInstanceMessage> messages;
    for (;;) {
        CInstanceMessage message;
        std::size_t used = 0;
        const InstanceFrame::DecodeResult result = InstanceFrame::Decode(buffer, &message, &used);
        // Messages decoded earlier in this same pass are dropped too, since they are emitted only
        // after the loop; they are not acknowledged either.
        if (result == InstanceFrame::DecodeResult::invalid) {
            socket->abort();
            return;
        }
        if (result == InstanceFrame::DecodeResult::needMore)
            break;
        buffer.remove(0, static_cast<qsizetype>(used));
        messages.push_back(std::move(message));
    }
    socket->setProperty("tarvikBuffer", buffer);
    socket->setProperty("tarvikReceived", QVariant::fromValue<qint64>(received));
    if (messages.empty())
        return;
    // A running total: two messages in the first read and one in the second are answered with 2
    // and then 3. The property is unset at first, which reads as 0.
    const qint64 taken = socket->property("tarvikTaken").toLongLong() + static_cast<qint64>(messages.size());
    socket->setProperty("tarvikTaken", QVariant::fromValue<qint64>(taken));
    // Handlers may run dialogs and event loops: the socket's own state is settled first, and the socket
    // may be gone when they return.
    const QPointer<QLocalSocket> guard(socket);
    for (const CInstanceMessage& message : messages)
        emit MessageReceived(message);
    if (guard == nullptr || guard->state() != QLocalSocket::ConnectedState)
        return;
    // Sent at once: the sender is waiting, and this process may be busy long after.
    guard->write(InstanceFrame::Encode({InstanceFrame::kTaken, taken, 0, {}}));
    guard->flush();
}

// Blocks the caller and needs no event loop, since each step uses a waitFor call.
bool SendInstanceMessages(const std::string& socketPath, const std::vector<CInstanceMessage>& messages,
                          int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath), QIODevice::ReadWrite);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Checked before the first write, so another user's server gets no request.
    const std::optional<unsigned> uid = GetPeerUid(socket.socketDescriptor());
    if (!uid || *uid != static_cast<unsigned>(::getuid())) {
        socket.abort();
        return false;
    }
    // Counts the frames actually written, because the server's running total is compared with it
    // below.
    std::int64_t sent = 0;
    for (const CInstanceMessage& message : messages) {
        const QByteArray frame = InstanceFrame::Encode(message);
        if (frame.isEmpty())
            continue;
        socket.write(frame);
        ++sent;
    }
    bool ok = true;
    // Each pass may use the full timeout again, whereas the wait for answers shares the single
    // deadline set below.
    while (ok && socket.bytesToWrite() > 0)
        ok = socket.waitForBytesWritten(timeoutMs);
    // Written is not taken: a stopped or hung instance accepts the bytes and never acts on them.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray answers;
    // Tries to decode first and reads only when more bytes are needed, since one read can bring
    // several answers. With nothing sent the loop is skipped.
    for (std::int64_t taken = 0; ok && taken < sent;) {
        CInstanceMessage answer;
        std::size_t used = 0;
        const InstanceFrame::DecodeResult result = InstanceFrame::Decode(answers, &answer, &used);
        if (result == InstanceFrame::DecodeResult::invalid) {
            ok = false;
        } else if (result == InstanceFrame::DecodeResult::needMore) {
            // Answers may have arrived during the writing; waiting for new data without checking
            // for them could run into the timeout although the answer is already there.
            ok = socket.bytesAvailable() > 0 || socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            answers.append(socket.readAll());
        } else {
            answers.remove(0, static_cast<qsizetype>(used));
            // Frames with another id are skipped without ending the wait.
            if (answer.id == InstanceFrame::kTaken)
                taken = answer.wParam;
        }
    }
    if (!ok) {
        // Nothing more is owed to an instance that does not answer.
        socket.abort();
        return false;
    }
    socket.disconnectFromServer();
    // The disconnect may already have completed, and then there is nothing to wait for. The result
    // of the wait is ignored because every request has been acknowledged by now.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}
