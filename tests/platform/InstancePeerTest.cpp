#include "platform/instance/InstancePeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "PeerFixture.h"
#include "ProcessUntil.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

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
