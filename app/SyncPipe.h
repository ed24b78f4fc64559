#pragma once
// Notices to the synchronisation component on the HotSync side, which keeps its own view of which
// outlines are synchronised. The program is a client only: it connects to the socket the other side
// serves ("KelsimTarvikSyncPipe" in the user's private runtime folder), writes one fixed-size message and
// closes. Nothing is read back; with nobody listening the notice is dropped at once.
//
// The listener must run as the same user (checked with SO_PEERCRED), since the message names the user's
// files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CGuid;
class CTarvikUserConfig;

constexpr std::size_t kSyncPipeMessageSize = 292;
constexpr std::size_t kSyncPipePathSize = 260;
constexpr std::uint32_t kSyncPipeMagic = 0x5AA5AA55u;
constexpr std::uint32_t kSyncPipeVersion = 1;
constexpr const char* kSyncPipeName = "KelsimTarvikSyncPipe";

using SyncPipeMessage = std::array<std::uint8_t, kSyncPipeMessageSize>;

// The message codes 4 and 5 (1 to 3 are in SyncPipeCode of the document layer).
namespace SyncPipeNotice {
constexpr int renamed = 4;            // the outline was renamed or moved; the path is the new one
constexpr int removedFromDesktop = 5; // removed from the desktop, stays on the handheld
}  // namespace SyncPipeNotice

// Fills the 292 bytes: magic, version 1, the code, the GUID in its memory layout, the path NUL-terminated
// with zeros after it, magic. False (message untouched) when the path with its NUL does not fit the
// 260-byte field: a cut path would name another file.
bool BuildSyncPipeMessage(int code, const CGuid& guid, const std::string& path, SyncPipeMessage& message);

// The socket path: "KelsimTarvikSyncPipe" in the private runtime folder (GetPrivateRuntimeFolder); empty
// when there is none.
std::string GetSyncPipeSocketPath();

// Connects without waiting, checks the listener's user, writes the message in one piece. True when all
// of it was written; every failure is silent otherwise.
bool SendSyncPipeMessage(const std::string& socketPath, const SyncPipeMessage& message);

// One notice for the outline-list entry of path (compared exactly, as paths are on this system) in the
// user's configuration. Nothing is sent for an outline that is not on the list, for a path that does not
// fit the message, or when nobody listens. socketPath empty: GetSyncPipeSocketPath(). The caller skips
// the call while every document is being saved for an outside synchronisation.
void NotifySyncPipe(const CTarvikUserConfig& config, const std::string& path, int code,
                    const std::string& socketPath = {});
