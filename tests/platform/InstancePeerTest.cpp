#include "platform/instance/InstancePeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ProcessUntil.h"
#include "TempDir.h"
#include "platform/files/FileDescriptor.h"

namespace {

using namespace std::chrono_literals;

// Runs a blocking sender call on a thread of its own while the main thread serves the requests.
template <typename T> T Served(std::function<T()> Call)
{
    auto Result = std::async(std::launch::async, std::move(Call));
    EXPECT_TRUE(ProcessUntil([&] { return Result.wait_for(0s) == std::future_status::ready; }));
    return Result.get();
}

struct TReceived
{
    int CopyDataCalls = 0;
    uintptr_t Tag = 0;
    uint32_t Size = 0;
    std::string Bytes;
    int ShowCalls = 0;
    std::string ActivationToken;
};

struct TPeerFixture : testing::Test
{
    TTempDir Dir;
    std::filesystem::path Endpoint = Dir / "Kelbraxo.socket";
    TReceived Received;
    std::unique_ptr<TInstancePeerServer> Server;

    void Serve(std::function<void(const COPYDATASTRUCT&)> OnCopyData = {})
    {
        TInstancePeerHandlers Handlers;
        Handlers.OnTitle = [] { return String(u"Kelbraxo 1.0"); };
        Handlers.OnShow = [this](const std::string& Token) {
            ++Received.ShowCalls;
            Received.ActivationToken = Token;
        };
        Handlers.OnCopyData = [this, OnCopyData](const COPYDATASTRUCT& Data) {
            ++Received.CopyDataCalls;
            Received.Tag = Data.dwData;
            Received.Size = Data.cbData;
            Received.Bytes.assign(static_cast<const char*>(Data.lpData), Data.cbData);
            if (OnCopyData)
                OnCopyData(Data);
        };
        Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
        ASSERT_TRUE(Server->Listen(Endpoint));
    }

