/*
 * Carries out the second start's requests, each as one exchange on a fresh connection. A request
 * function builds a tag byte plus any payload; Exchange connects, sends it framed, then reads a
 * length and that many bytes of answer. The socket is non-blocking, so sending and receiving try
 * first and wait in poll only when the system has no room or no data. Failures of any step come
 * back as an empty optional or false, without saying which step failed.
 */
#include "platform/instance/InstancePeer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/files/FileDescriptor.h"
#include "platform/instance/PeerWire.h"
#include "util/LittleEndian.h"

namespace {

using TClock = std::chrono::steady_clock;
using TDeadline = TClock::time_point;
constexpr TDeadline NoDeadline = TDeadline::max(); // as long as the connection lives
constexpr std::chrono::milliseconds ShortWait{3000};
constexpr std::chrono::milliseconds ConnectRetry{10};

// Waits until the socket is ready for Events (or hung up); false on time-out or error.
bool WaitFor(int Descriptor, short Events, TDeadline Deadline)
{
    // The time left is worked out anew on each round, so repeated signals cannot stretch the wait.
    // A timeout of -1 makes poll wait without limit.
    for (;;) {
        int Timeout = -1;
        if (Deadline != NoDeadline) {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
            if (Left.count() <= 0)
                return false;
            Timeout = static_cast<int>(Left.count());
        }
        pollfd Poll{Descriptor, Events, 0};
        const int Result = poll(&Poll, 1, Timeout);
        // A hang-up or error counts as ready, so that the caller's next send or recv reports what
        // happened.
        if (Result > 0)
            return (Poll.revents & (Events | POLLHUP | POLLERR)) != 0;
        if (Result == 0 || errno != EINTR)
            return false;
    }
}

// A connected socket to a server that runs as this user; invalid otherwise.
TFileDescriptor Connect(const std::filesystem::path& Endpoint, TClock::time_point Deadline)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string& Path = Endpoint.native();
    // The terminating null must fit as well; with the 108 bytes Linux gives sun_path, the longest
    // usable path has 107.
    if (Path.empty() || Path.size() >= sizeof Address.sun_path)
        return {};
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);

    TFileDescriptor Socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!Socket.Valid())
        return {};
    // A full backlog (the server is busy, or flooded) refuses with EAGAIN at once: try again until Deadline.
    while (connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
        // An earlier attempt may have completed although it was interrupted; the repeated call
        // then reports EISCONN, which is success.
        if (errno == EISCONN)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || TClock::now() >= Deadline)
            return {};
        std::this_thread::sleep_for(ConnectRetry);
    }
    // Checked before anything is sent, so another user's process listening at this path receives
    // no request.
    if (!PeerWire::PeerIsSameUser(Socket.Get()))
        return {};
    return Socket;
}

// A send may take only part of the bytes, so the view shrinks until nothing is left. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE, which would by default end the
// process.
bool SendAll(int Descriptor, std::string_view Bytes, TClock::time_point Deadline)
{
    while (!Bytes.empty()) {
        const ssize_t Sent =
            RetryOnInterrupt([&] { return send(Descriptor, Bytes.data(), Bytes.size(), MSG_NOSIGNAL); });
        if (Sent > 0) {
            Bytes.remove_prefix(static_cast<std::size_t>(Sent));
            continue;
        }
        if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(Descriptor, POLLOUT, Deadline))
            continue;
        return false;
    }
    return true;
}

// Reads exactly Count bytes; false when the peer closes first, on error or after Deadline.
bool ReceiveExactly(int Descriptor, char* Into, std::size_t Count, TDeadline Deadline)
{
    // A Count of 0 succeeds at once, so an answer with an empty payload is still complete. All
    // pieces share one deadline, which is looked at only when no data is waiting.
    while (Count > 0) {
        const ssize_t Got = RetryOnInterrupt([&] { return recv(Descriptor, Into, Count, 0); });
        if (Got > 0) {
            Into += Got;
            Count -= static_cast<std::size_t>(Got);
            continue;
        }
        if (Got == 0)
            return false;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(Descriptor, POLLIN, Deadline))
            continue;
        return false;
    }
    return true;
}

// Sends one request and returns the payload of the answer; none when there was no complete answer.
std::optional<std::string> Exchange(const std::filesystem::path& Endpoint, std::string_view Request,
                                    bool WaitAsLongAsItTakes)
{
    if (Request.size() > MaxPeerMessage)
        return std::nullopt;
    // Connecting and sending share one span of 3 seconds; the answer gets its own, counted from
    // when the request is out.
    const auto SendDeadline = TClock::now() + ShortWait;
    TFileDescriptor Socket = Connect(Endpoint, SendDeadline);
    if (!Socket.Valid() || !SendAll(Socket.Get(), PeerWire::Frame(Request), SendDeadline))
        return std::nullopt;

    const TDeadline AnswerDeadline = WaitAsLongAsItTakes ? NoDeadline : TClock::now() + ShortWait;
    char LengthBytes[PeerWire::LengthSize];
    if (!ReceiveExactly(Socket.Get(), LengthBytes, sizeof LengthBytes, AnswerDeadline))
        return std::nullopt;
    const uint32_t Length = PeerWire::DecodeLength(LengthBytes);
    // Checked before the string is allocated, since a 32-bit length could otherwise ask for almost
    // 4 GiB.
    if (Length > MaxPeerMessage)
        return std::nullopt;
    std::string Answer(Length, '\0');
    if (!ReceiveExactly(Socket.Get(), Answer.data(), Answer.size(), AnswerDeadline))
        return std::nullopt;
    return Answer;
}

} // namespace

std::optional<String> PeerRequestTitle(const std::filesystem::path& Endpoint)
{
    const auto Answer = Exchange(Endpoint, std::string(1, PeerWire::RequestTitle), false);
    // UTF-16 units take two bytes: 6 bytes give 3 units, while 5 cannot be a title and are
    // refused.
    if (!Answer || Answer->size() % 2 != 0)
        return std::nullopt;
    return LoadUtf16LittleEndian(Answer->data(), Answer->size() / 2);
}

bool PeerRequestShow(const std::filesystem::path& Endpoint, const std::string& ActivationToken)
{
    // Any complete answer counts as success, whatever it contains. Without one, the plain request
    // follows on a new connection, so the worst case is four waits of 3 seconds, about 12 in all.
    if (PeerWire::IsActivationToken(ActivationToken) &&
        Exchange(Endpoint, PeerWire::RequestActivate + ActivationToken, false).has_value())
        return true;
    return Exchange(Endpoint, std::string(1, PeerWire::RequestShow), false).has_value();
}

bool PeerSendCopyData(const std::filesystem::path& Endpoint, const COPYDATASTRUCT& Data)
{
    // The tag byte and the dwData field share the message limit with the data, so their sizes are
    // taken off it. A null lpData is accepted only with a cbData of 0.
    if (Data.cbData > MaxPeerMessage - 1 - PeerWire::DataTagSize || (Data.cbData > 0 && !Data.lpData))
        return false;
    std::string Request(1, PeerWire::RequestCopyData);
    // Widened to 64 bits so that the field does not depend on the width of uintptr_t.
    AppendLittleEndian(Request, static_cast<uint64_t>(Data.dwData));
    Request.append(static_cast<const char*>(Data.lpData), Data.cbData);
    // Waits without a deadline; true means that an answer arrived, and its content is not looked
    // at.
    return Exchange(Endpoint, Request, true).has_value();
}
