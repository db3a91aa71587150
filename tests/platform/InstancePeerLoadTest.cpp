#include "platform/instance/InstancePeer.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PeerFixture.h"
#include "ProcessUntil.h"
#include "TempDir.h"
#include "platform/files/FileDescriptor.h"

namespace {

using namespace std::chrono_literals;

// As a foreign program might: sends Frame in pieces of PieceSize bytes with a pause between them, then
// returns everything that came back until the server hung up (nothing is read when LeaveEarly).
std::string SendInPieces(const std::filesystem::path& Endpoint, const std::string& Frame, std::size_t PieceSize,
                         bool LeaveEarly = false)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, Endpoint.c_str(), Endpoint.native().size() + 1);
    const TFileDescriptor Socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
        return "no connection";
    for (std::size_t At = 0; At < Frame.size(); At += PieceSize) {
        if (At > 0)
            std::this_thread::sleep_for(20ms);
        const std::string Piece = Frame.substr(At, PieceSize);
        if (send(Socket.Get(), Piece.data(), Piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Piece.size()))
            return "not sent";
    }
    std::string Answer;
    char Buffer[4096];
    for (ssize_t Got; !LeaveEarly && (Got = recv(Socket.Get(), Buffer, sizeof Buffer, 0)) > 0;)
        Answer.append(Buffer, static_cast<std::size_t>(Got));
    return Answer;
}

std::string AsString(const QByteArray& Bytes)
{
    return Bytes.toStdString();
}

// A request is read as it trickles in, its length included, and answered once whole; a peer that
// leaves right after its request is still served, and costs the window nothing.
TEST_F(TPeerFixture, RequestsInPiecesAndPeersThatLeaveEarlyAreServed)
{
    Serve();
    const std::string Show = AsString(Framed("Atoken-1"));
    for (const std::size_t PieceSize : {std::size_t{1}, std::size_t{3}, Show.size()}) {
        SCOPED_TRACE(PieceSize);
        Received = {};
        EXPECT_EQ(Served<std::string>([&] { return SendInPieces(Endpoint, Show, PieceSize); }), AsString(Framed("")));
        EXPECT_EQ(Received.ShowCalls, 1);
        EXPECT_EQ(Received.ActivationToken, "token-1");
    }
    Received = {};
    EXPECT_EQ(SendInPieces(Endpoint, AsString(Framed("S")), 16, true), "");
    EXPECT_TRUE(ProcessUntil([&] { return Received.ShowCalls == 1; }));
    const auto Title = Served<std::optional<String>>([this] { return PeerRequestTitle(Endpoint); });
    EXPECT_EQ(Title, std::optional<String>(u"Kelbraxo 1.0"));
}

// Lowers this process's soft limit of open descriptors for the life of the object.
class TDescriptorLimit
{
public:
    explicit TDescriptorLimit(rlim_t Soft)
    {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &FOld), 0);
        rlimit New = FOld;
        New.rlim_cur = Soft;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &New), 0);
    }
    ~TDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &FOld); }
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;

private:
    rlimit FOld{};
};

rlim_t OpenDescriptors()
{
    rlim_t Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count - 1; // the iterator's own
}

// Holds descriptors open until only Spare are left under the soft limit, as a window with many files
// open would.
class TDescriptorFill
{
public:
    explicit TDescriptorFill(rlim_t Spare)
    {
        rlimit Limit{};
        getrlimit(RLIMIT_NOFILE, &Limit);
        for (rlim_t Open = OpenDescriptors(); Open + Spare < Limit.rlim_cur; ++Open)
            FHeld.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }

private:
    std::vector<TFileDescriptor> FHeld;
};

// In a child process: opens Count connections that never send anything, then asks for the title as a
// second start would, with the flood still open. Exit code 0 when the right title came back.
[[noreturn]] void FloodThenAsk(const std::filesystem::path& Endpoint, int Count)
{
    rlimit Limit{};
    getrlimit(RLIMIT_NOFILE, &Limit);
    Limit.rlim_cur = Limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &Limit);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, Endpoint.c_str(), Endpoint.native().size() + 1);
    for (int I = 0; I < Count; ++I) {
        const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (Socket < 0 || connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
            _exit(2);
    }
    const auto Title = PeerRequestTitle(Endpoint);
    _exit(Title == String(u"Kelbraxo 1.0") ? 0 : 1);
}

// A flood of idle connections, beyond what the window may hold open, neither silences the window nor
// takes its socket's name: a later start still gets its answer while the flood is open, and after it.
TEST_F(TPeerFixture, AFloodOfIdleConnectionsLeavesTheWindowReachable)
{
    Serve();
    const struct
    {
        const char* Label;
        rlim_t Spare; // descriptors the window has left
        int Connections;
    } Cases[] = {
        {"1,050 at a limit of 1,024", 1024, 1050},
        {"descriptors run out", 8, 300},
    };
    const TDescriptorLimit Limit(1024);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        const TDescriptorFill Fill(Case.Spare);
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0)
            FloodThenAsk(Endpoint, Case.Connections);
        int Status = -1;
        EXPECT_TRUE(ProcessUntil([&] { return waitpid(Child, &Status, WNOHANG) == Child; }));
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Endpoint)));
    }
    EXPECT_TRUE(Served<bool>([this] { return PeerRequestShow(Endpoint); }));
    EXPECT_EQ(Received.ShowCalls, 1);
}

} // namespace