    // Sends raw bytes as a foreign program might and returns what came back before the server hung up.
    QByteArray SendRaw(const QByteArray& Bytes)
    {
        QLocalSocket Socket;
        Socket.connectToServer(QString::fromStdString(Endpoint.string()));
        EXPECT_TRUE(ProcessUntil([&] { return Socket.state() == QLocalSocket::ConnectedState; }));
        Socket.write(Bytes);
        QByteArray Answer;
        EXPECT_TRUE(ProcessUntil([&] {
            Answer += Socket.readAll();
            return Socket.state() == QLocalSocket::UnconnectedState;
        }));
        return Answer + Socket.readAll();
    }
};

// Written out byte by byte, so that the test fixes the wire's order whatever the machine's.
QByteArray Framed(const QByteArray& Payload, uint32_t Length)
{
    QByteArray Frame;
    for (int Shift = 0; Shift < 32; Shift += 8)
        Frame.append(static_cast<char>((Length >> Shift) & 0xFF));
    return Frame + Payload;
}

QByteArray Framed(const QByteArray& Payload)
{
    return Framed(Payload, static_cast<uint32_t>(Payload.size()));
}

TEST_F(TPeerFixture, AnswersTitleAndShow)
{
    Serve();
    const auto Title = Served<std::optional<String>>([this] { return PeerRequestTitle(Endpoint); });
    ASSERT_TRUE(Title.has_value());
    EXPECT_EQ(*Title, u"Kelbraxo 1.0");

    EXPECT_TRUE(Served<bool>([this] { return PeerRequestShow(Endpoint); }));
    EXPECT_EQ(Received.ShowCalls, 1);

    // On the wire the title is UTF-16LE, as the length is little-endian.
    const char16_t Units[] = u"Kelbraxo 1.0";
    QByteArray Expected;
    for (const char16_t Unit : std::u16string_view(Units))
        Expected.append(static_cast<char>(Unit & 0xFF)).append(static_cast<char>(Unit >> 8));
    EXPECT_EQ(SendRaw(Framed("T")), Framed(Expected));
}

// The window comes forward with the token the later start was launched with, or without one when that
// start had none or one that is no token; an unknown request from a newer window's peer is no worse.
TEST_F(TPeerFixture, ShowCarriesTheLaterStartsActivationToken)
{
    Serve();
    const std::string Longest(MaxActivationToken, 't');
    const struct
    {
        const char* Name;
        std::string Sent;
        std::string Arrives;
    } Cases[] = {
        {"none", "", ""},
        {"as compositors make them", "sway/0b6f0c2e-4cb1-4bba-9f0e-22d1a3a1f0aa",
         "sway/0b6f0c2e-4cb1-4bba-9f0e-22d1a3a1f0aa"},
        {"longest", Longest, Longest},
        {"too long", Longest + "t", ""},
        {"with a blank", "two words", ""},
        {"with a line break", "token\n", ""},
        {"beyond ASCII", "t\xC3\xBCr", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Received = {};
        Received.ActivationToken = "left over";
        const std::string Token = Case.Sent;
        EXPECT_TRUE(Served<bool>([this, Token] { return PeerRequestShow(Endpoint, Token); }));
        EXPECT_EQ(Received.ShowCalls, 1) << "shown once, whatever the token";
        EXPECT_EQ(Received.ActivationToken, Case.Arrives);
    }

    // On the wire: the request's tag, then the token's bytes.
    Received = {};
    EXPECT_EQ(SendRaw(Framed("Atoken-1")), Framed(QByteArray()));
    EXPECT_EQ(Received.ActivationToken, "token-1");
}

// A window of an older version knows only the plain request: it drops the one with the token, and the
// later start asks again without it.
TEST(PeerSender, ShowFallsBackToTheRequestWithoutTokenForAnOlderWindow)
{
    TTempDir Dir;
    const auto Endpoint = Dir / "Kelbraxo.socket";
    QLocalServer Older;
    ASSERT_TRUE(Older.listen(QString::fromStdString(Endpoint.string())));
    std::vector<QByteArray> Requests;
    QObject::connect(&Older, &QLocalServer::newConnection, [&] {
        QLocalSocket* Peer = Older.nextPendingConnection();
        QObject::connect(Peer, &QLocalSocket::readyRead, Peer, [&Requests, Peer] {
            const QByteArray Request = Peer->readAll();
            Requests.push_back(Request);
            if (Request == Framed("S"))
                Peer->write(Framed(QByteArray()));
            Peer->disconnectFromServer();
        });
        QObject::connect(Peer, &QLocalSocket::disconnected, Peer, &QObject::deleteLater);
    });
    EXPECT_TRUE(Served<bool>([&] { return PeerRequestShow(Endpoint, "token-1"); }));
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0], Framed("Atoken-1"));
    EXPECT_EQ(Requests[1], Framed("S"));
}

TEST_F(TPeerFixture, CopyDataArrivesByteForByte)
{
    Serve();
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        uintptr_t Tag;
    };
    const TCase Cases[] = {
        {"path with its null", std::string("/\0h\0o\0m\0e\0\0\0", 12), 0},
        {"odd size", std::string("abc", 3), 7},
        {"nothing", std::string(), 0},
        {"largest record", std::string(MaxPeerMessage - 9, 'x'), 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Received = {};
        COPYDATASTRUCT Data;
        Data.dwData = Case.Tag;
        Data.cbData = static_cast<uint32_t>(Case.Bytes.size());
        Data.lpData = Case.Bytes.data();
        EXPECT_TRUE(Served<bool>([&] { return PeerSendCopyData(Endpoint, Data); }));
        EXPECT_EQ(Received.CopyDataCalls, 1);
        EXPECT_EQ(Received.Tag, Case.Tag);
        EXPECT_EQ(Received.Size, Case.Bytes.size());
        EXPECT_EQ(Received.Bytes, Case.Bytes);
    }
}

