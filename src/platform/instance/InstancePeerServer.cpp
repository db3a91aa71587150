#include "platform/instance/InstancePeer.h"

// Plain sockets throughout, as on the sender's side, watched by the event loop: the peer's user is
// checked on the very descriptor that is read, and every read is non-blocking and bounded by the frame.
// Not a QLocalServer: that class closes its socket and removes its file on the first failed accept (as
// when the process runs out of descriptors), which would leave every later start without an answer for
// good.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/instance/InstanceLock.h"
#include "platform/instance/PeerConnection.h"
#include "platform/instance/PeerWire.h"

namespace {

// Connections waiting for their request at once. A real second start needs one for a moment; beyond this the idle ones
// are shed, oldest first, so that a flood of idle connections cannot use up the window's descriptors.
constexpr int MaxConnections = 32;
// After an accept error that shedding cannot mend, listening pauses this long (instead of spinning).
constexpr int AcceptPauseMs = 100;

bool IsTransientAcceptError(int Error)
{
    return Error == EINTR || Error == ECONNABORTED || Error == EPROTO;
}

} // namespace

std::optional<std::filesystem::path> InstanceEndpoint(const std::string& Name)
{
    const auto Folder = UserRuntimeFolder();
    if (!Folder)
        return std::nullopt;
    return *Folder / (Name + ".socket");
}

TInstancePeerServer::TInstancePeerServer(TInstancePeerHandlers Handlers)
    : FHandlers(std::make_shared<const TInstancePeerHandlers>(std::move(Handlers)))
{
}

TInstancePeerServer::~TInstancePeerServer()
{
    FNotifier.reset();
    FConnections.reset();
    // The name goes with the server, but only while it still names this server's socket.
    struct stat Info
    {
    };
    if (FListener.Valid() && ::lstat(FEndpoint.c_str(), &Info) == 0 && Info.st_dev == FBoundDevice &&
        Info.st_ino == FBoundInode)
        ::unlink(FEndpoint.c_str());
}

bool TInstancePeerServer::Listen(const std::filesystem::path& Endpoint)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string& Path = Endpoint.native();
    if (FListener.Valid() || Path.empty() || Path.size() >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);

    TFileDescriptor Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!Listener.Valid())
        return false;
    // A leftover of an instance that ended is replaced; a folder in the name's place is left alone.
    if (::unlink(Path.c_str()) != 0 && errno != ENOENT)
        return false;
    if (::bind(Listener.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
        return false;
    struct stat Bound
    {
    };
    if (::chmod(Path.c_str(), 0600) != 0 || ::lstat(Path.c_str(), &Bound) != 0 ||
        ::listen(Listener.Get(), SOMAXCONN) != 0) {
        ::unlink(Path.c_str());
        return false;
    }
    FBoundDevice = Bound.st_dev;
    FBoundInode = Bound.st_ino;
    FListener = std::move(Listener);
    FEndpoint = Endpoint;
    FConnections = std::make_unique<QObject>();
    FNotifier = std::make_unique<QSocketNotifier>(FListener.Get(), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { Accept(); });
    return true;
}

int TInstancePeerServer::IdleConnections() const
{
    int Count = 0;
    for (const QObject* Child : FConnections->children())
        Count += static_cast<const TPeerConnection*>(Child)->Idle() ? 1 : 0;
    return Count;
}

bool TInstancePeerServer::ShedOldestIdle()
{
    for (QObject* Child : FConnections->children()) {
        auto* Connection = static_cast<TPeerConnection*>(Child);
        if (Connection->Idle()) {
            Connection->Drop();
            return true;
        }
    }
    return false;
}

void TInstancePeerServer::PauseAccepting()
{
    FNotifier->setEnabled(false);
    QTimer::singleShot(AcceptPauseMs, FNotifier.get(), [this] { FNotifier->setEnabled(true); });
}

void TInstancePeerServer::Accept()
{
    for (;;) {
        if (IdleConnections() >= MaxConnections)
            ShedOldestIdle();
        TFileDescriptor Peer(::accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!Peer.Valid()) {
            const int Error = errno;
            if (Error == EAGAIN || Error == EWOULDBLOCK)
                return;
            if (IsTransientAcceptError(Error))
                continue;
            // Out of descriptors or memory: make room by shedding an idle peer, else wait a moment.
            if ((Error == EMFILE || Error == ENFILE || Error == ENOBUFS || Error == ENOMEM) && ShedOldestIdle())
                continue;
            return PauseAccepting();
        }
        if (!PeerWire::PeerIsSameUser(Peer.Get()))
            continue;
        // Owned by FConnections; deletes itself when done.
        new TPeerConnection(std::move(Peer), FHandlers, FConnections.get());
    }
}
