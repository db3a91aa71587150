#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/FileDescriptor.h"
#include "platform/instance/CopyData.h"
#include "util/String.h"

class QObject;
class QSocketNotifier;

// How a second start reaches the first instance's main window: a local socket in the user's private
// runtime folder, served by the first instance. Each request is one connection carrying one
// length-prefixed message (4-byte little-endian length, then the payload, at most MaxPeerMessage bytes)
// and one answer in the same form. Both ends drop a peer that runs as another user.
constexpr std::size_t MaxPeerMessage = 64 * 1024;
// The longest activation token passed on; compositors make tokens of a few dozen characters.
constexpr std::size_t MaxActivationToken = 1024;

// <runtime folder>/<Name>.socket; none without a private runtime folder.
std::optional<std::filesystem::path> InstanceEndpoint(const std::string& Name);

// What the serving window does on each request. OnShow gets the activation token that the later start
// was launched with (empty without one), for the window to come forward with. OnCopyData gets exactly
// the bytes that were sent (cbData of them at lpData, valid only during the call); the sender is
// answered when it returns.
struct TInstancePeerHandlers
{
    std::function<String()> OnTitle;
    std::function<void(const std::string& ActivationToken)> OnShow;
    std::function<void(const COPYDATASTRUCT&)> OnCopyData;
};

// The first instance's side; lives on the main thread and serves requests from its event loop.
// Malformed, oversized or foreign requests close their connection and reach no handler. It keeps
// listening whatever an accept reports; peers that send nothing are dropped after a few seconds, and
// the oldest of them at once when too many wait. Destroy it only outside its handlers; the socket's
// name goes with it.
class TInstancePeerServer
{
public:
    explicit TInstancePeerServer(TInstancePeerHandlers Handlers);
    ~TInstancePeerServer();
    TInstancePeerServer(const TInstancePeerServer&) = delete;
    TInstancePeerServer& operator=(const TInstancePeerServer&) = delete;

    // Replaces a leftover file of that name (only the holder of the instance lock may call this); false
    // when the name cannot be had, e.g. a folder holds it.
    [[nodiscard]] bool Listen(const std::filesystem::path& Endpoint);

private:
    void Accept();
    int IdleConnections() const;
    bool ShedOldestIdle();
    void PauseAccepting();

    std::shared_ptr<const TInstancePeerHandlers> FHandlers;
    TFileDescriptor FListener;
    std::filesystem::path FEndpoint;
    uint64_t FBoundDevice = 0; // the socket file this server made, told apart from any later one
    uint64_t FBoundInode = 0;
    std::unique_ptr<QObject> FConnections; // parent of the open connections, oldest first
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// The second start's side. Blocking calls, each on a connection of its own; no Qt application needed.
// Connecting, sending and the answers to "title" and "show" wait a few seconds at most. The answer to
// "copy data" is awaited for as long as the receiver's handler runs (it may ask the user for a password),
// and no longer than the connection lives.
std::optional<String> PeerRequestTitle(const std::filesystem::path& Endpoint);
// ActivationToken goes along when it is one (printable ASCII, at most MaxActivationToken bytes); a
// window too old to take it is asked to show without it.
bool PeerRequestShow(const std::filesystem::path& Endpoint, const std::string& ActivationToken = {});
bool PeerSendCopyData(const std::filesystem::path& Endpoint, const COPYDATASTRUCT& Data);