TEST_F(TPeerFixture, CopyDataIsAnsweredOnlyAfterTheHandlerHasReturned)
{
    std::atomic<bool> SenderReturned = false;
    bool SenderWaitedThroughoutHandler = true;
    // The handler runs its own event loop, as the password prompt does, and holds the sender meanwhile.
    Serve([&](const COPYDATASTRUCT&) {
        QEventLoop Nested;
        for (int Round = 0; Round < 20; ++Round) {
            Nested.processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(10ms);
            SenderWaitedThroughoutHandler = SenderWaitedThroughoutHandler && !SenderReturned;
        }
    });
    const std::string Bytes(22, 'p');
    COPYDATASTRUCT Data;
    Data.cbData = static_cast<uint32_t>(Bytes.size());
    Data.lpData = Bytes.data();
    const bool Answered = Served<bool>([&] {
        const bool Result = PeerSendCopyData(Endpoint, Data);
        SenderReturned = true;
        return Result;
    });
    EXPECT_TRUE(Answered);
    EXPECT_EQ(Received.CopyDataCalls, 1);
    EXPECT_TRUE(SenderWaitedThroughoutHandler);
}

TEST_F(TPeerFixture, MalformedRequestsAreDroppedUnanswered)
{
    Serve();
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase Cases[] = {
        {"length beyond the limit", Framed(QByteArray(16, 'C'), MaxPeerMessage + 1)},
        {"huge length", Framed("C", 0xFFFFFFFFu)},
        {"empty request", Framed(QByteArray())},
        {"unknown request", Framed("X")},
        {"title with a tail", Framed("Tx")},
        {"copy data without its tag", Framed("C123")},
        {"two requests in one go", Framed("S") + Framed("S")},
        {"activation without its token", Framed("A")},
        {"activation token with a blank", Framed("Atwo words")},
        {"activation token with a null", Framed(QByteArray("Atok\0en", 7))},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_TRUE(SendRaw(Case.Bytes).isEmpty());
    }
    EXPECT_EQ(Received.CopyDataCalls, 0);
    EXPECT_EQ(Received.ShowCalls, 0);

    // A well-formed request still works afterwards.
    EXPECT_EQ(SendRaw(Framed("S")), Framed(QByteArray()));
    EXPECT_EQ(Received.ShowCalls, 1);
}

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

TEST_F(TPeerFixture, ListenReplacesALeftoverSocketFile)
{
    {
        QLocalServer Leftover;
        ASSERT_TRUE(Leftover.listen(QString::fromStdString(Endpoint.string())));
    }
    // The old server is gone, its file may remain; a new first instance must still be reachable.
    Dir.WriteFile("Kelbraxo.socket", "");
    Serve();
    EXPECT_TRUE(Served<bool>([this] { return PeerRequestShow(Endpoint); }));
}

TEST_F(TPeerFixture, SenderGivesUpWithoutARunningReceiver)
{
    EXPECT_FALSE(PeerRequestTitle(Endpoint).has_value());
    EXPECT_FALSE(PeerRequestShow(Endpoint));
    EXPECT_FALSE(PeerRequestTitle(std::filesystem::path("/") / std::string(200, 'x')).has_value());

    // A receiver that hangs up instead of answering ends the wait for the copy-data answer.
    QLocalServer Rude;
    ASSERT_TRUE(Rude.listen(QString::fromStdString(Endpoint.string())));
    QObject::connect(&Rude, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* Socket = Rude.nextPendingConnection()) {
            Socket->abort();
            Socket->deleteLater();
        }
    });
    const std::string Bytes = "x";
    COPYDATASTRUCT Data;
    Data.cbData = 1;
    Data.lpData = Bytes.data();
    EXPECT_FALSE(Served<bool>([&] { return PeerSendCopyData(Endpoint, Data); }));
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

// A folder in the socket's place is not removed, and the server says it cannot listen.
TEST_F(TPeerFixture, ListenLeavesAFolderInTheSocketsPlace)
{
    std::filesystem::create_directory(Endpoint);
    TInstancePeerServer Blocked({});
    EXPECT_FALSE(Blocked.Listen(Endpoint));
    EXPECT_TRUE(std::filesystem::is_directory(Endpoint));
    EXPECT_FALSE(PeerRequestTitle(Endpoint).has_value());
}

TEST(PeerSender, RefusesRecordsBeyondTheLimit)
{
    TTempDir Dir;
    const std::string Bytes(MaxPeerMessage, 'x');
    COPYDATASTRUCT Data;
    Data.cbData = static_cast<uint32_t>(Bytes.size());
    Data.lpData = Bytes.data();
    EXPECT_FALSE(PeerSendCopyData(Dir / "Kelbraxo.socket", Data));
}

} // namespace
